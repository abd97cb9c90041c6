/*
 * Owns a Cairo image of 32-bit pixels together with the world rectangle it shows, and starts it
 * out white. Direct writes to the pixels belong between BeginPixelAccess and EndPixelAccess, which
 * keep Cairo informed.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxDrawingSurface.h"

#include <cairo.h>

#include <algorithm>
#include <new>

HxDrawingSurface::HxDrawingSurface(int width, int height, const HxWorldRect& worldRect)
    : m_Width(std::max(width, 0)), m_Height(std::max(height, 0)), m_WorldRect(worldRect)
{
    m_Surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, m_Width, m_Height);
    if (cairo_surface_status(m_Surface) != CAIRO_STATUS_SUCCESS)
    {
        // Cairo reports failure through an error surface, not null. It is released here because
        // the destructor does not run after a throwing constructor.
        cairo_surface_destroy(m_Surface);
        throw std::bad_alloc();
    }
    m_Data = cairo_image_surface_get_data(m_Surface);
    m_Stride = cairo_image_surface_get_stride(m_Surface);
    Fill(0x00FFFFFFu);
}

HxDrawingSurface::~HxDrawingSurface()
{
    cairo_surface_destroy(m_Surface);
}

void HxDrawingSurface::BeginPixelAccess()
{
    cairo_surface_flush(m_Surface);
}

void HxDrawingSurface::EndPixelAccess()
{
    cairo_surface_mark_dirty(m_Surface);
}

void HxDrawingSurface::Fill(uint32_t colour)
{
    BeginPixelAccess();
    const uint32_t pixel = HxColourToPixel(colour);
    for (int y = 0; y < m_Height; ++y)
        std::fill_n(Row(y), m_Width, pixel);
    EndPixelAccess();
}
