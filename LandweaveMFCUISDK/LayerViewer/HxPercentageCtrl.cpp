/*
 * Runs a fixed-size number box with up and down buttons, a fill bar and a button that drops a
 * slider below it. Painting and hit testing share the static rectangle functions, while the value,
 * range, pressed button and drag state live in m_Model. Mouse handlers and the repeat timer pass
 * their input to the model, and Announce repaints and informs the parent and the m_Changed
 * listeners. A drag shows its value as it goes but announces it only at the end.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxPercentageCtrl.h"

#include "HxWxColour.h"
#include "LandweaveMFCUISDK/LayerViewer/HxCanvas.h"
#include "LandweaveMFCUISDK/LayerViewer/HxDrawingSurface.h"
#include "LandweaveMFCUISDK/LayerViewer/HxSurfaceImage.h"

#include <wx/dcclient.h>
#include <wx/popupwin.h>
#include <wx/settings.h>
#include <wx/slider.h>

#include <algorithm>
#include <cstdio>

wxDEFINE_EVENT(HxEVT_PERCENTAGE_CHANGED, wxCommandEvent);

namespace
{
/// The value text: "Verdana" at 12 pixels, light.
constexpr const char* ValueFont = "Sans Light 9";
constexpr int TrackbarWidth = 134;
constexpr int TrackbarHeight = 20;

HxPixelRect ToPixelRect(const wxRect& rect)
{
    // Right and bottom lie one past the last pixel: the up button's (41, 2, 13, 12) becomes 41, 2,
    // 54, 14.
    return HxPixelRect{rect.x, rect.y, rect.x + rect.width, rect.y + rect.height};
}

/// A raised 3-D frame around `rect`: light top and left, dark bottom and right.
void Frame3D(HxCanvas& canvas, const HxPixelRect& rect, bool raised)
{
    // Swapping the two colours turns the raised frame into a sunken one.
    const uint32_t light = raised ? 0x00FFFFFFu : 0x00808080u;
    const uint32_t dark = raised ? 0x00808080u : 0x00FFFFFFu;
    canvas.FillRect(HxPixelRect{rect.left, rect.top, rect.right, rect.top + 1}, light);
    canvas.FillRect(HxPixelRect{rect.left, rect.top, rect.left + 1, rect.bottom}, light);
    // The dark edges are drawn last and so take the top right and bottom left corners they share
    // with the light ones.
    canvas.FillRect(HxPixelRect{rect.left, rect.bottom - 1, rect.right, rect.bottom}, dark);
    canvas.FillRect(HxPixelRect{rect.right - 1, rect.top, rect.right, rect.bottom}, dark);
}

/// A button face with a small arrow, as scroll bars show them: up, down or right.
void ArrowButton(HxCanvas& canvas, const wxRect& area, int direction, bool pressed, uint32_t face)
{
    const HxPixelRect rect = ToPixelRect(area);
    canvas.FillRect(rect, face);
    Frame3D(canvas, rect, !pressed);
    // A pressed button's arrow moves one pixel right and down, along with its sunken frame.
    const int cx = rect.left + rect.Width() / 2 + (pressed ? 1 : 0);
    const int cy = rect.top + rect.Height() / 2 + (pressed ? 1 : 0);
    std::vector<HxPixelPoint> arrow;
    if (direction < 0)
        arrow = {{cx - 3, cy + 1}, {cx + 3, cy + 1}, {cx, cy - 2}};
    else if (direction > 0)
        arrow = {{cx - 3, cy - 1}, {cx + 3, cy - 1}, {cx, cy + 2}};
    else
        arrow = {{cx - 1, cy - 3}, {cx - 1, cy + 3}, {cx + 2, cy}};
    canvas.SetPen(HxPenSolid, 1, 0);
    canvas.SetBrush(0);
    canvas.Polygon(arrow);
}
} // namespace

HxPercentageCtrl::HxPercentageCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos)
    : wxWindow(parent, id, pos, wxSize(Width, Height), wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE),
      m_Timer(this), m_Clock([] { return HxPercentageModel::Clock::now(); })
{
    SetMinSize(wxSize(Width, Height));
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &HxPercentageCtrl::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &HxPercentageCtrl::OnLeftDown, this);
    // A quick second click arrives as a double click instead of a button press; without this
    // binding it would not step the value.
    Bind(wxEVT_LEFT_DCLICK, &HxPercentageCtrl::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &HxPercentageCtrl::OnLeftUp, this);
    Bind(wxEVT_MOTION, &HxPercentageCtrl::OnMotion, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &HxPercentageCtrl::OnCaptureLost, this);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnRepeatTimer(); });
}

HxPercentageCtrl::~HxPercentageCtrl()
{
    m_Timer.Stop();
    if (HasCapture())
        ReleaseMouse();
    if (m_Popup != nullptr)
        m_Popup->Destroy();
}

wxRect HxPercentageCtrl::UpButtonRect()
{
    // Covers rows 2 to 13; the down button begins at row 14, so the two meet without overlapping.
    return wxRect(41, 2, 13, 12);
}

wxRect HxPercentageCtrl::DownButtonRect()
{
    return wxRect(41, 14, 13, 13);
}

wxRect HxPercentageCtrl::SliderButtonRect()
{
    return wxRect(29, 2, 12, 25);
}

wxRect HxPercentageCtrl::BarRect()
{
    return wxRect(3, 19, 25, 7);
}

wxRect HxPercentageCtrl::TextRect()
{
    return wxRect(3, 2, 25, 16);
}

// Listeners hear of it only when the model reports a change. The result is read back from the
// model rather than echoed from the argument.
int HxPercentageCtrl::SetValue(int value)
{
    if (m_Model.SetValue(value))
        Announce();
    return m_Model.GetValue();
}

void HxPercentageCtrl::SetRange(int minimum, int maximum, int step)
{
    // A new range repaints the control but sends no event.
    m_Model.SetRange(minimum, maximum, step);
    Refresh();
}

void HxPercentageCtrl::Announce()
{
    Refresh();
    if (wxWindow* parent = GetParent())
    {
        wxCommandEvent event(HxEVT_PERCENTAGE_CHANGED, GetId());
        event.SetEventObject(this);
        event.SetInt(m_Model.GetValue());
        // Handlers run before this returns, so the parent has dealt with the change by the time
        // the m_Changed listeners are called.
        parent->GetEventHandler()->ProcessEvent(event);
    }
    m_Changed.emit(this);
}

void HxPercentageCtrl::OnPaint(wxPaintEvent& /*event*/)
{
    wxPaintDC dc(this);
    // The control is composed off screen and shown in one step, which avoids flicker as the value
    // changes.
    HxDrawingSurface surface(Width, Height);
    {
        HxCanvas canvas(surface);
        const uint32_t face =
            LandweaveMFCUISDK::WxColours::FromWx(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
        canvas.FillRect(surface.GetPixelRect(), face);
        Frame3D(canvas, surface.GetPixelRect(), false);
        // A second sunken frame one pixel further in makes the edge two pixels thick.
        Frame3D(canvas, HxPixelRect{1, 1, Width - 1, Height - 1}, false);
        const HxPixelRect bar = ToPixelRect(BarRect());
        canvas.FillRect(bar, 0x00FFFFFFu);
        const int fill = m_Model.BarFill(bar.Width());
        canvas.FillRect(
            HxPixelRect{bar.left, bar.top, bar.left + fill, bar.bottom},
            LandweaveMFCUISDK::WxColours::FromWx(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT)));
        // The outline lies one pixel outside the bar, leaving the bar's full width to the fill.
        canvas.FrameRect(HxPixelRect{bar.left - 1, bar.top - 1, bar.right + 1, bar.bottom + 1}, 0x00808080u);
        char text[16];
        std::snprintf(text, sizeof text, "%d", m_Model.GetValue());
        canvas.SetFont(ValueFont);
        const HxPixelRect textRect = ToPixelRect(TextRect());
        const HxPixelPoint extent = canvas.GetTextExtent(text);
        // Right-aligned and centred in height: in the area from x = 3 to 28, a text 14 wide starts
        // at x = 14.
        canvas.TextOut(textRect.right - extent.x, textRect.top + (textRect.Height() - extent.y) / 2, text);
        // Arrow directions run against the model's signs: the up arrow is -1 here, while a pressed
        // up button is positive in the model.
        ArrowButton(canvas, UpButtonRect(), -1, m_Model.GetPressedButton() > 0, face);
        ArrowButton(canvas, DownButtonRect(), 1, m_Model.GetPressedButton() < 0, face);
        ArrowButton(canvas, SliderButtonRect(), 0, m_Model.IsDragging(), face);
    }
    // The canvas has ended with the block above, so its drawing is complete before the pixels are
    // read.
    surface.BeginPixelAccess();
    dc.DrawBitmap(wxBitmap(HxSurfaceToImage(surface, surface.GetPixelRect())), 0, 0);
}

