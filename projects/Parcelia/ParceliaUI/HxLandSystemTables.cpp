/*
 * Builds the grids of the land-system and regression pages from the ports of the model block and
 * writes single cell edits back. The page's kind decides which ports are bound, how the columns
 * are laid out and which entry an edit reaches, so the switches over it have to agree with one
 * another. Names and parameter rows come from different ports and may differ in length, which is
 * why indexes are tested before a cell is filled. `Bind` has to come first, since an unbound page
 * yields a table without rows.
 */
#include "HxLandSystemTables.h"

#include <cmath>

namespace Parcelia
{

namespace
{

// A port without a value reads as an empty list, which the size tests of the table builders then
// treat like missing entries.
template <class T> std::vector<T> ValueOf(const HxParamInterfacePortPtr<std::vector<T>>& port)
{
    return port.CopyValue().value_or(std::vector<T>());
}

template <class T> std::vector<T> ValueOf(const HxOutputPortPtr<std::vector<T>>& port)
{
    return port.CopyValue().value_or(std::vector<T>());
}

HxPageCell NameCell(const std::string& name)
{
    HxPageCell cell;
    cell.value = name;
    return cell;
}

// Makes an editable cell. Even with `highlight` set a zero stays plain: 0.5 stands out, 0.0 does
// not.
HxPageCell RealCell(double value, bool highlight)
{
    HxPageCell cell;
    cell.value = value;
    cell.readOnly = false;
    cell.highlighted = highlight && value != 0.0;
    return cell;
}

HxPageCell IntegerCell(int value, bool highlight)
{
    HxPageCell cell;
    cell.value = static_cast<long>(value);
    cell.readOnly = false;
    cell.highlighted = highlight && value != 0;
    return cell;
}

std::optional<int> IntegerOf(const HxGridValue& value, const HxGridRange& range)
{
    const std::optional<double> number = GridNumber(value);
    // The size test must precede the cast below, since converting a double that int cannot hold is
    // undefined. The bound is symmetric, so -2147483648 is refused as well.
    if (!number || !std::isfinite(*number) || std::fabs(*number) > 2147483647.0 ||
        *number != std::floor(*number) || !IsInGridRange(*number, range))
        return std::nullopt;
    return static_cast<int>(*number);
}

std::optional<double> RealOf(const HxGridValue& value, const HxGridRange& range)
{
    const std::optional<double> number = GridNumber(value);
    if (!number || !std::isfinite(*number) || !IsInGridRange(*number, range))
        return std::nullopt;
    return number;
}

/// Sets entry [row][entry] of the port's rows when it exists.
template <class T>
bool EditEntry(HxParamInterfacePortPtr<std::vector<std::vector<T>>>& port, int row, int entry, T value)
{
    // Pages with the names in column 0 pass `col - 1`, so an edit of a name arrives as entry -1
    // and ends here.
    if (row < 0 || entry < 0)
        return false;
    const auto rows = port.CopyValue();
    if (!rows || static_cast<std::size_t>(row) >= rows->size() ||
        static_cast<std::size_t>(entry) >= (*rows)[row].size())
        return false;
    return port.Edit(
        [row, entry, value](std::vector<std::vector<T>>& copy)
        {
            // The bounds are tested again on the rows that are changed, which need not have the
            // shape of the copy looked at above.
            if (static_cast<std::size_t>(row) < copy.size() &&
                static_cast<std::size_t>(entry) < copy[row].size())
                copy[row][entry] = value;
        });
}

} // namespace

const HxLandSystemTableInfo& GetLandSystemTableInfo(HxLandSystemTableKind kind)
{
    // The kind is the index, so the entries must stand in the order of the enumerators: `Matrix`,
    // the fourth, is read from infos[3]. The array is static because `HxLandSystemTables` keeps a
    // reference to its entry.
    static const HxLandSystemTableInfo infos[] = {
        {HxLandSystemTableKind::Services, "LandSystemServicesDialog", 102, 0, "", ""},
        {HxLandSystemTableKind::Order, "LandSystemOrderDialog", 106, 1022,
         "Land uses order:", "land_systems_order"},
        {HxLandSystemTableKind::Resistance, "ElasticityParametersDialog", 107, 1023,
         "Conversion resistance:", "elasticity_parameters"},
        {HxLandSystemTableKind::Matrix, "ConversionMatrixDialog", 108, 1024,
         "Conversion matrix:", "conversion_matrix"},
    };
    return infos[static_cast<int>(kind)];
}

HxGridRange GetLandSystemTableRange(HxLandSystemTableKind kind)
{
    switch (kind)
    {
    case HxLandSystemTableKind::Services:
    case HxLandSystemTableKind::Matrix:
        return HxGridRange{0.0};
    case HxLandSystemTableKind::Resistance:
        return HxGridRange{0.0, 1.0};
    // The order page sets no limits of its own; `IntegerOf` still holds its entries to whole
    // numbers within int.
    case HxLandSystemTableKind::Order:
        break;
    }
    return HxGridRange();
}

// Binds just the ports that the page's kind uses; a null controller leaves the present bindings as
// they are. A port added to a case here belongs in the same case of `IsBound` too, or `MakeTable`
// would go on without it.
void HxLandSystemTables::Bind(HxModelController* controller)
{
    if (controller == nullptr)
        return;
    switch (m_Info.kind)
    {
    case HxLandSystemTableKind::Services:
        m_Services.Rebind(controller, "LandSystemServices");
        m_LandSystems.Rebind(controller, "LandSystems");
        m_LUSOrder.Rebind(controller, "LUSOrder");
        break;
    case HxLandSystemTableKind::Order:
        m_Services.Rebind(controller, "LandSystemServices");
        m_LandSystems.Rebind(controller, "LandSystems");
        m_LUSConversion.Rebind(controller, "LUSConversion");
        break;
    case HxLandSystemTableKind::Resistance:
        m_LandSystems.Rebind(controller, "LandSystems");
        m_Elasticity.Rebind(controller, "ElasticityParameters");
        break;
    case HxLandSystemTableKind::Matrix:
        m_LandSystems.Rebind(controller, "LandSystems");
        m_ConversionMatrix.Rebind(controller, "ConversionMatrix");
        break;
    }
}

bool HxLandSystemTables::IsBound() const
{
    switch (m_Info.kind)
    {
    case HxLandSystemTableKind::Services:
        return m_LandSystems && m_Services && m_LUSOrder;
    case HxLandSystemTableKind::Order:
        return m_LandSystems && m_Services && m_LUSConversion;
    case HxLandSystemTableKind::Resistance:
        return m_LandSystems && m_Elasticity;
    case HxLandSystemTableKind::Matrix:
        return m_LandSystems && m_ConversionMatrix;
    }
    return false;
}

// The columns are laid out before the first `AddRow`, because the row it returns is filled by
// column index. With two land systems but one parameter row, the second row gets its name and
// otherwise keeps default cells.
HxPageTable HxLandSystemTables::MakeTable() const
{
    HxPageTable table;
    const std::vector<std::string> landSystems = ValueOf(m_LandSystems);
    switch (m_Info.kind)
    {
    case HxLandSystemTableKind::Services:
    case HxLandSystemTableKind::Order:
    {
        const bool services = m_Info.kind == HxLandSystemTableKind::Services;
        table.autoSizeColumns = false;
        table.columns.push_back({"Land use", 100});
        if (!IsBound())
            return table;
        for (const HxLandSystemService& service : ValueOf(m_Services))
            table.columns.push_back({service.Name, 50, GetLandSystemTableRange(m_Info.kind)});
        // The page binds one of these two parameters; `services` decides below which of them fills
        // the cells.
        const auto amounts = ValueOf(m_LUSOrder);
        const auto order = ValueOf(m_LUSConversion);
        for (std::size_t l = 0; l < landSystems.size(); ++l)
        {
            std::vector<HxPageCell>& row = table.AddRow();
            row[0] = NameCell(landSystems[l]);
            // Column 0 holds the name, so service s stands in column s + 1: three services make
            // four columns, and s runs from 0 to 2 to fill cells 1 to 3.
            for (std::size_t s = 0; s + 1 < table.columns.size(); ++s)
                if (services && l < amounts.size() && s < amounts[l].size())
                    row[s + 1] = RealCell(amounts[l][s], true);
                else if (!services && l < order.size() && s < order[l].size())
                    row[s + 1] = IntegerCell(order[l][s], false);
        }
        break;
    }
    case HxLandSystemTableKind::Resistance:
    {
        table.columns = {{"Land use", 100}, {"Resistance", 100, GetLandSystemTableRange(m_Info.kind)}};
        if (!IsBound())
            return table;
        const std::vector<double> resistance = ValueOf(m_Elasticity);
        for (std::size_t l = 0; l < landSystems.size(); ++l)
        {
            std::vector<HxPageCell>& row = table.AddRow();
            row[0] = NameCell(landSystems[l]);
            if (l < resistance.size())
                row[1] = RealCell(resistance[l], false);
        }
        break;
    }
    case HxLandSystemTableKind::Matrix:
    {
        // The name goes into the row header instead of a cell, so column j is entry j without a
        // shift.
        table.rowHeaders = true;
        if (!IsBound())
            return table;
        for (const std::string& name : landSystems)
            table.columns.push_back({name, 100, GetLandSystemTableRange(m_Info.kind)});
        const auto matrix = ValueOf(m_ConversionMatrix);
        for (std::size_t i = 0; i < landSystems.size(); ++i)
        {
            std::vector<HxPageCell>& row = table.AddRow(landSystems[i]);
            for (std::size_t j = 0; j < landSystems.size(); ++j)
                if (i < matrix.size() && j < matrix[i].size())
                    row[j] = IntegerCell(matrix[i][j], true);
        }
        break;
    }
    }
    return table;
}

// A refused value or a missing entry returns with `written` false and no highlight. The column
// shift must mirror `MakeTable`: column 3 is entry 2 on the services page but entry 3 in the
// matrix.
HxCellEdit HxLandSystemTables::EditCell(int row, int col, const HxGridValue& value)
{
    HxCellEdit edit;
    const HxGridRange range = GetLandSystemTableRange(m_Info.kind);
    switch (m_Info.kind)
    {
    case HxLandSystemTableKind::Services:
        if (const auto amount = RealOf(value, range))
        {
            edit.written = EditEntry(m_LUSOrder, row, col - 1, *amount);
            // Same non-zero rule as in `RealCell`, so the edited cell matches what a fresh
            // `MakeTable` would show.
            if (edit.written)
                edit.highlighted = *amount != 0.0;
        }
        break;
    case HxLandSystemTableKind::Order:
        if (const auto order = IntegerOf(value, range))
            edit.written = EditEntry(m_LUSConversion, row, col - 1, *order);
        break;
    case HxLandSystemTableKind::Resistance:
    {
        const auto resistance = RealOf(value, range);
        // This parameter is one flat list with a number per land system, so `EditEntry` does not
        // fit and its two bounds tests are repeated here. Column 1 is the one that holds the
        // values.
        const auto current = m_Elasticity.CopyValue();
        if (col == 1 && resistance && current && row >= 0 && static_cast<std::size_t>(row) < current->size())
            edit.written = m_Elasticity.Edit(
                [row, &resistance](std::vector<double>& copy)
                {
                    if (static_cast<std::size_t>(row) < copy.size())
                        copy[row] = *resistance;
                });
        break;
    }
    case HxLandSystemTableKind::Matrix:
        if (const auto entry = IntegerOf(value, range))
        {
            edit.written = EditEntry(m_ConversionMatrix, row, col, *entry);
            if (edit.written)
                edit.highlighted = *entry != 0;
        }
        break;
    }
    return edit;
}

void HxRegressionParameters::Bind(HxModelController* controller)
{
    if (controller == nullptr)
        return;
    // The link is reset before the ports change, and the new one is made after `Rebind` because it
    // takes the port from `m_SuitabilityLayers`.
    m_Signals.Reset();
    m_SuitabilityLayers.Rebind(controller, "SuitabilityLayers");
    m_LandSystems.Rebind(controller, "LandSystems");
    m_Regression.Rebind(controller, "SuitabilityRegressionParameters");
    m_NeighborhoodRegression.Rebind(controller, "NeighborhoodRegressionParameters");
    m_Signals.PostOnChange(m_SuitabilityLayers.Get(), LayersChangedMessage);
}

// Coefficient 0 is the constant and coefficient i + 1 belongs to layer i: with two layers, cells 0
// to 2 take coefficients 0 to 2. Names stand in the row headers, which keeps both indexes equal.
HxPageTable HxRegressionParameters::MakeTable() const
{
    HxPageTable table;
    table.rowHeaders = true;
    table.columns.push_back({"Constant", 100});
    if (!IsBound())
        return table;
    for (const HxSuitabilityLayer& layer :
         m_SuitabilityLayers.CopyValue().value_or(std::vector<HxSuitabilityLayer>()))
        table.columns.push_back({layer.Name, 50});
    const auto landSystems = ValueOf(m_LandSystems);
    const auto parameters = ValueOf(m_Regression);
    for (std::size_t l = 0; l < landSystems.size(); ++l)
    {
        std::vector<HxPageCell>& row = table.AddRow(landSystems[l]);
        for (std::size_t i = 0; i < table.columns.size(); ++i)
            if (l < parameters.size() && i < parameters[l].size())
            {
                row[i] = RealCell(parameters[l][i], true);
                // `RealCell` makes its cells editable, but this class has no method that writes a
                // coefficient back.
                row[i].readOnly = true;
            }
    }
    return table;
}

// Does not rebuild the table itself; a listener of `m_Changed` has to call `MakeTable` again.
bool HxRegressionParameters::HandleMessage(LandweaveLib::HxWindowMessage& message)
{
    if (message.m_Id != LayersChangedMessage)
        return false;
    m_Changed();
    return true;
}

} // namespace Parcelia
