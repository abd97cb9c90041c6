/*
 * Exercises a block that contains other blocks: reading it from XML and writing it back, showing
 * its children's ports as patch ports, recording connections, and turning dependencies on
 * connected inputs into relations between variables. Children made with new are handed to
 * AddModelBlock, after which the composite owns them. In composites built by hand, patch ports
 * come into being when InitializeInputOutputPorts runs, so a nested one needs that call before a
 * connection can name its ports. Many results are compared as text such as "A.v <-- B.y", with the
 * reader on the left and its source on the right.
 */
#include "LandweaveSDK/HxCompositeModelBlock.h"
#include "LandweaveSDK/HxInternalDependency.h"
#include "LandweaveSDK/HxLandweaveSDKException.h"
#include "LandweaveSDK/HxPatchInputPort.h"
#include "LandweaveSDK/HxPatchOutputPort.h"
#include "LandweaveSDK/HxVariableRelation.h"
#include "LandweaveTestSupport.h"
#include "SdkTestTypes.h"
#include "SdkTestXml.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <memory>

namespace HxCompositeModelBlockTests
{

using LandweaveTest::XmlDocument;
using SdkTest::Block;
using SdkTest::InputPort;
using SdkTest::IntVar;
using SdkTest::OutputPort;
using SdkTest::ParsedXml;
using SdkTest::Serialise;

namespace
{
/// The names of ports, in order.
template <class Port> std::vector<std::string> Names(const std::vector<Port*>& ports)
{
    std::vector<std::string> names;
    for (const Port* port : ports)
        names.push_back(port->GetName());
    return names;
}

std::vector<std::string> Ids(const std::vector<HxModelBlock*>& blocks)
{
    std::vector<std::string> ids;
    for (const HxModelBlock* block : blocks)
        ids.push_back(block->GetXmlID());
    return ids;
}

template <class Record> std::vector<std::string> Texts(const std::vector<Record>& records)
{
    std::vector<std::string> texts;
    for (const Record& record : records)
        texts.push_back(record.AsStr());
    return texts;
}

/// A block made in the test: the inputs and the outputs named, every output of a transitory
/// variable of the same name, and one transitory variable "v" that reads the inputs.
class TestBlock : public Block
{
public:
    // Variable v is declared without an output port and the named outputs with one; the last
    // argument of Declare makes that difference. Every input is registered and then entered as
    // something v depends on, which appears as "A.v <-- A.x", or as "A.v <-- A.x[-1]" when lagged
    // is true.
    TestBlock(const std::string& id, const std::vector<std::string>& inputs,
              const std::vector<std::string>& outputs, bool lagged = false)
        : Block(id), m_V("v", Transitory)
    {
        Declare(m_V, false, false);
        for (const std::string& name : inputs)
        {
            m_Inputs.push_back(std::make_unique<InputPort>(*this, name));
            RegisterInputPort(*m_Inputs.back());
            AddTransitoryDependency(*m_Inputs.back(), lagged);
        }
        for (const std::string& name : outputs)
        {
            m_Outputs.push_back(std::make_unique<IntVar>(name.c_str(), Transitory));
            Declare(*m_Outputs.back(), false, true);
        }
    }

private:
    IntVar m_V;
    // The block is given references to these ports and variables, so each lives on the heap.
    // Growing the vector then moves only the pointers, and the registered objects keep their
    // addresses.
    std::vector<std::unique_ptr<InputPort>> m_Inputs;
    std::vector<std::unique_ptr<IntVar>> m_Outputs;
};

/// A composite whose protected operations the tests reach.
class Composite : public HxCompositeModelBlock
{
public:
    using HxCompositeModelBlock::AppendContainedModelConnections;
    using HxCompositeModelBlock::AppendInternalDependenciesAndContainedVariableRelations;
    using HxCompositeModelBlock::DisconnectInputPorts;
    using HxCompositeModelBlock::GetLibraryName;
    using HxCompositeModelBlock::GetTypeName;
    using HxCompositeModelBlock::HxCompositeModelBlock;
};

// The input comes first and the output second, the reverse of the way the data flows. Port names
// are looked up on the block given, so for a composite they are patch port names such as "A.x".
HxModelConnection Join(const HxModelBlock& input, const char* inputPort, const HxModelBlock& output,
                       const char* outputPort)
{
    return HxModelConnection(input.GetInputPort(inputPort), output.GetOutputPort(outputPort));
}

const char* const Library = "SdkTestBlocks.dll";

// The name goes in as stored, with its three-character prefix. The tag of typeElement selects the
// type to create, and a composite goes with an empty library.
std::string BlockXml(const std::string& name, const std::string& library, const std::string& typeElement)
{
    // In the order in which the writer puts the attributes.
    return "<modelBlock library=\"" + library + "\" name=\"" + name + "\">" + typeElement + "</modelBlock>";
}

// Block names carry the stored prefix here too, port names do not. A port of a nested composite is
// written by its path inside it, for example "K.x".
std::string ConnectionXml(const std::string& inputBlock, const std::string& inputPort,
                          const std::string& outputBlock, const std::string& outputPort)
{
    return "<connection><inputPort><modelBlock>" + inputBlock + "</modelBlock><port>" + inputPort +
           "</port></inputPort><outputPort><modelBlock>" + outputBlock + "</modelBlock><port>" + outputPort +
           "</port></outputPort></connection>";
}

/// Compact, as the writer puts it.
std::string Element(const std::string& name, const std::string& content)
{
    // An empty list has to become a self-closing tag, because the writing test compares whole
    // strings and Inner has no connections.
    return content.empty() ? "<" + name + "/>" : "<" + name + ">" + content + "</" + name + ">";
}

std::string CompositeXml(const std::string& blocks, const std::string& connections)
{
    return "<CompositeModelBlock>" + Element("modelBlocks", blocks) +
           Element("modelConnections", connections) + "</CompositeModelBlock>";
}

/// A source S (outputs p and y) and, inside the nested composite Inner, a sink K (input x, output v),
/// with K.x fed from S.y through Inner's patch port.
const std::string NestedModel = CompositeXml(
    BlockXml("MB_S", Library, "<Source><p>5</p></Source>") +
        BlockXml("MB_Inner", "", CompositeXml(BlockXml("MB_K", Library, "<Sink><gain>3</gain></Sink>"), "")),
    ConnectionXml("MB_Inner", "K.x", "MB_S", "y"));

std::string Written(const HxModelBlock& block)
{
    XmlDocument doc("CompositeModelBlock");
    block.OnWrite(doc.Root());
    return doc.Serialise();
}

using HxCompositeModelBlockReading = SdkTest::PluginTest;
} // namespace

TEST_F(HxCompositeModelBlockReading, BuildsNestedCompositesWithPatchPortsAndWritesThemBackAsRead)
{
    const ParsedXml xml(NestedModel);
    Composite top("Top");
    top.OnRead(xml.Root());

    ASSERT_EQ((std::vector<std::string>{"S", "Inner"}), Ids(top.GetChildModelBlocks()));
    const HxModelBlock* source = top.GetChildModelBlocks()[0];
    auto* inner = dynamic_cast<HxCompositeModelBlock*>(top.GetChildModelBlocks()[1]);
    ASSERT_NE(nullptr, inner);
    EXPECT_STREQ("Source", source->GetTypeName());
    EXPECT_EQ(&top, source->GetParent());
    EXPECT_EQ(&top, inner->GetParent());
    ASSERT_EQ(1u, inner->GetChildModelBlocks().size());
    const HxModelBlock* sink = inner->GetChildModelBlocks()[0];
    EXPECT_EQ(inner, sink->GetParent());
    EXPECT_EQ(sink, top.FindModelBlock("K"));

    // Inner shows its child's unconnected input and all its outputs; Top connects Inner's input.
    EXPECT_EQ(std::vector<std::string>{"K.x"}, Names(inner->GetInputPorts()));
    EXPECT_EQ(std::vector<std::string>{"K.v"}, Names(inner->GetOutputPorts()));
    // The stored connection feeds Inner.K.x, so Top has no input left to show to a parent of its
    // own.
    EXPECT_TRUE(top.GetInputPorts().empty());
    // Each level puts the child's id in front: v of K is "K.v" on Inner and "Inner.K.v" on Top.
    // S.y is listed although a connection already reads it.
    EXPECT_EQ((std::vector<std::string>{"S.p", "S.y", "Inner.K.v"}), Names(top.GetOutputPorts()));
    EXPECT_TRUE(top.GetInterfacePorts().empty());

    ASSERT_EQ(1u, top.GetModelConnections().size());
    const HxModelConnection& connection = top.GetModelConnections()[0];
    EXPECT_EQ("Inner.K.x <-- S.y", connection.AsStr());
    EXPECT_EQ(sink->GetInputPort("x"), GetInnermostInputPort(connection.GetInputPort()));
    // Recorded, not coupled.
    EXPECT_EQ(nullptr, sink->GetInputPort("x")->OutputPort());

    // Written as read; reading the written form again writes the same.
    const std::string written = Written(top);
    EXPECT_EQ(NestedModel, written);
    const ParsedXml again(written);
    Composite copy("Top");
    copy.OnRead(again.Root());
    EXPECT_EQ(written, Written(copy));
}

TEST_F(HxCompositeModelBlockReading, StoredNamesLoseTheirFirstThreeCharactersAndCompositesNeedNoLibrary)
{
    // Both short names give the empty id; ids are unique among siblings, so they are read apart.
    const std::string blocks = BlockXml("MB_7", "", "<CompositeModelBlock/>") +
                               BlockXml("MB_", "", "<CompositeModelBlock/>") +
                               BlockXml("XY_Land use", "", "<CompositeModelBlock/>");
    // The root element is called c here: reading looks at what is inside it and does not mind its
    // name.
    const ParsedXml xml("<c><modelBlocks>" + blocks + "</modelBlocks><modelConnections/></c>");
    Composite top("Top");
    top.OnRead(xml.Root());
    EXPECT_EQ((std::vector<std::string>{"7", "", "Land use"}), Ids(top.GetChildModelBlocks()));
    // A name of two characters is shorter than the prefix and gives an empty id instead of an
    // error.
    const ParsedXml shortName("<c><modelBlocks>" + BlockXml("AB", "", "<CompositeModelBlock/>") +
                              "</modelBlocks><modelConnections/></c>");
    Composite other("Other");
    other.OnRead(shortName.Root());
    EXPECT_EQ(std::vector<std::string>{""}, Ids(other.GetChildModelBlocks()));
    for (const HxModelBlock* child : top.GetChildModelBlocks())
    {
        EXPECT_NE(nullptr, dynamic_cast<const HxCompositeModelBlock*>(child));
        EXPECT_STREQ("CompositeModelBlock", child->GetTypeName());
        EXPECT_STREQ("", child->GetLibraryName());
    }
    EXPECT_STREQ("CompositeModelBlock", HxCompositeModelBlock::GetXSDTypeName());
    EXPECT_EQ(0, top.GetVersion());
}

TEST_F(HxCompositeModelBlockReading, ConnectionsAreFoundAtAnyDepthAndMayNameGrandchildren)
{
    const std::string blocks =
        BlockXml("MB_S", Library, "<Source><p>1</p></Source>") +
        BlockXml("MB_Inner", "", CompositeXml(BlockXml("MB_K", Library, "<Sink><gain>3</gain></Sink>"), ""));
    // One connection sits inside an extra group element and is still found, in document order.
    // Both connections end at the same input x, and reading records the two of them without an
    // error.
    const ParsedXml xml(CompositeXml(blocks, "<group>" + ConnectionXml("MB_K", "x", "MB_S", "y") +
                                                 "</group>" + ConnectionXml("MB_K", "x", "MB_Inner", "K.v")));
    Composite top("Top");
    top.OnRead(xml.Root());
    EXPECT_EQ((std::vector<std::string>{"K.x <-- S.y", "K.x <-- Inner.K.v"}),
              Texts(top.GetModelConnections()));
    // The grandchild's input is not one of Top's own children's ports: Inner's patch port stays shown.
    EXPECT_EQ(std::vector<std::string>{"Inner.K.x"}, Names(top.GetInputPorts()));
}

TEST_F(HxCompositeModelBlockReading, BadEntriesRaiseTheirErrorsAndKeepWhatWasReadBefore)
{
    // This is the full path of the test library. A block that names it this way is refused, as is
    // one with a folder in front, while the bare file name works.
    const std::string absolute = boost::filesystem::absolute(LANDWEAVE_SDK_TEST_BLOCKS).string();
    // Two good blocks stand before the bad entry in every case. The connection cases refer to
    // them, and two of the duplicate cases repeat their ids.
    const std::string source = BlockXml("MB_S", Library, "<Source><p>1</p></Source>") +
                               BlockXml("MB_K", Library, "<Sink><gain>1</gain></Sink>");
    struct Case
    {
        std::string blocks;
        std::string connections;
        int code;
        std::string message; // empty: only the code and a non-empty message count
    };
    // Code 1001 is raised for a library or type that cannot be found, 1002 for a connection naming
    // a block or port that is not there, and 1004 for missing elements and repeated ids. Messages
    // give the id after the prefix is cut: "XY_K" clashes with "MB_K" because both become K, and
    // the bare "S" becomes the empty id. In the last case both sides of the connection are
    // incomplete and the input side is reported.
    const Case cases[] = {
        {BlockXml("MB_u", Library, "<Nothing/>"), "", 1001,
         "Cannot find model block type 'Nothing' in model block library 'SdkTestBlocks.dll'."},
        {BlockXml("MB_c", Library, "<CompositeModelBlock/>"), "", 1001,
         "Cannot find model block type 'CompositeModelBlock' in model block library 'SdkTestBlocks.dll'."},
        {BlockXml("MB_u", "", "<Source/>"), "", 1001, ""},
        {BlockXml("MB_m", "Missing.dll", "<Source/>"), "", 1001, ""},
        {BlockXml("MB_f", "plugins/SdkTestBlocks.dll", "<Source/>"), "", 1001, ""},
        {BlockXml("MB_a", absolute, "<Source/>"), "", 1001, ""},
        {BlockXml("MB_e", Library, ""), "", 1004,
         "Missing type element in XML element 'modelBlock' of model block 'e'."},
        // A second block of an id could never be connected or found.
        {BlockXml("MB_S", Library, "<Source><p>2</p></Source>"), "", 1004, "Duplicate model block id 'S'."},
        {BlockXml("XY_K", "", "<CompositeModelBlock/>"), "", 1004, "Duplicate model block id 'K'."},
        {BlockXml("MB_L", "", "<CompositeModelBlock/>") + BlockXml("MB_L", Library, "<Sink/>"), "", 1004,
         "Duplicate model block id 'L'."},
        {"", ConnectionXml("MB_Q", "x", "MB_S", "y"), 1002, "Model block 'Q' does not exist."},
        {"", ConnectionXml("MB_K", "nope", "MB_S", "y"), 1002,
         "Model block 'K' does not have an input port 'nope'."},
        {"", ConnectionXml("MB_K", "x", "MB_R", "y"), 1002, "Model block 'R' does not exist."},
        {"", ConnectionXml("MB_K", "x", "MB_S", "x"), 1002,
         "Model block 'S' does not have an output port 'x'."},
        {"", ConnectionXml("MB_K", "x", "S", "y"), 1002, "Model block '' does not exist."},
        {"", "<connection><inputPort><modelBlock>MB_K</modelBlock><port>x</port></inputPort></connection>",
         1004, "Missing XML element 'connection/outputPort'."},
        {"", "<connection><inputPort><port>x</port></inputPort><outputPort/></connection>", 1004,
         "Missing XML element 'connection/inputPort/modelBlock'."},
    };
    for (const Case& c : cases)
    {
        const ParsedXml xml(CompositeXml(source + c.blocks, c.connections));
        Composite top("Top");
        try
        {
            top.OnRead(xml.Root());
            ADD_FAILURE() << "no error for " << c.blocks << c.connections;
        }
        catch (const HxLandweaveSDKException& e)
        {
            EXPECT_EQ(c.code, e.m_Code) << e.what();
            EXPECT_EQ("CompositeModelBlock", e.m_SourceFile);
            if (!c.message.empty())
                EXPECT_EQ(c.message, e.what());
            else
                EXPECT_NE("", std::string(e.what()));
        }
        // The blocks read before the bad entry stay in the composite.
        const std::vector<std::string> ids = Ids(top.GetChildModelBlocks());
        // The range below takes two elements, so a shorter list has to stop the test here. There
        // may be more than two, because a case can put a good block before its bad one, like the
        // first L.
        ASSERT_LE(2u, ids.size());
        EXPECT_EQ((std::vector<std::string>{"S", "K"}),
                  std::vector<std::string>(ids.begin(), ids.begin() + 2));
    }
}

TEST(HxCompositeModelBlock, ShowsUnconnectedInputsAndAllOutputsOfItsChildren)
{
    Composite composite("Top");
    auto* c = new TestBlock("C", {"a", "b"}, {"out1", "out2"});
    auto* d = new TestBlock("D", {"in"}, {"y"});
    composite.AddModelBlock(*c);
    composite.AddModelBlock(*d);
    // Recorded before the ports are made, because InitializeInputOutputPorts leaves out inputs
    // that a connection already feeds. The other way round, C.a would be shown as well.
    composite.AddModelConnection(Join(*c, "a", *d, "y"));
    composite.InitializeInputOutputPorts();
    EXPECT_EQ((std::vector<std::string>{"C.b", "D.in"}), Names(composite.GetInputPorts()));
    EXPECT_EQ((std::vector<std::string>{"C.out1", "C.out2", "D.y"}), Names(composite.GetOutputPorts()));
    // A patch port belongs to the composite, so its block name is Top, while its own name "C.b"
    // tells which child port lies behind it.
    EXPECT_EQ("Top", composite.GetInputPorts()[0]->GetModelBlockName());
    EXPECT_EQ(composite.GetInputPorts()[0], composite.GetInputPort("C.b"));
    EXPECT_EQ(composite.GetOutputPorts()[2], composite.GetOutputPort("D.y"));
    EXPECT_EQ(d->GetOutputPort("y"), GetInnermostOutputPort(composite.GetOutputPort("D.y")));

    // Disconnecting reaches the children's ports, through the patch ports as well.
    composite.GetModelConnections()[0].Connect();
    // Connecting the patch port reaches C's own b, as checked below. Input a has no patch port,
    // since the recorded connection joins it directly, so DisconnectInputPorts has to clear it
    // through the child.
    composite.GetInputPort("C.b")->Connect(*d->GetOutputPort("y"));
    EXPECT_NE(nullptr, c->GetInputPort("a")->OutputPort());
    EXPECT_NE(nullptr, c->GetInputPort("b")->OutputPort());
    composite.DisconnectInputPorts();
    EXPECT_EQ(nullptr, c->GetInputPort("a")->OutputPort());
    EXPECT_EQ(nullptr, c->GetInputPort("b")->OutputPort());

    EXPECT_STREQ("CompositeModelBlock", composite.GetTypeName());
    EXPECT_STREQ("", composite.GetLibraryName());
}

TEST(HxCompositeModelBlock, TurnsDependenciesOnInputsItConnectsIntoRelations)
{
    // A reads x (and, in a second case, also z); B publishes y.
    {
        Composite composite("Top");
        auto* a = new TestBlock("A", {"x"}, {});
        auto* b = new TestBlock("B", {}, {"y"});
        composite.AddModelBlock(*a);
        composite.AddModelBlock(*b);
        composite.AddModelConnection(Join(*a, "x", *b, "y"));
        // A dependency whose input is fed by one of the composite's connections becomes a
        // relation; the others are handed up for the parent to resolve. Here "A.v <-- A.x" and the
        // connection "A.x <-- B.y" together give "A.v <-- B.y".
        std::vector<HxInternalDependency> dependencies;
        std::vector<HxVariableRelation> relations;
        composite.AppendInternalDependenciesAndContainedVariableRelations(dependencies, relations);
        EXPECT_EQ(std::vector<std::string>{"A.v <-- B.y"}, Texts(relations));
        EXPECT_TRUE(dependencies.empty());
    }
    {
        // Without the connection the dependency stays for the parent.
        Composite composite("Top");
        composite.AddModelBlock(*new TestBlock("A", {"x"}, {}));
        composite.AddModelBlock(*new TestBlock("B", {}, {"y"}));
        std::vector<HxInternalDependency> dependencies;
        std::vector<HxVariableRelation> relations;
        composite.AppendInternalDependenciesAndContainedVariableRelations(dependencies, relations);
        EXPECT_EQ(std::vector<std::string>{"A.v <-- A.x"}, Texts(dependencies));
        EXPECT_TRUE(relations.empty());
    }
    {
        // Through a nested composite's patch ports, lagged, two inputs: the relation names the
        // innermost ports; dependencies are taken from the last to the first.
        Composite top("Top");
        auto* inner = new Composite("Inner");
        // The final true makes both dependencies lagged, and the "[-1]" must survive into the
        // relations.
        auto* a = new TestBlock("A", {"x", "z"}, {}, true);
        inner->AddModelBlock(*a);
        // Has to come before the joins below, which look up "A.x" and "A.z" among Inner's patch
        // ports.
        inner->InitializeInputOutputPorts();
        auto* producer = new Composite("P");
        auto* b = new TestBlock("B", {}, {"y", "w"});
        producer->AddModelBlock(*b);
        producer->InitializeInputOutputPorts();
        top.AddModelBlock(*inner);
        top.AddModelBlock(*producer);
        top.AddModelConnection(Join(*inner, "A.x", *producer, "B.y"));
        top.AddModelConnection(Join(*inner, "A.z", *b, "w"));

        std::vector<HxInternalDependency> dependencies;
        std::vector<HxVariableRelation> relations;
        inner->AppendInternalDependenciesAndContainedVariableRelations(dependencies, relations);
        EXPECT_EQ((std::vector<std::string>{"A.v <-- A.x[-1]", "A.v <-- A.z[-1]"}), Texts(dependencies));
        dependencies.clear();
        top.AppendInternalDependenciesAndContainedVariableRelations(dependencies, relations);
        EXPECT_EQ((std::vector<std::string>{"A.v <-- B.w[-1]", "A.v <-- B.y[-1]"}), Texts(relations));
        EXPECT_TRUE(dependencies.empty());
        EXPECT_EQ(b->GetOutputPort("y"), relations[1].GetOutputPort());
    }
}

TEST(HxCompositeModelBlock, CombiningAndMergingFollowPatchPorts)
{
    Composite inner("Inner");
    auto* a = new TestBlock("A", {"x"}, {});
    inner.AddModelBlock(*a);
    inner.InitializeInputOutputPorts();
    TestBlock b("B", {}, {"y"});
    // Built by hand as v of A depending on A's own x, without lag. Variable v is at index 0
    // because TestBlock declares it first.
    const HxInternalDependency dependency(a, a->GetVariables()[0].variable, a->GetInputPort("x"), false);

    // The connection names Inner's patch port and the dependency names the port behind it. They
    // fit only once the patch port is followed to that inner port.
    const HxModelConnection throughPatch(inner.GetInputPort("A.x"), b.GetOutputPort("y"));
    EXPECT_TRUE(CanBeCombined(throughPatch, dependency));
    EXPECT_EQ("A.v <-- B.y", Combine(throughPatch, dependency).AsStr());
    EXPECT_FALSE(CanBeMerged(throughPatch, dependency)); // an output port that is no input port

    // A port that passes its input on: the dependency is followed up to what feeds it.
    class PassOn : public HxInputPortBase, public HxOutputPortBase
    {
    public:
        // HxPort is a virtual base of the two port classes, so this most derived class has to
        // construct it itself; any HxPort arguments the bases pass are ignored.
        explicit PassOn(const HxModelBlock& block)
            : HxPort(block, "pass"), HxInputPortBase(block, "pass"),
              HxOutputPortBase(block, "pass", Transitory)
        {
        }
        void Connect(const HxOutputPortBase&) override {}
        void Disconnect() override {}
        const HxOutputPortBase* OutputPort() const override { return nullptr; }
        std::vector<HxMapElement*> CreateMapElements() const override { return {}; }
    };
    PassOn pass(b);
    const HxModelConnection toPass(a->GetInputPort("x"), &pass);
    // Merge rewrites its second argument in place, so it works on a copy of the dependency.
    HxInternalDependency followed = dependency;
    // PassOn is an input port as well as an output port, so the dependency can move one step back:
    // from "A.v <-- A.x", with x fed by pass, to "A.v <-- B.pass".
    EXPECT_TRUE(CanBeMerged(toPass, followed));
    Merge(toPass, followed);
    EXPECT_EQ(&pass, followed.GetInputPort());
    EXPECT_EQ("A.v <-- B.pass", followed.AsStr());
}

TEST(HxCompositeModelBlock, FindsBlocksDepthFirstAndListsItsSubtree)
{
    Composite top("Top");
    auto* first = new Composite("First");
    // This X and the child X added to Top further down share an id, which is allowed because they
    // have different parents.
    auto* grandchild = new TestBlock("X", {}, {"y"});
    auto* other = new TestBlock("Y", {"in"}, {});
    first->AddModelBlock(*grandchild);
    first->AddModelBlock(*other);
    first->AddModelConnection(Join(*other, "in", *grandchild, "y"));
    auto* child = new TestBlock("X", {"x"}, {});
    top.AddModelBlock(*first);
    top.AddModelBlock(*child);
    top.AddModelConnection(Join(*child, "x", *grandchild, "y"));

    // First is added before the other X and its subtree is searched first, so the deeper block
    // wins. Swapping the two AddModelBlock calls on top would change the answer.
    EXPECT_EQ(grandchild, top.FindModelBlock("X"));
    EXPECT_EQ(first, static_cast<const Composite&>(top).FindModelBlock("First"));
    // The search covers what is inside the composite, not the composite itself, and ids are
    // case-sensitive.
    EXPECT_EQ(nullptr, top.FindModelBlock("Top"));
    EXPECT_EQ(nullptr, top.FindModelBlock("x"));

    std::vector<HxElementaryModelBlock*> blocks;
    static_cast<HxModelBlock&>(top).AppendContainedModelBlocks(blocks);
    EXPECT_EQ((std::vector<HxElementaryModelBlock*>{grandchild, other, child}), blocks);
    std::vector<HxModelConnection> connections;
    top.AppendContainedModelConnections(connections);
    EXPECT_EQ((std::vector<std::string>{"X.x <-- X.y", "Y.in <-- X.y"}), Texts(connections));
}

TEST(HxCompositeModelBlock, RemovesAndReplacesChildrenAndConnections)
{
    Composite composite("Top");
    auto* a = new TestBlock("A", {"x"}, {});
    auto* b = new TestBlock("B", {}, {"y"});
    composite.AddModelBlock(*a);
    composite.AddModelBlock(*b);
    // Ports are made while A.x is still unconnected, so its patch port exists and the comparison
    // below can use it.
    composite.InitializeInputOutputPorts();
    composite.AddModelConnection(Join(*a, "x", *b, "y"));

    // Connections are equal when they join the same innermost ports.
    EXPECT_TRUE(HxModelConnection(composite.GetInputPort("A.x"), b->GetOutputPort("y")) ==
                composite.GetModelConnections()[0]);
    TestBlock c("C", {}, {"y"});
    // The port of c has the same name y but is another object on a block outside the composite, so
    // nothing matches and nothing is removed.
    EXPECT_FALSE(composite.RemoveModelConnection(Join(*a, "x", c, "y")));
    EXPECT_TRUE(composite.RemoveModelConnection(
        HxModelConnection(composite.GetInputPort("A.x"), b->GetOutputPort("y"))));
    EXPECT_TRUE(composite.GetModelConnections().empty());

    TestBlock stranger("S", {}, {});
    std::unique_ptr<HxModelBlock> replacement(new TestBlock("R", {}, {}));
    // A refused replacement must leave the new block without a parent, since the unique_ptr still
    // owns it.
    EXPECT_FALSE(composite.ReplaceModelBlock(stranger, *replacement));
    EXPECT_EQ(nullptr, replacement->GetParent());
    EXPECT_FALSE(composite.RemoveModelBlock(stranger));

    ASSERT_TRUE(composite.ReplaceModelBlock(*a, *replacement));
    std::unique_ptr<HxModelBlock> old(a); // the caller owns the replaced block again
    EXPECT_EQ(nullptr, old->GetParent());
    EXPECT_EQ(&composite, replacement->GetParent());
    EXPECT_EQ((std::vector<std::string>{"R", "B"}), Ids(composite.GetChildModelBlocks()));
    // After the swap the composite owns R, so the unique_ptr has to let go or R would be deleted
    // twice.
    HxModelBlock* kept = replacement.release();

    ASSERT_TRUE(composite.RemoveModelBlock(*kept));
    // Removing hands ownership back, so the test must take it up or the block leaks.
    std::unique_ptr<HxModelBlock> removed(kept);
    EXPECT_EQ(nullptr, removed->GetParent());
    EXPECT_EQ(std::vector<std::string>{"B"}, Ids(composite.GetChildModelBlocks()));

    // Clear deletes the children and the patch ports.
    std::vector<std::string> destroyed;
    // The handlers write into a local vector that is gone before the composite is, so the ports
    // have to be destroyed by Clear within the test.
    b->GetOutputPort("y")->m_Destroyed.connect(
        [&destroyed](const HxOutputPortBase& port)
        { destroyed.push_back(port.GetModelBlockName() + "." + port.GetName()); });
    composite.GetOutputPort("B.y")->m_Destroyed.connect(
        [&destroyed](const HxOutputPortBase& port)
        { destroyed.push_back(port.GetModelBlockName() + "." + port.GetName()); });
    // After this call b points to a deleted block and must not be used.
    composite.Clear();
    // Patch ports go first, so this one does not outlive the child port it stands for.
    EXPECT_EQ((std::vector<std::string>{"Top.B.y", "B.y"}), destroyed);
    EXPECT_TRUE(composite.GetChildModelBlocks().empty());
    EXPECT_TRUE(composite.GetInputPorts().empty());
    EXPECT_TRUE(composite.GetOutputPorts().empty());
}

} // namespace HxCompositeModelBlockTests
