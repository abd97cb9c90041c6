/*
 * Counts the same three tiled maps repeatedly while a second thread keeps releasing their unused
 * tiles, and requires the contingency table to stay exact. The expected table is built from the
 * plain source vectors, so it does not depend on tile storage. Both CountCells overloads, on map
 * data and on whole maps, run against the same releaser.
 */
#include "LandweaveMFCUISDK/HxContingencyTableCounter.h"

#include "HxRasterTestMaps.h"
#include "HxTiledStorageSupport.h"

#include "LandweaveLib/HxMapLegend.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace HxContingencyTableCounterThreadTests
{
using namespace RasterTest;
using LandweaveLib::MapData::HxTiledRasterMapData;

namespace
{
using ContingencyCountThreadTest = LandweaveTest::TiledStorageTest;

TEST_F(ContingencyCountThreadTest, TileHeldByTheCountSurvivesReleaseFromAnotherThread)
{
    // 20000 byte columns: 3 rows per tile; 60 rows make 20 tiles per map.
    constexpr uint32_t rows = 60, cols = 20000;
    std::vector<double> values(rows * cols), other(rows * cols), ones(rows * cols, 1.0);
    for (std::size_t k = 0; k < values.size(); ++k)
    {
        // The class is the row number modulo 6 here and the column number modulo 5 below, so each
        // of the 30 pairs occurs 10 * 4000 = 40000 times.
        values[k] = double(k / cols % 6);
        other[k] = double(k % 5);
    }
    auto map1 = MakeMap<unsigned char>(ETiled, rows, cols, values);
    auto map2 = MakeMap<short>(ETiled, rows, cols, other);
    auto mask = MakeMap<short>(ETiled, rows, cols, ones);
    HxMapLegend legend1, legend2;
    MakeCategoricLegend(legend1, 6);
    MakeCategoricLegend(legend2, 5);
    const auto& d1 = static_cast<const HxTiledRasterMapData<unsigned char>&>(*map1->GetData());
    const auto& d2 = static_cast<const HxTiledRasterMapData<short>&>(*map2->GetData());
    const auto& dm = static_cast<const HxTiledRasterMapData<short>&>(*mask->GetData());

    HxContingencyCountMatrix expected(6, std::vector<int64_t>(5));
    for (std::size_t k = 0; k < values.size(); ++k)
        ++expected[static_cast<int>(values[k])][static_cast<int>(other[k])];

    std::atomic<bool> stop{false};
    std::atomic<int> releases{0};
    std::thread releaser(
        [&]
        {
            while (!stop.load())
            {
                d1.ReleaseUnusedData();
                d2.ReleaseUnusedData();
                dm.ReleaseUnusedData();
                releases.fetch_add(1);
            }
        });
    const HxContingencyTableCounter counter(&legend1, &legend2);
    for (int round = 0; round < 5; ++round)
    {
        // EXPECT rather than ASSERT, because an early return would destroy a joinable std::thread
        // and end the process.
        EXPECT_EQ(expected, counter.CountCells(d1, d2, dm));
        EXPECT_EQ(expected, counter.CountCells(*map1, *map2, *mask));
    }
    stop = true;
    releaser.join();
    EXPECT_GT(releases.load(), 0);
    // The counts may map tiles again after the releaser's last pass, so one more release is needed
    // before the tile count can be zero.
    d1.ReleaseUnusedData();
    d2.ReleaseUnusedData();
    dm.ReleaseUnusedData();
    EXPECT_EQ(0u, d1.MappedTileCount() + d2.MappedTileCount() + dm.MappedTileCount());
}
} // namespace

} // namespace HxContingencyTableCounterThreadTests
