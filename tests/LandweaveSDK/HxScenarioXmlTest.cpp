/*
 * Checks how the scenario manager reads a "scenarios" element, binds its values to the ports of a
 * model, and writes it back, in full or one element at a time. The tests take the text of
 * TwoGroups(), change single spots of it with Replace(), read it through the shared fixture, and
 * compare the manager's state or the text from Written(). The order of calls matters: reading
 * binds the values, and initialising afterwards records the ports' base values and shows the
 * active ones. Writing can change the manager as well, since values of an active sub-scenario are
 * then moved into the base.
 */
#include "LandweaveLib/HxException.h"
#include "LandweaveSDK/HxLandweaveSDKException.h"
#include "LandweaveSDK/HxProjectXml.h"
#include "LandweaveSDK/HxScenarioManager.h"
#include "ScenarioTestTypes.h"

#include <gtest/gtest.h>

namespace HxScenarioXmlTests
{

using LandweaveLib::File::HxFileName;
using LandweaveLib::File::HxFileNameCollection;
using ScenarioTest::Describe;
using ScenarioTest::ExpectError;
using ScenarioTest::Strings;
using ScenarioTest::Value;
using ScenarioTest::ValueMemento;

namespace
{
using HxScenarioXmlTest = ScenarioTest::ScenarioFixture;

/// A "scenarios" element of the two groups of the fixture: Climate (Base, Wet: rain 11) and Demand
/// (Base, High: demand 50); the master scenarios Base (Base, Base) and Wet (Wet, Base); `active`
/// names the active one.
std::string TwoGroups(const std::string& active = "Base")
{
    // Spelled exactly as the manager writes it, without white space and with the attributes in
    // alphabetical order, because tests compare it with the written text character by character. A
    // delta's id is its position in Deltas, counted from 0: rain 11 is 0 and demand 50 is 1. The
    // pattern "rain*" takes in both ports of block A, rain and rainfall.
    return "<scenarios><ActiveScenario>" + active +
           "</ActiveScenario><MasterScenarios>"
           "<masterScenario name=\"Base\" readOnly=\"0\"><description>as read</description>"
           "<subScenario name=\"Base\"/><subScenario name=\"Base\"/></masterScenario>"
           "<masterScenario name=\"Wet\" readOnly=\"0\"><description/>"
           "<subScenario name=\"Wet\"/><subScenario name=\"Base\"/></masterScenario></MasterScenarios>"
           "<ParameterGroups><ParameterGroup name=\"Climate\"><Parameter><modelBlock>MB_A</modelBlock>"
           "<port>rain*</port></Parameter><SubScenarios>"
           "<subScenario baseline=\"1\" name=\"Base\" readOnly=\"1\"><description/></subScenario>"
           "<subScenario baseline=\"0\" name=\"Wet\" readOnly=\"0\"><description>more rain</description>"
           "<delta id=\"0\"/></subScenario></SubScenarios></ParameterGroup>"
           "<ParameterGroup name=\"Demand\"><Parameter><modelBlock>MB_B</modelBlock><port>demand</port>"
           "</Parameter><SubScenarios>"
           "<subScenario baseline=\"1\" name=\"Base\" readOnly=\"0\"><description/></subScenario>"
           "<subScenario baseline=\"0\" name=\"High\" readOnly=\"0\"><description/><delta "
           "id=\"1\"/></subScenario>"
           "</SubScenarios></ParameterGroup></ParameterGroups>"
           "<Deltas><delta id=\"0\"><modelBlock>MB_A</modelBlock><port>rain</port><data>11</data></delta>"
           "<delta id=\"1\"><modelBlock>MB_B</modelBlock><port>demand</port><data>50</data></delta></Deltas>"
           "</scenarios>";
}

// Takes the manager by non-const reference because a full write may rebase it: after this call its
// base values can differ from those before.
std::string Written(HxScenarioManager& manager)
{
    LandweaveTest::XmlDocument doc("scenarios");
    manager.OnWrite(doc.Root());
    return doc.Serialise();
}

// Exchanges the first occurrence, so `from` has to be long enough to single out the spot meant. A
// text that is not found is reported as a failure and returned unchanged, so a case cannot pass by
// testing the good text unnoticed.
std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    const auto at = text.find(from);
    EXPECT_NE(std::string::npos, at) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}
} // namespace

