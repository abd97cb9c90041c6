/*
 * Checks the readers of the text input files by round trips and by refusals. For a round trip the
 * fixture expands a set of inputs through the installed templates into a temporary folder, and the
 * test reads the files back and compares them with the inputs. The main settings are read first,
 * because the other readers check their counts and codes against them. Refusal tests edit a good
 * file or write a short one, then compare the error code and the message, which names the file
 * and, where there is one, the line.
 */
#include "ParceliaInput.h"
#include "ParceliaTestSupport.h"

#include "LandweaveTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ParceliaProgram;
using ParceliaProgram::Testing::InputSet;
using ParceliaTest::CatchFailure;
using ParceliaTest::ReadFile;
using ParceliaTest::ReplaceLine;

namespace
{

/// The input files of an input set, expanded from the installed templates.
class ParceliaInputFiles : public testing::Test
{
protected:
    // Writes the files from the inputs as they stand, so a test has to finish changing its inputs
    // before this call. Text then reads what is on disk.
    void Expand(const InputSet& inputs)
    {
        inputs.Write(ParceliaTest::TemplateFolder(), m_Dir.Path().string());
    }
    std::string Text(const std::string& file) const { return ReadFile(m_Dir.File(file)); }

    // googletest builds a new fixture object for each test, so each one starts with its own
    // folder.
    LandweaveTest::TempDir m_Dir;
};

} // namespace

TEST_F(ParceliaInputFiles, MainSettingsReadBackFromTheTemplate)
{
    InputSet inputs = ParceliaTest::SmallInputs();
    inputs.cellsize = 100;
    // 0.1 has no exact binary form. Seventeen significant digits, 0.10000000000000001, read back
    // as the same double, so the check on main.xll can ask for exact equality.
    inputs.xll = 0.1;
    inputs.yll = -250.5;
    inputs.elasticities = {0.25, 1, 0.5};
    inputs.iterationMode = 1;
    inputs.maxAverageDeviation = 2.5;
    inputs.maxIndividualDeviation = 4;
    inputs.neighbourhoodFunctionsEnabled = 1;
    inputs.writeOutputs = false;
    inputs.seed = -17;
    // The blank in the name shows that a text value runs to the end of its line and does not stop
    // at the first blank.
    inputs.lusConvMap = "conv map.asc";
    Expand(inputs);
    const std::string text = Text("main.1");
    // The numbers are in the block's forms: 17 significant digits, booleans as 0 and 1.
    EXPECT_NE(text.find("\nCELLSIZE 100\n"), std::string::npos);
    // The line breaks on both sides make the search match a whole line, so neither a longer key
    // nor extra digits would pass.
    EXPECT_NE(text.find("\nXLL_COORDINATE 0.10000000000000001\n"), std::string::npos);
    EXPECT_NE(text.find("\nLU_SYSTEM_TYPES 0 1 2\n"), std::string::npos);
    EXPECT_NE(text.find("\nWRITE_OUTPUTS 0\n"), std::string::npos);

    const MainSettings main = ReadMainSettings(text, "main.1");
    EXPECT_EQ(main.landSystems, 3);
    EXPECT_EQ(main.services, 2);
    EXPECT_EQ(main.drivingFactors, 2);
    EXPECT_EQ(main.rows, 12);
    EXPECT_EQ(main.cols, 10);
    EXPECT_EQ(main.cellsize, 100);
    EXPECT_EQ(main.xll, 0.1);
    EXPECT_EQ(main.yll, -250.5);
    EXPECT_EQ(main.elasticities, (std::vector<double>{0.25, 1, 0.5}));
    EXPECT_EQ(main.demandWeights, (std::vector<double>{1, 1}));
    EXPECT_EQ(main.iterationMode, 1);
    EXPECT_EQ(main.maxAverageDeviation, 2.5);
    EXPECT_EQ(main.maxIndividualDeviation, 4);
    EXPECT_EQ(main.startYear, 2010);
    EXPECT_EQ(main.endYear, 2014);
    // Years counts the steps from 2010 to 2014, four, whereas the demand file has a row for each
    // of the five years.
    EXPECT_EQ(main.Years(), 4);
    EXPECT_EQ(main.neighbourhoodFunctionsEnabled, 1);
    EXPECT_FALSE(main.writeOutputs);
    EXPECT_EQ(main.seed, -17);
    EXPECT_EQ(main.lusConvMap, "conv map.asc");
}

