// Raster loading through GDAL of an Arc/Info ASCII grid or a GeoTIFF written from the input to a
// file, in memory and tiled, as cells of the file's own type and as cells of floating point values.
// The first byte chooses the file's name (even: map.asc, odd: map.tif); the rest is the file,
// which GDAL opens by its content.
//
// A few bytes can describe a map far larger than the fuzzer's memory (compressed blocks, or blocks
// that the file leaves out, which hold no-data cells), and such a map loads on a machine that has
// the memory. Here the loader's own bound on a map is low (`LandweaveFuzz::BoundMapLoads`), so that
// every input is loaded: an allocation beyond libFuzzer's malloc limit, just above the bound, is one
// that a header sized and no bound checked.
#include "FuzzLoadBound.h"
#include "FuzzSupport.h"

#include "LandweaveLib/HxFileName.h"
#include "LandweaveLib/HxMap.h"
#include "LandweaveLib/HxMemoryMappedTemporaryFile.h"
#include "LandweaveLib/HxRasterMap.h"
#include "LandweaveLib/HxRasterMapIO.h"
#include "LandweaveLib/HxSupportedDrivers.h"

#include <gdal_priv.h>

#include <cstdint>
#include <memory>
#include <string>

using namespace LandweaveLib::MapData;
using LandweaveLib::File::HxFileName;

namespace
{
// GDAL takes seconds to set up tens of thousands of bands, each of which the loader skips.
constexpr int kMostBands = 64;

bool FewBands(const std::string& path)
{
    std::unique_ptr<GDALDataset> dataset(static_cast<GDALDataset*>(
        GDALOpenEx(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr)));
    return !dataset || dataset->GetRasterCount() <= kMostBands;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    HxSupportedDrivers::Init();
    CPLSetErrorHandler(CPLQuietErrorHandler);
    LandweaveFuzz::BoundMapLoads();
    // The temporary files of tiled maps go with the process's other files.
    g_RasterMapCacheDirectory = LandweaveFuzz::ProcessFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const bool tiff = (data[0] & 1) != 0;
    const std::string path =
        LandweaveFuzz::WriteInputFile(tiff ? "map.tif" : "map.asc", LandweaveFuzz::Text(data + 1, size - 1));
    if (!FewBands(path))
        return 0;

    const HxFileName file(path);
    for (const HxRasterMapType storage : {EInMemory, ETiled})
    {
        std::unique_ptr<HxMap> map(LoadRasterMap(file, true, storage));
        HxRasterMap<float> cells(storage);
        cells.SetFileName(file);
        if (cells.Load(false))
        {
            cells.GetExtentInfo();
            cells.GetMinValue();
        }
    }
    return 0;
}
