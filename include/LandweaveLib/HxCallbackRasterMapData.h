#pragma once

#include "LandweaveLib/HxRasterMapData.h"

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <type_traits>
#include <utility>

namespace LandweaveLib::MapData
{

/// The callback object behind raster maps of kind `ECallback`: every read and write of a cell goes
/// to it. Whoever reads or writes cells starting at a row and column first acquires a handle there
/// and passes it to every read and write; every copy of a holder announces itself with
/// `CopyHandle` and every holder releases its handle once. What a handle stands for is the
/// callback's own business. Shared between threads, a callback protects itself.
template <class T> struct HxRasterMapCallback
{
    virtual ~HxRasterMapCallback() = default;
    virtual int32_t AcquireHandle(uint32_t /*row*/, uint32_t /*col*/) { return 0; }
    virtual void CopyHandle(int32_t /*handle*/) {}
    virtual void ReleaseHandle(int32_t /*handle*/) {}
    virtual T GetCellValue(uint32_t row, uint32_t col, int32_t handle) = 0;
    virtual void SetCellValue(uint32_t row, uint32_t col, T value, int32_t handle) = 0;
};

/// A callback over a getter and a setter; handles are 0 and not tracked. An empty setter, when
/// called, throws `boost::bad_function_call`.
template <class T> class HxFunctionRasterMapCallback : public HxRasterMapCallback<T>
{
public:
    using Getter = boost::function<T(uint32_t row, uint32_t col)>;
    using Setter = boost::function<void(uint32_t row, uint32_t col, T value)>;

    HxFunctionRasterMapCallback(const Getter& getter, const Setter& setter)
        : m_Getter(getter), m_Setter(setter)
    {
    }
    T GetCellValue(uint32_t row, uint32_t col, int32_t /*handle*/) override { return m_Getter(row, col); }
    void SetCellValue(uint32_t row, uint32_t col, T value, int32_t /*handle*/) override
    {
        m_Setter(row, col, value);
    }
    /// The getter, for readers that recognise a known function behind it.
    const Getter& GetGetter() const { return m_Getter; }

private:
    Getter m_Getter;
    Setter m_Setter;
};

namespace detail
{
// gcc follows a copy of a disengaged optional proxy in the generic iterator into these members and
// takes them for uninitialised, depending on how much it inlines; they are always set.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
/// One handle of a callback: acquired when made, announced on every copy, released at the end.
template <class T> class HxCallbackHandle
{
public:
    HxCallbackHandle() = default;
    HxCallbackHandle(HxRasterMapCallback<T>* callback, uint32_t row, uint32_t col)
        : m_Callback(callback), m_Handle(callback ? callback->AcquireHandle(row, col) : 0)
    {
    }
    HxCallbackHandle(const HxCallbackHandle& other) : m_Callback(other.m_Callback), m_Handle(other.m_Handle)
    {
        if (m_Callback)
            m_Callback->CopyHandle(m_Handle);
    }
    /// Takes the other's handle over without a copy; the other holds none afterwards.
    HxCallbackHandle(HxCallbackHandle&& other) noexcept
        : m_Callback(std::exchange(other.m_Callback, nullptr)), m_Handle(other.m_Handle)
    {
    }
    HxCallbackHandle& operator=(HxCallbackHandle other) noexcept
    {
        std::swap(m_Callback, other.m_Callback);
        std::swap(m_Handle, other.m_Handle);
        return *this;
    }
    ~HxCallbackHandle()
    {
        if (m_Callback)
            m_Callback->ReleaseHandle(m_Handle);
    }

    HxRasterMapCallback<T>* Callback() const { return m_Callback; }
    int32_t Get() const { return m_Handle; }

private:
    HxRasterMapCallback<T>* m_Callback = nullptr;
    int32_t m_Handle = 0;
};

/// Write access to one cell of callback data: reading calls the getter, assigning the setter, with
/// a copy of the handle of whoever made it.
template <class T> class HxCallbackCellProxy
{
public:
    HxCallbackCellProxy(uint32_t row, uint32_t col, HxCallbackHandle<T> handle)
        : m_Row(row), m_Col(col), m_Handle(std::move(handle))
    {
    }
    HxCallbackCellProxy(const HxCallbackCellProxy&) = default;

    operator T() const { return m_Handle.Callback()->GetCellValue(m_Row, m_Col, m_Handle.Get()); }
    HxCallbackCellProxy& operator=(T value)
    {
        m_Handle.Callback()->SetCellValue(m_Row, m_Col, value, m_Handle.Get());
        return *this;
    }
    /// Copies the other cell's value.
    HxCallbackCellProxy& operator=(const HxCallbackCellProxy& other) { return *this = static_cast<T>(other); }

private:
    uint32_t m_Row;
    uint32_t m_Col;
    HxCallbackHandle<T> m_Handle;
};
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

/// Cell iterator over callback data: a row and a column with one handle for the whole walk. A step
/// is an integer increment; reading calls `GetCellValue` with the handle, and the writable form's
/// dereference gives a proxy with a copy of the handle. Valid while the callback object lives.
template <class T, bool IsConst> class HxCallbackCellIterator
{
public:
    using value_type = T;
    using reference = std::conditional_t<IsConst, T, HxCallbackCellProxy<T>>;

    HxCallbackCellIterator() = default;
    HxCallbackCellIterator(HxRasterMapCallback<T>* callback, uint32_t row, uint32_t col, uint32_t cols)
        : m_Row(row), m_Col(col), m_Cols(cols), m_Handle(callback, row, col)
    {
    }
    /// A writable iterator gives a read-only one at the same cell, with a copy of its handle.
    template <bool OtherConst, class = std::enable_if_t<IsConst && !OtherConst>>
    HxCallbackCellIterator(const HxCallbackCellIterator<T, OtherConst>& other)
        : m_Row(other.GetRow()), m_Col(other.GetColumn()), m_Cols(other.GetColumns()),
          m_Handle(other.GetHandle())
    {
    }

    reference operator*() const
    {
        if constexpr (IsConst)
            return m_Handle.Callback()->GetCellValue(m_Row, m_Col, m_Handle.Get());
        else
            return reference(m_Row, m_Col, m_Handle);
    }
    HxCallbackCellIterator& operator++()
    {
        ++m_Col;
        return *this;
    }
    HxCallbackCellIterator operator++(int)
    {
        HxCallbackCellIterator before(*this);
        ++m_Col;
        return before;
    }
    void NextRow()
    {
        ++m_Row;
        m_Col = 0;
    }
    HxCallbackCellIterator& operator+=(int32_t n)
    {
        m_Col += static_cast<uint32_t>(n);
        return *this;
    }
    HxCallbackCellIterator operator+(int32_t n) const
    {
        HxCallbackCellIterator moved(*this);
        moved += n;
        return moved;
    }
    void Advance(int32_t rows, int32_t cols)
    {
        m_Row += static_cast<uint32_t>(rows);
        m_Col += static_cast<uint32_t>(cols);
    }

    uint32_t GetRow() const { return m_Row; }
    uint32_t GetColumn() const { return m_Col; }
    uint32_t GetColumns() const { return m_Cols; }
    const HxCallbackHandle<T>& GetHandle() const { return m_Handle; }

private:
    uint32_t m_Row = 0;
    uint32_t m_Col = 0;
    uint32_t m_Cols = 0;
    HxCallbackHandle<T> m_Handle;
};

/// Iterators are equal at the same row and column.
template <class T, bool A, bool B>
bool operator==(const HxCallbackCellIterator<T, A>& a, const HxCallbackCellIterator<T, B>& b)
{
    return a.GetRow() == b.GetRow() && a.GetColumn() == b.GetColumn();
}
template <class T, bool A, bool B>
bool operator!=(const HxCallbackCellIterator<T, A>& a, const HxCallbackCellIterator<T, B>& b)
{
    return !(a == b);
}
} // namespace detail

/// Cell data without cells: every read and write goes to a shared callback object. The storage of
/// raster maps of kind `ECallback`. Copies share the callback. The read-only flag is a statement
/// for the data's users; nothing here refuses a write because of it. No lock.
///
/// The minimum and maximum are 0 until `SetMinMaxValue` is called: the callback gives none.
template <class T> class HxCallbackRasterMapData : public HxRasterMapData<T>
{
public:
    using Callback = HxRasterMapCallback<T>;
    using CellIterator = detail::HxCallbackCellIterator<T, false>;
    using ConstCellIterator = detail::HxCallbackCellIterator<T, true>;
    using Proxy = detail::HxCallbackCellProxy<T>;

    HxCallbackRasterMapData(uint32_t nRows, uint32_t nCols, const HxExtentInfo& extentInfo,
                            const boost::shared_ptr<Callback>& callback, bool readOnly)
        : HxRasterMapData<T>(nRows, nCols, extentInfo), m_Callback(callback), m_ReadOnly(readOnly)
    {
        this->SetMinMaxValue(T(), T());
    }
    HxCallbackRasterMapData(const HxCallbackRasterMapData& other) = default;
    HxCallbackRasterMapData& operator=(const HxCallbackRasterMapData& other) = default;
    ~HxCallbackRasterMapData() override;

    void swap(HxCallbackRasterMapData& other)
    {
        HxRasterMapData<T>::swap(other);
        m_Callback.swap(other.m_Callback);
        std::swap(m_ReadOnly, other.m_ReadOnly);
    }

    /// Acquires a handle, reads and releases it, also when the read throws.
    T operator()(uint32_t row, uint32_t col) const
    {
        const detail::HxCallbackHandle<T> handle(m_Callback.get(), row, col);
        return m_Callback->GetCellValue(row, col, handle.Get());
    }
    /// A proxy with a handle acquired for the cell; nothing is read.
    Proxy operator()(uint32_t row, uint32_t col)
    {
        return Proxy(row, col, detail::HxCallbackHandle<T>(m_Callback.get(), row, col));
    }

    bool IsReadOnly() const { return m_ReadOnly; }
    void MakeReadOnly() { m_ReadOnly = true; }
    const boost::shared_ptr<Callback>& GetCallback() const { return m_Callback; }

    [[nodiscard]] bool Store(const File::HxFileName& fileName, GDALDataType type) const override;

    CellIterator begin() { return beginRow(0); }
    ConstCellIterator begin() const { return beginRow(0); }
    /// Row `row`, column 0, with a handle of its own; the row count gives `end()`.
    CellIterator beginRow(uint32_t row) { return CellIterator(m_Callback.get(), row, 0, this->NCols()); }
    ConstCellIterator beginRow(uint32_t row) const
    {
        return ConstCellIterator(m_Callback.get(), row, 0, this->NCols());
    }
    CellIterator end() { return beginRow(this->NRows()); }
    ConstCellIterator end() const { return beginRow(this->NRows()); }

private:
    boost::shared_ptr<Callback> m_Callback;
    bool m_ReadOnly;
};

extern template class HxCallbackRasterMapData<unsigned char>;
extern template class HxCallbackRasterMapData<short>;
extern template class HxCallbackRasterMapData<unsigned short>;
extern template class HxCallbackRasterMapData<int>;
extern template class HxCallbackRasterMapData<unsigned int>;
extern template class HxCallbackRasterMapData<float>;
extern template class HxCallbackRasterMapData<double>;

} // namespace LandweaveLib::MapData
