// The program preferences as read from and stored into the profile, the settings and the
// association, the removal of the check-for-updates command without the product library's check,
// and the help commands over the help book.

#include "HostTestSupport.h"

#include "HxFileAssociation.h"
#include "HxHelpViewer.h"
#include "HxLandweaveHost.h"
#include "HxPreferences.h"

#include "LandweaveLib/HxMemoryMappedTemporaryFile.h"
#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveTestSupport.h"

#include <boost/filesystem/operations.hpp>

#include <gtest/gtest.h>

#include <fstream>

namespace HxPreferencesTests
{

using namespace HostTest;
using LandweaveTest::ReadTextFile;

class PreferencesTest : public ::testing::Test
{
protected:
    PreferencesTest() : parts(folders) {}

    /// Starts the host over the product library `builtName`, which gives no title, with the
    /// profile `profile`.
    HxLandweaveHost& Start(const std::string& builtName, const std::string& profile)
    {
        folders.AddLibrary("ProjectInfo.so", builtName);
        WriteProfile(folders, HxLandweaveHost::DefaultProfileName, profile);
        host = std::make_unique<HxLandweaveHost>(parts.Parts());
        EXPECT_TRUE(host->InitInstance());
        return *host;
    }

    std::string Profile() const
    {
        return ReadTextFile(folders.ProfileFile(HxLandweaveHost::DefaultProfileName));
    }

    HostFolders folders;
    RecordingParts parts;
    LandweaveTest::ScriptedMessageBoxes boxes;
    std::unique_ptr<HxLandweaveHost> host;
};

namespace
{
const char* const QuietStart = "AboutBoxAtStartup=0\nOpenFileDlgAtStartup=0\nCheckWeaveprojAssociation=0\n";
} // namespace

TEST_F(PreferencesTest, AreReadFromTheProfileAndTheSettingsAndStoredOnConfirmation)
{
    const std::string cache = folders.Scratch() + "/cache";
    Start("HostProjectInfoNoUpgrade.so",
          std::string(QuietStart) + "CheckVersionOnline=NoCheck\nRasterMapCacheDirectory=" + cache + "\n");

    const HxPreferences read = HxPreferencesStore::Read(*host);
    EXPECT_EQ(read.associationChoice, 0);
    EXPECT_FALSE(read.validate);
    EXPECT_FALSE(read.checkVersion);
    EXPECT_EQ(read.cacheFolder, cache);
    EXPECT_FALSE(read.showVersionCheck); // this product library has no online check

    HxPreferences changed = read;
    changed.associationChoice = 2;
    changed.checkVersion = true;
    changed.cacheFolder = folders.Scratch() + "/other";
    std::vector<std::string> messages;
    HxPreferencesStore::Store(*host, changed, [&](const std::string& text) { messages.push_back(text); });

    EXPECT_TRUE(messages.empty());
    const std::string profile = Profile();
    EXPECT_EQ(ProfileValue(profile, "CheckWeaveprojAssociation"), "2");
    EXPECT_EQ(ProfileValue(profile, "ValidateLandweaveProjectFiles"), "0");
    // The settings reach the profile at once, not only at exit.
    EXPECT_EQ(ProfileValue(profile, "CheckVersionOnline"), "DoCheck");
    EXPECT_EQ(ProfileValue(profile, "RasterMapCacheDirectory"), changed.cacheFolder);
    EXPECT_EQ(LandweaveLib::MapData::g_RasterMapCacheDirectory, boost::filesystem::path(changed.cacheFolder));
    EXPECT_EQ(host->GetSettings().CheckVersionOnline, HxSettings::DoCheck);
    // Nothing was associated: only choice 1 registers.
    EXPECT_FALSE(
        boost::filesystem::exists(HxFileAssociation::Locations::FromEnvironment().DesktopEntryFile()));

    // Unticking the version check stores NoCheck; the defaults read back as the program's.
    changed.checkVersion = false;
    HxPreferencesStore::Store(*host, changed, {});
    EXPECT_EQ(ProfileValue(Profile(), "CheckVersionOnline"), "NoCheck");
}

TEST_F(PreferencesTest, AutomaticAssociationRegistersAtOnceAndAFailureIsToldOnce)
{
    Start("HostProjectInfoNoUpgrade.so", QuietStart);
    const HxFileAssociation::Locations locations = HxFileAssociation::Locations::FromEnvironment();
    HxPreferences preferences = HxPreferencesStore::Read(*host);
    preferences.associationChoice = 1;
    std::vector<std::string> messages;
    const auto record = [&](const std::string& text)
    {
        messages.push_back(text);
    };

    HxPreferencesStore::Store(*host, preferences, record);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(ProfileValue(Profile(), "CheckWeaveprojAssociation"), "1");
    EXPECT_TRUE(HxFileAssociation::IsAssociated(locations, host->GetExecutablePath()));

    // Already associated: written again all the same.
    boost::filesystem::remove(locations.DesktopEntryFile());
    HxPreferencesStore::Store(*host, preferences, record);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(boost::filesystem::exists(locations.DesktopEntryFile()));

    // A data folder that cannot hold the files.
    boost::filesystem::remove_all(folders.DataHome());
    std::ofstream(folders.DataHome()) << "not a folder";
    HxPreferencesStore::Store(*host, preferences, record);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], HxPreferencesStore::RegistrationFailedText);
    EXPECT_EQ(ProfileValue(Profile(), "CheckWeaveprojAssociation"), "1");
}

