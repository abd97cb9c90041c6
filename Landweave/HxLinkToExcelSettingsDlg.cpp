/*
 * Edits the sheet name of each block and a list of write moments in one modal window, while a
 * presenter held by reference owns the data and makes the decisions. The constructor copies the
 * presenter's rows into a two-column grid and its moment lines into a list box. The moment
 * handlers change the presenter first and then rebuild the list from it. The start and workbook
 * buttons end the dialog only when the presenter answers true, and the presenter must outlive the
 * dialog.
 */
#include "HxLinkToExcelSettingsDlg.h"

#include "HxHostDialogs.h"

#include "LandweaveMFCUISDK/HxShownText.h"
#include "LandweaveMFCUISDK/HxTimeDialogs.h"

#include <wx/button.h>
#include <wx/grid.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

HxLinkToExcelSettingsDlg::HxLinkToExcelSettingsDlg(wxWindow* parent, HxExcelSettingsPresenter& presenter,
                                                   const boost::posix_time::ptime& start,
                                                   const boost::posix_time::ptime& end,
                                                   const boost::posix_time::ptime& current)
    : wxDialog(parent, IDD, "Write to Excel settings", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_Presenter(presenter), m_Start(start), m_End(end), m_Current(current)
{
    // Grid row i stands for rows[i]. OnOk hands the sheet names back in the same order, so the
    // rows must not be sorted or left out here.
    const std::vector<HxExcelSettingsPresenter::Row>& rows = presenter.GetRows();
    m_Grid = new wxGrid(this, IDC_GRID, wxDefaultPosition, wxSize(380, 200));
    m_Grid->CreateGrid(static_cast<int>(rows.size()), 2);
    m_Grid->HideRowLabels();
    m_Grid->SetColLabelValue(0, "Model block name");
    m_Grid->SetColLabelValue(1, "Excel sheet name");
    const bool editable = presenter.AreSheetsEditable();
    for (int row = 0; row < static_cast<int>(rows.size()); ++row)
    {
        m_Grid->SetCellValue(row, 0, LandweaveMFCUISDK::ShownText(rows[row].shown));
        m_Grid->SetReadOnly(row, 0, true);
        m_Grid->SetCellValue(row, 1, LandweaveMFCUISDK::ShownText(rows[row].sheet));
        if (!editable)
        {
            m_Grid->SetReadOnly(row, 1, true);
            m_Grid->SetCellBackgroundColour(row, 1, wxColour(192, 192, 192));
        }
    }
    m_Grid->AutoSizeColumns(false);

    auto* momentsBox = new wxStaticBoxSizer(wxHORIZONTAL, this, "Writing moments");
    // The list and its buttons are children of the static box, as wxWidgets advises for a
    // wxStaticBoxSizer. Button clicks are command events and climb to the parents, so the Bind
    // calls on the dialog still receive them.
    wxWindow* box = momentsBox->GetStaticBox();
    m_List = new wxListBox(box, IDC_MOMENTS, wxDefaultPosition, wxSize(220, 140), 0, nullptr, wxLB_EXTENDED);
    auto* momentButtons = new wxBoxSizer(wxVERTICAL);
    momentButtons->Add(new wxButton(box, IDC_ADD, "Add..."), 0, wxEXPAND | wxBOTTOM, 4);
    momentButtons->Add(new wxButton(box, IDC_GENERATE, "Generate..."), 0, wxEXPAND | wxBOTTOM, 4);
    momentButtons->Add(new wxButton(box, IDC_DELETE, "Delete"), 0, wxEXPAND | wxBOTTOM, 4);
    momentButtons->Add(new wxButton(box, IDC_RESET, "Reset"), 0, wxEXPAND);
    momentsBox->Add(m_List, 1, wxEXPAND | wxALL, 4);
    momentsBox->Add(momentButtons, 0, wxALL, 4);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(this, wxID_OK, LandweaveMFCUISDK::ShownText(presenter.GetDefaultButtonLabel()));
    ok->SetDefault();
    // Without a block to write, starting could only end in the question that turns writing off.
    ok->Enable(presenter.IsWriting() || !rows.empty());
    auto* open = new wxButton(this, IDC_OPEN_WORKBOOK, "&Open Excel workbook");
    open->Enable(presenter.IsOpenWorkbookEnabled());
    buttons->Add(ok, 0, wxRIGHT, 6);
    buttons->Add(open, 0, wxRIGHT, 6);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0);

    auto* content = new wxBoxSizer(wxVERTICAL);
    // The hidden grid stays in the sizer, which gives hidden windows no space, so the text takes
    // its place. With zero rows the loops in OnOk simply do nothing.
    if (rows.empty())
    {
        content->Add(new wxStaticText(this, wxID_ANY, NoBlocksText), 0, wxALL, 8);
        m_Grid->Hide();
    }
    content->Add(m_Grid, 1, wxEXPAND | wxALL, 8);
    content->Add(momentsBox, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    content->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 8);
    SetSizerAndFit(content);
    Refill();

    Bind(wxEVT_BUTTON, &HxLinkToExcelSettingsDlg::OnOk, this, wxID_OK);
    Bind(wxEVT_BUTTON, &HxLinkToExcelSettingsDlg::OnOpenWorkbook, this, IDC_OPEN_WORKBOOK);
    Bind(wxEVT_BUTTON, &HxLinkToExcelSettingsDlg::OnAdd, this, IDC_ADD);
    Bind(wxEVT_BUTTON, &HxLinkToExcelSettingsDlg::OnGenerate, this, IDC_GENERATE);
    Bind(wxEVT_BUTTON, &HxLinkToExcelSettingsDlg::OnDelete, this, IDC_DELETE);
    Bind(wxEVT_BUTTON, &HxLinkToExcelSettingsDlg::OnReset, this, IDC_RESET);
}

