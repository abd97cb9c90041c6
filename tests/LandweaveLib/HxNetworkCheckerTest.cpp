/*
 * Exercises a road network checker at three levels: its single checks called directly, RunChecks
 * on a network in memory, and the whole task reading and writing shape files. The tests compare
 * return values, the resulting network and the exact messages, which Record collects from the
 * task's signal as pairs of level and text. Roads builds small networks link by link.
 * RectangleZones stands in for the raster zone map where only feeder logic matters, while the
 * raster fixture tests the real zone map and needs its drivers set up first. Expected messages are
 * order-sensitive, and links are named by their index, so the order in which a test creates links
 * matters.
 */
#include "LandweaveLib/HxNetworkChecker.h"

#include "LandweaveLib/HxException.h"
#include "LandweaveLib/HxInMemoryRasterMapData.h"
#include "LandweaveLib/HxNetworkIO.h"
#include "LandweaveLib/HxRasterMap.h"
#include "LandweaveLib/HxSupportedDrivers.h"
#include "LandweaveTestSupport.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace HxNetworkCheckerTests
{

using namespace LandweaveLib::Toolbox;
using Node = HxNetwork2::HxNetworkNode;
using Link = HxNetwork2::HxNetworkLink;

namespace
{
using Messages = std::vector<std::pair<int, std::string>>;

// The slot keeps a reference to the vector, so the vector has to outlive the last message the task
// sends. Connecting a task twice would record each of its messages twice. In the texts expected
// below, headings and changed values come at level 1, added items at 0, a written file at 2,
// problems found at 3, and checks or repairs that can't be done at 4.
Messages& Record(HxLandweaveToolboxTask& task, Messages& messages)
{
    task.m_MessageSignal.connect([&messages](int level, const std::string& text)
                                 { messages.emplace_back(level, text); });
    return messages;
}

/// Zones as rectangles; the first rectangle holding a point names its zone.
class RectangleZones : public HxZoneMap
{
public:
    // Zones may overlap, because GetRegionAt takes the first match in the order of the vector.
    struct Zone
    {
        short number;
        double left, bottom, right, top;
    };

    RectangleZones(int regions, std::vector<Zone> zones) : m_Regions(regions), m_Zones(std::move(zones)) {}
    std::unique_ptr<HxZoneMap> Clone() const override { return std::make_unique<RectangleZones>(*this); }
    // Only notes the path and reads nothing, so the zones stay those given to the constructor and
    // the file need not exist.
    void Load(const boost::filesystem::path& file) override { loaded.push_back(file.string()); }
    // The count is set apart from the rectangles, so a map can have a zone that covers no ground.
    int NRegions() const override { return m_Regions; }
    short GetRegionAt(double x, double y) const override
    {
        for (const Zone& zone : m_Zones)
        {
            // Left and bottom edges belong to the rectangle, right and top edges don't. With zones
            // meeting at x = 100, a point on that line falls in the eastern one, and a point
            // outside all rectangles gives 0.
            if (x >= zone.left && x < zone.right && y >= zone.bottom && y < zone.top)
                return zone.number;
        }
        return 0;
    }

    std::vector<std::string> loaded;

private:
    int m_Regions;
    std::vector<Zone> m_Zones;
};

/// Links with the seven attributes, in their checking order after a leading "Name" field.
class Roads
{
public:
    Roads() : network(std::make_shared<HxNetwork2>())
    {
        // "Name" has to be added first: WriteRoads sets it through the fixed index 0. It also
        // keeps the checked attributes from starting at index 0.
        network->AddLinkProperty("Name", true, HxPropertyInfo::EString, 0, 0);
        for (const HxLinkAttribute& attribute : g_NetworkLinkAttributes)
            network->AddLinkProperty(attribute.name, true, HxPropertyInfo::ENumeric, 0, 0);
    }

    // The new node joins the network passed to its constructor, as new links do, so callers can
    // drop the returned pointer and still find the object through the network.
    Node* N(double x, double y) { return new Node(x, y, *network); }
    /// A link with usable values: capacity 500, road type 2, the given AccType, speed 80, length 3.
    Link* L(Node* from, Node* to, double accType)
    {
        // PreIntens and ExtraCost are left as a new link has them, which the attribute check
        // accepts.
        Link* link = new Link(from, to, *network);
        Set(link, "Linkcapaci", 500);
        Set(link, "Roadtype", 2);
        Set(link, "AccType", accType);
        Set(link, "Speedlimit", 80);
        Set(link, "LNK_Length", 3);
        return link;
    }
    void Set(Link* link, const std::string& field, double value)
    {
        // The field must exist. An unknown name gives index -1, which the cast would turn into a
        // huge unsigned index.
        link->SetPropertyValue(static_cast<unsigned>(network->GetLinkPropertyFieldIndex(field)), value);
    }
    double Get(const Link* link, const std::string& field) const
    {
        return link->GetProperty(static_cast<unsigned>(network->GetLinkPropertyFieldIndex(field)))
            .GetDoubleValue();
    }

    std::shared_ptr<HxNetwork2> network;
};
} // namespace

TEST(HxNetworkChecker, DescriptionChecksAndSettings)
{
    HxNetworkChecker checker;
    EXPECT_EQ("Checking network", checker.GetDescription());
    EXPECT_FALSE(checker.GetFix());
    ASSERT_EQ(3u, checker.GetChecks().size());
    EXPECT_EQ("Check that all attributes are present and have valid values",
              checker.GetChecks()[0].description);
    EXPECT_EQ("Check if all zones have connected feeder nodes and links", checker.GetChecks()[1].description);
    EXPECT_EQ("Check topology", checker.GetChecks()[2].description);
    for (const HxNetworkChecker::HxCheck& check : checker.GetChecks())
        EXPECT_TRUE(check.enabled);

    // With three checks the valid indexes are 0 to 2. Index 5 is well past the end and 3 is the
    // first one past it; both calls have to be ignored without growing the list or touching
    // another check.
    checker.EnableCheck(0, false);
    checker.EnableCheck(5, true);
    checker.EnableCheck(3, false);
    ASSERT_EQ(3u, checker.GetChecks().size());
    EXPECT_FALSE(checker.GetChecks()[0].enabled);
    EXPECT_TRUE(checker.GetChecks()[1].enabled);
    EXPECT_TRUE(checker.GetChecks()[2].enabled);

    checker.SetNetworkShapefile("/data/roads.shp");
    checker.SetZoneMap("/data/zones.tif");
    checker.SetCentroidsFile("/data/centroids.csv");
    // A copy takes over the paths and the enabled flags, including check 0 having been switched
    // off.
    const HxNetworkChecker copy(checker);
    EXPECT_EQ("/data/roads.shp", copy.GetNetworkShapefile().string());
    EXPECT_EQ("/data/zones.tif", copy.GetZoneMap().string());
    EXPECT_EQ("/data/centroids.csv", copy.GetCentroidsFile().string());
    EXPECT_FALSE(copy.GetChecks()[0].enabled);
}

// The enabled checks run in order, each after its heading; a failing check does not stop the others.
TEST(HxNetworkChecker, RunChecksAnnouncesEachEnabledCheck)
{
    Roads roads;
    roads.L(roads.N(0, 0), roads.N(1, 0), 0);
    HxNetworkChecker checker;
    Messages messages;
    Record(checker, messages);

    // The single link has usable values, so the false result comes from the feeder check, which
    // has no zone map. The topology heading after that message shows that the run went on.
    EXPECT_FALSE(checker.RunChecks(roads.network));
    const Messages expected{
        {1, "Check that all attributes are present and have valid values:"},
        {1, "Check if all zones have connected feeder nodes and links:"},
        {4, "Can't check feeder nodes without a zone map."},
        {1, "Check topology:"},
    };
    EXPECT_EQ(expected, messages);

    messages.clear();
    checker.EnableCheck(1, false);
    // With the feeder check off, its heading goes too and the result turns true. Only the headings
    // of checks 0 and 2 remain.
    EXPECT_TRUE(checker.RunChecks(roads.network));
    EXPECT_EQ(2u, messages.size());
}

TEST(HxNetworkChecker, ZeroSpeedLimitIsReportedOrSetToTheDefault)
{
    for (bool fix : {false, true})
    {
        SCOPED_TRACE(fix);
        Roads roads;
        Node* a = roads.N(0, 0);
        Node* b = roads.N(1, 0);
        // This usable link takes index 0, so the faulty ones are links 1 and 2 in the messages.
        roads.L(a, b, 0);
        Link* slow = roads.L(b, a, 0);
        roads.Set(slow, "Speedlimit", 0);
        Link* odd = roads.L(a, a, 0);
        // The value has seven decimals to pin down how numbers are printed: six significant
        // digits, so -0.1234567 appears as -0.123457.
        roads.Set(odd, "LNK_Length", -0.1234567);
        // An AccType of -1 marks a feeder link and is a legal value, so a fix must leave it alone.
        Link* feeder = roads.L(roads.N(5, 5), a, -1);
        HxNetworkChecker task;
        Messages messages;
        Record(task, messages);

        HxCheckAttributes check;
        // Without fix the two problems make the check fail. With fix both are repaired in the same
        // call, and the check returns true.
        EXPECT_EQ(fix, check(fix, task, roads.network));
        const Messages expected =
            fix ? Messages{{1, "Changed Speedlimit of link 1 from 0 to 100"},
                           {1, "Changed LNK_Length of link 2 from -0.123457 to 1"}}
                : Messages{{3, "Link found with Speedlimit 0"}, {3, "Link found with LNK_Length -0.123457"}};
        EXPECT_EQ(expected, messages);
        EXPECT_EQ(fix ? 100 : 0, roads.Get(slow, "Speedlimit"));
        EXPECT_EQ(-1, roads.Get(feeder, "AccType"));
    }
}

// The values of AccType, PreIntens and ExtraCost that count as problems are ours: AccType takes whole
// numbers from -1 up, the two costs take no negative value. Every default passes, and so does a value
// that is not a number.
TEST(HxNetworkChecker, AttributeValueTests)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char* field;
        double value;
        bool problem;
    };
    // The last rows cover attributes that must be positive: a capacity of 0 is refused, while a
    // length as small as 1e-9 passes.
    const Case cases[] = {
        {"AccType", -1, false},      {"AccType", 0, false},     {"AccType", 4, false},
        {"AccType", -2, true},       {"AccType", 1.5, true},    {"AccType", nan, false},
        {"PreIntens", 0, false},     {"PreIntens", 2.5, false}, {"PreIntens", -1, true},
        {"ExtraCost", 0, false},     {"ExtraCost", 7, false},   {"ExtraCost", -0.5, true},
        {"Linkcapaci", 0, true},     {"Roadtype", -3, true},    {"Speedlimit", nan, false},
        {"LNK_Length", 1e-9, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.field << " " << c.value);
        // A new network for each case keeps the tested value the only possible problem, so the
        // message count is exactly 0 or 1.
        Roads roads;
        Link* link = roads.L(roads.N(0, 0), roads.N(1, 0), 0);
        roads.Set(link, c.field, c.value);
        HxNetworkChecker task;
        Messages messages;
        Record(task, messages);
        HxCheckAttributes check;
        EXPECT_EQ(!c.problem, check(false, task, roads.network));
        EXPECT_EQ(c.problem ? 1u : 0u, messages.size());
        if (c.problem)
        {
            EXPECT_TRUE(check(true, task, roads.network));
            EXPECT_TRUE(check(false, task, roads.network)); // the corrected value passes
        }
    }
}

