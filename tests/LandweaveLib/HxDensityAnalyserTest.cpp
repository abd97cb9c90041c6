/*
 * Runs the density analysis on small maps and compares the table it writes. Parcels are cut by the
 * region map if one is set, the target value is looked up at the centroid of each piece, and the
 * areas are added up under a key of region, parcel attribute and target value. The fixture
 * prepares a task with synthetic parcels and a target grid; a test replaces single settings, runs
 * the task and checks the output file and the messages collected from its signal. Failed runs must
 * leave an existing output file untouched.
 */
#include "LandweaveLib/HxDensityAnalyser.h"
#include "LandweaveLib/HxDBFFile.h"
#include "LandweaveLib/HxRasterMap.h"
#include "LandweaveLib/HxShapeFile.h"
#include "LandweaveLib/HxSupportedDrivers.h"
#include "LandweaveLib/HxSyntheticDataGenerator.h"
#include "LandweaveLocaleGuard.h"
#include "LandweaveTestSupport.h"

#include <boost/filesystem/operations.hpp>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace HxDensityAnalyserTests
{

using LandweaveLib::File::HxFileName;
using LandweaveLib::IO::HxDBFFile;
using LandweaveLib::IO::HxShapeFile;
using LandweaveLib::MapData::EInMemory;
using LandweaveLib::MapData::HxExtentInfo;
using LandweaveLib::MapData::HxRasterMap;
using LandweaveLib::MapData::HxSupportedDrivers;
using LandweaveLib::Toolbox::HxDensityAnalyser;
using LandweaveLib::Toolbox::HxSyntheticDataGenerator;
using LandweaveTest::ReadTextFile;
using LandweaveTest::TempDir;
using LandweaveTest::WriteTextFile;

namespace
{
using Messages = std::vector<std::pair<int, std::string>>;

/// The target map of the synthetic parcels: cells of 10 from (0, 0) to (60, 50). The parcels'
/// centroids lie in A (12, 37.3) 1, B (15, 25) 1, C (28.5, 15) 2, D (35, 25) 2, E (50, 24.5) 3,
/// F (45, 45) 2, G (27, 27) 2; D's part in region 1 (33.5, 25) 2 and F's in region 2 (44, 44) 2.
const char* const kTargetGrid = "ncols 6\nnrows 5\nxllcorner 0\nyllcorner 0\ncellsize 10\nNODATA_value -9\n"
                                "1 1 1 1 2 2\n"
                                "1 1 1 1 1 1\n"
                                "1 1 2 2 1 3\n"
                                "1 1 2 1 1 1\n"
                                "1 1 1 1 1 1\n";

// One feature for WritePolygons: `values` holds one text per field, in the order of the field
// names, and must not be shorter than that list.
struct Polygon
{
    std::vector<HxWorldPoint> ring;
    std::vector<std::string> values;
};

/// A polygon shape file with text fields of the test's own.
void WritePolygons(const std::string& path, const std::vector<std::string>& fields,
                   const std::vector<Polygon>& polygons)
{
    // Geometry and attributes go to separate files under the same base path, and shape i belongs
    // to table record i, so both are written in the same order. A failing ASSERT leaves this
    // helper only; the calling test carries on.
    HxShapeFile shapes;
    ASSERT_TRUE(shapes.Create(path, SHPT_POLYGON));
    HxDBFFile table;
    ASSERT_TRUE(table.Create(path));
    for (const std::string& field : fields)
        ASSERT_GE(table.AddField(field.c_str(), FTString, 32, 0), 0);
    for (std::size_t i = 0; i < polygons.size(); ++i)
    {
        ASSERT_TRUE(shapes.CreateSimpleObject(SHPT_POLYGON, polygons[i].ring));
        for (std::size_t f = 0; f < fields.size(); ++f)
            ASSERT_TRUE(table.WriteStringAttribute(static_cast<int>(i), static_cast<int>(f),
                                                   polygons[i].values[f].c_str()));
    }
}

std::vector<HxWorldPoint> Box(double x0, double y0, double x1, double y1)
{
    // The corners run clockwise from the upper left, the direction shapefiles use for outer rings.
    // The first point is not repeated at the end.
    return {{x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}};
}

// Gives each test its own folder, task and message list. No region map is set, so parcels stay
// whole unless a test adds one.
class HxDensityAnalyserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The drivers come first because the steps after this work with map files; TearDown
        // releases them again.
        HxSupportedDrivers::Init();
        HxSyntheticDataGenerator generator;
        generator.SetOutputFolder(dir.Path());
        ASSERT_TRUE(generator());
        WriteTextFile(dir.File("target.asc"), kTargetGrid);
        task.SetProxyDataMap(dir.File("density_analyser_proxy_data.shp"));
        task.SetProxyDataAttribute("ParcelType");
        task.SetTargetAreaMap(dir.File("target.asc"));
        task.SetOutputFile(dir.File("out.csv"));
        // Records the level and text of each message in order. The list grows over several runs,
        // so a test that checks messages after more than one run clears it in between.
        task.m_MessageSignal.connect([this](int level, const std::string& text)
                                     { messages.emplace_back(level, text); });
    }
    void TearDown() override { HxSupportedDrivers::Destroy(); }

    std::string Output() const { return ReadTextFile(dir.File("out.csv")); }

    TempDir dir;
    HxDensityAnalyser task;
    Messages messages;
};
} // namespace

