/*
 * Shows a matrix parameter or a matrix output in a grid whose row 0 and column 0 hold headings, so
 * element (r, c) sits in cell (r + 1, c + 1). A parameter can be edited and is asked for two texts
 * per element: one for display and one, fetched with true as the last argument, for editing and
 * copying. An edit starts with OnEditorShown loading the edit text, is stored through
 * ValidateEdit, and ends with ShowDisplayText reading the element back. An interface may be set
 * before the window exists; Create then fills the grid, or disables it if there is none.
 */
#include "LandweaveMFCUISDK/HxMatrixGridCtrl.h"

#include "HxGridSupport.h"
#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveMFCUISDK/HxShownText.h"

#include <exception>
#include <utility>

namespace GridSupport = LandweaveMFCUISDK::GridSupport;

// Returns an attribute with one reference, which passes to the caller; the attribute in turn owns
// its renderer and editor.
wxGridCellAttr* HxNumberCell::CreateCell() const
{
    auto* attr = new wxGridCellAttr;
    attr->SetRenderer(new wxGridCellStringRenderer);
    attr->SetEditor(new wxGridCellTextEditor);
    attr->SetAlignment(wxALIGN_RIGHT, wxALIGN_CENTRE);
    return attr;
}

void HxNumberCell::Fill(wxGrid& grid, int row, int col, const std::string& text) const
{
    grid.SetCellValue(row, col, LandweaveMFCUISDK::ShownText(text));
    int horizontal = 0, vertical = 0;
    grid.GetCellAlignment(row, col, &horizontal, &vertical);
    grid.SetCellAlignment(row, col, wxALIGN_RIGHT, vertical);
}

wxGridCellAttr* HxCheckBoxCell::CreateCell() const
{
    auto* attr = new wxGridCellAttr;
    attr->SetRenderer(new wxGridCellBoolRenderer);
    attr->SetEditor(new wxGridCellBoolEditor);
    attr->SetAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
    return attr;
}

void HxCheckBoxCell::Fill(wxGrid& grid, int row, int col, const std::string& text) const
{
    // The bool renderer and editor take "1" as checked and an empty string as unchecked, so other
    // texts, "0" included, become empty.
    grid.SetCellValue(row, col, text == "1" ? wxString("1") : wxString());
}

void HxComboBoxCell::SetOptions(const std::vector<std::string>& options)
{
    // CreateCell copies these into the editor it makes, so a later change reaches only attributes
    // created afterwards.
    m_Options = options;
}

wxGridCellAttr* HxComboBoxCell::CreateCell() const
{
    wxArrayString choices;
    for (const std::string& option : m_Options)
        choices.Add(LandweaveMFCUISDK::ShownText(option));
    auto* attr = new wxGridCellAttr;
    attr->SetRenderer(new wxGridCellStringRenderer);
    attr->SetEditor(new wxGridCellChoiceEditor(choices));
    return attr;
}

void HxComboBoxCell::Fill(wxGrid& grid, int row, int col, const std::string& text) const
{
    grid.SetCellValue(row, col, LandweaveMFCUISDK::ShownText(text));
}

HxMatrixGridCtrlBase::HxMatrixGridCtrlBase(HxMatrixParameterInterface* parameter)
{
    if (parameter != nullptr)
        SetParameterInterface(parameter);
}

HxMatrixGridCtrlBase::HxMatrixGridCtrlBase(HxMatrixOutputInterface* output)
{
    if (output != nullptr)
        SetOutputInterface(output);
}

HxMatrixGridCtrlBase::~HxMatrixGridCtrlBase()
{
    // The relay behind ChangedCallback is cut before the handlers and interfaces that a refill
    // relies on are taken down.
    m_Relay.Cut();
    // Whether the toolkit ends an open editor of a window it destroys differs between its ports: the
    // text being typed goes to the view here.
    if (GetHandle() != nullptr && IsCellEditControlShown())
        DisableCellEditControl();
    // Events the toolkit sends while it destroys the window must not reach this part.
    Unbind(wxEVT_GRID_EDITOR_SHOWN, &HxMatrixGridCtrlBase::OnEditorShown, this);
    Unbind(wxEVT_GRID_CELL_CHANGING, &HxMatrixGridCtrlBase::OnCellChanging, this);
    Unbind(wxEVT_GRID_EDITOR_HIDDEN, &HxMatrixGridCtrlBase::OnEditorHidden, this);
    Unbind(wxEVT_GRID_CELL_LEFT_CLICK, &HxMatrixGridCtrlBase::OnCellLeftClick, this);
    Unbind(wxEVT_KEY_DOWN, &HxMatrixGridCtrlBase::OnKeyDown, this);
    // Last, because ending the open edit above still writes its text through the parameter
    // interface.
    DeleteInterfaces();
}

