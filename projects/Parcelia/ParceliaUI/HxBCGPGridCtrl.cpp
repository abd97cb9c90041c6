/*
 * Holds a typed table of cells in memory and the grid control that shows and edits it. Typed text
 * reaches the table through its text setter, which keeps each cell's type, while clicks, the
 * control's own setters and the typed setters write values directly. Changes of rows or columns
 * update the storage first and then tell the attached grid. Copy, cut and paste work on one
 * rectangle around the selection and leave the text format to shared helpers. On each resize the
 * control shares the free width among the visible columns, then sets the header height, since the
 * wrapping of headings depends on the final widths.
 */
#include "HxBCGPGridCtrl.h"

#include "HxBCGPGridItems.h"

#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveMFCUISDK/HxShownText.h"

#include <wx/clipbrd.h>
#include <wx/control.h>
#include <wx/dataobj.h>
#include <wx/dc.h>

#include <algorithm>
#include <limits>

namespace Parcelia
{

namespace
{

// Gives GetCell something to refer to for a cell outside the table, so its callers get a valid
// reference and see an empty cell.
const HxGridValue NoValue;

// The type name makes the grid pick the renderer and editor registered for it. The cases are
// positions in the HxGridValue variant, so they must follow the order of its alternatives. A value
// at any other position, text included, is shown as a string.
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

// The reference points into the cell storage, so it must not be kept across an insertion or
// removal of rows or columns.
const HxGridValue& HxGridTable::GetCell(int row, int col) const
{
    return Contains(row, col) ? m_Cells[row][col] : NoValue;
}

void HxGridTable::SetCell(int row, int col, const HxGridValue& value)
{
    if (Contains(row, col))
        m_Cells[row][col] = value;
}

// The list of ranges may be shorter than the number of columns, because it grows only when a range
// is set or columns change. A column beyond its end has the default range.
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
    return LandweaveMFCUISDK::ShownText(FormatGridValue(GetCell(row, col)));
}

// An empty cell has no type to keep, so it takes the text as it is. A cell with a value goes
// through CheckGridText with its column's range, and a refused text leaves the old value in place.
// Nothing is reported here; CheckCellText gives the caller the result of the check.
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

// Any cell can be read as a string; otherwise only the exact type it holds will do. A long is not
// offered as a double, because GetValueAsDouble would find no double in the cell and return 0.
bool HxGridTable::CanGetValueAs(int row, int col, const wxString& typeName)
{
    return typeName == wxGRID_VALUE_STRING || typeName == TypeNameOf(GetCell(row, col));
}

bool HxGridTable::CanSetValueAs(int row, int col, const wxString& typeName)
{
    return CanGetValueAs(row, col, typeName);
}

// A cell that holds another type, or none, gives 0 and is not converted. The double and bool
// getters work the same way, with 0.0 and false.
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

// The typed setters replace whatever the cell held, type included, and do not look at the column's
// range. Coordinates outside the table change nothing.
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

// Call this after the storage has changed, since the grid may ask the table for cells while it
// handles the message. A table not yet attached to a grid has no view, and then there is nobody to
// tell.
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
    // A position past the end becomes an append: with 5 rows, position 9 turns into 5. The message
    // below carries this corrected position.
    pos = std::min(pos, m_Cells.size());
    m_Cells.insert(m_Cells.begin() + static_cast<std::ptrdiff_t>(pos), numRows,
                   std::vector<HxGridValue>(static_cast<std::size_t>(m_Columns)));
    // Headers and cells must stay the same length, because DeleteRows erases the same span from
    // both.
    m_RowHeaders.insert(m_RowHeaders.begin() + static_cast<std::ptrdiff_t>(pos), numRows, std::string());
    Notify(wxGRIDTABLE_NOTIFY_ROWS_INSERTED, static_cast<int>(pos), static_cast<int>(numRows));
    return true;
}

bool HxGridTable::AppendRows(size_t numRows)
{
    m_Cells.resize(m_Cells.size() + numRows, std::vector<HxGridValue>(static_cast<std::size_t>(m_Columns)));
    m_RowHeaders.resize(m_Cells.size());
    // For appended rows or columns the toolkit expects the count in the first number, where the
    // other messages have the position; the second is unused.
    Notify(wxGRIDTABLE_NOTIFY_ROWS_APPENDED, static_cast<int>(numRows), 0);
    return true;
}

