/*
 * Reads and writes a raster header as text lines, one table giving the keys, order and target
 * members for both directions. Lines are matched by position: the writer puts the key in front,
 * and the reader skips a fixed width without looking at it. The path's extension alone decides
 * whether the full-format lines take part, so a file must be read under the same kind of extension
 * it was written with. After the table come the category count and one title line per category.
 * Reading assigns members as it goes, so a false result can follow after some fields have already
 * changed.
 */
#include "LandweaveLib/HxIdrisiImageHeader.h"
#include "LandweaveLib/HxControlCharacters.h"

#include "LandweaveLib/HxAtomicFile.h"
#include "LandweaveLib/HxFileUtil.h"
#include "LandweaveLib/HxFormatString.h"

#include <boost/algorithm/string/predicate.hpp>
#include <boost/filesystem/path.hpp>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace LandweaveLib::IO
{

/// One line of the file before the categories: its key and the member it shows.
struct HxIdrisiImageHeader::Field
{
    // Written verbatim. The reader skips DESCRIPTOR_WIDTH characters instead of comparing the key,
    // so a new key must have the same length as the others.
    const char* key;
    // One of the three member pointers is set per row. Text is tested first, then integer, and
    // `real` is used without a test, so a row with none set would dereference a null member
    // pointer.
    std::string HxIdrisiImageHeader::*text;
    int HxIdrisiImageHeader::*integer;
    double HxIdrisiImageHeader::*real;
    // Reader and writer must skip these rows under the same condition, or the lines after them
    // would land in the wrong members.
    bool fullFormatOnly;
};

using H = HxIdrisiImageHeader;

// In the order of the file.
const HxIdrisiImageHeader::Field HxIdrisiImageHeader::kFields[] = {
    {"file format : ", &H::m_FileFormat, nullptr, nullptr, true},
    {"file title  : ", &H::m_Title, nullptr, nullptr, false},
    {"data type   : ", &H::m_DataType, nullptr, nullptr, false},
    {"file type   : ", &H::m_FileType, nullptr, nullptr, false},
    {"columns     : ", nullptr, &H::m_Columns, nullptr, false},
    {"rows        : ", nullptr, &H::m_Rows, nullptr, false},
    {"ref. system : ", &H::m_RefSystem, nullptr, nullptr, false},
    {"ref. units  : ", &H::m_RefUnits, nullptr, nullptr, false},
    {"unit dist.  : ", nullptr, nullptr, &H::m_UnitDistance, false},
    {"min. X      : ", nullptr, nullptr, &H::m_MinX, false},
    {"max. X      : ", nullptr, nullptr, &H::m_MaxX, false},
    {"min. Y      : ", nullptr, nullptr, &H::m_MinY, false},
    {"max. Y      : ", nullptr, nullptr, &H::m_MaxY, false},
    {"pos'n error : ", &H::m_PositionError, nullptr, nullptr, false},
    {"resolution  : ", &H::m_Resolution, nullptr, nullptr, false},
    {"min. value  : ", nullptr, nullptr, &H::m_MinValue, false},
    {"max. value  : ", nullptr, nullptr, &H::m_MaxValue, false},
    {"display min : ", nullptr, nullptr, &H::m_DisplayMinValue, true},
    {"display max : ", nullptr, nullptr, &H::m_DisplayMaxValue, true},
    {"value units : ", &H::m_ValueUnits, nullptr, nullptr, false},
    {"value error : ", &H::m_ValueError, nullptr, nullptr, false},
    {"flag value  : ", &H::m_FlagValue, nullptr, nullptr, false},
    {"flag def'n  : ", &H::m_FlagDefinition, nullptr, nullptr, false},
};

namespace
{
// Kept out of the table because its number comes from the size of the title list, not from a
// member.
constexpr const char* kLegendKey = "legend cats : ";
/// A line buffer of 511 characters and the terminator; the rest of a longer line is dropped.
constexpr int kLineSize = 512;

// Case does not matter: "a.RDC" and "a.rdc" are both full format. Another extension, or none,
// gives the shorter form.
bool IsFullFormat(const std::string& path)
{
    return boost::algorithm::iequals(boost::filesystem::path(path).extension().string(), ".rdc");
}

/// The value of a line: from column 13 on, leading white space skipped; "malformed input" for a line
/// too short to hold a key.
std::string LineValue(const char* line)
{
    // The replacement text is stored as it is in text fields; numeric fields find no number in it
    // and become 0.
    if (std::strlen(line) < static_cast<std::size_t>(HxIdrisiImageHeader::DESCRIPTOR_WIDTH))
        return "malformed input";
    // On a line of exactly the key width this points at the terminator, so the value is empty.
    const char* value = line + HxIdrisiImageHeader::DESCRIPTOR_WIDTH;
    while (*value != '\0' && std::isspace(static_cast<unsigned char>(*value)))
        ++value;
    return value;
}

/// The leading integer of `text`, 0 when there is none; values beyond int are clamped.
long long LeadingInteger(const std::string& text)
{
    // Text after the digits is ignored, so "12 x" gives 12. The result stays wider than int, which
    // lets the category count be checked before it is narrowed.
    return std::strtoll(text.c_str(), nullptr, 10);
}

// 3000000000 becomes INT_MAX instead of wrapping to a negative size.
int ClampToInt(long long value)
{
    return value < INT_MIN ? INT_MIN : value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

double LeadingDouble(const std::string& text)
{
    // Anything but one converted number, such as empty text, counts as 0.
    double value = 0;
    if (ScanStringC(text.c_str(), "%lf", &value) != 1)
        return 0;
    return value;
}

// Lets the early returns and the exception in ReadFile close the file.
struct FileCloser
{
    void operator()(FILE* file) const { std::fclose(file); }
};
} // namespace

// The defaults describe a raster of one cell over the unit square with values from 0 to 1, so even
// an untouched header can be written with plausible lines.
HxIdrisiImageHeader::HxIdrisiImageHeader()
    : m_FileFormat("IDRISI Raster A.1"), m_DataType("real"), m_FileType("binary"), m_Columns(1), m_Rows(1),
      m_RefSystem("plane"), m_RefUnits("m"), m_UnitDistance(1), m_MinX(0), m_MaxX(1), m_MinY(0), m_MaxY(1),
      m_PositionError("unknown"), m_Resolution("unknown"), m_MinValue(0), m_MaxValue(1), m_DisplayMinValue(0),
      m_DisplayMaxValue(1), m_ValueUnits("unspecified"), m_ValueError("unknown"), m_FlagValue("none"),
      m_FlagDefinition("none")
{
}

HxIdrisiImageHeader::~HxIdrisiImageHeader() = default;

// Held as text because the field may also say "unknown". `%g` keeps six significant digits:
// 1234567 becomes "1.23457e+06".
void HxIdrisiImageHeader::Resolution(double value)
{
    m_Resolution = FormatStringC("%g", value);
}

// An index outside the list gives an empty string, which a caller cannot tell from a category with
// an empty title.
std::string HxIdrisiImageHeader::CategoryTitle(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_CategoryTitles.size())
        return std::string();
    return m_CategoryTitles[static_cast<std::size_t>(index)];
}

// Replaces an existing title only; the list does not grow here.
void HxIdrisiImageHeader::CategoryTitle(int index, const std::string& title)
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_CategoryTitles.size())
        throw std::invalid_argument("Category index " + std::to_string(index) + " is outside the " +
                                    std::to_string(m_CategoryTitles.size()) + " categories.");
    m_CategoryTitles[static_cast<std::size_t>(index)] = title;
}

