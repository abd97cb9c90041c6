#pragma once

// The loader's own bound on a map in the targets that load raster maps (scripts/fuzz).

#include "LandweaveLib/HxRasterMapIO.h"

#include <cstdint>
#include <cstdlib>

namespace LandweaveFuzz
{

/// The bound where the environment sets none, as scripts/fuzz sets it: a target run by hand on a
/// reproducer bounds its loads alike.
constexpr uint64_t kDefaultLoadBoundMB = 32;

/// Sets the loader's own bound on a map (`SetLoadBound`) to LANDWEAVE_FUZZ_LOAD_BOUND_MB megabytes
/// (of 2^20 bytes), a whole number above 0, else to `kDefaultLoadBoundMB`. A map larger than that
/// is refused before it is made, as a machine refuses a map larger than its memory, so that every
/// input can be loaded; with libFuzzer's -malloc_limit_mb just above, an allocation beyond it is
/// one that a header sized and no bound checked.
inline void BoundMapLoads()
{
    const char* given = std::getenv("LANDWEAVE_FUZZ_LOAD_BOUND_MB");
    char* end = nullptr;
    const unsigned long long mb = given && *given ? std::strtoull(given, &end, 10) : 0;
    LandweaveLib::MapData::SetLoadBound((end && *end == '\0' && mb > 0 ? mb : kDefaultLoadBoundMB) << 20);
}

} // namespace LandweaveFuzz
