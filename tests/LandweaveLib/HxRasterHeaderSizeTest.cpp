// Raster files whose headers claim sizes that their data or the machine cannot hold: refused before
// the cells are allocated, the temporary file of tiled cells is written or a copy is made, naming the
// file and why.
#include "Gdal/HxRasterFileRead.h"
#include "HxAddressSpaceLimit.h"
#include "HxRasterFileFixtures.h"
#include "LandweaveLib/HxFileName.h"
#include "LandweaveLib/HxInMemoryRasterMapData.h"
#include "LandweaveLib/HxMemoryMappedTemporaryFile.h"
#include "LandweaveLib/HxRasterMap.h"
#include "LandweaveLib/HxRasterMapIO.h"
#include "LandweaveLib/HxTiledRasterMapData.h"
#include "MapData/HxGdalModule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

namespace HxRasterHeaderSizeTests
{

using LandweaveLib::File::HxFileName;
using LandweaveLib::MapData::EInMemory;
using LandweaveLib::MapData::ETiled;
using LandweaveLib::MapData::HxRasterMap;
using LandweaveLib::MapData::HxRasterMapType;
using LandweaveTest::BandSpec;
using LandweaveTest::MakeGeoTiff;

namespace
{
// A little-endian TIFF of one band in strips or tiles, written byte by byte so that its header can
// claim what no writer would write.
struct TiffLayout
{
    uint32_t width = 16131;
    uint32_t height = 28927;
    uint32_t rowsPerStrip = 28927;
    uint16_t bits = 32;
    /// 1 unsigned integer, 2 signed integer, 3 floating point.
    uint16_t sampleFormat = 3;
    /// 1 none, 8 Deflate.
    uint16_t compression = 1;
    /// Every strip's offset and byte count; a strip of `data` holds `data` at the end of the file.
    struct Strip
    {
        uint32_t offset = 0;
        uint32_t bytes = 0;
        std::string data;
    };
    std::vector<Strip> strips{Strip{}};
    /// The entries that the tables of offsets and of byte counts claim, where they claim more or
    /// fewer than the strips': the file holds those of the strips.
    std::optional<uint32_t> offsetEntries;
    std::optional<uint32_t> countEntries;
    /// The type that the table of byte counts claims for its values, which are written as LONG.
    uint16_t countType = 4;
    const char* noData = "-9999";
    /// The file is padded with zeros to this size.
    std::size_t padTo = 0;
    /// Tiles of `tileSide` × `tileSide` cells in place of strips: `strips` are then the tiles, row
    /// by row, and the tables those of tiles.
    uint32_t tileSide = 0;
    /// Further tables of values as they are, each put into the directory right before or right
    /// after the layout's own table of the same kind (offsets, byte counts): a field given twice,
    /// or the field of strips beside that of tiles.
    struct Table
    {
        uint16_t tag = 0;
        std::vector<uint32_t> values;
        bool beforeOwn = false;
    };
    std::vector<Table> moreTables;
};

// The tags of the baseline TIFF fields and of the GeoTIFF and GDAL fields the files carry.
enum TiffTag : uint16_t
{
    kImageWidth = 256,
    kImageLength = 257,
    kBitsPerSample = 258,
    kCompression = 259,
    kPhotometric = 262,
    kStripOffsets = 273,
    kSamplesPerPixel = 277,
    kRowsPerStrip = 278,
    kStripByteCounts = 279,
    kTileWidth = 322,
    kTileLength = 323,
    kTileOffsets = 324,
    kTileByteCounts = 325,
    kSampleFormat = 339,
    kPixelScale = 33550,
    kTiePoint = 33922,
    kNoData = 42113
};

std::string TiffBytes(const TiffLayout& layout)
{
    // The layout's own tables are of the kind `Own`; further ones take the values they have.
    enum class Own
    {
        No,
        Offsets,
        ByteCounts
    };
    struct Entry
    {
        uint16_t tag;
        uint16_t type;
        uint32_t count;
        std::string values;
        Own own = Own::No;
    };
    const auto le = [](uint64_t value, int bytes)
    {
        std::string text;
        for (int i = 0; i < bytes; ++i)
            text += static_cast<char>((value >> (8 * i)) & 0xff);
        return text;
    };
    const auto shortEntry = [&](uint16_t tag, uint16_t value)
    {
        return Entry{tag, 3, 1, le(value, 2)};
    };
    const auto longEntry = [&](uint16_t tag, uint32_t value)
    {
        return Entry{tag, 4, 1, le(value, 4)};
    };
    const auto doubles = [&](uint16_t tag, std::vector<double> values)
    {
        std::string text;
        for (const double value : values)
        {
            uint64_t bits = 0;
            std::memcpy(&bits, &value, sizeof bits);
            text += le(bits, 8);
        }
        return Entry{tag, 12, static_cast<uint32_t>(values.size()), text};
    };
    // Offsets of strips with data are set once the data's place is known.
    const uint32_t strips = static_cast<uint32_t>(layout.strips.size());
    const bool tiled = layout.tileSide != 0;
    const uint16_t offsetsTag = tiled ? kTileOffsets : kStripOffsets;
    const uint16_t countsTag = tiled ? kTileByteCounts : kStripByteCounts;
    std::vector<Entry> entries = {
        longEntry(kImageWidth, layout.width),
        longEntry(kImageLength, layout.height),
        shortEntry(kBitsPerSample, layout.bits),
        shortEntry(kCompression, layout.compression),
        shortEntry(kPhotometric, 1),
        Entry{offsetsTag, 4, layout.offsetEntries.value_or(strips), std::string(4 * strips, '\0'),
              Own::Offsets},
        shortEntry(kSamplesPerPixel, 1),
        Entry{countsTag, layout.countType, layout.countEntries.value_or(strips),
              std::string(4 * strips, '\0'), Own::ByteCounts},
        shortEntry(kSampleFormat, layout.sampleFormat),
        doubles(kPixelScale, {10.0, 10.0, 0.0}),
        doubles(kTiePoint, {0.0, 0.0, 0.0, 100.0, 500.0, 0.0}),
    };
    if (tiled)
    {
        entries.push_back(longEntry(kTileWidth, layout.tileSide));
        entries.push_back(longEntry(kTileLength, layout.tileSide));
    }
    else
    {
        entries.push_back(longEntry(kRowsPerStrip, layout.rowsPerStrip));
    }
    if (layout.noData)
        entries.push_back(Entry{kNoData, 2, static_cast<uint32_t>(std::strlen(layout.noData) + 1),
                                std::string(layout.noData) + '\0'});
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
    for (const TiffLayout::Table& table : layout.moreTables)
    {
        const Own kind =
            table.tag == kStripOffsets || table.tag == kTileOffsets ? Own::Offsets : Own::ByteCounts;
        const auto own = std::find_if(entries.begin(), entries.end(),
                                      [&](const Entry& entry) { return entry.own == kind; });
        std::string values;
        for (const uint32_t value : table.values)
            values += le(value, 4);
        entries.insert(table.beforeOwn ? own : own + 1,
                       Entry{table.tag, 4, static_cast<uint32_t>(table.values.size()), values});
    }
    // Values that take more than the four bytes of an entry's value field lie after the directory.
    const auto outOfLine = [](const Entry& entry)
    {
        const uint64_t bytes = entry.type == 2 ? 1 : entry.type == 3 ? 2 : entry.type == 4 ? 4 : 8;
        return entry.count * bytes > 4;
    };
    const std::size_t ifdBytes = 2 + 12 * entries.size() + 4;
    std::size_t dataAt = 8 + ifdBytes;
    for (const Entry& entry : entries)
        if (outOfLine(entry))
            dataAt += entry.values.size();
    std::string offsets;
    std::string counts;
    std::string payload;
    for (const TiffLayout::Strip& strip : layout.strips)
    {
        offsets += le(strip.data.empty() ? strip.offset : dataAt + payload.size(), 4);
        counts += le(strip.bytes, 4);
        payload += strip.data;
    }
    for (Entry& entry : entries)
        if (entry.own != Own::No)
            entry.values = entry.own == Own::Offsets ? offsets : counts;

    std::string file = "II" + le(42, 2) + le(8, 4) + le(entries.size(), 2);
    std::string extra;
    const std::size_t extraAt = 8 + ifdBytes;
    for (const Entry& entry : entries)
    {
        file += le(entry.tag, 2) + le(entry.type, 2) + le(entry.count, 4);
        if (!outOfLine(entry))
        {
            file += entry.values.substr(0, 4) +
                    std::string(4 - std::min<std::size_t>(entry.values.size(), 4), '\0');
            continue;
        }
        file += le(extraAt + extra.size(), 4);
        extra += entry.values;
    }
    file += le(0, 4) + extra;
    EXPECT_EQ(dataAt, file.size());
    file += payload;
    if (file.size() < layout.padTo)
        file.append(layout.padTo - file.size(), '\0');
    return file;
}

// A square map of `side` × `side` cells of `bits` bits each (bytes, or floating point values) in
// strips of `rowsPerStrip` rows, Deflate-compressed: the first strip holds an empty stream, the
// others are left out. GDAL reads such a sparse file, whatever the size its header claims.
TiffLayout SparseDeflated(uint32_t side, uint32_t rowsPerStrip, uint16_t bits)
{
    TiffLayout layout;
    layout.width = side;
    layout.height = side;
    layout.rowsPerStrip = rowsPerStrip;
    layout.bits = bits;
    layout.sampleFormat = bits == 8 ? 1 : 3;
    layout.compression = 8;
    layout.noData = bits == 8 ? "255" : "-9999";
    layout.strips.assign((side + rowsPerStrip - 1) / rowsPerStrip, TiffLayout::Strip{});
    layout.strips[0] = TiffLayout::Strip{0, 8, std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)};
    return layout;
}

std::string WriteTiff(const std::string& path, const TiffLayout& layout)
{
    LandweaveTest::WriteTextFile(path, TiffBytes(layout));
    return path;
}

// `count` cells of `value` as a strip or tile of floating point values stores them.
std::string FloatCells(std::size_t count, float value)
{
    std::string cells(count * sizeof value, '\0');
    for (std::size_t i = 0; i < count; ++i)
        std::memcpy(&cells[i * sizeof value], &value, sizeof value);
    return cells;
}

// `data` as a Deflate-compressed strip or tile holds it.
std::string Deflated(const std::string& data)
{
    std::string stream(data.size() + 64, '\0');
    std::size_t bytes = 0;
    EXPECT_NE(nullptr, CPLZLibDeflate(data.data(), data.size(), 6, stream.data(), stream.size(), &bytes));
    stream.resize(bytes);
    return stream;
}

// Whether GDAL reads every block of band 1 of `file`, one after the other.
bool GdalReadsEveryBlock(const std::string& file)
{
    LandweaveTest::QuietGdal quiet;
    std::unique_ptr<GDALDataset> dataset(GDALDataset::FromHandle(GDALOpen(file.c_str(), GA_ReadOnly)));
    if (!dataset || dataset->GetRasterCount() < 1)
        return false;
    GDALRasterBand& band = *dataset->GetRasterBand(1);
    int blockCols = 0;
    int blockRows = 0;
    band.GetBlockSize(&blockCols, &blockRows);
    std::vector<unsigned char> block(static_cast<std::size_t>(blockCols) * blockRows *
                                     GDALGetDataTypeSizeBytes(band.GetRasterDataType()));
    for (int y = 0; y < (band.GetYSize() + blockRows - 1) / blockRows; ++y)
        for (int x = 0; x < (band.GetXSize() + blockCols - 1) / blockCols; ++x)
            if (band.ReadBlock(x, y, block.data()) != CE_None)
                return false;
    return true;
}

// The message of the refusal to load `file` as a map of `storage` of cells of T; empty when it
// loaded.
template <class T = float> std::string Refusal(const std::string& file, HxRasterMapType storage)
{
    try
    {
        HxRasterMap<T> map(HxFileName(file), true, storage);
    }
    catch (const std::exception& e)
    {
        return e.what();
    }
    return {};
}

const char* StorageName(HxRasterMapType storage)
{
    return storage == EInMemory ? "in memory" : "tiled";
}

// The reason why copying `file` to `target` was refused, as the copy keeps it; empty when it copied.
std::string CopyRefusal(const std::string& file, const std::string& target)
{
    if (LandweaveLib::MapData::CopyRasterMap(HxFileName(file), HxFileName(target)))
        return {};
    return LandweaveLib::MapData::detail::Gdal().LastErrorMessage();
}

class RasterHeaderSizeTest : public LandweaveTest::RasterFileTest
{
protected:
    void SetUp() override
    {
        RasterFileTest::SetUp();
        LandweaveLib::MapData::g_RasterMapCacheDirectory = cache.Path();
    }
    void TearDown() override
    {
        LandweaveLib::MapData::g_RasterMapCacheDirectory.clear();
        RasterFileTest::TearDown();
    }