// Rebuilds the whole list in the presenter's order, so that a line's position equals its index in
// GetMomentLines. OnDelete depends on that match, so a change of the moments must be followed by
// this call.
void HxLinkToExcelSettingsDlg::Refill()
{
    m_List->Clear();
    for (const std::string& line : m_Presenter.GetMomentLines())
        m_List->Append(LandweaveMFCUISDK::ShownText(line));
}

void HxLinkToExcelSettingsDlg::OnOk(wxCommandEvent&)
{
    // An edit in progress counts.
    if (m_Grid->IsCellEditControlEnabled())
        m_Grid->SaveEditControlValue();
    std::vector<std::string> sheets;
    // The names are gathered as UTF-8 by row, empty cells included, so sheets[i] belongs to grid
    // row i. A refusal by the presenter leaves the dialog open with the user's text in place.
    for (int row = 0; row < m_Grid->GetNumberRows(); ++row)
        sheets.push_back(m_Grid->GetCellValue(row, 1).ToStdString(wxConvUTF8));
    if (!m_Presenter.PressOk(sheets))
        return;
    // Both lengths are tested, so the loop stays in range even if the vector and the grid differ
    // in size.
    for (int row = 0; row < m_Grid->GetNumberRows() && row < static_cast<int>(sheets.size()); ++row)
        m_Grid->SetCellValue(row, 1, LandweaveMFCUISDK::ShownText(sheets[static_cast<std::size_t>(row)]));
    EndModal(wxID_OK);
}

void HxLinkToExcelSettingsDlg::OnOpenWorkbook(wxCommandEvent&)
{
    // The cell edit is ended, but no names are passed on: only OnOk reads the grid. Both handlers
    // end with wxID_OK, so the modal result alone does not tell which button was used.
    if (m_Grid->IsCellEditControlEnabled())
        m_Grid->SaveEditControlValue();
    if (m_Presenter.PressOpenWorkbook())
        EndModal(wxID_OK);
}

void HxLinkToExcelSettingsDlg::OnAdd(wxCommandEvent&)
{
    LandweaveMFCUISDK::Dialogs::HxSetTimeDlg dialog(m_Start, m_End, m_Current, this);
    dialog.Caption = "Add write moment";
    if (HxHostDialogs::ShowModal(dialog) != wxID_OK)
        return;
    m_Presenter.AddMoments({dialog.GetTime()});
    Refill();
}

void HxLinkToExcelSettingsDlg::OnGenerate(wxCommandEvent&)
{
    LandweaveMFCUISDK::Dialogs::HxGenerateTimesDlg dialog(m_Start, m_End, m_Current, this);
    dialog.Caption = "Generate moments";
    if (HxHostDialogs::ShowModal(dialog) != wxID_OK)
        return;
    m_Presenter.AddMoments(dialog.GetTimes());
    Refill();
}

void HxLinkToExcelSettingsDlg::OnDelete(wxCommandEvent&)
{
    // The selected positions serve directly as the presenter's moment indices. With the second and
    // fourth line selected it gets 1 and 3; with nothing selected it gets an empty vector.
    wxArrayInt selected;
    m_List->GetSelections(selected);
    m_Presenter.DeleteMoments(std::vector<int>(selected.begin(), selected.end()));
    Refill();
}

void HxLinkToExcelSettingsDlg::OnReset(wxCommandEvent&)
{
    m_Presenter.ResetMoments();
    Refill();
}
