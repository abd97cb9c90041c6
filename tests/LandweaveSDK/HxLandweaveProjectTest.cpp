/*
 * Checks how a project is opened, initialised, saved, cleared and destroyed, by putting project
 * files into a temporary folder and looking at the fields, files and calls that result. Tests
 * start from the string kMinimal, changed with Replace and stored with Write, or from copied
 * fixture projects whose blocks come from a plug-in. The recording user interface and validation
 * append to a list shared with the test, while the recording engine reports on the debugger output
 * beside the blocks, so that the order of calls across objects can be compared. Saved files are
 * read back and flattened into strings for comparison. Opening a project changes the process-wide
 * default raster map type, which the fixture therefore puts back after each test.
 */
#include "LandweaveSDK/HxLandweaveProject.h"

#include "LandweaveFileSystemFixtures.h"
#include "LandweaveLib/HxAtomicFile.h"
#include "LandweaveLib/HxDebugOutput.h"
#include "LandweaveLib/HxException.h"
#include "LandweaveLib/HxFileName.h"
#include "LandweaveLib/HxLocalString.h"
#include "LandweaveLib/HxMapLegend.h"
#include "LandweaveLib/HxRasterMapType.h"
#include "LandweaveLib/HxXmlFile.h"
#include "LandweaveSDK/HxElementaryModelBlock.h"
#include "LandweaveSDK/HxInputPortBase.h"
#include "LandweaveSDK/HxLandweaveProjectValidation.h"
#include "LandweaveSDK/HxOutputPortBase.h"
#include "LandweaveSDK/HxParamInterfacePort.h"
#include "LandweaveSDK/HxProjectXml.h"
#include "LandweaveSDK/HxSimulationEngine.h"
#include "LandweaveSDK/HxUserInterface.h"
#include "LandweaveTestSupport.h"
#include "SdkTestXml.h"

#include <boost/date_time/posix_time/time_parsers.hpp>
#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>
#include <xercesc/dom/DOMNamedNodeMap.hpp>
#include <xercesc/dom/DOMNode.hpp>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

namespace HxLandweaveProjectTests
{

namespace fs = boost::filesystem;
using boost::posix_time::ptime;
using boost::posix_time::time_from_string;
using LandweaveLib::File::HxFileName;
using LandweaveLib::MapData::g_RasterMapDefaultType;
using xercesc::DOMElement;
using xercesc::DOMNode;

namespace
{
using Calls = std::vector<std::string>;

/// A project file without blocks; the tests of the file's own elements change it piece by piece.
const std::string kMinimal = R"(<?xml version="1.0" encoding="UTF-8"?>
<LandweaveSimulation>
  <applicationSettings>
    <InterfaceDllFile>UI.dll</InterfaceDllFile>
    <LegendsDirectory>Legends</LegendsDirectory>
    <LogFile>no_file</LogFile>
    <AnimationDirectory>.</AnimationDirectory>
    <SimulationPauses><vector><elem>2012-Jan-01 00:00:00</elem></vector></SimulationPauses>
  </applicationSettings>
  <GuiSettings>gui text</GuiSettings>
  <model>
    <modelSettings>
      <startTime>2010-Jan-01 00:00:00</startTime>
      <currentTime>2011-Jan-01 00:00:00</currentTime>
    </modelSettings>
    <modelBlocks/>
    <modelConnections/>
  </model>
</LandweaveSimulation>
)";

// Changes the first occurrence of `from` and leaves later ones alone. When `from` is absent the
// test is marked as failed and the text comes back unchanged, so a fixture that has drifted away
// from its tests is noticed instead of being tested unaltered.
std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    const auto at = text.find(from);
    // EXPECT and not ASSERT, because ASSERT returns from the function without a value and so
    // cannot be used in one that returns a string.
    EXPECT_NE(std::string::npos, at) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// Expected times are written with a numeric month ("2011-01-01") while the project files name it
// ("2011-Jan-01"). Both parse to the same ptime, so the tests compare points in time and not
// spellings.
ptime T(const std::string& text)
{
    return time_from_string(text);
}

/// A user interface that records what the project asks of it, into a list the test keeps.
class RecordingUI : public HxUserInterface
{
public:
    // The list is shared so that a test can still read it after the project has deleted this
    // object.
    explicit RecordingUI(std::shared_ptr<Calls> calls) : m_Calls(std::move(calls)) {}

    // The name is recorded exactly as it arrives, blanks included, which lets a test see whether
    // the project trimmed it. It must not be null, since it is appended to a std::string.
    void OpenFile(const char* name) override { m_Calls->push_back(std::string("OpenFile ") + name); }
    void CloseFile() override { m_Calls->push_back("CloseFile"); }
    // Records whether an element was passed at all, because a file without GuiSettings leads to a
    // null one. The base class still runs, but its answer is dropped: acceptRead alone decides, so
    // a test can play a user interface that refuses its settings.
    bool OnRead(const DOMElement* element) override
    {
        m_Calls->push_back(element != nullptr ? "OnRead element" : "OnRead none");
        HxUserInterface::OnRead(element);
        return acceptRead;
    }
    // Works like OnRead, with acceptWrite as the answer; false makes a save fail while its XML is
    // being built. The method is const, yet it may append, since only the pointer is const here
    // and not the list behind it.
    bool OnWrite(DOMElement* element) const override
    {
        m_Calls->push_back("OnWrite");
        HxUserInterface::OnWrite(element);
        return acceptWrite;
    }
    // Gives back whatever the test stored in `manager`, without using the frame or the controller.
    // Tests can therefore pass a frame reference to mere storage.
    HxUIManager* Construct(wxMDIParentFrame&, HxModelController&, HxSettings* settings) override
    {
        m_Calls->push_back(settings == nullptr ? "Construct" : "Construct with settings");
        return manager;
    }
    void Destruct() override { m_Calls->push_back("Destruct"); }