bool HxMatrixGridCtrlBase::Create(wxWindow* parent, wxWindowID id, const wxPoint& position,
                                  const wxSize& size, long style)
{
    if (!wxGrid::Create(parent, id, position, size, style | wxWANTS_CHARS))
        return false;
    CreateGrid(1, 1);
    GridSupport::PrepareGrid(*this);
    Bind(wxEVT_GRID_EDITOR_SHOWN, &HxMatrixGridCtrlBase::OnEditorShown, this);
    Bind(wxEVT_GRID_CELL_CHANGING, &HxMatrixGridCtrlBase::OnCellChanging, this);
    Bind(wxEVT_GRID_EDITOR_HIDDEN, &HxMatrixGridCtrlBase::OnEditorHidden, this);
    Bind(wxEVT_GRID_CELL_LEFT_CLICK, &HxMatrixGridCtrlBase::OnCellLeftClick, this);
    Bind(wxEVT_KEY_DOWN, &HxMatrixGridCtrlBase::OnKeyDown, this);
    InitGrid();
    // An interface set before Create is shown now; without one the grid stays disabled until
    // UpdateWindowState finds one.
    if (GetParameterInterface() != nullptr || GetOutputInterface() != nullptr)
        FillGrid();
    else
        Disable();
    return true;
}

void HxMatrixGridCtrlBase::InitGrid()
{
    // One more row and column than there are headings: three row headings and two column headings
    // give a 4 x 3 grid.
    GridSupport::SetRowCount(*this, static_cast<int>(m_RowHeadings.size()) + 1);
    GridSupport::SetColCount(*this, static_cast<int>(m_ColumnHeadings.size()) + 1);
    EnableEditing(true);
    GridSupport::SetHeading(*this, 0, 0, m_RowColHeading);
    for (std::size_t i = 0; i < m_RowHeadings.size(); ++i)
        GridSupport::SetHeading(*this, static_cast<int>(i) + 1, 0, m_RowHeadings[i]);
    for (std::size_t j = 0; j < m_ColumnHeadings.size(); ++j)
        GridSupport::SetHeading(*this, 0, static_cast<int>(j) + 1, m_ColumnHeadings[j]);
}

void HxMatrixGridCtrlBase::SetRowColHeading(const std::string& heading)
{
    if (heading == m_RowColHeading)
        return;
    m_RowColHeading = heading;
    if (GetHandle() != nullptr && GetNumberRows() > 0 && GetNumberCols() > 0)
        GridSupport::SetHeading(*this, 0, 0, heading);
}

void HxMatrixGridCtrlBase::SetRowHeadings(const std::vector<std::string>& headings)
{
    if (headings == m_RowHeadings)
        return;
    // Kept even without a window; InitGrid writes them once there is one.
    m_RowHeadings = headings;
    if (GetHandle() == nullptr)
        return;
    // Rows past the end of the list are blanked: two headings over four data rows leave the
    // headings of rows 3 and 4 empty.
    for (int i = 1; i < GetNumberRows(); ++i)
        GridSupport::SetHeading(
            *this, i, 0, i <= static_cast<int>(m_RowHeadings.size()) ? m_RowHeadings[i - 1] : std::string());
}

void HxMatrixGridCtrlBase::SetColumnHeadings(const std::vector<std::string>& headings)
{
    if (headings == m_ColumnHeadings)
        return;
    m_ColumnHeadings = headings;
    if (GetHandle() == nullptr)
        return;
    for (int j = 1; j < GetNumberCols(); ++j)
        GridSupport::SetHeading(*this, 0, j,
                                j <= static_cast<int>(m_ColumnHeadings.size()) ? m_ColumnHeadings[j - 1]
                                                                               : std::string());
}

// Brings the grid in line with whether an interface is set. Without one it shrinks to the corner
// cell and is disabled.
void HxMatrixGridCtrlBase::UpdateWindowState()
{
    if (GetHandle() == nullptr)
        return;
    if (GetParameterInterface() != nullptr || GetOutputInterface() != nullptr)
    {
        FillGrid();
        Enable();
    }
    else
    {
        GridSupport::SetRowCount(*this, 1);
        GridSupport::SetColCount(*this, 1);
        Disable();
    }
}

void HxMatrixGridCtrlBase::UpdateFromInterface()
{
    if (GetHandle() != nullptr)
        FillGrid();
}

