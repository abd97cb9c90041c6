/*
 * Draws lines of values over time on a canvas and exports the same points as tabbed text. Free
 * functions do the geometry: they round the value range to even steps and map values and years to
 * pixels. Paint sets the plot area, takes one snapshot of the points, refreshes the cached ranges
 * if they are marked dirty, and then draws label, frame and lines from them. The horizontal scale
 * works in whole years, so times within one year share an x position.
 */
#include "LandweaveMFCUISDK/HxTimelineChart.h"

#include "LandweaveMFCUISDK/LayerViewer/HxCanvas.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/format.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <locale>

using boost::posix_time::ptime;

namespace HxTimelineChartGeometry
{
// Leaves 8 pixels at the sides, 12 above for the axis label and 16 below for the years. A client
// area of 400 by 200 gives left 8, top 12, right 392 and bottom 184.
PlotArea PlotAreaFor(int clientWidth, int clientHeight)
{
    return PlotArea{8, 12, clientWidth - 8, clientHeight - 16};
}

// Takes a tenth of the largest magnitude and rounds it up to 1, 2, 5 or 10 times a power of ten.
// For -12 to 37 that is 3.7, which lies between 2 and 5, so the step is 5.
double RoundedStep(double smallest, double largest)
{
    const double d = std::max(std::fabs(smallest), std::fabs(largest)) / 10.0;
    static const double factors[] = {1.0, 2.0, 5.0, 10.0};
    // The power of ten moves down for small values and up for large ones. DBL_EPSILON lets a value
    // right on a boundary match. Zero, infinite or extreme values match nothing and come back
    // unrounded.
    for (double c = 1.0; c > 1e-10 && c < 1e10; c = d <= 1.0 ? c / 10.0 : c * 10.0)
        for (int i = 0; i + 1 < 4; ++i)
            if (d >= factors[i] * c - DBL_EPSILON && d <= factors[i + 1] * c + DBL_EPSILON)
                return factors[i + 1] * c;
    return d;
}

ValueRange RoundedRange(double smallest, double largest)
{
    const double step = RoundedStep(smallest, largest);
    // All-zero data gives step 0, which would divide by zero below. The range 0 to 0 returned here
    // is shown as 0 to 1 by DisplayMaximum.
    if (step == 0.0 || !std::isfinite(step))
        return ValueRange{0.0, 0.0};
    // trunc rounds towards zero, so a positive top and a negative bottom are moved out one more
    // step. With step 5, -12 to 37 becomes -15 to 40, and 22 to 37 becomes 20 to 40.
    const double top = std::trunc(largest / step) + (largest > 0.0 ? 1.0 : 0.0);
    const double bottom = std::trunc(smallest / step) - (smallest < 0.0 ? 1.0 : 0.0);
    return ValueRange{bottom * step, top * step};
}

double DisplayMaximum(const ValueRange& range)
{
    return range.minimum == 0.0 && range.maximum == 0.0 ? 1.0 : range.maximum;
}

// Pixels grow downwards, so the maximum maps to the top and the minimum to the bottom. With top
// 12, bottom 184 and range -15 to 40, the value 37 lies 172 * 3 / 55 = 9 pixels down, at 21.
int YOffset(const PlotArea& area, const ValueRange& range, double value)
{
    const double top = DisplayMaximum(range);
    if (top == range.minimum)
        return area.bottom;
    return area.top + static_cast<int>((area.bottom - area.top) * (top - value) / (top - range.minimum));
}

int XOffset(const PlotArea& area, const ptime& minimum, const ptime& maximum, const ptime& time)
{
    if (minimum.is_special() || maximum.is_special() || time.is_special())
        return area.left;
    const int first = minimum.date().year();
    // At least 1, so that a range within a single year does not divide by zero. From 1990 to 2030
    // between x 8 and 392, 2005 lands at 8 + 384 * 15 / 40 = 152.
    const int span = std::max(1, maximum.date().year() - first);
    return area.left + (area.right - area.left) * (time.date().year() - first) / span;
}

// Places the time axis at value zero when the range crosses it, otherwise at the bottom for values
// from zero up or at the top for values up to zero. The division is reached only with a negative
// minimum and a positive maximum, so its divisor is positive.
int TimeAxisHeight(const PlotArea& area, int clientBottom, const ValueRange& range)
{
    if (range.minimum >= 0.0)
        return clientBottom - 17;
    if (range.maximum <= 0.0)
        return area.top;
    return area.top + static_cast<int>(std::lround(range.maximum / (range.maximum - range.minimum) *
                                                   (clientBottom - area.top - 17)));
}

std::vector<int> TickYears(const ptime& minimum, const ptime& maximum, int count)
{
    std::vector<int> years;
    if (minimum.is_special() || maximum.is_special() || count <= 0)
        return years;
    const int first = minimum.date().year();
    // Whole-number division, so the last tick can fall short of the maximum: 1990 to 2033 with 4
    // ticks gives 2000, 2010, 2020 and 2030. The first year gets no tick.
    const int interval = (maximum.date().year() - first) / count;
    for (int i = 1; i <= count; ++i)
        years.push_back(first + interval * i);
    return years;
}
} // namespace HxTimelineChartGeometry

