/*
 * Checks reading a project file's model part into a tree of blocks and connections, editing that
 * tree, and writing it back. OpenFile loads the document, ReadModelStructure moves the lists out
 * of it into the tree, WriteBack moves them in again, and SaveFile puts the document on disk.
 * Variables stay DOM elements of the opened document throughout, so the tree depends on that
 * document. The sample project built from the string constants serves most tests, and results are
 * compared as serialised XML.
 */
#include "LandweaveSDK/HxWeaveprojectFile.h"

#include "LandweaveLib/HxLocalString.h"
#include "LandweaveLib/HxXMLString.h"
#include "LandweaveSDK/HxProjectXml.h"
#include "LandweaveTestSupport.h"
#include "SdkTestXml.h"

#include <boost/function.hpp>
#include <gtest/gtest.h>
#include <xercesc/dom/DOMNode.hpp>

#include <cctype>
#include <stdexcept>
#include <string>
#include <vector>

namespace HxWeaveprojectFileTests
{

using LandweaveSDK::HxWeaveprojectFile;
using LandweaveTest::TempDir;
using xercesc::DOMElement;
using xercesc::DOMNode;
using Block = HxWeaveprojectFile::HxModelBlock;
using Composite = HxWeaveprojectFile::HxCompositeModelBlock;
using Elementary = HxWeaveprojectFile::HxElementaryModelBlock;

namespace
{
// The encoding test cuts this declaration off by its length and puts another one in its place, so
// project texts have to start with exactly this string.
const std::string Head = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\n";

// Written without white space inside the model lists and with exactly one line break after each
// variable, so that writing back an unedited tree gives the same document, character by character.
const std::string Settings = "<applicationSettings>\n  <InterfaceDllFile>Ui.dll</InterfaceDllFile>\n"
                             "  <Version>2.0</Version>\n</applicationSettings>\n"
                             "<GuiSettings> <ModelType>static</ModelType>  kept  text </GuiSettings>\n";
const std::string ModelSettings = "<modelSettings>\n    <startTime>2010-Jan-01 00:00:00</startTime>\n"
                                  "  </modelSettings>\n";
const std::string Scenarios = "\n  <scenarios activeMasterScenario=\"0\"><MasterScenarios/></scenarios>\n";

// The tag of `typeElement` becomes the block's type name and its child elements become the
// variables. Composites are written with an empty library. The arguments are inserted without
// escaping.
std::string BlockXml(const std::string& library, const std::string& name, const std::string& typeElement)
{
    return "<modelBlock library=\"" + library + "\" name=\"" + name + "\">" + typeElement + "</modelBlock>";
}

// `connections` is the complete modelConnections element and not just its content, unlike
// `blocks`, which gets its list element here.
std::string CompositeXml(const std::string& blocks, const std::string& connections)
{
    return "<CompositeModelBlock><modelBlocks>" + blocks + "</modelBlocks>" + connections +
           "</CompositeModelBlock>";
}

std::string ConnectionXml(const std::string& inputBlock, const std::string& inputPort,
                          const std::string& outputBlock, const std::string& outputPort)
{
    // An empty port is written as `<port/>`, the short form of an empty element, and stands for an
    // empty port name and not for a missing one.
    const auto port = [](const std::string& text)
    {
        return text.empty() ? "<port/>" : "<port>" + text + "</port>";
    };
    return "<connection><inputPort><modelBlock>" + inputBlock + "</modelBlock>" + port(inputPort) +
           "</inputPort><outputPort><modelBlock>" + outputBlock + "</modelBlock>" + port(outputPort) +
           "</outputPort></connection>";
}

// The composite MB_region holds MB_map and the composite MB_inner, which holds MB_twin; a second
// MB_twin follows MB_region at the top.
const std::string LandBlock = BlockXml(
    "Land.dll", "MB_land",
    "<Land><Demand><vector><elem>1.5</elem></vector></Demand>\n<Seed a=\"x\">7</Seed>\n<Empty/>\n</Land>");
// The connection in here belongs to MB_region's own list. Its input side names MB_inner, a direct
// child, and reaches MB_twin further down through the port path "twin.In".
const std::string RegionBlock =
    BlockXml("", "MB_region",
             CompositeXml(BlockXml("Region.dll", "MB_map", "<RasterMap><File>a.asc</File>\n</RasterMap>") +
                              BlockXml("", "MB_inner",
                                       CompositeXml(BlockXml("Region.dll", "MB_twin", "<Deep/>"),
                                                    "<modelConnections/>")),
                          "<modelConnections>" + ConnectionXml("MB_inner", "twin.In", "MB_map", "Map") +
                              "</modelConnections>"));
// The second connection has a port with spaces around it and an empty port, so that trimming or
// dropping either would show up in the tree.
const std::string TopConnections = ConnectionXml("MB_land", "Map", "MB_region", "map.Map") +
                                   ConnectionXml("MB_twin", " spaced ", "MB_land", "");

const std::string Project = Head + "<LandweaveSimulation>\n" + Settings + "<model>\n  " + ModelSettings +
                            "<modelBlocks>" + LandBlock + RegionBlock +
                            BlockXml("Land.dll", "MB_twin", "<Twin/>") + "</modelBlocks><modelConnections>" +
                            TopConnections + "</modelConnections>" + Scenarios +
                            "</model>\n</LandweaveSimulation>\n";

/// The model part of a project around `lists` (the content of the `model` element after its
/// settings).
std::string ProjectWithModel(const std::string& lists)
{
    return Head + "<LandweaveSimulation>\n" + Settings + "<model>\n  " + ModelSettings + lists + Scenarios +
           "</model>\n</LandweaveSimulation>\n";
}

/// Exposes the protected operations.
class ProjectFile : public HxWeaveprojectFile
{
public:
    using HxWeaveprojectFile::FindModelBlock;
    using HxWeaveprojectFile::GetModelElement;
    using HxWeaveprojectFile::ReadModel;
    using HxWeaveprojectFile::WriteModel;

