// The region-map maker on an input map and a clip map given as Arc/Info ASCII grids. The first
// byte holds the options (bit 0 fill gaps, bit 1 reclassify, bit 2 zero as no data, bits 3-4 the
// clip mode, bit 5 store the result map); the rest is the input map, then a line "====" and the
// clip map. The correspondence table and the centroids are always written; every cell of the result
// must hold the background or a new value of the table.
#include "FuzzLoadBound.h"
#include "FuzzSupport.h"

#include "LandweaveLib/HxFileName.h"
#include "LandweaveLib/HxMakeRegionMap.h"
#include "LandweaveLib/HxRasterMap.h"
#include "LandweaveLib/HxSupportedDrivers.h"

#include <cpl_error.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

using namespace LandweaveLib::MapData;
using LandweaveLib::File::HxFileName;
using LandweaveLib::Toolbox::HxMakeRegionMap;

namespace
{
/// Filling a gap searches rings up to the map's larger side around every cell, which grows with the
/// cube of the side; larger maps only slow the fuzzer down without reaching other code.
bool SmallEnough(const std::string& path)
{
    try
    {
        const HxRasterMap<int> map(HxFileName(path), true, EInMemory);
        return map.NRows() <= 32 && map.NCols() <= 32;
    }
    catch (const std::exception&)
    {
        return true;
    }
}

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "fuzz_region: %s\n", what.c_str());
    std::abort();
}

/// The new values of the correspondence table; fails unless it has its heading and two numbers per
/// line.
std::set<int> NewValues(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    if (!std::getline(in, line) || line != "Original value\tNew value")
        Fail("the correspondence table lacks its heading");
    std::set<int> values;
    while (std::getline(in, line))
    {
        std::istringstream fields(line);
        long long original = 0;
        long long renumbered = 0;
        if (!(fields >> original >> renumbered))
            Fail("a line of the correspondence table does not read: " + line);
        values.insert(static_cast<int>(renumbered));
    }
    return values;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    HxSupportedDrivers::Init();
    CPLSetErrorHandler(CPLQuietErrorHandler);
    LandweaveFuzz::BoundMapLoads();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t options = data[0];
    const std::vector<std::string> parts =
        LandweaveFuzz::Split(LandweaveFuzz::Text(data + 1, size - 1), "====\n");
    const std::string input = LandweaveFuzz::WriteInputFile("input.asc", parts[0]);
    const std::string clip =
        LandweaveFuzz::WriteInputFile("clip.asc", parts.size() > 1 ? parts[1] : std::string());
    if (!SmallEnough(input) || !SmallEnough(clip))
        return 0;
    const std::string folder = LandweaveFuzz::ProcessFolder();

    HxMakeRegionMap maker;
    maker.SetFillGaps((options & 1) != 0);
    maker.SetReclassify((options & 2) != 0);
    maker.SetZeroAsNodata((options & 4) != 0);
    maker.SetClipMode(static_cast<HxMakeRegionMap::EClipMode>((options >> 3) & 3));
    maker.SetSaveOutputMap((options & 32) != 0);
    maker.SetSaveCorrespondenceTable(true);
    maker.SetSaveCentroids(true);
    maker.SetInputMapPath(input);
    maker.SetClipMap(clip);
    maker.SetOutputMapPath(folder + "/result.asc");
    maker.SetCorrespondenceTablePath(folder + "/correspondence.txt");
    maker.SetCentroidsPath(folder + "/centroids.csv");
    std::remove((folder + "/correspondence.txt").c_str());

    bool ran = false;
    try
    {
        ran = maker();
    }
    catch (const std::runtime_error&)
    {
        // An input map that does not load.
        return 0;
    }
    if (!ran)
        return 0;

    const HxRasterMap<int>& result = maker.GetResultMap();
    const std::set<int> values = NewValues(folder + "/correspondence.txt");
    const bool zeroBackground = (options & 6) != 0;
    const HxRasterMap<int> original(HxFileName(input), true, EInMemory);
    const int background = zeroBackground ? 0 : (original.HasNoDataValue() ? original.GetNoDataValue() : 0);
    for (std::uint32_t r = 0; r < result.NRows(); ++r)
        for (std::uint32_t c = 0; c < result.NCols(); ++c)
        {
            const int value = result(r, c);
            if (value != background && values.count(value) == 0)
                Fail("the result holds " + std::to_string(value) + ", neither the background " +
                     std::to_string(background) + " nor a value of the correspondence table");
        }
    return 0;
}
