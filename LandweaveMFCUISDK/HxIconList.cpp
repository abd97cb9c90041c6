/*
 * Shows a vertical list of pictures with captions and two scroll buttons. The window keeps only
 * the bitmaps; the model decides positions, selection, hover and scrolling. Mouse and size events
 * go to the model, whose signals come back as a repaint or as this window's own selection signal.
 * Painting follows the model's layout, and m_Images must stay in step with the model's icons
 * because one index serves both.
 */
#include "LandweaveMFCUISDK/HxIconList.h"

#include "LandweaveLib/HxResourceManager.h"
#include "LandweaveMFCUISDK/HxResourceHandle.h"
#include "LandweaveMFCUISDK/HxShownText.h"
#include "LandweaveMFCUISDK/MFCUtils.h"

#include <wx/dcbuffer.h>
#include <wx/image.h>
#include <wx/settings.h>

namespace LandweaveMFCUISDK
{

namespace
{

/// A picture of the resource table as a bitmap with alpha; an invalid bitmap without one.
wxBitmap LoadResourceBitmap(unsigned id)
{
    return MFCUtils::LoadResourceImage(HxResourceBitmap, id);
}

/// System colour `index`, or `fallback` when the system's colour is too light to carry the white
/// captions (light desktop themes paint the workspace white).
wxColour DarkSystemColour(wxSystemColour index, const wxColour& fallback)
{
    const wxColour colour = wxSystemSettings::GetColour(index);
    // The weights add up to 1000, so the result runs from 0 to 255. White gives 255 and takes the
    // fallback, a middle grey gives 128 and is kept, and exactly 180 already takes the fallback.
    const int luminance = (299 * colour.Red() + 587 * colour.Green() + 114 * colour.Blue()) / 1000;
    return luminance < 180 ? colour : fallback;
}

wxRect ToRect(const HxIconRect& rect)
{
    // The right and bottom edges lie just outside the rectangle, so left 10 and right 90 make a
    // width of 80.
    return wxRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

} // namespace

bool HxIconList::Create(wxWindow* parent, long style, const wxRect& rect, wxWindowID id)
{
    // The buffered paint DC in OnPaint requires this style.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (!wxWindow::Create(parent, id, rect.GetPosition(), rect.GetSize(), style))
        return false;
    // Done before the signals are connected, so this first size does not ask for a repaint through
    // them.
    m_Model.SetClientSize(GetClientSize().x, GetClientSize().y);
    // The background need not be erased, since OnPaint fills the whole client area.
    m_Model.m_Invalidate.connect([this] { Refresh(false); });
    m_Model.m_SignalSelectionChanged.connect([this] { m_SignalSelectionChanged.emit(); });
    Bind(wxEVT_PAINT, &HxIconList::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &HxIconList::OnLButtonDown, this);
    Bind(wxEVT_LEFT_UP, &HxIconList::OnLButtonUp, this);
    Bind(wxEVT_MOTION, &HxIconList::OnMouseMove, this);
    Bind(wxEVT_LEAVE_WINDOW, &HxIconList::OnMouseLeave, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &HxIconList::OnCaptureLost, this);
    Bind(wxEVT_SIZE, &HxIconList::OnSize, this);
    return true;
}

int HxIconList::AddIcon(unsigned bitmapId, const std::string& caption, bool visible)
{
    wxBitmap image = LoadResourceBitmap(bitmapId);
    // An index of -1 appends. If the picture could not be loaded the icon is still added, and its
    // row shows just the caption.
    return AddIcon(image, caption, visible, -1);
}

// Takes the picture over: the caller's bitmap is empty afterwards.
int HxIconList::AddIcon(wxBitmap& image, const std::string& caption, bool visible, int index)
{
    // The model applies the same rule to an index out of range, which keeps both lists in the same
    // order.
    if (index < 0 || index > GetSize())
        index = GetSize();
    // The picture goes in before the model's entry, because the model asks for a repaint while
    // adding and DrawIcon needs the picture of each row it draws.
    m_Images.insert(m_Images.begin() + index, image);
    image = wxBitmap();
    return m_Model.AddIcon(caption, visible, index);
}

bool HxIconList::RemoveIcon(int index)
{
    // The model checks the index first; when it refuses, the pictures stay untouched.
    if (!m_Model.RemoveIcon(index))
        return false;
    m_Images.erase(m_Images.begin() + index);
    return true;
}

void HxIconList::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const wxSize client = GetClientSize();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(DarkSystemColour(wxSYS_COLOUR_APPWORKSPACE, wxColour(0x80, 0x80, 0x80))));
    dc.DrawRectangle(0, 0, client.x, client.y);
    // The layout also holds rows scrolled out of the window. The scroll buttons are drawn after
    // the rows so that they lie on top.
    for (const HxIconListModel::Layout& icon : m_Model.GetLayout())
        DrawIcon(dc, icon);
    DrawScrollButtons(dc);
}

