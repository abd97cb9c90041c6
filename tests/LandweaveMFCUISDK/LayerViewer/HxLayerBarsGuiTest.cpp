// The layer window's legend, overview and map-list bars on the display.

#include "../HxDialogGuiSupport.h"
#include "../HxRasterTestMaps.h"
#include "../HxTestLayer.h"

#include "LandweaveLib/HxMapLegend.h"
#include "LandweaveLib/HxSingleProcessorQueue.h"
#include "LandweaveMFCUISDK/LayerViewer/CLayerManagerDlg.h"
#include "LandweaveMFCUISDK/LayerViewer/HxCanvas.h"
#include "LandweaveMFCUISDK/LayerViewer/HxDrawingSurface.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayerView.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayerWindow.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLegendBar.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLegendListBox.h"
#include "LandweaveMFCUISDK/LayerViewer/HxMapListBar.h"

#include "LandweaveMFCUISDK/LayerViewer/HxDataReader.h"
#include "LandweaveMFCUISDK/LayerViewer/HxDrawingBuffer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxNetworkLayer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxOverViewBar.h"
#include "LandweaveMFCUISDK/LayerViewer/HxRasterMapLayer.h"
#include <wx/listbox.h>

#include <map>

#include <wx/button.h>

#include <gtest/gtest.h>

#include <wx/mdi.h>
#include <wx/notebook.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace HxLayerBarsGuiTests
{
using namespace LandweaveDialogTest;

namespace
{

/// A test layer that shows the legends it is given.
class BarsLegendLayer : public HxTestLayer
{
public:
    // Builds one legend of two classes for each name, in the order given. With {"Soil", "Slope"}
    // the layer has two legends, the first with the classes "Soil low" and "Soil high"; an empty
    // list gives a layer with no legends at all.
    explicit BarsLegendLayer(const std::vector<std::string>& legendNames)
    {
        for (const std::string& name : legendNames)
        {
            auto legend = std::make_unique<HxMapLegend>();
            legend->CreateLegend({name + " low", name + " high"}, {0x000000FFu, 0x00FF0000u});
            legend->SetName(name);
            // The raw pointer has to be taken before the move on the next line, which leaves
            // `legend` null.
            m_Legends.push_back(legend.get());
            m_Owned.push_back(std::move(legend));
        }
    }

private:
    // Owns the legends; `m_Legends` has plain pointers to the same objects, so nothing may be
    // taken out of here while the layer is in use.
    std::vector<std::unique_ptr<HxMapLegend>> m_Owned;
};

/// An MDI parent frame with one layer window.
struct BarsWindow
{
    // The language resources are loaded before any window exists. The layer window is then shown
    // and activated, and Settle() comes last so that a test starts from a display at rest.
    BarsWindow()
    {
        RasterTest::LoadLanguageResources();
        parent = new wxMDIParentFrame(nullptr, wxID_ANY, "Landweave", wxPoint(0, 0), wxSize(900, 640));
        parent->Show();
        window = new HxLayerWindow(parent);
        window->Show();
        window->Activate();
        Settle();
    }
    ~BarsWindow()
    {
        // A test that destroys the window itself sets this pointer to null first, so that the
        // window is not destroyed twice.
        if (window != nullptr)
            window->Destroy();
        parent->Hide();
        parent->Destroy();
        // wxWidgets puts off the deletion of a destroyed top-level window to idle time. These
        // rounds of events and idle work let that happen inside the destructor, so that the next
        // test, or code after the scope, finds the windows gone.
        for (int i = 0; i < 5; ++i)
        {
            wxTheApp->Yield(true);
            wxTheApp->ProcessIdle();
        }
    }
    /// Adds the layer (the window takes its own reference) and drops the creator's.
    HxLayer* Add(HxLayer* layer)
    {
        // The window must take its reference before the creator's is released, or the count would
        // reach zero and the layer would be deleted. The returned pointer holds no reference: it
        // is good only while the window or someone else keeps the layer.
        window->AddLayer(layer, false);
        layer->Release();
        return layer;
    }
    // Both are plain pointers because wxWidgets windows are ended with Destroy() and not with
    // delete.
    wxMDIParentFrame* parent;
    HxLayerWindow* window;
};

// Gives the labels in page order, so that one comparison checks the number, the order and the text
// of the tabs.
std::vector<std::string> TabLabels(const wxNotebook& tabs)
{
    std::vector<std::string> labels;
    for (std::size_t i = 0; i < tabs.GetPageCount(); ++i)
        labels.push_back(tabs.GetPageText(i).ToStdString());
    return labels;
}

} // namespace

// A layer just added becomes the active one, and the bar follows it without a call to
// UpdateState(). One legend goes to the plain list; two bring up the notebook in its place.
TEST(HxLegendBarGui, ShowsOneLegendInTheSingleListAndSeveralInNamedTabs)
{
    BarsWindow screen;
    HxLegendBar& bar = *screen.window->GetLegendBar();

    HxLayer* one = screen.Add(new BarsLegendLayer({"Land use"}));
    ASSERT_EQ(one, screen.window->GetActiveLayer());
    ASSERT_EQ(1u, bar.GetShownLegends().size());
    EXPECT_TRUE(bar.GetSingleList()->IsShown());
    EXPECT_FALSE(bar.GetTabCtrl()->IsShown());
    // Compares pointers: the list shows the layer's own legend and not a copy.
    EXPECT_EQ(bar.GetShownLegends()[0].legend, bar.GetSingleList()->GetLegend());
    // Two items, for the "low" and "high" classes that BarsLegendLayer gives a legend.
    EXPECT_EQ(2u, bar.GetSingleList()->GetItemCount());
    EXPECT_EQ(bar.GetClientSize(), bar.GetSingleList()->GetSize());

    screen.Add(new BarsLegendLayer({"Soil", "Slope"}));
    EXPECT_FALSE(bar.GetSingleList()->IsShown());
    ASSERT_TRUE(bar.GetTabCtrl()->IsShown());
    EXPECT_EQ((std::vector<std::string>{"Soil", "Slope"}), TabLabels(*bar.GetTabCtrl()));
    EXPECT_EQ(0, bar.GetTabCtrl()->GetSelection());
    EXPECT_EQ("Soil", bar.GetTabbedList()->GetLegend()->GetName());
    EXPECT_TRUE(bar.GetTabbedList()->IsShown());
    // There is one tabbed list for all tabs, made a child of the selected page. Its parent
    // therefore tells which tab it is on.
    EXPECT_EQ(bar.GetTabCtrl()->GetPage(0), bar.GetTabbedList()->GetParent());
    Settle();
    ScreenshotSettled(*screen.parent, "legend-bar-tabs");

    // Choosing the second tab moves the one tabbed list there with the second legend.
    bar.GetTabCtrl()->SetSelection(1);
    Settle();
    EXPECT_EQ("Slope", bar.GetTabbedList()->GetLegend()->GetName());
    EXPECT_EQ(bar.GetTabCtrl()->GetPage(1), bar.GetTabbedList()->GetParent());
    EXPECT_EQ(2u, bar.GetTabbedList()->GetItemCount());
}

// The bar remembers the index of the tab and not the legend's name. The index stays as long as the
// new set of legends has such a tab, and otherwise goes back to 0.
TEST(HxLegendBarGui, KeepsAValidTabAndFallsBackToTheFirst)
{
    BarsWindow screen;
    HxLegendBar& bar = *screen.window->GetLegendBar();
    HxLayer* three = screen.Add(new BarsLegendLayer({"a", "b", "c"}));
    bar.GetTabCtrl()->SetSelection(1);
    bar.UpdateState();
    EXPECT_EQ(1, bar.GetTabCtrl()->GetSelection());
    EXPECT_EQ("b", bar.GetTabbedList()->GetLegend()->GetName());

    // Index 2 is valid for a, b and c but not for the two legends of the next layer, so the
    // selection must fall to 0, "x".
    bar.GetTabCtrl()->SetSelection(2);
    screen.Add(new BarsLegendLayer({"x", "y"}));
    EXPECT_EQ((std::vector<std::string>{"x", "y"}), TabLabels(*bar.GetTabCtrl()));
    EXPECT_EQ(0, bar.GetTabCtrl()->GetSelection());
    EXPECT_EQ("x", bar.GetTabbedList()->GetLegend()->GetName());

    // Going back to the first layer shows "a": the index is 0 by now, and the earlier choice of
    // tab 2 is not kept for the layer.
    screen.window->SetActiveLayer(three);
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), TabLabels(*bar.GetTabCtrl()));
    EXPECT_EQ("a", bar.GetTabbedList()->GetLegend()->GetName());
}