TEST(HxNetworkChecker, MissingAttributeIsAddedOnlyWithFix)
{
    auto network = std::make_shared<HxNetwork2>();
    network->AddLinkProperty("Name", true, HxPropertyInfo::EString, 0, 0);
    for (const HxLinkAttribute& attribute : g_NetworkLinkAttributes)
    {
        // Leaves out two attributes from different places in the checking order, so the test also
        // sees that the check goes on after the first one missing.
        if (std::string(attribute.name) != "Roadtype" && std::string(attribute.name) != "ExtraCost")
            network->AddLinkProperty(attribute.name, true, HxPropertyInfo::ENumeric, 0, 0);
    }
    Node* a = new Node(0, 0, *network);
    Node* b = new Node(1, 0, *network);
    for (Link* link : {new Link(a, b, *network), new Link(b, a, *network)})
    {
        // These three get a positive value so that the missing columns are the only thing to
        // report. AccType and PreIntens keep what a new link starts with.
        for (const char* field : {"Linkcapaci", "Speedlimit", "LNK_Length"})
            link->SetPropertyValue(static_cast<unsigned>(network->GetLinkPropertyFieldIndex(field)), 5.0);
    }
    HxNetworkChecker task;
    Messages messages;
    Record(task, messages);
    HxCheckAttributes check;

    EXPECT_FALSE(check(false, task, network));
    EXPECT_EQ(
        (Messages{{3, "No link attribute 'Roadtype' found"}, {3, "No link attribute 'ExtraCost' found"}}),
        messages);
    // Without fix the check must not change the network, so the lookup still gives -1.
    EXPECT_EQ(-1, network->GetLinkPropertyFieldIndex("Roadtype"));

    messages.clear();
    EXPECT_TRUE(check(true, task, network));
    EXPECT_EQ((Messages{{0, "Added link attribute 'Roadtype'"}, {0, "Added link attribute 'ExtraCost'"}}),
              messages);
    const int roadType = network->GetLinkPropertyFieldIndex("Roadtype");
    ASSERT_GE(roadType, 0);
    EXPECT_EQ(HxPropertyInfo::ENumeric, network->GetLinkPropertyType(static_cast<unsigned>(roadType)));
    EXPECT_TRUE(network->IsLinkPropertyStored(static_cast<unsigned>(roadType)));
    // Links that existed before the column was added must get the default too, here 1, and as a
    // number.
    for (const Link* link : network->links)
    {
        EXPECT_TRUE(link->GetProperty(static_cast<unsigned>(roadType)).IsNumeric());
        EXPECT_EQ(1, link->GetProperty(static_cast<unsigned>(roadType)).GetDoubleValue());
    }
    messages.clear();
    // A second pass is silent, so the values filled in for both new columns are themselves valid.
    EXPECT_TRUE(check(false, task, network));
    EXPECT_TRUE(messages.empty());
}

