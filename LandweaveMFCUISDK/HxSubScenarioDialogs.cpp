/*
 * Shows dialogs to rename a sub-scenario, edit its details and manage the sub-scenarios of each
 * driver. Each dialog keeps its state in a presenter: values go to the controls when the dialog
 * opens and come back on OK, where the rename and details presenters can refuse the input and so
 * keep the dialog open. The managing dialog changes its presenter as the user works. It stores the
 * typed description before the selection moves, and refreshes the controls from the presenter
 * afterwards.
 */
#include "LandweaveMFCUISDK/HxSubScenarioDialogs.h"

#include "LandweaveMFCUISDK/HxListCtrl.h"
#include "LandweaveMFCUISDK/HxShownText.h"

#include "HxDialogViewSupport.h"
#include "LandweaveMFCUISDK/HxDialogLayout.h"
#include "LandweaveMFCUISDK/MFCUtils.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

using namespace LandweaveMFCUISDK::DialogViews;

namespace
{
/// A label and a control in one row of a two-column grid.
void AddRow(wxFlexGridSizer& grid, wxWindow* label, wxWindow* control,
            int labelFlags = wxALIGN_CENTER_VERTICAL)
{
    // The label keeps its own size, while the control fills its cell and so widens with a growable
    // column.
    grid.Add(label, 0, labelFlags);
    grid.Add(control, 1, wxEXPAND);
}

} // namespace

// Rename

HxSubScenarioRenameDlg::HxSubScenarioRenameDlg(wxWindow* parent)
    : wxDialog(parent, IDD, "Rename sub-scenario", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    auto* grid = new wxFlexGridSizer(2, wxSize(8, 6));
    // Only the column of the controls takes up extra width when the dialog is resized.
    grid->AddGrowableCol(1);
    AddRow(
        *grid, new wxStaticText(this, wxID_ANY, "Old name:"),
        new wxTextCtrl(this, IDC_OLD_NAME, wxEmptyString, wxDefaultPosition, wxSize(220, -1), wxTE_READONLY));
    AddRow(*grid, new wxStaticText(this, wxID_ANY, "New name:"),
           new wxTextCtrl(this, IDC_NEW_NAME, wxEmptyString, wxDefaultPosition, wxSize(220, -1)));
    FinishOkCancel(*this, grid);
}

// Called by the toolkit when the dialog is initialised, so the old name has to be set before
// ShowModal.
bool HxSubScenarioRenameDlg::TransferDataToWindow()
{
    SetText(*this, IDC_OLD_NAME, m_Presenter.GetOldName());
    SetText(*this, IDC_NEW_NAME, m_Presenter.GetNewName());
    FocusControl(*this, IDC_NEW_NAME);
    return wxDialog::TransferDataToWindow();
}

// Called on OK. Returning false keeps the dialog open, with the focus back in the field that was
// refused.
bool HxSubScenarioRenameDlg::TransferDataFromWindow()
{
    if (!m_Presenter.Accept(GetText(*this, IDC_NEW_NAME)))
    {
        FocusControl(*this, IDC_NEW_NAME);
        return false;
    }
    return wxDialog::TransferDataFromWindow();
}

// Details

HxSubScenarioDetailsDlg::HxSubScenarioDetailsDlg(wxWindow* parent)
    : wxDialog(parent, IDD, "Scenario details", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    auto* grid = new wxFlexGridSizer(2, wxSize(8, 6));
    grid->AddGrowableCol(1);
    // The second row holds the description, so extra height goes there.
    grid->AddGrowableRow(1);
    AddRow(*grid, new wxStaticText(this, wxID_ANY, "Name:"),
           new wxTextCtrl(this, IDC_NAME, wxEmptyString, wxDefaultPosition, wxSize(260, -1)));
    AddRow(*grid, new wxStaticText(this, wxID_ANY, "Description:"),
           new wxTextCtrl(this, IDC_DESCRIPTION, wxEmptyString, wxDefaultPosition, wxSize(260, 90),
                          wxTE_MULTILINE),
           wxALIGN_TOP);
    FinishOkCancel(*this, grid);
}

bool HxSubScenarioDetailsDlg::TransferDataToWindow()
{
    SetTitle(LandweaveMFCUISDK::ShownText(m_Presenter.caption));
    // Where the name is fixed, the field still shows it but takes no typing.
    if (auto* name = wxDynamicCast(FindWindow(IDC_NAME), wxTextCtrl))
        name->SetEditable(m_Presenter.nameEditable);
    SetText(*this, IDC_NAME, m_Presenter.name);
    SetText(*this, IDC_DESCRIPTION, m_Presenter.description);
    return wxDialog::TransferDataToWindow();
}

