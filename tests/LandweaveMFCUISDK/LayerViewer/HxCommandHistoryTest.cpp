/*
 * Pins down the undo history and command groups with fake commands that paint cells of a map.
 * Adding a command stores it, tells the observers, runs it and tells them again; Undo and Redo
 * then move a position along the stored list, where -1 means nothing is left to undo. While a
 * recording group is set, added commands go into that group instead of the list, but still run.
 * The fakes and the observers write to one shared log, so the tests can check the order of calls,
 * and a counter in the command destructor shows when shared ownership ends.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxCommandHistory.h"

#include "LandweaveLib/HxResourceManager.h"
#include "LandweaveTestSupport.h"

#include <gtest/gtest.h>

#include <xercesc/dom/DOMElement.hpp>

#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace HxCommandHistoryTests
{
using namespace LandweaveMFCUISDK::LayerViewer;

namespace
{

// The resource manager is a process-wide singleton, so a module loaded by an earlier test is kept.
// The base name has to be set before the language is chosen. A failing ASSERT leaves only this
// function; the calling test goes on.
void LoadLanguageResources()
{
    HxResourceManager& resources = HxResourceManagerSingleton::Instance();
    if (resources.GetModule() != nullptr)
        return;
    resources.SetBaseName("veviv");
    ASSERT_TRUE(resources.SetLanguage("EN"));
}

/// Cells of a map that pen commands paint: what a grid layer's pen stroke changes.
using Cells = std::map<int, int>;

/// Paints one cell, remembering on `Do` the value it replaces; logs every call.
class PenCommand : public HxCommand
{
public:
    // The cells, the log and the counter are held by reference or address and must outlive the
    // command.
    PenCommand(std::string name, Cells& cells, int cell, int value, std::vector<std::string>& log,
               int* destroyed = nullptr)
        : m_Name(std::move(name)), m_Cells(cells), m_Cell(cell), m_Value(value), m_Log(log),
          m_Destroyed(destroyed)
    {
    }
    ~PenCommand() override
    {
        if (m_Destroyed != nullptr)
            ++*m_Destroyed;
    }

    void Do() override
    {
        m_Log.push_back("do " + m_Name);
        // Indexing the map creates a missing cell with 0. The first paint therefore remembers 0,
        // and undoing it leaves the cell in the map with 0 instead of removing it, which is why
        // the expected maps below contain zeros.
        m_Old = m_Cells[m_Cell];
        m_Cells[m_Cell] = m_Value;
    }
    void Undo() override
    {
        m_Log.push_back("undo " + m_Name);
        m_Cells[m_Cell] = m_Old;
    }
    void OnRead(const xercesc::DOMElement*) override {}
    void OnWrite(xercesc::DOMElement*) override {}
    std::string GetDescription() const override { return m_Name; }

private:
    std::string m_Name;
    Cells& m_Cells;
    int m_Cell;
    int m_Value;
    int m_Old = 0;
    std::vector<std::string>& m_Log;
    int* m_Destroyed;
};

// Fails in Do, to show what the history has already done by the time a command runs.
class ThrowingCommand : public HxCommand
{
public:
    void Do() override { throw std::runtime_error("the network is locked"); }
    void Undo() override {}
    void OnRead(const xercesc::DOMElement*) override {}
    void OnWrite(xercesc::DOMElement*) override {}
    std::string GetDescription() const override { return "throws"; }
};

/// Logs the observer calls into the same log as the commands, so the order shows.
class LoggingObserver : public HxCommandHistory::HxCommandHistoryObserver,
                        public HxCommandGroup::HxCommandGroupObserver
{
public:
    explicit LoggingObserver(std::vector<std::string>& log) : m_Log(log) {}
    void OnBeforeCommand() override { m_Log.push_back("before"); }
    void OnAfterCommand() override { m_Log.push_back("after"); }
    void OnCommandAdded() override { m_Log.push_back("added"); }

private:
    std::vector<std::string>& m_Log;
};

struct HistoryFixture : ::testing::Test
{
    // The returned pointer is usually the test's only one and is handed straight on, so the
    // counter rises as soon as the history or group lets go of the command.
    std::shared_ptr<PenCommand> Pen(const std::string& name, int cell, int value)
    {
        return std::make_shared<PenCommand>(name, cells, cell, value, log, &destroyed);
    }
    std::vector<std::string> Descriptions() const
    {
        std::vector<std::string> names;
        for (const auto& command : history.GetCommands())
            names.push_back(command->GetDescription());
        return names;
    }

    Cells cells;
    std::vector<std::string> log;
    int destroyed = 0;
    // Declared last and therefore destroyed first, while the cells, the log and the counter that
    // its commands refer to still exist.
    HxCommandHistory history;
};

using Log = std::vector<std::string>;

} // namespace

TEST_F(HistoryFixture, UndoAndRedoOnAnEmptyHistoryDoNothing)
{
    history.Undo();
    history.Redo();
    EXPECT_EQ(-1, history.GetCurrentPosition());
    EXPECT_TRUE(history.GetCommands().empty());

    history.AddCommand(Pen("A", 0, 1));
    EXPECT_EQ(0, history.GetCurrentPosition()) << "the first command is the current one";
    history.Redo();
    EXPECT_EQ(0, history.GetCurrentPosition()) << "nothing was undone";
    history.Undo();
    // One Undo too many: the position stays at -1 and the log shows a single undo.
    history.Undo();
    EXPECT_EQ(-1, history.GetCurrentPosition());
    EXPECT_EQ((Log{"do A", "undo A"}), log);
}

TEST_F(HistoryFixture, ANewCommandAfterUndoingDropsAndFreesTheUndoneOnes)
{
    history.AddCommand(Pen("first", 0, 1));
    history.AddCommand(Pen("second", 1, 2));
    history.AddCommand(Pen("third", 2, 3));
    history.Undo();
    history.Undo();
    ASSERT_EQ(0, history.GetCurrentPosition());
    EXPECT_EQ(0, destroyed) << "undone commands wait for a redo";

    history.AddCommand(Pen("fourth", 3, 4));
    // Two undos left the position on index 0, so the entries at 1 and 2 are cut off before the new
    // command is appended at index 1.
    EXPECT_EQ((Log{"first", "fourth"}), Descriptions());
    EXPECT_EQ(1, history.GetCurrentPosition());
    EXPECT_EQ(2, destroyed) << "the second and third are freed";

    log.clear();
    history.Redo();
    EXPECT_EQ(1, history.GetCurrentPosition());
    EXPECT_TRUE(log.empty()) << "nothing is left to redo";
}

TEST_F(HistoryFixture, RedoAfterUndoingEverythingRunsTheCommandsInTheirOrder)
{
    history.AddCommand(Pen("A", 0, 1));
    history.AddCommand(Pen("B", 0, 2));
    history.AddCommand(Pen("C", 0, 3));
    history.Undo();
    history.Undo();
    history.Undo();
    EXPECT_EQ(-1, history.GetCurrentPosition());
    // The three commands painted 1, 2 and 3 over the old values 0, 1 and 2. Only undoing in
    // reverse ends at 0; undoing first to last would leave 2.
    EXPECT_EQ(0, cells[0]) << "every paint undone in reverse";
    log.clear();
    history.Redo();
    history.Redo();
    history.Redo();
    // The fourth Redo finds nothing to run, so the log below has just three entries.
    history.Redo();
    EXPECT_EQ((Log{"do A", "do B", "do C"}), log);
    EXPECT_EQ(2, history.GetCurrentPosition());
    EXPECT_EQ(3, cells[0]);
}

TEST_F(HistoryFixture, ObserversAreToldAroundAddedCommandsButNotAroundUndoAndRedo)
{
    LoggingObserver first(log);
    LoggingObserver second(log);
    history.AddObserver(&first);
    history.AddObserver(&second);
    history.AddCommand(Pen("A", 0, 1));
    // Both observers are told before the command runs, and both again after it, instead of each
    // being served in turn.
    EXPECT_EQ((Log{"before", "before", "do A", "after", "after"}), log);
    log.clear();
    history.Undo();
    history.Redo();
    EXPECT_EQ((Log{"undo A", "do A"}), log);
}

TEST_F(HistoryFixture, ARecordingGroupTakesTheCommandWhichStillRunsWithBothObserverCalls)
{
    history.AddCommand(Pen("kept", 0, 1));
    LoggingObserver observer(log);
    history.AddObserver(&observer);
    HxCommandGroup& group = history.GetCommandGroups().emplace_back();
    group.GetObservers().push_back(&observer);
    // The group is registered by address, so it is first created inside the history's list, where
    // it stays.
    history.SetRecordingGroup(&group);
    log.clear();

    history.AddCommand(Pen("recorded", 1, 5));
    // "added" comes first: the command is already stored in the group when the observers hear of
    // it and when it runs.
    EXPECT_EQ((Log{"added", "before", "do recorded", "after"}), log);
    EXPECT_EQ((Log{"kept"}), Descriptions()) << "the undo list is left alone";
    EXPECT_EQ(0, history.GetCurrentPosition());
    ASSERT_EQ(1u, group.GetCommands().size());
    EXPECT_EQ("recorded", group.GetCommands()[0]->GetDescription());
    EXPECT_EQ(5, cells[1]);

    // Stopping the recording undoes what was recorded; the group can do it again later.
    history.SetRecordingGroup(nullptr);
    // The recorded command is not in the undo list, so history.Undo would take back "kept"
    // instead; the group has to be undone directly.
    group.Undo();
    EXPECT_EQ(0, cells[1]);
    group.Do();
    EXPECT_EQ(5, cells[1]);
}

TEST_F(HistoryFixture, AThrowingCommandStaysStoredAndSkipsTheAfterCall)
{
    LoggingObserver observer(log);
    history.AddObserver(&observer);
    // The command is stored and the position moved before Do runs, so the exception takes neither
    // back. An observer cannot count on an after call for each before call.
    EXPECT_THROW(history.AddCommand(std::make_shared<ThrowingCommand>()), std::runtime_error);
    EXPECT_EQ((Log{"before"}), log);
    EXPECT_EQ((Log{"throws"}), Descriptions());
    EXPECT_EQ(0, history.GetCurrentPosition());

    HxCommandGroup& group = history.GetCommandGroups().emplace_back();
    history.SetRecordingGroup(&group);
    log.clear();
    EXPECT_THROW(history.AddCommand(std::make_shared<ThrowingCommand>()), std::runtime_error);
    // No "added" appears, because the observer is registered with the history and not with this
    // group.
    EXPECT_EQ((Log{"before"}), log);
    EXPECT_EQ(1u, group.GetCommands().size()) << "stored in the recording group";
}

TEST_F(HistoryFixture, ANullCommandIsRefusedAndChangesNothing)
{
    LoggingObserver observer(log);
    history.AddObserver(&observer);
    // The refusal comes before the observers are told, so the log stays empty and no before call
    // is left without its after.
    EXPECT_THROW(history.AddCommand(nullptr), std::invalid_argument);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(-1, history.GetCurrentPosition());
    HxCommandGroup group;
    EXPECT_THROW(group.AddCommand(nullptr), std::invalid_argument);
    EXPECT_TRUE(group.GetCommands().empty());
}

TEST_F(HistoryFixture, AGroupUndoesLastToFirstSoAStrokeOverOneCellTwiceIsFullyReverted)
{
    // A pen stroke A, B, A: the third command's old value is the value the first one painted.
    HxCommandGroup stroke;
    stroke.AddCommand(Pen("A", 0, 7));
    stroke.AddCommand(Pen("B", 1, 7));
    stroke.AddCommand(Pen("A again", 0, 9));
    // The history gets a copy of the group, stored as a single command that one Undo reverts.
    // Nothing is painted until this call, since adding to a group does not run the command.
    history.AddCommand(std::make_shared<HxCommandGroup>(stroke));
    EXPECT_EQ((Cells{{0, 9}, {1, 7}}), cells);
    log.clear();

    history.Undo();
    EXPECT_EQ((Log{"undo A again", "undo B", "undo A"}), log);
    // "A again" restores 7 and then "A" restores 0. In the opposite order cell 0 would end at 7.
    EXPECT_EQ((Cells{{0, 0}, {1, 0}}), cells);
    log.clear();
    history.Redo();
    EXPECT_EQ((Log{"do A", "do B", "do A again"}), log) << "doing stays first to last";
    EXPECT_EQ((Cells{{0, 9}, {1, 7}}), cells);
}

TEST_F(HistoryFixture, CommandsHeldOnlyByGroupsLiveUntilTheLastGroupOrCopyGoes)
{
    auto group = std::make_unique<HxCommandGroup>();
    group->AddCommand(Pen("A", 0, 1));
    group->AddCommand(Pen("B", 1, 2));
    // Copying a group shares its command objects instead of duplicating them; the counter below
    // would otherwise rise when the copy goes.
    auto copy = std::make_unique<HxCommandGroup>(*group);
    EXPECT_EQ(group->GetName(), copy->GetName());

    copy.reset();
    EXPECT_EQ(0, destroyed);
    group->Do();
    EXPECT_EQ((Cells{{0, 1}, {1, 2}}), cells) << "usable through the group it was copied from";

    HxCommandGroup assigned;
    assigned = *group;
    group.reset();
    EXPECT_EQ(0, destroyed);
    // The values to restore were remembered when the other group ran, and this undo works because
    // both groups hold the same command objects.
    assigned.Undo();
    EXPECT_EQ((Cells{{0, 0}, {1, 0}}), cells);

    // Stored groups of a history die with it, and with them their commands.
    auto owner = std::make_unique<HxCommandHistory>();
    owner->GetCommandGroups().push_back(assigned);
    // Clears the test's last group of its own, leaving the copy in the history as the sole holder
    // of both commands.
    assigned = HxCommandGroup();
    EXPECT_EQ(0, destroyed);
    owner.reset();
    EXPECT_EQ(2, destroyed);
}

TEST_F(HistoryFixture, TheHistoryFreesItsCommandsWhenItEnds)
{
    {
        HxCommandHistory owner;
        owner.AddCommand(Pen("A", 0, 1));
        owner.AddCommand(Pen("B", 0, 2));
        owner.Undo();
        // The undone B is still kept for a redo, so leaving the block has to free both.
        EXPECT_EQ(0, destroyed);
    }
    EXPECT_EQ(2, destroyed);
}

TEST_F(HistoryFixture, RemovedCommandsLeaveTheListAndThePositionStaysOnTheSameCommand)
{
    // Commands whose name starts with "x" are dropped; "*" marks the current one before and after.
    struct Case
    {
        std::vector<std::string> names;
        int undos;
        std::vector<std::string> kept;
        int position;
    } cases[] = {
        {{"a", "xb", "c", "d"}, 1, {"a", "c", "d"}, 1}, // dropped before the position
        {{"a", "b", "xc", "d"}, 1, {"a", "b", "d"}, 1}, // dropped at the position: the one before
        {{"a", "b", "xc", "d"}, 0, {"a", "b", "d"}, 2}, // dropped before, the last current
        {{"a", "b", "c", "xd"}, 2, {"a", "b", "c"}, 1}, // dropped after the position
        {{"xa", "b"}, 1, {"b"}, -1},                    // the current one was the only one before
        {{"xa", "xb"}, 0, {}, -1},
    };
    for (const Case& c : cases)
    {
        HxCommandHistory h;
        for (const std::string& name : c.names)
            h.AddCommand(Pen(name, 0, 1));
        for (int i = 0; i < c.undos; ++i)
            h.Undo();
        // A true answer from the predicate means that the command is dropped.
        h.RemoveCommands([](const HxCommand& command) { return command.GetDescription()[0] == 'x'; });
        std::vector<std::string> kept;
        for (const auto& command : h.GetCommands())
            kept.push_back(command->GetDescription());
        EXPECT_EQ(c.kept, kept) << c.names.size() << " " << c.undos;
        EXPECT_EQ(c.position, h.GetCurrentPosition()) << c.names.size() << " " << c.undos;
    }
}

TEST_F(HistoryFixture, RemovedCommandsLeaveGroupsAndGroupsThatHeldOnlyThemGo)
{
    const auto isX = [](const HxCommand& command)
    {
        return command.GetDescription()[0] == 'x';
    };
    HxCommandHistory::GroupList& groups = history.GetCommandGroups();
    groups.emplace_back();
    groups.back().SetName("mixed");
    groups.back().AddCommand(Pen("a", 0, 1));
    groups.back().AddCommand(Pen("xb", 0, 2));
    groups.emplace_back();
    groups.back().SetName("only dropped");
    groups.back().AddCommand(Pen("xc", 0, 3));
    groups.emplace_back();
    groups.back().SetName("empty");
    groups.emplace_back();
    groups.back().SetName("recording");
    groups.back().AddCommand(Pen("xd", 0, 4));
    // The recording group will lose its only command too, but it must survive empty, since the
    // history still points at it.
    history.SetRecordingGroup(&groups.back());
    // A group run as one command keeps its other members and goes when nothing is left.
    auto played = std::make_shared<HxCommandGroup>();
    played->AddCommand(Pen("xe", 0, 5));
    auto mixedPlayed = std::make_shared<HxCommandGroup>();
    mixedPlayed->AddCommand(Pen("f", 0, 6));
    mixedPlayed->AddCommand(Pen("xg", 0, 7));
    // Recording is paused so that the next two groups enter the undo list; otherwise they would be
    // added to the recording group. It is resumed before the removal to test that case.
    history.SetRecordingGroup(nullptr);
    history.AddCommand(played);
    history.AddCommand(mixedPlayed);
    history.SetRecordingGroup(&groups.back());

    history.RemoveCommands(isX);

    std::vector<std::string> names;
    for (const HxCommandGroup& group : groups)
        names.push_back(group.GetName() + ":" + std::to_string(group.GetCommands().size()));
    // "only dropped" is gone because the removal emptied it, while "empty" stays because it lost
    // nothing.
    EXPECT_EQ((std::vector<std::string>{"mixed:1", "empty:0", "recording:0"}), names);
    EXPECT_EQ("a", groups.front().GetCommands()[0]->GetDescription());
    EXPECT_EQ(&groups.back(), history.GetRecordingGroup());
    ASSERT_EQ(1u, history.GetCommands().size());
    // The same object is still in the list: its members are removed in place, so the test's own
    // pointer sees the smaller group.
    EXPECT_EQ(mixedPlayed, history.GetCommands()[0]);
    EXPECT_EQ(1u, mixedPlayed->GetCommands().size());
    // The position was 1, on the mixed group. The other group went from in front of it, so the
    // same command is now at 0.
    EXPECT_EQ(0, history.GetCurrentPosition());
}

TEST(HxCommandGroup, NameAndDescriptionComeFromTheLanguageStrings)
{
    LoadLanguageResources();
    HxCommandGroup first;
    HxCommandHistory otherWindow;
    HxCommandGroup& second = otherWindow.GetCommandGroups().emplace_back();
    // The counter is the process's: whichever window makes them, groups take consecutive numbers.
    const std::string prefix = "Group ";
    // A search from the back that may start no later than 0 finds the prefix only at the very
    // beginning of the name.
    ASSERT_EQ(0u, first.GetName().rfind(prefix, 0)) << first.GetName();
    // The number is read instead of assumed, because groups made by earlier tests in the same
    // process have already used some.
    const int number = std::stoi(first.GetName().substr(prefix.size()));
    EXPECT_EQ(prefix + std::to_string(number + 1), second.GetName());

    Cells cells;
    Log log;
    EXPECT_EQ("Group of 0 commands", first.GetDescription());
    first.AddCommand(std::make_shared<PenCommand>("A", cells, 0, 1, log));
    first.AddCommand(std::make_shared<PenCommand>("B", cells, 0, 1, log));
    EXPECT_EQ("Group of 2 commands", first.GetDescription());
    EXPECT_TRUE(log.empty()) << "adding does not run a command";
}

// The counter is process-wide: a fresh process of its own (the death-test child re-runs only this
// test) shows where it starts.
TEST(HxCommandGroup, TheFirstGroupOfAProcessIsNumberedOne)
{
    // In this style the child runs the test program afresh instead of continuing from a fork, so
    // the counter has not been used yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child loads the language strings itself, since the group names come from them. It
    // reports through its exit code: 0 only if groups in two separate histories were named 1 and
    // 2.
    EXPECT_EXIT(
        {
            LoadLanguageResources();
            HxCommandHistory window1;
            HxCommandHistory window2;
            const bool numbered = window1.GetCommandGroups().emplace_back().GetName() == "Group 1" &&
                                  window2.GetCommandGroups().emplace_back().GetName() == "Group 2";
            std::exit(numbered ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(HxCommandGroup, TheNameTravelsThroughTheElementsNameAttribute)
{
    LandweaveTest::XmlDocument document("command");
    HxCommandGroup written;
    written.SetName("Roads of 2030");
    written.OnWrite(document.Root());
    EXPECT_EQ("<command name=\"Roads of 2030\"/>", document.Serialise());

    // Gets a numbered name when it is built, so the equality below shows that the attribute
    // replaced it.
    HxCommandGroup read;
    read.OnRead(document.Root());
    EXPECT_EQ("Roads of 2030", read.GetName());
}

} // namespace HxCommandHistoryTests
