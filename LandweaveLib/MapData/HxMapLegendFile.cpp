// Reading and writing legend files.
//
// Legend files come from users, older installations and other programs, so the reader survives
// anything: every problem of the content is reported through the message-box seam and the legend is
// completed from what was read. Lines are scanned with the conversions of the C library's scanf
// (white space between fields may be blanks or tabs), reimplemented here so that numbers are always
// read in the C form and an out-of-range number is a bad field rather than undefined behaviour.

#include "LandweaveLib/HxControlCharacters.h"
#include "LandweaveLib/HxMapLegend.h"

#include "LandweaveLib/HxAtomicFile.h"
#include "LandweaveLib/HxByteStandIns.h"
#include "LandweaveLib/HxErrorMessages.h"
#include "LandweaveLib/HxFileUtil.h"
#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveLib/HxStringUtil.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>

namespace
{
const double kMinusInfinity = -1e37;
/// Lines are kept whole up to this length; the rest of a longer line is read and dropped, so the
/// lines after it stay where they are.
constexpr int kMaxLineLength = 65535;
/// More classes than this are taken as a damaged NClasses line: a legend of that size cannot be
/// shown, and its vectors would be allocated before any class is read.
constexpr int kMaxClasses = 1000000;
/// More decimals than this are taken as a damaged Decimals line: every label is printed with them.
constexpr int kMaxDecimals = 64;

bool IsAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

char Lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    std::size_t i = 0;
    for (; prefix[i] != '\0'; ++i)
        if (i >= text.size() || Lower(text[i]) != Lower(prefix[i]))
            return false;
    return true;
}

/// The conversions of scanf over one line: each call reads one field and answers whether it was
/// there; after a failed field the position is unspecified and the caller stops.
class HxScanner
{
public:
    explicit HxScanner(const std::string& line, std::size_t start = 0) : m_Line(line), m_Pos(start) {}

    /// Matches `text`; a blank in it matches any white space, also none, as in a scanf format.
    bool Literal(const char* text)
    {
        for (; *text != '\0'; ++text)
        {
            if (*text == ' ')
                SkipSpace();
            else if (m_Pos < m_Line.size() && m_Line[m_Pos] == *text)
                ++m_Pos;
            else
                return false;
        }
        return true;
    }

    /// "%d": a decimal integer after white space; one outside the range of int is not read.
    bool Int(int& value)
    {
        SkipSpace();
        std::size_t pos = m_Pos;
        bool negative = false;
        if (pos < m_Line.size() && (m_Line[pos] == '+' || m_Line[pos] == '-'))
            negative = m_Line[pos++] == '-';
        const std::size_t digits = pos;
        long long magnitude = 0;
        for (; pos < m_Line.size() && m_Line[pos] >= '0' && m_Line[pos] <= '9'; ++pos)
        {
            magnitude = magnitude * 10 + (m_Line[pos] - '0');
            if (magnitude > 1LL + std::numeric_limits<int>::max())
                return false;
        }
        if (pos == digits)
            return false;
        const long long signedValue = negative ? -magnitude : magnitude;
        if (signedValue > std::numeric_limits<int>::max() || signedValue < std::numeric_limits<int>::min())
            return false;
        value = static_cast<int>(signedValue);
        m_Pos = pos;
        return true;
    }

    /// "%lf": a decimal floating-point number (also inf and nan) after white space; one beyond the
    /// range of double is not read.
    bool Double(double& value)
    {
        SkipSpace();
        std::size_t pos = m_Pos;
        if (pos < m_Line.size() && m_Line[pos] == '+')
        {
            ++pos;
            if (pos < m_Line.size() && m_Line[pos] == '-')
                return false;
        }
        const char* begin = m_Line.data() + pos;
        const char* end = m_Line.data() + m_Line.size();
        double read = 0.0;
        const std::from_chars_result result = std::from_chars(begin, end, read);
        if (result.ec != std::errc())
            return false;
        value = read;
        m_Pos = static_cast<std::size_t>(result.ptr - m_Line.data());
        return true;
    }