bool HxGridTable::DeleteRows(size_t pos, size_t numRows)
{
    if (pos >= m_Cells.size())
        return false;
    // The count is cut to the rows that exist: with 5 rows, position 3 and count 10 remove rows 3
    // and 4. The subtraction cannot wrap, because the position was checked just above.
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
    // Labels and ranges may still be shorter than the column count, so both are filled up to the
    // old count first. Otherwise the insert position could lie beyond their end.
    m_ColumnLabels.resize(static_cast<std::size_t>(m_Columns));
    m_ColumnLabels.insert(m_ColumnLabels.begin() + static_cast<std::ptrdiff_t>(pos), numCols, std::string());
    m_ColumnRanges.resize(static_cast<std::size_t>(m_Columns));
    m_ColumnRanges.insert(m_ColumnRanges.begin() + static_cast<std::ptrdiff_t>(pos), numCols, HxGridRange());
    m_Columns += static_cast<int>(numCols);
    // The generation changes with every change of columns, so FitColumnsToWidth notices new
    // columns even when the count is the same again, as after removing one and appending one.
    ++m_ColumnGeneration;
    Notify(wxGRIDTABLE_NOTIFY_COLS_INSERTED, static_cast<int>(pos), static_cast<int>(numCols));
    return true;
}

bool HxGridTable::AppendCols(size_t numCols)
{
    // The count goes up first here, unlike in InsertCols, because each resize below grows to the
    // new count.
    m_Columns += static_cast<int>(numCols);
    for (auto& row : m_Cells)
        row.resize(static_cast<std::size_t>(m_Columns));
    m_ColumnLabels.resize(static_cast<std::size_t>(m_Columns));
    m_ColumnRanges.resize(static_cast<std::size_t>(m_Columns));
    ++m_ColumnGeneration;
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
    // Filling the list up to the full count first keeps the erased span inside it, as the list may
    // be shorter than the columns.
    m_ColumnLabels.resize(static_cast<std::size_t>(m_Columns));
    m_ColumnLabels.erase(m_ColumnLabels.begin() + first, m_ColumnLabels.begin() + last);
    m_ColumnRanges.resize(static_cast<std::size_t>(m_Columns));
    m_ColumnRanges.erase(m_ColumnRanges.begin() + first, m_ColumnRanges.begin() + last);
    m_Columns -= static_cast<int>(numCols);
    ++m_ColumnGeneration;
    Notify(wxGRIDTABLE_NOTIFY_COLS_DELETED, static_cast<int>(pos), static_cast<int>(numCols));
    return true;
}

// Empties the cells but keeps rows, columns, headers, labels and ranges. The cells lose their
// types too, so text typed afterwards is stored as text. The grid is not told, so a repaint is up
// to the caller.
void HxGridTable::Clear()
{
    for (auto& row : m_Cells)
        for (HxGridValue& cell : row)
            cell = std::monostate();
}

// A row without a header gives an empty label, not the row number that the toolkit's base table
// would return. GetCellName relies on this to see that a row has no header.
wxString HxGridTable::GetRowLabelValue(int row)
{
    if (row < 0 || row >= static_cast<int>(m_RowHeaders.size()))
        return wxString();
    return LandweaveMFCUISDK::ShownText(m_RowHeaders[row]);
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
    return LandweaveMFCUISDK::ShownText(m_ColumnLabels[col]);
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
    // The grid owns the table from here on and deletes it with itself; m_Table is a plain pointer
    // for direct access and must not be deleted.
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
    Bind(wxEVT_GRID_COL_SIZE, &HxBCGPGridCtrl::OnColumnSize, this);
}

// Runs the same check that SetValue applies to a cell with a value, but stores nothing, so the
// outcome and its message can be known beforehand.
HxGridEntry HxBCGPGridCtrl::CheckCellText(int row, int col, const std::string& text) const
{
    return CheckGridText(text, m_Table->GetCell(row, col), m_Table->GetColumnRange(col));
}

// The message is copied into the delayed call, because the caller's string may be gone by the time
// the box opens.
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
    m_Table->SetRowLabelValue(row, LandweaveMFCUISDK::ShownText(text));
    if (GetRowLabelSize() > 0)
        GetGridRowLabelWindow()->Refresh();
}