TEST_F(ParceliaInputFiles, TablesAndDemandReadBackFromTheTemplates)
{
    InputSet inputs = ParceliaTest::SmallInputs();
    // Not symmetric: row 1 forbids code 2 while row 2 allows code 1, so a reader that swapped rows
    // and columns would fail the comparison.
    inputs.conversionMatrix = {{1, 0, 1}, {0, 1, 0}, {1, 1, 1}};
    // One row per land system and one column per service. Fractions are allowed here; the
    // conversion table below takes whole numbers, negative ones included.
    inputs.lusOrder = {{0.5, 0}, {1, 2}, {0, 3.25}};
    inputs.lusConversion = {{0, 1}, {-1, 0}, {2, 2}};
    // Three rows for five years: the block adds two empty rows.
    inputs.demand = {{10, 20}, {11, 19}, {12.5, 18}};
    Expand(inputs);
    // Takes the text from the first NB line to the end, which also fixes that nothing follows the
    // rows. Without such a line npos + 1 wraps to 0, and the whole file is compared and fails.
    EXPECT_EQ(Text("allow.txt").substr(Text("allow.txt").find("\nNB") + 1), "NB 1 0 1\nNB 0 1 0\nNB 1 1 1\n");
    EXPECT_NE(
        Text("demand.in1").find("N_YEARS 5\nDEMAND 10 20\nDEMAND 11 19\nDEMAND 12.5 18\nDEMAND\nDEMAND\n"),
        std::string::npos);

    const MainSettings main = ReadMainSettings(Text("main.1"), "main.1");
    EXPECT_EQ(ReadConversionMatrix(Text("allow.txt"), "allow.txt", main), inputs.conversionMatrix);
    EXPECT_EQ(ReadServiceMatrix(Text("lusmatrix.txt"), "lusmatrix.txt", main), inputs.lusOrder);
    EXPECT_EQ(ReadServiceConversion(Text("lusconv.txt"), "lusconv.txt", main), inputs.lusConversion);
    const auto demand = ReadDemand(Text("demand.in1"), "demand.in1", main);
    ASSERT_EQ(demand.size(), 5u);
    EXPECT_EQ(demand[2], (std::vector<double>{12.5, 18}));
    // A row without numbers stays an empty vector and does not become zeros, because 0 is a valid
    // demand in its own right.
    EXPECT_TRUE(demand[3].empty());
    EXPECT_TRUE(demand[4].empty());
}

