#include "LandweaveLib/HxIndexedMinHeap.h"
#include "LandweaveLib/HxNetwork2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <stdexcept>
#include <utility>
#include <vector>

namespace HxNetworkGeometryTests
{

using Node = HxNetwork2::HxNetworkNode;
using Link = HxNetwork2::HxNetworkLink;
using Group = HxNetwork2::HxNetworkGroup;

TEST(HxNetworkGeometry, PointAndLineDistances)
{
    const struct
    {
        double px, py, ax, ay, bx, by;
        double segment;
    } cases[] = {
        {0, 1, -1, 0, 1, 0, 1},  // projection inside
        {3, 0, -1, 0, 1, 0, 2},  // beyond b: the nearer end
        {-4, 0, -1, 0, 1, 0, 3}, // beyond a
        {5, 6, 2, 2, 2, 2, 5},   // coinciding ends: the distance to that point
        {1, -5, -1, 0, 1, 0, 5}, // projection exactly on an end
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(c.segment, dPointToLineSegment(c.px, c.py, c.ax, c.ay, c.bx, c.by))
            << c.px << "," << c.py;

    EXPECT_DOUBLE_EQ(5.0, dPointToPoint(0, 0, 3, -4));
    EXPECT_DOUBLE_EQ(5.0, dPointToPoint(HxPixelPoint{1, 1}, HxPixelPoint{4, 5}));
    EXPECT_DOUBLE_EQ(4.0, dPointToLine(3, 4, -1, 0, 1, 0)) << "the infinite line";
    EXPECT_DOUBLE_EQ(4.0, dPointToLine(HxPixelPoint{3, 4}, HxPixelPoint{-1, 0}, HxPixelPoint{1, 0}));
    EXPECT_TRUE(std::isnan(dPointToLine(1, 1, 2, 2, 2, 2))) << "no line through one point";
    EXPECT_DOUBLE_EQ(2.0, dPointToLineSegment(HxPixelPoint{3, 0}, HxPixelPoint{-1, 0}, HxPixelPoint{1, 0}));

    // A projection that falls on an end counts as inside: the answer is the line distance, which on
    // a slanted segment need not be bit-equal to the end-point distance.
    const double px = 2, py = 4, ax = 0, ay = 0, bx = 3, by = 1; // p - b is perpendicular to b - a
    EXPECT_EQ(dPointToLine(px, py, ax, ay, bx, by), dPointToLineSegment(px, py, ax, ay, bx, by));
    EXPECT_DOUBLE_EQ(std::sqrt(10.0), dPointToLineSegment(px, py, ax, ay, bx, by));
}

TEST(HxNetworkGeometry, DistanceToALinkFollowsItsWayPoints)
{
    HxNetwork2 network;
    auto* a = new Node(0, 0, network);
    auto* b = new Node(10, 0, network);
    auto* link = new Link(a, b, network);
    EXPECT_DOUBLE_EQ(6.0, DistanceToLink(link, 5, 6));
    link->SetWayPoints({{5, 5}});
    EXPECT_DOUBLE_EQ(1.0, DistanceToLink(link, 5, 6));
    EXPECT_DOUBLE_EQ(1.0, DistanceToLink(link, -1, 0));

    // A link with an unset end is never the nearest.
    network.DeleteNode(b);
    EXPECT_EQ(std::numeric_limits<double>::infinity(), DistanceToLink(link, 5, 6));
}

TEST(HxNetworkGeometry, NodeSearches)
{
    HxNetwork2 network;
    EXPECT_EQ(nullptr, FindClosestNode(network, 0, 0));
    EXPECT_EQ(nullptr, network.FindNode(0, 0, 5));
    auto* right = new Node(1, 0, network);
    auto* left = new Node(-1, 0, network);
    auto* twin = new Node(1, 0, network);
    auto* far = new Node(0, 3, network);

    EXPECT_EQ(nullptr, network.FindNode(0, 0, 1)) << "a node at exactly the tolerance is not found";
    EXPECT_EQ(right, network.FindNode(0, 0, 1.0000001));
    EXPECT_EQ(right, network.FindNode(0, 0, 2)) << "equal distances keep the lower index";
    EXPECT_EQ(right, FindClosestNode(network, 0, 0));
    EXPECT_EQ(left, network.FindNodeExcept(0, 0, 2, {0}));
    EXPECT_EQ(twin, network.FindNodeExcept(0, 0, 2, {1, 0}));
    EXPECT_EQ(nullptr, network.FindNodeExcept(0, 0, 2, {2, 1, 0}));
    EXPECT_EQ(far, FindClosestNode(network, 0, 2.5));
    EXPECT_EQ(far, network.FindNode(0, 100, 1e9)) << "the nearest within the tolerance";

    EXPECT_EQ(right, network.FindNode(1, 0)) << "exact: the first node there";
    EXPECT_EQ(nullptr, network.FindNode(1, 1e-12));
}

TEST(HxNetworkGeometry, LinkSearchesByNodesAndExactPositions)
{
    HxNetwork2 network;
    auto* first = new Node(0, 0, network);
    auto* second = new Node(0, 0, network);
    auto* end = new Node(1, 1, network);
    auto* other = new Node(2, 2, network);
    auto* link = new Link(second, end, network);
    EXPECT_EQ(nullptr, network.FindLink(0, 0, 1, 1)) << "only the first node at (0, 0) is looked at";
    EXPECT_EQ(link, network.FindLink(second, end));
    EXPECT_EQ(nullptr, network.FindLink(end, second)) << "links are directed";

    auto* direct = new Link(first, end, network);
    EXPECT_EQ(direct, network.FindLink(0, 0, 1, 1));
    EXPECT_EQ(nullptr, network.FindLink(0, 0, 2, 2));

    // Node 1 with many out-links and node 2 with few in-links: the in-links are searched; the first
    // parallel link wins either way.
    auto* parallel = new Link(first, end, network);
    new Link(first, other, network);
    new Link(first, other, network);
    EXPECT_EQ(direct, network.FindLink(first, end));
    new Link(other, end, network);
    new Link(second, end, network);
    new Link(second, end, network);
    EXPECT_EQ(direct, network.FindLink(first, end));
    (void)parallel;
    EXPECT_EQ(nullptr, network.FindLink(nullptr, end));

    // Links with an unset end are not found.
    network.DeleteNode(end);
    EXPECT_EQ(nullptr, network.FindLink(0, 0, 1, 1));
    const Link* nearest = network.FindLink(0, 0, 1, 1, 5);
    ASSERT_NE(nullptr, nearest);
    EXPECT_EQ(other, nearest->GetNode2()) << "the nearest link with both ends";
}

TEST(HxNetworkGeometry, LinkSearchWithATolerance)
{
    // Query ends (0, 0) and (100, 0), tolerance 10.
    HxNetwork2 network;
    auto* start1 = new Node(1, 0, network);  // distance 1 to the first point
    auto* end1 = new Node(105, 0, network);  // distance 5 to the second: sum 6, squares 26
    auto* start2 = new Node(0, 3, network);  // 3
    auto* end2 = new Node(100, -3, network); // 3: sum 6, squares 18
    auto* end3 = new Node(100, 4, network);  // 4 from the second point, from start2: sum 7
    auto* sumOf6a = new Link(start1, end1, network);
    auto* worse = new Link(start2, end3, network);
    auto* sumOf6b = new Link(start2, end2, network);
    (void)worse;
    EXPECT_EQ(sumOf6b, network.FindLink(0, 0, 100, 0, 10))
        << "equal sums go to the smaller sum of squares; a node's nearest second end is taken";
    EXPECT_EQ(sumOf6a, network.FindLinkExcept(0, 0, 100, 0, 10, {sumOf6b->GetIndex()}));
    EXPECT_EQ(nullptr, network.FindLink(0, 0, 100, 0, 3)) << "each end strictly within the tolerance";
    EXPECT_EQ(nullptr, network.FindLinkExcept(0, 0, 100, 0, 10, {0, 1, 2}));

    // Once a link with the sum 2 is found, the radius shrinks to 2. That only prunes: a later first
    // node at exactly that distance, whose link ties on the sum but not on the squares, would not
    // have won either.
    HxNetwork2 shrinking;
    auto* near1 = new Node(1, 0, shrinking);
    auto* near2 = new Node(101, 0, shrinking);
    auto* at2 = new Node(0, 2, shrinking);
    auto* exact = new Node(100, 0, shrinking);
    auto* best = new Link(near1, near2, shrinking);
    new Link(at2, exact, shrinking);
    EXPECT_EQ(best, shrinking.FindLink(0, 0, 100, 0, 10));
}

TEST(HxNetworkGeometry, CopyCutoutCases)
{
    const auto makeSource = [](HxNetwork2& source)
    {
        source.AddNodeProperty("id", true, HxPropertyInfo::ENumeric, 0, 0);
        source.AddLinkProperty("name", true, HxPropertyInfo::EString, 0, 0);
    };
    const HxWorldRect rect(-1, 10, 10, -1);

    // Different node or link field counts copy nothing.
    for (const bool nodeFieldMissing : {true, false})
    {
        HxNetwork2 source;
        makeSource(source);
        new Node(1, 1, source);
        HxNetwork2 target;
        if (nodeFieldMissing)
            target.AddLinkProperty("name", true, HxPropertyInfo::EString, 0, 0);
        else
            target.AddNodeProperty("id", true, HxPropertyInfo::ENumeric, 0, 0);
        target.CopyCutout(source, rect);
        EXPECT_EQ(0u, target.GetNodeCount());
        EXPECT_EQ(1u, target.GetModificationCounter());
    }

    // Into an empty network: every node inside, both twins; links attach to the first twin; a link
    // with only node 1 inside brings node 2 along; groups and way points are not copied.
    {
        HxNetwork2 source;
        makeSource(source);
        auto* twin1 = new Node(0, 0, source, {HxProperty(1.0)});
        auto* twin2 = new Node(0, 0, source, {HxProperty(2.0)});
        auto* inside = new Node(5, 5, source, {HxProperty(3.0)});
        auto* outside = new Node(20, 20, source, {HxProperty(4.0)});
        auto* farAway = new Node(50, 50, source);
        auto* fromTwin = new Link(twin2, inside, source, {HxProperty(std::string("twin"))});
        fromTwin->SetWayPoints({{3, 1}});
        new Link(inside, outside, source, {HxProperty(std::string("leaving"))});
        new Link(outside, farAway, source);
        auto* group = new Group(source);
        group->AddElement(twin1);

        HxNetwork2 target;
        makeSource(target);
        target.CopyCutout(source, rect);
        ASSERT_EQ(4u, target.GetNodeCount());
        EXPECT_EQ(1.0, target.GetNode(0)->GetProperty(0).GetDoubleValue());
        EXPECT_EQ(2.0, target.GetNode(1)->GetProperty(0).GetDoubleValue());
        EXPECT_EQ(4.0, target.GetNode(3)->GetProperty(0).GetDoubleValue()) << "node 2 comes along";
        ASSERT_EQ(2u, target.GetLinkCount());
        EXPECT_EQ(target.GetNode(0), target.GetLink(0)->GetNode1()) << "attached to the first twin";
        EXPECT_EQ(target.GetNode(2), target.GetLink(0)->GetNode2());
        EXPECT_EQ("twin", target.GetLink(0)->GetProperty(0).GetStringValue());
        EXPECT_TRUE(target.GetLink(0)->GetWayPoints().empty());
        EXPECT_EQ(target.GetNode(3), target.GetLink(1)->GetNode2());
        EXPECT_EQ(0u, target.GetGroupCount());

        // Again into the same network: the rectangle meets its extent, so nothing is doubled.
        const auto counter = target.GetModificationCounter();
        target.CopyCutout(source, rect);
        EXPECT_EQ(4u, target.GetNodeCount());
        EXPECT_EQ(2u, target.GetLinkCount());
        EXPECT_EQ(counter, target.GetModificationCounter());

        // A rectangle that misses the source's extent, and the network itself, copy nothing.
        target.CopyCutout(source, HxWorldRect(100, 200, 200, 100));
        target.CopyCutout(target, rect);
        EXPECT_EQ(4u, target.GetNodeCount());
        EXPECT_EQ(counter, target.GetModificationCounter());
    }

    // Links with an unset end are skipped; a source without nodes copies nothing.
    {
        HxNetwork2 source;
        makeSource(source);
        auto* a = new Node(1, 1, source);
        auto* b = new Node(2, 2, source);
        new Link(a, b, source);
        source.DeleteNode(b);
        HxNetwork2 target;
        makeSource(target);
        target.CopyCutout(source, rect);
        EXPECT_EQ(1u, target.GetNodeCount());
        EXPECT_EQ(0u, target.GetLinkCount());

        HxNetwork2 empty;
        makeSource(empty);
        target.CopyCutout(empty, rect);
        EXPECT_EQ(1u, target.GetNodeCount());
    }

    // A link that only crosses the rectangle with a middle segment is copied with both ends.
    {
        HxNetwork2 source;
        makeSource(source);
        auto* link = new Link(new Node(-20, 20, source), new Node(20, 20, source), source);
        link->SetWayPoints({{-20, 5}, {20, 5}});
        HxNetwork2 target;
        makeSource(target);
        target.CopyCutout(source, rect);
        EXPECT_EQ(2u, target.GetNodeCount());
        EXPECT_EQ(1u, target.GetLinkCount());
    }
}

namespace
{
/// A chain 0 → 1 → 2 → 3 with costs 1, 2, 4 and a shortcut 0 → 2 of cost 5, node 4 unconnected.
struct Chain
{
    Chain()
    {
        for (int i = 0; i < 5; ++i)
            nodes.push_back(new Node(i, 0, network));
        network.AddLinkProperty("cost", true, HxPropertyInfo::ENumeric, 0, 0);
        new Link(nodes[0], nodes[1], network, {HxProperty(1.0)});
        new Link(nodes[1], nodes[2], network, {HxProperty(2.0)});
        new Link(nodes[2], nodes[3], network, {HxProperty(4.0)});
        new Link(nodes[0], nodes[2], network, {HxProperty(5.0)});
    }
    bool Run(unsigned long origin, int count, const std::vector<bool>& destinations, const bool* excluded)
    {
        distances.assign(5, -7.0);
        predecessors.assign(5, 77);
        return GetShortestPath(network, origin, count, destinations, excluded, distances.data(),
                               predecessors.data(),
                               [](const Link* link) { return link->GetProperty(0).GetDoubleValue(); });
    }

    HxNetwork2 network;
    std::vector<Node*> nodes;
    std::vector<double> distances;
    std::vector<long> predecessors;
};
} // namespace

TEST(HxNetworkGeometry, ShortestPaths)
{
    Chain chain;
    const std::vector<bool> all(5, true);

    EXPECT_TRUE(chain.Run(0, 0, all, nullptr));
    EXPECT_EQ((std::vector<double>{0, 1e9, 1e9, 1e9, 1e9}), chain.distances)
        << "0 destinations only initialise";
    EXPECT_EQ((std::vector<long>{-1, 77, 77, 77, 77}), chain.predecessors);

    EXPECT_TRUE(chain.Run(0, 5, all, nullptr));
    EXPECT_EQ((std::vector<double>{0, 1, 3, 7, 1e9}), chain.distances) << "the unconnected node keeps 1e9";
    EXPECT_EQ((std::vector<long>{-1, 0, 1, 2, 77}), chain.predecessors);

    // An excluded node is never entered.
    const bool excluded[5] = {false, true, false, false, false};
    chain.Run(0, 5, all, excluded);
    EXPECT_EQ((std::vector<double>{0, 1e9, 5, 9, 1e9}), chain.distances);
    EXPECT_EQ((std::vector<long>{-1, 77, 0, 2, 77}), chain.predecessors);

    // The search stops once the asked number of destinations is settled.
    std::vector<bool> onlyOne(5, false);
    onlyOne[1] = true;
    chain.Run(0, 1, onlyOne, nullptr);
    EXPECT_EQ(1.0, chain.distances[1]);
    EXPECT_EQ(1e9, chain.distances[3]) << "node 3 lies beyond the settled destination";

    // A cost reaching 1e9 is never recorded.
    chain.network.GetLink(0)->SetPropertyValue(0, 5e8);
    chain.network.GetLink(1)->SetPropertyValue(0, 5e8);
    chain.network.GetLink(3)->SetPropertyValue(0, 1e9);
    chain.Run(0, 5, all, nullptr);
    EXPECT_EQ((std::vector<double>{0, 5e8, 1e9, 1e9, 1e9}), chain.distances);
    EXPECT_EQ((std::vector<long>{-1, 0, 77, 77, 77}), chain.predecessors);

    // Links with an unset end are not followed.
    Chain broken;
    broken.network.GetLink(1)->ConnectNode2(nullptr);
    broken.network.GetLink(3)->ConnectNode2(nullptr);
    broken.Run(0, 5, all, nullptr);
    EXPECT_EQ((std::vector<double>{0, 1, 1e9, 1e9, 1e9}), broken.distances);

    // A network without nodes leaves the arrays alone.
    HxNetwork2 empty;
    double distance = -1;
    long predecessor = 5;
    EXPECT_TRUE(
        GetShortestPath(empty, 0, 1, {}, nullptr, &distance, &predecessor, [](const Link*) { return 1.0; }));
    EXPECT_EQ(-1.0, distance);
    EXPECT_EQ(5, predecessor);
}

TEST(HxNetworkGeometry, ShortestPathsWithCostsByLinkIndex)
{
    // Costs by link index give what the cost function gives, excluded nodes and stops included.
    const std::vector<bool> all(5, true);
    std::vector<bool> onlyOne(5, false);
    onlyOne[1] = true;
    const bool excluded[5] = {false, true, false, false, false};
    struct Case
    {
        int count;
        const std::vector<bool>* destinations;
        const bool* excluded;
    };
    for (const Case& test : {Case{5, &all, nullptr}, Case{5, &all, excluded}, Case{1, &onlyOne, nullptr},
                             Case{0, &all, nullptr}})
    {
        Chain chain;
        chain.Run(0, test.count, *test.destinations, test.excluded);
        std::vector<double> distances(5, -7.0);
        std::vector<long> predecessors(5, 77);
        EXPECT_TRUE(GetShortestPath(chain.network, 0, test.count, *test.destinations, test.excluded,
                                    distances.data(), predecessors.data(), std::vector<double>{1, 2, 4, 5}));
        EXPECT_EQ(chain.distances, distances);
        EXPECT_EQ(chain.predecessors, predecessors);
    }

    // A link of another network leaving node 0 is not followed: it has no index here.
    Chain chain;
    HxNetwork2 other;
    new Link(chain.nodes[0], chain.nodes[4], other);
    std::vector<double> distances(5);
    std::vector<long> predecessors(5);
    GetShortestPath(chain.network, 0, 5, all, nullptr, distances.data(), predecessors.data(),
                    std::vector<double>{1, 2, 4, 5});
    EXPECT_EQ((std::vector<double>{0, 1, 3, 7, 1e9}), distances);
    EXPECT_THROW(GetShortestPath(chain.network, 0, 5, all, nullptr, distances.data(), predecessors.data(),
                                 std::vector<double>{1, 2, 4}),
                 std::invalid_argument);
}

TEST(HxNetworkGeometry, ASearchAfterOneThatStoppedOrFailedIsWhole)
{
    // Searches lend each other their working storage: what one leaves queued, when it stops at its
    // destination or when the cost function throws, must not reach the next.
    Chain chain;
    const std::vector<bool> all(5, true);
    std::vector<bool> second(5, false);
    second[1] = true;
    ASSERT_TRUE(chain.Run(0, 5, all, nullptr));
    const std::vector<double> whole = chain.distances;
    const std::vector<long> wholePredecessors = chain.predecessors;
    ASSERT_TRUE(chain.Run(0, 1, second, nullptr));
    EXPECT_EQ(1.0, chain.distances[1]);
    // Fewer destinations than nodes: the costs are asked node by node while nodes are queued.
    int asked = 0;
    EXPECT_THROW(GetShortestPath(chain.network, 0, 4, all, nullptr, chain.distances.data(),
                                 chain.predecessors.data(),
                                 [&](const Link* link)
                                 {
                                     if (++asked == 3)
                                         throw std::runtime_error("no cost");
                                     return link->GetProperty(0).GetDoubleValue();
                                 }),
                 std::runtime_error);
    for (unsigned long origin : {0ul, 1ul, 0ul})
    {
        ASSERT_TRUE(chain.Run(origin, 5, all, nullptr));
        if (origin == 0)
        {
            EXPECT_EQ(whole, chain.distances);
            EXPECT_EQ(wholePredecessors, chain.predecessors);
        }
        else
        {
            EXPECT_EQ((std::vector<double>{1e9, 0, 2, 6, 1e9}), chain.distances);
        }
    }
}

TEST(HxNetworkGeometry, ShortestPathsSeeEveryChangeAfterASearch)
{
    // The search reads a kept copy of the out-links: each change made after a search must reach the
    // next one. A link without values (one outside the chain's network) costs 0.5.
    const auto cost = [](const Link* link)
    {
        return link->GetProperties().empty() ? 0.5 : link->GetProperty(0).GetDoubleValue();
    };
    const std::vector<bool> all(5, true);
    const auto search = [&](Chain& chain)
    {
        chain.distances.assign(chain.network.GetNodeCount(), -7.0);
        chain.predecessors.assign(chain.network.GetNodeCount(), 77);
        GetShortestPath(chain.network, 0, 5, all, nullptr, chain.distances.data(), chain.predecessors.data(),
                        cost);
        return chain.distances;
    };
    const std::vector<double> plain{0, 1, 3, 7, 1e9};
    const std::vector<double> withLinkTo4{0, 1, 3, 7, 0.5};
    struct Case
    {
        const char* change;
        std::function<void(Chain&, HxNetwork2& other)> prepare; // before the first search
        std::vector<double> before;
        std::function<void(Chain&, HxNetwork2& other)> apply;
        std::vector<double> after;
    };
    const auto nothing = [](Chain&, HxNetwork2&) {
    };
    const std::vector<Case> cases = {
        {"added link",
         nothing,
         plain,
         [](Chain& c, HxNetwork2&) { new Link(c.nodes[1], c.nodes[3], c.network, {HxProperty(1.0)}); },
         {0, 1, 3, 2, 1e9}},
        {"deleted link",
         nothing,
         plain,
         [](Chain& c, HxNetwork2&) { c.network.DeleteLink(c.network.GetLink(0)); },
         {0, 1e9, 5, 9, 1e9}},
        {"end moved",
         nothing,
         plain,
         [](Chain& c, HxNetwork2&) { c.network.GetLink(2)->ConnectNode2(c.nodes[4]); },
         {0, 1, 3, 1e9, 7}},
        {"start moved",
         nothing,
         plain,
         [](Chain& c, HxNetwork2&) { c.network.GetLink(2)->ConnectNode1(c.nodes[4]); },
         {0, 1, 3, 1e9, 1e9}},
        {"end unset",
         nothing,
         plain,
         [](Chain& c, HxNetwork2&) { c.network.GetLink(0)->ConnectNode2(nullptr); },
         {0, 1e9, 5, 9, 1e9}},
        // Node 1 goes: the nodes behind it move down one index.
        {"deleted node",
         nothing,
         plain,
         [](Chain& c, HxNetwork2&) { c.network.DeleteNode(c.nodes[1]); },
         {0, 5, 9, 1e9}},
        {"detached end entered",
         [](Chain& c, HxNetwork2&) { c.network.GetLink(2)->ConnectNode2(new Node(9, 9)); },
         {0, 1, 3, 1e9, 1e9},
         [](Chain& c, HxNetwork2&) { c.network.AddNode(c.network.GetLink(2)->GetNode2()); },
         {0, 1, 3, 1e9, 1e9, 7}},
        // A link that is not the network's own leaves node 0 as it is freed.
        {"detached link freed", [](Chain& c, HxNetwork2&) { new Link(c.nodes[0], c.nodes[4]); }, withLinkTo4,
         [](Chain& c, HxNetwork2&) { HxNetwork2::DeleteUncontainedLink(c.nodes[0]->OutLinks().back()); },
         plain},
        {"other network cleared",
         [](Chain& c, HxNetwork2& other) { new Link(c.nodes[0], c.nodes[4], other); }, withLinkTo4,
         [](Chain&, HxNetwork2& other) { other.Clear(); }, plain},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.change);
        HxNetwork2 other;
        Chain chain;
        test.prepare(chain, other);
        EXPECT_EQ(test.before, search(chain));
        test.apply(chain, other);
        EXPECT_EQ(test.after, search(chain));
    }
}

TEST(HxNetworkGeometry, ShortestPathsAfterAMoveAssignment)
{
    // A network searched and then given the elements of another with the same modification count
    // searches the new elements.
    const std::vector<bool> all(5, true);
    Chain searched;
    Chain other;
    searched.network.GetLink(0)->SetPropertyValue(0, 1.0);
    searched.network.GetLink(0)->SetPropertyValue(0, 1.0);
    other.network.GetLink(2)->ConnectNode2(other.nodes[4]); // two changes: leaves node 3, enters node 4
    ASSERT_EQ(searched.network.GetModificationCounter(), other.network.GetModificationCounter());
    searched.Run(0, 5, all, nullptr);
    EXPECT_EQ((std::vector<double>{0, 1, 3, 7, 1e9}), searched.distances);
    searched.network = std::move(other.network);
    searched.Run(0, 5, all, nullptr);
    EXPECT_EQ((std::vector<double>{0, 1, 3, 1e9, 7}), searched.distances);
    // The network left empty searches nothing and changes nothing.
    double distance = -1;
    long predecessor = 5;
    GetShortestPath(other.network, 0, 1, all, nullptr, &distance, &predecessor,
                    [](const Link*) { return 1.0; });
    EXPECT_EQ(-1.0, distance);
}

TEST(HxIndexedMinHeap, TieRules)
{
    // An entry moves up only past a strictly greater parent: the first of equal keys stays on top.
    {
        HxIndexedMinHeap heap(4);
        heap.Insert(0, 1.0);
        heap.Insert(1, 1.0);
        EXPECT_EQ(0, heap.RemoveMin());
    }
    // Moving down, the right child is taken when it is not greater than the left one.
    {
        HxIndexedMinHeap heap(4);
        heap.Insert(0, 0.0);
        heap.Insert(1, 1.0);
        heap.Insert(2, 1.0);
        heap.Insert(3, 5.0);
        std::vector<long> order;
        while (!heap.IsEmpty())
            order.push_back(heap.RemoveMin());
        EXPECT_EQ((std::vector<long>{0, 2, 1, 3}), order);
    }
    // Entries swap only while the parent is strictly greater: an equal last entry stays at the root.
    {
        HxIndexedMinHeap heap(4);
        heap.Insert(0, 0.0);
        heap.Insert(1, 1.0);
        heap.Insert(2, 1.0);
        heap.Insert(3, 1.0);
        std::vector<long> order;
        while (!heap.IsEmpty())
            order.push_back(heap.RemoveMin());
        EXPECT_EQ((std::vector<long>{0, 3, 2, 1}), order);
    }
}

TEST(HxIndexedMinHeap, KeysChangeInPlace)
{
    HxIndexedMinHeap heap(6);
    const double keys[] = {5, 3, 8, 1, 9, 4};
    for (long i = 0; i < 6; ++i)
        heap.Insert(i, keys[i]);
    EXPECT_TRUE(heap.Contains(2));
    EXPECT_EQ(8.0, heap.GetKey(2));
    heap.ChangeKey(2, 0.5); // lowered: moves up
    heap.ChangeKey(3, 10);  // raised: moves down
    EXPECT_EQ(2, heap.GetMin());
    EXPECT_EQ(0.5, heap.GetMinKey());
    std::vector<long> order;
    while (!heap.IsEmpty())
        order.push_back(heap.RemoveMin());
    EXPECT_EQ((std::vector<long>{2, 1, 5, 0, 4, 3}), order);
    EXPECT_FALSE(heap.Contains(2));
    EXPECT_THROW(heap.RemoveMin(), std::logic_error);

    heap.Insert(4, 2);
    heap.Insert(4, 1); // already queued: takes the new key
    EXPECT_EQ(1u, heap.GetSize());
    EXPECT_EQ(1.0, heap.GetKey(4));
    heap.Clear();
    EXPECT_TRUE(heap.IsEmpty());
    EXPECT_FALSE(heap.Contains(4));
}

namespace
{
/// The indexed binary min-heap in its plainest form (items, keys and positions in three arrays, every
/// step a comparison), against which the heap and the searches are checked operation by operation.
class PlainHeap
{
public:
    explicit PlainHeap(std::size_t count) : positions(count, -1) {}
    bool Empty() const { return items.empty(); }
    bool Contains(long item) const { return positions[static_cast<std::size_t>(item)] >= 0; }
    void Insert(long item, double key)
    {
        items.push_back(item);
        keys.push_back(key);
        positions[static_cast<std::size_t>(item)] = static_cast<long>(items.size() - 1);
        Up(items.size() - 1);
    }
    void Change(long item, double key)
    {
        const auto at = static_cast<std::size_t>(positions[static_cast<std::size_t>(item)]);
        const double old = keys[at];
        keys[at] = key;
        if (key < old)
            Up(at);
        else if (key > old)
            Down(at);
    }
    long RemoveMin()
    {
        const long root = items[0];
        Swap(0, items.size() - 1);
        positions[static_cast<std::size_t>(root)] = -1;
        items.pop_back();
        keys.pop_back();
        if (!items.empty())
            Down(0);
        return root;
    }

private:
    void Swap(std::size_t a, std::size_t b)
    {
        std::swap(items[a], items[b]);
        std::swap(keys[a], keys[b]);
        positions[static_cast<std::size_t>(items[a])] = static_cast<long>(a);
        positions[static_cast<std::size_t>(items[b])] = static_cast<long>(b);
    }
    void Up(std::size_t at)
    {
        while (at > 0 && keys[(at - 1) / 2] > keys[at])
        {
            Swap(at, (at - 1) / 2);
            at = (at - 1) / 2;
        }
    }
    void Down(std::size_t at)
    {
        for (;;)
        {
            std::size_t child = 2 * at + 1;
            if (child >= items.size())
                return;
            if (child + 1 < items.size() && !(keys[child + 1] > keys[child]))
                ++child;
            if (!(keys[at] > keys[child]))
                return;
            Swap(at, child);
            at = child;
        }
    }