    /// "%255[^\\]" after white space: the text up to the first backslash, at most 255 characters,
    /// and not empty.
    bool Name(std::string& name)
    {
        SkipSpace();
        std::size_t end = m_Pos;
        while (end < m_Line.size() && m_Line[end] != '\\' && end - m_Pos < 255)
            ++end;
        if (end == m_Pos)
            return false;
        name = m_Line.substr(m_Pos, end - m_Pos);
        m_Pos = end;
        return true;
    }

    /// The rest of the line after the white space at the current position.
    std::string RestAfterSpace()
    {
        SkipSpace();
        return m_Line.substr(m_Pos);
    }

private:
    void SkipSpace()
    {
        while (m_Pos < m_Line.size() && IsAsciiSpace(m_Line[m_Pos]))
            ++m_Pos;
    }

    const std::string& m_Line;
    std::size_t m_Pos;
};

/// A keyword line "<keyword> %d".
bool ScanInt(const std::string& line, const char* keyword, int& value)
{
    HxScanner scanner(line);
    return scanner.Literal(keyword) && scanner.Int(value);
}

/// A keyword line "<keyword> %lg".
bool ScanDouble(const std::string& line, const char* keyword, double& value)
{
    HxScanner scanner(line);
    return scanner.Literal(keyword) && scanner.Double(value);
}

/// The count line of a mapping section, read as C `atoi` reads it (leading white space, a sign and
/// the digits that follow; anything else gives 0), except that a number beyond the range of int is
/// taken as the nearest int instead of being undefined. Entries are read until the count or the end
/// of the file, so a large count reserves nothing.
int ReadCount(const std::string& line)
{
    std::size_t pos = 0;
    while (pos < line.size() && IsAsciiSpace(line[pos]))
        ++pos;
    bool negative = false;
    if (pos < line.size() && (line[pos] == '+' || line[pos] == '-'))
        negative = line[pos++] == '-';
    long long magnitude = 0;
    for (; pos < line.size() && line[pos] >= '0' && line[pos] <= '9'; ++pos)
        magnitude = std::min(magnitude * 10 + (line[pos] - '0'), 1LL << 40);
    const long long value = negative ? -magnitude : magnitude;
    return static_cast<int>(
        std::clamp<long long>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

/// A number as printf "%lg" (and an output stream in its default format) writes it: six
/// significant digits, in the C form.
std::string FormatNumber(double value)
{
    char buffer[64];
    const std::to_chars_result result =
        std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, 6);
    return std::string(buffer, result.ptr);
}

/// A number stored in a legend file: the six significant digits of `FormatNumber` when they read
/// back as `value`, so that files written before keep their text; otherwise the fewest significant
/// digits that do, so that a class bound or mapping key never moves on the next read.
std::string FormatExactNumber(double value)
{
    if (!std::isfinite(value))
        return FormatNumber(value);
    // Seventeen significant digits give every double back.
    for (int digits = 6;; ++digits)
    {
        char buffer[64];
        const std::to_chars_result result =
            std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, digits);
        double read = 0.0;
        if (digits == std::numeric_limits<double>::max_digits10 ||
            (std::from_chars(buffer, result.ptr, read).ec == std::errc() && read == value))
            return std::string(buffer, result.ptr);
    }
}

/// `value` as three digits at least, as printf "%03d".
std::string ThreeDigits(unsigned value)
{
    std::string text = std::to_string(value);
    if (text.size() < 3)
        text.insert(0, 3 - text.size(), '0');
    return text;
}

/// A text that is written as one line: a line end inside it would split it into two lines and shift
/// every line after it when the file is read again, so line-end characters become blanks.
std::string OneLine(std::string text)
{
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::replace(text.begin(), text.end(), '\r', ' ');
    return text;
}

uint32_t ColourOf(int r, int g, int b)
{
    return (static_cast<uint32_t>(r) & 0xFF) | ((static_cast<uint32_t>(g) & 0xFF) << 8) |
           ((static_cast<uint32_t>(b) & 0xFF) << 16);
}

/// A name without a folder part: it lives in the legends folder.
bool IsBareName(const std::string& name)
{
    return name.find_first_of("/:\\") == std::string::npos;
}

/// Whether anything (a file, a folder, a link, also a broken one) exists under `path`.
bool EntryExists(const std::string& path)
{
    boost::system::error_code error;
    const boost::filesystem::file_status status = boost::filesystem::symlink_status(path, error);
    return !error && status.type() != boost::filesystem::file_not_found &&
           status.type() != boost::filesystem::status_error;
}

