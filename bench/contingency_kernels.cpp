// Contingency-table counting next to its peers in the same run: two 10000 × 10000 unsigned char
// maps of 20 categorical classes with no-data 255 in about 1 % of the cells, (a) with an in-memory
// short mask that is 0 in every seventh cell, (b) with the all-accepting callback mask. Peers: the
// floor (one pass adding every byte of the two maps, and every mask value in (a), into one 64-bit
// sum, built here with the same flags), numpy (`/usr/bin/python3`, the same cells from raw files,
// only the counting timed) and, when installed, GRASS `r.coin` and `r.stats` on the same maps
// imported beforehand. Counts are compared with numpy's before a time is printed. Also measured:
// the tiled kernels (T/T/T, T/T/C) on a warm cache, callback and generic combinations, and an int
// and a float pair. Goals: ≥ 5 × faster than numpy and within 3 × of the floor in both cases,
// tiled within 1.5 × of in memory.
//
//   bench_contingency_kernels [scale] [tiled]   scale divides every side (default 1), for quick
//                                               runs; "tiled" times only the tiled kernels

#include "LandweaveMFCUISDK/HxContingencyTableCounter.h"

#include "LandweaveLib/HxMapLegend.h"
#include "LandweaveLib/HxMemoryMappedTemporaryFile.h"
#include "LandweaveLib/HxRasterMap.h"

#include "bench_timing.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace fs = boost::filesystem;
using namespace LandweaveLib::MapData;

namespace
{
// Counts how often each pair of classes meets in two generated maps and times that for several
// storage kinds of maps and mask. main makes the cells once as plain arrays, then copies them into
// maps and into raw files, so the kernels, the byte-sum floor, numpy and GRASS work on the same
// data. In the first part the kernel and the floor alternate, and numpy's counts decide whether
// times are printed; a difference makes the exit code 1. The second part times tiled, callback,
// int and float maps without comparing their counts. The temporary folder must exist before the
// peers run and is removed last.
constexpr int kRepeats = 5;

// The cast is unchecked: the map must have been made with EInMemory. The concrete type lets
// CountCells be called on the storage itself instead of on the map.
template <class T> const HxInMemoryRasterMapData<T>& InMemory(const HxRasterMap<T>& map)
{
    return static_cast<const HxInMemoryRasterMapData<T>&>(*map.GetData());
}
// Requires a map made with ETiled, as t1, t2 and tm in main are.
template <class T> const HxTiledRasterMapData<T>& Tiled(const HxRasterMap<T>& map)
{
    return static_cast<const HxTiledRasterMapData<T>&>(*map.GetData());
}
// Requires a map built from a function, as acceptAll, c1 and c2 in main are.
template <class T> const HxCallbackRasterMapData<T>& Callback(const HxRasterMap<T>& map)
{
    return static_cast<const HxCallbackRasterMapData<T>&>(*map.GetData());
}

template <class T>
std::unique_ptr<HxRasterMap<T>> MakeMap(uint32_t rows, uint32_t cols, HxRasterMapType type,
                                        const std::vector<unsigned char>& cells)
{
    auto map = std::make_unique<HxRasterMap<T>>(rows, cols, HxExtentInfo(0, 0, cols, rows, 1.0), T(), type);
    auto it = map->begin();
    std::size_t k = 0;
    for (uint32_t r = 0; r < rows; ++r)
    {
        for (uint32_t c = 0; c < cols; ++c, ++it)
            *it = static_cast<T>(cells[k++]);
        // The iterator does not move to the next row by itself here; it is told to after the last
        // column.
        it.NextRow();
    }
    return map;
}

uint64_t Sum(const std::vector<std::vector<int64_t>>& matrix)
{
    uint64_t total = 0;
    for (const auto& row : matrix)
        for (int64_t n : row)
            total += static_cast<uint64_t>(n);
    return total;
}

// The floor: every byte (and mask value) added into one 64-bit sum, as the compiler vectorises it.
// At -O2 this compiler's cheap cost model leaves the widening sum scalar, which is not the floor
// meant: the vectoriser is asked for here, for this function only.
__attribute__((noinline, optimize("tree-vectorize"))) uint64_t
Floor(const unsigned char* a, const unsigned char* b, const short* mask, std::size_t n)
{
    // The sum needs 64 bits: 100 million bytes can add up to 25.5 billion per map, beyond what 32
    // bits hold.
    uint64_t sum = 0;
    for (std::size_t i = 0; i < n; ++i)
        sum += a[i];
    for (std::size_t i = 0; i < n; ++i)
        sum += b[i];
    // Case (b) passes a null mask, which leaves out the third pass.
    if (mask)
        for (std::size_t i = 0; i < n; ++i)
            sum += static_cast<uint64_t>(static_cast<int64_t>(mask[i]));
    return sum;
}

// Returns what the command writes to standard output. The exit status is dropped, and a pipe that
// cannot be opened gives an empty string, so callers judge success by the text alone. Reading runs
// to the end of the output and pclose waits for the process, so a timing around Run covers the
// whole command.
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

// The lookup table turns classes 0 to 19 into themselves and any other byte, 255 included, into
// -1, which the valid test removes. A pair becomes one bin number, first class * 20 + second
// class: classes 3 and 7 fall into bin 67. minlength=400 keeps empty bins at the end, so the
// output has a fixed length. The first printed line is the best time, the second the counts, in
// the order Numpy reads them.
const char* kNumpyScript = R"PY(
import sys, time
import numpy as np
rows, cols, folder, masked = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], sys.argv[4] == "1"
a = np.fromfile(folder + "/a.raw", dtype=np.uint8)
b = np.fromfile(folder + "/b.raw", dtype=np.uint8)
m = np.fromfile(folder + "/m.raw", dtype=np.int16) if masked else None
table = np.full(256, -1, dtype=np.int64)
table[:20] = np.arange(20)
def count():
    ca = table[a]
    cb = table[b]
    valid = (ca >= 0) & (cb >= 0)
    if m is not None:
        valid &= m > 0
    return np.bincount(ca[valid] * 20 + cb[valid], minlength=400)