TEST_F(HxDensityAnalyserTest, SumsTheSyntheticParcelsByTypeAndTarget)
{
    LandweaveTest::LocaleGuard comma;
    EXPECT_EQ("Deriving densities from maps.", task.GetDescription());
    ASSERT_TRUE(task());
    // The key is region, parcel type and target value joined by "|", and the comma then separates
    // it from the area. With no region map the first part is empty, which explains the leading
    // "|".
    EXPECT_EQ("Key,Area\n"
              "|Detached|1,78\n"    // A 42 + B 36
              "|Detached|2,32\n"    // F 16 + G 16
              "|Detached|3,30\n"    // E
              "|Multi-unit|2,78\n", // C 42 + D 36
              Output());
    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ(0, messages[0].first);
    EXPECT_EQ("Starting density analysis of \"" + dir.File("density_analyser_proxy_data.shp") +
                  "\" (7 features)",
              messages[0].second);
}

TEST_F(HxDensityAnalyserTest, TheRegionMapCutsParcelsAndNamesTheRegion)
{
    // Cutting changes areas and centroids: D shrinks from 36 to 18, so C and D give 42 + 18 = 60,
    // and F shrinks from 16 to 4. E disappears along with its key, since no region covers it.
    task.SetRegionMap(dir.File("density_analyser_region.shp"));
    task.SetRegionMapIdAttribute("RegionId");
    ASSERT_TRUE(task());
    // D keeps its part in region 1 (18), F its part in region 2 (4), E lies in no region.
    EXPECT_EQ("Key,Area\n"
              "Region 1|Detached|1,78\n"
              "Region 1|Detached|2,16\n"
              "Region 1|Multi-unit|2,60\n"
              "Region 2|Detached|2,4\n",
              Output());

    // Without the id attribute the region part stays empty.
    task.SetRegionMapIdAttribute("NoSuchField");
    // The parcels are still cut, but with an empty region part the keys of both regions coincide:
    // G's 16 and F's 4 become one line of 20.
    ASSERT_TRUE(task());
    EXPECT_EQ("Key,Area\n|Detached|1,78\n|Detached|2,20\n|Multi-unit|2,60\n", Output());
}

TEST_F(HxDensityAnalyserTest, AParcelAcrossTwoRegionsGivesTwoPieces)
{
    // The regions meet at x 20, inside the parcel that runs from 14 to 29. Uncut, its centroid
    // (21.5, 22) would put the whole area of 60 under target value 2 instead of splitting it into
    // 24 and 36.
    WritePolygons(dir.File("regions.shp"), {"Id"},
                  {{Box(0, 0, 20, 50), {"west"}}, {Box(20, 0, 60, 50), {"east"}}});
    WritePolygons(dir.File("parcels.shp"), {"Type"}, {{Box(14, 20, 29, 24), {"x"}}});
    task.SetProxyDataMap(dir.File("parcels.shp"));
    task.SetProxyDataAttribute("Type");
    task.SetRegionMap(dir.File("regions.shp"));
    task.SetRegionMapIdAttribute("Id");
    ASSERT_TRUE(task());
    // West piece 6 x 4 centred at (17, 22): cell 1; east piece 9 x 4 centred at (24.5, 22): cell 2.
    EXPECT_EQ("Key,Area\neast|x|2,36\nwest|x|1,24\n", Output());
}

