/*
 * Finds the cheapest routes from an origin to a list of zones and loads flows onto the links they
 * use. The constructor packs the routable traversals of each node into flat arrays, and SetCost
 * must then fill in costs, lengths and speeds. Compute and ComputeFinal both run Search, which
 * reports each zone as it is reached; the first adds flows along the route, the second sums cost,
 * length and time. UpdateIntensities finally writes the gathered flows to the links. Searches
 * share the heap and work arrays of the object, so only one may run at a time.
 */
#include "LandweaveLib/HxDijkstra.h"

#include "LandweaveLib/HxException.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <stdexcept>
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

// An access value that is not a number fails this comparison too and keeps the link out of the
// graph.
bool Routable(const Link* link, int accessColumn)
{
    return Value(link, accessColumn) >= 0.0;
}

/// The hours a traversal takes: nothing over no distance whatever the speed, so that a link of length
/// and speed 0 adds no not-a-number to a route's time.
double TravelTime(double length, double speed)
{
    return length == 0.0 ? 0.0 : length / speed;
}

// Search compares costs with this mark and skips such traversals, so they stay in the arrays but
// are not used.
constexpr double kImpassable = std::numeric_limits<double>::infinity();

} // namespace

HxDijkstra::HxDijkstra(const HxNetwork2& network, const std::vector<long>& zones, int accessColumn,
                       bool directed)
    : m_Network(&network), m_Zones(network.GetNodeCount(), false), m_Heap(network.GetNodeCount()),
      m_Predecessors(network.GetNodeCount(), -1), m_Settled(network.GetNodeCount(), 0)
{
    const unsigned nodeCount = network.GetNodeCount();
    // The traversals of a node: when not directed its routable in-links backwards first, then its
    // routable out-links.
    const auto forEachTraversal = [&](const Node* node, auto&& visit)
    {
        // A traversal number is twice the link index, plus 1 when the link is run backwards: link
        // 7 gives 14 forwards and 15 backwards. Halving it gives the link, its lowest bit the
        // direction.
        if (!directed)
            for (const Link* link : node->InLinks())
                if (link->GetNode1() != nullptr && Routable(link, accessColumn))
                    visit(link->GetNode1(), static_cast<std::uint32_t>(link->GetIndex()) * 2 + 1);
        for (const Link* link : node->OutLinks())
            if (link->GetNode2() != nullptr && Routable(link, accessColumn))
                visit(link->GetNode2(), static_cast<std::uint32_t>(link->GetIndex()) * 2);
    };

    m_Blocks.resize(nodeCount);
    m_FirstSlots.resize(nodeCount);
    // The first pass only counts, so that each array can be allocated once at its full size.
    // `words` counts units of 8 bytes in the arena, `slots` counts traversals.
    std::size_t words = 0;
    std::size_t slots = 0;
    for (unsigned n = 0; n < nodeCount; ++n)
    {
        std::uint32_t count = 0;
        forEachTraversal(network.GetNode(n), [&](const Node*, std::uint32_t) { ++count; });
        // A block's start is kept in 32 bits, so it is checked before being narrowed.
        if (words > UINT32_MAX)
            throw std::length_error("HxDijkstra: network too large");
        m_Blocks[n] = BlockRef{static_cast<std::uint32_t>(words), count};
        m_FirstSlots[n] = slots;
        // A block holds its neighbour indexes, which take IndexWords(count) words, and then one
        // word for each cost.
        words += IndexWords(count) + count;
        slots += count;
    }
    // At least one word is asked for, because malloc may answer a size of zero with null, which
    // would look like a failure here.
    m_Arena.reset(std::malloc(std::max<std::size_t>(words, 1) * 8));
    if (m_Arena == nullptr)
        throw std::bad_alloc();
    m_SlotCount = slots;
    // One array holds three runs of `slots` numbers each: intensities, lengths and speeds, all
    // starting at zero.
    m_SlotNumbers.reset(new double[3 * slots]());
    m_Traversals.reset(new std::uint32_t[slots]);
    // The second pass visits the traversals in the same order as the first, so `i` ends at exactly
    // the count the block was sized for.
    for (unsigned n = 0; n < nodeCount; ++n)
    {
        const Block block = GetBlock(n);
        std::uint32_t i = 0;
        forEachTraversal(network.GetNode(n),
                         [&](const Node* neighbour, std::uint32_t traversal)
                         {
                             block.neighbours[i] = static_cast<std::uint32_t>(neighbour->GetIndex());
                             block.traversal[i] = traversal;
                             block.cost[i] = 0.0;
                             ++i;
                         });
    }
    // Zones are node indexes and are not checked; each must be below the node count.
    for (long zone : zones)
        m_Zones[static_cast<std::size_t>(zone)] = true;
}