    // The switches are public because a test keeps the raw pointer it handed to the project and
    // flips them between calls, for example refusing one save and accepting a later one. That
    // pointer is good only as long as the project holds this user interface.
    bool acceptRead = true;
    bool acceptWrite = true;
    // Null by default, which CreateUI reports as false. The address is passed on and compared but
    // not dereferenced here, so a test may store the address of an unrelated object.
    HxUIManager* manager = nullptr;

private:
    // A test may give the same list to AcceptingValidation, which puts the calls of both objects
    // into one sequence.
    std::shared_ptr<Calls> m_Calls;
};

/// An engine that reports resizing and clearing on the debugger output, next to the blocks' reports.
class RecordingEngine : public HxSimulationEngine
{
public:
    // `destroyed` is optional. When given, it must outlive the engine, as the destructor writes
    // through it.
    explicit RecordingEngine(bool* destroyed = nullptr) : m_Destroyed(destroyed) {}
    // Raises the test's flag, which is how a test learns when the project deletes an engine that
    // it owns.
    ~RecordingEngine() override
    {
        if (m_Destroyed != nullptr)
            *m_Destroyed = true;
    }
    // The line goes out before the base class works, so it precedes any output that the base's
    // resizing might cause. The number in it is the size of the list passed in, not the number of
    // blocks in the model.
    void Resize(LandweaveSDK::HxSimulationProgress& progress,
                const std::vector<HxElementaryModelBlock*>& blocks) override
    {
        LandweaveLib::OutputDebugText("engine: Resize " + std::to_string(blocks.size()) + "\n");
        HxSimulationEngine::Resize(progress, blocks);
    }
    // Announces the call before passing it on, as Resize does; the test of Clear looks for exactly
    // this line.
    void Clear() override
    {
        LandweaveLib::OutputDebugText("engine: Clear\n");
        HxSimulationEngine::Clear();
    }

private:
    // Not owned; points at a flag of the test, or is null when nobody asks.
    bool* m_Destroyed;
};

// Refuses any file with a std::runtime_error and not with the project's own exception type. A test
// can thereby tell that the error reaches the caller as it was thrown, neither wrapped nor given a
// code.
class ThrowingValidation : public HxLandweaveProjectValidation
{
public:
    void Validate(const HxFileName& file) override
    {
        throw std::runtime_error("Element 'model' is not valid in '" + file.GetDisplayName() + "'.");
    }
};

// Accepts by returning normally, since refusal is expressed by throwing. It records the path, so a
// test can see that validation ran, on which file, and before which other calls.
class AcceptingValidation : public HxLandweaveProjectValidation
{
public:
    explicit AcceptingValidation(std::shared_ptr<Calls> calls) : m_Calls(std::move(calls)) {}
    void Validate(const HxFileName& file) override { m_Calls->push_back("Validate " + file.GetString()); }

private:
    std::shared_ptr<Calls> m_Calls;
};

/// The element tree of a file in a form that compares: tags, sorted attributes and the texts that
/// are not only white space, in document order.
void Describe(const DOMNode* node, std::string& out)
{
    // Walks the children recursively and writes each element as an opening tag, its content and a
    // bare "</>". For instance, a GuiSettings element holding a ModelType with the text static
    // becomes "<GuiSettings><ModelType>static</></>". Comments and processing instructions match
    // neither branch and so do not count as a difference.
    for (const DOMNode* child = node->getFirstChild(); child != nullptr; child = child->getNextSibling())
    {
        if (child->getNodeType() == DOMNode::ELEMENT_NODE)
        {
            out += "<" + std::string(HxLocalString(child->getNodeName()).GetLocalFormAsStlString());
            // The map sorts by name, so two files that differ only in the order of attributes give
            // the same string.
            std::map<std::string, std::string> attributes;
            const xercesc::DOMNamedNodeMap* map = child->getAttributes();
            for (XMLSize_t i = 0; i < map->getLength(); ++i)
                attributes[HxLocalString(map->item(i)->getNodeName()).GetLocalFormAsStlString()] =
                    HxLocalString(map->item(i)->getNodeValue()).GetLocalFormAsStlString();
            for (const auto& [name, value] : attributes)
                out += " " + name + "=\"" + value + "\"";
            out += ">";
            Describe(child, out);
            // The closing mark keeps nesting visible: b inside a gives "<a><b></></>", whereas b
            // after a gives "<a></><b></>".
            out += "</>";
        }
        else if (child->getNodeType() == DOMNode::TEXT_NODE ||
                 child->getNodeType() == DOMNode::CDATA_SECTION_NODE)
        {
            // Plain text and CDATA sections are treated alike. A text of white space alone is
            // indentation and is dropped; any other text is kept whole, including blanks at its
            // ends.
            const std::string text = HxLocalString(child->getNodeValue()).GetLocalFormAsStlString();
            if (text.find_first_not_of(" \t\r\n") != std::string::npos)
                out += text;
        }
    }
}

// Gives the description of a whole file as one string. If the file does not open, the test is
// already marked as failed, and the null check merely keeps the helper from walking a document
// that is not there.
std::string Tree(const std::string& path)
{
    LandweaveLib::IO::HxXmlFile file;
    std::string error;
    EXPECT_TRUE(file.OpenFile(HxFileName(path), &error)) << error;
    std::string out;
    if (file.GetDocument() != nullptr)
        Describe(file.GetDocument(), out);
    return out;
}

/// Every element of `node`'s subtree in document order, each as its path of tags from the root, its
/// attributes (sorted) and its own text when that is not only white space.
void ListElements(const DOMNode* node, const std::string& path, std::vector<std::string>& out)
{
    // Gives one string per element, where Describe gives one for the tree. An entry looks like
    // "/LandweaveSimulation/applicationSettings/LogFile [no_file]"; the leading slash comes from
    // starting with an empty path.
    for (const DOMNode* child = node->getFirstChild(); child != nullptr; child = child->getNextSibling())
    {
        // Texts are not listed on their own; they are collected below, at the element that holds
        // them.
        if (child->getNodeType() != DOMNode::ELEMENT_NODE)
            continue;
        const std::string childPath =
            path + "/" + HxLocalString(child->getNodeName()).GetLocalFormAsStlString();
        std::map<std::string, std::string> attributes;
        const xercesc::DOMNamedNodeMap* map = child->getAttributes();
        for (XMLSize_t i = 0; i < map->getLength(); ++i)
            attributes[HxLocalString(map->item(i)->getNodeName()).GetLocalFormAsStlString()] =
                HxLocalString(map->item(i)->getNodeValue()).GetLocalFormAsStlString();
        // Joins the element's direct texts only: "a<b/>c" gives "ac" for the outer element, and
        // text inside b belongs to b's own entry. Where exactly a child split the text is
        // therefore not compared.
        std::string text;
        for (const DOMNode* part = child->getFirstChild(); part != nullptr; part = part->getNextSibling())
            if (part->getNodeType() == DOMNode::TEXT_NODE ||
                part->getNodeType() == DOMNode::CDATA_SECTION_NODE)
                text += HxLocalString(part->getNodeValue()).GetLocalFormAsStlString();
        std::string entry = childPath;
        for (const auto& [name, value] : attributes)
            entry += " " + name + "=\"" + value + "\"";
        if (text.find_first_not_of(" \t\r\n") != std::string::npos)
            entry += " [" + text + "]";
        // The parent is added before the recursion adds its descendants, which is what makes the
        // list follow document order.
        out.push_back(entry);
        ListElements(child, childPath, out);
    }
}

// Returning a list rather than one long string means that a failed comparison shows separate
// elements with their paths.
std::vector<std::string> Elements(const std::string& file)
{
    LandweaveLib::IO::HxXmlFile xml;
    std::string error;
    EXPECT_TRUE(xml.OpenFile(HxFileName(file), &error)) << error;
    std::vector<std::string> elements;
    if (xml.GetDocument() != nullptr)
        ListElements(xml.GetDocument(), "", elements);
    return elements;
}

/// The tags of the element children of the element at `path` (tags separated by '/'; empty: the root).
std::vector<std::string> ChildTags(const std::string& file, const std::string& path)
{
    LandweaveLib::IO::HxXmlFile xml;
    std::string error;
    EXPECT_TRUE(xml.OpenFile(HxFileName(file), &error)) << error;
    // The root may be null when the file did not open; the loop and the final walk both allow for
    // that.
    const DOMElement* element = xml.GetRoot();
    std::string rest = path;
    // Goes down one tag at a time. For "model/modelSettings" the first round looks for "model" and
    // leaves "modelSettings"; the second finds no slash, uses the whole rest and leaves it empty,
    // which ends the loop. An empty path stays at the root. A tag that is not found makes
    // `element` null, so the result is an empty list.
    while (element != nullptr && !rest.empty())
    {
        const auto slash = rest.find('/');
        // When there is no slash, `slash` is npos and substr(0, npos) yields the whole remaining
        // text, so the last tag needs no case of its own.
        element = FindChildElement(element, rest.substr(0, slash));
        rest = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
    }
    std::vector<std::string> tags;
    for (const DOMNode* child = element != nullptr ? element->getFirstChild() : nullptr; child != nullptr;
         child = child->getNextSibling())
        if (child->getNodeType() == DOMNode::ELEMENT_NODE)
            tags.push_back(HxLocalString(child->getNodeName()).GetLocalFormAsStlString());
    return tags;
}

// Lists names, not paths, and includes folders and names starting with a dot. The latter matters
// because the temporary files of a save begin with a dot, and tests compare two listings to show
// that none was left.
std::vector<std::string> FilesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // A directory iterator promises no order, so the names are sorted to make two listings
    // comparable.
    std::sort(names.begin(), names.end());
    return names;
}

// The test framework builds a new fixture object for each test, so m_Dir is a folder of its own
// and files of one test cannot be met by another.
class HxLandweaveProjectTest : public ::testing::Test
{
protected:
    // Creates the Legends folder because kMinimal refers to it and opening asks the user for a
    // folder when it does not exist. A test about that prompt has to name another folder.
    void SetUp() override
    {
        LandweaveTest::EnsureXmlPlatform();
        // Read before the test body runs, as opening a file assigns this global.
        m_DefaultType = g_RasterMapDefaultType;
        fs::create_directories(m_Dir.Path() / "Legends");
    }
    // Runs after a failed ASSERT as well, so a test that stops half-way still does not pass its
    // map type on to the next one.
    void TearDown() override { g_RasterMapDefaultType = m_DefaultType; }

    /// A project with an engine of its own and the base user interface.
    std::unique_ptr<HxLandweaveProject> NewProject()
    {
        // The project takes ownership of both raw pointers. No validation is given, so files
        // opened through this project are not validated beforehand.
        return std::make_unique<HxLandweaveProject>(new RecordingEngine(), new HxUserInterface());
    }

    // Returns the full path for HxFileName. Tests that write repeatedly without a name replace the
    // same "project.weaveproj", which is why a test needing two files at once passes names such as
    // "first.weaveproj".
    std::string Write(const std::string& text, const std::string& name = "project.weaveproj")
    {
        const std::string path = m_Dir.File(name);
        LandweaveTest::WriteTextFile(path, text);
        return path;
    }

    /// The fixture with two plug-in blocks, copied into the test's folder.
    std::string CopyTwoBlocks()
    {
        // A copy is needed because tests save over the file, and because a run writes its output
        // folder beside it; the stored fixture must stay as it is.
        const fs::path source = fs::path(LANDWEAVE_TEST_DATA_DIR) / "projects" / "two-blocks";
        LandweaveTest::CopyFile(source / "two-blocks.weaveproj", m_Dir.Path() / "two-blocks.weaveproj");
        return m_Dir.File("two-blocks.weaveproj");
    }

    std::string Folder() const { return m_Dir.Path().string(); }

    LandweaveTest::TempDir m_Dir;

private:
    // Holds the value found by SetUp; the initialiser here counts only until then.
    LandweaveLib::MapData::HxRasterMapType m_DefaultType = LandweaveLib::MapData::EInMemory;
};

// Compares the whole message, not a part of it, along with the code and the names of the source.
// An exception of another type is not caught, so it leaves the helper and fails the test instead
// of passing for the expected error.
void ExpectError(const std::function<void()>& action, int code, const std::string& message)
{
    try
    {
        action();
        // Reached only if the action returned, so a call that wrongly succeeds is a failure and
        // not a silent pass.
        ADD_FAILURE() << "no error; expected " << code << " " << message;
    }
    catch (const HxLandweaveLibException& e)
    {
        EXPECT_EQ(code, e.m_Code) << message;
        EXPECT_EQ(message, e.what());
        EXPECT_EQ("LandweaveLib", e.m_SourceLibrary);
        EXPECT_EQ("LandweaveProject", e.m_SourceFile);
    }
}

