/*
 * Implements modal dialogs for entering one time, generating a series of times and editing a list
 * of moments. Each dialog only moves texts between its controls and its presenter:
 * TransferDataToWindow() fills the controls when the dialog opens, and TransferDataFromWindow()
 * offers the input to the presenter on OK. A refusal returns false, which keeps the dialog open.
 * The list dialog opens the moment and series dialogs from its buttons, adds their results to its
 * own presenter and rebuilds the list from it.
 */
#include "LandweaveMFCUISDK/HxTimeDialogs.h"

#include "HxDialogViewSupport.h"
#include "LandweaveMFCUISDK/HxDialogLayout.h"
#include "LandweaveMFCUISDK/HxDialogParent.h"
#include "LandweaveMFCUISDK/HxShownText.h"
#include "LandweaveMFCUISDK/MFCUtils.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

using namespace LandweaveMFCUISDK::DialogViews;

namespace
{
constexpr int kEditWidth = 170;

/// A row of a label and a text box into a two-column grid.
wxTextCtrl* AddEdit(wxWindow& dialog, wxFlexGridSizer& grid, const char* label, int id, bool readOnly)
{
    grid.Add(new wxStaticText(&dialog, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
    // The dialog is the parent window and the grid only places the box; a height of -1 leaves the
    // default height.
    auto* edit = new wxTextCtrl(&dialog, id, wxEmptyString, wxDefaultPosition, wxSize(kEditWidth, -1),
                                readOnly ? wxTE_READONLY : 0);
    grid.Add(edit, 1, wxEXPAND);
    return edit;
}


wxFlexGridSizer* Grid()
{
    // Two columns, with 8 pixels between columns and 6 between rows.
    auto* grid = new wxFlexGridSizer(2, wxSize(8, 6));
    // Columns count from 0, so the column of edit boxes takes the extra width.
    grid->AddGrowableCol(1);
    return grid;
}
} // namespace

// A free date and time

HxEditTimeDlg::HxEditTimeDlg(wxWindow* parent, const boost::posix_time::ptime& time)
    : wxDialog(parent, IDD, "Enter date and time"), m_Presenter(time)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxTextCtrl(this, IDC_TIME, wxEmptyString, wxDefaultPosition, wxSize(200, -1)), 0,
               wxEXPAND);
    FinishOkCancel(*this, sizer);
}

bool HxEditTimeDlg::TransferDataToWindow()
{
    // The text is set here and not in the constructor, because the toolkit calls this method each
    // time the dialog is initialised.
    SetText(*this, IDC_TIME, m_Presenter.GetText());
    return wxDialog::TransferDataToWindow();
}

bool HxEditTimeDlg::TransferDataFromWindow()
{
    // The presenter judges the text; on refusal the focus returns to the box so that the user can
    // correct it.
    if (!m_Presenter.Accept(GetText(*this, IDC_TIME)))
    {
        FocusControl(*this, IDC_TIME);
        return false;
    }
    return wxDialog::TransferDataFromWindow();
}

