// Shortest paths on a grid road network: `GetShortestPath` from one origin over all nodes, and
// `HxDijkstra::ComputeFinal` per origin over a set of zones, each next to Boost Graph's
// dijkstra_shortest_paths from the same origins on the same graph (a compressed sparse row graph
// built from the network, recording predecessors as both of ours do), in the same run. `GetShortestPath` runs
// in both forms: with a cost function that reads each link (its index, into a table of costs) and with
// the table of costs by link index itself. Prints the times per origin and the ratios (goal: at most 1.5
// times Boost Graph's time). The distances of both forms must equal Boost Graph's.
//
//   bench_shortest_paths [side] [origins] [zones]     defaults: grids of 250×250, 500×500 and
//                                                     1000×1000 nodes, 5 origins, 50 zones

#include "LandweaveLib/HxDijkstra.h"

#include <boost/graph/compressed_sparse_row_graph.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <utility>
#include <vector>

using Node = HxNetwork2::HxNetworkNode;
using Link = HxNetwork2::HxNetworkLink;

namespace
{

enum Column
{
    Access,
    Length,
    Extra,
    Preload,
    Speed
};

struct EdgeWeight
{
    double weight;
};
using CsrGraph = boost::compressed_sparse_row_graph<boost::directedS, boost::no_property, EdgeWeight>;

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

/// Stops Boost Graph's search once every zone is settled, as `ComputeFinal` stops.
struct ZonesReached
{
};
class StopAtZones : public boost::default_dijkstra_visitor
{
public:
    StopAtZones(const std::vector<char>& zones, std::size_t count) : m_Zones(&zones), m_Left(count) {}
    template <class Vertex, class Graph> void finish_vertex(Vertex u, const Graph&)
    {
        if ((*m_Zones)[u] && --m_Left == 0)
            throw ZonesReached();
    }

private:
    const std::vector<char>* m_Zones;
    std::size_t m_Left;
};

/// Times both searches on a grid of side × side nodes; false when a distance differs from Boost Graph's.
bool RunGrid(int side, int originCount, int zoneCount)
{

    // The grid: every neighbour pair joined both ways, lengths 100 to 1000 m and speeds of four road
    // classes from a fixed seed.
    const auto build0 = std::chrono::steady_clock::now();
    HxNetwork2 network;
    for (const char* name : {"Access", "Length", "Extra", "Preload", "Speed"})
        network.AddLinkProperty(name, true, HxPropertyInfo::ENumeric, 10, 3);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            new Node(x * 500.0, y * 500.0, network);
    std::mt19937 random(20261214);
    std::uniform_int_distribution<int> metres(100, 1000);
    const double speeds[] = {30, 50, 80, 100};
    std::uniform_int_distribution<int> roadClass(0, 3);
    std::vector<std::pair<std::size_t, std::size_t>> edges;
    std::vector<EdgeWeight> weights;
    const auto join = [&](int from, int to)
    {
        const double length = metres(random);
        const double speed = speeds[roadClass(random)];
        new Link(network.GetNode(from), network.GetNode(to), network,
                 {HxProperty(1.0), HxProperty(length), HxProperty(0.0), HxProperty(0.0), HxProperty(speed)});
        edges.emplace_back(from, to);
        weights.push_back({length / 1000.0 / speed}); // hours, as SetCost computes with 1 per hour
    };
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
            const int n = y * side + x;
            if (x + 1 < side)
            {
                join(n, n + 1);
                join(n + 1, n);
            }
            if (y + 1 < side)
            {
                join(n, n + side);
                join(n + side, n);
            }
        }
    const std::size_t nodeCount = network.GetNodeCount();
    const CsrGraph graph(boost::edges_are_unsorted_multi_pass, edges.begin(), edges.end(), weights.begin(),
                         nodeCount);
    std::vector<double> linkCost(network.GetLinkCount());
    for (std::size_t l = 0; l < linkCost.size(); ++l)
        linkCost[l] = weights[l].weight;
    const auto build1 = std::chrono::steady_clock::now();
    std::printf("grid of %d x %d nodes\n", side, side);
    std::printf("network: %zu nodes, %u directed links; built with its CSR graph in %.2f s\n", nodeCount,
                network.GetLinkCount(), Seconds(build1 - build0));

    std::mt19937 pick(7);
    std::uniform_int_distribution<std::size_t> anyNode(0, nodeCount - 1);
    std::vector<std::size_t> origins;
    for (int i = 0; i < originCount; ++i)
        origins.push_back(anyNode(pick));