    // Source and target belong to the same object, as the variables in the tree are nodes of this
    // document. GetModel throws when no tree has been read.
    bool WriteBack() { return WriteModel(GetModel(), GetModelElement()); }
};

std::string Tag(const DOMNode* node)
{
    return HxLocalString(node->getNodeName()).GetLocalFormAsStlString();
}

// Meant for text nodes: the DOM gives elements a null node value, so the callers check the node
// type first.
std::string Text(const DOMNode* node)
{
    return HxLocalString(node->getNodeValue()).GetLocalFormAsStlString();
}

/// `xml` without the white space around tags, which the pretty printer of a save changes.
std::string Compact(const std::string& xml)
{
    // Each run of white space is dropped when it touches a tag and kept otherwise. For example,
    // `<a> <b>x y</b> </a>` becomes `<a><b>x y</b></a>`. Spaces at the edge of a text go too, so
    // both sides of a comparison must pass through here.
    std::string compact;
    std::size_t i = 0;
    while (i < xml.size())
    {
        std::size_t end = i;
        // The cast is needed because isspace is undefined for negative values, which the bytes of
        // non-ASCII characters can be when char is signed.
        while (end < xml.size() && std::isspace(static_cast<unsigned char>(xml[end])))
            ++end;
        if (end == i)
        {
            compact += xml[i++];
            continue;
        }
        // What has been copied so far tells whether the run follows a tag. White space at the very
        // start has nothing before it and is dropped only if a tag follows.
        const bool afterTag = !compact.empty() && compact.back() == '>';
        const bool beforeTag = end < xml.size() && xml[end] == '<';
        if (!afterTag && !beforeTag)
            compact.append(xml, i, end - i);
        i = end;
    }
    return compact;
}

std::vector<std::string> VariableTags(const Elementary& block)
{
    std::vector<std::string> tags;
    for (const DOMElement* variable : block.GetVariables())
        tags.push_back(Tag(variable));
    return tags;
}

class HxWeaveprojectFileTest : public ::testing::Test
{
protected:
    // Xerces has to be initialised before strings are converted or documents parsed, so this runs
    // before the body of each test.
    HxWeaveprojectFileTest() { LandweaveTest::EnsureXmlPlatform(); }

    /// Writes `text` as a project file and opens it in `file`.
    void Open(ProjectFile& file, const std::string& text, const std::string& name = "project.weaveproj")
    {
        // The ASSERT leaves only this function when opening fails; the calling test is marked as
        // failed but carries on with its next statement.
        LandweaveTest::WriteTextFile(m_Dir.File(name), text);
        ASSERT_TRUE(file.OpenFile(m_Dir.File(name)));
    }

    /// The document of `text`, serialised as the tests compare documents.
    static std::string Parsed(const std::string& text)
    {
        // Parsing and serialising the expected text puts it through the same writer as the actual
        // document, so differences in mere notation do not count.
        SdkTest::ParsedXml xml(text);
        return SdkTest::Serialise(xml.Root());
    }

