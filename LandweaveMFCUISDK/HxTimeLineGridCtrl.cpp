/*
 * Shows time lines in two editable grids, one of values with a column for each moment and one of
 * map files with a row for each moment. Both own the lines they are given, take cell texts from
 * them and write edits straight back; a line refuses a text by throwing, which vetoes the edit.
 * Lines report changes through callbacks routed by m_Relay, which refill the cells. Lines may be
 * set before the window exists: the setters then only store them, and Create() fills the grid. In
 * both grids row 0 holds the headings, so data starts at row 1.
 */
#include "LandweaveMFCUISDK/HxTimeLineGridCtrl.h"

#include "HxGridSupport.h"
#include "LandweaveLib/HxLandweaveMessage.h"
#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveLib/HxTimeUtil.h"
#include "LandweaveMFCUISDK/HxBrowsePresenter.h"
#include "LandweaveMFCUISDK/HxGridCellFileSelect.h"
#include "LandweaveMFCUISDK/HxPathText.h"
#include "LandweaveMFCUISDK/HxShownText.h"
#include "LandweaveMFCUISDK/HxTimeDialogs.h"

#include <boost/date_time/gregorian/gregorian.hpp>
#include <boost/date_time/posix_time/posix_time.hpp>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <set>

namespace GridSupport = LandweaveMFCUISDK::GridSupport;
using boost::posix_time::ptime;

namespace
{

// Marks a value that is shown at a moment for which the line has no entry of its own.
const wxColour InterpolatedBackground(255, 255, 64);
const wxColour LockedText(192, 192, 192);

void ShowRefusal(const std::exception& error)
{
    LandweaveLib::UI::ShowMessageBox(error.what(), std::string(), LandweaveLib::UI::MB_OK);
}

bool Contains(const std::vector<ptime>& times, const ptime& time)
{
    // Times must match exactly; a moment one second off counts as missing.
    return std::find(times.begin(), times.end(), time) != times.end();
}

/// Orders texts as numbers where both are numbers, otherwise as texts.
bool TextLess(const std::string& a, const std::string& b)
{
    char* endA = nullptr;
    char* endB = nullptr;
    const double x = std::strtod(a.c_str(), &endA);
    const double y = std::strtod(b.c_str(), &endB);
    // Both texts must be numbers to their last character: "9" sorts before "10", but "9 m" and "10
    // m" compare as texts. The empty() tests are needed because strtod() stops at the end of an
    // empty text too, which would pass as 0.
    if (!a.empty() && !b.empty() && *endA == '\0' && *endB == '\0')
        return x < y;
    return a < b;
}

} // namespace

HxTimeLineGridCtrl::HxTimeLineGridCtrl(int firstMomentColumn)
    : m_FirstMomentColumn(std::max(firstMomentColumn, 1))
{
}

HxTimeLineGridCtrl::~HxTimeLineGridCtrl()
{
    // Cut first, because closing the editor below can still change a line whose callback leads
    // back to this object.
    m_Relay.Cut();
    // Whether the toolkit ends an open editor of a window it destroys differs between its ports: the
    // text being typed goes to the line here.
    if (GetHandle() != nullptr && IsCellEditControlShown())
        DisableCellEditControl();
    // Events the toolkit sends while it destroys the window must not reach this part.
    Unbind(wxEVT_GRID_EDITOR_SHOWN, &HxTimeLineGridCtrl::OnEditorShown, this);
    // The handlers come off only after the editor has closed, since OnCellChanging() is what
    // writes its text to the line.
    Unbind(wxEVT_GRID_CELL_CHANGING, &HxTimeLineGridCtrl::OnCellChanging, this);
    Unbind(wxEVT_GRID_CELL_CHANGED, &HxTimeLineGridCtrl::OnCellChanged, this);
    Unbind(wxEVT_GRID_EDITOR_HIDDEN, &HxTimeLineGridCtrl::OnEditorHidden, this);
    Unbind(wxEVT_GRID_CELL_LEFT_CLICK, &HxTimeLineGridCtrl::OnCellLeftClick, this);
    Unbind(wxEVT_KEY_DOWN, &HxTimeLineGridCtrl::OnKeyDown, this);
    // Deletes the lines last; until here an edit could still be written to them.
    Clear(false);
}

