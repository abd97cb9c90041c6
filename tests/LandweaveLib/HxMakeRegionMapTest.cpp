/*
 * Small text grids are written to a temporary folder, the region map task is run on them, and the
 * resulting cells, tables and messages are checked. The fixture switches the optional steps off
 * and points every path into that folder, so a test turns on just what it needs. Grids must be
 * written before the task is called. The task keeps its settings between runs, and several tests
 * build on this by changing one option or file and running it again.
 */
#include "LandweaveLib/HxMakeRegionMap.h"
#include "LandweaveLib/HxFileName.h"
#include "LandweaveLib/HxSupportedDrivers.h"
#include "LandweaveLocaleGuard.h"
#include "LandweaveTestSupport.h"

#include <boost/filesystem/operations.hpp>

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace HxMakeRegionMapTests
{

using LandweaveLib::File::HxFileName;
using LandweaveLib::MapData::HxRasterMap;
using LandweaveLib::MapData::HxSupportedDrivers;
using LandweaveLib::Toolbox::HxMakeRegionMap;
using LandweaveTest::ReadTextFile;
using LandweaveTest::TempDir;
using LandweaveTest::WriteTextFile;

namespace
{
using Messages = std::vector<std::pair<int, std::string>>;
using Cells = std::vector<std::vector<int>>;

/// Opens the protected steps.
class OpenRegionMap : public HxMakeRegionMap
{
public:
    using HxMakeRegionMap::GetValueCountAtDistance;
};

// Copies the map into nested vectors, so that a failed comparison prints whole grids. No-data
// cells appear with their plain number.
Cells CellsOf(const HxRasterMap<int>& map)
{
    Cells cells(map.NRows(), std::vector<int>(map.NCols()));
    for (uint32_t r = 0; r < map.NRows(); ++r)
        for (uint32_t c = 0; c < map.NCols(); ++c)
            cells[r][c] = map(r, c);
    return cells;
}

class HxMakeRegionMapTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Done before any grid is opened and undone in TearDown, so every test starts with drivers
        // set up afresh.
        HxSupportedDrivers::Init();
        task.SetFillGaps(false);
        task.SetReclassify(false);
        task.SetSaveCorrespondenceTable(false);
        task.SetSaveCentroids(false);
        task.SetSaveOutputMap(false);
        task.SetInputMapPath(dir.File("input.asc"));
        task.SetClipMap(dir.File("clip.asc"));
        task.SetCorrespondenceTablePath(dir.File("table.txt"));
        task.SetCentroidsPath(dir.File("centroids.csv"));
        task.SetOutputMapPath(dir.File("result.asc"));
        // Messages pile up over all runs of a test, so a test that compares them after each run
        // must clear the list in between.
        task.m_MessageSignal.connect([this](int level, const std::string& text)
                                     { messages.emplace_back(level, text); });
    }
    void TearDown() override { HxSupportedDrivers::Destroy(); }

    /// A grid of cell size 1 from (0, 0); `noData` empty for none.
    void WriteGrid(const std::string& name, const Cells& cells, const std::string& noData = "-9")
    {
        // The width comes from the first row, so there must be at least one row and all rows must
        // be equally long. A grid {{1, 2}} gives ncols 2 and nrows 1.
        std::string text = "ncols " + std::to_string(cells[0].size()) + "\nnrows " +
                           std::to_string(cells.size()) + "\nxllcorner 0\nyllcorner 0\ncellsize 1\n";
        if (!noData.empty())
            text += "NODATA_value " + noData + "\n";
        for (const std::vector<int>& row : cells)
        {
            for (int value : row)
                text += std::to_string(value) + " ";
            text += "\n";
        }
        WriteTextFile(dir.File(name), text);
    }

    // Declared before the task, so the folder outlives it: members are destroyed in reverse order.
    TempDir dir;
    HxMakeRegionMap task;
    Messages messages;
};
} // namespace

TEST_F(HxMakeRegionMapTest, WithoutClipMapAndFlagsTheMapStaysAsItWas)
{
    EXPECT_EQ("Make region map", task.GetDescription());
    // Before the first run the result is an empty map.
    EXPECT_EQ(0u, task.GetResultMap().NRows());
    WriteGrid("input.asc", {{1, 2, -9}, {2, 5, 1}});
    task.SetClipMode(HxMakeRegionMap::ENoClip);
    task.SetSaveCorrespondenceTable(true);
    ASSERT_TRUE(task());
    EXPECT_EQ((Cells{{1, 2, -9}, {2, 5, 1}}), CellsOf(task.GetResultMap()));
    EXPECT_TRUE(task.GetResultMap().HasNoDataValue());
    EXPECT_EQ(-9, task.GetResultMap().GetNoDataValue());
    // Without reclassification each value maps to itself. Values are listed once, in ascending
    // order, and no data has no line.
    EXPECT_EQ("Original value\tNew value\n1\t1\n2\t2\n5\t5\n", ReadTextFile(dir.File("table.txt")));
    EXPECT_FALSE(boost::filesystem::exists(dir.File("centroids.csv")));
    EXPECT_FALSE(boost::filesystem::exists(dir.File("result.asc")));
    EXPECT_TRUE(messages.empty());
}

