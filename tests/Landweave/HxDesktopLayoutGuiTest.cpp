// The desktop's windows on a copy of the land-system sample under a stacking window manager (openbox,
// started by the test): the busy box of every run, the first included, opens centred on the frame
// with its text; the progress details open inside the screen; the busy box and the details, one
// window shown in turn, each show at their own size; the status bar's information pane
// forgets a child window's text when another child comes to the front; and the program opens a
// project without the toolkit's complaints on its error output.
//
// Each test skips, saying why, where openbox is not installed.

#include "DesktopSampleTestSupport.h"

#include "HxMainStatusBarPanes.h"
#include "HxSimulationControl.h"
#include "HxSimulationProgressDlg.h"

#include "LandweaveLib/HxLandweaveMessage.h"

#include "../LandweaveMFCUISDK/HxDialogGuiSupport.h"

#include <wx/display.h>
#include <wx/statusbr.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Last: the X headers define names that the toolkit's and the test framework's headers use.
#include "WindowManagerTestSupport.h"

extern char** environ;

namespace HxDesktopLayoutGuiTests
{

using namespace HostTest;
using WindowManagerTest::Openbox;

namespace
{
class DesktopLayoutTest : public DesktopSampleTest
{
protected:
    void SetUp() override
    {
        if (!m_Openbox.Running())
            GTEST_SKIP() << "Skipped: " << m_Openbox.Why() << ".";
        WriteProfile(folders, "Landweave",
                     "AboutBoxAtStartup=0\nOpenFileDlgAtStartup=0\nCheckWeaveprojAssociation=0\n");
        host = std::make_unique<HxLandweaveHost>(Parts(SampleCopy("layout")));
        ASSERT_TRUE(host->InitInstance());
        ASSERT_TRUE(PumpUntil([&] { return !Frame().GetLifeCycle().IsOpening(); }, 60));
        ASSERT_TRUE(Frame().GetLifeCycle().IsReady());
        ASSERT_TRUE(PumpUntil([&] { return Idle(); }, 60));
        Settle();
    }

    void TearDown() override
    {
        if (host)
        {
            boxes.Answer(LandweaveLib::UI::IDNO);
            Frame().Close();
            Settle();
        }
    }

    HxSimulationProgressDlg& Box() { return Frame().GetProgressBox(); }
    /// The client area that the busy box asks for: its text and the Stop button.
    const wxSize BusyClientSize = HxSimulationProgressDlg::ModeClientSize(HxSimulationControl::BusyBox);

    /// The work area of the frame's display.
    wxRect Screen()
    {
        const int display = wxDisplay::GetFromWindow(&Frame());
        return wxDisplay(display != wxNOT_FOUND ? static_cast<unsigned>(display) : 0u).GetClientArea();
    }

    /// Waits for the box to be shown and the window manager to have placed it.
    void WaitForTheBox()
    {
        ASSERT_TRUE(PumpUntil([&] { return Box().IsShown(); }, 60));
        Settle();
        Settle();
    }

    /// Checks the busy box as the user sees it, once it has the size it asks for: inside the
    /// screen, centred on the frame's client area, its text laid out in full.
    void ExpectBusyBoxCentredWithItsText(const std::string& when)
    {
        SCOPED_TRACE(when);
        EXPECT_EQ(HxSimulationControl::BusyBox, Box().GetMode());
        // On a loaded machine a box just shown may report the size of its last showing for a moment.
        ASSERT_TRUE(PumpUntil([&] { return Box().GetClientSize() == BusyClientSize; }, 60))
            << Box().GetClientSize().x << "x" << Box().GetClientSize().y;
        const wxRect box = Box().GetScreenRect();
        EXPECT_TRUE(Screen().Contains(box)) << box.x << "," << box.y << " " << box.width << "x" << box.height;
        const wxRect client(Frame().ClientToScreen(wxPoint(0, 0)), Frame().GetClientSize());
        const wxPoint centre = box.GetPosition() + wxPoint(box.width / 2, box.height / 2);
        const wxPoint clientCentre = client.GetPosition() + wxPoint(client.width / 2, client.height / 2);
        // Within the height of a title bar, which the window manager adds.
        EXPECT_LE(std::abs(centre.x - clientCentre.x), 30) << centre.x << " " << clientCentre.x;
        EXPECT_LE(std::abs(centre.y - clientCentre.y), 30) << centre.y << " " << clientCentre.y;
        wxWindow* message = Box().FindWindow(HxSimulationProgressDlg::IDC_MESSAGE);
        ASSERT_NE(nullptr, message);
        EXPECT_TRUE(message->IsShown());
        EXPECT_EQ("Simulation in progress, please wait...", message->GetLabel().utf8_string());
        EXPECT_GE(message->GetSize().y, message->GetBestSize().y);
        EXPECT_GE(message->GetSize().x, message->GetBestSize().x);
        EXPECT_TRUE(wxRect(Box().GetClientSize()).Contains(message->GetRect()));
    }