// As `ExpectError`, for a message that names a temporary file beside `target`, whose name has a
// random part: `before` the file, the file up to that part, then `after` (the reason).
void ExpectErrorNamingTemporary(const std::function<void()>& action, int code, const std::string& before,
                                const std::string& target, const std::string& after)
{
    // Checks the two ends of the message and leaves the part between them open. For the target
    // "/d/p.weaveproj" and `before` "Cannot create file '", the text must start with "Cannot
    // create file '/d/.p.weaveproj." and end with ".tmp'" followed by the reason.
    try
    {
        action();
        ADD_FAILURE() << "no error; expected " << code << " " << before << "…" << after;
    }
    catch (const HxLandweaveLibException& e)
    {
        const std::string text = e.what();
        const fs::path path(target);
        const std::string start = before + (path.parent_path() / ("." + path.filename().string() + ".")).string();
        const std::string end = ".tmp'" + after;
        EXPECT_EQ(code, e.m_Code) << text;
        // rfind with position 0 can match only at the very start, so this is a test for a prefix.
        EXPECT_EQ(0u, text.rfind(start, 0)) << text;
        // The size is compared first because the subtraction is unsigned: for a message shorter
        // than `end` it would wrap round to a huge position and compare would throw.
        EXPECT_TRUE(text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0)
            << text;
        EXPECT_EQ("LandweaveProject", e.m_SourceFile);
    }
}
} // namespace

// Each expected value comes from the two-blocks fixture. The folders and the log file are expected
// below the folder of the project file, since the file holds them as relative texts.
TEST_F(HxLandweaveProjectTest, OpeningFillsEveryFieldAndBuildsTheModelThroughThePlugIns)
{
    const std::string file = CopyTwoBlocks();
    // Set to the opposite of what the file asks for, so that ETiled further down can only come
    // from opening.
    g_RasterMapDefaultType = LandweaveLib::MapData::EInMemory;
    auto project = NewProject();
    // Marks the project beforehand, so that the check of IsModified at the end shows that opening
    // clears the mark.
    project->SetModified();
    project->OpenFile(HxFileName(file));

    EXPECT_EQ("ParceliaUI.dll", project->GetUIDllFileName());
    EXPECT_EQ(fs::path(Folder()) / "Legends", project->GetLegendsDirectory());
    EXPECT_EQ((fs::path(Folder()) / "Legends").string(), HxMapLegend::GetLegendsDir());
    EXPECT_EQ(HxFileName(Folder() + "/logs/run.log"), project->GetLogFile());
    EXPECT_EQ(fs::path(Folder()) / "animation", project->GetAnimationDirectory());
    // In file order; the last one listed is the end time, not the latest.
    EXPECT_EQ(
        (std::vector<ptime>{T("2011-01-01 00:00:00"), T("2014-01-01 00:00:00"), T("2013-01-01 00:00:00")}),
        project->GetPauses());
    const HxSimulationEngine& engine = project->GetSimulationEngine();
    // The fixture lists 2011, 2014 and 2013 in that order. Taking the maximum would give 2014; the
    // engine must get 2013.
    EXPECT_EQ(T("2013-01-01 00:00:00"), engine.GetSimulationEndTime());
    EXPECT_EQ(T("2010-01-01 00:00:00"), engine.GetSimulationStartTime());
    EXPECT_EQ(T("2010-01-01 00:00:00"), engine.GetSimulationTime());
    EXPECT_EQ("3.1", project->GetProjectVersion());
    EXPECT_TRUE(project->IsLargeMapSupportEnabled());
    EXPECT_EQ(LandweaveLib::MapData::ETiled, g_RasterMapDefaultType);

    // The blocks come from the plug-in and are coupled.
    const std::vector<HxElementaryModelBlock*> blocks =
        project->GetModelController().GetElementaryModelBlocks();
    // ASSERT, since the lines below index the first two blocks and must not run on a shorter list.
    ASSERT_EQ(2u, blocks.size());
    EXPECT_EQ("writer", blocks[0]->GetXmlID());
    EXPECT_STREQ("Writer", blocks[0]->GetTypeName());
    EXPECT_EQ("copier", blocks[1]->GetXmlID());
    const HxInputPortBase* input = blocks[1]->GetInputPort("Source");
    ASSERT_NE(nullptr, input);
    // Compares addresses: the copier's input has to refer to the writer's own port object, not to
    // one that merely has the same name.
    EXPECT_EQ(blocks[0]->GetOutputPort("ResultFile"), input->OutputPort());

    EXPECT_EQ(HxFileName(file), project->GetFileName());
    EXPECT_FALSE(project->IsModified());
    // Opening alone does not load the data; IsLoaded becomes true after Initialise.
    EXPECT_FALSE(project->IsLoaded());
}

// Validation comes first, so a refused file never gets as far as loading a user interface library.
// The library is opened before the settings are read, because the settings are handed to what it
// provides.
TEST_F(HxLandweaveProjectTest, OpeningCallsValidationThenTheUserInterfaceWithItsLibraryAndGuiSettings)
{
    auto calls = std::make_shared<Calls>();
    const std::string file =
        Write(Replace(kMinimal, "<InterfaceDllFile>UI.dll<", "<InterfaceDllFile> My UI.dll <"));
    HxLandweaveProject project(new RecordingEngine(), new RecordingUI(calls), new AcceptingValidation(calls));
    project.OpenFile(HxFileName(file));
    // There are two blanks after "OpenFile": one is added by the recorder, the other belongs to
    // the library name.
    EXPECT_EQ((Calls{"Validate " + file, "OpenFile  My UI.dll ", "OnRead element"}), *calls);
    EXPECT_EQ(" My UI.dll ", project.GetUIDllFileName()) << "kept untrimmed";

    calls->clear();
    // A missing GuiSettings element is no error. OnRead is still called, with null, so the user
    // interface hears about each file that is opened.
    project.OpenFile(HxFileName(Write(Replace(kMinimal, "<GuiSettings>gui text</GuiSettings>", ""))));
    EXPECT_EQ((Calls{"Validate " + m_Dir.File("project.weaveproj"), "OpenFile UI.dll", "OnRead none"}),
              *calls);
}

// One project opens the files in turn, and the order of the cases matters: the file without the
// flag and the one with "true" both follow a file that switched it on. A value left over from the
// file before would show at once.
TEST_F(HxLandweaveProjectTest, LargeMapSupportFollowsEachFileAndIsOffWhenAbsentOrUnreadable)
{
    auto project = NewProject();
    // The percent sign is a placeholder that occurs once in this text; the cases replace it by the
    // value to be read.
    const std::string withFlag = Replace(kMinimal, "</currentTime>",
                                         "</currentTime><SupportLargeRasterMaps>%</SupportLargeRasterMaps>");
    const struct
    {
        std::string text;
        bool on;
    } cases[] = {
        {Replace(withFlag, "%", "1"), true},  {kMinimal, false},
        {Replace(withFlag, "%", "1"), true},  {Replace(withFlag, "%", "true"), false},
        {Replace(withFlag, "%", "0"), false},
    };
    for (const auto& c : cases)
    {
        project->OpenFile(HxFileName(Write(c.text)));
        EXPECT_EQ(c.on, project->IsLargeMapSupportEnabled()) << c.text;
        // The flag and the global map type must move together: code that creates maps looks at the
        // global, not at the project.
        EXPECT_EQ(c.on ? LandweaveLib::MapData::ETiled : LandweaveLib::MapData::EInMemory,
                  g_RasterMapDefaultType);
    }
    // Setting the flag by hand has to reach the global too, without any file being opened.
    project->EnableLargeMapSupport(true);
    EXPECT_EQ(LandweaveLib::MapData::ETiled, g_RasterMapDefaultType);
    project->EnableLargeMapSupport(false);
    EXPECT_FALSE(project->IsLargeMapSupportEnabled());
}

// Differs from large map support, which a file without the element turns off: a missing Version
// leaves "2.0" from before in place, and a file that has one then replaces it by "4".
TEST_F(HxLandweaveProjectTest, VersionKeepsItsValueWhenTheFileHasNone)
{
    auto project = NewProject();
    project->SetProjectVersion("2.0");
    project->OpenFile(HxFileName(Write(kMinimal)));
    EXPECT_EQ("2.0", project->GetProjectVersion());
    project->OpenFile(HxFileName(
        Write(Replace(kMinimal, "</SimulationPauses>", "</SimulationPauses><Version>4</Version>"))));
    EXPECT_EQ("4", project->GetProjectVersion());
}

TEST_F(HxLandweaveProjectTest, PausesReadOnlyElemChildrenAndKeepFractionalSeconds)
{
    auto project = NewProject();
    project->OpenFile(HxFileName(Write(Replace(
        kMinimal, "<vector><elem>2012-Jan-01 00:00:00</elem></vector>",
        "<vector><other>1999-Jan-01 00:00:00</other><elem>2012-Mar-05 10:20:30.250000</elem>x</vector>"))));
    EXPECT_EQ(std::vector<ptime>{T("2012-03-05 10:20:30.25")}, project->GetPauses());
    EXPECT_EQ(T("2012-03-05 10:20:30.25"), project->GetSimulationEngine().GetSimulationEndTime());

    // Saving and opening again with a second project shows that the fraction of a second is
    // written out too, not just kept in memory.
    const std::string saved = m_Dir.File("saved.weaveproj");
    project->SaveFile(HxFileName(saved));
    auto reopened = NewProject();
    reopened->OpenFile(HxFileName(saved));
    EXPECT_EQ(project->GetPauses(), reopened->GetPauses());
}

