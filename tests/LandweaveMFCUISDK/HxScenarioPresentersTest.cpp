/*
 * Checks the logic behind the scenario dialogs without showing one: managing, renaming and
 * describing sub-scenarios, creating an integrated scenario, and saving changes. Each test drives
 * a presenter with the calls its dialog would make. The manage presenter collects edits and hands
 * them to the manager in Apply, while the others keep their result in getters or fields for the
 * caller to use. Refusals are recognised by a false result and by the text of the recorded message
 * box. In the save tests the nested details dialog is played by a script. Presenters made one
 * after another in a test share the fixture's manager, so the order of the steps matters.
 */
#include "LandweaveMFCUISDK/HxScenarioPresenters.h"
#include "LandweaveMFCUISDK/HxSubScenarioPresenters.h"

#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveTestSupport.h"
#include "ScenarioTestTypes.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace HxScenarioPresentersTests
{
using namespace LandweaveMFCUISDK;
using ScenarioTest::Strings;
using Save = HxScenarioSaveAsPresenter;

namespace
{

/// Three groups over the value ports of two blocks:
/// - "Climate" (A's rain*): Base (read-only), Wet, dry and Dry; dry is active;
/// - "Demand" (B's demand): Base, active;
/// - "Land use" (A's temp): Fixed (read-only), active.
/// Integrated scenarios: "Base" (Base, Base, Fixed), active; "Wet future" and "Also wet" (Wet, Base, Fixed).
class ScenarioDialogsTest : public ScenarioTest::ScenarioFixture
{
protected:
    void BuildScenarios()
    {
        ASSERT_TRUE(manager.AddParameterGroup("Climate", {{"A", "rain*"}}, "Base", "as read", true, true));
        ASSERT_TRUE(manager.AddParameterGroup("Demand", {{"B", "demand"}}, "Base", "", false, true));
        ASSERT_TRUE(manager.AddParameterGroup("Land use", {{"A", "temp"}}, "Fixed", "kept", true, false));
        // The names are given one per group in group order, so the three groups have to exist
        // before.
        manager.CreateMasterScenario("Base", "all as read", {"Base", "Base", "Fixed"});
        Initialise();
        // Each save stores the rain of that moment: Wet gets 11, dry 12 and Dry 13.
        Rain().Set(11);
        ASSERT_NE(nullptr, manager.SaveSubScenario(0, "Wet", "rainy\nyears", true));
        Rain().Set(12);
        ASSERT_NE(nullptr, manager.SaveSubScenario(0, "dry", "", true));
        Rain().Set(13);
        ASSERT_NE(nullptr, manager.SaveSubScenario(0, "Dry", "other dry", true));
        manager.CreateMasterScenario("Wet future", "more rain", {"Wet", "Base", "Fixed"});
        manager.CreateMasterScenario("Also wet", "", {"Wet", "Base", "Fixed"});
        // Loaded by position, since dry and Dry differ only in case. No integrated scenario
        // chooses dry, so from here on the composition differs from that of the active scenario
        // Base.
        manager.LoadSubScenario(0, IndexOf(0, "dry"));
    }

    // The entries in the manager's stored order, each with its description, such as "Base(as
    // read)".
    Strings Names(int group) const
    {
        Strings names;
        for (const auto* sub : manager.GetSubScenarios(group))
            names.push_back(sub->GetName() + "(" + sub->GetDescription() + ")");
        return names;
    }

    Strings Texts() const
    {
        Strings texts;
        for (const auto& box : boxes.boxes)
            texts.push_back(box.text);
        return texts;
    }

    LandweaveTest::ScriptedMessageBoxes boxes;
};

} // namespace

// Managing sub-scenarios

TEST_F(ScenarioDialogsTest, ManageListsEveryEntryWithItsStateAndTheButtonsFollowIt)
{
    BuildScenarios();
    HxSubScenariosManagePresenter manage(manager);
    EXPECT_EQ((Strings{"Climate", "Demand", "Land use"}), manage.GetGroupNames());

    manage.SelectGroup(0);
    // Names that differ only in case stay two entries, in list order.
    EXPECT_EQ((Strings{"Base (read-only)", "dry (active)", "Dry", "Wet"}), manage.GetSubScenarioItems());
    // dry is stored third, after Base and Wet, but is shown in row 1. Rows count in the sorted
    // list and are not positions in the manager.
    EXPECT_EQ(1, manage.GetSelectedRow()) << "the active entry is selected";

    // Renaming and describing depend only on the read-only mark, while deleting also requires that
    // the entry is not active. Wet counts as deletable here although integrated scenarios use it,
    // as that is looked at only when Delete is called.
    const struct
    {
        int row;
        const char* name;
        bool rename;
        bool remove;
        const char* description;
    } rows[] = {
        {0, "Base", false, false, "as read"},
        {1, "dry", true, false, ""},
        {2, "Dry", true, true, "other dry"},
        {3, "Wet", true, true, "rainy\nyears"},
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.name);
        manage.SelectSubScenario(r.row);
        EXPECT_EQ(r.name, manage.GetName());
        EXPECT_EQ(r.rename, manage.CanRename());
        EXPECT_EQ(r.rename, manage.CanEditDescription());
        EXPECT_EQ(r.remove, manage.CanDelete());
        EXPECT_EQ(r.description, manage.GetDescription());
    }

    manage.SelectGroup(2);
    EXPECT_EQ((Strings{"Fixed (active, read-only)"}), manage.GetSubScenarioItems());
    EXPECT_FALSE(manage.CanDelete());
    EXPECT_FALSE(manage.CanRename());
    // Active but writable: the entry can be renamed but not deleted.
    manage.SelectGroup(1);
    EXPECT_EQ((Strings{"Base (active)"}), manage.GetSubScenarioItems());
    EXPECT_TRUE(manage.CanRename());
    EXPECT_FALSE(manage.CanDelete());

    // A read-only entry keeps its description and refuses a rename without asking anything.
    manage.SelectGroup(0);
    manage.SelectSubScenario(0);
    manage.SetDescription("changed");
    EXPECT_EQ("as read", manage.GetDescription());
    EXPECT_FALSE(manage.Rename("Other"));
    EXPECT_FALSE(manage.Delete());
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(ScenarioDialogsTest, ManageRefusesToDeleteAUsedEntryAndRenamesIntoACollision)
{
    BuildScenarios();
    HxSubScenariosManagePresenter manage(manager);
    manage.SelectGroup(0);
    manage.SelectSubScenario(3); // Wet, used by two integrated scenarios
    // The button is enabled, and only the attempt finds the two users and explains the refusal.
    EXPECT_TRUE(manage.CanDelete());
    EXPECT_FALSE(manage.Delete());
    EXPECT_EQ(
        (Strings{"Cannot delete sub-scenario, because it is used in one or more integrated scenarios."}),
        Texts());
    EXPECT_EQ(4u, manage.GetSubScenarioItems().size());

    // Every name that equals another in any letter case is refused, the entry's own included.
    for (const char* name : {"wet", "WET", "Wet", "DRY", "base"})
    {
        SCOPED_TRACE(name);
        boxes.boxes.clear();
        EXPECT_FALSE(manage.Rename(name));
        EXPECT_EQ((Strings{"Name is already used for another scenario."}), Texts());
        // A refused rename must leave the old name, or the next name in the loop would be tested
        // against a changed list.
        EXPECT_EQ("Wet", manage.GetName());
    }
    manage.SelectGroup(1);
    boxes.boxes.clear();
    // The group has a single entry, so the name it collides with is its own in other letters.
    EXPECT_FALSE(manage.Rename("BASE"));
    EXPECT_EQ((Strings{"Name is already used for another scenario."}), Texts());
    EXPECT_EQ((Strings{"Base (active)"}), manage.GetSubScenarioItems());
}

TEST_F(ScenarioDialogsTest, ManageRenameUpdatesTheUsersAtOnceAndKeepsTheEntrySelected)
{
    BuildScenarios();
    HxSubScenariosManagePresenter manage(manager);
    manage.SelectGroup(0);
    manage.SelectSubScenario(3);
    using Users = std::vector<std::pair<std::string, std::string>>;
    // The users are sorted by name: "Also wet" comes first although it was created after "Wet
    // future".
    EXPECT_EQ((Users{{"Also wet", ""}, {"Wet future", "more rain"}}), manage.GetUsedBy());

    ASSERT_TRUE(manage.Rename("Autumn"));
    // The list is sorted again after the rename, which moves the entry from row 3 to row 0. The
    // selection has to follow the entry and not stay on the row.
    EXPECT_EQ((Strings{"Autumn", "Base (read-only)", "dry (active)", "Dry"}), manage.GetSubScenarioItems());
    EXPECT_EQ(0, manage.GetSelectedRow());
    EXPECT_EQ("Autumn", manage.GetName());
    EXPECT_EQ((Users{{"Also wet", ""}, {"Wet future", "more rain"}}), manage.GetUsedBy());
    // Index 0 is Climate. The presenter's own record of the integrated scenarios takes the new
    // name at once, before anything is applied to the manager.
    EXPECT_EQ("Autumn", manage.GetScenarioInfos().at("Wet future").subScenarioNames[0]);
    EXPECT_EQ("Base", manage.GetScenarioInfos().at("Base").subScenarioNames[0]);

    manage.SelectSubScenario(2); // dry: used by none
    EXPECT_TRUE(manage.GetUsedBy().empty());
    // Only the integrated scenario Base chooses this entry, as the other two choose the renamed
    // one.
    manage.SelectSubScenario(1); // Base
    EXPECT_EQ((Users{{"Base", "all as read"}}), manage.GetUsedBy());
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(ScenarioDialogsTest, ApplyingKeepsBothNamesThatDifferInCaseAndDeletesOnlyWhatWasDeleted)
{
    BuildScenarios();
    const Strings before = Names(0);
    {
        // Nothing changed: nothing is lost.
        HxSubScenariosManagePresenter manage(manager);
        // The stored order and both case twins must survive an Apply without edits.
        manage.Apply(manager);
        EXPECT_EQ(before, Names(0));
    }

    HxSubScenariosManagePresenter manage(manager);
    manage.SelectGroup(0);
    manage.SelectSubScenario(2); // Dry, the later of the two
    ASSERT_TRUE(manage.Delete());
    EXPECT_EQ((Strings{"Base (read-only)", "dry (active)", "Wet"}), manage.GetSubScenarioItems());
    // After a deletion the selection goes to the active entry in row 1, not to the neighbour of
    // the deleted one.
    EXPECT_EQ(1, manage.GetSelectedRow()) << "the active entry is selected again";
    // Row 2 is Wet now, since Dry has left the list. Renamed to Rainy it still sorts last, so row
    // 1 stays dry for the next edit.
    manage.SelectSubScenario(2);
    ASSERT_TRUE(manage.Rename("Rainy"));
    manage.SetDescription("first line\nsecond line");
    manage.SelectSubScenario(1);
    manage.SetDescription("dry\nand warm");

    Record();
    manage.Apply(manager);
    // Stored order again: Rainy stands second, where Wet was, and dry keeps its place after it.
    // Sorting is for the dialog only.
    EXPECT_EQ((Strings{"Base(as read)", "Rainy(first line\nsecond line)", "dry(dry\nand warm)"}), Names(0));
    EXPECT_EQ("dry", manager.GetActiveSubScenario(0).GetName());
    // Position 1 is "Wet future", which has to follow the rename of the sub-scenario it chooses.
    EXPECT_EQ("Rainy", manager.GetMasterScenario(1).GetSubScenario(0).GetName());
    // One signal per group, for the two unedited groups as well.
    EXPECT_EQ((Strings{"sub 0", "sub 1", "sub 2"}), events);

    // The other way round: the earlier of two case twins goes, the later stays.
    Rain().Set(14);
    ASSERT_NE(nullptr, manager.SaveSubScenario(0, "DRY", "", true));
    // An active entry cannot be deleted, and saving DRY made that one active. Loading Rainy makes
    // sure that neither twin is.
    manager.LoadSubScenario(0, IndexOf(0, "Rainy"));
    HxSubScenariosManagePresenter again(manager);
    again.SelectGroup(0);
    EXPECT_EQ((Strings{"Base (read-only)", "dry", "DRY", "Rainy (active)"}), again.GetSubScenarioItems());
    again.SelectSubScenario(1);
    ASSERT_TRUE(again.Delete());
    again.Apply(manager);
    // The twin to delete is known by its position. A search by name without regard to case could
    // take DRY, or both.
    EXPECT_EQ((Strings{"Base(as read)", "Rainy(first line\nsecond line)", "DRY()"}), Names(0));
}

TEST_F(ScenarioDialogsTest, RenameAndDetailsDialogsRefuseEmptyAndReservedNames)
{
    // The reserved word is recognised in round and square brackets, in any letter case and with
    // spaces around it, and the message quotes it as typed. "Modified plan" only contains the word
    // and passes, and the spaces of " padded " are kept.
    const struct
    {
        const char* name;
        const char* message; // null: accepted
    } renames[] = {
        {"", "Please enter a name"},
        {"(modified)", "'(modified)' is not a valid name.\nPlease enter a different name."},
        {" [MODIFIED] ", "' [MODIFIED] ' is not a valid name.\nPlease enter a different name."},
        {"Modified plan", nullptr},
        {" padded ", nullptr},
    };
    for (const auto& r : renames)
    {
        SCOPED_TRACE(r.name);
        boxes.boxes.clear();
        // A new presenter for each name, so an accepted name cannot reach the next case.
        HxSubScenarioRenamePresenter rename("Old");
        EXPECT_EQ("Old", rename.GetNewName()) << "the new name starts as the old one";
        EXPECT_EQ(r.message == nullptr, rename.Accept(r.name));
        EXPECT_EQ("Old", rename.GetOldName());
        if (r.message == nullptr)
        {
            EXPECT_TRUE(boxes.boxes.empty());
            EXPECT_EQ(r.name, rename.GetNewName());
        }
        else
        {
            EXPECT_EQ((Strings{r.message}), Texts());
            EXPECT_EQ("Old", rename.GetNewName());
        }
    }

    boxes.boxes.clear();
    HxSubScenarioDetailsPresenter details;
    EXPECT_EQ("Scenario details", details.caption);
    EXPECT_TRUE(details.nameEditable);
    EXPECT_FALSE(details.Accept("", "text"));
    // The details dialog ends its text with a full stop and the rename dialog does not, so the two
    // messages are not interchangeable.
    EXPECT_EQ((Strings{"Please enter a name."}), Texts());
    EXPECT_TRUE(details.Accept("Name", "two\nlines"));
    EXPECT_EQ("two\nlines", details.description);
}

// Creating an integrated scenario

TEST_F(ScenarioDialogsTest, NewScenarioListsNamesWithoutRegardToCaseAndKeepsItsInput)
{
    BuildScenarios();
    for (const char* name : {"beta", "Alpha", "gamma"})
    {
        // Each new sub-scenario is saved with another demand, so the three do not hold the same
        // value.
        Demand().Set(Demand().cached.number + 1);
        ASSERT_NE(nullptr, manager.SaveSubScenario(1, name, std::string("about ") + name, true));
    }
    HxScenarioNewPresenter create(manager);
    ASSERT_EQ(3, create.GetGroupCount());
    EXPECT_EQ("Demand sub-scenario:", create.GetGroupLabel(1));
    Strings listed;
    for (const auto& item : create.GetItems(1))
        listed.push_back(item.name);
    // Sorted by name, whereas the stored order is Base, beta, Alpha, gamma. The indexes used below
    // count in the sorted list, so 2 is beta.
    EXPECT_EQ((Strings{"Alpha", "Base", "beta", "gamma"}), listed);
    EXPECT_EQ("about beta", create.GetTip(1, 2));
    EXPECT_EQ("", create.GetTip(1, -1));
    EXPECT_EQ(-1, create.GetInitialSelection(1)) << "nothing is selected before the first OK";

    // 99 is neither a group nor -1, so the check below proves that Accept has set the focus.
    int focus = 99;
    EXPECT_FALSE(create.Accept("", "", {0, 0, 0}, focus));
    // -1 puts the focus on the name, and from 0 on it is the number of a group.
    EXPECT_EQ(-1, focus);
    // The name is given and group 0 has a choice, so the first gap is group 1. Group 2 is empty
    // too, but only one message is shown per attempt.
    EXPECT_FALSE(create.Accept("Future", "", {0, -1, -1}, focus));
    EXPECT_EQ(1, focus);
    EXPECT_EQ((Strings{"Please enter a name for the new integrated scenario.",
                       "Please select a Demand sub-scenario."}),
              Texts());
    EXPECT_TRUE(create.GetSubScenarioNames().empty()) << "a refusal stores nothing";

    // Row 3 of Climate's Base, dry, Dry, Wet is Wet, row 2 of Demand is beta, and row 0 of Land
    // use is its only entry, Fixed.
    ASSERT_TRUE(create.Accept("Future", "line one\nline two", {3, 2, 0}, focus));
    EXPECT_EQ("Future", create.GetName());
    EXPECT_EQ("line one\nline two", create.GetDescription());
    EXPECT_EQ((Strings{"Wet", "beta", "Fixed"}), create.GetSubScenarioNames());

    // A second showing of the same object presents the same input.
    EXPECT_EQ(3, create.GetInitialSelection(0));
    EXPECT_EQ(2, create.GetInitialSelection(1));
    EXPECT_EQ(0, create.GetInitialSelection(2));

    // What the caller creates from it reads back unchanged.
    manager.CreateMasterScenario(create.GetName(), create.GetDescription(), create.GetSubScenarioNames());
    // A new scenario is added at the end, so the last position is the one just created.
    const auto& created = manager.GetMasterScenario(manager.GetMasterScenarioCount() - 1);
    EXPECT_EQ("line one\nline two", created.GetDescription());
    EXPECT_EQ("beta", created.GetSubScenario(1).GetName());
}

// Saving the scenarios

namespace
{

/// The state of the save dialog as one text per group and one for the integrated scenario.
Strings Describe(const Save& save)
{
    Strings out;
    for (int g = 0; g < save.GetGroupCount(); ++g)
    {
        std::string items;
        for (const std::string& item : save.GetChoiceItems(g))
            items += (items.empty() ? "" : "|") + item;
        // The number after # is the row in the list, and "choice" is the decision behind it. The
        // two have to be kept apart: row 1 is choice 2 in a writable group, but choice 3 in a
        // read-only one, whose list has no row for saving in the active sub-scenario.
        out.push_back(save.GetGroupLabel(g) + " [" + items + "] #" +
                      std::to_string(save.GetChoiceSelection(g)) +
                      (save.IsChoiceEnabled(g) ? "" : " disabled") + " choice " +
                      std::to_string(save.GetChoice(g)) + " box '" + save.GetNameBoxText(g) + "' tip '" +
                      save.GetNameBoxTip(g) + "'" + (save.IsMoreShown(g) ? " more" : ""));
    }
    out.push_back("radio " + std::to_string(save.GetRadioChoice()) +
                  (save.IsActiveRadioEnabled() ? "" : " disabled") + " active '" +
                  save.GetActiveScenarioText() + "' new '" + save.GetNewScenarioName() + "' text '" +
                  save.GetScenarioDescriptionText() + "'");
    return out;
}

/// A details dialog that answers from a script: each showing takes the next (name, description) until
/// the dialog's own check accepts one, as the open dialog would; it is cancelled when the script is
/// used up. It records what each showing was given.
struct ScriptedDetails
{
    std::vector<std::pair<std::string, std::string>> answers;
    Strings shown;

    // The returned function refers to this object, which must therefore outlive every call that
    // uses it.
    Save::DetailsAsker Asker()
    {
        return [this](HxSubScenarioDetailsPresenter& details)
        {
            // Noted once per showing and before any answer, so `shown` tells how often the dialog
            // was opened and with what.
            shown.push_back(details.caption + ": " + details.name + " / " + details.description);
            while (!answers.empty())
            {
                // Copied, because the erase below would leave a reference pointing at the wrong
                // element.
                const auto answer = answers.front();
                answers.erase(answers.begin());
                // An answer refused by the dialog's own check costs no new showing, as the open
                // dialog would just stay. A name refused later by the save presenter does lead to
                // another one.
                if (details.Accept(answer.first, answer.second))
                    return true;
            }
            return false;
        };
    }
};

} // namespace

TEST_F(ScenarioDialogsTest, SaveOffersChoicesByTheGroupsChangesAndReadOnlyState)
{
    BuildScenarios();
    manager.LoadSubScenario(0, IndexOf(0, "Base")); // Climate back on the read-only Base
    // Now neither a value nor the composition differs from the stored state, which the first case
    // needs.
    manager.LoadMasterScenario("Base");
    const struct
    {
        const char* name;
        bool climate; // change Climate (read-only active)
        bool demand;  // change Demand (writable active)
        Strings expected;
    } cases[] = {
        {"nothing changed",
         false,
         false,
         {"Climate: [(No changes)] #0 disabled choice 0 box 'Base' tip 'Base:\nas read'",
          "Demand: [(No changes)] #0 disabled choice 0 box 'Base' tip 'Base:\n'",
          "Land use: [(No changes)] #0 disabled choice 0 box 'Fixed' tip 'Fixed:\nkept'",
          "radio 0 active 'Base' new '' text 'all as read'"}},
        {"writable group changed",
         false,
         true,
         {"Climate: [(No changes)] #0 disabled choice 0 box 'Base' tip 'Base:\nas read'",
          "Demand: [Discard changes|Save in active sub-scenario|Save as new sub-scenario] #1 choice 2 box "
          "'Base' "
          "tip 'Click the 'More' button to enter a description.' more",
          "Land use: [(No changes)] #0 disabled choice 0 box 'Fixed' tip 'Fixed:\nkept'",
          "radio 0 active 'Base' new '' text 'all as read'"}},
        {"read-only group changed",
         true,
         false,
         {"Climate: [Discard changes|Save as new sub-scenario] #1 choice 3 box '' "
          "tip 'Click the 'More' button to enter a name.' more",
          "Demand: [(No changes)] #0 disabled choice 0 box 'Base' tip 'Base:\n'",
          "Land use: [(No changes)] #0 disabled choice 0 box 'Fixed' tip 'Fixed:\nkept'",
          "radio 1 disabled active 'Base' new '' text 'all as read'"}},
    };
    // The cases share one manager. Each saves its result at the end, so the next one starts
    // without changes.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.climate)
            Rain().Set(Rain().cached.number + 100);
        if (c.demand)
            Demand().Set(Demand().cached.number + 100);
        Save save(manager);
        EXPECT_EQ("Save scenario", save.title);
        // The result says where the focus goes: to the first group with changes, or to the Save
        // button when there are none.
        const int focus = save.Initialise();
        EXPECT_EQ(c.expected, Describe(save));
        EXPECT_EQ(c.climate ? 0 : c.demand ? 1 : Save::FocusSave, focus);

        // Groups without changes, and groups that discard, contribute an empty pair.
        ScriptedDetails details;
        details.answers = {{"Stormy", "rain\nand wind"}};
        int where = 0;
        if (c.climate)
        {
            // Climate's active sub-scenario is read-only, so its change needs a new sub-scenario
            // and with it a new integrated scenario, which must have a name.
            save.SetNewScenarioName("Stormy plan");
            // This attempt reports the missing name, opens the details dialog and takes "Stormy"
            // from it, but still returns false. The same call further down then succeeds without
            // asking again.
            ASSERT_FALSE(save.Accept(details.Asker(), where)) << "the new sub-scenario has no name yet";
            EXPECT_EQ("Please enter a name for the Climate sub-scenario.", boxes.boxes.back().text);
            // The name starts empty, while the description is taken over from the read-only Base.
            EXPECT_EQ((Strings{"Climate sub-scenario:  / as read"}), details.shown);
            EXPECT_EQ("Stormy", save.GetNewName(0));
            EXPECT_EQ("Stormy:\nrain\nand wind", save.GetNameBoxTip(0));
        }
        ASSERT_TRUE(save.Accept(details.Asker(), where));
        EXPECT_EQ(c.climate ? "Stormy plan" : "Base", save.ScenarioName);
        EXPECT_EQ("all as read", save.ScenarioDescription);
        // A pair with a name tells the manager where to store the group's values. Saving into the
        // active sub-scenario gives its own name, so a changed Demand yields "Base".
        const std::vector<std::pair<std::string, std::string>> expectedPairs = {
            c.climate ? std::make_pair(std::string("Stormy"), std::string("rain\nand wind"))
                      : std::make_pair(std::string(), std::string()),
            c.demand ? std::make_pair(std::string("Base"), std::string())
                     : std::make_pair(std::string(), std::string()),
            {"", ""}};
        EXPECT_EQ(expectedPairs, save.SubScenarios);

        // The manager takes the result as it is, descriptions with their line breaks included.
        manager.SaveMasterScenario(save.ScenarioName, save.ScenarioDescription, save.SubScenarios);
        if (c.climate)
        {
            EXPECT_EQ("rain\nand wind", manager.GetActiveSubScenario(0).GetDescription());
            EXPECT_EQ("Stormy plan", manager.GetActiveScenario().GetName());
            manager.LoadMasterScenario("Base");
        }
        // Nothing may be left unsaved, or the next case would see changes it did not make.
        EXPECT_FALSE(manager.IsActiveScenarioModified(false));
    }
}

TEST_F(ScenarioDialogsTest, SavingAsNewLocksTheActiveScenarioUntilEveryGroupGoesBack)
{
    BuildScenarios();
    manager.LoadSubScenario(0, IndexOf(0, "Base"));
    manager.LoadMasterScenario("Base");
    Demand().Set(77);
    Save save(manager);
    save.Initialise();
    ASSERT_TRUE(save.IsActiveRadioEnabled());
    EXPECT_EQ(0, save.GetRadioChoice());

    // Row 2 is saving as new. The active integrated scenario chooses the old sub-scenario, so it
    // can no longer be the target and its radio is locked.
    save.SelectChoice(1, 2);
    EXPECT_EQ(Save::SaveAsNew, save.GetChoice(1));
    EXPECT_FALSE(save.IsActiveRadioEnabled());
    EXPECT_EQ(1, save.GetRadioChoice());
    EXPECT_EQ("Click the 'More' button to enter a name.", save.GetNameBoxTip(1));
    save.SetRadioChoice(0);
    EXPECT_EQ(1, save.GetRadioChoice()) << "the disabled radio cannot be chosen";

    // Discarding removes the reason for the lock, so the radio can be chosen again.
    save.SelectChoice(1, 0);
    EXPECT_EQ(Save::DiscardChanges, save.GetChoice(1));
    EXPECT_TRUE(save.IsActiveRadioEnabled());
    EXPECT_FALSE(save.IsMoreShown(1));
    EXPECT_EQ("Base:\n", save.GetNameBoxTip(1));
    save.SetRadioChoice(0);
    EXPECT_EQ(0, save.GetRadioChoice());

    // Typing a new name chooses the new integrated scenario.
    save.OnNewNameFocus();
    EXPECT_EQ(1, save.GetRadioChoice());

    // A changed composition (no integrated scenario chooses dry) keeps it locked whatever the groups
    // choose.
    manager.LoadSubScenario(0, IndexOf(0, "dry"));
    // Makes sure that the composition really differs, as the checks below would otherwise test the
    // wrong reason for the lock.
    ASSERT_TRUE(manager.IsActiveScenarioModified(true));
    Demand().Set(78);
    Save changed(manager);
    changed.Initialise();
    EXPECT_FALSE(changed.IsActiveRadioEnabled());
    // Demand no longer stands in the way, but Climate still uses dry where the scenario names
    // Base, so the lock stays.
    changed.SelectChoice(1, 0);
    EXPECT_FALSE(changed.IsActiveRadioEnabled());
    EXPECT_EQ(1, changed.GetRadioChoice());
}

TEST_F(ScenarioDialogsTest, AReadOnlyIntegratedScenarioIsOnlySavedAsNew)
{
    ASSERT_NO_FATAL_FAILURE(
        Read("<scenarios><ActiveScenario>Official</ActiveScenario><MasterScenarios>"
             "<masterScenario name=\"Official\" readOnly=\"1\"><description>fixed</description>"
             "<subScenario name=\"Base\"/></masterScenario></MasterScenarios>"
             "<ParameterGroups><ParameterGroup name=\"Demand\"><Parameter><modelBlock>MB_B</modelBlock>"
             "<port>demand</port></Parameter><SubScenarios>"
             "<subScenario baseline=\"1\" name=\"Base\" readOnly=\"0\"><description/></subScenario>"
             "</SubScenarios></ParameterGroup></ParameterGroups><Deltas/></scenarios>"));
    ASSERT_TRUE(manager.GetActiveScenario().IsReadOnly());
    Initialise();
    Save save(manager);
    // No group has changes, yet the focus does not go to Save: a read-only scenario can only be
    // saved under a new name, so that is what has to be typed first.
    EXPECT_EQ(Save::FocusNewName, save.Initialise());
    EXPECT_EQ((Strings{"Demand: [(No changes)] #0 disabled choice 0 box 'Base' tip 'Base:\n'",
                       "radio 1 disabled active 'Official  (read-only)' new '' text 'fixed'"}),
              Describe(save));
    // Reset goes back to the starting state, and here that state is locked already.
    save.Reset();
    EXPECT_FALSE(save.IsActiveRadioEnabled());
    EXPECT_EQ(1, save.GetRadioChoice());
    int focus = 0;
    ScriptedDetails details;
    // Names of integrated scenarios are compared without regard to case, and the active scenario's
    // own name counts as taken.
    save.SetNewScenarioName("official");
    EXPECT_FALSE(save.Accept(details.Asker(), focus));
    EXPECT_EQ(
        "The name 'official' is already used by another integrated scenario.\nPlease enter a different name.",
        boxes.boxes.back().text);
    save.SetNewScenarioName("Mine");
    ASSERT_TRUE(save.Accept(details.Asker(), focus));
    EXPECT_EQ("Mine", save.ScenarioName);
}

TEST_F(ScenarioDialogsTest, SaveDetailsStepRefusesNamesInUseAndSwitchesByTheEnteredName)
{
    BuildScenarios(); // Climate on the writable "dry"
    Rain().Set(500);
    Demand().Set(500);
    Save save(manager);
    save.Initialise();
    ASSERT_EQ(Save::SaveInActive, save.GetChoice(0));

    // Refusals show the details dialog again with what was typed.
    ScriptedDetails details;
    // Four answers, but three showings. "wet" and "(Modified)" pass the details dialog and are
    // refused afterwards, so it opens again with what was typed. The empty name is refused inside
    // the third showing, which then takes "Drizzle".
    details.answers = {{"wet", "x"}, {"(Modified)", "x"}, {"", "x"}, {"Drizzle", "light\nrain"}};
    save.Details(0, details.Asker());
    EXPECT_EQ((Strings{"The name you entered is already used.\nPlease enter a different name.",
                       "'(Modified)' is not a valid name.\nPlease enter a different name.",
                       "Please enter a name."}),
              Texts());
    EXPECT_EQ((Strings{"Climate sub-scenario: dry / ", "Climate sub-scenario: wet / x",
                       "Climate sub-scenario: (Modified) / x"}),
              details.shown);
    // A name that belongs to no sub-scenario switches the group from saving in the active one to
    // saving as new, which is row 2.
    EXPECT_EQ(Save::SaveAsNew, save.GetChoice(0));
    EXPECT_EQ(2, save.GetChoiceSelection(0));
    EXPECT_EQ("Drizzle", save.GetNameBoxText(0));
    EXPECT_EQ("Drizzle:\nlight\nrain", save.GetNameBoxTip(0));
    EXPECT_FALSE(save.IsActiveRadioEnabled());

    // The active name itself goes back to saving in the active sub-scenario.
    details.answers = {{"dry", "dry again"}};
    save.Details(0, details.Asker());
    EXPECT_EQ(Save::SaveInActive, save.GetChoice(0));
    EXPECT_EQ(1, save.GetChoiceSelection(0));
    EXPECT_EQ("dry:\ndry again", save.GetNameBoxTip(0));

    // Cancel changes nothing.
    details.answers.clear();
    // With no answers left the script cancels at once, so the decision and the description entered
    // before must remain.
    save.Details(0, details.Asker());
    EXPECT_EQ(Save::SaveInActive, save.GetChoice(0));
    EXPECT_EQ("dry again", save.GetGroupDescription(0));

    // A read-only active sub-scenario cannot be overwritten by naming it.
    manager.LoadSubScenario(0, IndexOf(0, "Base"));
    Rain().Set(501);
    Save readOnly(manager);
    readOnly.Initialise();
    boxes.boxes.clear();
    // The same step as with dry above, but Base is read-only, so its name is refused with a text
    // of its own and the next answer is taken.
    details.answers = {{"Base", ""}, {"Gale", ""}};
    readOnly.Details(0, details.Asker());
    EXPECT_EQ((Strings{"Cannot overwrite read-only sub-scenario 'Base'."}), Texts());
    EXPECT_EQ("Gale", readOnly.GetNewName(0));
    // The name was given without a description, so the tip now asks for the missing part.
    EXPECT_EQ("Click the 'More' button to enter a description.", readOnly.GetNameBoxTip(0));
}

TEST_F(ScenarioDialogsTest, SaveRefusesEveryIncompleteChoiceWithItsText)
{
    BuildScenarios();
    manager.LoadSubScenario(0, IndexOf(0, "Wet")); // makes "Wet future" active
    // "Also wet" has the same composition. The one created first is taken.
    ASSERT_EQ("Wet future", manager.GetActiveScenario().GetName());
    Demand().Set(600);
    const struct
    {
        const char* name;
        const char* message; // null: accepted
    } cases[] = {
        {"", "Please enter an integrated scenario name."},
        {"[modified]", "'[modified]' is not a valid name.\nPlease enter a different name."},
        {"wet FUTURE", "The name 'wet FUTURE' is already used by another integrated scenario.\nPlease enter "
                       "a different name."},
        {"also wet", "The name 'also wet' is already used by another integrated scenario.\nPlease enter a "
                     "different name."},
        {"Wet future 2", nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        boxes.boxes.clear();
        Save save(manager);
        save.Initialise();
        // With Demand discarded no group needs a name, so a refusal can only come from the name of
        // the integrated scenario.
        save.SelectChoice(1, 0); // discard
        // Chooses the new integrated scenario, as a user clicking into the name box would.
        // Otherwise the active one would be saved and the typed name would not be checked.
        save.OnNewNameFocus();
        save.SetNewScenarioName(c.name);
        save.SetScenarioDescriptionText("typed\nhere");
        ScriptedDetails details;
        int focus = 0;
        EXPECT_EQ(c.message == nullptr, save.Accept(details.Asker(), focus));
        EXPECT_TRUE(details.shown.empty());
        if (c.message != nullptr)
        {
            EXPECT_EQ((Strings{c.message}), Texts());
            EXPECT_EQ(Save::FocusNewName, focus);
            EXPECT_TRUE(save.ScenarioName.empty()) << "a refusal stores nothing";
        }
        else
        {
            EXPECT_EQ(c.name, save.ScenarioName);
            EXPECT_EQ("typed\nhere", save.ScenarioDescription);
            // Three empty pairs, one per group: nothing is to be stored in the sub-scenarios, only
            // the integrated scenario is new.
            EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{"", ""}, {"", ""}, {"", ""}}),
                      save.SubScenarios);
        }
    }

    // Saving into the active integrated scenario names it.
    Save save(manager);
    save.Initialise();
    // Demand is writable and the composition is unchanged, so saving into the active scenario is
    // offered first.
    ASSERT_EQ(0, save.GetRadioChoice());
    ScriptedDetails details;
    int focus = 0;
    ASSERT_TRUE(save.Accept(details.Asker(), focus));
    EXPECT_EQ("Wet future", save.ScenarioName);
    EXPECT_EQ("more rain", save.ScenarioDescription);
    // Index 1 is Demand, whose changes go into its active sub-scenario Base.
    EXPECT_EQ("Base", save.SubScenarios[1].first);
}