namespace
{
/// Zone 1 west of x = 100, zone 2 east of it up to x = 200, zone 3 without cells. Zone 2 has a feeder.
struct FeederFixture
{
    FeederFixture()
    {
        // Nodes a and b lie in zone 1, the others in zone 2. The feeder d -> c has both ends in
        // zone 2, so zone 1 has nodes but no feeder, and zone 3 has neither.
        a = roads.N(10, 10);
        b = roads.N(50, 50);
        c = roads.N(150, 50);
        d = roads.N(180, 80);
        roads.L(a, b, 1);
        roads.L(b, c, 2);
        roads.L(d, c, -1);
        Node* e = roads.N(110, 5);
        Node* f = roads.N(110, 95);
        // d has two out-links with AccType 3, the greatest among its out-links. They differ in
        // capacity, 777 against 1, so a test can tell that the first one was taken as the model.
        model = roads.L(d, e, 3);
        roads.Set(model, "Linkcapaci", 777);
        roads.Set(model, "Roadtype", 5);
        roads.Set(model, "Speedlimit", 60);
        Link* tie = roads.L(d, f, 3);
        roads.Set(tie, "Linkcapaci", 1);
        // The slot refers to this object's own messages member, so a fixture must not be copied or
        // moved once built.
        Record(task, messages);
        // The path only has to be non-empty, since the check refuses to run without one. No file
        // is written there.
        task.SetZoneMap(dir.File("zones.tif"));
    }

