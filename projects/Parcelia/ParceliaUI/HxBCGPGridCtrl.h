#pragma once

#include "HxGridCells.h"
#include "HxGridHeaders.h"

#include <wx/grid.h>

#include <string>
#include <vector>

namespace Parcelia
{

/// The table behind a plug-in grid: one `HxGridValue` per cell, one header text per row and the
/// range of numbers each column takes. Rows and columns added later start empty and take any number;
/// a row without header text shows an empty header, never its number.
class HxGridTable : public wxGridTableBase
{
public:
    int GetNumberRows() override { return static_cast<int>(m_Cells.size()); }
    int GetNumberCols() override { return m_Columns; }
    bool IsEmptyCell(int row, int col) override;
    /// The text the cell shows (`FormatGridValue`).
    wxString GetValue(int row, int col) override;
    /// Text from an editor: converted to the cell's kind, kept as text in an empty cell, ignored when
    /// the cell refuses it (`CheckGridText`).
    void SetValue(int row, int col, const wxString& value) override;
    wxString GetTypeName(int row, int col) override;
    bool CanGetValueAs(int row, int col, const wxString& typeName) override;
    bool CanSetValueAs(int row, int col, const wxString& typeName) override;
    long GetValueAsLong(int row, int col) override;
    double GetValueAsDouble(int row, int col) override;
    bool GetValueAsBool(int row, int col) override;
    void SetValueAsLong(int row, int col, long value) override;
    void SetValueAsDouble(int row, int col, double value) override;
    void SetValueAsBool(int row, int col, bool value) override;

    bool InsertRows(size_t pos, size_t numRows) override;
    bool AppendRows(size_t numRows) override;
    bool DeleteRows(size_t pos, size_t numRows) override;
    bool InsertCols(size_t pos, size_t numCols) override;
    bool AppendCols(size_t numCols) override;
    bool DeleteCols(size_t pos, size_t numCols) override;
    void Clear() override;

    wxString GetRowLabelValue(int row) override;
    void SetRowLabelValue(int row, const wxString& label) override;
    wxString GetColLabelValue(int col) override;
    void SetColLabelValue(int col, const wxString& label) override;

    const HxGridValue& GetCell(int row, int col) const;
    void SetCell(int row, int col, const HxGridValue& value);
    HxGridRange GetColumnRange(int col) const;
    void SetColumnRange(int col, const HxGridRange& range);
    /// Changes whenever columns are inserted, appended or deleted.
    unsigned GetColumnGeneration() const { return m_ColumnGeneration; }

private:
    bool Contains(int row, int col) const;
    void Notify(int id, int position, int count);

    std::vector<std::vector<HxGridValue>> m_Cells;
    std::vector<std::string> m_RowHeaders;
    std::vector<std::string> m_ColumnLabels;
    std::vector<HxGridRange> m_ColumnRanges;
    int m_Columns = 0;
    unsigned m_ColumnGeneration = 0;
};

/// The grid of the plug-in's pages: a `wxGrid` over an `HxGridTable`, rows one text line plus 2 ×
/// 2 pixels high, row headers showing the texts the page gives them, reals with five decimals, and
/// the clipboard keys Ctrl+C and Ctrl+Insert (copy), Ctrl+X (cut), Ctrl+V (paste) and Ctrl+A (select
/// all).
///
/// Text typed into a number cell reaches the cell exactly as typed and is taken when the cell takes
/// it (`CheckGridText` with the column's range); otherwise the cell keeps its value and the user is
/// told why, with the texts of the pages' number fields. A cell the page changes through a paste or a
/// cut is reported as `wxEVT_GRID_CELL_CHANGED`, as an edit is. A click on an editable check box
/// turns it over at once. Radio and map cells (`HxBCGPGridRadioItem`, `HxMapGridCell`) take their
/// clicks before the grid and are neither pasted into nor cleared.
///
/// Column headers show their texts whole: a header too long for its column is broken at its spaces
/// onto more lines and the header row grows to hold them; shared columns are never narrower than their
/// headers' widest words, and the grid scrolls sideways where those need more than its width
/// (`FitColumnWidths`); no column can be dragged narrower than its header's widest word. Window thread
/// only.
class HxBCGPGridCtrl : public wxGrid, public HxGridCells
{
public:
    /// The control id that pages give their grid.
    static constexpr int ControlId = 1234;

    HxBCGPGridCtrl(wxWindow* parent, wxWindowID id = ControlId, const wxPoint& pos = wxPoint(0, 0),
                   const wxSize& size = wxSize(10, 10));

    HxGridTable& GetGridTable() { return *m_Table; }

    /// The header text of `row`; pages set it when they add rows. Rows without one show an empty
    /// header.
    void SetRowHeaderText(int row, const std::string& text);
    std::string GetRowHeaderText(int row) const;