// Each row breaks one thing in an otherwise valid file and expects one exact error. For pauses two
// codes are told apart: a missing list, a missing vector or a time that cannot be used gives 1004,
// while a readable vector that yields no pause gives 1006, because the simulation would have no
// end.
TEST_F(HxLandweaveProjectTest, BrokenFilesGiveTheErrorOfTheirElement)
{
    const std::string pauses =
        "<SimulationPauses><vector><elem>2012-Jan-01 00:00:00</elem></vector></SimulationPauses>";
    const std::string modelSettings = "<startTime>2010-Jan-01 00:00:00</startTime>";
    const std::string missing = "Missing XML element 'applicationSettings/";
    const std::string settings = "Error in XML element 'model/modelSettings'. ";
    // Each row replaces `from` by `to` in kMinimal; an empty `to` removes the element.
    const struct
    {
        std::string from;
        std::string to;
        int code;
        std::string message;
    } cases[] = {
        {"<InterfaceDllFile>UI.dll</InterfaceDllFile>", "", 1004, missing + "InterfaceDllFile'."},
        {"<LegendsDirectory>Legends</LegendsDirectory>", "", 1004, missing + "LegendsDirectory'."},
        {"<LogFile>no_file</LogFile>", "", 1004, missing + "LogFile'."},
        {"<AnimationDirectory>.</AnimationDirectory>", "", 1004, missing + "AnimationDirectory'."},
        {pauses, "", 1004, missing + "SimulationPauses'."},
        {pauses, "<SimulationPauses><elem>2012-Jan-01 00:00:00</elem></SimulationPauses>", 1004,
         missing + "SimulationPauses'."},
        {pauses, "<SimulationPauses><vector><elem>soon</elem></vector></SimulationPauses>", 1004,
         missing + "SimulationPauses'."},
        {pauses, "<SimulationPauses><vector/></SimulationPauses>", 1006,
         "No end time specified. Specify at least one pause to have an end time."},
        {pauses, "<SimulationPauses><vector><item>2012-Jan-01 00:00:00</item></vector></SimulationPauses>",
         1006, "No end time specified. Specify at least one pause to have an end time."},
        {"<applicationSettings>", "<otherSettings>", 1004, missing + "InterfaceDllFile'."},
        // The message names the element that failed, its text and why.
        {modelSettings, "", 1004, settings + "The element 'model/modelSettings/startTime' is missing."},
        {modelSettings, "<startTime>someday</startTime>", 1004,
         settings + "The element 'model/modelSettings/startTime' holds 'someday', which is not a date-time "
                    "such as 2010-Jan-01 00:00:00 with a year from 1400 to 9999."},
        {modelSettings, "<startTime>99999-Jan-01 00:00:00</startTime>", 1004,
         settings +
             "The element 'model/modelSettings/startTime' holds '99999-Jan-01 00:00:00', which is not a "
             "date-time such as 2010-Jan-01 00:00:00 with a year from 1400 to 9999."},
        {"<currentTime>2011-Jan-01 00:00:00</currentTime>", "", 1004,
         settings + "The element 'model/modelSettings/currentTime' is missing."},
        {"<modelSettings>", "<settings>", 1004, settings + "The element 'model/modelSettings' is missing."},
        // The special values of the time text are no times a simulation starts, is or stops at.
        {modelSettings, "<startTime>not-a-date-time</startTime>", 1004,
         settings + "The element 'model/modelSettings/startTime' holds 'not-a-date-time', which is no time a "
                    "simulation can be at."},
        {modelSettings, "<startTime>-infinity</startTime>", 1004,
         settings + "The element 'model/modelSettings/startTime' holds '-infinity', which is no time a "
                    "simulation can be at."},
        {"<currentTime>2011-Jan-01 00:00:00</currentTime>", "<currentTime>+infinity</currentTime>", 1004,
         settings + "The element 'model/modelSettings/currentTime' holds '+infinity', which is no time a "
                    "simulation can be at."},
        {pauses, "<SimulationPauses><vector><elem>+infinity</elem></vector></SimulationPauses>", 1004,
         missing + "SimulationPauses'."},
        {pauses,
         "<SimulationPauses><vector><elem>2012-Jan-01 00:00:00</elem><elem>not-a-date-time</elem></vector>"
         "</SimulationPauses>",
         1004, missing + "SimulationPauses'."},
        {pauses, "<SimulationPauses><vector><elem>-infinity</elem></vector></SimulationPauses>", 1004,
         missing + "SimulationPauses'."},
        {"<model>", "<models>", 1004, settings + "The element 'model' is missing."},
    };
    for (const auto& c : cases)
    {
        // Names the row in the output of a failure, which the line number inside the loop could
        // not do.
        SCOPED_TRACE(c.message + " from " + c.from);
        std::string text = Replace(kMinimal, c.from, c.to);
        // Renaming just the opening tag would make the XML malformed and end in the parser's error
        // 1003. The closing tag is renamed along with it, so the file parses and the missing
        // element is what gets reported. The same holds for the two rows below.
        if (c.from == "<applicationSettings>")
            text = Replace(text, "</applicationSettings>", "</otherSettings>");
        if (c.from == "<modelSettings>")
            text = Replace(text, "</modelSettings>", "</settings>");
        if (c.from == "<model>")
            text = Replace(text, "</model>", "</models>");
        // A new project per row keeps values stored before one failure from affecting the next.
        auto project = NewProject();
        ExpectError([&] { project->OpenFile(HxFileName(Write(text))); }, c.code, c.message);
    }
}

// The expected text is taken from the XML reader itself, run on the same file, so the test does
// not depend on the parser's wording. The project must pass that text on unchanged with code 1003.
TEST_F(HxLandweaveProjectTest, UnparsableFileGivesTheParsersText)
{
    const std::string file = Write("<LandweaveSimulation><applicationSettings></LandweaveSimulation>");
    LandweaveLib::IO::HxXmlFile xml;
    std::string parserText;
    // ASSERT, because without a parser error there is no text to compare with.
    ASSERT_FALSE(xml.OpenFile(HxFileName(file), &parserText));
    ASSERT_FALSE(parserText.empty());
    auto project = NewProject();
    ExpectError([&] { project->OpenFile(HxFileName(file)); }, 1003, parserText);

    std::string missingText;
    // A file that does not exist goes the same way as one that cannot be parsed: same code, the
    // reader's own text as the message.
    ASSERT_FALSE(xml.OpenFile(HxFileName(m_Dir.File("missing.weaveproj")), &missingText));
    ExpectError([&] { project->OpenFile(HxFileName(m_Dir.File("missing.weaveproj"))); }, 1003, missingText);
}

// The document type declares an entity that refers to another file, and the library name uses it.
// Opening may succeed or fail; the test accepts both and requires that the other file's text turns
// up neither in the error nor in the library name.
TEST_F(HxLandweaveProjectTest, ExternalEntitiesAreNotLoaded)
{
    const std::string secret = m_Dir.File("secret.txt");
    LandweaveTest::WriteTextFile(secret, "TOP SECRET");
    std::string text = Replace(kMinimal, "<LandweaveSimulation>",
                               "<!DOCTYPE LandweaveSimulation [<!ENTITY secret SYSTEM \"file://" + secret +
                                   "\">]>\n<LandweaveSimulation>");
    text = Replace(text, "<InterfaceDllFile>UI.dll<", "<InterfaceDllFile>UI&secret;.dll<");
    auto project = NewProject();
    try
    {
        project->OpenFile(HxFileName(Write(text)));
    }
    catch (const HxException& e)
    {
        // Checked here as well, since a message could quote the text of the element that was being
        // read.
        EXPECT_EQ(std::string::npos, std::string(e.what()).find("TOP SECRET"));
    }
    EXPECT_EQ(std::string::npos, project->GetUIDllFileName().find("TOP SECRET"))
        << project->GetUIDllFileName();
}

// Three answers to the prompt are tried in turn: scripted boxes with no folder chosen, the default
// handler, and a chosen folder. The path holds "maps/..", although no maps folder exists, so the
// resolved path is worked out from the text and not by walking the disk.
TEST_F(HxLandweaveProjectTest, MissingLegendsFolderIsAskedForAndCancellingFailsWithKind5)
{
    const std::string text =
        Replace(kMinimal, "<LegendsDirectory>Legends<", "<LegendsDirectory>maps/../nowhere/Legends<");
    const std::string resolved = (m_Dir.Path() / "nowhere" / "Legends").string();
    {
        // Lives inside the braces, so the scripted boxes are gone again when the next case relies
        // on the default handler.
        LandweaveTest::ScriptedMessageBoxes boxes;
        auto project = NewProject();
        ExpectError([&] { project->OpenFile(HxFileName(Write(text))); }, 5,
                    "Cannot find directory '" + resolved + "'.");
        EXPECT_EQ(1u, boxes.folderPrompts.size());
        // The project stores the resolved folder before it checks that the folder exists, and a
        // failure does not undo that.
        EXPECT_EQ(fs::path(resolved), project->GetLegendsDirectory()) << "kept although refused";
    }
    {
        // The headless handler answers the prompt with Cancel.
        auto project = NewProject();
        ExpectError([&] { project->OpenFile(HxFileName(Write(text))); }, 5,
                    "Cannot find directory '" + resolved + "'.");
    }
    {
        LandweaveTest::ScriptedMessageBoxes boxes;
        const std::string chosen = m_Dir.File("Legends");
        boxes.ChooseFolder(chosen);
        auto project = NewProject();
        project->OpenFile(HxFileName(Write(text)));
        // The chosen folder serves the legends, while the project keeps the folder that its file
        // names. The two differ after such a prompt, so neither can stand in for the other.
        EXPECT_EQ(chosen, HxMapLegend::GetLegendsDir());
        EXPECT_EQ(fs::path(resolved), project->GetLegendsDirectory());
    }
}

