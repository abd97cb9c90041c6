/*
 * Draws a small round help button and shows a tip with an icon and text while the pointer is over
 * it. The text comes from the caller, from a string resource or from a help string file; the
 * constructors settle which, and Construct prepares the bitmap before any window exists. Create
 * then makes the window and its tip popup and binds the events. Pointer movement fetches the text
 * and shows the tip; presses, keys, leaving the button or a timer hide it again.
 */
#include "LandweaveMFCUISDK/HxHelpButton.h"

#include "HxLibraryResources.h"

#include "LandweaveLib/HxResourceManager.h"
#include "LandweaveMFCUISDK/HxResourceHandle.h"
#include "LandweaveMFCUISDK/HxShownText.h"
#include "LandweaveMFCUISDK/MFCUtils.h"

#include <wx/dcbuffer.h>
#include <wx/settings.h>

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{
constexpr int ButtonSize = 16;
constexpr int TipIconSize = 32;
constexpr unsigned TipIconId = 8040;
constexpr int PopDownMs = 32767;
constexpr int TipMargin = 4;

/// A blue disc `size` across with a white question mark, soft at the edge: the help image and the
/// tip's icon.
struct HelpPicture
{
    // The vector is declared before the image, so the pixel buffer has its full size before its
    // address goes into the image. The image points into this object's own vector, so a copy of
    // the object would still refer to the original's pixels.
    explicit HelpPicture(int size) : pixels(static_cast<std::size_t>(size) * size), image{}
    {
        image = HxImageResource{static_cast<std::uint32_t>(size), static_cast<std::uint32_t>(size), pixels.data()};
        constexpr std::uint32_t Disc = 0x2F6FBFu;
        constexpr std::uint32_t Mark = 0xFFFFFFu;
        // The mark on a 5 x 8 grid: a hook and a dot.
        static const char* const Glyph[] = {".###.", "#...#", "....#", "...#.", "..#..", "..#..", ".....", "..#.."};
        const double centre = size / 2.0;
        // Size 16 gives cells of 1 pixel and a mark in columns 6 to 10 and rows 4 to 11; size 32
        // gives cells of 2 and a mark in columns 11 to 20 and rows 8 to 23.
        const int cell = std::max(1, size / 12);
        const int glyphLeft = size / 2 - (5 * cell) / 2;
        const int glyphTop = size / 2 - (8 * cell) / 2;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
            {
                // Distances are measured from the middle of the pixel, which keeps the disc
                // symmetric for an even size.
                const double dx = x + 0.5 - centre;
                const double dy = y + 0.5 - centre;
                const double distance = std::sqrt(dx * dx + dy * dy);
                // Opaque up to half a pixel inside the radius, half transparent in the last half
                // pixel, clear beyond. For size 16 the limits are 7.5 and 8.
                std::uint32_t alpha = distance <= centre - 0.5 ? 255u : distance < centre ? 128u : 0u;
                // Integer division rounds towards zero: with glyphLeft 11 and cell 2, x = 10 also
                // gives gx 0. That is why the test below compares x and y with the glyph's edges
                // as well.
                const int gx = (x - glyphLeft) / cell;
                const int gy = (y - glyphTop) / cell;
                const bool mark = x >= glyphLeft && y >= glyphTop && gx < 5 && gy < 8 && Glyph[gy][gx] == '#';
                // Alpha sits in the top byte and the colour is not multiplied by it, so pixels
                // outside the disc keep the disc's colour with alpha 0.
                pixels[static_cast<std::size_t>(y) * size + x] = (alpha << 24) | (mark ? Mark : Disc);
            }
    }
    std::vector<std::uint32_t> pixels;
    HxImageResource image;
};
} // namespace

const HxImageResource* LandweaveMFCUISDK::Resources::HelpButtonImage()
{
    // Built at the first call and kept until the program ends, so callers may hold the pointer but
    // do not own it.
    static const HelpPicture picture(ButtonSize);
    return &picture.image;
}

