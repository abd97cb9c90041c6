// The project life cycle of the main frame, headless: a started host with recording parts, the test
// user-interface plug-in in the program folder, scripted boxes and prompts, and a recording target
// for what the frame shows and hands to the simulation worker.

#include "HostTestSupport.h"

#include "HxLandweaveHost.h"
#include "HxProjectLifeCycle.h"

#include "LandweaveLib/HxException.h"
#include "LandweaveLib/HxLandweaveMessage.h"
#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveLib/HxWindowCallQueue.h"
#include "LandweaveMFCUISDK/LayerViewer/HxStandardLayerManager.h"
#include "LandweaveSDK/HxElementaryModelBlock.h"
#include "LandweaveSDK/HxLandweaveProject.h"
#include "LandweaveSDK/HxModelController.h"
#include "LandweaveSDK/HxScenarioManager.h"
#include "LandweaveSDK/HxSimulationEngine.h"
#include "LandweaveTestSupport.h"

#include <boost/algorithm/string/replace.hpp>
#include <boost/filesystem/operations.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>

namespace HxProjectLifeCycleTests
{

using namespace HostTest;
using LandweaveLib::File::HxFileName;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace
{
/// Records what the life cycle asks of the frame.
class RecordingTarget : public HxLifeCycleFrame
{
public:
    void SetStatusText(const std::string& text, int pane) override
    {
        // The main pane, number 0, is recorded bare and other panes get their number in front:
        // "Reading maps" for pane 1 is stored as "1:Reading maps", so one list checks both the
        // texts and their panes.
        status.push_back(pane == 0 ? text : std::to_string(pane) + ":" + text);
    }
    void SetWindowTitle(const std::string& text) override { title = text; }
    void RedrawFrame() override {}
    // Begin and end calls share one counter, so a test that finds 0 afterwards knows they were
    // balanced, on error paths too.
    void BeginWaitCursor() override { ++waitDepth; }
    void EndWaitCursor() override { --waitDepth; }
    /// Initialises at once, as the worker would before it answers.
    void InitialiseModel(HxLandweaveProject& project) override
    {
        // The model is initialised, but its result is not reported from here. The test sends
        // WM_USER + 1 itself, which leaves a moment between the two steps in which the opening
        // state can be inspected.
        ++initialisations;
        project.Initialise();
    }
    void QueueUpdate(HxLandweaveProject&) override { ++updates; }
    bool CreateUserInterface(HxLandweaveProject&, HxSettings*) override
    {
        // Counted before the scripted result is returned, so a construction that is told to fail
        // counts as an attempt as well.
        ++creations;
        return constructSucceeds;
    }
    void FinishWindowDeletions() override { ++deletionRounds; }
    bool AskMasterScenario(HxScenarioManager&, const std::string& caption, std::string& name, std::string&,
                           std::vector<std::pair<std::string, std::string>>& subScenarios) override
    {
        // Recorded before the cancel check, so a cancelled dialog leaves its caption too and the
        // number of captions is the number of times the dialog was shown.
        captions.push_back(caption);
        if (scenarioNames.empty())
            return false;
        // Each call uses up one name. With {"Wet", "Spring"} the first dialog answers "Wet", the
        // second "Spring", and a third would cancel.
        name = scenarioNames.front();
        scenarioNames.pop_front();
        // Scripting the sub-scenarios is optional: once this queue is empty, `subScenarios` keeps
        // what the caller put into it.
        if (!subScenarioAnswers.empty())
        {
            subScenarios = subScenarioAnswers.front();
            subScenarioAnswers.pop_front();
        }
        return true;
    }
    // Only the text is kept, because the exception object belongs to the caller and may be gone
    // when the test looks at it.
    void ShowError(const HxException& exception) override { errors.push_back(exception.what()); }
    void DebugOutput(const std::string& text) override { debug.push_back(text); }
    wxMDIParentFrame* GetWxParent() override { return nullptr; }

    std::vector<std::string> status;
    std::string title;
    // Begin calls minus end calls of the wait cursor; 0 when none is pending.
    int waitDepth = 0;
    int initialisations = 0;
    int updates = 0;
    int creations = 0;
    int deletionRounds = 0;
    // The answer of CreateUserInterface. Set it before the WM_USER + 1 message is sent, since the
    // life cycle builds the user interface while handling that message.
    bool constructSucceeds = true;
    std::vector<std::string> captions;
    /// The master scenario name each save dialog answers; an empty queue cancels.
    std::deque<std::string> scenarioNames;
    /// The (name, description) per parameter group each save dialog answers, while any are left.
    std::deque<std::vector<std::pair<std::string, std::string>>> subScenarioAnswers;
    std::vector<std::string> errors;
    std::vector<std::string> debug;
};

// Fixture with a started host and a life cycle on top of it. Derived fixtures choose another
// product library, which still goes into the program folder as ProjectInfo.so, and the profile
// name that belongs to it.
class LifeCycleTest : public ::testing::Test
{
protected:
    explicit LifeCycleTest(const std::string& productLibrary = "ProjectInfo.so",
                           const std::string& profileName = "Landweave")
        : parts(folders)
    {
        LandweaveTest::EnsureXmlPlatform();
        folders.AddLibrary("ProjectInfo.so", productLibrary);
        folders.AddLibrary("HostTestUi.so", "HostTestUi.so");
        // The profile has to be written before InitInstance runs. It switches off the association
        // check, the about box and the open dialog at startup, so a test's box and prompt lists
        // hold only what the life cycle itself asked.
        WriteProfile(folders, profileName,
                     "CheckWeaveprojAssociation=0\nAboutBoxAtStartup=0\nOpenFileDlgAtStartup=0\n");
        host = std::make_unique<HxLandweaveHost>(parts.Parts());
        // The result is only stored, because a fatal assertion cannot leave a constructor in
        // GoogleTest. SetUp checks it, and the destructor uses it to decide whether there is an
        // instance to exit.
        started = host->InitInstance();
        lifeCycle = std::make_unique<HxProjectLifeCycle>(*host, target);
        lifeCycle->SetBaseTitle(host->GetTitle());
        boost::filesystem::create_directories(folders.Scratch());
    }

    ~LifeCycleTest() override
    {
        // The life cycle was built on the host, so it goes before the host is shut down. A test
        // may have reset it already; a second reset of an empty pointer does nothing.
        lifeCycle.reset();
        if (started)
            host->ExitInstance();
    }

    // A fatal failure here skips the test body, so the tests can rely on a started host.
    void SetUp() override { ASSERT_TRUE(started); }

    /// The template project as `name` in the scratch folder.
    HxFileName ProjectFile(const std::string& name = "plan.final.weaveproj") const
    {
        // The template is copied as text and never opened in place, so tests may save over their
        // file or edit it without touching the shared test data.
        const std::string text = LandweaveTest::ReadTextFile(
            std::string(LANDWEAVE_TEST_DATA_DIR) + "/projects/host-template/host-template.weaveproj");
        const std::string file = folders.Scratch() + "/" + name;
        LandweaveTest::WriteTextFile(file, text);
        boost::filesystem::create_directories(folders.Scratch() + "/Legends");
        return HxFileName(file);
    }

    /// Opens `file` and lets the model initialisation succeed.
    void OpenToReady(const HxFileName& file)
    {
        // The fatal assertion at the end leaves only this helper, not the calling test: after a
        // failed opening the failure is recorded and the test carries on.
        lifeCycle->OpenProject(file);
        // WM_USER + 1 is the answer about the model initialisation: a wParam of 1 means success
        // and 0 means failure. On success the user interface is built before Send returns.
        Send(LandweaveLib::WM_USER + 1, 1);
        ASSERT_TRUE(lifeCycle->IsReady());
    }

    // Delivers a message without payload directly to the life cycle, with no queue between, so its
    // effects are visible on return. Requests that answer through the payload need their own
    // HxWindowMessage, because the one built here is lost.
    std::intptr_t Send(unsigned id, std::intptr_t wParam = 0, std::intptr_t lParam = 0)
    {
        LandweaveLib::HxWindowMessage message;
        message.m_Id = id;
        message.m_WParam = wParam;
        message.m_LParam = lParam;
        return lifeCycle->HandleMessage(message);
    }

    // Looked up at the host on each call, so tests hold no project pointer of their own across
    // opening and closing.
    HxLandweaveProject& Project() { return *host->GetProject(); }
    HxSimulationRunState& RunState() { return Project().GetSimulationEngine().m_RunState; }

    std::vector<std::string> BoxTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& box : boxes.boxes)
            texts.push_back(box.text);
        return texts;
    }

