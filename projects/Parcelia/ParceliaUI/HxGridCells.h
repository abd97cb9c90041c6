#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace Parcelia
{

/// The value of one cell of the plug-in's grids: nothing, a truth value, an integer, a real number or
/// a text. The kind of a cell's current value decides how text pasted into it converts and how it
/// shows.
using HxGridValue = std::variant<std::monostate, bool, long, double, std::string>;

/// The text a cell shows and copies: reals with five decimals ("0.10000") whatever the locale,
/// integers in decimal, truth values as "1" or "0", nothing as an empty text.
std::string FormatGridValue(const HxGridValue& value);

/// `text` converted to the kind of `like`, or none when it does not convert: finite reals and
/// integers in the C locale's form over the whole text (an integer cell also takes a real without
/// fraction), truth values from "1", "0", "true" or "false" (any case), any text for a text cell.
/// Nothing converts to an empty cell.
std::optional<HxGridValue> ConvertGridText(const std::string& text, const HxGridValue& like);

/// `text` without the white space at both ends.
std::string TrimGridText(const std::string& text);

/// The numbers a cell takes, both bounds included. An integer cell takes no more than an `int`
/// holds, whatever its range says.
struct HxGridRange
{
    constexpr HxGridRange(double low = -std::numeric_limits<double>::infinity(),
                          double high = std::numeric_limits<double>::infinity())
        : min(low), max(high)
    {
    }

    double min;
    double max;
};

/// Whether `value` lies in `range`; NaN lies in none.
bool IsInGridRange(double value, const HxGridRange& range);

/// What text typed or pasted into a cell comes to: the value it converts to, or none and the message
/// that tells the user why the cell refuses it.
struct HxGridEntry
{
    std::optional<HxGridValue> value;
    std::string message;
};

/// `text`, trimmed, as a cell whose value is `like` and whose numbers lie in `range` takes it
/// (`ConvertGridText`). A real cell refuses anything but a number with "Please enter a number.", an
/// integer cell anything but a whole number with "Please enter an integer.", and a number outside the
/// range with the range's text ("Please enter a number between 0 and 1.", "Please enter a number of
/// 0 or more.", "Please enter an integer between 0 and 2147483647."): the texts of the pages' number
/// fields. A truth-value cell refuses anything but a truth value with "Please enter 1 or 0."; a text
/// cell takes any text.
HxGridEntry CheckGridText(const std::string& text, const HxGridValue& like, const HxGridRange& range);

/// The cells of a grid as the clipboard keys see them. The grid control answers for its window; a
/// test answers for a table of its own.
class HxGridCells
{
public:
    virtual ~HxGridCells() = default;

    virtual int GetRowCount() const = 0;
    virtual int GetColumnCount() const = 0;
    /// A column of width 0: neither copied nor pasted into.
    virtual bool IsColumnHidden(int column) const = 0;
    /// A cell that a paste or a cut leaves alone.
    virtual bool IsCellReadOnly(int row, int column) const = 0;
    /// The numbers the cell takes; any by default.
    virtual HxGridRange GetCellRange(int /*row*/, int /*column*/) const { return HxGridRange(); }
    virtual HxGridValue GetCell(int row, int column) const = 0;
    /// Sets the cell's value; with `notify` the grid tells its page that the cell changed.
    virtual void SetCell(int row, int column, const HxGridValue& value, bool notify) = 0;
    /// How a message names the cell to the user; "row 3, column 2" (counted from 1) by default.
    virtual std::string GetCellName(int row, int column) const;
};

/// A pasted field that a cell refused: the cell, the field as pasted (trimmed) and why.
struct HxGridRefusal
{
    int row;
    int column;
    std::string text;
    std::string message;
};

/// The most refused cells that one message lists; it counts the rest.
constexpr std::size_t MaxListedPasteRefusals = 10;
/// The most bytes of a refused field that the message shows, never cutting a character; a longer
/// field is cut with "...".
constexpr std::size_t MaxShownPasteText = 32;

/// Pastes clipboard text into `cells` with its first cell at (`row`, `column`) and answers how many
/// cells were set.
///
/// The text, trimmed at both ends, gives one grid row per line ("\n"); a line gives one cell per
/// field, fields being separated by a tab or a comma. Hidden columns are stepped over, before the
/// first field and between fields. Each field, trimmed, converts to the kind of the target cell's
/// current value and is set with notification; a field that the cell refuses (`CheckGridText` with
/// the cell's range), that falls on a read-only cell, or that lies beyond the last row or column
/// leaves the grid as it is, and the paste goes on with the next field. The fields that editable
/// cells refused with a reason are added to `refused`, when given, in the order pasted.
int PasteGridText(HxGridCells& cells, int row, int column, const std::string& text,
                  std::vector<HxGridRefusal>* refused = nullptr);

/// The one message that tells the user which cells refused a paste and why: a line per cell with its
/// name (`HxGridCells::GetCellName`), the pasted text and the cell's reason, at most
/// `MaxListedPasteRefusals` of them and a count of the rest. Empty when nothing was refused.
std::string PasteRefusalMessage(const HxGridCells& cells, const std::vector<HxGridRefusal>& refused);

/// The cells of rows `top`..`bottom` and columns `left`..`right` (inclusive, clipped to the grid) as
/// text that `PasteGridText` takes back: the shown texts of a row's cells joined by tabs, one line per
/// row, hidden columns left out.
std::string CopyGridText(const HxGridCells& cells, int top, int left, int bottom, int right);

/// Empties the editable cells of the block, with notification: each takes the empty value of its
/// kind (0, 0.0, false or an empty text). Answers how many cells changed.
int ClearGridCells(HxGridCells& cells, int top, int left, int bottom, int right);

/// A group of radio cells of one grid: choosing a member clears every other member. The page that
/// fills the grid owns the group; window thread only.
class HxGridRadioGroup
{
public:
    void Add(int row, int column) { m_Members.emplace_back(row, column); }
    void Clear() { m_Members.clear(); }
    const std::vector<std::pair<int, int>>& GetMembers() const { return m_Members; }

    /// Sets every member of `cells` to false and the cell (`row`, `column`) to true, without
    /// notification.
    void Choose(HxGridCells& cells, int row, int column) const;

    /// The member whose value is true, or (-1, -1).
    std::pair<int, int> GetChosen(const HxGridCells& cells) const;

private:
    std::vector<std::pair<int, int>> m_Members;
};

} // namespace Parcelia
