/*
 * Carries text between the clipboard and the typed cells of a grid, which it reaches through
 * `HxGridCells`. A paste splits the text into lines and fields, passes each field that meets an
 * editable cell through `CheckGridText`, and sets the value only when conversion and range check
 * both succeed. A copy goes the other way through `FormatGridValue`. The kind of a cell is read
 * from its current value, so clearing writes an empty value of the same kind and a later paste
 * still converts alike. The functions keep nothing between calls; the radio group holds only cell
 * positions and reads its choice back from the grid.
 */
#include "HxGridCells.h"

#include "LandweaveLib/HxStringUtil.h"
#include "LandweaveMFCUISDK/HxNumberValidation.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace Parcelia
{

namespace
{

// The cast keeps bytes above 127, as in UTF-8 text, from reaching `std::isspace` as negative
// numbers, for which its behaviour is undefined.
bool IsBlank(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// `std::from_chars` stops at the first character it cannot use, so `end` must reach `last`: "1.5x"
// gives none. An empty text or a lone "+" fails as well, and so does "1e999", which overflows. The
// finite test is needed because `from_chars` accepts "inf" and "nan".
std::optional<double> ToDouble(const std::string& text)
{
    double value = 0.0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // A leading '+' is what spreadsheets may write; the number itself follows the C locale.
    if (first != last && *first == '+')
        ++first;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last || first == last || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<long> ToLong(const std::string& text)
{
    long value = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '+')
        ++first;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error == std::errc() && end == last && first != last)
        return value;
    // A whole real ("2.00000", as a real cell copies) fits an integer cell.
    const std::optional<double> real = ToDouble(text);
    // "2.5" fails the `floor` test. The upper comparison is strict because a 64-bit maximum rounds
    // up to 2^63 as a double, which no `long` holds, and casting it would be undefined. An integer
    // too long for `from_chars`, such as "99999999999999999999", also arrives here and is refused
    // by the bounds.
    if (real && std::isfinite(*real) && *real == std::floor(*real) &&
        *real >= static_cast<double>(std::numeric_limits<long>::min()) &&
        *real < static_cast<double>(std::numeric_limits<long>::max()))
        return static_cast<long>(*real);
    return std::nullopt;
}

// The whole text must match, so the caller trims first: "TRUE" gives true, while "yes" and "01"
// give none.
std::optional<bool> ToBool(const std::string& text)
{
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    if (lower == "1" || lower == "true")
        return true;
    if (lower == "0" || lower == "false")
        return false;
    return std::nullopt;
}

/// The fields of one pasted line: a tab or a comma ends each, so "a,,b" has an empty middle field.
std::vector<std::string> SplitFields(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;)
    {
        const std::size_t separator = line.find_first_of("\t,", start);
        // There is one field more than there are separators: an empty line gives one empty field,
        // and "a," gives "a" and an empty one. In that last case `start` equals the line's length,
        // which `substr` still accepts.
        fields.push_back(
            line.substr(start, separator == std::string::npos ? std::string::npos : separator - start));
        if (separator == std::string::npos)
            return fields;
        start = separator + 1;
    }
}

/// The first column from `column` on that is not hidden, or the column count.
int NextShownColumn(const HxGridCells& cells, int column)
{
    const int count = cells.GetColumnCount();
    while (column < count && cells.IsColumnHidden(column))
        ++column;
    return column;
}

// The cases follow the order of the alternatives in `HxGridValue`, as they do in
// `ConvertGridText`; a change to that order must be made in both. The literals `0L` and `0.0`
// select the integer and the real alternative.
HxGridValue EmptyValueLike(const HxGridValue& value)
{
    switch (value.index())
    {
    case 1:
        return false;
    case 2:
        return 0L;
    case 3:
        return 0.0;
    case 4:
        return std::string();
    default:
        return std::monostate();
    }
}

} // namespace

std::string FormatGridValue(const HxGridValue& value)
{
    if (const auto* real = std::get_if<double>(&value))
    {
        // The largest double has 309 digits before the point; with a sign, the point and five
        // decimals that makes 316 characters, so the conversion cannot run out of room and its
        // error code is not looked at.
        char text[400];
        const auto result = std::to_chars(text, text + sizeof text, *real, std::chars_format::fixed, 5);
        return std::string(text, result.ptr);
    }
    if (const auto* integer = std::get_if<long>(&value))
        return std::to_string(*integer);
    if (const auto* truth = std::get_if<bool>(&value))
        return *truth ? "1" : "0";
    if (const auto* text = std::get_if<std::string>(&value))
        return *text;
    return std::string();
}

