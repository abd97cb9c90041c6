// Conversions between window pixels, world coordinates and raster cells.

#include "LandweaveLib/HxCoordConv.h"

#include "LandweaveLib/HxException.h"

#include <cmath>
#include <limits>

namespace
{
// Both ends of the range are exact in a double, so the comparisons in `Truncate` involve no
// rounding.
constexpr double kInt32Min = std::numeric_limits<int32_t>::min();
constexpr double kInt32Max = std::numeric_limits<int32_t>::max();

/// `value` truncated toward zero; beyond the range the nearest end, NaN gives `nan`.
int32_t Truncate(double value, int32_t nan)
{
    if (std::isnan(value))
        return nan;
    // The ends are tested before the cast because converting a double outside the range of
    // `int32_t` is undefined behaviour.
    if (value <= kInt32Min)
        return std::numeric_limits<int32_t>::min();
    if (value >= kInt32Max)
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

// A position that is not a number becomes pixel 0.
int32_t PixelOf(double value)
{
    return Truncate(value, 0);
}

// A position that is not a number becomes -1, which no row or column counted from 0 can be.
int32_t CellOf(double value)
{
    return Truncate(value, -1);
}

/// Width and height of a pixel rectangle, without overflow for any members.
double PixelWidth(const HxPixelRect& rect)
{
    // The subtraction is done in 64 bits: from -2147483648 to 2147483647 the width is 4294967295,
    // which an `int32_t` cannot hold.
    return static_cast<double>(static_cast<int64_t>(rect.right) - rect.left);
}

double PixelHeight(const HxPixelRect& rect)
{
    return static_cast<double>(static_cast<int64_t>(rect.bottom) - rect.top);
}

// Pixel rows grow downwards, so a rectangle with an area has `top` below `bottom` in value. One of
// zero width or height counts as empty.
bool IsEmpty(const HxPixelRect& rect)
{
    return rect.left >= rect.right || rect.top >= rect.bottom;
}

/// Also true when a member is NaN.
bool IsEmpty(const HxWorldRect& rect)
{
    // World y grows upwards, so here `bottom` must be the smaller. The comparisons are negated
    // because any comparison with NaN is false; `left >= right` would let NaN through.
    return !(rect.left < rect.right) || !(rect.bottom < rect.top);
}
} // namespace

// --- HxPixel2WorldCoorConv -----------------------------------------------------------------------

void HxPixel2WorldCoorConv::ComputeScales()
{
    // The callers have refused empty rectangles, so no division here is by zero. A view 200 pixels
    // wide over 1000 world units gets 0.2 pixels per unit and 5 units per pixel. Both directions
    // are stored, and they have to be renewed together.
    const double pixelWidth = PixelWidth(m_PixelRect);
    const double pixelHeight = PixelHeight(m_PixelRect);
    const double worldWidth = m_WorldRect.right - m_WorldRect.left;
    const double worldHeight = m_WorldRect.top - m_WorldRect.bottom;
    m_XPixelsPerWorldUnit = pixelWidth / worldWidth;
    m_YPixelsPerWorldUnit = pixelHeight / worldHeight;
    m_XWorldUnitsPerPixel = worldWidth / pixelWidth;
    m_YWorldUnitsPerPixel = worldHeight / pixelHeight;
}

// Both rectangles are checked before a member changes, so an exception leaves the former
// conversion in force.
void HxPixel2WorldCoorConv::SetPixel2WorldConv(const HxPixelRect& pixelRect, const HxWorldRect& worldRect)
{
    if (IsEmpty(pixelRect))
        throw HxTextException("SetPixel2WorldConv: empty pixelRect not allowed");
    if (IsEmpty(worldRect))
        throw HxTextException("SetPixel2WorldConv: empty worldRect not allowed");
    m_PixelRect = pixelRect;
    m_WorldRect = worldRect;
    m_PixelRectSet = true;
    m_WorldRectSet = true;
    ComputeScales();
}

// The two rectangles may be set in either order: the first call only stores its rectangle, and the
// scales are computed once both are known.
void HxPixel2WorldCoorConv::SetPixelRect(const HxPixelRect& pixelRect)
{
    if (IsEmpty(pixelRect))
        throw HxTextException("SetPixelRect: empty pixelRect not allowed");
    m_PixelRect = pixelRect;
    m_PixelRectSet = true;
    if (m_WorldRectSet)
        ComputeScales();
}

void HxPixel2WorldCoorConv::SetWorldRect(const HxWorldRect& worldRect)
{
    if (IsEmpty(worldRect))
        throw HxTextException("SetPixel2WorldConv: empty worldRect not allowed");
    m_WorldRect = worldRect;
    m_WorldRectSet = true;
    if (m_PixelRectSet)
        ComputeScales();
}

void HxPixel2WorldCoorConv::GetPixel2WorldConv(HxPixelRect& pixelRect, HxWorldRect& worldRect) const
{
    pixelRect = m_PixelRect;
    worldRect = m_WorldRect;
}

// Shows the whole of `worldRect` at one scale for both axes, by taking the larger of the two units
// per pixel and widening the world rectangle along the other axis. `position` says where the spare
// room goes. For 200 by 100 pixels and a world of 0 to 100 both ways, `ux` is 0.5 and `uy` is 1:
// the right edge moves to 200, `extra` is 100, and `FitCentre` shifts by -50, so that the view
// spans -50 to 150.
void HxPixel2WorldCoorConv::FitWorldRect(const HxPixelRect& pixelRect, const HxWorldRect& worldRect,
                                         HxFitPosition position)
{
    if (IsEmpty(pixelRect))
        throw HxTextException("FitWorldRect: empty newPixelRect not allowed");
    if (IsEmpty(worldRect))
        throw HxTextException("FitWorldRect: empty worldRect not allowed");
    const double pixelWidth = PixelWidth(pixelRect);
    const double pixelHeight = PixelHeight(pixelRect);
    // The world units per pixel that the rectangle needs each way.
    const double ux = (worldRect.right - worldRect.left) / pixelWidth;
    const double uy = (worldRect.top - worldRect.bottom) / pixelHeight;
    HxWorldRect fitted = worldRect;
    HxWorldPoint shift;
    if (uy > ux)
    {
        // Relatively taller: the view shows more world to the right, by `extra`.
        fitted.right = worldRect.left + pixelWidth * uy;
        const double extra = fitted.right - worldRect.right;
        if (position == FitCentre)
            shift.x = -extra / 2;
        else if (position == FitBottomRight)
            shift.x = -extra;
    }
    else
    {
        // Relatively wider (or the same shape): the view shows more world below, by `extra`.
        fitted.bottom = worldRect.top - pixelHeight * ux;
        // With 200 by 100 pixels, a world 200 wide and y from 0 to 50, `ux` is 1 and the bottom
        // moves to -50. `extra` is then 50, and centring shifts up by 25, to a view from -25 to
        // 75.
        const double extra = worldRect.bottom - fitted.bottom;
        if (position == FitCentre)
            shift.y = extra / 2;
        else if (position == FitBottomRight)
            shift.y = extra;
    }
    // A rectangle of infinite size has no fitted shape.
    if (IsEmpty(fitted))
        throw HxTextException("FitWorldRect: empty worldRect not allowed");
    // The scales come from the fitted size. The shift that follows changes no size, so they stay
    // right.
    SetPixel2WorldConv(pixelRect, fitted);
    MoveWorldRect(shift);
}

// Keeps the scale, and with it the world point under each pixel, and lets the view show more or
// less world. At 2 units per pixel, widening 100 pixels to 150 turns a world of 0 to 200 into 0 to
// 300. The scales are not recomputed, because world and pixel sizes change in the same proportion.
void HxPixel2WorldCoorConv::Resize(const HxPixelRect& newPixelRect)
{
    const HxWorldRect& w = m_WorldRect;
    const HxPixelRect& p = m_PixelRect;
    // `w` and `p` refer to the members themselves, so the four edges must be finished before
    // either member is assigned.
    const HxWorldRect resized(
        w.left + (static_cast<double>(newPixelRect.left) - p.left) * m_XWorldUnitsPerPixel,
        w.top - (static_cast<double>(newPixelRect.top) - p.top) * m_YWorldUnitsPerPixel,
        w.left + (static_cast<double>(newPixelRect.right) - p.left) * m_XWorldUnitsPerPixel,
        w.top - (static_cast<double>(newPixelRect.bottom) - p.top) * m_YWorldUnitsPerPixel);
    m_WorldRect = resized;
    m_PixelRect = newPixelRect;
}

// Opposite edges move by the same amount, so the scales need no update.
void HxPixel2WorldCoorConv::MoveWorldRect(const HxWorldPoint& offset)
{
    m_WorldRect.left += offset.x;
    m_WorldRect.right += offset.x;
    m_WorldRect.top += offset.y;
    m_WorldRect.bottom += offset.y;
}

// Gives the world position of the pixel's upper left corner: the pixel at `left`, `top` maps
// exactly to the world's left and top edges. y is subtracted because pixel rows run down while
// world y runs up.
void HxPixel2WorldCoorConv::Pixel2World(int32_t px, int32_t py, double& x, double& y) const
{
    x = m_WorldRect.left + (static_cast<double>(px) - m_PixelRect.left) * m_XWorldUnitsPerPixel;
    y = m_WorldRect.top - (static_cast<double>(py) - m_PixelRect.top) * m_YWorldUnitsPerPixel;
}

HxWorldPoint HxPixel2WorldCoorConv::Pixel2World(const HxPixelPoint& pixel) const
{
    HxWorldPoint world;
    Pixel2World(pixel.x, pixel.y, world.x, world.y);
    return world;
}

void HxPixel2WorldCoorConv::Pixel2World(const HxPixelPoint& pixel, HxWorldPoint& world) const
{
    Pixel2World(pixel.x, pixel.y, world.x, world.y);
}

void HxPixel2WorldCoorConv::Pixel2World(const HxPixelRect& pixels, HxWorldRect& world) const
{
    Pixel2World(pixels.left, pixels.top, world.left, world.top);
    Pixel2World(pixels.right, pixels.bottom, world.right, world.bottom);
}

// The inverse of `Pixel2World`, with the fraction of a pixel dropped. At 0.2 pixels per unit and
// both left edges at 0, x = 23 gives 4.6 and so pixel 4. Results beyond the `int32_t` range stop
// at its ends.
void HxPixel2WorldCoorConv::World2Pixel(double x, double y, int32_t& px, int32_t& py) const
{
    px = PixelOf((x - m_WorldRect.left) * m_XPixelsPerWorldUnit + m_PixelRect.left);
    py = PixelOf((m_WorldRect.top - y) * m_YPixelsPerWorldUnit + m_PixelRect.top);
}

HxPixelPoint HxPixel2WorldCoorConv::World2Pixel(const HxWorldPoint& world) const
{
    HxPixelPoint pixel;
    World2Pixel(world.x, world.y, pixel.x, pixel.y);
    return pixel;
}

void HxPixel2WorldCoorConv::World2Pixel(const HxWorldPoint& world, HxPixelPoint& pixel) const
{
    World2Pixel(world.x, world.y, pixel.x, pixel.y);
}

void HxPixel2WorldCoorConv::World2Pixel(const HxWorldRect& world, HxPixelRect& pixels) const
{
    World2Pixel(world.left, world.top, pixels.left, pixels.top);
    World2Pixel(world.right, world.bottom, pixels.right, pixels.bottom);
}

// A distance has no origin, and y keeps its sign: a positive y stays positive although it points
// down on the screen.
HxWorldPoint HxPixel2WorldCoorConv::ScreenDistance2WorldDistance(const HxPixelPoint& distance) const
{
    return HxWorldPoint(distance.x * m_XWorldUnitsPerPixel, distance.y * m_YWorldUnitsPerPixel);
}

double HxPixel2WorldCoorConv::ScreenDistance2WorldDistance(int32_t pixels, bool horizontal) const
{
    return pixels * (horizontal ? m_XWorldUnitsPerPixel : m_YWorldUnitsPerPixel);
}

// This overload goes the other way, from world units to pixels, with the rounding of
// `WorldDistance2ScreenDistance`.
HxPixelPoint HxPixel2WorldCoorConv::ScreenDistance2WorldDistance(const HxWorldPoint& distance) const
{
    HxPixelPoint pixels;
    pixels.x = WorldDistance2ScreenDistance(distance.x, true);
    pixels.y = WorldDistance2ScreenDistance(distance.y, false);
    return pixels;
}

int32_t HxPixel2WorldCoorConv::WorldDistance2ScreenDistance(double distance, bool horizontal) const
{
    // Adding 0.5 before the truncation rounds a distance of zero or more to the nearest pixel: at
    // 0.2 pixels per unit, 12 units give 2.9 and so 2, while 13 give 3.1 and so 3.
    return PixelOf(distance * (horizontal ? m_XPixelsPerWorldUnit : m_YPixelsPerWorldUnit) + 0.5);
}

// --- HxWorld2RowColCoorConv ----------------------------------------------------------------------

void HxWorld2RowColCoorConv::SetXllYllCellSizeNRows(double xll, double yll, double cellSize, int32_t nRows)
{
    m_Xll = xll;
    m_Yll = yll;
    m_CellSize = cellSize;
    m_NRows = nRows;
}

void HxWorld2RowColCoorConv::GetXllYllCellSizeNRows(double& xll, double& yll, double& cellSize,
                                                    int32_t& nRows) const
{
    xll = m_Xll;
    yll = m_Yll;
    cellSize = m_CellSize;
    nRows = m_NRows;
}

// Finds the cell that holds the point. Rows count from the top although the origin is the lower
// left corner, hence the subtraction from `m_NRows`. With the origin at 0, 0, cells of 10 and 5
// rows, the point (25, 42) gives column 2 and 5 - 4.2 = 0.8, so row 0.
void HxWorld2RowColCoorConv::World2RowCol(const HxWorldPoint& point, HxRowCol& cell) const
{
    cell.col = CellOf((point.x - m_Xll) / m_CellSize);
    cell.row = CellOf(m_NRows - (point.y - m_Yll) / m_CellSize);
}

HxRowCol HxWorld2RowColCoorConv::World2RowCol(const HxWorldPoint& point) const
{
    HxRowCol cell;
    World2RowCol(point, cell);
    return cell;
}

void HxWorld2RowColCoorConv::World2RowColRound(const HxWorldPoint& point, HxRowCol& cell) const
{
    cell.col = CellOf((point.x - m_Xll) / m_CellSize + 0.5);
    // Whole numbers subtract exactly in doubles, and an infinite line stays infinite.
    const double line = (point.y - m_Yll) / m_CellSize + 0.5;
    cell.row = CellOf(m_NRows - std::trunc(line));
}

// The right and bottom results are the cells holding that corner. With cells of 10 from origin 0,
// a right edge of exactly 30 gives column 3, the one that starts there.
void HxWorld2RowColCoorConv::World2RowCol(const HxWorldRect& rect, HxPixelRect& cells) const
{
    HxRowCol topLeft, bottomRight;
    World2RowCol(HxWorldPoint(rect.left, rect.top), topLeft);
    World2RowCol(HxWorldPoint(rect.right, rect.bottom), bottomRight);
    cells.left = topLeft.col;
    cells.top = topLeft.row;
    cells.right = bottomRight.col;
    cells.bottom = bottomRight.row;
}

HxPixelRect HxWorld2RowColCoorConv::World2RowCol(const HxWorldRect& rect) const
{
    HxPixelRect cells;
    World2RowCol(rect, cells);
    return cells;
}

// Snaps the edges to grid lines, so `right - left` is a number of columns: edges near 0 and 30
// with cells of 10 give 0 and 3, three columns.
void HxWorld2RowColCoorConv::World2RowColRound(const HxWorldRect& rect, HxPixelRect& cells) const
{
    HxRowCol topLeft, bottomRight;
    World2RowColRound(HxWorldPoint(rect.left, rect.top), topLeft);
    World2RowColRound(HxWorldPoint(rect.right, rect.bottom), bottomRight);
    cells.left = topLeft.col;
    cells.top = topLeft.row;
    cells.right = bottomRight.col;
    cells.bottom = bottomRight.row;
}

// Gives the upper left corner of the cell: with cells of 10, origin 0, 0 and 5 rows, row 0 and
// column 2 map to (20, 50). The arithmetic is in doubles, so large indexes do not overflow.
void HxWorld2RowColCoorConv::RowCol2World(const HxRowCol& cell, HxWorldPoint& point) const
{
    point.x = m_Xll + static_cast<double>(cell.col) * m_CellSize;
    point.y = m_Yll + (static_cast<double>(m_NRows) - cell.row) * m_CellSize;
}

HxWorldPoint HxWorld2RowColCoorConv::RowCol2World(const HxRowCol& cell) const
{
    HxWorldPoint point;
    RowCol2World(cell, point);
    return point;
}

HxWorldRect HxWorld2RowColCoorConv::RowCol2World(const HxRowCol& first, const HxRowCol& second) const
{
    const HxWorldPoint a = RowCol2World(first);
    const HxWorldPoint b = RowCol2World(second);
    return HxWorldRect(a.x, b.y, b.x, a.y);
}