// The project is given recognisable values first, such as "Old.dll" and a pause in 2001. Each must
// survive, which shows that validation runs before the first field is assigned.
TEST_F(HxLandweaveProjectTest, ThrowingValidationLeavesTheDocumentUntouched)
{
    auto calls = std::make_shared<Calls>();
    HxLandweaveProject project(new RecordingEngine(), new RecordingUI(calls), new ThrowingValidation());
    project.SetPauses({T("2001-01-01 00:00:00")});
    project.SetUIDllFileName("Old.dll");
    project.SetModified();
    g_RasterMapDefaultType = LandweaveLib::MapData::ETiled;
    const std::string file = CopyTwoBlocks();
    try
    {
        project.OpenFile(HxFileName(file));
        ADD_FAILURE() << "validation ignored";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_EQ("Element 'model' is not valid in '" + file + "'.", std::string(e.what()));
    }
    EXPECT_EQ("Old.dll", project.GetUIDllFileName());
    EXPECT_EQ(std::vector<ptime>{T("2001-01-01 00:00:00")}, project.GetPauses());
    // SetPauses alone does not give the engine an end time, so it is still unset here; a refused
    // file must not set it either.
    EXPECT_TRUE(project.GetSimulationEngine().GetSimulationEndTime().is_not_a_date_time());
    EXPECT_EQ(LandweaveLib::MapData::ETiled, g_RasterMapDefaultType);
    EXPECT_TRUE(project.GetModelController().GetElementaryModelBlocks().empty());
    EXPECT_TRUE(project.GetFileName().IsNoFile());
    EXPECT_TRUE(project.IsModified());
    // The user interface was not even asked to open a library.
    EXPECT_TRUE(calls->empty());
}

// Opening is no transaction. Fields are read in a fixed order, and a failure keeps those already
// stored, so the project then holds a mixture: library name and log file of the second file,
// pauses of the first. The file name and the modified mark change only when opening succeeds.
TEST_F(HxLandweaveProjectTest, LaterFailureKeepsWhatEarlierStepsStoredButNotTheFileName)
{
    auto project = NewProject();
    const std::string first = Write(kMinimal, "first.weaveproj");
    project->OpenFile(HxFileName(first));
    project->SetModified();

    // Fails at the animation folder: the library name, legends and log file are already read.
    std::string text = Replace(kMinimal, "<AnimationDirectory>.</AnimationDirectory>", "");
    text = Replace(text, "<InterfaceDllFile>UI.dll<", "<InterfaceDllFile>Second.dll<");
    text = Replace(text, "<LogFile>no_file<", "<LogFile>second.log<");
    // Gives the second file a different pause, so that 2012 in the check below can only stem from
    // the first.
    text = Replace(text, "2012-Jan-01", "2030-Jan-01");
    ExpectError([&] { project->OpenFile(HxFileName(Write(text, "second.weaveproj"))); }, 1004,
                "Missing XML element 'applicationSettings/AnimationDirectory'.");
    EXPECT_EQ("Second.dll", project->GetUIDllFileName());
    EXPECT_EQ(HxFileName(m_Dir.File("second.log")), project->GetLogFile());
    EXPECT_EQ(std::vector<ptime>{T("2012-01-01 00:00:00")}, project->GetPauses()) << "not reached";
    EXPECT_EQ(HxFileName(first), project->GetFileName());
    EXPECT_TRUE(project->IsModified());

    // The host then clears the document.
    project->Clear();
    EXPECT_TRUE(project->GetFileName().IsNoFile());
    EXPECT_EQ("", project->GetUIDllFileName());
}

// OpenFile and CloseFile must stay paired on failure too: the library was opened before its
// settings were refused, so it has to be closed before the error leaves the project.
TEST_F(HxLandweaveProjectTest, RejectedGuiSettingsUnloadsTheUserInterfaceLibraryAgain)
{
    auto calls = std::make_shared<Calls>();
    auto* ui = new RecordingUI(calls);
    ui->acceptRead = false;
    HxLandweaveProject project(new RecordingEngine(), ui);
    ExpectError([&] { project.OpenFile(HxFileName(Write(kMinimal))); }, 1004,
                "Invalid XML found inside 'GuiSettings' element.");
    EXPECT_EQ((Calls{"OpenFile UI.dll", "OnRead element", "CloseFile"}), *calls);
    EXPECT_TRUE(project.GetFileName().IsNoFile());
}

// The order of the children is part of the file format that this test fixes; an element moved
// elsewhere would fail here even if opening did not mind.
TEST_F(HxLandweaveProjectTest, SavingWritesTheElementsInTheirOrder)
{
    auto project = NewProject();
    project->OpenFile(HxFileName(CopyTwoBlocks()));
    const std::string saved = m_Dir.File("saved.weaveproj");
    project->SaveFile(HxFileName(saved));

    EXPECT_EQ((std::vector<std::string>{"applicationSettings", "GuiSettings", "model"}),
              ChildTags(saved, ""));
    EXPECT_EQ((std::vector<std::string>{"InterfaceDllFile", "LegendsDirectory", "LogFile",
                                        "AnimationDirectory", "SimulationPauses", "Version"}),
              ChildTags(saved, "applicationSettings"));
    EXPECT_EQ((std::vector<std::string>{"modelSettings", "modelBlocks", "modelConnections", "scenarios"}),
              ChildTags(saved, "model"));
    EXPECT_EQ((std::vector<std::string>{"startTime", "currentTime", "SupportLargeRasterMaps", "ShowAllMaps"}),
              ChildTags(saved, "model/modelSettings"));
    // A save under a new name also makes that file the project's current one.
    EXPECT_EQ(HxFileName(saved), project->GetFileName());

    const std::string text = LandweaveTest::ReadTextFile(saved);
    EXPECT_NE(std::string::npos, text.find("<LandweaveSimulation>")) << "no namespace";
    // The project holds full paths in memory and writes them relative to the folder of the saved
    // file, as the original had them.
    EXPECT_NE(std::string::npos, text.find("<LegendsDirectory>Legends</LegendsDirectory>")) << text;
    EXPECT_NE(std::string::npos, text.find("<LogFile>logs/run.log</LogFile>")) << text;
    EXPECT_NE(std::string::npos, text.find("<AnimationDirectory>animation</AnimationDirectory>")) << text;
    EXPECT_NE(std::string::npos, text.find("<SupportLargeRasterMaps>1</SupportLargeRasterMaps>")) << text;

    // Without a version there is no Version element.
    project->SetProjectVersion("");
    project->SaveFile(HxFileName(saved));
    // The list is the one above without its last entry; an empty version is left out and not
    // written as an empty element.
    EXPECT_EQ((std::vector<std::string>{"InterfaceDllFile", "LegendsDirectory", "LogFile",
                                        "AnimationDirectory", "SimulationPauses"}),
              ChildTags(saved, "applicationSettings"));
}

// Uses two kinds of comparison. The original and the first save are compared as trees, since their
// layout may differ. The first and second saves are compared byte for byte, as the same code wrote
// both. The files share one folder, so the relative paths in them come out alike.
TEST_F(HxLandweaveProjectTest, OpenSaveOpenGivesTheSameTreeWithGuiSettingsAndScenarios)
{
    const std::string original = CopyTwoBlocks();
    auto project = NewProject();
    project->OpenFile(HxFileName(original));
    const std::string first = m_Dir.File("first.weaveproj");
    project->SaveFile(HxFileName(first));
    EXPECT_EQ(Tree(original), Tree(first));

    auto reopened = NewProject();
    reopened->OpenFile(HxFileName(first));
    const std::string second = m_Dir.File("second.weaveproj");
    reopened->SaveFile(HxFileName(second));
    EXPECT_EQ(LandweaveTest::ReadTextFile(first), LandweaveTest::ReadTextFile(second)) << "saving is stable";
    EXPECT_NE(std::string::npos, Tree(second).find("<GuiSettings><ModelType>static</></>"));
    // The scenarios come back in their stored form, read by the scenario manager and written anew.
    EXPECT_NE(std::string::npos,
              Tree(second).find("<scenarios><ActiveScenario>Base</><MasterScenarios>"
                                "<masterScenario name=\"Base\" readOnly=\"0\"><description>The values of the "
                                "blocks.</></></><ParameterGroups></><Deltas></></>"))
        << Tree(second);
}