TEST(HxLegendBarGui, HidesEverythingWithoutLegendsOrActiveLayer)
{
    BarsWindow screen;
    HxLegendBar& bar = *screen.window->GetLegendBar();
    screen.Add(new BarsLegendLayer({"a", "b"}));
    ASSERT_TRUE(bar.GetTabCtrl()->IsShown());

    // The new active layer has no legends. Besides hiding, both lists must let go of their legend
    // pointers, since those belong to a layer that is no longer the one shown.
    screen.Add(new BarsLegendLayer({}));
    EXPECT_TRUE(bar.GetShownLegends().empty());
    EXPECT_FALSE(bar.GetSingleList()->IsShown());
    EXPECT_FALSE(bar.GetTabCtrl()->IsShown());
    EXPECT_FALSE(bar.GetTabbedList()->IsShown());
    EXPECT_EQ(nullptr, bar.GetSingleList()->GetLegend());
    EXPECT_EQ(nullptr, bar.GetTabbedList()->GetLegend());

    // With no active layer at all the bar must end in the same state as with a layer that has no
    // legends.
    screen.window->SetActiveLayer(nullptr);
    bar.UpdateState();
    EXPECT_TRUE(bar.GetShownLegends().empty());
    EXPECT_FALSE(bar.GetSingleList()->IsShown());
    EXPECT_FALSE(bar.GetTabCtrl()->IsShown());
}

namespace
{
/// A test layer with a name-only line in the map list, and whether it may be selected there.
HxLayer* NamedLayer(const std::string& name, bool selectable = true)
{
    // The caller gets the creator's reference, which BarsWindow::Add later releases. The layer has
    // no legends, as the map list tests need only its name.
    auto* layer = new BarsLegendLayer({});
    layer->SetMapListItemDrawer(new HxMapListItemDrawerNameOnly(layer));
    layer->SetSetting("mapname", name);
    if (!selectable)
        layer->SetSetting("selectable", "false");
    return layer;
}

// Reads the names in the order of the collection, so that a comparison shows both which layers are
// there and how a drag has moved them.
std::vector<std::string> LayerNames(HxLayerWindow& window)
{
    std::vector<std::string> names;
    for (HxLayer* layer : window.GetLayerCollection().GetLayers())
        names.push_back(layer->GetSetting("mapname"));
    return names;
}

/// A drawer that uses every press and counts them.
class UsingDrawer : public HxMapListItemDrawerNameOnly
{
public:
    // The counter belongs to the test and is held by reference, so the test can read it without
    // reaching the drawer.
    UsingDrawer(HxLayer* layer, int& presses) : HxMapListItemDrawerNameOnly(layer), m_Presses(presses) {}
    bool OnLButtonDown(unsigned, int, int) override
    {
        ++m_Presses;
        return false;
    }

private:
    int& m_Presses;
};
} // namespace

