/*
 * Builds two wx dialogs, one editing a single time as text and one editing a list of pauses, and
 * leaves time parsing, line texts and the pause list to presenters. The TransferData overrides
 * fill the controls when a dialog opens and read them back on OK. The end-time dialog works on its
 * own presenter, whereas the pause dialog's buttons act on the caller's presenter at once, before
 * OK is pressed.
 */
#include "HxSimulationDialogs.h"

#include "HxHostDialogs.h"

#include "LandweaveMFCUISDK/HxDialogLayout.h"
#include "LandweaveMFCUISDK/HxShownText.h"
#include "LandweaveMFCUISDK/HxTimeDialogs.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

using LandweaveMFCUISDK::DialogViews::FinishOkCancel;

HxSimulationEndTimeDlg::HxSimulationEndTimeDlg(wxWindow* parent, const boost::posix_time::ptime& time)
    : wxDialog(parent, IDD, "Simulation end time"), m_Presenter(time)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, "Simulation end time:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
             8);
    row->Add(new wxTextCtrl(this, IDC_TIME, wxEmptyString, wxDefaultPosition, wxSize(200, -1)), 1, wxEXPAND);
    FinishOkCancel(*this, row);
}

bool HxSimulationEndTimeDlg::TransferDataToWindow()
{
    // ChangeValue sends no text event, unlike SetValue.
    if (auto* edit = dynamic_cast<wxTextCtrl*>(FindWindow(IDC_TIME)))
        edit->ChangeValue(LandweaveMFCUISDK::ShownText(m_Presenter.GetText()));
    return wxDialog::TransferDataToWindow();
}

bool HxSimulationEndTimeDlg::TransferDataFromWindow()
{
    auto* edit = dynamic_cast<wxTextCtrl*>(FindWindow(IDC_TIME));
    // The null test comes first, so a missing control also refuses OK; returning false is what
    // keeps the dialog open.
    if (edit == nullptr || !m_Presenter.Accept(edit->GetValue().ToStdString(wxConvUTF8)))
    {
        if (edit != nullptr)
            edit->SetFocus();
        return false;
    }
    return wxDialog::TransferDataFromWindow();
}

HxPauseDlg::HxPauseDlg(wxWindow* parent, HxPausesPresenter& pauses)
    : wxDialog(parent, IDD, "Pause settings"), m_Pauses(pauses)
{
    // Extended selection lets several rows be marked, which OnRemove relies on when it calls
    // GetSelections.
    m_List = new wxListBox(this, IDC_LIST, wxDefaultPosition, wxSize(220, 180), 0, nullptr, wxLB_EXTENDED);
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    buttons->Add(new wxButton(this, IDC_ADD, "Add..."), 0, wxEXPAND | wxBOTTOM, 4);
    buttons->Add(new wxButton(this, IDC_REMOVE, "&Remove"), 0, wxEXPAND | wxBOTTOM, 4);
    buttons->Add(new wxButton(this, IDC_GENERATE, "&Generate..."), 0, wxEXPAND | wxBOTTOM, 12);
    // The index in these arrays is the format position given to SetFormatPosition: choosing
    // IDC_DATE_TIME, at index 2, stores position 2. Keep ids, labels and positions in the same
    // order.
    const int ids[5] = {IDC_YEAR, IDC_DATE, IDC_DATE_TIME, IDC_SECONDS, IDC_MILLISECONDS};
    const char* labels[5] = {"Year", "Date", "Date and time", "Time (seconds)", "Time (milliseconds)"};
    for (int i = 0; i < 5; ++i)
    {
        // Only the first button starts a group; the other four join it, so checking one unchecks
        // the rest.
        m_Formats[i] = new wxRadioButton(this, ids[i], labels[i], wxDefaultPosition, wxDefaultSize,
                                         i == 0 ? wxRB_GROUP : 0);
        buttons->Add(m_Formats[i], 0, wxBOTTOM, 2);
        Bind(wxEVT_RADIOBUTTON, &HxPauseDlg::OnFormat, this, ids[i]);
    }
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_List, 1, wxEXPAND | wxRIGHT, 8);
    row->Add(buttons, 0);
    FinishOkCancel(*this, row);
    Bind(wxEVT_BUTTON, &HxPauseDlg::OnAdd, this, IDC_ADD);
    Bind(wxEVT_BUTTON, &HxPauseDlg::OnRemove, this, IDC_REMOVE);
    Bind(wxEVT_BUTTON, &HxPauseDlg::OnGenerate, this, IDC_GENERATE);
}

int HxPauseDlg::CheckedPosition() const
{
    for (int i = 0; i < 5; ++i)
    {
        if (m_Formats[i]->GetValue())
            return i;
    }
    // With no button checked the stored position is returned, so writing it back changes nothing.
    return HxPausesPresenter::GetFormatPosition();
}

// Rebuilds all rows in GetLines order, which keeps a row's index equal to its line index in the
// presenter. Any selection is lost.
void HxPauseDlg::Refill()
{
    m_List->Clear();
    for (const std::string& line : m_Pauses.GetLines())
        m_List->Append(LandweaveMFCUISDK::ShownText(line));
}

bool HxPauseDlg::TransferDataToWindow()
{
    // SetValue raises no radio event, so OnFormat does not run and the list has to be filled here.
    m_Formats[HxPausesPresenter::GetFormatPosition()]->SetValue(true);
    Refill();
    return wxDialog::TransferDataToWindow();
}

bool HxPauseDlg::TransferDataFromWindow()
{
    HxPausesPresenter::SetFormatPosition(CheckedPosition());
    return wxDialog::TransferDataFromWindow();
}

void HxPauseDlg::OnFormat(wxCommandEvent&)
{
    // The position is stored before the refill because the lines are written in the chosen form.
    HxPausesPresenter::SetFormatPosition(CheckedPosition());
    Refill();
}

void HxPauseDlg::OnAdd(wxCommandEvent&)
{
    LandweaveMFCUISDK::Dialogs::HxSetTimeDlg dialog(m_Pauses.GetStartTime(), m_Pauses.GetEndTime(),
                                                    m_Pauses.GetCurrentTime(), this);
    dialog.Caption = "Add pause";
    if (HxHostDialogs::ShowModal(dialog) == wxID_OK && m_Pauses.Add(dialog.GetTime()))
        Refill();
}

void HxPauseDlg::OnGenerate(wxCommandEvent&)
{
    LandweaveMFCUISDK::Dialogs::HxGenerateTimesDlg dialog(m_Pauses.GetStartTime(), m_Pauses.GetEndTime(),
                                                          m_Pauses.GetCurrentTime(), this);
    dialog.Caption = "Generate pauses";
    if (HxHostDialogs::ShowModal(dialog) != wxID_OK)
        return;
    m_Pauses.Add(dialog.GetTimes());
    Refill();
}

void HxPauseDlg::OnRemove(wxCommandEvent&)
{
    wxArrayInt selected;
    m_List->GetSelections(selected);
    std::vector<int> lines(selected.begin(), selected.end());
    // All rows go in one call, as indexes from before any removal: with rows 1 and 3 selected,
    // removing row 1 alone would shift the other to 2.
    m_Pauses.Remove(lines);
    Refill();
}