    // The order of the members matters: `parts` is built from `folders`, and `lifeCycle` refers to
    // the host and to `target`. Destruction runs backwards, so whatever is referred to outlives
    // its user.
    HostFolders folders;
    RecordingParts parts;
    LandweaveTest::ScriptedMessageBoxes boxes;
    std::unique_ptr<HxLandweaveHost> host;
    bool started = false;
    RecordingTarget target;
    std::unique_ptr<HxProjectLifeCycle> lifeCycle;
};

TEST_F(LifeCycleTest, OpeningReadsTheFileThenBuildsTheUserInterfaceWhenTheModelIsInitialised)
{
    const HxFileName file = ProjectFile();
    lifeCycle->OpenProject(file);

    // The full list is compared, so an extra or missing status text fails the test. Reading and
    // initialising are announced, but nothing says "Done" yet.
    EXPECT_THAT(target.status, ElementsAre("Opening project file '" + file.GetDisplayName() + "'...",
                                           "Initializing model..."));
    EXPECT_EQ(target.initialisations, 1);
    // Between the two steps the project is loaded but the life cycle is not ready: it can neither
    // open another project nor save this one until the initialisation result arrives.
    EXPECT_TRUE(lifeCycle->IsOpening());
    EXPECT_FALSE(lifeCycle->IsReady());
    EXPECT_FALSE(lifeCycle->CanOpen());
    EXPECT_FALSE(lifeCycle->CanSave());
    EXPECT_TRUE(Project().IsLoaded());
    EXPECT_EQ(target.title, "Landweave - plan.final");
    EXPECT_EQ(target.waitDepth, 0);
    // The file is remembered as soon as it has been read, before it is known whether the model
    // initialises.
    EXPECT_EQ(host->GetLastFileName(), file);
    EXPECT_THAT(host->GetRecentFiles(), ElementsAre(file.GetNative()));

    // Cleared so that the next comparison sees only the texts of the second step.
    target.status.clear();
    EXPECT_EQ(Send(LandweaveLib::WM_USER + 1, 1), 0);
    EXPECT_THAT(target.status, ElementsAre("Initializing user interface", "Done"));
    EXPECT_EQ(target.creations, 1);
    // One update is queued once the user interface stands; the failure cases below expect none.
    EXPECT_EQ(target.updates, 1);
    EXPECT_TRUE(lifeCycle->IsReady());
    EXPECT_FALSE(lifeCycle->IsOpening());
    EXPECT_TRUE(lifeCycle->CanSave());
    EXPECT_TRUE(boxes.boxes.empty());
}

// One way in which an opening fails after the file was read well.
struct FailedInitialisationCase
{
    const char* name;
    // The wParam of the WM_USER + 1 message: 0 reports a failed model, 1 a good one.
    std::intptr_t success;
    bool constructSucceeds;
    // The exact box texts expected, in order; an empty list means that the failure is closed
    // without a box from the life cycle.
    std::vector<std::string> boxes;
};

class FailedInitialisationTest : public LifeCycleTest,
                                 public ::testing::WithParamInterface<FailedInitialisationCase>
{
};

void PrintTo(const FailedInitialisationCase& c, std::ostream* os)
{
    *os << c.name;
}

// Both failures must end in the same state, with no project, the plain title and opening allowed
// again. They differ only in the box shown.
TEST_P(FailedInitialisationTest, ClearsTheProjectAndLeavesTheBaseTitle)
{
    // Has to be set before the message is sent, because handling it is what asks the target for
    // the user interface.
    target.constructSucceeds = GetParam().constructSucceeds;
    lifeCycle->OpenProject(ProjectFile());
    Send(LandweaveLib::WM_USER + 1, GetParam().success);

    EXPECT_FALSE(Project().IsLoaded());
    EXPECT_FALSE(lifeCycle->IsReady());
    EXPECT_FALSE(lifeCycle->IsOpening());
    EXPECT_TRUE(lifeCycle->CanOpen());
    EXPECT_EQ(target.title, "Landweave");
    EXPECT_EQ(target.updates, 0);
    EXPECT_EQ(target.status.back(), "Done");
    EXPECT_EQ(BoxTexts(), GetParam().boxes);
}

// In "ModelFails" the 0 stops the opening before construction matters, so no box is expected. In
// "ConstructFails" the model succeeds with 1, the target then answers false, and the box announces
// that the project is closed.
INSTANTIATE_TEST_SUITE_P(Cases, FailedInitialisationTest,
                         ::testing::Values(FailedInitialisationCase{"ModelFails", 0, true, {}},
                                           FailedInitialisationCase{
                                               "ConstructFails",
                                               1,
                                               false,
                                               {"Error while creating user interface. Closing project."}}),
                         [](const ::testing::TestParamInfo<FailedInitialisationCase>& info)
                         { return std::string(info.param.name); });

