// The contingency-table calculation next to its counting kernels and its peers in the same run: the
// maps of bench_contingency_kernels (two 10000 × 10000 unsigned char maps of 20 classes, no-data 255
// in about 1 % of the cells) counted through `CalculateContingencyTable` on loaded maps, with the
// modelling area that is 0 in every seventh cell and without one, against the kernels called
// directly (goal: within 5 %). Then the whole road from two GeoTIFF files: both read as private
// copies and counted, against numpy reading the same files through GDAL's Python bindings and
// counting with `np.bincount`, and against GRASS `r.external` on both files followed by `r.coin`
// (goal: ≥ 3 × faster than numpy with GDAL's reading, faster than GRASS). Counts are compared with
// numpy's before a time is believed. Peers come from scripts/bench-peers. Between the two, a table
// view's recount after a step: the same maps as calculated maps of a model block, found, their
// legends read from files and counted, and the grid's content made, against
// `CalculateContingencyTable` on the same maps in the same run (goal: within 1.1 ×).
//
//   bench_contingency_table [scale]   scale divides every side (default 1), for quick runs

#include "LandweaveMFCUISDK/HxContingencyTableCalculation.h"
#include "LandweaveMFCUISDK/HxContingencyTableModel.h"

#include "LandweaveLib/HxMapLegend.h"
#include "LandweaveLib/HxRasterMap.h"
#include "LandweaveLib/HxSupportedDrivers.h"
#include "LandweaveSDK/HxElementaryModelBlock.h"
#include "LandweaveSDK/HxModelController.h"
#include "LandweaveSDK/HxRasterMapElement.h"

#include "bench_main.h"
#include "bench_timing.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = boost::filesystem;
using namespace LandweaveLib::MapData;

namespace
{
// Times CalculateContingencyTable at three levels: against the counting kernel it should cost
// little more than, as part of a table view's recount, and at the end of a road that starts with
// two GeoTIFF files. Benchmark builds the maps in memory once, and the later stages reuse them: as
// maps published by a model block, then stored as files and read back. Each stage compares its
// counts with another source's, the file stage only if numpy with GDAL runs, and differences add
// to a failure count that becomes the exit code. The raster drivers are initialised first, and the
// temporary folder is made before the legend, script and map files.
constexpr int kRepeats = 5;

// The cast is unchecked, so the map must have been made with EInMemory.
template <class T> const HxInMemoryRasterMapData<T>& InMemory(const HxRasterMap<T>& map)
{
    return static_cast<const HxInMemoryRasterMapData<T>&>(*map.GetData());
}

// Collects standard output only and drops the exit status, so an empty or unexpected text is the
// sole sign of failure. pclose waits for the process to end, which lets a timing around Run cover
// the whole command.
std::string Run(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        char buffer[4096];
        std::size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

// Both files are opened and read inside count(), so the reading is part of each timed run. ravel
// puts the cells in row order, and a pair of classes goes to bin first * 20 + second: classes 2
// and 5 to bin 45. There is no mask, as the file stage has no modelling area. The best time is
// printed first, then the 400 counts.
const char* kNumpyGdalScript = R"PY(
import sys, time
import numpy as np
from osgeo import gdal
a_name, b_name = sys.argv[1], sys.argv[2]
table = np.full(256, -1, dtype=np.int64)
table[:20] = np.arange(20)
def read(name):
    dataset = gdal.Open(name)  # a band is valid only while its dataset lives
    return dataset.GetRasterBand(1).ReadAsArray().ravel()
def count():
    a = read(a_name)
    b = read(b_name)
    ca = table[a]
    cb = table[b]
    valid = (ca >= 0) & (cb >= 0)
    return np.bincount(ca[valid] * 20 + cb[valid], minlength=400)
best = 1e300
for _ in range(5):
    t = time.perf_counter()
    counts = count()
    best = min(best, time.perf_counter() - t)
print(best)
print(" ".join(str(int(x)) for x in counts))
)PY";

// Divides seconds by the reference: 0.9 s against 0.3 s prints 3.00. When the reference is our own
// time, a figure above 1 means the peer is slower.
void Line(const char* name, double seconds, double reference, const char* versus)
{
    std::printf("  %-44s %8.3f s  %6.2f x %s\n", name, seconds, seconds / reference, versus);
}

/// A block that publishes two maps as the model's calculated maps.
class MapsBlock : public HxElementaryModelBlock
{
public:
    // The name is the one the table view's data uses below to find this block.
    MapsBlock() : HxElementaryModelBlock("maps", Yearly) {}
    int GetVersion() const override { return 1; }
    const char* GetTypeName() const override { return "BenchMapsBlock"; }
    const char* GetLibraryName() const override { return "BenchMaps.so"; }
    void Publish(const std::vector<HxMapElement*>& maps) { SetMaps(maps); }
};

// Puts class i of the first map and class j of the second at i * 20 + j, the order of numpy's
// bins.
std::vector<int64_t> Flat(const HxContingencyCountMatrix& matrix)
{
    std::vector<int64_t> flat;
    for (const auto& row : matrix)
        flat.insert(flat.end(), row.begin(), row.end());
    return flat;
}
} // namespace

