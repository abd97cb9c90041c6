/*
 * Does the geometry of world rectangles and of raster extents, and stores extents as XML. In both,
 * y grows upward, so top is the larger value, while raster rows count downward from the upper
 * edge. The containment tests include the edges and expect sides in order, which NormalizeRect
 * restores for rectangles. OnWrite and OnRead share one list of element names, so the order of
 * their value arrays must follow it.
 */
#include "LandweaveLib/HxExtentInfo.h"
#include "LandweaveLib/HxGeometry.h"
#include "LandweaveLib/HxLocalString.h"
#include "LandweaveLib/HxXMLString.h"
#include "LandweaveLib/HxXmlNumber.h"
#include "LandweaveLib/HxXmlReadFailure.h"

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMNode.hpp>
#include <xercesc/dom/DOMText.hpp>

#include <cmath>
#include <limits>
#include <locale>
#include <sstream>
#include <utility>

using namespace xercesc;

double HxWorldRect::Width() const
{
    return std::fabs(right - left);
}

double HxWorldRect::Height() const
{
    return std::fabs(top - bottom);
}

void HxWorldRect::NormalizeRect()
{
    if (left > right)
        std::swap(left, right);
    if (bottom > top)
        std::swap(top, bottom);
}

// The halving is an integer division: n = 5 moves each side by 2, so the width grows by 4. A
// negative n can make the sides cross, and NormalizeRect then swaps them.
void HxWorldRect::InflateRect(int n)
{
    const double d = n / 2;
    left -= d;
    right += d;
    top += d;
    bottom -= d;
    NormalizeRect();
}

void HxWorldRect::DeflateRect(int n)
{
    const double d = n / 2;
    left += d;
    right -= d;
    top -= d;
    bottom += d;
    NormalizeRect();
}

void HxWorldRect::Displace(double dx, double dy)
{
    DisplaceX(dx);
    DisplaceY(dy);
}

void HxWorldRect::DisplaceX(double dx)
{
    left += dx;
    right += dx;
}

void HxWorldRect::DisplaceY(double dy)
{
    top += dy;
    bottom += dy;
}

bool HxWorldRect::PointInRect(const HxWorldPoint& p) const
{
    return left <= p.x && p.x <= right && bottom <= p.y && p.y <= top;
}

// Tests the end points, then the cases where both lie beyond the same side, and only then computes
// crossings. For the square 0 to 10 and the line from (-6, 5) to (4, 15), the slope is 1: the top
// is crossed at x = -1 and the left side at y = 11, both outside, so the answer is false.
bool HxWorldRect::LineInRect(const HxWorldPoint& p1, const HxWorldPoint& p2) const
{
    if (PointInRect(p1) || PointInRect(p2))
        return true;
    if ((p1.x < left && p2.x < left) || (p1.x > right && p2.x > right) || (p1.y < bottom && p2.y < bottom) ||
        (p1.y > top && p2.y > top))
        return false;
    // A vertical or horizontal line that got past the tests above must cross the rectangle.
    // Returning here also keeps the slope finite and not zero for the divisions below.
    if (p1.x == p2.x || p1.y == p2.y)
        return true;

    const double s = (p2.y - p1.y) / (p2.x - p1.x);
    // The side is crossed only if the end points lie on different sides of its line; the crossing
    // must then fall within the side's length.
    if ((p1.y <= top) != (p2.y <= top))
    {
        const double x = p1.x + (top - p1.y) / s;
        if (left <= x && x <= right)
            return true;
    }
    if ((p1.x <= right) != (p2.x <= right))
    {
        const double y = p1.y + (right - p1.x) * s;
        if (bottom <= y && y <= top)
            return true;
    }
    if ((p1.y >= bottom) != (p2.y >= bottom))
    {
        const double x = p1.x + (bottom - p1.y) / s;
        if (left <= x && x <= right)
            return true;
    }
    if ((p1.x >= left) != (p2.x >= left))
    {
        const double y = p1.y + (left - p1.x) * s;
        if (bottom <= y && y <= top)
            return true;
    }
    return false;
}

bool HxWorldRect::operator==(const HxWorldRect& o) const
{
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
}

// Rectangles that only touch give a result of zero width or height: 0 to 5 and 5 to 9 share the
// line at 5. Separate ones give a default rectangle.
HxWorldRect Intersect(const HxWorldRect& a, const HxWorldRect& b)
{
    HxWorldRect r(std::max(a.left, b.left), std::min(a.top, b.top), std::min(a.right, b.right),
                  std::max(a.bottom, b.bottom));
    if (r.left > r.right || r.bottom > r.top)
        return HxWorldRect();
    return r;
}