void HxIconList::DrawIcon(wxDC& dc, const HxIconListModel::Layout& icon)
{
    // An icon that is both under the pointer and selected gets the hover colour.
    const bool hot = icon.index == m_Model.GetHotIcon();
    if (hot || icon.index == m_Model.GetSelectedIconIndex())
    {
        const wxRect highlight = ToRect(icon.row.Grown(-2));
        dc.SetBrush(
            wxBrush(hot ? DarkSystemColour(wxSYS_COLOUR_GRADIENTINACTIVECAPTION, wxColour(0x6E, 0x82, 0x9E))
                        : DarkSystemColour(wxSYS_COLOUR_INACTIVECAPTION, wxColour(0x4A, 0x5E, 0x7C))));
        dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_HOTLIGHT)));
        dc.DrawRectangle(highlight);
    }
    // The layout's index counts hidden icons too, so it fits m_Images directly.
    const wxBitmap& image = m_Images[icon.index];
    if (image.IsOk())
    {
        // A picture of another size, or one that was never drawn into, stays inside its square.
        wxDCClipper clip(dc, ToRect(icon.image));
        dc.DrawBitmap(image, icon.image.left, icon.image.top, true);
    }
    // Font, text colour and background mode are put back below, so drawing one icon does not
    // change how later drawing on the same DC looks.
    const wxFont previousFont = dc.GetFont();
    const wxColour previousColour = dc.GetTextForeground();
    const int previousMode = dc.GetBackgroundMode();
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    dc.SetTextForeground(*wxWHITE);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.DrawLabel(ShownText(m_Model.GetCaption(icon.index)), ToRect(icon.caption), wxALIGN_CENTER);
    dc.SetFont(previousFont);
    dc.SetTextForeground(previousColour);
    dc.SetBackgroundMode(previousMode);
}

void HxIconList::DrawScrollButtons(wxDC& dc)
{
    dc.SetPen(*wxBLACK_PEN);
    if (m_Model.ShowsScrollUpButton())
    {
        const wxRect button = ToRect(m_Model.GetScrollUpButtonRect());
        if (m_Model.IsScrollUpPressed())
            m_Drawer.DrawButtonPushed(this, dc, button);
        else
            m_Drawer.DrawButtonDefault(this, dc, button);
        // An upward arrow in rows of 1, 3 and 5 pixels. DrawLine leaves out its end point, so from
        // c.x - 1 to c.x + 2 covers three pixels.
        const wxPoint c = button.GetPosition() + wxPoint(button.width / 2, button.height / 2);
        dc.DrawPoint(c.x, c.y - 1);
        dc.DrawLine(c.x - 1, c.y, c.x + 2, c.y);
        dc.DrawLine(c.x - 2, c.y + 1, c.x + 3, c.y + 1);
    }
    if (m_Model.ShowsScrollDownButton())
    {
        const wxRect button = ToRect(m_Model.GetScrollDownButtonRect());
        if (m_Model.IsScrollDownPressed())
            m_Drawer.DrawButtonPushed(this, dc, button);
        else
            m_Drawer.DrawButtonDefault(this, dc, button);
        // The same arrow upside down: 5, 3 and 1 pixels.
        const wxPoint c = button.GetPosition() + wxPoint(button.width / 2, button.height / 2);
        dc.DrawLine(c.x - 2, c.y - 1, c.x + 3, c.y - 1);
        dc.DrawLine(c.x - 1, c.y, c.x + 2, c.y);
        dc.DrawPoint(c.x, c.y + 1);
    }
}

void HxIconList::OnLButtonDown(wxMouseEvent& event)
{
    // The model returns true only for a press on a scroll button. Capturing the mouse then makes
    // sure the release arrives even outside the window, so the button cannot stay pressed.
    if (m_Model.OnLButtonDown(event.GetX(), event.GetY()) && !HasCapture())
        CaptureMouse();
}

void HxIconList::OnLButtonUp(wxMouseEvent& event)
{
    m_Model.OnLButtonUp(event.GetX(), event.GetY());
    // A press on an icon takes no capture, so there may be none to release.
    if (HasCapture())
        ReleaseMouse();
}

void HxIconList::OnMouseMove(wxMouseEvent& event)
{
    m_Model.OnMouseMove(event.GetX(), event.GetY());
}

void HxIconList::OnMouseLeave(wxMouseEvent&)
{
    m_Model.OnMouseLeave();
}

// wxWidgets requires a window that captures the mouse to handle the loss of it, for example when a
// dialog takes over.
void HxIconList::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // The buttons go back up without scrolling.
    m_Model.OnLButtonUp(-1, -1);
}

void HxIconList::OnSize(wxSizeEvent& event)
{
    event.Skip();
    // A larger window can lower the scroll offset; the model sees to that and asks for the repaint
    // itself.
    m_Model.SetClientSize(GetClientSize().x, GetClientSize().y);
}

} // namespace LandweaveMFCUISDK
