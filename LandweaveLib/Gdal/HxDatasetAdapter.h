#pragma once

#include "LandweaveLib/HxCallbackRasterMapData.h"
#include "LandweaveLib/HxCellConversion.h"
#include "LandweaveLib/HxInMemoryRasterMapData.h"
#include "LandweaveLib/HxRasterMapData.h"
#include "LandweaveLib/HxTiledRasterMapData.h"

#include <gdal_priv.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace LandweaveLib::File
{
class HxFileName;
}

namespace LandweaveLib::MapData::detail
{

/// How the in-memory storage fills a block of one row: the row's cells, converted into the band's
/// data type, straight from the contiguous array.
///
/// A copy policy offers `FillBlock(data, first row, block height, GDAL data type, buffer)`, which
/// converts the block's cells into the buffer and answers false for a data type that is none of the
/// seven cell types; it may throw, and the adapter carries the exception past GDAL.
struct HxInMemoryRasterMapDataCopyPolicy
{
    template <class T>
    static bool FillBlock(const HxRasterMapData<T>& data, uint32_t firstRow, uint32_t /*blockRows*/,
                          GDALDataType type, void* buffer)
    {
        const auto& cells = static_cast<const HxInMemoryRasterMapData<T>&>(data);
        return ConvertCellsToGDALType(cells.beginRow(firstRow).GetCell(), buffer, type, cells.NCols());
    }
};

/// How the tiled storage fills a block: a block is one tile (the adapter's block height is the tile
/// height, so the last block may be shorter), held while its cells are converted.
struct HxTiledRasterMapDataCopyPolicy
{
    template <class T>
    static bool FillBlock(const HxRasterMapData<T>& data, uint32_t firstRow, uint32_t /*blockRows*/,
                          GDALDataType type, void* buffer)
    {
        const auto& tiled = static_cast<const HxTiledRasterMapData<T>&>(data);
        const typename HxTiledRasterMapData<T>::TilePtr tile = tiled.GetTile(firstRow / tiled.RowsPerTile());
        return ConvertCellsToGDALType(tile->begin(), buffer, type, tile->size());
    }
};

/// How the callback storage fills a block of one row: every cell read on its own (one handle
/// acquired and released per cell), then converted into the band's data type.
struct HxCallbackRasterMapDataCopyPolicy
{
    template <class T>
    static bool FillBlock(const HxRasterMapData<T>& data, uint32_t firstRow, uint32_t /*blockRows*/,
                          GDALDataType type, void* buffer)
    {
        const auto& callback = static_cast<const HxCallbackRasterMapData<T>&>(data);
        std::vector<T> cells(callback.NCols());
        for (uint32_t c = 0; c < callback.NCols(); ++c)
            cells[c] = callback(firstRow, c);
        return ConvertCellsToGDALType(cells.data(), buffer, type, cells.size());
    }
};

/// A read-only GDAL dataset over the cells of a raster map, so that a driver's `CreateCopy` writes
/// the map without a copy of its cells: its single band hands GDAL one block at a time, converted
/// into the requested data type by `Policy`. Size, geotransform, no-data value, minimum and maximum
/// come from the cell data; there is no projection, metadata or colour table.
///
/// Lives on the stack of one store: the cell data belongs to the caller and must outlive it and not
/// change meanwhile. Used by one thread.
template <class T, class Policy> class HxDatasetAdapter : public GDALDataset
{
public:
    class HxRasterBandAdapter : public GDALRasterBand
    {
    public:
        HxRasterBandAdapter(const HxRasterMapData<T>& data, GDALDataType type, uint32_t blockRows)
            : m_Data(data)
        {
            eDataType = type;
            nBlockXSize = static_cast<int>(data.NCols());
            nBlockYSize = static_cast<int>(blockRows);
        }

        /// The exception that a block fill raised, or null.
        std::exception_ptr TakeException() { return std::exchange(m_Exception, nullptr); }

        double GetNoDataValue(int* success) override
        {
            if (success)
                *success = m_Data.HasNoDataValue() ? 1 : 0;
            return ConvertCellValue<double>(m_Data.GetNoDataValue());
        }
        double GetMinimum(int* success) override
        {
            if (success)
                *success = 1;
            return ConvertCellValue<double>(m_Data.GetMinValue());
        }
        double GetMaximum(int* success) override
        {
            if (success)
                *success = 1;
            return ConvertCellValue<double>(m_Data.GetMaxValue());
        }

    protected:
        // A block spans all columns, so only the block row matters.
        CPLErr IReadBlock(int /*blockColumn*/, int blockRow, void* buffer) override
        {
            return FillBlock(static_cast<uint32_t>(blockRow) * static_cast<uint32_t>(nBlockYSize), buffer);
        }

        // Reads of whole blocks in the band's own type, as drivers make them when they copy the
        // dataset, are filled straight from the storage instead of through GDAL's block cache.
        CPLErr IRasterIO(GDALRWFlag flag, int xOff, int yOff, int xSize, int ySize, void* buffer,
                         int bufXSize, int bufYSize, GDALDataType bufType, GSpacing pixelSpace,
                         GSpacing lineSpace, GDALRasterIOExtraArg* extra) override
        {
            const GSpacing typeSize = GDALGetDataTypeSizeBytes(eDataType);
            const bool wholeBlocks = yOff % nBlockYSize == 0 &&
                                     ((yOff + ySize) % nBlockYSize == 0 || yOff + ySize == nRasterYSize);
            if (flag != GF_Read || xOff != 0 || xSize != nRasterXSize || bufXSize != xSize ||
                bufYSize != ySize || bufType != eDataType || pixelSpace != typeSize ||
                lineSpace != typeSize * xSize || !wholeBlocks)
                return GDALRasterBand::IRasterIO(flag, xOff, yOff, xSize, ySize, buffer, bufXSize, bufYSize,
                                                 bufType, pixelSpace, lineSpace, extra);
            for (int row = yOff; row < yOff + ySize; row += nBlockYSize)
            {
                if (FillBlock(static_cast<uint32_t>(row),
                              static_cast<char*>(buffer) + (row - yOff) * lineSpace) != CE_None)
                    return CE_Failure;
            }
            return CE_None;
        }

    private:
        // An exception must not unwind through GDAL, which holds locks and buffers of its own
        // meanwhile: it is kept, the read fails, and the store raises it again once GDAL has returned.
        CPLErr FillBlock(uint32_t firstRow, void* buffer)
        {
            if (m_Exception)
                return CE_Failure;
            try
            {
                return Policy::FillBlock(m_Data, firstRow, static_cast<uint32_t>(nBlockYSize), eDataType,
                                         buffer)
                           ? CE_None
                           : CE_Failure;
            }
            catch (...)
            {
                m_Exception = std::current_exception();
                return CE_Failure;
            }
        }

        const HxRasterMapData<T>& m_Data;
        std::exception_ptr m_Exception;
    };

    /// `blockRows` is the block height of the storage kind: one row for in-memory data.
    HxDatasetAdapter(const HxRasterMapData<T>& data, GDALDataType type, uint32_t blockRows)
        : m_Data(data), m_Band(data, type, blockRows)
    {
        nRasterXSize = static_cast<int>(data.NCols());
        nRasterYSize = static_cast<int>(data.NRows());
        SetBand(1, &m_Band);
    }
    ~HxDatasetAdapter() override
    {
        // The band is a member: GDAL's destructor, which deletes its bands, must not see it.
        papoBands[0] = nullptr;
    }
    HxDatasetAdapter(const HxDatasetAdapter&) = delete;
    HxDatasetAdapter& operator=(const HxDatasetAdapter&) = delete;

    /// The upper-left corner, square cells, rows running downwards.
    CPLErr GetGeoTransform(double* transform) override
    {
        const HxExtentInfo& extent = m_Data.GetExtentInfo();
        transform[0] = extent.GetXll();
        transform[1] = extent.GetCellSize();
        transform[2] = 0.0;
        transform[3] = extent.GetYur();
        transform[4] = 0.0;
        transform[5] = -extent.GetCellSize();
        return CE_None;
    }

    HxRasterBandAdapter& Band() { return m_Band; }

private:
    const HxRasterMapData<T>& m_Data;
    HxRasterBandAdapter m_Band;
};

/// How `WriteRasterFile` makes the target's files.
enum class HxRasterWrite
{
    /// The driver creates a new dataset, which it must be able to do.
    CreateDataset,
    /// The driver copies the files of a dataset of its own format.
    CopyFiles
};

/// Writes a raster file so that a failure loses nothing: the driver for `fileName`'s extension
/// writes into a fresh temporary folder beside the target (created with the target's missing
/// parents), every file written there is then moved onto the target's folder, and files of the
/// former dataset that the new one does not replace are removed. On failure or exception the
/// temporary folder goes and the former file stays as it was. `write` gets the driver and the name
/// to write and answers whether the dataset was written completely. Answers false, creating
/// nothing, without a driver for the extension or when that driver cannot create datasets and
/// `kind` asks it to.
///
/// `source` is the dataset that `write` hands to the driver's `CreateCopy`, when it does. A driver
/// that writes such a dataset as one file and nothing beside it (`WritesOneFile`) writes a
/// temporary file beside the target instead of a folder, which then replaces the target as the
/// folder's files would: making and removing a folder costs more than writing a small map.
bool WriteRasterFile(const File::HxFileName& fileName, HxRasterWrite kind,
                     const std::function<bool(GDALDriver& driver, const std::string& name)>& write,
                     const GDALDataset* source = nullptr);

/// Whether the driver's `CreateCopy` of `source`, without options and auxiliary files, writes the one
/// file it is given and no other: a GeoTIFF holds everything in its file, and an Arc/Info ASCII grid
/// writes its projection beside it only when the source has a spatial reference.
bool WritesOneFile(GDALDriver& driver, const GDALDataset& source);

/// Hands a dataset to the driver's `CreateCopy` (strict off, no options, no progress) and closes
/// the result; answers whether the dataset was written and closed without a GDAL failure. The copy
/// gets the format's own files and no ".aux.xml" beside them.
bool CreateCopyAndClose(GDALDriver& driver, const std::string& name, GDALDataset& source);

/// Whether corners and cell size are all finite numbers.
inline bool HasFiniteExtent(const HxExtentInfo& extent)
{
    return std::isfinite(extent.GetXll()) && std::isfinite(extent.GetYll()) &&
           std::isfinite(extent.GetXur()) && std::isfinite(extent.GetYur()) &&
           std::isfinite(extent.GetCellSize());
}

/// `HxRasterMapData<T>::Store` of every storage kind: an adapter of the kind's policy with the kind's
/// block height, copied by the driver of the file's extension. An exception of the storage passes
/// on to the caller after the partial output is removed.
template <class Policy, class T>
bool StoreRasterMapData(const HxRasterMapData<T>& data, const File::HxFileName& fileName, GDALDataType type,
                        uint32_t blockRows)
{
    // GDAL counts rows and columns in int. An extent that is not finite gives a file that cannot be
    // loaded back.
    if (data.NRows() > INT_MAX || data.NCols() > INT_MAX || !HasFiniteExtent(data.GetExtentInfo()))
        return false;
    HxDatasetAdapter<T, Policy> adapter(data, type, blockRows);
    return WriteRasterFile(
        fileName, HxRasterWrite::CreateDataset,
        [&](GDALDriver& driver, const std::string& name)
        {
            const bool written = CreateCopyAndClose(driver, name, adapter);
            if (std::exception_ptr failure = adapter.Band().TakeException())
                std::rethrow_exception(failure);
            return written;
        },
        &adapter);
}

} // namespace LandweaveLib::MapData::detail
