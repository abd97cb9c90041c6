/*
 * Checks the arithmetic between a window's pixels and world coordinates: zooming and its bounds,
 * fitting, scrolling, panning, keeping the view inside an extent, and merging or redrawing areas.
 * No window is needed: a helper gives the geometry a size and a conversion, the test makes its
 * calls, and the resulting rectangles are compared. World rectangles are written left, top, right,
 * bottom with y growing upwards, while pixel y grows downwards. Scales are world units per pixel,
 * so zooming in makes them smaller. Many tests run over tables, with a trace that names the
 * failing row.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxViewGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace HxViewGeometryTests
{
using LandweaveMFCUISDK::LayerViewer::HxViewGeometry;

namespace
{

/// A geometry of a window of `width` × `height` pixels showing `world` from its top-left corner.
HxViewGeometry Showing(int width, int height, const HxWorldRect& world, int thickness = 0)
{
    HxViewGeometry geometry(thickness, thickness);
    // The size comes first because OnSize changes the conversion's pixel rectangle; the conversion
    // built below then replaces the result.
    geometry.OnSize(width, height);
    HxPixel2WorldCoorConv conversion;
    conversion.FitWorldRect(HxPixelRect{0, 0, width, height}, world, HxPixel2WorldCoorConv::FitTopLeft);
    geometry.SetConversion(conversion);
    return geometry;
}

// The tolerance is absolute and applies to each side separately; the default only absorbs rounding
// in double arithmetic.
void ExpectWorld(const HxWorldRect& expected, const HxWorldRect& actual, double tolerance = 1e-9)
{
    EXPECT_NEAR(expected.left, actual.left, tolerance);
    EXPECT_NEAR(expected.top, actual.top, tolerance);
    EXPECT_NEAR(expected.right, actual.right, tolerance);
    EXPECT_NEAR(expected.bottom, actual.bottom, tolerance);
}

TEST(HxViewGeometry, StartsWithTheUnitConversionAndNoClient)
{
    HxViewGeometry geometry;
    EXPECT_EQ((HxPixelRect{0, 0, 1, 1}), geometry.GetConversion().GetPixelRect());
    EXPECT_TRUE(geometry.GetConversion().GetWorldRect() == HxWorldRect(0, 1, 1, 0));
    EXPECT_DOUBLE_EQ(0.1, geometry.GetLowerZoomBound());
    EXPECT_DOUBLE_EQ(100000.0, geometry.GetUpperZoomBound());
    EXPECT_FLOAT_EQ(0.05f, geometry.GetZoomStep());
    // Sizes of 10 pixels or less leave the conversion alone.
    EXPECT_FALSE(geometry.OnSize(10, 300));
    EXPECT_EQ((HxPixelRect{0, 0, 1, 1}), geometry.GetConversion().GetPixelRect());
    // The height is ample in both calls, so the width alone decides, and 11 is the smallest that
    // counts.
    EXPECT_TRUE(geometry.OnSize(11, 300));
    EXPECT_EQ((HxPixelRect{0, 0, 11, 300}), geometry.GetConversion().GetPixelRect());
}

TEST(HxViewGeometry, ZoomsAboutAPointByTheZoomStep)
{
    struct Case
    {
        float step;
        int mode;
    };
    for (const Case& c : {Case{0.05f, 0}, Case{0.2f, 0}, Case{0.05f, 1}, Case{0.2f, 1}})
    {
        SCOPED_TRACE(testing::Message() << "step " << c.step << " mode " << c.mode);
        HxViewGeometry geometry = Showing(200, 100, HxWorldRect(0, 100, 200, 0));
        geometry.SetZoomStep(c.step);
        ASSERT_TRUE(geometry.Zoom(c.mode, 50, 30));
        // The pixel (50, 30) shows the world point (50, 70); the new rectangle is centred on it.
        const double factor = c.mode == 0 ? 1.0 / (1.0 + c.step) : 1.0 + c.step;
        const double width = 200.0 * factor;
        const double height = 100.0 * factor;
        // The tolerance is wider than the default because the step is a float.
        ExpectWorld(HxWorldRect(50 - width / 2, 70 + height / 2, 50 + width / 2, 70 - height / 2),
                    geometry.GetConversion().GetWorldRect(), 1e-6);
    }
}

TEST(HxViewGeometry, ZoomsAboutTheClientCentreForNegativeCoordinates)
{
    HxViewGeometry geometry = Showing(200, 100, HxWorldRect(0, 100, 200, 0));
    // One negative coordinate is enough to drop the point, although y = 5 would be valid. The
    // centre pixel (100, 50) shows the world point (100, 50), which must stay in the middle.
    ASSERT_TRUE(geometry.Zoom(0, -1, 5));
    const HxWorldRect& world = geometry.GetConversion().GetWorldRect();
    EXPECT_NEAR(100.0, (world.left + world.right) / 2, 1e-9);
    EXPECT_NEAR(50.0, (world.top + world.bottom) / 2, 1e-9);
    // Only 0 (in) and 1 (out) are zoom modes; other values are refused.
    for (int mode : {-1, 2, 3, 7})
        EXPECT_FALSE(geometry.Zoom(mode, 10, 10)) << mode;
}

TEST(HxViewGeometry, RefusesZoomsBeyondTheBounds)
{
    struct Case
    {
        const char* name;
        double worldWidth; // over 100 pixels
        int mode;
        bool accepted;
    };
    // The bounds are the defaults, 0.1 and 100000. Zooming out from 9.6e6 over 100 pixels gives
    // 96000 × 1.05 = 100800, which is too much, while 9.4e6 gives 98700.
    const Case cases[] = {
        {"in below 0.1", 10.4, 0, false},      // 0.104 / 1.05 < 0.1
        {"in stays above 0.1", 10.6, 0, true}, // 0.106 / 1.05 > 0.1
        {"out beyond 100000", 9.6e6, 1, false},
        {"out stays below 100000", 9.4e6, 1, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        HxViewGeometry geometry = Showing(100, 100, HxWorldRect(0, c.worldWidth, c.worldWidth, 0));
        const HxWorldRect before = geometry.GetConversion().GetWorldRect();
        EXPECT_EQ(c.accepted, geometry.Zoom(c.mode, 50, 50));
        if (!c.accepted)
        {
            // Compared exactly, since a refused zoom must leave the view untouched and not merely
            // close to where it was.
            EXPECT_TRUE(before == geometry.GetConversion().GetWorldRect());
        }
    }

    const HxViewGeometry geometry;
    EXPECT_TRUE(geometry.AcceptsZoom(HxWorldRect(0, 10, 10, 0), HxPixelRect{0, 0, 100, 100})); // exactly 0.1
    // This is exactly 100000 units a pixel, so both bounds are themselves allowed.
    EXPECT_TRUE(geometry.AcceptsZoom(HxWorldRect(0, 1e7, 1e7, 0), HxPixelRect{0, 0, 100, 100}));
    // Each axis has to be within the bounds: y is at 0.1 here, but 10 units over 200 pixels put x
    // at half of that.
    EXPECT_FALSE(geometry.AcceptsZoom(HxWorldRect(0, 10, 10, 0), HxPixelRect{0, 0, 200, 100})); // x 0.05
    // A pixel rectangle without width or height is refused rather than divided by.
    EXPECT_FALSE(geometry.AcceptsZoom(HxWorldRect(0, 10, 10, 0), HxPixelRect{5, 0, 5, 100}));
    EXPECT_FALSE(geometry.AcceptsZoom(HxWorldRect(0, 10, 10, 0), HxPixelRect{0, 7, 100, 7}));
}

TEST(HxViewGeometry, DerivesItsBoundsFromTheMapUnlessTheyAreFixed)
{
    struct Case
    {
        const char* name;
        HxWorldRect map;
        double cellSize;
        bool cellRule; // whether the cell, not the coordinates' precision, bounds zooming in
    };
    // The last column is false for the map without cells and for the one far from the origin,
    // where coordinates near 1e9 run out of digits long before a cell of 1e-9 could fill the
    // screen.
    const Case cases[] = {
        {"cells of 10 units", HxWorldRect(0, 60, 100, 0), 10.0, true},
        {"cells of a hundredth", HxWorldRect(0, 0.6, 1, 0), 0.01, true},
        {"cells of 1/120 degree", HxWorldRect(4.5, 51.25, 4.6, 51.2), 1.0 / 120, true},
        {"cells of a million units", HxWorldRect(-5e6, 6e6, 5e6, 0), 1e6, true},
        {"no cells", HxWorldRect(0, 60, 100, 0), 0.0, false},
        {"one cell", HxWorldRect(0, 1, 1, 0), 1.0, true},
        {"a long thin map", HxWorldRect(0, 1, 1000, 0), 1.0, true},
        {"tiny cells far from the origin", HxWorldRect(1e9, 1e9 + 60, 1e9 + 100, 1e9), 1e-9, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        HxViewGeometry geometry = Showing(200, 100, HxWorldRect(0, 1, 1, 0));
        geometry.SetMapScale(c.map, c.cellSize);
        EXPECT_FALSE(geometry.HasFixedZoomBounds());
        const double lower = geometry.GetLowerZoomBound();
        const double upper = geometry.GetUpperZoomBound();
        // The scale at which the whole map just fits the 200 × 100 window; the tighter axis
        // decides. For the 100 × 60 map that is max(0.5, 0.6) = 0.6.
        const double fit = std::max(c.map.Width() / 200, c.map.Height() / 100);
        EXPECT_LE(lower, fit) << "the whole map always fits";
        EXPECT_GE(upper, fit);
        if (c.cellRule)
        {
            // The quotient is the number of pixels one cell covers when zoomed in fully. For cells
            // of 10 units the lower bound must therefore lie between 0.01 and 0.1.
            EXPECT_GE(c.cellSize / lower, 100.0) << "one cell covers a few hundred pixels";
            EXPECT_LE(c.cellSize / lower, 1000.0);
        }
        if (c.cellSize == 0.0)
        {
            // For the map 100 units wide this asks for a lower bound of 0.01 or less.
            EXPECT_GE(c.map.Width() / lower, 1e4) << "a map without cells still zooms in far";
        }
        // Zoomed out, the map stays a few pixels across and its shorter side keeps a pixel.
        EXPECT_GE(c.map.Width() / upper, 4.0);
        // The upper bound must also not stop far short of a small map: at most 64 pixels may
        // remain, or the width at the fitting scale if that is larger.
        EXPECT_LE(c.map.Width() / upper, std::max(64.0, c.map.Width() / fit));
        // A side that is under a pixel even when the map fits need not reach one. The long thin
        // map fits at 5 units a pixel, where its height is 0.2 pixels, so its upper bound can only
        // be 5 itself.
        EXPECT_GE(c.map.Height() / upper, std::min(1.0, c.map.Height() / fit));
        // The conversion keeps more distinct coordinates than pixels.
        const double reach = std::max(std::fabs(c.map.left), std::fabs(c.map.right));
        EXPECT_GE(lower, reach * 1e-12);
    }

    // Until a map scale is set, the default bounds apply.
    HxViewGeometry geometry = Showing(200, 100, HxWorldRect(0, 1, 1, 0));
    EXPECT_DOUBLE_EQ(0.1, geometry.GetLowerZoomBound()) << "no map";
    EXPECT_DOUBLE_EQ(100000.0, geometry.GetUpperZoomBound());
    geometry.SetMapScale(HxWorldRect(0, 60, 100, 0), 10.0);
    // Explicit bounds take precedence over those derived from the map, although the map is already
    // known.
    geometry.SetZoomBounds(5.0, 1000.0);
    EXPECT_TRUE(geometry.HasFixedZoomBounds());
    EXPECT_DOUBLE_EQ(5.0, geometry.GetLowerZoomBound());
    EXPECT_DOUBLE_EQ(1000.0, geometry.GetUpperZoomBound());
    // A pair with a zero, a negative value or a lower bound above the upper one removes the fixed
    // bounds instead of being stored.
    for (const auto& bounds : {std::make_pair(0.0, 1000.0), std::make_pair(5.0, 0.0),
                               std::make_pair(10.0, 5.0), std::make_pair(-1.0, 5.0)})
    {
        geometry.SetZoomBounds(bounds.first, bounds.second);
        EXPECT_FALSE(geometry.HasFixedZoomBounds()) << bounds.first << " " << bounds.second;
        // The map fits at 0.6, so a derived lower bound is below 1, whereas a leftover 5 or 10
        // would fail.
        EXPECT_LT(geometry.GetLowerZoomBound(), 1.0) << "derived from the map again";
    }
}

TEST(HxViewGeometry, AZoomTowardsTheBoundsAlwaysGoesThrough)
{
    struct Case
    {
        const char* name;
        double worldWidth; // over 100 pixels; the bounds are 0.1 and 100000
        int mode;
        bool accepted;
    };
    // The views start outside the bounds, at 0.01 and 1e7 units a pixel. One step out from 0.01
    // gives 0.0105, still below 0.1 but nearer, so it is accepted. If only scales inside the
    // bounds were accepted, such a view could not return step by step.
    const Case cases[] = {
        {"below the bounds: in goes further away", 1.0, 0, false},
        {"below the bounds: out comes nearer", 1.0, 1, true},
        {"above the bounds: out goes further away", 1e9, 1, false},
        {"above the bounds: in comes nearer", 1e9, 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        HxViewGeometry geometry = Showing(100, 100, HxWorldRect(0, c.worldWidth, c.worldWidth, 0));
        geometry.SetZoomBounds(0.1, 100000.0);
        const HxWorldRect before = geometry.GetConversion().GetWorldRect();
        EXPECT_EQ(c.accepted, geometry.Zoom(c.mode, 50, 50));
        if (!c.accepted)
        {
            EXPECT_TRUE(before == geometry.GetConversion().GetWorldRect());
        }
    }

    // A jump from below the bounds counts by how far it lands from them.
    HxViewGeometry geometry = Showing(100, 100, HxWorldRect(0, 1, 1, 0)); // 0.01 units a pixel
    geometry.SetZoomBounds(0.1, 100000.0);
    EXPECT_FALSE(geometry.ZoomToWorldRect(HxWorldRect(0, 1e9, 1e9, 0))) << "100 times above: further";
    EXPECT_FALSE(geometry.ZoomToWorldRect(HxWorldRect(0, 0.5, 0.5, 0))) << "0.005 a pixel: further";
    EXPECT_TRUE(geometry.ZoomToWorldRect(HxWorldRect(0, 5, 5, 0))) << "0.05 a pixel: nearer";
    EXPECT_TRUE(geometry.ZoomToWorldRect(HxWorldRect(0, 50, 50, 0))) << "0.5 a pixel: inside";
}

TEST(HxViewGeometry, ZoomsToPixelAndWorldRectangles)
{
    // One unit a pixel, so world x equals pixel x and world y is 100 minus pixel y.
    HxViewGeometry geometry = Showing(200, 100, HxWorldRect(0, 100, 200, 0));
    // Corners in any order; the world under (20, 10)-(60, 30) is (20, 90, 60, 70).
    ASSERT_TRUE(geometry.ZoomToPixelRect(60, 30, 20, 10));
    // The 40 × 20 rectangle has the window's proportions, so the fit adds no spare world on any
    // side and all four edges can be compared.
    ExpectWorld(HxWorldRect(20, 90, 60, 70), geometry.GetConversion().GetWorldRect());
    EXPECT_FALSE(geometry.ZoomToPixelRect(5, 5, 5, 50)) << "no width";

    ASSERT_TRUE(geometry.ZoomToWorldRect(HxWorldRect(0, 50, 100, 0)));
    ExpectWorld(HxWorldRect(0, 50, 100, 0), geometry.GetConversion().GetWorldRect());
    EXPECT_FALSE(geometry.ZoomToWorldRect(HxWorldRect(3, 50, 3, 0))) << "no width";
    EXPECT_FALSE(geometry.ZoomToWorldRect(HxWorldRect(0, 1, 1, 0))) << "0.005 units a pixel";
}

TEST(HxViewGeometry, FitsTheFullExtentWithAndWithoutScrollBars)
{
    const HxWorldRect full(0, 100, 100, 0);
    {
        SCOPED_TRACE("no bars: the spare width lies right of the extent");
        HxViewGeometry geometry = Showing(200, 100, HxWorldRect(40, 60, 60, 50), 10);
        // The bar thickness of 10 costs no room here, because the bars have not been computed and
        // none is shown. The extent of 100 × 100 is limited by the height to one unit a pixel, so
        // the 200 pixels of width show 200 units.
        ASSERT_TRUE(geometry.ZoomToFit(full));
        EXPECT_EQ((HxPixelRect{0, 0, 200, 100}), geometry.GetConversion().GetPixelRect());
        ExpectWorld(HxWorldRect(0, 100, 200, 0), geometry.GetConversion().GetWorldRect());
    }
    {
        SCOPED_TRACE("shown bars that the full extent no longer needs give their room back");
        HxViewGeometry geometry = Showing(200, 100, HxWorldRect(40, 60, 60, 50), 10);
        // The view shows only a small part of the extent, so both bars appear and take 10 pixels
        // from each direction.
        geometry.UpdateScrollBars(full);
        ASSERT_TRUE(geometry.GetHorizontalBar().shown);
        ASSERT_TRUE(geometry.GetVerticalBar().shown);
        EXPECT_EQ((HxPixelRect{0, 0, 190, 90}), geometry.GetClientRect());
        ASSERT_TRUE(geometry.ZoomToFit(full));
        EXPECT_EQ((HxPixelRect{0, 0, 200, 100}), geometry.GetConversion().GetPixelRect());
        // The fit already used the whole window, but the bars themselves change only when they are
        // recomputed here.
        geometry.UpdateScrollBars(full);
        EXPECT_FALSE(geometry.GetHorizontalBar().shown);
        EXPECT_FALSE(geometry.GetVerticalBar().shown);
    }
    {
        SCOPED_TRACE("a fit extent inside the full extent keeps room for both bars");
        HxViewGeometry geometry = Showing(200, 100, HxWorldRect(0, 100, 200, 0), 10);
        // Fitting a part of the full extent leaves the rest to be scrolled to, so the fit works
        // with 190 × 90 pixels from the start.
        geometry.SetFitExtent(HxWorldRect(10, 60, 50, 40));
        ASSERT_TRUE(geometry.ZoomToFit(full));
        EXPECT_EQ((HxPixelRect{0, 0, 190, 90}), geometry.GetConversion().GetPixelRect());
        // Only the top-left corner is compared: the height decides the scale (20 / 90 against 40 /
        // 190), so the right edge lies beyond the fit extent.
        EXPECT_NEAR(10.0, geometry.GetConversion().GetWorldRect().left, 1e-9);
        EXPECT_NEAR(60.0, geometry.GetConversion().GetWorldRect().top, 1e-9);
    }
    {
        SCOPED_TRACE("nothing to fit");
        HxViewGeometry geometry = Showing(200, 100, HxWorldRect(0, 100, 200, 0));
        EXPECT_FALSE(geometry.ZoomToFit(HxWorldRect()));
    }
}

TEST(HxViewGeometry, KeepsTheViewInsideTheFullExtent)
{
    const HxWorldRect full(0, 100, 100, 0);
    struct Case
    {
        const char* name;
        HxWorldRect view; // 50 × 50 pixels, one unit a pixel
        HxWorldRect expected;
    };
    // Each correction moves the view without resizing it. In the third case the right edge is 10
    // past the extent's 100, so the view shifts left by 10, from 60 to 50. The last case needs
    // both a horizontal and a vertical move.
    const Case cases[] = {
        {"inside stays", HxWorldRect(20, 80, 70, 30), HxWorldRect(20, 80, 70, 30)},
        {"1: empty world left of the extent", HxWorldRect(-10, 80, 40, 30), HxWorldRect(0, 80, 50, 30)},
        {"2: empty world above the extent", HxWorldRect(20, 110, 70, 60), HxWorldRect(20, 100, 70, 50)},
        {"3: past the right edge with extent hidden on the left", HxWorldRect(60, 80, 110, 30),
         HxWorldRect(50, 80, 100, 30)},
        {"4: past the bottom with extent hidden above", HxWorldRect(20, 40, 70, -10),
         HxWorldRect(20, 50, 70, 0)},
        {"1 then 2 at the top-left corner", HxWorldRect(-5, 103, 45, 53), HxWorldRect(0, 100, 50, 50)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        HxViewGeometry geometry = Showing(50, 50, c.view);
        geometry.KeepInside(full);
        ExpectWorld(c.expected, geometry.GetConversion().GetWorldRect());
    }
    {
        SCOPED_TRACE("a view larger than the extent keeps the extent at its top-left corner");
        // The view moves 5 right and 5 down until the corners meet. The empty world on the right
        // and below remains, since no extent is hidden on the other side that could fill it.
        HxViewGeometry geometry = Showing(50, 50, HxWorldRect(-5, 25, 45, -25));
        geometry.KeepInside(HxWorldRect(0, 20, 20, 0));
        ExpectWorld(HxWorldRect(0, 20, 50, -30), geometry.GetConversion().GetWorldRect());
    }
}

TEST(HxViewGeometry, ScrollBarsCoverTheFullExtentAndStepByLinesAndPages)
{
    // A 100 × 100 window with bars 10 thick over the top-left quarter of a 200 × 200 extent.
    const HxWorldRect full(0, 200, 200, 0);
    HxViewGeometry geometry = Showing(100, 100, HxWorldRect(0, 200, 100, 100), 10);
    geometry.UpdateScrollBars(full);
    EXPECT_EQ((HxPixelRect{0, 0, 90, 90}), geometry.GetClientRect());
    EXPECT_EQ((HxPixelRect{0, 0, 90, 90}), geometry.GetConversion().GetPixelRect());
    // The fields are shown, maximum, page and position in pixels: 200 units at one unit a pixel,
    // 90 pixels of client, and a view that starts at the extent's corner.
    EXPECT_EQ((HxViewGeometry::ScrollBar{true, 200, 90, 0}), geometry.GetHorizontalBar());
    EXPECT_EQ((HxViewGeometry::ScrollBar{true, 200, 90, 0}), geometry.GetVerticalBar());

    struct Step
    {
        const char* name;
        bool horizontal;
        int code;
        int track;
        int position;   // the bar's position after the step
        double worldAt; // left (horizontal) or top (vertical) of the world after the step
    };
    // The steps build on each other, so their order matters. With a page of 90, a line is 9 and a
    // page step 81: the horizontal bar goes 0, 9, 90, then to 200 - 90 = 110, then back to 101.
    // The vertical bar starts from 0 by itself; its position is measured down from the top, so 9
    // means a world top of 200 - 9 = 191.
    const Step steps[] = {
        {"line right: 0.1 of the page, rounded", true, HxViewGeometry::LineDown, 0, 9, 9},
        {"page right: 0.9 of the page", true, HxViewGeometry::PageDown, 0, 90, 90},
        {"track past the end stops at maximum - page", true, HxViewGeometry::Track, 500, 110, 110},
        {"line left", true, HxViewGeometry::LineUp, 0, 101, 101},
        {"end scroll changes nothing", true, HxViewGeometry::EndScroll, 0, 101, 101},
        {"line down moves the world down", false, HxViewGeometry::LineDown, 0, 9, 191},
        {"page up before the start stops at 0", false, HxViewGeometry::PageUp, 0, 0, 200},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.name);
        // The track value matters only for the Track code; the other rows pass 0.
        geometry.Scroll(s.horizontal, s.code, s.track);
        const HxViewGeometry::ScrollBar& bar =
            s.horizontal ? geometry.GetHorizontalBar() : geometry.GetVerticalBar();
        EXPECT_EQ(s.position, bar.position);
        const HxWorldRect& world = geometry.GetConversion().GetWorldRect();
        EXPECT_NEAR(s.worldAt, s.horizontal ? world.left : world.top, 1e-9);
    }

    // Recomputing the bars from the moved view gives the same position back.
    geometry.UpdateScrollBars(full);
    EXPECT_EQ(101, geometry.GetHorizontalBar().position);

    // A view that shows all of the extent hides both bars, which give back their room.
    ASSERT_TRUE(geometry.ZoomToFit(full));
    geometry.UpdateScrollBars(full);
    EXPECT_FALSE(geometry.GetHorizontalBar().shown);
    EXPECT_FALSE(geometry.GetVerticalBar().shown);
    EXPECT_EQ((HxPixelRect{0, 0, 100, 100}), geometry.GetClientRect());
    EXPECT_FALSE(geometry.Scroll(true, HxViewGeometry::LineDown)) << "a hidden bar does not scroll";
}

TEST(HxViewGeometry, OneBarNeedsTheOtherWhenItTakesTheLastPixels)
{
    // An extent 100 wide and 110 high on a 100 × 100 window needs the vertical bar, which takes 10
    // pixels of the width, so that the horizontal bar is needed too.
    HxViewGeometry geometry = Showing(100, 100, HxWorldRect(0, 100, 100, 0), 10);
    // An extent that fits to the pixel needs no bar. This is the counterpart to the call below,
    // which differs only by 10 more units of height.
    geometry.UpdateScrollBars(HxWorldRect(0, 100, 100, 0));
    EXPECT_FALSE(geometry.GetHorizontalBar().shown);
    EXPECT_FALSE(geometry.GetVerticalBar().shown);
    geometry.UpdateScrollBars(HxWorldRect(0, 100, 100, -10));
    EXPECT_TRUE(geometry.GetVerticalBar().shown);
    EXPECT_TRUE(geometry.GetHorizontalBar().shown);
}

TEST(HxViewGeometry, PansByTheDraggedPixels)
{
    HxViewGeometry geometry = Showing(100, 100, HxWorldRect(0, 200, 200, 0));
    // At two units a pixel, 10 pixels to the left move the world rectangle by +20 in x, and 20
    // pixels down move it by +40 in y, so the top goes from 200 to 240.
    geometry.Pan(50, 50, 40, 70); // dragged 10 left and 20 down: the world moves right and up
    ExpectWorld(HxWorldRect(20, 240, 220, 40), geometry.GetConversion().GetWorldRect());
}

TEST(HxViewGeometry, MergesAreasThatOverlapOrTouch)
{
    using Areas = std::vector<HxWorldRect>;
    struct Case
    {
        const char* name;
        Areas areas;
        Areas expected;
    };
    // A merged area is the bounding rectangle of its members and takes the place of the first one,
    // so the order of the results is checked too. In the first case 0–10 and 10–20 touch, and
    // 15–30 then overlaps them, which gives left 0, right 30 and bottom -5. In the second, 5–55
    // joins 0–10 to make 0–55, and only that result reaches 50–60.
    const Case cases[] = {
        {"three in a chain and three apart give four",
         {HxWorldRect(0, 10, 10, 0), HxWorldRect(100, 10, 110, 0), HxWorldRect(10, 10, 20, 0),
          HxWorldRect(200, 10, 210, 0), HxWorldRect(15, 5, 30, -5), HxWorldRect(300, 10, 310, 0)},
         {HxWorldRect(0, 10, 30, -5), HxWorldRect(100, 10, 110, 0), HxWorldRect(200, 10, 210, 0),
          HxWorldRect(300, 10, 310, 0)}},
        {"a later area that bridges two needs a second pass",
         {HxWorldRect(0, 10, 10, 0), HxWorldRect(50, 10, 60, 0), HxWorldRect(5, 10, 55, 0)},
         {HxWorldRect(0, 10, 60, 0)}},
        {"corners that touch join",
         {HxWorldRect(0, 10, 10, 0), HxWorldRect(10, 20, 20, 10)},
         {HxWorldRect(0, 20, 20, 0)}},
        {"apart by a hair stays apart",
         {HxWorldRect(0, 10, 10, 0), HxWorldRect(10.001, 10, 20, 0)},
         {HxWorldRect(0, 10, 10, 0), HxWorldRect(10.001, 10, 20, 0)}},
        {"one area", {HxWorldRect(0, 10, 10, 0)}, {HxWorldRect(0, 10, 10, 0)}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Areas merged = HxViewGeometry::MergeAreas(c.areas);
        // The sizes must agree before the loop, which uses one index for both lists.
        ASSERT_EQ(c.expected.size(), merged.size());
        for (std::size_t i = 0; i < merged.size(); ++i)
            ExpectWorld(c.expected[i], merged[i]);
    }
}

TEST(HxViewGeometry, AnAreaDrawingCoversTheAreaAndOnePixelAround)
{
    HxViewGeometry geometry = Showing(100, 100, HxWorldRect(0, 200, 200, 0)); // two units a pixel
    // World 20 to 40 lies at pixels 10 to 20 in both directions, as y is counted down from 200.
    // One more pixel on each side gives 9 to 21, and the world rectangle grows by the same pixel,
    // two units.
    const HxPixel2WorldCoorConv area = geometry.AreaConversion(HxWorldRect(20, 180, 40, 160));
    EXPECT_EQ((HxPixelRect{9, 9, 21, 21}), area.GetPixelRect());
    ExpectWorld(HxWorldRect(18, 182, 42, 158), area.GetWorldRect());
}

} // namespace

} // namespace HxViewGeometryTests