    HxCheckFeederNodes Check()
    {
        // Three regions but two rectangles: zone 3 exists by count only, which leads to the repair
        // for a zone without nodes.
        return HxCheckFeederNodes(std::make_unique<RectangleZones>(
            3, std::vector<RectangleZones::Zone>{{1, 0, 0, 100, 100}, {2, 100, 0, 200, 100}}));
    }

    LandweaveTest::TempDir dir;
    Roads roads;
    Node* a;
    Node* b;
    Node* c;
    Node* d;
    Link* model;
    HxNetworkChecker task;
    Messages messages;
};
} // namespace

TEST(HxNetworkChecker, FeederCheckNeedsAZoneMapAndAccType)
{
    FeederFixture fixture;
    HxCheckFeederNodes check = fixture.Check();
    // An empty path counts as no zone map, even though the check already holds a zone map object.
    fixture.task.SetZoneMap("");
    EXPECT_FALSE(check(true, fixture.task, fixture.roads.network));
    EXPECT_EQ((Messages{{4, "Can't check feeder nodes without a zone map."}}), fixture.messages);

    // This network has no link properties at all. Even with fix on, the feeder check reports the
    // lack of AccType and doesn't add the column.
    auto bare = std::make_shared<HxNetwork2>();
    new Node(10, 10, *bare);
    fixture.messages.clear();
    fixture.task.SetZoneMap(fixture.dir.File("zones.tif"));
    EXPECT_FALSE(check(true, fixture.task, bare));
    EXPECT_EQ((Messages{{3, "Network doesn't have a property called 'AccType'."}}), fixture.messages);
}

TEST(HxNetworkChecker, ZonesWithoutFeederAreReportedWithoutFix)
{
    FeederFixture fixture;
    HxCheckFeederNodes check = fixture.Check();
    const unsigned nodes = fixture.roads.network->GetNodeCount();
    // Zones without a feeder don't make the check fail when fix is off: it reports them and still
    // returns true. Only a repair that was asked for and can't be done gives false.
    EXPECT_TRUE(check(false, fixture.task, fixture.roads.network));
    const Messages expected{
        {3, "No feeder links (links with property AccType value of -1) found in zone 1"},
        {3, "No feeder links (links with property AccType value of -1) found in zone 3"},
    };
    EXPECT_EQ(expected, fixture.messages);
    EXPECT_EQ(nodes, fixture.roads.network->GetNodeCount());
}

