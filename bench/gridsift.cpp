// The sampling program's work on a 4000 x 4000 land-use GeoTIFF (Byte, 8 classes, no-data in 1 % of
// the cells) and three Float32 GeoTIFFs, sampled at 20 % with minimum distance 2: the sampler's run
// (loading included) unbalanced and balanced, against a plain GDAL RasterIO read of the same four
// files into new double buffers, and against numpy under /usr/bin/python3 drawing the same kind of
// sample from the same files (its read included), the table sizes compared first. The sample files
// are written against a bare fprintf("%.17g") loop over the same values.

#include "HxGridsift.h"
#include "HxSampleFiles.h"

#include "LandweaveLib/HxRasterMap.h"
#include "LandweaveLib/HxSupportedDrivers.h"

#include "bench_main.h"
#include "bench_timing.h"

#include <boost/filesystem.hpp>
#include <gdal_priv.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace fs = boost::filesystem;
using Tables = std::vector<Parcelia::HxGridsift::SampleTable>;

namespace
{

// The maps' numbers of rows and columns; an argument makes a smaller run for a quick look.
int Size = 4000;
// Also handed to the numpy script, so both sides take the best of the same number of runs.
constexpr int Repeats = 5;
// The numpy script has this fraction and the distance below written into its call of `draw`.
// Change them there too, or the table sizes stop agreeing and the numpy ratios are left out.
constexpr double Fraction = 0.2;
constexpr int Distance = 2;

// Takes `Size` × `Size` cells row by row as floats; GDAL converts them to `type` while writing, so
// the classes become bytes. Any failure to write ends the program, as later figures would rest on
// a broken file.
void WriteTiff(const std::string& path, GDALDataType type, const std::vector<float>& cells, bool noData)
{
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
    GDALDataset* dataset = driver->Create(path.c_str(), Size, Size, 1, type, nullptr);
    // North up with cells of size 1: the left edge is at 0, the top edge at `Size`, and the
    // negative height makes y fall as rows go down.
    double transform[6] = {0, 1, 0, static_cast<double>(Size), 0, -1};
    dataset->SetGeoTransform(transform);
    GDALRasterBand* band = dataset->GetRasterBand(1);
    if (noData)
        band->SetNoDataValue(0);
    // `RasterIO` has one buffer parameter for reading and writing, hence the cast; a write leaves
    // the cells unchanged.
    if (band->RasterIO(GF_Write, 0, 0, Size, Size, const_cast<float*>(cells.data()), Size, Size, GDT_Float32,
                       0, 0, nullptr) != CE_None)
        std::abort();
    // Closing flushes the dataset; the file isn't complete for a reader before that.
    GDALClose(dataset);
}

// Returns the land-use map first and the three layers after it. That order matters, because the
// numpy script takes the first file as land use. The fixed seed repeats the same maps from run to
// run.
std::vector<std::string> MakeFiles(const fs::path& folder)
{
    std::mt19937 random(7);
    std::vector<float> cells(static_cast<std::size_t>(Size) * Size);
    // Land use: patches of 8 classes (1 to 8), no-data (0) in 1 % of the cells.
    std::uniform_int_distribution<int> patchClass(1, 8);
    // One class for each patch of 50 × 50 cells, 80 × 80 patches at the default size. Cell (120,
    // 75) looks up patch row 2, column 1, which is element 161.
    std::vector<int> patches(static_cast<std::size_t>(Size / 50) * (Size / 50));
    for (int& patch : patches)
        patch = patchClass(random);
    std::uniform_real_distribution<double> uniform(0, 1);
    for (int row = 0; row < Size; ++row)
        for (int col = 0; col < Size; ++col)
        {
            // One draw decides the kind of cell: below 0.01 it is no-data, from there to 0.3 (29
            // %) it gets a random class, and the other 71 % take the class of their patch.
            const double u = uniform(random);
            cells[static_cast<std::size_t>(row) * Size + col] =
                u < 0.01 ? 0.0f
                         : static_cast<float>(u < 0.3 ? patchClass(random)
                                                      : patches[(row / 50) * (Size / 50) + col / 50]);
        }
    std::vector<std::string> files{(folder / "landuse.tif").string()};
    WriteTiff(files[0], GDT_Byte, cells, true);
    std::normal_distribution<float> normal(10, 3);
    for (int layer = 0; layer < 3; ++layer)
    {
        // The land-use file is already written, so its buffer is reused for each layer in turn.
        for (float& cell : cells)
            cell = normal(random);
        files.push_back((folder / ("layer" + std::to_string(layer) + ".tif")).string());
        WriteTiff(files.back(), GDT_Float32, cells, false);
    }
    return files;
}

void PlainRead(const std::vector<std::string>& files, std::vector<std::vector<double>>& buffers)
{
    buffers.resize(files.size());
    for (std::size_t k = 0; k < files.size(); ++k)
    {
        GDALDataset* dataset = static_cast<GDALDataset*>(GDALOpen(files[k].c_str(), GA_ReadOnly));
        // New memory is allocated only if the vector is too small. Empty buffers thus pay for
        // allocation and zeroing, while buffers from an earlier call pay for the read alone; the
        // two read timings differ by just this.
        buffers[k].resize(static_cast<std::size_t>(Size) * Size);
        if (dataset->GetRasterBand(1)->RasterIO(GF_Read, 0, 0, Size, Size, buffers[k].data(), Size, Size,
                                                GDT_Float64, 0, 0, nullptr) != CE_None)
            std::abort();
        GDALClose(dataset);
    }
}

// A table is a list of columns of equal length, so the first column's length is its number of
// rows. A table without columns isn't allowed here.
std::vector<std::size_t> Sizes(const Tables& tables)
{
    std::vector<std::size_t> sizes;
    for (const auto& table : tables)
        sizes.push_back(table.front().size());
    return sizes;
}

// Must give the same text as the script's `" ".join`, as the sizes are compared as strings: {5, 7}
// becomes "5 7".
std::string Join(const std::vector<std::size_t>& sizes)
{
    std::string text;
    for (std::size_t size : sizes)
        text += (text.empty() ? "" : " ") + std::to_string(size);
    return text;
}

const char* const NumpyScript = R"(
import sys, time, warnings
warnings.simplefilter('ignore')
import numpy as np
from osgeo import gdal

def read(path):
    dataset = gdal.Open(path)  # a band is valid only while its dataset lives
    band = dataset.GetRasterBand(1)
    return band.ReadAsArray().astype(np.float64), band.GetNoDataValue()

def draw(files, fraction, distance, balanced):
    maps = [read(f) for f in files]
    lu, nodata = maps[0]
    valid = lu != nodata if nodata is not None else np.ones(lu.shape, bool)
    classes = np.unique(lu[valid])
    target = int(np.count_nonzero(valid) * fraction)
    step = distance + 1
    rows, cols = np.nonzero(valid[::step, ::step])
    rows *= step
    cols *= step
    landuse = lu[rows, cols]
    rng = np.random.default_rng(1)
    sizes = []
    if not balanced:
        order = rng.permutation(len(rows))[:target]
        table = [m[rows[order], cols[order]] for m, _ in maps]
        sizes = [len(table[0])] * len(classes)
    else:
        half = target // 2
        for c in classes:
            order = rng.permutation(len(rows))
            own = order[landuse[order] == c][:half]
            other = order[landuse[order] != c][:half]
            taken = np.concatenate([own, other])
            table = [m[rows[taken], cols[taken]] for m, _ in maps]
            sizes.append(len(table[0]))
    return sizes

files = sys.argv[2:]
for balanced in (False, True):
    best = 1e300
    for _ in range(int(sys.argv[1])):
        start = time.perf_counter()
        sizes = draw(files, 0.2, 2, balanced)
        best = min(best, time.perf_counter() - start)
    print(best, " ".join(str(s) for s in sizes))
)";

