// The desktop program under a display: start-up with the stand-in product library and a prepared
// profile shows the frame and the about box, asks the association question when told to, and goes
// down again with exit code 0.

#include "HostGuiTestSupport.h"
#include "HostTestSupport.h"
#include "SimulationTestSupport.h"

#include "HxDesktopParts.h"
#include "HxFileAssociation.h"
#include "HxHelpViewer.h"
#include "HxHostDialogs.h"
#include "HxLandweaveHost.h"
#include "HxMainFrame.h"
#include "HxMainStatusBar.h"
#include "HxMainToolbar.h"
#include "HxSimulationDialogs.h"
#include "HxSimulationProgressDlg.h"

#include "HxLoopbackServer.h"
#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveLib/HxRedirect.h"
#include "LandweaveLib/HxSupportedDrivers.h"
#include "LandweaveLib/HxTimeUtil.h"
#include "LandweaveMFCUISDK/HxDirectoryBrowseCtrl.h"
#include "LandweaveMFCUISDK/HxErrorMessageDlg.h"
#include "LandweaveMFCUISDK/HxFileBrowseCtrl.h"
#include "LandweaveMFCUISDK/HxProfile.h"
#include "LandweaveMFCUISDK/HxSimulationClock.h"
#include "LandweaveMFCUISDK/HxTimeDialogs.h"
#include "LandweaveSDK/HxCommandLineModelWrapperBlock.h"
#include "LandweaveSDK/HxLandweaveProject.h"
#include "LandweaveSDK/HxOutputPort.h"
#include "LandweaveSDK/HxSimulationEngine.h"
#include "LandweaveTestSupport.h"

#include "../LandweaveMFCUISDK/HxDialogGuiSupport.h"
#include "../LandweaveMFCUISDK/HxToolkitLog.h"

#include <boost/algorithm/string/replace.hpp>
#include <boost/filesystem/operations.hpp>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/display.h>
#include <wx/gauge.h>
#include <wx/listbox.h>
#include <wx/mdi.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/scrolwin.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <thread>

#include <signal.h>

namespace HxLandweaveGuiTests
{

using namespace HostTest;
using LandweaveDialogTest::Screenshot;
using LandweaveDialogTest::Settle;
using ::testing::HasSubstr;

namespace
{
/// The text of the child window `id` of `dialog`; empty when it has none.
std::string TextOf(wxWindow& dialog, int id)
{
    wxWindow* child = dialog.FindWindow(id);
    return child != nullptr ? child->GetLabel().ToStdString(wxConvUTF8) : std::string();
}

class DesktopTest : public ::testing::Test
{
protected:
    DesktopTest()
    {
        folders.AddLibrary("ProjectInfo.so", "ProjectInfo.so");
        folders.AddLibrary("XmlValidation.so", "XmlValidation.so");
        folders.AddSchema();
    }

    ~DesktopTest() override
    {
        HxHostDialogs::SetShownHook({});
        if (host)
        {
            host->ExitInstance();
            Settle();
        }
    }

    /// The desktop's parts, except the program's folder (ours) and the language resources (the
    /// test program's folder has none).
    HxHostParts Parts()
    {
        HxHostParts parts = DesktopTestParts(folders);
        return parts;
    }

    /// The dialogs shown, by window id, with what the hook saw of them.
    struct Shown
    {
        int id;
        std::string text;
        bool frameShown;
        std::string caption;
    };

    HostFolders folders;
    LandweaveTest::ScriptedMessageBoxes boxes;
    std::unique_ptr<HxLandweaveHost> host;
    std::vector<Shown> shown;
};

TEST_F(DesktopTest, StartsShowsTheFrameAndTheAboutBoxAndExitsWithZero)
{
    WriteProfile(folders, "Landweave",
                 "AboutBoxAtStartup=1\nOpenFileDlgAtStartup=0\nCheckWeaveprojAssociation="
                 "0\nValidateLandweaveProjectFiles=1\n");
    HxHostDialogs::SetShownHook(
        [this](wxDialog& dialog)
        {
            HxHostFrame* frame = host->GetFrame();
            shown.push_back(
                {dialog.GetId(), TextOf(dialog, 1003),
                 frame != nullptr && frame->GetWxFrame() != nullptr && frame->GetWxFrame()->IsShown(),
                 dialog.GetTitle().ToStdString(wxConvUTF8)});
            Settle();
            Screenshot(dialog, "about-box");
            dialog.EndModal(wxID_OK);
        });
    host = std::make_unique<HxLandweaveHost>(Parts());
    ASSERT_TRUE(host->InitInstance());

    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].id, 400);
    EXPECT_EQ(shown[0].text.rfind("LANDWEAVE\xC2\xAE version 0.0.0-new_framework", 0), 0u) << shown[0].text;
    EXPECT_TRUE(shown[0].frameShown);
    EXPECT_EQ(shown[0].caption, "About Landweave");
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;

    wxMDIParentFrame* frame = host->GetFrame()->GetWxFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->IsShown());
    EXPECT_EQ(frame->GetTitle(), "Landweave");
    wxMenuBar* menus = frame->GetMenuBar();
    ASSERT_NE(menus, nullptr);
    EXPECT_EQ(menus->GetMenuCount(), 5u); // File, Simulation, View, Window, Help
    EXPECT_EQ(menus->GetMenu(0)->FindChildItem(HxMainFrame::MenuId(57600)), nullptr);
    EXPECT_EQ(menus->GetMenu(0)->FindChildItem(HxMainFrame::MenuId(32779)), nullptr);
    EXPECT_NE(menus->GetMenu(0)->FindChildItem(HxMainFrame::MenuId(57601)), nullptr);
    EXPECT_NE(menus->GetMenu(4)->FindChildItem(HxMainFrame::MenuId(57664)), nullptr);
    Settle();
    Screenshot(*frame, "frame");

    // The browse controls offer the raster drivers' formats.
    const std::string drivers = LandweaveLib::MapData::HxSupportedDrivers::Instance().GetFileFilter(false);
    ASSERT_GT(drivers.size(), 2u);
    EXPECT_EQ(LandweaveMFCUISDK::Controls::HxFileBrowseCtrl::GetRasterMapReadFilter(),
              drivers.substr(0, drivers.size() - 1));

    // Closing the frame the way the user does hands it back to the host.
    frame->Close();
    Settle();
    EXPECT_EQ(host->GetFrame(), nullptr);
    EXPECT_EQ(host->ExitInstance(), 0);
    host.reset();
    EXPECT_EQ(ProfileValue(LandweaveTest::ReadTextFile(folders.ProfileFile("Landweave")),
                           "ValidateLandweaveProjectFiles"),
              "1");
}

TEST_F(DesktopTest, TheAssociationQuestionRegistersAndRemembersTheAnswer)
{
    WriteProfile(folders, "Landweave", "AboutBoxAtStartup=0\nOpenFileDlgAtStartup=0\n");
    HxHostDialogs::SetShownHook(
        [this](wxDialog& dialog)
        {
            auto* question = dynamic_cast<HxAssociateWeaveprojDlg*>(&dialog);
            ASSERT_NE(question, nullptr);
            shown.push_back({dialog.GetId(), question->GetMessageText(), false, std::string()});
            auto* dontAsk = dynamic_cast<wxCheckBox*>(dialog.FindWindow(1094));
            ASSERT_NE(dontAsk, nullptr);
            EXPECT_EQ(dontAsk->GetLabel(), "Don't ask me again");
            dontAsk->SetValue(true);
            Settle();
            Screenshot(dialog, "association");
            dialog.EndModal(wxID_OK);
        });
    host = std::make_unique<HxLandweaveHost>(Parts());
    ASSERT_TRUE(host->InitInstance());

    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].id, 233);
    EXPECT_EQ(shown[0].text,
              "Landweave project files (*.weaveproj) are not associated with this version of "
              "Landweave.\nWould you like to associate these files, such that you can open them by "
              "double clicking?");
    EXPECT_EQ(ProfileValue(LandweaveTest::ReadTextFile(folders.ProfileFile("Landweave")),
                           "CheckWeaveprojAssociation"),
              "1");
    EXPECT_TRUE(HxFileAssociation::IsAssociated(HxFileAssociation::Locations::FromEnvironment(),
                                                folders.ProgramFolder() + "/Landweave"));
}

/// The modal dialog shown now, or null.
wxDialog* ModalDialog()
{
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog != nullptr && dialog->IsModal())
            return dialog;
    return nullptr;
}

/// Answers every modal dialog, as soon as it is shown, with `answer`, until it goes.
class ModalAnswers
{
public:
    explicit ModalAnswers(std::function<void(wxDialog&)> answer) : m_Answer(std::move(answer)) { Poll(); }
    ~ModalAnswers()
    {
        *m_Stop = true;
        Settle();
    }

private:
    void Poll()
    {
        std::shared_ptr<bool> stop = m_Stop;
        LandweaveDialogTest::Later(20,
                                   [this, stop]
                                   {
                                       if (*stop)
                                           return;
                                       if (wxDialog* dialog = ModalDialog(); dialog != m_Last)
                                       {
                                           m_Last = dialog;
                                           if (dialog != nullptr)
                                               m_Answer(*dialog);
                                       }
                                       Poll();
                                   });
    }

    std::function<void(wxDialog&)> m_Answer;
    std::shared_ptr<bool> m_Stop = std::make_shared<bool>(false);
    wxDialog* m_Last = nullptr;
};