using namespace HxTimelineChartGeometry;

// The minima start at the highest value and the maxima at the lowest, so the first point replaces
// them. 1990 and 2030 are the least span shown once there are points.
HxTimelineChart::HxTimelineChart()
    : m_YMinimum(std::numeric_limits<double>::max()), m_YMaximum(-std::numeric_limits<double>::max()),
      m_XMinimum(boost::gregorian::date(9999, 12, 31),
                 boost::posix_time::hours(23) + boost::posix_time::minutes(59) +
                     boost::posix_time::seconds(59) + boost::posix_time::microseconds(999999)),
      m_XMaximum(boost::gregorian::date(1400, 1, 1)), m_MinimalMinimum(boost::gregorian::date(1990, 1, 1)),
      m_MaximalMaximum(boost::gregorian::date(2030, 1, 1))
{
}

// Empty pointers are dropped here, which is why the loops over m_Lines use them unchecked.
void HxTimelineChart::AddTimeline(Line line)
{
    if (line)
        m_Lines.push_back(std::move(line));
}

// Copies the points so that a caller measures and draws the same data. A line left without points
// keeps its empty entry.
std::vector<HxTimelineChart::Points> HxTimelineChart::Snapshot() const
{
    std::vector<Points> lines;
    lines.reserve(m_Lines.size());
    for (const Line& line : m_Lines)
    {
        lines.push_back(line->GetPoints());
        // A point without a time (a line started without an open project) has no place on the axis.
        Points& points = lines.back();
        points.erase(std::remove_if(points.begin(), points.end(),
                                    [](const HxTimeLineData<double>::Point& point)
                                    { return point.first.is_special(); }),
                     points.end());
    }
    return lines;
}

// Adds up the lines' own sizes, without the filtering done in Snapshot.
unsigned HxTimelineChart::GetNumGraphPoints() const
{
    unsigned count = 0;
    for (const Line& line : m_Lines)
        count += static_cast<unsigned>(line->GetSize());
    return count;
}

int HxTimelineChart::GetXOffsetForValue(const ptime& time) const
{
    return XOffset(m_Area, m_XMinimum, m_XMaximum, time);
}

int HxTimelineChart::GetYOffsetForValue(double value) const
{
    return YOffset(m_Area, GetValueRange(), value);
}

void HxTimelineChart::UpdateControlAreas(int clientWidth, int clientHeight)
{
    m_ClientWidth = clientWidth;
    m_ClientHeight = clientHeight;
    m_Area = PlotAreaFor(clientWidth, clientHeight);
}

void HxTimelineChart::UpdateMinMaxCache()
{
    UpdateMinMaxCache(Snapshot());
}

// The value range is worked out afresh, whereas the time range is only ever widened here. Without
// points the earlier ranges stay, but the dirty mark is still cleared.
void HxTimelineChart::UpdateMinMaxCache(const std::vector<Points>& lines)
{
    m_RangeDirty = false;
    double smallest = std::numeric_limits<double>::max();
    double largest = -std::numeric_limits<double>::max();
    bool any = false;
    for (const Points& points : lines)
        for (const auto& point : points)
        {
            any = true;
            m_XMinimum = std::min(m_XMinimum, point.first);
            m_XMaximum = std::max(m_XMaximum, point.first);
            smallest = std::min(smallest, point.second);
            largest = std::max(largest, point.second);
        }
    if (!any)
        return;
    // Applied after the loop, so data from 1975 to 2005 is shown from 1975 to 2030.
    m_XMinimum = std::min(m_XMinimum, m_MinimalMinimum);
    m_XMaximum = std::max(m_XMaximum, m_MaximalMaximum);
    const ValueRange range = RoundedRange(smallest, largest);
    m_YMinimum = range.minimum;
    m_YMaximum = range.maximum;
}

