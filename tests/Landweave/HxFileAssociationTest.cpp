// The association of project files with the program: the XDG files it writes and reads, and the
// user's choice stored in the profile.

#include "HostTestSupport.h"

#include "HxAboutBoxTexts.h"
#include "HxFileAssociation.h"
#include "HxLandweaveHost.h"

#include "LandweaveTestSupport.h"

#include <boost/filesystem/operations.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

namespace HxFileAssociationTests
{

using namespace HostTest;
using LandweaveTest::ReadTextFile;
using LandweaveTest::WriteTextFile;
using ::testing::HasSubstr;

namespace
{
// Exercises how the program becomes the handler of *.weaveproj files, inside scratch folders.
// Register writes a MIME package, a desktop entry and a default in mimeapps.list, and IsAssociated
// judges by the last two. Some tests go through Start, which stores a profile, runs the host's
// start-up on it and leaves its recorded events, the files and the stored choice to compare.
// Others call Register and IsAssociated directly with invented program paths, to reach quoting,
// incomplete entries and a write that fails.
class AssociationTest : public ::testing::Test
{
protected:
    AssociationTest() : parts(folders), locations(HxFileAssociation::Locations::FromEnvironment())
    {
        folders.AddLibrary("ProjectInfo.so", "ProjectInfo.so");
    }

    /// Starts the host with the association choice `choice` (none stored when negative) and answers
    /// whether start-up asked.
    bool Start(int choice)
    {
        std::string settings = "AboutBoxAtStartup=0\nOpenFileDlgAtStartup=0\n";
        // Zero is a real choice and is written; a negative value leaves the key out, as in a
        // profile whose user was never asked.
        if (choice >= 0)
            settings += "CheckWeaveprojAssociation=" + std::to_string(choice) + "\n";
        WriteProfile(folders, "Landweave", settings);
        host = std::make_unique<HxLandweaveHost>(parts.Parts());
        // An ASSERT would not compile here, since it returns without a value from a function that
        // answers bool.
        EXPECT_TRUE(host->InitInstance());
        return !parts.EventsStartingWith("ask association").empty();
    }

    std::string StoredChoice() const
    {
        return ProfileValue(ReadTextFile(folders.ProfileFile("Landweave")), "CheckWeaveprojAssociation");
    }

    std::string ProgramPath() const { return folders.ProgramFolder() + "/Landweave"; }

