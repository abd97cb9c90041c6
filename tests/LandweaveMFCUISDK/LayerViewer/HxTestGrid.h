#pragma once

// A grid of doubles behind grid layers in tests: its cells guarded by a mutex, as the grid-data
// contract asks, and its calls of the update operations recorded in order.

#include "LandweaveMFCUISDK/LayerViewer/HxGridLayer.h"

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace GridTest
{

class TestGrid : public HxGridData
{
public:
    TestGrid(int rows, int cols, double value = 0.0, std::optional<double> noData = std::nullopt)
        : m_Rows(rows), m_Cols(cols),
          m_Cells(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols), value), m_NoData(noData)
    {
        converter.SetXllYllCellSizeNRows(0.0, 0.0, 1.0, rows);
    }

    /// Sets the cells of a row from the left.
    void SetRow(int row, const std::vector<double>& values)
    {
        for (std::size_t c = 0; c < values.size(); ++c)
            m_Cells[Index(row, static_cast<int>(c))] = values[c];
    }

    double GetValue(int row, int col) const override
    {
        const std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Cells[Index(row, col)];
    }
    double GetValue(const HxRowCol& cell) const override { return GetValue(cell.row, cell.col); }
    void SetValue(const HxRowCol& cell, double value) override
    {
        {
            const std::lock_guard<std::mutex> lock(m_Mutex);
            m_Cells[Index(cell.row, cell.col)] = value;
            calls.push_back("SetValue");
        }
        if (emitCellChanges)
            cellChanged.emit(this, cell);
    }
    int NRows() const override { return m_Rows; }
    int NCols() const override { return m_Cols; }
    bool HasNoDataValue() const override { return m_NoData.has_value(); }
    double GetNoDataValue() const override { return m_NoData.value_or(0.0); }
    void SetUpdateFlag(bool update) override
    {
        const std::lock_guard<std::mutex> lock(m_Mutex);
        calls.push_back(update ? "SetUpdateFlag(true)" : "SetUpdateFlag(false)");
    }
    void Update() override
    {
        const std::lock_guard<std::mutex> lock(m_Mutex);
        calls.push_back("Update");
    }

    /// The calls of `SetValue`, `SetUpdateFlag` and `Update`, in order.
    std::vector<std::string> calls;
    bool emitCellChanges = true;

private:
    std::size_t Index(int row, int col) const
    {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(m_Cols) +
               static_cast<std::size_t>(col);
    }

    int m_Rows;
    int m_Cols;
    mutable std::mutex m_Mutex;
    std::vector<double> m_Cells;
    std::optional<double> m_NoData;
};

/// Hands a grid to a layer; the grid stays the test's.
class TestGridSource : public HxGridDataSource
{
public:
    explicit TestGridSource(HxGridData* grid, bool* released = nullptr) : m_Grid(grid), m_Released(released)
    {
    }
    void ReleaseData() override
    {
        if (m_Released != nullptr)
            *m_Released = true;
    }
    bool Read(HxGridData*& data, int /*flag*/) override
    {
        data = m_Grid;
        return data != nullptr;
    }

private:
    HxGridData* m_Grid;
    bool* m_Released;
};

} // namespace GridTest
