// The scenarios of a project document: the partial saves into the stored file, and opening, saving and
// reopening projects with the scenario manager.

#include "LandweaveLib/HxFileName.h"
#include "LandweaveLib/HxLocalString.h"
#include "LandweaveLib/HxRasterMapType.h"
#include "LandweaveLib/HxXmlFile.h"
#include "LandweaveSDK/HxLandweaveProject.h"
#include "LandweaveSDK/HxModelController.h"
#include "LandweaveSDK/HxParamInterfacePort.h"
#include "LandweaveSDK/HxParamMemento.h"
#include "LandweaveSDK/HxProjectXml.h"
#include "LandweaveSDK/HxScenarioManager.h"
#include "LandweaveSDK/HxSimulationEngine.h"
#include "LandweaveSDK/HxUserInterface.h"
#include "LandweaveTestSupport.h"
#include "SdkTestXml.h"

#include <boost/date_time/posix_time/time_parsers.hpp>
#include <gtest/gtest.h>
#include <xercesc/dom/DOMNode.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace HxScenarioProjectTests
{

namespace fs = std::filesystem;
using LandweaveLib::File::HxFileName;
using LandweaveLib::MapData::g_RasterMapDefaultType;
using xercesc::DOMElement;
using xercesc::DOMNode;

namespace
{

/// The scenarios of the two-block project: the group "Naming" over the writer's "Prefix", with the
/// sub-scenarios Base and Short ("s_"), and the master scenarios Base and Short.
std::string Scenarios(const std::string& active)
{
    // Just one stored value exists, delta 0 with "s_", and Short refers to it. Base refers to
    // none, because as the baseline it stands for the value the model itself holds. `active` goes
    // into ActiveScenario alone, so asking for "Short" changes which scenario is shown but not the
    // stored values.
    return "<scenarios><ActiveScenario>" + active +
           "</ActiveScenario>\n"
           "      <MasterScenarios>\n"
           "        <masterScenario name=\"Base\" readOnly=\"0\"><description>as read</description>"
           "<subScenario name=\"Base\"/></masterScenario>\n"
           "        <masterScenario name=\"Short\" readOnly=\"0\"><description/><subScenario name=\"Short\"/>"
           "</masterScenario>\n"
           "      </MasterScenarios>\n"
           "      <ParameterGroups>\n"
           "        <ParameterGroup "
           "name=\"Naming\"><Parameter><modelBlock>MB_writer</modelBlock><port>Prefix</port>"
           "</Parameter>\n"
           "          <SubScenarios><subScenario name=\"Base\" readOnly=\"1\" "
           "baseline=\"1\"><description/></subScenario>"
           "<subScenario name=\"Short\" readOnly=\"0\" baseline=\"0\"><description/><delta "
           "id=\"0\"/></subScenario>"
           "</SubScenarios>\n"
           "        </ParameterGroup>\n"
           "      </ParameterGroups>\n"
           "      <Deltas><delta "
           "id=\"0\"><modelBlock>MB_writer</modelBlock><port>Prefix</port><data>s_</data></delta>"
           "</Deltas>\n"
           "    </scenarios>";
}

/// The element tree below `node`, without blank text, attributes in their order.
void Describe(const DOMNode* node, std::string& out)
{
    // Recursive walk in document order. Each element closes with a bare "</>", so
    // <port>Prefix</port> becomes "<port>Prefix</>". Nodes that are neither elements nor text,
    // such as comments, leave no trace.
    for (const DOMNode* child = node->getFirstChild(); child != nullptr; child = child->getNextSibling())
    {
        if (child->getNodeType() == DOMNode::ELEMENT_NODE)
        {
            out += "<" + HxLocalString(child->getNodeName()).GetLocalFormAsStlString();
            const auto* element = static_cast<const DOMElement*>(child);
            // The attributes are asked for in a fixed order, so two files that write them in
            // different orders give the same string. An attribute outside this list does not show
            // up, and neither does one with an empty value.
            for (const char* name : {"name", "id", "readOnly", "baseline", "library"})
            {
                const std::string value = GetAttributeText(element, name);
                if (!value.empty())
                    out += std::string(" ") + name + "=" + value;
            }
            out += ">";
            Describe(child, out);
            out += "</>";
        }
        else if (child->getNodeType() == DOMNode::TEXT_NODE)
        {
            const std::string text = HxLocalString(child->getNodeValue()).GetLocalFormAsStlString();
            // Text made up of white space is the indentation between elements. Dropping it lets a
            // hand-written file and a saved one compare equal. Other text is kept as it stands,
            // with its inner and outer blanks.
            if (text.find_first_not_of(" \t\r\n") != std::string::npos)
                out += text;
        }
    }
}

/// The tree of the element at `path` (names separated by '/', from the root) of the file.
std::string Tree(const std::string& file, const std::string& path)
{
    LandweaveLib::IO::HxXmlFile xml;
    std::string error;
    // EXPECT and not ASSERT, because the fatal form of the macro returns without a value and
    // cannot be used in a function that returns a string.
    EXPECT_TRUE(xml.OpenFile(HxFileName(file), &error)) << error;
    const DOMElement* element = xml.GetRoot();
    std::string rest = path;
    // Takes one name off the front per round: "model/scenarios/Deltas" looks up "model", leaves
    // "scenarios/Deltas", and so on. The root itself is not named in the path. For the last name
    // `slash` is npos, so substr takes all that is left and `rest` becomes empty, which ends the
    // loop.
    while (element != nullptr && !rest.empty())
    {
        const auto slash = rest.find('/');
        element = FindChildElement(element, rest.substr(0, slash));
        rest = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
    }
    std::string out;
    // The element's own tag is not part of the result, just what is below it. A path that is not
    // found gives an empty string, like an element without content.
    if (element != nullptr)
        Describe(element, out);
    return out;
}

// Sorted, because the order in which a directory iterator visits its entries is unspecified and
// the lists are compared as a whole. Subfolders such as "Legends" are listed by name but not
// entered.
std::vector<std::string> FilesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Gives each test a folder of its own and keeps the process-wide default raster type from leaking
// out of one test into the next.
class HxScenarioProjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Xerces has to be initialised before anything is parsed, and the tests open project files
        // as their first step.
        LandweaveTest::EnsureXmlPlatform();
        // The default type is a global variable. It is remembered here and put back in TearDown,
        // which gtest runs even when an assertion has ended the test early.
        m_DefaultType = g_RasterMapDefaultType;
        fs::create_directories(Dir() / "Legends");
    }
    void TearDown() override { g_RasterMapDefaultType = m_DefaultType; }

    // Every call makes a new engine and a new user interface, so a project and its reopened copy
    // can live side by side in one test without sharing either.
    static std::unique_ptr<HxLandweaveProject> NewProject()
    {
        return std::make_unique<HxLandweaveProject>(new HxSimulationEngine(), new HxUserInterface());
    }

    /// The two-block project with the scenarios of `Scenarios(active)`, in the test's folder.
    std::string WriteProject(const std::string& active = "Base")
    {
        // The project in the test data is just read. The altered text goes to the temporary
        // folder, so the tests cannot change each other's input.
        const fs::path source =
            fs::path(LANDWEAVE_TEST_DATA_DIR) / "projects" / "two-blocks" / "two-blocks.weaveproj";
        std::string text = LandweaveTest::ReadTextFile(source.string());
        // `from` is the start of the opening tag and `to` the position just behind the closing
        // one, so the whole element is exchanged and the rest of the project stays byte for byte
        // the same.
        const auto from = text.find("<scenarios>");
        const auto to = text.find("</scenarios>") + std::string("</scenarios>").size();
        EXPECT_NE(std::string::npos, from);
        text.replace(from, to - from, Scenarios(active));
        const std::string file = m_Dir.File("scenarios.weaveproj");
        LandweaveTest::WriteTextFile(file, text);
        return file;
    }

    /// Opens `file` and brings the ports up to date, as the simulation thread does before the user
    /// interface is built.
    static std::unique_ptr<HxLandweaveProject> Open(const std::string& file)
    {
        // The order matters: the ports exist once the file has been read, and PostOnRead then
        // works on them. The fixed time keeps the result independent of the clock.
        auto project = NewProject();
        project->OpenFile(HxFileName(file));
        project->GetModelController().PostOnRead(boost::posix_time::time_from_string("2010-01-01 00:00:00"));
        return project;
    }

    // The block is looked up as "writer", while the project file calls it "MB_writer". The cast to
    // a reference throws std::bad_cast if the port holds another type, so a wrong port ends the
    // test instead of giving a wrong value.
    static HxParamInterfacePort<std::string>& Prefix(HxLandweaveProject& project)
    {
        return dynamic_cast<HxParamInterfacePort<std::string>&>(
            *project.GetModelController().FindInterfacePort("Prefix", "writer"));
    }

    // Reads the value stored in the scenario, not the one the port shows at the moment; the two
    // differ as soon as another sub-scenario is active.
    static std::string ValueOf(const HxScenarioManager::Delta& delta)
    {
        return dynamic_cast<const HxParamMemento<std::string>&>(*delta.memento).GetValue();
    }

    // Goes through the path's string, so the result is a std::filesystem path whatever path type
    // the temporary folder uses itself.
    fs::path Dir() const { return fs::path(m_Dir.Path().string()); }

    LandweaveTest::TempDir m_Dir;

private:
    LandweaveLib::MapData::HxRasterMapType m_DefaultType = LandweaveLib::MapData::EInMemory;
};

} // namespace