bool HxTimeLineGridCtrl::Create(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                                long style)
{
    // wxWANTS_CHARS makes keys such as Tab and Enter reach the grid instead of moving the focus in
    // a dialog.
    if (!wxGrid::Create(parent, id, position, size, style | wxWANTS_CHARS))
        return false;
    // One heading row and one column to begin with; FillHeadings() and FillGrid() set the real
    // counts.
    CreateGrid(1, 1);
    GridSupport::PrepareGrid(*this);
    Bind(wxEVT_GRID_EDITOR_SHOWN, &HxTimeLineGridCtrl::OnEditorShown, this);
    Bind(wxEVT_GRID_CELL_CHANGING, &HxTimeLineGridCtrl::OnCellChanging, this);
    Bind(wxEVT_GRID_CELL_CHANGED, &HxTimeLineGridCtrl::OnCellChanged, this);
    Bind(wxEVT_GRID_EDITOR_HIDDEN, &HxTimeLineGridCtrl::OnEditorHidden, this);
    Bind(wxEVT_GRID_CELL_LEFT_CLICK, &HxTimeLineGridCtrl::OnCellLeftClick, this);
    Bind(wxEVT_KEY_DOWN, &HxTimeLineGridCtrl::OnKeyDown, this);
    // From here on the grid catches up with lines and moments that were set before the window
    // existed.
    InitGrid();
    FillHeadings();
    FillGrid(true);
    // Without a line there is nothing to edit; SetTimeLines() and AddTimeLine() enable the grid
    // again.
    if (m_VectorLine == nullptr && m_Lines.empty())
        Disable();
    return true;
}

void HxTimeLineGridCtrl::InitGrid()
{
    EnableEditing(true);
    SetTabBehaviour(Tab_Wrap);
    // Only named lines can be sorted. In a vector line the row number is the index of the value,
    // so its rows must stay in place.
    m_Sorting = !m_Lines.empty();
}

void HxTimeLineGridCtrl::Watch(const std::string& name, HxSingleValueTimeLineInterface* line)
{
    // The callback holds a copy of the name and not a row number, as sorting can move the line to
    // another row. The line must not be null.
    line->SetChangedCallback(m_Relay.OnWindowThread([this, name] { OnUpdate(name); }));
}

void HxTimeLineGridCtrl::SetTimeLines(const std::vector<std::string>& rowNames,
                                      HxVectorTimeLineInterface* line)
{
    // The grid takes over `line` and deletes the lines it held before.
    Clear(false);
    m_RowNames = rowNames;
    m_VectorLine = line;
    if (m_VectorLine != nullptr)
        m_VectorLine->SetChangedCallback(m_Relay.OnWindowThread([this] { OnUpdate(); }));
    m_Sorting = false;
    if (GetHandle() != nullptr)
    {
        Enable(m_VectorLine != nullptr);
        FillHeadings();
        FillGrid(true);
    }
}

void HxTimeLineGridCtrl::AddTimeLine(const std::string& name, HxSingleValueTimeLineInterface* line,
                                     bool newLayout)
{
    // A vector line and named lines exclude each other, so the first named line drops the vector
    // line.
    if (m_VectorLine != nullptr)
        Clear(false);
    auto found = m_Lines.find(name);
    if (found != m_Lines.end())
    {
        // The line replaced under this name is deleted, unless it is the same object, which is
        // about to be stored again.
        if (found->second != line)
            delete found->second;
        found->second = line;
    }
    else
        m_Lines[name] = line;
    // A name may come without a line; its row then shows the name and no values.
    if (line != nullptr)
        Watch(name, line);
    m_Sorting = true;
    // No column has the number -1, so the next click on a heading sorts upwards.
    if (newLayout)
        m_SortColumn = -1;
    if (GetHandle() != nullptr)
    {
        Enable();
        FillGrid(newLayout);
    }
}

HxSingleValueTimeLineInterface* HxTimeLineGridCtrl::RemoveTimeLine(const std::string& name)
{
    auto found = m_Lines.find(name);
    if (found == m_Lines.end())
        return nullptr;
    // Ownership goes back to the caller; the line is taken out of the map but not deleted.
    HxSingleValueTimeLineInterface* line = found->second;
    m_Lines.erase(found);
    // The line leaves this grid: its changes no longer refresh it.
    if (line != nullptr)
        line->SetChangedCallback(boost::function<void()>());
    if (GetHandle() != nullptr)
    {
        if (IsCellEditControlShown())
            HideCellEditControl();
        // Names are unique, so the search ends at the first match, and the row count it runs on
        // has just changed.
        for (int row = 1; row < GetNumberRows(); ++row)
            if (GetCellValue(row, 0).utf8_string() == name)
            {
                DeleteRows(row, 1);
                break;
            }
        if (m_Lines.empty())
        {
            FillHeadings();
            Disable();
        }
    }
    return line;
}

void HxTimeLineGridCtrl::Clear(bool refill)
{
    // Deleting the lines here is what makes the grid their owner. m_Moments is not touched, so the
    // moments stay as they are.
    delete m_VectorLine;
    m_VectorLine = nullptr;
    for (auto& entry : m_Lines)
        delete entry.second;
    m_Lines.clear();
    m_RowNames.clear();
    // The destructor and SetTimeLines() pass false: one needs no refill and the other does its
    // own.
    if (refill && GetHandle() != nullptr)
    {
        FillHeadings();
        FillGrid(true);
        Disable();
    }
}

