// Loads and stores a square Float32 GeoTIFF and a square byte Arc/Info ASCII grid through raster maps
// and compares each step with bare GDAL on the same files in the same run, in alternating rounds: loading
// with one `RasterIO` of the whole band into a buffer of the band's own type, storing with `GDALCreateCopy`
// of the opened file. A second store peer copies the cells from memory (a MEM dataset over the
// loaded buffer), which is what storing a map does. Prints seconds and the ratios map / GDAL
// (goal: at most 1.2 for loading and for storing) for every size of map.
//
//   bench_raster_io [side ...]  square maps of side × side cells; by default 1000, 2000 and 4000

#include "LandweaveLib/HxFileName.h"
#include "LandweaveLib/HxRasterMap.h"
#include "LandweaveLib/HxSupportedDrivers.h"

#include "bench_main.h"

#include <boost/filesystem/operations.hpp>
#include <gdal_frmts.h>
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
using LandweaveLib::MapData::HxRasterMap;
using LandweaveLib::MapData::HxSupportedDrivers;

namespace
{
constexpr int kRounds = 7;

double TimeOnce(const std::function<void()>& prepare, const std::function<void()>& work)
{
    prepare();
    const auto start = std::chrono::steady_clock::now();
    work();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count();
}

// The best times of the map's work and of its peers, measured in alternating rounds so that a
// change of load on the machine meets both alike. `prepare` runs before each, untimed.
struct Contest
{
    struct Entry
    {
        std::function<void()> prepare;
        std::function<void()> work;
        double best = 1e300;
    };
    std::vector<Entry> entries;

