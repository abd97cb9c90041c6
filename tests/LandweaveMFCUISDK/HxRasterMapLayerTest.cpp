/*
 * Tests the layer that shows a raster map, reports the cell under the mouse and edits cells with a
 * pen or a flood fill. Mouse positions pass through the pixel-to-world conversion to a row and
 * column, and the edit mode decides what a press or move does there; edits that change a cell
 * raise the change signal that the fixture counts. Settings such as `editable` take effect in
 * ApplySettings. Drawing uses a copy of the legend, so changes to the legend have to be announced
 * with HasChanged before they show.
 */
#include "HxRasterTestMaps.h"

#include "LandweaveMFCUISDK/LayerViewer/HxDrawingSurface.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLegendDataProvider.h"
#include "LandweaveMFCUISDK/LayerViewer/HxRasterMapLayer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxRasterMapLayerImpl.h"

#include "LandweaveLib/HxCoordConv.h"
#include "LandweaveTestSupport.h"

#include <boost/intrusive_ptr.hpp>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <tuple>
#include <typeinfo>

namespace HxRasterMapLayerTests
{
using namespace RasterTest;

namespace
{
/// A map that is no raster map.
class OtherMap : public HxMap
{
public:
    bool Load(bool) override { return false; }
    bool Store() const override { return false; }
    // Claims to be loaded, so that the refusal can only come from the type of the map.
    bool IsLoaded() const override { return true; }
    bool IsReadOnly() const override { return true; }
    void Unload() override {}
};

// Builds a layer over the map and returns the message of the std::invalid_argument it throws.
// Other exceptions pass through and fail the test.
std::string ConstructionError(const HxMap* map)
{
    try
    {
        HxRasterMapLayer layer(map);
    }
    catch (const std::invalid_argument& error)
    {
        return error.what();
    }
    // Returned when construction succeeds, so that a missing refusal shows as a readable
    // difference.
    return "no error";
}

/// A map of 4 columns and 3 rows of cell size 2 with its lower-left corner at (10, 20), viewed one
/// pixel per world unit: pixel (x, y) is world (10 + x, 26 − y).
class HxRasterMapLayerTest : public ::testing::Test
{
protected:
    HxRasterMapLayerTest()
        : m_Map(MakeMap<int>(EInMemory, 3, 4, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 2.0, 10.0, 20.0)),
          m_Layer(new HxRasterMapLayer(static_cast<HxMap*>(m_Map.get())), false)
    {
        // The world rectangle is given as left, top, right, bottom, with y falling from 26 to 20
        // as pixel rows go down.
        m_Conversion.SetPixel2WorldConv(HxPixelRect{0, 0, 8, 6}, HxWorldRect(10, 26, 18, 20));
        m_Layer->SetPixel2WorldCoorConv(&m_Conversion);
        m_Layer->SignalLayerChanged().connect([this](HxLayer*) { ++m_Changes; });
    }

    // Makes the legend categoric with 12 classes and the layer editable with class `selected`.
    void MakeEditable(int selected)
    {
        // The order matters: ApplySettings sets the selected index itself, so the class is
        // selected after it, and the counter is cleared last so that the preparation does not
        // count as changes.
        m_Layer->SetSetting("editable", "true");
        m_Layer->ApplySettings();
        MakeCategoricLegend(m_Layer->GetLegend(), 12);
        m_Layer->GetLegend().SetSelectedIndex(selected);
        m_Changes = 0;
    }
    // A cell covers 2 × 2 pixels, and this gives the lower right one of them. Row 1, column 2
    // becomes pixel (5, 3), which is world (15, 23). The arguments are row first, the point is x
    // first.
    HxPixelPoint PixelOfCell(int row, int col) const { return HxPixelPoint{2 * col + 1, 2 * row + 1}; }

