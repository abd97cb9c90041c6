// Grid and polygon layers in a layer window on the display: their colours, a pen stroke undone with
// Ctrl+Z, a polygon's properties dialog, and the status bar of the UI manager following the cell
// under the pointer.

#include "HxTestGrid.h"

#include "LandweaveLib/HxHostWindow.h"
#include "LandweaveLib/HxLandweaveMessage.h"
#include "LandweaveLib/HxSingleProcessorQueue.h"
#include "LandweaveMFCUISDK/HxUIManager.h"
#include "LandweaveMFCUISDK/LayerViewer/HxCommandHistory.h"
#include "LandweaveMFCUISDK/LayerViewer/HxCreateLayerBase.h"
#include "LandweaveMFCUISDK/LayerViewer/HxCreateLayerWindow.h"
#include "LandweaveMFCUISDK/LayerViewer/HxDrawingBuffer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxDrawingSurface.h"
#include "LandweaveMFCUISDK/LayerViewer/HxGridLayer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayerCollection.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayerView.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayerViewPresenter.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayerWindow.h"
#include "LandweaveMFCUISDK/LayerViewer/HxPolygonLayer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxPolygonShapeFile.h"
#include "LandweaveMFCUISDK/LayerViewer/HxPropertiesDlg.h"
#include "LandweaveSDK/HxModelController.h"

#include "../HxDialogGuiSupport.h"
#include "../HxRasterTestMaps.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dialog.h>
#include <wx/grid.h>
#include <wx/mdi.h>

#include <cstdlib>

#include <memory>
#include <string>
#include <vector>

