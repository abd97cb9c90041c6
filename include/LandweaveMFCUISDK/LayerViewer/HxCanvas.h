#pragma once

#include "LandweaveLib/HxGeometry.h"

#include <cstdint>
#include <string>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _PangoLayout PangoLayout;
struct HxImageResource;
class HxDrawingSurface;

/// Pen styles, numbered as the system stores them (network legends keep the style in a colour's
/// green byte).
enum HxPenStyle : int
{
    HxPenSolid = 0,
    HxPenDash = 1,
    HxPenDot = 2,
    HxPenDashDot = 3,
    HxPenDashDotDot = 4,
    /// Draws nothing.
    HxPenNull = 5,
    /// Solid; the frames of rectangles and ellipses stay inside their bounding rectangle.
    HxPenInsideFrame = 6
};

/// The font of canvases wherever the system asks for its default GUI font.
constexpr const char* HxDefaultCanvasFont = "Sans 8";

/// A drawing context over Cairo with the state and primitives of a classic 2-D device context: a
/// pen, a brush, a font and a text colour, and rectangles, ellipses, polylines, polygons, text,
/// icons and stretched images in whole pixels. Antialiasing is off, so a drawing gives the same
/// pixels on every run and every thread; pixel (x, y) is the square from (x, y) to (x + 1, y + 1).
/// Colours are system colours (0x00BBGGRR).
///
/// Rectangles are pixel rectangles with exclusive right and bottom. The initial state is a solid
/// black pen of width 1, a solid white brush, `HxDefaultCanvasFont` and black text on a transparent
/// background. One thread at a time; a canvas over a surface lives no longer than the surface.
class HxCanvas
{
public:
    /// Draws into the surface.
    explicit HxCanvas(HxDrawingSurface& surface);
    /// Draws through a Cairo context owned by someone else (a window's paint context); the canvas
    /// holds a reference to it while it lives and leaves its state as it found it.
    explicit HxCanvas(cairo_t* context);
    HxCanvas(const HxCanvas&) = delete;
    HxCanvas& operator=(const HxCanvas&) = delete;
    ~HxCanvas();

    cairo_t* GetContext() const { return m_Context; }

    /// Style as `HxPenStyle` (other values draw as solid); a width below 1 draws as 1.
    void SetPen(int style, int width, uint32_t colour);
    int GetPenStyle() const { return m_PenStyle; }
    int GetPenWidth() const { return m_PenWidth; }
    uint32_t GetPenColour() const { return m_PenColour; }
    /// A solid brush of the colour.
    void SetBrush(uint32_t colour);
    /// No brush: shapes are not filled.
    void SetNullBrush();
    bool HasBrush() const { return m_HasBrush; }

    /// A Pango font description, such as "Sans 8" or "Sans Bold 10".
    void SetFont(const std::string& description);
    /// Underlines every following text, until switched off.
    void SetUnderline(bool underline);
    void SetTextColour(uint32_t colour) { m_TextColour = colour; }
    /// An opaque text background fills the text's extent with the colour before the text.
    void SetTextBackground(bool opaque, uint32_t colour = 0x00FFFFFFu);

    /// Limits every following drawing to the rectangle, until `ResetClip`.
    void SetClipRect(const HxPixelRect& rect);
    void ResetClip();

    /// Fills the rectangle with the colour; pen and brush are not used.
    void FillRect(const HxPixelRect& rect, uint32_t colour);
    /// A frame one pixel wide along the inside of the rectangle, in the colour.
    void FrameRect(const HxPixelRect& rect, uint32_t colour);
    /// A dotted frame one pixel wide along the inside of the rectangle, as keyboard focus shows.
    void DrawFocusRect(const HxPixelRect& rect);
    void SetPixel(int x, int y, uint32_t colour);

    /// The rectangle filled with the brush and framed with the pen along its outer pixels.
    void Rectangle(const HxPixelRect& rect);
    /// The ellipse inscribed in the rectangle, filled with the brush and framed with the pen.
    void Ellipse(const HxPixelRect& rect);
    /// Lines through the centres of the pixels, with the pen.
    void Polyline(const std::vector<HxPixelPoint>& points);
    void MoveTo(int x, int y);
    /// A line with the pen from the current point to (x, y), which becomes the current point.
    void LineTo(int x, int y);
    /// One closed polygon, filled and framed as `PolyPolygon`.
    void Polygon(const std::vector<HxPixelPoint>& points);
    /// Closed polygons filled together with the brush by the even-odd rule (a ring inside another
    /// is a hole), then framed with the pen.
    void PolyPolygon(const std::vector<std::vector<HxPixelPoint>>& polygons);

    /// Writes the text (UTF-8) with its top-left corner at (x, y). Bytes that belong to no UTF-8
    /// sequence are written as "\xe9", as the windows show them (`LandweaveMFCUISDK::ShownText`).
    void TextOut(int x, int y, const std::string& text);
    /// Width (x) and height (y) of the text as `TextOut` writes it, in pixels with the current font.
    HxPixelPoint GetTextExtent(const std::string& text);

    /// Draws the image with its top-left corner at (x, y), blended by its alpha.
    void DrawIcon(int x, int y, const HxImageResource& image);
    /// Copies the source rectangle of `source` into `target`, scaled by nearest neighbour.
    void StretchBlit(const HxPixelRect& target, const HxDrawingSurface& source,
                     const HxPixelRect& sourceRect);

private:
    void SetSourceColour(uint32_t colour);
    // Whether the pen draws; when it does, the context holds its width, dashes and colour.
    bool SelectPen();
    // Fills the current path with the brush (when there is one) and frames it with the pen, then
    // clears the path.
    void FillAndStroke(bool evenOdd);
    // The offset that puts a line of the pen's width on whole pixels.
    double PenOffset() const;
    PangoLayout* Layout();

    cairo_t* m_Context;
    int m_PenStyle = HxPenSolid;
    int m_PenWidth = 1;
    uint32_t m_PenColour = 0;
    bool m_HasBrush = true;
    uint32_t m_BrushColour = 0x00FFFFFFu;
    uint32_t m_TextColour = 0;
    bool m_OpaqueText = false;
    uint32_t m_TextBackground = 0x00FFFFFFu;
    std::string m_Font = HxDefaultCanvasFont;
    bool m_Underline = false;
    PangoLayout* m_Layout = nullptr;
    HxPixelPoint m_Current;
};
