// The layer window and its view without windows: layers, active layer, full extent, titles, the
// state functions, and the view's zooms, area updates, painting, keys and pointer.

#include "../HxRasterTestMaps.h"
#include "HxLayerViewTestSupport.h"
#include "HxTestGrid.h"

#include "LandweaveLib/HxException.h"
#include "LandweaveLib/HxSingleProcessorQueue.h"
#include "LandweaveMFCUISDK/LayerViewer/HxCanvas.h"
#include "LandweaveMFCUISDK/LayerViewer/HxCommandHistory.h"
#include "LandweaveMFCUISDK/LayerViewer/HxGridLayerCommands.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayerCollection.h"
#include "LandweaveMFCUISDK/LayerViewer/HxRasterMapLayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <stdexcept>

namespace HxLayerWindowCoreTests
{
using LandweaveMFCUISDK::LayerViewer::HxCommand;

using namespace ViewTest;
using LandweaveLib::HxWindowCallQueue;
using LandweaveLib::Thread::HxSingleProcessorQueue;
using LandweaveMFCUISDK::LayerViewer::HxViewGeometry;

namespace
{

// The hatch's line colour; the hatch test expects it or white at the pixels beside an old image.
constexpr uint32_t Grey = 0x00E0E0E0u;

/// A window with its bars and a view of 200 × 100 pixels, drawing at once on the test's thread.
struct ViewFixture : testing::Test
{
    // The view's texts come from the language resources. Loading returns at once when a module is
    // already set, so repeating it for each test is harmless.
    void SetUp() override { LoadLanguageResources(); }
    // The menu list is static and shared by all presenters, so entries left by one test would
    // otherwise turn up in the next test's menu.
    void TearDown() override { HxLayerViewPresenter::ContextMenuItems().clear(); }

    // The order of these members matters: the window takes the bars, and the view takes the window
    // and the call queue. Being declared last, the view is also destroyed first, while all that it
    // refers to still exists.
    HxWindowCallQueue calls;
    RecordingBars bars;
    HxLayerWindowCore window{&bars};
    TestView view{window, calls};

