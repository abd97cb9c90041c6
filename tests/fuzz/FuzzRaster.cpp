// Raster loading through GDAL of an Arc/Info ASCII grid or a GeoTIFF written from the input to a
// file. The first byte chooses the format (even: ASCII grid, odd: GeoTIFF); the rest is the file.
#include "FuzzSupport.h"

#include "LandweaveLib/HxFileName.h"
#include "LandweaveLib/HxMap.h"
#include "LandweaveLib/HxRasterMap.h"
#include "LandweaveLib/HxRasterMapIO.h"
#include "LandweaveLib/HxSupportedDrivers.h"

#include <gdal_priv.h>

#include <memory>
#include <stdexcept>

using namespace LandweaveLib::MapData;
using LandweaveLib::File::HxFileName;

namespace
{
/// A GeoTIFF can legitimately describe a map far larger than the fuzzer's memory in a few bytes
/// (compressed or sparse strips), or tens of thousands of bands that GDAL takes seconds to set up;
/// such files are skipped, as are those GDAL cannot open. The ASCII grid is never skipped: its size
/// must follow from the file.
bool WithinMemory(const std::string& path)
{
    static const char* const drivers[] = {"GTiff", nullptr};
    std::unique_ptr<GDALDataset> dataset(static_cast<GDALDataset*>(
        GDALOpenEx(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, drivers, nullptr, nullptr)));
    if (!dataset)
        return false;
    const double cells = static_cast<double>(dataset->GetRasterXSize()) * dataset->GetRasterYSize();
    return cells <= 4.0 * 1024 * 1024 && dataset->GetRasterCount() <= 64;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    HxSupportedDrivers::Init();
    CPLSetErrorHandler(CPLQuietErrorHandler);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const bool tiff = (data[0] & 1) != 0;
    const std::string path =
        LandweaveFuzz::WriteInputFile(tiff ? "map.tif" : "map.asc", LandweaveFuzz::Text(data + 1, size - 1));
    if (tiff && !WithinMemory(path))
        return 0;

    const HxFileName file(path);
    std::unique_ptr<HxMap> map(LoadRasterMap(file, true, EInMemory));
    HxRasterMap<float> cells(EInMemory);
    cells.SetFileName(file);
    if (cells.Load(false))
    {
        cells.GetExtentInfo();
        cells.GetMinValue();
    }
    return 0;
}
