/*
 * Tests how the XVC program is located, started and remembered, using small shell scripts in
 * temporary folders in place of the real program. The fixture tests fill the settings and
 * registry.ini, call FindAndStart, and compare the returned path, the marker a started script
 * leaves, the recorded dialogs and the stored values. Together they pin the search order: the path
 * in the settings, the registry's install folder, the standard folder under ProgramsDirectory,
 * then a question to the user. The fixture's settings outlive a call, so a path stored by one
 * search affects the next until a test resets it.
 */
#include "LandweaveMFCUISDK/HxXvcFinder.h"
#include "LandweaveMFCUISDK/HxProfile.h"
#include "LandweaveMFCUISDK/HxSettings.h"

#include "HxConfigFolder.h"
#include "LandweaveTestSupport.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace HxXvcFinderTests
{
using LandweaveLib::File::HxFileName;
using LandweaveMFCUISDK::HxProfile;
using LandweaveMFCUISDK::HxXvcFinder;
using LandweaveTest::ConfigFolder;
using LandweaveTest::ReadTextFile;
using LandweaveTest::ScriptedMessageBoxes;
using LandweaveTest::TempDir;
using LandweaveTest::WriteTextFile;
namespace UI = LandweaveLib::UI;

namespace
{
const char* const Question =
    "The Vergleon could not be found on your computer.\nWould you like to search for it manually?";
// Expected as the second box of a manual search, after a file with another name was picked.
const char* const Refusal = "Please select a file named 'XVC'.";

/// A profile folder, a registry file and a folder of programs that leave a marker file beside
/// themselves when they run.
class XvcFinderTest : public ::testing::Test
{
protected:
    /// A program at `path` (folders made) that writes "started" beside itself.
    std::string MakeProgram(const std::string& path)
    {
        // The script writes $0, the path it was started with, so Started can check the exact path
        // and not just that something ran. The inner quotes keep folders with blanks in one piece.
        WriteTextFile(path, "#!/bin/sh\necho \"$0\" > \"$(dirname \"$0\")/started\"\n");
        // Without the execute bit the start would fail with "Permission denied", as the "not
        // executable" case further down expects.
        boost::filesystem::permissions(path, boost::filesystem::owner_all);
        return path;
    }
    /// Whether the program at `path` ran (it runs detached: wait for it a little).
    static bool Started(const std::string& path)
    {
        // The started program writes its marker after creating it: wait for the whole line, not
        // only for the file, or a slow machine reads it empty.
        const std::string marker = boost::filesystem::path(path).parent_path().string() + "/started";
        // 200 polls of 10 ms give the program about two seconds before the test counts it as not
        // started.
        for (int i = 0; i < 200; ++i)
        {
            // echo ends its line with a newline, so the complete marker is the path plus "\n".
            if (boost::filesystem::exists(marker) && ReadTextFile(marker) == path + "\n")
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // An absence cannot be polled for, so this waits a fixed 100 ms to let a wrongly started
    // program show itself. Here the marker's mere existence counts, since even an empty one proves
    // a start.
    static bool NotStarted(const std::string& path)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return !boost::filesystem::exists(boost::filesystem::path(path).parent_path() / "started");
    }
    void WriteRegistry(const std::string& text) { WriteTextFile(config.File("registry.ini"), text); }
    std::string Registry() const { return ReadTextFile(config.File("registry.ini")); }
    std::string FindAndStart()
    {
        // The profile and the finder live only for this call, so tests inspect registry.ini after
        // both are destroyed. A path that was found reaches the tests through the fixture's
        // settings.
        HxProfile registry("registry");
        HxXvcFinder finder(settings, registry);
        return finder.FindAndStart();
    }

    ConfigFolder config;
    TempDir programs;
    ScriptedMessageBoxes boxes;
    HxSettings settings;

    // Moves the standard search folder into the temporary one, so a program really installed on
    // the machine cannot influence the result.
    void SetUp() override { settings.ProgramsDirectory = programs.File("opt"); }
};
} // namespace

// Candidates exist in all three places that are searched without asking, so the result shows that
// the settings come first and not merely that the others were missing.
TEST_F(XvcFinderTest, AnExistingProgramOfTheSettingsStartsWithoutRegistryOrQuestion)
{
    const std::string own = MakeProgram(programs.File("own/XVC"));
    const std::string installed = MakeProgram(programs.File("installed/XVC"));
    MakeProgram(programs.File("opt/Landweave/Vergleon 3/XVC"));
    WriteRegistry("[Software/Landweave/Vergleon 3]\ninstalldir=" + programs.File("installed") + "\n");
    settings.XvcExePath = HxFileName(own);

    EXPECT_EQ(own, FindAndStart());
    EXPECT_TRUE(Started(own));
    EXPECT_TRUE(NotStarted(installed));
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_TRUE(boxes.filePrompts.empty());
}

TEST_F(XvcFinderTest, AStaleProgramGivesWayToTheRegistryThenToTheProgramsFolder)
{
    const std::string installed = MakeProgram(programs.File("installed/XVC"));
    settings.XvcExePath = HxFileName(programs.File("gone/XVC"));
    WriteRegistry("[Software/Landweave/Vergleon 3]\ninstalldir=" + programs.File("installed") + "\n");
    EXPECT_EQ(installed, FindAndStart());
    EXPECT_TRUE(Started(installed));
    EXPECT_EQ(installed, settings.XvcExePath.GetString()) << "the program found is kept";

    // An install folder without the program, or a value too long to be a folder, is passed over.
    const std::string standard = MakeProgram(programs.File("opt/Landweave/Vergleon 3/XVC"));
    // In both rounds the settings path is stale and the registry value is unusable: the "empty"
    // folder holds no program, and the other value is 1100 characters long. The search must
    // therefore reach the standard folder.
    for (const std::string& folder : {programs.File("empty"), std::string(1100, 'x')})
    {
        // The previous search stored the program it found; without this reset the next one would
        // start that path directly and never consult the registry.
        settings.XvcExePath = HxFileName(programs.File("gone/XVC"));
        WriteRegistry("[Software/Landweave/Vergleon 3]\ninstalldir=" + folder + "\n");
        EXPECT_EQ(standard, FindAndStart());
        EXPECT_TRUE(Started(standard));
        // A marker left from the first round would let Started succeed in the second even if
        // nothing ran.
        boost::filesystem::remove(programs.File("opt/Landweave/Vergleon 3/started"));
        EXPECT_EQ(standard, settings.XvcExePath.GetString());
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(XvcFinderTest, AManualSearchTakesOnlyAFileNamedXvcInAnyCase)
{
    const std::string wrong = MakeProgram(programs.File("a/vergleon"));
    const std::string picked = MakeProgram(programs.File("b/Xvc"));
    // The scripted replies are used in order: Yes to the question, then the wrong file, then the
    // right one after the refusal.
    boxes.Answer(UI::IDYES);
    boxes.ChooseFile(wrong);
    boxes.ChooseFile(picked);

    EXPECT_EQ(picked, FindAndStart());
    EXPECT_TRUE(Started(picked));
    EXPECT_TRUE(NotStarted(wrong));
    EXPECT_EQ(picked, settings.XvcExePath.GetString());
    ASSERT_EQ(2u, boxes.boxes.size());
    EXPECT_EQ(Question, boxes.boxes[0].text);
    // The style combines several flags, so the mask isolates the button type before comparing.
    EXPECT_EQ(UI::MB_YESNO, boxes.boxes[0].style & UI::MB_TYPEMASK);
    EXPECT_EQ(Refusal, boxes.boxes[1].text);
    ASSERT_EQ(2u, boxes.filePrompts.size()) << "the prompt comes again after the refusal";
    const UI::HxFilePrompt& prompt = boxes.filePrompts[0];
    EXPECT_TRUE(prompt.open);
    EXPECT_EQ("XVC", prompt.initialName);
    EXPECT_EQ("", prompt.defaultExtension);
    // The filter pairs a description with a pattern; the character classes let it match XVC in any
    // mix of cases.
    EXPECT_EQ("Vergleon (XVC)|[Xx][Vv][Cc]||", prompt.filter);
    EXPECT_NE(0u, prompt.flags & UI::OFN_FILEMUSTEXIST);
}

TEST_F(XvcFinderTest, WithoutAProgramTheDownloadPageIsNamedAndTheSettingsStay)
{
    struct Case
    {
        const char* what;
        int answer;
        bool prompted;
    };
    const Case cases[] = {{"search cancelled", UI::IDYES, true}, {"no search", UI::IDNO, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new script for every round starts the counts at zero, and it receives the dialogs in
        // place of the fixture's own.
        ScriptedMessageBoxes scripted;
        scripted.Answer(c.answer);
        // Queued in both rounds, but used only after Yes; after No the prompt count must stay
        // zero.
        scripted.CancelFile();
        settings.XvcExePath = HxFileName(programs.File("gone/XVC"));
        settings.XvcDownloadUrl = "https://mirror.example.org/xvc";
        settings.XvcStartFile = HxFileName("/data/project.weaveproj");
        // The start file and an existing DefaultDataDir are both present, so a write made without
        // a started program would show up as a changed registry text.
        WriteRegistry("[Software/Landweave Applications/XVC/XVC]\nDefaultDataDir=/old\n");

        EXPECT_EQ("", FindAndStart());
        EXPECT_EQ(programs.File("gone/XVC"), settings.XvcExePath.GetString());
        EXPECT_EQ(c.prompted ? 1u : 0u, scripted.filePrompts.size());
        // The first box is the question, the second the message naming the download page.
        ASSERT_EQ(2u, scripted.boxes.size());
        EXPECT_NE(std::string::npos, scripted.boxes[1].text.find("https://mirror.example.org/xvc"))
            << scripted.boxes[1].text;
        EXPECT_NE(std::string::npos, scripted.boxes[1].text.find("Vergleon"));
        EXPECT_EQ("[Software/Landweave Applications/XVC/XVC]\nDefaultDataDir=/old\n", Registry());
    }
}

TEST_F(XvcFinderTest, TheStartFileGoesOnlyIntoTheProgramsSectionsThatExist)
{
    const std::string own = MakeProgram(programs.File("own/XVC"));
    settings.XvcExePath = HxFileName(own);

    // Without a start file nothing is written.
    const std::string both = "[Software/Landweave Applications/XVC/Recent File List]\nFile1=old\n"
                             "[Software/Landweave Applications/XVC/XVC]\nDefaultDataDir=old\n";
    WriteRegistry(both);
    FindAndStart();
    EXPECT_TRUE(Started(own));
    EXPECT_EQ(both, Registry());

    // The flags recent and folder say which sections exist beforehand, and so which entries may be
    // written. dataFolder is the expected DefaultDataDir: "/data/run 1/project.weaveproj" gives
    // "/data/run 1", while a name without a slash is stored whole.
    struct Case
    {
        const char* what;
        const char* registry;
        const char* startFile;
        bool recent, folder;
        const char* dataFolder;
    };
    const Case cases[] = {
        {"both sections", both.c_str(), "/data/run 1/project.weaveproj", true, true, "/data/run 1"},
        {"only the settings section", "[Software/Landweave Applications/XVC/XVC]\nDefaultDataDir=old\n",
         "/data/project.weaveproj", false, true, "/data"},
        {"no file at all", nullptr, "/data/project.weaveproj", false, false, ""},
        {"a name without folder", both.c_str(), "project.weaveproj", true, true, "project.weaveproj"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Every round starts without a registry file, so sections of the previous round cannot
        // leak in. Removing a file that is already absent, as in the last round, is no error.
        boost::filesystem::remove(config.File("registry.ini"));
        if (c.registry != nullptr)
            WriteRegistry(c.registry);
        settings.XvcStartFile = HxFileName(c.startFile);
        boost::filesystem::remove(programs.File("own/started"));
        EXPECT_EQ(own, FindAndStart());
        EXPECT_TRUE(Started(own));
        HxProfile registry("registry");
        // A missing entry yields the default "", so one comparison covers both the written and the
        // unwritten case.
        EXPECT_EQ(c.recent ? c.startFile : "", registry.GetString(HxXvcFinder::RecentFileKey, "File1", ""));
        EXPECT_EQ(c.recent, registry.HasSection(HxXvcFinder::RecentFileKey)) << "never created";
        EXPECT_EQ(c.folder ? c.dataFolder : "",
                  registry.GetString(HxXvcFinder::ProgramSettingsKey, "DefaultDataDir", ""));
        EXPECT_EQ(c.folder, registry.HasSection(HxXvcFinder::ProgramSettingsKey));
        // With no registry file at the start, a successful run must not create one.
        EXPECT_EQ(c.registry != nullptr, boost::filesystem::exists(config.File("registry.ini")));
    }
}

TEST_F(XvcFinderTest, AProgramThatDoesNotStartIsNamedWithTheReasonAndNothingIsStored)
{
    struct Case
    {
        const char* what;
        const char* content;
        boost::filesystem::perms mode;
        const char* reason;
    };
    // The first file is a valid script without the execute bit; the second has the bit but no "#!"
    // line, so the system cannot execute it. The reasons are the system's own error texts.
    const Case cases[] = {
        {"not executable", "#!/bin/sh\ntouch \"$0.ran\"\n", boost::filesystem::owner_read | boost::filesystem::owner_write,
         "Permission denied"},
        {"no program", "neither a script nor a program\n", boost::filesystem::owner_all, "Exec format error"},
    };
    // The recent file is there before; the data folder is not.
    const std::string registry = "[Software/Landweave Applications/XVC/Recent File List]\nFile1=old\n"
                                 "[Software/Landweave Applications/XVC/XVC]\nOther=1\n";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ScriptedMessageBoxes scripted;
        // Lies in the standard folder, so the search finds it after passing over the stale
        // settings path, and the failure comes from starting it.
        const std::string program = programs.File("opt/Landweave/Vergleon 3/XVC");
        WriteTextFile(program, c.content);
        boost::filesystem::permissions(program, c.mode);
        settings.XvcExePath = HxFileName(programs.File("gone/XVC"));
        settings.XvcStartFile = HxFileName("/data/project.weaveproj");
        WriteRegistry(registry);

        EXPECT_EQ("", FindAndStart());
        // A single box means that a failed start ends the search, with neither the manual question
        // nor the download message following.
        ASSERT_EQ(1u, scripted.boxes.size());
        EXPECT_EQ("Cannot start '" + program + "'.\n" + c.reason, scripted.boxes[0].text);
        EXPECT_EQ(UI::MB_ICONERROR, scripted.boxes[0].style & UI::MB_ICONMASK);
        EXPECT_EQ(programs.File("gone/XVC"), settings.XvcExePath.GetString());
        HxProfile after("registry");
        EXPECT_EQ("old", after.GetString(HxXvcFinder::RecentFileKey, "File1", ""));
        // The section exists, as its entry Other shows, so DefaultDataDir is absent because the
        // start failed and not for want of a section.
        EXPECT_FALSE(after.HasEntry(HxXvcFinder::ProgramSettingsKey, "DefaultDataDir"));
        EXPECT_EQ("1", after.GetString(HxXvcFinder::ProgramSettingsKey, "Other", ""));
        // Had the script of the first case run, it would have left "XVC.ran" beside itself.
        EXPECT_FALSE(boost::filesystem::exists(program + ".ran"));
    }
}

// A shell given this path unquoted would split it at the blanks and the semicolon and expand
// $HOME. The marker must hold the path unchanged, which shows it arrived as one piece.
TEST_F(XvcFinderTest, APathWithBlanksAndQuotesStartsAsItIs)
{
    const std::string odd = MakeProgram(programs.File("it's a \"program\" $HOME; folder/XVC"));
    settings.XvcExePath = HxFileName(odd);
    EXPECT_EQ(odd, FindAndStart());
    EXPECT_TRUE(Started(odd));
}

TEST(HxXvcFinder, TheDataFolderIsTheTextBeforeTheLastSlash)
{
    EXPECT_EQ("/data/run", HxXvcFinder::DataFolderOf("/data/run/a.weaveproj"));
    // The last slash is the first character, so the text before it is empty.
    EXPECT_EQ("", HxXvcFinder::DataFolderOf("/a.weaveproj"));
    // Without a slash there is nothing to cut, and the whole text comes back.
    EXPECT_EQ("a.weaveproj", HxXvcFinder::DataFolderOf("a.weaveproj"));
}

} // namespace HxXvcFinderTests
