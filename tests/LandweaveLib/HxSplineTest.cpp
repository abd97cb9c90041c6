#include "LandweaveLib/HxSpline.h"

#include "LandweaveLib/HxException.h"
#include "LandweaveLib/HxPolylineTarget.h"
#include "LandweaveLib/HxToppedOffParabola.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

// Reaches the private points and field readers of a table function.
class HxSplineTestAccess
{
public:
    static void SetPoints(HxSpline& spline, std::vector<double> x, std::vector<double> y)
    {
        spline.m_X = std::move(x);
        spline.m_Y = std::move(y);
        spline.m_DerivativesValid = false;
    }
    static bool ReadInt(char*& cursor, int& value) { return HxSpline::ReadInt(cursor, value); }
    static bool ReadFloat(char*& cursor, float& value) { return HxSpline::ReadFloat(cursor, value); }
    static bool ReadString(char*& cursor, std::string& value) { return HxSpline::ReadString(cursor, value); }
    static bool ReadDummy(char*& cursor) { return HxSpline::ReadDummy(cursor); }
};

// The table function befriends the class above by its name in the global namespace.
namespace HxSplineTests
{

namespace
{
HxSpline Table(const std::vector<std::pair<double, double>>& points)
{
    HxSpline spline;
    for (const auto& point : points)
        spline.Add(point.first, point.second);
    return spline;
}

std::vector<double> Xs(const HxSpline& spline)
{
    std::vector<double> xs;
    for (unsigned int i = 0; i < spline.GetSize(); ++i)
        xs.push_back(spline.GetXAt(i));
    return xs;
}
} // namespace

TEST(HxSpline, NewTableHasItsDefaults)
{
    HxSpline spline;
    EXPECT_EQ(0.0, spline.GetMinX());
    EXPECT_EQ(1.0, spline.GetMaxX());
    EXPECT_EQ(-1.0, spline.GetMinY());
    EXPECT_EQ(1.0, spline.GetMaxY());
    EXPECT_EQ(HxSpline::LinearInterpolation, spline.GetMethod());
    EXPECT_EQ(0u, spline.GetSize());
    // An empty table evaluates to the middle of its y range.
    EXPECT_EQ(0.0, spline.Evaluate(0.3));
    spline.SetMinY(2.0);
    spline.MaxY(6.0);
    EXPECT_EQ(4.0, spline.Evaluate(5));
    double out = -1.0;
    spline.Evaluate(0.0, &out);
    EXPECT_EQ(4.0, out);
}

TEST(HxSpline, AddKeepsXIncreasingAndReplacesAnEqualX)
{
    HxSpline spline;
    EXPECT_EQ(0u, spline.Add(1, 2));
    EXPECT_EQ(1u, spline.Add(3, 4));
    EXPECT_EQ(1u, spline.Add(2, 5));
    EXPECT_EQ((std::vector<double>{1, 2, 3}), Xs(spline));
    EXPECT_EQ(std::numeric_limits<unsigned int>::max(), spline.Add(2, 7));
    EXPECT_EQ(static_cast<unsigned int>(-1), spline.Add(2, 7));
    EXPECT_EQ(3u, spline.GetSize());
    EXPECT_EQ(7.0, spline.GetYAt(1));

    double x = 0.0;
    double y = 0.0;
    EXPECT_TRUE(spline.GetAt(2, &x, &y));
    EXPECT_EQ(3.0, x);
    EXPECT_EQ(4.0, y);
    EXPECT_FALSE(spline.GetAt(3, &x, &y));
    EXPECT_FALSE(spline.GetAt(0, nullptr, &y));
    EXPECT_FALSE(spline.GetAt(0, &x, nullptr));
    EXPECT_EQ(3.0, x); // untouched by the failed calls

    EXPECT_FALSE(spline.RemoveAt(3));
    EXPECT_TRUE(spline.RemoveAt(0));
    EXPECT_EQ((std::vector<double>{2, 3}), Xs(spline));
    spline.SetYAt(0, 1.5);
    EXPECT_EQ(1.5, spline.GetYAt(0));
    spline.RemoveAll();
    EXPECT_EQ(0u, spline.GetSize());
}

TEST(HxSpline, LinearAndCubicValues)
{
    HxSpline spline = Table({{0, 0}, {1, 1}, {2, 0}});
    const struct
    {
        double x;
        double linear;
    } cases[] = {{0.5, 0.5}, {-1.0, 0.0}, {0.0, 0.0}, {1.0, 1.0}, {1.25, 0.75}, {2.0, 0.0}, {5.0, 0.0}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(c.linear, spline.Evaluate(c.x)) << c.x;

    spline.SetMethod(HxSpline::CubicSpline);
    EXPECT_DOUBLE_EQ(1.0, spline.Evaluate(1.0));
    // The natural spline through these points has y'' = -3 at x = 1: y(0.5) = 0.5 + 3/16.
    EXPECT_DOUBLE_EQ(0.6875, spline.Evaluate(0.5));
    EXPECT_DOUBLE_EQ(0.6875, spline.Evaluate(1.5));
    EXPECT_FLOAT_EQ(0.6875f, spline.Evaluate(0.5f));

    // Changing a point invalidates the cached derivatives.
    spline.SetYAt(1, 2.0);
    EXPECT_DOUBLE_EQ(1.375, spline.Evaluate(0.5));
    spline.Add(3, 0);
    EXPECT_DOUBLE_EQ(2.0, spline.Evaluate(1.0));

    // With two points every method interpolates linearly.
    HxSpline two = Table({{0, 0}, {4, 8}});
    two.SetMethod(HxSpline::CubicSpline);
    EXPECT_DOUBLE_EQ(2.0, two.Evaluate(1.0));
}

TEST(HxSpline, EqualNeighbouringXInTheCubicPathThrow)
{
    HxSpline spline;
    HxSplineTestAccess::SetPoints(spline, {0, 1, 1, 2}, {0, 1, 2, 3});
    spline.SetMethod(HxSpline::CubicSpline);
    try
    {
        spline.Evaluate(0.5);
        FAIL() << "no exception";
    }
    catch (const HxTextException& e)
    {
        EXPECT_STREQ("Bad xa input to routine splint", e.what());
    }
    double out = 0.0;
    EXPECT_THROW(spline.Evaluate(1.5, &out), HxTextException);
    spline.SetMethod(HxSpline::LinearInterpolation);
    EXPECT_NO_THROW(spline.Evaluate(0.5));
}

TEST(HxSpline, TableTypeSettersAndTheNotLinearMethod)
{
    HxSpline spline = Table({{0, 0}, {1, 1}, {2, 0}});
    spline.TableLinear(false);
    EXPECT_EQ(HxSpline::TableNotLinear, spline.GetMethod());
    EXPECT_FALSE(spline.TableLinear());
    EXPECT_FALSE(spline.GetTableLinear());
    EXPECT_FALSE(spline.TblType());
    EXPECT_FALSE(spline.GetTblType());

    // The pointer forms leave their output alone between points, the value forms interpolate.
    double out = 42.0;
    spline.Evaluate(0.5, &out);
    EXPECT_EQ(42.0, out);
    float outFloat = 42.0f;
    spline.Evaluate(0.5f, &outFloat);
    EXPECT_EQ(42.0f, outFloat);
    EXPECT_DOUBLE_EQ(0.5, spline.Evaluate(0.5));
    EXPECT_FLOAT_EQ(0.5f, spline.Evaluate(0.5f));
    EXPECT_DOUBLE_EQ(1.0, spline.Evaluate(1));
    // Outside the points every form has the end values.
    spline.Evaluate(-3.0, &out);
    EXPECT_EQ(0.0, out);

    const struct
    {
        int type;
        HxSpline::HxSplineMethod method;
    } types[] = {{0, HxSpline::TableNotLinear},
                 {1, HxSpline::LinearInterpolation},
                 {-4, HxSpline::LinearInterpolation},
                 {2, HxSpline::LinearInterpolation}};
    for (const auto& t : types)
    {
        spline.SetMethod(HxSpline::CubicSpline);
        spline.SetTblType(t.type);
        EXPECT_EQ(t.method, spline.GetMethod()) << t.type;
        spline.SetMethod(HxSpline::CubicSpline);
        spline.TblType(t.type);
        EXPECT_EQ(t.method, spline.GetMethod()) << t.type;
    }
    spline.SetTableLinear(true);
    EXPECT_TRUE(spline.GetTableLinear());
    spline.SetMethod(HxSpline::CubicSpline);
    EXPECT_FALSE(spline.TableLinear());
}

TEST(HxSpline, SimplifyKeepsOnlyThePointsOutsideTheTolerance)
{
    HxSpline collinear = Table({{0, 0}, {1, 1}, {2, 2}});
    collinear.SetMethod(HxSpline::CubicSpline);
    collinear.Simplify(0.01);
    EXPECT_EQ((std::vector<double>{0, 2}), Xs(collinear));
    EXPECT_EQ(HxSpline::LinearInterpolation, collinear.GetMethod());

    // (1, 1.005) is within the tolerance of (0, 0)-(2, 2) and goes; (2, 2) is far from (0, 0)-(3, 0) and
    // (3, 0) from (2, 2)-(4, 0), so both stay; (4, 0) lies on (3, 0)-(5, 0) and goes.
    HxSpline mixed = Table({{0, 0}, {1, 1.005}, {2, 2}, {3, 0}, {4, 0}, {5, 0}});
    mixed.Simplify(0.01);
    EXPECT_EQ((std::vector<double>{0, 2, 3, 5}), Xs(mixed));

    HxSpline small = Table({{0, 0}, {1, 5}});
    small.Simplify(0.01);
    EXPECT_EQ(2u, small.GetSize());
}

TEST(HxSpline, NeighbourhoodDistances)
{
    EXPECT_EQ(30, HxSpline::NRoots());
    EXPECT_EQ(0.0f, HxSpline::Root(0));
    EXPECT_FLOAT_EQ(std::sqrt(2.0f), HxSpline::Root(2));
    EXPECT_EQ(8.0f, HxSpline::Root(29));
    // Every distinct distance between two cells up to 8 cells, increasing.
    std::vector<float> expected;
    for (int sum = 0; sum <= 64; ++sum)
    {
        bool found = false;
        for (int a = 0; a <= 8 && !found; ++a)
            for (int b = 0; b <= a && !found; ++b)
                found = a * a + b * b == sum;
        if (found)
            expected.push_back(std::sqrt(static_cast<float>(sum)));
    }
    ASSERT_EQ(30u, expected.size());
    for (int i = 0; i < HxSpline::NRoots(); ++i)
    {
        EXPECT_FLOAT_EQ(expected[i], HxSpline::Root(i)) << i;
        EXPECT_EQ(HxSpline::s_roots[i], HxSpline::Root(i));
    }
}

TEST(HxSpline, DisplayRangeIsRounded)
{
    const struct
    {
        double value;
        double maximum;
        double minimum;
    } cases[] = {
        {37, 50, 10},   {45, 100, 10},   {95, 150, 50},     {15, 25, 5},      {0, 5, 0},
        {1, 5, 0},      {0.3, 0.5, 0.1}, {2, 5, 1},         {-37, -10, -50},  {-95, -50, -150},
        {-15, -5, -25}, {150, 250, 50},  {1000, 1500, 500}, {-1, -0.5, -1.5},
    };
    for (const auto& c : cases)
    {
        HxSpline spline;
        spline.ComputeMaxY(c.value);
        spline.ComputeMinY(c.value);
        EXPECT_DOUBLE_EQ(c.maximum, spline.GetMaxY()) << c.value;
        EXPECT_DOUBLE_EQ(c.minimum, spline.GetMinY()) << c.value;
    }

    HxSpline spline;
    spline.ComputeMinMaxY();
    EXPECT_EQ(1.0, spline.GetMaxY());
    EXPECT_EQ(0.0, spline.GetMinY());
    spline.MinY(-7.0);
    spline.ComputeMaxY();
    EXPECT_EQ(1.0, spline.GetMaxY());
    EXPECT_EQ(-7.0, spline.GetMinY());

    spline = Table({{0, 37}, {1, -15}, {2, 20}});
    spline.ComputeMaxY();
    EXPECT_EQ(50.0, spline.GetMaxY());
    EXPECT_EQ(-1.0, spline.GetMinY());
    spline.ComputeMinMaxY();
    EXPECT_EQ(50.0, spline.GetMaxY());
    EXPECT_EQ(-25.0, spline.GetMinY());
}

TEST(HxSpline, PropertiesCopiesAndEquality)
{
    HxSpline spline = Table({{0, 1}, {2, 3}});
    spline.SetName("Decay");
    spline.XLabel("distance");
    spline.SetYLabel("influence");
    spline.MinX(-1.0);
    spline.SetMaxX(9.0);
    EXPECT_STREQ("Decay", spline.GetName());
    EXPECT_EQ("Decay", spline.Name());
    EXPECT_STREQ("distance", spline.GetXLabel());
    EXPECT_EQ("distance", spline.XLabel());
    EXPECT_STREQ("influence", spline.GetYLabel());
    EXPECT_EQ("influence", spline.YLabel());
    EXPECT_EQ(-1.0, spline.MinX());
    EXPECT_EQ(9.0, spline.MaxX());

    HxSpline copy(spline);
    EXPECT_TRUE(copy == spline);
    copy.SetMethod(HxSpline::CubicSpline);
    EXPECT_TRUE(copy != spline);
    copy = spline;
    EXPECT_TRUE(copy == spline);
    copy.Evaluate(1.0); // the cache is not compared
    EXPECT_TRUE(copy == spline);

    const auto changes = std::vector<void (*)(HxSpline&)>{
        [](HxSpline& s) { s.Name("other"); }, [](HxSpline& s) { s.SetXLabel("x"); },
        [](HxSpline& s) { s.YLabel("y"); },   [](HxSpline& s) { s.SetMinX(0.5); },
        [](HxSpline& s) { s.MaxX(0.5); },     [](HxSpline& s) { s.MinY(0.5); },
        [](HxSpline& s) { s.SetMaxY(0.5); },  [](HxSpline& s) { s.SetYAt(1, 3.5); },
        [](HxSpline& s) { s.Add(1, 2); },     [](HxSpline& s) { s.TableLinear(false); },
    };
    for (std::size_t i = 0; i < changes.size(); ++i)
    {
        HxSpline changed(spline);
        changes[i](changed);
        EXPECT_FALSE(changed == spline) << i;
    }
}

TEST(HxSpline, FieldReaders)
{
    char text[] = "12\t2.5\tname with blanks\tskip\n-3";
    char* cursor = text;
    int number = 0;
    float value = 0.0f;
    std::string name;
    EXPECT_TRUE(HxSplineTestAccess::ReadInt(cursor, number));
    EXPECT_EQ(12, number);
    EXPECT_TRUE(HxSplineTestAccess::ReadFloat(cursor, value));
    EXPECT_EQ(2.5f, value);
    // A field that does not convert leaves cursor and text unchanged.
    char* before = cursor;
    EXPECT_FALSE(HxSplineTestAccess::ReadInt(cursor, number));
    EXPECT_FALSE(HxSplineTestAccess::ReadFloat(cursor, value));
    EXPECT_EQ(before, cursor);
    EXPECT_EQ(0, std::strncmp(cursor, "name with blanks\tskip", 21));
    EXPECT_TRUE(HxSplineTestAccess::ReadString(cursor, name));
    EXPECT_EQ("name with blanks", name);
    EXPECT_TRUE(HxSplineTestAccess::ReadDummy(cursor));
    EXPECT_TRUE(HxSplineTestAccess::ReadInt(cursor, number));
    EXPECT_EQ(-3, number);
    // At the end of the text the cursor stays at the end.
    EXPECT_EQ(text + std::strlen("12\t2.5\tname with blanks\tskip\n-3"), cursor);
    EXPECT_TRUE(HxSplineTestAccess::ReadString(cursor, name));
    EXPECT_EQ("", name);

    // The decimal point, whatever the locale, and "%g" forms.
    char numbers[] = "1e3\t 0.25";
    cursor = numbers;
    EXPECT_TRUE(HxSplineTestAccess::ReadFloat(cursor, value));
    EXPECT_EQ(1000.0f, value);
    EXPECT_TRUE(HxSplineTestAccess::ReadFloat(cursor, value));
    EXPECT_EQ(0.25f, value);
}

namespace
{
struct Step
{
    bool line;
    HxPixelPoint point;
    bool operator==(const Step& other) const { return line == other.line && point == other.point; }
};

class RecordingTarget : public LandweaveLib::HxPolylineTarget
{
public:
    void MoveTo(const HxPixelPoint& point) override { steps.push_back({false, point}); }
    void LineTo(const HxPixelPoint& point) override { steps.push_back({true, point}); }
    std::vector<Step> steps;
};

HxPixelRect Rect(int left, int top, int right, int bottom)
{
    HxPixelRect rect;
    rect.left = left;
    rect.top = top;
    rect.right = right;
    rect.bottom = bottom;
    return rect;
}
} // namespace

TEST(HxSplineDraw, OnePointPerColumnWithGapsOutsideTheRectangle)
{
    // x 0..4 over columns 10..14, y 0..10 over rows 20..30 (row 20 at y 10, row 30 at y 0).
    HxSpline spline = Table({{0, 5}, {1, 12}, {2, 10}, {3, 0}, {4, -4}});
    spline.SetMaxX(4.0);
    spline.SetMinY(0.0);
    spline.SetMaxY(10.0);
    RecordingTarget target;
    LandweaveLib::SplineUtil::DrawSpline(target, Rect(10, 20, 15, 31), spline);
    const std::vector<Step> expected = {
        {false, {10, 25}},                    // the first point only moves the pen
        {false, {11, 18}},                    // above the rectangle
        {false, {12, 20}},                    // back inside: the pen moves
        {true, {13, 30}},  {false, {14, 34}}, // below the rectangle
    };
    ASSERT_EQ(expected.size(), target.steps.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(expected[i].line, target.steps[i].line) << i;
        EXPECT_EQ(expected[i].point, target.steps[i].point)
            << i << ": " << target.steps[i].point.x << "," << target.steps[i].point.y;
    }
}

TEST(HxSplineDraw, CurveInsideIsOnePolyline)
{
    HxSpline spline = Table({{0, -1}, {1, 1}});
    RecordingTarget target;
    LandweaveLib::SplineUtil::DrawSpline(target, Rect(0, 0, 101, 51), spline);
    ASSERT_EQ(101u, target.steps.size());
    EXPECT_FALSE(target.steps.front().line);
    EXPECT_EQ((HxPixelPoint{0, 50}), target.steps.front().point);
    for (std::size_t i = 1; i < target.steps.size(); ++i)
    {
        EXPECT_TRUE(target.steps[i].line);
        EXPECT_EQ(static_cast<int>(i), target.steps[i].point.x);
    }
    EXPECT_EQ((HxPixelPoint{100, 0}), target.steps.back().point);
}

TEST(HxSplineDraw, DegenerateRectanglesAndRangesDrawNothing)
{
    HxSpline spline = Table({{0, 0}, {1, 1}});
    for (const HxPixelRect& rect :
         {Rect(5, 5, 6, 50), Rect(5, 5, 50, 6), Rect(5, 5, 5, 50), Rect(5, 5, 2, 50)})
    {
        RecordingTarget target;
        LandweaveLib::SplineUtil::DrawSpline(target, rect, spline);
        EXPECT_TRUE(target.steps.empty())
            << rect.left << "," << rect.top << "," << rect.right << "," << rect.bottom;
    }
    spline.SetMinY(1.0);
    RecordingTarget target;
    LandweaveLib::SplineUtil::DrawSpline(target, Rect(0, 0, 10, 10), spline);
    EXPECT_TRUE(target.steps.empty());

    // Values far beyond the range only move the pen, to a point outside the rectangle.
    HxSpline huge = Table({{0, 1e300}, {1, -1e300}});
    huge.SetMinY(0.0);
    huge.SetMaxY(1.0);
    RecordingTarget far;
    LandweaveLib::SplineUtil::DrawSpline(far, Rect(0, 0, 2, 10), huge);
    ASSERT_EQ(2u, far.steps.size());
    for (const Step& step : far.steps)
    {
        EXPECT_FALSE(step.line);
        EXPECT_TRUE(step.point.y < 0 || step.point.y >= 10);
    }
}

TEST(HxToppedOffParabola, ThroughItsPointsAndClipped)
{
    HxToppedOffParabola zeroAtEnds(0.0f, 10.0f, 5.0f, false);
    EXPECT_TRUE(zeroAtEnds.GetValid());
    EXPECT_FLOAT_EQ(1.0f, zeroAtEnds[5.0f]);
    // Single precision: the zeros are met within rounding.
    EXPECT_NEAR(0.0f, zeroAtEnds[0.0f], 1e-6f);
    EXPECT_NEAR(0.0f, zeroAtEnds[10.0f], 1e-6f);
    EXPECT_EQ(0.0f, zeroAtEnds[12.0f]);
    EXPECT_FLOAT_EQ(0.64f, zeroAtEnds[2.0f]);

    // Flag true: 0 at p1, 1 at p2 and p3, above 1 in between (clipped).
    HxToppedOffParabola oneAtTwo;
    EXPECT_FALSE(oneAtTwo.GetValid());
    EXPECT_EQ(-1.0f, oneAtTwo[1.0f]);
    EXPECT_TRUE(oneAtTwo.SetPoints(0.0f, 2.0f, 4.0f, true));
    EXPECT_NEAR(0.0f, oneAtTwo[0.0f], 1e-6f);
    EXPECT_FLOAT_EQ(1.0f, oneAtTwo[2.0f]);
    EXPECT_FLOAT_EQ(1.0f, oneAtTwo[4.0f]);
    EXPECT_EQ(1.0f, oneAtTwo[3.0f]);
    EXPECT_FLOAT_EQ(0.625f, oneAtTwo[1.0f]);
    EXPECT_EQ(0.0f, oneAtTwo[-1.0f]);

    for (bool flag : {false, true})
    {
        HxToppedOffParabola equal;
        EXPECT_FALSE(equal.SetPoints(3.0f, 3.0f, 3.0f, flag));
        EXPECT_FALSE(equal.GetValid());
        for (float x : {0.0f, 3.0f, 100.0f})
            EXPECT_EQ(-1.0f, equal[x]);
    }
    // Made invalid again after being valid.
    EXPECT_FALSE(zeroAtEnds.SetPoints(1.0f, 2.0f, 2.0f, false));
    EXPECT_EQ(-1.0f, zeroAtEnds[1.5f]);
}

} // namespace HxSplineTests
