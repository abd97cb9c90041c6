/*
 * Keeps the port values of a model as differences from base values, and checks each step of that.
 * Wildcard patterns put ports into groups, each group has one active sub-scenario, and a master
 * scenario chooses one sub-scenario per group. A changed port first becomes an unsaved change of
 * its group; saving moves it into a sub-scenario, loading puts stored or base values back into the
 * ports, and writing rebases everything onto the active sub-scenarios. Tests that call Build start
 * with A.rain 10 and A.rainfall 20 in group 0 and B.demand 40 in group 1. Signals are collected as
 * strings in events, which is cleared between steps so that a comparison covers one step only.
 */
#include "LandweaveSDK/HxScenarioManager.h"
#include "LandweaveSDK/HxLandweaveSDKException.h"
#include "ScenarioTestTypes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace HxScenarioManagerTests
{

using ScenarioTest::Describe;
using ScenarioTest::Strings;
using ScenarioTest::ValueBlock;
using ScenarioTest::ValueMemento;
using ScenarioTest::ValuePort;

namespace
{

using HxScenarioManagerTest = ScenarioTest::ScenarioFixture;

} // namespace

TEST(HxScenarioManagerWildcards, MatchAndOrderFollowTheStarRules)
{
    // Only the text before a star is compared: "ra*n" matches "rabbit" because both begin with
    // "ra", and the "n" has no say. The star may stand on either side, which is why every pair is
    // tried both ways.
    const struct
    {
        const char* a;
        const char* b;
        bool match;
    } matches[] = {
        {"*", "anything", true},
        {"*", "", true},
        {"rain*", "rain", true},
        {"rain*", "rainfall", true},
        {"rain", "rain*", true},
        {"rain*", "rai", false},
        {"rain", "rainfall", false},
        {"rainfall", "rain", false},
        {"rain", "rain", true},
        {"", "", true},
        {"", "x", false},
        {"ra*n", "rabbit", true},
        {"a", "b", false},
    };
    for (const auto& c : matches)
    {
        EXPECT_EQ(c.match, HxScenarioManager::IsWildcardMatch(c.a, c.b)) << c.a << " ~ " << c.b;
        EXPECT_EQ(c.match, HxScenarioManager::IsWildcardMatch(c.b, c.a))
            << "symmetric: " << c.a << " ~ " << c.b;
    }

    // Texts that match are equivalent, so neither comes before the other. This equivalence does
    // not carry over: "a" and "abc" both tie with "a*", although a plain prefix sorts first, as
    // "a" before "ab" shows.
    const struct
    {
        const char* a;
        const char* b;
        bool before;
    } orders[] = {
        {"a", "b", true},
        {"b", "a", false},
        {"a", "a", false},
        {"a", "ab", true},
        {"ab", "a", false},
        {"a", "a*", false},
        {"a*", "a", false},
        {"a*", "abc", false},
        {"abc", "a*", false},
        {"*", "z", false},
        {"z", "*", false},
        {"", "a", true},
        {"", "", false},
        {"", "*", false},
        {"A", "a", true},
        // Characters compare signed: a byte above 127 comes before every plain letter.
        {"\xe9", "a", true},
        {"a", "\xe9", false},
    };
    // Letters go by character code, so "A" (65) comes before "a" (97), and the byte E9 counts as
    // -23 when signed.
    for (const auto& c : orders)
        EXPECT_EQ(c.before, HxScenarioManager::IsWildcardBefore(c.a, c.b)) << c.a << " < " << c.b;
}

TEST_F(HxScenarioManagerTest, PortsBelongToTheFirstGroupWhosePatternsMatch)
{
    // A second block whose name begins with B is needed to tell the pattern "B*" from the plain
    // "B".
    ValueBlock* bb = AddBlock("Bb", {{"demand", 1}});
    const struct
    {
        std::vector<HxScenarioManager::ParameterPattern> patterns;
        std::string block;
        std::string port;
        bool belongs;
    } cases[] = {
        {{{"*", "demand"}}, "B", "demand", true}, // '*' alone takes every block
        {{{"*", "demand"}}, "Bb", "demand", true},
        {{{"A", "rain*"}}, "A", "rain", true}, // the prefix alone is included
        {{{"A", "rain*"}}, "A", "rainfall", true},
        {{{"A", "rain*"}}, "A", "temp", false},
        {{{"A", "rain"}}, "A", "rainfall", false}, // only the beginning of the name, without '*'
        {{{"B*", "*"}}, "B", "demand", true},
        {{{"B*", "*"}}, "Bb", "demand", true},
        {{{"B", "*"}}, "Bb", "demand", false},
        {{{"A", "temp"}, {"B", "demand"}}, "B", "demand", true},
    };
    for (const auto& c : cases)
    {
        // A fresh manager per row holds this one group, so the index can only be 0 or -1.
        HxScenarioManager one;
        one.AddParameterGroup("G", c.patterns, "Base", "", false, false);
        // The cast relies on the model holding ValueBlocks under the names in the table.
        const auto* block = static_cast<const ValueBlock*>(controller.FindModelBlock(c.block));
        EXPECT_EQ(c.belongs ? 0 : -1, one.GetParameterGroupIndex(block->Port(c.port)))
            << c.block << "." << c.port;
    }

    // The first matching group wins; a port listed in several groups is handled by the first only.
    ASSERT_TRUE(manager.AddParameterGroup("Exact", {{"A", "rain"}}, "Base", "", false, false));
    ASSERT_TRUE(
        manager.AddParameterGroup("Prefix", {{"B*", "demand"}, {"A", "rain*"}}, "Base", "", false, false));
    ASSERT_FALSE(manager.AddParameterGroup("Exact", {{"*", "*"}}, "Other", "", false, false))
        << "name exists";
    // "rain" fits both "Exact" and the "rain*" of "Prefix", and the lower index wins. "rainfall"
    // fits only the second, because "rain" without a star is no prefix pattern.
    EXPECT_EQ(0, manager.GetParameterGroupIndex(Rain()));
    EXPECT_EQ(1, manager.GetParameterGroupIndex(Rainfall()));
    EXPECT_EQ(1, manager.GetParameterGroupIndex(bb->Port("demand")));
    // Had the refused group been added after all, its two stars would have caught this port.
    EXPECT_EQ(-1, manager.GetParameterGroupIndex(a->Port("temp")));
    // The patterns are kept in the wildcard order.
    EXPECT_EQ((std::vector<HxScenarioManager::ParameterPattern>{{"A", "rain*"}, {"B*", "demand"}}),
              manager.GetParameterPatterns(1));
    // Patterns equivalent in that order keep the order they were given in.
    ASSERT_TRUE(
        manager.AddParameterGroup("Stars", {{"B", "x"}, {"*", "y"}, {"B*", "z"}}, "Base", "", false, false));
    // "B", "*" and "B*" all match one another, so no two of these block patterns are ordered, and
    // the ports x, y and z already stand in ascending order.
    EXPECT_EQ((std::vector<HxScenarioManager::ParameterPattern>{{"B", "x"}, {"*", "y"}, {"B*", "z"}}),
              manager.GetParameterPatterns(2));
}

TEST_F(HxScenarioManagerTest, APortInNoGroupIsOnlyBroughtUpToDate)
{
    Build();
    Record();
    ValuePort& temp = a->Port("temp");
    // The cached value is spoiled first, so the 30 can only come from the refresh in
    // InitialiseUIConnection.
    temp.cached = ScenarioTest::Value{0, ""};
    temp.pending = false;
    a->InitialiseUIConnection(manager);
    EXPECT_EQ(30, temp.cached.number) << "refreshed from the model";
    EXPECT_EQ((Strings{"A.rain=10", "A.rainfall=20", "B.demand=40"}), Describe(manager.GetBaseDeltas()));

    temp.Set(31);
    // Without a group there is nowhere to record the change, so no signal fires and neither group
    // counts as modified.
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(manager.IsActiveSubScenarioModified(0));
    EXPECT_FALSE(manager.IsActiveSubScenarioModified(1));
}

TEST_F(HxScenarioManagerTest, SignalsFollowTheTableOfEvents)
{
    Build();
    Record();

    // First unsaved change of a group: the master signal first, then the group; a second change of the
    // same port keeps one delta with the latest value and fires nothing.
    Rain().Set(11);
    EXPECT_EQ((Strings{"active", "sub 0"}), events);
    events.clear();
    Rain().Set(12);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ((Strings{"A.rain=12"}), Describe(manager.GetUnsavedChanges(0)));
    // The argument selects what counts as modified. With true, only a choice of sub-scenarios that
    // differs from the active master scenario does; with false, unsaved values count too. A
    // changed value alone therefore gives true here and false in the next line.
    EXPECT_TRUE(manager.IsActiveScenarioModified(false));
    EXPECT_FALSE(manager.IsActiveScenarioModified(true));

    // SaveSubScenario with makeActive: through UpdateActiveScenario, then the group. No master
    // scenario chooses "Wet": the old one stays active and counts as modified.
    ASSERT_NE(nullptr, manager.SaveSubScenario(0, "Wet", "more rain", true));
    EXPECT_EQ((Strings{"active", "sub 0"}), events);
    EXPECT_EQ("Base", manager.GetActiveScenario().GetName());
    EXPECT_TRUE(manager.IsActiveScenarioModified(true));
    // The unsaved 12 has moved into "Wet", so the group itself is unmodified while the master
    // scenario still differs in its choice.
    EXPECT_FALSE(manager.IsActiveSubScenarioModified(0));
    events.clear();

    // CreateMasterScenario when the choices differed: through UpdateActiveScenario, which finds it.
    manager.CreateMasterScenario("WetWorld", "", {"Wet", "Base"});
    // The names go by group index, "Wet" for group 0 and "Base" for group 1. They equal the
    // current choices, so the new scenario is the one that matches.
    EXPECT_EQ((Strings{"active"}), events);
    EXPECT_EQ("WetWorld", manager.GetActiveScenario().GetName());
    EXPECT_FALSE(manager.IsActiveScenarioModified(false));
    events.clear();
    // ... and when they did not: nothing.
    manager.CreateMasterScenario("WetToo", "", {"Wet", "Base"});
    // "WetWorld" already fits the choices, so a second scenario with the same ones does not take
    // its place.
    EXPECT_TRUE(events.empty());
    EXPECT_EQ("WetWorld", manager.GetActiveScenario().GetName());

    // LoadSubScenario: through UpdateActiveScenario, then the group.
    manager.LoadSubScenario(0, IndexOf(0, "Base"));
    EXPECT_EQ((Strings{"active", "sub 0"}), events);
    EXPECT_EQ("Base", manager.GetActiveScenario().GetName());
    // "Base" stores no value for rain, so the port falls back to the base value.
    EXPECT_EQ(10, Rain().cached.number);
    events.clear();

    // SaveMasterScenario: the master signal first, then every saved group (an empty name discards).
    Rain().Set(13);
    Demand().Set(41);
    events.clear();
    // One pair of name and description per group, in index order. Group 0 stores its 13 as "Wet2";
    // group 1 drops its 41, returns to 40 and fires no signal of its own.
    manager.SaveMasterScenario("Saved", "", {{"Wet2", "even more"}, {"", ""}});
    EXPECT_EQ((Strings{"active", "sub 0"}), events);
    EXPECT_EQ("Saved", manager.GetActiveScenario().GetName());
    EXPECT_EQ(40, Demand().cached.number) << "discarded";
    EXPECT_EQ("Wet2", manager.GetActiveSubScenario(0).GetName());
    EXPECT_FALSE(manager.IsActiveScenarioModified(false));
    events.clear();

    // LoadMasterScenario: the master signal, then each group that was modified or changes its choice.
    Demand().Set(42);
    events.clear();
    manager.LoadMasterScenario("WetWorld");
    // Group 0 changes from "Wet2" to "Wet" and group 1 has the unsaved 42, so both are reported.
    // Rain becomes 12 because that was the latest value when "Wet" was saved.
    EXPECT_EQ((Strings{"active", "sub 0", "sub 1"}), events);
    EXPECT_EQ(12, Rain().cached.number);
    EXPECT_EQ(40, Demand().cached.number);
    events.clear();
    manager.LoadMasterScenario("WetToo");
    EXPECT_EQ((Strings{"active"}), events) << "the same choices, nothing modified";
    events.clear();

    // DeleteMasterScenario of the active one: through UpdateActiveScenario.
    manager.DeleteMasterScenario(2);
    EXPECT_EQ((Strings{"active"}), events);
    EXPECT_EQ("WetWorld", manager.GetActiveScenario().GetName()) << "the first one that matches";
    events.clear();
    // Removing "Base" moves "WetWorld" from index 1 to 0; the active scenario has to follow that
    // shift without a signal.
    manager.DeleteMasterScenario(0);
    EXPECT_TRUE(events.empty()) << "not the active one";
    EXPECT_EQ("WetWorld", manager.GetActiveScenario().GetName());
}

TEST_F(HxScenarioManagerTest, ValuesTheManagerSetsNeverBecomeUnsavedChanges)
{
    Build();
    Record();
    Rain().Set(11);
    Rainfall().Set(21);
    manager.SaveSubScenario(0, "Wet", "", true);
    events.clear();

    // Loading writes into the ports, and a port that is written to normally reports a change. The
    // manager must tell its own writes from those of a user, or each load would leave the group
    // modified at once.
    manager.LoadSubScenario(0, IndexOf(0, "Base"));
    EXPECT_EQ(10, Rain().cached.number);
    EXPECT_EQ(20, Rainfall().cached.number);
    manager.LoadMasterScenario("Base");
    // The name exists already; saving overwrites it because this "Base" is not read-only.
    manager.SaveMasterScenario("Base", "", {{"", ""}, {"", ""}});
    // Initialising a port again refreshes it while the manager holds it.
    Initialise();
    EXPECT_FALSE(manager.IsActiveSubScenarioModified(0));
    EXPECT_FALSE(manager.IsActiveSubScenarioModified(1));
    // Group 0 may signal, since its choice does change, but nothing in group 1 was changed or
    // chosen anew.
    for (const std::string& e : events)
        EXPECT_NE("sub 1", e);

    // Discarding (an empty name in SaveMasterScenario) restores without recording.
    Rain().Set(15);
    manager.SaveMasterScenario("Base", "", {{"", ""}, {"", ""}});
    EXPECT_EQ(10, Rain().cached.number);
    EXPECT_FALSE(manager.IsActiveSubScenarioModified(0));
}

TEST_F(HxScenarioManagerTest, LoadingTheActiveSubScenarioAgainRevertsTheGroup)
{
    Build();
    Rain().Set(11);
    manager.SaveSubScenario(0, "Wet", "", true);
    int rainSignals = 0;
    // Counts how often the cached value of rain is set, to tell a real restore from a needless
    // one.
    Rain().m_CachedValueChanged.connect([&rainSignals] { ++rainSignals; });

    Rainfall().Set(25);
    // "Wet" stores rain only. Rainfall therefore goes from 25 to its base value 20, while rain
    // already stands at the stored 11.
    manager.LoadSubScenario(0, IndexOf(0, "Wet"));
    EXPECT_EQ(11, Rain().cached.number);
    EXPECT_EQ(20, Rainfall().cached.number) << "back to its base value";
    EXPECT_FALSE(manager.IsActiveSubScenarioModified(0));
    EXPECT_EQ(0, rainSignals) << "the same stored value is not set again";

    Rain().Set(15);
    // Counting starts anew, so a signal from setting 15 is not taken for one from the load.
    rainSignals = 0;
    manager.LoadSubScenario(0, IndexOf(0, "Wet"));
    EXPECT_EQ(11, Rain().cached.number) << "the sub-scenario's value again";
    EXPECT_EQ(1, rainSignals);
    EXPECT_FALSE(manager.IsActiveSubScenarioModified(0));
}

TEST_F(HxScenarioManagerTest, SaveSubScenarioRefusesReadOnlyNamesAndCanKeepTheOldOneActive)
{
    // The argument makes the "Base" sub-scenarios read-only, which the refused save below depends
    // on.
    Build(true);
    Record();
    Rain().Set(5);
    events.clear();
    // A refusal returns null and keeps the unsaved change, so the same change can still be saved
    // under another name, as happens next.
    EXPECT_EQ(nullptr, manager.SaveSubScenario(0, "Base", "", true));
    EXPECT_EQ((Strings{"A.rain=5"}), Describe(manager.GetUnsavedChanges(0))) << "kept";
    EXPECT_TRUE(events.empty());

    // Without makeActive the unsaved change moves into "Dry" while "Base" stays active. The group
    // then counts as unmodified although the port shows 5 and "Base" stands for 10; the next load
    // of a sub-scenario sets that right.
    const HxScenarioManager::SubScenario* dry = manager.SaveSubScenario(0, "Dry", "little rain", false);
    ASSERT_NE(nullptr, dry);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ("Base", manager.GetActiveSubScenario(0).GetName());
    EXPECT_FALSE(manager.IsActiveSubScenarioModified(0));
    EXPECT_EQ((Strings{"A.rain=5"}), Describe(dry->GetDeltas()));
    EXPECT_EQ("little rain", dry->GetDescription());
    EXPECT_FALSE(dry->IsReadOnly());
    EXPECT_FALSE(dry->IsBaseline());
    EXPECT_EQ(5, Rain().cached.number) << "the values stay as they are";
}

TEST_F(HxScenarioManagerTest, MasterScenarioErrorsChangeNothing)
{
    // The document prepares each refusal: "Fixed" is a read-only master scenario, "Base" of
    // Climate is a read-only sub-scenario, and Demand already has an "Other". The macro ends this
    // test if Read fails fatally, since a fatal failure inside a helper would only leave the
    // helper.
    ASSERT_NO_FATAL_FAILURE(Read(R"(<scenarios><ActiveScenario>Base</ActiveScenario>
        <MasterScenarios>
          <masterScenario name="Base" readOnly="0"><description/><subScenario name="Base"/><subScenario name="Base"/></masterScenario>
          <masterScenario name="Fixed" readOnly="1"><description/><subScenario name="Base"/><subScenario name="Other"/></masterScenario>
        </MasterScenarios>
        <ParameterGroups>
          <ParameterGroup name="Climate"><Parameter><modelBlock>MB_A</modelBlock><port>rain*</port></Parameter>
            <SubScenarios><subScenario name="Base" readOnly="1"><description/></subScenario></SubScenarios></ParameterGroup>
          <ParameterGroup name="Demand"><Parameter><modelBlock>MB_B</modelBlock><port>demand</port></Parameter>
            <SubScenarios><subScenario name="Base" readOnly="0"><description/></subScenario>
              <subScenario name="Other" readOnly="0"><description/></subScenario></SubScenarios></ParameterGroup>
        </ParameterGroups><Deltas/></scenarios>)"));
    Initialise();
    // Both groups get an unsaved change, so a save that did part of its work before it failed
    // would alter the snapshot.
    Rain().Set(11);
    Demand().Set(41);
    Record();
    const std::string before = Snapshot();

    const struct
    {
        // Wrapped in a function so that the call runs inside ExpectError and not while the table
        // is built.
        std::function<void()> action;
        int code;
        std::string message;
    } cases[] = {
        {[&] { manager.LoadMasterScenario("Nope"); }, 1006,
         "Cannot find integrated scenario with name 'Nope'."},
        {[&] {
             manager.CreateMasterScenario("Base", "", {"Base", "Base"});
         },
         1007, "Integrated scenario name 'Base' already exists."},
        {[&] {
             manager.SaveMasterScenario("Fixed", "", {{"", ""}, {"", ""}});
         },
         1008, "Cannot overwrite read-only integrated scenario 'Fixed'."},
        {[&] {
             manager.CreateMasterScenario("New", "", {"Base", "Nope"});
         },
         1009, "Cannot find Demand sub-scenario with name 'Nope'."},
        // Raised before the first group would be saved.
        {[&] {
             manager.SaveMasterScenario("New", "", {{"Wet", ""}, {"Other", ""}});
         },
         1010, "Demand sub-scenario name 'Other' already exists."},
        {[&] {
             // "Base" exists in Climate as well, but being read-only it gives 1011 and not the
             // 1010 for a name already taken.
             manager.SaveMasterScenario("New", "", {{"Base", ""}, {"More", ""}});
         },
         1011, "Cannot save changes to read-only Climate sub-scenario 'Base'."},
    };
    // All rows share one manager. That works only because each refusal leaves it as it was, which
    // the snapshot confirms before the next row runs.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.message);
        ScenarioTest::ExpectError<HxLandweaveSDKException>(c.action, c.code, c.message);
        EXPECT_EQ(before, Snapshot());
        EXPECT_TRUE(events.empty());
    }
}

TEST_F(HxScenarioManagerTest, DeletingTheActiveMasterScenarioActivatesTheFirstMatchingOrTheFirst)
{
    Build();
    Rain().Set(11);
    manager.SaveSubScenario(0, "Wet", "", true);
    // Base, WetA and WetB take the indexes 0, 1 and 2. The last two make the same choices, so
    // deleting one leaves a match behind.
    manager.CreateMasterScenario("WetA", "", {"Wet", "Base"});
    manager.CreateMasterScenario("WetB", "", {"Wet", "Base"});
    manager.LoadMasterScenario("WetB");
    manager.DeleteMasterScenario(2);
    EXPECT_EQ("WetA", manager.GetActiveScenario().GetName());
    EXPECT_FALSE(manager.IsActiveScenarioModified(false));

    // No master scenario matches: the one now at index 0 is active and modified; nothing is loaded.
    manager.DeleteMasterScenario(1);
    EXPECT_EQ("Base", manager.GetActiveScenario().GetName());
    EXPECT_TRUE(manager.IsActiveScenarioModified(true));
    // Deleting a master scenario leaves the choices of the groups alone. "Wet" stays active, and
    // that is why "Base" counts as modified.
    EXPECT_EQ("Wet", manager.GetActiveSubScenario(0).GetName());
    EXPECT_EQ(11, Rain().cached.number);

    // Deleting one below the active one keeps the same one active.
    manager.CreateMasterScenario("Wet", "", {"Wet", "Base"});
    manager.CreateMasterScenario("Last", "", {"Base", "Base"});
    manager.LoadMasterScenario("Last");
    // "Last" moves from index 2 to 1 and must remain the active one at its new place.
    manager.DeleteMasterScenario(1);
    EXPECT_EQ("Last", manager.GetActiveScenario().GetName());
}

TEST_F(HxScenarioManagerTest, WritingRebasesOntoTheActiveSubScenario)
{
    Build();
    Rain().Set(5);
    Rainfall().Set(15);
    manager.SaveSubScenario(0, "Dry", "", true);
    manager.LoadSubScenario(0, IndexOf(0, "Base"));
    // The load must have taken rainfall back to 20; otherwise "Wet" would not be a sub-scenario
    // that stores rain alone.
    ASSERT_EQ(20, Rainfall().cached.number);
    Rain().Set(11);
    manager.SaveSubScenario(0, "Wet", "", true);
    manager.SaveSubScenario(0, "WetCopy", "", false); // shares Wet's stored value
    Demand().Set(44);                                 // an unsaved change, left alone

    // Active sub-scenarios without stored values change nothing but their own group.
    LandweaveTest::XmlDocument doc("scenarios");
    // Writing changes the manager too. The active "Wet" hands its 11 to the base and is left
    // empty. So that the others keep their meaning, "Base" receives the old 10, "Dry" keeps its
    // own 5, and "WetCopy" drops an 11 that the base now supplies.
    manager.OnWrite(doc.Root());
    EXPECT_EQ((Strings{"A.rain=11", "A.rainfall=20", "B.demand=40"}), Describe(manager.GetBaseDeltas()));
    EXPECT_EQ((Strings{"A.rain=10"}), Describe(manager.GetSubScenario(0, IndexOf(0, "Base")).GetDeltas()))
        << "the old base value where it had none";
    // "Dry" had stored both values itself, so the new base does not reach it.
    EXPECT_EQ((Strings{"A.rain=5", "A.rainfall=15"}),
              Describe(manager.GetSubScenario(0, IndexOf(0, "Dry")).GetDeltas()));
    EXPECT_TRUE(manager.GetSubScenario(0, IndexOf(0, "Wet")).GetDeltas().empty());
    EXPECT_TRUE(manager.GetSubScenario(0, IndexOf(0, "WetCopy")).GetDeltas().empty())
        << "it equals the base now";
    EXPECT_TRUE(manager.GetSubScenario(1, 0).GetDeltas().empty());
    // The unsaved 44 is not merged: the base for demand stays at 40 and the change is still
    // pending.
    EXPECT_EQ((Strings{"B.demand=44"}), Describe(manager.GetUnsavedChanges(1)));

    // Again: every active sub-scenario is without stored values, so nothing changes.
    const std::string before = Snapshot();
    LandweaveTest::XmlDocument again("scenarios");
    // A second write must find nothing left to move, in the manager as well as in the XML, or
    // repeated saving would keep altering the project.
    manager.OnWrite(again.Root());
    EXPECT_EQ(before, Snapshot());
    EXPECT_EQ(doc.Serialise(), again.Serialise());
}

TEST(HxScenarioManagerNames, TheReservedWordIsRefusedInAnyCaseAndWrapping)
{
    // White space, brackets and quotes around the name are stripped before the comparison, and
    // they need not come in pairs: "(modified" is refused too. A blank inside the word counts, so
    // "mod ified" is allowed, and so is a longer name such as "modified2".
    const struct
    {
        const char* name;
        bool valid;
    } cases[] = {
        {"modified", false},
        {"Modified", false},
        {"MODIFIED", false},
        {"(modified)", false},
        {" [Modified] ", false},
        {"\t<modified>\t", false},
        {"{'\"modified\"'}", false},
        {"modified2", true},
        {"modified scenario", true},
        {"un modified", true},
        {"", true},
        {"  ", true},
        {"Dry", true},
        {"(modified", false},
        {"mod ified", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.valid, HxScenarioManager::IsValidScenarioName(c.name)) << "'" << c.name << "'";
}

TEST_F(HxScenarioManagerTest, ADestroyedPortDetachesItsValuesAndANewPortTakesThemBack)
{
    Build();
    Record();
    Rain().Set(5);
    // Leaves a value in each place that can hold one: 10 in the base, 5 in the inactive "Dry", 11
    // in the active "Wet" and 12 unsaved.
    manager.SaveSubScenario(0, "Dry", "", false);
    Rain().Set(11);
    manager.SaveSubScenario(0, "Wet", "", true);
    Rain().Set(12); // unsaved
    events.clear();

    // The ports of A go while the manager still holds values for them. The values survive, shown
    // with "~" in place of "=", and B stays attached.
    DestroyBlock(a);
    EXPECT_EQ((Strings{"A.rain~10", "A.rainfall~20", "B.demand=40"}), Describe(manager.GetBaseDeltas()));
    EXPECT_EQ((Strings{"A.rain~5"}), Describe(manager.GetSubScenario(0, IndexOf(0, "Dry")).GetDeltas()));
    EXPECT_EQ((Strings{"A.rain~11"}), Describe(manager.GetSubScenario(0, IndexOf(0, "Wet")).GetDeltas()));
    EXPECT_EQ((Strings{"A.rain~12"}), Describe(manager.GetUnsavedChanges(0))) << "detached, not dangling";
    EXPECT_TRUE(events.empty());

    // Writing leaves the detached values out; re-basing leaves them where they are.
    LandweaveTest::XmlDocument doc("scenarios");
    manager.OnWrite(doc.Root());
    // B.demand has no stored value either, so not one delta element may remain. The search is
    // case-sensitive, so an enclosing "Deltas" element would not count.
    EXPECT_EQ(std::string::npos, doc.Serialise().find("<delta")) << doc.Serialise();
    EXPECT_EQ((Strings{"A.rain~11"}), Describe(manager.GetSubScenario(0, IndexOf(0, "Wet")).GetDeltas()));
    EXPECT_EQ((Strings{"A.rain~5"}), Describe(manager.GetSubScenario(0, IndexOf(0, "Dry")).GetDeltas()));
    // Discarding and loading skip them.
    manager.SaveMasterScenario("Now", "", {{"", ""}, {"", ""}});
    EXPECT_TRUE(manager.GetUnsavedChanges(0).empty());
    manager.LoadSubScenario(0, IndexOf(0, "Dry"));
    EXPECT_TRUE(manager.GetUnsavedChanges(0).empty());
    manager.LoadSubScenario(0, IndexOf(0, "Wet"));

    // A port of the same block and name takes the values back when it is initialised; its fresh value
    // replaces the value that governs it (here the active sub-scenario's).
    a = AddBlock("A", {{"rain", 50}, {"rainfall", 60}});
    Initialise();
    events.clear();
    EXPECT_EQ((Strings{"A.rain=10", "A.rainfall=60", "B.demand=40"}), Describe(manager.GetBaseDeltas()))
        << "rain keeps its base, rainfall's base takes the fresh value";
    EXPECT_EQ((Strings{"A.rain=5"}), Describe(manager.GetSubScenario(0, IndexOf(0, "Dry")).GetDeltas()));
    // "Wet" is active and stores rain, so its 11 gives way to the fresh 50. The 5 in "Dry" does
    // not govern the port and is only attached again. "Wet" stores nothing for rainfall, which is
    // why the base took the 60 there.
    EXPECT_EQ((Strings{"A.rain=50"}), Describe(manager.GetSubScenario(0, IndexOf(0, "Wet")).GetDeltas()));
    Rain().Set(51);
    EXPECT_EQ((Strings{"active", "sub 0"}), events) << "tracked again";
    manager.LoadSubScenario(0, IndexOf(0, "Dry"));
    EXPECT_EQ(5, Rain().cached.number);
}

TEST_F(HxScenarioManagerTest, CallsThatWouldLeaveDanglingPointersAreRefused)
{
    // Without a master scenario there is no active one; callers check the count first.
    EXPECT_EQ(0, manager.GetMasterScenarioCount());
    EXPECT_THROW(manager.GetActiveScenario(), std::logic_error);
    EXPECT_FALSE(manager.IsActiveScenarioModified(false));
    manager.AddParameterGroup("Climate", {{"A", "rain*"}}, "Base", "", false, true);
    EXPECT_FALSE(manager.IsActiveScenarioModified(false)) << "groups, but no master scenario";
    // Drops the group added above, so that Build starts from an empty manager.
    manager.Clear();

    Build();
    Rain().Set(11);
    manager.SaveSubScenario(0, "Wet", "", true);
    manager.SaveSubScenario(0, "Spare", "", false);
    manager.CreateMasterScenario("WetWorld", "", {"Wet", "Base"});
    // With "Base" loaded, the three sub-scenarios of group 0 differ in how they are held: "Base"
    // is active, "Wet" is merely chosen by "WetWorld", and nothing refers to "Spare".
    manager.LoadMasterScenario("Base");
    const std::string before = Snapshot();
    EXPECT_THROW(manager.DeleteSubScenario(0, IndexOf(0, "Base")), std::logic_error) << "active";
    EXPECT_THROW(manager.DeleteSubScenario(0, IndexOf(0, "Wet")), std::logic_error) << "chosen";
    // std::out_of_range is itself a std::logic_error, so naming it makes this check stricter than
    // the two above.
    EXPECT_THROW(manager.DeleteSubScenario(0, 9), std::out_of_range);
    EXPECT_EQ(before, Snapshot());
    // Takes away the last reference to "Wet", which is deleted further down, and leaves a single
    // master scenario for the next check.
    manager.DeleteMasterScenario(1);
    const std::string one = Snapshot();
    EXPECT_THROW(manager.DeleteMasterScenario(0), std::logic_error) << "the last one";
    EXPECT_EQ(one, Snapshot());

    // A sub-scenario that nothing points at goes; the references to those behind it follow them.
    manager.LoadSubScenario(0, IndexOf(0, "Spare"));
    manager.CreateMasterScenario("SpareWorld", "", {"Spare", "Base"});
    // "Spare" moves from index 2 to 1 while it is active and also chosen by "SpareWorld", so both
    // references have to follow it.
    manager.DeleteSubScenario(0, IndexOf(0, "Wet"));
    EXPECT_EQ("Spare", manager.GetActiveSubScenario(0).GetName());
    EXPECT_EQ("Spare", manager.GetMasterScenario(1).GetSubScenario(0).GetName());
    // Compares addresses, because an equal name would not show that the reference points at the
    // entry in the list.
    EXPECT_EQ(&manager.GetActiveSubScenario(0), manager.GetSubScenarios(0)[1]);
}

TEST_F(HxScenarioManagerTest, ACopyPointsOnlyIntoItsOwnSubScenarios)
{
    Build();
    Rain().Set(11);
    manager.SaveSubScenario(0, "Wet", "", true);
    manager.CreateMasterScenario("WetWorld", "", {"Wet", "Base"});

    // Looks for the very address among the manager's own sub-scenarios. Comparing names would not
    // do: a copy that still pointed into the original would find the same names there.
    auto ownedBy = [](const HxScenarioManager& m, int group, const HxScenarioManager::SubScenario* sub)
    {
        const auto subs = m.GetSubScenarios(group);
        return std::find(subs.begin(), subs.end(), sub) != subs.end();
    };
    auto check = [&](const HxScenarioManager& copy)
    {
        for (int g = 0; g < copy.GetParameterGroupCount(); ++g)
        {
            EXPECT_TRUE(ownedBy(copy, g, &copy.GetActiveSubScenario(g)));
            for (int m = 0; m < copy.GetMasterScenarioCount(); ++m)
                EXPECT_TRUE(
                    ownedBy(copy, g, &copy.GetMasterScenario(m).GetSubScenario(static_cast<unsigned>(g))));
        }
    };
    HxScenarioManager copy(manager);
    check(copy);
    // Assignment has to redirect the references just as the copy constructor does, so it is
    // checked separately.
    HxScenarioManager assigned;
    assigned = manager;
    check(assigned);
    EXPECT_EQ("WetWorld", copy.GetActiveScenario().GetName());

    // The copy has its own signals and records changes of the same ports.
    int copySignals = 0;
    copy.m_SignalSubScenarioChanged.connect([&copySignals](int) { ++copySignals; });
    Record();
    // One change reaches each manager that follows the port. The original and the copy both record
    // the 12 and signal to their own listeners, once each.
    Rain().Set(12);
    EXPECT_EQ(1, copySignals);
    EXPECT_EQ((Strings{"active", "sub 0"}), events);
    events.clear();
    copy.SaveSubScenario(0, "CopyOnly", "", true);
    // Two more entries may move the storage of the list, so the references of the copy are checked
    // again below. The original keeps its two, "Base" and "Wet".
    copy.SaveSubScenario(0, "More", "", true);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(2, static_cast<int>(manager.GetSubScenarios(0).size()));
    check(copy);
    check(manager);

    // A port destroyed later is detached in the copy as well.
    DestroyBlock(a);
    EXPECT_EQ((Strings{"A.rain~10", "A.rainfall~20", "B.demand=40"}), Describe(copy.GetBaseDeltas()));
    EXPECT_EQ((Strings{"A.rain~10", "A.rainfall~20", "B.demand=40"}), Describe(assigned.GetBaseDeltas()));
    EXPECT_EQ((Strings{"A.rain~12"}), Describe(manager.GetUnsavedChanges(0)));
    // Index 2 comes after "Base" and "Wet". Saving took the unsaved 12 in preference to the 11
    // that the active "Wet" stores.
    EXPECT_EQ((Strings{"A.rain~12"}), Describe(copy.GetSubScenario(0, 2).GetDeltas())) << "CopyOnly";
}

// The callback gets each stored value by reference and may change it in place. Values in
// sub-scenarios are visited; the base and the unsaved changes are not.
TEST_F(HxScenarioManagerTest, ChangeScenarioDataVisitsOnlyStoredValuesOfThePort)
{
    Build();
    Rain().Set(11);
    manager.SaveSubScenario(0, "Wet", "", false);
    Rain().Set(5);
    Rainfall().Set(15);
    manager.SaveSubScenario(0, "Dry", "", false);
    Rain().Set(7); // unsaved

    std::vector<int> seen;
    manager.ChangeScenarioData(Rain(),
                               [&seen](HxVarMemento& memento)
                               {
                                   // The cast relies on the ports of this model producing
                                   // ValueMementos.
                                   auto& value = static_cast<ValueMemento&>(memento).value;
                                   seen.push_back(value.number);
                                   value.number += 100;
                               });
    // The order is that of the sub-scenarios, "Wet" before "Dry". Neither the base 10, the unsaved
    // 7 nor the 15 stored for rainfall turns up.
    EXPECT_EQ((std::vector<int>{11, 5}), seen);
    EXPECT_EQ((Strings{"A.rain=111"}), Describe(manager.GetSubScenario(0, IndexOf(0, "Wet")).GetDeltas()));
    EXPECT_EQ((Strings{"A.rain=7"}), Describe(manager.GetUnsavedChanges(0)));
    EXPECT_EQ((Strings{"A.rain=10", "A.rainfall=20", "B.demand=40"}), Describe(manager.GetBaseDeltas()));

    // Calling an empty std::function throws. The exception gets out because rain has stored
    // values, so the function really is called.
    EXPECT_THROW(manager.ChangeScenarioData(Rain(), std::function<void(HxVarMemento&)>()),
                 std::bad_function_call);
}

TEST(HxScenarioManagerLookupTest, AnswersTheLastConnectedListenerAndNullWithoutOne)
{
    // The signal is shared by everything that asks for the manager, so the first check also needs
    // every earlier listener to be gone.
    auto& signal = HxScenarioManager::SignalGetScenarioManager();
    EXPECT_EQ(signal.emit(), nullptr);

    HxScenarioManager first;
    HxScenarioManager second;
    {
        // Deriving from sigc::trackable lets a slot made with mem_fun disconnect when its object
        // is destroyed. Without it the signal would call into dead listeners after this block.
        struct Listener : sigc::trackable
        {
            HxScenarioManager* answer;
            HxScenarioManager* Answer() { return answer; }
        };
        // The empty braces initialise the sigc::trackable base, which comes before the answer
        // member.
        Listener a{{}, &first};
        Listener b{{}, &second};
        signal.connect(sigc::mem_fun(a, &Listener::Answer));
        signal.connect(sigc::mem_fun(b, &Listener::Answer));
        EXPECT_EQ(signal.emit(), &second);
    }
    // Listeners that are gone no longer answer.
    EXPECT_EQ(signal.emit(), nullptr);
    // The slots have been removed from the signal and are not merely skipped when it fires.
    EXPECT_TRUE(signal.empty());
}

} // namespace HxScenarioManagerTests
