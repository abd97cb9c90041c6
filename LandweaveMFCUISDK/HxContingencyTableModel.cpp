#include "LandweaveMFCUISDK/HxContingencyTableModel.h"

#include "LandweaveSDK/HxElementaryModelBlock.h"
#include "LandweaveSDK/HxModelController.h"

#include <algorithm>
#include <charconv>

int g_ContingencyTableUnitIndex = 0;

HxContingencyUnit ContingencyUnitFor(bool hasRegionMap, double cellSize, int selection)
{
    HxContingencyUnit unit;
    if (!hasRegionMap)
        return unit;
    if (selection == 1)
        unit = {cellSize * cellSize / 10000.0, 2};
    else if (selection == 2)
        unit = {cellSize * cellSize / 1000000.0, 2};
    return unit;
}

std::string FormatContingencyValue(double value, int decimals)
{
    // to_chars ignores the locale, so a decimal-comma LC_NUMERIC still gives ".".
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc())
        return std::string();
    return std::string(buffer, result.ptr);
}

std::string ContingencyClassLabel(const std::string& name)
{
    if (name == "_")
        return std::string();
    if (name.size() >= 2 && name.front() == '_' && name.back() == '_')
        return name.substr(1, name.size() - 2);
    return name;
}

void HxContingencyGridContent::Resize(int rows, int columns)
{
    m_Rows = rows;
    m_Columns = columns;
    m_Cells.assign(static_cast<size_t>(rows * columns), Cell());
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            if (row == 0 || column == 0)
                Put(row, column).background = EHeader;
}

HxContingencyGridContent HxContingencyGridContent::Failure(const std::string& error)
{
    HxContingencyGridContent content;
    content.Resize(1, 1);
    content.m_Failure = true;
    content.Put(0, 0).text = error.empty() ? std::string("Calculation failed.") : error;
    return content;
}

HxContingencyGridContent HxContingencyGridContent::Table(const HxContingencyCountMatrix& matrix, int columns,
                                                         const std::vector<std::string>& names1,
                                                         const std::vector<std::string>& names2,
                                                         const HxContingencyUnit& unit,
                                                         const std::string& error)
{
    if (matrix.empty())
        return Failure(error);
    const int rowCount = static_cast<int>(matrix.size());
    const int columnCount = std::max(columns, 0);
    HxContingencyGridContent content;
    content.Resize(rowCount + 2, columnCount + 2);
    auto label = [](const std::vector<std::string>& names, int index)
    {
        return index < static_cast<int>(names.size())
                   ? ContingencyClassLabel(names[static_cast<size_t>(index)])
                   : std::string();
    };
    for (int i = 0; i < rowCount; ++i)
        content.Put(i + 1, 0).text = label(names1, i);
    for (int j = 0; j < columnCount; ++j)
        content.Put(0, j + 1).text = label(names2, j);
    content.Put(rowCount + 1, 0).text = "Total";
    content.Put(0, columnCount + 1).text = "Total";

    auto value = [&](int row, int column, int64_t count, bool total)
    {
        Cell& cell = content.Put(row, column);
        cell.text = FormatContingencyValue(static_cast<double>(count) * unit.factor, unit.decimals);
        cell.rightAligned = true;
        if (total)
            cell.background = ETotal;
    };
    std::vector<int64_t> columnTotals(static_cast<size_t>(columnCount), 0);
    int64_t grandTotal = 0;
    for (int i = 0; i < rowCount; ++i)
    {
        const auto& counts = matrix[static_cast<size_t>(i)];
        int64_t rowTotal = 0;
        for (int j = 0; j < columnCount; ++j)
        {
            const int64_t count = j < static_cast<int>(counts.size()) ? counts[static_cast<size_t>(j)] : 0;
            value(i + 1, j + 1, count, false);
            rowTotal += count;
            columnTotals[static_cast<size_t>(j)] += count;
        }
        value(i + 1, columnCount + 1, rowTotal, true);
    }
    for (int j = 0; j < columnCount; ++j)
    {
        value(rowCount + 1, j + 1, columnTotals[static_cast<size_t>(j)], true);
        grandTotal += columnTotals[static_cast<size_t>(j)];
    }
    value(rowCount + 1, columnCount + 1, grandTotal, true);
    return content;
}

std::string ContingencyChoiceMessage(const HxContingencyAxisChoice& vertical,
                                     const HxContingencyAxisChoice& horizontal)
{
    if (!vertical.selected || !vertical.isMap)
        return "Please select a map on the vertical axis.";
    if (!horizontal.selected || !horizontal.isMap)
        return "Please select a map on the horizontal axis.";
    return std::string();
}

namespace
{
/// The block's id and, in it, the first map of the chosen display name; false when either is missing.
bool FindChosenMap(HxModelController& controller, const HxContingencyAxisChoice& choice, std::string& blockId,
                   HxMapElement::MapID& mapId, std::string& displayName)
{
    blockId = choice.blockLabel;
    std::replace(blockId.begin(), blockId.end(), ' ', '_');
    const auto* block = dynamic_cast<const HxElementaryModelBlock*>(controller.FindModelBlock(blockId));
    if (block == nullptr)
        return false;
    for (const HxMapElement* element : block->GetMaps())
    {
        if (element != nullptr && element->GetDisplayName() == choice.mapName)
        {
            mapId = element->GetID();
            displayName = element->GetDisplayName();
            return !mapId.name.empty();
        }
    }
    return false;
}
} // namespace

bool MakeContingencyTableData(HxModelController& controller,
                              const LandweaveLib::MapData::HxRasterMap<short>* regionMap,
                              const HxContingencyAxisChoice& vertical,
                              const HxContingencyAxisChoice& horizontal, HxContingencyTableData& data)
{
    data = HxContingencyTableData();
    data.m_ModelController = &controller;
    data.m_RegionMap = regionMap;
    const bool first =
        FindChosenMap(controller, vertical, data.m_ModelBlock1, data.m_MapID1, data.m_DisplayName1);
    const bool second =
        FindChosenMap(controller, horizontal, data.m_ModelBlock2, data.m_MapID2, data.m_DisplayName2);
    return first && second;
}