    LandweaveTest::TempDir cache;
};
} // namespace

TEST_F(RasterHeaderSizeTest, HeaderClaimingCellsThatTheFileCannotHoldIsRefusedAtOnce)
{
    // 466 million cells claimed in one Deflate-compressed strip, in 260 bytes, whose data lies past
    // the end of the file; GDAL opens the file by its content, whatever its name.
    TiffLayout past;
    past.padTo = 260;
    past.compression = 8;
    past.strips = {TiffLayout::Strip{100000, 4, {}}};
    const std::string claimed = "Its header claims 28,927 rows × 16,131 columns of cells, ";
    // Cells stored uncompressed need their bytes in the file: a strip of 4 bytes cannot hold them.
    TiffLayout cut;
    cut.padTo = 260;
    cut.strips = {TiffLayout::Strip{0, 4, "abcd"}};
    // 2,147,483,647 rows of one cell, a strip each: the table of their offsets takes 8.6 GB, which
    // a file of 260 bytes cannot hold. Deciding so takes no look at the strips themselves.
    TiffLayout rows;
    rows.width = 1;
    rows.height = 2147483647u;
    rows.rowsPerStrip = 1;
    rows.offsetEntries = 2147483647u;
    rows.countEntries = 2147483647u;
    rows.padTo = 260;
    const std::string tables = "Its header claims 2,147,483,647 rows × 1 column of cells in 2,147,483,647 "
                               "blocks, whose table of offsets takes 8.6 GB, but the file has 260 bytes.";
    // The same rows of bytes in tables of one entry each, which lie in the file: the TIFF library
    // fills a table shorter than the strips with strips left out only for up to 1,000,000 of them,
    // and refuses this one when the first strip is read.
    TiffLayout oneEntry = rows;
    oneEntry.bits = 8;
    oneEntry.sampleFormat = 1;
    oneEntry.noData = "0";
    oneEntry.offsetEntries.reset();
    oneEntry.countEntries.reset();
    const std::string shortTables =
        "Its header claims 2,147,483,647 rows × 1 column of cells in 2,147,483,647 "
        "blocks, whose table of offsets holds 1 entry: a table with fewer entries than "
        "blocks is read only for up to 1,000,000 blocks.";
    const struct
    {
        const char* name;
        std::string file;
        std::string reason;
    } cases[] = {
        {"strip past the end of the file", WriteTiff(dir.File("past.tif"), past),
         claimed + "but a block of its data lies past the end of the file, which has 260 bytes."},
        {"uncompressed strip of 4 bytes", WriteTiff(dir.File("cut.tif"), cut),
         claimed + "of which those in blocks with data take 1.9 GB as they are stored, but the file has 260 "
                   "bytes."},
        {"a strip a row", WriteTiff(dir.File("rows.tif"), rows), tables},
        {"a strip a row, named as an ASCII grid", WriteTiff(dir.File("rows.asc"), rows), tables},
        {"a strip a row of bytes, in tables of one entry", WriteTiff(dir.File("one-entry.tif"), oneEntry),
         shortTables},
    };
    for (const auto& c : cases)
        EXPECT_EQ(260u, boost::filesystem::file_size(c.file)) << c.name;
    // Loads in both storages, and copies of the file's own format (its files as they are) and of
    // another (its cells converted): each refusal's message from the file's name shown.
    const std::string copies = dir.File("copies");
    const auto loadWords = [](const std::string& shown)
    {
        return "Cannot load raster map '" + shown + "'.\n";
    };
    const auto copyWords = [](const std::string& shown)
    {
        return "Cannot read data from file '" + shown + "'. ";
    };
    const struct
    {
        const char* name;
        std::function<std::string(const std::string& file)> refusal;
        std::function<std::string(const std::string& shown)> words;
    } ways[] = {
        {StorageName(EInMemory), [](const std::string& file) { return Refusal(file, EInMemory); }, loadWords},
        {"bytes in memory", [](const std::string& file) { return Refusal<unsigned char>(file, EInMemory); },
         loadWords},
        {StorageName(ETiled), [](const std::string& file) { return Refusal(file, ETiled); }, loadWords},
        {"bytes tiled", [](const std::string& file) { return Refusal<unsigned char>(file, ETiled); },
         loadWords},
        {"copied as a GeoTIFF",
         [&](const std::string& file) { return CopyRefusal(file, copies + "/copy.tif"); }, copyWords},
        {"copied as an ASCII grid",
         [&](const std::string& file) { return CopyRefusal(file, copies + "/copy.asc"); }, copyWords},
    };
    for (const auto& c : cases)
    {
        for (const auto& way : ways)
        {
            SCOPED_TRACE(std::string(c.name) + ", " + way.name);
            const long peakBefore = LandweaveTest::PeakResidentKiB();
            const auto start = std::chrono::steady_clock::now();
            std::string message;
            {
#ifdef LANDWEAVE_ADDRESS_SPACE_LIMITS
                // Anything near the cells' 1.9 GB would fail for want of address space, with
                // another message.
                LandweaveTest::AddressSpaceLimit limit(100u << 20);
                ASSERT_TRUE(limit.Active());
#endif
                message = way.refusal(c.file);
            }
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
            EXPECT_LT(LandweaveTest::PeakResidentKiB() - peakBefore, 100 * 1024);
            EXPECT_EQ(way.words(HxFileName(c.file).GetDisplayName()) + c.reason, message);
        }
    }
    EXPECT_TRUE(boost::filesystem::is_empty(cache.Path()));
    // Refused before the copies' folder is made.
    EXPECT_FALSE(boost::filesystem::exists(copies));
}

