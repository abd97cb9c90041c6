#include "HxBCGPGridCtrl.h"

#include "HxBCGPGridItems.h"

#include "LandweaveLib/HxMessageBox.h"

#include <wx/clipbrd.h>
#include <wx/control.h>
#include <wx/dataobj.h>
#include <wx/dc.h>

#include <algorithm>

namespace Parcelia
{

namespace
{

const HxGridValue NoValue;

wxString TypeNameOf(const HxGridValue& value)
{
    switch (value.index())
    {
    case 1:
        return wxGRID_VALUE_BOOL;
    case 2:
        return wxGRID_VALUE_NUMBER;
    case 3:
        return wxGRID_VALUE_FLOAT;
    default:
        return wxGRID_VALUE_STRING;
    }
}

} // namespace

bool HxGridTable::Contains(int row, int col) const
{
    return row >= 0 && col >= 0 && row < static_cast<int>(m_Cells.size()) && col < m_Columns;
}

const HxGridValue& HxGridTable::GetCell(int row, int col) const
{
    return Contains(row, col) ? m_Cells[row][col] : NoValue;
}

void HxGridTable::SetCell(int row, int col, const HxGridValue& value)
{
    if (Contains(row, col))
        m_Cells[row][col] = value;
}

HxGridRange HxGridTable::GetColumnRange(int col) const
{
    return col >= 0 && col < static_cast<int>(m_ColumnRanges.size()) ? m_ColumnRanges[col] : HxGridRange();
}

void HxGridTable::SetColumnRange(int col, const HxGridRange& range)
{
    if (col >= 0 && col < m_Columns)
    {
        m_ColumnRanges.resize(static_cast<std::size_t>(m_Columns));
        m_ColumnRanges[col] = range;
    }
}

bool HxGridTable::IsEmptyCell(int row, int col)
{
    return std::holds_alternative<std::monostate>(GetCell(row, col));
}

wxString HxGridTable::GetValue(int row, int col)
{
    return wxString::FromUTF8(FormatGridValue(GetCell(row, col)));
}

void HxGridTable::SetValue(int row, int col, const wxString& value)
{
    if (!Contains(row, col))
        return;
    HxGridValue& cell = m_Cells[row][col];
    const std::string text = value.utf8_string();
    if (std::holds_alternative<std::monostate>(cell))
        cell = text;
    else if (const HxGridEntry entry = CheckGridText(text, cell, GetColumnRange(col)); entry.value)
        cell = *entry.value;
}

wxString HxGridTable::GetTypeName(int row, int col)
{
    return TypeNameOf(GetCell(row, col));
}

bool HxGridTable::CanGetValueAs(int row, int col, const wxString& typeName)
{
    return typeName == wxGRID_VALUE_STRING || typeName == TypeNameOf(GetCell(row, col));
}

bool HxGridTable::CanSetValueAs(int row, int col, const wxString& typeName)
{
    return CanGetValueAs(row, col, typeName);
}

long HxGridTable::GetValueAsLong(int row, int col)
{
    const auto* value = std::get_if<long>(&GetCell(row, col));
    return value != nullptr ? *value : 0;
}

double HxGridTable::GetValueAsDouble(int row, int col)
{
    const auto* value = std::get_if<double>(&GetCell(row, col));
    return value != nullptr ? *value : 0.0;
}

bool HxGridTable::GetValueAsBool(int row, int col)
{
    const auto* value = std::get_if<bool>(&GetCell(row, col));
    return value != nullptr && *value;
}

void HxGridTable::SetValueAsLong(int row, int col, long value)
{
    SetCell(row, col, value);
}

void HxGridTable::SetValueAsDouble(int row, int col, double value)
{
    SetCell(row, col, value);
}

void HxGridTable::SetValueAsBool(int row, int col, bool value)
{
    SetCell(row, col, value);
}

void HxGridTable::Notify(int id, int position, int count)
{
    if (wxGrid* view = GetView())
    {
        wxGridTableMessage message(this, id, position, count);
        view->ProcessTableMessage(message);
    }
}

bool HxGridTable::InsertRows(size_t pos, size_t numRows)
{
    pos = std::min(pos, m_Cells.size());
    m_Cells.insert(m_Cells.begin() + static_cast<std::ptrdiff_t>(pos), numRows,
                   std::vector<HxGridValue>(static_cast<std::size_t>(m_Columns)));
    m_RowHeaders.insert(m_RowHeaders.begin() + static_cast<std::ptrdiff_t>(pos), numRows, std::string());
    Notify(wxGRIDTABLE_NOTIFY_ROWS_INSERTED, static_cast<int>(pos), static_cast<int>(numRows));
    return true;
}

bool HxGridTable::AppendRows(size_t numRows)
{
    m_Cells.resize(m_Cells.size() + numRows, std::vector<HxGridValue>(static_cast<std::size_t>(m_Columns)));
    m_RowHeaders.resize(m_Cells.size());
    Notify(wxGRIDTABLE_NOTIFY_ROWS_APPENDED, static_cast<int>(numRows), 0);
    return true;
}

bool HxGridTable::DeleteRows(size_t pos, size_t numRows)
{
    if (pos >= m_Cells.size())
        return false;
    numRows = std::min(numRows, m_Cells.size() - pos);
    const auto first = static_cast<std::ptrdiff_t>(pos);
    const auto last = static_cast<std::ptrdiff_t>(pos + numRows);
    m_Cells.erase(m_Cells.begin() + first, m_Cells.begin() + last);
    m_RowHeaders.erase(m_RowHeaders.begin() + first, m_RowHeaders.begin() + last);
    Notify(wxGRIDTABLE_NOTIFY_ROWS_DELETED, static_cast<int>(pos), static_cast<int>(numRows));
    return true;
}

bool HxGridTable::InsertCols(size_t pos, size_t numCols)
{
    pos = std::min(pos, static_cast<size_t>(m_Columns));
    for (auto& row : m_Cells)
        row.insert(row.begin() + static_cast<std::ptrdiff_t>(pos), numCols, HxGridValue());
    m_ColumnLabels.resize(static_cast<std::size_t>(m_Columns));
    m_ColumnLabels.insert(m_ColumnLabels.begin() + static_cast<std::ptrdiff_t>(pos), numCols, std::string());
    m_ColumnRanges.resize(static_cast<std::size_t>(m_Columns));
    m_ColumnRanges.insert(m_ColumnRanges.begin() + static_cast<std::ptrdiff_t>(pos), numCols, HxGridRange());
    m_Columns += static_cast<int>(numCols);
    Notify(wxGRIDTABLE_NOTIFY_COLS_INSERTED, static_cast<int>(pos), static_cast<int>(numCols));
    return true;
}

bool HxGridTable::AppendCols(size_t numCols)
{
    m_Columns += static_cast<int>(numCols);
    for (auto& row : m_Cells)
        row.resize(static_cast<std::size_t>(m_Columns));
    m_ColumnLabels.resize(static_cast<std::size_t>(m_Columns));
    m_ColumnRanges.resize(static_cast<std::size_t>(m_Columns));
    Notify(wxGRIDTABLE_NOTIFY_COLS_APPENDED, static_cast<int>(numCols), 0);
    return true;
}

bool HxGridTable::DeleteCols(size_t pos, size_t numCols)
{
    if (pos >= static_cast<size_t>(m_Columns))
        return false;
    numCols = std::min(numCols, static_cast<size_t>(m_Columns) - pos);
    const auto first = static_cast<std::ptrdiff_t>(pos);
    const auto last = static_cast<std::ptrdiff_t>(pos + numCols);
    for (auto& row : m_Cells)
        row.erase(row.begin() + first, row.begin() + last);
    m_ColumnLabels.resize(static_cast<std::size_t>(m_Columns));
    m_ColumnLabels.erase(m_ColumnLabels.begin() + first, m_ColumnLabels.begin() + last);
    m_ColumnRanges.resize(static_cast<std::size_t>(m_Columns));
    m_ColumnRanges.erase(m_ColumnRanges.begin() + first, m_ColumnRanges.begin() + last);
    m_Columns -= static_cast<int>(numCols);
    Notify(wxGRIDTABLE_NOTIFY_COLS_DELETED, static_cast<int>(pos), static_cast<int>(numCols));
    return true;
}

void HxGridTable::Clear()
{
    for (auto& row : m_Cells)
        for (HxGridValue& cell : row)
            cell = std::monostate();
}

wxString HxGridTable::GetRowLabelValue(int row)
{
    if (row < 0 || row >= static_cast<int>(m_RowHeaders.size()))
        return wxString();
    return wxString::FromUTF8(m_RowHeaders[row]);
}

void HxGridTable::SetRowLabelValue(int row, const wxString& label)
{
    if (row >= 0 && row < static_cast<int>(m_RowHeaders.size()))
        m_RowHeaders[row] = label.utf8_string();
}

wxString HxGridTable::GetColLabelValue(int col)
{
    if (col < 0 || col >= static_cast<int>(m_ColumnLabels.size()))
        return wxString();
    return wxString::FromUTF8(m_ColumnLabels[col]);
}

void HxGridTable::SetColLabelValue(int col, const wxString& label)
{
    if (col >= 0 && col < m_Columns)
    {
        m_ColumnLabels.resize(static_cast<std::size_t>(m_Columns));
        m_ColumnLabels[col] = label.utf8_string();
    }
}

HxBCGPGridCtrl::HxBCGPGridCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxGrid(parent, id, pos, size, wxWANTS_CHARS), m_Table(new HxGridTable)
{
    m_Table->SetAttrProvider(new wxGridCellAttrProvider);
    SetTable(m_Table, true, wxGridSelectCells);
    // Every real of every grid shows with five decimals through our renderer, not a process-wide
    // format. The toolkit's number editors drop characters as they are typed and read an empty text
    // as 0: ours hands the cell the text as typed.
    RegisterDataType(wxGRID_VALUE_FLOAT, new HxGridDoubleRenderer, new HxGridNumberEditor);
    RegisterDataType(wxGRID_VALUE_NUMBER, new wxGridCellNumberRenderer, new HxGridNumberEditor);
    DisableDragColMove();
    SetRowLabelAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
    SetDefaultRowSize(GetDefaultRowHeight(), true);
    SetColLabelSize(GetDefaultRowHeight());

    Bind(wxEVT_KEY_DOWN, &HxBCGPGridCtrl::OnKeyDown, this);
    Bind(wxEVT_GRID_CELL_LEFT_CLICK, &HxBCGPGridCtrl::OnCellLeftClick, this);
    Bind(wxEVT_GRID_CELL_LEFT_DCLICK, &HxBCGPGridCtrl::OnCellLeftDoubleClick, this);
    Bind(wxEVT_SIZE, &HxBCGPGridCtrl::OnSize, this);
}

HxGridEntry HxBCGPGridCtrl::CheckCellText(int row, int col, const std::string& text) const
{
    return CheckGridText(text, m_Table->GetCell(row, col), m_Table->GetColumnRange(col));
}

void HxBCGPGridCtrl::TellRefusal(const std::string& message)
{
    // The grid is still ending its edit: a modal box now would take the focus from the editor in
    // the middle of that.
    CallAfter(
        [message]
        {
            LandweaveLib::UI::ShowMessageBox(message, std::string(),
                                             LandweaveLib::UI::MB_OK | LandweaveLib::UI::MB_ICONEXCLAMATION);
        });
}

void HxBCGPGridCtrl::SetRowHeaderText(int row, const std::string& text)
{
    m_Table->SetRowLabelValue(row, wxString::FromUTF8(text));
    if (GetRowLabelSize() > 0)
        GetGridRowLabelWindow()->Refresh();
}

std::string HxBCGPGridCtrl::GetRowHeaderText(int row) const
{
    return m_Table->GetRowLabelValue(row).utf8_string();
}

void HxBCGPGridCtrl::SetItemValue(int row, int col, const HxGridValue& value)
{
    m_Table->SetCell(row, col, value);
    if (row >= 0 && col >= 0 && row < GetNumberRows() && col < GetNumberCols())
        RefreshBlock(row, col, row, col);
}

int HxBCGPGridCtrl::GetDefaultRowHeight() const
{
    return GetTextRowHeight(2);
}

int HxBCGPGridCtrl::GetTextRowHeight(int padding) const
{
    return GetCharHeight() + 2 * padding;
}

void HxBCGPGridCtrl::SelectAllCells()
{
    SelectAll();
}

bool HxBCGPGridCtrl::GetSelectionBounds(int& top, int& left, int& bottom, int& right) const
{
    bool any = false;
    for (const wxGridBlockCoords& block : GetSelectedBlocks())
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
    if (any)
        return true;
    // A cell the user clicked is the selection of one cell.
    const wxGridCellCoords& cursor = GetGridCursorCoords();
    if (cursor.GetRow() < 0 || cursor.GetCol() < 0)
        return false;
    top = bottom = cursor.GetRow();
    left = right = cursor.GetCol();
    return true;
}

void HxBCGPGridCtrl::CopySelection()
{
    int top, left, bottom, right;
    if (!GetSelectionBounds(top, left, bottom, right))
        return;
    const std::string text = CopyGridText(*this, top, left, bottom, right);
    wxClipboardLocker locker;
    if (!locker)
        return;
    wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8(text)));
}

