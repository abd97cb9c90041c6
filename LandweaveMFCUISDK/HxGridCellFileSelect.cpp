#include "LandweaveMFCUISDK/HxGridCellFileSelect.h"

#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveMFCUISDK/HxControlDrawer.h"
#include "LandweaveMFCUISDK/HxPathText.h"

#include <wx/dc.h>
#include <wx/settings.h>

using LandweaveMFCUISDK::PathFromWx;
using LandweaveMFCUISDK::PathToWx;

namespace
{
wxRect ToWx(const HxPixelRect& rect)
{
    return wxRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

/// The grids whose clicks already reach their file-select cells.
bool HasClickHandler(wxGrid& grid)
{
    return grid.GetGridWindow() != nullptr && grid.GetGridWindow()->GetName() == "HxFileSelectGridWindow";
}

void InstallClickHandler(wxGrid& grid)
{
    if (HasClickHandler(grid))
        return;
    grid.GetGridWindow()->SetName("HxFileSelectGridWindow");
    grid.Bind(
        wxEVT_GRID_CELL_LEFT_CLICK,
        [&grid](wxGridEvent& event)
        {
            event.Skip();
            CGridCellFileSelect* cell = CGridCellFileSelect::Get(grid, event.GetRow(), event.GetCol());
            if (cell == nullptr)
                return;
            const wxRect rect = grid.CellToRect(event.GetRow(), event.GetCol());
            const wxPoint logical = grid.CalcUnscrolledPosition(event.GetPosition());
            if (cell->OnClick(grid, event.GetRow(), event.GetCol(), logical.x - rect.x, logical.y - rect.y))
                event.Skip(false);
        });
}
} // namespace

CGridCellFileSelect* CGridCellFileSelect::Attach(wxGrid& grid, int row, int col)
{
    auto* cell = new CGridCellFileSelect;
    grid.SetCellRenderer(row, col, cell);
    InstallClickHandler(grid);
    return cell;
}

CGridCellFileSelect* CGridCellFileSelect::Get(wxGrid& grid, int row, int col)
{
    wxGridCellRenderer* renderer = grid.GetCellRenderer(row, col);
    auto* cell = dynamic_cast<CGridCellFileSelect*>(renderer);
    // The grid hands out a reference of its own.
    if (renderer != nullptr)
        renderer->DecRef();
    return cell;
}

void CGridCellFileSelect::SetText(wxGrid& grid, int row, int col, const std::string& text)
{
    grid.SetCellValue(row, col, PathToWx(text.empty() ? "-" : text));
}

void CGridCellFileSelect::Reset()
{
    m_Title.clear();
    m_OpenDialog = true;
    m_DefaultExtension.clear();
    m_Flags = DefaultFlags;
    m_Filter.clear();
    m_StartFolder.clear();
    m_ButtonPressed = false;
}

bool CGridCellFileSelect::IsOnButton(const HxPixelRect& cell, int x, int y)
{
    const int width = cell.right - cell.left;
    const int height = cell.bottom - cell.top;
    return width - height < x && x <= width && y <= height;
}

bool CGridCellFileSelect::ShowsButton(bool gridEditable, bool cellReadOnly, const HxPixelRect& cell)
{
    return gridEditable && !cellReadOnly && cell.right - cell.left > cell.bottom - cell.top;
}

HxPixelRect CGridCellFileSelect::ButtonRect(const HxPixelRect& cell)
{
    const int height = cell.bottom - cell.top;
    return HxPixelRect{cell.right - height + 1, cell.top + 1, cell.right - 1, cell.bottom - 1};
}

HxPixelRect CGridCellFileSelect::TextRect(const HxPixelRect& text, const HxPixelRect& cell)
{
    HxPixelRect result = text;
    const int right = text.right - (cell.bottom - cell.top);
    if (right >= text.left)
        result.right = right;
    return result;
}

bool CGridCellFileSelect::OnClick(wxGrid& grid, int row, int col, int x, int y)
{
    // Only where a button is drawn: a read-only cell or a grid that is not editable keeps its value.
    if (!IsOnButton(m_CellRect, x, y) ||
        !ShowsButton(grid.IsEditable(), grid.IsReadOnly(row, col), m_CellRect))
        return false;
    m_ButtonPressed = true;
    grid.RefreshRect(ToWx(m_CellRect));
    std::string name = PathFromWx(grid.GetCellValue(row, col));
    if (name == "-")
        name.clear();
    LandweaveLib::UI::HxFilePrompt prompt;
    prompt.open = m_OpenDialog;
    prompt.title = m_Title;
    prompt.filter = m_Filter;
    prompt.defaultExtension = m_DefaultExtension;
    prompt.flags = m_Flags;
    // The prompt starts in the folder part of the name.
    prompt.initialName =
        !m_StartFolder.empty() && name.find('/') == std::string::npos ? m_StartFolder + "/" + name : name;
    std::string chosen;
    int filterIndex = 1;
    if (LandweaveLib::UI::GetMessageBoxHandler().PromptForFile(prompt, chosen, filterIndex))
    {
        SetText(grid, row, col, chosen);
        if (grid.GetHandle() != nullptr && !grid.IsFrozen())
            grid.ForceRefresh();
    }
    m_ButtonPressed = false;
    return true;
}

void CGridCellFileSelect::Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row,
                               int col, bool isSelected)
{
    m_CellRect = HxPixelRect{rect.x, rect.y, rect.x + rect.width, rect.y + rect.height};
    const bool button = ShowsButton(grid.IsEditable(), grid.IsReadOnly(row, col), m_CellRect);
    // The text ends where the button begins.
    const HxPixelRect text = button ? TextRect(m_CellRect, m_CellRect) : m_CellRect;
    wxGridCellRenderer::Draw(grid, attr, dc, rect, row, col, isSelected);
    wxGridCellStringRenderer::Draw(grid, attr, dc, ToWx(text), row, col, isSelected);
    if (button)
        DrawButton(grid, dc, ToWx(ButtonRect(m_CellRect)));
}

void CGridCellFileSelect::DrawButton(wxGrid& grid, wxDC& dc, const wxRect& button) const
{
    LandweaveMFCUISDK::MFCUtils::HxControlDrawer drawer;
    if (m_ButtonPressed)
        drawer.DrawButtonPushed(grid.GetGridWindow(), dc, button);
    else
        drawer.DrawButtonDefault(grid.GetGridWindow(), dc, button);
    const wxFont previousFont = dc.GetFont();
    const wxColour previousColour = dc.GetTextForeground();
    const int previousMode = dc.GetBackgroundMode();
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    dc.SetTextForeground(*wxBLACK);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    wxRect label(button.x + 1, button.y + 2 - 2, button.width - 2, button.height - 4);
    if (m_ButtonPressed)
        label.Offset(1, 1);
    dc.DrawLabel("...", label, wxALIGN_CENTER);
    dc.SetFont(previousFont);
    dc.SetTextForeground(previousColour);
    dc.SetBackgroundMode(previousMode);
}

wxGridCellRenderer* CGridCellFileSelect::Clone() const
{
    auto* copy = new CGridCellFileSelect;
    copy->m_Title = m_Title;
    copy->m_OpenDialog = m_OpenDialog;
    copy->m_DefaultExtension = m_DefaultExtension;
    copy->m_Flags = m_Flags;
    copy->m_Filter = m_Filter;
    copy->m_StartFolder = m_StartFolder;
    return copy;
}
