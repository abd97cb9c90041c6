/*
 * Exercises how a network of nodes and links is read from and written to shape files with their
 * dBASE tables, and to Arc/Info ASCII vector files. The helpers at the top build a sample network,
 * raw damaged table bytes and a second reading path through GDAL; the tests then work in a
 * temporary folder and compare the network, the file bytes and the folder's contents. A recorder
 * of message boxes is set up before calls that may fail, so that the error text can be checked
 * along with the returned bool. Many tests write with the library and read back into a second
 * network, and some also read through GDAL or shapelib, so that an error shared by writer and
 * reader does not go unnoticed. Nodes, links and records correspond by position, and the checks by
 * index depend on that.
 */
#include "LandweaveLib/HxNetworkIO.h"

#include "LandweaveLib/HxFormatString.h"
#include "LandweaveLocaleGuard.h"
#include "LandweaveShapeFixtures.h"
#include "LandweaveTestSupport.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>
#include <ogrsf_frmts.h>
#include <shapefil.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace HxNetworkIOTests
{

using LandweaveTest::ReadTextFile;
using LandweaveTest::ScriptedMessageBoxes;
using LandweaveTest::TempDir;
using LandweaveTest::WriteTextFile;
using Node = HxNetwork2::HxNetworkNode;
using Link = HxNetwork2::HxNetworkLink;

namespace
{

using LandweaveTest::Field;
using LandweaveTest::Part;
using LandweaveTest::WriteShapes;
using LandweaveTest::WriteTable;

/// 98 bytes of a table whose header promises two records of 49,242 bytes: a text column of 49,151
/// bytes (its width's high byte in the decimals) and a numeric one of 90, and no record bytes.
std::string DamagedTable()
{
    // Bytes not set below stay 0. The header length of 98 is 32 bytes of file header, two field
    // descriptors of 32 bytes, and the two closing bytes at 96 and 97.
    std::string bytes(98, '\0');
    bytes[0] = 0x03;
    bytes[4] = 2;                                                                           // records
    bytes[8] = 98;                                                                          // header length
    // The record length is stored low byte first: 49242 is 0xC05A, so byte 10 gets 0x5A and byte
    // 11 gets 0xC0. It adds up as 1 byte for the deletion mark, 49151 for the text column and 90
    // for the numeric one, so the header agrees with itself and just the records are absent.
    bytes[10] = static_cast<char>(49242 & 0xFF), bytes[11] = static_cast<char>(49242 >> 8); // record length
    // Fills one 32-byte field descriptor starting at `at`: the name first, the type at offset 11,
    // the width at 16 and the decimals at 17. The name is a single letter, and the zeros already
    // there end it.
    const auto field = [&](int at, char name, char type, int width, int decimals)
    {
        bytes[at] = name;
        bytes[at + 11] = type;
        bytes[at + 16] = static_cast<char>(width);
        bytes[at + 17] = static_cast<char>(decimals);
    };
    // For a text column the decimals byte extends the width: 255 + 191 * 256 = 49151.
    field(32, 'A', 'C', 255, 191);
    field(64, 'B', 'N', 90, 0);
    bytes[96] = 0x0D;
    bytes[97] = 0x1A;
    return bytes;
}

/// The features of a file as GDAL's OGR reads them: per feature, field name to its text in UTF-8
/// ("(null)" for a null field).
std::vector<std::map<std::string, std::string>> ReadThroughOgr(const std::string& path)
{
    // GDAL needs its drivers registered before a file can be opened; repeating the call in a later
    // test does no harm.
    GDALAllRegister();
    std::vector<std::map<std::string, std::string>> features;
    const std::unique_ptr<GDALDataset> dataset(
        GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
    // A file that cannot be opened gives the same empty result as one with no features or with
    // several layers. Callers therefore assert the number of features before they index the
    // result.
    if (dataset == nullptr || dataset->GetLayerCount() != 1)
        return features;
    OGRLayer* layer = dataset->GetLayer(0);
    layer->ResetReading();
    // The caller owns each feature that GetNextFeature hands out, so the loop destroys it once its
    // texts are copied into the map.
    while (OGRFeature* feature = layer->GetNextFeature())
    {
        // The reference into `features` is valid until the vector grows again, which happens first
        // in the next pass of the loop.
        std::map<std::string, std::string>& fields = features.emplace_back();
        for (int i = 0; i < feature->GetFieldCount(); ++i)
            fields[feature->GetFieldDefnRef(i)->GetNameRef()] =
                feature->IsFieldSetAndNotNull(i) ? feature->GetFieldAsString(i) : "(null)";
        OGRFeature::DestroyFeature(feature);
    }
    return features;
}

// Collects the names of a folder's direct entries without their path. A set makes the comparison
// independent of the order in which the file system lists them, and a leftover temporary file
// shows up as an extra name.
std::set<std::string> FilesIn(const boost::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : boost::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

/// A network of three nodes, two links (one with way points) and fields of every kind.
void BuildSample(HxNetwork2& network)
{
    // The order of these calls fixes the field indexes and the order of the values in the
    // constructors below. The second argument decides whether a field is stored in files: SCRATCH
    // has false, so a table written from this sample has two node columns, not three.
    network.AddNodeProperty("NAME", true, HxPropertyInfo::EString, 12, 0);
    network.AddNodeProperty("POP", true, HxPropertyInfo::ENumeric, 9, 0);
    network.AddNodeProperty("SCRATCH", false, HxPropertyInfo::ENumeric, 6, 2);
    network.AddLinkProperty("SPEED", true, HxPropertyInfo::ENumeric, 10, 3);
    // KIND has no fixed form. The links below hold 3.0 and 4.0 in it, so the written column
    // becomes numeric.
    network.AddLinkProperty("KIND", true, HxPropertyInfo::EAuto, 8, 0);
    network.AddLinkProperty("LABEL", true, HxPropertyInfo::EString, 10, 0);
    // Constructing a node or link enters it in the network passed to it, in order of creation:
    // these nodes get the indexes 0, 1 and 2. That is why the second link below needs no variable.
    auto* a = new Node(1000.5, 2000.25, network, {HxProperty("Alpha"), HxProperty(1200.0), HxProperty(1.0)});
    auto* b = new Node(-3.125, 7.0, network, {HxProperty("Beta"), HxProperty(-5.0), HxProperty(2.0)});
    // 0.1 and 0.2 have no exact binary form, so this node shows whether coordinates pass through
    // the files bit for bit rather than through rounded text.
    auto* c = new Node(0.1, 0.2, network, {HxProperty("Gamma"), HxProperty(0.0), HxProperty(3.0)});
    auto* ab = new Link(a, b, network, {HxProperty(50.125), HxProperty(3.0), HxProperty("main")});
    ab->SetWayPoints({{500, 1000}, {250.75, -8}});
    // LABEL is a text field but receives the number 12.0 here, which covers the conversion of a
    // number to its text on the way to the file.
    new Link(b, c, network, {HxProperty(7.5), HxProperty(4.0), HxProperty(12.0)});
}

// Copies the ISO-8859-1 fixture layer (with its .cpg) into `dir` as the layer `name`.
void CopyLatin1Layer(const TempDir& dir, const std::string& name)
{
    // The text helpers carry the binary .shp, .shx and .dbf files too, so this copy depends on
    // their leaving the bytes unchanged. The .cpg file has to come along, as it names the
    // character set of the table.
    const std::string data = LANDWEAVE_TEST_DATA_DIR "/shape/";
    for (const char* extension : {".shp", ".shx", ".dbf", ".cpg"})
        WriteTextFile(dir.File(name + extension), ReadTextFile(data + "latin1" + extension));
}

} // namespace

// Writes the sample to two layers and reads both back into one network. The guard lives until the
// end of the test, so writing, reading and the last check of the table's bytes all happen under
// it.
TEST(HxNetworkIO, NodesAndLinksRoundTripThroughShapeAndTableFiles)
{
    TempDir dir;
    const LandweaveTest::LocaleGuard guard;
    HxNetwork2 network;
    BuildSample(network);
    ASSERT_TRUE(WriteNodesShapeFile(network, dir.File("nodes.shp").c_str()));
    ASSERT_TRUE(WriteLinksShapeFile(network, dir.File("links").c_str())) << "a name without extension";
    EXPECT_EQ((std::set<std::string>{"nodes.shp", "nodes.shx", "nodes.dbf", "nodes.cpg", "links.shp",
                                     "links.shx", "links.dbf", "links.cpg"}),
              FilesIn(dir.Path()))
        << "no temporary file is left";

    // Created before the reads so that a message box raised by either of them is recorded; a
    // successful read must show none.
    ScriptedMessageBoxes boxes;
    HxNetwork2 back;
    // The order matters: the first read replaces the network's content, and the second, with true
    // as its last argument, adds to it. Links read first would make end nodes of their own without
    // the fields of the node table.
    ASSERT_TRUE(ReadShapeFile(back, dir.File("nodes.shp").c_str(), dir.File("nodes.dbf").c_str(), false));
    ASSERT_TRUE(ReadShapeFile(back, dir.File("links.shp").c_str(), dir.File("links.dbf").c_str(), true));
    EXPECT_TRUE(boxes.boxes.empty());

    // The links end at the nodes read before (bit-identical coordinates): no node is added.
    ASSERT_EQ(3u, back.GetNodeCount());
    ASSERT_EQ(2u, back.GetLinkCount());
    for (unsigned n = 0; n < 3; ++n)
    {
        // Exact comparison of doubles is intended here. Shape files store coordinates as binary
        // doubles, and the joining of link ends relies on getting the same bits back.
        EXPECT_EQ(network.GetNode(n)->GetX(), back.GetNode(n)->GetX());
        EXPECT_EQ(network.GetNode(n)->GetY(), back.GetNode(n)->GetY());
    }
    EXPECT_EQ(back.GetNode(0), back.GetLink(0)->GetNode1());
    EXPECT_EQ(back.GetNode(1), back.GetLink(0)->GetNode2());
    EXPECT_EQ(back.GetNode(2), back.GetLink(1)->GetNode2());
    ASSERT_EQ(2u, back.GetLink(0)->GetWayPoints().size());
    EXPECT_EQ(250.75, back.GetLink(0)->GetWayPoints()[1].x);
    EXPECT_EQ(-8.0, back.GetLink(0)->GetWayPoints()[1].y);

    // Stored fields only; widths and decimals kept; the automatic field took the first link's form.
    ASSERT_EQ(2u, back.GetNodePropertyCount());
    EXPECT_EQ("NAME", back.GetNodePropertyFieldName(0));
    EXPECT_EQ(HxPropertyInfo::EString, back.GetNodePropertyType(0));
    EXPECT_EQ(12, back.GetNodePropertyWidth(0));
    EXPECT_EQ(HxPropertyInfo::ENumeric, back.GetNodePropertyType(1));
    EXPECT_EQ(9, back.GetNodePropertyWidth(1));
    ASSERT_EQ(3u, back.GetLinkPropertyCount());
    EXPECT_EQ(3, back.GetLinkPropertyDecimals(0));
    // KIND was written as a numeric column because the first link holds 3.0, and the reader takes
    // the type from the table, so the automatic form does not come back.
    EXPECT_EQ(HxPropertyInfo::ENumeric, back.GetLinkPropertyType(1));
    EXPECT_EQ(HxPropertyInfo::EString, back.GetLinkPropertyType(2));

    EXPECT_EQ("Beta", back.GetNode(1)->GetProperty(0).GetStringValue());
    EXPECT_TRUE(back.GetNode(1)->GetProperty(1).IsNumeric());
    EXPECT_EQ(-5.0, back.GetNode(1)->GetProperty(1).GetDoubleValue());
    EXPECT_EQ(50.125, back.GetLink(0)->GetProperty(0).GetDoubleValue());
    EXPECT_EQ(4.0, back.GetLink(1)->GetProperty(1).GetDoubleValue());
    EXPECT_EQ("main", back.GetLink(0)->GetProperty(2).GetStringValue());
    EXPECT_EQ("12", back.GetLink(1)->GetProperty(2).GetStringValue())
        << "a number in a text column: its text";
    std::string table = ReadTextFile(dir.File("links.dbf"));
    EXPECT_NE(std::string::npos, table.find("50.125")) << "numbers in the C locale";
}

// Shows how strict the joining of link ends is: coordinates that differ in the last bit make
// separate nodes. No tolerance is applied.
TEST(HxNetworkIO, OnlyBitIdenticalEndsShareANode)
{
    TempDir dir;
    const double x = 10.1;
    // The nearest double above 10.1. Printed with ordinary precision both look the same, yet they
    // must not share a node.
    const double next = std::nextafter(x, 11.0);
    // The braces nest as shapes, parts and points. In "same.shp" both lines meet at (10.1, 5),
    // which gives three nodes for four ends; in "apart.shp" the second line starts one bit further
    // on, which gives four.
    WriteShapes(dir.File("same.shp"), SHPT_ARC, {{{{0, 0}, {x, 5}}}, {{{x, 5}, {20, 0}}}});
    WriteShapes(dir.File("apart.shp"), SHPT_ARC, {{{{0, 0}, {x, 5}}}, {{{next, 5}, {20, 0}}}});
    // A polygon ring becomes a link from its node to itself; every part of a shape gets a link.
    WriteShapes(dir.File("ring.shp"), SHPT_POLYGON,
                {{{{0, 0}, {0, 1}, {1, 1}, {0, 0}}, {{5, 5}, {6, 6}, {5, 5}}}});

    HxNetwork2 network;
    ASSERT_TRUE(ReadShapeFile(network, dir.File("same.shp").c_str(), false));
    EXPECT_EQ(3u, network.GetNodeCount());
    EXPECT_EQ(network.GetLink(0)->GetNode2(), network.GetLink(1)->GetNode1());
    ASSERT_TRUE(ReadShapeFile(network, dir.File("apart.shp").c_str(), false));
    EXPECT_EQ(4u, network.GetNodeCount());
    ASSERT_TRUE(ReadShapeFile(network, dir.File("ring.shp").c_str(), false));
    // Two links, one for each ring of the polygon. The four links of the two reads before are
    // gone, since a read with false as its last argument starts from an empty network.
    ASSERT_EQ(2u, network.GetLinkCount());
    EXPECT_EQ(network.GetLink(0)->GetNode1(), network.GetLink(0)->GetNode2());
    // The first ring has four points. The first and last become the shared node, so (0, 1) and (1,
    // 1) remain as way points.
    EXPECT_EQ(2u, network.GetLink(0)->GetWayPoints().size());
    EXPECT_EQ(2u, network.GetNodeCount());
}

// Thousands of links on a grid, most ends apart and every tenth start on the link before's end, read
// into a network that has nodes already: each end joins the first node at its exact coordinates (an old one
// or one made earlier in the read, 0 and -0 apart), and new nodes follow in the order their ends come.
TEST(HxNetworkIO, EndsOfAManyLinkReadJoinTheFirstNodeAtTheirCoordinates)
{
    TempDir dir;
    const int links = 2000;
    std::vector<std::vector<Part>> shapes;
    for (int i = 0; i < links; ++i)
    {
        // On a grid: many points share an x or a y.
        const double x = i % 40;
        // Integer division on purpose: i runs along rows of 40 points, so x goes from 0 to 39 and
        // y from 0 to 49.
        const double y = i / 40;
        // From link 10 on, every tenth link starts at the end of the link before it: link 10
        // starts at (9.25, 0), where link 9 ends. The test of i > 0 keeps link 0 from reaching
        // into the still empty vector.
        const HxWorldPoint start = i % 10 == 0 && i > 0 ? shapes.back()[0].back() : HxWorldPoint(x, y + 0.5);
        // Negating y gives -0.0 in the first row, so link 0 ends at (0.25, -0). This compares
        // equal to (0.25, 0) as a number but differs in its bits.
        const HxWorldPoint end(x + 0.25, i % 7 == 0 ? -y : y);
        shapes.push_back({{start, {x + 0.125, y}, end}});
    }
    shapes.push_back({{{7.0, 8.0}, {0.25, 0.0}}}); // from an old node to link 0's end but for its -0
    WriteShapes(dir.File("many.shp"), SHPT_ARC, shapes);

    HxNetwork2 network;
    // These two nodes get the indexes 0 and 1 before the read and must keep them. New nodes are
    // numbered from 2.
    new Node(7.0, 8.0, network);
    new Node(1.25, 0.0, network); // at link 1's end
    ASSERT_TRUE(ReadShapeFile(network, dir.File("many.shp").c_str(), true));

    // The same joining done with a plain ordered map over the coordinates' bits.
    std::map<std::pair<std::uint64_t, std::uint64_t>, unsigned> indexOf;
    // Copies the coordinates' bits into integers, so that 0 and -0 become different keys. A map
    // keyed by the doubles themselves would treat them as equal and expect too few nodes.
    const auto bits = [](const HxWorldPoint& point)
    {
        std::pair<std::uint64_t, std::uint64_t> key;
        std::memcpy(&key.first, &point.x, sizeof point.x);
        std::memcpy(&key.second, &point.y, sizeof point.y);
        return key;
    };
    indexOf.emplace(bits({7.0, 8.0}), 0u);
    indexOf.emplace(bits({1.25, 0.0}), 1u);
    const auto nodeOf = [&](const HxWorldPoint& point)
    {
        // The size of the map is taken before the insertion, so a new point gets the next free
        // index, while for a known point emplace changes nothing and returns the index it already
        // has.
        return indexOf.emplace(bits(point), static_cast<unsigned>(indexOf.size())).first->second;
    };
    ASSERT_EQ(shapes.size(), network.GetLinkCount());
    for (std::size_t i = 0; i < shapes.size(); ++i)
    {
        const Part& part = shapes[i][0];
        // The first end has to be looked up before the second, because new nodes are numbered in
        // the order in which the ends come.
        const unsigned first = nodeOf(part.front());
        const unsigned second = nodeOf(part.back());
        const Link* link = network.GetLink(static_cast<unsigned>(i));
        ASSERT_EQ(network.GetNode(first), link->GetNode1()) << "link " << i;
        ASSERT_EQ(network.GetNode(second), link->GetNode2()) << "link " << i;
        // The two ends are nodes, not way points: links of three points keep one, and the last
        // link, with two points, keeps none.
        EXPECT_EQ(part.size() - 2, link->GetWayPoints().size());
    }
    EXPECT_EQ(indexOf.size(), network.GetNodeCount());
    // Also checks the nodes from their own side: each must lie at the exact bits under which the
    // map numbered it, the sign of a zero included.
    for (const auto& [key, index] : indexOf)
        EXPECT_EQ(key, bits({network.GetNode(index)->GetX(), network.GetNode(index)->GetY()}));
}

// An incremental read has to fit the fields that the network already has. It may bring its own
// fields into an empty schema, but afterwards a table with another number of fields or another
// field name is refused without a change to the network.
TEST(HxNetworkIO, IncrementalReadsCheckTheTableAgainstTheSchema)
{
    TempDir dir;
    WriteShapes(dir.File("p.shp"), SHPT_POINT, {{{{1, 1}}}, {{{2, 2}}}});
    WriteTable(dir.File("p.dbf"), {{"Name", FTString, 8, 0}, {"AccType", FTInteger, 4, 0}},
               {{"a", "3"}, {"b", "4"}});
    // The first two fields agree with the network's, so the number of fields is what gets this
    // table refused.
    WriteTable(dir.File("more.dbf"),
               {{"Name", FTString, 8, 0}, {"AccType", FTInteger, 4, 0}, {"X", FTDouble, 8, 2}},
               {{"a", "3", "1.5"}, {"b", "4", "2"}});
    // "NAME" passes against "Name" because case is ignored, so the refusal comes from "Kind" at
    // index 1. The message counts from zero and therefore says "1th".
    WriteTable(dir.File("other.dbf"), {{"NAME", FTString, 8, 0}, {"Kind", FTInteger, 4, 0}},
               {{"a", "3"}, {"b", "4"}});
    WriteShapes(dir.File("l.shp"), SHPT_ARC, {{{{1, 1}, {2, 2}}}, {{{2, 2}, {3, 3}}}});

    // Into nodes without a schema: the table's fields are added, "AccType" -1 on the nodes there before.
    HxNetwork2 network;
    // This node exists before there are any fields. The read has to give it a value for each field
    // it adds.
    new Node(7, 7, network);
    ScriptedMessageBoxes boxes;
    ASSERT_TRUE(ReadShapeFile(network, dir.File("p.shp").c_str(), dir.File("p.dbf").c_str(), true));
    ASSERT_EQ(3u, network.GetNodeCount());
    EXPECT_TRUE(network.GetNode(0)->GetProperty(1).IsNumeric());
    EXPECT_EQ(-1.0, network.GetNode(0)->GetProperty(1).GetDoubleValue());
    EXPECT_EQ(3.0, network.GetNode(1)->GetProperty(1).GetDoubleValue());
    EXPECT_EQ("b", network.GetNode(2)->GetProperty(0).GetStringValue());

    // Case does not matter when names are compared; a field more or another name is refused.
    ASSERT_TRUE(ReadShapeFile(network, dir.File("p.shp").c_str(), dir.File("p.dbf").c_str(), true));
    // Two more nodes although the same points were read before: points from a point layer are
    // added as they are, while link ends are joined to nodes at their coordinates.
    EXPECT_EQ(5u, network.GetNodeCount());
    // Taken after the successful reads, so that a refused read that touched the network, even
    // without altering a count, would be noticed.
    const std::uint64_t counter = network.GetModificationCounter();
    const struct
    {
        const char* shape;
        const char* table;
        std::string message;
    } refusals[] = {
        {"p.shp", "more.dbf",
         "incremental ReadShapeFile nodes: dbf file '" + dir.File("more.dbf") +
             "' has 3 properties; network nodes have 2 properties"},
        {"p.shp", "other.dbf",
         "incremental ReadShapeFile(): dbf file '" + dir.File("other.dbf") +
             "' has 1th field name 'Kind' instead of "
             "'AccType'"},
        {"p.shp", nullptr,
         "incremental ReadShapeFile nodes: dbf file '' has 0 properties; network nodes have 2 "
         "properties"},
    };
    for (const auto& r : refusals)
    {
        // One recorder serves all the cases, so the box of the case before has to be cleared for
        // the count of one to hold.
        boxes.boxes.clear();
        EXPECT_FALSE(ReadShapeFile(network, dir.File(r.shape).c_str(),
                                   r.table != nullptr ? dir.File(r.table).c_str() : nullptr, true));
        ASSERT_EQ(1u, boxes.boxes.size()) << r.message;
        EXPECT_EQ(r.message, boxes.boxes[0].text);
        EXPECT_EQ(5u, network.GetNodeCount());
        EXPECT_EQ(2u, network.GetNodePropertyCount());
        EXPECT_EQ(counter, network.GetModificationCounter()) << "the network is unchanged";
    }

    // The links' variant of the message.
    network.AddLinkProperty("Only", true, HxPropertyInfo::EString, 4, 0);
    boxes.boxes.clear();
    // The table has two records for the two shapes in "l.shp", so the record count agrees and the
    // number of fields alone causes the refusal. The check runs although the network has no links
    // yet: its one link field is enough.
    WriteTable(dir.File("l.dbf"), {{"A", FTString, 4, 0}, {"B", FTString, 4, 0}}, {{"", ""}, {"", ""}});
    EXPECT_FALSE(ReadShapeFile(network, dir.File("l.shp").c_str(), dir.File("l.dbf").c_str(), true));
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_EQ("incremental ReadShapeFile links: dbf file '" + dir.File("l.dbf") +
                  "' has 2 properties; network links have 1 properties",
              boxes.boxes[0].text);
    EXPECT_EQ(0u, network.GetLinkCount());
}

// Fields read from a table are added behind those already there, and a name that is taken,
// ignoring case, gets the first free number as a suffix. The tables here have no records, since
// just their fields are read.
TEST(HxNetworkIO, FieldsNamedAlikeGetANumberedSuffix)
{
    TempDir dir;
    WriteTable(dir.File("t.dbf"),
               {{"Name", FTString, 8, 0}, {"NAME", FTString, 8, 0}, {"name_1", FTDouble, 8, 2}}, {});
    HxNetwork2 network;
    ASSERT_TRUE(ReadLinkPropertyFields(network, dir.File("t.dbf").c_str()));
    ASSERT_EQ(3u, network.GetLinkPropertyCount());
    EXPECT_EQ("Name", network.GetLinkPropertyFieldName(0));
    // "NAME" equals "Name" but for case and becomes "NAME_1". That in turn takes the name of the
    // third field, "name_1", which therefore becomes "name_1_1".
    EXPECT_EQ("NAME_1", network.GetLinkPropertyFieldName(1));
    EXPECT_EQ("name_1_1", network.GetLinkPropertyFieldName(2));
    EXPECT_EQ(HxPropertyInfo::ENumeric, network.GetLinkPropertyType(2));

    // Read again: every name is taken, the next free number follows.
    ASSERT_TRUE(ReadLinkPropertyFields(network, dir.File("t.dbf").c_str()));
    ASSERT_EQ(6u, network.GetLinkPropertyCount());
    // For "Name" the suffix 1 is taken by "NAME_1", so it gets 2. For "NAME" both 1 and 2 are
    // taken by then, so it gets 3.
    EXPECT_EQ("Name_2", network.GetLinkPropertyFieldName(3));
    EXPECT_EQ("NAME_3", network.GetLinkPropertyFieldName(4));

    // Node fields: "AccType" gets -1 on the nodes there; a null name does nothing.
    new Node(1, 1, network);
    // Written in lower case to show that the special value for "AccType" does not depend on case
    // either.
    WriteTable(dir.File("acc.dbf"), {{"acctype", FTInteger, 3, 0}}, {});
    ASSERT_TRUE(ReadNodePropertyFields(network, dir.File("acc.dbf").c_str()));
    EXPECT_EQ(-1.0, network.GetNode(0)->GetProperty(0).GetDoubleValue());
    // A null name counts as success with no fields to add, unlike the name of a missing file
    // below, which fails and shows a message box.
    EXPECT_TRUE(ReadNodePropertyFields(network, nullptr));
    ScriptedMessageBoxes boxes;
    EXPECT_FALSE(ReadNodePropertyFields(network, dir.File("missing.dbf").c_str()));
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_EQ("Error: Cannot open file", boxes.boxes[0].caption);
}

// A failed write must leave earlier files of the same name byte for byte as they were. The test
// first makes a good set of files and keeps their content, then lets writes to the same name fail.
TEST(HxNetworkIO, AFailedWriteLeavesTheFilesThatWereThere)
{
    TempDir dir;
    HxNetwork2 network;
    BuildSample(network);
    const std::string name = dir.File("links.shp");
    ASSERT_TRUE(WriteLinksShapeFile(network, name.c_str()));
    const std::string shp = ReadTextFile(dir.File("links.shp"));
    const std::string shx = ReadTextFile(dir.File("links.shx"));
    const std::string dbf = ReadTextFile(dir.File("links.dbf"));

    // An automatic field with no links to decide its form: the write fails.
    HxNetwork2 empty;
    empty.AddLinkProperty("KIND", true, HxPropertyInfo::EAuto, 8, 0);
    EXPECT_FALSE(WriteLinksShapeFile(empty, name.c_str()));
    // The table writer is given the name ending in ".shp" as well; the file it stands to replace
    // is the ".dbf" beside it.
    EXPECT_FALSE(WriteLinksDbfFile(empty, name.c_str()));
    EXPECT_EQ(shp, ReadTextFile(dir.File("links.shp")));
    EXPECT_EQ(shx, ReadTextFile(dir.File("links.shx")));
    EXPECT_EQ(dbf, ReadTextFile(dir.File("links.dbf")));
    // The same four names as after the good write: neither failure has left a temporary file or
    // removed one of the set.
    EXPECT_EQ((std::set<std::string>{"links.shp", "links.shx", "links.dbf", "links.cpg"}),
              FilesIn(dir.Path()));

    // A network without fields writes a table without columns, which reads back as carrying nothing.
    HxNetwork2 bare;
    new Node(1, 2, bare);
    new Node(3, 4, bare);
    ASSERT_TRUE(WriteNodesShapeFile(bare, dir.File("bare.shp").c_str()));
    HxNetwork2 back;
    EXPECT_TRUE(ReadShapeFile(back, dir.File("bare.shp").c_str(), dir.File("bare.dbf").c_str(), false));
    EXPECT_EQ(2u, back.GetNodeCount());

    // A folder that does not exist: false, nothing written.
    EXPECT_FALSE(WriteNodesShapeFile(bare, dir.File("no/such/folder/x.shp").c_str()));
}

TEST(HxNetworkIO, ArcInfoFilesRoundTripInTheCLocale)
{
    TempDir dir;
    const LandweaveTest::LocaleGuard guard;
    // A vector is an id line, its coordinate lines and an END, and one more END closes the file.
    // Ids are padded to 10 characters and coordinates to 18 with six decimals, exactly as the
    // writer lays them out, because this text is later compared with the written file byte for
    // byte.
    const std::string text = "         7\n"
                             "       1000.500000       2000.250000\n"
                             "        500.000000       -100.125000\n"
                             "         -3.000000          4.000000\n"
                             "END\n"
                             "4294967295\n"
                             "         -3.000000          4.000000\n"
                             "         10.000000         10.000000\n"
                             "END\n"
                             "END\n";
    WriteTextFile(dir.File("in.gen"), text);
    ScriptedMessageBoxes boxes;
    HxNetwork2 network;
    // The 2 is the access type given to the links read; it comes back from their "AccType" field
    // and selects the same links when writing below.
    ASSERT_TRUE(ReadArcInfoAsciiVectorFile(network, dir.File("in.gen").c_str(), 2, false));
    EXPECT_TRUE(boxes.boxes.empty());
    ASSERT_EQ(2u, network.GetLinkCount());
    ASSERT_EQ(3u, network.GetNodeCount()) << "the end of the first vector starts the second";
    // The reader adds these two fields itself. The lookup gives a signed index, so it is checked
    // to be at least 0 before it is cast for the calls that take an unsigned one.
    const int accType = network.GetLinkPropertyFieldIndex("AccType");
    const int linkId = network.GetLinkPropertyFieldIndex("LinkId");
    ASSERT_GE(accType, 0);
    ASSERT_GE(linkId, 0);
    EXPECT_EQ(HxPropertyInfo::EAuto, network.GetLinkPropertyType(static_cast<unsigned>(linkId)));
    EXPECT_EQ(2.0, network.GetLink(0)->GetProperty(static_cast<unsigned>(accType)).GetDoubleValue());
    EXPECT_EQ(7.0, network.GetLink(0)->GetProperty(static_cast<unsigned>(linkId)).GetDoubleValue());
    // Ids are kept as signed 32-bit numbers, so 4294967295, which has all 32 bits set, becomes -1.
    // The writer turns it back into 4294967295, as the comparison of the whole text below shows.
    EXPECT_EQ(-1.0, network.GetLink(1)->GetProperty(static_cast<unsigned>(linkId)).GetDoubleValue())
        << "the 32 bits of 4294967295";
    ASSERT_EQ(1u, network.GetLink(0)->GetWayPoints().size());
    EXPECT_EQ(-100.125, network.GetLink(0)->GetWayPoints()[0].y);

    ASSERT_TRUE(WriteArcInfoAsciiVectorFile(network, dir.File("out.gen").c_str(), 2));
    EXPECT_EQ(text, ReadTextFile(dir.File("out.gen")));
    ASSERT_TRUE(WriteArcInfoAsciiVectorFile(network, dir.File("none.gen").c_str(), 3));
    EXPECT_EQ("END\n", ReadTextFile(dir.File("none.gen"))) << "no link of that access type";

    // Windows line ends read the same; a vector of one coordinate is a link from its point to itself.
    WriteTextFile(dir.File("crlf.gen"), "1\r\n 5 6\r\nEND\r\n2\r\n 5 6\r\n 7 8\r\nEND\r\nEND\r\n");
    HxNetwork2 degenerate;
    // The network starts with a node field and no nodes, and is then read into incrementally, so
    // the field stays and the new nodes need a value for it.
    degenerate.AddNodeProperty("AccType", true, HxPropertyInfo::ENumeric, 4, 0);
    ASSERT_TRUE(ReadArcInfoAsciiVectorFile(degenerate, dir.File("crlf.gen").c_str(), 0, true));
    ASSERT_EQ(2u, degenerate.GetLinkCount());
    EXPECT_EQ(degenerate.GetLink(0)->GetNode1(), degenerate.GetLink(0)->GetNode2());
    EXPECT_EQ(5.0, degenerate.GetLink(0)->GetNode1()->GetX());
    // The first vector has both ends at (5, 6), where the second one starts, so (7, 8) adds the
    // only other node.
    EXPECT_EQ(2u, degenerate.GetNodeCount());
    EXPECT_EQ(-1.0, degenerate.GetNode(1)->GetProperty(0).GetDoubleValue()) << "new nodes: AccType -1";
}

TEST(HxNetworkIO, ArcInfoWriterFiltersByAccessTypeAndNumbersLinksWithoutIds)
{
    TempDir dir;
    HxNetwork2 network;
    auto* a = new Node(0, 0, network);
    auto* b = new Node(1, 0, network);
    new Link(a, b, network);
    new Link(b, a, network);
    // An access type of -1 selects all links, even in a network that has no "AccType" field.
    // Without a "LinkId" field the ids are the links' positions counted from 1.
    ASSERT_TRUE(WriteArcInfoAsciiVectorFile(network, dir.File("all.gen").c_str(), -1));
    const std::string all = ReadTextFile(dir.File("all.gen"));
    EXPECT_EQ(0u, all.find("         1\n"));
    EXPECT_NE(std::string::npos, all.find("END\n         2\n"));

    network.AddLinkProperty("AccType", true, HxPropertyInfo::ENumeric, 4, 0);
    // Link 0 keeps the value it got when the field was added, and the expected output shows that
    // it does not match 1. Link 1 runs from (1, 0) to (0, 0) and is written with id 2: the
    // position in the network counts, not the position among the links selected.
    network.GetLink(1)->SetPropertyValue(0, 1.9);
    ASSERT_TRUE(WriteArcInfoAsciiVectorFile(network, dir.File("one.gen").c_str(), 1));
    EXPECT_EQ("         2\n"
              "          1.000000          0.000000\n"
              "          0.000000          0.000000\n"
              "END\n"
              "END\n",
              ReadTextFile(dir.File("one.gen")))
        << "1.9 truncated toward zero; the position gives the id";

    ScriptedMessageBoxes boxes;
    EXPECT_FALSE(WriteArcInfoAsciiVectorFile(network, dir.File("no/folder/x.gen").c_str(), 1));
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_EQ("Error: Cannot create file", boxes.boxes[0].caption);
}

// Each kind of syntax error has its own message. Vectors completed before the error stay in the
// network as links, whereas the vector being read when it occurs is dropped.
TEST(HxNetworkIO, ArcInfoSyntaxErrorsNameTheProblem)
{
    TempDir dir;
    const struct
    {
        const char* content;
        const char* message;
        unsigned links;
    } cases[] = {
        {"x\n 1 2\nEND\nEND\n", "Id of vector expected", 0},
        {"1\n 1 2\n 3 4\nEND\n9\nnothing\nEND\nEND\n", "First coordinate of vector expected", 1},
        {"1\n 1 2\n 3 x\nEND\nEND\n", "Subsequent coordinate of vector expected", 0},
        {"1\n 1 2\n 3 4\nEND\nEND", "Unexpected end of file", 1},
        {"1\n 1 2\n 3 4\n", "Unexpected end of file", 0},
        {"", "Unexpected end of file", 0},
    };
    for (const auto& c : cases)
    {
        WriteTextFile(dir.File("bad.gen"), c.content);
        ScriptedMessageBoxes boxes;
        HxNetwork2 network;
        EXPECT_FALSE(ReadArcInfoAsciiVectorFile(network, dir.File("bad.gen").c_str(), 0, false)) << c.content;
        ASSERT_EQ(1u, boxes.boxes.size()) << c.content;
        EXPECT_EQ(c.message, boxes.boxes[0].text) << c.content;
        EXPECT_EQ("ArcInfo vector file", boxes.boxes[0].caption);
        EXPECT_EQ(LandweaveLib::UI::MB_OK, boxes.boxes[0].style);
        EXPECT_EQ(c.links, network.GetLinkCount()) << "what was read before the error stays: " << c.content;
    }

    // A file that cannot be opened leaves the network as it was.
    HxNetwork2 network;
    // The read is not incremental and would replace this node if it succeeded. That the node
    // survives shows that the file is opened before the network is cleared.
    new Node(1, 1, network);
    ScriptedMessageBoxes boxes;
    EXPECT_FALSE(ReadArcInfoAsciiVectorFile(network, dir.File("missing.gen").c_str(), 0, false));
    EXPECT_EQ(1u, network.GetNodeCount());
}

// A shape file and its table are checked in full before the network is touched. The cases run
// through damaged, missing and mismatched files, and the two good ones at the end show that a
// valid read does replace the content.
TEST(HxNetworkIO, BadShapeFilesAreRefusedBeforeTheNetworkChanges)
{
    TempDir dir;
    WriteShapes(dir.File("ok.shp"), SHPT_ARC, {{{{0, 0}, {1, 1}}}, {{{1, 1}, {2, 0}, {3, 3}}}});
    WriteTable(dir.File("ok.dbf"), {{"N", FTInteger, 4, 0}}, {{"1"}, {"2"}});
    // Truncated: the second shape's bytes are cut off.
    const std::string whole = ReadTextFile(dir.File("ok.shp"));
    // The second shape has three points of 16 bytes at the end of the file. Cutting 20 bytes
    // removes the last point and part of the one before, while the index file copied next still
    // lists two shapes.
    WriteTextFile(dir.File("cut.shp"), whole.substr(0, whole.size() - 20));
    WriteTextFile(dir.File("cut.shx"), ReadTextFile(dir.File("ok.shx")));
    // No ".shx" file is written beside this one, so it fails although its own bytes are complete.
    WriteTextFile(dir.File("noindex.shp"), whole);
    WriteTable(dir.File("three.dbf"), {{"N", FTInteger, 4, 0}}, {{"1"}, {"2"}, {"3"}});
    WriteShapes(dir.File("multi.shp"), SHPT_MULTIPOINT, {{{{0, 0}, {1, 1}}}});
    // The empty braces in the middle make a null shape, which has a record in the table but no
    // point.
    WriteShapes(dir.File("nullpt.shp"), SHPT_POINT, {{{{5, 5}}}, {}, {{{7, 7}}}});
    WriteTable(dir.File("nullpt.dbf"), {{"N", FTInteger, 4, 0}}, {{"10"}, {"20"}, {"30"}});
    WriteTextFile(dir.File("garbage.shp"), std::string(200, 'x'));
    WriteTextFile(dir.File("garbage.shx"), std::string(200, 'x'));
    WriteTextFile(dir.File("damaged.dbf"), DamagedTable());

    const struct
    {
        const char* shape;
        const char* table;
        bool result;
        std::string message; // the start of the box's text, or of its caption for file errors
        unsigned nodes;      // node count afterwards
    } cases[] = {
        {"cut.shp", "ok.dbf", false, "Shape-file\n\t" + dir.File("cut.shp") + "\nhas a damaged shape 1", 1},
        {"noindex.shp", "ok.dbf", false, "Error: Cannot open file", 1},
        {"garbage.shp", nullptr, false, "Error: Cannot open file", 1},
        {"ok.shp", "missing.dbf", false, "Error: Cannot open file", 1},
        {"ok.shp", "damaged.dbf", false, "Cannot read file '" + dir.File("damaged.dbf") + "'.", 1},
        {"ok.shp", "three.dbf", false,
         "Shape-file\n\t" + dir.File("ok.shp") + "\nhas 2 shapes but 3 records: read failed\n", 1},
        {"multi.shp", nullptr, false, "The shape file is of an unsupported type", 1},
        {"nullpt.shp", "nullpt.dbf", true, "", 2},
        {"ok.shp", "ok.dbf", true, "", 3},
    };
    for (const auto& c : cases)
    {
        HxNetwork2 network;
        new Node(-1, -1, network);
        ScriptedMessageBoxes boxes;
        const std::uint64_t counter = network.GetModificationCounter();
        EXPECT_EQ(c.result, ReadShapeFile(network, dir.File(c.shape).c_str(),
                                          c.table != nullptr ? dir.File(c.table).c_str() : nullptr, false))
            << c.shape;
        // A refused read leaves the one node made above. The last two cases replace it: two points
        // without the null shape, and three nodes for the lines, which share (1, 1).
        EXPECT_EQ(c.nodes, network.GetNodeCount()) << c.shape;
        if (c.message.empty())
        {
            EXPECT_TRUE(boxes.boxes.empty()) << c.shape;
            continue;
        }
        EXPECT_EQ(counter, network.GetModificationCounter()) << "untouched: " << c.shape;
        ASSERT_EQ(1u, boxes.boxes.size()) << c.shape;
        // File errors are recognised by the box's caption and the others by its text, so the start
        // of the expected message decides which of the two is compared.
        const std::string& shown =
            c.message.rfind("Error:", 0) == 0 ? boxes.boxes[0].caption : boxes.boxes[0].text;
        EXPECT_EQ(0u, shown.find(c.message)) << shown;
    }

    // The null point is skipped and the records stay with their shapes.
    HxNetwork2 network;
    ASSERT_TRUE(
        ReadShapeFile(network, dir.File("nullpt.shp").c_str(), dir.File("nullpt.dbf").c_str(), false));
    ASSERT_EQ(2u, network.GetNodeCount());
    EXPECT_EQ(10.0, network.GetNode(0)->GetProperty(0).GetDoubleValue());
    EXPECT_EQ(7.0, network.GetNode(1)->GetX());
    // The record 30 belongs to the third shape. If records were counted over the nodes made
    // instead of over the shapes, this node would carry 20.
    EXPECT_EQ(30.0, network.GetNode(1)->GetProperty(0).GetDoubleValue());
}

TEST(HxNetworkIO, ValuesOfTheOtherFormAreConvertedForTheirColumn)
{
    TempDir dir;
    HxNetwork2 network;
    network.AddNodeProperty("N", true, HxPropertyInfo::ENumeric, 8, 1);
    network.AddNodeProperty("T", true, HxPropertyInfo::EString, 8, 0);
    // Adding fits values to the schema; setting them afterwards does not.
    auto* a = new Node(0, 0, network);
    auto* b = new Node(1, 0, network);
    a->SetPropertyValue(0, std::string("42.5 km"));
    a->SetPropertyValue(1, 2.5);
    b->SetPropertyValue(0, std::string("none"));
    b->SetPropertyValue(1, std::string("text"));
    // The name ends in ".shp", but the table goes to "values.dbf", which is opened below.
    ASSERT_TRUE(WriteNodesDbfFile(network, dir.File("values.shp").c_str()));

    // A text in a numeric column: the number it begins with, else an empty cell; a number in a text
    // column: its text.
    DBFHandle table = DBFOpen(dir.File("values.dbf").c_str(), "rb");
    ASSERT_NE(nullptr, table);
    // The attribute calls take the record first and then the field, so this is node 0 in column
    // "N": "42.5 km" begins with 42.5.
    EXPECT_EQ(42.5, DBFReadDoubleAttribute(table, 0, 0));
    // "none" does not begin with a number. The cell stays empty rather than becoming 0, which
    // would read as a real value.
    EXPECT_TRUE(DBFIsAttributeNULL(table, 1, 0));
    EXPECT_STREQ("2.5", DBFReadStringAttribute(table, 0, 1));
    EXPECT_STREQ("text", DBFReadStringAttribute(table, 1, 1));
    DBFClose(table);
}

// Fields without a width must still hold whole values: the writer has to make the columns wide
// enough for their content. Each cell is checked through the library's reader and through GDAL.
TEST(HxNetworkIO, WrittenValuesReadBackAsTheyWere)
{
    TempDir dir;
    // Link ids of an Arc/Info file, in fields made without a width.
    WriteTextFile(dir.File("ids.gen"), "1234567\n0 0\n1 1\nEND\n98765432\n1 1\n2 0\nEND\nEND\n");
    HxNetwork2 network;
    ASSERT_TRUE(ReadArcInfoAsciiVectorFile(network, dir.File("ids.gen").c_str(), 3, false));
    // The Arc/Info reader has made "AccType" and "LinkId" with the indexes 0 and 1, so "LENGTH"
    // and "NAME" get 2 and 3, as used below. A width of 0 and decimals of -1 leave the size open.
    network.AddLinkProperty("LENGTH", true, HxPropertyInfo::ENumeric, 0, -1);
    network.AddLinkProperty("NAME", true, HxPropertyInfo::EString, 0, -1);
    const std::string longName = std::string(38, 'n') + " end"; // 42 bytes in a field 32 wide
    // 254 bytes is the longest text the writer accepts; the next test shows that 255 fail.
    const std::string widest(254, 'w');
    network.GetLink(0)->SetPropertyValue(2, 1234567.25);
    network.GetLink(0)->SetPropertyValue(3, longName);
    network.GetLink(1)->SetPropertyValue(2, -0.5);
    network.GetLink(1)->SetPropertyValue(3, widest);
    ASSERT_TRUE(WriteLinksShapeFile(network, dir.File("links.shp").c_str()));

    HxNetwork2 back;
    ASSERT_TRUE(ReadShapeFile(back, dir.File("links.shp").c_str(), dir.File("links.dbf").c_str(), false));
    ASSERT_EQ(2u, back.GetLinkCount());
    const struct
    {
        unsigned link;
        const char* field;
        std::string value;
    } cells[] = {
        {0, "AccType", "3"},         {0, "LinkId", "1234567"}, {1, "LinkId", "98765432"},
        {0, "LENGTH", "1234567.25"}, {1, "LENGTH", "-0.5"},    {0, "NAME", longName},
        {1, "NAME", widest},
    };
    const auto ogr = ReadThroughOgr(dir.File("links.shp"));
    ASSERT_EQ(2u, ogr.size());
    for (const auto& c : cells)
    {
        const HxProperty& value =
            back.GetLink(c.link)->GetProperty(static_cast<unsigned>(back.GetLinkPropertyFieldIndex(c.field)));
        // 15 significant digits give back these numbers as written, so 1234567.25 and 98765432 can
        // be compared as text without an exponent or a rounded end.
        const std::string text =
            value.IsNumeric() ? FormatStringC("%.15g", value.GetDoubleValue()) : value.GetStringValue();
        EXPECT_EQ(c.value, text) << c.field << " of link " << c.link;
        const std::string fromOgr = ogr[c.link].at(c.field);
        // GDAL's text of a number may carry other trailing digits, so it is parsed and formatted
        // the same way as the library's value. Texts are compared as they are.
        EXPECT_EQ(c.value, value.IsNumeric() ? FormatStringC("%.15g", std::stod(fromOgr)) : fromOgr)
            << "OGR: " << c.field << " of link " << c.link;
    }

    // An Arc/Info file written from it keeps the ids.
    ASSERT_TRUE(WriteArcInfoAsciiVectorFile(back, dir.File("back.gen").c_str(), 3));
    // The id went through a numeric column and still comes out as a whole number, padded from 8
    // digits to 10 characters.
    EXPECT_NE(std::string::npos, ReadTextFile(dir.File("back.gen")).find("  98765432\n"));
}

// A value that a table cannot hold makes the whole write fail, with a message that names the
// field, the record and the value. The files written before must stay unchanged, whichever of the
// two writers was called.
TEST(HxNetworkIO, ValuesBeyondTheFormatFailTheWriteAndLeaveTheFiles)
{
    TempDir dir;
    const std::string name = dir.File("links.shp");
    const auto sample = [](HxNetwork2& network)
    {
        network.AddLinkProperty("LENGTH", true, HxPropertyInfo::ENumeric, 0, -1);
        network.AddLinkProperty("NAME", true, HxPropertyInfo::EString, 0, -1);
        auto* a = new Node(0, 0, network);
        auto* b = new Node(1, 0, network);
        new Link(a, b, network, {HxProperty(1.0), HxProperty("first")});
        new Link(b, a, network, {HxProperty(2.0), HxProperty("second")});
    };
    HxNetwork2 before;
    sample(before);
    ASSERT_TRUE(WriteLinksShapeFile(before, name.c_str()));
    std::map<std::string, std::string> files;
    for (const char* extension : {".shp", ".shx", ".dbf", ".cpg"})
        files[extension] = ReadTextFile(dir.File(std::string("links") + extension));
    EXPECT_EQ("UTF-8", files[".cpg"]);

    const struct
    {
        unsigned field;
        HxProperty value;
        const char* problem;
    } cases[] = {
        {1, HxProperty(std::string(255, 't')), "is a text of 255 bytes"},
        {0, HxProperty(1e300), "is 1e+300"},
        {0, HxProperty(std::numeric_limits<double>::infinity()), "is inf"},
        {0, HxProperty(-std::numeric_limits<double>::infinity()), "is -inf"},
    };
    for (const auto& c : cases)
    {
        HxNetwork2 network;
        sample(network);
        // Link 1 gets the bad value, which the message calls record 1, as records count from 0.
        // Link 0 holds good values, so the error is met after a record that could be written.
        network.GetLink(1)->SetProperty(c.field, c.value);
        const std::string field = c.field == 0 ? "LENGTH" : "NAME";
        // Both writers are run on each case. The message names the file as the caller gave it,
        // ending in ".shp", even when just the table is written.
        for (const bool shapes : {true, false})
        {
            ScriptedMessageBoxes boxes;
            EXPECT_FALSE(shapes ? WriteLinksShapeFile(network, name.c_str())
                                : WriteLinksDbfFile(network, name.c_str()))
                << c.problem;
            ASSERT_EQ(1u, boxes.boxes.size()) << c.problem;
            EXPECT_EQ(0u, boxes.boxes[0].text.find("Cannot write file '" + name + "': the value of field '" +
                                                   field + "' in record 1 " + c.problem))
                << boxes.boxes[0].text;
            for (const auto& [extension, content] : files)
                EXPECT_EQ(content, ReadTextFile(dir.File("links" + extension))) << extension << c.problem;
            EXPECT_EQ(4u, FilesIn(dir.Path()).size()) << "no temporary file is left: " << c.problem;
        }
    }

    // Not-a-number is no value: an empty cell.
    HxNetwork2 network;
    sample(network);
    network.GetLink(1)->SetPropertyValue(0, std::nan(""));
    ASSERT_TRUE(WriteLinksDbfFile(network, name.c_str()));
    DBFHandle table = DBFOpen(dir.File("links.dbf").c_str(), "rb");
    ASSERT_NE(nullptr, table);
    // The same field refuses infinity above, but not-a-number is written as an empty cell and the
    // write succeeds.
    EXPECT_TRUE(DBFIsAttributeNULL(table, 1, 0));
    DBFClose(table);
}

// Texts are held as UTF-8 in the network whatever the table's character set. The test first reads
// an ISO-8859-1 layer and writes it back, then goes through the ways in which a table can state
// its set.
TEST(HxNetworkIO, TablesInOtherCharacterSetsReadAsUtf8AndAreWrittenAsUtf8)
{
    TempDir dir;
    CopyLatin1Layer(dir, "latin1");
    HxNetwork2 network;
    ASSERT_TRUE(
        ReadShapeFile(network, dir.File("latin1.shp").c_str(), dir.File("latin1.dbf").c_str(), false));
    ASSERT_EQ(2u, network.GetNodeCount());
    EXPECT_EQ("num\xC3\xA9ro", network.GetNode(0)->GetProperty(0).GetStringValue());
    // The literal is split because a hexadecimal escape takes in all the hex digits that follow:
    // "\x9Fe" would be read as one escape, with the letter e as part of it.
    EXPECT_EQ("Stra\xC3\x9F"
              "e",
              network.GetNode(1)->GetProperty(0).GetStringValue());

    // Written back in UTF-8 with a ".cpg" file that says so: GDAL reads the same texts.
    ASSERT_TRUE(WriteNodesShapeFile(network, dir.File("utf8.shp").c_str()));
    EXPECT_EQ("UTF-8", ReadTextFile(dir.File("utf8.cpg")));
    // Looks at the raw bytes of the table, so that a reader which converted wrongly in both
    // directions could not hide a file in the wrong set.
    EXPECT_NE(std::string::npos, ReadTextFile(dir.File("utf8.dbf")).find("num\xC3\xA9ro"));
    const auto ogr = ReadThroughOgr(dir.File("utf8.shp"));
    ASSERT_EQ(2u, ogr.size());
    EXPECT_EQ("num\xC3\xA9ro", ogr[0].at("name"));
    EXPECT_EQ("Stra\xC3\x9F"
              "e",
              ogr[1].at("name"));

    // The character set from the ".cpg" file, else from the language byte, else ISO-8859-1; field
    // names as well as cells.
    const struct
    {
        const char* cpg; // null: no ".cpg" file
        int languageByte;
        std::string bytes;
        std::string text;
    } cases[] = {
        {"UTF-8", 0, "num\xC3\xA9ro", "num\xC3\xA9ro"},
        {"ISO-8859-1\r\n", 0x57, "num\xE9ro", "num\xC3\xA9ro"},
        {"88591", 0, "\xE9", "\xC3\xA9"},
        {"1252", 0, "\x80", "\xE2\x82\xAC"},
        {"ANSI 1251", 0, "\xC4\xE0", "\xD0\x94\xD0\xB0"},
        {"CP850", 0, "\x82", "\xC3\xA9"},
        {"8859-15", 0, "\xA4", "\xE2\x82\xAC"},
        {"65001", 0, "\xE2\x82\xAC", "\xE2\x82\xAC"},
        {nullptr, 0x03, "\x80", "\xE2\x82\xAC"}, // 1252
        {nullptr, 0x26, "\x80", "\xD0\x90"},     // 866
        {nullptr, 0x57, "\xE9", "\xC3\xA9"},     // ISO-8859-1
        {nullptr, 0, "\xE9", "\xC3\xA9"},
        {"no such set", 0, "\xE9", "\xC3\xA9"},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        // Each case gets files with names of its own, so a ".cpg" file from one case cannot affect
        // the next.
        const std::string base = dir.File("set" + std::to_string(n++));
        WriteShapes(base + ".shp", SHPT_POINT, {{{{0, 0}}}});
        WriteTable(base + ".dbf", {{"N" + c.bytes, FTString, 20, 0}}, {{c.bytes}});
        std::string table = ReadTextFile(base + ".dbf");
        // Byte 29 of a dBASE header is the language byte. It is set in the finished file, after
        // the table has been written in the ordinary way.
        table[29] = static_cast<char>(c.languageByte);
        WriteTextFile(base + ".dbf", table);
        // Has to go before the file of this case is written: a ".cpg" file left beside the table
        // would decide the character set, and the cases that depend on the language byte would not
        // test it.
        boost::filesystem::remove(base + ".cpg");
        if (c.cpg != nullptr)
            WriteTextFile(base + ".cpg", c.cpg);
        HxNetwork2 read;
        const char* set = c.cpg != nullptr ? c.cpg : "no .cpg";
        ASSERT_TRUE(ReadShapeFile(read, (base + ".shp").c_str(), (base + ".dbf").c_str(), false)) << set;
        EXPECT_EQ(c.text, read.GetNode(0)->GetProperty(0).GetStringValue()) << set << " " << c.languageByte;
        EXPECT_EQ("N" + c.text, read.GetNodePropertyFieldName(0)) << set << " " << c.languageByte;
    }
}

TEST(HxNetworkIO, EmptyNumbersStayEmpty)
{
    TempDir dir;
    CopyLatin1Layer(dir, "nulls");
    // The second point has no speed (a real filled with '*') and no lanes (a blank integer).
    HxNetwork2 network;
    ASSERT_TRUE(ReadShapeFile(network, dir.File("nulls.shp").c_str(), dir.File("nulls.dbf").c_str(), false));
    ASSERT_EQ(2u, network.GetNodeCount());
    // Looks a field up by name and returns a copy of the node's value. The names used here have to
    // exist in the layer, since an index of -1 for a missing one would turn into a huge unsigned
    // number.
    const auto value = [&](unsigned node, const char* field)
    {
        return network.GetNode(node)->GetProperty(
            static_cast<unsigned>(network.GetNodePropertyFieldIndex(field)));
    };
    EXPECT_EQ(50.5, value(0, "speed").GetDoubleValue());
    EXPECT_EQ(2.0, value(0, "lanes").GetDoubleValue());
    EXPECT_TRUE(value(1, "speed").IsNumeric());
    // An empty real stays numeric and holds not-a-number, while an empty integer below has no
    // value at all. Code that uses these fields must allow for both forms.
    EXPECT_TRUE(std::isnan(value(1, "speed").GetDoubleValue()));
    EXPECT_TRUE(value(1, "lanes").IsEmpty()) << "an integer without value is the empty value";
    EXPECT_TRUE(value(1, "length").IsNumeric());
    EXPECT_EQ(0.0, value(1, "length").GetDoubleValue()) << "a 0 is a value";

    // Written back empty, and read back empty again; GDAL sees nulls.
    ASSERT_TRUE(WriteNodesShapeFile(network, dir.File("back.shp").c_str()));
    const auto ogr = ReadThroughOgr(dir.File("back.shp"));
    ASSERT_EQ(2u, ogr.size());
    EXPECT_EQ("(null)", ogr[1].at("speed"));
    EXPECT_EQ("(null)", ogr[1].at("lanes"));
    // A 0 must not end up as a null, or a measured zero could not be told from a missing value.
    EXPECT_NE("(null)", ogr[1].at("length"));
    HxNetwork2 back;
    ASSERT_TRUE(ReadShapeFile(back, dir.File("back.shp").c_str(), dir.File("back.dbf").c_str(), false));
    // Fields 1 and 2 are the speed and the lanes. Their two forms of emptiness survive the round
    // trip, although both are written as empty cells.
    EXPECT_TRUE(std::isnan(back.GetNode(1)->GetProperty(1).GetDoubleValue()));
    EXPECT_TRUE(back.GetNode(1)->GetProperty(2).IsEmpty());
}

} // namespace HxNetworkIOTests
