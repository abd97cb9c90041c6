#pragma once

#include "HxScenarioParameters.h"

#include <wx/panel.h>

class HxUIManager;
class wxChoice;

namespace Parcelia
{

class HxBCGPGridCtrl;

/// The page "Scenario parameters": the run's duration, chosen from 1 to 30 years, and the yearly
/// demand for every land-use service. Made by the content view with the other pages; window thread
/// only.
class HxScenarioParametersDialog : public wxPanel
{
public:
    static constexpr int DialogId = 111;
    static constexpr int IDC_DURATION_LABEL = 1035;
    static constexpr int IDC_DURATION = 1052;
    static constexpr int IDC_YEARS = 1034;
    static constexpr int IDC_DEMAND_LABEL = 1037;

    HxScenarioParametersDialog(wxWindow* parent, HxUIManager* manager,
                               const wxString& name = "ScenarioParametersDialog");

    HxScenarioParameters& GetParameters() { return m_Parameters; }
    HxBCGPGridCtrl& GetGrid() { return *m_Grid; }
    wxChoice& GetDurationList() { return *m_Duration; }

    /// The handlers, also for tests.
    void OnDurationChanged();
    void OnCellChanged(int row, int col);
    void FillGrid();

private:
    HxUIManager* m_Manager;
    HxScenarioParameters m_Parameters;
    wxChoice* m_Duration = nullptr;
    HxBCGPGridCtrl* m_Grid = nullptr;
};

} // namespace Parcelia
