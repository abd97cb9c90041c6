/*
 * Writes small in-memory rasters through the library's store, export, copy and create-file paths
 * and checks what ends up on disk. A test usually builds a 3 by 2 map with MakeMap, writes it
 * under the fixture's folder, then reads it back with ReadBand and compares cells, type, no-data
 * value and geotransform. Folder listings are compared as well, so a leftover temporary or
 * companion file fails a test just as a wrong cell does. The failure tests take a snapshot of the
 * earlier file first and expect it byte for byte afterwards. CurrentFolder, ThrowingCopyPolicy and
 * CreatingData exist to reach cases that a plain export does not.
 */
#include "HxRasterFileFixtures.h"
#include "LandweaveLib/HxCellConversion.h"
#include "LandweaveLib/HxFileName.h"
#include "LandweaveLib/HxInMemoryRasterMapData.h"
#include "LandweaveLib/HxRasterMap.h"
#include "LandweaveLib/HxRasterMapIO.h"
#include "LandweaveLib/HxSupportedDrivers.h"
#include "Gdal/HxDatasetAdapter.h"

#include <boost/filesystem/operations.hpp>

#include <gtest/gtest.h>

#include <unistd.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace HxRasterFileWriteTests
{

namespace fs = boost::filesystem;

using LandweaveLib::File::HxFileName;
using LandweaveLib::MapData::EInMemory;
using LandweaveLib::MapData::HxCellTraits;
using LandweaveLib::MapData::HxExtentInfo;
using LandweaveLib::MapData::HxInMemoryRasterMapData;
using LandweaveLib::MapData::HxRasterMap;
using LandweaveLib::MapData::HxRasterMapData;
using LandweaveLib::MapData::HxSupportedDrivers;
using LandweaveTest::FolderNames;
using LandweaveTest::RasterFileTest;
using LandweaveTest::ReadBand;
using LandweaveTest::ReadTextFile;

namespace
{
// 3 rows by 2 columns with the upper-left corner at (1000, 2030) and cells of 10.
const HxExtentInfo kExtent(1000.0, 2000.0, 1020.0, 2030.0, 10.0);
// GDAL's order: left edge, cell width, 0, top edge, 0, negative cell height. The height is
// negative because rows run downwards from the top edge: row 2 starts at 2030 - 2 * 10 = 2010.
const std::array<double, 6> kTransform = {1000.0, 10.0, 0.0, 2030.0, 0.0, -10.0};

// Takes the cells row by row, so index 5 lands in row 2, column 1. There is room for six cells and
// the count is not checked here.
template <class T> HxRasterMap<T> MakeMap(const std::vector<T>& cells)
{
    HxRasterMap<T> map(3, 2, kExtent, T(), EInMemory);
    // The cast is unchecked: it relies on EInMemory above having given the map this storage class.
    auto& data = static_cast<HxInMemoryRasterMapData<T>&>(*map.GetData());
    for (uint32_t i = 0; i < cells.size(); ++i)
        data(i / 2, i % 2) = cells[i];
    return map;
}

// Widens the cells to the type that ReadBand reports. A double holds each value of the tested cell
// types exactly, so the results can be compared with plain equality.
template <class T> std::vector<double> AsDoubles(const std::vector<T>& cells)
{
    return std::vector<double>(cells.begin(), cells.end());
}

// Runs a body in another current folder and comes back, also when it fails.
class CurrentFolder
{
public:
    // The old folder is saved before the switch. If the switch throws, the destructor does not
    // run, and there is nothing to undo. The current folder belongs to the whole process, not just
    // to this scope.
    explicit CurrentFolder(const fs::path& folder) : m_Previous(fs::current_path())
    {
        fs::current_path(folder);
    }
    ~CurrentFolder() { fs::current_path(m_Previous); }

private:
    fs::path m_Previous;
};

// A copy policy whose blocks fail the way a tile that cannot be mapped does.
struct ThrowingCopyPolicy
{
    // Only a block that starts at row 1 throws; the one at row 0 reports success without touching
    // the buffer. The copy must therefore go through blocks of one row, as a single block over all
    // three rows would never fail.
    template <class T>
    static bool FillBlock(const HxRasterMapData<T>&, uint32_t firstRow, uint32_t, GDALDataType, void*)
    {
        if (firstRow == 1)
            throw std::runtime_error("Cannot map the tile.");
        return true;
    }
};

// Exposes the creation of a new file filled with one value.
template <class T> class CreatingData : public HxInMemoryRasterMapData<T>
{
public:
    // Starts with no rows, no columns and a default extent, so whatever size and extent a test
    // sees later must have come from CreateFile.
    CreatingData() : HxInMemoryRasterMapData<T>(0, 0, HxExtentInfo(), false, T()) {}
    using HxRasterMapData<T>::CreateFile;
};

template <class T> class HxRasterFileWriteTyped : public RasterFileTest
{
};
using CellTypes = ::testing::Types<unsigned char, short, unsigned short, int, unsigned int, float, double>;
// Has to stand after the fixture template and before the first TYPED_TEST, which then runs once
// for each type in the list.
TYPED_TEST_SUITE(HxRasterFileWriteTyped, CellTypes);
} // namespace

TYPED_TEST(HxRasterFileWriteTyped, StoreWritesTheCellTypesOwnBandWithGeotransformAndNoData)
{
    using T = TypeParam;
    // The limits catch a detour through a narrower type. For unsigned types lowest() is 0, so the
    // last cell repeats the first; for float and double it is the negative of max().
    const std::vector<T> cells = {
        0, 1, 2, 100, std::numeric_limits<T>::max(), std::numeric_limits<T>::lowest()};
    HxRasterMap<T> map = MakeMap(cells);
    // The no-data value 2 is also the cell at row 1, column 0, so the comparison below shows that
    // such a cell is written unchanged.
    map.SetNoDataValue(true, 2);
    // The fixture's base class depends on T, so its members are found only through this->.
    map.SetFileName(HxFileName(this->dir.File("map.tif")));
    ASSERT_TRUE(map.Store());

    const LandweaveTest::BandContents band = ReadBand(this->dir.File("map.tif"));
    ASSERT_TRUE(band.opened);
    EXPECT_EQ(HxCellTraits<T>::gdalType, band.type);
    EXPECT_EQ(3, band.rows);
    EXPECT_EQ(2, band.cols);
    EXPECT_EQ(AsDoubles(cells), band.values);
    EXPECT_TRUE(band.hasNoData);
    EXPECT_EQ(2.0, band.noData);
    EXPECT_TRUE(band.hasTransform);
    EXPECT_EQ(kTransform, band.transform);

    // Reads the file back through the library too, which shows that the extent survives the way
    // into a geotransform and back.
    HxRasterMap<T> loaded(map.GetFileName(), false, EInMemory);
    EXPECT_EQ(map.GetExtentInfo(), loaded.GetExtentInfo());
    for (uint32_t i = 0; i < cells.size(); ++i)
        EXPECT_EQ(cells[i], loaded(i / 2, i % 2));
}

TEST_F(RasterFileTest, EveryWritableFormatStoresOnlyItsOwnFiles)
{
    const struct
    {
        const char* driver;
        const char* extension;
        // Vectors compare element by element, so the names must stand in the order of the listing:
        // map.rdc before map.rst.
        std::vector<std::string> files;
    } formats[] = {{"GTiff", ".tif", {"map.tif"}},
                   {"AAIGrid", ".asc", {"map.asc"}},
                   {"netCDF", ".nc", {"map.nc"}},
                   {"RST", ".rst", {"map.rdc", "map.rst"}}};
    // These values are exact in binary and short in decimal, so they also survive a text format
    // such as the ASCII grid without rounding.
    const std::vector<float> cells = {1.5f, -2.25f, -9999.0f, 4.0f, 5.0f, 6.0f};
    for (const auto& f : formats)
    {
        // Drivers depend on how GDAL was built, so a missing one is reported and skipped instead
        // of failing the test.
        if (!LandweaveTest::HasDriver(f.driver))
        {
            std::cout << "GDAL lacks the " << f.driver << " driver: its files are not written here.\n";
            continue;
        }
        SCOPED_TRACE(f.driver);
        // One folder per driver keeps the listing free of the other formats' files. The test does
        // not create it, so Store has to.
        const fs::path folder = dir.Path() / f.driver;
        HxRasterMap<float> map = MakeMap(cells);
        map.SetNoDataValue(true, -9999.0f);
        map.SetFileName(HxFileName(folder / (std::string("map") + f.extension)));
        ASSERT_TRUE(map.Store());
        EXPECT_EQ(f.files, FolderNames(folder.string())) << "no .aux.xml and nothing temporary is left";

        const LandweaveTest::BandContents band = ReadBand(map.GetFileName().GetString());
        ASSERT_TRUE(band.opened);
        EXPECT_EQ(AsDoubles(cells), band.values);
        EXPECT_TRUE(band.hasNoData);
        EXPECT_EQ(-9999.0, band.noData);
        EXPECT_EQ(kTransform, band.transform);
    }
}

TEST_F(RasterFileTest, DoubleCellsKeepTheirPrecisionInGeoTiff)
{
    // Any step through float would show: 1e300 overflows, 4e-300 becomes 0, and 0.1 loses digits.
    // The sign of -0.0 is not checked, since it compares equal to 0.0.
    const std::vector<double> cells = {0.1, 1e300, -1.0 / 3.0, 4e-300, 123456789.123456789, -0.0};
    HxRasterMap<double> map = MakeMap(cells);
    ASSERT_TRUE(map.Export(HxFileName(dir.File("doubles.tif"))));
    const LandweaveTest::BandContents band = ReadBand(dir.File("doubles.tif"));
    EXPECT_EQ(GDT_Float64, band.type);
    EXPECT_EQ(cells, band.values);
}

TEST_F(RasterFileTest, CellsAreConvertedIntoTheRequestedTypeByTheOneRule)
{
    HxRasterMap<unsigned char> bytes = MakeMap<unsigned char>({255, 1, 2, 255, 4, 5});
    bytes.SetNoDataValue(true, 255);
    // Storing through the map's data lets the caller choose the file's type. Here 255 fits the
    // wider signed type and must not turn into -1, neither in the cells nor as the no-data value.
    ASSERT_TRUE(bytes.GetData()->Store(HxFileName(dir.File("short.tif")), GDT_Int16));
    LandweaveTest::BandContents band = ReadBand(dir.File("short.tif"));
    EXPECT_EQ(GDT_Int16, band.type);
    EXPECT_EQ((std::vector<double>{255, 1, 2, 255, 4, 5}), band.values) << "no-data cells keep 255";
    EXPECT_EQ(255.0, band.noData);

    // GDAL would round and clamp; the system truncates and wraps.
    HxRasterMap<float> floats = MakeMap<float>({-1.0f, 300.7f, 2.9f, -0.5f, 65536.5f, 7.0f});
    ASSERT_TRUE(floats.GetData()->Store(HxFileName(dir.File("byte.tif")), GDT_Byte));
    band = ReadBand(dir.File("byte.tif"));
    EXPECT_EQ(GDT_Byte, band.type);
    // Worked out: -1 wraps to 255; 300.7 becomes 300, then 300 - 256 = 44; 2.9 becomes 2; -0.5
    // becomes 0; 65536.5 becomes 65536, which wraps to 0. Rounding and clamping would have given
    // 0, 255, 3, 0, 255, 7.
    EXPECT_EQ((std::vector<double>{255, 44, 2, 0, 0, 7}), band.values);

    LandweaveTest::QuietGdal quiet;
    EXPECT_FALSE(floats.GetData()->Store(HxFileName(dir.File("complex.tif")), GDT_CFloat32))
        << "complex types are not presented";
    // The refused type must not leave a complex.tif behind, not even an empty one.
    EXPECT_TRUE(FolderNames(dir.Path().string()) == (std::vector<std::string>{"byte.tif", "short.tif"}));
}

TEST_F(RasterFileTest, MapWithoutNoDataWritesNone)
{
    HxRasterMap<int> map = MakeMap<int>({1, 2, 3, 4, 5, 6});
    ASSERT_TRUE(map.Export(HxFileName(dir.File("plain.tif"))));
    EXPECT_FALSE(ReadBand(dir.File("plain.tif")).hasNoData);
    ASSERT_TRUE(map.Export(HxFileName(dir.File("plain.asc"))));
    EXPECT_FALSE(ReadBand(dir.File("plain.asc")).hasNoData);
    // Searches the raw text as well, so the result does not rest on how GDAL interprets the header
    // when it reads the grid.
    EXPECT_EQ(std::string::npos, ReadTextFile(dir.File("plain.asc")).find("NODATA"));
}

TEST_F(RasterFileTest, UnknownExtensionCreatesNothing)
{
    HxRasterMap<short> map = MakeMap<short>({1, 2, 3, 4, 5, 6});
    // The upper-case .ASC shows that extensions are matched by case. Each name lies in a folder
    // that does not exist, so the check below proves that the name is refused before any folder is
    // created.
    for (const char* name : {"new/map.png", "new/map.ASC", "new/map", "new/map.adf"})
    {
        EXPECT_FALSE(map.Export(HxFileName(dir.File(name)))) << name;
        EXPECT_FALSE(fs::exists(dir.File("new"))) << name;
    }
    EXPECT_FALSE(map.Export(HxFileName()));
    EXPECT_TRUE(FolderNames(dir.Path().string()).empty());
}

TEST_F(RasterFileTest, NamesThatAreNoLocalFilesAreNeverWritten)
{
    HxRasterMap<short> map = MakeMap<short>({1, 2, 3, 4, 5, 6});
    const std::string local = dir.File("local.asc");
    // The source has to be a good file; otherwise the failing copies below could be blamed on it
    // instead of on the target name.
    ASSERT_TRUE(map.Export(HxFileName(local)));
    // All three end in .asc, an extension that is accepted for local files, so the refusal can
    // only come from the kind of path.
    const std::vector<std::string> names = {"/vsimem/lw-write-test/map.asc",
                                            "/vsizip/" + dir.File("a.zip") + "/map.asc",
                                            "http://127.0.0.1:1/map.asc"};
    for (const std::string& name : names)
    {
        EXPECT_FALSE(map.Export(HxFileName(name))) << name;
        EXPECT_FALSE(LandweaveLib::MapData::CopyRasterMap(HxFileName(local), HxFileName(name))) << name;
    }
    // Catches code that takes the virtual prefix for an ordinary path and creates its folders on
    // the real disk.
    EXPECT_FALSE(fs::exists("/vsimem"));
    EXPECT_FALSE(fs::exists(dir.File("a.zip")));
}

TEST_F(RasterFileTest, MissingFoldersAreCreatedAndBareNamesGoToTheCurrentFolder)
{
    HxRasterMap<short> map = MakeMap<short>({1, 2, 3, 4, 5, 6});
    ASSERT_TRUE(map.Export(HxFileName(dir.File("a/b/c/map.asc"))));
    EXPECT_TRUE(ReadBand(dir.File("a/b/c/map.asc")).opened);

    // A regular file takes the place of the parent folder, so the folder cannot be created and the
    // export has to report failure.
    LandweaveTest::WriteTextFile(dir.File("file"), "a file where a folder should be");
    EXPECT_FALSE(map.Export(HxFileName(dir.File("file/map.asc"))));

    fs::create_directories(dir.File("cwd"));
    {
        // The inner scope restores the folder before the listing is checked. A failing ASSERT_TRUE
        // returns from the test, and the destructor runs then too.
        CurrentFolder inside(dir.File("cwd"));
        // A bare name has an empty parent path, so there is no folder to create and this must not
        // count as an error.
        ASSERT_TRUE(map.Export(HxFileName("bare.tif")));
    }
    EXPECT_EQ(std::vector<std::string>{"bare.tif"}, FolderNames(dir.File("cwd")));
}

TEST_F(RasterFileTest, FailedWriteLeavesTheFormerFileAndNoPartialOne)
{
    const std::string path = dir.File("map.tif");
    HxRasterMap<float> former = MakeMap<float>({1, 2, 3, 4, 5, 6});
    ASSERT_TRUE(former.Export(HxFileName(path)));
    const std::string bytes = ReadTextFile(path);

    LandweaveTest::QuietGdal quiet;
    // GDAL refuses an empty raster.
    HxRasterMap<float> empty(0, 0, HxExtentInfo(), 0.0f, EInMemory);
    EXPECT_FALSE(empty.Export(HxFileName(path)));
    EXPECT_EQ(bytes, ReadTextFile(path));
    EXPECT_EQ(std::vector<std::string>{"map.tif"}, FolderNames(dir.Path().string()));

    // The storage fails in the middle of the copy, whether GDAL reads whole blocks (GeoTIFF) or
    // converts rows through its cache (ASCII grid): its exception reaches the caller.
    HxRasterMap<float> other = MakeMap<float>({7, 8, 9, 10, 11, 12});
    ASSERT_TRUE(former.Export(HxFileName(dir.File("map.asc"))));
    const std::string grid = ReadTextFile(dir.File("map.asc"));
    for (const std::string& target : {path, dir.File("map.asc")})
    {
        try
        {
            // Both targets already hold good files from the exports above, so the exception
            // strikes while a replacement is being written.
            LandweaveLib::MapData::detail::StoreRasterMapData<ThrowingCopyPolicy>(
                *other.GetData(), HxFileName(target), GDT_Float32, 1);
            // Reached only if no exception arrives. It records the failure without leaving the
            // loop, so the second format is still tried.
            ADD_FAILURE() << "the storage's exception was swallowed";
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_STREQ("Cannot map the tile.", e.what());
        }
    }
    EXPECT_EQ(bytes, ReadTextFile(path));
    EXPECT_EQ(grid, ReadTextFile(dir.File("map.asc")));
    EXPECT_EQ((std::vector<std::string>{"map.asc", "map.tif"}), FolderNames(dir.Path().string()));
}

TEST_F(RasterFileTest, MapWhoseExtentIsNotFiniteIsNotStored)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::string tif = dir.File("map.tif");
    ASSERT_TRUE(MakeMap<float>({1, 2, 3, 4, 5, 6}).Export(HxFileName(tif)));
    const std::string bytes = ReadTextFile(tif);

    // Puts NaN or an infinity into each of the five arguments in turn; the last entry has two at
    // once. NaN makes every ordered comparison false, so a plain range check could let it through.
    const HxExtentInfo extents[] = {
        HxExtentInfo(nan, 0.0, 2.0, 3.0, 1.0), HxExtentInfo(0.0, nan, 2.0, 3.0, 1.0),
        HxExtentInfo(0.0, 0.0, inf, 3.0, 1.0), HxExtentInfo(0.0, 0.0, 2.0, -inf, 1.0),
        HxExtentInfo(0.0, 0.0, 2.0, 3.0, nan), HxExtentInfo(-inf, 0.0, 2.0, 3.0, inf),
    };
    for (const HxExtentInfo& extent : extents)
    {
        HxRasterMap<float> map(3, 2, extent, 1.0f, EInMemory);
        // Covers an existing file, which must keep its bytes, and new names in two formats, which
        // must not appear at all.
        for (const std::string& target : {tif, dir.File("new.tif"), dir.File("new.asc")})
        {
            SCOPED_TRACE(target);
            EXPECT_FALSE(map.Export(HxFileName(target)));
        }
    }
    EXPECT_EQ(bytes, ReadTextFile(tif));
    EXPECT_EQ(std::vector<std::string>{"map.tif"}, FolderNames(dir.Path().string()));
}

