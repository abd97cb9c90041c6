#pragma once

#include "LandweaveLib/HxHostWindow.h"
#include "LandweaveLib/HxRasterMap.h"

#include <boost/make_shared.hpp>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace ParceliaUITest
{

/// A window that records the messages posted to it, from any thread.
class PostedMessages : public LandweaveLib::HxHostWindow
{
public:
    std::intptr_t Send(LandweaveLib::HxWindowMessage& /*message*/) override { return 0; }
    void Post(LandweaveLib::HxWindowMessage message) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Ids.push_back(message.m_Id);
        m_Arguments.push_back(message.m_WParam | message.m_LParam);
        m_Posted.notify_all();
    }
    std::vector<unsigned int> Ids() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Ids;
    }
    /// The arguments of each message, or-ed: 0 when both were 0.
    std::vector<std::intptr_t> Arguments() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Arguments;
    }
    /// Waits until `count` messages have come; false after 20 seconds.
    bool WaitFor(std::size_t count)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        return m_Posted.wait_for(lock, std::chrono::seconds(20), [&] { return m_Ids.size() >= count; });
    }

private:
    mutable std::mutex m_Mutex;
    std::condition_variable m_Posted;
    std::vector<unsigned int> m_Ids;
    std::vector<std::intptr_t> m_Arguments;
};

/// A double map of the given storage kind whose cell (row, col) holds `value(row, col)`; callback
/// maps read a copy of the cells through their getter.
inline std::unique_ptr<LandweaveLib::MapData::HxRasterMap<double>>
MakeMap(uint32_t nRows, uint32_t nCols, const std::function<double(uint32_t, uint32_t)>& value,
        LandweaveLib::MapData::HxRasterMapType type = LandweaveLib::MapData::EInMemory,
        std::optional<double> noData = std::nullopt)
{
    using LandweaveLib::MapData::HxRasterMap;
    const LandweaveLib::MapData::HxExtentInfo extent(0.0, 0.0, nRows, nCols, 1.0);
    std::unique_ptr<HxRasterMap<double>> map;
    if (type == LandweaveLib::MapData::ECallback)
    {
        auto cells = std::make_shared<std::vector<double>>();
        for (uint32_t row = 0; row < nRows; ++row)
            for (uint32_t col = 0; col < nCols; ++col)
                cells->push_back(value(row, col));
        map = std::make_unique<HxRasterMap<double>>(
            nRows, nCols, extent,
            [cells, nCols](uint32_t row, uint32_t col)
            { return (*cells)[static_cast<std::size_t>(row) * nCols + col]; },
            LandweaveLib::MapData::HxFunctionRasterMapCallback<double>::Setter());
    }
    else
    {
        map = std::make_unique<HxRasterMap<double>>(nRows, nCols, extent, 0.0, type);
        auto it = map->begin();
        for (uint32_t row = 0; row < nRows; ++row)
        {
            for (uint32_t col = 0; col < nCols; ++col, ++it)
                *it = value(row, col);
            it.NextRow();
        }
    }
    if (noData)
        map->SetNoDataValue(true, *noData);
    return map;
}

/// An Arc/Info ASCII grid of the given cells, rows from the top, with an optional no-data value.
inline std::string AsciiGrid(uint32_t nRows, uint32_t nCols,
                             const std::function<double(uint32_t, uint32_t)>& value,
                             std::optional<double> noData = std::nullopt)
{
    std::string text = "ncols " + std::to_string(nCols) + "\nnrows " + std::to_string(nRows) +
                       "\nxllcorner 0\nyllcorner 0\ncellsize 1\n";
    if (noData)
        text += "NODATA_value " + std::to_string(*noData) + "\n";
    for (uint32_t row = 0; row < nRows; ++row)
    {
        for (uint32_t col = 0; col < nCols; ++col)
        {
            char cell[64];
            std::snprintf(cell, sizeof cell, "%.17g ", value(row, col));
            text += cell;
        }
        text += "\n";
    }
    return text;
}

} // namespace ParceliaUITest