    void Add(std::function<void()> prepare, std::function<void()> work)
    {
        entries.push_back({std::move(prepare), std::move(work)});
    }
    void Run()
    {
        for (int round = 0; round < kRounds; ++round)
            for (Entry& entry : entries)
                entry.best = std::min(entry.best, TimeOnce(entry.prepare, entry.work));
    }
    double Best(std::size_t index) const { return entries[index].best; }
};

void RemoveDataset(const std::string& path)
{
    boost::system::error_code ignored;
    fs::remove(path, ignored);
    fs::remove(path + ".aux.xml", ignored);
}

GDALDataset* Open(const std::string& path)
{
    GDALDataset* dataset = GDALDataset::FromHandle(GDALOpen(path.c_str(), GA_ReadOnly));
    if (!dataset)
    {
        std::fprintf(stderr, "Cannot open %s\n", path.c_str());
        std::exit(1);
    }
    return dataset;
}

void Close(GDALDataset* dataset)
{
    GDALClose(GDALDataset::ToHandle(dataset));
}

// Writes the input files with bare GDAL: a float GeoTIFF and, by way of a byte GeoTIFF, an ASCII grid.
void MakeInputs(const std::string& folder, int side, std::string& floatTif, std::string& byteAsc)
{
    GDALDriver* tiff = GetGDALDriverManager()->GetDriverByName("GTiff");
    const double transform[6] = {100000.0, 25.0, 0.0, 500000.0, 0.0, -25.0};
    std::vector<float> floats(static_cast<std::size_t>(side));
    std::vector<unsigned char> bytes(static_cast<std::size_t>(side));

    floatTif = folder + "/input.tif";
    const std::string byteTif = folder + "/bytes.tif";
    GDALDataset* f = tiff->Create(floatTif.c_str(), side, side, 1, GDT_Float32, nullptr);
    GDALDataset* b = tiff->Create(byteTif.c_str(), side, side, 1, GDT_Byte, nullptr);
    f->SetGeoTransform(const_cast<double*>(transform));
    b->SetGeoTransform(const_cast<double*>(transform));
    f->GetRasterBand(1)->SetNoDataValue(-9999.0);
    for (int r = 0; r < side; ++r)
    {
        for (int c = 0; c < side; ++c)
        {
            floats[c] = static_cast<float>((r * 31 + c * 17) % 1000) * 0.25f;
            bytes[c] = static_cast<unsigned char>((r ^ c) & 0x7F);
        }
        if (f->GetRasterBand(1)->RasterIO(GF_Write, 0, r, side, 1, floats.data(), side, 1, GDT_Float32, 0, 0,
                                          nullptr) != CE_None ||
            b->GetRasterBand(1)->RasterIO(GF_Write, 0, r, side, 1, bytes.data(), side, 1, GDT_Byte, 0, 0,
                                          nullptr) != CE_None)
        {
            std::fprintf(stderr, "Cannot write the input files\n");
            std::exit(1);
        }
    }
    Close(f);
    byteAsc = folder + "/input.asc";
    GDALDataset* ascii = GetGDALDriverManager()->GetDriverByName("AAIGrid")->CreateCopy(
        byteAsc.c_str(), b, FALSE, nullptr, nullptr, nullptr);
    Close(ascii);
    Close(b);
    RemoveDataset(byteTif);
}

// One whole-band read in the band's own type, as bare GDAL does it, into a new buffer as a map
// gets new cells.
template <class T> void ReadWithGdal(const std::string& path, std::vector<T>& buffer, GDALDataType type)
{
    GDALDataset* dataset = Open(path);
    const int cols = dataset->GetRasterXSize();
    const int rows = dataset->GetRasterYSize();
    buffer = std::vector<T>(static_cast<std::size_t>(cols) * rows);
    if (dataset->GetRasterBand(1)->RasterIO(GF_Read, 0, 0, cols, rows, buffer.data(), cols, rows, type, 0, 0,
                                            nullptr) != CE_None)
    {
        std::fprintf(stderr, "Cannot read %s\n", path.c_str());
        std::exit(1);
    }
    Close(dataset);
}

void CopyWithGdal(GDALDataset& source, const char* driverName, const std::string& target)
{
    GDALDataset* copy = GetGDALDriverManager()
                            ->GetDriverByName(driverName)
                            ->CreateCopy(target.c_str(), &source, FALSE, nullptr, nullptr, nullptr);
    if (!copy)
    {
        std::fprintf(stderr, "Cannot write %s\n", target.c_str());
        std::exit(1);
    }
    Close(copy);
}

// A MEM dataset over a buffer of cells with the georeferencing of `model`.
template <class T>
GDALDataset* WrapInMemory(std::vector<T>& cells, int side, GDALDataType type, GDALDataset& model)
{
    GDALDataset* dataset =
        GetGDALDriverManager()->GetDriverByName("MEM")->Create("", side, side, 0, type, nullptr);
    char pointer[64];
    std::snprintf(pointer, sizeof pointer, "DATAPOINTER=%p", static_cast<void*>(cells.data()));
    char* options[] = {pointer, nullptr};
    dataset->AddBand(type, options);
    double transform[6];
    model.GetGeoTransform(transform);
    dataset->SetGeoTransform(transform);
    int hasNoData = 0;
    const double noData = model.GetRasterBand(1)->GetNoDataValue(&hasNoData);
    if (hasNoData)
        dataset->GetRasterBand(1)->SetNoDataValue(noData);
    return dataset;
}

void PrintRow(const char* step, double map, double gdal)
{
    std::printf("  %-34s map %8.3f s   GDAL %8.3f s   ratio %5.2f\n", step, map, gdal, map / gdal);
}

template <class T>
void Measure(const char* title, const std::string& input, const std::string& folder, const char* extension,
             const char* driverName, GDALDataType ownType, GDALDataType mapType)
{
    std::printf("%s\n", title);
    const std::string ours = folder + "/ours" + extension;
    const std::string theirs = folder + "/gdal" + extension;

    std::unique_ptr<HxRasterMap<T>> loaded;
    std::vector<T> sameType;
    std::vector<int32_t> own;
    Contest loading;
    loading.Add([&] { loaded.reset(); },
                [&] { loaded = std::make_unique<HxRasterMap<T>>(HxFileName(input), true, EInMemory); });
    if (ownType == mapType)
        loading.Add([&] { std::vector<T>().swap(sameType); },
                    [&] { ReadWithGdal(input, sameType, ownType); });
    else
        loading.Add([&] { std::vector<int32_t>().swap(own); }, [&] { ReadWithGdal(input, own, ownType); });
    loading.Run();
    PrintRow("load", loading.Best(0), loading.Best(1));
    if (ownType != mapType)
        ReadWithGdal(input, sameType, mapType);

    const HxRasterMap<T>& map = *loaded;
    GDALDataset* source = Open(input);
    const int side = source->GetRasterXSize();
    GDALDataset* memory = WrapInMemory(sameType, side, mapType, *source);
    Contest storing;
    storing.Add([&] { RemoveDataset(ours); },
                [&]
                {
                    if (!map.Export(HxFileName(ours)))
                    {
                        std::fprintf(stderr, "Cannot store %s\n", ours.c_str());
                        std::exit(1);
                    }
                });
    storing.Add([&] { RemoveDataset(theirs); }, [&] { CopyWithGdal(*source, driverName, theirs); });
    storing.Add([&] { RemoveDataset(theirs); }, [&] { CopyWithGdal(*memory, driverName, theirs); });
    storing.Run();
    PrintRow("store (GDAL copies the file)", storing.Best(0), storing.Best(1));
    PrintRow("store (GDAL copies from memory)", storing.Best(0), storing.Best(2));
    Close(memory);
    Close(source);
    RemoveDataset(ours);
    RemoveDataset(theirs);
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
            std::fprintf(stderr, "usage: bench_raster_io [side ...]\n");
            return 2;
        }
    }
    if (sides.empty())
        sides = {1000, 2000, 4000};
    HxSupportedDrivers::Init();
    GDALRegister_MEM();
    // Both sides write the same files: no ".aux.xml" beside them.
    CPLSetConfigOption("GDAL_PAM_ENABLED", "NO");

    const fs::path folder = fs::temp_directory_path() / fs::unique_path("landweave-raster-io-%%%%-%%%%");
    fs::create_directories(folder);
    for (const int side : sides)
    {
        std::string floatTif;
        std::string byteAsc;
        MakeInputs(folder.string(), side, floatTif, byteAsc);

        std::printf("raster_io: %d x %d cells, best of %d alternating rounds\n", side, side, kRounds);
        Measure<float>("Float32 GeoTIFF as a map of float", floatTif, folder.string(), ".tif", "GTiff",
                       GDT_Float32, GDT_Float32);
        Measure<unsigned char>("byte ASCII grid as a map of unsigned char", byteAsc, folder.string(), ".asc",
                               "AAIGrid", GDT_Int32, GDT_Byte);
        RemoveDataset(floatTif);
        RemoveDataset(byteAsc);
    }

    boost::system::error_code ignored;
    fs::remove_all(folder, ignored);
    HxSupportedDrivers::Destroy();
    return 0;
}

int main(int argc, char** argv)
{
    return RunBenchmark("bench_raster_io", [&] { return Benchmark(argc, argv); });
}
