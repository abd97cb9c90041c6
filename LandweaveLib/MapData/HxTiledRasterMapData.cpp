/*
 * Keeps the cells of a raster in a memory-mapped temporary file and maps them one tile of whole
 * rows at a time, when a tile is first asked for. InitTileSize derives the layout, GetTile hands
 * out a shared tile and has LoadTile map it when its slot is empty, and ReleaseUnusedData unmaps
 * tiles that nobody else holds. The slots are changed by const methods too, so these take a
 * recursive lock. An object registers itself with the temporary file class once its file exists
 * and deregisters before giving it up.
 */
#include "LandweaveLib/HxTiledRasterMapData.h"
#include "LandweaveLib/HxException.h"
#include "LandweaveLib/HxFileName.h"
#include "LandweaveLib/HxProcessSafeguards.h"
#include "MapData/HxGdalModule.h"
#include "MapData/HxTileGeometry.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace LandweaveLib::MapData
{

using IO::HxMemoryMappedTemporaryFile;

template <class T>
HxTiledRasterMapData<T>::HxTiledRasterMapData(uint32_t nRows, uint32_t nCols, const HxExtentInfo& extentInfo,
                                              bool hasNoData, T value)
    : HxRasterMapData<T>(nRows, nCols, extentInfo)
{
    this->SetNoDataValue(hasNoData, value);
    this->SetMinMaxValue(value, value);
    // A new file reads zero everywhere, so a value of zero bytes needs no writing; a value that is
    // written over the whole file claims the file's room as it goes.
    unsigned char pattern[sizeof(T)];
    // The bytes are tested, not the value: a negative floating-point zero equals zero but has its
    // sign bit set, so it must still be written.
    std::memcpy(pattern, &value, sizeof(T));
    const bool fill = std::any_of(pattern, pattern + sizeof(T), [](unsigned char b) { return b != 0; });
    // InitTileSize runs before the file is made and also sets the row count, stride and empty
    // slots, so a layout it refuses throws before any file exists.
    m_File = std::make_unique<HxMemoryMappedTemporaryFile>(
        InitTileSize(nRows, nCols), fill ? HxMemoryMappedTemporaryFile::Blocks::WrittenFirst
                                         : HxMemoryMappedTemporaryFile::Blocks::Reserved);
    if (fill)
        m_File->Fill(pattern, sizeof(T));
    // Registering comes last: if an earlier step throws, no destructor runs, and a registration
    // made before it would be left behind.
    HxMemoryMappedTemporaryFile::Register(*this);
}

template <class T> HxTiledRasterMapData<T>::HxTiledRasterMapData(const File::HxFileName& fileName)
{
    detail::Gdal().Read(*this, fileName);
}

// The copy gets its own file and as many slots, all empty, so it maps its own views on demand and
// shares no tile with the other object.
template <class T>
HxTiledRasterMapData<T>::HxTiledRasterMapData(const HxTiledRasterMapData& other)
    : HxRasterMapData<T>(other), IO::HxMemoryMappedFileUser(other),
      m_File(std::make_unique<HxMemoryMappedTemporaryFile>(*other.m_File)),
      m_RowsPerTile(other.m_RowsPerTile), m_TileStride(other.m_TileStride), m_Tiles(other.m_Tiles.size())
{
    HxMemoryMappedTemporaryFile::Register(*this);
}

template <class T> HxTiledRasterMapData<T>::~HxTiledRasterMapData()
{
    // Leave the register first, so that nobody asks this object to release tiles while they are
    // being torn down.
    HxMemoryMappedTemporaryFile::Deregister(*this);
    // Closing the file unmaps every tile's view, whoever else still holds the tile.
    m_Tiles.clear();
    m_File.reset();
}

template <class T>
HxTiledRasterMapData<T>& HxTiledRasterMapData<T>::operator=(const HxTiledRasterMapData& other)
{
    if (this != &other)
    {
        // All that can fail happens in the copy, so a failure leaves this object as it was; its
        // old file goes away with `copy`.
        HxTiledRasterMapData copy(other);
        swap(copy);
    }
    return *this;
}

template <class T> void HxTiledRasterMapData<T>::swap(HxTiledRasterMapData& other)
{
    if (this == &other)
        return;
    // Tiles point into views of their own file, so file, layout and slots have to change hands
    // together.
    HxRasterMapData<T>::swap(other);
    m_File.swap(other.m_File);
    std::swap(m_RowsPerTile, other.m_RowsPerTile);
    std::swap(m_TileStride, other.m_TileStride);
    m_Tiles.swap(other.m_Tiles);
}

template <class T>
bool HxTiledRasterMapData<T>::Store(const File::HxFileName& fileName, GDALDataType type) const
{
    return detail::Gdal().Store(*this, fileName, type);
}

template <class T> bool HxTiledRasterMapData<T>::ReleaseUnusedData() const
{
    // Another thread that holds the lock may be inside its own load, asking the memory users for
    // address space while this thread waits for it in turn: not waiting keeps the two apart.
    std::unique_lock<std::recursive_mutex> lock(m_Lock, std::try_to_lock);
    if (!lock.owns_lock())
        return false;
    bool released = false;
    for (TilePtr& tile : m_Tiles)
    {
        // A tile held only by its slot can be mapped again later; one that a caller still holds
        // must stay mapped. The view is released first because its address is read from the tile.
        if (tile && tile->IsUnique())
        {
            m_File->ReleaseView(tile->GetData());
            tile.reset();
            released = true;
        }
    }
    return released;
}

template <class T> uint32_t HxTiledRasterMapData<T>::MappedTileCount() const
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    return static_cast<uint32_t>(
        std::count_if(m_Tiles.begin(), m_Tiles.end(), [](const TilePtr& t) { return !!t; }));
}