TEST_F(HxMakeRegionMapTest, ReclassifyNumbersTheRegionsFromOne)
{
    // While the guard lives, the centroids must still be written with decimal points, as a comma
    // separates the columns.
    LandweaveTest::LocaleGuard comma;
    WriteGrid("input.asc", {{3, 7, -9}, {12, 3, 7}});
    task.SetClipMode(HxMakeRegionMap::ENoClip);
    task.SetReclassify(true);
    task.SetSaveCorrespondenceTable(true);
    // The centroid is the mean of the cell centres. Value 3, renumbered to 1, has cells at (0.5,
    // 1.5) and (1.5, 0.5), which gives (1, 1).
    task.SetSaveCentroids(true);
    task.SetSaveOutputMap(true);
    ASSERT_TRUE(task());
    // New numbers follow the ascending original values, 3 to 1, 7 to 2 and 12 to 3, while no data
    // turns into an ordinary 0.
    const Cells expected = {{1, 2, 0}, {3, 1, 2}};
    EXPECT_EQ(expected, CellsOf(task.GetResultMap()));
    EXPECT_FALSE(task.GetResultMap().HasNoDataValue());
    EXPECT_EQ("Original value\tNew value\n3\t1\n7\t2\n12\t3\n", ReadTextFile(dir.File("table.txt")));
    // Cell centres of cell size 1 below y = 2; the background 0 has its line too.
    EXPECT_EQ("Region ID,Centroid x coordinate,Centroid y coordinate\n"
              "0,2.5,1.5\n1,1,1\n2,2,1\n3,0.5,0.5\n",
              ReadTextFile(dir.File("centroids.csv")));
    // Read back from disk, to show that the stored map has the same cells as the one in memory.
    const HxRasterMap<int> stored(HxFileName(dir.File("result.asc")), true, LandweaveLib::MapData::EInMemory);
    EXPECT_EQ(expected, CellsOf(stored));
}

TEST_F(HxMakeRegionMapTest, ARegionKeepsItsCellsWhenAtLeastHalfLieInside)
{
    // 5: three cells inside, three outside (kept); 6: three inside, four outside (dropped); 8 inside.
    WriteGrid("input.asc", {{5, 5, 5, 5, 5, 5, 6, 6}, {6, 6, 6, 6, 6, 8, 8, 8}});
    // Both 0 and the clip map's own no-data value -1 count as outside. The last 8 lies on -1 and
    // is cleared, while its region stays with two of three cells inside.
    WriteGrid("clip.asc", {{1, 1, 1, 0, 0, 0, 1, 1}, {1, 0, 0, 0, 0, 1, 1, -1}}, "-1");
    task.SetClipMode(HxMakeRegionMap::EClip);
    task.SetSaveCorrespondenceTable(true);
    ASSERT_TRUE(task());
    EXPECT_EQ((Cells{{5, 5, 5, -9, -9, -9, -9, -9}, {-9, -9, -9, -9, -9, 8, 8, -9}}),
              CellsOf(task.GetResultMap()));
    EXPECT_EQ("Original value\tNew value\n5\t5\n8\t8\n", ReadTextFile(dir.File("table.txt")));

    // Filled, the dropped value's cells inside take the most frequent kept neighbour.
    task.SetFillGaps(true);
    ASSERT_TRUE(task());
    // The gap in row 1, column 0 touches two 5s, and the two gaps in row 0 touch more 8s than 5s.
    // Cells outside the clip area stay -9 even when filling is on.
    EXPECT_EQ((Cells{{5, 5, 5, -9, -9, -9, 8, 8}, {5, -9, -9, -9, -9, 8, 8, -9}}),
              CellsOf(task.GetResultMap()));
}

