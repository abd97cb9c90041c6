/*
 * Runs the load and save flows for sub-scenarios against a real scenario manager, with the dialogs
 * and the host replaced by callbacks. A test scripts the answers in the fixture (a row to load, a
 * queue of save dialog inputs, message box answers), runs a flow and then compares the recorded
 * captions, texts and host writes with the manager's state. The save dialog's rules, the strip's
 * text and the strip's layout are also checked directly, without a flow. The scripts have to be
 * filled before a flow starts, because the callbacks read them while it runs.
 */
#include "LandweaveMFCUISDK/HxSubScenarioSelector.h"

#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveTestSupport.h"
#include "ScenarioTestTypes.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace HxSubScenarioSelectorTests
{
using namespace LandweaveMFCUISDK;
using ScenarioTest::Strings;
namespace UI = LandweaveLib::UI;

namespace
{
/// Two groups over the value ports of two blocks:
/// - "Land use" (A's rain*): Fixed (read-only), Base, Wet and base, made in that order; Wet active;
/// - "Demand" (B's demand): Base, active.
class SubScenarioFlowTest : public ScenarioTest::ScenarioFixture
{
protected:
    // One scripted answer of the save dialog. With ok false it is a cancel and the other fields
    // are not read; choice 0 saves in the active sub-scenario and 1 under newName.
    struct Showing
    {
        bool ok;
        int choice;
        std::string newName;
        std::string description;
    };

    void SetUp() override
    {
        ASSERT_TRUE(manager.AddParameterGroup("Land use", {{"A", "rain*"}}, "Fixed", "kept", true, false));
        ASSERT_TRUE(manager.AddParameterGroup("Demand", {{"B", "demand"}}, "Base", "", false, true));
        manager.CreateMasterScenario("Base", "as read", {"Fixed", "Base"});
        Initialise();
        // Each save stores a different rain value, so a later check can tell by the number which
        // sub-scenario was loaded: Base 11, Wet 12, base 13, and 10 in the read-only Fixed.
        Rain().Set(11);
        ASSERT_NE(nullptr, manager.SaveSubScenario(0, "Base", "first", true));
        Rain().Set(12);
        ASSERT_NE(nullptr, manager.SaveSubScenario(0, "Wet", "rainy\nyears", true));
        Rain().Set(13);
        ASSERT_NE(nullptr, manager.SaveSubScenario(0, "base", "later", true));
        // Saving makes a sub-scenario active, so Wet has to be loaded again after "base" was
        // saved. The tests rely on starting with Wet active and unmodified.
        manager.LoadSubScenario(0, IndexOf(0, "Wet"));
        ASSERT_FALSE(manager.IsActiveSubScenarioModified(0));

        seams.showLoad = [this](HxSubScenarioLoadPresenter& dialog)
        {
            loadCaptions.push_back(dialog.caption);
            loadItems = dialog.GetItems();
            loadInitialRow = dialog.GetInitialRow();
            return loadRow;
        };
        // Replaces the save dialog: it records what the user would have seen, then takes the next
        // scripted answer.
        seams.showSave = [this](HxSubScenarioSavePresenter& dialog)
        {
            saveCaptions.push_back(dialog.caption);
            shownDescriptions.push_back(dialog.description);
            // An ASSERT cannot be used in a lambda that returns a value, so the failure is
            // recorded first and the empty queue is then treated as a cancel; front() on it would
            // be undefined.
            EXPECT_FALSE(showings.empty()) << "the save dialog was shown once more than scripted";
            if (showings.empty())
                return false;
            const Showing showing = showings.front();
            showings.pop_front();
            if (!showing.ok)
                return false;
            // Scripted input has to pass the dialog's own checks. Names that the dialog itself
            // refuses are covered by SaveDialogRules.
            EXPECT_TRUE(dialog.Accept(showing.choice, showing.newName, showing.description));
            return true;
        };
        seams.writeToHost = [this](int group)
        {
            written.push_back(group);
            return hostWrites;
        };
    }

    Strings Texts() const
    {
        Strings texts;
        for (const auto& box : boxes.boxes)
            texts.push_back(box.text);
        return texts;
    }

    std::string ActiveName(int group) const { return manager.GetActiveSubScenario(group).GetName(); }

    LandweaveTest::ScriptedMessageBoxes boxes;
    HxSubScenarioFlowSeams seams;
    // The row that the load dialog returns; -1 stands for a cancel.
    int loadRow = -1;
    Strings loadCaptions;
    Strings loadItems;
    // Starts at a value that is neither a row nor -1, so a load dialog that was never shown is not
    // mistaken for one without a selection.
    int loadInitialRow = -2;
    std::deque<Showing> showings;
    Strings saveCaptions;
    Strings shownDescriptions;
    std::vector<int> written;
    bool hostWrites = true;
};
} // namespace

TEST_F(SubScenarioFlowTest, LoadListsNamesThatDifferInCaseAsOneEntryWhichLoadsTheLater)
{
    loadRow = 0;
    RunLoadSubScenarioFlow(manager, 0, seams);
    EXPECT_EQ(loadCaptions, (Strings{"Load land use sub-scenario"}));
    // The entry keeps the first name it was made with and gives the later sub-scenario.
    EXPECT_EQ(loadItems, (Strings{"Base", "Fixed", "Wet (active)"}));
    // Rows are sorted by name, not by creation, and the active sub-scenario is selected at first:
    // Wet was made third and sits in row 2.
    EXPECT_EQ(loadInitialRow, 2);
    EXPECT_EQ(ActiveName(0), "base");
    EXPECT_EQ(manager.GetActiveSubScenario(0).GetDescription(), "later");
    EXPECT_EQ(Rain().cached.number, 13);
    EXPECT_TRUE(boxes.boxes.empty());

    // A description belongs to the sub-scenario that the row loads, hence "later" for row 0
    // although its name reads "Base". Row 3 is past the end and has no position.
    HxSubScenarioLoadPresenter dialog(manager, 0);
    EXPECT_EQ(dialog.GetDescription(0), "later");
    EXPECT_EQ(dialog.GetDescription(2), "rainy\nyears");
    EXPECT_EQ(dialog.GetPosition(3), -1);
}

TEST_F(SubScenarioFlowTest, LoadWithUnsavedChangesAsksAndFollowsTheAnswer)
{
    struct Case
    {
        const char* what;
        int answer;
        std::deque<Showing> save;
        std::string active;
        int rain;
    };
    // Expected state after each answer. Rain 99 is the unsaved change, so it survives wherever
    // nothing is loaded, and 10 is the value of Fixed.
    const Case cases[] = {
        {"cancel stops", UI::IDCANCEL, {}, "Wet", 99},
        {"no loads", UI::IDNO, {}, "Fixed", 10},
        {"yes, then a cancelled save, loads nothing", UI::IDYES, {{false, 0, "", ""}}, "Wet", 99},
        {"yes saves, then loads", UI::IDYES, {{true, 1, "Mine", "my own"}}, "Fixed", 10},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Loading through the manager directly asks nothing and drops the 99 left by the round
        // before, so each round starts from a clean Wet.
        manager.LoadSubScenario(0, IndexOf(0, "Wet"));
        Rain().Set(99);
        ASSERT_TRUE(manager.IsActiveSubScenarioModified(0));
        boxes.boxes.clear();
        boxes.Answer(c.answer);
        showings = c.save;
        // Row 1 stays Fixed even once "Mine" has been saved, because that name sorts after it.
        loadRow = 1; // Fixed
        RunLoadSubScenarioFlow(manager, 0, seams);
        EXPECT_EQ(Texts(), (Strings{"Would you like to save the changes to the land use sub-scenario?"}));
        // The mask keeps only the button set, so the icon and the default button are free to
        // change.
        EXPECT_EQ(boxes.boxes.at(0).style & UI::MB_TYPEMASK, UI::MB_YESNOCANCEL);
        EXPECT_EQ(ActiveName(0), c.active);
        EXPECT_EQ(Rain().cached.number, c.rain);
        // A leftover entry would mean that the save dialog was not shown although the answer
        // called for it.
        EXPECT_TRUE(showings.empty());
    }
    EXPECT_NE(IndexOf(0, "Mine"), -1) << "the answer Yes saved the changes first";
    EXPECT_EQ(saveCaptions.back(), "Save land use sub-scenario");
}

TEST_F(SubScenarioFlowTest, LoadCancelledOrOfAnEmptyChoiceChangesNothing)
{
    const std::string before = Snapshot();
    // Three ways to choose nothing: a cancel, a row beyond the list and a group that does not
    // exist. The snapshot has to stay equal after all of them.
    loadRow = -1;
    RunLoadSubScenarioFlow(manager, 0, seams);
    loadRow = 7;
    RunLoadSubScenarioFlow(manager, 0, seams);
    RunLoadSubScenarioFlow(manager, 5, seams);
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(SubScenarioFlowTest, SavingUnderAnotherWritableNameAsksAndNoShowsTheDialogAgain)
{
    Rain().Set(50);
    boxes.Answer(UI::IDNO);
    boxes.Answer(UI::IDYES);
    // The typed name and description are trimmed before use, so "  Base " meets the existing Base
    // and raises the question. No leads back to the dialog, and Yes to the second question saves.
    showings = {{true, 1, "  Base ", " new text \n"}, {true, 1, "Base", "new text"}};
    EXPECT_TRUE(RunSaveSubScenarioFlow(manager, 0, seams));
    EXPECT_EQ(Texts(), (Strings{"Would you like to overwrite the sub-scenario 'Base'?",
                                "Would you like to overwrite the sub-scenario 'Base'?"}));
    // Shown again with the description typed last.
    EXPECT_EQ(shownDescriptions, (Strings{"rainy\nyears", "new text"}));
    EXPECT_EQ(ActiveName(0), "Base");
    EXPECT_EQ(manager.GetActiveSubScenario(0).GetDescription(), "new text");
    EXPECT_FALSE(manager.IsActiveSubScenarioModified(0));
    // The host is asked once, after the save that went through, and not for the refused attempt.
    EXPECT_EQ(written, (std::vector<int>{0}));

    // Saving in the active sub-scenario asks too; No and then cancel saves nothing.
    Rain().Set(51);
    boxes.boxes.clear();
    boxes.Answer(UI::IDNO);
    // Choice 0 ignores the empty name and targets the active sub-scenario. After No the dialog
    // comes back, and cancelling it ends the flow with false.
    showings = {{true, 0, "", "x"}, {false, 0, "", ""}};
    EXPECT_FALSE(RunSaveSubScenarioFlow(manager, 0, seams));
    EXPECT_EQ(Texts(), (Strings{"Would you like to overwrite the sub-scenario 'Base'?"}));
    EXPECT_TRUE(manager.IsActiveSubScenarioModified(0));
    EXPECT_EQ(written, (std::vector<int>{0}));
}

TEST_F(SubScenarioFlowTest, AReadOnlyNameIsNeverOverwritten)
{
    Rain().Set(50);
    showings = {{true, 1, "Fixed", ""}, {true, 1, "Dry", "d"}};
    EXPECT_TRUE(RunSaveSubScenarioFlow(manager, 0, seams));
    // A read-only name is refused with a message instead of a question, and the dialog is shown
    // again. Dry is new, so saving it asks nothing and no second text appears.
    EXPECT_EQ(Texts(), (Strings{"Cannot overwrite read-only sub-scenario 'Fixed'."}));
    EXPECT_EQ(ActiveName(0), "Dry");
    // Loading Fixed again still gives 10, which shows that the 50 went to Dry alone.
    manager.LoadSubScenario(0, IndexOf(0, "Fixed"));
    EXPECT_EQ(Rain().cached.number, 10);
}

TEST_F(SubScenarioFlowTest, AHostThatCannotWriteIsReportedAndTheSubScenarioStaysSaved)
{
    hostWrites = false;
    Rain().Set(50);
    showings = {{true, 1, "Dry", ""}};
    // The flow's result tells whether the sub-scenario was saved in the manager, not whether the
    // host wrote it to the project file.
    EXPECT_TRUE(RunSaveSubScenarioFlow(manager, 0, seams));
    EXPECT_EQ(Texts(), (Strings{"Cannot write sub-scenario to project file.\nPlease save your project by "
                                "pressing the 'Save' button in the tool bar."}));
    EXPECT_EQ(ActiveName(0), "Dry");
    EXPECT_FALSE(manager.IsActiveSubScenarioModified(0));
    EXPECT_EQ(written, (std::vector<int>{0}));
}

TEST_F(SubScenarioFlowTest, SaveDialogRules)
{
    // A read-only active sub-scenario cannot be saved into, so the dialog starts on the choice for
    // a new name.
    HxSubScenarioSavePresenter readOnly;
    readOnly.activeName = "Fixed";
    readOnly.activeReadOnly = true;
    EXPECT_EQ(readOnly.GetInitialChoice(), 1);
    EXPECT_EQ(readOnly.GetActiveNameShown(), "Fixed  (read-only)");

    struct Case
    {
        int choice;
        std::string name;
        std::string message;
        std::string result;
    };
    // "(modified)" is what the strip shows for unsaved changes, so it is refused as a name in
    // either kind of bracket and in any case. The comparison with the active name does respect
    // case: "Wet" is refused while "WET" passes.
    const Case cases[] = {
        {1, "   ", "Please enter a sub-scenario name.", ""},
        {1, "(Modified)", "'(Modified)' is not a valid name.\nPlease enter a different name.", ""},
        {1, " [MODIFIED] ", "'[MODIFIED]' is not a valid name.\nPlease enter a different name.", ""},
        {1, "Wet", "Please enter a name that differs from the active sub-scenario.", ""},
        {1, "WET", "", "WET"},
        {1, "  Dry \t", "", "Dry"},
        {0, "ignored", "", "Wet"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        boxes.boxes.clear();
        HxSubScenarioSavePresenter dialog;
        dialog.activeName = "Wet";
        dialog.description = "old";
        EXPECT_EQ(dialog.GetInitialChoice(), 0);
        EXPECT_EQ(dialog.GetActiveNameShown(), "Wet");
        const bool accepted = dialog.Accept(c.choice, c.name, "\n new \n");
        EXPECT_EQ(accepted, c.message.empty());
        EXPECT_EQ(Texts(), c.message.empty() ? Strings{} : Strings{c.message});
        EXPECT_EQ(dialog.resultName, c.result);
        // A refused input leaves the description untouched, while an accepted one is stored
        // without its surrounding line breaks.
        EXPECT_EQ(dialog.description, accepted ? "new" : "old");
    }
}

TEST_F(SubScenarioFlowTest, StripTextFollowsTheGroupsState)
{
    // No manager or no group gives an empty text, so a strip can ask before it has been set up.
    EXPECT_EQ(HxSubScenarioStripText::Of(nullptr, 0).text, "");
    EXPECT_EQ(HxSubScenarioStripText::Of(&manager, -1).text, "");
    const HxSubScenarioStripText shown = HxSubScenarioStripText::Of(&manager, 0);
    EXPECT_EQ(shown.text, "Wet");
    EXPECT_EQ(shown.tip, "Wet:\nrainy\nyears");
    Rain().Set(77);
    // With unsaved changes the active name and description no longer describe the values, so the
    // text becomes "(modified)" and the tip is empty.
    const HxSubScenarioStripText modified = HxSubScenarioStripText::Of(&manager, 0);
    EXPECT_EQ(modified.text, "(modified)");
    EXPECT_EQ(modified.tip, "");
    EXPECT_EQ(SubScenarioStripLabel("Land use"), "Land use sub-scenario:");
    EXPECT_EQ(LowerFirst("Land use"), "land use");
}

TEST(HxSubScenarioStripLayout, PlacesTheControlsAlongTheStrip)
{
    struct Case
    {
        int cx, cy;
        HxPixelPoint label;
        int nameHeight;
        HxPixelPoint load, save;
        HxSubScenarioStripLayout expected;
    };
    // Controls are placed from the right: save ends at cx, load ends 5 before it, and the name box
    // fills what is left. In the first case save starts at 400 - 110 = 290, load at 285 - 120 =
    // 165, and the name runs from 80 + 5 to 160. Half pixels go up for the label but down for the
    // name box: (24 - 13) / 2 = 5.5 gives top 5, (24 - 21) / 2 = 1.5 gives top 2.
    const Case cases[] = {
        {400,
         24,
         {80, 13},
         21,
         {120, 24},
         {110, 24},
         {{0, 5, 80, 18}, {85, 2, 160, 23}, {165, 0, 285, 24}, {290, 0, 400, 24}}},
        {300,
         25,
         {60, 14},
         20,
         {100, 25},
         {100, 25},
         {{0, 5, 60, 19}, {65, 3, 90, 23}, {95, 0, 195, 25}, {200, 0, 300, 25}}},
    };
    for (const Case& c : cases)
    {
        const auto got =
            HxSubScenarioStripLayout::Calculate(c.cx, c.cy, c.label, c.nameHeight, c.load, c.save);
        EXPECT_EQ(got.label, c.expected.label);
        EXPECT_EQ(got.name, c.expected.name);
        EXPECT_EQ(got.load, c.expected.load);
        EXPECT_EQ(got.save, c.expected.save);
    }
}

} // namespace HxSubScenarioSelectorTests
