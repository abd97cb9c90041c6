/*
 * Checks how a product's upgrader brings a project file to its newest version through a chain of
 * registered steps. The path under test is: open the file, find its version, ask the user, make a
 * backup, read the model, run the steps after the file's version, write the model, stamp the
 * version and save. The tests stop this path at different points and then look at the message
 * boxes, the steps that ran and the files on disk. Message boxes are answered from a script, and
 * StoredReader reads the result back independently of the upgrader.
 */
#include "LandweaveMFCUISDK/HxUpgradeProject.h"

#include "LandweaveLib/HxLocalString.h"
#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveSDK/HxProjectXml.h"
#include "LandweaveTestSupport.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>
#include <xercesc/dom/DOMNode.hpp>

#include <stdexcept>
#include <string>
#include <vector>

namespace HxUpgradeProjectTests
{
namespace fs = boost::filesystem;
namespace UI = LandweaveLib::UI;
using LandweaveTest::ReadTextFile;
using LandweaveTest::ScriptedMessageBoxes;
using LandweaveTest::TempDir;
using LandweaveTest::WriteTextFile;
using xercesc::DOMElement;

namespace
{
// Passed to the upgrader, which uses it as the caption of its question and in the text about
// invalid versions.
const std::string AppName = "Landuse Tool";

/// A project file of version `version` (none when empty), with `settingsExtra` in its application
/// settings and `lists` as its model lists.
std::string ProjectText(const std::string& version, const std::string& lists = std::string(),
                        const std::string& settingsExtra = std::string())
{
    // One block with two variables. The usual step to "2.0" renames it and adds a third, so a file
    // read back shows whether that step ran and was saved.
    const std::string defaultLists =
        "<modelBlocks>\n"
        "      <modelBlock library=\"Land.dll\" name=\"MB_land\">\n"
        "        <Land>\n          <Seed>7</Seed>\n          <Demand>12</Demand>\n        </Land>\n"
        "      </modelBlock>\n"
        "    </modelBlocks>\n"
        "    <modelConnections/>\n";
    // LogFile follows the version on purpose: a Version element that was changed in place is then
    // not the last setting, while an appended one is. GuiSettings holds a text that no step
    // touches, to show that the rest of the file survives.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\n"
           "<LandweaveSimulation>\n"
           "  <applicationSettings>\n"
           "    <InterfaceDllFile>Ui.dll</InterfaceDllFile>\n" +
           (version.empty() ? std::string() : "    <Version>" + version + "</Version>\n") + settingsExtra +
           "    <LogFile>run.log</LogFile>\n"
           "  </applicationSettings>\n"
           "  <GuiSettings>kept</GuiSettings>\n"
           "  <model>\n"
           "    <modelSettings><startTime>2010-Jan-01 00:00:00</startTime></modelSettings>\n    " +
           (lists.empty() ? defaultLists : lists) +
           "    <scenarios/>\n"
           "  </model>\n"
           "</LandweaveSimulation>\n";
}

/// A product's upgrader: versions "1.0", "1.5" and "2.0" unless a test registers its own. Every
/// step records that it ran; the step to "2.0" renames the block and adds a variable.
class ProductUpgrade : public HxUpgradeProject
{
public:
    // The first version is handed to the base class and has no step, since nothing leads up to it.
    // The flag decides whether a file without version counts as that first version or as older
    // than it.
    explicit ProductUpgrade(bool upgradeUnversioned = false, const std::string& first = "1.0")
        : HxUpgradeProject(AppName, first, upgradeUnversioned)
    {
    }

    using HxUpgradeProject::AddVersion;
    using HxUpgradeProject::DoUpgrade;
    using HxUpgradeProject::GetFileVersion;
    using HxUpgradeProject::OpenFile;

    /// Registers `version` with a step that records it and then does `work`.
    void AddRecordedVersion(const std::string& version, const boost::function<bool()>& work = {})
    {
        // The version and the work are captured by value because the step runs long after this
        // call has returned. The upgrader may be captured by pointer, as it holds the steps
        // itself.
        AddVersion(version,
                   [this, version, work]
                   {
                       ran.push_back(version);
                       // A step without work counts as successful.
                       return work.empty() || work();
                   });
    }

