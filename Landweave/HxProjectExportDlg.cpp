/*
 * Puts the choices of a project export on screen: one dialog edits the target names, and a smaller
 * one asks what to do about a file that already exists. The first keeps no copy of the names. It
 * fills its controls from the presenter when it opens or is reset, and hands their texts back for
 * checking when the user presses Save. Grid rows and presenter rows share one index, which lets a
 * failed check point at the cell to correct. The second only records which button ended it, so its
 * answer is read after it has closed.
 */
#include "HxProjectExportDlg.h"

#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveMFCUISDK/HxDialogLayout.h"
#include "LandweaveMFCUISDK/HxDirectoryBrowseCtrl.h"
#include "LandweaveMFCUISDK/HxFileBrowseCtrl.h"
#include "LandweaveMFCUISDK/HxGridCellFileSelect.h"
#include "LandweaveMFCUISDK/HxPathText.h"
#include "LandweaveMFCUISDK/HxShownText.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/gdicmn.h>
#include <wx/grid.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

using LandweaveLib::File::HxFileName;
using LandweaveMFCUISDK::Controls::HxDirectoryBrowseCtrl;
using LandweaveMFCUISDK::Controls::HxFileBrowseCtrl;
using LandweaveMFCUISDK::Controls::HxFileBrowsePresenter;

namespace
{
/// A file row's cell: its "..." button asks where to save the file's data.
void MakeFileCell(wxGrid& grid, int row)
{
    // Column 2 is the file name column throughout this dialog; the column set-up, the filling and
    // the reading back all rely on that index.
    CGridCellFileSelect* cell = CGridCellFileSelect::Attach(grid, row, 2);
    cell->SetTitle("Save external data file");
    // The chosen name is a place to write to, so a file that does not exist yet must be
    // selectable.
    cell->SetOpenDialog(false);
    cell->SetFlags(LandweaveLib::UI::OFN_OVERWRITEPROMPT | LandweaveLib::UI::OFN_PATHMUSTEXIST |
                   LandweaveLib::UI::OFN_ENABLESIZING);
    cell->SetFilter(HxFileBrowsePresenter::ComposeFilter(
        HxFileBrowsePresenter::RasterMapFiles | HxFileBrowsePresenter::NetworkMapFiles |
            HxFileBrowsePresenter::LegendFiles | HxFileBrowsePresenter::Hdf5Files |
            HxFileBrowsePresenter::ExcelFiles | HxFileBrowsePresenter::XmlFiles |
            HxFileBrowsePresenter::AllFiles,
        false));
}
} // namespace

HxExternalFileNamesDlg::HxExternalFileNamesDlg(wxWindow* parent, HxExternalFileNamesPresenter& presenter)
    : wxDialog(parent, IDD, "Export project", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_Presenter(presenter)
{
    // The keyboard's tab order follows the order in which the controls are created: project file,
    // legends folder, grid, then the buttons.
    m_ProjectFile = new HxFileBrowseCtrl("Save project file", HxFileBrowseCtrl::SaveFile,
                                         HxFileBrowseCtrl::AllFilesFilter);
    m_ProjectFile->Create(this, IDC_PROJECT_FILE);
    m_LegendsFolder = new HxDirectoryBrowseCtrl("Choose legend files folder");
    m_LegendsFolder->Create(this, IDC_LEGENDS_FOLDER);
    m_Grid = new wxGrid(this, IDC_GRID, wxDefaultPosition, wxSize(560, 260));
    // The grid starts without rows; Fill adds them once the dialog's data is transferred.
    m_Grid->CreateGrid(0, 3);
    m_Grid->SetColLabelValue(0, "Model block");
    m_Grid->SetColLabelValue(1, "Description");
    m_Grid->SetColLabelValue(2, "File name");
    m_Grid->HideRowLabels();

    auto* fields = new wxFlexGridSizer(2, 6, 6);
    fields->AddGrowableCol(1);
    fields->Add(new wxStaticText(this, wxID_ANY, "Project file:"), 0, wxALIGN_CENTER_VERTICAL);
    fields->Add(m_ProjectFile, 1, wxEXPAND);
    fields->Add(new wxStaticText(this, wxID_ANY, "Legend files folder:"), 0, wxALIGN_CENTER_VERTICAL);
    fields->Add(m_LegendsFolder, 1, wxEXPAND);
    auto* content = new wxBoxSizer(wxVERTICAL);
    content->Add(fields, 0, wxEXPAND | wxBOTTOM, 8);
    content->Add(new wxStaticText(this, wxID_ANY, "Other files:"), 0, wxBOTTOM, 4);
    // The grid alone has a vertical stretch factor, so a taller dialog shows more rows while the
    // two fields above keep their height.
    content->Add(m_Grid, 1, wxEXPAND);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, wxID_OK, "Save"), 0, wxRIGHT, 4);
    buttons->Add(new wxButton(this, IDC_RESET, "Reset"), 0, wxRIGHT, 4);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"));
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(content, 1, wxEXPAND | wxALL, 8);
    all->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    SetSizerAndFit(all);
    Bind(wxEVT_BUTTON, &HxExternalFileNamesDlg::OnReset, this, IDC_RESET);
    Bind(wxEVT_SIZE,
         [this](wxSizeEvent& event)
         {
             // Without Skip the dialog's own size handling would not run and the sizer would not
             // lay out the controls again.
             event.Skip();
             if (m_Grid != nullptr)
                 FitColumns();
         });
}

