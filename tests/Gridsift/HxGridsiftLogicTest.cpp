/*
 * Exercises sampling of raster maps from typed field values to the CSV files on disk. Text fields
 * are checked into numbers, fields and numbers are copied into a sampler, its run leaves one table
 * per land-use class, and each table is saved under the chosen name plus its index. The first
 * tests take these steps one at a time with literal input. The fixture tests join them on small
 * grids written to a temporary folder, where the raster drivers must be initialised and the checks
 * passed before a run. Tables are lists of columns, the land use first.
 */
#include "GridsiftTestSupport.h"
#include "HxGridsiftInputs.h"
#include "HxSampleFiles.h"
#include "LandweaveLocaleGuard.h"
#include "LandweaveTestSupport.h"

#include "LandweaveLib/HxSupportedDrivers.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <limits>
#include <map>
#include <sstream>

namespace HxGridsiftLogicTests
{

using Gridsift::HxGridsiftFields;
using Gridsift::HxGridsiftValues;
using Parcelia::HxGridsift;
namespace fs = boost::filesystem;

namespace
{

std::vector<std::string> Lines(const std::string& text)
{
    // std::getline drops the line feed, and a line feed at the very end starts no further line:
    // "1\n2\n" gives two entries and an empty text none. Counting entries therefore counts the
    // cells written to a file.
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> FilesIn(const std::string& folder)
{
    // Lists one level only, folders and links included. The iterator promises no order, so the
    // names are sorted before tests compare them with a literal list.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(HxGridsiftInputsTest, NumberFieldsAreCheckedInOrderAndKeepTheValuesHeldOnFailure)
{
    struct Case
    {
        std::string pct, balance, distance, message;
    };
    // An empty message marks input that must be accepted. The distance may go up to 2147483646,
    // one less than the largest int, while the balance may be any int tried here, negative ones
    // included. 99999999999 does not fit an int and so counts as no integer, not as one out of
    // range.
    const std::vector<Case> cases = {
        {"20", "0", "1", ""},
        {" 100 ", "-7", "0", ""},
        {"0", "2147483647", "2147483646", ""},
        {"abc", "0", "1", "Please enter an integer."},
        {"", "0", "1", "Please enter an integer."},
        {"12.5", "0", "1", "Please enter an integer."},
        {"101", "0", "1", "Please enter an integer between 0 and 100."},
        {"-1", "0", "1", "Please enter an integer between 0 and 100."},
        {"20", "x", "1", "Please enter an integer."},
        {"20", "0", "-1", "Please enter an integer between 0 and 2147483646."},
        {"20", "0", "2147483647", "Please enter an integer between 0 and 2147483646."},
        {"20", "0", "99999999999", "Please enter an integer."},
        // The first failing field is the one reported.
        {"500", "x", "-1", "Please enter an integer between 0 and 100."},
    };
    for (const Case& c : cases)
    {
        HxGridsiftFields fields;
        fields.pctObservations = c.pct;
        fields.landUseToBalance = c.balance;
        fields.minimumDistance = c.distance;
        HxGridsiftValues values;
        // Start values that occur in none of the cases, so a field overwritten by a failing check
        // shows up. With "20", "0", "-1" the first two fields are fine, yet they must still read
        // 33 and 44 afterwards: the values are taken over together or not at all.
        values.pctObservations = 33;
        values.landUseToBalance = 44;
        values.minimumDistance = 55;
        EXPECT_EQ(Gridsift::CheckNumberFields(fields, values), c.message)
            << c.pct << "/" << c.balance << "/" << c.distance;
        if (c.message.empty())
        {
            // std::stoi skips leading blanks and stops at trailing ones, so " 100 " is expected as
            // 100.
            EXPECT_EQ(values.pctObservations, std::stoi(c.pct));
            EXPECT_EQ(values.landUseToBalance, std::stoi(c.balance));
            EXPECT_EQ(values.minimumDistance, std::stoi(c.distance));
        }
        else
        {
            EXPECT_EQ(values.pctObservations, 33);
            EXPECT_EQ(values.landUseToBalance, 44);
            EXPECT_EQ(values.minimumDistance, 55);
        }
    }
}

TEST(HxGridsiftInputsTest, FieldsReachTheSamplerInTheirOrderAndReplaceTheLastRun)
{
    HxGridsift sampler;
    // Leftovers of an earlier run: a map that is in none of the new fields and two sample tables.
    // Both must be gone after the fields are applied.
    sampler.m_MapFiles = {"old.asc"};
    sampler.m_Samples.resize(2);

    HxGridsiftFields fields;
    fields.landUseMap = "/data/lu.asc";
    // Out of alphabetical order and with one map twice, so that sorting the list or dropping
    // duplicates would be noticed. The position of a map decides its column in the sample files.
    fields.maps = {"/data/b.asc", "/data/a.asc", "/data/b.asc"};
    fields.balancedSample = true;
    fields.excludeNoData = false;
    HxGridsiftValues values;
    values.pctObservations = 20;
    values.minimumDistance = 3;
    values.landUseToBalance = 5;
    Gridsift::ApplyToSampler(fields, values, sampler);
    EXPECT_EQ(sampler.m_MapFiles,
              (std::vector<std::string>{"/data/lu.asc", "/data/b.asc", "/data/a.asc", "/data/b.asc"}));
    EXPECT_TRUE(sampler.m_Samples.empty());
    // The percentage becomes a share, 20 giving 0.2. The comparison is exact, which holds when the
    // whole number is divided by 100.0, as that quotient rounds to the same double as the literal.
    EXPECT_EQ(sampler.m_Fraction, 0.2);
    EXPECT_EQ(sampler.m_MinimumDistance, 3);
    EXPECT_FALSE(sampler.m_ExcludeNoData);
    // The sampler's flag is the opposite of the field: a balanced sample is one that is not common
    // to all classes.
    EXPECT_FALSE(sampler.m_CommonSample);

    fields.balancedSample = false;
    fields.excludeNoData = true;
    // The second round flips both flags and empties the land-use map on the same sampler, so each
    // setting is seen to change in both directions.
    fields.landUseMap.clear();
    values.pctObservations = 7;
    Gridsift::ApplyToSampler(fields, values, sampler);
    EXPECT_TRUE(sampler.m_CommonSample);
    EXPECT_TRUE(sampler.m_ExcludeNoData);
    EXPECT_EQ(sampler.m_Fraction, 7 / 100.0);
    // An empty land-use name is replaced by a placeholder instead of being left out, so the other
    // maps keep their places. One placeholder and three maps make 4; appending to the first
    // round's list would give 8.
    EXPECT_EQ(sampler.m_MapFiles.front(), "no_file");
    EXPECT_EQ(sampler.m_MapFiles.size(), 4u);
}

TEST(HxSampleFilesTest, NamesAreStemIndexAndExtensionInTheChosenFolder)
{
    // The index goes before the last dot only, so "my.samples.csv" becomes "my.samples_0.csv". It
    // is not padded with zeros, a name without an extension gets it at the end, and the extension
    // keeps its case.
    const std::vector<std::tuple<std::string, std::size_t, std::string>> cases = {
        {"/data/map_samples.csv", 0, "/data/map_samples_0.csv"},
        {"/data/map_samples.csv", 2, "/data/map_samples_2.csv"},
        {"/data/map_samples.csv", 12, "/data/map_samples_12.csv"},
        {"/data/my.samples.csv", 0, "/data/my.samples_0.csv"},
        {"/data/name", 0, "/data/name_0"},
        {"relative.txt", 1, "relative_1.txt"},
        {"/a b/with space.CSV", 3, "/a b/with space_3.CSV"},
    };
    for (const auto& [chosen, index, expected] : cases)
        EXPECT_EQ(Gridsift::SampleFileName(chosen, index), expected) << chosen;
}

// Each value in the fewest digits that read back as the same value of its column's type, in the C
// locale also while the C library and the C++ global locale use a decimal comma, in exponent form
// where "%.17g" uses it.
TEST(HxSampleFilesTest, LinesAreTheShortestNumbersThatReadBackInTheCLocaleWithLineFeeds)
{
    using Parcelia::HxSampleValueType;
    // Infinity and NaN have no digits to shorten, but their text is fixed too, with the sign kept,
    // also for a negative NaN.
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        // The value is a double whatever its column's type. The type only decides how many digits
        // are needed: 638.6f held as a double takes "638.5999755859375" in a Double column but
        // "638.6" in a Float one.
        double value;
        HxSampleValueType type;
        const char* text;
    };
    // clang-format off
    const Case cases[] = {
        {3, HxSampleValueType::Double, "3"},
        {0.25, HxSampleValueType::Double, "0.25"},
        {0.1, HxSampleValueType::Double, "0.1"},
        {-0.0, HxSampleValueType::Double, "-0"},
        {1.0 / 3, HxSampleValueType::Double, "0.3333333333333333"},
        {638.6, HxSampleValueType::Double, "638.6"},
        {double(638.6f), HxSampleValueType::Double, "638.5999755859375"},
        {double(638.6f), HxSampleValueType::Float, "638.6"},
        {double(0.1f), HxSampleValueType::Float, "0.1"},
        {double(1.0f / 3), HxSampleValueType::Float, "0.33333334"},
        {0.1, HxSampleValueType::Float, "0.1"}, // no single precision value: all of its digits
        {1.0 / 3, HxSampleValueType::Float, "0.3333333333333333"},
        {100000, HxSampleValueType::Double, "100000"},
        {123456, HxSampleValueType::Float, "123456"},
        {4294967295.0, HxSampleValueType::Double, "4294967295"},
        {1e16, HxSampleValueType::Double, "10000000000000000"},
        {123456789012345678.0, HxSampleValueType::Double, "1.2345678901234568e+17"},
        {1e20, HxSampleValueType::Double, "1e+20"},
        {1e-4, HxSampleValueType::Double, "0.0001"},
        {1e-5, HxSampleValueType::Double, "1e-05"},
        {double(1e-5f), HxSampleValueType::Float, "1e-05"},
        {1.5e-300, HxSampleValueType::Double, "1.5e-300"},
        {4.9406564584124654e-324, HxSampleValueType::Double, "5e-324"},
        {std::numeric_limits<double>::max(), HxSampleValueType::Double, "1.7976931348623157e+308"},
        {-2.5, HxSampleValueType::Float, "-2.5"},
        {nan, HxSampleValueType::Double, "nan"},
        {-nan, HxSampleValueType::Float, "-nan"},
        {inf, HxSampleValueType::Float, "inf"},
        {-inf, HxSampleValueType::Double, "-inf"},
    };
    // clang-format on
    LandweaveTest::LocaleGuard comma;
    for (const Case& c : cases)
    {
        std::string text;
        Parcelia::AppendSampleValue(text, c.value, c.type);
        EXPECT_EQ(text, c.text);
        // NaN equals nothing, itself included, and stream input does not read "nan" or "inf" back
        // as numbers, so only finite values take the return trip.
        if (std::isfinite(c.value))
        {
            // Read back in the column's type, the text gives the value again.
            std::istringstream in(text);
            // A new stream takes the global locale, which has a decimal comma here; without the
            // classic locale, reading "0.25" would stop at the point.
            in.imbue(std::locale::classic());
            double read = 0;
            in >> read;
            // "638.6" read as a double is not the 638.5999755859375 that was written, so text from
            // a Float column is narrowed to float before comparing. A value such as 0.1, which no
            // float holds exactly, was written with its double digits and is compared as read.
            EXPECT_EQ(c.type == HxSampleValueType::Float && double(float(c.value)) == c.value
                          ? double(float(read))
                          : read,
                      c.value)
                << text;
        }
    }

    // A table: one line per cell, its columns split by ",", each as its type says.
    const HxGridsift::SampleTable table({{1, 2}, {double(638.6f), double(0.1f)}, {0.1, double(0.1f)}});
    // Three columns but only two types: the third column is written as Double. That is why
    // double(0.1f) appears as 0.1 in the Float column and as 0.10000000149011612 in the last one.
    EXPECT_EQ(Gridsift::FormatSampleLines(table, {HxSampleValueType::Double, HxSampleValueType::Float}),
              "1,638.6,0.1\n2,0.1,0.10000000149011612\n");
    // Without types each column is written as Double.
    EXPECT_EQ(Gridsift::FormatSampleLines({{3.0}, {0.25}}), "3,0.25\n");
    // Columns without cells give an empty text, not a blank line.
    EXPECT_EQ(Gridsift::FormatSampleLines({{}, {}}), "");
}

TEST(HxSampleFilesTest, EmptyTablesRemoveOldFilesAndWhatIsNoFileIsReportedAndSkipped)
{
    LandweaveTest::TempDir folder;
    const std::string chosen = folder.File("s.csv");
    // The chosen name itself is only a pattern for the numbered names, so a file already there
    // must survive the save.
    LandweaveTest::WriteTextFile(chosen, "chosen\n");
    LandweaveTest::WriteTextFile(folder.File("s_1.csv"), "old\n");
    LandweaveTest::WriteTextFile(folder.File("target.txt"), "target\n");
    ASSERT_EQ(symlink(folder.File("target.txt").c_str(), folder.File("s_3.csv").c_str()), 0);
    // With a file inside, the folder cannot be taken away by a plain remove, which would succeed
    // on an empty one.
    fs::create_directory(folder.File("s_2.csv"));
    LandweaveTest::WriteTextFile(folder.File("s_2.csv/inside"), "kept\n");

    // The position in this list is the index in the file name, so the four sets meet, in order, no
    // file, an old file, a folder and a link.
    const std::vector<HxGridsift::SampleTable> samples = {
        {{1, 2}, {0.5, 0.25}}, // written
        {{}, {}},              // old file removed
        {{3}, {4}},            // a folder is in the way
        {{}, {}},              // the link itself is removed, not its target
    };
    const auto messages = Gridsift::SaveSampleFiles(chosen, samples);
    // Only the folder is worth a message; removing the files of empty sets is silent.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(folder.File("s_2.csv")), std::string::npos) << messages[0];
    EXPECT_EQ(LandweaveTest::ReadTextFile(folder.File("s_0.csv")), "1,0.5\n2,0.25\n");
    EXPECT_EQ(LandweaveTest::ReadTextFile(chosen), "chosen\n");
    EXPECT_EQ(LandweaveTest::ReadTextFile(folder.File("s_2.csv/inside")), "kept\n");
    EXPECT_EQ(LandweaveTest::ReadTextFile(folder.File("target.txt")), "target\n");
    // s_1.csv and s_3.csv are gone, and the full listing also shows that the save leaves no helper
    // file behind.
    EXPECT_EQ(FilesIn(folder.Path().string()),
              (std::vector<std::string>{"s.csv", "s_0.csv", "s_2.csv", "target.txt"}));
}

// Files that cannot be written: each gets its message, keeps what it held, and the other sets are
// written all the same.
TEST(HxSampleFilesTest, FilesThatCannotBeWrittenAreReportedAndKeptWhileTheOthersAreWritten)
{
    LandweaveTest::TempDir folder;
    const std::string missing = folder.File("missing") + "/s.csv";
    // Two sets, each of one column with one cell. The missing folder stops both, and each is
    // reported under its own file name.
    auto messages = Gridsift::SaveSampleFiles(missing, {{{1}}, {{2}}});
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "The sample file \"" + folder.File("missing") +
                               "/s_0.csv\" cannot be written: No such file or directory.");
    EXPECT_NE(messages[1].find("/s_1.csv"), std::string::npos);
    // Saving does not create the folder it was pointed to.
    EXPECT_FALSE(fs::exists(folder.File("missing")));

    // A file without write permission stays protected, also for root.
    LandweaveTest::WriteTextFile(folder.File("s_0.csv"), "old\n");
    // Mode bits alone do not stop root, nor a rename over the file, which asks for write
    // permission on the folder only. The refusal expected below has to hold in those cases too.
    chmod(folder.File("s_0.csv").c_str(), 0444);
    messages = Gridsift::SaveSampleFiles(folder.File("s.csv"), {{{1}}, {{2}}});
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0],
              "The sample file \"" + folder.File("s_0.csv") + "\" cannot be written: Permission denied.");
    EXPECT_EQ(LandweaveTest::ReadTextFile(folder.File("s_0.csv")), "old\n");
    EXPECT_EQ(LandweaveTest::ReadTextFile(folder.File("s_1.csv")), "2\n");
    // A refused write must leave no partial or temporary file next to the old one.
    EXPECT_EQ(FilesIn(folder.Path().string()), (std::vector<std::string>{"s_0.csv", "s_1.csv"}));
}

