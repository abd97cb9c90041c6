/*
 * Shows the ancillary maps in a grid and turns its buttons into calls on `m_Maps`, which does the
 * actual work. `Fill` rebuilds the grid and `m_RowNames` together from `GetRows`, so that both
 * have the same row order and a grid row number can be looked up as a map name. The import and
 * edit handlers ask for properties through the `m_Ask` callback and repeat the question while the
 * outcome is `AskAgain`. `AskMapProperties` has the signature of that callback and runs the modal
 * dialog.
 */
#include "HxAncillaryMapsDlg.h"

#include "HxHostDialogs.h"

#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveMFCUISDK/HxImportMapDlg.h"
#include "LandweaveMFCUISDK/HxShownText.h"

#include <wx/button.h>
#include <wx/grid.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include <algorithm>

namespace UI = LandweaveLib::UI;

HxAncillaryMapsDlg::HxAncillaryMapsDlg(wxWindow* parent, HxAncillaryMaps& maps, AskProperties ask)
    : wxDialog(parent, IDD, "Ancillary maps", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_Maps(maps), m_Ask(std::move(ask))
{
    m_Grid = new wxGrid(this, IDC_GRID, wxDefaultPosition, wxSize(420, 220));
    m_Grid->CreateGrid(0, 2, wxGrid::wxGridSelectRows);
    m_Grid->SetColLabelValue(0, "Name");
    m_Grid->SetColLabelValue(1, "File");
    m_Grid->HideRowLabels();
    m_Grid->EnableEditing(false);
    m_Grid->EnableDragGridSize(false);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, IDC_IMPORT, "&Import map..."), 0, wxRIGHT, 4);
    buttons->Add(new wxButton(this, IDC_EDIT, "&Edit map properties..."), 0, wxRIGHT, 4);
    buttons->Add(new wxButton(this, IDC_REMOVE, "&Remove selected maps"), 0, wxRIGHT, 4);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, wxID_CANCEL, "&Close"));
    auto* content = new wxBoxSizer(wxVERTICAL);
    content->Add(m_Grid, 1, wxEXPAND | wxALL, 8);
    content->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    SetSizerAndFit(content);
    // Enter does nothing: the dialog has no default action.
    SetAffirmativeId(wxID_NONE);
    SetEscapeId(wxID_CANCEL);

    Bind(wxEVT_BUTTON, &HxAncillaryMapsDlg::OnImport, this, IDC_IMPORT);
    Bind(wxEVT_BUTTON, &HxAncillaryMapsDlg::OnEdit, this, IDC_EDIT);
    Bind(wxEVT_BUTTON, &HxAncillaryMapsDlg::OnRemove, this, IDC_REMOVE);
    // `Skip` lets the dialog's own size handling lay out the sizer; without it the grid would not
    // follow the window. `false` keeps the fitted widths from becoming the columns' minimum
    // widths.
    Bind(wxEVT_SIZE,
         [this](wxSizeEvent& event)
         {
             event.Skip();
             if (m_Grid != nullptr)
                 m_Grid->AutoSizeColumns(false);
         });
    Fill();
}

// Must run after whatever may change `GetRows`, since the handlers translate row numbers through
// `m_RowNames`.
void HxAncillaryMapsDlg::Fill()
{
    // The grid is still empty when the constructor makes the first call, so there is nothing to
    // delete then.
    if (m_Grid->GetNumberRows() > 0)
        m_Grid->DeleteRows(0, m_Grid->GetNumberRows());
    m_Grid->AppendRows(static_cast<int>(m_Maps.GetRows().size()));
    m_RowNames.clear();
    int row = 0;
    for (const auto& [name, file] : m_Maps.GetRows())
    {
        m_RowNames.push_back(name);
        m_Grid->SetCellValue(row, 0, LandweaveMFCUISDK::ShownText(name));
        m_Grid->SetCellValue(row, 1, LandweaveMFCUISDK::ShownText(file));
        ++row;
    }
    m_Grid->AutoSizeColumns(false);
}

void HxAncillaryMapsDlg::OnImport(wxCommandEvent&)
{
    // Declared outside the loop, so that after `AskAgain` the question starts from what was
    // entered last.
    MapProperties properties;
    while (m_Ask(*this, "Import map", properties))
    {
        // The inner block ends the busy cursor before the question can be asked again.
        HxAncillaryMaps::Outcome outcome;
        {
            wxBusyCursor wait;
            outcome = m_Maps.Import(properties.name, properties.mapFile, properties.legendFile);
        }
        if (outcome != HxAncillaryMaps::Outcome::AskAgain)
            break;
    }
    Fill();
}

void HxAncillaryMapsDlg::OnEdit(wxCommandEvent&)
{
    // The row to edit is the one with the grid cursor, not the selection, so exactly one map is
    // edited even when several rows are selected.
    const int row = m_Grid->GetGridCursorRow();
    if (row < 0 || row >= static_cast<int>(m_RowNames.size()))
    {
        UI::ShowMessageBox("Please select the map you would like to edit.", std::string(),
                           UI::MB_OK | UI::MB_ICONINFORMATION);
        return;
    }
    // The name the map has now. It stays fixed through the retries while `properties.name` takes
    // each newly entered name.
    const std::string rowName = m_RowNames[static_cast<std::size_t>(row)];
    MapProperties properties;
    properties.name = rowName;
    std::string file;
    if (!m_Maps.GetProperties(rowName, file, properties.legendFile))
        return;
    // The rows hold the maps' names as this machine writes them.
    properties.mapFile = LandweaveLib::File::HxFileName::FromLocalName(file);
    while (m_Ask(*this, "Edit map properties", properties))
    {
        HxAncillaryMaps::Outcome outcome;
        {
            wxBusyCursor wait;
            outcome = m_Maps.Edit(rowName, properties.name, properties.mapFile, properties.legendFile);
        }
        if (outcome != HxAncillaryMaps::Outcome::AskAgain)
            break;
    }
    Fill();
}

void HxAncillaryMapsDlg::OnRemove(wxCommandEvent&)
{
    // The names are collected before `Remove`, because `Fill` renumbers the rows afterwards. An
    // empty list is passed on as well: `Remove` has its own message for it.
    std::vector<std::string> names;
    const wxArrayInt rows = m_Grid->GetSelectedRows();
    std::vector<int> sorted(rows.begin(), rows.end());
    // Sorting puts the names in the order shown, whatever order the rows were selected in.
    std::sort(sorted.begin(), sorted.end());
    for (int row : sorted)
        if (row >= 0 && row < static_cast<int>(m_RowNames.size()))
            names.push_back(m_RowNames[static_cast<std::size_t>(row)]);
    m_Maps.Remove(names);
    Fill();
}

bool HxAncillaryMapsDlg::AskMapProperties(wxWindow& parent, const std::string& title,
                                          MapProperties& properties)
{
    LandweaveMFCUISDK::Dialogs::HxImportMapDlg dialog(&parent);
    // For an import the dialog keeps the title it has by itself.
    if (title != "Import map")
        dialog.m_Title = title;
    dialog.SetMapName(properties.name);
    dialog.SetMapFile(properties.mapFile);
    if (!properties.legendFile.empty())
        dialog.SetLegendFile(LandweaveLib::File::HxFileName::FromLocalName(properties.legendFile));
    if (HxHostDialogs::ShowModal(dialog) != wxID_OK)
        return false;
    // `properties` is written only after OK, so a cancelled dialog leaves the caller's values as
    // they were.
    properties.name = dialog.GetMapName();
    properties.mapFile = dialog.GetMapFile();
    properties.legendFile = dialog.GetLegendFile().GetNative();
    return true;
}