void HxBCGPGridCtrl::CutSelection()
{
    int top, left, bottom, right;
    if (!GetSelectionBounds(top, left, bottom, right))
        return;
    CopySelection();
    if (IsEditable())
        ClearGridCells(*this, top, left, bottom, right);
}

void HxBCGPGridCtrl::PasteFromClipboard()
{
    if (!IsEditable())
        return;
    int top, left, bottom, right;
    if (!GetSelectionBounds(top, left, bottom, right))
        return;
    wxString text;
    {
        wxClipboardLocker locker;
        if (!locker || !wxTheClipboard->IsSupported(wxDF_UNICODETEXT))
            return;
        wxTextDataObject data;
        if (!wxTheClipboard->GetData(data))
            return;
        text = data.GetText();
    }
    PasteGridText(*this, top, left, text.utf8_string());
}

bool HxBCGPGridCtrl::IsColumnHidden(int column) const
{
    return GetColSize(column) == 0;
}

bool HxBCGPGridCtrl::IsCellReadOnly(int row, int column) const
{
    if (IsReadOnly(row, column))
        return true;
    // A radio choice or a map button is no data: a paste or a cut leaves it alone.
    wxGridCellEditor* editor = GetCellEditor(row, column);
    const bool item = dynamic_cast<HxGridItemEditor*>(editor) != nullptr;
    editor->DecRef();
    return item;
}

