/*
 * Checks the logic of the scenario page without a window, by calling the presenter as the page's
 * widgets would. A test builds scenarios in a manager, hands it over with SetManager, issues
 * commands such as Select, New or Delete, and reads back the list, the selection and the rows.
 * Requests and notices to the application arrive at the host, which records them as short texts in
 * order, and message boxes are recorded too, so a test can also show that nothing was asked.
 * Changes made directly in the manager reach the page through its signals or through Update.
 */
#include "LandweaveMFCUISDK/HxScenarioManagerPresenter.h"

#include "HxScenarioTestHost.h"
#include "LandweaveTestSupport.h"
#include "ScenarioTestTypes.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace HxScenarioManagerPresenterTests
{
using namespace LandweaveMFCUISDK;
using ScenarioTest::Strings;
using Page = HxScenarioManagerPresenter;

namespace
{

/// Groups "Climate" and "Demand" with the sub-scenario "Base"; integrated scenarios "Base"
/// (active) and, after `AddSecond`, "Second", which chooses the same.
class ScenarioPageTest : public ScenarioTest::ScenarioFixture
{
protected:
    // Second chooses the same sub-scenarios as Base, one name per group in group order. Switching
    // between the two therefore changes the name and the description but no port value.
    void AddSecond() { manager.CreateMasterScenario("Second", "two\nlines", {"Base", "Base"}); }

    Strings BoxTexts() const
    {
        Strings texts;
        for (const auto& box : boxes.boxes)
            texts.push_back(box.text);
        return texts;
    }

    LandweaveTest::ScriptedMessageBoxes boxes;
    ScenarioTest::ScenarioHost host{manager};
    // Declared last, so it is destroyed first, while the host and the manager it works with still
    // exist.
    Page page;
};

// The read-only scenario is active and stands second, so a selection of 1 cannot be mistaken for a
// default of 0.
const char* const ReadOnlyActive = R"(<scenarios><ActiveScenario>Fixed</ActiveScenario>
    <MasterScenarios>
      <masterScenario name="Base" readOnly="0"><description>editable</description><subScenario name="Base"/><subScenario name="Base"/></masterScenario>
      <masterScenario name="Fixed" readOnly="1"><description>kept</description><subScenario name="Base"/><subScenario name="Base"/></masterScenario>
    </MasterScenarios>
    <ParameterGroups>
      <ParameterGroup name="Climate"><Parameter><modelBlock>MB_A</modelBlock><port>rain*</port></Parameter>
        <SubScenarios><subScenario name="Base" readOnly="0"><description/></subScenario></SubScenarios></ParameterGroup>
      <ParameterGroup name="Demand"><Parameter><modelBlock>MB_B</modelBlock><port>demand</port></Parameter>
        <SubScenarios><subScenario name="Base" readOnly="0"><description/></subScenario></SubScenarios></ParameterGroup>
    </ParameterGroups><Deltas/></scenarios>)";

} // namespace

TEST_F(ScenarioPageTest, DeleteIsEnabledOnlyForAnUnchangedWritableActiveScenarioWithOthersBeside)
{
    Build();
    page.SetManager(&manager);
    // The conditions for deleting are tried one by one: first there is no other scenario, then
    // everything is fulfilled, then unsaved changes stand in the way. The read-only case has its
    // own test below.
    EXPECT_FALSE(page.IsDeleteEnabled()) << "one integrated scenario";
    EXPECT_EQ((Strings{"Base"}), page.GetItems());
    EXPECT_EQ(0, page.GetSelection());
    EXPECT_EQ("both as read", page.GetDescription());
    EXPECT_FALSE(page.IsDescriptionReadOnly());

    AddSecond();
    // Update reads the manager's state again, so these checks do not depend on which signals reach
    // the page.
    page.Update();
    EXPECT_TRUE(page.IsDeleteEnabled());

    Rain().Set(11);
    page.Update();
    EXPECT_FALSE(page.IsDeleteEnabled()) << "unsaved changes";
    EXPECT_EQ((Strings{"Base", "Second", "(modified)"}), page.GetItems());
    EXPECT_EQ(2, page.GetSelection());
    EXPECT_EQ("", page.GetDescription());
    EXPECT_TRUE(page.IsDescriptionReadOnly());
    EXPECT_EQ("(modified)", page.GetRowName(0));
    EXPECT_EQ("Base", page.GetRowName(1));
    // The tip still describes Base, the sub-scenario the unsaved values started from, although the
    // row's name is already "(modified)".
    EXPECT_EQ("Base:\nas read", page.GetRowTip(0));
}

