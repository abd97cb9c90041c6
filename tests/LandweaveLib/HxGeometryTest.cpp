/*
 * Checks world rectangles, row and column pairs and grid extents, mostly at the places where
 * results tip over: shared edges, corners, cell boundaries, half steps and NaN. Rectangles are
 * given as left, top, right, bottom with y growing upwards, so a normalised one has its top at or
 * above its bottom. Extents are followed from construction through coordinate and cell lookups to
 * XML, where a written extent has to be read back equal and a failed read has to leave the target
 * alone.
 */
#include "LandweaveLib/HxExtentInfo.h"
#include "LandweaveLib/HxGeometry.h"
#include "LandweaveLib/HxXMLString.h"
#include "LandweaveLib/HxXmlReadFailure.h"
#include "LandweaveTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace HxGeometryTests
{

using LandweaveLib::MapData::HxExtentInfo;
using LandweaveLib::XML::HxXMLString;
using LandweaveTest::XmlDocument;
using xercesc::DOMElement;

namespace
{
// The extent has a second five-argument constructor (rows and columns), so integers are ambiguous.
HxExtentInfo Ext(double xll, double yll, double xur, double yur, double cellSize)
{
    return HxExtentInfo(xll, yll, xur, yur, cellSize);
}

// Compares without tolerance, which works because the edges used here are small whole numbers that
// a double holds exactly.
void ExpectRect(const HxWorldRect& r, double l, double t, double rt, double b)
{
    EXPECT_EQ(l, r.left);
    EXPECT_EQ(t, r.top);
    EXPECT_EQ(rt, r.right);
    EXPECT_EQ(b, r.bottom);
}
} // namespace

TEST(HxWorldRect, IntersectDisjointTouchingAndOverlapping)
{
    // Rectangles with no common point give the all-zero rectangle, not one with crossed edges.
    ExpectRect(Intersect(HxWorldRect(0, 10, 10, 0), HxWorldRect(20, 30, 30, 20)), 0, 0, 0, 0);
    // Sharing only the edge x = 10: zero width, not the zero rectangle.
    ExpectRect(Intersect(HxWorldRect(0, 10, 10, 0), HxWorldRect(10, 10, 20, 0)), 10, 10, 10, 0);
    // Left and bottom take the larger value, right and top the smaller: left max(0, 5) = 5, top
    // min(10, 20) = 10, right min(10, 20) = 10, bottom max(0, 5) = 5.
    ExpectRect(Intersect(HxWorldRect(0, 10, 10, 0), HxWorldRect(5, 20, 20, 5)), 5, 10, 10, 5);
}

TEST(HxWorldRect, InflateAndDeflateStepIsHalfRoundedTowardZero)
{
    HxWorldRect r(0, 10, 10, 0);
    // Half of 1 is cut to a step of 0, so nothing moves; the 4 below gives a step of 2 on each
    // side.
    r.InflateRect(1);
    ExpectRect(r, 0, 10, 10, 0);
    r.InflateRect(4);
    ExpectRect(r, -2, 12, 12, -2);
    r.SetRect(0, 10, 10, 0);
    r.InflateRect(-3); // step −1: moves inwards
    ExpectRect(r, 1, 9, 9, 1);
    r.SetRect(0, 10, 10, 0);
    // The step is 15, so left becomes 15 and right −5, top −5 and bottom 15; swapping each crossed
    // pair gives the rectangle expected below.
    r.DeflateRect(30); // crosses the edges and is normalised again
    ExpectRect(r, -5, 15, 15, -5);
}

TEST(HxWorldRect, NormaliseWidthHeightDisplaceAndPointInRect)
{
    // Both pairs of edges are reversed here, so width and height have to come out positive before
    // any normalising.
    HxWorldRect r(10, 0, 0, 10);
    EXPECT_EQ(10, r.Width());
    EXPECT_EQ(10, r.Height());
    r.NormalizeRect();
    ExpectRect(r, 0, 10, 10, 0);
    r.Displace(1, -1);
    ExpectRect(r, 1, 9, 11, -1);
    EXPECT_TRUE(r.PointInRect(HxWorldPoint(1, 9)));   // corner
    EXPECT_TRUE(r.PointInRect(HxWorldPoint(11, -1))); // corner
    EXPECT_FALSE(r.PointInRect(HxWorldPoint(11.0001, 0)));
    // Every ordered comparison with NaN is false, so a test that only looks for a point beyond an
    // edge would let this one in.
    EXPECT_FALSE(r.PointInRect(HxWorldPoint(std::nan(""), 0)));
    HxWorldRect fromPoints(HxWorldPoint(1, 9), HxWorldPoint(11, -1));
    EXPECT_TRUE(fromPoints == r);
    // The bottom value 4 stays above the top value 2: this conversion takes the edges over as they
    // are and does not normalise them.
    HxPixelRect pixels{1, 2, 3, 4};
    ExpectRect(HxWorldRect(pixels), 1, 2, 3, 4);
}

TEST(HxWorldRect, LineInRect)
{
    const HxWorldRect r(0, 10, 10, 0);
    // Overlapping bounding boxes are not enough for a hit. The last case runs along x + y = 21 and
    // misses the corner (10, 10), where the sum is 20, although its box overlaps the rectangle;
    // the case before it runs along 19 and cuts the corner.
    const struct
    {
        HxWorldPoint a, b;
        bool meets;
        const char* what;
    } cases[] = {
        {{-5, 5}, {15, 5}, true, "horizontal crossing from outside left to outside right"},
        {{5, -5}, {5, 15}, true, "vertical crossing"},
        {{-5, 12}, {15, 20}, false, "both end points above"},
        {{-5, -5}, {-1, 20}, false, "both left"},
        {{5, 5}, {50, 50}, true, "one end inside"},
        {{-5, 5}, {5, 15}, true, "touches the top-left corner"},
        {{-5, 15}, {15, -5}, true, "diagonal through"},
        {{-5, 6}, {6, 17}, false, "diagonal passing the corner outside"},
        {{4, 15}, {15, 4}, true, "cuts the top-right corner"},
        {{6, 15}, {15, 6}, false, "passes the top-right corner outside"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.meets, r.LineInRect(c.a, c.b)) << c.what;
}

TEST(HxRowCol, ValidityAndOrder)
{
    HxRowCol a(-1, 5);
    EXPECT_FALSE(a.IsValid());
    a.SetRowCol(0, 0);
    EXPECT_TRUE(a.IsValid());
    a.Invalidate();
    EXPECT_EQ(HxRowCol(-1, -1), a);
    // The order is strict, so equal pairs are not less than each other; the row decides first and
    // the column only between equal rows.
    EXPECT_FALSE(HxRowCol(2, 3) < HxRowCol(2, 3));
    EXPECT_TRUE(HxRowCol(1, 9) < HxRowCol(2, 0));
    EXPECT_TRUE(HxRowCol(2, 0) < HxRowCol(2, 1));
    EXPECT_NE(HxRowCol(1, 2), HxRowCol(2, 1));
}

TEST(HxExtentInfo, FromRowsAndColumnsAndCellCentres)
{
    // The unsigned arguments select the constructor taking rows, then columns: 4 columns of 10
    // reach x = 40 and 3 rows reach y = 30.
    HxExtentInfo e(0.0, 0.0, 3u, 4u, 10.0);
    EXPECT_EQ(40, e.GetXur());
    EXPECT_EQ(30, e.GetYur());
    double x, y;
    // Row 0 is the top row, so its centre lies half a cell below the upper edge: 30 − 5 = 25.
    e.GetCoordinate(x, y, 0, 0);
    EXPECT_EQ(5, x);
    EXPECT_EQ(25, y);
    e.GetCoordinate(x, y, 2, 3);
    EXPECT_EQ(35, x);
    EXPECT_EQ(5, y);
    EXPECT_TRUE(e.Encloses(40, 0));
    EXPECT_FALSE(e.Encloses(40.5, 0));
    // Only the bounds count for enclosing; the differing cell size of 1 does not matter.
    EXPECT_TRUE(e.Encloses(Ext(10, 10, 20, 20, 1)));
    EXPECT_FALSE(e.Encloses(Ext(-1, 10, 20, 20, 10)));
}

TEST(HxExtentInfo, GetRowColPutsBoundariesRightAndBelow)
{
    // Rows count down from the top: y = 90 gives (100 − 90) / 10 = 1. The second case limits the
    // tolerance, since a quotient of 0.999999999 must still fall into cell 0.
    const struct
    {
        double cellSize, x, y;
        uint32_t row, col;
    } cases[] = {
        {10, 10, 90, 1, 1},
        {10, 9.99999999, 90.00000001, 0, 0},
        {0.1, 0.3, 99.7, 3, 3}, // quotients just below 3 before the tolerance
        {10, 0, 100, 0, 0},
        {10, 99.999, 0.001, 9, 9},
    };
    for (const auto& c : cases)
    {
        HxExtentInfo e = Ext(0, 0, 100, 100, c.cellSize);
        // No case expects 99, so a result that was never written shows up.
        uint32_t row = 99, col = 99;
        e.GetRowCol(row, col, c.x, c.y);
        EXPECT_EQ(c.row, row) << c.x << "," << c.y;
        EXPECT_EQ(c.col, col) << c.x << "," << c.y;
    }
}

TEST(HxExtentInfo, GetRowColOutsideOrNaNIsDefined)
{
    // Points outside the extent have no meaningful cell, but must not invoke undefined conversions.
    HxExtentInfo e = Ext(0, 0, 100, 100, 10);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double far = 1e300;
    const double points[][2] = {{nan, 50}, {50, nan}, {-far, -far}, {far, far}, {-5, 105}};
    for (const auto& p : points)
    {
        uint32_t row, col;
        e.GetRowCol(row, col, p[0], p[1]);
        SUCCEED();
    }
    uint32_t row, col;
    // Far to the left and far above both clamp to 0. The opposite direction clamps to the largest
    // 32-bit value and not to the last cell, so callers must check the bounds themselves.
    e.GetRowCol(row, col, -far, far);
    EXPECT_EQ(0u, col);
    EXPECT_EQ(0u, row);
    e.GetRowCol(row, col, far, -far);
    EXPECT_EQ(std::numeric_limits<uint32_t>::max(), col);
    EXPECT_EQ(std::numeric_limits<uint32_t>::max(), row);
}

TEST(HxExtentInfo, EqualityIsExactAndNaNIsNeverEqual)
{
    HxExtentInfo a = Ext(1, 2, 3, 4, 0.5);
    EXPECT_EQ(a, Ext(1, 2, 3, 4, 0.5));
    EXPECT_NE(a, Ext(1, 2, 3, 4, 0.5000001));
    HxExtentInfo n = Ext(std::nan(""), 2, 3, 4, 0.5);
    // The same object stands on both sides, so equality may not take a shortcut through the
    // address.
    EXPECT_NE(n, n);
}

TEST(HxExtentInfo, XmlRoundTripAndOrder)
{
    XmlDocument doc("extent");
    HxExtentInfo written = Ext(123456.789012345, -98765.4321, 223456.789012345, 1.5e-7, 0.1);
    ASSERT_TRUE(OnWrite(doc.Root(), written));
    // The elements go MinX, MaxX, MinY, MaxY, while the constructor takes both lower values before
    // both upper ones.
    EXPECT_EQ("<extent><MinX>123456.789012345</MinX><MaxX>223456.789012345</MaxX><MinY>-98765.4321</MinY>"
              "<MaxY>1.5e-07</MaxY><CellSize>0.1</CellSize></extent>",
              doc.Serialise());
    HxExtentInfo read;
    ASSERT_TRUE(OnRead(doc.Root(), read));
    EXPECT_EQ(written, read);
}

TEST(HxExtentInfo, XmlReadFailuresLeaveTheExtentUnchanged)
{
    // MaxX, MinY and the cell size differ from those in the documents below, so a read that stores
    // values before failing is noticed.
    const HxExtentInfo original = Ext(1, 2, 3, 4, 5);
    const struct
    {
        const char* minX;
        bool withMaxY;
        const char* maxYText;
        const char* what;
    } cases[] = {
        {"abc", true, "4", "unparsable"},
        {"1", false, "4", "missing child"},
        {"1", true, nullptr, "child without text"},
    };
    for (const auto& c : cases)
    {
        XmlDocument doc("extent");
        doc.AddChild(doc.Root(), "MinX", c.minX);
        doc.AddChild(doc.Root(), "MaxX", "30");
        doc.AddChild(doc.Root(), "MinY", "20");
        if (c.withMaxY)
        {
            if (c.maxYText != nullptr)
                doc.AddChild(doc.Root(), "MaxY", c.maxYText);
            else
                doc.AddChild(doc.Root(), "MaxY");
        }
        doc.AddChild(doc.Root(), "CellSize", "10");
        HxExtentInfo extent = original;
        EXPECT_FALSE(OnRead(doc.Root(), extent)) << c.what;
        EXPECT_EQ(original, extent) << c.what;
    }
    // White space around a number is read; text after it is refused, naming the element.
    XmlDocument doc("extent");
    for (const char* name : {"MinX", "MaxX", "MinY", "MaxY"})
        doc.AddChild(doc.Root(), name, " 7\n");
    DOMElement* cellSize = doc.AddChild(doc.Root(), "CellSize", "\t1 ");
    HxExtentInfo extent;
    ASSERT_TRUE(OnRead(doc.Root(), extent));
    EXPECT_EQ(Ext(7, 7, 7, 7, 1), extent);

    cellSize->setTextContent(HxXMLString("1m").GetUnicodeForm());
    // Drops anything recorded by the failed reads above, so that the message checked below comes
    // from this read.
    LandweaveLib::XML::ClearXmlReadFailure();
    EXPECT_FALSE(OnRead(doc.Root(), extent));
    EXPECT_EQ(Ext(7, 7, 7, 7, 1), extent);
    EXPECT_EQ("The element 'CellSize' holds '1m', which is not a number.",
              LandweaveLib::XML::DescribeXmlReadFailure(doc.Root()));
}

} // namespace HxGeometryTests