// Follows one stored file through several partial saves, each adding to the result of the one
// before, and then through a reopening and a full save. The expected trees therefore depend on the
// order of the steps.
TEST_F(HxScenarioProjectTest, PartialSavesPutOnlyTheirElementIntoTheStoredFile)
{
    // A project that has neither been opened from a file nor saved has no stored file to put the
    // element into, so both partial saves answer false.
    auto neverSaved = NewProject();
    EXPECT_FALSE(neverSaved->SaveMasterScenario(0));
    EXPECT_FALSE(neverSaved->SaveActiveSubScenario(0));

    const std::string file = WriteProject();
    const std::string stored = LandweaveTest::ReadTextFile(file);
    auto project = Open(file);
    HxScenarioManager& manager = project->GetModelController().GetScenarioManager();
    ASSERT_EQ(1, manager.GetParameterGroupCount());

    // Unsaved changes of the document itself stay out of the file.
    project->SetLogFile(HxFileName(m_Dir.File("elsewhere.log")));
    // Marks the document as changed before the partial save, so that the check of IsModified below
    // can tell whether the save cleared the flag.
    project->SetModified();
    Prefix(*project).SetValue("long_");
    // The last argument makes the new sub-scenario the active one of its group.
    // SaveActiveSubScenario(0) relies on this: it writes Long and not Base.
    ASSERT_NE(nullptr, manager.SaveSubScenario(0, "Long", "longer names", true));
    // The stored file is replaced by a new one, not rewritten in place: a second name of the old file
    // keeps the old content.
    const std::string link = m_Dir.File("link.weaveproj");
    fs::create_hard_link(file, link);
    // Listed after the link has been made, so the link is in both lists and a difference can come
    // from the save alone.
    const std::vector<std::string> files = FilesIn(Dir());
    EXPECT_TRUE(project->SaveActiveSubScenario(0));
    EXPECT_EQ(stored, LandweaveTest::ReadTextFile(link));
    EXPECT_TRUE(project->IsModified()) << "the flag is not touched";
    EXPECT_EQ(files, FilesIn(Dir())) << "replaced in place, no temporary file left";

    const std::string storedFile = m_Dir.File("before.weaveproj");
    LandweaveTest::WriteTextFile(storedFile, stored);
    // Everything but ParameterGroups and Deltas has to be unchanged, the two places where a
    // sub-scenario and its values belong. ActiveScenario is among the unchanged parts, although
    // Long is active in memory by now.
    for (const char* path :
         {"applicationSettings", "GuiSettings", "model/modelSettings", "model/modelBlocks",
          "model/modelConnections", "model/scenarios/ActiveScenario", "model/scenarios/MasterScenarios"})
        EXPECT_EQ(Tree(storedFile, path), Tree(file, path)) << path;
    // Long is appended behind the two stored sub-scenarios, which keep their form. The file
    // already has a delta 0, so the value of Long gets the next number, 1.
    EXPECT_EQ("<subScenario name=Base readOnly=1 baseline=1><description></></>"
              "<subScenario name=Short readOnly=0 baseline=0><description></><delta id=0></></>"
              "<subScenario name=Long readOnly=0 baseline=0><description>longer names</><delta id=1></></>",
              Tree(file, "model/scenarios/ParameterGroups/ParameterGroup/SubScenarios"));
    EXPECT_EQ("<delta id=0><modelBlock>MB_writer</><port>Prefix</><data>s_</></>"
              "<delta id=1><modelBlock>MB_writer</><port>Prefix</><data>long_</></>",
              Tree(file, "model/scenarios/Deltas"));

    // A master scenario: appended, or replaced where it stands.
    manager.CreateMasterScenario("Long", "", {"Long"});
    // Index 2 is the new Long, after Base (0) and Short (1). The file has no master scenario of
    // that name yet, so the element is appended.
    EXPECT_TRUE(project->SaveMasterScenario(2));
    manager.GetMasterScenario(0).SetDescription("the writer's own prefix");
    // Base is in the file already and keeps its first place; just its description changes.
    EXPECT_TRUE(project->SaveMasterScenario(0));
    // There are three master scenarios, so index 3 lies one past the end and is answered with
    // false.
    EXPECT_FALSE(project->SaveMasterScenario(3));
    EXPECT_EQ("<masterScenario name=Base readOnly=0><description>the writer's own prefix</>"
              "<subScenario name=Base></></><masterScenario name=Short readOnly=0><description></>"
              "<subScenario name=Short></></><masterScenario name=Long readOnly=0><description></>"
              "<subScenario name=Long></></>",
              Tree(file, "model/scenarios/MasterScenarios"));
    EXPECT_EQ(Tree(storedFile, "model/modelBlocks"), Tree(file, "model/modelBlocks"));

    // Saved again, the old values of the sub-scenario stay in the file without a reference; reopening
    // drops them, and the next full save writes the list anew.
    Prefix(*project).SetValue("longer_");
    // Saving under an existing name replaces that sub-scenario in the manager, so Long stays at
    // index 2 and the group still has three.
    manager.SaveSubScenario(0, "Long", "longer names", true);
    EXPECT_TRUE(project->SaveActiveSubScenario(0));
    // The file holds deltas 0 and 1 at this point, so the new value is numbered 2. Delta 1 with
    // "long_" is the one left without a reference.
    EXPECT_NE(std::string::npos, Tree(file, "model/scenarios/Deltas").find("<delta id=2>"));
    auto reopened = Open(file);
    const HxScenarioManager& reread = reopened->GetModelController().GetScenarioManager();
    ASSERT_EQ(3, static_cast<int>(reread.GetSubScenarios(0).size()));
    ASSERT_EQ(1u, reread.GetSubScenario(0, 2).GetDeltas().size());
    EXPECT_EQ("longer_", ValueOf(reread.GetSubScenario(0, 2).GetDeltas()[0]));
    EXPECT_EQ(3, reread.GetMasterScenarioCount());
    // The full save numbers the values in use from 0 again: "s_" keeps 0, and "longer_" moves from
    // 2 to 1 because "long_" is gone.
    reopened->SaveFile(HxFileName(file));
    EXPECT_EQ("<delta id=0><modelBlock>MB_writer</><port>Prefix</><data>s_</></>"
              "<delta id=1><modelBlock>MB_writer</><port>Prefix</><data>longer_</></>",
              Tree(file, "model/scenarios/Deltas"));
}

