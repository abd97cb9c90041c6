/*
 * Makes small raster files for tests and reads them back through GDAL. GeoTIFF, converted and
 * netCDF files come from drivers looked up by name, so RasterFileTest::SetUp must have run first;
 * the Arc/Info grid is assembled in memory by BigEndianBytes and saved as five files whose offsets
 * and sizes must agree. The makers return a path even after a failure, which they report through
 * non-fatal expectations. ReadBand gives the tests a plain copy of band 1 that outlives the
 * dataset.
 */
#include "HxRasterFileFixtures.h"
#include "LandweaveLib/HxSupportedDrivers.h"

#include <boost/filesystem/operations.hpp>
#include <cpl_conv.h>
#include <gdal_priv.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cstring>
#include <fstream>

namespace LandweaveTest
{

namespace
{
namespace fs = boost::filesystem;
using LandweaveLib::MapData::HxSupportedDrivers;

// Fixtures are made without ".aux.xml" files, so a test sees only what the format itself holds.
class NoAuxiliaryFiles
{
public:
    // The option holds for the calling thread only, and passing nullptr clears it again. The guard
    // must outlive GDALClose, since a dataset may write its side file on closing; the makers
    // therefore declare it first.
    NoAuxiliaryFiles() { CPLSetThreadLocalConfigOption("GDAL_PAM_ENABLED", "NO"); }
    ~NoAuxiliaryFiles() { CPLSetThreadLocalConfigOption("GDAL_PAM_ENABLED", nullptr); }
};

// Big-endian bytes, as Arc/Info binary grids store every number.
class BigEndianBytes
{
public:
    void Int32(int32_t value)
    {
        const uint32_t bits = static_cast<uint32_t>(value);
        // The highest byte goes first whatever the host's byte order: 256 becomes 00 00 01 00.
        for (int shift = 24; shift >= 0; shift -= 8)
            m_Bytes.push_back(static_cast<char>((bits >> shift) & 0xFF));
    }
    void Int16(int value)
    {
        m_Bytes.push_back(static_cast<char>((value >> 8) & 0xFF));
        m_Bytes.push_back(static_cast<char>(value & 0xFF));
    }
    void Float(float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        Int32(static_cast<int32_t>(bits));
    }
    void Double(double value)
    {
        uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        // The high word must come first to keep all eight bytes big-endian: 1.0 becomes 3F F0
        // followed by six zero bytes.
        Int32(static_cast<int32_t>(bits >> 32));
        Int32(static_cast<int32_t>(bits & 0xFFFFFFFFu));
    }
    // The size is an absolute offset from the start, not a count of bytes to add. Bytes already
    // written are never cut off when they reach beyond it.
    void PadTo(std::size_t size) { m_Bytes.resize(std::max(size, m_Bytes.size()), '\0'); }
    void Raw(const char* bytes, std::size_t count) { m_Bytes.append(bytes, count); }
    void Append(const BigEndianBytes& other) { m_Bytes += other.m_Bytes; }
    std::size_t Size() const { return m_Bytes.size(); }
    void Save(const std::string& path) const
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(m_Bytes.data(), static_cast<std::streamsize>(m_Bytes.size()));
    }

private:
    std::string m_Bytes;
};
} // namespace

void RasterFileTest::SetUp()
{
    HxSupportedDrivers::Init();
}

void RasterFileTest::TearDown()
{
    HxSupportedDrivers::Destroy();
}

std::string MakeGeoTiff(const std::string& path, const BandSpec& fixture)
{
    NoAuxiliaryFiles noAux;
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
    CPLStringList options;
    for (const std::string& option : fixture.options)
        options.AddString(option.c_str());
    GDALDataset* dataset =
        driver->Create(path.c_str(), fixture.cols, fixture.rows, 1, fixture.type, options.List());
    // ASSERT_NE returns without a value and cannot be used in a function that returns a string,
    // hence the expectation with a separate return.
    EXPECT_NE(nullptr, dataset) << path;
    if (!dataset)
        return path;
    if (fixture.transform)
    {
        std::array<double, 6> transform = *fixture.transform;
        dataset->SetGeoTransform(transform.data());
    }
    GDALRasterBand* band = dataset->GetRasterBand(1);
    if (fixture.noData)
        band->SetNoDataValue(*fixture.noData);
    if (!fixture.values.empty())
    {
        EXPECT_EQ(static_cast<std::size_t>(fixture.rows) * fixture.cols, fixture.values.size());
        // RasterIO takes a non-const buffer even for writing, so the fixture's cells are copied.
        // With no cells given, nothing is written to the band.
        std::vector<double> values = fixture.values;
        EXPECT_EQ(CE_None, band->RasterIO(GF_Write, 0, 0, fixture.cols, fixture.rows, values.data(), fixture.cols,
                                          fixture.rows, GDT_Float64, 0, 0, nullptr));
    }
    // Only minimum and maximum come from the fixture; mean and standard deviation are stored as 0.
    if (fixture.statistics)
        band->SetStatistics(fixture.statistics->first, fixture.statistics->second, 0.0, 0.0);
    if (fixture.scale)
        band->SetScale(*fixture.scale);
    if (fixture.offset)
        band->SetOffset(*fixture.offset);
    // Closing flushes the cells and properties, so the file is complete only from here on.
    GDALClose(GDALDataset::ToHandle(dataset));
    return path;
}

