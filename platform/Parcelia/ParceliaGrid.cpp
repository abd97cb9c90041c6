#include "ParceliaGrid.h"

#include "ParceliaError.h"
#include "ParceliaFile.h"
#include "ParceliaText.h"
#include "ParceliaWorkers.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace ParceliaProgram
{

namespace
{

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

/// The word of non-blanks that starts at the first non-blank from `p` on, before `end` (empty when
/// only blanks are left); `p` ends past it.
inline std::string_view NextWord(const char*& p, const char* end)
{
    while (p < end && IsSpace(*p))
        ++p;
    const char* const word = p;
    while (p < end && !IsSpace(*p))
        ++p;
    return std::string_view(word, static_cast<std::size_t>(p - word));
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

[[noreturn]] void Malformed(const std::string& name, const std::string& what)
{
    throw ParceliaError(BadInput, name + ": " + what);
}

bool StartsNumber(char c)
{
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
}

std::string HeaderText(const GridHeader& header)
{
    std::string text;
    text += "ncols " + std::to_string(header.cols) + "\n";
    text += "nrows " + std::to_string(header.rows) + "\n";
    text += std::string(header.xCentre ? "xllcenter " : "xllcorner ") + header.xllText + "\n";
    text += std::string(header.yCentre ? "yllcenter " : "yllcorner ") + header.yllText + "\n";
    text += "cellsize " + header.cellsizeText + "\n";
    if (header.hasNoData)
        text += "NODATA_value " + header.noDataText + "\n";
    return text;
}

/// How much text a written grid gathers before it goes to the file: little enough that the buffer
/// stays with the memory the process has, instead of fresh memory for every map.
constexpr std::size_t WriteChunk = std::size_t(1) << 16;

template <typename Cells, typename Format>
void WriteCells(const std::filesystem::path& path, const GridHeader& header, const Cells& cells, Format format)
{
    if (cells.size() != header.Cells())
        throw ParceliaError(InternalError, "A map for '" + path.filename().string() + "' has " +
                                               std::to_string(cells.size()) + " cells instead of " +
                                               std::to_string(header.Cells()) + ".");
    ReplacementFile file(path);
    file.Write(HeaderText(header));
    std::string buffer;
    buffer.reserve(2 * WriteChunk);
    const std::size_t cols = static_cast<std::size_t>(header.cols);
    for (std::size_t row = 0; row < static_cast<std::size_t>(header.rows); ++row)
    {
        for (std::size_t col = 0; col < cols; ++col)
        {
            if (col > 0)
                buffer += ' ';
            format(cells[row * cols + col], buffer);
        }
        buffer += '\n';
        if (buffer.size() > WriteChunk)
        {
            file.Write(buffer);
            buffer.clear();
        }
    }
    file.Write(buffer);
    file.Commit();
}

void AppendNoData(const GridHeader& header, std::string& buffer)
{
    if (!header.hasNoData)
        throw ParceliaError(InternalError,
                            "A result map holds no-data cells but its header has no NODATA_value.");
    buffer += header.noDataText;
}

} // namespace

Grid ReadGrid(const std::filesystem::path& path, const std::string& displayName)
{
    InputFileReader reader;
    Grid grid;
    ReadGrid(reader, path, displayName, grid);
    return grid;
}

Grid ParseGrid(std::string_view text, const std::string& displayName)
{
    Grid grid;
    ParseGrid(text, displayName, grid);
    return grid;
}

void ReadGrid(InputFileReader& reader, const std::filesystem::path& path, const std::string& displayName,
              Grid& grid)
{
    ParseGrid(reader.Read(path, displayName), displayName, grid);
}

void ReadGrid(InputFileReader& reader, const std::filesystem::path& path, const std::string& displayName,
              Grid& grid, Workers& workers)
{
    ParseGrid(reader.Read(path, displayName), displayName, grid, workers);
}

namespace
{

/// Reads the header of `text` into `grid` and checks that the rest can hold its values; the values
/// start at the place returned.
const char* ParseHeader(std::string_view text, const std::string& name, Grid& grid)
{
    grid.header = GridHeader();
    grid.values.clear();
    GridHeader& header = grid.header;
    bool haveCols = false, haveRows = false, haveX = false, haveY = false, haveCellsize = false;

    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* p = begin;
    // Header lines: a key and one value each, until the first line that starts with a number.
    while (true)
    {
        while (p < end && IsSpace(*p))
            ++p;
        if (p == end || StartsNumber(*p))
            break;
        const char* keyEnd = p;
        while (keyEnd < end && !IsSpace(*keyEnd))
            ++keyEnd;
        const std::string key(p, keyEnd);
        const std::string lowerKey = Lower(key);
        // The data may begin with a word that the number reader takes ("nan", "inf"): exactly
        // those words start the data, so a key that only begins like one ("information") is a key.
        double firstValue = 0;
        if (ParseDouble(key, firstValue))
            break;
        const char* lineEnd = keyEnd;
        while (lineEnd < end && *lineEnd != '\r' && *lineEnd != '\n')
            ++lineEnd;
        std::string value(keyEnd, lineEnd);
        value.erase(0, value.find_first_not_of(" \t"));
        value.erase(value.find_last_not_of(" \t") + 1);
        p = lineEnd;

        const std::string& lower = lowerKey;
        auto once = [&](bool& seen)
        {
            if (seen)
                Malformed(name, "the header gives " + lower + " twice.");
            seen = true;
        };
        auto number = [&]()
        {
            double result = 0;
            if (!ParseDouble(value, result) || !std::isfinite(result))
                Malformed(name, "the header line " + Quoted(key + " " + value) + " needs a finite number.");
            return result;
        };
        auto count = [&]()
        {
            int result = 0;
            if (!ParseInt(value, result) || result <= 0)
                Malformed(name,
                          "the header line " + Quoted(key + " " + value) + " needs a whole number above 0.");
            return result;
        };
        if (lower == "ncols")
        {
            once(haveCols);
            header.cols = count();
        }
        else if (lower == "nrows")
        {
            once(haveRows);
            header.rows = count();
        }
        else if (lower == "xllcorner" || lower == "xllcenter")
        {
            once(haveX);
            header.xCentre = lower == "xllcenter";
            header.xll = number();
            header.xllText = value;
        }
        else if (lower == "yllcorner" || lower == "yllcenter")
        {
            once(haveY);
            header.yCentre = lower == "yllcenter";
            header.yll = number();
            header.yllText = value;
        }
        else if (lower == "cellsize")
        {
            once(haveCellsize);
            header.cellsize = number();
            header.cellsizeText = value;
            if (header.cellsize <= 0)
                Malformed(name, "the cell size " + value + " is not above 0.");
        }
        else if (lower == "nodata_value")
        {
            once(header.hasNoData);
            double noData = 0;
            if (!ParseDouble(value, noData))
                Malformed(name, "the header line " + Quoted(key + " " + value) + " needs a number.");
            header.noData = noData;
            header.noDataText = value;
        }
        else
            Malformed(name, Quoted(key) + " is not a header line of an Arc/Info ASCII grid.");
    }
    if (!haveCols || !haveRows || !haveX || !haveY || !haveCellsize)
    {
        const char* missing = !haveCols   ? "ncols"
                              : !haveRows ? "nrows"
                              : !haveX    ? "xllcorner"
                              : !haveY    ? "yllcorner"
                                          : "cellsize";
        Malformed(name,
                  std::string("the header has no ") + missing + " line; is this an Arc/Info ASCII grid?");
    }

    const std::size_t cells = header.Cells();
    // Every value takes at least one character and one separator: a header that announces more
    // values than the file can hold is refused before anything is allocated.
    if (cells > static_cast<std::size_t>(end - p) / 2 + 1)
        Malformed(name, "the file is too short for " + std::to_string(header.rows) + " rows of " +
                            std::to_string(header.cols) + " values.");
    return p;
}

/// What reading one value of a grid found.
enum class ValueRead
{
    Read,
    NotANumber,
    NotFinite
};

/// One value of a grid: its number, or NaN for the grid's no-data value.
inline ValueRead ParseValue(std::string_view token, const GridHeader& header, bool noDataIsNaN, double& value)
{
    if (!ParseDouble(token, value))
        return ValueRead::NotANumber;
    if (header.hasNoData && (value == header.noData || (noDataIsNaN && std::isnan(value))))
        value = std::numeric_limits<double>::quiet_NaN();
    else if (!std::isfinite(value))
        return ValueRead::NotFinite;
    return ValueRead::Read;
}

/// Reads the values of a grid whose header `ParseHeader` has read, from `p` on.
void ParseValues(const char* p, const char* end, const std::string& name, Grid& grid)
{
    const GridHeader& header = grid.header;
    const std::size_t cells = header.Cells();
    // Every value is appended once: no pass over memory that is written next.
    grid.values.clear();
    grid.values.reserve(cells);
    const bool noDataIsNaN = header.hasNoData && std::isnan(header.noData);
    while (true)
    {
        const std::string_view token = NextWord(p, end);
        if (token.empty())
            break;
        const std::size_t index = grid.values.size();
        if (index == cells)
            Malformed(name, "the file holds more than the " + std::to_string(header.rows) + " rows of " +
                                std::to_string(header.cols) + " values its header announces.");
        double value = 0;
        auto where = [&]()
        {
            return "row " + std::to_string(index / header.cols + 1) + ", column " +
                   std::to_string(index % header.cols + 1) + " holds " + Quoted(token);
        };
        switch (ParseValue(token, header, noDataIsNaN, value))
        {
        case ValueRead::Read:
            break;
        case ValueRead::NotANumber:
            Malformed(name, where() + ", which is not a number.");
        case ValueRead::NotFinite:
            Malformed(name, where() + ", which is not a finite number.");
        }
        grid.values.push_back(value);
    }
    if (grid.values.size() < cells)
        Malformed(name, "the file ends after " + std::to_string(grid.values.size()) + " of the " +
                            std::to_string(cells) + " values (" + std::to_string(header.rows) + " rows of " +
                            std::to_string(header.cols) + ") its header announces.");
}

#ifdef __SSE2__
/// One bit for each of the sixteen characters from `c` on that is a blank (`IsSpace`).
inline unsigned BlankBits(const char* c)
{
    // A blank is ' ' or one of '\t', '\n', '\v', '\f', '\r', the five characters from 9 on.
    const __m128i blank = _mm_set1_epi8(' '), tab = _mm_set1_epi8('\t'), four = _mm_set1_epi8(4);
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c));
    const __m128i fromTab = _mm_sub_epi8(bytes, tab);
    const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(fromTab, four), fromTab);
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, blank), control)));
}