    // Declared before the layer, so the layer lets go of the map before the map is destroyed.
    std::unique_ptr<HxRasterMap<int>> m_Map;
    // Initialised with `false`, so the pointer adopts the new layer without adding a reference.
    boost::intrusive_ptr<HxRasterMapLayer> m_Layer;
    HxPixel2WorldCoorConv m_Conversion;
    int m_Changes = 0;
};
} // namespace

TEST(HxRasterMapLayerConstruction, RefusesMapsThatAreNoRasterMaps)
{
    OtherMap other;
    EXPECT_EQ("Unsupported type of raster map.", ConstructionError(&other));
    // Given a storage kind but no data: the type is accepted, and the second message applies.
    HxRasterMap<float> empty(EInMemory);
    EXPECT_EQ("Raster map holds no cells.", ConstructionError(&empty));
}

TEST(HxRasterMapLayerConstruction, PicksTheWorkerOfTheCellTypeAndStorageKind)
{
    auto callbackDouble = MakeMap<double>(ECallback, 2, 2, {});
    // A pointer to a const map selects the read-only worker, a pointer to a mutable one the
    // editable worker.
    HxRasterMapLayer readOnly(static_cast<const HxMap*>(callbackDouble.get()));
    using namespace LandweaveLib::MapData;
    EXPECT_NE(nullptr, dynamic_cast<const HxConstRasterMapLayerImpl<HxCallbackRasterMapData<double>>*>(
                           &readOnly.GetImpl()));
    // The read-only worker must not be an editable one in disguise, so the cast to the editable
    // type has to fail.
    EXPECT_EQ(nullptr, dynamic_cast<const HxRasterMapLayerImpl<HxCallbackRasterMapData<double>>*>(
                           &readOnly.GetImpl()));
    auto tiledShort = MakeMap<short>(ETiled, 2, 2, {});
    HxRasterMapLayer editable(static_cast<HxMap*>(tiledShort.get()));
    EXPECT_NE(nullptr,
              dynamic_cast<const HxRasterMapLayerImpl<HxTiledRasterMapData<short>>*>(&editable.GetImpl()));
    EXPECT_EQ(tiledShort.get(), editable.GetMap());
}

TEST_F(HxRasterMapLayerTest, DescribesItselfAndItsSettings)
{
    EXPECT_EQ("HxRasterMapLayer", m_Layer->GetTypeName());
    EXPECT_EQ("Unknown", m_Layer->GetSetting("mapname"));
    const HxLayer::HxLayerInfo& info = m_Layer->GetInfo();
    // Keys in their listed order with the apply function of each; `visible` is the only one with a
    // nonzero number.
    const std::vector<std::pair<std::string, int>> expected = {
        {"mapname", 0}, {"legendfilename", 0}, {"editable", 0},       {"useradiobuttonlegend", 0},
        {"visible", 1}, {"selectable", 0},     {"showtooltiptext", 0}};
    ASSERT_EQ(expected.size(), info.GetEntries().size());
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(expected[i].first, info.GetEntries()[i].key);
        EXPECT_EQ(expected[i].second, info.GetEntries()[i].applyFunction);
    }
    EXPECT_FALSE(info.CanOpenFile("map.asc"));
    EXPECT_EQ(nullptr, info.CreateLayer());
    EXPECT_EQ(HxLayerClassIdFromText("{A09372BB-C9B2-447B-A54D-5ED4310F1438}"), info.GetClassId());

    // Follows from the map: 4 columns of size 2 reach from x = 10 to 18, 3 rows from y = 20 to 26.
    EXPECT_EQ(HxWorldRect(10, 26, 18, 20), m_Layer->GetExtent());
    EXPECT_EQ(2.0, m_Layer->GetCellSize());
    ASSERT_EQ(1u, m_Layer->GetLegends().size());
    EXPECT_EQ(&m_Layer->GetLegend(), m_Layer->GetLegends()[0]);
    EXPECT_EQ(0, m_Layer->GetEditMode());
    EXPECT_FALSE(m_Layer->IsModified());