// Exact, case-sensitive comparison. Of duplicate titles the lowest index wins; -1 means not found.
int HxIdrisiImageHeader::CategoryIndex(const std::string& title) const
{
    for (std::size_t i = 0; i < m_CategoryTitles.size(); ++i)
        if (m_CategoryTitles[i] == title)
            return static_cast<int>(i);
    return -1;
}

// False means the file did not open, the count line or a title line is too short, or the count is
// implausible. A negative count throws instead.
bool HxIdrisiImageHeader::ReadFile(const std::string& path)
{
    const bool full = IsFullFormat(path);
    FILE* opened = nullptr;
    if (FileOpenWithRetry(true, false, opened, path, "rb") == nullptr)
        return false;
    const std::unique_ptr<FILE, FileCloser> file(opened);

    char line[kLineSize];
    for (const Field& field : kFields)
    {
        if (field.fullFormatOnly && !full)
            continue;
        GetLine(line, kLineSize, file.get());
        const std::string value = LineValue(line);
        if (field.text != nullptr)
            this->*field.text = value;
        else if (field.integer != nullptr)
            this->*field.integer = ClampToInt(LeadingInteger(value));
        else
            this->*field.real = LeadingDouble(value);
    }

    // LineValue would turn a short line into text that reads as 0, so the length is checked first;
    // otherwise a missing count would pass as an empty legend.
    GetLine(line, kLineSize, file.get());
    if (std::strlen(line) < static_cast<std::size_t>(DESCRIPTOR_WIDTH))
        return false;
    // Not clamped, so that negative and huge counts reach the checks below as they stand. The
    // unsigned comparison relies on negatives having been thrown out before it.
    const long long count = LeadingInteger(LineValue(line));
    if (count < 0)
        throw std::invalid_argument("Negative category count " + std::to_string(count) + " in " +
                                    EscapeControlCharacters(path));
    // Every category takes a line of its own: a count beyond the file's size is damage, and
    // resizing to it would only claim memory.
    if (static_cast<unsigned long long>(count) > GetFileSize(path))
        return false;
    // Titles come only from this file: a category whose line is missing is empty.
    m_CategoryTitles.assign(static_cast<std::size_t>(count), std::string());
    for (std::string& title : m_CategoryTitles)
    {
        // The category number in the line is not read; the order of the lines gives the index. A
        // line of just the key width is accepted as an empty title.
        GetLine(line, kLineSize, file.get());
        if (std::strlen(line) <= static_cast<std::size_t>(DESCRIPTOR_WIDTH - 1))
            return false;
        title = LineValue(line);
    }
    return true;
}