TEST_F(PreferencesTest, TheVersionCheckIsOfferedOnlyWithTheProductLibrarysCheck)
{
    LandweaveTest::TempDir pending;
    EnvironmentVariable variable("LANDWEAVE_TEST_PENDING_DIR", pending.Path().string());
    Start("HostProjectInfoVersionCheck.so", std::string(QuietStart) + "CheckVersionOnline=DoCheck\n");
    EXPECT_TRUE(HxPreferencesStore::Read(*host).showVersionCheck);
    EXPECT_TRUE(HxPreferencesStore::Read(*host).checkVersion);
    EXPECT_TRUE(parts.Frame()->HasCommandAnywhere(32785));
    EXPECT_EQ(ReadTextFile((pending.Path() / "version-checks.txt").string()), "startup\n");
}

// The help book is opened only when it can be read; a missing or unreadable book gives the message
// for the user, naming the file and the reason. The index command opens its index, the others its
// contents (context help has no topics of its own).
TEST(HxHelp, OpensABookThatCanBeReadAndNamesTheFileOtherwise)
{
    struct Recorder : HxHelpViewer
    {
        std::string DisplayContents(const std::string& book) override
        {
            calls.push_back("contents " + book);
            return answer;
        }
        std::string DisplayIndex(const std::string& book) override
        {
            calls.push_back("index " + book);
            return answer;
        }
        std::vector<std::string> calls;
        std::string answer;
    };
    LandweaveTest::TempDir folder;
    const std::string book = (folder.Path() / "parcelia.htb").string();
    const std::string directory = (folder.Path() / "folder.htb").string();
    boost::filesystem::create_directory(directory);
    const std::string unreadable = (folder.Path() / "unreadable.htb").string();
    std::ofstream(unreadable) << "book";
    boost::filesystem::permissions(unreadable, boost::filesystem::no_perms);
    // A process that may read everything (root) reads the unreadable book too.
    const bool readsAll = std::ifstream(unreadable).good();

    struct Case
    {
        int command;
        std::string book;
        std::string message;
    };
    std::vector<Case> cases = {
        {HxHelp::Help, "", "The program has no help file."},
        {HxHelp::Help, book, "The help file '" + book + "' cannot be opened: No such file or directory."},
        {HxHelp::ContextHelp, directory,
         "The help file '" + directory + "' cannot be opened: Is a directory."},
    };
    if (!readsAll)
        cases.push_back({HxHelp::Index, unreadable,
                         "The help file '" + unreadable + "' cannot be opened: Permission denied."});
    for (const Case& c : cases)
    {
        Recorder viewer;
        EXPECT_EQ(HxHelp::Run(c.command, c.book, viewer), c.message) << c.command << " " << c.book;
        EXPECT_TRUE(viewer.calls.empty());
    }

    std::ofstream(book) << "book";
    const std::vector<std::pair<int, std::string>> withBook = {
        {HxHelp::Help, "contents " + book},
        {HxHelp::ContextHelp, "contents " + book},
        {HxHelp::Index, "index " + book},
        {HxHelp::DefaultHelp, "contents " + book},
    };
    for (const auto& [command, call] : withBook)
    {
        Recorder viewer;
        EXPECT_EQ(HxHelp::Run(command, book, viewer), "") << command;
        EXPECT_EQ(viewer.calls, std::vector<std::string>{call}) << command;
    }
    // What the viewer finds wrong with the book reaches the user as it is.
    Recorder refusing;
    refusing.answer = "The help file '" + book + "' cannot be read: it is not a help book.";
    EXPECT_EQ(HxHelp::Run(HxHelp::Help, book, refusing), refusing.answer);
    boost::filesystem::permissions(unreadable, boost::filesystem::owner_all);
}

} // namespace HxPreferencesTests
