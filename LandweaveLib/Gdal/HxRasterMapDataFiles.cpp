#include "Gdal/HxDatasetAdapter.h"
#include "Gdal/HxGdalDataset.h"
#include "Gdal/HxGdalErrors.h"
#include "Gdal/HxGdalFiles.h"
#include "Gdal/HxRasterFileRead.h"
#include "LandweaveLib/HxCallbackRasterMapData.h"
#include "LandweaveLib/HxFileName.h"
#include "LandweaveLib/HxHugePages.h"
#include "LandweaveLib/HxInMemoryRasterMapData.h"
#include "LandweaveLib/HxTiledRasterMapData.h"
#include "MapData/HxGdalModule.h"

#include <stdexcept>
#include <string>

// The storage kinds' reads from raster files and their writes to them.

namespace LandweaveLib::MapData
{

using IO::HxMemoryMappedTemporaryFile;

namespace
{
// Why the cells of a file were not read when its header claims more than its data holds.
constexpr const char* kCellsMissing =
    "Its data holds fewer cells than its header claims, or values that are no numbers.";
} // namespace

template <class T> void HxInMemoryRasterMapData<T>::ReadFile(const File::HxFileName& fileName)
{
    // A file that cannot be read is an ordinary answer here: the caller reports it in its words,
    // with the reason that GDAL keeps as its last error on this thread.
    detail::HxQuietGdalErrors quiet;
    CPLErrorReset();
    bool minMaxKnown = false;
    detail::HxDatasetPtr dataset(this->LoadFile(fileName, minMaxKnown));
    if (!dataset)
        throw detail::HxRasterReadError("Cannot open file '" + fileName.GetDisplayName() + "'.",
                                        detail::GdalFailure());

    // Nothing is allocated for a file that cannot hold its cells; the read sets every cell, so the
    // cells are not filled first.
    if (!detail::FileCanHoldCells(*dataset, this->NRows(), this->NCols()))
        throw detail::HxRasterReadError("Cannot read data from file '" + fileName.GetDisplayName() + "'.",
                                        kCellsMissing);
    m_Cells.resize(CellCount(this->NRows(), this->NCols()));
    // The read fills the new cells at once: without huge pages a large map takes a page fault per
    // small page.
    LandweaveLib::IO::AdviseHugePages(m_Cells.data(), m_Cells.size() * sizeof(T));
    BuildRowTable();

    GDALRasterBand& band = *dataset->GetRasterBand(1);
    auto destination = detail::ContiguousDestination(this->NRows(), this->NCols(), m_Cells.data(), band,
                                                     detail::IsScaled(detail::BandScaleOffset(band)));
    const detail::HxBandCellsRead read = detail::ReadBandCells(destination, band, *this, minMaxKnown);
    if (read.m_Result != CE_None)
        throw detail::HxRasterReadError("Cannot read data from file '" + fileName.GetDisplayName() + "'.",
                                        read.m_Reason);
}

template <class T> void HxTiledRasterMapData<T>::ReadFile(const File::HxFileName& fileName)
{
    // A file that cannot be read is an ordinary answer here: the caller reports it in its words,
    // with the reason that GDAL keeps as its last error on this thread.
    detail::HxQuietGdalErrors quiet;
    CPLErrorReset();
    bool minMaxKnown = false;
    detail::HxDatasetPtr dataset(this->LoadFile(fileName, minMaxKnown));
    if (!dataset)
        throw detail::HxRasterReadError("Cannot read dataset '" + fileName.GetDisplayName() + "'.",
                                        detail::GdalFailure());
    // A header that claims far more cells than the file holds costs no temporary file.
    if (!detail::FileCanHoldCells(*dataset, this->NRows(), this->NCols()))
        throw detail::HxRasterReadError("Cannot read from dataset '" + fileName.GetDisplayName() + "'.",
                                        kCellsMissing);
    GDALRasterBand& band = *dataset->GetRasterBand(1);
    // The read writes every page of the file before any tile is mapped.
    m_File = std::make_unique<HxMemoryMappedTemporaryFile>(
        InitTileSize(static_cast<uint32_t>(band.GetYSize()), static_cast<uint32_t>(band.GetXSize())),
        HxMemoryMappedTemporaryFile::Blocks::WrittenFirst);
    // Registered while the cells are read, so that tiles already read can be given back when
    // address space runs short.
    HxMemoryMappedTemporaryFile::Register(*this);
    try
    {
        ReadCells(*dataset, minMaxKnown, fileName);
    }
    catch (...)
    {
        // The destructor does not run for an object that was never made: the registry must not keep
        // it, and its tiles go at once.
        HxMemoryMappedTemporaryFile::Deregister(*this);
        m_Tiles.clear();
        m_File.reset();
        throw;
    }
}

template <class T>
void HxTiledRasterMapData<T>::ReadCells(GDALDataset& dataset, bool minMaxKnown,
                                        const File::HxFileName& fileName)
{
    GDALRasterBand& band = *dataset.GetRasterBand(1);
    // A band of the cell type itself without scaling goes into the tiles as it is.
    const bool direct = !detail::IsScaled(detail::BandScaleOffset(band)) &&
                        band.GetRasterDataType() == HxCellTraits<T>::gdalType;
    // No tile is mapped yet: the cells go to the file through a buffer, so the read pays for no
    // view, no first-write fault in one and no unmapping when the map goes. The range is taken from
    // the cells as they arrive, also on the direct path, so that a map has the same range in every
    // storage.
    detail::HxTiledFileDestination<T> destination(*this);
    const detail::HxBandCellsRead read = detail::ReadBandCells(destination, band, *this, minMaxKnown);
    if (read.m_Result != CE_None)
        throw detail::HxRasterReadError(
            (direct ? "Cannot read from dataset '" : "Cannot copy data from dataset '") +
                fileName.GetDisplayName() + "'.",
            read.m_Reason);
}

#define LANDWEAVE_GDAL_READ_FILE(T)                                                                      \
    template void HxInMemoryRasterMapData<T>::ReadFile(const File::HxFileName&);                         \
    template void HxTiledRasterMapData<T>::ReadFile(const File::HxFileName&);                            \
    template void HxTiledRasterMapData<T>::ReadCells(GDALDataset&, bool, const File::HxFileName&);
LANDWEAVE_GDAL_CELL_TYPES(LANDWEAVE_GDAL_READ_FILE)
#undef LANDWEAVE_GDAL_READ_FILE

namespace detail
{

#define LANDWEAVE_GDAL_STORAGE_DEFINITIONS(T)                                                            \
    void HxGdalFiles::Read(HxInMemoryRasterMapData<T>& data, const File::HxFileName& fileName)           \
    {                                                                                                    \
        data.ReadFile(fileName);                                                                         \
    }                                                                                                    \
    void HxGdalFiles::Read(HxTiledRasterMapData<T>& data, const File::HxFileName& fileName)              \
    {                                                                                                    \
        data.ReadFile(fileName);                                                                         \
    }                                                                                                    \
    bool HxGdalFiles::Store(const HxInMemoryRasterMapData<T>& data, const File::HxFileName& fileName,    \
                            GDALDataType type)                                                           \
    {                                                                                                    \
        return StoreRasterMapData<HxInMemoryRasterMapDataCopyPolicy>(data, fileName, type, 1);           \
    }                                                                                                    \
    bool HxGdalFiles::Store(const HxTiledRasterMapData<T>& data, const File::HxFileName& fileName,       \
                            GDALDataType type)                                                           \
    {                                                                                                    \
        return StoreRasterMapData<HxTiledRasterMapDataCopyPolicy>(data, fileName, type, data.RowsPerTile()); \
    }                                                                                                    \
    bool HxGdalFiles::Store(const HxCallbackRasterMapData<T>& data, const File::HxFileName& fileName,    \
                            GDALDataType type)                                                           \
    {                                                                                                    \
        return StoreRasterMapData<HxCallbackRasterMapDataCopyPolicy>(data, fileName, type, 1);           \
    }
LANDWEAVE_GDAL_CELL_TYPES(LANDWEAVE_GDAL_STORAGE_DEFINITIONS)
#undef LANDWEAVE_GDAL_STORAGE_DEFINITIONS

} // namespace detail
} // namespace LandweaveLib::MapData