TEST_F(RasterHeaderSizeTest, SparseCompressedAndPackedFilesThatHoldTheirCellsLoad)
{
    // A sparse file: blocks that the file leaves out are no-data cells; one block holds data.
    const std::string sparse = dir.File("sparse.tif");
    {
        GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
        const char* options[] = {"TILED=YES", "BLOCKXSIZE=16", "BLOCKYSIZE=16", "SPARSE_OK=TRUE", nullptr};
        std::unique_ptr<GDALDataset> dataset(
            driver->Create(sparse.c_str(), 64, 64, 1, GDT_Float32, const_cast<char**>(options)));
        ASSERT_TRUE(dataset);
        const double transform[6] = {0.0, 1.0, 0.0, 64.0, 0.0, -1.0};
        dataset->SetGeoTransform(const_cast<double*>(transform));
        dataset->GetRasterBand(1)->SetNoDataValue(-1.0);
        std::vector<float> block(16 * 16, 7.0f);
        ASSERT_EQ(CE_None, dataset->GetRasterBand(1)->RasterIO(GF_Write, 16, 32, 16, 16, block.data(), 16, 16,
                                                               GDT_Float32, 0, 0, nullptr));
        GDALClose(GDALDataset::ToHandle(dataset.release()));
    }
    // Compressed cells: a few kilobytes for four million of them.
    BandSpec zeros;
    zeros.type = GDT_Byte;
    zeros.rows = 2000;
    zeros.cols = 2000;
    zeros.values.assign(2000 * 2000, 0.0);
    zeros.values[2000 * 1000 + 3] = 9.0;
    const std::string deflated = dir.File("deflated.tif");
    {
        const std::string plain = MakeGeoTiff(dir.File("plain.tif"), zeros);
        GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
        std::unique_ptr<GDALDataset> source(GDALDataset::FromHandle(GDALOpen(plain.c_str(), GA_ReadOnly)));
        const char* options[] = {"COMPRESS=DEFLATE", nullptr};
        GDALClose(GDALDataset::ToHandle(driver->CreateCopy(deflated.c_str(), source.get(), FALSE,
                                                           const_cast<char**>(options), nullptr, nullptr)));
    }
    ASSERT_LT(boost::filesystem::file_size(deflated), 2000u * 2000 / 10);
    // Packed cells of one bit each: an eighth of a byte each.
    const std::string packed = dir.File("packed.tif");
    {
        GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
        const char* options[] = {"NBITS=1", nullptr};
        std::unique_ptr<GDALDataset> dataset(
            driver->Create(packed.c_str(), 256, 256, 1, GDT_Byte, const_cast<char**>(options)));
        ASSERT_TRUE(dataset);
        const double transform[6] = {0.0, 1.0, 0.0, 256.0, 0.0, -1.0};
        dataset->SetGeoTransform(const_cast<double*>(transform));
        std::vector<unsigned char> cells(256 * 256, 0);
        cells[5] = 1;
        ASSERT_EQ(CE_None, dataset->GetRasterBand(1)->RasterIO(GF_Write, 0, 0, 256, 256, cells.data(), 256,
                                                               256, GDT_Byte, 0, 0, nullptr));
        GDALClose(GDALDataset::ToHandle(dataset.release()));
    }
    ASSERT_LT(boost::filesystem::file_size(packed), 256u * 256);

    for (const HxRasterMapType storage : {EInMemory, ETiled})
    {
        SCOPED_TRACE(StorageName(storage));
        HxRasterMap<float> sparseMap(HxFileName(sparse), true, storage);
        EXPECT_EQ(7.0f, sparseMap(40, 20));
        EXPECT_TRUE(sparseMap.IsNoData(sparseMap(0, 0)));
        HxRasterMap<unsigned char> deflatedMap(HxFileName(deflated), true, storage);
        EXPECT_EQ(9, deflatedMap(1000, 3));
        EXPECT_EQ(0, deflatedMap(1999, 1999));
        HxRasterMap<unsigned char> packedMap(HxFileName(packed), true, storage);
        EXPECT_EQ(1, packedMap(0, 5));
        EXPECT_EQ(0, packedMap(255, 255));
    }
}

