/*
 * Tests the providers that hand a raster map's cell values to a legend: their count, the list, the
 * bounds and a random sample. Counting scans the cells and records minimum and maximum on the way,
 * and sampling puts those two first in its result, so a provider is counted before it is sampled.
 * Some tests get the provider through a layer worker; others build it on the typed data class to
 * read the bounds or set the seed. Cells equal to the no-data value are left out, NaN cells are
 * not.
 */
#include "HxRasterTestMaps.h"

#include "LandweaveMFCUISDK/LayerViewer/HxRasterMapDataProvider.h"
#include "LandweaveMFCUISDK/LayerViewer/HxRasterMapLayer.h"

#include <boost/random/mersenne_twister.hpp>
#include <boost/random/uniform_int_distribution.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace HxRasterMapDataProviderTests
{
using namespace RasterTest;
using namespace LandweaveLib::MapData;

namespace
{
// A provider over the map through the layer's worker, as the legend dialogs get one.
std::unique_ptr<HxLegendDataProvider> ProviderOf(const HxMap* map)
{
    // The null second argument asks for a read-only worker. The caller owns the provider, which
    // goes on reading the map's cells, so the map has to outlive it.
    return std::unique_ptr<HxLegendDataProvider>(
        HxCreateRasterMapLayerImpl(map, nullptr)->CreateLegendDataProvider());
}

const std::vector<double> OneToNine = {1, 2, 3, 4, 5, 6, 7, 8, 9};
} // namespace

TEST(HxRasterMapDataProvider, CountsAndListsTheDataCellsRowByRow)
{
    for (HxRasterMapType kind : Kinds)
    {
        SCOPED_TRACE(KindName(kind));
        auto map = MakeMap<unsigned char>(kind, 3, 3, OneToNine);
        auto provider = ProviderOf(map.get());
        EXPECT_EQ(9u, provider->GetNumberOfValues());
        std::vector<double> values{-1.0};
        EXPECT_TRUE(provider->GetValues(values));
        EXPECT_EQ((std::vector<double>{-1, 1, 2, 3, 4, 5, 6, 7, 8, 9}), values)
            << "appended after what was there";

        // The provider already exists here and still has to honour the new no-data value, so it
        // cannot rely on the earlier count.
        map->SetNoDataValue(true, 5);
        EXPECT_EQ(8u, provider->GetNumberOfValues());
        values.clear();
        provider->GetValues(values);
        EXPECT_EQ((std::vector<double>{1, 2, 3, 4, 6, 7, 8, 9}), values);
    }
}

TEST(HxRasterMapDataProvider, RecordsTheBoundsOfTheDataCells)
{
    auto bytes = MakeMap<unsigned char>(EInMemory, 3, 3, OneToNine);
    HxRasterMapDataProvider<HxInMemoryRasterMapData<unsigned char>> provider(
        static_cast<const HxInMemoryRasterMapData<unsigned char>*>(bytes->GetData()));
    // Before a count the bounds are inverted, the type's highest value as minimum and its lowest
    // as maximum, so that the first data cell replaces both.
    EXPECT_EQ(255, provider.GetMinimum());
    EXPECT_EQ(0, provider.GetMaximum());
    provider.GetNumberOfValues();
    EXPECT_EQ(1, provider.GetMinimum());
    EXPECT_EQ(9, provider.GetMaximum());

    // Cells at the very bottom of the range: the minimum has to fall from 32767 to -32768, and the
    // maximum has to start no higher than -32768.
    auto shorts = MakeMap<short>(ETiled, 2, 2, std::vector<double>(4, -32768));
    HxRasterMapDataProvider<HxTiledRasterMapData<short>> lowest(
        static_cast<const HxTiledRasterMapData<short>*>(shorts->GetData()));
    EXPECT_EQ(4u, lowest.GetNumberOfValues());
    EXPECT_EQ(-32768, lowest.GetMinimum());
    EXPECT_EQ(-32768, lowest.GetMaximum());

    shorts->SetNoDataValue(true, -32768);
    EXPECT_EQ(0u, lowest.GetNumberOfValues());
    // Each count starts the bounds afresh; otherwise the -32768 of the previous count would still
    // be the minimum.
    EXPECT_EQ(32767, lowest.GetMinimum());
    EXPECT_EQ(-32768, lowest.GetMaximum());
}

TEST(HxRasterMapDataProvider, NaNCellsAreDataEvenWithANaNNoDataValue)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto map = MakeMap<float>(ECallback, 1, 3, {nan, 2, -1});
    // NaN compares unequal even to itself, so no cell can match this no-data value.
    map->SetNoDataValue(true, std::numeric_limits<float>::quiet_NaN());
    HxRasterMapDataProvider<HxCallbackRasterMapData<float>> provider(
        static_cast<const HxCallbackRasterMapData<float>*>(map->GetData()));
    EXPECT_EQ(3u, provider.GetNumberOfValues());
    EXPECT_EQ(-1.0f, provider.GetMinimum()) << "NaN changes neither bound";
    EXPECT_EQ(2.0f, provider.GetMaximum());
    std::vector<double> values;
    provider.GetValues(values);
    ASSERT_EQ(3u, values.size());
    EXPECT_TRUE(std::isnan(values[0]));
}

