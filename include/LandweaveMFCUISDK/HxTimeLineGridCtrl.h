#pragma once

#include "LandweaveMFCUISDK/HxParameterInterface.h"
#include "LandweaveMFCUISDK/HxRelay.h"

#include <boost/date_time/posix_time/ptime.hpp>
#include <wx/grid.h>

#include <map>
#include <string>
#include <vector>

/// A grid of time-line values: one row per named single-value time line (single mode) or per
/// element of one vector time line (vector mode), one column per moment from the first moment
/// column on. A cell shows the line's value where it has an entry of its own and, when asked for, the
/// value it interpolates (on a yellow background); moments up to the read-only time are locked and
/// greyed. Editors start from the editing text, a refused text is reported with the line's message,
/// and Ctrl+C copies the selection at full precision. In single mode a click on a moment's heading
/// sorts the rows by that column, ascending and then descending. The parent sees every accepted edit
/// as the grid's changed event and may veto it, which writes the previous text back.
///
/// Owns its lines. Window thread only; a line's change may be announced on any thread and refills
/// the grid on the window thread. A grid destroyed with an open editor gives its text to the line
/// first. Without lines it is disabled.
class HxTimeLineGridCtrl : public wxGrid
{
public:
    explicit HxTimeLineGridCtrl(int firstMomentColumn = 1);
    ~HxTimeLineGridCtrl() override;

    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0);

    /// Vector mode: the rows are `line`'s elements, named by `rowNames` (empty past their end).
    void SetTimeLines(const std::vector<std::string>& rowNames, HxVectorTimeLineInterface* line);
    /// Single mode: adds `line` under `name`, replacing (and deleting) a line of that name. The
    /// moments stay: follow with `ResetMoments` or `SetMoments`.
    void AddTimeLine(const std::string& name, HxSingleValueTimeLineInterface* line, bool newLayout);
    /// Hands the line of `name` back to the caller (its changed callback cleared); null for an
    /// unknown name.
    HxSingleValueTimeLineInterface* RemoveTimeLine(const std::string& name);
    /// Deletes every line; with `refill`, empties and disables the grid.
    void Clear(bool refill);

    /// The moments become those of the lines (their union in single mode).
    void ResetMoments();
    /// The moments become `moments` (ascending). Dropping moments asks first whether to remove all
    /// their values; on No nothing changes.
    void SetMoments(const std::vector<boost::posix_time::ptime>& moments);
    const std::vector<boost::posix_time::ptime>& GetMoments() const { return m_Moments; }

    /// Locks the moments up to `time` when `enable`.
    void SetReadOnlyTime(bool enable, boost::posix_time::ptime time);
    void SetShowInterpolated(bool show);

    /// Refills every row, keeping their order.
    void OnUpdate();
    /// Refills the row of `name`.
    void OnUpdate(const std::string& name);

    /// The selection as the clipboard gets it, values with their editing texts; the cells keep
    /// their display texts.
    std::string CopyTextFromGrid();

protected:
    /// Gives `text` of cell (`row`, `col`) to its line; false when the line refuses it, whose
    /// message is then shown. Columns before the first moment column take any text.
    virtual bool ValidateEdit(int row, int col, const std::string& text);

private:
    void InitGrid();
    void FillHeadings();
    void FillGrid(bool newLayout);
    void FillCell(int row, int col);
    void FillRowCells(int row);
    void OnMessageFillGrid();
    /// The line text of cell (`row`, `col`); false when the cell shows no line's value.
    bool LineText(int row, int col, bool forEditing, std::string& text, bool& ownEntry);
    HxSingleValueTimeLineInterface* LineOfRow(int row) const;
    bool IsVectorMode() const { return m_VectorLine != nullptr; }
    void SortByColumn(int col);
    void Watch(const std::string& name, HxSingleValueTimeLineInterface* line);

    void OnEditorShown(wxGridEvent& event);
    void OnCellChanging(wxGridEvent& event);
    void OnCellChanged(wxGridEvent& event);
    void OnEditorHidden(wxGridEvent& event);
    void OnCellLeftClick(wxGridEvent& event);
    void OnKeyDown(wxKeyEvent& event);

    int m_FirstMomentColumn;
    bool m_ShowInterpolated = false;
    std::vector<boost::posix_time::ptime> m_Moments;
    boost::posix_time::ptime m_ReadOnlyTime;
    std::vector<std::string> m_RowNames;
    HxVectorTimeLineInterface* m_VectorLine = nullptr;
    std::map<std::string, HxSingleValueTimeLineInterface*> m_Lines;
    bool m_RefillPending = false;
    bool m_Sorting = false;
    int m_SortColumn = -1;
    bool m_SortAscending = true;
    LandweaveMFCUISDK::HxRelay m_Relay;
};

namespace LandweaveMFCUISDK::Controls
{

/// A two-column grid of a time line of file names: "Time" (the moment's date) and "Map" (the file,
/// with a "..." button that opens the file prompt titled with the title and the date). A chosen or
/// typed file goes to the line; a refused one is reported with the line's message and the cell shows
/// the line's text again. `AddTime` and `RemoveSelectedTimes` add and remove moments. Owns its line;
/// without one it is disabled. Window thread only; the line's change may be announced on any thread.
class HxTimeLineMapGridCtrl : public wxGrid
{
public:
    /// No title, all files.
    HxTimeLineMapGridCtrl();
    HxTimeLineMapGridCtrl(const std::string& title, int fileType, HxSingleValueTimeLineInterface* line);
    ~HxTimeLineMapGridCtrl() override;

    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0);

    void SetTitle(const std::string& title);
    /// The prompt's filter by the file kinds' bits: raster maps (2), else network maps (4), else all files.
    void SetFileType(int fileType);
    /// Binds `line` (null: none), deleting the line held before.
    void SetParameter(HxSingleValueTimeLineInterface* line);
    HxSingleValueTimeLineInterface* GetParameter() const { return m_Line; }

    /// Asks for a moment, starting at the host's simulation time, and adds it to the line.
    void AddTime();
    /// Removes the moments of the selected data rows from the line, or asks for a selection.
    void RemoveSelectedTimes();

    const std::vector<boost::posix_time::ptime>& GetMoments() const { return m_Moments; }
    const std::string& GetFilter() const { return m_Filter; }

protected:
    /// Gives `text` to the line at the moment of `row`; false when the line refuses it, whose
    /// message is then shown.
    virtual bool ValidateEdit(int row, int col, const std::string& text);

private:
    void Fill();
    void SetUpFileCell(int row);
    void LayoutColumns();
    void OnCellLeftClick(wxGridEvent& event);
    void OnCellChanging(wxGridEvent& event);
    void OnEditorShown(wxGridEvent& event);
    void OnSize(wxSizeEvent& event);

    HxSingleValueTimeLineInterface* m_Line = nullptr;
    std::string m_Title;
    std::string m_Filter;
    std::vector<boost::posix_time::ptime> m_Moments;
    LandweaveMFCUISDK::HxRelay m_Relay;
};

} // namespace LandweaveMFCUISDK::Controls
