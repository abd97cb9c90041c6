/*
 * Drives the sub-scenario, integrated-scenario and time dialogs through real modal loops and
 * checks what they show, refuse and hand back. A test queues its steps before ShowModal blocks,
 * and they run inside the modal loop, typing and choosing through small helpers and queueing
 * button presses. Nested dialogs are reached by polling for their window id; where the outer
 * dialog must go on afterwards, a step that reschedules itself waits for the nested one to close.
 * Final results and recorded message boxes are checked once the blocking call has returned.
 */
#include "LandweaveMFCUISDK/HxListCtrl.h"
#include "LandweaveMFCUISDK/HxScenarioDialogs.h"
#include "LandweaveMFCUISDK/HxSubScenarioDialogs.h"
#include "LandweaveMFCUISDK/HxTimeDialogs.h"

#include "HxDialogGuiSupport.h"
#include "LandweaveLib/HxTimeUtil.h"
#include "LandweaveTestSupport.h"
#include "ScenarioTestTypes.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace HxScenarioTimeDialogsGuiTests
{
using boost::posix_time::ptime;
using boost::posix_time::time_from_string;
using LandweaveDialogTest::QueueButton;
using LandweaveDialogTest::ScreenshotThen;
using LandweaveTest::ScriptedMessageBoxes;
using ScenarioTest::Strings;

namespace
{

/// Runs `act` with the modal dialog of id `id` once it shows; polls from whatever event loop runs.
void WhenShown(int id, std::function<void(wxDialog&)> act, int patience = 1500)
{
    // One look per timer shot: each miss schedules a new shot with `patience` reduced by one, so
    // the default of 1500 gives 1501 looks before the failure is reported. The lambda is mutable
    // because it moves `act` on into the next shot. Whatever `act` captures by reference must
    // still be alive when the dialog appears.
    LandweaveDialogTest::Later(20,
                               [id, act = std::move(act), patience]() mutable
                               {
                                   // The cast gives null both when no window has the id and when
                                   // the window is no dialog; either counts as not shown yet.
                                   // IsModal is asked as well, so `act` can press a button that
                                   // ends the modal loop.
                                   auto* dialog = wxDynamicCast(wxWindow::FindWindowById(id), wxDialog);
                                   if (dialog != nullptr && dialog->IsShown() && dialog->IsModal())
                                       act(*dialog);
                                   else if (patience > 0)
                                       WhenShown(id, std::move(act), patience - 1);
                                   else
                                       ADD_FAILURE() << "dialog " << id << " never showed";
                               });
}

/// Chooses `selection` in a choice list as the user would: the selection and its event.
void Choose(wxChoice& list, int selection)
{
    // SetSelection changes the control without sending an event, so the dialog would not notice
    // the choice; the wxEVT_CHOICE built below tells it.
    list.SetSelection(selection);
    wxCommandEvent event(wxEVT_CHOICE, list.GetId());
    event.SetEventObject(&list);
    event.SetInt(selection);
    // ProcessEvent runs the handlers before it returns, so callers can check the dialog's reaction
    // on their next line.
    list.GetEventHandler()->ProcessEvent(event);
}

// Replaces the text of the field `id`. ChangeValue sends no text event, so a dialog gets to know
// the new text when it next reads the field, for example on OK or when another entry is chosen.
void Type(wxWindow& dialog, int id, const std::string& text)
{
    auto* edit = wxDynamicCast(dialog.FindWindow(id), wxTextCtrl);
    // A failed ASSERT leaves this helper alone; the calling step carries on with the field
    // unchanged.
    ASSERT_NE(nullptr, edit) << id;
    edit->ChangeValue(wxString::FromUTF8(text));
}

// Reads a field back as UTF-8. A missing field gives "(none)", which turns up in the failed
// comparison instead of a null pointer being followed.
std::string Value(wxWindow& dialog, int id)
{
    auto* edit = wxDynamicCast(dialog.FindWindow(id), wxTextCtrl);
    return edit != nullptr ? edit->GetValue().utf8_string() : std::string("(none)");
}

// The entries in display order, as UTF-8, so that one comparison covers both the texts and their
// sorting.
Strings Items(const wxChoice& list)
{
    Strings items;
    for (unsigned i = 0; i < list.GetCount(); ++i)
        items.push_back(list.GetString(i).utf8_string());
    return items;
}

/// Every control of `dialog` lies inside its client area, with a size: the sizers laid it out.
void ExpectLaidOut(wxWindow& dialog)
{
    // A child's rectangle is relative to its parent, so it can be compared directly with 0 and the
    // client size.
    const wxSize client = dialog.GetClientSize();
    for (wxWindow* child : dialog.GetChildren())
    {
        // Hidden controls get no place from the sizers and are skipped, such as the More button of
        // an unchanged group in the save dialog.
        if (!child->IsShown())
            continue;
        const wxRect rect = child->GetRect();
        EXPECT_GT(rect.width, 0) << child->GetId();
        EXPECT_GE(rect.x, 0) << child->GetId();
        EXPECT_LE(rect.GetRight(), client.x) << child->GetId();
        EXPECT_LE(rect.GetBottom(), client.y) << child->GetId();
    }
}

/// The scenarios of the presenters' tests, on the display.
class ScenarioDialogsGui : public ScenarioTest::ScenarioFixture
{
protected:
    // Sets up two groups, Climate at position 0 and Demand at 1. Climate ends up holding Base, Wet
    // and dry at positions 0, 1 and 2, Demand just Base. The integrated scenarios are Base at 0
    // and "Wet future" at 1. The tests index the manager by these positions, so changing the order
    // of the calls here changes what they check.
    void BuildScenarios()
    {
        ASSERT_TRUE(manager.AddParameterGroup("Climate", {{"A", "rain*"}}, "Base", "as read", true, true));
        ASSERT_TRUE(manager.AddParameterGroup("Demand", {{"B", "demand"}}, "Base", "", false, true));
        manager.CreateMasterScenario("Base", "all as read", {"Base", "Base"});
        Initialise();
        Rain().Set(11);
        ASSERT_NE(nullptr, manager.SaveSubScenario(0, "Wet", "rainy\nyears", true));
        Rain().Set(12);
        ASSERT_NE(nullptr, manager.SaveSubScenario(0, "dry", "", true));
        // The names follow the order of the groups: Wet for Climate, Base for Demand. This makes
        // Wet a sub-scenario in use, which the refused delete relies on, while dry stays unused.
        manager.CreateMasterScenario("Wet future", "more rain", {"Wet", "Base"});
        // Makes Base active again after the saves; the manage dialog marks it as active in its
        // list.
        manager.LoadMasterScenario("Base");
    }

    // Records the message boxes the dialogs raise. Tests compare their number and texts, and an
    // empty record means nothing was refused.
    ScriptedMessageBoxes boxes;
};

} // namespace

// Walks through one session of the dialog: edit the description of dry, try to delete Wet, rename
// Wet to Autumn, press OK, then apply the result to the manager.
TEST_F(ScenarioDialogsGui, ManageDialogRefusesADeleteRenamesThroughItsDialogAndApplies)
{
    BuildScenarios();
    HxSubScenariosManageDlg dialog(manager, nullptr);
    EXPECT_EQ("Manage sub-scenarios", dialog.GetTitle());
    auto list = [&dialog]
    {
        return wxDynamicCast(dialog.FindWindow(HxSubScenariosManageDlg::IDC_SUB_SCENARIO), wxChoice);
    };
    auto usedBy = [&dialog]
    {
        return wxDynamicCast(dialog.FindWindow(HxSubScenariosManageDlg::IDC_USED_BY), wxListCtrl);
    };
    // Queued before ShowModal, so it runs once the modal loop handles pending events; the dialog
    // is on the screen by then.
    dialog.CallAfter(
        [&]
        {
            ExpectLaidOut(dialog);
            ASSERT_NE(nullptr, list());
            ASSERT_NE(nullptr, usedBy());
            // Sorted without regard to case: by plain character codes "Wet" would come before
            // "dry". List rows therefore differ from manager positions: row 1 is dry, at position
            // 2, and row 2 is Wet, at position 1.
            EXPECT_EQ((Strings{"Base (active, read-only)", "dry", "Wet"}), Items(*list()));
            EXPECT_FALSE(dialog.FindWindow(HxSubScenariosManageDlg::IDC_DELETE)->IsEnabled());
            // A description typed for one entry stays with it when another is chosen.
            Choose(*list(), 1);
            // The text goes to dry. No event is sent for it, so it is the following choice of row
            // 2 that makes the dialog store it.
            Type(dialog, HxSubScenariosManageDlg::IDC_DESCRIPTION, "dusty\nand warm");
            Choose(*list(), 2);
            // Group 0, position 2 is dry, counted in the manager's order and not in that of the
            // list. The next check shows that Wet, at position 1, did not receive the text.
            EXPECT_EQ("dusty\nand warm", dialog.GetPresenter().GetSubScenarioInfos()[0][2].description);
            EXPECT_EQ("rainy\nyears", dialog.GetPresenter().GetSubScenarioInfos()[0][1].description);
            // Wet is used by "Wet future" alone, hence one row.
            EXPECT_EQ(1, usedBy()->GetItemCount());
            EXPECT_EQ("rainy\nyears", Value(dialog, HxSubScenariosManageDlg::IDC_DESCRIPTION));
            {
                // A description wider than its column shows whole as the list's tip.
                auto* tips = dynamic_cast<LandweaveMFCUISDK::Controls::HxListCtrl*>(usedBy());
                ASSERT_NE(nullptr, tips);
                EXPECT_EQ(500, tips->SetMaxTipWidth(500));
                const std::string longer(300, 'd');
                // Kept so that the real text can be put back before the screenshot and the later
                // steps.
                const wxString before = tips->GetItemText(0, 1);
                tips->SetItem(0, 1, longer);
                wxRect label;
                ASSERT_TRUE(tips->GetSubItemRect(0, 1, label, wxLIST_RECT_LABEL));
                // The label's rectangle is relative to the whole list control, but mouse positions
                // are relative to the item area inside it. With an area starting at (0, 24), for
                // example, a label at y 30 lies at y 6 of the area.
                label.Offset(-tips->GetItemArea()->GetPosition());
                wxMouseEvent move(wxEVT_MOTION);
                // A point just inside the label's left edge and halfway down, so that the hover
                // hits row 0, column 1.
                move.SetPosition(wxPoint(label.x + 5, label.y + label.height / 2));
                tips->GetItemArea()->ProcessWindowEvent(move);
                EXPECT_EQ(longer, tips->GetTipText());
                tips->SetItem(0, 1, before);
                // Ends the simulated hover, now that the original text is back.
                wxMouseEvent leave(wxEVT_LEAVE_WINDOW);
                tips->GetItemArea()->ProcessWindowEvent(leave);
            }
            ScreenshotThen(dialog, "manage-sub-scenarios",
                           [&]
                           {
                               // Delete is queued ahead of Rename, with Wet still selected. By the
                               // time the rename dialog shows, the refusal must already have been
                               // recorded, which the box count checked there confirms.
                               QueueButton(dialog, HxSubScenariosManageDlg::IDC_DELETE);
                               // Set up before Rename is pressed, because the rename dialog then
                               // runs its own modal loop; the polling goes on inside that loop.
                               WhenShown(HxSubScenarioRenameDlg::IDD,
                                         [&](wxDialog& rename)
                                         {
                                             EXPECT_EQ(1u, boxes.boxes.size()) << "the delete was refused";
                                             // The field starts with the current name, which also
                                             // shows that the refused delete left Wet selected.
                                             EXPECT_EQ("Wet",
                                                       Value(rename, HxSubScenarioRenameDlg::IDC_NEW_NAME));
                                             Type(rename, HxSubScenarioRenameDlg::IDC_NEW_NAME, "Autumn");
                                             ScreenshotThen(rename, "rename-sub-scenario",
                                                            [&rename] { QueueButton(rename, wxID_OK); });
                                         });
                               QueueButton(dialog, HxSubScenariosManageDlg::IDC_RENAME);
                           });
        });
    // Once the rename dialog has closed, the list shows the new name and OK ends the dialog.
    std::function<void()> finish = [&]
    {
        // Both conditions are needed: the new name shows that the rename was taken over, and the
        // missing window that the nested dialog is gone, so OK reaches the outer dialog with
        // nothing modal above it.
        if (dialog.IsModal() && Items(*list()).front() == "Autumn" &&
            wxWindow::FindWindowById(HxSubScenarioRenameDlg::IDD) == nullptr)
        {
            EXPECT_EQ((Strings{"Autumn", "Base (active, read-only)", "dry"}), Items(*list()));
            EXPECT_EQ(1, usedBy()->GetItemCount());
            QueueButton(dialog, wxID_OK);
            return;
        }
        // Schedules itself again until the conditions hold. The lambda refers to `finish` and
        // `dialog` by reference, so both have to outlive the modal loop.
        LandweaveDialogTest::Later(50, finish);
    };
    LandweaveDialogTest::Later(100, finish);
    ASSERT_EQ(wxID_OK, dialog.ShowModal());
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_EQ("Cannot delete sub-scenario, because it is used in one or more integrated scenarios.",
              boxes.boxes[0].text);
    // Closing with OK leaves the edits in the presenter; it is the caller who applies them to the
    // manager.
    dialog.GetPresenter().Apply(manager);
    // Autumn now comes first in the dialog's list but keeps Wet's position 1 in the manager. The
    // integrated scenario at position 1 follows the new name too.
    EXPECT_EQ("Autumn", manager.GetSubScenario(0, 1).GetName());
    EXPECT_EQ("Autumn", manager.GetMasterScenario(1).GetSubScenario(0).GetName());
    EXPECT_EQ("dusty\nand warm", manager.GetSubScenario(0, 2).GetDescription());
}

// A description shows a byte of no UTF-8 sequence as "\xe9"; passing through the field and choosing
// another entry keeps the description's bytes, whatever it holds.
TEST_F(ScenarioDialogsGui, ManageDialogKeepsTheBytesOfDescriptionsTheUserOnlyPassedThrough)
{
    ASSERT_TRUE(manager.AddParameterGroup("Climate", {{"A", "rain*"}}, "Base", "as read", true, true));
    manager.CreateMasterScenario("Base", "all as read", {"Base"});
    Initialise();
    // Three cases: a byte that is not valid UTF-8, a text that literally contains the backslash
    // form used to display such a byte, and valid multi-byte UTF-8. The first two look alike in
    // the field, so bytes rebuilt from the displayed text could not be right for both.
    const Strings descriptions = {"caf\xe9\nau lait", "lit\\xe9", "\xe5\x9c\xb0\xe5\x9b\xb3"};
    for (std::size_t i = 0; i < descriptions.size(); ++i)
    {
        Rain().Set(11 + static_cast<int>(i));
        ASSERT_NE(nullptr, manager.SaveSubScenario(0, "S" + std::to_string(i), descriptions[i], true));
    }
    manager.LoadMasterScenario("Base");
    HxSubScenariosManageDlg dialog(manager, nullptr);
    dialog.CallAfter(
        [&]
        {
            auto* list =
                wxDynamicCast(dialog.FindWindow(HxSubScenariosManageDlg::IDC_SUB_SCENARIO), wxChoice);
            wxWindow* description = dialog.FindWindow(HxSubScenariosManageDlg::IDC_DESCRIPTION);
            ASSERT_NE(nullptr, list);
            ASSERT_NE(nullptr, description);
            for (int row = 1; row <= static_cast<int>(descriptions.size()); ++row)
            {
                Choose(*list, row);
                // Choosing by code moves no focus, so the loss of focus is sent by hand; it is one
                // more moment at which the field's text could be taken over.
                wxFocusEvent left(wxEVT_KILL_FOCUS, description->GetId());
                left.SetEventObject(description);
                description->ProcessWindowEvent(left);
            }
            // Leaves the last entry by a choice as well, so that all three descriptions go through
            // a change of entry before OK.
            Choose(*list, 0);
            QueueButton(dialog, wxID_OK);
        });
    ASSERT_EQ(wxID_OK, dialog.ShowModal());
    dialog.GetPresenter().Apply(manager);
    // Base holds position 0, so S0, S1 and S2 are found at 1, 2 and 3.
    for (std::size_t i = 0; i < descriptions.size(); ++i)
        EXPECT_EQ(descriptions[i], manager.GetSubScenario(0, static_cast<int>(i) + 1).GetDescription());
    EXPECT_TRUE(boxes.boxes.empty());
}

// Shows the same dialog object twice. The first showing is refused once, then completed with OK;
// the second checks that the input is still there and cancels.
TEST_F(ScenarioDialogsGui, NewScenarioDialogAsksForEveryGroupAndKeepsItsInput)
{
    BuildScenarios();
    HxScenarioNewDlg dialog(manager, nullptr);
    EXPECT_EQ("Create new integrated scenario", dialog.GetTitle());
    for (int showing = 0; showing < 2; ++showing)
    {
        dialog.CallAfter(
            [&, showing]
            {
                ExpectLaidOut(dialog);
                EXPECT_EQ((Strings{"Base", "dry", "Wet"}), Items(*dialog.GetGroupList(0)));
                if (showing == 1)
                {
                    // The second showing presents the input of the first.
                    EXPECT_EQ(2, dialog.GetGroupList(0)->GetSelection());
                    EXPECT_EQ("Future", Value(dialog, HxScenarioNewDlg::IDC_NAME));
                    QueueButton(dialog, wxID_CANCEL);
                    return;
                }
                Type(dialog, HxScenarioNewDlg::IDC_NAME, "Future");
                Type(dialog, HxScenarioNewDlg::IDC_DESCRIPTION, "first\nsecond");
                // Row 2 is Wet, whose description becomes the tip of the list.
                Choose(*dialog.GetGroupList(0), 2);
                EXPECT_EQ("rainy\nyears", dialog.GetGroupList(0)->GetToolTipText());
                ScreenshotThen(dialog, "new-integrated-scenario",
                               [&]
                               {
                                   QueueButton(dialog, wxID_OK); // Demand has no selection yet
                                   // Queued behind the first OK, so that this press is handled
                                   // while Demand is still empty. Choosing at once would fill the
                                   // group before the check and no box would appear.
                                   dialog.CallAfter(
                                       [&]
                                       {
                                           Choose(*dialog.GetGroupList(1), 0);
                                           QueueButton(dialog, wxID_OK);
                                       });
                               });
            });
        EXPECT_EQ(showing == 0 ? wxID_OK : wxID_CANCEL, dialog.ShowModal());
    }
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_EQ("Please select a Demand sub-scenario.", boxes.boxes[0].text);
    // The last showing was cancelled, yet the getters still return the input accepted in the
    // first.
    EXPECT_EQ("Future", dialog.GetScenarioName());
    EXPECT_EQ("first\nsecond", dialog.GetScenarioDescription());
    EXPECT_EQ((Strings{"Wet", "Base"}), dialog.GetSubScenarioNames());
}

TEST_F(ScenarioDialogsGui, SaveDialogSavesAGroupAsNewThroughTheDetailsDialog)
{
    BuildScenarios();
    // Changes Demand alone. Climate then has nothing to save, which is why its choice list is
    // disabled and its More button hidden.
    Demand().Set(90);
    HxScenarioSaveAsDlg dialog(manager, nullptr);
    dialog.Title = "Save project";
    dialog.CallAfter(
        [&]
        {
            ExpectLaidOut(dialog);
            EXPECT_EQ("Save project", dialog.GetTitle());
            EXPECT_FALSE(dialog.GetChoiceList(0)->IsEnabled());
            EXPECT_FALSE(dialog.GetMoreButton(0)->IsShown());
            EXPECT_TRUE(dialog.GetMoreButton(1)->IsShown());
            EXPECT_EQ((Strings{"Discard changes", "Save in active sub-scenario", "Save as new sub-scenario"}),
                      Items(*dialog.GetChoiceList(1)));
            auto* active =
                wxDynamicCast(dialog.FindWindow(HxScenarioSaveAsDlg::IDC_SAVE_ACTIVE), wxRadioButton);
            ASSERT_NE(nullptr, active);
            EXPECT_TRUE(active->GetValue());
            Choose(*dialog.GetChoiceList(1), 2);
            // A group saved as a new sub-scenario rules out saving in the active integrated
            // scenario, so the button that was preselected is now disabled.
            EXPECT_FALSE(active->IsEnabled());
            ScreenshotThen(dialog, "save-scenario",
                           [&]
                           {
                               WhenShown(HxSubScenarioDetailsDlg::IDD,
                                         [&](wxDialog& details)
                                         {
                                             EXPECT_EQ("Demand sub-scenario", details.GetTitle());
                                             Type(details, HxSubScenarioDetailsDlg::IDC_NAME, "High");
                                             Type(details, HxSubScenarioDetailsDlg::IDC_DESCRIPTION,
                                                  "more\ndemand");
                                             ScreenshotThen(details, "sub-scenario-details",
                                                            [&details] { QueueButton(details, wxID_OK); });
                                         });
                               QueueButton(dialog, dialog.GetMoreButton(1)->GetId());
                           });
        });
    // The last step waits for the details dialog to close before it saves.
    std::function<void()> finish = [&]
    {
        // Stops the polling if the dialog has already closed; nothing more can be pressed then.
        if (!dialog.IsModal())
            return;
        // The name typed in the details dialog arrives in the row's name box when that dialog is
        // accepted. Waiting for its window to go as well keeps OK from being pressed while it is
        // still open.
        if (dialog.GetNameBox(1)->GetValue() == "High" &&
            wxWindow::FindWindowById(HxSubScenarioDetailsDlg::IDD) == nullptr)
        {
            Type(dialog, HxScenarioSaveAsDlg::IDC_NEW_NAME, "Busy");
            QueueButton(dialog, wxID_OK);
            return;
        }
        LandweaveDialogTest::Later(50, finish);
    };
    LandweaveDialogTest::Later(100, finish);
    ASSERT_EQ(wxID_OK, dialog.ShowModal());
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ("Busy", dialog.ScenarioName);
    // Pairs of name and description in group order, so the input for Demand is in the second pair.
    EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{"", ""}, {"High", "more\ndemand"}}),
              dialog.SubScenarios);
    // The dialog just collects the input; the caller passes it to the manager. Afterwards the new
    // sub-scenario is the active one of Demand.
    manager.SaveMasterScenario(dialog.ScenarioName, dialog.ScenarioDescription, dialog.SubScenarios);
    EXPECT_EQ("more\ndemand", manager.GetActiveSubScenario(1).GetDescription());
}

