#pragma once

#include "LandweaveLib/HxGeometry.h"

#include <wx/grid.h>

#include <string>

/// A grid cell that holds a file name and, at its right end, a small "..." button that opens the
/// file prompt of the message-box seam and puts the chosen path into the cell. An empty text is
/// shown as "-", the text of no file. The cell is the renderer of its grid cell: make it with
/// `Attach`, which also lets the grid pass clicks on to it. The button is drawn, and a click on it
/// answered, only in an editable grid, on a cell that is not read-only and is wider than it is high.
/// Window thread only.
class CGridCellFileSelect : public wxGridCellStringRenderer
{
public:
    /// Open: an existing file (OFN_ENABLESIZING | OFN_FILEMUSTEXIST).
    static constexpr unsigned DefaultFlags = 0x801000;

    CGridCellFileSelect() = default;

    /// Makes cell (`row`, `col`) of `grid` a file-select cell and answers it (owned by the grid).
    static CGridCellFileSelect* Attach(wxGrid& grid, int row, int col);
    /// The file-select cell at (`row`, `col`), or null.
    static CGridCellFileSelect* Get(wxGrid& grid, int row, int col);

    /// Stores `text` in the cell, "-" for the empty text.
    static void SetText(wxGrid& grid, int row, int col, const std::string& text);

    void SetTitle(const std::string& title) { m_Title = title; }
    /// False: a name to save to.
    void SetOpenDialog(bool open) { m_OpenDialog = open; }
    void SetDefaultExtension(const std::string& extension) { m_DefaultExtension = extension; }
    /// The OFN numbers of the seam (OFN_OVERWRITEPROMPT for the overwrite question of a save).
    void SetFlags(unsigned flags) { m_Flags = flags; }
    /// Pairs of description and pattern, each followed by '|', ended by a second '|'.
    void SetFilter(const std::string& filter) { m_Filter = filter; }
    /// The folder the prompt starts in when the cell holds no folder of its own.
    void SetStartFolder(const std::string& folder) { m_StartFolder = folder; }
    /// Every setting back to its first value; the drawn rectangle stays.
    void Reset();

    /// The rectangle the cell was last drawn into, in the grid's coordinates.
    const HxPixelRect& GetCellRect() const { return m_CellRect; }
    bool IsButtonPressed() const { return m_ButtonPressed; }

    /// Whether (`x`, `y`), relative to a cell of `cell`'s size, is on the button's place: width −
    /// height < x ≤ width and y ≤ height.
    static bool IsOnButton(const HxPixelRect& cell, int x, int y);
    /// Whether a cell shows its button.
    static bool ShowsButton(bool gridEditable, bool cellReadOnly, const HxPixelRect& cell);
    /// The square of the button inside `cell`.
    static HxPixelRect ButtonRect(const HxPixelRect& cell);
    /// `text` ended where the button of `cell` begins, unless that would end it before its start.
    static HxPixelRect TextRect(const HxPixelRect& text, const HxPixelRect& cell);

    /// A click at (`x`, `y`) relative to the cell (`row`, `col`) of `grid`: on the button of a cell
    /// that shows one it prompts for a file; answers whether it did.
    bool OnClick(wxGrid& grid, int row, int col, int x, int y);

    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
              bool isSelected) override;
    wxGridCellRenderer* Clone() const override;

private:
    void DrawButton(wxGrid& grid, wxDC& dc, const wxRect& button) const;

    std::string m_Title;
    bool m_OpenDialog = true;
    std::string m_DefaultExtension;
    unsigned m_Flags = DefaultFlags;
    std::string m_Filter;
    std::string m_StartFolder;
    bool m_ButtonPressed = false;
    HxPixelRect m_CellRect;
};
