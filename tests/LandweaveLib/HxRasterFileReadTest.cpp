/*
 * Checks what a map holds after its cells were read from a raster file: converted cells, extent,
 * no-data value, minimum and maximum, and the exact messages when reading fails. Tests describe a
 * small file in a BandSpec, have MakeGeoTiff or another fixture helper write it, load it as a map
 * of a chosen cell type and compare. FromBand supplies expected cells through the same
 * ConvertCellValue rule, while other tests spell out the numbers. ExpectLoadFails runs one bad
 * file through the cell data, an existing map, the map's constructor and LoadRasterMap. The
 * minimum and maximum tracking is also tested on its own, without files, by comparing the bulk
 * form with the cell by cell one.
 */
#include "Gdal/HxRasterFileRead.h"
#include "HxRasterFileFixtures.h"
#include "LandweaveLib/HxCellConversion.h"
#include "LandweaveLib/HxFileName.h"
#include "LandweaveLib/HxInMemoryRasterMapData.h"
#include "LandweaveLib/HxRasterMap.h"
#include "LandweaveLib/HxRasterMapIO.h"

#include <boost/filesystem/operations.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace HxRasterFileReadTests
{

using LandweaveLib::File::HxFileName;
using LandweaveLib::MapData::ConvertCellValue;
using LandweaveLib::MapData::EInMemory;
using LandweaveLib::MapData::HxExtentInfo;
using LandweaveLib::MapData::HxInMemoryRasterMapData;

using LandweaveLib::MapData::HxRasterMap;
using LandweaveLib::MapData::LoadRasterMap;
using LandweaveTest::BandSpec;
using LandweaveTest::MakeGeoTiff;
using LandweaveTest::RasterFileTest;

namespace
{
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Collects the cells row by row from row 0, the order in which BandSpec lists its values, so the
// result can be compared with them directly.
template <class T> std::vector<T> Cells(const HxRasterMap<T>& map)
{
    std::vector<T> cells;
    for (uint32_t r = 0; r < map.NRows(); ++r)
        for (uint32_t c = 0; c < map.NCols(); ++c)
            cells.push_back(map(r, c));
    return cells;
}

// The value a band of `type` holds for `value`, converted into T by the one conversion rule.
template <class T> T FromBand(GDALDataType type, double value)
{
    // The value is first narrowed to the band's own type, as the file stores it, and only then
    // converted to T. For a Float32 band, 2.9 becomes 2.9f, and a double map has to hold that
    // value widened rather than 2.9 itself.
    switch (type)
    {
    case GDT_Byte:
        return ConvertCellValue<T>(static_cast<unsigned char>(value));
    case GDT_UInt16:
        return ConvertCellValue<T>(static_cast<unsigned short>(value));
    case GDT_Int16:
        return ConvertCellValue<T>(static_cast<short>(value));
    case GDT_UInt32:
        return ConvertCellValue<T>(static_cast<unsigned int>(value));
    case GDT_Int32:
        return ConvertCellValue<T>(static_cast<int>(value));
    case GDT_Float32:
        return ConvertCellValue<T>(static_cast<float>(value));
    // Float64 lands here, where the double is already the stored value.
    default:
        return ConvertCellValue<T>(value);
    }
}

// Reads a one-cell file of `type` holding `value` as a map of T.
template <class T> T ReadOne(const LandweaveTest::TempDir& dir, GDALDataType type, double value)
{
    BandSpec fixture;
    fixture.type = type;
    fixture.rows = 1;
    fixture.cols = 1;
    fixture.values = {value};
    const std::string path = MakeGeoTiff(dir.File("one.tif"), fixture);
    // The map is a temporary that lives just long enough to give its one cell, so the next call
    // can write one.tif anew.
    return HxRasterMap<T>(HxFileName(path), true, EInMemory)(0, 0);
}

// The corners come as lower left, then upper right. EXPECT_DOUBLE_EQ allows a difference of a few
// units in the last place, which sums such as 2000.25 + 2 * 0.5 may need.
void ExpectExtent(const HxExtentInfo& e, double xll, double yll, double xur, double yur, double cs)
{
    EXPECT_DOUBLE_EQ(xll, e.GetXll());
    EXPECT_DOUBLE_EQ(yll, e.GetYll());
    EXPECT_DOUBLE_EQ(xur, e.GetXur());
    EXPECT_DOUBLE_EQ(yur, e.GetYur());
    EXPECT_DOUBLE_EQ(cs, e.GetCellSize());
}

// Asserts that loading `path` fails everywhere it can: the in-memory cell data throws `message`
// with the display name, a map keeps its former cells and flag, the map's constructor throws its
// own message with the reason on a line of its own (`reason` with "<file>" standing for the path),
// `Load` tells that reason and `LoadRasterMap` gives null.
void ExpectLoadFails(const HxFileName& file, const std::string& message, std::string reason)
{
    // The path is known only at run time, so the expected reason carries a placeholder of six
    // characters. Just the first occurrence is replaced, and reasons without it pass through
    // unchanged.
    if (const auto at = reason.find("<file>"); at != std::string::npos)
        reason.replace(at, 6, file.GetNative());
    const std::string display = file.GetDisplayName();
    try
    {
        HxInMemoryRasterMapData<float> data(file);
        ADD_FAILURE() << display << " was read";
    }
    catch (const std::runtime_error& e)
    {
        // `message` ends with the opening quote, as in "Cannot open file '"; the name, the closing
        // quote and the full stop are added here.
        EXPECT_EQ(message + display + "'.", e.what());
    }

    HxRasterMap<float> map(2, 2, HxExtentInfo(0.0, 0.0, 2.0, 2.0, 1.0), 3.0f, EInMemory);
    // Set before the failing loads, so that a Load that changed the flag and then failed would
    // show.
    map.SetReadOnly(true);
    const auto* cells = map.GetData();
    map.SetFileName(file);
    std::string told;
    EXPECT_FALSE(map.Load(false, told)) << display;
    EXPECT_EQ(reason, told);
    EXPECT_FALSE(map.Load(false)) << display;
    // The same address means that the former cells were neither released nor replaced; the value 3
    // read below shows that they were not overwritten either.
    EXPECT_EQ(cells, map.GetData());
    EXPECT_TRUE(map.IsReadOnly());
    EXPECT_EQ(3.0f, map(1, 1));

    try
    {
        // A different cell type from the float used above, as the failure and its reason must not
        // depend on it.
        HxRasterMap<unsigned char> other(file, false, EInMemory);
        ADD_FAILURE() << display << " was loaded";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_EQ("Cannot load raster map '" + display + "'.\n" + reason, std::string(e.what()));
    }
    EXPECT_EQ(nullptr, std::unique_ptr<HxMap>(LoadRasterMap(file, false, EInMemory)));
}

#ifdef __linux__
// The flags ("VmFlags") of the mapping that holds `address`, from /proc/self/smaps; empty when none does.
std::string MappingFlags(const void* address)
{
    // Compared as a number with the bounds of each mapping, which smaps prints in hexadecimal.
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    bool inside = false;
    for (std::string line; std::getline(smaps, line);)
    {
        unsigned long begin = 0, end = 0;
        // A mapping starts with a line such as "7f00-7f80 rw-p", followed by lines such as "Rss: 4
        // kB" that belong to it. Only a header has two hexadecimal numbers joined by a dash before
        // the first space, so `inside` changes at headers and holds until the next one. The end
        // address is exclusive. The space added to the result lets a search for " hg " also find
        // the last flag.
        if (std::sscanf(line.c_str(), "%lx-%lx ", &begin, &end) == 2 && line.find('-') < line.find(' '))
            inside = begin <= at && at < end;
        else if (inside && line.rfind("VmFlags:", 0) == 0)
            return line + " ";
    }
    // Reached when no mapping holds the address, or when the one that does lists no flags.
    return std::string();
}
#endif

} // namespace

#ifdef __linux__
// A large map's cells ask for huge pages before the read fills them: filling new memory one small
// page at a time costs more than reading the file.
TEST_F(RasterFileTest, LargeLoadedCellsAskForHugePages)
{
    // A kernel built without this feature has no such file and could not show the flag, so the
    // test is skipped rather than failed.
    if (!boost::filesystem::exists("/sys/kernel/mm/transparent_hugepage/enabled"))
        GTEST_SKIP() << "the system has no transparent huge pages";
    BandSpec fixture;
    fixture.type = GDT_Byte;
    fixture.rows = 1024;
    fixture.cols = 1024;
    // The remainder by 251 keeps each value within a byte and, not being a power of two, does not
    // repeat in step with rows of 1024 cells.
    for (int k = 0; k < fixture.rows * fixture.cols; ++k)
        fixture.values.push_back(k % 251);
    // 1024 x 1024 cells of 8 bytes make 8 MiB, though the file holds just one byte for each cell.
    const HxInMemoryRasterMapData<double> large(HxFileName(MakeGeoTiff(dir.File("large.tif"), fixture)));
    // A cell from the middle lies well inside the block, away from its edges, which need not fall
    // on page boundaries. Its index 524288 leaves 200 when divided by 251, which is the value
    // expected there.
    const double* middle = large.begin().GetCell() + fixture.values.size() / 2;
    EXPECT_EQ(*middle, fixture.values.size() / 2 % 251);
    // "hg" is the kernel's mark for memory advised to use huge pages. It is set by the request, so
    // the test does not depend on whether huge pages were in fact free.
    EXPECT_NE(MappingFlags(middle).find(" hg "), std::string::npos) << MappingFlags(middle);
}
#endif

namespace
{

// Adds nothing to the fixture; it exists so that the suite can be instantiated once for each type
// in CellTypes.
template <class T> class HxRasterFileReadTyped : public RasterFileTest
{
};
using CellTypes = ::testing::Types<unsigned char, short, unsigned short, int, unsigned int, float, double>;
TYPED_TEST_SUITE(HxRasterFileReadTyped, CellTypes);
} // namespace

TYPED_TEST(HxRasterFileReadTyped, EveryBandTypeIsConvertedByTheOneRuleAndTracked)
{
    using T = TypeParam;
    // Integer rows hold the ends of their type's range and 300, or 200 for bytes, so that narrower
    // cells must wrap. Floating rows hold fractions of both signs, to show truncation. With seven
    // cell types and seven band types, 49 pairs are covered.
    const struct
    {
        GDALDataType type;
        std::vector<double> values;
    } cases[] = {
        {GDT_Byte, {0, 1, 200, 255}},
        {GDT_UInt16, {0, 300, 40000, 65535}},
        {GDT_Int16, {-1, 300, -32768, 32767}},
        {GDT_UInt32, {0, 300, 3000000000.0, 4294967295.0}},
        {GDT_Int32, {-1, 300, -2147483648.0, 2147483647.0}},
        {GDT_Float32, {2.9, -0.7, -1.5, 300.5}},
        {GDT_Float64, {2.9, -0.7, -1.5, 3000000000.5}},
    };
    for (const auto& c : cases)
    {
        BandSpec fixture;
        fixture.type = c.type;
        fixture.rows = 2;
        fixture.cols = 2;
        fixture.values = c.values;
        // In a typed test the fixture is a base class that depends on the type parameter, so its
        // member is found only through `this->`.
        const std::string path = MakeGeoTiff(this->dir.File("band.tif"), fixture);

        HxRasterMap<T> map(HxFileName(path), true, EInMemory);
        ASSERT_EQ(2u, map.NRows());
        ASSERT_EQ(2u, map.NCols());
        EXPECT_TRUE(map.IsReadOnly());
        EXPECT_FALSE(map.HasNoDataValue());
        // With the left edge at 100, the top at 500 and cells of 10, two columns reach 120 and two
        // rows go down to 480.
        ExpectExtent(map.GetExtentInfo(), 100, 480, 120, 500, 10);

        std::vector<T> expected;
        // Worked out by the rule itself rather than listed, since each band value has a different
        // result in each of the seven cell types.
        for (double v : c.values)
            expected.push_back(FromBand<T>(c.type, v));
        EXPECT_EQ(expected, Cells(map)) << GDALGetDataTypeName(c.type);
        // Without statistics in the file, minimum and maximum come from the stored cells.
        EXPECT_EQ(*std::min_element(expected.begin(), expected.end()), map.GetMinValue());
        EXPECT_EQ(*std::max_element(expected.begin(), expected.end()), map.GetMaxValue());
    }
}

TEST_F(RasterFileTest, ValuesAsReadFollowTheConversionRule)
{
    // A negative whole number keeps its low bits in an unsigned cell: -1 becomes 255, 65535 or
    // 4294967295, depending on the width.
    EXPECT_EQ(255, ReadOne<unsigned char>(dir, GDT_Int16, -1));
    EXPECT_EQ(65535, ReadOne<unsigned short>(dir, GDT_Int16, -1));
    EXPECT_EQ(4294967295u, ReadOne<unsigned int>(dir, GDT_Int16, -1));
    // 300 does not fit a byte and keeps its low 8 bits: 300 - 256 = 44.
    EXPECT_EQ(44, ReadOne<unsigned char>(dir, GDT_UInt16, 300));
    // Fractions are cut off towards zero before any wrapping: 2.9 gives 2, -0.7 gives 0, and -1.5
    // gives -1, which is 255 in a byte. Likewise 300.5 gives 300 and then 44.
    EXPECT_EQ(2, ReadOne<int>(dir, GDT_Float32, 2.9));
    EXPECT_EQ(0, ReadOne<int>(dir, GDT_Float32, -0.7));
    EXPECT_EQ(255, ReadOne<unsigned char>(dir, GDT_Float32, -1.5));
    EXPECT_EQ(4294967295u, ReadOne<unsigned int>(dir, GDT_Float32, -1.5));
    EXPECT_EQ(4294967295u, ReadOne<unsigned int>(dir, GDT_Float64, -1.5));
    EXPECT_EQ(44, ReadOne<unsigned char>(dir, GDT_Float32, 300.5));
    // A floating value beyond the range of int gives the lowest int instead of its low bits.
    EXPECT_EQ(std::numeric_limits<int>::min(), ReadOne<int>(dir, GDT_Float64, 3000000000.0));
}

TEST_F(RasterFileTest, EveryFormatGivesExtentCellSizeNoDataAndCells)
{
    BandSpec fixture;
    fixture.rows = 4;
    fixture.cols = 3;
    // The left edge is 100 and the top 500 with cells of 25, so three columns end at 175 and four
    // rows at 400. Each format has to give back this extent, whatever way its own header states
    // it.
    fixture.transform = std::array<double, 6>{100.0, 25.0, 0.0, 500.0, 0.0, -25.0};
    fixture.noData = -9999;
    fixture.values = {1, 2, 3, 4, -9999, 6, 7, 8, 9, 10, 11, 12};
    const std::string source = MakeGeoTiff(dir.File("source.tif"), fixture);

    const struct
    {
        const char* driver;
        const char* extension;
    } formats[] = {{"GTiff", ".tif"}, {"AAIGrid", ".asc"}, {"netCDF", ".nc"}, {"RST", ".rst"}};
    for (const auto& f : formats)
    {
        // The drivers depend on how GDAL was built. A format without one is passed over with a
        // note, and the remaining ones are still tested.
        if (!LandweaveTest::HasDriver(f.driver))
        {
            std::cout << "GDAL lacks the " << f.driver << " driver: its files are not read here.\n";
            continue;
        }
        SCOPED_TRACE(f.driver);
        const std::string path =
            LandweaveTest::ConvertRaster(source, f.driver, dir.File(std::string("map") + f.extension));
        HxRasterMap<float> map(HxFileName(path), false, EInMemory);
        ASSERT_EQ(4u, map.NRows());
        ASSERT_EQ(3u, map.NCols());
        ExpectExtent(map.GetExtentInfo(), 100, 400, 175, 500, 25);
        EXPECT_TRUE(map.HasNoDataValue());
        EXPECT_EQ(-9999.0f, map.GetNoDataValue());
        std::vector<float> expected(fixture.values.begin(), fixture.values.end());
        EXPECT_EQ(expected, Cells(map));
        // The -9999 cell is skipped; were it counted, it would be the minimum.
        EXPECT_EQ(1.0f, map.GetMinValue());
        EXPECT_EQ(12.0f, map.GetMaxValue());
    }
}

TEST_F(RasterFileTest, ArcInfoAsciiGridWithWindowsLineEndsReadsAsIntegers)
{
    const std::string path = dir.File("grid.asc");
    // The values are chosen for the byte map further down: neither the no-data value -1 nor the
    // cell 300 fits into a byte.
    LandweaveTest::WriteTextFile(path, "ncols 3\r\nnrows 2\r\nxllcorner 1000.5\r\nyllcorner 2000.25\r\n"
                                       "cellsize 0.5\r\nNODATA_value -1\r\n1 2 3\r\n-1 300 6\r\n");
    std::unique_ptr<HxMap> loaded(LoadRasterMap(HxFileName(path), false, EInMemory));
    auto* map = dynamic_cast<HxRasterMap<int>*>(loaded.get());
    ASSERT_NE(nullptr, map) << "integer grids have 32-bit integer cells";
    // 1000.5 + 3 * 0.5 = 1002 and 2000.25 + 2 * 0.5 = 2001.25.
    ExpectExtent(map->GetExtentInfo(), 1000.5, 2000.25, 1002.0, 2001.25, 0.5);
    EXPECT_EQ((std::vector<int>{1, 2, 3, -1, 300, 6}), Cells(*map));
    EXPECT_EQ(-1, map->GetNoDataValue());
    EXPECT_EQ(1, map->GetMinValue());
    EXPECT_EQ(300, map->GetMaxValue());

    // The same file read into bytes: the -1 cell and the no-data value both turn into 255 and so
    // still match, while 300 becomes 44. That makes 44 the maximum, not 255.
    HxRasterMap<unsigned char> bytes(HxFileName(path), false, EInMemory);
    EXPECT_EQ((std::vector<unsigned char>{1, 2, 3, 255, 44, 6}), Cells(bytes));
    EXPECT_EQ(255, bytes.GetNoDataValue());
    EXPECT_EQ(1, bytes.GetMinValue()) << "the converted no-data cell is skipped";
    EXPECT_EQ(44, bytes.GetMaxValue());
}

TEST_F(RasterFileTest, ArcInfoAsciiGridValuesInEveryNumberFormLoad)
{
    // A blank line after the header, blanks before the first value, a comma as the decimal mark,
    // exponents, signs, NaN and infinities as the driver writes them, and one value a line.
    const std::string path = dir.File("forms.asc");
    // The line breaks do not follow the rows: lines of 4, 2, 1, 1 and 4 values make up the 3 x 4
    // cells, so they have to be read as one stream.
    LandweaveTest::WriteTextFile(path, "NCOLS 4\nNROWS 3\nXLLCENTER 0.5\nYLLCENTER 0.5\nCELLSIZE 1\n"
                                       "NODATA_value -9999\n\n  1,5 -2.5e1 +3 .25\n-9999\t5.\nnan\n-inf\n"
                                       "1E2 inf 7 8\n");
    HxRasterMap<float> map(HxFileName(path), false, EInMemory);
    const std::vector<float> cells = Cells(map);
    ASSERT_EQ(12u, cells.size());
    // Only the cells before the NaN are compared as a vector, because a NaN is unequal even to
    // itself and would fail the comparison.
    EXPECT_EQ((std::vector<float>{1.5f, -25.0f, 3.0f, 0.25f, -9999.0f, 5.0f}),
              std::vector<float>(cells.begin(), cells.begin() + 6));
    EXPECT_TRUE(std::isnan(cells[6]));
    EXPECT_EQ(-std::numeric_limits<float>::max(), cells[7])
        << "the driver keeps infinities at the float range";
    EXPECT_EQ(100.0f, cells[8]);
    EXPECT_EQ(8.0f, cells[11]);
}

TEST_F(RasterFileTest, ArcInfoBinaryGridsOfIntegersAndFloats)
{
    // All values fit into a byte, so this integer grid loads with byte cells, unlike the ASCII
    // grid of whole numbers, which gets 32-bit ones.
    const std::string ints =
        LandweaveTest::MakeArcInfoGrid(dir.File("ints"), 2, 3, 10.0, 20.0, 5.0, {1, 2, 3, 4, 5, 200}, false);
    std::unique_ptr<HxMap> loaded(LoadRasterMap(HxFileName(ints), true, EInMemory));
    auto* bytes = dynamic_cast<HxRasterMap<unsigned char>*>(loaded.get());
    ASSERT_NE(nullptr, bytes) << "small integer grids have byte cells";
    EXPECT_TRUE(bytes->IsReadOnly());
    // 10 + 3 * 5 = 25 and 20 + 2 * 5 = 30.
    ExpectExtent(bytes->GetExtentInfo(), 10, 20, 25, 30, 5);
    EXPECT_EQ((std::vector<unsigned char>{1, 2, 3, 4, 5, 200}), Cells(*bytes));
    EXPECT_TRUE(bytes->HasNoDataValue());
    EXPECT_EQ(255, bytes->GetNoDataValue());
    EXPECT_EQ(1, bytes->GetMinValue());
    EXPECT_EQ(200, bytes->GetMaxValue());

    const std::string floats =
        LandweaveTest::MakeArcInfoGrid(dir.File("floats"), 2, 2, 0.0, 0.0, 2.0, {0.5, -1.25, 7, 8}, true);
    HxRasterMap<double> map(HxFileName(floats), false, EInMemory);
    ExpectExtent(map.GetExtentInfo(), 0, 0, 4, 4, 2);
    EXPECT_EQ((std::vector<double>{0.5, -1.25, 7, 8}), Cells(map));
    // The grid marks no data with the lowest float. Widening it to double is exact, so plain
    // equality is right here.
    EXPECT_EQ(static_cast<double>(-FLT_MAX), map.GetNoDataValue());
    EXPECT_EQ(-1.25, map.GetMinValue());
    EXPECT_EQ(8.0, map.GetMaxValue());
}

TEST_F(RasterFileTest, OnlyNorthUpSquareCellsLoad)
{
    BandSpec fixture;
    fixture.values = {1, 2, 3, 4, 5, 6};
    // The accepted case comes first, 2 rows by 3 columns: 100 + 3 * 30 = 190 and 500 - 2 * 30 =
    // 440. Each refused transform below departs from this one.
    fixture.transform = std::array<double, 6>{100.0, 30.0, 0.0, 500.0, 0.0, -30.0};
    HxRasterMap<float> square(HxFileName(MakeGeoTiff(dir.File("square.tif"), fixture)), false, EInMemory);
    ExpectExtent(square.GetExtentInfo(), 100, 440, 190, 500, 30);

    const std::string kNotSquare = "Its cells are not square with north up.";
    // The refusals cover a cell height off by 0.001, rotation terms that are not zero, rows
    // running north, columns running west, and no transform at all, which has a reason of its own.
    const struct
    {
        const char* name;
        std::optional<std::array<double, 6>> transform;
        std::string reason;
    } refused[] = {
        {"non-square.tif", std::array<double, 6>{100.0, 30.0, 0.0, 500.0, 0.0, -30.001}, kNotSquare},
        {"rotated.tif", std::array<double, 6>{100.0, 30.0, 0.5, 500.0, 0.5, -30.0}, kNotSquare},
        {"south-up.tif", std::array<double, 6>{100.0, 30.0, 0.0, 440.0, 0.0, 30.0}, kNotSquare},
        {"east-to-west.tif", std::array<double, 6>{190.0, -30.0, 0.0, 500.0, 0.0, -30.0}, kNotSquare},
        {"no-georeferencing.tif", std::nullopt, "It has no georeferencing."},
    };
    for (const auto& c : refused)
    {
        SCOPED_TRACE(c.name);
        fixture.transform = c.transform;
        const std::string path = MakeGeoTiff(dir.File(c.name), fixture);
        // The file really holds that geotransform, or none.
        const LandweaveTest::BandContents contents = LandweaveTest::ReadBand(path);
        // Checked before the load, because a fixture that had dropped or altered the transform
        // would make the refusal prove nothing about the case named.
        EXPECT_EQ(c.transform.has_value(), contents.hasTransform);
        if (c.transform && contents.hasTransform)
        {
            EXPECT_EQ(*c.transform, contents.transform);
        }
        ExpectLoadFails(HxFileName(path), "Cannot open file '", c.reason);
    }
}

TEST_F(RasterFileTest, StatisticsOfTheFileAreTakenUnlessTheyHitTheNoDataValue)
{
    BandSpec fixture;
    fixture.type = GDT_Int16;
    fixture.values = {1, 2, 3, 10, 11, 12};
    // Set apart from the cells' true range of 1 to 12 on purpose, so the result tells which source
    // the map used.
    fixture.statistics = std::make_pair(3.0, 9.0);
    HxRasterMap<short> taken(HxFileName(MakeGeoTiff(dir.File("stats.tif"), fixture)), false, EInMemory);
    EXPECT_EQ(3, taken.GetMinValue()) << "taken without looking at the cells";
    EXPECT_EQ(9, taken.GetMaxValue());

    // Now the stored minimum equals the no-data value, so the range is taken from the cells: the
    // cell 3 is skipped, and 1 and 12 remain.
    fixture.noData = 3;
    HxRasterMap<short> tracked(HxFileName(MakeGeoTiff(dir.File("nodata.tif"), fixture)), false, EInMemory);
    EXPECT_EQ(1, tracked.GetMinValue())
        << "statistics equal to the no-data value are worked out from the cells";
    EXPECT_EQ(12, tracked.GetMaxValue());

    // Without statistics and with only no-data cells there is nothing to count, and both ends fall
    // back to the no-data value.
    fixture.statistics.reset();
    fixture.noData = -5;
    fixture.values.assign(6, -5);
    HxRasterMap<short> empty(HxFileName(MakeGeoTiff(dir.File("empty.tif"), fixture)), false, EInMemory);
    EXPECT_EQ(-5, empty.GetMinValue()) << "no cell counted";
    EXPECT_EQ(-5, empty.GetMaxValue());
}

TEST_F(RasterFileTest, NoDataValuesConvertLikeCellsAndAreSkippedByTracking)
{
    // No no-data value is set here, so the wrapped 255 counts as an ordinary cell and becomes the
    // maximum.
    BandSpec fixture;
    fixture.type = GDT_Int16;
    fixture.values = {-1, -1, 5, 7, -1, 3};
    HxRasterMap<unsigned char> wrapped(HxFileName(MakeGeoTiff(dir.File("int16.tif"), fixture)), false,
                                       EInMemory);
    EXPECT_EQ(255, wrapped(0, 0));
    EXPECT_EQ(255, wrapped.GetMaxValue());
    EXPECT_EQ(3, wrapped.GetMinValue());

    fixture.type = GDT_Float32;
    // -9999 + 40 * 256 = 241. The cells and the no-data value go through the same conversion, so
    // they still match and are skipped.
    fixture.noData = -9999;
    fixture.values = {-9999, 4, 9, -9999, 2, 3};
    HxRasterMap<unsigned char> bytes(HxFileName(MakeGeoTiff(dir.File("float.tif"), fixture)), false, EInMemory);
    EXPECT_TRUE(bytes.HasNoDataValue());
    EXPECT_EQ(241, bytes.GetNoDataValue()) << "-9999 truncated, low 8 bits";
    EXPECT_EQ(241, bytes(0, 0));
    EXPECT_EQ(241, bytes(1, 0));
    EXPECT_EQ(2, bytes.GetMinValue());
    EXPECT_EQ(9, bytes.GetMaxValue()) << "no-data cells are not counted";

    fixture.type = GDT_UInt32;
    // The no-data value reaches the map as a floating number, the cells as 32-bit integers. For an
    // int map the first is out of range and gives the lowest int, while the second keeps its bits
    // and gives -1. The two then differ, and -1 counts as the minimum. An unsigned map holds both
    // exactly, so they match there.
    fixture.noData = 4294967295.0;
    fixture.values = {4294967295.0, 5, 6, 7, 8, 9};
    const std::string uint32 = MakeGeoTiff(dir.File("uint32.tif"), fixture);
    HxRasterMap<int> ints(HxFileName(uint32), false, EInMemory);
    EXPECT_EQ(std::numeric_limits<int>::min(), ints.GetNoDataValue());
    EXPECT_EQ(-1, ints(0, 0)) << "the cell keeps its low bits";
    EXPECT_EQ(-1, ints.GetMinValue()) << "and no longer matches the no-data value";
    HxRasterMap<unsigned int> uints(HxFileName(uint32), false, EInMemory);
    EXPECT_EQ(4294967295u, uints.GetNoDataValue());
    EXPECT_EQ(4294967295u, uints(0, 0));
    EXPECT_EQ(5u, uints.GetMinValue());
    EXPECT_EQ(9u, uints.GetMaxValue());
}

TEST_F(RasterFileTest, NaNCountedFirstMakesMinimumAndMaximumNaN)
{
    BandSpec fixture;
    // A NaN counted first becomes both ends. Every comparison with a NaN is false, so no later
    // cell can replace it.
    fixture.values = {kNaN, 1, 2, 3, 4, 5};
    HxRasterMap<float> map(HxFileName(MakeGeoTiff(dir.File("nan.tif"), fixture)), false, EInMemory);
    EXPECT_TRUE(std::isnan(map.GetMinValue()));
    EXPECT_TRUE(std::isnan(map.GetMaxValue()));

    // For the same reason a NaN that comes after a number is neither below the minimum nor above
    // the maximum.
    fixture.values = {1, kNaN, 2, 3, 4, 5};
    HxRasterMap<float> later(HxFileName(MakeGeoTiff(dir.File("later.tif"), fixture)), false, EInMemory);
    EXPECT_EQ(1.0f, later.GetMinValue()) << "a later NaN changes nothing";
    EXPECT_EQ(5.0f, later.GetMaxValue());
}

namespace
{
using LandweaveLib::MapData::detail::HxMinMaxTracker;

// Whether two trackers agree to the bit: the sign of a zero and a NaN count.
template <class T> bool SameTracker(const HxMinMaxTracker<T>& a, const HxMinMaxTracker<T>& b)
{
    // Bytes are compared because `==` would call 0.0 and -0.0 equal and a NaN different from
    // itself, hiding one difference and inventing another.
    return a.m_Known == b.m_Known && std::memcmp(&a.m_MinValue, &b.m_MinValue, sizeof(T)) == 0 &&
           std::memcmp(&a.m_MaxValue, &b.m_MaxValue, sizeof(T)) == 0;
}

// Tracks random runs of `pool` values, some already tracked one at a time before, with every
// no-data choice, with `TrackCells` and with `Track` cell by cell.
template <class T> void ExpectTrackCellsLikeTrack(const std::vector<T>& pool, const std::vector<T>& noData)
{
    // The fixed seed makes each run draw the same cells, so a failure can be repeated.
    std::mt19937 random(7);
    // The lengths sit just below, at and just above 16 and 64, where an implementation that works
    // in blocks would pass from whole blocks to a remainder. Zero and one cover the empty and the
    // shortest run.
    const std::size_t lengths[] = {0, 1, 2, 15, 16, 17, 63, 64, 65, 200, 1000};
    for (const std::size_t length : lengths)
        for (int run = 0; run < 40; ++run)
            for (std::size_t n = 0; n <= noData.size(); ++n)
            {
                std::vector<T> cells(length);
                for (T& cell : cells)
                    cell = pool[random() % pool.size()];
                // Now and then one value fills most cells, as maps are.
                if (run % 4 == 0)
                    for (T& cell : cells)
                        if (random() % 8 != 0)
                            cell = pool[run % pool.size()];
                // The loop goes one step past the last entry of `noData`; that extra turn is the
                // case without a no-data value.
                const bool hasNoData = n < noData.size();
                HxMinMaxTracker<T> one(hasNoData, hasNoData ? noData[n] : T());
                // In about a third of the runs some cells are tracked beforehand, so that bulk
                // tracking also starts from a known range. An empty run is handled apart, since a
                // remainder by zero is undefined.
                const std::size_t before = length == 0 ? 0 : random() % 3 == 0 ? random() % length : 0;
                for (std::size_t i = 0; i < before; ++i)
                    one.Track(cells[i]);
                // Both copies are taken after the first `before` cells, so all three trackers
                // start from one state and then see the same remaining cells.
                HxMinMaxTracker<T> many = one;
                HxMinMaxTracker<T> copying = one;
                for (std::size_t i = before; i < length; ++i)
                    one.Track(cells[i]);
                LandweaveLib::MapData::detail::TrackCells(cells.data() + before, length - before, many);
                ASSERT_TRUE(SameTracker(one, many))
                    << typeid(T).name() << " length " << length << " run " << run << " no-data " << n << ": "
                    << many.m_MinValue << " " << many.m_MaxValue << " instead of " << one.m_MinValue << " "
                    << one.m_MaxValue;
                // Tracking while copying the cells into place counts them alike and copies every bit.
                std::vector<T> copy(length - before);
                // This form also writes the cells to `copy`, which must already have room for
                // length - before of them.
                LandweaveLib::MapData::detail::TrackCells(cells.data() + before, length - before, copying,
                                                          copy.data());
                ASSERT_TRUE(SameTracker(one, copying))
                    << typeid(T).name() << " length " << length << " run " << run;
                // Compared by bytes, so that a NaN counts as copied and a zero that lost its sign
                // does not.
                ASSERT_TRUE(std::equal(copy.begin(), copy.end(), cells.begin() + static_cast<std::ptrdiff_t>(before),
                                       [](T a, T b) { return std::memcmp(&a, &b, sizeof(T)) == 0; }));
            }
}
} // namespace

TEST_F(RasterFileTest, TrackingManyCellsAtOnceMatchesOneAtATime)
{
    // Zeros of both signs, NaNs, infinities and the no-data value, in the order a map holds them.
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Both zeros and NaN also serve as no-data values, because equality treats them oddly: 0.0
    // equals -0.0, while a NaN equals nothing, itself included.
    ExpectTrackCellsLikeTrack<float>({0.0f, -0.0f, 1.5f, -2.0f, nan, inf, -inf, -9999.0f, 7.0f, 0.25f},
                                     {-9999.0f, 0.0f, -0.0f, nan, 1.5f});
    ExpectTrackCellsLikeTrack<double>({0.0, -0.0, 3.0, -3.0, kNaN, 1e300, -1e-300, -9999.0},
                                      {-9999.0, 0.0, kNaN});
    ExpectTrackCellsLikeTrack<unsigned char>({0, 1, 7, 200, 255}, {0, 255, 7});
    ExpectTrackCellsLikeTrack<short>({-32768, -5, 0, 5, 32767}, {-32768, 0});
    ExpectTrackCellsLikeTrack<unsigned short>({0, 9, 65535, 40000}, {65535});
    // The ends of the range matter for int and unsigned alike: 2147483648 would be negative if its
    // bits were compared as signed.
    ExpectTrackCellsLikeTrack<int>(
        {std::numeric_limits<int>::min(), -1, 0, 1, std::numeric_limits<int>::max()},
        {-1, std::numeric_limits<int>::min()});
    ExpectTrackCellsLikeTrack<unsigned int>({0u, 1u, 4294967295u, 2147483648u}, {4294967295u});

    // The rules the order keeps, one by one.
    const struct
    {
        const char* name;
        std::vector<float> cells;
        bool signedMinimum;
        bool signedMaximum;
    } zeros[] = {
        {"positive zero first stays the minimum",
         {5, 0.0f, -0.0f, 3, -0.0f, 4, 1, 2, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
         false,
         false},
        {"negative zero first stays the minimum",
         {5, -0.0f, 0.0f, 3, 0.0f, 4, 1, 2, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
         true,
         false},
        {"negative zero first stays the maximum",
         {-5, -1, -2, -3, -4, -6, -7, -8, -9, -10, -11, -12, -13, -14, -0.0f, 0.0f, -1},
         true,
         true},
    };
    for (const auto& z : zeros)
    {
        HxMinMaxTracker<float> tracker(false, 0.0f);
        LandweaveLib::MapData::detail::TrackCells(z.cells.data(), z.cells.size(), tracker);
        // `signedMaximum` also chooses which end is checked: when it is set, the maximum is
        // examined and `signedMinimum` is not read.
        if (z.signedMaximum)
        {
            EXPECT_EQ(0.0f, tracker.m_MaxValue) << z.name;
            EXPECT_TRUE(std::signbit(tracker.m_MaxValue)) << z.name;
        }
        else
        {
            // Equality accepts either zero, so the sign is tested separately.
            EXPECT_EQ(0.0f, tracker.m_MinValue) << z.name;
            EXPECT_EQ(z.signedMinimum, std::signbit(tracker.m_MinValue)) << z.name;
        }
    }
}

TEST_F(RasterFileTest, ScaleAndOffsetApplyToCellsOnly)
{
    BandSpec fixture;
    fixture.type = GDT_Int16;
    fixture.values = {100, 20, 30, 40, 50, 60};
    fixture.scale = 0.1;
    HxRasterMap<float> scaled(HxFileName(MakeGeoTiff(dir.File("scaled.tif"), fixture)), false, EInMemory);
    EXPECT_EQ(10.0f, scaled(0, 0));
    // The product is formed in double and then narrowed. Multiplying in float could round
    // differently, and the comparison is exact.
    EXPECT_EQ(static_cast<float>(20 * 0.1), scaled(0, 1));
    EXPECT_EQ(static_cast<float>(20 * 0.1), scaled.GetMinValue()) << "tracked over the scaled cells";
    EXPECT_EQ(10.0f, scaled.GetMaxValue());

    // With a scale of 1 the offset is the only thing that changes the cells: 100 becomes 100.5.
    fixture.scale = 1.0;
    fixture.offset = 0.5;
    HxRasterMap<float> shifted(HxFileName(MakeGeoTiff(dir.File("shifted.tif"), fixture)), false, EInMemory);
    EXPECT_EQ(100.5f, shifted(0, 0)) << "an offset alone selects the scaled copy";

    fixture.scale = 0.1;
    fixture.offset.reset();
    // The range of the raw values, 20 to 100. Taken as it is, it would not fit cells that run from
    // 2 to 10 after scaling.
    fixture.statistics = std::make_pair(20.0, 100.0);
    HxRasterMap<float> stats(HxFileName(MakeGeoTiff(dir.File("stats.tif"), fixture)), false, EInMemory);
    EXPECT_EQ(10.0f, stats(0, 0));
    EXPECT_EQ(static_cast<float>(20 * 0.1), stats.GetMinValue())
        << "the file's statistics are of its raw values: the range is taken over the scaled cells";
    EXPECT_EQ(10.0f, stats.GetMaxValue());

    fixture.statistics.reset();
    // Scaled like a cell, -9999 would become -999.9 and no longer mark anything. Both the value
    // and the cells that hold it stay as they are, and the range covers 20 * 0.1 to 60 * 0.1.
    fixture.noData = -9999;
    fixture.values = {-9999, 20, 30, 40, 50, 60};
    HxRasterMap<float> noData(HxFileName(MakeGeoTiff(dir.File("nodata.tif"), fixture)), false, EInMemory);
    EXPECT_EQ(-9999.0f, noData.GetNoDataValue()) << "the no-data value is not scaled";
    EXPECT_EQ(-9999.0f, noData(0, 0)) << "nor are its cells";
    EXPECT_EQ(static_cast<float>(20 * 0.1), noData.GetMinValue());
    EXPECT_EQ(6.0f, noData.GetMaxValue());
}

// A band with a scale and an offset, and cells holding its no-data value, as GDAL's own tool makes it
// (satellite products carry such bands with fill values): in every storage and cell type a cell that
// held the no-data value still holds it, the others are scaled, and the range is that of the scaled
// cells, also where the file carries statistics of its raw values.
TEST_F(RasterFileTest, NoDataCellsOfAScaledBandStayNoData)
{
    // The tool is run through the shell, which gives a status other than zero when it is not
    // found.
    if (std::system("gdal_translate --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "gdal_translate is not installed";
    BandSpec fixture;
    fixture.type = GDT_Int16;
    fixture.values = {-32768, 10, -20, 30, -32768, 40};
    fixture.noData = -32768;
    const std::string raw = MakeGeoTiff(dir.File("raw.tif"), fixture);
    const struct
    {
        const char* what;
        // Ends with a space when not empty, as it is pasted straight in front of the next option.
        std::string options;
    } files[] = {{"without statistics", ""}, {"with statistics of the raw values", "-stats "}};
    for (const auto& file : files)
    {
        const std::string scaled = dir.File("scaled.tif");
        // Each valid cell v becomes v * 0.5 + 100: 10 gives 105, -20 gives 90, 30 gives 115 and 40
        // gives 120.
        const std::string command = "gdal_translate -q " + file.options + "-a_scale 0.5 -a_offset 100 '" + raw +
                                    "' '" + scaled + "'";
        ASSERT_EQ(0, std::system(command.c_str())) << command;
        for (const auto type : {EInMemory, LandweaveLib::MapData::ETiled})
        {
            SCOPED_TRACE(std::string(file.what) + (type == EInMemory ? ", in memory" : ", tiled"));
            HxRasterMap<short> shorts(HxFileName(scaled), true, type);
            ASSERT_TRUE(shorts.HasNoDataValue());
            EXPECT_EQ(-32768, shorts.GetNoDataValue());
            const std::vector<short> expected = {-32768, 105, 90, 115, -32768, 120};
            // The six cells form two rows of three, so i / 3 is the row and i % 3 the column.
            for (int i = 0; i < 6; ++i)
                EXPECT_EQ(expected[i], shorts(i / 3, i % 3)) << i;
            // The statistics of the raw values would give -20 and 40 here; the range has to come
            // from the scaled cells in both files.
            EXPECT_EQ(90, shorts.GetMinValue());
            EXPECT_EQ(120, shorts.GetMaxValue());

            // The same file with wider cells: the no-data value is exact in double too, so it must
            // mark the same cells.
            HxRasterMap<double> doubles(HxFileName(scaled), true, type);
            EXPECT_EQ(-32768.0, doubles.GetNoDataValue());
            EXPECT_EQ(-32768.0, doubles(0, 0));
            EXPECT_EQ(105.0, doubles(0, 1));
            EXPECT_EQ(-32768.0, doubles(1, 1));
            EXPECT_EQ(90.0, doubles.GetMinValue());
            EXPECT_EQ(120.0, doubles.GetMaxValue());
        }
        // Both maps are gone by now. The side file is removed as well, so that statistics kept
        // there cannot reach the next file of the same name; removing a file that does not exist
        // is no error.
        boost::filesystem::remove(scaled);
        boost::filesystem::remove(scaled + ".aux.xml");
    }
}

// A valid cell whose scaled value is the no-data value would be taken for a no-data cell: the map
// takes a no-data value that no valid cell holds instead, of the same cell type, in every storage.
// Beyond the cells' range where there is room (the highest short here, the lowest double), else the
// lowest value no cell holds; a band whose valid cells hold every value of the cell type cannot be
// told from its no-data cells and does not load.
TEST_F(RasterFileTest, AValidScaledCellThatMeetsTheNoDataValueKeepsItsValue)
{
    // 379 no-data cells, one valid -32767 that the offset makes -32768, and 20 more.
    BandSpec shorts;
    shorts.type = GDT_Int16;
    shorts.rows = 20;
    shorts.cols = 20;
    shorts.values.assign(400, -32768);
    // With the offset of -1 this valid cell becomes -32768, exactly the no-data value. The last 20
    // cells run from 0 to 19 and become -1 to 18.
    shorts.values[7] = -32767;
    for (int i = 0; i < 20; ++i)
        shorts.values[380 + i] = i;
    shorts.noData = -32768;
    shorts.scale = 1.0;
    shorts.offset = -1.0;
    const HxFileName shortFile(MakeGeoTiff(dir.File("shorts.tif"), shorts));

    // Every byte value; the offset makes 255 the no-data value 0 (low bits of 256).
    BandSpec bytes;
    bytes.type = GDT_Byte;
    bytes.rows = 16;
    bytes.cols = 16;
    // Value 0 is the no-data cell; 1 to 254 become 2 to 255, and 255 becomes 256, whose low 8 bits
    // are 0. The valid cells then hold everything but 1.
    for (int i = 0; i < 256; ++i)
        bytes.values.push_back(i);
    bytes.noData = 0;
    bytes.scale = 1.0;
    bytes.offset = 1.0;
    const HxFileName byteFile(MakeGeoTiff(dir.File("bytes.tif"), bytes));

    // Valid cells that take every byte value, 0 among them: no value is left for the no-data cell.
    BandSpec full;
    full.type = GDT_UInt16;
    full.rows = 1;
    full.cols = 257;
    // Cell 0 is the no-data one. The others, 1 to 256, gain 0.25 and are truncated back. As bytes
    // they fill 1 to 255, and 256 wraps to 0; as unsigned shorts none of them meets 0.
    for (int i = 0; i < 257; ++i)
        full.values.push_back(i);
    full.noData = 0;
    full.offset = 0.25;
    const HxFileName fullFile(MakeGeoTiff(dir.File("full.tif"), full));

    for (const auto type : {EInMemory, LandweaveLib::MapData::ETiled})
    {
        SCOPED_TRACE(type == EInMemory ? "in memory" : "tiled");
        HxRasterMap<short> shortMap(shortFile, true, type);
        // The valid cells now run from -32768 to 18, which leaves room above them but none below.
        EXPECT_EQ(32767, shortMap.GetNoDataValue());
        EXPECT_EQ(-32768, shortMap(0, 7));
        EXPECT_FALSE(shortMap.IsNoData(shortMap(0, 7)));
        // Counting through IsNoData shows that exactly the former no-data cells carry the new
        // value: 400 - 20 - 1 = 379.
        int noDataCells = 0;
        for (const short cell : Cells(shortMap))
            noDataCells += shortMap.IsNoData(cell) ? 1 : 0;
        EXPECT_EQ(379, noDataCells);
        EXPECT_EQ(-32768, shortMap.GetMinValue()) << "the met cell counts in the range";
        EXPECT_EQ(18, shortMap.GetMaxValue());

        HxRasterMap<double> doubleMap(shortFile, true, type);
        // In double there is room below -32768, so the replacement comes from the low end.
        EXPECT_EQ(std::numeric_limits<double>::lowest(), doubleMap.GetNoDataValue());
        EXPECT_EQ(-32768.0, doubleMap(0, 7));
        EXPECT_EQ(std::numeric_limits<double>::lowest(), doubleMap(0, 0));
        EXPECT_EQ(-32768.0, doubleMap.GetMinValue());

        HxRasterMap<unsigned char> byteMap(byteFile, true, type);
        // The valid cells reach both 0 and 255, so there is no room at either end and the gap at 1
        // is taken.
        EXPECT_EQ(1, byteMap.GetNoDataValue()) << "the lowest value no cell holds";
        EXPECT_EQ(1, byteMap(0, 0));
        EXPECT_EQ(0, byteMap(15, 15));
        EXPECT_FALSE(byteMap.IsNoData(byteMap(15, 15)));
        EXPECT_EQ(2, byteMap(0, 1));
        EXPECT_EQ(0, byteMap.GetMinValue());
        EXPECT_EQ(255, byteMap.GetMaxValue());

        HxRasterMap<unsigned short> wide(fullFile, true, type);
        EXPECT_EQ(0, wide.GetNoDataValue()) << "nothing met: the no-data value stays";
        // Here 256 fits, so it does not wrap onto 0 as it does in the byte map below.
        EXPECT_EQ(256, wide(0, 256));
        try
        {
            HxRasterMap<unsigned char> narrow(fullFile, true, type);
            ADD_FAILURE() << "a map whose no-data cells cannot be told loaded";
        }
        catch (const std::runtime_error& e)
        {
            // Refusing the file is the only way out: with all 256 values in use, whichever was
            // chosen would turn valid cells into no-data ones.
            EXPECT_EQ(
                "Cannot load raster map '" + fullFile.GetDisplayName() +
                    "'.\nIts scaled cells take every value of the map's cell type, so that none is left to "
                    "mark its no-data cells.",
                std::string(e.what()));
        }
    }
}

TEST_F(RasterFileTest, BrokenFilesFailClearlyAndKeepTheFormerCells)
{
    // The two messages tell the stages apart: `kOpen` when the file cannot be opened or its layout
    // is refused, `kRead` when it opens but its cells cannot be had.
    const std::string kOpen = "Cannot open file '";
    const std::string kRead = "Cannot read data from file '";
    namespace fs = boost::filesystem;

    // GDAL's reasons where GDAL failed, the system's own where it refused the file.
    const std::string kUnknown = "`<file>' not recognized as a supported file format.";
    const std::string kCellsMissing =
        "Its data holds fewer cells than its header claims, or values that are no numbers.";
    // A deflated GeoTIFF of 64 x 64 varied cells.
    const auto deflated = [&](const std::string& name)
    {
        BandSpec fixture;
        fixture.rows = 64;
        fixture.cols = 64;
        // 7919 and 1000 share no factor, so the values repeat only after 1000 cells. That leaves a
        // compressed file large enough to be cut or overwritten halfway.
        for (int i = 0; i < 64 * 64; ++i)
            fixture.values.push_back((i * 7919) % 1000 + 0.5);
        fixture.options = {"COMPRESS=DEFLATE"};
        return MakeGeoTiff(dir.File(name), fixture);
    };
    const struct
    {
        const char* name;
        // A function rather than a finished path, so that each broken file is made only when its
        // turn comes.
        std::function<std::string()> make;
        std::string message;
        std::string reason;
    } cases[] = {
        {"missing file", [&] { return dir.File("missing.tif"); }, kOpen, "<file>: No such file or directory"},
        {"no file", [] { return HxFileName().GetString(); }, kOpen, "No file is named."},
        {"empty file",
         [&]
         {
             LandweaveTest::WriteTextFile(dir.File("empty.tif"), "");
             return dir.File("empty.tif");
         },
         kOpen, kUnknown},
        {"folder",
         [&]
         {
             fs::create_directories(dir.File("folder.tif"));
             return dir.File("folder.tif");
         },
         kOpen, kUnknown},
        {"text that is no grid",
         [&]
         {
             LandweaveTest::WriteTextFile(dir.File("text.asc"), "this is not a grid\n");
             return dir.File("text.asc");
         },
         kOpen, kUnknown},
        {"ASCII grid with missing rows",
         [&]
         {
             // Four rows of three claim 12 cells, but only six values follow.
             LandweaveTest::WriteTextFile(dir.File("rows.asc"), "ncols 3\nnrows 4\nxllcorner 0\nyllcorner 0\n"
                                                                "cellsize 1\n1 2 3\n4 5 6\n");
             return dir.File("rows.asc");
         },
         kRead, kCellsMissing},
        {"ASCII grid with a negative size",
         [&]
         {
             // The size is refused on opening, before any cell is looked at, hence `kOpen`.
             LandweaveTest::WriteTextFile(dir.File("negative.asc"),
                                          "ncols -3\nnrows 2\nxllcorner 0\n"
                                          "yllcorner 0\ncellsize 1\n1 2 3\n4 5 6\n");
             return dir.File("negative.asc");
         },
         kOpen, "Invalid dataset dimensions : -3 x 2"},
        {"ASCII grid of 67 bytes claiming 40000 x 40000 cells",
         [&]
         {
             // Refused before the cells are allocated: a float map of this size would take 6.4 GB.
             const std::string text = "ncols 40000\nnrows 40000\nxllcorner 0\nyllcorner 0\ncellsize 1\n"
                                      "1 2 3 4\n";
             // Guards the size named in the case against later edits of the text. So few bytes
             // cannot hold 1.6 billion values, which is why the claim can be refused from the file
             // size.
             EXPECT_EQ(67u, text.size());
             LandweaveTest::WriteTextFile(dir.File("claims.asc"), text);
             return dir.File("claims.asc");
         },
         kRead, kCellsMissing},
        {"ASCII grid whose cells are words",
         [&]
         {
             LandweaveTest::WriteTextFile(dir.File("words.asc"),
                                          "ncols 3\nnrows 2\nxllcorner 0\nyllcorner 0\n"
                                          "cellsize 1\na b c\nd e f\n");
             return dir.File("words.asc");
         },
         kRead, kCellsMissing},
        {"ASCII grid with a word among the numbers of its first data line",
         [&]
         {
             // "2a" starts with a valid number, so a reader that stopped at the first odd
             // character would take it for 2 and go on. It has to count as no number at all.
             LandweaveTest::WriteTextFile(dir.File("word.asc"), "ncols 3\nnrows 2\nxllcorner 0\nyllcorner 0\n"
                                                                "cellsize 1\n1 2a 3\n4 5 6\n");
             return dir.File("word.asc");
         },
         kRead, kCellsMissing},
        {"truncated GeoTIFF",
         [&]
         {
             BandSpec fixture;
             fixture.rows = 64;
             fixture.cols = 64;
             // 64 * 64 cells of 4 bytes take 16384 bytes, the 16.4 kB of the message. Half of the
             // file, header included, is 8.3 kB, too little for them.
             fixture.values.assign(64 * 64, 1.5);
             const std::string path = MakeGeoTiff(dir.File("truncated.tif"), fixture);
             fs::resize_file(path, fs::file_size(path) / 2);
             return path;
         },
         kRead,
         "Its header claims 64 rows × 64 columns of cells, of which those in blocks with data take 16.4 kB as "
         "they are stored, but the file has 8.3 kB."},
        {"truncated compressed GeoTIFF",
         [&]
         {
             // Compressed cells may take any room, but not past the end of the file.
             const std::string path = deflated("deflated.tif");
             // Compressed blocks have no size that follows from the header, so the check relies on
             // where they lie: after the cut one of them points past the end.
             fs::resize_file(path, fs::file_size(path) / 2);
             return path;
         },
         kRead,
         "Its header claims 64 rows × 64 columns of cells, but a block of its data lies past the end of the "
         "file, which has 2.4 kB."},
        {"corrupt compressed GeoTIFF",
         [&]
         {
             // Compressed blocks that lie in the file are not refused before the cells are read:
             // those that cannot be decompressed fail the read.
             const std::string path = deflated("corrupt.tif");
             const auto size = fs::file_size(path);
             // Opened for reading and writing, which keeps the content. The second half is
             // overwritten with as many bytes, so the file size stays the same and only
             // decompression can fail. The stream closes when the function returns, before the
             // file is loaded.
             std::fstream bytes(path, std::ios::in | std::ios::out | std::ios::binary);
             bytes.seekp(static_cast<std::streamoff>(size / 2));
             bytes << std::string(size - size / 2, 'x');
             return path;
         },
         kRead, "TIFFReadEncodedStrip() failed."},
        {"complex band",
         [&]
         {
             BandSpec fixture;
             fixture.type = GDT_CFloat32;
             return MakeGeoTiff(dir.File("complex.tif"), fixture);
         },
         kRead, "Its data type CFloat32 cannot be read."},
        {"non-square cells",
         [&]
         {
             BandSpec fixture;
             // The same transform defect as in the test of square cells, here to pin down that it
             // is reported as a failure to open.
             fixture.transform = std::array<double, 6>{0.0, 30.0, 0.0, 0.0, 0.0, -30.001};
             return MakeGeoTiff(dir.File("cells.tif"), fixture);
         },
         kOpen, "Its cells are not square with north up."},
        {"Arc/Info grid with a corrupt block index",
         [&]
         {
             const std::string path =
                 LandweaveTest::MakeArcInfoGrid(dir.File("corrupt"), 2, 2, 0, 0, 1, {1, 2, 3, 4}, false);
             // Only the block index is spoilt, so the grid still opens and the failure appears
             // with the first block read. GDAL's own words are passed on as the reason.
             LandweaveTest::WriteTextFile(dir.File("corrupt/w001001x.adf"), std::string(108, 'x'));
             return path;
         },
         kRead,
         dir.File("corrupt") + ", band 1: IReadBlock failed at X offset 0, Y offset 0: w001001x.adf file "
                               "header magic number is corrupt."},
    };
    // In place before the first broken file, so that the check at the end speaks for all of them.
    LandweaveTest::ScriptedMessageBoxes boxes;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ExpectLoadFails(HxFileName(c.make()), c.message, c.reason);
    }
    // Kept out of the table because it needs a driver that GDAL may lack; without it just this
    // case is left out.
    if (LandweaveTest::HasDriver("netCDF"))
    {
        SCOPED_TRACE("dataset without bands");
        ExpectLoadFails(HxFileName(LandweaveTest::MakeNetCdfWithoutBands(dir.File("bands.nc"))), kOpen,
                        "It has no raster band.");
    }
    EXPECT_TRUE(boxes.boxes.empty()) << "failures show nothing";
}

} // namespace HxRasterFileReadTests