best = 1e300
for _ in range(5):
    t = time.perf_counter()
    counts = count()
    best = min(best, time.perf_counter() - t)
print(best)
print(" ".join(str(int(x)) for x in counts))
)PY";

struct Peer
{
    // Negative means that the peer gave no result; main tests for this before it compares or
    // prints.
    double seconds = -1;
    std::vector<int64_t> counts;
};

// Needs a.raw and b.raw in the folder, and m.raw too when masked. The time comes from the script's
// own clock, so starting Python and loading the files are not part of it.
Peer Numpy(const fs::path& folder, uint32_t rows, uint32_t cols, bool masked)
{
    Peer peer;
    // The word yes is printed only if the import succeeds, which makes up for Run not reporting an
    // exit status.
    if (Run("/usr/bin/python3 -c 'import numpy' 2>/dev/null && echo yes").find("yes") == std::string::npos)
        return peer;
    // The temporary stream is closed at the end of the statement, so the script is complete on
    // disk before Python opens it.
    std::ofstream(folder / "count.py") << kNumpyScript;
    std::istringstream out(Run("/usr/bin/python3 " + (folder / "count.py").string() + " " +
                               std::to_string(rows) + " " + std::to_string(cols) + " " + folder.string() +
                               (masked ? " 1" : " 0")));
    // With empty output the extraction leaves seconds at -1, and the peer then counts as absent.
    out >> peer.seconds;
    int64_t n;
    while (out >> n)
        peer.counts.push_back(n);
    return peer;
}

// GRASS in a throw-away location over the raw files: imports are not timed; `r.coin` and
// `r.stats -c -n` are timed as whole commands (best of the repeats).
std::pair<double, double> Grass(const fs::path& folder, uint32_t rows, uint32_t cols, bool masked)
{
    if (Run("command -v grass").empty())
        return {-1, -1};
    const std::string location = (folder / "grassdb" / "xy").string();
    // The function runs once for each mask case, so the location of the case before is cleared
    // first.
    fs::remove_all(folder / "grassdb");
    fs::create_directories(folder / "grassdb");
    // One map unit per cell: the north edge equals the row count and the east edge the column
    // count.
    const std::string region = "n=" + std::to_string(rows) + " s=0 e=" + std::to_string(cols) + " w=0";
    Run("grass -c -e " + location + " 2>/dev/null");
    // Each command is a GRASS session of its own, so the times below include starting and ending
    // one. Region, maps and mask carry over because they are stored in the PERMANENT mapset.
    const auto exec = [&](const std::string& command)
    {
        return "grass " + location + "/PERMANENT --exec " + command + " >/dev/null 2>&1";
    };
    // The region comes first because GRASS raster modules work at its resolution; with these rows
    // and columns one region cell is one map cell.
    Run(exec("g.region " + region + " rows=" + std::to_string(rows) + " cols=" + std::to_string(cols)));
    for (const char* name : {"a", "b"})
        Run(exec("r.in.bin input=" + (folder / (std::string(name) + ".raw")).string() + " output=" + name +
                 " bytes=1 " + region + " rows=" + std::to_string(rows) + " cols=" + std::to_string(cols) +
                 " anull=255"));
    // The mask file holds signed 16-bit values in the machine's own byte order, hence bytes=2, -s
    // and order=native. r.mask then limits the later commands to cells of category 1, until r.mask
    // -r removes it.
    if (masked)
    {
        Run(exec("r.in.bin input=" + (folder / "m.raw").string() + " output=m bytes=2 -s order=native " +
                 region + " rows=" + std::to_string(rows) + " cols=" + std::to_string(cols)));
        Run(exec("r.mask raster=m maskcats=1"));
    }
    const double coin = BestSeconds(kRepeats, [&] { Run(exec("r.coin first=a second=b units=c")); });
    const double stats = BestSeconds(kRepeats, [&] { Run(exec("r.stats -c -n input=a,b")); });
    if (masked)
        Run(exec("r.mask -r"));
    return {coin, stats};
}

