/*
 * Copies a rectangle of a drawing surface into a new wxImage, dropping the top byte of each 32-bit
 * pixel.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxSurfaceImage.h"

#include "LandweaveMFCUISDK/LayerViewer/HxDrawingSurface.h"

wxImage HxSurfaceToImage(const HxDrawingSurface& surface, const HxPixelRect& part)
{
    const int width = part.Width();
    const int height = part.Height();
    wxImage image(width, height, false);
    unsigned char* rgb = image.GetData();
    for (int y = 0; y < height; ++y)
    {
        // The rectangle must lie within the surface.
        const uint32_t* row = surface.Row(part.top + y) + part.left;
        for (int x = 0; x < width; ++x, rgb += 3)
        {
            // The pixel 0x00112233 gives red 0x11, green 0x22 and blue 0x33.
            rgb[0] = static_cast<unsigned char>(row[x] >> 16);
            rgb[1] = static_cast<unsigned char>(row[x] >> 8);
            rgb[2] = static_cast<unsigned char>(row[x]);
        }
    }
    return image;
}
