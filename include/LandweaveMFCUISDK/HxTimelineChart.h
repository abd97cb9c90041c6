#pragma once

#include "LandweaveMFCUISDK/HxTimelineDataAccumulator.h"

#include <boost/date_time/posix_time/ptime.hpp>
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <string>
#include <vector>

class HxCanvas;

/// The geometry of a time-line chart, in pixels of the window's client area.
namespace HxTimelineChartGeometry
{
/// The rectangle the lines are drawn in.
struct PlotArea
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

/// 8 pixels in from the sides, 12 from the top, 16 from the bottom.
PlotArea PlotAreaFor(int clientWidth, int clientHeight);

/// The value axis' bounds.
struct ValueRange
{
    double minimum = 0.0;
    double maximum = 0.0;
};

/// A tenth of the larger magnitude, rounded up to the next 1, 2 or 5 times a power of ten; the tenth
/// itself when it is 0 or out of the powers 1e-10 to 1e10.
double RoundedStep(double smallest, double largest);
/// The values' range widened outward to whole steps; a bound already on a step still moves one step
/// outward, and a bound on the zero side stays at zero.
ValueRange RoundedRange(double smallest, double largest);
/// The top of the value axis as drawn: 1 when both bounds are 0, so that the axis has a height.
double DisplayMaximum(const ValueRange& range);
/// The pixel row of `value`.
int YOffset(const PlotArea& area, const ValueRange& range, double value);
/// The pixel column of `time`'s calendar year; an axis whose first and last year coincide counts a
/// span of one year.
int XOffset(const PlotArea& area, const boost::posix_time::ptime& minimum,
            const boost::posix_time::ptime& maximum, const boost::posix_time::ptime& time);
/// The row of the time axis: the zero line, or the bottom when every value is at least 0, or the top
/// when none is above 0.
int TimeAxisHeight(const PlotArea& area, int clientBottom, const ValueRange& range);
/// The years of the `count` ticks after the first year, evenly spaced in whole years.
std::vector<int> TickYears(const boost::posix_time::ptime& minimum, const boost::posix_time::ptime& maximum,
                           int count);
} // namespace HxTimelineChartGeometry

/// The drawing of a time-line graph without its window: lines of recorded values against calendar
/// years, with a rounded value range, year ticks and the text of its clipboard copy.
///
/// Window thread only. The lines are written by the simulation worker meanwhile: every drawing and
/// copy works on one copy of all lines taken at its start, so the axes and the lines always agree.
class HxTimelineChart
{
public:
    using Line = boost::shared_ptr<HxTimeLineData<double>>;
    using Points = std::vector<HxTimeLineData<double>::Point>;

    HxTimelineChart();

    /// Shares `line`; an empty pointer is ignored. The ranges follow at the next `Refresh`.
    void AddTimeline(Line line);
    /// The ranges are recomputed at the next paint.
    void Refresh() { m_RangeDirty = true; }
    /// The time axis always reaches back to this time.
    void SetMinimalMinimum(const boost::posix_time::ptime& time) { m_MinimalMinimum = time; }
    /// The time axis always reaches forward to this time.
    void SetMaximalMaximum(const boost::posix_time::ptime& time) { m_MaximalMaximum = time; }

    /// The points of all lines.
    unsigned GetNumGraphPoints() const;
    int GetXOffsetForValue(const boost::posix_time::ptime& time) const;
    int GetYOffsetForValue(double value) const;
    void UpdateControlAreas(int clientWidth, int clientHeight);
    /// Widens the time range to the points and rounds the value range; leaves both with no points.
    void UpdateMinMaxCache();

    /// Draws the whole chart on a white client area of the size.
    void Paint(HxCanvas& canvas, int clientWidth, int clientHeight);
    /// The axes and the year ticks with their labels.
    void DrawFrame(HxCanvas& canvas) const;
    /// Every line's points as "year\tvalue\r\n", each line followed by "\r\n".
    std::string FormatClipboardData() const;

    const HxTimelineChartGeometry::PlotArea& GetPlotArea() const { return m_Area; }
    HxTimelineChartGeometry::ValueRange GetValueRange() const { return {m_YMinimum, m_YMaximum}; }
    boost::posix_time::ptime GetXMinimum() const { return m_XMinimum; }
    boost::posix_time::ptime GetXMaximum() const { return m_XMaximum; }
    /// The label above the value axis.
    std::string GetAxisLabel() const;

    /// The label font.
    static constexpr const char* LabelFont = "Sans 7";
    static constexpr std::uint32_t LineColour = 0x0000FFu;
    static constexpr std::uint32_t AxisColour = 0x808080u;
    static constexpr std::uint32_t TickColour = 0xBFBFBFu;

private:
    std::vector<Points> Snapshot() const;
    void UpdateMinMaxCache(const std::vector<Points>& lines);

    std::vector<Line> m_Lines;
    std::vector<std::uint32_t> m_LineColours{LineColour};
    double m_YMinimum;
    double m_YMaximum;
    boost::posix_time::ptime m_XMinimum;
    boost::posix_time::ptime m_XMaximum;
    boost::posix_time::ptime m_MinimalMinimum;
    boost::posix_time::ptime m_MaximalMaximum;
    int m_TickCount = 5;
    bool m_RangeDirty = false;
    HxTimelineChartGeometry::PlotArea m_Area;
    int m_ClientWidth = 0;
    int m_ClientHeight = 0;
};
