#pragma once

#include "HxPageTable.h"
#include "HxPortPtr.h"

#include "ParceliaModel/HxParceliaSettings.h"

#include <string>
#include <vector>

namespace Parcelia
{

/// The logic of the scenario parameters page without windows: the run's duration in years, kept as
/// the main settings' end year, and the demand table with one row per simulated year (the start year
/// included) and one column per land-use service. Every change is written at once through the ports.
///
/// The page shows `GetDuration()` + 1 years; a longer demand table keeps its further rows. Entries
/// that the demand lacks show as blank read-only cells and are never written. Without a model
/// controller or a port the grid is empty. Window thread only.
class HxScenarioParameters
{
public:
    static constexpr int MaxDuration = 30;
    /// A demand is a number of 0 or more: the allocation steers the supply towards it.
    static constexpr HxGridRange DemandRange{0.0};

    HxScenarioParameters() = default;
    HxScenarioParameters(const HxScenarioParameters&) = delete;
    HxScenarioParameters& operator=(const HxScenarioParameters&) = delete;

    /// Binds the ports and takes the duration from the main settings.
    void Bind(HxModelController* controller);
    bool IsBound() const { return m_Services && m_Demand && m_MainSettings; }

    /// "1" to "30", the entries of the duration list.
    static std::vector<std::string> GetDurationChoices();
    /// The duration shown: the end year less the start year at binding, then the one chosen last.
    int GetDuration() const { return m_Duration; }
    /// The duration list's entry for the shown duration, or -1 when it has none.
    int GetDurationEntry() const;

    HxPageTable MakeTable() const;
    /// A duration of `years` was chosen: the end year follows, and the demand gets rows of 1.0 up to
    /// `years` + 1 rows (it never loses any).
    void SetDuration(int years);
    /// The demand cell of year row `row` and service `col` was set to `value`: writes that entry when
    /// it lies in `DemandRange`.
    bool EditCell(int row, int col, const HxGridValue& value);

private:
    HxOutputPortPtr<std::vector<HxLandSystemService>> m_Services;
    HxParamInterfacePortPtr<std::vector<std::vector<double>>> m_Demand;
    HxParamInterfacePortPtr<HxMainParceliaSettings> m_MainSettings;
    int m_Duration = 0;
};

} // namespace Parcelia
