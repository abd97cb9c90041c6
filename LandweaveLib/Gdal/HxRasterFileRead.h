#pragma once

#include "Gdal/HxGdalErrors.h"
#include "LandweaveLib/HxCellConversion.h"
#include "LandweaveLib/HxRasterMapData.h"
#include "LandweaveLib/HxTiledRasterMapData.h"
#include "MapData/HxGdalModule.h"

#include <gdal_priv.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

// Copying band 1 of a raster file into the cells of a raster map. The band is always fetched in its
// own data type, so GDAL converts nothing; every value then becomes a cell by the one conversion
// rule of `ConvertCellValue`, scaled first where the file gives a scale or an offset.
//
// The cells are reached through a destination, which hands out the storage block by block: the
// contiguous array of in-memory data row by row here, the tiles of other storage kinds through
// destinations of their own. A destination offers
//   uint32_t NCols() const;         the band's width, which is the map's
//   uint32_t MaxBlockRows() const;  the most rows a block holds (sizes the read buffer)
//   uint32_t BlockCount() const;
//   Block GetBlock(uint32_t i);     blocks in top-to-bottom order, each with FirstRow(), NRows()
//                                   and Cells(); a block may hold a resource that it releases
//                                   when it is destroyed
//   void Finish(const Block&);      called once a block's cells are all stored; may throw.
// A block's rows lie in pieces of PieceRows() consecutive rows (the last piece may be shorter),
// the first at Cells() and each PieceStride() cells after the one before.