TEST(HxMapListBarGui, ClickingSelectsTheActiveLayerAndDraggingReordersOnce)
{
    BarsWindow screen;
    HxLayer* a = screen.Add(NamedLayer("a"));
    HxLayer* b = screen.Add(NamedLayer("b"));
    HxLayer* c = screen.Add(NamedLayer("c"));
    Settle();
    HxMapListBar& bar = *screen.window->GetMapListBar();
    HxMapListBox& list = *bar.GetListBox();
    ASSERT_EQ(3u, list.GetItemCount());
    // The layer added last, "c", is the active one and so the selected line.
    EXPECT_EQ(2, list.GetSelection());
    // The layer pool is empty here, so the button has nothing to offer. The layer manager test
    // fills the pool and finds the button enabled.
    EXPECT_FALSE(bar.GetLayerManagerButton()->IsEnabled());
    ScreenshotSettled(*screen.parent, "map-list-bar");

    int redraws = 0;
    // Takes the place of the overview's redraw callback to count full redraws. It is set after the
    // layers were added, so the count starts at 0 and covers just the clicks and drags below.
    screen.window->GetView()->GetPresenter().SetOverviewRedraw([&redraws] { ++redraws; });
    int selections = 0;
    bar.SignalLayerSelected().connect([&selections] { ++selections; });

    // The mouse positions below follow from the line height. With a height of 32, h / 2 is 16, the
    // middle of the first line, and h + h * 3 / 4 is 56, in the lower half of the second, which
    // runs from 32 to 63.
    const int h = list.GetItemHeight();
    EXPECT_GE(h, 29);
    // A click on the first line makes it active; a refill keeps the selection.
    list.OnPress(HxMouseLeftButton, 40, h / 2);
    list.OnRelease(0, 40, h / 2);
    EXPECT_EQ(a, screen.window->GetActiveLayer());
    EXPECT_EQ(0, list.GetSelection());
    EXPECT_EQ(1, selections);
    // Choosing another active layer changes nothing on the map, so it must not cost a redraw.
    EXPECT_EQ(0, redraws);
    bar.UpdateState();
    EXPECT_EQ(0, list.GetSelection());

    // A press and release within 5 pixels moves nothing.
    list.OnPress(HxMouseLeftButton, 40, h / 2);
    // The move is exactly 5 pixels in both directions, the largest that still counts as a click.
    list.OnMove(45, h / 2 + 5);
    list.OnRelease(0, 45, h / 2 + 5);
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), LayerNames(*screen.window));
    EXPECT_EQ(0, redraws);

    // The first onto the lower half of the second puts it second.
    list.OnPress(HxMouseLeftButton, 40, h / 2);
    list.OnMove(40, h + h * 3 / 4);
    // The drop target is a gap between lines and not a line: 2 is the gap below the second line.
    // Once "a" is taken from index 0 the others move up, so it ends at index 1, giving b, a, c.
    EXPECT_EQ(2, list.GetDrag().GetDropTarget());
    list.OnRelease(0, 40, h + h * 3 / 4);
    EXPECT_EQ((std::vector<std::string>{"b", "a", "c"}), LayerNames(*screen.window));
    // The selection goes with the dragged layer to its new index, and the whole move counts as one
    // redraw.
    EXPECT_EQ(1, list.GetSelection());
    EXPECT_EQ(1, redraws);
    EXPECT_EQ(a, screen.window->GetActiveLayer());
    EXPECT_FALSE(list.GetDrag().IsDragging());
    (void)b;
    (void)c;
}

TEST(HxMapListBarGui, AnUnselectableLayerIsNeitherSelectedNorDraggedButItsDrawerHearsTheClick)
{
    BarsWindow screen;
    int presses = 0;
    HxLayer* locked = NamedLayer("locked", false);
    // Replaces the name-only drawer that NamedLayer has set, so that presses on this line are
    // counted.
    locked->SetMapListItemDrawer(new UsingDrawer(locked, presses));
    screen.Add(locked);
    HxLayer* other = screen.Add(NamedLayer("other"));
    HxMapListBox& list = *screen.window->GetMapListBar()->GetListBox();
    const int h = list.GetItemHeight();

    list.OnPress(HxMouseLeftButton, 40, h / 2);
    EXPECT_EQ(1, presses);
    // The drawer has heard the press, but the active layer and the selected line stay with
    // "other".
    EXPECT_EQ(other, screen.window->GetActiveLayer());
    EXPECT_EQ(1, list.GetSelection());
    EXPECT_FALSE(list.GetDrag().IsDragging());
    // For a selectable layer this same move and release would give "other", "locked". Here the
    // press started no drag, so the order stays.
    list.OnMove(40, h + h * 3 / 4);
    list.OnRelease(0, 40, h + h * 3 / 4);
    EXPECT_EQ((std::vector<std::string>{"locked", "other"}), LayerNames(*screen.window));
}