TEST_F(ScenarioPageTest, AReadOnlyActiveScenarioCannotBeDeletedOrDescribed)
{
    // A fatal failure inside Read would leave only Read itself. The macro ends the test as well,
    // so it does not go on with a half-read manager.
    ASSERT_NO_FATAL_FAILURE(Read(ReadOnlyActive));
    Initialise();
    page.SetManager(&manager);
    EXPECT_EQ(1, page.GetSelection());
    EXPECT_FALSE(page.IsDeleteEnabled());
    EXPECT_EQ("kept", page.GetDescription());
    EXPECT_TRUE(page.IsDescriptionReadOnly());
    // The call is made although the box is read-only: the presenter must refuse by itself and not
    // rely on the widget.
    page.DescriptionLeft("changed");
    EXPECT_EQ("kept", manager.GetActiveScenario().GetDescription());
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(ScenarioPageTest, WithoutAManagerThePageShowsNothingAndRefusesEveryCommand)
{
    // The manager is filled but not handed over yet, so anything the page showed or did now would
    // be wrong.
    Build();
    EXPECT_TRUE(page.GetItems().empty());
    EXPECT_EQ(0, page.GetGroupCount());
    EXPECT_FALSE(page.IsNewEnabled());
    EXPECT_FALSE(page.IsManageEnabled());
    EXPECT_FALSE(page.IsDeleteEnabled());
    EXPECT_TRUE(page.IsDescriptionReadOnly());
    page.Select(0);
    page.Delete();
    page.DescriptionLeft("x");
    // New has to give up before it calls the asker, as there are no groups to offer.
    page.New([](Page::NewScenario&) -> bool { throw std::logic_error("not asked"); });
    EXPECT_TRUE(host.messages.empty());

    page.SetManager(&manager);
    EXPECT_EQ(2, page.GetGroupCount()) << "the page fills itself when the manager comes";
    EXPECT_EQ("Climate sub-scenario:", page.GetGroupLabel(0));
    EXPECT_TRUE(page.IsManageEnabled());
}

TEST_F(ScenarioPageTest, TheModifiedEntryLeavesTheOpenListAndComesBackWhenNothingIsChosen)
{
    Build();
    AddSecond();
    Rain().Set(11);
    page.SetManager(&manager);
    ASSERT_EQ((Strings{"Base", "Second", "(modified)"}), page.GetItems());

    // True means that the items changed and the widget has to be filled again. False, as in the
    // checks further down, means that the list can stay as it is.
    EXPECT_TRUE(page.OnDropDown());
    EXPECT_EQ((Strings{"Base", "Second"}), page.GetItems());
    // -1 stands for a list closed without a choice, so the entry comes back and is selected again
    // at index 2.
    EXPECT_TRUE(page.OnCloseUp(-1));
    EXPECT_EQ((Strings{"Base", "Second", "(modified)"}), page.GetItems());
    EXPECT_EQ(2, page.GetSelection());

    EXPECT_TRUE(page.OnDropDown());
    // After a choice the load refreshes the page, so closing the list must not put the entry back
    // first.
    EXPECT_FALSE(page.OnCloseUp(1)) << "a choice leaves the list to the load";

    // Without unsaved changes the list is left alone.
    manager.SaveSubScenario(0, "Base", "", true);
    page.Update();
    EXPECT_FALSE(page.OnDropDown());
    EXPECT_FALSE(page.OnCloseUp(-1));
    EXPECT_EQ((Strings{"Base", "Second"}), page.GetItems());
}

TEST_F(ScenarioPageTest, ChoosingAScenarioAsksTheHostToLoadIt)
{
    Build();
    AddSecond();
    int refreshed = 0;
    // The first listener hears of a refresh of the whole page, the second, left out here, of a
    // change in a single row.
    page.SetListeners([&] { ++refreshed; }, nullptr);
    page.SetManager(&manager);

    page.Select(1);
    EXPECT_EQ((Strings{"load 1"}), host.messages);
    EXPECT_EQ(1, page.GetSelection()) << "the manager's signal refreshed the page";
    // Only that a refresh happened is checked, since one load may cause several.
    EXPECT_GT(refreshed, 0);

    // A refusal (a run goes on) shows the unchanged state again.
    host.loadAnswer = false;
    // Cleared so that the next check sees the second request alone.
    host.messages.clear();
    page.OnDropDown();
    page.Select(0);
    EXPECT_EQ((Strings{"load 0"}), host.messages);
    // The widget would already show the refused choice, so the presenter must still report Second
    // for the page to set it back.
    EXPECT_EQ(1, page.GetSelection());
    EXPECT_EQ((Strings{"Base", "Second"}), page.GetItems());

    // A load elsewhere refreshes the page too.
    manager.LoadMasterScenario("Base");
    // This load went straight to the manager, without Select or the host. Only the signal can have
    // moved the selection.
    EXPECT_EQ(0, page.GetSelection());
    EXPECT_EQ("both as read", page.GetDescription());
}

TEST_F(ScenarioPageTest, AChangedDescriptionIsStoredAndReported)
{
    Build();
    page.SetManager(&manager);
    page.DescriptionLeft("both as read");
    EXPECT_TRUE(host.messages.empty()) << "unchanged";

    // Windows line breaks become plain ones before the text is compared and stored:
    // "first\r\nsecond" is kept as "first\nsecond", so the same text passed again below counts as
    // unchanged.
    page.DescriptionLeft("first\r\nsecond");
    EXPECT_EQ("first\nsecond", manager.GetActiveScenario().GetDescription());
    EXPECT_EQ((Strings{"modified", "list"}), host.messages);

    host.messages.clear();
    page.DescriptionLeft("first\nsecond");
    EXPECT_TRUE(host.messages.empty()) << "the toolkit's own line breaks are the same text";
}

TEST_F(ScenarioPageTest, NewCreatesTheScenarioAndHasTheHostWriteIt)
{
    Build();
    page.SetManager(&manager);
    std::vector<int> written;
    host.onSave = [&](int position)
    {
        written.push_back(position);
    };

    // The lambda plays the dialog: it fills the input, and true stands for OK.
    page.New(
        [](Page::NewScenario& input)
        {
            input = {"Dry", "less rain", {"Base", "Base"}};
            return true;
        });
    ASSERT_EQ(2, manager.GetMasterScenarioCount());
    EXPECT_EQ("Dry", manager.GetMasterScenario(1).GetName());
    EXPECT_EQ("less rain", manager.GetMasterScenario(1).GetDescription());
    // The host gets the position of the new scenario. It is added at the end, so after Base at 0
    // it is 1.
    EXPECT_EQ((std::vector<int>{1}), written);
    EXPECT_EQ((Strings{"save 0 1", "modified", "list"}), host.messages);
    EXPECT_EQ((Strings{"Base", "Dry"}), page.GetItems());
    EXPECT_TRUE(boxes.boxes.empty());

    // A refused write tells the user to save the project; the scenario stays.
    host.saveAnswer = false;
    host.messages.clear();
    page.New(
        [](Page::NewScenario& input)
        {
            input = {"Wet", "", {"Base", "Base"}};
            return true;
        });
    EXPECT_EQ(3, manager.GetMasterScenarioCount());
    EXPECT_EQ(
        (Strings{"Cannot write integrated scenario to project file.\nPlease save your project by pressing "
                 "the 'Save' button in the tool bar."}),
        BoxTexts());
    EXPECT_EQ((Strings{"save 0 2", "modified", "list"}), host.messages);
}

TEST_F(ScenarioPageTest, ARefusedNewScenarioShowsTheReasonAndTheDialogAgainWithItsInput)
{
    Build();
    page.SetManager(&manager);
    host.onSave = [](int)
    {
        // An int is not a std::exception, so it tests the handling of unknown exceptions, which
        // yields the general text checked at the end.
        throw 42;
    };
    std::vector<std::string> shownWith;
    page.New(
        [&](Page::NewScenario& input)
        {
            // Taken before the input is changed, so each entry is the name that showing started
            // with.
            shownWith.push_back(input.name);
            // The size already includes the current showing, so 1 is the first.
            switch (shownWith.size())
            {
            case 1:
                input = {"Base", "", {"Base", "Base"}};
                return true;
            case 2:
                // Only the name is replaced. The sub-scenarios chosen in the first showing are
                // still in the input, which is why the second attempt gets as far as the write
                // that throws.
                input.name = "Other";
                return true;
            default:
                return false;
            }
        });
    EXPECT_EQ((Strings{"", "Base", "Other"}), shownWith) << "shown again with the input kept";
    ASSERT_EQ(2u, boxes.boxes.size());
    EXPECT_NE(std::string::npos, boxes.boxes[0].text.find("Integrated scenario name 'Base' already exists."));
    EXPECT_EQ("Error: unhandled exception.", boxes.boxes[1].text);
}

TEST_F(ScenarioPageTest, DeleteRemovesTheSelectedScenarioWithoutAQuestion)
{
    Build();
    AddSecond();
    // Delete works on the active scenario, so Second is loaded first to leave Base behind.
    manager.LoadMasterScenario("Second");
    page.SetManager(&manager);
    ASSERT_TRUE(page.IsDeleteEnabled());
    page.Delete();
    EXPECT_EQ((Strings{"Base"}), page.GetItems());
    EXPECT_EQ((Strings{"modified", "list"}), host.messages);
    EXPECT_TRUE(boxes.boxes.empty());

    host.messages.clear();
    // Called although the button would be disabled now: the presenter itself must keep the last
    // scenario.
    page.Delete();
    EXPECT_EQ(1, manager.GetMasterScenarioCount()) << "the last one stays";
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(ScenarioPageTest, LoadRunsTheLoadFlowOfItsGroup)
{
    Build();
    std::vector<int> loaded;
    // The loader takes the place of the flow with the load dialog and only notes the group it was
    // called for.
    page.SetSubScenarioLoader([&](int group) { loaded.push_back(group); });
    page.LoadSubScenario(1);
    EXPECT_TRUE(loaded.empty()) << "no manager yet";
    page.SetManager(&manager);
    page.LoadSubScenario(1);
    page.LoadSubScenario(0);
    // With two groups the valid numbers are 0 and 1, so 2 is ignored.
    page.LoadSubScenario(2);
    EXPECT_EQ((std::vector<int>{1, 0}), loaded);
}

TEST_F(ScenarioPageTest, ManageAppliesTheDialogsResultByPositionThenMarksTheProjectModified)
{
    // Climate: Base (active), a, B, b, c; the integrated scenario chooses Base.
    Build();
    // The false at the end keeps Base active while the others are stored.
    for (const char* name : {"a", "B", "b", "c"})
        ASSERT_NE(nullptr, manager.SaveSubScenario(0, name, "", false));
    page.SetManager(&manager);
    // Recording starts after the setup, so the events hold only the signals that Manage causes.
    Record();

    // An empty optional is how the dialog reports Cancel.
    page.Manage([](const HxScenarioManager&) { return std::optional<HxSubScenariosManagePresenter>(); });
    EXPECT_TRUE(events.empty()) << "Cancel";
    EXPECT_TRUE(host.messages.empty());

    page.Manage(
        [](const HxScenarioManager& scenarios)
        {
            HxSubScenariosManagePresenter manage(scenarios);
            manage.SelectGroup(0);
            // Listed: a, B, b, Base (active), c.
            manage.SelectSubScenario(0);
            // With "a" gone the rows move up to B, b, Base, c. That is why row 0 is B and row 2 is
            // Base in the next steps.
            EXPECT_TRUE(manage.Delete());
            manage.SelectSubScenario(0); // B
            EXPECT_EQ("B", manage.GetName());
            manage.SetDescription("upper");
            manage.SelectSubScenario(2); // Base
            EXPECT_TRUE(manage.Rename("Start"));
            // The edits are held in the presenter, which is made from a const manager. They take
            // effect when Manage applies the returned object.
            return std::optional<HxSubScenariosManagePresenter>(manage);
        });
    Strings names;
    for (const auto* sub : manager.GetSubScenarios(0))
        names.push_back(sub->GetName() + "(" + sub->GetDescription() + ")");
    // The manager keeps its stored order, not the sorted order of the dialog, so the renamed Base
    // is still first. B and b differ only in case, so "upper" must not land on b.
    EXPECT_EQ((Strings{"Start(as read)", "B(upper)", "b()", "c()"}), names);
    // Both groups send a signal, although Demand was not edited.
    EXPECT_EQ((Strings{"sub 0", "sub 1"}), events);
    EXPECT_EQ((Strings{"modified"}), host.messages);
    EXPECT_EQ("Start", page.GetRowName(0)) << "the group's signal refreshed its row";
}

TEST_F(ScenarioPageTest, TheDescriptionLabelTakesAsManyLinesAsTheLabelColumnNeeds)
{
    const struct
    {
        int width;
        int lines;
        const char* text;
    } cases[] = {
        {200, 1, "Integrated scenario description:"},  {180, 1, "Integrated scenario description:"},
        {179, 2, "Integrated scenario\ndescription:"}, {100, 2, "Integrated scenario\ndescription:"},
        {99, 3, "Integrated\nscenario\ndescription:"}, {10, 3, "Integrated\nscenario\ndescription:"},
    };
    for (const auto& c : cases)
    {
        int lines = 0;
        // 180 is the width the label needs in one line and 100 the width it needs in two. A column
        // of exactly 180 still takes one line and 179 takes two; 100 takes two and 99 takes three.
        // Below that it stays at three, even for 10.
        EXPECT_EQ(c.text, Page::ChooseDescriptionLabel(c.width, 180, 100, lines)) << c.width;
        EXPECT_EQ(c.lines, lines) << c.width;
    }
}

TEST_F(ScenarioPageTest, ManyGroupsGetOneRowEachAndASignalUpdatesOnlyItsRow)
{
    for (int g = 0; g < 40; ++g)
        ASSERT_TRUE(manager.AddParameterGroup("G" + std::to_string(g), {{"X" + std::to_string(g), "p"}},
                                              "Base", "d" + std::to_string(g), false, false));
    // Added after G0 to G39, so Climate has index 40, and the scenario below needs 41 names.
    ASSERT_TRUE(manager.AddParameterGroup("Climate", {{"A", "rain*"}}, "Base", "", false, true));
    std::vector<std::string> base(41, "Base");
    manager.CreateMasterScenario("Base", "", base);
    Initialise();
    std::vector<int> rows;
    page.SetListeners(nullptr, [&](int group) { rows.push_back(group); });
    page.SetManager(&manager);
    ASSERT_EQ(41, page.GetGroupCount());
    EXPECT_EQ("Base:\nd39", page.GetRowTip(39));

    Rain().Set(11);
    // There is no Update before this check: the change of the port alone has to bring the new name
    // into the row.
    EXPECT_EQ("(modified)", page.GetRowName(40));
    EXPECT_EQ("Base", page.GetRowName(39));
    // Exactly one notice for 41 rows: a change in one group must not refresh the others.
    EXPECT_EQ((std::vector<int>{40}), rows);
}

} // namespace HxScenarioManagerPresenterTests
