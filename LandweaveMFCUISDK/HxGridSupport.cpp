#include "HxGridSupport.h"
#include "LandweaveMFCUISDK/HxShownText.h"

#include <wx/clipbrd.h>
#include <wx/settings.h>

#include <algorithm>

namespace LandweaveMFCUISDK::GridSupport
{

void PrepareGrid(wxGrid& grid)
{
    grid.SetRowLabelSize(0);
    grid.SetColLabelSize(0);
    grid.SetWindowStyleFlag(grid.GetWindowStyleFlag() | wxWANTS_CHARS);
}

void SetHeading(wxGrid& grid, int row, int col, const std::string& text)
{
    grid.SetCellValue(row, col, LandweaveMFCUISDK::ShownText(text));
    grid.SetReadOnly(row, col, true);
    grid.SetCellBackgroundColour(row, col, wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
}

void SetRowCount(wxGrid& grid, int rows)
{
    const int current = grid.GetNumberRows();
    if (rows > current)
        grid.AppendRows(rows - current);
    else if (rows < current)
        grid.DeleteRows(rows, current - rows);
}

void SetColCount(wxGrid& grid, int cols)
{
    const int current = grid.GetNumberCols();
    if (cols > current)
        grid.AppendCols(cols - current);
    else if (cols < current)
        grid.DeleteCols(cols, current - cols);
}

bool SelectedRange(const wxGrid& grid, int& top, int& left, int& bottom, int& right)
{
    bool any = false;
    for (const wxGridBlockCoords& block : grid.GetSelectedBlocks())
    {
        if (!any)
        {
            top = block.GetTopRow();
            left = block.GetLeftCol();
            bottom = block.GetBottomRow();
            right = block.GetRightCol();
            any = true;
            continue;
        }
        top = std::min(top, block.GetTopRow());
        left = std::min(left, block.GetLeftCol());
        bottom = std::max(bottom, block.GetBottomRow());
        right = std::max(right, block.GetRightCol());
    }
    if (!any && grid.GetGridCursorRow() >= 0 && grid.GetGridCursorCol() >= 0)
    {
        top = bottom = grid.GetGridCursorRow();
        left = right = grid.GetGridCursorCol();
        any = true;
    }
    return any && top >= 0 && left >= 0 && bottom < grid.GetNumberRows() && right < grid.GetNumberCols();
}

std::string SelectionText(const wxGrid& grid)
{
    int top = 0, left = 0, bottom = -1, right = -1;
    if (!SelectedRange(grid, top, left, bottom, right))
        return std::string();
    const bool onlyCursor = grid.GetSelectedBlocks().begin() == grid.GetSelectedBlocks().end();
    std::string text;
    for (int row = top; row <= bottom; ++row)
    {
        for (int col = left; col <= right; ++col)
        {
            if (col > left)
                text += '\t';
            if (onlyCursor || grid.IsInSelection(row, col))
                text += grid.GetCellValue(row, col).utf8_string();
        }
        text += '\n';
    }
    return text;
}

void PutOnClipboard(const std::string& text)
{
    wxClipboardLocker locker;
    if (!locker)
        return;
    wxTheClipboard->SetData(new wxTextDataObject(LandweaveMFCUISDK::ShownText(text)));
    wxTheClipboard->Flush();
}

bool IsCopyKey(const wxKeyEvent& event)
{
    return event.GetModifiers() == wxMOD_CONTROL &&
           (event.GetKeyCode() == 'C' || event.GetKeyCode() == WXK_INSERT);
}

} // namespace LandweaveMFCUISDK::GridSupport
