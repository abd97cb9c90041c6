/*
 * Makes a synthetic set of allocation inputs and writes it to a folder as text files and grids.
 * Example fills an InputSet from a seed in dependent steps: driving factors, then the rules of
 * each land system, then an initial map computed from both, and last a demand computed from what
 * that map supplies. Write expands one ctemplate template per text file and gives all maps one
 * common header. It leaves the set unchanged, so a caller can alter fields after Example and write
 * the result, as long as vectors and counts still agree.
 */
#include "ParceliaInputSet.h"

#include "ParceliaGrid.h"

#include <ctemplate/template.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>

namespace ParceliaProgram
{
namespace Testing
{

namespace fs = std::filesystem;

namespace
{

using Dictionary = ctemplate::TemplateDictionary;

std::string Text(int value)
{
    return std::to_string(value);
}

// Adds one section per value, which makes the template repeat its block. An empty list adds none,
// and ctemplate then leaves the block out.
void List(Dictionary& dictionary, const std::string& name, const std::vector<std::string>& values)
{
    for (const std::string& value : values)
        dictionary.AddSectionDictionary(name + "_ROW")->SetValue(name + "_VAL", value);
}

// The column sections hang below the section of their row, so rows may differ in length and an
// empty row still produces its row block.
template <typename T, typename Format>
void Table(Dictionary& dictionary, const std::string& name, const std::vector<std::vector<T>>& rows,
           Format format)
{
    for (const auto& row : rows)
    {
        Dictionary* rowDictionary = dictionary.AddSectionDictionary(name + "_ROW");
        for (const T& value : row)
            rowDictionary->AddSectionDictionary(name + "_COL")->SetValue(name + "_VAL", format(value));
    }
}

template <typename T, typename Format>
std::vector<std::string> Texts(const std::vector<T>& values, Format format)
{
    std::vector<std::string> texts;
    for (const T& value : values)
        texts.push_back(format(value));
    return texts;
}

void Expand(const fs::path& templateFolder, const fs::path& folder, const std::string& file,
            const Dictionary& dictionary)
{
    std::string text;
    const fs::path templateFile = templateFolder / (file + ".tpl");
    // DO_NOT_STRIP keeps the blanks and line breaks of the template, on which the layout of these
    // line-based files depends.
    if (!ctemplate::ExpandTemplate(templateFile.string(), ctemplate::DO_NOT_STRIP, &dictionary, &text))
        throw std::runtime_error("Cannot expand the template " + templateFile.string());
    std::ofstream out(folder / file, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out)
        throw std::runtime_error("Cannot write " + (folder / file).string());
}

} // namespace

// Seventeen significant digits are enough to read back the same double, at the price of longer
// text: 0.1 becomes 0.10000000000000001. The sign of a NaN is taken with signbit, because
// comparing a NaN with 0 is always false.
std::string DoubleText(double value)
{
    if (std::isnan(value))
        return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 17);
    return std::string(buffer, result.ptr);
}

// The folder must exist, since opening a file for writing does not create it. A failure throws and
// leaves the files written so far in place.
void InputSet::Write(const fs::path& templateFolder, const fs::path& folder) const
{
    const auto doubleText = [](double value)
    {
        return DoubleText(value);
    };
    const auto intText = [](int value)
    {
        return Text(value);
    };
    {
        Dictionary dictionary("dict");
        Table(dictionary, "NB", conversionMatrix, intText);
        Expand(templateFolder, folder, "allow.txt", dictionary);
    }
    {
        Dictionary d("dict");
        d.SetValue("N_LAND_USE_TYPES", Text(landSystems));
        d.SetValue("N_REGIONS", Text(regions));
        d.SetValue("MAX_INDEPENDENT_VARIABLES", Text(maxIndependentVariables));
        // Taken from the vector itself, so that it agrees with the number of sc1gr grids written
        // below.
        d.SetValue("TOTAL_NR_DRIVING_FACTORS", Text(static_cast<int>(factors.size())));
        d.SetValue("N_DEMAND_TYPES", Text(services));
        d.SetValue("N_ROWS", Text(rows));
        d.SetValue("N_COLS", Text(cols));
        d.SetValue("CELLSIZE", DoubleText(cellsize));
        d.SetValue("XLL_COORDINATE", DoubleText(xll));
        d.SetValue("YLL_COORDINATE", DoubleText(yll));
        std::vector<std::string> types;
        for (int k = 0; k < landSystems; ++k)
            types.push_back(Text(k));
        List(d, "LU_SYSTEM_TYPES", types);
        List(d, "LU_SYSTEM_ELASTICITY", Texts(elasticities, doubleText));
        List(d, "DEMAND_TYPE_WEIGHTS",
             std::vector<std::string>(static_cast<std::size_t>(services), DoubleText(1.0)));
        d.SetValue("ITERATION_MODE", Text(iterationMode));
        d.SetValue("MAX_AVG_DIFF_DEMAND_ALLOWED", DoubleText(maxAverageDeviation));
        d.SetValue("MAX_INDIVIDUAL_DIFF_DEMAND_ALLOWED", DoubleText(maxIndividualDeviation));
        d.SetValue("START_YEAR", Text(startYear));
        d.SetValue("END_YEAR", Text(endYear));
        d.SetValue("N_CHANGING_DRIVER_NUMBERS", Text(0));
        d.SetValue("OUTPUT_TYPE", Text(outputType));
        d.SetValue("REGION_SPECIFIC_REGRESSION_CHOICE", Text(regionSpecificRegressionChoice));
        d.SetValue("INIT_LAND_USE_HISTORY", Text(initLandUseHistory));
        d.SetValue("INIT_LAND_USE_HISTORY_YEARS", Text(initLandUseHistoryYears));
        d.SetValue("NEIGHBOURHOOD_CALCULATION_MODE", Text(neighbourhoodCalculationMode));
        d.SetValue("NEIGHBOURHOOD_FUNCTIONS_ENABLED", Text(neighbourhoodFunctionsEnabled));
        d.SetValue("LOCATION_SPECIFIC_ADDITION", Text(locationSpecificAddition));
        d.SetValue("DYNAMIC_LUSMATRIX", Text(dynamicLusmatrix));
        d.SetValue("WRITE_OUTPUTS", writeOutputs ? "1" : "0");
        d.SetValue("SEED", Text(seed));
        d.SetValue("LUS_CONV_MAP", lusConvMap);
        Expand(templateFolder, folder, "main.1", d);
    }
    {
        Dictionary d("dict");
        // Both end years count: 2000 to 2003 makes four rows.
        const int years = endYear - startYear + 1;
        d.SetValue("N_YEARS", Text(years));
        std::vector<std::vector<double>> rowsOfDemand = demand;
        // Fits the demand to the announced number of years: surplus rows are dropped and absent
        // ones added empty. The lower bound of 0 keeps an end year before the start from turning
        // into a huge size.
        rowsOfDemand.resize(static_cast<std::size_t>(std::max(years, 0)));
        Table(d, "DEMAND", rowsOfDemand, doubleText);
        Expand(templateFolder, folder, "demand.in1", d);
    }
    {
        Dictionary d("dict");
        List(d, "NEIGHBORHOOD_WEIGHT", Texts(neighborhoodWeights, doubleText));
        for (std::size_t k = 0; k < neighborhoods.size(); ++k)
        {
            Dictionary* sub = d.AddSectionDictionary("NEIGHBORHOODS");
            // A land system without an entry gets an empty list and the count 0.
            const std::vector<int> contributing =
                k < contributingLUs.size() ? contributingLUs[k] : std::vector<int>();
            sub->SetValue("N_CONTRIBUTING", Text(static_cast<int>(contributing.size())));
            List(*sub, "CONTRIBUTING_LUS", Texts(contributing, intText));
            const std::vector<double>& w = neighborhoods[k];
            const int n = static_cast<int>(w.size());
            sub->SetValue("RADIUS", Text(n));
            // Each neighbourhood stores one weight per ring, and the square kernel is built from
            // it with side 2n + 1. The weights {0.5} give a 3 by 3 kernel with 1 in the middle and
            // 0.5 in the eight cells around it; no weights give the single value 1.
            std::vector<std::vector<double>> kernel(static_cast<std::size_t>(2 * n + 1));
            for (int r = 0; r <= 2 * n; ++r)
                for (int c = 0; c <= 2 * n; ++c)
                {
                    // The larger of the two offsets makes the rings square. For n = 2, the cell at
                    // row 0 and column 1 has offsets 2 and 1, so it lies in ring 2 and takes w[1].
                    const int ring = std::max(std::abs(r - n), std::abs(c - n));
                    kernel[static_cast<std::size_t>(r)].push_back(
                        ring == 0 ? 1.0 : w[static_cast<std::size_t>(ring - 1)]);
                }
            Table(*sub, "WEIGHT", kernel, doubleText);
        }
        Expand(templateFolder, folder, "neighmat.txt", d);
    }
    {
        Dictionary d("dict");
        for (std::size_t k = 0; k < regression.size(); ++k)
        {
            // p[0] is the constant and p[j] the coefficient of factor j - 1. Coefficients of zero
            // are not written: {0.2, 0, -1.5} gives N_FACTORS 1 with the coefficient -1.5 for
            // factor 1.
            const std::vector<double>& p = regression[k];
            Dictionary* sub = d.AddSectionDictionary("REGRESSION");
            sub->SetValue("LU_ID", Text(static_cast<int>(k)));
            // Without parameters, the block carries only its LU_ID.
            if (p.empty())
                continue;
            sub->SetValue("CONSTANT", DoubleText(p[0]));
            int nonZero = 0;
            for (std::size_t j = 1; j < p.size(); ++j)
                nonZero += p[j] != 0.0;
            // When every coefficient is zero, a single 0 for factor 0 is written, so that a block
            // with a constant lists at least one factor.
            if (nonZero == 0)
            {
                sub->SetValue("N_FACTORS", Text(1));
                Dictionary* coefficient = sub->AddSectionDictionary("COEFFICIENTS");
                coefficient->SetValue("COEFFICIENT", "0");
                coefficient->SetValue("FACTOR_NR", "0");
                continue;
            }
            sub->SetValue("N_FACTORS", Text(nonZero));
            for (std::size_t j = 1; j < p.size(); ++j)
            {
                // Must skip by the same test that counted nonZero, or N_FACTORS would not match
                // the lines that follow it.
                if (p[j] == 0.0)
                    continue;
                Dictionary* coefficient = sub->AddSectionDictionary("COEFFICIENTS");
                coefficient->SetValue("COEFFICIENT", DoubleText(p[j]));
                coefficient->SetValue("FACTOR_NR", Text(static_cast<int>(j - 1)));
            }
        }
        Expand(templateFolder, folder, "alloc1.reg", d);
    }
    {
        Dictionary d("dict");
        // Writes a square table of flags: for land system k, BETA_VAL is 1 where i is among its
        // contributing ones and 0 elsewhere. With three land systems and the list {1}, the flags
        // are 0, 1, 0. Here COEFFICIENT carries the number i, whereas in alloc1.reg it carries the
        // coefficient itself.
        const int n = static_cast<int>(contributingLUs.size());
        for (int k = 0; k < n; ++k)
        {
            Dictionary* sub = d.AddSectionDictionary("REGRESSION");
            sub->SetValue("LU_ID", Text(k));
            sub->SetValue("CONSTANT", Text(0));
            sub->SetValue("N_FACTORS", Text(n));
            for (int i = 0; i < n; ++i)
            {
                const auto& q = contributingLUs[static_cast<std::size_t>(k)];
                Dictionary* coefficient = sub->AddSectionDictionary("COEFFICIENTS");
                coefficient->SetValue("BETA_VAL", Text(std::find(q.begin(), q.end(), i) != q.end() ? 1 : 0));
                coefficient->SetValue("COEFFICIENT", Text(i));
            }
        }
        Expand(templateFolder, folder, "alloc2.reg", d);
    }
    {
        Dictionary d("dict");
        Table(d, "LUS", lusOrder, doubleText);
        Expand(templateFolder, folder, "lusmatrix.txt", d);
    }
    {
        Dictionary d("dict");
        Table(d, "LUSCONV", lusConversion, intText);
        Expand(templateFolder, folder, "lusconv.txt", d);
    }

    GridHeader header;
    header.rows = rows;
    header.cols = cols;
    header.xll = xll;
    header.yll = yll;
    header.cellsize = cellsize;
    // The texts use the same form as main.1, so that the grids and the main file state the same
    // coordinates and cell size.
    header.xllText = DoubleText(xll);
    header.yllText = DoubleText(yll);
    header.cellsizeText = DoubleText(cellsize);
    header.hasNoData = true;
    header.noData = -9999;
    header.noDataText = "-9999";
    // The number in the file name is the FACTOR_NR of alloc1.reg, so the order of the factors must
    // match the order of the coefficients.
    for (std::size_t j = 0; j < factors.size(); ++j)
        WriteGrid(folder / ("sc1gr" + std::to_string(j) + ".fil.asc"), header, factors[j]);
    for (std::size_t j = 0; j < areaRestrictions.size(); ++j)
        WriteGrid(folder / ("arearestr" + std::to_string(j) + ".fil.asc"), header, areaRestrictions[j]);
    WriteGrid(folder / regionFile, header, regionMap);
    WriteCodeGrid(folder / "cov_all.0.asc", header, initialMap);
}

// All random values come from one generator, so the order of the draws is part of the result:
// adding, removing or moving a draw changes every value after it for the same seed. There must be
// at least one land system, because the code of each cell inside the study area indexes lusOrder.
InputSet InputSet::Example(int rows, int cols, int landSystems, int services, int factorCount, int years,
                           std::uint32_t seed)
{
    InputSet set;
    set.rows = rows;
    set.cols = cols;
    set.landSystems = landSystems;
    set.services = services;
    // Write derives years + 1 demand rows from this, which is the number the last loop produces.
    set.endYear = set.startYear + years;
    set.seed = static_cast<int>(seed);
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const std::size_t n = static_cast<std::size_t>(landSystems);
    const std::size_t cells = static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);