namespace
{
/// The time dialogs read and write the date-and-time form.
class TimeDialogsGui : public ::testing::Test
{
protected:
    // The time format is shared by the whole program. The initialiser reads it before the body
    // changes it, and the destructor puts it back for the tests that follow.
    TimeDialogsGui() : m_Format(LandweaveLib::TimeUtil::GetTimeFormat())
    {
        LandweaveLib::TimeUtil::SetTimeFormat(LandweaveLib::TimeUtil::TimeFormatDateTime);
    }
    ~TimeDialogsGui() override { LandweaveLib::TimeUtil::SetTimeFormat(m_Format); }

    ScriptedMessageBoxes boxes;

private:
    LandweaveLib::TimeUtil::ETimeFormat m_Format;
};
} // namespace

// Tries both sides of the upper limit: one second past the end is refused and leaves the dialog
// open, the end itself is accepted.
TEST_F(TimeDialogsGui, SetAndGenerateTimesShowTheLimitsAndRefuseBeforeTheyClose)
{
    using namespace LandweaveMFCUISDK::Dialogs;
    HxSetTimeDlg set(time_from_string("2000-01-01 00:00:00"), time_from_string("2030-01-01 00:00:00"),
                     time_from_string("2004-01-01 00:00:00"), nullptr);
    set.Caption = "Add pause";
    set.CallAfter(
        [&]
        {
            ExpectLaidOut(set);
            EXPECT_EQ("Add pause", set.GetTitle());
            EXPECT_EQ("2000-Jan-01 00:00:00", Value(set, HxSetTimeDlg::IDC_START));
            EXPECT_EQ("2004-Jan-01 00:00:00", Value(set, HxSetTimeDlg::IDC_CURRENT));
            Type(set, HxSetTimeDlg::IDC_TIME, "2030-Jan-01 00:00:01");
            ScreenshotThen(set, "set-time",
                           [&]
                           {
                               QueueButton(set, wxID_OK);
                               // The corrected time is typed after the first OK has been handled;
                               // typed straight away, it would replace the late time before the
                               // dialog could refuse it.
                               set.CallAfter(
                                   [&]
                                   {
                                       Type(set, HxSetTimeDlg::IDC_TIME, "2030-Jan-01 00:00:00");
                                       QueueButton(set, wxID_OK);
                                   });
                           });
        });
    ASSERT_EQ(wxID_OK, set.ShowModal());
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_EQ("Specified time must be earlier than simulation end time.", boxes.boxes[0].text);
    EXPECT_EQ(time_from_string("2030-01-01 00:00:00"), set.GetTime());

    HxGenerateTimesDlg generate(time_from_string("2000-01-01 00:00:00"),
                                time_from_string("2010-01-01 00:00:00"),
                                time_from_string("2004-01-01 00:00:00"), nullptr);
    generate.CallAfter(
        [&]
        {
            ExpectLaidOut(generate);
            EXPECT_EQ("2000-Jan-01 00:00:00", Value(generate, HxGenerateTimesDlg::IDC_INTERVAL_START));
            Type(generate, HxGenerateTimesDlg::IDC_STEP, "2");
            Choose(*wxDynamicCast(generate.FindWindow(HxGenerateTimesDlg::IDC_UNIT), wxChoice), 0);
            ScreenshotThen(generate, "generate-times", [&] { QueueButton(generate, wxID_OK); });
        });
    ASSERT_EQ(wxID_OK, generate.ShowModal());
    // Six fits steps of two years from 2000 to 2010 with both ends included: 2000, 2002, 2004,
    // 2006, 2008 and 2010.
    EXPECT_EQ(6u, generate.GetTimes().size());
}

