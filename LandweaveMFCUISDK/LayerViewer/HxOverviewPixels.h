#pragma once

#include "LandweaveLib/HxGeometry.h"
#include "LandweaveMFCUISDK/LayerViewer/HxCanvas.h"
#include "LandweaveMFCUISDK/LayerViewer/HxDrawingSurface.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

// Drawing straight into the pixels of an overview's image (`HxDrawingPurpose::Overview`), where a
// network's thousands of links and nodes make one canvas operation each too slow. The shapes are
// those of the canvas (solid pens, mitred corners, the canvas's ellipse) and a pixel is set when its
// centre lies inside the shape, as the canvas does without antialiasing. Pixels may come out
// otherwise only at a segment's ends, which are cut square to the segment's main axis instead of to
// the segment, and where a centre lies within a rounding error of an edge; ellipses are the
// canvas's own pixels. Callers bracket the writes with the surface's `BeginPixelAccess` and
// `EndPixelAccess`.

namespace HxOverviewPixels
{
struct Point
{
    double x;
    double y;
};

/// The first pixel whose centre lies at or after `edge`, as a pixel index; the library's `ceil` is
/// a call, and this runs several times for every segment.
inline int FirstCentreAtOrAfter(double edge)
{
    const double v = std::clamp(edge - 0.5, -1e9, 1e9);
    const int i = static_cast<int>(v);
    return i + (static_cast<double>(i) < v ? 1 : 0);
}

/// Sets, in `pixel` (0x00RRGGBB), the pixels whose centres lie inside the convex polygon
/// `points[0 .. count)` (at most 4 points), left and top edges inclusive, clipped to the surface.
inline void FillConvex(HxDrawingSurface& surface, const Point* points, int count, uint32_t pixel)
{
    // Each edge that is not horizontal as its rows [low, high) and its x at y = 0 and slope.
    struct Edge
    {
        double low;
        double high;
        double x0;
        double slope;
    };
    Edge edges[4];
    int edgeCount = 0;
    double top = points[0].y;
    double bottom = points[0].y;
    for (int i = 0; i < count; ++i)
    {
        const Point& a = points[i];
        const Point& b = points[(i + 1) % count];
        top = std::min(top, a.y);
        bottom = std::max(bottom, a.y);
        if (a.y == b.y)
            continue;
        const double slope = (b.x - a.x) / (b.y - a.y);
        edges[edgeCount++] = Edge{std::min(a.y, b.y), std::max(a.y, b.y), a.x - a.y * slope, slope};
    }
    const int firstRow = std::max(0, FirstCentreAtOrAfter(top));
    const int endRow = std::min(surface.GetHeight(), FirstCentreAtOrAfter(bottom));
    for (int row = firstRow; row < endRow; ++row)
    {
        const double y = row + 0.5;
        double left = 0.0;
        double right = 0.0;
        bool crossed = false;
        for (int i = 0; i < edgeCount; ++i)
        {
            const Edge& edge = edges[i];
            if (!(edge.low <= y && y < edge.high))
                continue;
            const double x = edge.x0 + y * edge.slope;
            left = crossed ? std::min(left, x) : x;
            right = crossed ? std::max(right, x) : x;
            crossed = true;
        }
        if (!crossed)
            continue;
        const int first = std::max(0, FirstCentreAtOrAfter(left));
        const int end = std::min(surface.GetWidth(), FirstCentreAtOrAfter(right));
        if (first >= end)
            continue;
        std::fill(surface.Row(row) + first, surface.Row(row) + end, pixel);
    }
}

/// Sets the pixels whose centres lie inside the band of half width `half` along the segment from
/// `a` to `b`, cut square to the segment's main axis at `a` (inclusive) and `b` (exclusive): one
/// run of pixels across the band at each column (or row, for a steep segment). The cut differs from
/// a butt end square to the segment only in a triangle of the half width's size. The run's edges
/// step in fixed point of 1/65536 pixel, which over the longest segment an image holds strays less
/// than a hundredth of a pixel from the band's edges.
inline void FillBand(HxDrawingSurface& surface, Point a, Point b, double half, uint32_t pixel)
{
    const bool steep = std::abs(b.y - a.y) > std::abs(b.x - a.x);
    if (steep)
    {
        std::swap(a.x, a.y);
        std::swap(b.x, b.y);
    }
    // Now along x, the main axis; across y.
    if (a.x == b.x)
        return;
    if (b.x < a.x)
        std::swap(a, b);
    const int mainSize = steep ? surface.GetHeight() : surface.GetWidth();
    const int acrossSize = steep ? surface.GetWidth() : surface.GetHeight();
    const int first = std::max(0, FirstCentreAtOrAfter(a.x));
    const int end = std::min(mainSize, FirstCentreAtOrAfter(b.x));
    if (first >= end)
        return;
    const double slope = (b.y - a.y) / (b.x - a.x);
    const double across = half * std::sqrt(1.0 + slope * slope);
    const double centre = a.y + (first + 0.5 - a.x) * slope;
    constexpr double one = 65536.0;
    constexpr int64_t below = 65535;
    // The first run's edges less half a pixel: a run covers the pixels from ceil(low) to before ceil(high).
    const double limit = 1e12;
    auto low = static_cast<int64_t>(std::clamp((centre - across - 0.5) * one, -limit, limit));
    auto high = static_cast<int64_t>(std::clamp((centre + across - 0.5) * one, -limit, limit));
    const auto step = static_cast<int64_t>(slope * one);
    for (int at = first; at < end; ++at, low += step, high += step)
    {
        const int from = static_cast<int>(std::max<int64_t>(0, (low + below) >> 16));
        const int to = static_cast<int>(std::min<int64_t>(acrossSize, (high + below) >> 16));
        if (steep)
        {
            if (from < to)
                std::fill(surface.Row(at) + from, surface.Row(at) + to, pixel);
        }
        else
        {
            for (int row = from; row < to; ++row)
                surface.Row(row)[at] = pixel;
        }
    }
}

/// The canvas's `Polyline` with a solid pen of `width` (at least 1) in `pixel` (0x00RRGGBB): each
/// segment a band of the pen's width, mitred at the corners (bevelled where the mitre would be
/// longer than ten pen widths, Cairo's default limit). A polyline whose points all fall in
/// one pixel, which the canvas would not show, sets that pixel, so that every link stays visible.
inline void StrokePolyline(HxDrawingSurface& surface, const std::vector<HxPixelPoint>& points, int width,
                           uint32_t pixel)
{
    if (points.empty())
        return;
    width = std::max(width, 1);
    const double offset = (width % 2 == 1) ? 0.5 : 0.0;
    const double half = width / 2.0;
    bool drawn = false;
    bool hasPrevious = false;
    Point previousDirection{0.0, 0.0};
    for (std::size_t i = 1; i < points.size(); ++i)
    {
        const Point a{points[i - 1].x + offset, points[i - 1].y + offset};
        const Point b{points[i].x + offset, points[i].y + offset};
        const double dx = b.x - a.x;
        const double dy = b.y - a.y;
        const double length = std::sqrt(dx * dx + dy * dy);
        if (length == 0.0)
            continue;
        const Point d{dx / length, dy / length};
        FillBand(surface, a, b, half, pixel);
        if (hasPrevious)
        {
            // The corner at `a` on the outer side of the turn.
            const double cross = previousDirection.x * d.y - previousDirection.y * d.x;
            const double dot = previousDirection.x * d.x + previousDirection.y * d.y;
            if (cross != 0.0)
            {
                const double side = cross > 0.0 ? -1.0 : 1.0;
                const Point n1{-previousDirection.y * half * side, previousDirection.x * half * side};
                const Point n2{-d.y * half * side, d.x * half * side};
                const Point c1{a.x + n1.x, a.y + n1.y};
                const Point c2{a.x + n2.x, a.y + n2.y};
                if (2.0 <= 100.0 * (1.0 + dot))
                {
                    const Point tip{a.x + (n1.x + n2.x) / (1.0 + dot), a.y + (n1.y + n2.y) / (1.0 + dot)};
                    const Point mitre[4] = {a, c1, tip, c2};
                    FillConvex(surface, mitre, 4, pixel);
                }
                else
                {
                    const Point bevel[3] = {a, c1, c2};
                    FillConvex(surface, bevel, 3, pixel);
                }
            }
        }
        previousDirection = d;
        hasPrevious = true;
        drawn = true;
    }
    if (!drawn)
    {
        const HxPixelPoint& p = points.front();
        if (p.x >= 0 && p.y >= 0 && p.x < surface.GetWidth() && p.y < surface.GetHeight())
            surface.SetPixel(p.x, p.y, pixel);
    }
}

/// The pixels of the canvas's `Ellipse` in a rectangle of a given size with a solid pen of width 1,
/// drawn once by the canvas and then copied to every rectangle of that size: the canvas's ellipse
/// shifted by whole pixels covers the same pixels.
class EllipseStamps
{
public:
    /// The largest width and height of an ellipse copied; a larger one is left to the canvas.
    static constexpr int MaxSize = 64;

