#pragma once

#include "LandweaveMFCUISDK/HxContingencyTableCalculation.h"
#include "LandweaveMFCUISDK/HxContingencyTableCounter.h"

#include "LandweaveLib/HxRasterMap.h"
#include "LandweaveSDK/HxMapElement.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class HxModelController;

/// What a contingency-table window is opened with: the model, its modelling-area map (may be null)
/// and, per axis, the XML id of the block, the id and the display name of the chosen map. Map 1 is
/// the map on the vertical axis (its classes label the rows), map 2 the one on the horizontal axis.
/// Copied by value: the UI manager keeps its own copy for each window.
struct HxContingencyTableData
{
    HxModelController* m_ModelController = nullptr;
    const LandweaveLib::MapData::HxRasterMap<short>* m_RegionMap = nullptr;
    std::string m_ModelBlock1;
    HxMapElement::MapID m_MapID1;
    std::string m_DisplayName1;
    std::string m_ModelBlock2;
    HxMapElement::MapID m_MapID2;
    std::string m_DisplayName2;
};

/// The unit last chosen in any contingency-table view of the process (an index into "cells",
/// "ha", "km²"); a new view with a modelling-area map starts with it. Window thread only.
extern int g_ContingencyTableUnitIndex;

/// How a count is shown: multiplied by `factor`, printed with `decimals` digits after ".".
struct HxContingencyUnit
{
    double factor = 1.0;
    int decimals = 0;
};

/// The unit of units-box selection `selection` (0 cells, 1 hectares, 2 square kilometres); the cell
/// size, taken as metres, is that of the modelling-area map. Without one, or for any other
/// selection, counts are shown as they are.
HxContingencyUnit ContingencyUnitFor(bool hasRegionMap, double cellSize, int selection);

/// `value` with `decimals` digits after a "." whatever the process's locale, without grouping.
std::string FormatContingencyValue(double value, int decimals);

/// A class name as a row or column label: a name that starts and ends with "_" loses both (a lone
/// "_" shows empty); any other name is shown unchanged.
std::string ContingencyClassLabel(const std::string& name);

/// The content of a table's grid, without a toolkit: row 0 and column 0 are the header cells.
class HxContingencyGridContent
{
public:
    enum Background
    {
        /// The grid's own background for a value cell.
        EDefault,
        /// The header cells' colour.
        EHeader,
        /// The totals' grey, RGB(224, 224, 224).
        ETotal
    };
    struct Cell
    {
        std::string text;
        bool rightAligned = false;
        Background background = EDefault;
    };

    /// One header cell showing `error`, or "Calculation failed." when it is empty.
    static HxContingencyGridContent Failure(const std::string& error);
    /// R + 2 rows and C + 2 columns for a matrix of R rows of C counts: the labels of `names1` down
    /// column 0 and of `names2` along row 0, the counts in `unit`, a total per row in column C + 1, a
    /// total per column in row R + 1 and the grand total at (R + 1, C + 1). Totals are summed as
    /// counts and scaled once. An empty matrix gives `Failure(error)`. `columns` is the number of
    /// classes of map 2, which an empty row cannot tell.
    static HxContingencyGridContent Table(const HxContingencyCountMatrix& matrix, int columns,
                                          const std::vector<std::string>& names1,
                                          const std::vector<std::string>& names2,
                                          const HxContingencyUnit& unit, const std::string& error);

    int GetRows() const { return m_Rows; }
    int GetColumns() const { return m_Columns; }
    const Cell& At(int row, int column) const
    {
        return m_Cells[static_cast<size_t>(row * m_Columns + column)];
    }
    /// True for the grid of one error text.
    bool IsFailure() const { return m_Failure; }

private:
    Cell& Put(int row, int column) { return m_Cells[static_cast<size_t>(row * m_Columns + column)]; }
    void Resize(int rows, int columns);

    int m_Rows = 0;
    int m_Columns = 0;
    bool m_Failure = false;
    std::vector<Cell> m_Cells;
};

