/*
 * Checks how settings travel between HxSettings objects and an ini file, and how the presenter
 * takes typed server values. A test that touches a file creates a ConfigFolder first and then an
 * HxProfile by name, whose path is that name plus ".ini" in the folder; Load and Save pass the
 * settings through that profile. Many tests also write or read the file as raw text, so the stored
 * format is pinned along with the round trip. The folder comes from environment variables, which
 * the whole process shares, so they must be set before the profile is built.
 */
#include "LandweaveMFCUISDK/HxProfile.h"
#include "LandweaveMFCUISDK/HxServerSettingsPresenter.h"
#include "LandweaveMFCUISDK/HxSettings.h"

#include "HxConfigFolder.h"
#include "LandweaveTestSupport.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

namespace HxSettingsTests
{
using LandweaveMFCUISDK::HxProfile;
using LandweaveMFCUISDK::HxServerSettingsPresenter;
using LandweaveTest::ReadTextFile;
using LandweaveTest::TempDir;
using LandweaveTest::WriteTextFile;

using LandweaveTest::ConfigFolder;

TEST(HxSettings, DefaultsBeforeTheFirstLoadAndFromAnEmptyProfile)
{
    const HxSettings fresh;
    EXPECT_EQ(HxSettings::AlwaysAsk, fresh.CheckVersionOnline);
    EXPECT_EQ(80, fresh.m_DataServer.GetPort());
    EXPECT_TRUE(fresh.XvcExePath.IsNoFile());

    ConfigFolder config;
    HxProfile profile("Landweave");
    EXPECT_EQ(config.File("Landweave.ini"), profile.GetPath());
    HxSettings settings;
    // Values other than the defaults go in first, so Load has to put the defaults back. A Load
    // that merely skipped absent keys would leave 1234 and NoCheck here.
    settings.m_DataServer.SetPort(1234);
    settings.CheckVersionOnline = HxSettings::NoCheck;
    settings.Load(profile);
    EXPECT_EQ(80, settings.m_DataServer.GetPort());
    EXPECT_EQ("", settings.m_DataServer.GetUrl());
    EXPECT_EQ("", settings.m_DataServer.GetUsername());
    EXPECT_TRUE(settings.XvcExePath.IsNoFile());
    EXPECT_EQ(HxSettings::AlwaysAsk, settings.CheckVersionOnline);
}

TEST(HxSettings, LoadReadsTheSettingsSection)
{
    struct Case
    {
        const char* checkText;
        HxSettings::ECheckOnline expected;
    };
    // The text must match exactly, including case: "docheck", an empty value and an unknown word
    // all load as AlwaysAsk.
    const Case cases[] = {
        {"DoCheck", HxSettings::DoCheck},  {"NoCheck", HxSettings::NoCheck}, {"AlwaysAsk", HxSettings::AlwaysAsk},
        {"docheck", HxSettings::AlwaysAsk}, {"", HxSettings::AlwaysAsk},      {"Never", HxSettings::AlwaysAsk},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.checkText);
        ConfigFolder config;
        // The same port key stands again in [Other] with the value 1, so a reader that ignored
        // sections could not return 8080. The $HOME in the address must come back as written, not
        // expanded.
        WriteTextFile(config.File("Landweave.ini"),
                      std::string("[Settings]\nDataServer.Url=https://data.example.org/$HOME\n"
                                  "DataServer.Username=anna\nDataServer.Port=8080\n"
                                  "XvcExePath=/opt/vergleon/vergleon\nCheckVersionOnline=") +
                          c.checkText + "\n[Other]\nDataServer.Port=1\n");
        HxProfile profile("Landweave");
        HxSettings settings;
        settings.Load(profile);
        EXPECT_EQ("https://data.example.org/$HOME", settings.m_DataServer.GetUrl());
        EXPECT_EQ("anna", settings.m_DataServer.GetUsername());
        EXPECT_EQ(8080, settings.m_DataServer.GetPort());
        EXPECT_EQ("/opt/vergleon/vergleon", settings.XvcExePath.GetString());
        EXPECT_EQ(c.expected, settings.CheckVersionOnline);
    }
}

