#include "Gdal/HxRasterFileRead.h"
#include "Gdal/HxGdalDataset.h"
#include "Gdal/HxGdalErrors.h"
#include "Gdal/HxTiffBlocks.h"
#include "LandweaveLib/HxFileName.h"
#include "LandweaveLib/HxRasterMapData.h"
#include "LandweaveLib/HxSupportedDrivers.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <string>

namespace LandweaveLib::MapData
{

namespace
{
// Reads a file byte by byte through a buffer of its own, counting the bytes taken.
class HxByteReader
{
public:
    explicit HxByteReader(const std::string& path) : m_In(path, std::ios::binary) {}

    bool IsOpen() const { return m_In.is_open(); }
    /// The next byte, or -1 at the end.
    int Peek()
    {
        if (m_Next == m_End && !Fill())
            return -1;
        return static_cast<unsigned char>(m_Buffer[m_Next]);
    }
    void Skip()
    {
        ++m_Next;
        ++m_Offset;
    }
    uint64_t Offset() const { return m_Offset; }
    /// The size of the whole file; -1 when it cannot be told.
    int64_t Size()
    {
        const std::streampos here = m_In.tellg();
        m_In.seekg(0, std::ios::end);
        const std::streampos size = m_In.tellg();
        m_In.seekg(here);
        return static_cast<int64_t>(size);
    }

private:
    bool Fill()
    {
        if (!m_In)
            return false;
        m_In.read(m_Buffer, sizeof m_Buffer);
        m_Next = 0;
        m_End = static_cast<std::size_t>(m_In.gcount());
        return m_End > 0;
    }

