// The desktop under a stacking window manager (openbox, started by the test): the boxes that open
// right after the maximised main frame come to the front and take the user's click, a box opened
// from a modal dialog opens above that dialog, and the program ends at File > Exit after a check for
// updates, whether the check failed or the user cancelled it.
//
// Each test skips, saying why, where openbox is not installed.

#include "HostGuiTestSupport.h"
#include "HostTestSupport.h"

#include "HxDesktopParts.h"
#include "HxHostDialogs.h"
#include "HxLandweaveHost.h"

#include "HxLoopbackServer.h"
#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveMFCUISDK/HxWxMessageBoxHandler.h"
#include "LandweaveTestSupport.h"

#include "../LandweaveMFCUISDK/HxDialogGuiSupport.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/uiaction.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

// Last: the X headers define names that the toolkit's and the test framework's headers use.
#include "WindowManagerTestSupport.h"

extern char** environ;

namespace HxWindowManagerGuiTests
{

using namespace HostTest;
using WindowManagerTest::Openbox;
using WindowManagerTest::WaitFor;
using WindowManagerTest::XDisplay;

namespace
{
/// What a box showed of itself under the window manager and how its click went.
struct BoxSeen
{
    std::string title;
    bool onTop = false;
    bool active = false;
    std::string stacking;
    /// The box ended with the clicked button's answer.
    bool tookTheClick = false;
};

/// Runs the test's window thread for a moment.
void Pump()
{
    wxTheApp->Yield(true);
}

/// Waits until the window manager has `title` on top and active (at most 5 s), then clicks the
/// button `button` of `dialog` with the pointer, and notes what it saw. A box that does not end with
/// the button's answer is ended here, so that the test goes on.
BoxSeen ClickOnTop(wxDialog& dialog, int button)
{
    BoxSeen seen;
    seen.title = dialog.GetTitle().utf8_string();
    XDisplay display;
    WaitFor(
        [&] {
            return display.Title(display.Top()) == seen.title &&
                   display.Title(display.Active()) == seen.title;
        },
        5, Pump);
    // The window manager may still place it: a moment more for the box to settle where it is.
    LandweaveDialogTest::Settle();
    seen.onTop = display.Title(display.Top()) == seen.title;
    seen.active = display.Title(display.Active()) == seen.title;
    seen.stacking = display.Describe();

    wxWindow* target = dialog.FindWindow(button);
    if (target != nullptr)
    {
        const wxRect area = target->GetScreenRect();
        wxUIActionSimulator pointer;
        pointer.MouseMove(area.GetPosition() + wxPoint(area.width / 2, area.height / 2));
        Pump();
        pointer.MouseClick();
        WaitFor([&dialog] { return !dialog.IsModal(); }, 5, Pump);
    }
    seen.tookTheClick = !dialog.IsModal() && dialog.GetReturnCode() == button;
    if (dialog.IsModal())
        dialog.EndModal(wxID_ABORT);
    return seen;
}

/// The desktop's program folder with the product and validation libraries and the schema, and the
/// profile's settings `settings`.
void ProgramFolder(HostFolders& folders, const std::string& settings)
{
    folders.AddLibrary("ProjectInfo.so", "ProjectInfo.so");
    folders.AddLibrary("XmlValidation.so", "XmlValidation.so");
    folders.AddSchema();
    WriteProfile(folders, "Landweave", settings);
}

void ExpectOnTopAndClicked(const BoxSeen& seen)
{
    SCOPED_TRACE(seen.title);
    EXPECT_TRUE(seen.onTop) << "stacking, bottom to top: " << seen.stacking;
    EXPECT_TRUE(seen.active) << "stacking, bottom to top: " << seen.stacking;
    EXPECT_TRUE(seen.tookTheClick);
}
} // namespace

TEST(WindowManager, TheBoxesRightAfterTheMaximisedFrameAreOnTopAndTakeTheClick)
{
    Openbox openbox;
    if (!openbox.Running())
        GTEST_SKIP() << "Skipped: " << openbox.Why() << ".";
    HostFolders folders;
    // A first start: the association question, then the about box.
    ProgramFolder(folders, "OpenFileDlgAtStartup=0\n");

    LandweaveMFCUISDK::HxWxMessageBoxHandler handler;
    LandweaveLib::UI::HxMessageBoxHandler* previous = LandweaveLib::UI::SetMessageBoxHandler(&handler);
    std::vector<BoxSeen> seen;
    BoxSeen nested;
    HxHostDialogs::SetShownHook(
        [&seen, &nested](wxDialog& dialog)
        {
            if (dialog.GetId() == 400)
            {
                // A message box of library code over the open about box goes above the about box.
                LandweaveMFCUISDK::HxWxMessageBoxHandler::SetShownHook(
                    [&nested](wxDialog& box) { nested = ClickOnTop(box, wxID_CANCEL); });
                EXPECT_EQ(LandweaveLib::UI::IDCANCEL,
                          LandweaveLib::UI::ShowMessageBox("A message over the about box.", "Message",
                                                           LandweaveLib::UI::MB_OKCANCEL));
                LandweaveMFCUISDK::HxWxMessageBoxHandler::SetShownHook({});
            }
            // "No" of the association question, OK of the about box.
            seen.push_back(ClickOnTop(dialog, dialog.GetId() == 233 ? wxID_CANCEL : wxID_OK));
        });
    auto host = std::make_unique<HxLandweaveHost>(DesktopTestParts(folders));
    const bool started = host->InitInstance();
    HxHostDialogs::SetShownHook({});
    EXPECT_TRUE(started);
    ASSERT_EQ(2u, seen.size());
    EXPECT_EQ("Associate project files?", seen[0].title);
    EXPECT_EQ("About Landweave", seen[1].title);
    for (const BoxSeen& box : seen)
        ExpectOnTopAndClicked(box);
    EXPECT_EQ("Message", nested.title);
    ExpectOnTopAndClicked(nested);
    if (started)
        host->ExitInstance();
    host.reset();
    LandweaveDialogTest::Settle();
    LandweaveLib::UI::SetMessageBoxHandler(previous);
}

// A later start asks no association question: the about box comes up right after the maximised
// frame, while the window manager may still be maximising it, and stands over the frame's centre
// once both are placed.
TEST(WindowManager, TheAboutBoxOfALaterStartStandsOverTheFramesCentre)
{
    Openbox openbox;
    if (!openbox.Running())
        GTEST_SKIP() << "Skipped: " << openbox.Why() << ".";
    HostFolders folders;
    ProgramFolder(folders, "OpenFileDlgAtStartup=0\nCheckWeaveprojAssociation=0\n");

    std::unique_ptr<HxLandweaveHost> host;
    wxRect box;
    wxRect frame;
    bool maximised = false;
    HxHostDialogs::SetShownHook(
        [&](wxDialog& dialog)
        {
            if (dialog.GetId() == 400)
            {
                wxWindow* main = host->GetFrame()->GetWxFrame();
                const wxRect area = wxDisplay(0u).GetClientArea();
                // Until the window manager has given the frame the display's room.
                maximised =
                    WaitFor([&] { return main->GetSize().GetWidth() >= area.GetWidth() - 20; }, 5, Pump);
                LandweaveDialogTest::Settle();
                box = dialog.GetScreenRect();
                frame = main->GetScreenRect();
                if (LandweaveDialogTest::WantsScreenshot("about-box-over-the-frame"))
                {
                    setenv("LANDWEAVE_SCREENSHOT_FULL", "1", 1);
                    LandweaveDialogTest::Screenshot(dialog, "about-box-over-the-frame");
                    unsetenv("LANDWEAVE_SCREENSHOT_FULL");
                }
            }
            dialog.EndModal(wxID_OK);
        });
    host = std::make_unique<HxLandweaveHost>(DesktopTestParts(folders));
    const bool started = host->InitInstance();
    HxHostDialogs::SetShownHook({});
    ASSERT_TRUE(started);
    EXPECT_TRUE(maximised) << "frame " << frame.width << " x " << frame.height;
    ASSERT_FALSE(box.IsEmpty()) << "no about box";
    const wxPoint boxCentre(box.x + box.width / 2, box.y + box.height / 2);
    const wxPoint frameCentre(frame.x + frame.width / 2, frame.y + frame.height / 2);
    // The window manager's decorations may shift either a little.
    constexpr int Tolerance = 30;
    EXPECT_LE(std::abs(boxCentre.x - frameCentre.x), Tolerance)
        << "box centre " << boxCentre.x << ", frame centre " << frameCentre.x;
    EXPECT_LE(std::abs(boxCentre.y - frameCentre.y), Tolerance)
        << "box centre " << boxCentre.y << ", frame centre " << frameCentre.y;
    host->ExitInstance();
    host.reset();
    LandweaveDialogTest::Settle();
}

namespace
{
/// The program as a process of its own, started with `environment` added to the test's.
class Program
{
public:
    /// With `arguments` after the program's name and, when `errors` is given, its stderr written there.
    Program(const std::string& file, const std::vector<std::string>& environment,
            const std::vector<std::string>& arguments = {}, const std::string& errors = std::string())
    {
        std::vector<std::string> variables(environment);
        for (char** variable = environ; *variable != nullptr; ++variable)
            variables.emplace_back(*variable);
        std::vector<char*> envp;
        for (std::string& variable : variables)
            envp.push_back(variable.data());
        envp.push_back(nullptr);
        std::vector<std::string> words{file};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (!errors.empty())
            posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (::posix_spawn(&m_Pid, file.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
            m_Pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Program()
    {
        if (m_Pid > 0 && !Ended(0))
        {
            ::kill(m_Pid, SIGKILL);
            Ended(5);
        }
    }

    bool Started() const { return m_Pid > 0; }
    /// Whether the process ended within `seconds`.
    bool Ended(double seconds)
    {
        if (m_Ended)
            return true;
        WaitFor(
            [this]
            {
                if (::waitpid(m_Pid, &m_Status, WNOHANG) == m_Pid)
                    m_Ended = true;
                return m_Ended;
            },
            seconds);
        return m_Ended;
    }
    int WaitStatus() const { return m_Status; }

private:
    pid_t m_Pid = -1;
    int m_Status = 0;
    bool m_Ended = false;
};

/// Types `key` with the modifiers as the user does, to whichever window has the focus.
void Type(int key, int modifiers = wxMOD_NONE)
{
    wxUIActionSimulator keyboard;
    keyboard.Char(key, modifiers);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
}

/// Opens the menu of the menu bar whose mnemonic is `key` and answers whether it is open. A key typed
/// before the menu is open would go to the frame, so the next one waits for it; on a busy machine
/// the first Alt+key can be lost while a program just started takes the focus, so it is typed again.
bool OpenMenu(const XDisplay& display, int key)
{
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        Type(key, wxMOD_ALT);
        if (WaitFor([&] { return display.MenuShown(); }, 5))
            return true;
        Type(WXK_ESCAPE);
    }
    return false;
}
} // namespace

TEST(WindowManager, TheProgramEndsAtFileExitAfterACheckForUpdates)
{
    Openbox openbox;
    if (!openbox.Running())
        GTEST_SKIP() << "Skipped: " << openbox.Why() << ".";
    struct Case
    {
        const char* what;
        bool serverThere;
        /// The title of the box that the check shows, and the key that ends it.
        const char* box;
        int key;
    };
    const Case cases[] = {
        {"the check failed, its message answered", false, "Landweave", WXK_RETURN},
        {"the check cancelled while the service did not answer", true, "Checking for updates", WXK_ESCAPE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        HostFolders folders;
        WriteProfile(folders, "Landweave",
                     "AboutBoxAtStartup=0\nOpenFileDlgAtStartup=0\nCheckWeaveprojAssociation=0\n"
                     "CheckVersionOnline=NoCheck\n");
        LandweaveTest::LoopbackServer server(LandweaveTest::LoopbackServer::Mode::Silent);
        const std::string url =
            c.serverThere
                ? server.Url()
                : "http://127.0.0.1:" + std::to_string(LandweaveTest::LoopbackServer::ClosedPort()) +
                      "/version";
        Program program(LANDWEAVE_PROGRAM, {"LANDWEAVE_VERSION_SERVICE_URL=" + url,
                                            "LANDWEAVE_VERSION_SERVICE_TIMEOUT_MS=20000"});
        ASSERT_TRUE(program.Started());
        XDisplay display;
        Window frame = 0;
        ASSERT_TRUE(WaitFor(
            [&]
            {
                frame = display.Active();
                return frame != 0 && display.Title(frame) == "Landweave";
            },
            20))
            << display.Describe();

        // Help > Check for updates...; a key typed before the menu is open would go to the frame.
        EXPECT_TRUE(OpenMenu(display, 'h')) << "the Help menu did not open";
        Type('u');
        Window box = 0;
        EXPECT_TRUE(WaitFor(
            [&]
            {
                box = display.Active();
                return box != frame && display.Title(box) == c.box &&
                       (!c.serverThere || !server.RequestLines().empty());
            },
            15))
            << display.Describe();
        Type(c.key);
        EXPECT_TRUE(WaitFor([&] { return display.Active() == frame; }, 10)) << display.Describe();

        // File > Exit
        EXPECT_TRUE(OpenMenu(display, 'f')) << "the File menu did not open";
        Type('x');
        const bool ended = program.Ended(15);
        EXPECT_TRUE(ended) << "the program kept running after File > Exit; windows: " << display.Describe();
        if (ended)
        {
            EXPECT_TRUE(WIFEXITED(program.WaitStatus()) && WEXITSTATUS(program.WaitStatus()) == 0)
                << program.WaitStatus();
            // The profile is written as the program ends.
            EXPECT_NE(std::string::npos, LandweaveTest::ReadTextFile(folders.ProfileFile("Landweave"))
                                             .find("RasterMapCacheDirectory="));
        }
    }
}

// The desktop opens the project that its command line names by the bytes of the name: in a folder of
// a Latin-1 name (no UTF-8, which the toolkit's start would drop with a warning), and a UTF-8 name in
// the C locale of ssh sessions and services (which the toolkit's start reads byte by byte as Latin-1).
TEST(WindowManager, TheCommandLinesProjectOpensWhateverItsNameAndTheLocale)
{
    Openbox openbox;
    if (!openbox.Running())
        GTEST_SKIP() << "Skipped: " << openbox.Why() << ".";
    const struct
    {
        const char* what;
        std::string folder;
        std::string file; // without ".weaveproj", as the title shows it
        std::vector<std::string> environment;
    } cases[] = {
        {"a Latin-1 folder", "caf\xe9", "land-systems", {}},
        {"a Greek and Chinese name in the C locale",
         "\xce\x95\xce\xbb\xce\xbb\xce\xac\xce\xb4\xce\xb1",
         "\xe5\x9c\xb0\xe5\x9b\xbe",
         {"LC_ALL=C", "LANG=", "LANGUAGE="}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        HostFolders folders;
        WriteProfile(folders, "Landweave",
                     "AboutBoxAtStartup=0\nOpenFileDlgAtStartup=0\nCheckWeaveprojAssociation=0\n");
        const std::filesystem::path folder = std::filesystem::path(folders.Scratch()) / c.folder;
        std::filesystem::create_directories(folder.parent_path());
        std::filesystem::copy(std::filesystem::path(LANDWEAVE_SAMPLES_DIR) / "land-systems", folder,
                              std::filesystem::copy_options::recursive);
        const std::filesystem::path project = folder / (c.file + ".weaveproj");
        if (c.file != "land-systems")
            std::filesystem::rename(folder / "land-systems.weaveproj", project);
        const std::string errors = folders.Scratch() + "/stderr.txt";
        Program program(LANDWEAVE_PROGRAM, c.environment, {project.string()}, errors);
        ASSERT_TRUE(program.Started());
        XDisplay display;
        const std::string title = "Landweave - " + c.file;
        EXPECT_TRUE(WaitFor([&] { return display.Title(display.Active()) == title; }, 60))
            << display.Describe() << "\n"
            << LandweaveTest::ReadTextFile(errors);
        EXPECT_EQ(std::string::npos, LandweaveTest::ReadTextFile(errors).find("couldn't be converted"))
            << LandweaveTest::ReadTextFile(errors);
    }
}

} // namespace HxWindowManagerGuiTests