std::string HxBCGPGridCtrl::GetRowHeaderText(int row) const
{
    return m_Table->GetRowLabelValue(row).utf8_string();
}

// Writes past the editors and the range check and sends no event. SetCell adds the event for
// callers that need it.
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

// The padding counts above and below the text: a character height of 16 with padding 2 gives 20.
int HxBCGPGridCtrl::GetTextRowHeight(int padding) const
{
    return GetCharHeight() + 2 * padding;
}

void HxBCGPGridCtrl::SelectAllCells()
{
    SelectAll();
}

// Gives the smallest rectangle around all selected blocks. Rows 1 to 2 in columns 0 to 1, together
// with rows 4 to 5 in column 3, give rows 1 to 5 and columns 0 to 3, so cells between the blocks
// count as well. When it returns false, the four outputs are not set and must not be read.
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
    // The text is built before the clipboard is opened, so the clipboard is held only for the
    // handover.
    const std::string text = CopyGridText(*this, top, left, bottom, right);
    wxClipboardLocker locker;
    if (!locker)
        return;
    // The clipboard takes ownership of the data object.
    wxTheClipboard->SetData(new wxTextDataObject(LandweaveMFCUISDK::ShownText(text)));
}

void HxBCGPGridCtrl::CutSelection()
{
    int top, left, bottom, right;
    if (!GetSelectionBounds(top, left, bottom, right))
        return;
    // The copy comes before the clearing, which would otherwise leave nothing to copy. In a grid
    // that cannot be edited, a cut is just a copy.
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
        // The inner block closes the clipboard before the cells change and before any message
        // appears.
        wxClipboardLocker locker;
        if (!locker || !wxTheClipboard->IsSupported(wxDF_UNICODETEXT))
            return;
        wxTextDataObject data;
        if (!wxTheClipboard->GetData(data))
            return;
        text = data.GetText();
    }
    std::vector<HxGridRefusal> refused;
    // Only the top left corner of the selection is passed on, as the place where the pasted text
    // starts. Refused cells are collected so that the user gets one message for the whole paste.
    PasteGridText(*this, top, left, text.utf8_string(), &refused);
    const std::string message = PasteRefusalMessage(*this, refused);
    if (!message.empty())
        TellRefusal(message);
}

// Names a cell for messages. With no header, no name in the first column and no column label, row
// 2 and column 1 give "row 3, column 2", counted from one as a user would.
std::string HxBCGPGridCtrl::GetCellName(int row, int column) const
{
    // A row goes by its header; without one, by the name that a read-only text in its first column
    // gives it (the land use of a land-system table); else by its number.
    std::string rowName = GetRowHeaderText(row);
    if (rowName.empty() && column > 0 && !IsColumnHidden(0) && IsReadOnly(row, 0))
        if (const auto* name = std::get_if<std::string>(&m_Table->GetCell(row, 0)))
            rowName = *name;
    if (rowName.empty())
        rowName = "row " + std::to_string(row + 1);
    std::string columnName = m_Table->GetColLabelValue(column).utf8_string();
    if (columnName.empty())
        columnName = "column " + std::to_string(column + 1);
    return rowName + ", " + columnName;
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
    // The test must come before DecRef: GetCellEditor hands out a reference of its own, and the
    // editor may be gone once that is released.
    const bool item = dynamic_cast<HxGridItemEditor*>(editor) != nullptr;
    editor->DecRef();
    return item;
}

void HxBCGPGridCtrl::SetCell(int row, int column, const HxGridValue& value, bool notify)
{
    // The old text is read before the write, because the change event carries it to its handlers.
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
    // The copy is taken before the border is drawn, since DrawBorder may shrink the rectangle it
    // is given.
    wxRect text = rect;
    renderer.DrawBorder(*this, dc, rect);
    text.Deflate(3, 0);
    // The font must be set before the label is shortened, because Ellipsize measures with the font
    // of the drawing context.
    dc.SetFont(GetLabelFont());
    dc.SetTextForeground(GetLabelTextColour());
    const wxString label =
        wxControl::Ellipsize(m_Table->GetRowLabelValue(row), dc, wxELLIPSIZE_END, std::max(text.width, 0));
    dc.DrawLabel(label, text, wxALIGN_CENTRE);
}