TEST(HxNetworkChecker, FeedersAreAddedFromCentroids)
{
    FeederFixture fixture;
    // Besides the repeated zone, the file has a header row, CRLF line ends and spaces around 260,
    // all of which the reader has to accept.
    const std::string centroids = fixture.dir.File("centroids.csv");
    // Zone 1 is given twice: the later record counts. Zone 2 has its feeder already.
    LandweaveTest::WriteTextFile(centroids, "Zone,X,Y\r\n1,0,0\r\n2,150,40\r\n1,40.5,40\r\n3, 260 ,50\r\n");
    fixture.task.SetCentroidsFile(centroids);
    HxCheckFeederNodes check = fixture.Check();
    // New nodes and links are appended, so the counts taken before the repair are the indexes of
    // the first ones added.
    const unsigned nodes = fixture.roads.network->GetNodeCount();
    const unsigned links = fixture.roads.network->GetLinkCount();

    EXPECT_TRUE(check(true, fixture.task, fixture.roads.network));
    const Messages expected{
        {0, "Added feeder link for zone 1"},
        {0, "No nodes found in zone 3, added link from nearest node to feeder node"},
    };
    EXPECT_EQ(expected, fixture.messages);
    Roads& roads = fixture.roads;
    HxNetwork2& network = *roads.network;
    // Zone 1 adds one node and one link, zone 3 adds two of each, which makes three and three.
    ASSERT_EQ(nodes + 3, network.GetNodeCount());
    ASSERT_EQ(links + 3, network.GetLinkCount());

    // Zone 1: from the centroid to the nearest node of the zone.
    const Node* centroid1 = network.GetNode(nodes);
    // The position comes from the later record for zone 1, not from 1,0,0.
    EXPECT_EQ(40.5, centroid1->GetX());
    EXPECT_EQ(40, centroid1->GetY());
    const Link* feeder1 = network.GetLink(links);
    EXPECT_EQ(centroid1, feeder1->GetNode1());
    // From (40.5, 40), b at (50, 50) is about 13.8 away and a at (10, 10) about 42.8. Had the
    // first record (0, 0) counted, a would have been nearest.
    EXPECT_EQ(fixture.b, feeder1->GetNode2());
    EXPECT_EQ(-1, roads.Get(feeder1, "AccType"));
    EXPECT_EQ(0, roads.Get(feeder1, "Roadtype"));
    // A feeder to an existing node gets capacity 100000; the one built below for a zone without
    // nodes gets 1000000.
    EXPECT_EQ(100000, roads.Get(feeder1, "Linkcapaci"));
    EXPECT_EQ(200, roads.Get(feeder1, "Speedlimit"));

    // Zone 3 has no cells: centroid C, K ten units east of it, K -> the nearest node d with the values
    // of d's out-link of the greatest AccType (the first of two), C -> K as the feeder.
    const Node* c3 = network.GetNode(nodes + 1);
    const Node* k = network.GetNode(nodes + 2);
    EXPECT_EQ(260, c3->GetX());
    EXPECT_EQ(50, c3->GetY());
    EXPECT_EQ(270, k->GetX());
    EXPECT_EQ(50, k->GetY());
    const Link* toNetwork = network.GetLink(links + 1);
    EXPECT_EQ(k, toNetwork->GetNode1());
    // Node d at (180, 80) is about 85 from C and 95 from K, while c at (150, 50) is 110 and 120
    // away, so d is nearest from either point.
    EXPECT_EQ(fixture.d, toNetwork->GetNode2());
    EXPECT_EQ(3, roads.Get(toNetwork, "AccType"));
    EXPECT_EQ(5, roads.Get(toNetwork, "Roadtype"));
    // 777 comes from the first of the two tied links; the second would have given 1.
    EXPECT_EQ(777, roads.Get(toNetwork, "Linkcapaci"));
    EXPECT_EQ(60, roads.Get(toNetwork, "Speedlimit"));
    const Link* feeder3 = network.GetLink(links + 2);
    EXPECT_EQ(c3, feeder3->GetNode1());
    EXPECT_EQ(k, feeder3->GetNode2());
    EXPECT_EQ(-1, roads.Get(feeder3, "AccType"));
    EXPECT_EQ(0, roads.Get(feeder3, "Roadtype"));
    EXPECT_EQ(1000000, roads.Get(feeder3, "Linkcapaci"));
    EXPECT_EQ(200, roads.Get(feeder3, "Speedlimit"));

    // Zone 1 has its feeder now; the two-node construction feeds d, in zone 2, not zone 3.
    fixture.messages.clear();
    EXPECT_TRUE(check(false, fixture.task, roads.network));
    EXPECT_EQ((Messages{{3, "No feeder links (links with property AccType value of -1) found in zone 3"}}),
              fixture.messages);
    // Four records leave three entries, because the two for zone 1 share one.
    EXPECT_EQ(3u, check.GetCentroids().size());
}