TEST_F(RasterHeaderSizeTest, SparseFilesOfNoDataCellsLoadWithEveryCellNoData)
{
    // Maps of which no cell was written, as GDAL makes them sparse (through its C API, as its
    // programs do): every block is left out of the file, and every cell is a no-data cell.
    const struct
    {
        const char* name;
        GDALDataType type;
        double noData;
        std::vector<const char*> options;
    } kinds[] = {
        {"strips", GDT_Float32, -9999.0, {}},
        {"tiles, Deflate-compressed", GDT_Float32, -9999.0, {"TILED=YES", "COMPRESS=DEFLATE"}},
        {"BigTIFF in big-endian order, integers in strips of 16 rows",
         GDT_Int16,
         -32768.0,
         {"BIGTIFF=YES", "ENDIANNESS=BIG", "BLOCKYSIZE=16"}},
    };
    const auto cellsOtherThanNoData = [](const HxRasterMap<float>& map)
    {
        std::size_t count = 0;
        for (uint32_t row = 0; row < map.NRows(); ++row)
            for (uint32_t col = 0; col < map.NCols(); ++col)
                count += map.IsNoData(map(row, col)) ? 0 : 1;
        return count;
    };
    int k = 0;
    for (const auto& kind : kinds)
    {
        SCOPED_TRACE(kind.name);
        const std::string file = dir.File("sparse" + std::to_string(++k) + ".tif");
        {
            char** options = CSLSetNameValue(nullptr, "SPARSE_OK", "TRUE");
            for (const char* option : kind.options)
                options = CSLAddString(options, option);
            GDALDatasetH dataset =
                GDALCreate(GDALGetDriverByName("GTiff"), file.c_str(), 300, 200, 1, kind.type, options);
            CSLDestroy(options);
            ASSERT_NE(nullptr, dataset);
            double transform[6] = {1000.0, 10.0, 0.0, 5000.0, 0.0, -10.0};
            GDALSetGeoTransform(dataset, transform);
            GDALSetRasterNoDataValue(GDALGetRasterBand(dataset, 1), kind.noData);
            GDALClose(dataset);
        }
        ASSERT_LT(boost::filesystem::file_size(file), 1000u);
        for (const HxRasterMapType storage : {EInMemory, ETiled})
        {
            SCOPED_TRACE(StorageName(storage));
            ASSERT_EQ("", Refusal(file, storage));
            HxRasterMap<float> map(HxFileName(file), true, storage);
            EXPECT_EQ(200u, map.NRows());
            EXPECT_EQ(300u, map.NCols());
            EXPECT_EQ(static_cast<float>(kind.noData), map.GetNoDataValue());
            EXPECT_EQ(0u, cellsOtherThanNoData(map));
        }
        // Copied as it is, and converted into an ASCII grid of no-data cells.
        for (const char* extension : {".tif", ".asc"})
        {
            const std::string copy = dir.File("copies/sparse" + std::to_string(k) + extension);
            ASSERT_EQ("", CopyRefusal(file, copy)) << extension;
            const LandweaveTest::BandContents band = LandweaveTest::ReadBand(copy);
            ASSERT_TRUE(band.opened) << extension;
            EXPECT_TRUE(band.hasNoData);
            EXPECT_EQ(kind.noData, band.noData);
            EXPECT_EQ(std::vector<double>(300 * 200, kind.noData), band.values) << extension;
        }
    }
}

