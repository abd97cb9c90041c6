#pragma once

// System colours (0x00BBGGRR) and the toolkit's colours, and a canvas over a toolkit context.

#include <wx/colour.h>
#include <wx/dc.h>
#include <wx/graphics.h>

#include <cstdint>

typedef struct _cairo cairo_t;

namespace LandweaveMFCUISDK::WxColours
{

inline wxColour ToWx(uint32_t colour)
{
    return wxColour(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

inline uint32_t FromWx(const wxColour& colour)
{
    return static_cast<uint32_t>(colour.Red()) | (static_cast<uint32_t>(colour.Green()) << 8) |
           (static_cast<uint32_t>(colour.Blue()) << 16);
}

/// The Cairo context under a toolkit context; null when it has none.
inline cairo_t* CairoOf(wxDC& dc)
{
    wxGraphicsContext* graphics = dc.GetGraphicsContext();
    return graphics != nullptr ? static_cast<cairo_t*>(graphics->GetNativeContext()) : nullptr;
}

} // namespace LandweaveMFCUISDK::WxColours
