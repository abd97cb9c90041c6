#pragma once

#include "ParceliaBuffer.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ParceliaProgram
{

class InputFileReader;
class Workers;

/// The header of an Arc/Info ASCII grid. The texts of the numbers are kept as they were read, so
/// that result maps carry exactly the header of the initial map.
struct GridHeader
{
    int cols = 0;
    int rows = 0;
    bool xCentre = false; ///< "xllcenter" rather than "xllcorner"
    bool yCentre = false; ///< "yllcenter" rather than "yllcorner"
    double xll = 0;
    double yll = 0;
    double cellsize = 0;
    std::string xllText;
    std::string yllText;
    std::string cellsizeText;
    bool hasNoData = false;
    double noData = 0;
    std::string noDataText;

    std::size_t Cells() const { return static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows); }
    /// The lower-left corner of the lower-left cell.
    double XMin() const { return xCentre ? xll - cellsize / 2 : xll; }
    double YMin() const { return yCentre ? yll - cellsize / 2 : yll; }
};

/// A grid read into memory, row by row from the top. Cells holding the header's NODATA_value are
/// NaN; every other cell holds a finite number.
struct Grid
{
    GridHeader header;
    Buffer<double> values;

    static bool IsNoData(double value) { return std::isnan(value); }
};

/// The code that marks a no-data cell in a land-system map held as codes.
constexpr std::int32_t NoDataCode = std::numeric_limits<std::int32_t>::min();

/// Reads an Arc/Info ASCII grid: the header lines ncols, nrows, xllcorner or xllcenter, yllcorner
/// or yllcenter, cellsize (keys in any order and any case) and an optional NODATA_value, then
/// exactly ncols x nrows numbers separated by blanks and line ends (LF, CR or CR LF). A missing
/// file ends the run with `MissingInput`, anything malformed with `BadInput`; messages name the
/// file as `displayName`.
Grid ReadGrid(const std::filesystem::path& path, const std::string& displayName);
Grid ParseGrid(std::string_view text, const std::string& displayName);
/// The same into `grid`, whose memory is reused: reading maps of one size one after the other into
/// the same grid, through the same reader, asks for fresh memory once.
void ReadGrid(InputFileReader& reader, const std::filesystem::path& path, const std::string& displayName,
              Grid& grid);
void ParseGrid(std::string_view text, const std::string& displayName, Grid& grid);
/// The same with `workers` sharing the reading of the values: the same grid, or the same failure.
void ReadGrid(InputFileReader& reader, const std::filesystem::path& path, const std::string& displayName,
              Grid& grid, Workers& workers);
void ParseGrid(std::string_view text, const std::string& displayName, Grid& grid, Workers& workers);

/// Writes a grid with `header` and one line per row (LF). NaN cells get the header's NODATA_value.
/// The file is written through a `ReplacementFile`, so a failed write never leaves a half map and a
/// link planted at the map's name or beside it is never written through; failures end the run with
/// `OutputError`.
void WriteGrid(const std::filesystem::path& path, const GridHeader& header,
               const std::vector<double>& values);
/// The same for a map of whole-number codes, `NoDataCode` standing for no data; `codes` is a
/// `std::vector` or a `Buffer`.
template <class Allocator = std::allocator<std::int32_t>>
void WriteCodeGrid(const std::filesystem::path& path, const GridHeader& header,
                   const std::vector<std::int32_t, Allocator>& codes);

} // namespace ParceliaProgram
