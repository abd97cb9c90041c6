/*
 * Draws shapes, text and images on a cairo context, with rectangles whose right and bottom edges
 * are the first pixels outside. Pen and brush are kept in members and reach cairo when a shape is
 * drawn; shapes fill first and stroke on top. The drawing methods leave cairo's path empty,
 * because the next one may add to it without clearing it. One pango layout, made on first use,
 * serves both drawing and measuring text.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxCanvas.h"

#include "LandweaveLib/HxControlCharacters.h"
#include "LandweaveLib/HxResourceManager.h"
#include "LandweaveMFCUISDK/LayerViewer/HxDrawingSurface.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <vector>

namespace
{
// Screen resolution that font sizes in points are measured at, fixed so that text measures the
// same whatever the machine's settings.
constexpr double TextResolution = 96.0;

// Lengths alternate between drawn and skipped and do not grow with the pen: a dash is 18 on, 6
// off. The default branch clears the pattern that a former pen left on the context.
void SetDashes(cairo_t* context, int style)
{
    static const double dash[] = {18.0, 6.0};
    static const double dot[] = {3.0, 3.0};
    static const double dashDot[] = {9.0, 6.0, 3.0, 6.0};
    static const double dashDotDot[] = {9.0, 3.0, 3.0, 3.0, 3.0, 3.0};
    switch (style)
    {
    case HxPenDash:
        cairo_set_dash(context, dash, 2, 0.0);
        break;
    case HxPenDot:
        cairo_set_dash(context, dot, 2, 0.0);
        break;
    case HxPenDashDot:
        cairo_set_dash(context, dashDot, 4, 0.0);
        break;
    case HxPenDashDotDot:
        cairo_set_dash(context, dashDotDot, 6, 0.0);
        break;
    default:
        cairo_set_dash(context, nullptr, 0, 0.0);
        break;
    }
}
} // namespace

HxCanvas::HxCanvas(HxDrawingSurface& surface) : m_Context(cairo_create(surface.GetCairoSurface()))
{
    cairo_save(m_Context);
    cairo_set_antialias(m_Context, CAIRO_ANTIALIAS_NONE);
}

// Takes a reference of its own on the caller's context. The destructor restores the state saved
// here, so clip, colour and antialiasing return to what the caller had.
HxCanvas::HxCanvas(cairo_t* context) : m_Context(cairo_reference(context))
{
    cairo_save(m_Context);
    cairo_set_antialias(m_Context, CAIRO_ANTIALIAS_NONE);
}

HxCanvas::~HxCanvas()
{
    if (m_Layout != nullptr)
        g_object_unref(m_Layout);
    cairo_restore(m_Context);
    cairo_destroy(m_Context);
}

void HxCanvas::SetPen(int style, int width, uint32_t colour)
{
    m_PenStyle = style;
    m_PenWidth = std::max(width, 1);
    m_PenColour = colour;
}

void HxCanvas::SetBrush(uint32_t colour)
{
    m_HasBrush = true;
    m_BrushColour = colour;
}

void HxCanvas::SetNullBrush()
{
    m_HasBrush = false;
}

void HxCanvas::SetFont(const std::string& description)
{
    m_Font = description;
    if (m_Layout != nullptr)
    {
        // Only an existing layout needs the change now; Layout() applies m_Font to a new one.
        // Pango copies the description, so it is freed here.
        PangoFontDescription* font = pango_font_description_from_string(m_Font.c_str());
        pango_layout_set_font_description(m_Layout, font);
        pango_font_description_free(font);
    }
}

void HxCanvas::SetUnderline(bool underline)
{
    m_Underline = underline;
    if (m_Layout != nullptr)
    {
        PangoAttrList* attributes = pango_attr_list_new();
        if (m_Underline)
            pango_attr_list_insert(attributes, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        pango_layout_set_attributes(m_Layout, attributes);
        pango_attr_list_unref(attributes);
    }
}

void HxCanvas::SetTextBackground(bool opaque, uint32_t colour)
{
    m_OpaqueText = opaque;
    m_TextBackground = colour;
}

void HxCanvas::SetClipRect(const HxPixelRect& rect)
{
    // cairo_clip narrows the present clip, so the old one is dropped first. A negative size counts
    // as 0, and then nothing is drawn.
    cairo_reset_clip(m_Context);
    cairo_rectangle(m_Context, rect.left, rect.top, std::max(rect.Width(), 0), std::max(rect.Height(), 0));
    cairo_clip(m_Context);
}

void HxCanvas::ResetClip()
{
    cairo_reset_clip(m_Context);
}

void HxCanvas::SetSourceColour(uint32_t colour)
{
    // Red is the lowest byte: 0x00FF8000 gives red 0, green 128/255 and blue 1. The top byte is
    // ignored.
    cairo_set_source_rgb(m_Context, (colour & 0xFFu) / 255.0, ((colour >> 8) & 0xFFu) / 255.0,
                         ((colour >> 16) & 0xFFu) / 255.0);
}

// False for the null pen: the caller must then not stroke. It has to come after a fill, which
// leaves the brush colour as the source.
bool HxCanvas::SelectPen()
{
    if (m_PenStyle == HxPenNull)
        return false;
    cairo_set_line_width(m_Context, m_PenWidth);
    cairo_set_line_cap(m_Context, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(m_Context, CAIRO_LINE_JOIN_MITER);
    SetDashes(m_Context, m_PenStyle);
    SetSourceColour(m_PenColour);
    return true;
}

double HxCanvas::PenOffset() const
{
    // A stroke spreads evenly to both sides of its path. Width 1 at y 10 moves to 10.5 and covers
    // row 10 alone; width 2 stays at 10 and covers rows 9 and 10.
    return (m_PenWidth % 2 == 1) ? 0.5 : 0.0;
}

void HxCanvas::FillAndStroke(bool evenOdd)
{
    cairo_set_fill_rule(m_Context, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    if (m_HasBrush)
    {
        SetSourceColour(m_BrushColour);
        // The preserve calls keep the path for the stroke, so it has to be cleared at the end.
        cairo_fill_preserve(m_Context);
    }
    if (SelectPen())
        cairo_stroke_preserve(m_Context);
    cairo_new_path(m_Context);
}

void HxCanvas::FillRect(const HxPixelRect& rect, uint32_t colour)
{
    if (rect.Width() <= 0 || rect.Height() <= 0)
        return;
    cairo_rectangle(m_Context, rect.left, rect.top, rect.Width(), rect.Height());
    SetSourceColour(colour);
    cairo_fill(m_Context);
}

void HxCanvas::FrameRect(const HxPixelRect& rect, uint32_t colour)
{
    if (rect.Width() <= 0 || rect.Height() <= 0)
        return;
    // The bars lie inside the rectangle: for top 0 and bottom 10 they fill rows 0 and 9.
    FillRect(HxPixelRect{rect.left, rect.top, rect.right, rect.top + 1}, colour);
    FillRect(HxPixelRect{rect.left, rect.bottom - 1, rect.right, rect.bottom}, colour);
    FillRect(HxPixelRect{rect.left, rect.top, rect.left + 1, rect.bottom}, colour);
    FillRect(HxPixelRect{rect.right - 1, rect.top, rect.right, rect.bottom}, colour);
}

void HxCanvas::DrawFocusRect(const HxPixelRect& rect)
{
    for (int x = rect.left; x < rect.right; x += 2)
    {
        SetPixel(x, rect.top, 0);
        SetPixel(x, rect.bottom - 1, 0);
    }
    for (int y = rect.top; y < rect.bottom; y += 2)
    {
        SetPixel(rect.left, y, 0);
        SetPixel(rect.right - 1, y, 0);
    }
}

void HxCanvas::SetPixel(int x, int y, uint32_t colour)
{
    FillRect(HxPixelRect{x, y, x + 1, y + 1}, colour);
}

void HxCanvas::Rectangle(const HxPixelRect& rect)
{
    if (rect.Width() <= 0 || rect.Height() <= 0)
        return;
    if (m_HasBrush)
        FillRect(rect, m_BrushColour);
    if (!SelectPen())
        return;
    if (m_PenStyle == HxPenInsideFrame)
    {
        // Moved in by half the pen, so that the stroke's outer edge meets the rectangle: pen 4 on
        // 0 to 20 runs from 2 to 18 and covers 0 to 4 and 16 to 20.
        const double half = m_PenWidth / 2.0;
        cairo_rectangle(m_Context, rect.left + half, rect.top + half, std::max(rect.Width() - m_PenWidth, 0),
                        std::max(rect.Height() - m_PenWidth, 0));
    }
    else
    {
        // The path runs through the middle of the outermost pixels, 0.5 to 19.5 for 0 to 20. Width
        // 1 stays inside the rectangle; a wider pen reaches past it.
        cairo_rectangle(m_Context, rect.left + 0.5, rect.top + 0.5, rect.Width() - 1, rect.Height() - 1);
    }
    cairo_stroke(m_Context);
}

void HxCanvas::Ellipse(const HxPixelRect& rect)
{
    if (rect.Width() <= 0 || rect.Height() <= 0)
        return;
    const double cx = (rect.left + rect.right) / 2.0;
    const double cy = (rect.top + rect.bottom) / 2.0;
    auto path = [this, cx, cy](double rx, double ry)
    {
        // Scaling by zero would put the context into an error state.
        if (rx <= 0.0 || ry <= 0.0)
            return false;
        cairo_save(m_Context);
        cairo_translate(m_Context, cx, cy);
        cairo_scale(m_Context, rx, ry);
        cairo_new_path(m_Context);
        cairo_arc(m_Context, 0.0, 0.0, 1.0, 0.0, 2.0 * G_PI);
        // Restoring undoes the scale that made the unit circle an ellipse but keeps the path;
        // otherwise the scale would also distort the width of the stroke.
        cairo_restore(m_Context);
        return true;
    };
    if (m_HasBrush && path(rect.Width() / 2.0, rect.Height() / 2.0))
    {
        SetSourceColour(m_BrushColour);
        cairo_fill(m_Context);
    }
    // The frame's outer edge is the ellipse itself, so that it stays inside the rectangle.
    const double half = m_PenWidth / 2.0;
    // A rectangle 20 wide with pen 2 gives radius 9 and an outer edge at 10. A pen as wide as the
    // rectangle leaves no path, and no frame is drawn.
    if (SelectPen() && path(rect.Width() / 2.0 - half, rect.Height() / 2.0 - half))
        cairo_stroke(m_Context);
    cairo_new_path(m_Context);
}

void HxCanvas::Polyline(const std::vector<HxPixelPoint>& points)
{
    if (points.size() < 2 || !SelectPen())
        return;
    const double o = PenOffset();
    cairo_move_to(m_Context, points[0].x + o, points[0].y + o);
    for (std::size_t i = 1; i < points.size(); ++i)
        cairo_line_to(m_Context, points[i].x + o, points[i].y + o);
    cairo_stroke(m_Context);
}

void HxCanvas::MoveTo(int x, int y)
{
    m_Current = HxPixelPoint{x, y};
}

void HxCanvas::LineTo(int x, int y)
{
    Polyline({m_Current, HxPixelPoint{x, y}});
    // The position moves on even with the null pen, where Polyline draws nothing.
    m_Current = HxPixelPoint{x, y};
}

void HxCanvas::Polygon(const std::vector<HxPixelPoint>& points)
{
    PolyPolygon({points});
}

void HxCanvas::PolyPolygon(const std::vector<std::vector<HxPixelPoint>>& polygons)
{
    const double o = PenOffset();
    cairo_new_path(m_Context);
    // All rings go into one path, so the even-odd fill leaves a ring inside another as a hole.
    // Rings of fewer than two points add nothing.
    for (const std::vector<HxPixelPoint>& ring : polygons)
    {
        if (ring.size() < 2)
            continue;
        cairo_move_to(m_Context, ring[0].x + o, ring[0].y + o);
        for (std::size_t i = 1; i < ring.size(); ++i)
            cairo_line_to(m_Context, ring[i].x + o, ring[i].y + o);
        cairo_close_path(m_Context);
    }
    FillAndStroke(true);
}

PangoLayout* HxCanvas::Layout()
{
    if (m_Layout == nullptr)
    {
        m_Layout = pango_cairo_create_layout(m_Context);
        PangoContext* context = pango_layout_get_context(m_Layout);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
        pango_cairo_context_set_font_options(context, options);
        cairo_font_options_destroy(options);
        // At 96 dots an inch a font size of 12 points is 16 pixels, as a point is 1/72 inch.
        pango_cairo_context_set_resolution(context, TextResolution);
        pango_layout_context_changed(m_Layout);
        // m_Layout is set by now, so these calls hand over the font and underline chosen before
        // the layout existed.
        SetFont(m_Font);
        SetUnderline(m_Underline);
    }
    return m_Layout;
}

namespace
{
/// Pango draws a text that is not UTF-8 as replacement characters, or nothing at all.
void SetShownLayoutText(PangoLayout* layout, const std::string& text)
{
    const std::string shown = LandweaveLib::EscapeNonUtf8(text);
    pango_layout_set_text(layout, shown.c_str(), static_cast<int>(shown.size()));
}
} // namespace

void HxCanvas::TextOut(int x, int y, const std::string& text)
{
    PangoLayout* layout = Layout();
    SetShownLayoutText(layout, text);
    if (m_OpaqueText)
    {
        int width = 0;
        int height = 0;
        pango_layout_get_pixel_size(layout, &width, &height);
        // Painted before the text, which it would cover otherwise. It also changes the source
        // colour, so the text colour is set afterwards.
        FillRect(HxPixelRect{x, y, x + width, y + height}, m_TextBackground);
    }
    SetSourceColour(m_TextColour);
    // x and y are the top left corner of the text, not its baseline.
    cairo_move_to(m_Context, x, y);
    pango_cairo_update_layout(m_Context, layout);
    pango_cairo_show_layout(m_Context, layout);
    cairo_new_path(m_Context);
}

HxPixelPoint HxCanvas::GetTextExtent(const std::string& text)
{
    PangoLayout* layout = Layout();
    SetShownLayoutText(layout, text);
    HxPixelPoint extent;
    pango_layout_get_pixel_size(layout, &extent.x, &extent.y);
    return extent;
}

void HxCanvas::DrawIcon(int x, int y, const HxImageResource& image)
{
    if (image.width == 0 || image.height == 0 || image.pixels == nullptr)
        return;
    cairo_surface_t* icon = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(image.width),
                                                       static_cast<int>(image.height));
    if (cairo_surface_status(icon) != CAIRO_STATUS_SUCCESS)
    {
        cairo_surface_destroy(icon);
        return;
    }
    cairo_surface_flush(icon);
    unsigned char* data = cairo_image_surface_get_data(icon);
    const int stride = cairo_image_surface_get_stride(icon);
    // Cairo wants premultiplied alpha; the resources hold straight alpha.
    for (uint32_t row = 0; row < image.height; ++row)
    {
        uint32_t* target = reinterpret_cast<uint32_t*>(data + static_cast<std::ptrdiff_t>(row) * stride);
        for (uint32_t col = 0; col < image.width; ++col)
        {
            const uint32_t p = image.pixels[static_cast<std::size_t>(row) * image.width + col];
            const uint32_t a = p >> 24;
            auto scale = [a](uint32_t c)
            {
                // Adding 127 rounds to the nearest value: colour 200 at alpha 128 is 100.39 and
                // gives 100. Alpha 255 keeps the colour, alpha 0 gives 0.
                return (c * a + 127) / 255;
            };
            // Red stands above green and blue here, unlike in SetSourceColour, where it is the
            // lowest byte.
            target[col] = (a << 24) | (scale((p >> 16) & 0xFFu) << 16) | (scale((p >> 8) & 0xFFu) << 8) |
                          scale(p & 0xFFu);
        }
    }
    cairo_surface_mark_dirty(icon);
    cairo_save(m_Context);
    cairo_set_source_surface(m_Context, icon, x, y);
    cairo_pattern_set_filter(cairo_get_source(m_Context), CAIRO_FILTER_NEAREST);
    cairo_rectangle(m_Context, x, y, image.width, image.height);
    cairo_fill(m_Context);
    cairo_restore(m_Context);
    cairo_surface_destroy(icon);
}

void HxCanvas::StretchBlit(const HxPixelRect& target, const HxDrawingSurface& source,
                           const HxPixelRect& sourceRect)
{
    if (target.Width() <= 0 || target.Height() <= 0 || sourceRect.Width() <= 0 || sourceRect.Height() <= 0)
        return;
    cairo_save(m_Context);
    cairo_rectangle(m_Context, target.left, target.top, target.Width(), target.Height());
    // cairo_paint fills the whole clip, so the clip is what holds the picture to the target.
    cairo_clip(m_Context);
    cairo_translate(m_Context, target.left, target.top);
    cairo_scale(m_Context, static_cast<double>(target.Width()) / sourceRect.Width(),
                static_cast<double>(target.Height()) / sourceRect.Height());
    // Shifted so that the top left of sourceRect falls on that of the target. A source 10 wide on
    // a target 20 wide has factor 2.
    cairo_set_source_surface(m_Context, source.GetCairoSurface(), -sourceRect.left, -sourceRect.top);
    cairo_pattern_set_filter(cairo_get_source(m_Context), CAIRO_FILTER_NEAREST);
    // Samples outside the surface repeat its edge pixels instead of being transparent.
    cairo_pattern_set_extend(cairo_get_source(m_Context), CAIRO_EXTEND_PAD);
    cairo_paint(m_Context);
    cairo_restore(m_Context);
}
