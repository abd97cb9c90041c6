/*
 * Provides the windows for loading and saving sub-scenarios, and a strip that shows the active one
 * beside buttons for both tasks. Templates create the controls with fixed ids, and the dialog
 * classes find them again by id and pass data between them and a presenter. The strip follows one
 * parameter group of one manager through a signal connection. Its buttons start the shared flows,
 * which reach the dialogs through a set of callbacks built here.
 */
#include "LandweaveMFCUISDK/HxSubScenarioSelectorDialogs.h"

#include "HxDialogViewSupport.h"
#include "HxLibraryResources.h"
#include "LandweaveLib/HxLandweaveMessage.h"
#include "LandweaveLib/HxResourceManager.h"
#include "LandweaveMFCUISDK/HxDialogLayout.h"
#include "LandweaveMFCUISDK/HxShownText.h"
#include "LandweaveMFCUISDK/MFCUtils.h"
#include "LandweaveSDK/HxScenarioManager.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <algorithm>

using namespace LandweaveMFCUISDK;
using namespace LandweaveMFCUISDK::DialogViews;

namespace
{
/// Builds dialog `id` into `window` from the current resource module's table.
void BuildFromResources(wxWindow& window, unsigned id)
{
    // If no template is found the window stays without controls, which is why later code tests the
    // result of FindWindow.
    if (const auto* resource =
            static_cast<const HxDialogResource*>(MFCUtils::FindResource(HxResourceDialog, id)))
        resource->build(&window);
}
} // namespace

// Templates

void LandweaveMFCUISDK::Resources::BuildSubScenarioLoadDialog(void* window)
{
    using Dlg = HxSubScenarioLoadDlg;
    // The cast from void* is unchecked, so the caller must pass the dialog that is to receive the
    // controls. The controls are created as its children, and wxWidgets destroys them along with
    // it.
    auto* dialog = static_cast<wxDialog*>(window);
    dialog->SetTitle("Load sub-scenario");
    auto* grid = new wxFlexGridSizer(2, wxSize(8, 6));
    grid->AddGrowableCol(1);
    // Row 1 holds the description, so extra height goes to that box when the dialog is enlarged.
    grid->AddGrowableRow(1);
    grid->Add(new wxStaticText(dialog, Dlg::IDC_NAME_LABEL, "Sub-scenario name:"), 0,
              wxALIGN_CENTER_VERTICAL);
    grid->Add(new wxChoice(dialog, Dlg::IDC_SUB_SCENARIO, wxDefaultPosition, wxSize(240, -1)), 1, wxEXPAND);
    grid->Add(new wxStaticText(dialog, Dlg::IDC_DESCRIPTION_LABEL, "Description:"), 0, wxALIGN_TOP);
    grid->Add(new wxTextCtrl(dialog, Dlg::IDC_DESCRIPTION, wxEmptyString, wxDefaultPosition, wxSize(240, 90),
                             wxTE_MULTILINE | wxTE_READONLY),
              1, wxEXPAND);
    FinishOkCancel(*dialog, grid);
}

void LandweaveMFCUISDK::Resources::BuildSubScenarioSaveDialog(void* window)
{
    using Dlg = HxSubScenarioSaveDlg;
    auto* dialog = static_cast<wxDialog*>(window);
    dialog->SetTitle("Save sub-scenario");
    auto* grid = new wxFlexGridSizer(2, wxSize(8, 6));
    grid->AddGrowableCol(1);
    // Two rows of radio buttons come first here, so the description that should grow is in row 2.
    grid->AddGrowableRow(2);
    // wxRB_GROUP starts a new radio group. The second button has no such flag and therefore joins
    // it, which makes the two exclude each other.
    grid->Add(new wxRadioButton(dialog, Dlg::IDC_SAVE_ACTIVE,
                                "Save in active sub-scenario:", wxDefaultPosition, wxDefaultSize, wxRB_GROUP),
              0, wxALIGN_CENTER_VERTICAL);
    grid->Add(new wxTextCtrl(dialog, Dlg::IDC_ACTIVE_NAME, wxEmptyString, wxDefaultPosition, wxSize(220, -1),
                             wxTE_READONLY),
              1, wxEXPAND);
    grid->Add(new wxRadioButton(dialog, Dlg::IDC_SAVE_NEW, "Save in new sub-scenario:"), 0,
              wxALIGN_CENTER_VERTICAL);
    grid->Add(new wxTextCtrl(dialog, Dlg::IDC_NEW_NAME, wxEmptyString, wxDefaultPosition, wxSize(220, -1)), 1,
              wxEXPAND);
    grid->Add(new wxStaticText(dialog, wxID_ANY, "Description:"), 0, wxALIGN_TOP);
    grid->Add(new wxTextCtrl(dialog, Dlg::IDC_DESCRIPTION, wxEmptyString, wxDefaultPosition, wxSize(220, 90),
                             wxTE_MULTILINE),
              1, wxEXPAND);
    FinishOkCancel(*dialog, grid);
}