// numpy's best times and table sizes, unbalanced then balanced; empty without numpy or GDAL's Python.
std::vector<std::pair<double, std::string>> RunNumpy(const fs::path& folder,
                                                     const std::vector<std::string>& files)
{
    const std::string script = (folder / "peer.py").string();
    // The stream is a temporary that closes at the end of this statement, so the script is
    // complete before Python opens it.
    std::ofstream(script) << NumpyScript;
    std::string command = "/usr/bin/python3 " + script + " " + std::to_string(Repeats);
    for (const std::string& file : files)
        command += " " + file;
    std::vector<std::pair<double, std::string>> results;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return results;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe) != nullptr)
    {
        // A line such as "1.25 7 7" splits into the seconds 1.25 and the text " 7 7". The blanks
        // at its ends are trimmed so that it can equal the output of `Join`.
        std::istringstream in(line);
        double seconds = 0;
        in >> seconds;
        std::string sizes;
        std::getline(in, sizes);
        while (!sizes.empty() && (sizes.front() == ' '))
            sizes.erase(sizes.begin());
        while (!sizes.empty() && (sizes.back() == '\n' || sizes.back() == ' '))
            sizes.pop_back();
        results.emplace_back(seconds, sizes);
    }
    // The caller gets both modes or nothing: a failed script, or one that printed other than two
    // lines, leaves no half result.
    if (pclose(pipe) != 0 || results.size() != 2)
        results.clear();
    return results;
}

