#include "LandweaveLib/HxFileName.h"
#include "LandweaveLib/HxRasterMapData.h"
#include "LandweaveLib/HxSupportedDrivers.h"
#include "Gdal/HxGdalDataset.h"
#include "Gdal/HxGdalErrors.h"

#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <fstream>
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
} // namespace

namespace detail
{
bool FileCanHoldCells(GDALDataset& dataset, uint32_t nRows, uint32_t nCols)
{
    GDALDriver* driver = dataset.GetDriver();
    if (driver == nullptr || !EQUAL(driver->GetDescription(), "AAIGrid"))
        return true;
    return AsciiGridCanHoldCells(dataset.GetDescription(), nRows, nCols);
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