bool Exists(const std::string& path)
{
    boost::system::error_code error;
    return boost::filesystem::exists(path, error);
}

bool IsRegularFile(const std::string& path)
{
    boost::system::error_code error;
    return boost::filesystem::is_regular_file(path, error);
}

bool IsFolder(const std::string& path)
{
    boost::system::error_code error;
    return boost::filesystem::is_directory(path, error);
}

/// The file that a legend name with a folder part names: the name as the bytes it is when its folder
/// exists so (a name of this machine, whose '\' may be part of a folder's name: "lit\xe9"), else
/// the name read as stored, '\' separating.
std::string LegendFilePath(const std::string& name)
{
    const std::string folder = boost::filesystem::path(name).parent_path().string();
    if (name.find('\\') == std::string::npos || (!folder.empty() && IsFolder(folder)))
        return name;
    return Replace(name, '\\', '/');
}

void ShowBox(const std::string& text)
{
    LandweaveLib::UI::ShowMessageBox(text, std::string(), LandweaveLib::UI::MB_OK);
}

/// The message for a missing or wrong keyword line of the version-2 form.
void KeywordExpected(const char* expected, const std::string& line)
{
    ShowBox(std::string("version 2 Legend: '") + expected + "' expected instead of '" + line + "'");
}

bool IsAscii(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

struct FileCloser
{
    void operator()(FILE* file) const { std::fclose(file); }
};
} // namespace

/// The lines of an open legend file, each without its line end.
class HxMapLegend::HxLineReader
{
public:
    explicit HxLineReader(FILE* file) : m_File(file), m_Buffer(kMaxLineLength + 1) {}

    /// The next line; false, with an empty line, at the end of the file. A character 0 ends the
    /// line's text, as it ends a C string.
    bool Next(std::string& line)
    {
        const bool read = GetLine(m_Buffer.data(), static_cast<int>(m_Buffer.size()), m_File);
        line.assign(m_Buffer.data());
        return read;
    }

private:
    FILE* m_File;
    std::vector<char> m_Buffer;
};

// --- Reading -------------------------------------------------------------------------------------

bool HxMapLegend::Read()
{
    const std::string name = m_FileName;
    return Read(name.c_str());
}

bool HxMapLegend::Read(const char* name)
{
    const std::string fileName = name ? name : "";
    // The path first: asking for the legends folder may throw, and then the legend stays as it was.
    std::string path;
    if (!fileName.empty())
    {
        if (IsBareName(fileName))
        {
            path = GetLegendsDir() ^ fileName;
            if (!Exists(path) && Exists(fileName))
                path = fileName;
        }
        else
            path = LegendFilePath(fileName);
    }

    m_FileName = fileName;
    m_NameItems.clear();
    m_ColorItems.clear();
    m_NumericMapping.clear();
    m_RasterizeMapping.clear();
    m_Palette.clear();
    m_LowerBounds.clear();
    m_UpperBounds.clear();

    bool opened = false;
    bool mayCreate = false;
    if (!m_FileName.empty())
    {
        FILE* raw = nullptr;
        // Only regular files are opened: a folder opens as a stream here but holds no legend, and
        // opening a named pipe or a device could wait for ever.
        if (IsRegularFile(path))
            raw = FileOpenWithRetry(false, false, raw, path, "r");
        const std::unique_ptr<FILE, FileCloser> file(raw);
        if (file)
        {
            opened = true;
            m_StateLinearScale = false;
            m_LegendType = ECategoric;
            int version = 1;
            HxLineReader reader(file.get());
            std::string line;
            while (reader.Next(line))
            {
                if (line.empty())
                    continue;
                HxScanner scanner(line);
                int number = 0;
                if (scanner.Literal("Version ") && scanner.Int(number))
                {
                    version = number;
                    if (version == 2)
                    {
                        if (!ReadVersion2(reader))
                            GenerateVersion1Data();
                        break;
                    }
                    if (version == 1 && !ParseVersion1Line(line, path))
                        break;
                    continue;
                }
                version = 1;
                if (!ParseVersion1Line(line, path))
                    break;
            }
            if (version == 1)
                GenerateVersion1Data();
        }
        else
            // Only a name under which nothing exists gets the default legend written: a file that
            // exists but could not be opened keeps its content.
            mayCreate = !EntryExists(path);
    }

    if (!opened)
    {
        const std::string fileName = m_FileName;
        SetDefaultValues();
        m_FileName = fileName;
        m_ColorItems.assign(11, 0);
        m_NameItems.assign(11, std::string());
    }
    if (GetNClasses() == 0)
    {
        m_ColorItems.assign(11, 0);
        m_NameItems.assign(11, std::string());
    }
    GenerateColorItem();
    GenerateNameItem();

    if (mayCreate)
    {
        // Only a convenience for the next read: this one answers false either way, as nothing
        // was opened.
        const std::string fileName = m_FileName;
        static_cast<void>(Write(fileName.c_str()));
    }
    return opened || m_FileName.empty();
}