// A bare loop of the same lines, the floor for "%.17g": every value through fprintf, one file per table.
void WriteWithFprintf(const fs::path& folder, const Tables& tables)
{
    for (std::size_t k = 0; k < tables.size(); ++k)
    {
        FILE* file = std::fopen((folder / ("plain_" + std::to_string(k) + ".csv")).c_str(), "w");
        const auto& table = tables[k];
        // The tables are stored by column but written by row, so the inner loop goes across the
        // columns. The last column's format ends the line instead of adding a comma. Seventeen
        // digits are enough to read the same double back.
        for (std::size_t row = 0; row < table.front().size(); ++row)
            for (std::size_t column = 0; column < table.size(); ++column)
                std::fprintf(file, column + 1 < table.size() ? "%.17g," : "%.17g\n", table[column][row]);
        std::fclose(file);
    }
}

} // namespace

static int Benchmark(int argc, char** argv)
{
    // Set before anything else, because the files, the buffers and the reads all take their
    // dimensions from it.
    if (argc > 1)
        Size = std::atoi(argv[1]);
    // Comes before `MakeFiles`, which asks GDAL for its GTiff driver by name.
    LandweaveLib::MapData::HxSupportedDrivers::Init();
    // The random part of the name keeps two runs at the same time out of each other's files.
    const fs::path folder = fs::temp_directory_path() / fs::unique_path("bench-gridsift-%%%%-%%%%");
    fs::create_directories(folder);
    const std::vector<std::string> files = MakeFiles(folder);

    // The peer reads the maps as a run of the sampler must: into new buffers, released after the
    // read as a run releases its maps. The same read into buffers that stay allocated between reads
    // is shown beside it: the difference is what new memory costs on this machine.
    std::vector<std::vector<double>> buffers;
    const double read = BestSeconds(Repeats,
                                    [&]
                                    {
                                        // Local to the timed function, so both allocating and
                                        // releasing the memory count.
                                        std::vector<std::vector<double>> fresh;
                                        PlainRead(files, fresh);
                                    });
    const double readReused = BestSeconds(Repeats, [&] { PlainRead(files, buffers); });
    // Destroying the inner vectors gives back 4 × 16 million × 8 bytes = 512 MB at the default
    // size, before the sampler is timed.
    buffers.clear();
    buffers.shrink_to_fit();

    // The sampler's own loading: the four maps held together, as a run holds them.
    const double load =
        BestSeconds(Repeats,
                    [&]
                    {
                        // Holding the maps in one vector keeps all four in memory until the
                        // function ends, and their release is timed too.
                        std::vector<std::unique_ptr<LandweaveLib::MapData::HxRasterMap<double>>> maps;
                        for (const std::string& file : files)
                        {
                            maps.push_back(std::make_unique<LandweaveLib::MapData::HxRasterMap<double>>());
                            maps.back()->SetFileName(LandweaveLib::File::HxFileName(file));
                            if (!maps.back()->Load(true))
                                std::abort();
                        }
                    });

    Parcelia::HxGridsift sampler;
    sampler.m_MapFiles = files;
    sampler.m_Fraction = Fraction;
    sampler.m_MinimumDistance = Distance;
    Tables common;
    Tables balanced;
    // Every timed run must draw: a run that failed would be the fastest.
    const auto run = [&]
    {
        // The samples are emptied before each repeat, so the test for 8 tables, one per land-use
        // class, sees only what this `Run` drew.
        return BestSeconds(
            Repeats, [&] { sampler.m_Samples.clear(); },
            [&]
            {
                sampler.Run();
                if (sampler.m_Samples.size() != 8)
                    std::abort();
            });
    };
    sampler.m_CommonSample = true;
    const double commonSeconds = run();
    // Copied out because the balanced timing clears `m_Samples` before it draws.
    common = sampler.m_Samples;
    sampler.m_CommonSample = false;
    const double balancedSeconds = run();
    balanced = sampler.m_Samples;
    sampler.m_Samples.clear();
    if (common.size() != 8 || balanced.size() != 8)
    {
        std::printf("the sampler did not draw 8 tables\n");
        return 1;
    }

    const auto numpy = RunNumpy(folder, files);
    std::printf("table sizes, unbalanced: %s\n", Join(Sizes(common)).c_str());
    std::printf("table sizes, balanced:   %s\n", Join(Sizes(balanced)).c_str());
    bool sizesAgree = true;
    if (!numpy.empty())
    {
        // Element 0 is unbalanced and element 1 balanced, the order in which the script loops over
        // the modes.
        sizesAgree = numpy[0].second == Join(Sizes(common)) && numpy[1].second == Join(Sizes(balanced));
        std::printf("numpy's table sizes %s\n", sizesAgree ? "agree" : "DIFFER");
        if (!sizesAgree)
            std::printf("numpy: %s / %s\n", numpy[0].second.c_str(), numpy[1].second.c_str());
    }
    else
        std::printf("numpy peer not run: python3-numpy and python3-gdal come from scripts/bench-peers\n");

    std::printf(
        "plain GDAL read of the four files into new buffers: %.1f ms (into reused buffers %.1f ms); the "
        "sampler's loading: %.1f ms\n",
        read * 1e3, readReused * 1e3, load * 1e3);
    PrintRatio("unbalanced run vs plain read", commonSeconds, read, 2.5);
    // Best loading time over best run time: 0.6 s of 1.5 s shows as 40 %. The two were timed
    // separately, so the share is an estimate.
    std::printf("  loading share %.0f %%\n", 100 * load / commonSeconds);
    PrintRatio("balanced run vs plain read", balancedSeconds, read, 6.0);
    std::printf("  loading share %.0f %%\n", 100 * load / balancedSeconds);
    // Times are compared only when both sides drew tables of the same sizes; otherwise the ratio
    // would set different amounts of work against each other.
    if (!numpy.empty() && sizesAgree)
    {
        PrintRatio("unbalanced run vs numpy", commonSeconds, numpy[0].first, 1.0);
        PrintRatio("balanced run vs numpy", balancedSeconds, numpy[1].first, 1.0);
    }

    const fs::path out = folder / "out";
    fs::create_directories(out);
    const double save =
        BestSeconds(Repeats,
                    [&]
                    {
                        // An empty result is taken as success; anything else ends the program, so
                        // a failed save can't count as a quick one.
                        if (!Gridsift::SaveSampleFiles((out / "samples.csv").string(), balanced).empty())
                            std::abort();
                    });
    // Writes the same balanced tables into the same folder under other names, so neither writer
    // replaces the other's files.
    const double plain = BestSeconds(Repeats, [&] { WriteWithFprintf(out, balanced); });
    PrintRatio("sample files vs fprintf(\"%.17g\")", save, plain, 1.2);

    // Removes the maps, the script and both sets of sample files together, as they all lie under
    // this folder.
    fs::remove_all(folder);
    LandweaveLib::MapData::HxSupportedDrivers::Destroy();
    return 0;
}

int main(int argc, char** argv)
{
    return RunBenchmark("bench_gridsift", [&] { return Benchmark(argc, argv); });
}