TEST(HxMapListBarGui, ALayerThatOutlivesTheWindowNoLongerReachesItsList)
{
    // Layers kept elsewhere (a group's standard layers, a factory's) outlive the windows that showed
    // them: when such a layer dies later, nothing of the gone list may be called.
    boost::intrusive_ptr<HxLayer> kept;
    {
        BarsWindow screen;
        // The layer comes with its creator's reference and the assignment adds a second, which is
        // why one is released on the next line.
        kept = NamedLayer("kept");
        kept->Release(); // the intrusive pointer holds the one reference
        // Calls AddLayer directly and not screen.Add(), which would also release a reference, and
        // the one left belongs to `kept`.
        screen.window->AddLayer(kept.get(), false);
        screen.Add(NamedLayer("other"));
        Settle();
        ASSERT_EQ(2u, screen.window->GetMapListBar()->GetListBox()->GetItemCount());
        // Proves that something is connected while the window lives; without it the check after
        // the scope could pass for the wrong reason.
        EXPECT_FALSE(kept->SignalDestroyed().empty());
    }
    // The fixture's destructor has run, with its rounds of idle work, so the window is gone and
    // must have taken its connections with it.
    EXPECT_TRUE(kept->SignalDestroyed().empty());
    // Drops the last reference, so the layer dies here, after the list it was shown in.
    kept.reset();
}

TEST(HxMapListBarGui, ADropWhoseLayerLeftTheCollectionMovesNothing)
{
    BarsWindow screen;
    screen.Add(NamedLayer("a"));
    HxLayer* b = screen.Add(NamedLayer("b"));
    screen.Add(NamedLayer("c"));
    HxMapListBox& list = *screen.window->GetMapListBar()->GetListBox();
    const int h = list.GetItemHeight();
    // Presses the middle of the second line, "b", and drags it into the third. With a height of 32
    // that is from 48 to 72, well past the 5 pixels of a click, so a real drag is under way when
    // the layer leaves.
    list.OnPress(HxMouseLeftButton, 40, h + h / 2);
    list.OnMove(40, 2 * h + h / 4);
    // The pressed layer leaves while the button is down (as the layer manager may take it out).
    screen.window->GetLayerCollection().Remove(b);
    list.OnRelease(0, 40, 2 * h + h / 4);
    EXPECT_EQ((std::vector<std::string>{"a", "c"}), LayerNames(*screen.window));
    // The creator's reference went in screen.Add(), so the one released here is the one that stood
    // for the collection.
    b->Release();
}

namespace
{
/// A layer over 0..100 by 0..100 that counts its drawings by the width of the surface.
class CountingLayer : public HxTestLayer
{
public:
    // Counting by width tells the drawings for the overview from those for the main view, which
    // call this same method. It works only while the two widths differ, as the test asserts.
    void Draw(HxDrawingSurface& surface, const HxPixel2WorldCoorConv&) override
    {
        ++draws[surface.GetWidth()];
    }
    // The order is left, top, right, bottom, with y growing upwards, so the top is the larger
    // value.
    HxWorldRect GetExtent() const override { return HxWorldRect(0, 100, 100, 0); }
    std::map<int, int> draws;
};

/// Where the drawings of a `GatedLayer` are: the test holds them at the gate and lets them go.
struct DrawingGate
{
    // Guards the three values below. `changed` is notified both when a drawing comes in and when
    // the gate opens, so waiters must check their own condition.
    std::mutex mutex;
    std::condition_variable changed;
    // Open at first, so that the drawings made while the window is set up pass straight through.
    bool open = true;
    // `running` counts the drawings inside Draw() at this moment; `entered` counts those that have
    // come in since the test last set it to 0.
    int running = 0;
    int entered = 0;
};

/// A layer whose drawings wait while the gate is shut.
class GatedLayer : public HxTestLayer
{
public:
    // The gate is shared with the test and with the thread that opens it, so it lasts until the
    // last of them lets go.
    explicit GatedLayer(std::shared_ptr<DrawingGate> gate) : m_Gate(std::move(gate)) {}
    void Draw(HxDrawingSurface&, const HxPixel2WorldCoorConv&) override
    {
        std::unique_lock<std::mutex> lock(m_Gate->mutex);
        ++m_Gate->running;
        ++m_Gate->entered;
        // Tells the test that a drawing has arrived, before this thread may have to wait.
        m_Gate->changed.notify_all();
        // Waiting gives up the mutex, so the test can lock it to open the gate. The condition is
        // checked first, so an open gate holds nobody up, and the mutex is held again when
        // `running` goes down.
        m_Gate->changed.wait(lock, [this] { return m_Gate->open; });
        --m_Gate->running;
    }
    HxWorldRect GetExtent() const override { return HxWorldRect(0, 100, 100, 0); }

private:
    std::shared_ptr<DrawingGate> m_Gate;
};

/// What the overview paints now, as a surface of its client size.
std::unique_ptr<HxDrawingSurface> PaintedOverview(HxOverViewCtrl& control)
{
    // The surface has the control's client size, so a pixel from the model's conversion can be
    // looked up in it directly.
    const wxSize size = control.GetClientSize();
    auto surface = std::make_unique<HxDrawingSurface>(size.x, size.y);
    HxCanvas canvas(*surface);
    control.Paint(canvas);
    return surface;
}
} // namespace