class GridsiftMapsTest : public ::testing::Test
{
protected:
    // The raster drivers have to be registered before a test checks or samples a map.
    void SetUp() override { LandweaveLib::MapData::HxSupportedDrivers::Init(); }

    // Draws with `fields` as the dialog would after its checks, on this thread.
    std::vector<HxGridsift::SampleTable> Run(const HxGridsiftFields& fields)
    {
        // The checks use EXPECT because ASSERT returns without a value and so works only in
        // functions returning void. After a failed check the run still goes on, with the failure
        // recorded. The result is indexed by class, then column, then cell.
        HxGridsiftValues values;
        EXPECT_EQ(Gridsift::CheckNumberFields(fields, values), "");
        EXPECT_EQ(Gridsift::CheckMaps(fields), "");
        HxGridsift sampler;
        Gridsift::ApplyToSampler(fields, values, sampler);
        sampler.Run();
        return sampler.m_Samples;
    }

    LandweaveTest::TempDir folder;
};

TEST_F(GridsiftMapsTest, MapChecksNameTheMapThatCannotBeSampled)
{
    using GridsiftTest::WriteGrid;
    // Only the shape of these grids matters to the checks, so the cells all hold the same value.
    const auto one = [](uint32_t, uint32_t)
    {
        return 1.0;
    };
    const std::string good = WriteGrid(folder.File("good.asc"), 4, 5, one);
    const std::string wide = WriteGrid(folder.File("wide.asc"), 4, 6, one);
    const std::string tall = WriteGrid(folder.File("tall.asc"), 5, 5, one);
    const std::string missing = folder.File("missing.asc");
    const std::string text = folder.File("text.asc");
    // The name ends like a grid's but the content is none, so the check has to open the file
    // rather than trust its extension.
    LandweaveTest::WriteTextFile(text, "no map\n");

    struct Case
    {
        std::string landUse;
        std::vector<std::string> maps;
        std::string expected;
    };
    // The land-use map is checked even when no other map is given, and the others are measured
    // against it: wide differs only in columns and tall only in rows. Among several maps the
    // message names the one that fails, and a path that GDAL would fetch over the network is
    // refused like an unreadable file.
    const std::vector<Case> cases = {
        {good, {good, good}, ""},
        {"", {good}, "Please choose a land use map."},
        {missing, {}, "The land use map \"" + missing + "\" cannot be read as a raster map."},
        {text, {}, "The land use map \"" + text + "\" cannot be read as a raster map."},
        {good, {good, missing}, "The map \"" + missing + "\" cannot be read as a raster map."},
        {good,
         {"/vsicurl/http://localhost/x.asc"},
         "The map \"/vsicurl/http://localhost/x.asc\" cannot be read as a raster map."},
        {good,
         {wide},
         "The map \"" + wide + "\" has 4 rows and 6 columns, the land use map 4 rows and 5 columns."},
        {good,
         {tall},
         "The map \"" + tall + "\" has 5 rows and 5 columns, the land use map 4 rows and 5 columns."},
    };
    for (const Case& c : cases)
    {
        HxGridsiftFields fields;
        fields.landUseMap = c.landUse;
        fields.maps = c.maps;
        EXPECT_EQ(Gridsift::CheckMaps(fields), c.expected) << c.landUse;
    }
}