    /// Makes the worker wait at the end of each step of a run while the test looks (at most 30 s a
    /// step), so that the busy box of a short run is still there to be looked at on a loaded machine.
    /// The worker may still wait in the holder when a check ends the test: the holder owns the flag,
    /// and the hold lets go when it ends.
    class RunHold
    {
    public:
        explicit RunHold(HxModelController& controller)
        {
            m_Holder = controller.m_StepDone.connect(
                [go = m_Go](boost::posix_time::ptime, HxModelController::ComputationPhase)
                {
                    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
                    while (!*go && std::chrono::steady_clock::now() < until)
                        std::this_thread::sleep_for(std::chrono::milliseconds(5));
                });
        }
        ~RunHold() { *m_Go = true; }
        RunHold(const RunHold&) = delete;
        RunHold& operator=(const RunHold&) = delete;

        /// The steps from now on wait.
        void Hold() { *m_Go = false; }
        /// The steps go on.
        void LetGo() { *m_Go = true; }
        /// Once no run is going: the steps no longer pass by the holder.
        void End() { m_Holder.disconnect(); }

    private:
        std::shared_ptr<std::atomic<bool>> m_Go = std::make_shared<std::atomic<bool>>(true);
        sigc::connection m_Holder;
    };

    Openbox m_Openbox;
};
} // namespace

TEST_F(DesktopLayoutTest, TheBusyBoxOfEveryRunIsCentredWithItsTextAndTheDetailsStayOnTheScreen)
{
    RunHold hold(host->GetProject()->GetModelController());
    // The first run of the program.
    hold.Hold();
    Command(HxSimulationControl::Run);
    WaitForTheBox();
    ExpectBusyBoxCentredWithItsText("first run");
    LandweaveDialogTest::ScreenshotSettled(Frame(), "first-busy-box");
    hold.LetGo();
    ASSERT_TRUE(PumpUntil([&] { return Idle() && !Box().IsShown() && Frame().wxWindow::IsEnabled(); }, 300));
    Settle();

    // The details above the status bar, inside the screen.
    Command(HxSimulationControl::ProgressDetails);
    WaitForTheBox();
    EXPECT_EQ(HxSimulationControl::DetailsBox, Box().GetMode());
    const wxRect details = Box().GetScreenRect();
    EXPECT_TRUE(Screen().Contains(details))
        << details.x << "," << details.y << " " << details.width << "x" << details.height;
    Box().Close();
    Settle();

    // A run after the details: the busy box again, with its text.
    Command(HxSimulationControl::Reset);
    ASSERT_TRUE(PumpUntil([&] { return Idle() && Frame().wxWindow::IsEnabled(); }, 300));
    hold.Hold();
    Command(HxSimulationControl::Run);
    WaitForTheBox();
    ExpectBusyBoxCentredWithItsText("run after the details");
    hold.LetGo();
    ASSERT_TRUE(PumpUntil([&] { return Idle() && !Box().IsShown() && Frame().wxWindow::IsEnabled(); }, 300));
    hold.End();
}

TEST_F(DesktopLayoutTest, TheDetailsAndTheBusyBoxEachShowAtTheirOwnSize)
{
    // The two are one window, shown in turn: Step, the details, closed, Run (its busy box held until
    // it was looked at), the details again, over and over.
    const auto expectAtItsSize = [&](int mode)
    {
        const wxSize size = HxSimulationProgressDlg::ModeClientSize(mode);
        EXPECT_TRUE(PumpUntil([&] { return Box().GetClientSize() == size; }, 5))
            << Box().GetClientSize().x << "x" << Box().GetClientSize().y;
        Settle();
        EXPECT_EQ(size, Box().GetClientSize());
    };
    const auto expectDetailsAtTheirSize = [&](const std::string& when)
    {
        SCOPED_TRACE(when);
        Command(HxSimulationControl::ProgressDetails);
        ASSERT_TRUE(PumpUntil([&] { return Box().IsShown(); }, 60));
        expectAtItsSize(HxSimulationControl::DetailsBox);
        Box().Close();
        Settle();
    };
    RunHold hold(host->GetProject()->GetModelController());
    for (int round = 0; round < 10 && !HasFailure(); ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        hold.LetGo();
        Act(Engine().CanStep() ? HxSimulationControl::Step : HxSimulationControl::Reset);
        expectDetailsAtTheirSize("after a step");
        hold.Hold();
        Command(HxSimulationControl::Run);
        ASSERT_TRUE(PumpUntil([&] { return Box().IsShown(); }, 60));
        {
            SCOPED_TRACE("the busy box");
            expectAtItsSize(HxSimulationControl::BusyBox);
        }
        hold.LetGo();
        ASSERT_TRUE(PumpUntil([&] { return Ended(); }, 300));
        Settle();
        boxes.boxes.clear();
        expectDetailsAtTheirSize("after a run");
    }
    hold.End();
}

TEST_F(DesktopLayoutTest, TheInformationPaneForgetsAChildWindowsTextWhenAnotherChildComesToTheFront)
{
    wxMDIChildFrame* mainWindow = ChildFrame("Main window");
    ASSERT_NE(nullptr, mainWindow);
    auto* map = new wxMDIChildFrame(&Frame(), wxID_ANY, "A map");
    map->Show();
    map->Activate();
    Settle();
    // What a map tells about the cell under the pointer, as the model's user interface sends it.
    HxPostLandweaveMessage::SetMessageText("(51, 70): 492.2", HxPostLandweaveMessage::ESecondPane);
    Settle();
    wxStatusBar* bar = Frame().GetStatusBar();
    ASSERT_NE(nullptr, bar);
    EXPECT_EQ("(51, 70): 492.2", bar->GetStatusText(HxMainStatusBarPanes::InformationPane).utf8_string());

    // The main window comes to the front while the pointer never left the map.
    mainWindow->Activate();
    Settle();
    EXPECT_EQ("", bar->GetStatusText(HxMainStatusBarPanes::InformationPane).utf8_string());

    // The map again, and it goes.
    map->Activate();
    Settle();
    HxPostLandweaveMessage::SetMessageText("(1, 2): 3", HxPostLandweaveMessage::ESecondPane);
    Settle();
    EXPECT_EQ("(1, 2): 3", bar->GetStatusText(HxMainStatusBarPanes::InformationPane).utf8_string());
    map->Destroy();
    Settle();
    EXPECT_EQ("", bar->GetStatusText(HxMainStatusBarPanes::InformationPane).utf8_string());
}

TEST(DesktopErrorOutput, OpeningAProjectWritesNoToolkitComplaints)
{
    Openbox openbox;
    if (!openbox.Running())
        GTEST_SKIP() << "Skipped: " << openbox.Why() << ".";
    HostFolders folders;
    WriteProfile(folders, "Landweave",
                 "AboutBoxAtStartup=0\nOpenFileDlgAtStartup=0\nCheckWeaveprojAssociation=0\n");
    namespace fs = std::filesystem;
    const fs::path sample = fs::path(LANDWEAVE_SAMPLES_DIR) / "land-systems";
    const fs::path copy = fs::path(folders.Scratch()) / "sample";
    fs::create_directories(copy);
    fs::copy_file(sample / "land-systems.weaveproj", copy / "land-systems.weaveproj");
    for (const char* folder : {"Legends", "maps"})
        fs::copy(sample / folder, copy / folder, fs::copy_options::recursive);
    const std::string errors = (fs::path(folders.Scratch()) / "stderr.txt").string();

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string program = LANDWEAVE_PROGRAM;
    std::string project = (copy / "land-systems.weaveproj").string();
    char* argv[] = {program.data(), project.data(), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(0, posix_spawn(&pid, program.c_str(), &files, nullptr, argv, environ));
    posix_spawn_file_actions_destroy(&files);

    // The project is open once its name is in the frame's title; the toolkit has laid the pages out.
    WindowManagerTest::XDisplay display;
    const bool opened =
        WindowManagerTest::WaitFor([&] { return display.Find("Landweave - land-systems") != 0; }, 60);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    ::kill(pid, SIGTERM);
    int status = 0;
    if (!WindowManagerTest::WaitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 20))
    {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    EXPECT_TRUE(opened) << display.Describe();
    const std::string written = LandweaveTest::ReadTextFile(errors);
    EXPECT_EQ(std::string::npos, written.find("Gtk-CRITICAL")) << written;
    EXPECT_EQ(std::string::npos, written.find("pixman")) << written;
}

} // namespace HxDesktopLayoutGuiTests