std::string ConvertRaster(const std::string& source, const std::string& driverName, const std::string& path)
{
    NoAuxiliaryFiles noAux;
    GDALDataset* input = GDALDataset::FromHandle(GDALOpen(source.c_str(), GA_ReadOnly));
    EXPECT_NE(nullptr, input) << source;
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName(driverName.c_str());
    // A source that did not open or an unknown driver gives nullptr here, which the next
    // expectation reports. FALSE turns strict copying off, so a driver may store an approximation
    // where its format cannot hold everything.
    GDALDataset* output =
        input && driver ? driver->CreateCopy(path.c_str(), input, FALSE, nullptr, nullptr, nullptr) : nullptr;
    EXPECT_NE(nullptr, output) << path;
    if (output)
        GDALClose(GDALDataset::ToHandle(output));
    if (input)
        GDALClose(GDALDataset::ToHandle(input));
    return path;
}

std::string MakeArcInfoGrid(const std::string& folder, int rows, int cols, double xll, double yll,
                            double cellSize, const std::vector<double>& values, bool floating)
{
    constexpr int kBlock = 4;
    EXPECT_TRUE(rows <= kBlock && cols <= kBlock) << "one block holds the whole grid";
    fs::create_directories(folder);
    const fs::path base(folder);

    BigEndianBytes header;
    // Eight bytes are the seven characters and their terminating zero.
    header.Raw("GRID1.2", 8);
    header.PadTo(16);
    header.Int32(floating ? 2 : 1); // cell type
    header.Int32(1);                // blocks stored uncompressed
    // The two words before end at byte 24; the padding moves the cell size to its fixed place at
    // 256.
    header.PadTo(256);
    header.Double(cellSize);
    header.Double(cellSize);
    header.PadTo(288);
    header.Int32(1); // blocks per tile row
    header.Int32(1); // blocks per tile column
    header.Int32(kBlock);
    header.Int32(0);
    header.Int32(kBlock);
    // Five words from 288 already end at 308, so this adds nothing but pins the header's length.
    header.PadTo(308);
    header.Save((base / "hdr.adf").string());

    // Lower left corner, then upper right: with xll 100, three columns and cells of 10, the right
    // edge is 130.
    BigEndianBytes bounds;
    bounds.Double(xll);
    bounds.Double(yll);
    bounds.Double(xll + cols * cellSize);
    bounds.Double(yll + rows * cellSize);
    bounds.Save((base / "dblbnd.adf").string());

    // The values must not be empty, as the iterators are dereferenced at once.
    const double minimum = *std::min_element(values.begin(), values.end());
    const double maximum = *std::max_element(values.begin(), values.end());
    BigEndianBytes statistics;
    statistics.Double(minimum);
    statistics.Double(maximum);
    // The mean is just the midpoint of the extremes and the deviation a constant; neither is
    // computed from the cells.
    statistics.Double((minimum + maximum) / 2);
    statistics.Double(1.0);
    statistics.Save((base / "sta.adf").string());

    // One block of 4 × 4 cells after a 100-byte header; cells beyond the grid hold no-data.
    BigEndianBytes block;
    for (int r = 0; r < kBlock; ++r)
    {
        for (int c = 0; c < kBlock; ++c)
        {
            const bool inside = r < rows && c < cols;
            // The source index steps by the grid's columns, not the block's: in a grid of three
            // columns, cell (1, 0) is values[3].
            const double value = inside ? values[static_cast<std::size_t>(r) * cols + c] : 0.0;
            if (floating)
                block.Float(inside ? static_cast<float>(value) : -FLT_MAX);
            else
                block.Int32(inside ? static_cast<int32_t>(value) : -INT_MAX);
        }
    }
    BigEndianBytes data;
    data.Int32(9994);
    data.PadTo(100);
    // The size counts 16-bit words: 16 cells of 4 bytes are 64 bytes, so 32 is stored. The cells
    // follow directly at byte 102.
    data.Int16(static_cast<int>(block.Size() / 2));
    data.PadTo(102);
    data.Append(block);
    data.Save((base / "w001001.adf").string());

    BigEndianBytes index;
    // The explicit length is needed because the bytes contain zeros, which would end a C string.
    index.Raw("\x00\x00\x27\x0A\xFF\xFF", 6);
    index.PadTo(24);
    index.Int32((100 + 8) / 2); // file length in 16-bit words
    index.PadTo(100);
    // Word 50 is byte 100 of the data file, where the block's size field stands, not its first
    // cell at 102.
    index.Int32(100 / 2);                                // block offset in words
    index.Int32(static_cast<int32_t>(block.Size() / 2)); // block size in words
    index.Save((base / "w001001x.adf").string());

    return (base / "hdr.adf").string();
}

