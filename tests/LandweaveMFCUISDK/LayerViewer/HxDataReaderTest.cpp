/*
 * Feeds the network readers small shapefiles and tables written into a temporary directory and
 * checks the network that comes back through Read's reference parameter. A refused read is
 * expected to return false and still leave a non-null, empty network there. A network built from
 * shapefiles stays with its reader, which lets it go on the next Read or on ReleaseData, so the
 * tests never delete one; the pass-through reader lends a network that belongs to its caller.
 * ReadInto works on a network passed in, and its flag decides between adding and starting afresh.
 * Leaked files are found by comparing descriptor counts taken before and after a read.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxDataReader.h"

#include "LandweaveShapeFixtures.h"
#include "LandweaveTestSupport.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace HxDataReaderTests
{
using LandweaveTest::Field;
using LandweaveTest::Part;
using LandweaveTest::ScriptedMessageBoxes;
using LandweaveTest::TempDir;
using LandweaveTest::WriteShapes;
using LandweaveTest::WriteTable;

namespace
{

// The process's open file descriptors: a reader that leaves a file open shows up here.
std::size_t OpenFileCount()
{
    // The descriptor the iterator itself opens on the directory is counted too. It is part of each
    // result, so two results can be compared, but a single one says little.
    std::size_t count = 0;
    for (boost::filesystem::directory_iterator it("/proc/self/fd"), end; it != end; ++it)
        ++count;
    return count;
}

// Wraps each point as a shape of its own with one part and one vertex: {{1, 2}, {3, 4}} gives two
// shapes, not one shape of two vertices.
std::vector<std::vector<Part>> Points(const std::vector<HxWorldPoint>& points)
{
    std::vector<std::vector<Part>> shapes;
    for (const HxWorldPoint& p : points)
        shapes.push_back({Part{p}});
    return shapes;
}

} // namespace

TEST(HxDataReaderNetwork2FromShpPointsTest, ThreePointsWithoutTableGiveThreeNodesInFileOrder)
{
    TempDir dir;
    // The largest point stands in the middle, so nodes sorted by coordinate would come out in
    // another order than the file's and fail below.
    WriteShapes(dir.File("p.shp"), SHPT_POINT, Points({{1, 2}, {5, 6}, {3, 4}}));
    HxDataReaderNetwork2FromShpPoints reader(dir.File("p.shp"), "");
    HxNetwork2* network = nullptr;
    ASSERT_TRUE(reader.Read(network, 0));
    ASSERT_NE(nullptr, network);
    ASSERT_EQ(3u, network->GetNodeCount());
    EXPECT_EQ(0u, network->GetLinkCount());
    EXPECT_EQ(0u, network->GetNodePropertyCount());
    const double expected[3][2] = {{1, 2}, {5, 6}, {3, 4}};
    for (long i = 0; i < 3; ++i)
    {
        EXPECT_EQ(expected[i][0], network->GetNode(i)->GetX());
        EXPECT_EQ(expected[i][1], network->GetNode(i)->GetY());
        EXPECT_TRUE(network->GetNode(i)->GetProperties().empty());
    }
}

TEST(HxDataReaderNetwork2FromShpPointsTest, TableColumnsBecomeNodeValuesByPosition)
{
    TempDir dir;
    WriteShapes(dir.File("p.shp"), SHPT_POINT, Points({{1, 2}, {3, 4}}));
    WriteTable(dir.File("p.dbf"),
               {{"NAME", FTString, 10, 0}, {"POP", FTInteger, 8, 0}, {"OK", FTLogical, 1, 0}},
               {{"Alpha", "120", "T"}, {"Beta", "7", "F"}});
    HxDataReaderNetwork2FromShpPoints reader(dir.File("p.shp"), dir.File("p.dbf"));
    HxNetwork2* network = nullptr;
    ASSERT_TRUE(reader.Read(network, 0));
    ASSERT_EQ(2u, network->GetNodeCount());
    ASSERT_EQ(3u, network->GetNodePropertyCount());
    EXPECT_EQ("NAME", network->GetNodePropertyFieldName(0));
    EXPECT_EQ("POP", network->GetNodePropertyFieldName(1));
    // The second record is the telling one: a reader that took record 0 for all nodes would give
    // "Alpha" and 120 here instead of "Beta" and 7.
    const HxNetwork2::HxNetworkNode* second = network->GetNode(1);
    EXPECT_FALSE(second->GetProperty(0).IsNumeric());
    EXPECT_EQ("Beta", second->GetProperty(0).GetStringValue());
    EXPECT_TRUE(second->GetProperty(1).IsNumeric());
    EXPECT_EQ(7.0, second->GetProperty(1).GetDoubleValue());
    // A logical column leaves the value as the schema made it: empty.
    EXPECT_TRUE(second->GetProperty(2).IsEmpty());
}

TEST(HxDataReaderNetwork2FromShpPointsTest, RefusedFilesAnswerFalseAndCloseEverything)
{
    TempDir dir;
    WriteShapes(dir.File("arcs.shp"), SHPT_ARC, {{Part{{0, 0}, {1, 1}}}});
    WriteTable(dir.File("arcs.dbf"), {{"NAME", FTString, 10, 0}}, {{"x"}});
    // Counted after the fixtures are written, so that the difference measured later comes from the
    // reader alone.
    const std::size_t before = OpenFileCount();
    // The first case has no file to open. In the second both files exist, but the shapes are arcs
    // where points are wanted, so the refusal can come after files were opened.
    struct Case
    {
        std::string shapes;
        std::string table;
    } cases[] = {{dir.File("missing.shp"), ""}, {dir.File("arcs.shp"), dir.File("arcs.dbf")}};
    for (const Case& c : cases)
    {
        HxDataReaderNetwork2FromShpPoints reader(c.shapes, c.table);
        HxNetwork2* network = nullptr;
        EXPECT_FALSE(reader.Read(network, 0)) << c.shapes;
        ASSERT_NE(nullptr, network);
        EXPECT_EQ(0u, network->GetNodeCount());
        // The reader is still in scope here, so Read itself must have closed the files; its
        // destructor cannot have helped.
        EXPECT_EQ(before, OpenFileCount()) << c.shapes;
    }
}

TEST(HxDataReaderNetwork2FromShpPointsTest, ShortTableAndShapesWithoutVertexReadWithoutCrash)
{
    TempDir dir;
    // Shape 1 is a null shape; the table holds one record for three shapes.
    WriteShapes(dir.File("p.shp"), SHPT_POINT, {{Part{{1, 1}}}, {}, {Part{{3, 3}}}});
    WriteTable(dir.File("p.dbf"), {{"NAME", FTString, 10, 0}}, {{"first"}});
    const std::size_t before = OpenFileCount();
    HxDataReaderNetwork2FromShpPoints reader(dir.File("p.shp"), dir.File("p.dbf"));
    HxNetwork2* network = nullptr;
    ASSERT_TRUE(reader.Read(network, 0));
    // Three shapes give two nodes because the null shape yields none. Node numbers therefore drift
    // from shape numbers: node 1 is shape 2, at (3, 3). With no record for it, its property still
    // exists but is empty.
    ASSERT_EQ(2u, network->GetNodeCount());
    EXPECT_EQ("first", network->GetNode(0)->GetProperty(0).GetStringValue());
    EXPECT_EQ(3.0, network->GetNode(1)->GetX());
    EXPECT_TRUE(network->GetNode(1)->GetProperty(0).IsEmpty());
    EXPECT_EQ(before, OpenFileCount());
}

TEST(HxDataReaderNetwork2FromShpPolylineTest, FlagOneAddsAndAnyOtherFlagEmptiesFirst)
{
    TempDir dir;
    // The first line's middle vertex (1, 0) is the single way point expected of link 0; its two
    // end points are not counted among the way points.
    WriteShapes(dir.File("l.shp"), SHPT_ARC, {{Part{{0, 0}, {1, 0}, {2, 0}}}, {Part{{2, 0}, {2, 2}}}});
    WriteTable(dir.File("l.dbf"), {{"SPEED", FTDouble, 8, 2}}, {{"50"}, {"80"}});
    HxDataReaderNetwork2FromShpPolyline reader(dir.File("l.shp"), dir.File("l.dbf"));
    HxNetwork2* network = nullptr;
    ASSERT_TRUE(reader.Read(network, 0));
    ASSERT_EQ(2u, network->GetLinkCount());
    EXPECT_EQ(80.0, network->GetLink(1)->GetProperty(0).GetDoubleValue());
    EXPECT_EQ(1u, network->GetLink(0)->GetWayPoints().size());
    // Kept to compare with after the refill, which has to give the same nodes again and not pile
    // new ones on the old.
    const unsigned nodes = network->GetNodeCount();

    // Flag 1 puts the file's two links beside the two already there, making four; flag 0 then
    // clears all four before reading two again.
    ASSERT_TRUE(reader.ReadInto(network, 1));
    EXPECT_EQ(4u, network->GetLinkCount());
    ASSERT_TRUE(reader.ReadInto(network, 0));
    EXPECT_EQ(2u, network->GetLinkCount());
    EXPECT_EQ(nodes, network->GetNodeCount());
}

TEST(HxDataReaderNetwork2FromShpPolylineTest, MissingFileAnswersFalse)
{
    TempDir dir;
    ScriptedMessageBoxes boxes;
    HxDataReaderNetwork2FromShpPolyline reader(dir.File("none.shp"), "");
    HxNetwork2* network = nullptr;
    EXPECT_FALSE(reader.Read(network, 0));
    ASSERT_NE(nullptr, network);
    EXPECT_EQ(0u, network->GetNodeCount());
}

TEST(HxDataReaderNetwork2PassThroughTest, HandsOverItsNetworkAndNeverFreesIt)
{
    auto held = std::make_unique<HxNetwork2>();
    // The node attaches itself to the network passed to its constructor, which is why the plain
    // new needs no delete here and the count at the end is 1.
    new HxNetwork2::HxNetworkNode(1, 1, *held);
    {
        HxDataReaderNetwork2PassThrough reader(held.get());
        HxNetwork2* network = nullptr;
        EXPECT_TRUE(reader.Read(network, 0));
        EXPECT_EQ(held.get(), network);
        // A null target is accepted with success, since this reader has nothing to copy into it.
        EXPECT_TRUE(reader.ReadInto(nullptr, 1));
        reader.ReleaseData();
    }
    // The reader has been released and destroyed by now. Had either step freed the network, this
    // line would touch dead memory and held would free it a second time.
    EXPECT_EQ(1u, held->GetNodeCount());
}

TEST(HxDataReaderNetwork2FromShpPointsTest, SecondReadFreesTheFirstNetwork)
{
    TempDir dir;
    WriteShapes(dir.File("p.shp"), SHPT_POINT, Points({{1, 2}}));
    // Under the address sanitizer a first network that stayed alive is reported as a leak, and
    // one freed twice as a double free.
    HxDataReaderNetwork2FromShpPoints reader(dir.File("p.shp"), "");
    HxNetwork2* first = nullptr;
    HxNetwork2* second = nullptr;
    ASSERT_TRUE(reader.Read(first, 0));
    // From here on first points to a freed network and must not be followed; only second may be
    // used, and only until ReleaseData.
    ASSERT_TRUE(reader.Read(second, 0));
    EXPECT_EQ(1u, second->GetNodeCount());
    reader.ReleaseData();
    // Repeating the release has to do nothing, as does the reader's destructor that follows it.
    reader.ReleaseData();
}

} // namespace HxDataReaderTests
