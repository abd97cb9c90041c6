#pragma once

#include "LandweaveLib/HxCallbackRasterMapData.h"
#include "LandweaveLib/HxExtentInfo.h"
#include "LandweaveLib/HxFileName.h"
#include "LandweaveLib/HxInMemoryRasterMapData.h"
#include "LandweaveLib/HxMap.h"
#include "LandweaveLib/HxRasterMapData.h"
#include "LandweaveLib/HxRasterMapType.h"
#include "LandweaveLib/HxTiledRasterMapData.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace LandweaveLib::MapData
{

namespace detail
{
/// Write access to one cell through a generic cell iterator: reading converts to T, assigning a T
/// writes the cell. For a tiled map it holds the cell's tile, which stays mapped while it lives; for
/// a callback map it reads through the getter and writes through the setter with a copy of the
/// iterator's handle.
template <class T> class HxRasterMapCellReference
{
public:
    explicit HxRasterMapCellReference(T* cell, boost::intrusive_ptr<HxRasterMapTile<T>> tile = nullptr)
        : m_Cell(cell), m_Tile(std::move(tile))
    {
    }
    explicit HxRasterMapCellReference(HxCallbackCellProxy<T> proxy) : m_Proxy(std::move(proxy)) {}
    HxRasterMapCellReference(const HxRasterMapCellReference&) = default;

    operator T() const { return m_Proxy ? static_cast<T>(*m_Proxy) : *m_Cell; }
    HxRasterMapCellReference& operator=(T value)
    {
        if (m_Proxy)
            *m_Proxy = value;
        else
            *m_Cell = value;
        return *this;
    }
    /// Copies the other cell's value, as assigning between references to cells does.
    HxRasterMapCellReference& operator=(const HxRasterMapCellReference& other)
    {
        return *this = static_cast<T>(other);
    }

private:
    T* m_Cell = nullptr;
    boost::intrusive_ptr<HxRasterMapTile<T>> m_Tile;
    std::optional<HxCallbackCellProxy<T>> m_Proxy;
};

/// Keeps the exception being handled, on the calling thread, for `ThrowKeptCellError`.
void KeepCellError() noexcept;
/// Throws the exception that `KeepCellError` kept last on the calling thread.
[[noreturn]] __attribute__((cold)) void ThrowKeptCellError();

/// The generic cell iterator of a raster map. In-memory cells are held as a plain cell pointer, so
/// that stepping and reading them is inlined to pointer arithmetic; the iterator of the other storage
/// kinds is held on the heap and reached by pointer, through functions kept out of line. A loop over
/// in-memory cells then holds no call on its path, and the iterator itself never has its address
/// taken, so the compiler keeps it and the loop's other values in registers.
template <class T, bool IsConst> class HxRasterMapCellIterator
{
public:
    using InMemoryIterator =
        std::conditional_t<IsConst, typename HxInMemoryRasterMapData<T>::ConstCellIterator,
                           typename HxInMemoryRasterMapData<T>::CellIterator>;
    using TiledIterator = std::conditional_t<IsConst, typename HxTiledRasterMapData<T>::ConstCellIterator,
                                             typename HxTiledRasterMapData<T>::CellIterator>;
    using CallbackIterator = HxCallbackCellIterator<T, IsConst>;
    /// The iterator of a kind that is not held in memory, in the order of `HxRasterMapType`.
    using Other = std::variant<TiledIterator, CallbackIterator>;
    using value_type = T;
    using reference = std::conditional_t<IsConst, T, HxRasterMapCellReference<T>>;

    HxRasterMapCellIterator() = default;
    explicit HxRasterMapCellIterator(const InMemoryIterator& iterator)
        : m_Cell(iterator.GetCell()), m_Data(iterator.GetData())
    {
    }
    explicit HxRasterMapCellIterator(TiledIterator iterator)
        : m_Other(new Other(std::in_place_index<0>, std::move(iterator)))
    {
    }
    explicit HxRasterMapCellIterator(CallbackIterator iterator)
        : m_Other(new Other(std::in_place_index<1>, std::move(iterator)))
    {
    }
    /// Takes over a tiled or callback iterator; null gives the default iterator.
    explicit HxRasterMapCellIterator(std::unique_ptr<Other> other) : m_Other(other.release()) {}
    HxRasterMapCellIterator(const HxRasterMapCellIterator& other)
        : m_Cell(other.m_Cell), m_Data(other.m_Data),
          m_Other(__builtin_expect(other.m_Other != nullptr, 0) ? CopyOther(*other.m_Other) : nullptr)
    {
    }
    HxRasterMapCellIterator(HxRasterMapCellIterator&& other) noexcept
        : m_Cell(other.m_Cell), m_Data(other.m_Data), m_Other(std::exchange(other.m_Other, nullptr))
    {
    }
    /// A writable iterator gives a read-only one at the same cell.
    template <bool OtherConst, class = std::enable_if_t<IsConst && !OtherConst>>
    HxRasterMapCellIterator(const HxRasterMapCellIterator<T, OtherConst>& other)
        : m_Cell(other.m_Cell), m_Data(other.m_Data),
          m_Other(other.m_Other != nullptr ? ReadOnlyOther<OtherConst>(*other.m_Other) : nullptr)
    {
    }
    HxRasterMapCellIterator& operator=(HxRasterMapCellIterator other) noexcept
    {
        std::swap(m_Cell, other.m_Cell);
        std::swap(m_Data, other.m_Data);
        std::swap(m_Other, other.m_Other);
        return *this;
    }
    ~HxRasterMapCellIterator()
    {
        if (__builtin_expect(m_Other != nullptr, 0))
            DeleteOther(m_Other);
    }

    /// The storage kind whose iterator is held.
    HxRasterMapType GetType() const
    {
        return m_Other == nullptr ? EInMemory : m_Other->index() == 0 ? ETiled : ECallback;
    }

    reference operator*() const
    {
        if (__builtin_expect(m_Other == nullptr, 1))
        {
            if constexpr (IsConst)
                return *m_Cell;
            else
                return reference(m_Cell);
        }
        std::pair<reference, bool> read = DereferenceOther(*m_Other);
        if (__builtin_expect(!read.second, 0))
            ThrowKeptCellError();
        return read.first;
    }
    HxRasterMapCellIterator& operator++()
    {
        if (__builtin_expect(m_Other == nullptr, 1))
            ++m_Cell;
        else if (__builtin_expect(!StepOther(*m_Other), 0))
            ThrowKeptCellError();
        return *this;
    }
    HxRasterMapCellIterator operator++(int)
    {
        HxRasterMapCellIterator before(*this);
        ++*this;
        return before;
    }
    /// Called once at the end of every row; in-memory rows follow each other.
    void NextRow()
    {
        if (__builtin_expect(m_Other != nullptr, 0) && __builtin_expect(!NextRowOther(*m_Other), 0))
            ThrowKeptCellError();
    }
    HxRasterMapCellIterator& operator+=(int32_t n)
    {
        if (__builtin_expect(m_Other == nullptr, 1))
            m_Cell += n;
        else if (!AddOther(*m_Other, n))
            ThrowKeptCellError();
        return *this;
    }
    HxRasterMapCellIterator operator+(int32_t n) const
    {
        HxRasterMapCellIterator moved(*this);
        moved += n;
        return moved;
    }
    void Advance(int32_t rows, int32_t cols)
    {
        if (__builtin_expect(m_Other == nullptr, 1))
            m_Cell += static_cast<std::ptrdiff_t>(rows) * static_cast<std::ptrdiff_t>(m_Data->NCols()) + cols;
        else if (!MoveOther(*m_Other, rows, cols))
            ThrowKeptCellError();
    }

    /// Equal when of the same kind and at the same cell.
    bool operator==(const HxRasterMapCellIterator& other) const
    {
        if (m_Other == nullptr || other.m_Other == nullptr)
            return m_Other == other.m_Other && m_Cell == other.m_Cell;
        return *m_Other == *other.m_Other;
    }
    bool operator!=(const HxRasterMapCellIterator& other) const { return !(*this == other); }

private:
    template <class, bool> friend class HxRasterMapCellIterator;
    using Cell = std::conditional_t<IsConst, const T, T>;

    __attribute__((noinline)) static Other* CopyOther(const Other& other) { return new Other(other); }
    template <bool OtherConst>
    __attribute__((noinline)) static Other*
    ReadOnlyOther(const typename HxRasterMapCellIterator<T, OtherConst>::Other& other)
    {
        if (other.index() == 0)
            return new Other(std::in_place_index<0>, std::get<0>(other));
        return new Other(std::in_place_index<1>, std::get<1>(other));
    }
    __attribute__((noinline)) static void DeleteOther(Other* other) { delete other; }
    // The operations on tiled and callback cells. They answer false, with the exception kept for
    // `ThrowKeptCellError`, instead of throwing: the compiler cannot keep a loop's values in
    // registers across a call that may throw while the iterator must be destroyed on the way out.
    __attribute__((noinline)) static std::pair<reference, bool> DereferenceOther(const Other& other) noexcept
    {
        try
        {
            return std::visit(
                [](const auto& it) -> std::pair<reference, bool>
                {
                    if constexpr (IsConst)
                        return {*it, true};
                    else if constexpr (std::is_same_v<std::decay_t<decltype(it)>, TiledIterator>)
                        return {reference(it.GetCell(), it.GetTile()), true};
                    else
                        return {reference(*it), true};
                },
                other);
        }
        catch (...)
        {
            KeepCellError();
            if constexpr (IsConst)
                return {T(), false};
            else
                return {reference(static_cast<T*>(nullptr)), false};
        }
    }
    template <class Operation> static bool Apply(Other& other, Operation operation) noexcept
    {
        try
        {
            std::visit(operation, other);
            return true;
        }
        catch (...)
        {
            KeepCellError();
            return false;
        }
    }
    __attribute__((noinline)) static bool StepOther(Other& other) noexcept
    {
        return Apply(other, [](auto& it) { ++it; });
    }
    __attribute__((noinline)) static bool NextRowOther(Other& other) noexcept
    {
        return Apply(other, [](auto& it) { it.NextRow(); });
    }
    __attribute__((noinline)) static bool AddOther(Other& other, int32_t n) noexcept
    {
        return Apply(other, [n](auto& it) { it += n; });
    }
    __attribute__((noinline)) static bool MoveOther(Other& other, int32_t rows, int32_t cols) noexcept
    {
        return Apply(other, [rows, cols](auto& it) { it.Advance(rows, cols); });
    }

    // In-memory cells: the cell and the cell data. Unused while `m_Other` is set.
    Cell* m_Cell = nullptr;
    const HxInMemoryRasterMapData<T>* m_Data = nullptr;
    // Owned; null for in-memory cells.
    Other* m_Other = nullptr;
};
} // namespace detail

/// "Cannot load raster map '<display name>'.", and `reason` on a line of its own where there is one:
/// what a map that cannot be loaded from `fileName` tells the user. The name's control characters
/// show escaped (`LandweaveLib::EscapeControlCharacters`).
std::string CannotLoadRasterMapText(const File::HxFileName& fileName, const std::string& reason);

/// A raster map: a grid of rows and columns of cells of type T with an extent in world coordinates,
/// an optional no-data value, a minimum and a maximum, belonging to a file or to none.
///
/// The map owns at most one cell-data object, of the class that its storage kind (`GetType`) names;
/// loops over many cells read `GetType` once and use `GetData` as that class. Copies and assignment
/// are deep. The read-only flag is advisory: nothing here refuses a change because of it. No lock:
/// one thread at a time. Exists for the seven cell types unsigned char, short, unsigned short, int,
/// unsigned int, float and double.
template <class T> class HxRasterMap : public HxMap
{
public:
    typedef T value_type;
    using CellIterator = detail::HxRasterMapCellIterator<T, false>;
    using ConstCellIterator = detail::HxRasterMapCellIterator<T, true>;

    /// A reference to one cell that reads it; for tiled and callback cells it holds a read-only
    /// iterator of the map's storage kind at the cell. It tests neither the read-only flag nor the
    /// no-data value.
    class Proxy
    {
    public:
        Proxy(const Proxy& other)
            : m_Cell(other.m_Cell), m_Other(other.m_Other != nullptr ? new Other(*other.m_Other) : nullptr)
        {
        }
        Proxy& operator=(Proxy other) noexcept
        {
            std::swap(m_Cell, other.m_Cell);
            std::swap(m_Other, other.m_Other);
            return *this;
        }
        ~Proxy()
        {
            if (__builtin_expect(m_Other != nullptr, 0))
                DeleteOther(m_Other);
        }

        operator T() const
        {
            if (__builtin_expect(m_Cell != nullptr, 1))
                return *m_Cell;
            const std::pair<T, bool> read = ReadOther(*m_Other);
            if (__builtin_expect(!read.second, 0))
                detail::ThrowKeptCellError();
            return read.first;
        }
        /// The storage kind of the cell it refers to.
        HxRasterMapType GetType() const
        {
            return m_Other == nullptr ? EInMemory : m_Other->index() == 0 ? ETiled : ECallback;
        }

    private:
        friend class HxRasterMap;
        using Other = typename ConstCellIterator::Other;
        // An in-memory cell is read straight from the cells; the proxy is then two pointers that
        // the compiler keeps in registers.
        explicit Proxy(const T* cell) : m_Cell(cell) {}
        explicit Proxy(std::unique_ptr<Other> other) : m_Other(other.release()) {}
        // Answers false, with the exception kept, instead of throwing, for the reason the generic
        // iterator's operations do.
        __attribute__((noinline)) static std::pair<T, bool> ReadOther(const Other& other) noexcept
        {
            try
            {
                return {std::visit([](const auto& it) -> T { return *it; }, other), true};
            }
            catch (...)
            {
                detail::KeepCellError();
                return {T(), false};
            }
        }
        __attribute__((noinline)) static void DeleteOther(Other* other) { delete other; }

        const T* m_Cell = nullptr;
        // Owned; null for in-memory cells.
        Other* m_Other = nullptr;
    };

    /// No cells, not read-only, no file.
    explicit HxRasterMap(HxRasterMapType type = g_RasterMapDefaultType);
    /// Loads `fileName` into storage of kind `type`; throws `std::runtime_error` with "Cannot load
    /// raster map '<display name>'." and, on a line of its own, the reason (`Load`) when that fails.
    HxRasterMap(const File::HxFileName& fileName, bool readOnly, HxRasterMapType type);
    /// `Create` with the size, extent and value; not read-only, no file.
    HxRasterMap(uint32_t nRows, uint32_t nCols, HxExtentInfo extentInfo, T value, HxRasterMapType type);
    /// Callback cells over a getter and a setter (`SetCallback`); read-only exactly when the setter
    /// is empty. Throws `std::runtime_error` "Cannot create raster map." for an empty getter.
    HxRasterMap(uint32_t nRows, uint32_t nCols, HxExtentInfo extentInfo,
                const typename HxFunctionRasterMapCallback<T>::Getter& getter,
                const typename HxFunctionRasterMapCallback<T>::Setter& setter);
    /// Callback cells over a callback object with the given read-only flag. Throws
    /// `std::runtime_error` "Cannot create raster map." for a null callback.
    HxRasterMap(uint32_t nRows, uint32_t nCols, HxExtentInfo extentInfo,
                const boost::shared_ptr<HxRasterMapCallback<T>>& callback, bool readOnly);
    /// A deep copy (callback cells share the callback object); when the cells cannot be copied the
    /// exception passes on and no map is made.
    HxRasterMap(const HxRasterMap& other);
    ~HxRasterMap() override;

    /// Copy and swap: takes the other's file name, read-only flag, storage kind and a copy of its
    /// cells. When the copy throws this map is unchanged. Self-assignment is safe.
    HxRasterMap& operator=(const HxRasterMap& other);
    /// Exchanges file names, read-only flags, storage kinds and cells; no cell is copied.
    void swap(HxRasterMap& other);

    /// Replaces the cells by those of the map's file, in the map's storage kind, and sets the
    /// read-only flag. On failure answers false, keeps the former cells and flag and shows nothing.
    [[nodiscard]] bool Load(bool readOnly) override;
    /// `Load`, telling in `reason` why it failed: the raster library's reason where it gave one (the
    /// file is missing, is no raster file GDAL knows, cannot be read), else the failure's own
    /// message (no temporary file, no memory, no raster file support).
    [[nodiscard]] bool Load(bool readOnly, std::string& reason);
    /// Writes the cells to the map's own file as the GDAL type of T; false without cells.
    [[nodiscard]] bool Store() const override;
    bool IsLoaded() const override { return m_Data != nullptr; }
    bool IsReadOnly() const override { return m_ReadOnly; }
    /// Destroys the cells; file name, storage kind and read-only flag stay.
    void Unload() override;
    /// Sets the flag. A map with callback cells passes true on to them and refuses false (answers
    /// false, unchanged): loaded callback cells cannot be made writable again.
    bool SetReadOnly(bool readOnly);
    /// Replaces the cells by callback cells over a getter and a setter; the kind becomes `ECallback`
    /// and the map is read-only exactly when the setter is empty. False, unchanged, for an empty
    /// getter.
    bool SetCallback(uint32_t nRows, uint32_t nCols, HxExtentInfo extentInfo,
                     const typename HxFunctionRasterMapCallback<T>::Getter& getter,
                     const typename HxFunctionRasterMapCallback<T>::Setter& setter);
    /// Replaces the cells by callback cells over the callback object with the given read-only flag.
    /// False, unchanged, for a null callback.
    bool SetCallback(uint32_t nRows, uint32_t nCols, HxExtentInfo extentInfo,
                     const boost::shared_ptr<HxRasterMapCallback<T>>& callback, bool readOnly);

    HxRasterMapType GetType() const { return m_Type; }
    /// Sets the kind that the next `Load` or `Create` makes. A map that holds cells of another kind
    /// refuses with `std::logic_error` and stays as it is: its cells are never converted.
    void SetType(HxRasterMapType type);

    /// Replaces the cells by new ones of the given size and extent, every cell `value`, which is also
    /// the minimum and maximum; no no-data value. Storage kinds that cannot be created throw
    /// `std::logic_error`; an allocation failure passes on. Either way the map is unchanged.
    void Create(uint32_t nRows, uint32_t nCols, HxExtentInfo extentInfo, T value);

    /// The cell data, of the class that `GetType` names; null without cells.
    HxRasterMapData<T>* GetData() { return m_Data.get(); }
    const HxRasterMapData<T>* GetData() const { return m_Data.get(); }

    uint32_t NRows() const { return m_Data ? m_Data->NRows() : 0; }
    uint32_t NCols() const { return m_Data ? m_Data->NCols() : 0; }
    /// All zero without cells.
    HxExtentInfo GetExtentInfo() const { return m_Data ? m_Data->GetExtentInfo() : HxExtentInfo(); }
    T GetMinValue() const { return m_Data ? m_Data->GetMinValue() : T(); }
    T GetMaxValue() const { return m_Data ? m_Data->GetMaxValue() : T(); }
    /// Requires cells.
    void SetMinMaxValue(T minValue, T maxValue) { m_Data->SetMinMaxValue(minValue, maxValue); }
    bool HasNoDataValue() const { return m_Data && m_Data->HasNoDataValue(); }
    T GetNoDataValue() const { return m_Data ? m_Data->GetNoDataValue() : T(); }
    /// Requires cells.
    void SetNoDataValue(bool hasNoDataValue, T noDataValue)
    {
        m_Data->SetNoDataValue(hasNoDataValue, noDataValue);
    }
    /// False without cells; otherwise as the cell data answers (a NaN never matches).
    bool IsNoData(T value) const { return m_Data && m_Data->IsNoData(value); }

    /// The cell's value. Requires cells, a row below `NRows` and a column below `NCols`.
    T operator()(uint32_t row, uint32_t col) const
    {
        if (__builtin_expect(m_InMemoryData != nullptr, 1))
            return (*m_InMemoryData)(row, col);
        return ReadOtherCell(row, col);
    }
    /// A read-only `Proxy` for the cell; same requirements. For tiled cells it holds the cell's tile,
    /// for callback cells a handle.
    Proxy operator()(uint32_t row, uint32_t col)
    {
        if (__builtin_expect(m_Type == EInMemory, 1))
            return Proxy(InMemoryCell(row, col));
        return Proxy(std::as_const(*this).OtherIterator(EAtCell, row, col));
    }

    /// Iterators of the map's storage kind, wrapped; the map must hold cells. They stay valid while the
    /// cells stay (not across `Load`, `Create`, `SetCallback`, `Unload`, assignment or swap).
    CellIterator begin()
    {
        return m_Type == EInMemory ? CellIterator(InMemory().begin())
                                   : CellIterator(OtherIterator(EAtRow, 0, 0));
    }
    ConstCellIterator begin() const
    {
        return m_Type == EInMemory ? ConstCellIterator(InMemory().begin())
                                   : ConstCellIterator(OtherIterator(EAtRow, 0, 0));
    }
    CellIterator beginRow(uint32_t row)
    {
        return m_Type == EInMemory ? CellIterator(InMemory().beginRow(row))
                                   : CellIterator(OtherIterator(EAtRow, row, 0));
    }
    ConstCellIterator beginRow(uint32_t row) const
    {
        return m_Type == EInMemory ? ConstCellIterator(InMemory().beginRow(row))
                                   : ConstCellIterator(OtherIterator(EAtRow, row, 0));
    }
    CellIterator end()
    {
        return m_Type == EInMemory ? CellIterator(InMemory().end())
                                   : CellIterator(OtherIterator(EAtEnd, 0, 0));
    }
    ConstCellIterator end() const
    {
        return m_Type == EInMemory ? ConstCellIterator(InMemory().end())
                                   : ConstCellIterator(OtherIterator(EAtEnd, 0, 0));
    }

private:
    // The value of a cell that is not held in memory. Kept out of line so that a loop reading
    // in-memory cells holds no inlined tile or callback code.
    T ReadOtherCell(uint32_t row, uint32_t col) const;

    // Cells present are always of the class that the storage kind names; callers dispatch on the
    // kind before they choose one of these.
    HxInMemoryRasterMapData<T>& InMemory() { return static_cast<HxInMemoryRasterMapData<T>&>(*m_Data); }
    const HxInMemoryRasterMapData<T>& InMemory() const
    {
        return static_cast<const HxInMemoryRasterMapData<T>&>(*m_Data);
    }
    HxTiledRasterMapData<T>& Tiled() { return static_cast<HxTiledRasterMapData<T>&>(*m_Data); }
    const HxTiledRasterMapData<T>& Tiled() const
    {
        return static_cast<const HxTiledRasterMapData<T>&>(*m_Data);
    }
    HxCallbackRasterMapData<T>& Callback() { return static_cast<HxCallbackRasterMapData<T>&>(*m_Data); }
    const HxCallbackRasterMapData<T>& Callback() const
    {
        return static_cast<const HxCallbackRasterMapData<T>&>(*m_Data);
    }
    // The in-memory cell at row and col.
    const T* InMemoryCell(uint32_t row, uint32_t col) const
    {
        const HxInMemoryRasterMapData<T>& data = InMemory();
        return data.begin().GetCell() + static_cast<std::size_t>(row) * data.NCols() + col;
    }
    enum OtherPosition
    {
        EAtRow,  // the first cell of a row
        EAtCell, // a cell by row and column
        EAtEnd   // behind the last cell
    };
    // The iterator of tiled or callback cells at a position. Kept out of line for the same reason as
    // `ReadOtherCell`; the result is passed by pointer so that no caller's iterator has its address
    // taken.
    std::unique_ptr<typename CellIterator::Other> OtherIterator(OtherPosition where, uint32_t row,
                                                                uint32_t col);
    std::unique_ptr<typename ConstCellIterator::Other> OtherIterator(OtherPosition where, uint32_t row,
                                                                     uint32_t col) const;

    // Sets `m_InMemoryData` from the cells and the storage kind; called whenever either changes.
    void FollowData()
    {
        m_InMemoryData =
            m_Data && m_Type == EInMemory ? static_cast<const HxInMemoryRasterMapData<T>*>(m_Data.get()) : nullptr;
    }

    bool m_ReadOnly = false;
    HxRasterMapType m_Type;
    std::unique_ptr<HxRasterMapData<T>> m_Data;
    // The cells when they are held in memory, null otherwise: reading a cell then costs one test
    // and no look at the storage kind, and a loop that reads cells one by one keeps less to load
    // again after each of them (the out-of-line read for other kinds may change what it likes).
    const HxInMemoryRasterMapData<T>* m_InMemoryData = nullptr;
};

extern template class HxRasterMap<unsigned char>;
extern template class HxRasterMap<short>;
extern template class HxRasterMap<unsigned short>;
extern template class HxRasterMap<int>;
extern template class HxRasterMap<unsigned int>;
extern template class HxRasterMap<float>;
extern template class HxRasterMap<double>;

} // namespace LandweaveLib::MapData