boost::function<void()> HxMatrixGridCtrlBase::ChangedCallback()
{
    // The refill goes through m_Relay rather than straight to this object, so that the destructor
    // can cut off callbacks still held elsewhere.
    return m_Relay.OnWindowThread([this] { UpdateFromInterface(); });
}

// Both indices count from 0 and leave out the headings. A parameter takes precedence over an
// output, and with neither the text is empty.
std::string HxMatrixGridCtrlBase::ElementText(unsigned int row, unsigned int col)
{
    if (HxMatrixParameterInterface* parameter = GetParameterInterface())
        return parameter->GetText(row, col, false);
    if (HxMatrixOutputInterface* output = GetOutputInterface())
        return output->GetText(row, col);
    return std::string();
}

// The grid is resized before FillCells, so that the cells exist when they are filled. With no
// interface it is left as it is.
void HxMatrixGridCtrlBase::FillGrid()
{
    int rows = 0, cols = 0;
    if (HxMatrixParameterInterface* parameter = GetParameterInterface())
    {
        rows = static_cast<int>(parameter->NRows());
        cols = static_cast<int>(parameter->NCols());
    }
    else if (HxMatrixOutputInterface* output = GetOutputInterface())
    {
        rows = static_cast<int>(output->NRows());
        cols = static_cast<int>(output->NCols());
    }
    else
        return;
    // An editor open on a cell that goes would be left behind.
    if (IsCellEditControlShown())
        HideCellEditControl();
    // These counts include the heading row and column, so rows >= oldRows below holds only when
    // data rows were added: with three data rows oldRows is 4, which a refill with 3 rows misses
    // and one with 4 meets.
    const int oldRows = GetNumberRows();
    const int oldCols = GetNumberCols();
    // Holds back repainting until EndBatch, so that the half-filled table is not drawn.
    BeginBatch();
    GridSupport::SetRowCount(*this, rows + 1);
    GridSupport::SetColCount(*this, cols + 1);
    FillCells(rows, cols);
    // A grown table gets headings in its new rows and columns; other heading cells stay as they are.
    if (rows >= oldRows)
        for (int i = 1; i <= rows; ++i)
            GridSupport::SetHeading(*this, i, 0,
                                    i <= static_cast<int>(m_RowHeadings.size()) ? m_RowHeadings[i - 1]
                                                                                : std::string());
    if (cols >= oldCols)
        for (int j = 1; j <= cols; ++j)
            GridSupport::SetHeading(*this, 0, j,
                                    j <= static_cast<int>(m_ColumnHeadings.size()) ? m_ColumnHeadings[j - 1]
                                                                                   : std::string());
    EndBatch();
    Refresh(true);
}

// Does more than check: SetText stores the value in the parameter, and a std::exception from it
// means the text is refused. The message is shown here, so callers need only put the cell right. A
// heading cell or a missing parameter gives false without a message.
bool HxMatrixGridCtrlBase::ValidateEdit(int row, int col, const std::string& text)
{
    HxMatrixParameterInterface* parameter = GetParameterInterface();
    if (parameter == nullptr || row < 1 || col < 1)
        return false;
    try
    {
        parameter->SetText(static_cast<unsigned int>(row - 1), static_cast<unsigned int>(col - 1),
                           text.c_str());
        return true;
    }
    catch (const std::exception& error)
    {
        LandweaveLib::UI::ShowMessageBox(error.what(), std::string(), LandweaveLib::UI::MB_OK);
        return false;
    }
}

void HxMatrixGridCtrlBase::ShowDisplayText(int row, int col)
{
    HxMatrixParameterInterface* parameter = GetParameterInterface();
    // OnEditorHidden calls this later through CallAfter, when the grid may have shrunk or lost its
    // parameter, so the cell is checked anew.
    if (parameter == nullptr || row < 1 || col < 1 || row >= GetNumberRows() || col >= GetNumberCols())
        return;
    if (static_cast<unsigned int>(row - 1) >= parameter->NRows() ||
        static_cast<unsigned int>(col - 1) >= parameter->NCols())
        return;
    const std::string text =
        parameter->GetText(static_cast<unsigned int>(row - 1), static_cast<unsigned int>(col - 1), false);
    // A check-box cell keeps the check box's own texts.
    wxGridCellEditor* editor = GetCellEditor(row, col);
    const bool check = dynamic_cast<wxGridCellBoolEditor*>(editor) != nullptr;
    // GetCellEditor hands out a counted reference, which must be released; the type is tested
    // before that.
    editor->DecRef();
    if (check)
        SetCellValue(row, col, text == "1" ? wxString("1") : wxString());
    else
        SetCellValue(row, col, LandweaveMFCUISDK::ShownText(text));
}