bool HxSubScenarioDetailsDlg::TransferDataFromWindow()
{
    auto* description = wxDynamicCast(FindWindow(IDC_DESCRIPTION), wxTextCtrl);
    // The description goes through ToStored, and an absent field counts as an empty text. On
    // refusal the focus goes to the name.
    if (!m_Presenter.Accept(GetText(*this, IDC_NAME), description != nullptr ? ToStored(*description) : ""))
    {
        FocusControl(*this, IDC_NAME);
        return false;
    }
    return wxDialog::TransferDataFromWindow();
}

// Managing

HxSubScenariosManageDlg::HxSubScenariosManageDlg(const HxScenarioManager& manager, wxWindow* parent)
    : wxDialog(parent, IDD, "Manage sub-scenarios", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_Presenter(manager)
{
    auto* driver = new wxChoice(this, IDC_DRIVER);
    auto* subScenario = new wxChoice(this, IDC_SUB_SCENARIO);
    auto* description = new wxTextCtrl(this, IDC_DESCRIPTION, wxEmptyString, wxDefaultPosition,
                                       wxSize(-1, 70), wxTE_MULTILINE);
    // Descriptions are often longer than their column: the list shows them whole as tips.
    auto* usedBy =
        new LandweaveMFCUISDK::Controls::HxListCtrl(this, IDC_USED_BY, wxDefaultPosition, wxSize(460, 140),
                                                    wxLC_REPORT | wxLC_SINGLE_SEL | wxBORDER_SUNKEN);

    auto* grid = new wxFlexGridSizer(2, wxSize(8, 6));
    grid->AddGrowableCol(1);
    AddRow(*grid, new wxStaticText(this, 8267, "Driver:"), driver);
    auto* subRow = new wxBoxSizer(wxHORIZONTAL);
    subRow->Add(subScenario, 1, wxALIGN_CENTER_VERTICAL);
    subRow->Add(new wxButton(this, IDC_RENAME, "Rename..."), 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 6);
    subRow->Add(new wxButton(this, IDC_DELETE, "Delete"), 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 6);
    grid->Add(new wxStaticText(this, 8268, "Sub-scenario:"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(subRow, 1, wxEXPAND);
    AddRow(*grid, new wxStaticText(this, 8102, "Description:"), description, wxALIGN_TOP);

    auto* content = new wxBoxSizer(wxVERTICAL);
    content->Add(grid, 0, wxEXPAND);
    content->Add(new wxStaticText(this, 8269, "Integrated scenarios that use this sub-scenario:"), 0, wxTOP,
                 10);
    content->Add(usedBy, 1, wxEXPAND | wxTOP, 4);
    FinishOkCancel(*this, content);

    usedBy->AppendColumn("Name", wxLIST_FORMAT_LEFT, 150);
    // The second column gets what the first and a vertical scroll bar leave, so no horizontal bar
    // is needed when the rows overflow. With a client width of 456 and a bar of 17 that is 456 -
    // 150 - 17 = 289; the floor of 50 keeps the column visible.
    const int rest =
        usedBy->GetClientSize().GetWidth() - 150 - wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, usedBy);
    usedBy->AppendColumn("Description", wxLIST_FORMAT_LEFT, std::max(rest, 50));
    usedBy->SetMaxTipWidth(500);

    driver->Bind(wxEVT_CHOICE, &HxSubScenariosManageDlg::OnDriverChosen, this);
    subScenario->Bind(wxEVT_CHOICE, &HxSubScenariosManageDlg::OnSubScenarioChosen, this);
    // Button events travel up to the parent, so they can be caught here by ID. Focus events do
    // not, which is why the description box has its own binding.
    Bind(wxEVT_BUTTON, &HxSubScenariosManageDlg::OnRename, this, IDC_RENAME);
    Bind(wxEVT_BUTTON, &HxSubScenariosManageDlg::OnDelete, this, IDC_DELETE);
    description->Bind(wxEVT_KILL_FOCUS, &HxSubScenariosManageDlg::OnDescriptionLeft, this);
}

bool HxSubScenariosManageDlg::TransferDataToWindow()
{
    if (auto* driver = wxDynamicCast(FindWindow(IDC_DRIVER), wxChoice))
    {
        LandweaveMFCUISDK::MFCUtils::FillComboBoxWithStrings(*driver, m_Presenter.GetGroupNames(), true);
        driver->SetSelection(m_Presenter.GetGroupNames().empty() ? wxNOT_FOUND : 0);
    }
    // Setting a selection from code sends no choice event, so the presenter is told about the
    // first group directly.
    m_Presenter.SelectGroup(0);
    ShowSubScenarios();
    return wxDialog::TransferDataToWindow();
}

bool HxSubScenariosManageDlg::TransferDataFromWindow()
{
    // OK may come without the description box losing the focus first.
    StoreDescription();
    return wxDialog::TransferDataFromWindow();
}

void HxSubScenariosManageDlg::OnDriverChosen(wxCommandEvent& event)
{
    // Has to come before the selection moves, because the text belongs to the sub-scenario
    // selected until now.
    StoreDescription();
    m_Presenter.SelectGroup(event.GetSelection());
    ShowSubScenarios();
}

void HxSubScenariosManageDlg::OnSubScenarioChosen(wxCommandEvent& event)
{
    // Same order as for the driver. The list itself stays as it is, so only the details are
    // refreshed.
    StoreDescription();
    m_Presenter.SelectSubScenario(event.GetSelection());
    ShowDetails();
}

void HxSubScenariosManageDlg::OnRename(wxCommandEvent&)
{
    // A successful rename reloads the description from the presenter, which would discard typing
    // that was not stored.
    StoreDescription();
    HxSubScenarioRenameDlg rename(this);
    rename.SetOldName(m_Presenter.GetName());
    if (rename.ShowModal() != wxID_OK)
        return;
    // The list is refilled only when the presenter took the new name; otherwise it stays as it is.
    if (m_Presenter.Rename(rename.GetNewName()))
        ShowSubScenarios();
}

void HxSubScenariosManageDlg::OnDelete(wxCommandEvent&)
{
    // When the presenter does not delete, the controls keep their contents.
    if (m_Presenter.Delete())
        ShowSubScenarios();
}

void HxSubScenariosManageDlg::OnDescriptionLeft(wxFocusEvent& event)
{
    StoreDescription();
    // The control's own focus handling must still run, so the event is passed on.
    event.Skip();
}

// Writes the typed text to the presenter only while the selection is still the one the box was
// filled for. If it was filled for position 2 and position 3 is selected by now, nothing is
// written, so a text cannot land on the wrong sub-scenario. Calling it repeatedly is harmless.
void HxSubScenariosManageDlg::StoreDescription()
{
    auto* description = wxDynamicCast(FindWindow(IDC_DESCRIPTION), wxTextCtrl);
    if (description != nullptr && m_Presenter.CanEditDescription() &&
        m_Presenter.GetSelectedGroup() == m_DescriptionGroup &&
        m_Presenter.GetSelectedPosition() == m_DescriptionPosition)
        m_Presenter.SetDescription(ToStored(*description));
}

// Refills the list after a change of group, name or number of entries, takes the selected row from
// the presenter, and refreshes the details that depend on it.
void HxSubScenariosManageDlg::ShowSubScenarios()
{
    if (auto* list = wxDynamicCast(FindWindow(IDC_SUB_SCENARIO), wxChoice))
    {
        LandweaveMFCUISDK::MFCUtils::FillComboBoxWithStrings(*list, m_Presenter.GetSubScenarioItems(), true);
        list->SetSelection(m_Presenter.GetSelectedRow());
    }
    ShowDetails();
}

// Brings the buttons, the description and the table of users in line with the selected
// sub-scenario.
void HxSubScenariosManageDlg::ShowDetails()
{
    if (wxWindow* rename = FindWindow(IDC_RENAME))
        rename->Enable(m_Presenter.CanRename());
    if (wxWindow* remove = FindWindow(IDC_DELETE))
        remove->Enable(m_Presenter.CanDelete());
    if (auto* description = wxDynamicCast(FindWindow(IDC_DESCRIPTION), wxTextCtrl))
    {
        LandweaveMFCUISDK::ShowInField(*description, m_Presenter.GetDescription());
        description->Enable(m_Presenter.CanEditDescription());
        // Remembers whose description the box now holds; StoreDescription compares against this
        // pair. It must be updated whenever the box is refilled, or later edits would not be
        // stored.
        m_DescriptionGroup = m_Presenter.GetSelectedGroup();
        m_DescriptionPosition = m_Presenter.GetSelectedPosition();
    }
    if (auto* usedBy = wxDynamicCast(FindWindow(IDC_USED_BY), wxListCtrl))
    {
        usedBy->DeleteAllItems();
        long row = 0;
        for (const auto& [name, description] : m_Presenter.GetUsedBy())
        {
            // The row has to be inserted with its first column before the second can be set.
            usedBy->InsertItem(row, LandweaveMFCUISDK::ShownText(name));
            usedBy->SetItem(row, 1, LandweaveMFCUISDK::ShownText(description));
            ++row;
        }
    }
}