bool HxMapLegend::ParseVersion1Line(const std::string& line, const std::string& path)
{
    int fields = 0;
    const char first = line[0];
    if (first == 'L' || first == 'l')
    {
        // The four integers (conventionally the class count and 255, 255, 255) are not used.
        HxScanner scanner(line, 1);
        int unused = 0;
        if (scanner.Double(m_DisplayMin) && ++fields && scanner.Double(m_DisplayMax) && ++fields &&
            scanner.Int(unused) && ++fields && scanner.Int(unused) && ++fields && scanner.Int(unused) &&
            ++fields && scanner.Int(unused) && ++fields)
        {
            m_LegendType = ENumeric;
            m_StateLinearScale = true;
            return false;
        }
    }
    else
    {
        HxScanner scanner(line);
        double lo = kMinusInfinity, hi = 0.0;
        int r = 0, g = 0, b = 0;
        std::string name;
        const bool open = first == '\t';
        bool complete;
        if (open)
            complete = scanner.Double(hi) && ++fields && scanner.Int(r) && ++fields && scanner.Int(g) &&
                       ++fields && scanner.Int(b) && ++fields && scanner.Name(name) && ++fields;
        else
            complete = scanner.Double(lo) && ++fields && scanner.Double(hi) && ++fields && scanner.Int(r) &&
                       ++fields && scanner.Int(g) && ++fields && scanner.Int(b) && ++fields &&
                       scanner.Name(name) && ++fields;
        if (complete)
        {
            // A tab line whose value is its own position keeps a categoric legend.
            if (!open || hi != static_cast<double>(m_UpperBounds.size()))
            {
                m_LegendType = ENumeric;
                m_StateLinearScale = false;
            }
            m_LowerBounds.push_back(lo);
            m_UpperBounds.push_back(hi);
            const uint32_t colour = ColourOf(r, g, b);
            m_Palette.push_back(colour);
            m_ColorItems.push_back(colour);
            m_NameItems.push_back(name);
            return true;
        }
    }
    ShowBox("legend " + LandweaveLib::EscapeControlCharacters(path) + " contains bad char at column " +
            std::to_string(fields + 1) + ":\n'" + line + "'");
    return false;
}

void HxMapLegend::GenerateVersion1Data()
{
    m_PaletteFile.clear();
    const int n = GetNClasses();
    if (m_LegendType == ECategoric)
    {
        m_StatePaletteColor1Up = true;
        m_DisplayMin = 0.0;
        m_DisplayMax = n - 1;
        m_Decimals = 0;
        m_StateMinValueUp = true;
        m_StateLinearScale = true;
        m_StateLabel = ELabelCustom;
        m_LowerBounds.clear();
        m_UpperBounds.clear();
    }
    else if (m_StateLinearScale)
    {
        m_ColorItems.clear();
        m_StatePaletteColor1Up = false;
        m_StateLabel = ELabelRange;
        m_StateMinValueUp = false;
        m_Decimals = CalcNumberOfDecimals(m_DisplayMin, m_DisplayMax, GetNClasses(), 4);
    }
    else
    {
        m_StatePaletteColor1Up = true;
        double min = 0.0, max = 1.0;
        if (!CalcDMinDMax(m_LowerBounds, m_UpperBounds, min, max))
        {
            min = 0.0;
            max = 1.0;
        }
        m_DisplayMin = min;
        m_DisplayMax = max;
        m_StateLabel = ELabelCustom;
        m_Decimals = CalcNumberOfDecimals(min, max, n, 3);
        m_StateMinValueUp = !m_UpperBounds.empty() && m_UpperBounds.back() > m_UpperBounds.front();
    }
    if (GetNClasses() < 2)
    {
        m_DisplayMin = -0.05;
        m_DisplayMax = 1.05;
        m_StateLinearScale = true;
        m_Decimals = 2;
        m_PaletteFile.clear();
        SetNClasses(11);
        GenerateColorItem();
        GenerateNameItem();
    }
}

