/*
 * Maps three differently typed layer lists of the model block onto one record type, so that
 * reading, editing and tabulating them is written once. The kind in m_Info picks the port,
 * ToRecords and FromRecords convert on the way out and back, and list changes go through
 * EditLayers. Two lists have a companion value that must move with them: in the regression rows
 * suitability layer i owns position i + 1, behind the constant, and the selected exclusion index
 * uses -1 for the normal region map. No layers are kept here; each read copies the port's value
 * again.
 */
#include "HxLayerLists.h"

#include "HxLandUseMaps.h"

#include <algorithm>
#include <initializer_list>

namespace Parcelia
{

using LandweaveLib::File::HxFileName;

namespace
{

const char* const NormalRegionText = "Normal region map (no exclusions)";

template <class Layer> std::vector<HxLayerRecord> ToRecords(const std::vector<Layer>& layers)
{
    std::vector<HxLayerRecord> records;
    for (const Layer& layer : layers)
        records.push_back({layer.Name, layer.Filename, layer.Legend});
    return records;
}

// Rebuilds every layer from the three record fields alone. A layer type that gains another field
// needs it in HxLayerRecord and in both conversions, or an edit of the list resets it.
template <class Layer> std::vector<Layer> FromRecords(const std::vector<HxLayerRecord>& records)
{
    std::vector<Layer> layers(records.size());
    for (std::size_t i = 0; i < records.size(); ++i)
    {
        layers[i].Name = records[i].name;
        layers[i].Filename = records[i].file;
        layers[i].Legend = records[i].legend;
    }
    return layers;
}

// Runs the change on a converted copy inside the port's edit, then replaces the whole list with
// the result, so the callback never sees the port's own layer type.
template <class Layer>
void EditRecords(HxParamInterfacePortPtr<std::vector<Layer>>& port,
                 const std::function<void(std::vector<HxLayerRecord>&)>& change)
{
    port.Edit(
        [&change](std::vector<Layer>& layers)
        {
            std::vector<HxLayerRecord> records = ToRecords(layers);
            change(records);
            layers = FromRecords<Layer>(records);
        });
}

HxPageCell Text(const std::string& text)
{
    HxPageCell cell;
    cell.value = text;
    return cell;
}

} // namespace

// The kind's numeric value is the index, so the table must keep the order of HxLayerListKind:
// Exclusion is 1 and finds the second entry. The table is static, which lets HxLayerLists keep a
// reference to its entry.
const HxLayerListInfo& GetLayerListInfo(HxLayerListKind kind)
{
    static const HxLayerListInfo infos[] = {
        {HxLayerListKind::Suitability, "SuitabilityLayersDialog", 101, "Suitability layers:", 1001,
         "Add suitability layer...", 1003, "suitability_layers", "SuitabilityLayers", "suit_map_",
         "Suitability for ", true},
        {HxLayerListKind::Exclusion, "ExclusionLayersDialog", 103, "Exclusion layers:", 1004,
         "Add exclusion layer...", 1005, "exclusion_layers", "ExclusionLayers", "suit_map_",
         "Suitability for ", false},
        {HxLayerListKind::AreaRestriction, "AreaRestrictionsLayersDialog", 125,
         "Area restriction layers:", 1060, "Add area restriction layer...", 1061, "area_restriction",
         "AreaRestrictionLayers", "ar_", "Area restriction for ", true},
    };
    return infos[static_cast<int>(kind)];
}

// Takes the description apart piece by piece and gives it back unchanged as soon as a piece does
// not fit. For example, "ExclusionLayers_2_legend" with an unnamed third layer becomes "Legend of
// Layer 3 (Exclusion layers)".
std::string DescribeBlockFile(HxModelController* controller, const std::string& description)
{
    if (description == "InitialLandSystemMap_map")
        return HxLandUseMaps::InitialMap.title;
    if (description == "RegionMap_map")
        return NormalRegionText;
    for (const HxLayerListKind kind :
         {HxLayerListKind::Suitability, HxLayerListKind::Exclusion, HxLayerListKind::AreaRestriction})
    {
        const HxLayerListInfo& info = GetLayerListInfo(kind);
        const std::string prefix = std::string(info.portName) + "_";
        if (description.compare(0, prefix.size(), prefix) != 0)
            continue;
        // "<list>_<index>_<item>", the item "map" or "legend".
        const std::size_t digits = description.find_first_not_of("0123456789", prefix.size());
        // The index needs one to nine digits and an underscore behind them. Nine digits end at
        // 999999999, which std::stoul can hold, so the conversion below does not throw.
        if (digits == prefix.size() || digits == std::string::npos || description[digits] != '_' ||
            digits - prefix.size() > 9)
            return description;
        const std::size_t index = std::stoul(description.substr(prefix.size(), digits - prefix.size()));
        const std::string item = description.substr(digits + 1);
        // A temporary list bound just for this lookup lets the function work without any page
        // being open.
        HxLayerLists lists(kind);
        lists.Bind(controller);
        const std::vector<HxLayerRecord> layers = lists.GetLayers();
        if (index >= layers.size() || (item != "map" && item != "legend"))
            return description;
        std::string page = info.label;
        if (!page.empty() && page.back() == ':')
            page.pop_back();
        // The index in the description counts from 0, the name made up for an unnamed layer from
        // 1.
        const std::string name =
            layers[index].name.empty() ? "Layer " + std::to_string(index + 1) : layers[index].name;
        return (item == "legend" ? "Legend of " : "") + name + " (" + page + ")";
    }
    return description;
}

// Binds only the ports that this kind uses. The other members stay as they were constructed, so
// the remaining methods must choose their port by kind too.
void HxLayerLists::Bind(HxModelController* controller)
{
    if (controller == nullptr)
        return;
    switch (m_Info.kind)
    {
    case HxLayerListKind::Suitability:
        m_SuitabilityLayers.Rebind(controller, m_Info.portName);
        m_RegressionParameters.Rebind(controller, "SuitabilityRegressionParameters");
        break;
    case HxLayerListKind::Exclusion:
        m_ExclusionLayers.Rebind(controller, m_Info.portName);
        m_SelectedExclusionLayer.Rebind(controller, "SelectedExclusionLayer");
        break;
    case HxLayerListKind::AreaRestriction:
        m_AreaRestrictionLayers.Rebind(controller, m_Info.portName);
        break;
    }
}

// The regression parameters are left out on purpose of the list: the grid shows none of them, so a
// change there needs no refill.
std::vector<HxInterfacePortBase*> HxLayerLists::GetShownPorts() const
{
    std::vector<HxInterfacePortBase*> ports;
    const std::initializer_list<HxInterfacePortBase*> all{m_SuitabilityLayers.Get(), m_ExclusionLayers.Get(),
                                                           m_AreaRestrictionLayers.Get(),
                                                           m_SelectedExclusionLayer.Get()};
    for (HxInterfacePortBase* port : all)
        if (port != nullptr)
            ports.push_back(port);
    return ports;
}

bool HxLayerLists::IsBound() const
{
    switch (m_Info.kind)
    {
    case HxLayerListKind::Suitability:
        return static_cast<bool>(m_SuitabilityLayers);
    case HxLayerListKind::Exclusion:
        // Both ports are needed, because removing a layer may also have to move the selected
        // index.
        return m_ExclusionLayers && m_SelectedExclusionLayer;
    case HxLayerListKind::AreaRestriction:
        return static_cast<bool>(m_AreaRestrictionLayers);
    }
    return false;
}

// A port that yields no value reads as an empty list, so callers need no separate test for it.
std::vector<HxLayerRecord> HxLayerLists::GetLayers() const
{
    switch (m_Info.kind)
    {
    case HxLayerListKind::Suitability:
        return ToRecords(m_SuitabilityLayers.CopyValue().value_or(std::vector<HxSuitabilityLayer>()));
    case HxLayerListKind::Exclusion:
        return ToRecords(m_ExclusionLayers.CopyValue().value_or(std::vector<HxExclusionLayer>()));
    case HxLayerListKind::AreaRestriction:
        return ToRecords(m_AreaRestrictionLayers.CopyValue().value_or(std::vector<HxAreaRestrictionLayer>()));
    }
    return {};
}

void HxLayerLists::EditLayers(const std::function<void(std::vector<HxLayerRecord>&)>& change)
{
    switch (m_Info.kind)
    {
    case HxLayerListKind::Suitability:
        EditRecords(m_SuitabilityLayers, change);
        break;
    case HxLayerListKind::Exclusion:
        EditRecords(m_ExclusionLayers, change);
        break;
    case HxLayerListKind::AreaRestriction:
        EditRecords(m_AreaRestrictionLayers, change);
        break;
    }
}

HxPageTable HxLayerLists::MakeTable() const
{
    HxPageTable table;
    const bool exclusion = m_Info.kind == HxLayerListKind::Exclusion;
    const bool area = m_Info.kind == HxLayerListKind::AreaRestriction;
    table.columns.push_back({"", exclusion ? 30 : 25});
    table.columns.push_back({"Layer name", 50});
    if (area)
        table.columns.push_back({"ID", 25});
    table.columns.push_back({"File", 100});
    table.columns.push_back({exclusion ? "Show" : "", 100});
    // The ID column of the area restriction page pushes the later ones along: there the file is in
    // column 3 and "Show" in column 4, on the other pages in 2 and 3.
    const int fileColumn = area ? 3 : 2;
    const int showColumn = fileColumn + 1;
    if (!IsBound())
        return table;

    const int chosen = GetChosenRow();
    if (exclusion)
    {
        std::vector<HxPageCell>& row = table.AddRow();
        row[0].kind = HxPageCellKind::Radio;
        // Row 0 is marked when the stored index is -1, as GetChosenRow adds one to it.
        row[0].value = chosen == 0;
        row[1] = Text(NormalRegionText);
    }
    const std::vector<HxLayerRecord> layers = GetLayers();
    for (std::size_t i = 0; i < layers.size(); ++i)
    {
        const HxLayerRecord& layer = layers[i];
        std::vector<HxPageCell>& row = table.AddRow();
        if (exclusion)
        {
            row[0].kind = HxPageCellKind::Radio;
            row[0].value = chosen == static_cast<int>(i) + 1;
        }
        else
        {
            row[0].kind = HxPageCellKind::Check;
            row[0].value = false;
            row[0].readOnly = false;
        }
        row[1] = Text(layer.name);
        // The ID is the layer's position in the list counted from 0, so it drops by one when an
        // earlier layer is removed.
        if (area)
            row[2].value = static_cast<long>(i);
        row[fileColumn] = Text(layer.file.GetString());
        HxPageCell& show = row[showColumn];
        show.kind = HxPageCellKind::Map;
        show.value = std::string("Show");
        // Window id and title are both built from the layer's name: "Elevation" on the suitability
        // page gives "suit_map_Elevation" and "Suitability for Elevation".
        show.map.windowId = m_Info.windowIdPrefix + layer.name;
        show.map.title = m_Info.titlePrefix + layer.name;
        show.map.map = layer.file;
        show.map.legend = layer.legend.GetString();
    }
    return table;
}

bool HxLayerLists::AddLayer(HxLayerRecord layer)
{
    if (!IsBound())
        return false;
    if (m_Info.normalise)
    {
        layer.file.Normalise();
        layer.legend.Normalise();
    }
    if (m_Info.kind == HxLayerListKind::Suitability)
    {
        // The constant, the existing layers and the new one make up the width: with 3 layers it is
        // 2 + 3 = 5. It must be worked out before the layer is appended. Resizing to the full
        // width also fills up a row that was too short before.
        const std::size_t width = 2 + GetLayers().size();
        m_RegressionParameters.Edit(
            [width](std::vector<std::vector<double>>& rows)
            {
                for (std::vector<double>& row : rows)
                    row.resize(width, 0.0);
            });
    }
    // The coefficients are written before the list, here and in RemoveChecked, so that whatever
    // reacts to the list's change finds rows that already match it.
    EditLayers([&layer](std::vector<HxLayerRecord>& layers) { layers.push_back(layer); });
    return true;
}

void HxLayerLists::RemoveChecked(const std::vector<int>& checkedRows)
{
    if (!IsBound() || m_Info.kind == HxLayerListKind::Exclusion)
        return;
    // Sorting and dropping duplicates makes sure that each layer is erased once: checked rows 3,
    // 1, 3 become 1, 3 and are then erased as 3, 1.
    std::vector<int> rows = checkedRows;
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::vector<HxLayerRecord> layers = GetLayers();
    std::vector<std::size_t> removed;
    // Grid rows equal layer indices here, since these pages have no leading row. Rows outside the
    // list are skipped and do not enter `removed`, so the coefficients lose exactly what the list
    // loses.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
        if (*row >= 0 && static_cast<std::size_t>(*row) < layers.size())
        {
            layers.erase(layers.begin() + *row);
            removed.push_back(static_cast<std::size_t>(*row));
        }
    // The coefficient of layer i is at i + 1. Removing layers 2 and 0 from the row {c, p, q, r}
    // erases position 3, then position 1, and leaves {c, q}. The size test passes over rows too
    // short to hold the coefficient.
    if (m_Info.kind == HxLayerListKind::Suitability)
        m_RegressionParameters.Edit(
            [&removed](std::vector<std::vector<double>>& parameters)
            {
                // `removed` runs from the last layer to the first, so earlier indices stay valid.
                for (std::vector<double>& coefficients : parameters)
                    for (std::size_t index : removed)
                        if (index + 1 < coefficients.size())
                            coefficients.erase(coefficients.begin() + static_cast<long>(index) + 1);
            });
    EditLayers([&layers](std::vector<HxLayerRecord>& list) { list = layers; });
}

bool HxLayerLists::RemoveRow(int row)
{
    if (!IsBound() || m_Info.kind != HxLayerListKind::Exclusion)
        return false;
    // Grid row 3 is layer 2, while row 0 gives -1 and is refused below.
    const int index = row - GetFirstLayerRow();
    if (index < 0 || static_cast<std::size_t>(index) >= GetLayers().size())
        return false;
    EditLayers(
        [index](std::vector<HxLayerRecord>& layers)
        {
            // Tested again because the list inside the edit need not be the copy that was measured
            // above.
            if (static_cast<std::size_t>(index) < layers.size())
                layers.erase(layers.begin() + index);
        });
    // Keeps the selection on the same layer. When layer 1 is removed, a stored 3 becomes 2, a
    // stored 1 becomes -1 and a stored 0 stays. A missing value reads as -1, which fits neither
    // branch because index is at least 0.
    const int selected = m_SelectedExclusionLayer.CopyValue().value_or(-1);
    if (selected == index)
        m_SelectedExclusionLayer.Edit([](int& value) { value = -1; });
    else if (selected > index)
        m_SelectedExclusionLayer.Edit([](int& value) { --value; });
    return true;
}

void HxLayerLists::ChooseRow(int row)
{
    if (m_Info.kind != HxLayerListKind::Exclusion || row < 0)
        return;
    // The inverse of GetChosenRow: row 0 stores -1 and row 3 stores 2.
    m_SelectedExclusionLayer.Edit([row](int& value) { value = row - 1; });
}

int HxLayerLists::GetChosenRow() const
{
    if (m_Info.kind != HxLayerListKind::Exclusion)
        return -1;
    const auto selected = m_SelectedExclusionLayer.CopyValue();
    if (!selected)
        return -1;
    // With 4 layers the stored values -1 to 3 give rows 0 to 4. Anything outside that range
    // returns -1, which here means that no radio item is marked, unlike a stored -1, which marks
    // row 0.
    const long row = static_cast<long>(*selected) + 1;
    return row >= 0 && row <= static_cast<long>(GetLayers().size()) ? static_cast<int>(row) : -1;
}

} // namespace Parcelia