    /// The usual chain: 1.0, 1.5 (nothing to change), 2.0 (renames MB_land, adds a variable).
    void AddUsualVersions()
    {
        AddRecordedVersion("1.5");
        AddRecordedVersion("2.0",
                           [this]
                           {
                               // The cast gives access to the variables. It yields null for an
                               // absent block or one of another type, and the step then fails
                               // instead of going on.
                               auto* land =
                                   dynamic_cast<HxElementaryModelBlock*>(GetModel().GetChild("MB_land"));
                               if (land == nullptr)
                                   return false;
                               land->SetName("MB_landuse");
                               // The step's result is that of its last change: no variable added
                               // means failure, which ends the upgrade.
                               return land->AddVariable("Elasticity") != nullptr;
                           });
    }

    // The versions whose steps ran, in the order of running; a step that fails is included because
    // it records itself first.
    std::vector<std::string> ran;
};

// Has to match the upgrader's question word for word, including the path as it was passed in.
std::string QuestionText(const std::string& file)
{
    return "The project file '" + file +
           "' is out of date.\nWould you like to upgrade it to the current version?";
}

const std::string BackupQuestion = "Cannot create backup of project file before upgrading.\nWould you like "
                                   "to continue without making a backup?";

/// The project file's version and the names of its blocks, read back from disk.
struct Stored
{
    std::string version; // "<none>" without a Version element
    std::string lastSettingsChild;
    std::vector<std::string> blocks;
    std::vector<std::string> variables;
};

class StoredReader : public LandweaveSDK::HxWeaveprojectFile
{
public:
    static Stored Read(const std::string& path)
    {
        StoredReader file;
        Stored stored;
        if (!file.OpenFile(path))
            return stored;
        const DOMElement* settings = FindChildElement(file.GetRoot(), "applicationSettings");
        const DOMElement* version = FindChildElement(settings, "Version");
        stored.version = "<none>";
        if (version != nullptr)
            GetElementText(version, stored.version);
        // Takes the last element child, so the white space after it in the file does not count.
        if (settings != nullptr && settings->getLastElementChild() != nullptr)
            stored.lastSettingsChild =
                HxLocalString(settings->getLastElementChild()->getTagName()).GetLocalFormAsStlString();
        // The version and the last setting are kept even when the blocks cannot be read.
        if (!file.ReadModelStructure())
            return stored;
        file.ForEachElementaryModelBlock(
            [&stored](HxElementaryModelBlock& block)
            {
                stored.blocks.push_back(block.GetName());
                for (const DOMElement* variable : block.GetVariables())
                    stored.variables.push_back(
                        HxLocalString(variable->getTagName()).GetLocalFormAsStlString());
            },
            true);
        return stored;
    }
};

class HxUpgradeProjectTest : public ::testing::Test
{
protected:
    // The backup has the project's name with the extension replaced by "bak", in the same folder.
    // The XML platform has to be started before a test opens a document.
    HxUpgradeProjectTest() : m_Project(m_Dir.File("land.weaveproj")), m_Backup(m_Dir.File("land.bak"))
    {
        LandweaveTest::EnsureXmlPlatform();
    }

    // Returns the text it wrote, so a test can keep it and compare the file byte for byte later.
    std::string Write(const std::string& text)
    {
        WriteTextFile(m_Project, text);
        return text;
    }

