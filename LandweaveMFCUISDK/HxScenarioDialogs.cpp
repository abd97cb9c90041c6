/*
 * Implements two dialogs, one for creating an integrated scenario and one for saving the current
 * one with its sub-scenarios. The dialogs hold the controls, while a presenter holds the state and
 * decides whether the input is accepted. In the save dialog most handlers move the typed texts
 * into the presenter, change it there and redraw the controls from it. Rows of controls are kept
 * in the order of the presenter's groups, so a group number is also the index of its row.
 */
#include "LandweaveMFCUISDK/HxScenarioDialogs.h"

#include "HxDialogViewSupport.h"
#include "LandweaveMFCUISDK/HxDialogLayout.h"
#include "LandweaveMFCUISDK/HxShownText.h"
#include "LandweaveMFCUISDK/HxSubScenarioDialogs.h"
#include "LandweaveMFCUISDK/MFCUtils.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

using namespace LandweaveMFCUISDK::DialogViews;
using LandweaveMFCUISDK::HxScenarioSaveAsPresenter;

namespace
{
/// Gives every label the largest width and height that any of them needs for its text.
void SizeLabelsAlike(const std::vector<wxStaticText*>& labels)
{
    wxSize largest;
    // IncTo raises width and height separately: labels of 120 by 16 and 90 by 30 give 120 by 30.
    for (wxStaticText* label : labels)
        largest.IncTo(LandweaveMFCUISDK::MFCUtils::SizeWindowToContent(*label, true));
    for (wxStaticText* label : labels)
    {
        // The minimum size makes the sizers keep the common size in later layouts; SetSize applies
        // it at once.
        label->SetMinSize(largest);
        label->SetSize(largest);
    }
}
} // namespace

// A new integrated scenario