// The ratio is seconds / reference, so 0.6 s against 0.2 s prints 3.00. For the kernel the
// reference is the floor; for numpy and GRASS it is the kernel, and a figure above 1 means the
// peer is slower.
void Line(const char* name, double seconds, double reference, const char* versus)
{
    std::printf("  %-44s %8.3f s  %6.2f x %s\n", name, seconds, seconds / reference, versus);
}
} // namespace

int main(int argc, char** argv)
{
    // Text that is not a number gives 0 from atoi; the lower bound of 1 keeps the division on the
    // next line valid. A scale of 3 gives 3333 rows and columns.
    const uint32_t scale = argc > 1 ? static_cast<uint32_t>(std::max(1, std::atoi(argv[1]))) : 1;
    const uint32_t rows = 10000 / scale, cols = 10000 / scale;
    const std::size_t n = std::size_t(rows) * cols;

    // Deterministic categories 0..19, runs of equal values as in a land-use map, 1 % no-data.
    std::vector<unsigned char> a(n), b(n);
    std::vector<short> maskCells(n);
    uint64_t state = 12345;
    // A linear congruential generator that wraps modulo 2^64. It returns the upper 31 bits,
    // because the low bits of such a generator repeat after short periods.
    const auto next = [&state]
    {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<uint32_t>(state >> 33);
    };
    for (std::size_t k = 0; k < n; ++k)
    {
        // One draw decides on no-data, and a second is made only for cells that have a class. The
        // base class changes every 7 cells and the draw adds 0 to 2: cell 140 has base 20, and
        // with a draw of 2 it gets (20 + 2) % 20 = 2.
        a[k] = next() % 100 == 0 ? 255 : static_cast<unsigned char>((k / 7 + next() % 3) % 20);
        b[k] = next() % 100 == 0 ? 255 : static_cast<unsigned char>((k / 11 + next() % 5) % 20);
        // Cells 6, 13, 20 and so on are masked out.
        maskCells[k] = k % 7 == 6 ? 0 : 1;
    }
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

    auto map1 = MakeMap<unsigned char>(rows, cols, EInMemory, a);
    auto map2 = MakeMap<unsigned char>(rows, cols, EInMemory, b);
    map1->SetNoDataValue(true, 255);
    map2->SetNoDataValue(true, 255);
    auto mask = std::make_unique<HxRasterMap<short>>(rows, cols, HxExtentInfo(0, 0, cols, rows, 1.0),
                                                     short(0), EInMemory);
    // Copies straight into the storage, which relies on in-memory cells lying next to each other
    // in row order. The const_cast is needed because InMemory returns a const reference; the mask
    // map itself is not const.
    std::copy(maskCells.begin(), maskCells.end(), const_cast<short*>(InMemory(*mask).begin().GetCell()));
    HxRasterMap<short> acceptAll(rows, cols, HxExtentInfo(0, 0, cols, rows, 1.0), &AcceptAllCells,
                                 HxFunctionRasterMapCallback<short>::Setter());

    const fs::path folder = fs::temp_directory_path() / fs::unique_path("landweave-contingency-%%%%%%%%");
    fs::create_directories(folder);
    // Set before the first tiled map is made further down, and cleared again before the folder is
    // removed.
    LandweaveLib::MapData::g_RasterMapCacheDirectory = folder;
    std::ofstream(folder / "a.raw", std::ios::binary).write(reinterpret_cast<const char*>(a.data()), n);
    std::ofstream(folder / "b.raw", std::ios::binary).write(reinterpret_cast<const char*>(b.data()), n);
    // Written in the machine's own byte order, which both np.int16 and order=native read back
    // unchanged.
    std::ofstream(folder / "m.raw", std::ios::binary)
        .write(reinterpret_cast<const char*>(maskCells.data()), n * sizeof(short));

    const HxContingencyTableCounter counter(&legend1, &legend2);
    std::printf("Contingency counting, %u x %u unsigned char maps, 20 x 20 classes, best of %d\n", rows, cols,
                kRepeats);
    int failures = 0;
    const bool onlyTiled = argc > 2 && std::string(argv[2]) == "tiled";
    for (bool masked : {true, false})
    {
        if (onlyTiled)
            break;
        std::printf("(%c) %s\n", masked ? 'a' : 'b',
                    masked ? "in-memory short mask, 0 in every seventh cell" : "all-accepting callback mask");
        HxContingencyCountMatrix ours;
        // The kernel and the floor take turns; best of the turns each.
        double kernel = 1e300, floor = 1e300;
        // The volatile keeps the floor's sum in use, so that the passes over the bytes cannot be
        // dropped.
        volatile uint64_t sink = 0;
        for (int turn = 0; turn < kRepeats; ++turn)
        {
            // BestSeconds runs once per turn and the outer minimum takes the best of all turns, so
            // a spell of load hits both sides and not just one.
            kernel = std::min(
                kernel, BestSeconds(1,
                                    [&]
                                    {
                                        ours = masked ? counter.CountCells(InMemory(*map1), InMemory(*map2),
                                                                           InMemory(*mask))
                                                      : counter.CountCells(*map1, *map2, acceptAll);
                                    }));
            floor = std::min(
                floor,
                BestSeconds(1, [&]
                            { sink = Floor(a.data(), b.data(), masked ? maskCells.data() : nullptr, n); }));
        }
        (void)sink;
        const Peer numpy = Numpy(folder, rows, cols, masked);
        if (numpy.seconds < 0)
            std::printf("  numpy: not installed (scripts/bench-peers)\n");
        else
        {
            // Row by row, the cell of classes i and j lands at i * 20 + j, the bin number numpy
            // uses, so the two lists can be compared directly.
            std::vector<int64_t> flat;
            for (const auto& row : ours)
                flat.insert(flat.end(), row.begin(), row.end());
            if (flat != numpy.counts)
            {
                std::printf("  COUNTS DIFFER FROM NUMPY'S\n");
                ++failures;
                // A difference skips the times and the GRASS run of this case; the other case
                // still runs.
                continue;
            }
            std::printf("  counts equal numpy's (%llu cells counted)\n",
                        static_cast<unsigned long long>(Sum(ours)));
        }
        Line(masked ? "kernel (M/M/M)" : "kernel (generic, callback mask)", kernel, floor, "the floor");
        Line("floor (byte sum)", floor, floor, "the floor");
        if (numpy.seconds >= 0)
            Line("numpy", numpy.seconds, kernel, "ours");
        const auto [coin, stats] = Grass(folder, rows, cols, masked);
        if (coin < 0)
            std::printf("  GRASS: not installed (scripts/bench-peers)\n");
        else
        {
            Line("GRASS r.coin units=c", coin, kernel, "ours");
            Line("GRASS r.stats -c -n", stats, kernel, "ours");
        }
    }

    std::printf("Other storage kinds and cell types (a: in-memory mask equivalent where named)\n");
    {
        auto t1 = MakeMap<unsigned char>(rows, cols, ETiled, a);
        auto t2 = MakeMap<unsigned char>(rows, cols, ETiled, b);
        Tiled(*t1).ReleaseUnusedData();
        t1->SetNoDataValue(true, 255);
        t2->SetNoDataValue(true, 255);
        auto tm = std::make_unique<HxRasterMap<short>>(rows, cols, HxExtentInfo(0, 0, cols, rows, 1.0),
                                                       short(1), ETiled);
        {
            // Writes the mask cells in row order; with 10000 columns, NextRow follows cell 9999,
            // then 19999.
            auto it = tm->begin();
            for (std::size_t k = 0; k < n; ++k)
            {
                *it = maskCells[k];
                ++it;
                if ((k + 1) % cols == 0)
                    it.NextRow();
            }
        }
        // The peers take turns, so that a change of the machine's load between them does not decide
        // the ratio; best of the turns each.
        double memory = 1e300, ttt = 1e300, memoryAll = 1e300, ttc = 1e300;
        for (int turn = 0; turn < kRepeats; ++turn)
        {
            memory = std::min(
                memory,
                BestSeconds(1,
                            [&] { counter.CountCells(InMemory(*map1), InMemory(*map2), InMemory(*mask)); }));
            // The tiled maps have just been filled and are read again in every turn, which is why
            // the best time stands for a warm cache.
            ttt = std::min(ttt,
                           BestSeconds(1, [&] { counter.CountCells(Tiled(*t1), Tiled(*t2), Tiled(*tm)); }));
            memoryAll =
                std::min(memoryAll, BestSeconds(1, [&] { counter.CountCells(*map1, *map2, acceptAll); }));
            ttc = std::min(
                ttc,
                BestSeconds(1, [&] { counter.CountCells(Tiled(*t1), Tiled(*t2), Callback(acceptAll)); }));
        }
        Line("M/M/M", memory, memory, "M/M/M");
        Line("T/T/T, warm", ttt, memory, "M/M/M");
        // The unmasked tiled case gets its own in-memory reference, since without a mask more
        // cells are counted than in M/M/M.
        Line("M/M/C (all-accepting)", memoryAll, memoryAll, "M/M/C");
        Line("T/T/C (all-accepting), warm", ttc, memoryAll, "M/M/C");
        // The comparison loop did not run in this mode, so there is no failure to report.
        if (onlyTiled)
        {
            LandweaveLib::MapData::g_RasterMapCacheDirectory.clear();
            fs::remove_all(folder);
            return 0;
        }
        // Mixed storage kinds are passed as maps, not as their storage, so the call names no
        // concrete type.
        const double generic = BestSeconds(kRepeats, [&] { counter.CountCells(*t1, *map2, *mask); });
        Line("generic T/M/M", generic, memory, "M/M/M");
        // The callback reads the array a through a reference, so a must outlive this map; c2
        // depends on b in the same way.
        HxRasterMap<unsigned char> c1(
            rows, cols, HxExtentInfo(0, 0, cols, rows, 1.0),
            [&](uint32_t r, uint32_t c) { return a[std::size_t(r) * cols + c]; },
            HxFunctionRasterMapCallback<unsigned char>::Setter());
        HxRasterMap<unsigned char> c2(
            rows, cols, HxExtentInfo(0, 0, cols, rows, 1.0),
            [&](uint32_t r, uint32_t c) { return b[std::size_t(r) * cols + c]; },
            HxFunctionRasterMapCallback<unsigned char>::Setter());
        c1.SetNoDataValue(true, 255);
        c2.SetNoDataValue(true, 255);
        const double ccm =
            BestSeconds(kRepeats, [&] { counter.CountCells(Callback(c1), Callback(c2), InMemory(*mask)); });
        Line("C/C/M (function callbacks)", ccm, memory, "M/M/M");
        // This one accepts every cell while its reference leaves out each seventh, so it has about
        // 7/6 of the cells to count.
        const double ccc = BestSeconds(
            kRepeats, [&] { counter.CountCells(Callback(c1), Callback(c2), Callback(acceptAll)); });
        Line("C/C/C (function callbacks)", ccc, memory, "M/M/M");
    }
    {
        // At full size each int map takes 400 MB; the enclosing block frees both before the float
        // maps are made.
        auto i1 = MakeMap<int>(rows, cols, EInMemory, a);
        auto i2 = MakeMap<int>(rows, cols, EInMemory, b);
        i1->SetNoDataValue(true, 255);
        i2->SetNoDataValue(true, 255);
        const double ints =
            BestSeconds(kRepeats, [&] { counter.CountCells(InMemory(*i1), InMemory(*i2), InMemory(*mask)); });
        std::printf("  %-44s %8.3f s\n", "int/int M/M/M", ints);
    }
    {
        auto f1 = MakeMap<float>(rows, cols, EInMemory, a);
        auto f2 = MakeMap<float>(rows, cols, EInMemory, b);
        // A float holds 255 exactly, so the converted no-data cells equal this value.
        f1->SetNoDataValue(true, 255.0f);
        f2->SetNoDataValue(true, 255.0f);
        const double floats =
            BestSeconds(kRepeats, [&] { counter.CountCells(InMemory(*f1), InMemory(*f2), InMemory(*mask)); });
        std::printf("  %-44s %8.3f s\n", "float/float M/M/M", floats);
    }
    LandweaveLib::MapData::g_RasterMapCacheDirectory.clear();
    fs::remove_all(folder);
    return failures == 0 ? 0 : 1;
}