TEST_F(HxScenarioXmlTest, AManagerOfTwoGroupsRoundTrips)
{
    // An ASSERT that fails inside a helper leaves just the helper. This macro ends the test as
    // well, so the checks below do not run on a manager that was not read.
    ASSERT_NO_FATAL_FAILURE(Read(TwoGroups()));
    EXPECT_EQ(2, manager.GetParameterGroupCount());
    EXPECT_EQ("Base", manager.GetActiveScenario().GetName());
    // Indices are group first, then sub-scenario: (0, 1) is Climate's Wet, with the single value
    // it stores.
    EXPECT_EQ((Strings{"A.rain=11"}), Describe(manager.GetSubScenario(0, 1).GetDeltas()));
    EXPECT_EQ("more rain", manager.GetSubScenario(0, 1).GetDescription());
    EXPECT_TRUE(manager.GetSubScenario(0, 0).IsReadOnly());
    EXPECT_TRUE(manager.GetSubScenario(0, 0).IsBaseline());
    EXPECT_FALSE(manager.GetSubScenario(0, 1).IsReadOnly());
    Initialise();
    // Base is active and stores nothing, so the port keeps its own 10 and the 11 of Wet is not
    // shown.
    EXPECT_EQ(10, Rain().cached.number);

    const std::string first = Written(manager);
    // Initialising must not leave a trace in the file: the active sub-scenarios hold no values, so
    // there is nothing to rebase.
    EXPECT_EQ(TwoGroups(), first);

    // Read into a second manager and written again: the same element.
    HxScenarioManager other;
    const SdkTest::ParsedXml xml(first);
    // The second manager binds to the same controller, so its values find the same ports, and it
    // is written without being initialised.
    other.OnRead(xml.Root(), controller);
    EXPECT_EQ(first, Written(other));
}

TEST_F(HxScenarioXmlTest, ReadingBindsTheValuesAndInitialiseShowsTheActiveOnes)
{
    ASSERT_NO_FATAL_FAILURE(Read(TwoGroups("Wet")));
    // Recording starts after the read, so `events` can contain just what initialising sends out.
    Record();
    EXPECT_TRUE(manager.GetBaseDeltas().empty()) << "the ports give their base values when initialised";
    EXPECT_EQ("Wet", manager.GetActiveSubScenario(0).GetName());
    Initialise();
    EXPECT_EQ(11, Rain().cached.number);
    // All three ports covered by the groups are recorded, not just those with a stored value. Rain
    // is 10 here although the port shows 11, so the base value was taken before the active one was
    // laid over it.
    EXPECT_EQ((Strings{"A.rain=10", "A.rainfall=20", "B.demand=40"}), Describe(manager.GetBaseDeltas()));
    EXPECT_FALSE(manager.IsActiveScenarioModified(false)) << "set by the manager, not a change";
    EXPECT_TRUE(events.empty());
}

TEST_F(HxScenarioXmlTest, AValueSharedBySubScenariosIsWrittenOnce)
{
    // Two sub-scenarios of different groups that refer to one stored value share it in memory.
    std::string text = TwoGroups();
    // High now refers to its own demand value and to Wet's rain, though rain belongs to the other
    // group. The order of the references, 1 before 0, has to survive the writing.
    text =
        Replace(text, "<delta id=\"1\"/></subScenario>", "<delta id=\"1\"/><delta id=\"0\"/></subScenario>");
    ASSERT_NO_FATAL_FAILURE(Read(text));
    ASSERT_EQ(2u, manager.GetSubScenario(1, 1).GetDeltas().size());
    // Compares the pointers, not the values behind them: two mementos that both hold 11 would not
    // pass.
    EXPECT_EQ(manager.GetSubScenario(0, 1).GetDeltas()[0].memento,
              manager.GetSubScenario(1, 1).GetDeltas()[1].memento);
    // Sharing shows in the numbers. Wet's rain is delta 0 and High's demand is delta 1, and the
    // second use of rain refers to 0 again, so Deltas still has two entries.
    EXPECT_EQ(text, Written(manager));

    // Within one group as well: a copy saved from the active sub-scenario shares its values.
    manager.LoadSubScenario(0, 1);
    // With false as the last argument the copy is stored while Wet stays active.
    manager.SaveSubScenario(0, "WetCopy", "", false);
    const std::string written = Written(manager);
    EXPECT_NE(std::string::npos, written.find("<subScenario baseline=\"0\" name=\"WetCopy\" readOnly=\"0\">"
                                              "<description/><delta id=\"0\"/></subScenario>"))
        << written;
    // The first and the last position are the same, so the value is defined once although two
    // sub-scenarios refer to it.
    EXPECT_EQ(written.find("<delta id=\"0\"><modelBlock>"), written.rfind("<delta id=\"0\"><modelBlock>"));
}

