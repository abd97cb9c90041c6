/*
 * Drives the scenario page as real wx widgets and compares what they show with the state of the
 * scenario manager behind them. The fixture builds two groups and two integrated scenarios, then
 * puts the page into a main window, so its tests start with Base active and rain at 10. Input
 * arrives as hand-made events, direct calls on the dialog or queued button presses, and message
 * boxes are answered by a script. A modal dialog blocks the code that opens it, so its input is
 * scheduled before it opens. The last test leaves the fixture out and looks at a dialog whose
 * manager has no groups.
 */
#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveMFCUISDK/HxMainWindow.h"
#include "LandweaveMFCUISDK/HxMainWindowPages.h"
#include "LandweaveMFCUISDK/HxScenarioDialogs.h"
#include "LandweaveMFCUISDK/HxScenarioManagerDlg.h"
#include "LandweaveMFCUISDK/HxSubScenarioSelectorDialogs.h"

#include "HxDialogGuiSupport.h"
#include "HxScenarioTestHost.h"
#include "LandweaveTestSupport.h"
#include "ScenarioTestTypes.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/mdi.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include <thread>

namespace HxScenarioManagerPageGuiTests
{
using LandweaveDialogTest::Later;
using LandweaveDialogTest::PumpUntil;
using LandweaveDialogTest::Settle;
using ScenarioTest::Strings;

namespace
{

/// A main window with the scenario page over two groups ("Climate", "Demand") and two integrated
/// scenarios: "Base" (active, rain 10) and "Wet" (Climate's "Wet": rain 11).
class ScenarioPageGuiTest : public ScenarioTest::ScenarioFixture
{
protected:
    void SetUp() override
    {
        Build();
        // Rain has to be 11 before the save, because Wet takes the value the port holds at that
        // moment. Loading Base afterwards puts 10 back, so a later 11 can only come from loading
        // Wet.
        Rain().Set(11);
        ASSERT_NE(nullptr, manager.SaveSubScenario(0, "Wet", "more\nrain", true));
        manager.CreateMasterScenario("Wet", "a wet future", {"Wet", "Base"});
        manager.LoadMasterScenario("Base");
        ASSERT_EQ(10, Rain().cached.number);

        frame = new wxMDIParentFrame(nullptr, wxID_ANY, "Model", wxPoint(20, 20), wxSize(900, 600));
        frame->Show();
        window = new HxMainWindow;
        ASSERT_TRUE(window->Create(frame, wxID_ANY, "Main window"));
        window->AddTab("Scenarios");
        page = new HxMainWindowContentScenarioManagerBase;
        // The manager is set here before the page is added and shown, whereas the test without
        // groups sets it on a dialog already created. Both orders have to work.
        page->GetScenarioManagerDlg().SetScenarioManager(manager);
        wxBitmap icon(48, 48);
        window->AddPage(0, icon, "Scenarios", page, 0);
        window->ShowPage(0, 0);
        Settle();
    }
    void TearDown() override
    {
        // Destroy only schedules a top-level window for deletion. Settle runs the events here,
        // while the manager that the page was given still exists.
        frame->Destroy();
        Settle();
    }

    HxScenarioManagerDlg& Dlg() { return page->GetScenarioManagerDlg(); }

    // SetSelection sends no event in wx, so the event of a user's choice is built by hand with the
    // id, the source object and the index that a handler may read.
    static void Choose(wxComboBox& list, int selection)
    {
        list.SetSelection(selection);
        wxCommandEvent event(wxEVT_COMBOBOX, list.GetId());
        event.SetEventObject(&list);
        event.SetInt(selection);
        // The handlers run before ProcessEvent returns, so a caller can check the outcome at once.
        list.GetEventHandler()->ProcessEvent(event);
    }

