/*
 * Connects the table models of the land-system pages to grid controls. Each page binds its model
 * to the manager's model controller, has it make a table and hands that to `FillPageGrid`. On the
 * editable pages a changed cell goes back through `OnCellChanged` to `EditCell`, whose answer may
 * change the cell's highlight. The regression page only shows values: its model's change signal
 * and the window's show event both lead to `FillGrid`.
 */
#include "HxLandSystemTableDialog.h"

#include "HxBCGPGridCtrl.h"
#include "HxPageGrid.h"
#include "HxPageHelp.h"

#include "LandweaveMFCUISDK/HxUIManager.h"

#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace Parcelia
{

// The window id comes from the free function `GetLandSystemTableInfo`, because `m_Tables` does not
// exist yet while the base class is constructed. `Bind` precedes `MakeTable` and `IsBound`, which
// draw on the bound model; the grid can be edited only when the binding holds.
HxLandSystemTableDialog::HxLandSystemTableDialog(wxWindow* parent, HxUIManager* manager,
                                                 HxLandSystemTableKind kind, const wxString& name)
    : wxPanel(parent, GetLandSystemTableInfo(kind).dialogId, wxDefaultPosition, wxDefaultSize,
              wxTAB_TRAVERSAL, name),
      m_Manager(manager), m_Tables(kind)
{
    const HxLandSystemTableInfo& info = m_Tables.GetInfo();
    m_Tables.Bind(manager != nullptr ? manager->GetModelController() : nullptr);
    m_Grid = new HxBCGPGridCtrl(this);
    auto* root = new wxBoxSizer(wxVERTICAL);
    if (info.labelId != 0)
        root->Add(MakeLabelRow(new wxStaticText(this, info.labelId, info.label),
                               MakePageHelpButton(this, info.name, 0)),
                  0, wxEXPAND | wxALL, 8);
    // Under a label row the grid has no top border of its own, since that row already brings 8
    // pixels below it.
    root->Add(m_Grid, 1, wxEXPAND | (info.labelId != 0 ? wxLEFT | wxRIGHT | wxBOTTOM : wxALL), 8);
    SetSizer(root);
    FillPageGrid(*m_Grid, m_Tables.MakeTable(), manager, nullptr);
    m_Grid->EnableEditing(m_Tables.IsBound());
    // Connected after the grid is filled, so cell changes raised during filling are not taken for
    // edits by the user.
    m_Grid->Bind(wxEVT_GRID_CELL_CHANGED,
                 [this](wxGridEvent& event) { OnCellChanged(event.GetRow(), event.GetCol()); });
}

void HxLandSystemTableDialog::OnCellChanged(int row, int col)
{
    if (row < 0 || col < 0 || row >= m_Grid->GetNumberRows() || col >= m_Grid->GetNumberCols())
        return;
    // The event comes after the grid has stored the new value, so reading the cell gives the
    // edited one. An empty `highlighted` leaves the cell's look as it is, while true or false sets
    // it.
    const HxCellEdit edit = m_Tables.EditCell(row, col, m_Grid->GetItemValue(row, col));
    if (edit.highlighted)
        SetCellHighlight(*m_Grid, row, col, *edit.highlighted, m_Manager);
}

HxRegressionParametersDialog::HxRegressionParametersDialog(wxWindow* parent, HxUIManager* manager,
                                                           const wxString& name)
    : wxPanel(parent, DialogId, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, name),
      LandweaveMFCUISDK::HxWxHostWindow(this), m_Manager(manager)
{
    m_Parameters.Bind(manager != nullptr ? manager->GetModelController() : nullptr);
    auto* label = new wxStaticText(this, IDC_SUITABILITY_LABEL, "Suitability regression coefficients:");
    m_Grid = new HxBCGPGridCtrl(this);
    m_Grid->EnableEditing(false);
    // The neighbourhood coefficients and the manual mode are not offered: their controls stay hidden,
    // so the table stays read-only.
    (new wxStaticText(this, IDC_NEIGHBORHOOD_LABEL, "Neighborhood regression coefficients:"))->Hide();
    (new wxButton(this, IDC_LOAD, "Load..."))->Hide();
    (new wxRadioButton(this, IDC_INTERNAL, "Use values from internal regression analysis", wxDefaultPosition,
                       wxDefaultSize, wxRB_GROUP))
        ->Hide();
    (new wxRadioButton(this, IDC_MANUAL, "Manual mode"))->Hide();

    // Only the label row and the grid enter the sizer; the hidden controls take no space.
    auto* root = new wxBoxSizer(wxVERTICAL);
    root->Add(MakeLabelRow(label, MakePageHelpButton(this, "RegressionParametersDialog", 0)), 0,
              wxEXPAND | wxALL, 8);
    root->Add(m_Grid, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    SetSizer(root);

    m_Parameters.m_Changed.connect(sigc::mem_fun(*this, &HxRegressionParametersDialog::FillGrid));
    // `Skip` lets other handlers see the event too. The handler does not ask whether the window is
    // being shown or hidden, so both refill the grid.
    Bind(wxEVT_SHOW,
         [this](wxShowEvent& event)
         {
             event.Skip();
             FillGrid();
         });
    FillGrid();
}

HxRegressionParametersDialog::~HxRegressionParametersDialog() = default;

// Hands the host window's messages to the model, which can then report a change through
// `m_Changed` and so cause a refill on the window thread.
std::intptr_t HxRegressionParametersDialog::HandleMessage(LandweaveLib::HxWindowMessage& message)
{
    m_Parameters.HandleMessage(message);
    return 0;
}

// Makes a new table from the model on each call, so it can be repeated whenever the values may
// have changed.
void HxRegressionParametersDialog::FillGrid()
{
    FillPageGrid(*m_Grid, m_Parameters.MakeTable(), m_Manager, nullptr);
}

} // namespace Parcelia