void HxTimeLineGridCtrl::ResetMoments()
{
    // A vector line has a single list of times, which gives the columns directly.
    if (m_VectorLine != nullptr)
        m_Moments = m_VectorLine->GetTimes();
    else
    {
        // The set merges the times of all lines, sorted and without duplicates: entries at 1:00
        // and 3:00 in one line and at 2:00 and 3:00 in another give the columns 1:00, 2:00 and
        // 3:00.
        std::set<ptime> moments;
        for (const auto& entry : m_Lines)
            if (entry.second != nullptr)
                for (const ptime& time : entry.second->GetTimes())
                    moments.insert(time);
        m_Moments.assign(moments.begin(), moments.end());
    }
    if (GetHandle() != nullptr)
    {
        // Headings come first because they set the column count, up to which FillGrid() then fills
        // the rows.
        FillHeadings();
        FillGrid(false);
    }
}

void HxTimeLineGridCtrl::SetMoments(const std::vector<ptime>& moments)
{
    // Collects the moments that the new list lacks. Only these cost values and need a question;
    // added moments just give new columns.
    std::vector<ptime> dropped;
    for (const ptime& time : m_Moments)
        if (!Contains(moments, time))
            dropped.push_back(time);
    if (!dropped.empty())
    {
        std::string question = "Are you sure you want to remove all values for the following times?\n";
        for (const ptime& time : dropped)
            question += boost::posix_time::to_simple_string(time) + "\n";
        // Any answer but yes leaves both the lines and the columns as they were.
        if (LandweaveLib::UI::ShowMessageBox(question, std::string(), LandweaveLib::UI::MB_YESNO) !=
            LandweaveLib::UI::IDYES)
            return;
        // The entries leave the lines for good, so setting the old moments again does not bring
        // their values back.
        for (auto time = dropped.rbegin(); time != dropped.rend(); ++time)
        {
            if (m_VectorLine != nullptr)
                m_VectorLine->RemoveTime(*time);
            else
                for (auto& entry : m_Lines)
                    if (entry.second != nullptr)
                        entry.second->RemoveTime(*time);
        }
    }
    // The columns follow the order of this list; nothing is sorted here.
    m_Moments = moments;
    if (GetHandle() != nullptr)
    {
        FillHeadings();
        FillGrid(false);
    }
}

void HxTimeLineGridCtrl::SetReadOnlyTime(bool enable, ptime time)
{
    // A default ptime is not_a_date_time, which FillCell() reads as no lock at all.
    m_ReadOnlyTime = enable ? time : ptime();
    if (GetHandle() != nullptr)
        FillGrid(false);
}

void HxTimeLineGridCtrl::SetShowInterpolated(bool show)
{
    if (show == m_ShowInterpolated)
        return;
    m_ShowInterpolated = show;
    if (GetHandle() != nullptr)
        FillGrid(false);
}

void HxTimeLineGridCtrl::OnUpdate()
{
    // Only cells are refilled. A new entry at a time without a column stays unseen until the
    // moments are set again.
    if (GetHandle() != nullptr)
        FillGrid(false);
}

void HxTimeLineGridCtrl::OnUpdate(const std::string& name)
{
    if (GetHandle() == nullptr)
        return;
    // Looks the row up by name, since the row order can change through sorting, and leaves the
    // other rows alone.
    for (int row = 1; row < GetNumberRows(); ++row)
        if (GetCellValue(row, 0).utf8_string() == name)
            FillRowCells(row);
}

void HxTimeLineGridCtrl::FillHeadings()
{
    if (IsCellEditControlShown())
        HideCellEditControl();
    if (GetNumberRows() < 1)
        GridSupport::SetRowCount(*this, 1);
    // With the first moment in column 1, three moments give four columns.
    GridSupport::SetColCount(*this, m_FirstMomentColumn + static_cast<int>(m_Moments.size()));
    // The columns before the moments keep the heading text they already have.
    for (int col = 0; col < m_FirstMomentColumn; ++col)
        GridSupport::SetHeading(*this, 0, col, GetCellValue(0, col).utf8_string());
    for (std::size_t i = 0; i < m_Moments.size(); ++i)
        GridSupport::SetHeading(*this, 0, m_FirstMomentColumn + static_cast<int>(i),
                                LandweaveLib::TimeUtil::ConvertTimeToString(
                                    m_Moments[i], LandweaveLib::TimeUtil::TimeFormatDefault));
    // Goes back to the first column, as the moments may have changed, but keeps the vertical
    // position.
    Scroll(0, GetViewStart().y);
}

