#pragma once

#include "LandweaveLib/HxMemoryMappedTemporaryFile.h"
#include "LandweaveLib/HxRasterMapData.h"

#include <boost/intrusive_ptr.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

namespace LandweaveLib::MapData
{

template <class T> class HxTiledRasterMapData;

namespace detail
{
template <class T, class Value> class HxTiledCellIterator;
template <class T> class HxTiledCellsDestination;
template <class T> class HxTiledFileDestination;
struct HxTiledRasterMapDataCopyPolicy;
class HxGdalFiles;
} // namespace detail

/// One mapped tile of tiled cell data: whole rows of the map, row-major, starting at column 0.
/// Held through `boost::intrusive_ptr` with an atomic count; the tiled data's table holds one
/// reference to every mapped tile, and a tile that only the table holds may be unmapped. Deleting
/// the tile object does not unmap its cells: the tiled data does that.
template <class T> class HxRasterMapTile
{
public:
    HxRasterMapTile(const HxRasterMapTile&) = delete;
    HxRasterMapTile& operator=(const HxRasterMapTile&) = delete;

    /// The cell at `index`, counted row-major from the tile's first cell.
    T& operator[](std::size_t index) { return m_Cells[index]; }
    T operator[](std::size_t index) const { return m_Cells[index]; }
    /// The index of a map row inside the tile and a column.
    std::size_t GetIndex(uint32_t row, uint32_t col) const
    {
        return static_cast<std::size_t>(row - m_FirstRow) * m_NCols + col;
    }
    /// Whether only one holder (normally the data's table) holds the tile.
    bool IsUnique() const { return m_RefCount.load(std::memory_order_acquire) == 1; }
    std::size_t size() const { return static_cast<std::size_t>(m_NRows) * m_NCols; }

    T* begin() { return m_Cells; }
    const T* begin() const { return m_Cells; }
    T* end() { return m_Cells + size(); }
    const T* end() const { return m_Cells + size(); }

    uint32_t GetFirstRow() const { return m_FirstRow; }
    uint32_t GetFirstColumn() const { return 0; }
    uint32_t NRows() const { return m_NRows; }
    uint32_t NCols() const { return m_NCols; }

    friend void intrusive_ptr_add_ref(HxRasterMapTile* tile)
    {
        tile->m_RefCount.fetch_add(1, std::memory_order_relaxed);
    }
    friend void intrusive_ptr_release(HxRasterMapTile* tile)
    {
        if (tile->m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete tile;
    }

private:
    friend class HxTiledRasterMapData<T>;
    HxRasterMapTile(T* cells, uint32_t firstRow, uint32_t nRows, uint32_t nCols)
        : m_Cells(cells), m_FirstRow(firstRow), m_NRows(nRows), m_NCols(nCols)
    {
    }
    ~HxRasterMapTile() = default;
    T* GetData() const { return m_Cells; }

    T* m_Cells;
    uint32_t m_FirstRow;
    uint32_t m_NRows;
    uint32_t m_NCols;
    std::atomic<int32_t> m_RefCount{0};
};

namespace detail
{
/// Cell iterator over tiled data. `Value` is T for write access and const T for reading. It holds
/// the tile of its current row, so that tile stays mapped while the iterator is on it; it changes
/// tiles only in `NextRow` at a tile's end and in `Advance`, taking the data's lock only then. At
/// the end position it holds no tile, its cell is null and its row is the row count. Positions are
/// not checked. Valid while the data object it came from exists and stays in place.
template <class T, class Value> class HxTiledCellIterator
{
public:
    using Tile = HxRasterMapTile<T>;
    using Data = HxTiledRasterMapData<T>;
    using value_type = T;
    using reference = std::conditional_t<std::is_const_v<Value>, T, T&>;

    HxTiledCellIterator() = default;
    /// At `row` of `data` in `tile`, at column `col`; no tile for the end position.
    HxTiledCellIterator(boost::intrusive_ptr<Tile> tile, uint32_t row, uint32_t col, const Data* data)
        : m_Tile(std::move(tile)), m_Row(row), m_Data(data)
    {
        if (m_Tile)
            m_Cell = m_Tile->begin() + m_Tile->GetIndex(row, col);
    }
    /// A writable iterator gives a read-only one at the same cell.
    template <class Other, class = std::enable_if_t<std::is_const_v<Value> && !std::is_const_v<Other>>>
    HxTiledCellIterator(const HxTiledCellIterator<T, Other>& other)
        : m_Cell(other.GetCell()), m_Tile(other.GetTile()), m_Row(other.GetRow()), m_Data(other.GetData())
    {
    }

    reference operator*() const { return *m_Cell; }

    HxTiledCellIterator& operator++()
    {
        ++m_Cell;
        return *this;
    }
    HxTiledCellIterator operator++(int)
    {
        HxTiledCellIterator before(*this);
        ++m_Cell;
        return before;
    }
    /// Called once at the end of every row: moves to the first cell of the next row, taking the
    /// next tile when the current one has been walked to its end. Not called at the end position.
    void NextRow()
    {
        if (__builtin_expect(m_Cell != m_Tile->end(), 1))
            ++m_Row;
        else
            NextTile();
    }

    /// Moves within the row; the caller keeps the column inside the row.
    HxTiledCellIterator& operator+=(int32_t n)
    {
        m_Cell += n;
        return *this;
    }
    HxTiledCellIterator operator+(int32_t n) const
    {
        HxTiledCellIterator moved(*this);
        moved += n;
        return moved;
    }
    /// Moves by whole rows and columns; negative values move up and left. Takes the tile of the new
    /// row when it is another; a row at the row count gives the end position.
    void Advance(int32_t rows, int32_t cols)
    {
        const uint32_t row = m_Row + static_cast<uint32_t>(rows);
        if (m_Tile && row - m_Tile->GetFirstRow() < m_Tile->NRows())
        {
            m_Cell += static_cast<std::ptrdiff_t>(rows) * static_cast<std::ptrdiff_t>(m_Tile->NCols()) + cols;
            m_Row = row;
            return;
        }
        int64_t col = cols;
        if (m_Tile)
        {
            const int64_t width = m_Tile->NCols();
            col = ((m_Cell - m_Tile->begin()) + static_cast<int64_t>(cols)) % width;
            if (col < 0)
                col += width;
        }
        MoveToTile(row);
        m_Cell = m_Tile ? m_Tile->begin() + m_Tile->GetIndex(row, static_cast<uint32_t>(col)) : nullptr;
    }

    Value* GetCell() const { return m_Cell; }
    /// The tile of the current row; null at the end position.
    const boost::intrusive_ptr<Tile>& GetTile() const { return m_Tile; }
    uint32_t GetRow() const { return m_Row; }
    const Data* GetData() const { return m_Data; }

private:
    // The step of `NextRow` past the end of the tile. Kept out of line and cold, so that a loop over
    // the cells of a row keeps its own values in registers instead of saving them for this call.
    __attribute__((noinline, cold)) void NextTile()
    {
        MoveToTile(m_Row + 1);
        m_Cell = m_Tile ? m_Tile->begin() : nullptr;
    }
    // Holds the tile of `row` (none past the last row); on failure the iterator keeps its position.
    void MoveToTile(uint32_t row)
    {
        if (row >= m_Data->NRows())
            m_Tile.reset();
        else
            m_Tile = m_Data->GetTile(row / m_Data->RowsPerTile());
        m_Row = row;
    }

    Value* m_Cell = nullptr;
    boost::intrusive_ptr<Tile> m_Tile;
    uint32_t m_Row = 0;
    const Data* m_Data = nullptr;
};

/// Iterators are equal when they are at the same row and cell; every end position is equal.
template <class T, class A, class B>
bool operator==(const HxTiledCellIterator<T, A>& a, const HxTiledCellIterator<T, B>& b)
{
    return a.GetRow() == b.GetRow() && a.GetCell() == b.GetCell();
}
template <class T, class A, class B>
bool operator!=(const HxTiledCellIterator<T, A>& a, const HxTiledCellIterator<T, B>& b)
{
    return !(a == b);
}
} // namespace detail

/// Cell data in tiles of whole rows of one memory-mapped temporary file, for maps that need not fit
/// into the address space: the storage of raster maps of kind `ETiled`. A tile is mapped when it is
/// first needed and stays mapped until address space runs short (`ReleaseUnusedData`, called through
/// `HxMemoryMappedTemporaryFile::FreeMemory`) or the data is destroyed; tiles that only the data
/// holds are then unmapped, their cells stay in the file.
///
/// A tile is about one page: rows per tile = page / row bytes (at least 1); each tile takes a whole
/// number of pages of the file. Copies are deep and independent. Tile loading and release are safe
/// between threads (a recursive lock guards the tile table); reading and writing cells is the
/// callers' concern. Every `Proxy`, iterator and tile reference must be gone before the data is
/// destroyed, which unmaps every tile.
template <class T> class HxTiledRasterMapData : public HxRasterMapData<T>, public IO::HxMemoryMappedFileUser
{
public:
    using Tile = HxRasterMapTile<T>;
    using TilePtr = boost::intrusive_ptr<Tile>;
    using CellIterator = detail::HxTiledCellIterator<T, T>;
    using ConstCellIterator = detail::HxTiledCellIterator<T, const T>;

    /// Write access to one cell: holds the cell's tile, so it stays mapped while the proxy lives.
    class Proxy
    {
    public:
        Proxy(const Proxy&) = default;
        operator T() const { return *m_Cell; }
        Proxy& operator=(T value)
        {
            *m_Cell = value;
            return *this;
        }
        /// Copies the other cell's value.
        Proxy& operator=(const Proxy& other)
        {
            *m_Cell = static_cast<T>(other);
            return *this;
        }

    private:
        friend class HxTiledRasterMapData;
        Proxy(TilePtr tile, T* cell) : m_Tile(std::move(tile)), m_Cell(cell) {}
        TilePtr m_Tile;
        T* m_Cell;
    };

    /// Every cell holds `value`, which is also the no-data value, the minimum and the maximum. No
    /// tile is mapped afterwards. Throws `std::runtime_error` for a map of 0 columns and the errors
    /// of the temporary file (a map of 0 rows: "Cannot create memory mapped file mapping.").
    HxTiledRasterMapData(uint32_t nRows, uint32_t nCols, const HxExtentInfo& extentInfo, bool hasNoData,
                         T value);
    /// Header and cells of band 1 of a raster file. A band of T's own data type without scale and
    /// offset is read straight into the tiles, other bands are converted as for in-memory data;
    /// without usable file statistics the minimum and maximum are worked out from the cells as they
    /// are read, so they are the same as in memory. Throws
    /// `std::runtime_error`: "Cannot read dataset '<display name>'." when the file cannot be opened
    /// as a raster map, "Cannot read from dataset '…'." when a direct read fails or the file cannot
    /// hold the cells its header claims, "Cannot copy data from dataset '…'." when a conversion read
    /// fails, and the errors of the temporary file. On failure every mapped tile is unmapped at once.
    explicit HxTiledRasterMapData(const File::HxFileName& fileName);
    /// An independent copy with a temporary file of its own, holding every cell of `other`; no tile
    /// of the copy is mapped. Reads the other's file without taking its lock.
    HxTiledRasterMapData(const HxTiledRasterMapData& other);
    ~HxTiledRasterMapData() override;

    /// Copy and swap: when the copy fails, this object is unchanged.
    HxTiledRasterMapData& operator=(const HxTiledRasterMapData& other);
    /// Exchanges headers, files, geometry and tile tables; locks and registrations stay.
    void swap(HxTiledRasterMapData& other);

    /// The cell, its tile held while the proxy lives; the const form reads the value. Each call
    /// takes the lock once: loops over many cells use iterators.
    Proxy operator()(uint32_t row, uint32_t col)
    {
        TilePtr tile = GetTile(row / m_RowsPerTile);
        T* cell = tile->begin() + tile->GetIndex(row, col);
        return Proxy(std::move(tile), cell);
    }
    T operator()(uint32_t row, uint32_t col) const
    {
        const TilePtr tile = GetTile(row / m_RowsPerTile);
        return (*tile)[tile->GetIndex(row, col)];
    }

    [[nodiscard]] bool Store(const File::HxFileName& fileName, GDALDataType type) const override;
    /// Unmaps every tile that only the table holds; true when it unmapped any. While another thread
    /// holds the data's lock (loading or releasing tiles) it releases nothing and answers false, so
    /// that two threads short of address space never wait for each other's lock.
    bool ReleaseUnusedData() const override;

    uint32_t RowsPerTile() const { return m_RowsPerTile; }
    /// Bytes of the file given to each tile; a whole number of pages.
    uint64_t TileStride() const { return m_TileStride; }
    uint32_t TileCount() const { return static_cast<uint32_t>(m_Tiles.size()); }
    /// The number of tiles mapped at the moment.
    uint32_t MappedTileCount() const;

    CellIterator begin() { return beginRow(0); }
    ConstCellIterator begin() const { return beginRow(0); }
    /// The first cell of `row`; the row count gives `end()`.
    CellIterator beginRow(uint32_t row)
    {
        return row == this->NRows() ? end() : CellIterator(GetTile(row / m_RowsPerTile), row, 0, this);
    }
    ConstCellIterator beginRow(uint32_t row) const
    {
        return row == this->NRows() ? end() : ConstCellIterator(GetTile(row / m_RowsPerTile), row, 0, this);
    }
    CellIterator end() { return CellIterator(nullptr, this->NRows(), 0, this); }
    ConstCellIterator end() const { return ConstCellIterator(nullptr, this->NRows(), 0, this); }

protected:
    /// The tile `index`, mapped first when it is not; throws when it cannot be mapped.
    TilePtr GetTile(uint32_t index) const;
    /// Maps tile `index` into the table. When no view can be mapped it asks the memory users to
    /// release data, then the installed new-handler, and throws `HxLandweaveLibException` code 7
    /// "Cannot allocate view of memory mapped file." when neither helps.
    void LoadTile(uint32_t index) const;

private:
    template <class, class> friend class detail::HxTiledCellIterator;
    friend class detail::HxTiledCellsDestination<T>;
    friend class detail::HxTiledFileDestination<T>;
    friend struct detail::HxTiledRasterMapDataCopyPolicy;
    friend class detail::HxGdalFiles;

    // Sets the geometry from the row and column counts and answers the size of the file.
    int64_t InitTileSize(uint32_t nRows, uint32_t nCols);
    // The constructor from a file, in the raster file layer.
    void ReadFile(const File::HxFileName& fileName);
    // Reads band 1 of an opened dataset into the tiles.
    void ReadCells(GDALDataset& dataset, bool minMaxKnown, const File::HxFileName& fileName);

    std::unique_ptr<IO::HxMemoryMappedTemporaryFile> m_File;
    uint32_t m_RowsPerTile = 1;
    uint64_t m_TileStride = 0;
    mutable std::vector<TilePtr> m_Tiles;
    mutable std::recursive_mutex m_Lock;
};

extern template class HxTiledRasterMapData<unsigned char>;
extern template class HxTiledRasterMapData<short>;
extern template class HxTiledRasterMapData<unsigned short>;
extern template class HxTiledRasterMapData<int>;
extern template class HxTiledRasterMapData<unsigned int>;
extern template class HxTiledRasterMapData<float>;
extern template class HxTiledRasterMapData<double>;

} // namespace LandweaveLib::MapData
