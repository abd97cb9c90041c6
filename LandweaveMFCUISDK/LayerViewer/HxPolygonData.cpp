/*
 * Holds polygons, each a list of rings, together with attribute values stored by column: one
 * column per field, one entry per polygon. AddFields and AddPolygon both fill the new cells with
 * empty values, so the columns stay as long as the polygon list whichever is called first. The
 * bounds do not follow added polygons, so UpdateBounds has to run afterwards. The two free
 * functions work on a single polygon.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxPolygonData.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace
{
constexpr double Infinity = std::numeric_limits<double>::infinity();

// Inverted, so that in the min and max steps the first point replaces all four edges.
const HxWorldRect NoBounds(Infinity, -Infinity, -Infinity, Infinity);
} // namespace

HxPolygonData::HxPolygonData() : m_Bounds(NoBounds) {}

HxProperty HxPolygonData::EmptyValue(const HxPropertyInfo& field)
{
    return field.type == HxPropertyInfo::ENumeric ? HxProperty(0.0) : HxProperty();
}

int HxPolygonData::GetFieldIndex(const std::string& name) const
{
    // The comparison is exact, and of fields with the same name the first one is found.
    for (std::size_t i = 0; i < m_Fields.size(); ++i)
        if (m_Fields[i].name == name)
            return static_cast<int>(i);
    return -1;
}

void HxPolygonData::AddFields(const std::vector<HxPropertyInfo>& fields)
{
    for (const HxPropertyInfo& field : fields)
    {
        m_Fields.push_back(field);
        m_Columns.emplace_back(m_Polygons.size(), EmptyValue(field));
    }
}

std::size_t HxPolygonData::AddPolygon(Polygon polygon)
{
    m_Polygons.push_back(std::move(polygon));
    for (std::size_t field = 0; field < m_Fields.size(); ++field)
        m_Columns[field].push_back(EmptyValue(m_Fields[field]));
    return m_Polygons.size() - 1;
}

void HxPolygonData::Reserve(std::size_t polygons)
{
    m_Polygons.reserve(polygons);
    for (std::vector<HxProperty>& column : m_Columns)
        column.reserve(polygons);
}

void HxPolygonData::UpdateBounds()
{
    m_Bounds = NoBounds;
    for (const Polygon& polygon : m_Polygons)
        for (const Ring& ring : polygon)
            for (const HxWorldPoint& point : ring)
            {
                m_Bounds.left = std::min(m_Bounds.left, point.x);
                m_Bounds.right = std::max(m_Bounds.right, point.x);
                m_Bounds.bottom = std::min(m_Bounds.bottom, point.y);
                m_Bounds.top = std::max(m_Bounds.top, point.y);
            }
}

void HxPolygonData::Clear()
{
    m_Fields.clear();
    m_Columns.clear();
    m_Polygons.clear();
    m_Bounds = NoBounds;
}

HxWorldRect GetPolygonBounds(const HxPolygonData::Polygon& polygon)
{
    HxWorldRect bounds(NoBounds);
    for (const HxPolygonData::Ring& ring : polygon)
        for (const HxWorldPoint& point : ring)
        {
            bounds.left = std::min(bounds.left, point.x);
            bounds.right = std::max(bounds.right, point.x);
            bounds.bottom = std::min(bounds.bottom, point.y);
            bounds.top = std::max(bounds.top, point.y);
        }
    // Edges that are still inverted mean that no point was seen.
    return bounds.left <= bounds.right ? bounds : HxWorldRect();
}

bool PolygonContains(const HxPolygonData::Polygon& polygon, double x, double y)
{
    // Each ring is tested by itself, by counting the edges to the right of the point; an odd count
    // is inside. For the square 0 to 10 and the point (5, 5), only the edge at x = 10 counts, so
    // the point is inside.
    for (const HxPolygonData::Ring& ring : polygon)
    {
        bool inside = false;
        const std::size_t n = ring.size();
        // For an empty ring n - 1 wraps round, but the loop body does not run, so j is not used as
        // an index.
        for (std::size_t i = 0, j = n - 1; i < n; j = i++)
        {
            const HxWorldPoint& a = ring[j];
            const HxWorldPoint& b = ring[i];
            // Half-open in y, so a corner where the outline passes on through the height y counts
            // once. A horizontal edge fails both tests, which keeps the division below from
            // dividing by zero.
            if (((a.y <= y && y < b.y) || (b.y <= y && y < a.y)) &&
                x < a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y))
                inside = !inside;
        }
        if (inside)
            return true;
    }
    return false;
}
