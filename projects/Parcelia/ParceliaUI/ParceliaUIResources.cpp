// The plug-in's own resources by number: the navigation icons' picture (bitmap 116) and the main
// window's icon (117), drawn here as a small map of land-use patches.

#include "HxMainWindowPages.h"

#include "LandweaveLib/HxResourceManager.h"

#include <cstdint>
#include <vector>

namespace
{

/// A square picture of `size` pixels: a white-framed map of four coloured patches, opaque inside a
/// transparent margin.
std::vector<std::uint32_t> DrawMapPicture(int size)
{
    const std::uint32_t patches[4] = {0xFF4E9A3A, 0xFFE0C35A, 0xFF3A78B8, 0xFFB85C3A};
    const int margin = size / 12;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size) * size, 0);
    for (int y = margin; y < size - margin; ++y)
        for (int x = margin; x < size - margin; ++x)
        {
            const bool frame =
                x < margin + 2 || y < margin + 2 || x >= size - margin - 2 || y >= size - margin - 2;
            const int patch = (x * 2 / size) + 2 * (y * 2 / size);
            pixels[static_cast<std::size_t>(y) * size + x] = frame ? 0xFFFFFFFF : patches[patch];
        }
    return pixels;
}

const HxImageResource* Picture(int size)
{
    static const std::vector<std::uint32_t> bitmap = DrawMapPicture(48);
    static const std::vector<std::uint32_t> icon = DrawMapPicture(32);
    static const HxImageResource bitmapResource{48, 48, bitmap.data()};
    static const HxImageResource iconResource{32, 32, icon.data()};
    return size == 48 ? &bitmapResource : &iconResource;
}

} // namespace

extern "C" __attribute__((visibility("default"))) const void* LandweaveFindResource(unsigned kind,
                                                                                    unsigned id)
{
    if (kind == HxResourceBitmap && id == Parcelia::NavigationIconBitmap)
        return Picture(48);
    if (kind == HxResourceIcon && id == Parcelia::MainWindowIcon)
        return Picture(32);
    return nullptr;
}