TEST_F(ParceliaInputFiles, RegressionsReadBackFromTheTemplates)
{
    InputSet inputs = ParceliaTest::SmallInputs();
    // Repeats the first map up to four factors, to fit regression rows of five numbers: the
    // constant, then one coefficient per factor.
    inputs.factors.resize(4, inputs.factors[0]);
    // Coefficients of 0 are left out of the file: the first row keeps factors 1 and 3, so its
    // N_FACTORS is 2. The second row has none left and is written with the single line COEFFICIENT
    // 0 FACTOR_NR 0, which the reader drops again.
    inputs.regression = {{2.5, 0, 1.5, 0, -0.75}, {3, 0, 0, 0, 0}, {-1, 0.5, 0, 0, 0}};
    inputs.contributingLUs = {{0, 2}, {1}};
    Expand(inputs);
    EXPECT_NE(Text("alloc1.reg")
                  .find("REGRESSION\nLU_ID 0\nCONSTANT 2.5\nN_FACTORS 2\n"
                        "COEFFICIENT 1.5 FACTOR_NR 1\nCOEFFICIENT -0.75 FACTOR_NR 3\n"
                        "REGRESSION\nLU_ID 1\nCONSTANT 3\nN_FACTORS 1\nCOEFFICIENT 0 FACTOR_NR 0\n"),
              std::string::npos)
        << Text("alloc1.reg");

    const MainSettings main = ReadMainSettings(Text("main.1"), "main.1");
    const auto suitability = ReadSuitabilityRegressions(Text("alloc1.reg"), "alloc1.reg", main);
    ASSERT_EQ(suitability.size(), 3u);
    EXPECT_EQ(suitability[0].constant, 2.5);
    // The file gives the coefficient before the factor number; a term holds them the other way
    // round, number first.
    EXPECT_EQ(suitability[0].terms, (std::vector<std::pair<int, double>>{{1, 1.5}, {3, -0.75}}));
    EXPECT_EQ(suitability[1].constant, 3);
    EXPECT_TRUE(suitability[1].terms.empty());
    EXPECT_EQ(suitability[2].terms, (std::vector<std::pair<int, double>>{{0, 0.5}}));

    // The 2 is the number of neighbourhoods set through contributingLUs. It bounds the numbers
    // that a term may name, as the count of driving factors does in the suitability file.
    const auto neighbourhood = ReadNeighbourhoodRegressions(Text("alloc2.reg"), "alloc2.reg", main, 2);
    ASSERT_EQ(neighbourhood.size(), 3u);
    EXPECT_EQ(neighbourhood[0].terms, (std::vector<std::pair<int, double>>{{0, 1}}));
    EXPECT_EQ(neighbourhood[1].terms, (std::vector<std::pair<int, double>>{{1, 1}}));
    // A land system may go without a neighbourhood regression, whereas a missing suitability
    // regression is refused.
    EXPECT_FALSE(neighbourhood[2].present);
}

TEST_F(ParceliaInputFiles, NeighbourhoodKernelReadsBackFromTheTemplate)
{
    InputSet inputs = ParceliaTest::SmallInputs();
    // Each list holds the weights of the rings around a cell, from the inside out; the centre
    // weighs 1 without being listed. Two rings give radius 2 and a kernel of side 5, and an empty
    // list leaves the centre alone.
    inputs.neighborhoods = {{0.5, 0.25}, {}, {1}};
    inputs.contributingLUs = {{0, 2}, {1}, {}};
    inputs.neighborhoodWeights = {2, 1, 0.5};
    Expand(inputs);
    const MainSettings main = ReadMainSettings(Text("main.1"), "main.1");
    const NeighbourhoodSettings settings = ReadNeighbourhoods(Text("neighmat.txt"), "neighmat.txt", main);
    EXPECT_EQ(settings.weights, (std::vector<double>{2, 1, 0.5}));
    ASSERT_EQ(settings.neighbourhoods.size(), 3u);
    const Neighbourhood& first = settings.neighbourhoods[0];
    EXPECT_EQ(first.contributing, (std::vector<int>{0, 2}));
    EXPECT_EQ(first.radius, 2);
    ASSERT_EQ(first.kernel.size(), 25u);
    // The kernel is stored row by row, index = row * 5 + column. 12 is the centre (2, 2); 6 and 18
    // are the diagonal neighbours (1, 1) and (3, 3) in ring 1; 0 and 14 are (0, 0) and (2, 4) in
    // ring 2. The ring is thus the larger of the row and column distances, so rings are square.
    EXPECT_EQ(first.kernel[12], 1.0);
    EXPECT_EQ(first.kernel[6], 0.5);
    EXPECT_EQ(first.kernel[18], 0.5);
    EXPECT_EQ(first.kernel[0], 0.25);
    EXPECT_EQ(first.kernel[14], 0.25);
    EXPECT_EQ(settings.neighbourhoods[1].radius, 0);
    EXPECT_EQ(settings.neighbourhoods[1].kernel, std::vector<double>{1.0});
    EXPECT_TRUE(settings.neighbourhoods[2].contributing.empty());
}