namespace LandweaveMFCUISDK::Dialogs
{

bool AskForTime(boost::posix_time::ptime& time)
{
    // `time` is both the suggested value and the result. It is written only after OK, so a
    // cancelled dialog leaves it unchanged.
    HxEditTimeDlg dialog(LandweaveMFCUISDK::DialogParent(), time);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    time = dialog.GetTime();
    return true;
}

// One time within the period

HxSetTimeDlg::HxSetTimeDlg(wxWindow* parent) : wxDialog(parent, IDD, "Set time")
{
    // No times are set here; a caller that uses this constructor supplies them through the
    // presenter before showing the dialog.
    Build();
}

HxSetTimeDlg::HxSetTimeDlg(const boost::posix_time::ptime& first, const boost::posix_time::ptime& last,
                           const boost::posix_time::ptime& current, wxWindow* parent)
    : wxDialog(parent, IDD, "Set time")
{
    m_Presenter.SetStartTime(first);
    m_Presenter.SetEndTime(last);
    m_Presenter.SetCurrentTime(current);
    Build();
}

void HxSetTimeDlg::Build()
{
    // Makes the controls empty. Both transfer methods find them again by these ids, so an id
    // changed here must change there too.
    wxFlexGridSizer* grid = Grid();
    AddEdit(*this, *grid, "Simulation start time:", IDC_START, true);
    AddEdit(*this, *grid, "Simulation end time:", IDC_END, true);
    AddEdit(*this, *grid, "Current simulation time:", IDC_CURRENT, true);
    AddEdit(*this, *grid, "Time:", IDC_TIME, false);
    FinishOkCancel(*this, grid);
}

bool HxSetTimeDlg::TransferDataToWindow()
{
    // Caption is read when the dialog opens, so it can still be set between construction and
    // ShowModal().
    m_Presenter.caption = Caption;
    SetTitle(LandweaveMFCUISDK::ShownText(Caption));
    SetText(*this, IDC_START, m_Presenter.FirstText());
    SetText(*this, IDC_END, m_Presenter.LastText());
    SetText(*this, IDC_CURRENT, m_Presenter.currentText);
    SetText(*this, IDC_TIME, m_Presenter.timeText);
    // The other three boxes are read-only, so typing should start in this one.
    FocusControl(*this, IDC_TIME);
    return wxDialog::TransferDataToWindow();
}

bool HxSetTimeDlg::TransferDataFromWindow()
{
    if (!m_Presenter.Accept(GetText(*this, IDC_TIME)))
    {
        FocusControl(*this, IDC_TIME);
        return false;
    }
    return wxDialog::TransferDataFromWindow();
}

// A series of times

HxGenerateTimesDlg::HxGenerateTimesDlg(wxWindow* parent) : wxDialog(parent, IDD, "Generate times")
{
    Build();
}

HxGenerateTimesDlg::HxGenerateTimesDlg(const boost::posix_time::ptime& first,
                                       const boost::posix_time::ptime& last,
                                       const boost::posix_time::ptime& current, wxWindow* parent)
    : wxDialog(parent, IDD, "Generate times")
{
    m_Presenter.SetStartTime(first);
    m_Presenter.SetEndTime(last);
    m_Presenter.SetCurrentTime(current);
    Build();
}

void HxGenerateTimesDlg::Build()
{
    wxFlexGridSizer* grid = Grid();
    AddEdit(*this, *grid, "Simulation start time:", IDC_START, true);
    AddEdit(*this, *grid, "Simulation end time:", IDC_END, true);
    AddEdit(*this, *grid, "Current simulation time:", IDC_CURRENT, true);
    AddEdit(*this, *grid, "Interval &start time:", IDC_INTERVAL_START, false);
    AddEdit(*this, *grid, "Interval &end time:", IDC_INTERVAL_END, false);
    grid->Add(new wxStaticText(this, wxID_ANY, "&Interval step length:"), 0, wxALIGN_CENTER_VERTICAL);
    // The step and its unit share one cell of the two-column grid, hence the row of their own.
    auto* stepRow = new wxBoxSizer(wxHORIZONTAL);
    stepRow->Add(new wxTextCtrl(this, IDC_STEP, wxEmptyString, wxDefaultPosition, wxSize(60, -1)), 1,
                 wxEXPAND);
    auto* unit = new wxChoice(this, IDC_UNIT);
    // The unit travels as an index into this list, both when it is shown and when it is read back.
    MFCUtils::FillComboBoxWithStrings(*unit, HxGenerateTimesPresenter::UnitNames(), true);
    stepRow->Add(unit, 0, wxLEFT, 6);
    grid->Add(stepRow, 1, wxEXPAND);
    FinishOkCancel(*this, grid);
}

bool HxGenerateTimesDlg::TransferDataToWindow()
{
    m_Presenter.caption = Caption;
    SetTitle(LandweaveMFCUISDK::ShownText(Caption));
    // Comes before any text is read from the presenter, so that the boxes show the state it
    // leaves.
    m_Presenter.Open();
    SetText(*this, IDC_START, m_Presenter.FirstText());
    SetText(*this, IDC_END, m_Presenter.LastText());
    SetText(*this, IDC_CURRENT, m_Presenter.currentText);
    SetText(*this, IDC_INTERVAL_START, m_Presenter.startText);
    SetText(*this, IDC_INTERVAL_END, m_Presenter.endText);
    SetText(*this, IDC_STEP, std::to_string(m_Presenter.step));
    if (auto* unit = wxDynamicCast(FindWindow(IDC_UNIT), wxChoice))
        unit->SetSelection(m_Presenter.unit);
    return wxDialog::TransferDataToWindow();
}

bool HxGenerateTimesDlg::TransferDataFromWindow()
{
    // If the choice is not found, index 0 is handed on, the first unit.
    auto* unit = wxDynamicCast(FindWindow(IDC_UNIT), wxChoice);
    // Start, end, step and unit are judged in one call, as the series depends on all four.
    if (!m_Presenter.Accept(GetText(*this, IDC_INTERVAL_START), GetText(*this, IDC_INTERVAL_END),
                            GetText(*this, IDC_STEP), unit != nullptr ? unit->GetSelection() : 0))
        return false;
    return wxDialog::TransferDataFromWindow();
}

// One moment

HxAddMomentDlg::HxAddMomentDlg(wxWindow* parent) : wxDialog(parent, IDD, "Add moment")
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxTextCtrl(this, IDC_TIME, wxEmptyString, wxDefaultPosition, wxSize(kEditWidth, -1)), 0,
               wxEXPAND);
    FinishOkCancel(*this, sizer);
}

