#pragma once

// Fixtures shared by the region plug-in's test programs: the raster drivers, a small region map
// written to a file, and the one map element that a block registered.

#include "LandweaveLib/HxExtentInfo.h"
#include "LandweaveLib/HxFileName.h"
#include "LandweaveLib/HxRasterMap.h"
#include "LandweaveLib/HxSupportedDrivers.h"
#include "LandweaveSDK/HxElementaryModelBlock.h"
#include "LandweaveSDK/HxRasterMapElement.h"

#include <gtest/gtest.h>

#include <string>

namespace RegionTest
{

// The raster drivers are registered while it lives.
class RasterDrivers
{
public:
    RasterDrivers() { LandweaveLib::MapData::HxSupportedDrivers::Init(); }
    ~RasterDrivers() { LandweaveLib::MapData::HxSupportedDrivers::Destroy(); }
    RasterDrivers(const RasterDrivers&) = delete;
    RasterDrivers& operator=(const RasterDrivers&) = delete;
};

/// Writes a 3 x 4 map of `value` cells (region 2 in the last column of the first two rows) as `path`.
template <class T> LandweaveLib::File::HxFileName WriteMap(const std::string& path, T value)
{
    using namespace LandweaveLib::MapData;
    HxRasterMap<T> map(3, 4, HxExtentInfo(100.0, 200.0, 3u, 4u, 10.0), value, EInMemory);
    for (uint32_t row = 0; row < 2; ++row)
    {
        auto it = map.begin();
        it.Advance(static_cast<int32_t>(row), 3);
        *it = T(2);
    }
    const LandweaveLib::File::HxFileName file(path);
    EXPECT_TRUE(map.Export(file)) << path;
    return file;
}

/// The block's only map element, as a raster element; fails the test otherwise.
inline const HxRasterMapElement* OnlyElement(const HxElementaryModelBlock& block)
{
    if (block.GetMaps().size() != 1u)
    {
        ADD_FAILURE() << block.GetMaps().size() << " map elements";
        return nullptr;
    }
    const auto* element = dynamic_cast<const HxRasterMapElement*>(block.GetMaps().front());
    EXPECT_NE(nullptr, element);
    return element;
}

} // namespace RegionTest