TEST_F(HxScenarioProjectTest, AStoredFileWithoutThePartsAnswersFalseAndStaysAsItWas)
{
    const std::string file = WriteProject();
    const std::string good = LandweaveTest::ReadTextFile(file);
    // Opened while the file is still whole, so the manager has everything it needs to write. The
    // refusals below then come from the stored file and not from the project in memory.
    auto project = Open(file);

    // Removes the text from `from` up to and including `to`. The end is searched from the start of
    // the cut onwards. Both lambdas work on a copy of `good`, so each case has exactly one thing
    // wrong with it.
    auto cut = [&good](const std::string& from, const std::string& to)
    {
        std::string text = good;
        const auto at = text.find(from);
        EXPECT_NE(std::string::npos, at) << from;
        text.replace(at, text.find(to, at) + to.size() - at, "");
        return text;
    };
    auto replace = [&good](const std::string& from, const std::string& to)
    {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    // `master` picks the partial save to try. A master scenario needs the MasterScenarios element.
    // A sub-scenario needs Deltas, ParameterGroups and a group of the same name, so "Names" does
    // not serve for "Naming". The last text does not even parse.
    const struct
    {
        std::string text;
        bool master;
    } cases[] = {
        {cut("<MasterScenarios>", "</MasterScenarios>"), true},
        {cut("<Deltas>", "</Deltas>"), false},
        {cut("<ParameterGroups>", "</ParameterGroups>"), false},
        {replace("<ParameterGroup name=\"Naming\">", "<ParameterGroup name=\"Names\">"), false},
        {cut("<scenarios>", "</scenarios>"), true},
        {cut("<scenarios>", "</scenarios>"), false},
        {"<broken", true},
    };
    for (const auto& c : cases)
    {
        LandweaveTest::WriteTextFile(file, c.text);
        EXPECT_FALSE(c.master ? project->SaveMasterScenario(0) : project->SaveActiveSubScenario(0)) << c.text;
        // Compared as raw text and not as a tree, since a refused save must not even reformat the
        // file.
        EXPECT_EQ(c.text, LandweaveTest::ReadTextFile(file));
    }

    // A folder where no file can be made: the stored file is replaced whole or not at all.
    LandweaveTest::WriteTextFile(file, good);
    // Without the write permission no file can be created in the folder, while the project file
    // itself stays writable. A save that rewrote the file in place would still succeed, and the
    // check below would notice it.
    fs::permissions(Dir(), fs::perms::owner_read | fs::perms::owner_exec);
    // Some accounts, such as root, may write in spite of the permissions. The probe finds out, and
    // the check is skipped there because the save would rightly succeed.
    const bool canWrite = std::ofstream((Dir() / "probe").string()).good();
    if (!canWrite)
    {
        EXPECT_FALSE(project->SaveMasterScenario(0));
        EXPECT_EQ(good, LandweaveTest::ReadTextFile(file));
    }
    // Given back in any case, since files in a folder without write permission cannot be deleted.
    // The EXPECT checks above do not return early, so this line is reached even when they fail.
    fs::permissions(Dir(), fs::perms::owner_all);
}

TEST_F(HxScenarioProjectTest, TheNextFullSaveRebasesOntoTheActiveSubScenario)
{
    // Short is active and holds the value "s_", as a partial save of the active sub-scenario leaves it.
    const std::string file = WriteProject("Short");
    auto project = Open(file);
    // The block in the file still holds "land_". The port shows "s_" because Short is active and
    // its value was laid over the model's own.
    EXPECT_EQ("s_", Prefix(*project).GetValue());
    project->GetModelController().ProcessUIChanges(); // the model takes the value over
    project->SaveFile(HxFileName(file));

    // A full save writes the model with the values it has now, so "s_" becomes the block's own
    // value and Short no longer needs to store it.
    EXPECT_NE(std::string::npos, Tree(file, "model/modelBlocks").find("<Prefix>s_</>"));
    EXPECT_EQ("<subScenario name=Base readOnly=1 baseline=1><description></><delta id=0></></>"
              "<subScenario name=Short readOnly=0 baseline=0><description></></>",
              Tree(file, "model/scenarios/ParameterGroups/ParameterGroup/SubScenarios"));
    // The value the model had before moves to Base, which would otherwise silently change from
    // "land_" to "s_". Base receives it although it is read-only and the baseline.
    EXPECT_EQ("<delta id=0><modelBlock>MB_writer</><port>Prefix</><data>land_</></>",
              Tree(file, "model/scenarios/Deltas"));

    // Reopened, Base still gives the old value back.
    auto reopened = Open(file);
    // The same value as before the save, but it now comes from the model block, as Short has no
    // delta left.
    EXPECT_EQ("s_", Prefix(*reopened).GetValue());
    reopened->GetModelController().GetScenarioManager().LoadMasterScenario("Base");
    EXPECT_EQ("land_", Prefix(*reopened).GetValue());
}

TEST_F(HxScenarioProjectTest, ProjectsOpenSaveAndReopenWithTheirScenarios)
{
    const struct
    {
        fs::path folder;
        std::string name;
    } projects[] = {
        {fs::path(LANDWEAVE_TEST_DATA_DIR) / "projects" / "two-blocks", "two-blocks.weaveproj"},
        {fs::path(LANDWEAVE_SAMPLES_DIR) / "land-systems", "land-systems.weaveproj"},
    };
    for (const auto& p : projects)
    {
        SCOPED_TRACE(p.name);
        const fs::path copy = Dir() / p.folder.filename();
        // The whole folder is copied, so files lying beside the project go along, and the saves
        // below stay out of the source folders.
        fs::copy(p.folder, copy, fs::copy_options::recursive);
        fs::create_directories(copy / "Legends");
        const std::string original = (copy / p.name).string();
        const std::string first = (copy / "first.weaveproj").string();
        const std::string second = (copy / "second.weaveproj").string();

        // Opened without the PostOnRead step of Open(), so the scenarios are written in the form
        // they were read in, with no base values moved between sub-scenarios.
        auto project = NewProject();
        project->OpenFile(HxFileName(original));
        EXPECT_EQ(1, project->GetModelController().GetScenarioManager().GetMasterScenarioCount());
        project->SaveFile(HxFileName(first));
        auto reopened = NewProject();
        reopened->OpenFile(HxFileName(first));
        reopened->SaveFile(HxFileName(second));

        // The original may be laid out differently from what the program writes, so the first save
        // is compared as a tree.
        EXPECT_EQ(Tree(original, "model/scenarios"), Tree(first, "model/scenarios"));
        // From the first save on the text has to be stable to the byte: reading a file the program
        // wrote and saving it again changes nothing.
        EXPECT_EQ(LandweaveTest::ReadTextFile(first), LandweaveTest::ReadTextFile(second));
    }
}

} // namespace HxScenarioProjectTests