TEST(HxNetworkChecker, FeederFixNeedsCentroidData)
{
    FeederFixture fixture;
    HxCheckFeederNodes check = fixture.Check();
    // Adjacent literals join into one string, so the array holds two messages, one for each zone
    // that lacks a feeder.
    const std::string lines[] = {
        "Can't add feeder link for zone 1 because either no centroids file was given, or no centroid data "
        "for "
        "this zone was found.",
        "Can't add feeder link for zone 3 because either no centroids file was given, or no centroid data "
        "for "
        "this zone was found.",
    };
    // No centroids file has been set yet. Both zones are still tried and reported, and the result
    // is false.
    EXPECT_FALSE(check(true, fixture.task, fixture.roads.network));
    EXPECT_EQ((Messages{{4, lines[0]}, {4, lines[1]}}), fixture.messages);

    // A file without zone 3: zone 1 is fed, zone 3 is not.
    const std::string centroids = fixture.dir.File("centroids.csv");
    LandweaveTest::WriteTextFile(centroids, "Zone,X,Y\n1,40,40\n");
    fixture.task.SetCentroidsFile(centroids);
    fixture.messages.clear();
    // A partial repair stays in the network although the result is false. The same check object is
    // reused, so it has to pick up the centroids file set after its first run.
    EXPECT_FALSE(check(true, fixture.task, fixture.roads.network));
    EXPECT_EQ((Messages{{0, "Added feeder link for zone 1"}, {4, lines[1]}}), fixture.messages);

    // A file that cannot be opened: false at once, without a message, nothing added.
    const unsigned nodes = fixture.roads.network->GetNodeCount();
    fixture.task.SetCentroidsFile(fixture.dir.File("missing.csv"));
    fixture.messages.clear();
    // Zone 3 still has no feeder, yet no message about it appears: the check gives up on the
    // unreadable file before it gets to the zones.
    EXPECT_FALSE(check(true, fixture.task, fixture.roads.network));
    EXPECT_TRUE(fixture.messages.empty());
    EXPECT_EQ(nodes, fixture.roads.network->GetNodeCount());
}

TEST(HxNetworkChecker, BadCentroidRecordsRaise)
{
    // In turn: a missing column, a coordinate that is not a number, a zone that is not a number, a
    // fractional zone, trailing characters after a number, a zone too large for a 16-bit short,
    // and a blank line, which is not skipped.
    for (const char* body :
         {"1,40\n", "1,40,abc\n", "x,40,40\n", "1.5,40,40\n", "1,40,40z\n", "70000,1,1\n", "\n"})
    {
        SCOPED_TRACE(body);
        FeederFixture fixture;
        const std::string centroids = fixture.dir.File("centroids.csv");
        LandweaveTest::WriteTextFile(centroids, std::string("Zone,X,Y\n") + body);
        fixture.task.SetCentroidsFile(centroids);
        HxCheckFeederNodes check = fixture.Check();
        // A malformed record throws, unlike a file that can't be opened, which makes the check
        // return false.
        EXPECT_THROW(check(true, fixture.task, fixture.roads.network), HxTextException);
    }
}

namespace
{
/// Two rows of three cells of 100 units from (0, 0): the top row 1, 1, 9 and the bottom row 1, 0, 4,
/// with 9 as no-data.
std::string WriteZoneRaster(const LandweaveTest::TempDir& dir)
{
    using namespace LandweaveLib::MapData;
    HxRasterMap<short> map(2, 3, HxExtentInfo(0.0, 0.0, uint32_t(2), uint32_t(3), 100.0), short(0),
                           EInMemory);
    // The cast depends on the map having been created with EInMemory above; another storage kind
    // would make it invalid.
    auto& data = static_cast<HxInMemoryRasterMapData<short>&>(*map.GetData());
    const short cells[2][3] = {{1, 1, 9}, {1, 0, 4}};
    // Row 0 is the top row, so cells[0] covers y from 100 to 200 and cells[1] y from 0 to 100.
    for (uint32_t row = 0; row < 2; ++row)
        for (uint32_t col = 0; col < 3; ++col)
            data(row, col) = cells[row][col];
    map.SetNoDataValue(true, 9);
    const std::string path = dir.File("zones.tif");
    map.SetFileName(LandweaveLib::File::HxFileName(path));
    // EXPECT is used because the ASSERT macros return without a value and so don't compile in a
    // function that returns a string.
    EXPECT_TRUE(map.Store());
    return path;
}

class HxNetworkCheckerRaster : public ::testing::Test
{
protected:
    // SetUp runs after the fixture is constructed, so raster work belongs in the test bodies,
    // between Init and Destroy.
    void SetUp() override { LandweaveLib::MapData::HxSupportedDrivers::Init(); }
    void TearDown() override { LandweaveLib::MapData::HxSupportedDrivers::Destroy(); }

