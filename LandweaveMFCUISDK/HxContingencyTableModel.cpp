/*
 * Counts how the classes of two raster maps coincide and lays the result out as a grid of texts.
 * ContingencyChoiceMessage and MakeContingencyTableData first turn the user's two choices into
 * table data. Count then finds the map elements, reads their legends, takes the maps and passes
 * the matrix with names and unit to HxContingencyGridContent::Table; a failure in reading, taking
 * or calculating becomes a one-cell grid. Offer and Take hand over a finished outcome under a lock
 * of their own, so taking a result does not wait for a running count.
 */
#include "LandweaveMFCUISDK/HxContingencyTableModel.h"

#include "HxIncompatibleMaskError.h"
#include "LandweaveLib/HxMapLegend.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLegendText.h"
#include "LandweaveSDK/HxElementaryModelBlock.h"
#include "LandweaveSDK/HxModelController.h"
#include "LandweaveSDK/HxRasterMapElement.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

int g_ContingencyTableUnitIndex = 0;

// Gives the factor from a number of cells to the shown value. With a cell size of 25, one cell
// counts 25 * 25 / 10000 = 0.0625 for selection 1 and 0.000625 for selection 2. Other selections,
// and a table without a region map, keep the default unit.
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
    // The largest double has 309 digits before the point, so the buffer holds any finite value
    // with its sign, the point and up to 89 decimals. A value that does not fit gives an empty
    // text.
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
    // Only a pair of underscores is stripped: "_forest_" becomes "forest" and "__" becomes empty,
    // while "_forest" stays as it is. The size test comes first because front and back need a name
    // that is not empty.
    if (name.size() >= 2 && name.front() == '_' && name.back() == '_')
        return name.substr(1, name.size() - 2);
    return name;
}