bool HxAddMomentDlg::TransferDataToWindow()
{
    // Overwrites the presenter's caption with the dialog's, which is why OnAdd() copies a prepared
    // caption into Caption first.
    m_Presenter.caption = Caption;
    SetTitle(LandweaveMFCUISDK::ShownText(Caption));
    SetText(*this, IDC_TIME, m_Presenter.timeText);
    return wxDialog::TransferDataToWindow();
}

bool HxAddMomentDlg::TransferDataFromWindow()
{
    // The accepted time stays in the presenter, where the caller fetches it after the dialog has
    // closed.
    if (!m_Presenter.Accept(GetText(*this, IDC_TIME)))
    {
        FocusControl(*this, IDC_TIME);
        return false;
    }
    return wxDialog::TransferDataFromWindow();
}

// A list of moments

HxEditMomentsDlg::HxEditMomentsDlg(wxWindow* parent)
    : wxDialog(parent, IDD, "Edit times", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // Extended selection lets Shift and Ctrl mark several rows, which OnDelete() removes together.
    row->Add(new wxListBox(this, IDC_LIST, wxDefaultPosition, wxSize(220, 200), 0, nullptr, wxLB_EXTENDED), 1,
             wxEXPAND);
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    const struct
    {
        int id;
        const char* text;
    } column[] = {
        {IDC_ADD, "Add..."}, {IDC_GENERATE, "Generate..."}, {IDC_DELETE, "Delete"}, {IDC_RESET, "Reset"}};
    for (const auto& button : column)
        buttons->Add(new wxButton(this, button.id, button.text), 0, wxEXPAND | wxBOTTOM, 4);
    row->Add(buttons, 0, wxLEFT, 8);
    FinishOkCancel(*this, row);

    // Each handler is bound to one id, so OK and Cancel still reach the dialog's own handling.
    Bind(wxEVT_BUTTON, &HxEditMomentsDlg::OnAdd, this, IDC_ADD);
    Bind(wxEVT_BUTTON, &HxEditMomentsDlg::OnGenerate, this, IDC_GENERATE);
    Bind(wxEVT_BUTTON, &HxEditMomentsDlg::OnDelete, this, IDC_DELETE);
    Bind(wxEVT_BUTTON, &HxEditMomentsDlg::OnReset, this, IDC_RESET);
}

bool HxEditMomentsDlg::TransferDataToWindow()
{
    // Opening the dialog starts from the same state as the Reset button does.
    m_Presenter.Reset();
    Refill();
    return wxDialog::TransferDataToWindow();
}

bool HxEditMomentsDlg::TransferDataFromWindow()
{
    if (!m_Presenter.Accept())
        return false;
    return wxDialog::TransferDataFromWindow();
}

void HxEditMomentsDlg::Refill()
{
    // Rebuilds the whole list, so that row n is again line n of the presenter; OnDelete() relies
    // on this match.
    auto* list = wxDynamicCast(FindWindow(IDC_LIST), wxListBox);
    if (list == nullptr)
        return;
    list->Clear();
    for (const std::string& line : m_Presenter.GetLines())
        list->Append(LandweaveMFCUISDK::ShownText(line));
}

void HxEditMomentsDlg::OnAdd(wxCommandEvent&)
{
    HxAddMomentDlg add(this);
    HxEditMomentsPresenter::PrepareAdd(add.Presenter());
    // PrepareAdd() filled the presenter, but opening the dialog writes Caption over the
    // presenter's caption, so the two must agree beforehand.
    add.Caption = add.Presenter().caption;
    if (add.ShowModal() != wxID_OK)
        return;
    // The list is rebuilt only when Add() reports true.
    if (m_Presenter.Add(add.GetTime()))
        Refill();
}

void HxEditMomentsDlg::OnGenerate(wxCommandEvent&)
{
    HxGenerateTimesDlg generate(this);
    HxEditMomentsPresenter::PrepareGenerate(generate.Presenter());
    // Copied for the same reason as in OnAdd(): the dialog writes Caption back when it opens.
    generate.Caption = generate.Presenter().caption;
    if (generate.ShowModal() != wxID_OK)
        return;
    m_Presenter.Add(generate.GetTimes());
    Refill();
}

void HxEditMomentsDlg::OnDelete(wxCommandEvent&)
{
    auto* list = wxDynamicCast(FindWindow(IDC_LIST), wxListBox);
    wxArrayInt selected;
    // GetSelections() returns the number of selected rows; with none there is nothing to delete.
    if (list == nullptr || list->GetSelections(selected) == 0)
        return;
    // The row numbers go over in one call, since deleting one at a time would shift the rows that
    // follow.
    m_Presenter.Delete(std::vector<int>(selected.begin(), selected.end()));
    Refill();
}

void HxEditMomentsDlg::OnReset(wxCommandEvent&)
{
    m_Presenter.Reset();
    Refill();
}

} // namespace LandweaveMFCUISDK::Dialogs
