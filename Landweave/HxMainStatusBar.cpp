/*
 * Paints a percentage gauge and runs the status bar that hosts it. `SetProgress` turns a step and
 * count into the gauge's range and value, and each change triggers a repaint. The pane table
 * supplies the widths, key texts and double-click command, so the bar handles only layout, polling
 * and events. The gauge is a child window lying over its pane, so it must be repositioned whenever
 * the bar is resized.
 */
#include "HxMainStatusBar.h"

#include "HxMainStatusBarPanes.h"
#include "LandweaveMFCUISDK/HxShownText.h"

#include <wx/dcbuffer.h>
#include <wx/settings.h>
#include <wx/utils.h>

#include <algorithm>
#include <vector>

// A resize repaints the whole window, because both the filled width and the centred text depend on
// the full size.
HxStatusGauge::HxStatusGauge(wxWindow* parent)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE)
{
    // `wxAutoBufferedPaintDC` requires this style, which leaves the background to `OnPaint`.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &HxStatusGauge::OnPaint, this);
}

void HxStatusGauge::SetRange(int range)
{
    // A range of at least 1 keeps the division in `OnPaint` valid. A value above the new range is
    // pulled down to it.
    m_Range = std::max(range, 1);
    m_Value = std::min(m_Value, m_Range);
    Refresh();
}

void HxStatusGauge::SetValue(int value)
{
    m_Value = std::clamp(value, 0, m_Range);
    Refresh();
}

void HxStatusGauge::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const wxRect area(GetClientSize());
    dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
    dc.Clear();
    if (area.width < 3 || area.height < 3)
        return;
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
    dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)));
    dc.DrawRectangle(area);
    const wxRect inner = wxRect(area).Deflate(1);
    wxRect done = inner;
    // The product is taken in 64 bits so that large step counts cannot overflow. With an inner
    // width of 98, value 1 of 4 fills 98 * 1 / 4 = 24 pixels.
    done.width = static_cast<int>(static_cast<long long>(inner.width) * m_Value / m_Range);
    if (done.width > 0)
    {
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT)));
        dc.DrawRectangle(done);
    }
    // The text in the window's colour over the trough and in the selection's over the part done.
    const wxString text = LandweaveMFCUISDK::ShownText(HxMainStatusBarPanes::GaugeText({m_Range, m_Value}));
    dc.SetFont(GetParent()->GetFont());
    const wxSize extent = dc.GetTextExtent(text);
    const wxPoint at(inner.x + (inner.width - extent.x) / 2, inner.y + (inner.height - extent.y) / 2);
    // `GetRight` is the last column inside a rectangle, so `rest` starts one past it. At value 0
    // `done` has no width, its right edge is `inner.x - 1`, and `rest` covers the whole trough.
    const wxRect rest(done.GetRight() + 1, inner.y, inner.GetRight() - done.GetRight(), inner.height);
    // The same text is drawn twice at the same place, each time clipped to one part, so a digit on
    // the boundary changes colour midway.
    for (const auto& [clip, colour] :
         {std::make_pair(rest, wxSYS_COLOUR_WINDOWTEXT), std::make_pair(done, wxSYS_COLOUR_HIGHLIGHTTEXT)})
    {
        if (clip.width <= 0)
            continue;
        wxDCClipper clipper(dc, clip);
        dc.SetTextForeground(wxSystemSettings::GetColour(colour));
        dc.DrawText(text, at);
    }
}

HxMainStatusBar::HxMainStatusBar(wxWindow* parent)
    : wxStatusBar(parent, HxMainStatusBarPanes::ToolkitWindowId, wxSTB_DEFAULT_STYLE)
{
    const std::vector<HxMainStatusBarPanes::Pane>& panes = HxMainStatusBarPanes::Panes();
    std::vector<int> widths;
    // Key panes are as wide as their text plus 12 pixels; the others take the table's width, where
    // -1 stretches.
    for (const HxMainStatusBarPanes::Pane& pane : panes)
        widths.push_back(pane.keyText != nullptr
                             ? GetTextExtent(LandweaveMFCUISDK::ShownText(pane.keyText)).x + 12
                             : pane.width);
    SetFieldsCount(static_cast<int>(widths.size()), widths.data());
    for (int i = 1; i < 3; ++i)
        SetStatusText(" ", i);

    m_Gauge = new HxStatusGauge(this);
    m_Gauge->Hide();
    m_Gauge->SetToolTip(LandweaveMFCUISDK::ShownText(HxMainStatusBarPanes::ProgressPaneTip));
    m_Gauge->Bind(wxEVT_LEFT_DCLICK, &HxMainStatusBar::OnGaugeDoubleClick, this);
    Bind(wxEVT_SIZE, &HxMainStatusBar::OnSize, this);
    Bind(wxEVT_LEFT_DCLICK, &HxMainStatusBar::OnDoubleClick, this);
    Bind(wxEVT_MOTION, &HxMainStatusBar::OnMotion, this);
    // The key indicators follow the keyboard's modes, which change without an event to the frame.
    m_IndicatorTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { UpdateIndicators(); });
    m_IndicatorTimer.Start(500);
    // Needs the fields set above, since the gauge takes its rectangle from its pane.
    PlaceGauge();
    UpdateIndicators();
}