void HxContingencyGridContent::Resize(int rows, int columns)
{
    m_Rows = rows;
    m_Columns = columns;
    // Assigning new cells drops all earlier texts and backgrounds, so a grid must be resized
    // before it is filled.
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
    // Count leaves the error empty when a map element is not found or when something other than a
    // std::exception was thrown; the general text stands in then.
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
    // One row and one column hold the class names and one of each the totals, so 2 classes against
    // 3 give a grid of 4 rows and 5 columns. Class i of map 1 therefore stands in row i + 1.
    content.Resize(rowCount + 2, columnCount + 2);
    auto label = [](const std::vector<std::string>& names, int index)
    {
        // A legend may give fewer names than there are classes; the header stays blank then.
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
    // Totals are summed as whole cells and scaled only when written, so they carry no rounding
    // from the cells. With a factor of 0.0625, three counts of 1 each show as 0.06 but their total
    // as 0.19, not 0.18.
    std::vector<int64_t> columnTotals(static_cast<size_t>(columnCount), 0);
    int64_t grandTotal = 0;
    for (int i = 0; i < rowCount; ++i)
    {
        const auto& counts = matrix[static_cast<size_t>(i)];
        int64_t rowTotal = 0;
        for (int j = 0; j < columnCount; ++j)
        {
            // A matrix row shorter than the column count is filled up with zeros, and entries
            // beyond the column count are neither shown nor added.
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
        // Summing the column totals is enough: every count went into one row total and one column
        // total, so both ways give the same number.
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
    // The label shown in the tree may contain spaces where the block id has underscores: "Land
    // use" is looked up as "Land_use".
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
    // Old contents are cleared even when the call then fails, so after false the data may be half
    // filled. The controller and the region map are kept as plain pointers and must outlive the
    // data.
    data = HxContingencyTableData();
    data.m_ModelController = &controller;
    data.m_RegionMap = regionMap;
    const bool first =
        FindChosenMap(controller, vertical, data.m_ModelBlock1, data.m_MapID1, data.m_DisplayName1);
    // Looked up whether or not the first map was found, because && on the calls themselves would
    // skip the second.
    const bool second =
        FindChosenMap(controller, horizontal, data.m_ModelBlock2, data.m_MapID2, data.m_DisplayName2);
    return first && second;
}

namespace
{
/// The map of one axis into `slot`; raises the axis's text when there is none.
void TakeMap(HxContingencyMapSlot& slot, const HxRasterMapElement& element, const char* axis,
             std::atomic<int>& state)
{
    const EMapAccess access = GetMapForElement(slot, element);
    // Stored before the test, so the state also tells of a failed access after the exception has
    // left.
    state = access;
    if (access == ENoMap)
        throw std::runtime_error(std::string("Map on ") + axis +
                                 (element.GetMap().GetFileName().IsNoFile()
                                      ? " axis not specified."
                                      : " axis has unsupported data type."));
}

// Writes the cell size only when the map has cells of type T, which lets CellSizeOf try one type
// after another on the same variable.
template <class T> bool CellSizeAs(const HxMap& map, double& cellSize)
{
    const auto* raster = dynamic_cast<const LandweaveLib::MapData::HxRasterMap<T>*>(&map);
    if (raster != nullptr)
        cellSize = raster->GetExtentInfo().GetCellSize();
    return raster != nullptr;
}

/// The cell size of a raster map of any of the seven cell types; 0 for any other map.
double CellSizeOf(const HxMap& map)
{
    double cellSize = 0.0;
    // The chain stops at the first type that matches; if none does, the initial 0 remains.
    CellSizeAs<unsigned char>(map, cellSize) || CellSizeAs<unsigned short>(map, cellSize) ||
        CellSizeAs<short>(map, cellSize) || CellSizeAs<unsigned int>(map, cellSize) ||
        CellSizeAs<int>(map, cellSize) || CellSizeAs<float>(map, cellSize) ||
        CellSizeAs<double>(map, cellSize);
    return cellSize;
}
} // namespace

HxContingencyTableCounting::Outcome HxContingencyTableCounting::Count()
{
    // One count at a time: the map slots and m_MaskUnfit are members that a count changes and a
    // later one uses again.
    std::lock_guard<std::mutex> lock(m_CountLock);
    Outcome outcome;
    std::string error;
    HxContingencyCountMatrix matrix;
    HxMapLegend legend1;
    HxMapLegend legend2;
    const auto* region = m_Data != nullptr ? m_Data->m_RegionMap : nullptr;
    // Once an area has proved unfit, later counts leave it out from the start while m_MaskUnfit
    // stays set, instead of running into the same exception again.
    const bool includeOutside = m_IncludeOutside || region == nullptr || m_MaskUnfit;
    const HxRasterMapElement* element1 = nullptr;
    const HxRasterMapElement* element2 = nullptr;
    if (m_Data != nullptr && m_Data->m_ModelController != nullptr)
    {
        element1 = dynamic_cast<const HxRasterMapElement*>(
            FindMapElement(*m_Data->m_ModelController, m_Data->m_ModelBlock1, m_Data->m_MapID1));
        element2 = dynamic_cast<const HxRasterMapElement*>(
            FindMapElement(*m_Data->m_ModelController, m_Data->m_ModelBlock2, m_Data->m_MapID2));
    }
    // Whatever fails shows as a text in the grid; the view's handlers must not see an exception.
    try
    {
        if (element1 != nullptr && element2 != nullptr)
        {
            // Both legends are read before either map is taken, so an unreadable legend is
            // reported without asking for map data.
            if (!legend1.Read(element1->GetLegendFile().c_str()))
                error = "Cannot read legend for map on vertical axis.";
            else if (!legend2.Read(element2->GetLegendFile().c_str()))
                error = "Cannot read legend for map on horizontal axis.";
            else
            {
                try
                {
                    TakeMap(m_Slot1, *element1, "vertical", m_State1);
                    TakeMap(m_Slot2, *element2, "horizontal", m_State2);
                    matrix = CalculateContingencyTable(*m_Slot1.map, legend1, *m_Slot2.map, legend2,
                                                       includeOutside ? nullptr : region);
                }
                catch (const HxIncompatibleMaskError&)
                {
                    // The slots already hold both maps, so only the calculation is repeated, now
                    // over all cells. Should this second run throw, the outer handlers catch it.
                    outcome.maskUnfit = true;
                    m_MaskUnfit = true;
                    matrix = CalculateContingencyTable(*m_Slot1.map, legend1, *m_Slot2.map, legend2, nullptr);
                }
            }
        }
    }
    catch (const std::exception& exception)
    {
        // An empty matrix is what makes Table show the error text instead of a table.
        matrix.clear();
        error = exception.what();
    }
    catch (...)
    {
        matrix.clear();
        error.clear();
    }
    double cellSize = region != nullptr ? region->GetExtentInfo().GetCellSize() : 0.0;
    // An area that does not fit the maps says nothing of their cells: map 1's own size does.
    if (m_MaskUnfit && m_Slot1.map != nullptr)
        cellSize = CellSizeOf(*m_Slot1.map);
    const auto shownNames = [](const HxMapLegend& legend)
    {
        std::vector<std::string> names;
        for (const std::string& name : legend.GetNameItems())
            names.push_back(HxShownLegendText(name));
        return names;
    };
    // The column count comes from the legend because matrix rows may be shorter. The unit still
    // depends on whether a region map exists, even if it was left out of the count; without one
    // the cell size is not used.
    outcome.grid = HxContingencyGridContent::Table(
        matrix, legend2.GetNClasses(), shownNames(legend1), shownNames(legend2),
        ContingencyUnitFor(region != nullptr, cellSize, m_UnitSelection), error);
    return outcome;
}

bool HxContingencyTableCounting::Offer(Outcome outcome)
{
    {
        std::lock_guard<std::mutex> lock(m_ResultLock);
        // An outcome not yet taken is replaced, so only the latest count is shown.
        m_Result = std::move(outcome);
    }
    // True asks the caller to send a message. Two offers before a take answer true and then false,
    // and the single message finds the second outcome.
    return !m_ResultWaits.exchange(true);
}

std::optional<HxContingencyTableCounting::Outcome> HxContingencyTableCounting::Take()
{
    // Cleared before the take: a count offered from now on asks for a message of its own.
    m_ResultWaits = false;
    // May stay empty: an offer that falls between clearing the flag and taking the lock is
    // collected here, and the message it asked for then finds nothing. Callers have to accept
    // that.
    std::optional<Outcome> outcome;
    std::lock_guard<std::mutex> lock(m_ResultLock);
    outcome.swap(m_Result);
    return outcome;
}
