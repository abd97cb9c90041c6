// The layer window on the display: its bars, its view showing a raster map, the context menu and
// the information tip.

#include "../HxRasterTestMaps.h"

#include "LandweaveLib/HxSingleProcessorQueue.h"
#include "LandweaveMFCUISDK/LayerViewer/HxDrawingBuffer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxDrawingSurface.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayerView.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayerWindow.h"
#include "LandweaveMFCUISDK/LayerViewer/HxRasterMapLayer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxTitleTip.h"
#include "LandweaveMFCUISDK/LayerViewer/HxToolBar.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/menu.h>
#include <wx/utils.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace HxLayerWindowGuiTests
{
using LandweaveLib::Thread::HxSingleProcessorQueue;

namespace
{

// Handles pending events for at least 150 ms (15 rounds of 10 ms), so that showing, docking and
// painting, which arrive as events, can finish. It checks no condition; PumpUntil is for waiting
// on one.
void Settle()
{
    for (int i = 0; i < 15; ++i)
    {
        // With true, a call made while a yield is already running returns quietly instead of
        // asserting.
        wxTheApp->Yield(true);
        wxMilliSleep(10);
    }
}

/// Runs the idle handling too, which deletes the windows that were destroyed.
void FlushDestroyed()
{
    for (int i = 0; i < 5; ++i)
    {
        wxTheApp->Yield(true);
        wxTheApp->ProcessIdle();
    }
}

// Keeps events flowing on this thread while waiting, for at most 30 seconds. `done` is asked once
// more at the end, so the result is its state on return, and a timeout gives false rather than
// hanging the test.
bool PumpUntil(const std::function<bool()>& done)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done() && std::chrono::steady_clock::now() < until)
    {
        wxTheApp->Yield(true);
        wxMilliSleep(5);
    }
    return done();
}

/// What `window` shows on the display now.
wxImage Grab(wxWindow& window)
{
    // The pixels are copied from the display at this rectangle, so anything lying over the window
    // is copied too and the window must be wholly on the display.
    const wxRect rect = window.GetScreenRect();
    wxBitmap bitmap(rect.width, rect.height, 24);
    {
        // The inner block ends the memory context first: the bitmap has to be released from it
        // before its pixels are read by ConvertToImage.
        wxScreenDC screen;
        wxMemoryDC memory(bitmap);
        memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
    }
    return bitmap.ConvertToImage();
}

/// Saves what `window` shows as `<LANDWEAVE_SCREENSHOT_DIR>/<name>.png` when that variable is set,
/// for people to look at.
void Screenshot(wxWindow& window, const std::string& name)
{
    const char* folder = std::getenv("LANDWEAVE_SCREENSHOT_DIR");
    // When this second variable is set, just the picture with exactly that name is saved.
    const char* only = std::getenv("LANDWEAVE_SCREENSHOT_ONLY");
    if (folder == nullptr || (only != nullptr && name != only))
        return;
    Grab(window).SaveFile(wxString::FromUTF8(std::string(folder) + "/" + name + ".png"), wxBITMAP_TYPE_PNG);
}

