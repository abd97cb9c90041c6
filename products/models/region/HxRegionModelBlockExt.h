#pragma once

#include "region/RegionExport.h"

#include "LandweaveSDK/HxElementaryModelBlock.h"

#include <mutex>
#include <string>

class HxMapElement;
class HxMapVisitor;

namespace HxRegion
{

/// The common base of the region plug-in's blocks: yearly, version 1, library "Region.dll".
///
/// A block may register its map again on another thread than the one that shows it: a refresh of the
/// interface ports' caches on the simulation worker re-registers a raster-map block while the window
/// thread visits its elements. The replacement of the elements (which deletes the old ones) and every
/// visit through `TraverseMaps` therefore take the block's own map lock, so that a visit never meets a
/// deleted element. `GetMaps` hands out the list itself, unguarded: readers on another thread than the
/// one that registers go through `TraverseMaps`.
class REGION_EXPORT HxRegionModelBlockExt : public HxElementaryModelBlock
{
public:
    explicit HxRegionModelBlockExt(const std::string& name);
    ~HxRegionModelBlockExt() override;

    int GetVersion() const override;
    const char* GetLibraryName() const override;
    /// Visits the map elements under the block's map lock.
    void TraverseMaps(HxMapVisitor& visitor) const override;

protected:
    /// Replaces the map elements by `element` (owned by the block from now on) under the block's map
    /// lock. Recursive: the root that is told about the change may visit the maps on the same thread.
    void ReplaceMaps(HxMapElement* element);

    /// The block's name with every "_" replaced by a blank.
    std::string Label() const;

private:
    mutable std::recursive_mutex m_MapsMutex;
};

} // namespace HxRegion