std::string MakeNetCdfWithoutBands(const std::string& path)
{
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("netCDF");
    GDALDataset* dataset = driver->CreateMultiDimensional(path.c_str(), nullptr, nullptr);
    EXPECT_NE(nullptr, dataset);
    if (!dataset)
        return path;
    {
        // The inner scope releases the group and dimension handles before the dataset is closed.
        auto root = dataset->GetRootGroup();
        auto y = root->CreateDimension("y", "", "", 4);
        auto x = root->CreateDimension("x", "", "", 3);
        // Swapping the dimensions gives shapes 4 × 3 and 3 × 4.
        EXPECT_TRUE(root->CreateMDArray("a", {y, x}, GDALExtendedDataType::Create(GDT_Byte)));
        EXPECT_TRUE(root->CreateMDArray("b", {x, y}, GDALExtendedDataType::Create(GDT_Int16)));
    }
    GDALClose(GDALDataset::ToHandle(dataset));
    return path;
}

bool HasDriver(const char* driverName)
{
    return GetGDALDriverManager()->GetDriverByName(driverName) != nullptr;
}

BandContents ReadBand(const std::string& path)
{
    BandContents contents;
    // Only the opening is silenced, so a file that cannot be opened just leaves `opened` false,
    // while errors from reading its cells still show.
    CPLPushErrorHandler(CPLQuietErrorHandler);
    GDALDataset* dataset = GDALDataset::FromHandle(GDALOpen(path.c_str(), GA_ReadOnly));
    CPLPopErrorHandler();
    // A container of sub-datasets opens but has no band; it must still be closed.
    if (!dataset || dataset->GetRasterCount() < 1)
    {
        if (dataset)
            GDALClose(GDALDataset::ToHandle(dataset));
        return contents;
    }
    contents.opened = true;
    GDALRasterBand* band = dataset->GetRasterBand(1);
    contents.type = band->GetRasterDataType();
    contents.rows = dataset->GetRasterYSize();
    contents.cols = dataset->GetRasterXSize();
    contents.values.resize(static_cast<std::size_t>(contents.rows) * contents.cols);
    EXPECT_EQ(CE_None, band->RasterIO(GF_Read, 0, 0, contents.cols, contents.rows, contents.values.data(),
                                      contents.cols, contents.rows, GDT_Float64, 0, 0, nullptr));
    int hasNoData = 0;
    // The call returns a number even where the band has no no-data value, so `noData` counts only
    // when `hasNoData` is true.
    contents.noData = band->GetNoDataValue(&hasNoData);
    contents.hasNoData = hasNoData != 0;
    contents.hasTransform = dataset->GetGeoTransform(contents.transform.data()) == CE_None;
    GDALClose(GDALDataset::ToHandle(dataset));
    return contents;
}

std::vector<std::string> FolderNames(const std::string& folder)
{
    std::vector<std::string> names;
    boost::system::error_code ec;
    // With the error code a missing folder yields an empty list instead of an exception, and an
    // error while stepping ends the loop.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    // Directory iteration has no defined order, so sorting lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace LandweaveTest
