/*
 * Checks the functions that simplify a road network in place: mapping dongles onto nearby nodes,
 * merging close nodes, turning pass-through nodes into way points, and removing dongles and
 * unconnected elements. The tests build small networks, run a repair and compare its count, the
 * surviving objects and their indices. Optional vectors mark protected nodes and links by index,
 * and the repairs keep them in step as elements disappear. The last test relies on this when it
 * hands the same two vectors to four repairs in a row.
 */
#include "LandweaveLib/HxNetworkRepairs.h"

#include "LandweaveLib/HxNetworkIO.h"
#include "LandweaveTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace HxNetworkRepairsTests
{

using Node = HxNetwork2::HxNetworkNode;
using Link = HxNetwork2::HxNetworkLink;

namespace
{
/// A network whose links carry "AccType" (field 0), "Length" (1) and the texts "Name" (2) and "Kind" (3).
class Network
{
public:
    // The order of these calls fixes the field indices that the tests use in SetPropertyValue and
    // in the lists of fields to agree or combine.
    Network()
    {
        net.AddLinkProperty("AccType", true, HxPropertyInfo::ENumeric, 0, 0);
        net.AddLinkProperty("Length", true, HxPropertyInfo::ENumeric, 0, 0);
        net.AddLinkProperty("Name", true, HxPropertyInfo::EString, 0, 0);
        net.AddLinkProperty("Kind", true, HxPropertyInfo::EString, 0, 0);
    }

    Node* N(double x, double y) { return new Node(x, y, net); }
    Link* L(Node* from, Node* to, double accType = 0)
    {
        Link* link = new Link(from, to, net);
        link->SetPropertyValue(0, accType);
        return link;
    }

    HxNetwork2 net;
};

std::vector<HxWorldPoint> Points(const Link* link)
{
    return link->GetWayPoints();
}
} // namespace

// A dongle end N at (10, 0) on a link from F with AccType 2; the only candidate T lies 5 units away
// and has two links with the candidate AccType. With free distance 0 the AccType decides.
TEST(HxNetworkRepairs, DongleMappingWithoutFreeDistanceNeedsAMatchingAccType)
{
    struct Case
    {
        double candidateAccType;
        // Lets AccTypes one apart match: against type 2, types 1 and 3 pass, while 0 and 4 do not.
        bool tolerance;
        // Below this distance the AccType is not compared. T is 5 units away, so 6 lets type 7
        // through, while 5 does not: the limit itself is excluded.
        double freeDistance;
        bool mapped;
    };
    const Case cases[] = {
        {2, false, 0, true}, {1, false, 0, false}, {3, false, 0, false}, {1, true, 0, true},
        {3, true, 0, true},  {4, true, 0, false},  {0, true, 0, false},  {2.9, false, 0, true},
        {7, false, 6, true}, {7, false, 5, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "AccType " << c.candidateAccType << " tolerance " << c.tolerance
                                        << " free " << c.freeDistance);
        Network n;
        Node* f = n.N(0, 0);
        Node* dongle = n.N(10, 0);
        Node* t = n.N(10, 5);
        // Only the whole part of an AccType counts: 2.5 matches candidates 2 and 2.9, both taken
        // as 2, but not 3.
        Link* l = n.L(f, dongle, 2.5);
        // The far ends are dongle ends too, but lie 95 and 50 units from T, beyond the search
        // distance of 6, so N alone can be mapped.
        n.L(t, n.N(10, 100), c.candidateAccType);
        n.L(t, n.N(60, 5), c.candidateAccType);

        const long removed =
            MapDonglesOnNearbyNodes(n.net, false, 6, c.tolerance, c.freeDistance, false, nullptr, nullptr);
        EXPECT_EQ(c.mapped ? 1 : 0, removed);
        EXPECT_EQ(c.mapped ? t : dongle, l->GetNode2());
        EXPECT_EQ(c.mapped ? 4u : 5u, n.net.GetNodeCount());
        // The target has two links: it is no dongle end and keeps its place.
        EXPECT_EQ(10, t->GetX());
        EXPECT_EQ(5, t->GetY());
    }
}

// left and right are both dongle ends, 2 units apart and within the distance of 5, so they meet at
// (10 + 12) / 2 = 11. left survives and takes over l2; right is deleted, which counts once and
// moves b from index 3 to 2.
TEST(HxNetworkRepairs, FacingDonglesMeetAtTheMidpoint)
{
    Network n;
    Node* a = n.N(0, 0);
    Node* left = n.N(10, 0);
    Node* right = n.N(12, 0);
    Node* b = n.N(22, 0);
    Link* l1 = n.L(a, left, 1);
    Link* l2 = n.L(right, b, 1);

    EXPECT_EQ(1, MapDonglesOnNearbyNodes(n.net, false, 5, false, 0, false, nullptr, nullptr));
    ASSERT_EQ(3u, n.net.GetNodeCount());
    EXPECT_EQ(left, l1->GetNode2());
    EXPECT_EQ(left, l2->GetNode1());
    EXPECT_EQ(11, left->GetX());
    EXPECT_EQ(0, left->GetY());
    EXPECT_EQ(a, n.net.GetNode(0));
    EXPECT_EQ(b, n.net.GetNode(2));
}

TEST(HxNetworkRepairs, DongleMappingRefusesBadArgumentsAndTakesTwoWayDongles)
{
    {
        // Without an AccType field the call gives up before it changes anything: even the isolated
        // node at (1, 1) stays, although the sixth argument asks for such nodes to go.
        HxNetwork2 noAccType;
        Node* x = new Node(0, 0, noAccType);
        Node* y = new Node(1, 0, noAccType);
        new Link(x, y, noAccType);
        new Node(1, 1, noAccType);
        EXPECT_EQ(0, MapDonglesOnNearbyNodes(noAccType, false, 5, true, 5, true, nullptr, nullptr));
        EXPECT_EQ(3u, noAccType.GetNodeCount());
    }
    Network n;
    Node* a = n.N(0, 0);
    Node* end = n.N(10, 0);
    Node* target = n.N(10, 3);
    Link* out = n.L(a, end, 1);
    Link* back = n.L(end, a, 1);
    n.L(target, n.N(40, 3), 1);
    n.L(n.N(40, 40), target, 1);
    n.N(500, 500);
    // A search distance of 0 and a negative free distance are refused, again before the isolated
    // node at (500, 500) is touched.
    EXPECT_EQ(0, MapDonglesOnNearbyNodes(n.net, true, 0, true, 0, true, nullptr, nullptr));
    EXPECT_EQ(0, MapDonglesOnNearbyNodes(n.net, true, 5, true, -1, true, nullptr, nullptr));
    EXPECT_EQ(6u, n.net.GetNodeCount());

    // The road out to `end` and back is one dongle; the isolated node goes too.
    EXPECT_EQ(2, MapDonglesOnNearbyNodes(n.net, true, 5, false, 0, true, nullptr, nullptr));
    EXPECT_EQ(target, out->GetNode2());
    EXPECT_EQ(target, back->GetNode1());
    EXPECT_EQ(4u, n.net.GetNodeCount());
}

// A position counts by its node's number of links: m has 1 at x = 0, merged has 3 at x = 4, so (1
// * 0 + 3 * 4) / 4 = 3. The node with the lower index survives.
TEST(HxNetworkRepairs, NearbyNodesMergeAtTheDegreeWeightedMean)
{
    Network n;
    Node* m = n.N(0, 0);
    Node* merged = n.N(4, 0);
    n.L(m, n.N(0, 100));
    n.L(merged, n.N(100, 0));
    n.L(merged, n.N(100, 50));
    n.L(n.N(100, -50), merged);
    ASSERT_EQ(6u, n.net.GetNodeCount());

    EXPECT_EQ(1, MapNearbyNodes(n.net, 5, false, nullptr, nullptr));
    ASSERT_EQ(5u, n.net.GetNodeCount());
    EXPECT_EQ(m, n.net.GetNode(0));
    // Degree 3 merged into degree 1: three quarters of the way towards the merged node.
    EXPECT_EQ(3, m->GetX());
    EXPECT_EQ(0, m->GetY());
    EXPECT_EQ(1u, m->InLinks().size());
    EXPECT_EQ(3u, m->OutLinks().size());
}

TEST(HxNetworkRepairs, NearbyNodesKeepLoopsAndProtectedTargets)
{
    Network n;
    Node* m = n.N(0, 0);
    Node* merged = n.N(2, 0);
    Link* between = n.L(m, merged);
    n.N(300, 300);
    std::vector<bool> nodes{true}; // wrong size: resized, m stays protected

    EXPECT_EQ(0, MapNearbyNodes(n.net, -1, true, &nodes, nullptr));
    // The 2 is made up of merged and the isolated node at (300, 300). Unprotected, m would move to
    // x = 1, since both nodes have one link.
    EXPECT_EQ(2, MapNearbyNodes(n.net, 3, true, &nodes, nullptr));
    ASSERT_EQ(1u, n.net.GetNodeCount());
    EXPECT_EQ(std::vector<bool>{true}, nodes);
    // The protected target keeps its place; the link between the two is a loop at it and stays.
    EXPECT_EQ(0, m->GetX());
    ASSERT_EQ(1u, n.net.GetLinkCount());
    EXPECT_EQ(m, between->GetNode1());
    EXPECT_EQ(m, between->GetNode2());
}

// X -> N <- Y: the second link is turned round, then both are joined into X -> Y through N.
TEST(HxNetworkRepairs, PassThroughNodeBecomesAWayPoint)
{
    Network n;
    Node* x = n.N(0, 0);
    Node* y = n.N(20, 0);
    Node* node = n.N(10, 0);
    Link* a = n.L(x, node, 3);
    Link* b = n.L(y, node, 3);
    a->SetWayPoints({{5, 1}});
    b->SetWayPoints({{18, 2}, {15, 3}});
    a->SetPropertyValue(1, 100.0);
    b->SetPropertyValue(1, 250.0);
    a->SetPropertyValue(2, "Main St");
    b->SetPropertyValue(2, "High St");
    a->SetPropertyValue(3, "road");
    b->SetPropertyValue(3, "road");
    Node* z = n.N(50, 50);
    Node* w = n.N(60, 50);
    n.L(z, w); // protected: comes after the joined links and moves down
    std::vector<bool> links{false, false, true};

    // A join needs equal values in AccType (0) and Kind (3).
    const std::vector<unsigned> agree{0, 3};
    // Length (1) and Name (2) may differ: numbers are added, 100 + 250 = 350, and differing texts
    // are strung together with a semicolon.
    const std::vector<unsigned> combine{1, 2};
    EXPECT_EQ(1, ConvertUnneededNodesToWaypoints(n.net, false, &agree, &combine, nullptr, &links));
    ASSERT_EQ(4u, n.net.GetNodeCount());
    ASSERT_EQ(2u, n.net.GetLinkCount());
    EXPECT_EQ((std::vector<bool>{true, false}), links);

    // The joined link stands last. The protected link has moved from index 2 to 0, and its flag
    // with it.
    const Link* joined = n.net.GetLink(1);
    EXPECT_EQ(x, joined->GetNode1());
    EXPECT_EQ(y, joined->GetNode2());
    // Turning b reverses its way points to (15, 3), (18, 2). They follow a's point and the
    // position of the removed node.
    const std::vector<HxWorldPoint> expected{{5, 1}, {10, 0}, {15, 3}, {18, 2}};
    EXPECT_EQ(expected, Points(joined));
    EXPECT_EQ(3, joined->GetProperty(0).GetDoubleValue());
    EXPECT_TRUE(joined->GetProperty(1).IsNumeric());
    EXPECT_EQ(350, joined->GetProperty(1).GetDoubleValue());
    EXPECT_EQ("Main St; High St", joined->GetProperty(2).GetStringValue());
    EXPECT_EQ("road", joined->GetProperty(3).GetStringValue());
    // z and w, the ends of the protected link, were protected too and are not candidates.
    EXPECT_EQ(z, n.net.GetNode(2));
    EXPECT_EQ(w, n.net.GetNode(3));
}

TEST(HxNetworkRepairs, CombinedTextsAndNumbers)
{
    // Equal texts are not repeated, and an empty text brings no separator. A number joined with a
    // text keeps the number alone.
    struct Case
    {
        HxProperty a;
        HxProperty b;
        bool numeric;
        std::string text;
        double number;
    };
    const Case cases[] = {
        {HxProperty("Main St"), HxProperty("High St"), false, "Main St; High St", 0},
        {HxProperty("Main St"), HxProperty(""), false, "Main St", 0},
        {HxProperty(""), HxProperty("High St"), false, "High St", 0},
        {HxProperty("same"), HxProperty("same"), false, "same", 0},
        {HxProperty(100.0), HxProperty(250.0), true, "", 350},
        {HxProperty(100.0), HxProperty("text"), true, "", 100},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        Network n;
        Node* x = n.N(0, 0);
        Node* node = n.N(1, 0);
        Link* a = n.L(x, node);
        Link* b = n.L(node, n.N(2, 0));
        // SetProperty stores the value with its own type, so Name, though declared as text, can
        // hold a number. Combining goes by the types of the values.
        a->SetProperty(2, c.a);
        b->SetProperty(2, c.b);
        const std::vector<unsigned> combine{2};
        ASSERT_EQ(1, ConvertUnneededNodesToWaypoints(n.net, false, nullptr, &combine, nullptr, nullptr));
        const HxProperty& value = n.net.GetLink(0)->GetProperty(2);
        EXPECT_EQ(c.numeric, value.IsNumeric());
        if (c.numeric)
            EXPECT_EQ(c.number, value.GetDoubleValue());
        else
            EXPECT_EQ(c.text, value.GetStringValue());
    }
}

TEST(HxNetworkRepairs, PassThroughNodeStaysWhenFieldsDisagreeButTheTurnRemains)
{
    Network n;
    Node* x = n.N(0, 0);
    Node* y = n.N(20, 0);
    Node* node = n.N(10, 0);
    Link* a = n.L(x, node, 1);
    Link* b = n.L(y, node, 2);
    const std::vector<unsigned> agree{0};
    EXPECT_EQ(0, ConvertUnneededNodesToWaypoints(n.net, false, &agree, nullptr, nullptr, nullptr));
    EXPECT_EQ(3u, n.net.GetNodeCount());
    EXPECT_EQ(x, a->GetNode1());
    // b was made as y -> node. It stays turned although AccTypes 1 and 2 prevent the join, so a
    // result of 0 does not mean an unchanged network.
    EXPECT_EQ(node, b->GetNode1());
    EXPECT_EQ(y, b->GetNode2());
}

TEST(HxNetworkRepairs, TwoWayPairsBecomeTwoLinks)
{
    Network n;
    Node* x = n.N(0, 0);
    Node* y = n.N(20, 0);
    Node* node = n.N(10, 0);
    n.L(x, node, 1);
    n.L(node, x, 1);
    n.L(y, node, 1);
    n.L(node, y, 1);
    // One more link at each end, so that x and y have no pairs of their own.
    n.L(x, n.N(-10, 0));
    n.L(y, n.N(30, 0));

    // The second argument lets a node with a link pair on either side be converted. The 1 counts
    // the node, not the links.
    EXPECT_EQ(1, ConvertUnneededNodesToWaypoints(n.net, true, nullptr, nullptr, nullptr, nullptr));
    // Of six links four are used up and two are made. The two extra links move to 0 and 1, so the
    // joined ones follow at 2 and 3.
    ASSERT_EQ(4u, n.net.GetLinkCount());
    const Link* forward = n.net.GetLink(2);
    const Link* backward = n.net.GetLink(3);
    EXPECT_EQ(x, forward->GetNode1());
    EXPECT_EQ(y, forward->GetNode2());
    EXPECT_EQ(y, backward->GetNode1());
    EXPECT_EQ(x, backward->GetNode2());
    EXPECT_EQ(std::vector<HxWorldPoint>{HxWorldPoint(10, 0)}, Points(forward));
    EXPECT_EQ(std::vector<HxWorldPoint>{HxWorldPoint(10, 0)}, Points(backward));
}

// With nothing protected even the linked pair a and b goes. The 3 counts nodes alone; the two
// links vanish uncounted.
TEST(HxNetworkRepairs, UnconnectedElementsGoWithoutProtection)
{
    Network n;
    Node* a = n.N(0, 0);
    Node* b = n.N(1, 0);
    n.L(a, b);
    n.L(b, b);
    n.N(5, 5);
    EXPECT_EQ(3, RemoveUnconnectedElements(n.net, false, nullptr, nullptr));
    EXPECT_EQ(0u, n.net.GetNodeCount());
    EXPECT_EQ(0u, n.net.GetLinkCount());
}

TEST(HxNetworkRepairs, UnconnectedElementsKeepWhatAProtectedLinkReaches)
{
    Network n;
    Node* a = n.N(0, 0);
    Node* b = n.N(1, 0);
    Node* c = n.N(2, 0);
    Node* lost1 = n.N(10, 0);
    Node* lost2 = n.N(11, 0);
    // This loop goes although its node c is kept, so index 0 belongs to ab afterwards.
    n.L(c, c);
    n.L(lost1, lost2);
    Link* ab = n.L(a, b);
    Link* cb = n.L(c, b); // reached against its direction
    // A link without an end node is removed too, even though it starts at a, which stays.
    n.L(a, nullptr);
    std::vector<bool> nodes;
    std::vector<bool> links{false, false, true, false, false};

    // From ab the search covers a and b, then c through cb. The 2 counts lost1 and lost2.
    EXPECT_EQ(2, RemoveUnconnectedElements(n.net, true, &nodes, &links));
    ASSERT_EQ(3u, n.net.GetNodeCount());
    EXPECT_EQ(c, n.net.GetNode(2));
    ASSERT_EQ(2u, n.net.GetLinkCount());
    EXPECT_EQ(ab, n.net.GetLink(0));
    EXPECT_EQ(cb, n.net.GetLink(1));
    // The ends of the protected link became protected themselves. c was only reached, so it is
    // kept but not marked.
    EXPECT_EQ((std::vector<bool>{true, true, false}), nodes);
    EXPECT_EQ((std::vector<bool>{true, false}), links);
}

// The path 0 - 1 - 2 - 3 - 4.
TEST(HxNetworkRepairs, DonglesAreStrippedUpToAProtectedNode)
{
    struct Case
    {
        int protectedNode; // -1: none
        long removed;
    };
    // Without protection the whole path goes. A protected node stays alone, even in the middle:
    // for node 2, nodes 0 and 1 are stripped from one side, 4 and 3 from the other.
    for (const Case& c : {Case{-1, 5}, Case{0, 4}, Case{4, 4}, Case{2, 4}})
    {
        SCOPED_TRACE(c.protectedNode);
        Network n;
        std::vector<Node*> path;
        for (int i = 0; i < 5; ++i)
            path.push_back(n.N(i, 0));
        for (int i = 0; i < 4; ++i)
            n.L(path[static_cast<std::size_t>(i)], path[static_cast<std::size_t>(i + 1)]);
        std::vector<bool> nodes(5, false);
        if (c.protectedNode >= 0)
            nodes[static_cast<std::size_t>(c.protectedNode)] = true;
        std::vector<bool> links(2, false); // wrong size

        EXPECT_EQ(c.removed, RemoveDongles(n.net, &nodes, &links));
        EXPECT_EQ(static_cast<unsigned>(5 - c.removed), n.net.GetNodeCount());
        EXPECT_EQ(n.net.GetNodeCount(), nodes.size());
        EXPECT_EQ(n.net.GetLinkCount(), links.size());
        EXPECT_EQ(0u, n.net.GetLinkCount());
        if (c.protectedNode >= 0)
        {
            EXPECT_EQ(path[static_cast<std::size_t>(c.protectedNode)], n.net.GetNode(0));
            EXPECT_EQ(std::vector<bool>{true}, nodes);
        }
    }
}

TEST(HxNetworkRepairs, DonglesStopAtABranch)
{
    Network n;
    // A triangle 0, 1, 2 with the tail 2 - 3 - 4 and the isolated node 5.
    std::vector<Node*> nodes;
    for (int i = 0; i < 6; ++i)
        nodes.push_back(n.N(i, i));
    n.L(nodes[0], nodes[1]);
    n.L(nodes[1], nodes[2]);
    n.L(nodes[2], nodes[0]);
    n.L(nodes[3], nodes[2]);
    n.L(nodes[3], nodes[4]);
    n.L(nodes[4], nodes[3]); // a second link to the same neighbour is still one neighbour

    // Node 4 has 3 as its one neighbour and goes; that leaves 3 with 2 alone, so it follows. Node
    // 2 still has 0 and 1 and ends the stripping. The isolated node 5 is the third.
    EXPECT_EQ(3, RemoveDongles(n.net, nullptr, nullptr));
    ASSERT_EQ(3u, n.net.GetNodeCount());
    EXPECT_EQ(3u, n.net.GetLinkCount());
    EXPECT_EQ(nodes[2], n.net.GetNode(2));
}

// The repairs in a row on roads read from a shape file: a triangle A, B, C with a side road from D
// that ends 2 units short of B, the spur C - F - G and the separate link H - I. A is protected.
TEST(HxNetworkRepairs, RoadsReadFromAShapeFile)
{
    LandweaveTest::TempDir dir;
    {
        Network n;
        Node* a = n.N(0, 0);
        Node* b = n.N(100, 0);
        Node* c = n.N(100, 100);
        Node* f = n.N(250, 100);
        n.L(a, b, 1);
        n.L(b, c, 1);
        n.L(c, a, 1);
        n.L(n.N(100, 50), n.N(102, 0), 1);
        n.L(c, f, 1);
        n.L(f, n.N(300, 100), 1);
        n.L(n.N(500, 500), n.N(510, 500), 1);
        ASSERT_TRUE(WriteLinksShapeFile(n.net, dir.File("roads.shp").c_str()));
    }
    HxNetwork2 net;
    ASSERT_TRUE(ReadShapeFile(net, dir.File("roads.shp").c_str(), dir.File("roads.dbf").c_str(), false));
    // Reading makes one node for each distinct end point: the 14 ends of the 7 links fall on 9
    // points.
    ASSERT_EQ(9u, net.GetNodeCount());
    ASSERT_EQ(7u, net.GetLinkCount());
    // Found by position, since the node order after reading need not be that of creation. The
    // pointer stays usable because A is protected throughout.
    const Node* a = net.FindNode(0, 0);
    ASSERT_NE(nullptr, a);
    std::vector<bool> nodes;
    // The vector ends with A's flag and may be shorter than the node list, and links starts empty.
    // The first repair brings both to full size.
    nodes.resize(static_cast<std::size_t>(a->GetIndex()) + 1);
    nodes.back() = true;
    std::vector<bool> links;
    // Checks what the next repair relies on: one flag per element, and A's flag at A's present
    // index. A vector out of step would protect the wrong node.
    auto expectAligned = [&]
    {
        EXPECT_EQ(net.GetNodeCount(), nodes.size());
        EXPECT_EQ(net.GetLinkCount(), links.size());
        EXPECT_TRUE(nodes[static_cast<std::size_t>(a->GetIndex())]);
    };

    // The side road ends at (102, 0), 2 units from B. With a free distance of 0 the AccTypes must
    // match, and both are 1.
    EXPECT_EQ(1, MapDonglesOnNearbyNodes(net, false, 5, false, 0, false, &nodes, &links));
    expectAligned();
    const Node* b = net.FindNode(100, 0);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(3u, b->InLinks().size() + b->OutLinks().size());

    EXPECT_EQ(2, RemoveUnconnectedElements(net, true, &nodes, &links));
    expectAligned();
    EXPECT_EQ(nullptr, net.FindNode(500, 500));

    // D, G and then F are stripped, which leaves the triangle.
    EXPECT_EQ(3, RemoveDongles(net, &nodes, &links));
    expectAligned();
    ASSERT_EQ(3u, net.GetNodeCount());
    ASSERT_EQ(3u, net.GetLinkCount());

    // B and C each have one link in and one out, so they become way points. A is protected, which
    // leaves a single loop from A through both back to A.
    EXPECT_EQ(2, ConvertUnneededNodesToWaypoints(net, false, nullptr, nullptr, &nodes, &links));
    expectAligned();
    ASSERT_EQ(1u, net.GetNodeCount());
    ASSERT_EQ(1u, net.GetLinkCount());
    const Link* loop = net.GetLink(0);
    EXPECT_EQ(a, loop->GetNode1());
    EXPECT_EQ(a, loop->GetNode2());
    EXPECT_EQ(2u, loop->GetWayPoints().size());
}

} // namespace HxNetworkRepairsTests