    LandweaveTest::TempDir dir;
};
} // namespace

TEST_F(HxNetworkCheckerRaster, ZoneMap)
{
    const std::string path = WriteZoneRaster(dir);
    std::unique_ptr<HxZoneMap> zones = MakeRasterZoneMap();
    // Before a file is loaded the map is empty but usable: no regions, and 0 for a point.
    EXPECT_EQ(0, zones->NRegions());
    EXPECT_EQ(0, zones->GetRegionAt(50, 50));
    zones->Load(path);
    // The cells hold only zones 1 and 4, yet there are four regions: the count reaches up to the
    // highest zone number, and the no-data value 9 doesn't raise it.
    EXPECT_EQ(4, zones->NRegions());
    EXPECT_EQ(1, zones->GetRegionAt(0, 200)); // the top-left corner
    EXPECT_EQ(1, zones->GetRegionAt(150, 150));
    EXPECT_EQ(4, zones->GetRegionAt(250, 50));
    EXPECT_EQ(0, zones->GetRegionAt(150, 50));
    EXPECT_EQ(9, zones->GetRegionAt(250, 150)); // a no-data cell gives its own value
    // The right edge x = 300 and the bottom edge y = 0 lie outside, while the left and top edges
    // are inside, as the corner (0, 200) showed. In y this is the reverse of RectangleZones, which
    // includes the bottom and leaves out the top.
    EXPECT_EQ(0, zones->GetRegionAt(300, 50));
    EXPECT_EQ(0, zones->GetRegionAt(50, 0));
    EXPECT_EQ(0, zones->GetRegionAt(-1, 50));

    // A file that cannot be loaded leaves the map as it was.
    zones->Load(dir.File("missing.tif"));
    EXPECT_EQ(4, zones->NRegions());
    // The clone carries the loaded cells, not just the region count.
    const std::unique_ptr<HxZoneMap> copy = zones->Clone();
    EXPECT_EQ(4, copy->GetRegionAt(250, 50));
}

// The task's own feeder check on the raster: zones 2 and 3 have no cells and no nodes.
TEST_F(HxNetworkCheckerRaster, TaskChecksFeedersOnTheZoneMap)
{
    Roads roads;
    // Node a falls in a cell of zone 1 and gets the feeder. Node b falls in the cell of zone 4,
    // which therefore has a node but no feeder and is reported along with the empty zones 2 and 3.
    Node* a = roads.N(50, 50);
    Node* b = roads.N(250, 50);
    roads.L(a, b, 1);
    roads.L(roads.N(60, 60), a, -1);
    HxNetworkChecker checker;
    checker.SetZoneMap(WriteZoneRaster(dir));
    checker.EnableCheck(0, false);
    Messages messages;
    Record(checker, messages);

    // The result is true despite three reports, since fix is off.
    EXPECT_TRUE(checker.RunChecks(roads.network));
    const Messages expected{
        {1, "Check if all zones have connected feeder nodes and links:"},
        {3, "No feeder links (links with property AccType value of -1) found in zone 2"},
        {3, "No feeder links (links with property AccType value of -1) found in zone 3"},
        {3, "No feeder links (links with property AccType value of -1) found in zone 4"},
        {1, "Check topology:"},
    };
    EXPECT_EQ(expected, messages);
}

namespace
{
/// Roads written as a links shape file: a -> b with Speedlimit 0, b -> a usable.
std::string WriteRoads(const LandweaveTest::TempDir& dir)
{
    Roads roads;
    Node* a = roads.N(10, 10);
    Node* b = roads.N(50, 50);
    Link* slow = roads.L(a, b, 0);
    roads.Set(slow, "Speedlimit", 0);
    slow->SetPropertyValue(0, std::string("High St"));
    // The way point is there to show that a link's shape, not just its attributes, survives
    // reading and rewriting.
    slow->SetWayPoints({{30, 20}});
    roads.L(b, a, 1);
    const std::string path = dir.File("roads.shp");
    EXPECT_TRUE(WriteLinksShapeFile(*roads.network, path.c_str()));
    return path;
}
} // namespace

