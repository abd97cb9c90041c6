/*
 * Checks two converters, one between screen pixels and world coordinates, the other between world
 * coordinates and the rows and columns of a grid. World y grows upwards while pixel y and rows
 * grow downwards, so both measure y from the top edge. The pixel converter derives its scales from
 * a pixel rectangle and a world rectangle, which the tests set, fit, resize and move; the grid
 * converter works from the lower left corner, the cell size and the row count. Values out of range
 * and NaN must still give defined integers, and a refused rectangle must leave the previous state
 * in place.
 */
#include "LandweaveLib/HxCoordConv.h"
#include "LandweaveLib/HxException.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

namespace HxCoordConvTests
{

namespace
{
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
// The ends of the int32_t range are the expected answers for results too large to represent.
// Casting such a double, or NaN, straight to int32_t is undefined behaviour in C++, so the
// converters have to clamp before they cast.
const int32_t kMax = std::numeric_limits<int32_t>::max();
const int32_t kMin = std::numeric_limits<int32_t>::min();

// Takes the edges in the same order as HxWorldRect's constructor, so pixel and world rectangles
// can be compared side by side in the tests.
HxPixelRect Pixels(int left, int top, int right, int bottom)
{
    HxPixelRect rect;
    rect.left = left;
    rect.top = top;
    rect.right = right;
    rect.bottom = bottom;
    return rect;
}

HxPixelPoint Pixel(int x, int y)
{
    HxPixelPoint point;
    point.x = x;
    point.y = y;
    return point;
}

// Allows for rounding: EXPECT_DOUBLE_EQ accepts a difference of up to 4 units in the last place,
// and NaN on either side fails. The text in `what` tells which table row went wrong.
void ExpectWorldRect(const HxWorldRect& expected, const HxWorldRect& actual, const std::string& what)
{
    EXPECT_DOUBLE_EQ(expected.left, actual.left) << what;
    EXPECT_DOUBLE_EQ(expected.top, actual.top) << what;
    EXPECT_DOUBLE_EQ(expected.right, actual.right) << what;
    EXPECT_DOUBLE_EQ(expected.bottom, actual.bottom) << what;
}

/// Everything a caller can observe of a converter.
void ExpectSameState(const HxPixel2WorldCoorConv& expected, const HxPixel2WorldCoorConv& actual)
{
    // The comparisons of the scales are exact, without the tolerance of ExpectWorldRect, because a
    // copy or a refused call must not change even the last bit. A NaN scale would differ from
    // itself here, so the states compared must have ordinary scales.
    EXPECT_EQ(expected.GetPixelRect(), actual.GetPixelRect());
    EXPECT_TRUE(expected.GetWorldRect() == actual.GetWorldRect());
    EXPECT_EQ(expected.IsInitialized(), actual.IsInitialized());
    EXPECT_EQ(expected.GetXPixelsPerWorldUnit(), actual.GetXPixelsPerWorldUnit());
    EXPECT_EQ(expected.GetYPixelsPerWorldUnit(), actual.GetYPixelsPerWorldUnit());
    EXPECT_EQ(expected.GetXWorldUnitsPerPixel(), actual.GetXWorldUnitsPerPixel());
    EXPECT_EQ(expected.GetYWorldUnitsPerPixel(), actual.GetYWorldUnitsPerPixel());
}
} // namespace

// The fitted scale is the larger of the two ratios of world size to pixel size, so that the whole
// rectangle stays visible. For a world of 100 x 100 these are 100 / 100 = 1 and 100 / 50 = 2; the
// scale is 2 and the view covers 200 x 100. For 400 x 100 they are 4 and 2; the view covers 400 x
// 200.
TEST(HxPixel2WorldCoorConv, FitWorldRectPlacesTheRectangleAsAsked)
{
    // Rectangles as (left, top, right, bottom); the view is 100 x 50 pixels.
    struct Case
    {
        HxWorldRect world;
        HxPixel2WorldCoorConv::HxFitPosition position;
        HxWorldRect expected;
        // One number serves both axes, since a fitted view has the same scale in x and y.
        double unitsPerPixel;
    };
    using Conv = HxPixel2WorldCoorConv;
    // The position decides how much of the spare room goes to the left or above: none, half or all
    // of it. With 200 - 100 = 100 units of spare width the left edge becomes 0, -50 or -100; with
    // 100 units of spare height the top edge becomes 100, 150 or 200.
    const Case cases[] = {
        // Relatively taller than the view: more world to the right, shifted to the left.
        {{0, 100, 100, 0}, Conv::FitTopLeft, {0, 100, 200, 0}, 2},
        {{0, 100, 100, 0}, Conv::FitCentre, {-50, 100, 150, 0}, 2},
        {{0, 100, 100, 0}, Conv::FitBottomRight, {-100, 100, 100, 0}, 2},
        // Relatively wider: more world below, shifted upwards.
        {{0, 100, 400, 0}, Conv::FitTopLeft, {0, 100, 400, -100}, 4},
        {{0, 100, 400, 0}, Conv::FitCentre, {0, 150, 400, -50}, 4},
        {{0, 100, 400, 0}, Conv::FitBottomRight, {0, 200, 400, 0}, 4},
        // Exactly the view's shape: unchanged wherever it is put.
        {{10, 60, 210, -40}, Conv::FitTopLeft, {10, 60, 210, -40}, 2},
        {{10, 60, 210, -40}, Conv::FitCentre, {10, 60, 210, -40}, 2},
        {{10, 60, 210, -40}, Conv::FitBottomRight, {10, 60, 210, -40}, 2},
        // An unknown position adds no shift.
        {{0, 100, 100, 0}, static_cast<Conv::HxFitPosition>(7), {0, 100, 200, 0}, 2},
    };
    for (const Case& c : cases)
    {
        // A new converter for each row keeps the result of one fit from hiding a fault in the
        // next.
        HxPixel2WorldCoorConv conv;
        conv.FitWorldRect(Pixels(0, 0, 100, 50), c.world, c.position);
        const std::string what = "world right " + std::to_string(c.world.right) + ", position " +
                                 std::to_string(static_cast<int>(c.position));
        ExpectWorldRect(c.expected, conv.GetWorldRect(), what);
        EXPECT_EQ(Pixels(0, 0, 100, 50), conv.GetPixelRect()) << what;
        EXPECT_TRUE(conv.IsInitialized()) << what;
        EXPECT_DOUBLE_EQ(c.unitsPerPixel, conv.GetXWorldUnitsPerPixel()) << what;
        EXPECT_DOUBLE_EQ(c.unitsPerPixel, conv.GetYWorldUnitsPerPixel()) << what;
        // The two kinds of scale are reciprocals and must be updated together: 2 units per pixel
        // is 0.5 pixels per unit.
        EXPECT_DOUBLE_EQ(1 / c.unitsPerPixel, conv.GetXPixelsPerWorldUnit()) << what;
        EXPECT_DOUBLE_EQ(1 / c.unitsPerPixel, conv.GetYPixelsPerWorldUnit()) << what;
    }
}

TEST(HxPixel2WorldCoorConv, PointsRectanglesAndDistancesBothWays)
{
    // The fit gives the world rectangle (-50, 100, 150, 0) at 2 units per pixel. All numbers below
    // follow from x = -50 + 2 * px and y = 100 - 2 * py; pixel (50, 25) is therefore world (50,
    // 50).
    HxPixel2WorldCoorConv conv;
    conv.FitWorldRect(Pixels(0, 0, 100, 50), HxWorldRect(0, 100, 100, 0), HxPixel2WorldCoorConv::FitCentre);

    EXPECT_EQ(HxWorldPoint(50, 50), conv.Pixel2World(Pixel(50, 25)));
    EXPECT_EQ(Pixel(50, 25), conv.World2Pixel(HxWorldPoint(50, 50)));
    HxWorldPoint world;
    conv.Pixel2World(Pixel(0, 0), world);
    EXPECT_EQ(HxWorldPoint(-50, 100), world);
    double x = 0, y = 0;
    // The right and bottom edges convert like other points: pixel (100, 50) is the world
    // rectangle's lower right corner, -50 + 200 = 150 and 100 - 100 = 0.
    conv.Pixel2World(100, 50, x, y);
    EXPECT_DOUBLE_EQ(150, x);
    EXPECT_DOUBLE_EQ(0, y);

    // Truncation toward zero, never rounding: 10.9 pixels is pixel 10, -0.5 pixels is pixel 0.
    int32_t px = 0, py = 0;
    conv.World2Pixel(-50 + 2 * 10.9, 100 - 2 * 10.9, px, py);
    EXPECT_EQ(10, px);
    EXPECT_EQ(10, py);
    // Truncation makes pixel 0 collect everything between -1 and 1, so a point just outside the
    // left or top edge still answers 0. A caller cannot use the pixel alone to tell whether a
    // point lies inside the view.
    conv.World2Pixel(-50 - 2 * 0.5, 100 + 2 * 0.5, px, py);
    EXPECT_EQ(0, px);
    EXPECT_EQ(0, py);
    HxPixelPoint pixel;
    // From 1 pixel outside onwards the result turns negative: -53 is -1.5 pixels, which truncates
    // to -1.
    conv.World2Pixel(HxWorldPoint(-50 - 2 * 1.5, 0), pixel);
    EXPECT_EQ(Pixel(-1, 50), pixel);

    HxWorldRect worldRect;
    // Rectangles convert corner by corner: left -50 + 20 = -30, top 100 - 10 = 90, right -50 + 120
    // = 70, bottom 100 - 60 = 40. Top stays the larger y on the world side, and the way back gives
    // the same pixels.
    conv.Pixel2World(Pixels(10, 5, 60, 30), worldRect);
    ExpectWorldRect(HxWorldRect(-30, 90, 70, 40), worldRect, "pixel rectangle");
    HxPixelRect pixelRect;
    conv.World2Pixel(HxWorldRect(-30, 90, 70, 40), pixelRect);
    EXPECT_EQ(Pixels(10, 5, 60, 30), pixelRect);

    // Distances: 2 world units per pixel both ways; world to pixel rounds half up.
    EXPECT_EQ(HxWorldPoint(6, -8), conv.ScreenDistance2WorldDistance(Pixel(3, -4)));
    // A distance is scaled without adding an origin and keeps its sign. This also holds for y,
    // where points are flipped: -4 pixels above became -8 units, not 8.
    EXPECT_DOUBLE_EQ(14, conv.ScreenDistance2WorldDistance(7, true));
    EXPECT_DOUBLE_EQ(-14, conv.ScreenDistance2WorldDistance(-7, false));
    EXPECT_EQ(11, conv.WorldDistance2ScreenDistance(21, true)); // 10.5 pixels
    // 20.9 units are 10.45 pixels, just below the half, so the result is 10, whereas 10.5 above
    // went up to 11.
    EXPECT_EQ(10, conv.WorldDistance2ScreenDistance(20.9, false));
    // Given a world point, the overload of this name converts from world to pixels and rounds half
    // up: 21 / 2 = 10.5 gives 11 and 5 / 2 = 2.5 gives 3.
    EXPECT_EQ(Pixel(11, 3), conv.ScreenDistance2WorldDistance(HxWorldPoint(21, 5)));
}

TEST(HxPixel2WorldCoorConv, ScalesNeedBothRectanglesAndFollowResizeAndMoves)
{
    // One converter goes through the whole test and each expected rectangle builds on the one
    // before, so steps cannot be reordered without new numbers.
    HxPixel2WorldCoorConv conv;
    EXPECT_FALSE(conv.IsInitialized());
    conv.SetPixelRect(Pixels(0, 0, 100, 50));
    EXPECT_FALSE(conv.IsInitialized());
    // Until both rectangles are known the scales read 0, which callers can test for instead of
    // meeting a division by zero.
    EXPECT_EQ(0.0, conv.GetXPixelsPerWorldUnit());
    EXPECT_EQ(0.0, conv.GetYWorldUnitsPerPixel());
    // Zero scales: every pixel is the world rectangle's corner (the origin here).
    EXPECT_EQ(HxWorldPoint(0, 0), conv.Pixel2World(Pixel(40, 20)));
    EXPECT_EQ(Pixel(0, 0), conv.World2Pixel(HxWorldPoint(1e300, -1e300)));

    // SetWorldRect takes the rectangle as it is, without fitting it to the view. The scales are
    // 200 / 100 and 100 / 50, equal here only because the shapes match.
    conv.SetWorldRect(HxWorldRect(0, 100, 200, 0));
    EXPECT_TRUE(conv.IsInitialized());
    EXPECT_DOUBLE_EQ(2, conv.GetXWorldUnitsPerPixel());
    EXPECT_DOUBLE_EQ(2, conv.GetYWorldUnitsPerPixel());
    EXPECT_DOUBLE_EQ(0.5, conv.GetXPixelsPerWorldUnit());

    // A larger window keeps the scale and shows more world to the right and below.
    conv.Resize(Pixels(0, 0, 150, 80));
    // Resize keeps 2 units per pixel and the upper left corner: right is 0 + 150 * 2 = 300, bottom
    // 100 - 80 * 2 = -60.
    ExpectWorldRect(HxWorldRect(0, 100, 300, -60), conv.GetWorldRect(), "resized");
    EXPECT_EQ(Pixels(0, 0, 150, 80), conv.GetPixelRect());
    EXPECT_DOUBLE_EQ(2, conv.GetXWorldUnitsPerPixel());
    EXPECT_EQ(HxWorldPoint(100, 50), conv.Pixel2World(Pixel(50, 25)));
    // A window whose origin moves keeps the world where it was on the screen.
    conv.Resize(Pixels(10, 20, 110, 70));
    // The origin moved by (10, 20) pixels, so the world corner moves along to 0 + 10 * 2 = 20 and
    // 100 - 20 * 2 = 60. Pixel (50, 25) therefore still shows (100, 50): 20 + 40 * 2 and 60 - 5 *
    // 2.
    ExpectWorldRect(HxWorldRect(20, 60, 220, -40), conv.GetWorldRect(), "moved origin");
    EXPECT_EQ(HxWorldPoint(100, 50), conv.Pixel2World(Pixel(50, 25)));

    // The point is an offset added to all four edges; the size, and with it the scale, stays.
    conv.MoveWorldRect(HxWorldPoint(5, -10));
    ExpectWorldRect(HxWorldRect(25, 50, 225, -50), conv.GetWorldRect(), "panned");
    EXPECT_DOUBLE_EQ(2, conv.GetYWorldUnitsPerPixel());

    HxPixelRect pixels;
    HxWorldRect world;
    conv.GetPixel2WorldConv(pixels, world);
    EXPECT_EQ(conv.GetPixelRect(), pixels);
    EXPECT_TRUE(conv.GetWorldRect() == world);

    const HxPixel2WorldCoorConv copy = conv;
    ExpectSameState(conv, copy);
}

TEST(HxPixel2WorldCoorConv, EmptyRectanglesThrowAndChangeNothing)
{
    // The converter starts in a valid state, so that a refused call which had already stored part
    // of its input would show up as a difference from `before`.
    HxPixel2WorldCoorConv conv;
    conv.SetPixel2WorldConv(Pixels(0, 0, 100, 50), HxWorldRect(0, 100, 200, 0));
    const HxPixel2WorldCoorConv before = conv;

    const HxPixelRect goodPixels = Pixels(0, 0, 10, 10);
    const HxWorldRect goodWorld(0, 10, 10, 0);
    // Empty means zero or negative in width or height: right must be greater than left and, for
    // pixels, bottom greater than top.
    const HxPixelRect emptyPixels[] = {Pixels(0, 0, 0, 10), Pixels(5, 0, 4, 10), Pixels(0, 10, 10, 10),
                                       Pixels(0, 11, 10, 10)};
    // In the world it is top that must be greater than bottom. NaN edges have to be refused too,
    // although comparisons with NaN are false, and so does the last entry, whose width is infinity
    // minus infinity and therefore NaN.
    const HxWorldRect emptyWorlds[] = {
        HxWorldRect(0, 10, 0, 0),    HxWorldRect(1, 10, 0, 0),     HxWorldRect(0, 0, 10, 0),
        HxWorldRect(0, -1, 10, 0),   HxWorldRect(kNaN, 10, 10, 0), HxWorldRect(0, kNaN, 10, 0),
        HxWorldRect(0, 10, kNaN, 0), HxWorldRect(0, 10, 10, kNaN), HxWorldRect(kInf, 10, kInf, 0)};

    // Runs one call that must be refused, then compares the converter with its snapshot. An
    // exception of another type is not caught here and fails the test through the framework.
    auto expectThrow = [&](const std::function<void()>& call, const char* text)
    {
        try
        {
            call();
            ADD_FAILURE() << "no exception, expected " << text;
        }
        catch (const HxTextException& e)
        {
            EXPECT_STREQ(text, e.what());
        }
        ExpectSameState(before, conv);
    };
    for (const HxPixelRect& empty : emptyPixels)
    {
        expectThrow([&] { conv.SetPixel2WorldConv(empty, goodWorld); },
                    "SetPixel2WorldConv: empty pixelRect not allowed");
        expectThrow([&] { conv.SetPixelRect(empty); }, "SetPixelRect: empty pixelRect not allowed");
        expectThrow([&] { conv.FitWorldRect(empty, goodWorld, HxPixel2WorldCoorConv::FitCentre); },
                    "FitWorldRect: empty newPixelRect not allowed");
    }
    for (const HxWorldRect& empty : emptyWorlds)
    {
        expectThrow([&] { conv.SetPixel2WorldConv(goodPixels, empty); },
                    "SetPixel2WorldConv: empty worldRect not allowed");
        expectThrow([&] { conv.SetWorldRect(empty); }, "SetPixel2WorldConv: empty worldRect not allowed");
        expectThrow([&] { conv.FitWorldRect(goodPixels, empty, HxPixel2WorldCoorConv::FitTopLeft); },
                    "FitWorldRect: empty worldRect not allowed");
    }
    // Both wrong: the pixel rectangle is checked first.
    expectThrow([&] { conv.SetPixel2WorldConv(emptyPixels[0], emptyWorlds[0]); },
                "SetPixel2WorldConv: empty pixelRect not allowed");

    // Also a converter that has nothing set stays so.
    HxPixel2WorldCoorConv fresh;
    // Only the top edge is NaN here, so checking the width alone would let this rectangle through.
    EXPECT_THROW(fresh.SetWorldRect(HxWorldRect(0, kNaN, 1, 0)), HxTextException);
    EXPECT_FALSE(fresh.IsInitialized());
    EXPECT_TRUE(fresh.GetWorldRect() == HxWorldRect());
}

TEST(HxPixel2WorldCoorConv, FarAwayAndUndefinedPointsGiveTheNearestPixel)
{
    // The scale is 2 units per pixel, so -1e300 in y lies far below the view and gives the largest
    // pixel row, while +infinity lies above it and gives the smallest.
    HxPixel2WorldCoorConv conv;
    conv.SetPixel2WorldConv(Pixels(0, 0, 100, 50), HxWorldRect(0, 100, 200, 0));
    // Beyond the 32-bit range: the range's end; NaN: pixel 0.
    EXPECT_EQ(Pixel(kMax, kMax), conv.World2Pixel(HxWorldPoint(1e300, -1e300)));
    EXPECT_EQ(Pixel(kMin, kMin), conv.World2Pixel(HxWorldPoint(-kInf, kInf)));
    EXPECT_EQ(Pixel(0, 0), conv.World2Pixel(HxWorldPoint(kNaN, kNaN)));
    // 1e12 units are 5e11 pixels, beyond 2147483647. Distances follow the same rules as points:
    // clamp at the ends, 0 for NaN.
    EXPECT_EQ(kMax, conv.WorldDistance2ScreenDistance(1e12, true));
    EXPECT_EQ(kMin, conv.WorldDistance2ScreenDistance(-kInf, false));
    EXPECT_EQ(0, conv.WorldDistance2ScreenDistance(kNaN, false));

    // Pixel rectangles at the ends of the integer range neither overflow nor lose their scale.
    conv.SetPixel2WorldConv(Pixels(kMin, kMin, kMax, kMax), HxWorldRect(0, 1, 1, 0));
    // The width is 2147483647 + 2147483648 = 4294967295 pixels, which does not fit in int32_t. The
    // edges must be widened before they are subtracted.
    EXPECT_DOUBLE_EQ(4294967295.0, conv.GetXPixelsPerWorldUnit());
    EXPECT_EQ(Pixel(kMin, kMin), conv.World2Pixel(HxWorldPoint(0, 1)));
    // Here right is less than left and bottom less than top. Resize does not refuse this, and the
    // test asks for finite coordinates without fixing their values.
    conv.Resize(Pixels(kMax, kMax, kMin, kMin));
    HxWorldPoint far = conv.Pixel2World(Pixel(kMin, kMax));
    EXPECT_TRUE(std::isfinite(far.x) && std::isfinite(far.y));

    // A world rectangle of infinite size cannot be fitted; it is refused like an empty one.
    const HxPixel2WorldCoorConv before = conv;
    try
    {
        conv.FitWorldRect(Pixels(0, 0, 10, 10), HxWorldRect(-kInf, kInf, kInf, -kInf),
                          HxPixel2WorldCoorConv::FitCentre);
        ADD_FAILURE() << "an infinite rectangle was fitted";
    }
    catch (const HxTextException& e)
    {
        EXPECT_STREQ("FitWorldRect: empty worldRect not allowed", e.what());
    }
    ExpectSameState(before, conv);
    // Infinite in one direction only: it fits, and the conversions stay defined.
    conv.FitWorldRect(Pixels(0, 0, 10, 10), HxWorldRect(-kInf, 10, 10, 0), HxPixel2WorldCoorConv::FitCentre);
    // With an infinite left edge the horizontal arithmetic can run into infinity and NaN. The
    // pixel must nevertheless be 0 and not the result of an undefined cast.
    const HxPixelPoint p = conv.World2Pixel(HxWorldPoint(0, 0));
    EXPECT_EQ(0, p.x);
    EXPECT_EQ(0, p.y);
}

TEST(HxWorld2RowColCoorConv, CellsAndGridLinesOfAPoint)
{
    // Lower left corner (0, 0), cells of 10 and 5 rows put the top edge at y 50. The row is (50 -
    // y) / 10 and the column x / 10, both truncated: (15, 45) gives 0.5 and 1.5, hence row 0,
    // column 1.
    const HxWorld2RowColCoorConv conv(0, 0, 10, 5);
    EXPECT_EQ(HxRowCol(0, 1), conv.World2RowCol(HxWorldPoint(15, 45)));
    // On a row boundary: the row below; on a column boundary: the column to the right.
    EXPECT_EQ(HxRowCol(1, 1), conv.World2RowCol(HxWorldPoint(15, 40)));
    EXPECT_EQ(HxRowCol(4, 2), conv.World2RowCol(HxWorldPoint(20, 0.5)));
    // Less than a cell outside the left or top edge still truncates to 0.
    EXPECT_EQ(HxRowCol(0, 0), conv.World2RowCol(HxWorldPoint(-5, 55)));
    HxRowCol cell;
    // One and a half cells outside gives -1.5 on both axes, which truncates to -1. The converter
    // does not limit its answers to the grid, so callers check the range themselves.
    conv.World2RowCol(HxWorldPoint(-15, 65), cell);
    EXPECT_EQ(HxRowCol(-1, -1), cell);

    // Rounding finds the nearest grid line instead of the containing cell: row (50 - 44) / 10 =
    // 0.6 goes to 1, column 1.4 to 1.
    conv.World2RowColRound(HxWorldPoint(14, 44), cell);
    EXPECT_EQ(HxRowCol(1, 1), cell);
    conv.World2RowColRound(HxWorldPoint(16, 46), cell);
    EXPECT_EQ(HxRowCol(0, 2), cell);
    conv.World2RowColRound(HxWorldPoint(0, 0), cell);
    EXPECT_EQ(HxRowCol(5, 0), cell);

    EXPECT_EQ(HxWorldPoint(0, 50), conv.RowCol2World(HxRowCol(0, 0)));
    HxWorldPoint point;
    // A cell is represented by its upper left corner: x is 3 * 10 = 30 and y is 50 - 4 * 10 = 10.
    conv.RowCol2World(HxRowCol(4, 3), point);
    EXPECT_EQ(HxWorldPoint(30, 10), point);
    // The rectangle runs between the corners of the two cells, so column 2 ends it at x 20 and is
    // not itself covered. Row 5 supplies the bottom edge, 50 - 50 = 0.
    const HxWorldRect span = conv.RowCol2World(HxRowCol(5, 0), HxRowCol(0, 2));
    ExpectWorldRect(HxWorldRect(0, 50, 20, 0), span, "cells to world");

    // The starting values differ from the expected ones, so an output that is not written would be
    // noticed.
    double xll = 1, yll = 1, size = 0;
    int32_t rows = 0;
    conv.GetXllYllCellSizeNRows(xll, yll, size, rows);
    EXPECT_EQ(0, xll);
    EXPECT_EQ(0, yll);
    EXPECT_EQ(10, size);
    EXPECT_EQ(5, rows);
    EXPECT_EQ(10, conv.GetCellSize());

    const HxWorld2RowColCoorConv unit;
    EXPECT_EQ(1.0, unit.GetCellSize());
    EXPECT_EQ(HxRowCol(0, 0), unit.World2RowCol(HxWorldPoint(0.5, 0.5)));
}

TEST(HxWorld2RowColCoorConv, CellsOfARectangleCornerByCorner)
{
    HxWorld2RowColCoorConv conv;
    conv.SetXllYllCellSizeNRows(100, 200, 10, 5);
    // Rows count from the top at y 250.
    EXPECT_EQ(Pixels(1, 1, 3, 3), conv.World2RowCol(HxWorldRect(115, 235, 135, 215)));
    HxPixelRect cells;
    // The corners are converted as points, so a rectangle over the whole grid ends at 5, one past
    // the last row and column. In the rectangle above, right 135 gave 3.5 and so column 3.
    conv.World2RowCol(HxWorldRect(100, 250, 150, 200), cells);
    EXPECT_EQ(Pixels(0, 0, 5, 5), cells);
    // Here the corners snap to grid lines: 1.4 goes to 1 on the left and top, 3.6 to 4 on the
    // right and bottom.
    conv.World2RowColRound(HxWorldRect(114, 236, 136, 214), cells);
    EXPECT_EQ(Pixels(1, 1, 4, 4), cells);
}

TEST(HxWorld2RowColCoorConv, ZeroOrUndefinedCellSizeAndFarPointsGiveNoUndefinedResult)
{
    // Cell size 0: away from the corner infinitely many cells (the range's ends), on the corner's
    // row or column no cell (-1).
    const HxWorld2RowColCoorConv zero(0, 0, 0, 5);
    // With cells of size 0 the top edge is also y 0. The row is -3 / 0, minus infinity, and the
    // column 3 / 0, plus infinity, which clamp to the ends of the range.
    EXPECT_EQ(HxRowCol(kMin, kMax), zero.World2RowCol(HxWorldPoint(3, 3)));
    EXPECT_EQ(HxRowCol(kMax, kMin), zero.World2RowCol(HxWorldPoint(-3, -3)));
    // 0 / 0 is NaN, which gives -1 here, whereas the pixel converter answers 0 for NaN. A cell of
    // -1 cannot be mistaken for the first one.
    EXPECT_EQ(HxRowCol(-1, -1), zero.World2RowCol(HxWorldPoint(0, 0)));
    HxRowCol cell;
    zero.World2RowColRound(HxWorldPoint(3, 3), cell);
    EXPECT_EQ(HxRowCol(kMin, kMax), cell);
    zero.World2RowColRound(HxWorldPoint(0, 0), cell);
    EXPECT_EQ(HxRowCol(-1, -1), cell);
    EXPECT_EQ(HxWorldPoint(0, 0), zero.RowCol2World(HxRowCol(kMax, kMin)));

    const HxWorld2RowColCoorConv undefined(0, 0, kNaN, 5);
    EXPECT_EQ(HxRowCol(-1, -1), undefined.World2RowCol(HxWorldPoint(3, 3)));
    undefined.World2RowColRound(HxWorldPoint(3, 3), cell);
    EXPECT_EQ(HxRowCol(-1, -1), cell);

    const HxWorld2RowColCoorConv conv(0, 0, 1e-300, kMax);
    // The quotient 1e300 / 1e-300 exceeds the range of double and becomes infinity, so clamping
    // must cope with infinity as well as with large numbers.
    EXPECT_EQ(HxRowCol(kMax, kMax), conv.World2RowCol(HxWorldPoint(1e300, -1e300)));
    conv.World2RowColRound(HxWorldPoint(-1e300, 1e300), cell);
    EXPECT_EQ(HxRowCol(kMin, kMin), cell);
    // The axes are treated separately: NaN in x makes the column -1, while infinity in y still
    // clamps the row to the smallest value.
    conv.World2RowColRound(HxWorldPoint(kNaN, kInf), cell);
    EXPECT_EQ(HxRowCol(kMin, -1), cell);
    // The distance from row kMin to the bottom of kMax rows does not fit in int32_t, so it must
    // not be calculated in that type.
    const HxWorldPoint corner = conv.RowCol2World(HxRowCol(kMin, kMin));
    EXPECT_TRUE(std::isfinite(corner.x) && std::isfinite(corner.y));
}

} // namespace HxCoordConvTests