// From grids on disk to the files: balanced sets hold at most half the target of their class and
// half of others, a map added twice gives two equal columns, and runs and saves repeat exactly.
TEST_F(GridsiftMapsTest, BalancedFilesAreHalfTheirClassAndRepeatExactly)
{
    using GridsiftTest::WriteGrid;
    // Class 1 is rare, so its own half is not filled: the set holds fewer cells than the target.
    const auto landUse = [](uint32_t r, uint32_t c)
    {
        // Three cells without data, which must neither count towards the target nor be drawn.
        if (r == 0 && c < 3)
            return -9999.0;
        return (r * 7 + c) % 10 == 0 ? 1.0 : double(2 + (r + c) % 2);
    };
    HxGridsiftFields fields;
    fields.landUseMap = WriteGrid(folder.File("lu.asc"), 20, 20, landUse, -9999.0);
    // Each cell gets its own value, row 3 and column 2 giving 2000.3, so equal columns mean that
    // the same cells were read in the same order.
    const std::string layer = WriteGrid(folder.File("layer.asc"), 20, 20,
                                        [](uint32_t r, uint32_t c) { return r * 0.1 + c * 1000; });
    fields.maps = {layer, layer};
    fields.pctObservations = "20";
    fields.minimumDistance = "0";

    const auto samples = Run(fields);
    ASSERT_EQ(samples.size(), 3u);
    // 397 * 20 / 100 is 79 in whole numbers. Each half is then 39, so a full set holds 78 cells,
    // not 79.
    const std::size_t target = (400 - 3) * 20 / 100; // valid cells times the share
    const double classes[] = {1, 2, 3};
    for (std::size_t k = 0; k < samples.size(); ++k)
    {
        ASSERT_EQ(samples[k].size(), 3u);
        EXPECT_EQ(samples[k][1], samples[k][2]);
        const auto& landUses = samples[k][0];
        // The class a set is made for is told by its index, the classes being in ascending order.
        const auto own = std::count(landUses.begin(), landUses.end(), classes[k]);
        EXPECT_LE(std::size_t(own), target / 2) << k;
        EXPECT_LE(landUses.size() - own, target / 2) << k;
        EXPECT_EQ(std::count(landUses.begin(), landUses.end(), -9999.0), 0);
    }
    EXPECT_LT(samples[0][0].size(), target);
    EXPECT_EQ(samples[1][0].size(), target / 2 * 2);

    const std::string chosen = folder.File("map_samples.csv");
    EXPECT_TRUE(Gridsift::SaveSampleFiles(chosen, samples).empty());
    std::vector<std::string> first;
    for (int k = 0; k < 3; ++k)
        first.push_back(
            LandweaveTest::ReadTextFile(folder.File("map_samples_" + std::to_string(k) + ".csv")));
    EXPECT_EQ(Lines(first[1]).size(), target / 2 * 2);
    // The files were saved without column types, so the expected text is formatted without them as
    // well.
    EXPECT_EQ(first[0], Gridsift::FormatSampleLines(samples[0]));

    // Run makes a new sampler each time, so equal tables show that the draw depends on the fields
    // and maps alone, not on state left from the first run.
    EXPECT_EQ(Run(fields), samples);
    EXPECT_TRUE(Gridsift::SaveSampleFiles(chosen, Run(fields)).empty());
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(LandweaveTest::ReadTextFile(folder.File("map_samples_" + std::to_string(k) + ".csv")),
                  first[k]);
    EXPECT_FALSE(fs::exists(folder.File("map_samples_3.csv")));
}

