#include "LandweaveSDK/HxParameterValueSpecialisations.h"
#include "LandweaveLib/HxControlCharacters.h"

#include "LandweaveLib/HxException.h"
#include "LandweaveLib/HxFileFailureReason.h"
#include "LandweaveLib/HxHdfFile.h"
#include "LandweaveLib/HxInMemoryRasterMapData.h"
#include "LandweaveLib/HxRasterMap.h"
#include "LandweaveLib/HxRasterMapIO.h"
#include "LandweaveLib/HxSupportedDrivers.h"

#include <boost/filesystem/operations.hpp>

#include <cstdint>
#include <optional>

namespace
{
const char* const SpecialisationsSourceFile = "ParameterValueSpecialisations";
} // namespace

namespace LandweaveLib::MapData
{

namespace
{
// Whether every cell of `a` matches the cell of `b` at the same place; both hold cells of the same
// size. Maps in memory are walked as flat arrays, every other pair through the maps' cell iterators.
template <class T> bool CellsMatch(const HxRasterMap<T>& a, const HxRasterMap<T>& b)
{
    const bool aHasNoData = a.HasNoDataValue();
    const bool bHasNoData = b.HasNoDataValue();
    const T aNoData = a.GetNoDataValue();
    const T bNoData = b.GetNoDataValue();
    // Exact equality in the cell type; a NaN equals nothing, a NaN no-data value included.
    const auto match = [&](T x, T y)
    {
        return x == y || (aHasNoData && bHasNoData && x == aNoData && y == bNoData);
    };

    if (a.GetType() == EInMemory && b.GetType() == EInMemory)
    {
        const auto& aData = static_cast<const HxInMemoryRasterMapData<T>&>(*a.GetData());
        const auto& bData = static_cast<const HxInMemoryRasterMapData<T>&>(*b.GetData());
        const T* x = aData.begin().GetCell();
        const T* y = bData.begin().GetCell();
        const std::uint64_t count = static_cast<std::uint64_t>(a.NRows()) * a.NCols();
        for (std::uint64_t i = 0; i < count; ++i)
        {
            if (!match(x[i], y[i]))
                return false;
        }
        return true;
    }

    typename HxRasterMap<T>::ConstCellIterator x = a.begin();
    typename HxRasterMap<T>::ConstCellIterator y = b.begin();
    for (std::uint32_t row = 0; row < a.NRows(); ++row)
    {
        for (std::uint32_t col = 0; col < a.NCols(); ++col, ++x, ++y)
        {
            if (!match(*x, *y))
                return false;
        }
        x.NextRow();
        y.NextRow();
    }
    return true;
}

/// The kind in which a map of kind `wanted` reads its file: callback cells come from no file, so such
/// a map reads it as `fallback` when that kind can read files, else in memory.
HxRasterMapType FileKind(HxRasterMapType wanted, HxRasterMapType fallback)
{
    if (wanted != ECallback)
        return wanted;
    return fallback != ECallback ? fallback : EInMemory;
}
} // namespace

template <class T> bool CompareParameterValues(const HxRasterMap<T>& a, const HxRasterMap<T>& b)
{
    if (a.GetFileName() == b.GetFileName())
        return true;
    if (a.GetFileName().IsNoFile() || b.GetFileName().IsNoFile())
        return false;

    // A map without cells is read into a copy (name, flag and kind, no cells), never into itself.
    std::optional<HxRasterMap<T>> aRead;
    std::optional<HxRasterMap<T>> bRead;
    const HxRasterMap<T>* first = &a;
    const HxRasterMap<T>* second = &b;
    if (!a.IsLoaded())
    {
        aRead.emplace(a);
        aRead->SetType(FileKind(a.GetType(), EInMemory));
        // A copy that cannot be read compares unequal below (it holds no cells).
        static_cast<void>(aRead->Load(true));
        first = &*aRead;
    }
    if (!b.IsLoaded())
    {
        bRead.emplace(b);
        bRead->SetType(FileKind(b.GetType(), EInMemory));
        static_cast<void>(bRead->Load(true));
        second = &*bRead;
    }
    if (!first->IsLoaded() || !second->IsLoaded())
        return false;
    if (first->NRows() != second->NRows() || first->NCols() != second->NCols() ||
        !(first->GetExtentInfo() == second->GetExtentInfo()))
        return false;
    return CellsMatch(*first, *second);
}

template <class T> void CopyParameterValue(HxRasterMap<T>& target, const HxRasterMap<T>& source)
{
    if (&target == &source)
        return;
    if (!target.IsLoaded())
    {
        target.SetFileName(source.GetFileName());
        target.SetType(source.GetType());
        return;
    }
    if (target.GetFileName() == source.GetFileName() && target.GetType() == source.GetType())
        return;
    if (source.IsLoaded() && source.GetType() == target.GetType())
    {
        target = source;
        return;
    }
    // Another storage kind is never converted cell by cell: the target reads the source's file, a
    // callback source's file in the target's former kind (in memory when that was callback too).
    const HxRasterMapType kind = FileKind(source.GetType(), target.GetType());
    target.Unload();
    target.SetFileName(source.GetFileName());
    target.SetType(kind);
    if (!target.GetFileName().IsNoFile() && !target.Load(target.IsReadOnly()))
        throw HxLandweaveLibException(SpecialisationsSourceFile, __LINE__, 2,
                                      source.GetFileName().GetDisplayName());
}

template <class T> File::HxFileNameCollection GetExternalFileNames(const HxRasterMap<T>& map)
{
    return File::HxFileNameCollection("map", map.GetFileName());
}

namespace
{
namespace fs = boost::filesystem;

/// Why copying the raster map `source` to `target` failed, asked right after the copy. The copy
/// keeps its own refusal, and GDAL's reason for a failure of its own, as the raster library's last
/// error on this thread; that is the reason when there is one. Otherwise the copy's steps are looked
/// at again, in its order: the target's format, reading the map, the target's folder and writing a
/// file into it, and room for the map there. Looking changes nothing: no folder is made.
std::string CopyFailureReason(const File::HxFileName& source, const File::HxFileName& target)
{
    // Taken first: the checks below ask GDAL again, which replaces its last error.
    std::string kept = LastRasterLibraryError();
    while (!kept.empty() && (kept.back() == '.' || kept.back() == '\n' || kept.back() == ' '))
        kept.pop_back();

    if (source.IsNoFile())
        return "there is no map to copy";
    // The copy stops at these before it clears the last error, so an error kept then is another's.
    if (target.IsNoFile())
        return "there is no file to copy it to";
    const fs::path to(target.GetNative());
    const HxSupportedDrivers::DriverInfo* format =
        HxSupportedDrivers::Instance().GetDriverInfo(to.extension());
    if (format == nullptr || (format->m_TypeSupport >> 12) == 0)
        return "no raster format that the system writes has the extension '" +
               LandweaveLib::EscapeControlCharacters(to.extension().string()) + "'";

    // A map that cannot be opened is told in the system's words rather than in GDAL's.
    const std::string from = source.GetNative();
    if (const std::string unreadable = LandweaveLib::IO::ReadFailureReason(from); !unreadable.empty())
        return "the map cannot be read: " + unreadable;
    if (!GetRasterMapInfo(source).isValid)
        return "the map is not a raster map that the system reads";
    if (!kept.empty())
        return kept;

    boost::system::error_code error;
    const std::uintmax_t size = fs::file_size(from, error);
    if (std::string reason = LandweaveLib::IO::NewFileFailureReason(target.GetNative(), error ? 0 : size);
        !reason.empty())
        return reason;
    return "the raster library could not write it";
}
} // namespace

bool TakeRasterMapFile(const File::HxFileNameCollection& files, const std::string& description,
                       File::HxFileName& file)
{
    const File::HxFileName given = files.GetFileName(description);
    if (given.IsNoFile() || given == file)
        return false;
    if (!files.IsInPlace() && !CopyRasterMap(file, given))
        throw HxLandweaveLibException(
            SpecialisationsSourceFile, __LINE__, 1009,
            "Cannot copy raster map from '" + LandweaveLib::EscapeControlCharacters(file.GetDisplayName()) +
                "' to '" + LandweaveLib::EscapeControlCharacters(given.GetDisplayName()) +
                "': " + CopyFailureReason(file, given) + ".");
    file = given;
    return true;
}

template <class T> bool SetExternalFileNames(const File::HxFileNameCollection& files, HxRasterMap<T>& map)
{
    File::HxFileName file = map.GetFileName();
    if (!TakeRasterMapFile(files, "map", file))
        return false;
    map.SetFileName(file);
    return true;
}

#define LANDWEAVE_RASTER_VALUE_FUNCTIONS(T)                                                                  \
    template bool CompareParameterValues(const HxRasterMap<T>&, const HxRasterMap<T>&);                      \
    template void CopyParameterValue(HxRasterMap<T>&, const HxRasterMap<T>&);                                \
    template File::HxFileNameCollection GetExternalFileNames(const HxRasterMap<T>&);                         \
    template bool SetExternalFileNames(const File::HxFileNameCollection&, HxRasterMap<T>&);

LANDWEAVE_RASTER_VALUE_FUNCTIONS(unsigned char)
LANDWEAVE_RASTER_VALUE_FUNCTIONS(short)
LANDWEAVE_RASTER_VALUE_FUNCTIONS(unsigned short)
LANDWEAVE_RASTER_VALUE_FUNCTIONS(int)
LANDWEAVE_RASTER_VALUE_FUNCTIONS(unsigned int)
LANDWEAVE_RASTER_VALUE_FUNCTIONS(float)
LANDWEAVE_RASTER_VALUE_FUNCTIONS(double)

#undef LANDWEAVE_RASTER_VALUE_FUNCTIONS

} // namespace LandweaveLib::MapData

