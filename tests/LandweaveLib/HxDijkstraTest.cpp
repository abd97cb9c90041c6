/*
 * Small road networks are built in memory and route searches over them are checked against costs
 * worked out by hand. A test adds nodes and links through Roads, constructs the search object from
 * the finished network with its list of zones, and gives it the prices with SetCost before the
 * first search. Compute assigns flows, which stay in the object until UpdateIntensities writes
 * them into the links' Intensity column. ComputeFinal reports costs, lengths and times instead, in
 * vectors that belong to the caller and have one entry per destination.
 */
#include "LandweaveLib/HxDijkstra.h"

#include "LandweaveLib/HxException.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace HxDijkstraTests
{

using LandweaveLib::HxDijkstra;
using Node = HxNetwork2::HxNetworkNode;
using Link = HxNetwork2::HxNetworkLink;

// This is checked at compile time, so a change that makes the class copyable stops the build
// instead of failing a test run.
static_assert(!std::is_copy_constructible_v<HxDijkstra> && !std::is_copy_assignable_v<HxDijkstra>,
              "the object owns its blocks");

namespace
{

// Link columns of the test networks.
enum Column
{
    // The values serve as column numbers, so their order must match both the names in the Roads
    // constructor and the property list in AddLink. Moving one entry alone would make the searches
    // read the wrong column.
    Access,
    Length,
    Extra,
    Preload,
    Speed,
    Intensity
};

/// A network whose links carry the columns above.
class Roads
{
public:
    Roads()
    {
        // The columns are added before any link exists, so that the six values AddLink passes have
        // a column each.
        for (const char* name : {"Access", "Length", "Extra", "Preload", "Speed", "Intensity"})
            network.AddLinkProperty(name, true, HxPropertyInfo::ENumeric, 10, 3);
    }

    // The node enters itself into the network given to its constructor. AddLink finds it again
    // through GetNode with the index returned here.
    long AddNode(double x, double y) { return (new Node(x, y, network))->GetIndex(); }

    /// A link whose cost with 1 per km and nothing per hour is `km` + `extra`.
    Link* AddLink(long from, long to, double km, double access = 1, double extra = 0, double speed = 50,
                  double preload = 0)
    {
        // Lengths are stored in metres while the prices are per km: 2.5 km becomes 2500. Intensity
        // starts as a text, so the numeric check in the flow test shows that UpdateIntensities has
        // put a number in its place.
        auto* link = new Link(network.GetNode(from), network.GetNode(to), network,
                              {HxProperty(access), HxProperty(km * 1000), HxProperty(extra),
                               HxProperty(preload), HxProperty(speed), HxProperty("none")});
        return link;
    }

    // With the default rates a route's cost is its kilometres plus extras, so most expected costs
    // can be read straight off the links. Speeds then affect the times but add nothing to the
    // cost.
    void SetCost(HxDijkstra& dijkstra, double perKm = 1, double perHour = 0) const
    {
        dijkstra.SetCost(network, Access, Length, Extra, Preload, Speed, perKm, perHour);
    }

    HxNetwork2 network;
};

struct Final
{
    // A cost of -1 marks an entry the search did not write, which 0 could not do because a free
    // route really costs 0. Lengths and times start at 0 because ComputeFinal adds to what it
    // finds there.
    std::vector<double> costs, lengths, times;
    explicit Final(std::size_t n) : costs(n, -1), lengths(n, 0), times(n, 0) {}
};

// Entry i of the result belongs to zones[i]. The vectors are fresh on every call, so sums from an
// earlier search cannot leak into the numbers. An exception for an unreachable zone passes through
// to the test.
Final RunFinal(HxDijkstra& dijkstra, const Roads& roads, unsigned long origin, const std::vector<long>& zones)
{
    Final result(zones.size());
    dijkstra.ComputeFinal(origin, zones, roads.network, false, 0, 0, result.costs, result.lengths,
                          result.times);
    return result;
}

double IntensityOf(const Link* link)
{
    return link->GetProperty(Intensity).GetDoubleValue();
}

} // namespace

TEST(HxDijkstra, CostsFollowLengthSpeedAndRates)
{
    Roads roads;
    const long a = roads.AddNode(0, 0);
    const long b = roads.AddNode(1, 0);
    roads.AddLink(a, b, 2.5, 1, 1, 50);
    // The last argument decides whether links are followed in their own direction only (true) or
    // both ways (false).
    HxDijkstra dijkstra(roads.network, {a, b}, Access, true);
    roads.SetCost(dijkstra, 0.2, 10);

    // 2.5 km at 50 km/h, 10 per hour, 0.2 per km and 1 extra: 2.5 × 10 / 50 + 2.5 × 0.2 + 1 = 2.
    Final result(2);
    // Both runs write into the same Final. The cost is assigned and stays 2, while the time grows
    // by 2.5 / 50 = 0.05 hours per run, to 0.1 after the second.
    for (int run = 1; run <= 2; ++run)
    {
        dijkstra.ComputeFinal(a, {a, b}, roads.network, false, 0, 0, result.costs, result.lengths,
                              result.times);
        EXPECT_DOUBLE_EQ(2.0, result.costs[1]);
        EXPECT_DOUBLE_EQ(2.5 * run, result.lengths[1]) << "lengths add up over calls";
        EXPECT_DOUBLE_EQ(0.05 * run, result.times[1]);
    }
    EXPECT_EQ(-1.0, result.costs[0]) << "the origin's own position is never written";
    EXPECT_EQ(0.0, result.lengths[0]);
}

// A negative access value removes a link from the search, 0 keeps it but makes it free, and 1
// charges it normally. Had the first link counted, the cost would be 0.001; had the last one been
// charged, it would be 6.
TEST(HxDijkstra, AccessDecidesWhichLinksExistAndWhichAreFree)
{
    Roads roads;
    const long a = roads.AddNode(0, 0);
    const long x = roads.AddNode(1, 0);
    const long b = roads.AddNode(2, 0);
    roads.AddLink(a, b, 0.001, -1); // the cheapest, but not routable
    roads.AddLink(a, x, 1, 1, 0, 10);
    roads.AddLink(x, b, 5, 0); // free: cost 0, length 0
    HxDijkstra dijkstra(roads.network, {a, b}, Access, true);
    roads.SetCost(dijkstra);
    const Final result = RunFinal(dijkstra, roads, a, {a, b});
    EXPECT_DOUBLE_EQ(1.0, result.costs[1]);
    EXPECT_DOUBLE_EQ(1.0, result.lengths[1]);
    EXPECT_DOUBLE_EQ(0.1, result.times[1]) << "1 km at 10 km/h, the free link adding nothing";
}

// Zones are end points of routes, not places to drive through. Node b is in the zone list, so
// a-b-c with cost 2 is ruled out and the direct link with cost 5 remains.
TEST(HxDijkstra, RoutesNeverPassThroughAnotherZone)
{
    Roads roads;
    const long a = roads.AddNode(0, 0);
    const long b = roads.AddNode(1, 0);
    const long c = roads.AddNode(2, 0);
    const long d = roads.AddNode(3, 0);
    roads.AddLink(a, b, 1);
    roads.AddLink(b, c, 1);
    roads.AddLink(a, c, 5);
    roads.AddLink(c, d, 1);
    HxDijkstra dijkstra(roads.network, {a, b, c}, Access, true);
    roads.SetCost(dijkstra);
    const Final result = RunFinal(dijkstra, roads, a, {a, b, c});
    EXPECT_DOUBLE_EQ(1.0, result.costs[1]);
    EXPECT_DOUBLE_EQ(5.0, result.costs[2]) << "not 2 through zone b";

    // With the origin alone in the list the search ends at once, even with zones out of reach.
    Final alone(1);
    // Node d is not among the zones given to the constructor and no link leaves it, yet nothing is
    // raised, since no destination besides the origin has to be reached.
    dijkstra.ComputeFinal(d, {d}, roads.network, false, 0, 0, alone.costs, alone.lengths, alone.times);
    EXPECT_EQ(-1.0, alone.costs[0]);
}

TEST(HxDijkstra, AnUnreachableZoneRaisesAndTheObjectStaysUsable)
{
    Roads roads;
    // The unusual coordinates reappear in the expected message, which names the origin by its
    // position and not by its node index.
    const long a = roads.AddNode(1500, 2300);
    const long b = roads.AddNode(1, 0);
    const long c = roads.AddNode(2, 0);
    Link* ab = roads.AddLink(a, b, 1);
    roads.AddLink(c, a, 1); // c can reach a, a cannot reach c
    HxDijkstra dijkstra(roads.network, {a, b, c}, Access, true);
    roads.SetCost(dijkstra);
    try
    {
        // Flows and destinations are matched by position: 4 go to b and 1 goes to c, with 0 for
        // the origin itself.
        dijkstra.Compute(a, {0, 4, 1}, {a, b, c});
        FAIL() << "c cannot be reached";
    }
    catch (const HxLandweaveLibException& e)
    {
        EXPECT_EQ(1001, e.m_Code);
        EXPECT_EQ("Dijkstra", e.m_SourceFile);
        EXPECT_EQ("LandweaveLib", e.m_SourceLibrary);
        EXPECT_STREQ("Cannot reach all destination zones from zone [1500,2300]", e.what());
    }
    // The flow to b, reached before the failure, stays; later searches work.
    dijkstra.UpdateIntensities(roads.network, Access, Intensity);
    EXPECT_EQ(4.0, IntensityOf(ab));
    const Final result = RunFinal(dijkstra, roads, c, {c, a});
    EXPECT_DOUBLE_EQ(1.0, result.costs[1]);
}

// Cost and route figures differ when two links join the same nodes. The cost uses the cheaper one,
// 1 + 2 = 3, while length and flow are taken from the link added first: 10 + 2 = 12 km, and the
// flows 3 + 2 = 5.
TEST(HxDijkstra, FlowsAccumulateOnTheFirstOfParallelLinks)
{
    Roads roads;
    const long a = roads.AddNode(0, 0);
    const long m = roads.AddNode(1, 0);
    const long b = roads.AddNode(2, 0);
    Link* first = roads.AddLink(a, m, 10);
    Link* cheap = roads.AddLink(a, m, 1);
    Link* last = roads.AddLink(m, b, 2, 1, 0, 50, 0.5);
    HxDijkstra dijkstra(roads.network, {a, b}, Access, true);
    roads.SetCost(dijkstra);
    dijkstra.Compute(a, {0, 3}, {a, b});
    dijkstra.Compute(a, {0, 2}, {a, b});
    // This search runs between the assignments and UpdateIntensities, and it adds no flow: the
    // links still receive 5 afterwards.
    const Final result = RunFinal(dijkstra, roads, a, {a, b});
    EXPECT_DOUBLE_EQ(3.0, result.costs[1]) << "the search takes the cheaper link";
    EXPECT_DOUBLE_EQ(12.0, result.lengths[1]) << "the route's numbers come from the first slot";

    const std::uint64_t before = roads.network.GetModificationCounter();
    dijkstra.UpdateIntensities(roads.network, Access, Intensity);
    EXPECT_EQ(before + 3, roads.network.GetModificationCounter()) << "one change per routable link";
    EXPECT_EQ(5.0, IntensityOf(first));
    EXPECT_EQ(0.0, IntensityOf(cheap));
    EXPECT_EQ(5.5, IntensityOf(last)) << "flows on top of the preload";
    EXPECT_TRUE(last->GetProperty(Intensity).IsNumeric());
    // The conversion to text works on a local property, so the link keeps its number.
    HxProperty text = last->GetProperty(Intensity);
    text.ConvertNumeric(false);
    EXPECT_EQ("5.5", text.GetStringValue());
}

TEST(HxDijkstra, UndirectedTraversalsCarryTheirOwnLinks)
{
    Roads roads;
    const long a = roads.AddNode(0, 0);
    const long b = roads.AddNode(1, 0);
    const long c = roads.AddNode(2, 0);
    Link* ab = roads.AddLink(a, b, 1, 1, 0, 50, 0.25);
    Link* cb = roads.AddLink(c, b, 7, 1, 0, 70); // followed backwards from b to c
    Link* bc = roads.AddLink(b, c, 3, -1);       // not routable either way

    HxDijkstra directed(roads.network, {a, c}, Access, true);
    roads.SetCost(directed);
    // Following directions, a leads to b and no further: c-b points the wrong way and b-c has
    // negative access.
    EXPECT_THROW(RunFinal(directed, roads, a, {a, c}), HxLandweaveLibException);

    HxDijkstra undirected(roads.network, {a, c}, Access, false);
    roads.SetCost(undirected);
    const Final forward = RunFinal(undirected, roads, a, {a, c});
    EXPECT_DOUBLE_EQ(8.0, forward.costs[1]) << "1 over a-b, then c-b's own 7 backwards";
    EXPECT_DOUBLE_EQ(8.0, forward.lengths[1]);
    // Each link is timed at its own speed, 0.02 hours for a-b and 0.1 for c-b, also when it is
    // driven backwards.
    EXPECT_DOUBLE_EQ(1.0 / 50 + 7.0 / 70, forward.times[1]);
    const Final back = RunFinal(undirected, roads, c, {c, a});
    EXPECT_DOUBLE_EQ(8.0, back.costs[1]);

    // Three go from a to c and two come back over the same links, so a-b ends at 0.25 + 3 + 2 =
    // 5.25 and c-b, without preload, at 5.
    undirected.Compute(a, {0, 3}, {a, c});
    undirected.Compute(c, {0, 2}, {c, a});
    const std::uint64_t before = roads.network.GetModificationCounter();
    undirected.UpdateIntensities(roads.network, Access, Intensity);
    EXPECT_EQ(before + 2, roads.network.GetModificationCounter()) << "b-c is not routable: not written";
    EXPECT_DOUBLE_EQ(5.25, IntensityOf(ab)) << "both directions reach the link; the preload counts once";
    EXPECT_DOUBLE_EQ(5.0, IntensityOf(cb));
    EXPECT_EQ(0.0, IntensityOf(bc));
}

// Speed is a divisor in the travel time, so zero, NaN and empty speeds need rules of their own. A
// link without length costs nothing even at speed 0, whereas one with a length but no usable speed
// is closed. The same rules must hold for directed and undirected searches.
TEST(HxDijkstra, StandingLinksCostNothingAndLinksWithoutSpeedCannotBePassed)
{
    for (const bool directed : {true, false})
    {
        Roads roads;
        const long a = roads.AddNode(0, 0);
        const long x = roads.AddNode(1, 0);
        const long b = roads.AddNode(2, 0);
        const long c = roads.AddNode(3, 0);
        roads.AddLink(a, x, 0, 1, 0, 0); // no length, no speed: free of travel cost
        roads.AddLink(x, b, 1, 1, 0.5, 50);
        // If this link could be passed, its 0.25 km would beat the expected cost of 1.7 over x.
        roads.AddLink(a, b, 0.25, 1, 0, 0); // the cheapest, but without speed
        roads.AddLink(b, c, 2, 1, 0, std::nan(""));
        // AddLink takes the speed as a number, so an empty one has to be set afterwards, before
        // the search object is built.
        roads.AddLink(b, c, 2, 1)->SetProperty(Speed, HxProperty()); // an empty speed
        HxDijkstra dijkstra(roads.network, {a, b, c}, Access, directed);
        roads.SetCost(dijkstra, 1, 10);

        // 0 over a-x, then 1 km at 50 km/h: 1 × 10 / 50 + 1 + 0.5.
        for (const auto& [origin, destinations] :
             std::vector<std::pair<long, std::vector<long>>>{{a, {a, b}}, {b, {b, a}}})
        {
            // No link leads from b back to a when directions count, so the return trip is checked
            // for the undirected search alone.
            if (directed && origin == b)
                continue;
            const Final result = RunFinal(dijkstra, roads, static_cast<unsigned long>(origin), destinations);
            EXPECT_DOUBLE_EQ(1.7, result.costs[1]) << directed << " from " << origin;
            EXPECT_DOUBLE_EQ(1.0, result.lengths[1]) << directed;
            EXPECT_DOUBLE_EQ(0.02, result.times[1]) << directed;
        }
        EXPECT_THROW(RunFinal(dijkstra, roads, static_cast<unsigned long>(b), {b, c}),
                     HxLandweaveLibException)
            << "links without speed lead nowhere: " << directed;
    }
}

} // namespace HxDijkstraTests