    /// Sets a cell's value and redraws it, without notification.
    void SetItemValue(int row, int col, const HxGridValue& value);
    const HxGridValue& GetItemValue(int row, int col) const { return m_Table->GetCell(row, col); }

    /// Row height: `GetTextRowHeight(2)`.
    virtual int GetDefaultRowHeight() const;
    virtual void SelectAllCells();
    /// Puts the selected cells (or the cursor's cell) on the clipboard as `CopyGridText` writes them.
    virtual void CopySelection();
    /// Copies, then empties the editable cells of the selection.
    virtual void CutSelection();
    /// Pastes the clipboard's text at the top-left cell of the selection (or the cursor's cell)
    /// (`PasteGridText`), then tells the user in one message which cells refused their text and why,
    /// in the texts that typing gives (`PasteRefusalMessage`). Nothing for a grid that cannot be
    /// edited, without a selection or without text.
    virtual void PasteFromClipboard();
    /// The height of the grid's font plus 2 × `padding` pixels.
    virtual int GetTextRowHeight(int padding) const;

    /// The numbers that the cells of `col` take, typed or pasted; any until set.
    void SetColumnRange(int col, const HxGridRange& range) { m_Table->SetColumnRange(col, range); }
    /// What `text` typed into the cell comes to.
    HxGridEntry CheckCellText(int row, int col, const std::string& text) const;
    /// Tells the user why a cell refused a text, once the grid has finished its edit.
    void TellRefusal(const std::string& message);

    /// On (the default), the columns share the grid's width in proportion to their widths; off, they
    /// keep their widths and the grid scrolls sideways.
    void SetColumnAutoSize(bool on) { m_AutoSizeColumns = on; }
    bool GetColumnAutoSize() const { return m_AutoSizeColumns; }

    /// What a column header needs beside its text: the header's border of 2 pixels and a gap of 2 at
    /// each side.
    static constexpr int ColumnHeaderMargins = 8;
    /// With shared columns, spreads the client width beside the row headers over the shown columns
    /// in proportion to the widths the page or the user last gave them, each at least as wide as its
    /// header needs (`FitColumnWidths`); then makes the header row as high as its most lines need.
    /// With any columns, keeps the user from dragging a column narrower than its header's widest word.
    /// Pages call it when they have set their columns; a resize does it too.
    void FitColumnsToWidth();
    /// The lines that the header of `col` shows at the column's width.
    std::vector<std::string> GetColumnHeaderLines(int col) const;

    /// The top-left cell and bottom-right cell of the selection, or of the cursor's cell when nothing
    /// is selected; false when there is neither.
    bool GetSelectionBounds(int& top, int& left, int& bottom, int& right) const;

    // HxGridCells
    int GetRowCount() const override { return m_Table->GetNumberRows(); }
    int GetColumnCount() const override { return m_Table->GetNumberCols(); }
    bool IsColumnHidden(int column) const override;
    bool IsCellReadOnly(int row, int column) const override;
    HxGridRange GetCellRange(int, int column) const override { return m_Table->GetColumnRange(column); }
    HxGridValue GetCell(int row, int column) const override { return m_Table->GetCell(row, column); }
    void SetCell(int row, int column, const HxGridValue& value, bool notify) override;
    /// The row's header text (or, without one, the read-only name in its first column) and the
    /// column's header text, as "2012, Food"; a row or column without a text goes by its number.
    std::string GetCellName(int row, int column) const override;

protected:
    /// The header text, shrunk by 3 pixels at each side, centred and cut with an ellipsis.
    void DrawRowLabel(wxDC& dc, int row) override;
    /// The header's lines (`GetColumnHeaderLines`), a word wider than the column cut with an ellipsis.
    void DrawColLabel(wxDC& dc, int col) override;

private:
    /// Gives a click on (`row`, `col`) to the cell's item, if it has one; answers whether it took it.
    bool ClickItem(int row, int col);
    /// Whether (`row`, `col`) is a check box that the user may turn over.
    bool IsEditableCheckBox(int row, int col) const;
    void OnKeyDown(wxKeyEvent& event);
    void OnCellLeftClick(wxGridEvent& event);
    void OnCellLeftDoubleClick(wxGridEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnColumnSize(wxGridSizeEvent& event);
    /// The width a text takes in the headers' font.
    int MeasureLabel(const std::string& text) const;
    HxHeaderNeed GetColumnHeaderNeed(int col) const;
    /// Makes a shown header row as high as the most lines of a header need.
    void FitColumnHeaderHeight();
    /// Keeps the user from dragging a column narrower than its header's widest word.
    void LimitColumnDrags();

    HxGridTable* m_Table;
    bool m_Fitting = false;
    bool m_AutoSizeColumns = true;
    /// The widths the columns share the grid's width by: each column's width as the page or the user
    /// last set it, not as the last fitting left it.
    std::vector<int> m_ColumnWeights;
    std::vector<int> m_FittedWidths;
    unsigned m_FittedGeneration = 0;
};

} // namespace Parcelia