TEST_F(HxMakeRegionMapTest, ZonesBindARegionToItsFirstMostFrequentZone)
{
    // 3 lies five times in zone 1 and five times in zone 2: bound to zone 1. 4 lies in zone 2.
    WriteGrid("input.asc", {{3, 3, 3, 3, 3, 4}, {3, 3, 3, 3, 3, 4}});
    WriteGrid("clip.asc", {{1, 1, 1, 1, 1, 2}, {2, 2, 2, 2, 2, 2}}, "-1");
    task.SetClipMode(HxMakeRegionMap::EClipZones);
    // Cleared cells now become 0 where they would otherwise take the map's no-data value.
    task.SetZeroAsNodata(true);
    ASSERT_TRUE(task());
    EXPECT_EQ((Cells{{3, 3, 3, 3, 3, 4}, {0, 0, 0, 0, 0, 4}}), CellsOf(task.GetResultMap()));

    // The gaps in zone 2 are filled from zone 2's region only, up to five cells away.
    task.SetFillGaps(true);
    ASSERT_TRUE(task());
    // The cell in row 1, column 0 lies right below 3s, but 3 is bound to zone 1. The search has to
    // widen to distance 5 before it meets the 4 in column 5.
    EXPECT_EQ((Cells{{3, 3, 3, 3, 3, 4}, {4, 4, 4, 4, 4, 4}}), CellsOf(task.GetResultMap()));

    // Without a region of zone 2 the search finds nothing at any distance: it ends at the map's size
    // and the gaps keep the background.
    WriteGrid("input.asc", {{3, 3, 3, 3, 3, 3}, {3, 3, 3, 3, 3, 3}});
    WriteGrid("clip.asc", {{1, 1, 1, 1, 1, 1}, {2, 2, 2, 2, 2, 2}}, "-1");
    // The 3 now lies six times in each zone and the tie again goes to zone 1, so zone 2 has no
    // region of its own.
    ASSERT_TRUE(task());
    EXPECT_EQ((Cells{{3, 3, 3, 3, 3, 3}, {0, 0, 0, 0, 0, 0}}), CellsOf(task.GetResultMap()));
}

TEST_F(HxMakeRegionMapTest, FillingTakesTheSmallestOfTheMostFrequentNeighbours)
{
    WriteGrid("input.asc", {{4, 4, 4}, {9, -9, 9}, {9, 2, -9}});
    const HxRasterMap<int> input(HxFileName(dir.File("input.asc")), true, LandweaveLib::MapData::EInMemory);
    // The arguments after the map are the distance, the row and the column. Only the ring at
    // exactly that distance is counted: the centre's own -9 is left out here, and distance 0 gives
    // just the centre. At a corner, positions beyond the edge are skipped.
    EXPECT_EQ((std::map<int, unsigned>{{-9, 1}, {2, 1}, {4, 3}, {9, 3}}),
              OpenRegionMap::GetValueCountAtDistance(input, 1, 1, 1));
    EXPECT_EQ((std::map<int, unsigned>{{-9, 1}}), OpenRegionMap::GetValueCountAtDistance(input, 0, 1, 1));
    EXPECT_EQ((std::map<int, unsigned>{{4, 1}, {9, 1}, {-9, 1}}),
              OpenRegionMap::GetValueCountAtDistance(input, 1, 0, 0));

    task.SetClipMode(HxMakeRegionMap::ENoClip);
    task.SetFillGaps(true);
    // The centre has three 4s and three 9s around it and takes the smaller value, 4.
    ASSERT_TRUE(task());
    // The corner ties 9 and 2 and takes 2.
    EXPECT_EQ((Cells{{4, 4, 4}, {9, 4, 9}, {9, 2, 2}}), CellsOf(task.GetResultMap()));
}

TEST_F(HxMakeRegionMapTest, AnEmptyNearestRingIsPassedForALargerDistance)
{
    // 5 lies once inside and four times outside: dropped. Around the centre the nearest ring holds
    // only 5 and no data, the next one 7. Beside the centre 5 and 7 tie, and 5, which the
    // correspondence does not hold, joins it with the new value 0.
    WriteGrid("input.asc",
              {{7, 7, 7, 7, 7}, {7, 5, -9, 5, 7}, {7, -9, 5, -9, 7}, {7, 5, -9, 5, 7}, {7, 7, 7, 7, 7}});
    WriteGrid("clip.asc",
              {{1, 1, 1, 1, 1}, {1, 0, 1, 0, 1}, {1, 1, 1, 1, 1}, {1, 0, 1, 0, 1}, {1, 1, 1, 1, 1}}, "-1");
    task.SetClipMode(HxMakeRegionMap::EClip);
    task.SetFillGaps(true);
    task.SetSaveCorrespondenceTable(true);
    ASSERT_TRUE(task());
    // In row 1, column 2, three 7s above tie with three 5s around the cell. The smaller 5 wins,
    // and its new value 0 is written. The four 5s outside the clip area become -9.
    EXPECT_EQ(
        (Cells{{7, 7, 7, 7, 7}, {7, -9, 0, -9, 7}, {7, 0, 7, 0, 7}, {7, -9, 0, -9, 7}, {7, 7, 7, 7, 7}}),
        CellsOf(task.GetResultMap()));
    // The dropped 5 appears in the table only because filling added it.
    EXPECT_EQ("Original value\tNew value\n5\t0\n7\t7\n", ReadTextFile(dir.File("table.txt")));
}

