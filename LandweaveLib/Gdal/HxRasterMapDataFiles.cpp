#include "Gdal/HxDatasetAdapter.h"
#include "Gdal/HxGdalDataset.h"
#include "Gdal/HxGdalErrors.h"
#include "Gdal/HxGdalFiles.h"
#include "Gdal/HxRasterFileRead.h"
#include "LandweaveLib/HxCallbackRasterMapData.h"
#include "LandweaveLib/HxControlCharacters.h"
#include "LandweaveLib/HxFileName.h"
#include "LandweaveLib/HxHugePages.h"
#include "LandweaveLib/HxInMemoryRasterMapData.h"
#include "LandweaveLib/HxRasterMapIO.h"
#include "LandweaveLib/HxTiledRasterMapData.h"
#include "MapData/HxGdalModule.h"
#include "MapData/HxTileGeometry.h"
#include "port/HxStorageRoom.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

// The storage kinds' reads from raster files and their writes to them.

namespace LandweaveLib::MapData
{

using IO::HxMemoryMappedTemporaryFile;

namespace
{
// What one storage says when it cannot read a file: the file cannot be opened, or its cells cannot
// be read; each is followed by the file's name.
struct HxReadWords
{
    const char* m_Open;
    const char* m_Read;
};

[[noreturn]] void RefuseRead(const char* words, const File::HxFileName& fileName, const std::string& reason)
{
    throw detail::HxRasterReadError(words + EscapeControlCharacters(fileName.GetDisplayName()) + "'.",
                                    reason);
}

// The opening steps of every storage's read: the file opened by `load` (the data's `LoadFile`, which
// sets the header of `data`), and refused when it cannot hold the cells its header claims or when
// `room`, given band 1, gives a reason why the storage has no room for them, all before anything is
// allocated or written. The caller keeps GDAL's errors quiet: they are kept as GDAL's last error on
// this thread, where the refusals take their reasons.
template <class T, class Load, class Room>
detail::HxDatasetPtr OpenCells(const HxRasterMapData<T>& data, const File::HxFileName& fileName,
                               const HxReadWords& words, Load load, Room room)
{
    CPLErrorReset();
    detail::HxDatasetPtr dataset(load());
    if (!dataset)
        RefuseRead(words.m_Open, fileName, detail::GdalFailure());
    std::string reason = detail::MissingCells(*dataset, data.NRows(), data.NCols());
    if (reason.empty())
        reason = room(*dataset->GetRasterBand(1));
    if (!reason.empty())
        RefuseRead(words.m_Read, fileName, reason);
    return dataset;
}

// A block of a band, which the raster library reads whole whatever part of it is asked for: its
// size and the bytes it takes in the band's own type. A tile of a GeoTIFF may be far larger than
// the map.
struct HxLibraryBlock
{
    explicit HxLibraryBlock(GDALRasterBand& band)
    {
        int cols = 0;
        int rows = 0;
        band.GetBlockSize(&cols, &rows);
        m_Rows = static_cast<uint32_t>(std::max(rows, 0));
        m_Cols = static_cast<uint32_t>(std::max(cols, 0));
        m_Bytes = static_cast<uint64_t>(m_Rows) * m_Cols *
                  static_cast<uint64_t>(GDALGetDataTypeSizeBytes(band.GetRasterDataType()));
    }

