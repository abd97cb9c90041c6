// Raster loading through GDAL of an Arc/Info ASCII grid or a GeoTIFF written from the input to a
// file. The first byte chooses the file's name (even: map.asc, odd: map.tif); the rest is the file,
// which GDAL opens by its content.
#include "FuzzSupport.h"

#include "Gdal/HxRasterFileRead.h"

#include "LandweaveLib/HxFileName.h"
#include "LandweaveLib/HxMap.h"
#include "LandweaveLib/HxRasterMap.h"
#include "LandweaveLib/HxRasterMapIO.h"
#include "LandweaveLib/HxSupportedDrivers.h"

#include <gdal_priv.h>

#include <cstdint>
#include <memory>
#include <stdexcept>

using namespace LandweaveLib::MapData;
using LandweaveLib::File::HxFileName;

namespace
{
// The largest map and the most bands that an input may describe; within the fuzzer's memory.
constexpr double kMostCells = 4.0 * 1024 * 1024;
constexpr int kMostBands = 64;

/// A raster file can legitimately describe a map far larger than the fuzzer's memory in a few bytes
/// (the compressed blocks of a GeoTIFF, or the blocks it leaves out, which hold no-data cells,
/// whatever the file's name: GDAL opens a file by its content), or tens of thousands of bands that
/// GDAL takes seconds to set up; such files are skipped, but for those that the library refuses
/// before anything is allocated because their header claims more than the file holds (a table of
/// blocks or a block past the end of the file): that check, in time bounded by the file's size, is
/// what such inputs drive. Every file is asked as the library opens it, with every driver; one that
/// no driver opens is not skipped, as the library refuses it at once. The ASCII grid is never
/// skipped: its size must follow from the file.
bool WithinMemory(const std::string& path)
{
    std::unique_ptr<GDALDataset> dataset(static_cast<GDALDataset*>(
        GDALOpenEx(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr)));
    if (!dataset)
        return true;
    if (dataset->GetDriver() && EQUAL(dataset->GetDriver()->GetDescription(), "AAIGrid"))
        return true;
    if (dataset->GetRasterCount() > kMostBands)
        return false;
    const double cells = static_cast<double>(dataset->GetRasterXSize()) * dataset->GetRasterYSize();
    if (cells <= kMostCells)
        return true;
    return dataset->GetRasterCount() >= 1 &&
           !detail::MissingCells(*dataset, static_cast<uint32_t>(dataset->GetRasterYSize()),
                                 static_cast<uint32_t>(dataset->GetRasterXSize()))
                .empty();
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
    if (!WithinMemory(path))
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