TEST(HxNetworkChecker, RunWritesTheFixedLinksBesideTheInput)
{
    LandweaveTest::TempDir dir;
    const std::string roads = WriteRoads(dir);
    HxNetworkChecker checker;
    checker.SetNetworkShapefile(roads);
    // No zone map is set, so the feeder check would fail the run if left on.
    checker.EnableCheck(1, false);
    checker.SetFix(true);
    Messages messages;
    Record(checker, messages);

    EXPECT_TRUE(checker());
    // The suffix goes after the whole input name, giving roads.shp.fixed.shp, with the .shx and
    // .dbf named to match.
    const std::string fixed = roads + ".fixed.shp";
    const Messages expected{
        {1, "Check that all attributes are present and have valid values:"},
        {1, "Changed Speedlimit of link 0 from 0 to 100"},
        {1, "Check topology:"},
        {2, "Wrote fixed network to " + fixed},
    };
    EXPECT_EQ(expected, messages);
    for (const char* extension : {".shp", ".shx", ".dbf"})
        EXPECT_TRUE(boost::filesystem::exists(roads + ".fixed" + extension)) << extension;

    HxNetwork2 read;
    ASSERT_TRUE(ReadShapeFile(read, fixed.c_str(), (roads + ".fixed.dbf").c_str(), false));
    ASSERT_EQ(2u, read.GetLinkCount());
    const unsigned speed = static_cast<unsigned>(read.GetLinkPropertyFieldIndex("Speedlimit"));
    EXPECT_EQ(100, read.GetLink(0)->GetProperty(speed).GetDoubleValue());
    // The second link was usable, so it has to keep 80 and not receive the default of 100.
    EXPECT_EQ(80, read.GetLink(1)->GetProperty(speed).GetDoubleValue());
    EXPECT_EQ(std::vector<HxWorldPoint>{HxWorldPoint(30, 20)}, read.GetLink(0)->GetWayPoints());
    // The input stays as it was.
    HxNetwork2 input;
    ASSERT_TRUE(ReadShapeFile(input, roads.c_str(), dir.File("roads.dbf").c_str(), false));
    // The index found in the fixed file is used for the input as well, which relies on both files
    // having the same field order.
    EXPECT_EQ(0, input.GetLink(0)->GetProperty(speed).GetDoubleValue());
}

TEST(HxNetworkChecker, RunWithoutFixWritesNothing)
{
    LandweaveTest::TempDir dir;
    const std::string roads = WriteRoads(dir);
    HxNetworkChecker checker;
    checker.SetNetworkShapefile(roads);
    checker.EnableCheck(1, false);
    checker.EnableCheck(5, true);
    Messages messages;
    Record(checker, messages);

    // The zero speed limit stays unrepaired and makes the run fail. Enabling check 5, which
    // doesn't exist, adds neither a heading nor an error.
    EXPECT_FALSE(checker());
    const Messages expected{
        {1, "Check that all attributes are present and have valid values:"},
        {3, "Link found with Speedlimit 0"},
        {1, "Check topology:"},
    };
    EXPECT_EQ(expected, messages);
    EXPECT_FALSE(boost::filesystem::exists(roads + ".fixed.shp"));
    EXPECT_FALSE(boost::filesystem::exists(roads + ".fixed.dbf"));
}

TEST(HxNetworkChecker, RunFailsOnANetworkThatCannotBeRead)
{
    LandweaveTest::TempDir dir;
    LandweaveTest::ScriptedMessageBoxes boxes;
    HxNetworkChecker checker;
    checker.SetNetworkShapefile(dir.File("missing.shp"));
    // Fix is on so that the absent output file shows the run stopping at the failed read, not
    // merely having nothing to write.
    checker.SetFix(true);
    Messages messages;
    Record(checker, messages);

    EXPECT_FALSE(checker());
    // Not even a heading is sent, so no check starts on a network that was not read.
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(boost::filesystem::exists(dir.File("missing.shp.fixed.shp")));
}

// A fixed network that cannot be written is reported at level 3 and leaves the result as it was.
TEST(HxNetworkChecker, RunReportsAFixedNetworkThatCannotBeWritten)
{
    LandweaveTest::TempDir dir;
    const std::string roads = WriteRoads(dir);
    // A directory that already has the output's name keeps the file from being created.
    boost::filesystem::create_directory(roads + ".fixed.shp");
    LandweaveTest::ScriptedMessageBoxes boxes;
    HxNetworkChecker checker;
    checker.SetNetworkShapefile(roads);
    checker.EnableCheck(1, false);
    checker.SetFix(true);
    Messages messages;
    Record(checker, messages);

    EXPECT_TRUE(checker());
    // Stops the test here if nothing was recorded, since back() on an empty vector is undefined.
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ((std::pair<int, std::string>(3, "Could not write fixed network to " + roads + ".fixed.shp")),
              messages.back());
    // Level 2 is what the "Wrote fixed network" message uses, so success must not be announced
    // beside the failure.
    for (const auto& message : messages)
        EXPECT_NE(2, message.first);
}

} // namespace HxNetworkCheckerTests
