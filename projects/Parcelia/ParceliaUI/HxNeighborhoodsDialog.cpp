/*
 * Builds the neighbourhoods page and passes the user's changes to its HxNeighborhoods member,
 * which does the checking and writing for everything but the text of the land-use weight, where a
 * validator comes first. The constructor binds the model, creates and lays out the controls, fills
 * them and only then connects the events. After that each event runs one handler, which hands the
 * new value on and refreshes the controls that depend on it. The chosen land use decides what the
 * radius box, the weight box and the weights grid show, while the contributing grid covers all
 * land systems at once.
 */
#include "HxNeighborhoodsDialog.h"

#include "HxBCGPGridCtrl.h"
#include "HxPageGrid.h"
#include "HxPageHelp.h"

#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveMFCUISDK/HxNumberValidation.h"
#include "LandweaveMFCUISDK/HxNumberValidator.h"
#include "LandweaveMFCUISDK/HxShownText.h"
#include "LandweaveMFCUISDK/HxUIManager.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace Parcelia
{

namespace
{

// The radius box has no validator to explain a refusal, so the message from SetRadiusText is shown
// here.
void ShowRadiusRefusal(const std::string& message)
{
    LandweaveLib::UI::ShowMessageBox(message, std::string(), LandweaveLib::UI::MB_OK);
}

// The caller must add the returned sizer to another sizer, which then owns it.
wxSizer* Row(std::initializer_list<wxWindow*> controls)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    for (wxWindow* control : controls)
        row->Add(control, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    return row;
}

} // namespace

HxNeighborhoodsDialog::HxNeighborhoodsDialog(wxWindow* parent, HxUIManager* manager, const wxString& name)
    : wxPanel(parent, DialogId, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, name), m_Manager(manager)
{
    // Comes before the controls because their contents are read from it below. Without a manager
    // the page is still built, but it stays empty and disabled.
    m_Neighborhoods.Bind(manager != nullptr ? manager->GetModelController() : nullptr);

    m_Use = new wxCheckBox(this, IDC_USE_NEIGHBORHOOD, "Use neighborhood");
    m_LandUse = new wxChoice(this, IDC_LAND_USE, wxDefaultPosition, wxSize(160, -1));
    m_Radius = new wxTextCtrl(this, IDC_RADIUS, wxEmptyString, wxDefaultPosition, wxSize(60, -1));
    m_RadiusSpin = new wxSpinButton(this, IDC_RADIUS_SPIN, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL);
    // The same limit that SetRadiusText checks, so the arrows cannot produce a radius that is
    // refused.
    m_RadiusSpin->SetRange(0, HxNeighborhoods::MaxRadius);
    m_Weight = new wxTextCtrl(this, IDC_WEIGHT, wxEmptyString, wxDefaultPosition, wxSize(80, -1));
    // The validator writes the accepted number into m_WeightValue, where OnWeightChanged picks it
    // up.
    m_Weight->SetValidator(
        LandweaveMFCUISDK::HxNumberValidator(&m_WeightValue, 0.0, HxNeighborhoods::MaxWeight));
    m_WeightsGrid = new HxBCGPGridCtrl(this);
    m_ContributingGrid = new HxBCGPGridCtrl(this);

    const auto help = [this](int control)
    {
        return MakePageHelpButton(this, "NeighborhoodsDialog", control);
    };
    auto* root = new wxBoxSizer(wxVERTICAL);
    root->Add(Row({m_Use, help(IDC_USE_NEIGHBORHOOD)}), 0, wxALL, 8);
    // The labels share one column, so the boxes line up.
    auto* fields = new wxFlexGridSizer(2, 6, 8);
    fields->Add(new wxStaticText(this, IDC_LAND_USE_LABEL, "Land use:"), 0, wxALIGN_CENTER_VERTICAL);
    fields->Add(Row({m_LandUse, help(IDC_LAND_USE_LABEL)}));
    fields->Add(new wxStaticText(this, IDC_RADIUS_LABEL, "Radius:"), 0, wxALIGN_CENTER_VERTICAL);
    fields->Add(Row({m_Radius, m_RadiusSpin, help(IDC_RADIUS_LABEL)}));
    fields->Add(new wxStaticText(this, IDC_WEIGHT_LABEL, "Land use weight:"), 0, wxALIGN_CENTER_VERTICAL);
    fields->Add(Row({m_Weight, help(IDC_WEIGHT_LABEL)}));
    root->Add(fields, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
    auto* weightsRow = new wxBoxSizer(wxHORIZONTAL);
    weightsRow->Add(new wxStaticText(this, IDC_WEIGHTS_LABEL, "Neighborhood weights:"), 0,
                    wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    weightsRow->Add(help(IDC_WEIGHTS_LABEL), 0, wxALIGN_CENTER_VERTICAL);
    root->Add(weightsRow, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    root->Add(m_WeightsGrid, 1, wxEXPAND | wxALL, 8);
    root->Add(new wxStaticText(this, IDC_CONTRIBUTING_LABEL, "Contributing land uses:"), 0, wxLEFT | wxRIGHT,
              8);
    root->Add(m_ContributingGrid, 1, wxEXPAND | wxALL, 8);
    SetSizer(root);

    // Entries are appended in model order, so a position in the choice is the land use index. An
    // index of -1 leaves the choice without a selection.
    for (const std::string& landSystem : m_Neighborhoods.GetLandSystems())
        m_LandUse->Append(LandweaveMFCUISDK::ShownText(landSystem));
    m_LandUse->SetSelection(m_Neighborhoods.GetLandUse());
    ShowLandUse();
    FillWeightsGrid();
    // Filled only here, since its contents do not depend on the chosen land use.
    FillPageGrid(*m_ContributingGrid, m_Neighborhoods.MakeContributingTable(), manager, nullptr);
    m_Use->SetValue(m_Neighborhoods.IsUsed());
    EnableControls(m_Use->GetValue());
    // The check box is left out of EnableControls and depends on CanEdit alone; otherwise
    // switching it off would leave no way to switch it on again.
    m_Use->Enable(m_Neighborhoods.CanEdit());

    // Connected after the first fill, so nothing done above reaches the handlers.
    m_Use->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnUseNeighborhood(); });
    m_LandUse->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnLandUseChanged(); });
    m_Radius->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnRadiusChanged(); });
    m_Weight->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnWeightChanged(); });
    // SetValue raises a text event, unlike ChangeValue, so a step of the arrows goes through
    // OnRadiusChanged exactly like typing.
    m_RadiusSpin->Bind(wxEVT_SPIN, [this](wxSpinEvent& event)
                       { m_Radius->SetValue(wxString::Format("%d", event.GetPosition())); });
    m_WeightsGrid->Bind(wxEVT_GRID_CELL_CHANGED,
                        [this](wxGridEvent& event) { OnWeightsCellChanged(event.GetRow(), event.GetCol()); });
    m_ContributingGrid->Bind(wxEVT_GRID_CELL_CHANGED, [this](wxGridEvent&) { OnContributingCellChanged(); });
}