TEST_F(TimeDialogsGui, EditMomentsAddsThroughItsDialogAndAskForTimeOpensNow)
{
    using namespace LandweaveMFCUISDK::Dialogs;
    HxEditMomentsDlg edit(nullptr);
    // Passed in descending order on purpose: the list must show 2001 first.
    edit.SetMoments({time_from_string("2005-01-01 00:00:00"), time_from_string("2001-01-01 00:00:00")});
    edit.CallAfter(
        [&]
        {
            ExpectLaidOut(edit);
            auto* list = wxDynamicCast(edit.FindWindow(HxEditMomentsDlg::IDC_LIST), wxListBox);
            ASSERT_NE(nullptr, list);
            ASSERT_EQ(2u, list->GetCount());
            EXPECT_EQ("2001-Jan-01 00:00:00", list->GetString(0));
            WhenShown(HxAddMomentDlg::IDD,
                      [&](wxDialog& add)
                      {
                          EXPECT_EQ("Add moment", add.GetTitle());
                          Type(add, HxAddMomentDlg::IDC_TIME, "2003-Jan-01 00:00:00");
                          ScreenshotThen(add, "add-moment", [&add] { QueueButton(add, wxID_OK); });
                      });
            QueueButton(edit, HxEditMomentsDlg::IDC_ADD);
        });
    std::function<void()> finish = [&]
    {
        auto* list = wxDynamicCast(edit.FindWindow(HxEditMomentsDlg::IDC_LIST), wxListBox);
        // Three entries mean that the added moment has arrived; the add dialog must also be gone
        // before the outer one is used again.
        if (list->GetCount() == 3 && wxWindow::FindWindowById(HxAddMomentDlg::IDD) == nullptr)
        {
            // The list is sorted as 2001, 2003, 2005, so row 2 is 2005, and the two earlier
            // moments remain in the result.
            list->SetSelection(2);
            QueueButton(edit, HxEditMomentsDlg::IDC_DELETE);
            // Queued behind Delete, so that the screenshot and OK come after the entry has been
            // removed.
            edit.CallAfter(
                [&edit] { ScreenshotThen(edit, "edit-moments", [&edit] { QueueButton(edit, wxID_OK); }); });
            return;
        }
        LandweaveDialogTest::Later(50, finish);
    };
    LandweaveDialogTest::Later(100, finish);
    ASSERT_EQ(wxID_OK, edit.ShowModal());
    EXPECT_EQ((std::vector<ptime>{time_from_string("2001-01-01 00:00:00"),
                                  time_from_string("2003-01-01 00:00:00")}),
              edit.GetMoments());

    // Clock readings before and after the dialog enclose the answer. As nothing is typed, the
    // accepted time must be the one the dialog opened with, which shows that an unset time is
    // replaced by the current one.
    const ptime before = LandweaveLib::TimeUtil::GetCurrentDateTime();
    ptime asked(boost::posix_time::not_a_date_time);
    // Must come before AskForTime, which blocks until its dialog closes; the polling runs in that
    // dialog's loop.
    WhenShown(HxEditTimeDlg::IDD,
              [](wxDialog& dialog)
              {
                  EXPECT_EQ("Enter date and time", dialog.GetTitle());
                  ScreenshotThen(dialog, "enter-date-and-time", [&dialog] { QueueButton(dialog, wxID_OK); });
              });
    ASSERT_TRUE(AskForTime(asked));
    EXPECT_LE(before, asked);
    EXPECT_GE(LandweaveLib::TimeUtil::GetCurrentDateTime(), asked);
    EXPECT_TRUE(boxes.boxes.empty());
}

} // namespace HxScenarioTimeDialogsGuiTests