TEST_F(LifeCycleTest, AFileThatCannotBeReadIsReportedAndLeavesNoProject)
{
    const HxFileName file(folders.Scratch() + "/broken.weaveproj");
    // The XML ends with two elements still open, so the parser fails in the middle of the file.
    LandweaveTest::WriteTextFile(file.GetString(), "<LandweaveSimulation><applicationSettings>");
    lifeCycle->OpenProject(file);

    ASSERT_EQ(boxes.boxes.size(), 1U);
    // rfind with start position 0 can match only at the beginning, so 0 means "starts with". The
    // rest of the text comes from the parser and is shown only if the check fails.
    EXPECT_EQ(
        boxes.boxes[0].text.rfind("Error while opening project file '" + file.GetDisplayName() + "':\n", 0),
        0U)
        << boxes.boxes[0].text;
    EXPECT_FALSE(Project().IsLoaded());
    EXPECT_FALSE(lifeCycle->IsOpening());
    // The failure comes before the model step, so the worker is not asked for anything.
    EXPECT_EQ(target.initialisations, 0);
    // A single space is the idle text. This path ends with it, whereas a failed initialisation
    // ends with "Done".
    EXPECT_EQ(target.status.back(), " ");
    EXPECT_EQ(target.title, "Landweave");
    EXPECT_EQ(target.waitDepth, 0);
}

TEST_F(LifeCycleTest, TheTitleShowsTheFileNameWithoutFolderAndExtension)
{
    // Both slash styles count as folder separators, and only the last extension goes:
    // "plan.final.weaveproj" in a folder becomes "plan.final". A bare name without a folder is
    // shown whole, and an empty name leaves just the base title.
    const struct
    {
        std::string file;
        std::string title;
    } cases[] = {
        {"/home/user/projects/plan.final.weaveproj", "Landweave - plan.final"},
        {"C:\\Projects\\plan.final.weaveproj", "Landweave - plan.final"},
        {"relative/plan", "Landweave - plan"},
        {"plan.final.weaveproj", "Landweave - plan.final.weaveproj"},
        {"", "Landweave"},
    };
    for (const auto& c : cases)
    {
        lifeCycle->UpdateTitle(c.file);
        EXPECT_EQ(target.title, c.title) << c.file;
    }
    // A new base title is shown at once, without waiting for the next UpdateTitle, and later file
    // names are appended to it.
    lifeCycle->SetBaseTitle("Land Use Scanner");
    EXPECT_EQ(target.title, "Land Use Scanner");
    lifeCycle->UpdateTitle("/x/plan.final.weaveproj");
    EXPECT_EQ(target.title, "Land Use Scanner - plan.final");
}

// One answer to the save question and what must follow from it.
struct CloseQuestionCase
{
    const char* name;
    int answer;
    // Both the expected return value of CloseProject and whether the project is gone afterwards.
    bool closed;
    // Whether the file on disk was rewritten, seen by the marker comment having disappeared.
    bool saved;
};

class CloseQuestionTest : public LifeCycleTest, public ::testing::WithParamInterface<CloseQuestionCase>
{
};

void PrintTo(const CloseQuestionCase& c, std::ostream* os)
{
    *os << c.name;
}

TEST_P(CloseQuestionTest, ChangesAreSavedOnlyOnYesAndCancelKeepsTheProject)
{
    const HxFileName file = ProjectFile();
    OpenToReady(file);
    // A marker that a save replaces.
    LandweaveTest::WriteTextFile(file.GetString(),
                                 LandweaveTest::ReadTextFile(file.GetString()) + "<!--old-->");
    // Without the modified flag the project would close without any question.
    Project().SetModified();

    // The answer is scripted before the call, because the box is asked and answered inside
    // CloseProject.
    boxes.Answer(GetParam().answer);
    EXPECT_EQ(lifeCycle->CloseProject(), GetParam().closed);

    ASSERT_EQ(boxes.boxes.size(), 1U);
    EXPECT_EQ(boxes.boxes[0].text, "Would you like to save the changes you have made?");
    // The style also carries bits for other things such as the icon; the mask leaves only the
    // button set.
    EXPECT_EQ(boxes.boxes[0].style & LandweaveLib::UI::MB_TYPEMASK, LandweaveLib::UI::MB_YESNOCANCEL);
    EXPECT_EQ(Project().IsLoaded(), !GetParam().closed);
    EXPECT_EQ(lifeCycle->IsReady(), !GetParam().closed);
    const std::string text = LandweaveTest::ReadTextFile(file.GetString());
    // The marker stands in the file but not in the model, so a real save drops it. Finding it
    // again means that the file was not written.
    EXPECT_EQ(text.find("<!--old-->") == std::string::npos, GetParam().saved);
    // Holds for all three answers: a rewritten file must still name the user-interface plug-in.
    EXPECT_THAT(text, HasSubstr("HostTestUi.dll"));
    if (GetParam().closed)
    {
        EXPECT_EQ(target.title, "Landweave");
        // Window deletions must be finished while closing; how many rounds that takes is left
        // open.
        EXPECT_GE(target.deletionRounds, 1);
    }
}

// "No" closes but leaves the marker in the file, "Yes" closes and removes it, and "Cancel" does
// neither.
INSTANTIATE_TEST_SUITE_P(Answers, CloseQuestionTest,
                         ::testing::Values(CloseQuestionCase{"Cancel", LandweaveLib::UI::IDCANCEL, false,
                                                             false},
                                           CloseQuestionCase{"No", LandweaveLib::UI::IDNO, true, false},
                                           CloseQuestionCase{"Yes", LandweaveLib::UI::IDYES, true, true}),
                         [](const ::testing::TestParamInfo<CloseQuestionCase>& info)
                         { return std::string(info.param.name); });

TEST_F(LifeCycleTest, AnUnchangedProjectClosesWithoutAQuestion)
{
    OpenToReady(ProjectFile());
    EXPECT_TRUE(lifeCycle->CloseProject());
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_FALSE(Project().IsLoaded());
    EXPECT_EQ(target.status.back(), " ");
}

TEST_F(LifeCycleTest, AFailedSaveKeepsTheProjectOpenAndUnsaved)
{
    OpenToReady(ProjectFile());
    Project().SetModified();
    // The folder does not exist, so the file cannot be created there.
    const HxFileName unreachable(folders.Scratch() + "/missing/folder/plan.weaveproj");

    EXPECT_FALSE(lifeCycle->SaveProjectToFile(unreachable));
    ASSERT_EQ(boxes.boxes.size(), 1U);
    EXPECT_EQ(boxes.boxes[0].text.rfind("Cannot save project.\n", 0), 0U) << boxes.boxes[0].text;
    EXPECT_TRUE(Project().IsLoaded());
    // The modified flag must survive a failed save; otherwise the next close would drop the
    // changes without asking.
    EXPECT_TRUE(Project().IsModified());
    EXPECT_TRUE(lifeCycle->IsReady());
    EXPECT_EQ(target.status.back(), " ");
    EXPECT_EQ(target.waitDepth, 0);
    // Only the opened file is listed: a name that could not be saved to must not enter the recent
    // files.
    EXPECT_EQ(host->GetRecentFiles().size(), 1U);
}