TEST_F(HxDensityAnalyserTest, KeysSortByteWiseAndAMissingAttributeLeavesTwoSeparators)
{
    // The names differ in case to fix the order: in bytes "A" is 65, "Z" 90 and "a" 97, so "Zebra"
    // comes before "apple". All three centroids lie in the lower left cell, with value 1.
    WritePolygons(dir.File("parcels.shp"), {"Type"},
                  {{Box(1, 1, 3, 3), {"apple"}}, {Box(1, 1, 2, 2), {"Zebra"}}, {Box(1, 1, 4, 4), {"Apple"}}});
    task.SetProxyDataMap(dir.File("parcels.shp"));
    task.SetProxyDataAttribute("Type");
    ASSERT_TRUE(task());
    EXPECT_EQ("Key,Area\n|Apple|1,9\n|Zebra|1,1\n|apple|1,4\n", Output());

    task.SetProxyDataAttribute("Missing");
    // An unknown attribute is no error. The parcel part becomes empty and the three areas fall
    // under one key: 4 + 1 + 9 = 14.
    ASSERT_TRUE(task());
    EXPECT_EQ("Key,Area\n||1,14\n", Output());
}

TEST_F(HxDensityAnalyserTest, AnEmptyLayerWritesTheHeaderOnly)
{
    // A layer without features is valid input: the run succeeds and still writes the header line.
    WritePolygons(dir.File("empty.shp"), {"Type"}, {});
    task.SetProxyDataMap(dir.File("empty.shp"));
    ASSERT_TRUE(task());
    EXPECT_EQ("Key,Area\n", Output());
    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ("Starting density analysis of \"" + dir.File("empty.shp") + "\" (0 features)",
              messages[0].second);
}

TEST_F(HxDensityAnalyserTest, TargetValuesAtSeventeenDigitsAndOutsideTheMapEmpty)
{
    LandweaveTest::LocaleGuard comma;
    // Cells of doubles: a text grid would hold 0.1 as a float.
    HxRasterMap<double> fine(1, 2, HxExtentInfo(0.0, 0.0, 1u, 2u, 10.0), 0.1, EInMemory);
    *(fine.begin() + 1) = -2.5;
    fine.SetFileName(HxFileName(dir.File("fine.tif")));
    ASSERT_TRUE(fine.Store());
    // The map covers x from 0 to 20 and y from 0 to 10. Boxes a and b lie in its two cells, c to
    // the right of it and d below; the last two keep their area under an empty target value
    // instead of being dropped.
    WritePolygons(dir.File("parcels.shp"), {"Type"},
                  {{Box(1, 1, 3, 2), {"a"}},
                   {Box(11, 1, 13, 2), {"b"}},
                   {Box(40, 1, 41, 2.5), {"c"}},
                   {Box(1, -9, 2, -8), {"d"}}});
    task.SetProxyDataMap(dir.File("parcels.shp"));
    task.SetProxyDataAttribute("Type");
    task.SetTargetAreaMap(dir.File("fine.tif"));
    ASSERT_TRUE(task());
    // 0.1 has no exact binary form and reads 0.10000000000000001 at 17 significant digits, while
    // -2.5 is exact and gets no extra zeros. Fewer digits could merge different target values
    // under one key.
    EXPECT_EQ("Key,Area\n|a|0.10000000000000001,2\n|b|-2.5,2\n|c|,1.5\n|d|,1\n", Output());
}

TEST_F(HxDensityAnalyserTest, AVectorTargetGivesTheAttributeOfTheFeatureUnderTheCentroid)
{
    WritePolygons(dir.File("zones.shp"), {"Zone"},
                  {{Box(0, 0, 30, 50), {"low"}}, {Box(30, 0, 60, 50), {"high"}}});
    // The target may be a polygon map instead of a grid; the value then comes from the attribute
    // set in the next line.
    task.SetTargetAreaMap(dir.File("zones.shp"));
    task.SetTargetDataAttribute("Zone");
    ASSERT_TRUE(task());
    // D's centroid (35, 25), E's and F's lie in "high"; A, B, C and G in "low".
    EXPECT_EQ("Key,Area\n|Detached|high,46\n|Detached|low,94\n|Multi-unit|high,36\n|Multi-unit|low,42\n",
              Output());
}

