#pragma once

// Small raster files for the tests of reading, writing, loading and copying, made in the test's own
// temporary folder with the registered drivers or, for formats that no driver writes, byte by byte.

#include "LandweaveTestSupport.h"

#include <gtest/gtest.h>

#include <gdal_priv.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace LandweaveTest
{

/// Registers the table's drivers for one test and releases them afterwards, with a temporary folder.
class RasterFileTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    TempDir dir;
};

/// While it lives GDAL's messages on this thread are dropped, for failures that a test provokes.
class QuietGdal
{
public:
    QuietGdal() { CPLPushErrorHandler(CPLQuietErrorHandler); }
    ~QuietGdal() { CPLPopErrorHandler(); }
    QuietGdal(const QuietGdal&) = delete;
    QuietGdal& operator=(const QuietGdal&) = delete;
};

/// One band of a raster file to make: its size, data type, cells (row-major, written as doubles,
/// so each must be exact in the band's type), georeferencing and band properties.
struct BandSpec
{
    GDALDataType type = GDT_Float32;
    int rows = 2;
    int cols = 3;
    std::vector<double> values;
    std::optional<std::array<double, 6>> transform =
        std::array<double, 6>{100.0, 10.0, 0.0, 500.0, 0.0, -10.0};
    std::optional<double> noData;
    /// Minimum and maximum kept as the band's statistics.
    std::optional<std::pair<double, double>> statistics;
    std::optional<double> scale;
    std::optional<double> offset;
    /// The GeoTIFF driver's creation options, such as "COMPRESS=DEFLATE".
    std::vector<std::string> options;
};

/// A GeoTIFF file of one band; no ".aux.xml" stays beside it.
std::string MakeGeoTiff(const std::string& path, const BandSpec& fixture);
/// A copy of `source` in the format of `driverName` by GDAL's `CreateCopy`, without ".aux.xml".
std::string ConvertRaster(const std::string& source, const std::string& driverName, const std::string& path);

/// An Arc/Info binary grid coverage in `folder` (made with its parents), its cells in 4 × 4 blocks of
/// one tile: integer cells unless `floating`; its statistics give the minimum and maximum. Answers
/// the name of its header file "hdr.adf".
std::string MakeArcInfoGrid(const std::string& folder, int rows, int cols, double xll, double yll,
                            double cellSize, const std::vector<double>& values, bool floating);

/// A netCDF file with two variables of different shapes: GDAL opens it as a container of
/// sub-datasets without a band of its own.
std::string MakeNetCdfWithoutBands(const std::string& path);

/// Whether GDAL was built with the driver; tests of its format are skipped without it.
bool HasDriver(const char* driverName);

/// Band 1 of a file as GDAL reads it, in double: data type, cells, no-data and geotransform.
struct BandContents
{
    bool opened = false;
    GDALDataType type = GDT_Unknown;
    int rows = 0;
    int cols = 0;
    std::vector<double> values;
    bool hasNoData = false;
    double noData = 0.0;
    bool hasTransform = false;
    std::array<double, 6> transform{};
};
BandContents ReadBand(const std::string& path);

/// The names in a folder, sorted.
std::vector<std::string> FolderNames(const std::string& folder);

} // namespace LandweaveTest
