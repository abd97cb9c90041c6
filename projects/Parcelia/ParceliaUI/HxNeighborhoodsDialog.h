#pragma once

#include "HxNeighborhoods.h"

#include <wx/panel.h>

class HxUIManager;
class wxCheckBox;
class wxChoice;
class wxSpinButton;
class wxTextCtrl;

namespace Parcelia
{

class HxBCGPGridCtrl;

/// The page "Neighborhoods": "Use neighborhood", the land use whose neighbourhood is shown, its
/// radius (typed or stepped with the spin arrows, 0 to 10), its land-use weight (0 to 100), its
/// weights per distance, and the grid of contributing land uses. The page's own fills put values into
/// the boxes without change events, so they write nothing. Made by the content view with the other
/// pages; window thread only.
class HxNeighborhoodsDialog : public wxPanel
{
public:
    static constexpr int DialogId = 109;
    static constexpr int IDC_USE_NEIGHBORHOOD = 1062;
    static constexpr int IDC_LAND_USE_LABEL = 1027;
    static constexpr int IDC_LAND_USE = 1025;
    static constexpr int IDC_RADIUS_LABEL = 1028;
    static constexpr int IDC_RADIUS = 1029;
    static constexpr int IDC_RADIUS_SPIN = 1026;
    static constexpr int IDC_WEIGHT_LABEL = 1031;
    static constexpr int IDC_WEIGHT = 1032;
    static constexpr int IDC_WEIGHTS_LABEL = 1030;
    static constexpr int IDC_CONTRIBUTING_LABEL = 1059;

    HxNeighborhoodsDialog(wxWindow* parent, HxUIManager* manager,
                          const wxString& name = "NeighborhoodsDialog");

    HxNeighborhoods& GetNeighborhoods() { return m_Neighborhoods; }
    HxBCGPGridCtrl& GetWeightsGrid() { return *m_WeightsGrid; }
    HxBCGPGridCtrl& GetContributingGrid() { return *m_ContributingGrid; }

    /// The handlers, also for tests.
    void OnLandUseChanged();
    void OnRadiusChanged();
    void OnWeightChanged();
    void OnUseNeighborhood();
    void OnWeightsCellChanged(int row, int col);
    void OnContributingCellChanged();
    void FillWeightsGrid();

private:
    /// Puts the chosen land use's radius and weight into their boxes without change events.
    void ShowLandUse();
    void EnableControls(bool on);

    HxUIManager* m_Manager;
    HxNeighborhoods m_Neighborhoods;
    wxCheckBox* m_Use = nullptr;
    wxChoice* m_LandUse = nullptr;
    wxTextCtrl* m_Radius = nullptr;
    wxSpinButton* m_RadiusSpin = nullptr;
    wxTextCtrl* m_Weight = nullptr;
    HxBCGPGridCtrl* m_WeightsGrid = nullptr;
    HxBCGPGridCtrl* m_ContributingGrid = nullptr;
    /// The land-use weight's data-exchange variable.
    double m_WeightValue = 0.0;
};

} // namespace Parcelia
