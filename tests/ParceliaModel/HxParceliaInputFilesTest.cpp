/*
 * Checks how a set of model values becomes a working folder: text files filled in from templates,
 * plus map copies under the names the allocation program reads. The fixture writes small ASCII
 * grids into one temporary folder and builds a consistent value set from them; a test changes that
 * set, runs the writer into a second folder and looks at the result. Results are compared as text
 * lines, as bytes, by inode number (to tell a kept file from a replaced one) or through the
 * allocation program's own readers. Failures are told apart by exception type, code and message.
 * The tests on raster conversion must initialise the raster drivers before they touch a raster.
 */
#include "ParceliaModel/HxParceliaInputFiles.h"

#include "LandweaveLib/HxException.h"
#include "LandweaveLib/HxRasterMapIO.h"
#include "LandweaveLib/HxSupportedDrivers.h"
#include "LandweaveSDK/HxCommandLineModelWrapperBlock.h"
#include "LandweaveSDK/HxLandweaveSDKException.h"
#include "LandweaveTestSupport.h"

#include "ParceliaError.h"
#include "ParceliaGrid.h"
#include "ParceliaInput.h"
#include "ParceliaRun.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <sys/stat.h>

namespace HxParceliaInputFilesTests
{

namespace fs = boost::filesystem;

using LandweaveLib::File::HxFileName;
using LandweaveTest::ReadTextFile;
using LandweaveTest::TempDir;
using LandweaveTest::WriteTextFile;
using namespace Parcelia;

namespace
{

// The template of an output file is that file's name with ".tpl" added, which the test on a
// missing template relies on. The expected lines in these tests therefore depend on the templates
// in this folder as well as on the writer.
const fs::path TemplateFolder = fs::path(LANDWEAVE_BIN_DIR) / "templates";

// The order here is not the whole writing order: the suitability and area restriction maps are
// copied before lusmatrix.txt is written, as the test on failed copies shows.
const char* const TextFiles[] = {"allow.txt",  "main.1",     "demand.in1",    "neighmat.txt",
                                 "alloc1.reg", "alloc2.reg", "lusmatrix.txt", "lusconv.txt"};

// The lines of a written file without the templates' comment lines.
std::vector<std::string> Lines(const std::string& text)
{
    // Empty lines are dropped too, so the expected lists do not depend on how a template is
    // spaced. A '#' counts only in the first column; a value line with one further on is kept
    // whole.
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
    {
        if (!line.empty() && line[0] != '#')
            lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> FileLines(const fs::path& file)
{
    return Lines(ReadTextFile(file.string()));
}

// The line of `file` that holds the key `key` (the key alone or followed by a blank).
std::string KeyLine(const fs::path& file, const std::string& key)
{
    // The first match wins, so "DEMAND" gives the row of the first year. The blank after the key
    // matters: without it "INIT_LAND_USE_HISTORY" would also match "INIT_LAND_USE_HISTORY_YEARS
    // 5".
    for (const std::string& line : FileLines(file))
    {
        if (line == key || line.compare(0, key.size() + 1, key + " ") == 0)
            return line;
    }
    // A missing key gives a text that no expected line equals, so the comparison in the caller
    // fails and its message names the key.
    return "<no line " + key + ">";
}

// A 6 x 5 Arc/Info ASCII grid whose cells hold `value`, except the top-left one, which holds none.
std::string GridText(const std::string& value)
{
    // The header has to agree with the NRows, NCols, Cellsize and coordinates set in SmallValues.
    // The x coordinate is 0.1 written with 17 significant digits, enough to read back the same
    // double.
    std::string text = "ncols 5\nnrows 6\nxllcorner 0.10000000000000001\nyllcorner 200\ncellsize 100\n"
                       "NODATA_value -9999\n";
    for (int r = 0; r < 6; ++r)
    {
        // Blanks stand between the cells only. For the value "3" the first row is "-9999 3 3 3 3"
        // and the other five are "3 3 3 3 3", so 29 of the 30 cells hold the value.
        for (int c = 0; c < 5; ++c)
            text += (c == 0 ? "" : " ") + ((r == 0 && c == 0) ? std::string("-9999") : value);
        text += "\n";
    }
    return text;
}

// The names in `folder`, sorted.
std::vector<std::string> Names(const fs::path& folder)
{
    std::vector<std::string> names;
    for (fs::directory_iterator entry(folder), end; entry != end; ++entry)
        names.push_back(entry->path().filename().string());
    // A directory iterator gives its entries in no fixed order, so without sorting the comparisons
    // with a fixed list could fail by chance.
    std::sort(names.begin(), names.end());
    return names;
}

// The copy the land-system block makes of its maps.
void CopyMap(const fs::path& source, const fs::path& destination)
{
    // The writer takes its copying step as a callable. Most tests pass this function; the test on
    // repeated conversion wraps it in a lambda that notes the source first.
    HxCommandLineModelWrapperBlockBase::CopyDataFile(source, destination);
}

// A consistent set for 3 land systems, 2 services and 2 suitability maps, its maps in `maps`.
HxParceliaInputValues SmallValues(const fs::path& maps)
{
    // The land system, slope and soil maps hold different values, so a copy put under another
    // one's name shows when contents are compared.
    WriteTextFile((maps / "landsystems.asc").string(), GridText("1"));
    WriteTextFile((maps / "region.asc").string(), GridText("0"));
    WriteTextFile((maps / "slope.asc").string(), GridText("0.25"));
    WriteTextFile((maps / "soil.asc").string(), GridText("3"));
    WriteTextFile((maps / "protected.asc").string(), GridText("0"));

    // The sizes below belong together. Three land systems need three rows in the service,
    // conversion, elasticity, neighbourhood and regression tables; two services need two columns
    // in LUSOrder, LUSConversion and Demand. Change one and the others have to follow, or the
    // writer or the program's readers may refuse the set.
    HxParceliaInputValues values;
    values.InitialLandSystemMap = HxFileName(maps / "landsystems.asc");
    values.LandSystemServices = {HxLandSystemService("Crops"), HxLandSystemService("Wood")};
    values.LandSystems = {"Cropland", "Mosaic", "Forest"};
    values.RegionMap = HxFileName(maps / "region.asc");
    HxMainParceliaSettings& settings = values.MainSettings;
    settings.NRegions = 1;
    settings.MaxIndependentVariables = 20;
    settings.NRows = 6;
    settings.NCols = 5;
    settings.Cellsize = 100;
    // 0.1 has no exact binary form, which makes it a good probe for the number of digits written.
    settings.XllCoordinate = 0.1;
    settings.YllCoordinate = 200;
    settings.IterationMode = 0;
    settings.MaxAvgDiffDemandAllowed = 0.5;
    settings.MaxIndividualDiffDemandAllowed = 1.0;
    settings.StartYear = 2010;
    settings.EndYear = 2013;
    settings.OutputType = 3;
    settings.RegionSpecificRegressionChoice = 0;
    settings.InitLandUseHistory = 1;
    settings.InitLandUseHistoryYears = 5;
    settings.NeighbourhoodCalculationMode = 0;
    settings.StartAge = 5;
    settings.NeighbourhoodFunctionsEnabled = 0;
    settings.LocationSpecificAddition = 0;
    settings.DynamicLusmatrix = 0;
    settings.WriteOutputs = true;
    settings.Seed = 7;
    settings.LusConvMap = "";
    values.SuitabilityLayers.resize(2);
    values.SuitabilityLayers[0].Filename = HxFileName(maps / "slope.asc");
    values.SuitabilityLayers[0].Name = "Slope";
    values.SuitabilityLayers[1].Filename = HxFileName(maps / "soil.asc");
    values.SuitabilityLayers[1].Name = "Soil";
    values.AreaRestrictionLayers.resize(1);
    values.AreaRestrictionLayers[0].Filename = HxFileName(maps / "protected.asc");
    // -1 selects RegionMap; a value from 0 on is an index into ExclusionLayers, which is empty
    // here.
    values.SelectedExclusionLayer = -1;
    values.LUSOrder = {{2.5, 0}, {1, 0.5}, {0, 0.1}};
    values.LUSConversion = {{1, 0}, {0, 1}, {0, 0}};
    values.ElasticityParameters = {0.2, 0.4, 0.8};
    values.ConversionMatrix = {{1, 1, 0}, {1, 1, 1}, {0, 1, 1}};
    values.NeighborhoodWeights = {1, 1, 1};
    values.ContributingLUs = {{0}, {1}, {2}};
    values.Neighborhoods = {{1}, {1}, {1}};
    // A row starts with the constant, followed by one coefficient per suitability layer: {1, -0.5,
    // 0.25} is the constant 1, -0.5 for layer 0 and 0.25 for layer 1.
    values.SuitabilityRegressionParameters = {{-1, 0.5, 0}, {0, 0, 0}, {1, -0.5, 0.25}};
    // One row per year from 2010 to 2013, both included, hence four rows for a span of three
    // years.
    values.Demand = {{70, 10}, {72, 10}, {74, 9}, {75, 9}};
    return values;
}

// Gives a test its own map folder, its own output folder and a value set it may change freely
// before calling Write().
class HxParceliaInputFilesTest : public ::testing::Test
{
protected:
    // The values are built from the path of the map folder, so `maps` has to stay declared before
    // `values`: members are initialised in the order of their declaration, not in that of the
    // initialiser list.
    HxParceliaInputFilesTest() : values(SmallValues(maps.Path())) {}

    // A subfolder that does not exist until something creates it. This lets tests check that the
    // writer makes its folder, and that it makes none when it refuses a value set.
    fs::path Work() const { return work.Path() / "run"; }
    fs::path File(const std::string& name) const { return Work() / name; }
    // Builds a new writer on each call and gives it no memory, so a second call can know about the
    // first only from the files on disk.
    void Write() const { HxParceliaInputFiles(TemplateFolder, Work(), &CopyMap).Write(values); }

    TempDir maps;
    TempDir work;
    HxParceliaInputValues values;
};

// A plain run into a folder that is not there yet: the text files have to appear, and the maps
// have to arrive byte for byte under their new names.
TEST_F(HxParceliaInputFilesTest, WritesEveryFileAndMapIntoANewFolder)
{
    Write();
    for (const char* file : TextFiles)
        EXPECT_TRUE(fs::is_regular_file(File(file))) << file;
    // The suitability and area restriction maps are renamed by their index in the list, the
    // initial map gets the number of the start year, 0, and the region map has a fixed name.
    const std::pair<const char*, const char*> copies[] = {{"slope.asc", "sc1gr0.fil.asc"},
                                                          {"soil.asc", "sc1gr1.fil.asc"},
                                                          {"protected.asc", "arearestr0.fil.asc"},
                                                          {"region.asc", "region.asc"},
                                                          {"landsystems.asc", "cov_all.0.asc"}};
    for (const auto& copy : copies)
        EXPECT_EQ(ReadTextFile((maps.Path() / copy.first).string()), ReadTextFile(File(copy.second).string()))
            << copy.second;
}

// Looks up each key on its own, so the order of the lines in the template does not matter.
TEST_F(HxParceliaInputFilesTest, MainSettingsCarryEveryKeyInItsTextForm)
{
    // The fixture has this set to true. False has to come out as 0, not as a word, and the map
    // name below holds a blank that has to survive.
    values.MainSettings.WriteOutputs = false;
    values.MainSettings.LusConvMap = "lusconv map";
    Write();
    // Some lines come from sizes, not from settings: 3 land systems give N_LAND_USE_TYPES 3 and
    // the numbers 0 1 2, 2 suitability layers give TOTAL_NR_DRIVING_FACTORS 2, and 2 services give
    // N_DEMAND_TYPES 2 and two weights of 1. Doubles carry up to 17 significant digits, so 0.2
    // becomes 0.20000000000000001 while 1.0 is just 1.
    const std::pair<const char*, const char*> lines[] = {
        {"N_LAND_USE_TYPES", "N_LAND_USE_TYPES 3"},
        {"N_REGIONS", "N_REGIONS 1"},
        {"MAX_INDEPENDENT_VARIABLES", "MAX_INDEPENDENT_VARIABLES 20"},
        {"TOTAL_NR_DRIVING_FACTORS", "TOTAL_NR_DRIVING_FACTORS 2"},
        {"N_DEMAND_TYPES", "N_DEMAND_TYPES 2"},
        {"N_ROWS", "N_ROWS 6"},
        {"N_COLS", "N_COLS 5"},
        {"CELLSIZE", "CELLSIZE 100"},
        {"XLL_COORDINATE", "XLL_COORDINATE 0.10000000000000001"},
        {"YLL_COORDINATE", "YLL_COORDINATE 200"},
        {"LU_SYSTEM_TYPES", "LU_SYSTEM_TYPES 0 1 2"},
        {"LU_SYSTEM_ELASTICITY",
         "LU_SYSTEM_ELASTICITY 0.20000000000000001 0.40000000000000002 0.80000000000000004"},
        {"DEMAND_TYPE_WEIGHTS", "DEMAND_TYPE_WEIGHTS 1 1"},
        {"ITERATION_MODE", "ITERATION_MODE 0"},
        {"MAX_AVG_DIFF_DEMAND_ALLOWED", "MAX_AVG_DIFF_DEMAND_ALLOWED 0.5"},
        {"MAX_INDIVIDUAL_DIFF_DEMAND_ALLOWED", "MAX_INDIVIDUAL_DIFF_DEMAND_ALLOWED 1"},
        {"START_YEAR", "START_YEAR 2010"},
        {"END_YEAR", "END_YEAR 2013"},
        {"N_CHANGING_DRIVER_NUMBERS", "N_CHANGING_DRIVER_NUMBERS 0"},
        {"OUTPUT_TYPE", "OUTPUT_TYPE 3"},
        {"REGION_SPECIFIC_REGRESSION_CHOICE", "REGION_SPECIFIC_REGRESSION_CHOICE 0"},
        {"INIT_LAND_USE_HISTORY", "INIT_LAND_USE_HISTORY 1"},
        {"INIT_LAND_USE_HISTORY_YEARS", "INIT_LAND_USE_HISTORY_YEARS 5"},
        {"NEIGHBOURHOOD_CALCULATION_MODE", "NEIGHBOURHOOD_CALCULATION_MODE 0"},
        {"NEIGHBOURHOOD_FUNCTIONS_ENABLED", "NEIGHBOURHOOD_FUNCTIONS_ENABLED 0"},
        {"LOCATION_SPECIFIC_ADDITION", "LOCATION_SPECIFIC_ADDITION 0"},
        {"DYNAMIC_LUSMATRIX", "DYNAMIC_LUSMATRIX 0"},
        {"WRITE_OUTPUTS", "WRITE_OUTPUTS 0"},
        {"SEED", "SEED 7"},
        {"LUS_CONV_MAP", "LUS_CONV_MAP lusconv map"}};
    for (const auto& line : lines)
        EXPECT_EQ(line.second, KeyLine(File("main.1"), line.first));
    // StartAge has no key in any file.
    EXPECT_EQ(std::string::npos, ReadTextFile(File("main.1").string()).find("START_AGE"));
}

TEST_F(HxParceliaInputFilesTest, TablesOfConversionsAndServicesAreWrittenRowByRow)
{
    // The second and third rows probe the number format: a value without an exact binary form, a
    // tiny negative one that needs an exponent, and NaN, which is written as "nan" and not
    // refused.
    values.LUSOrder = {{2.5, 0}, {0.1, -1e-20}, {std::numeric_limits<double>::quiet_NaN(), 1}};
    Write();
    EXPECT_EQ((std::vector<std::string>{"NB 1 1 0", "NB 1 1 1", "NB 0 1 1"}), FileLines(File("allow.txt")));
    EXPECT_EQ((std::vector<std::string>{"LUS 2.5 0", "LUS 0.10000000000000001 -9.9999999999999995e-21",
                                        "LUS nan 1"}),
              FileLines(File("lusmatrix.txt")));
    EXPECT_EQ((std::vector<std::string>{"LUSCONV 1 0", "LUSCONV 0 1", "LUSCONV 0 0"}),
              FileLines(File("lusconv.txt")));
}

// The number of rows follows the start and end year alone, never the length of the demand table.
TEST_F(HxParceliaInputFilesTest, DemandHasOneRowPerYearFromTheStartToTheEndYear)
{
    // `lines` holds the expected beginning of the file; it may be shorter than the file, as in the
    // case of the longest span.
    struct Case
    {
        std::vector<std::vector<double>> demand;
        int startYear, endYear;
        std::vector<std::string> lines;
    };
    // The last case has a span of exactly 1000 years, the most the writer accepts, and ends at the
    // largest int, where a year counter stepping past the end year would overflow.
    const Case cases[] = {
        // Missing years are written as empty rows.
        {{{1, 2}, {3, 4}, {5, 6}},
         2010,
         2015,
         {"N_YEARS 6", "DEMAND 1 2", "DEMAND 3 4", "DEMAND 5 6", "DEMAND", "DEMAND", "DEMAND"}},
        // Rows beyond the end year are dropped; row lengths stay as they are.
        {{{1, 2}, {3}, {5, 6}, {7, 8}}, 2010, 2011, {"N_YEARS 2", "DEMAND 1 2", "DEMAND 3"}},
        {{{0.5, 100}}, 2020, 2020, {"N_YEARS 1", "DEMAND 0.5 100"}},
        // The longest span, at the top of the int range.
        {{{1, 2}}, std::numeric_limits<int>::max() - 1000, std::numeric_limits<int>::max(), {"N_YEARS 1001"}},
    };
    for (const Case& c : cases)
    {
        values.Demand = c.demand;
        values.MainSettings.StartYear = c.startYear;
        values.MainSettings.EndYear = c.endYear;
        Write();
        std::vector<std::string> lines = FileLines(File("demand.in1"));
        // Cuts the file to the length of the expected beginning. Taking the smaller size keeps a
        // file that is too short from being filled up with empty lines.
        lines.resize(std::min(lines.size(), c.lines.size()));
        EXPECT_EQ(c.lines, lines) << c.startYear << "-" << c.endYear;
        // The whole file is the N_YEARS line and one row per year, both ends included: 2010 to
        // 2015 gives 2015 - 2010 + 2 = 7 lines. This catches rows that the cut above hides.
        EXPECT_EQ(static_cast<std::size_t>(c.endYear - c.startYear + 2),
                  FileLines(File("demand.in1")).size());
    }
}

TEST_F(HxParceliaInputFilesTest, NeighbourhoodsGetTheirContributingLandSystemsAndKernel)
{
    // Two neighbourhoods but three contributing lists: the surplus third list is ignored, as the
    // two NEIGHBORHOOD blocks below show.
    values.NeighborhoodWeights = {0.75, 2};
    values.Neighborhoods = {{0.5, 0.25}, {}};
    values.ContributingLUs = {{0, 2}, {1}, {2}};
    Write();
    // The radius is the number of ring weights, and a cell's ring is the larger of its row and
    // column distance from the centre. In the second row the first cell is 1 row and 2 columns
    // away, so it lies in ring 2 and gets 0.25; the cell beside it lies in ring 1 and gets 0.5.
    const std::vector<std::string> expected = {
        "NEIGHBORHOOD_WEIGHT 0.75 2", "NEIGHBORHOOD", "N_CONTRIBUTING 2", "CONTRIBUTING_LUS 0 2", "RADIUS 2",
        "WEIGHT 0.25 0.25 0.25 0.25 0.25", "WEIGHT 0.25 0.5 0.5 0.5 0.25", "WEIGHT 0.25 0.5 1 0.5 0.25",
        "WEIGHT 0.25 0.5 0.5 0.5 0.25", "WEIGHT 0.25 0.25 0.25 0.25 0.25",
        // An empty row is the centre alone.
        "NEIGHBORHOOD", "N_CONTRIBUTING 1", "CONTRIBUTING_LUS 1", "RADIUS 0", "WEIGHT 1"};
    EXPECT_EQ(expected, FileLines(File("neighmat.txt")));
}

// Checks the kernel without any files. Two ring weights give a square of 2 * 2 + 1 = 5 cells a
// side.
TEST(HxParceliaInputFilesKernelTest, RingsAroundTheCentreTakeTheirWeights)
{
    const std::vector<std::vector<double>> kernel = HxParceliaInputFiles::NeighbourhoodKernel({0.5, 0.25});
    ASSERT_EQ(5u, kernel.size());
    int centre = 0, inner = 0, outer = 0;
    for (const std::vector<double>& row : kernel)
    {
        ASSERT_EQ(5u, row.size());
        for (double weight : row)
        {
            // A comparison adds 1 or 0. Comparing doubles with == is exact here, as 1, 0.5 and
            // 0.25 have exact binary forms and are passed on without arithmetic.
            centre += weight == 1.0;
            inner += weight == 0.5;
            outer += weight == 0.25;
        }
    }
    // 1 + 8 + 16 = 25 accounts for each cell of the 5 x 5 square, so no cell can hold another
    // weight.
    EXPECT_EQ(1, centre);
    EXPECT_EQ(8, inner);
    EXPECT_EQ(16, outer);
    // The counts above say nothing about position; this one pins the weight 1 to the middle.
    EXPECT_EQ(1.0, kernel[2][2]);
    EXPECT_EQ((std::vector<std::vector<double>>{{1.0}}), HxParceliaInputFiles::NeighbourhoodKernel({}));
}

TEST_F(HxParceliaInputFilesTest, SuitabilityRegressionsListTheirNonZeroCoefficients)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The longest row below has four coefficients, so the set gets four layers to match; the two
    // new ones repeat the first layer.
    values.SuitabilityLayers.resize(4, values.SuitabilityLayers[0]);
    // Row 0 is the constant 2.5 and the coefficients 0, 1.5, 0, -0.75. The zeros are left out, but
    // the others keep their own index, so the factors are 1 and 3, not 0 and 1. Four rows for
    // three land systems give four blocks: the blocks follow the rows of this table.
    values.SuitabilityRegressionParameters = {{2.5, 0, 1.5, 0, -0.75}, {3}, {3, 0, 0}, {0.1, nan, -0.0}};
    Write();
    const std::vector<std::string> expected = {"REGRESSION", "LU_ID 0", "CONSTANT 2.5", "N_FACTORS 2",
                                               "COEFFICIENT 1.5 FACTOR_NR 1", "COEFFICIENT -0.75 FACTOR_NR 3",
                                               // Without a coefficient other than 0, one zero term.
                                               "REGRESSION", "LU_ID 1", "CONSTANT 3", "N_FACTORS 1",
                                               "COEFFICIENT 0 FACTOR_NR 0", "REGRESSION", "LU_ID 2",
                                               "CONSTANT 3", "N_FACTORS 1", "COEFFICIENT 0 FACTOR_NR 0",
                                               // NaN is not 0; minus zero is.
                                               "REGRESSION", "LU_ID 3", "CONSTANT 0.10000000000000001",
                                               "N_FACTORS 1", "COEFFICIENT nan FACTOR_NR 0"};
    EXPECT_EQ(expected, FileLines(File("alloc1.reg")));
}

TEST_F(HxParceliaInputFilesTest, NeighbourhoodRegressionsFlagTheContributingLandSystems)
{
    // Two neighbourhoods over three land systems. Both the number of blocks and the number of
    // factors have to come out as two, not three: land system 2, though it is in the first list,
    // gets neither.
    values.Neighborhoods = {{1}, {1}};
    values.ContributingLUs = {{0, 2}, {1}};
    Write();
    const std::vector<std::string> expected = {"REGRESSION",
                                               "LU_ID 0",
                                               "CONSTANT 0",
                                               "N_FACTORS 2",
                                               "BETA_VAL 1 COEFFICIENT 0",
                                               "BETA_VAL 0 COEFFICIENT 1",
                                               "REGRESSION",
                                               "LU_ID 1",
                                               "CONSTANT 0",
                                               "N_FACTORS 2",
                                               "BETA_VAL 0 COEFFICIENT 0",
                                               "BETA_VAL 1 COEFFICIENT 1"};
    EXPECT_EQ(expected, FileLines(File("alloc2.reg")));
}

// With an exclusion layer selected, its map takes the place of the region map, under the file name
// it already has.
TEST_F(HxParceliaInputFilesTest, SelectedExclusionLayerIsCopiedUnderItsOwnName)
{
    // Nothing else creates the folder "sub", so the test relies on WriteTextFile to do it.
    WriteTextFile((maps.Path() / "sub" / "excl.asc").string(), GridText("-1"));
    // Layer 0 is left without a file on purpose: only the selected layer needs one.
    values.ExclusionLayers.resize(2);
    values.ExclusionLayers[1].Filename = HxFileName(maps.Path() / "sub" / "excl.asc");
    values.SelectedExclusionLayer = 1;
    EXPECT_EQ("excl.asc", HxParceliaInputFiles::RegionFileName(values));
    Write();
    EXPECT_EQ(GridText("-1"), ReadTextFile(File("excl.asc").string()));
    // The region map must not lie beside the chosen one, as RegionFileName names just one of the
    // two.
    EXPECT_FALSE(fs::exists(File("region.asc")));

    // The name is worked out from the values alone, so it changes back at once, without another
    // writing.
    values.SelectedExclusionLayer = -1;
    EXPECT_EQ("region.asc", HxParceliaInputFiles::RegionFileName(values));
}

TEST_F(HxParceliaInputFilesTest, AreaRestrictionsOfAnEarlierLongerListAreRemoved)
{
    // The set has one area restriction layer, so number 0 is written anew and higher numbers are
    // left over. Number 3 comes after a gap in the files, so the clean-up must not stop at the
    // first number that has none.
    for (const char* stale : {"arearestr0.fil.asc", "arearestr1.fil.asc", "arearestr3.fil.asc"})
        WriteTextFile(File(stale).string(), "stale");
    // Files that only look alike stay.
    for (const char* other : {"arearestr.fil.asc", "arearestr1x.fil.asc", "arearestr1.fil.asc.bak"})
        WriteTextFile(File(other).string(), "other");
    // A folder at a matching name is not a stale map and has to stay.
    fs::create_directories(File("arearestr2.fil.asc"));
    Write();
    EXPECT_EQ(GridText("0"), ReadTextFile(File("arearestr0.fil.asc").string()));
    EXPECT_FALSE(fs::exists(File("arearestr1.fil.asc")));
    EXPECT_FALSE(fs::exists(File("arearestr3.fil.asc")));
    EXPECT_TRUE(fs::is_directory(File("arearestr2.fil.asc")));
    for (const char* other : {"arearestr.fil.asc", "arearestr1x.fil.asc", "arearestr1.fil.asc.bak"})
        EXPECT_TRUE(fs::exists(File(other))) << other;

    // With no layer left, number 0 is stale too.
    values.AreaRestrictionLayers.clear();
    Write();
    EXPECT_FALSE(fs::exists(File("arearestr0.fil.asc")));
}

// The file behind a name: a file that is replaced gets a new one.
ino_t FileNumber(const fs::path& file)
{
    // Inode numbers tell a kept file from a replaced one only if the old file still exists when
    // the new one is made, as when a temporary file is renamed over it. A missing file gives 0, so
    // two missing files count as the same.
    struct stat status;
    return ::stat(file.c_str(), &status) == 0 ? status.st_ino : 0;
}

TEST_F(HxParceliaInputFilesTest, FilesThatHoldTheirBytesAlreadyAreLeftAsTheyAre)
{
    std::vector<std::string> files(std::begin(TextFiles), std::end(TextFiles));
    // Five map copies join the eight text files, so the check covers both ways a file gets into
    // the folder.
    files.insert(files.end(), {"sc1gr0.fil.asc", "sc1gr1.fil.asc", "arearestr0.fil.asc", "region.asc",
                               "cov_all.0.asc"});
    // Takes the inode numbers of the listed files at the moment of the call; two such snapshots
    // show which files were replaced in between.
    auto numbers = [&] {
        std::map<std::string, ino_t> result;
        for (const std::string& file : files)
            result[file] = FileNumber(File(file));
        return result;
    };
    Write();
    const std::map<std::string, ino_t> first = numbers();
    Write();
    EXPECT_EQ(first, numbers());

    // A changed value, a changed map of the same size and a copy changed in the working folder are
    // written again; nothing else is.
    values.Demand[0][0] = 71;
    // "3" becomes "4", so the size stays the same and only a look at the contents can find the
    // change.
    WriteTextFile((maps.Path() / "soil.asc").string(), GridText("4"));
    // Here the source is unchanged and the copy is not, so the writer has to look at the file in
    // the working folder and not just at its source.
    WriteTextFile(File("cov_all.0.asc").string(), GridText("2"));
    const std::map<std::string, ino_t> before = numbers();
    Write();
    const std::map<std::string, ino_t> after = numbers();
    for (const std::string& file : files)
    {
        // Each of the three changes has to reach its own file; for the other ten files the inode
        // number has to stay.
        const bool changed = file == "demand.in1" || file == "sc1gr1.fil.asc" || file == "cov_all.0.asc";
        EXPECT_EQ(changed, before.at(file) != after.at(file)) << file;
    }
    EXPECT_EQ("DEMAND 71 10", KeyLine(File("demand.in1"), "DEMAND"));
    EXPECT_EQ(GridText("4"), ReadTextFile(File("sc1gr1.fil.asc").string()));
    EXPECT_EQ(GridText("1"), ReadTextFile(File("cov_all.0.asc").string()));

    // A file that may not be replaced fails as before, even when it holds the right bytes.
    fs::permissions(File("main.1"), fs::owner_read | fs::group_read | fs::others_read);
    // The bytes of main.1 are right already, so skipping the file would be the easy way out. A
    // rename asks for write permission on the folder, not on the file replaced, so the refusal has
    // to come from a check of the file itself.
    try
    {
        Write();
        ADD_FAILURE() << "a file that may not be replaced was taken as written";
    }
    catch (const HxLandweaveLibException& error)
    {
        // Code 3 stands for a text file that cannot be written; a map that cannot be copied gives
        // code 6.
        EXPECT_EQ(3, error.m_Code);
        EXPECT_NE(std::string::npos, std::string(error.what()).find("main.1")) << error.what();
    }
}

// Maps are compared in pieces: a difference anywhere, also in the last byte of a map that ends on a
// piece's end, makes a new copy.
TEST_F(HxParceliaInputFilesTest, MapCopiesAreComparedToTheirLastByte)
{
    // This map is the only area restriction layer, so its copy is arearestr0.fil.asc. The texts
    // below are plain runs of digits and not grids, which the writer copies as they are.
    const fs::path map = maps.Path() / "protected.asc";
    struct Case
    {
        const char* what;
        std::size_t size;
        std::size_t changedByte; // npos: none
    };
    const std::size_t none = std::string::npos;
    // With pieces of 65536 bytes, two whole pieces are 131072 bytes with the last byte at 131071,
    // and in a file of 65553 bytes the second piece starts at byte 65536.
    const Case cases[] = {{"same, two whole pieces", 2 * 64 * 1024, none},
                          {"same, a piece and a part", 64 * 1024 + 17, none},
                          {"last byte of two whole pieces", 2 * 64 * 1024, 2 * 64 * 1024 - 1},
                          {"first byte of the second piece", 64 * 1024 + 17, 64 * 1024},
                          {"first byte", 1000, 0}};
    for (const Case& c : cases)
    {
        std::string text(c.size, '7');
        WriteTextFile(map.string(), text);
        Write();
        const ino_t copied = FileNumber(File("arearestr0.fil.asc"));
        if (c.changedByte != none)
            text[c.changedByte] = '8';
        // The source is written again even when no byte changes, so a newer file time alone must
        // not lead to a new copy.
        WriteTextFile(map.string(), text);
        Write();
        EXPECT_EQ(c.changedByte != none, FileNumber(File("arearestr0.fil.asc")) != copied) << c.what;
        // Compares with == inside EXPECT_TRUE so that a failure does not print two texts of up to
        // 128 KiB.
        EXPECT_TRUE(text == ReadTextFile(File("arearestr0.fil.asc").string())) << c.what;
    }
}

TEST_F(HxParceliaInputFilesTest, MissingTemplateLeavesOnlyItsFileOut)
{
    TempDir templates;
    // Builds a template folder that lacks exactly one template.
    for (const char* file : TextFiles)
    {
        if (std::string(file) != "lusmatrix.txt")
            LandweaveTest::CopyFile(TemplateFolder / (std::string(file) + ".tpl"),
                                    templates.Path() / (std::string(file) + ".tpl"));
    }
    // The file of an earlier step must not stand in for the one the template cannot give.
    Write();
    // Makes sure there is an old file to remove; otherwise its absence later would prove nothing.
    ASSERT_TRUE(fs::exists(File("lusmatrix.txt")));
    // A missing template is no error for the writer: it returns normally and leaves that one file
    // out.
    HxParceliaInputFiles(templates.Path(), Work(), &CopyMap).Write(values);
    for (const char* file : TextFiles)
        EXPECT_EQ(std::string(file) != "lusmatrix.txt", fs::exists(File(file))) << file;
    // The initial map comes after lusmatrix.txt in the writing order, so its presence shows that
    // the writing went on.
    EXPECT_TRUE(fs::exists(File("cov_all.0.asc")));
}

TEST_F(HxParceliaInputFilesTest, AnInputFileThatCannotBeWrittenEndsTheWritingWithItsReason)
{
    Write();
    // A folder holding a file stands where the demand goes: the rename over it fails.
    fs::remove(File("demand.in1"));
    // The folder must not be empty: POSIX refuses to rename a file onto any folder, but the entry
    // inside also lets the test see that nothing was cleared away to make room.
    fs::create_directories(File("demand.in1") / "kept");
    try
    {
        Write();
        ADD_FAILURE() << "the writing went on";
    }
    catch (const HxLandweaveLibException& error)
    {
        EXPECT_EQ(3, error.m_Code);
        const std::string text = error.what();
        // rfind with position 0 tests only the start of the text, so this asks whether the message
        // begins with these words.
        EXPECT_EQ(0u, text.rfind("Cannot create file '", 0)) << text;
        EXPECT_NE(std::string::npos, text.find("demand.in1")) << text;
        // The expected reason is fetched from the system, so the test does not depend on the
        // platform's wording for EISDIR.
        EXPECT_NE(std::string::npos, text.find(std::system_category().message(EISDIR))) << text;
    }
    // The folder in the way and its content survive the failed writing.
    EXPECT_TRUE(fs::is_directory(File("demand.in1") / "kept"));
}

// A failed copy undoes nothing: files written before it stay, and files due after it are missing.
TEST_F(HxParceliaInputFilesTest, FailedCopyEndsTheWritingAndKeepsTheFilesBeforeIt)
{
    // `written` and `notWritten` pin down the order of the steps, so moving a step in the writer
    // can fail this test even if the messages stay right.
    struct Case
    {
        const char* what;
        std::function<void(HxParceliaInputValues&)> change;
        std::string source, shown, destination;
        std::vector<std::string> written, notWritten;
        std::string reason;
    };
    const fs::path missing = maps.Path() / "missing.asc";
    // The first case breaks the second suitability map, so the first one is already copied but the
    // area restriction is not. The second case breaks the initial map, by which time
    // lusmatrix.txt, lusconv.txt and the region map exist. A file name that was never set is shown
    // as "no_file".
    const Case cases[] = {
        {"missing suitability map",
         [&](HxParceliaInputValues& v) { v.SuitabilityLayers[1].Filename = HxFileName(missing); },
         missing.string(),
         "the map of the suitability layer \"Soil\" (page \"Suitability layers\")",
         "sc1gr1.fil.asc",
         {"allow.txt", "main.1", "demand.in1", "neighmat.txt", "alloc1.reg", "alloc2.reg", "sc1gr0.fil.asc"},
         {"arearestr0.fil.asc", "lusmatrix.txt", "region.asc", "cov_all.0.asc"},
         ": cannot read file '" + missing.string() + "': No such file or directory."},
        {"initial map without file",
         [](HxParceliaInputValues& v) { v.InitialLandSystemMap = HxFileName(); },
         "no_file",
         "the initial land use map (page \"Land use maps\")",
         "cov_all.0.asc",
         {"lusmatrix.txt", "lusconv.txt", "region.asc"},
         {"cov_all.0.asc"},
         ": no file is given for it."},
    };
    // Each case gets a new folder and its own copy of the values, so files or changes from one
    // case cannot decide the next.
    for (const Case& c : cases)
    {
        TempDir folder;
        HxParceliaInputValues changed = values;
        c.change(changed);
        try
        {
            HxParceliaInputFiles(TemplateFolder, folder.Path(), &CopyMap).Write(changed);
            ADD_FAILURE() << c.what << ": no error";
        }
        catch (const HxLandweaveLibException& error)
        {
            EXPECT_EQ(6, error.m_Code) << c.what;
            // The whole message is compared: the source, the description for the user, the full
            // path of the copy and the reason, which brings its own leading colon.
            EXPECT_EQ("Failed copying " + c.source + ", " + c.shown + ", to " +
                          (folder.Path() / c.destination).string() + c.reason,
                      std::string(error.what()))
                << c.what;
        }
        for (const std::string& file : c.written)
            EXPECT_TRUE(fs::exists(folder.Path() / file)) << c.what << ": " << file;
        for (const std::string& file : c.notWritten)
            EXPECT_FALSE(fs::exists(folder.Path() / file)) << c.what << ": " << file;
    }
}

// The program reads Arc/Info ASCII grids: a map in another raster format is handed over converted
// into one (its cells as they are), a converted copy that holds those bytes already is left, and a
// map the raster library cannot write as a grid is refused with the library's reason. A file that
// neither begins as a grid nor is a raster is copied as it is, for the program to judge.
TEST_F(HxParceliaInputFilesTest, MapsThatAreNoAsciiGridsAreHandedOverConverted)
{
    // The drivers have to be there before CopyRasterMap below and before the writer converts a
    // map; they are released at the end of the test.
    LandweaveLib::MapData::HxSupportedDrivers::Init();
    const fs::path tiff = maps.Path() / "soil.tif";
    ASSERT_TRUE(LandweaveLib::MapData::CopyRasterMap(HxFileName(maps.Path() / "soil.asc"), HxFileName(tiff)));
    values.SuitabilityLayers[1].Filename = HxFileName(tiff);
    Write();
    const std::string converted = ReadTextFile(File("sc1gr1.fil.asc").string());
    EXPECT_EQ("ncols", converted.substr(0, 5));
    // Reading the copy with the program's own reader shows more than the "ncols" at its start: the
    // header and the cells have to be usable there too.
    const ParceliaProgram::Grid grid = ParceliaProgram::ReadGrid(File("sc1gr1.fil.asc").string(), "soil");
    EXPECT_EQ(6, grid.header.rows);
    EXPECT_EQ(5, grid.header.cols);
    // The first cell is no data, as in the map.
    EXPECT_TRUE(std::isnan(grid.values[0]));
    // Starts at 1 because cell 0 is the one without data; the other 29 have to hold the soil map's
    // 3.
    for (std::size_t i = 1; i < grid.header.Cells(); ++i)
        EXPECT_EQ(3.0, grid.values[i]) << i;
    // A converted map has to obey the same rule as a copied one: when the folder holds the right
    // bytes already, the file is kept.
    const ino_t written = FileNumber(File("sc1gr1.fil.asc"));
    Write();
    EXPECT_EQ(written, FileNumber(File("sc1gr1.fil.asc")));

    const fs::path twoBands = maps.Path() / "two bands.tif";
    // Needs the gdal_create tool on the path; the test stops here if the command fails. The quotes
    // around the path are needed because the file name holds a blank.
    ASSERT_EQ(0, std::system(("gdal_create -q -of GTiff -ot Byte -outsize 5 6 -bands 2 '" + twoBands.string() + "'").c_str()));
    values.SuitabilityLayers[1].Filename = HxFileName(twoBands);
    try
    {
        Write();
        ADD_FAILURE() << "a map of two bands was handed over";
    }
    catch (const HxLandweaveLibException& error)
    {
        EXPECT_EQ(6, error.m_Code);
        // Only the part the writer puts together is compared word for word. The rest is the raster
        // library's reason, of which just the word "band" is expected.
        const std::string start =
            "Failed copying " + twoBands.string() +
            ", the map of the suitability layer \"Soil\" (page \"Suitability layers\"), to " +
            File("sc1gr1.fil.asc").string() + ": ";
        EXPECT_EQ(start, std::string(error.what()).substr(0, start.size()));
        EXPECT_NE(std::string::npos, std::string(error.what()).find("band")) << error.what();
    }
    // The refused map leaves the earlier converted copy as it was; the writer neither removes nor
    // empties it.
    EXPECT_EQ(converted, ReadTextFile(File("sc1gr1.fil.asc").string()));

    WriteTextFile((maps.Path() / "notes.asc").string(), "not a grid at all\n");
    values.SuitabilityLayers[1].Filename = HxFileName(maps.Path() / "notes.asc");
    Write();
    EXPECT_EQ("not a grid at all\n", ReadTextFile(File("sc1gr1.fil.asc").string()));
    LandweaveLib::MapData::HxSupportedDrivers::Destroy();
}

// A map is converted once while it stays as it was, whichever folder takes it: a folder made per step
// gets a copy of the grid converted before. A map whose bytes change, even under its old time, is
// converted anew; a map that cannot be converted is refused at every writing, never handed over as
// the grid of what it was before.
TEST_F(HxParceliaInputFilesTest, AMapIsConvertedOnceWhileItStaysAsItWasWhicheverFolderTakesIt)
{
    LandweaveLib::MapData::HxSupportedDrivers::Init();
    const fs::path tiff = maps.Path() / "soil.tif";
    ASSERT_TRUE(LandweaveLib::MapData::CopyRasterMap(HxFileName(maps.Path() / "soil.asc"), HxFileName(tiff)));
    values.SuitabilityLayers[1].Filename = HxFileName(tiff);
    // Where each copy of the layer's grid was taken from.
    std::vector<fs::path> sources;
    // Notes the sources for the one layer whose map needs converting, then copies as usual. The
    // other maps would only blur the count.
    const auto copy = [&](const fs::path& source, const fs::path& destination)
    {
        if (destination.filename() == "sc1gr1.fil.asc")
            sources.push_back(source);
        CopyMap(source, destination);
    };
    // Lives outside the writers. Each step builds a new writer, so what one step learned about a
    // map reaches the next only through this object.
    HxParceliaInputFiles::Memory memory;
    const auto writeInto = [&](const std::string& step)
    {
        // Runs before each writing. Further down a map changes while its size and time stay the
        // same, and the next step is expected to notice.
        memory.digests.NewLook();
        // The last argument is the folder for conversions. Here it is also the parent of the step
        // folders, so anything left over from a conversion would show up among their names.
        HxParceliaInputFiles(TemplateFolder, work.Path() / step, copy, &memory, work.Path()).Write(values);
    };
    // A grid converted just now lies in a folder of its own in the conversion folder.
    const auto convertedNow = [&](const fs::path& source)
    {
        // Matches paths of the form <conversion folder>/<some folder>/map.asc. A grid taken from a
        // step folder has another file name and does not match.
        return source.parent_path().parent_path() == work.Path() && source.filename() == "map.asc";
    };
    const auto cells = [&](const std::string& step)
    {
        // Takes the second cell, as the first holds no data; one cell is enough because the others
        // share its value.
        return ParceliaProgram::ReadGrid((work.Path() / step / "sc1gr1.fil.asc").string(), "soil").values[1];
    };

    for (const std::string step : {"1", "2", "3"})
        writeInto(step);
    // An assertion that ends the test, since the lines below index into the list.
    ASSERT_EQ(3u, sources.size());
    EXPECT_TRUE(convertedNow(sources[0])) << sources[0];
    // Steps 2 and 3 both take the grid from step 1, where the converted map first landed, and not
    // from the step just before them.
    EXPECT_EQ(work.Path() / "1" / "sc1gr1.fil.asc", sources[1]);
    EXPECT_EQ(work.Path() / "1" / "sc1gr1.fil.asc", sources[2]);
    EXPECT_EQ(3.0, cells("3"));
    writeInto("3");
    // Step 3 holds the right bytes already, so writing into it again makes no copy at all.
    EXPECT_EQ(3u, sources.size());
    // Only the step folders are left: the folder made for the conversion is gone again.
    EXPECT_EQ((std::vector<std::string>{"1", "2", "3"}), Names(work.Path()));

    // Other cells in the same number of bytes, the file's modification time put back.
    const fs::path other = maps.Path() / "other.tif";
    WriteTextFile((maps.Path() / "other.asc").string(), GridText("7"));
    ASSERT_TRUE(
        LandweaveLib::MapData::CopyRasterMap(HxFileName(maps.Path() / "other.asc"), HxFileName(other)));
    // A precondition of the check below: were the sizes different, the size alone would give the
    // change away.
    ASSERT_EQ(fs::file_size(tiff), fs::file_size(other));
    const std::time_t time = fs::last_write_time(tiff);
    // Overwrites the map's contents at the same path and then puts its time back, so path, size
    // and time all match the map converted before.
    WriteTextFile(tiff.string(), ReadTextFile(other.string()));
    fs::last_write_time(tiff, time);
    writeInto("4");
    // Three copies came before; the fourth has to be a new conversion, and step 5 then reuses the
    // grid of step 4.
    ASSERT_EQ(4u, sources.size());
    EXPECT_TRUE(convertedNow(sources[3])) << sources[3];
    EXPECT_EQ(7.0, cells("4"));
    writeInto("5");
    EXPECT_EQ(work.Path() / "4" / "sc1gr1.fil.asc", sources.at(4));
    EXPECT_EQ(7.0, cells("5"));

    ASSERT_EQ(
        0, std::system(
               ("gdal_create -q -of GTiff -ot Byte -outsize 5 6 -bands 2 '" + tiff.string() + "'").c_str()));
    // Step 5 holds a good grid from before and step 6 is new. Writing into 6 twice shows that a
    // refused conversion is not remembered as a finished one.
    for (const std::string step : {"5", "6", "6"})
    {
        EXPECT_THROW(writeInto(step), HxLandweaveLibException) << step;
        EXPECT_FALSE(fs::exists(work.Path() / "6" / "sc1gr1.fil.asc")) << step;
    }
    // The refused writing into step 5 leaves the grid it had.
    EXPECT_EQ(7.0, cells("5"));
    // Folder 6 exists because the text files are written before the map fails. No conversion
    // folder is left behind by the failed attempts either.
    EXPECT_EQ((std::vector<std::string>{"1", "2", "3", "4", "5", "6"}), Names(work.Path()));
    LandweaveLib::MapData::HxSupportedDrivers::Destroy();
}

// A map that cannot be handed over is named as the user knows it: the file they gave, the layer by
// its name (or, without one, by its place in the list) and the page that shows it, then the copy.
TEST_F(HxParceliaInputFilesTest, AMapThatCannotBeHandedOverIsNamedByItsLayerAndPage)
{
    const fs::path missing = maps.Path() / "missing.asc";
    const std::string reason = "cannot read file '" + missing.string() + "': No such file or directory.";
    fs::create_directories(maps.Path() / "a folder.asc");
    struct Case
    {
        std::function<void(HxParceliaInputValues&)> change;
        std::string given, shown, copy, reason;
    };
    // An unnamed layer is counted from 1 for the user, so index 1 is shown as layer 2, while the
    // copy keeps the index in its name, sc1gr1.
    const Case cases[] = {
        {[&](HxParceliaInputValues& v) { v.SuitabilityLayers[0].Filename = HxFileName(missing); },
         missing.string(), "the map of the suitability layer \"Slope\" (page \"Suitability layers\")",
         "sc1gr0.fil.asc", reason},
        {[&](HxParceliaInputValues& v)
         {
             v.SuitabilityLayers[1].Filename = HxFileName(missing);
             v.SuitabilityLayers[1].Name.clear();
         },
         missing.string(), "the map of the unnamed suitability layer 2 (page \"Suitability layers\")",
         "sc1gr1.fil.asc", reason},
        {[&](HxParceliaInputValues& v)
         {
             v.SuitabilityLayers[1].Filename = HxFileName(maps.Path() / "a folder.asc");
             // Control characters in a layer name are shown as escapes such as \x1b in the
             // message, so that printing it cannot steer a terminal.
             v.SuitabilityLayers[1].Name = "Soil\x1b]0;x\x07";
         },
         (maps.Path() / "a folder.asc").string(),
         "the map of the suitability layer \"Soil\\x1b]0;x\\x07\" (page \"Suitability layers\")",
         "sc1gr1.fil.asc", "'" + (maps.Path() / "a folder.asc").string() + "' is not a regular file."},
        {[&](HxParceliaInputValues& v)
         {
             v.AreaRestrictionLayers[0].Filename = HxFileName(missing);
             v.AreaRestrictionLayers[0].Name = "Nature reserve";
         },
         missing.string(),
         "the map of the area restriction layer \"Nature reserve\" (page \"Area restriction layers\")",
         "arearestr0.fil.asc", reason},
        {[&](HxParceliaInputValues& v)
         {
             // The layer sits at index 1 and is selected, so its map is copied under its own name,
             // missing.asc, instead of region.asc.
             v.ExclusionLayers.resize(2);
             v.ExclusionLayers[1].Filename = HxFileName(missing);
             v.ExclusionLayers[1].Name = "Wetlands";
             v.SelectedExclusionLayer = 1;
         },
         missing.string(), "the map of the exclusion layer \"Wetlands\" (page \"Exclusion layers\")",
         "missing.asc", reason},
        {[&](HxParceliaInputValues& v) { v.RegionMap = HxFileName(missing); }, missing.string(),
         "the normal region map (page \"Exclusion layers\")", "region.asc", reason},
        {[&](HxParceliaInputValues& v) { v.InitialLandSystemMap = HxFileName(missing); }, missing.string(),
         "the initial land use map (page \"Land use maps\")", "cov_all.0.asc", reason},
    };
    for (const Case& c : cases)
    {
        // Adds the layer's description to any failure in the block, which tells the cases apart.
        SCOPED_TRACE(c.shown);
        // The values start afresh for each case, but the working folder is shared and keeps files
        // of earlier cases; only the messages are checked here.
        HxParceliaInputValues changed = values;
        c.change(changed);
        try
        {
            HxParceliaInputFiles(TemplateFolder, Work(), &CopyMap).Write(changed);
            ADD_FAILURE() << "no error";
        }
        catch (const HxLandweaveLibException& error)
        {
            EXPECT_EQ(6, error.m_Code);
            EXPECT_EQ("Failed copying " + c.given + ", " + c.shown + ", to " + File(c.copy).string() + ": " +
                          c.reason,
                      std::string(error.what()));
        }
    }
}

// A set that breaks a rule gives an HxLandweaveSDKException with code 1013, not the library
// exception used for failed files and copies.
TEST_F(HxParceliaInputFilesTest, ParameterSetsTheProgramCannotBeGivenAreModelErrors)
{
    struct Case
    {
        std::function<void(HxParceliaInputValues&)> change;
        std::string message;
    };
    // 2010 to 3011 is 1001 years, one more than allowed. ContributingLUs needs at least as many
    // rows as there are neighbourhoods, three in the fixture; more are accepted. A regression row
    // needs at least its constant.
    const Case cases[] = {
        {[](HxParceliaInputValues& v) { v.MainSettings.EndYear = 2009; },
         "MainSettings has the end year 2009, but should have an end year from its start year 2010 on."},
        // Years at the ends of the int range: their span does not fit an int.
        {[](HxParceliaInputValues& v)
         {
             // The span is 2147483647 + 2147483648 = 4294967295 years, so it has to be worked out
             // in a type wider than int.
             v.MainSettings.StartYear = std::numeric_limits<int>::min();
             v.MainSettings.EndYear = std::numeric_limits<int>::max();
         },
         "MainSettings has the start year -2147483648 and the end year 2147483647, 4294967295 years apart, "
         "but should have at most 1000 years from start to end."},
        {[](HxParceliaInputValues& v)
         {
             // The order of the two years is checked before the span, so this case gets the
             // message on the end year and not the one on the span.
             v.MainSettings.StartYear = std::numeric_limits<int>::max();
             v.MainSettings.EndYear = std::numeric_limits<int>::min();
         },
         "MainSettings has the end year -2147483648, but should have an end year from its start year "
         "2147483647 on."},
        {[](HxParceliaInputValues& v) { v.MainSettings.EndYear = 3011; },
         "MainSettings has the start year 2010 and the end year 3011, 1001 years apart, but should have at "
         "most 1000 years from start to end."},
        {[](HxParceliaInputValues& v) {
             v.ContributingLUs = {{0}, {1}};
         },
         "ContributingLUs has 2 neighbourhoods, but should have at least 3."},
        {[](HxParceliaInputValues& v) { v.SuitabilityRegressionParameters[1].clear(); },
         "SuitabilityRegressionParameters[1] has 0 regression parameters, but should have at least 1."},
        {[](HxParceliaInputValues& v) { v.SelectedExclusionLayer = 0; },
         "SelectedExclusionLayer has the value 0, but should be -1 (the region map) or the index of one of "
         "the 0 "
         "ExclusionLayers."},
        {[](HxParceliaInputValues& v)
         {
             v.ExclusionLayers.resize(1);
             v.SelectedExclusionLayer = 0;
         },
         "ExclusionLayers[0] has the map '-', which does not name a file."},
    };
    for (const Case& c : cases)
    {
        HxParceliaInputValues changed = values;
        c.change(changed);
        try
        {
            HxParceliaInputFiles(TemplateFolder, Work(), &CopyMap).Write(changed);
            ADD_FAILURE() << c.message << ": no error";
        }
        catch (const HxLandweaveSDKException& error)
        {
            EXPECT_EQ(1013, error.m_Code);
            EXPECT_EQ(c.message, std::string(error.what()));
        }
        // Clears the folder after each case; the check after the loop that no folder exists
        // depends on it.
        fs::remove_all(Work());
    }
    // Nothing is written for a set that fails.
    values.MainSettings.EndYear = 2000;
    // The values are checked before anything is created: after the refusal not even the working
    // folder exists.
    EXPECT_THROW(Write(), HxLandweaveSDKException);
    EXPECT_FALSE(fs::exists(Work()));
    // Nor without a working folder.
    values.MainSettings.EndYear = 2013;
    EXPECT_THROW(HxParceliaInputFiles(TemplateFolder, fs::path(), &CopyMap).Write(values),
                 HxLandweaveSDKException);
}

// The files the writer produces from the installed templates are the files the allocation program
// reads: every value arrives, doubles bit for bit, and the program allocates from them.
TEST_F(HxParceliaInputFilesTest, AllocationProgramReadsWhatTheWriterWrites)
{
    // 0.1, 1/3 and 1/7 have no exact binary form, so too few digits in the files would show as a
    // different double.
    values.MainSettings.XllCoordinate = 0.1;
    values.MainSettings.MaxAvgDiffDemandAllowed = 1.0 / 3.0;
    values.MainSettings.NeighbourhoodFunctionsEnabled = 1;
    values.ElasticityParameters = {0.1, 1.0 / 7.0, 0.3};
    // Three shapes of neighbourhood: one ring, two rings and the centre alone, which make kernels
    // of 9, 25 and 1 cells.
    values.Neighborhoods = {{0.5}, {0.5, 0.25}, {}};
    values.ContributingLUs = {{0}, {1, 2}, {2}};
    Write();

    using namespace ParceliaProgram;
    // The main settings come first, because the other readers take them as an argument.
    const MainSettings main = ReadMainSettings(ReadTextFile(File("main.1").string()), "main.1");
    EXPECT_EQ(3, main.landSystems);
    EXPECT_EQ(2, main.services);
    EXPECT_EQ(2, main.drivingFactors);
    EXPECT_EQ(6, main.rows);
    EXPECT_EQ(5, main.cols);
    // An exact comparison on purpose: the double has to come back with the same value, not just
    // close to it.
    EXPECT_EQ(0.1, main.xll);
    EXPECT_EQ(1.0 / 3.0, main.maxAverageDeviation);
    EXPECT_EQ(values.ElasticityParameters, main.elasticities);
    EXPECT_EQ(7, main.seed);
    EXPECT_EQ(values.Demand, ReadDemand(ReadTextFile(File("demand.in1").string()), "demand.in1", main));
    EXPECT_EQ(values.ConversionMatrix,
              ReadConversionMatrix(ReadTextFile(File("allow.txt").string()), "allow.txt", main));
    EXPECT_EQ(values.LUSOrder,
              ReadServiceMatrix(ReadTextFile(File("lusmatrix.txt").string()), "lusmatrix.txt", main));
    const std::vector<Regression> regressions =
        ReadSuitabilityRegressions(ReadTextFile(File("alloc1.reg").string()), "alloc1.reg", main);
    ASSERT_EQ(3u, regressions.size());
    EXPECT_EQ(-1.0, regressions[0].constant);
    // The row {1, -0.5, 0.25} comes back as the constant 1 and the terms (0, -0.5) and (1, 0.25);
    // the factor number is the column after the constant.
    EXPECT_EQ((std::vector<std::pair<int, double>>{{0, -0.5}, {1, 0.25}}), regressions[2].terms);
    const NeighbourhoodSettings neighbourhoods =
        ReadNeighbourhoods(ReadTextFile(File("neighmat.txt").string()), "neighmat.txt", main);
    ASSERT_EQ(3u, neighbourhoods.neighbourhoods.size());
    EXPECT_EQ(2, neighbourhoods.neighbourhoods[1].radius);
    EXPECT_EQ((std::vector<int>{1, 2}), neighbourhoods.neighbourhoods[1].contributing);
    // Two ring weights mean radius 2, and the reader keeps the 5 x 5 kernel as one flat list of 25
    // weights.
    EXPECT_EQ(25u, neighbourhoods.neighbourhoods[1].kernel.size());
    EXPECT_EQ(3u,
              ReadNeighbourhoodRegressions(ReadTextFile(File("alloc2.reg").string()), "alloc2.reg", main, 3)
                  .size());

    // Collects what the program reports while it runs, so a failed run can show how far it got.
    std::ostringstream progress;
    ASSERT_NO_THROW(RunAllocation(Work().string(), "demand.in1", "region.asc", progress)) << progress.str();
    // cov_all.0.asc is the map of the start year, 2010; the years 2011 to 2013 give the results 1
    // to 3.
    for (int year = 1; year <= 3; ++year)
    {
        const Grid result =
            ReadGrid((Work() / ("cov_all." + std::to_string(year) + ".asc")).string(), "result");
        EXPECT_EQ(6, result.header.rows);
        // The cell without data in the initial map has none in the results either.
        EXPECT_TRUE(Grid::IsNoData(result.values[0]));
    }
}

// What every regular file in `folder` holds, by name.
std::map<std::string, std::string> Contents(const fs::path& folder)
{
    std::map<std::string, std::string> contents;
    for (fs::directory_iterator entry(folder), end; entry != end; ++entry)
    {
        // symlink_status looks at the entry itself. A link is therefore left out even when it
        // names a regular file, so a link that was not replaced shows as a missing name.
        if (fs::is_regular_file(entry->symlink_status()))
            contents[entry->path().filename().string()] = ReadTextFile(entry->path().string());
    }
    return contents;
}

// Links planted in the working folder at the names of input files, of map copies and of a result
// map's temporary file are replaced, never written through: the files they name stay as they were,
// and the program's maps are those of a run without them.
TEST_F(HxParceliaInputFilesTest, LinksPlantedInTheWorkingFolderAreReplacedNeverWrittenThrough)
{
    // A run without links gives the contents to compare with later.
    Write();
    std::ostringstream progress;
    ASSERT_NO_THROW(ParceliaProgram::RunAllocation(Work().string(), "demand.in1", "region.asc", progress));
    const std::map<std::string, std::string> withoutLinks = Contents(Work());

    // Starts again from an empty folder, so that the links are the only thing already there when
    // the writer runs.
    fs::remove_all(Work());
    fs::create_directories(Work());
    WriteTextFile((maps.Path() / "notes.txt").string(), "the user's notes\n");
    // A file that holds exactly what the writer writes is not taken as written when a link names it.
    WriteTextFile((maps.Path() / "demand.txt").string(), withoutLinks.at("demand.in1"));
    // Taken after the two extra files are made, so a change to either of them shows as well.
    const std::map<std::string, std::string> project = Contents(maps.Path());
    struct Planted
    {
        const char* name;
        fs::path target;
    };
    // Each link names a file whose change would be noticed. absent.asc does not exist, so writing
    // through that link would create it. The last two names belong to the program's results, not
    // to the writer's input files.
    const Planted planted[] = {
        {"main.1", maps.Path() / "notes.txt"},
        {"demand.in1", maps.Path() / "demand.txt"},
        {"region.asc", maps.Path() / "landsystems.asc"},
        {"sc1gr0.fil.asc", maps.Path() / "slope.asc"},
        {"arearestr0.fil.asc", maps.Path() / "region.asc"},
        {"cov_all.0.asc", maps.Path() / "absent.asc"},
        {"cov_all.1.asc.tmp", maps.Path() / "region.asc"},
        {"cov_all.2.asc", maps.Path() / "soil.asc"},
    };
    for (const Planted& link : planted)
        fs::create_symlink(link.target, File(link.name));

    Write();
    // Compared once before the program runs and once after, so a failure shows whether the writer
    // or the program wrote through a link.
    EXPECT_EQ(project, Contents(maps.Path()));
    progress.str("");
    ASSERT_NO_THROW(ParceliaProgram::RunAllocation(Work().string(), "demand.in1", "region.asc", progress));
    EXPECT_EQ(project, Contents(maps.Path())) << "the files the links name stay as they were";
    // Asks for the entry itself, so a link left at that name would count as well.
    EXPECT_FALSE(fs::exists(fs::symlink_status(maps.Path() / "absent.asc")));
    // Every input file and map is a file of its own holding what it holds without the links; only
    // the link at a name that nothing writes stays.
    EXPECT_EQ(withoutLinks, Contents(Work()));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(File("cov_all.1.asc.tmp"))));
}

} // namespace

} // namespace HxParceliaInputFilesTests