void HxBCGPGridCtrl::SetCell(int row, int column, const HxGridValue& value, bool notify)
{
    const wxString old = m_Table->GetValue(row, column);
    SetItemValue(row, column, value);
    if (notify)
        SendEvent(wxEVT_GRID_CELL_CHANGED, row, column, old);
}

void HxBCGPGridCtrl::DrawRowLabel(wxDC& dc, int row)
{
    if (GetRowSize(row) <= 0 || GetRowLabelSize() <= 0)
        return;
    wxGridCellAttrProvider* provider = m_Table->GetAttrProvider();
    if (provider == nullptr)
    {
        wxGrid::DrawRowLabel(dc, row);
        return;
    }
    const wxGridRowHeaderRenderer& renderer = provider->GetRowHeaderRenderer(row);
    wxRect rect(0, GetRowTop(row), GetRowLabelSize(), GetRowSize(row));
    wxRect text = rect;
    renderer.DrawBorder(*this, dc, rect);
    text.Deflate(3, 0);
    dc.SetFont(GetLabelFont());
    dc.SetTextForeground(GetLabelTextColour());
    const wxString label =
        wxControl::Ellipsize(m_Table->GetRowLabelValue(row), dc, wxELLIPSIZE_END, std::max(text.width, 0));
    dc.DrawLabel(label, text, wxALIGN_CENTRE);
}