    m_Layer->SetSetting("visible", "true");
    m_Layer->SetSetting("visible", "true");
    m_Layer->SetSetting("editable", "true");
    // The two settings of `visible` account for both changes, even though the second repeats the
    // value; `editable` waits for ApplySettings and adds none.
    EXPECT_EQ(2, m_Changes);
}

TEST_F(HxRasterMapLayerTest, FindsTheCellUnderAWorldPoint)
{
    struct Point
    {
        double x;
        double y;
        bool onMap;
        uint32_t row;
        uint32_t col;
    };
    // The left and top edges belong to the map, the right and bottom ones do not: (10, 26) is the
    // first cell, while x = 18 and y = 20 are outside. A border between cells belongs to the cell
    // right of it or below it, so x = 12 is column 1 and y = 24 is row 1.
    const Point points[] = {{10, 25, true, 0, 0},     {11.999, 25, true, 0, 0}, {12, 25, true, 0, 1},
                            {17.9, 20.1, true, 2, 3}, {10, 26, true, 0, 0},     {10, 24, true, 1, 0},
                            {18, 25, false, 0, 0},    {9, 25, false, 0, 0},     {10, 27, false, 0, 0},
                            {10, 20, false, 0, 0},    {9.999, 21, false, 0, 0}};
    for (const Point& p : points)
    {
        SCOPED_TRACE(std::to_string(p.x) + ", " + std::to_string(p.y));
        // 99 is no row or column of this map, so an output left unwritten is noticed.
        uint32_t row = 99;
        uint32_t col = 99;
        EXPECT_EQ(p.onMap, m_Layer->GetCell(p.x, p.y, row, col));
        if (p.onMap)
        {
            EXPECT_EQ(p.row, row);
            EXPECT_EQ(p.col, col);
            // Each cell holds its row-by-row number, so row 2, column 3 reads 2 × 4 + 3 = 11.
            EXPECT_EQ(std::to_string(p.row * 4 + p.col), m_Layer->GetToolTipText(p.x, p.y));
        }
        else
        {
            EXPECT_EQ("", m_Layer->GetToolTipText(p.x, p.y));
        }
    }
}

TEST_F(HxRasterMapLayerTest, DoubleClicksSignalOnTheWholeExtentBordersIncluded)
{
    int clicks = 0;
    m_Layer->SignalDoubleClick().connect([&] { ++clicks; });
    struct Click
    {
        int x;
        int y;
        bool inside;
    };
    // Pixel 8 is x = 18 (xmax), off the map for cells; pixel 6 in y is ymin.
    const Click cases[] = {{0, 0, true},  {8, 3, true},   {4, 6, true},
                           {9, 3, false}, {-1, 3, false}, {4, 7, false}};
    int expected = 0;
    for (const Click& click : cases)
    {
        m_Layer->OnLButtonDblClk(0, HxPixelPoint{click.x, click.y});
        expected += click.inside;
        EXPECT_EQ(expected, clicks) << click.x << ", " << click.y;
    }
}

TEST_F(HxRasterMapLayerTest, OnlyTheExactTextTrueMakesTheLayerEditable)
{
    const std::pair<const char*, int> cases[] = {
        {"TRUE", -1}, {"1", -1}, {"", -1}, {"true ", -1}, {"true", 0}};
    for (const auto& [text, selected] : cases)
    {
        SCOPED_TRACE(text);
        m_Layer->SetSetting("mapname", "Land use");
        m_Layer->SetSetting("editable", text);
        // A mode set beforehand, to show that ApplySettings returns it to 0 whatever the text of
        // `editable` is.
        m_Layer->SetEditMode(2);
        EXPECT_TRUE(m_Layer->ApplySettings());
        // Class 0 is selected for an editable layer and -1, no class, for the others.
        EXPECT_EQ(selected, m_Layer->GetLegend().GetSelectedIndex());
        EXPECT_EQ(0, m_Layer->GetEditMode());
        EXPECT_EQ("Land use", m_Layer->GetLegend().GetName());
    }
}

