/*
 * Holds the editing rules for a spline shown in a pixel rectangle, without drawing anything
 * itself. Marker rectangles and selection flags run parallel to the spline's points, and
 * Reinitialize rebuilds both whenever points, ranges or the rectangle change; a drag instead
 * updates them in place. With history on, points up to a fixed X cannot be picked, and a point is
 * kept at that X as the border. Two free functions at the end check values typed into dialogs and
 * show a message when they refuse them.
 */
#include "LandweaveMFCUISDK/HxSplineEditModel.h"

#include "LandweaveLib/HxMessageBox.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace LandweaveMFCUISDK
{
namespace
{
namespace UI = LandweaveLib::UI;

// Nearest whole number for values from 0 up, with halves going up: 2.5 + 0.5 is cut to 3.
int Rounded(double value)
{
    return static_cast<int>(value + 0.5);
}

// Right and bottom edges are excluded, so a point on the border between two adjoining rectangles
// belongs to just one.
bool Holds(const HxPixelRect& rect, int x, int y)
{
    return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}

// The format is chosen at run time and must consume exactly two doubles. Text beyond 255
// characters is cut off.
std::string Formatted(const char* format, double a, double b)
{
    char text[256];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}
} // namespace

// Picks a round step and the first line at or below lo. For 0 to 50, log10 is about 1.7, rounded
// up to 2 and lowered to 1, so the step is 10; five steps give six lines before the limits apply.
// An empty or reversed range yields a single line.
HxGridLines ComputeLines(double lo, double hi, int minLines, int maxLines)
{
    HxGridLines lines;
    int e = lo < hi ? static_cast<int>(std::ceil(std::log10(hi - lo))) : 0;
    --e;
    lines.step = std::pow(10.0, e);
    lines.start = std::floor(lo / lines.step) * lines.step;
    if (!(lo < hi))
    {
        lines.count = 1;
        return lines;
    }
    int count = static_cast<int>((std::ceil(hi / lines.step) * lines.step - lines.start) / lines.step);
    // Doubling the step halves the number of steps. From 5 to 105 there are 11 steps of 10 from 0;
    // one doubling leaves 5 steps of 20, with the last line at 100.
    while (count + 1 > maxLines)
    {
        lines.step *= 2;
        count /= 2;
    }
    // A count of 0 cannot grow by doubling.
    while (count + 1 < minLines && count > 0)
    {
        lines.step /= 2;
        count *= 2;
    }
    lines.count = count + 1;
    return lines;
}

void HxSplineEditModel::SetSpline(const HxSpline& spline, bool useHistory, double fixedX)
{
    m_Spline = spline;
    // Cleared first, because the old history belongs to the old spline. Otherwise SetHistory could
    // return early for the same X or remove a point from the new one. A fixed X of 0 or less means
    // no history.
    m_UsesHistory = false;
    if (useHistory && fixedX > 0)
        SetHistory(fixedX);
    Reinitialize();
}

void HxSplineEditModel::SetGraphRect(const HxPixelRect& graph)
{
    m_Graph = graph;
    Reinitialize();
}

// Maps X to a pixel column, 8 pixels in from the left edge. With a range of 0 to 10, a plot width
// of 200 and left = 0, x = 5 gives 100 + 8 = 108. The range must not be empty, as its width is the
// divisor.
int HxSplineEditModel::Column(double x) const
{
    const double t = (x - m_Spline.GetMinX()) / (m_Spline.GetMaxX() - m_Spline.GetMinX()) * PlotWidth();
    return m_Graph.left + Rounded(t) + 8;
}

int HxSplineEditModel::Row(double y) const
{
    // Measured down from the maximum because pixel rows grow downwards: the largest Y lands 8
    // pixels below the top.
    const double r = (m_Spline.GetMaxY() - y) / (m_Spline.GetMaxY() - m_Spline.GetMinY()) * PlotHeight();
    return m_Graph.top + Rounded(r) + 8;
}

// Clears the selection, so it cannot be called in the middle of a drag without losing the dragged
// point.
void HxSplineEditModel::Reinitialize()
{
    const unsigned n = m_Spline.GetSize();
    m_PointRects.assign(n, HxPixelRect());
    m_Selection.assign(n, false);
    // A Y range that is empty or reversed would spoil the division in Row, so it is recomputed
    // before any row is calculated. The dialog compares as float: 1 and 1.000000001 count as equal
    // there but not in a control.
    const bool widen =
        m_Kind == Kind::Dialog
            ? !(static_cast<float>(m_Spline.GetMinY()) < static_cast<float>(m_Spline.GetMaxY()))
            : !(m_Spline.GetMinY() < m_Spline.GetMaxY());
    if (widen)
        m_Spline.ComputeMinMaxY();
    for (unsigned i = 0; i < n; ++i)
    {
        const int column = Column(m_Spline.GetXAt(i));
        const int row = Row(m_Spline.GetYAt(i));
        // The edges add up to twice the centre, so code that averages them gets the exact centre
        // back: 101 and 115 give 108.
        m_PointRects[i] = HxPixelRect{column - 7, row - 7, column + 7, row + 7};
    }
    if (m_UsesHistory)
    {
        // The band is clipped to the graph. A fixed X left of it gives a band of zero width.
        int right = std::min(Column(m_LastFixedX), m_Graph.right);
        if (right < m_Graph.left)
            right = m_Graph.left;
        m_HistoryBand = HxPixelRect{m_Graph.left, m_Graph.top, right, m_Graph.bottom};
    }
    else
        m_HistoryBand = HxPixelRect();
}

// Makes sure a point stands at h. It serves as the left neighbour of the first free point, so
// MoveTo cannot drag a free point past the border.
void HxSplineEditModel::SetHistory(double h)
{
    if (m_UsesHistory && h == m_LastFixedX)
        return;
    // Takes out the helper point of an earlier history first, so that they do not pile up.
    DisableHistory();
    m_UsesHistory = true;
    m_LastFixedX = h;
    const unsigned n = m_Spline.GetSize();
    unsigned i = 0;
    while (i < n && m_Spline.GetXAt(i) < h)
        ++i;
    if (i < n && m_Spline.GetXAt(i) == h)
        return;
    m_Spline.Add(h, m_Spline.Evaluate(h));
    const auto level = [this](unsigned a, unsigned b)
    {
        return std::fabs(m_Spline.GetYAt(a) - m_Spline.GetYAt(b)) <= Level;
    };
    // Relies on Add keeping X order, so the new point has index i. If it became the first or last
    // point and the curve is flat there, the old end point next to it says nothing more and is
    // removed. With n = 3 and h beyond the end, the new point is 3 and point 2 may go.
    if (i == 0 && n > 1 && level(0, 1) && level(1, 2))
        m_Spline.RemoveAt(1);
    else if (i == n && n >= 2 && level(n - 2, n - 1) && level(n - 2, n))
        m_Spline.RemoveAt(n - 1);
}

void HxSplineEditModel::DisableHistory()
{
    if (!m_UsesHistory)
        return;
    const unsigned n = m_Spline.GetSize();
    // Points at either end of the X range stay, and so do splines of two points or fewer, where a
    // removal would leave too little to compare.
    if (m_LastFixedX != m_Spline.GetMinX() && m_LastFixedX != m_Spline.GetMaxX() && n > 2)
    {
        unsigned j = 1;
        while (j + 1 < n && m_Spline.GetXAt(j) < m_LastFixedX)
            ++j;
        if (j + 1 < n && m_Spline.GetXAt(j) == m_LastFixedX)
        {
            // The point that the history added goes again when the function is the same without it.
            const double x = m_Spline.GetXAt(j);
            const double y = m_Spline.GetYAt(j);
            const double with = m_Spline.Evaluate(x);
            m_Spline.RemoveAt(j);
            const double without = m_Spline.Evaluate(x);
            // The tolerance grows with the Y range: a range of 5000 allows a difference of 0.005,
            // unless Level is larger. A point that the caller's spline already had at this X goes
            // through the same test.
            const double tolerance = std::max(Level, (m_Spline.GetMaxY() - m_Spline.GetMinY()) * 1e-6);
            if (std::fabs(with - without) > tolerance)
                m_Spline.Add(x, y);
        }
    }
    m_UsesHistory = false;
}

int HxSplineEditModel::HitTestPoint(int x, int y) const
{
    const int n = static_cast<int>(m_PointRects.size());
    int first = 0;
    // Fixed points are skipped before the search, so no mouse action can reach them. Where free
    // markers overlap, the lowest index wins.
    if (m_UsesHistory)
    {
        while (first < n && !(m_Spline.GetXAt(first) > m_LastFixedX))
            ++first;
        if (first == n)
            return -1;
    }
    for (int i = first; i < n; ++i)
        if (Holds(m_PointRects[i], x, y))
            return i;
    return -1;
}

std::vector<std::string> HxSplineEditModel::PointListRows() const
{
    std::vector<std::string> rows;
    // For a distance range the rows are the curve's values at the fixed roots, not the spline's
    // own points.
    if (IsDistanceRange())
    {
        for (int i = 0; i < HxSpline::NRoots(); ++i)
        {
            const float d = HxSpline::Root(i);
            rows.push_back(Formatted("%4.2f   %4.2f", d, m_Spline.Evaluate(d)));
        }
        return rows;
    }
    bool marked = false;
    for (unsigned i = 0; i < m_Spline.GetSize(); ++i)
    {
        // The separator goes before the first free point. If every point is fixed it is added
        // after the loop, so history always shows exactly one.
        if (m_UsesHistory && !marked && m_Spline.GetXAt(i) > m_LastFixedX)
        {
            rows.push_back("--------");
            marked = true;
        }
        rows.push_back(Formatted("%.6lg   %.6lg", m_Spline.GetXAt(i),
                                 static_cast<double>(static_cast<float>(m_Spline.GetYAt(i)))));
    }
    if (m_UsesHistory && !marked)
        rows.push_back("--------");
    return rows;
}

void HxSplineEditModel::ButtonDown(int x, int y)
{
    if (m_ReadOnly)
        return;
    // A press on empty space also starts a drag, but with nothing selected MoveTo then changes
    // nothing.
    m_Dragging = true;
    m_LastX = x;
    m_LastY = y;
    std::fill(m_Selection.begin(), m_Selection.end(), false);
    const int hit = HitTestPoint(x, y);
    if (hit >= 0)
        m_Selection[hit] = true;
}

bool HxSplineEditModel::MoveTo(int x, int y)
{
    if (!m_Dragging || !Holds(m_Graph, x, y))
        return false;
    // Measured from the last position that produced a move, as m_LastX and m_LastY change only
    // then. Steps too small or blocked add up until the point can follow.
    const int dx = x - m_LastX;
    const int dy = y - m_LastY;
    const int n = static_cast<int>(m_PointRects.size());
    const double W = PlotWidth();
    const double H = PlotHeight();
    bool moved = false;
    for (int i = 0; i < n; ++i)
    {
        if (!m_Selection[i])
            continue;
        const auto centre = [this](int k)
        {
            return (m_PointRects[k].left + m_PointRects[k].right) / 2;
        };
        const int cx = centre(i);
        const int cy = (m_PointRects[i].top + m_PointRects[i].bottom) / 2;
        const int row = std::clamp(cy + dy, m_Graph.top + 8, m_Graph.bottom - 8);
        int column = cx;
        // End points move only up and down. An inner point stays at least one pixel from its
        // neighbours: with centres at 100 and 120 it can reach 101 to 119.
        if (i > 0 && i < n - 1)
        {
            column = std::clamp(cx + dx, m_Graph.left + 8, m_Graph.right - 8);
            column = std::max(column, centre(i - 1) + 1);
            column = std::min(column, centre(i + 1) - 1);
        }
        const double oldX = m_Spline.GetXAt(i);
        // Converts the pixel shift back to X units: 4 pixels of a 200-pixel plot over a range of 0
        // to 10 add 0.2. Working from the shift keeps the point's exact value when the column does
        // not change.
        const double newX = oldX + (m_Spline.GetMaxX() - m_Spline.GetMinX()) * ((column - cx) / W);
        const double newY =
            m_Spline.GetYAt(i) + (m_Spline.GetMaxY() - m_Spline.GetMinY()) * (-(row - cy) / H);
        const bool abovePrevious = i == 0 ? newX >= oldX : newX > m_Spline.GetXAt(i - 1);
        const bool belowNext = i == n - 1 ? newX <= oldX : newX < m_Spline.GetXAt(i + 1);
        if ((column != cx || row != cy) && abovePrevious && belowNext)
        {
            HxPixelRect& rect = m_PointRects[i];
            // The rectangle is shifted by hand because Reinitialize would clear the selection. The
            // new X lies strictly between the neighbours, so removing and adding the point keeps
            // its index and the arrays stay parallel.
            rect = HxPixelRect{rect.left + column - cx, rect.top + row - cy, rect.right + column - cx,
                               rect.bottom + row - cy};
            m_Spline.RemoveAt(i);
            m_Spline.Add(newX, newY);
            m_LastX = x;
            m_LastY = y;
            moved = true;
        }
    }
    return moved;
}

HxSplineEditModel::Outcome HxSplineEditModel::DoubleClick(int x, int y)
{
    if (m_ReadOnly)
        return Outcome::Nothing;
    const int hit = HitTestPoint(x, y);
    const int n = static_cast<int>(m_Spline.GetSize());
    if (m_Kind == Kind::Control)
    {
        // A control can only lose inner points. The dialog may delete any point it can hit while
        // more than one remains, and adds a point on a click elsewhere.
        const HxPixelRect plot{m_Graph.left + 8, m_Graph.top + 8, m_Graph.right - 8, m_Graph.bottom - 8};
        if (!Holds(plot, x, y) || hit <= 0 || hit >= n - 1)
            return Outcome::Nothing;
        m_Spline.RemoveAt(hit);
    }
    else
    {
        if (!Holds(m_Graph, x, y))
            return Outcome::Nothing;
        if (hit >= 0)
        {
            if (n <= 1)
                return Outcome::Nothing;
            m_Spline.RemoveAt(hit);
        }
        else
        {
            // The reverse of Column and Row: with left = 0, a plot width of 200 and a range of 0
            // to 10, column 108 gives 100 / 200 of the range, so X = 5.
            const double vx =
                m_Spline.GetMinX() + (m_Spline.GetMaxX() - m_Spline.GetMinX()) *
                                         ((x - (m_Graph.left + 8)) / static_cast<double>(PlotWidth()));
            const double vy =
                m_Spline.GetMaxY() - (m_Spline.GetMaxY() - m_Spline.GetMinY()) *
                                         ((y - (m_Graph.top + 8)) / static_cast<double>(PlotHeight()));
            if (m_UsesHistory && !(vx > m_LastFixedX))
                return Outcome::Refused;
            m_Spline.Add(vx, vy);
        }
    }
    Reinitialize();
    return Outcome::Changed;
}

// Equal bounds tell the point dialog that X is locked, which applies to both end points. The index
// must be valid. Inner points stay one pixel's worth of X from their neighbours: 10 / 200 = 0.05,
// so neighbours at 2 and 3 give 2.05 to 2.95.
void HxSplineEditModel::GetEditBounds(int index, double& lower, double& upper) const
{
    const int n = static_cast<int>(m_Spline.GetSize());
    if (index <= 0 || index >= n - 1)
    {
        lower = upper = m_Spline.GetXAt(index);
        return;
    }
    const double pixel = (m_Spline.GetMaxX() - m_Spline.GetMinX()) / PlotWidth();
    lower = m_Spline.GetXAt(index - 1) + pixel;
    upper = m_Spline.GetXAt(index + 1) - pixel;
}

void HxSplineEditModel::ReplacePoint(int index, double x, double y)
{
    m_Spline.RemoveAt(static_cast<unsigned>(index));
    m_Spline.Add(x, y);
    Reinitialize();
}

// Turns a list row into a point index, or -1 when it cannot be edited. The separator row fails
// because it does not parse as two numbers.
int HxSplineEditModel::PointOfRow(int row, const std::string& text) const
{
    double x = 0;
    double y = 0;
    if (m_ReadOnly || row < 0 || std::sscanf(text.c_str(), " %lf %lf ", &x, &y) != 2)
        return -1;
    if (!m_UsesHistory)
        return row < static_cast<int>(m_Spline.GetSize()) ? row : -1;
    // Fixed points are refused by the X shown in the row, so only rows below the separator get
    // further. With two fixed points the separator is row 2, and row 3 becomes point 3 - 1 = 2.
    if (!(x > m_LastFixedX))
        return -1;
    // Rows after the "--------" row are one further down than their points.
    const std::vector<std::string> rows = PointListRows();
    int point = row;
    for (int r = 0; r < row && r < static_cast<int>(rows.size()); ++r)
        if (rows[r] == "--------")
            point = row - 1;
    return point < static_cast<int>(m_Spline.GetSize()) ? point : -1;
}

// Bounds that are equal or reversed accept any X, which fits the locked X of an end point. The
// 1e-6 allowance lets a value typed exactly at a small bound such as 2.05 pass despite float
// rounding.
bool AcceptEditPoint(float x, float lower, float upper, const std::string& format)
{
    if (upper > lower && (x + 1e-6f <= lower || x - 1e-6f >= upper))
    {
        const std::string shown =
            format.empty() ? std::string("The X-value should be between %g and %g") : format;
        UI::ShowMessageBox(Formatted(shown.c_str(), lower, upper), std::string(),
                           UI::MB_OK | UI::MB_ICONEXCLAMATION);
        return false;
    }
    return true;
}

bool AcceptMargins(double minX, double maxX, double minY, double maxY)
{
    // Both axes are tested before any message, so one box names X, Y or both. Equal limits are
    // refused, and the negated comparison refuses a NaN as well.
    const bool xWrong = !(minX < maxX);
    const bool yWrong = !(minY < maxY);
    if (!xWrong && !yWrong)
        return true;
    const std::string which = xWrong && yWrong ? "X and Y" : (xWrong ? "X" : "Y");
    UI::ShowMessageBox(
        "For the margins it should hold that the maximum value must be greater than the minimum "
        "value.\n\nThis doesn't hold for the margins of " +
            which + ".",
        std::string(), UI::MB_OK | UI::MB_ICONEXCLAMATION);
    return false;
}

} // namespace LandweaveMFCUISDK