    std::ifstream m_In;
    char m_Buffer[16384];
    std::size_t m_Next = 0;
    std::size_t m_End = 0;
    uint64_t m_Offset = 0;
};

bool IsLineEnd(int c)
{
    return c == '\n' || c == '\r';
}

bool IsSeparator(int c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

bool IsLetter(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool EqualsIgnoringCase(const std::string& text, std::size_t from, const char* word)
{
    const std::size_t length = std::strlen(word);
    if (text.size() - from != length)
        return false;
    for (std::size_t i = 0; i < length; ++i)
    {
        if (std::tolower(static_cast<unsigned char>(text[from + i])) != word[i])
            return false;
    }
    return true;
}

// The number form of an ASCII grid's values as its driver reads them: a sign, digits with a point or
// a comma as the decimal mark, an exponent; or "nan", "inf" and "infinity" in any letter case, as
// the driver writes cells that hold them.
bool IsGridNumber(const std::string& text)
{
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    if (EqualsIgnoringCase(text, i, "nan") || EqualsIgnoringCase(text, i, "inf") ||
        EqualsIgnoringCase(text, i, "infinity"))
        return true;
    bool digits = false;
    while (i < text.size() && IsDigit(text[i]))
    {
        ++i;
        digits = true;
    }
    if (i < text.size() && (text[i] == '.' || text[i] == ','))
    {
        ++i;
        while (i < text.size() && IsDigit(text[i]))
        {
            ++i;
            digits = true;
        }
    }
    if (!digits)
        return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E'))
    {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        if (i == text.size() || !IsDigit(text[i]))
            return false;
        while (i < text.size() && IsDigit(text[i]))
            ++i;
    }
    return i == text.size();
}

// Moves the reader past the next line end (a CR LF pair counts as one).
void SkipLine(HxByteReader& reader)
{
    int c = reader.Peek();
    while (c >= 0 && !IsLineEnd(c))
    {
        reader.Skip();
        c = reader.Peek();
    }
    reader.Skip();
    if (c == '\r' && reader.Peek() == '\n')
        reader.Skip();
}

// The ASCII grid's cells begin where its driver finds them: on the first line whose first
// character, or else whose second, is neither a letter nor a line end. Header lines begin with two
// letters. Answers false when there is no such line.
bool FindAsciiGridData(HxByteReader& reader)
{
    for (;;)
    {
        const int first = reader.Peek();
        if (first < 0)
            return false;
        if (IsLineEnd(first))
        {
            reader.Skip();
            continue;
        }
        if (!IsLetter(first))
            return true;
        reader.Skip();
        const int second = reader.Peek();
        if (second >= 0 && !IsLetter(second) && !IsLineEnd(second))
            return true;
        SkipLine(reader);
    }
}

// Whether every value from the reader's position to the end of the first line that holds one is a
// number; false when there is no value at all.
bool FirstDataLineHoldsNumbers(HxByteReader& reader)
{
    // No number of the form is longer; a longer value is no number.
    constexpr std::size_t kLongestValue = 512;
    bool any = false;
    for (;;)
    {
        int c = reader.Peek();
        while (IsSeparator(c))
        {
            reader.Skip();
            c = reader.Peek();
        }
        if (c < 0 || IsLineEnd(c))
        {
            if (any || c < 0)
                return any;
            reader.Skip();
            continue;
        }
        std::string value;
        while (c >= 0 && !IsSeparator(c) && !IsLineEnd(c))
        {
            if (value.size() == kLongestValue)
                return false;
            value += static_cast<char>(c);
            reader.Skip();
            c = reader.Peek();
        }
        if (!IsGridNumber(value))
            return false;
        any = true;
    }
}

// "2,147,483,647".
std::string GroupedDigits(uint64_t number)
{
    std::string digits = std::to_string(number);
    for (std::size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, ",");
    return digits;
}

bool AsciiGridCanHoldCells(const std::string& path, uint32_t nRows, uint32_t nCols)
{
    HxByteReader reader(path);
    if (!reader.IsOpen())
        return false;
    const int64_t size = reader.Size();
    if (size < 0 || !FindAsciiGridData(reader))
        return false;
    // Every value takes at least one character and one separator, but the last one.
    const uint64_t cells = static_cast<uint64_t>(nRows) * nCols;
    const uint64_t data = static_cast<uint64_t>(size) - reader.Offset();
    if (cells > 0 && data < 2 * cells - 1)
        return false;
    return FirstDataLineHoldsNumbers(reader);
}

// Why the blocks of a GeoTIFF cannot hold the cells of band 1; empty when they can. Its tables of
// blocks are judged first, in every file, as the TIFF library judges them when the first block is
// read: a table that it refuses is refused here, whatever the file's size. The file's size bounds
// what its blocks hold: the common file, which can hold every cell as it stores them, costs a look
// at its size and its directory and nothing more. A smaller one has its blocks visited, in time
// bounded by its size. A block that the file leaves out holds no-data cells, as the driver reads
// it; a block of data that lies past the end of the file is damage. Where the uncompressed blocks
// with data need more bytes than the file has, that is told of it: it says how much is missing.
// Blocks that lie in the file are read, though they take the same bytes.
std::string GeoTiffMissingCells(GDALDataset& dataset, uint32_t nRows, uint32_t nCols)
{
    GDALRasterBand& band = *dataset.GetRasterBand(1);
    VSIStatBufL stat;
    if (VSIStatL(dataset.GetDescription(), &stat) != 0 || stat.st_size < 0)
        return {};
    // Cells of fewer bits than their data type (NBITS) are stored packed.
    const char* packed = band.GetMetadataItem("NBITS", "IMAGE_STRUCTURE");
    const int bits = packed ? std::atoi(packed) : GDALGetDataTypeSizeBits(band.GetRasterDataType());
    const uint64_t fileBytes = static_cast<uint64_t>(stat.st_size);
    const double cellBytes = static_cast<double>(nRows) * nCols * std::max(bits, 1) / 8.0;
    const bool fileHoldsCells = static_cast<double>(fileBytes) >= cellBytes;
    const std::optional<detail::HxTiffBlocks> blocks =
        detail::ReadTiffBlocks(dataset.GetDescription(), fileBytes, !fileHoldsCells);
    if (!blocks || blocks->m_Rows != nRows || blocks->m_Cols != nCols)
        return {};
    const std::string claimed = "Its header claims " + detail::CellsOfSize(nRows, nCols);
    const std::string fileHas = "the file has " + detail::ByteSize(fileBytes) + ".";
    using Fault = detail::HxTiffBlocks::TableFault;
    if (blocks->m_TableFault != Fault::None)
    {
        const std::string table = claimed + " in " + GroupedDigits(blocks->m_Claimed) +
                                  (blocks->m_Claimed == 1 ? " block" : " blocks") + ", whose table of " +
                                  blocks->m_Table;
        if (blocks->m_TableFault == Fault::BeyondEnd)
            return table + " takes " + detail::ByteSize(blocks->m_TableBytes) + ", but " + fileHas;
        if (blocks->m_TableFault == Fault::NoEntries)
            return table + " holds no entry.";
        if (blocks->m_TableFault == Fault::Type)
            return table + " holds values of type " + std::to_string(blocks->m_TableType) +
                   ", which no table of blocks may hold.";
        return table + " holds " + GroupedDigits(blocks->m_TableEntries) +
               (blocks->m_TableEntries == 1 ? " entry" : " entries") +
               ": a table with fewer entries than blocks is read only for up to " +
               GroupedDigits(detail::HxTiffBlocks::kMostBlocksOfShortTable) + " blocks.";
    }
    if (!blocks->m_Visited || !blocks->m_BlockBeyondEnd)
        return {};
    if (blocks->m_StoredBytes && *blocks->m_StoredBytes > static_cast<double>(fileBytes))
        return claimed + ", of which those in blocks with data take " +
               detail::ByteSize(static_cast<uint64_t>(std::min(
                   *blocks->m_StoredBytes, static_cast<double>(std::numeric_limits<uint64_t>::max())))) +
               " as they are stored, but " + fileHas;
    return claimed + ", but a block of its data lies past the end of the file, which has " +
           detail::ByteSize(fileBytes) + ".";
}
} // namespace

namespace detail
{
std::string MissingCells(GDALDataset& dataset, uint32_t nRows, uint32_t nCols)
{
    GDALDriver* driver = dataset.GetDriver();
    if (driver == nullptr || dataset.GetRasterCount() < 1)
        return {};
    if (EQUAL(driver->GetDescription(), "AAIGrid"))
        return AsciiGridCanHoldCells(dataset.GetDescription(), nRows, nCols)
                   ? std::string()
                   : "Its data holds fewer cells than its header claims, or values that are no numbers.";
    if (EQUAL(driver->GetDescription(), "GTiff"))
        return GeoTiffMissingCells(dataset, nRows, nCols);
    return {};
}

std::string ByteSize(uint64_t bytes)
{
    static const char* const units[] = {"kB", "MB", "GB", "TB", "PB", "EB"};
    if (bytes < 1000)
        return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    double size = static_cast<double>(bytes) / 1000.0;
    std::size_t unit = 0;
    while (size >= 999.95 && unit + 1 < std::size(units))
    {
        size /= 1000.0;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", size, units[unit]);
    return text;
}

std::string CellsOfSize(uint32_t nRows, uint32_t nCols)
{
    return GroupedDigits(nRows) + (nRows == 1 ? " row × " : " rows × ") + GroupedDigits(nCols) +
           (nCols == 1 ? " column of cells" : " columns of cells");
}
} // namespace detail

namespace
{
// Fails a load for a reason of the system's own, kept as GDAL's last error on this thread, where the
// caller takes the reasons of GDAL's own failures.
std::nullptr_t Refuse(const char* reason)
{
    CPLError(CE_Failure, CPLE_AppDefined, "%s", reason);
    return nullptr;
}
} // namespace

template <class T>
GDALDataset* HxRasterMapData<T>::LoadFile(const File::HxFileName& fileName, bool& minMaxKnown)
{
    detail::HxDatasetPtr dataset(HxGDALOpen(fileName, GA_ReadOnly));
    // Names that are no local file reach no driver, which would have given the reason.
    if (!dataset && fileName.IsNoFile())
        return Refuse("No file is named.");
    if (!dataset)
        return detail::GdalFailure().empty() ? Refuse("It cannot be opened as a raster file.") : nullptr;
    // A dataset without bands has nothing to read; it fails like a file that cannot be opened.
    if (dataset->GetRasterCount() < 1)
        return Refuse("It has no raster band.");

    const uint32_t nRows = static_cast<uint32_t>(dataset->GetRasterYSize());
    const uint32_t nCols = static_cast<uint32_t>(dataset->GetRasterXSize());

    double transform[6];
    if (dataset->GetGeoTransform(transform) != CE_None)
        return Refuse("It has no georeferencing.");
    const double cellSize = std::fabs(transform[1]);
    if (!detail::HasNorthUpSquareCells(transform))
        return Refuse("Its cells are not square with north up.");

    m_NRows = nRows;
    m_NCols = nCols;
    m_ExtentInfo = HxExtentInfo(transform[0], transform[3] - nRows * cellSize,
                                transform[0] + nCols * cellSize, transform[3], cellSize);

    GDALRasterBand* band = dataset->GetRasterBand(1);
    int hasNoDataValue = 0;
    const double noDataValue = band->GetNoDataValue(&hasNoDataValue);
    m_HasNoDataValue = hasNoDataValue != 0;
    m_NoDataValue = ConvertCellValue<T>(noDataValue);

    minMaxKnown = false;
    int valid = 0;
    m_MinValue = ConvertCellValue<T>(band->GetMinimum(&valid));
    if (!valid)
        return dataset.release();
    m_MaxValue = ConvertCellValue<T>(band->GetMaximum(&valid));
    if (!valid)
        return dataset.release();
    // Statistics that include the no-data value were taken over no-data cells too.
    minMaxKnown = !(m_HasNoDataValue && (m_MinValue == m_NoDataValue || m_MaxValue == m_NoDataValue));
    return dataset.release();
}

template GDALDataset* HxRasterMapData<unsigned char>::LoadFile(const File::HxFileName&, bool&);
template GDALDataset* HxRasterMapData<short>::LoadFile(const File::HxFileName&, bool&);
template GDALDataset* HxRasterMapData<unsigned short>::LoadFile(const File::HxFileName&, bool&);
template GDALDataset* HxRasterMapData<int>::LoadFile(const File::HxFileName&, bool&);
template GDALDataset* HxRasterMapData<unsigned int>::LoadFile(const File::HxFileName&, bool&);
template GDALDataset* HxRasterMapData<float>::LoadFile(const File::HxFileName&, bool&);
template GDALDataset* HxRasterMapData<double>::LoadFile(const File::HxFileName&, bool&);

} // namespace LandweaveLib::MapData