void LandweaveMFCUISDK::Resources::BuildSubScenarioStrip(void* window)
{
    using Dlg = HxSubScenarioDlg;
    // No sizer is used and no positions are given, because HxSubScenarioDlg::ResizeControls places
    // the four controls itself.
    auto* strip = static_cast<wxWindow*>(window);
    new wxStaticText(strip, Dlg::IDC_LABEL, "Sub-scenario:");
    new wxTextCtrl(strip, Dlg::IDC_NAME, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
    new wxButton(strip, Dlg::IDC_LOAD, "Load sub-scenario...");
    new wxButton(strip, Dlg::IDC_SAVE, "Save sub-scenario...");
}

// Load

HxSubScenarioLoadDlg::HxSubScenarioLoadDlg(const HxScenarioManager& manager, int group, wxWindow* parent)
    : HxSubScenarioLoadDlg(HxSubScenarioLoadPresenter(manager, group), parent)
{
}

HxSubScenarioLoadDlg::HxSubScenarioLoadDlg(const HxSubScenarioLoadPresenter& presenter, wxWindow* parent)
    : wxDialog(parent, IDD, "Load sub-scenario", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_Presenter(presenter)
{
    BuildFromResources(*this, IDD);
    // Command events travel up from the control to its parents, so the dialog can catch the choice
    // by id.
    Bind(
        wxEVT_CHOICE, [this](wxCommandEvent&) { ShowDescription(); }, IDC_SUB_SCENARIO);
}

// A missing list or an empty selection both give row -1, for which the presenter returns an empty
// description.
void HxSubScenarioLoadDlg::ShowDescription()
{
    auto* list = wxDynamicCast(FindWindow(IDC_SUB_SCENARIO), wxChoice);
    SetText(*this, IDC_DESCRIPTION, m_Presenter.GetDescription(list ? list->GetSelection() : -1));
}

// wxWidgets calls this when the dialog is initialised, so the presenter's caption replaces the
// title set by the template.
bool HxSubScenarioLoadDlg::TransferDataToWindow()
{
    SetTitle(LandweaveMFCUISDK::ShownText(m_Presenter.caption));
    if (auto* list = wxDynamicCast(FindWindow(IDC_SUB_SCENARIO), wxChoice))
    {
        MFCUtils::FillComboBoxWithStrings(*list, m_Presenter.GetItems(), true);
        list->SetSelection(m_Presenter.GetInitialRow());
    }
    // Setting the selection from code sends no choice event, so the description for the first
    // shown row has to be filled in explicitly.
    ShowDescription();
    return wxDialog::TransferDataToWindow();
}

// Runs when the user presses OK and stores the row, so that it can still be read once the dialog
// has closed. -1 means that nothing was selected.
bool HxSubScenarioLoadDlg::TransferDataFromWindow()
{
    auto* list = wxDynamicCast(FindWindow(IDC_SUB_SCENARIO), wxChoice);
    m_Row = list != nullptr ? list->GetSelection() : -1;
    return wxDialog::TransferDataFromWindow();
}

// Save

HxSubScenarioSaveDlg::HxSubScenarioSaveDlg(wxWindow* parent)
    : wxDialog(parent, IDD, "Save sub-scenario", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    BuildFromResources(*this, IDD);
    // Typing a new name chooses a new sub-scenario as soon as the box gets the focus.
    if (wxWindow* newName = FindWindow(IDC_NEW_NAME))
        newName->Bind(wxEVT_SET_FOCUS,
                      [this](wxFocusEvent& event)
                      {
                          Choose(1);
                          // Without Skip the text control would miss its own focus handling.
                          event.Skip();
                      });
}

// Takes the same values as the presenter's Accept: 0 for the active sub-scenario and 1 for a new
// one.
void HxSubScenarioSaveDlg::Choose(int choice)
{
    if (auto* active = wxDynamicCast(FindWindow(IDC_SAVE_ACTIVE), wxRadioButton))
        active->SetValue(choice == 0);
    if (auto* fresh = wxDynamicCast(FindWindow(IDC_SAVE_NEW), wxRadioButton))
        fresh->SetValue(choice == 1);
}

bool HxSubScenarioSaveDlg::TransferDataToWindow()
{
    SetTitle(LandweaveMFCUISDK::ShownText(m_Presenter.caption));
    SetText(*this, IDC_ACTIVE_NAME, m_Presenter.GetActiveNameShown());
    // The new name starts empty at each showing, whereas the description comes from the presenter
    // and so survives a repeat.
    SetText(*this, IDC_NEW_NAME, std::string());
    SetText(*this, IDC_DESCRIPTION, m_Presenter.description);
    // A read-only sub-scenario cannot be saved into, so its radio button is disabled and the focus
    // goes to the new name instead.
    if (wxWindow* active = FindWindow(IDC_SAVE_ACTIVE))
        active->Enable(!m_Presenter.activeReadOnly);
    Choose(m_Presenter.GetInitialChoice());
    if (m_Presenter.activeReadOnly)
        FocusControl(*this, IDC_NEW_NAME);
    return wxDialog::TransferDataToWindow();
}

bool HxSubScenarioSaveDlg::TransferDataFromWindow()
{
    auto* fresh = wxDynamicCast(FindWindow(IDC_SAVE_NEW), wxRadioButton);
    auto* description = wxDynamicCast(FindWindow(IDC_DESCRIPTION), wxTextCtrl);
    // The active sub-scenario is the fallback if the radio button for a new one is missing.
    const int choice = fresh != nullptr && fresh->GetValue() ? 1 : 0;
    if (!m_Presenter.Accept(choice, GetText(*this, IDC_NEW_NAME),
                            description != nullptr ? ToStored(*description) : std::string()))
    {
        // Accept refuses only in the branch for a new name, so that box is the one to correct.
        // Returning false keeps the dialog open.
        FocusControl(*this, IDC_NEW_NAME);
        return false;
    }
    return wxDialog::TransferDataFromWindow();
}

// Strip

HxSubScenarioDlg::HxSubScenarioDlg(wxWindow* parent, wxWindowID id) : wxPanel(parent, id)
{
    {
        // The handle lives for this block alone, long enough for BuildFromResources to look the
        // template up in the library's resources.
        const MFCUtils::HxResourceHandle library;
        BuildFromResources(*this, IDD);
    }
    if (wxWindow* label = FindWindow(IDC_LABEL))
        MFCUtils::SizeWindowToContent(*label);
    for (int button : {IDC_LOAD, IDC_SAVE})
        if (wxWindow* window = FindWindow(button))
            window->SetSize(window->GetBestSize());
    OnActiveSubScenarioChanged(m_Group);
    for (int button : {IDC_LOAD, IDC_SAVE})
        if (wxWindow* window = FindWindow(button))
            window->Enable(m_Group >= 0);
    // Measured after the label and buttons have been given their sizes, since the tallest child
    // sets the strip's minimum height. The width of -1 leaves the minimum width open.
    int height = 0;
    for (wxWindow* child : GetChildren())
        height = std::max(height, child->GetSize().y);
    SetMinSize(wxSize(-1, height));
    Bind(wxEVT_SIZE,
         [this](wxSizeEvent& event)
         {
             ResizeControls(event.GetSize().x, event.GetSize().y);
             event.Skip();
         });
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { RunGuarded(this, [this] { OnBnClickedLoad(); }); }, IDC_LOAD);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { RunGuarded(this, [this] { OnBnClickedSave(); }); }, IDC_SAVE);
}

