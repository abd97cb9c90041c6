#pragma once

#include "HxPageTable.h"
#include "HxPortPtr.h"

#include "ParceliaModel/HxParceliaSettings.h"

#include <string>
#include <vector>

namespace Parcelia
{

enum class HxLayerListKind
{
    Suitability,
    Exclusion,
    AreaRestriction
};

/// What tells the three layer-list pages apart.
struct HxLayerListInfo
{
    HxLayerListKind kind;
    const char* name;
    int dialogId;
    const char* label;
    int addId;
    const char* addText;
    int removeId;
    const char* helpId;
    const char* portName;
    const char* windowIdPrefix;
    const char* titlePrefix;
    /// Whether an added layer's file names are brought to their normal form.
    bool normalise;
};

const HxLayerListInfo& GetLayerListInfo(HxLayerListKind kind);

/// What the pages call the land-system block's external file described `description` (as the block
/// lists its files): "Initial land use map", the exclusion page's "Normal region map (no
/// exclusions)" for the region map, a layer's name with its page ("Elevation (Suitability
/// layers)") and "Legend of " before that for a layer's legend. Layers are named as `controller`'s
/// block holds them now; a file that no page shows keeps its description.
std::string DescribeBlockFile(HxModelController* controller, const std::string& description);

/// One layer of any of the three lists.
struct HxLayerRecord
{
    std::string name;
    LandweaveLib::File::HxFileName file;
    LandweaveLib::File::HxFileName legend;
};

/// The logic of a layer-list page without windows: the model block's list of suitability, exclusion
/// or area restriction layers as a grid, adding and removing layers, and (exclusion page) the layer
/// in use. Every change is written at once through the interface ports; the suitability page keeps
/// the regression parameters at one coefficient per layer after the constant.
///
/// Without a model controller, or with a port missing, the page shows its header only and changes
/// nothing. Window thread only.
class HxLayerLists
{
public:
    explicit HxLayerLists(HxLayerListKind kind) : m_Info(GetLayerListInfo(kind)) {}
    HxLayerLists(const HxLayerLists&) = delete;
    HxLayerLists& operator=(const HxLayerLists&) = delete;

    /// Binds the page's ports in `controller`'s model block; nothing without a controller.
    void Bind(HxModelController* controller);
    /// Whether the list's port is bound (and, on the exclusion page, the chosen layer's).
    bool IsBound() const;
    /// The bound ports whose values the grid shows: the list's and, on the exclusion page, the
    /// chosen layer's.
    std::vector<HxInterfacePortBase*> GetShownPorts() const;
    const HxLayerListInfo& GetInfo() const { return m_Info; }

    std::vector<HxLayerRecord> GetLayers() const;
    /// The grid row of layer 0: 1 on the exclusion page, below "Normal region map (no exclusions)".
    int GetFirstLayerRow() const { return m_Info.kind == HxLayerListKind::Exclusion ? 1 : 0; }
    /// The grid: the first column's check box or radio item, the names, files and "Show" cells.
    HxPageTable MakeTable() const;

    /// Appends `layer` as the import dialog gave it (normalised on the suitability and area
    /// restriction pages); the suitability page first gives every regression row one more
    /// coefficient 0.0. False, changing nothing, while unbound.
    bool AddLayer(HxLayerRecord layer);
    /// Removes the layers of the checked grid rows (suitability, area restriction) and, on the
    /// suitability page, their coefficients from every regression row that has them. The lists are
    /// written even when no row is checked.
    void RemoveChecked(const std::vector<int>& checkedRows);
    /// Exclusion page: removes the layer of grid row `row`; row 0 and rows without a layer remove
    /// nothing (false). The chosen layer follows: it becomes none when it was removed and moves up
    /// when a layer before it was.
    bool RemoveRow(int row);
    /// Exclusion page: the radio item of grid row `row` was chosen; row 0 chooses no exclusion.
    void ChooseRow(int row);
    /// Exclusion page: the grid row whose radio item is chosen, or -1 for none.
    int GetChosenRow() const;

private:
    void EditLayers(const std::function<void(std::vector<HxLayerRecord>&)>& change);

    const HxLayerListInfo& m_Info;
    HxParamInterfacePortPtr<std::vector<HxSuitabilityLayer>> m_SuitabilityLayers;
    HxParamInterfacePortPtr<std::vector<HxExclusionLayer>> m_ExclusionLayers;
    HxParamInterfacePortPtr<std::vector<HxAreaRestrictionLayer>> m_AreaRestrictionLayers;
    HxParamInterfacePortPtr<std::vector<std::vector<double>>> m_RegressionParameters;
    HxParamInterfacePortPtr<int> m_SelectedExclusionLayer;
};

} // namespace Parcelia
