#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ParceliaProgram
{

/// The most years one run allocates (END_YEAR - START_YEAR); "main.1" asking for more is refused.
constexpr int MaxYearSpan = 1000;

/// The settings of "main.1". Every key of the file is required; the ones the allocation does not
/// use are still checked for their form (see README.md).
struct MainSettings
{
    int landSystems = 0;               ///< N_LAND_USE_TYPES (N)
    int regions = 0;                   ///< N_REGIONS
    int maxIndependentVariables = 0;   ///< MAX_INDEPENDENT_VARIABLES
    int drivingFactors = 0;            ///< TOTAL_NR_DRIVING_FACTORS (L)
    int services = 0;                  ///< N_DEMAND_TYPES (S)
    int rows = 0;                      ///< N_ROWS
    int cols = 0;                      ///< N_COLS
    double cellsize = 0;               ///< CELLSIZE
    double xll = 0;                    ///< XLL_COORDINATE
    double yll = 0;                    ///< YLL_COORDINATE
    std::vector<double> elasticities;  ///< LU_SYSTEM_ELASTICITY, N values
    std::vector<double> demandWeights; ///< DEMAND_TYPE_WEIGHTS, S values
    int iterationMode = 0;             ///< ITERATION_MODE: 0 deviations in percent, 1 absolute
    double maxAverageDeviation = 0;    ///< MAX_AVG_DIFF_DEMAND_ALLOWED
    double maxIndividualDeviation = 0; ///< MAX_INDIVIDUAL_DIFF_DEMAND_ALLOWED
    int startYear = 0;                 ///< START_YEAR
    int endYear = 0;                   ///< END_YEAR
    int outputType = 0;                ///< OUTPUT_TYPE
    int regionSpecificRegressionChoice = 0;
    int initLandUseHistory = 0;
    int initLandUseHistoryYears = 0;
    int neighbourhoodCalculationMode = 0;
    int neighbourhoodFunctionsEnabled = 0; ///< NEIGHBOURHOOD_FUNCTIONS_ENABLED: not 0 uses the neighbourhoods
    int locationSpecificAddition = 0;
    int dynamicLusmatrix = 0;
    bool writeOutputs = true;
    int seed = 0;           ///< SEED
    std::string lusConvMap; ///< LUS_CONV_MAP, the rest of its line

    /// The years to allocate, END_YEAR - START_YEAR, without overflow for any two years.
    std::int64_t Years() const { return static_cast<std::int64_t>(endYear) - startYear; }
};

/// One regression of "alloc1.reg" or "alloc2.reg": a constant and the terms with a coefficient
/// other than 0 (factor number, coefficient).
struct Regression
{
    bool present = false;
    double constant = 0;
    std::vector<std::pair<int, double>> terms;
};

/// One neighbourhood of "neighmat.txt".
struct Neighbourhood
{
    std::vector<int> contributing; ///< the land systems whose cells count
    int radius = 0;
    std::vector<double> kernel; ///< (2 radius + 1)^2 weights, row by row, the centre in the middle
};

struct NeighbourhoodSettings
{
    std::vector<double> weights; ///< NEIGHBORHOOD_WEIGHT, one per neighbourhood
    std::vector<Neighbourhood> neighbourhoods;
};

/// Readers of the input files, from the file's text. `fileName` is the name errors show. All of
/// them end the run with `BadInput` on anything malformed or inconsistent with `main`.
MainSettings ReadMainSettings(const std::string& text, const std::string& fileName);
/// One row per year from START_YEAR to END_YEAR; an empty row leaves the demand of the year before.
std::vector<std::vector<double>> ReadDemand(const std::string& text, const std::string& fileName,
                                            const MainSettings& main);
/// "allow.txt": N rows of N flags, row = the current land system, column = the new one.
std::vector<std::vector<int>> ReadConversionMatrix(const std::string& text, const std::string& fileName,
                                                   const MainSettings& main);
/// "lusmatrix.txt": N rows of S services that one cell of the land system supplies.
std::vector<std::vector<double>> ReadServiceMatrix(const std::string& text, const std::string& fileName,
                                                   const MainSettings& main);
/// "lusconv.txt": N rows of S whole numbers; checked, not used.
std::vector<std::vector<int>> ReadServiceConversion(const std::string& text, const std::string& fileName,
                                                    const MainSettings& main);
/// "alloc1.reg": one regression for each land system, indexed by land system.
std::vector<Regression> ReadSuitabilityRegressions(const std::string& text, const std::string& fileName,
                                                   const MainSettings& main);
/// "alloc2.reg": at most one regression per land system over the neighbourhoods of "neighmat.txt".
std::vector<Regression> ReadNeighbourhoodRegressions(const std::string& text, const std::string& fileName,
                                                     const MainSettings& main, int neighbourhoods);
/// "neighmat.txt".
NeighbourhoodSettings ReadNeighbourhoods(const std::string& text, const std::string& fileName,
                                         const MainSettings& main);

} // namespace ParceliaProgram