void HxTimeLineGridCtrl::FillGrid(bool newLayout)
{
    if (IsCellEditControlShown())
        HideCellEditControl();
    // Remembered because resizing the grid can move the view; restored at the end.
    const int scrollY = GetViewStart().y;
    BeginBatch();
    if (m_VectorLine != nullptr)
    {
        // Row r shows value r - 1 of the vector line.
        GridSupport::SetRowCount(*this, static_cast<int>(m_VectorLine->NValues()) + 1);
        for (int row = 1; row < GetNumberRows(); ++row)
        {
            // Rows beyond the given names get an empty heading: with three values and two names,
            // row 3 has none.
            GridSupport::SetHeading(*this, row, 0,
                                    row <= static_cast<int>(m_RowNames.size()) ? m_RowNames[row - 1]
                                                                               : std::string());
            FillRowCells(row);
        }
    }
    else
    {
        std::vector<std::string> order;
        if (!newLayout)
            // The rows shown keep their order (a user's sorting); lines not shown yet follow.
            for (int row = 1; row < GetNumberRows(); ++row)
            {
                // The headings on screen are the only record of the row order. Names without a
                // line drop out: rows C, X, A with the lines A, B and C give C, A, B.
                const std::string name = GetCellValue(row, 0).utf8_string();
                if (m_Lines.count(name) != 0 && std::find(order.begin(), order.end(), name) == order.end())
                    order.push_back(name);
            }
        for (const auto& entry : m_Lines)
            if (std::find(order.begin(), order.end(), entry.first) == order.end())
                order.push_back(entry.first);
        GridSupport::SetRowCount(*this, static_cast<int>(order.size()) + 1);
        for (std::size_t i = 0; i < order.size(); ++i)
        {
            // The name has to be written before the cells, because LineOfRow() finds the line
            // through it.
            GridSupport::SetHeading(*this, static_cast<int>(i) + 1, 0, order[i]);
            FillRowCells(static_cast<int>(i) + 1);
        }
    }
    EndBatch();
    // Moment headings are wider than most values.
    AutoSizeColumns(false);
    Scroll(GetViewStart().x, scrollY);
    ForceRefresh();
}

void HxTimeLineGridCtrl::FillRowCells(int row)
{
    for (int col = m_FirstMomentColumn; col < GetNumberCols(); ++col)
        FillCell(row, col);
}

HxSingleValueTimeLineInterface* HxTimeLineGridCtrl::LineOfRow(int row) const
{
    // Yields null for a row whose name is unknown and also for a name stored without a line.
    auto found = m_Lines.find(GetCellValue(row, 0).utf8_string());
    return found != m_Lines.end() ? found->second : nullptr;
}

bool HxTimeLineGridCtrl::LineText(int row, int col, bool forEditing, std::string& text, bool& ownEntry)
{
    // Column 3 with the first moment in column 1 is moment 2. False is returned for headings, for
    // columns outside the moments and for rows without a line; `text` and `ownEntry` are then not
    // set.
    const int moment = col - m_FirstMomentColumn;
    if (row < 1 || moment < 0 || moment >= static_cast<int>(m_Moments.size()))
        return false;
    const ptime time = m_Moments[static_cast<std::size_t>(moment)];
    if (m_VectorLine != nullptr)
    {
        if (static_cast<unsigned int>(row - 1) >= m_VectorLine->NValues())
            return false;
        ownEntry = Contains(m_VectorLine->GetTimes(), time);
        // At a moment without an entry the text is empty, unless interpolated values are shown or
        // the text is meant for the editor.
        text = ownEntry || m_ShowInterpolated || forEditing
                   ? m_VectorLine->GetText(time, static_cast<unsigned int>(row - 1), forEditing)
                   : std::string();
        return true;
    }
    HxSingleValueTimeLineInterface* line = LineOfRow(row);
    if (line == nullptr)
        return false;
    ownEntry = Contains(line->GetTimes(), time);
    text = ownEntry || m_ShowInterpolated || forEditing ? line->GetText(time, forEditing) : std::string();
    return true;
}

void HxTimeLineGridCtrl::FillCell(int row, int col)
{
    // Calls can arrive late, as from OnEditorHidden(), when the row or column may be gone.
    if (row >= GetNumberRows() || col >= GetNumberCols())
        return;
    std::string text;
    bool ownEntry = false;
    if (!LineText(row, col, false, text, ownEntry))
        return;
    SetCellValue(row, col, LandweaveMFCUISDK::ShownText(text));
    SetCellAlignment(row, col, wxALIGN_RIGHT, wxALIGN_CENTRE);
    // Only a visible value that is not an entry is coloured; an empty cell keeps the default
    // background.
    SetCellBackgroundColour(
        row, col, !ownEntry && !text.empty() ? InterpolatedBackground : GetDefaultCellBackgroundColour());
    const ptime moment = m_Moments[static_cast<std::size_t>(col - m_FirstMomentColumn)];
    // The limit itself is locked too: with 12:00 set, the column 12:00 is read-only and 12:01 is
    // not.
    const bool locked = !m_ReadOnlyTime.is_not_a_date_time() && moment <= m_ReadOnlyTime;
    // Set either way, so that moving the limit back unlocks cells again.
    SetReadOnly(row, col, locked);
    SetCellTextColour(row, col, locked ? LockedText : GetDefaultCellTextColour());
}