TEST_F(RasterHeaderSizeTest, BlockTablesOrBlocksPastTheEndOfTheFileAreRefused)
{
    // 200 × 300 cells of 4 bytes, in strips of 6 rows: 34 strips, all but those with data left out.
    TiffLayout base;
    base.width = 300;
    base.height = 200;
    base.rowsPerStrip = 6;
    base.strips.assign(34, TiffLayout::Strip{});
    const std::string claimed = "Its header claims 200 rows × 300 columns of cells";
    // A strip a row of 200,000 rows, in tables that claim an entry a strip but hold one.
    TiffLayout offsetsBeyond = base;
    offsetsBeyond.height = 200000;
    offsetsBeyond.rowsPerStrip = 1;
    offsetsBeyond.strips = {TiffLayout::Strip{}};
    offsetsBeyond.offsetEntries = 200000;
    offsetsBeyond.countEntries = 200000;
    TiffLayout countsBeyond = offsetsBeyond;
    countsBeyond.offsetEntries.reset();
    const std::string rowsClaimed = "Its header claims 200,000 rows × 300 columns of cells in 200,000 blocks";
    // Compressed strips may hold their cells in a few bytes, but not past the end of the file.
    TiffLayout pastEnd = base;
    pastEnd.compression = 8;
    pastEnd.strips[5] = TiffLayout::Strip{5000, 8, {}};
    TiffLayout partlyPastEnd = pastEnd;
    partlyPastEnd.strips[5] = TiffLayout::Strip{8, 5000, {}};
    const struct
    {
        const char* name;
        TiffLayout layout;
        std::string reason;
    } cases[] = {
        {"table of offsets past the end", offsetsBeyond,
         rowsClaimed + ", whose table of offsets takes 800.0 kB, but the file has "},
        {"table of byte counts past the end", countsBeyond,
         rowsClaimed + ", whose table of byte counts takes 800.0 kB, but the file has "},
        {"strip past the end", pastEnd,
         claimed + ", but a block of its data lies past the end of the file, which has "},
        {"strip partly past the end", partlyPastEnd,
         claimed + ", but a block of its data lies past the end of the file, which has "},
    };
    int k = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string file = WriteTiff(dir.File("damaged" + std::to_string(++k) + ".tif"), c.layout);
        const std::string reason = c.reason + std::to_string(boost::filesystem::file_size(file)) + " bytes.";
        for (const HxRasterMapType storage : {EInMemory, ETiled})
            EXPECT_EQ("Cannot load raster map '" + HxFileName(file).GetDisplayName() + "'.\n" + reason,
                      Refusal(file, storage))
                << StorageName(storage);
    }

    // Tables shorter than the strips leave out those beyond their end, as GDAL reads them: the
    // first strip's cells, the rest no-data cells.
    TiffLayout shortTables = base;
    shortTables.strips = {TiffLayout::Strip{0, 7200, std::string(7200, '\0')}};
    const std::string file = WriteTiff(dir.File("short.tif"), shortTables);
    for (const HxRasterMapType storage : {EInMemory, ETiled})
    {
        SCOPED_TRACE(StorageName(storage));
        HxRasterMap<float> map(HxFileName(file), true, storage);
        EXPECT_EQ(0.0f, map(5, 299));
        EXPECT_TRUE(map.IsNoData(map(6, 0)));
        EXPECT_TRUE(map.IsNoData(map(199, 299)));
    }
}