TEST_F(HxScenarioXmlTest, AbsentFlagsReadAsTrueAndOnlyZeroIsFalse)
{
    std::string text = TwoGroups();
    text = Replace(text, "<subScenario baseline=\"0\" name=\"Wet\" readOnly=\"0\">",
                   "<subScenario name=\"Wet\">");
    // Neither "false" nor a zero with a blank before it is the exact text "0", so both flags read
    // as true.
    text = Replace(text, "<subScenario baseline=\"1\" name=\"Base\" readOnly=\"0\">",
                   "<subScenario baseline=\"false\" name=\"Base\" readOnly=\" 0\">");
    text = Replace(text, "<masterScenario name=\"Wet\" readOnly=\"0\">", "<masterScenario name=\"Wet\">");
    ASSERT_NO_FATAL_FAILURE(Read(text));
    EXPECT_TRUE(manager.GetSubScenario(0, 1).IsReadOnly());
    EXPECT_TRUE(manager.GetSubScenario(0, 1).IsBaseline());
    EXPECT_TRUE(manager.GetSubScenario(1, 0).IsReadOnly());
    EXPECT_TRUE(manager.GetSubScenario(1, 0).IsBaseline());
    EXPECT_TRUE(manager.GetMasterScenario(1).IsReadOnly());
    // The counterpart: the untouched master scenario carries "0" and is the one that reads as
    // false.
    EXPECT_FALSE(manager.GetMasterScenario(0).IsReadOnly());
}