// Covers the two ways of writing a file: SaveMasterScenario changes the opened file in place,
// SaveFile writes a whole new one. Each row names the encoding declared by the opened file and the
// one expected after the partial save.
TEST_F(HxLandweaveProjectTest, NamesOfAFileInAnotherEncodingSurviveEverySave)
{
    // A partial save rewrites the stored file in the encoding it was read in where the writer can
    // write that one, else in UTF-8 (UTF-7 keeps a shift state); a whole save always writes UTF-8.
    // Either way the file, read in the encoding it declares, holds the names, and opens with them.
    const struct
    {
        const char* declared;
        const char* rewritten;
    } cases[] = {{"UTF-7", "UTF-8"}, {"UTF-16", "UTF-16"}, {"ISO-8859-1", "ISO-8859-1"}};
    const std::string fixture = LandweaveTest::ReadTextFile(
        (fs::path(LANDWEAVE_TEST_DATA_DIR) / "projects" / "two-blocks" / "two-blocks.weaveproj").string());
    // The replaced texts contain ü, é and ö, which ISO-8859-1 can hold too, so the same texts work
    // in all three rows.
    std::string text = Replace(fixture, "ParceliaUI.dll", "Oberfläche.dll");
    text = Replace(text, "<Version>3.1</Version>", "<Version>3.1 été</Version>");
    text = Replace(text, "The values of the blocks.", "Die Werte der Blöcke.");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.declared);
        // Changes only the declaration; Encode then turns the text into bytes of that encoding.
        // The two must agree, or the parser would misread the file.
        const std::string declared =
            Replace(text, "encoding=\"UTF-8\"", "encoding=\"" + std::string(c.declared) + "\"");
        const std::string file = Write(SdkTest::Encode(declared, c.declared), "encoded.weaveproj");
        const std::string savedAs = m_Dir.File("saved-as.weaveproj");
        {
            auto project = NewProject();
            project->OpenFile(HxFileName(file));
            EXPECT_EQ("Oberfläche.dll", project->GetUIDllFileName());
            project->GetModelController().PostOnRead(T("2010-01-01 00:00:00"));
            // Rewrites the opened file in place. ASSERT, because otherwise the check of the
            // rewritten file below would look at the one the test itself stored.
            ASSERT_TRUE(project->SaveMasterScenario(0));
            project->SaveFile(HxFileName(savedAs));
        }
        // Pairs each file with the encoding it must now have. make_pair turns the literal into a
        // const char*, so both pairs have one type, as the braced list requires.
        for (const auto& saved : {std::make_pair(file, c.rewritten), std::make_pair(savedAs, "UTF-8")})
        {
            SCOPED_TRACE(saved.first);
            const std::string content =
                SdkTest::Decode(LandweaveTest::ReadTextFile(saved.first), saved.second);
            // The declaration has to name the encoding the bytes really are in: the text is
            // decoded with that encoding and must then say so itself.
            EXPECT_NE(std::string::npos, content.find("encoding=\"" + std::string(saved.second) + "\""))
                << content;
            for (const char* name : {"Oberfläche.dll", "3.1 été", "Die Werte der Blöcke."})
                EXPECT_NE(std::string::npos, content.find(name)) << name << " in\n" << content;
            auto reopened = NewProject();
            reopened->OpenFile(HxFileName(saved.first));
            EXPECT_EQ("Oberfläche.dll", reopened->GetUIDllFileName());
            EXPECT_EQ("3.1 été", reopened->GetProjectVersion());
        }
    }
}

TEST_F(HxLandweaveProjectTest, SaveAsWritesBackEveryElementAsItWasRead)
{
    // Open, save under another name beside the original, and compare every element of the saved
    // file with the original (every fixture that opens): the same elements in the same order, the same
    // attributes and texts (the folder "." included), and no blank lines added.
    const fs::path projects = fs::path(LANDWEAVE_TEST_DATA_DIR) / "projects";
    const fs::path cases[] = {fs::path(LANDWEAVE_SAMPLES_DIR) / "land-systems" / "land-systems.weaveproj",
                              projects / "two-blocks" / "two-blocks.weaveproj",
                              projects / "host-template" / "host-template.weaveproj"};
    // The cases are a sample project and two test fixtures, so projects of different content pass
    // through the same comparison.
    for (const fs::path& source : cases)
    {
        SCOPED_TRACE(source.string());
        // Named after the source's folder, which keeps the cases apart inside one temporary
        // folder. The whole folder is copied, so files that a project refers to come along.
        const fs::path folder = m_Dir.Path() / source.parent_path().filename();
        LandweaveTest::CopyFolder(source.parent_path(), folder);
        // Without this folder, opening could stop at the prompt for legends.
        fs::create_directories(folder / "Legends");
        const std::string original = (folder / source.filename()).string();
        const std::string savedAs = (folder / "saved-as.weaveproj").string();

        auto project = NewProject();
        project->OpenFile(HxFileName(original));
        project->SaveFile(HxFileName(savedAs));
        // Saved elsewhere, a text that named a place from the old folder names it from the new one.
        const fs::path moved = folder / "moved" / "moved.weaveproj";
        fs::create_directories(moved.parent_path());
        // Saves the same project one folder deeper. What must agree afterwards are the resolved
        // places, whatever text the moved file uses for them.
        project->SaveFile(HxFileName(moved.string()));
        auto reopened = NewProject();
        reopened->OpenFile(HxFileName(moved.string()));
        EXPECT_EQ(project->GetLegendsDirectory(), reopened->GetLegendsDirectory());
        EXPECT_EQ(project->GetAnimationDirectory(), reopened->GetAnimationDirectory());
        EXPECT_EQ(project->GetLogFile(), reopened->GetLogFile());

        EXPECT_EQ(Elements(original), Elements(savedAs));
        const std::string text = LandweaveTest::ReadTextFile(savedAs);
        // Walks through the text line by line. With "a\n" the first line ends at 1, the next start
        // is 2, equal to the size, and the loop stops, so the newline at the end does not count as
        // a blank line. Text without a final newline ends at its size.
        for (std::size_t line = 0, end; line < text.size(); line = end + 1)
        {
            end = text.find('\n', line);
            if (end == std::string::npos)
                end = text.size();
            EXPECT_NE(std::string::npos, text.substr(line, end - line).find_first_not_of(" \t\r"))
                << "a blank line at byte " << line << " of\n"
                << text;
        }
    }
}

// Goes through several reasons why no file can be made: a missing folder, no file name, a folder
// without write permission and a sealed folder. They share code 3, and the user interface must not
// have been asked for its settings by then, so the list of calls stays empty.
TEST_F(HxLandweaveProjectTest, SavingIntoAFolderThatCannotBeWrittenFailsBeforeAnythingElse)
{
    auto calls = std::make_shared<Calls>();
    HxLandweaveProject project(new RecordingEngine(), new RecordingUI(calls));
    project.OpenFile(HxFileName(Write(kMinimal)));
    calls->clear();
    project.SetModified();

    const std::string target = m_Dir.File("missing/project.weaveproj");
    // The temporary file that could not be made is named, with the reason.
    ExpectErrorNamingTemporary([&] { project.SaveFile(HxFileName(target)); }, 3, "Cannot create file '", target,
                               ": No such file or directory.");
    // Saving does not create missing folders on the way to its target.
    EXPECT_FALSE(fs::exists(m_Dir.Path() / "missing"));
    EXPECT_TRUE(calls->empty()) << "nothing else happened";
    EXPECT_EQ(HxFileName(m_Dir.File("project.weaveproj")), project.GetFileName());
    EXPECT_TRUE(project.IsModified());

    // An unset file name is shown as "-" in messages.
    ExpectError([&] { project.SaveFile(HxFileName()); }, 3, "Cannot create file '-'.");

    // Root is not held back by permission bits, so the save would succeed and the case would prove
    // nothing.
    if (::geteuid() != 0)
    {
        const fs::path locked = m_Dir.Path() / "locked";
        fs::create_directories(locked);
        // Without write permission the folder can be entered and listed, but nothing can be
        // created in it.
        fs::permissions(locked, fs::owner_read | fs::owner_exe);
        ExpectErrorNamingTemporary([&] { project.SaveFile(HxFileName((locked / "p.weaveproj").string())); }, 3,
                                   "Cannot create file '", (locked / "p.weaveproj").string(),
                                   ": Permission denied.");
        // Gives the owner full rights again, so the mode cannot hinder a later removal.
        fs::permissions(locked, fs::owner_all);
    }

    // A project file that exists and may be written, in a folder where no new file can be made.
    LandweaveTest::ReadOnlyFolder readOnly(m_Dir.Path());
    const std::string stored = readOnly.File("p.weaveproj");
    // Written before the folder is sealed, as no new file can be made in it afterwards.
    LandweaveTest::WriteTextFile(stored, "<old/>");
    // Returns the error number to expect, or 0 when no such folder could be arranged. The expected
    // reason is built from that number, since it depends on how the folder was sealed.
    const int error = readOnly.Seal();
    if (error == 0)
        GTEST_SKIP() << "no read-only folder can be arranged: root without the right to mount";
    // The existing file could be written directly, yet the save fails, because it first needs a
    // temporary file beside it. The old content must therefore still be there.
    ExpectErrorNamingTemporary([&] { project.SaveFile(HxFileName(stored)); }, 3, "Cannot create file '", stored,
                               ": " + std::string(std::strerror(error)) + ".");
    EXPECT_EQ("<old/>", LandweaveTest::ReadTextFile(stored));
    EXPECT_TRUE(calls->empty()) << "nothing else happened";
}

// A full disk is found only when the project is written: the save fails with the reason and the
// file that could not be made, and leaves no file.
TEST_F(HxLandweaveProjectTest, SavingOntoAFullDiskSaysSo)
{
    auto calls = std::make_shared<Calls>();
    HxLandweaveProject project(new RecordingEngine(), new RecordingUI(calls));
    project.OpenFile(HxFileName(Write(kMinimal)));
    project.SetModified();
    LandweaveTest::FullFolder full(m_Dir.Path());
    // Without a usable full folder the save might succeed, so the test stops here.
    ASSERT_TRUE(full.Usable());
    const std::string target = full.File("p.weaveproj");
    // Code 1008 and not 3: the failure comes at the writing of the document, after the check that
    // a file can be made there has passed.
    ExpectErrorNamingTemporary([&] { project.SaveFile(HxFileName(target)); }, 1008,
                               "Cannot write XML file. Cannot create file '", target, ": " + full.Reason() + ".");
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(HxFileName(m_Dir.File("project.weaveproj")), project.GetFileName());
    EXPECT_TRUE(project.IsModified());
}

