#include "LandweaveLib/HxDijkstra.h"

#include "LandweaveLib/HxException.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <unordered_map>

namespace LandweaveLib
{

namespace
{
using Node = HxNetwork2::HxNetworkNode;
using Link = HxNetwork2::HxNetworkLink;

double Value(const Link* link, int column)
{
    return link->GetProperty(static_cast<unsigned>(column)).GetDoubleValue();
}

bool Routable(const Link* link, int accessColumn)
{
    return Value(link, accessColumn) >= 0.0;
}

std::size_t RoundUpTo8(std::size_t bytes)
{
    return (bytes + 7) / 8 * 8;
}
} // namespace

HxDijkstra::HxDijkstra(const HxNetwork2& network, const std::vector<long>& zones, int accessColumn, bool directed)
    : m_Network(&network),
      m_Zones(network.GetNodeCount(), false),
      m_Heap(network.GetNodeCount()),
      m_Predecessors(network.GetNodeCount(), -1),
      m_Settled(network.GetNodeCount(), 0)
{
    const unsigned nodeCount = network.GetNodeCount();
    m_Blocks.resize(nodeCount);
    std::vector<std::uint32_t> neighbours;
    std::vector<std::uint32_t> traversals;
    try
    {
        for (unsigned n = 0; n < nodeCount; ++n)
        {
            const Node* node = network.GetNode(n);
            neighbours.clear();
            traversals.clear();
            if (!directed)
                for (const Link* link : node->InLinks())
                    if (link->GetNode1() != nullptr && Routable(link, accessColumn))
                    {
                        neighbours.push_back(static_cast<std::uint32_t>(link->GetNode1()->GetIndex()));
                        traversals.push_back(static_cast<std::uint32_t>(link->GetIndex()) * 2 + 1);
                    }
            for (const Link* link : node->OutLinks())
                if (link->GetNode2() != nullptr && Routable(link, accessColumn))
                {
                    neighbours.push_back(static_cast<std::uint32_t>(link->GetNode2()->GetIndex()));
                    traversals.push_back(static_cast<std::uint32_t>(link->GetIndex()) * 2);
                }

            const std::size_t k = neighbours.size();
            Block& block = m_Blocks[n];
            block.count = static_cast<std::uint32_t>(k);
            if (k == 0)
                continue;
            const std::size_t indexBytes = RoundUpTo8(k * sizeof(std::uint32_t));
            const std::size_t bytes = indexBytes + 4 * k * sizeof(double) + k * sizeof(std::uint32_t);
            // malloc gives storage aligned for any fundamental type, so 8 bytes at least.
            auto* base = static_cast<unsigned char*>(std::malloc(bytes));
            if (base == nullptr)
                throw std::bad_alloc();
            block.neighbours = reinterpret_cast<std::uint32_t*>(base);
            block.cost = reinterpret_cast<double*>(base + indexBytes);
            block.intensity = block.cost + k;
            block.length = block.intensity + k;
            block.speed = block.length + k;
            block.traversal = reinterpret_cast<std::uint32_t*>(block.speed + k);
            std::copy(neighbours.begin(), neighbours.end(), block.neighbours);
            std::copy(traversals.begin(), traversals.end(), block.traversal);
            std::fill(block.cost, block.cost + 4 * k, 0.0);
        }
    }
    catch (...)
    {
        for (Block& block : m_Blocks)
            std::free(block.neighbours);
        throw;
    }
    for (long zone : zones)
        m_Zones[static_cast<std::size_t>(zone)] = true;
}

HxDijkstra::~HxDijkstra()
{
    for (Block& block : m_Blocks)
        std::free(block.neighbours);
}

void HxDijkstra::SetCost(const HxNetwork2& network, int accessColumn, int lengthColumn, int extraCostColumn,
                         int preloadColumn, int speedColumn, double costPerKm, double costPerHour)
{
    for (Block& block : m_Blocks)
    {
        for (std::uint32_t i = 0; i < block.count; ++i)
        {
            const Link* link = network.GetLink(static_cast<long>(block.traversal[i] / 2));
            const bool reverse = (block.traversal[i] & 1) != 0;
            block.intensity[i] = reverse ? 0.0 : Value(link, preloadColumn);
            if (Value(link, accessColumn) < 1.0)
            {
                block.cost[i] = 0.0;
                block.length[i] = 0.0;
                block.speed[i] = 1.0;
                continue;
            }
            const double length = Value(link, lengthColumn) / 1000.0;
            const double speed = Value(link, speedColumn);
            block.length[i] = length;
            block.speed[i] = speed;
            block.cost[i] = length * costPerHour / speed + length * costPerKm + Value(link, extraCostColumn);
        }
    }
}

std::uint32_t HxDijkstra::FirstSlot(const Block& from, std::uint32_t to) const
{
    std::uint32_t i = 0;
    while (i < from.count && from.neighbours[i] != to)
        ++i;
    return i;
}

template <class Report>
void HxDijkstra::Search(unsigned long origin, const std::vector<long>& destinations, Report report)
{
    std::fill(m_Predecessors.begin(), m_Predecessors.end(), -1);
    std::fill(m_Settled.begin(), m_Settled.end(), 0);
    m_Found.assign(destinations.size(), 0);
    m_Heap.Clear();

    // The first position of each destination node.
    std::unordered_map<long, std::size_t> positions;
    positions.reserve(destinations.size());
    for (std::size_t k = 0; k < destinations.size(); ++k)
        positions.emplace(destinations[k], k);

    std::size_t remaining = destinations.empty() ? 0 : destinations.size() - 1;
    const auto start = static_cast<long>(origin);
    m_Heap.Insert(start, 0.0);
    while (remaining > 0)
    {
        if (m_Heap.IsEmpty())
            throw HxLandweaveLibException("Dijkstra", 169, 1001,
                                          "Cannot reach all destination zones from zone " +
                                              m_Network->GetNode(start)->string());
        const double d = m_Heap.GetMinKey();
        const long u = m_Heap.RemoveMin();
        m_Settled[static_cast<std::size_t>(u)] = 1;
        if (u != start && m_Zones[static_cast<std::size_t>(u)])
        {
            // A zone ends routes; it is never passed through.
            const auto found = positions.find(u);
            if (found != positions.end() && !m_Found[found->second])
            {
                m_Found[found->second] = 1;
                --remaining;
                report(found->second, u, d);
            }
            continue;
        }
        const Block& block = m_Blocks[static_cast<std::size_t>(u)];
        for (std::uint32_t i = 0; i < block.count; ++i)
        {
            const long v = static_cast<long>(block.neighbours[i]);
            if (m_Settled[static_cast<std::size_t>(v)])
                continue;
            const double m = d + block.cost[i];
            if (m_Heap.Contains(v))
            {
                if (m < m_Heap.GetKey(v))
                {
                    m_Heap.ChangeKey(v, m);
                    m_Predecessors[static_cast<std::size_t>(v)] = u;
                }
            }
            else
            {
                m_Heap.Insert(v, m);
                m_Predecessors[static_cast<std::size_t>(v)] = u;
            }
        }
    }
}

void HxDijkstra::Compute(unsigned long origin, const std::vector<double>& flows, const std::vector<long>& destinations)
{
    const auto start = static_cast<long>(origin);
    Search(origin, destinations, [&](std::size_t k, long destination, double) {
        for (long v = destination;;)
        {
            const long u = m_Predecessors[static_cast<std::size_t>(v)];
            const Block& block = m_Blocks[static_cast<std::size_t>(u)];
            block.intensity[FirstSlot(block, static_cast<std::uint32_t>(v))] += flows[k];
            if (u == start || m_Zones[static_cast<std::size_t>(u)])
                break;
            v = u;
        }
    });
}

void HxDijkstra::ComputeFinal(unsigned long origin, const std::vector<long>& destinations, const HxNetwork2&, bool,
                              int, int, std::vector<double>& costs, std::vector<double>& lengths,
                              std::vector<double>& times)
{
    const auto start = static_cast<long>(origin);
    Search(origin, destinations, [&](std::size_t k, long destination, double d) {
        costs[k] = d;
        for (long v = destination;;)
        {
            const long u = m_Predecessors[static_cast<std::size_t>(v)];
            const Block& block = m_Blocks[static_cast<std::size_t>(u)];
            const std::uint32_t i = FirstSlot(block, static_cast<std::uint32_t>(v));
            lengths[k] += block.length[i];
            times[k] += block.length[i] / block.speed[i];
            if (u == start || m_Zones[static_cast<std::size_t>(u)])
                break;
            v = u;
        }
    });
}

void HxDijkstra::UpdateIntensities(HxNetwork2& network, int, int intensityColumn) const
{
    // The flow of a link is the sum over its traversals; it is written in the order of the nodes and
    // of their routable out-links, once per link.
    std::unordered_map<std::uint32_t, double> sums;
    for (const Block& block : m_Blocks)
        for (std::uint32_t i = 0; i < block.count; ++i)
            sums[block.traversal[i] / 2] += block.intensity[i];
    for (const Block& block : m_Blocks)
        for (std::uint32_t i = 0; i < block.count; ++i)
            if ((block.traversal[i] & 1) == 0)
                network.GetLink(static_cast<long>(block.traversal[i] / 2))
                    ->SetPropertyValue(static_cast<unsigned>(intensityColumn), sums[block.traversal[i] / 2]);
}

} // namespace LandweaveLib
