// Derives class bounds from a 4000 × 4000 float raster map as the class-bound dialog does: the
// analyser over the map's legend data provider (count, a 100000-value sample, sort) and the
// best-method search over the nine methods. Its peers in the same run: one plain pass over the same
// std::vector<float> for the minimum and maximum plus std::sort of 100000 doubles, and GDAL's exact
// statistics of the same floats in a MEM dataset plus the same sort. Prints milliseconds and the
// ratios analyser / peer (goal: at most 3 each).
//
//   bench_legend_analyser [side] [classes]      defaults 4000 10

#include "LandweaveMFCUISDK/LayerViewer/HxGenerateClassBoundsModel.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLegendDataAnalyser.h"
#include "LandweaveMFCUISDK/LayerViewer/HxRasterMapDataProvider.h"

#include "LandweaveLib/HxMapLegend.h"
#include "LandweaveLib/HxRasterMap.h"

#include "bench_timing.h"

#include <gdal.h>
#include <gdal_priv.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

using LandweaveLib::MapData::EInMemory;
using LandweaveLib::MapData::HxExtentInfo;
using LandweaveLib::MapData::HxInMemoryRasterMapData;
using LandweaveLib::MapData::HxRasterMap;

namespace
{
constexpr int kRepeats = 5;

// A skewed surface: most values low, a long tail, so the methods differ.
float CellValue(uint32_t r, uint32_t c)
{
    const double x = static_cast<double>((r * 7919u + c * 104729u) % 100003u) / 100003.0;
    return static_cast<float>(1000.0 * x * x * x);
}

// The sample a provider would hand out, for the peers' sort.
std::vector<double> SampleOf(const std::vector<float>& cells, std::size_t size)
{
    std::mt19937 generator(7);
    std::uniform_int_distribution<std::size_t> pick(0, cells.size() - 1);
    std::vector<double> sample(size);
    for (double& v : sample)
        v = cells[pick(generator)];
    return sample;
}
} // namespace

int main(int argc, char** argv)
{
    const uint32_t side = argc > 1 ? static_cast<uint32_t>(std::atoi(argv[1])) : 4000;
    const int classes = argc > 2 ? std::atoi(argv[2]) : 10;

    std::vector<float> cells(static_cast<std::size_t>(side) * side);
    auto map = std::make_unique<HxRasterMap<float>>(side, side, HxExtentInfo(0.0, 0.0, side, side, 1.0), 0.0f,
                                                    EInMemory);
    auto it = map->begin();
    for (uint32_t r = 0; r < side; ++r)
    {
        for (uint32_t c = 0; c < side; ++c, ++it)
            *it = cells[std::size_t(r) * side + c] = CellValue(r, c);
        if (r + 1 < side)
            it.NextRow();
    }
    const auto* data = static_cast<const HxInMemoryRasterMapData<float>*>(map->GetData());

    HxMapLegend legend;
    legend.SetNClasses(classes);
    for (int i = 0; i < classes; ++i)
        legend.SetInterval(i, i, i + 1);

    int bestMethod = -1;
    const double analyser =
        BestSeconds(kRepeats,
                    [&]
                    {
                        HxRasterMapDataProvider<HxInMemoryRasterMapData<float>> provider(data);
                        provider.SetSeed(11);
                        HxLegendDataAnalyser analysis(&provider);
                        HxGenerateClassBoundsModel dialog;
                        dialog.analyser = &analysis;
                        dialog.SetLegend(legend);
                        dialog.Open();
                        dialog.TakeDataRange();
                        dialog.FindBestMethod(0);
                        bestMethod = dialog.values.method;
                    });

    // The provider's own share: counting the data cells and recording their range.
    const double counting =
        BestSeconds(kRepeats,
                    [&]
                    {
                        HxRasterMapDataProvider<HxInMemoryRasterMapData<float>> provider(data);
                        provider.GetNumberOfValues();
                    });

    const std::vector<double> sample = SampleOf(cells, HxLegendDataAnalyser::MaxValues);
    float low = 0.0f;
    float high = 0.0f;
    const double plain = BestSeconds(kRepeats,
                                     [&]
                                     {
                                         float mn = cells[0];
                                         float mx = cells[0];
                                         for (float v : cells)
                                         {
                                             mn = std::min(mn, v);
                                             mx = std::max(mx, v);
                                         }
                                         low = mn;
                                         high = mx;
                                         std::vector<double> sorted = sample;
                                         std::sort(sorted.begin(), sorted.end());
                                     });

    GDALAllRegister();
    GDALDriverH memory = GDALGetDriverByName("MEM");
    GDALDatasetH dataset =
        GDALCreate(memory, "", static_cast<int>(side), static_cast<int>(side), 1, GDT_Float32, nullptr);
    GDALRasterBandH band = GDALGetRasterBand(dataset, 1);
    if (GDALRasterIO(band, GF_Write, 0, 0, static_cast<int>(side), static_cast<int>(side), cells.data(),
                     static_cast<int>(side), static_cast<int>(side), GDT_Float32, 0, 0) != CE_None)
    {
        std::fprintf(stderr, "cannot fill the MEM dataset\n");
        return 1;
    }
    double minimum = 0.0;
    double maximum = 0.0;
    const double gdal = BestSeconds(kRepeats,
                                    [&]
                                    {
                                        double mean = 0.0;
                                        double deviation = 0.0;
                                        GDALComputeRasterStatistics(band, FALSE, &minimum, &maximum, &mean,
                                                                    &deviation, nullptr, nullptr);
                                        std::vector<double> sorted = sample;
                                        std::sort(sorted.begin(), sorted.end());
                                    });
    GDALClose(dataset);

    std::printf("legend analyser over a %u x %u float map, %d classes (best of %d runs)\n", side, side,
                classes, kRepeats);
    std::printf("  analyser + best of nine methods: %8.1f ms (best method %d)\n", analyser * 1e3, bestMethod);
    std::printf("    of which the provider's count:  %8.1f ms\n", counting * 1e3);
    std::printf("  plain min/max pass + sort:       %8.1f ms (range %g .. %g)\n", plain * 1e3, low, high);
    std::printf("  GDAL exact statistics + sort:    %8.1f ms (range %g .. %g)\n", gdal * 1e3, minimum,
                maximum);
    std::printf("  ratio analyser / plain: %.2f (goal <= 3)\n", analyser / plain);
    std::printf("  ratio analyser / GDAL:  %.2f (goal <= 3)\n", analyser / gdal);
    return 0;
}
