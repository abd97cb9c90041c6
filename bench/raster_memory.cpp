// Creates, fills and walks a square in-memory raster map of bytes and of floats and compares each
// step with the same work on a plain std::vector in the same run. Prints cells per second, the time
// ratio map / vector (goal: at most 1.5), the walks by row and column against the map's own data
// iterator (goal: at most 1.5) and the peak memory of the map against its cell bytes (goal: at most
// 1.1).
//
//   bench_raster_memory [side]      side defaults to 10000 (10000 × 10000 cells)

#include "LandweaveLib/HxInMemoryRasterMapData.h"
#include "LandweaveLib/HxRasterMap.h"

#include "bench_timing.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using LandweaveLib::MapData::EInMemory;
using LandweaveLib::MapData::HxExtentInfo;
using LandweaveLib::MapData::HxInMemoryRasterMapData;
using LandweaveLib::MapData::HxRasterMap;

namespace
{
constexpr int kRepeats = 3;

// A value of /proc/self/status in bytes ("VmRSS", "VmHWM").
uint64_t StatusBytes(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
    {
        if (line.compare(0, key.size() + 1, key + ":") == 0)
            return std::strtoull(line.c_str() + key.size() + 1, nullptr, 10) * 1024;
    }
    return 0;
}

// Lets the peak resident size start again from the current one.
bool ResetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}

template <class T> T CellValue(uint32_t r, uint32_t c)
{
    return static_cast<T>((r ^ c) & 0x7F);
}

volatile double g_Sink; // keeps the walks from being optimised away

struct Figures
{
    double create = 0;
    double fill = 0;
    double walk = 0;
};

void PrintRow(const char* step, uint64_t cells, double mapSeconds, double vectorSeconds)
{
    std::printf("  %-28s map %8.0f Mcells/s   vector %8.0f Mcells/s   ratio %.2f\n", step,
                cells / mapSeconds / 1e6, cells / vectorSeconds / 1e6, mapSeconds / vectorSeconds);
}