TEST(HxSettings, SaveWritesEverythingButThePasswordAndReadsBack)
{
    ConfigFolder config;
    {
        // The inner block ends the life of this profile and its settings before the file is
        // checked, so what follows rests on the file alone.
        HxProfile profile("Landweave");
        // The host's own keys share the section and stay.
        profile.WriteString("Settings", "WindowLayout", "maximised");
        HxSettings settings;
        settings.m_DataServer.SetUrl("https://data.example.org");
        settings.m_DataServer.SetUsername("anna");
        settings.m_DataServer.SetPassword("s3cret-Pa55");
        settings.m_DataServer.SetPort(8443);
        // The start file is set but must not be stored: its name is absent from the text below,
        // and reading back gives no file.
        settings.XvcStartFile = LandweaveLib::File::HxFileName("/data/start.asc");
        settings.CheckVersionOnline = HxSettings::NoCheck;
        ASSERT_TRUE(settings.Save(profile));
    }
    const std::string text = ReadTextFile(config.File("Landweave.ini"));
    EXPECT_EQ(std::string::npos, text.find("s3cret-Pa55")) << text;
    EXPECT_EQ(std::string::npos, text.find("start.asc")) << text;
    // XvcExePath was never set. It is still written, as the marker no_file, which Load must turn
    // back into "no file" rather than into a path of that name.
    EXPECT_NE(std::string::npos, text.find("XvcExePath=no_file")) << text;
    EXPECT_NE(std::string::npos, text.find("CheckVersionOnline=NoCheck")) << text;

    HxProfile profile("Landweave");
    HxSettings read;
    read.Load(profile);
    EXPECT_EQ("https://data.example.org", read.m_DataServer.GetUrl());
    EXPECT_EQ("anna", read.m_DataServer.GetUsername());
    EXPECT_EQ("", read.m_DataServer.GetPassword());
    EXPECT_EQ(8443, read.m_DataServer.GetPort());
    EXPECT_TRUE(read.XvcExePath.IsNoFile());
    EXPECT_TRUE(read.XvcStartFile.IsNoFile());
    EXPECT_EQ(HxSettings::NoCheck, read.CheckVersionOnline);
    EXPECT_EQ("maximised", profile.GetString("Settings", "WindowLayout", ""));
}

TEST(HxSettings, ACheckChoiceOutsideTheTableSavesAsDoCheck)
{
    EXPECT_EQ("DoCheck", HxSettings::CheckOnlineText(HxSettings::DoCheck));
    EXPECT_EQ("NoCheck", HxSettings::CheckOnlineText(HxSettings::NoCheck));
    EXPECT_EQ("AlwaysAsk", HxSettings::CheckOnlineText(HxSettings::AlwaysAsk));
    ConfigFolder config;
    HxProfile profile("Landweave");
    HxSettings settings;
    settings.CheckVersionOnline = static_cast<HxSettings::ECheckOnline>(7);
    ASSERT_TRUE(settings.Save(profile));
    // The two directions fall back differently: saving a value outside the table writes DoCheck,
    // while loading text outside the table gives AlwaysAsk.
    EXPECT_NE(std::string::npos, ReadTextFile(config.File("Landweave.ini")).find("CheckVersionOnline=DoCheck"));
}

