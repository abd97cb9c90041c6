/*
 * Shows the last fit as a grid and passes what the user does on to m_Selection, which holds the
 * state and does the work. Buttons, the land-use choice and the check boxes call m_Selection; its
 * m_Changed signal comes back to RebuildGrid, which reads everything again and refills the grid
 * and the AUC text. The grid is therefore only a view, and an edit lasts only once m_Selection has
 * it. Messages of the host window also go to m_Selection.
 */
#include "HxParameterSelectionDialog.h"

#include "HxPageHelp.h"

#include "HxBCGPGridCtrl.h"
#include "HxParceliaUIManager.h"
#include "HxPushUIChanges.h"
#include "HxWorkingDialog.h"

#include "LandweaveMFCUISDK/HxShownText.h"
#include "LandweaveMFCUISDK/HxUIManager.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace Parcelia
{

namespace
{

// A missing significance becomes the text "N/A", so cells of that column hold either a number or a
// string.
HxGridValue SignificanceValue(const std::optional<double>& significance)
{
    return significance ? HxGridValue(*significance) : HxGridValue(std::string("N/A"));
}

} // namespace

HxParameterSelectionDialog::HxParameterSelectionDialog(wxWindow* parent, HxUIManager* manager,
                                                       const wxString& name)
    : wxPanel(parent, DialogId, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, name),
      LandweaveMFCUISDK::HxWxHostWindow(this), m_Selection(*this, HxParceliaUIManager::CurrentSampleOf(manager), HxWorkingDialog::Run)
{
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(new wxStaticText(this, IDC_LAND_USE_LABEL, "Land use:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
             8);
    m_LandUse = new wxChoice(this, IDC_LAND_USE, wxDefaultPosition, wxSize(200, -1));
    top->Add(m_LandUse, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    top->Add(MakePageHelpButton(this, "ParameterSelectionDialog", IDC_LAND_USE), 0, wxALIGN_CENTER_VERTICAL);
    auto* statistics = new wxButton(this, IDC_CALCULATE_STATISTICS, "Calculate statistics");
    statistics->Hide();
    m_Grid = new HxBCGPGridCtrl(this);
    m_Grid->SetRowLabelSize(0);
    m_Auc = new wxStaticText(this, IDC_AUC, "AUC: N/A");
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, IDC_CALCULATE_COEFFICIENTS, "Calculate coefficients"), 0, wxRIGHT, 8);
    buttons->Add(new wxButton(this, IDC_USE_PARAMETERS, "Use these parameters"), 0);

    auto* root = new wxBoxSizer(wxVERTICAL);
    root->Add(top, 0, wxALL, 8);
    root->Add(m_Grid, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);
    root->Add(m_Auc, 0, wxALL, 8);
    root->Add(buttons, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
    SetSizer(root);

    // Without a manager both calls get a null controller; the push function then returns at once
    // when called.
    m_Selection.Bind(manager != nullptr ? manager->GetModelController() : nullptr);
    m_Selection.m_ProcessUIChanges =
        PushUIChangesOfHostEngine(manager != nullptr ? manager->GetModelController() : nullptr);
    // Entries are appended in the order of GetLandSystems, so a position in the choice is the
    // index that SetLandUseIndex gets.
    for (const std::string& landSystem : m_Selection.GetLandSystems())
        m_LandUse->Append(LandweaveMFCUISDK::ShownText(landSystem));
    // Selecting in code sends no wxEVT_CHOICE, so this line does not call SetLandUseIndex.
    if (m_LandUse->GetCount() > 0)
        m_LandUse->SetSelection(0);
    // Changes fired during the binding above do not reach the page, so the first fill is an
    // explicit call.
    m_Selection.m_Changed.connect(sigc::mem_fun(*this, &HxParameterSelectionDialog::RebuildGrid));
    RebuildGrid();

    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { m_Selection.CalculateCoefficients(); },
        IDC_CALCULATE_COEFFICIENTS);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { m_Selection.UseTheseParameters(); }, IDC_USE_PARAMETERS);
    m_LandUse->Bind(wxEVT_CHOICE,
                    [this](wxCommandEvent&) { m_Selection.SetLandUseIndex(m_LandUse->GetSelection()); });
    // Skip lets other handlers see the event too. Hiding the page also arrives here and must not
    // count as a visit.
    Bind(wxEVT_SHOW,
         [this](wxShowEvent& event)
         {
             event.Skip();
             if (event.IsShown())
                 m_Selection.OnShowPage();
         });
    m_Grid->Bind(wxEVT_GRID_CELL_CHANGED,
                 [this](wxGridEvent& event)
                 {
                     // Only the check boxes matter: column 0, from row 1 on, since row 0 is the
                     // constant.
                     if (event.GetCol() != 0 || event.GetRow() < 1)
                         return;
                     const HxGridValue& value = m_Grid->GetItemValue(event.GetRow(), 0);
                     // get_if gives null when the cell holds something other than a bool; that
                     // counts as unchecked below.
                     const bool* checked = std::get_if<bool>(&value);
                     // The selection fires its change, which rebuilds the grid: not from inside the
                     // grid's own event.
                     const std::size_t row = static_cast<std::size_t>(event.GetRow() - 1);
                     // Row and state are copied into the deferred call because the event no longer
                     // exists when it runs. Grid row 3, for example, arrives as layer 2.
                     const bool on = checked && *checked;
                     CallAfter([this, row, on] { m_Selection.SetLayerChecked(row, on); });
                 });
}