    for (int j = 0; j < factorCount; ++j)
    {
        const double a = 0.5 + 2.5 * unit(random), b = 0.5 + 2.5 * unit(random), phase = 6.28 * unit(random);
        std::vector<double> factor(cells);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
            {
                const double y = static_cast<double>(r) / rows, x = static_cast<double>(c) / cols;
                // Waves along the columns and the rows plus a little noise: neighbouring cells
                // resemble each other without being equal, and the values stay between -2 and 2.3.
                factor[static_cast<std::size_t>(r) * cols + c] =
                    std::sin(a * 6.28 * x + phase) + std::cos(b * 6.28 * y) + 0.3 * unit(random);
            }
        set.factors.push_back(std::move(factor));
    }
    for (std::size_t k = 0; k < n; ++k)
    {
        // The constant comes first and the factor coefficients, between -1.5 and 1.5, after it,
        // which is the layout that Write expects.
        std::vector<double> row{-0.5 + 0.2 * static_cast<double>(k)};
        for (int j = 0; j < factorCount; ++j)
            row.push_back(-1.5 + 3.0 * unit(random));
        set.regression.push_back(std::move(row));
        // Repeats 0.1, 0.2, 0.3, 0.4 over the land systems.
        set.elasticities.push_back(0.1 + 0.1 * static_cast<double>(k % 4));
        std::vector<int> allowed(n, 1);
        // The last land system cannot turn into the first one: a rule the tests can watch.
        if (k + 1 == n && n > 1)
            allowed[0] = 0;
        set.conversionMatrix.push_back(allowed);
        std::vector<double> supply(static_cast<std::size_t>(services), 0.0);
        // Each land system mainly supplies one service, and a later one supplying the same service
        // yields more. With two services, land systems 0, 1 and 2 give 1.0 of service 0, 1.0 of
        // service 1 and 1.5 of service 0, and 0.1 of the other service each.
        for (std::size_t s = 0; s < supply.size(); ++s)
            supply[s] = k % supply.size() == s ? 1.0 + 0.5 * static_cast<double>(k / supply.size()) : 0.1;
        set.lusOrder.push_back(supply);
        set.lusConversion.emplace_back(static_cast<std::size_t>(services), 0);
        set.neighborhoodWeights.push_back(1.0);
        set.contributingLUs.push_back({static_cast<int>(k)});
        set.neighborhoods.push_back({0.5});
    }

