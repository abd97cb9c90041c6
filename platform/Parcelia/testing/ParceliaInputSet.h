#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace ParceliaProgram
{
namespace Testing
{

/// A complete set of inputs of the allocation program, held as the land-system block holds its
/// parameters, for tests and benchmarks. `Write` lays it out in a folder the way the block does:
/// the eight text files expanded from the program's templates (with the same keys and number
/// forms), and the maps under their fixed names.
struct InputSet
{
    int landSystems = 0; ///< N
    int services = 0;    ///< S
    int rows = 0;
    int cols = 0;
    double cellsize = 100;
    double xll = 0;
    double yll = 0;

    int regions = 1;
    int maxIndependentVariables = 20;
    int iterationMode = 0;
    double maxAverageDeviation = 0.5;
    double maxIndividualDeviation = 1.0;
    int startYear = 2010;
    int endYear = 2015;
    int outputType = 3;
    int regionSpecificRegressionChoice = 0;
    int initLandUseHistory = 1;
    int initLandUseHistoryYears = 5;
    int neighbourhoodCalculationMode = 0;
    int neighbourhoodFunctionsEnabled = 0;
    int locationSpecificAddition = 0;
    int dynamicLusmatrix = 0;
    bool writeOutputs = true;
    int seed = 5;
    std::string lusConvMap;

    std::vector<double> elasticities;               ///< N
    std::vector<std::vector<int>> conversionMatrix; ///< N x N
    std::vector<std::vector<double>> lusOrder;      ///< N x S
    std::vector<std::vector<int>> lusConversion;    ///< N x S
    std::vector<std::vector<double>> regression;    ///< N rows: constant, then one coefficient per factor map
    std::vector<std::vector<double>> demand;        ///< one row per year from startYear, S values each
    std::vector<double> neighborhoodWeights;
    std::vector<std::vector<int>> contributingLUs;
    std::vector<std::vector<double>> neighborhoods; ///< per neighbourhood the weights of rings 1, 2, ...

    std::vector<std::int32_t> initialMap; ///< rows x cols codes, NoDataCode for no data
    std::vector<double> regionMap;        ///< rows x cols, NaN for no data
    std::string regionFile = "region.asc";
    std::vector<std::vector<double>> factors; ///< the driving-factor maps, NaN for no data
    std::vector<std::vector<double>> areaRestrictions;

    /// A consistent example of the given size: smooth driving factors, an initial map that follows
    /// the suitability, and a demand that drifts a little every year.
    static InputSet Example(int rows, int cols, int landSystems, int services, int factors, int years,
                            std::uint32_t seed = 1);

    /// Writes every input file and map into `folder` from the templates in `templateFolder`.
    void Write(const std::filesystem::path& templateFolder, const std::filesystem::path& folder) const;
};

/// The text of a double as the block writes it: 17 significant digits, shortest C form.
std::string DoubleText(double value);

} // namespace Testing
} // namespace ParceliaProgram