// Rebuilds the grid in the presenter's row order, section rows included. That order must be kept:
// TransferDataFromWindow sends the cells back by position, and the row Accept reports is used
// directly as a grid row.
void HxExternalFileNamesDlg::Fill()
{
    if (m_Grid->GetNumberRows() > 0)
        m_Grid->DeleteRows(0, m_Grid->GetNumberRows());
    const auto& rows = m_Presenter.GetRows();
    m_Grid->AppendRows(static_cast<int>(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const int r = static_cast<int>(i);
        m_Grid->SetCellValue(r, 0, LandweaveMFCUISDK::ShownText(rows[i].name));
        m_Grid->SetCellValue(r, 1, LandweaveMFCUISDK::ShownText(rows[i].description));
        if (rows[i].section)
            m_Grid->SetCellValue(r, 2, wxString());
        else
        {
            MakeFileCell(*m_Grid, r);
            CGridCellFileSelect::SetText(*m_Grid, r, 2, rows[i].file);
        }
        for (int c = 0; c < 3; ++c)
        {
            // The first two columns are only labels. A file cell is locked too when the presenter
            // marks its row read-only, as for a file that was never set.
            m_Grid->SetReadOnly(r, c, c < 2 || rows[i].readOnly);
            if (rows[i].section)
                m_Grid->SetCellBackgroundColour(r, c, wxColour(224, 224, 224));
        }
    }
    FitColumns();
}

void HxExternalFileNamesDlg::FitColumns()
{
    // Passing false keeps the fitted widths from becoming minimum widths, so the columns can still
    // be made narrower.
    m_Grid->AutoSizeColumns(false);
    // The file column also holds the cells' buttons, and takes the width left over for names chosen
    // later.
    const int used = m_Grid->GetColSize(0) + m_Grid->GetColSize(1);
    // One row height is added as room for the button. With 320 pixels used by the other columns
    // and 150 of text plus 20 for the button, a 560 pixel grid gives this column 240; a 400 pixel
    // grid gives it 170, and the grid scrolls sideways.
    const int withButton = m_Grid->GetColSize(2) + m_Grid->GetDefaultRowSize();
    m_Grid->SetColSize(2, std::max(withButton, m_Grid->GetGridWindow()->GetClientSize().x - used));
}

// Grows the dialog so that long names show, and never shrinks it. It needs the widths set by
// FitColumns, so Fill must have run first.
void HxExternalFileNamesDlg::WidenToColumns()
{
    int columns = 0;
    for (int c = 0; c < m_Grid->GetNumberCols(); ++c)
        columns += m_Grid->GetColSize(c);
    // Around the columns: the dialog's borders and a vertical scroll bar.
    const int around = GetSize().x - m_Grid->GetGridWindow()->GetClientSize().x +
                       wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this);
    // Capped at nine tenths of the display's width. Columns of 800 pixels with 57 around them ask
    // for 857, which a 1920 pixel display allows (up to 1728) but an 800 pixel one cuts to 720.
    const int wanted = std::min(columns + around, wxGetDisplaySize().x * 9 / 10);
    if (wanted <= GetSize().x)
        return;
    SetSize(wanted, GetSize().y);
    CentreOnParent();
}