// White space is not removed here: " 5" does not convert to a number, which is why `CheckGridText`
// trims before it calls this.
std::optional<HxGridValue> ConvertGridText(const std::string& text, const HxGridValue& like)
{
    switch (like.index())
    {
    case 1:
        if (const auto truth = ToBool(text))
            return HxGridValue(*truth);
        return std::nullopt;
    case 2:
        if (const auto integer = ToLong(text))
            return HxGridValue(*integer);
        return std::nullopt;
    case 3:
        if (const auto real = ToDouble(text))
            return HxGridValue(*real);
        return std::nullopt;
    case 4:
        return HxGridValue(text);
    default:
        return std::nullopt;
    }
}

bool IsInGridRange(double value, const HxGridRange& range)
{
    return value >= range.min && value <= range.max;
}

namespace
{

namespace Check = LandweaveMFCUISDK::NumberValidation;

// `%g` drops needless zeros, so a bound of 0 reads "0" and one of 0.5 reads "0.5", unlike the five
// decimals of a cell.
std::string FormatBound(double bound)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", bound);
    return text;
}

// Called after a finite number has failed the range. An unbounded range refuses no such number, so
// when the lower bound is not finite it is the upper one that the number exceeded.
std::string RealRangeMessage(const HxGridRange& range)
{
    const bool low = std::isfinite(range.min);
    const bool high = std::isfinite(range.max);
    if (low && high)
        return Check::NumberRangeMessage(range.min, range.max);
    if (low)
        return "Please enter a number of " + FormatBound(range.min) + " or more.";
    return "Please enter a number of " + FormatBound(range.max) + " or less.";
}

} // namespace

HxGridEntry CheckGridText(const std::string& text, const HxGridValue& like, const HxGridRange& range)
{
    HxGridEntry entry;
    const std::optional<HxGridValue> value = ConvertGridText(TrimGridText(text), like);
    // Only a successfully converted real enters this block, and it leaves with either a value or a
    // range message. A real cell that gets past it therefore holds text that is not a number.
    if (const auto* real = value ? std::get_if<double>(&*value) : nullptr)
    {
        if (IsInGridRange(*real, range))
            entry.value = value;
        else
            entry.message = RealRangeMessage(range);
        return entry;
    }
    if (std::holds_alternative<long>(like))
    {
        // What an int holds is the widest range of an integer cell: the pages keep ints.
        const double low =
            std::max(std::ceil(range.min), static_cast<double>(std::numeric_limits<int>::min()));
        const double high =
            std::min(std::floor(range.max), static_cast<double>(std::numeric_limits<int>::max()));
        if (!value)
            entry.message = Check::IntegerMessage();
        else if (const long integer = std::get<long>(*value); integer >= low && integer <= high)
            entry.value = value;
        else
            entry.message = Check::IntegerRangeMessage(static_cast<int>(low), static_cast<int>(high));
        return entry;
    }
    // For an empty cell the last branch stores the missing value and leaves the message empty.
    // Such a refusal has no reason to show, and `PasteGridText` does not list it.
    if (std::holds_alternative<double>(like))
        entry.message = Check::NumberMessage();
    else if (std::holds_alternative<bool>(like) && !value)
        entry.message = "Please enter 1 or 0.";
    else
        entry.value = value;
    return entry;
}

std::string HxGridCells::GetCellName(int row, int column) const
{
    return "row " + std::to_string(row + 1) + ", column " + std::to_string(column + 1);
}