TEST_F(HxMakeRegionMapTest, CentroidsWriteNegativeIdsAsUnsignedNumbersLast)
{
    LandweaveTest::LocaleGuard comma;
    WriteGrid("input.asc", {{-5, 2, -9}});
    task.SetClipMode(HxMakeRegionMap::ENoClip);
    // The -9 cell becomes 0 and so gets a centroid line like any region, at x = 2.5.
    task.SetZeroAsNodata(true);
    task.SetSaveCentroids(true);
    // The id -5 is written as a 32-bit unsigned number, 4294967296 - 5 = 4294967291, and is also
    // sorted as one, after 2.
    ASSERT_TRUE(task());
    EXPECT_EQ("Region ID,Centroid x coordinate,Centroid y coordinate\n"
              "0,2.5,0.5\n2,1.5,0.5\n4294967291,0.5,0.5\n",
              ReadTextFile(dir.File("centroids.csv")));
}

TEST_F(HxMakeRegionMapTest, ABadClipMapStopsBeforeAnythingIsWritten)
{
    WriteGrid("input.asc", {{1, 2}, {3, 4}});
    // One row against the input's two, so this clip map opens but does not fit.
    WriteGrid("small.asc", {{1, 1}});
    task.SetSaveCorrespondenceTable(true);
    task.SetSaveCentroids(true);
    task.SetSaveOutputMap(true);
    task.SetClipMode(HxMakeRegionMap::EClip);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {dir.File("missing.asc"), "Failed to open clip map " + dir.File("missing.asc")},
        {dir.File("small.asc"), "The clip map " + dir.File("small.asc") +
                                    " has not the rows and columns of the input map " +
                                    dir.File("input.asc")}};
    for (const auto& [clip, message] : cases)
    {
        // Without this the second case would still see the message of the first.
        messages.clear();
        task.SetClipMap(clip);
        EXPECT_FALSE(task()) << clip;
        EXPECT_EQ((Messages{{4, message}}), messages);
    }
    // All three outputs were requested, so their absence after both runs shows that the clip check
    // comes before any writing.
    for (const char* name : {"table.txt", "centroids.csv", "result.asc"})
        EXPECT_FALSE(boost::filesystem::exists(dir.File(name))) << name;
}

TEST_F(HxMakeRegionMapTest, AMissingInputMapRaisesTheMapsError)
{
    task.SetInputMapPath(dir.File("missing.asc"));
    task.SetSaveCorrespondenceTable(true);
    // A missing input map leaves the task as an exception, unlike a missing clip map, which gives
    // a message and false.
    try
    {
        task();
        FAIL() << "no exception";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_EQ("Cannot load raster map '" + dir.File("missing.asc") + "'.\n" + dir.File("missing.asc") +
                      ": No such file or directory",
                  std::string(error.what()));
    }
    EXPECT_FALSE(boost::filesystem::exists(dir.File("table.txt")));
}

TEST_F(HxMakeRegionMapTest, TablesThatCannotBeWrittenAreReportedAndTheRunGoesOn)
{
    WriteGrid("input.asc", {{1, 2}});
    task.SetClipMode(HxMakeRegionMap::ENoClip);
    task.SetSaveCorrespondenceTable(true);
    task.SetSaveCentroids(true);
    // The folder "no" is never created, so neither table can be opened for writing.
    task.SetCorrespondenceTablePath(dir.File("no/table.txt"));
    task.SetCentroidsPath(dir.File("no/centroids.csv"));
    EXPECT_TRUE(task());
    // Both failures are reported at level 3 and the run still answers true; a bad clip map gives
    // level 4 and false. The centroid message is the bare path.
    EXPECT_EQ((Messages{{3, "Could not save correspondence table to file " + dir.File("no/table.txt")},
                        {3, dir.File("no/centroids.csv")}}),
              messages);
    EXPECT_EQ((Cells{{1, 2}}), CellsOf(task.GetResultMap()));
}

} // namespace HxMakeRegionMapTests
