#pragma once

#include "LandweaveLib/HxCellConversion.h"
#include "LandweaveLib/HxTiledRasterMapData.h"

#include <gdal_priv.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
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
//                                   and Cells() (the block's cells, row-major); a block may hold
//                                   a resource that it releases when it is destroyed.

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

/// A band's linear transformation: a raw value v is stored as v × scale + offset, in double.
struct HxScaleOffset
{
    double m_Offset = 0.0;
    double m_Scale = 1.0;
};

/// The cells of in-memory data as a destination: blocks of consecutive rows of the contiguous
/// row-major array, each about `kBlockBytes` long, so that a block's cells are still in the cache
/// when they are tracked after the read.
template <class T> class HxContiguousCellsDestination
{
public:
    static constexpr std::size_t kBlockBytes = 256 * 1024;

    struct Block
    {
        uint32_t FirstRow() const { return m_Row; }
        uint32_t NRows() const { return m_NRows; }
        T* Cells() const { return m_Cells; }

        uint32_t m_Row;
        uint32_t m_NRows;
        T* m_Cells;
    };

    HxContiguousCellsDestination(uint32_t nRows, uint32_t nCols, T* cells)
        : m_NRows(nRows), m_NCols(nCols), m_Cells(cells),
          m_BlockRows(static_cast<uint32_t>(std::clamp<std::size_t>(
              kBlockBytes / (std::max<std::size_t>(nCols, 1) * sizeof(T)), 1, std::max<uint32_t>(nRows, 1))))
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

private:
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

        typename HxTiledRasterMapData<T>::TilePtr m_Tile;
    };

    explicit HxTiledCellsDestination(const HxTiledRasterMapData<T>& data) : m_Data(data) {}

    uint32_t NCols() const { return m_Data.NCols(); }
    uint32_t MaxBlockRows() const { return m_Data.RowsPerTile(); }
    uint32_t BlockCount() const { return m_Data.TileCount(); }
    Block GetBlock(uint32_t index) const { return Block{m_Data.GetTile(index)}; }

private:
    const HxTiledRasterMapData<T>& m_Data;
};

/// Stores `count` values of the band's own type as cells, scaling and tracking as the variant says.
/// Each variant is its own loop, so the plain copy tests nothing per cell.
template <bool Scaled, bool Tracked, class Source, class T>
void StoreBandValues(const Source* values, T* cells, std::size_t count, const HxScaleOffset& scaleOffset,
                     HxMinMaxTracker<T>* tracker)
{
    if constexpr (!Scaled && !Tracked)
    {
        (void)scaleOffset;
        (void)tracker;
        ConvertCells(values, cells, count);
    }
    else
    {
        // The tracking runs on a local copy: stores to the cells could otherwise alias the tracker's
        // minimum and maximum and keep them in memory for every cell.
        HxMinMaxTracker<T> local = Tracked ? *tracker : HxMinMaxTracker<T>(false, T());
        for (std::size_t i = 0; i < count; ++i)
        {
            T value;
            if constexpr (Scaled)
                value = ConvertCellValue<T>(static_cast<double>(values[i]) * scaleOffset.m_Scale +
                                            scaleOffset.m_Offset);
            else
                value = ConvertCellValue<T>(values[i]);
            cells[i] = value;
            if constexpr (Tracked)
                local.Track(value);
        }
        if constexpr (Tracked)
            *tracker = local;
    }
}