void HxPercentageCtrl::OnLeftDown(wxMouseEvent& event)
{
    const wxPoint point = event.GetPosition();
    const int direction = UpButtonRect().Contains(point) ? 1 : DownButtonRect().Contains(point) ? -1 : 0;
    if (direction != 0)
    {
        if (m_Model.PressButton(direction, m_Clock()))
            Announce();
        // The press was on the button, so repeats count from the start; OnMotion updates this as
        // the pointer leaves and returns.
        m_PointerOnButton = true;
        if (!HasCapture())
            CaptureMouse();
        // The timer only supplies ticks; the model decides from the clock and the pointer's place
        // whether one changes the value.
        m_Timer.Start(static_cast<int>(HxPercentageModel::RepeatInterval.count()));
        Refresh();
        return;
    }
    if (BarRect().Contains(point))
    {
        SetValue(m_Model.ValueAtBar(point.x, BarRect().x, BarRect().width));
        return;
    }
    // The drag test keeps a second press from opening another popup over the one m_Popup points
    // to.
    if (SliderButtonRect().Contains(point) && !m_Model.IsDragging())
    {
        m_Model.BeginDrag(point.x);
        m_Popup = new wxPopupWindow(this, wxBORDER_SIMPLE);
        // The slider is given a range of at least one step, so a minimum and maximum of 50 become
        // 50 to 51.
        m_Trackbar = new wxSlider(m_Popup, wxID_ANY, m_Model.GetValue(), m_Model.GetMinimum(),
                                  std::max(m_Model.GetMaximum(), m_Model.GetMinimum() + 1), wxPoint(0, 0),
                                  wxSize(TrackbarWidth, TrackbarHeight), wxSL_HORIZONTAL);
        m_Trackbar->SetTickFreq(10);
        m_Trackbar->SetThumbLength(8);
        // The toolkit's slider needs some more height than the classic trackbar.
        const int height = std::max(TrackbarHeight, m_Trackbar->GetBestSize().y);
        m_Trackbar->SetSize(TrackbarWidth, height);
        m_Popup->SetClientSize(TrackbarWidth, height);
        m_Popup->Position(ClientToScreen(wxPoint(m_Model.TrackbarLeft(point.x), Height)), wxSize(0, 0));
        m_Popup->Show();
        // The capture stays with this control, so OnMotion drives the drag and the slider merely
        // mirrors the model's value.
        if (!HasCapture())
            CaptureMouse();
        Refresh();
    }
}