bool HxMapLegend::CalcDMinDMax(const std::vector<double>& lo, const std::vector<double>& hi, double& min,
                               double& max)
{
    if (lo.size() != hi.size() || lo.empty())
        return false;
    int finite = 0;
    double low = 0.0, high = 0.0;
    for (std::size_t i = 0; i < lo.size(); ++i)
    {
        if (!(lo[i] > -1e36 && hi[i] < 1e36))
            continue;
        const double middle = (lo[i] + hi[i]) / 2;
        low = finite == 0 ? middle : std::min(low, middle);
        high = finite == 0 ? middle : std::max(high, middle);
        ++finite;
    }
    if (finite == 0)
        return false;
    const double widen = (high - low) / finite / 2;
    min = low - widen;
    max = high + widen;
    return true;
}

int HxMapLegend::CalcNumberOfDecimals(double min, double max, int count, int mode)
{
    // One class has no step; printed, the infinite step would show no point either.
    if (count == 1)
        return 0;
    double step = (max - min) / (count - 1);
    if (mode != 2)
        step /= 2;
    const std::string text = FormatNumber(step);
    const std::size_t point = text.find('.');
    return point == std::string::npos ? 0 : static_cast<int>(text.size() - point - 1);
}

bool HxMapLegend::ReadVersion2(HxLineReader& reader)
{
    std::string line;
    reader.Next(line);
    int n = 0;
    if (!ScanInt(line, "NClasses ", n) || n > kMaxClasses)
    {
        KeywordExpected("NClasses <num>", line);
        return false;
    }
    if (n < 1)
    {
        m_ColorItems.resize(1);
        m_NameItems.resize(1);
        m_PaletteFile.clear();
        m_Palette.assign(1, ColourOf(192, 192, 192));
        m_NameItems[0] = "item 0";
        m_StatePaletteColor1Up = true;
        m_LegendType = ECategoric;
        m_StateMinValueUp = true;
        m_StateLinearScale = true;
        m_StateLabel = ELabelCustom;
        return true;
    }
    m_ColorItems.resize(n);
    m_NameItems.resize(n);

    reader.Next(line);
    HxScanner palette(line);
    if (!palette.Literal("Palette"))
    {
        KeywordExpected("Palette [<filename>]", line);
        return false;
    }
    m_PaletteFile = palette.RestAfterSpace();
    m_Palette.clear();
    if (m_PaletteFile.empty())
        for (int i = 0; i < n; ++i)
        {
            reader.Next(line);
            HxScanner scanner(line);
            int r = 0, g = 0, b = 0;
            if (!(scanner.Int(r) && scanner.Int(g) && scanner.Int(b)))
            {
                ShowBox("version 2 Legend: palette entry " + std::to_string(i) +
                        ", '<r> <g> <b>' expected instead of '" + line + "'");
                return false;
            }
            m_Palette.push_back(ColourOf(r, g, b));
        }

    reader.Next(line);
    int value = 0;
    if (!ScanInt(line, "StateOrderColor ", value))
    {
        KeywordExpected("StateOrderColor <num>", line);
        return false;
    }
    m_StatePaletteColor1Up = value == 0;
    if (value != 0 && !m_Palette.empty())
        std::reverse(m_Palette.begin(), m_Palette.begin() + std::min<std::size_t>(n, m_Palette.size()));

    reader.Next(line);
    if (!ScanInt(line, "LegendType ", value))
    {
        KeywordExpected("LegendType <num>", line);
        return false;
    }
    // Only 1 selects the numeric section; every other value reads as categoric and is kept as that.
    m_LegendType = value == 1 ? ENumeric : ECategoric;
    if (!(m_LegendType == ENumeric ? ReadVersion2LegendTypeNumeric(reader)
                                   : ReadVersion2LegendTypeCategorial(reader)))
        return false;

    // The optional sections follow in a fixed order; each mapping kind is reported once per file.
    bool rasterizeReported = false, unreadableReported = false, outOfRangeReported = false;
    const bool more = reader.Next(line);
    const bool plainMapping = EqualIgnoringAsciiCase(line, "MAPPING");
    if (more && (plainMapping || EqualIgnoringAsciiCase(line, "RasterizeMapping")))
    {
        reader.Next(line);
        const int count = ReadCount(line);
        std::string name;
        for (int i = 0; i < count; ++i)
        {
            if (!reader.Next(name))
                break;
            double mapped = 0.0;
            const bool hasValue = reader.Next(line);
            HxScanner scanner(line);
            if (!hasValue || !scanner.Double(mapped))
            {
                if (!rasterizeReported)
                    ShowBox("Legend file '" + LandweaveLib::EscapeControlCharacters(m_FileName) +
                            "': missing or incorrect value for rasterize mapping entry " + std::to_string(i) +
                            " ('" + name + "').\n" + "All invalid entries will be ignored.");
                rasterizeReported = true;
                if (!hasValue)
                    break;
                continue;
            }
            m_RasterizeMapping[name] = mapped;
            // NaN is no key of an ordered map: it compares equal to every key.
            if (plainMapping && !std::isnan(mapped))
                for (int j = 0; j < n; ++j)
                    if (static_cast<double>(j) != mapped && EqualIgnoringAsciiCase(m_NameItems[j], name))
                    {
                        m_NumericMapping[mapped] = j;
                        break;
                    }
        }
        reader.Next(line);
    }
    if (EqualIgnoringAsciiCase(line, "NumericMapping"))
    {
        if (m_LegendType == ENumeric)
            Error("On-the-fly reclass used for numeric legend", m_FileName, std::string(),
                  LandweaveLib::UI::MB_ICONERROR);
        reader.Next(line);
        const int count = ReadCount(line);
        for (int i = 0; i < count; ++i)
        {
            if (!reader.Next(line))
                break;
            HxScanner scanner(line);
            double key = 0.0;
            int index = 0;
            if (!(scanner.Double(key) && scanner.Int(index)) || std::isnan(key))
            {
                if (!unreadableReported)
                    ShowBox("Legend file '" + LandweaveLib::EscapeControlCharacters(m_FileName) +
                            "': missing or incorrect numeric mapping entry " + std::to_string(i) + ".\n" +
                            "All invalid entries will be ignored.");
                unreadableReported = true;
                continue;
            }
            if (index < 0 || index >= n)
            {
                if (!outOfRangeReported)
                    ShowBox("Legend file '" + LandweaveLib::EscapeControlCharacters(m_FileName) +
                            "': legend index for numeric mapping entry " + std::to_string(i) +
                            " is out of range [0, " + std::to_string(n - 1) + "].\n" +
                            "All invalid entries will be ignored.");
                outOfRangeReported = true;
                continue;
            }
            m_NumericMapping[key] = index;
        }
        reader.Next(line);
    }
    if (StartsWithNoCase(line, "Unit="))
    {
        m_Units = line.substr(5);
        if (!reader.Next(line))
            return true;
    }
    // The unit line is written only for a legend with units, so the show-units line may stand in its
    // place: a legend without units keeps the setting it was saved with.
    if (StartsWithNoCase(line, "ShowUnit="))
        m_ShowUnits = line.substr(9) == "1";
    return true;
}