TEST(HxOverViewBarGui, DrawsAgainOnEveryFullRedrawButNotForAnUnchangedFitOrAnArea)
{
    BarsWindow screen;
    auto* layer = new CountingLayer;
    layer->SetSetting("visible", "true");
    screen.Add(layer);
    Settle();
    HxOverViewCtrl& control = *screen.window->GetOverViewBar()->GetOverViewCtrl();
    const int width = control.GetClientSize().x;
    ASSERT_GT(width, 0);
    // If the overview and the view had the same width, their drawings would fall under one key and
    // the counts would prove nothing.
    ASSERT_NE(width, screen.window->GetView()->GetPresenter().GetGeometry().GetClientRect().Width());
    ASSERT_TRUE(control.UpdateImage());
    // The baseline is taken after UpdateImage() has brought the image up to date. How often the
    // overview was drawn before that does not matter, so the checks below look at differences.
    const int before = layer->draws[width];
    EXPECT_GE(before, 1);

    screen.window->GetOverViewBar()->UpdateState();
    EXPECT_EQ(before, layer->draws[width]);
    screen.window->GetView()->Redraw();
    EXPECT_EQ(before + 1, layer->draws[width]);
    // Updating a part of the view must leave the overview's image alone; a full redraw, as above,
    // draws it exactly once more.
    screen.window->GetView()->UpdateArea(HxWorldRect(10, 60, 30, 40), false);
    EXPECT_EQ(before + 1, layer->draws[width]);
}

TEST(HxOverViewBarGui, ShowsTheMapSmallWithTheViewFramedAndMovesTheViewOnRelease)
{
    BarsWindow screen;
    std::vector<double> values;
    // Columns 0 to 4 get the value 0 and columns 5 to 9 the value 1, in all rows, so a colour
    // depends on x alone.
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 10; ++c)
            values.push_back(c < 5 ? 0 : 1);
    auto map = RasterTest::MakeMap<int>(RasterTest::EInMemory, 10, 10, values);
    auto* layer = new HxRasterMapLayer(static_cast<HxMap*>(map.get()));
    layer->GetLegend().CreateLegend({"west", "east"}, {0x000000FFu, 0x0000C000u});
    layer->GetLegend().HasChanged();
    layer->SetSetting("mapname", "Halves");
    layer->SetSetting("visible", "true");
    screen.Add(layer);
    screen.window->GetView()->GetPresenter().ZoomToWorldRect(HxWorldRect(1, 9, 4, 6));
    Settle();
    HxOverViewCtrl& control = *screen.window->GetOverViewBar()->GetOverViewCtrl();
    ASSERT_TRUE(control.UpdateImage());
    control.Refresh();
    ScreenshotSettled(*screen.parent, "overview-bar");

    const std::unique_ptr<HxDrawingSurface> shown = PaintedOverview(control);
    const HxPixel2WorldCoorConv& conversion = control.GetModel().GetConversion();
    // x = 4.5 lies in column 4, class "west", and x = 8 in column 8, class "east". Both points
    // must be clear of the black frame lines, which would otherwise be read instead of the map.
    const HxPixelPoint west = conversion.World2Pixel(HxWorldPoint(4.5, 2));
    const HxPixelPoint east = conversion.World2Pixel(HxWorldPoint(8, 2));
    EXPECT_EQ(0x000000FFu, shown->GetColour(west.x, west.y));
    EXPECT_EQ(0x0000C000u, shown->GetColour(east.x, east.y));
    // The view's frame, black, with the map inside it.
    const HxWorldRect visible = screen.window->GetView()->GetVisibleWorldRect();
    HxPixelRect frame;
    conversion.World2Pixel(visible, frame);
    // The frame is tested at the middle of its edges. Two pixels below the top edge the map's
    // colour must be back, which shows that the frame is an outline and not a filled box.
    const int middleX = (frame.left + frame.right) / 2;
    EXPECT_EQ(0u, shown->GetColour(middleX, frame.top));
    EXPECT_EQ(0u, shown->GetColour(frame.left, (frame.top + frame.bottom) / 2));
    EXPECT_EQ(0x000000FFu, shown->GetColour(middleX, frame.top + 2));
    // The full extent's frame.
    const HxPixelRect& bounds = control.GetModel().GetBounds();
    EXPECT_EQ(0u, shown->GetColour((bounds.left + bounds.right) / 2, bounds.top));

    // A press near the bottom right and its release move the view there, keeping its size.
    const HxWorldRect before = screen.window->GetView()->GetPresenter().GetConversion().GetWorldRect();
    // The press starts the drag, and the release then moves the view. The point is 2 pixels inside
    // the corner of the full extent, far from where the view was.
    control.OnPress(bounds.right - 2, bounds.bottom - 2);
    EXPECT_TRUE(control.GetModel().IsDragging());
    control.OnRelease(bounds.right - 2, bounds.bottom - 2);
    const HxWorldRect after = screen.window->GetView()->GetPresenter().GetConversion().GetWorldRect();
    EXPECT_NEAR(before.right - before.left, after.right - after.left, 1e-9);
    EXPECT_NEAR(before.top - before.bottom, after.top - after.bottom, 1e-9);
    // The expected corner comes from the model's frame after the release and not from the pressed
    // point: view and frame must agree on where the drag ended.
    const HxWorldPoint corner = conversion.Pixel2World(
        HxPixelPoint{control.GetModel().GetFrame().left, control.GetModel().GetFrame().top});
    EXPECT_DOUBLE_EQ(corner.x, after.left);
    EXPECT_DOUBLE_EQ(corner.y, after.top);
    // Makes sure that the view has moved at all; the checks above would also hold for a view that
    // had stayed with its frame.
    EXPECT_GT(after.left, before.left);
}