TEST(HxRasterMapDataProvider, SamplesStartWithTheBoundsAndTakeWholeRows)
{
    std::vector<double> cells;
    for (int i = 0; i < 20; ++i)
        cells.push_back(100 + i);
    // A draw takes at least one cell, and draws repeat until n is reached, the last one being kept
    // whole. For n = 11 that is 9 / 4 = 2 cells a draw and 2 + 5 × 2 = 12 values; for 40 it is 9 a
    // draw and 2 + 5 × 9 = 47; for 3 the quotient 0 is raised to 1. Up to n = 2 only the bounds
    // come back.
    struct Case
    {
        unsigned n;
        std::size_t size;
    };
    // Four rows: the sample takes (n − 2) / 4 cells a row.
    const Case cases[] = {{10, 10}, {11, 12}, {0, 2}, {1, 2}, {2, 2}, {3, 3}, {40, 47}, {42, 42}};
    for (HxRasterMapType kind : Kinds)
        for (const Case& test : cases)
        {
            SCOPED_TRACE(std::string(KindName(kind)) + ", n = " + std::to_string(test.n));
            auto map = MakeMap<int>(kind, 4, 5, cells);
            std::unique_ptr<HxLegendDataProvider> provider = ProviderOf(map.get());
            provider->GetNumberOfValues();
            std::vector<double> values;
            // The last argument is the number of data cells, here 4 × 5. A sample of 47 exceeds
            // it, so cells may be drawn repeatedly.
            EXPECT_TRUE(provider->GetRandomSample(values, test.n, 20));
            ASSERT_EQ(test.size, values.size());
            EXPECT_EQ(100, values[0]);
            EXPECT_EQ(119, values[1]);
            for (double v : values)
                EXPECT_TRUE(v >= 100 && v <= 119 && v == std::floor(v)) << v;
        }
}

TEST(HxRasterMapDataProvider, AnInjectedSeedRepeatsTheSample)
{
    // A thousand distinct values make it practically impossible for two seeds to give the same
    // sample.
    std::vector<double> cells;
    for (int i = 0; i < 1000; ++i)
        cells.push_back(i);
    auto map = MakeMap<double>(EInMemory, 10, 100, cells);
    const auto* data = static_cast<const HxInMemoryRasterMapData<double>*>(map->GetData());
    auto sample = [&](uint32_t seed)
    {
        // A new provider for each call, so that every sample starts at the beginning of its seed's
        // sequence.
        HxRasterMapDataProvider<HxInMemoryRasterMapData<double>> provider(data);
        provider.SetSeed(seed);
        provider.GetNumberOfValues();
        std::vector<double> values;
        provider.GetRandomSample(values, 52, 1000);
        return values;
    };
    EXPECT_EQ(sample(42), sample(42));
    EXPECT_NE(sample(42), sample(43));
    EXPECT_EQ(52u, sample(7).size());

    // Without a seed of its own the provider seeds from the clock.
    HxRasterMapDataProvider<HxInMemoryRasterMapData<double>> clocked(data);
    clocked.GetNumberOfValues();
    std::vector<double> values;
    EXPECT_TRUE(clocked.GetRandomSample(values, 52, 1000));
    EXPECT_EQ(52u, values.size());
}

