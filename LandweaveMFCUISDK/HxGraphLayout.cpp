#include "LandweaveMFCUISDK/HxGraphLayout.h"

#include <algorithm>
#include <cmath>

namespace
{
HxPixelRect Shrunk(const HxPixelRect& rect, int dx, int dy)
{
    return HxPixelRect{rect.left + dx, rect.top + dy, rect.right - dx, rect.bottom - dy};
}
} // namespace

HxGraphLayout HxGraphLayout::Calculate(const HxPixelRect& c, int h, bool showLabels, bool showMarkers,
                                       int yMarkerWidth, int radius)
{
    HxGraphLayout layout;
    if (showLabels)
    {
        layout.xLabelBand = HxPixelRect{c.left + h + 2, c.bottom - h - 2, c.right, c.bottom};
        layout.yLabelBand = HxPixelRect{c.left, c.top, c.left + h + 2, c.bottom - h - 2};
        layout.xLabelText = Shrunk(layout.xLabelBand, 1, 1);
        layout.yLabelText = Shrunk(layout.yLabelBand, 1, 1);
    }
    else
    {
        layout.xLabelBand = HxPixelRect{c.left, c.bottom, c.right, c.bottom};
        layout.yLabelBand = HxPixelRect{c.left, c.top, c.left, c.bottom};
        layout.xLabelText = layout.xLabelBand;
        layout.yLabelText = layout.yLabelBand;
    }
    const HxPixelRect& xl = layout.xLabelBand;
    const HxPixelRect& yl = layout.yLabelBand;
    if (showMarkers)
    {
        const int w = std::min(std::max(0, yMarkerWidth), c.Width() - 2);
        layout.xMarkerBand = HxPixelRect{xl.left + w + 2, xl.top - h - 2, c.right, xl.top};
        layout.yMarkerBand = HxPixelRect{yl.right, c.top, yl.right + w + 2, yl.bottom - h - 2};
        layout.xMarkerText = Shrunk(layout.xMarkerBand, radius, 1);
        layout.yMarkerText = Shrunk(layout.yMarkerBand, 1, radius);
    }
    else
    {
        layout.xMarkerBand = HxPixelRect{xl.right, xl.top, xl.right, xl.bottom};
        layout.yMarkerBand = HxPixelRect{yl.right, yl.top, yl.right, yl.bottom};
        layout.xMarkerText = layout.xMarkerBand;
        layout.yMarkerText = layout.yMarkerBand;
    }
    layout.graph =
        Shrunk(HxPixelRect{layout.yMarkerBand.right, c.top, c.right, layout.xMarkerBand.top}, radius, radius);
    return layout;
}

double HxRoundToOneDigit(double x, bool up)
{
    if (x == 0)
        return 0;
    const double magnitude = std::pow(10.0, std::floor(std::log10(std::fabs(x))));
    double q = std::fabs(x) / magnitude;
    q = up ? std::ceil(q) : std::floor(q);
    return std::copysign(q * magnitude, x);
}