HxParameterSelectionDialog::~HxParameterSelectionDialog() = default;

std::intptr_t HxParameterSelectionDialog::HandleMessage(LandweaveLib::HxWindowMessage& message)
{
    m_Selection.HandleMessage(message);
    return 0;
}

// Refills the grid from m_Selection in full: the rows are dropped and appended anew, while the
// columns stay. Row 0 is the constant and layer c sits in row c + 1, the same shift that the cell
// handler undoes.
void HxParameterSelectionDialog::RebuildGrid()
{
    const std::vector<HxParameterSelection::Row> rows = m_Selection.GetRows();
    m_Grid->ClearGrid();
    if (m_Grid->GetNumberRows() > 0)
        m_Grid->DeleteRows(0, m_Grid->GetNumberRows());
    // Columns are made on the first call only, so later rebuilds do not set labels and starting
    // widths again.
    if (m_Grid->GetNumberCols() == 0)
    {
        m_Grid->AppendCols(4);
        m_Grid->SetColLabelValue(0, "");
        m_Grid->SetColLabelValue(1, "Suitability layer");
        m_Grid->SetColLabelValue(2, "Parameter");
        m_Grid->SetColLabelValue(3, "Significance");
        m_Grid->SetColSize(0, 25);
        for (int col = 1; col < 4; ++col)
            m_Grid->SetColSize(col, 100);
    }
    // The grid has no rows at this point, so 5 layers give exactly 6 rows, one of them for the
    // constant.
    m_Grid->AppendRows(static_cast<int>(rows.size()) + 1);
    m_Grid->SetItemValue(0, 1, std::string("Constant"));
    m_Grid->SetItemValue(0, 2, m_Selection.GetConstant());
    m_Grid->SetItemValue(0, 3, SignificanceValue(m_Selection.GetConstantSignificance()));
    // The constant is part of every fit shown here and cannot be switched off, so its check-box
    // column is locked as well.
    for (int col = 0; col < 4; ++col)
        m_Grid->SetReadOnly(0, col);
    for (std::size_t c = 0; c < rows.size(); ++c)
    {
        const int row = static_cast<int>(c) + 1;
        m_Grid->SetItemValue(row, 0, rows[c].checked);
        m_Grid->SetItemValue(row, 1, rows[c].name);
        m_Grid->SetItemValue(row, 2, rows[c].coefficient);
        m_Grid->SetItemValue(row, 3, SignificanceValue(rows[c].significance));
        // Starts at column 1 so that the layer's check box stays editable; name, coefficient and
        // significance are results.
        for (int col = 1; col < 4; ++col)
            m_Grid->SetReadOnly(row, col);
    }
    m_Auc->SetLabel(LandweaveMFCUISDK::ShownText(m_Selection.GetAucText()));
    m_Grid->FitColumnsToWidth();
    m_Grid->ForceRefresh();
    Layout();
}

} // namespace Parcelia