const HxImageResource* LandweaveMFCUISDK::Resources::HelpTipIcon()
{
    static const HelpPicture picture(TipIconSize);
    return &picture.image;
}

namespace LandweaveMFCUISDK::Controls
{

// The timer is given this window as its owner, so its event arrives at the handler bound here.
HxToolTipWithIcon::HxToolTipWithIcon(wxWindow* parent) : wxPopupWindow(parent, wxBORDER_SIMPLE), m_PopDown(this)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &HxToolTipWithIcon::OnPaint, this);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { HideTip(); });
}

// Measures the text with the same font and margins that OnPaint uses; a change in one needs the
// same change in the other. An icon 32 wide beside text 100 wide gives a client width of 4 + 32 +
// 4 + 100 + 4 = 144.
void HxToolTipWithIcon::ShowTip(const std::string& text, const wxPoint& screenPosition)
{
    m_Text = text;
    wxClientDC dc(this);
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    const wxSize extent = dc.GetMultiLineTextExtent(LandweaveMFCUISDK::ShownText(text));
    const wxSize icon = GetIconSize();
    SetClientSize(TipMargin + icon.x + TipMargin + extent.x + TipMargin,
                  TipMargin + std::max(icon.y, extent.y) + TipMargin);
    // The size has to be set before this call, because Position uses it to keep the popup on the
    // screen.
    Position(screenPosition, wxSize(0, 0));
    Show();
    Refresh();
    // One shot of about 33 seconds; showing a new tip starts the count again.
    m_PopDown.StartOnce(PopDownMs);
}

void HxToolTipWithIcon::HideTip()
{
    m_PopDown.Stop();
    if (IsShown())
        Hide();
}

void HxToolTipWithIcon::OnDrawIcon(wxDC& dc, const wxRect& rect)
{
    // Looked up at every drawing, from the library's table onwards.
    wxBitmap icon;
    {
        // The handle lives until the picture has been loaded and is given back before the drawing.
        MFCUtils::HxResourceHandle library;
        icon = MFCUtils::LoadResourceImage(HxResourceBitmap, TipIconId);
    }
    if (icon.IsOk())
        dc.DrawBitmap(icon, rect.GetTopLeft(), true);
}

void HxToolTipWithIcon::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_INFOBK)));
    dc.Clear();
    const wxSize icon = GetIconSize();
    OnDrawIcon(dc, wxRect(wxPoint(TipMargin, TipMargin), icon));
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_INFOTEXT));
    dc.DrawText(LandweaveMFCUISDK::ShownText(m_Text), TipMargin + icon.x + TipMargin, TipMargin);
}

// One setting for all help buttons; GetTipText reads it each time, so a change also affects
// buttons that already exist.
bool HxHelpButton::m_sCacheExternalStrings = true;

HxHelpButton::HxHelpButton(const std::string& text) : m_Text(text)
{
    Construct();
}

HxHelpButton::HxHelpButton(unsigned textId) : m_Text(MFCUtils::LoadResourceString(textId))
{
    Construct();
}

// A non-empty m_HelpStringFile is what marks a button whose text comes from a file; m_Text then
// stays empty.
HxHelpButton::HxHelpButton(const std::string& helpStringFile, const std::string& id)
    : m_HelpStringFile(HxHelpText::ResolveFile(helpStringFile)), m_HelpStringId(id)
{
    Construct();
}