TEST_F(HxRasterMapLayerTest, ReadsTheLegendFileOfItsSettings)
{
    LandweaveTest::TempDir folder;
    HxMapLegend written;
    MakeCategoricLegend(written, 4);
    ASSERT_TRUE(written.Write(folder.File("four.txt").c_str()));
    m_Layer->SetSetting("legendfilename", folder.File("four.txt"));
    // Reading the file also renews the drawing copy of the legend: the drawing below shows the new
    // classes without a call of HasChanged.
    m_Layer->ApplySettings();
    EXPECT_EQ(4, m_Layer->GetLegend().GetNClasses());
    EXPECT_TRUE(m_Layer->GetLegend().IsCategoric());

    HxDrawingSurface surface(8, 6);
    m_Layer->Draw(surface, m_Conversion);
    EXPECT_EQ(ClassColour(0), surface.GetColour(0, 0));
    EXPECT_EQ(ClassColour(3), surface.GetColour(7, 0)) << "values above the last class take the last";
}

TEST_F(HxRasterMapLayerTest, APenDragOverEqualCellsChangesNothing)
{
    MakeEditable(5);
    // Mode 1 is the pen, which writes the selected class number into the cells it passes; mode 2
    // is the flood fill.
    m_Layer->SetEditMode(1);
    m_Layer->OnLButtonDown(0, PixelOfCell(1, 1)); // holds 5 already
    m_Layer->OnMouseMove(1, PixelOfCell(1, 1));
    EXPECT_FALSE(m_Layer->IsModified());
    EXPECT_EQ(0, m_Changes);

    m_Layer->OnMouseMove(1, PixelOfCell(1, 2));
    // The press on the equal cell changed nothing but did start the stroke, so the move paints
    // here.
    EXPECT_EQ(5, (*m_Map)(1, 2));
    EXPECT_TRUE(m_Layer->IsModified());
    EXPECT_EQ(1, m_Changes);
    m_Layer->OnMouseMove(1, PixelOfCell(1, 2));
    EXPECT_EQ(1, m_Changes) << "the cell holds the value now";

    m_Layer->OnLButtonUp(0, PixelOfCell(1, 2));
    // The move still carries the flag 1, as it did during the stroke, so painting is governed by
    // press and release and not by the flag.
    m_Layer->OnMouseMove(1, PixelOfCell(2, 2));
    EXPECT_EQ(10, (*m_Map)(2, 2)) << "no painting after the release";

    // A press off the map edits nothing but still starts painting.
    m_Layer->OnLButtonDown(0, HxPixelPoint{20, 20});
    m_Layer->OnMouseMove(1, PixelOfCell(0, 0));
    EXPECT_EQ(5, (*m_Map)(0, 0));
    EXPECT_EQ(2, m_Changes);
}

TEST_F(HxRasterMapLayerTest, FloodFillsThroughTheLayer)
{
    // With every cell equal the map is one region, and a fill from the last cell has to reach the
    // first.
    for (auto it = m_Map->begin(); it != m_Map->end(); ++it)
        *it = 1;
    MakeEditable(7);
    m_Layer->SetEditMode(2);
    m_Layer->OnLButtonDown(0, PixelOfCell(2, 3));
    // The fill signals once, not once for each of the twelve cells.
    EXPECT_EQ(1, m_Changes);
    EXPECT_EQ(7, (*m_Map)(0, 0));
    // Dragging does nothing in fill mode; only a press fills.
    m_Layer->OnMouseMove(1, PixelOfCell(0, 0));
    m_Layer->OnLButtonDown(0, PixelOfCell(0, 0));
    EXPECT_EQ(1, m_Changes) << "filling with the value held changes nothing";
}

