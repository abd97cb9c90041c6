#pragma once

#include "HxPageTable.h"
#include "HxPortPtr.h"

#include "ParceliaModel/HxParceliaSettings.h"

#include <sigc++/signal.h>

#include <optional>
#include <string>
#include <vector>

namespace Parcelia
{

enum class HxLandSystemTableKind
{
    Services,
    Order,
    Resistance,
    Matrix
};

/// What tells the four land-system table pages apart. `labelId` is 0 and `label` and `helpId` empty
/// on the services page, which has only its grid.
struct HxLandSystemTableInfo
{
    HxLandSystemTableKind kind;
    const char* name;
    int dialogId;
    int labelId;
    const char* label;
    const char* helpId;
};

const HxLandSystemTableInfo& GetLandSystemTableInfo(HxLandSystemTableKind kind);

/// The numbers the editable cells of a page take: amounts of services of 0 or more, a conversion
/// order of any whole number, a resistance from 0 (converted easily) to 1 (never converted), and
/// matrix entries of 0 or more (0 forbids, 1 allows, higher numbers name area restrictions).
HxGridRange GetLandSystemTableRange(HxLandSystemTableKind kind);

/// What an edited cell came to: whether the entry was written, and the cell's highlight afterwards
/// (none where the page highlights nothing).
struct HxCellEdit
{
    bool written = false;
    std::optional<bool> highlighted;
};

/// The logic of the land-system table pages without windows: the services each land system gives
/// (`LUSOrder`), the conversion order (`LUSConversion`), the conversion resistance
/// (`ElasticityParameters`) and the conversion matrix (`ConversionMatrix`), one row per land system.
/// A cell edit writes the one entry at once through the parameter's port.
///
/// Entries that a parameter lacks (rows shorter than the services or land systems) show as blank
/// read-only cells and are never written. Without a model controller or a port the grid is empty.
/// Window thread only.
class HxLandSystemTables
{
public:
    explicit HxLandSystemTables(HxLandSystemTableKind kind) : m_Info(GetLandSystemTableInfo(kind)) {}
    HxLandSystemTables(const HxLandSystemTables&) = delete;
    HxLandSystemTables& operator=(const HxLandSystemTables&) = delete;

    void Bind(HxModelController* controller);
    bool IsBound() const;
    const HxLandSystemTableInfo& GetInfo() const { return m_Info; }

    HxPageTable MakeTable() const;
    /// The cell (`row`, `col`) was set to `value` in the grid: writes that entry when the page's range
    /// takes it.
    HxCellEdit EditCell(int row, int col, const HxGridValue& value);

private:
    const HxLandSystemTableInfo& m_Info;
    HxOutputPortPtr<std::vector<std::string>> m_LandSystems;
    HxOutputPortPtr<std::vector<HxLandSystemService>> m_Services;
    HxParamInterfacePortPtr<std::vector<std::vector<double>>> m_LUSOrder;
    HxParamInterfacePortPtr<std::vector<std::vector<int>>> m_LUSConversion;
    HxParamInterfacePortPtr<std::vector<double>> m_Elasticity;
    HxParamInterfacePortPtr<std::vector<std::vector<int>>> m_ConversionMatrix;
};

/// The logic of the regression-parameters page without windows: the suitability regression
/// coefficients of every land system, read-only, a column for the constant and one per suitability
/// layer, non-zero coefficients highlighted.
///
/// The page shows the parameters afresh whenever it is shown and whenever the list of suitability
/// layers changes: that change may be fired on the simulation worker and reaches the page as
/// `LayersChangedMessage` of its host window (`HandleMessage` on the window thread).
class HxRegressionParameters
{
public:
    static constexpr unsigned LayersChangedMessage = LandweaveLib::WM_APP + 117;

    /// `window` receives the layers' changes and must outlive this object.
    explicit HxRegressionParameters(LandweaveLib::HxHostWindow& window) : m_Signals(window) {}
    ~HxRegressionParameters() { m_Signals.Cut(); }

    void Bind(HxModelController* controller);
    bool IsBound() const { return m_LandSystems && m_SuitabilityLayers && m_Regression; }
    HxPageTable MakeTable() const;

    /// Answers whether the message was the page's; fires `m_Changed` for a change of the layers.
    bool HandleMessage(LandweaveLib::HxWindowMessage& message);
    /// The page refills its grid.
    sigc::signal<void> m_Changed;

private:
    HxPortSignals m_Signals;
    HxParamInterfacePortPtr<std::vector<HxSuitabilityLayer>> m_SuitabilityLayers;
    HxOutputPortPtr<std::vector<std::string>> m_LandSystems;
    HxParamInterfacePortPtr<std::vector<std::vector<double>>> m_Regression;
    HxParamInterfacePortPtr<std::vector<std::vector<double>>> m_NeighborhoodRegression;
};

} // namespace Parcelia