TEST_F(ScenarioDialogsTest, SaveResetAndASecondShowingRestoreWhatTheyShould)
{
    BuildScenarios();
    manager.LoadSubScenario(0, IndexOf(0, "Wet"));
    Rain().Set(700);
    Demand().Set(700);
    Save save(manager);
    save.Initialise();
    const Strings initial = Describe(save);

    ScriptedDetails details;
    details.answers = {{"Monsoon", "heavy"}};
    save.Details(0, details.Asker()); // Climate: save as new "Monsoon"
    save.SelectChoice(1, 0);          // Demand: discard
    save.SetNewScenarioName("Plan B");
    save.SetScenarioDescriptionText("edited");
    // Makes sure that the edits had an effect, since the comparison after Reset would otherwise
    // prove nothing.
    ASSERT_NE(initial, Describe(save));

    save.Reset();
    EXPECT_EQ(initial, Describe(save));
    // The new name must be gone itself, not just hidden behind the restored choice.
    EXPECT_EQ("", save.GetNewName(0));

    // A second showing keeps the decisions to discard or to save as new and the new names, and
    // takes the descriptions from the manager again.
    details.answers = {{"Monsoon", "heavy"}};
    save.Details(0, details.Asker());
    save.SelectChoice(1, 0);
    save.SetNewScenarioName("Plan B");
    save.SetScenarioDescriptionText("edited");
    // Calling Initialise again on the same object is what a second showing does.
    save.Initialise();
    EXPECT_EQ(Save::SaveAsNew, save.GetChoice(0));
    EXPECT_EQ("Monsoon", save.GetNewName(0));
    // The description comes from the stored Wet, so the "heavy" typed for Monsoon is lost although
    // the name is kept.
    EXPECT_EQ("rainy\nyears", save.GetGroupDescription(0));
    EXPECT_EQ(Save::DiscardChanges, save.GetChoice(1));
    // The name of the new integrated scenario is not kept, unlike those of new sub-scenarios.
    EXPECT_EQ("", save.GetNewScenarioName());
    EXPECT_EQ("more rain", save.GetScenarioDescriptionText());
    // Follows from the kept decision: Climate is still to be saved as new, so the active scenario
    // stays locked.
    EXPECT_EQ(1, save.GetRadioChoice());
    EXPECT_FALSE(save.IsActiveRadioEnabled());

    // Saving in the active sub-scenario is not kept as a decision: it is offered again by the rule,
    // and a group whose changes are gone shows no changes.
    save.SelectChoice(0, 1);
    Demand().Set(40); // back to the stored value: still a change of the group
    save.Initialise();
    EXPECT_EQ(Save::SaveInActive, save.GetChoice(0));
    // Only a save ends the group's change. The decision to discard kept from before then has no
    // object any more and gives way to "no changes".
    manager.SaveSubScenario(1, "Base", "", true);
    save.Initialise();
    EXPECT_EQ(Save::NoChanges, save.GetChoice(1));
    EXPECT_FALSE(save.IsChoiceEnabled(1));
}

