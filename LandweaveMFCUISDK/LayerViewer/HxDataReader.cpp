/*
 * Fills HxNetwork2 networks from polyline or point shape files and their attribute tables, or
 * passes on a network that already exists. In the shape file readers, Read makes a new network,
 * which the reader owns, and hands it to ReadInto; a direct call to ReadInto fills a network the
 * caller brings. TakeNetwork keeps the current network apart from the owned one, so that
 * ReleaseData deletes just the latter. A pointer obtained from their Read lasts until the next
 * Read, ReleaseData or the end of the reader.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxDataReader.h"

#include "LandweaveLib/HxDBFFile.h"
#include "LandweaveLib/HxNetworkIO.h"
#include "LandweaveLib/HxShapeFile.h"

#include <boost/filesystem.hpp>

#include <shapefil.h>

#include <memory>

using LandweaveLib::IO::HxDBFFile;
using LandweaveLib::IO::HxShapeFile;

HxDataReader::~HxDataReader() = default;

// Copies one table row onto an element, field i going to property i, so the element's first
// properties must stand in the order of the table's columns. A row number outside the table
// changes nothing.
void HxDataReaderNetwork2::ReadElementAttributes(HxNetwork2::HxNetworkElement& element,
                                                 const LandweaveLib::IO::HxDBFFile& table, int record,
                                                 int fieldCount)
{
    if (record < 0 || record >= table.GetRecordCount())
        return;
    for (int i = 0; i < fieldCount; ++i)
    {
        const unsigned field = static_cast<unsigned>(i);
        // With five fields and three properties, fields 0 to 2 are copied and the rest are
        // dropped.
        if (field >= element.GetProperties().size())
            return;
        switch (table.GetFieldInfo(i, nullptr, nullptr, nullptr))
        {
        case FTString:
            // A null text leaves the property as it was, and so does a field kind without a case
            // here.
            if (const char* text = table.ReadStringAttribute(record, i))
                element.SetProperty(field, HxProperty(std::string(text)));
            break;
        case FTInteger:
            element.SetProperty(field,
                                HxProperty(static_cast<double>(table.ReadIntegerAttribute(record, i))));
            break;
        case FTDouble:
            element.SetProperty(field, HxProperty(table.ReadDoubleAttribute(record, i)));
            break;
        default:
            break;
        }
    }
}

void HxDataReaderNetwork2PassThrough::ReleaseData() {}

// No file is read: the caller gets the pointer held in m_Network, even if it is null.
bool HxDataReaderNetwork2PassThrough::Read(HxNetwork2*& network, int /*flag*/)
{
    network = m_Network;
    return true;
}

bool HxDataReaderNetwork2PassThrough::ReadInto(HxNetwork2* /*network*/, int /*flag*/)
{
    return true;
}

namespace
{
// Makes `network` the reader's network and, when it is a new network of the reader's own, the one it
// owns; the network owned so far goes.
void TakeNetwork(HxNetwork2*& current, HxNetwork2*& owned, HxNetwork2* network, bool own)
{
    current = network;
    // Without the test against the owned network, passing that same network in again would delete
    // it and leave both pointers dangling.
    if (own && owned != network)
    {
        delete owned;
        owned = network;
    }
}
} // namespace

HxDataReaderNetwork2FromShpPolyline::HxDataReaderNetwork2FromShpPolyline(const std::string& shapeFile,
                                                                         const std::string& tableFile,
                                                                         const std::string& third)
    : m_ShapeFile(shapeFile), m_TableFile(tableFile), m_Third(third)
{
}

HxDataReaderNetwork2FromShpPolyline::~HxDataReaderNetwork2FromShpPolyline()
{
    ReleaseData();
}

void HxDataReaderNetwork2FromShpPolyline::ReleaseData()
{
    // A network lent through ReadInto stays current; the pointer is cleared only when it is about
    // to dangle.
    if (m_Network == m_Owned)
        m_Network = nullptr;
    delete m_Owned;
    m_Owned = nullptr;
}