TEST_F(DesktopTest, TheProductLibraryAsksAboutTheVersionCheckAndAnnouncesANewerRelease)
{
    struct Case
    {
        const char* what;
        const char* storedChoice; // empty: none stored yet
        int button;               // the question's button pressed
        bool always;              // "Always use this option" ticked
        std::vector<int> dialogs; // the dialogs shown, in order
        bool asksTheService;
        const char* savedChoice;
    };
    const Case cases[] = {
        {"first start, yes", "", 8247, false, {8244, 9236}, true, "DoCheck"},
        {"first start, always no", "", 8246, true, {8244}, false, "NoCheck"},
        {"always check", "DoCheck", 0, false, {9236}, true, "DoCheck"},
        {"never check", "NoCheck", 0, false, {}, false, "NoCheck"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        HostFolders caseFolders;
        caseFolders.AddLibrary("ProjectInfo.so", "ProjectInfo.so");
        caseFolders.AddLibrary("XmlValidation.so", "XmlValidation.so");
        caseFolders.AddSchema();
        EnvironmentVariable checkOn("LANDWEAVE_NO_ONLINE_VERSION_CHECK", "");
        LandweaveTest::LoopbackServer service(LandweaveTest::LoopbackServer::Mode::Answer, "99.0.0\n");
        EnvironmentVariable serviceUrl("LANDWEAVE_VERSION_SERVICE_URL", service.Url());
        std::string profile = "AboutBoxAtStartup=0\nOpenFileDlgAtStartup=0\nCheckWeaveprojAssociation=0\n";
        if (*c.storedChoice != '\0')
            profile += std::string("CheckVersionOnline=") + c.storedChoice + "\n";
        WriteProfile(caseFolders, "Landweave", profile);

        std::vector<int> dialogs;
        std::string heading;
        {
            ModalAnswers answers(
                [&](wxDialog& dialog)
                {
                    dialogs.push_back(dialog.GetId());
                    if (dialog.GetId() == 8244)
                    {
                        static_cast<wxCheckBox*>(dialog.FindWindow(8248))->SetValue(c.always);
                        LandweaveDialogTest::QueueButton(dialog, c.button);
                    }
                    else
                    {
                        heading = TextOf(dialog, 8243);
                        dialog.EndModal(wxID_OK);
                    }
                });
            HxLandweaveHost started(DesktopTestParts(caseFolders));
            ASSERT_TRUE(started.InitInstance());
            if (c.asksTheService)
            {
                EXPECT_TRUE(LandweaveDialogTest::PumpUntil(
                    [&dialogs] { return std::find(dialogs.begin(), dialogs.end(), 9236) != dialogs.end(); }));
            }
            Settle();
            started.ExitInstance();
            Settle();
        }
        EXPECT_EQ(c.dialogs, dialogs);
        if (c.asksTheService)
        {
            EXPECT_EQ("A new version of Landweave is available!", heading);
        }
        EXPECT_EQ(c.asksTheService, !service.RequestLines().empty());
        EXPECT_EQ(c.savedChoice,
                  ProfileValue(LandweaveTest::ReadTextFile(caseFolders.ProfileFile("Landweave")),
                               "CheckVersionOnline"));
    }
}

/// Yields until `done` answers true or about five seconds have passed.
bool SettleUntil(const std::function<bool()>& done)
{
    for (int i = 0; i < 500 && !done(); ++i)
    {
        wxTheApp->Yield(true);
        wxMilliSleep(10);
    }
    return done();
}

class DesktopProjectTest : public DesktopTest
{
protected:
    /// The template project naming the test plug-in with windows, in the scratch folder.
    std::string ProjectFile()
    {
        folders.AddLibrary("HostTestUiWindows.so", "HostTestUiWindows.so");
        std::string text = LandweaveTest::ReadTextFile(std::string(LANDWEAVE_TEST_DATA_DIR) +
                                                       "/projects/host-template/host-template.weaveproj");
        boost::algorithm::replace_first(text, "HostTestUi.dll", "HostTestUiWindows.dll");
        boost::filesystem::create_directories(folders.Scratch() + "/Legends");
        const std::string file = folders.Scratch() + "/gui.weaveproj";
        LandweaveTest::WriteTextFile(file, text);
        return file;
    }

    HxMainFrame& Frame() { return *dynamic_cast<HxMainFrame*>(host->GetFrame()); }

    HxSimulationEngine& Engine() { return host->GetProject()->GetSimulationEngine(); }
    bool Idle() { return Engine().m_RunState.Equals(HxSimulationRunState::EIdle); }
    HxSimulationProgressDlg& Box() { return Frame().GetProgressBox(); }

    /// The command `id` as the menu or the tool bar sends it.
    void Command(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(&Frame());
        Frame().GetEventHandler()->ProcessEvent(event);
    }

    std::size_t ChildFrames()
    {
        // The toolkit may parent the child frames to the frame or to its client window.
        std::size_t count = 0;
        for (wxWindow* parent :
             {static_cast<wxWindow*>(&Frame()), static_cast<wxWindow*>(Frame().GetClientWindow())})
        {
            if (parent == nullptr)
                continue;
            for (wxWindow* child : parent->GetChildren())
                count += dynamic_cast<wxMDIChildFrame*>(child) != nullptr ? 1 : 0;
        }
        return count;
    }
};

TEST_F(DesktopProjectTest, OpensTheCommandLinesProjectSavesClosesAndOpensItAgain)
{
    WriteProfile(folders, "Landweave",
                 "AboutBoxAtStartup=0\nOpenFileDlgAtStartup=0\nCheckWeaveprojAssociation=0\n");
    const std::string file = ProjectFile();
    HxHostParts parts = Parts();
    parts.commandLine = [file]
    {
        return file;
    };
    LandweaveDialogTest::ToolkitWarnings warnings;
    host = std::make_unique<HxLandweaveHost>(parts);
    ASSERT_TRUE(host->InitInstance());

    HxProjectLifeCycle& lifeCycle = Frame().GetLifeCycle();
    ASSERT_TRUE(SettleUntil([&] { return !lifeCycle.IsOpening(); }));
    ASSERT_TRUE(lifeCycle.IsReady()) << (boxes.boxes.empty() ? std::string() : boxes.boxes[0].text);
    EXPECT_EQ(Frame().GetTitle(), "Landweave - gui");
    EXPECT_EQ(Frame().GetStatusBar()->GetStatusText(0), "Done");
    EXPECT_EQ(ChildFrames(), 1u);
    Settle();
    Screenshot(Frame(), "project-open");
    // The plug-in's window is laid out on its page before anything draws.
    EXPECT_THAT(warnings.Messages(), ::testing::IsEmpty());

    // Saving writes the project as it was read.
    host->GetProject()->SetModified();
    lifeCycle.OnSaveProject();
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_FALSE(host->GetProject()->IsModified());
    const std::string saved = LandweaveTest::ReadTextFile(file);
    EXPECT_THAT(saved, ::testing::HasSubstr("HostTestUiWindows.dll"));

    // Closing deletes the plug-in's window before its library goes; opening again builds a fresh one.
    ASSERT_TRUE(lifeCycle.CloseProject());
    EXPECT_EQ(ChildFrames(), 0u);
    EXPECT_EQ(Frame().GetTitle(), "Landweave");
    Frame().OpenProject(LandweaveLib::File::HxFileName(file));
    ASSERT_TRUE(SettleUntil([&] { return !lifeCycle.IsOpening(); }));
    ASSERT_TRUE(lifeCycle.IsReady());
    EXPECT_EQ(ChildFrames(), 1u);
    host->GetProject()->SetModified();
    lifeCycle.OnSaveProject();
    EXPECT_EQ(LandweaveTest::ReadTextFile(file), saved);

    // Closing the application with an unchanged project asks nothing.
    Frame().Close();
    Settle();
    EXPECT_EQ(host->GetFrame(), nullptr);
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(host->ExitInstance(), 0);
    host.reset();
}

/// Clicks into `window` at (x, y) through its handlers.
void Click(wxWindow& window, int x, int y)
{
    for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP})
    {
        wxMouseEvent event(type);
        event.SetPosition(wxPoint(x, y));
        event.SetEventObject(&window);
        window.GetEventHandler()->ProcessEvent(event);
    }
}

/// The names of the shown pages among the children of `content`.
std::vector<std::string> ShownPages(wxWindow& content)
{
    std::vector<std::string> shown;
    for (wxWindow* page : content.GetChildren())
        if (page->IsShown() && !page->IsTopLevel())
            shown.push_back(page->GetName().ToStdString(wxConvUTF8));
    return shown;
}

class DesktopSampleTest : public DesktopProjectTest
{
protected:
    /// A copy of the land-system sample's project, legends and maps in the scratch folder, with
    /// the model block's and the user interface's libraries in the program folder.
    std::string SampleCopy(const std::string& name = "land-systems")
    {
        if (!boost::filesystem::exists(folders.ProgramFolder() + "/ParceliaUI.so"))
        {
            folders.AddLibrary("ParceliaModel.so", "ParceliaModel.so");
            folders.AddLibrary("ParceliaUI.so", "ParceliaUI.so");
        }
        const std::filesystem::path sample = std::filesystem::path(LANDWEAVE_SAMPLES_DIR) / "land-systems";
        const std::filesystem::path copy = std::filesystem::path(folders.Scratch()) / name;
        std::filesystem::create_directories(copy);
        std::filesystem::copy_file(sample / "land-systems.weaveproj", copy / "land-systems.weaveproj");
        for (const char* folder : {"Legends", "maps"})
            std::filesystem::copy(sample / folder, copy / folder, std::filesystem::copy_options::recursive);
        return (copy / "land-systems.weaveproj").string();
    }

    /// The plug-in's MDI child titled `title`, or null.
    wxMDIChildFrame* ChildFrame(const std::string& title)
    {
        for (wxWindow* parent :
             {static_cast<wxWindow*>(&Frame()), static_cast<wxWindow*>(Frame().GetClientWindow())})
        {
            if (parent == nullptr)
                continue;
            for (wxWindow* child : parent->GetChildren())
            {
                auto* frame = dynamic_cast<wxMDIChildFrame*>(child);
                if (frame != nullptr && frame->GetTitle() == wxString::FromUTF8(title))
                    return frame;
            }
        }
        return nullptr;
    }