bool HxMapLegend::ReadVersion2LegendTypeNumeric(HxLineReader& reader)
{
    const int n = GetNClasses();
    std::string line;
    int value = 0;
    reader.Next(line);
    if (!ScanInt(line, "Decimals ", value) || value > kMaxDecimals)
    {
        KeywordExpected("Decimals <num>", line);
        return false;
    }
    m_Decimals = value;
    reader.Next(line);
    if (!ScanDouble(line, "DisplayMin ", m_DisplayMin))
    {
        KeywordExpected("DisplayMin <num>", line);
        return false;
    }
    reader.Next(line);
    if (!ScanDouble(line, "DisplayMax ", m_DisplayMax))
    {
        KeywordExpected("DisplayMax <num>", line);
        return false;
    }
    reader.Next(line);
    // A label outside the known ones could not be shown: it is a wrong line like any other.
    if (!ScanInt(line, "StateLabel ", value) || value < ELabelLow || value > ELabelRange)
    {
        KeywordExpected("StateLabel <num>", line);
        return false;
    }
    m_StateLabel = static_cast<HxLabel>(value);
    if (m_StateLabel == ELabelCustom)
        for (int i = 0; i < n; ++i)
            reader.Next(m_NameItems[i]);
    reader.Next(line);
    if (!ScanInt(line, "StateOrder ", value))
    {
        KeywordExpected("StateOrder <num>", line);
        return false;
    }
    m_StateMinValueUp = value != 0;
    reader.Next(line);
    if (!ScanInt(line, "StateScale ", value))
    {
        KeywordExpected("StateScale <num>", line);
        return false;
    }
    m_StateLinearScale = value == 0;
    if (m_StateLinearScale)
    {
        m_LowerBounds.clear();
        m_UpperBounds.clear();
        return true;
    }
    m_LowerBounds.assign(n, 0.0);
    m_UpperBounds.assign(n, 0.0);
    for (int i = 0; i < n; ++i)
    {
        reader.Next(line);
        HxScanner scanner(line);
        if (!(scanner.Double(m_LowerBounds[i]) && scanner.Double(m_UpperBounds[i])))
        {
            ShowBox("version 2 Legend: interval " + std::to_string(i) + " '<lo> <hi>' expected instead of '" +
                    line + "'");
            return false;
        }
    }
    return true;
}