TEST_F(HxScenarioXmlTest, ReadingErrorsCarryTheirTypeCodeAndMessageAndLeaveTheManagerEmpty)
{
    const std::string good = TwoGroups();
    // One defect per case, with the error it must raise. The groups follow the order of the work:
    // numbering of the deltas, their ports, their data, the references to them, and then the
    // master and active scenarios.
    const struct
    {
        std::string text;
        // True for an HxLandweaveSDKException, false for an HxLandweaveLibException. Code 1006
        // occurs with both, so the code alone would not tell them apart.
        bool sdk;
        int code;
        // Positions and ids count differently in these texts: "delta number 1" is the first
        // element counted from 1, while "scenario delta 0" names the id of that same element. An
        // absent id leaves a gap of two blanks in the message.
        std::string message;
    } cases[] = {
        // R1
        {Replace(good, "<delta id=\"0\"><modelBlock>", "<delta id=\"1\"><modelBlock>"), false, 1006,
         "Invalid 'id' attribute in delta number 1."},
        {Replace(good, "<delta id=\"1\"><modelBlock>", "<delta><modelBlock>"), false, 1006,
         "Invalid 'id' attribute in delta number 2."},
        {Replace(good, "<delta id=\"0\"><modelBlock>", "<delta id=\"zero\"><modelBlock>"), false, 1006,
         "Invalid 'id' attribute in delta number 1."},
        // A number followed by text is no number.
        {Replace(good, "<delta id=\"0\"><modelBlock>", "<delta id=\"0x\"><modelBlock>"), false, 1006,
         "Invalid 'id' attribute in delta number 1."},
        // R2
        {Replace(good, "<port>rain</port>", "<port>snow</port>"), true, 1012,
         "Cannot find interface port 'A.snow' in model."},
        {Replace(good, "<modelBlock>MB_A</modelBlock><port>rain</port>",
                 "<modelBlock>MB_C</modelBlock><port>rain</port>"),
         true, 1012, "Cannot find interface port 'C.rain' in model."},
        // R3
        {Replace(good, "<data>11</data>", "<data>eleven</data>"), false, 1006,
         "Error reading data in scenario delta 0."},
        // R4
        {Replace(good, "<delta id=\"1\"/>", "<delta id=\"2\"/>"), false, 1006,
         "Invalid delta id 2 in sub-scenario High."},
        {Replace(good, "<delta id=\"0\"/>", "<delta id=\"-1\"/>"), false, 1006,
         "Invalid delta id -1 in sub-scenario Wet."},
        {Replace(good, "<delta id=\"0\"/>", "<delta/>"), false, 1006,
         "Invalid delta id  in sub-scenario Wet."},
        {Replace(good, "<delta id=\"1\"/>", "<delta id=\"1O\"/>"), false, 1006,
         "Invalid delta id 1O in sub-scenario High."},
        // R5
        {Replace(good, "<subScenario name=\"Wet\"/><subScenario name=\"Base\"/>",
                 "<subScenario name=\"Wet\"/>"),
         false, 1006, "Master scenario 'Wet' has 1 sub-scenarios, but should have 2."},
        // R6
        {Replace(good, "<subScenario name=\"Wet\"/>", "<subScenario name=\"Dry\"/>"), true, 1009,
         "Cannot find Climate sub-scenario with name 'Dry'."},
        // R7
        {Replace(good, "<ActiveScenario>Base</ActiveScenario>", "<ActiveScenario>base</ActiveScenario>"),
         true, 1006, "Active scenario 'base' is not an integrated scenario."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.message);
        // The exception type is a template argument and has to be known at compile time, hence the
        // two branches.
        if (c.sdk)
            ExpectError<HxLandweaveSDKException>([&] { Read(c.text); }, c.code, c.message);
        else
            ExpectError<HxLandweaveLibException>([&] { Read(c.text); }, c.code, c.message);
        // A failed read must not leave half a manager. The later errors matter most here: "should
        // have 2" can be said just when both groups are already known, and they have to be gone
        // again afterwards.
        EXPECT_EQ(0, manager.GetMasterScenarioCount());
        EXPECT_EQ(0, manager.GetParameterGroupCount());
    }
}