// A map of single precision reals: its cells are written as the map holds them (638.6), not as the
// double that holds such a value (638.5999755859375); whole numbers stay whole.
TEST_F(GridsiftMapsTest, ValuesAreWrittenAsTheirMapHoldsThem)
{
    using GridsiftTest::WriteGrid;
    HxGridsiftFields fields;
    fields.landUseMap =
        WriteGrid(folder.File("lu.asc"), 8, 8, [](uint32_t r, uint32_t) { return double(r % 2); });
    fields.maps = {WriteGrid(folder.File("height.asc"), 8, 8, [](uint32_t, uint32_t) { return 638.6; })};
    fields.balancedSample = false;
    fields.pctObservations = "50";
    // Done by hand instead of through Run, which returns the tables only, while this test also
    // needs the sampler's column types.
    HxGridsiftValues values;
    ASSERT_EQ(Gridsift::CheckNumberFields(fields, values), "");
    HxGridsift sampler;
    Gridsift::ApplyToSampler(fields, values, sampler);
    sampler.Run();
    ASSERT_EQ(sampler.m_Samples.size(), 2u);
    // The table still holds the widened float, 638.5999755859375; the short form appears only when
    // the file is written with the column's type.
    EXPECT_EQ(sampler.m_Samples[0][1].front(), double(638.6f));
    EXPECT_EQ(sampler.m_ColumnTypes,
              (std::vector<Parcelia::HxSampleValueType>{Parcelia::HxSampleValueType::Double,
                                                        Parcelia::HxSampleValueType::Float}));
    EXPECT_TRUE(
        Gridsift::SaveSampleFiles(folder.File("s.csv"), sampler.m_Samples, sampler.m_ColumnTypes).empty());
    const auto lines = Lines(LandweaveTest::ReadTextFile(folder.File("s_0.csv")));
    // Without this, an empty file would pass the loop below unseen.
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines)
        EXPECT_TRUE(line == "0,638.6" || line == "1,638.6") << line;
}

