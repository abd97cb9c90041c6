/*
 * Keeps a curve as points sorted by x and computes y between them, either linearly or by a natural
 * cubic spline. The Evaluate methods go through Compute, which deals with missing points and with
 * x outside the curve before it picks the method. The second derivatives for the cubic form are
 * computed on demand and cached, and methods that edit the points call PointsChanged. The code
 * also rounds the y range for display, reads tab-separated fields from a text buffer and draws the
 * curve into a pixel rectangle.
 */
#include "LandweaveLib/HxSpline.h"

#include "LandweaveLib/HxException.h"
#include "LandweaveLib/HxPolylineTarget.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
const char* const BadInputText = "Bad xa input to routine splint";

// The display bound above `value` (not 0) by the rules for positive and negative values.
double RoundedMaximum(double value)
{
    // For a positive value p is the power of ten at or above it. With p = 100, 95 gives 150, 15
    // gives 25, 60 gives 100 and 30 gives 50.
    if (value > 0.0)
    {
        const double p = std::pow(10.0, std::ceil(std::log10(value)));
        if (value > 0.9 * p)
            return 1.5 * p;
        if (value < 0.2 * p)
            return 0.25 * p;
        if (value >= 0.4 * p)
            return p;
        return 0.5 * p;
    }
    // For a negative value p is minus the power of ten at or below its size, and the bound lies
    // nearer to 0. With p = -10, -95 gives -50, -30 gives -10 and -15 gives -5.
    const double p = -std::pow(10.0, std::floor(std::log10(-value)));
    if (value < 9.0 * p)
        return 5.0 * p;
    if (value <= 2.0 * p)
        return p;
    return 0.5 * p;
}

// The end of the field at `cursor`: its tab, its line feed or the end of the text.
char* FieldEnd(char* cursor)
{
    return cursor + std::strcspn(cursor, "\t\n");
}

// Stops at the terminating zero at the latest, which ReadField has placed at the end of the field.
const char* SkipLeadingSpace(const char* text)
{
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\f' || *text == '\v')
        ++text;
    return text;
}

// Converts the field [begin, end) with `convert`, which answers whether a number starts the field.
// The cursor moves past the field and its separator only when it converts.
template <typename Convert> bool ReadField(char*& cursor, Convert convert)
{
    char* end = FieldEnd(cursor);
    // The buffer must be writable: the separator is overwritten with a zero while the field is
    // converted. A failure puts it back, so the same field can be read again as another type;
    // after a success the zero stays.
    const char separator = *end;
    *end = '\0';
    if (!convert(cursor, end))
    {
        *end = separator;
        return false;
    }
    // In "12", tab, "7" the cursor moves to the 7 and then to the end of the text, where it stays.
    // A text field read there succeeds and is empty, so only the number readers notice the end.
    cursor = separator == '\0' ? end : end + 1;
    return true;
}

// A number at the start of the field, after white space and an optional '+'; the C form whatever
// the locale says.
template <typename T> bool ReadNumberField(char*& cursor, T& value)
{
    return ReadField(cursor,
                     [&value](const char* begin, const char* end)
                     {
                         begin = SkipLeadingSpace(begin);
                         if (*begin == '+')
                             ++begin;
                         // Conversion stops at the first character that does not fit, so "12abc"
                         // is read as 12. An empty field or a number out of range fails and leaves
                         // the value unchanged.
                         return std::from_chars(begin, end, value).ec == std::errc();
                     });
}
} // namespace

const float HxSpline::s_roots[30] = {
    0.0f,        1.0f,        1.41421356f, 2.0f,        2.23606798f, 2.82842712f, 3.0f,        3.16227766f,
    3.60555128f, 4.0f,        4.12310563f, 4.24264069f, 4.47213595f, 5.0f,        5.09901951f, 5.38516481f,
    5.65685425f, 5.83095189f, 6.0f,        6.08276253f, 6.32455532f, 6.40312424f, 6.70820393f, 7.0f,
    7.07106781f, 7.21110255f, 7.28010989f, 7.61577311f, 7.81024968f, 8.0f};

HxSpline::HxSpline()
    : m_MinX(0.0), m_MaxX(1.0), m_MinY(-1.0), m_MaxY(1.0), m_Method(LinearInterpolation),
      m_DerivativesValid(false)
{
}

HxSpline::~HxSpline() = default;