// Makes saves fail at two stages, while the XML is built and when the result is put in place, and
// compares the folder's listing before and after each.
TEST_F(HxLandweaveProjectTest, FailedSaveLeavesTheOldFileOrNoFileAndNoTemporaryFile)
{
    auto calls = std::make_shared<Calls>();
    auto* ui = new RecordingUI(calls);
    HxLandweaveProject project(new RecordingEngine(), ui);
    const std::string opened = Write(kMinimal);
    project.OpenFile(HxFileName(opened));
    project.SetModified();
    // Taken once the opened file exists. The listing includes names with a leading dot, so a
    // forgotten temporary file would make it differ.
    const std::vector<std::string> before = FilesIn(m_Dir.Path());

    // 1007: a part of the XML cannot be made; the old file stays, a new name gets no file.
    ui->acceptWrite = false;
    // Aims at the file that is already there, so the content check that follows shows it was not
    // emptied before the XML was complete.
    ExpectError([&] { project.SaveFile(HxFileName(opened)); }, 1007, "Error while creating XML data.");
    EXPECT_EQ(kMinimal, LandweaveTest::ReadTextFile(opened));
    ExpectError([&] { project.SaveFile(HxFileName(m_Dir.File("new.weaveproj"))); }, 1007,
                "Error while creating XML data.");
    EXPECT_EQ(before, FilesIn(m_Dir.Path()));
    ui->acceptWrite = true;

    // 1008: the document cannot be written over the target (here a folder).
    fs::create_directories(m_Dir.Path() / "folder.weaveproj");
    // The message names the target itself and not a temporary file, so the exact comparison of
    // ExpectError can be used.
    ExpectError([&] { project.SaveFile(HxFileName(m_Dir.File("folder.weaveproj"))); }, 1008,
                "Cannot write XML file. Cannot create file '" + m_Dir.File("folder.weaveproj") +
                    "': Is a directory.");
    EXPECT_TRUE(fs::is_directory(m_Dir.Path() / "folder.weaveproj"));
    // Takes the test's own folder away again, so that the listing can be compared with the one
    // from the start.
    fs::remove(m_Dir.Path() / "folder.weaveproj");
    EXPECT_EQ(before, FilesIn(m_Dir.Path()));

    // After failed saves the project still belongs to the opened file and still counts as
    // modified, so nothing suggests that the changes were stored.
    EXPECT_EQ(HxFileName(opened), project.GetFileName());
    EXPECT_TRUE(project.IsModified());
}

// Plays an earlier save that was killed by leaving a half-written temporary beside the project.
// The next save of that project must remove it, and must not touch a temporary that belongs to
// another file.
TEST_F(HxLandweaveProjectTest, SavingRemovesTheTemporariesThatKilledSavesOfItsFileLeft)
{
    const std::string file = CopyTwoBlocks();
    auto project = NewProject();
    project->OpenFile(HxFileName(file));
    // Uses the library's own naming, so the name has the form that a save looks for.
    const std::string stale = LandweaveLib::IO::TemporarySiblingName(file);
    LandweaveTest::WriteTextFile(stale, "<LandweaveSimulation>");
    LandweaveTest::WriteTextFile(LandweaveLib::IO::TemporarySiblingName(m_Dir.File("other.weaveproj")), "x");
    std::vector<std::string> expected = FilesIn(m_Dir.Path());
    // The expected listing is the present one without the stale file. The stale file was just
    // written, so find has a match and erase gets a valid iterator.
    expected.erase(std::find(expected.begin(), expected.end(), fs::path(stale).filename().string()));

    project->SaveFile(HxFileName(file));
    // The other file's temporary stays, and the claim of the project's folder is gone again.
    EXPECT_EQ(expected, FilesIn(m_Dir.Path()));
    // The stale file holds only an opening tag, so the closing tag shows that the project file is
    // a complete document.
    EXPECT_NE(std::string::npos, LandweaveTest::ReadTextFile(file).find("</LandweaveSimulation>"));
}

// The text "fail-on-write" as prefix makes the writer block throw when it is prepared for saving.
// The error has code 1000 and names the block, instead of becoming the project's general 1007.
TEST_F(HxLandweaveProjectTest, ModelFailureWhileSavingPassesThroughAndKeepsTheOldFile)
{
    const std::string file = CopyTwoBlocks();
    const std::string text = LandweaveTest::ReadTextFile(file);
    LandweaveTest::WriteTextFile(file,
                                 Replace(text, "<Prefix>land_</Prefix>", "<Prefix>fail-on-write</Prefix>"));
    // The content to compare with is the changed file, read after the replacement, not the
    // fixture.
    const std::string stored = LandweaveTest::ReadTextFile(file);
    auto project = NewProject();
    project->OpenFile(HxFileName(file));
    const std::vector<std::string> before = FilesIn(m_Dir.Path());
    try
    {
        project->SaveFile(HxFileName(file));
        ADD_FAILURE() << "no error";
    }
    catch (const HxException& e)
    {
        // Named like every other failing call into a block.
        EXPECT_EQ(1000, e.m_Code);
        EXPECT_STREQ(
            "Error while preparing to save model block 'writer'.\nCannot prepare the writer for saving.",
            e.what());
    }
    EXPECT_EQ(stored, LandweaveTest::ReadTextFile(file));
    EXPECT_EQ(before, FilesIn(m_Dir.Path()));
}

// A save replaces the file by a newly made one, which would have default permissions. The mode
// here, 0640, differs from the common default 0644, so losing the old permissions would show.
TEST_F(HxLandweaveProjectTest, SavingKeepsThePermissionsOfTheOldFile)
{
    auto project = NewProject();
    const std::string file = Write(kMinimal);
    fs::permissions(file, fs::owner_read | fs::owner_write | fs::group_read);
    project->OpenFile(HxFileName(file));
    project->SaveFile(HxFileName(file));
    EXPECT_EQ(fs::owner_read | fs::owner_write | fs::group_read, fs::status(file).permissions());
}

// Data must be read before sizes are set, and maps registered only after that. Since the blocks
// and the engine report to the same output, one list shows the order across them.
TEST_F(HxLandweaveProjectTest, InitialiseReadsDataThenResizesThenRegistersMaps)
{
    auto project = NewProject();
    project->OpenFile(HxFileName(CopyTwoBlocks()));
    // Has to exist before Initialise, or the lines would be missed.
    LandweaveTest::DebugOutputCapture capture;
    project->Initialise();
    EXPECT_TRUE(project->IsLoaded());

    std::vector<std::string> order;
    // Keeps the four kinds of line that matter, each recognised by its beginning, so further
    // output does not disturb the comparison. The engine reports 0 because the list it is handed
    // is empty here.
    for (const std::string& line : capture.Lines())
        if (line.rfind("ProjectTestBlocks: PostOnRead", 0) == 0 || line.rfind("engine: Resize", 0) == 0 ||
            line.rfind("ProjectTestBlocks: ResizeTransitoryVariables", 0) == 0 ||
            line.rfind("ProjectTestBlocks: RegisterMaps", 0) == 0)
            order.push_back(line);
    EXPECT_EQ((std::vector<std::string>{"ProjectTestBlocks: PostOnRead writer\n", "engine: Resize 0\n",
                                        "ProjectTestBlocks: ResizeTransitoryVariables writer\n",
                                        "ProjectTestBlocks: RegisterMaps writer\n"}),
              order);
}

// The text "fail-on-read" makes the writer block throw while its data is read, which is the first
// step of Initialise. The later steps must not run, so no Resize line may appear and the project
// must not call itself loaded.
TEST_F(HxLandweaveProjectTest, FailedInitialisationLeavesTheProjectNotLoaded)
{
    const std::string file = CopyTwoBlocks();
    LandweaveTest::WriteTextFile(file, Replace(LandweaveTest::ReadTextFile(file), "<Prefix>land_</Prefix>",
                                               "<Prefix>fail-on-read</Prefix>"));
    auto project = NewProject();
    project->OpenFile(HxFileName(file));
    LandweaveTest::DebugOutputCapture capture;
    try
    {
        project->Initialise();
        ADD_FAILURE() << "no error";
    }
    catch (const HxException& e)
    {
        EXPECT_NE(std::string::npos, std::string(e.what()).find("Cannot read the writer's data."))
            << e.what();
    }
    EXPECT_FALSE(project->IsLoaded());
    for (const std::string& line : capture.Lines())
        EXPECT_EQ(std::string::npos, line.find("engine: Resize")) << "stopped before resizing";
}