    // GoogleTest builds a new fixture for each test, so files written by one test are not seen by
    // another.
    TempDir m_Dir;
};
} // namespace

TEST_F(HxWeaveprojectFileTest, WritingBackAnUneditedTreeGivesTheSameDocument)
{
    ProjectFile file;
    Open(file, Project);
    // Reading moves the blocks and connections out of the document. Until WriteBack has run, the
    // document has empty lists and saving it would lose the model.
    ASSERT_TRUE(file.ReadModelStructure());

    // The structure now lives in the tree: the lists in the document are empty.
    const DOMElement* model = file.GetModelElement();
    ASSERT_EQ(model, FindChildElement(file.GetRoot(), "model"));
    EXPECT_EQ(nullptr, FindChildElement(model, "modelBlocks")->getFirstChild());
    EXPECT_EQ(nullptr, FindChildElement(model, "modelConnections")->getFirstChild());

    ASSERT_TRUE(file.WriteBack());
    EXPECT_EQ(Parsed(Project), SdkTest::Serialise(file.GetRoot()));

    // Saved and read again: the same tree, the same variables with their content (the save indents).
    ASSERT_TRUE(file.SaveFile());
    ProjectFile again;
    ASSERT_TRUE(again.OpenFile(m_Dir.File("project.weaveproj")));
    ASSERT_TRUE(again.ReadModelStructure());
    const Elementary* land = again.FindElementaryModelBlock("MB_land");
    ASSERT_NE(nullptr, land);
    EXPECT_EQ((std::vector<std::string>{"Demand", "Seed", "Empty"}), VariableTags(*land));
    // Demand has nested elements, which the save indents, so it is compared in compact form. Seed
    // holds just text, which the indenting leaves as it was, and can be compared directly.
    EXPECT_EQ("<Demand><vector><elem>1.5</elem></vector></Demand>",
              Compact(SdkTest::Serialise(land->GetVariable("Demand"))));
    EXPECT_EQ("<Seed a=\"x\">7</Seed>", SdkTest::Serialise(land->GetVariable("Seed")));
    ASSERT_TRUE(again.WriteBack());
    EXPECT_EQ(Compact(Parsed(Project)), Compact(SdkTest::Serialise(again.GetRoot())));
}

TEST_F(HxWeaveprojectFileTest, EachVariableIsFollowedByOneLineBreakWhateverStoodBetweenThem)
{
    ProjectFile file;
    // Plain text, a comment and uneven white space stand around the variables A and B, to show
    // that reading keeps the element children and nothing else.
    Open(file, ProjectWithModel(
                   "<modelBlocks>\n  <modelBlock library=\"Land.dll\" name=\"MB_land\">\n"
                   "    <Land>  text before\n      <A>1</A>\n  <!-- note -->\n  <B><C/></B>"
                   "</Land>\n  </modelBlock>\n</modelBlocks>\n<modelConnections>\n</modelConnections>"));
    ASSERT_TRUE(file.ReadModelStructure());
    const Elementary* land = file.FindElementaryModelBlock("MB_land");
    ASSERT_NE(nullptr, land);
    EXPECT_EQ((std::vector<std::string>{"A", "B"}), VariableTags(*land));
    ASSERT_TRUE(file.WriteBack());

    const DOMElement* type = FindChildElement(
        FindChildElement(FindChildElement(file.GetModelElement(), "modelBlocks"), "modelBlock"), "Land");
    ASSERT_NE(nullptr, type);
    std::vector<std::string> children;
    // Text nodes are recorded with a "text:" prefix, so the list shows the exact sequence of
    // nodes, including the line breaks between variables.
    for (const DOMNode* child = type->getFirstChild(); child != nullptr; child = child->getNextSibling())
        children.push_back(child->getNodeType() == DOMNode::TEXT_NODE ? "text:" + Text(child) : Tag(child));
    EXPECT_EQ((std::vector<std::string>{"A", "text:\n", "B", "text:\n"}), children);
    EXPECT_EQ("<B><C/></B>", SdkTest::Serialise(land->GetVariable("B")));
}

TEST_F(HxWeaveprojectFileTest, ABadModelBlockOrConnectionRefusesTheReadAndChangesNothing)
{
    // The well-formed block stands ahead of the faulty item in every case. A reader that emptied
    // the lists as it went would have taken it out before meeting the fault, and the comparison
    // below would show that.
    const std::string good = "<modelBlock library=\"L.dll\" name=\"MB_a\"><T><V>1</V></T></modelBlock>";
    const std::string connection =
        "<connection><inputPort><modelBlock>MB_a</modelBlock><port>i</port></inputPort>"
        "<outputPort><modelBlock>MB_a</modelBlock><port>o</port></outputPort></connection>";
    // Missing and empty are different things here: a block without a library attribute or a
    // reference without a port element is refused, while the sample project has composites with
    // `library=""` and a connection with `<port/>`, and it reads well.
    const struct
    {
        const char* what;
        std::string lists;
    } cases[] = {
        {"a child of modelBlocks that is no modelBlock",
         "<modelBlocks>" + good +
             "<block library=\"L.dll\" name=\"MB_b\"><T/></block></modelBlocks><modelConnections/>"},
        {"a modelBlock without a type element",
         "<modelBlocks>" + good +
             "<modelBlock library=\"L.dll\" name=\"MB_b\">text</modelBlock></modelBlocks>"
             "<modelConnections/>"},
        {"a modelBlock without a library",
         "<modelBlocks>" + good +
             "<modelBlock name=\"MB_b\"><T/></modelBlock></modelBlocks><modelConnections/>"},
        {"a modelBlock without a name",
         "<modelBlocks>" + good +
             "<modelBlock library=\"L.dll\"><T/></modelBlock></modelBlocks><modelConnections/>"},
        {"a bad block inside a nested composite",
         "<modelBlocks>" + good +
             "<modelBlock library=\"\" name=\"MB_c\"><CompositeModelBlock><modelBlocks><other/></modelBlocks>"
             "</CompositeModelBlock></modelBlock></modelBlocks><modelConnections/>"},
        {"a child of modelConnections that is no connection", "<modelBlocks>" + good +
                                                                  "</modelBlocks><modelConnections>" +
                                                                  connection + "<link/></modelConnections>"},
        {"a connection without its output side",
         "<modelBlocks>" + good +
             "</modelBlocks><modelConnections><connection><inputPort><modelBlock>MB_a</modelBlock><port>i</"
             "port>"
             "</inputPort></connection></modelConnections>"},
        {"a port reference without its port",
         "<modelBlocks>" + good +
             "</modelBlocks><modelConnections><connection><inputPort><modelBlock>MB_a</modelBlock></"
             "inputPort>"
             "<outputPort><modelBlock>MB_a</modelBlock><port>o</port></outputPort></connection></"
             "modelConnections>"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ProjectFile file;
        const std::string text = ProjectWithModel(c.lists);
        Open(file, text);
        EXPECT_FALSE(file.ReadModelStructure());
        // A refused read must leave the document fit to be saved, so it is compared as a whole and
        // not just in its model lists.
        EXPECT_EQ(Parsed(text), SdkTest::Serialise(file.GetRoot())) << "the document is as it was read";
    }

    ProjectFile withoutModel;
    Open(withoutModel, Head + "<LandweaveSimulation>" + Settings + "</LandweaveSimulation>");
    EXPECT_FALSE(withoutModel.ReadModelStructure());
    EXPECT_FALSE(ProjectFile().ReadModelStructure()) << "no document";
    EXPECT_FALSE(ProjectFile().OpenFile(m_Dir.File("missing.weaveproj")));
    // Without a tree, GetModel throws, whereas the finders return null; code that may run before a
    // read has to allow for both.
    EXPECT_THROW(ProjectFile().GetModel(), std::logic_error);
}

// The framework opens a project without modelBlocks or modelConnections as one without blocks or
// connections; such a project can be upgraded too, and gets the empty lists written.
TEST_F(HxWeaveprojectFileTest, MissingListsReadAsEmptyAndAreWrittenBackAsEmptyElements)
{
    // The three texts leave out both lists, just the connections, and just the blocks.
    for (const std::string lists : {"", "<modelBlocks/>", "<modelConnections/>"})
    {
        SCOPED_TRACE(lists);
        ProjectFile file;
        Open(file, ProjectWithModel(lists));
        ASSERT_TRUE(file.ReadModelStructure());
        EXPECT_TRUE(file.GetModel().GetChildren().empty());
        EXPECT_TRUE(file.GetModel().GetConnections().empty());
        // Writing creates the list elements that were missing, so afterwards both exist whichever
        // of them the file had.
        ASSERT_TRUE(file.WriteBack());
        const DOMElement* blocks = FindChildElement(file.GetModelElement(), "modelBlocks");
        const DOMElement* connections = FindChildElement(file.GetModelElement(), "modelConnections");
        ASSERT_NE(nullptr, blocks);
        ASSERT_NE(nullptr, connections);
        EXPECT_EQ(nullptr, blocks->getFirstChild());
        EXPECT_EQ(nullptr, connections->getFirstChild());
    }
}

TEST_F(HxWeaveprojectFileTest, NestedCompositesAndTheirConnectionsFormTheTree)
{
    ProjectFile file;
    Open(file, Project);
    ASSERT_TRUE(file.ReadModelStructure());

    const Composite& top = file.GetModel();
    EXPECT_EQ(nullptr, top.GetParent());
    // MB_land, MB_region and MB_twin are the direct children; MB_map, MB_inner and the second
    // MB_twin belong to the composites below.
    ASSERT_EQ(3u, top.GetChildren().size());
    Composite* region = file.FindCompositeModelBlock("MB_region");
    ASSERT_NE(nullptr, region);
    EXPECT_EQ(&top, region->GetParent());
    EXPECT_EQ("", region->GetLibrary());
    // The id is the name without its "MB_" prefix: "MB_region" gives "region". Port paths are made
    // of such ids.
    EXPECT_EQ("region", region->GetId());
    Elementary* map = file.FindElementaryModelBlock("MB_map");
    ASSERT_NE(nullptr, map);
    EXPECT_EQ(region, map->GetParent());
    EXPECT_EQ("Region.dll", map->GetLibrary());
    // The type name is the tag of the element inside modelBlock and not one of its attributes.
    EXPECT_EQ("RasterMap", map->GetTypeName());
    Composite* inner = file.FindCompositeModelBlock("MB_inner");
    ASSERT_NE(nullptr, inner);
    EXPECT_EQ(region, inner->GetParent());

    // A connection is kept by the composite whose list it was read from, so this one is found at
    // MB_region and not at the top.
    ASSERT_EQ(1u, region->GetConnections().size());
    const HxWeaveprojectFile::HxConnection& nested = region->GetConnections()[0];
    EXPECT_EQ("MB_inner", nested.inputModelBlock);
    EXPECT_EQ("twin.In", nested.inputPort);
    EXPECT_EQ("MB_map", nested.outputModelBlock);
    EXPECT_EQ("Map", nested.outputPort);
    ASSERT_EQ(2u, top.GetConnections().size());
    EXPECT_EQ(" spaced ", top.GetConnections()[1].inputPort) << "texts are not trimmed";
    EXPECT_EQ("", top.GetConnections()[1].outputPort);
    EXPECT_TRUE(inner->GetConnections().empty());

    // Kinds are told apart by the finders.
    EXPECT_EQ(nullptr, file.FindElementaryModelBlock("MB_region"));
    EXPECT_EQ(nullptr, file.FindCompositeModelBlock("MB_map"));
}

TEST_F(HxWeaveprojectFileTest, GetChildSeesDirectChildrenAndFindModelBlockTheFirstMatchDepthFirst)
{
    ProjectFile file;
    EXPECT_EQ(nullptr, file.FindModelBlock("MB_land")) << "no tree";
    Open(file, Project);
    ASSERT_TRUE(file.ReadModelStructure());

    Composite& top = file.GetModel();
    Composite* region = file.FindCompositeModelBlock("MB_region");
    Composite* inner = file.FindCompositeModelBlock("MB_inner");
    ASSERT_NE(nullptr, region);
    ASSERT_NE(nullptr, inner);

    // "MB_twin" is a child of the top after MB_region and also deep inside MB_region.
    Block* directTwin = top.GetChild("MB_twin");
    ASSERT_NE(nullptr, directTwin);
    EXPECT_EQ(&top, directTwin->GetParent());
    // Depth first means that all of MB_region is searched before its next sibling. The twin inside
    // MB_inner is therefore found ahead of the top's own child of that name, although it lies
    // deeper. Names need not be unique in the tree, so GetChild is the way to reach the direct
    // one.
    Block* deepTwin = file.FindModelBlock("MB_twin");
    ASSERT_NE(nullptr, deepTwin);
    EXPECT_EQ(inner, deepTwin->GetParent());
    EXPECT_EQ(inner->GetChild("MB_twin"), deepTwin);

    EXPECT_EQ(nullptr, top.GetChild("MB_map")) << "a grandchild is no child";
    EXPECT_EQ(region->GetChild("MB_map"), file.FindModelBlock("MB_map"));
    EXPECT_EQ(nullptr, top.GetChild("mb_land")) << "names compare exactly";
    EXPECT_EQ(nullptr, file.FindModelBlock("land"));
}

TEST_F(HxWeaveprojectFileTest, TheVisitsFollowTheTreeInTheirOwnOrders)
{
    ProjectFile file;
    file.ForEachModelBlock(boost::function<void(const Block&)>(), true); // no tree: nothing happens
    Open(file, Project);
    ASSERT_TRUE(file.ReadModelStructure());
    // The root gets a name so that it can be recognised in the visited lists, where composite
    // visits include it.
    file.GetModel().SetName("MB_top");

    std::vector<std::string> visited;
    const auto record = [&visited](const Block& block)
    {
        visited.push_back(block.GetName());
    };
    // Parents come before their children, in document order. The visit of composites starts with
    // the root itself, so the flat form gives just MB_top, not MB_region. The other two leave the
    // root out: their flat form gives its direct children, of which the elementary visit skips
    // MB_region.
    const struct
    {
        int form; // 0 all blocks, 1 elementary blocks, 2 composites
        bool recursive;
        std::vector<std::string> expected;
    } cases[] = {
        {0, false, {"MB_land", "MB_region", "MB_twin"}},
        {0, true, {"MB_land", "MB_region", "MB_map", "MB_inner", "MB_twin", "MB_twin"}},
        {1, false, {"MB_land", "MB_twin"}},
        {1, true, {"MB_land", "MB_map", "MB_twin", "MB_twin"}},
        {2, false, {"MB_top"}},
        {2, true, {"MB_top", "MB_region", "MB_inner"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.form) + (c.recursive ? " recursive" : " flat"));
        // The recorder appends to one shared list, which would otherwise still hold the names of
        // the previous case.
        visited.clear();
        if (c.form == 0)
            file.ForEachModelBlock(record, c.recursive);
        else if (c.form == 1)
            file.ForEachElementaryModelBlock([&record](Elementary& block) { record(block); }, c.recursive);
        else
            file.ForEachCompositeModelBlock([&record](const Composite& block) { record(block); },
                                            c.recursive);
        EXPECT_EQ(c.expected, visited);
    }

    // The recursive visit of elementary blocks meets the deep twin before the direct one.
    std::vector<const Block*> twins;
    file.ForEachElementaryModelBlock(
        [&twins](Elementary& block)
        {
            if (block.GetName() == "MB_twin")
                twins.push_back(&block);
        },
        true);
    ASSERT_EQ(2u, twins.size());
    // FindModelBlock and the recursive visit agree on the order, so the first twin met is also the
    // one that is found by name.
    EXPECT_EQ(file.FindModelBlock("MB_twin"), twins[0]);

    // Once there is a tree, an empty function is an error in all three visits, flat or recursive.
    // Before a read, the same call at the start of this test does nothing.
    for (bool recursive : {false, true})
    {
        try
        {
            file.ForEachModelBlock(boost::function<void(const Block&)>(), recursive);
            ADD_FAILURE() << "an empty function must raise";
        }
        catch (const boost::bad_function_call& error)
        {
            EXPECT_STREQ("call to empty boost::function", error.what());
        }
        EXPECT_THROW(file.ForEachElementaryModelBlock(boost::function<void(Elementary&)>(), recursive),
                     boost::bad_function_call);
        EXPECT_THROW(file.ForEachCompositeModelBlock(boost::function<void(const Composite&)>(), recursive),
                     boost::bad_function_call);
    }
    // Even a composite without children refuses an empty function.
    Composite* empty = file.GetModel().AddCompositeModelBlock("MB_empty");
    // There is no child for which the function could be called, so the exception must come from a
    // check of the function itself.
    EXPECT_THROW(empty->ForEachModelBlock(boost::function<void(const Block&)>(), true),
                 boost::bad_function_call);
}

TEST_F(HxWeaveprojectFileTest, VariablesAreAddedFoundAndRemovedAndWrittenAsTheyStand)
{
    ProjectFile file;
    Open(file, Project);
    ASSERT_TRUE(file.ReadModelStructure());
    // This pointer is static and so shared by all elementary blocks of the process. It names the
    // document of the tree that was read.
    EXPECT_EQ(file.GetDocument(), Elementary::s_DOMDoc);
    Elementary* land = file.FindElementaryModelBlock("MB_land");
    ASSERT_NE(nullptr, land);

    EXPECT_EQ(nullptr, land->GetVariable("seed")) << "tags compare exactly";
    DOMElement* seed = land->GetVariable("Seed");
    ASSERT_NE(nullptr, seed);
    DOMElement* added = land->AddVariable("Elasticity");
    ASSERT_NE(nullptr, added);
    // A DOM node can be put only into the document that owns it, so a new variable must come from
    // the document it will be written to.
    EXPECT_EQ(file.GetDocument(), added->getOwnerDocument());
    added->appendChild(
        file.GetDocument()->createTextNode(LandweaveLib::XML::HxXMLString("0.5").GetUnicodeForm()));
    // Adding does not look for an existing variable of the same tag: the block now has two Seed
    // variables, and GetVariable returns the older one.
    DOMElement* second = land->AddVariable("Seed");
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(seed, land->GetVariable("Seed")) << "the first of that name";
    EXPECT_EQ(nullptr, land->AddVariable("not a tag")) << "an invalid tag adds nothing";

    land->RemoveVariable(seed);
    land->RemoveVariable(seed); // no longer there: nothing
    land->RemoveVariable(nullptr);
    // With the first Seed gone, the lookup by tag reaches the second one.
    EXPECT_EQ(second, land->GetVariable("Seed"));
    // New variables go to the end in the order they were added. Seed is now last because the
    // element that stood after Demand was removed.
    EXPECT_EQ((std::vector<std::string>{"Demand", "Empty", "Elasticity", "Seed"}), VariableTags(*land));
    EXPECT_EQ("<Seed a=\"x\">7</Seed>", SdkTest::Serialise(seed)) << "a removed variable is not released";

    ASSERT_TRUE(file.WriteBack());
    ASSERT_TRUE(file.SaveFile());
    ProjectFile again;
    ASSERT_TRUE(again.OpenFile(m_Dir.File("project.weaveproj")));
    ASSERT_TRUE(again.ReadModelStructure());
    const Elementary* reread = again.FindElementaryModelBlock("MB_land");
    ASSERT_NE(nullptr, reread);
    EXPECT_EQ((std::vector<std::string>{"Demand", "Empty", "Elasticity", "Seed"}), VariableTags(*reread));
    EXPECT_EQ("<Elasticity>0.5</Elasticity>", SdkTest::Serialise(reread->GetVariable("Elasticity")));
    // The second Seed was added without content. An element with "7" and its attribute here would
    // mean that the removed one had been written.
    EXPECT_EQ("<Seed/>", SdkTest::Serialise(reread->GetVariable("Seed")));
}

TEST_F(HxWeaveprojectFileTest, EditsReachOnlyTheModelListsOfTheSavedFile)
{
    ProjectFile file;
    Open(file, Project);
    ASSERT_TRUE(file.ReadModelStructure());
    Composite& top = file.GetModel();
    Block* twin = top.GetChild("MB_twin");
    // Removing only takes the block out of the list of children. The block stays alive, which is
    // why it can still be asked for its parent and must be deleted by the caller.
    top.RemoveChild(twin);
    EXPECT_EQ(&top, twin->GetParent()) << "removing keeps the parent pointer";
    top.RemoveChild(twin); // not a child any more: nothing
    delete twin;           // removed blocks belong to the caller
    file.FindModelBlock("MB_land")->SetName("MB_landuse");
    Elementary* added = top.AddElementaryModelBlock("MB_new", "New.dll", "NewType");
    ASSERT_NE(nullptr, added->AddVariable("Size"));
    // This drops the two connections of the top, one of which names the deleted MB_twin. The one
    // inside MB_region is in that composite's own list and stays.
    top.GetConnections().clear();
    ASSERT_TRUE(file.AddModelConnection(added, "In", file.FindModelBlock("MB_landuse"), "Out"));
    ASSERT_TRUE(file.WriteBack());

    std::string renamed = LandBlock;
    // The 7 is the length of "MB_land". The first match is the name attribute; the library
    // "Land.dll" in front of it does not contain that text.
    renamed.replace(renamed.find("MB_land"), 7, "MB_landuse");
    const std::string expected = ProjectWithModel(
        "<modelBlocks>" + renamed + RegionBlock +
        BlockXml("New.dll", "MB_new", "<NewType><Size/>\n</NewType>") + "</modelBlocks><modelConnections>" +
        ConnectionXml("MB_new", "In", "MB_landuse", "Out") + "</modelConnections>");
    EXPECT_EQ(Parsed(expected), SdkTest::Serialise(file.GetRoot()));

    // A type name that is no tag cannot be written: the document keeps what it had.
    const std::string before = SdkTest::Serialise(file.GetRoot());
    // The space makes the name unfit as an element tag, so the type element cannot be created. The
    // variables are in the document since the write above, and the failed one must leave them
    // there.
    added->SetTypeName("no tag");
    EXPECT_FALSE(file.WriteBack());
    EXPECT_EQ(before, SdkTest::Serialise(file.GetRoot()));
    added->SetTypeName("NewType");
    EXPECT_TRUE(file.WriteBack()) << "writing again moves the variables into the new lists";
    EXPECT_EQ(Parsed(expected), SdkTest::Serialise(file.GetRoot()));
}

TEST_F(HxWeaveprojectFileTest, ConnectionsAreNamedFromTheDeepestCommonComposite)
{
    ProjectFile file;
    // The tree starts out empty, so the connections checked below come from AddModelConnection
    // alone.
    Open(file, ProjectWithModel("<modelBlocks/><modelConnections/>"));
    ASSERT_TRUE(file.ReadModelStructure());

    // top: A, B, C1 { D, C2 { E, C3 { F } } }, C4 { G }
    Composite& top = file.GetModel();
    Block* a = top.AddElementaryModelBlock("MB_A", "L.dll", "T");
    Block* b = top.AddElementaryModelBlock("MB_B", "L.dll", "T");
    Composite* c1 = top.AddCompositeModelBlock("MB_C1");
    Block* d = c1->AddElementaryModelBlock("MB_D", "L.dll", "T");
    Composite* c2 = c1->AddCompositeModelBlock("MB_C2");
    Block* e = c2->AddElementaryModelBlock("MB_E", "L.dll", "T");
    Composite* c3 = c2->AddCompositeModelBlock("MB_C3");
    Block* f = c3->AddElementaryModelBlock("MB_F", "L.dll", "T");
    Composite* c4 = top.AddCompositeModelBlock("MB_C4");
    Block* g = c4->AddElementaryModelBlock("MB_G", "L.dll", "T");

    // Each end is named by the child of the common composite that leads to it, and the remaining
    // ids go in front of the port. F to A meet at the top: F lies under MB_C1, and C2, C3 and F
    // remain, giving "C2.C3.F.in". A is itself a child of the top, so its port stays plain "out".
    const struct
    {
        const char* what;
        Block* input;
        Block* output;
        Composite* holder;
        HxWeaveprojectFile::HxConnection expected;
    } cases[] = {
        {"two blocks of one composite", a, b, &top, {"MB_A", "in", "MB_B", "out"}},
        {"a block in the common composite's child", d, a, &top, {"MB_C1", "D.in", "MB_A", "out"}},
        {"one composite between", a, e, &top, {"MB_A", "in", "MB_C1", "C2.E.out"}},
        {"two composites between", f, a, &top, {"MB_C1", "C2.C3.F.in", "MB_A", "out"}},
        {"deep on both sides", f, g, &top, {"MB_C1", "C2.C3.F.in", "MB_C4", "G.out"}},
        {"common composite below the top", e, d, c1, {"MB_C2", "E.in", "MB_D", "out"}},
        {"common composite two levels down", f, e, c2, {"MB_C3", "F.in", "MB_E", "out"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // All composites are cleared and not just the holder, because a leftover from the previous
        // case would spoil the total below.
        for (Composite* composite : {&top, c1, c2, c3, c4})
            composite->GetConnections().clear();
        ASSERT_TRUE(file.AddModelConnection(c.input, "in", c.output, "out"));
        ASSERT_EQ(1u, c.holder->GetConnections().size());
        const HxWeaveprojectFile::HxConnection& recorded = c.holder->GetConnections()[0];
        EXPECT_EQ(c.expected.inputModelBlock, recorded.inputModelBlock);
        EXPECT_EQ(c.expected.inputPort, recorded.inputPort);
        EXPECT_EQ(c.expected.outputModelBlock, recorded.outputModelBlock);
        EXPECT_EQ(c.expected.outputPort, recorded.outputPort);
        // Counting over all five composites shows that no second copy was recorded at a higher or
        // lower level.
        std::size_t total = 0;
        for (Composite* composite : {&top, c1, c2, c3, c4})
            total += composite->GetConnections().size();
        EXPECT_EQ(1u, total) << "recorded once, in the deepest common composite";
    }

    // Blocks outside the tree have no name in it.
    Elementary loose("MB_loose", "L.dll", "T", nullptr);
    EXPECT_FALSE(file.AddModelConnection(&loose, "in", a, "out"));
    EXPECT_FALSE(file.AddModelConnection(a, "in", nullptr, "out"));
    // The top has no parent, so no composite could name it as a child, and it is refused as an end
    // of a connection.
    EXPECT_FALSE(file.AddModelConnection(&top, "in", a, "out"));
    // The last case was recorded in MB_C2 with the top's list cleared, so an entry here could only
    // come from one of the refused calls.
    EXPECT_TRUE(top.GetConnections().empty());
}

TEST_F(HxWeaveprojectFileTest, OpeningAnotherFileDropsTheTreeOfTheFirst)
{
    {
        ProjectFile file;
        Open(file, Project);
        ASSERT_TRUE(file.ReadModelStructure());
        // The second read succeeds but finds the lists that the first one emptied. Reading twice
        // without a WriteBack in between therefore loses the blocks.
        ASSERT_TRUE(file.ReadModelStructure()) << "a second read starts a new tree";
        EXPECT_TRUE(file.GetModel().GetChildren().empty()) << "the lists were emptied by the first read";

        Open(file, Project, "other.weaveproj");
        // Opening drops the tree along with the old document, so the shared pointer is cleared
        // until the next read sets it again.
        EXPECT_EQ(nullptr, Elementary::s_DOMDoc);
        EXPECT_THROW(file.GetModel(), std::logic_error);
        ASSERT_TRUE(file.ReadModelStructure());
        EXPECT_NE(nullptr, file.FindElementaryModelBlock("MB_land"));
        EXPECT_EQ(file.GetDocument(), Elementary::s_DOMDoc);
    }
    // The inner scope has ended, so this looks at the pointer after the destructor has run: it is
    // not left pointing to a destroyed document.
    EXPECT_EQ(nullptr, Elementary::s_DOMDoc);
}

TEST_F(HxWeaveprojectFileTest, ASavedFileDeclaresTheEncodingOfItsBytes)
{
    // Files declared in an encoding the writer cannot write back (UTF-7 keeps a shift state) are
    // saved as UTF-8; the others keep theirs. A file without a declaration, in UTF-16 with a
    // byte-order mark, is saved declaring the byte order it was read in. Either way the saved file,
    // read in the encoding it declares, holds the names that were read, and its structure reads
    // back the same.
    const struct
    {
        const char* declared; // empty: no declaration, UTF-16LE with its byte-order mark
        const char* saved;
    } cases[] = {{"UTF-7", "UTF-8"}, {"UTF-16", "UTF-16"}, {"ISO-8859-1", "ISO-8859-1"}, {"", "UTF-16LE"}};
    // Non-ASCII letters occur in an attribute, a tag, a text and a port, so each of these places
    // is tested for its conversion.
    const std::string land =
        BlockXml("Böden.dll", "MB_größe", "<Fläche><Name>Île-de-France</Name>\n</Fläche>");
    const std::string text =
        ProjectWithModel("<modelBlocks>" + land + "</modelBlocks><modelConnections>" +
                         ConnectionXml("MB_größe", "Zufluss", "MB_größe", "Abfluß") + "</modelConnections>");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.declared);
        // The shared declaration says UTF-8 and would contradict the bytes of the other encodings,
        // so it is removed and every case supplies its own or none.
        const std::string body = text.substr(Head.size());
        const std::string path = m_Dir.File("encoded.weaveproj");
        // Without a declaration, the two bytes FF FE are what tells the parser that UTF-16 with
        // the low byte first follows.
        if (*c.declared == 0)
            LandweaveTest::WriteTextFile(path, "\xFF\xFE" + SdkTest::Encode(body, "UTF-16LE"));
        else
            LandweaveTest::WriteTextFile(
                path, SdkTest::Encode("<?xml version=\"1.0\" encoding=\"" + std::string(c.declared) + "\"?>\n" + body,
                                      c.declared));
        {
            // The file object is gone before the bytes are read, so the checks below rest on what
            // is on disk.
            ProjectFile file;
            ASSERT_TRUE(file.OpenFile(path));
            ASSERT_TRUE(file.ReadModelStructure());
            ASSERT_NE(nullptr, file.FindElementaryModelBlock("MB_größe"));
            ASSERT_TRUE(file.WriteBack());
            ASSERT_TRUE(file.SaveFile()) << file.GetSaveError();
        }

        const std::string bytes = LandweaveTest::ReadTextFile(path);
        // The name UTF-16 does not say which byte comes first, so a byte-order mark has to; either
        // order is accepted. UTF-16LE names the order itself and is not checked for a mark.
        if (std::string(c.saved) == "UTF-16")
        {
            EXPECT_TRUE(bytes.compare(0, 2, "\xFF\xFE") == 0 || bytes.compare(0, 2, "\xFE\xFF") == 0)
                << "UTF-16 without a byte-order mark";
        }
        // Decoding uses the expected encoding, so bytes written in a different one would garble
        // the names or the declaration searched for below.
        const std::string saved = SdkTest::Decode(bytes, c.saved);
        EXPECT_NE(std::string::npos, saved.find("encoding=\"" + std::string(c.saved) + "\"")) << saved;
        for (const char* name : {"Böden.dll", "MB_größe", "<Fläche>", "Île-de-France", "Zufluss", "Abfluß"})
            EXPECT_NE(std::string::npos, saved.find(name)) << name << " in\n" << saved;

        // The search in the text shows that the names are present; reading the file again shows
        // that they also arrive in the right places of the tree.
        ProjectFile again;
        ASSERT_TRUE(again.OpenFile(path));
        ASSERT_TRUE(again.ReadModelStructure());
        const Elementary* block = again.FindElementaryModelBlock("MB_größe");
        ASSERT_NE(nullptr, block);
        EXPECT_EQ("Böden.dll", block->GetLibrary());
        EXPECT_EQ("Fläche", block->GetTypeName());
        ASSERT_NE(nullptr, block->GetVariable("Name"));
        EXPECT_EQ("<Name>Île-de-France</Name>", SdkTest::Serialise(block->GetVariable("Name")));
        ASSERT_EQ(1u, again.GetModel().GetConnections().size());
        const HxWeaveprojectFile::HxConnection& connection = again.GetModel().GetConnections()[0];
        EXPECT_EQ("MB_größe", connection.inputModelBlock);
        EXPECT_EQ("Zufluss", connection.inputPort);
        EXPECT_EQ("Abfluß", connection.outputPort);
    }
}

} // namespace HxWeaveprojectFileTests