    // One origin over all nodes.
    std::vector<double> ours(nodeCount);
    std::vector<double> byIndex(nodeCount);
    std::vector<long> predecessors(nodeCount);
    std::vector<double> theirs(nodeCount);
    std::vector<std::size_t> theirPredecessors(nodeCount);
    const std::vector<bool> everyNode(nodeCount, true);
    const auto cost = [&](const Link* link)
    {
        return linkCost[static_cast<std::size_t>(link->GetIndex())];
    };
    // The network keeps its out-links in flat arrays for the searches, built on the first search after
    // a change: built here, so that the times per origin are those of searches alone.
    const auto adjacency0 = std::chrono::steady_clock::now();
    network.GetOutAdjacency();
    std::printf("out-link arrays of the network built in %.2f ms (once per change of the network)\n",
                1e3 * Seconds(std::chrono::steady_clock::now() - adjacency0));
    double oursTime = 0;
    double byIndexTime = 0;
    double boostTime = 0;
    double worst = 0;
    for (std::size_t origin : origins)
    {
        const auto t0 = std::chrono::steady_clock::now();
        GetShortestPath(network, origin, static_cast<int>(nodeCount), everyNode, nullptr, ours.data(),
                        predecessors.data(), cost);
        const auto tIndex = std::chrono::steady_clock::now();
        GetShortestPath(network, origin, static_cast<int>(nodeCount), everyNode, nullptr, byIndex.data(),
                        predecessors.data(), linkCost);
        const auto t1 = std::chrono::steady_clock::now();
        boost::dijkstra_shortest_paths(
            graph, origin,
            boost::weight_map(boost::get(&EdgeWeight::weight, graph))
                .distance_map(
                    boost::make_iterator_property_map(theirs.begin(), boost::get(boost::vertex_index, graph)))
                .predecessor_map(boost::make_iterator_property_map(theirPredecessors.begin(),
                                                                   boost::get(boost::vertex_index, graph))));
        const auto t2 = std::chrono::steady_clock::now();
        oursTime += Seconds(tIndex - t0);
        byIndexTime += Seconds(t1 - tIndex);
        boostTime += Seconds(t2 - t1);
        for (std::size_t n = 0; n < nodeCount; ++n)
            worst = std::max({worst, std::fabs(ours[n] - theirs[n]), std::fabs(byIndex[n] - theirs[n])});
    }
    std::printf("GetShortestPath, one origin over all nodes (%d origins):\n", originCount);
    std::printf("  GetShortestPath: %8.2f ms per origin (cost function reading each link)\n",
                1e3 * oursTime / originCount);
    std::printf("  by link index:   %8.2f ms per origin (costs by link index)\n",
                1e3 * byIndexTime / originCount);
    std::printf("  Boost Graph:     %8.2f ms per origin\n", 1e3 * boostTime / originCount);
    std::printf("  ratio:           %8.2f (goal: at most 1.5)\n", oursTime / boostTime);
    std::printf("  ratio by index:  %8.2f\n", byIndexTime / boostTime);
    std::printf("  largest distance difference: %.3g (must be at most 1e-9)\n", worst);

    // Zones: ComputeFinal per origin zone over all zones; Boost Graph from the same origins, stopping
    // when every zone is settled.
    std::vector<long> zones;
    std::vector<char> isZone(nodeCount, 0);
    while (zones.size() < static_cast<std::size_t>(zoneCount))
    {
        const std::size_t n = anyNode(pick);
        if (!isZone[n])
        {
            isZone[n] = 1;
            zones.push_back(static_cast<long>(n));
        }
    }
    LandweaveLib::HxDijkstra dijkstra(network, zones, Access, true);
    dijkstra.SetCost(network, Access, Length, Extra, Preload, Speed, 0.0, 1.0);
    std::vector<double> costs(zones.size()), lengths(zones.size()), times(zones.size());
    double finalTime = 0;
    double boostZoneTime = 0;
    for (long origin : zones)
    {
        const auto t0 = std::chrono::steady_clock::now();
        dijkstra.ComputeFinal(static_cast<unsigned long>(origin), zones, network, false, 0, 0, costs, lengths,
                              times);
        const auto t1 = std::chrono::steady_clock::now();
        try
        {
            boost::dijkstra_shortest_paths(
                graph, static_cast<std::size_t>(origin),
                boost::weight_map(boost::get(&EdgeWeight::weight, graph))
                    .distance_map(boost::make_iterator_property_map(theirs.begin(),
                                                                    boost::get(boost::vertex_index, graph)))
                    .predecessor_map(boost::make_iterator_property_map(
                        theirPredecessors.begin(), boost::get(boost::vertex_index, graph)))
                    .visitor(StopAtZones(isZone, zones.size())));
        }
        catch (const ZonesReached&)
        {
        }
        const auto t2 = std::chrono::steady_clock::now();
        finalTime += Seconds(t1 - t0);
        boostZoneTime += Seconds(t2 - t1);
    }
    std::printf("HxDijkstra::ComputeFinal, %d zones, each origin zone to all zones:\n", zoneCount);
    std::printf("  ComputeFinal:    %8.2f ms per origin\n", 1e3 * finalTime / zoneCount);
    std::printf("  Boost Graph:     %8.2f ms per origin (stopping when all zones are settled)\n",
                1e3 * boostZoneTime / zoneCount);
    std::printf("  ratio:           %8.2f (goal: at most 1.5)\n", finalTime / boostZoneTime);
    return worst <= 1e-9;
}

} // namespace

int main(int argc, char** argv)
{
    const int side = argc > 1 ? std::atoi(argv[1]) : 0;
    const int originCount = argc > 2 ? std::atoi(argv[2]) : 5;
    const int zoneCount = argc > 3 ? std::atoi(argv[3]) : 50;
    if ((argc > 1 && side < 2) || originCount < 1 || zoneCount < 2 || (side > 0 && zoneCount > side * side))
    {
        std::fprintf(stderr, "usage: bench_shortest_paths [side >= 2] [origins >= 1] [zones >= 2]\n");
        return 2;
    }
    std::vector<int> sides = {250, 500, 1000};
    if (side > 0)
        sides = {side};
    bool same = true;
    for (const int s : sides)
        same = RunGrid(s, originCount, zoneCount) && same;
    return same ? 0 : 1;
}
