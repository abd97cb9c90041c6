/*
 * Offers free functions for raster maps: loading and copying go straight to the GDAL module, the
 * load bound is one atomic value shared by all threads, and OnRead and OnWrite move a map's file
 * name between the map and an XML element.
 */
#include "LandweaveLib/HxRasterMapIO.h"
#include "MapData/HxGdalModule.h"

#include <algorithm>
#include <atomic>

namespace LandweaveLib::MapData
{

HxMap* LoadRasterMap(const File::HxFileName& fileName, bool readOnly, HxRasterMapType storage)
{
    return detail::Gdal().LoadRasterMap(fileName, readOnly, storage);
}

bool CopyRasterMap(const File::HxFileName& source, const File::HxFileName& target)
{
    return detail::Gdal().CopyRasterMap(source, target);
}

namespace
{
// 0: no bound.
std::atomic<uint64_t> g_LoadBound{0};
} // namespace

void SetLoadBound(std::optional<uint64_t> bytes)
{
    // 0 stands for none: a bound of 0 bytes is kept as 1, which refuses every map as well.
    g_LoadBound = bytes ? std::max<uint64_t>(*bytes, 1) : 0;
}

std::optional<uint64_t> LoadBound()
{
    // Read once into a local, so the test and the answer agree even when another thread sets the
    // bound in between.
    const uint64_t bytes = g_LoadBound;
    return bytes == 0 ? std::nullopt : std::optional<uint64_t>(bytes);
}

std::string LastRasterLibraryError()
{
    // Asks for the module only if it is already loaded, so a query for the last error does not
    // itself load GDAL; without it the answer is an empty text.
    detail::HxGdalModule* gdal = detail::GdalIfLoaded();
    return gdal ? gdal->LastErrorMessage() : std::string();
}

} // namespace LandweaveLib::MapData

using LandweaveLib::MapData::HxRasterMap;

namespace LandweaveLib::MapData
{

template <class T> bool OnRead(const xercesc::DOMElement* element, HxRasterMap<T>& map)
{
    // Read into a local, so a failure leaves the map's name alone. No cells are read: the caller
    // still has to call Load.
    LandweaveLib::File::HxFileName fileName;
    if (!fileName.OnRead(element))
        return false;
    map.SetFileName(fileName);
    return true;
}

template <class T> bool OnWrite(xercesc::DOMElement* element, const HxRasterMap<T>& map)
{
    // Stores just the name; cells that were changed need HxRasterMap::Store.
    return map.GetFileName().OnWrite(element);
}

template bool OnRead(const xercesc::DOMElement*, HxRasterMap<unsigned char>&);
template bool OnRead(const xercesc::DOMElement*, HxRasterMap<short>&);
template bool OnRead(const xercesc::DOMElement*, HxRasterMap<unsigned short>&);
template bool OnRead(const xercesc::DOMElement*, HxRasterMap<int>&);
template bool OnRead(const xercesc::DOMElement*, HxRasterMap<unsigned int>&);
template bool OnRead(const xercesc::DOMElement*, HxRasterMap<float>&);
template bool OnRead(const xercesc::DOMElement*, HxRasterMap<double>&);
template bool OnWrite(xercesc::DOMElement*, const HxRasterMap<unsigned char>&);
template bool OnWrite(xercesc::DOMElement*, const HxRasterMap<short>&);
template bool OnWrite(xercesc::DOMElement*, const HxRasterMap<unsigned short>&);
template bool OnWrite(xercesc::DOMElement*, const HxRasterMap<int>&);
template bool OnWrite(xercesc::DOMElement*, const HxRasterMap<unsigned int>&);
template bool OnWrite(xercesc::DOMElement*, const HxRasterMap<float>&);
template bool OnWrite(xercesc::DOMElement*, const HxRasterMap<double>&);

} // namespace LandweaveLib::MapData