TEST_F(RasterHeaderSizeTest, BlockTablesAreReadAndJudgedAsGdalReadsThem)
{
    // A column of bytes, a strip a row, whose tables hold one entry each: the first strip holds a
    // 7, the others are left out where the TIFF library fills the tables.
    const auto column = [](uint32_t rows)
    {
        TiffLayout layout;
        layout.width = 1;
        layout.height = rows;
        layout.rowsPerStrip = 1;
        layout.bits = 8;
        layout.sampleFormat = 1;
        layout.noData = "0";
        layout.strips = {TiffLayout::Strip{0, 1, "\x07"}};
        return layout;
    };
    const TiffLayout fewest = column(1000000);
    const TiffLayout tooMany = column(1000001);
    // The same with a whole table of offsets, of 4 MB: the file can hold its cells by its size.
    TiffLayout countsShort = tooMany;
    countsShort.strips.resize(1000001);
    countsShort.countEntries = 1;
    // A row of 1,000,001 tiles of 16 × 16 bytes, in tables of one entry.
    TiffLayout tiles = column(1);
    tiles.tileSide = 16;
    tiles.width = 16 * 1000001;
    tiles.height = 16;
    tiles.strips = {TiffLayout::Strip{0, 256, std::string(256, '\x07')}};

    // 200 × 300 cells of 4 bytes in 34 strips of 6 rows: strip 5 holds sevens, the others are
    // left out. Its tables are repeated, or run past the end of the file, or its strip's data.
    TiffLayout base;
    base.width = 300;
    base.height = 200;
    base.rowsPerStrip = 6;
    base.strips.assign(34, TiffLayout::Strip{});
    TiffLayout deflated = base;
    deflated.compression = 8;
    const std::string sevens = Deflated(FloatCells(6 * 300, 7.0f));
    deflated.strips[5] = TiffLayout::Strip{0, static_cast<uint32_t>(sevens.size()), sevens};
    std::vector<uint32_t> countsPastEnd(34, 0);
    countsPastEnd[5] = 1000000000;
    TiffLayout repeatedCounts = deflated;
    repeatedCounts.moreTables = {TiffLayout::Table{kStripByteCounts, countsPastEnd, false}};
    TiffLayout repeatedCountsFirstPastEnd = deflated;
    repeatedCountsFirstPastEnd.moreTables = {TiffLayout::Table{kStripByteCounts, countsPastEnd, true}};
    TiffLayout noOffsets = deflated;
    noOffsets.offsetEntries = 0;
    TiffLayout noByteCounts = deflated;
    noByteCounts.countEntries = 0;
    TiffLayout countsOfOffsetType = deflated;
    countsOfOffsetType.countType = 13;
    TiffLayout longTables = deflated;
    longTables.offsetEntries = 1000000000;
    longTables.countEntries = 1000000000;
    TiffLayout countPastEnd = base;
    countPastEnd.strips[5] = TiffLayout::Strip{0, 1000000, FloatCells(6 * 300, 7.0f)};
    // All but the last strip take the same bytes, those of the first strip: more than the file
    // has, together, yet each in it.
    TiffLayout sameBytes = base;
    sameBytes.strips[0] = TiffLayout::Strip{0, 7200, FloatCells(6 * 300, 7.0f)};
    std::fill(sameBytes.strips.begin() + 1, sameBytes.strips.end() - 1, TiffLayout::Strip{8, 7200, {}});
    TiffLayout cellsPastEnd = base;
    cellsPastEnd.strips[5] = TiffLayout::Strip{0, 16, FloatCells(6 * 300 - 25, 7.0f)};
    // 64 × 64 cells in 16 tiles, Deflate-compressed, tile 6 of sevens; beside the offsets of tiles
    // the offsets of as many strips, past the end of the file: the later of the two counts.
    TiffLayout tiled;
    tiled.width = 64;
    tiled.height = 64;
    tiled.tileSide = 16;
    tiled.compression = 8;
    tiled.strips.assign(16, TiffLayout::Strip{});
    const std::string tileOfSevens = Deflated(FloatCells(16 * 16, 7.0f));
    tiled.strips[6] = TiffLayout::Strip{0, static_cast<uint32_t>(tileOfSevens.size()), tileOfSevens};
    // 56 × 64 cells in uncompressed tiles, a byte count past the end of the file: GDAL reads a
    // tile of full height where it lies, and one of a single row that the image cuts short; the
    // TIFF library reads one of a last row below others, which the image cuts short, by its byte
    // count.
    TiffLayout uncompressedTiles = tiled;
    uncompressedTiles.height = 56;
    uncompressedTiles.compression = 1;
    uncompressedTiles.strips.assign(16, TiffLayout::Strip{});
    TiffLayout fullTile = uncompressedTiles;
    fullTile.strips[6] = TiffLayout::Strip{0, 1000000, FloatCells(16 * 16, 7.0f)};
    TiffLayout tileCutShort = uncompressedTiles;
    tileCutShort.strips[13] = TiffLayout::Strip{0, 1000000, FloatCells(16 * 16, 7.0f)};
    TiffLayout onlyRowCutShort = uncompressedTiles;
    onlyRowCutShort.height = 8;
    onlyRowCutShort.strips.resize(4);
    onlyRowCutShort.strips[1] = TiffLayout::Strip{0, 1000000, FloatCells(16 * 16, 7.0f)};
    TiffLayout stripOffsetsFirst = tiled;
    stripOffsetsFirst.moreTables = {
        TiffLayout::Table{kStripOffsets, std::vector<uint32_t>(16, 5000000), true}};
    TiffLayout stripOffsetsLater = tiled;
    stripOffsetsLater.moreTables = {
        TiffLayout::Table{kStripOffsets, std::vector<uint32_t>(16, 5000000), false}};

    const std::string rowsClaimed =
        "Its header claims 1,000,001 rows × 1 column of cells in 1,000,001 blocks, ";
    const std::string shortTable =
        ": a table with fewer entries than blocks is read only for up to 1,000,000 blocks.";
    const std::string pastEnd = ", but a block of its data lies past the end of the file, which has ";
    const struct
    {
        const char* name;
        TiffLayout layout;
        /// The refusal's reason; empty where GDAL reads every block.
        std::string reason;
        /// A cell of sevens; none where the file holds no data.
        std::optional<std::pair<uint32_t, uint32_t>> seven;
    } cases[] = {
        {"tables of one entry, 1,000,000 strips", fewest, "", std::pair{0u, 0u}},
        {"tables of one entry, 1,000,001 strips",
         tooMany,
         rowsClaimed + "whose table of offsets holds 1 entry" + shortTable,
         {}},
        {"a table of byte counts of one entry, 1,000,001 strips, in a file that can hold the cells",
         countsShort,
         rowsClaimed + "whose table of byte counts holds 1 entry" + shortTable,
         {}},
        {"tables of one entry, 1,000,001 tiles",
         tiles,
         "Its header claims 16 rows × 16,000,016 columns of cells in 1,000,001 blocks, whose table of "
         "offsets "
         "holds 1 entry" +
             shortTable,
         {}},
        {"a table of offsets without entries",
         noOffsets,
         "Its header claims 200 rows × 300 columns of cells in 34 blocks, whose table of offsets holds no "
         "entry.",
         {}},
        {"a table of byte counts without entries", noByteCounts, "", {}},
        {"a table of byte counts of the type of offsets of directories",
         countsOfOffsetType,
         "Its header claims 200 rows × 300 columns of cells in 34 blocks, whose table of byte counts holds "
         "values "
         "of type 13, which no table of blocks may hold.",
         {}},
        {"tables longer than the strips, past the end of the file", longTables, "", std::pair{30u, 299u}},
        {"byte counts given twice, the second past the end of the file", repeatedCounts, "",
         std::pair{30u, 299u}},
        {"byte counts given twice, the first past the end of the file",
         repeatedCountsFirstPastEnd,
         "Its header claims 200 rows × 300 columns of cells" + pastEnd,
         {}},
        {"uncompressed cells in the file, their byte count past its end", countPastEnd, "",
         std::pair{35u, 0u}},
        {"an uncompressed tile of full height, its byte count past the end of the file", fullTile, "",
         std::pair{16u, 32u}},
        {"an uncompressed tile of the only row, which the image cuts short, its byte count past the end of "
         "the file",
         onlyRowCutShort, "", std::pair{0u, 16u}},
        {"an uncompressed tile of the last row, its byte count past the end of the file",
         tileCutShort,
         "Its header claims 56 rows × 64 columns of cells" + pastEnd,
         {}},
        {"uncompressed strips that take the same bytes of the file", sameBytes, "", std::pair{0u, 0u}},
        {"uncompressed cells past the end of the file, their byte count in it",
         cellsPastEnd,
         "Its header claims 200 rows × 300 columns of cells" + pastEnd,
         {}},
        {"offsets of strips past the end of the file, then offsets of tiles", stripOffsetsFirst, "",
         std::pair{16u, 32u}},
        {"offsets of tiles, then offsets of strips past the end of the file",
         stripOffsetsLater,
         "Its header claims 64 rows × 64 columns of cells" + pastEnd,
         {}},
    };
    int k = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string file = WriteTiff(dir.File("tables" + std::to_string(++k) + ".tif"), c.layout);
        EXPECT_EQ(c.reason.empty(), GdalReadsEveryBlock(file));
        const std::string reason =
            c.reason.empty() || c.reason.back() == '.'
                ? c.reason
                : c.reason + LandweaveLib::MapData::detail::ByteSize(boost::filesystem::file_size(file)) +
                      ".";
        for (const HxRasterMapType storage : {EInMemory, ETiled})
        {
            SCOPED_TRACE(StorageName(storage));
            if (!reason.empty())
            {
                EXPECT_EQ("Cannot load raster map '" + HxFileName(file).GetDisplayName() + "'.\n" + reason,
                          Refusal(file, storage));
                continue;
            }
            HxRasterMap<float> map(HxFileName(file), true, storage);
            if (c.seven)
            {
                EXPECT_EQ(7.0f, map(c.seven->first, c.seven->second));
            }
            EXPECT_TRUE(map.IsNoData(map(map.NRows() - 1, map.NCols() - 1)));
        }
    }
    EXPECT_TRUE(boost::filesystem::is_empty(cache.Path()));
}

namespace
{
// The growth of the process's resident memory to its peak from the moment this is made, in KiB.
// The kernel's high-water mark is set back to what the process holds now first, so that an earlier,
// higher peak hides nothing; where that cannot be done, the growth of the process's peak.
class ResidentPeakGrowth
{
public:
    ResidentPeakGrowth()
    {
        std::ofstream clear("/proc/self/clear_refs");
        clear << "5" << std::flush;
        m_Reset = clear.good();
        m_Before = Peak();
    }
    long KiB() const { return Peak() - m_Before; }

private:
    long Peak() const
    {
        if (!m_Reset)
            return LandweaveTest::PeakResidentKiB();
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("VmHWM:", 0) == 0)
                return std::stol(line.substr(6));
        return 0;
    }