bool HxMapLegend::ReadVersion2LegendTypeCategorial(HxLineReader& reader)
{
    const int n = GetNClasses();
    m_NameItems.assign(n, std::string());
    // A name missing at the end of the file stays empty.
    for (int i = 0; i < n; ++i)
        reader.Next(m_NameItems[i]);
    m_StateMinValueUp = true;
    m_StateLinearScale = true;
    m_StateLabel = ELabelCustom;
    return true;
}

// --- Writing -------------------------------------------------------------------------------------

std::string HxMapLegend::TextAsUtf8(const std::string& stored)
{
    if (LandweaveLib::IsWellFormedUtf8(stored))
        return stored;
    std::string text;
    text.reserve(stored.size() * 2);
    // Every byte of Latin-1 is the character of its code.
    for (const char c : stored)
        LandweaveLib::AppendUtf8(text, static_cast<unsigned char>(c));
    return text;
}

void HxMapLegend::KeepOneEncoding()
{
    bool latin1 = false;
    bool utf8 = false;
    const auto look = [&](const std::string& text)
    {
        if (!LandweaveLib::IsWellFormedUtf8(text))
            latin1 = true;
        else if (!IsAscii(text))
            utf8 = true;
    };
    for (const std::string& name : m_NameItems)
        look(name);
    look(m_Units);
    for (const auto& entry : m_RasterizeMapping)
        look(entry.first);
    if (!latin1 || !utf8)
        return;
    for (std::string& name : m_NameItems)
        name = TextAsUtf8(name);
    m_Units = TextAsUtf8(m_Units);
    std::map<std::string, double> mapping;
    for (const auto& [name, value] : m_RasterizeMapping)
        mapping.emplace(TextAsUtf8(name), value);
    m_RasterizeMapping = std::move(mapping);
}

bool HxMapLegend::Write()
{
    const std::string name = m_FileName;
    return Write(name.c_str());
}

bool HxMapLegend::Write(const char* name)
{
    const std::string fileName = name ? name : "";
    if (fileName.empty())
        return false;
    const std::string target =
        IsBareName(fileName) ? GetLegendsDir() ^ fileName : LegendFilePath(fileName);
    // Only a regular file is replaced: a device or pipe under that name is no legend.
    if (Exists(target) && !IsRegularFile(target))
        return false;
    const boost::filesystem::path folder = boost::filesystem::path(target).parent_path();
    if (!folder.empty())
    {
        boost::system::error_code error;
        boost::filesystem::create_directories(folder, error);
        if (error || !IsFolder(folder.string()))
            return false;
    }
    return LandweaveLib::IO::WriteFileAtomically(target, WriteVersion2());
}

