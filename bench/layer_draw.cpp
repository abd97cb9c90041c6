// Draws a 4000 × 4000 float raster map through a 10-class interval legend into a 1600 × 1200
// surface with the raster-map layer, for in-memory, tiled and callback storage, and compares each
// with a plain loop over a std::vector<float> that does the same legend lookup and pixel write per
// pixel, in the same run: the plain loop and the layer take turns, run by run, so that a change of load
// on the machine meets both alike. Prints milliseconds a drawing and the ratio layer / plain loop
// (goal: in memory at most 1.3, tiled at most 2).
//
//   bench_layer_draw [side] [width] [height]      defaults 4000 1600 1200

#include "LandweaveMFCUISDK/LayerViewer/HxDrawingSurface.h"
#include "LandweaveMFCUISDK/LayerViewer/HxRasterMapLayer.h"

#include "LandweaveLib/HxCoordConv.h"
#include "LandweaveLib/HxMapLegend.h"
#include "LandweaveLib/HxRasterMap.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using LandweaveLib::MapData::ECallback;
using LandweaveLib::MapData::EInMemory;
using LandweaveLib::MapData::ETiled;
using LandweaveLib::MapData::HxExtentInfo;
using LandweaveLib::MapData::HxRasterMap;
using LandweaveLib::MapData::HxRasterMapType;

