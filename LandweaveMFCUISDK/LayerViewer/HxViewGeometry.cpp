#include "LandweaveMFCUISDK/LayerViewer/HxViewGeometry.h"

#include <algorithm>
#include <cmath>

namespace LandweaveMFCUISDK::LayerViewer
{

namespace
{
bool HasArea(const HxPixelRect& rect)
{
    return rect.Width() > 0 && rect.Height() > 0;
}

bool HasArea(const HxWorldRect& rect)
{
    return rect.right - rect.left > 0.0 && rect.top - rect.bottom > 0.0;
}

/// Whether the closed intervals of the two rectangles meet both ways (touching counts).
bool Meet(const HxWorldRect& a, const HxWorldRect& b)
{
    return a.left <= b.right && b.left <= a.right && a.bottom <= b.top && b.bottom <= a.top;
}

void Join(HxWorldRect& into, const HxWorldRect& other)
{
    into.left = std::min(into.left, other.left);
    into.top = std::max(into.top, other.top);
    into.right = std::max(into.right, other.right);
    into.bottom = std::min(into.bottom, other.bottom);
}

// The bounds a view has without a map.
constexpr double DefaultLowerZoomBound = 0.1;
constexpr double DefaultUpperZoomBound = 100000.0;
// Zoomed in as far as it goes, one cell covers this many pixels; a map without cells is this many
// pixels across its longer side.
constexpr double PixelsPerFinestCell = 256.0;
constexpr double PixelsAcrossMapWithoutCells = 1048576.0;
// Beyond these a map's pixels no longer fit the view's integer pixels, and a pixel no longer has
// room for many distinct coordinates of the map's doubles.
constexpr double PixelsAcrossMapAtMost = 268435456.0;
constexpr double CoordinateDigitsPerPixel = 1.0 / 68719476736.0; // 2^-36
// Zoomed out as far as it goes, the map is this many pixels across its longer side, and its shorter
// side keeps at least this many.
constexpr double PixelsAcrossSmallestMap = 16.0;
constexpr double PixelsAcrossShorterSide = 2.0;

/// How far a pixel of this size is from [lower, upper], as a factor's logarithm; 0 inside.
double DistanceFromBounds(double size, double lower, double upper)
{
    if (!(size > 0.0) || !std::isfinite(size))
        return HUGE_VAL;
    if (size < lower)
        return std::log(lower / size);
    if (size > upper)
        return std::log(size / upper);
    return 0.0;
}
} // namespace

HxViewGeometry::HxViewGeometry(int horizontalThickness, int verticalThickness)
    : m_HorizontalThickness(std::max(0, horizontalThickness)),
      m_VerticalThickness(std::max(0, verticalThickness))
{
    m_Conversion.SetPixel2WorldConv(HxPixelRect{0, 0, 1, 1}, HxWorldRect(0.0, 1.0, 1.0, 0.0));
}

void HxViewGeometry::SetZoomBounds(double lower, double upper)
{
    m_FixedZoomBounds = lower > 0.0 && upper >= lower && std::isfinite(upper);
    if (!m_FixedZoomBounds)
        return;
    m_LowerZoomBound = lower;
    m_UpperZoomBound = upper;
}

void HxViewGeometry::SetMapScale(const HxWorldRect& fullExtent, double cellSize)
{
    m_MapExtent = fullExtent;
    m_MapCellSize = cellSize;
}

double HxViewGeometry::GetLowerZoomBound() const
{
    if (m_FixedZoomBounds)
        return m_LowerZoomBound;
    const double width = m_MapExtent.Width();
    const double height = m_MapExtent.Height();
    const double longer = std::max(width, height);
    if (!(longer > 0.0) || !std::isfinite(longer))
        return DefaultLowerZoomBound;
    double lower = m_MapCellSize > 0.0 && std::isfinite(m_MapCellSize) ? m_MapCellSize / PixelsPerFinestCell
                                                                       : longer / PixelsAcrossMapWithoutCells;
    const double reach = std::max({std::fabs(m_MapExtent.left), std::fabs(m_MapExtent.right),
                                   std::fabs(m_MapExtent.top), std::fabs(m_MapExtent.bottom)});
    lower = std::max({lower, longer / PixelsAcrossMapAtMost, reach * CoordinateDigitsPerPixel});
    // The whole map always fits.
    const HxPixelRect client = GetClientRect();
    if (HasArea(client))
        lower = std::min(lower, std::max(width / client.Width(), height / client.Height()));
    return lower;
}

double HxViewGeometry::GetUpperZoomBound() const
{
    if (m_FixedZoomBounds)
        return m_UpperZoomBound;
    const double width = m_MapExtent.Width();
    const double height = m_MapExtent.Height();
    const double longer = std::max(width, height);
    const double shorter = std::min(width, height);
    if (!(longer > 0.0) || !std::isfinite(longer))
        return DefaultUpperZoomBound;
    double upper = longer / PixelsAcrossSmallestMap;
    if (shorter > 0.0)
        upper = std::min(upper, shorter / PixelsAcrossShorterSide);
    // The whole map always fits.
    const HxPixelRect client = GetClientRect();
    if (HasArea(client))
        upper = std::max(upper, std::max(width / client.Width(), height / client.Height()));
    return upper;
}

void HxViewGeometry::SetWindowSize(int width, int height)
{
    m_WindowWidth = std::max(0, width);
    m_WindowHeight = std::max(0, height);
}

HxPixelRect HxViewGeometry::GetClientRect() const
{
    return HxPixelRect{0, 0, std::max(0, m_WindowWidth - (m_Vertical.shown ? m_VerticalThickness : 0)),
                       std::max(0, m_WindowHeight - (m_Horizontal.shown ? m_HorizontalThickness : 0))};
}

bool HxViewGeometry::OnSize(int width, int height)
{
    SetWindowSize(width, height);
    const HxPixelRect client = GetClientRect();
    if (!m_Conversion.IsInitialized() || client.Width() <= 10 || client.Height() <= 10)
        return false;
    m_Conversion.Resize(client);
    return true;
}

bool HxViewGeometry::AcceptsZoom(const HxWorldRect& world, const HxPixelRect& pixels) const
{
    // A pixel rectangle without size would divide by zero: there is nothing to zoom onto.
    if (!HasArea(pixels))
        return false;
    const double lower = GetLowerZoomBound();
    const double upper = GetUpperZoomBound();
    const double x = world.Width() / pixels.Width();
    const double y = world.Height() / pixels.Height();
    const double distance =
        std::max(DistanceFromBounds(x, lower, upper), DistanceFromBounds(y, lower, upper));
    if (distance == 0.0)
        return true;
    const double now = std::max(DistanceFromBounds(m_Conversion.GetXWorldUnitsPerPixel(), lower, upper),
                                DistanceFromBounds(m_Conversion.GetYWorldUnitsPerPixel(), lower, upper));
    return distance < now;
}

bool HxViewGeometry::Fit(const HxPixelRect& pixels, const HxWorldRect& world)
{
    if (!HasArea(pixels) || !HasArea(world))
        return false;
    m_Conversion.FitWorldRect(pixels, world, HxPixel2WorldCoorConv::FitTopLeft);
    return true;
}

bool HxViewGeometry::Zoom(int mode, int x, int y)
{
    if (mode != ZoomIn && mode != ZoomOut)
        return false;
    const HxPixelRect client = GetClientRect();
    if (x < 0 || y < 0)
    {
        x = (client.left + client.right) / 2;
        y = (client.top + client.bottom) / 2;
    }
    const HxWorldPoint centre = m_Conversion.Pixel2World(HxPixelPoint{x, y});
    const HxWorldRect& world = m_Conversion.GetWorldRect();
    const double factor = 1.0 + static_cast<double>(m_ZoomStep);
    double width = world.Width();
    double height = world.Height();
    if (mode == ZoomIn)
    {
        width /= factor;
        height /= factor;
    }
    else
    {
        width *= factor;
        height *= factor;
    }
    const HxWorldRect candidate(centre.x - width / 2.0, centre.y + height / 2.0, centre.x + width / 2.0,
                                centre.y - height / 2.0);
    if (!AcceptsZoom(candidate, m_Conversion.GetPixelRect()))
        return false;
    return Fit(client, candidate);
}

bool HxViewGeometry::ZoomToFit(const HxWorldRect& fullExtent)
{
    const bool useFitExtent = m_FitExtent.right - m_FitExtent.left > 0.0;
    const HxWorldRect& extent = useFitExtent ? m_FitExtent : fullExtent;
    const bool horizontalNeeded = useFitExtent && fullExtent.Width() > m_FitExtent.Width();
    const bool verticalNeeded = useFitExtent && fullExtent.Height() > m_FitExtent.Height();

    HxPixelRect client = GetClientRect();
    if (m_Horizontal.shown && !horizontalNeeded)
        client.bottom += m_HorizontalThickness;
    else if (!m_Horizontal.shown && horizontalNeeded)
        client.bottom -= m_HorizontalThickness;
    if (m_Vertical.shown && !verticalNeeded)
        client.right += m_VerticalThickness;
    else if (!m_Vertical.shown && verticalNeeded)
        client.right -= m_VerticalThickness;
    return Fit(client, extent);
}

bool HxViewGeometry::ZoomToPixelRect(int left, int top, int right, int bottom)
{
    HxPixelRect pixels{std::min(left, right), std::min(top, bottom), std::max(left, right),
                       std::max(top, bottom)};
    if (!HasArea(pixels))
        return false;
    HxWorldRect world;
    m_Conversion.Pixel2World(pixels, world);
    if (!AcceptsZoom(world, pixels))
        return false;
    return Fit(GetClientRect(), world);
}

bool HxViewGeometry::ZoomToWorldRect(const HxWorldRect& rect)
{
    if (rect.right - rect.left == 0.0 || rect.top - rect.bottom == 0.0)
        return false;
    HxWorldRect world = rect;
    world.NormalizeRect();
    if (!AcceptsZoom(world, m_Conversion.GetPixelRect()))
        return false;
    return Fit(GetClientRect(), world);
}

void HxViewGeometry::KeepInside(const HxWorldRect& full)
{
    const HxPixelRect client = GetClientRect();
    HxWorldPoint v0 = m_Conversion.Pixel2World(HxPixelPoint{0, 0});
    if (full.left > v0.x)
        m_Conversion.MoveWorldRect(HxWorldPoint(full.left - v0.x, 0.0));
    if (v0.y > full.top)
        m_Conversion.MoveWorldRect(HxWorldPoint(0.0, -(v0.y - full.top)));

    v0 = m_Conversion.Pixel2World(HxPixelPoint{0, 0});
    HxWorldPoint v1 = m_Conversion.Pixel2World(HxPixelPoint{client.right, client.bottom});
    if (full.left < v0.x && full.right < v1.x)
        m_Conversion.MoveWorldRect(HxWorldPoint(-std::min(v0.x - full.left, v1.x - full.right), 0.0));
    if (full.top > v0.y && full.bottom > v1.y)
        m_Conversion.MoveWorldRect(HxWorldPoint(0.0, std::min(full.top - v0.y, full.bottom - v1.y)));
}

void HxViewGeometry::SetShown(bool horizontal, bool vertical)
{
    if (horizontal == m_Horizontal.shown && vertical == m_Vertical.shown)
        return;
    m_Horizontal.shown = horizontal;
    m_Vertical.shown = vertical;
    if (!horizontal)
        m_Horizontal = ScrollBar();
    if (!vertical)
        m_Vertical = ScrollBar();
    // The client rectangle changed size; the map keeps its scale and its top-left corner.
    const HxPixelRect client = GetClientRect();
    if (HasArea(client))
        m_Conversion.Resize(client);
}

void HxViewGeometry::UpdateScrollBars(const HxWorldRect& fullExtent)
{
    HxPixelRect extent;
    m_Conversion.World2Pixel(fullExtent, extent);
    const auto horizontalNeeded = [&](bool verticalShown)
    {
        const int width = m_WindowWidth - (verticalShown ? m_VerticalThickness : 0);
        return std::min(0, extent.left) < 0 || std::max(width, extent.right) > width;
    };
    const auto verticalNeeded = [&](bool horizontalShown)
    {
        const int height = m_WindowHeight - (horizontalShown ? m_HorizontalThickness : 0);
        return std::min(0, extent.top) < 0 || std::max(height, extent.bottom) > height;
    };
    // Judged afresh from the whole window, so that bars that a fitted view no longer needs go.
    bool horizontal = horizontalNeeded(false);
    const bool vertical = verticalNeeded(horizontal);
    horizontal = horizontalNeeded(vertical);
    SetShown(horizontal, vertical);

    // The extent's pixels in the conversion as it now is.
    m_Conversion.World2Pixel(fullExtent, extent);
    const HxPixelRect client = GetClientRect();
    const HxPixelRect all{std::min(client.left, extent.left), std::min(client.top, extent.top),
                          std::max(client.right, extent.right), std::max(client.bottom, extent.bottom)};
    if (m_Horizontal.shown)
    {
        m_Horizontal.maximum = all.Width();
        m_Horizontal.page = client.Width();
        m_Horizontal.position = client.left - all.left;
    }
    if (m_Vertical.shown)
    {
        m_Vertical.maximum = all.Height();
        m_Vertical.page = client.Height();
        m_Vertical.position = client.top - all.top;
    }
}

int HxViewGeometry::ScrollPosition(const ScrollBar& bar, int code, int trackPosition)
{
    const int line = static_cast<int>(0.1 * bar.page + 0.5);
    const int page = static_cast<int>(0.9 * bar.page + 0.5);
    int position = bar.position;
    switch (code)
    {
    case LineUp:
        position -= line;
        break;
    case LineDown:
        position += line;
        break;
    case PageUp:
        position -= page;
        break;
    case PageDown:
        position += page;
        break;
    default:
        position = trackPosition;
        break;
    }
    return std::max(0, std::min(position, bar.maximum - bar.page));
}

bool HxViewGeometry::Scroll(bool horizontal, int code, int trackPosition)
{
    if (code == EndScroll)
        return false;
    ScrollBar& bar = horizontal ? m_Horizontal : m_Vertical;
    if (!bar.shown)
        return false;
    const int old = bar.position;
    bar.position = ScrollPosition(bar, code, trackPosition);
    if (horizontal)
        m_Conversion.MoveWorldRect(
            HxWorldPoint((bar.position - old) * m_Conversion.GetXWorldUnitsPerPixel(), 0.0));
    else
        m_Conversion.MoveWorldRect(
            HxWorldPoint(0.0, (old - bar.position) * m_Conversion.GetYWorldUnitsPerPixel()));
    return true;
}

void HxViewGeometry::Pan(int fromX, int fromY, int toX, int toY)
{
    m_Conversion.MoveWorldRect(HxWorldPoint((fromX - toX) * m_Conversion.GetXWorldUnitsPerPixel(),
                                            -(fromY - toY) * m_Conversion.GetYWorldUnitsPerPixel()));
}

HxWorldRect HxViewGeometry::GetClientWorldRect() const
{
    if (!m_Conversion.IsInitialized())
        return HxWorldRect();
    HxWorldRect world;
    m_Conversion.Pixel2World(GetClientRect(), world);
    return world;
}

std::vector<HxWorldRect> HxViewGeometry::MergeAreas(std::vector<HxWorldRect> areas)
{
    while (areas.size() >= 2)
    {
        std::vector<HxWorldRect> merged;
        for (const HxWorldRect& area : areas)
        {
            auto into = std::find_if(merged.begin(), merged.end(),
                                     [&area](const HxWorldRect& other) { return Meet(other, area); });
            if (into != merged.end())
                Join(*into, area);
            else
                merged.push_back(area);
        }
        if (merged.size() == areas.size())
            break;
        areas.swap(merged);
    }
    return areas;
}

HxPixel2WorldCoorConv HxViewGeometry::AreaConversion(const HxWorldRect& area) const
{
    HxPixelRect pixels;
    m_Conversion.World2Pixel(area, pixels);
    pixels.left -= 1;
    pixels.top -= 1;
    pixels.right += 1;
    pixels.bottom += 1;
    HxWorldRect world;
    m_Conversion.Pixel2World(pixels, world);
    HxPixel2WorldCoorConv conversion;
    conversion.SetPixel2WorldConv(pixels, world);
    return conversion;
}

} // namespace LandweaveMFCUISDK::LayerViewer
