/*
 * Implements a raster map that owns its cells through one pointer, m_Data, to in-memory, tiled or
 * callback storage. m_Type tells which concrete class stands behind that pointer, and copying,
 * reading and iterating choose their branch by it, so the two must change together. Load, Create
 * and SetCallback build new cells in a local and install them only once that has succeeded;
 * FollowData then runs, as it does after the other changes of cells or type. To give a filled map
 * another storage type, call Unload, then SetType, then Load or Create.
 */
#include "LandweaveLib/HxRasterMap.h"
#include "LandweaveLib/HxControlCharacters.h"
#include "LandweaveLib/HxFileUtil.h"
#include "MapData/HxGdalModule.h"

#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

namespace LandweaveLib::MapData
{

// HxRegionMap reads this when it is constructed, so a later change leaves existing region maps
// with the storage they have.
HxRasterMapType g_RasterMapDefaultType = EInMemory;

namespace detail
{
namespace
{
// One slot per thread, so an error kept on one thread can't be thrown on another.
thread_local std::exception_ptr t_KeptCellError;
}

// Must be called from inside a catch handler: elsewhere std::current_exception gives null, and
// ThrowKeptCellError may not rethrow a null pointer. A second call replaces the error kept before.
void KeepCellError() noexcept
{
    t_KeptCellError = std::current_exception();
}

void ThrowKeptCellError()
{
    // The slot is emptied before the throw, because rethrow_exception does not return; otherwise
    // the slot would keep the exception object alive after it was handled.
    std::exception_ptr error;
    std::swap(error, t_KeptCellError);
    std::rethrow_exception(error);
}
} // namespace detail

std::string CannotLoadRasterMapText(const File::HxFileName& fileName, const std::string& reason)
{
    // The reason goes on a second line, and an empty one leaves just the first sentence, with no
    // trailing line break.
    return "Cannot load raster map '" + EscapeControlCharacters(fileName.GetDisplayName()) + "'." +
           (reason.empty() ? "" : "\n" + reason);
}

template <class T> HxRasterMap<T>::HxRasterMap(HxRasterMapType type) : m_Type(type) {}

template <class T>
HxRasterMap<T>::HxRasterMap(const File::HxFileName& fileName, bool readOnly, HxRasterMapType type)
    : HxMap(fileName), m_Type(type)
{
    // Load reports failure by its result, and a constructor has none, so the reason becomes the
    // text of an exception. With ECallback this constructor therefore always throws.
    std::string reason;
    if (!Load(readOnly, reason))
        throw std::runtime_error(CannotLoadRasterMapText(fileName, reason));
}

template <class T>
HxRasterMap<T>::HxRasterMap(uint32_t nRows, uint32_t nCols, HxExtentInfo extentInfo, T value,
                            HxRasterMapType type)
    : m_Type(type)
{
    Create(nRows, nCols, extentInfo, value);
}

template <class T>
HxRasterMap<T>::HxRasterMap(uint32_t nRows, uint32_t nCols, HxExtentInfo extentInfo,
                            const typename HxFunctionRasterMapCallback<T>::Getter& getter,
                            const typename HxFunctionRasterMapCallback<T>::Setter& setter)
    : m_Type(ECallback)
{
    // Fails for an empty getter; an empty setter is accepted and makes the map read-only.
    if (!SetCallback(nRows, nCols, extentInfo, getter, setter))
        throw std::runtime_error("Cannot create raster map.");
}

template <class T>
HxRasterMap<T>::HxRasterMap(uint32_t nRows, uint32_t nCols, HxExtentInfo extentInfo,
                            const boost::shared_ptr<HxRasterMapCallback<T>>& callback, bool readOnly)
    : m_Type(ECallback)
{
    if (!SetCallback(nRows, nCols, extentInfo, callback, readOnly))
        throw std::runtime_error("Cannot create raster map.");
}

template <class T>
HxRasterMap<T>::HxRasterMap(const HxRasterMap& other)
    : HxMap(other), m_ReadOnly(other.m_ReadOnly), m_Type(other.m_Type)
{
    if (!other.m_Data)
        return;
    // Each branch copies through the concrete class, since the base class HxRasterMapData does not
    // hold the cells. A source without cells has returned above, with its name, flag and type
    // already copied.
    switch (other.m_Type)
    {
    case EInMemory:
        m_Data = std::make_unique<HxInMemoryRasterMapData<T>>(other.InMemory());
        break;
    case ETiled:
        m_Data = std::make_unique<HxTiledRasterMapData<T>>(other.Tiled());
        break;
    case ECallback:
        m_Data = std::make_unique<HxCallbackRasterMapData<T>>(other.Callback());
        break;
    }
    FollowData();
}

template <class T> HxRasterMap<T>::~HxRasterMap() = default;

template <class T> HxRasterMap<T>& HxRasterMap<T>::operator=(const HxRasterMap& other)
{
    if (this != &other)
    {
        // The copy is made before this map changes, so a copy that throws leaves it as it was.
        // After the swap the old cells belong to the local and go with it.
        HxRasterMap copy(other);
        swap(copy);
    }
    return *this;
}

template <class T> void HxRasterMap<T>::swap(HxRasterMap& other)
{
    if (this == &other)
        return;
    // Both names are copied before either map changes, so a failed copy changes nothing.
    const File::HxFileName mine(GetFileName());
    const File::HxFileName theirs(other.GetFileName());
    SetFileName(theirs);
    other.SetFileName(mine);
    std::swap(m_ReadOnly, other.m_ReadOnly);
    // The type has to travel with the cells, or each map would treat its new cells as the wrong
    // class.
    std::swap(m_Type, other.m_Type);
    m_Data.swap(other.m_Data);
    FollowData();
    other.FollowData();
}

template <class T> bool HxRasterMap<T>::Load(bool readOnly)
{
    std::string reason;
    return Load(readOnly, reason);
}

template <class T> bool HxRasterMap<T>::Load(bool readOnly, std::string& reason)
{
    // The present cells stay in place until the new ones are complete, so a failed load keeps them
    // and the read-only flag. The price is that a reload holds both sets in memory for a while.
    std::unique_ptr<HxRasterMapData<T>> data;
    try
    {
        switch (m_Type)
        {
        case EInMemory:
            data = std::make_unique<HxInMemoryRasterMapData<T>>(GetFileName());
            break;
        case ETiled:
            data = std::make_unique<HxTiledRasterMapData<T>>(GetFileName());
            break;
        case ECallback:
            reason = "Callback cells cannot be read from a file.";
            return false;
        }
    }
    // Any failure to build the cells, running out of memory included, is a failed load; the caller
    // reports it in its own words, with the reason.
    catch (const detail::HxRasterReadError& e)
    {
        reason = e.Reason().empty() ? e.what() : e.Reason();
        return false;
    }
    catch (const std::bad_alloc&)
    {
        // std::bad_alloc derives from std::exception, so this handler has to stand before the
        // general one to give its own text.
        reason = "There is not enough memory for its cells.";
        return false;
    }
    catch (const std::exception& e)
    {
        reason = IO::ShownErrorText(e);
        return false;
    }
    catch (...)
    {
        // Such an exception carries no text; the cleared reason makes CannotLoadRasterMapText
        // answer its first sentence alone.
        reason.clear();
        return false;
    }
    if (!data)
        return false;
    m_Data = std::move(data);
    FollowData();
    m_ReadOnly = readOnly;
    return true;
}

template <class T> bool HxRasterMap<T>::Store() const
{
    if (!m_Data)
        return false;
    return m_Data->Store(GetFileName(), HxCellTraits<T>::gdalType);
}

template <class T> void HxRasterMap<T>::Unload()
{
    // The file name, storage type and read-only flag stay, so Load can fetch the cells again.
    // Callback cells return only through SetCallback.
    m_Data.reset();
    FollowData();
}

template <class T> bool HxRasterMap<T>::SetReadOnly(bool readOnly)
{
    if (m_Data && m_Type == ECallback)
    {
        // Callback cells can be made read-only but not writable again; a request for writing is
        // refused even when they are writable now. Without cells just the flag changes, and the
        // next Load or SetCallback overwrites it.
        if (!readOnly)
            return false;
        Callback().MakeReadOnly();
    }
    m_ReadOnly = readOnly;
    return true;
}

template <class T>
bool HxRasterMap<T>::SetCallback(uint32_t nRows, uint32_t nCols, HxExtentInfo extentInfo,
                                 const typename HxFunctionRasterMapCallback<T>::Getter& getter,
                                 const typename HxFunctionRasterMapCallback<T>::Setter& setter)
{
    if (getter.empty())
        return false;
    const boost::shared_ptr<HxRasterMapCallback<T>> callback(
        new HxFunctionRasterMapCallback<T>(getter, setter));
    return SetCallback(nRows, nCols, extentInfo, callback, setter.empty());
}

template <class T>
bool HxRasterMap<T>::SetCallback(uint32_t nRows, uint32_t nCols, HxExtentInfo extentInfo,
                                 const boost::shared_ptr<HxRasterMapCallback<T>>& callback, bool readOnly)
{
    if (!callback)
        return false;
    // Built before any member changes, so an exception here leaves the map intact. Success
    // replaces cells of any storage type and turns the map into an ECallback one, for which Create
    // and Load then fail.
    auto data = std::make_unique<HxCallbackRasterMapData<T>>(nRows, nCols, extentInfo, callback, readOnly);
    m_Data = std::move(data);
    m_ReadOnly = readOnly;
    m_Type = ECallback;
    FollowData();
    return true;
}

template <class T> void HxRasterMap<T>::SetType(HxRasterMapType type)
{
    // Callers treat `GetData` as the class that `GetType` names; changing the kind under present
    // cells would break that.
    if (m_Data && type != m_Type)
        throw std::logic_error("SetType called while the raster map holds cells.");
    m_Type = type;
    FollowData();
}

template <class T>
void HxRasterMap<T>::Create(uint32_t nRows, uint32_t nCols, HxExtentInfo extentInfo, T value)
{
    // Unlike Load, this reports failure by throwing, and the old cells survive it. The file name
    // and read-only flag are not touched.
    std::unique_ptr<HxRasterMapData<T>> data;
    switch (m_Type)
    {
    case EInMemory:
        data = std::make_unique<HxInMemoryRasterMapData<T>>(nRows, nCols, extentInfo, false, value);
        break;
    case ETiled:
        data = std::make_unique<HxTiledRasterMapData<T>>(nRows, nCols, extentInfo, false, value);
        break;
    case ECallback:
        throw std::logic_error("Create called when storage type is ECallback.");
    }
    if (!data)
        throw std::logic_error("Create called with an unknown storage type.");
    m_Data = std::move(data);
    FollowData();
}

template <class T> T HxRasterMap<T>::ReadOtherCell(uint32_t row, uint32_t col) const
{
    switch (m_Type)
    {
    case ETiled:
        return Tiled()(row, col);
    case ECallback:
        return Callback()(row, col);
    default:
        return InMemory()(row, col);
    }
}

// Makes the iterator for tiled or callback cells, as alternative 0 or 1 of Other. In-memory maps
// must not come here, because every type but ETiled is taken for callback. EAtEnd ignores row and
// col, and EAtRow ignores col.
template <class T>
std::unique_ptr<typename HxRasterMap<T>::CellIterator::Other>
HxRasterMap<T>::OtherIterator(OtherPosition where, uint32_t row, uint32_t col)
{
    using Other = typename CellIterator::Other;
    if (m_Type == ETiled)
    {
        HxTiledRasterMapData<T>& data = Tiled();
        if (where == EAtEnd)
            return std::make_unique<Other>(std::in_place_index<0>, data.end());
        if (where == EAtRow)
            return std::make_unique<Other>(std::in_place_index<0>, data.beginRow(row));
        // For row 2, column 5 this is the start of row 2 moved on by 5, while callback cells start
        // at the first cell and advance by 2 rows and 5 columns. The casts need both numbers to be
        // below 2^31.
        return std::make_unique<Other>(std::in_place_index<0>,
                                       data.beginRow(row) + static_cast<int32_t>(col));
    }
    HxCallbackRasterMapData<T>& data = Callback();
    if (where == EAtEnd)
        return std::make_unique<Other>(std::in_place_index<1>, data.end());
    if (where == EAtRow)
        return std::make_unique<Other>(std::in_place_index<1>, data.beginRow(row));
    auto it = data.begin();
    it.Advance(static_cast<int32_t>(row), static_cast<int32_t>(col));
    return std::make_unique<Other>(std::in_place_index<1>, std::move(it));
}

// The read-only twin of the overload above; both must use the same alternative numbers for the
// same storage.
template <class T>
std::unique_ptr<typename HxRasterMap<T>::ConstCellIterator::Other>
HxRasterMap<T>::OtherIterator(OtherPosition where, uint32_t row, uint32_t col) const
{
    using Other = typename ConstCellIterator::Other;
    if (m_Type == ETiled)
    {
        const HxTiledRasterMapData<T>& data = Tiled();
        if (where == EAtEnd)
            return std::make_unique<Other>(std::in_place_index<0>, data.end());
        if (where == EAtRow)
            return std::make_unique<Other>(std::in_place_index<0>, data.beginRow(row));
        return std::make_unique<Other>(std::in_place_index<0>,
                                       data.beginRow(row) + static_cast<int32_t>(col));
    }
    const HxCallbackRasterMapData<T>& data = Callback();
    if (where == EAtEnd)
        return std::make_unique<Other>(std::in_place_index<1>, data.end());
    if (where == EAtRow)
        return std::make_unique<Other>(std::in_place_index<1>, data.beginRow(row));
    auto it = data.begin();
    it.Advance(static_cast<int32_t>(row), static_cast<int32_t>(col));
    return std::make_unique<Other>(std::in_place_index<1>, std::move(it));
}

// The member bodies are visible only here, so a map of any cell type not listed would compile
// elsewhere but fail to link.
template class HxRasterMap<unsigned char>;
template class HxRasterMap<short>;
template class HxRasterMap<unsigned short>;
template class HxRasterMap<int>;
template class HxRasterMap<unsigned int>;
template class HxRasterMap<float>;
template class HxRasterMap<double>;

} // namespace LandweaveLib::MapData