/// Copies the band, whose values are of type `Source`, block by block into the destination: one
/// `RasterIO` per block. Values of the cell type itself without scaling are read straight into the
/// cells, with no buffer and no second copy. A failing `RasterIO` ends the copy with its code; the
/// blocks before it are filled, that block and the later ones keep what they held, or part of the
/// read.
template <class Source, bool Scaled, bool Tracked, class T, class Destination>
int CopyRasterBand(Destination& destination, GDALRasterBand& band, const HxScaleOffset& scaleOffset,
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
        const std::size_t count = static_cast<std::size_t>(nCols) * nRows;
        void* target = direct ? static_cast<void*>(block.Cells()) : static_cast<void*>(buffer.data());
        const CPLErr result =
            band.RasterIO(GF_Read, 0, static_cast<int>(block.FirstRow()), static_cast<int>(nCols),
                          static_cast<int>(nRows), target, static_cast<int>(nCols), static_cast<int>(nRows),
                          HxCellTraits<Source>::gdalType, 0, 0, nullptr);
        if (result != CE_None)
            return result;
        if constexpr (direct)
        {
            if constexpr (Tracked)
            {
                const T* cells = block.Cells();
                for (std::size_t c = 0; c < count; ++c)
                    tracker->Track(cells[c]);
            }
        }
        else
        {
            StoreBandValues<Scaled, Tracked>(buffer.data(), block.Cells(), count, scaleOffset, tracker);
        }
    }
    return CE_None;
}

/// Chooses the variant once for the whole band.
template <class Source, class T, class Destination>
int CopyRasterBandVariant(Destination& destination, GDALRasterBand& band, HxMinMaxTracker<T>* tracker,
                          const HxScaleOffset* scaleOffset)
{
    const HxScaleOffset none;
    if (scaleOffset)
        return tracker ? CopyRasterBand<Source, true, true>(destination, band, *scaleOffset, tracker)
                       : CopyRasterBand<Source, true, false>(destination, band, *scaleOffset, tracker);
    return tracker ? CopyRasterBand<Source, false, true>(destination, band, none, tracker)
                   : CopyRasterBand<Source, false, false>(destination, band, none, tracker);
}

/// Copies every cell of `band` into the destination, converting from the band's data type into T.
/// With a tracker the stored cells are tracked; with a scale and offset they are scaled first.
/// Answers 0 (`CE_None`) when every cell was stored, the `CPLErr` of the first failed `RasterIO`
/// otherwise, and 4 (`CE_Fatal`) without reading anything when the band's data type is none of
/// the seven cell types.
template <class T, class Destination>
int ReadRasterBand(Destination& destination, GDALRasterBand& band, HxMinMaxTracker<T>* tracker,
                   const HxScaleOffset* scaleOffset)
{
    switch (band.GetRasterDataType())
    {
    case GDT_Byte:
        return CopyRasterBandVariant<unsigned char>(destination, band, tracker, scaleOffset);
    case GDT_UInt16:
        return CopyRasterBandVariant<unsigned short>(destination, band, tracker, scaleOffset);
    case GDT_Int16:
        return CopyRasterBandVariant<short>(destination, band, tracker, scaleOffset);
    case GDT_UInt32:
        return CopyRasterBandVariant<unsigned int>(destination, band, tracker, scaleOffset);
    case GDT_Int32:
        return CopyRasterBandVariant<int>(destination, band, tracker, scaleOffset);
    case GDT_Float32:
        return CopyRasterBandVariant<float>(destination, band, tracker, scaleOffset);
    case GDT_Float64:
        return CopyRasterBandVariant<double>(destination, band, tracker, scaleOffset);
    default:
        return CE_Fatal;
    }
}

/// Whether the file of `dataset` can hold the `nRows` × `nCols` cells that its header claims, as far
/// as that can be told without reading them: for an Arc/Info ASCII grid, the text from its first
/// data line on holds at least two bytes a cell, and every value of the first data line is a number
/// (the driver reads any other text as 0). Other formats answer true. Meant to run before the
/// cells are allocated, so that a header that claims far more than the file holds costs nothing.
bool FileCanHoldCells(GDALDataset& dataset, uint32_t nRows, uint32_t nCols);

/// The in-memory form: `cells` is the first of `nRows` × `nCols` contiguous row-major cells.
template <class T>
int ReadRasterBand(uint32_t nRows, uint32_t nCols, T* cells, GDALRasterBand& band,
                   HxMinMaxTracker<T>* tracker, const HxScaleOffset* scaleOffset)
{
    HxContiguousCellsDestination<T> destination(nRows, nCols, cells);
    return ReadRasterBand(destination, band, tracker, scaleOffset);
}

} // namespace LandweaveLib::MapData::detail
