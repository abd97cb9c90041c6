#include "HxRasterFileFixtures.h"
#include "LandweaveLib/HxFileName.h"
#include "LandweaveLib/HxMemoryMappedTemporaryFile.h"
#include "LandweaveLib/HxRasterMap.h"
#include "LandweaveLib/HxRasterMapIO.h"
#include "LandweaveLib/HxTiledRasterMapData.h"
#include "LandweaveTestSupport.h"

#include <boost/filesystem/operations.hpp>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace HxTiledRasterMapFileTests
{

using LandweaveLib::File::HxFileName;
using LandweaveLib::MapData::EInMemory;
using LandweaveLib::MapData::ETiled;
using LandweaveLib::MapData::HxExtentInfo;
using LandweaveLib::MapData::HxRasterMap;
using LandweaveLib::MapData::HxTiledRasterMapData;
using LandweaveTest::BandSpec;
using LandweaveTest::MakeGeoTiff;

namespace
{
/// Raster files in the test's folder, and the temporary files of tiled maps beside them.
class TiledFileTest : public LandweaveTest::RasterFileTest
{
protected:
    void SetUp() override
    {
        RasterFileTest::SetUp();
        LandweaveLib::MapData::g_RasterMapCacheDirectory = dir.Path() / "cache";
        boost::filesystem::create_directories(LandweaveLib::MapData::g_RasterMapCacheDirectory);
    }
    void TearDown() override
    {
        LandweaveLib::MapData::g_RasterMapCacheDirectory.clear();
        RasterFileTest::TearDown();
    }
};

template <class T> std::vector<double> Cells(const HxRasterMap<T>& map)
{
    std::vector<double> cells;
    for (uint32_t r = 0; r < map.NRows(); ++r)
        for (uint32_t c = 0; c < map.NCols(); ++c)
            cells.push_back(static_cast<double>(map(r, c)));
    return cells;
}

bool SameValue(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

// Loads `path` in both kinds as a map of T and compares them: the same cells, extent, no-data
// value, minimum and maximum, whether the cells are read straight into the tiles or converted.
template <class T> void ExpectSameAsInMemory(const std::string& path)
{
    SCOPED_TRACE(path + " as " + typeid(T).name());
    const HxRasterMap<T> memory(HxFileName(path), true, EInMemory);
    const HxRasterMap<T> tiled(HxFileName(path), true, ETiled);
    ASSERT_EQ(ETiled, tiled.GetType());
    ASSERT_EQ(memory.NRows(), tiled.NRows());
    ASSERT_EQ(memory.NCols(), tiled.NCols());
    const std::vector<double> a = Cells(memory);
    const std::vector<double> b = Cells(tiled);
    for (std::size_t i = 0; i < a.size(); ++i)
        EXPECT_TRUE(SameValue(a[i], b[i])) << i << ": " << a[i] << " " << b[i];
    const HxExtentInfo& e = memory.GetExtentInfo();
    const HxExtentInfo& f = tiled.GetExtentInfo();
    EXPECT_EQ(e.GetXll(), f.GetXll());
    EXPECT_EQ(e.GetYll(), f.GetYll());
    EXPECT_EQ(e.GetXur(), f.GetXur());
    EXPECT_EQ(e.GetYur(), f.GetYur());
    EXPECT_EQ(e.GetCellSize(), f.GetCellSize());
    EXPECT_EQ(memory.HasNoDataValue(), tiled.HasNoDataValue());
    EXPECT_TRUE(SameValue(memory.GetNoDataValue(), tiled.GetNoDataValue()));
    EXPECT_TRUE(SameValue(memory.GetMinValue(), tiled.GetMinValue()) &&
                SameValue(memory.GetMaxValue(), tiled.GetMaxValue()))
        << tiled.GetMinValue() << " " << tiled.GetMaxValue() << " vs " << memory.GetMinValue() << " "
        << memory.GetMaxValue();
}

std::string Message(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const std::exception& e)
    {
        return e.what();
    }
    return "nothing thrown";
}
} // namespace

TEST_F(TiledFileTest, EveryFixtureLoadsTiledAsInMemory)
{
    std::vector<std::pair<std::string, GDALDataType>> files;
    const GDALDataType types[] = {GDT_Byte,  GDT_UInt16,  GDT_Int16,  GDT_UInt32,
                                  GDT_Int32, GDT_Float32, GDT_Float64};
    for (GDALDataType type : types)
    {
        // Wide enough for several tiles of a page; with and without no-data value and statistics.
        BandSpec fixture;
        fixture.type = type;
        fixture.rows = 37;
        fixture.cols = 1500;
        for (int i = 0; i < fixture.rows * fixture.cols; ++i)
            fixture.values.push_back((i * 7) % 120);
        const std::string name = GDALGetDataTypeName(type);
        files.emplace_back(MakeGeoTiff(dir.File(name + ".tif"), fixture), type);
        fixture.noData = 0;
        files.emplace_back(MakeGeoTiff(dir.File(name + "-nodata.tif"), fixture), type);
        fixture.statistics = std::make_pair(1.0, 119.0);
        files.emplace_back(MakeGeoTiff(dir.File(name + "-stats.tif"), fixture), type);
    }
    BandSpec scaled;
    scaled.values = {1, 2, 3, 4, 5, 6};
    scaled.scale = 2.0;
    scaled.offset = 0.5;
    files.emplace_back(MakeGeoTiff(dir.File("scaled.tif"), scaled), GDT_Float32);

    BandSpec source;
    source.rows = 4;
    source.cols = 3;
    source.noData = -9999;
    source.values = {1, 2, 3, 4, -9999, 6, 7, 8, 9, 10, 11, 12};
    const std::string tif = MakeGeoTiff(dir.File("source.tif"), source);
    const struct
    {
        const char* driver;
        const char* extension;
    } formats[] = {{"AAIGrid", ".asc"}, {"netCDF", ".nc"}, {"RST", ".rst"}};
    for (const auto& f : formats)
        if (LandweaveTest::HasDriver(f.driver))
            files.emplace_back(
                LandweaveTest::ConvertRaster(tif, f.driver, dir.File(std::string("map") + f.extension)),
                GDALDataType(GDT_Unknown));
    files.emplace_back(LandweaveTest::MakeArcInfoGrid(dir.File("ints"), 3, 4, 0, 0, 10,
                                                      {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, false),
                       GDT_Unknown);
    files.emplace_back(
        LandweaveTest::MakeArcInfoGrid(dir.File("floats"), 2, 2, 0, 0, 10, {1.5, 2.5, 3.5, 4.5}, true),
        GDT_Unknown);

    // Every file meets the cell type of its own band, which reads straight into the tiles, and the
    // others, which convert.
    for (const auto& file : files)
    {
        const std::string& path = file.first;
        ExpectSameAsInMemory<unsigned char>(path);
        ExpectSameAsInMemory<short>(path);
        ExpectSameAsInMemory<unsigned short>(path);
        ExpectSameAsInMemory<int>(path);
        ExpectSameAsInMemory<unsigned int>(path);
        ExpectSameAsInMemory<float>(path);
        ExpectSameAsInMemory<double>(path);
    }
    EXPECT_TRUE(boost::filesystem::is_empty(LandweaveLib::MapData::g_RasterMapCacheDirectory));
}

namespace
{
// A Float32 GeoTIFF whose cells lie in the blocks that `options` ask for (strips of some rows, or
// tiles), with the no-data value -9999.
std::string MakeTiffInBlocks(const std::string& path, int rows, int cols, const std::vector<double>& values,
                             const std::vector<std::string>& options)
{
    std::vector<char*> list;
    for (const std::string& option : options)
        list.push_back(const_cast<char*>(option.c_str()));
    list.push_back(nullptr);
    GDALDataset* dataset = GetGDALDriverManager()->GetDriverByName("GTiff")->Create(
        path.c_str(), cols, rows, 1, GDT_Float32, list.data());
    EXPECT_NE(nullptr, dataset);
    double transform[6] = {0.0, 1.0, 0.0, static_cast<double>(rows), 0.0, -1.0};
    dataset->SetGeoTransform(transform);
    GDALRasterBand* band = dataset->GetRasterBand(1);
    band->SetNoDataValue(-9999.0);
    std::vector<double> cells = values;
    EXPECT_EQ(CE_None, band->RasterIO(GF_Write, 0, 0, cols, rows, cells.data(), cols, rows, GDT_Float64, 0, 0,
                                      nullptr));
    GDALClose(GDALDataset::ToHandle(dataset));
    return path;
}
} // namespace

TEST_F(TiledFileTest, EveryBlockLayoutLoadsAsGdalReadsIt)
{
    // 150 rows of 1000 floats: tiles of one row (the system's page) or of 16 rows with a gap before
    // the next (pages of 64 KiB), several tiles and several reads a map, a short last tile.
    const int rows = 150;
    const int cols = 1000;
    std::vector<double> values;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            values.push_back(((r * 131 + c * 17) % 997) * 0.25 - 50.0);
    values[5] = -9999.0;
    values[77 * cols + 3] = -9999.0;
    values[149 * cols + 999] = -80.5; // the minimum in the last cell
    values[0] = 900.0;                // the maximum in the first

    const struct
    {
        const char* name;
        std::vector<std::string> options;
    } layouts[] = {
        {"strips of one row", {"BLOCKYSIZE=1"}},
        {"strips of three rows", {"BLOCKYSIZE=3"}},
        {"strips of 64 rows", {"BLOCKYSIZE=64"}},
        {"one strip", {"BLOCKYSIZE=150"}},
        {"tiles", {"TILED=YES", "BLOCKXSIZE=16", "BLOCKYSIZE=32"}},
        {"tiles wider than the map", {"TILED=YES", "BLOCKXSIZE=1008", "BLOCKYSIZE=16"}},
    };
    const uint32_t pages[] = {0, 65536};
    for (const auto& layout : layouts)
    {
        const std::string path =
            MakeTiffInBlocks(dir.File(std::string(layout.name) + ".tif"), rows, cols, values, layout.options);
        const LandweaveTest::BandContents band = LandweaveTest::ReadBand(path);
        ASSERT_EQ(values, band.values) << layout.name;
        for (const uint32_t page : pages)
        {
            LandweaveLib::IO::HxMemoryMappedTemporaryFile::SetPageSizeForTesting(page);
            for (const auto kind : {EInMemory, ETiled})
            {
                SCOPED_TRACE(std::string(layout.name) + (kind == ETiled ? ", tiled" : ", in memory") +
                             ", page " + std::to_string(page));
                // Float cells read straight from the band, double cells through the conversion.
                const HxRasterMap<float> floats(HxFileName(path), true, kind);
                const HxRasterMap<double> doubles(HxFileName(path), true, kind);
                EXPECT_EQ(values, Cells(floats));
                EXPECT_EQ(values, Cells(doubles));
                EXPECT_EQ(-80.5f, floats.GetMinValue());
                EXPECT_EQ(900.0f, floats.GetMaxValue());
                EXPECT_EQ(-80.5, doubles.GetMinValue());
                EXPECT_EQ(900.0, doubles.GetMaxValue());
                EXPECT_EQ(-9999.0f, floats.GetNoDataValue());
            }
            LandweaveLib::IO::HxMemoryMappedTemporaryFile::SetPageSizeForTesting(0);
        }
    }
    EXPECT_TRUE(boost::filesystem::is_empty(LandweaveLib::MapData::g_RasterMapCacheDirectory));
}

TEST_F(TiledFileTest, DirectReadsTakeTheRangeFromTheCells)
{
    // Float cells of a Float32 band without statistics: read straight into the tiles.
    const struct
    {
        const char* name;
        std::vector<double> values;
        double min;
        double max;
    } cases[] = {
        {"plain", {1, 2, 3, 4, 5, 6}, 1, 6},
        {"no-data cells skipped", {-1, 5, -1, 2, -1, 3}, 2, 5},
        {"only no-data", {-1, -1, -1, -1, -1, -1}, -1, -1},
        {"negative", {-7.5, -2, -3, -4, -5, -6}, -7.5, -2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        BandSpec fixture;
        fixture.values = c.values;
        fixture.noData = -1;
        const std::string path = MakeGeoTiff(dir.File(std::string(c.name) + ".tif"), fixture);
        const HxRasterMap<float> direct(HxFileName(path), true, ETiled);
        EXPECT_EQ(static_cast<float>(c.min), direct.GetMinValue());
        EXPECT_EQ(static_cast<float>(c.max), direct.GetMaxValue());
    }

    // A range whose ends lie in the first and the last of many tiles.
    BandSpec wide;
    wide.type = GDT_Int16;
    wide.rows = 40;
    wide.cols = 3000;
    wide.values.assign(static_cast<std::size_t>(wide.rows) * wide.cols, 50);
    wide.values.front() = 900;
    wide.values.back() = -300;
    const std::string path = MakeGeoTiff(dir.File("wide.tif"), wide);
    const HxRasterMap<short> tiles(HxFileName(path), true, ETiled);
    EXPECT_EQ(-300, tiles.GetMinValue());
    EXPECT_EQ(900, tiles.GetMaxValue());
}

TEST_F(TiledFileTest, FailuresNameTheFile)
{
    BandSpec fixture;
    fixture.rows = 64;
    fixture.cols = 64;
    fixture.values.assign(64 * 64, 1.5);
    const std::string truncated = MakeGeoTiff(dir.File("truncated.tif"), fixture);
    boost::filesystem::resize_file(truncated, boost::filesystem::file_size(truncated) / 2);
    // Compressed cells may take any room, but not past the end of the file: a cut compressed file
    // is refused before its cells are read. One whose blocks lie in the file but cannot be
    // decompressed fails when its cells are read.
    for (int i = 0; i < 64 * 64; ++i)
        fixture.values[i] = (i * 7919) % 1000 + 0.5;
    fixture.options = {"COMPRESS=DEFLATE"};
    const std::string cut = MakeGeoTiff(dir.File("cut.tif"), fixture);
    const std::string corrupt = dir.File("corrupt.tif");
    LandweaveTest::CopyFile(cut, corrupt);
    const auto size = boost::filesystem::file_size(cut);
    boost::filesystem::resize_file(cut, size / 2);
    {
        std::fstream bytes(corrupt, std::ios::in | std::ios::out | std::ios::binary);
        bytes.seekp(static_cast<std::streamoff>(size / 2));
        bytes << std::string(size - size / 2, 'x');
    }
    BandSpec complex;
    complex.type = GDT_CFloat32;
    const std::string complexPath = MakeGeoTiff(dir.File("complex.tif"), complex);
    const std::string missing = dir.File("missing.tif");

    LandweaveTest::QuietGdal quiet;
    const struct
    {
        std::string path;
        std::function<void(const HxFileName&)> load;
        std::string message;
    } cases[] = {
        {missing, [](const HxFileName& f) { HxTiledRasterMapData<float> d(f); }, "Cannot read dataset '"},
        {truncated, [](const HxFileName& f) { HxTiledRasterMapData<float> d(f); },
         "Cannot read from dataset '"},
        // Refused before its cells are read: its blocks cannot hold them.
        {truncated, [](const HxFileName& f) { HxTiledRasterMapData<double> d(f); },
         "Cannot read from dataset '"},
        {cut, [](const HxFileName& f) { HxTiledRasterMapData<float> d(f); }, "Cannot read from dataset '"},
        {cut, [](const HxFileName& f) { HxTiledRasterMapData<double> d(f); }, "Cannot read from dataset '"},
        {corrupt, [](const HxFileName& f) { HxTiledRasterMapData<float> d(f); },
         "Cannot read from dataset '"},
        {corrupt, [](const HxFileName& f) { HxTiledRasterMapData<double> d(f); },
         "Cannot copy data from dataset '"},
        {complexPath, [](const HxFileName& f) { HxTiledRasterMapData<int> d(f); },
         "Cannot copy data from dataset '"},
    };
    for (const auto& c : cases)
    {
        const HxFileName file(c.path);
        EXPECT_EQ(c.message + file.GetDisplayName() + "'.", Message([&] { c.load(file); }));
        HxRasterMap<float> map(ETiled);
        map.SetFileName(file);
        EXPECT_FALSE(map.Load(false));
        EXPECT_FALSE(map.IsLoaded());
    }
    // Nothing stays registered or in the cache folder.
    EXPECT_FALSE(LandweaveLib::IO::HxMemoryMappedTemporaryFile::FreeMemory());
    EXPECT_TRUE(boost::filesystem::is_empty(LandweaveLib::MapData::g_RasterMapCacheDirectory));
}

TEST_F(TiledFileTest, LoadRasterMapMakesATiledMapOfTheFilesCellType)
{
    BandSpec fixture;
    fixture.type = GDT_Int16;
    fixture.values = {1, -2, 3, 4, 5, 6};
    const std::string path = MakeGeoTiff(dir.File("short.tif"), fixture);
    const std::unique_ptr<HxMap> map(LandweaveLib::MapData::LoadRasterMap(HxFileName(path), true, ETiled));
    const auto* shorts = dynamic_cast<const HxRasterMap<short>*>(map.get());
    ASSERT_NE(nullptr, shorts);
    EXPECT_EQ(ETiled, shorts->GetType());
    EXPECT_EQ(-2, (*shorts)(0, 1));
}

TEST_F(TiledFileTest, MapsWithAShortLastTileStoreCompletely)
{
    LandweaveLib::IO::HxMemoryMappedTemporaryFile::SetPageSizeForTesting(65536);
    {
        // 65 rows a tile: the last of 3 tiles holds 20 rows.
        HxRasterMap<unsigned char> map(150, 1000, HxExtentInfo(0.0, 0.0, 1000.0, 150.0, 1.0), 0, ETiled);
        for (uint32_t r = 0; r < map.NRows(); ++r)
            for (uint32_t c = 0; c < map.NCols(); ++c)
                *(map.beginRow(r) + static_cast<int32_t>(c)) = static_cast<unsigned char>((r * 7 + c) % 251);
        const struct
        {
            const char* name;
        } targets[] = {{"out.tif"}, {"out.asc"}, {"out.rst"}};
        for (const auto& t : targets)
        {
            const HxFileName file(dir.File(t.name));
            ASSERT_TRUE(map.Export(file)) << t.name;
            const HxRasterMap<unsigned char> back(file, true, EInMemory);
            EXPECT_EQ(Cells(map), Cells(back)) << t.name;
        }
    }
    LandweaveLib::IO::HxMemoryMappedTemporaryFile::SetPageSizeForTesting(0);
}

namespace
{
/// The temporary files of tiled maps that the process holds open (removed from their folder at
/// once): for each, its size and where its first hole lies (the size when it has none).
std::vector<std::pair<off_t, off_t>> OpenTemporaryFiles()
{
    std::vector<std::pair<off_t, off_t>> files;
    for (const auto& entry : boost::filesystem::directory_iterator("/proc/self/fd"))
    {
        boost::system::error_code error;
        const std::string target = boost::filesystem::read_symlink(entry.path(), error).string();
        if (error || target.find("/cache/Hx") == std::string::npos)
            continue;
        const int file = open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
        if (file < 0)
            continue;
        files.emplace_back(lseek(file, 0, SEEK_END), lseek(file, 0, SEEK_HOLE));
        close(file);
    }
    return files;
}
} // namespace

TEST_F(TiledFileTest, ALoadWritesEveryPageOfItsTemporaryFile)
{
    // The load claims the file's room on the disk by writing it, instead of reserving it: a page it
    // left out would be a hole, and a write through a view into a hole on a full disk would fault.
    // Maps whose last tile is short, with tiles of one row and of many rows in pages of 64 KiB.
    const struct
    {
        int rows;
        int cols;
        uint32_t page;
    } cases[] = {{150, 1000, 0}, {150, 1000, 65536}, {7, 3, 65536}, {40, 5000, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.rows) + " x " + std::to_string(c.cols) + ", page " +
                     std::to_string(c.page));
        std::vector<double> values;
        for (int i = 0; i < c.rows * c.cols; ++i)
            values.push_back(i % 91);
        const std::string path =
            MakeTiffInBlocks(dir.File("holes.tif"), c.rows, c.cols, values, {"BLOCKYSIZE=3"});
        LandweaveLib::IO::HxMemoryMappedTemporaryFile::SetPageSizeForTesting(c.page);
        {
            const HxRasterMap<float> floats(HxFileName(path), true, ETiled);
            const HxRasterMap<double> doubles(HxFileName(path), true, ETiled);
            const auto files = OpenTemporaryFiles();
            ASSERT_EQ(2u, files.size());
            for (const auto& [size, hole] : files)
            {
                EXPECT_GT(size, 0);
                EXPECT_EQ(size, hole);
            }
            EXPECT_EQ(values, Cells(floats));
            EXPECT_EQ(values, Cells(doubles));
        }
        LandweaveLib::IO::HxMemoryMappedTemporaryFile::SetPageSizeForTesting(0);
    }
}

} // namespace HxTiledRasterMapFileTests