TEST(HxOverViewBarGui, ShowsANetworksLinksAndNodesOverTheMapAndItsFrameFollowsPansAndZooms)
{
    BarsWindow screen;
    // Two diagonal links of classes 0 and 1, blue and red, two pixels wide, over the map's halves.
    HxNetwork2 network;
    network.AddLinkProperty("ROAD", true, HxPropertyInfo::ENumeric, 8, 0);
    network.AddNodeProperty("KIND", true, HxPropertyInfo::ENumeric, 8, 0);
    // The value 0.5 falls in the class from 0 to 1, blue, and the 1.5 of the second link in the
    // class from 1 to 2, red. Links and nodes are given the network they belong to; just the
    // second link is kept in a variable, for its way point.
    new HxNetwork2::HxNetworkLink(new HxNetwork2::HxNetworkNode(0.5, 0.5, network, {HxProperty(0.5)}),
                                  new HxNetwork2::HxNetworkNode(9.5, 9.5, network, {HxProperty(0.5)}),
                                  network, {HxProperty(0.5)});
    auto* bent = new HxNetwork2::HxNetworkLink(
        new HxNetwork2::HxNetworkNode(0.5, 9.5, network, {HxProperty(1.5)}),
        new HxNetwork2::HxNetworkNode(9.5, 0.5, network, {HxProperty(1.5)}), network, {HxProperty(1.5)});
    // A straight line between the link's ends would pass through (5, 5). Red near (5, 3) can
    // therefore come only from the way point.
    bent->SetWayPoints({HxWorldPoint(5, 3)});
    auto* networkLayer = new HxNetworkLayer();
    networkLayer->SetDataReader(new HxDataReaderNetwork2PassThrough(&network));
    networkLayer->SetNodeDrawer(new HxNetworkDrawerNodesColoredCircles(3));
    networkLayer->SetSetting("colormasterfield", "ROAD");
    networkLayer->SetSetting("nodecolormasterfield", "KIND");
    networkLayer->SetSetting("mapname", "Roads");
    networkLayer->SetSetting("visible", "true");
    // Legends 0 and 2 give links and nodes the same two colour classes. Legend 1, filled below,
    // has a single class over the whole range, with the value 2 as the width.
    for (int legend : {0, 2})
    {
        networkLayer->GetLegend(legend).CreateLegend({"minor", "major"}, {0x00FF0000u, 0x000000FFu});
        networkLayer->GetLegend(legend).SetInterval(0, 0, 1);
        networkLayer->GetLegend(legend).SetInterval(1, 1, 2);
    }
    networkLayer->GetLegend(1).CreateLegend({"lanes"}, {2u});
    networkLayer->GetLegend(1).SetInterval(0, 0, 2);
    networkLayer->GetLegend(0).HasChanged();
    networkLayer->ApplySettings();

    std::vector<double> values;
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 10; ++c)
            values.push_back(c < 5 ? 0 : 1);
    auto map = RasterTest::MakeMap<int>(RasterTest::EInMemory, 10, 10, values);
    auto* rasterLayer = new HxRasterMapLayer(static_cast<HxMap*>(map.get()));
    // Pale colours that differ from the full blue and red of the network, so one exact comparison
    // tells whether a pixel shows a link, a node or the map.
    rasterLayer->GetLegend().CreateLegend({"west", "east"}, {0x00C0E0C0u, 0x00E0E0FFu});
    rasterLayer->GetLegend().HasChanged();
    rasterLayer->SetSetting("mapname", "Halves");
    rasterLayer->SetSetting("visible", "true");
    screen.window->BeginUpdate();
    // The network goes in before the raster layer and is seen above it: the first layer in the
    // collection is the topmost.
    screen.Add(networkLayer);
    screen.Add(rasterLayer);
    screen.window->EndUpdate();
    HxLayerViewPresenter& presenter = screen.window->GetView()->GetPresenter();
    presenter.ZoomToWorldRect(HxWorldRect(1, 9, 4, 6));
    Settle();
    HxOverViewCtrl& control = *screen.window->GetOverViewBar()->GetOverViewCtrl();
    ASSERT_TRUE(control.UpdateImage());
    control.Refresh();
    ScreenshotSettled(*screen.parent, "overview-network");
    ASSERT_NE(nullptr, control.GetBuffer()->GetImage());
    EXPECT_EQ(HxDrawingPurpose::Overview, control.GetBuffer()->GetImage()->GetPurpose());

    const HxPixel2WorldCoorConv& conversion = control.GetModel().GetConversion();
    // Paints the overview anew at each call, so it shows the state at that moment, including any
    // pan or zoom made since.
    const auto colourAt = [&](double x, double y)
    {
        const std::unique_ptr<HxDrawingSurface> shown = PaintedOverview(control);
        const HxPixelPoint p = conversion.World2Pixel(HxWorldPoint(x, y));
        return shown->GetColour(p.x, p.y);
    };
    // A one pixel wide link passes through the point's pixel or a neighbour.
    const auto linkNear = [&](double x, double y, uint32_t colour)
    {
        const std::unique_ptr<HxDrawingSurface> shown = PaintedOverview(control);
        const HxPixelPoint p = conversion.World2Pixel(HxWorldPoint(x, y));
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (shown->GetColour(p.x + dx, p.y + dy) == colour)
                    return true;
        return false;
    };
    EXPECT_TRUE(linkNear(3, 3, 0x00FF0000u)) << "the straight link";
    EXPECT_TRUE(linkNear(5, 3, 0x000000FFu)) << "the bent link through its way point";
    EXPECT_EQ(0x000000FFu, colourAt(9.5, 0.5)) << "a node";
    // Both links pass well away from (2, 5) and (8, 5): at x = 2 they are near y = 2 and y = 7.3,
    // at x = 8 near y = 8 and y = 1.3.
    EXPECT_EQ(0x00C0E0C0u, colourAt(2, 5)) << "the map beneath";
    EXPECT_EQ(0x00E0E0FFu, colourAt(8, 5));

    // The view's frame follows a pan and a zoom of the view.
    const auto framed = [&](const HxWorldRect& world)
    {
        const std::unique_ptr<HxDrawingSurface> shown = PaintedOverview(control);
        HxPixelRect frame;
        conversion.World2Pixel(world, frame);
        const int middleX = (frame.left + frame.right) / 2;
        const int middleY = (frame.top + frame.bottom) / 2;
        return shown->GetColour(middleX, frame.top) == 0u && shown->GetColour(frame.left, middleY) == 0u &&
               shown->GetColour(frame.right - 1, middleY) == 0u;
    };
    const HxWorldRect first = screen.window->GetView()->GetVisibleWorldRect();
    EXPECT_TRUE(framed(first));
    presenter.OnScroll(true, LandweaveMFCUISDK::LayerViewer::HxViewGeometry::PageDown, 0);
    Settle();
    const HxWorldRect panned = screen.window->GetView()->GetVisibleWorldRect();
    ASSERT_GT(panned.left, first.left);
    EXPECT_TRUE(framed(panned));
    // The old place must have lost its frame, or a frame painted on top of the earlier one would
    // go unnoticed.
    EXPECT_FALSE(framed(first));
    ScreenshotSettled(*screen.parent, "overview-network-panned");
    presenter.Zoom(1, -1, -1);
    Settle();
    const HxWorldRect zoomed = screen.window->GetView()->GetVisibleWorldRect();
    // The visible world has become wider, so this step zooms out.
    ASSERT_GT(zoomed.right - zoomed.left, panned.right - panned.left);
    EXPECT_TRUE(framed(zoomed));
    ScreenshotSettled(*screen.parent, "overview-network-zoomed");
    EXPECT_TRUE(linkNear(3, 3, 0x00FF0000u)) << "the overview still shows the network";
}