template <class T> bool Run(const char* typeName, uint32_t side)
{
    const uint64_t cells = static_cast<uint64_t>(side) * side;
    const HxExtentInfo extent(0.0, 0.0, side * 25.0, side * 25.0, 25.0);
    std::printf("%s: %u x %u cells, %.0f MB of cells\n", typeName, side, side, cells * sizeof(T) / 1e6);

    // Peak memory of making and filling one map, before any timing loop.
    uint64_t peak = 0;
    bool peakKnown = ResetPeak();
    {
        const uint64_t before = StatusBytes("VmRSS");
        HxRasterMap<T> map(side, side, extent, T(0), EInMemory);
        auto& data = static_cast<HxInMemoryRasterMapData<T>&>(*map.GetData());
        auto it = data.begin();
        for (uint32_t r = 0; r < side; ++r, it.NextRow())
            for (uint32_t c = 0; c < side; ++c, ++it)
                *it = CellValue<T>(r, c);
        peak = StatusBytes("VmHWM") - before;
        peakKnown = peakKnown && peak > 0;
    }

    Figures map;
    Figures vec;
    map.create = BestSeconds(kRepeats, [&] {
        HxRasterMap<T> m(side, side, extent, T(1), EInMemory);
        g_Sink = m(side - 1, side - 1);
    });
    vec.create = BestSeconds(kRepeats, [&] {
        std::vector<T> v(cells, T(1));
        g_Sink = v[cells - 1];
    });

    HxRasterMap<T> m(side, side, extent, T(0), EInMemory);
    auto& data = static_cast<HxInMemoryRasterMapData<T>&>(*m.GetData());
    std::vector<T> v(cells, T(0));

    map.fill = BestSeconds(kRepeats, [&] {
        auto it = data.begin();
        for (uint32_t r = 0; r < side; ++r, it.NextRow())
            for (uint32_t c = 0; c < side; ++c, ++it)
                *it = CellValue<T>(r, c);
    });
    // The peer loops index a hoisted pointer: stores of bytes through the vector itself would make
    // the compiler reload its data pointer for every cell.
    vec.fill = BestSeconds(kRepeats, [&] {
        T* cellsOfV = v.data();
        for (uint32_t r = 0; r < side; ++r)
            for (uint32_t c = 0; c < side; ++c)
                cellsOfV[static_cast<std::size_t>(r) * side + c] = CellValue<T>(r, c);
    });

    map.walk = BestSeconds(kRepeats, [&] {
        double sum = 0;
        auto it = std::as_const(data).begin();
        for (uint32_t r = 0; r < side; ++r, it.NextRow())
            for (uint32_t c = 0; c < side; ++c, ++it)
                sum += *it;
        g_Sink = sum;
    });
    vec.walk = BestSeconds(kRepeats, [&] {
        double sum = 0;
        const T* cellsOfV = v.data();
        for (uint32_t r = 0; r < side; ++r)
            for (uint32_t c = 0; c < side; ++c)
                sum += cellsOfV[static_cast<std::size_t>(r) * side + c];
        g_Sink = sum;
    });
    const double byCell = BestSeconds(kRepeats, [&] {
        double sum = 0;
        const HxRasterMap<T>& cm = m;
        for (uint32_t r = 0; r < side; ++r)
            for (uint32_t c = 0; c < side; ++c)
                sum += cm(r, c);
        g_Sink = sum;
    });
    const double byProxy = BestSeconds(kRepeats,
                                       [&]
                                       {
                                           double sum = 0;
                                           for (uint32_t r = 0; r < side; ++r)
                                               for (uint32_t c = 0; c < side; ++c)
                                                   sum += m(r, c);
                                           g_Sink = sum;
                                       });
    const double generic = BestSeconds(kRepeats, [&] {
        double sum = 0;
        const HxRasterMap<T>& cm = m;
        auto it = cm.begin();
        for (uint32_t r = 0; r < side; ++r, it.NextRow())
            for (uint32_t c = 0; c < side; ++c, ++it)
                sum += *it;
        g_Sink = sum;
    });

    PrintRow("create (Create / vector)", cells, map.create, vec.create);
    PrintRow("fill (data iterator)", cells, map.fill, vec.fill);
    PrintRow("walk (data iterator)", cells, map.walk, vec.walk);
    PrintRow("walk (map operator())", cells, byCell, vec.walk);
    PrintRow("walk (map read proxy)", cells, byProxy, vec.walk);
    PrintRow("walk (generic iterator)", cells, generic, vec.walk);
    std::printf("  by cell / data iterator: operator() %.2f, read proxy %.2f, generic iterator %.2f (goal <= 1.5)\n",
                byCell / map.walk, byProxy / map.walk, generic / map.walk);
    const double total = (map.create + map.fill + map.walk) / (vec.create + vec.fill + vec.walk);
    std::printf("  create+fill+walk ratio %.2f (goal <= 1.5)\n", total);
    if (peakKnown)
        std::printf("  peak memory %.1f MB = %.3f x cell bytes (goal <= 1.1)\n", peak / 1e6,
                    static_cast<double>(peak) / (cells * sizeof(T)));
    else
        std::printf("  peak memory not measurable here\n");
    return total <= 1.5 && (!peakKnown || peak <= 1.1 * cells * sizeof(T));
}
} // namespace

int main(int argc, char** argv)
{
    const uint32_t side = argc > 1 ? static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 10000;
    if (side == 0)
    {
        std::fprintf(stderr, "usage: bench_raster_memory [side]\n");
        return 2;
    }
    const bool bytes = Run<unsigned char>("unsigned char", side);
    const bool floats = Run<float>("float", side);
    std::printf("%s\n", bytes && floats ? "goals met" : "goals missed");
    return 0;
}