void HxNeighborhoodsDialog::ShowLandUse()
{
    const int radius = m_Neighborhoods.GetRadius();
    const std::optional<double> weight = m_Neighborhoods.GetWeight();
    const bool chosen = m_Neighborhoods.GetLandUse() >= 0;
    // The box is blank without a chosen land use, whereas a land use without weights shows 0.
    m_Radius->ChangeValue(chosen ? wxString::Format("%d", radius) : wxString());
    m_RadiusSpin->SetValue(radius);
    // Kept in step with the box, so the variable does not hold the weight of the land use shown
    // before.
    m_WeightValue = weight.value_or(0.0);
    m_Weight->ChangeValue(
        weight ? LandweaveMFCUISDK::ShownText(LandweaveMFCUISDK::NumberValidation::FormatNumber(*weight))
               : wxString());
}

// The controls need both the option switched on and a model that can be edited; the argument alone
// cannot enable them.
void HxNeighborhoodsDialog::EnableControls(bool on)
{
    const bool enable = on && m_Neighborhoods.CanEdit();
    for (wxWindow* control : std::initializer_list<wxWindow*>{m_RadiusSpin, m_Radius, m_LandUse, m_Weight,
                                                              m_WeightsGrid, m_ContributingGrid})
        control->Enable(enable);
}

void HxNeighborhoodsDialog::FillWeightsGrid()
{
    FillPageGrid(*m_WeightsGrid, m_Neighborhoods.MakeWeightsTable(), m_Manager, nullptr);
}

void HxNeighborhoodsDialog::OnLandUseChanged()
{
    // The choice must change first, because both refreshes below read the chosen land use.
    m_Neighborhoods.SetLandUse(m_LandUse->GetSelection());
    FillWeightsGrid();
    ShowLandUse();
}

// Runs on every change of the text. A refused text stays in the box, while the stored radius, the
// arrows and the grid keep their last accepted state.
void HxNeighborhoodsDialog::OnRadiusChanged()
{
    const std::string message = m_Neighborhoods.SetRadiusText(m_Radius->GetValue().utf8_string());
    if (!message.empty())
    {
        ShowRadiusRefusal(message);
        return;
    }
    // The next arrow step then starts from the typed radius: after typing 4, one step up gives 5.
    m_RadiusSpin->SetValue(m_Neighborhoods.GetRadius());
    FillWeightsGrid();
}

void HxNeighborhoodsDialog::OnWeightChanged()
{
    // The validator tells the user why a text is refused; a refused weight is not written.
    if (!m_Weight->GetValidator()->Validate(this) || !m_Weight->GetValidator()->TransferFromWindow())
        return;
    // TransferFromWindow has just filled the variable. SetWeight still writes nothing when the
    // chosen land use has no weight entry.
    m_Neighborhoods.SetWeight(m_WeightValue);
}

// Switching the option off disables the controls and changes the setting, but leaves the stored
// weights and contributors as they are.
void HxNeighborhoodsDialog::OnUseNeighborhood()
{
    EnableControls(m_Use->GetValue());
    m_Neighborhoods.SetUsed(m_Use->GetValue());
}

void HxNeighborhoodsDialog::OnWeightsCellChanged(int row, int col)
{
    // Column 0 only names the distance, so just column 1 carries a weight. The grid row is passed
    // on unchanged, row 0 being distance 1.
    if (col == 1 && row >= 0 && row < m_WeightsGrid->GetNumberRows())
        m_Neighborhoods.EditWeight(row, m_WeightsGrid->GetItemValue(row, col));
}

// Rereads the whole grid after each click and turns it from checked rows per column into checked
// columns per row. If column 0 has row 1 checked and column 2 has rows 1 and 2, row 1 becomes 0, 2
// and row 2 becomes 2.
void HxNeighborhoodsDialog::OnContributingCellChanged()
{
    // Sized by the grid's rows, so a row without any check still passes an empty list and its
    // former contributors are cleared.
    std::vector<std::vector<int>> checked(static_cast<std::size_t>(m_ContributingGrid->GetNumberRows()));
    for (int col = 0; col < m_ContributingGrid->GetNumberCols(); ++col)
        for (int row : CheckedRows(*m_ContributingGrid, col))
            checked[static_cast<std::size_t>(row)].push_back(col);
    m_Neighborhoods.SetContributing(checked);
}

} // namespace Parcelia
