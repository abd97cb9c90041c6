// Standard layers in the layer windows of their group, drawn beside the model's map.

#include "LandweaveMFCUISDK/LayerViewer/HxCreateLayerWindow.h"
#include "LandweaveMFCUISDK/LayerViewer/HxDrawingBuffer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayerView.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayerViewPresenter.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayerWindow.h"
#include "LandweaveMFCUISDK/LayerViewer/HxRasterMapLayer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxStandardLayerManager.h"

#include "../HxDialogGuiSupport.h"
#include "../HxRasterTestMaps.h"
#include "LandweaveTestSupport.h"

#include <gtest/gtest.h>
#include <shapefil.h>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/mdi.h>

#include <algorithm>
#include <string>
#include <vector>

namespace HxStandardLayersGuiTests
{
namespace
{

// Writes a .shp and .dbf pair from a flat x,y list; a trailing value without a partner is ignored.
// For SHPT_POINT each pair becomes its own object, so an empty list writes none. Other types put
// all pairs into one object, so a polygon's caller must repeat the first vertex at the end to
// close the ring.
void WriteLayerShapes(const std::string& base, int type, const std::vector<double>& xy)
{
    // The base path carries no extension; both files must share it, since shapefile readers find
    // the attributes by the shape file's name.
    SHPHandle shp = SHPCreate((base + ".shp").c_str(), type);
    DBFHandle dbf = DBFCreate((base + ".dbf").c_str());
    DBFAddField(dbf, "NAME", FTString, 16, 0);
    std::vector<double> x;
    std::vector<double> y;
    for (std::size_t k = 0; k + 1 < xy.size(); k += 2)
    {
        x.push_back(xy[k]);
        y.push_back(xy[k + 1]);
    }
    // The towns' list {15, 15, 16, 4} gives 2 objects, while the parcels' five pairs give 1.
    const int objects = type == SHPT_POINT ? static_cast<int>(x.size()) : 1;
    for (int i = 0; i < objects; ++i)
    {
        SHPObject* object =
            type == SHPT_POINT
                ? SHPCreateSimpleObject(type, 1, &x[static_cast<std::size_t>(i)],
                                        &y[static_cast<std::size_t>(i)], nullptr)
                : SHPCreateSimpleObject(type, static_cast<int>(x.size()), x.data(), y.data(), nullptr);
        // Index -1 appends, so object i lands at position i and matches the attribute record i
        // written below.
        SHPWriteObject(shp, -1, object);
        SHPDestroyObject(object);
        DBFWriteStringAttribute(dbf, i, 0, "x");
    }
    // Closing flushes the headers to disk, so it has to happen before a layer opens the files.
    DBFClose(dbf);
    SHPClose(shp);
}

// Copies the window's pixels from the screen itself, so the window must be shown, painted and not
// covered by another when this is called.
wxImage GrabView(wxWindow& window)
{
    const wxRect rect = window.GetScreenRect();
    wxBitmap bitmap(rect.width, rect.height, 24);
    {
        // The inner scope ends the memory DC first, because a bitmap still selected into a DC must
        // not be converted.
        wxScreenDC screen;
        wxMemoryDC memory(bitmap);
        memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
    }
    return bitmap.ConvertToImage();
}

} // namespace

TEST(HxStandardLayersGui, AGroupsWindowShowsItsStandardLayersBesideTheModelsMap)
{
    RasterTest::LoadLanguageResources();
    LandweaveTest::TempDir folder;
    // A polygon over world (2,2)-(8,8) and points at (15,15) and (16,4) over a 20 × 20 map.
    WriteLayerShapes(folder.File("parcels"), SHPT_POLYGON, {2, 2, 2, 8, 8, 8, 8, 2, 2, 2});
    WriteLayerShapes(folder.File("towns"), SHPT_POINT, {15, 15, 16, 4});
    // The towns' labels: red text of 20 points.
    DBFHandle styles = DBFCreate(folder.File("towns_styles.dbf").c_str());
    // The records below are written by column number, 0 to 4, so the order of these calls must
    // match them.
    DBFAddField(styles, "LABELTEXT", FTString, 20, 0);
    DBFAddField(styles, "Angle", FTDouble, 8, 2);
    DBFAddField(styles, "Font", FTString, 20, 0);
    DBFAddField(styles, "Fontsize", FTInteger, 4, 0);
    DBFAddField(styles, "Fontcolor", FTString, 12, 0);
    // One style record for each of the two points, in the order of the shapes.
    for (int r = 0; r < 2; ++r)
    {
        DBFWriteStringAttribute(styles, r, 0, "WWWW");
        DBFWriteDoubleAttribute(styles, r, 1, 0.0);
        DBFWriteStringAttribute(styles, r, 2, "Sans");
        DBFWriteIntegerAttribute(styles, r, 3, 20);
        DBFWriteStringAttribute(styles, r, 4, "255,0,0");
    }
    DBFClose(styles);

    auto* parent = new wxMDIParentFrame(nullptr, wxID_ANY, "Landweave", wxPoint(0, 0), wxSize(900, 640));
    parent->Show();
    wxTheApp->SetTopWindow(parent);
    HxCreateLayerWindow::Init();
    // Every layer of the window dies once the window is closed and its holders let go.
    int destroyed = 0;
    {
        // Locals of this block hold the manager, the map and the model layer; their release at its
        // end is what raises the count to three. The counter lives outside because the signal
        // handlers still write to it then.
        HxStandardLayerManager manager;
        HxStandardLayer parcels;
        parcels.m_GroupNames = {"Base"};
        parcels.m_Name = "Parcels";
        parcels.m_File = LandweaveLib::File::HxFileName(folder.File("parcels.shp"));
        parcels.m_FillPolygons = true;
        // The copy takes over the group and the fill flag; only the name and the file differ.
        HxStandardLayer towns = parcels;
        towns.m_Name = "Towns";
        towns.m_File = LandweaveLib::File::HxFileName(folder.File("towns.shp"));
        manager.Add(parcels);
        manager.Add(towns);
        ASSERT_TRUE(manager.Init());

        // The model's map: 20 × 20 cells of one class in green.
        auto map =
            RasterTest::MakeMap<int>(LandweaveLib::MapData::EInMemory, 20, 20, std::vector<double>(400, 0));
        // The layer gets a raw pointer to the map. Since the map is declared first, it is
        // destroyed after this pointer lets go.
        boost::intrusive_ptr<HxLayer> model(new HxRasterMapLayer(static_cast<HxMap*>(map.get())), false);
        // The middle byte C0 is the green part, which is read back from the screen as #00C000
        // further down.
        static_cast<HxRasterMapLayer*>(model.get())->GetLegend().CreateLegend({"land"}, {0x0000C000u});
        static_cast<HxRasterMapLayer*>(model.get())->GetLegend().HasChanged();
        model->SetSetting("mapname", "Land use");
        model->SetSetting("visible", "true");
        HxCreateLayerWindow factory("Land use");
        factory.AddLayer(model);
        // The name must equal an entry of the layers' m_GroupNames, or they would not join the
        // window.
        factory.SetStandardLayersGroup("Base");
        HxLayerWindow* window = factory.CreateLayerWindow(true);
        ASSERT_NE(nullptr, window);
        // Two standard layers of the group plus the model's map.
        EXPECT_EQ(3u, window->GetLayerCollection().GetLayerCount());
        // The handlers capture only the counter and take no reference to a layer, so counting does
        // not keep a layer alive.
        for (HxLayer* layer : window->GetLayerCollection().GetLayers())
            layer->SignalDestroyed().connect([&destroyed](HxLayer*) { ++destroyed; });

        HxLayerView& view = *window->GetView();
        HxDrawingBuffer& buffer = *view.GetPresenter().GetBuffer();
        // Both conditions are needed: before the first drawing there is no image, and a buffer
        // that has one may still be busy with the next.
        ASSERT_TRUE(
            LandweaveDialogTest::PumpUntil([&] { return buffer.GetImage() != nullptr && !buffer.IsBusy(); }));
        // Refresh only marks the view for repainting; the events pumped by Settle do the painting
        // before the screen is read.
        view.Refresh();
        LandweaveDialogTest::Settle();
        LandweaveDialogTest::Screenshot(*parent, "standard-layers-window");
        const wxImage shown = GrabView(view);
        const HxPixel2WorldCoorConv& conversion = view.GetPresenter().GetConversion();
        // Turns a world position into a pixel of the grabbed image and returns its colour as
        // upper-case #RRGGBB text.
        const auto colourAt = [&](double x, double y)
        {
            const HxPixelPoint pixel = conversion.World2Pixel(HxWorldPoint(x, y));
            return wxColour(shown.GetRed(pixel.x, pixel.y), shown.GetGreen(pixel.x, pixel.y),
                            shown.GetBlue(pixel.x, pixel.y))
                .GetAsString(wxC2S_HTML_SYNTAX)
                .ToStdString();
        };
        // The polygon's interior takes its single legend colour over the map; the map shows
        // elsewhere.
        EXPECT_EQ("#000000", colourAt(5, 5));
        // World (12,8) lies right of the polygon, which ends at x = 8, and left of both towns and
        // their labels.
        EXPECT_EQ("#00C000", colourAt(12, 8));
        // Each town's label shows in red to the right of its place.
        for (const HxWorldPoint& town : {HxWorldPoint(15, 15), HxWorldPoint(16, 4)})
        {
            // Searches a box of 80 pixels to the right of the town and 15 above and below it,
            // clipped to the image. Black, white and the map's green all fail the colour test, so
            // only label pixels count.
            const HxPixelPoint at = conversion.World2Pixel(town);
            int red = 0;
            for (int x = at.x; x < std::min(at.x + 80, shown.GetWidth()); ++x)
                for (int y = std::max(at.y - 15, 0); y < std::min(at.y + 15, shown.GetHeight()); ++y)
                    red += shown.GetRed(x, y) > 200 && shown.GetGreen(x, y) < 80 ? 1 : 0;
            // More than 20 pixels are asked for rather than an exact number, since the glyph
            // shapes depend on the installed font.
            EXPECT_GT(red, 20) << town.x << "," << town.y;
        }
        factory.CloseWindow();
        LandweaveDialogTest::Settle();
        manager.Cleanup(true);
        // The model pointer above still holds the map layer, so only two layers may have gone by
        // now.
        EXPECT_EQ(2, destroyed) << "the standard layers";
    }
    EXPECT_EQ(3, destroyed) << "and the model's map";
    HxCreateLayerWindow::Cleanup();
    parent->Destroy();
    // Destroy on a top-level frame only queues it; the frame is deleted during idle processing,
    // which these rounds run.
    for (int i = 0; i < 5; ++i)
    {
        wxTheApp->Yield(true);
        wxTheApp->ProcessIdle();
    }
    wxTheApp->SetTopWindow(nullptr);
}

} // namespace HxStandardLayersGuiTests