TEST_F(ScenarioDialogsTest, FortyGroupsEachKeepTheirOwnRow)
{
    constexpr int groups = 40;
    std::vector<std::pair<std::string, int>> ports;
    for (int g = 0; g < groups; ++g)
        ports.emplace_back("p" + std::to_string(g), g);
    // One block with a port for each group, so that a mix-up of rows would show as a change in the
    // wrong group.
    ScenarioTest::ValueBlock* many = AddBlock("M", ports);
    std::vector<std::string> bases;
    for (int g = 0; g < groups; ++g)
    {
        ASSERT_TRUE(manager.AddParameterGroup("Group " + std::to_string(g), {{"M", "p" + std::to_string(g)}},
                                              "Base", "", false, true));
        bases.push_back("Base");
    }
    manager.CreateMasterScenario("Base", "", bases);
    Initialise();
    // Changes groups 0, 3, 6 and so on up to 39. Groups 33, 36 and 39 therefore have changes, and
    // 38 has none.
    for (int g = 0; g < groups; g += 3)
        many->Port("p" + std::to_string(g)).Set(1000 + g);

    Save save(manager);
    save.Initialise();
    ASSERT_EQ(groups, save.GetGroupCount());
    // Two of the changed groups discard, the very last row among them, while 33 keeps the offered
    // choice as a contrast.
    save.SelectChoice(39, 0);
    save.SelectChoice(36, 0);
    EXPECT_EQ(Save::DiscardChanges, save.GetChoice(39));
    EXPECT_EQ(Save::SaveInActive, save.GetChoice(33));
    EXPECT_EQ(Save::NoChanges, save.GetChoice(38));
    EXPECT_EQ("Group 39:", save.GetGroupLabel(39));
    ScriptedDetails details;
    int focus = 0;
    ASSERT_TRUE(save.Accept(details.Asker(), focus));
    ASSERT_EQ(static_cast<std::size_t>(groups), save.SubScenarios.size());
    EXPECT_EQ("Base", save.SubScenarios[33].first);
    // A group that discards passes an empty name, just like one without changes.
    EXPECT_EQ("", save.SubScenarios[36].first);
    EXPECT_EQ("", save.SubScenarios[39].first);

    HxScenarioNewPresenter create(manager);
    ASSERT_EQ(groups, create.GetGroupCount());
    // Row 0 in each group is Base, its only sub-scenario, so every group has a valid choice.
    EXPECT_TRUE(create.Accept("All", "", std::vector<int>(groups, 0), focus));
    EXPECT_EQ(static_cast<std::size_t>(groups), create.GetSubScenarioNames().size());

    HxSubScenariosManagePresenter manage(manager);
    // The last group, to show that the manage presenter also reaches the end of a long list.
    manage.SelectGroup(39);
    EXPECT_EQ((Strings{"Base (active)"}), manage.GetSubScenarioItems());
}

} // namespace HxScenarioPresentersTests
