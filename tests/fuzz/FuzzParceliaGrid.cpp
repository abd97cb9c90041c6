// The allocation program's Arc/Info ASCII grid reader, from text. A grid that reads is written and
// read again: the cells and the header must come back as they were.
#include "FuzzSupport.h"
#include "ParceliaError.h"
#include "ParceliaGrid.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace ParceliaProgram;

namespace
{
// Aborts on a false condition, so that libFuzzer keeps the input as a crash. Unlike assert, it
// also works in a build with NDEBUG.
void Check(bool condition, const char* what)
{
    if (!condition)
    {
        std::fprintf(stderr, "fuzz_parcelia_grid: %s\n", what);
        std::abort();
    }
}

// NaN never equals itself, so a plain comparison would report an unchanged NaN cell as different.
bool SameCell(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || a == b;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Grid grid;
    try
    {
        grid = ParseGrid(LandweaveFuzz::Text(data, size), "fuzz.asc");
    }
    catch (const ParceliaError& e)
    {
        // Only ParceliaError counts as a refusal. Another exception type leaves the target and
        // ends the run.
        Check(e.Code() == BadInput, "a malformed grid ends with another code than BadInput");
        return 0;
    }
    Check(grid.values.size() == grid.header.Cells(), "the cells do not match the header");

    const std::string path = LandweaveFuzz::ProcessFolder() + "/written.asc";
    // Outside the try block above, so a written grid that is refused on reading ends the run too.
    WriteGrid(path, grid.header, std::vector<double>(grid.values.begin(), grid.values.end()));
    const Grid again = ReadGrid(path, "written.asc");
    // The header numbers are compared as texts: "1.0" coming back as "1" fails, though the values
    // are equal.
    Check(again.header.cols == grid.header.cols && again.header.rows == grid.header.rows &&
              again.header.xllText == grid.header.xllText && again.header.yllText == grid.header.yllText &&
              again.header.cellsizeText == grid.header.cellsizeText &&
              again.header.hasNoData == grid.header.hasNoData &&
              again.header.noDataText == grid.header.noDataText,
          "the header of a written grid reads back differently");
    for (std::size_t i = 0; i < grid.values.size(); ++i)
        Check(SameCell(grid.values[i], again.values[i]), "a cell of a written grid reads back differently");
    return 0;
}
