#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

namespace LandweaveLib::MapData::detail
{

/// How tiled cell data lays out `nRows` × `nCols` cells of `cellBytes` bytes each in its temporary
/// file of `page`-byte pages: a tile is as many whole rows as fill a page (at least one), and takes
/// a whole number of pages of the file.
struct HxTileGeometry
{
    HxTileGeometry(uint32_t nRows, uint32_t nCols, std::size_t cellBytes, uint64_t page)
    {
        const uint64_t rowBytes = static_cast<uint64_t>(nCols) * cellBytes;
        m_RowsPerTile = static_cast<uint32_t>(std::max<uint64_t>(page / std::max<uint64_t>(rowBytes, 1), 1));
        m_TileStride = (rowBytes + page - 1) / page * page;
        m_TileCount = (static_cast<uint64_t>(nRows) + m_RowsPerTile - 1) / m_RowsPerTile;
    }

    /// The size of the file; none when it is beyond the largest file offset.
    std::optional<uint64_t> FileBytes() const
    {
        if (m_TileCount != 0 &&
            m_TileStride > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) / m_TileCount)
            return std::nullopt;
        return m_TileStride * m_TileCount;
    }

    uint32_t m_RowsPerTile;
    uint64_t m_TileStride;
    uint64_t m_TileCount;
};

} // namespace LandweaveLib::MapData::detail