bool HxIdrisiImageHeader::WriteFile(const std::string& path)
{
    const bool full = IsFullFormat(path);
    if (full)
    {
        // Writing changes the object: the display range is replaced by the value range before the
        // lines are built.
        m_DisplayMinValue = m_MinValue;
        m_DisplayMaxValue = m_MaxValue;
    }

    std::string text;
    for (const Field& field : kFields)
    {
        if (field.fullFormatOnly && !full)
            continue;
        // Real numbers get 15 significant digits, so 0.1 is written as 0.1 and not as
        // 0.10000000000000001.
        text += field.key;
        if (field.text != nullptr)
            text += this->*field.text;
        else if (field.integer != nullptr)
            text += std::to_string(this->*field.integer);
        else
            text += FormatStringC("%.15g", this->*field.real);
        text += '\n';
    }
    text += kLegendKey + std::to_string(m_CategoryTitles.size()) + '\n';
    for (std::size_t i = 0; i < m_CategoryTitles.size(); ++i)
    {
        const int number = static_cast<int>(i);
        // "code %6d : " gives 14 characters, the length of the keys in the table, so LineValue can
        // skip it in the same way.
        text += full ? FormatStringC("code %6d : ", number) : FormatStringC("category %2d : ", number);
        text += m_CategoryTitles[i];
        text += '\n';
    }
    // The whole text is complete before the file is touched, and the result of that one write is
    // the result of the method.
    return WriteFileAtomically(path, text);
}

} // namespace LandweaveLib::IO