TEST(HxSettings, AFailedSaveKeepsTheOldProfile)
{
    ConfigFolder config;
    const std::string path = config.File("Landweave.ini");
    WriteTextFile(path, "[Settings]\nDataServer.Port=8080\n");
    HxProfile profile("Landweave");
    HxSettings settings;
    settings.Load(profile);
    // Port 9 differs from the 8080 on disk, so the file shows which save got through: 8080 must
    // remain after the refused one, and 9 must appear after the second.
    settings.m_DataServer.SetPort(9);
    // A profile made read-only on purpose is not replaced, not even by root.
    ASSERT_EQ(0, chmod(path.c_str(), 0444));
    std::string reason;
    EXPECT_FALSE(settings.Save(profile, &reason));
    EXPECT_NE(std::string::npos, reason.find("'" + path + "': "))
        << "the reason names the file: " << reason;
    EXPECT_EQ("[Settings]\nDataServer.Port=8080\n", ReadTextFile(path));
    // A default-constructed iterator marks the end, so the distance is the number of entries in
    // the folder: 1 for Landweave.ini itself, 2 if a temporary file stayed behind.
    EXPECT_EQ(1u, std::distance(boost::filesystem::directory_iterator(config.File("")),
                                boost::filesystem::directory_iterator()))
        << "no temporary file is left";
    // Once it may be written, a save replaces the file as a whole.
    ASSERT_EQ(0, chmod(path.c_str(), 0644));
    ASSERT_TRUE(settings.Save(profile));
    HxProfile again("Landweave");
    EXPECT_EQ(9, again.GetInt("Settings", "DataServer.Port", 0));
}