TEST_F(RasterFileTest, StoringOverADatasetRemovesItsStaleCompanions)
{
    const std::string tif = dir.File("map.tif");
    LandweaveTest::BandSpec fixture;
    fixture.values = {1, 2, 3, 4, 5, 6};
    LandweaveTest::MakeGeoTiff(tif, fixture);
    LandweaveTest::WriteTextFile(
        tif + ".aux.xml",
        "<PAMDataset><PAMRasterBand band=\"1\"><Metadata>"
        "<MDI key=\"STATISTICS_MINIMUM\">-500</MDI><MDI key=\"STATISTICS_MAXIMUM\">500</MDI>"
        "</Metadata></PAMRasterBand></PAMDataset>");
    // Proves that the companion file really takes effect: the smallest cell is 1, yet -500 is
    // reported. Without this the check for 7 further down would mean little.
    ASSERT_EQ(-500.0f, HxRasterMap<float>(HxFileName(tif), false, EInMemory).GetMinValue());

    HxRasterMap<float> map = MakeMap<float>({7, 8, 9, 10, 11, 12});
    ASSERT_TRUE(map.Export(HxFileName(tif)));
    EXPECT_EQ(std::vector<std::string>{"map.tif"}, FolderNames(dir.Path().string()));
    HxRasterMap<float> loaded(HxFileName(tif), false, EInMemory);
    EXPECT_EQ(7.0f, loaded.GetMinValue()) << "the old statistics are gone with their file";

    const std::string asc = dir.File("grid/map.asc");
    ASSERT_TRUE(map.Export(HxFileName(asc)));
    LandweaveTest::WriteTextFile(dir.File("grid/map.prj"), "PROJCS[\"stale\"]");
    // Shares the folder and extension but not the base name, so the cleanup must leave it alone
    // while map.prj goes.
    LandweaveTest::WriteTextFile(dir.File("grid/other.asc"), "not part of the map");
    ASSERT_TRUE(map.Export(HxFileName(asc)));
    EXPECT_EQ((std::vector<std::string>{"map.asc", "other.asc"}), FolderNames(dir.File("grid")));
}

