#pragma once

// What the framework's parameter templates do with a region map, beside the map's own class, in its
// namespace, where argument-dependent lookup finds them from the templates (in the plug-in's own
// namespace it would not). A region map is its raster map of short cells for the project file, the
// external files, equality and copies; the per-region tables travel only with copies. It offers no
// map elements (the generic `CreateMapElements` answers none).

#include "region/RegionExport.h"

#include "LandweaveLib/HxFileNameCollection.h"
#include "LandweaveLib/HxRegionMap.h"

#include <xercesc/dom/DOMElement.hpp>

namespace LandweaveLib
{

/// The raster map's file name from the element; nothing is loaded.
REGION_EXPORT bool OnRead(const xercesc::DOMElement* element, HxRegionMap& map);
/// The raster map's file name into the element; no cells are written.
REGION_EXPORT bool OnWrite(xercesc::DOMElement* element, const HxRegionMap& map);
/// Whether the raster maps compare equal as raster-map values; the tables are not compared.
REGION_EXPORT bool CompareParameterValues(const HxRegionMap& a, const HxRegionMap& b);
/// The raster map copied as a raster-map value, then both tables taken over at the source's length.
REGION_EXPORT void CopyParameterValue(HxRegionMap& target, const HxRegionMap& source);
/// Those of the raster map: one entry "map".
REGION_EXPORT File::HxFileNameCollection GetExternalFileNames(const HxRegionMap& map);
/// Those of the raster map: takes the entry "map".
REGION_EXPORT bool SetExternalFileNames(const File::HxFileNameCollection& files, HxRegionMap& map);

} // namespace LandweaveLib