    uint32_t m_Rows;
    uint32_t m_Cols;
    uint64_t m_Bytes;
};

// The words for the loader's own bound (`SetLoadBound`) where that is what refuses a map.
constexpr const char* kLoadBoundAllows = "the bound on loaded maps allows";

// Why `cellBytes` of a storage's memory for `nRows` × `nCols` cells (none: the storage keeps its
// cells elsewhere) and one block of the file as the raster library reads it do not fit into the
// memory that the process can take, or that the loader's own bound allows; empty when they do.
std::string NoMemoryFor(std::optional<uint64_t> cellBytes, const HxLibraryBlock& block, uint32_t nRows,
                        uint32_t nCols)
{
    const port::HxMemoryRoom room = port::MemoryRoom();
    const std::optional<uint64_t> bound = LoadBound();
    const uint64_t most = bound ? std::min(*bound, room.m_Bytes) : room.m_Bytes;
    const uint64_t cells = cellBytes.value_or(0);
    const uint64_t bytes = cells + block.m_Bytes;
    if (bytes <= most)
        return {};
    const char* limit = most < room.m_Bytes                                  ? kLoadBoundAllows
                        : room.m_Limit == port::HxMemoryRoom::Limit::Machine ? "the machine has"
                        : room.m_Limit == port::HxMemoryRoom::Limit::AddressSpace
                            ? "the process's limit on its address space leaves"
                            : "the process's limit on its data leaves";
    const std::string more = " of memory, more than the " + detail::ByteSize(most) + " " + limit + ".";
    const std::string blockOfCells = "a block of " + detail::CellsOfSize(block.m_Rows, block.m_Cols) +
                                     ", which the raster library reads whole, ";
    if (!cellBytes)
        return "A" + blockOfCells.substr(1) + "takes " + detail::ByteSize(block.m_Bytes) + more;
    if (cells > most)
        return "Its " + detail::CellsOfSize(nRows, nCols) + " take " + detail::ByteSize(cells) + more;
    return "Its " + detail::CellsOfSize(nRows, nCols) + " and " + blockOfCells + "take " +
           detail::ByteSize(bytes) + more;
}

// Why a temporary file of `bytes` (none: beyond the largest file) does not fit into the folder of
// the tiled maps' temporary files; empty when it does or when the folder's free room cannot be told.
std::string NoRoomFor(std::optional<uint64_t> bytes, uint32_t nRows, uint32_t nCols)
{
    const std::string cells = "Its " + detail::CellsOfSize(nRows, nCols);
    if (!bytes)
        return cells + " take more room than a file can have.";
    const boost::filesystem::path& folder = g_RasterMapCacheDirectory;
    const std::string where = folder.empty() ? std::string("the current folder")
                                             : "'" + EscapeControlCharacters(folder.string()) + "'";
    const std::string taken = cells + " take " + detail::ByteSize(*bytes) +
                              " in the folder of temporary files " + where + ", more than the ";
    if (const std::optional<uint64_t> bound = LoadBound(); bound && *bytes > *bound)
        return taken + detail::ByteSize(*bound) + " " + kLoadBoundAllows + ".";
    const std::optional<uint64_t> free = port::FreeRoom(folder);
    if (!free || *bytes <= *free)
        return {};
    return taken + detail::ByteSize(*free) + " free there.";
}
} // namespace

template <class T> void HxInMemoryRasterMapData<T>::ReadFile(const File::HxFileName& fileName)
{
    static constexpr HxReadWords words{"Cannot open file '", "Cannot read data from file '"};
    // A file that cannot be read is an ordinary answer here: the caller reports it in its words.
    detail::HxQuietGdalErrors quiet;
    bool minMaxKnown = false;
    const detail::HxDatasetPtr dataset = OpenCells(
        *this, fileName, words, [&] { return this->LoadFile(fileName, minMaxKnown); },
        [&](GDALRasterBand& band)
        {
            const uint64_t cells = static_cast<uint64_t>(this->NRows()) * this->NCols();
            return NoMemoryFor(cells * sizeof(T) + static_cast<uint64_t>(this->NRows()) * sizeof(T*),
                               HxLibraryBlock(band), this->NRows(), this->NCols());
        });

    // The cells are taken as the rows arrive: their room is reserved here, within the memory that
    // the process can take, but untouched (the read sets every cell, so the cells are not filled
    // first), so that the system gives a page of it only when the read stores the page's first row;
    // the table of rows, which a header of many narrow rows makes larger than the cells, is made
    // once every row has arrived. A file that fails on a row (a header that claims more than the
    // file holds, in a way that only the raster library's read tells) costs the rows before it.
    detail::HxCellArray<T>(CellCount(this->NRows(), this->NCols())).swap(m_Cells);
    // The read fills the new cells at once: without huge pages a large map takes a page fault per
    // small page.
    LandweaveLib::IO::AdviseHugePages(m_Cells.data(), m_Cells.size() * sizeof(T));

    GDALRasterBand& band = *dataset->GetRasterBand(1);
    const detail::HxScaleOffset scaleOffset = detail::BandScaleOffset(band);
    auto destination = detail::ContiguousDestination(this->NRows(), this->NCols(), m_Cells.data(), band,
                                                     detail::IsScaled(scaleOffset));
    const detail::HxBandCellsRead read =
        detail::ReadBandCells(destination, band, *this, minMaxKnown, scaleOffset);
    if (read.m_Result != CE_None)
        RefuseRead(words.m_Read, fileName, read.m_Reason);
    BuildRowTable();
}

template <class T> void HxTiledRasterMapData<T>::ReadFile(const File::HxFileName& fileName)
{
    static constexpr HxReadWords words{"Cannot read dataset '", "Cannot read from dataset '"};
    // A file that cannot be read is an ordinary answer here: the caller reports it in its words.
    detail::HxQuietGdalErrors quiet;
    bool minMaxKnown = false;
    const detail::HxDatasetPtr dataset = OpenCells(
        *this, fileName, words, [&] { return this->LoadFile(fileName, minMaxKnown); },
        [&](GDALRasterBand& band)
        {
            const detail::HxTileGeometry geometry(this->NRows(), this->NCols(), sizeof(T),
                                                  HxMemoryMappedTemporaryFile::GetPageSize());
            const std::string room = NoRoomFor(geometry.FileBytes(), this->NRows(), this->NCols());
            return room.empty()
                       ? NoMemoryFor(std::nullopt, HxLibraryBlock(band), this->NRows(), this->NCols())
                       : room;
        });
    // The read writes every page of the file before any tile is mapped.
    m_File = std::make_unique<HxMemoryMappedTemporaryFile>(InitTileSize(this->NRows(), this->NCols()),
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
    const detail::HxScaleOffset scaleOffset = detail::BandScaleOffset(band);
    // A band of the cell type itself without scaling goes into the tiles as it is.
    const bool direct =
        !detail::IsScaled(scaleOffset) && band.GetRasterDataType() == HxCellTraits<T>::gdalType;
    // No tile is mapped yet: the cells go to the file through a buffer, so the read pays for no
    // view, no first-write fault in one and no unmapping when the map goes. The range is taken from
    // the cells as they arrive, also on the direct path, so that a map has the same range in every
    // storage.
    detail::HxTiledFileDestination<T> destination(*this);
    const detail::HxBandCellsRead read =
        detail::ReadBandCells(destination, band, *this, minMaxKnown, scaleOffset);
    if (read.m_Result != CE_None)
        RefuseRead(direct ? "Cannot read from dataset '" : "Cannot copy data from dataset '", fileName,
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