TEST(HxLayerManagerGui, MovesPoolLayersBetweenTheListsWithTheirReferences)
{
    // Declared before the window so that it outlives it: the pool's layers add to this counter
    // when the fixture's destructor frees them.
    int deletions = 0;
    BarsWindow screen;
    // The window's own layer, one pool layer of the same name and two more pool layers.
    screen.Add(NamedLayer("Roads"));
    auto* roads = new HxTestLayer(std::string(), &deletions);
    roads->SetSetting("mapname", "Roads");
    auto* rivers = new HxTestLayer(std::string(), &deletions);
    rivers->SetSetting("mapname", "Rivers");
    auto* towns = new HxTestLayer(std::string(), &deletions);
    towns->SetSetting("mapname", "towns");
    // A map named in Latin-1: shown with its byte as a value, and still the layer that is moved.
    auto* cafe = new HxTestLayer(std::string(), &deletions);
    cafe->SetSetting("mapname", "caf\xe9");
    HxLayerWindowCore& core = screen.window->GetCore();
    for (HxLayer* layer : {static_cast<HxLayer*>(roads), static_cast<HxLayer*>(rivers),
                           static_cast<HxLayer*>(towns), static_cast<HxLayer*>(cafe)})
    {
        // The pool takes its own reference and the creator's is then released, so each of the four
        // layers is left with a count of 1.
        core.AddPoolLayer(layer);
        layer->Release();
    }
    screen.window->GetMapListBar()->UpdateState();
    EXPECT_TRUE(screen.window->GetMapListBar()->GetLayerManagerButton()->IsEnabled());

    auto* dialog =
        new CLayerManagerDlg(screen.window, core.GetLayerPool(), &screen.window->GetLayerCollection());
    const auto strings = [](wxListBox* list)
    {
        std::vector<std::string> texts;
        for (unsigned i = 0; i < list->GetCount(); ++i)
            texts.push_back(list->GetString(i).utf8_string());
        return texts;
    };
    // The pool has four layers but three are offered: its "Roads" is left out because the window
    // already has a layer of that name.
    EXPECT_EQ((std::vector<std::string>{"Roads"}), strings(dialog->GetInWindowList()));
    // The escaped text is seven characters long, with a real backslash, while the layer's name has
    // four bytes. The dialog must find its way back from the shown text to the layer.
    EXPECT_EQ((std::vector<std::string>{"Rivers", "towns", "caf\\xe9"}), strings(dialog->GetAvailableList()));
    dialog->Show();
    ScreenshotSettled(*dialog, "layer-manager");

    // Buttons without a selection do nothing.
    dialog->OnAdd();
    dialog->OnRemove();
    EXPECT_EQ(1u, screen.window->GetLayerCollection().GetLayerCount());

    dialog->GetAvailableList()->SetSelection(1);
    dialog->OnAdd();
    EXPECT_EQ((std::vector<std::string>{"Roads", "towns"}), strings(dialog->GetInWindowList()));
    EXPECT_EQ((std::vector<std::string>{"Roads", "towns"}), LayerNames(*screen.window));
    // One reference for the pool and one for the collection: a layer stays in the pool while the
    // window shows it.
    EXPECT_EQ(2, towns->GetRefCount());
    EXPECT_EQ(&screen.window->GetLayerCollection(), towns->GetLayerCollection());

    // Removing "Roads" takes the window's own layer of that name, the first, out.
    dialog->GetInWindowList()->SetSelection(0);
    dialog->OnRemove();
    EXPECT_EQ((std::vector<std::string>{"towns"}), LayerNames(*screen.window));
    EXPECT_EQ((std::vector<std::string>{"Rivers", "caf\\xe9", "Roads"}), strings(dialog->GetAvailableList()));
    // "Roads" again: the pool's layer of that name joins.
    dialog->GetAvailableList()->SetSelection(2);
    dialog->OnAdd();
    EXPECT_EQ((std::vector<std::string>{"towns", "Roads"}), LayerNames(*screen.window));
    // Names alone could not tell the two "Roads" layers apart, so the pointer is checked.
    EXPECT_EQ(roads, screen.window->GetLayerCollection().GetLayer(1));
    EXPECT_EQ(2, roads->GetRefCount());
    // With "Roads" in the window again, the list holds "Rivers" and the Latin-1 name, which is now
    // at index 1.
    dialog->GetAvailableList()->SetSelection(1);
    dialog->OnAdd();
    EXPECT_EQ((std::vector<std::string>{"towns", "Roads", "caf\xe9"}), LayerNames(*screen.window));
    EXPECT_EQ(cafe, screen.window->GetLayerCollection().GetLayer(2));
    dialog->Destroy();
    // No pool layer has been freed by the moves or by the dialog. The window's own "Roads" does
    // not count here, as it was made without the counter.
    EXPECT_EQ(0, deletions);
    // The window's destruction (in the fixture) frees every pool layer once; leaks show under asan.
}