    /// Starts the desktop on the project `file` and waits until it is ready and the first update ran.
    void StartWith(const std::string& file)
    {
        WriteProfile(folders, "Landweave",
                     "AboutBoxAtStartup=0\nOpenFileDlgAtStartup=0\nCheckWeaveprojAssociation=0\n");
        HxHostParts parts = Parts();
        parts.commandLine = [file]
        {
            return file;
        };
        host = std::make_unique<HxLandweaveHost>(parts);
        ASSERT_TRUE(host->InitInstance());
        ASSERT_TRUE(Ready());
    }

    /// The project was opened, its user interface built and the update after opening ran, its box
    /// hidden again (the engine is idle a moment before the window thread hears of it).
    bool Ready()
    {
        return SettleUntil([&] { return !Frame().GetLifeCycle().IsOpening(); }) &&
               Frame().GetLifeCycle().IsReady() && SettleUntil([&] { return Idle() && !Box().IsShown(); });
    }

    /// Runs the window thread until the run has ended: idle, the box hidden, the frame enabled.
    bool RunEnded()
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (!(Idle() && !Box().IsShown() && Frame().wxWindow::IsEnabled()) &&
               std::chrono::steady_clock::now() < until)
        {
            wxTheApp->Yield(true);
            wxMilliSleep(5);
        }
        return Idle() && !Box().IsShown() && Frame().wxWindow::IsEnabled();
    }

    /// The boxes shown apart from the land-system plug-in's message at the end of a run.
    std::vector<std::string> OtherBoxes() const
    {
        std::vector<std::string> texts;
        for (const auto& box : boxes.boxes)
            if (box.text.rfind("Model run complete", 0) != 0)
                texts.push_back(box.text);
        return texts;
    }
};

TEST_F(DesktopSampleTest, OpensACopyOfTheLandSystemSampleShowsItsMainWindowAndClosesWithoutAQuestion)
{
    WriteProfile(folders, "Landweave",
                 "AboutBoxAtStartup=0\nOpenFileDlgAtStartup=0\nCheckWeaveprojAssociation=0\n");
    const std::filesystem::path checkout = std::filesystem::path(LANDWEAVE_SAMPLES_DIR) / "land-systems";
    const std::set<std::string> checkoutBefore = Listing(checkout);
    const std::string file = SampleCopy();
    const std::filesystem::path copy = std::filesystem::path(file).parent_path();
    HxHostParts parts = Parts();
    parts.commandLine = [file]
    {
        return file;
    };
    host = std::make_unique<HxLandweaveHost>(parts);
    ASSERT_TRUE(host->InitInstance());

    HxProjectLifeCycle& lifeCycle = Frame().GetLifeCycle();
    ASSERT_TRUE(SettleUntil([&] { return !lifeCycle.IsOpening(); }));
    ASSERT_TRUE(lifeCycle.IsReady()) << (boxes.boxes.empty() ? std::string() : boxes.boxes[0].text);
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
    EXPECT_EQ(Frame().GetTitle(), "Landweave - land-systems");
    // Initialising the block prepared its working folder inside the copied project's folder (the
    // sample's single-folder mode names it without making it); the checkout got nothing.
    using WorkingFolderPort = HxOutputPort<LandweaveLib::File::HxFileName>;
    auto* working = dynamic_cast<WorkingFolderPort*>(
        host->GetProject()->GetModelController().FindOutputPort("CurrentWorkingDirectory", "Parcelia"));
    ASSERT_NE(working, nullptr);
    EXPECT_EQ(std::filesystem::path(working->GetValue().GetNative()).lexically_normal(),
              (copy / "work").lexically_normal());
    EXPECT_EQ(Listing(checkout), checkoutBefore);

    wxMDIChildFrame* window = ChildFrame("Main window");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(ChildFrames(), 1u);
    EXPECT_FALSE(window->HasFlag(wxCLOSE_BOX));
    auto* bar = FindBelow<wxNotebook>(*window);
    auto* content = FindBelow<wxScrolledWindow>(*window);
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(content, nullptr);
    ASSERT_EQ(bar->GetPageCount(), 4u);
    const std::vector<std::string> groups = {"Application characteristics", "Regression analysis",
                                             "Model parameters", "Results and postprocessing"};
    for (std::size_t group = 0; group < groups.size(); ++group)
        EXPECT_EQ(bar->GetPageText(group).ToStdString(wxConvUTF8), groups[group]);
    std::size_t pages = 0;
    for (wxWindow* page : content->GetChildren())
        pages += page->IsTopLevel() ? 0 : 1;
    EXPECT_EQ(pages, 13u);
    EXPECT_EQ(bar->GetSelection(), 0);
    EXPECT_EQ(ShownPages(*content), std::vector<std::string>{"SuitabilityLayersDialog"});
    Settle();
    Screenshot(Frame(), "sample-main-window");

    // The third icon of the first group shows its page; the last group's tab shows its only page.
    Click(*bar->GetPage(0), 60, 2 * 88 + 40);
    Settle();
    EXPECT_EQ(ShownPages(*content), std::vector<std::string>{"ExclusionLayersDialog"});
    bar->SetSelection(3);
    Settle();
    EXPECT_EQ(ShownPages(*content), std::vector<std::string>{"LandUseMapsDialog"});
    Settle();
    Screenshot(Frame(), "sample-land-use-maps");

    // Nothing changed: closing the program asks no question and leaves the project file as it was.
    const std::string before = LandweaveTest::ReadTextFile(file);
    EXPECT_FALSE(host->GetProject()->IsModified());
    Frame().Close();
    Settle();
    EXPECT_EQ(host->GetFrame(), nullptr);
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
    EXPECT_EQ(LandweaveTest::ReadTextFile(file), before);
    EXPECT_EQ(host->ExitInstance(), 0);
    host.reset();
    EXPECT_EQ(Listing(checkout), checkoutBefore);
}

// Projects in folders whose names are not UTF-8 (Latin-1 folders from an old archive): File > Open
// opens one, Save As writes it into another, and both stay recent files, after the program's end too.
TEST_F(DesktopSampleTest, ProjectsInFoldersOfNamesThatAreNotUtf8OpenSaveAsAndStayRecent)
{
    const std::string plain = SampleCopy();
    const std::string latin1 = SampleCopy("caf\xe9");
    const std::string results = folders.Scratch() + "/r\xe9sultats";
    boost::filesystem::create_directory(results);
    const std::string copy = results + "/copie \xe9t\xe9.weaveproj";
    StartWith(plain);

    boxes.ChooseFile(latin1);
    Command(HxMainFrame::MenuId(HxMainFrame::IdOpenProject));
    ASSERT_TRUE(Ready()) << (boxes.boxes.empty() ? std::string() : boxes.boxes[0].text);
    EXPECT_EQ(host->GetProject()->GetFileName().GetString(), latin1);
    EXPECT_EQ(Frame().GetTitle(), "Landweave - land-systems");

    boxes.ChooseFile(copy);
    Command(HxMainFrame::MenuId(HxMainFrame::IdSaveProjectAs));
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
    ASSERT_TRUE(boost::filesystem::exists(copy));
    EXPECT_EQ(host->GetProject()->GetFileName().GetString(), copy);
    // Its maps are named relative to where it now lies, each byte that is no UTF-8 as the character
    // that stands for it in the UTF-8 text of the file.
    EXPECT_THAT(LandweaveTest::ReadTextFile(copy),
                HasSubstr("<Filename>../caf\xf4\x80\x83\xa9/maps/elevation.asc<"));
    EXPECT_EQ(host->GetRecentFiles(), (std::vector<std::string>{copy, latin1, plain}));
    boxes.ChooseFile(copy);
    Command(HxMainFrame::MenuId(HxMainFrame::IdOpenProject));
    ASSERT_TRUE(Ready()) << (boxes.boxes.empty() ? std::string() : boxes.boxes[0].text);
    EXPECT_EQ(host->GetProject()->GetLegendsDirectory(),
              boost::filesystem::path(folders.Scratch()) / "caf\xe9/Legends");

    Frame().Close();
    Settle();
    EXPECT_EQ(host->ExitInstance(), 0);
    host.reset();
    const LandweaveMFCUISDK::HxProfile profile("Landweave");
    EXPECT_EQ(profile.GetString("Recent File List", "File1", ""), copy);
    EXPECT_EQ(profile.GetString("Recent File List", "File2", ""), latin1);
}

// A name given on this machine is the bytes it is: a folder whose name holds a '\' (which a name
// stored in a project file reads as a separator) opens from the command line, from the open dialog
// and from the recent files, its maps and legends found inside it.
TEST_F(DesktopSampleTest,
       ProjectsInFoldersWhoseNamesHoldABackslashOpenFromTheCommandLineTheDialogAndTheRecentFiles)
{
    const std::string first = SampleCopy("lit\\xe9");
    const std::string second = SampleCopy("a\\b\\caf\xe9");
    StartWith(first);
    EXPECT_EQ(host->GetProject()->GetFileName().GetNative(), first);
    EXPECT_EQ(host->GetProject()->GetLegendsDirectory(),
              boost::filesystem::path(folders.Scratch()) / "lit\\xe9/Legends");

    boxes.ChooseFile(second);
    Command(HxMainFrame::MenuId(HxMainFrame::IdOpenProject));
    ASSERT_TRUE(Ready()) << (boxes.boxes.empty() ? std::string() : boxes.boxes[0].text);
    EXPECT_EQ(host->GetProject()->GetFileName().GetNative(), second);
    EXPECT_EQ(host->GetRecentFiles(), (std::vector<std::string>{second, first}));

    Command(HxMainFrame::MenuId(HxMainFrame::IdRecentFile) + 1);
    ASSERT_TRUE(Ready()) << (boxes.boxes.empty() ? std::string() : boxes.boxes[0].text);
    EXPECT_EQ(host->GetProject()->GetFileName().GetNative(), first);
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
}