// Disconnecting here keeps a later signal from calling into a destroyed panel.
HxSubScenarioDlg::~HxSubScenarioDlg()
{
    m_Connection.disconnect();
}

// Keeps a pointer without taking ownership, so the manager has to stay alive for as long as the
// strip uses it.
void HxSubScenarioDlg::SetScenarioManager(HxScenarioManager& manager)
{
    m_Manager = &manager;
    // The earlier connection is dropped first; otherwise the strip would go on reacting to the
    // previous manager.
    m_Connection.disconnect();
    m_Connection = manager.m_SignalSubScenarioChanged.connect(
        sigc::mem_fun(*this, &HxSubScenarioDlg::OnActiveSubScenarioChanged));
    // The group index belongs to a particular manager, so the remembered name is looked up again
    // in the new one. Passing the member itself is harmless, as assigning a string to itself
    // leaves it unchanged.
    SetParameterGroup(m_GroupName);
}

// May be called before a manager is set: the name is kept, the group stays -1 with the buttons
// disabled, and SetScenarioManager resolves it later. The name must match exactly, and the first
// match wins.
void HxSubScenarioDlg::SetParameterGroup(const std::string& name)
{
    m_GroupName = name;
    m_Group = -1;
    if (m_Manager != nullptr)
        for (int g = 0; g < m_Manager->GetParameterGroupCount(); ++g)
            if (m_Manager->GetParameterGroupName(g) == name)
            {
                m_Group = g;
                break;
            }
    OnActiveSubScenarioChanged(m_Group);
    if (wxWindow* label = FindWindow(IDC_LABEL))
    {
        label->SetLabel(LandweaveMFCUISDK::ShownText(SubScenarioStripLabel(name)));
        MFCUtils::SizeWindowToContent(*label);
        for (int button : {IDC_LOAD, IDC_SAVE})
            if (wxWindow* window = FindWindow(button))
                window->Enable(m_Group >= 0);
        // A new label text changes the label's width without resizing the strip, so no size event
        // would move the name box.
        const wxSize client = GetClientSize();
        ResizeControls(client.x, client.y);
    }
}