bool HxBCGPGridCtrl::ClickItem(int row, int col)
{
    if (row < 0 || col < 0 || row >= GetNumberRows() || col >= GetNumberCols())
        return false;
    wxGridCellEditor* editor = GetCellEditor(row, col);
    auto* item = dynamic_cast<HxGridItemEditor*>(editor);
    const bool taken = item != nullptr && item->OnClickValue(*this, row, col);
    editor->DecRef();
    return taken;
}

void HxBCGPGridCtrl::OnKeyDown(wxKeyEvent& event)
{
    // Space on a radio or map cell is its click.
    if (event.GetModifiers() == wxMOD_NONE && event.GetKeyCode() == WXK_SPACE &&
        ClickItem(GetGridCursorRow(), GetGridCursorCol()))
        return;
    if (event.GetModifiers() != wxMOD_CONTROL)
    {
        event.Skip();
        return;
    }
    switch (event.GetKeyCode())
    {
    case 'C':
    case WXK_INSERT:
        CopySelection();
        return;
    case 'X':
        CutSelection();
        return;
    case 'V':
        PasteFromClipboard();
        return;
    case 'A':
        SelectAllCells();
        return;
    default:
        event.Skip();
    }
}

bool HxBCGPGridCtrl::IsEditableCheckBox(int row, int col) const
{
    if (row < 0 || col < 0 || row >= GetNumberRows() || col >= GetNumberCols() || !IsEditable() ||
        IsReadOnly(row, col) || !std::holds_alternative<bool>(m_Table->GetCell(row, col)))
        return false;
    wxGridCellEditor* editor = GetCellEditor(row, col);
    const bool checkBox = dynamic_cast<wxGridCellBoolEditor*>(editor) != nullptr;
    editor->DecRef();
    return checkBox;
}