/// A colour of the system (0x00BBGGRR) as red, green and blue.
wxColour Colour(uint32_t colour)
{
    // Red is in the lowest byte: 0x0000C000 gives (0, 192, 0) and 0x00FF0000 gives (0, 0, 255).
    return wxColour(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

wxColour PixelAt(const wxImage& image, int x, int y)
{
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

/// An MDI parent frame with one layer window, as the host shows one.
struct LayerWindowOnScreen
{
    LayerWindowOnScreen()
    {
        RasterTest::LoadLanguageResources();
        parent = new wxMDIParentFrame(nullptr, wxID_ANY, "Landweave", wxPoint(0, 0), wxSize(900, 640));
        parent->Show();
        window = new HxLayerWindow(parent);
        window->Show();
        window->Activate();
        Settle();
    }
    // The child goes before its parent frame. If the test has already called DestroyWindow, that
    // call does nothing here.
    ~LayerWindowOnScreen()
    {
        DestroyWindow();
        parent->Hide();
        parent->Destroy();
        FlushDestroyed();
    }
    /// Destroys the layer window now, with its view and its hold on the layers.
    void DestroyWindow()
    {
        if (window == nullptr)
            return;
        // Destroy only schedules the deletion of a frame; FlushDestroyed runs the idle handling
        // that carries it out. The pointer is cleared so that a second call returns early.
        window->Destroy();
        window = nullptr;
        FlushDestroyed();
    }
    // Plain pointers, because the toolkit owns both windows: they are ended with Destroy, not
    // delete.
    wxMDIParentFrame* parent;
    HxLayerWindow* window;
};

TEST(HxLayerWindowGui, DocksFourTitledBarsAroundTheViewAndHidesThreeToolSections)
{
    LayerWindowOnScreen screen;
    wxAuiManager& docking = screen.window->GetDockingManager();
    struct Pane
    {
        const char* name;
        const char* caption;
        int direction;
    };
    for (const Pane& pane :
         {Pane{"overview", "Overview", wxAUI_DOCK_LEFT}, Pane{"legend", "Legend", wxAUI_DOCK_LEFT},
          Pane{"maplist", "Maps", wxAUI_DOCK_RIGHT}, Pane{"tools", "Tools", wxAUI_DOCK_RIGHT}})
    {
        SCOPED_TRACE(pane.name);
        // An unknown name yields an invalid pane rather than an exception, so IsOk has to be
        // asserted before `info.window` is used below.
        const wxAuiPaneInfo& info = docking.GetPane(pane.name);
        ASSERT_TRUE(info.IsOk());
        EXPECT_EQ(pane.caption, info.caption);
        EXPECT_EQ(pane.direction, info.dock_direction);
        EXPECT_FALSE(info.HasCloseButton());
        EXPECT_TRUE(info.IsFloatable());
        if (std::string(pane.name) != "tools")
        {
            EXPECT_EQ(HxLayerWindow::BarId, info.window->GetId());
        }
    }
    EXPECT_TRUE(docking.GetPane("view").IsOk());
    EXPECT_EQ(screen.window->GetLayerView(), docking.GetPane("view").window);
    // A section that is not shown has page index -1. Section 5, the last before the hidden ones,
    // keeps index 5.
    const auto& sections = screen.window->GetLayerToolBar()->GetSections();
    for (int hidden : {6, 7, 8})
        EXPECT_EQ(-1, sections.GetSection(hidden).pageIndex) << hidden;
    EXPECT_EQ(5, sections.GetSection(5).pageIndex);
    Screenshot(*screen.parent, "layer-window-empty");
}

TEST(HxLayerWindowGui, ShowsTheCellsOfARasterMapInTheirLegendColoursAndWhiteOutsideTheMap)
{
    LayerWindowOnScreen screen;
    // Declared after `screen`, the queue and the map would be destroyed before it at the end of
    // the scope. That is why the test destroys the window explicitly as its last step.
    HxSingleProcessorQueue queue(HxSingleProcessorQueue::EStartThread);
    screen.window->SetDrawingQueue(&queue);

    // Ten by ten cells of four classes: class (row / 3 + col) % 4.
    std::vector<double> values;
    // Values go row by row. Integer division makes bands of three rows, each shifted by one class:
    // row 4, column 2 gives (1 + 2) % 4 = 3, yellow.
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 10; ++c)
            values.push_back((r / 3 + c) % 4);
    auto map = RasterTest::MakeMap<int>(RasterTest::EInMemory, 10, 10, values);
    const uint32_t colours[] = {0x000000FFu, 0x0000C000u, 0x00FF0000u,
                                0x0000FFFFu}; // red, green, blue, yellow
    // A new layer starts with one reference, held by the test. The window takes its own in
    // AddLayer, so the Release after it leaves the window as the holder.
    auto* layer = new HxRasterMapLayer(static_cast<HxMap*>(map.get()));
    layer->GetLegend().CreateLegend({"a", "b", "c", "d"}, {colours[0], colours[1], colours[2], colours[3]});
    layer->GetLegend().HasChanged();
    layer->SetSetting("mapname", "Land use");
    layer->SetSetting("visible", "true");

    screen.window->BeginUpdate();
    ASSERT_TRUE(screen.window->AddLayer(layer, true));
    layer->Release();
    screen.window->EndUpdate();
    EXPECT_EQ("Land use", screen.window->GetTitle());

    HxLayerView& view = *screen.window->GetView();
    HxDrawingBuffer& buffer = *view.GetPresenter().GetBuffer();
    // The drawing is done through the queue's thread, so wait for both: an image exists and no
    // drawing is still running.
    ASSERT_TRUE(PumpUntil([&] { return buffer.GetImage() != nullptr && !buffer.IsBusy(); }));
    // Repaint with the finished image and let the paint event through before the pixels are
    // grabbed.
    view.Refresh();
    Settle();
    Screenshot(*screen.parent, "layer-window-raster");

    const wxImage shown = Grab(view);
    const HxPixel2WorldCoorConv& conversion = view.GetPresenter().GetConversion();
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 10; ++c)
        {
            // World y runs upwards while rows run downwards: cell (0, 0) has its centre at (0.5,
            // 9.5) and row 9 lies at y = 0.5.
            const HxPixelPoint centre = conversion.World2Pixel(HxWorldPoint(c + 0.5, 10 - (r + 0.5)));
            // Asserted, not merely expected, so that PixelAt is not asked for a pixel past the
            // image.
            ASSERT_LT(centre.x, shown.GetWidth());
            ASSERT_LT(centre.y, shown.GetHeight());
            EXPECT_EQ(Colour(colours[(r / 3 + c) % 4]).GetAsString(wxC2S_HTML_SYNTAX).ToStdString(),
                      PixelAt(shown, centre.x, centre.y).GetAsString(wxC2S_HTML_SYNTAX).ToStdString())
                << "cell " << r << "," << c;
        }
    // The map fills the view's width or height from the top-left corner; white beyond it.
    const HxWorldRect& world = conversion.GetWorldRect();
    // Picks a point halfway between the map's edge and the view's, on the side with room. With
    // `world.right` at 14 it is (12, 5); otherwise, with `world.bottom` at -4, it is (5, -2).
    const HxPixelPoint beyond = conversion.World2Pixel(
        world.right > 10.4 ? HxWorldPoint((10 + world.right) / 2, 5.0) : HxWorldPoint(5.0, world.bottom / 2));
    const HxPixelRect client = view.GetPresenter().GetGeometry().GetClientRect();
    ASSERT_TRUE(beyond.x < client.right && beyond.y < client.bottom);
    EXPECT_EQ("#FFFFFF", PixelAt(shown, beyond.x, beyond.y).GetAsString(wxC2S_HTML_SYNTAX).ToStdString());
    EXPECT_TRUE(view.GetMessageText().empty());

    // The window goes before the drawing queue and the map.
    screen.DestroyWindow();
}

TEST(HxLayerWindowGui, GivesItsLayersBackAndSaysItIsDestroyed)
{
    RasterTest::LoadLanguageResources();
    auto* parent = new wxMDIParentFrame(nullptr, wxID_ANY, "Landweave", wxPoint(0, 0), wxSize(600, 400));
    parent->Show();
    auto* window = new HxLayerWindow(parent);
    auto map = RasterTest::MakeMap<int>(RasterTest::EInMemory, 3, 3, {0, 1, 2, 3, 0, 1, 2, 3, 0});
    // The false adopts the reference the layer is born with instead of adding one, so the count
    // starts at 1.
    boost::intrusive_ptr<HxRasterMapLayer> layer(new HxRasterMapLayer(static_cast<HxMap*>(map.get())), false);
    EXPECT_TRUE(window->AddLayer(layer.get(), true));
    // Adding the same layer again is refused and takes no further reference: the count of 2 is the
    // test's and the window's.
    EXPECT_FALSE(window->AddLayer(layer.get(), true));
    EXPECT_EQ(2, layer->GetRefCount());
    HxLayerWindow* destroyed = nullptr;
    window->SignalDestroyed().connect([&destroyed](HxLayerWindow* w) { destroyed = w; });
    window->Destroy();
    FlushDestroyed();
    // By now the window is deleted; its address is compared but must not be dereferenced.
    EXPECT_EQ(window, destroyed);
    EXPECT_EQ(1, layer->GetRefCount());
    parent->Hide();
    parent->Destroy();
    FlushDestroyed();
}

TEST(HxLayerWindowGui, ContextMenusHaveSeparatorsWhereTheListSaysSo)
{
    // The caller owns the returned menu. The separator entry takes up a position of its own, so
    // "Copy to clipboard" is at position 3.
    const std::unique_ptr<wxMenu> menu(HxBuildContextMenu({{"Delete node", 58023},
                                                           {"HX_SEPARATOR", 0},
                                                           {"Show information", 58044},
                                                           {"Copy to clipboard", 58043}}));
    ASSERT_EQ(4u, menu->GetMenuItemCount());
    EXPECT_EQ("Delete node", menu->FindItemByPosition(0)->GetItemLabelText());
    EXPECT_EQ(HxMenuIdOfCommand(58023), menu->FindItemByPosition(0)->GetId());
    EXPECT_TRUE(menu->FindItemByPosition(1)->IsSeparator());
    EXPECT_EQ(HxMenuIdOfCommand(58043), menu->FindItemByPosition(3)->GetId());
    // Command numbers such as 58044 exceed 0x7FFF (32767), so they are mapped to smaller menu ids,
    // and the same mapping must be used when looking for an item.
    EXPECT_LT(HxMenuIdOfCommand(58044), 0x7FFF);
}

TEST(HxLayerWindowGui, TheInformationTipNearTheRightEdgeMovesLeftToStayOnTheView)
{
    LayerWindowOnScreen screen;
    auto map = RasterTest::MakeMap<int>(RasterTest::EInMemory, 3, 3, {0, 1, 2, 3, 0, 1, 2, 3, 0});
    boost::intrusive_ptr<HxRasterMapLayer> layer(new HxRasterMapLayer(static_cast<HxMap*>(map.get())), false);
    layer->SetSetting("mapname", "Land use");
    screen.window->AddLayer(layer.get(), true);
    HxLayerView& view = *screen.window->GetView();
    Settle();

    // "Show information" from the context menu, chosen for a point near the right edge: the
    // command comes back through the toolkit's menu id.
    view.GetPresenter().AddContextMenuItems(view.GetClientSize().x - 4, 20);
    // The list is reached through the class, not through one view, so it is emptied to leave no
    // items behind. No menu is popped up; the command event is sent directly.
    HxLayerViewPresenter::ContextMenuItems().clear();
    wxCommandEvent choose(wxEVT_MENU, HxMenuIdOfCommand(HxViewCommand::ShowInformation));
    view.ProcessWindowEvent(choose);
    Settle();
    ASSERT_TRUE(view.GetTip().IsShown());
    EXPECT_EQ(0u, view.GetTip().GetText().find("Land use : "));
    const wxRect tip = view.GetTip().GetScreenRect();
    // Together with the width check this shows the shift: a tip wider than 20 pixels starting 4
    // pixels from the edge would reach past the view.
    EXPECT_LE(tip.GetRight(), view.GetScreenRect().GetRight());
    EXPECT_GT(tip.width, 20);
    Screenshot(*screen.parent, "layer-window-tip");
    view.GetTip().Hide();
    // The layer and map are declared after `screen` and would otherwise be released while the
    // window still exists.
    screen.DestroyWindow();
}

} // namespace

} // namespace HxLayerWindowGuiTests