TEST(HxLayerManagerGui, ClosingTheWindowFreesEveryPoolLayerOnce)
{
    int deletions = 0;
    {
        BarsWindow screen;
        HxLayerWindowCore& core = screen.window->GetCore();
        auto* added = new HxTestLayer(std::string(), &deletions);
        added->SetSetting("mapname", "added");
        auto* waiting = new HxTestLayer(std::string(), &deletions);
        waiting->SetSetting("mapname", "waiting");
        core.AddPoolLayer(added);
        core.AddPoolLayer(waiting);
        added->Release();
        waiting->Release();
        ASSERT_TRUE(HxLayerManager::Add(*core.GetLayerPool(), screen.window->GetLayerCollection(), "added"));
        // A name that the pool does not have gives false and leaves the collection as it was.
        EXPECT_FALSE(
            HxLayerManager::Add(*core.GetLayerPool(), screen.window->GetLayerCollection(), "absent"));
        EXPECT_EQ(1u, screen.window->GetLayerCollection().GetLayerCount());
    }
    // "added" was held by the pool and the collection, "waiting" by the pool alone. Less than 2
    // would mean a leak, more a layer freed twice.
    EXPECT_EQ(2, deletions);
}

TEST(HxOverViewBarGui, AClosingWindowWaitsForTheOverviewsRunningDrawing)
{
    // Whoever frees what a window's layers read does so when the window has gone: no drawing of
    // the window, the overview's included, may still be running then.
    LandweaveLib::Thread::HxSingleProcessorQueue queue(LandweaveLib::Thread::HxSingleProcessorQueue::EStartThread);
    BarsWindow screen;
    screen.window->SetDrawingQueue(&queue);
    auto gate = std::make_shared<DrawingGate>();
    auto* layer = new GatedLayer(gate);
    layer->SetSetting("visible", "true");
    screen.Add(layer);
    Settle();

    HxOverViewCtrl& control = *screen.window->GetOverViewBar()->GetOverViewCtrl();
    {
        // The lock is held just for this block. It must be free before the drawing starts, as
        // Draw() takes the same mutex.
        std::unique_lock<std::mutex> lock(gate->mutex);
        gate->open = false;
        gate->entered = 0;
    }
    // Has to return while its drawing is held at the gate, which works because the drawing runs on
    // the queue's thread.
    control.RedrawImage();
    {
        std::unique_lock<std::mutex> lock(gate->mutex);
        // Makes sure that a drawing is really inside Draw() before the window is closed; the time
        // limit turns a drawing that does not come into a failure instead of a hang.
        ASSERT_TRUE(gate->changed.wait_for(lock, std::chrono::seconds(30), [&] { return gate->entered > 0; }));
    }
    // The main thread will be held up in the window's destruction, so another thread must open the
    // gate. The delay gives a window that does not wait the time to go while the drawing is still
    // held, and so to be found out.
    std::thread opener(
        [gate]
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            const std::lock_guard<std::mutex> lock(gate->mutex);
            gate->open = true;
            gate->changed.notify_all();
        });
    // The value -1 stands for a signal that has not come, so the final check fails in that case
    // too.
    int runningWhenGone = -1;
    screen.window->SignalDestroyed().connect(
        [&](HxLayerWindow*)
        {
            // Draw() changes `running` under this mutex. The number read here is that of the
            // moment the window reports its end.
            const std::lock_guard<std::mutex> lock(gate->mutex);
            runningWhenGone = gate->running;
        });
    screen.window->Destroy();
    // Keeps the fixture's destructor from destroying the window a second time.
    screen.window = nullptr;
    Settle();
    // A std::thread must be joined before it goes out of scope, or the program is terminated.
    opener.join();
    EXPECT_EQ(0, runningWhenGone);
}

} // namespace HxLayerBarsGuiTests