bool HxTimeLineGridCtrl::ValidateEdit(int row, int col, const std::string& text)
{
    const int moment = col - m_FirstMomentColumn;
    // Cells that belong to no moment are not the line's concern, so their edit passes.
    if (moment < 0 || moment >= static_cast<int>(m_Moments.size()) || row < 1)
        return true;
    const ptime time = m_Moments[static_cast<std::size_t>(moment)];
    try
    {
        // Checking and storing are one step: SetText() either takes the text or throws, and true
        // is returned only after it has been taken.
        if (m_VectorLine != nullptr)
            m_VectorLine->SetText(time, static_cast<unsigned int>(row - 1), text.c_str());
        else if (HxSingleValueTimeLineInterface* line = LineOfRow(row))
            line->SetText(time, text.c_str());
        else
            return true;
    }
    catch (const std::exception& error)
    {
        ShowRefusal(error);
        return false;
    }
    // The rows are refilled once the edit has finished.
    m_RefillPending = true;
    CallAfter(&HxTimeLineGridCtrl::OnMessageFillGrid);
    return true;
}

void HxTimeLineGridCtrl::OnMessageFillGrid()
{
    // Several edits can queue several calls; the first one refills and clears the flag, and the
    // others return here.
    if (!m_RefillPending)
        return;
    m_RefillPending = false;
    FillGrid(false);
}

void HxTimeLineGridCtrl::OnEditorShown(wxGridEvent& event)
{
    // Lets the grid go on and open its editor.
    event.Skip();
    std::string text;
    bool ownEntry = false;
    // Puts the editing form of the text into the cell before the editor reads it; OnEditorHidden()
    // brings the display form back.
    if (LineText(event.GetRow(), event.GetCol(), true, text, ownEntry))
        SetCellValue(event.GetRow(), event.GetCol(), LandweaveMFCUISDK::ShownText(text));
}

void HxTimeLineGridCtrl::OnCellChanging(wxGridEvent& event)
{
    // The line gets the new text here, before the grid accepts it, so a refusal can still be
    // vetoed.
    if (!ValidateEdit(event.GetRow(), event.GetCol(), event.GetString().utf8_string()))
    {
        event.Veto();
        // The cell holds the editing form at this point; this shows the line's own text again.
        FillCell(event.GetRow(), event.GetCol());
    }
}

void HxTimeLineGridCtrl::OnCellChanged(wxGridEvent& event)
{
    // The parent hears of the accepted edit and may take it back.
    if (GetParent() == nullptr)
        return;
    // In a changed event the string is the text from before the edit, and the notice hands that on
    // to the parent.
    wxGridEvent notice(GetId(), wxEVT_GRID_CELL_CHANGED, this, event.GetRow(), event.GetCol());
    notice.SetString(event.GetString());
    GetParent()->GetEventHandler()->ProcessEvent(notice);
    if (!notice.IsAllowed())
    {
        // Since that string is the old text, this writes the former value back to the line, and
        // the veto makes the grid restore it in the cell.
        ValidateEdit(event.GetRow(), event.GetCol(), event.GetString().utf8_string());
        event.Veto();
    }
}

void HxTimeLineGridCtrl::OnEditorHidden(wxGridEvent& event)
{
    event.Skip();
    const int row = event.GetRow(), col = event.GetCol();
    // Deferred until the grid has finished closing the editor, whose last steps could overwrite
    // the cell.
    CallAfter([this, row, col] { FillCell(row, col); });
}

void HxTimeLineGridCtrl::OnCellLeftClick(wxGridEvent& event)
{
    event.Skip();
    if (event.GetRow() == 0 && event.GetCol() >= m_FirstMomentColumn && m_Sorting && m_VectorLine == nullptr)
    {
        // Stops the grid from also treating the click on a moment heading as a move or a
        // selection.
        event.Skip(false);
        SortByColumn(event.GetCol());
    }
}

void HxTimeLineGridCtrl::SortByColumn(int col)
{
    // A second click on the same column turns the order round; another column starts upwards.
    m_SortAscending = col == m_SortColumn ? !m_SortAscending : true;
    m_SortColumn = col;
    std::vector<std::pair<std::string, std::string>> rows;
    // Rows are compared by the text they show, and the name goes along to find the line again.
    for (int row = 1; row < GetNumberRows(); ++row)
        rows.push_back({GetCellValue(row, col).utf8_string(), GetCellValue(row, 0).utf8_string()});
    // Equal rows keep their order in both directions, since downwards swaps the arguments instead
    // of reversing the result.
    std::stable_sort(rows.begin(), rows.end(),
                     [this](const auto& a, const auto& b)
                     { return m_SortAscending ? TextLess(a.first, b.first) : TextLess(b.first, a.first); });
    BeginBatch();
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        // The new names go in first and the cells follow from them. FillGrid(false) later reads
        // these names and so keeps the sorting.
        GridSupport::SetHeading(*this, static_cast<int>(i) + 1, 0, rows[i].second);
        FillRowCells(static_cast<int>(i) + 1);
    }
    EndBatch();
    ForceRefresh();
}

