// Start-up and shut-down of the desktop host with recording parts: the order of the steps, the
// product library, the profile written on a first start, the start-up choices and the order in
// which everything goes down.

#include "HostTestSupport.h"

#include "HxLandweaveHost.h"
#include "HxProjectInfoLibrary.h"

#include "LandweaveLib/HxBuildFlags.h"
#include "LandweaveLib/HxDynamicLibrary.h"
#include "LandweaveLib/HxMemoryMappedTemporaryFile.h"
#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveMFCUISDK/HxProfile.h"
#include "LandweaveSDK/HxLandweaveProject.h"
#include "LandweaveSDK/HxSimulationEngine.h"
#include "LandweaveTestSupport.h"

#include <boost/filesystem/operations.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <stdexcept>

namespace HxLandweaveHostTests
{

using namespace HostTest;
using LandweaveTest::ReadTextFile;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace
{
/// The position of `event` in `events`; fails the test when it is missing.
std::size_t Position(const std::vector<std::string>& events, const std::string& event)
{
    // The check does not stop the test, so a missing event gives events.size(), a position behind
    // every real one. When the event occurs more than once, the first one counts.
    const auto found = std::find(events.begin(), events.end(), event);
    EXPECT_NE(found, events.end()) << "missing event: " << event;
    return static_cast<std::size_t>(found - events.begin());
}

// Each test sets the stage in the fixture first (product library, profile, answers, command line),
// then builds its own host from parts.Parts() and runs InitInstance. What happened is read back
// from the events in `parts`, the boxes in `boxes` and the profile on disk.
class HostStartTest : public ::testing::Test
{
protected:
    HostStartTest() : parts(folders) {}

    // The program folder always gets the file under the one name the host looks for, while
    // `builtName` picks which of the built test libraries stands behind it.
    void UseProductLibrary(const std::string& builtName) { folders.AddLibrary("ProjectInfo.so", builtName); }

    /// Association already in place, so that start-up asks nothing about it.
    void AssociateBeforehand(const std::string& title)
    {
        // The profile is found by the application title, so `title` has to be the one the chosen
        // product library leads to, or the host would start with a different profile.
        WriteProfile(folders, title, "CheckWeaveprojAssociation=0\n");
    }

    // Must stay declared before `parts`, whose constructor takes it: members are initialised in
    // the order of their declaration, whatever the initialiser list says.
    HostFolders folders;
    RecordingParts parts;
    LandweaveTest::ScriptedMessageBoxes boxes;
};

TEST_F(HostStartTest, FirstStartWritesTheProfileNamedAfterTheTitle)
{
    UseProductLibrary("ProjectInfo.so");
    // Unlike the tests that call AssociateBeforehand, this one starts without any profile, so the
    // answers are laid down before the host is built.
    parts.answer = {false, false};
    HxLandweaveHost host(parts.Parts());
    ASSERT_TRUE(host.InitInstance());

    // Read while the host is still up, so the values come from start-up itself and not from the
    // settings saved at shut-down.
    const std::string profile = ReadTextFile(folders.ProfileFile("Landweave"));
    EXPECT_EQ(ProfileValue(profile, "RasterMapCacheDirectory"),
              boost::filesystem::temp_directory_path().string());
    EXPECT_EQ(ProfileValue(profile, "AboutBoxAtStartup"), "1");
    EXPECT_EQ(ProfileValue(profile, "OpenLastFileAtStartup"), "0");
    // This folder and the library base path below live outside the host object and are shared by
    // the whole process, so start-up has to set them before anything else relies on them.
    EXPECT_EQ(LandweaveLib::MapData::g_RasterMapCacheDirectory, boost::filesystem::temp_directory_path());
    EXPECT_EQ(HxDynamicLibrary::m_BasePath, folders.ProgramFolder());
    EXPECT_EQ(parts.Frame()->baseTitle, "Landweave");
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(host.ExitInstance(), 0);
}

TEST_F(HostStartTest, AnEmptyTitleGivesTheDefaultProfileName)
{
    // This library's title is empty, so the host falls back on "Default Landweave Application",
    // and the profile prepared below has to carry that name.
    UseProductLibrary("HostProjectInfoWizards.so");
    AssociateBeforehand("Default Landweave Application");
    HxLandweaveHost host(parts.Parts());
    ASSERT_TRUE(host.InitInstance());
    host.ExitInstance();

    EXPECT_TRUE(boost::filesystem::exists(folders.ProfileFile("Default Landweave Application")));
    // Using the empty title unchanged would have made a profile file without a name.
    EXPECT_FALSE(boost::filesystem::exists(folders.ProfileFile("")));
    // ExitInstance has destroyed the frame, and the recording parts then hand out null for it.
    EXPECT_EQ(parts.Frame(), nullptr);
}

TEST_F(HostStartTest, AStoredCacheFolderIsKept)
{
    UseProductLibrary("ProjectInfo.so");
    // The stored folder is the test's own scratch folder and not the system's temporary folder,
    // which is the value a first start writes, so replacing it by the default would show.
    WriteProfile(folders, "Landweave",
                 "CheckWeaveprojAssociation=0\nRasterMapCacheDirectory=" + folders.Scratch() + "\n");
    HxLandweaveHost host(parts.Parts());
    ASSERT_TRUE(host.InitInstance());
    EXPECT_EQ(LandweaveLib::MapData::g_RasterMapCacheDirectory, folders.Scratch());
    EXPECT_EQ(host.GetRasterMapCacheDirectory(), folders.Scratch());
}

TEST_F(HostStartTest, StepsRunInTheirOrder)
{
    UseProductLibrary("ProjectInfo.so");
    AssociateBeforehand("Landweave");
    // Blanks around the quotes, quotes around the name and a blank inside it: the first two have
    // to go and the inner blank has to stay, which gives /a b/x.weaveproj.
    parts.commandLine = "  \"/a b/x.weaveproj\" ";
    HxLandweaveHost host(parts.Parts());
    ASSERT_TRUE(host.InitInstance());

    const std::vector<std::string> events = parts.Events();
    // Entries with "step " are the host's own reports, the others come from the recording parts.
    // This product library has neither a new-project nor a server function, so commands 57600 and
    // 32779 are removed, and that has to happen before the frame is shown.
    const std::vector<std::string> order = {"language resources",
                                            "initialise XML",
                                            "initialise drivers",
                                            "filters read|*.r write|*.w",
                                            "step product library",
                                            "step profile",
                                            "step project",
                                            "create frame",
                                            "register main window",
                                            "frame title Landweave",
                                            "remove 0 57600",
                                            "remove 0 32779",
                                            "show frame",
                                            "about box",
                                            "open /a b/x.weaveproj",
                                            "redraw"};
    // Only neighbours in the list are compared, so other events may lie between them. A missing
    // later event would pass the comparison, being placed behind everything, but Position has then
    // already failed the test.
    for (std::size_t i = 1; i < order.size(); ++i)
        EXPECT_LT(Position(events, order[i - 1]), Position(events, order[i]))
            << order[i - 1] << " / " << order[i];
    EXPECT_EQ(host.GetFileToOpen(), "/a b/x.weaveproj");
    ASSERT_FALSE(parts.debugLines.empty());
    // The line with the build flags has to be the very first debugger output, ahead of whatever
    // start-up reports later.
    EXPECT_EQ(parts.debugLines.front(), "Landweave was compiled with the preprocessor definitions (flags): " +
                                            LandweaveLib::CompiledPreprocessorFlags() + "\n");
}

TEST_F(HostStartTest, ShutDownGoesInTheReverseOrder)
{
    UseProductLibrary("ProjectInfo.so");
    AssociateBeforehand("Landweave");
    HxLandweaveHost host(parts.Parts());
    ASSERT_TRUE(host.InitInstance());
    ASSERT_NE(host.GetProject(), nullptr);
    // Drops the events of start-up, so that the list below holds shut-down alone.
    parts.log->clear();

    EXPECT_EQ(host.ExitInstance(), 0);

    std::vector<std::string> actions;
    for (const std::string& event : parts.Events())
    {
        // Most actions are recorded by the part that carries them out, and their "step " line
        // would only double them ("step stop workers", then "stop workers"). The three steps kept
        // here have no such recorded action, so the step line is the one sign of their place in
        // the order.
        if (event.compare(0, 5, "step ") != 0 || event == "step delete project" ||
            event == "step unload product library" || event == "step save settings")
            actions.push_back(event);
    }
    // The workers stop before anything they could use goes away, the project is deleted while the
    // product library is still loaded, and the XML library, which came up before the drivers, goes
    // down after them.
    EXPECT_THAT(actions, ElementsAre("stop workers", "reset main window", "destroy frame",
                                     "step save settings", "step delete project",
                                     "step unload product library", "destroy drivers", "terminate XML"));
    // Both accessors have to answer null after shut-down instead of pointing at deleted objects.
    EXPECT_EQ(host.GetProject(), nullptr);
    EXPECT_EQ(host.GetProjectInfo(), nullptr);
    // The settings' own keys reached the profile.
    EXPECT_NE(ProfileValue(ReadTextFile(folders.ProfileFile("Landweave")), "CheckVersionOnline"), "");
}

TEST_F(HostStartTest, ClosingTheFrameResetsItsRegistrationBeforeItGoes)
{
    UseProductLibrary("ProjectInfo.so");
    AssociateBeforehand("Landweave");
    HxLandweaveHost host(parts.Parts());
    ASSERT_TRUE(host.InitInstance());
    parts.log->clear();

    host.ReleaseFrame();
    // The empty prefix matches every event, so this is the complete record: each step is reported
    // just before its action, and the main window registration is reset while the frame still
    // exists.
    EXPECT_THAT(parts.EventsStartingWith(""),
                ElementsAre("step stop workers", "stop workers", "step reset main window",
                            "reset main window", "step destroy frame", "destroy frame"));
    EXPECT_EQ(host.GetFrame(), nullptr);
    parts.log->clear();
    // Shut-down after the frame has already gone must not destroy it a second time. The log was
    // cleared just before, so any "destroy frame" found now would be that second one.
    host.ExitInstance();
    EXPECT_TRUE(parts.EventsStartingWith("destroy frame").empty());
}

struct ProductLibraryCase
{
    // Becomes the last part of the test's name through the lambda at the instantiation, so it has
    // to be unique among the cases and made of letters and digits.
    const char* name;
    const char* builtLibrary; // null: no product library in the program folder
};

// GoogleTest finds this function through the namespace of its argument and uses it to print the
// parameter; without it, a failure would show the bytes of the struct.
void PrintTo(const ProductLibraryCase& c, std::ostream* os)
{
    *os << c.name;
}

// WithParamInterface adds the parameter alone. The fixture already brings ::testing::Test through
// HostStartTest, and TestWithParam would bring it in a second time.
class ProductLibraryFailureTest : public HostStartTest,
                                  public ::testing::WithParamInterface<ProductLibraryCase>
{
};

// A missing file, a library without Init and an Init that answers false all have to look the same
// from outside: one message, no frame and a complete take-down.
TEST_P(ProductLibraryFailureTest, EndsStartUpWithTheMessageAndTakesDownWhatWasUp)
{
    if (GetParam().builtLibrary != nullptr)
        UseProductLibrary(GetParam().builtLibrary);
    HxLandweaveHost host(parts.Parts());

    EXPECT_FALSE(host.InitInstance());

    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Cannot load 'ProjectInfo.so'. Exiting.");
    // The mask leaves the icon bits alone, so the check does not depend on which buttons the box
    // has.
    EXPECT_EQ(boxes.boxes[0].style & LandweaveLib::UI::MB_ICONMASK, LandweaveLib::UI::MB_ICONERROR);
    EXPECT_TRUE(parts.EventsStartingWith("create frame").empty());
    const std::vector<std::string> events = parts.Events();
    // The drivers and the XML library were up before the product library was tried, so both have
    // to go down again, in the reverse order. Position also fails the test if either event is
    // missing.
    EXPECT_LT(Position(events, "destroy drivers"), Position(events, "terminate XML"));
    EXPECT_EQ(host.GetProjectInfo(), nullptr);
    // The profile takes its name from the title that the product library supplies, so a start that
    // fails at the library must not leave even the profile folder behind.
    EXPECT_FALSE(boost::filesystem::exists(folders.ProfileFolder()));
}

INSTANTIATE_TEST_SUITE_P(Variants, ProductLibraryFailureTest,
                         ::testing::Values(ProductLibraryCase{"Missing", nullptr},
                                           ProductLibraryCase{"WithoutInit", "HostProjectInfoNoInit.so"},
                                           ProductLibraryCase{"InitFalse", "HostProjectInfoInitFalse.so"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostStartTest, AFrameThatCannotBeCreatedEndsStartUp)
{
    UseProductLibrary("ProjectInfo.so");
    parts.failFrame = true;
    HxLandweaveHost host(parts.Parts());
    EXPECT_FALSE(host.InitInstance());
    EXPECT_TRUE(parts.EventsStartingWith("register main window").empty());
    // The project is made before the frame, so a failed frame leaves one to be deleted. The XML
    // library has to be terminated exactly once, not once by the failed start and again by a later
    // clean-up.
    EXPECT_EQ(host.GetProject(), nullptr);
    EXPECT_EQ(parts.EventsStartingWith("terminate XML").size(), 1u);
}

TEST_F(HostStartTest, AnXmlLibraryThatCannotStartEndsStartUpWithItsText)
{
    UseProductLibrary("ProjectInfo.so");
    HxHostParts hostParts = parts.Parts();
    // This part reports failure by returning false and filling `error`, whose text ends up behind
    // "Exception message: " in the box. The drivers' part below reports by throwing instead.
    hostParts.initialiseXml = [](std::string& error)
    {
        error = "no memory";
        return false;
    };
    HxLandweaveHost host(hostParts);
    EXPECT_FALSE(host.InitInstance());
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Error during Xerces-c initialisation.\nException message: no memory");
    // What never came up must not be taken down, and the steps behind it must not be tried.
    EXPECT_TRUE(parts.EventsStartingWith("terminate XML").empty());
    EXPECT_TRUE(parts.EventsStartingWith("initialise drivers").empty());
}

TEST_F(HostStartTest, RasterDriversThatCannotStartEndStartUpWithTheirReason)
{
    UseProductLibrary("ProjectInfo.so");
    HxHostParts hostParts = parts.Parts();
    // The text of the exception is shown as it is, with "\nExiting." added by the host.
    hostParts.initialiseDrivers = []
    { throw std::runtime_error("Cannot load the raster file support '/opt/x/libLandweaveGdal.so': gone"); };
    HxLandweaveHost host(hostParts);
    EXPECT_FALSE(host.InitInstance());
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text,
              "Cannot load the raster file support '/opt/x/libLandweaveGdal.so': gone\nExiting.");
    // The drivers failed to start, so they are not destroyed, and the file filters, which come
    // after them, are never read. The XML library was already up and is terminated once.
    EXPECT_TRUE(parts.EventsStartingWith("destroy drivers").empty());
    EXPECT_TRUE(parts.EventsStartingWith("filters").empty());
    EXPECT_EQ(parts.EventsStartingWith("terminate XML").size(), 1u);
    EXPECT_EQ(host.GetProject(), nullptr);
}

TEST(ProductLibraryBinding, WithoutInitTheLibraryIsUnloadedWithTheBindingsText)
{
    HxProjectInfoLibrary library;
    std::string error;
    const std::string path = BuiltFile("HostProjectInfoNoInit.so");
    // Init is the one export that LoadDll insists on. Without it the library is let go again, so
    // the calls below meet an unloaded binding and have to answer false and an empty title instead
    // of calling into nothing.
    EXPECT_FALSE(library.LoadDll(path, error));
    EXPECT_EQ(error, "Cannot load project info library '" + path + "'.");
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_FALSE(library.Init());
    EXPECT_EQ(library.GetApplicationTitle(), "");
}

TEST(ProductLibraryBinding, MissingExportsAnswerTheirNeutralValues)
{
    HxProjectInfoLibrary library;
    std::string error;
    ASSERT_TRUE(library.LoadDll(BuiltFile("ProjectInfo.so"), error)) << error;
    EXPECT_TRUE(library.Init());
    EXPECT_EQ(library.GetApplicationTitle(), "Landweave");
    // This library has the upgrade function but none of the wizard, server or about-box functions,
    // so the test covers both a call that is passed on and calls that have nowhere to go.
    EXPECT_TRUE(library.HasUpgradeProject());
    EXPECT_TRUE(library.UpgradeProject(LandweaveLib::File::HxFileName("/a/b.weaveproj")));
    EXPECT_FALSE(library.HasDoNewProject());
    EXPECT_FALSE(library.HasDoOpenFromServer());
    EXPECT_FALSE(library.HasShowAboutBox());
    // The null arguments here and below reach no exported function, because the matching Has...
    // calls have just answered false. The binding itself gives the neutral answer: false, or a
    // name that is no file.
    EXPECT_FALSE(library.ShowAboutBox(nullptr));
    EXPECT_TRUE(library.DoOpenFromServer(nullptr, nullptr, nullptr).IsNoFile());
    HxStandardLayerList layers;
    LandweaveLib::File::HxFileName pending;
    EXPECT_FALSE(library.DoNewProject(nullptr, nullptr, nullptr, layers, pending));
    // A refused DoNewProject has to leave the caller's file name as it was.
    EXPECT_TRUE(pending.IsNoFile());
}

TEST(ProductLibraryBinding, TheWizardsFillANewProjectAndNameItsFile)
{
    // No host runs in this test to start the XML library, so that is done here, before a project
    // is made.
    LandweaveTest::EnsureXmlPlatform();
    LandweaveTest::TempDir pendingFolder;
    // Tells the test library through the environment which folder to use for the names it returns,
    // so it has to be set before the wizards are called.
    EnvironmentVariable pending("LANDWEAVE_TEST_PENDING_DIR", pendingFolder.Path().string());
    // Declared before the project and therefore destroyed after it, in keeping with the host's own
    // shut-down, which deletes the project before it unloads the product library.
    HxProjectInfoLibrary library;
    std::string error;
    ASSERT_TRUE(library.LoadDll(BuiltFile("HostProjectInfoWizards.so"), error)) << error;

    HxLandweaveProject project(new HxSimulationEngine());
    HxStandardLayerList layers;
    LandweaveLib::File::HxFileName pendingFile;
    ASSERT_TRUE(library.DoNewProject(nullptr, nullptr, &project, layers, pendingFile));
    // The name comes from the library, which shows that the wizard worked on the very project
    // passed in.
    EXPECT_EQ(project.GetUIDllFileName(), "HostTestUi.dll");
    EXPECT_EQ(pendingFile, LandweaveLib::File::HxFileName(pendingFolder.File("new.weaveproj")));
    EXPECT_EQ(library.DoOpenFromServer(nullptr, nullptr, &project.GetModelController()),
              LandweaveLib::File::HxFileName(pendingFolder.File("server.weaveproj")));
}

struct MenuCase
{
    const char* name;
    const char* builtLibrary;
    // Chooses the recording frame's menu with six popups instead of four. The fields after it are
    // the expected outcome: whether the command is still there after start-up.
    bool sixPopups;
    bool newProject;
    bool serverProject;
    bool checkForUpdates;
};

void PrintTo(const MenuCase& c, std::ostream* os)
{
    *os << c.name;
}

class MenuPruningTest : public HostStartTest, public ::testing::WithParamInterface<MenuCase>
{
};

TEST_P(MenuPruningTest, CommandsFollowTheProductLibrarysExports)
{
    const MenuCase& c = GetParam();
    UseProductLibrary(c.builtLibrary);
    parts.sixPopups = c.sixPopups;
    // The libraries of the cases lead to one title or the other, so both profiles are prepared and
    // no case is asked about the association.
    WriteProfile(folders, "Landweave", "CheckWeaveprojAssociation=0\n");
    WriteProfile(folders, "Default Landweave Application", "CheckWeaveprojAssociation=0\n");
    HxLandweaveHost host(parts.Parts());
    ASSERT_TRUE(host.InitInstance());
    RecordingFrame& frame = *parts.Frame();
    // The new-project and server commands are looked up in popup 0 and stay only when the library
    // can carry them out. With "WizardsSixPopups" both remain, with "PlainSixPopups" both are
    // gone. Command 57601 in the same popup must survive every case, so that the removal does not
    // take its neighbours along.
    EXPECT_EQ(frame.HasCommand(0, 57600), c.newProject);
    EXPECT_EQ(frame.HasCommand(0, 32779), c.serverProject);
    EXPECT_TRUE(frame.HasCommand(0, 57601));
    // Wherever the frame placed it, and the preferences stay.
    EXPECT_EQ(frame.HasCommandAnywhere(32785), c.checkForUpdates);
    EXPECT_TRUE(frame.HasCommandAnywhere(32784));
}

INSTANTIATE_TEST_SUITE_P(
    Variants, MenuPruningTest,
    ::testing::Values(MenuCase{"PlainFourPopups", "ProjectInfo.so", false, false, false, true},
                      MenuCase{"PlainSixPopups", "ProjectInfo.so", true, false, false, true},
                      MenuCase{"WizardsSixPopups", "HostProjectInfoWizards.so", true, true, true, false},
                      MenuCase{"VersionCheckFourPopups", "HostProjectInfoVersionCheck.so", false, false,
                               false, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct StartFileCase
{
    const char* name;
    // Is put directly behind "[Settings]" and one key, and "[Recent File List]" may follow
    // directly, so each line in it has to end with a line feed.
    const char* profile;    // the "Settings" section
    const char* recentFile; // "File1" of the recent-file list; empty for none
    const char* commandLine;
    std::vector<std::string> expected; // the frame's calls after it was shown
};

void PrintTo(const StartFileCase& c, std::ostream* os)
{
    *os << c.name;
}

class StartFileTest : public HostStartTest, public ::testing::WithParamInterface<StartFileCase>
{
};

TEST_P(StartFileTest, StartUpOpensWhatTheChoicesSay)
{
    const StartFileCase& c = GetParam();
    UseProductLibrary("ProjectInfo.so");
    std::string profile = std::string("[Settings]\nCheckWeaveprojAssociation=0\n") + c.profile;
    // An empty name leaves the whole section out, which stands for a profile that has no recent
    // files yet.
    if (*c.recentFile != '\0')
        profile += std::string("[Recent File List]\nFile1=") + c.recentFile + "\n";
    LandweaveTest::WriteTextFile(folders.ProfileFile("Landweave"), profile);
    parts.commandLine = c.commandLine;
    HxLandweaveHost host(parts.Parts());
    ASSERT_TRUE(host.InitInstance());

    std::vector<std::string> calls;
    const std::vector<std::string> events = parts.Events();
    // Starts behind "show frame", since the start-up choices act only after it. If that event were
    // missing, Position would give the size of the list and the loop would not run at all.
    for (std::size_t i = Position(events, "show frame") + 1; i < events.size(); ++i)
    {
        if (events[i].compare(0, 5, "step ") != 0)
            calls.push_back(events[i]);
    }
    // Compares the complete list, so an extra call fails as well, such as a redraw after the open
    // command.
    EXPECT_EQ(calls, c.expected);
}

// The command line wins over the last file, and the last file wins over the open dialog. A wish
// for the last file without a recent-files list falls back on the dialog ("open command"), which
// is on by default. A redraw follows an opened file or stands alone when nothing is opened, but
// does not follow the dialog.
INSTANTIATE_TEST_SUITE_P(
    Choices, StartFileTest,
    ::testing::Values(
        StartFileCase{"Defaults", "", "", "", {"about box", "open command"}},
        StartFileCase{
            "NoAboutBoxNoOpenDialog", "AboutBoxAtStartup=0\nOpenFileDlgAtStartup=0\n", "", "", {"redraw"}},
        StartFileCase{"LastFile",
                      "AboutBoxAtStartup=0\nOpenLastFileAtStartup=1\n",
                      "/p/last.weaveproj",
                      "",
                      {"open /p/last.weaveproj", "redraw"}},
        StartFileCase{"CommandLineBeforeLastFile",
                      "AboutBoxAtStartup=0\nOpenLastFileAtStartup=1\n",
                      "/p/last.weaveproj",
                      "'/p/given.weaveproj'",
                      {"open /p/given.weaveproj", "redraw"}},
        StartFileCase{"LastFileChoiceWithoutList",
                      "AboutBoxAtStartup=0\nOpenLastFileAtStartup=1\n",
                      "",
                      "",
                      {"open command"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostStartTest, WithoutTheAboutBoxTheBannerGoesToTheDebuggerOutput)
{
    UseProductLibrary("ProjectInfo.so");
    WriteProfile(folders, "Landweave", "CheckWeaveprojAssociation=0\nAboutBoxAtStartup=0\n");
    HxLandweaveHost host(parts.Parts());
    ASSERT_TRUE(host.InitInstance());
    EXPECT_TRUE(parts.EventsStartingWith("about box").empty());
    EXPECT_THAT(parts.debugLines, ::testing::Contains(HasSubstr("version 0.0.0-new_framework")));
    // Start-up must keep the stored 0 and not write its default of 1 over it.
    EXPECT_EQ(ProfileValue(ReadTextFile(folders.ProfileFile("Landweave")), "AboutBoxAtStartup"), "0");
}

TEST_F(HostStartTest, RecentFilesKeepFourMostRecentFirst)
{
    UseProductLibrary("ProjectInfo.so");
    AssociateBeforehand("Landweave");
    HxLandweaveHost host(parts.Parts());
    ASSERT_TRUE(host.InitInstance());
    // After the first four the list is d, c, b, a. Adding b again moves it to the front without a
    // second entry (b, d, c, a), and e then pushes out a, the oldest.
    for (const char* file :
         {"/a.weaveproj", "/b.weaveproj", "/c.weaveproj", "/d.weaveproj", "/b.weaveproj", "/e.weaveproj"})
        host.AddToRecentFiles(file);
    EXPECT_THAT(host.GetRecentFiles(),
                ElementsAre("/e.weaveproj", "/b.weaveproj", "/d.weaveproj", "/c.weaveproj"));
    // The last file name is kept apart from the recent files: /x/y.weaveproj does not turn up in
    // the list checked below.
    host.SetLastFileName(LandweaveLib::File::HxFileName("/x/y.weaveproj"));
    EXPECT_EQ(host.GetLastFileName(), LandweaveLib::File::HxFileName("/x/y.weaveproj"));

    // A relative name is kept by its full name, which reaches the file from any folder.
    const std::string here = boost::filesystem::current_path().string();
    // Resolved against the current folder, the two names become here + "/f.weaveproj" and here +
    // "/e.weaveproj". The latter is a different file from /e.weaveproj, so both stay, and the two
    // oldest, d and c, drop out.
    host.AddToRecentFiles("projects/../f.weaveproj");
    host.AddToRecentFiles("./e.weaveproj");
    EXPECT_THAT(host.GetRecentFiles(),
                ElementsAre(here + "/e.weaveproj", here + "/f.weaveproj", "/e.weaveproj", "/b.weaveproj"));
}

// A project named on the command line by a relative name opens by its full name, under which the
// recent-files list then keeps it.
TEST_F(HostStartTest, ARelativeNameOnTheCommandLineOpensByItsFullName)
{
    UseProductLibrary("ProjectInfo.so");
    // With the about box and the open dialog switched off, opening the given file is all that is
    // left for start-up to do with the frame.
    WriteProfile(folders, "Landweave",
                 "CheckWeaveprojAssociation=0\nAboutBoxAtStartup=0\nOpenFileDlgAtStartup=0\n");
    parts.commandLine = "'work/../given.weaveproj'";
    HxLandweaveHost host(parts.Parts());
    ASSERT_TRUE(host.InitInstance());
    // "work/.." cancels out, which leaves the file directly in the current folder.
    const std::string full = boost::filesystem::current_path().string() + "/given.weaveproj";
    EXPECT_EQ(host.GetFileToOpen(), full);
    EXPECT_THAT(parts.Events(), ::testing::Contains("open " + full));
}

// A name whose ".." follows a link leads, as the system opens it, to the folder above the link's
// target, not to the folder that holds the link: the host opens that file and the recent-files list
// keeps it under the same one name, however it was spelled.
TEST_F(HostStartTest, ANameThroughALinkOpensAndIsKeptAsTheFileTheSystemOpens)
{
    namespace fs = boost::filesystem;
    UseProductLibrary("ProjectInfo.so");
    WriteProfile(folders, "Landweave",
                 "CheckWeaveprojAssociation=0\nAboutBoxAtStartup=0\nOpenFileDlgAtStartup=0\n");
    // scratch/link -> scratch/real/sub: "link/.." is scratch/real. A file of the same name beside the
    // link is the one that a purely textual reading of the name would take.
    fs::create_directories(folders.Scratch());
    // The scratch folder may itself be reached through a link. The host resolves links, so the
    // expected names below have to start from the resolved folder; canonical needs it to exist,
    // hence the creation just before.
    const fs::path scratch = fs::canonical(folders.Scratch());
    fs::create_directories(scratch / "real" / "sub");
    fs::create_symlink(scratch / "real" / "sub", scratch / "link");
    LandweaveTest::WriteTextFile((scratch / "real" / "p.weaveproj").string(), "the linked folder's");
    LandweaveTest::WriteTextFile((scratch / "p.weaveproj").string(), "the one beside the link");
    const std::string given = (scratch / "link" / ".." / "p.weaveproj").string();
    const std::string opened = (scratch / "real" / "p.weaveproj").string();
    // Makes sure of the premise first: the system itself opens the linked folder's file under this
    // spelling, so the host is measured against real behaviour.
    ASSERT_EQ(ReadTextFile(given), "the linked folder's");

    parts.commandLine = "'" + given + "'";
    HxLandweaveHost host(parts.Parts());
    ASSERT_TRUE(host.InitInstance());
    EXPECT_EQ(host.GetFileToOpen(), opened);
    EXPECT_THAT(parts.Events(), ::testing::Contains("open " + opened));

    // Every spelling of the one file is one entry of the recent-files list.
    for (const std::string& spelling : {given, opened, (scratch / "real" / "." / "p.weaveproj").string(),
                                        (scratch / "real" / "sub" / ".." / "p.weaveproj").string(),
                                        (scratch / "link" / ".." / "." / "p.weaveproj").string()})
        host.AddToRecentFiles(spelling);
    // All five spellings lead to scratch/real/p.weaveproj, since both "link/.." and "real/sub/.."
    // are scratch/real.
    EXPECT_THAT(host.GetRecentFiles(), ElementsAre(opened));
    // Same file name but a different file, so it gets an entry of its own, in front as the most
    // recent.
    host.AddToRecentFiles((scratch / "p.weaveproj").string());
    EXPECT_THAT(host.GetRecentFiles(), ElementsAre((scratch / "p.weaveproj").string(), opened));
}
} // namespace

} // namespace HxLandweaveHostTests