// The lock stays held during the load, so two threads cannot map the same tile twice. The index
// must be below the number of slots; it is not checked here.
template <class T>
typename HxTiledRasterMapData<T>::TilePtr HxTiledRasterMapData<T>::GetTile(uint32_t index) const
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (!m_Tiles[index])
        LoadTile(index);
    return m_Tiles[index];
}

template <class T> void HxTiledRasterMapData<T>::LoadTile(uint32_t index) const
{
    // The last tile may be shorter: with 10 rows and 4 per tile, tile 2 starts at row 8 and has
    // min(4, 10 - 8) = 2 rows.
    const uint32_t firstRow = index * m_RowsPerTile;
    const uint32_t nRows = std::min(m_RowsPerTile, this->NRows() - firstRow);
    const std::size_t bytes = static_cast<std::size_t>(nRows) * this->NCols() * sizeof(T);
    // Widened before multiplying, since the offset in a large file does not fit 32 bits.
    const int64_t offset = static_cast<int64_t>(static_cast<uint64_t>(index) * m_TileStride);
    void* base = nullptr;
    void* view = nullptr;
    // Each failed try first asks for views to be given back, then calls the installed new handler;
    // the load gives up only when neither helps.
    while ((view = m_File->GetView(offset, bytes, base)) == nullptr)
    {
        if (HxMemoryMappedTemporaryFile::FreeMemory())
            continue;
        if (CallInstalledNewHandler(bytes) != 0)
            continue;
        throw HxLandweaveLibException("TiledRasterMapData", 220, 7,
                                      "Cannot allocate view of memory mapped file.");
    }
    try
    {
        m_Tiles[index] = TilePtr(new Tile(static_cast<T*>(view), firstRow, nRows, this->NCols()));
    }
    catch (...)
    {
        m_File->ReleaseView(base);
        throw;
    }
}

// For example, 1000 rows of 100 four-byte cells with pages of 4096 bytes: a row takes 400 bytes, a
// tile holds 10 rows and takes one page, and 100 tiles make a file of 409600 bytes.
template <class T> int64_t HxTiledRasterMapData<T>::InitTileSize(uint32_t nRows, uint32_t nCols)
{
    // Without columns a tile would have no rows to hold and the geometry would divide by zero.
    if (nCols == 0)
        throw std::runtime_error("A tiled raster map needs at least one column.");
    const detail::HxTileGeometry geometry(nRows, nCols, sizeof(T),
                                          HxMemoryMappedTemporaryFile::GetPageSize());
    const std::optional<uint64_t> fileBytes = geometry.FileBytes();
    if (!fileBytes)
        throw std::runtime_error("Cannot resize temporary file.");
    m_RowsPerTile = geometry.m_RowsPerTile;
    m_TileStride = geometry.m_TileStride;
    m_Tiles.assign(static_cast<std::size_t>(geometry.m_TileCount), nullptr);
    return static_cast<int64_t>(*fileBytes);
}

// The member definitions are in this source file, so a cell type can be linked from elsewhere only
// if it is instantiated here.
template class HxTiledRasterMapData<unsigned char>;
template class HxTiledRasterMapData<short>;
template class HxTiledRasterMapData<unsigned short>;
template class HxTiledRasterMapData<int>;
template class HxTiledRasterMapData<unsigned int>;
template class HxTiledRasterMapData<float>;
template class HxTiledRasterMapData<double>;

} // namespace LandweaveLib::MapData
