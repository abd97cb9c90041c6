/*
 * Exercises parameters and transitory variables as members of a model block: declaring one
 * registers it with the block, which then drives it through XML, copying, comparison, external
 * file names and ports. A parameter takes part in all of these as far as its port selection
 * allows, while a transitory variable only offers an output port and refuses the rest. The tests
 * work both on the variable itself and through the block, because the block adds the XML id to
 * file descriptions and turns errors of a variable into its own answers. Mementos made from
 * interface ports are held to the same file rules.
 */
#include "LandweaveSDK/HxParam.h"
#include "LandweaveLib/HxException.h"
#include "LandweaveSDK/HxTransitoryVar.h"

#include "LandweaveTestSupport.h"
#include "ParamTestTypes.h"
#include "SdkTestTypes.h"

#include <gtest/gtest.h>
#include <xercesc/dom/DOMElement.hpp>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace HxParamTests
{

using LandweaveLib::File::HxFileName;
using LandweaveLib::File::HxFileNameCollection;
using LandweaveTest::XmlDocument;
using ParamTest::FileValue;
using ParamTest::TestBlock;

namespace
{

using IntTable = std::vector<std::vector<int>>;

/// Declares one variable of every kind, in an order that mixes the kinds and the port selections.
class MixedBlock : public TestBlock
{
public:
    explicit MixedBlock(const std::string& id = "Mixed") : TestBlock(id) {}

    // The defaults are part of the tests: expected XML and unchanged values below are spelled out
    // from them.
    HxParam<int> count{"Count", *this, OutputPort, InterfacePort, 3};
    HxTransitoryVar<double> rate{"Rate", *this, 0.5};
    // Spaces at both ends and inside show that text is written without trimming.
    HxParam<std::string> name{"Name", *this, NoOutputPort, InterfacePort, " a b "};
    HxParam<std::vector<double>> weights{"Weights", *this, OutputPort, NoInterfacePort, {1.0, 2.5}};
    // Rows of different length, so that nothing can rely on a rectangular table.
    HxParam<IntTable> matrix{"Matrix", *this, OutputPort, InterfacePort, {{1, 2}, {3}}};
};

// Steps through element siblings only, so text nodes between elements are not counted, and
// converts each DOM tag name to a std::string.
std::vector<std::string> ChildNames(const xercesc::DOMElement* element)
{
    std::vector<std::string> names;
    for (const xercesc::DOMElement* child = element->getFirstElementChild(); child != nullptr;
         child = child->getNextElementSibling())
        names.push_back(HxLocalString(child->getTagName()).GetLocalFormAsStlString());
    return names;
}

// A template because the block hands out output and interface ports as lists of different pointer
// types; both have GetName().
template <class Port> std::vector<std::string> PortNames(const std::vector<Port*>& ports)
{
    std::vector<std::string> names;
    for (const Port* port : ports)
        names.push_back(port->GetName());
    return names;
}

/// Whether two parameters holding `a` and `b` are equal, asked both ways.
template <class T> bool ParamsEqual(const T& a, const T& b)
{
    // Declared before the parameters, so that it outlives them.
    TestBlock block("b");
    HxParam<T> first("First", block, NoOutputPort, NoInterfacePort, a);
    HxParam<T> second("Second", block, NoOutputPort, NoInterfacePort, b);
    const bool equal = first.IsEqual(second);
    // An asymmetric answer is reported as a failure of the calling test, but the helper goes on
    // and returns the first answer.
    EXPECT_EQ(equal, second.IsEqual(first));
    return equal;
}

} // namespace

TEST(HxParam, DeclarationOrderIsTheOrderOfVariablesPortsAndElements)
{
    LandweaveTest::EnsureXmlPlatform();
    MixedBlock block;

    std::vector<std::string> ids;
    std::vector<bool> stored;
    // An entry's stored flag separates parameters from transitory variables: only Rate has it
    // unset.
    for (const HxElementaryModelBlock::VariableEntry& entry : block.GetVariables())
    {
        ids.push_back(entry.variable->GetXmlID());
        stored.push_back(entry.stored);
        EXPECT_FALSE(entry.timed);
    }
    EXPECT_EQ((std::vector<std::string>{"Count", "Rate", "Name", "Weights", "Matrix"}), ids);
    EXPECT_EQ((std::vector<bool>{true, false, true, true, true}), stored);
    // The block keeps the address of the member itself, so a variable has to stay in place as long
    // as its block uses it.
    EXPECT_EQ(&block.count, block.GetVariables()[0].variable);

    // Rate has an output port although its declaration selects none, and Name is missing because
    // it asked for NoOutputPort.
    EXPECT_EQ((std::vector<std::string>{"Count", "Rate", "Weights", "Matrix"}),
              PortNames(block.GetOutputPorts()));
    std::vector<HxVarType> types;
    for (const HxOutputPortBase* port : block.GetOutputPorts())
        types.push_back(port->GetVarType());
    EXPECT_EQ((std::vector<HxVarType>{Parameter, Transitory, Parameter, Parameter}), types);

    EXPECT_EQ((std::vector<std::string>{"Count", "Name", "Matrix"}), PortNames(block.GetInterfacePorts()));
    // Asking for a port that a variable does not have gives null, not an exception.
    EXPECT_EQ(nullptr, block.GetInterfacePort("Weights"));
    EXPECT_EQ(nullptr, block.GetInterfacePort("Rate"));
    EXPECT_EQ(nullptr, block.GetOutputPort("Name"));

    // The transitory variable writes nothing; the others write their elements in declaration order.
    XmlDocument doc;
    block.OnWrite(doc.Root());
    EXPECT_EQ((std::vector<std::string>{"Count", "Name", "Weights", "Matrix"}), ChildNames(doc.Root()));
    // A list becomes a vector element with one elem per item, and a nested list repeats this
    // inside each elem. The double 1.0 is written as 1.
    EXPECT_EQ("<root><Count>3</Count><Name> a b </Name>"
              "<Weights><vector><elem>1</elem><elem>2.5</elem></vector></Weights>"
              "<Matrix><vector><elem><vector><elem>1</elem><elem>2</elem></vector></elem>"
              "<elem><vector><elem>3</elem></vector></elem></vector></Matrix></root>",
              doc.Serialise());
}

TEST(HxParam, ReadsWhatItWroteAlsoWithoutOutputPort)
{
    LandweaveTest::EnsureXmlPlatform();
    // The values set below differ from the defaults and cover a negative number, an empty text, an
    // empty list and an empty row inside a table.
    MixedBlock written;
    written.count.GetValue() = -4;
    written.name.GetValue() = "";
    written.weights.GetValue() = {};
    written.matrix.GetValue() = {{}, {7, 8, 9}};
    XmlDocument doc;
    written.OnWrite(doc.Root());

    MixedBlock read("Other");
    // The document has no Rate element and the default is 0.5, so 9.0 survives only if reading
    // leaves the transitory variable alone.
    read.rate.GetValue() = 9.0;
    read.OnRead(doc.Root());
    EXPECT_EQ(-4, read.count.GetValue());
    EXPECT_EQ("", read.name.GetValue());
    EXPECT_TRUE(read.weights.GetValue().empty());
    EXPECT_EQ((IntTable{{}, {7, 8, 9}}), read.matrix.GetValue());
    EXPECT_EQ(9.0, read.rate.GetValue());
    // Rate must not be among these pairs, since a transitory variable answers false to every
    // comparison, even with itself.
    for (const auto& [id, equal] : read.CompareParameterValues(written))
        EXPECT_TRUE(equal) << id;

    // A value that does not parse is the block's error for that variable.
    XmlDocument bad;
    bad.AddChild(bad.Root(), "Count", "many");
    bad.AddChild(bad.Root(), "Name", "x");
    try
    {
        read.OnRead(bad.Root());
        FAIL() << "no error";
    }
    catch (const HxException& e)
    {
        // The message names both the variable and the reading block, so a bad value can be found
        // in a large model.
        EXPECT_EQ(1006, e.m_Code);
        EXPECT_NE(std::string::npos, std::string(e.what()).find("'Count' in model block 'Other'"));
    }
}

TEST(HxTransitoryVar, IsNeitherStoredNorComparedNorCopied)
{
    LandweaveTest::EnsureXmlPlatform();
    TestBlock block("b");
    HxTransitoryVar<int> result("Result", block, 5);
    HxParam<int> parameter("Parameter", block, OutputPort, InterfacePort, 5);

    EXPECT_EQ(Transitory, result.GetVarType());
    EXPECT_EQ(Parameter, parameter.GetVarType());
    XmlDocument doc;
    // The element bears the variable's name and a number that would parse, so the refusal to read
    // comes from the kind of variable and not from bad input.
    xercesc::DOMElement* element = doc.AddChild(doc.Root(), "Result", std::string("6"));
    EXPECT_FALSE(result.OnRead(element));
    EXPECT_FALSE(result.OnWrite(element));
    EXPECT_EQ(5, result.GetValue());
    // The text is still 6, not the variable's 5: the refused write left the element untouched.
    EXPECT_EQ("<root><Result>6</Result></root>", doc.Serialise());
    // Neither identity nor an equal value helps: the variable is unequal to itself and to a
    // parameter that also holds 5.
    EXPECT_FALSE(result.IsEqual(result));
    EXPECT_FALSE(result.IsEqual(parameter));
    EXPECT_EQ(0, result.GetExternalFileNames().GetCount());

    // Has the same value type as the target, so only its being transitory can make the copy fail.
    HxTransitoryVar<int> other("Other", block, 1);
    try
    {
        result.CopyValue(other);
        FAIL() << "copied";
    }
    catch (const std::logic_error& e)
    {
        EXPECT_STREQ("Transitory variable is not a parameter.", e.what());
    }
    // The refusal is the same for a parameter as source, and the value stays 5.
    EXPECT_THROW(result.CopyValue(parameter), std::logic_error);
    EXPECT_EQ(5, result.GetValue());
    EXPECT_EQ(nullptr, block.GetInterfacePort("Result"));
}

TEST(HxParam, CopiesOnlyParametersOfItsOwnValueType)
{
    TestBlock block("b");
    HxParam<int> target("Target", block, OutputPort, NoInterfacePort, 1);
    HxParam<int> source("Source", block, NoOutputPort, NoInterfacePort, 2);
    HxParam<double> otherType("Double", block, NoOutputPort, NoInterfacePort, 3.0);
    HxTransitoryVar<int> transitory("Transitory", block, 4);

    // No conversion is tried, though 3.0 would fit an int. The check after each throw shows that a
    // refused copy leaves the target's value as it was.
    EXPECT_THROW(target.CopyValue(otherType), std::bad_cast);
    EXPECT_EQ(1, target.GetValue());
    // The value type matches here, but the source is not a parameter.
    EXPECT_THROW(target.CopyValue(transitory), std::bad_cast);
    EXPECT_EQ(1, target.GetValue());
    EXPECT_TRUE(target.CopyValue(source));
    EXPECT_EQ(2, target.GetValue());

    // A list takes the source's length, shorter or longer.
    HxParam<IntTable> table("Table", block, OutputPort, NoInterfacePort, {{1}, {2, 3}, {4}});
    // The table has three rows, so the first copy must drop rows and the second must add some.
    // Rows left over from the longer value would show in the comparison.
    HxParam<IntTable> shorter("Shorter", block, OutputPort, NoInterfacePort, {{5, 6}});
    HxParam<IntTable> longer("Longer", block, OutputPort, NoInterfacePort, {{7}, {}, {8}, {9, 10}});
    table.CopyValue(shorter);
    EXPECT_EQ((IntTable{{5, 6}}), table.GetValue());
    table.CopyValue(longer);
    EXPECT_EQ((IntTable{{7}, {}, {8}, {9, 10}}), table.GetValue());
    // Changes the source after the copy: its 9 becomes 0 while the table keeps 9, so the rows are
    // not shared.
    longer.GetValue()[3][0] = 0;
    EXPECT_EQ(9, table.GetValue()[3][0]);
}

TEST(HxParam, BlocksCopyParametersByXmlId)
{
    MixedBlock target("Target");
    MixedBlock source("Source");
    source.matrix.GetValue() = {{4}};
    // Differs from the target's default of 0.5, so a copy that slipped through would show in the
    // last check.
    source.rate.GetValue() = 2.0;
    EXPECT_TRUE(target.CopyParameterValue(source, "Matrix"));
    EXPECT_EQ((IntTable{{4}}), target.matrix.GetValue());
    // The block answers false where the variable refuses.
    EXPECT_FALSE(target.CopyParameterValue(source, "Rate"));
    EXPECT_EQ(0.5, target.rate.GetValue());
}

TEST(HxParam, EqualityFollowsTheValueType)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(ParamsEqual(3, 3));
    EXPECT_FALSE(ParamsEqual(3, -3));
    EXPECT_TRUE(ParamsEqual(true, true));
    EXPECT_FALSE(ParamsEqual(true, false));
    EXPECT_TRUE(ParamsEqual(std::string("Forest"), std::string("Forest")));
    EXPECT_FALSE(ParamsEqual(std::string("Forest"), std::string("forest")));
    EXPECT_FALSE(ParamsEqual(std::string("Forest"), std::string("Forest ")));
    EXPECT_TRUE(ParamsEqual(HxFileName("/data/a.asc"), HxFileName("/data/a.asc")));
    EXPECT_FALSE(ParamsEqual(HxFileName("/data/a.asc"), HxFileName("/data/b.asc")));
    EXPECT_TRUE(ParamsEqual(std::vector<double>{0.1, 2}, std::vector<double>{0.1, 2}));
    EXPECT_FALSE(ParamsEqual(std::vector<double>{0.1, 2}, std::vector<double>{0.1}));
    // One NaN item is enough to make two lists unequal, although the lengths and the other items
    // agree.
    EXPECT_FALSE(ParamsEqual(std::vector<double>{0.1, nan}, std::vector<double>{0.1, nan}));
    // Zero and negative zero are equal as numbers, though their bits differ, so comparing memory
    // would give the wrong answer.
    EXPECT_TRUE(ParamsEqual(std::vector<double>{0.0}, std::vector<double>{-0.0}));
    EXPECT_TRUE(ParamsEqual(IntTable{{1, 2}, {}}, IntTable{{1, 2}, {}}));
    // Both tables have two rows and hold 1 and 2 in the same order; only the split into rows
    // differs, and that counts.
    EXPECT_FALSE(ParamsEqual(IntTable{{1, 2}, {}}, IntTable{{1}, {2}}));
    // An empty row at the end is still a row.
    EXPECT_FALSE(ParamsEqual(IntTable{{1, 2}}, IntTable{{1, 2}, {}}));
    using DoubleTable = std::vector<std::vector<double>>;
    EXPECT_TRUE(ParamsEqual(DoubleTable{{0.5}, {1, 2}}, DoubleTable{{0.5}, {1, 2}}));
    EXPECT_FALSE(ParamsEqual(DoubleTable{{0.5}, {1, 2}}, DoubleTable{{0.5}, {1, 3}}));
    EXPECT_TRUE(ParamsEqual(std::vector<std::string>{"a", ""}, std::vector<std::string>{"a", ""}));
    EXPECT_FALSE(ParamsEqual(std::vector<std::string>{"a", ""}, std::vector<std::string>{"", "a"}));

    // A list holding a NaN is not even equal to itself.
    TestBlock block("b");
    HxParam<std::vector<double>> withNan("WithNan", block, OutputPort, NoInterfacePort, {nan});
    EXPECT_FALSE(withNan.IsEqual(withNan));
    // A variable of another value type holds no equal value.
    HxParam<double> scalar("Scalar", block, OutputPort, NoInterfacePort, 1.0);
    HxParam<int> integer("Integer", block, OutputPort, NoInterfacePort, 1);
    // 1 and 1.0 would be equal as numbers, but the value types differ and that decides.
    EXPECT_FALSE(integer.IsEqual(scalar));
}

