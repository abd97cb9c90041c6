#pragma once

// What the library's parameter grids share: their heading row and column are ordinary read-only
// cells with a heading look (the toolkit's labels hidden), and a copy takes the selected cells as
// tab-separated text.

#include <wx/grid.h>

#include <string>

namespace LandweaveMFCUISDK::GridSupport
{

/// Hides the toolkit's labels and takes every key, so that Enter and Escape reach the grid in a dialog.
void PrepareGrid(wxGrid& grid);
/// Cell (`row`, `col`) shows `text` as a heading: read-only, on the heading background.
void SetHeading(wxGrid& grid, int row, int col, const std::string& text);
void SetRowCount(wxGrid& grid, int rows);
void SetColCount(wxGrid& grid, int cols);
/// The smallest block holding every selected cell (the cursor's cell without a selection); false
/// when nothing is selected and there is no cursor.
bool SelectedRange(const wxGrid& grid, int& top, int& left, int& bottom, int& right);
/// The selected cells' texts in the rows and columns of the selected range: tabs between columns,
/// a line break after each row, empty texts for cells of the range that are not selected.
std::string SelectionText(const wxGrid& grid);
/// Puts `text` on the toolkit's clipboard.
void PutOnClipboard(const std::string& text);
/// Whether `event` is the copy key (Ctrl+C or Ctrl+Insert).
bool IsCopyKey(const wxKeyEvent& event);

} // namespace LandweaveMFCUISDK::GridSupport
