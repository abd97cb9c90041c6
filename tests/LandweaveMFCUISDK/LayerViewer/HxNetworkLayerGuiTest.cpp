// A layer window with a network layer over a shape file: links in their legend colours, selection,
// an added link undone and redone with the keys, and the properties dialog.

#include "../HxDialogGuiSupport.h"
#include "../HxRasterTestMaps.h"

#include "LandweaveLib/HxSingleProcessorQueue.h"
#include "LandweaveMFCUISDK/LayerViewer/HxCommandHistory.h"
#include "LandweaveMFCUISDK/LayerViewer/HxDataReader.h"
#include "LandweaveMFCUISDK/LayerViewer/HxDrawingBuffer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayerView.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayerViewPresenter.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayerWindow.h"
#include "LandweaveMFCUISDK/LayerViewer/HxNetworkLayer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxPropertiesDlg.h"
#include "LandweaveShapeFixtures.h"
#include "LandweaveTestSupport.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/dialog.h>
#include <wx/grid.h>
#include <wx/mdi.h>

namespace HxNetworkLayerGuiTests
{
using LandweaveLib::Thread::HxSingleProcessorQueue;
using namespace LandweaveDialogTest;

namespace
{

/// The view's own picture: a grab of the screen would show whatever another test's window left on
/// top of it.
wxImage GrabView(wxWindow& window)
{
    const wxSize size = window.GetClientSize();
    wxBitmap bitmap(size.x, size.y, 24);
    {
        // The inner block ends the memory DC before the bitmap is converted, because a bitmap
        // should not be used while it is selected into a DC.
        wxClientDC source(&window);
        wxMemoryDC memory(bitmap);
        memory.Blit(0, 0, size.x, size.y, &source, 0, 0);
    }
    return bitmap.ConvertToImage();
}

uint32_t ColourAt(const wxImage& image, const HxPixelPoint& p)
{
    // Packs red into the lowest byte, the order the legend colours use, so the two compare
    // directly.
    return static_cast<uint32_t>(image.GetRed(p.x, p.y)) |
           (static_cast<uint32_t>(image.GetGreen(p.x, p.y)) << 8) |
           (static_cast<uint32_t>(image.GetBlue(p.x, p.y)) << 16);
}

// wxWidgets puts off deleting a destroyed top-level window until idle time, so events and idle
// work must run before it is gone. Several rounds catch work that an earlier round queued.
void FlushDestroyed()
{
    for (int i = 0; i < 5; ++i)
    {
        wxTheApp->Yield(true);
        wxTheApp->ProcessIdle();
    }
}

} // namespace

TEST(HxNetworkLayerGui, ShowsSelectsAddsUndoesAndEditsANetworkFromAShapeFile)
{
    RasterTest::LoadLanguageResources();
    LandweaveTest::TempDir dir;
    // Two roads across a 100 × 100 world: a red class along y = 30 and a blue one along y = 70.
    LandweaveTest::WriteShapes(dir.File("roads.shp"), SHPT_ARC,
                               {{LandweaveTest::Part{{10, 30}, {50, 30}, {90, 30}}},
                                {LandweaveTest::Part{{10, 70}, {90, 70}}},
                                {LandweaveTest::Part{{0, 0}, {100, 100}}}});
    // Rows belong to the shapes by position. ROAD is 5, 15 and 25, one value for each legend
    // class; the third shape, a diagonal, stretches the extent to the full 100 × 100.
    LandweaveTest::WriteTable(dir.File("roads.dbf"), {{"ROAD", FTDouble, 8, 2}, {"NAME", FTString, 10, 0}},
                              {{"5", "High"}, {"15", "Low"}, {"25", "Frame"}});

    auto* parent = new wxMDIParentFrame(nullptr, wxID_ANY, "Landweave", wxPoint(0, 0), wxSize(900, 640));
    parent->Show();
    auto* window = new HxLayerWindow(parent);
    window->Show();
    window->Activate();
    Settle();
    // Drawing runs on this queue's thread. The window keeps a pointer to the queue, so it is
    // destroyed at the end of the test while the queue still exists.
    HxSingleProcessorQueue queue(HxSingleProcessorQueue::EStartThread);
    window->SetDrawingQueue(&queue);

    // As the shape-file network factory makes it.
    auto* layer = new HxNetworkLayer();
    layer->SetDataReader(
        new HxDataReaderNetwork2FromShpPolyline(dir.File("roads.shp"), dir.File("roads.dbf"), std::string()));
    layer->SetNodeDrawer(new HxNetworkDrawerNodesColoredCircles(-1));
    layer->SetSetting("mapdatafilename", dir.File("roads.shp"));
    layer->SetSetting("mapname", "Roads");
    layer->SetSetting("editable", "true");
    layer->SetSetting("colormasterfield", "ROAD");
    layer->SetSetting("widthmasterfield", "ROAD");
    layer->SetSetting("shownodes", "false");
    const uint32_t red = 0x000000FFu;
    const uint32_t blue = 0x00FF0000u;
    const uint32_t grey = 0x00808080u;
    layer->GetLegend(0).CreateLegend({"high", "low", "frame"}, {red, blue, grey});
    // The two roads are 7 pixels wide, which leaves room for rounding when a test point on them is
    // read or clicked.
    layer->GetLegend(1).CreateLegend({"high", "low", "frame"}, {7, 7, 1});
    for (int type : {0, 1})
    {
        // Class i covers 10 * i to 10 * (i + 1) in both legends: the road with the value 15 is in
        // class 1, blue and 7 wide.
        for (int i = 0; i < 3; ++i)
            layer->GetLegend(type).SetInterval(i, i * 10, (i + 1) * 10);
        layer->GetLegend(type).HasChanged();
    }
    // The network is read here, so the reader and the file settings must be in place before; one
    // link comes from each shape.
    ASSERT_TRUE(layer->ApplySettings());
    ASSERT_NE(nullptr, layer->GetNetwork());
    ASSERT_EQ(3u, layer->GetNetwork()->GetLinkCount());

    window->BeginUpdate();
    ASSERT_TRUE(window->AddLayer(layer, true));
    // Gives up the test's own reference. The window holds the layer from here on, which is why
    // `layer` can still be used until the window goes.
    layer->Release();
    window->EndUpdate();

    HxLayerView& view = *window->GetView();
    HxLayerViewPresenter& presenter = view.GetPresenter();
    HxDrawingBuffer& buffer = *presenter.GetBuffer();
    // The image is made on another thread, so wait until there is one and no drawing is under way;
    // then let the view paint it before its pixels are read.
    const auto drawn = [&]
    {
        EXPECT_TRUE(PumpUntil([&] { return buffer.GetImage() != nullptr && !buffer.IsBusy(); }));
        view.Refresh();
        Settle();
    };
    drawn();
    ScreenshotSettled(*parent, "network-layer");
    const HxPixel2WorldCoorConv& conversion = presenter.GetConversion();
    // World positions are converted at the time of use, because the view's size and zoom decide
    // where they fall.
    const auto pixel = [&](double x, double y)
    {
        return conversion.World2Pixel(HxWorldPoint(x, y));
    };
    {
        const wxImage shown = GrabView(view);
        EXPECT_EQ(red, ColourAt(shown, pixel(30, 30)));
        EXPECT_EQ(blue, ColourAt(shown, pixel(30, 70)));
        // Halfway between the roads the background must show.
        EXPECT_EQ(0x00FFFFFFu, ColourAt(shown, pixel(30, 50)));
    }

    // A click selects the link under it.
    const HxPixelPoint onBlue = pixel(40, 70);
    // Press and release at the same pixel make a click; index 1 is the second shape in the file.
    presenter.OnLButtonDown(HxMouseLeftButton, onBlue.x, onBlue.y);
    presenter.OnLButtonUp(0, onBlue.x, onBlue.y);
    EXPECT_EQ(std::vector<int>{1}, layer->GetSelectedLinks());

    // The double click opens the properties of the link; a queued OK closes them.
    bool sawDialog = false;
    // Must be queued before the double click: the modal dialog keeps that call from returning, and
    // this code runs from the dialog's own event loop.
    Later(800,
          [&]
          {
              for (wxWindow* top : wxTopLevelWindows)
              {
                  // Other top-level windows, such as the main frame, are passed over; the modal
                  // state and the name pick out the dialog.
                  auto* dialog = dynamic_cast<wxDialog*>(top);
                  if (dialog == nullptr || !dialog->IsModal() ||
                      dialog->GetName() != HxPropertiesDlg::WindowName)
                      continue;
                  sawDialog = true;
                  auto* grid = dynamic_cast<wxGrid*>(dialog->FindWindow(HxPropertiesDlg::GridId));
                  ASSERT_NE(nullptr, grid);
                  EXPECT_EQ("Property", grid->GetColLabelValue(0).ToStdString());
                  // Rows are ordered by name and not by column in the table, so NAME comes before
                  // ROAD. Values can be edited as the layer is editable; names cannot.
                  EXPECT_EQ("NAME", grid->GetCellValue(0, 0).ToStdString());
                  EXPECT_EQ("Low", grid->GetCellValue(0, 1).ToStdString());
                  EXPECT_EQ("15", grid->GetCellValue(1, 1).ToStdString());
                  EXPECT_FALSE(grid->IsReadOnly(0, 1));
                  EXPECT_TRUE(grid->IsReadOnly(0, 0));
                  if (WantsScreenshot("network-properties"))
                  {
                      // The dialog's own window: a modal window need not be on top of the screen's grab.
                      const wxSize size = dialog->GetSize();
                      wxBitmap bitmap(size.x, size.y, 24);
                      {
                          wxWindowDC source(dialog);
                          wxMemoryDC memory(bitmap);
                          memory.Blit(0, 0, size.x, size.y, &source, 0, 0);
                      }
                      bitmap.ConvertToImage().SaveFile(
                          wxString::FromUTF8(std::string(std::getenv("LANDWEAVE_SCREENSHOT_DIR")) +
                                             "/network-properties.png"),
                          wxBITMAP_TYPE_PNG);
                  }
                  // Queued instead of pressed directly, so this function returns before the dialog
                  // closes.
                  QueueButton(*dialog, wxID_OK);
                  return;
              }
          });
    presenter.OnLButtonDblClk(HxMouseLeftButton, onBlue.x, onBlue.y);
    // The call returns after the dialog has closed, so the flag is already settled here.
    EXPECT_TRUE(sawDialog);
    auto& history = window->GetLayerCollection().GetCommandHistory();
    // OK records one command even though no cell was changed.
    EXPECT_EQ(1u, history.GetCommands().size()) << "the edit went into the history";

    // Press, move and release add a link; Ctrl+Z and Ctrl+Y undo and redo it.
    layer->SetEditMode(2);
    // Both ends lie midway between the roads, so neither snaps to a node and the link brings two
    // nodes of its own.
    const HxPixelPoint from = pixel(20, 50);
    const HxPixelPoint to = pixel(80, 50);
    presenter.OnLButtonDown(HxMouseLeftButton, from.x, from.y);
    presenter.OnMouseMove(HxMouseLeftButton, to.x, to.y);
    presenter.OnLButtonUp(0, to.x, to.y);
    ASSERT_EQ(4u, layer->GetNetwork()->GetLinkCount());
    // Counted after the link was added: undo must bring the number down by 2 and redo must restore
    // it.
    const unsigned nodes = layer->GetNetwork()->GetNodeCount();
    presenter.OnKeyDown(HxVirtualKey::Z, 1, 0, HxModifierControl);
    EXPECT_EQ(3u, layer->GetNetwork()->GetLinkCount());
    EXPECT_EQ(nodes - 2, layer->GetNetwork()->GetNodeCount());
    presenter.OnKeyDown(HxVirtualKey::Y, 1, 0, HxModifierControl);
    EXPECT_EQ(4u, layer->GetNetwork()->GetLinkCount());
    EXPECT_EQ(nodes, layer->GetNetwork()->GetNodeCount());
    // Lets the redraw after the redo finish, so that no drawing is under way when the window is
    // destroyed.
    drawn();

    // The child goes first and is really deleted before its parent frame is destroyed; the queue
    // and the folder with the shape files are still there at this point.
    window->Destroy();
    FlushDestroyed();
    parent->Hide();
    parent->Destroy();
    FlushDestroyed();
}

} // namespace HxNetworkLayerGuiTests