// Returns true only if the cell has an item editor and that editor took the click; the callers
// then stop handling the event. The bounds check also covers a grid without a current cell, whose
// cursor is at -1.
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
    // Only Ctrl alone counts, so Ctrl+Shift+C goes on to the grid. Keys handled here are not
    // skipped, which keeps the grid from acting on them too.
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

// Both the value and the editor must be boolean, as a cell with a bool may have another editor.
// The check on the value also guarantees that std::get<bool> in OnCellLeftClick cannot throw.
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
    // A click with Ctrl or Shift is left to the grid, where it extends the selection.
    if (!IsEditableCheckBox(row, col) || event.GetModifiers() != wxMOD_NONE)
    {
        event.Skip();
        return;
    }
    // The toolkit turns a box over only at a second click, on the cell that the first one made
    // current; one click is what a check box takes.
    if (IsCellEditControlEnabled())
        DisableCellEditControl();
    // The event is not skipped, so the grid will not move its cursor or drop the old selection;
    // both are done here. The box is then turned over with a change event, as if it had been
    // edited.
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

// Only the header height follows at once. The new width differs from the one last fitted, so the
// next FitColumnsToWidth takes it as the column's share.
void HxBCGPGridCtrl::OnColumnSize(wxGridSizeEvent& event)
{
    event.Skip();
    FitColumnHeaderHeight();
}

// The label font is passed explicitly, because the window's own font may differ from the one
// headings are drawn in.
int HxBCGPGridCtrl::MeasureLabel(const std::string& text) const
{
    const wxFont font = GetLabelFont();
    int width = 0;
    int height = 0;
    GetTextExtent(LandweaveMFCUISDK::ShownText(text), &width, &height, nullptr, nullptr, &font);
    return width;
}

// Gives the width for the widest word and for the whole heading on one line, both with margins. An
// empty heading returns before the margins are added, so it needs no width at all.
HxHeaderNeed HxBCGPGridCtrl::GetColumnHeaderNeed(int col) const
{
    const std::string text = m_Table->GetColLabelValue(col).utf8_string();
    const auto measure = [this](const std::string& part)
    {
        return MeasureLabel(part);
    };
    HxHeaderNeed need;
    need.word = WidestHeaderWord(text, measure);
    if (need.word == 0)
        return need;
    const std::vector<std::string> line = WrapHeaderText(text, std::numeric_limits<int>::max(), measure);
    need.line = MeasureLabel(line.front()) + ColumnHeaderMargins;
    need.word += ColumnHeaderMargins;
    return need;
}

// Takes off the same margins that GetColumnHeaderNeed adds, so a column exactly as wide as its
// word need still has room for its widest word.
std::vector<std::string> HxBCGPGridCtrl::GetColumnHeaderLines(int col) const
{
    return WrapHeaderText(m_Table->GetColLabelValue(col).utf8_string(), GetColSize(col) - ColumnHeaderMargins,
                          [this](const std::string& part) { return MeasureLabel(part); });
}

void HxBCGPGridCtrl::DrawColLabel(wxDC& dc, int col)
{
    if (GetColSize(col) <= 0 || GetColLabelSize() <= 0)
        return;
    wxGridCellAttrProvider* provider = m_Table->GetAttrProvider();
    if (provider == nullptr)
    {
        wxGrid::DrawColLabel(dc, col);
        return;
    }
    const wxGridColumnHeaderRenderer& renderer = provider->GetColumnHeaderRenderer(col);
    wxRect rect(GetColLeft(col), 0, GetColSize(col), GetColLabelSize());
    {
        // The changers put the old brush and pen back at the end of this block, before the border
        // is drawn.
        wxDCBrushChanger brush(dc, GetGridColLabelWindow()->GetBackgroundColour());
        wxDCPenChanger pen(dc, *wxTRANSPARENT_PEN);
        dc.DrawRectangle(rect);
    }
    renderer.DrawBorder(*this, dc, rect);
    rect.Deflate(2, 0);
    dc.SetFont(GetLabelFont());
    wxString text;
    for (const std::string& line : GetColumnHeaderLines(col))
    {
        if (!text.empty())
            text += '\n';
        // Wrapping breaks between words, so a single word can still be wider than the column; such
        // a line is shortened with an ellipsis.
        text += wxControl::Ellipsize(LandweaveMFCUISDK::ShownText(line), dc, wxELLIPSIZE_END,
                                     std::max(rect.width, 0));
    }
    int horizontal = wxALIGN_CENTRE;
    int vertical = wxALIGN_CENTRE;
    GetColLabelAlignment(&horizontal, &vertical);
    renderer.DrawLabel(*this, dc, text, rect, horizontal, vertical, GetColLabelTextOrientation());
}