// Brings the project into its fullest state first: opened, initialised, with a user interface
// manager and marked as modified. Otherwise a field that Clear forgot could be empty anyway and go
// unnoticed.
TEST_F(HxLandweaveProjectTest, ClearEmptiesEverythingButThePauses)
{
    auto calls = std::make_shared<Calls>();
    auto* ui = new RecordingUI(calls);
    int managerStandIn = 0;
    // Only the address of this int is used, as a value that is not null; nothing in the recording
    // user interface reads through it.
    ui->manager = reinterpret_cast<HxUIManager*>(&managerStandIn);
    HxLandweaveProject project(new RecordingEngine(), ui);
    project.OpenFile(HxFileName(CopyTwoBlocks()));
    project.Initialise();
    // CreateUI takes a reference to a frame, and building a real one would need a running user
    // interface. Aligned storage is enough, because RecordingUI::Construct does not touch the
    // frame.
    alignas(std::max_align_t) char frameStandIn[64] = {};
    EXPECT_TRUE(project.CreateUI(*reinterpret_cast<wxMDIParentFrame*>(frameStandIn), nullptr));
    EXPECT_EQ(ui->manager, project.GetUIManager());
    project.DestroyUI();
    // DestroyUI leaves the pointer in place, so a manager that is not null does not prove that the
    // user interface still exists.
    EXPECT_EQ(ui->manager, project.GetUIManager()) << "kept until Clear";
    project.SetModified();
    // A copy, so the comparison after Clear is with the earlier values and not with the project's
    // own list.
    const std::vector<ptime> pauses = project.GetPauses();

    calls->clear();
    LandweaveTest::DebugOutputCapture capture;
    project.Clear();
    // CloseFile alone is expected: Destruct was already called by DestroyUI, before the list was
    // emptied.
    EXPECT_EQ(Calls{"CloseFile"}, *calls);
    EXPECT_NE(std::find(capture.Lines().begin(), capture.Lines().end(), "engine: Clear\n"),
              capture.Lines().end());
    EXPECT_EQ(nullptr, project.GetUIManager());
    EXPECT_FALSE(project.IsLoaded());
    EXPECT_FALSE(project.IsModified());
    EXPECT_TRUE(project.GetFileName().IsNoFile());
    EXPECT_TRUE(project.GetLogFile().IsNoFile());
    EXPECT_EQ("", project.GetUIDllFileName());
    EXPECT_EQ("", project.GetProjectVersion());
    EXPECT_TRUE(project.GetLegendsDirectory().empty());
    EXPECT_TRUE(project.GetAnimationDirectory().empty());
    EXPECT_TRUE(project.GetModelController().GetElementaryModelBlocks().empty());
    EXPECT_EQ(pauses, project.GetPauses());

    // A following open replaces the pauses.
    project.OpenFile(HxFileName(Write(kMinimal)));
    EXPECT_EQ(std::vector<ptime>{T("2012-01-01 00:00:00")}, project.GetPauses());
}

// A user-interface library holds slots on the blocks' ports, whose destruction runs the library's
// code: the model must be gone before the library is closed, by `Clear` as by the destructor.
TEST_F(HxLandweaveProjectTest, TheUserInterfaceLibraryIsClosedOnlyAfterTheModelIsGone)
{
    /// Notes in the list when the last copy of the slot that holds it goes.
    struct SlotGone
    {
        std::shared_ptr<Calls> calls;
        // Each object that is destroyed adds a note, including a temporary one, so a test has to
        // empty the list after setting this up.
        ~SlotGone() { calls->push_back("port's slot destroyed"); }
    };
    /// The user interface of a library, which its deletion unloads.
    class LibraryUI : public RecordingUI
    {
    public:
        // The base class is initialised before the member, so `calls` is copied first and moved
        // from afterwards.
        explicit LibraryUI(std::shared_ptr<Calls> calls) : RecordingUI(calls), m_Deleted(std::move(calls)) {}
        // Runs before the base class is destroyed; m_Deleted is a pointer of its own because
        // RecordingUI keeps its list private.
        ~LibraryUI() override { m_Deleted->push_back("deleted"); }

    private:
        std::shared_ptr<Calls> m_Deleted;
    };

    // Both ways of letting the model go are tried, as each has its own order to keep.
    for (const bool destroy : {false, true})
    {
        SCOPED_TRACE(destroy ? "destructor" : "Clear");
        auto calls = std::make_shared<Calls>();
        auto project = std::make_unique<HxLandweaveProject>(new RecordingEngine(), new LibraryUI(calls));
        project->OpenFile(HxFileName(CopyTwoBlocks()));
        HxOutputPortBase* port = project->GetModelController().FindOutputPort("ResultFile", "writer");
        ASSERT_NE(nullptr, port);
        {
            // The inner braces end this local pointer's life, which leaves the port's slot as the
            // last holder. The note is then written when the port lets go of the slot, not at the
            // end of the test.
            auto gone = std::make_shared<SlotGone>(SlotGone{calls});
            port->m_ValueChanged.connect([gone](const HxOutputPortBase&) {});
        }
        // Drops the calls made by opening, and also the note of the temporary SlotGone that was
        // copied into the shared one.
        calls->clear();
        if (destroy)
            project.reset();
        else
            project->Clear();
        // In both cases the slot goes first. Afterwards Clear closes the library's file, whereas
        // the destructor deletes the user interface without a separate CloseFile.
        const Calls expected = destroy ? Calls{"port's slot destroyed", "deleted"}
                                       : Calls{"port's slot destroyed", "CloseFile"};
        EXPECT_EQ(expected, *calls);
        // Removed so that the second round can copy the fixture again.
        fs::remove(m_Dir.Path() / "two-blocks.weaveproj");
    }
}

// The answer is false when Construct returns null, but the user interface was still asked, so
// DestroyUI must still pass Destruct on to it.
TEST_F(HxLandweaveProjectTest, CreateUIAnswersWhetherTheUserInterfaceGaveAManager)
{
    auto calls = std::make_shared<Calls>();
    HxLandweaveProject project(new RecordingEngine(), new RecordingUI(calls));
    alignas(std::max_align_t) char frameStandIn[64] = {};
    EXPECT_FALSE(project.CreateUI(*reinterpret_cast<wxMDIParentFrame*>(frameStandIn), nullptr));
    EXPECT_EQ(nullptr, project.GetUIManager());
    project.DestroyUI();
    EXPECT_EQ((Calls{"Construct", "Destruct"}), *calls);

    // The base class gives no manager either, so a project without a user interface of its own
    // answers false as well.
    HxLandweaveProject bare(new RecordingEngine(), new HxUserInterface());
    EXPECT_FALSE(bare.CreateUI(*reinterpret_cast<wxMDIParentFrame*>(frameStandIn), nullptr));
}

// IsModified has two sources: a mark set by SetModified, which saving clears, and changes made
// through the model's interface ports that the simulation has not yet taken over. Saving does not
// settle the second kind; ProcessUIChanges does.
TEST_F(HxLandweaveProjectTest, ModifiedWhileTheModelHoldsUserInterfaceChanges)
{
    auto project = NewProject();
    const std::string file = CopyTwoBlocks();
    project->OpenFile(HxFileName(file));
    EXPECT_FALSE(project->IsModified());
    project->SetModified();
    EXPECT_TRUE(project->IsModified());
    project->SaveFile(HxFileName(file));
    EXPECT_FALSE(project->IsModified());

    project->Initialise();
    // The cast gives null both when the port is not found and when its values have another type,
    // so the one ASSERT below covers both.
    auto* port = dynamic_cast<HxParamInterfacePort<std::string>*>(
        project->GetModelController().FindInterfacePort("Prefix", "writer"));
    ASSERT_NE(nullptr, port);
    port->SetValue("changed_");
    EXPECT_TRUE(project->IsModified());
    project->SaveFile(HxFileName(file));
    EXPECT_TRUE(project->IsModified()) << "the simulation has not taken the change over";
    project->GetModelController().ProcessUIChanges();
    // No further save is needed here: the change was already written by the save above, and taking
    // it over removes the last reason to count as modified.
    EXPECT_FALSE(project->IsModified());
}

TEST_F(HxLandweaveProjectTest, ReplacedEngineIsDeletedAndTheNewOneFollowsTheModel)
{
    // Declared outside the braces, so that the flags outlive the project and the engines that
    // write to them.
    bool firstDestroyed = false;
    bool secondDestroyed = false;
    {
        HxLandweaveProject project(new RecordingEngine(&firstDestroyed));
        project.SetSimulationEngine(new RecordingEngine(&secondDestroyed));
        // The old engine is deleted during the exchange, not when the project ends, so a reference
        // to it must not be kept across SetSimulationEngine.
        EXPECT_TRUE(firstDestroyed);
        project.SetUserInterface(new HxUserInterface());
        project.OpenFile(HxFileName(CopyTwoBlocks()));
        // Coupling reached the new engine: it derived the block order and runs the model.
        HxSimulationEngine& engine = project.GetSimulationEngine();
        project.Initialise();
        engine.Run(project.GetModelController(), T("2011-01-01 00:00:00"));
        EXPECT_EQ(T("2011-01-01 00:00:00"), engine.GetSimulationTime());
        // This name needs both blocks: "land_" is the prefix set in the project file, and ".copy"
        // shows that the copier handled the writer's file. It exists only if the new engine ran
        // the coupled model.
        EXPECT_TRUE(fs::exists(m_Dir.Path() / "output" / "land_2011.txt.copy"));
        EXPECT_FALSE(secondDestroyed);
    }
    EXPECT_TRUE(secondDestroyed);
}

// Without engine and user interface these calls throw std::logic_error, which marks a mistake of
// the caller, unlike the coded exceptions for bad files.
TEST_F(HxLandweaveProjectTest, OperationsThatNeedAnEngineRefuseWithoutOne)
{
    HxLandweaveProject project;
    EXPECT_THROW(project.GetSimulationEngine(), std::logic_error);
    EXPECT_THROW(project.GetUserInterface(), std::logic_error);
    EXPECT_THROW(project.OpenFile(HxFileName(Write(kMinimal))), std::logic_error);
    EXPECT_THROW(project.SaveFile(HxFileName(m_Dir.File("x.weaveproj"))), std::logic_error);
    EXPECT_THROW(project.Initialise(), std::logic_error);
    // The refused save must not have created its target.
    EXPECT_FALSE(fs::exists(m_Dir.Path() / "x.weaveproj"));
    // Clear and DestroyUI have to work on such a project, so that a host can tidy up without
    // asking first what was set.
    project.Clear();
    project.DestroyUI();
}

} // namespace HxLandweaveProjectTests
