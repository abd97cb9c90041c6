// The sub-scenario strip on a page: loading and saving through its dialogs, with a host that writes
// the saved sub-scenario to the project's scenario file.

#include "HxDialogGuiSupport.h"
#include "ScenarioTestTypes.h"
#include "SdkTestXml.h"

#include "LandweaveLib/HxHostWindow.h"
#include "LandweaveLib/HxLandweaveMessage.h"
#include "LandweaveMFCUISDK/HxSubScenarioSelectorDialogs.h"
#include "LandweaveTestSupport.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace HxSubScenarioStripGuiTests
{
using LandweaveDialogTest::Later;
using LandweaveDialogTest::PumpUntil;
using LandweaveDialogTest::Settle;

namespace
{
/// The desktop's part: writes a group's active sub-scenario into the project's scenario file.
class ScenarioFileHost : public LandweaveLib::HxHostWindow
{
public:
    // Registers itself as the main window, so one host should exist at a time. It keeps a
    // reference to the manager, which has to outlive it.
    ScenarioFileHost(const HxScenarioManager& manager, std::string path)
        : m_Manager(manager), m_Path(std::move(path))
    {
        HxPostLandweaveMessage::SetMainWindow(*this);
    }
    ~ScenarioFileHost() override { HxPostLandweaveMessage::ResetMainWindow(); }

    // Handles the save request, whose m_LParam is the group index. It parses the current file,
    // lets the manager write the group's active sub-scenario into that tree and stores the whole
    // tree again. It answers 1 only after writing; other messages and a refusal by the manager
    // give 0 and leave the file as it was.
    std::intptr_t Send(LandweaveLib::HxWindowMessage& message) override
    {
        if (message.m_Id != LandweaveLib::WM_LANDWEAVE_SAVE_SCENARIO || message.m_WParam != 1)
            return 0;
        const SdkTest::ParsedXml xml(Read());
        auto* root = const_cast<xercesc::DOMElement*>(xml.Root());
        if (!m_Manager.WriteActiveSubScenario(root, static_cast<int>(message.m_LParam)))
            return 0;
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before 1 is returned. Opening it truncates the file, which is why the old
        // content has to be read first.
        std::ofstream(m_Path) << SdkTest::Serialise(root);
        return 1;
    }
    void Post(LandweaveLib::HxWindowMessage) override {}

    std::string Read() const
    {
        std::ifstream in(m_Path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    const HxScenarioManager& m_Manager;
    std::string m_Path;
};

// Finds the dialog with this id that is currently running modally, or gives null while there is
// none.
wxDialog* ModalDialog(int id)
{
    // Most top-level windows are not dialogs: wxDynamicCast would first cast each down to a dialog
    // unchecked, which is undefined for a frame.
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<wxDialog*>(window);
            dialog != nullptr && dialog->IsModal() && dialog->GetId() == id)
            return dialog;
    return nullptr;
}

/// Once the modal dialog `id` shows, runs `fill` on it and presses OK.
void WhenShown(int id, std::function<void(wxDialog&)> fill)
{
    // Has to be called before the button that opens the dialog is pressed, because a modal dialog
    // runs its own event loop and this timer has to fire inside it. While the dialog is not up
    // yet, the callback schedules itself again. Both arguments are captured by value, since this
    // function has returned by then.
    Later(200,
          [id, fill]
          {
              if (wxDialog* dialog = ModalDialog(id))
              {
                  fill(*dialog);
                  // The press is queued rather than performed here, so the dialog closes after
                  // this callback has finished with it.
                  LandweaveDialogTest::QueueButton(*dialog, wxID_OK);
              }
              else
                  WhenShown(id, fill);
          });
}

// Gives an empty string when the id is missing or is not a text control, so a comparison fails
// instead of crashing.
std::string Text(wxWindow& dialog, int id)
{
    auto* text = wxDynamicCast(dialog.FindWindow(id), wxTextCtrl);
    return text != nullptr ? text->GetValue().utf8_string() : std::string();
}

void SetText(wxWindow& dialog, int id, const std::string& value)
{
    if (auto* text = wxDynamicCast(dialog.FindWindow(id), wxTextCtrl))
        text->ChangeValue(wxString::FromUTF8(value));
}

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class SubScenarioStripGui : public ScenarioTest::ScenarioFixture
{
};
} // namespace

TEST_F(SubScenarioStripGui, LoadsAndSavesThroughItsDialogsAndTheHostWritesTheFile)
{
    ASSERT_TRUE(manager.AddParameterGroup("Land use", {{"A", "rain*"}}, "Fixed", "kept", true, false));
    ASSERT_TRUE(manager.AddParameterGroup("Demand", {{"B", "demand"}}, "Base", "", false, true));
    manager.CreateMasterScenario("Base", "as read", {"Fixed", "Base"});
    Initialise();
    Rain().Set(12);
    ASSERT_NE(nullptr, manager.SaveSubScenario(0, "Wet", "rainy\nyears", true));

    // mkdtemp replaces the X's in place, so the template has to be a writable array and not a
    // pointer to a literal.
    char folder[] = "/tmp/sub_scenario_strip.XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string file = std::string(folder) + "/scenarios.xml";
    {
        // The file is written once in full before the host exists, because the host only updates a
        // file that it can already parse.
        const SdkTest::ParsedXml xml("<scenarios/>");
        auto* root = const_cast<xercesc::DOMElement*>(xml.Root());
        manager.OnWrite(root);
        std::ofstream(file) << SdkTest::Serialise(root);
    }
    // Declared after the file is written and destroyed at the end of the test, which unregisters
    // it as main window.
    ScenarioFileHost host(manager, file);
    LandweaveTest::ScriptedMessageBoxes boxes;

    // Allocated with new because wxWidgets owns its windows: destroying the frame also deletes the
    // page and the strip.
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Parameters", wxPoint(30, 30), wxSize(560, 90));
    auto* page = new wxPanel(frame);
    auto* strip = new HxSubScenarioDlg(page);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(strip, 0, wxEXPAND | wxALL, 8);
    page->SetSizer(column);
    // Without a manager: the template's label, an empty name and disabled buttons.
    EXPECT_EQ(strip->FindWindow(HxSubScenarioDlg::IDC_LABEL)->GetLabel(), "Sub-scenario:");
    EXPECT_FALSE(strip->FindWindow(HxSubScenarioDlg::IDC_LOAD)->IsEnabled());
    // The strip needs both the group's name and the manager before it can show a label and enable
    // its buttons.
    strip->SetParameterGroup("Land use");
    strip->SetScenarioManager(manager);
    EXPECT_EQ(strip->FindWindow(HxSubScenarioDlg::IDC_LABEL)->GetLabel(), "Land use sub-scenario:");
    EXPECT_TRUE(strip->FindWindow(HxSubScenarioDlg::IDC_SAVE)->IsEnabled());
    auto* name = wxDynamicCast(strip->FindWindow(HxSubScenarioDlg::IDC_NAME), wxTextCtrl);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->GetValue(), "Wet");
    frame->Show();
    Settle();
    LandweaveDialogTest::Screenshot(*frame, "sub_scenario_strip");
    // The buttons sit at the right edge, the name box between label and Load.
    const wxRect save = strip->FindWindow(HxSubScenarioDlg::IDC_SAVE)->GetRect();
    const wxRect load = strip->FindWindow(HxSubScenarioDlg::IDC_LOAD)->GetRect();
    // GetRight() is the last pixel inside the rectangle, hence the + 1 to reach the edge. The 5 is
    // the gap between the controls.
    EXPECT_EQ(save.GetRight() + 1, strip->GetClientSize().x);
    EXPECT_EQ(load.GetRight() + 1 + 5, save.x);
    EXPECT_EQ(name->GetRect().GetRight() + 1 + 5, load.x);

    Rain().Set(50);
    // The signal carries the group index and makes the strip read its text again, so the new value
    // shows up as "(modified)".
    manager.m_SignalSubScenarioChanged.emit(0);
    EXPECT_EQ(name->GetValue(), "(modified)");

    // Save in a new sub-scenario; focusing the name box chooses it.
    WhenShown(HxSubScenarioSaveDlg::IDD,
              [](wxDialog& dialog)
              {
                  EXPECT_EQ(dialog.GetTitle(), "Save land use sub-scenario");
                  EXPECT_EQ(Text(dialog, HxSubScenarioSaveDlg::IDC_ACTIVE_NAME), "Wet");
                  // Focus events reach the dialog through the event loop, so Settle has to run
                  // before the radio button is checked.
                  dialog.FindWindow(HxSubScenarioSaveDlg::IDC_NEW_NAME)->SetFocus();
                  Settle();
                  EXPECT_TRUE(
                      wxDynamicCast(dialog.FindWindow(HxSubScenarioSaveDlg::IDC_SAVE_NEW), wxRadioButton)
                          ->GetValue());
                  // The spaces are trimmed on accepting, so the manager is expected to hold "Dry".
                  SetText(dialog, HxSubScenarioSaveDlg::IDC_NEW_NAME, " Dry ");
                  SetText(dialog, HxSubScenarioSaveDlg::IDC_DESCRIPTION, "dry\nyears");
                  LandweaveDialogTest::Screenshot(dialog, "sub_scenario_save");
              });
    LandweaveDialogTest::QueueButton(*strip, HxSubScenarioDlg::IDC_SAVE);
    // The click is only queued, so events are pumped until the manager shows the result of the
    // whole dialog round.
    ASSERT_TRUE(PumpUntil([&] { return manager.GetActiveSubScenario(0).GetName() == "Dry"; }));
    Settle();
    EXPECT_EQ(manager.GetActiveSubScenario(0).GetDescription(), "dry\nyears");
    EXPECT_EQ(name->GetValue(), "Dry");
    // The first version of the file was written before Dry existed, so the name can only have come
    // in through the host's Send.
    EXPECT_NE(host.Read().find("Dry"), std::string::npos) << host.Read();
    // A new name overwrites nothing and the host could write, so neither a question nor an error
    // was due.
    EXPECT_TRUE(boxes.boxes.empty());

    // Load Wet again.
    WhenShown(HxSubScenarioLoadDlg::IDD,
              [](wxDialog& dialog)
              {
                  EXPECT_EQ(dialog.GetTitle(), "Load land use sub-scenario");
                  auto* list =
                      wxDynamicCast(dialog.FindWindow(HxSubScenarioLoadDlg::IDC_SUB_SCENARIO), wxChoice);
                  // A failure here leaves only this lambda. OK is still pressed, with the active
                  // entry selected.
                  ASSERT_NE(list, nullptr);
                  EXPECT_EQ(list->GetStringSelection(), "Dry (active)");
                  list->SetStringSelection("Wet");
              });
    LandweaveDialogTest::QueueButton(*strip, HxSubScenarioDlg::IDC_LOAD);
    ASSERT_TRUE(PumpUntil([&] { return manager.GetActiveSubScenario(0).GetName() == "Wet"; }));
    // The rain value was 50 when Dry was saved, so 12 shows that the values of Wet were loaded and
    // not just its name.
    EXPECT_EQ(Rain().cached.number, 12);
    EXPECT_EQ(name->GetValue(), "Wet");

    // wxWidgets deletes a top-level window later, from the event loop. Settle lets that happen
    // while the manager that the strip refers to still exists.
    frame->Destroy();
    Settle();
    // The file goes first, because remove() deletes a folder only when it is empty.
    std::remove(file.c_str());
    std::remove(folder);
}

} // namespace HxSubScenarioStripGuiTests