// Serves both as signal handler and as direct refresh. Without a valid group it clears the text
// whatever group is passed; otherwise it ignores changes to groups other than its own.
void HxSubScenarioDlg::OnActiveSubScenarioChanged(int group)
{
    wxWindow* name = FindWindow(IDC_NAME);
    if (name == nullptr)
        return;
    if (m_Group < 0)
    {
        SetText(*this, IDC_NAME, std::string());
        SetTip(*name, std::string());
        return;
    }
    if (group != m_Group)
        return;
    const HxSubScenarioStripText shown = HxSubScenarioStripText::Of(m_Manager, m_Group);
    SetText(*this, IDC_NAME, shown.text);
    SetTip(*name, shown.tip);
}

// Label, buttons and name box height keep their current sizes; the layout decides the positions
// and the width of the name box.
void HxSubScenarioDlg::ResizeControls(int cx, int cy)
{
    wxWindow* label = FindWindow(IDC_LABEL);
    wxWindow* name = FindWindow(IDC_NAME);
    wxWindow* load = FindWindow(IDC_LOAD);
    wxWindow* save = FindWindow(IDC_SAVE);
    if (label == nullptr || name == nullptr || load == nullptr || save == nullptr)
        return;
    const auto size = [](wxWindow* window)
    {
        return HxPixelPoint{window->GetSize().x, window->GetSize().y};
    };
    const HxSubScenarioStripLayout layout =
        HxSubScenarioStripLayout::Calculate(cx, cy, size(label), name->GetSize().y, size(load), size(save));
    // A strip narrower than its controls gives the name box no width rather than a negative one.
    const auto place = [](wxWindow* window, const HxPixelRect& rect)
    {
        window->SetSize(rect.left, rect.top, std::max(0, rect.Width()), std::max(0, rect.Height()));
    };
    place(label, layout.label);
    place(name, layout.name);
    place(load, layout.load);
    place(save, layout.save);
}

void HxSubScenarioDlg::OnBnClickedLoad()
{
    if (m_Manager != nullptr && m_Group >= 0)
        LoadSubScenarioWithDialog(*m_Manager, m_Group, this);
}

void HxSubScenarioDlg::OnBnClickedSave()
{
    if (m_Manager != nullptr && m_Group >= 0)
        SaveSubScenarioWithDialog(*m_Manager, m_Group, this);
}

// Flows

namespace
{
// Connects the window-free flows to real dialogs. Each showing creates a new dialog on the stack,
// so what must outlast it has to be in the presenter or the returned value.
HxSubScenarioFlowSeams DialogSeams(wxWindow* parent)
{
    HxSubScenarioFlowSeams seams;
    seams.showLoad = [parent](HxSubScenarioLoadPresenter& presenter)
    {
        HxSubScenarioLoadDlg dialog(presenter, parent);
        // Cancelling returns -1, which the load flow treats the same as having no row.
        return dialog.ShowModal() == wxID_OK ? dialog.GetChosenRow() : -1;
    };
    seams.showSave = [parent](HxSubScenarioSavePresenter& presenter)
    {
        HxSubScenarioSaveDlg dialog(parent);
        // The presenter must be handed over before ShowModal, because the controls are filled from
        // it as the dialog opens.
        dialog.Presenter() = presenter;
        const bool ok = dialog.ShowModal() == wxID_OK;
        // The description typed last stays for a showing again.
        presenter = dialog.Presenter();
        return ok;
    };
    seams.writeToHost = [](int group)
    {
        return HxSendLandweaveMessage::SaveActiveSubScenario(group);
    };
    seams.busy = [](const std::function<void()>& work)
    {
        // The busy cursor lasts until the end of this scope, so it is also restored if the work
        // throws.
        const wxBusyCursor wait;
        work();
    };
    return seams;
}
} // namespace

void LoadSubScenarioWithDialog(HxScenarioManager& manager, int group, wxWindow* parent)
{
    // Held for the whole flow because the dialogs look up their templates when they are
    // constructed, which happens inside it.
    const MFCUtils::HxResourceHandle library;
    RunLoadSubScenarioFlow(manager, group, DialogSeams(parent));
}

// The result is that of the save flow: false if the user cancels the dialog or the group is
// invalid.
bool SaveSubScenarioWithDialog(HxScenarioManager& manager, int group, wxWindow* parent)
{
    const MFCUtils::HxResourceHandle library;
    return RunSaveSubScenarioFlow(manager, group, DialogSeams(parent));
}