/// The bits set in the low eight bits of each index.
struct ByteBitCounts
{
    unsigned char counts[256];
    constexpr ByteBitCounts() : counts()
    {
        for (unsigned i = 0; i < 256; ++i)
            counts[i] = static_cast<unsigned char>((i & 1) + (i >> 1 & 1) + (i >> 2 & 1) + (i >> 3 & 1) +
                                                   (i >> 4 & 1) + (i >> 5 & 1) + (i >> 6 & 1) + (i >> 7 & 1));
    }
};
constexpr ByteBitCounts BitCounts;
#endif

/// `NextWord`, sixteen characters at a time where the processor compares them side by side.
inline std::string_view NextWordWide(const char*& p, const char* end)
{
#ifdef __SSE2__
    while (p + 16 <= end)
    {
        const unsigned words = ~BlankBits(p) & 0xFFFFu;
        if (words == 0)
        {
            p += 16;
            continue;
        }
        p += __builtin_ctz(words);
        const char* const word = p;
        while (p + 16 <= end)
        {
            const unsigned blanks = BlankBits(p);
            if (blanks != 0)
            {
                p += __builtin_ctz(blanks);
                return std::string_view(word, static_cast<std::size_t>(p - word));
            }
            p += 16;
        }
        while (p < end && !IsSpace(*p))
            ++p;
        return std::string_view(word, static_cast<std::size_t>(p - word));
    }
#endif
    return NextWord(p, end);
}