TEST_F(ParceliaInputFiles, RadiusOfAVeryWideMapStillNeedsItsWholeKernel)
{
    // A map may be up to 2147483647 cells wide, and so may a radius; the side 2 RADIUS + 1 of the
    // kernel must not wrap to a negative count that lets the neighbourhood read without WEIGHT rows.
    Expand(ParceliaTest::SmallInputs());
    // The width changes in the settings text alone; no map of that size is made.
    const MainSettings main =
        ReadMainSettings(ReplaceLine(Text("main.1"), "N_COLS", "N_COLS 2147483647"), "main.1");
    // 1073741823 gives the side 2147483647, the largest int. One more gives 2147483649, which 32
    // bits would wrap to -2147483647, and the largest radius gives 4294967295, which would wrap to
    // -1.
    const struct
    {
        std::string radius;
        std::string side;
    } cases[] = {{"1073741823", "2147483647"}, {"1073741824", "2147483649"}, {"2147483647", "4294967295"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.radius);
        const auto failure = CatchFailure(
            [&]
            {
                ReadNeighbourhoods("NEIGHBORHOOD_WEIGHT 1\nNEIGHBORHOOD\nN_CONTRIBUTING 1\nCONTRIBUTING_LUS 1\n"
                                   "RADIUS " +
                                       c.radius + "\nWEIGHT 1 1 1\n",
                                   "neighmat.txt", main);
            });
        EXPECT_EQ(failure.code, BadInput);
        EXPECT_EQ(failure.message,
                  "neighmat.txt line 6: WEIGHT has 3 values, but 2 RADIUS + 1 is " + c.side + ".");

        // With no WEIGHT row at all, the reader still has to know that rows are due. The message
        // names no line, since the file has ended.
        const auto noKernel = CatchFailure(
            [&]
            {
                ReadNeighbourhoods("NEIGHBORHOOD_WEIGHT 1\nNEIGHBORHOOD\nN_CONTRIBUTING 1\nCONTRIBUTING_LUS 1\n"
                                   "RADIUS " +
                                       c.radius + "\n",
                                   "neighmat.txt", main);
            });
        EXPECT_EQ(noKernel.code, BadInput);
        EXPECT_EQ(noKernel.message, "neighmat.txt: the file ends where WEIGHT is expected.");
    }
}

TEST_F(ParceliaInputFiles, CommentsBlankLinesAndWindowsLineEndsAreAccepted)
{
    Expand(ParceliaTest::SmallInputs());
    // A comment and an empty line come first, then the settings with each \n turned into \r\n. The
    // reader refuses missing keys and unreadable numbers, so getting a result back already covers
    // the whole file, and checking one field is enough.
    std::string text = "# written on Windows\r\n\r\n";
    for (char c : Text("main.1"))
        text += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(ReadMainSettings(text, "main.1").landSystems, 3);
}

