#pragma once

#include "LandweaveLib/HxRasterMapData.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace LandweaveLib::MapData
{

namespace detail
{
class HxGdalFiles;

/// Cell iterator over contiguous row-major cells. `Value` is T for write access and const T for
/// reading. A step is one pointer increment; rows follow one another in the array, so `NextRow` has
/// nothing to do and a whole map may also be walked as one flat sequence from `begin` to `end`.
/// Positions are not checked. Valid while the data object it came from exists and keeps its cells.
template <class Data, class Value> class HxInMemoryCellIterator
{
public:
    using value_type = std::remove_const_t<Value>;
    /// The cell itself for write access, its value for reading.
    using reference = std::conditional_t<std::is_const_v<Value>, value_type, Value&>;

    HxInMemoryCellIterator() = default;
    HxInMemoryCellIterator(Value* cell, const Data* data) : m_Cell(cell), m_Data(data) {}
    /// A writable iterator gives a read-only one at the same cell.
    template <class Other, class = std::enable_if_t<std::is_const_v<Value> && !std::is_const_v<Other>>>
    HxInMemoryCellIterator(const HxInMemoryCellIterator<Data, Other>& other)
        : m_Cell(other.GetCell()), m_Data(other.GetData())
    {
    }

    reference operator*() const { return *m_Cell; }

    HxInMemoryCellIterator& operator++()
    {
        ++m_Cell;
        return *this;
    }
    HxInMemoryCellIterator operator++(int)
    {
        HxInMemoryCellIterator before(*this);
        ++m_Cell;
        return before;
    }
    /// Called once at the end of every row; the next row starts right behind this one.
    void NextRow() {}

    /// Moves within the row; the caller keeps the column inside the row.
    HxInMemoryCellIterator& operator+=(int32_t n)
    {
        m_Cell += n;
        return *this;
    }
    HxInMemoryCellIterator operator+(int32_t n) const
    {
        HxInMemoryCellIterator moved(*this);
        moved += n;
        return moved;
    }
    /// Moves by whole rows and columns; negative values move up and left.
    void Advance(int32_t rows, int32_t cols)
    {
        m_Cell += static_cast<std::ptrdiff_t>(rows) * static_cast<std::ptrdiff_t>(m_Data->NCols()) + cols;
    }

    Value* GetCell() const { return m_Cell; }
    const Data* GetData() const { return m_Data; }

private:
    Value* m_Cell = nullptr;
    const Data* m_Data = nullptr;
};

/// The cells of in-memory data: one array of cells that it owns. A new array is allocated without
/// setting its cells, in one step whatever its size (no pass over the cells, in any build), so that
/// cells that a read fills next are not written twice, and memory that a failed read never reached
/// is never touched. Copies are deep.
template <class T> class HxCellArray
{
    static_assert(std::is_trivially_default_constructible_v<T> && std::is_trivially_copyable_v<T>);

public:
    HxCellArray() = default;
    /// `count` cells, unset; throws `std::bad_alloc` when they cannot be allocated.
    explicit HxCellArray(std::size_t count) : m_Cells(count ? new T[count] : nullptr), m_Size(count) {}
    HxCellArray(std::size_t count, T value) : HxCellArray(count) { std::fill_n(data(), count, value); }
    HxCellArray(const HxCellArray& other) : HxCellArray(other.m_Size)
    {
        std::copy_n(other.data(), m_Size, data());
    }
    HxCellArray& operator=(const HxCellArray& other)
    {
        HxCellArray copy(other);
        swap(copy);
        return *this;
    }

    /// The most cells that an array may hold.
    static constexpr std::size_t MaxSize()
    {
        return static_cast<std::size_t>(std::numeric_limits<std::ptrdiff_t>::max()) / sizeof(T);
    }

    T* data() { return m_Cells.get(); }
    const T* data() const { return m_Cells.get(); }
    std::size_t size() const { return m_Size; }
    void swap(HxCellArray& other) noexcept
    {
        m_Cells.swap(other.m_Cells);
        std::swap(m_Size, other.m_Size);
    }

private:
    std::unique_ptr<T[]> m_Cells;
    std::size_t m_Size = 0;
};

/// Iterators are equal when they are at the same cell.
template <class Data, class A, class B>
bool operator==(const HxInMemoryCellIterator<Data, A>& a, const HxInMemoryCellIterator<Data, B>& b)
{
    return a.GetCell() == b.GetCell();
}
template <class Data, class A, class B>
bool operator!=(const HxInMemoryCellIterator<Data, A>& a, const HxInMemoryCellIterator<Data, B>& b)
{
    return a.GetCell() != b.GetCell();
}
} // namespace detail

/// Cell data held in memory: every cell in one contiguous row-major array (the cell at row r and
/// column c is element r × columns + c), with a table of row starts so that reading a cell is two
/// indexed loads. The storage of raster maps of kind `EInMemory`.
///
/// Copies are deep. Cell counts are computed in 64 bits; a size whose cells cannot be allocated
/// raises `std::bad_alloc` or `std::length_error` and leaves no object. No bounds are checked on
/// cell access.
template <class T> class HxInMemoryRasterMapData : public HxRasterMapData<T>
{
public:
    using CellIterator = detail::HxInMemoryCellIterator<HxInMemoryRasterMapData, T>;
    using ConstCellIterator = detail::HxInMemoryCellIterator<HxInMemoryRasterMapData, const T>;

    /// Every cell holds `value`, which is also the minimum and the maximum; with `fillIsNoData` it is
    /// the no-data value too.
    HxInMemoryRasterMapData(uint32_t nRows, uint32_t nCols, const HxExtentInfo& extentInfo, bool fillIsNoData,
                            T value);
    /// Header and cells of band 1 of a raster file, each value converted into T by the one
    /// conversion rule (after the band's scale and offset); the minimum and maximum are worked out
    /// from the cells unless the file gives usable ones. Throws `std::runtime_error` with "Cannot
    /// open file '<display name>'." when the file cannot be opened as a raster map and "Cannot read
    /// data from file '<display name>'." when its cells cannot be read.
    explicit HxInMemoryRasterMapData(const File::HxFileName& fileName);
    HxInMemoryRasterMapData(const HxInMemoryRasterMapData& other);
    ~HxInMemoryRasterMapData() override;

    /// Copies header and cells. When the cells cannot be allocated the exception passes on and this
    /// object is unchanged; references to cells taken before a successful assignment are invalid.
    HxInMemoryRasterMapData& operator=(const HxInMemoryRasterMapData& other);
    /// Exchanges headers and cells without moving a cell: references follow their cells.
    void swap(HxInMemoryRasterMapData& other);

    T& operator()(uint32_t row, uint32_t col) { return m_Rows[row][col]; }
    T operator()(uint32_t row, uint32_t col) const { return m_Rows[row][col]; }

    [[nodiscard]] bool Store(const File::HxFileName& fileName, GDALDataType type) const override;

    CellIterator begin() { return CellIterator(m_Cells.data(), this); }
    ConstCellIterator begin() const { return ConstCellIterator(m_Cells.data(), this); }
    /// The first cell of `row`; `row` equal to the row count gives `end()`.
    CellIterator beginRow(uint32_t row)
    {
        return row == this->NRows() ? end() : CellIterator(m_Rows[row], this);
    }
    ConstCellIterator beginRow(uint32_t row) const
    {
        return row == this->NRows() ? end() : ConstCellIterator(m_Rows[row], this);
    }
    CellIterator end() { return CellIterator(m_Cells.data() + m_Cells.size(), this); }
    ConstCellIterator end() const { return ConstCellIterator(m_Cells.data() + m_Cells.size(), this); }

private:
    friend class detail::HxGdalFiles;

    // Rows times columns; throws `std::length_error` when that many cells cannot be held.
    static std::size_t CellCount(uint32_t nRows, uint32_t nCols);
    // The constructor from a file, in the raster file layer.
    void ReadFile(const File::HxFileName& fileName);
    void BuildRowTable();

    detail::HxCellArray<T> m_Cells;
    std::vector<T*> m_Rows;
};

extern template class HxInMemoryRasterMapData<unsigned char>;
extern template class HxInMemoryRasterMapData<short>;
extern template class HxInMemoryRasterMapData<unsigned short>;
extern template class HxInMemoryRasterMapData<int>;
extern template class HxInMemoryRasterMapData<unsigned int>;
extern template class HxInMemoryRasterMapData<float>;
extern template class HxInMemoryRasterMapData<double>;

} // namespace LandweaveLib::MapData