TEST_F(DesktopSampleTest, ARunGoesOnUntouchedByClosingTheBusyBoxAndChoosingARecentFile)
{
    const std::string first = SampleCopy("first");
    const std::string second = SampleCopy("second");
    StartWith(first);
    // The second copy through File > Open: the first becomes the second recent file.
    boxes.ChooseFile(second);
    Command(HxMainFrame::MenuId(HxMainFrame::IdOpenProject));
    ASSERT_TRUE(Ready());
    ASSERT_EQ(host->GetRecentFiles(), (std::vector<std::string>{second, first}));
    const std::string secondBefore = LandweaveTest::ReadTextFile(second);
    const int recentFirst = HxMainFrame::MenuId(HxMainFrame::IdRecentFile) + 1;
    const auto recentEnabled = [&]
    {
        wxUpdateUIEvent update(recentFirst);
        update.SetEventObject(&Frame());
        Frame().ProcessWindowEvent(update);
        return update.GetSetEnabled() && update.GetEnabled();
    };
    EXPECT_TRUE(recentEnabled());

    // Run, then close the busy box the way a window manager does: the box and the disabled frame stay.
    Command(HxSimulationControl::ToolRunOfMode1);
    ASSERT_TRUE(SettleUntil([&] { return Box().IsShown(); }));
    ASSERT_FALSE(Idle());
    EXPECT_FALSE(Box().Close());
    EXPECT_TRUE(Box().IsShown());
    EXPECT_FALSE(Frame().wxWindow::IsEnabled());

    // The recent files follow the open command's rule; chosen all the same, the first copy does not
    // replace the project under the run, and No to a save question would have nothing to close.
    EXPECT_FALSE(recentEnabled());
    boxes.Answer(LandweaveLib::UI::IDNO);
    Command(recentFirst);
    EXPECT_THAT(OtherBoxes(), ::testing::ElementsAre(
                                  "Cannot close the project while the simulation is running.\nPlease stop "
                                  "the simulation and wait until the application is ready."));
    EXPECT_EQ(host->GetProject()->GetFileName().GetString(), second);

    // The run ends by itself; the process is alive, the second copy still open and its file unchanged.
    ASSERT_TRUE(RunEnded());
    EXPECT_EQ(Engine().GetSimulationTime(), Engine().GetSimulationEndTime());
    EXPECT_TRUE(Frame().GetLifeCycle().IsReady());
    EXPECT_EQ(host->GetProject()->GetFileName().GetString(), second);
    EXPECT_EQ(LandweaveTest::ReadTextFile(second), secondBefore);
    EXPECT_TRUE(recentEnabled());

    // Now the first copy replaces it, after No to the save question.
    boxes.boxes.clear();
    boxes.Answer(LandweaveLib::UI::IDNO);
    Command(recentFirst);
    EXPECT_THAT(OtherBoxes(), ::testing::ElementsAre("Would you like to save the changes you have made?"));
    ASSERT_TRUE(Ready());
    EXPECT_EQ(host->GetProject()->GetFileName().GetString(), first);
    EXPECT_EQ(LandweaveTest::ReadTextFile(second), secondBefore);
}

TEST_F(DesktopSampleTest, TheRunEndsAtTheEndTimeWhichTheClockShowsAndTheSavedProjectKeeps)
{
    const std::string file = SampleCopy();
    StartWith(file);
    const boost::posix_time::ptime start = Engine().GetSimulationTime();
    const boost::posix_time::ptime end = Engine().GetSimulationEndTime();
    ASSERT_LT(start, end);
    EXPECT_EQ(Frame().GetToolbar().GetClock().GetTime(), start);

    Command(HxSimulationControl::ToolRunOfMode1);
    ASSERT_TRUE(SettleUntil([&] { return Box().IsShown() || Idle(); }));
    ASSERT_TRUE(RunEnded());
    Settle();
    EXPECT_TRUE(OtherBoxes().empty()) << OtherBoxes()[0];
    EXPECT_EQ(Engine().GetSimulationTime(), end);
    EXPECT_EQ(Frame().GetToolbar().GetClock().GetTime(), end);
    LandweaveDialogTest::ScreenshotSettled(Frame().GetToolbar(), "clock-after-run");

    // Saved, the project holds the end time as its current time, and opens there again.
    Command(HxMainFrame::MenuId(HxMainFrame::IdSaveProject));
    EXPECT_THAT(LandweaveTest::ReadTextFile(file),
                HasSubstr("<currentTime>" +
                          LandweaveLib::TimeUtil::ConvertTimeToString(
                              end, LandweaveLib::TimeUtil::TimeFormatDateTime) +
                          "</currentTime>"));
    ASSERT_TRUE(Frame().GetLifeCycle().CloseProject());
    Frame().OpenProject(LandweaveLib::File::HxFileName(file));
    ASSERT_TRUE(Ready());
    EXPECT_EQ(Engine().GetSimulationTime(), end);
    EXPECT_EQ(Frame().GetToolbar().GetClock().GetTime(), end);
    EXPECT_TRUE(OtherBoxes().empty()) << OtherBoxes()[0];
}

TEST_F(DesktopSampleTest, RunIsRefusedWhileTheHeadlessRunnerRunsTheSameProjectAndRunsOnceThatIsKilled)
{
    const std::string file = SampleCopy();
    const std::filesystem::path copy = std::filesystem::path(file).parent_path();
    StartWith(file);
    const boost::posix_time::ptime start = Engine().GetSimulationTime();

    // landweave-run on the same project, held stopped once it has claimed the work folder, so that it
    // cannot end first.
    LandweaveLib::HxRedirect headless(true);
    ASSERT_NE(0, headless.StartChildProcess(BuiltFile("landweave-run"), {file}, copy.string()));
    const auto pid = static_cast<pid_t>(headless.GetGroupNr());
    const std::string lockFile = (copy / "work" / ".landweave.lock").string();
    const bool claimed =
        LandweaveTest::WaitForLockHolder(lockFile, pid, [&] { return headless.IsChildRunning() != 0; });
    ASSERT_EQ(0, ::kill(pid, SIGSTOP));
    ASSERT_TRUE(claimed) << headless.GetStdErrOutput();
    const std::string line = std::to_string(pid) + " ";

    // The tool bar's run is refused at once with the reason; nothing ran, nothing changed.
    Command(HxSimulationControl::ToolRunOfMode1);
    Settle();
    const std::string refusal = "Cannot run project '" + file + "': another run (process " +
                                std::to_string(pid) + ") uses its work folder '" +
                                std::filesystem::canonical(copy / "work").string() + "'.";
    EXPECT_THAT(OtherBoxes(), ::testing::ElementsAre(refusal));
    EXPECT_TRUE(Idle());
    EXPECT_FALSE(Box().IsShown());
    EXPECT_TRUE(Frame().wxWindow::IsEnabled());
    EXPECT_EQ(Engine().GetSimulationTime(), start);
    EXPECT_FALSE(host->GetProject()->IsModified());
    EXPECT_EQ(0u, LandweaveTest::ReadTextFile(lockFile).rfind(line, 0)) << "the runner's claim stays";

    // Killed, the runner leaves its lock file, which holds nothing: the run goes ahead, and its claim
    // ends with it.
    headless.TerminateChildProcess();
    ASSERT_FALSE(headless.IsChildRunning());
    boxes.boxes.clear();
    Command(HxSimulationControl::ToolRunOfMode1);
    ASSERT_TRUE(SettleUntil([&] { return Box().IsShown() || Idle(); }));
    ASSERT_TRUE(RunEnded());
    EXPECT_TRUE(OtherBoxes().empty()) << OtherBoxes()[0];
    EXPECT_EQ(Engine().GetSimulationTime(), Engine().GetSimulationEndTime());
    EXPECT_TRUE(SettleUntil([&] { return !std::filesystem::exists(lockFile); }));
}

TEST_F(DesktopProjectTest, WithoutAFileTheOpenDialogIsShownAtStartup)
{
    WriteProfile(folders, "Landweave",
                 "AboutBoxAtStartup=0\nOpenFileDlgAtStartup=1\nCheckWeaveprojAssociation=0\n");
    host = std::make_unique<HxLandweaveHost>(Parts());
    ASSERT_TRUE(host->InitInstance());
    ASSERT_EQ(boxes.filePrompts.size(), 1u);
    EXPECT_EQ(boxes.filePrompts[0].title, "Open project file");
    EXPECT_TRUE(boxes.filePrompts[0].open);
    EXPECT_FALSE(host->GetProject()->IsLoaded());
}

/// The template project opened from the command line, ready, with one yearly block whose passes
/// take `passMilliseconds`, from 2010 to the end time 2020.
class DesktopSimulationTest : public DesktopProjectTest
{
protected:
    void Open(int passMilliseconds)
    {
        WriteProfile(folders, "Landweave",
                     "AboutBoxAtStartup=0\nOpenFileDlgAtStartup=0\nCheckWeaveprojAssociation=0\n");
        const std::string file = ProjectFile();
        HxHostParts parts = Parts();
        parts.commandLine = [file]
        {
            return file;
        };
        host = std::make_unique<HxLandweaveHost>(parts);
        ASSERT_TRUE(host->InitInstance());
        ASSERT_TRUE(SettleUntil([&] { return !Frame().GetLifeCycle().IsOpening(); }));
        ASSERT_TRUE(Frame().GetLifeCycle().IsReady());
        // The update the life cycle asked for when the project became ready.
        ASSERT_TRUE(SettleUntil([&] { return Idle(); }));
        block = new SimulationTest::YearlyBlock("B");
        block->sleepMilliseconds = passMilliseconds;
        HxModelController& controller = host->GetProject()->GetModelController();
        controller.AddModelBlock(*block);
        controller.ConnectModel();
        Engine().SetSimulationEndTime(SimulationTest::Year(2020));
        Settle();
    }

