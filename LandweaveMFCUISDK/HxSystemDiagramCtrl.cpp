/*
 * Shows a diagram picture at the model's scaled size and inverts the highlighted area on top of
 * it. Setting a bitmap or image hands its pixel size to m_Model, which answers with the scaled
 * size, the highlight and the rectangles to repaint. Mouse moves and clicks go to the model in
 * client pixels. The paint handler builds a whole frame off screen, copies it to the window in one
 * call, and then lets the window take the scaled size.
 */
#include "LandweaveMFCUISDK/HxSystemDiagramCtrl.h"

#include "LandweaveMFCUISDK/LayerViewer/HxDrawingSurface.h"
#include "LandweaveMFCUISDK/LayerViewer/HxSurfaceImage.h"

#include <cairo.h>

#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/image.h>

#include <vector>

namespace LandweaveMFCUISDK::Controls
{
namespace
{
/// `image` as a Cairo image of premultiplied pixels; without alpha every pixel is opaque.
cairo_surface_t* ToCairo(const wxImage& image, bool useAlpha)
{
    const int width = image.GetWidth();
    const int height = image.GetHeight();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    // Cairo wants a flush before its pixels are touched directly and cairo_surface_mark_dirty()
    // afterwards.
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* rgb = image.GetData();
    const unsigned char* alpha = useAlpha && image.HasAlpha() ? image.GetAlpha() : nullptr;
    for (int y = 0; y < height; ++y)
    {
        // Rows start at multiples of the stride, which Cairo chooses and which may exceed 4 *
        // width.
        auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
        for (int x = 0; x < width; ++x)
        {
            const size_t i = static_cast<size_t>(y) * width + x;
            const uint32_t a = alpha != nullptr ? alpha[i] : 255u;
            // Truncating division keeps each colour at or below its alpha, as premultiplied pixels
            // require: 200 at alpha 128 gives 25600 / 255 = 100.
            const uint32_t r = rgb[3 * i] * a / 255u;
            const uint32_t g = rgb[3 * i + 1] * a / 255u;
            const uint32_t b = rgb[3 * i + 2] * a / 255u;
            row[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    cairo_surface_mark_dirty(surface);
    // The caller owns the surface and has to destroy it.
    return surface;
}
} // namespace

HxSystemDiagramCtrl::HxSystemDiagramCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                         const wxSize& size)
    : wxWindow(parent, id, pos, size, wxFULL_REPAINT_ON_RESIZE)
{
    // The whole client area is painted from an image, so the toolkit erases nothing.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &HxSystemDiagramCtrl::OnPaint, this);
    Bind(wxEVT_MOTION, [this](wxMouseEvent& event) { MouseMovedTo(event.GetPosition()); });
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) { ClickedAt(event.GetPosition()); });
}

void HxSystemDiagramCtrl::SetBackgroundBitmap(const wxBitmap* bitmap)
{
    // The pointer is kept and read again at each paint, so the bitmap must stay alive until
    // another is set.
    m_Bitmap = bitmap;
    UpdateBackgroundSize();
}

void HxSystemDiagramCtrl::SetBackgroundImage(const wxImage* image)
{
    m_Image = image;
    UpdateBackgroundSize();
}

void HxSystemDiagramCtrl::UpdateBackgroundSize()
{
    // A valid bitmap wins over the image. OnPaint chooses in the same order, so the size in the
    // model belongs to the picture drawn.
    if (m_Bitmap != nullptr && m_Bitmap->IsOk())
        m_Model.SetBackgroundSize(m_Bitmap->GetWidth(), m_Bitmap->GetHeight());
    else if (m_Image != nullptr && m_Image->IsOk())
        m_Model.SetBackgroundSize(m_Image->GetWidth(), m_Image->GetHeight());
    else
        m_Model.SetBackgroundSize(0, 0);
}

wxSize HxSystemDiagramCtrl::GetOptimalSize() const
{
    const HxPixelPoint size = m_Model.GetOptimalSize();
    return wxSize(size.x, size.y);
}

void HxSystemDiagramCtrl::MouseMovedTo(const wxPoint& point)
{
    // At most two rectangles come back, the old highlight and the new one, and none while the
    // highlight stays the same.
    for (const HxPixelRect& rect : m_Model.MoveTo(point.x, point.y))
        RefreshRect(wxRect(rect.left, rect.top, rect.Width(), rect.Height()));
}

void HxSystemDiagramCtrl::ClickedAt(const wxPoint& point)
{
    m_Model.Click(point.x, point.y);
}

void HxSystemDiagramCtrl::OnPaint(wxPaintEvent& /*event*/)
{
    // A paint handler must create this object even when it returns early, or the window's damaged
    // area is not validated on Windows.
    wxPaintDC dc(this);
    wxImage image;
    if (m_Bitmap != nullptr && m_Bitmap->IsOk())
        image = m_Bitmap->ConvertToImage();
    else if (m_Image != nullptr && m_Image->IsOk())
        image = *m_Image;
    if (!image.IsOk() || image.GetWidth() == 0 || image.GetHeight() == 0)
        return;

    const wxSize client = GetClientSize();
    const HxPixelPoint scaled = m_Model.GetOptimalSize();
    HxDrawingSurface surface(client.x, client.y);
    {
        const wxColour face = GetBackgroundColour();
        // Red goes into the lowest byte and blue into the third: (1, 2, 3) becomes 0x030201.
        surface.Fill(static_cast<uint32_t>(face.Red()) | (static_cast<uint32_t>(face.Green()) << 8) |
                     (static_cast<uint32_t>(face.Blue()) << 16));
        cairo_t* cairo = cairo_create(surface.GetCairoSurface());
        cairo_surface_t* picture = ToCairo(image, m_HasAlpha);
        cairo_save(cairo);
        cairo_rectangle(cairo, 0, 0, scaled.x, scaled.y);
        cairo_clip(cairo);
        // Maps image pixels to the scaled size: a picture 400 wide shown 300 wide gets the factor
        // 0.75.
        cairo_scale(cairo, static_cast<double>(scaled.x) / image.GetWidth(),
                    static_cast<double>(scaled.y) / image.GetHeight());
        cairo_set_source_surface(cairo, picture, 0, 0);
        cairo_paint(cairo);
        // Drops the clip and the scale together; the highlight below is already in scaled pixels.
        cairo_restore(cairo);
        cairo_surface_destroy(picture);

        const HxPixelRect& highlight = m_Model.GetHighlight();
        if (highlight.Width() > 0 && highlight.Height() > 0)
        {
            // Difference with white inverts what is there: a channel of 0.2 becomes 0.8.
            cairo_set_operator(cairo, CAIRO_OPERATOR_DIFFERENCE);
            cairo_set_source_rgb(cairo, 1, 1, 1);
            cairo_rectangle(cairo, highlight.left, highlight.top, highlight.Width(), highlight.Height());
            cairo_fill(cairo);
        }
        cairo_destroy(cairo);
    }
    surface.BeginPixelAccess();
    dc.DrawBitmap(wxBitmap(HxSurfaceToImage(surface, surface.GetPixelRect())), 0, 0);

    // The toolkit forbids resizing a window inside its paint handler.
    if (client.x != scaled.x || client.y != scaled.y)
        CallAfter([this, scaled] { SetClientSize(scaled.x, scaled.y); });
}

} // namespace LandweaveMFCUISDK::Controls
