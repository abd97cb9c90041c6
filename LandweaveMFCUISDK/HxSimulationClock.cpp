/*
 * Draws a small clock picture and a formatted time centred in the space beside it. The face keeps
 * the time, its text and the picture, and can paint itself on a canvas of a given size; the window
 * around it supplies size and colours and refreshes whenever the time is set. Painting goes
 * directly to the paint DC's Cairo context if it has one, otherwise through an off-screen surface
 * copied pixel by pixel.
 */
#include "LandweaveMFCUISDK/HxSimulationClock.h"

#include "HxLibraryResources.h"
#include "LandweaveLib/HxResourceManager.h"
#include "LandweaveLib/HxTimeUtil.h"
#include "LandweaveMFCUISDK/HxResourceHandle.h"
#include "LandweaveMFCUISDK/LayerViewer/HxCanvas.h"
#include "LandweaveMFCUISDK/LayerViewer/HxDrawingSurface.h"
#include "LayerViewer/HxWxColour.h"

#include <wx/dcclient.h>
#include <wx/graphics.h>
#include <wx/image.h>

#include <cairo.h>

#include <cmath>

namespace
{
/// A clock face 16 pixels across: a dark rim, a white dial and two hands at ten past ten, with a
/// soft edge in the alpha channel.
struct ClockImage
{
    uint32_t pixels[16 * 16];
    HxImageResource image;

    // The image refers to this object's own pixel array, so the object must stay in place for as
    // long as the image is used.
    ClockImage() : pixels{}, image{16, 16, pixels}
    {
        constexpr uint32_t Rim = 0x2F4F6Fu;
        constexpr uint32_t Dial = 0xFFFFFFu;
        constexpr uint32_t Hand = 0x202020u;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
            {
                // Measures from the pixel's centre to the image centre at (8, 8). Pixel (0, 7) has
                // dx -7.5 and dy -0.5, a distance of about 7.52, and so gets the half-transparent
                // edge; corner (0, 0) is about 10.6 away and stays transparent.
                const double dx = x + 0.5 - 8.0;
                const double dy = y + 0.5 - 8.0;
                const double distance = std::sqrt(dx * dx + dy * dy);
                uint32_t alpha = 0;
                if (distance <= 7.5)
                    alpha = 255;
                else if (distance < 8.0)
                    alpha = 128;
                uint32_t colour = distance >= 6.0 ? Rim : Dial;
                // The minute hand points up, the hour hand to the right.
                const bool minuteHand = (x == 7 || x == 8) && y >= 3 && y <= 8;
                const bool hourHand = (y == 7 || y == 8) && x >= 7 && x <= 11;
                if (minuteHand || hourHand)
                    colour = Hand;
                // Alpha goes in the top byte above red, green and blue: the edge pixel (0, 7)
                // becomes 0x802F4F6F.
                pixels[y * 16 + x] = (alpha << 24) | colour;
            }
    }
};
} // namespace

const HxImageResource* LandweaveMFCUISDK::Resources::ClockImage()
{
    // Built on the first call and kept until the program ends, so the returned pointer stays
    // valid. The leading :: picks the struct over this function of the same name.
    static const ::ClockImage clock;
    return &clock.image;
}

HxSimulationClockFace::HxSimulationClockFace()
{
    // A default ptime is not_a_date_time; going through SetTime keeps the text in step with it.
    SetTime(boost::posix_time::ptime());
}

void HxSimulationClockFace::SetTime(const boost::posix_time::ptime& time)
{
    m_Time = time;
    m_Text = LandweaveLib::TimeUtil::ConvertTimeToString(time, LandweaveLib::TimeUtil::TimeFormatDefault);
}

HxPixelPoint HxSimulationClockFace::ImageOrigin(int height)
{
    // Centres the 16-pixel picture vertically and uses the same margin on the left: height 24
    // gives 12 - 8 = 4. A height below 16 gives a negative offset, which cuts the picture off on
    // both sides.
    const int offset = height / 2 - 8;
    return HxPixelPoint{offset, offset};
}

HxPixelRect HxSimulationClockFace::TextRect(int width, int height)
{
    // The text area begins after the picture and a margin on each side of it: at height 24 that is
    // 2 * 4 + 16 = 24. The space stays reserved even when no image is set.
    return HxPixelRect{2 * (height / 2 - 8) + 16, 0, width, height};
}

void HxSimulationClockFace::Paint(HxCanvas& canvas, int width, int height, uint32_t background,
                                  uint32_t textColour) const
{
    canvas.FillRect(HxPixelRect{0, 0, width, height}, background);
    canvas.SetFont(HxDefaultCanvasFont);
    if (m_Image != nullptr)
    {
        const HxPixelPoint origin = ImageOrigin(height);
        canvas.DrawIcon(origin.x, origin.y, *m_Image);
    }
    const HxPixelRect area = TextRect(width, height);
    const HxPixelPoint extent = canvas.GetTextExtent(m_Text);
    canvas.SetTextBackground(false);
    canvas.SetTextColour(textColour);
    // With width 200 and height 24 the area is 176 wide, so a text of 100 starts at 24 + 38 = 62.
    canvas.TextOut(area.left + (area.Width() - extent.x) / 2, area.top + (area.Height() - extent.y) / 2,
                   m_Text);
}

HxSimulationClock::HxSimulationClock(wxWindow* parent, wxWindowID id, const wxPoint& position,
                                     const wxSize& size)
    : wxWindow(parent, id, position, size, wxBORDER_SUNKEN | wxFULL_REPAINT_ON_RESIZE)
{
    // Paint fills the whole client area itself, so the system need not erase the background first,
    // which would flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetTime(m_Face.GetTime());
    // The image is this library's own, whichever module is current.
    m_Face.SetImage(static_cast<const HxImageResource*>(HxFindResourceIn(
        LandweaveMFCUISDK::MFCUtils::GetLibraryModule(), HxResourceBitmap, HxSimulationClockBitmap)));
    Bind(wxEVT_PAINT, &HxSimulationClock::OnPaint, this);
}

void HxSimulationClock::SetTime(const boost::posix_time::ptime& time)
{
    m_Face.SetTime(time);
    Refresh(true);
}

void HxSimulationClock::OnPaint(wxPaintEvent& /*event*/)
{
    // wxWidgets requires a wxPaintDC in a paint handler, whichever way the face is then drawn.
    wxPaintDC dc(this);
    const wxSize size = GetClientSize();
    const uint32_t background = LandweaveMFCUISDK::WxColours::FromWx(GetBackgroundColour());
    const uint32_t text = LandweaveMFCUISDK::WxColours::FromWx(GetForegroundColour());
    cairo_t* context = nullptr;
    if (wxGraphicsContext* graphics = dc.GetGraphicsContext())
        context = static_cast<cairo_t*>(graphics->GetNativeContext());
    if (context != nullptr)
    {
        HxCanvas canvas(context);
        m_Face.Paint(canvas, size.x, size.y, background, text);
        return;
    }
    // Without a Cairo context the face is drawn off screen and copied.
    HxDrawingSurface surface(size.x, size.y);
    {
        // The inner scope destroys the canvas before the surface's pixels are read.
        HxCanvas canvas(surface);
        m_Face.Paint(canvas, size.x, size.y, background, text);
    }
    surface.BeginPixelAccess();
    wxImage image(size.x, size.y);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
        {
            const uint32_t pixel = surface.GetPixel(x, y);
            // Alpha is dropped, since the bitmap covers the client area and Paint has already laid
            // the background beneath the face.
            image.SetRGB(x, y, (pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
        }
    dc.DrawBitmap(wxBitmap(image), 0, 0);
}