    /// Idle again, the box hidden and the frame enabled, and what the passes posted handed over: a
    /// short run can end before its box is shown, and its passes' messages, posted before the engine
    /// is idle, wait for one more turn of the window thread's events.
    bool AtRest()
    {
        const auto rest = [&] { return Idle() && !Box().IsShown() && Frame().wxWindow::IsEnabled(); };
        if (!SettleUntil(rest))
            return false;
        wxTheApp->Yield(true);
        return rest();
    }

    SimulationTest::YearlyBlock* block = nullptr;
};

TEST_F(DesktopSimulationTest, DuringARunTheBusyBoxIsCentredAndTheFrameDisabledBothRestoredAtIdle)
{
    Open(60);
    // After each pass the tool bar's clock shows the pass's time.
    std::vector<std::string> clockAfterPass;
    host->GetProject()->GetModelController().m_UIStepDone.connect(
        [&](boost::posix_time::ptime time, HxModelController::ComputationPhase)
        {
            if (Frame().GetToolbar().GetClock().GetTime() != time)
                clockAfterPass.push_back(boost::posix_time::to_simple_string(time));
        });
    Command(HxSimulationControl::Run);
    ASSERT_TRUE(SettleUntil([&] { return Box().IsShown() && block->passes >= 2; }));
    EXPECT_FALSE(Frame().wxWindow::IsEnabled());
    EXPECT_TRUE(Box().wxWindow::IsEnabled());
    EXPECT_EQ(Box().GetMode(), 1);
    // The preferences change what a pass reads: not while a run goes on.
    Frame().GetMenuBar()->UpdateMenus();
    EXPECT_FALSE(Frame().GetMenuBar()->IsEnabled(HxMainFrame::MenuId(32784)));
    EXPECT_TRUE(Frame().GetMenuBar()->IsEnabled(HxMainFrame::MenuId(57670)));
    EXPECT_EQ(TextOf(Box(), HxSimulationProgressDlg::IDC_MESSAGE), "Simulation in progress, please wait...");
    EXPECT_TRUE(Box().FindWindow(HxSimulationProgressDlg::IDC_MESSAGE)->IsShown());
    EXPECT_FALSE(Box().FindWindow(HxSimulationProgressDlg::IDC_DETAILS)->IsShown());
    // A run can be stopped from the box.
    EXPECT_TRUE(Box().FindWindow(HxSimulationProgressDlg::IDC_STOP)->IsShown());
    EXPECT_TRUE(Box().FindWindow(HxSimulationProgressDlg::IDC_STOP)->IsEnabled());
    // Centred on the frame's client area.
    const wxRect client(Frame().ClientToScreen(wxPoint(0, 0)), Frame().GetClientSize());
    const wxRect box = Box().GetScreenRect();
    EXPECT_NEAR(box.x + box.width / 2, client.x + client.width / 2, 2);
    EXPECT_NEAR(box.y + box.height / 2, client.y + client.height / 2, 2);
    Settle();
    Screenshot(Box(), "progress-busy");

    ASSERT_TRUE(AtRest());
    Settle();
    // The display grab of one test process shows what the first grab saw: name one with
    // LANDWEAVE_SCREENSHOT_ONLY to look at it.
    Screenshot(Frame(), "progress-after-run");
    EXPECT_EQ(Engine().GetSimulationTime(), SimulationTest::Year(2020));
    EXPECT_EQ(block->passes, 10);
    Frame().GetMenuBar()->UpdateMenus();
    EXPECT_TRUE(Frame().GetMenuBar()->IsEnabled(HxMainFrame::MenuId(32784)));
    EXPECT_TRUE(clockAfterPass.empty()) << clockAfterPass[0];
    EXPECT_EQ(Frame().GetToolbar().GetClock().GetTime(), SimulationTest::Year(2020));
    // The last progress report ended its sequence: the status bar's gauge is empty.
    EXPECT_EQ(Frame().GetShownProgress(), std::make_pair(0, 0));
    EXPECT_EQ(Frame().GetMainStatusBar().GetGauge().GetValue(), 0);

    // The details hold the run's progress lines.
    Command(HxSimulationControl::ProgressDetails);
    Settle();
    ASSERT_TRUE(Box().IsShown());
    EXPECT_EQ(Box().GetMode(), 0);
    EXPECT_TRUE(Frame().wxWindow::IsEnabled());
    EXPECT_TRUE(Box().FindWindow(HxSimulationProgressDlg::IDC_DETAILS)->IsShown());
    EXPECT_FALSE(Box().FindWindow(HxSimulationProgressDlg::IDC_MESSAGE)->IsShown());
    EXPECT_THAT(Box().GetDetailsText(), HasSubstr("completed."));
    EXPECT_GT(Box().GetTotal(), 0u);
    Settle();
    Settle();
    Screenshot(Box(), "progress-details");

    // The next action puts the busy box back in its place; a reset ends at the start time.
    Command(HxSimulationControl::ToolReset);
    ASSERT_TRUE(AtRest());
    EXPECT_EQ(Engine().GetSimulationTime(), SimulationTest::Year(2010));
    EXPECT_EQ(Box().GetMode(), 1);
    EXPECT_EQ(Frame().GetToolbar().GetClock().GetTime(), SimulationTest::Year(2010));
}

// The busy box's title bar carries the program's name, which the program gives the message boxes
// at its start, as they carry it.
TEST_F(DesktopSimulationTest, TheBusyBoxCarriesTheProgramsNameInItsTitleBar)
{
    struct ProgramName
    {
        ProgramName() : previous(LandweaveLib::UI::GetApplicationName())
        {
            LandweaveLib::UI::SetApplicationName(HxHostDialogs::ApplicationName());
        }
        ~ProgramName() { LandweaveLib::UI::SetApplicationName(previous); }
        const std::string previous;
    } name;
    Open(60);
    Command(HxSimulationControl::Run);
    ASSERT_TRUE(SettleUntil([&] { return Box().IsShown() && block->passes >= 2; }));
    EXPECT_EQ(Box().GetMode(), 1);
    EXPECT_EQ(Box().GetTitle(), "Landweave");
    Screenshot(Box(), "progress-busy-title");
    ASSERT_TRUE(AtRest());
}

