#pragma once

#include "LandweaveMFCUISDK/HxRegionalIndicators.h"
#include "LandweaveSDK/HxModelController.h"

#include <sigc++/connection.h>

#include <vector>

class wxChoice;
class wxListCtrl;

/// A base for a model user interface that lists an indicator per region: a combo box chooses the
/// indicator, a two-column report list shows each region's name and value. The derived class makes
/// the two controls and sets `m_IndicatorCombo` and `m_RegionList`, adds indicators (owned from then
/// on), calls `SetupRegionalIndicators`, and connects `OnRegionalIndicatorChanged` to the model
/// controller's window-thread step signal (`ConnectToStepSignal`), so that the list is refilled after
/// every pass, on the window thread. Window thread only.
class HxRegionalIndicatorManager
{
public:
    HxRegionalIndicatorManager() = default;
    HxRegionalIndicatorManager(const HxRegionalIndicatorManager&) = delete;
    HxRegionalIndicatorManager& operator=(const HxRegionalIndicatorManager&) = delete;
    virtual ~HxRegionalIndicatorManager();

protected:
    /// Fills the combo box with the indicators' names, selects the first, makes the columns "Region"
    /// and "???" and fills the list.
    void SetupRegionalIndicators();
    /// Refills the list for the chosen indicator; nothing when none is chosen.
    void DoIndicatorComboChanged();
    void OnRegionalIndicatorChanged(boost::posix_time::ptime, HxModelController::ComputationPhase);
    /// Connects `OnRegionalIndicatorChanged` to `controller`'s window-thread step signal, until the
    /// manager is destroyed; the controller must outlive the connection or be disconnected first.
    void ConnectToStepSignal(HxModelController& controller);

    std::vector<HxRegionalIndicator*> m_Indicators;
    wxChoice* m_IndicatorCombo = nullptr;
    wxListCtrl* m_RegionList = nullptr;

private:
    sigc::connection m_StepConnection;
};
