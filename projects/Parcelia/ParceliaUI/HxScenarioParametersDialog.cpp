/*
 * Shows the duration list and the demand grid and hands the user's changes to m_Parameters. A
 * choice in the list goes through OnDurationChanged to SetDuration and then refills the grid from
 * MakeTable, while a cell edit goes to EditCell with no refill. The constructor binds the
 * parameters first, since the controls take their first state from them.
 */
#include "HxScenarioParametersDialog.h"

#include "HxBCGPGridCtrl.h"
#include "HxPageGrid.h"
#include "HxPageHelp.h"

#include "LandweaveMFCUISDK/HxShownText.h"
#include "LandweaveMFCUISDK/HxUIManager.h"

#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace Parcelia
{

HxScenarioParametersDialog::HxScenarioParametersDialog(wxWindow* parent, HxUIManager* manager,
                                                       const wxString& name)
    : wxPanel(parent, DialogId, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, name), m_Manager(manager)
{
    m_Parameters.Bind(manager != nullptr ? manager->GetModelController() : nullptr);
    m_Duration = new wxChoice(this, IDC_DURATION);
    for (const std::string& choice : HxScenarioParameters::GetDurationChoices())
        m_Duration->Append(LandweaveMFCUISDK::ShownText(choice));
    // A duration outside the list gives -1, which is wxNOT_FOUND and leaves nothing selected.
    m_Duration->SetSelection(m_Parameters.GetDurationEntry());
    m_Duration->Enable(m_Parameters.IsBound());
    m_Grid = new HxBCGPGridCtrl(this);

    auto* duration = new wxBoxSizer(wxHORIZONTAL);
    duration->Add(new wxStaticText(this, IDC_DURATION_LABEL, "Simulation duration:"), 0,
                  wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    duration->Add(m_Duration, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    duration->Add(new wxStaticText(this, IDC_YEARS, "years"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    duration->Add(MakePageHelpButton(this, "ScenarioParametersDialog", IDC_DURATION_LABEL), 0,
                  wxALIGN_CENTER_VERTICAL);
    auto* demand = new wxBoxSizer(wxHORIZONTAL);
    demand->Add(new wxStaticText(this, IDC_DEMAND_LABEL, "Demand for land use services:"), 0,
                wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    demand->Add(MakePageHelpButton(this, "ScenarioParametersDialog", IDC_DEMAND_LABEL), 0,
                wxALIGN_CENTER_VERTICAL);
    auto* root = new wxBoxSizer(wxVERTICAL);
    root->Add(duration, 0, wxALL, 8);
    root->Add(demand, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    root->Add(m_Grid, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    SetSizer(root);
    // Filled before the handlers below are bound, so the first fill cannot be taken for an edit.
    FillGrid();

    m_Duration->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnDurationChanged(); });
    m_Grid->Bind(wxEVT_GRID_CELL_CHANGED,
                 [this](wxGridEvent& event) { OnCellChanged(event.GetRow(), event.GetCol()); });
}

void HxScenarioParametersDialog::FillGrid()
{
    FillPageGrid(*m_Grid, m_Parameters.MakeTable(), m_Manager, nullptr);
    // Unless all three ports are bound, the grid as a whole is locked, whatever single cells
    // allow.
    m_Grid->EnableEditing(m_Parameters.IsBound());
}

void HxScenarioParametersDialog::OnDurationChanged()
{
    const int entry = m_Duration->GetSelection();
    if (entry == wxNOT_FOUND)
        return;
    // Entry 0 is 1 year, so entry 4 sets 5 years, and with bound ports the refilled grid shows 6
    // rows.
    m_Parameters.SetDuration(entry + 1);
    FillGrid();
}

void HxScenarioParametersDialog::OnCellChanged(int row, int col)
{
    if (row < 0 || col < 0 || row >= m_Grid->GetNumberRows() || col >= m_Grid->GetNumberCols())
        return;
    // Row and column go on unshifted: the years are row headers and not a column, so column 0 is
    // the first service.
    m_Parameters.EditCell(row, col, m_Grid->GetItemValue(row, col));
}

} // namespace Parcelia