TEST_F(DesktopSimulationTest, DuringARunTheStatusBarCountsItsPassesAndShowsEachPassTime)
{
    using SimulationTest::Year;
    Open(120);
    Engine().SetSimulationEndTime(Year(2019));
    HxMainStatusBar& bar = Frame().GetMainStatusBar();
    const wxString before = bar.GetStatusText(0);

    // What the status bar shows right after each step pass, and the ends of the actions.
    struct Shown
    {
        std::pair<std::int32_t, std::int32_t> progress;
        int gauge;
        int range;
        bool gaugeShown;
        std::string text;
    };
    std::vector<Shown> afterPass;
    std::size_t stopAfter = 0;
    HxModelController& controller = host->GetProject()->GetModelController();
    controller.m_UIStepDone.connect(
        [&](boost::posix_time::ptime, HxModelController::ComputationPhase phase)
        {
            if (phase != HxModelController::EStep)
                return;
            const HxStatusGauge& gauge = Frame().GetMainStatusBar().GetGauge();
            afterPass.push_back({Frame().GetShownProgress(), gauge.GetValue(), gauge.GetRange(),
                                 gauge.IsShown(), bar.GetStatusText(0).ToStdString()});
            if (afterPass.size() == stopAfter)
                Command(HxSimulationControl::Stop);
        });
    std::vector<std::pair<boost::posix_time::ptime, bool>> ends;
    controller.m_UIRunDone.connect([&](boost::posix_time::ptime time, bool reached)
                                   { ends.emplace_back(time, reached); });
    const auto expectPasses = [&](int first, int count)
    {
        ASSERT_EQ(afterPass.size(), static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
        {
            const Shown& shown = afterPass[static_cast<std::size_t>(i)];
            EXPECT_EQ(shown.progress, std::make_pair(i + 1, count)) << i;
            EXPECT_EQ(shown.gauge, i + 1) << i;
            EXPECT_EQ(shown.range, count) << i;
            EXPECT_TRUE(shown.gaugeShown) << i;
            EXPECT_EQ(shown.text, std::to_string(first + i) + "-Jan-01") << i;
        }
    };

    // Nine passes to the end time 2019, each shown as it comes; then the bar is as it was.
    Command(HxSimulationControl::Run);
    ASSERT_TRUE(SettleUntil([&] { return afterPass.size() >= 4; }));
    bar.Refresh();
    Settle();
    Screenshot(Frame(), "status-bar-during-run");
    ASSERT_TRUE(AtRest());
    expectPasses(2011, 9);
    EXPECT_EQ(Frame().GetShownProgress(), std::make_pair(0, 0));
    EXPECT_EQ(bar.GetGauge().GetValue(), 0);
    EXPECT_FALSE(bar.GetGauge().IsShown());
    EXPECT_EQ(bar.GetStatusText(0), before);
    EXPECT_EQ(ends, (std::vector<std::pair<boost::posix_time::ptime, bool>>{{Year(2019), true}}));

    // From the start with a pause at 2014: four passes, and a run that got where it was asked to go.
    Command(HxSimulationControl::Reset);
    ASSERT_TRUE(AtRest());
    Frame().GetSimulationControl().GetPauseWatcher().SetPauseTimes({Year(2014)});
    afterPass.clear();
    ends.clear();
    Command(HxSimulationControl::ToolRun);
    ASSERT_TRUE(AtRest());
    expectPasses(2011, 4);
    EXPECT_EQ(ends, (std::vector<std::pair<boost::posix_time::ptime, bool>>{{Year(2014), true}}));

    // On from the pause, stopped by the user after the second of five passes: one end, not reached.
    afterPass.clear();
    ends.clear();
    stopAfter = 2;
    Command(HxSimulationControl::ToolRun);
    ASSERT_TRUE(AtRest());
    ASSERT_GE(afterPass.size(), 2u);
    EXPECT_LT(afterPass.size(), 5u);
    EXPECT_EQ(afterPass[0].progress, std::make_pair(1, 5));
    EXPECT_EQ(afterPass[0].text, "2015-Jan-01");
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_FALSE(ends[0].second);
    EXPECT_EQ(ends[0].first, Engine().GetSimulationTime());
    EXPECT_EQ(bar.GetStatusText(0), before);

    // A step shows the steps of its pass as before, and ends reached.
    ends.clear();
    Command(HxSimulationControl::Step);
    ASSERT_TRUE(AtRest());
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_TRUE(ends[0].second);
}

// The tool bar's Run of models of type 1 on the simulation worker: from the clock to the next pause
// or the end time, so that the clock never shows a time before the one it showed, short of a reset.
TEST_F(DesktopSimulationTest, TheToolBarsRunGoesOnFromTheClockToThePauseAndThenToTheEnd)
{
    using SimulationTest::Year;
    Open(0);
    HxSimulationClock& clock = Frame().GetToolbar().GetClock();
    // Every time the clock shows after a pass, the times that went back, and the resets shown.
    std::vector<int> shown;
    std::vector<std::string> backwards;
    int resets = 0;
    struct Listener
    {
        sigc::connection connection;
        ~Listener() { connection.disconnect(); }
    } listener;
    listener.connection = host->GetProject()->GetModelController().m_UIStepDone.connect(
        [&](boost::posix_time::ptime time, HxModelController::ComputationPhase phase)
        {
            if (phase == HxModelController::EReset)
                ++resets;
            else if (!shown.empty() && time.date().year() < shown.back())
                backwards.push_back(boost::posix_time::to_simple_string(time));
            shown.push_back(time.date().year());
        });
    // Whatever the opening queued has run and been shown: the model is at its start, and the pause
    // is the watcher's. The reset's pass reaches the window thread after the engine is idle again.
    Command(HxSimulationControl::Reset);
    ASSERT_TRUE(AtRest());
    ASSERT_TRUE(SettleUntil([&] { return resets == 1; }));
    shown.clear();
    Frame().GetSimulationControl().GetPauseWatcher().SetPauseTimes({Year(2015)});
    const auto act = [&](int command)
    {
        if (!Frame().GetSimulationControl().IsEnabled(command))
            return false;
        Command(command);
        return AtRest();
    };

    ASSERT_TRUE(act(HxSimulationControl::ToolRunOfMode1));
    EXPECT_EQ(Engine().GetSimulationTime(), Year(2015));
    EXPECT_EQ(clock.GetTime(), Year(2015));
    ASSERT_TRUE(act(HxSimulationControl::ToolRunOfMode1));
    EXPECT_EQ(Engine().GetSimulationTime(), Year(2020));
    EXPECT_EQ(clock.GetTime(), Year(2020));
    EXPECT_EQ(shown, (std::vector<int>{2011, 2012, 2013, 2014, 2015, 2016, 2017, 2018, 2019, 2020}));

    // Reset, Step, Run to the pause, Step, Run to the end.
    shown.clear();
    for (int command : {HxSimulationControl::ToolReset, HxSimulationControl::ToolStep,
                        HxSimulationControl::ToolRunOfMode1, HxSimulationControl::ToolStep,
                        HxSimulationControl::ToolRunOfMode1})
        ASSERT_TRUE(act(command)) << command;
    EXPECT_EQ(shown, (std::vector<int>{2010, 2011, 2012, 2013, 2014, 2015, 2016, 2017, 2018, 2019, 2020}));
    EXPECT_EQ(clock.GetTime(), Year(2020));
    EXPECT_TRUE(backwards.empty()) << backwards[0];
    LandweaveDialogTest::ScreenshotSettled(Frame().GetToolbar(), "tool-bar-run-at-the-end");

    // At the end time Run starts the model over from its start, up to the pause.
    shown.clear();
    ASSERT_TRUE(act(HxSimulationControl::ToolRunOfMode1));
    EXPECT_EQ(shown, (std::vector<int>{2010, 2011, 2012, 2013, 2014, 2015}));
    EXPECT_EQ(clock.GetTime(), Year(2015));
    EXPECT_TRUE(backwards.empty()) << backwards[0];
}

// A step of a quick model shows the busy box and hides it again before the toolkit has mapped it:
// the map that arrives afterwards leaves it hidden, and the next run shows it again.
TEST_F(DesktopSimulationTest, ABusyBoxHiddenBeforeItWasMappedStaysHiddenAndShowsAtTheNextRun)
{
    Open(0);
    for (int i = 0; i < 10; ++i)
    {
        Box().Show(true);
        Box().Show(false);
        Settle();
        EXPECT_FALSE(Box().IsShown()) << i;
        EXPECT_TRUE(Frame().wxWindow::IsEnabled()) << i;
    }
    Box().Show(true);
    Settle();
    EXPECT_TRUE(Box().IsShown());
    EXPECT_FALSE(Frame().wxWindow::IsEnabled());
    Box().Show(false);
    Settle();
    EXPECT_FALSE(Box().IsShown());

    block->sleepMilliseconds = 60;
    Command(HxSimulationControl::ToolRun);
    EXPECT_TRUE(SettleUntil([&] { return Box().IsShown() && block->passes >= 1; }));
    EXPECT_TRUE(AtRest());
}

TEST_F(DesktopSimulationTest, TheBoxsStopButtonStopsTheRunThroughTheHostsEngineRequest)
{
    Open(60);
    Command(HxSimulationControl::ToolRun);
    ASSERT_TRUE(SettleUntil([&] { return Box().IsShown() && block->passes >= 1; }));
    wxCommandEvent click(wxEVT_BUTTON, HxSimulationProgressDlg::IDC_STOP);
    Box().GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(TextOf(Box(), HxSimulationProgressDlg::IDC_MESSAGE), "Stopping simulation, please wait...");
    EXPECT_FALSE(Box().FindWindow(HxSimulationProgressDlg::IDC_STOP)->IsEnabled());
    ASSERT_TRUE(AtRest());
    EXPECT_LT(Engine().GetSimulationTime(), SimulationTest::Year(2020));

    // Stopping a run that has already ended changes nothing.
    Command(HxSimulationControl::Stop);
    EXPECT_TRUE(Idle());
    EXPECT_FALSE(Box().IsShown());
}

/// A block whose computation runs the stand-in program, which sleeps far longer than a test runs
/// and writes its process id to `pidFile`.
class SleepingProgramBlock : public HxCommandLineModelWrapperBlock<HxElementaryModelBlock>
{
public:
    SleepingProgramBlock(const std::string& id, const std::string& folder)
        : HxCommandLineModelWrapperBlock<HxElementaryModelBlock>(id), pidFile(folder + "/program.pid")
    {
        m_WorkingDirectory.GetValue() = LandweaveLib::File::HxFileName(folder);
    }

    int GetVersion() const override { return 1; }
    const char* GetTypeName() const override { return "SleepingProgramBlock"; }
    const char* GetLibraryName() const override { return "HostTestModel.dll"; }
    boost::filesystem::path GetExecutablePath() const override { return LANDWEAVE_FAKE_ALLOCATION_PROGRAM; }
    std::vector<std::string> GetArguments() const override
    {
        return {"--sleep-ms=60000", "--pid-file=" + pidFile};
    }
    void ReadOutput() override { ++outputs; }

    const std::string pidFile;
    std::atomic<int> outputs{0};
};

TEST_F(DesktopSimulationTest, TheBusyBoxStopsEveryRunAlsoInsideAPassThatWaitsForAProgram)
{
    Open(0);
    const std::string folder = folders.Scratch() + "/program";
    boost::filesystem::create_directories(folder);
    auto* program = new SleepingProgramBlock("P", folder);
    host->GetProject()->GetModelController().AddModelBlock(*program);
    host->GetProject()->GetModelController().ConnectModel();
    const boost::posix_time::ptime before = Engine().GetSimulationTime();
    std::vector<std::string> errors;
    HxHostDialogs::SetShownHook(
        [&](wxDialog& dialog)
        {
            if (auto* error = dynamic_cast<HxErrorMessageDlg*>(&dialog))
                errors.push_back(error->GetPresenter().GetMessageText());
            dialog.EndModal(wxID_OK);
        });

    // The run of models of type 1 and the run to the end time, both from the clock: the first pass of
    // each waits for the program.
    for (int run : {HxSimulationControl::ToolRunOfMode1, HxSimulationControl::ToolRun})
    {
        boost::filesystem::remove(program->pidFile);
        Command(run);
        ASSERT_TRUE(
            SettleUntil([&] { return boost::filesystem::exists(program->pidFile) && Box().IsShown(); }))
            << run;
        wxWindow* stop = Box().FindWindow(HxSimulationProgressDlg::IDC_STOP);
        EXPECT_TRUE(stop->IsShown()) << run;
        EXPECT_TRUE(stop->IsEnabled()) << run;
        EXPECT_EQ(TextOf(Box(), HxSimulationProgressDlg::IDC_MESSAGE),
                  "Simulation in progress, please wait...");
        LandweaveDialogTest::ScreenshotSettled(Box(), "progress-busy-stop");
        Settle();
        const pid_t pid = static_cast<pid_t>(std::stol(LandweaveTest::ReadTextFile(program->pidFile)));

        wxCommandEvent click(wxEVT_BUTTON, HxSimulationProgressDlg::IDC_STOP);
        click.SetEventObject(stop);
        Box().GetEventHandler()->ProcessEvent(click);
        // The program ends at once, not after its minute; the run ends as a stopped run.
        ASSERT_TRUE(AtRest()) << run;
        EXPECT_EQ(::kill(pid, 0), -1) << run;
        EXPECT_EQ(Engine().GetSimulationTime(), before) << run;
        EXPECT_EQ(Frame().GetToolbar().GetClock().GetTime(), before) << run;
        EXPECT_EQ(program->outputs, 0) << run;
        EXPECT_TRUE(Engine().CanStep()) << run;
        Settle();
        EXPECT_TRUE(errors.empty()) << errors[0];
        EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
        EXPECT_TRUE(Frame().GetLifeCycle().IsReady());
        EXPECT_TRUE(host->GetProject()->IsLoaded());
    }
}

TEST_F(DesktopSimulationTest, AFailedStepAndAnEarlyPassMessageLeaveNoBusyBoxBehind)
{
    Open(0);
    std::vector<std::string> errors;
    HxHostDialogs::SetShownHook(
        [&](wxDialog& dialog)
        {
            if (auto* error = dynamic_cast<HxErrorMessageDlg*>(&dialog))
                errors.push_back(error->GetPresenter().GetMessageText());
            dialog.EndModal(wxID_OK);
        });
    block->fail = true;
    Command(HxSimulationControl::Step);
    ASSERT_TRUE(AtRest());
    ASSERT_TRUE(SettleUntil([&] { return !errors.empty(); }));
    EXPECT_THAT(errors[0], HasSubstr("The yearly block failed."));
    block->fail = false;

    // The pass's message is handled while the worker still holds the engine busy; the state's change
    // afterwards takes the box down.
    // The worker holds the engine busy until the window thread has looked (or for 30 s at most).
    auto callback = Engine().m_ComputationDone;
    std::atomic<int> handled{0};
    std::atomic<bool> looked{false};
    Engine().m_ComputationDone =
        [callback, &looked](HxModelController::ComputationPhase phase, boost::posix_time::ptime time)
    {
        callback(phase, time);
        for (int i = 0; i < 3000 && !looked; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    host->GetProject()->GetModelController().m_UIStepDone.connect(
        [&](boost::posix_time::ptime, HxModelController::ComputationPhase) { ++handled; });
    Command(HxSimulationControl::Reset);
    const bool passHandled = SettleUntil([&] { return handled > 0; });
    EXPECT_TRUE(passHandled);
    EXPECT_FALSE(Idle());
    EXPECT_TRUE(Box().IsShown());
    looked = true;
    ASSERT_TRUE(AtRest());
    Engine().m_ComputationDone = callback;
}

TEST_F(DesktopSimulationTest, MessagesPostedToAFrameThatIsGoneAreDroppedWithTheirPayloads)
{
    Open(0);
    // A second frame of the host, gone before its messages come up.
    auto* gone = new HxMainFrame(*host);
    LandweaveLib::HxHostWindow& window = gone->GetHostWindow();
    LandweaveLib::HxWindowMessage error;
    error.m_Id = LandweaveLib::WM_USER + 2;
    error.m_Payload = HxException(HxLandweaveLibException("Late.cpp", 1, 7, "Too late."));
    window.Post(std::move(error));
    LandweaveLib::HxWindowMessage text;
    text.m_Id = LandweaveLib::WM_USER + 2;
    text.m_WParam = 1;
    text.m_Payload = std::string("Too late as well.");
    window.Post(std::move(text));
    LandweaveLib::HxWindowMessage phase;
    phase.m_Id = LandweaveLib::WM_USER + 5;
    phase.m_WParam = 1;
    phase.m_Payload = SimulationTest::Year(2011);
    window.Post(std::move(phase));
    int uiSteps = 0;
    host->GetProject()->GetModelController().m_UIStepDone.connect(
        [&](boost::posix_time::ptime, HxModelController::ComputationPhase) { ++uiSteps; });
    bool shown = false;
    HxHostDialogs::SetShownHook(
        [&](wxDialog& dialog)
        {
            shown = true;
            dialog.EndModal(wxID_OK);
        });
    delete gone;
    Settle();
    EXPECT_FALSE(shown);
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(uiSteps, 0);

    // Released, the host's own frame no longer receives the engine's passes.
    host->ReleaseFrame();
    Settle();
    EXPECT_EQ(host->GetFrame(), nullptr);
    EXPECT_FALSE(static_cast<bool>(Engine().m_ComputationDone));
}

/// Types `text` into the text box `id` of `dialog` and presses OK.
void EnterAndConfirm(wxDialog& dialog, int id, const std::string& text)
{
    auto* edit = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(id));
    ASSERT_NE(edit, nullptr);
    edit->SetValue(wxString::FromUTF8(text));
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    ok.SetEventObject(dialog.FindWindow(wxID_OK));
    dialog.GetEventHandler()->ProcessEvent(ok);
}

void Press(wxDialog& dialog, int id)
{
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(dialog.FindWindow(id));
    dialog.GetEventHandler()->ProcessEvent(click);
}

TEST_F(DesktopSimulationTest, TheEndTimeAndPauseDialogsChangeTheProjectsTimes)
{
    Open(0);
    const auto format = LandweaveLib::TimeUtil::GetTimeFormat();
    LandweaveLib::TimeUtil::SetTimeFormat(LandweaveLib::TimeUtil::TimeFormatDate);
    HxLandweaveProject& project = *host->GetProject();
    project.SetPauses({SimulationTest::Year(2012), SimulationTest::Year(2020)});

    // The end time: a text that is no time keeps the dialog open; 2016 cuts the pauses.
    std::vector<std::string> shownTexts;
    HxHostDialogs::SetShownHook(
        [&](wxDialog& dialog)
        {
            auto* endTime = dynamic_cast<HxSimulationEndTimeDlg*>(&dialog);
            ASSERT_NE(endTime, nullptr);
            shownTexts.push_back(
                dynamic_cast<wxTextCtrl*>(dialog.FindWindow(HxSimulationEndTimeDlg::IDC_TIME))
                    ->GetValue()
                    .ToStdString());
            Settle();
            Screenshot(dialog, "end-time");
            EnterAndConfirm(dialog, HxSimulationEndTimeDlg::IDC_TIME, "soon");
            EXPECT_TRUE(dialog.IsModal());
            EnterAndConfirm(dialog, HxSimulationEndTimeDlg::IDC_TIME, "2016-Jan-01");
        });
    Command(HxSimulationControl::EndTime);
    EXPECT_THAT(shownTexts, ::testing::ElementsAre("2020-Jan-01"));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Time is not of the form \"year-month-day time\".");
    EXPECT_EQ(Engine().GetSimulationEndTime(), SimulationTest::Year(2016));
    EXPECT_EQ(project.GetPauses(), (std::vector<boost::posix_time::ptime>{SimulationTest::Year(2012),
                                                                          SimulationTest::Year(2016)}));

    // The pauses: the start time is not added, 2014 is; OK hands the set on.
    std::vector<std::string> adds = {"2010-Jan-01", "2014-Jan-01"};
    std::vector<std::string> lists;
    HxHostDialogs::SetShownHook(
        [&](wxDialog& dialog)
        {
            if (auto* add = dynamic_cast<LandweaveMFCUISDK::Dialogs::HxSetTimeDlg*>(&dialog))
            {
                EXPECT_EQ(add->GetTitle(), "Add pause");
                EnterAndConfirm(dialog, LandweaveMFCUISDK::Dialogs::HxSetTimeDlg::IDC_TIME, adds.front());
                adds.erase(adds.begin());
                return;
            }
            auto* pauses = dynamic_cast<HxPauseDlg*>(&dialog);
            ASSERT_NE(pauses, nullptr);
            auto* list = dynamic_cast<wxListBox*>(dialog.FindWindow(HxPauseDlg::IDC_LIST));
            ASSERT_NE(list, nullptr);
            auto items = [list]
            {
                std::string text;
                for (unsigned i = 0; i < list->GetCount(); ++i)
                    text += (i == 0 ? "" : ",") + list->GetString(i).ToStdString();
                return text;
            };
            lists.push_back(items());
            Press(dialog, HxPauseDlg::IDC_ADD);
            lists.push_back(items());
            Press(dialog, HxPauseDlg::IDC_ADD);
            lists.push_back(items());
            Settle();
            Screenshot(dialog, "pauses");
            Press(dialog, wxID_OK);
        });
    Command(HxSimulationControl::Pauses);
    EXPECT_THAT(lists, ::testing::ElementsAre("2012-Jan-01", "2012-Jan-01", "2012-Jan-01,2014-Jan-01"));
    EXPECT_EQ(project.GetPauses(),
              (std::vector<boost::posix_time::ptime>{SimulationTest::Year(2012), SimulationTest::Year(2014),
                                                     SimulationTest::Year(2016)}));
    EXPECT_EQ(Frame().GetSimulationControl().GetPauseWatcher().GetPauseTimes(),
              (std::set<boost::posix_time::ptime>{SimulationTest::Year(2012), SimulationTest::Year(2014)}));
    EXPECT_TRUE(project.IsModified());
    LandweaveLib::TimeUtil::SetTimeFormat(format);
}
} // namespace