TEST_F(HxRasterMapLayerTest, ASelectedIndexThatNamesNoClassEditsNothing)
{
    // The legend has classes 0 to 11: -1 means none selected, 12 is one past the last, and 1000 is
    // far out.
    for (int selected : {-1, 12, 1000})
        for (int mode : {1, 2})
        {
            SCOPED_TRACE(std::to_string(selected) + " in mode " + std::to_string(mode));
            MakeEditable(selected);
            m_Layer->SetEditMode(mode);
            m_Layer->OnLButtonDown(0, PixelOfCell(0, 1));
            m_Layer->OnMouseMove(1, PixelOfCell(0, 2));
            m_Layer->OnLButtonUp(0, PixelOfCell(0, 2));
            EXPECT_EQ(1, (*m_Map)(0, 1));
            EXPECT_EQ(2, (*m_Map)(0, 2));
            EXPECT_EQ(0, m_Changes);
            EXPECT_FALSE(m_Layer->IsModified());
        }
}

TEST_F(HxRasterMapLayerTest, AReadOnlyLayerShowsTheEditCursorsAndEditsNothing)
{
    // Built from a const map, so it holds a read-only worker although its `editable` setting is
    // "true".
    boost::intrusive_ptr<HxRasterMapLayer> readOnly(
        new HxRasterMapLayer(static_cast<const HxMap*>(m_Map.get())), false);
    readOnly->SetPixel2WorldCoorConv(&m_Conversion);
    readOnly->SetSetting("editable", "true");
    readOnly->ApplySettings();
    MakeCategoricLegend(readOnly->GetLegend(), 12);
    readOnly->GetLegend().SetSelectedIndex(9);
    int changes = 0;
    readOnly->SignalLayerChanged().connect([&](HxLayer*) { ++changes; });

    // The cursor depends on the mode alone, not on whether the map can be edited; modes other than
    // 0, 1 and 2 give none.
    const std::pair<int, HxLayerCursor> cursors[] = {{0, HxLayerCursor::Arrow()},
                                                     {1, HxLayerCursor::Resource(210)},
                                                     {2, HxLayerCursor::Resource(211)},
                                                     {3, HxLayerCursor::None()},
                                                     {-1, HxLayerCursor::None()}};
    // Has to precede the cursor lookups below, which take their images from these resources.
    LoadLanguageResources();
    for (const auto& [mode, cursor] : cursors)
    {
        readOnly->SetEditMode(mode);
        EXPECT_EQ(cursor, readOnly->GetCursor()) << mode;
        m_Layer->SetEditMode(mode);
        EXPECT_EQ(cursor, m_Layer->GetCursor()) << mode;
        if (cursor.kind == HxLayerCursor::EResource)
        {
            // The view makes the toolkit cursor from the language resources' image and hotspot.
            HxCursorHandle resource = HxResourceManagerSingleton::Instance().GetCursor(cursor.id);
            ASSERT_NE(nullptr, resource) << cursor.id;
            EXPECT_EQ(32u, resource->image.width);
            EXPECT_EQ(32u, resource->image.height);
            // The hotspot must lie inside the 32 × 32 image, so 31 is the highest coordinate.
            EXPECT_LT(resource->hotspotX, 32u);
            EXPECT_LT(resource->hotspotY, 32u);
        }
    }
    for (int mode : {1, 2})
    {
        readOnly->SetEditMode(mode);
        readOnly->OnLButtonDown(0, PixelOfCell(0, 0));
        readOnly->OnMouseMove(1, PixelOfCell(0, 1));
    }
    EXPECT_EQ(0, (*m_Map)(0, 0));
    EXPECT_EQ(1, (*m_Map)(0, 1));
    EXPECT_EQ(0, changes);
    EXPECT_FALSE(readOnly->IsModified());
}