namespace
{
// Runs of each side per storage kind. Only the fastest of them counts, so a single disturbed run
// does not change the printed figure.
constexpr int kRepeats = 5;

// The xor modulo 10 gives 0 to 9, and the added 0.5 puts the value mid-interval, away from the
// class bounds. Cell (5, 3) gives 5 ^ 3 = 6, so 6.5, which lies in class 6.
float CellValue(uint32_t r, uint32_t c)
{
    return static_cast<float>((r ^ c) % 10) + 0.5f;
}

// Class i covers i to i + 1 and has a colour of its own. Class 2 gets 50 in the low byte, 205 in
// the next and 0x40 above them, which is 0x40CD32.
void MakeLegend(HxMapLegend& legend)
{
    std::vector<std::string> names;
    std::vector<uint32_t> colours;
    for (int i = 0; i < 10; ++i)
    {
        names.push_back(std::to_string(i));
        colours.push_back(static_cast<uint32_t>(i * 25) | (static_cast<uint32_t>(255 - i * 25) << 8) |
                          0x400000u);
    }
    legend.CreateLegend(names, colours);
    for (int i = 0; i < 10; ++i)
        legend.SetInterval(i, i, i + 1);
}

// The same drawing without the layer: nearest-neighbour over a plain vector, one legend lookup and
// one pixel write per pixel.
void PlainDraw(const std::vector<float>& cells, uint32_t side, const HxMapLegend& legend,
               HxDrawingSurface& surface)
{
    const int width = surface.GetWidth();
    const int height = surface.GetHeight();
    // Cells per pixel: with the defaults 4000 / 1200 = 3.33 rows and 4000 / 1600 = 2.5 columns.
    const double rowStep = static_cast<double>(side) / height;
    const double colStep = static_cast<double>(side) / width;
    std::vector<uint32_t> columns(width);
    double c = 0.0;
    for (uint32_t& column : columns)
    {
        // The columns are the same for every row, so they are worked out once: 0, 2, 5, 7 and so
        // on at a step of 2.5. The 1e-6 keeps a running sum that lands just under a whole number
        // from being cut to the cell before, and the minimum keeps the index inside the map.
        column = std::min(static_cast<uint32_t>(c + 1e-6), side - 1);
        c += colStep;
    }
    surface.BeginPixelAccess();
    double r = 0.0;
    for (int y = 0; y < height; ++y)
    {
        const uint32_t row = std::min(static_cast<uint32_t>(r + 1e-6), side - 1);
        // Widened before multiplying, since row * side can pass 32 bits on a large map.
        const float* line = cells.data() + static_cast<std::size_t>(row) * side;
        uint32_t* pixels = surface.Row(y);
        for (int x = 0; x < width; ++x)
            pixels[x] = HxColourToPixel(legend.GetColor(static_cast<double>(line[columns[x]])));
        r += rowStep;
    }
    surface.EndPixelAccess();
}

// The callback map reads the shared vector itself, and its lambdas keep that vector alive. The
// other kinds are filled from CellValue, so all three hold the same values.
std::unique_ptr<HxRasterMap<float>> MakeMap(HxRasterMapType kind, uint32_t side,
                                            const std::shared_ptr<std::vector<float>>& cells)
{
    const HxExtentInfo extent(0.0, 0.0, side, side, 1.0);
    if (kind == ECallback)
        return std::make_unique<HxRasterMap<float>>(
            side, side, extent,
            [cells, side](uint32_t r, uint32_t c) { return (*cells)[std::size_t(r) * side + c]; },
            [cells, side](uint32_t r, uint32_t c, float v) { (*cells)[std::size_t(r) * side + c] = v; });
    auto map = std::make_unique<HxRasterMap<float>>(side, side, extent, 0.0f, kind);
    auto it = map->begin();
    for (uint32_t r = 0; r < side; ++r)
    {
        for (uint32_t c = 0; c < side; ++c, ++it)
            *it = CellValue(r, c);
        // ++it only steps along a row, so NextRow takes the iterator to the following one. It is
        // left out after the last row, which has none after it.
        if (r + 1 < side)
            it.NextRow();
    }
    return map;
}

double TimeOnce(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count();
}

// Takes the size from a, so b must be at least as large. It stops at the first row that differs.
bool SameImage(const HxDrawingSurface& a, const HxDrawingSurface& b)
{
    for (int y = 0; y < a.GetHeight(); ++y)
        if (!std::equal(a.Row(y), a.Row(y) + a.GetWidth(), b.Row(y)))
            return false;
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    const uint32_t side = argc > 1 ? static_cast<uint32_t>(std::atoi(argv[1])) : 4000;
    const int width = argc > 2 ? std::atoi(argv[2]) : 1600;
    const int height = argc > 3 ? std::atoi(argv[3]) : 1200;

    auto cells = std::make_shared<std::vector<float>>(static_cast<std::size_t>(side) * side);
    for (uint32_t r = 0; r < side; ++r)
        for (uint32_t c = 0; c < side; ++c)
            (*cells)[std::size_t(r) * side + c] = CellValue(r, c);
    HxMapLegend legend;
    MakeLegend(legend);

    HxDrawingSurface plain(width, height);
    std::printf("%u x %u float map into %d x %d pixels, best of %d runs taking turns with the plain loop\n",
                side, side, width, height, kRepeats);

    HxPixel2WorldCoorConv conversion;
    // The world rectangle spans the whole map, which gives the layer the same cells per pixel as
    // PlainDraw.
    conversion.SetPixel2WorldConv(HxPixelRect{0, 0, width, height}, HxWorldRect(0, side, side, 0));
    int failures = 0;
    const std::pair<HxRasterMapType, const char*> kinds[] = {
        {EInMemory, "in memory"}, {ETiled, "tiled"}, {ECallback, "callback"}};
    for (const auto& [kind, name] : kinds)
    {
        auto map = MakeMap(kind, side, cells);
        HxRasterMapLayer layer(static_cast<const HxMap*>(map.get()));
        layer.GetLegend() = legend;
        layer.GetLegend().HasChanged();
        HxDrawingSurface surface(width, height);
        // Larger than any real time, so the first run replaces it.
        double plainSeconds = 1e300;
        double seconds = 1e300;
        for (int run = 0; run < kRepeats; ++run)
        {
            plainSeconds = std::min(plainSeconds, TimeOnce([&] { PlainDraw(*cells, side, legend, plain); }));
            seconds = std::min(seconds, TimeOnce([&] { layer.Draw(surface, conversion); }));
        }
        const double ratio = seconds / plainSeconds;
        // Zero means no goal: the callback row prints its ratio without a verdict.
        const double goal = kind == EInMemory ? 1.3 : kind == ETiled ? 2.0 : 0.0;
        // Compares the drawings left by the last run, outside the timed part.
        const bool same = SameImage(surface, plain);
        std::printf("%-10s %10.2f ms  plain loop %8.2f ms  ratio %5.2f", name, seconds * 1e3,
                    plainSeconds * 1e3, ratio);
        if (goal > 0.0)
            std::printf("  (goal <= %.1f: %s)", goal, ratio <= goal ? "met" : "MISSED");
        std::printf("%s\n", same ? "" : "  IMAGE DIFFERS");
        // Only a differing image counts as a failure. A missed ratio is printed but leaves the
        // exit code at 0.
        failures += !same;
    }
    return failures == 0 ? 0 : 1;
}
