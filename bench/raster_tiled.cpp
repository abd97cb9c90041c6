// Tiled raster maps next to the same maps in memory, in the same run and in alternating rounds, for
// each side given: walks over a byte map of 4 × side and a float map of 1.5 × side squared with each
// kind's own cell iterators; a load of a side × side Float32 GeoTIFF into a tiled map next to bare
// GDAL (one `RasterIO` of the whole band into a new buffer); and a store of that tiled map next to
// GDAL copying the file (`GDALCreateCopy`). Prints the best seconds and the ratios (goals: tiled walk
// at most 1.5 × the in-memory walk, tiled load at most 1.3 × GDAL).
//
//   bench_raster_tiled [side ...]   by default 1000, 2000 and 4000

#include "LandweaveLib/HxFileName.h"
#include "LandweaveLib/HxMemoryMappedTemporaryFile.h"
#include "LandweaveLib/HxRasterMap.h"
#include "LandweaveLib/HxSupportedDrivers.h"
#include "LandweaveLib/HxTiledRasterMapData.h"

#include "bench_main.h"

#include <boost/filesystem/operations.hpp>
#include <gdal_priv.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fs = boost::filesystem;
using LandweaveLib::File::HxFileName;
using LandweaveLib::MapData::EInMemory;
using LandweaveLib::MapData::ETiled;
using LandweaveLib::MapData::HxExtentInfo;
using LandweaveLib::MapData::HxInMemoryRasterMapData;
using LandweaveLib::MapData::HxRasterMap;
using LandweaveLib::MapData::HxSupportedDrivers;
using LandweaveLib::MapData::HxTiledRasterMapData;

namespace
{
constexpr int kRounds = 5;

double Seconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count();
}

// Best times of several tasks, measured in alternating rounds so that a change of load on the
// machine meets all alike.
std::vector<double> Contest(const std::vector<std::function<void()>>& tasks)
{
    std::vector<double> best(tasks.size(), 1e300);
    for (int round = 0; round < kRounds; ++round)
        for (std::size_t i = 0; i < tasks.size(); ++i)
            best[i] = std::min(best[i], Seconds(tasks[i]));
    return best;
}

void PrintRow(const char* step, double ours, const char* peerName, double peer)
{
    std::printf("  %-30s tiled %8.3f s   %-9s %8.3f s   ratio %5.2f\n", step, ours, peerName, peer,
                ours / peer);
}

// Sums every cell with the walking protocol of the data's own iterators. Each row has a sum of its
// own: a running total kept across `NextRow`, which may call into the library at a tile's end,
// would live in memory rather than in a register, a cost of the loop and not of the storage.
template <class Data> double Walk(const Data& data)
{
    double sum = 0.0;
    auto it = data.begin();
    const uint32_t rows = data.NRows();
    const uint32_t cols = data.NCols();
    for (uint32_t r = 0; r < rows; ++r)
    {
        double row = 0.0;
        for (uint32_t c = 0; c < cols; ++c, ++it)
            row += static_cast<double>(*it);
        sum += row;
        it.NextRow();
    }
    return sum;
}

// Gives the first cell of every row a value of its own, so that the sums check the walks. The maps
// are made with a fill value: cells written through mapped tiles just before the walks would be
// written back to the disk during them, which slows the tiled walk by about half again as long as
// that lasts (the system's write-back, not the storage's own cost).
template <class T> void Mark(HxRasterMap<T>& map)
{
    for (uint32_t r = 0; r < map.NRows(); ++r)
        *map.beginRow(r) = static_cast<T>(r % 251);
}

template <class T> void MeasureWalk(const char* title, uint32_t side)
{
    const HxExtentInfo extent(0.0, 0.0, side, side, 1.0);
    HxRasterMap<T> memory(side, side, extent, T(3), EInMemory);
    HxRasterMap<T> tiled(side, side, extent, T(3), ETiled);
    Mark(memory);
    Mark(tiled);
    const auto& memoryData = static_cast<const HxInMemoryRasterMapData<T>&>(*memory.GetData());
    const auto& tiledData = static_cast<const HxTiledRasterMapData<T>&>(*tiled.GetData());
    double sums[2] = {0.0, 0.0};
    const std::vector<double> best = Contest({[&] { sums[0] = Walk(tiledData); },
                                              [&]
                                              {
                                                  sums[1] = Walk(memoryData);
                                              }});
    if (sums[0] != sums[1])
    {
        std::fprintf(stderr, "The walks disagree: %f and %f\n", sums[0], sums[1]);
        std::exit(1);
    }
    PrintRow(title, best[0], "in memory", best[1]);
}

std::string MakeFloatTiff(const std::string& folder, int side)
{
    const std::string path = folder + "/input.tif";
    GDALDataset* dataset = GetGDALDriverManager()->GetDriverByName("GTiff")->Create(path.c_str(), side, side,
                                                                                    1, GDT_Float32, nullptr);
    const double transform[6] = {100000.0, 25.0, 0.0, 500000.0, 0.0, -25.0};
    dataset->SetGeoTransform(const_cast<double*>(transform));
    dataset->GetRasterBand(1)->SetNoDataValue(-9999.0);
    std::vector<float> row(static_cast<std::size_t>(side));
    for (int r = 0; r < side; ++r)
    {
        for (int c = 0; c < side; ++c)
            row[c] = static_cast<float>((r * 31 + c * 17) % 1000) * 0.25f;
        if (dataset->GetRasterBand(1)->RasterIO(GF_Write, 0, r, side, 1, row.data(), side, 1, GDT_Float32, 0,
                                                0, nullptr) != CE_None)
        {
            std::fprintf(stderr, "Cannot write %s\n", path.c_str());
            std::exit(1);
        }
    }
    GDALClose(GDALDataset::ToHandle(dataset));
    return path;
}

