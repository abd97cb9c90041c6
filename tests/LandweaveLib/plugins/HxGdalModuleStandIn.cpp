// Stand-ins for the raster file layer, built twice: with LANDWEAVE_STAND_IN_VERSION_STEP 1 a layer of
// another interface version, whose object must never be asked for; with 0 a layer of this version
// that lacks the object's entry.
#include "MapData/HxGdalModule.h"

#include <cstdint>
#include <cstdlib>

extern "C" __attribute__((visibility("default"))) uint32_t LandweaveGdalModuleInterfaceVersion()
{
    return LandweaveLib::MapData::detail::kGdalModuleInterfaceVersion + LANDWEAVE_STAND_IN_VERSION_STEP;
}

#if LANDWEAVE_STAND_IN_VERSION_STEP != 0
extern "C" __attribute__((visibility("default"))) void* LandweaveGdalModule()
{
    std::abort();
}
#endif