    bool m_Reset = false;
    long m_Before = 0;
};

// AddressSanitizer marks every byte of a new allocation in its shadow, an eighth of its size, whether
// the allocation is used or not: there the room of a map's cells costs that much memory at once.
#if defined(__SANITIZE_ADDRESS__) || defined(LANDWEAVE_SANITIZE)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

// The processor time that this process has used, all its threads together: unlike the time on the
// clock, what others do on a loaded machine does not add to it.
double ProcessorSeconds()
{
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}
} // namespace

TEST_F(RasterHeaderSizeTest, FileThatOnlyTheLibrarysReadRefusesCostsTheRowsReadBeforeTheRefusal)
{
    // GeoTIFFs that the header check passes and the TIFF library refuses only when it reads a
    // block: one strip of 2,147,483,647 rows × 1 column of bytes whose byte count is 0, or missing,
    // which the library estimates from the header; tables of offsets and byte counts of 7 entries
    // for 10 strips, and for 999,999 tiles of 16 × 16, which it reads as far as they go.
    const std::string data = std::string(LANDWEAVE_TEST_DATA_DIR) + "/raster/";
    // The first of them with 134,217,728 rows, whose cells and table of rows fit into the memory of
    // any machine that runs this (1.2 GB), so that the memory check cannot be what refuses them.
    TiffLayout zeroCount;
    zeroCount.width = 1;
    zeroCount.height = 134217728u;
    zeroCount.rowsPerStrip = zeroCount.height;
    zeroCount.bits = 8;
    zeroCount.sampleFormat = 1;
    zeroCount.noData = "0";
    zeroCount.strips = {TiffLayout::Strip{0, 0, std::string(100, '\x07')}};
    const std::string files[] = {
        data + "one-strip-byte-count-zero-2147483647-rows.tif",
        data + "one-strip-no-byte-counts-2147483647-rows.tif",
        data + "short-table-7-entries-10-strips.tif",
        data + "short-table-7-entries-999999-tiles.tif",
        WriteTiff(dir.File("one strip of 134217728 rows, byte count 0.tif"), zeroCount),
    };
    const struct
    {
        const char* name;
        std::function<std::string(const std::string& file)> refusal;
        /// The bytes of a cell in memory; none for the tiled storage.
        std::size_t cellBytes;
    } ways[] = {
        {"bytes in memory", [](const std::string& file) { return Refusal<unsigned char>(file, EInMemory); },
         1},
        {StorageName(EInMemory), [](const std::string& file) { return Refusal(file, EInMemory); }, 4},
        {"bytes tiled", [](const std::string& file) { return Refusal<unsigned char>(file, ETiled); }, 0},
        {StorageName(ETiled), [](const std::string& file) { return Refusal(file, ETiled); }, 0},
    };
    for (const std::string& file : files)
    {
        uint64_t cells = 0;
        {
            LandweaveTest::QuietGdal quiet;
            std::unique_ptr<GDALDataset> dataset(
                GDALDataset::FromHandle(GDALOpen(file.c_str(), GA_ReadOnly)));
            ASSERT_TRUE(dataset);
            cells = static_cast<uint64_t>(dataset->GetRasterXSize()) * dataset->GetRasterYSize();
        }
        for (const auto& way : ways)
        {
            SCOPED_TRACE(file + ", " + way.name);
            const uint64_t shadowKiB = kAddressSanitizer ? cells * way.cellBytes / 8 / 1024 : 0;
            const double start = ProcessorSeconds();
            const ResidentPeakGrowth peak;
            const std::string message = way.refusal(file);
            EXPECT_LT(peak.KiB(), 100 * 1024 + static_cast<long>(shadowKiB));
            EXPECT_LT(ProcessorSeconds() - start, 1.0);
            const std::string words = "Cannot load raster map '" + HxFileName(file).GetDisplayName() + "'.\n";
            EXPECT_EQ(0u, message.find(words)) << message;
            EXPECT_GT(message.size(), words.size()) << "a refusal without a reason";
        }
    }
    EXPECT_TRUE(boost::filesystem::is_empty(cache.Path()));
}

TEST_F(RasterHeaderSizeTest, LoadBoundRefusesLargerMapsBeforeTheyAreMade)
{
    // 2,000 × 2,000 no-data cells of bytes in tiles that the file leaves out: 16 MB as cells of 4
    // bytes.
    const std::string file = dir.File("sparse.tif");
    {
        GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
        const char* options[] = {"TILED=YES", "SPARSE_OK=TRUE", nullptr};
        std::unique_ptr<GDALDataset> dataset(
            driver->Create(file.c_str(), 2000, 2000, 1, GDT_Byte, const_cast<char**>(options)));
        ASSERT_TRUE(dataset);
        const double transform[6] = {0.0, 1.0, 0.0, 2000.0, 0.0, -1.0};
        dataset->SetGeoTransform(const_cast<double*>(transform));
        dataset->GetRasterBand(1)->SetNoDataValue(255.0);
        GDALClose(GDALDataset::ToHandle(dataset.release()));
    }
    const std::string words = "Cannot load raster map '" + HxFileName(file).GetDisplayName() + "'.\n";
    struct Bound
    {
        explicit Bound(std::optional<uint64_t> bytes) { LandweaveLib::MapData::SetLoadBound(bytes); }
        ~Bound() { LandweaveLib::MapData::SetLoadBound(std::nullopt); }
    };
    {
        const Bound bound(uint64_t(10) << 20);
        EXPECT_EQ(words +
                      "Its 2,000 rows × 2,000 columns of cells take 16.0 MB of memory, more than the 10.5 MB "
                      "the bound on loaded maps allows.",
                  Refusal(file, EInMemory));
        EXPECT_EQ(
            words +
                "Its 2,000 rows × 2,000 columns of cells take 16.4 MB in the folder of temporary files '" +
                cache.Path().string() + "', more than the 10.5 MB the bound on loaded maps allows.",
            Refusal(file, ETiled));
        EXPECT_TRUE(boost::filesystem::is_empty(cache.Path()));
        // Cells of bytes take less.
        EXPECT_EQ("", Refusal<unsigned char>(file, EInMemory));
        EXPECT_EQ("", Refusal<unsigned char>(file, ETiled));
    }
    EXPECT_FALSE(LandweaveLib::MapData::LoadBound());
    EXPECT_EQ("", Refusal(file, EInMemory));
    EXPECT_EQ("", Refusal(file, ETiled));

    // One cell in a tile of 2,048 × 2,048 cells of 8 bytes that the file leaves out: the raster
    // library reads the tile whole, into 33.6 MB.
    TiffLayout bigTile;
    bigTile.width = 1;
    bigTile.height = 1;
    bigTile.tileSide = 2048;
    bigTile.bits = 64;
    const std::string tile = WriteTiff(dir.File("big tile.tif"), bigTile);
    const std::string tileWords = "Cannot load raster map '" + HxFileName(tile).GetDisplayName() + "'.\n";
    const std::string block =
        "a block of 2,048 rows × 2,048 columns of cells, which the raster library reads whole, ";
    {
        const Bound bound(uint64_t(16) << 20);
        EXPECT_EQ(tileWords + "Its 1 row × 1 column of cells and " + block +
                      "take 33.6 MB of memory, more than the 16.8 MB the bound on loaded maps allows.",
                  Refusal<double>(tile, EInMemory));
        EXPECT_EQ(tileWords + "A" + block.substr(1) +
                      "takes 33.6 MB of memory, more than the 16.8 MB the bound on loaded maps allows.",
                  Refusal<double>(tile, ETiled));
    }
    for (const HxRasterMapType storage : {EInMemory, ETiled})
    {
        HxRasterMap<double> map(HxFileName(tile), true, storage);
        EXPECT_TRUE(map.IsNoData(map(0, 0)));
    }
}