TEST(HxProfile, TheFolderComesFromTheEnvironment)
{
    ConfigFolder config;
    EXPECT_EQ(config.File("A title.ini"), HxProfile("A title").GetPath());
    // Without this variable the folder is looked for under XDG_CONFIG_HOME, with "Landweave"
    // appended.
    unsetenv("LANDWEAVE_CONFIG_DIR");
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // The value is copied because the pointer from getenv may no longer hold it once setenv has
    // changed the variable.
    const std::string previousXdg = xdg != nullptr ? xdg : "";
    setenv("XDG_CONFIG_HOME", "/tmp/xdg-test", 1);
    EXPECT_EQ("/tmp/xdg-test/Landweave/A title.ini", HxProfile::ConfigurationFolder() + "/A title.ini");
    // A variable that was unset before is removed again, not set to an empty text, so later tests
    // in this process find it as it was.
    if (xdg != nullptr)
        setenv("XDG_CONFIG_HOME", previousXdg.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

TEST(HxServerSettingsPresenter, TakesTheEnteredValuesOrRefusesAPortThatIsNoNumber)
{
    struct Case
    {
        const char* port;
        bool accepted;
        int value;
    };
    // Blanks around the number and a minus sign are accepted, so " 443 " gives 443 and "-1" gives
    // -1. Empty text, trailing letters, a blank between digits and a number too large for a 32-bit
    // int are refused.
    const Case cases[] = {
        {"8080", true, 8080}, {" 443 ", true, 443}, {"-1", true, -1},   {"", false, 0},
        {"80a", false, 0},    {"abc", false, 0},    {"1 2", false, 0}, {"99999999999", false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.port);
        HxServerSettingsPresenter presenter;
        // The old address and port show that Accept takes all or nothing: with the port "80a" the
        // new address is good in itself, yet "old url" and 21 must both stay.
        presenter.SetUrl("old url");
        presenter.SetPort(21);
        std::string message;
        EXPECT_EQ(c.accepted, presenter.Accept("https://data.example.org", c.port, "anna", "pw", message));
        if (c.accepted)
        {
            EXPECT_EQ(c.value, presenter.GetPort());
            EXPECT_EQ("https://data.example.org", presenter.GetUrl());
            EXPECT_EQ("anna", presenter.GetUsername());
            EXPECT_EQ("pw", presenter.GetPassword());
            EXPECT_EQ("", message);
        }
        else
        {
            EXPECT_EQ("Please enter an integer.", message);
            EXPECT_EQ(21, presenter.GetPort());
            EXPECT_EQ("old url", presenter.GetUrl());
        }
    }
}

TEST(HxSettings, TheProgramsFolderAndDownloadPageHaveDefaultsAndAreKept)
{
    ConfigFolder config;
    {
        HxProfile profile("Landweave");
        HxSettings settings;
        // No file exists yet, so this Load yields the defaults that the values set below must
        // replace.
        settings.Load(profile);
        EXPECT_EQ("/opt", settings.ProgramsDirectory);
        EXPECT_EQ(HxSettings::DefaultXvcDownloadUrl, settings.XvcDownloadUrl);
        settings.ProgramsDirectory = "/usr/local/programs";
        settings.XvcDownloadUrl = "https://mirror.example.org/xvc";
        ASSERT_TRUE(settings.Save(profile));
    }
    HxProfile profile("Landweave");
    HxSettings settings;
    settings.Load(profile);
    EXPECT_EQ("/usr/local/programs", settings.ProgramsDirectory);
    EXPECT_EQ("https://mirror.example.org/xvc", settings.XvcDownloadUrl);
}

TEST(HxProfile, TellsWhetherANestedSectionExists)
{
    ConfigFolder config;
    WriteTextFile(config.File("registry.ini"), "[Software/Landweave Applications/XVC/XVC]\nDefaultDataDir=/data\n");
    const HxProfile registry("registry");
    // The file holds a single header, but slashes nest sections, so the parent path counts as
    // existing too. A sibling that no header names does not.
    EXPECT_TRUE(registry.HasSection("Software/Landweave Applications/XVC/XVC"));
    EXPECT_TRUE(registry.HasSection("Software/Landweave Applications"));
    EXPECT_FALSE(registry.HasSection("Software/Landweave Applications/XVC/Recent File List"));
    // Key paths compare without regard to case, as the keys they stand for do.
    EXPECT_TRUE(registry.HasSection("Software/landweave applications/XVC/XVC"));
}

TEST(HxProfile, ReadingAMissingValueAddsNoSection)
{
    ConfigFolder config;
    WriteTextFile(config.File("registry.ini"), "[Kept]\nA=1\n");
    HxProfile registry("registry");
    EXPECT_EQ("none", registry.GetString("Software/Missing", "installdir", "none"));
    EXPECT_EQ(7, registry.GetInt("Other/Missing", "Count", 7));
    EXPECT_FALSE(registry.HasSection("Software/Missing"));
    // Writing to the section that exists gives Flush something to store. The whole file is then
    // compared, so a section left behind by the two lookups above would show up in it.
    registry.WriteString("Kept", "B", "2");
    ASSERT_TRUE(registry.Flush());
    EXPECT_EQ("[Kept]\nA=1\nB=2\n", ReadTextFile(config.File("registry.ini")));
}

TEST(HxProfile, ANameThatIsNotUtf8KeepsItsBytesInTheFileAndInItsFolder)
{
    ConfigFolder config;
    // The settings folder lies in a folder of a Latin-1 name; a value names a project in another.
    const std::string folder = config.File("caf\xe9");
    // The profile takes its folder from this variable, so it is redirected before the first
    // HxProfile is built.
    setenv("LANDWEAVE_CONFIG_DIR", folder.c_str(), 1);
    // In UTF-8 the byte E9 opens a three-byte sequence, but here "/" or "." follows it, so the
    // path is not valid UTF-8. The Greek path below is valid and must reach the file unchanged.
    const std::string project = "/data/caf\xe9/p\xe9.weaveproj";
    const std::string greek = "/data/\xce\x95\xce\xbb\xce\xbb\xce\xac\xce\xb4\xce\xb1.weaveproj";
    {
        HxProfile profile("Landweave");
        profile.WriteString("Recent File List", "File1", project);
        profile.WriteString("Recent File List", "File2", greek);
        ASSERT_TRUE(profile.Flush());
    }
    // The lone byte E9 is expected as F4 80 83 A9, the UTF-8 form of U+1000E9, which is 0x100000
    // plus the byte. Reading must reverse this, so the path comes back with its single byte.
    const std::string text = ReadTextFile(folder + "/Landweave.ini");
    // The file stays UTF-8 text: the byte is stored as the character that stands for it.
    EXPECT_NE(std::string::npos, text.find("File1=/data/caf\xf4\x80\x83\xa9/p\xf4\x80\x83\xa9.weaveproj\n"))
        << text;
    EXPECT_NE(std::string::npos, text.find("File2=" + greek + "\n")) << text;
    const HxProfile again("Landweave");
    EXPECT_EQ(project, again.GetString("Recent File List", "File1", ""));
    EXPECT_EQ(greek, again.GetString("Recent File List", "File2", ""));
}

} // namespace HxSettingsTests