TEST_F(GridsiftMapsTest, CommonSampleGivesEveryClassTheSameFile)
{
    using GridsiftTest::WriteGrid;
    HxGridsiftFields fields;
    // Rows 0, 4 and 8 hold class 0 and rows 2 and 6 class 2, so the classes have 30 or 20 cells
    // and equal files cannot come from equal classes.
    fields.landUseMap =
        WriteGrid(folder.File("lu.asc"), 10, 10, [](uint32_t r, uint32_t) { return double(r % 4); });
    fields.balancedSample = false;
    fields.pctObservations = "50";
    const auto samples = Run(fields);
    ASSERT_EQ(samples.size(), 4u);
    EXPECT_TRUE(Gridsift::SaveSampleFiles(folder.File("c.csv"), samples).empty());
    const std::string first = LandweaveTest::ReadTextFile(folder.File("c_0.csv"));
    EXPECT_FALSE(first.empty());
    // An empty list of maps: one column, the land use.
    EXPECT_EQ(Lines(first).front().find(','), std::string::npos);
    for (int k = 1; k < 4; ++k)
        EXPECT_EQ(LandweaveTest::ReadTextFile(folder.File("c_" + std::to_string(k) + ".csv")), first);
    // The land-use grid and the four sample files.
    EXPECT_EQ(FilesIn(folder.Path().string()).size(), 5u);
}

