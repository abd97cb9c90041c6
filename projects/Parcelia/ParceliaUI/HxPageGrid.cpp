/*
 * Turns a window-free `HxPageTable` into the contents of a grid control and reads check marks back
 * out of it. `FillPageGrid` drops the old rows and columns and builds new ones inside one batch:
 * columns first, then rows, then the cells by their kind. Highlighting takes its colour from one
 * lookup, both for a whole table and for a single cell changed later through `SetCellHighlight`.
 * Radio cells are also entered in the caller's group, which therefore has to be emptied along with
 * the grid.
 */
#include "HxPageGrid.h"

#include "HxBCGPGridCtrl.h"
#include "HxBCGPGridItems.h"
#include "HxParceliaUIManager.h"
#include "LandweaveMFCUISDK/HxShownText.h"

#include <wx/sizer.h>

#include <algorithm>

namespace Parcelia
{

// The cast gives null for a null manager as well as for one of another type, so both cases fall
// back to the shared instance.
std::uint32_t GetHighlightColour(HxUIManager* manager)
{
    if (auto* parcelia = dynamic_cast<HxParceliaUIManager*>(manager))
        return parcelia->m_HighlightColour;
    return HxParceliaUIManager::Instance().m_HighlightColour;
}

void SetCellHighlight(HxBCGPGridCtrl& grid, int row, int col, bool highlighted, HxUIManager* manager)
{
    // Taking a highlight away paints the cell white; it does not restore the grid's default
    // background.
    grid.SetCellBackgroundColour(row, col,
                                 ToWxColour(highlighted ? GetHighlightColour(manager) : UnhighlightedColour));
    // The same corner twice makes a block of one cell, so nothing else is repainted.
    grid.RefreshBlock(row, col, row, col);
}

namespace
{

/// The width of the row headers: the table's, widened to the longest header text and its margins,
/// up to twice the table's, so that long names do not take the room of the columns.
int RowHeaderWidth(const HxBCGPGridCtrl& grid, const HxPageTable& table)
{
    // A label width of 0 hides the row headers.
    if (!table.rowHeaders)
        return 0;
    const wxFont font = grid.GetLabelFont();
    int width = table.rowHeaderWidth;
    for (const std::string& text : table.rowHeaderTexts)
    {
        // With a table width of 150, a text of 100 pixels needs 112 and leaves 150, one of 200
        // gives 212, and one of 400 asks for 412 but is cut to 300 by the final limit.
        int textWidth = 0;
        int textHeight = 0;
        grid.GetTextExtent(LandweaveMFCUISDK::ShownText(text), &textWidth, &textHeight, nullptr, nullptr,
                           &font);
        width = std::max(width, textWidth + RowHeaderMargins);
    }
    return std::min(width, 2 * table.rowHeaderWidth);
}

} // namespace

void FillPageGrid(HxBCGPGridCtrl& grid, const HxPageTable& table, HxUIManager* manager,
                  HxGridRadioGroup* group)
{
    grid.BeginBatch();
    // The open editor belongs to a cell that is about to be deleted, so it is closed before the
    // rows go.
    if (grid.IsCellEditControlEnabled())
        grid.DisableCellEditControl();
    if (grid.GetNumberRows() > 0)
        grid.DeleteRows(0, grid.GetNumberRows());
    if (grid.GetNumberCols() > 0)
        grid.DeleteCols(0, grid.GetNumberCols());
    // The group remembers rows and columns of the old cells; without this it would mix them with
    // the positions added below.
    if (group != nullptr)
        group->Clear();
    grid.SetColumnAutoSize(table.autoSizeColumns);
    grid.SetRowLabelSize(RowHeaderWidth(grid, table));
    // A height of 0 hides the column labels.
    grid.SetColLabelSize(table.columnHeader ? grid.GetDefaultRowHeight() : 0);
    grid.AppendCols(static_cast<int>(table.columns.size()));
    for (std::size_t c = 0; c < table.columns.size(); ++c)
    {
        grid.SetColLabelValue(static_cast<int>(c), LandweaveMFCUISDK::ShownText(table.columns[c].header));
        grid.SetColSize(static_cast<int>(c), table.columns[c].width);
        grid.SetColumnRange(static_cast<int>(c), table.columns[c].range);
    }
    grid.AppendRows(static_cast<int>(table.rows.size()));
    // Looked up once, so all highlighted cells of this fill get the same colour.
    const wxColour highlight = ToWxColour(GetHighlightColour(manager));
    for (std::size_t r = 0; r < table.rows.size(); ++r)
    {
        const int row = static_cast<int>(r);
        // There may be fewer header texts than rows; the remaining rows get none from here.
        if (r < table.rowHeaderTexts.size())
            grid.SetRowHeaderText(row, table.rowHeaderTexts[r]);
        const std::vector<HxPageCell>& cells = table.rows[r];
        // Cells beyond the last column are ignored, and a row that is too short leaves its last
        // cells as the grid made them.
        for (std::size_t c = 0; c < cells.size() && c < table.columns.size(); ++c)
        {
            const int col = static_cast<int>(c);
            const HxPageCell& cell = cells[c];
            switch (cell.kind)
            {
            case HxPageCellKind::Radio:
            {
                // A value that is not a truth value counts as not chosen.
                const bool* chosen = std::get_if<bool>(&cell.value);
                HxBCGPGridRadioItem::Attach(grid, row, col, chosen != nullptr && *chosen, group);
                if (group != nullptr)
                    group->Add(row, col);
                break;
            }
            case HxPageCellKind::Map:
            {
                // Without a text in the value, the cell gets an empty one.
                const std::string* text = std::get_if<std::string>(&cell.value);
                HxMapGridCell* map = HxMapGridCell::Attach(grid, row, col, text ? *text : std::string(),
                                                           manager, cell.map.windowId);
                map->SetMapTitle(cell.map.title);
                map->SetMapFile(cell.map.map);
                map->SetMapLegendFilename(cell.map.legend);
                break;
            }
            // Value and Check cells share this branch: the kind makes no difference here, only the
            // type held in the value. The read-only mark is applied here alone, not to radio or
            // map cells.
            default:
                grid.SetItemValue(row, col, cell.value);
                grid.SetReadOnly(row, col, cell.readOnly);
                break;
            }
            // Comes after the switch, so it covers every kind of cell. The others need no white,
            // since their cells have just been created.
            if (cell.highlighted)
                grid.SetCellBackgroundColour(row, col, highlight);
        }
    }
    // Columns that keep their widths widen to their texts: a number cut at the left would read as
    // another number.
    if (!table.autoSizeColumns)
        for (std::size_t c = 0; c < table.columns.size(); ++c)
        {
            const int col = static_cast<int>(c);
            // False keeps the fitted width from becoming the column's minimum, so the column can
            // still be made narrower.
            grid.AutoSizeColumn(col, false);
            // The table's width is the lower limit: at 100, a text needing 130 keeps 130, while
            // one needing 60 is set back to 100.
            if (grid.GetColSize(col) < table.columns[c].width)
                grid.SetColSize(col, table.columns[c].width);
        }
    grid.EndBatch();
    grid.ForceRefresh();
    // The columns share the width again, as they do after a resize.
    grid.SendSizeEvent();
}

// Answers the rows in ascending order; a cell that holds no truth value counts as unchecked.
std::vector<int> CheckedRows(const HxBCGPGridCtrl& grid, int column)
{
    std::vector<int> rows;
    for (int row = 0; row < grid.GetRowCount(); ++row)
    {
        const HxGridValue& value = grid.GetItemValue(row, column);
        if (const bool* checked = std::get_if<bool>(&value); checked != nullptr && *checked)
            rows.push_back(row);
    }
    return rows;
}

// The caller owns the sizer until it is given to a window or another sizer.
wxSizer* MakeLabelRow(wxWindow* label, wxWindow* help)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(label, 1, wxALIGN_CENTER_VERTICAL);
    if (help != nullptr)
        row->Add(help, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 8);
    return row;
}

} // namespace Parcelia