    // Members are built in this order: the folders must stand before the parts use them and before
    // the locations are read from the environment. Destruction runs backwards, so the host goes
    // first.
    HostFolders folders;
    RecordingParts parts;
    HxFileAssociation::Locations locations;
    std::unique_ptr<HxLandweaveHost> host;
};

TEST_F(AssociationTest, TheUsersFoldersComeFromTheEnvironment)
{
    EXPECT_EQ(locations.MimeAppsFile(), folders.ConfigHome() + "/mimeapps.list");
    EXPECT_EQ(locations.DesktopEntryFile(),
              folders.DataHome() + "/applications/Pelk.LandweaveProjectFile.desktop");
    EXPECT_EQ(locations.MimePackageFile(),
              folders.DataHome() + "/mime/packages/Pelk-LandweaveProjectFile.xml");
}

TEST_F(AssociationTest, ChoiceZeroDoesNothing)
{
    EXPECT_FALSE(Start(0));
    // The data folder itself must be missing, so even a registration that was begun and given up
    // would show.
    EXPECT_FALSE(boost::filesystem::exists(folders.DataHome()));
    EXPECT_FALSE(boost::filesystem::exists(locations.MimeAppsFile()));
}

TEST_F(AssociationTest, ChoiceOneWritesWithoutAQuestion)
{
    EXPECT_FALSE(Start(1));
    EXPECT_TRUE(HxFileAssociation::IsAssociated(locations, ProgramPath()));
    const std::string package = ReadTextFile(locations.MimePackageFile());
    // The sign is spelled as its two UTF-8 bytes; the space after it ends the escape, which would
    // otherwise take in following hex digits.
    EXPECT_THAT(package, HasSubstr("<comment>LANDWEAVE\xC2\xAE Project File</comment>"));
    EXPECT_THAT(package, HasSubstr("<glob pattern=\"*.weaveproj\"/>"));
    const std::string entry = ReadTextFile(locations.DesktopEntryFile());
    // The field code stands outside the quotes, because the desktop entry format leaves its
    // meaning inside a quoted argument undefined.
    EXPECT_THAT(entry, HasSubstr("Exec=\"" + ProgramPath() + "\" %f\n"));
    EXPECT_THAT(entry, HasSubstr("MimeType=application/x-weaveproj;\n"));
    EXPECT_THAT(
        ReadTextFile(locations.MimeAppsFile()),
        HasSubstr("[Default Applications]\napplication/x-weaveproj=Pelk.LandweaveProjectFile.desktop;\n"));
}

TEST_F(AssociationTest, ThereIsNoQuestionWhenTheFilesAreAssociated)
{
    // No choice is stored below, so the silence can come only from these files. The path must
    // equal the one the host compares, that of ProgramPath().
    ASSERT_TRUE(HxFileAssociation::Register(locations, folders.ProgramFolder() + "/Landweave"));
    EXPECT_FALSE(Start(-1));
}

// One answer to the question and what it leaves behind. The two flags act apart: `associate` alone
// decides whether the files are written, `dontAskAgain` whether the answer is stored, so a plain
// Yes registers but stores nothing.
struct QuestionCase
{
    // Also becomes the end of the test's name, so it must be unique and hold only letters and
    // digits.
    const char* name;
    bool associate;
    bool dontAskAgain;
    // Empty when the profile must hold no choice.
    const char* storedChoice;
    bool registered;
};

// GoogleTest finds this by the argument's namespace; without it a failing case would be printed as
// the raw bytes of its pointers and flags.
void PrintTo(const QuestionCase& c, std::ostream* os)
{
    *os << c.name;
}

// Adds only the parameter interface, since AssociationTest already brings the Test base;
// TestWithParam would bring a second one.
class AssociationQuestionTest : public AssociationTest, public ::testing::WithParamInterface<QuestionCase>
{
};

TEST_P(AssociationQuestionTest, TheAnswerRegistersAndDontAskAgainStoresIt)
{
    const QuestionCase& c = GetParam();
    // Must be set before Start, which asks the question during start-up.
    parts.answer = {c.associate, c.dontAskAgain};
    EXPECT_TRUE(Start(-1));
    EXPECT_EQ(parts.EventsStartingWith("ask association"),
              std::vector<std::string>{"ask association Landweave"});
    // The host is still running here, so the choice has to reach the profile file when the
    // question is answered, not at exit.
    EXPECT_EQ(StoredChoice(), c.storedChoice);
    EXPECT_EQ(HxFileAssociation::IsAssociated(locations, ProgramPath()), c.registered);
}

INSTANTIATE_TEST_SUITE_P(Answers, AssociationQuestionTest,
                         ::testing::Values(QuestionCase{"YesDontAsk", true, true, "1", true},
                                           QuestionCase{"NoDontAsk", false, true, "0", false},
                                           QuestionCase{"Yes", true, false, "", true},
                                           QuestionCase{"No", false, false, "", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AssociationTest, TheQuestionNamesTheTitleOrTheProgramsName)
{
    EXPECT_EQ(
        HxHostTexts::AssociationQuestion("Land Planner", "Landweave"),
        "Landweave project files (*.weaveproj) are not associated with this version of Land Planner.\nWould "
        "you like to associate these files, such that you can open them by double clicking?");
    // An empty title falls back to the program's name.
    EXPECT_THAT(HxHostTexts::AssociationQuestion("", "Landweave"), HasSubstr("this version of Landweave.\n"));
}

TEST_F(AssociationTest, ThePathComparesWithCaseAndTheProgramIdentifierWithout)
{
    const std::string program = "/opt/Land Weave/Landweave";
    ASSERT_TRUE(HxFileAssociation::Register(locations, program));
    EXPECT_TRUE(HxFileAssociation::IsAssociated(locations, program));
    EXPECT_FALSE(HxFileAssociation::IsAssociated(locations, "/opt/land weave/Landweave"));
    // A longer name with the same beginning shows that the whole path is compared, not a prefix.
    EXPECT_FALSE(HxFileAssociation::IsAssociated(locations, "/opt/Land Weave/Landweave2"));

    // Only the defaults are rewritten; the desktop entry from Register stays valid, so the result
    // now hangs on this list alone.
    WriteTextFile(
        locations.MimeAppsFile(),
        "[Default Applications]\napplication/x-weaveproj=pelk.landweaveprojectfile.desktop;other.desktop;\n");
    EXPECT_TRUE(HxFileAssociation::IsAssociated(locations, program));
    // The same two entries in the other order: only the first of the list counts as the default.
    WriteTextFile(
        locations.MimeAppsFile(),
        "[Default Applications]\napplication/x-weaveproj=other.desktop;Pelk.LandweaveProjectFile.desktop;\n");
    EXPECT_FALSE(HxFileAssociation::IsAssociated(locations, program));
}

TEST_F(AssociationTest, UnreadableEntriesCountAsAbsent)
{
    const std::string program = "/opt/Landweave";
    // Each row spoils one thing: the default's group, the entry file, its Exec key, the closing
    // quote, or the group holding Exec.
    const struct
    {
        const char* name;
        const char* mimeApps;
        const char* desktopEntry; // null: no file
    } cases[] = {
        {"no default", "[Added Associations]\napplication/x-weaveproj=Pelk.LandweaveProjectFile.desktop;\n",
         "[Desktop Entry]\nExec=\"/opt/Landweave\" %f\n"},
        {"no desktop entry",
         "[Default Applications]\napplication/x-weaveproj=Pelk.LandweaveProjectFile.desktop;\n", nullptr},
        {"no Exec", "[Default Applications]\napplication/x-weaveproj=Pelk.LandweaveProjectFile.desktop;\n",
         "[Desktop Entry]\nName=Landweave\n"},
        {"open quote", "[Default Applications]\napplication/x-weaveproj=Pelk.LandweaveProjectFile.desktop;\n",
         "[Desktop Entry]\nExec=\"/opt/Landweave %f\n"},
        {"Exec in another group",
         "[Default Applications]\napplication/x-weaveproj=Pelk.LandweaveProjectFile.desktop;\n",
         "[Desktop Action x]\nExec=\"/opt/Landweave\" %f\n"},
    };
    for (const auto& c : cases)
    {
        WriteTextFile(locations.MimeAppsFile(), c.mimeApps);
        // Without this the row with no desktop entry would find the one the row before it wrote.
        // Removing a file that is not there is no error.
        boost::filesystem::remove(locations.DesktopEntryFile());
        if (c.desktopEntry != nullptr)
            WriteTextFile(locations.DesktopEntryFile(), c.desktopEntry);
        EXPECT_FALSE(HxFileAssociation::IsAssociated(locations, program)) << c.name;
    }
    // The last row left a valid default, so a proper Exec line is all that was lacking. An
    // unquoted argument ends at the space.
    WriteTextFile(locations.DesktopEntryFile(), "[Desktop Entry]\nExec=/opt/Landweave %f\n");
    EXPECT_TRUE(HxFileAssociation::IsAssociated(locations, program)) << "unquoted";
}

TEST_F(AssociationTest, RegisteringKeepsTheUsersOtherDefaults)
{
    WriteTextFile(locations.MimeAppsFile(), "[Added Associations]\ntext/plain=editor.desktop;\n\n"
                                            "[Default Applications]\ntext/html=browser.desktop;\n"
                                            "application/x-weaveproj=old.desktop;\n");
    ASSERT_TRUE(HxFileAssociation::Register(locations, "/opt/Landweave"));
    // The whole text is compared: the old default is replaced in its place, while the other group,
    // the blank line and the order stay.
    EXPECT_EQ(ReadTextFile(locations.MimeAppsFile()),
              "[Added Associations]\ntext/plain=editor.desktop;\n\n[Default "
              "Applications]\ntext/html=browser.desktop;\n"
              "application/x-weaveproj=Pelk.LandweaveProjectFile.desktop;\n");
    EXPECT_TRUE(HxFileAssociation::IsAssociated(locations, "/opt/Landweave"));
}

TEST_F(AssociationTest, AFailedWriteKeepsTheOldFiles)
{
    // A folder where the desktop entry belongs makes its write fail; the package written before
    // stays, the default after it is not written.
    boost::filesystem::create_directories(locations.DesktopEntryFile());
    std::string reason;
    EXPECT_FALSE(HxFileAssociation::Register(locations, "/opt/Landweave", &reason));
    EXPECT_NE(std::string::npos, reason.find("'" + locations.DesktopEntryFile() + "': "))
        << "the reason names the file: " << reason;
    EXPECT_TRUE(boost::filesystem::is_regular_file(locations.MimePackageFile()));
    // The default is written last, so a failure before it never makes the desktop point at an
    // entry that was not written.
    EXPECT_FALSE(boost::filesystem::exists(locations.MimeAppsFile()));
}

TEST(ExecQuoting, EveryPathComesBackFromItsQuotedForm)
{
    const struct
    {
        const char* path;
        // The text as it stands in the file, escaped twice: once for the quoted argument, once for
        // the string value. A backslash thus becomes two and then four, a dollar sign gets two
        // backslashes before it, and a percent sign is doubled so that it starts no field code.
        const char* quoted;
    } cases[] = {
        {"/opt/Landweave", "\"/opt/Landweave\""},
        {"/opt/Land Weave/Landweave", "\"/opt/Land Weave/Landweave\""},
        {"/opt/$HOME/`x`/Landweave", "\"/opt/\\\\$HOME/\\\\`x\\\\`/Landweave\""},
        {"/opt/a\"b/Landweave", "\"/opt/a\\\\\"b/Landweave\""},
        {"/opt/a\\b/Landweave", "\"/opt/a\\\\\\\\b/Landweave\""},
        {"/opt/100%/Landweave", "\"/opt/100%%/Landweave\""},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(HxFileAssociation::QuoteExecArgument(c.path), c.quoted) << c.path;
        // The field code is appended as in a real Exec line, so reading must stop at the closing
        // quote and undo both escapes.
        EXPECT_EQ(HxFileAssociation::FirstExecArgument(HxFileAssociation::QuoteExecArgument(c.path) + " %f"),
                  c.path)
            << c.path;
    }
}
} // namespace

} // namespace HxFileAssociationTests
