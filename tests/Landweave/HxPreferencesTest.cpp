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

// The help book is opened only when it is a regular file; the index command opens its index, the
// others its contents (context help has no topics of its own).
TEST(HxHelp, OpensAnExistingBookOnly)
{
    struct Recorder : HxHelpViewer
    {
        void DisplayContents(const std::string& book) override { calls.push_back("contents " + book); }
        void DisplayIndex(const std::string& book) override { calls.push_back("index " + book); }
        std::vector<std::string> calls;
    };
    LandweaveTest::TempDir folder;
    const std::string book = (folder.Path() / "parcelia.htb").string();
    const std::string directory = (folder.Path() / "folder.htb").string();
    boost::filesystem::create_directory(directory);

    struct Case
    {
        int command;
        std::string book;
        bool opened;
        std::string call;
    };
    const std::vector<Case> cases = {
        {HxHelp::Help, "", false, ""},
        {HxHelp::Help, book, false, ""}, // not written yet
        {HxHelp::ContextHelp, directory, false, ""},
    };
    for (const Case& c : cases)
    {
        Recorder viewer;
        EXPECT_EQ(HxHelp::Run(c.command, c.book, viewer), c.opened) << c.command << " " << c.book;
        EXPECT_TRUE(viewer.calls.empty());
    }

    std::ofstream(book) << "book";
    const std::vector<Case> withBook = {
        {HxHelp::Help, book, true, "contents " + book},
        {HxHelp::ContextHelp, book, true, "contents " + book},
        {HxHelp::Index, book, true, "index " + book},
        {HxHelp::DefaultHelp, book, true, "contents " + book},
    };
    for (const Case& c : withBook)
    {
        Recorder viewer;
        EXPECT_TRUE(HxHelp::Run(c.command, c.book, viewer)) << c.command;
        EXPECT_EQ(viewer.calls, std::vector<std::string>{c.call}) << c.command;
    }
}
