#pragma once

#include "LandweaveLib/HxCoordConv.h"

#include <algorithm>
#include <climits>
#include <cmath>

/// The pixels of a world rectangle under a conversion, each edge on the nearest pixel edge. The
/// conversion's own `World2Pixel` truncates, so an edge that rounding puts a hair short of a pixel
/// edge would lose that row or column of a drawing.
inline HxPixelRect HxNearestPixels(const HxPixel2WorldCoorConv& conversion, const HxWorldRect& world)
{
    const HxPixelRect& pixels = conversion.GetPixelRect();
    const HxWorldRect& view = conversion.GetWorldRect();
    const auto nearest = [](double pixel)
    {
        if (std::isnan(pixel))
            return 0;
        return static_cast<int>(
            std::clamp(std::round(pixel), static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
    };
    const double x = conversion.GetXPixelsPerWorldUnit();
    const double y = conversion.GetYPixelsPerWorldUnit();
    return HxPixelRect{nearest((world.left - view.left) * x + pixels.left),
                       nearest((view.top - world.top) * y + pixels.top),
                       nearest((world.right - view.left) * x + pixels.left),
                       nearest((view.top - world.bottom) * y + pixels.top)};
}