TEST_F(LifeCycleTest, SaveAsAsksForTheFileAndStoresTheProjectUnderIt)
{
    OpenToReady(ProjectFile());
    const std::string copy = folders.Scratch() + "/copy.weaveproj";
    // The choice is scripted first, because the command asks for the file and uses the answer
    // within one call.
    boxes.ChooseFile(copy);
    lifeCycle->OnSaveProjectAs();

    ASSERT_EQ(boxes.filePrompts.size(), 1U);
    EXPECT_EQ(boxes.filePrompts[0].title, "Save project file");
    EXPECT_TRUE(boost::filesystem::exists(copy));
    // Title, last file and recent files all move to the copy, so the next plain save goes there
    // and not to the first file.
    EXPECT_EQ(target.title, "Landweave - copy");
    EXPECT_EQ(host->GetLastFileName(), HxFileName(copy));
    // The newest file stands first in the list.
    EXPECT_EQ(host->GetRecentFiles().front(), HxFileName(copy).GetNative());
    // Without parameter groups no scenario question is asked.
    EXPECT_TRUE(target.captions.empty());
}

TEST_F(LifeCycleTest, SavingWithParameterGroupsStoresTheMasterScenarioChosenInTheSaveDialog)
{
    const HxFileName file = ProjectFile();
    OpenToReady(file);
    HxScenarioManager& manager = Project().GetModelController().GetScenarioManager();
    // With a parameter group in the model, saving has to ask for a master scenario. This group
    // delivers the sub-scenario "Fixed", which may not be overwritten.
    ASSERT_TRUE(manager.AddParameterGroup("Climate", {{"A", "rain*"}}, "Fixed", "as delivered", true, true));
    Project().SetModified();
    // Taken before any save, so the cancelled one can be checked by comparing the whole file.
    const std::string before = LandweaveTest::ReadTextFile(file.GetString());

    // Cancelling the dialog saves nothing.
    lifeCycle->OnSaveProject();
    // No scenario name is scripted yet, so the dialog was shown once and answered with cancel.
    EXPECT_THAT(target.captions, ElementsAre("Save project"));
    EXPECT_TRUE(Project().IsModified());
    EXPECT_EQ(LandweaveTest::ReadTextFile(file.GetString()), before);
    EXPECT_TRUE(boxes.boxes.empty());

    // The first answer would overwrite the read-only sub-scenario: its error is shown and the dialog
    // comes again; the second answer is saved with the project.
    target.captions.clear();
    // The two queues advance together: round one is "Wet" with "Fixed" for the Climate group,
    // round two is "Spring" with "Rainy" and its description.
    target.scenarioNames = {"Wet", "Spring"};
    target.subScenarioAnswers = {{{"Fixed", ""}}, {{"Rainy", "more rain"}}};
    lifeCycle->OnSaveProject();

    EXPECT_THAT(target.captions, ElementsAre("Save project", "Save project"));
    ASSERT_EQ(boxes.boxes.size(), 1U);
    EXPECT_THAT(boxes.boxes[0].text,
                HasSubstr("Cannot save changes to read-only Climate sub-scenario 'Fixed'."));
    EXPECT_EQ(manager.GetActiveScenario().GetName(), "Spring");
    EXPECT_EQ(manager.GetActiveSubScenario(0).GetName(), "Rainy");
    // The rejected first round must leave nothing behind: a master scenario "Wet" would show that
    // it was stored before the sub-scenarios were checked.
    for (int m = 0; m < manager.GetMasterScenarioCount(); ++m)
        EXPECT_NE(manager.GetMasterScenario(m).GetName(), "Wet");
    EXPECT_FALSE(Project().IsModified());
    // Both names must be in the file too, so the scenario is stored before the project is written,
    // not after.
    const std::string saved = LandweaveTest::ReadTextFile(file.GetString());
    EXPECT_THAT(saved, HasSubstr("\"Spring\""));
    EXPECT_THAT(saved, HasSubstr("\"Rainy\""));
    EXPECT_EQ(target.waitDepth, 0);
}

TEST_F(LifeCycleTest, TheOpenCommandAsksForAProjectFileAndOpensTheChoice)
{
    const HxFileName file = ProjectFile();
    boxes.ChooseFile(file.GetString());
    lifeCycle->OnFileOpen();

    ASSERT_EQ(boxes.filePrompts.size(), 1U);
    EXPECT_EQ(boxes.filePrompts[0].title, "Open project file");
    EXPECT_THAT(boxes.filePrompts[0].filter, HasSubstr("*.weaveproj"));
    EXPECT_TRUE(Project().IsLoaded());
    EXPECT_EQ(target.initialisations, 1);

    // A cancelled prompt opens nothing.
    Send(LandweaveLib::WM_USER + 1, 1);
    boxes.CancelFile();
    lifeCycle->OnFileOpen();
    // Still the one initialisation of the first opening, so the cancelled prompt started nothing.
    EXPECT_EQ(target.initialisations, 1);
    EXPECT_TRUE(lifeCycle->IsReady());
}

TEST_F(LifeCycleTest, ClosingTheApplicationIsRefusedWhileOpeningOrRunning)
{
    // Left in the opening state on purpose: no result message is sent until the refusal has been
    // checked.
    lifeCycle->OpenProject(ProjectFile());
    EXPECT_FALSE(lifeCycle->OnClose());
    EXPECT_THAT(BoxTexts(),
                ElementsAre("Cannot close the application while opening a project.\nPlease retry when "
                            "the application is ready."));
    Send(LandweaveLib::WM_USER + 1, 1);

    boxes.boxes.clear();
    // SetFromTo moves the run state only from the given starting state, so the assertion also
    // proves that it was idle before.
    ASSERT_TRUE(RunState().SetFromTo(HxSimulationRunState::EIdle, HxSimulationRunState::ERunning, true));
    EXPECT_FALSE(lifeCycle->OnClose());
    EXPECT_THAT(BoxTexts(),
                ElementsAre("Cannot close the application while the simulation is running.\nPlease "
                            "stop the simulation and wait until the application is ready."));
    // A refusal must not touch the run state, because the simulation is still running and relies
    // on it.
    EXPECT_TRUE(RunState().Equals(HxSimulationRunState::ERunning));
    EXPECT_TRUE(Project().IsLoaded());

    // Cancel in the save question keeps the application and puts the run state back to idle.
    ASSERT_TRUE(RunState().SetFromTo(HxSimulationRunState::ERunning, HxSimulationRunState::EIdle, true));
    Project().SetModified();
    boxes.boxes.clear();
    boxes.Answer(LandweaveLib::UI::IDCANCEL);
    EXPECT_FALSE(lifeCycle->OnClose());
    EXPECT_TRUE(RunState().Equals(HxSimulationRunState::EIdle));
    EXPECT_TRUE(Project().IsLoaded());

    // The project is still modified after the cancel, so the question comes a second time and
    // needs an answer of its own.
    boxes.Answer(LandweaveLib::UI::IDNO);
    EXPECT_TRUE(lifeCycle->OnClose());
    EXPECT_FALSE(Project().IsLoaded());
}