TEST_F(GridsiftMapsTest, NothingDrawnWritesNoFileAndRemovesOlderOnes)
{
    using GridsiftTest::WriteGrid;
    HxGridsiftFields fields;
    fields.landUseMap =
        WriteGrid(folder.File("lu.asc"), 6, 6, [](uint32_t r, uint32_t c) { return double((r + c) % 2); });
    const std::string chosen = folder.File("s.csv");
    EXPECT_TRUE(Gridsift::SaveSampleFiles(chosen, Run(fields)).empty());
    EXPECT_TRUE(fs::exists(folder.File("s_0.csv")));
    EXPECT_TRUE(fs::exists(folder.File("s_1.csv")));

    // At 0 percent there is still one table per class, only without cells. Saving needs these
    // empty tables to know which older files to remove.
    fields.pctObservations = "0";
    const auto none = Run(fields);
    ASSERT_EQ(none.size(), 2u);
    EXPECT_TRUE(Gridsift::SaveSampleFiles(chosen, none).empty());
    EXPECT_EQ(FilesIn(folder.Path().string()), (std::vector<std::string>{"lu.asc"}));

    // A land-use map without a class: no table at all.
    HxGridsiftFields empty;
    // Each cell equals the NoData value, so no class is found and the result has no tables, unlike
    // the two empty ones above.
    empty.landUseMap = WriteGrid(
        folder.File("nodata.asc"), 3, 3, [](uint32_t, uint32_t) { return -1.0; }, -1.0);
    EXPECT_TRUE(Run(empty).empty());
}

} // namespace HxGridsiftLogicTests