bool HxExternalFileNamesDlg::TransferDataToWindow()
{
    m_ProjectFile->SetFileName(m_Presenter.GetProjectFile());
    m_LegendsFolder->SetDirectory(m_Presenter.GetLegendsFolder());
    Fill();
    // Reset comes through here as well, so the widening happens only the first time; a size the
    // user has chosen since then is kept.
    if (!m_Widened)
    {
        m_Widened = true;
        WidenToColumns();
    }
    return wxDialog::TransferDataToWindow();
}

// wxWidgets calls this for the Save button, and a false result keeps the dialog open with what the
// user typed.
bool HxExternalFileNamesDlg::TransferDataFromWindow()
{
    // A cell still being edited holds its new text only in the editor; without this step the old
    // name would be checked and exported.
    m_Grid->SaveEditControlValue();
    std::vector<std::string> cells;
    // Section rows are sent too, as empty texts, so that each text's position matches its
    // presenter row.
    for (int r = 0; r < m_Grid->GetNumberRows(); ++r)
        cells.push_back(LandweaveMFCUISDK::PathFromWx(m_Grid->GetCellValue(r, 2)));
    int bad = -1;
    const std::string folder = LandweaveMFCUISDK::PathFromWx(m_LegendsFolder->GetEdit()->GetValue());
    if (!m_Presenter.Accept(m_ProjectFile->GetFileName(), folder, cells, bad))
    {
        // A negative row means that the trouble lies in one of the two fields above the grid, so
        // the focus goes there instead of to a cell.
        if (bad >= 0)
        {
            m_Grid->SetGridCursor(bad, 2);
            m_Grid->MakeCellVisible(bad, 2);
            m_Grid->SetFocus();
        }
        else if (m_ProjectFile->GetFileName().IsNoFile())
            m_ProjectFile->GetEdit()->SetFocus();
        else
            m_LegendsFolder->GetEdit()->SetFocus();
        return false;
    }
    return wxDialog::TransferDataFromWindow();
}

void HxExternalFileNamesDlg::OnReset(wxCommandEvent&)
{
    m_Presenter.Reset();
    TransferDataToWindow();
}

HxErrorFileAlreadyExistsDlg::HxErrorFileAlreadyExistsDlg(wxWindow* parent, const std::string& caption,
                                                         const HxFileName& file)
    : wxDialog(parent, IDD, LandweaveMFCUISDK::ShownText(caption))
{
    auto* content = new wxBoxSizer(wxVERTICAL);
    content->Add(new wxStaticText(this, IDC_MESSAGE,
                                  LandweaveMFCUISDK::ShownText(HxProjectExport::FileExistsText(file))),
                 0, wxALL, 8);
    m_SameForAll = new wxCheckBox(this, IDC_SAME_FOR_ALL, "Use the same answer for all subsequent files");
    content->Add(m_SameForAll, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, IDC_OVERWRITE, "Overwrite"), 0, wxRIGHT, 4);
    buttons->Add(new wxButton(this, IDC_SKIP, "Skip"), 0, wxRIGHT, 4);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Abort"));
    content->Add(buttons, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    SetSizerAndFit(content);
    // The Escape key and the window's close button act like Abort, so leaving the question never
    // counts as overwrite or skip.
    SetEscapeId(wxID_CANCEL);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&)
        {
            // Overwrite and Skip both end with wxID_OK, so the dialog's result does not tell them
            // apart; m_Answer does. Abort runs neither handler and leaves m_Answer at its initial
            // value.
            m_Answer = 0;
            EndModal(wxID_OK);
        },
        IDC_OVERWRITE);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&)
        {
            m_Answer = 1;
            EndModal(wxID_OK);
        },
        IDC_SKIP);
}

HxProjectExport::FileExistsAnswer HxErrorFileAlreadyExistsDlg::GetAnswer() const
{
    // Reads the check box itself, so the dialog object must still exist; EndModal only ends the
    // modal loop and hides it.
    return HxProjectExport::FileExistsAnswer{m_Answer, m_SameForAll->GetValue()};
}