TEST_F(LifeCycleTest, NoCommandReplacesTheProjectWhileTheWorkerComputesItsModel)
{
    const std::string refusedRunning = "Cannot close the project while the simulation is running.\nPlease "
                                       "stop the simulation and wait until the application is ready.";
    const std::string refusedOpening =
        "Cannot close the project while it is being opened.\nPlease retry when the application is ready.";
    const HxFileName file = ProjectFile();
    const HxFileName other = ProjectFile("other.weaveproj");
    struct Command
    {
        const char* name;
        std::function<void()> run;
    };
    // Five ways that would each close or replace the project. They run through the same checks
    // below, so a command that bypasses the refusal is named in the failure text.
    const std::vector<Command> commands = {
        {"close",
         [&]
         {
             lifeCycle->OnCloseProject();
         }},
        {"recent file",
         [&]
         {
             lifeCycle->OnOpenRecentFile(1);
         }},
        {"open",
         [&]
         {
             // A valid choice is at hand, so the project would really be replaced if the command
             // got past the refusal.
             boxes.ChooseFile(other.GetString());
             lifeCycle->OnFileOpen();
         }},
        {"new",
         [&]
         {
             lifeCycle->OnNewProject();
         }},
        {"close function",
         [&]
         {
             // The only one whose result is visible to the caller: it must report that the project
             // was not closed.
             EXPECT_FALSE(lifeCycle->CloseProject());
         }},
    };
    // The second opening replaces the first project without a question, because nothing was
    // modified.
    OpenToReady(other);
    OpenToReady(file); // the recent files: this one, then the other
    // Both the busy and the running state must block; checking only for a running simulation would
    // let a project be deleted under the worker in the other.
    for (HxSimulationRunState::State running : {HxSimulationRunState::EBusy, HxSimulationRunState::ERunning})
    {
        ASSERT_TRUE(RunState().SetFromTo(HxSimulationRunState::EIdle, running, true));
        for (const Command& command : commands)
        {
            // Set again for each command, so that every round starts from a project that would ask
            // to be saved.
            Project().SetModified();
            boxes.boxes.clear();
            // Were the save question asked, it would close without saving; the refusal takes the
            // answer instead.
            boxes.Answer(LandweaveLib::UI::IDNO);
            command.run();
            // Exactly one box with the refusal text: neither the save question nor a second
            // message may follow.
            EXPECT_THAT(BoxTexts(), ElementsAre(refusedRunning)) << command.name << " " << running;
            EXPECT_TRUE(Project().IsLoaded()) << command.name;
            // Being loaded is not enough, as a replaced project would be loaded too; the file name
            // shows that it is still the same one.
            EXPECT_EQ(Project().GetFileName().GetString(), file.GetString()) << command.name;
            EXPECT_TRUE(RunState().Equals(running)) << command.name;
            EXPECT_TRUE(lifeCycle->IsReady()) << command.name;
        }
        // Back to idle for the next round, whose first transition starts there. It also fails if a
        // command had changed the state.
        ASSERT_TRUE(RunState().SetFromTo(running, HxSimulationRunState::EIdle, true));
    }

    // While the model initialises on the worker the run state is idle: the opening is what counts.
    Project().SetModified();
    boxes.Answer(LandweaveLib::UI::IDNO);
    ASSERT_TRUE(lifeCycle->CloseProject());
    lifeCycle->OpenProject(file);
    ASSERT_TRUE(lifeCycle->IsOpening());
    boxes.boxes.clear();
    EXPECT_FALSE(lifeCycle->CloseProject());
    EXPECT_THAT(BoxTexts(), ElementsAre(refusedOpening));
    EXPECT_TRUE(Project().IsLoaded());
    // The refused close must not have disturbed the opening: the result message still brings the
    // project to ready.
    Send(LandweaveLib::WM_USER + 1, 1);
    ASSERT_TRUE(lifeCycle->IsReady());

    // During the save question the run state is held at closing, so nothing can start; afterwards it
    // is idle again, whether the project closed or stayed.
    Project().SetModified();
    boxes.boxes.clear();
    boxes.Answer(LandweaveLib::UI::IDCANCEL);
    EXPECT_FALSE(lifeCycle->CloseProject());
    EXPECT_TRUE(RunState().Equals(HxSimulationRunState::EIdle));
    EXPECT_TRUE(Project().IsLoaded());
    boxes.Answer(LandweaveLib::UI::IDNO);
    EXPECT_TRUE(lifeCycle->CloseProject());
    EXPECT_TRUE(RunState().Equals(HxSimulationRunState::EIdle));
    EXPECT_FALSE(Project().IsLoaded());
}

TEST_F(LifeCycleTest, TheProjectCanBeOpenedAgainAfterItWasClosed)
{
    const HxFileName file = ProjectFile();
    OpenToReady(file);
    ASSERT_TRUE(lifeCycle->CloseProject());
    OpenToReady(file);
    // One construction per opening: the user interface is not kept over from the closed project.
    EXPECT_EQ(target.creations, 2);
    EXPECT_TRUE(Project().IsLoaded());
    EXPECT_TRUE(boxes.boxes.empty());
}

// A user-interface plug-in may leave slots on the model's ports that end only with the ports; their
// destruction runs the plug-in's code, so closing deletes the model before it unloads the plug-in.
// In the other order the close jumps into the unloaded library.
TEST_F(LifeCycleTest, ClosingDeletesTheModelBeforeItUnloadsTheUserInterfacePlugIn)
{
    // The libraries must be in the program folder before the project is opened, since the project
    // file names them and opening loads them.
    folders.AddLibrary("HostTestUiPortSlots.so", "HostTestUiPortSlots.so");
    folders.AddLibrary("HostAnimationBlocks.so", "HostAnimationBlocks.so");
    const HxFileName file = ProjectFile();
    std::string text = LandweaveTest::ReadTextFile(file.GetString());
    // The project file names libraries with the ending ".dll", while the program folder holds them
    // as ".so"; the edited text therefore keeps the ".dll" form.
    boost::replace_all(text, "HostTestUi.dll", "HostTestUiPortSlots.dll");
    boost::replace_all(text, "<modelBlocks/>",
                       "<modelBlocks><modelBlock name=\"MB_Land_use\" library=\"HostAnimationBlocks.dll\">"
                       "<ChangingMap/></modelBlock></modelBlocks>");
    LandweaveTest::WriteTextFile(file.GetString(), text);
    OpenToReady(file);

    const std::string library = folders.ProgramFolder() + "/HostTestUiPortSlots.so";
    // RTLD_NOLOAD loads nothing: it gives a handle only if the library is already in the process,
    // which proves that the project loaded it. The handle counts as a reference of its own.
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(nullptr, handle) << "the project loads its plug-in";
    const auto slots = reinterpret_cast<int (*)()>(dlsym(handle, "HostTestUiPortSlots"));
    ASSERT_NE(nullptr, slots);
    // The frame's user interface is the plug-in's "Construct", which reaches the model's ports.
    alignas(std::max_align_t) char frameStandIn[64] = {};
    // The recording target only counts its CreateUserInterface calls, so the plug-in has to be
    // called here for its slots to be connected.
    Project().CreateUI(*reinterpret_cast<wxMDIParentFrame*>(frameStandIn), nullptr);
    EXPECT_EQ(1, slots());
    // Gives back the reference taken above. If it were kept, the library would stay loaded after
    // the close and the last check could not succeed.
    dlclose(handle);

    ASSERT_TRUE(lifeCycle->CloseProject());
    EXPECT_TRUE(Project().GetModelController().GetElementaryModelBlocks().empty());
    // A null result means that no reference to the library is left, so closing has really unloaded
    // it.
    EXPECT_EQ(nullptr, dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD)) << "the plug-in is unloaded";
}

