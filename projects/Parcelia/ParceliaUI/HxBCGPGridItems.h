#pragma once

#include "HxGridCells.h"

#include "LandweaveMFCUISDK/LayerViewer/HxDisplayMapVisitor.h"

#include <wx/grid.h>

#include <string>

namespace Parcelia
{

class HxBCGPGridCtrl;
class HxGridRadioGroup;

/// Shows a real with five decimals, right-aligned, whatever the locale: the renderer of every real
/// cell of the plug-in's grids.
class HxGridDoubleRenderer : public wxGridCellStringRenderer
{
public:
    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
              bool isSelected) override;
    wxSize GetBestSize(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, int row, int col) override;
    wxGridCellRenderer* Clone() const override { return new HxGridDoubleRenderer; }
};

/// The editor of real and integer cells: a text field that takes every character as typed. At the
/// end of an edit the grid's cell check decides (`HxBCGPGridCtrl::CheckCellText`): a text the cell
/// takes becomes its value, anything else leaves the cell as it was and the grid tells the user why.
/// An edit that changes nothing is no edit. Cells of another grid than `HxBCGPGridCtrl` get the text
/// as the toolkit's text editor hands it over.
class HxGridNumberEditor : public wxGridCellTextEditor
{
public:
    void BeginEdit(int row, int col, wxGrid* grid) override;
    bool EndEdit(int row, int col, const wxGrid* grid, const wxString& oldval, wxString* newval) override;
    void ApplyEdit(int row, int col, wxGrid* grid) override;
    wxGridCellEditor* Clone() const override { return new HxGridNumberEditor; }

private:
    wxString m_StartText;
    HxGridValue m_Value;
};

/// The editor half of a cell that acts on a click instead of being edited: the grid hands it a
/// click on the cell, and space on the cursor's cell, before its own handling; a program's activation
/// of the cell reaches it through `TryActivate`. A double click does not act twice, and other keys do
/// nothing.
class HxGridItemEditor : public wxGridCellActivatableEditor
{
public:
    /// Acts on a click on the cell's value; answers whether the click was taken.
    virtual bool OnClickValue(HxBCGPGridCtrl& grid, int row, int col) = 0;

    wxGridActivationResult TryActivate(int row, int col, wxGrid* grid,
                                       const wxGridActivationSource& source) override;
    void DoActivate(int, int, wxGrid*) override {}
};

/// A radio button cell: the renderer draws a 13 × 13 radio button in the middle of the cell, checked
/// while the cell's (truth) value is true.
class HxBCGPGridRadioRenderer : public wxGridCellRenderer
{
public:
    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
              bool isSelected) override;
    wxSize GetBestSize(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, int row, int col) override;
    wxGridCellRenderer* Clone() const override { return new HxBCGPGridRadioRenderer; }
};

/// The editor half of a radio button cell: a click chooses the cell in its group (every other member
/// false, this one true), then sends the command `m_CommandId` (a `wxEVT_BUTTON` with that id) to the
/// grid's parent, the page. Without a group only this cell turns true.
class HxBCGPGridRadioItem : public HxGridItemEditor
{
public:
    /// The command a click sends to the page.
    static constexpr int DefaultCommandId = 1234;

    HxBCGPGridRadioItem() = default;
    HxBCGPGridRadioItem(const HxBCGPGridRadioItem& other)
        : HxGridItemEditor(other), m_CommandId(other.m_CommandId), m_Group(other.m_Group)
    {
    }

    /// Makes (`row`, `col`) of `grid` a radio cell with `value`, in `group` (the page's, which must
    /// outlive the cell; may be null), and answers its item.
    static HxBCGPGridRadioItem* Attach(HxBCGPGridCtrl& grid, int row, int col, bool value,
                                       const HxGridRadioGroup* group);

    bool OnClickValue(HxBCGPGridCtrl& grid, int row, int col) override;
    wxGridCellEditor* Clone() const override { return new HxBCGPGridRadioItem(*this); }

    int m_CommandId = DefaultCommandId;
    const HxGridRadioGroup* m_Group = nullptr;
};

/// A "Show" button cell: the renderer draws a push button over the cell, less 1 pixel, with the
/// cell's text on it.
class HxMapGridCellRenderer : public wxGridCellRenderer
{
public:
    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
              bool isSelected) override;
    wxSize GetBestSize(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, int row, int col) override;
    wxGridCellRenderer* Clone() const override { return new HxMapGridCellRenderer; }
};

/// The editor half of a map cell: a map displayer that a click on the button shows. The page gives it
/// the UI manager, window id, title, map file and legend. A map that cannot be read is told to the
/// user; no exception leaves the click.
class HxMapGridCell : public HxGridItemEditor, public HxMapDisplayer
{
public:
    explicit HxMapGridCell(HxUIManager* manager = nullptr, const std::string& windowId = std::string())
        : HxMapDisplayer(manager, windowId)
    {
    }
    HxMapGridCell(const HxMapGridCell& other) : HxGridItemEditor(other), HxMapDisplayer(other) {}

    /// Makes (`row`, `col`) of `grid` a map cell showing `text` ("Show" on every page) and answers its
    /// displayer.
    static HxMapGridCell* Attach(HxBCGPGridCtrl& grid, int row, int col, const std::string& text,
                                 HxUIManager* manager, const std::string& windowId);

    /// Shows the map; answers whether the displayer took the click.
    bool OnClickValue(HxBCGPGridCtrl& grid, int row, int col) override;
    wxGridCellEditor* Clone() const override { return new HxMapGridCell(*this); }
};

} // namespace Parcelia