void ReadWithGdal(const std::string& path, std::vector<float>& buffer)
{
    GDALDataset* dataset = GDALDataset::FromHandle(GDALOpen(path.c_str(), GA_ReadOnly));
    const int cols = dataset->GetRasterXSize();
    const int rows = dataset->GetRasterYSize();
    buffer = std::vector<float>(static_cast<std::size_t>(cols) * rows);
    if (dataset->GetRasterBand(1)->RasterIO(GF_Read, 0, 0, cols, rows, buffer.data(), cols, rows, GDT_Float32,
                                            0, 0, nullptr) != CE_None)
    {
        std::fprintf(stderr, "Cannot read %s\n", path.c_str());
        std::exit(1);
    }
    GDALClose(GDALDataset::ToHandle(dataset));
}

void RemoveDataset(const std::string& path)
{
    boost::system::error_code ignored;
    fs::remove(path, ignored);
    fs::remove(path + ".aux.xml", ignored);
}

void MeasureLoadAndStore(const std::string& folder, int side)
{
    const std::string path = MakeFloatTiff(folder, side);
    std::unique_ptr<HxRasterMap<float>> loaded;
    std::vector<float> buffer;
    const std::vector<double> loading =
        Contest({[&]
                 {
                     loaded.reset();
                     loaded = std::make_unique<HxRasterMap<float>>(HxFileName(path), true, ETiled);
                 },
                 [&]
                 {
                     std::vector<float>().swap(buffer);
                     ReadWithGdal(path, buffer);
                 }});
    PrintRow("load Float32 GeoTIFF", loading[0], "GDAL", loading[1]);

    const std::string ours = folder + "/ours.tif";
    const std::string theirs = folder + "/gdal.tif";
    GDALDataset* source = GDALDataset::FromHandle(GDALOpen(path.c_str(), GA_ReadOnly));
    GDALDriver* tiff = GetGDALDriverManager()->GetDriverByName("GTiff");
    const std::vector<double> storing =
        Contest({[&]
                 {
                     RemoveDataset(ours);
                     if (!loaded->Export(HxFileName(ours)))
                     {
                         std::fprintf(stderr, "Cannot store %s\n", ours.c_str());
                         std::exit(1);
                     }
                 },
                 [&]
                 {
                     RemoveDataset(theirs);
                     GDALDataset* copy =
                         tiff->CreateCopy(theirs.c_str(), source, FALSE, nullptr, nullptr, nullptr);
                     if (!copy)
                     {
                         std::fprintf(stderr, "Cannot write %s\n", theirs.c_str());
                         std::exit(1);
                     }
                     GDALClose(GDALDataset::ToHandle(copy));
                 }});
    PrintRow("store Float32 GeoTIFF", storing[0], "GDAL", storing[1]);
    GDALClose(GDALDataset::ToHandle(source));
    loaded.reset();
    RemoveDataset(ours);
    RemoveDataset(theirs);
    RemoveDataset(path);
}
} // namespace

static int Benchmark(int argc, char** argv)
{
    std::vector<int> sides;
    for (int i = 1; i < argc; ++i)
    {
        sides.push_back(std::atoi(argv[i]));
        if (sides.back() <= 0)
        {
            std::fprintf(stderr, "usage: bench_raster_tiled [side ...]\n");
            return 2;
        }
    }
    if (sides.empty())
        sides = {1000, 2000, 4000};
    HxSupportedDrivers::Init();
    CPLSetConfigOption("GDAL_PAM_ENABLED", "NO");
    const fs::path folder = fs::temp_directory_path() / fs::unique_path("landweave-raster-tiled-%%%%-%%%%");
    fs::create_directories(folder);
    LandweaveLib::MapData::g_RasterMapCacheDirectory = folder;

    std::printf("raster_tiled: best of %d alternating rounds, page %u bytes\n", kRounds,
                LandweaveLib::IO::HxMemoryMappedTemporaryFile::GetPageSize());
    for (const int side : sides)
    {
        const uint32_t bytesSide = static_cast<uint32_t>(side) * 4;
        const uint32_t floatsSide = static_cast<uint32_t>(side) * 3 / 2;
        std::printf("map of %d x %d cells\n", side, side);
        const std::string walkBytes =
            "walk " + std::to_string(bytesSide) + " x " + std::to_string(bytesSide) + " bytes";
        const std::string walkFloats =
            "walk " + std::to_string(floatsSide) + " x " + std::to_string(floatsSide) + " floats";
        MeasureWalk<unsigned char>(walkBytes.c_str(), bytesSide);
        MeasureWalk<float>(walkFloats.c_str(), floatsSide);
        MeasureLoadAndStore(folder.string(), side);
    }

    boost::system::error_code ignored;
    fs::remove_all(folder, ignored);
    HxSupportedDrivers::Destroy();
    return 0;
}

int main(int argc, char** argv)
{
    return RunBenchmark("bench_raster_tiled", [&] { return Benchmark(argc, argv); });
}