TEST_F(LifeCycleTest, RequestsOfTheLibrariesAreAnsweredByTheProjectState)
{
    using namespace LandweaveLib;
    // Status texts: an empty text shows the idle text; the pane is the message's.
    {
        HxWindowMessage message;
        message.m_Id = WM_LANDWEAVE_STATUS_TEXT;
        message.m_Payload = std::string();
        lifeCycle->HandleMessage(message);
        message.m_Payload = std::string("Reading maps");
        message.m_LParam = 1;
        lifeCycle->HandleMessage(message);
        // The text can also be requested by number: 32775 yields "Saving project", while the
        // unknown 4711 falls back to the idle text.
        Send(WM_LANDWEAVE_STATUS_TEXT_BY_ID, 0, 32775);
        Send(WM_LANDWEAVE_STATUS_TEXT_BY_ID, 0, 4711);
        EXPECT_THAT(target.status, ElementsAre(" ", "1:Reading maps", "Saving project", " "));
    }

    // Without a project.
    {
        // Requests that return data answer in the payload of the message itself, so the test keeps
        // the message and reads it afterwards.
        HxWindowMessage legends;
        legends.m_Id = WM_LANDWEAVE_GET_LEGENDS_DIRECTORY;
        lifeCycle->HandleMessage(legends);
        EXPECT_EQ(std::any_cast<std::string>(legends.m_Payload), "");

        HxWindowMessage times;
        times.m_Id = WM_LANDWEAVE_GET_SIMULATION_TIMES;
        HxSimulationTimes record;
        // Filled with invalid times beforehand. With the answer 0 the record must come back like
        // this and not with made-up times.
        record.fill(boost::posix_time::ptime(boost::posix_time::not_a_date_time));
        times.m_Payload = record;
        EXPECT_EQ(lifeCycle->HandleMessage(times), 0);
        EXPECT_TRUE(std::any_cast<HxSimulationTimes>(times.m_Payload)[0].is_not_a_date_time());
        EXPECT_EQ(Send(WM_LANDWEAVE_IS_SIMULATION_CALCULATING), 0);
        // Without a project the lookup gives null, so callers have to check the result.
        EXPECT_EQ(HxScenarioManager::SignalGetScenarioManager().emit(), nullptr);
    }

    // Opening but not ready: scenario saves are refused without saving.
    lifeCycle->OpenProject(ProjectFile());
    EXPECT_EQ(Send(WM_LANDWEAVE_SAVE_SCENARIO, 0, 0), 0);
    EXPECT_EQ(Send(WM_LANDWEAVE_SAVE_SCENARIO, 1, 0), 0);
    // Completes the opening; the same requests are now answered from the loaded project.
    Send(WM_USER + 1, 1);

    {
        HxWindowMessage legends;
        legends.m_Id = WM_LANDWEAVE_GET_LEGENDS_DIRECTORY;
        lifeCycle->HandleMessage(legends);
        EXPECT_EQ(std::any_cast<std::string>(legends.m_Payload), Project().GetLegendsDirectory().string());
        EXPECT_FALSE(Project().GetLegendsDirectory().empty());

        HxWindowMessage times;
        times.m_Id = WM_LANDWEAVE_GET_SIMULATION_TIMES;
        times.m_Payload = HxSimulationTimes();
        // The answer 1 says that the record was filled; its first entry is the start time of the
        // simulation.
        EXPECT_EQ(lifeCycle->HandleMessage(times), 1);
        EXPECT_EQ(std::any_cast<HxSimulationTimes>(times.m_Payload)[0],
                  Project().GetSimulationEngine().GetSimulationStartTime());
    }
    // The address of the engine travels as the integer result, so it is valid only as long as this
    // project is open.
    EXPECT_EQ(Send(WM_LANDWEAVE_SIMULATION_ENGINE, 0, 1),
              reinterpret_cast<std::intptr_t>(&Project().GetSimulationEngine()));
    EXPECT_EQ(Send(WM_LANDWEAVE_VERSION_CHECKED), 1);

    // The run state is mirrored; a scenario change during a run is refused.
    const struct
    {
        // Only idle counts as not calculating. Closing answers 1 as well, so nothing is started
        // while the project is about to go.
        HxSimulationRunState::State state;
        std::intptr_t calculating;
    } states[] = {{HxSimulationRunState::EIdle, 0},
                  {HxSimulationRunState::EBusy, 1},
                  {HxSimulationRunState::ERunning, 1},
                  {HxSimulationRunState::EClosing, 1}};
    for (const auto& s : states)
    {
        // All four states are allowed as the starting point, so the loop can set any state
        // whatever the previous round left.
        ASSERT_TRUE(RunState().SetFromTo({HxSimulationRunState::EIdle, HxSimulationRunState::EBusy,
                                          HxSimulationRunState::ERunning, HxSimulationRunState::EClosing},
                                         s.state, false));
        EXPECT_EQ(Send(WM_LANDWEAVE_IS_SIMULATION_CALCULATING), s.calculating) << s.state;
    }
    // The table ends with EClosing, so the run state has to be moved on from there.
    ASSERT_TRUE(RunState().SetFromTo(HxSimulationRunState::EClosing, HxSimulationRunState::ERunning, true));
    EXPECT_EQ(Send(WM_LANDWEAVE_LOAD_MASTER_SCENARIO, 0, 0), 0);
    EXPECT_THAT(BoxTexts(), ElementsAre("Cannot change scenario while the simulation is running.\nStop the "
                                        "simulation and try again."));
    ASSERT_TRUE(RunState().SetFromTo(HxSimulationRunState::ERunning, HxSimulationRunState::EIdle, true));

    // Idle: the only master scenario loads.
    EXPECT_EQ(Send(WM_LANDWEAVE_LOAD_MASTER_SCENARIO, 0, 0), 1);
    // Loading a scenario counts as a change of the project, so closing it now would ask to save.
    EXPECT_TRUE(Project().IsModified());

    EXPECT_EQ(lifeCycle->GetScenarioManager(), &Project().GetModelController().GetScenarioManager());
}

namespace
{
/// A block of the open model whose taking over of user-interface changes fails or reports a change.
class UiChangesBlock : public HxElementaryModelBlock
{
public:
    // The name "Faulty" returns in the error text, which is how the test knows that the message
    // names the right block.
    explicit UiChangesBlock(bool fail) : HxElementaryModelBlock("Faulty", Yearly), m_Fail(fail) {}