namespace LandweaveLib::MapData::detail
{

/// The running minimum and maximum of the cells stored by one read, skipping no-data cells. Values
/// compare in T: unsigned or signed as T is, IEEE for float and double, so a NaN never changes an
/// established minimum or maximum, and a NaN counted first makes both NaN.
template <class T> struct HxMinMaxTracker
{
    /// Minimum and maximum start as the no-data value, which is what they stay when no cell counts.
    HxMinMaxTracker(bool hasNoDataValue, T noDataValue)
        : m_HasNoDataValue(hasNoDataValue), m_NoDataValue(noDataValue), m_MinValue(noDataValue),
          m_MaxValue(noDataValue)
    {
    }

    void Track(T value)
    {
        if (m_HasNoDataValue && value == m_NoDataValue)
            return;
        if (!m_Known)
        {
            m_MinValue = value;
            m_MaxValue = value;
            m_Known = true;
        }
        else if (value < m_MinValue)
        {
            m_MinValue = value;
        }
        else if (value > m_MaxValue)
        {
            m_MaxValue = value;
        }
    }

    bool m_Known = false;
    bool m_HasNoDataValue;
    T m_NoDataValue;
    T m_MinValue;
    T m_MaxValue;
};

/// A band's linear transformation: a raw value v is stored as v × scale + offset, in double. A raw
/// value equal to the band's no-data value (`m_HasNoData`, `m_NoData`, as the file gives it) is no
/// value to transform: it is stored as the cell no-data value, which is `m_CellNoData` where set,
/// else the band's no-data value converted into the cell type as the map's own no-data value is.
/// A read that stores a transformed value equal to the cell no-data value sets
/// `m_ValidCellMetNoData`: that cell would be taken for a no-data cell.
struct HxScaleOffset
{
    double m_Offset = 0.0;
    double m_Scale = 1.0;
    bool m_HasNoData = false;
    double m_NoData = 0.0;
    std::optional<double> m_CellNoData;
    bool m_ValidCellMetNoData = false;
};

/// The band's offset and scale (GDAL answers 0 and 1 when the file has none) and its no-data value.
inline HxScaleOffset BandScaleOffset(GDALRasterBand& band)
{
    HxScaleOffset scaleOffset;
    scaleOffset.m_Offset = band.GetOffset();
    scaleOffset.m_Scale = band.GetScale();
    int hasNoData = 0;
    scaleOffset.m_NoData = band.GetNoDataValue(&hasNoData);
    scaleOffset.m_HasNoData = hasNoData != 0;
    return scaleOffset;
}

/// Whether the band's values are transformed at all: exact comparisons with 0 and 1.
inline bool IsScaled(const HxScaleOffset& scaleOffset)
{
    return scaleOffset.m_Offset != 0.0 || scaleOffset.m_Scale != 1.0;
}

/// Whether the raw band value `value` is the band's no-data value `noData`: equal as doubles, or
/// both NaN.
inline bool IsRawNoData(double value, double noData)
{
    return value == noData || (value != value && noData != noData);
}

/// The cells of in-memory data as a destination: blocks of consecutive rows of the contiguous
/// row-major array, each about `kBlockBytes` long and a whole number of `rowMultiple` rows where
/// the map is that high, so that a block's cells are still in the cache when they are tracked
/// after the read and the file's own blocks of rows are not split between two reads.
template <class T> class HxContiguousCellsDestination
{
public:
    static constexpr std::size_t kBlockBytes = 256 * 1024;

    struct Block
    {
        uint32_t FirstRow() const { return m_Row; }
        uint32_t NRows() const { return m_NRows; }
        T* Cells() const { return m_Cells; }
        uint32_t PieceRows() const { return m_NRows; }
        std::size_t PieceStride() const { return 0; }

        uint32_t m_Row;
        uint32_t m_NRows;
        T* m_Cells;
    };

    HxContiguousCellsDestination(uint32_t nRows, uint32_t nCols, T* cells, uint32_t rowMultiple = 1)
        : m_NRows(nRows), m_NCols(nCols), m_Cells(cells), m_BlockRows(BlockRows(nRows, nCols, rowMultiple))
    {
    }

    uint32_t NCols() const { return m_NCols; }
    uint32_t MaxBlockRows() const { return m_BlockRows; }
    uint32_t BlockCount() const { return (m_NRows + m_BlockRows - 1) / m_BlockRows; }
    Block GetBlock(uint32_t index) const
    {
        const uint32_t first = index * m_BlockRows;
        return Block{first, std::min(m_BlockRows, m_NRows - first),
                     m_Cells + static_cast<std::size_t>(first) * m_NCols};
    }
    void Finish(const Block& /*block*/) {}

private:
    static uint32_t BlockRows(uint32_t nRows, uint32_t nCols, uint32_t rowMultiple)
    {
        const std::size_t rows =
            std::max<std::size_t>(kBlockBytes / (std::max<std::size_t>(nCols, 1) * sizeof(T)), 1);
        const std::size_t multiple = std::max<uint32_t>(rowMultiple, 1);
        const std::size_t aligned = (rows + multiple - 1) / multiple * multiple;
        return static_cast<uint32_t>(std::clamp<std::size_t>(aligned, 1, std::max<uint32_t>(nRows, 1)));
    }

    uint32_t m_NRows;
    uint32_t m_NCols;
    T* m_Cells;
    uint32_t m_BlockRows;
};

/// The cells of tiled data as a destination: one block per tile, which holds its tile (and keeps it
/// mapped) while it is filled.
template <class T> class HxTiledCellsDestination
{
public:
    struct Block
    {
        uint32_t FirstRow() const { return m_Tile->GetFirstRow(); }
        uint32_t NRows() const { return m_Tile->NRows(); }
        T* Cells() const { return m_Tile->begin(); }
        uint32_t PieceRows() const { return NRows(); }
        std::size_t PieceStride() const { return 0; }

        typename HxTiledRasterMapData<T>::TilePtr m_Tile;
    };

    explicit HxTiledCellsDestination(const HxTiledRasterMapData<T>& data) : m_Data(data) {}

    uint32_t NCols() const { return m_Data.NCols(); }
    uint32_t MaxBlockRows() const { return m_Data.RowsPerTile(); }
    uint32_t BlockCount() const { return m_Data.TileCount(); }
    Block GetBlock(uint32_t index) const { return Block{m_Data.GetTile(index)}; }
    void Finish(const Block& /*block*/) {}

private:
    const HxTiledRasterMapData<T>& m_Data;
};

/// The cells of tiled data as a destination that writes its temporary file instead of mapping
/// tiles: each block is a run of whole tiles laid out as in the file (a tile's rows, then the
/// rest of its stride, which stays zero) in a buffer of its own, written to the file in one go
/// when it is finished. Meant for data whose tiles are not mapped yet, such as a map being read.
template <class T> class HxTiledFileDestination
{
public:
    static constexpr std::size_t kBlockBytes = 256 * 1024;

    struct Block
    {
        uint32_t FirstRow() const { return m_FirstTile * m_RowsPerTile; }
        uint32_t NRows() const { return m_NRows; }
        T* Cells() const { return m_Cells; }
        uint32_t PieceRows() const { return m_RowsPerTile; }
        std::size_t PieceStride() const { return m_PieceStride; }

        uint32_t m_FirstTile;
        uint32_t m_RowsPerTile;
        uint32_t m_NRows;
        std::size_t m_PieceStride;
        T* m_Cells;
    };

    explicit HxTiledFileDestination(const HxTiledRasterMapData<T>& data)
        : m_Data(data), m_TilesPerBlock(static_cast<uint32_t>(std::clamp<uint64_t>(
                            kBlockBytes / data.TileStride(), 1, std::max<uint32_t>(data.TileCount(), 1)))),
          m_Buffer(static_cast<std::size_t>(m_TilesPerBlock * data.TileStride() / sizeof(T)))
    {
    }

    uint32_t NCols() const { return m_Data.NCols(); }
    uint32_t MaxBlockRows() const { return m_TilesPerBlock * m_Data.RowsPerTile(); }
    uint32_t BlockCount() const { return (m_Data.TileCount() + m_TilesPerBlock - 1) / m_TilesPerBlock; }
    Block GetBlock(uint32_t index)
    {
        const uint32_t firstTile = index * m_TilesPerBlock;
        const uint32_t firstRow = firstTile * m_Data.RowsPerTile();
        const uint32_t nRows = std::min(MaxBlockRows(), m_Data.NRows() - firstRow);
        return Block{firstTile, m_Data.RowsPerTile(), nRows,
                     static_cast<std::size_t>(m_Data.TileStride() / sizeof(T)), m_Buffer.data()};
    }
    /// Writes the block's tiles to the file, each to the end of its stride, so that the read writes
    /// every page of the file; throws "Cannot write to temporary file." when that fails.
    void Finish(const Block& block)
    {
        const uint32_t rowsPerTile = m_Data.RowsPerTile();
        const uint32_t tiles = (block.NRows() - 1) / rowsPerTile + 1;
        const uint32_t lastRows = block.NRows() - (tiles - 1) * rowsPerTile;
        // A last tile of fewer rows leaves cells of the block before in the buffer after its own:
        // the file holds zeros there, as everywhere outside the cells.
        const std::size_t stride = static_cast<std::size_t>(m_Data.TileStride());
        const std::size_t end =
            (tiles - 1) * stride + static_cast<std::size_t>(lastRows) * m_Data.NCols() * sizeof(T);
        char* bytes = reinterpret_cast<char*>(m_Buffer.data());
        if (lastRows < rowsPerTile)
            std::memset(bytes + end, 0, tiles * stride - end);
        m_Data.m_File->Write(static_cast<int64_t>(block.m_FirstTile * m_Data.TileStride()), bytes,
                             tiles * stride);
    }

private:
    const HxTiledRasterMapData<T>& m_Data;
    uint32_t m_TilesPerBlock;
    std::vector<T> m_Buffer;
};

/// The minimum and maximum of `count` cells, none of them the no-data value when `SkipNoData`, met
/// with `low` and `high` (neither NaN), each taken as `Track` takes them (`value < low`, `value >
/// high`) but in any order: a NaN never enters, and among equal values only the sign of a zero may
/// differ from what one pass in order gives. Registers of several cells at a time (GCC's vector
/// extension, one SSE register each) take the cells in turn. With `Copy` the cells are copied to
/// `copy` in the same pass, so that cells on their way into place are counted without a pass of
/// their own.
template <bool SkipNoData, bool Copy, class T>
void CellRange(const T* cells, std::size_t count, T noData, T& low, T& high, T* copy)
{
    constexpr std::size_t kBytes = 16;
    constexpr std::size_t kWidth = kBytes / sizeof(T);
    typedef T Vector __attribute__((vector_size(kBytes)));
    Vector lows;
    Vector highs;
    Vector skipped;
    for (std::size_t k = 0; k < kWidth; ++k)
    {
        lows[k] = low;
        highs[k] = high;
        skipped[k] = noData;
    }
    // Four registers of each, named so that they stay in registers.
    Vector low0 = lows, low1 = lows, low2 = lows, low3 = lows;
    Vector high0 = highs, high1 = highs, high2 = highs, high3 = highs;
    const auto take = [&](std::size_t at, Vector& lowest, Vector& highest)
    {
        Vector values;
        std::memcpy(&values, cells + at, kBytes);
        if constexpr (Copy)
            std::memcpy(copy + at, &values, kBytes);
        if constexpr (std::is_floating_point_v<T>)
        {
            // A no-data cell becomes a NaN (all bits set), which no comparison lets in; what is left
            // is the processor's own minimum and maximum, which answer as `Track` compares.
            if constexpr (SkipNoData)
            {
                typedef std::conditional_t<sizeof(T) == 4, int32_t, int64_t> Bits
                    __attribute__((vector_size(kBytes)));
                values = reinterpret_cast<Vector>(reinterpret_cast<Bits>(values) | (values == skipped));
            }
            lowest = values < lowest ? values : lowest;
            highest = values > highest ? values : highest;
        }
        else
        {
            auto lower = values < lowest;
            auto higher = values > highest;
            if constexpr (SkipNoData)
            {
                const auto counted = values != skipped;
                lower &= counted;
                higher &= counted;
            }
            lowest = lower ? values : lowest;
            highest = higher ? values : highest;
        }
    };
    std::size_t i = 0;
    for (; i + 4 * kWidth <= count; i += 4 * kWidth)
    {
        take(i, low0, high0);
        take(i + kWidth, low1, high1);
        take(i + 2 * kWidth, low2, high2);
        take(i + 3 * kWidth, low3, high3);
    }
    for (const Vector& lowest : {low0, low1, low2, low3})
        for (std::size_t k = 0; k < kWidth; ++k)
            low = lowest[k] < low ? lowest[k] : low;
    for (const Vector& highest : {high0, high1, high2, high3})
        for (std::size_t k = 0; k < kWidth; ++k)
            high = highest[k] > high ? highest[k] : high;
    for (; i < count; ++i)
    {
        const T value = cells[i];
        if constexpr (Copy)
            copy[i] = value;
        if (SkipNoData && value == noData)
            continue;
        low = value < low ? value : low;
        high = value > high ? value : high;
    }
}

/// The first of `count` cells that equals zero and is not the no-data value; there is one.
template <class T> T FirstCountedZero(const T* cells, std::size_t count, bool hasNoData, T noData)
{
    for (std::size_t i = 0; i < count; ++i)
        if (cells[i] == T(0) && !(hasNoData && cells[i] == noData))
            return cells[i];
    return T(0);
}

/// Tracks `count` cells as `Track` would one after the other, with the same minimum and maximum to
/// the bit, but without one comparison waiting for the one before. The order of cells matters to
/// `Track` in two ways only, both handled: a NaN counted first decides both ends for good (later
/// NaNs compare false and change nothing); and of zeros of both signs that reach an end, the one
/// counted first stays. Other equal values are the same value. Runs on a local copy: through the
/// pointer, the minimum and maximum would be kept in memory for every cell, as stores to them could
/// alias the cells. With `copy`, the cells are copied there in the same pass.
template <class T>
void TrackCells(const T* cells, std::size_t count, HxMinMaxTracker<T>& tracker, T* copy = nullptr)
{
    HxMinMaxTracker<T> local = tracker;
    std::size_t first = 0;
    for (; first < count && !local.m_Known; ++first)
    {
        if (copy)
            copy[first] = cells[first];
        local.Track(cells[first]);
    }
    // Nothing compares with a NaN: one counted first stays both ends.
    if (first == count || local.m_MinValue != local.m_MinValue)
    {
        if (copy)
            std::memcpy(copy + first, cells + first, (count - first) * sizeof(T));
        tracker = local;
        return;
    }
    const T* rest = cells + first;
    const std::size_t n = count - first;
    T minimum = local.m_MinValue;
    T maximum = local.m_MaxValue;
    if (copy)
    {
        if (local.m_HasNoDataValue)
            CellRange<true, true>(rest, n, local.m_NoDataValue, minimum, maximum, copy + first);
        else
            CellRange<false, true>(rest, n, local.m_NoDataValue, minimum, maximum, copy + first);
    }
    else if (local.m_HasNoDataValue)
    {
        CellRange<true, false>(rest, n, local.m_NoDataValue, minimum, maximum, copy);
    }
    else
    {
        CellRange<false, false>(rest, n, local.m_NoDataValue, minimum, maximum, copy);
    }
    if constexpr (std::is_floating_point_v<T>)
    {
        // A zero that became an end came from the cells unless the end was zero already.
        if (minimum == T(0) && !(local.m_MinValue == T(0)))
            minimum = FirstCountedZero(rest, n, local.m_HasNoDataValue, local.m_NoDataValue);
        if (maximum == T(0) && !(local.m_MaxValue == T(0)))
            maximum = FirstCountedZero(rest, n, local.m_HasNoDataValue, local.m_NoDataValue);
    }
    local.m_MinValue = minimum;
    local.m_MaxValue = maximum;
    tracker = local;
}

/// Stores `count` values of the band's own type as cells, scaling as the variant says. Each variant
/// is its own loop, so the plain copy tests nothing per cell.
template <bool Scaled, class Source, class T>
void StoreBandValues(const Source* values, T* cells, std::size_t count, HxScaleOffset& scaleOffset)
{
    if constexpr (!Scaled)
    {
        (void)scaleOffset;
        ConvertCells(values, cells, count);
    }
    else if (!scaleOffset.m_HasNoData)
    {
        for (std::size_t i = 0; i < count; ++i)
            cells[i] = ConvertCellValue<T>(static_cast<double>(values[i]) * scaleOffset.m_Scale +
                                           scaleOffset.m_Offset);
    }
    else
    {
        const T noData = ConvertCellValue<T>(scaleOffset.m_CellNoData.value_or(scaleOffset.m_NoData));
        bool met = false;
        for (std::size_t i = 0; i < count; ++i)
        {
            const double raw = static_cast<double>(values[i]);
            if (IsRawNoData(raw, scaleOffset.m_NoData))
            {
                cells[i] = noData;
                continue;
            }
            const T value = ConvertCellValue<T>(raw * scaleOffset.m_Scale + scaleOffset.m_Offset);
            met |= value == noData;
            cells[i] = value;
        }
        scaleOffset.m_ValidCellMetNoData |= met;
    }
}

/// Reads `nRows` rows of the band from `firstRow` on, in its own type `Source`, into `values`, each
/// row `lineValues` values after the one before. The band's own blocks that span its width and lie
/// wholly inside the rows are read with `ReadBlock`, without passing through GDAL's block cache:
/// straight into place when their rows lie there one after another, else into one block's room that
/// each block reuses, from which the rows are copied to their places. The cache would allocate every
/// block anew and keep it until the dataset closes. The rows before and after those blocks are read
/// with `RasterIO`. With a tracker the rows are tracked in their order as they arrive: rows copied
/// from a block's room in the same pass as the copy, the others right after their read. Answers the
/// first failure.
template <class Source>
CPLErr ReadBandRows(GDALRasterBand& band, uint32_t firstRow, uint32_t nRows, uint32_t nCols, Source* values,
                    std::size_t lineValues, HxMinMaxTracker<Source>* tracker = nullptr)
{
    const auto track = [&](uint32_t from, uint32_t to)
    {
        if (!tracker)
            return;
        if (lineValues == nCols)
            TrackCells(values + (from - firstRow) * lineValues, static_cast<std::size_t>(to - from) * nCols,
                       *tracker);
        else
            for (uint32_t r = from; r < to; ++r)
                TrackCells(values + (r - firstRow) * lineValues, nCols, *tracker);
    };
    const auto rasterIO = [&](uint32_t from, uint32_t to)
    {
        if (from >= to)
            return CE_None;
        const CPLErr result = band.RasterIO(
            GF_Read, 0, static_cast<int>(from), static_cast<int>(nCols), static_cast<int>(to - from),
            values + (from - firstRow) * lineValues, static_cast<int>(nCols), static_cast<int>(to - from),
            HxCellTraits<Source>::gdalType, static_cast<GSpacing>(sizeof(Source)),
            static_cast<GSpacing>(lineValues * sizeof(Source)), nullptr);
        if (result == CE_None)
            track(from, to);
        return result;
    };
    const uint32_t end = firstRow + nRows;
    int blockCols = 0;
    int blockRows = 0;
    band.GetBlockSize(&blockCols, &blockRows);
    if (blockCols <= 0 || blockRows <= 0 || static_cast<uint32_t>(blockCols) != nCols)
        return rasterIO(firstRow, end);
    const uint32_t height = static_cast<uint32_t>(blockRows);
    const uint32_t firstBlock = (firstRow + height - 1) / height;
    const uint32_t endBlock = end / height;
    if (firstBlock >= endBlock)
        return rasterIO(firstRow, end);
    // A block's rows are contiguous: blocks of several rows go into place only where the rows are.
    const bool inPlace = height == 1 || lineValues == nCols;
    std::vector<Source> room(inPlace ? 0 : static_cast<std::size_t>(nCols) * height);
    CPLErr result = rasterIO(firstRow, firstBlock * height);
    for (uint32_t b = firstBlock; b < endBlock && result == CE_None; ++b)
    {
        Source* target = values + (b * height - firstRow) * lineValues;
        if (inPlace)
        {
            result = band.ReadBlock(0, static_cast<int>(b), target);
            if (result == CE_None)
                track(b * height, (b + 1) * height);
            continue;
        }
        result = band.ReadBlock(0, static_cast<int>(b), room.data());
        for (uint32_t r = 0; r < height && result == CE_None; ++r)
        {
            const Source* row = room.data() + static_cast<std::size_t>(r) * nCols;
            if (tracker)
                TrackCells(row, nCols, *tracker, target + r * lineValues);
            else
                std::memcpy(target + r * lineValues, row, nCols * sizeof(Source));
        }
    }
    if (result == CE_None)
        result = rasterIO(endBlock * height, end);
    return result;
}

/// Copies the band, whose values are of type `Source`, block by block into the destination, in the
/// order of the band's rows. Values of the cell type itself without scaling are read straight into
/// the cells, with no buffer and no second copy. A failing read ends the copy with its code; the
/// blocks before it are filled, that block and the later ones keep what they held, or part of the
/// read.
template <class Source, bool Scaled, bool Tracked, class T, class Destination>
int CopyRasterBand(Destination& destination, GDALRasterBand& band, HxScaleOffset& scaleOffset,
                   HxMinMaxTracker<T>* tracker)
{
    constexpr bool direct = std::is_same_v<Source, T> && !Scaled;
    const uint32_t nCols = destination.NCols();
    std::vector<Source> buffer(direct ? 0 : static_cast<std::size_t>(nCols) * destination.MaxBlockRows());
    const uint32_t blockCount = destination.BlockCount();
    for (uint32_t i = 0; i < blockCount; ++i)
    {
        const auto block = destination.GetBlock(i);
        const uint32_t nRows = block.NRows();
        const uint32_t pieceRows = std::max<uint32_t>(block.PieceRows(), 1);
        const uint32_t pieces = (nRows + pieceRows - 1) / pieceRows;
        const auto piece = [&](uint32_t p)
        {
            return block.Cells() + p * block.PieceStride();
        };
        const auto rowsOf = [&](uint32_t p)
        {
            return std::min(pieceRows, nRows - p * pieceRows);
        };
        CPLErr result = CE_None;
        if constexpr (direct)
        {
            // Pieces of one row each are rows a stride apart: one read covers them all. The cells
            // are counted as they arrive (a tracker is given exactly when the cells are tracked).
            if (pieces == 1 || pieceRows == 1)
                result = ReadBandRows(band, block.FirstRow(), nRows, nCols, block.Cells(),
                                      pieces == 1 ? nCols : block.PieceStride(), tracker);
            for (uint32_t p = 0; p < pieces && pieceRows > 1 && pieces > 1 && result == CE_None; ++p)
                result = ReadBandRows(band, block.FirstRow() + p * pieceRows, rowsOf(p), nCols, piece(p),
                                      nCols, tracker);
            if (result != CE_None)
                return result;
        }
        else
        {
            result = ReadBandRows(band, block.FirstRow(), nRows, nCols, buffer.data(), nCols);
            if (result != CE_None)
                return result;
            for (uint32_t p = 0; p < pieces; ++p)
            {
                const std::size_t count = static_cast<std::size_t>(nCols) * rowsOf(p);
                StoreBandValues<Scaled>(buffer.data() + static_cast<std::size_t>(p) * pieceRows * nCols,
                                        piece(p), count, scaleOffset);
                if constexpr (Tracked)
                    TrackCells(piece(p), count, *tracker);
            }
        }
        destination.Finish(block);
    }
    return CE_None;
}

/// Chooses the variant once for the whole band.
template <class Source, class T, class Destination>
int CopyRasterBandVariant(Destination& destination, GDALRasterBand& band, HxMinMaxTracker<T>* tracker,
                          HxScaleOffset* scaleOffset)
{
    HxScaleOffset none;
    if (scaleOffset)
        return tracker ? CopyRasterBand<Source, true, true>(destination, band, *scaleOffset, tracker)
                       : CopyRasterBand<Source, true, false>(destination, band, *scaleOffset, tracker);
    return tracker ? CopyRasterBand<Source, false, true>(destination, band, none, tracker)
                   : CopyRasterBand<Source, false, false>(destination, band, none, tracker);
}

/// Calls `f` with a null pointer to the cell type whose values GDAL gives in `type`, and answers
/// what `f` answers; answers `otherwise` when `type` is none of the seven cell types. The one list
/// of the types that a band can be read as: every choice by a band's data type goes through it.
template <class R, class F> R WithCellType(GDALDataType type, R otherwise, F&& f)
{
#define LANDWEAVE_GDAL_CELL_TYPE_CASE(T)                                                                     \
    if (type == HxCellTraits<T>::gdalType)                                                                   \
        return f(static_cast<T*>(nullptr));
    LANDWEAVE_GDAL_CELL_TYPES(LANDWEAVE_GDAL_CELL_TYPE_CASE)
#undef LANDWEAVE_GDAL_CELL_TYPE_CASE
    return otherwise;
}

/// Whether values of `type` can be read as cells: the seven types of the cell types.
inline bool IsCellDataType(GDALDataType type)
{
    return WithCellType(type, false, [](auto*) { return true; });
}

/// Copies every cell of `band` into the destination, converting from the band's data type into T.
/// With a tracker the stored cells are tracked; with a scale and offset they are scaled first.
/// Answers 0 (`CE_None`) when every cell was stored, the `CPLErr` of the first failed `RasterIO`
/// otherwise, and 4 (`CE_Fatal`) without reading anything when the band's data type is none of
/// the seven cell types.
template <class T, class Destination>
int ReadRasterBand(Destination& destination, GDALRasterBand& band, HxMinMaxTracker<T>* tracker,
                   HxScaleOffset* scaleOffset)
{
    return WithCellType(band.GetRasterDataType(), static_cast<int>(CE_Fatal),
                        [&](auto* source)
                        {
                            using Source = std::remove_pointer_t<decltype(source)>;
                            return CopyRasterBandVariant<Source>(destination, band, tracker, scaleOffset);
                        });
}

/// Why the file of `dataset` cannot hold the `nRows` × `nCols` cells that its header claims, as far
/// as that can be told without reading them; empty when it can. For an Arc/Info ASCII grid: the text
/// from its first data line on holds at least two bytes a cell, and every value of the first data
/// line is a number (the driver reads any other text as 0). For a GeoTIFF: the TIFF library accepts
/// its tables of blocks (judged in every file, whatever its size), and, in a file smaller than its
/// cells, the data of its blocks lies in the file and the blocks of an uncompressed file hold every
/// cell they cover; a block that the file leaves out holds no-data cells, as the driver reads it,
/// so that a file that leaves out every block holds a map of no-data cells. Other formats can.
/// Meant to run before the cells are allocated, so that a header that claims far more than the
/// file holds, or tables that the library refuses, cost nothing; its time is bounded by the file's
/// size, never by the count of blocks that its header claims.
std::string MissingCells(GDALDataset& dataset, uint32_t nRows, uint32_t nCols);

/// `bytes` in a few digits with a unit: "260 bytes", "1.9 GB" (units of 1000).
std::string ByteSize(uint64_t bytes);

/// "28,927 rows × 16,131 columns of cells", "2,147,483,647 rows × 1 column of cells".
std::string CellsOfSize(uint32_t nRows, uint32_t nCols);

/// The destination of `nRows` × `nCols` contiguous row-major cells from `cells` on, for a read of
/// `band` with or without a scale and offset.
template <class T>
HxContiguousCellsDestination<T> ContiguousDestination(uint32_t nRows, uint32_t nCols, T* cells,
                                                      GDALRasterBand& band, bool scaled)
{
    // Cells read straight from the file take whole blocks of the file's rows at a time; converted
    // cells keep blocks of their own size, which bounds the read buffer.
    int blockCols = 0;
    int blockRows = 0;
    band.GetBlockSize(&blockCols, &blockRows);
    const bool direct = !scaled && band.GetRasterDataType() == HxCellTraits<T>::gdalType;
    const uint32_t rowMultiple =
        direct && blockCols > 0 && static_cast<uint32_t>(blockCols) == nCols && blockRows > 0
            ? static_cast<uint32_t>(blockRows)
            : 1;
    return HxContiguousCellsDestination<T>(nRows, nCols, cells, rowMultiple);
}

/// The place of `value` among the values of T in ascending order: integers counted from the
/// lowest, floating values by their bits, so that keys of ordered values are ordered (negative
/// zero just below zero, NaNs beyond the infinities).
template <class T> uint64_t ValueKey(T value)
{
    if constexpr (std::is_integral_v<T>)
    {
        return static_cast<uint64_t>(static_cast<int64_t>(value) -
                                     static_cast<int64_t>(std::numeric_limits<T>::lowest()));
    }
    else
    {
        using Bits = std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>;
        constexpr Bits sign = Bits(1) << (8 * sizeof(T) - 1);
        Bits bits;
        std::memcpy(&bits, &value, sizeof bits);
        return (bits & sign) ? static_cast<Bits>(~bits) : static_cast<Bits>(bits | sign);
    }
}

/// The value whose `ValueKey` is `key`.
template <class T> T KeyValue(uint64_t key)
{
    if constexpr (std::is_integral_v<T>)
    {
        return static_cast<T>(static_cast<int64_t>(key) +
                              static_cast<int64_t>(std::numeric_limits<T>::lowest()));
    }
    else
    {
        using Bits = std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>;
        constexpr Bits sign = Bits(1) << (8 * sizeof(T) - 1);
        const Bits bits = (static_cast<Bits>(key) & sign) ? static_cast<Bits>(key & ~uint64_t(sign))
                                                          : static_cast<Bits>(~key);
        T value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
}

/// A destination that stores nothing: it notes which values of a window of `ValueKey`s, from
/// `first` on, its cells hold, other than `skipped`. A read through it tells which of those values
/// no cell holds.
template <class T> class HxValueWindowDestination
{
public:
    static constexpr std::size_t kBlockBytes = 256 * 1024;
    using Block = typename HxContiguousCellsDestination<T>::Block;

    HxValueWindowDestination(uint32_t nRows, uint32_t nCols, uint64_t first, uint64_t width, T skipped)
        : m_NRows(nRows), m_NCols(nCols),
          m_BlockRows(static_cast<uint32_t>(std::clamp<std::size_t>(
              kBlockBytes / (std::max<std::size_t>(nCols, 1) * sizeof(T)), 1, std::max<uint32_t>(nRows, 1)))),
          m_Cells(static_cast<std::size_t>(m_BlockRows) * nCols), m_First(first), m_Held(width),
          m_Skipped(skipped)
    {
    }

    uint32_t NCols() const { return m_NCols; }
    uint32_t MaxBlockRows() const { return m_BlockRows; }
    uint32_t BlockCount() const { return (m_NRows + m_BlockRows - 1) / m_BlockRows; }
    Block GetBlock(uint32_t index)
    {
        const uint32_t first = index * m_BlockRows;
        return Block{first, std::min(m_BlockRows, m_NRows - first), m_Cells.data()};
    }
    void Finish(const Block& block)
    {
        const std::size_t count = static_cast<std::size_t>(block.NRows()) * m_NCols;
        for (std::size_t i = 0; i < count; ++i)
        {
            const T value = m_Cells[i];
            if (value == m_Skipped || value != value)
                continue;
            // Both zeros equal a zero cell.
            Hold(value == T(0) ? ValueKey(T(0)) : ValueKey(value));
            if (value == T(0))
                Hold(ValueKey(-T(0)));
        }
    }

    /// The lowest value of the window, between the lowest and the highest value of T, that no
    /// cell holds and that is not `skipped` (nor equal to it); none when every one is held.
    std::optional<T> FirstFree() const
    {
        const uint64_t last = ValueKey(std::numeric_limits<T>::max());
        for (uint64_t i = 0; i < m_Held.size() && m_First + i <= last; ++i)
        {
            const T value = KeyValue<T>(m_First + i);
            if (!m_Held[i] && !(value == m_Skipped))
                return value;
        }
        return std::nullopt;
    }

private:
    void Hold(uint64_t key)
    {
        if (key >= m_First && key - m_First < m_Held.size())
            m_Held[key - m_First] = true;
    }

    uint32_t m_NRows;
    uint32_t m_NCols;
    uint32_t m_BlockRows;
    std::vector<T> m_Cells;
    uint64_t m_First;
    std::vector<bool> m_Held;
    T m_Skipped;
};

/// A no-data value for the cells of `band` as `scaleOffset` stores them, which none of its valid
/// cells holds and which differs from `noData`, the value that met a valid cell. `range` is the
/// tracker of the read that met it, over the cells other than `noData`: a value beyond the cells'
/// range is free without looking further; otherwise the band is read again for the lowest free
/// value, a window of values at a time. None when every value of T is held (or a read fails:
/// `result` then holds its code).
template <class T>
std::optional<T> FreeNoDataValue(GDALRasterBand& band, const HxScaleOffset& scaleOffset,
                                 const HxMinMaxTracker<T>& range, T noData, int& result)
{
    constexpr T lowest = std::numeric_limits<T>::lowest();
    constexpr T highest = std::numeric_limits<T>::max();
    const bool ordered = range.m_MinValue == range.m_MinValue;
    if (!range.m_Known || (ordered && lowest < range.m_MinValue))
        if (!(lowest == noData))
            return lowest;
    if (!range.m_Known || (ordered && highest > range.m_MaxValue))
        if (!(highest == noData))
            return highest;
    // Values held are at most one a cell: a window wider than the cells holds a free one, unless it
    // is all of T.
    constexpr uint64_t kWindow = uint64_t(1) << 23;
    const uint32_t nRows = static_cast<uint32_t>(band.GetYSize());
    const uint32_t nCols = static_cast<uint32_t>(band.GetXSize());
    const uint64_t last = ValueKey(highest);
    for (uint64_t first = ValueKey(lowest); first <= last; first += kWindow)
    {
        HxValueWindowDestination<T> window(nRows, nCols, first, std::min(kWindow, last - first + 1), noData);
        HxScaleOffset probe = scaleOffset;
        result = ReadRasterBand(window, band, static_cast<HxMinMaxTracker<T>*>(nullptr), &probe);
        if (result != CE_None)
            return std::nullopt;
        if (const std::optional<T> free = window.FirstFree())
            return free;
    }
    return std::nullopt;
}

/// What `ReadBandCells` did: `CE_None`, or the code of the failure with its reason.
struct HxBandCellsRead
{
    int m_Result = CE_None;
    std::string m_Reason;
};

/// Reads band 1 of `dataset` into the destination as the cells of `data`, whose header `LoadFile`
/// set (`minMaxKnown` as it answered): scaled where the band has a scale or an offset (`scaleOffset`,
/// the band's own), and with the minimum and maximum taken from the cells where the file's
/// statistics do not stand or the cells are scaled (a file's statistics are those of its raw
/// values). When a valid cell's scaled value meets the no-data value, the no-data value becomes one
/// that no valid cell holds (`FreeNoDataValue`) and the band is read again with it; when there is
/// none the read fails.
template <class T, class Destination>
HxBandCellsRead ReadBandCells(Destination& destination, GDALRasterBand& band, HxRasterMapData<T>& data,
                              bool minMaxKnown, HxScaleOffset scaleOffset)
{
    HxBandCellsRead read;
    const auto failed = [&](int result)
    {
        read.m_Result = result;
        read.m_Reason = IsCellDataType(band.GetRasterDataType())
                            ? GdalFailure()
                            : std::string("Its data type ") + GDALGetDataTypeName(band.GetRasterDataType()) +
                                  " cannot be read.";
        return read;
    };
    const bool scaled = IsScaled(scaleOffset);
    std::optional<HxMinMaxTracker<T>> tracker;
    if (!minMaxKnown || scaled)
        tracker.emplace(data.HasNoDataValue(), data.GetNoDataValue());
    int result =
        ReadRasterBand(destination, band, tracker ? &*tracker : nullptr, scaled ? &scaleOffset : nullptr);
    if (result != CE_None)
        return failed(result);
    if (scaled && scaleOffset.m_ValidCellMetNoData)
    {
        const std::optional<T> free =
            FreeNoDataValue(band, scaleOffset, *tracker, data.GetNoDataValue(), result);
        if (result != CE_None)
            return failed(result);
        if (!free)
        {
            read.m_Result = CE_Failure;
            read.m_Reason = "Its scaled cells take every value of the map's cell type, so that none is left "
                            "to mark its no-data cells.";
            return read;
        }
        data.SetNoDataValue(true, *free);
        scaleOffset.m_CellNoData = static_cast<double>(*free);
        scaleOffset.m_ValidCellMetNoData = false;
        tracker.emplace(true, *free);
        result = ReadRasterBand(destination, band, &*tracker, &scaleOffset);
        if (result != CE_None)
            return failed(result);
    }
    if (tracker)
        data.SetMinMaxValue(tracker->m_MinValue, tracker->m_MaxValue);
    return read;
}

} // namespace LandweaveLib::MapData::detail