namespace LandweaveLib::IO
{

namespace
{
template <class A> File::HxFileNameCollection FilesOfArray(const A& array, const char* key)
{
    return File::HxFileNameCollection(key, array.GetFileName());
}

template <class A> bool TakeArrayFile(const File::HxFileNameCollection& files, A& array, const char* key)
{
    const File::HxFileName given = files.GetFileName(key);
    const bool differs = given != array.GetFileName();
    array.SetFileName(given);
    return differs;
}

template <class A> bool WriteArray(xercesc::DOMElement* element, const A& array)
{
    // An array without a file would otherwise be stored as a file literally named "no_file".
    if (element == nullptr || array.GetFileName().IsNoFile() || !array.Store())
        return false;
    return array.GetFileName().OnWrite(element);
}

template <class A> bool ReadArray(const xercesc::DOMElement* element, A& array)
{
    if (element == nullptr)
        return false;
    File::HxFileName fileName;
    if (!fileName.OnRead(element))
        return false;
    array.SetFileName(fileName);
    return array.Load("data");
}
} // namespace

bool CompareParameterValues(const HxHdfFile4D& a, const HxHdfFile4D& b)
{
    return a.Get() == b.Get();
}

bool CompareParameterValues(const HxHdfFile5D& a, const HxHdfFile5D& b)
{
    return a.Get() == b.Get();
}

File::HxFileNameCollection GetExternalFileNames(const HxHdfFile4D& array)
{
    return FilesOfArray(array, "HdfMatrix4D");
}

File::HxFileNameCollection GetExternalFileNames(const HxHdfFile5D& array)
{
    return FilesOfArray(array, "HdfMatrix5D");
}

bool SetExternalFileNames(const File::HxFileNameCollection& files, HxHdfFile4D& array)
{
    return TakeArrayFile(files, array, "HdfMatrix4D");
}

bool SetExternalFileNames(const File::HxFileNameCollection& files, HxHdfFile5D& array)
{
    return TakeArrayFile(files, array, "HdfMatrix5D");
}

bool OnWrite(xercesc::DOMElement* element, const HxHdfFile4D& array)
{
    return WriteArray(element, array);
}

bool OnWrite(xercesc::DOMElement* element, const HxHdfFile5D& array)
{
    return WriteArray(element, array);
}

bool OnRead(const xercesc::DOMElement* element, HxHdfFile4D& array)
{
    return ReadArray(element, array);
}

bool OnRead(const xercesc::DOMElement* element, HxHdfFile5D& array)
{
    return ReadArray(element, array);
}

} // namespace LandweaveLib::IO