HxDijkstra::~HxDijkstra() = default;

void HxDijkstra::FreeArena::operator()(void* arena) const
{
    std::free(arena);
}

// A block is a set of pointers into the shared arrays, so writing through it changes the stored
// data. With 10 slots in all and a node starting at slot 4, its intensities start at number 4, its
// lengths at 14 and its speeds at 24.
inline HxDijkstra::Block HxDijkstra::GetBlock(std::size_t node) const
{
    const BlockRef& ref = m_Blocks[node];
    auto* base = static_cast<unsigned char*>(m_Arena.get()) + ref.start * 8;
    Block block;
    block.count = ref.count;
    block.neighbours = reinterpret_cast<std::uint32_t*>(base);
    block.cost = reinterpret_cast<double*>(base + IndexWords(ref.count) * 8);
    block.intensity = m_SlotNumbers.get() + m_FirstSlots[node];
    block.length = block.intensity + m_SlotCount;
    block.speed = block.length + m_SlotCount;
    block.traversal = m_Traversals.get() + m_FirstSlots[node];
    return block;
}

// Sets every intensity back to its preload, so it must run before the flows of a round are added,
// not between Compute and UpdateIntensities. The network must number its links as it did at
// construction, because traversals refer to links by index.
void HxDijkstra::SetCost(const HxNetwork2& network, int accessColumn, int lengthColumn, int extraCostColumn,
                         int preloadColumn, int speedColumn, double costPerKm, double costPerHour)
{
    for (std::size_t n = 0; n < m_Blocks.size(); ++n)
    {
        const Block block = GetBlock(n);
        for (std::uint32_t i = 0; i < block.count; ++i)
        {
            const Link* link = network.GetLink(static_cast<long>(block.traversal[i] / 2));
            const bool reverse = (block.traversal[i] & 1) != 0;
            // The preload goes to the forward traversal only; UpdateIntensities adds both
            // directions and would otherwise count it twice.
            block.intensity[i] = reverse ? 0.0 : Value(link, preloadColumn);
            // Routable links with an access value below 1 cost nothing; length 0 and speed 1 also
            // keep them out of a route's length and time.
            if (Value(link, accessColumn) < 1.0)
            {
                block.cost[i] = 0.0;
                block.length[i] = 0.0;
                block.speed[i] = 1.0;
                continue;
            }
            // For example, a length of 1500 gives 1.5, and at speed 50 that takes 0.03 hours; with
            // 10 per hour and 0.2 per km the cost is 0.3 + 0.3 = 0.6 plus the extra cost.
            const double length = Value(link, lengthColumn) / 1000.0;
            const double speed = Value(link, speedColumn);
            block.length[i] = length;
            block.speed[i] = speed;
            // A traversal that takes no time costs its distance and extra cost only; one whose cost is
            // not a number (no speed over a distance, a missing length or speed) cannot be passed.
            const double hours = TravelTime(length, speed);
            const double cost = hours * costPerHour + length * costPerKm + Value(link, extraCostColumn);
            block.cost[i] = std::isnan(cost) || std::isinf(hours) ? kImpassable : cost;
        }
    }
}

// Returns from.count when `to` is no neighbour. The callers pass a node and its predecessor on a
// route, so there a slot is found.
std::uint32_t HxDijkstra::FirstSlot(const Block& from, std::uint32_t to) const
{
    std::uint32_t i = 0;
    while (i < from.count && from.neighbours[i] != to)
        ++i;
    return i;
}