namespace
{
/// Records what the help commands ask of the viewer.
class RecordingHelpViewer : public HxHelpViewer
{
public:
    explicit RecordingHelpViewer(std::shared_ptr<std::vector<std::string>> calls) : m_Calls(std::move(calls))
    {
    }
    std::string DisplayContents(const std::string& book) override
    {
        m_Calls->push_back("contents " + book);
        return std::string();
    }
    std::string DisplayIndex(const std::string& book) override
    {
        m_Calls->push_back("index " + book);
        return std::string();
    }

private:
    std::shared_ptr<std::vector<std::string>> m_Calls;
};

void SendCommand(wxWindow& frame, int command)
{
    wxCommandEvent event(wxEVT_MENU, HxMainFrame::MenuId(command));
    event.SetEventObject(&frame);
    frame.GetEventHandler()->ProcessEvent(event);
}
} // namespace

TEST_F(DesktopTest, TheHelpMenuOffersPreferencesAndHelpAndNoUpdateCheckWithoutTheLibrarysCheck)
{
    // A product library without the online check and without a title.
    boost::filesystem::remove(boost::filesystem::path(folders.ProgramFolder()) / "ProjectInfo.so");
    folders.AddLibrary("ProjectInfo.so", "HostProjectInfoNoUpgrade.so");
    const std::string cache = folders.Scratch() + "/cache";
    const std::string otherCache = folders.Scratch() + "/other cache";
    boost::filesystem::create_directories(cache);
    boost::filesystem::create_directories(otherCache);
    WriteProfile(folders, HxLandweaveHost::DefaultProfileName,
                 "AboutBoxAtStartup=0\nOpenFileDlgAtStartup=0\nCheckWeaveprojAssociation=0\n"
                 "ValidateLandweaveProjectFiles=0\nCheckVersionOnline=NoCheck\nRasterMapCacheDirectory=" +
                     cache + "\n");
    host = std::make_unique<HxLandweaveHost>(Parts());
    ASSERT_TRUE(host->InitInstance());
    auto* frame = dynamic_cast<HxMainFrame*>(host->GetFrame()->GetWxFrame());
    ASSERT_NE(frame, nullptr);
    wxMenuBar* menus = frame->GetMenuBar();
    ASSERT_NE(menus, nullptr);
    wxMenu* help = menus->GetMenu(menus->GetMenuCount() - 1);
    EXPECT_EQ(menus->FindItem(HxMainFrame::MenuId(32785)), nullptr);
    for (int command : {32784, 57670, 57669, 57666, 57671, 57664})
        EXPECT_NE(help->FindChildItem(HxMainFrame::MenuId(command)), nullptr) << command;
    // F1 and Shift+F1 belong to help and context help, and to no other item.
    std::unique_ptr<wxAcceleratorEntry> f1(help->FindChildItem(HxMainFrame::MenuId(57670))->GetAccel());
    std::unique_ptr<wxAcceleratorEntry> shiftF1(help->FindChildItem(HxMainFrame::MenuId(57669))->GetAccel());
    ASSERT_TRUE(f1 && shiftF1);
    EXPECT_EQ(f1->GetKeyCode(), WXK_F1);
    EXPECT_EQ(f1->GetFlags(), wxACCEL_NORMAL);
    EXPECT_EQ(shiftF1->GetKeyCode(), WXK_F1);
    EXPECT_EQ(shiftF1->GetFlags(), wxACCEL_SHIFT);
    for (const wxMenuItem* item : help->GetMenuItems())
    {
        std::unique_ptr<wxAcceleratorEntry> accel(item->GetAccel());
        if (item->GetId() != HxMainFrame::MenuId(57670) && item->GetId() != HxMainFrame::MenuId(57669))
        {
            EXPECT_TRUE(!accel || accel->GetKeyCode() != WXK_F1) << item->GetItemLabel();
        }
    }
    Settle();

    // The preferences as the profile holds them; the choices made are stored on OK.
    struct Seen
    {
        bool doNothing = false;
        bool validate = true;
        bool versionBoxShown = true;
        std::string cacheFolder;
        std::string title;
    } seen;
    int preferencesShown = 0;
    HxHostDialogs::SetShownHook(
        [&](wxDialog& dialog)
        {
            ++preferencesShown;
            ASSERT_EQ(dialog.GetId(), 234);
            seen.title = dialog.GetTitle().utf8_string();
            seen.doNothing = static_cast<wxRadioButton*>(dialog.FindWindow(1097))->GetValue();
            seen.validate = static_cast<wxCheckBox*>(dialog.FindWindow(1101))->GetValue();
            seen.versionBoxShown = dialog.FindWindow(1100)->IsShown();
            auto* folder = FindBelow<LandweaveMFCUISDK::Controls::HxDirectoryBrowseCtrl>(dialog);
            ASSERT_NE(folder, nullptr);
            seen.cacheFolder = folder->GetDirectory().string();
            Settle();
            Screenshot(dialog, "preferences");
            static_cast<wxRadioButton*>(dialog.FindWindow(1096))->SetValue(true);
            static_cast<wxCheckBox*>(dialog.FindWindow(1101))->SetValue(true);
            folder->SetDirectory(otherCache);
            dialog.EndModal(wxID_OK);
        });
    EXPECT_TRUE(menus->IsEnabled(HxMainFrame::MenuId(32784)));
    SendCommand(*frame, 32784);
    Settle();
    EXPECT_EQ(preferencesShown, 1);
    EXPECT_EQ(seen.title, "Preferences");
    EXPECT_TRUE(seen.doNothing);
    EXPECT_FALSE(seen.validate);
    EXPECT_FALSE(seen.versionBoxShown);
    EXPECT_EQ(seen.cacheFolder, cache);
    const std::string profile =
        LandweaveTest::ReadTextFile(folders.ProfileFile(HxLandweaveHost::DefaultProfileName));
    EXPECT_EQ(ProfileValue(profile, "CheckWeaveprojAssociation"), "2");
    EXPECT_EQ(ProfileValue(profile, "ValidateLandweaveProjectFiles"), "1");
    EXPECT_EQ(ProfileValue(profile, "RasterMapCacheDirectory"), otherCache);
    EXPECT_EQ(ProfileValue(profile, "CheckVersionOnline"), "NoCheck");
    EXPECT_TRUE(boxes.boxes.empty());

    // Cancel changes nothing.
    HxHostDialogs::SetShownHook(
        [&](wxDialog& dialog)
        {
            static_cast<wxRadioButton*>(dialog.FindWindow(1098))->SetValue(true);
            dialog.EndModal(wxID_CANCEL);
        });
    SendCommand(*frame, 32784);
    Settle();
    EXPECT_EQ(
        ProfileValue(LandweaveTest::ReadTextFile(folders.ProfileFile(HxLandweaveHost::DefaultProfileName)),
                     "CheckWeaveprojAssociation"),
        "2");
    HxHostDialogs::SetShownHook({});

    // The help commands open the book beside the program only when it is there; without it each
    // tells the user which file is missing.
    auto calls = std::make_shared<std::vector<std::string>>();
    frame->SetHelpViewer(std::make_unique<RecordingHelpViewer>(calls));
    const std::string book = (boost::filesystem::path(folders.ProgramFolder()) / "parcelia.htb").string();
    for (int command : {57670, 57669, 57666, 57671})
        SendCommand(*frame, command);
    EXPECT_TRUE(calls->empty());
    ASSERT_EQ(boxes.boxes.size(), 4u);
    for (const auto& box : boxes.boxes)
        EXPECT_EQ(box.text, "The help file '" + book + "' cannot be opened: No such file or directory.");
    boxes.boxes.clear();
    std::ofstream(book) << "book";
    for (int command : {57670, 57669, 57666, 57671})
        SendCommand(*frame, command);
    EXPECT_EQ(*calls, (std::vector<std::string>{"contents " + book, "contents " + book, "index " + book,
                                                "contents " + book}));
}

