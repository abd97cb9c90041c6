#pragma once

#include "LandweaveMFCUISDK/HxRelay.h"
#include "LandweaveMFCUISDK/HxUIBridgeControl.h"

#include <wx/grid.h>

#include <string>
#include <vector>

/// A data cell showing a number: plain text, right-aligned.
struct HxNumberCell
{
    /// The attributes of such a cell; the caller owns the reference until it gives it to the grid.
    wxGridCellAttr* CreateCell() const;
    /// Cell (`row`, `col`) of `grid` shows `text`, right-aligned.
    void Fill(wxGrid& grid, int row, int col, const std::string& text) const;
};

/// A data cell showing a check box, checked exactly for the text "1". A click anywhere in the cell,
/// or starting an edit of it, toggles the check through the grid's edit (the new text is "1" or "").
struct HxCheckBoxCell
{
    wxGridCellAttr* CreateCell() const;
    void Fill(wxGrid& grid, int row, int col, const std::string& text) const;
};

/// A data cell chosen from a list of option texts.
struct HxComboBoxCell
{
    /// The options become `options`, in order.
    void SetOptions(const std::vector<std::string>& options);
    const std::vector<std::string>& GetOptions() const { return m_Options; }
    /// A drop-down editor over a copy of the options.
    wxGridCellAttr* CreateCell() const;
    void Fill(wxGrid& grid, int row, int col, const std::string& text) const;

private:
    std::vector<std::string> m_Options;
};

/// A grid showing a matrix: a parameter view, editable, or an output view, read-only. Row 0 and
/// column 0 are headings (the corner text, the row headings and the column headings); cell (r, c)
/// from 1 shows element (r - 1, c - 1). An in-place editor starts from the element's editing text; the
/// text the user leaves goes to the view, a refused one is reported with the view's message, and the
/// cell then shows the display text. Ctrl+C copies the selection, data cells with their editing
/// texts. Without a view the grid is one disabled cell.
///
/// A derived grid makes and fills the data cells in `FillCells`, normally with a cell kind. Owns its
/// views. Window thread only; a view's change may be announced on any thread and refills the grid on
/// the window thread. A grid destroyed with an open editor gives its text to the view first.
class HxMatrixGridCtrlBase : public wxGrid,
                             public HxUIBridgeControl<HxMatrixParameterInterface, HxMatrixOutputInterface>
{
public:
    ~HxMatrixGridCtrlBase() override;

    /// Creates the window with the headings set so far and shows the views set before.
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0);

    void SetRowColHeading(const std::string& heading);
    void SetRowHeadings(const std::vector<std::string>& headings);
    void SetColumnHeadings(const std::vector<std::string>& headings);

    void UpdateWindowState() override;
    void UpdateFromInterface() override;

    /// The selection as the clipboard gets it: tab-separated, heading cells as they are, data cells
    /// with their editing texts; the grid's cells keep their display texts.
    std::string CopyTextFromGrid();

protected:
    HxMatrixGridCtrlBase() = default;
    explicit HxMatrixGridCtrlBase(HxMatrixParameterInterface* parameter);
    explicit HxMatrixGridCtrlBase(HxMatrixOutputInterface* output);

    /// Makes or refreshes the data cells (1..`rows`, 1..`cols`); the grid has its size already.
    virtual void FillCells(int rows, int cols) = 0;
    /// Gives `text` of data cell (`row`, `col`) to the parameter view; false (refused) without one,
    /// for a heading cell, and when the view refuses it, whose message is then shown.
    virtual bool ValidateEdit(int row, int col, const std::string& text);

    /// The display text of element (`row`, `col`) from the view set.
    std::string ElementText(unsigned int row, unsigned int col);

    void InitGrid();
    void FillGrid();
    boost::function<void()> ChangedCallback() override;

private:
    void OnEditorShown(wxGridEvent& event);
    void OnCellChanging(wxGridEvent& event);
    void OnEditorHidden(wxGridEvent& event);
    void OnCellLeftClick(wxGridEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void ShowDisplayText(int row, int col);

    std::string m_RowColHeading;
    std::vector<std::string> m_RowHeadings;
    std::vector<std::string> m_ColumnHeadings;
    LandweaveMFCUISDK::HxRelay m_Relay;
};