void HxHelpButton::Construct()
{
    // The image is this library's own (its number in the table belongs to another picture).
    const auto* image = LandweaveMFCUISDK::Resources::HelpButtonImage();
    wxImage picture(static_cast<int>(image->width), static_cast<int>(image->height));
    picture.InitAlpha();
    for (int y = 0; y < picture.GetHeight(); ++y)
        for (int x = 0; x < picture.GetWidth(); ++x)
        {
            // Splits 0xAARRGGBB into the separate colour and alpha planes of wxImage: 0xFF2F6FBF
            // becomes red 0x2F, green 0x6F, blue 0xBF and alpha 0xFF.
            const std::uint32_t pixel = image->pixels[y * picture.GetWidth() + x];
            picture.SetRGB(x, y, (pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
            picture.SetAlpha(x, y, (pixel >> 24) & 0xFF);
        }
    m_Image = wxBitmap(picture, 32);
    MFCUtils::PremultiplyBitmapAlpha(m_Image);
    // Text from a file is not known yet at this point; it is fetched when the tip is about to
    // show.
    if (m_HelpStringFile.empty())
        InsertLineBreaksIntoText();
}

void HxHelpButton::InsertLineBreaksIntoText()
{
    m_Text = HxHelpText::InsertLineBreaks(m_Text, m_LineLength);
}

bool HxHelpButton::Create(wxWindow* parent, wxWindowID id)
{
    return Create(0, wxRect(0, 0, ButtonSize, ButtonSize), parent, id);
}

bool HxHelpButton::Create(long style, const wxRect& rect, wxWindow* parent, wxWindowID id)
{
    // wxAutoBufferedPaintDC in OnPaint requires this background style.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (!wxWindow::Create(parent, id, rect.GetPosition(), rect.GetSize(), style))
        return false;
    // The tip is a child window of the button, so wxWidgets destroys it together with the button.
    m_ToolTip = new HxToolTipWithIcon(this);
    Bind(wxEVT_PAINT, &HxHelpButton::OnPaint, this);
    Bind(wxEVT_MOTION, &HxHelpButton::OnPointerMove, this);
    // Presses, keys and leaving take the tip away; double clicks do not reach it.
    for (const wxEventTypeTag<wxMouseEvent>& type : {wxEVT_LEAVE_WINDOW, wxEVT_LEFT_DOWN, wxEVT_LEFT_UP,
                                                     wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_MIDDLE_DOWN,
                                                     wxEVT_MIDDLE_UP})
        Bind(type, [this](wxMouseEvent& event) { OnDismiss(event); });
    Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) { OnDismiss(event); });
    return true;
}

void HxHelpButton::SetCacheExternalString(bool cache)
{
    m_sCacheExternalStrings = cache;
}

std::string HxHelpButton::GetTipText()
{
    if (m_HelpStringFile.empty())
        m_TipText = m_Text;
    else
        m_TipText = HxHelpText::TipText(m_HelpStringFile, m_HelpStringId, m_sCacheExternalStrings, m_StringCache);
    return m_TipText;
}

void HxHelpButton::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    DrawFace(dc);
}

void HxHelpButton::DrawFace(wxDC& dc)
{
    // No background of its own: the parent's shows around the image.
    const wxWindow* parent = GetParent();
    dc.SetBackground(wxBrush(parent != nullptr ? parent->GetBackgroundColour() : GetBackgroundColour()));
    dc.Clear();
    // The image keeps its 16 by 16 size in the top left corner, even when Create was given a
    // larger rectangle.
    MFCUtils::DrawIcon(dc, m_Image, 0, 0, ButtonSize, ButtonSize);
}

void HxHelpButton::OnPointerMove(wxMouseEvent& event)
{
    event.Skip();
    // While the tip is up, further movement neither moves it nor loads its text again. After the
    // timer has hidden it, the next movement brings it back.
    if (m_ToolTip == nullptr || m_ToolTip->IsShown())
        return;
    // The offset places the popup below and to the right of the pointer, so that it does not open
    // under it.
    m_ToolTip->ShowTip(GetTipText(), ClientToScreen(event.GetPosition()) + wxPoint(12, 18));
}

void HxHelpButton::OnDismiss(wxEvent& event)
{
    event.Skip();
    if (m_ToolTip != nullptr)
        m_ToolTip->HideTip();
}

} // namespace LandweaveMFCUISDK::Controls
