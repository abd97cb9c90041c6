#pragma once

#include "HxPageTable.h"

#include <wx/colour.h>

#include <cstdint>

class HxUIManager;
class wxSizer;
class wxWindow;

namespace Parcelia
{

class HxBCGPGridCtrl;
class HxGridRadioGroup;

/// A colour kept as 0x00BBGGRR as the toolkit's colour.
inline wxColour ToWxColour(std::uint32_t colour)
{
    return wxColour(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

/// The background of highlighted cells: the land-system manager's colour.
std::uint32_t GetHighlightColour(HxUIManager* manager);

/// What a row header needs beside its text: the grid's 3 pixels at each side, its border and a gap.
constexpr int RowHeaderMargins = 12;

/// Rebuilds `grid` from `table`: columns, row headers (as wide as their longest text needs, from the
/// table's width up to twice that), cells with their kinds, read-only marks and highlights. Radio cells join `group`, which is emptied first (may be null without radio cells);
/// map cells open their maps through `manager`. Window thread.
void FillPageGrid(HxBCGPGridCtrl& grid, const HxPageTable& table, HxUIManager* manager,
                  HxGridRadioGroup* group);

/// Gives the cell the highlight colour, or white.
void SetCellHighlight(HxBCGPGridCtrl& grid, int row, int col, bool highlighted, HxUIManager* manager);

/// The rows whose check box in `column` is checked.
std::vector<int> CheckedRows(const HxBCGPGridCtrl& grid, int column);

/// A page's top row: `label`, stretching sideways and centred vertically, and `help`, where given,
/// at its own size at the right.
wxSizer* MakeLabelRow(wxWindow* label, wxWindow* help = nullptr);

} // namespace Parcelia