namespace LandweaveLib::MapData
{
namespace
{
/// Truncates toward zero into [0, 2^32 − 1]; NaN gives 0. A plain conversion of a negative, NaN or
/// huge double to an unsigned integer is undefined.
uint32_t TruncateToIndex(double value)
{
    // Written as a negated comparison so that NaN, for which each comparison is false, ends here
    // too.
    if (!(value > 0.0))
        return 0;
    if (value >= 4294967295.0)
        return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(value);
}
} // namespace

bool HxExtentInfo::Encloses(const HxExtentInfo& o) const
{
    return o.m_Xll >= m_Xll && o.m_Yll >= m_Yll && m_Xur >= o.m_Xur && m_Yur >= o.m_Yur;
}

bool HxExtentInfo::Encloses(double x, double y) const
{
    return m_Xll <= x && x <= m_Xur && m_Yll <= y && y <= m_Yur;
}

// Gives the centre of the cell. With the left edge at 100, the upper edge at 200 and cell size 10,
// row 2 and column 3 give x = 135 and y = 175.
void HxExtentInfo::GetCoordinate(double& x, double& y, uint32_t row, uint32_t col) const
{
    x = m_Xll + (col + 0.5) * m_CellSize;
    y = m_Yur - (row + 0.5) * m_CellSize;
}

// Points left of or above the extent give index 0, and there is no check against the last row or
// column. A point on the right edge, which Encloses accepts, gives the column after the last: from
// 100 to 200 with cell size 10, x = 200 gives 10.
void HxExtentInfo::GetRowCol(uint32_t& row, uint32_t& col, double x, double y) const
{
    // The small addend, measured in cells, keeps a quotient that rounding left just below a whole
    // number from falling into the cell before.
    col = TruncateToIndex((x - m_Xll) / m_CellSize + 1e-12);
    row = TruncateToIndex((m_Yur - y) / m_CellSize + 1e-12);
}

bool HxExtentInfo::operator==(const HxExtentInfo& o) const
{
    return m_Xll == o.m_Xll && m_Yll == o.m_Yll && m_Xur == o.m_Xur && m_Yur == o.m_Yur &&
           m_CellSize == o.m_CellSize;
}

} // namespace LandweaveLib::MapData

namespace
{
const char* const kExtentNames[5] = {"MinX", "MaxX", "MinY", "MaxY", "CellSize"};

// Looks at direct children only and returns the first match, so the order of the elements in the
// XML does not matter.
const DOMElement* FindChild(const DOMElement* parent, const char* name)
{
    for (const DOMElement* child = parent->getFirstElementChild(); child != nullptr;
         child = child->getNextElementSibling())
    {
        if (HxLocalString(child->getNodeName()).GetLocalFormAsStlString() == name)
            return child;
    }
    return nullptr;
}
} // namespace

// `extent` is assigned only after all five numbers have been read, so a false result leaves it as
// it was.
bool OnRead(const DOMElement* element, LandweaveLib::MapData::HxExtentInfo& extent)
{
    if (element == nullptr)
        return false;
    double values[5];
    for (int i = 0; i < 5; ++i)
    {
        const DOMElement* child = FindChild(element, kExtentNames[i]);
        if (child == nullptr)
        {
            LandweaveLib::XML::NoteMissingXmlElement(element, kExtentNames[i]);
            return false;
        }
        const std::string text =
            child->getFirstChild() != nullptr
                ? HxLocalString(child->getFirstChild()->getNodeValue()).GetLocalFormAsStlString()
                : std::string();
        if (!LandweaveLib::XML::ReadXmlNumber(text, values[i]))
        {
            LandweaveLib::XML::NoteXmlReadFailure(child, text, "is not a number");
            return false;
        }
    }
    // Stored order: MinX, MaxX, MinY, MaxY, CellSize.
    extent = LandweaveLib::MapData::HxExtentInfo(values[0], values[2], values[1], values[3], values[4]);
    return true;
}

// Appends the five children without looking for existing ones. The element should not hold them
// yet, since OnRead would find the older ones first.
bool OnWrite(DOMElement* element, const LandweaveLib::MapData::HxExtentInfo& extent)
{
    if (element == nullptr)
        return false;
    const double values[5] = {extent.GetXll(), extent.GetXur(), extent.GetYll(), extent.GetYur(),
                              extent.GetCellSize()};
    DOMDocument* doc = element->getOwnerDocument();
    for (int i = 0; i < 5; ++i)
    {
        std::ostringstream out;
        // The classic locale gives a decimal point and no digit grouping, whatever the global
        // locale is.
        out.imbue(std::locale::classic());
        // Fifteen digits write 0.1 as "0.1". A value that needs more digits is rounded, so an
        // extent read back may differ under the exact `operator==`.
        out.precision(15);
        if (!(out << values[i]))
            return false;
        DOMElement* child = doc->createElement(LandweaveLib::XML::HxXMLString(kExtentNames[i]).GetUnicodeForm());
        child->appendChild(doc->createTextNode(LandweaveLib::XML::HxXMLString(out.str()).GetUnicodeForm()));
        element->appendChild(child);
    }
    return true;
}
