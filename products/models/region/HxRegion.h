#pragma once

// The blocks of the region plug-in made from values instead of XML, for programs that link Region.so.

#include "region/RegionExport.h"

#include "LandweaveLib/HxFileName.h"

#include <string>
#include <vector>

class HxModelBlock;

namespace HxRegion
{

/// Null for the no-file value; otherwise a new region block named `name` whose map has the file
/// name. Nothing is read: `PostOnRead` loads the map. The caller owns the block.
REGION_EXPORT HxModelBlock* CreateRegionBlock(const std::string& name,
                                              const LandweaveLib::File::HxFileName& regionMapFile);
/// A new region-names block named `name` holding a copy of `names`.
REGION_EXPORT HxModelBlock* CreateRegionNamesBlock(const std::string& name, const std::vector<std::string>& names);
/// A new float raster-map block named `name` whose map has the file name and whose legend is
/// `legend`. Nothing is read: `PostOnRead` loads the map.
REGION_EXPORT HxModelBlock* CreateFloatRasterMapBlock(const std::string& name,
                                                      const LandweaveLib::File::HxFileName& mapFile,
                                                      const std::string& legend);

} // namespace HxRegion