TEST_F(HxRasterMapLayerTest, CellTextsFollowTheLegend)
{
    LoadLanguageResources();
    auto map = MakeMap<double>(ETiled, 1, 3, {1.0 / 3.0, -9, 0.1}, 1.0);
    map->SetNoDataValue(true, -9);
    HxRasterMapLayer layer(static_cast<const HxMap*>(map.get()));
    ASSERT_TRUE(layer.GetLegend().IsNumeric());
    // A numeric legend shows the value itself with up to 15 significant digits, which also keeps
    // 0.1 from showing its binary remainder.
    EXPECT_EQ("0.333333333333333", layer.GetToolTipText(0.5, 0.5));
    EXPECT_EQ("No data", layer.GetToolTipText(1.5, 0.5));
    EXPECT_EQ("0.1", layer.GetToolTipText(2.5, 0.5));
    // From here on the text is the name of the class instead of the number; 1 / 3 falls in class
    // 0. A no-data cell reads the same under both legends.
    MakeCategoricLegend(layer.GetLegend(), 3);
    EXPECT_EQ("class 0", layer.GetCellText(0, 0));
    EXPECT_EQ("No data", layer.GetCellText(0, 1));

    std::vector<std::tuple<unsigned, unsigned, std::string>> infos;
    m_Layer->SignalCellInfo().connect([&](unsigned r, unsigned c, std::string text)
                                      { infos.emplace_back(r, c, text); });
    m_Layer->OnMouseMove(0, PixelOfCell(2, 1));
    // Pixel 8 is x = 18, just off the map, so this move must not report a cell.
    m_Layer->OnMouseMove(0, HxPixelPoint{8, 0});
    ASSERT_EQ(1u, infos.size());
    EXPECT_EQ(std::make_tuple(2u, 1u, std::string("9")), infos[0]);
}

TEST_F(HxRasterMapLayerTest, ALegendChangeRepaintsAndReachesTheNextDrawing)
{
    HxDrawingSurface surface(8, 6);
    m_Layer->Draw(surface, m_Conversion);
    EXPECT_EQ(0u, surface.GetColour(0, 0)) << "a legend without classes gives colour 0";
    MakeCategoricLegend(m_Layer->GetLegend(), 12);
    m_Layer->Draw(surface, m_Conversion);
    // The classes exist already, but the layer still draws with its older copy.
    EXPECT_EQ(0u, surface.GetColour(0, 0)) << "the drawing copy changes when the legend says so";
    // Renews the drawing copy and raises one change signal, which asks for the repaint.
    m_Layer->GetLegend().HasChanged();
    EXPECT_EQ(1, m_Changes);
    m_Layer->Draw(surface, m_Conversion);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col)
            EXPECT_EQ(ClassColour(row * 4 + col), surface.GetColour(2 * col + 1, 2 * row + 1));
}

TEST_F(HxRasterMapLayerTest, DrawsOnlyWhatTheWorldRectangleShows)
{
    MakeCategoricLegend(m_Layer->GetLegend(), 12);
    m_Layer->GetLegend().HasChanged();
    // The view shows more than the map: x 6 .. 22, y 16 .. 30, at one pixel per world unit.
    HxPixel2WorldCoorConv wide;
    // The map's left edge lies at pixel 10 - 6 = 4 and its top at 30 - 26 = 4, so it covers
    // columns 4 to 11 and rows 4 to 9.
    wide.SetPixel2WorldConv(HxPixelRect{0, 0, 16, 14}, HxWorldRect(6, 30, 22, 16));
    HxDrawingSurface surface(16, 14);
    m_Layer->Draw(surface, wide);
    EXPECT_EQ(0x00FFFFFFu, surface.GetColour(3, 7));
    EXPECT_EQ(0x00FFFFFFu, surface.GetColour(8, 3));
    // The first and last pixels of the map, then the pixels just beyond its right and lower edges.
    EXPECT_EQ(ClassColour(0), surface.GetColour(4, 4));
    EXPECT_EQ(ClassColour(11), surface.GetColour(11, 9));
    EXPECT_EQ(0x00FFFFFFu, surface.GetColour(12, 9));
    EXPECT_EQ(0x00FFFFFFu, surface.GetColour(11, 10));

    HxDrawingSurface part(16, 14);
    // The rectangle starts at x = 14, which is pixel 8 and the left edge of map column 2; the
    // columns before it stay white.
    m_Layer->DrawRect(part, HxWorldRect(14, 30, 30, 0), wide);
    EXPECT_EQ(0x00FFFFFFu, part.GetColour(4, 4));
    EXPECT_EQ(ClassColour(2), part.GetColour(8, 4));
    m_Layer->DrawRect(part, HxWorldRect(100, 200, 300, 100), wide);
    EXPECT_EQ(ClassColour(2), part.GetColour(8, 4)) << "a map outside the rectangle draws nothing";
}