    std::vector<long> items;
    std::vector<double> keys;
    std::vector<long> positions;
};

/// Dijkstra's search step by step as `GetShortestPath` is documented, on the plain heap.
void PlainSearch(const HxNetwork2& network, unsigned long origin, int count,
                 const std::vector<bool>& destinations, const bool* excluded, std::vector<double>& distances,
                 std::vector<long>& predecessors, const std::function<double(const Link*)>& cost)
{
    std::fill(distances.begin(), distances.end(), 1e9);
    distances[origin] = 0;
    predecessors[origin] = -1;
    PlainHeap heap(network.GetNodeCount());
    heap.Insert(static_cast<long>(origin), 0);
    while (!heap.Empty() && count > 0)
    {
        const long u = heap.RemoveMin();
        if (static_cast<std::size_t>(u) < destinations.size() && destinations[static_cast<std::size_t>(u)])
            --count;
        for (const Link* link : network.GetNode(u)->OutLinks())
        {
            const Node* end = link->GetNode2();
            if (end == nullptr || (excluded != nullptr && excluded[end->GetIndex()]))
                continue;
            const auto v = static_cast<std::size_t>(end->GetIndex());
            const double distance = distances[static_cast<std::size_t>(u)] + cost(link);
            if (!(distance < distances[v]))
                continue;
            distances[v] = distance;
            predecessors[v] = u;
            if (heap.Contains(end->GetIndex()))
                heap.Change(end->GetIndex(), distance);
            else
                heap.Insert(end->GetIndex(), distance);
        }
    }
}
} // namespace

TEST(HxIndexedMinHeap, FollowsThePlainHeapStepByStep)
{
    // Keys from a handful of values, so that most comparisons meet equal keys: every removal must give
    // the item the plain heap gives, whatever the mix of inserts, changes (up, down, equal) and clears.
    for (unsigned seed = 1; seed <= 20; ++seed)
    {
        SCOPED_TRACE(seed);
        constexpr std::size_t count = 300;
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> anyItem(0, count - 1);
        std::uniform_int_distribution<int> anyKey(0, 6);
        std::uniform_int_distribution<int> anyStep(0, 99);
        HxIndexedMinHeap heap(count);
        PlainHeap plain(count);
        for (int step = 0; step < 5000; ++step)
        {
            const int kind = anyStep(random);
            const long item = anyItem(random);
            const double key = anyKey(random);
            if (kind < 45)
            {
                ASSERT_EQ(plain.Contains(item), heap.Contains(item));
                if (plain.Contains(item))
                    plain.Change(item, key);
                else
                    plain.Insert(item, key);
                heap.Insert(item, key);
            }
            else if (kind < 65)
            {
                if (plain.Contains(item))
                {
                    plain.Change(item, key);
                    heap.ChangeKey(item, key);
                    ASSERT_EQ(key, heap.GetKey(item));
                }
            }
            else if (kind < 99)
            {
                ASSERT_EQ(plain.Empty(), heap.IsEmpty());
                if (!plain.Empty())
                {
                    ASSERT_EQ(plain.RemoveMin(), heap.RemoveMin()) << "step " << step;
                }
            }
            else
            {
                while (!plain.Empty())
                    plain.RemoveMin();
                heap.Clear();
                ASSERT_TRUE(heap.IsEmpty());
            }
        }
        while (!plain.Empty())
            ASSERT_EQ(plain.RemoveMin(), heap.RemoveMin());
        EXPECT_TRUE(heap.IsEmpty());
    }
}

TEST(HxNetworkGeometry, ShortestPathsMatchThePlainSearch)
{
    // A 30 × 30 grid joined both ways with costs 1 to 3, so that many routes tie and the predecessors
    // show the order in which equal distances were settled; some links have an unset end and one node
    // is excluded. Both forms must give the distances and predecessors of the plain search, whether
    // the search settles every node, stops after a few destinations, or goes on over much of the grid.
    constexpr int side = 30;
    constexpr int count = side * side;
    HxNetwork2 network;
    network.AddLinkProperty("cost", true, HxPropertyInfo::ENumeric, 0, 0);
    for (int i = 0; i < count; ++i)
        new Node(i % side, i / side, network);
    std::mt19937 random(5);
    std::uniform_int_distribution<int> anyCost(1, 3);
    const auto join = [&](int from, int to)
    {
        new Link(network.GetNode(from), network.GetNode(to), network, {HxProperty(double(anyCost(random)))});
    };
    for (int i = 0; i < count; ++i)
    {
        if (i % side + 1 < side)
        {
            join(i, i + 1);
            join(i + 1, i);
        }
        if (i + side < count)
        {
            join(i, i + side);
            join(i + side, i);
        }
    }
    for (int l = 7; l < static_cast<int>(network.GetLinkCount()); l += 97)
        network.GetLink(l)->ConnectNode2(nullptr);
    std::vector<double> linkCosts;
    for (unsigned l = 0; l < network.GetLinkCount(); ++l)
        linkCosts.push_back(network.GetLink(l)->GetProperty(0).GetDoubleValue());

    std::vector<bool> all(count, true);
    std::vector<bool> some(count, false);
    for (int i = 0; i < count; i += 37)
        some[i] = true;
    std::vector<bool> far(count, false);
    far[count - 1] = true;
    std::vector<bool> none(count, false);
    bool excluded[count] = {};
    excluded[side * 10 + 12] = true;

    const struct
    {
        const char* name;
        int destinationCount;
        const std::vector<bool>* destinations;
        const bool* excluded;
    } cases[] = {
        {"every node", count, &all, nullptr},
        {"every node, one excluded", count, &all, excluded},
        {"more destinations than nodes", count + 5, &none, nullptr},
        {"three destinations", 3, &some, nullptr},
        {"the far corner", 1, &far, excluded},
        {"all flagged destinations", 25, &some, nullptr},
    };
    for (const auto& test : cases)
        for (unsigned long origin : {0ul, 455ul})
        {
            SCOPED_TRACE(test.name);
            SCOPED_TRACE(origin);
            std::vector<double> expected(count, -7.0);
            std::vector<long> expectedPredecessors(count, 77);
            const auto cost = [](const Link* link)
            {
                return link->GetProperty(0).GetDoubleValue();
            };
            PlainSearch(network, origin, test.destinationCount, *test.destinations, test.excluded, expected,
                        expectedPredecessors, cost);

            // The function is never asked about a link that the search cannot follow.
            std::vector<double> distances(count, -7.0);
            std::vector<long> predecessors(count, 77);
            int unfollowable = 0;
            GetShortestPath(network, origin, test.destinationCount, *test.destinations, test.excluded,
                            distances.data(), predecessors.data(),
                            [&](const Link* link)
                            {
                                if (link->GetNode2() == nullptr ||
                                    (test.excluded != nullptr && test.excluded[link->GetNode2()->GetIndex()]))
                                    ++unfollowable;
                                return cost(link);
                            });
            EXPECT_EQ(expected, distances);
            EXPECT_EQ(expectedPredecessors, predecessors);
            EXPECT_EQ(0, unfollowable);

            std::fill(distances.begin(), distances.end(), -7.0);
            std::fill(predecessors.begin(), predecessors.end(), 77);
            GetShortestPath(network, origin, test.destinationCount, *test.destinations, test.excluded,
                            distances.data(), predecessors.data(), linkCosts);
            EXPECT_EQ(expected, distances);
            EXPECT_EQ(expectedPredecessors, predecessors);
        }
}

TEST(HxNetworkGeometry, SearchesOneAfterAnotherUseOnlyTheirOwnCosts)
{
    // Searches on the same network reuse memory for the costs they ask for; a search with other
    // costs, or one that asks node by node after one that asked for all, must see only its own.
    constexpr int side = 12;
    constexpr int count = side * side;
    HxNetwork2 network;
    for (int i = 0; i < count; ++i)
        new Node(i % side, i / side, network);
    for (int i = 0; i < count; ++i)
    {
        if (i % side + 1 < side)
        {
            new Link(network.GetNode(i), network.GetNode(i + 1), network, {});
            new Link(network.GetNode(i + 1), network.GetNode(i), network, {});
        }
        if (i + side < count)
        {
            new Link(network.GetNode(i), network.GetNode(i + side), network, {});
            new Link(network.GetNode(i + side), network.GetNode(i), network, {});
        }
    }
    // Costs by link index that favour other routes.
    const std::function<double(const Link*)> costs[] = {
        [](const Link* link) { return 1.0 + link->GetIndex() % 3; },
        [](const Link* link) { return 1.0 + (link->GetIndex() * 7 + 1) % 5; },
        [](const Link*) { return 2.0; },
    };
    std::vector<bool> all(count, true);
    std::vector<bool> two(count, false);
    two[side + 3] = true;
    two[count - 2] = true;
    const struct
    {
        int destinationCount;
        const std::vector<bool>* destinations;
    } searches[] = {{count, &all}, {2, &two}, {count, &all}, {1, &two}};
    for (int round = 0; round < 3; ++round)
        for (std::size_t s = 0; s < std::size(searches); ++s)
        {
            const auto& cost = costs[(round + s) % std::size(costs)];
            const auto& search = searches[s];
            SCOPED_TRACE(round * 10 + s);
            std::vector<double> expected(count, -7.0);
            std::vector<long> expectedPredecessors(count, 77);
            PlainSearch(network, 5, search.destinationCount, *search.destinations, nullptr, expected,
                        expectedPredecessors, cost);
            std::vector<double> distances(count, -7.0);
            std::vector<long> predecessors(count, 77);
            GetShortestPath(network, 5, search.destinationCount, *search.destinations, nullptr,
                            distances.data(), predecessors.data(), cost);
            EXPECT_EQ(expected, distances);
            EXPECT_EQ(expectedPredecessors, predecessors);
        }
}

TEST(HxNetworkGeometry, LinksMadeInARowLieSideBySide)
{
    HxNetwork2 network;
    Node* a = new Node(0, 0, network);
    Node* b = new Node(1, 0, network);
    // Enough links for several blocks; every other one is deleted and made again, which must reuse
    // the slots without disturbing the links kept.
    std::vector<Link*> links;
    for (int i = 0; i < 10000; ++i)
        links.push_back(new Link(a, b, network, {}));
#if !defined(__SANITIZE_ADDRESS__) && !defined(LANDWEAVE_SANITIZE)
    // Slots that links of earlier networks left free are taken first, the rest follow one another.
    std::size_t sideBySide = 0;
    for (std::size_t i = 1; i < links.size(); ++i)
    {
        const auto* const before = reinterpret_cast<const char*>(links[i - 1]);
        const auto step = reinterpret_cast<const char*>(links[i]) - before;
        sideBySide += step >= static_cast<std::ptrdiff_t>(sizeof(Link)) &&
                      step <= static_cast<std::ptrdiff_t>(sizeof(Link) + 16);
    }
    EXPECT_GT(sideBySide, links.size() * 9 / 10);
#endif
    for (std::size_t i = 0; i < links.size(); i += 2)
        network.DeleteLink(links[i]);
    ASSERT_EQ(5000u, network.GetLinkCount());
    for (int i = 0; i < 5000; ++i)
        new Link(b, a, network, {});
    ASSERT_EQ(10000u, network.GetLinkCount());
    std::size_t backwards = 0;
    for (unsigned l = 0; l < network.GetLinkCount(); ++l)
    {
        const Link* link = network.GetLink(l);
        EXPECT_EQ(static_cast<long>(l), link->GetIndex());
        backwards += link->GetNode1() == b ? 1 : 0;
    }
    EXPECT_EQ(5000u, backwards);
    EXPECT_EQ(5000u, a->OutLinks().size());
    EXPECT_EQ(5000u, b->OutLinks().size());
    // A detached link is freed on its own; the network frees the rest as it goes.
    HxNetwork2::DeleteUncontainedLink(new Link(a, b));
    EXPECT_EQ(5000u, a->OutLinks().size());
}

} // namespace HxNetworkGeometryTests
