/*
 * Tests a table of five GDAL raster drivers and the code built on it: file dialog filters, lookup
 * by extension, promotion of write types, opening of raster and vector files, and a summary of a
 * raster map. The fixture fills the process-wide table and registers the GDAL drivers before each
 * test and tears both down afterwards, so the steps in a test rely on SetUp having run. Most file
 * tests write a small map into a temporary folder, pass its name to the code under test, and
 * compare the result with figures worked out from the map.
 */
#include "LandweaveLib/HxSupportedDrivers.h"
#include "LandweaveLib/HxFileName.h"
#include "LandweaveTestSupport.h"
#include "LoopbackListener.h"

#include <boost/filesystem/operations.hpp>
#include <cpl_vsi.h>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

namespace HxSupportedDriversTests
{

using LandweaveLib::File::HxFileName;
using LandweaveLib::MapData::GetRasterMapInfo;
using LandweaveLib::MapData::HxExtentInfo;
using LandweaveLib::MapData::HxGDALOpen;
using LandweaveLib::MapData::HxOGROpen;
using LandweaveLib::MapData::HxRasterMapInfo;
using LandweaveLib::MapData::HxSupportedDrivers;
using DriverInfo = LandweaveLib::MapData::HxSupportedDrivers::DriverInfo;

namespace
{
// Exact text of the filter for reading: descriptions and pattern lists alternate, separated by a
// bar, and two bars end the string. The first pair gathers the extensions in table order; the
// pairs after it cover one driver each.
const char* const kReadFilter =
    "Supported raster maps (*.asc, *.adf, *.tif, *.nc, *.rst)|*.asc;*.adf;*.tif;*.nc;*.rst|"
    "Arc/Info ASCII grid maps (*.asc)|*.asc|Arc/Info binary grid maps (*.adf)|*.adf|"
    "GeoTIFF raster maps (*.tif)|*.tif|NetCDF raster maps (*.nc)|*.nc|Idrisi raster maps (*.rst)|*.rst||";
// The *.adf maps are missing here because the AIG mask has no write bits; the other four drivers
// keep their order.
const char* const kWriteFilter = "Supported raster maps (*.asc, *.tif, *.nc, *.rst)|*.asc;*.tif;*.nc;*.rst|"
                                 "Arc/Info ASCII grid maps (*.asc)|*.asc|GeoTIFF raster maps (*.tif)|*.tif|"
                                 "NetCDF raster maps (*.nc)|*.nc|Idrisi raster maps (*.rst)|*.rst||";

// Gives each test a freshly filled driver table and a folder member of its own. gtest runs
// TearDown before it destroys the fixture, so an entry that a test adds is dropped before the next
// test, which may expect exact counts and filters.
class HxSupportedDriversTest : public ::testing::Test
{
protected:
    void SetUp() override { HxSupportedDrivers::Init(); }
    void TearDown() override { HxSupportedDrivers::Destroy(); }

    // A single-band float GeoTIFF of 4 rows and 3 columns with the given pixel height.
    std::string MakeGeoTiff(const std::string& name, double pixelHeight, bool withStatistics)
    {
        const std::string path = dir.File(name);
        GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
        GDALDataset* dataset = driver->Create(path.c_str(), 3, 4, 1, GDT_Float32, nullptr);
        // Origin x, cell width, rotation, origin y, rotation, cell height. With a height of -25
        // the rows run down from y = 500, so four of them end at 500 - 4 * 25 = 400.
        double transform[6] = {100.0, 25.0, 0.0, 500.0, 0.0, pixelHeight};
        dataset->SetGeoTransform(transform);
        GDALRasterBand* band = dataset->GetRasterBand(1);
        band->SetNoDataValue(-9999.0);
        float cells[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, -9999, 2, 3};
        EXPECT_EQ(CE_None, band->RasterIO(GF_Write, 0, 0, 3, 4, cells, 3, 4, GDT_Float32, 0, 0, nullptr));
        // The figures are stored as given, so a reader can report a minimum and maximum without
        // scanning the cells.
        if (withStatistics)
            band->SetStatistics(1.0, 9.0, 4.5, 2.0);
        GDALClose(GDALDataset::ToHandle(dataset));
        // With any sidecar gone, an .aux.xml that a test finds later was made by the code under
        // test.
        boost::filesystem::remove(path + ".aux.xml");
        return path;
    }