void HxBCGPGridCtrl::FitColumnHeaderHeight()
{
    // A hidden header row stays hidden.
    if (GetColLabelSize() <= 0)
        return;
    std::size_t lines = 1;
    for (int col = 0; col < GetNumberCols(); ++col)
        if (GetColSize(col) > 0)
            lines = std::max(lines, GetColumnHeaderLines(col).size());
    const wxFont font = GetLabelFont();
    int width = 0;
    int lineHeight = 0;
    GetTextExtent(wxS("Hg"), &width, &lineHeight, nullptr, nullptr, &font);
    // The first line is part of the default row height and each further one adds a line height:
    // three lines of 15 with a row height of 19 give 19 + 2 * 15 = 49.
    const int height = GetDefaultRowHeight() + static_cast<int>(lines - 1) * lineHeight;
    if (height != GetColLabelSize())
        SetColLabelSize(height);
}

void HxBCGPGridCtrl::LimitColumnDrags()
{
    // wxGrid keeps a minimum only above its acceptable width: one pixel above it stands for none.
    const int none = GetColMinimalAcceptableWidth() + 1;
    for (int col = 0; col < GetNumberCols(); ++col)
        SetColMinimalWidth(col, std::max(GetColLabelSize() > 0 ? GetColumnHeaderNeed(col).word : 0, none));
}

void HxBCGPGridCtrl::FitColumnsToWidth()
{
    // Setting sizes below can bring another size event, for instance when a scroll bar comes or
    // goes; the flag stops that nested call.
    if (m_Fitting)
        return;
    LimitColumnDrags();
    if (!m_AutoSizeColumns)
    {
        FitColumnHeaderHeight();
        return;
    }
    const int count = GetNumberCols();
    // New columns, or columns whose width the page or the user has set since the last fitting, take
    // their width as their share.
    if (m_FittedGeneration != m_Table->GetColumnGeneration() ||
        static_cast<int>(m_ColumnWeights.size()) != count)
    {
        m_ColumnWeights.assign(static_cast<std::size_t>(count), 0);
        // No column has a width of -1, so the loop below takes the present width of each column as
        // its share.
        m_FittedWidths.assign(static_cast<std::size_t>(count), -1);
        m_FittedGeneration = m_Table->GetColumnGeneration();
    }
    std::vector<int> shown;
    std::vector<int> weights;
    std::vector<HxHeaderNeed> needs;
    for (int col = 0; col < count; ++col)
    {
        const int width = GetColSize(col);
        // A width equal to the last fitted one keeps its old share, so rounding does not build up
        // over many resizes. A column with share 100 that was fitted to 150 keeps 100; dragged to
        // 180, it takes 180.
        if (width != m_FittedWidths[col])
            m_ColumnWeights[col] = width;
        if (width <= 0)
            continue;
        shown.push_back(col);
        weights.push_back(m_ColumnWeights[col]);
        needs.push_back(GetColLabelSize() > 0 ? GetColumnHeaderNeed(col) : HxHeaderNeed());
    }
    const int available = GetClientSize().x - GetRowLabelSize();
    // Without more than one pixel per visible column there is nothing sensible to share out, as in
    // a window that is still tiny. The shares are kept for the next call.
    if (shown.empty() || available <= static_cast<int>(shown.size()))
        return;
    m_Fitting = true;
    const std::vector<int> widths = FitColumnWidths(weights, needs, available);
    for (std::size_t s = 0; s < shown.size(); ++s)
    {
        SetColSize(shown[s], widths[s]);
        // The width is read back from the grid. If the grid settled on another one than asked, the
        // next fitting would otherwise take the difference for a change by the user.
        m_FittedWidths[shown[s]] = GetColSize(shown[s]);
    }
    FitColumnHeaderHeight();
    m_Fitting = false;
}

} // namespace Parcelia