HxMainStatusBar::~HxMainStatusBar()
{
    m_IndicatorTimer.Stop();
}

void HxMainStatusBar::SetProgress(int step, int count)
{
    const HxMainStatusBarPanes::Gauge gauge = HxMainStatusBarPanes::GaugeFor(step, count);
    // The range goes first because `SetValue` clamps to the current one: going from range 10 to
    // step 15 of 20, the reverse order would leave the value at 10.
    if (m_Gauge->GetRange() != gauge.range)
        m_Gauge->SetRange(gauge.range);
    m_Gauge->SetValue(gauge.value);
    m_Gauge->Show(count >= 1);
}

int HxMainStatusBar::PaneAt(const wxPoint& point) const
{
    for (int i = 0; i < GetFieldsCount(); ++i)
    {
        wxRect rect;
        if (GetFieldRect(i, rect) && rect.Contains(point))
            return i;
    }
    return -1;
}

void HxMainStatusBar::DoubleClick(int pane)
{
    const int command = HxMainStatusBarPanes::DoubleClickCommand(pane);
    if (command == 0)
        return;
    wxCommandEvent event(wxEVT_MENU, command);
    event.SetEventObject(this);
    // Handled synchronously, so the frame's handler has finished when this returns.
    GetParent()->GetEventHandler()->ProcessEvent(event);
}

void HxMainStatusBar::PlaceGauge()
{
    wxRect rect;
    if (GetFieldRect(HxMainStatusBarPanes::ProgressPane, rect))
        m_Gauge->SetSize(rect.Deflate(1));
}

void HxMainStatusBar::UpdateIndicators()
{
    const std::vector<HxMainStatusBarPanes::Pane>& panes = HxMainStatusBarPanes::Panes();
    // In the order of panes 3 to 5, so pane `i` reads `keys[i - 3]`; the loop's limit of 6 keeps
    // that index inside the array.
    const wxKeyCode keys[] = {WXK_CAPITAL, WXK_NUMLOCK, WXK_SCROLL};
    for (std::size_t i = 3; i < panes.size() && i < 6; ++i)
    {
        const wxString text = LandweaveMFCUISDK::ShownText(
            HxMainStatusBarPanes::IndicatorText(panes[i], wxGetKeyState(keys[i - 3])));
        // Setting only changed text avoids a repaint on every timer tick.
        if (GetStatusText(static_cast<int>(i)) != text)
            SetStatusText(text, static_cast<int>(i));
    }
}

void HxMainStatusBar::OnSize(wxSizeEvent& event)
{
    PlaceGauge();
    // Lets the toolkit's own size handling run as well.
    event.Skip();
}

void HxMainStatusBar::OnDoubleClick(wxMouseEvent& event)
{
    DoubleClick(PaneAt(event.GetPosition()));
}

// The gauge covers its pane and mouse events do not propagate to the parent, so its clicks are
// forwarded here.
void HxMainStatusBar::OnGaugeDoubleClick(wxMouseEvent& /*event*/)
{
    DoubleClick(HxMainStatusBarPanes::ProgressPane);
}

void HxMainStatusBar::OnMotion(wxMouseEvent& event)
{
    const bool overProgress = PaneAt(event.GetPosition()) == HxMainStatusBarPanes::ProgressPane;
    // The tip's presence records whether the pointer was over the pane, so the tip changes only
    // when the pointer crosses the pane's edge.
    if (overProgress != (GetToolTip() != nullptr))
    {
        if (overProgress)
            SetToolTip(LandweaveMFCUISDK::ShownText(HxMainStatusBarPanes::ProgressPaneTip));
        else
            UnsetToolTip();
    }
    event.Skip();
}