// Compares the numbers exactly and leaves out the cached second derivatives, which follow from the
// points.
bool HxSpline::operator==(const HxSpline& other) const
{
    return m_Name == other.m_Name && m_MinX == other.m_MinX && m_MaxX == other.m_MaxX &&
           m_MinY == other.m_MinY && m_MaxY == other.m_MaxY && m_Method == other.m_Method &&
           m_XLabel == other.m_XLabel && m_YLabel == other.m_YLabel && m_X == other.m_X && m_Y == other.m_Y;
}

// Keeps m_X strictly ascending, which Compute and the spline formulas rely on. With points at 0
// and 10, adding 5 inserts it and answers index 1, while adding 10 only replaces its y and answers
// the largest unsigned value.
unsigned int HxSpline::Add(double x, double y)
{
    const auto position = std::lower_bound(m_X.begin(), m_X.end(), x);
    const auto index = static_cast<std::size_t>(position - m_X.begin());
    PointsChanged();
    if (position != m_X.end() && *position == x)
    {
        m_Y[index] = y;
        return std::numeric_limits<unsigned int>::max();
    }
    m_X.insert(position, x);
    m_Y.insert(m_Y.begin() + static_cast<std::ptrdiff_t>(index), y);
    return static_cast<unsigned int>(index);
}

bool HxSpline::RemoveAt(unsigned int index)
{
    if (index >= m_X.size())
        return false;
    m_X.erase(m_X.begin() + index);
    m_Y.erase(m_Y.begin() + index);
    PointsChanged();
    return true;
}

void HxSpline::RemoveAll()
{
    m_X.clear();
    m_Y.clear();
    PointsChanged();
}

void HxSpline::SetYAt(int index, double y)
{
    // The index must name an existing point; it is not checked here as it is in GetAt and
    // RemoveAt.
    m_Y[static_cast<std::size_t>(index)] = y;
    PointsChanged();
}

bool HxSpline::GetAt(unsigned int index, double* x, double* y) const
{
    if (x == nullptr || y == nullptr || index >= m_X.size())
        return false;
    *x = m_X[index];
    *y = m_Y[index];
    return true;
}

// Removes inner points that linear interpolation reproduces within the tolerance, and leaves the
// method set to linear. The first and last points always stay. For (0,0), (1,1), (2,2), (3,5) and
// tolerance 0.1, the point at 1 goes. The point at 2 stays, as the line from (0,0) to (3,5) gives
// about 3.33 there.
void HxSpline::Simplify(double tolerance)
{
    SetMethod(LinearInterpolation);
    std::size_t i = 1;
    while (i + 1 < m_X.size())
    {
        const double x = m_X[i];
        const double y = m_Y[i];
        m_X.erase(m_X.begin() + static_cast<std::ptrdiff_t>(i));
        m_Y.erase(m_Y.begin() + static_cast<std::ptrdiff_t>(i));
        double value = 0.0;
        Compute(x, &value, LinearInterpolation);
        if (std::fabs(value - y) > tolerance)
        {
            m_X.insert(m_X.begin() + static_cast<std::ptrdiff_t>(i), x);
            m_Y.insert(m_Y.begin() + static_cast<std::ptrdiff_t>(i), y);
            // Only a point that is kept moves the index on. After a removal the next point has
            // already slipped into this place.
            ++i;
        }
    }
    PointsChanged();
}

// Outside the points the nearest end value is used, with no extrapolation. The result is false,
// with the output untouched, only for three or more points, an x between the ends and a method
// that is neither linear nor cubic.
bool HxSpline::Compute(double x, double* out, HxSplineMethod method) const
{
    const std::size_t n = m_X.size();
    // Without points the answer is the middle of the y range, which is 0 for the default range of
    // -1 to 1.
    if (n == 0)
    {
        *out = (m_MaxY + m_MinY) / 2.0;
        return true;
    }
    if (n == 1 || x <= m_X.front())
    {
        *out = m_Y.front();
        return true;
    }
    if (x >= m_X.back())
    {
        *out = m_Y.back();
        return true;
    }
    // Two points always take this branch, as a natural cubic through two points is a straight line
    // too.
    if (n == 2 || method == LinearInterpolation)
    {
        std::size_t i = 1;
        // Ends at the first point not left of x, so x lies between i - 1 and i. For (0,0) and
        // (10,20), x = 4 gives 0 + 0.4 * 20 = 8.
        while (i + 1 < n && x > m_X[i])
            ++i;
        *out = m_Y[i - 1] + (x - m_X[i - 1]) / (m_X[i] - m_X[i - 1]) * (m_Y[i] - m_Y[i - 1]);
        return true;
    }
    if (method == CubicSpline)
    {
        *out = EvaluateCubic(x);
        return true;
    }
    return false;
}