void HxBCGPGridCtrl::OnCellLeftClick(wxGridEvent& event)
{
    const int row = event.GetRow();
    const int col = event.GetCol();
    if (ClickItem(row, col))
        return;
    if (!IsEditableCheckBox(row, col) || event.GetModifiers() != wxMOD_NONE)
    {
        event.Skip();
        return;
    }
    // The toolkit turns a box over only at a second click, on the cell that the first one made
    // current; one click is what a check box takes.
    if (IsCellEditControlEnabled())
        DisableCellEditControl();
    ClearSelection();
    SetGridCursor(row, col);
    SetCell(row, col, !std::get<bool>(m_Table->GetCell(row, col)), true);
}

void HxBCGPGridCtrl::OnCellLeftDoubleClick(wxGridEvent& event)
{
    // Each click of a double click has turned the box over already.
    if (!IsEditableCheckBox(event.GetRow(), event.GetCol()))
        event.Skip();
}

void HxBCGPGridCtrl::OnSize(wxSizeEvent& event)
{
    event.Skip();
    FitColumnsToWidth();
}

void HxBCGPGridCtrl::FitColumnsToWidth()
{
    if (m_Fitting || !m_AutoSizeColumns)
        return;
    const int available = GetClientSize().x - GetRowLabelSize();
    int total = 0;
    int shown = 0;
    for (int col = 0; col < GetNumberCols(); ++col)
        if (GetColSize(col) > 0)
        {
            total += GetColSize(col);
            ++shown;
        }
    if (shown == 0 || available <= shown || total <= 0)
        return;
    m_Fitting = true;
    int used = 0;
    int left = shown;
    for (int col = 0; col < GetNumberCols(); ++col)
    {
        const int width = GetColSize(col);
        if (width <= 0)
            continue;
        --left;
        const int fitted =
            left == 0 ? std::max(1, available - used)
                      : std::max(1, static_cast<int>(static_cast<long long>(width) * available / total));
        SetColSize(col, fitted);
        used += fitted;
    }
    m_Fitting = false;
}

} // namespace Parcelia