/// The numbers that start within [from, to): the characters that are not blanks (`IsSpace`) and
/// follow a blank, `from` counting as following one. Sixteen characters at a time where the processor
/// compares them side by side.
std::size_t CountNumbers(const char* from, const char* to)
{
    std::size_t count = 0;
    bool previousSpace = true;
    const char* c = from;
#ifdef __SSE2__
    unsigned previous = 1;
    for (; c + 16 <= to; c += 16)
    {
        const unsigned spaces = BlankBits(c);
        const unsigned starts = ~spaces & (spaces << 1 | previous) & 0xFFFFu;
        count += static_cast<std::size_t>(BitCounts.counts[starts & 0xFF] + BitCounts.counts[starts >> 8]);
        previous = spaces >> 15;
    }
    previousSpace = previous != 0;
#endif
    for (; c < to; ++c)
    {
        const bool space = IsSpace(*c);
        count += previousSpace && !space;
        previousSpace = space;
    }
    return count;
}

} // namespace

void ParseGrid(std::string_view text, const std::string& name, Grid& grid)
{
    const char* p = ParseHeader(text, name, grid);
    ParseValues(p, text.data() + text.size(), name, grid);
}

void ParseGrid(std::string_view text, const std::string& name, Grid& grid, Workers& workers)
{
    const char* const begin = ParseHeader(text, name, grid);
    const char* const end = text.data() + text.size();
    const GridHeader& header = grid.header;
    const std::size_t cells = header.Cells();
    // The text is cut into parts at blanks, so that no number is cut; each part counts its numbers,
    // then reads them to their places. A grid that is not exactly what its header announces is read
    // once more in one pass, which finds the first fault as reading in one pass always does.
    const Parts parts(static_cast<std::size_t>(end - begin), 1, workers, 4 * Workers::LeastCells);
    std::vector<const char*> cuts(parts.Count() + 1, end);
    for (std::size_t part = 0; part < parts.Count(); ++part)
    {
        const char* cut = begin + parts.Begin(part);
        while (cut < end && !IsSpace(*cut))
            ++cut;
        cuts[part] = part == 0 ? begin : std::max(cut, cuts[part - 1]);
    }
    std::vector<std::size_t> firstValue(parts.Count() + 1, 0);
    workers.Run(parts.Count(),
                [&](std::size_t part) { firstValue[part + 1] = CountNumbers(cuts[part], cuts[part + 1]); });
    for (std::size_t part = 0; part < parts.Count(); ++part)
        firstValue[part + 1] += firstValue[part];
    bool read = firstValue[parts.Count()] == cells;
    if (read)
    {
        grid.values.resize(cells);
        const bool noDataIsNaN = header.hasNoData && std::isnan(header.noData);
        std::vector<std::uint8_t> partRead(parts.Count(), 1);
        workers.Run(parts.Count(),
                    [&](std::size_t part)
                    {
                        double* value = grid.values.data() + firstValue[part];
                        const char* p = cuts[part];
                        const char* const partEnd = cuts[part + 1];
                        while (true)
                        {
                            const std::string_view token = NextWordWide(p, partEnd);
                            if (token.empty())
                                break;
                            if (ParseValue(token, header, noDataIsNaN, *value++) != ValueRead::Read)
                            {
                                partRead[part] = 0;
                                return;
                            }
                        }
                    });
        read = std::find(partRead.begin(), partRead.end(), std::uint8_t(0)) == partRead.end();
    }
    if (!read)
        ParseValues(begin, end, name, grid);
}

void WriteGrid(const std::filesystem::path& path, const GridHeader& header, const std::vector<double>& values)
{
    WriteCells(path, header, values,
               [&header](double value, std::string& buffer)
               {
                   if (std::isnan(value))
                   {
                       AppendNoData(header, buffer);
                       return;
                   }
                   char text[32];
                   auto result = std::to_chars(text, text + sizeof text, value);
                   buffer.append(text, result.ptr);
               });
}

template <class Allocator>
void WriteCodeGrid(const std::filesystem::path& path, const GridHeader& header,
                   const std::vector<std::int32_t, Allocator>& codes)
{
    WriteCells(path, header, codes,
               [&header](std::int32_t code, std::string& buffer)
               {
                   if (code == NoDataCode)
                   {
                       AppendNoData(header, buffer);
                       return;
                   }
                   char text[16];
                   auto result = std::to_chars(text, text + sizeof text, code);
                   buffer.append(text, result.ptr);
               });
}

template void WriteCodeGrid(const std::filesystem::path&, const GridHeader&, const std::vector<std::int32_t>&);
template void WriteCodeGrid(const std::filesystem::path&, const GridHeader&, const Buffer<std::int32_t>&);

} // namespace ParceliaProgram
