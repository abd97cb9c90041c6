/*
 * Tests one elementary model block in isolation: stepping of calculation times, registration and
 * lookup of variables and ports, XML, external file names, dependencies and the exchange with the
 * user interface. A test typically builds a Block, registers IntVar variables and input ports with
 * it, calls one operation, and then reads what the variables, ports or a RecordingMediator noted
 * down. The block refers to the registered variables by pointer, so they have to stay alive while
 * it is used. Failures are provoked by switches on a variable, such as failRead or throwOnCopy,
 * and are checked down to the code and the full message.
 */
#include "LandweaveSDK/HxElementaryModelBlock.h"
#include "LandweaveSDK/HxInternalDependency.h"
#include "LandweaveSDK/HxLandweaveSDKException.h"
#include "LandweaveSDK/HxVariableRelation.h"
#include "LandweaveTestSupport.h"
#include "SdkTestTypes.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <gtest/gtest.h>

#include <limits>

namespace HxModelBlockTests
{

using boost::posix_time::ptime;
using boost::posix_time::time_from_string;
using LandweaveLib::File::HxFileName;
using LandweaveLib::File::HxFileNameCollection;
using LandweaveTest::XmlDocument;
using SdkTest::Block;
using SdkTest::IntVar;

namespace
{
// Parses text such as "2010-12-05 14:30:00". A fraction after the seconds is kept, which the row
// one microsecond before midnight depends on.
ptime T(const char* text)
{
    return time_from_string(text);
}

// One row of the table below: next is strictly later than time, while last is the latest boundary
// that is not later than time, so it may equal it.
struct TimeCase
{
    const char* time;
    ECalculationInterval interval;
    const char* next;
    const char* last;
};
} // namespace

TEST(HxElementaryModelBlock, CalculationTimesStepByInterval)
{
    // Results are calendar boundaries, not the given time plus an interval. Monthly from
    // 2010-01-31 12:00 gives 1 February, where adding a month would land at the end of February.
    // Other rows cross several fields at once: the hour after 2010-03-31 23:45 is 1 April 00:00,
    // and the day after 2012-02-28 is the leap day.
    const TimeCase cases[] = {
        {"2010-12-05 14:30:00", Yearly, "2011-01-01 00:00:00", "2010-01-01 00:00:00"},
        {"2010-12-05 14:30:00", Monthly, "2011-01-01 00:00:00", "2010-12-01 00:00:00"},
        {"2010-12-05 14:30:00", Daily, "2010-12-06 00:00:00", "2010-12-05 00:00:00"},
        {"2010-12-05 14:30:00", Hourly, "2010-12-05 15:00:00", "2010-12-05 14:00:00"},
        {"2010-03-31 23:45:00", Hourly, "2010-04-01 00:00:00", "2010-03-31 23:00:00"},
        {"2010-01-01 00:00:00", Yearly, "2011-01-01 00:00:00", "2010-01-01 00:00:00"},
        // On a moment: the next one follows, the last one is the moment itself.
        {"2010-05-01 00:00:00", Monthly, "2010-06-01 00:00:00", "2010-05-01 00:00:00"},
        {"2010-01-31 12:00:00", Monthly, "2010-02-01 00:00:00", "2010-01-01 00:00:00"},
        {"2012-02-28 23:59:59.999999", Daily, "2012-02-29 00:00:00", "2012-02-28 00:00:00"},
        {"2010-12-31 23:00:00", Hourly, "2011-01-01 00:00:00", "2010-12-31 23:00:00"},
        {"2010-07-04 09:00:00", Hourly, "2010-07-04 10:00:00", "2010-07-04 09:00:00"},
    };
    for (const TimeCase& c : cases)
    {
        // The rows share the same expectations, so the trace tells which row failed. The interval
        // appears as its number.
        SCOPED_TRACE(std::string(c.time) + " interval " + std::to_string(c.interval));
        EXPECT_EQ(T(c.next), HxElementaryModelBlock::ComputeNextTime(T(c.time), c.interval));
        EXPECT_EQ(T(c.last), HxElementaryModelBlock::ComputeLastTime(T(c.time), c.interval));
        // The block's own operations use its interval.
        const Block block("b", c.interval);
        EXPECT_EQ(T(c.next), block.ComputeNextTime(T(c.time)));
        EXPECT_EQ(T(c.last), block.ComputeLastTime(T(c.time)));
    }
}

TEST(HxElementaryModelBlock, UnknownIntervalsAndSpecialTimesGiveNotADateTime)
{
    // The cast makes an interval for which there is no stepping rule. The answer is then
    // not_a_date_time instead of an exception, from the static functions and from a block built
    // with that interval alike.
    const ECalculationInterval seven = static_cast<ECalculationInterval>(7);
    EXPECT_TRUE(HxElementaryModelBlock::ComputeNextTime(T("2010-12-05 14:30:00"), seven).is_not_a_date_time());
    EXPECT_TRUE(HxElementaryModelBlock::ComputeLastTime(T("2010-12-05 14:30:00"), seven).is_not_a_date_time());
    EXPECT_TRUE(Block("b", seven).ComputeNextTime(T("2010-12-05 14:30:00")).is_not_a_date_time());
    // A default-constructed ptime is itself not_a_date_time, and it has to come back as such.
    EXPECT_TRUE(HxElementaryModelBlock::ComputeNextTime(ptime(), Yearly).is_not_a_date_time());
    EXPECT_TRUE(HxElementaryModelBlock::ComputeLastTime(ptime(), Hourly).is_not_a_date_time());
    // Beyond the last year the date library knows, it raises its range error.
    EXPECT_THROW(HxElementaryModelBlock::ComputeNextTime(T("9999-06-01 00:00:00"), Yearly), std::out_of_range);
    // Asked again, after an answer for the same interval, it raises the error again.
    EXPECT_EQ(T("2011-01-01 00:00:00"),
              HxElementaryModelBlock::ComputeNextTime(T("2010-06-01 00:00:00"), Yearly));
    // The next year after 9999 would be 10000, which the date library cannot hold. The 2010 call
    // just before uses the same interval, so an answer remembered from it and handed out here
    // would give 2011 instead of the error.
    EXPECT_THROW(HxElementaryModelBlock::ComputeNextTime(T("9999-06-01 00:00:00"), Yearly),
                 std::out_of_range);
}

TEST(HxElementaryModelBlock, StartsEmptyAndAnswersTheDefaultsOfEveryBlock)
{
    // The block is in no composite, hence the null parent, and nothing is declared, hence empty
    // containers rather than errors from the getters.
    Block block("Land", Monthly);
    EXPECT_EQ("Land", block.GetXmlID());
    EXPECT_EQ(nullptr, block.GetParent());
    EXPECT_EQ(Monthly, block.GetCalculationInterval());
    EXPECT_TRUE(block.GetInputPorts().empty());
    EXPECT_TRUE(block.GetOutputPorts().empty());
    EXPECT_TRUE(block.GetInterfacePorts().empty());
    EXPECT_TRUE(block.GetVariables().empty());
    EXPECT_TRUE(block.GetMaps().empty());
    EXPECT_FALSE(block.HasTextOutput());
    EXPECT_TRUE(block.GetTextOutputHeaderNames().empty());
    EXPECT_TRUE(block.GetTextOutputHeaders().empty());
    EXPECT_TRUE(block.GetTextOutputData().empty());

    // An elementary block appends itself to the caller's list, so code that gathers blocks can
    // make the same call on it as on a composite.
    std::vector<HxElementaryModelBlock*> blocks;
    block.AppendContainedModelBlocks(blocks);
    EXPECT_EQ(std::vector<HxElementaryModelBlock*>{&block}, blocks);
}

TEST(HxElementaryModelBlock, RegistersVariablesAndPortsInDeclarationOrder)
{
    Block block("b");
    IntVar a("a", Parameter), t("t", Transitory), s("s", StatelessTransitory);
    // The flags of Declare are, in this order, stored, output port and interface port, the last
    // being off when left out. Here a gets all three, t only an output port and s none, yet each
    // of them is listed among the variables.
    block.Declare(a, true, true, true);
    block.Declare(t, false, true);
    block.Declare(s, false, false);
    // Creating an input port with its block and then registering it must give one entry in the
    // block's list, in the order of registration.
    SdkTest::InputPort in1(block, "in1"), in2(block, "in2");
    block.RegisterInputPort(in1);
    block.RegisterInputPort(in2);

    ASSERT_EQ(3u, block.GetVariables().size());
    EXPECT_EQ(&a, block.GetVariables()[0].variable);
    EXPECT_TRUE(block.GetVariables()[0].stored);
    EXPECT_EQ(&s, block.GetVariables()[2].variable);
    ASSERT_EQ(2u, block.GetOutputPorts().size());
    EXPECT_EQ("a", block.GetOutputPorts()[0]->GetName());
    EXPECT_EQ(Parameter, block.GetOutputPorts()[0]->GetVarType());
    EXPECT_EQ("t", block.GetOutputPorts()[1]->GetName());
    EXPECT_EQ(std::vector<HxInputPortBase*>({&in1, &in2}), block.GetInputPorts());
    ASSERT_EQ(1u, block.GetInterfacePorts().size());
    EXPECT_EQ("b", block.GetInterfacePorts()[0]->GetModelBlockName());
}

TEST(HxModelBlock, PortLookupIsExactInCaseAndLength)
{
    Block block("b");
    // The names are picked to catch loose comparison: "Mapx" begins with "Map", and the third
    // variable repeats "Map" exactly.
    IntVar map("Map", Transitory), other("Mapx", Transitory), second("Map", Parameter);
    block.Declare(map, false, true);
    block.Declare(other, false, true);
    // This adds a second output port called "Map" behind the first one, and the block's only
    // interface port. The output lookup must still return index 0.
    block.Declare(second, true, true, true);
    SdkTest::InputPort in(block, "in");
    block.RegisterInputPort(in);

    EXPECT_EQ(block.GetOutputPorts()[0], block.GetOutputPort("Map")); // the first match wins
    EXPECT_EQ(block.GetOutputPorts()[1], block.GetOutputPort("Mapx"));
    EXPECT_EQ(nullptr, block.GetOutputPort("map"));
    EXPECT_EQ(nullptr, block.GetOutputPort("Map "));
    // "Ma" is one character short and "Map " one too long, so neither a prefix match nor trimming
    // of blanks may find a port. A null name also simply finds nothing.
    EXPECT_EQ(nullptr, block.GetOutputPort("Ma"));
    EXPECT_EQ(nullptr, block.GetOutputPort("unknown"));
    EXPECT_EQ(nullptr, block.GetOutputPort(nullptr));
    EXPECT_EQ(&in, block.GetInputPort("in"));
    EXPECT_EQ(nullptr, block.GetInputPort("In"));
    EXPECT_EQ(block.GetInterfacePorts()[0], block.GetInterfacePort("Map"));
    // Each kind of port is searched separately: "Mapx" exists as an output port but has no
    // interface port.
    EXPECT_EQ(nullptr, block.GetInterfacePort("Mapx"));
}

// Block for the XML tests, with start values 1, 2 and 3. First and Second are stored; State has
// only an output port and is declared between them, so the tests show that it is passed over
// without disturbing the order of the others.
class HxElementaryModelBlockXml : public ::testing::Test
{
protected:
    HxElementaryModelBlockXml() : block("Land"), first("First", Parameter, 1), second("Second", Parameter, 2),
                                  state("State", Transitory, 3)
    {
        // The XML platform must be running before a test creates an XmlDocument. The fixture is
        // built anew for each of its tests, so this call has to bear repetition.
        LandweaveTest::EnsureXmlPlatform();
        block.Declare(first, true, true);
        block.Declare(state, false, true);
        block.Declare(second, true, false);
    }