void HxMatrixGridCtrlBase::OnEditorShown(wxGridEvent& event)
{
    event.Skip();
    HxMatrixParameterInterface* parameter = GetParameterInterface();
    const int row = event.GetRow(), col = event.GetCol();
    if (parameter == nullptr || row < 1 || col < 1)
        return;
    wxGridCellEditor* editor = GetCellEditor(row, col);
    const bool check = dynamic_cast<wxGridCellBoolEditor*>(editor) != nullptr;
    editor->DecRef();
    // The toolkit sends this event before the editor reads the cell, so the edit text put here is
    // what the user starts from. A check box has no separate edit text and is left alone.
    if (!check)
        SetCellValue(row, col,
                     LandweaveMFCUISDK::ShownText(parameter->GetText(
                         static_cast<unsigned int>(row - 1), static_cast<unsigned int>(col - 1), true)));
}

void HxMatrixGridCtrlBase::OnCellChanging(wxGridEvent& event)
{
    const int row = event.GetRow(), col = event.GetCol();
    // This event comes before the grid stores the text, so a veto keeps the refused text out of
    // the cell. ShowDisplayText then replaces the edit text that OnEditorShown put there.
    if (!ValidateEdit(row, col, event.GetString().utf8_string()))
    {
        event.Veto();
        ShowDisplayText(row, col);
    }
}

void HxMatrixGridCtrlBase::OnEditorHidden(wxGridEvent& event)
{
    event.Skip();
    // After the toolkit has stored or dropped the text: the cell shows the display text.
    const int row = event.GetRow(), col = event.GetCol();
    CallAfter([this, row, col] { ShowDisplayText(row, col); });
}

void HxMatrixGridCtrlBase::OnCellLeftClick(wxGridEvent& event)
{
    const int row = event.GetRow(), col = event.GetCol();
    event.Skip();
    if (!IsEditable() || IsReadOnly(row, col))
        return;
    wxGridCellEditor* editor = GetCellEditor(row, col);
    const bool check = dynamic_cast<wxGridCellBoolEditor*>(editor) != nullptr;
    editor->DecRef();
    if (!check)
        return;
    // A check box toggles from a click anywhere in its cell, as an edit of the cell.
    event.Skip(false);
    SetGridCursor(row, col);
    const wxString checked = GetCellValue(row, col) == "1" ? wxString() : wxString("1");
    if (ValidateEdit(row, col, checked.utf8_string()))
    {
        SetCellValue(row, col, checked);
        // SetCellValue sends no event of its own, so this one tells listeners of the toggle as
        // they would hear of a typed edit.
        wxGridEvent changed(GetId(), wxEVT_GRID_CELL_CHANGED, this, row, col);
        changed.SetString(checked);
        GetEventHandler()->ProcessEvent(changed);
    }
    // Reads the value back from the parameter, whether the toggle was stored or refused.
    ShowDisplayText(row, col);
}

void HxMatrixGridCtrlBase::OnKeyDown(wxKeyEvent& event)
{
    if (GridSupport::IsCopyKey(event))
        GridSupport::PutOnClipboard(CopyTextFromGrid());
    else
        event.Skip();
}

// Copies the edit texts rather than the displayed ones: puts them into the selected cells for a
// moment, lets SelectionText collect them, then restores the cells. Without a parameter the
// displayed text is copied.
std::string HxMatrixGridCtrlBase::CopyTextFromGrid()
{
    HxMatrixParameterInterface* parameter = GetParameterInterface();
    if (parameter == nullptr)
        return GridSupport::SelectionText(*this);
    int top = 0, left = 0, bottom = -1, right = -1;
    if (!GridSupport::SelectedRange(*this, top, left, bottom, right))
        return std::string();
    std::vector<std::pair<std::pair<int, int>, wxString>> remembered;
    // Starts at 1 to leave the headings out; cells in rows or columns of zero size are hidden and
    // keep their display text.
    for (int row = std::max(top, 1); row <= bottom; ++row)
        for (int col = std::max(left, 1); col <= right; ++col)
            if (GetRowSize(row) > 0 && GetColSize(col) > 0 && IsInSelection(row, col))
            {
                remembered.push_back({{row, col}, GetCellValue(row, col)});
                wxGrid::SetCellValue(
                    row, col,
                    LandweaveMFCUISDK::ShownText(parameter->GetText(
                        static_cast<unsigned int>(row - 1), static_cast<unsigned int>(col - 1), true)));
            }
    const std::string text = GridSupport::SelectionText(*this);
    // Without this the cells would go on showing their edit text after the copy.
    for (const auto& cell : remembered)
        wxGrid::SetCellValue(cell.first.first, cell.first.second, cell.second);
    return text;
}