    LandweaveTest::ScriptedMessageBoxes boxes;
    ScenarioTest::ScenarioHost host{manager};
    // The fixture holds plain pointers and deletes nothing itself: wx deletes child windows with
    // their parent, and TearDown destroys the frame.
    wxMDIParentFrame* frame = nullptr;
    HxMainWindow* window = nullptr;
    HxMainWindowContentScenarioManagerBase* page = nullptr;
};

Strings Items(wxComboBox& list)
{
    Strings items;
    for (unsigned i = 0; i < list.GetCount(); ++i)
        items.push_back(list.GetString(i).utf8_string());
    return items;
}

/// Once the modal dialog `id` shows, runs `fill` on it and presses OK.
void OkWhenShown(int id, std::function<void(wxDialog&)> fill)
{
    // The dialog and the function are captured by value, since the lambda runs after this call has
    // returned. What `fill` itself refers to must still exist then.
    Later(200,
          [id, fill]
          {
              // Not every top-level window is a dialog: a checked cast (wxDynamicCast casts down
              // unchecked first).
              for (wxWindow* window : wxTopLevelWindows)
                  if (auto* dialog = dynamic_cast<wxDialog*>(window);
                      dialog != nullptr && dialog->IsModal() && dialog->GetId() == id)
                  {
                      fill(*dialog);
                      LandweaveDialogTest::QueueButton(*dialog, wxID_OK);
                      // Without this return the call below the loop would start another round and
                      // press OK on the next dialog with the same id.
                      return;
                  }
              // Not open yet: try again after the same delay, so the caller need not know how long
              // the dialog takes to appear.
              OkWhenShown(id, fill);
          });
}

} // namespace

TEST_F(ScenarioPageGuiTest, SwitchingThroughTheListLoadsTheOtherScenario)
{
    HxScenarioManagerDlg& dlg = Dlg();
    ASSERT_EQ(2, dlg.GetRowCount());
    EXPECT_EQ((Strings{"Base", "Wet"}), Items(*dlg.GetScenarioList()));
    EXPECT_EQ(0, dlg.GetScenarioList()->GetSelection());
    EXPECT_EQ("both as read", dlg.GetDescriptionBox()->GetValue().utf8_string());
    EXPECT_TRUE(dlg.GetDeleteButton()->IsEnabled());
    LandweaveDialogTest::ScreenshotSettled(*frame, "scenario-page");

    Choose(*dlg.GetScenarioList(), 1);
    // The page does not load the scenario itself but asks the host, and 1 is the position of Wet
    // in the list.
    EXPECT_EQ((Strings{"load 1"}), host.messages);
    EXPECT_EQ(11, Rain().cached.number) << "the ports hold the other scenario's values";
    EXPECT_EQ(1, dlg.GetScenarioList()->GetSelection());
    EXPECT_EQ("a wet future", dlg.GetDescriptionBox()->GetValue().utf8_string());
    EXPECT_EQ("Wet", dlg.GetRowNameBox(0)->GetValue().utf8_string());
    // The tip is the name, a colon and a line break, then the description with its own breaks:
    // "more\nrain" makes three lines in all.
    EXPECT_EQ("Wet:\nmore\nrain", dlg.GetRowNameBox(0)->GetToolTipText().utf8_string());

    // Unsaved changes: "(modified)" in the list and in the group's row.
    Rain().Set(12);
    Settle();
    // The extra entry follows the stored scenarios, so with two of them it has index 2. It stands
    // for no stored scenario, which is why deleting and describing are off while it is selected.
    EXPECT_EQ((Strings{"Base", "Wet", "(modified)"}), Items(*dlg.GetScenarioList()));
    EXPECT_EQ(2, dlg.GetScenarioList()->GetSelection());
    EXPECT_FALSE(dlg.GetDeleteButton()->IsEnabled());
    EXPECT_FALSE(dlg.GetDescriptionBox()->IsEditable());
    EXPECT_EQ("(modified)", dlg.GetRowNameBox(0)->GetValue().utf8_string());
    EXPECT_EQ("Base", dlg.GetRowNameBox(1)->GetValue().utf8_string());
    LandweaveDialogTest::ScreenshotSettled(*frame, "scenario-page-modified");
}

TEST_F(ScenarioPageGuiTest, ANewScenarioMadeThroughTheDialogIsWrittenToTheProjectsScenarios)
{
    LandweaveTest::XmlDocument project("scenarios");
    manager.OnWrite(project.Root());
    // The host's save writes the scenario at the given position into the document, which already
    // holds the two existing ones from OnWrite.
    host.onSave = [&](int position)
    {
        EXPECT_TRUE(manager.WriteMasterScenario(project.Root(), position));
    };

    HxScenarioManagerDlg& dlg = Dlg();
    int showings = 0;
    dlg.showNewDialog = [&](HxScenarioNewDlg& dialog)
    {
        ++showings;
        // The dialog is never shown modally here, so the transfers that wx makes on opening and on
        // OK are called by hand.
        dialog.TransferDataToWindow();
        auto* name = wxDynamicCast(dialog.FindWindow(HxScenarioNewDlg::IDC_NAME), wxTextCtrl);
        // ASSERT_NE cannot be used in a lambda that returns a value, so null is tested again
        // below.
        EXPECT_NE(nullptr, name);
        // A third showing is cancelled, so that a name refused again ends in a failed count and
        // not in an endless loop.
        if (name == nullptr || showings > 2)
            return false;
        // The first name exists: the dialog comes again with the input kept.
        if (showings == 2)
        {
            EXPECT_EQ("Wet", name->GetValue().utf8_string());
        }
        name->SetValue(showings == 1 ? "Wet" : "Dry");
        for (int group = 0; group < 2; ++group)
            dialog.GetGroupList(group)->SetSelection(0);
        return dialog.TransferDataFromWindow();
    };
    dlg.OnNew();
    EXPECT_EQ(2, showings);
    ASSERT_EQ(3, manager.GetMasterScenarioCount());
    EXPECT_EQ("Dry", manager.GetMasterScenario(2).GetName());
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_NE(std::string::npos, boxes.boxes[0].text.find("Integrated scenario name 'Wet' already exists."));
    EXPECT_NE(std::string::npos, project.Serialise().find("name=\"Dry\"")) << project.Serialise();
    EXPECT_EQ((Strings{"Base", "Wet", "Dry"}), Items(*dlg.GetScenarioList()));
}

TEST_F(ScenarioPageGuiTest, AGroupsLoadButtonLoadsTheSubScenarioChosenInTheLoadDialog)
{
    HxScenarioManagerDlg& dlg = Dlg();
    ASSERT_EQ(2, dlg.GetRowCount());
    // Unsaved changes in Climate: the flow asks about saving them; the answer No drops them.
    Rain().Set(12);
    Settle();
    ASSERT_EQ("(modified)", dlg.GetRowNameBox(0)->GetValue().utf8_string());
    // The answer must be ready before the button is pressed, because the question is asked in the
    // middle of the load flow.
    boxes.Answer(LandweaveLib::UI::IDNO);

    std::string caption;
    OkWhenShown(HxSubScenarioLoadDlg::IDD,
                [&](wxDialog& dialog)
                {
                    caption = dialog.GetTitle().utf8_string();
                    auto* list =
                        wxDynamicCast(dialog.FindWindow(HxSubScenarioLoadDlg::IDC_SUB_SCENARIO), wxChoice);
                    // A failure here leaves only this lambda. OkWhenShown still presses OK, so the
                    // modal dialog does not stay open.
                    ASSERT_NE(nullptr, list);
                    EXPECT_TRUE(list->SetStringSelection("Wet"));
                    // SetStringSelection sends no event either, so the dialog is told of the
                    // choice by hand.
                    wxCommandEvent chosen(wxEVT_CHOICE, list->GetId());
                    chosen.SetEventObject(list);
                    chosen.SetInt(list->GetSelection());
                    list->GetEventHandler()->ProcessEvent(chosen);
                    LandweaveDialogTest::ScreenshotSettled(dialog, "scenario-page-load");
                });
    wxButton* load = dlg.GetRowLoadButton(0);
    // The press is only queued. The handler, with its question and its modal dialog, runs inside
    // PumpUntil below.
    ASSERT_TRUE(LandweaveDialogTest::QueueButton(*load->GetParent(), load->GetId()));
    ASSERT_TRUE(PumpUntil([&] { return manager.GetActiveSubScenario(0).GetName() == "Wet"; }));
    Settle();
    EXPECT_EQ("Load climate sub-scenario", caption);
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_EQ("Would you like to save the changes to the climate sub-scenario?", boxes.boxes[0].text);
    EXPECT_EQ(11, Rain().cached.number) << "the ports hold the chosen sub-scenario's values";
    EXPECT_EQ("Wet", dlg.GetRowNameBox(0)->GetValue().utf8_string());
    EXPECT_EQ("Base", manager.GetActiveSubScenario(1).GetName()) << "the other group keeps its values";
    EXPECT_EQ("Wet", dlg.GetScenarioList()->GetStringSelection().utf8_string())
        << "Climate's Wet with Demand's Base is the integrated scenario Wet";
    LandweaveDialogTest::ScreenshotSettled(*frame, "scenario-page-loaded");
}

TEST_F(ScenarioPageGuiTest, ASignalFromAWorkerChangesTheRowOnTheWindowThread)
{
    HxScenarioManagerDlg& dlg = Dlg();
    manager.LoadSubScenario(0, IndexOf(0, "Wet"));
    // A marker that no scenario has as its name: it stays until the row is really written again.
    dlg.GetRowNameBox(0)->ChangeValue("stale");
    std::thread worker([&] { manager.m_SignalSubScenarioChanged(0); });
    // After the join the worker has sent its signal, but this thread has run no events yet. A
    // changed text at this point could only have been written on the worker.
    worker.join();
    EXPECT_EQ("stale", dlg.GetRowNameBox(0)->GetValue().utf8_string()) << "not on the worker";
    EXPECT_TRUE(PumpUntil([&] { return dlg.GetRowNameBox(0)->GetValue() == "Wet"; }));
    EXPECT_EQ("Base", dlg.GetRowNameBox(1)->GetValue().utf8_string());
}

TEST(ScenarioManagerPage, WithoutGroupsThereAreNoRowsAndManagingIsDisabled)
{
    HxScenarioManager manager;
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Page", wxPoint(20, 20), wxSize(500, 300));
    auto* dlg = new HxScenarioManagerDlg;
    ASSERT_TRUE(dlg->Create(frame));
    EXPECT_FALSE(dlg->GetManageButton()->IsEnabled()) << "before the manager";
    EXPECT_FALSE(dlg->GetDeleteButton()->IsEnabled());
    // An empty manager enables nothing: managing needs at least one group.
    dlg->SetScenarioManager(manager);
    EXPECT_EQ(0, dlg->GetRowCount());
    EXPECT_FALSE(dlg->GetManageButton()->IsEnabled());
    // Without group labels the column is as wide as the widest word.
    EXPECT_EQ("Integrated\nscenario\ndescription:", dlg->GetDescriptionLabel()->GetLabel().utf8_string());
    frame->Destroy();
    Settle();
}

} // namespace HxScenarioManagerPageGuiTests
