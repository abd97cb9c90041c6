/*
 * Shows a property map in a modal two-column grid and writes edits back into it. Loading the
 * library registers a creator with the base class, so layers get the dialog without naming this
 * class. DoModal builds the rows from m_Properties, and each accepted cell change goes through
 * HxPropertiesTable::CommitEdit into the same map while the dialog is still open.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxPropertiesDlg.h"

#include "LandweaveMFCUISDK/HxDialogParent.h"
#include "LandweaveMFCUISDK/HxShownText.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/grid.h>
#include <wx/sizer.h>

namespace
{
// Layers get this dialog from the library once it is loaded.
const bool g_Registered = []
{
    HxPropertiesDlgBase::SetCreator([]
                                    { return std::unique_ptr<HxPropertiesDlgBase>(new HxPropertiesDlg()); });
    return true;
}();
} // namespace

HxPropertiesDlg::HxPropertiesDlg() = default;

HxPropertiesDlg::~HxPropertiesDlg() = default;

int HxPropertiesDlg::DoModal()
{
    // Over the window the user works in, as a dialog without parent has no place of its own.
    wxDialog dialog(LandweaveMFCUISDK::DialogParent(), wxID_ANY, LandweaveMFCUISDK::ShownText("Properties"),
                    wxDefaultPosition, wxSize(360, 420), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER,
                    WindowName);
    // The rows are copies of the map's texts, so the grid never points into m_Properties.
    const std::vector<HxPropertiesTable::Row> rows = HxPropertiesTable::BuildRows(m_Properties, m_Editable);
    auto* grid = new wxGrid(&dialog, GridId);
    grid->CreateGrid(static_cast<int>(rows.size()), 2);
    grid->SetColLabelValue(0, "Property");
    grid->SetColLabelValue(1, "Value");
    grid->SetRowLabelSize(0);
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        const int row = static_cast<int>(i);
        grid->SetCellValue(row, 0, LandweaveMFCUISDK::ShownText(rows[i].name));
        grid->SetReadOnly(row, 0, true);
        grid->SetCellValue(row, 1, LandweaveMFCUISDK::ShownText(rows[i].value));
        grid->SetReadOnly(row, 1, rows[i].readOnly);
    }
    grid->AutoSizeColumn(0);
    grid->SetColSize(1, 200);
    grid->Bind(wxEVT_GRID_CELL_CHANGED,
               [this, grid](wxGridEvent& event)
               {
                   // Column 0 is read-only, so its text still serves as the key under which
                   // CommitEdit finds the property.
                   const int row = event.GetRow();
                   HxPropertiesTable::CommitEdit(m_Properties, m_Editable,
                                                 grid->GetCellValue(row, 0).ToStdString(wxConvUTF8),
                                                 grid->GetCellValue(row, 1).ToStdString(wxConvUTF8));
                   event.Skip();
               });
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 1, wxEXPAND | wxALL, 8);
    sizer->Add(dialog.CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
    dialog.SetSizer(sizer);
    dialog.CentreOnParent();

    // The dialog lives on this stack frame, so m_Window may point to it only while ShowModal runs.
    m_Window = &dialog;
    const int answer = dialog.ShowModal();
    m_Window = nullptr;
    // Every answer other than OK gives 2, closing the window included.
    return answer == wxID_OK ? 1 : 2;
}
