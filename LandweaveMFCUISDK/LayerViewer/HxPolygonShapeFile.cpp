/*
 * Reads and writes polygon data as a shape file with its attribute table, using Shapelib objects.
 * Shape number and table record number tie the two files together, so both directions keep one
 * record per polygon, even for a polygon without points. Reading appends to the data it is given,
 * while writing goes to a temporary file set that replaces the target only on Commit. The data
 * reader class wraps the reading function for the layer and shares the resulting data with its
 * caller.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxPolygonShapeFile.h"

#include "LandweaveLib/HxAtomicFile.h"
#include "LandweaveLib/HxShapeFile.h"

#include <boost/filesystem/path.hpp>

#include <algorithm>
#include <memory>

using LandweaveLib::IO::HxDBFFile;
using LandweaveLib::IO::HxShapeFile;

namespace
{
// Lets a unique_ptr free Shapelib objects on every way out; a null object is not passed to the
// deleter.
struct ObjectDestroyer
{
    void operator()(SHPObject* object) const { SHPDestroyObject(object); }
};
using ShapeObject = std::unique_ptr<SHPObject, ObjectDestroyer>;

// The extension test is exact: "roads.SHP" is not a shape file name here.
bool HasShapeExtension(const std::string& path)
{
    return boost::filesystem::path(path).extension().string() == ".shp";
}

// The table is looked for beside the shape file: "a/roads.shp" gives "a/roads.dbf".
boost::filesystem::path TablePath(const std::string& shapeFile)
{
    return boost::filesystem::path(shapeFile).replace_extension(".dbf");
}

// One ring per part; a part runs from its start to the next part's start, the last to the point
// count. Starts outside the points (a damaged record) are clamped, and parts left empty dropped.
HxPolygonData::Polygon PolygonOf(const SHPObject* object)
{
    HxPolygonData::Polygon polygon;
    // A missing or empty shape gives a polygon without rings instead of an error, so the caller
    // can still add it and keep the numbering.
    if (object == nullptr || object->nVertices <= 0 || object->padfX == nullptr || object->padfY == nullptr)
        return polygon;
    const int count = object->nVertices;
    const auto clamp = [count](int index)
    {
        return std::clamp(index, 0, count);
    };
    for (int part = 0; part < object->nParts; ++part)
    {
        // With 9 points and part starts 0 and 5, the rings take points 0 to 4 and 5 to 8.
        const int begin = object->panPartStart != nullptr ? clamp(object->panPartStart[part]) : 0;
        const int end = part + 1 < object->nParts && object->panPartStart != nullptr
                            ? clamp(object->panPartStart[part + 1])
                            : count;
        if (begin >= end)
            continue;
        HxPolygonData::Ring ring;
        ring.reserve(static_cast<std::size_t>(end - begin));
        for (int i = begin; i < end; ++i)
            ring.push_back(HxWorldPoint(object->padfX[i], object->padfY[i]));
        polygon.push_back(std::move(ring));
    }
    return polygon;
}

// Writes one polygon record; false when the record cannot be made or written.
bool WritePolygon(SHPHandle shp, const HxPolygonData::Polygon& polygon)
{
    std::vector<int> starts;
    std::vector<double> xs;
    std::vector<double> ys;
    for (const HxPolygonData::Ring& ring : polygon)
    {
        // The start is the number of points gathered so far: rings of 4 and 5 points give starts 0
        // and 4, with 9 points in all.
        starts.push_back(static_cast<int>(xs.size()));
        for (const HxWorldPoint& point : ring)
        {
            xs.push_back(point.x);
            ys.push_back(point.y);
        }
    }
    const ShapeObject object(SHPCreateObject(SHPT_POLYGON, -1, static_cast<int>(starts.size()), starts.data(),
                                             nullptr, static_cast<int>(xs.size()), xs.data(), ys.data(),
                                             nullptr, nullptr));
    // A shape number of -1 makes Shapelib append the record, so shapes land in the order of the
    // calls.
    return object != nullptr && SHPWriteObject(shp, -1, object.get()) >= 0;
}
} // namespace

HxDbfAttributeReader::HxDbfAttributeReader(const HxDBFFile& table) : m_Table(table)
{
    const int count = table.GetFieldCount();
    for (int field = 0; field < count; ++field)
        m_Types.push_back(table.GetFieldInfo(field, nullptr, nullptr, nullptr));
}

// Gives one entry per table field, in table order, including types GetValue does not read, which
// are listed as text. ReadPolygonShapeFile relies on this when it turns a table field number into
// a column number.
std::vector<HxPropertyInfo> HxDbfAttributeReader::GetFields() const
{
    std::vector<HxPropertyInfo> fields;
    const std::vector<std::string> names = m_Table.GetFieldNames();
    for (std::size_t field = 0; field < m_Types.size(); ++field)
    {
        int width = 0;
        int decimals = 0;
        m_Table.GetFieldInfo(static_cast<int>(field), nullptr, &width, &decimals);
        const bool number = m_Types[field] == FTInteger || m_Types[field] == FTDouble;
        // The field record puts 32 and 0 (text) or 6 and 2 (number) in place of missing sizes.
        fields.emplace_back(field < names.size() ? names[field] : std::string(),
                            number ? HxPropertyInfo::ENumeric : HxPropertyInfo::EString, true, width,
                            decimals);
    }
    return fields;
}

HxProperty HxDbfAttributeReader::GetValue(int record, int field) const
{
    // Checks the field only; the record number has to be kept in range by the caller.
    if (field < 0 || static_cast<std::size_t>(field) >= m_Types.size())
        return HxProperty();
    switch (m_Types[static_cast<std::size_t>(field)])
    {
    case FTInteger:
        // Integers are widened to double, so both number types end up as the same kind of numeric
        // property.
        return HxProperty(static_cast<double>(m_Table.ReadIntegerAttribute(record, field)));
    case FTDouble:
        return HxProperty(m_Table.ReadDoubleAttribute(record, field));
    case FTString:
    case FTLogical:
    {
        const char* text = m_Table.ReadStringAttribute(record, field);
        return HxProperty(std::string(text != nullptr ? text : ""));
    }
    default:
        return HxProperty();
    }
}

// Appends the polygons and fields of a shape file to `data`. Each return of false comes before the
// first change to `data`, so a refused file leaves it as it was. The attribute table is required:
// if it cannot be opened, the shapes are not read either.
bool ReadPolygonShapeFile(HxPolygonData& data, const std::string& shapeFile)
{
    if (!HasShapeExtension(shapeFile))
        return false;
    HxShapeFile shp;
    if (!shp.Open(shapeFile, "rb") || shp.GetShapeType() != SHPT_POLYGON)
        return false;
    HxDBFFile table;
    if (!table.Open(TablePath(shapeFile), "rb"))
        return false;
    const HxDbfAttributeReader attributes(table);
    // Taken before AddFields, so it is the column of the table's first field. If the data already
    // has 2 fields and the table has 3, table fields 0 to 2 go to columns 2 to 4.
    const std::size_t firstField = data.GetFieldCount();
    data.AddFields(attributes.GetFields());
    const int fieldCount = table.GetFieldCount();
    const int records = table.GetRecordCount();
    const int shapes = shp.GetShapeCount();
    data.Reserve(data.GetPolygonCount() + static_cast<std::size_t>(std::max(shapes, 0)));
    for (int i = 0; i < shapes; ++i)
    {
        const ShapeObject object(SHPReadObject(shp.GetHandle(), i));
        // A shape that cannot be read is still added, as an empty polygon, so later shapes stay in
        // line with their numbers.
        const std::size_t polygon = data.AddPolygon(PolygonOf(object.get()));
        // Shapes beyond the last table record keep the empty values from AddPolygon: with 10
        // shapes and 8 records that is shapes 8 and 9.
        if (i >= records)
            continue;
        for (int field = 0; field < fieldCount; ++field)
            data.SetValue(firstField + static_cast<std::size_t>(field), polygon,
                          attributes.GetValue(i, field));
    }
    // AddPolygon does not touch the bounds, so they are worked out once over all polygons,
    // including those present before.
    data.UpdateBounds();
    return true;
}

bool WritePolygonShapeFile(const HxPolygonData& data, const std::string& shapeFile)
{
    if (!HasShapeExtension(shapeFile))
        return false;
    LandweaveLib::IO::HxFileSetReplacement files(shapeFile, {".shp", ".shx", ".dbf", ".cpg"});
    if (!files.Usable())
        return false;
    {
        // The inner scope ends both file objects before Commit, so the temporary files are no
        // longer in use when they take the place of the old ones. Each failure inside returns
        // without reaching Commit.
        HxShapeFile shp;
        if (!shp.Create(files.TempName(), SHPT_POLYGON))
            return false;
        HxDBFFile table;
        if (!table.Create(files.TempName()))
            return false;
        const std::vector<HxPropertyInfo>& fields = data.GetFields();
        // Columns of fields of another type are left out; `columns` maps a field to its column.
        std::vector<int> columns(fields.size(), -1);
        for (std::size_t field = 0; field < fields.size(); ++field)
        {
            const HxPropertyInfo& info = fields[field];
            if (info.type != HxPropertyInfo::EString && info.type != HxPropertyInfo::ENumeric)
                continue;
            columns[field] =
                table.AddField(info.name.c_str(), info.type == HxPropertyInfo::EString ? FTString : FTDouble,
                               info.width, info.decimals);
            if (columns[field] < 0)
                return false;
        }
        for (std::size_t polygon = 0; polygon < data.GetPolygonCount(); ++polygon)
        {
            if (!WritePolygon(shp.GetHandle(), data.GetPolygons()[polygon]))
                return false;
            // Shapes are appended in the same loop, so the polygon's index is its record number in
            // both files.
            const int record = static_cast<int>(polygon);
            for (std::size_t field = 0; field < fields.size(); ++field)
            {
                // Skips the fields that were given no column above; column numbers can therefore
                // differ from field numbers.
                if (columns[field] < 0)
                    continue;
                const HxProperty& value = data.GetValue(field, polygon);
                const bool written =
                    fields[field].type == HxPropertyInfo::EString
                        ? table.WriteStringAttribute(record, columns[field], value.GetStringValue().c_str())
                        : table.WriteDoubleAttribute(record, columns[field], value.GetDoubleValue());
                if (!written)
                    return false;
            }
        }
    }
    return files.Commit();
}

HxDataReaderPolygonFromShape::HxDataReaderPolygonFromShape(const std::string& shapeFile,
                                                           const std::string& tableFile)
    : m_ShapeFile(shapeFile), m_TableFile(tableFile)
{
}

void HxDataReaderPolygonFromShape::ReleaseData()
{
    // Drops only the reader's share; a layer or a running draw that holds the data keeps it.
    m_Data.reset();
}

bool HxDataReaderPolygonFromShape::Read(std::shared_ptr<HxPolygonData>& data, int flag)
{
    // A new object for each read, so data handed out earlier is not changed under someone still
    // using it. `data` is set before the reading starts, so on failure the caller receives an
    // empty set and not a null pointer.
    m_Data = std::make_shared<HxPolygonData>();
    data = m_Data;
    return ReadInto(*m_Data, flag);
}

bool HxDataReaderPolygonFromShape::ReadInto(HxPolygonData& data, int /*flag*/)
{
    return ReadPolygonShapeFile(data, m_ShapeFile);
}