TEST_F(DesktopTest, CheckForUpdatesAsksTheProductLibraryNotAtStartUp)
{
    boost::filesystem::remove(boost::filesystem::path(folders.ProgramFolder()) / "ProjectInfo.so");
    folders.AddLibrary("ProjectInfo.so", "HostProjectInfoVersionCheck.so");
    LandweaveTest::TempDir pending;
    EnvironmentVariable variable("LANDWEAVE_TEST_PENDING_DIR", pending.Path().string());
    WriteProfile(folders, HxLandweaveHost::DefaultProfileName,
                 "AboutBoxAtStartup=0\nOpenFileDlgAtStartup=0\nCheckWeaveprojAssociation=0\n"
                 "CheckVersionOnline=NoCheck\n");
    host = std::make_unique<HxLandweaveHost>(Parts());
    ASSERT_TRUE(host->InitInstance());
    wxMDIParentFrame* frame = host->GetFrame()->GetWxFrame();
    ASSERT_NE(frame->GetMenuBar()->FindItem(HxMainFrame::MenuId(32785)), nullptr);
    const boost::filesystem::path checks = pending.Path() / "version-checks.txt";
    EXPECT_FALSE(boost::filesystem::exists(checks));

    // The wait box is shown; the library, which tells nobody, is asked with `atStartup` false, and
    // the user ends the wait. The preferences now offer the version check.
    std::vector<int> dialogs;
    bool versionBoxShown = false;
    HxHostDialogs::SetShownHook(
        [&](wxDialog& dialog)
        {
            dialogs.push_back(dialog.GetId());
            if (dialog.GetId() == 234)
                versionBoxShown = dialog.FindWindow(1100)->IsShown();
            Settle();
            if (dialog.GetId() != 234)
                Screenshot(dialog, "check-for-updates");
            dialog.EndModal(wxID_CANCEL);
        });
    SendCommand(*frame, 32785);
    SendCommand(*frame, 32784);
    Settle();
    HxHostDialogs::SetShownHook({});
    EXPECT_EQ(dialogs, (std::vector<int>{8243, 234}));
    EXPECT_TRUE(versionBoxShown);
    EXPECT_EQ(LandweaveTest::ReadTextFile(checks.string()), "menu\n");
}

} // namespace HxLandweaveGuiTests
