// The layer-window factory and the UI manager with real windows: building, closing with and
// without the save prompt, the window registry, the status bar wiring and the after-pass redraw.

#include "LandweaveMFCUISDK/HxUIManager.h"
#include "LandweaveMFCUISDK/LayerViewer/HxCreateGridLayer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxCreateLayerBase.h"
#include "LandweaveMFCUISDK/LayerViewer/HxCreateLayerWindow.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayerViewPresenter.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayerWindow.h"
#include "LandweaveMFCUISDK/LayerViewer/HxRasterMapLayer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxRollupCtrl.h"
#include "LandweaveMFCUISDK/LayerViewer/HxToolBar.h"

#include "LandweaveLib/HxHostWindow.h"
#include "LandweaveLib/HxLandweaveMessage.h"
#include "LandweaveSDK/HxModelController.h"

#include "../HxDialogGuiSupport.h"
#include "../HxRasterTestMaps.h"
#include "../HxTestLayer.h"
#include "../HxToolkitLog.h"
#include "LandweaveTestSupport.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/artprov.h>
#include <wx/mdi.h>
#include <wx/menu.h>
#include <wx/tglbtn.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace HxCreateLayerWindowGuiTests
{
using LandweaveTest::ScriptedMessageBoxes;

namespace
{

// Destroyed windows are deleted and queued calls are run by the event loop, which no test starts.
// So this pumps it by hand: Yield handles the waiting events and ProcessIdle deletes the windows
// marked for deletion. Several rounds are made because handling one event can queue the next. The
// true argument lets Yield return quietly when a yield is already under way.
void FlushDestroyed()
{
    for (int i = 0; i < 5; ++i)
    {
        wxTheApp->Yield(true);
        wxTheApp->ProcessIdle();
    }
}

/// An MDI parent frame as the host's main frame, with the drawing queue running.
struct MainFrame
{
    // The frame has to be shown and be the application's top window before a test opens child
    // windows in it. The drawing queue is started last, and the flush lets the events of showing
    // the frame run out before the test begins.
    MainFrame()
    {
        RasterTest::LoadLanguageResources();
        frame = new wxMDIParentFrame(nullptr, wxID_ANY, "Landweave", wxPoint(0, 0), wxSize(900, 640));
        frame->Show();
        wxTheApp->SetTopWindow(frame);
        HxCreateLayerWindow::Init();
        FlushDestroyed();
    }
    ~MainFrame()
    {
        // The queue is stopped before the frame goes, so that no drawing task is still running
        // while windows are taken down. Destroy merely marks the frame; the flush after it does
        // the deletion.
        HxCreateLayerWindow::Cleanup();
        frame->Hide();
        frame->Destroy();
        FlushDestroyed();
        wxTheApp->SetTopWindow(nullptr);
    }
    // Created with new and deleted through Destroy by the toolkit, hence a plain pointer.
    wxMDIParentFrame* frame;
};

/// A layer factory over test layers named by the factory: records its calls, keeps the change
/// callback, and answers `IsModified` and `SaveChanges` as told.
class TestLayerFactory : public HxCreateLayerBase
{
public:
    // The log is shared by several factories and is not owned: it must outlive them, since a save
    // while a window closes still writes to it. Null turns logging off.
    explicit TestLayerFactory(std::string name, std::vector<std::string>* log = nullptr)
        : m_Name(std::move(name)), m_Log(log)
    {
    }
    std::string GetLayerTypeName() const override { return "HxTestLayer"; }
    boost::intrusive_ptr<HxLayer> CreateLayer(const std::function<void()>& changed) override
    {
        // Leaves before the callback is stored, so a factory told to make nothing also has no
        // change to signal.
        if (!makes)
            return nullptr;
        // Kept so that a test can play the changed data source by calling it. Each successful
        // create replaces the one before.
        changedCallback = changed;
        // The false argument makes the pointer take over the reference the new layer comes with
        // instead of adding another, which would keep the layer from ever being deleted.
        boost::intrusive_ptr<HxLayer> layer(new HxTestLayer(), false);
        layer->SetSetting("mapname", m_Name);
        return layer;
    }
    // A null layer counts as unmodified even when the switch is on.
    bool IsModified(boost::intrusive_ptr<HxLayer> layer) const override { return modified && layer; }
    bool SaveChanges(boost::intrusive_ptr<HxLayer>) override
    {
        // Logged before the answer is given, so a save that is told to fail still shows up as an
        // attempt.
        if (m_Log != nullptr)
            m_Log->push_back("save " + m_Name);
        return saves;
    }

    // The switches are read at the moment of each call; a test sets them through its own pointer
    // after construction, also when a layer window factory already holds the object.
    bool makes = true;
    bool modified = false;
    bool saves = true;
    std::function<void()> changedCallback;

private:
    std::string m_Name;
    std::vector<std::string>* m_Log;
};

// Lists the layers by name in the order of the window's collection, so that one comparison checks
// both which layers are there and how they are stacked.
std::vector<std::string> MapNames(HxLayerWindow& window)
{
    std::vector<std::string> names;
    for (HxLayer* layer : window.GetLayerCollection().GetLayers())
        names.push_back(layer->GetSetting("mapname"));
    return names;
}

boost::intrusive_ptr<HxLayer> NamedLayer(const std::string& name)
{
    boost::intrusive_ptr<HxLayer> layer(new HxTestLayer(), false);
    layer->SetSetting("mapname", name);
    return layer;
}

} // namespace

// Both lists come out reversed. Standard layers S1, S2 and entries A, B, C give S2, S1, C, B, A,
// so the entry added first ends up last in the collection, and it is the active one.
TEST(HxCreateLayerWindowGui, BuildsStandardLayersFirstThenTheEntriesInReverseWithTheActiveEntryActive)
{
    MainFrame main;
    HxCreateLayerWindow::AddStandardLayer(NamedLayer("S1"), "G");
    HxCreateLayerWindow::AddStandardLayer(NamedLayer("S2"), "G");
    HxCreateLayerWindow factory("Land use");
    // The window factory takes the raw pointer over and deletes it with its entry, so the test
    // must not delete it.
    factory.AddLayer(new TestLayerFactory("A"));
    factory.AddLayer(NamedLayer("B"));
    factory.AddLayer(new TestLayerFactory("C"));
    factory.SetStandardLayersGroup("G");

    HxLayerWindow* window = factory.CreateLayerWindow(true);
    ASSERT_NE(nullptr, window);
    EXPECT_EQ(window, factory.GetLayerWindow());
    EXPECT_EQ((std::vector<std::string>{"S2", "S1", "C", "B", "A"}), MapNames(*window));
    ASSERT_NE(nullptr, window->GetActiveLayer());
    EXPECT_EQ("A", window->GetActiveLayer()->GetSetting("mapname"));
    // The index counts entries in the order they were added, not positions in the window: entry 0
    // is A, which stands fifth in the collection.
    EXPECT_EQ(factory.GetLayer(0).get(), window->GetActiveLayer());
    EXPECT_EQ("Land use", window->GetWindowTitle());
    EXPECT_EQ(&HxCreateLayerWindow::GetDrawingQueue(), window->GetDrawingQueue());
    // The argument true given to CreateLayerWindow shows as the close box; with false the style
    // lacks it.
    EXPECT_TRUE(window->GetWindowStyleFlag() & wxCLOSE_BOX);

    // Asked again while the window is open, the factory shows that window.
    EXPECT_EQ(window, factory.CreateLayerWindow(true));
    // Still the five layers of the first call: asking again must not append the entries a second
    // time.
    EXPECT_EQ(5u, window->GetLayerCollection().GetLayerCount());

    // The close takes effect in the event loop, so the flush has to come before the check.
    factory.CloseWindow();
    FlushDestroyed();
    EXPECT_FALSE(factory.IsWindowCreated());
    // The groups are static and outlive the test. Left in place, G would still hold S1 and S2 for
    // the next test that uses the same name.
    HxCreateLayerWindow::m_sStandardLayers.erase("G");
}

// The sole entry answers null, so no layer of the factory's own exists, and a filled standard
// group does not make up for it.
TEST(HxCreateLayerWindowGui, NoLayerGivesNoWindow)
{
    MainFrame main;
    HxCreateLayerWindow::AddStandardLayer(NamedLayer("S1"), "G");
    HxCreateLayerWindow factory("Nothing");
    auto* source = new TestLayerFactory("A");
    source->makes = false;
    factory.AddLayer(source);
    factory.SetStandardLayersGroup("G"); // standard layers alone make no window
    EXPECT_EQ(nullptr, factory.CreateLayerWindow(true));
    EXPECT_FALSE(factory.IsWindowCreated());
    FlushDestroyed();
    // Looks at the frame itself, not just the factory's answer: a child frame that was built and
    // then given up would still be found here.
    EXPECT_EQ(0u, main.frame->GetClientWindow()->GetChildren().GetCount());
    HxCreateLayerWindow::m_sStandardLayers.erase("G");
}

// Runs one close for each row. A and C report changes and B does not, so a yes saves two layers
// after a single question.
TEST(HxCreateLayerWindowGui, ClosingAWindowWithChangesAsksOnceAndSavesOnYes)
{
    MainFrame main;
    struct Case
    {
        const char* name;
        // The first two switches feed the window factory and the message box; the flag after the
        // answer is what each layer factory's SaveChanges returns.
        bool saveChanges;
        int answer;
        bool saves;
        std::vector<std::string> expectedSaves;
        std::vector<std::string> expectedTexts;
    };
    const std::string question = "Would you like to save the changes you have made?";
    const std::string failed = "The file could not be saved";
    // The failing row shows that one failed save does not stop the next: A fails and is reported,
    // C is still tried and reported, which gives the question plus two failure texts. The window
    // closes all the same. In the last row saving is switched off, so the scripted yes is never
    // used.
    const Case cases[] = {
        {"no", true, LandweaveLib::UI::IDNO, true, {}, {question}},
        {"yes", true, LandweaveLib::UI::IDYES, true, {"save A", "save C"}, {question}},
        {"yes, failing", true, LandweaveLib::UI::IDYES, false, {"save A", "save C"}, {question, failed, failed}},
        {"not asked", false, LandweaveLib::UI::IDYES, true, {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Declared ahead of the factory so that it is destroyed after it; the layer factories keep
        // a pointer to it.
        std::vector<std::string> saves;
        HxCreateLayerWindow factory("Land use");
        for (const char* name : {"A", "B", "C"})
        {
            auto* source = new TestLayerFactory(name, &saves);
            source->modified = std::string(name) != "B";
            source->saves = c.saves;
            factory.AddLayer(source);
        }
        factory.SetSaveChanges(c.saveChanges);
        ASSERT_NE(nullptr, factory.CreateLayerWindow(true));
        // Installed with its answer before the close, because the question comes up while the
        // window is closing.
        ScriptedMessageBoxes boxes;
        boxes.Answer(c.answer);
        factory.CloseWindow();
        FlushDestroyed();
        EXPECT_FALSE(factory.IsWindowCreated());
        EXPECT_EQ(c.expectedSaves, saves);
        std::vector<std::string> texts;
        for (const auto& box : boxes.boxes)
            texts.push_back(box.text);
        EXPECT_EQ(c.expectedTexts, texts);
    }
}

// A changed source makes the shown layers out of date, so the window goes without a question even
// though the layer reports changes. Reopening then builds fresh layers.
TEST(HxCreateLayerWindowGui, AChangedSourceClosesTheWindowWithoutAskingAndTheNextWindowHasNewLayers)
{
    MainFrame main;
    HxCreateLayerWindow factory("Land use");
    auto* source = new TestLayerFactory("A");
    source->modified = true;
    factory.AddLayer(source);
    ASSERT_NE(nullptr, factory.CreateLayerWindow(true));
    // Holding a reference keeps the old layer alive. Its address therefore cannot be given to the
    // next layer, which makes the later inequality meaningful.
    const boost::intrusive_ptr<HxLayer> first = factory.GetLayer(0);
    ScriptedMessageBoxes boxes;
    source->changedCallback();
    FlushDestroyed();
    EXPECT_FALSE(factory.IsWindowCreated());
    EXPECT_TRUE(boxes.boxes.empty());
    // The close without a question must not leave the setting switched off, or later closes by the
    // user would drop changes silently.
    EXPECT_TRUE(factory.GetSaveChanges());
    EXPECT_EQ(first, factory.GetLayer(0)); // the entry keeps its layer
    ASSERT_NE(nullptr, factory.CreateLayerWindow(true));
    EXPECT_NE(first, factory.GetLayer(0));
    // The source still reports changes, so an ordinary close would bring up the question.
    factory.SetSaveChanges(false);
    factory.CloseWindow();
    FlushDestroyed();
}

// A port may change on the simulation thread: the window must be closed on the window thread, and a
// change queued for a factory that is gone by then reaches nothing.
TEST(HxCreateLayerWindowGui, AChangeSignalledOnAWorkerClosesTheWindowOnTheWindowThread)
{
    MainFrame main;
    const std::thread::id windowThread = std::this_thread::get_id();
    {
        HxCreateLayerWindow factory("Land use");
        auto* source = new TestLayerFactory("A");
        factory.AddLayer(source);
        HxLayerWindow* window = factory.CreateLayerWindow(true);
        ASSERT_NE(nullptr, window);
        // A default id stands for no thread, which lets the check below tell "not yet destroyed"
        // from "destroyed on some thread".
        std::thread::id destroyedOn;
        window->SignalDestroyed().connect([&](HxLayerWindow*) { destroyedOn = std::this_thread::get_id(); });
        // The worker has ended before anything is checked. That the window still exists then
        // proves that the callback left the closing to the event loop, which runs in the flush
        // below.
        std::thread([&] { source->changedCallback(); }).join();
        EXPECT_TRUE(factory.IsWindowCreated());
        EXPECT_EQ(std::thread::id(), destroyedOn);
        FlushDestroyed();
        EXPECT_FALSE(factory.IsWindowCreated());
        EXPECT_EQ(windowThread, destroyedOn);
    }
    {
        auto factory = std::make_unique<HxCreateLayerWindow>("Land use");
        auto* source = new TestLayerFactory("A");
        factory->AddLayer(source);
        ASSERT_NE(nullptr, factory->CreateLayerWindow(true));
        // A copy, because the one inside the source is deleted together with the factory.
        const std::function<void()> changed = source->changedCallback;
        factory->SetSaveChanges(false);
        factory->CloseWindow();
        FlushDestroyed();
        // The order is the point: the change is signalled while the factory exists, the factory is
        // then deleted, and only the flush after that gives the queued call its chance to run. It
        // must find the factory gone and not use it.
        std::thread([&] { changed(); }).join();
        factory.reset();
        FlushDestroyed();
    }
}

// Checks two things per row: zoom bounds are fixed only when both are above zero, and a window
// made without a close command can be closed by its factory but not by an ordinary close request.
TEST(HxCreateLayerWindowGui, AWindowWithoutCloseCommandRefusesToCloseAndZoomBoundsNeedBothPositive)
{
    MainFrame main;
    struct Case
    {
        double lower, upper;
        double expectedLower, expectedUpper;
    };
    const HxLayerWindowCore defaults;
    // An expected -1 stands for "no fixed bounds". With 0 and 1000 the lower one is not positive,
    // with 5 and 0 the upper one is not, so both rows fall back; 5 and 1000 are taken as given.
    const Case cases[] = {{0.0, 1000.0, -1, -1}, {5.0, 1000.0, 5.0, 1000.0}, {5.0, 0.0, -1, -1}};
    for (const Case& c : cases)
    {
        // The bounds are static and have to be set before the window is created for its view to
        // get them.
        HxCreateLayerWindow::m_ZoomLowerBound = c.lower;
        HxCreateLayerWindow::m_ZoomUpperBound = c.upper;
        HxCreateLayerWindow factory("Fixed");
        factory.AddLayer(new TestLayerFactory("A"));
        HxLayerWindow* window = factory.CreateLayerWindow(false);
        ASSERT_NE(nullptr, window);
        const auto& geometry = window->GetCore().GetView()->GetGeometry();
        EXPECT_EQ(c.expectedLower > 0, geometry.HasFixedZoomBounds()) << "else they follow the map";
        if (c.expectedLower > 0)
        {
            EXPECT_EQ(c.expectedLower, geometry.GetLowerZoomBound());
            EXPECT_EQ(c.expectedUpper, geometry.GetUpperZoomBound());
        }
        EXPECT_FALSE(window->GetWindowStyleFlag() & wxCLOSE_BOX);
        // The false argument means the close is not forced, so the window may refuse, and Close
        // then returns false. The flush shows that it was not merely delayed.
        EXPECT_FALSE(window->Close(false));
        FlushDestroyed();
        EXPECT_TRUE(factory.IsWindowCreated());
        factory.CloseWindow();
        FlushDestroyed();
        EXPECT_FALSE(factory.IsWindowCreated());
    }
    // Shared by every layer window of the process, so they go back to zero, the value for which no
    // bounds are fixed.
    HxCreateLayerWindow::m_ZoomLowerBound = 0.0;
    HxCreateLayerWindow::m_ZoomUpperBound = 0.0;
}

TEST(HxUIManagerGui, ShowWindowCreatesOnceActivatesThenCreatesAgainAfterAClose)
{
    MainFrame main;
    HxUIManager manager;
    manager.SetMDIFrameWnd(main.frame);
    int made = 0;
    // The creator registers the frame under the name it is handed and also returns it. The counter
    // tells a window that was made from one that was merely brought up again.
    ASSERT_TRUE(manager.AddWindow("Parameters",
                                  [&](std::string name) -> wxMDIChildFrame*
                                  {
                                      ++made;
                                      // A plain child frame: watched as well.
                                      auto* window = new wxMDIChildFrame(main.frame, wxID_ANY, "Parameters");
                                      window->Show();
                                      manager.SetWindow(name, window);
                                      return window;
                                  }));
    wxMDIChildFrame* first = manager.ShowWindow("Parameters");
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, manager.GetWindow("Parameters"));
    EXPECT_EQ(first, manager.ShowWindow("Parameters"));
    EXPECT_EQ(1, made);
    // Destroyed behind the manager's back, as when a user closes it. The manager has to notice and
    // forget the pointer, or the next ShowWindow would return a deleted frame.
    first->Destroy();
    FlushDestroyed();
    EXPECT_EQ(nullptr, manager.GetWindow("Parameters"));
    wxMDIChildFrame* second = manager.ShowWindow("Parameters");
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(2, made);

    // The placements: the active window first; restoring reopens them and empties the list.
    manager.SetWindow("Other", new wxMDIChildFrame(main.frame, wxID_ANY, "Other"));
    manager.GetWindow("Other")->Show();
    // Makes Parameters the active one although Other was opened later, so that the restored active
    // window is not just the latest one.
    second->Activate();
    FlushDestroyed();
    // Saved before Cleanup, which closes the windows and would leave nothing to record.
    manager.SaveOpenWindows();
    manager.Cleanup();
    FlushDestroyed();
    EXPECT_EQ(nullptr, manager.GetWindow("Parameters"));
    manager.RestoreOpenWindows();
    EXPECT_NE(nullptr, manager.GetWindow("Parameters"));
    EXPECT_EQ(manager.GetWindow("Parameters"), main.frame->GetActiveChild());
    EXPECT_EQ(3, made);
    manager.RestoreOpenWindows();
    // The first restore used the list up, so the count stays at three.
    EXPECT_EQ(3, made);
    manager.Cleanup();
    FlushDestroyed();
}

namespace
{
/// Records the status texts that the status-bar controller posts.
class StatusHost : public LandweaveLib::HxHostWindow
{
public:
    // Registers itself as the receiver of the process's messages, and the destructor takes that
    // back. A test keeps it alive for as long as windows may post.
    StatusHost() { HxPostLandweaveMessage::SetMainWindow(*this); }
    ~StatusHost() override { HxPostLandweaveMessage::ResetMainWindow(); }
    std::intptr_t Send(LandweaveLib::HxWindowMessage&) override { return 0; }
    void Post(LandweaveLib::HxWindowMessage message) override
    {
        // Other messages are dropped. The payload must hold a std::string, or any_cast throws.
        if (message.m_Id == LandweaveLib::WM_LANDWEAVE_STATUS_TEXT)
            texts.push_back(std::any_cast<std::string>(message.m_Payload));
    }
    std::vector<std::string> texts;
};
} // namespace

TEST(HxUIManagerGui, ALayerWindowShowsAMapWiredToTheStatusBarAndRedrawsAfterEachPass)
{
    MainFrame main;
    StatusHost host;
    auto map = RasterTest::MakeMap<float>(RasterTest::EInMemory, 4, 4, std::vector<double>(16, 1.0));
    HxUIManager manager;
    manager.SetMDIFrameWnd(main.frame);
    HxModelController controller;
    manager.SetModelController(&controller);
    manager.InitUI();
    auto* factory = new HxCreateLayerWindow("Land use");
    LandweaveTest::TempDir dir;
    auto* grid = new HxCreateGridLayer(*map);
    grid->SetLegendFileName(dir.File("landuse.txt"));
    grid->SetDisplayName("Land use");
    factory->AddLayer(grid);
    ASSERT_TRUE(manager.AddLayerWindow("Land use", factory));

    auto* window = dynamic_cast<HxLayerWindow*>(manager.ShowLayerWindow("Land use"));
    ASSERT_NE(nullptr, window);
    // The manager files a layer window under "LayerWindow" followed by its name, so it can be
    // found both ways.
    EXPECT_EQ(window, manager.GetWindow("LayerWindowLand use"));
    EXPECT_EQ(window, manager.ShowLayerWindow("Land use"));
    auto* layer = dynamic_cast<HxRasterMapLayer*>(window->GetActiveLayer());
    ASSERT_NE(nullptr, layer);
    // Opening the window may already have posted texts; from here on the list holds those of the
    // three signals below.
    host.texts.clear();
    // Fires the signals directly instead of moving the mouse. Cell (1, 2) with text "7" gives "(1,
    // 2): 7", and each of the two leaving signals posts an empty text that clears the bar.
    layer->SignalCellInfo()(1, 2, "7");
    window->SignalLeftView()();
    window->SignalLeftFullExtent()();
    ASSERT_EQ(3u, host.texts.size());
    EXPECT_EQ("(1, 2): 7", host.texts[0]);
    EXPECT_EQ("", host.texts[1]);
    EXPECT_EQ("", host.texts[2]);

    // The step of the worker touches no window; the window thread's step redraws.
    window->SetViewMessage("stale");
    HxLayerViewPresenter& view = *window->GetCore().GetView();
    ASSERT_EQ("stale", view.GetMessageText());
    // Fired on another thread, as the simulation does, and joined, so the check after it cannot
    // run too early.
    std::thread([&] { controller.m_StepDone(boost::posix_time::ptime(), HxModelController::ComputationPhase()); })
        .join();
    EXPECT_EQ("stale", view.GetMessageText());
    controller.m_UIStepDone(boost::posix_time::ptime(), HxModelController::ComputationPhase());
    EXPECT_EQ("", view.GetMessageText());
    FlushDestroyed();

    manager.Cleanup();
    FlushDestroyed();
    EXPECT_EQ(nullptr, manager.GetWindow("LayerWindowLand use"));
    EXPECT_EQ(nullptr, manager.GetLayerWindow("Land use"));
    // Fired again with the window gone: the step must no longer reach the closed window's view.
    controller.m_UIStepDone(boost::posix_time::ptime(), HxModelController::ComputationPhase());
}

// The desktop's frame at its first size, 1024 x 768, with a menu, a tool bar and a status bar, opens
// a map window through the UI manager: every button of the tool panel shows whole, one below the
// other without a gap, and the toolkit writes no warning while the window opens and draws.
TEST(HxUIManagerGui, AMapWindowAtTheDesktopsFirstSizeShowsEveryToolButtonWhole)
{
    RasterTest::LoadLanguageResources();
    // Starts before the frame is made, so warnings from building the menu and the bars are caught
    // too.
    LandweaveDialogTest::ToolkitWarnings warnings;
    auto* frame = new wxMDIParentFrame(nullptr, wxID_ANY, "Landweave", wxPoint(0, 0), wxSize(1024, 768));
    auto* menus = new wxMenuBar;
    menus->Append(new wxMenu, "&File");
    frame->SetMenuBar(menus);
    wxToolBar* tools = frame->CreateToolBar();
    tools->AddTool(wxID_OPEN, "Open", wxArtProvider::GetBitmap(wxART_FILE_OPEN, wxART_TOOLBAR));
    tools->Realize();
    frame->CreateStatusBar(3);
    frame->Show();
    wxTheApp->SetTopWindow(frame);
    HxCreateLayerWindow::Init();
    FlushDestroyed();

    // 40 times 60 cells, hence the 2400 values.
    auto map = RasterTest::MakeMap<float>(RasterTest::EInMemory, 40, 60, std::vector<double>(2400, 1.0));
    HxUIManager manager;
    manager.SetMDIFrameWnd(frame);
    HxModelController controller;
    manager.SetModelController(&controller);
    manager.InitUI();
    auto* factory = new HxCreateLayerWindow("Land use");
    LandweaveTest::TempDir dir;
    auto* grid = new HxCreateGridLayer(*map);
    grid->SetLegendFileName(dir.File("landuse.txt"));
    grid->SetDisplayName("Land use");
    factory->AddLayer(grid);
    ASSERT_TRUE(manager.AddLayerWindow("Land use", factory));
    auto* window = dynamic_cast<HxLayerWindow*>(manager.ShowLayerWindow("Land use"));
    ASSERT_NE(nullptr, window);
    frame->Refresh(true);
    frame->Update();
    LandweaveDialogTest::Settle();

    HxRollupCtrl& rollup = window->GetLayerToolBar()->GetRollupCtrl();
    // Walks the pages from top to bottom and collects each caption button, followed by the page's
    // panel if that is shown; a collapsed page adds its caption alone. The count is therefore at
    // least the number of pages.
    const auto expectEveryButtonWhole = [&rollup](std::size_t pages)
    {
        const wxSize room = rollup.GetClientSize();
        std::vector<wxWindow*> shown;
        for (int page = 0; page < rollup.GetPageCount(); ++page)
        {
            shown.push_back(rollup.GetCaptionButton(page));
            auto* panel = dynamic_cast<wxWindow*>(rollup.GetPage(page)->panel);
            if (panel != nullptr && panel->IsShown())
                shown.push_back(panel);
        }
        EXPECT_GE(shown.size(), pages);
        int bottom = 0;
        for (wxWindow* part : shown)
        {
            // GetRight and GetBottom give the last pixel inside the rectangle, hence the limits of
            // size minus one. A caption 20 high at the top ends at 19 and sets bottom to 20; the
            // next part may then start at 24 at the latest.
            const wxRect rect = part->GetRect();
            SCOPED_TRACE(part->GetLabel().utf8_string());
            EXPECT_GE(rect.GetLeft(), 0);
            EXPECT_LE(rect.GetRight(), room.x - 1) << "inside the panel's width " << room.x;
            EXPECT_GE(rect.GetTop(), 0);
            EXPECT_LE(rect.GetBottom(), room.y - 1) << "inside the panel's height " << room.y;
            EXPECT_LE(rect.GetTop() - bottom, 4) << "no gap above it";
            bottom = rect.GetBottom() + 1;
        }
    };
    {
        SCOPED_TRACE("zoom expanded, grid and network collapsed");
        expectEveryButtonWhole(3);
        EXPECT_EQ("Network", rollup.GetCaptionButton(rollup.GetPageCount() - 1)->GetLabel().utf8_string());
    }
    EXPECT_EQ(std::vector<std::string>{}, warnings.Messages());
    LandweaveDialogTest::ScreenshotSettled(*frame, "map-window-1024");
    {
        SCOPED_TRACE("six pages: the panel grows");
        // Adds three more pages to the first three; the same check then shows that the panel made
        // room for all six.
        for (int section : {3, 4, 5})
            window->CallStateFunction(section, 2);
        LandweaveDialogTest::Settle();
        ASSERT_EQ(6, rollup.GetPageCount());
        expectEveryButtonWhole(6);
    }

    // The frame was built without the MainFrame helper, so its teardown is repeated here in the
    // same order: windows first, then the drawing queue, then the frame.
    manager.Cleanup();
    FlushDestroyed();
    HxCreateLayerWindow::Cleanup();
    frame->Hide();
    frame->Destroy();
    FlushDestroyed();
    wxTheApp->SetTopWindow(nullptr);
}

} // namespace HxCreateLayerWindowGuiTests