TEST_F(RasterFileTest, AdapterOffersTheHeaderOfTheCells)
{
    HxRasterMap<short> map = MakeMap<short>({1, 2, 3, 4, 5, 6});
    // Deliberately not the range of the cells, which is 1 to 6, so the band must be offering the
    // stored values rather than computing them.
    map.SetMinMaxValue(-3, 9);
    using Adapter = LandweaveLib::MapData::detail::HxDatasetAdapter<
        short, LandweaveLib::MapData::detail::HxInMemoryRasterMapDataCopyPolicy>;
    Adapter adapter(*map.GetData(), GDT_Int32, 1);
    EXPECT_EQ(2, adapter.GetRasterXSize());
    EXPECT_EQ(3, adapter.GetRasterYSize());
    GDALRasterBand* band = adapter.GetRasterBand(1);
    ASSERT_EQ(&adapter.Band(), band);
    EXPECT_EQ(GDT_Int32, band->GetRasterDataType());
    // Starts at -1 so that the 0 expected below must have been written by the call.
    int success = -1;
    band->GetNoDataValue(&success);
    EXPECT_EQ(0, success);
    EXPECT_EQ(-3.0, band->GetMinimum(&success));
    EXPECT_EQ(1, success) << "offered as valid also without a no-data value";
    EXPECT_EQ(9.0, band->GetMaximum(&success));
    EXPECT_EQ(1, success);
    // Set after the adapter was built and still seen through it: the band asks the map's data at
    // each call instead of keeping a copy from construction.
    map.SetNoDataValue(true, 4);
    EXPECT_EQ(4.0, band->GetNoDataValue(&success));
    EXPECT_EQ(1, success);
    std::array<double, 6> transform{};
    EXPECT_EQ(CE_None, adapter.GetGeoTransform(transform.data()));
    EXPECT_EQ(kTransform, transform);

    int row[2] = {0, 0};
    // Reads a window at column 0, row 2, two cells wide and one high, which are the last two
    // cells, 5 and 6. The short cells arrive as the 32-bit type the adapter presents; the zero
    // spacings mean a tightly packed buffer.
    ASSERT_EQ(CE_None, band->RasterIO(GF_Read, 0, 2, 2, 1, row, 2, 1, GDT_Int32, 0, 0, nullptr));
    EXPECT_EQ(5, row[0]);
    EXPECT_EQ(6, row[1]);
}