TEST_F(RasterHeaderSizeTest, MapLargerThanMemoryOrTemporaryFolderIsRefusedBeforeItIsMade)
{
    // 2^20 × 2^20 cells in strips of 64 rows, Deflate-compressed, one strip holding data and the
    // others left out: a sparse file that GDAL reads, of 4.4 TB of cells of 4 bytes.
    const TiffLayout huge = SparseDeflated(1u << 20, 64, 64);
    const std::string file = WriteTiff(dir.File("huge.asc"), huge);
    const std::string display = HxFileName(file).GetDisplayName();
    const std::string cells = "Its 1,048,576 rows × 1,048,576 columns of cells take 4.4 TB ";

    const std::string inMemory = Refusal(file, EInMemory);
    EXPECT_TRUE(std::regex_match(
        inMemory,
        std::regex("Cannot load raster map '.*'\\.\nIts 1,048,576 rows × 1,048,576 "
                   "columns of cells take 4\\.4 TB of memory, more than the "
                   "[0-9.]+ [kMGT]B (the machine has|the process's limit on its (address space|data) "
                   "leaves)\\.")))
        << inMemory;
    EXPECT_EQ(0u, inMemory.find("Cannot load raster map '" + display + "'.\n" + cells));

    const std::string tiled = Refusal(file, ETiled);
    EXPECT_TRUE(
        std::regex_match(tiled, std::regex("Cannot load raster map '.*'\\.\nIts 1,048,576 rows × 1,048,576 "
                                           "columns of cells take 4\\.4 TB in the folder of temporary files "
                                           "'.*', more than the [0-9.]+ [kMGT]?B( bytes)? free there\\.")))
        << tiled;
    EXPECT_NE(std::string::npos, tiled.find("'" + cache.Path().string() + "'"));
    EXPECT_TRUE(boost::filesystem::is_empty(cache.Path()));

    // As an ASCII grid the cells take at least a digit and a separator each: 2.2 TB. A copy of the
    // file as it is takes its own few bytes.
    if (boost::filesystem::space(dir.Path()).available < 2'199'023'255'552u)
    {
        const std::string converted = CopyRefusal(file, dir.File("out/huge.asc"));
        EXPECT_TRUE(std::regex_match(
            converted,
            std::regex("Cannot write file '.*/out/huge\\.asc'\\. A copy of '.*/huge\\.asc' takes at "
                       "least 2\\.2 TB there, more than the [0-9.]+ [kMGT]?B( bytes)? free in '.*'\\.")))
            << converted;
        EXPECT_NE(std::string::npos, converted.find("'" + display + "'"));
        EXPECT_FALSE(boost::filesystem::exists(dir.File("out")));
    }
    EXPECT_EQ("", CopyRefusal(file, dir.File("copy/huge.tif")));
    EXPECT_EQ(boost::filesystem::file_size(file), boost::filesystem::file_size(dir.File("copy/huge.tif")));

    try
    {
        LandweaveLib::MapData::HxInMemoryRasterMapData<float> data{HxFileName(file)};
        ADD_FAILURE() << "a map larger than the machine's memory was made";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_EQ("Cannot read data from file '" + display + "'.", std::string(e.what()));
    }
}

#ifdef LANDWEAVE_ADDRESS_SPACE_LIMITS
TEST_F(RasterHeaderSizeTest, MapLargerThanTheProcessMayMapIsRefusedInMemory)
{
    // 20,000 × 20,000 cells, sparse and compressed: 1.6 GB in memory as cells of 4 bytes.
    const TiffLayout big = SparseDeflated(20000, 16, 8);
    const std::string file = WriteTiff(dir.File("big.tif"), big);
    std::string message;
    {
        LandweaveTest::AddressSpaceLimit limit(200u << 20);
        ASSERT_TRUE(limit.Active());
        message = Refusal(file, EInMemory);
    }
    EXPECT_TRUE(std::regex_match(
        message, std::regex("Cannot load raster map '.*'\\.\nIts 20,000 rows × 20,000 columns "
                            "of cells take 1\\.6 GB of memory, more than the [0-9.]+ "
                            "MB the process's limit on its address space leaves\\.")))
        << message;

    // 28,927 × 16,131 no-data cells in one strip that the file leaves out, in 260 bytes, as GDAL
    // writes a map of which no cell was set: 1.9 GB in memory, refused as such at once.
    TiffLayout empty;
    empty.padTo = 260;
    const std::string emptyFile = WriteTiff(dir.File("empty.tif"), empty);
    const long peakBefore = LandweaveTest::PeakResidentKiB();
    {
        LandweaveTest::AddressSpaceLimit limit(100u << 20);
        ASSERT_TRUE(limit.Active());
        message = Refusal(emptyFile, EInMemory);
    }
    EXPECT_LT(LandweaveTest::PeakResidentKiB() - peakBefore, 100 * 1024);
    EXPECT_TRUE(std::regex_match(
        message, std::regex("Cannot load raster map '.*'\\.\nIts 28,927 rows × 16,131 columns "
                            "of cells take 1\\.9 GB of memory, more than the [0-9.]+ "
                            "MB the process's limit on its address space leaves\\.")))
        << message;
    // Its copy as a GeoTIFF is the file as it is.
    EXPECT_EQ("", CopyRefusal(emptyFile, dir.File("copy/empty.tif")));
    EXPECT_EQ(260u, boost::filesystem::file_size(dir.File("copy/empty.tif")));
}
#endif

} // namespace HxRasterHeaderSizeTests