    // The initial map follows the suitability, with some cells elsewhere so every land system exists.
    set.initialMap.resize(cells);
    set.regionMap.assign(cells, 0.0);
    for (std::size_t c = 0; c < cells; ++c)
    {
        std::size_t best = 0;
        // Lower than any value reached here, so land system 0 is always accepted first. On a tie
        // the lower number stays.
        double bestValue = -1e300;
        for (std::size_t k = 0; k < n; ++k)
        {
            double value = set.regression[k][0];
            for (int j = 0; j < factorCount; ++j)
                value += set.regression[k][static_cast<std::size_t>(j) + 1] *
                         set.factors[static_cast<std::size_t>(j)][c];
            // A separate draw for each land system and cell, which lets a slightly less suitable
            // land system win now and then.
            value += unit(random);
            if (value > bestValue)
            {
                bestValue = value;
                best = k;
            }
        }
        set.initialMap[c] = static_cast<std::int32_t>(best);
    }
    // A no-data border: outside the study area in both the initial map and the region.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            if (r == 0 || c == 0)
            {
                // Only the first row and the first column are cut off: a grid of 3 by 4 keeps 6
                // cells, and one with a single row or column keeps none.
                const std::size_t index = static_cast<std::size_t>(r) * cols + c;
                set.initialMap[index] = NoDataCode;
                set.regionMap[index] = std::nan("");
            }

    // Summed after the border is set, because NoDataCode is no index into lusOrder and those cells
    // supply nothing. The demand of the start year is thus what the initial map supplies, up to
    // rounding.
    std::vector<double> start(static_cast<std::size_t>(services), 0.0);
    for (std::size_t c = 0; c < cells; ++c)
        if (set.initialMap[c] != NoDataCode)
            for (std::size_t s = 0; s < start.size(); ++s)
                start[s] += set.lusOrder[static_cast<std::size_t>(set.initialMap[c])][s];
    for (int t = 0; t <= years; ++t)
    {
        std::vector<double> row(start.size());
        for (std::size_t s = 0; s < row.size(); ++s)
        {
            // Services take turns growing and shrinking by about one percent a year.
            const double trend = (s % 2 == 0 ? 0.01 : -0.008) * (1.0 + 0.25 * static_cast<double>(s));
            // The change is linear, not compounded. From a start of 1000, service 0 (trend 0.01)
            // asks for 1030 after three years and service 1 (-0.008 * 1.25 = -0.01) for 970.
            row[s] = std::round(start[s] * (1.0 + trend * t));
        }
        set.demand.push_back(row);
    }
    return set;
}

} // namespace Testing
} // namespace ParceliaProgram