    /// Adds a new layer over `extent`; the window holds the only reference.
    ExtentLayer* Add(const HxWorldRect& extent, bool visible = true)
    {
        auto* layer = new ExtentLayer(extent, visible);
        EXPECT_TRUE(window.AddLayer(layer, true));
        // The window took a reference of its own in `AddLayer`, so this drops the creator's. The
        // returned pointer is borrowed and holds until the window lets the layer go.
        layer->Release();
        return layer;
    }
    // This is a reference into the view's conversion; copy the rectangle to compare it with a
    // later state.
    const HxWorldRect& World() const { return view.presenter.GetConversion().GetWorldRect(); }
};

TEST(HxLayerWindowCore, AddingALayerTwiceAnswersFalseAndCountsOnce)
{
    HxLayerWindowCore window;
    LayerRef layer(new ExtentLayer(HxWorldRect(0, 10, 10, 0)));
    EXPECT_TRUE(window.AddLayer(layer.layer, true));
    // One reference belongs to the creator and one to the window. The refused second `AddLayer`
    // must not take another, or the layer would outlive both.
    EXPECT_EQ(2, layer.layer->GetRefCount());
    EXPECT_EQ(&window.GetCollection(), layer.layer->GetLayerCollection());
    EXPECT_FALSE(window.AddLayer(layer.layer, true));
    EXPECT_EQ(2, layer.layer->GetRefCount());
    EXPECT_EQ(1u, window.GetCollection().GetLayerCount());
    EXPECT_EQ(layer.layer, window.GetActiveLayer());
}

TEST_F(ViewFixture, AnUpdateLeavesBarsAndActiveLayerAloneUntilItEnds)
{
    window.BeginUpdate();
    // Read after `BeginUpdate`, so refreshes caused by setting up the window and the view do not
    // count.
    const int updatesBefore = bars.updates;
    ExtentLayer* first = Add(HxWorldRect(0, 100, 100, 0));
    Add(HxWorldRect(100, 100, 200, 0));
    // This layer reaches below the other two, which stretches the joined extent down to -100.
    ExtentLayer* last = Add(HxWorldRect(0, 0, 100, -100));
    EXPECT_EQ(updatesBefore, bars.updates);
    EXPECT_EQ(nullptr, window.GetActiveLayer());
    EXPECT_EQ(0, first->draws.load()) << "the view draws nothing while updating";

    window.EndUpdate();
    // The layer added last becomes active when the update ends; its index 2 is selected in the map
    // list and its type name expands the tools.
    EXPECT_EQ(last, window.GetActiveLayer());
    EXPECT_EQ(2u, bars.selected);
    EXPECT_EQ("HxRasterMapLayer", bars.expanded);
    EXPECT_GT(bars.updates, updatesBefore);
    // Zoomed to the full extent (0, 100, 200, -100): 200 × 200 world units in 200 × 100 pixels.
    EXPECT_TRUE(window.GetLastFullExtent() == HxWorldRect(0, 100, 200, -100));
    // The height decides the scale: 200 units in 100 pixels need 2 units a pixel, while the width
    // would need only 1. The spare width falls to the right, so the left edge stays at 0.
    EXPECT_DOUBLE_EQ(2.0, view.presenter.GetConversion().GetXWorldUnitsPerPixel());
    EXPECT_DOUBLE_EQ(0.0, World().left);
    EXPECT_DOUBLE_EQ(100.0, World().top);
    EXPECT_GT(first->draws.load(), 0);
}

TEST(HxLayerWindowCore, EndingAnUpdateOrActivatingOutsideTheLayersIsOutOfRange)
{
    HxLayerWindowCore window;
    window.BeginUpdate();
    // Ending an update activates a layer, and with an empty collection there is none to activate.
    EXPECT_THROW(window.EndUpdate(), std::out_of_range);
    LayerRef layer(new ExtentLayer(HxWorldRect(0, 10, 10, 0)));
    window.AddLayer(layer.layer, true);
    // With one layer, index 0 is the only valid one; an index equal to the layer count is already
    // out of range.
    EXPECT_THROW(window.SetActiveLayerByIndex(1), std::out_of_range);
    window.SetActiveLayerByIndex(0);
    EXPECT_EQ(layer.layer, window.GetActiveLayer());
}

// Extents join by taking the smallest left and bottom and the largest top and right, since world y
// grows upwards. The cases fix which layers take part, depending on visibility and on all-zero
// extents.
TEST(HxLayerWindowCore, FullExtentFollowsTheVisibleLayers)
{
    const HxWorldRect zero;
    struct PlacedLayer
    {
        HxWorldRect extent;
        bool visible;
    };
    struct Case
    {
        const char* name;
        std::vector<PlacedLayer> layers;
        HxWorldRect expected;
    };
    // A first visible layer with an all-zero extent counts as nothing found, so the real extent
    // after it replaces it instead of being stretched to 0. The last case differs: once a real
    // extent is there, a visible all-zero one pulls left and bottom to 0.
    const Case cases[] = {
        {"no layers", {}, zero},
        {"an all-zero visible layer, then an invisible real one",
         {{zero, true}, {HxWorldRect(10, 50, 60, 20), false}},
         HxWorldRect(10, 50, 60, 20)},
        {"no visible layer joins every extent",
         {{HxWorldRect(10, 50, 60, 20), false}, {HxWorldRect(-5, 40, 30, 0), false}},
         HxWorldRect(-5, 50, 60, 0)},
        {"later invisible layers stay out",
         {{HxWorldRect(10, 50, 60, 20), true},
          {HxWorldRect(-100, 100, 100, -100), false},
          {HxWorldRect(0, 30, 80, 10), true}},
         HxWorldRect(0, 50, 80, 10)},
        {"an invisible layer before the first visible one stays out",
         {{HxWorldRect(-100, 100, 100, -100), false}, {HxWorldRect(10, 50, 60, 20), true}},
         HxWorldRect(10, 50, 60, 20)},
        {"a later visible all-zero extent joins like any other",
         {{HxWorldRect(10, 50, 60, 20), true}, {zero, true}},
         HxWorldRect(0, 50, 60, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        HxLayerWindowCore window;
        // A `LayerRef` cannot be copied, so the vector keeps pointers to them. It is declared
        // after the window, so the creators' references go first and the window's last.
        std::vector<std::unique_ptr<LayerRef>> refs;
        for (const PlacedLayer& placed : c.layers)
        {
            refs.push_back(std::make_unique<LayerRef>(new ExtentLayer(placed.extent, placed.visible)));
            window.AddLayer(refs.back()->layer, false);
        }
        EXPECT_TRUE(c.expected == window.GetFullExtent());
        // Adding a layer also brings the remembered extent up to date, without a separate zoom or
        // update.
        EXPECT_TRUE(c.expected == window.GetLastFullExtent());
    }
}

TEST(HxLayerWindowCore, TitleComesFromTheWindowTitleOrTheActiveLayer)
{
    struct Case
    {
        const char* windowTitle;
        const char* name;
        const char* file;
        const char* expected;
    };
    // The window's own title wins outright. Otherwise name and file are combined, one of them
    // stands alone when the other is empty, and the fallback text appears when both are.
    const Case cases[] = {
        {"", "", "", "Unknown map"},
        {"", "Land use", "", "Land use"},
        {"", "", "/maps/lu.asc", "/maps/lu.asc"},
        {"", "Land use", "/maps/lu.asc", "Land use (/maps/lu.asc)"},
        {"Scenario A", "Land use", "/maps/lu.asc", "Scenario A"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(c.expected, HxComposeLayerWindowTitle(c.windowTitle, c.name, c.file));

        RecordingBars bars;
        HxLayerWindowCore window(&bars);
        // An empty title differs from "Unknown map": the latter needs an active layer that has
        // neither name nor file.
        EXPECT_EQ("", window.GetFrameTitle()) << "no title without an active layer";
        window.SetTitle(c.windowTitle);
        LayerRef layer(new ExtentLayer(HxWorldRect(0, 10, 10, 0)));
        // The settings have to be in place before the layer is added, because adding it makes it
        // active and sends the title to the bars right away.
        layer.layer->SetSetting("mapname", c.name);
        layer.layer->SetSetting("mapdatafilename", c.file);
        window.AddLayer(layer.layer, false);
        EXPECT_EQ(c.expected, bars.title);
    }
}

TEST(HxLayerWindowCore, StateFunctionsReachTheToolBarAndRefuseUnknownIndices)
{
    RecordingBars bars;
    HxLayerWindowCore window(&bars);
    EXPECT_EQ(9u, window.GetStateFunctions().GetSectionCount());
    EXPECT_EQ(36u, window.GetStateFunctions().GetFunctionCount());
    EXPECT_EQ(0, window.CallStateFunction(7, 0));
    EXPECT_EQ(0, window.CallStateFunction(2, 3));
    // The recorder keeps the calls in order, which shows that section and state arrive unchanged
    // and not swapped.
    EXPECT_EQ((std::vector<std::pair<int, int>>{{7, 0}, {2, 3}}), bars.states);

    struct Case
    {
        int section;
        int state;
        const char* text;
    };
    // Section 9 is one past the last of the nine. In the third case the section exists but has no
    // function 4, which gives a text of its own.
    for (const Case& c : {Case{9, 0, "No toolbar section found with that index"},
                          Case{-1, 0, "No toolbar section found with that index"},
                          Case{0, 4, "No state function found with that index"}})
    {
        // A plain try block is used because the message is checked as well as the type; without a
        // throw, `ADD_FAILURE` marks the test as failed.
        try
        {
            window.CallStateFunction(c.section, c.state);
            ADD_FAILURE() << c.section << "," << c.state << " did not throw";
        }
        catch (const HxTextException& e)
        {
            EXPECT_STREQ(c.text, e.what());
        }
    }
    // The refused calls stop before the tool bar, so it still holds just the two valid ones.
    EXPECT_EQ(2u, bars.states.size());
}

// The layer starts with the creator's reference and gains the window's, so it takes two releases
// to end it. The second release below stands in for the window's own.
TEST(HxLayerWindowCore, ALayerLeavesWhenTheWindowsReferenceGoesLast)
{
    int deletions = 0;
    HxLayerWindowCore window;
    auto* kept = new ExtentLayer(HxWorldRect(0, 10, 10, 0));
    auto* layer = new HxTestLayer("tip", &deletions);
    window.AddLayer(kept, false);
    window.AddLayer(layer, false);
    EXPECT_EQ(layer, window.GetActiveLayer());

    // The creator lets go: the window's reference keeps the layer.
    layer->Release();
    EXPECT_EQ(0, deletions);
    EXPECT_EQ(2u, window.GetCollection().GetLayerCount());
    EXPECT_EQ(layer, window.GetActiveLayer());

    // The window lets go last: the layer dies, leaves the collection and stops being active.
    layer->Release();
    EXPECT_EQ(1, deletions);
    EXPECT_EQ(1u, window.GetCollection().GetLayerCount());
    EXPECT_EQ(kept, window.GetCollection().GetLayer(0));
    // No other layer moves up to take the place of the dead active one, although `kept` is still
    // in the collection.
    EXPECT_EQ(nullptr, window.GetActiveLayer());

    window.ReleaseLayers();
    EXPECT_EQ(1, kept->GetRefCount()) << "only the creator's reference is left";
    kept->Release();
}

TEST_F(ViewFixture, NamedExtentsZoomToTheLastOfTheName)
{
    Add(HxWorldRect(0, 1000, 1000, 0));
    // Both calls add to one list, so "town" is in it twice and the count below is 3.
    window.AddNamedExtents({{"town", 0, 100, 200, 0}, {"farm", 500, 600, 600, 500}});
    window.AddNamedExtents({{"town", 100, 200, 300, 100}});
    ASSERT_EQ(3u, window.GetNamedExtents().size());
    window.ZoomToNamedExtent("town");
    // The second "town" is 200 by 100 units, exactly the view's pixel size, so the view shows it
    // without any margin. The large layer above leaves room to zoom there.
    EXPECT_TRUE(World() == HxWorldRect(100, 200, 300, 100));
    window.ZoomToNamedExtent("Town");
    EXPECT_TRUE(World() == HxWorldRect(100, 200, 300, 100)) << "names compare exactly";
}

TEST_F(ViewFixture, ViewSignalsReachTheWindowsSignals)
{
    Add(HxWorldRect(0, 100, 100, 0));
    // The numbers stand for the signals: 0 entered view, 1 left view, 2 entered full extent, 3
    // left full extent.
    std::vector<int> heard;
    window.SignalEnteredView().connect([&] { heard.push_back(0); });
    window.SignalLeftView().connect([&] { heard.push_back(1); });
    window.SignalEnteredFullExtent().connect([&] { heard.push_back(2); });
    window.SignalLeftFullExtent().connect([&] { heard.push_back(3); });
    view.presenter.OnMouseMove(0, 10, 10);  // inside the extent
    view.presenter.OnMouseMove(0, 150, 10); // right of it
    view.presenter.OnMouseLeave();
    // The map is 100 pixels wide here, so the move to x = 150 leaves the extent and gives the
    // first 3. Leaving the view reports the extent once more, even though the pointer was already
    // outside it, and then the view itself.
    EXPECT_EQ((std::vector<int>{0, 2, 3, 3, 1}), heard);
}

TEST(HxLayerView, FiveAreasOfABurstOfWhichThreeChainQueueFourDrawings)
{
    LoadLanguageResources();
    // Declared before the window and the view, which makes it outlive both; the window is given
    // only its address.
    HxSingleProcessorQueue queue; // not started: drawings wait
    HxWindowCallQueue calls;
    HxLayerWindowCore window;
    window.SetDrawingQueue(&queue);
    TestView view(window, calls);
    LayerRef layer(new ExtentLayer(HxWorldRect(0, 100, 200, 0)));
    window.AddLayer(layer.layer, true);
    HxDrawingBuffer& buffer = *view.presenter.GetBuffer();
    ASSERT_EQ(1, buffer.GetPending()) << "full drawings replace the waiting ones";

    // Areas 0, 2 and 4 form the chain: the first two meet at x = 20, and the last overlaps the
    // second from 25 to 30. Areas 1, 3 and 5 stand apart.
    const HxWorldRect areas[] = {HxWorldRect(10, 90, 20, 80), HxWorldRect(100, 50, 110, 40),
                                 HxWorldRect(20, 90, 30, 80), HxWorldRect(150, 20, 160, 10),
                                 HxWorldRect(25, 85, 40, 70), HxWorldRect(180, 90, 190, 80)};
    for (int i = 0; i < 5; ++i)
        view.presenter.UpdateArea(areas[i], true);
    // With true as its second argument, an area is collected and nothing is queued yet.
    EXPECT_EQ(5u, view.presenter.GetPendingAreas()->size());
    EXPECT_EQ(1, buffer.GetPending());
    view.presenter.UpdateArea(areas[5], false);
    // The call with false sends the whole collection off: one drawing for the chain and one for
    // each of the three separate areas. They join the waiting full drawing and do not replace it.
    EXPECT_EQ(1 + 4, buffer.GetPending());
    EXPECT_TRUE(view.presenter.GetPendingAreas()->empty());

    // Empty areas are not collected.
    view.presenter.UpdateArea(HxWorldRect(5, 5, 5, 5), true);
    EXPECT_TRUE(view.presenter.GetPendingAreas()->empty());
}

TEST(HxLayerView, AnAreaWhileAMessageIsShownWaitsAndTheNextFullRedrawDropsIt)
{
    LoadLanguageResources();
    HxSingleProcessorQueue queue;
    HxWindowCallQueue calls;
    HxLayerWindowCore window;
    window.SetDrawingQueue(&queue);
    TestView view(window, calls);
    LayerRef layer(new ExtentLayer(HxWorldRect(0, 100, 200, 0)));
    window.AddLayer(layer.layer, true);
    HxDrawingBuffer& buffer = *view.presenter.GetBuffer();

    window.SetViewMessage("Loading the maps");
    EXPECT_EQ("Loading the maps", view.presenter.GetMessageText());
    const int pending = buffer.GetPending();
    // Outside a message, false would queue the drawing at once. While the message is shown, the
    // area is held back instead and the number of queued drawings stays the same.
    view.presenter.UpdateArea(HxWorldRect(10, 90, 20, 80), false);
    EXPECT_EQ(1u, view.presenter.GetPendingAreas()->size());
    EXPECT_EQ(pending, buffer.GetPending());

    // Clearing the message draws the whole view again, which covers the collected area, so drawing
    // that separately would be wasted work.
    window.SetViewMessage("");
    EXPECT_TRUE(view.presenter.GetPendingAreas()->empty());
    EXPECT_EQ(1, buffer.GetPending()) << "one full drawing, which replaced the waiting ones";
}

/// Whether any pixel of the rectangle is black (text).
bool HasBlack(const HxDrawingSurface& surface, const HxPixelRect& rect)
{
    // Right and bottom are exclusive. Only pure black counts, so the grey hatch and red map do not
    // pass for text.
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x)
            if (surface.GetColour(x, y) == 0u)
                return true;
    return false;
}

TEST_F(ViewFixture, PaintsGeneratingUntilTheImageIsInThenTheImageAndWhiteOutsideTheExtent)
{
    // A colour that the painting does not use, so a pixel that still has it was not touched.
    const uint32_t unpainted = 0x00123456u;
    HxDrawingSurface surface(200, 100);
    window.BeginUpdate();
    Add(HxWorldRect(0, 100, 100, 0));
    {
        surface.Fill(unpainted);
        HxCanvas canvas(surface);
        view.presenter.Paint(canvas);
        EXPECT_EQ(unpainted, surface.GetColour(100, 50)) << "nothing is painted while updating";
    }
    window.EndUpdate(); // fits (0, 100, 100, 0) into 200 x 100: the right half lies outside
    // The update's end has already had the image drawn, so it is dropped to see a paint that finds
    // none.
    view.presenter.GetBuffer()->DropImage();
    {
        surface.Fill(unpainted);
        HxCanvas canvas(surface);
        view.presenter.Paint(canvas);
        EXPECT_EQ(DrawingTest::White, surface.GetColour(5, 5));
        EXPECT_TRUE(HasBlack(surface, HxPixelRect{40, 35, 160, 65})) << "Generating image...";
        EXPECT_TRUE(view.presenter.GetMessageText().empty()) << "the text is shown, not kept";
        // Without a drawing queue the request is carried out on this thread, so the image exists
        // as soon as `Paint` returns, although that paint still showed the text.
        EXPECT_TRUE(view.presenter.GetBuffer()->GetImage() != nullptr) << "painting asked for the image";
    }
    // Runs the calls that the drawing left for the window thread, so the view learns of its image
    // before the next paint.
    calls.RunPending();
    {
        surface.Fill(unpainted);
        HxCanvas canvas(surface);
        view.presenter.Paint(canvas);
    }
    EXPECT_EQ(DrawingTest::Red, surface.GetColour(50, 50));
    // The map covers pixels 0 to 99. The samples at 98 and 102 lie close to its right edge on
    // either side, without touching the edge itself.
    EXPECT_EQ(DrawingTest::Red, surface.GetColour(98, 2));
    EXPECT_EQ(DrawingTest::White, surface.GetColour(102, 50)) << "outside the full extent";
    EXPECT_EQ(DrawingTest::White, surface.GetColour(198, 98));
    EXPECT_FALSE(HasBlack(surface, HxPixelRect{0, 0, 200, 100})) << "no text once the image is in";
}

// A new page of the parent frame gets its size after its layers were added and fitted: until the
// view is first painted a new size fits the full extent again; from then on it keeps the scale.
TEST_F(ViewFixture, ASizeBeforeTheFirstPaintFitsTheMapsAgainAndLaterSizesKeepTheScale)
{
    window.BeginUpdate();
    Add(HxWorldRect(0, 100, 100, 0));
    window.EndUpdate(); // 200 x 100 pixels: one world unit per pixel
    // A square of 100 units in 400 pixels gives 0.25 units a pixel. Had the old scale of 1 been
    // kept, the view would show 400 units.
    view.presenter.OnSize(400, 400);
    EXPECT_DOUBLE_EQ(100.0, World().Width()) << "the whole map in the new size";
    EXPECT_DOUBLE_EQ(100.0, World().Height());

    HxDrawingSurface surface(400, 400);
    HxCanvas canvas(surface);
    // This first paint is what turns refitting off: at 0.25 units a pixel, the 800 pixels set next
    // show 200 units.
    view.presenter.Paint(canvas);
    view.presenter.OnSize(800, 800);
    EXPECT_DOUBLE_EQ(200.0, World().Width()) << "the scale is kept once the user has seen the view";
    EXPECT_DOUBLE_EQ(200.0, World().Height());
}

TEST(HxLayerView, PaintsTheHatchBesideAnOldImageAndSaysItIsUpdating)
{
    LoadLanguageResources();
    HxSingleProcessorQueue queue; // not started: the next drawing waits
    HxWindowCallQueue calls;
    HxLayerWindowCore window;
    TestView view(window, calls);
    auto* layer = new ExtentLayer(HxWorldRect(0, 100, 400, 0));
    window.AddLayer(layer, false);
    layer->Release();
    view.presenter.ZoomToWorldRect(HxWorldRect(0, 100, 200, 0)); // drawn at once
    calls.RunPending();
    HxDrawingBuffer& buffer = *view.presenter.GetBuffer();
    ASSERT_TRUE(buffer.GetImage() != nullptr);

    // Up to here drawings ran at once. From now on they wait in a queue that nobody works off,
    // which leaves the old image in use.
    window.SetDrawingQueue(&queue);
    view.presenter.OnScroll(true, HxViewGeometry::PageDown, 0); // 0.9 of the page: 180 pixels
    // The page is 200 units wide and 0.9 of it is 180. The view then ends at 380, still inside the
    // extent of 400, so nothing holds it back.
    EXPECT_DOUBLE_EQ(180.0, view.presenter.GetConversion().GetWorldRect().left);
    EXPECT_TRUE(buffer.IsBusy());

    HxDrawingSurface surface(200, 100);
    {
        HxCanvas canvas(surface);
        view.presenter.Paint(canvas);
    }
    // The old image covers world 0 to 200, which now lies at pixels -180 to 20. Pixel 10 still
    // shows it and the hatch begins to the right of it.
    EXPECT_EQ(DrawingTest::Red, surface.GetColour(10, 50)) << "the old image at its own world position";
    // The square covers a full 8 by 8 period of the pattern. In row 10, y % 8 is 2, so the lines
    // are where x % 4 is 1, at 41 and 45; one row down they are at 40 and 44, which makes them
    // diagonal.
    for (int y = 10; y < 18; ++y)
        for (int x = 40; x < 48; ++x)
            EXPECT_EQ(x % 4 == (7 - y % 8) % 4 ? Grey : DrawingTest::White, surface.GetColour(x, y))
                << x << "," << y;
    EXPECT_EQ(DrawingTest::White, surface.GetColour(199, 99));
    EXPECT_TRUE(HasBlack(surface, HxPixelRect{100, 80, 200, 100})) << "Updating image...";
}

// Maps from a unit to ten million units across, and one in degrees, each ten cells wide and six
// high, in a view of 200 x 100 pixels. From the fit each zooms in and out; a thousand zooms out
// leave the map on the screen; a thousand zooms in stop where a cell covers a few hundred pixels,
// and the view then shows the cells under its pixels.
TEST(HxLayerView, ZoomsAsFarAsTheMapAllowsWhateverItsUnits)
{
    LoadLanguageResources();
    struct Case
    {
        const char* name;
        double xll, yll, cellSize;
    };
    const Case cases[] = {
        {"1 unit across", 0.0, 0.0, 0.1},
        {"50 units across", 1000.0, 2000.0, 5.0},
        {"10000 units across", 155000.0, 463000.0, 1000.0},
        {"10^7 units across", -5e6, 0.0, 1e6},
        {"1/12 degree across", 4.5, 51.2, 1.0 / 120},
    };
    constexpr int Rows = 6;
    constexpr int Cols = 10;
    constexpr int Classes = 7;
    // Neighbours across differ by 1 and neighbours down by 3, both modulo 7, so adjoining cells
    // have different classes and a picture shifted by one cell shows the wrong colours.
    const auto value = [](int row, int col)
    {
        return (row * 3 + col) % Classes;
    };
    std::vector<double> cells;
    for (int r = 0; r < Rows; ++r)
        for (int c = 0; c < Cols; ++c)
            cells.push_back(value(r, c));
    // Tells pixels of the map apart from the background, whatever class they show.
    std::set<uint32_t> classColours;
    for (int i = 0; i < Classes; ++i)
        classColours.insert(RasterTest::ClassColour(i));

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The map is declared before the window because the layer gets only a plain pointer to it;
        // the window and its layer are gone before the map is.
        auto map =
            RasterTest::MakeMap<int>(RasterTest::EInMemory, Rows, Cols, cells, c.cellSize, c.xll, c.yll);
        HxWindowCallQueue calls;
        HxLayerWindowCore window;
        TestView view(window, calls);
        auto* layer = new HxRasterMapLayer(static_cast<HxMap*>(map.get()));
        RasterTest::MakeCategoricLegend(layer->GetLegend(), Classes);
        layer->GetLegend().HasChanged();
        layer->SetSetting("visible", "true");
        window.BeginUpdate();
        ASSERT_TRUE(window.AddLayer(layer, true));
        layer->Release();
        window.EndUpdate();
        calls.RunPending();
        const HxWorldRect extent = layer->GetExtent();
        HxLayerViewPresenter& presenter = view.presenter;
        const auto scale = [&]
        {
            return presenter.GetConversion().GetXWorldUnitsPerPixel();
        };
        // The waiting calls run first, so the paint uses the newest finished image and not an
        // earlier state.
        const auto paint = [&](HxDrawingSurface& surface)
        {
            calls.RunPending();
            HxCanvas canvas(surface);
            presenter.Paint(canvas);
        };
        const double fit = scale();
        // Ten cells over 200 pixels need 0.05 cell a pixel and six over 100 need 0.06, so the
        // height decides; cells of 1000 units give 60 units a pixel. The tolerance is relative,
        // because the scales range from thousandths to tens of thousands.
        ASSERT_NEAR(std::max(Cols * c.cellSize / 200, Rows * c.cellSize / 100), fit, fit * 1e-9);

        presenter.Zoom(HxViewGeometry::ZoomIn, -1, -1);
        EXPECT_NEAR(fit / 1.05, scale(), fit * 1e-9) << "one zoom in";
        // Back to the fit first, so that the zoom out is measured from there and not from the
        // zoomed-in scale.
        presenter.Zoom(HxViewGeometry::ZoomToFullExtent, -1, -1);
        presenter.Zoom(HxViewGeometry::ZoomOut, -1, -1);
        EXPECT_NEAR(fit * 1.05, scale(), fit * 1e-9) << "one zoom out";

        // A thousand steps of 1.05 multiply to about 10^21, so without a limit the map would
        // shrink to nothing long before the end.
        for (int i = 0; i < 1000; ++i)
            presenter.Zoom(HxViewGeometry::ZoomOut, -1, -1);
        {
            HxPixelRect shown;
            presenter.GetConversion().World2Pixel(extent, shown);
            EXPECT_GE(shown.Width(), 4) << "zoomed out, the map is a few pixels across";
            EXPECT_GE(shown.Height(), 1);
            HxDrawingSurface surface(200, 100);
            paint(surface);
            int mapPixels = 0;
            // The picture is searched as well as the computed rectangle: a map could have a size
            // of some pixels and still lie outside the view.
            for (int y = 0; y < 100; ++y)
                for (int x = 0; x < 200; ++x)
                    mapPixels += classColours.count(surface.GetColour(x, y)) != 0;
            EXPECT_GE(mapPixels, 4) << "and on the screen";
        }

        presenter.Zoom(HxViewGeometry::ZoomToFullExtent, -1, -1);
        for (int i = 0; i < 1000; ++i)
            presenter.Zoom(HxViewGeometry::ZoomIn, -1, -1);
        const double finest = scale();
        // The limit is measured in pixels per cell, not in world units, which is why one range
        // serves cells of 0.1 and of a million units.
        EXPECT_GE(c.cellSize / finest, 100.0) << "zoomed in, a cell covers a few hundred pixels";
        EXPECT_LE(c.cellSize / finest, 1000.0);
        presenter.Zoom(HxViewGeometry::ZoomIn, -1, -1);
        // Compared exactly: a step at the limit has to leave the scale untouched, without even a
        // rounding drift.
        EXPECT_EQ(finest, scale()) << "the limit holds";

        // The view shows the cell under each pixel, away from the cells' edges.
        HxDrawingSurface surface(200, 100);
        paint(surface);
        const HxPixel2WorldCoorConv& conversion = presenter.GetConversion();
        int checked = 0;
        // Steps of 7 give 15 rows of 29 samples, 435 in all, before those near cell edges are left
        // out.
        for (int y = 1; y < 100; y += 7)
            for (int x = 1; x < 200; x += 7)
            {
                double wx = 0.0;
                double wy = 0.0;
                conversion.Pixel2World(x, y, wx, wy);
                // Moves from the pixel's top-left corner to its centre. World y falls as pixel y
                // grows, hence the minus.
                wx += finest / 2;
                wy -= finest / 2;
                const double col = (wx - c.xll) / c.cellSize;
                // Rows count down from the top edge, which is the lower-left y plus the map's
                // height. With y 463000 and cells of 1000 the top is 469000, so world y 468500
                // gives 0.5, in row 0.
                const double row = (c.yll + Rows * c.cellSize - wy) / c.cellSize;
                // Three pixels expressed in cells. Closer than that to a cell edge, rounding may
                // decide which cell is drawn, so such samples are skipped.
                const double margin = 3 * finest / c.cellSize;
                if (std::fabs(col - std::round(col)) < margin || std::fabs(row - std::round(row)) < margin)
                    continue;
                ++checked;
                const uint32_t shown = surface.GetColour(x, y);
                // Tested before the casts below, because a cast cuts towards zero and would turn
                // -0.5 into the valid column 0.
                if (col < 0 || col >= Cols || row < 0 || row >= Rows)
                    EXPECT_EQ(0u, classColours.count(shown)) << x << "," << y << " lies outside the map";
                else
                    EXPECT_EQ(RasterTest::ClassColour(value(static_cast<int>(row), static_cast<int>(col))),
                              shown)
                        << x << "," << y;
            }
        // Keeps the loop from passing emptily should the margin or the view's position rule out
        // most samples.
        EXPECT_GT(checked, 300);

        presenter.Zoom(HxViewGeometry::ZoomOut, -1, -1);
        EXPECT_NEAR(finest * 1.05, scale(), finest * 1e-9) << "and it zooms out again";
    }
}

/// A command that counts how often it was done and undone.
class CountingCommand : public HxCommand
{
public:
    void Do() override { ++done; }
    void Undo() override { ++undone; }
    void OnRead(const xercesc::DOMElement* /*element*/) override {}
    void OnWrite(xercesc::DOMElement* /*element*/) override {}
    std::string GetDescription() const override { return "count"; }
    // Adding the command to a history runs `Do` as well, so the count is already 1 before any
    // redo.
    int done = 0;
    int undone = 0;
};

/// A fixture whose view shows (0, 100, 200, 0) of a 2000 × 1000 extent at one unit a pixel, at the
/// extent's bottom-left corner, so that both scroll bars are shown.
struct ZoomedIn : ViewFixture
{
    void SetUp() override
    {
        // This `SetUp` overrides the fixture's, so the base version has to be called by name or
        // the language resources would not be loaded.
        ViewFixture::SetUp();
        layer = Add(HxWorldRect(0, 1000, 2000, 0));
        view.presenter.ZoomToWorldRect(HxWorldRect(0, 100, 200, 0));
        calls.RunPending();
        ASSERT_TRUE(World() == HxWorldRect(0, 100, 200, 0));
        // The view was made with bars of thickness 0, so both can be shown while the client area
        // stays 200 by 100 and the scale one unit a pixel.
        ASSERT_TRUE(view.presenter.GetGeometry().GetHorizontalBar().shown);
        ASSERT_TRUE(view.presenter.GetGeometry().GetVerticalBar().shown);
    }
    ExtentLayer* layer = nullptr;
};

TEST_F(ZoomedIn, KeysScrollZoomCopyUndoOrGoToTheActiveLayer)
{
    struct Case
    {
        const char* name;
        unsigned key;
        unsigned modifiers;
        HxWorldRect world;     // after the key
        const char* layerCall; // what the layer heard, if anything
    };
    // The visible size after one zoom in, about 190.48 by 95.24 units. Around the centre (100, 50)
    // the left edge is then about 4.76 and the top about 97.62.
    const double w = 200 / 1.05;
    const double h = 100 / 1.05;
    // The cases share one view and run in order, each starting where the one before ended: left
    // undoes right and down undoes up. The zoom comes last because it changes the scale that the
    // others count on. A tenth of a page is 20 units across and 10 up.
    const Case cases[] = {
        {"right scrolls a tenth of the page", HxVirtualKey::Right, 0, HxWorldRect(20, 100, 220, 0), nullptr},
        {"left scrolls back", HxVirtualKey::Left, 0, HxWorldRect(0, 100, 200, 0), nullptr},
        {"up scrolls a tenth of the page up", HxVirtualKey::Up, 0, HxWorldRect(0, 110, 200, 10), nullptr},
        {"down scrolls back", HxVirtualKey::Down, 0, HxWorldRect(0, 100, 200, 0), nullptr},
        {"ctrl+Z on an empty history does nothing", HxVirtualKey::Z, HxModifierControl,
         HxWorldRect(0, 100, 200, 0), nullptr},
        {"ctrl+Y on an empty history does nothing", HxVirtualKey::Y, HxModifierControl | HxModifierShift,
         HxWorldRect(0, 100, 200, 0), nullptr},
        {"ctrl+left goes to the layer", HxVirtualKey::Left, HxModifierControl, HxWorldRect(0, 100, 200, 0),
         "key 37"},
        {"shift+right goes to the layer", HxVirtualKey::Right, HxModifierShift, HxWorldRect(0, 100, 200, 0),
         "key 39"},
        {"alt+down goes to the layer", HxVirtualKey::Down, HxModifierAlt, HxWorldRect(0, 100, 200, 0),
         "key 40"},
        {"delete goes to the layer", HxVirtualKey::Delete, 0, HxWorldRect(0, 100, 200, 0), "key 46"},
        {"ctrl+up zooms in about the centre", HxVirtualKey::Up, HxModifierControl,
         HxWorldRect(100 - w / 2, 50 + h / 2, 100 + w / 2, 50 - h / 2), nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        layer->calls.clear();
        view.presenter.OnKeyDown(c.key, 1, 0, c.modifiers);
        const HxWorldRect& world = World();
        EXPECT_NEAR(c.world.left, world.left, 1e-6);
        EXPECT_NEAR(c.world.top, world.top, 1e-6);
        EXPECT_NEAR(c.world.right, world.right, 1e-6);
        EXPECT_NEAR(c.world.bottom, world.bottom, 1e-6);
        // A key goes either to the view or to the layer: what the view uses itself must not reach
        // the layer too.
        if (c.layerCall == nullptr)
            EXPECT_TRUE(layer->calls.empty());
        else
            EXPECT_EQ(std::vector<std::string>{c.layerCall}, layer->calls);
    }
    // -1 is the position before the first command; undo and redo on an empty history must not move
    // it.
    EXPECT_EQ(-1, window.GetCollection().GetCommandHistory().GetCurrentPosition());

    view.presenter.OnKeyDown(HxVirtualKey::C, 1, 0, HxModifierControl);
    EXPECT_EQ(1, view.site.copies);
}

TEST_F(ZoomedIn, UndoAndRedoKeysWorkTheHistoryUnderTheWaitCursor)
{
    auto command = std::make_shared<CountingCommand>();
    LandweaveMFCUISDK::LayerViewer::HxCommandHistory& history = window.GetCollection().GetCommandHistory();
    history.AddCommand(command);
    // The site counts up when a wait cursor begins and down when it ends, so 0 means that the two
    // calls are balanced.
    EXPECT_EQ(0, view.site.waits) << "the wait cursor ends after the command";
    view.presenter.OnKeyDown(HxVirtualKey::Z, 1, 0, HxModifierControl);
    EXPECT_EQ(1, command->undone);
    EXPECT_EQ(-1, history.GetCurrentPosition());
    view.presenter.OnKeyDown(HxVirtualKey::Y, 1, 0, HxModifierControl);
    // The first `Do` came from `AddCommand` and the second from this redo.
    EXPECT_EQ(2, command->done);
    EXPECT_TRUE(view.presenter.OnCommand(HxViewCommand::EditUndo));
    EXPECT_EQ(2, command->undone);
}

TEST_F(ZoomedIn, TheWheelZoomsAboutTheCentre)
{
    view.presenter.OnMouseWheel(120);
    const double w = 200 / 1.05;
    EXPECT_NEAR(100 - w / 2, World().left, 1e-6);
    EXPECT_NEAR(100 + w / 2, World().right, 1e-6);
    view.presenter.OnMouseWheel(-120);
    // One notch back multiplies by the same 1.05 that the first divided by, so the width returns
    // to 200 and the centre stays at 100.
    EXPECT_NEAR(200.0, World().right - World().left, 1e-6);
    EXPECT_NEAR(100.0, (World().left + World().right) / 2, 1e-6);
}

TEST_F(ZoomedIn, MouseToolsZoomPanTrackABandOrGoToTheLayer)
{
    struct Case
    {
        const char* name;
        int tool;
        HxWorldRect world; // after a click at (40, 30) or a drag from there to (80, 60)
        std::vector<std::string> layerCalls;
    };
    // The click at pixel (40, 30) is world (40, 70). Centred there, a width of about 190.48 would
    // start at -55.24, so the view is moved to start at 0; top and bottom fit and stay centred on
    // 70.
    const double w = 200 / 1.05;
    const double h = 100 / 1.05;
    // The pan shifts the view 30 units up, while the 40 units to the left are blocked by the
    // extent. The band covers 40 by 30 units; its height needs 0.3 unit a pixel, so the view
    // becomes 60 units wide, from 40 to 100.
    const Case cases[] = {
        // Centred on (40, 70), the zoomed view would reach left of the extent: it is moved back.
        {"zoom in about the click",
         HxLayerWindowCore::ToolZoomIn,
         HxWorldRect(0, 70 + h / 2, w, 70 - h / 2),
         {}},
        {"pan by the drag, held inside the extent",
         HxLayerWindowCore::ToolPan,
         HxWorldRect(0, 130, 200, 30),
         {}},
        {"a band zooms to its rectangle and the layer hears the release",
         HxLayerWindowCore::ToolZoomRect,
         HxWorldRect(40, 70, 100, 40),
         {"up 80,60"}},
        {"the layer's tool",
         HxLayerWindowCore::ToolLayer,
         HxWorldRect(0, 100, 200, 0),
         {"down 40,30", "move 80,60", "up 80,60"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each tool starts from the same view, because the case before it may have zoomed or
        // panned.
        view.presenter.ZoomToWorldRect(HxWorldRect(0, 100, 200, 0));
        window.SetMouseTool(c.tool);
        layer->calls.clear();
        view.presenter.OnLButtonDown(0, 40, 30);
        // Zooming in happens on the press alone, so that tool gets no move or release.
        if (c.tool != HxLayerWindowCore::ToolZoomIn)
        {
            view.presenter.OnMouseMove(0, 80, 60);
            view.presenter.OnLButtonUp(0, 80, 60);
        }
        // The counter rises on capture and falls on release, so both a forgotten and a surplus
        // release would show.
        EXPECT_EQ(0, view.site.captured) << "every capture is released";
        EXPECT_FALSE(view.presenter.IsPanning());
        EXPECT_FALSE(view.presenter.IsTrackingBand());
        const HxWorldRect& world = World();
        EXPECT_NEAR(c.world.left, world.left, 1e-6);
        EXPECT_NEAR(c.world.top, world.top, 1e-6);
        EXPECT_NEAR(c.world.right, world.right, 1e-6);
        EXPECT_NEAR(c.world.bottom, world.bottom, 1e-6);
        EXPECT_EQ(c.layerCalls, layer->calls);
    }
    EXPECT_TRUE(layer->hadConversion);
}

TEST_F(ZoomedIn, CursorsFollowTheTool)
{
    struct Case
    {
        int tool;
        HxLayerCursor cursor;
    };
    const Case cases[] = {
        {HxLayerWindowCore::ToolZoomIn, HxLayerCursor::Resource(206)},
        {HxLayerWindowCore::ToolZoomOut, HxLayerCursor::Resource(207)},
        {HxLayerWindowCore::ToolPan, HxLayerCursor::Resource(208)},
        {HxLayerWindowCore::ToolZoomRect, HxLayerCursor::Resource(239)},
        {HxLayerWindowCore::ToolInfo, HxLayerCursor::Resource(305)}, // the layer's
        {HxLayerWindowCore::ToolLayer, HxLayerCursor::Resource(305)},
    };
    for (const Case& c : cases)
    {
        window.SetMouseTool(c.tool);
        // Starts as true so that the false below is known to come from `GetCursor`.
        bool handled = true;
        EXPECT_EQ(c.cursor, view.presenter.GetCursor(10, 10, handled)) << c.tool;
        EXPECT_FALSE(handled);
        EXPECT_EQ(HxLayerCursor::Arrow(), view.presenter.GetCursor(250, 10, handled)) << "outside the client";
    }
    window.SetMouseTool(HxLayerWindowCore::ToolPan);
    view.presenter.OnLButtonDown(0, 10, 10);
    bool handled = true;
    // While the button is down the pan tool has a second cursor. It is returned on request and
    // also set on the window at once, so it changes without a further mouse move.
    EXPECT_EQ(HxLayerCursor::Resource(209), view.presenter.GetCursor(10, 10, handled));
    EXPECT_EQ(HxLayerCursor::Resource(209), view.site.cursor);
    view.presenter.OnLButtonUp(0, 10, 10);
    EXPECT_EQ(HxLayerCursor::Resource(208), view.site.cursor);
}

TEST_F(ViewFixture, AWindowWithoutLayersIgnoresThePointer)
{
    window.SetMouseTool(HxLayerWindowCore::ToolZoomIn);
    // Taken as a copy: a reference could follow the view and would then be compared with itself.
    const HxWorldRect before = World();
    view.presenter.OnLButtonDown(0, 10, 10);
    view.presenter.OnLButtonDblClk(0, 10, 10);
    window.SetMouseTool(HxLayerWindowCore::ToolLayer);
    view.presenter.OnRButtonDown(0, 10, 10);
    view.presenter.OnContextMenu(10, 10);
    view.presenter.ShowInformationTip(10, 10);
    EXPECT_TRUE(before == World());
    EXPECT_TRUE(view.site.menus.empty());
    EXPECT_TRUE(view.site.tips.empty());
    bool handled = false;
    // Without a layer there is no tool cursor to choose, so the arrow comes back and `handled`
    // turns true, the reverse of the case with a layer.
    EXPECT_EQ(HxLayerCursor::Arrow(), view.presenter.GetCursor(10, 10, handled));
    EXPECT_TRUE(handled);
}

TEST_F(ViewFixture, TheContextMenuShowsTheLayersEntriesThenTheViews)
{
    ExtentLayer* layer = Add(HxWorldRect(0, 100, 100, 0));
    layer->menu = {{"Delete node", 58023}, {"HX_SEPARATOR", 0}, {"Properties", 58024}};
    view.presenter.OnContextMenu(30, 40);
    ASSERT_EQ(1u, view.site.menus.size());
    const std::vector<HxContextMenuItem>& items = view.site.menus[0];
    // Three entries of the layer, a separator and the two entries of the view.
    ASSERT_EQ(6u, items.size());
    EXPECT_EQ("Delete node", items[0].text);
    EXPECT_EQ("HX_SEPARATOR", items[1].text);
    EXPECT_EQ(58024u, items[2].id);
    EXPECT_EQ("HX_SEPARATOR", items[3].text) << "between the layer's entries and the view's";
    EXPECT_EQ("Show information", items[4].text);
    EXPECT_EQ(58044u, items[4].id);
    EXPECT_EQ("Copy to clipboard", items[5].text);
    EXPECT_EQ(58043u, items[5].id);
    EXPECT_TRUE(HxLayerViewPresenter::ContextMenuItems().empty()) << "emptied once shown";
    EXPECT_EQ((HxPixelPoint{30, 40}), HxLayerViewPresenter::LastContextMenuPoint());

    // Without entries of the layer, no separator leads.
    layer->menu.clear();
    view.presenter.OnContextMenu(5, 5);
    ASSERT_EQ(2u, view.site.menus[1].size());
    EXPECT_EQ(58044u, view.site.menus[1][0].id);

    // The commands come back: the layer's to the layer, the view's to the view.
    EXPECT_TRUE(view.presenter.OnCommand(58023));
    // The command reaches the layer although the latest menu did not list it, so dispatch does not
    // depend on what was last shown. The unknown 1234 further down is answered with false.
    EXPECT_EQ("menu 58023", layer->calls.back());
    EXPECT_TRUE(view.presenter.OnCommand(HxViewCommand::CopyToClipboard));
    EXPECT_EQ(1, view.site.copies);
    EXPECT_TRUE(view.presenter.OnCommand(HxViewCommand::ShowInformation));
    ASSERT_EQ(1u, view.site.tips.size());
    // The tip appears where the latest menu was opened, at (5, 5), and not at the first menu's
    // (30, 40).
    EXPECT_EQ((HxPixelPoint{5, 5}), view.site.tipPoint);
    EXPECT_FALSE(view.presenter.OnCommand(1234));

    // Tools that use the mouse for the view show no menu.
    window.SetMouseTool(HxLayerWindowCore::ToolPan);
    view.presenter.OnContextMenu(5, 5);
    view.presenter.OnRButtonDown(0, 5, 5);
    EXPECT_EQ(2u, view.site.menus.size());
}

TEST_F(ViewFixture, TheInformationTipCollectsTheLayersTextsUnlessTheWindowTakesIt)
{
    ExtentLayer* first = Add(HxWorldRect(0, 100, 100, 0));
    first->SetSetting("mapname", "Soil");
    ExtentLayer* second = Add(HxWorldRect(0, 100, 100, 0));
    second->SetSetting("mapname", "Slope");
    window.SetMouseTool(HxLayerWindowCore::ToolInfo);
    view.presenter.OnLButtonDown(0, 20, 30); // the world point (20, 70)
    ASSERT_EQ(1u, view.site.tips.size());
    // The texts follow the order in which the layers were added, one line for each, led by the
    // layer's name.
    EXPECT_EQ("Soil : @20,70\nSlope : @20,70", view.site.tips[0]);
    EXPECT_EQ((HxPixelPoint{20, 30}), view.site.tipPoint);

    // The slot below captures this by reference, so changing it later alters the answer without
    // connecting again.
    bool take = true;
    double askedX = 0.0;
    window.SignalToolTipRequest().connect(
        [&](double x, double)
        {
            askedX = x;
            return take;
        });
    view.presenter.OnLButtonDown(0, 40, 30);
    EXPECT_EQ(1u, view.site.tips.size()) << "the window's answer true suppresses the tip";
    // The request carries world coordinates. Here pixel x and world x are equal, because the map
    // is shown at one unit a pixel from 0.
    EXPECT_DOUBLE_EQ(40.0, askedX);
    take = false;
    view.presenter.OnLButtonDown(0, 40, 30);
    EXPECT_EQ(2u, view.site.tips.size());
}

TEST(HxTitleTip, StaysInsideItsParent)
{
    const HxPixelRect parent{100, 100, 500, 400};
    const HxPixelPoint text{80, 30};
    struct Case
    {
        const char* name;
        int x;
        int y;
        HxPixelRect expected;
    };
    // The box is the text plus 3 pixels on each side, 86 by 36. At x = 450 it would end at 533, so
    // it moves left until it ends at the parent's 500, starting at 414. It is shifted and not cut,
    // so its size stays the same.
    const Case cases[] = {
        {"inside: three pixels around the text", 200, 200, {197, 197, 283, 233}},
        {"near the right edge moves left", 450, 200, {414, 197, 500, 233}},
        {"past the left edge moves right", 90, 200, {100, 197, 186, 233}},
        {"near the bottom moves up", 200, 390, {197, 364, 283, 400}},
        {"above the top moves down", 200, 50, {197, 100, 283, 136}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, HxPlaceTitleTip(text, c.x, c.y, parent)) << c.name;
}

} // namespace

TEST(HxLayerWindowCore, AGridLayerThatDiesTakesItsCommandsOutOfTheHistoryAndItsGroups)
{
    using namespace LandweaveMFCUISDK::LayerViewer;
    // Declared before the window, because the layer's data source keeps the grid's address and the
    // layer lives as long as the window's reference.
    GridTest::TestGrid grid(2, 2, 3.0);
    HxLayerWindowCore window;
    auto* layer = new HxGridLayer;
    layer->SetGridDataSource(std::make_unique<GridTest::TestGridSource>(&grid));
    layer->GetLegend().CreateLegend({"zero", "one"}, {0x0000FFu, 0x00FF00u});
    ASSERT_TRUE(layer->ApplySettings());
    // Commands made from here on paint with class 1, the value read back from the grid below.
    layer->GetLegend().SetSelectedIndex(1);
    window.AddLayer(layer, false);
    layer->Release();
    HxCommandHistory& history = window.GetCollection().GetCommandHistory();

    auto other = std::make_shared<CountingCommand>();
    history.AddCommand(std::make_shared<HxGridLayerPenToolCommand>(layer, HxRowCol(0, 0)));
    history.AddCommand(other);
    history.AddCommand(std::make_shared<HxGridLayerFloodFillCommand>(layer, HxRowCol(1, 1)));
    // A stored group of the layer's commands alone, and one that also holds another command.
    HxCommandGroup& only = history.GetCommandGroups().emplace_back();
    // Adding to a group does not carry the command out, unlike adding to the history, so cell (1,
    // 0) is not painted by this pen.
    only.AddCommand(std::make_shared<HxGridLayerPenToolCommand>(layer, HxRowCol(1, 0)));
    HxCommandGroup& mixed = history.GetCommandGroups().emplace_back();
    mixed.AddCommand(std::make_shared<HxGridLayerPenToolCommand>(layer, HxRowCol(0, 1)));
    mixed.AddCommand(other);
    // The pen command for this cell is only stored in a group, so the value must come from the
    // flood fill that began at (1, 1).
    EXPECT_EQ(1.0, grid.GetValue(1, 0)) << "the fill reached the painted cell's neighbours";

    // The window's reference was the last: the layer dies with the commands still listed.
    window.ReleaseLayers();
    // The pen and fill commands refer to the dead layer, so they have to leave with it; an undo
    // would otherwise reach it. The position moves from the third command to 0, the one that
    // remains.
    ASSERT_EQ(1u, history.GetCommands().size());
    EXPECT_EQ(other.get(), history.GetCommands()[0].get());
    EXPECT_EQ(0, history.GetCurrentPosition());
    // The group that held only the layer's commands is empty now and is removed; the mixed one
    // stays with its other command.
    ASSERT_EQ(1u, history.GetCommandGroups().size());
    EXPECT_EQ(1u, history.GetCommandGroups().front().GetCommands().size());

    // Undo and redo reach only what is left.
    history.Undo();
    // The first undo has already reached the start, so this one does nothing and `undone` stays at
    // 1.
    history.Undo();
    history.Redo();
    EXPECT_EQ(1, other->undone);
    EXPECT_EQ(2, other->done);
    history.GetCommandGroups().front().Do();
    // The three runs are the one on adding, the redo and the group's own `Do`.
    EXPECT_EQ(3, other->done);
}

} // namespace HxLayerWindowCoreTests