std::string TrimGridText(const std::string& text)
{
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && IsBlank(text[first]))
        ++first;
    // The test against `first` stops the scan on a text of white space alone, which comes out
    // empty.
    while (last > first && IsBlank(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

// With column 1 hidden, pasting "1\t2\n3" at (0, 0) puts 1 into column 0 and 2 into column 2 of
// the first row, and 3 into column 0 of the second. If those cells take the values, the answer is
// 3.
int PasteGridText(HxGridCells& cells, int row, int column, const std::string& text,
                  std::vector<HxGridRefusal>* refused)
{
    if (row < 0 || column < 0)
        return 0;
    // Clipboard text often ends in a line break. Left in place, it would give a last line with one
    // empty field, which would blank a text cell or add a refusal in the row below.
    const std::string trimmed = TrimGridText(text);
    if (trimmed.empty())
        return 0;
    int set = 0;
    std::size_t lineStart = 0;
    for (int targetRow = row;; ++targetRow)
    {
        const std::size_t lineEnd = trimmed.find('\n', lineStart);
        const std::string line =
            trimmed.substr(lineStart, lineEnd == std::string::npos ? std::string::npos : lineEnd - lineStart);
        if (targetRow < cells.GetRowCount())
        {
            int targetColumn = NextShownColumn(cells, column);
            for (const std::string& field : SplitFields(line))
            {
                if (targetColumn >= cells.GetColumnCount())
                    break;
                // A read-only cell still uses up its field, so the fields after it keep their
                // columns.
                if (!cells.IsCellReadOnly(targetRow, targetColumn))
                {
                    // The check trims the field, which also removes the "\r" that a Windows line
                    // end leaves on the last field of a line.
                    const HxGridEntry entry = CheckGridText(field, cells.GetCell(targetRow, targetColumn),
                                                            cells.GetCellRange(targetRow, targetColumn));
                    if (entry.value)
                    {
                        cells.SetCell(targetRow, targetColumn, *entry.value, true);
                        ++set;
                    }
                    else if (refused != nullptr && !entry.message.empty())
                        refused->push_back({targetRow, targetColumn, TrimGridText(field), entry.message});
                }
                targetColumn = NextShownColumn(cells, targetColumn + 1);
            }
        }
        if (lineEnd == std::string::npos)
            return set;
        lineStart = lineEnd + 1;
    }
}

// With 12 refusals the first 10 are listed and the text ends in "... and 2 more cells."; with 11
// it ends in "... and 1 more cell."
std::string PasteRefusalMessage(const HxGridCells& cells, const std::vector<HxGridRefusal>& refused)
{
    if (refused.empty())
        return std::string();
    std::string message = refused.size() == 1 ? "One cell did not take the pasted text and keeps its value:"
                                              : "Some cells did not take the pasted text and keep their values:";
    for (std::size_t i = 0; i < refused.size() && i < MaxListedPasteRefusals; ++i)
    {
        const HxGridRefusal& refusal = refused[i];
        message += "\n" + cells.GetCellName(refusal.row, refusal.column) + " (\"" +
                   ShortenedAtCharacter(refusal.text, MaxShownPasteText) + "\"): " + refusal.message;
    }
    if (refused.size() > MaxListedPasteRefusals)
    {
        const std::size_t rest = refused.size() - MaxListedPasteRefusals;
        message += "\n... and " + std::to_string(rest) + (rest == 1 ? " more cell." : " more cells.");
    }
    return message;
}

// Two rows holding 1, 2.5 and 3, 0.1 give "1\t2.50000\n3\t0.10000", with no line break at the end.
// Reals travel as shown, so 0.123456 comes back from a paste as 0.12346.
std::string CopyGridText(const HxGridCells& cells, int top, int left, int bottom, int right)
{
    top = std::max(top, 0);
    left = std::max(left, 0);
    bottom = std::min(bottom, cells.GetRowCount() - 1);
    right = std::min(right, cells.GetColumnCount() - 1);
    std::string text;
    for (int row = top; row <= bottom; ++row)
    {
        if (row > top)
            text += '\n';
        // The flag, rather than a comparison with `left`, decides about the tab, because the
        // leftmost columns of the block may be hidden.
        bool first = true;
        for (int column = left; column <= right; ++column)
        {
            if (cells.IsColumnHidden(column))
                continue;
            if (!first)
                text += '\t';
            first = false;
            text += FormatGridValue(cells.GetCell(row, column));
        }
    }
    return text;
}

int ClearGridCells(HxGridCells& cells, int top, int left, int bottom, int right)
{
    top = std::max(top, 0);
    left = std::max(left, 0);
    bottom = std::min(bottom, cells.GetRowCount() - 1);
    right = std::min(right, cells.GetColumnCount() - 1);
    int cleared = 0;
    for (int row = top; row <= bottom; ++row)
        for (int column = left; column <= right; ++column)
        {
            if (cells.IsColumnHidden(column) || cells.IsCellReadOnly(row, column))
                continue;
            const HxGridValue value = cells.GetCell(row, column);
            const HxGridValue empty = EmptyValueLike(value);
            // Cells that are already empty are not set, so they neither notify the page nor count.
            // A cell without a value equals its own empty value and is passed over here.
            if (value != empty)
            {
                cells.SetCell(row, column, empty, true);
                ++cleared;
            }
        }
    return cleared;
}

// All members are cleared before the chosen cell is set; in the other order a chosen member would
// be cleared again. Members beyond the grid's present size are skipped. A negative `row` or
// `column` leaves the group with nothing chosen.
void HxGridRadioGroup::Choose(HxGridCells& cells, int row, int column) const
{
    for (const auto& [memberRow, memberColumn] : m_Members)
        if (memberRow < cells.GetRowCount() && memberColumn < cells.GetColumnCount())
            cells.SetCell(memberRow, memberColumn, false, false);
    if (row >= 0 && column >= 0 && row < cells.GetRowCount() && column < cells.GetColumnCount())
        cells.SetCell(row, column, true, false);
}

// Members are asked in the order they were added and the first true one wins. A member whose value
// is not a truth value counts as not chosen. Passing (-1, -1) on to `Choose` clears the group.
std::pair<int, int> HxGridRadioGroup::GetChosen(const HxGridCells& cells) const
{
    for (const auto& member : m_Members)
        if (member.first < cells.GetRowCount() && member.second < cells.GetColumnCount())
        {
            const HxGridValue value = cells.GetCell(member.first, member.second);
            if (const auto* truth = std::get_if<bool>(&value); truth != nullptr && *truth)
                return member;
        }
    return {-1, -1};
}

} // namespace Parcelia