    /// Whether the ellipse in `rect` is copied rather than left to the canvas.
    static bool Fits(const HxPixelRect& rect) { return rect.Width() <= MaxSize && rect.Height() <= MaxSize; }

    /// Sets the pixels of the ellipse in `rect`, which `Fits`: inside in `fill`, its outline in
    /// `outline` (0x00RRGGBB each), clipped to the surface.
    void Draw(HxDrawingSurface& surface, const HxPixelRect& rect, uint32_t fill, uint32_t outline)
    {
        const int width = rect.Width();
        const int height = rect.Height();
        if (width <= 0 || height <= 0 || !Fits(rect))
            return;
        const std::vector<unsigned char>& mask = Mask(width, height);
        const int firstRow = std::max(0, -rect.top);
        const int endRow = std::min(height, surface.GetHeight() - rect.top);
        const int firstCol = std::max(0, -rect.left);
        const int endCol = std::min(width, surface.GetWidth() - rect.left);
        for (int row = firstRow; row < endRow; ++row)
        {
            uint32_t* target = surface.Row(rect.top + row) + rect.left;
            const unsigned char* source = mask.data() + static_cast<std::size_t>(row) * width;
            for (int col = firstCol; col < endCol; ++col)
            {
                if (source[col] == Brush)
                    target[col] = fill;
                else if (source[col] == Pen)
                    target[col] = outline;
            }
        }
    }

private:
    static constexpr unsigned char Brush = 1;
    static constexpr unsigned char Pen = 2;