HxScenarioNewDlg::HxScenarioNewDlg(const HxScenarioManager& manager, wxWindow* parent)
    : wxDialog(parent, IDD, "Create new integrated scenario", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_Presenter(manager)
{
    auto* grid = new wxFlexGridSizer(2, wxSize(8, 6));
    grid->AddGrowableCol(1);
    // Row 1 holds the description, which takes the extra height when the dialog grows.
    grid->AddGrowableRow(1);
    std::vector<wxStaticText*> labels;
    labels.push_back(new wxStaticText(this, 8103, "Integrated scenario name:"));
    grid->Add(labels.back(), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(new wxTextCtrl(this, IDC_NAME, wxEmptyString, wxDefaultPosition, wxSize(240, -1)), 1, wxEXPAND);
    labels.push_back(new wxStaticText(this, 8102, "Integrated scenario description:"));
    grid->Add(labels.back(), 0, wxALIGN_TOP);
    grid->Add(new wxTextCtrl(this, IDC_DESCRIPTION, wxEmptyString, wxDefaultPosition, wxSize(240, 70),
                             wxTE_MULTILINE),
              1, wxEXPAND);
    for (int g = 0; g < m_Presenter.GetGroupCount(); ++g)
    {
        labels.push_back(
            new wxStaticText(this, wxID_ANY, LandweaveMFCUISDK::ShownText(m_Presenter.GetGroupLabel(g))));
        auto* list = new wxChoice(this, wxWindow::NewControlId());
        // The ids are generated at run time, so this map is the way from an event back to its
        // group.
        m_GroupOfId[list->GetId()] = g;
        m_Lists.push_back(list);
        std::vector<std::string> names;
        for (const auto& item : m_Presenter.GetItems(g))
            names.push_back(item.name);
        LandweaveMFCUISDK::MFCUtils::FillComboBoxWithStrings(*list, names, true);
        list->Bind(wxEVT_CHOICE, &HxScenarioNewDlg::OnListChanged, this);
        grid->Add(labels.back(), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(list, 1, wxEXPAND);
    }
    // Has to follow the loop, as the group labels count for the common size too.
    SizeLabelsAlike(labels);

    LandweaveMFCUISDK::DialogViews::FinishOkCancel(*this, grid);
}

wxChoice* HxScenarioNewDlg::GetGroupList(int group) const
{
    // A group number outside the list throws std::out_of_range.
    return m_Lists.at(static_cast<std::size_t>(group));
}

bool HxScenarioNewDlg::TransferDataToWindow()
{
    SetText(*this, IDC_NAME, m_Presenter.GetName());
    SetText(*this, IDC_DESCRIPTION, m_Presenter.GetDescription());
    for (std::size_t g = 0; g < m_Lists.size(); ++g)
    {
        const int selection = m_Presenter.GetInitialSelection(static_cast<int>(g));
        m_Lists[g]->SetSelection(selection);
        // The tip describes the selected item, so it is set here for the first selection and again
        // in OnListChanged.
        SetTip(*m_Lists[g], m_Presenter.GetTip(static_cast<int>(g), selection));
    }
    return wxDialog::TransferDataToWindow();
}

bool HxScenarioNewDlg::TransferDataFromWindow()
{
    std::vector<int> selections;
    for (wxChoice* list : m_Lists)
        selections.push_back(list->GetSelection());
    auto* description = wxDynamicCast(FindWindow(IDC_DESCRIPTION), wxTextCtrl);
    int focus = -1;
    // The selections go in by group order. On refusal a negative focus stands for the name box and
    // another value for the list of that group.
    if (!m_Presenter.Accept(GetText(*this, IDC_NAME), description != nullptr ? ToStored(*description) : "",
                            selections, focus))
    {
        if (focus < 0)
            FocusControl(*this, IDC_NAME);
        else
            m_Lists[static_cast<std::size_t>(focus)]->SetFocus();
        // Returning false keeps the dialog open, so the user can correct the input.
        return false;
    }
    return wxDialog::TransferDataFromWindow();
}

void HxScenarioNewDlg::OnListChanged(wxCommandEvent& event)
{
    const auto found = m_GroupOfId.find(event.GetId());
    if (found == m_GroupOfId.end())
        return;
    wxChoice* list = m_Lists[static_cast<std::size_t>(found->second)];
    SetTip(*list, m_Presenter.GetTip(found->second, list->GetSelection()));
}

// Saving the scenarios

HxScenarioSaveAsDlg::HxScenarioSaveAsDlg(const HxScenarioManager& manager, wxWindow* parent)
    : wxDialog(parent, IDD, "Save scenario", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_Presenter(manager)
{
    auto* content = new wxBoxSizer(wxVERTICAL);
    // The columns are label, choice, read-only name and button; the name column takes the spare
    // width.
    auto* rows = new wxFlexGridSizer(4, wxSize(8, 6));
    rows->AddGrowableCol(2);
    std::vector<wxStaticText*> labels;
    for (int g = 0; g < m_Presenter.GetGroupCount(); ++g)
    {
        Row row;
        row.label =
            new wxStaticText(this, wxID_ANY, LandweaveMFCUISDK::ShownText(m_Presenter.GetGroupLabel(g)));
        // At least 160 pixels, and wide enough for the longest choice in the toolkit's font.
        const wxString widest[] = {"Save in active sub-scenario", "Save as new sub-scenario"};
        // The sample items serve the measuring and are cleared afterwards; ShowState fills in the
        // real ones. A best width of 210 gives a minimum of 210, one of 130 gives 160.
        row.choice =
            new wxChoice(this, wxWindow::NewControlId(), wxDefaultPosition, wxDefaultSize, 2, widest);
        row.choice->SetMinSize(wxSize(std::max(160, row.choice->GetBestSize().x), -1));
        row.choice->Clear();
        row.name = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(75, -1),
                                  wxTE_READONLY | wxBORDER_SUNKEN);
        row.more = new wxButton(this, wxWindow::NewControlId(), "More...", wxDefaultPosition, wxSize(60, -1),
                                wxBU_EXACTFIT);
        // Both controls of a row lead to the same group, so OnChoice and OnMore use the same
        // lookup.
        m_GroupOfId[row.choice->GetId()] = g;
        m_GroupOfId[row.more->GetId()] = g;
        row.choice->Bind(wxEVT_CHOICE, &HxScenarioSaveAsDlg::OnChoice, this);
        row.more->Bind(wxEVT_BUTTON, &HxScenarioSaveAsDlg::OnMore, this);
        rows->Add(row.label, 0, wxALIGN_CENTER_VERTICAL);
        rows->Add(row.choice, 0, wxALIGN_CENTER_VERTICAL);
        rows->Add(row.name, 1, wxEXPAND | wxALIGN_CENTER_VERTICAL);
        rows->Add(row.more, 0, wxALIGN_CENTER_VERTICAL);
        labels.push_back(row.label);
        m_Rows.push_back(row);
    }
    SizeLabelsAlike(labels);
    content->Add(rows, 0, wxEXPAND | wxBOTTOM, 10);

    auto* master = new wxFlexGridSizer(2, wxSize(8, 6));
    master->AddGrowableCol(1);
    master->AddGrowableRow(2);
    // wxRB_GROUP starts a new radio group; the second button lacks the flag and so joins it, which
    // makes the two exclude each other.
    master->Add(new wxRadioButton(this, IDC_SAVE_ACTIVE, "Save as active integrated scenario:",
                                  wxDefaultPosition, wxDefaultSize, wxRB_GROUP),
                0, wxALIGN_CENTER_VERTICAL);
    master->Add(new wxTextCtrl(this, IDC_ACTIVE_NAME, wxEmptyString, wxDefaultPosition, wxSize(200, -1),
                               wxTE_READONLY),
                1, wxEXPAND);
    master->Add(new wxRadioButton(this, IDC_SAVE_NEW, "Save as new integrated scenario:"), 0,
                wxALIGN_CENTER_VERTICAL);
    auto* newName = new wxTextCtrl(this, IDC_NEW_NAME, wxEmptyString, wxDefaultPosition, wxSize(200, -1));
    master->Add(newName, 1, wxEXPAND);
    master->Add(new wxStaticText(this, 8102, "Integrated scenario description:"), 0, wxALIGN_TOP);
    master->Add(new wxTextCtrl(this, IDC_DESCRIPTION, wxEmptyString, wxDefaultPosition, wxSize(200, 70),
                               wxTE_MULTILINE),
                1, wxEXPAND);
    content->Add(master, 1, wxEXPAND);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    // Under the standard id wxID_OK, wxDialog itself runs TransferDataFromWindow and closes the
    // dialog if that succeeds. The reset button has no such handling and is bound below.
    buttons->Add(new wxButton(this, wxID_OK, "Save"), 0, wxLEFT, 6);
    buttons->Add(new wxButton(this, IDC_RESET, "Reset"), 0, wxLEFT, 6);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxLEFT, 6);

    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(content, 1, wxEXPAND | wxALL, 10);
    all->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(all);
    SetDefaultItem(FindWindow(wxID_OK));
    CentreOnParent();

    Bind(wxEVT_BUTTON, &HxScenarioSaveAsDlg::OnReset, this, IDC_RESET);
    Bind(wxEVT_RADIOBUTTON, &HxScenarioSaveAsDlg::OnRadio, this, IDC_SAVE_ACTIVE);
    Bind(wxEVT_RADIOBUTTON, &HxScenarioSaveAsDlg::OnRadio, this, IDC_SAVE_NEW);
    // Focus events do not travel up to the parent as button and radio events do, so this handler
    // is bound to the text box itself.
    newName->Bind(wxEVT_SET_FOCUS, &HxScenarioSaveAsDlg::OnNewNameFocus, this);
}

bool HxScenarioSaveAsDlg::TransferDataToWindow()
{
    // The caller must have set Title before the dialog is shown, as it is read here and passed to
    // the presenter ahead of Initialise.
    m_Presenter.title = Title;
    SetTitle(LandweaveMFCUISDK::ShownText(Title));
    const int focus = m_Presenter.Initialise();
    ShowState();
    // The toolkit focuses the first control once the dialog shows; the presenter's choice comes after.
    CallAfter([this, focus] { Focus(focus); });
    return wxDialog::TransferDataToWindow();
}

bool HxScenarioSaveAsDlg::TransferDataFromWindow()
{
    // Accept judges the presenter's copy of the texts, so the latest typing has to be taken over
    // first.
    TakeTexts();
    int focus = HxScenarioSaveAsPresenter::FocusNone;
    const bool accepted = m_Presenter.Accept(DetailsDialog(), focus);
    // Drawn before the result is looked at, so that whatever Accept changed is visible after a
    // refusal too.
    ShowState();
    if (!accepted)
    {
        Focus(focus);
        return false;
    }
    // The results are copied out after acceptance alone; a cancelled dialog leaves these members
    // as they were.
    ScenarioName = m_Presenter.ScenarioName;
    ScenarioDescription = m_Presenter.ScenarioDescription;
    SubScenarios = m_Presenter.SubScenarios;
    return wxDialog::TransferDataFromWindow();
}

void HxScenarioSaveAsDlg::OnChoice(wxCommandEvent& event)
{
    const auto found = m_GroupOfId.find(event.GetId());
    if (found == m_GroupOfId.end())
        return;
    TakeTexts();
    m_Presenter.SelectChoice(found->second, event.GetSelection());
    ShowState();
}

void HxScenarioSaveAsDlg::OnMore(wxCommandEvent& event)
{
    const auto found = m_GroupOfId.find(event.GetId());
    if (found == m_GroupOfId.end())
        return;
    TakeTexts();
    m_Presenter.Details(found->second, DetailsDialog());
    ShowState();
}

void HxScenarioSaveAsDlg::OnReset(wxCommandEvent&)
{
    // The typed texts are not taken over here: ShowState overwrites them with what the presenter
    // holds after the reset.
    m_Presenter.Reset();
    ShowState();
}

void HxScenarioSaveAsDlg::OnRadio(wxCommandEvent& event)
{
    TakeTexts();
    // 0 stands for the active scenario and 1 for a new one; ShowState compares against the same
    // numbers.
    m_Presenter.SetRadioChoice(event.GetId() == IDC_SAVE_ACTIVE ? 0 : 1);
    ShowState();
}

void HxScenarioSaveAsDlg::OnNewNameFocus(wxFocusEvent& event)
{
    // Skipping lets the native control handle the focus as well, which its caret needs.
    event.Skip();
    // ShowState writes into the very box that gets the focus, so its text is saved before the
    // presenter is told.
    TakeTexts();
    m_Presenter.OnNewNameFocus();
    ShowState();
}

// Must come before a ShowState that is to keep the user's typing, because ShowState overwrites the
// text boxes with the presenter's values.
void HxScenarioSaveAsDlg::TakeTexts()
{
    m_Presenter.SetNewScenarioName(GetText(*this, IDC_NEW_NAME));
    if (auto* description = wxDynamicCast(FindWindow(IDC_DESCRIPTION), wxTextCtrl))
        m_Presenter.SetScenarioDescriptionText(ToStored(*description));
}

// Redraws the controls from the presenter. Call it after a change there; nothing is read back from
// the controls.
void HxScenarioSaveAsDlg::ShowState()
{
    for (std::size_t g = 0; g < m_Rows.size(); ++g)
    {
        const int group = static_cast<int>(g);
        Row& row = m_Rows[g];
        LandweaveMFCUISDK::MFCUtils::FillComboBoxWithStrings(*row.choice, m_Presenter.GetChoiceItems(group),
                                                             true);
        // The index refers to the items just filled in, so the selection has to follow the refill.
        row.choice->SetSelection(m_Presenter.GetChoiceSelection(group));
        row.choice->Enable(m_Presenter.IsChoiceEnabled(group));
        row.name->ChangeValue(LandweaveMFCUISDK::ShownText(m_Presenter.GetNameBoxText(group)));
        SetTip(*row.name, m_Presenter.GetNameBoxTip(group));
        row.more->Show(m_Presenter.IsMoreShown(group));
    }
    if (auto* active = wxDynamicCast(FindWindow(IDC_SAVE_ACTIVE), wxRadioButton))
    {
        active->Enable(m_Presenter.IsActiveRadioEnabled());
        active->SetValue(m_Presenter.GetRadioChoice() == 0);
    }
    if (auto* saveNew = wxDynamicCast(FindWindow(IDC_SAVE_NEW), wxRadioButton))
        saveNew->SetValue(m_Presenter.GetRadioChoice() == 1);
    SetText(*this, IDC_ACTIVE_NAME, m_Presenter.GetActiveScenarioText());
    SetText(*this, IDC_NEW_NAME, m_Presenter.GetNewScenarioName());
    SetText(*this, IDC_DESCRIPTION, m_Presenter.GetScenarioDescriptionText());
    // Showing or hiding a button changes the space its row needs, and the sizers notice that in a
    // new layout.
    Layout();
}

// A number within the rows means the choice of that group. The presenter's special values are
// tested after the rows and must lie outside their range; FocusNone matches no branch and leaves
// the focus where it is.
void HxScenarioSaveAsDlg::Focus(int target)
{
    if (target >= 0 && static_cast<std::size_t>(target) < m_Rows.size())
        m_Rows[static_cast<std::size_t>(target)].choice->SetFocus();
    else if (target == HxScenarioSaveAsPresenter::FocusSave)
        FindWindow(wxID_OK)->SetFocus();
    else if (target == HxScenarioSaveAsPresenter::FocusNewName)
        FocusControl(*this, IDC_NEW_NAME);
}

// Gives the presenter a function that asks for details without knowing the dialog class. The
// function holds a pointer to this dialog as parent, so it must not be kept longer than the dialog
// lives.
HxScenarioSaveAsPresenter::DetailsAsker HxScenarioSaveAsDlg::DetailsDialog()
{
    return [this](LandweaveMFCUISDK::HxSubScenarioDetailsPresenter& details)
    {
        HxSubScenarioDetailsDlg dialog(this);
        // The details dialog works on a copy, which is written back after OK; a cancel returns
        // false and leaves the presenter's details unchanged.
        dialog.Details() = details;
        if (dialog.ShowModal() != wxID_OK)
            return false;
        details = dialog.Details();
        return true;
    };
}