    Block block;
    IntVar first, second, state;
};

TEST_F(HxElementaryModelBlockXml, WritesStoredVariablesInOrderAndReadsThemBack)
{
    XmlDocument doc("TestBlock");
    // The block writes its variables as children of the element it is given; the name of that
    // element comes from the document, not from the block.
    block.OnWrite(doc.Root());
    EXPECT_EQ("<TestBlock><First>1</First><Second>2</Second></TestBlock>", doc.Serialise());

    // The elements come in another order than the declarations, with one that belongs to no
    // variable. Reading looks up each stored variable by name, so the order does not matter and
    // "Unknown" is ignored. State keeps 3 because it is not stored.
    XmlDocument input("TestBlock");
    input.AddChild(input.Root(), "Unknown", "5");
    input.AddChild(input.Root(), "Second", "20");
    input.AddChild(input.Root(), "First", "10");
    input.AddChild(input.Root(), "First", "11"); // only the first element of a name counts
    block.OnRead(input.Root());
    EXPECT_EQ(10, first.value);
    EXPECT_EQ(20, second.value);
    EXPECT_EQ(3, state.value);
}

TEST_F(HxElementaryModelBlockXml, AMissingOrUnreadableElementGives1006)
{
    // Two ways to the same error code: withSecond false leaves the element out, and failRead makes
    // the variable refuse an element that is there.
    struct Case
    {
        bool withSecond;
        bool failRead;
    };
    for (const Case c : {Case{false, false}, Case{true, true}})
    {
        // The round before left 10 here. Without the reset, the check at the end of the second
        // round would pass even if First had not been read again.
        first.value = 1;
        second.failRead = c.failRead;
        XmlDocument input("TestBlock");
        input.AddChild(input.Root(), "First", "10");
        input.AddChild(input.Root(), "second", "20"); // case counts
        if (c.withSecond)
            input.AddChild(input.Root(), "Second", "20");
        try
        {
            block.OnRead(input.Root());
            // Reached only if OnRead returns normally. It reports that case, since the checks in
            // the handler would then be skipped without a trace.
            ADD_FAILURE() << "no exception";
        }
        catch (const HxLandweaveLibException& e)
        {
            EXPECT_EQ(1006, e.m_Code);
            EXPECT_EQ("LandweaveLib", e.m_SourceLibrary);
            EXPECT_EQ("ModelBlock", e.m_SourceFile);
            // A missing element is named; a variable that tells no reason gets the first sentence alone.
            EXPECT_STREQ(c.withSecond ? "Cannot read XML for variable 'Second' in model block 'Land'."
                                      : "Cannot read XML for variable 'Second' in model block 'Land'. The "
                                        "element 'Second' is missing.",
                         e.what());
        }
        // Variables read before the failing one keep their new values.
        EXPECT_EQ(10, first.value);
    }
}

TEST_F(HxElementaryModelBlockXml, AFailedWriteGives1007AndKeepsWhatWasWritten)
{
    second.failWrite = true;
    XmlDocument doc("TestBlock");
    try
    {
        block.OnWrite(doc.Root());
        ADD_FAILURE() << "no exception";
    }
    catch (const HxLandweaveLibException& e)
    {
        EXPECT_EQ(1007, e.m_Code);
        EXPECT_EQ("ModelBlock", e.m_SourceFile);
        EXPECT_STREQ("Cannot write XML for variable 'Second' in model block 'Land'.", e.what());
    }
    // The element is created before the variable writes into it, so the failed write leaves an
    // empty Second behind the finished First. Nothing is rolled back: whoever catches the error
    // holds a partial document.
    EXPECT_EQ("<TestBlock><First>1</First><Second/></TestBlock>", doc.Serialise());
}

TEST(HxElementaryModelBlock, WritesAnEmptyElementWithoutStoredVariablesAndRejectsIdsThatAreNoXmlNames)
{
    // This test does not use the fixture, so it has to start the XML platform itself.
    LandweaveTest::EnsureXmlPlatform();
    Block empty("e");
    IntVar transitory("t", Transitory);
    empty.Declare(transitory, false, true);
    XmlDocument doc("TestBlock");
    empty.OnWrite(doc.Root());
    // With no stored variable there is no element to look for, so reading the empty element back
    // must not give the error for a missing one.
    empty.OnRead(doc.Root());
    EXPECT_EQ("<TestBlock/>", doc.Serialise());

    Block bad("b");
    // An XML name can neither begin with a digit nor contain a blank, so no element can be made
    // for this variable. The block reports that with the same code as a variable that fails to
    // write.
    IntVar badName("1 x", Parameter);
    bad.Declare(badName, true, false);
    XmlDocument other("TestBlock");
    try
    {
        bad.OnWrite(other.Root());
        ADD_FAILURE() << "no exception";
    }
    catch (const HxLandweaveLibException& e)
    {
        EXPECT_EQ(1007, e.m_Code);
        EXPECT_STREQ("Cannot write XML for variable '1 x' in model block 'b'.", e.what());
    }
}

TEST(HxElementaryModelBlock, ExternalFileNamesCarryTheVariablePrefixBothWays)
{
    Block block("b");
    IntVar landuse("Landuse", Parameter), other("Other", Parameter), transitory("T", Transitory);
    landuse.files = HxFileNameCollection("map", HxFileName("landuse.asc"));
    transitory.files = HxFileNameCollection("map", HxFileName("not-stored.asc"));
    // Lets Landuse accept the files it is offered. Other keeps the default and declines, which the
    // checks on the mediator below rely on.
    landuse.takesFiles = true;
    block.Declare(landuse, true, false, true);
    block.Declare(transitory, false, true);
    block.Declare(other, true, false);

    // A description is the variable name, an underscore and the variable's own description, here
    // "Landuse" and "map". The file of T is left out because T is not stored, and Other has none
    // to give.
    const HxFileNameCollection files = block.GetExternalFileNames();
    ASSERT_EQ(1, files.GetCount());
    EXPECT_EQ("Landuse_map", files.GetDescription(0));
    EXPECT_EQ("landuse.asc", files.GetFileName(0).GetString());

    HxFileNameCollection changed("Landuse_map", HxFileName("new.asc"));
    // "Otherx_map" begins with "Other" but not with "Other_", so it must not end up in the share
    // of Other.
    changed.AddItem("Otherx_map", HxFileName("x.asc"));
    // Emptied first, so that the entry found afterwards can only have come from
    // SetExternalFileNames.
    landuse.files.Clear();
    SdkTest::RecordingMediator mediator;
    block.SetExternalFileNames(changed, mediator);
    ASSERT_EQ(1, landuse.files.GetCount());
    EXPECT_EQ("map", landuse.files.GetDescription(0));
    EXPECT_EQ("new.asc", landuse.files.GetFileName(0).GetString());
    // Other declined its (empty) share, so only Landuse's interface port is brought up to date.
    ASSERT_EQ(1u, other.offeredFiles.size());
    EXPECT_EQ(0, other.offeredFiles[0].GetCount());
    EXPECT_TRUE(transitory.offeredFiles.empty());
    EXPECT_EQ(std::vector<std::string>{"Landuse"}, mediator.initialised);
    EXPECT_EQ(1, block.Interface("Landuse")->refreshes);
}

TEST(HxElementaryModelBlock, InternalDependenciesFollowTheVariableKinds)
{
    Block block("A");
    IntVar p("p", Parameter), v("v", Transitory), acc("acc", Accumulating), s("s", StatelessTransitory);
    block.Declare(p, true, true);
    block.Declare(v, false, true);
    block.Declare(acc, false, true);
    block.Declare(s, false, true);
    SdkTest::InputPort x(block, "x"), y(block, "y");
    block.RegisterInputPort(x);
    block.RegisterInputPort(y);
    // The second argument marks the dependency as lagged, which the text shows as [-1]. Transitory
    // dependencies hold for both transitory kinds, accumulating ones for accumulating variables,
    // and a parameter has none. That gives two entries for v, one for acc and two for s.
    block.AddTransitoryDependency(x, false);
    block.AddTransitoryDependency(y, true);
    block.AddAccumulatingDependency(y, false);

    std::vector<HxInternalDependency> dependencies;
    Block other("B");
    IntVar y2("y2", Transitory);
    other.Declare(y2, false, true);
    // A relation of an unrelated block, passed in to show that an elementary block leaves the
    // caller's relations as they are.
    std::vector<HxVariableRelation> relations{HxVariableRelation(&other, &y2, other.GetOutputPorts()[0], true)};
    block.AppendInternalDependenciesAndContainedVariableRelations(dependencies, relations);
    ASSERT_EQ(1u, relations.size()); // left to the composites
    EXPECT_EQ("B.y2 <-- B.y2[-1]", relations[0].AsStr());

    std::vector<std::string> texts;
    for (const HxInternalDependency& d : dependencies)
    {
        EXPECT_EQ(&block, d.GetModelBlock());
        texts.push_back(d.AsStr());
    }
    // The order is part of the result: first by variable as declared, then by dependency as added.
    EXPECT_EQ((std::vector<std::string>{"A.v <-- A.x", "A.v <-- A.y[-1]", "A.acc <-- A.y", "A.s <-- A.x",
                                        "A.s <-- A.y[-1]"}),
              texts);
    EXPECT_EQ("A", dependencies[1].GetInputModelBlockName());
    EXPECT_EQ("y", dependencies[1].GetInputPortName());
    EXPECT_TRUE(dependencies[1].IsLagged());
    // Only the port is exchanged. The lag belongs to the dependency, so entry 0 stays without [-1]
    // although y was added above as a lagged input.
    dependencies[0].SetInputPort(&y);
    EXPECT_EQ("A.v <-- A.y", dependencies[0].AsStr());
}

TEST(HxElementaryModelBlock, DisconnectsEveryInputPort)
{
    Block producer("P"), consumer("C");
    IntVar out("out", Transitory);
    producer.Declare(out, false, true);
    SdkTest::InputPort a(consumer, "a"), b(consumer, "b");
    consumer.RegisterInputPort(a);
    consumer.RegisterInputPort(b);
    a.Connect(*producer.GetOutputPort("out"));
    b.Connect(*producer.GetOutputPort("out"));
    // Both inputs hang on the same output, so this also shows that disconnecting goes on after the
    // first port.
    consumer.DisconnectInputPorts();
    EXPECT_EQ(nullptr, a.OutputPort());
    EXPECT_EQ(nullptr, b.OutputPort());
}

TEST(HxElementaryModelBlock, UpdatesOnlyTimedVariables)
{
    Block block("b");
    IntVar timed("timed", Parameter), plain("plain", Parameter);
    // The last argument says whether the variable follows the time, and the two calls differ in
    // nothing else. The untimed one is registered first, so an update that stopped there would
    // leave timed without its entry.
    block.RegisterVariable(plain, true, false);
    block.RegisterVariable(timed, true, true);
    block.UpdateTimeLines(T("2010-01-01 00:00:00"));
    EXPECT_EQ(std::vector<ptime>{T("2010-01-01 00:00:00")}, timed.updates);
    EXPECT_TRUE(plain.updates.empty());
}

TEST(HxElementaryModelBlock, FiresOutputPortSignalsByType)
{
    Block block("b");
    IntVar t("t", Transitory), a("a", Accumulating), p("p", Parameter), s("s", StatelessTransitory);
    for (IntVar* v : {&t, &a, &p, &s})
        block.Declare(*v, false, true);
    // Each slot notes the name of the port that fired, so the list shows which ports signalled and
    // in what order.
    std::vector<std::string> fired;
    for (HxOutputPortBase* port : block.GetOutputPorts())
        port->m_ValueChanged.connect([&fired](const HxOutputPortBase& fromPort) { fired.push_back(fromPort.GetName()); });

    // The kinds are not symmetrical: Transitory also fires the stateless port, whereas
    // StatelessTransitory fires that one alone.
    const struct
    {
        HxVarType type;
        std::vector<std::string> expected;
    } cases[] = {
        {Transitory, {"t", "s"}},
        {StatelessTransitory, {"s"}},
        {Accumulating, {"a"}},
        {Parameter, {"p"}},
    };
    for (const auto& c : cases)
    {
        fired.clear();
        block.FireOutputPortSignals(c.type);
        EXPECT_EQ(c.expected, fired) << "type " << c.type;
    }
}

TEST(HxElementaryModelBlock, ComparesAndCopiesParameterValues)
{
    Block mine("m"), theirs("t");
    IntVar a1("a", Parameter, 1), b1("b", Parameter, 2), t1("t", Transitory, 5);
    IntVar a2("a", Parameter, 1), b2("b", Parameter, 7), t2("t", Transitory, 6);
    mine.Declare(a1, true, false);
    mine.Declare(t1, false, false);
    mine.Declare(b1, true, false);
    theirs.Declare(a2, true, false);
    theirs.Declare(t2, false, false);
    theirs.Declare(b2, true, false);

    // Only stored variables are compared, so t is absent although 5 differs from 6. For a, 1 meets
    // 1; for b, 2 meets 7.
    EXPECT_EQ((std::map<std::string, bool>{{"a", true}, {"b", false}}), mine.CompareParameterValues(theirs));

    // True whatever the variable's copy answered; also for a variable that is not stored.
    EXPECT_TRUE(mine.CopyParameterValue(theirs, "b"));
    EXPECT_EQ(7, b1.value);
    EXPECT_TRUE(mine.CopyParameterValue(theirs, "t"));
    EXPECT_EQ(6, t1.value);
    EXPECT_EQ((std::map<std::string, bool>{{"a", true}, {"b", true}}), mine.CompareParameterValues(theirs));

    Block partial("p");
    IntVar only("only", Parameter, 9);
    partial.Declare(only, true, false);
    // Copying needs the name in both blocks. It is tried with the name missing on either side and
    // on both sides, and no value may change.
    EXPECT_FALSE(mine.CopyParameterValue(partial, "only"));
    EXPECT_FALSE(partial.CopyParameterValue(mine, "only"));
    EXPECT_FALSE(mine.CopyParameterValue(theirs, "missing"));
    EXPECT_EQ(9, only.value);

    // An exception from the variable's own copy is caught and answered with false. The source is
    // set to 4 first, so the 1 found afterwards proves that nothing was taken over.
    a1.throwOnCopy = true;
    a2.value = 4;
    EXPECT_FALSE(mine.CopyParameterValue(theirs, "a"));
    EXPECT_EQ(1, a1.value);

    // A block of another layout has no counterpart for the second stored variable.
    EXPECT_EQ((std::map<std::string, bool>{{"a", false}, {"b", false}}), mine.CompareParameterValues(partial));
}

TEST(HxElementaryModelBlock, ExchangesWithTheUserInterfaceThroughTheMediator)
{
    Block block("b");
    IntVar p("p", Parameter, 1), q("q", Parameter, 2), r("r", Parameter, 3);
    block.Declare(p, true, false, true);
    block.Declare(q, true, false, true);
    block.Declare(r, true, false);

    SdkTest::RecordingMediator mediator;
    // r has no interface port, so the mediator sees p and q alone. Each port picks up the current
    // value of its variable, as the cached 1 shows.
    block.InitialiseUIConnection(mediator);
    EXPECT_EQ((std::vector<std::string>{"p", "q"}), mediator.initialised);
    EXPECT_EQ(1, block.Interface("p")->cached);

    int slotCalls = 0;
    mediator.initialised.clear();
    // The variable is changed behind the port's back, so the cached 10 below can only come from
    // the refresh in this second call.
    p.value = 10;
    block.InitialiseUIConnection(sigc::slot<void>([&slotCalls] { ++slotCalls; }), mediator);
    EXPECT_EQ((std::vector<std::string>{"p", "q"}), mediator.initialised);
    // Each port is refreshed before the slot is connected, so only later changes reach it.
    EXPECT_EQ(0, slotCalls);
    EXPECT_EQ(10, block.Interface("p")->cached);

    block.Interface("q")->SetValue(20);
    EXPECT_EQ(1, slotCalls);

    {
        // The caller holds the interface mutex while ProcessUIChanges runs. The mutex is not
        // recursive, so this scope must end before the same thread locks it again further down.
        std::lock_guard<std::mutex> lock(HxInterfacePortBase::m_Mutex);
        EXPECT_TRUE(block.ProcessUIChanges(mediator));
        EXPECT_EQ((std::vector<std::string>{"p", "q"}), mediator.updated);
        EXPECT_EQ(20, q.value);
        mediator.updated.clear();
        // The value was taken over by the first call, so the answer is now false. The mediator is
        // still asked to update both ports: its calls do not depend on a change.
        EXPECT_FALSE(block.ProcessUIChanges(mediator));
        EXPECT_EQ((std::vector<std::string>{"p", "q"}), mediator.updated);
    }

    // Every port is processed even after one answered true.
    block.Interface("p")->SetValue(11);
    block.Interface("q")->SetValue(21);
    std::lock_guard<std::mutex> lock(HxInterfacePortBase::m_Mutex);
    EXPECT_TRUE(block.ProcessUIChanges(mediator));
    EXPECT_EQ(11, p.value);
    EXPECT_EQ(21, q.value);
}

} // namespace HxModelBlockTests
