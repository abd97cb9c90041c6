/*
 * Checks the graph control's arithmetic without opening a window: rounding to one significant
 * digit, joining an axis label with its unit, and dividing a client rectangle into nine
 * rectangles. HxGraphLayout::Calculate gets all its inputs as arguments (client, text height, the
 * two switches, y marker width, data point radius), so each expected edge can be worked out by
 * hand. Rectangles are compared exactly, so a padding changed by one pixel fails here.
 */
#include "LandweaveMFCUISDK/HxGraphLayout.h"
#include "LandweaveMFCUISDK/HxGraphCtrlBase.h"

#include <gtest/gtest.h>

namespace HxGraphLayoutTests
{
namespace
{
HxPixelRect R(int left, int top, int right, int bottom)
{
    return HxPixelRect{left, top, right, bottom};
}
} // namespace

TEST(HxGraphLayout, RoundsToOneSignificantDigit)
{
    struct Case
    {
        double x;
        bool up;
        double expected;
    };
    const Case cases[] = {{347, true, 400},   {347, false, 300},   {-0.0347, true, -0.04},
                          {0, true, 0},       {1, false, 1},       {9.5, true, 10},
                          {0.95, false, 0.9}, {-347, false, -300}, {0.001, true, 0.001}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(HxGraphCtrlBase::RoundToNearestOrderOfMagnitude(c.x, c.up), c.expected)
            << c.x << (c.up ? " up" : " down");
}

TEST(HxGraphLayout, FullLabelAddsTheUnitInBrackets)
{
    HxGraphCtrlBase::HxAxis axis;
    axis.SetLabel("Length");
    EXPECT_EQ(axis.GetFullLabel(), "Length");
    axis.SetUnit("m");
    EXPECT_EQ(axis.GetFullLabel(), "Length [m]");
    EXPECT_EQ(axis.GetLabel(), "Length");
}

TEST(HxGraphLayout, NineRectanglesWithLabelsAndMarkersShownAndHidden)
{
    // A client of 200 × 100, text 10 pixels high, y markers 30 wide, radius 7.
    const HxPixelRect client = R(0, 0, 200, 100);
    struct Case
    {
        bool labels;
        bool markers;
        HxGraphLayout expected;
    };
    // With both switches on, a text band is 10 + 2 = 12 thick and the y marker band 30 + 2 = 32
    // wide. The label bands leave 12..200 by 0..88, the marker bands then leave 44..200 by 0..76,
    // and the radius of 7 on each side makes the graph 51..193 by 7..69. A hidden band shrinks to
    // zero thickness at its edge, and its text rectangle equals the band instead of being inset.
    const Case cases[] = {
        {true,
         true,
         {R(12, 88, 200, 100), R(0, 0, 12, 88), R(13, 89, 199, 99), R(1, 1, 11, 87), R(44, 76, 200, 88),
          R(12, 0, 44, 76), R(51, 77, 193, 87), R(13, 7, 43, 69), R(51, 7, 193, 69)}},
        {true,
         false,
         {R(12, 88, 200, 100), R(0, 0, 12, 88), R(13, 89, 199, 99), R(1, 1, 11, 87), R(200, 88, 200, 100),
          R(12, 0, 12, 88), R(200, 88, 200, 100), R(12, 0, 12, 88), R(19, 7, 193, 81)}},
        {false,
         true,
         {R(0, 100, 200, 100), R(0, 0, 0, 100), R(0, 100, 200, 100), R(0, 0, 0, 100), R(32, 88, 200, 100),
          R(0, 0, 32, 88), R(39, 89, 193, 99), R(1, 7, 31, 81), R(39, 7, 193, 81)}},
        {false,
         false,
         {R(0, 100, 200, 100), R(0, 0, 0, 100), R(0, 100, 200, 100), R(0, 0, 0, 100), R(200, 100, 200, 100),
          R(0, 0, 0, 100), R(200, 100, 200, 100), R(0, 0, 0, 100), R(7, 7, 193, 93)}},
    };
    for (const Case& c : cases)
    {
        const HxGraphLayout got = HxGraphLayout::Calculate(client, 10, c.labels, c.markers, 30, 7);
        const HxGraphLayout& e = c.expected;
        SCOPED_TRACE(std::string(c.labels ? "labels " : "no labels ") +
                     (c.markers ? "markers" : "no markers"));
        EXPECT_EQ(got.xLabelBand, e.xLabelBand);
        EXPECT_EQ(got.yLabelBand, e.yLabelBand);
        EXPECT_EQ(got.xLabelText, e.xLabelText);
        EXPECT_EQ(got.yLabelText, e.yLabelText);
        EXPECT_EQ(got.xMarkerBand, e.xMarkerBand);
        EXPECT_EQ(got.yMarkerBand, e.yMarkerBand);
        EXPECT_EQ(got.xMarkerText, e.xMarkerText);
        EXPECT_EQ(got.yMarkerText, e.yMarkerText);
        EXPECT_EQ(got.graph, e.graph);
    }
}

TEST(HxGraphLayout, AMarkerWiderThanTheWindowIsLimitedToTheClientWidthLessTwo)
{
    // 500 is cut to 50 - 2 = 48, and the padding of 2 brings the band to exactly the client width.
    const HxGraphLayout wide = HxGraphLayout::Calculate(R(0, 0, 50, 100), 10, false, true, 500, 7);
    EXPECT_EQ(wide.yMarkerBand, R(0, 0, 50, 88));
    // A negative width counts as 0, which leaves a band of just the 2 pixels of padding.
    const HxGraphLayout negative = HxGraphLayout::Calculate(R(0, 0, 50, 100), 10, false, true, -5, 7);
    EXPECT_EQ(negative.yMarkerBand, R(0, 0, 2, 88));
}

} // namespace HxGraphLayoutTests
