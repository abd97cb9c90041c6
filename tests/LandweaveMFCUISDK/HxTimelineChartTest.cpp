/*
 * Checks the timeline chart's arithmetic through its range, label and offsets, and its drawing by
 * painting into an off-screen surface and reading single pixels. Lines and time bounds are given
 * to the chart first. Its layout and value range must then be brought up to date, either by the
 * two Update calls or by painting, before offsets are read. Pixel positions come from the chart's
 * own offset functions, so the drawing tests follow the layout instead of fixing coordinates.
 */
#include "LandweaveMFCUISDK/HxTimelineChart.h"

#include "HxTimelineTestHost.h"

#include "LandweaveMFCUISDK/LayerViewer/HxCanvas.h"
#include "LandweaveMFCUISDK/LayerViewer/HxDrawingSurface.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace HxTimelineChartTests
{
using boost::posix_time::ptime;
using TimelineTest::Year;
namespace G = HxTimelineChartGeometry;

namespace
{
// The pixel checks rely on a window large enough to leave clear space between line, axes and
// frame; the tiny window is tested separately.
constexpr int Width = 400;
constexpr int Height = 250;

HxTimelineChart::Line MakeLine(const std::vector<std::pair<int, double>>& yearValues)
{
    auto line = boost::make_shared<HxTimeLineData<double>>();
    for (const auto& point : yearValues)
        line->Set(Year(point.first), point.second);
    return line;
}

/// Paints the chart as its window would and answers the picture, ready to read.
std::unique_ptr<HxDrawingSurface> Painted(HxTimelineChart& chart, int width = Width, int height = Height)
{
    auto surface = std::make_unique<HxDrawingSurface>(width, height);
    {
        // The inner block ends the canvas before pixel access begins, so drawing and reading the
        // surface do not overlap.
        HxCanvas canvas(*surface);
        chart.Refresh();
        chart.Paint(canvas, width, height);
    }
    surface->BeginPixelAccess();
    return surface;
}
} // namespace

// The outer ends of the range gain a step even when they already lie on one: with step 0.5 a
// largest value of 4 becomes 4.5 and a smallest of -5 becomes -5.5, while 2 and -1 stay. The time
// axis lies at value zero if the range spans it, here 8 / (8 + 3) of the height from the top.
// Otherwise it lies at the bottom for values from zero up and at the top for negative ones. All
// zeros keep an empty range, though the label reads 0 to 1.
TEST(HxTimelineChart, RoundsTheValueRangeAndPlacesTheTimeAxis)
{
    const int clientBottom = Height;
    const G::PlotArea area = G::PlotAreaFor(Width, Height);
    const struct
    {
        double smallest;
        double largest;
        double step;
        double minimum;
        double maximum;
        const char* label;
        int axis;
    } cases[] = {
        {-2.5, 7.9, 1.0, -3.0, 8.0, "Y-axis from -3 to 8",
         area.top + static_cast<int>(std::lround(8.0 / 11.0 * (clientBottom - area.top - 17)))},
        {0.3, 7.9, 1.0, 0.0, 8.0, "Y-axis from 0 to 8", clientBottom - 17},
        {2.0, 4.0, 0.5, 2.0, 4.5, "Y-axis from 2 to 4.5", clientBottom - 17},
        {-5.0, -1.0, 0.5, -5.5, -1.0, "Y-axis from -5.5 to -1", area.top},
        {0.0, 0.0, 0.0, 0.0, 0.0, "Y-axis from 0 to 1", clientBottom - 17},
        {0.0, 100.0, 10.0, 0.0, 110.0, "Y-axis from 0 to 110", clientBottom - 17},
        {0.0, 1e12, 1e11, 0.0, 1.1e12, "Y-axis from 0 to 1.1e+12", clientBottom - 17},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        EXPECT_DOUBLE_EQ(c.step, G::RoundedStep(c.smallest, c.largest));
        HxTimelineChart chart;
        chart.AddTimeline(MakeLine({{2000, c.smallest}, {2010, c.largest}}));
        // The range and label are read from cached values, so both updates come after the line is
        // added.
        chart.UpdateControlAreas(Width, Height);
        chart.UpdateMinMaxCache();
        EXPECT_DOUBLE_EQ(c.minimum, chart.GetValueRange().minimum);
        EXPECT_DOUBLE_EQ(c.maximum, chart.GetValueRange().maximum);
        EXPECT_EQ(c.label, chart.GetAxisLabel());
        EXPECT_EQ(c.axis, G::TimeAxisHeight(area, clientBottom, chart.GetValueRange()));
    }
}

TEST(HxTimelineChart, TheTimeAxisSpansTheSimulationAndNeverNarrows)
{
    HxTimelineChart chart;
    chart.SetMinimalMinimum(Year(2000));
    chart.SetMaximalMaximum(Year(2030));
    chart.AddTimeline(MakeLine({{2010, 1.0}, {2011, 2.0}}));
    chart.AddTimeline(MakeLine({{2012, 3.0}, {2013, 1.5}}));
    chart.UpdateControlAreas(Width, Height);
    chart.UpdateMinMaxCache();
    // The data covers 2010 to 2013, but the bounds set on the chart widen the axis to the whole
    // simulation.
    EXPECT_EQ(Year(2000), chart.GetXMinimum());
    EXPECT_EQ(Year(2030), chart.GetXMaximum());
    // Thirty years in five parts give ticks 6 years apart. The first tick stands one part after
    // the minimum, and the last one on the maximum.
    EXPECT_EQ((std::vector<int>{2006, 2012, 2018, 2024, 2030}),
              G::TickYears(chart.GetXMinimum(), chart.GetXMaximum(), 5));
    const G::PlotArea& area = chart.GetPlotArea();
    // The product is formed before the division; dividing 12 by 30 first would give 0 in integers.
    EXPECT_EQ(area.left + (area.right - area.left) * 12 / 30, chart.GetXOffsetForValue(Year(2012)));
    // All times of one year share a column.
    EXPECT_EQ(chart.GetXOffsetForValue(Year(2012)),
              chart.GetXOffsetForValue(ptime(boost::gregorian::date(2012, 12, 31))));

    // Each line starts at the left edge, whatever its first time.
    const auto surface = Painted(chart);
    for (double first : {1.0, 3.0})
        EXPECT_EQ(HxTimelineChart::LineColour, surface->GetColour(area.left, chart.GetYOffsetForValue(first)))
            << first;

    // Wider, then narrower bounds: the axis keeps the widest range seen.
    chart.SetMinimalMinimum(Year(1995));
    chart.SetMaximalMaximum(Year(2040));
    // This update puts 1995 to 2040 on the axis before the narrower bounds are set, so the next
    // update has a wider range to keep.
    chart.UpdateMinMaxCache();
    chart.SetMinimalMinimum(Year(2005));
    chart.SetMaximalMaximum(Year(2020));
    chart.UpdateMinMaxCache();
    EXPECT_EQ(Year(1995), chart.GetXMinimum());
    EXPECT_EQ(Year(2040), chart.GetXMaximum());
}

// The value range has no height here, so scaling by it would divide by zero. Zero has to land on
// the bottom edge, as if the range were 0 to 1.
TEST(HxTimelineChart, AllZerosLieOnTheBottomEdge)
{
    HxTimelineChart chart;
    chart.SetMinimalMinimum(Year(2000));
    chart.SetMaximalMaximum(Year(2010));
    chart.AddTimeline(MakeLine({{2000, 0.0}, {2005, 0.0}, {2010, 0.0}}));
    const auto surface = Painted(chart);
    const G::PlotArea& area = chart.GetPlotArea();
    EXPECT_EQ("Y-axis from 0 to 1", chart.GetAxisLabel());
    EXPECT_EQ(area.bottom, chart.GetYOffsetForValue(0.0));
    // A column between two points shows that the segment is drawn, not just its ends.
    const int middle = (chart.GetXOffsetForValue(Year(2005)) + chart.GetXOffsetForValue(Year(2010))) / 2;
    EXPECT_EQ(HxTimelineChart::LineColour, surface->GetColour(middle, area.bottom));
}

TEST(HxTimelineChart, DrawsTheLinesInsideTheAxes)
{
    HxTimelineChart chart;
    chart.SetMinimalMinimum(Year(2000));
    chart.SetMaximalMaximum(Year(2004));
    chart.AddTimeline(MakeLine({{2000, 1.0}, {2001, 2.0}, {2002, 3.0}, {2003, 4.0}, {2004, 5.0}}));
    const auto surface = Painted(chart);
    const G::PlotArea& area = chart.GetPlotArea();
    // The middle of each segment of the straight line is red; the last point too.
    for (int year = 2000; year < 2004; ++year)
    {
        const int x0 = chart.GetXOffsetForValue(Year(year));
        const int x1 = chart.GetXOffsetForValue(Year(year + 1));
        const int xm = (x0 + x1) / 2;
        // The middle column is rounded, so the value is interpolated for the column really read.
        // With x0 = 10 and x1 = 21 the middle is 15, and for 2000 the value is 1 + 5 / 11, about
        // 1.45.
        const double vm = (year - 2000 + 1) + double(xm - x0) / (x1 - x0);
        const int ym = chart.GetYOffsetForValue(vm);
        bool red = false;
        // Rounding can place a sloping line one pixel higher or lower than the computed offset, so
        // the neighbouring rows count too.
        for (int dy = -1; dy <= 1; ++dy)
            red = red || surface->GetColour(xm, ym + dy) == HxTimelineChart::LineColour;
        EXPECT_TRUE(red) << year;
    }
    EXPECT_EQ(HxTimelineChart::LineColour,
              surface->GetColour(chart.GetXOffsetForValue(Year(2004)), chart.GetYOffsetForValue(5.0)));
    // The grey value axis, and white away from everything.
    EXPECT_EQ(HxTimelineChart::AxisColour, surface->GetColour(area.left, (area.top + area.bottom) / 2 + 30));
    // The line rises from left to right, which leaves the lower right corner free of it.
    EXPECT_EQ(0xFFFFFFu, surface->GetColour(area.right - 3, area.bottom - 5));
}

// Values have six decimals and a point as separator. Each line of the chart ends with a blank
// line, which keeps two lines apart in the copied text, and they follow in the order they were
// added.
TEST(HxTimelineChart, CopiesEveryLineAsYearsAndValuesInTheCLocale)
{
    HxTimelineChart chart;
    chart.AddTimeline(MakeLine({{2000, 1.5}, {2001, 2.0}}));
    EXPECT_EQ("2000\t1.500000\r\n2001\t2.000000\r\n\r\n", chart.FormatClipboardData());
    chart.AddTimeline(MakeLine({{2030, -0.25}}));
    EXPECT_EQ("2000\t1.500000\r\n2001\t2.000000\r\n\r\n2030\t-0.250000\r\n\r\n", chart.FormatClipboardData());
}

TEST(HxTimelineChart, OneYearAxesEmptyLinesAndNoPointsDrawWithoutFault)
{
    {
        SCOPED_TRACE("first and last year coincide");
        HxTimelineChart chart;
        chart.SetMinimalMinimum(Year(2000));
        chart.SetMaximalMaximum(Year(2000));
        chart.AddTimeline(MakeLine({{2000, 1.0}}));
        const auto surface = Painted(chart);
        // The axis is treated as one year wide, so 2000 falls on the left edge and 2001 on the
        // right, and the offset does not divide by zero.
        EXPECT_EQ(chart.GetPlotArea().left, chart.GetXOffsetForValue(Year(2000)));
        EXPECT_EQ(chart.GetPlotArea().right, chart.GetXOffsetForValue(Year(2001)));
    }
    {
        SCOPED_TRACE("an empty pointer and an empty line");
        HxTimelineChart chart;
        chart.AddTimeline(HxTimelineChart::Line());
        chart.AddTimeline(boost::make_shared<HxTimeLineData<double>>());
        EXPECT_EQ(0u, chart.GetNumGraphPoints());
        // The two additions give one blank line between them: the empty line contributes its
        // closing break, and the empty pointer nothing.
        EXPECT_EQ("\r\n", chart.FormatClipboardData());
        const auto surface = Painted(chart);
        // Only the frame: no label.
        EXPECT_EQ(0xFFFFFFu, surface->GetColour(6, 4));
    }
    {
        SCOPED_TRACE("a point without a time");
        HxTimelineChart chart;
        auto line = boost::make_shared<HxTimeLineData<double>>();
        // A default-constructed time is not a date, so it has no year to place or print. The point
        // is left out of the copy, and painting must cope with it.
        line->Set(ptime(), 4.0);
        line->Set(Year(2010), 1.0);
        chart.AddTimeline(line);
        Painted(chart);
        EXPECT_EQ("2010\t1.000000\r\n\r\n", chart.FormatClipboardData());
    }
    {
        SCOPED_TRACE("a tiny window");
        HxTimelineChart chart;
        chart.AddTimeline(MakeLine({{2000, 1.0}, {2001, 2.0}}));
        // Three pixels are fewer than the 17 kept below the time axis, so the layout has no normal
        // plot height. The case passes if painting completes.
        Painted(chart, 3, 3);
    }
}

} // namespace HxTimelineChartTests