void HxTimeLineGridCtrl::OnKeyDown(wxKeyEvent& event)
{
    if (GridSupport::IsCopyKey(event))
        GridSupport::PutOnClipboard(CopyTextFromGrid());
    else
        event.Skip();
}

std::string HxTimeLineGridCtrl::CopyTextFromGrid()
{
    // An empty range to start with, so that no cell is visited unless SelectedRange() sets one.
    int top = 0, left = 0, bottom = -1, right = -1;
    if (!GridSupport::SelectedRange(*this, top, left, bottom, right))
        return std::string();
    std::vector<std::pair<std::pair<int, int>, wxString>> remembered;
    for (int row = std::max(top, 1); row <= bottom; ++row)
        for (int col = std::max(left, m_FirstMomentColumn); col <= right; ++col)
        {
            std::string text;
            bool ownEntry = false;
            // Hidden rows and columns and unselected cells are left out. Empty cells are too, so
            // that a value the user does not see is not copied.
            if (GetRowSize(row) > 0 && GetColSize(col) > 0 && IsInSelection(row, col) &&
                !GetCellValue(row, col).empty() && LineText(row, col, true, text, ownEntry))
            {
                // The display text is saved before the editing text takes its place in the cell.
                remembered.push_back({{row, col}, GetCellValue(row, col)});
                SetCellValue(row, col, LandweaveMFCUISDK::ShownText(text));
            }
        }
    const std::string text = GridSupport::SelectionText(*this);
    // The clipboard text has been built from the editing forms, so the cells can show their former
    // texts again.
    for (const auto& cell : remembered)
        SetCellValue(cell.first.first, cell.first.second, cell.second);
    return text;
}

