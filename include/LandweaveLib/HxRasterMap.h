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

/// The generic cell iterator of a raster map: the iterator of the map's storage kind, held in a
/// variant whose index is the kind, with every operation forwarded to it. It pays one dispatch per
/// operation; loops over whole maps switch once on the kind and use that kind's own iterator.
template <class T, bool IsConst> class HxRasterMapCellIterator
{
public:
    using InMemoryIterator =
        std::conditional_t<IsConst, typename HxInMemoryRasterMapData<T>::ConstCellIterator,
                           typename HxInMemoryRasterMapData<T>::CellIterator>;
    using TiledIterator = std::conditional_t<IsConst, typename HxTiledRasterMapData<T>::ConstCellIterator,
                                             typename HxTiledRasterMapData<T>::CellIterator>;
    using CallbackIterator = HxCallbackCellIterator<T, IsConst>;
    /// One alternative per storage kind, in the order of `HxRasterMapType`.
    using Variant = std::variant<InMemoryIterator, TiledIterator, CallbackIterator>;
    using value_type = T;
    using reference = std::conditional_t<IsConst, T, HxRasterMapCellReference<T>>;

    HxRasterMapCellIterator() = default;
    explicit HxRasterMapCellIterator(const InMemoryIterator& iterator) : m_Iterator(iterator) {}
    explicit HxRasterMapCellIterator(TiledIterator iterator)
        : m_Iterator(std::in_place_index<ETiled>, std::move(iterator))
    {
    }
    explicit HxRasterMapCellIterator(CallbackIterator iterator)
        : m_Iterator(std::in_place_index<ECallback>, std::move(iterator))
    {
    }
    /// A writable iterator gives a read-only one at the same cell.
    template <bool OtherConst, class = std::enable_if_t<IsConst && !OtherConst>>
    HxRasterMapCellIterator(const HxRasterMapCellIterator<T, OtherConst>& other)
        : m_Iterator(std::visit(
              [](const auto& it) -> Variant
              {
                  using Other = std::decay_t<decltype(it)>;
                  using Writable = HxRasterMapCellIterator<T, false>;
                  if constexpr (std::is_same_v<Other, typename Writable::InMemoryIterator>)
                      return Variant(std::in_place_index<EInMemory>, it);
                  else if constexpr (std::is_same_v<Other, typename Writable::TiledIterator>)
                      return Variant(std::in_place_index<ETiled>, it);
                  else
                      return Variant(std::in_place_index<ECallback>, it);
              },
              other.Get()))
    {
    }

    /// The storage kind whose iterator is held.
    HxRasterMapType GetType() const { return static_cast<HxRasterMapType>(m_Iterator.index()); }
    const Variant& Get() const { return m_Iterator; }

    // In-memory cells are stepped and read without a dispatch: a loop over them then holds nothing
    // that the compiler must assume to call out.
    reference operator*() const
    {
        if (const InMemoryIterator* it = std::get_if<EInMemory>(&m_Iterator))
            return Dereference(*it);
        return DereferenceOther(m_Iterator);
    }
    HxRasterMapCellIterator& operator++()
    {
        if (InMemoryIterator* it = std::get_if<EInMemory>(&m_Iterator))
            ++*it;
        else
            StepOther(m_Iterator);
        return *this;
    }
    HxRasterMapCellIterator operator++(int)
    {
        HxRasterMapCellIterator before(*this);
        ++*this;
        return before;
    }
    void NextRow()
    {
        if (m_Iterator.index() != EInMemory)
            std::visit([](auto& it) { it.NextRow(); }, m_Iterator);
    }
    HxRasterMapCellIterator& operator+=(int32_t n)
    {
        std::visit([n](auto& it) { it += n; }, m_Iterator);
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
        std::visit([rows, cols](auto& it) { it.Advance(rows, cols); }, m_Iterator);
    }

    bool operator==(const HxRasterMapCellIterator& other) const { return m_Iterator == other.m_Iterator; }
    bool operator!=(const HxRasterMapCellIterator& other) const { return !(*this == other); }

private:
    static reference Dereference(const InMemoryIterator& it)
    {
        if constexpr (IsConst)
            return *it;
        else
            return reference(it.GetCell());
    }
    static reference Dereference(const TiledIterator& it)
    {
        if constexpr (IsConst)
            return *it;
        else
            return reference(it.GetCell(), it.GetTile());
    }
    static reference Dereference(const CallbackIterator& it) { return reference(*it); }
    __attribute__((noinline)) static reference DereferenceOther(const Variant& iterator)
    {
        return std::visit([](const auto& it) -> reference { return Dereference(it); }, iterator);
    }
    __attribute__((noinline)) static void StepOther(Variant& iterator)
    {
        std::visit([](auto& it) { ++it; }, iterator);
    }

    Variant m_Iterator;
};
} // namespace detail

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

    /// A reference to one cell that reads it; it holds a read-only iterator of the map's storage kind
    /// at the cell. It tests neither the read-only flag nor the no-data value.
    class Proxy
    {
    public:
        operator T() const { return m_Cell ? *m_Cell : ReadOther(); }
        /// The storage kind of the cell it refers to.
        HxRasterMapType GetType() const { return m_Iterator.GetType(); }

    private:
        friend class HxRasterMap;
        explicit Proxy(const ConstCellIterator& iterator) : m_Iterator(iterator) {}
        // An in-memory cell is read straight from the cells.
        explicit Proxy(const T* cell, const ConstCellIterator& iterator) : m_Cell(cell), m_Iterator(iterator)
        {
        }
        __attribute__((noinline)) T ReadOther() const { return *m_Iterator; }
        const T* m_Cell = nullptr;
        ConstCellIterator m_Iterator;
    };

    /// No cells, not read-only, no file.
    explicit HxRasterMap(HxRasterMapType type = g_RasterMapDefaultType);
    /// Loads `fileName` into storage of kind `type`; throws `std::runtime_error` with "Cannot load
    /// raster map '<display name>'." when that fails.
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
    bool Load(bool readOnly) override;
    /// Writes the cells to the map's own file as the GDAL type of T; false without cells.
    bool Store() const override;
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
        if (__builtin_expect(m_Type == EInMemory, 1))
            return InMemory()(row, col);
        return ReadOtherCell(row, col);
    }
    /// A read-only `Proxy` for the cell; same requirements. For tiled cells it holds the cell's tile,
    /// for callback cells a handle.
    Proxy operator()(uint32_t row, uint32_t col)
    {
        switch (m_Type)
        {
        case ETiled:
            return Proxy(ConstCellIterator(std::as_const(Tiled()).beginRow(row) + static_cast<int32_t>(col)));
        case ECallback:
        {
            auto it = std::as_const(Callback()).begin();
            it.Advance(static_cast<int32_t>(row), static_cast<int32_t>(col));
            return Proxy(ConstCellIterator(std::move(it)));
        }
        default:
        {
            const HxInMemoryRasterMapData<T>& data = InMemory();
            const T* cell = data.begin().GetCell() + static_cast<std::size_t>(row) * data.NCols() + col;
            return Proxy(
                cell, ConstCellIterator(typename HxInMemoryRasterMapData<T>::ConstCellIterator(cell, &data)));
        }
        }
    }

    /// Iterators of the map's storage kind, wrapped; the map must hold cells. They stay valid while the
    /// cells stay (not across `Load`, `Create`, `SetCallback`, `Unload`, assignment or swap).
    CellIterator begin()
    {
        return Wrap<CellIterator>([](auto& data) { return data.begin(); });
    }
    ConstCellIterator begin() const
    {
        return Wrap<ConstCellIterator>([](const auto& data) { return data.begin(); });
    }
    CellIterator beginRow(uint32_t row)
    {
        return Wrap<CellIterator>([row](auto& data) { return data.beginRow(row); });
    }
    ConstCellIterator beginRow(uint32_t row) const
    {
        return Wrap<ConstCellIterator>([row](const auto& data) { return data.beginRow(row); });
    }
    CellIterator end()
    {
        return Wrap<CellIterator>([](auto& data) { return data.end(); });
    }
    ConstCellIterator end() const
    {
        return Wrap<ConstCellIterator>([](const auto& data) { return data.end(); });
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
    // The iterator that `make` gives for the data of the map's kind, wrapped.
    template <class Iterator, class Make> Iterator Wrap(Make make)
    {
        switch (m_Type)
        {
        case ETiled:
            return Iterator(make(Tiled()));
        case ECallback:
            return Iterator(make(Callback()));
        default:
            return Iterator(make(InMemory()));
        }
    }
    template <class Iterator, class Make> Iterator Wrap(Make make) const
    {
        switch (m_Type)
        {
        case ETiled:
            return Iterator(make(Tiled()));
        case ECallback:
            return Iterator(make(Callback()));
        default:
            return Iterator(make(InMemory()));
        }
    }

    bool m_ReadOnly = false;
    HxRasterMapType m_Type;
    std::unique_ptr<HxRasterMapData<T>> m_Data;
};

extern template class HxRasterMap<unsigned char>;
extern template class HxRasterMap<short>;
extern template class HxRasterMap<unsigned short>;
extern template class HxRasterMap<int>;
extern template class HxRasterMap<unsigned int>;
extern template class HxRasterMap<float>;
extern template class HxRasterMap<double>;

} // namespace LandweaveLib::MapData