TEST(HxParam, ExternalFilesOfNestedListsCarryIdAndIndices)
{
    using Maps = std::vector<std::vector<FileValue>>;
    TestBlock block("b");
    // The empty middle row shows that indices are positions and not a running count: the file
    // after it is under row 2, not row 1.
    HxParam<Maps> maps("Maps", block, OutputPort, InterfacePort,
                       Maps{{FileValue{HxFileName("/d/a.asc")}, FileValue{HxFileName("/d/b.asc")}},
                            {},
                            {FileValue{HxFileName("/d/c.asc")}}});
    HxParam<HxFileName> fileName("Land", block, OutputPort, InterfacePort, HxFileName("/d/land.asc"));
    HxParam<std::vector<int>> empty("Empty", block, OutputPort, InterfacePort, {});

    const HxFileNameCollection files = block.GetExternalFileNames();
    // Only Maps contributes, though three parameters are declared in the block. The lines below
    // index the collection, so a wrong count ends the test.
    ASSERT_EQ(3, files.GetCount());
    // A description joins the variable's XML id, the index at each list level and the item's own
    // key with underscores.
    EXPECT_EQ("Maps_0_0_map", files.GetDescription(0));
    EXPECT_EQ("Maps_0_1_map", files.GetDescription(1));
    EXPECT_EQ("Maps_2_0_map", files.GetDescription(2));
    EXPECT_EQ(HxFileName("/d/b.asc"), files.GetFileName(1));
    // A file-name parameter does not report its own file; an empty list reports nothing and takes
    // nothing.
    EXPECT_EQ(0, fileName.GetExternalFileNames().GetCount());
    EXPECT_EQ(0, empty.GetExternalFileNames().GetCount());
    EXPECT_FALSE(empty.SetExternalFileNames(files));
    EXPECT_FALSE(fileName.SetExternalFileNames(HxFileNameCollection("map", HxFileName("/e/x.asc"))));

    // New files reach the right item, and the block has the interface port refreshed.
    HxFileNameCollection changed = files;
    // Only the second file gets a new name; the other two are offered again unchanged and must
    // stay where they are.
    changed.SetFileName(1, HxFileName("/e/b2.asc"));
    SdkTest::RecordingMediator mediator;
    block.SetExternalFileNames(changed, mediator);
    EXPECT_EQ(HxFileName("/d/a.asc"), maps.GetValue()[0][0].file);
    EXPECT_EQ(HxFileName("/e/b2.asc"), maps.GetValue()[0][1].file);
    EXPECT_EQ(HxFileName("/d/c.asc"), maps.GetValue()[2][0].file);
    // Only the variable whose files changed is refreshed; Land and Empty are not.
    EXPECT_EQ((std::vector<std::string>{"Maps"}), mediator.initialised);
    auto* port = dynamic_cast<HxParamInterfacePort<Maps>*>(block.GetInterfacePort("Maps"));
    ASSERT_NE(nullptr, port);
    // The port gives out its own value, so this shows that the refresh carried the new name over
    // from the parameter.
    EXPECT_EQ(HxFileName("/e/b2.asc"), port->GetValue()[0][1].file);

    // Offering the same files again changes nothing.
    EXPECT_FALSE(maps.SetExternalFileNames(changed.GetPrefixedFiles("Maps_")));

    // A memento of the parameter follows the same rules, without the XML id.
    std::unique_ptr<HxVarMemento> memento(port->CreateMemento());
    const HxFileNameCollection mementoFiles = memento->GetExternalFileNames();
    ASSERT_EQ(3, mementoFiles.GetCount());
    EXPECT_EQ("0_1_map", mementoFiles.GetDescription(1));
    EXPECT_EQ("2_0_map", mementoFiles.GetDescription(2));
    // A collection may name just some of the items. True means that something changed.
    EXPECT_TRUE(memento->SetExternalFileNames(HxFileNameCollection("2_0_map", HxFileName("/f/c.asc"))));
    EXPECT_EQ(HxFileName("/f/c.asc"), dynamic_cast<HxParamMemento<Maps>&>(*memento).GetValue()[2][0].file);
    // There is no row 9: the key is ignored and the list is not extended to make room for it.
    EXPECT_FALSE(memento->SetExternalFileNames(HxFileNameCollection("9_0_map", HxFileName("/f/x.asc"))));
}

} // namespace HxParamTests