namespace LandweaveMFCUISDK::Controls
{

namespace
{
std::string DateText(const ptime& time)
{
    // Only the day is shown: 1 May 2020 06:00 becomes 2020-May-01, the same as for any other hour
    // of that day.
    return boost::gregorian::to_simple_string(time.date());
}

std::string FilterFor(int fileType)
{
    // A map whose name is not UTF-8 matches no pattern in the toolkit's dialog, which matches the name
    // it shows: "All files" lists it.
    if ((fileType & 2) != 0)
        return HxFileBrowsePresenter::GetRasterMapReadFilter() + HxFileBrowsePresenter::AllFilesFilter +
               HxFileBrowsePresenter::CloseFileFilter;
    // The bits are tested in order, so a type of 6, which has both, has already taken the raster
    // filter.
    if ((fileType & 4) != 0)
        return HxFileBrowsePresenter::NetworkMapFilter + HxFileBrowsePresenter::AllFilesFilter +
               HxFileBrowsePresenter::CloseFileFilter;
    return HxFileBrowsePresenter::AllFilesFilter + HxFileBrowsePresenter::CloseFileFilter;
}
} // namespace

HxTimeLineMapGridCtrl::HxTimeLineMapGridCtrl() : m_Filter(FilterFor(0)) {}

HxTimeLineMapGridCtrl::HxTimeLineMapGridCtrl(const std::string& title, int fileType,
                                             HxSingleValueTimeLineInterface* line)
    : m_Title(title), m_Filter(FilterFor(fileType))
{
    // The window does not exist yet, so this only stores the line and its callback; Create() fills
    // the rows.
    if (line != nullptr)
        SetParameter(line);
}

HxTimeLineMapGridCtrl::~HxTimeLineMapGridCtrl()
{
    m_Relay.Cut();
    // A name being typed goes to the line before the window goes (see the value grid).
    if (GetHandle() != nullptr && IsCellEditControlShown())
        DisableCellEditControl();
    // As in the value grid, the handlers stay bound until the editor has closed and its text is
    // written.
    Unbind(wxEVT_GRID_CELL_LEFT_CLICK, &HxTimeLineMapGridCtrl::OnCellLeftClick, this);
    Unbind(wxEVT_GRID_CELL_CHANGING, &HxTimeLineMapGridCtrl::OnCellChanging, this);
    Unbind(wxEVT_GRID_EDITOR_SHOWN, &HxTimeLineMapGridCtrl::OnEditorShown, this);
    Unbind(wxEVT_SIZE, &HxTimeLineMapGridCtrl::OnSize, this);
    // The grid owns the line; closing the editor above still needed it.
    delete m_Line;
}

bool HxTimeLineMapGridCtrl::Create(wxWindow* parent, wxWindowID id, const wxPoint& position,
                                   const wxSize& size, long style)
{
    if (!wxGrid::Create(parent, id, position, size, style | wxWANTS_CHARS))
        return false;
    CreateGrid(1, 2);
    GridSupport::PrepareGrid(*this);
    EnableEditing(true);
    GridSupport::SetHeading(*this, 0, 0, "Time");
    GridSupport::SetHeading(*this, 0, 1, "Map");
    // This grid answers the clicks on its file cells itself, so that it can write the chosen file
    // to the line; the cells' own click handling is not installed.
    GetGridWindow()->SetName("HxFileSelectGridWindow");
    Bind(wxEVT_GRID_CELL_LEFT_CLICK, &HxTimeLineMapGridCtrl::OnCellLeftClick, this);
    Bind(wxEVT_GRID_CELL_CHANGING, &HxTimeLineMapGridCtrl::OnCellChanging, this);
    Bind(wxEVT_GRID_EDITOR_SHOWN, &HxTimeLineMapGridCtrl::OnEditorShown, this);
    Bind(wxEVT_SIZE, &HxTimeLineMapGridCtrl::OnSize, this);
    // A line given before the window was created is shown now; without one the grid waits disabled
    // for SetParameter().
    if (m_Line != nullptr)
        Fill();
    else
        Disable();
    return true;
}

void HxTimeLineMapGridCtrl::SetTitle(const std::string& title)
{
    if (title == m_Title)
        return;
    m_Title = title;
    // The title is part of the file dialog's caption in each row, so every file cell is set up
    // again.
    if (m_Line != nullptr && GetHandle() != nullptr)
        for (int row = 1; row < GetNumberRows(); ++row)
            SetUpFileCell(row);
}

void HxTimeLineMapGridCtrl::SetFileType(int fileType)
{
    const std::string filter = FilterFor(fileType);
    if (filter == m_Filter)
        return;
    m_Filter = filter;
    if (m_Line != nullptr && GetHandle() != nullptr)
        for (int row = 1; row < GetNumberRows(); ++row)
            SetUpFileCell(row);
}

void HxTimeLineMapGridCtrl::SetParameter(HxSingleValueTimeLineInterface* line)
{
    // The previous line is deleted, but setting the same line again must not destroy it.
    if (m_Line != line)
        delete m_Line;
    m_Line = line;
    if (GetHandle() != nullptr)
    {
        if (m_Line != nullptr)
        {
            Fill();
            Enable();
        }
        else
        {
            if (IsCellEditControlShown())
                HideCellEditControl();
            GridSupport::SetRowCount(*this, 1);
            // With no moments left, the row checks in the event handlers turn everything down.
            m_Moments.clear();
            ForceRefresh();
            Disable();
        }
    }
    if (m_Line != nullptr)
        m_Line->SetChangedCallback(m_Relay.OnWindowThread(
            [this]
            {
                // Tested when the callback runs, because the line may have been taken away since
                // it was set.
                if (GetHandle() != nullptr && m_Line != nullptr)
                    Fill();
            }));
}

void HxTimeLineMapGridCtrl::SetUpFileCell(int row)
{
    // A cell that already has its file selector keeps it and only gets new settings.
    CGridCellFileSelect* cell = CGridCellFileSelect::Get(*this, row, 1);
    if (cell == nullptr)
        cell = CGridCellFileSelect::Attach(*this, row, 1);
    // Row 1 belongs to moment 0, so m_Moments must already match the rows when this runs.
    cell->SetTitle(m_Title + " " + DateText(m_Moments[static_cast<std::size_t>(row - 1)]));
    cell->SetOpenDialog(true);
    cell->SetDefaultExtension(std::string());
    cell->SetFlags(CGridCellFileSelect::DefaultFlags);
    cell->SetFilter(m_Filter);
}

void HxTimeLineMapGridCtrl::Fill()
{
    if (IsCellEditControlShown())
        HideCellEditControl();
    BeginBatch();
    // Cutting back to the heading first removes the old file rows, so that each row is set up
    // anew.
    GridSupport::SetRowCount(*this, 1);
    // Read before the loop, because SetUpFileCell() takes the date for the caption from m_Moments.
    m_Moments = m_Line->GetTimes();
    GridSupport::SetRowCount(*this, static_cast<int>(m_Moments.size()) + 1);
    for (std::size_t i = 0; i < m_Moments.size(); ++i)
    {
        const int row = static_cast<int>(i) + 1;
        SetCellValue(row, 0, LandweaveMFCUISDK::ShownText(DateText(m_Moments[i])));
        SetReadOnly(row, 0, true);
        SetUpFileCell(row);
        CGridCellFileSelect::SetText(*this, row, 1, m_Line->GetText(m_Moments[i], true));
    }
    EndBatch();
    LayoutColumns();
}

void HxTimeLineMapGridCtrl::LayoutColumns()
{
    AutoSizeColumn(0, false);
    SetColSize(1, 1);
    // The file column gets what the dates leave: a client width of 400 with dates 90 wide gives
    // 310. With nothing left it stays one pixel wide.
    const int rest = GetClientSize().x - GetColSize(0);
    if (rest > 1)
        SetColSize(1, rest);
    ForceRefresh();
}

void HxTimeLineMapGridCtrl::OnSize(wxSizeEvent& event)
{
    event.Skip();
    // Size events can arrive before Create() has made the two columns. The layout is deferred so
    // that the grid takes its new size first.
    if (GetNumberCols() == 2)
        CallAfter(&HxTimeLineMapGridCtrl::LayoutColumns);
}

void HxTimeLineMapGridCtrl::AddTime()
{
    if (m_Line == nullptr)
        return;
    // The simulation time is only the suggestion in the dialog; cancelling adds nothing.
    ptime time = HxSendLandweaveMessage::GetSimulationTime();
    if (!LandweaveMFCUISDK::Dialogs::AskForTime(time))
        return;
    // The line is tested again because events are handled while the dialog is open and may have
    // removed it.
    if (m_Line != nullptr && !m_Line->AddTime(time))
        LandweaveLib::UI::ShowMessageBox("Time already specified.", std::string(), LandweaveLib::UI::MB_OK);
}

void HxTimeLineMapGridCtrl::RemoveSelectedTimes()
{
    int top = 0, left = 0, bottom = -1, right = -1;
    // A selected block is required, so the cell cursor alone does not count as a selection.
    const bool selected = GetSelectedBlocks().begin() != GetSelectedBlocks().end() &&
                          GridSupport::SelectedRange(*this, top, left, bottom, right);
    if (m_Line == nullptr || !selected || bottom < 1)
    {
        LandweaveLib::UI::ShowMessageBox("Please select the times to remove.", std::string(),
                                         LandweaveLib::UI::MB_OK);
        return;
    }
    // A copy, because removing a time can lead to a refill that changes m_Moments while the loop
    // still counts by the old rows.
    const std::vector<ptime> moments = m_Moments;
    for (int row = std::max(top, 1); row <= bottom && row <= static_cast<int>(moments.size()); ++row)
        if (IsInSelection(row, 0) || IsInSelection(row, 1))
            m_Line->RemoveTime(moments[static_cast<std::size_t>(row - 1)]);
    Fill();
}

bool HxTimeLineMapGridCtrl::ValidateEdit(int row, int, const std::string& text)
{
    // Unlike the value grid, this one refuses an edit outside its moments.
    if (m_Line == nullptr || row < 1 || row > static_cast<int>(m_Moments.size()))
        return false;
    try
    {
        m_Line->SetText(m_Moments[static_cast<std::size_t>(row - 1)], text.c_str());
        return true;
    }
    catch (const std::exception& error)
    {
        ShowRefusal(error);
        return false;
    }
}

void HxTimeLineMapGridCtrl::OnCellChanging(wxGridEvent& event)
{
    if (!ValidateEdit(event.GetRow(), event.GetCol(), PathFromWx(event.GetString())))
    {
        event.Veto();
        const int row = event.GetRow();
        // After the veto the cell shows the line's own text again, provided that the row still has
        // a moment.
        if (m_Line != nullptr && row >= 1 && row <= static_cast<int>(m_Moments.size()))
            CGridCellFileSelect::SetText(*this, row, 1,
                                         m_Line->GetText(m_Moments[static_cast<std::size_t>(row - 1)], true));
    }
}

void HxTimeLineMapGridCtrl::OnEditorShown(wxGridEvent& event)
{
    event.Skip();
    // The editor starts from the line's text, not from the "-" of no file.
    const int row = event.GetRow();
    if (m_Line != nullptr && event.GetCol() == 1 && row >= 1 && row <= static_cast<int>(m_Moments.size()))
        SetCellValue(row, 1, PathToWx(m_Line->GetText(m_Moments[static_cast<std::size_t>(row - 1)], true)));
}

void HxTimeLineMapGridCtrl::OnCellLeftClick(wxGridEvent& event)
{
    event.Skip();
    const int row = event.GetRow(), col = event.GetCol();
    CGridCellFileSelect* cell = CGridCellFileSelect::Get(*this, row, col);
    if (cell == nullptr || m_Line == nullptr || col != 1 || row < 1 ||
        row > static_cast<int>(m_Moments.size()))
        return;
    const wxRect rect = CellToRect(row, col);
    // CellToRect() ignores scrolling, so the click is converted to match: scrolled 100 pixels to
    // the right, a click at 30 lies at 130, which is 40 into a cell that starts at 90.
    const wxPoint logical = CalcUnscrolledPosition(event.GetPosition());
    // If the cell did not use the click, the event stays skipped and the grid moves its cursor as
    // usual.
    if (!cell->OnClick(*this, row, col, logical.x - rect.x, logical.y - rect.y))
        return;
    event.Skip(false);
    std::string text = PathFromWx(GetCellValue(row, col));
    // "-" is how a cell shows that it has no file; the line gets an empty text instead.
    if (text == "-")
        text.clear();
    const ptime moment = m_Moments[static_cast<std::size_t>(row - 1)];
    try
    {
        m_Line->SetText(moment, text.c_str());
    }
    catch (const std::exception& error)
    {
        ShowRefusal(error);
        // The cell already shows the chosen file, so after a refusal the line's text has to be put
        // back.
        CGridCellFileSelect::SetText(*this, row, 1, m_Line->GetText(moment, true));
        ForceRefresh();
    }
}

} // namespace LandweaveMFCUISDK::Controls