bool HxDataReaderNetwork2FromShpPolyline::Read(HxNetwork2*& network, int flag)
{
    auto fresh = std::make_unique<HxNetwork2>();
    network = fresh.get();
    // This deletes the network of an earlier Read. The caller's pointer is already set, so it
    // refers to the new network even when ReadInto then returns false.
    TakeNetwork(m_Network, m_Owned, fresh.release(), true);
    return ReadInto(network, flag);
}

bool HxDataReaderNetwork2FromShpPolyline::ReadInto(HxNetwork2* network, int flag)
{
    // The caller keeps ownership of this network, and one owned from an earlier Read stays alive
    // beside it.
    TakeNetwork(m_Network, m_Owned, network, false);
    if (network == nullptr)
        return false;
    // The attributes are those of the table beside the shape file, as the shape file's own name finds it.
    boost::filesystem::path table(m_ShapeFile);
    // For example, "roads.shp" leads to "roads.dbf" in the same folder.
    table.replace_extension(".dbf");
    boost::system::error_code error;
    // With an error code passed in, a failed lookup does not throw but counts as having no table.
    const bool hasTable = boost::filesystem::is_regular_file(table, error);
    const std::string tableName = table.string();
    const bool read =
        ReadShapeFile(*network, m_ShapeFile.c_str(), hasTable ? tableName.c_str() : nullptr, flag == 1);
    if (read)
        network->CalculateExtends();
    return read;
}

HxDataReaderNetwork2FromShpPoints::HxDataReaderNetwork2FromShpPoints(const std::string& shapeFile,
                                                                     const std::string& tableFile)
    : m_ShapeFile(shapeFile), m_TableFile(tableFile)
{
}

HxDataReaderNetwork2FromShpPoints::~HxDataReaderNetwork2FromShpPoints()
{
    ReleaseData();
}

void HxDataReaderNetwork2FromShpPoints::ReleaseData()
{
    if (m_Network == m_Owned)
        m_Network = nullptr;
    delete m_Owned;
    m_Owned = nullptr;
}

bool HxDataReaderNetwork2FromShpPoints::Read(HxNetwork2*& network, int /*flag*/)
{
    auto fresh = std::make_unique<HxNetwork2>();
    network = fresh.get();
    TakeNetwork(m_Network, m_Owned, fresh.release(), true);
    return ReadInto(network, 0);
}

bool HxDataReaderNetwork2FromShpPoints::ReadInto(HxNetwork2* network, int /*flag*/)
{
    TakeNetwork(m_Network, m_Owned, network, false);
    if (network == nullptr)
        return false;
    // Both files close with these objects, on every way out.
    HxShapeFile shapes;
    if (!shapes.Open(m_ShapeFile, "rb"))
        return false;
    HxDBFFile table;
    int fieldCount = 0;
    // The columns must become node properties before any node is filled, because
    // ReadElementAttributes skips fields that have no property. Without a table the nodes are
    // still made, from coordinates alone.
    if (!m_TableFile.empty() && table.Open(m_TableFile, "rb"))
    {
        const std::vector<std::string> names = table.GetFieldNames();
        fieldCount = static_cast<int>(names.size());
        for (const std::string& name : names)
            network->AddNodeProperty(name, true, HxPropertyInfo::EAuto, -1, -1);
    }
    int count = 0;
    int type = 0;
    shapes.GetInfo(&count, &type, nullptr, nullptr);
    // Only plain points pass; multipoints and points with Z or M values have other type codes and
    // are refused.
    if (type != SHPT_POINT)
        return false;
    for (int i = 0; i < count; ++i)
    {
        // Shapelib allocates the object, so SHPDestroyObject has to free it rather than delete.
        const std::unique_ptr<SHPObject, void (*)(SHPObject*)> shape(SHPReadObject(shapes.GetHandle(), i),
                                                                     SHPDestroyObject);
        // A skipped shape does not shift the table rows, since i numbers both: if shape 1 is
        // unreadable, shape 2 still takes row 2.
        if (!shape || shape->nVertices < 1 || shape->padfX == nullptr || shape->padfY == nullptr)
            continue;
        auto* node = new HxNetwork2::HxNetworkNode(shape->padfX[0], shape->padfY[0], *network);
        if (table.IsOpen())
            ReadElementAttributes(*node, table, i, fieldCount);
    }
    table.Close();
    shapes.Close();
    network->CalculateExtends();
    return true;
}