    LandweaveTest::TempDir dir;
};

// Takes the lower left corner, the upper right corner and the cell size. EXPECT_DOUBLE_EQ allows
// four units in the last place, so plain rounding passes but a corner derived from a slightly
// different cell size does not.
void ExpectExtent(const HxExtentInfo& e, double xll, double yll, double xur, double yur, double cs)
{
    EXPECT_DOUBLE_EQ(xll, e.GetXll());
    EXPECT_DOUBLE_EQ(yll, e.GetYll());
    EXPECT_DOUBLE_EQ(xur, e.GetXur());
    EXPECT_DOUBLE_EQ(yur, e.GetYur());
    EXPECT_DOUBLE_EQ(cs, e.GetCellSize());
}

// Checks the result for a file that could not be described. The numbers are compared as well as
// the flags, so a result left half filled by a failed open is caught too.
void ExpectAllZero(const HxRasterMapInfo& info)
{
    EXPECT_FALSE(info.isValid);
    EXPECT_FALSE(info.isUpdatable);
    EXPECT_EQ(0u, info.nRows);
    EXPECT_EQ(0u, info.nCols);
    EXPECT_EQ(HxExtentInfo(), info.extentInfo);
    EXPECT_FALSE(info.hasNoDataValue);
    EXPECT_EQ(0.0, info.noDataValue);
    EXPECT_FALSE(info.hasMinMaxValue);
    EXPECT_EQ(0.0, info.minValue);
    EXPECT_EQ(0.0, info.maxValue);
}

// Holds the modification time, down to the nanosecond, beside the content, because a rewrite with
// equal bytes changes the time alone.
struct FileState
{
    std::string bytes;
    struct timespec modified;
};

FileState StateOf(const std::string& path)
{
    struct stat status = {};
    EXPECT_EQ(0, stat(path.c_str(), &status));
    return {LandweaveTest::ReadTextFile(path), status.st_mtim};
}
} // namespace

// ESRI Shapefile is registered for opening vector files but has no entry in the table, hence six
// drivers against five entries. The set hides duplicate names, so the count at the end is what
// shows that a second Init registers nothing twice.
TEST_F(HxSupportedDriversTest, InitRegistersTheTableDriversAndNothingElse)
{
    std::set<std::string> registered;
    for (int i = 0; i < GDALGetDriverCount(); ++i)
        registered.insert(GDALGetDriverShortName(GDALGetDriver(i)));
    EXPECT_EQ((std::set<std::string>{"AAIGrid", "AIG", "GTiff", "netCDF", "RST", "ESRI Shapefile"}),
              registered);

    // A second Init changes nothing.
    HxSupportedDrivers* table = &HxSupportedDrivers::Instance();
    HxSupportedDrivers::Init();
    EXPECT_EQ(table, &HxSupportedDrivers::Instance());
    EXPECT_EQ(6, GDALGetDriverCount());
}

TEST_F(HxSupportedDriversTest, TableEntriesInOrder)
{
    const struct
    {
        const char* name;
        const char* description;
        const char* extension;
        // Bit n stands for reading GDALDataType n, and bit n + 12 for writing it. For AAIGrid,
        // Int32 (5) and Float32 (6) give 0x20 + 0x40 = 0x60 for reading and 0x60 << 12 = 0x60000
        // for writing, together 0x60060. AIG has low bits alone, which makes it read-only.
        uint32_t mask;
    } expected[] = {{"AAIGrid", "Arc/Info ASCII grid maps", ".asc", 0x60060},
                    {"AIG", "Arc/Info binary grid maps", ".adf", 0x6A},
                    {"GTiff", "GeoTIFF raster maps", ".tif", 0xFFFFFF},
                    {"netCDF", "NetCDF raster maps", ".nc", 0xEA0EA},
                    {"RST", "Idrisi raster maps", ".rst", 0x4A04A}};
    const HxSupportedDrivers& table = HxSupportedDrivers::Instance();
    ASSERT_EQ(5u, table.GetDriverCount());
    for (unsigned int i = 0; i < 5; ++i)
    {
        const DriverInfo& info = table.GetDriverInfo(i);
        EXPECT_EQ(expected[i].name, info.m_DriverName);
        EXPECT_EQ(expected[i].description, info.m_Description);
        EXPECT_EQ(expected[i].extension, info.m_Extension);
        EXPECT_EQ(expected[i].mask, info.m_TypeSupport) << info.m_DriverName;
        // Every table driver is registered under the entry's name.
        GDALDriver* driver = table.GetDriver(info.m_Extension);
        ASSERT_NE(nullptr, driver) << info.m_DriverName;
        // Compares addresses: the lookup by driver must give the table's own entry, not a copy.
        EXPECT_EQ(&info, table.GetDriverInfo(driver));
    }
}

TEST_F(HxSupportedDriversTest, FileFiltersAreExact)
{
    const HxSupportedDrivers& table = HxSupportedDrivers::Instance();
    EXPECT_EQ(kReadFilter, table.GetFileFilter(false));
    EXPECT_EQ(kWriteFilter, table.GetFileFilter(true));
}

TEST_F(HxSupportedDriversTest, AddDriverWithOnlyReadBitsChangesOnlyTheReadFilter)
{
    HxSupportedDrivers& table = HxSupportedDrivers::Instance();
    DriverInfo info;
    EXPECT_TRUE(info.m_DriverName.empty() && info.m_Description.empty() && info.m_Extension.empty());
    info.m_DriverName = "HFA";
    info.m_Description = "Erdas Imagine maps";
    info.m_Extension = ".img";
    info.SetTypeSupport({GDT_Byte, GDT_Float32}, {});
    // Byte is type 1 and Float32 type 6, so the read bits are 0x02 + 0x40 = 0x42; the empty write
    // list leaves the upper bits clear.
    EXPECT_EQ(0x42u, info.m_TypeSupport);
    table.AddDriver(info);
    EXPECT_EQ(6u, table.GetDriverCount());
    // Without write bits the new entry stays out of this filter, while the read filter gains it at
    // the end of the pattern list and again as the last pair.
    EXPECT_EQ(kWriteFilter, table.GetFileFilter(true));
    EXPECT_EQ(
        "Supported raster maps (*.asc, *.adf, *.tif, *.nc, *.rst, *.img)|*.asc;*.adf;*.tif;*.nc;*.rst;*.img|"
        "Arc/Info ASCII grid maps (*.asc)|*.asc|Arc/Info binary grid maps (*.adf)|*.adf|"
        "GeoTIFF raster maps (*.tif)|*.tif|NetCDF raster maps (*.nc)|*.nc|Idrisi raster maps (*.rst)|*.rst|"
        "Erdas Imagine maps (*.img)|*.img||",
        table.GetFileFilter(false));
    EXPECT_NE(nullptr, table.GetDriverInfo(boost::filesystem::path(".img")));
    EXPECT_EQ(nullptr, table.GetDriver(boost::filesystem::path(".img"))); // not registered with GDAL
}

TEST_F(HxSupportedDriversTest, ExtensionLookupIsExactAndCaseSensitive)
{
    const HxSupportedDrivers& table = HxSupportedDrivers::Instance();
    const DriverInfo* asc = table.GetDriverInfo(boost::filesystem::path("/data/map.asc").extension());
    ASSERT_NE(nullptr, asc);
    EXPECT_EQ("AAIGrid", asc->m_DriverName);
    EXPECT_STREQ("RST", table.GetDriver(boost::filesystem::path(".rst"))->GetDescription());
    // None of these may match: an upper-case spelling, a name without an extension, unlisted
    // extensions, and a name whose .asc is not its last extension, for which boost returns .bak.
    for (const char* name :
         {"/data/map.ASC", "/data/map", "/data/map.png", "/data/map.asc.bak", "/data/.tiff"})
    {
        const boost::filesystem::path extension = boost::filesystem::path(name).extension();
        EXPECT_EQ(nullptr, table.GetDriverInfo(extension)) << name;
        EXPECT_EQ(nullptr, table.GetDriver(extension)) << name;
    }
    // The cast selects the overload that takes a driver; a null driver has no entry.
    EXPECT_EQ(nullptr, table.GetDriverInfo(static_cast<GDALDriver*>(nullptr)));
    EXPECT_EQ(nullptr, table.GetDriverInfo(GetGDALDriverManager()->GetDriverByName("ESRI Shapefile")));
}

TEST_F(HxSupportedDriversTest, WriteTypePromotionFollowsTheChains)
{
    const HxSupportedDrivers& table = HxSupportedDrivers::Instance();
    // The u suffix makes the index overload an exact match; a plain 0 could just as well become a
    // null GDALDriver pointer.
    const DriverInfo& aaigrid = table.GetDriverInfo(0u);
    const DriverInfo& aig = table.GetDriverInfo(1u);
    const DriverInfo& gtiff = table.GetDriverInfo(2u);
    const DriverInfo& rst = table.GetDriverInfo(4u);
    // A type with a write bit is returned as it is; otherwise the request moves along a chain of
    // wider types, and GDT_Unknown means that none of them can be written. AAIGrid writes Int32
    // and Float32, so Byte becomes Int32. RST has no Int32, so UInt16 goes on to Float32. Int32
    // and UInt32 requests do not fall back to Float32, which cannot hold all of their values
    // exactly, and Float64 is not narrowed.
    const struct
    {
        const DriverInfo& entry;
        GDALDataType requested;
        GDALDataType expected;
    } cases[] = {
        {aaigrid, GDT_Byte, GDT_Int32},      {aaigrid, GDT_Int16, GDT_Int32},
        {aaigrid, GDT_UInt16, GDT_Int32},    {aaigrid, GDT_Int32, GDT_Int32},
        {aaigrid, GDT_Float32, GDT_Float32}, {aaigrid, GDT_UInt32, GDT_Unknown},
        {aaigrid, GDT_Float64, GDT_Unknown}, {aaigrid, GDT_Unknown, GDT_Unknown},
        {rst, GDT_Byte, GDT_Byte},           {rst, GDT_UInt16, GDT_Float32},
        {rst, GDT_Int16, GDT_Int16},         {rst, GDT_Int32, GDT_Unknown},
        {rst, GDT_UInt32, GDT_Unknown},      {rst, GDT_Float64, GDT_Unknown},
        {aig, GDT_Byte, GDT_Unknown},        {aig, GDT_Float32, GDT_Unknown},
        {aig, GDT_CInt16, GDT_Unknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, c.entry.GetSupportedWriteType(c.requested))
            << c.entry.m_DriverName << " " << GDALGetDataTypeName(c.requested);
    // GTiff has all write bits set, so each type from Byte (1) to CFloat64 (11) comes back
    // unchanged.
    for (int type = GDT_Byte; type <= GDT_CFloat64; ++type)
        EXPECT_EQ(type, gtiff.GetSupportedWriteType(static_cast<GDALDataType>(type)));

    // Int16 requests never go to UInt16; Byte requests do, before Int32.
    DriverInfo unsignedOnly("X", "x", ".x", 0);
    unsignedOnly.SetTypeSupport({}, {GDT_UInt16, GDT_UInt32, GDT_Float64});
    EXPECT_EQ(GDT_UInt16, unsignedOnly.GetSupportedWriteType(GDT_Byte));
    // Int16 and Int32 requests pass over the unsigned types, which cannot hold negative numbers,
    // and end at Float64.
    EXPECT_EQ(GDT_Float64, unsignedOnly.GetSupportedWriteType(GDT_Int16));
    EXPECT_EQ(GDT_Float64, unsignedOnly.GetSupportedWriteType(GDT_Int32));
    unsignedOnly.SetTypeSupport({}, {GDT_UInt32, GDT_Float64});
    EXPECT_EQ(GDT_UInt32, unsignedOnly.GetSupportedWriteType(GDT_UInt16));
    EXPECT_EQ(GDT_UInt32, unsignedOnly.GetSupportedWriteType(GDT_Byte));
}

TEST_F(HxSupportedDriversTest, SetTypeSupportRebuildsTheMasksOfTheTable)
{
    // Starts with all bits set to show that SetTypeSupport replaces the mask instead of adding to
    // it.
    DriverInfo info("AAIGrid", "", ".asc", 0xFFFFFFFF);
    info.SetTypeSupport({GDT_Int32, GDT_Float32}, {GDT_Int32, GDT_Float32});
    EXPECT_EQ(0x60060u, info.m_TypeSupport);
    info.SetTypeSupport({GDT_Byte, GDT_Int16, GDT_Int32, GDT_Float32, GDT_Float64},
                        {GDT_Byte, GDT_Int16, GDT_Int32, GDT_Float32, GDT_Float64});
    EXPECT_EQ(0xEA0EAu, info.m_TypeSupport);
}

TEST_F(HxSupportedDriversTest, OpeningFailuresAreQuiet)
{
    // GDAL's default error handler prints to stderr, so the capture starts before the first
    // failing open, and the captured text must be empty at the end.
    testing::internal::CaptureStderr();
    EXPECT_EQ(nullptr, HxGDALOpen(HxFileName(), GA_ReadOnly));
    EXPECT_EQ(nullptr, HxGDALOpen(HxFileName(dir.File("missing.tif")), GA_ReadOnly));
    EXPECT_EQ(nullptr, HxGDALOpen(HxFileName(dir.File("missing.tif")), GA_Update));
    EXPECT_EQ(nullptr, HxOGROpen(HxFileName(), GA_ReadOnly));
    EXPECT_EQ(nullptr, HxOGROpen(HxFileName(dir.File("missing.shp")), GA_ReadOnly));
    ExpectAllZero(GetRasterMapInfo(HxFileName(dir.File("missing.asc"))));
    // This file exists and has a listed extension, so the failure comes from its content and not
    // from a missing file.
    LandweaveTest::WriteTextFile(dir.File("garbage.asc"), "this is no grid\n");
    ExpectAllZero(GetRasterMapInfo(HxFileName(dir.File("garbage.asc"))));
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
}

TEST_F(HxSupportedDriversTest, NamesThatAreNoLocalFilesAreNeverOpened)
{
    // A listener that would see any request GDAL made; a short timeout keeps a request elsewhere
    // from holding the test up.
    LandweaveTest::LoopbackListener listener;
    const std::string server = listener.Address();
    CPLSetThreadLocalConfigOption("GDAL_HTTP_TIMEOUT", "2");

    // Real grids behind the virtual file systems, so that nothing fails for want of a file.
    const std::string grid = "ncols 1\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 1\n7\n";
    const std::string zip = dir.File("maps.zip");
    VSILFILE* zipped = VSIFOpenL(("/vsizip/" + zip + "/grid.asc").c_str(), "wb");
    ASSERT_NE(nullptr, zipped);
    VSIFWriteL(grid.data(), 1, grid.size(), zipped);
    VSIFCloseL(zipped);
    // FALSE leaves the buffer with the caller: the in-memory file uses the bytes of `grid`
    // directly, so the string must stay alive and unchanged until VSIUnlink below. Closing the
    // handle does not remove the file.
    VSILFILE* inMemory = VSIFileFromMemBuffer(
        "/vsimem/grid.asc", reinterpret_cast<GByte*>(const_cast<char*>(grid.data())), grid.size(), FALSE);
    ASSERT_NE(nullptr, inMemory);
    VSIFCloseL(inMemory);

    // Covers remote files by prefix and by plain URL, an archive with either kind of slash,
    // memory, standard input, and a netCDF subdataset name that wraps a remote path.
    const std::string names[] = {
        "/vsicurl/http://127.0.0.1:1/x.tif",
        "/vsicurl/http://" + server + "/x.tif",
        "http://" + server + "/x.tif",
        "/vsizip/" + zip + "/grid.asc",
        "\\vsizip\\" + zip + "/grid.asc",
        "/vsimem/grid.asc",
        "/vsistdin/",
        "NETCDF:\"/vsicurl/http://" + server + "/x.nc\":band",
    };
    for (const std::string& name : names)
    {
        for (GDALAccess access : {GA_ReadOnly, GA_Update})
        {
            GDALDataset* raster = HxGDALOpen(HxFileName(name), access);
            EXPECT_EQ(nullptr, raster) << name;
            if (raster != nullptr)
                GDALClose(GDALDataset::ToHandle(raster));
            GDALDataset* vector = HxOGROpen(HxFileName(name), access);
            EXPECT_EQ(nullptr, vector) << name;
            if (vector != nullptr)
                GDALClose(GDALDataset::ToHandle(vector));
        }
        EXPECT_FALSE(GetRasterMapInfo(HxFileName(name)).isValid) << name;
    }
    // Null results alone would not prove this, since GDAL could send a request and then give up.
    EXPECT_EQ(0, listener.Connections()) << "a request was sent";
    // A null value unsets the option for this thread, so later tests do not inherit the short
    // timeout.
    CPLSetThreadLocalConfigOption("GDAL_HTTP_TIMEOUT", nullptr);
    VSIUnlink("/vsimem/grid.asc");

    // The same grid as a plain local file opens.
    LandweaveTest::WriteTextFile(dir.File("grid.asc"), grid);
    // Shows that the refusals above were due to the names, since the content is a valid grid.
    EXPECT_TRUE(GetRasterMapInfo(HxFileName(dir.File("grid.asc"))).isValid);
}

TEST_F(HxSupportedDriversTest, VectorFilesOpenThroughOgrOnly)
{
    const std::string path = dir.File("lines.shp");
    GDALDriver* shape = GetGDALDriverManager()->GetDriverByName("ESRI Shapefile");
    // Zero sizes, zero bands and GDT_Unknown ask GDAL for a dataset without a raster.
    GDALDataset* created = shape->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    ASSERT_NE(nullptr, created);
    ASSERT_NE(nullptr, created->CreateLayer("lines", nullptr, wkbLineString, nullptr));
    GDALClose(GDALDataset::ToHandle(created));

    GDALDataset* vector = HxOGROpen(HxFileName(path), GA_ReadOnly);
    ASSERT_NE(nullptr, vector);
    EXPECT_EQ(1, vector->GetLayerCount());
    GDALClose(GDALDataset::ToHandle(vector));
    EXPECT_EQ(nullptr, HxGDALOpen(HxFileName(path), GA_ReadOnly));
}

TEST_F(HxSupportedDriversTest, RasterMapInfoOfANoFileNameIsAllZero)
{
    ExpectAllZero(GetRasterMapInfo(HxFileName()));
}

TEST_F(HxSupportedDriversTest, RasterMapInfoDescribesAGeoTiffWithoutChangingIt)
{
    // The height differs from the width of 25 by 1e-10, which still counts as square; the 0.001 in
    // the next test does not.
    const std::string path = MakeGeoTiff("square.tif", -25.0000000001, true);
    const FileState before = StateOf(path);

    const HxRasterMapInfo info = GetRasterMapInfo(HxFileName(path));
    EXPECT_TRUE(info.isValid);
    EXPECT_TRUE(info.isUpdatable);
    EXPECT_EQ(4u, info.nRows);
    EXPECT_EQ(3u, info.nCols);
    // Worked out with a cell size of 25: 100 + 3 * 25 = 175 and 500 - 4 * 25 = 400. The stored
    // height would put the lower edge at about 399.9999999996, which the comparison would reject.
    ExpectExtent(info.extentInfo, 100.0, 400.0, 175.0, 500.0, 25.0);
    EXPECT_TRUE(info.hasNoDataValue);
    EXPECT_EQ(-9999.0, info.noDataValue);
    EXPECT_TRUE(info.hasMinMaxValue);
    EXPECT_EQ(1.0, info.minValue);
    EXPECT_EQ(9.0, info.maxValue);

    const FileState after = StateOf(path);
    EXPECT_EQ(before.bytes, after.bytes);
    EXPECT_EQ(before.modified.tv_sec, after.modified.tv_sec);
    EXPECT_EQ(before.modified.tv_nsec, after.modified.tv_nsec);
    EXPECT_FALSE(boost::filesystem::exists(path + ".aux.xml"));
}

TEST_F(HxSupportedDriversTest, RasterMapInfoLeavesTheExtentZeroForCellsThatAreNotSquare)
{
    const std::string path = MakeGeoTiff("oblong.tif", -25.001, false);
    const HxRasterMapInfo info = GetRasterMapInfo(HxFileName(path));
    EXPECT_TRUE(info.isValid);
    EXPECT_EQ(4u, info.nRows);
    EXPECT_EQ(3u, info.nCols);
    EXPECT_EQ(HxExtentInfo(), info.extentInfo);
    EXPECT_TRUE(info.hasNoDataValue);
    // No statistics were stored, and none are computed from the cells in their place.
    EXPECT_FALSE(info.hasMinMaxValue);
    EXPECT_FALSE(boost::filesystem::exists(path + ".aux.xml"));

    // South-up cells are square but would be mirrored: no extent either, as loading refuses them.
    const HxRasterMapInfo southUp = GetRasterMapInfo(HxFileName(MakeGeoTiff("south-up.tif", 25.0, false)));
    EXPECT_TRUE(southUp.isValid);
    EXPECT_EQ(HxExtentInfo(), southUp.extentInfo);
}

TEST_F(HxSupportedDriversTest, RasterMapInfoOfAnAsciiGridIsNotUpdatable)
{
    const std::string asc = dir.File("grid.asc");
    LandweaveTest::WriteTextFile(asc, "ncols 3\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 10\n"
                                      "NODATA_value -9999\n1 2 3\n4 5 -9999\n");
    const FileState before = StateOf(asc);
    const HxRasterMapInfo info = GetRasterMapInfo(HxFileName(asc));
    EXPECT_TRUE(info.isValid);
    EXPECT_FALSE(info.isUpdatable); // Arc/Info ASCII grids are written whole, never updated
    EXPECT_EQ(2u, info.nRows);
    EXPECT_EQ(3u, info.nCols);
    // From the corner at 0, 0 the header gives 3 * 10 = 30 to the right and 2 * 10 = 20 upwards.
    ExpectExtent(info.extentInfo, 0.0, 0.0, 30.0, 20.0, 10.0);
    EXPECT_TRUE(info.hasNoDataValue);
    EXPECT_EQ(-9999.0, info.noDataValue);
    EXPECT_FALSE(info.hasMinMaxValue);
    EXPECT_EQ(before.bytes, StateOf(asc).bytes);
    EXPECT_FALSE(boost::filesystem::exists(asc + ".aux.xml"));
}

TEST_F(HxSupportedDriversTest, RasterMapInfoOfAFileWithoutWriteAccessIsNotUpdatable)
{
    // Permission bits do not stop the superuser, so the file would still count as writable.
    if (geteuid() == 0)
        GTEST_SKIP() << "the superuser may write every file";
    const std::string tif = MakeGeoTiff("locked.tif", -25.0, false);
    chmod(tif.c_str(), 0444);
    const HxRasterMapInfo locked = GetRasterMapInfo(HxFileName(tif));
    EXPECT_TRUE(locked.isValid);
    EXPECT_FALSE(locked.isUpdatable);
}

} // namespace HxSupportedDriversTests