static int Benchmark(int argc, char** argv)
{
    // The lower bound of 1 keeps a scale that is not a number, for which atoi returns 0, from
    // dividing by zero.
    const uint32_t scale = argc > 1 ? static_cast<uint32_t>(std::max(1, std::atoi(argv[1]))) : 1;
    const uint32_t rows = 10000 / scale, cols = 10000 / scale;
    const std::size_t n = std::size_t(rows) * cols;
    // The drivers are set up before a map is stored or read, and released at the end of the
    // function.
    HxSupportedDrivers::Init();

    // The cells of bench_contingency_kernels.
    const HxExtentInfo extent(0, 0, rows, cols, 1.0);
    HxRasterMap<unsigned char> map1(rows, cols, extent, 0, EInMemory), map2(rows, cols, extent, 0, EInMemory);
    HxRasterMap<short> area(rows, cols, extent, 0, EInMemory);
    // The pointers write straight into the maps' storage and index it by k, which relies on the
    // cells lying next to each other in row order. The casts remove the const that InMemory adds;
    // the maps themselves are not const.
    auto* a = const_cast<unsigned char*>(InMemory(map1).begin().GetCell());
    auto* b = const_cast<unsigned char*>(InMemory(map2).begin().GetCell());
    auto* m = const_cast<short*>(InMemory(area).begin().GetCell());
    uint64_t state = 12345;
    // Keeps the upper 31 bits of a 64-bit state that wraps around, as the low bits of this kind of
    // generator repeat quickly. The fixed start value makes the cells the same in every run.
    const auto next = [&state]
    {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<uint32_t>(state >> 33);
    };
    // A second draw is made only for cells that are not no-data, so the order of the draws decides
    // all later cells. Cell 77 of the first map has base class 77 / 7 = 11 and ends as 11, 12 or
    // 13.
    for (std::size_t k = 0; k < n; ++k)
    {
        a[k] = next() % 100 == 0 ? 255 : static_cast<unsigned char>((k / 7 + next() % 3) % 20);
        b[k] = next() % 100 == 0 ? 255 : static_cast<unsigned char>((k / 11 + next() % 5) % 20);
        m[k] = k % 7 == 6 ? 0 : 1;
    }
    // Declared after the cells are written: from here on 255 marks a cell without a class.
    map1.SetNoDataValue(true, 255);
    map2.SetNoDataValue(true, 255);
    HxMapLegend legend1, legend2;
    std::vector<std::string> names;
    std::vector<uint32_t> colours;
    for (int i = 0; i < 20; ++i)
    {
        names.push_back(std::to_string(i));
        colours.push_back(static_cast<uint32_t>(i));
    }
    legend1.CreateLegend(names, colours);
    legend2.CreateLegend(names, colours);
    const HxContingencyTableCounter counter(&legend1, &legend2);
    // Stands in for a missing modelling area in the direct kernel call, which takes a mask.
    const HxRasterMap<short> acceptAll(rows, cols, extent, &AcceptAllCells,
                                       HxFunctionRasterMapCallback<short>::Setter());

    std::printf("Contingency-table calculation, %u x %u unsigned char maps, 20 x 20 classes, best of %d\n",
                rows, cols, kRepeats);
    int failures = 0;
    for (bool masked : {true, false})
    {
        HxContingencyCountMatrix direct, calculated;
        // The two take turns; best of the turns each.
        double kernel = 1e300, calculation = 1e300;
        // One run of each per turn, so that a change in the machine's load affects both figures.
        for (int turn = 0; turn < kRepeats; ++turn)
        {
            kernel = std::min(
                kernel, BestSeconds(1,
                                    [&]
                                    {
                                        direct = masked ? counter.CountCells(InMemory(map1), InMemory(map2),
                                                                             InMemory(area))
                                                        : counter.CountCells(map1, map2, acceptAll);
                                    }));
            calculation = std::min(calculation, BestSeconds(1,
                                                            [&] {
                                                                // A null area asks for all cells, the counterpart of
                                                                // the all-accepting mask above.
                                                                calculated = CalculateContingencyTable(
                                                                    map1, legend1, map2, legend2,
                                                                    masked ? &area : nullptr);
                                                            }));
        }
        // Both matrices come from the last turn. A difference is counted as a failure, but the
        // times are still printed.
        if (direct != calculated)
        {
            std::printf("  COUNTS DIFFER FROM THE KERNEL'S\n");
            ++failures;
        }
        Line(masked ? "kernel, modelling area" : "kernel, all-accepting mask", kernel, kernel, "the kernel");
        Line(masked ? "calculation, modelling area" : "calculation, no modelling area", calculation, kernel,
             "the kernel");
    }

    const fs::path folder = fs::temp_directory_path() / fs::unique_path("landweave-contingency-%%%%%%%%");
    fs::create_directories(folder);

    // A table view's recount after a step, on the model's own maps.
    {
        // The inner block closes the legend file, so its twenty lines are on disk before a map
        // element names it.
        const std::string legendName = (folder / "classes.txt").string();
        {
            std::ofstream legendFile(legendName);
            for (int i = 0; i < 20; ++i)
                legendFile << "\t" << i << " 10 20 30 " << i << "\n";
        }
        HxModelController controller;
        auto* block = new MapsBlock();
        controller.AddModelBlock(*block);
        // The elements wrap the maps already in memory, and both name the same legend file. The
        // identifiers a and b are the ones the view's data asks for.
        block->Publish(
            {new HxRasterMapElement(map1, HxMapElement::MapID("a"), "a", legendName, true, false, ""),
             new HxRasterMapElement(map2, HxMapElement::MapID("b"), "b", legendName, true, false, "")});
        HxContingencyTableData data;
        data.m_ModelController = &controller;
        data.m_ModelBlock1 = "maps";
        data.m_MapID1 = HxMapElement::MapID("a");
        data.m_ModelBlock2 = "maps";
        data.m_MapID2 = HxMapElement::MapID("b");
        HxContingencyTableCounting counting;
        // The counting gets the address of data, which is filled in by now and, being declared
        // earlier, outlives it.
        counting.SetData(&data);
        HxContingencyCountMatrix calculated;
        HxContingencyTableCounting::Outcome outcome;
        double calculation = 1e300, recount = 1e300;
        // Calculation and recount alternate; the recount's extra work is finding the maps, reading
        // the legends and making the grid.
        for (int turn = 0; turn < kRepeats; ++turn)
        {
            calculation = std::min(calculation, BestSeconds(1,
                                                            [&] {
                                                                calculated = CalculateContingencyTable(
                                                                    map1, legend1, map2, legend2, nullptr);
                                                            }));
            recount = std::min(recount, BestSeconds(1, [&] { outcome = counting.Count(); }));
        }
        // The grand total of the view's grid is the sum of the calculation's counts.
        int64_t total = 0;
        // Only pairs in which both cells have a class are in the matrix, so the total is below the
        // number of cells.
        for (int64_t count : Flat(calculated))
            total += count;
        const HxContingencyGridContent& grid = outcome.grid;
        // The failure test comes first, so the grid's last cell is read only when there is a
        // table. That bottom right cell holds the grand total as text, hence the comparison with a
        // string.
        if (grid.IsFailure() ||
            grid.At(grid.GetRows() - 1, grid.GetColumns() - 1).text != std::to_string(total))
        {
            std::printf("  THE VIEW'S TABLE DIFFERS FROM THE CALCULATION'S\n");
            ++failures;
        }
        PrintRatio("view recount after a step (vs calculation)", recount, calculation, 1.1);
    }

    // The road from two files.
    g_RasterMapCacheDirectory = folder;
    const std::string aName = (folder / "a.tif").string(), bName = (folder / "b.tif").string();
    map1.SetFileName(LandweaveLib::File::HxFileName(aName));
    map2.SetFileName(LandweaveLib::File::HxFileName(bName));
    // Without both files there is nothing to read back, so the benchmark ends here with code 1.
    if (!map1.Store() || !map2.Store())
    {
        std::printf("cannot write the GeoTIFF files\n");
        return 1;
    }
    // Made with a storage kind but no size; all they get here is the name of the file to read.
    HxRasterMap<unsigned char> input1(EInMemory), input2(EInMemory);
    input1.SetFileName(map1.GetFileName());
    input2.SetFileName(map2.GetFileName());
    const HxRasterMapElement element1(input1, HxMapElement::MapID("a"), "a", "", false, false, "");
    const HxRasterMapElement element2(input2, HxMapElement::MapID("b"), "b", "", false, false, "");
    HxContingencyCountMatrix fromFiles;
    const double road = BestSeconds(kRepeats,
                                    [&]
                                    {
                                        // The slots live inside the timed work, so each repeat
                                        // starts with empty ones and their release is timed too.
                                        // The legends are already in memory and add no reading.
                                        HxContingencyMapSlot slot1, slot2;
                                        GetMapForElement(slot1, element1);
                                        GetMapForElement(slot2, element2);
                                        fromFiles = CalculateContingencyTable(*slot1.map, legend1, *slot2.map,
                                                                              legend2, nullptr);
                                    });
    std::printf("From two GeoTIFF files, no modelling area\n");
    Line("read as copies and counted", road, road, "ours");
    // One command tests both imports, since the script needs numpy and GDAL together.
    if (Run("/usr/bin/python3 -c 'import numpy; from osgeo import gdal' 2>/dev/null && echo yes")
            .find("yes") == std::string::npos)
        std::printf("  numpy with GDAL: not installed (scripts/bench-peers)\n");
    else
    {
        std::ofstream(folder / "count.py") << kNumpyGdalScript;
        // Standard error is merged in, so that a Python error text can be shown when no time comes
        // back.
        const std::string text =
            Run("/usr/bin/python3 " + (folder / "count.py").string() + " " + aName + " " + bName + " 2>&1");
        std::istringstream out(text);
        double seconds = -1;
        // If the text starts with something that is not a number, the extraction stores 0; setting
        // -1 again keeps an error message from passing as a time of 0 seconds.
        if (!(out >> seconds))
            seconds = -1;
        std::vector<int64_t> counts;
        int64_t value;
        while (out >> value)
            counts.push_back(value);
        // A script that does not run is reported but is no failure, and at most 2000 characters of
        // its text are shown. Only differing counts affect the exit code.
        if (seconds < 0)
            std::printf("  numpy with GDAL did not run:\n%s\n", text.substr(0, 2000).c_str());
        else if (counts != Flat(fromFiles))
        {
            std::printf("  COUNTS DIFFER FROM NUMPY'S\n");
            ++failures;
        }
        else
        {
            std::printf("  counts equal numpy's\n");
            Line("numpy, GDAL reading and np.bincount", seconds, road, "ours");
        }
    }
    if (Run("command -v grass").empty())
        std::printf("  GRASS: not installed (scripts/bench-peers)\n");
    else
    {
        const std::string location = (folder / "grassdb" / "xy").string();
        fs::create_directories(folder / "grassdb");
        // Creates the location from the GeoTIFF itself, so it takes over that file's georeference;
        // -e leaves GRASS once this is done.
        Run("grass -c " + aName + " -e " + location + " 2>/dev/null");
        const auto exec = [&](const std::string& command)
        {
            return "grass " + location + "/PERMANENT --exec " + command + " >/dev/null 2>&1";
        };
        // A repeat starts four GRASS sessions, and their start-up is part of the time. The --o
        // flag lets later repeats replace the links of the first, and the region is taken from map
        // a before r.coin counts in it.
        const double grass = BestSeconds(kRepeats,
                                         [&]
                                         {
                                             Run(exec("r.external --o input=" + aName + " output=a"));
                                             Run(exec("r.external --o input=" + bName + " output=b"));
                                             Run(exec("g.region raster=a"));
                                             Run(exec("r.coin first=a second=b units=c"));
                                         });
        Line("GRASS r.external and r.coin units=c", grass, road, "ours");
    }
    // The directory setting is cleared before the folder it names is deleted.
    g_RasterMapCacheDirectory.clear();
    fs::remove_all(folder);
    HxSupportedDrivers::Destroy();
    return failures == 0 ? 0 : 1;
}

int main(int argc, char** argv)
{
    // The lambda passes Benchmark's result on as its own, 0 for matching counts and 1 otherwise.
    return RunBenchmark("bench_contingency_table", [&] { return Benchmark(argc, argv); });
}
