/*
 * Forwards comparison, copying and external file names to the raster-map functions on the inner
 * map, while reading and writing go to the region map's own methods. Copying is the one operation
 * here that also handles the tables.
 */
#include "region/HxRegionMapValueFunctions.h"

#include "LandweaveLib/HxRasterMapIO.h"
#include "LandweaveSDK/HxParameterValueSpecialisations.h"

namespace LandweaveLib
{

bool OnRead(const xercesc::DOMElement* element, HxRegionMap& map)
{
    return map.OnRead(element);
}

bool OnWrite(xercesc::DOMElement* element, const HxRegionMap& map)
{
    return map.OnWrite(element);
}

bool CompareParameterValues(const HxRegionMap& a, const HxRegionMap& b)
{
    return MapData::CompareParameterValues(a.GetMap(), b.GetMap());
}

void CopyParameterValue(HxRegionMap& target, const HxRegionMap& source)
{
    // Returns early on self-copy, so neither the map nor the tables are copied onto themselves.
    if (&target == &source)
        return;
    MapData::CopyParameterValue(target.GetMap(), source.GetMap());
    target.CopyTablesFrom(source);
}

File::HxFileNameCollection GetExternalFileNames(const HxRegionMap& map)
{
    return MapData::GetExternalFileNames(map.GetMap());
}

bool SetExternalFileNames(const File::HxFileNameCollection& files, HxRegionMap& map)
{
    return MapData::SetExternalFileNames(files, map.GetMap());
}

} // namespace LandweaveLib