    int GetVersion() const override { return 1; }
    const char* GetTypeName() const override { return "UiChangesBlock"; }
    const char* GetLibraryName() const override { return "HostTestModel.dll"; }
    bool ProcessUIChanges(HxInterfacePortMediator&) override
    {
        // Thrown as a plain standard exception; the expected error text shows that it arrives
        // wrapped, with the block's name added and "disk full" kept.
        if (m_Fail)
            throw std::runtime_error("disk full");
        return true;
    }

private:
    bool m_Fail;
};
} // namespace

TEST_F(LifeCycleTest, FailingUserInterfaceChangesAreReportedAndStopTheSave)
{
    OpenToReady(ProjectFile());
    HxModelController& controller = Project().GetModelController();

    // A failure of the model, raised as the library's error, is shown in the error dialog.
    auto* failing = new UiChangesBlock(true);
    controller.AddModelBlock(*failing);
    // Marks the user interface as changed. The check takes over the changes of the blocks only
    // when this mark is set.
    controller.OnInterfacePortValueSet();
    EXPECT_FALSE(lifeCycle->CheckForGuiModifications());
    ASSERT_EQ(target.errors.size(), 1U);
    EXPECT_THAT(target.errors[0],
                HasSubstr("Error while processing changes made in user interface for model block 'Faulty'."));
    EXPECT_THAT(target.errors[0], HasSubstr("disk full"));
    EXPECT_TRUE(target.debug.empty());
    // Nor is the project saved over it.
    EXPECT_FALSE(lifeCycle->SaveScenariosForSave());
    // No new mark was set in between, so the failed attempt left the old one in place and the
    // check made while saving fails again.
    EXPECT_EQ(target.errors.size(), 2U);
    // The block is taken out of the model before it is deleted, so the controller keeps no pointer
    // to freed memory. The second block stays in the model.
    ASSERT_TRUE(controller.RemoveModelBlock(*failing));
    delete failing;

    // Any other exception goes to the debug output only.
    controller.AddModelBlock(*new UiChangesBlock(false));
    // The second block reports a change instead of failing. That raises this signal, and the
    // listener throws an exception which is not the library's own.
    sigc::connection listener = controller.m_ModelBlockNeedsUpdate.connect(
        [](HxElementaryModelBlock&) { throw std::logic_error("listener failed"); });
    controller.OnInterfacePortValueSet();
    EXPECT_FALSE(lifeCycle->CheckForGuiModifications());
    // Still the two errors from before: this kind of exception opens no dialog, although the check
    // fails just the same.
    EXPECT_EQ(target.errors.size(), 2U);
    EXPECT_THAT(target.debug, ElementsAre("Unhandled exception in CMainFrame::CheckForGuiModifications\n"));
    // Disconnected so that the next check meets a block that reports its change and nothing that
    // throws.
    listener.disconnect();

    // Once the changes are taken over, the check passes.
    controller.OnInterfacePortValueSet();
    EXPECT_TRUE(lifeCycle->CheckForGuiModifications());
    // The mark is cleared only after the changes were taken over, so a later check has nothing
    // left to do.
    EXPECT_FALSE(controller.IsUserInterfaceModified());
}

namespace
{
/// The frame's host window with a test call queue in place of the toolkit's: hands the messages to
/// the life cycle.
class LifeCycleWindow : public LandweaveLib::HxWindowThreadHostWindow
{
public:
    LifeCycleWindow(HxProjectLifeCycle& lifeCycle, LandweaveLib::HxWindowCallQueue& calls)
        : m_LifeCycle(lifeCycle), m_Calls(calls)
    {
    }

protected:
    std::intptr_t HandleMessage(LandweaveLib::HxWindowMessage& message) override
    {
        return m_LifeCycle.HandleMessage(message);
    }
    // Nothing runs here: the call waits until the test calls RunPending, which lets it destroy the
    // window between posting and delivery.
    void QueueOnWindowThread(std::function<void()> call) override { m_Calls.Add(std::move(call)); }

private:
    // Both are held by reference, so the life cycle and the queue must outlive the window.
    HxProjectLifeCycle& m_LifeCycle;
    LandweaveLib::HxWindowCallQueue& m_Calls;
};
} // namespace

TEST_F(LifeCycleTest, AStatusTextPostedAfterTheFrameIsGoneIsDropped)
{
    LandweaveLib::HxWindowCallQueue calls;
    auto window = std::make_unique<LifeCycleWindow>(*lifeCycle, calls);
    HxPostLandweaveMessage::SetMainWindow(*window);

    HxPostLandweaveMessage::SetMessageText(std::string("Reading maps"));
    // A null text is a valid request and shows the idle text.
    HxPostLandweaveMessage::SetMessageText(nullptr, HxPostLandweaveMessage::EMessagePane);
    // Two calls ran, one per posted text; until then the target had received nothing.
    EXPECT_EQ(calls.RunPending(), 2U);
    EXPECT_THAT(target.status, ElementsAre("Reading maps", " "));

    // Longer than any inline string buffer, so a payload that is not freed shows as a leak.
    HxPostLandweaveMessage::SetMessageText(std::string(200, 'x'));
    // The window goes first because it refers to the life cycle. The posted call is still in the
    // queue and now has no receiver.
    window.reset();
    lifeCycle.reset();
    HxPostLandweaveMessage::ResetMainWindow();
    // The call still runs and is counted, but has to notice that its window is gone; the unchanged
    // number of status texts shows that it delivered nothing.
    EXPECT_EQ(calls.RunPending(), 1U);
    EXPECT_EQ(target.status.size(), 2U);
}

// Works without the fixture and without InitInstance: the lookup needs only a life cycle object,
// not a started host.
TEST(ProjectLifeCycleLookup, TheScenarioManagerLookupAnswersNullOnceTheLifeCycleIsGone)
{
    HostFolders folders;
    RecordingParts parts(folders);
    HxLandweaveHost host(parts.Parts());
    RecordingTarget target;
    auto lifeCycle = std::make_unique<HxProjectLifeCycle>(host, target);
    // The test never disconnects this slot. It has to vanish together with the life cycle, or the
    // next lookup would call into a destroyed object.
    HxScenarioManager::SignalGetScenarioManager().connect(
        sigc::mem_fun(*lifeCycle, &HxProjectLifeCycle::GetScenarioManager));
    EXPECT_FALSE(HxScenarioManager::SignalGetScenarioManager().empty());
    lifeCycle.reset();
    EXPECT_TRUE(HxScenarioManager::SignalGetScenarioManager().empty());
    // Emitting a signal without slots returns a default value, which for a pointer is null.
    EXPECT_EQ(HxScenarioManager::SignalGetScenarioManager().emit(), nullptr);
}

// Puts in a product library under which the project is not upgraded, to test an opening that ends
// without an error.
class NoUpgradeTest : public LifeCycleTest
{
protected:
    NoUpgradeTest() : LifeCycleTest("HostProjectInfoNoUpgrade.so", "Default Landweave Application") {}
};

