#pragma once

#include "LandweaveMFCUISDK/HxListTipModel.h"

#include <sigc++/signal.h>
#include <wx/bitmap.h>
#include <wx/listctrl.h>

namespace LandweaveMFCUISDK::Controls
{

/// A report list that shows a cell's full text as a tip while the pointer is over a cell too narrow
/// to show it. The tip is the tool tip of the list's item area, which receives the pointer. Window
/// thread only.
class HxListCtrl : public wxListCtrl
{
public:
    HxListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
               const wxSize& size = wxDefaultSize, long style = wxLC_REPORT);

    /// Turns this list's tip on or off; off removes a tip shown.
    void EnableToolTips(bool enable);
    /// Stores the widest a tip may be and answers the width stored before (-1 at first). The toolkit
    /// wraps tips by itself, so the width only travels.
    int SetMaxTipWidth(int width);

    /// The tip shown now; empty when none.
    std::string GetTipText() const;
    /// The window of the items, which receives the pointer and shows the tip.
    wxWindow* GetItemArea() const { return m_ItemArea; }
    /// The window of the items of a list of the toolkit; the list itself when it has none apart.
    static wxWindow* FindItemArea(wxListCtrl& list);

protected:
    void OnMouseMove(wxMouseEvent& event);
    void OnMouseLeave(wxMouseEvent& event);

private:
    /// The column under `point` of the item area.
    long ColumnAt(const wxPoint& point) const;
    void ShowTip(const std::string& text);

    wxWindow* m_ItemArea;
    HxListTipTracker m_Tracker;
    bool m_TipsEnabled = true;
    int m_MaxTipWidth = -1;
};

/// The base of report lists whose cells show a radio button or a small graph, and which can forbid
/// resizing their columns. Window thread only.
class HxListCtrlGrid : public wxListCtrl
{
public:
    /// The 16 x 16 square centred in `cell`.
    static wxRect GetIconRect(const wxRect& cell);

    void DrawRadioButton(wxDC& dc, const wxRect& rect, bool selected);
    /// Whitens `rect` widened by a pixel on the left and right and draws the graph in its centre:
    /// blended by its alpha when enabled, the grey copy as it is when not.
    void DrawGraphIcon(wxDC& dc, const wxRect& rect, bool enabled);

    /// Nothing emits it.
    sigc::signal<void> m_Signal;

protected:
    HxListCtrlGrid(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize, long style = wxLC_REPORT);

    /// 1 (at first): the user may drag the column dividers; any other value forbids it.
    int m_ColumnsResizable = 1;

private:
    wxBitmap m_GraphIcon;
    wxBitmap m_GreyGraphIcon;
};

} // namespace LandweaveMFCUISDK::Controls