TEST_F(ParceliaInputFiles, MalformedOrInconsistentFilesNameTheFileLineAndReason)
{
    InputSet inputs = ParceliaTest::SmallInputs();
    Expand(inputs);
    const std::string main1 = Text("main.1");
    // Valid settings that the readers below hold by reference: 3 land systems, 2 services, 2
    // driving factors and the years 2010 to 2014. Many expected messages quote these numbers.
    const MainSettings main = ReadMainSettings(main1, "main.1");
    const std::string demand = Text("demand.in1");
    const std::string regression = Text("alloc1.reg");
    const std::string neighbourhoods = Text("neighmat.txt");

    using Reader = std::function<void(const std::string&)>;
    // Each of these readers fixes the file name and settings and leaves the text as the one
    // argument, so functions with different parameters fit into one table.
    const Reader readMain = [](const std::string& text)
    {
        ReadMainSettings(text, "main.1");
    };
    const Reader readDemand = [&](const std::string& text)
    {
        ReadDemand(text, "demand.in1", main);
    };
    const Reader readAllow = [&](const std::string& text)
    {
        ReadConversionMatrix(text, "allow.txt", main);
    };
    const Reader readServices = [&](const std::string& text)
    {
        ReadServiceMatrix(text, "lusmatrix.txt", main);
    };
    const Reader readConversion = [&](const std::string& text)
    {
        ReadServiceConversion(text, "lusconv.txt", main);
    };
    const Reader readRegression = [&](const std::string& text)
    {
        ReadSuitabilityRegressions(text, "alloc1.reg", main);
    };
    const Reader readNeighbourhoods = [&](const std::string& text)
    {
        ReadNeighbourhoods(text, "neighmat.txt", main);
    };
    // The last argument allows neighbourhoods 0 to 2, so COEFFICIENT 3 in the last case is the
    // first number out of range.
    const Reader readNeighbourhoodRegression = [&](const std::string& text)
    {
        ReadNeighbourhoodRegressions(text, "alloc2.reg", main, 3);
    };
    struct Case
    {
        // A reference, so the readers above have to outlive the table; a reader held here by name
        // is not copied.
        const Reader& read;
        std::string text;
        // An x in a demand row is refused as no number. nan, inf and -0.5 do read as numbers and
        // are refused as demands, with row, year and service; in '-inf -1' the first of the two is
        // reported.
        std::string message;
    } cases[] = {
        {readMain, ReplaceLine(main1, "SEED", ""), "main.1: the key SEED is missing."},
        {readMain, main1 + "COLOUR red\n", "main.1 line 32: unknown key COLOUR."},
        {readMain, main1 + "N_ROWS 12\n", "main.1 line 32: the key N_ROWS appears twice."},
        {readMain, ReplaceLine(main1, "N_ROWS", "N_ROWS twelve"),
         "main.1 line 7: N_ROWS needs one whole number, found 'twelve'."},
        {readMain, ReplaceLine(main1, "N_COLS", "N_COLS"),
         "main.1 line 8: N_COLS needs one whole number, found nothing."},
        {readMain, ReplaceLine(main1, "CELLSIZE", "CELLSIZE 0"), "main.1 line 9: CELLSIZE is not above 0."},
        {readMain, ReplaceLine(main1, "LU_SYSTEM_ELASTICITY", "LU_SYSTEM_ELASTICITY 0.1 0.2"),
         "main.1 line 13: LU_SYSTEM_ELASTICITY has 2 values, but N_LAND_USE_TYPES (3) is 3."},
        {readMain, ReplaceLine(main1, "LU_SYSTEM_TYPES", "LU_SYSTEM_TYPES 0 2 1"),
         "main.1 line 12: LU_SYSTEM_TYPES must list the codes 0 to 2 in order; entry 1 is 2."},
        {readMain, ReplaceLine(main1, "END_YEAR", "END_YEAR 2009"),
         "main.1 line 19: END_YEAR 2009 is before START_YEAR 2010."},
        // Years at the ends of the int range, and one year more than a run may allocate.
        {readMain,
         ReplaceLine(ReplaceLine(main1, "START_YEAR", "START_YEAR -2147483648"), "END_YEAR",
                     "END_YEAR 2147483647"),
         "main.1 line 19: START_YEAR -2147483648 and END_YEAR 2147483647 are 4294967295 years apart; at "
         "most 1000 years can be allocated."},
        {readMain, ReplaceLine(main1, "END_YEAR", "END_YEAR 3011"),
         "main.1 line 19: START_YEAR 2010 and END_YEAR 3011 are 1001 years apart; at most 1000 years can "
         "be allocated."},
        {readMain, ReplaceLine(main1, "ITERATION_MODE", "ITERATION_MODE 2"),
         "main.1 line 15: ITERATION_MODE must be 0"},
        {readMain, ReplaceLine(main1, "N_CHANGING_DRIVER_NUMBERS", "N_CHANGING_DRIVER_NUMBERS 1"),
         "main.1 line 20: N_CHANGING_DRIVER_NUMBERS must be 0"},
        {readMain, ReplaceLine(main1, "MAX_AVG_DIFF_DEMAND_ALLOWED", "MAX_AVG_DIFF_DEMAND_ALLOWED nan"),
         "main.1 line 16: MAX_AVG_DIFF_DEMAND_ALLOWED needs one finite number, found 'nan'."},
        {readDemand, ReplaceLine(demand, "N_YEARS", "N_YEARS 4"),
         "demand.in1 line 3: N_YEARS is 4, but START_YEAR 2010 to END_YEAR 2014 are 5 years."},
        {readDemand, demand + "DEMAND 1 2\n", "demand.in1 line 9: more DEMAND rows than N_YEARS (5)."},
        {readDemand, "N_YEARS 5\nDEMAND 1 2\n", "demand.in1: 1 DEMAND rows, but N_YEARS is 5."},
        {readDemand, "N_YEARS 5\nDEMAND 1 2\nDEMAND 1\nDEMAND\nDEMAND\nDEMAND\n",
         "demand.in1 line 3: DEMAND has 1 values, but N_DEMAND_TYPES (2) is 2."},
        {readDemand, "N_YEARS 5\nDEMAND 1 x\nDEMAND\nDEMAND\nDEMAND\nDEMAND\n",
         "demand.in1 line 2: DEMAND holds 'x', which is not a finite number."},
        // A demand is a target the supply can come close to: 0 or more, and finite.
        {readDemand, "N_YEARS 5\nDEMAND 1 2\n\nDEMAND 1 -0.5\nDEMAND\nDEMAND\nDEMAND\n",
         "demand.in1 line 4: DEMAND row 2 (year 2011) gives service 2 the demand '-0.5', but a demand must "
         "be a finite number of 0 or more."},
        {readDemand, "N_YEARS 5\nDEMAND nan 2\nDEMAND\nDEMAND\nDEMAND\nDEMAND\n",
         "demand.in1 line 2: DEMAND row 1 (year 2010) gives service 1 the demand 'nan', but a demand must "
         "be a finite number of 0 or more."},
        {readDemand, "N_YEARS 5\nDEMAND\nDEMAND\nDEMAND\nDEMAND\nDEMAND 3 INF\n",
         "demand.in1 line 6: DEMAND row 5 (year 2014) gives service 2 the demand 'INF', but a demand must "
         "be a finite number of 0 or more."},
        {readDemand, "N_YEARS 5\nDEMAND -inf -1\nDEMAND\nDEMAND\nDEMAND\nDEMAND\n",
         "demand.in1 line 2: DEMAND row 1 (year 2010) gives service 1 the demand '-inf', but a demand must "
         "be a finite number of 0 or more."},
        {readAllow, "NB 1 1 1\nNB 1 1 1\n", "allow.txt: 2 NB rows, but N_LAND_USE_TYPES is 3."},
        {readAllow, "NB 1 1 1\nNB 1 2 1\nNB 1 1 1\n",
         "allow.txt line 2: NB holds 2; a conversion is allowed (1) or not (0)."},
        {readAllow, "NB 1 1 1\nNB 1 1\nNB 1 1 1\n",
         "allow.txt line 2: NB has 2 values, but N_LAND_USE_TYPES (3) is 3."},
        {readServices, "LUS 1 2\nLUS 1 inf\nLUS 0 0\n",
         "lusmatrix.txt line 2: LUS holds 'inf', which is not a finite number."},
        {readConversion, "LUSCONV 1 2\nLUSCONV 1 2\nLUSCONV 0 0.5\n",
         "lusconv.txt line 3: LUSCONV holds '0.5', which is not a whole number."},
        {readRegression, ReplaceLine(regression, "LU_ID 2", "LU_ID 1"),
         "alloc1.reg line 16: land system 1 has a second regression."},
        {readRegression, ReplaceLine(regression, "LU_ID 2", "LU_ID 3"),
         "alloc1.reg line 16: LU_ID 3 is not a land system"},
        {readRegression, "REGRESSION\nLU_ID 0\nCONSTANT 1\nN_FACTORS 0\n",
         "alloc1.reg: land system 1 has no REGRESSION."},
        {readRegression, "REGRESSION\nLU_ID 0\nCONSTANT 1\nN_FACTORS 1\nCOEFFICIENT 0.5 FACTOR_NR 2\n",
         "alloc1.reg line 5: FACTOR_NR 2 does not exist; TOTAL_NR_DRIVING_FACTORS (2) allows 0 to 1."},
        {readRegression, "REGRESSION\nLU_ID 0\nCONSTANT 1\nN_FACTORS 2\nCOEFFICIENT 0.5 FACTOR_NR 1\n",
         "alloc1.reg line 4: land system 0 announces 2 factors but has 1 COEFFICIENT lines."},
        {readRegression, "REGRESSION\nLU_ID 0\nN_FACTORS 0\n",
         "alloc1.reg line 3: expected CONSTANT, found N_FACTORS."},
        {readRegression, "REGRESSION\nLU_ID 0\nCONSTANT 1\nN_FACTORS 21\n",
         "alloc1.reg line 4: land system 0 has 21 factors, more than MAX_INDEPENDENT_VARIABLES (20)."},
        {readRegression, "REGRESSION\nLU_ID 0\nCONSTANT 1\nN_FACTORS 1\nCOEFFICIENT 0.5 FACTOR 1\n",
         "alloc1.reg line 5: expected 'COEFFICIENT <value> FACTOR_NR <number>'."},
        {readNeighbourhoods, ReplaceLine(neighbourhoods, "NEIGHBORHOOD_WEIGHT", "NEIGHBORHOOD_WEIGHT 1 1"),
         "neighmat.txt: NEIGHBORHOOD_WEIGHT has 2 weights for 3 neighbourhoods."},
        {readNeighbourhoods,
         "NEIGHBORHOOD_WEIGHT 1\nNEIGHBORHOOD\nN_CONTRIBUTING 1\nCONTRIBUTING_LUS 3\nRADIUS 0\nWEIGHT 1\n",
         "neighmat.txt line 4: CONTRIBUTING_LUS holds 3, which is not a land system."},
        {readNeighbourhoods,
         "NEIGHBORHOOD_WEIGHT 1\nNEIGHBORHOOD\nN_CONTRIBUTING 1\nCONTRIBUTING_LUS 1\nRADIUS 1\nWEIGHT 1 1 "
         "1\n",
         "neighmat.txt: the file ends where WEIGHT is expected."},
        {readNeighbourhoods,
         "NEIGHBORHOOD_WEIGHT 1\nNEIGHBORHOOD\nN_CONTRIBUTING 1\nCONTRIBUTING_LUS 1\nRADIUS 0\nWEIGHT "
         "1\nWEIGHT 1\n",
         "neighmat.txt line 7: more WEIGHT rows than 2 RADIUS + 1 (1)."},
        {readNeighbourhoodRegression,
         "REGRESSION\nLU_ID 0\nCONSTANT 0\nN_FACTORS 1\nBETA_VAL 1 COEFFICIENT 3\n",
         "alloc2.reg line 5: COEFFICIENT 3 does not exist; the neighbourhoods of neighmat.txt (3) allows 0 "
         "to 2."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        const auto failure = CatchFailure([&] { c.read(c.text); });
        EXPECT_EQ(failure.code, BadInput);
        // Compares as many characters as the table gives, so an entry such as 'ITERATION_MODE must
        // be 0' may stop early and leave the rest of the message open.
        EXPECT_EQ(failure.message.substr(0, c.message.size()), c.message);
    }
}

TEST_F(ParceliaInputFiles, TextsThatCannotBeReadAreQuotedWholeWithTheirControlCharactersEscaped)
{
    using namespace std::string_literals;
    Expand(ParceliaTest::SmallInputs());
    const std::string main1 = Text("main.1");
    const MainSettings main = ReadMainSettings(main1, "main.1");
    const std::string regression = "REGRESSION\nLU_ID 0\nCONSTANT 1\nN_FACTORS 1\n";
    const struct
    {
        std::function<void(const std::string&)> read;
        // The s suffix keeps what follows a NUL. Without it the N_ROWS case would shrink to
        // 'N_ROWS 1', a valid line, and nothing would be refused.
        std::string text;
        // Where a key takes one number, the quote holds the whole value, blank included: '1\x00
        // 2'. An unknown key is named without the value after it.
        std::string message;
    } cases[] = {
        {[&](const std::string& text) { ReadDemand(text, "demand.in1", main); },
         "N_YEARS 5\nDEMAND 1 2\x1b[2J\0x\nDEMAND\nDEMAND\nDEMAND\nDEMAND\n"s,
         R"(demand.in1 line 2: DEMAND holds '2\x1b[2J\x00x', which is not a finite number.)"},
        {[&](const std::string& text) { ReadDemand(text, "demand.in1", main); },
         "N_YEARS 5\nDEMAND 1 2\xc2\x9b\nDEMAND\nDEMAND\nDEMAND\nDEMAND\n",
         R"(demand.in1 line 2: DEMAND holds '2\u009b', which is not a finite number.)"},
        {[](const std::string& text) { ReadMainSettings(text, "main.1"); }, main1 + "\x1b]0;pwned\x07 1\n",
         R"(main.1 line 32: unknown key \x1b]0;pwned\x07.)"},
        {[](const std::string& text) { ReadMainSettings(text, "main.1"); },
         ReplaceLine(main1, "N_ROWS", "N_ROWS 1\0 2"s),
         R"(main.1 line 7: N_ROWS needs one whole number, found '1\x00 2'.)"},
        {[&](const std::string& text) { ReadSuitabilityRegressions(text, "alloc1.reg", main); },
         regression + "COEFFICIENT 0.5\x7f FACTOR_NR 1\n",
         R"(alloc1.reg line 5: COEFFICIENT '0.5\x7f' is not a finite number.)"},
        {[&](const std::string& text) { ReadSuitabilityRegressions(text, "alloc1.reg", main); },
         regression + "COEFFICIENT 0.5 FACTOR_NR 1\x1b[2J\n",
         R"(alloc1.reg line 5: FACTOR_NR '1\x1b[2J' is not a whole number.)"},
        {[&](const std::string& text) { ReadSuitabilityRegressions(text, "alloc1.reg", main); },
         "REGRESSION\nLU_ID 0\n\x1b[2J\0 1\n"s,
         R"(alloc1.reg line 3: expected CONSTANT, found \x1b[2J\x00.)"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.message);
        const auto failure = CatchFailure([&] { c.read(c.text); });
        EXPECT_EQ(failure.code, BadInput);
        // Compared in full, unlike in the test above, so a message that broke off at a NUL would
        // fail.
        EXPECT_EQ(failure.message, c.message);
    }
}

TEST_F(ParceliaInputFiles, LongestSpanAndZeroDemandAreAccepted)
{
    Expand(ParceliaTest::SmallInputs());
    const MainSettings main =
        ReadMainSettings(ReplaceLine(ReplaceLine(Text("main.1"), "START_YEAR", "START_YEAR 2147482647"),
                                     "END_YEAR", "END_YEAR 2147483647"),
                         "main.1");
    // 2147483647 - 2147482647 = 1000, the longest span allowed. It ends at the largest int, where
    // one year more would overflow.
    EXPECT_EQ(main.Years(), 1000);
    // Both ends count, so 1000 years need 1001 rows. This first row is written here and the loop
    // adds 1000 empty ones.
    std::string demand = "N_YEARS 1001\nDEMAND 0 -0\n";
    for (int row = 1; row < 1001; ++row)
        demand += "DEMAND\n";
    const auto rows = ReadDemand(demand, "demand.in1", main);
    ASSERT_EQ(rows.size(), 1001u);
    // -0 equals 0 in this comparison, so the point is that it was not refused as negative; its
    // sign is not checked.
    EXPECT_EQ(rows[0], (std::vector<double>{0, 0}));
}

TEST(ParceliaInput, ZeroCoefficientStandsInForARegressionWithoutFactors)
{
    // The block writes "COEFFICIENT 0 FACTOR_NR 0" for a regression without factors, also when
    // there are no factor maps at all.
    MainSettings main;
    main.landSystems = 1;
    // With no driving factors, FACTOR_NR 0 names nothing and would be out of range, as FACTOR_NR 2
    // is with two factors. The coefficient of 0 is what lets the line through.
    main.drivingFactors = 0;
    // The limit applies to the announced N_FACTORS, so it has to allow the 1 written below even
    // though no term remains.
    main.maxIndependentVariables = 20;
    const auto regressions = ReadSuitabilityRegressions(
        "REGRESSION\nLU_ID 0\nCONSTANT 3\nN_FACTORS 1\nCOEFFICIENT 0 FACTOR_NR 0\n", "a", main);
    EXPECT_EQ(regressions[0].constant, 3);
    EXPECT_TRUE(regressions[0].terms.empty());
}
