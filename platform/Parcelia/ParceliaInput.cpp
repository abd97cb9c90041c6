/*
 * Turns the text of the allocation's input files into checked settings, matrices, regressions and
 * neighbourhoods. The settings of main.1 come first, because their sizes and limits decide what
 * the other readers accept; the neighbourhood regressions also need the number of neighbourhoods
 * read before them. Files whose keys may stand in varying order go through IndexKeys, tables of
 * equal rows through ReadTable, and sectioned files through Cursor, which fixes the order of the
 * lines. A failed check ends the reading through Fail, and the code after it relies on Fail not
 * returning. Nothing is shared between calls except what the caller passes on.
 */
#include "ParceliaInput.h"

#include "ParceliaText.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>

namespace ParceliaProgram
{

namespace
{

// Serves as both the set of keys main.1 may hold and the list of keys it must hold. A new setting
// has to be added here before ReadMainSettings can read it: otherwise its line is refused as
// unknown, and adding it makes it mandatory for existing input folders.
const char* const MainKeys[] = {
    "N_LAND_USE_TYPES",
    "N_REGIONS",
    "MAX_INDEPENDENT_VARIABLES",
    "TOTAL_NR_DRIVING_FACTORS",
    "N_DEMAND_TYPES",
    "N_ROWS",
    "N_COLS",
    "CELLSIZE",
    "XLL_COORDINATE",
    "YLL_COORDINATE",
    "LU_SYSTEM_TYPES",
    "LU_SYSTEM_ELASTICITY",
    "DEMAND_TYPE_WEIGHTS",
    "ITERATION_MODE",
    "MAX_AVG_DIFF_DEMAND_ALLOWED",
    "MAX_INDIVIDUAL_DIFF_DEMAND_ALLOWED",
    "START_YEAR",
    "END_YEAR",
    "N_CHANGING_DRIVER_NUMBERS",
    "OUTPUT_TYPE",
    "REGION_SPECIFIC_REGRESSION_CHOICE",
    "INIT_LAND_USE_HISTORY",
    "INIT_LAND_USE_HISTORY_YEARS",
    "NEIGHBOURHOOD_CALCULATION_MODE",
    "NEIGHBOURHOOD_FUNCTIONS_ENABLED",
    "LOCATION_SPECIFIC_ADDITION",
    "DYNAMIC_LUSMATRIX",
    "WRITE_OUTPUTS",
    "SEED",
    "LUS_CONV_MAP",
};

/// The lines of a file that may hold only the keys in `allowed`, each key at most once unless it
/// is in `repeated`.
std::map<std::string, const KeyLine*> IndexKeys(const KeyFile& file, const std::set<std::string>& allowed,
                                                const std::set<std::string>& repeated = {})
{
    // Points into the lines of `file`, so the index must not outlive that KeyFile.
    std::map<std::string, const KeyLine*> index;
    for (const KeyLine& line : file.Lines())
    {
        if (!allowed.count(line.key))
            file.Fail(line, "unknown key " + Shown(line.key) + ".");
        // A repeated key is checked against `allowed` but never indexed. Callers reach its lines
        // by walking the file, and looking it up with Required would report it as missing.
        if (repeated.count(line.key))
            continue;
        // emplace leaves the first line in place and returns false for a second one, which is how
        // a duplicate is noticed without a separate lookup.
        if (!index.emplace(line.key, &line).second)
            file.Fail(line, "the key " + line.key + " appears twice.");
    }
    return index;
}

// Looks up a key that must occur. The reference belongs to the file's lines, not to the index, and
// the dereference at the end holds only because Fail does not come back.
const KeyLine& Required(const KeyFile& file, const std::map<std::string, const KeyLine*>& index,
                        const std::string& key)
{
    auto found = index.find(key);
    if (found == index.end())
        file.Fail("the key " + key + " is missing.");
    return *found->second;
}

// Names a limit together with its value for error texts: Count(5, "N_LAND_USE_TYPES") gives
// "N_LAND_USE_TYPES (5)".
std::string Count(int n, const char* key)
{
    return std::string(key) + " (" + std::to_string(n) + ")";
}

/// A table of `rows` lines named `key`, each with `cols` values.
template <typename T, typename Parse>
std::vector<std::vector<T>> ReadTable(const KeyFile& file, const std::string& key, int rows, int cols,
                                      const std::string& colsName, Parse parse)
{
    // Called for its check alone, so the index is dropped. With `key` in both sets, any other key
    // is refused while `key` itself may appear on any number of lines; the row count is checked
    // below.
    IndexKeys(file, {key}, {key});
    std::vector<std::vector<T>> table;
    for (const KeyLine& line : file.Lines())
    {
        // `parse` has to check the number of values as well as convert them, since nothing here
        // compares the row's length with `cols`.
        table.push_back(parse(line, static_cast<std::size_t>(cols), colsName));
        // Tested after each row so that the error can point at the first surplus line. With 3 rows
        // wanted, the fourth line fails here, while a file of two lines gets through the loop and
        // fails at the check after it.
        if (static_cast<int>(table.size()) > rows)
            file.Fail(line, "more than " + std::to_string(rows) + " " + key + " rows; N_LAND_USE_TYPES is " +
                                std::to_string(rows) + ".");
    }
    if (static_cast<int>(table.size()) != rows)
        file.Fail(std::to_string(table.size()) + " " + key + " rows, but N_LAND_USE_TYPES is " +
                  std::to_string(rows) + ".");
    return table;
}

/// The lines of a sectioned file, read in order with a cursor.
class Cursor
{
public:
    // Keeps a reference only, so the KeyFile must live as long as the cursor.
    explicit Cursor(const KeyFile& file) : m_File(file) {}
    bool AtEnd() const { return m_Next >= m_File.Lines().size(); }
    const KeyLine* Peek() const { return AtEnd() ? nullptr : &m_File.Lines()[m_Next]; }
    // False at the end of the file, so a loop over optional lines stops there by itself and leaves
    // it to the next Expect to decide whether more was needed.
    bool PeekIs(const char* key) const { return !AtEnd() && m_File.Lines()[m_Next].key == key; }
    /// The next line, which must carry `key`.
    const KeyLine& Expect(const std::string& key)
    {
        if (AtEnd())
            m_File.Fail("the file ends where " + key + " is expected.");
        // Steps past the line even when its key is wrong, which does no harm because the mismatch
        // ends the reading.
        const KeyLine& line = m_File.Lines()[m_Next++];
        if (line.key != key)
            m_File.Fail(line, "expected " + key + ", found " + Shown(line.key) + ".");
        return line;
    }

private:
    const KeyFile& m_File;
    std::size_t m_Next = 0;
};

/// Reads the REGRESSION sections of a regression file. `coefficientKey` holds the coefficient and
/// `factorKey` the factor number on each coefficient line.
std::vector<Regression> ReadRegressions(const KeyFile& file, const MainSettings& main,
                                        const char* coefficientKey, const char* factorKey, int factors,
                                        const char* factorsName, int maxFactors)
{
    // One slot per land system, filled by LU_ID, so the sections may come in any order. A land
    // system without a section keeps `present` false and no terms; whether that is allowed is left
    // to the caller.
    std::vector<Regression> regressions(static_cast<std::size_t>(main.landSystems));
    Cursor cursor(file);
    while (!cursor.AtEnd())
    {
        const KeyLine& start = cursor.Expect("REGRESSION");
        if (!start.values.empty())
            file.Fail(start, "REGRESSION takes no values.");
        const KeyLine& idLine = cursor.Expect("LU_ID");
        const int id = file.Int(idLine);
        // Must come before the id is used as an index. With 4 land systems, 0 to 3 pass and 4 is
        // refused.
        if (id < 0 || id >= main.landSystems)
            file.Fail(idLine, "LU_ID " + std::to_string(id) + " is not a land system; " +
                                  Count(main.landSystems, "N_LAND_USE_TYPES") + " allows 0 to " +
                                  std::to_string(main.landSystems - 1) + ".");
        Regression& regression = regressions[static_cast<std::size_t>(id)];
        // `present` doubles as the mark for a duplicate: it is set as soon as a section claims the
        // slot, so a second section cannot add its terms to the first.
        if (regression.present)
            file.Fail(idLine, "land system " + std::to_string(id) + " has a second regression.");
        regression.present = true;
        regression.constant = file.Double(cursor.Expect("CONSTANT"));
        const KeyLine& countLine = cursor.Expect("N_FACTORS");
        const int count = file.Int(countLine);
        if (count < 0)
            file.Fail(countLine, "N_FACTORS is below 0.");
        // A negative `maxFactors` means no limit. The announced number is what is compared, so
        // lines with a zero coefficient count towards the limit too.
        if (maxFactors >= 0 && count > maxFactors)
            file.Fail(countLine, "land system " + std::to_string(id) + " has " + std::to_string(count) +
                                     " factors, more than MAX_INDEPENDENT_VARIABLES (" +
                                     std::to_string(maxFactors) + ").");
        int seen = 0;
        // Ends at the first line with another key. That line must then be a REGRESSION, because
        // the outer loop expects nothing else.
        while (cursor.PeekIs(coefficientKey))
        {
            const KeyLine& line = cursor.Expect(coefficientKey);
            // Counted before the zero test below, so N_FACTORS has to include the lines that add
            // no term. A section with N_FACTORS 1 and a single zero coefficient is valid and ends
            // up with only its constant.
            ++seen;
            // The factor's key and number share the line with the coefficient: "COEFFICIENT 0.5
            // FACTOR_NR 2" has the three values 0.5, FACTOR_NR and 2, and becomes the term (2,
            // 0.5).
            if (line.values.size() != 3 || line.values[1] != factorKey)
                file.Fail(line, std::string("expected '") + coefficientKey + " <value> " + factorKey +
                                    " <number>'.");
            double coefficient = 0;
            if (!ParseDouble(line.values[0], coefficient) || !std::isfinite(coefficient))
                file.Fail(line, std::string(coefficientKey) + " " + Quoted(line.values[0]) +
                                    " is not a finite number.");
            int factor = 0;
            if (!ParseInt(line.values[2], factor))
                file.Fail(line,
                          std::string(factorKey) + " " + Quoted(line.values[2]) + " is not a whole number.");
            // A zero coefficient contributes nothing; it stands in for a regression without factors.
            if (coefficient == 0)
                continue;
            // Reached only for a coefficient other than 0, so a placeholder line may carry a
            // number that does not exist, as it must when there are no factors at all. The number
            // itself still has to be whole.
            if (factor < 0 || factor >= factors)
                file.Fail(line, std::string(factorKey) + " " + std::to_string(factor) + " does not exist; " +
                                    Count(factors, factorsName) + " allows 0 to " +
                                    std::to_string(factors - 1) + ".");
            // Terms keep the order of their lines, and a factor named on two lines gives two
            // terms.
            regression.terms.emplace_back(factor, coefficient);
        }
        if (seen != count)
            file.Fail(countLine, "land system " + std::to_string(id) + " announces " + std::to_string(count) +
                                     " factors but has " + std::to_string(seen) + " " + coefficientKey +
                                     " lines.");
    }
    return regressions;
}

/// The values of the DEMAND line that is row `index` (from 0, the start year's row) of the file. A
/// demand is a finite number of 0 or more: the allocation steers the supply towards it, and a
/// negative or non-finite target has no allocation to come closest to.
std::vector<double> DemandRow(const KeyFile& file, const KeyLine& line, const MainSettings& main,
                              std::size_t index)
{
    const std::size_t services = static_cast<std::size_t>(main.services);
    // Passes a row of the wrong length to Doubles with the length expected and drops the result:
    // the call is there for its error. The loop below indexes `services` values and depends on
    // this.
    if (line.values.size() != services)
        file.Doubles(line, services, Count(main.services, "N_DEMAND_TYPES"));
    std::vector<double> row(services);
    for (std::size_t j = 0; j < services; ++j)
    {
        const std::string& word = line.values[j];
        if (!ParseDouble(word, row[j]))
            file.Fail(line, line.key + " holds " + Quoted(word) + ", which is not a finite number.");
        // NaN compares false with 0, so the finite test is what catches it. The year is added in
        // 64 bits because the start year may be close to the largest int; for a start year of
        // 2000, index 2 is shown as row 3 (year 2002).
        if (!std::isfinite(row[j]) || row[j] < 0)
            file.Fail(line, line.key + " row " + std::to_string(index + 1) + " (year " +
                                std::to_string(static_cast<std::int64_t>(main.startYear) +
                                               static_cast<std::int64_t>(index)) +
                                ") gives service " + std::to_string(j + 1) + " the demand " + Quoted(word) +
                                ", but a demand must be a finite number of 0 or more.");
    }
    return row;
}

} // namespace

// Indexes all lines first, then takes the settings in an order where each check can rely on
// earlier ones: the counts come before the lists whose lengths they give. The small lambdas look a
// key up again when a check fails, so that the error carries its line.
MainSettings ReadMainSettings(const std::string& text, const std::string& fileName)
{
    KeyFile file(text, fileName);
    const auto index = IndexKeys(file, std::set<std::string>(std::begin(MainKeys), std::end(MainKeys)));
    auto line = [&](const char* key) -> const KeyLine&
    {
        return Required(file, index, key);
    };
    auto integer = [&](const char* key)
    {
        return file.Int(line(key));
    };
    auto number = [&](const char* key)
    {
        return file.Double(line(key));
    };
    // Reads a whole number and refuses one below `minimum`, which itself is allowed.
    auto atLeast = [&](const char* key, int minimum)
    {
        const int value = integer(key);
        if (value < minimum)
            file.Fail(line(key), std::string(key) + " is " + std::to_string(value) + ", below " +
                                     std::to_string(minimum) + ".");
        return value;
    };
    // Every key must be there, also those checked further below, so that a template that lost a
    // line is noticed at once.
    for (const char* key : MainKeys)
        line(key);

    MainSettings main;
    main.landSystems = atLeast("N_LAND_USE_TYPES", 1);
    main.regions = atLeast("N_REGIONS", 1);
    main.maxIndependentVariables = atLeast("MAX_INDEPENDENT_VARIABLES", 0);
    main.drivingFactors = atLeast("TOTAL_NR_DRIVING_FACTORS", 0);
    main.services = atLeast("N_DEMAND_TYPES", 0);
    main.rows = atLeast("N_ROWS", 1);
    main.cols = atLeast("N_COLS", 1);
    main.cellsize = number("CELLSIZE");
    // The comparison of a map's georeference with these settings takes its tolerances as fractions
    // of the cell size, so 0 or less would leave no usable tolerance.
    if (main.cellsize <= 0)
        file.Fail(line("CELLSIZE"), "CELLSIZE is not above 0.");
    main.xll = number("XLL_COORDINATE");
    main.yll = number("YLL_COORDINATE");

    // The minimums above keep these conversions from turning a negative count into a huge size,
    // and a land-system count of at least 1 keeps `n - 1` in the message below from wrapping
    // around.
    const std::size_t n = static_cast<std::size_t>(main.landSystems);
    const std::size_t s = static_cast<std::size_t>(main.services);
    const std::vector<int> types =
        file.Ints(line("LU_SYSTEM_TYPES"), n, Count(main.landSystems, "N_LAND_USE_TYPES"));
    // Land-system codes are used directly as row and column numbers, so the list may only confirm
    // the numbering: 0 1 2 passes for three systems, 0 2 1 fails at entry 1. The list is not kept.
    for (std::size_t i = 0; i < types.size(); ++i)
        if (types[i] != static_cast<int>(i))
            file.Fail(line("LU_SYSTEM_TYPES"),
                      "LU_SYSTEM_TYPES must list the codes 0 to " + std::to_string(n - 1) +
                          " in order; entry " + std::to_string(i) + " is " + std::to_string(types[i]) + ".");
    main.elasticities =
        file.Doubles(line("LU_SYSTEM_ELASTICITY"), n, Count(main.landSystems, "N_LAND_USE_TYPES"));
    main.demandWeights = file.Doubles(line("DEMAND_TYPE_WEIGHTS"), s, Count(main.services, "N_DEMAND_TYPES"));
    for (double weight : main.demandWeights)
        if (weight < 0)
            file.Fail(line("DEMAND_TYPE_WEIGHTS"), "DEMAND_TYPE_WEIGHTS holds a weight below 0.");

    main.iterationMode = integer("ITERATION_MODE");
    if (main.iterationMode != 0 && main.iterationMode != 1)
        file.Fail(line("ITERATION_MODE"),
                  "ITERATION_MODE must be 0 (deviations in percent of the demand) or 1 "
                  "(deviations in units of the service), not " +
                      std::to_string(main.iterationMode) + ".");
    main.maxAverageDeviation = number("MAX_AVG_DIFF_DEMAND_ALLOWED");
    main.maxIndividualDeviation = number("MAX_INDIVIDUAL_DIFF_DEMAND_ALLOWED");
    if (main.maxAverageDeviation < 0)
        file.Fail(line("MAX_AVG_DIFF_DEMAND_ALLOWED"), "MAX_AVG_DIFF_DEMAND_ALLOWED is below 0.");
    if (main.maxIndividualDeviation < 0)
        file.Fail(line("MAX_INDIVIDUAL_DIFF_DEMAND_ALLOWED"),
                  "MAX_INDIVIDUAL_DIFF_DEMAND_ALLOWED is below 0.");

    main.startYear = integer("START_YEAR");
    main.endYear = integer("END_YEAR");
    // Has to precede the span test, which looks only at the upper side and would let a negative
    // span through. Equal years are valid and leave nothing to allocate.
    if (main.endYear < main.startYear)
        file.Fail(line("END_YEAR"), "END_YEAR " + std::to_string(main.endYear) + " is before START_YEAR " +
                                        std::to_string(main.startYear) + ".");
    // The span is compared in 64 bits, before anything narrows it to int. From 2000, an end year
    // of 3000 is accepted and 3001 refused.
    if (main.Years() > MaxYearSpan)
        file.Fail(line("END_YEAR"), "START_YEAR " + std::to_string(main.startYear) + " and END_YEAR " +
                                        std::to_string(main.endYear) + " are " +
                                        std::to_string(main.Years()) + " years apart; at most " +
                                        std::to_string(MaxYearSpan) + " years can be allocated.");
    if (integer("N_CHANGING_DRIVER_NUMBERS") != 0)
        file.Fail(
            line("N_CHANGING_DRIVER_NUMBERS"),
            "N_CHANGING_DRIVER_NUMBERS must be 0: driving factors that change over time are not supported.");
    // This and the settings down to DYNAMIC_LUSMATRIX need only be whole numbers; no range is
    // imposed. For NEIGHBOURHOOD_FUNCTIONS_ENABLED any value other than 0 switches the
    // neighbourhoods on.
    main.outputType = integer("OUTPUT_TYPE");
    main.regionSpecificRegressionChoice = integer("REGION_SPECIFIC_REGRESSION_CHOICE");
    main.initLandUseHistory = integer("INIT_LAND_USE_HISTORY");
    main.initLandUseHistoryYears = integer("INIT_LAND_USE_HISTORY_YEARS");
    main.neighbourhoodCalculationMode = integer("NEIGHBOURHOOD_CALCULATION_MODE");
    main.neighbourhoodFunctionsEnabled = integer("NEIGHBOURHOOD_FUNCTIONS_ENABLED");
    main.locationSpecificAddition = integer("LOCATION_SPECIFIC_ADDITION");
    main.dynamicLusmatrix = integer("DYNAMIC_LUSMATRIX");
    const int writeOutputs = integer("WRITE_OUTPUTS");
    if (writeOutputs != 0 && writeOutputs != 1)
        file.Fail(line("WRITE_OUTPUTS"), "WRITE_OUTPUTS must be 0 or 1.");
    main.writeOutputs = writeOutputs != 0;
    main.seed = integer("SEED");
    // Taken as the text after the key instead of as separate values, so it is not parsed or
    // checked.
    main.lusConvMap = line("LUS_CONV_MAP").rest;
    return main;
}

std::vector<std::vector<double>> ReadDemand(const std::string& text, const std::string& fileName,
                                            const MainSettings& main)
{
    KeyFile file(text, fileName);
    // DEMAND lines repeat and so are missing from the index; they are collected by the loop below.
    // Because N_YEARS is looked up first, it may stand before, between or after them.
    const auto index = IndexKeys(file, {"N_YEARS", "DEMAND"}, {"DEMAND"});
    const KeyLine& yearsLine = Required(file, index, "N_YEARS");
    const int years = file.Int(yearsLine);
    // The start year has a row too, so there is one row more than there are years to allocate:
    // 2000 to 2010 needs 11. The run reads row `year` for 1 up to the number of years and depends
    // on this count.
    const std::int64_t expected = main.Years() + 1;
    if (years != expected)
        file.Fail(yearsLine, "N_YEARS is " + std::to_string(years) + ", but START_YEAR " +
                                 std::to_string(main.startYear) + " to END_YEAR " +
                                 std::to_string(main.endYear) + " are " + std::to_string(expected) +
                                 " years.");
    std::vector<std::vector<double>> demand;
    for (const KeyLine& line : file.Lines())
    {
        if (line.key != "DEMAND")
            continue;
        // Tested before the row is parsed, so a surplus row is reported as surplus, whatever it
        // holds.
        if (static_cast<int>(demand.size()) == years)
            file.Fail(line, "more DEMAND rows than N_YEARS (" + std::to_string(years) + ").");
        // An empty row is stored empty and not skipped, since the position of a row decides its
        // year. It also bypasses DemandRow, which would refuse it for its length.
        if (line.values.empty())
            demand.emplace_back();
        else
            demand.push_back(DemandRow(file, line, main, demand.size()));
    }
    if (static_cast<int>(demand.size()) != years)
        file.Fail(std::to_string(demand.size()) + " DEMAND rows, but N_YEARS is " + std::to_string(years) +
                  ".");
    return demand;
}

std::vector<std::vector<int>> ReadConversionMatrix(const std::string& text, const std::string& fileName,
                                                   const MainSettings& main)
{
    KeyFile file(text, fileName);
    // Both sides are the number of land systems. Ints converts the row against the expected
    // length, then the lambda narrows the values to the two flags, so 2 is refused although it is
    // a whole number.
    auto table = ReadTable<int>(file, "NB", main.landSystems, main.landSystems,
                                Count(main.landSystems, "N_LAND_USE_TYPES"),
                                [&](const KeyLine& line, std::size_t cols, const std::string& name)
                                {
                                    std::vector<int> row = file.Ints(line, cols, name);
                                    for (int value : row)
                                        if (value != 0 && value != 1)
                                            file.Fail(line, "NB holds " + std::to_string(value) +
                                                                "; a conversion is allowed (1) or not (0).");
                                    return row;
                                });
    return table;
}

std::vector<std::vector<double>> ReadServiceMatrix(const std::string& text, const std::string& fileName,
                                                   const MainSettings& main)
{
    KeyFile file(text, fileName);
    // The row count still comes from the land systems when N_DEMAND_TYPES is 0, so the N lines
    // remain necessary.
    return ReadTable<double>(file, "LUS", main.landSystems, main.services,
                             Count(main.services, "N_DEMAND_TYPES"),
                             [&](const KeyLine& line, std::size_t cols, const std::string& name)
                             { return file.Doubles(line, cols, name); });
}

std::vector<std::vector<int>> ReadServiceConversion(const std::string& text, const std::string& fileName,
                                                    const MainSettings& main)
{
    KeyFile file(text, fileName);
    // Unlike the NB table, this one puts no limit on the values beyond being whole numbers. The
    // run calls it for the checks and drops the table.
    return ReadTable<int>(file, "LUSCONV", main.landSystems, main.services,
                          Count(main.services, "N_DEMAND_TYPES"),
                          [&](const KeyLine& line, std::size_t cols, const std::string& name)
                          { return file.Ints(line, cols, name); });
}

std::vector<Regression> ReadSuitabilityRegressions(const std::string& text, const std::string& fileName,
                                                   const MainSettings& main)
{
    KeyFile file(text, fileName);
    std::vector<Regression> regressions =
        ReadRegressions(file, main, "COEFFICIENT", "FACTOR_NR", main.drivingFactors,
                        "TOTAL_NR_DRIVING_FACTORS", main.maxIndependentVariables);
    // ReadRegressions accepts a file that leaves land systems out, so completeness is checked
    // here, for this file only.
    for (std::size_t k = 0; k < regressions.size(); ++k)
        if (!regressions[k].present)
            file.Fail("land system " + std::to_string(k) + " has no REGRESSION.");
    return regressions;
}

std::vector<Regression> ReadNeighbourhoodRegressions(const std::string& text, const std::string& fileName,
                                                     const MainSettings& main, int neighbourhoods)
{
    KeyFile file(text, fileName);
    // The keys change roles here: COEFFICIENT carries the factor number, a neighbourhood counted
    // from 0, and BETA_VAL the coefficient, so "BETA_VAL 0.5 COEFFICIENT 2" is the term (2, 0.5).
    // The -1 lifts the limit on the number of factors, and land systems without a section are
    // accepted.
    return ReadRegressions(file, main, "BETA_VAL", "COEFFICIENT", neighbourhoods,
                           "the neighbourhoods of neighmat.txt", -1);
}

NeighbourhoodSettings ReadNeighbourhoods(const std::string& text, const std::string& fileName,
                                         const MainSettings& main)
{
    KeyFile file(text, fileName);
    NeighbourhoodSettings settings;
    Cursor cursor(file);
    // The weights stand before the sections they belong to, so their number can only be compared
    // once all neighbourhoods are read, at the end.
    settings.weights = file.Doubles(cursor.Expect("NEIGHBORHOOD_WEIGHT"));
    while (!cursor.AtEnd())
    {
        const KeyLine& start = cursor.Expect("NEIGHBORHOOD");
        if (!start.values.empty())
            file.Fail(start, "NEIGHBORHOOD takes no values.");
        Neighbourhood neighbourhood;
        const KeyLine& countLine = cursor.Expect("N_CONTRIBUTING");
        const int count = file.Int(countLine);
        // Keeps the conversion to an unsigned size below from wrapping. A count of 0 is allowed
        // and asks for an empty list.
        if (count < 0)
            file.Fail(countLine, "N_CONTRIBUTING is below 0.");
        const KeyLine& listLine = cursor.Expect("CONTRIBUTING_LUS");
        neighbourhood.contributing = file.Ints(listLine, static_cast<std::size_t>(count), "N_CONTRIBUTING");
        for (int code : neighbourhood.contributing)
            if (code < 0 || code >= main.landSystems)
                file.Fail(listLine,
                          "CONTRIBUTING_LUS holds " + std::to_string(code) + ", which is not a land system.");
        const KeyLine& radiusLine = cursor.Expect("RADIUS");
        neighbourhood.radius = file.Int(radiusLine);
        if (neighbourhood.radius < 0 || neighbourhood.radius > std::max(main.rows, main.cols))
            file.Fail(radiusLine, "RADIUS " + std::to_string(neighbourhood.radius) +
                                      " is below 0 or wider than the map.");
        // The radius may be as wide as the map, whose sides may be any positive int: the side of
        // the kernel is counted in 64 bits.
        const long long side = 2LL * neighbourhood.radius + 1;
        for (long long row = 0; row < side; ++row)
        {
            // Rows are appended as they are read, with no room set aside for the full square, so a
            // large radius with few WEIGHT lines ends in Expect and not in a huge allocation.
            // Radius 1 gives side 3: three lines of three values, nine weights in all, with the
            // centre at index 4.
            std::vector<double> weights =
                file.Doubles(cursor.Expect("WEIGHT"), static_cast<std::size_t>(side), "2 RADIUS + 1");
            neighbourhood.kernel.insert(neighbourhood.kernel.end(), weights.begin(), weights.end());
        }
        // The next Expect would refuse this line too, but only as a key out of place; checking
        // here lets the error name the radius as the cause.
        if (cursor.PeekIs("WEIGHT"))
            file.Fail(*cursor.Peek(), "more WEIGHT rows than 2 RADIUS + 1 (" + std::to_string(side) + ").");
        settings.neighbourhoods.push_back(std::move(neighbourhood));
    }
    // Weights and neighbourhoods are matched by position, so the two lists must be equally long.
    if (settings.weights.size() != settings.neighbourhoods.size())
        file.Fail("NEIGHBORHOOD_WEIGHT has " + std::to_string(settings.weights.size()) + " weights for " +
                  std::to_string(settings.neighbourhoods.size()) + " neighbourhoods.");
    return settings;
}

} // namespace ParceliaProgram