// Calls `report` with the position in the list, the node and the cost as soon as a destination is
// settled, in order of rising cost. The route behind it is final by then, so the callers can
// follow the predecessors at once.
template <class Report>
void HxDijkstra::Search(unsigned long origin, const std::vector<long>& destinations, Report report)
{
    std::fill(m_Predecessors.begin(), m_Predecessors.end(), -1);
    std::fill(m_Settled.begin(), m_Settled.end(), 0);
    // Old keys need no clearing: a key is read only while its node is in the heap, and it was
    // written when the node went in.
    m_Keys.resize(m_Settled.size());
    unsigned char* const settled = m_Settled.data();
    double* const keys = m_Keys.data();
    std::int32_t* const predecessors = m_Predecessors.data();
    m_Found.assign(destinations.size(), 0);
    m_Heap.Clear();

    // The first position of each destination node.
    std::unordered_map<long, std::size_t> positions;
    positions.reserve(destinations.size());
    for (std::size_t k = 0; k < destinations.size(); ++k)
        positions.emplace(destinations[k], k);

    // The list is expected to include the origin, which is never reported, and to name each zone
    // once: 4 destinations mean 3 reports.
    std::size_t remaining = destinations.empty() ? 0 : destinations.size() - 1;
    const auto start = static_cast<long>(origin);
    m_Heap.Insert(start, 0.0);
    while (remaining > 0)
    {
        // Destinations reached before this point have already been reported, so their results stay
        // with the caller.
        if (m_Heap.IsEmpty())
            throw HxLandweaveLibException("Dijkstra", 169, 1001,
                                          "Cannot reach all destination zones from zone " +
                                              m_Network->GetNode(start)->string());
        // The key has to be read before RemoveMin takes the entry away.
        const double d = m_Heap.GetMinKey();
        const long u = m_Heap.RemoveMin();
        // From here the cost of `u` counts as final, which holds only as long as no traversal has
        // a negative cost.
        settled[u] = 1;
        // The origin may be a zone itself but has to be expanded, or no route could leave it.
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
        const Block block = GetBlock(static_cast<std::size_t>(u));
        for (std::uint32_t i = 0; i < block.count; ++i)
        {
            const std::uint32_t v = block.neighbours[i];
            if (settled[v] || block.cost[i] == kImpassable)
                continue;
            const double m = d + block.cost[i];
            if (m_Heap.Contains(v))
            {
                // The key is also kept here, which spares the heap a look-up per examined link.
                if (m < keys[v])
                {
                    m_Heap.DecreaseKey(v, m);
                    keys[v] = m;
                    predecessors[v] = static_cast<std::int32_t>(u);
                }
            }
            else
            {
                m_Heap.Insert(v, m);
                keys[v] = m;
                predecessors[v] = static_cast<std::int32_t>(u);
            }
        }
    }
}

// `flows` runs parallel to `destinations`. The flow is added to each traversal of the route, from
// the destination backwards: for the route 0, 4, 9 first to 4-9, then to 0-4. Intensities build up
// over calls for several origins.
void HxDijkstra::Compute(unsigned long origin, const std::vector<double>& flows,
                         const std::vector<long>& destinations)
{
    const auto start = static_cast<long>(origin);
    Search(origin, destinations,
           [&](std::size_t k, long destination, double)
           {
               for (long v = destination;;)
               {
                   const long u = m_Predecessors[static_cast<std::size_t>(v)];
                   const Block block = GetBlock(static_cast<std::size_t>(u));
                   block.intensity[FirstSlot(block, static_cast<std::uint32_t>(v))] += flows[k];
                   // Zones other than the origin are not expanded and so never become
                   // predecessors; the walk therefore ends at the origin.
                   if (u == start || m_Zones[static_cast<std::size_t>(u)])
                       break;
                   v = u;
               }
           });
}

// Costs are assigned, but lengths and times are added to, so the caller must pass them zeroed and
// as long as `destinations`. The unnamed parameters are not used; lengths and speeds are those
// stored by SetCost.
void HxDijkstra::ComputeFinal(unsigned long origin, const std::vector<long>& destinations, const HxNetwork2&,
                              bool, int, int, std::vector<double>& costs, std::vector<double>& lengths,
                              std::vector<double>& times)
{
    const auto start = static_cast<long>(origin);
    Search(origin, destinations,
           [&](std::size_t k, long destination, double d)
           {
               costs[k] = d;
               for (long v = destination;;)
               {
                   const long u = m_Predecessors[static_cast<std::size_t>(v)];
                   const Block block = GetBlock(static_cast<std::size_t>(u));
                   const std::uint32_t i = FirstSlot(block, static_cast<std::uint32_t>(v));
                   lengths[k] += block.length[i];
                   times[k] += TravelTime(block.length[i], block.speed[i]);
                   if (u == start || m_Zones[static_cast<std::size_t>(u)])
                       break;
                   v = u;
               }
           });
}

// A link with 12 forwards and 5 backwards gets 17. Links without a forward traversal in the graph
// keep the value they had.
void HxDijkstra::UpdateIntensities(HxNetwork2& network, int, int intensityColumn) const
{
    // The flow of a link is the sum over its traversals; it is written in the order of the nodes and
    // of their routable out-links, once per link.
    std::unordered_map<std::uint32_t, double> sums;
    for (std::size_t n = 0; n < m_Blocks.size(); ++n)
    {
        const Block block = GetBlock(n);
        for (std::uint32_t i = 0; i < block.count; ++i)
            sums[block.traversal[i] / 2] += block.intensity[i];
    }
    for (std::size_t n = 0; n < m_Blocks.size(); ++n)
    {
        const Block block = GetBlock(n);
        for (std::uint32_t i = 0; i < block.count; ++i)
            if ((block.traversal[i] & 1) == 0)
                network.GetLink(static_cast<long>(block.traversal[i] / 2))
                    ->SetPropertyValue(static_cast<unsigned>(intensityColumn), sums[block.traversal[i] / 2]);
    }
}

} // namespace LandweaveLib