TEST_F(HxDensityAnalyserTest, FailuresNameTheirInput)
{
    // This file exists but is neither a grid nor a shape file, so it must fail with the same
    // message as a missing one.
    WriteTextFile(dir.File("neither.txt"), "no map\n");
    // Content left from an earlier run, which shows whether a failed run has already truncated the
    // output file.
    WriteTextFile(dir.File("out.csv"), "kept\n");
    struct Case
    {
        std::string proxy, target, region, output, message;
    };
    const std::string proxy = dir.File("density_analyser_proxy_data.shp");
    const std::string target = dir.File("target.asc");
    const std::string out = dir.File("out.csv");
    const std::vector<Case> cases = {
        {dir.File("missing.shp"), target, "", out, "Failed to open proxy map " + dir.File("missing.shp")},
        {proxy, dir.File("neither.txt"), "", out, "Failed to open target map " + dir.File("neither.txt")},
        {proxy, dir.File("missing.asc"), "", out, "Failed to open target map " + dir.File("missing.asc")},
        {proxy, target, dir.File("missing.shp"), out, "Failed to open region map " + dir.File("missing.shp")},
        {proxy, target, "", dir.File("no/out.csv"),
         "Failed to open output file " + dir.File("no/out.csv") + " for writing."}};
    for (const Case& c : cases)
    {
        messages.clear();
        // The same task is used throughout, so each row sets all four paths again; otherwise a bad
        // path from the row before would cause the failure. An empty region path means no region
        // map.
        task.SetProxyDataMap(c.proxy);
        task.SetTargetAreaMap(c.target);
        task.SetRegionMap(c.region);
        task.SetOutputFile(c.output);
        EXPECT_FALSE(task()) << c.message;
        ASSERT_FALSE(messages.empty());
        // Level 4 marks the error. Only the last message is checked, as others may come before it.
        EXPECT_EQ(4, messages.back().first);
        EXPECT_EQ(c.message, messages.back().second);
    }
    // Four of the rows name this file as output, so it must not be opened for writing until the
    // input maps have been opened.
    EXPECT_EQ("kept\n", Output());
}

TEST_F(HxDensityAnalyserTest, TheStartMessageEscapesQuotesAndAmpersands)
{
    // The folder name contains both characters that the message escapes with "&": an ampersand
    // becomes "&&" and a quote "&\"". The quotes around the path stay plain.
    const boost::filesystem::path folder = dir.Path() / "a&b\"c";
    boost::filesystem::create_directory(folder);
    for (const char* ext : {".shp", ".shx", ".dbf"})
        LandweaveTest::CopyFile(dir.Path() / (std::string("density_analyser_proxy_data") + ext),
                                folder / (std::string("p") + ext));
    // Escaping concerns the message only; the run finds its 7 features, so the files are opened
    // under the real path.
    task.SetProxyDataMap(folder / "p.shp");
    ASSERT_TRUE(task());
    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ("Starting density analysis of \"" + dir.File("a&&b&\"c/p.shp") + "\" (7 features)",
              messages[0].second);
}

TEST_F(HxDensityAnalyserTest, APieceWithoutCentroidStopsTheRun)
{
    WritePolygons(dir.File("parcels.shp"), {"Type"}, {{Box(1, 1, 3, 3), {"a"}}});
    {
        // Adds a second feature to the existing files. The block ends the lifetime of both objects
        // before the task opens the same files.
        HxShapeFile shapes(dir.File("parcels.shp"), "rb+");
        SHPObject* nothing = SHPCreateSimpleObject(SHPT_NULL, 0, nullptr, nullptr, nullptr);
        // Index -1 appends, so the null shape becomes feature 1, the number expected in the error
        // message. It has no points and hence no centroid.
        ASSERT_GE(SHPWriteObject(shapes.GetHandle(), -1, nothing), 0);
        SHPDestroyObject(nothing);
        HxDBFFile table(dir.File("parcels.dbf"), "rb+");
        // Gives the new shape its table record, so that both files have 2 entries and the missing
        // centroid is what stops the run.
        ASSERT_TRUE(table.WriteStringAttribute(1, 0, "b"));
    }
    WriteTextFile(dir.File("out.csv"), "kept\n");
    task.SetProxyDataMap(dir.File("parcels.shp"));
    task.SetProxyDataAttribute("Type");
    EXPECT_FALSE(task());
    // The start message has already been sent when the feature fails, so the error comes second.
    ASSERT_EQ(2u, messages.size());
    EXPECT_EQ(4, messages[1].first);
    EXPECT_EQ("Failed to compute the centroid of feature 1 of proxy map " + dir.File("parcels.shp"),
              messages[1].second);
    // Feature 0 was fine and came first, yet nothing of it is written: the output file is opened
    // only after the features have been processed.
    EXPECT_EQ("kept\n", Output());
}

TEST_F(HxDensityAnalyserTest, CopiesKeepTheSettings)
{
    task.SetPrecedenceList({{"a", "b"}, {"c"}});
    task.SetRegionMapIdAttribute("RegionId");
    // Copies a task that is fully set up, so a setting left out of the copy would show as a
    // difference below.
    const HxDensityAnalyser copy(task);
    EXPECT_EQ(task.GetPrecedenceList(), copy.GetPrecedenceList());
    EXPECT_EQ(dir.File("out.csv"), copy.GetOutputFile().string());
    EXPECT_EQ("RegionId", copy.GetRegionMapIdAttribute());
    EXPECT_EQ("ParcelType", copy.GetProxyDataAttribute());
}

} // namespace HxDensityAnalyserTests
