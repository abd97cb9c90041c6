#include "LandweaveLib/HxNetworkIO.h"

#include "LandweaveLib/HxAtomicFile.h"
#include "LandweaveLib/HxDBFFile.h"
#include "LandweaveLib/HxErrorMessages.h"
#include "LandweaveLib/HxFileUtil.h"
#include "LandweaveLib/HxFormatString.h"
#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveLib/HxStringUtil.h"
#include "port/HxFileAccess.h"
#include "port/HxShapeReadHooks.h"
#include "port/HxShapeWriteHooks.h"

#include <shapefil.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace UI = LandweaveLib::UI;
using Node = HxNetwork2::HxNetworkNode;
using Link = HxNetwork2::HxNetworkLink;
using Element = HxNetwork2::HxNetworkElement;

namespace
{

struct ShpCloser
{
    void operator()(SHPInfo* handle) const { SHPClose(handle); }
};
struct DbfCloser
{
    void operator()(DBFInfo* handle) const { DBFClose(handle); }
};
struct ObjectDestroyer
{
    void operator()(SHPObject* object) const { SHPDestroyObject(object); }
};
using ShpFile = std::unique_ptr<SHPInfo, ShpCloser>;
using DbfFile = std::unique_ptr<DBFInfo, DbfCloser>;
using ShapeObject = std::unique_ptr<SHPObject, ObjectDestroyer>;
using LandweaveLib::IO::HxDBFTextCodec;

/// The widest text and number cells of the dBASE format, in bytes.
constexpr int kMaxTextWidth = 254;
constexpr int kMaxNumberWidth = XBASE_FLD_MAX_WIDTH;

void ShowError(const std::string& text, const std::string& caption = std::string())
{
    UI::ShowMessageBox(text, caption, UI::MB_OK | UI::MB_ICONEXCLAMATION);
}

bool CannotReadFile(const std::string& name)
{
    ShowError(FormatStringC("Cannot read file '%s'.", name.c_str()));
    return false;
}

// The files are read through buffered hooks: the library seeks before every record it reads, and
// each read walks every shape and record twice (a check before the network changes, then the read).
// The shapes are read one at a time, each released before the next, so the library may hand out
// every shape in storage of its own instead of allocating the arrays of each.
SHPHandle OpenShapesToRead(const char* file)
{
    SHPHandle handle = SHPOpenLL(file, "rb", LandweaveLib::port::ShapeReadHooks());
    if (handle != nullptr)
        SHPSetFastModeReadObject(handle, 1);
    return handle;
}

DBFHandle OpenTableToRead(const char* file)
{
    return DBFOpenLL(file, "rb", LandweaveLib::port::ShapeReadHooks());
}

/// Whether every record of the table can be read, so that a damaged table is refused before the
/// network changes.
bool RecordsReadable(DBFHandle table)
{
    const int records = DBFGetRecordCount(table);
    for (int record = 0; record < records; ++record)
        if (DBFReadTuple(table, record) == nullptr)
            return false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Schemas of one kind of element

/// The node or the link half of a network's schema and element lists.
struct Kind
{
    HxNetwork2& network;
    bool nodes;

    unsigned FieldCount() const
    {
        return nodes ? network.GetNodePropertyCount() : network.GetLinkPropertyCount();
    }
    const std::string& FieldName(unsigned field) const
    {
        return nodes ? network.GetNodePropertyFieldName(field) : network.GetLinkPropertyFieldName(field);
    }
    bool Has(const std::string& name) const
    {
        return (nodes ? network.GetNodePropertyFieldIndex(name) : network.GetLinkPropertyFieldIndex(name)) >=
               0;
    }
    int Add(const std::string& name, HxPropertyInfo::PropType type, int width, int decimals) const
    {
        return nodes ? network.AddNodeProperty(name, true, type, width, decimals)
                     : network.AddLinkProperty(name, true, type, width, decimals);
    }
};

/// The schema step of a read: checks the table against the schema of an incremental read into a
/// network that has fields of the kind, else adds the table's fields. Answers the schema index of
/// each table field, or nothing when the table is refused (the network unchanged then).
std::optional<std::vector<int>> SchemaFromTable(const Kind& kind, DBFHandle table,
                                                const HxDBFTextCodec& codec, const std::string& tablePath,
                                                bool incremental)
{
    const int fieldCount = table != nullptr ? DBFGetFieldCount(table) : 0;
    const unsigned schemaCount = kind.FieldCount();
    std::vector<int> indexes;
    if (incremental && schemaCount > 0)
    {
        if (fieldCount < 0 || static_cast<unsigned>(fieldCount) != schemaCount)
        {
            ShowError(FormatStringC(kind.nodes
                                        ? "incremental ReadShapeFile nodes: dbf file '%s' has %d properties; "
                                          "network nodes have %d properties"
                                        : "incremental ReadShapeFile links: dbf file '%s' has %d properties; "
                                          "network links have %d properties",
                                    tablePath.c_str(), fieldCount, static_cast<int>(schemaCount)));
            return std::nullopt;
        }
        for (int field = 0; field < fieldCount; ++field)
        {
            char raw[XBASE_FLDNAME_LEN_READ + 1] = {};
            DBFGetFieldInfo(table, field, raw, nullptr, nullptr);
            const std::string name = codec.ToUtf8(raw);
            const std::string& expected = kind.FieldName(static_cast<unsigned>(field));
            if (!EqualIgnoringAsciiCase(name, expected))
            {
                ShowError(FormatStringC(
                    "incremental ReadShapeFile(): dbf file '%s' has %dth field name '%s' instead "
                    "of '%s'",
                    tablePath.c_str(), field, name.c_str(), expected.c_str()));
                return std::nullopt;
            }
            indexes.push_back(field);
        }
        return indexes;
    }

    const unsigned nodesBefore = kind.network.GetNodeCount();
    for (int field = 0; field < fieldCount; ++field)
    {
        char raw[XBASE_FLDNAME_LEN_READ + 1] = {};
        int width = 0;
        int decimals = 0;
        const DBFFieldType type = DBFGetFieldInfo(table, field, raw, &width, &decimals);
        const std::string name = codec.ToUtf8(raw);
        std::string fieldName = name;
        for (int suffix = 1; kind.Has(fieldName); ++suffix)
            fieldName = name + "_" + std::to_string(suffix);
        const int index =
            kind.Add(fieldName, type == FTString ? HxPropertyInfo::EString : HxPropertyInfo::ENumeric, width,
                     decimals);
        indexes.push_back(index);
        // Nodes that were there before the table have no access type: they are marked as such.
        if (kind.nodes && EqualIgnoringAsciiCase(fieldName, "AccType"))
            for (unsigned n = 0; n < nodesBefore; ++n)
                kind.network.GetNode(n)->SetPropertyValue(static_cast<unsigned>(index), -1.0);
    }
    return indexes;
}

/// Copies record `record` of the table into the element's values at `indexes`: texts as texts in
/// UTF-8 (numbers when parse-text-as-number is on), numeric columns as numbers; other columns leave
/// the value as it was. An empty numeric cell stays empty: not-a-number in a column with decimals, the
/// empty value that a new field gives in one without.
class AttributeReader
{
public:
    AttributeReader(DBFHandle table, const HxDBFTextCodec& codec, const std::vector<int>& indexes)
        : m_Table(table), m_Codec(codec), m_Indexes(indexes)
    {
        for (std::size_t field = 0; field < indexes.size(); ++field)
            m_Types.push_back(DBFGetFieldInfo(table, static_cast<int>(field), nullptr, nullptr, nullptr));
    }

    /// False when the record cannot be read.
    bool Read(Element* element, int record) const
    {
        if (m_Table == nullptr)
            return true;
        const HxCLocaleScope cLocale;
        for (std::size_t field = 0; field < m_Indexes.size(); ++field)
        {
            const auto index = static_cast<unsigned>(m_Indexes[field]);
            const int column = static_cast<int>(field);
            const DBFFieldType type = m_Types[field];
            if (type != FTString && type != FTInteger && type != FTDouble)
                continue;
            // The library answers null, and 0 for a number, for a record it cannot read.
            const char* text = DBFReadStringAttribute(m_Table, record, column);
            if (text == nullptr)
                return false;
            if (type == FTString)
                element->SetPropertyValue(index, m_Codec.ToUtf8(text));
            else if (DBFIsAttributeNULL(m_Table, record, column))
            {
                if (type == FTDouble)
                    element->SetPropertyValue(index, std::numeric_limits<double>::quiet_NaN());
                else
                    element->SetProperty(index, HxProperty());
            }
            else if (type == FTInteger)
                // Read as a double: integer columns may be wider than an int.
                element->SetPropertyValue(index, std::trunc(DBFReadDoubleAttribute(m_Table, record, column)));
            else
                element->SetPropertyValue(index, DBFReadDoubleAttribute(m_Table, record, column));
        }
        return true;
    }

private:
    DBFHandle m_Table;
    const HxDBFTextCodec& m_Codec;
    std::vector<int> m_Indexes;
    std::vector<DBFFieldType> m_Types;
};

// ---------------------------------------------------------------------------------------------
// Shapes

enum class ShapeKind
{
    Points,
    Arcs,
    Unsupported
};

ShapeKind KindOfShapeType(int type)
{
    switch (type)
    {
    case SHPT_POINT:
    case SHPT_POINTZ:
    case SHPT_POINTM:
        return ShapeKind::Points;
    case SHPT_ARC:
    case SHPT_POLYGON:
    case SHPT_ARCZ:
    case SHPT_POLYGONZ:
    case SHPT_ARCM:
    case SHPT_POLYGONM:
        return ShapeKind::Arcs;
    default:
        return ShapeKind::Unsupported;
    }
}

/// Where the part `part` of the shape begins and ends (vertex indexes, both included). A shape
/// without parts counts as one part over all vertices.
std::pair<int, int> PartRange(const SHPObject& shape, int part)
{
    const int parts = std::max(1, shape.nParts);
    const int first = shape.nParts > 0 ? shape.panPartStart[part] : 0;
    const int last = part + 1 < parts ? shape.panPartStart[part + 1] - 1 : shape.nVertices - 1;
    return {first, last};
}

/// Whether every shape of the file can be read and its parts lie within its vertices, so that the
/// read can refuse a damaged file before it changes the network. Each shape is released after use.
bool ShapesReadable(SHPHandle file, int count, int& damaged)
{
    for (int i = 0; i < count; ++i)
    {
        const ShapeObject shape(SHPReadObject(file, i));
        bool ok = shape != nullptr && shape->nVertices >= 0 && shape->nParts >= 0;
        for (int part = 0; ok && shape->nVertices > 0 && part < std::max(1, shape->nParts); ++part)
        {
            const auto [first, last] = PartRange(*shape, part);
            ok = first >= 0 && first <= last && last < shape->nVertices;
        }
        if (!ok)
        {
            damaged = i;
            return false;
        }
    }
    return true;
}

/// Exact coordinates as a lookup key: only bit-identical coordinates meet.
using CoordinateKey = std::pair<std::uint64_t, std::uint64_t>;
CoordinateKey KeyOf(double x, double y)
{
    CoordinateKey key;
    std::memcpy(&key.first, &x, sizeof x);
    std::memcpy(&key.second, &y, sizeof y);
    return key;
}

std::size_t HashOf(const CoordinateKey& key)
{
    std::uint64_t h = key.first * 0x9E3779B97F4A7C15ULL;
    h ^= key.second + 0x7F4A7C159E3779B9ULL + (h << 6) + (h >> 2);
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ULL;
    return static_cast<std::size_t>(h ^ (h >> 32));
}

/// The nodes of a read by their exact coordinates, in one array probed in a row: a map with a heap
/// node per entry costs an allocation per end point, and freeing them leaves as many holes between
/// the network's elements for the allocator to search through later.
class NodesByCoordinates
{
public:
    explicit NodesByCoordinates(std::size_t expected)
    {
        std::size_t capacity = 16;
        while (capacity < expected)
            capacity *= 2;
        m_Slots.resize(capacity);
    }

    /// The node stored at the key, or a null entry claimed for it that the caller fills.
    Node*& operator[](const CoordinateKey& key)
    {
        if (4 * (m_Count + 1) > 3 * m_Slots.size())
            Grow();
        Slot& slot = Probe(m_Slots, key);
        if (slot.node == nullptr)
        {
            slot.key = key;
            ++m_Count;
        }
        return slot.node;
    }

private:
    struct Slot
    {
        CoordinateKey key;
        Node* node = nullptr;
    };

    static Slot& Probe(std::vector<Slot>& slots, const CoordinateKey& key)
    {
        const std::size_t mask = slots.size() - 1;
        for (std::size_t i = HashOf(key) & mask;; i = (i + 1) & mask)
            if (slots[i].node == nullptr || slots[i].key == key)
                return slots[i];
    }

    void Grow()
    {
        std::vector<Slot> larger(2 * m_Slots.size());
        for (const Slot& slot : m_Slots)
            if (slot.node != nullptr)
                Probe(larger, slot.key) = slot;
        m_Slots.swap(larger);
    }

    std::vector<Slot> m_Slots;
    std::size_t m_Count = 0;
};

bool ReadPoints(HxNetwork2& network, SHPHandle file, int count, const AttributeReader& attributes)
{
    for (int i = 0; i < count; ++i)
    {
        const ShapeObject shape(SHPReadObject(file, i));
        // A null shape has no place: it is skipped, and the next shape still takes its own record.
        if (shape == nullptr || shape->nVertices < 1)
            continue;
        Node* node = new Node(shape->padfX[0], shape->padfY[0], network);
        if (!attributes.Read(node, i))
            return false;
    }
    return true;
}

bool ReadArcs(HxNetwork2& network, SHPHandle file, int count, const AttributeReader& attributes)
{
    // Hashed: a tree over hundreds of thousands of end points costs a cache miss per level.
    NodesByCoordinates nodesAt(network.GetNodeCount() + 2 * static_cast<std::size_t>(std::max(count, 0)));
    for (Node* node : network.nodes)
        nodesAt[KeyOf(node->GetX(), node->GetY())] = node;
    const auto nodeAt = [&](double x, double y)
    {
        Node*& node = nodesAt[KeyOf(x, y)];
        if (node == nullptr)
            node = new Node(x, y, network);
        return node;
    };

    for (int i = 0; i < count; ++i)
    {
        const ShapeObject shape(SHPReadObject(file, i));
        if (shape == nullptr || shape->nVertices < 1)
            continue;
        for (int part = 0; part < std::max(1, shape->nParts); ++part)
        {
            const auto [first, last] = PartRange(*shape, part);
            Node* start = nodeAt(shape->padfX[first], shape->padfY[first]);
            Node* end = nodeAt(shape->padfX[last], shape->padfY[last]);
            Link* link = new Link(start, end, network);
            if (last - first > 1)
            {
                std::vector<HxWorldPoint> wayPoints;
                wayPoints.reserve(static_cast<std::size_t>(last - first - 1));
                for (int v = first + 1; v < last; ++v)
                    wayPoints.emplace_back(shape->padfX[v], shape->padfY[v]);
                link->SetWayPoints(std::move(wayPoints));
            }
            if (!attributes.Read(link, i))
                return false;
        }
    }
    return true;
}

bool ReadShape(HxNetwork2& network, const char* shapeFile, const char* tableFile, bool withTableStep,
               bool incremental)
{
    const std::string shapeName = shapeFile != nullptr ? shapeFile : "";
    if ((shapeFile != nullptr && LandweaveLib::port::IsShapeSetSpecial(shapeFile)) ||
        (tableFile != nullptr && LandweaveLib::port::IsShapeSetSpecial(tableFile)))
        return NoSuchFile(shapeFile != nullptr ? shapeName : tableFile);
    const ShpFile shp(shapeFile != nullptr ? OpenShapesToRead(shapeFile) : nullptr);
    if (shp == nullptr)
        return NoSuchFile(shapeName + " (or .shx file)");
    DbfFile table;
    if (tableFile != nullptr)
    {
        table.reset(OpenTableToRead(tableFile));
        if (table == nullptr)
            return NoSuchFile(tableFile);
    }
    const std::string tableName = tableFile != nullptr ? tableFile : "";

    int shapeCount = 0;
    int shapeType = 0;
    SHPGetInfo(shp.get(), &shapeCount, &shapeType, nullptr, nullptr);
    // A table without fields carries nothing for any shape: its record count does not matter.
    if (table != nullptr && DBFGetFieldCount(table.get()) > 0 && DBFGetRecordCount(table.get()) != shapeCount)
    {
        ShowError(FormatStringC("Shape-file\n\t%s\nhas %d shapes but %d records: read failed\n",
                                shapeName.c_str(), shapeCount, DBFGetRecordCount(table.get())));
        return false;
    }
    const ShapeKind kind = KindOfShapeType(shapeType);
    if (kind == ShapeKind::Unsupported)
    {
        ShowError("The shape file is of an unsupported type");
        return false;
    }
    int damaged = 0;
    if (!ShapesReadable(shp.get(), shapeCount, damaged))
    {
        ShowError(FormatStringC("Shape-file\n\t%s\nhas a damaged shape %d: read failed\n", shapeName.c_str(),
                                damaged));
        return false;
    }
    if (table != nullptr && DBFGetFieldCount(table.get()) > 0 && !RecordsReadable(table.get()))
        return CannotReadFile(tableName);
    const HxDBFTextCodec codec(table.get());

    if (!incremental)
        network.Clear();
    std::vector<int> indexes;
    if (withTableStep)
    {
        std::optional<std::vector<int>> schema = SchemaFromTable(Kind{network, kind == ShapeKind::Points},
                                                                 table.get(), codec, tableName, incremental);
        if (!schema)
            return false;
        indexes = std::move(*schema);
    }
    const AttributeReader attributes(table.get(), codec, indexes);
    const bool read = kind == ShapeKind::Points ? ReadPoints(network, shp.get(), shapeCount, attributes)
                                                : ReadArcs(network, shp.get(), shapeCount, attributes);
    network.CalculateExtends();
    return read || CannotReadFile(tableName);
}

bool ReadPropertyFields(HxNetwork2& network, const char* tableFile, bool nodes)
{
    if (tableFile == nullptr)
        return true;
    if (LandweaveLib::port::IsShapeSetSpecial(tableFile))
        return NoSuchFile(tableFile);
    const DbfFile table(OpenTableToRead(tableFile));
    if (table == nullptr)
        return NoSuchFile(tableFile);
    SchemaFromTable(Kind{network, nodes}, table.get(), HxDBFTextCodec(table.get()), tableFile, false);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Writing

/// Shows that the value of a field in a record cannot be written, and fails.
bool CannotWriteValue(const std::string& file, const std::string& field, int record,
                      const std::string& problem)
{
    ShowError(FormatStringC("Cannot write file '%s': the value of field '%s' in record %d %s.", file.c_str(),
                            field.c_str(), record, problem.c_str()));
    return false;
}

/// Whether the files of `session` were written and closed without a failure; shows the reason of
/// the first one, and fails, when not.
bool Written(const LandweaveLib::port::ShapeWriteSession& session, const std::string& file)
{
    if (session.Error() == 0)
        return true;
    errno = session.Error();
    return CannotCreateFile(file);
}

/// What a cell of a column receives from a value.
struct Cell
{
    bool empty = false;
    double number = 0.0;
    std::string text;
};

/// A numeric column takes the number that a text begins with, and stays empty for a text that does not
/// begin with one and for not-a-number; a text column takes the value's text.
Cell CellOf(const HxProperty& value, bool numeric)
{
    Cell cell;
    if (!numeric)
    {
        cell.text = value.GetStringValue();
        return cell;
    }
    HxProperty number = value;
    cell.empty = !number.ConvertNumeric(true) || std::isnan(number.GetDoubleValue());
    cell.number = number.GetDoubleValue();
    return cell;
}

template <class Range>
bool WriteTable(const HxNetwork2& network, const Range& elements, std::size_t elementCount, bool nodes,
                DBFHandle table, const std::string& file)
{
    struct Column
    {
        unsigned field;
        bool numeric;
        std::string name;
        int width;
        int decimals;
    };
    std::vector<Column> columns;
    const unsigned fieldCount = nodes ? network.GetNodePropertyCount() : network.GetLinkPropertyCount();
    const Element* first = elementCount > 0 ? *elements.begin() : nullptr;
    for (unsigned field = 0; field < fieldCount; ++field)
    {
        if (!(nodes ? network.IsNodePropertyStored(field) : network.IsLinkPropertyStored(field)))
            continue;
        const HxPropertyInfo::PropType type =
            nodes ? network.GetNodePropertyType(field) : network.GetLinkPropertyType(field);
        bool numeric = false;
        if (type == HxPropertyInfo::ENumeric)
            numeric = true;
        else if (type == HxPropertyInfo::EAuto)
        {
            if (first == nullptr)
                return false;
            numeric = field < first->GetProperties().size() && first->GetProperty(field).IsNumeric();
        }
        else if (type != HxPropertyInfo::EString)
            continue;
        const std::string& name =
            nodes ? network.GetNodePropertyFieldName(field) : network.GetLinkPropertyFieldName(field);
        const int width = nodes ? network.GetNodePropertyWidth(field) : network.GetLinkPropertyWidth(field);
        const int decimals = numeric ? (nodes ? network.GetNodePropertyDecimals(field)
                                              : network.GetLinkPropertyDecimals(field))
                                     : 0;
        columns.push_back({field, numeric, name, width, decimals});
    }

    const auto valueOf = [](const Element* element, unsigned field)
    {
        return field < element->GetProperties().size() ? element->GetProperty(field) : HxProperty();
    };

    // Every column is made as wide as its widest value needs, within the format's limits, so that a
    // written value reads back as it was (numbers at the column's decimals); a value beyond them fails
    // the write before anything is written.
    const HxCLocaleScope cLocale;
    int record = 0;
    for (const Element* element : elements)
    {
        for (Column& column : columns)
        {
            const Cell cell = CellOf(valueOf(element, column.field), column.numeric);
            if (cell.empty)
                continue;
            if (!column.numeric)
            {
                if (cell.text.size() > static_cast<std::size_t>(kMaxTextWidth))
                    return CannotWriteValue(
                        file, column.name, record,
                        FormatStringC("is a text of %d bytes, more than the %d a column holds",
                                      static_cast<int>(cell.text.size()), kMaxTextWidth));
                column.width = std::max(column.width, static_cast<int>(cell.text.size()));
                continue;
            }
            const std::size_t length = std::isinf(cell.number)
                                           ? std::string::npos
                                           : FormatStringC("%.*f", column.decimals, cell.number).size();
            if (length > static_cast<std::size_t>(kMaxNumberWidth))
                return CannotWriteValue(file, column.name, record,
                                        FormatStringC("is %g, a number a column of %d decimals cannot hold",
                                                      cell.number, column.decimals));
            column.width = std::max(column.width, static_cast<int>(length));
        }
        ++record;
    }

    for (const Column& column : columns)
        if (DBFAddField(table, column.name.c_str(),
                        column.numeric ? (column.decimals > 0 ? FTDouble : FTInteger) : FTString,
                        column.width, column.decimals) < 0)
        {
            ShowError(FormatStringC("Cannot write file '%s': the field '%s' cannot be added to the table.",
                                    file.c_str(), column.name.c_str()));
            return false;
        }

    // shapelib writes no record without a column: a table without columns has no records, and the
    // readers take it as a table that carries nothing for any shape.
    if (columns.empty())
        return true;
    record = 0;
    for (const Element* element : elements)
    {
        for (std::size_t c = 0; c < columns.size(); ++c)
        {
            const int column = static_cast<int>(c);
            const Cell cell = CellOf(valueOf(element, columns[c].field), columns[c].numeric);
            const bool written = cell.empty ? DBFWriteNULLAttribute(table, record, column) != 0
                                 : !columns[c].numeric
                                     ? DBFWriteStringAttribute(table, record, column, cell.text.c_str()) != 0
                                     : DBFWriteDoubleAttribute(table, record, column, cell.number) != 0;
            if (!written)
                return CannotWriteValue(file, columns[c].name, record, "cannot be written");
        }
        ++record;
    }
    return true;
}

template <class Range>
bool WriteTableFile(const HxNetwork2& network, const Range& elements, std::size_t count, bool nodes,
                    const std::string& name, const std::string& file)
{
    LandweaveLib::port::ShapeWriteSession session;
    bool written = false;
    {
        // The texts of the program are UTF-8, and a ".cpg" file beside the table says so.
        const DbfFile table(DBFCreateLL(name.c_str(), "UTF-8", session.Hooks()));
        written = table != nullptr && WriteTable(network, elements, count, nodes, table.get(), file);
    }
    return Written(session, file) && written;
}

bool WriteDbf(const HxNetwork2& network, const char* file, bool nodes)
{
    if (file == nullptr)
        return false;
    LandweaveLib::IO::HxFileSetReplacement files(file, {".dbf", ".cpg"});
    if (!files.Usable())
        return false;
    const bool written =
        nodes ? WriteTableFile(network, network.nodes, network.GetNodeCount(), true, files.TempName(), file)
              : WriteTableFile(network, network.links, network.GetLinkCount(), false, files.TempName(), file);
    return written && files.Commit();
}

/// Appends the nodes as points, or the links as arcs through their way points, to `shp`.
bool WriteShapeRecords(const HxNetwork2& network, SHPHandle shp, bool nodes)
{
    if (nodes)
    {
        for (const Node* node : network.nodes)
        {
            double x = node->GetX();
            double y = node->GetY();
            const ShapeObject shape(SHPCreateSimpleObject(SHPT_POINT, 1, &x, &y, nullptr));
            if (shape == nullptr || SHPWriteObject(shp, -1, shape.get()) < 0)
                return false;
        }
        return true;
    }
    std::vector<double> xs;
    std::vector<double> ys;
    const auto add = [&](double x, double y)
    {
        xs.push_back(x);
        ys.push_back(y);
    };
    for (const Link* link : network.links)
    {
        xs.clear();
        ys.clear();
        if (link->GetNode1() != nullptr)
            add(link->GetNode1()->GetX(), link->GetNode1()->GetY());
        for (const HxWorldPoint& p : link->GetWayPoints())
            add(p.x, p.y);
        if (link->GetNode2() != nullptr)
            add(link->GetNode2()->GetX(), link->GetNode2()->GetY());
        // A link without any vertex keeps its record as a null shape.
        const ShapeObject shape(SHPCreateSimpleObject(xs.empty() ? SHPT_NULL : SHPT_ARC,
                                                      static_cast<int>(xs.size()), xs.data(), ys.data(),
                                                      nullptr));
        if (shape == nullptr || SHPWriteObject(shp, -1, shape.get()) < 0)
            return false;
    }
    return true;
}

bool WriteShapes(const HxNetwork2& network, const char* file, bool nodes)
{
    if (file == nullptr)
        return false;
    LandweaveLib::IO::HxFileSetReplacement files(file, {".shp", ".shx", ".dbf", ".cpg"});
    if (!files.Usable())
        return false;
    {
        LandweaveLib::port::ShapeWriteSession session;
        bool written = false;
        {
            const ShpFile shp(SHPCreateLL(files.TempName().c_str(), nodes ? SHPT_POINT : SHPT_ARC,
                                          session.Hooks()));
            written = shp != nullptr && WriteShapeRecords(network, shp.get(), nodes);
        }
        if (!Written(session, file) || !written)
            return false;
    }
    const bool written =
        nodes ? WriteTableFile(network, network.nodes, network.GetNodeCount(), true, files.TempName(), file)
              : WriteTableFile(network, network.links, network.GetLinkCount(), false, files.TempName(), file);
    return written && files.Commit();
}

// ---------------------------------------------------------------------------------------------
// Arc/Info generate files

/// One line of a text file, as read into a buffer of 4096 characters: at most 4095 characters, ended
/// by LF, CR or CR LF (not kept). `atEnd` tells that the read ran into the end of the file.
struct TextLine
{
    std::string text;
    bool atEnd = false;
};

TextLine ReadLine(FILE* file)
{
    TextLine line;
    while (line.text.size() < 4095)
    {
        const int c = std::fgetc(file);
        if (c == EOF)
        {
            line.atEnd = true;
            break;
        }
        if (c == '\n')
            break;
        if (c == '\r')
        {
            const int next = std::fgetc(file);
            if (next != '\n' && next != EOF)
                std::ungetc(next, file);
            break;
        }
        line.text.push_back(static_cast<char>(c));
    }
    return line;
}

bool BeginsWithEnd(const std::string& line)
{
    return line.compare(0, 3, "END") == 0;
}

/// A double truncated toward zero to its low 32 bits; values outside the range of 64-bit integers
/// (and not-a-number) give 0.
std::uint32_t Low32Bits(double value)
{
    if (!(std::fabs(value) < 9.2e18))
        return 0;
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(value));
}

struct ArcInfoError
{
    const char* text;
};

} // namespace

bool ReadShapeFile(HxNetwork2& network, const char* shapeFile, const char* tableFile, bool incremental)
{
    return ReadShape(network, shapeFile, tableFile, true, incremental);
}

bool ReadShapeFile(HxNetwork2& network, const char* shapeFile, bool incremental)
{
    return ReadShape(network, shapeFile, nullptr, false, incremental);
}

bool ReadNodePropertyFields(HxNetwork2& network, const char* tableFile)
{
    return ReadPropertyFields(network, tableFile, true);
}

bool ReadLinkPropertyFields(HxNetwork2& network, const char* tableFile)
{
    return ReadPropertyFields(network, tableFile, false);
}

bool ReadArcInfoAsciiVectorFile(HxNetwork2& network, const char* file, int accType, bool incremental)
{
    // Opened before anything is cleared, so that a file that cannot be opened loses nothing.
    FILE* raw = nullptr;
    if (file == nullptr || FileOpenWithRetry(true, false, raw, file, "rb") == nullptr)
        return false;
    const std::unique_ptr<FILE, int (*)(FILE*)> stream(raw, &std::fclose);

    if (!incremental)
        network.Clear();
    const int nodeAccType = network.GetNodePropertyFieldIndex("AccType");
    if (network.GetLinkPropertyFieldIndex("AccType") < 0)
        network.AddLinkProperty("AccType", true, HxPropertyInfo::EAuto, 0, -1);
    if (network.GetLinkPropertyFieldIndex("LinkId") < 0)
        network.AddLinkProperty("LinkId", true, HxPropertyInfo::EAuto, 0, -1);
    const auto linkAccType = static_cast<unsigned>(network.GetLinkPropertyFieldIndex("AccType"));
    const auto linkId = static_cast<unsigned>(network.GetLinkPropertyFieldIndex("LinkId"));

    std::map<CoordinateKey, Node*> created;
    const auto nodeAt = [&](const HxWorldPoint& p)
    {
        Node*& node = created[KeyOf(p.x, p.y)];
        if (node == nullptr)
        {
            node = new Node(p.x, p.y, network);
            if (nodeAccType >= 0)
                node->SetPropertyValue(static_cast<unsigned>(nodeAccType), -1.0);
        }
        return node;
    };
    const auto next = [&]()
    {
        TextLine line = ReadLine(stream.get());
        if (line.atEnd)
            throw ArcInfoError{"Unexpected end of file"};
        return line.text;
    };

    try
    {
        std::string line = next();
        while (!BeginsWithEnd(line))
        {
            unsigned long id = 0;
            if (ScanStringC(line.c_str(), " %lu", &id) != 1)
                throw ArcInfoError{"Id of vector expected"};
            line = next();
            HxWorldPoint first;
            if (ScanStringC(line.c_str(), " %lf %lf", &first.x, &first.y) != 2)
                throw ArcInfoError{"First coordinate of vector expected"};
            std::vector<HxWorldPoint> wayPoints;
            std::optional<HxWorldPoint> last;
            for (line = next(); !BeginsWithEnd(line); line = next())
            {
                HxWorldPoint p;
                if (ScanStringC(line.c_str(), " %lf %lf", &p.x, &p.y) != 2)
                    throw ArcInfoError{"Subsequent coordinate of vector expected"};
                if (last)
                    wayPoints.push_back(*last);
                last = p;
            }
            // A vector of one coordinate becomes a link from its point to itself.
            Node* start = nodeAt(first);
            Node* end = nodeAt(last ? *last : first);
            Link* link = new Link(start, end, network);
            if (!wayPoints.empty())
                link->SetWayPoints(wayPoints);
            link->SetPropertyValue(linkAccType, static_cast<double>(accType));
            // Ids are 32-bit values: 4294967295 is kept as the same bits, -1.
            link->SetPropertyValue(
                linkId, static_cast<double>(static_cast<std::int32_t>(static_cast<std::uint32_t>(id))));
            line = next();
        }
    }
    catch (const ArcInfoError& error)
    {
        UI::ShowMessageBox(error.text, "ArcInfo vector file", UI::MB_OK);
        return false;
    }
    network.CalculateExtends();
    return true;
}

bool WriteNodesShapeFile(const HxNetwork2& network, const char* file)
{
    return WriteShapes(network, file, true);
}

bool WriteLinksShapeFile(const HxNetwork2& network, const char* file)
{
    return WriteShapes(network, file, false);
}

bool WriteNodesDbfFile(const HxNetwork2& network, const char* file)
{
    return WriteDbf(network, file, true);
}

bool WriteLinksDbfFile(const HxNetwork2& network, const char* file)
{
    return WriteDbf(network, file, false);
}

bool WriteArcInfoAsciiVectorFile(const HxNetwork2& network, const char* file, int accType)
{
    const std::string name = file != nullptr ? file : "";
    const int accField = network.GetLinkPropertyFieldIndex("AccType");
    const int idField = network.GetLinkPropertyFieldIndex("LinkId");
    const auto valueOf = [](const Link* link, int field)
    {
        return static_cast<unsigned>(field) < link->GetProperties().size()
                   ? link->GetProperty(static_cast<unsigned>(field)).GetDoubleValue()
                   : 0.0;
    };
    std::string text;
    std::size_t position = 0;
    for (const Link* link : network.links)
    {
        const std::size_t p = position++;
        if (accField >= 0 ? static_cast<std::int32_t>(Low32Bits(valueOf(link, accField))) != accType
                          : accType != -1)
            continue;
        // A link with an unset end has no vector.
        if (link->GetNode1() == nullptr || link->GetNode2() == nullptr)
            continue;
        const std::uint32_t id =
            idField >= 0 ? Low32Bits(valueOf(link, idField)) : static_cast<std::uint32_t>(p + 1);
        text += FormatStringC("%10lu\n", static_cast<unsigned long>(id));
        text += FormatStringC(" %17.6lf %17.6lf\n", link->GetNode1()->GetX(), link->GetNode1()->GetY());
        for (const HxWorldPoint& w : link->GetWayPoints())
            text += FormatStringC(" %17.6lf %17.6lf\n", w.x, w.y);
        text += FormatStringC(" %17.6lf %17.6lf\n", link->GetNode2()->GetX(), link->GetNode2()->GetY());
        text += "END\n";
    }
    text += "END\n";
    if (file == nullptr || !LandweaveLib::IO::WriteFileAtomically(name, text))
        return CannotCreateFile(name);
    return true;
}
