#pragma once

#include "LandweaveLib/HxGeometry.h"
#include "LandweaveLib/HxNetwork2.h"
#include "LandweaveLib/HxProperty.h"

#include <cstddef>
#include <string>
#include <vector>

/// Polygons with attribute values, as a polygon shape file and its table hold them: ordered fields,
/// one column of values per field with one value per polygon, and the polygons as lists of rings.
/// Rings are not marked as outer or inner: a ring inside another is a hole only by the even-odd rule
/// of whoever draws or tests them.
///
/// A value of a number field is read through its number part; a text value's number part is 0.
/// Not guarded: whoever shares an object between threads guards it (the polygon layer changes only
/// values after reading, under its own mutex).
class HxPolygonData
{
public:
    using Ring = std::vector<HxWorldPoint>;
    using Polygon = std::vector<Ring>;

    /// No fields, no polygons, bounds that hold no point (`HasBounds` false).
    HxPolygonData();

    /// The index of the first field with exactly that name, or -1.
    int GetFieldIndex(const std::string& name) const;
    /// Appends the fields; every polygon gets, per new field, the number 0 for a number field and
    /// the empty text otherwise.
    void AddFields(const std::vector<HxPropertyInfo>& fields);
    /// Appends the polygon with the empty value of every field (as `AddFields` makes them); answers
    /// its index.
    std::size_t AddPolygon(Polygon polygon);
    /// Makes room for that many polygons in the list and in every column.
    void Reserve(std::size_t polygons);
    /// Recomputes the bounds over every point of every polygon.
    void UpdateBounds();
    /// Drops polygons, fields and values; the bounds hold no point.
    void Clear();

    const std::vector<HxPropertyInfo>& GetFields() const { return m_Fields; }
    std::size_t GetFieldCount() const { return m_Fields.size(); }
    const std::vector<Polygon>& GetPolygons() const { return m_Polygons; }
    std::size_t GetPolygonCount() const { return m_Polygons.size(); }
    /// The value of polygon `polygon` in field `field`; both must exist.
    const HxProperty& GetValue(std::size_t field, std::size_t polygon) const
    {
        return m_Columns[field][polygon];
    }
    void SetValue(std::size_t field, std::size_t polygon, const HxProperty& value)
    {
        m_Columns[field][polygon] = value;
    }

    /// Left smallest x, top largest y, right largest x, bottom smallest y; before any point was seen
    /// left and bottom are +infinity, top and right -infinity.
    const HxWorldRect& GetBounds() const { return m_Bounds; }
    /// Whether the bounds hold at least one point.
    bool HasBounds() const { return m_Bounds.left <= m_Bounds.right; }

private:
    static HxProperty EmptyValue(const HxPropertyInfo& field);

    std::vector<HxPropertyInfo> m_Fields;
    std::vector<std::vector<HxProperty>> m_Columns;
    std::vector<Polygon> m_Polygons;
    HxWorldRect m_Bounds;
};

/// The smallest and largest x and y over every ring of the polygon; all zero without any point.
HxWorldRect GetPolygonBounds(const HxPolygonData::Polygon& polygon);

/// Whether any one ring holds the point by the even-odd crossing rule, each ring tested alone (its
/// last point joined to the first), so that a point in a hole lies in the polygon.
bool PolygonContains(const HxPolygonData::Polygon& polygon, double x, double y);