/// A tree item chosen for one axis of the manager: whether it is a map item (no children), the
/// text of its parent (the block's label) and its own text (the map's display name).
struct HxContingencyAxisChoice
{
    bool selected = false;
    bool isMap = false;
    std::string blockLabel;
    std::string mapName;
};

/// The message the manager shows for two choices, the vertical axis first; empty when both are maps.
std::string ContingencyChoiceMessage(const HxContingencyAxisChoice& vertical,
                                     const HxContingencyAxisChoice& horizontal);

/// The data of the table of two chosen maps: the block ids come back from the labels (spaces turned
/// into "_"), and in each block the first map element whose display name equals the chosen text
/// gives the map's id and display name. True when both maps were found.
bool MakeContingencyTableData(HxModelController& controller,
                              const LandweaveLib::MapData::HxRasterMap<short>* regionMap,
                              const HxContingencyAxisChoice& vertical,
                              const HxContingencyAxisChoice& horizontal, HxContingencyTableData& data);

/// The counts of one table view without a toolkit: the two axes' maps, the view's settings and the
/// hand-over of a count made on another thread. `Count` may run on any thread, but counts never
/// overlap; the settings may change on any thread and are read as each count starts. Whoever calls
/// `Count` makes sure that no pass writes a model map meanwhile.
class HxContingencyTableCounting
{
public:
    /// What a count gives the view: its grid, and whether the modelling area proved not to fit.
    struct Outcome
    {
        HxContingencyGridContent grid;
        bool maskUnfit = false;
    };

    /// The table's data, kept by the caller for the object's whole life; set before the first count.
    void SetData(const HxContingencyTableData* data) { m_Data = data; }
    const HxContingencyTableData* GetData() const { return m_Data; }

    /// Whether cells outside the modelling area are counted too.
    void SetIncludeOutside(bool include) { m_IncludeOutside = include; }
    /// The units box's selection (`ContingencyUnitFor`).
    void SetUnitSelection(int selection) { m_UnitSelection = selection; }
    /// The modelling area proved not to fit the maps: every later count covers the whole grid, and
    /// areas are taken from the cell size of the map on the vertical axis.
    bool IsMaskUnfit() const { return m_MaskUnfit; }

    /// How the last count found each axis's map (`ENoMap` before the first).
    EMapAccess GetState1() const { return static_cast<EMapAccess>(m_State1.load()); }
    EMapAccess GetState2() const { return static_cast<EMapAccess>(m_State2.load()); }
    /// An axis shows a map that the model calculates: its table follows the steps.
    bool HasModelMap() const { return GetState1() == EModelMap || GetState2() == EModelMap; }
    /// Both axes show private copies read from files: a count reads nothing of the model's.
    bool ReadsOwnCopiesOnly() const { return GetState1() == EOwnCopy && GetState2() == EOwnCopy; }

    /// Counts with the settings of this moment. Nothing leaves it: a failure is the grid of its text.
    Outcome Count();

    /// Keeps `outcome` as the latest count for the window thread, replacing one not yet taken. True
    /// when no earlier count waited: the caller then tells the window thread once.
    bool Offer(Outcome outcome);
    /// The latest offered count, taken by the window thread; nothing when none waits.
    std::optional<Outcome> Take();

private:
    const HxContingencyTableData* m_Data = nullptr;
    /// Held through a count: the map slots belong to one count at a time.
    std::mutex m_CountLock;
    HxContingencyMapSlot m_Slot1;
    HxContingencyMapSlot m_Slot2;
    std::atomic<int> m_State1{ENoMap};
    std::atomic<int> m_State2{ENoMap};
    std::atomic<bool> m_IncludeOutside{false};
    std::atomic<int> m_UnitSelection{0};
    std::atomic<bool> m_MaskUnfit{false};
    std::mutex m_ResultLock;
    std::optional<Outcome> m_Result;
    std::atomic<bool> m_ResultWaits{false};
};