TEST_F(HxScenarioXmlTest, AMissingPartIsTheMissingElementErrorOfTheProjectFile)
{
    const std::string good = TwoGroups();
    // All four parts are there but empty. It is kept out of the table because it fails
    // differently: nothing is missing, yet no master scenario matches the active name.
    const std::string noMasters = "<scenarios><ActiveScenario>Base</ActiveScenario><MasterScenarios/>"
                                  "<ParameterGroups/><Deltas/></scenarios>";
    // The path in the message is made of element names from "scenarios" down and does not say
    // which group or delta is meant. The first text lacks all four parts, and the one reported is
    // ActiveScenario.
    const struct
    {
        std::string text;
        std::string path;
    } cases[] = {
        // The made-up element with which the model-controller tests once carried scenarios along.
        {"<scenarios version=\"2\"><scenario name=\"Dry\"><value "
         "port=\"p\">1</value></scenario>text</scenarios>",
         "scenarios/ActiveScenario"},
        {Replace(good, "<ActiveScenario>Base</ActiveScenario>", ""), "scenarios/ActiveScenario"},
        {"<scenarios><ActiveScenario>Base</ActiveScenario><ParameterGroups/><Deltas/></scenarios>",
         "scenarios/MasterScenarios"},
        {"<scenarios><ActiveScenario>Base</ActiveScenario><MasterScenarios/><Deltas/></scenarios>",
         "scenarios/ParameterGroups"},
        {"<scenarios><ActiveScenario>Base</ActiveScenario><MasterScenarios/><ParameterGroups/></scenarios>",
         "scenarios/Deltas"},
        {Replace(good, "<modelBlock>MB_A</modelBlock><port>rain</port>", "<port>rain</port>"),
         "scenarios/Deltas/delta/modelBlock"},
        {Replace(good, "<modelBlock>MB_A</modelBlock><port>rain</port>", "<modelBlock>MB_A</modelBlock>"),
         "scenarios/Deltas/delta/port"},
        {Replace(good, "<data>11</data>", ""), "scenarios/Deltas/delta/data"},
        {Replace(good, "<modelBlock>MB_A</modelBlock><port>rain*</port>", "<port>rain*</port>"),
         "scenarios/ParameterGroups/ParameterGroup/Parameter/modelBlock"},
        {Replace(good, "<modelBlock>MB_A</modelBlock><port>rain*</port>", "<modelBlock>MB_A</modelBlock>"),
         "scenarios/ParameterGroups/ParameterGroup/Parameter/port"},
        {Replace(Replace(good, "<SubScenarios><subScenario baseline=\"1\" name=\"Base\" readOnly=\"1\">",
                         "<subScenario baseline=\"1\" name=\"Base\" readOnly=\"1\">"),
                 "<delta id=\"0\"/></subScenario></SubScenarios>", "<delta id=\"0\"/></subScenario>"),
         "scenarios/ParameterGroups/ParameterGroup/SubScenarios"},
        {Replace(good, "<description>more rain</description>", ""),
         "scenarios/ParameterGroups/ParameterGroup/SubScenarios/subScenario/description"},
        {Replace(good, "<description>as read</description>", ""),
         "scenarios/MasterScenarios/masterScenario/description"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        // The common code is 1004, unlike the 1006 for a part that is present but has a wrong
        // content.
        ExpectError<HxLandweaveLibException>([&] { Read(c.text); }, 1004,
                                             "Missing XML element '" + c.path + "'.");
        EXPECT_EQ(0, manager.GetMasterScenarioCount());
    }

    // All four present without any master scenario: the active one is not there.
    ExpectError<HxLandweaveSDKException>([&] { Read(noMasters); }, 1006,
                                         "Active scenario 'Base' is not an integrated scenario.");
}

TEST_F(HxScenarioXmlTest, ProjectsWithoutScenariosReadAsAnEmptyManagerThatWritesAnEmptyElement)
{
    // No child at all, just white space, and just a comment: none of them contains an element, so
    // all count as a project without scenarios and not as one with missing parts.
    for (const char* text :
         {"<scenarios/>", "<scenarios>  \n </scenarios>", "<scenarios><!-- none --></scenarios>"})
    {
        SCOPED_TRACE(text);
        // Filled first, so the zero counts below show that the second read clears what was there,
        // not that the manager was empty to begin with.
        ASSERT_NO_FATAL_FAILURE(Read(TwoGroups()));
        ASSERT_NO_FATAL_FAILURE(Read(text));
        EXPECT_EQ(0, manager.GetMasterScenarioCount());
        EXPECT_EQ(0, manager.GetParameterGroupCount());
        Initialise();
        // Without groups no port belongs to a scenario, so initialising has no base values to
        // record.
        EXPECT_TRUE(manager.GetBaseDeltas().empty());
        const std::string written = Written(manager);
        EXPECT_EQ("<scenarios/>", written);
        // The empty element has to be readable again, or a project saved without scenarios could
        // not be opened.
        ASSERT_NO_FATAL_FAILURE(Read(written));
        EXPECT_EQ(0, manager.GetMasterScenarioCount());
    }
    ASSERT_NO_FATAL_FAILURE(Read(TwoGroups()));
    // A null element stands for a file without the part and acts like an empty one, again clearing
    // the groups read just before.
    manager.OnRead(nullptr, controller);
    EXPECT_EQ(0, manager.GetMasterScenarioCount());
    EXPECT_EQ("<scenarios/>", Written(manager));
}

TEST_F(HxScenarioXmlTest, AnOpenedFileWhoseActiveSubScenariosHoldValuesIsRebasedOnTheNextWrite)
{
    // As a partial write of the active sub-scenario leaves it: Wet is active and holds rain 11.
    ASSERT_NO_FATAL_FAILURE(Read(TwoGroups("Wet")));
    // Needed for the rebasing: it records rain 10 as the base value and then shows Wet's 11. Both
    // are required to exchange them.
    Initialise();
    // The write itself does the exchange. Rain 11 becomes the base value, Wet loses its delta
    // because it now equals the base, and Base receives the old 10 as delta 0, so each
    // sub-scenario still gives the same values as before.
    const std::string written = Written(manager);
    // Looked at after the write on purpose: rain has moved from 10 to 11, while rainfall and
    // demand, for which no active sub-scenario stores a value, are as they were.
    EXPECT_EQ((Strings{"A.rain=11", "A.rainfall=20", "B.demand=40"}), Describe(manager.GetBaseDeltas()));
    EXPECT_NE(std::string::npos, written.find("<subScenario baseline=\"0\" name=\"Wet\" readOnly=\"0\">"
                                              "<description>more rain</description></subScenario>"))
        << written;
    EXPECT_NE(std::string::npos,
              written.find(
                  "<subScenario baseline=\"1\" name=\"Base\" readOnly=\"1\"><description/><delta id=\"0\"/>"))
        << "the old base value: " << written;
    EXPECT_NE(std::string::npos, written.find("<delta id=\"0\"><modelBlock>MB_A</modelBlock><port>rain</port>"
                                              "<data>10</data></delta>"))
        << written;

    // Opened and written without initialising: no base values to move, the file's form is kept.
    HxScenarioManager other;
    const SdkTest::ParsedXml xml(TwoGroups("Wet"));
    other.OnRead(xml.Root(), controller);
    // Wet is still active and still holds its 11, as in the text that was read.
    EXPECT_EQ(TwoGroups("Wet"), Written(other));
}

TEST_F(HxScenarioXmlTest, PartialWritesReplaceOrAppendOnlyTheirElement)
{
    ASSERT_NO_FATAL_FAILURE(Read(TwoGroups()));
    Initialise();
    const std::string stored = TwoGroups();

    // A master scenario: replaced in its place, or appended.
    manager.GetMasterScenario(0).SetDescription("changed");
    // The partial writes work on the parsed tree of a stored file. Root() gives it as const, so
    // the cast is needed to let the manager change it. `scenarios` points into xml1, which has to
    // outlive its use.
    const SdkTest::ParsedXml xml1(stored);
    auto* scenarios = const_cast<xercesc::DOMElement*>(xml1.Root());
    EXPECT_TRUE(manager.WriteMasterScenario(scenarios, 0));
    EXPECT_EQ(Replace(stored, "<description>as read</description>", "<description>changed</description>"),
              SdkTest::Serialise(scenarios));
    // One sub-scenario name per group, in the order of the groups: Wet for Climate, High for
    // Demand.
    manager.CreateMasterScenario("Mixed", "d", {"Wet", "High"});
    EXPECT_TRUE(manager.WriteMasterScenario(scenarios, 2));
    EXPECT_NE(std::string::npos, SdkTest::Serialise(scenarios).find(
                                     "</masterScenario><masterScenario name=\"Mixed\" readOnly=\"0\">"
                                     "<description>d</description><subScenario name=\"Wet\"/>"
                                     "<subScenario name=\"High\"/></masterScenario></MasterScenarios>"));
    // Index 2 was the last one, so 3 names no master scenario.
    EXPECT_FALSE(manager.WriteMasterScenario(scenarios, 3));

    // The active sub-scenario: its values are appended to Deltas, numbered on, and the element replaces
    // the old one of its name.
    manager.LoadSubScenario(0, 1);
    // Changes a second port of the group while Wet is active. Saving under the name Wet then
    // stores both values, rain 11 and rainfall 22.
    Rainfall().Set(22);
    manager.SaveSubScenario(0, "Wet", "wetter", true);
    // Parsed afresh from the stored text, since the first tree already carries the changed master
    // scenarios.
    const SdkTest::ParsedXml xml2(stored);
    scenarios = const_cast<xercesc::DOMElement*>(xml2.Root());
    EXPECT_TRUE(manager.WriteActiveSubScenario(scenarios, 0));
    // The stored ids are 0 and 1, so the two values become 2 and 3. Delta 0 stays in the list
    // although Wet no longer refers to it: removing it would be wrong wherever another
    // sub-scenario shares it.
    std::string expected = Replace(stored, "<description>more rain</description><delta id=\"0\"/>",
                                   "<description>wetter</description><delta id=\"2\"/><delta id=\"3\"/>");
    expected =
        Replace(expected, "</Deltas>",
                "<delta id=\"2\"><modelBlock>MB_A</modelBlock><port>rain</port><data>11</data></delta>"
                "<delta id=\"3\"><modelBlock>MB_A</modelBlock><port>rainfall</port><data>22</data></delta>"
                "</Deltas>");
    EXPECT_EQ(expected, SdkTest::Serialise(scenarios));

    // Read back: the stale value 0 is dropped on the next full write.
    HxScenarioManager reread;
    reread.OnRead(scenarios, controller);
    EXPECT_EQ((Strings{"A.rain=11", "A.rainfall=22"}), Describe(reread.GetSubScenario(0, 1).GetDeltas()));
    // Three values are in use: rain 11, rainfall 22 and demand 50. A full write numbers them 0 to
    // 2, so rainfall moves from 3 to 1 and no delta 3 is left.
    const std::string rewritten = Written(reread);
    EXPECT_NE(std::string::npos,
              rewritten.find("<delta id=\"1\"><modelBlock>MB_A</modelBlock><port>rainfall</port>"))
        << rewritten;
    EXPECT_EQ(std::string::npos, rewritten.find("<delta id=\"3\">")) << rewritten;

    // A new sub-scenario is appended.
    manager.SaveSubScenario(1, "Low", "", true);
    EXPECT_TRUE(manager.WriteActiveSubScenario(scenarios, 1));
    EXPECT_NE(std::string::npos, SdkTest::Serialise(scenarios).find(
                                     "<subScenario baseline=\"0\" name=\"Low\" readOnly=\"0\"><description/>"
                                     "</subScenario></SubScenarios>"));

    // Missing parts: false, and the element stays as it was.
    const struct
    {
        std::string text;
        bool master;
    } missing[] = {
        {"<scenarios><ActiveScenario>Base</ActiveScenario><ParameterGroups/><Deltas/></scenarios>", true},
        {"<scenarios><ActiveScenario>Base</ActiveScenario><MasterScenarios/><ParameterGroups/></scenarios>",
         false},
        {"<scenarios><ActiveScenario>Base</ActiveScenario><MasterScenarios/><Deltas/></scenarios>", false},
        {Replace(stored, "<ParameterGroup name=\"Climate\">", "<ParameterGroup name=\"Weather\">"), false},
    };
    for (const auto& c : missing)
    {
        SCOPED_TRACE(c.text);
        const SdkTest::ParsedXml xml(c.text);
        auto* element = const_cast<xercesc::DOMElement*>(xml.Root());
        const std::string before = SdkTest::Serialise(element);
        EXPECT_FALSE(c.master ? manager.WriteMasterScenario(element, 0)
                              : manager.WriteActiveSubScenario(element, 0));
        // All places have to be found before the first change. In the case of the renamed group
        // Deltas is present, so values appended before the group was looked up would show up here.
        EXPECT_EQ(before, SdkTest::Serialise(element));
    }

    // A value whose port is gone is left out, as in a full write.
    DestroyBlock(a);
    const SdkTest::ParsedXml xml3(stored);
    scenarios = const_cast<xercesc::DOMElement*>(xml3.Root());
    EXPECT_TRUE(manager.WriteActiveSubScenario(scenarios, 0));
    EXPECT_NE(std::string::npos,
              SdkTest::Serialise(scenarios).find("<description>wetter</description></subScenario>"));
    EXPECT_EQ(std::string::npos, SdkTest::Serialise(scenarios).find("<delta id=\"2\">"));
}

TEST_F(HxScenarioXmlTest, StoredValuesListTheirFilesOnceAndTakeNewNames)
{
    EXPECT_TRUE(manager.GetExternalFileNames().empty());
    // Rain's own value (its base value) refers to a file as well.
    DestroyBlock(a);
    a = new ScenarioTest::ValueBlock("A");
    a->Add("rain", 10, "base.asc");
    a->Add("rainfall", 20);
    controller.AddModelBlock(*a);
    ASSERT_NO_FATAL_FAILURE(Build());
    EXPECT_TRUE(manager.GetExternalFileNames().empty()) << "no stored values";

    // Storing Wet makes it active, and the two saves after it leave it so. The sub-scenarios are
    // then Base 0, Wet 1, WetCopy 2 and Dry 3, the indices used with fileOf below.
    Rain().Set(Value{11, "wet.asc"});
    manager.SaveSubScenario(0, "Wet", "", true);
    manager.SaveSubScenario(0, "WetCopy", "", false); // shares Wet's value
    Rain().Set(Value{5, "dry.asc"});
    // A value without a file. Dry stores it too, but it must not appear in the list of files.
    Rainfall().Set(Value{15, ""});
    manager.SaveSubScenario(0, "Dry", "", false);
    // While Wet is active its file counts as the port's own and would be missing from the list, so
    // Base is loaded before the names are asked for.
    manager.LoadSubScenario(0, 0); // Base: no stored value is shown
    ASSERT_EQ(10, Rain().cached.number);

    // Flattens the lists to one string, each entry as block:description=file and a blank. The map
    // is sorted by block name, and the order within a block is that of the collection.
    auto text = [](const std::map<std::string, HxFileNameCollection>& files)
    {
        std::string out;
        for (const auto& [block, collection] : files)
        {
            for (int i = 0; i < collection.GetCount(); ++i)
                out += block + ":" + collection.GetDescription(i) + "=" +
                       collection.GetFileName(i).GetString() + " ";
        }
        return out;
    };
    // Looks at the first stored value, which is the one of rain in each sub-scenario it is used
    // for. It reads the memento itself, so it sees the new name even while the port shows
    // something else.
    auto fileOf = [this](int sub)
    {
        return static_cast<const ValueMemento&>(*manager.GetSubScenario(0, sub).GetDeltas()[0].memento)
            .value.file;
    };

    // A description joins port, sub-scenario and "map", as in "rain_Wet_map", and is also the key
    // by which SetExternalFileNames finds the value again. Rainfall's 15 has no file and is left
    // out.
    EXPECT_EQ("A:rain_Wet_map=wet.asc A:rain_Dry_map=dry.asc ", text(manager.GetExternalFileNames()))
        << "the shared value once, under the first";
    HxFileNameCollection renamed;
    renamed.AddItem("rain_Wet_map", HxFileName("new/wet.asc"));
    renamed.AddItem("rain_Dry_map", HxFileName("new/dry.asc"));
    // The same collection is passed for B, which has no stored value under these descriptions; the
    // call has to cope with that.
    manager.SetExternalFileNames({{"A", renamed}, {"B", renamed}});
    EXPECT_EQ("new/wet.asc", fileOf(1));
    EXPECT_EQ("new/wet.asc", fileOf(2)) << "shared";
    EXPECT_EQ("new/dry.asc", fileOf(3));

    // A renamed sub-scenario is not recognised: its files keep their names.
    manager.GetSubScenario(0, 3).SetName("Drier");
    HxFileNameCollection again;
    again.AddItem("rain_Dry_map", HxFileName("other/dry.asc"));
    manager.SetExternalFileNames({{"A", again}});
    EXPECT_EQ("new/dry.asc", fileOf(3));
    manager.GetSubScenario(0, 3).SetName("Dry");

    // The values of the active sub-scenario are the ports' values: never listed, nor what shares them.
    // The base value they override is listed under the first other sub-scenario that relies on it
    // (Base, which stores no value of the port, so no stored value is described alike) and takes
    // its new name back.
    manager.LoadSubScenario(0, 1);
    EXPECT_EQ("A:rain_Dry_map=new/dry.asc A:rain_Base_map=base.asc ", text(manager.GetExternalFileNames()));
    HxFileNameCollection base;
    base.AddItem("rain_Base_map", HxFileName("new/base.asc"));
    manager.SetExternalFileNames({{"A", base}});
    // The list holds a base value for each port of the groups, so the entry of rain is picked out
    // by the address of its port.
    for (const HxScenarioManager::Delta& delta : manager.GetBaseDeltas())
    {
        if (delta.port == &Rain())
        {
            EXPECT_EQ("new/base.asc", static_cast<const ValueMemento&>(*delta.memento).value.file);
        }
    }
    EXPECT_EQ("new/wet.asc", fileOf(1)) << "the active value is left alone";
    EXPECT_EQ("new/dry.asc", fileOf(3));

    // Values whose port is gone have nothing to be described by.
    DestroyBlock(a);
    // Dry still stores its values, but a description begins with the name of the port, and that
    // port went with the block.
    EXPECT_EQ(0u, manager.GetExternalFileNames().count("A"));
}

} // namespace HxScenarioXmlTests
