#pragma once

#include "LandweaveLib/HxGeometry.h"

#include <cstddef>
#include <cstdint>

typedef struct _cairo_surface cairo_surface_t;

/// A colour of the system (0x00BBGGRR, red in the low byte) as a pixel of a drawing surface
/// (0x00RRGGBB). The one conversion between the two layouts; the byte above the colour is dropped.
constexpr uint32_t HxColourToPixel(uint32_t colour)
{
    return ((colour & 0xFFu) << 16) | (colour & 0xFF00u) | ((colour >> 16) & 0xFFu);
}
/// A surface pixel as a colour of the system; the byte above the colour is dropped.
constexpr uint32_t HxPixelToColour(uint32_t pixel)
{
    return HxColourToPixel(pixel);
}

/// What an image is drawn for. A view's image shows every element exactly as the canvas draws it;
/// an overview's image shows the whole map small, and layers may draw their many small elements
/// there straight into the pixels: every element is still shown, in its colour and width, but the
/// pixels along an element's edges may differ from the canvas's drawing of it.
enum class HxDrawingPurpose
{
    View,
    Overview
};

/// An off-screen image that layers draw into: a Cairo image surface of 24-bit colour pixels, one
/// 32-bit word a pixel (0x00RRGGBB, the top byte unused), rows from the top, with the world
/// rectangle that it shows. It needs no display and may be drawn on any thread, by one thread at a
/// time. Owns its Cairo surface; not copyable.
///
/// Direct pixel access (`Row`, `SetPixel`) and drawing through `HxCanvas` may be mixed: code that
/// writes pixels directly calls `BeginPixelAccess` before and `EndPixelAccess` after, so that Cairo
/// neither holds back drawing nor keeps stale copies of the pixels.
class HxDrawingSurface
{
public:
    /// A surface of `width` × `height` pixels (negative sizes count as 0), every pixel white.
    HxDrawingSurface(int width, int height, const HxWorldRect& worldRect = HxWorldRect());
    HxDrawingSurface(const HxDrawingSurface&) = delete;
    HxDrawingSurface& operator=(const HxDrawingSurface&) = delete;
    ~HxDrawingSurface();

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    /// The pixel rectangle 0, 0, width, height.
    HxPixelRect GetPixelRect() const { return HxPixelRect{0, 0, m_Width, m_Height}; }
    const HxWorldRect& GetWorldRect() const { return m_WorldRect; }
    void SetWorldRect(const HxWorldRect& worldRect) { m_WorldRect = worldRect; }
    HxDrawingPurpose GetPurpose() const { return m_Purpose; }
    void SetPurpose(HxDrawingPurpose purpose) { m_Purpose = purpose; }

    cairo_surface_t* GetCairoSurface() const { return m_Surface; }

    /// Finishes pending Cairo drawing; call before reading or writing pixels directly.
    void BeginPixelAccess();
    /// Tells Cairo that pixels were written directly.
    void EndPixelAccess();

    /// The first pixel of row `y` (0 ≤ y < height); the row holds `GetWidth` pixels.
    uint32_t* Row(int y)
    {
        return reinterpret_cast<uint32_t*>(m_Data + static_cast<std::ptrdiff_t>(y) * m_Stride);
    }
    const uint32_t* Row(int y) const
    {
        return reinterpret_cast<const uint32_t*>(m_Data + static_cast<std::ptrdiff_t>(y) * m_Stride);
    }
    /// The pixel at (x, y) as 0x00RRGGBB; requires a pixel inside the surface.
    uint32_t GetPixel(int x, int y) const { return Row(y)[x] & 0x00FFFFFFu; }
    /// The pixel at (x, y) as a system colour (0x00BBGGRR).
    uint32_t GetColour(int x, int y) const { return HxPixelToColour(GetPixel(x, y)); }
    void SetPixel(int x, int y, uint32_t pixel) { Row(y)[x] = pixel & 0x00FFFFFFu; }

    /// Sets every pixel to the system colour `colour`.
    void Fill(uint32_t colour);

private:
    int m_Width;
    int m_Height;
    HxWorldRect m_WorldRect;
    HxDrawingPurpose m_Purpose = HxDrawingPurpose::View;
    cairo_surface_t* m_Surface;
    unsigned char* m_Data;
    int m_Stride;
};