TEST_F(HxRasterMapLayerTest, HandsOutProvidersOverTheWholeMap)
{
    // The index makes no difference, even when negative: each call gives a new provider, owned by
    // the caller, over all 12 cells.
    for (int index : {0, 5, -1})
    {
        std::unique_ptr<HxLegendDataProvider> provider(m_Layer->GetLegendDataProvider(index));
        ASSERT_NE(nullptr, provider);
        EXPECT_EQ(12u, provider->GetNumberOfValues());
    }
}

TEST(HxRasterMapLayerImages, EveryCellTypeAndStorageKindDrawsTheSameImage)
{
    // 4 × 5 cells holding 0 .. 19, no data at 7, shown in a view larger than the map and at a
    // scale that is no whole number of pixels a cell.
    std::vector<double> values;
    for (int i = 0; i < 20; ++i)
        values.push_back(i);
    HxPixel2WorldCoorConv conversion;
    // 41 pixels show 7.4 world units and 27 pixels show 4.6, about 5.5 and 5.9 pixels a cell, so
    // cells differ in pixel size and a difference in rounding between workers would show.
    conversion.SetPixel2WorldConv(HxPixelRect{0, 0, 41, 27}, HxWorldRect(-1.3, 4.6, 6.1, 0.0));

    // Draws the map with a layer of its own and returns the pixels row by row, 41 to a row.
    auto image = [&](const HxMap* map)
    {
        HxRasterMapLayer layer(map);
        MakeCategoricLegend(layer.GetLegend(), 20);
        layer.GetLegend().HasChanged();
        HxDrawingSurface surface(41, 27);
        layer.Draw(surface, conversion);
        std::vector<uint32_t> pixels;
        for (int y = 0; y < surface.GetHeight(); ++y)
            for (int x = 0; x < surface.GetWidth(); ++x)
                pixels.push_back(surface.GetColour(x, y));
        return pixels;
    };
    std::vector<uint32_t> first;
    // The argument only carries the cell type; its value is not used.
    auto check = [&](auto cellType)
    {
        using T = decltype(cellType);
        for (HxRasterMapType kind : Kinds)
        {
            auto map = MakeMap<T>(kind, 4, 5, values);
            map->SetNoDataValue(true, T(7));
            const std::string name = std::string(typeid(T).name()) + " " + KindName(kind);
            const std::vector<uint32_t> pixels = image(map.get());
            // The first combination drawn becomes the reference for the others, and the probes at
            // the end check that reference itself.
            if (first.empty())
                first = pixels;
            else
                EXPECT_EQ(first, pixels) << name;
        }
    };
    check((unsigned char)0);
    check((unsigned short)0);
    check((short)0);
    check((unsigned int)0);
    check(int());
    check(float());
    check(double());

    // The image itself: white around the map and at the no-data cell, the classes elsewhere.
    auto at = [&](int x, int y)
    {
        return first[std::size_t(y) * 41 + x];
    };
    EXPECT_EQ(0x00FFFFFFu, at(1, 10));
    EXPECT_EQ(ClassColour(0), at(10, 6));
    EXPECT_EQ(ClassColour(19), at(32, 24));
    EXPECT_EQ(ClassColour(6), at(16, 12));
    // The centre of pixel (21, 12) is about world (2.58, 2.47), which is row 1, column 2 and thus
    // cell 1 × 5 + 2 = 7. The probes before and after it hit its neighbours 6 and 8.
    EXPECT_EQ(0x00FFFFFFu, at(21, 12)) << "no data";
    EXPECT_EQ(ClassColour(8), at(27, 12));
}

} // namespace HxRasterMapLayerTests
