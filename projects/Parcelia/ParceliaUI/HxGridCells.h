#pragma once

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

/// `text` converted to the kind of `like`, or none when it does not convert: reals and integers in
/// the C locale's form over the whole text (an integer cell also takes a real without fraction),
/// truth values from "1", "0", "true" or "false" (any case), any text for a text cell. Nothing
/// converts to an empty cell.
std::optional<HxGridValue> ConvertGridText(const std::string& text, const HxGridValue& like);

/// `text` without the white space at both ends.
std::string TrimGridText(const std::string& text);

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
    virtual HxGridValue GetCell(int row, int column) const = 0;
    /// Sets the cell's value; with `notify` the grid tells its page that the cell changed.
    virtual void SetCell(int row, int column, const HxGridValue& value, bool notify) = 0;
};

/// Pastes clipboard text into `cells` with its first cell at (`row`, `column`) and answers how many
/// cells were set.
///
/// The text, trimmed at both ends, gives one grid row per line ("\n"); a line gives one cell per
/// field, fields being separated by a tab or a comma. Hidden columns are stepped over, before the
/// first field and between fields. Each field, trimmed, converts to the kind of the target cell's
/// current value and is set with notification; a field that does not convert, that falls on a
/// read-only cell, or that lies beyond the last row or column leaves the grid as it is, and the paste
/// goes on with the next field.
int PasteGridText(HxGridCells& cells, int row, int column, const std::string& text);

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