    // Declared before the two paths, which are made from it in the constructor.
    TempDir m_Dir;
    const std::string m_Project;
    const std::string m_Backup;
};
} // namespace

TEST_F(HxUpgradeProjectTest, AFileAtTheNewestVersionIsLeftAloneWithoutAQuestion)
{
    const std::string original = Write(ProjectText("2.0"));
    ScriptedMessageBoxes boxes;
    ProductUpgrade upgrade;
    upgrade.AddUsualVersions();
    EXPECT_EQ("2.0", upgrade.GetLatestVersion());

    // Being up to date is a success, although nothing is asked, run or written.
    EXPECT_TRUE(upgrade.Upgrade(m_Project));
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_TRUE(upgrade.ran.empty());
    EXPECT_EQ(original, ReadTextFile(m_Project));
    EXPECT_FALSE(fs::exists(m_Backup));
}

TEST_F(HxUpgradeProjectTest, AnOlderFileIsBackedUpAndRunsTheStepsAfterItsVersion)
{
    // The steps begin after the file's own version: "1.0" runs both, "1.5" just the last.
    const struct
    {
        std::string version;
        std::vector<std::string> steps;
    } cases[] = {
        {"1.0", {"1.5", "2.0"}},
        {"1.5", {"2.0"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.version);
        const std::string original = Write(ProjectText(c.version));
        // Removes the backup of the pass before, so that the one found below was made in this
        // pass.
        fs::remove(m_Backup);
        ScriptedMessageBoxes boxes;
        // The answer has to be in place before Upgrade, which asks while it runs.
        boxes.Answer(UI::IDYES);
        ProductUpgrade upgrade;
        upgrade.AddUsualVersions();

        EXPECT_TRUE(upgrade.Upgrade(m_Project));
        ASSERT_EQ(1u, boxes.boxes.size());
        EXPECT_EQ(QuestionText(m_Project), boxes.boxes[0].text);
        EXPECT_EQ(AppName, boxes.boxes[0].caption);
        EXPECT_EQ(UI::MB_YESNO | UI::MB_ICONQUESTION, boxes.boxes[0].style);
        EXPECT_EQ(c.steps, upgrade.ran);

        EXPECT_EQ(original, ReadTextFile(m_Backup)) << "the backup holds the file as it was";
        // Reads the saved file with a fresh reader, so the checks rest on what is on disk and not
        // on the model in memory.
        const Stored stored = StoredReader::Read(m_Project);
        EXPECT_EQ("2.0", stored.version);
        EXPECT_EQ(std::vector<std::string>{"MB_landuse"}, stored.blocks);
        EXPECT_EQ((std::vector<std::string>{"Seed", "Demand", "Elasticity"}), stored.variables);
        // Parts that no step concerns are saved unchanged.
        EXPECT_NE(std::string::npos, ReadTextFile(m_Project).find("<GuiSettings>kept</GuiSettings>"));
    }
}

TEST_F(HxUpgradeProjectTest, AFileWithoutVersionIsTheFirstVersionOrOlderAsTheProductSays)
{
    // With a single version there is no step to run. If unversioned files count as older, the file
    // is still asked about and stamped with "1.0"; if they count as the first version, it is
    // already at the newest. With the longer chain both readings run the same two steps, and the
    // flag shows only in the version reported before the upgrade.
    const struct
    {
        const char* what;
        bool upgradeUnversioned;
        bool moreVersions;
        bool asked;
        std::vector<std::string> steps;
    } cases[] = {
        {"one version, unversioned files are that version", false, false, false, {}},
        {"one version, unversioned files are older", true, false, true, {}},
        {"a chain, unversioned files are the first version", false, true, true, {"1.5", "2.0"}},
        {"a chain, unversioned files are older", true, true, true, {"1.5", "2.0"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string original = Write(ProjectText(""));
        ScriptedMessageBoxes boxes;
        boxes.Answer(UI::IDYES);
        ProductUpgrade upgrade(c.upgradeUnversioned);
        if (c.moreVersions)
            upgrade.AddUsualVersions();

        // Opens, upgrades and saves in separate calls instead of through Upgrade, so that the
        // version found and the exact result can be seen in between.
        ASSERT_TRUE(upgrade.OpenFile(m_Project));
        EXPECT_EQ(c.upgradeUnversioned ? "" : "1.0", upgrade.GetFileVersion());
        const auto result = upgrade.DoUpgrade();
        EXPECT_EQ(c.asked ? HxUpgradeProject::Upgraded : HxUpgradeProject::NothingToDo, result);
        EXPECT_EQ(c.asked ? 1u : 0u, boxes.boxes.size());
        EXPECT_EQ(c.steps, upgrade.ran);
        if (result == HxUpgradeProject::Upgraded)
        {
            // DoUpgrade changes the document in memory; the file on disk follows with this call.
            ASSERT_TRUE(upgrade.SaveFile());
        }

        const Stored stored = StoredReader::Read(m_Project);
        if (c.asked)
        {
            EXPECT_EQ(upgrade.GetLatestVersion(), stored.version);
            // The text had no Version element, so a new one is added after LogFile. An existing
            // one would keep its place.
            EXPECT_EQ("Version", stored.lastSettingsChild) << "appended as the last setting";
        }
        else
        {
            EXPECT_EQ(original, ReadTextFile(m_Project));
        }
    }
}

TEST_F(HxUpgradeProjectTest, AVersionThatIsNotRegisteredIsRefused)
{
    const std::string original = Write(ProjectText("3.0"));
    ScriptedMessageBoxes boxes;
    // An answer that would agree to an upgrade, to show that the unknown version is refused before
    // that question comes up.
    boxes.Answer(UI::IDYES);
    ProductUpgrade upgrade;
    upgrade.AddUsualVersions();

    EXPECT_FALSE(upgrade.Upgrade(m_Project));
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_EQ(
        "Invalid version specification found in project file '" + m_Project +
            "'.\nThis error can occur when you try to open a project file created with a newer version of "
            "Landuse Tool, or when you try to open a project file of another application build with "
            "Landweave.",
        boxes.boxes[0].text);
    EXPECT_EQ(UI::MB_OK | UI::MB_ICONINFORMATION, boxes.boxes[0].style);
    // A version that is not in the chain is not kept as the file's version.
    EXPECT_EQ("", upgrade.GetFileVersion());
    EXPECT_TRUE(upgrade.ran.empty());
    EXPECT_EQ(original, ReadTextFile(m_Project));
    EXPECT_FALSE(fs::exists(m_Backup));
}

TEST_F(HxUpgradeProjectTest, FilesThatCannotBeOpenedOrHaveNoSettingsAreRefused)
{
    // An absent file and a text that doesn't parse give the same message. The last case is
    // well-formed XML without the application settings, where the version would be found, and gets
    // a message of its own.
    const struct
    {
        const char* what;
        std::string content; // nothing is written when empty
        std::string message;
    } cases[] = {
        {"missing", "", "Cannot open project file '"},
        {"not XML", "<LandweaveSimulation>", "Cannot open project file '"},
        {"no settings", "<LandweaveSimulation><model/></LandweaveSimulation>",
         "Invalid structure found in project file '"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case has its own file name, so no file of an earlier case is found by accident.
        const std::string path = m_Dir.File(std::string(c.what) + ".weaveproj");
        if (!c.content.empty())
            WriteTextFile(path, c.content);
        ScriptedMessageBoxes boxes;
        ProductUpgrade upgrade;
        upgrade.AddUsualVersions();
        EXPECT_FALSE(upgrade.Upgrade(path));
        ASSERT_EQ(1u, boxes.boxes.size());
        EXPECT_EQ(c.message + path + "'.", boxes.boxes[0].text);
        EXPECT_EQ(UI::MB_OK | UI::MB_ICONINFORMATION, boxes.boxes[0].style);
        if (!c.content.empty())
        {
            // A refused file is not touched.
            EXPECT_EQ(c.content, ReadTextFile(path));
        }
    }
}

TEST_F(HxUpgradeProjectTest, DecliningOrNobodyToAskLeavesEverythingAsItWas)
{
    // Three ways to get no consent: the user says No, no script is installed at all, or a script
    // is installed but nobody can answer. In each of them Upgrade returns false before a backup is
    // made or a step runs.
    for (const char* who : {"declined", "headless seam", "scripted without answers"})
    {
        SCOPED_TRACE(who);
        const std::string original = Write(ProjectText("1.0"));
        ProductUpgrade upgrade;
        upgrade.AddUsualVersions();
        if (std::string(who) == "headless seam")
        {
            EXPECT_FALSE(upgrade.Upgrade(m_Project)); // the default handler answers No
        }
        else
        {
            // Lives just in this branch, because the headless case needs the handler that is there
            // without a script.
            ScriptedMessageBoxes boxes;
            if (std::string(who) == "declined")
                boxes.Answer(UI::IDNO);
            else
                boxes.SetInteractive(false);
            EXPECT_FALSE(upgrade.Upgrade(m_Project));
            // The question is recorded even when it could not be put to anyone.
            ASSERT_EQ(1u, boxes.boxes.size());
            EXPECT_EQ(QuestionText(m_Project), boxes.boxes[0].text);
        }
        EXPECT_TRUE(upgrade.ran.empty());
        EXPECT_EQ(original, ReadTextFile(m_Project));
        EXPECT_FALSE(fs::exists(m_Backup));
    }
}

TEST_F(HxUpgradeProjectTest, AnEarlierBackupIsReplacedByTheNewOne)
{
    const std::string original = Write(ProjectText("1.0"));
    // Different from the project's text, so the comparison below fails if the old backup were left
    // in place.
    WriteTextFile(m_Backup, "an earlier backup");
    ScriptedMessageBoxes boxes;
    boxes.Answer(UI::IDYES);
    ProductUpgrade upgrade;
    upgrade.AddUsualVersions();
    EXPECT_TRUE(upgrade.Upgrade(m_Project));
    EXPECT_EQ(1u, boxes.boxes.size()) << "no question about the backup";
    EXPECT_EQ(original, ReadTextFile(m_Backup));

    // A project without extension gets "<name>.bak".
    const std::string bare = m_Dir.File("bare");
    WriteTextFile(bare, original);
    // Adds a second answer to the same script, since the first upgrade has used up the first one.
    boxes.Answer(UI::IDYES);
    ProductUpgrade second;
    second.AddUsualVersions();
    EXPECT_TRUE(second.Upgrade(bare));
    EXPECT_EQ(original, ReadTextFile(bare + ".bak"));
}

TEST_F(HxUpgradeProjectTest, AFailedBackupAsksWhetherToGoOnWithout)
{
    // The project is written anew in each pass, so both start at "1.0".
    for (int answer : {UI::IDNO, UI::IDYES})
    {
        SCOPED_TRACE(answer == UI::IDYES ? "go on" : "stop");
        const std::string original = Write(ProjectText("1.0"));
        fs::create_directories(m_Backup); // a folder of the backup's name cannot be replaced
        ScriptedMessageBoxes boxes;
        // Answers are used in order: Yes to the upgrade, then the answer under test to the
        // question about the backup.
        boxes.Answer(UI::IDYES);
        boxes.Answer(answer);
        ProductUpgrade upgrade;
        upgrade.AddUsualVersions();

        EXPECT_EQ(answer == UI::IDYES, upgrade.Upgrade(m_Project));
        ASSERT_EQ(2u, boxes.boxes.size());
        EXPECT_EQ(BackupQuestion, boxes.boxes[1].text);
        EXPECT_EQ(UI::MB_YESNO | UI::MB_ICONQUESTION, boxes.boxes[1].style);
        // The folder in the way is neither removed nor replaced, whichever answer was given.
        EXPECT_TRUE(fs::is_directory(m_Backup));
        if (answer == UI::IDYES)
        {
            EXPECT_EQ("2.0", StoredReader::Read(m_Project).version);
        }
        else
        {
            // The question about the backup comes before the steps, so saying No leaves even the
            // model in memory alone.
            EXPECT_TRUE(upgrade.ran.empty());
            EXPECT_EQ(original, ReadTextFile(m_Project));
        }
    }
}

// The backup of "x.bak" would be "x.bak" itself: deleting the old backup first would delete the
// project, and a copy onto itself would pass for a backup that does not exist.
TEST_F(HxUpgradeProjectTest, AProjectNamedLikeItsBackupIsNeverItsOwnBackup)
{
    const std::string project = m_Dir.File("saved.bak");
    const std::string original = ProjectText("1.0");
    WriteTextFile(project, original);
    // The order matters because the file is written just once. No leaves it at "1.0" for the
    // second pass; after a Yes it would be at "2.0" and no question would be asked.
    for (int answer : {UI::IDNO, UI::IDYES})
    {
        SCOPED_TRACE(answer == UI::IDYES ? "go on" : "stop");
        ScriptedMessageBoxes boxes;
        boxes.Answer(UI::IDYES);
        boxes.Answer(answer);
        ProductUpgrade upgrade;
        upgrade.AddUsualVersions();
        EXPECT_EQ(answer == UI::IDYES, upgrade.Upgrade(project));
        // The second box shows that the upgrader treats this name as a failed backup instead of
        // copying the file onto itself.
        ASSERT_EQ(2u, boxes.boxes.size());
        EXPECT_EQ(BackupQuestion, boxes.boxes[1].text);
        if (answer == UI::IDNO)
        {
            // The project still exists with its old text, so it was not deleted as if it were an
            // old backup.
            EXPECT_EQ(original, ReadTextFile(project));
        }
        else
        {
            EXPECT_EQ("2.0", StoredReader::Read(project).version);
        }
    }
}

TEST_F(HxUpgradeProjectTest, AFailingStepLeavesTheFileOnDiskUnchanged)
{
    const std::string original = Write(ProjectText("1.0"));
    {
        ScriptedMessageBoxes boxes;
        boxes.Answer(UI::IDYES);
        ProductUpgrade upgrade;
        // Changes the model and then reports failure, so a save after the failure would put the
        // name "MB_changed" into the file.
        upgrade.AddRecordedVersion("1.5",
                                   [&upgrade]
                                   {
                                       upgrade.GetModel().GetChild("MB_land")->SetName("MB_changed");
                                       return false;
                                   });
        upgrade.AddRecordedVersion("2.0");
        EXPECT_FALSE(upgrade.Upgrade(m_Project));
        EXPECT_EQ(std::vector<std::string>{"1.5"}, upgrade.ran) << "later steps do not run";
        EXPECT_EQ(1u, boxes.boxes.size()) << "the step reports its own failure";
        EXPECT_EQ(original, ReadTextFile(m_Project));
        // The backup is made before the first step, so it exists although the upgrade failed.
        EXPECT_EQ(original, ReadTextFile(m_Backup)) << "the backup stays";
    }
    {
        // An error raised in a step reaches the caller; the file is not saved either.
        ScriptedMessageBoxes boxes;
        boxes.Answer(UI::IDYES);
        ProductUpgrade upgrade;
        // Registered without the recorder and directly after "1.0", so this throwing step is the
        // first and only one to run.
        upgrade.AddVersion("2.0", []() -> bool { throw std::runtime_error("step failed"); });
        EXPECT_THROW(static_cast<void>(upgrade.Upgrade(m_Project)), std::runtime_error);
        EXPECT_EQ(original, ReadTextFile(m_Project));
    }
}

TEST_F(HxUpgradeProjectTest, StructureAndVersionFailuresAreShownAndNothingIsSaved)
{
    // Uses "block" where the reader expects "modelBlock", which makes the structure unreadable
    // while the XML itself is well formed.
    const std::string badLists =
        "<modelBlocks><block library=\"L.dll\" name=\"MB_x\"><T/></block></modelBlocks>\n";
    // The cases fail at three successive points: reading the model before the steps, writing it
    // after them, and stamping the version at the end. An empty list text makes ProjectText use
    // its default block, and an empty step does nothing and succeeds.
    const struct
    {
        const char* what;
        std::string lists;
        boost::function<bool(ProductUpgrade&)> step;
        std::string message;
    } cases[] = {
        {"unreadable structure",
         badLists,
         {},
         "Cannot read model structure. The project file cannot be updated."},
        {"unwritable structure", "",
         [](ProductUpgrade& upgrade)
         {
             // The type name becomes an element's tag when the model is written, and a name with
             // spaces is not allowed there.
             dynamic_cast<ProductUpgrade::HxElementaryModelBlock&>(*upgrade.GetModel().GetChild("MB_land"))
                 .SetTypeName("not a tag");
             return true;
         },
         "Cannot write model structure. The project file cannot be updated."},
        {"no settings to stamp", "",
         [](ProductUpgrade& upgrade)
         {
             DOMElement* settings = FindChildElement(upgrade.GetRoot(), "applicationSettings");
             // Possible at this point because the version has been read already; what fails is the
             // stamping, which needs the settings again. The removed node is released by hand,
             // since removeChild leaves it to the caller.
             upgrade.GetRoot()->removeChild(settings)->release();
             return true;
         },
         "Cannot update version string in project file."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string original = Write(ProjectText("1.0", c.lists));
        ScriptedMessageBoxes boxes;
        boxes.Answer(UI::IDYES);
        ProductUpgrade upgrade;
        const auto step = c.step;
        upgrade.AddVersion("2.0", [&upgrade, step] { return step.empty() || step(upgrade); });
        EXPECT_FALSE(upgrade.Upgrade(m_Project));
        // The first box is the question about upgrading, the second the failure.
        ASSERT_EQ(2u, boxes.boxes.size());
        EXPECT_EQ(c.message, boxes.boxes[1].text);
        EXPECT_EQ(UI::MB_OK | UI::MB_ICONINFORMATION, boxes.boxes[1].style);
        // All three failures come before the save, so the file keeps its old text.
        EXPECT_EQ(original, ReadTextFile(m_Project));
    }
}

TEST_F(HxUpgradeProjectTest, TheVersionElementGetsOnlyTheNewestVersion)
{
    // Puts an XML comment inside the Version element. The version still has to be recognised as
    // "1.0", or the upgrade would be refused.
    Write(ProjectText("1.0<!-- from the installer -->"));
    ScriptedMessageBoxes boxes;
    boxes.Answer(UI::IDYES);
    ProductUpgrade upgrade;
    upgrade.AddUsualVersions();
    EXPECT_TRUE(upgrade.Upgrade(m_Project));
    const std::string saved = ReadTextFile(m_Project);
    // The whole content of the element is replaced, so the comment is gone and no rest of it
    // stands next to the new number.
    EXPECT_NE(std::string::npos, saved.find("<Version>2.0</Version>"));
    EXPECT_EQ(std::string::npos, saved.find("installer"));
    EXPECT_EQ("LogFile", StoredReader::Read(m_Project).lastSettingsChild)
        << "an existing Version stays in place";
}

// The save goes through a temporary file that replaces the project only when it was written in full;
// a file that may not be replaced stays as it was, and the user is told.
TEST_F(HxUpgradeProjectTest, AFailedSaveLeavesTheOldFile)
{
    const std::string original = Write(ProjectText("1.0"));
    // Takes away the right to write the project while it can still be read, so opening and the
    // backup succeed and the failure comes with the save.
    fs::permissions(m_Project, fs::owner_read | fs::group_read);
    ScriptedMessageBoxes boxes;
    boxes.Answer(UI::IDYES);
    ProductUpgrade upgrade;
    upgrade.AddUsualVersions();
    EXPECT_FALSE(upgrade.Upgrade(m_Project));
    // Both steps ran, which places the failure after them.
    EXPECT_EQ((std::vector<std::string>{"1.5", "2.0"}), upgrade.ran);
    ASSERT_EQ(2u, boxes.boxes.size());
    // The second box names the file and the system's reason.
    EXPECT_EQ("Cannot create file '" + m_Project + "': Permission denied.", boxes.boxes[1].text);
    fs::permissions(m_Project, fs::owner_read | fs::owner_write);
    // The changes made by the steps were lost with the failed save; the file still has its old
    // text.
    EXPECT_EQ(original, ReadTextFile(m_Project));
}

} // namespace HxUpgradeProjectTests