std::string HxMapLegend::WriteVersion2()
{
    // A program reads a legend file in one encoding: the labels of a second one would show garbled.
    KeepOneEncoding();
    const int n = GetNClasses();
    std::string text = "Version 2\nNClasses " + std::to_string(n) + "\n";
    if (!m_PaletteFile.empty())
        text += "Palette " + OneLine(m_PaletteFile) + "\n";
    else
    {
        // The inline palette is the class colours in class order.
        if (!m_StatePaletteColor1Up)
        {
            m_StatePaletteColor1Up = true;
            m_Palette = m_ColorItems;
        }
        text += "Palette\n";
        for (const uint32_t colour : m_ColorItems)
            text += ThreeDigits(colour & 0xFF) + "\t" + ThreeDigits((colour >> 8) & 0xFF) + "\t" +
                    ThreeDigits((colour >> 16) & 0xFF) + "\n";
    }
    text += "StateOrderColor " + std::string(m_StatePaletteColor1Up ? "0" : "1") + "\n";
    text += "LegendType " + std::to_string(static_cast<int>(m_LegendType)) + "\n";
    auto className = [this](int i)
    {
        return i < static_cast<int>(m_NameItems.size()) ? OneLine(m_NameItems[i]) : std::string();
    };
    if (m_LegendType == ENumeric)
    {
        text += "Decimals " + std::to_string(m_Decimals) + "\n";
        text += "DisplayMin " + FormatExactNumber(m_DisplayMin) + "\n";
        text += "DisplayMax " + FormatExactNumber(m_DisplayMax) + "\n";
        text += "StateLabel " + std::to_string(static_cast<int>(m_StateLabel)) + "\n";
        if (m_StateLabel == ELabelCustom)
            for (int i = 0; i < n; ++i)
                text += className(i) + "\n";
        text += "StateOrder " + std::string(m_StateMinValueUp ? "1" : "0") + "\n";
        text += "StateScale " + std::string(m_StateLinearScale ? "0" : "1") + "\n";
        if (!m_StateLinearScale)
            for (int i = 0; i < n; ++i)
                text += FormatExactNumber(GetLo(i)) + "\t" + FormatExactNumber(GetHi(i)) + "\n";
    }
    else
        for (int i = 0; i < n; ++i)
            text += className(i) + "\n";

    bool plainMapping = false;
    if (!m_RasterizeMapping.empty())
    {
        // "MAPPING" when the numeric mapping follows from the rasterize mapping and the class names.
        plainMapping = true;
        for (const auto& entry : m_NumericMapping)
        {
            double mapped = 0.0;
            if (entry.second < 0 || entry.second >= n || !GetMappedValue(className(entry.second), mapped) ||
                mapped != entry.first)
            {
                plainMapping = false;
                break;
            }
        }
        text += plainMapping ? "MAPPING\n" : "RasterizeMapping\n";
        std::vector<std::pair<double, std::string>> entries;
        for (const auto& entry : m_RasterizeMapping)
            entries.emplace_back(entry.second, entry.first);
        // By value, equal values by name; NaN values last.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const auto& a, const auto& b)
                         {
                             if (std::isnan(a.first) || std::isnan(b.first))
                                 return !std::isnan(a.first) && std::isnan(b.first);
                             return a.first < b.first;
                         });
        text += std::to_string(entries.size()) + "\n";
        for (const auto& entry : entries)
            text += OneLine(entry.second) + "\n" + FormatExactNumber(entry.first) + "\n";
    }
    if (!plainMapping && !m_NumericMapping.empty())
    {
        text += "NumericMapping\n" + std::to_string(m_NumericMapping.size()) + "\n";
        for (const auto& entry : m_NumericMapping)
            text += FormatExactNumber(entry.first) + "\t" + std::to_string(entry.second) + "\n";
    }
    if (!m_Units.empty())
        text += "Unit=" + OneLine(m_Units) + "\n";
    text += "ShowUnit=" + std::string(m_ShowUnits ? "1" : "0") + "\n";
    return text;
}