    const std::vector<unsigned char>& Mask(int width, int height)
    {
        const auto found = m_Masks.find({width, height});
        if (found != m_Masks.end())
            return found->second;
        // Told apart by colour: white around, blue inside, green outline.
        constexpr uint32_t brushColour = 0x00FF0000u;
        constexpr uint32_t penColour = 0x0000FF00u;
        constexpr int margin = 2;
        HxDrawingSurface scratch(width + 2 * margin, height + 2 * margin);
        {
            HxCanvas canvas(scratch);
            canvas.SetPen(HxPenSolid, 1, penColour);
            canvas.SetBrush(brushColour);
            canvas.Ellipse(HxPixelRect{margin, margin, margin + width, margin + height});
        }
        scratch.BeginPixelAccess();
        std::vector<unsigned char> mask(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                                        0);
        for (int row = 0; row < height; ++row)
            for (int col = 0; col < width; ++col)
            {
                const uint32_t colour = scratch.GetColour(margin + col, margin + row);
                mask[static_cast<std::size_t>(row) * width + col] =
                    colour == brushColour ? Brush : (colour == penColour ? Pen : 0);
            }
        return m_Masks.emplace(std::make_pair(width, height), std::move(mask)).first->second;
    }

    std::map<std::pair<int, int>, std::vector<unsigned char>> m_Masks;
};
} // namespace HxOverviewPixels