TEST_F(RasterFileTest, CreateFileFillsANewFileWithTheValue)
{
    GDALDriver* driver = HxSupportedDrivers::Instance().GetDriver(".tif");
    ASSERT_NE(nullptr, driver);
    CreatingData<unsigned short> data;
    GDALDataset* created =
        data.CreateFile(*driver, HxFileName(dir.File("plain.tif")), 3, 2, kExtent, false, 7);
    ASSERT_NE(nullptr, created);
    EXPECT_EQ(GA_Update, created->GetAccess());
    // The caller owns the returned dataset. Closing it flushes the cells to disk, so it must come
    // before ReadBand opens the file.
    GDALClose(GDALDataset::ToHandle(created));
    EXPECT_EQ(3u, data.NRows());
    EXPECT_EQ(2u, data.NCols());
    EXPECT_EQ(kExtent, data.GetExtentInfo());
    EXPECT_FALSE(data.HasNoDataValue());
    // The single fill value is both minimum and maximum.
    EXPECT_EQ(7, data.GetMinValue());
    EXPECT_EQ(7, data.GetMaxValue());
    LandweaveTest::BandContents band = ReadBand(dir.File("plain.tif"));
    EXPECT_EQ(GDT_UInt16, band.type);
    EXPECT_FALSE(band.hasNoData);
    EXPECT_EQ(std::vector<double>(6, 7.0), band.values);
    EXPECT_EQ(kTransform, band.transform);

    // The same object is used again, now with a no-data flag: the one value 9 serves as both fill
    // and no-data value.
    created = data.CreateFile(*driver, HxFileName(dir.File("nodata.tif")), 1, 1, kExtent, true, 9);
    ASSERT_NE(nullptr, created);
    GDALClose(GDALDataset::ToHandle(created));
    band = ReadBand(dir.File("nodata.tif"));
    EXPECT_TRUE(band.hasNoData);
    EXPECT_EQ(9.0, band.noData);
    EXPECT_EQ(std::vector<double>{9.0}, band.values);

    LandweaveTest::QuietGdal quiet;
    // Unlike Export, CreateFile does not create missing folders, so the absent parent gives a null
    // dataset.
    EXPECT_EQ(nullptr, data.CreateFile(*driver, HxFileName(dir.File("none/x.tif")), 1, 1, kExtent, true, 9));
}

} // namespace HxRasterFileWriteTests