void HxSpline::ComputeSecondDerivatives() const
{
    // The natural cubic spline: both end second derivatives are 0, the tridiagonal system is solved in
    // one forward and one backward sweep.
    const std::size_t n = m_X.size();
    // Equal neighbours would lead to a division by zero below.
    for (std::size_t i = 1; i < n; ++i)
        if (m_X[i] == m_X[i - 1])
            throw HxTextException(BadInputText);
    std::vector<double> u(n, 0.0);
    m_SecondDerivatives.assign(n, 0.0);
    for (std::size_t i = 1; i + 1 < n; ++i)
    {
        // During the forward sweep m_SecondDerivatives holds the elimination factors and u the
        // reduced right side. For (0,0), (1,1), (2,0) the middle point has sig 0.5, p 2, factor
        // -0.25, slopes -2 and u -3.
        const double sig = (m_X[i] - m_X[i - 1]) / (m_X[i + 1] - m_X[i - 1]);
        const double p = sig * m_SecondDerivatives[i - 1] + 2.0;
        m_SecondDerivatives[i] = (sig - 1.0) / p;
        const double slopes =
            (m_Y[i + 1] - m_Y[i]) / (m_X[i + 1] - m_X[i]) - (m_Y[i] - m_Y[i - 1]) / (m_X[i] - m_X[i - 1]);
        u[i] = (6.0 * slopes / (m_X[i + 1] - m_X[i - 1]) - sig * u[i - 1]) / p;
    }
    m_SecondDerivatives[n - 1] = 0.0;
    // Turns the factors into the derivatives from right to left, as each needs the one after it;
    // the example above ends with 0, -3, 0. Testing before the decrement lets the unsigned index
    // reach 0 and stop.
    for (std::size_t k = n - 1; k-- > 0;)
        m_SecondDerivatives[k] = m_SecondDerivatives[k] * m_SecondDerivatives[k + 1] + u[k];
    m_DerivativesValid = true;
}

double HxSpline::EvaluateCubic(double x) const
{
    // The size is compared as well as the flag, so the cache is never indexed with a different
    // number of points. Filling it changes members in a const method, so threads that share a
    // spline need a lock.
    if (!m_DerivativesValid || m_SecondDerivatives.size() != m_X.size())
        ComputeSecondDerivatives();
    std::size_t lo = 0;
    std::size_t hi = m_X.size() - 1;
    // Bisection that keeps m_X[lo] <= x < m_X[hi]. Compute has already dealt with an x at or
    // beyond the ends.
    while (hi - lo > 1)
    {
        const std::size_t k = (hi + lo) / 2;
        if (m_X[k] > x)
            hi = k;
        else
            lo = k;
    }
    const double h = m_X[hi] - m_X[lo];
    if (h == 0.0)
        throw HxTextException(BadInputText);
    // The weights a and b add up to 1. In the example with derivatives 0, -3, 0, x = 0.5 gives 0.5
    // from the linear part and 0.1875 from the cubic one, so 0.6875.
    const double a = (m_X[hi] - x) / h;
    const double b = (x - m_X[lo]) / h;
    return a * m_Y[lo] + b * m_Y[hi] +
           ((a * a * a - a) * m_SecondDerivatives[lo] + (b * b * b - b) * m_SecondDerivatives[hi]) * (h * h) /
               6.0;
}

void HxSpline::Evaluate(double x, double* out) const
{
    Compute(x, out, m_Method);
}

void HxSpline::Evaluate(float x, float* out) const
{
    double value = 0.0;
    // If the method cannot be computed, the caller's value stays as it was.
    if (Compute(x, &value, m_Method))
        *out = static_cast<float>(value);
}

double HxSpline::Evaluate(double x) const
{
    double value = 0.0;
    // Where Compute refuses the current method, this overload falls back to linear interpolation,
    // so it always has a value to return. The overloads with an output pointer do not.
    if (!Compute(x, &value, m_Method))
        Compute(x, &value, LinearInterpolation);
    return value;
}

double HxSpline::Evaluate(int x) const
{
    return Evaluate(static_cast<double>(x));
}

float HxSpline::Evaluate(float x) const
{
    return static_cast<float>(Evaluate(static_cast<double>(x)));
}

void HxSpline::SetMethod(HxSplineMethod method)
{
    m_Method = method;
    PointsChanged();
}

