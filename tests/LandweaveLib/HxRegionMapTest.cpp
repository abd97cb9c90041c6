/*
 * Checks the statistics that HxRegionMap derives from a raster of short values: cell counts,
 * bounding rows and columns, and the value at a world point. A Grid literal becomes a raster
 * through MakeMap, and the fixture's Regions puts it into a region map and calls Initialise, which
 * has to come after the cells are in place. The parameterised tests run once for each of three
 * storage kinds, so the results may not depend on how cells are stored. The last two tests go
 * through GeoTIFF files and a project file instead.
 */
#include "LandweaveLib/HxRegionMap.h"
#include "HxRasterFileFixtures.h"
#include "LandweaveLib/HxFileName.h"
#include "LandweaveLib/HxMemoryMappedTemporaryFile.h"
#include "LandweaveTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace HxRegionMapTests
{

using LandweaveLib::HxRegionMap;
using LandweaveLib::MapData::ECallback;
using LandweaveLib::MapData::EInMemory;
using LandweaveLib::MapData::ETiled;
using LandweaveLib::MapData::HxExtentInfo;
using LandweaveLib::MapData::HxRasterMap;
using LandweaveLib::MapData::HxRasterMapType;
using LandweaveTest::RasterFileTest;

namespace
{
// Lower bound reported for a region number without cells, the largest signed 32-bit value. The
// upper bound is then 0, so first > last marks an empty region.
constexpr uint32_t kEmpty = 2147483647u;

// Cells are listed row by row from the top, rows * cols of them. Without noData the map is given
// no no-data value at all.
struct Grid
{
    uint32_t rows;
    uint32_t cols;
    std::vector<short> cells;
    std::optional<short> noData;
};

// The grid as a short raster map of the kind, extent (100, 200) with cells of 10.
HxRasterMap<short> MakeMap(const Grid& grid, HxRasterMapType type)
{
    // Left, bottom, right, top and cell size: 2 rows and 3 columns give (100, 200) to (130, 220).
    const HxExtentInfo extent(100.0, 200.0, 100.0 + grid.cols * 10.0, 200.0 + grid.rows * 10.0, 10.0);
    // A callback map starts as an in-memory one and gets its callback below.
    HxRasterMap<short> map(type == ECallback ? EInMemory : type);
    if (type == ECallback)
    {
        // Copied into the callback because the returned map outlives the grid, which is often a
        // temporary.
        const std::vector<short> cells = grid.cells;
        const uint32_t cols = grid.cols;
        // The last function, for writing cells, is left empty, so values can only be read through
        // the callback.
        map.SetCallback(
            grid.rows, grid.cols, extent,
            [cells, cols](uint32_t r, uint32_t c) { return cells[r * cols + c]; },
            boost::function<void(uint32_t, uint32_t, short)>());
    }
    else
    {
        map.Create(grid.rows, grid.cols, extent, 0);
        for (uint32_t r = 0; r < grid.rows; ++r)
        {
            auto it = map.beginRow(r);
            for (uint32_t c = 0; c < grid.cols; ++c, ++it)
                *it = grid.cells[r * grid.cols + c];
        }
    }
    if (grid.noData)
        map.SetNoDataValue(true, *grid.noData);
    return map;
}

class HxRegionMapTest : public ::testing::TestWithParam<HxRasterMapType>
{
protected:
    // The cache folder is a global. It is cleared in TearDown, before the member dir is destroyed,
    // so it never names a removed folder.
    void SetUp() override { LandweaveLib::MapData::g_RasterMapCacheDirectory = dir.Path(); }
    void TearDown() override { LandweaveLib::MapData::g_RasterMapCacheDirectory.clear(); }

    HxRegionMap Regions(const Grid& grid)
    {
        HxRegionMap regions;
        // Initialise counts what the map holds at that moment, so the map has to be assigned
        // first.
        regions.GetMap() = MakeMap(grid, GetParam());
        regions.Initialise();
        return regions;
    }

    LandweaveTest::TempDir dir;
};
} // namespace

// Region number i stands for cell value i + 1, and the list runs up to the highest value that
// counts. Zero, negative values and the no-data value belong to no region.
TEST_P(HxRegionMapTest, CountsAndBoundsOfEveryRegionNumber)
{
    const struct
    {
        const char* name;
        Grid grid;
        std::vector<unsigned> counts;
        // First row, last row, first column, last column, all inclusive. In "1 and 5" value 1 lies
        // at (0, 0), (1, 1) and (1, 2), which gives count 3 and bounds 0, 1, 0, 2; values 2 to 4
        // are empty entries in between.
        std::vector<std::vector<unsigned>> bounds;
    } cases[] = {
        {"no region", {2, 3, {0, -1, -9999, 0, -5, -9999}, short(-9999)}, {}, {}},
        {"1 and 5",
         {2, 3, {1, 0, 5, 5, 1, 1}, std::nullopt},
         {3, 0, 0, 0, 2},
         {{0, 1, 0, 2},
          {kEmpty, 0, kEmpty, 0},
          {kEmpty, 0, kEmpty, 0},
          {kEmpty, 0, kEmpty, 0},
          {0, 1, 0, 2}}},
        {"positive no-data value",
         {1, 4, {3, 2, 3, 3}, short(3)},
         {0, 1},
         {{kEmpty, 0, kEmpty, 0}, {0, 0, 1, 1}}},
        {"no no-data value: -9999 none, 3 counts",
         {1, 3, {3, -9999, 3}, std::nullopt},
         {0, 0, 2},
         {{kEmpty, 0, kEmpty, 0}, {kEmpty, 0, kEmpty, 0}, {0, 0, 0, 2}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const HxRegionMap regions = Regions(c.grid);
        ASSERT_EQ(static_cast<int>(c.counts.size()), regions.NRegions());
        for (int i = 0; i < regions.NRegions(); ++i)
        {
            EXPECT_EQ(c.counts[i], regions.GetNCellsInRegion(i)) << i;
            std::vector<unsigned> bounds(4);
            regions.GetRegionBounds(i, bounds[0], bounds[1], bounds[2], bounds[3]);
            EXPECT_EQ(c.bounds[i], bounds) << i;
        }
    }

    // The single cell (7, 3).
    Grid single{9, 5, std::vector<short>(45, 0), std::nullopt};
    // Index 38 is row 7, column 3 of five columns. Value 2 makes it region number 1.
    single.cells[7 * 5 + 3] = 2;
    const HxRegionMap regions = Regions(single);
    ASSERT_EQ(2, regions.NRegions());
    EXPECT_EQ(1u, regions.GetNCellsInRegion(1));
    unsigned r0, r1, c0, c1;
    regions.GetRegionBounds(1, r0, r1, c0, c1);
    EXPECT_EQ((std::vector<unsigned>{7, 7, 3, 3}), (std::vector<unsigned>{r0, r1, c0, c1}));
}

TEST_P(HxRegionMapTest, RegionAtAWorldPoint)
{
    // 3 rows and 4 columns from (100, 200) to (140, 230).
    const HxRegionMap regions = Regions({3, 4, {1, 2, 3, 4, 5, -9, 7, 8, 9, 10, 11, 12}, short(-9)});
    // NaN fails every ordered comparison, so a check that only asks whether x lies outside would
    // let it pass. 1e300 has to be refused before it is turned into a column number, as that
    // conversion is undefined.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Left and top edges belong to the map, right and bottom ones do not: x = 140 would be column
    // 4 of 0 to 3, and y = 200 row 3 of 0 to 2. Points outside give 0.
    const struct
    {
        double x;
        double y;
        short value;
    } points[] = {
        {100.0, 230.0, 1},  // top-left corner: cell (0, 0)
        {139.9, 200.1, 12}, // bottom-right cell
        {140.0, 215.0, 0},  // right edge
        {120.0, 200.0, 0},  // bottom edge
        {115.0, 215.0, -9}, // a no-data cell gives its value
        {99.9, 215.0, 0},   {nan, 215.0, 0}, {120.0, nan, 0}, {1e300, 215.0, 0}, {120.0, -1e300, 0},
    };
    for (const auto& p : points)
        EXPECT_EQ(p.value, regions.GetRegionAt(p.x, p.y)) << p.x << ", " << p.y;
    // A map without cells has no inside, so any point gives 0.
    EXPECT_EQ(0, HxRegionMap::GetRegionAt(120.0, 215.0, HxRasterMap<short>(EInMemory)));
}

INSTANTIATE_TEST_SUITE_P(StorageKinds, HxRegionMapTest, ::testing::Values(EInMemory, ETiled, ECallback));

TEST_F(RasterFileTest, RegionMapsLoadedTwiceCountTheSame)
{
    LandweaveTest::BandSpec fixture;
    fixture.type = GDT_Int16;
    // Value 1 occurs twice and value 2 three times. Counts added up over both loads would be 4 and
    // 6.
    fixture.values = {1, 2, 2, 0, 2, 1};
    const std::string path = LandweaveTest::MakeGeoTiff(dir.File("regions.tif"), fixture);
    HxRegionMap regions;
    regions.Load(path);
    regions.Load(path);
    ASSERT_EQ(2, regions.NRegions());
    EXPECT_EQ(2u, regions.GetNCellsInRegion(0));
    EXPECT_EQ(3u, regions.GetNCellsInRegion(1));
    EXPECT_FALSE(regions.GetMap().IsReadOnly());

    // A load that fails leaves the earlier regions in place.
    regions.Load(dir.File("missing.tif"));
    EXPECT_EQ(2, regions.NRegions());
}

TEST_F(RasterFileTest, RegionMapsKeepOnlyTheirFileNameInAProjectFile)
{
    LandweaveTest::BandSpec fixture;
    fixture.type = GDT_Int16;
    fixture.values = {1, 2, 2, 0, 2, 1};
    const std::string path = LandweaveTest::MakeGeoTiff(dir.File("regions.tif"), fixture);
    HxRegionMap regions;
    regions.Load(path);
    LandweaveTest::XmlDocument document;
    ASSERT_TRUE(regions.OnWrite(document.Root()));

    HxRegionMap read;
    ASSERT_TRUE(read.OnRead(document.Root()));
    EXPECT_EQ(regions.GetMap().GetFileName(), read.GetMap().GetFileName());
    // Reading names the file; nothing is loaded or counted until asked.
    EXPECT_EQ(0, read.NRegions());
    // Loading by the name that was read back brings the regions again, which shows that the stored
    // name is enough to find the file.
    read.Load(read.GetMap().GetFileName().GetNative());
    EXPECT_EQ(2, read.NRegions());
}

} // namespace HxRegionMapTests