TEST(HxRasterMapDataProvider, ARowDrawFromOneRowUsesNoGeneratorOutput)
{
    // Each cell holds its own column number, so the sampled values show directly which columns
    // were drawn.
    std::vector<double> cells;
    for (int i = 0; i < 50; ++i)
        cells.push_back(i);
    auto map = MakeMap<unsigned short>(ETiled, 1, 50, cells);
    HxRasterMapDataProvider<HxTiledRasterMapData<unsigned short>> provider(
        static_cast<const HxTiledRasterMapData<unsigned short>*>(map->GetData()));
    provider.SetSeed(2024);
    provider.GetNumberOfValues();
    std::vector<double> values;
    provider.GetRandomSample(values, 12, 50);

    // Replays the expected draws: the bounds 0 and 49, then (12 - 2) / 1 = 10 columns. Had
    // choosing the only row consumed an output, the columns would be shifted against this
    // sequence.
    boost::random::mt19937 generator(2024);
    boost::random::uniform_int_distribution<uint32_t> columns(0, 49);
    std::vector<double> expected{0, 49};
    for (int i = 0; i < 10; ++i)
        expected.push_back(columns(generator));
    EXPECT_EQ(expected, values);
}

TEST(HxRasterMapDataProvider, DataWithoutRowsOrColumnsSamplesTheBoundsOnly)
{
    for (auto [rows, cols] : {std::pair<uint32_t, uint32_t>{0, 5}, {5, 0}, {0, 0}})
    {
        auto map = MakeMap<int>(ECallback, rows, cols, {});
        auto provider = ProviderOf(map.get());
        EXPECT_EQ(0u, provider->GetNumberOfValues());
        std::vector<double> values;
        EXPECT_TRUE(provider->GetValues(values));
        EXPECT_TRUE(values.empty());
        EXPECT_TRUE(provider->GetRandomSample(values, 100, 0));
        // With nothing counted the bounds keep their inverted starting values, and the sample
        // consists of just these two.
        EXPECT_EQ((std::vector<double>{2147483647.0, -2147483648.0}), values);
    }
}

TEST(HxRasterMapDataProvider, SamplesSkipNoDataCells)
{
    // One data cell among many no-data cells: the row draws end before the sample is full.
    std::vector<double> cells(40, 0);
    // Index 17 is row 1, column 7 of the ten-column map.
    cells[17] = 5;
    auto map = MakeMap<unsigned char>(EInMemory, 4, 10, cells);
    map->SetNoDataValue(true, 0);
    HxRasterMapDataProvider<HxInMemoryRasterMapData<unsigned char>> provider(
        static_cast<const HxInMemoryRasterMapData<unsigned char>*>(map->GetData()));
    provider.SetSeed(1);
    EXPECT_EQ(1u, provider.GetNumberOfValues());
    std::vector<double> values;
    provider.GetRandomSample(values, 30, 1);
    ASSERT_GE(values.size(), 2u);
    // A draw takes (30 - 2) / 4 = 7 cells and drops the no-data ones. The number of draws is
    // limited, so the sample stays short instead of being drawn until 30 hits are found.
    EXPECT_LT(values.size(), 30u);
    for (double v : values)
        EXPECT_EQ(5, v);
}

} // namespace HxRasterMapDataProviderTests