TEST_F(NoUpgradeTest, AProjectThatIsNotUpgradedIsNotOpenedAndNothingIsShown)
{
    const HxFileName file = ProjectFile();
    lifeCycle->OpenProject(file);
    EXPECT_FALSE(Project().IsLoaded());
    EXPECT_FALSE(lifeCycle->IsOpening());
    EXPECT_EQ(target.initialisations, 0);
    EXPECT_TRUE(boxes.boxes.empty());
    // The status shows only the idle text: this opening stops before the file is announced as
    // being opened.
    EXPECT_THAT(target.status, ElementsAre(" "));
    // The file is remembered although it was not opened.
    EXPECT_EQ(host->GetLastFileName(), file);
}

// Puts in a product library that can create new projects. The tests tell it the target folder
// through an environment variable.
class NewProjectTest : public LifeCycleTest
{
protected:
    NewProjectTest() : LifeCycleTest("HostProjectInfoWizards.so", "Default Landweave Application") {}
};

TEST_F(NewProjectTest, ANewProjectIsSavedUnderItsPendingNameOnceInitialised)
{
    // Must be set before OnNewProject. The library then proposes "new.weaveproj" in this folder.
    EnvironmentVariable pending("LANDWEAVE_TEST_PENDING_DIR", folders.Scratch());
    lifeCycle->OnNewProject();
    const HxFileName file(folders.Scratch() + "/new.weaveproj");
    // The name stays pending while the model initialises: it is neither saved nor entered in the
    // recent files until that has succeeded.
    EXPECT_EQ(lifeCycle->GetPendingFileName(), file);
    EXPECT_EQ(target.initialisations, 1);
    EXPECT_TRUE(lifeCycle->IsOpening());
    EXPECT_EQ(target.status.back(), "Initializing model...");

    Send(LandweaveLib::WM_USER + 1, 1);
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_TRUE(boost::filesystem::exists(file.GetPath()));
    // Cleared after the save, so that a later initialisation does not save under this name again.
    EXPECT_TRUE(lifeCycle->GetPendingFileName().IsNoFile());
    EXPECT_EQ(host->GetLastFileName(), file);
    EXPECT_THAT(host->GetRecentFiles(), ElementsAre(file.GetNative()));
    EXPECT_TRUE(lifeCycle->IsReady());
    EXPECT_EQ(target.title, "Landweave - new");
}

// The product library hands back standard layers, and the user-interface plug-in reads and writes
// its settings through a user-interface manager.
class NewProjectStandardLayersTest : public LifeCycleTest
{
protected:
    NewProjectStandardLayersTest()
        : LifeCycleTest("HostProjectInfoStandardLayers.so", "Default Landweave Application")
    {
        // The base fixture has already placed the ordinary plug-in under this name. It is
        // exchanged here, before a project loads it, so the project file needs no change.
        boost::filesystem::remove(folders.ProgramFolder() + "/HostTestUi.so");
        folders.AddLibrary("HostTestUi.so", "HostTestUiStandardLayers.so");
    }

    // The standard layers that the loaded plug-in's manager holds.
    const HxStandardLayerManager* PlugInLayers() const
    {
        void* library = dlopen((folders.ProgramFolder() + "/HostTestUi.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (library == nullptr)
            return nullptr;
        const auto layers =
            reinterpret_cast<const HxStandardLayerManager* (*)()>(dlsym(library, "HostTestUiStandardLayers"));
        // Drops only the reference taken here. The open project holds its own, so the function can
        // still be called on the next line.
        dlclose(library);
        return layers != nullptr ? layers() : nullptr;
    }
};

TEST_F(NewProjectStandardLayersTest, TheProductsStandardLayersReachThePlugInAndTheSavedProject)
{
    EnvironmentVariable pending("LANDWEAVE_TEST_PENDING_DIR", folders.Scratch());
    lifeCycle->OnNewProject();
    // Read before the result message is sent: the layers have to reach the plug-in while the
    // project is created, not when it is saved.
    const HxStandardLayerManager* manager = PlugInLayers();
    ASSERT_NE(manager, nullptr);
    // Fatal, because the next lines take entries 0 and 1 and refer to them until the end.
    ASSERT_EQ(manager->GetEntries().size(), 2U);
    const HxStandardLayer& towns = manager->GetEntries()[0].layer;
    const HxStandardLayer& parcels = manager->GetEntries()[1].layer;
    EXPECT_EQ(towns.m_Name, "Towns");
    // In memory the file has its full path; the saved project below must hold it relative to the
    // project's folder, as "data/towns.shp".
    EXPECT_EQ(towns.m_File, HxFileName(folders.Scratch() + "/data/towns.shp"));
    EXPECT_EQ(towns.m_GroupNames, std::vector<std::string>{"Base"});
    EXPECT_EQ(parcels.m_Name, "Parcels");
    EXPECT_EQ(parcels.m_File, HxFileName(folders.Scratch() + "/data/parcels.shp"));
    EXPECT_EQ(parcels.m_Legend, "legends/landuse.txt");
    EXPECT_EQ(parcels.m_Field, "LANDUSE");
    EXPECT_TRUE(parcels.m_FillPolygons);

    // The successful result triggers the first save, which is what writes the layers to disk.
    Send(LandweaveLib::WM_USER + 1, 1);
    EXPECT_TRUE(boxes.boxes.empty());
    const std::string saved = LandweaveTest::ReadTextFile(folders.Scratch() + "/new.weaveproj");
    EXPECT_THAT(saved, ::testing::HasSubstr("<Name>Towns</Name>"));
    EXPECT_THAT(saved, ::testing::HasSubstr("<File>data/towns.shp</File>"));
    EXPECT_THAT(saved, ::testing::HasSubstr("<Name>Parcels</Name>"));
    EXPECT_THAT(saved, ::testing::HasSubstr("<File>data/parcels.shp</File>"));
}

TEST_F(NewProjectTest, ANewProjectThatCannotBeSavedIsClosed)
{
    // The folder does not exist, so the project can be created and initialised but its first save
    // must fail.
    EnvironmentVariable pending("LANDWEAVE_TEST_PENDING_DIR", folders.Scratch() + "/missing");
    lifeCycle->OnNewProject();
    Send(LandweaveLib::WM_USER + 1, 1);

    ASSERT_EQ(boxes.boxes.size(), 1U);
    EXPECT_EQ(boxes.boxes[0].text.rfind("Cannot save new project.\n", 0), 0U) << boxes.boxes[0].text;
    EXPECT_FALSE(Project().IsLoaded());
    EXPECT_FALSE(lifeCycle->IsReady());
    EXPECT_FALSE(lifeCycle->IsOpening());
    // The pending name is dropped on failure too, so it cannot be applied to the next project that
    // is opened.
    EXPECT_TRUE(lifeCycle->GetPendingFileName().IsNoFile());
    // The save comes before the user interface is built, so a failed one leaves no windows to take
    // down.
    EXPECT_EQ(target.creations, 0);
}
} // namespace

} // namespace HxProjectLifeCycleTests