void HxSpline::TableLinear(bool linear)
{
    SetMethod(linear ? LinearInterpolation : TableNotLinear);
}

void HxSpline::TblType(int type)
{
    // Here 0 selects the non-linear table and any other number the linear one.
    SetMethod(type == 0 ? TableNotLinear : LinearInterpolation);
}

void HxSpline::ComputeMaxY(double value)
{
    // Both 0, which has no logarithm, and 1 get a fixed bound; other values are rounded, so 30
    // gives 50.
    if (value == 0.0 || value == 1.0)
        m_MaxY = 5.0;
    else
        m_MaxY = RoundedMaximum(value);
}

void HxSpline::ComputeMinY(double value)
{
    if (value == 0.0 || value == 1.0)
        m_MinY = 0.0;
    else
        m_MinY = -RoundedMaximum(-value);
}

// Leaves the minimum as it is; ComputeMinMaxY sets both.
void HxSpline::ComputeMaxY()
{
    if (m_Y.empty())
        m_MaxY = 1.0;
    else
        ComputeMaxY(*std::max_element(m_Y.begin(), m_Y.end()));
}

void HxSpline::ComputeMinMaxY()
{
    if (m_Y.empty())
    {
        m_MaxY = 1.0;
        m_MinY = 0.0;
        return;
    }
    ComputeMaxY(*std::max_element(m_Y.begin(), m_Y.end()));
    ComputeMinY(*std::min_element(m_Y.begin(), m_Y.end()));
}

bool HxSpline::ReadInt(char*& cursor, int& value)
{
    return ReadNumberField(cursor, value);
}

bool HxSpline::ReadFloat(char*& cursor, float& value)
{
    // Numbers in these texts always use the decimal point, whatever the locale says.
    return ReadNumberField(cursor, value);
}

bool HxSpline::ReadString(char*& cursor, std::string& value)
{
    return ReadField(cursor,
                     [&value](const char* begin, const char* end)
                     {
                         // The field is taken as it stands, with its spaces and with a carriage
                         // return before the line feed. An empty field is a valid empty text.
                         value.assign(begin, end);
                         return true;
                     });
}

bool HxSpline::ReadDummy(char*& cursor)
{
    // Skips one field whatever it holds, and so always succeeds.
    return ReadField(cursor, [](const char*, const char*) { return true; });
}

namespace LandweaveLib
{

HxPolylineTarget::~HxPolylineTarget() = default;

namespace SplineUtil
{

void DrawSpline(HxPolylineTarget& target, const HxPixelRect& rect, const HxSpline& spline)
{
    // One column or one row leaves no span to scale the range onto; an empty y range none to scale.
    if (rect.Width() < 2 || rect.Height() < 2 || spline.GetMaxY() == spline.GetMinY())
        return;
    // The last column, not the right edge, stands for the largest x. With columns 0 to 100 and x
    // from 0 to 1 the step is 0.01.
    const double xScale = (spline.GetMaxX() - spline.GetMinX()) / (rect.right - rect.left - 1);
    // Negative, as rows grow downwards while y grows upwards. With rows 0 to 100 and y from -1 to
    // 1 it is -50, so y = 1 falls on row 0 and y = -1 on row 100.
    const double rowScale =
        static_cast<double>(rect.bottom - rect.top - 1) / (spline.GetMinY() - spline.GetMaxY());
    // Points far outside only move the pen; they are kept within a range that converts to int.
    const double farAbove = rect.top - 1.0e6;
    const double farBelow = rect.bottom + 1.0e6;
    bool previousInside = false;
    for (int column = rect.left; column < rect.right; ++column)
    {
        const double x = (column - rect.left) * xScale + spline.GetMinX();
        const double y = spline.Evaluate(x);
        double row = (y - spline.GetMaxY()) * rowScale + rect.top;
        // NaN has no int value, so it is treated as a point far above and leaves a gap in the
        // curve.
        if (std::isnan(row) || row < farAbove)
            row = farAbove;
        else if (row > farBelow)
            row = farBelow;
        const HxPixelPoint point{column, static_cast<int>(row)};
        const bool inside = point.y >= rect.top && point.y < rect.bottom;
        // A segment is drawn only if both its ends are inside, so the curve is never drawn beyond
        // the rectangle. The first column always just sets the pen.
        if (inside && previousInside)
            target.LineTo(point);
        else
            target.MoveTo(point);
        previousInside = inside;
    }
}

} // namespace SplineUtil
} // namespace LandweaveLib