std::string HxTimelineChart::GetAxisLabel() const
{
    return (boost::format("Y-axis from %g to %g", std::locale::classic()) % m_YMinimum %
            DisplayMaximum(GetValueRange()))
        .str();
}

void HxTimelineChart::Paint(HxCanvas& canvas, int clientWidth, int clientHeight)
{
    UpdateControlAreas(clientWidth, clientHeight);
    const std::vector<Points> lines = Snapshot();
    bool any = false;
    for (const Points& points : lines)
        any = any || !points.empty();
    // Has to come before the label and frame, which read the cached ranges.
    if (m_RangeDirty)
        UpdateMinMaxCache(lines);
    canvas.FillRect(HxPixelRect{0, 0, clientWidth, clientHeight}, 0xFFFFFFu);
    if (!any)
    {
        DrawFrame(canvas);
        return;
    }
    canvas.SetFont(LabelFont);
    canvas.SetTextColour(0x000000u);
    canvas.TextOut(5, 1, GetAxisLabel());
    DrawFrame(canvas);

    // The first line added ends on top.
    const std::uint32_t colour = m_LineColours.front();
    canvas.SetPen(HxPenSolid, 1, colour);
    std::vector<HxPixelPoint> pixels;
    for (auto line = lines.rbegin(); line != lines.rend(); ++line)
    {
        if (line->empty())
            continue;
        pixels.clear();
        pixels.reserve(line->size());
        // The first point is drawn at the left edge whatever its year; the others are placed by
        // their time.
        pixels.push_back(HxPixelPoint{m_Area.left, GetYOffsetForValue(line->front().second)});
        for (auto point = line->begin() + 1; point != line->end(); ++point)
            pixels.push_back(
                HxPixelPoint{GetXOffsetForValue(point->first), GetYOffsetForValue(point->second)});
        canvas.Polyline(pixels);
        // A line with a single point has no segment to draw, so this pixel is what marks it.
        canvas.SetPixel(pixels.back().x, pixels.back().y, colour);
    }
}

void HxTimelineChart::DrawFrame(HxCanvas& canvas) const
{
    const int clientBottom = m_ClientHeight;
    canvas.SetPen(HxPenSolid, 1, AxisColour);
    canvas.MoveTo(m_Area.left, m_Area.top);
    canvas.LineTo(m_Area.left, clientBottom - 16);
    const int h = TimeAxisHeight(m_Area, clientBottom, GetValueRange());
    canvas.MoveTo(m_Area.left, h);
    canvas.LineTo(m_ClientWidth - 12, h);

    canvas.SetPen(HxPenDot, 1, TickColour);
    canvas.SetFont(LabelFont);
    canvas.SetTextColour(0x000000u);
    for (int year : TickYears(m_XMinimum, m_XMaximum, m_TickCount))
    {
        // A Boost date throws outside 1400 to 9999, and TickYears does not limit its results.
        if (year < 1400 || year > 9999)
            continue;
        const int x = GetXOffsetForValue(ptime(boost::gregorian::date(year, 1, 1)));
        canvas.MoveTo(x, m_Area.top);
        canvas.LineTo(x, m_Area.bottom - 1);
        // The classic locale keeps digit grouping out of the year, as in 2,030.
        const std::string text = (boost::format("%d", std::locale::classic()) % year).str();
        canvas.TextOut(x - canvas.GetTextExtent(text).x / 2, clientBottom - 16, text);
    }
}

// Writes year, tab and value with six decimals per row, for example 2005 and 1.500000, and a blank
// row after each line, even an empty one.
std::string HxTimelineChart::FormatClipboardData() const
{
    std::string text;
    for (const Points& points : Snapshot())
    {
        for (const auto& point : points)
            text += (boost::format("%1%%2%%3$f", std::locale::classic()) % point.first.date().year() % '\t' %
                     point.second)
                        .str() +
                    "\r\n";
        text += "\r\n";
    }
    return text;
}