void HxPercentageCtrl::OnMotion(wxMouseEvent& event)
{
    const wxPoint point = event.GetPosition();
    if (m_Model.GetPressedButton() != 0)
    {
        const wxRect button = m_Model.GetPressedButton() > 0 ? UpButtonRect() : DownButtonRect();
        m_PointerOnButton = button.Contains(point);
    }
    if (m_Model.IsDragging())
    {
        m_Model.DragTo(point.x);
        if (m_Trackbar != nullptr)
            m_Trackbar->SetValue(m_Model.GetValue());
        Refresh();
    }
}

void HxPercentageCtrl::OnLeftUp(wxMouseEvent& /*event*/)
{
    if (m_Model.GetPressedButton() != 0)
    {
        m_Timer.Stop();
        m_Model.ReleaseButton();
        if (HasCapture())
            ReleaseMouse();
        Refresh();
    }
    if (m_Model.IsDragging())
        EndDrag(true);
}

void HxPercentageCtrl::OnCaptureLost(wxMouseCaptureLostEvent& /*event*/)
{
    // A lost capture stops the repeats, and a running drag ends as on a normal release, with its
    // value kept and announced.
    m_Timer.Stop();
    m_Model.ReleaseButton();
    if (m_Model.IsDragging())
        EndDrag(true);
}

void HxPercentageCtrl::EndDrag(bool announce)
{
    // The model leaves the drag first, so events raised by the clean-up below find no drag to end
    // again.
    m_Model.EndDrag();
    if (HasCapture())
        ReleaseMouse();
    if (m_Popup != nullptr)
    {
        m_Popup->Destroy();
        m_Popup = nullptr;
        // The slider is a child of the popup and goes with it, so both pointers are cleared
        // together.
        m_Trackbar = nullptr;
    }
    // Announced last, when the popup and capture are gone, so that listeners meet the control at
    // rest.
    if (announce)
        Announce();
}

void HxPercentageCtrl::OnRepeatTimer()
{
    if (m_Model.RepeatTick(m_Clock(), m_PointerOnButton))
        Announce();
}