namespace HxGridPolygonGuiTests
{
using GridTest::TestGrid;
using GridTest::TestGridSource;
using LandweaveLib::Thread::HxSingleProcessorQueue;
using namespace LandweaveDialogTest;

namespace
{
// The colours are written 0x00BBGGRR, with red in the lowest byte, which is the order Html() takes
// them apart in. Orange, 0x000080FF, is therefore red 255, green 128, blue 0.
constexpr uint32_t Red = 0x000000FFu;
constexpr uint32_t Green = 0x0000C000u;
constexpr uint32_t Blue = 0x00FF0000u;
constexpr uint32_t Yellow = 0x0000FFFFu;
constexpr uint32_t Purple = 0x00800080u;
constexpr uint32_t Orange = 0x000080FFu;

// wxWidgets defers the deletion of a frame after Destroy() to idle time, so a test has to run
// events and idle work itself before the objects those windows use go out of scope. Yield(true)
// keeps quiet when a yield is already running.
void FlushDestroyed()
{
    for (int i = 0; i < 5; ++i)
    {
        wxTheApp->Yield(true);
        wxTheApp->ProcessIdle();
    }
}

// A modal dialog's own window: it need not be on top of a grab of the screen.
void ScreenshotDialog(wxDialog& dialog, const std::string& name)
{
    if (!WantsScreenshot(name))
        return;
    const wxSize size = dialog.GetSize();
    wxBitmap bitmap(size.x, size.y, 24);
    {
        // The inner block ends the memory DC before the bitmap is converted, because a bitmap
        // should not be read while it is still selected into a DC. wxWindowDC covers the frame as
        // well as the client area, which matches the size taken from GetSize().
        wxWindowDC source(&dialog);
        wxMemoryDC memory(bitmap);
        memory.Blit(0, 0, size.x, size.y, &source, 0, 0);
    }
    bitmap.ConvertToImage().SaveFile(
        wxString::FromUTF8(std::string(std::getenv("LANDWEAVE_SCREENSHOT_DIR")) + "/" + name + ".png"),
        wxBITMAP_TYPE_PNG);
}

// Colours are compared as text such as "#FF8000" for Orange, so that a failed expectation prints
// something readable instead of a decimal number.
std::string Html(uint32_t colour)
{
    return wxColour(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF)
        .GetAsString(wxC2S_HTML_SYNTAX)
        .ToStdString();
}

/// Records the status texts that the status-bar controller posts.
class StatusHost : public LandweaveLib::HxHostWindow
{
public:
    // The host is the main window for posted messages just as long as it lives, so it has to be
    // created before the code whose texts are to be recorded.
    StatusHost() { HxPostLandweaveMessage::SetMainWindow(*this); }
    ~StatusHost() override { HxPostLandweaveMessage::ResetMainWindow(); }
    std::intptr_t Send(LandweaveLib::HxWindowMessage&) override { return 0; }
    void Post(LandweaveLib::HxWindowMessage message) override
    {
        // Messages of other kinds are dropped. The payload must hold a std::string exactly, since
        // std::any_cast throws for another type.
        if (message.m_Id == LandweaveLib::WM_LANDWEAVE_STATUS_TEXT)
            texts.push_back(std::any_cast<std::string>(message.m_Payload));
    }
    std::vector<std::string> texts;
};

/// Makes grid layers over a grid of the test.
class GridLayerFactory : public HxCreateLayerBase
{
public:
    // Only a reference is kept, and each layer's source gets the grid's address, so the grid must
    // outlive the factory and the layers it makes.
    explicit GridLayerFactory(TestGrid& grid) : m_Grid(grid) {}
    std::string GetLayerTypeName() const override { return "HxGridLayer"; }
    boost::intrusive_ptr<HxLayer> CreateLayer(const std::function<void()>&) override
    {
        // The false makes the pointer take over the reference that the new layer starts with
        // instead of adding one, which would leave the layer alive for good.
        boost::intrusive_ptr<HxGridLayer> layer(new HxGridLayer, false);
        layer->SetGridDataSource(std::make_unique<TestGridSource>(&m_Grid));
        layer->GetLegend().CreateLegend({"zero", "one"}, {Red, Green});
        layer->SetSetting("mapname", "Cells");
        layer->ApplySettings();
        return layer;
    }

private:
    TestGrid& m_Grid;
};
} // namespace

// The manager builds the window through a registered factory, then the layer gets its mouse moves
// directly, with a conversion of the test's own, so the result does not depend on where the window
// lies or how large it is.
TEST(HxUIManagerGui, AGridLayerReportsItsCellToTheStatusBarUntilThePointerLeaves)
{
    RasterTest::LoadLanguageResources();
    auto* frame = new wxMDIParentFrame(nullptr, wxID_ANY, "Landweave", wxPoint(0, 0), wxSize(900, 640));
    frame->Show();
    HxCreateLayerWindow::Init();
    {
        // This block ends the manager, the grid and the host before HxCreateLayerWindow::Cleanup()
        // and before the frame goes.
        StatusHost host;
        TestGrid grid(2, 2, 1.0);
        HxUIManager manager;
        manager.SetMDIFrameWnd(frame);
        HxModelController controller;
        manager.SetModelController(&controller);
        manager.InitUI();
        auto* factory = new HxCreateLayerWindow("Cells");
        factory->AddLayer(new GridLayerFactory(grid));
        ASSERT_TRUE(manager.AddLayerWindow("Cells", factory));
        auto* window = dynamic_cast<HxLayerWindow*>(manager.ShowLayerWindow("Cells"));
        ASSERT_NE(nullptr, window);
        auto* layer = dynamic_cast<HxGridLayer*>(window->GetActiveLayer());
        ASSERT_NE(nullptr, layer);

        HxPixel2WorldCoorConv view;
        // Twenty pixels span two world units with y pointing up, so pixel (15, 5) is world (1.5,
        // 1.5), in the top row and second column: cell 0,1. Pixel (16, 6) is world (1.6, 1.4),
        // still in that cell.
        view.SetPixel2WorldConv(HxPixelRect{0, 0, 20, 20}, HxWorldRect(0, 2, 2, 0));
        layer->SetPixel2WorldCoorConv(&view);
        // Texts posted while the window was opening are not part of the expectation.
        host.texts.clear();
        layer->OnMouseMove(0, HxPixelPoint{15, 5});
        layer->OnMouseMove(0, HxPixelPoint{16, 6});
        window->SignalLeftView()();
        layer->OnMouseMove(0, HxPixelPoint{15, 5});
        window->SignalLeftFullExtent()();
        // Five events give four texts: the second move stays in the cell and posts nothing, each
        // leave signal posts an empty text, and coming back to the same cell after a leave posts
        // its text again.
        EXPECT_EQ((std::vector<std::string>{"Cell 0,1 (one)", "", "Cell 0,1 (one)", ""}), host.texts);
        // The layer was given the address of a local, so it is detached while that local still
        // exists.
        layer->SetPixel2WorldCoorConv(nullptr);

        // Windows are taken down and their deferred deletion is run here, while the host, the grid
        // and the controller are still there.
        manager.Cleanup();
        FlushDestroyed();
    }
    HxCreateLayerWindow::Cleanup();
    frame->Hide();
    frame->Destroy();
    FlushDestroyed();
}

// Real layers are drawn through the window's queue and the view's image is read back by pixel,
// while mouse and key input goes straight to the presenter, so no real pointer or keyboard is
// involved.
TEST(HxLayerWindowGui, ShowsPolygonsAndGridCellsInTheirColoursAndUndoesAPenStroke)
{
    RasterTest::LoadLanguageResources();
    HxSingleProcessorQueue queue(HxSingleProcessorQueue::EStartThread);
    // Ten rows of thirty cells above the polygons (y 10 to 20): class 0 left of column 15, 1 right.
    TestGrid grid(10, 30, 0.0);
    // The grid's lower left corner is (0, 10) with cells of one unit and ten rows, so row r covers
    // y from 19 - r to 20 - r. The y of 15.5 used below falls in row 4, and an x of 2.5 in column
    // 2.
    grid.converter.SetXllYllCellSizeNRows(0, 10, 1, 10);
    for (int r = 0; r < 10; ++r)
        grid.SetRow(r, std::vector<double>(15, 0.0));
    for (int r = 0; r < 10; ++r)
        for (int c = 15; c < 30; ++c)
            grid.SetValue(HxRowCol(r, c), 1.0);
    grid.calls.clear();

    auto* parent = new wxMDIParentFrame(nullptr, wxID_ANY, "Landweave", wxPoint(0, 0), wxSize(900, 640));
    parent->Show();
    auto* window = new HxLayerWindow(parent);
    window->Show();
    window->Activate();
    // Drawing is handed to the queue's thread, so the image is ready some time after a change;
    // this is why the colour checks below poll. The queue has to outlive the window.
    window->SetDrawingQueue(&queue);
    Settle();

    auto* polygons = new HxPolygonLayer;
    const std::string file = std::string(LANDWEAVE_TEST_DATA_DIR) + "/shape/tiny_polygons.shp";
    polygons->SetDataReader(std::make_unique<HxDataReaderPolygonFromShape>(file, file));
    polygons->GetFillLegend().CreateLegend({"meadow", "lake", "forest"}, {Yellow, Blue, Purple});
    polygons->GetLineLegend().CreateLegend({"a", "b", "c"}, {0, 0, 0});
    polygons->SetSetting("mapname", "Land cover");
    // The CLASS field picks the legend item that fills a polygon: the lake has CLASS 1 and so
    // takes item 1, Blue.
    polygons->SetSetting("fillmasterfield", "CLASS");
    ASSERT_TRUE(polygons->ApplySettings());

    auto* cells = new HxGridLayer;
    cells->SetGridDataSource(std::make_unique<TestGridSource>(&grid));
    cells->GetLegend().CreateLegend({"zero", "one", "two"}, {Red, Green, Orange});
    cells->SetSetting("mapname", "Cells");
    cells->SetSetting("editable", "true");
    ASSERT_TRUE(cells->ApplySettings());

    window->BeginUpdate();
    ASSERT_TRUE(window->AddLayer(polygons, false));
    ASSERT_TRUE(window->AddLayer(cells, true));
    // The window keeps its own references once the layers are added, so the ones from new are
    // given up here. The raw pointers stay usable below because the layers remain in the window.
    polygons->Release();
    cells->Release();
    window->EndUpdate();

    HxLayerView& view = *window->GetView();
    HxLayerViewPresenter& presenter = view.GetPresenter();
    HxDrawingBuffer& buffer = *presenter.GetBuffer();
    const HxPixel2WorldCoorConv& conversion = presenter.GetConversion();
    // The conversion is held by reference and asked at each call, so a pixel is worked out from
    // the presenter's present state.
    const auto at = [&](double x, double y)
    {
        return conversion.World2Pixel(HxWorldPoint(x, y));
    };
    // The colour of the view's image at the pixel once it is the one expected, or after a while:
    // only the first grab of a process shows the display as it is, so later looks read the image
    // that the view paints.
    const auto shows = [&](const HxPixelPoint& pixel, uint32_t colour)
    {
        uint32_t found = 0xFFFFFFFFu;
        // Events are pumped while waiting. A matching pixel alone is not enough: the buffer must
        // also have finished, so that a later check does not start from a drawing still under way.
        // On a timeout the last colour found is returned and shows up in the failure.
        PumpUntil(
            [&]
            {
                buffer.PaintImage([&](const HxDrawingSurface& image)
                                  { found = image.GetColour(pixel.x, pixel.y); });
                return !buffer.IsBusy() && found == colour;
            });
        return Html(found);
    };

    EXPECT_EQ(Html(Yellow), shows(at(3, 3), Yellow));
    ScreenshotSettled(*parent, "layer-window-grid-polygons");
    // Polygon interiors in their fill colours, the lake's hole white; grid cells in theirs.
    EXPECT_EQ(Html(Blue), shows(at(12, 2), Blue));
    EXPECT_EQ(Html(0x00FFFFFFu), shows(at(15, 5), 0x00FFFFFFu));
    EXPECT_EQ(Html(Purple), shows(at(25, 5), Purple));
    EXPECT_EQ(Html(Red), shows(at(5.5, 15.5), Red));
    EXPECT_EQ(Html(Green), shows(at(20.5, 15.5), Green));

    // A pen stroke over three cells of row 4 with class "two", then Ctrl+Z.
    ASSERT_EQ(cells, window->GetActiveLayer());
    cells->SetToolMode(0);
    // Item 2 is "two", so the pen writes the value 2 and its cells turn Orange.
    cells->GetLegend().SetSelectedIndex(2);
    const HxPixelPoint start = at(2.5, 15.5);
    presenter.OnLButtonDown(1, start.x, start.y);
    // The first argument is 1 while the button is held and 0 on release. The stroke goes through x
    // 2.5, 3.5 and 4.5, which are columns 2, 3 and 4.
    for (const double x : {3.5, 4.5})
    {
        const HxPixelPoint p = at(x, 15.5);
        presenter.OnMouseMove(1, p.x, p.y);
    }
    presenter.OnLButtonUp(0, at(4.5, 15.5).x, at(4.5, 15.5).y);
    EXPECT_EQ(2.0, grid.GetValue(4, 2));
    EXPECT_EQ(2.0, grid.GetValue(4, 4));
    // The whole stroke is one command, which is why a single Ctrl+Z below restores both ends of
    // it.
    EXPECT_EQ(1u, window->GetLayerCollection().GetCommandHistory().GetCommands().size());
    EXPECT_EQ(Html(Orange), shows(at(3.5, 15.5), Orange));
    ScreenshotSettled(*parent, "layer-window-grid-pen");

    presenter.OnKeyDown(HxVirtualKey::Z, 1, 0, HxModifierControl);
    EXPECT_EQ(0.0, grid.GetValue(4, 2));
    EXPECT_EQ(0.0, grid.GetValue(4, 4));
    EXPECT_EQ(Html(Red), shows(at(3.5, 15.5), Red));

    // A double click on the lake opens its properties, editable and by field name; a queued OK
    // closes them and the values keep their types.
    window->SetActiveLayer(polygons);
    bool sawDialog = false;
    // The check is scheduled before the double click because the modal dialog keeps
    // OnLButtonDblClk from returning. It runs inside the dialog's own event loop and is what
    // closes the dialog.
    Later(800,
          [&]
          {
              for (wxWindow* top : wxTopLevelWindows)
              {
                  auto* dialog = dynamic_cast<wxDialog*>(top);
                  // The parent frame and other top-level windows are passed over; only the modal
                  // dialog with the expected name is examined.
                  if (dialog == nullptr || !dialog->IsModal() ||
                      dialog->GetName() != HxPropertiesDlg::WindowName)
                      continue;
                  sawDialog = true;
                  auto* table = dynamic_cast<wxGrid*>(dialog->FindWindow(HxPropertiesDlg::GridId));
                  ASSERT_NE(nullptr, table);
                  ASSERT_EQ(2, table->GetNumberRows());
                  EXPECT_EQ("CLASS", table->GetCellValue(0, 0).ToStdString());
                  EXPECT_EQ("1", table->GetCellValue(0, 1).ToStdString());
                  EXPECT_EQ("NAME", table->GetCellValue(1, 0).ToStdString());
                  EXPECT_EQ("lake", table->GetCellValue(1, 1).ToStdString());
                  EXPECT_FALSE(table->IsReadOnly(1, 1));
                  ScreenshotDialog(*dialog, "polygon-properties");
                  QueueButton(*dialog, wxID_OK);
                  return;
              }
          });
    const HxPixelPoint lake = at(12, 2);
    presenter.OnLButtonDblClk(HxMouseLeftButton, lake.x, lake.y);
    // The flag is already set when the double click returns, as the dialog was found, read and
    // closed in between.
    EXPECT_TRUE(sawDialog);
    EXPECT_EQ(std::vector<int>{1}, polygons->GetSelection());
    const std::shared_ptr<const HxPolygonData> data = polygons->GetData();
    // The first index is the field and the second the polygon, so these are CLASS and NAME of the
    // lake. CLASS passed through a text cell of the table and must still be a number after OK.
    EXPECT_TRUE(data->GetValue(0, 1).IsNumeric());
    EXPECT_EQ("lake", data->GetValue(1, 1).GetStringValue());

    // The layer window goes first and its deletion is completed before the parent's, with the
    // queue and the grid still in scope.
    window->Destroy();
    FlushDestroyed();
    parent->Hide();
    parent->Destroy();
    FlushDestroyed();
}

} // namespace HxGridPolygonGuiTests
