#include "LandweaveLib/HxIndexedMinHeap.h"
#include "LandweaveLib/HxNetwork2.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>

using Node = HxNetwork2::HxNetworkNode;
using Link = HxNetwork2::HxNetworkLink;

namespace
{
double Square(double value)
{
    return value * value;
}

double SquaredDistance(const Node* node, double x, double y)
{
    return Square(node->GetX() - x) + Square(node->GetY() - y);
}

/// A sorted copy of the indexes to skip, for lookups in logarithmic time.
std::vector<long> Sorted(const std::vector<long>& indexes)
{
    std::vector<long> sorted(indexes);
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

bool Listed(const std::vector<long>& sorted, long index)
{
    return std::binary_search(sorted.begin(), sorted.end(), index);
}

Node* FindNodeWithin(const std::vector<Node*>& nodes, double x, double y, double tolerance,
                     const std::vector<long>* skipped)
{
    double limit = tolerance * tolerance;
    Node* found = nullptr;
    for (std::size_t i = 0; i < nodes.size(); ++i)
    {
        if (skipped != nullptr && Listed(*skipped, static_cast<long>(i)))
            continue;
        const double distance = SquaredDistance(nodes[i], x, y);
        if (distance < limit)
        {
            found = nodes[i];
            limit = distance;
        }
    }
    return found;
}

/// The link search with a tolerance: both ends strictly within the shrinking radius, the smallest sum
/// of the two end distances winning, equal sums going to the smaller sum of squares.
Link* FindLinkWithin(const std::vector<Node*>& nodes, double x1, double y1, double x2, double y2,
                     double tolerance, const std::vector<long>* skipped)
{
    double radius = tolerance * tolerance;
    double bestScore = 2.0 * tolerance;
    double bestSquares = 2.0 * tolerance * tolerance;
    Link* found = nullptr;
    for (const Node* node : nodes)
    {
        const double m = SquaredDistance(node, x1, y1);
        if (!(m < radius) || node->OutLinks().empty())
            continue;
        Link* candidate = nullptr;
        double t = 0.0;
        double limit = radius;
        for (Link* link : node->OutLinks())
        {
            if (link->GetNode2() == nullptr)
                continue;
            if (skipped != nullptr && Listed(*skipped, link->GetIndex()))
                continue;
            const double distance = SquaredDistance(link->GetNode2(), x2, y2);
            if (distance < limit)
            {
                candidate = link;
                t = distance;
                limit = distance;
            }
        }
        if (candidate == nullptr)
            continue;
        const double score = std::sqrt(t) + std::sqrt(m);
        if (score < bestScore || (score == bestScore && t + m < bestSquares))
        {
            found = candidate;
            bestScore = score;
            bestSquares = t + m;
            if (score < tolerance)
                radius = score * score;
        }
    }
    return found;
}

bool Meets(const HxWorldRect& rect, const HxWorldRect& extent)
{
    return rect.right >= extent.left && rect.left <= extent.right && rect.top >= extent.bottom &&
           rect.bottom <= extent.top;
}

bool Inside(const HxWorldRect& rect, double x, double y)
{
    return x >= rect.left && x <= rect.right && y >= rect.bottom && y <= rect.top;
}

/// Whether a segment of the link's polyline (node 1, way points, node 2) meets the rectangle.
bool LinkMeets(const HxWorldRect& rect, const Link* link)
{
    HxWorldPoint from(link->GetNode1()->GetX(), link->GetNode1()->GetY());
    for (const HxWorldPoint& point : link->GetWayPoints())
    {
        if (rect.LineInRect(from, point))
            return true;
        from = point;
    }
    return rect.LineInRect(from, HxWorldPoint(link->GetNode2()->GetX(), link->GetNode2()->GetY()));
}
} // namespace

double dPointToPoint(const HxPixelPoint& a, const HxPixelPoint& b)
{
    return dPointToPoint(a.x, a.y, b.x, b.y);
}

double dPointToPoint(double x1, double y1, double x2, double y2)
{
    return std::sqrt(Square(x2 - x1) + Square(y2 - y1));
}

double dPointToLine(const HxPixelPoint& p, const HxPixelPoint& a, const HxPixelPoint& b)
{
    return dPointToLine(p.x, p.y, a.x, a.y, b.x, b.y);
}

double dPointToLine(double px, double py, double ax, double ay, double bx, double by)
{
    const double ex = ax - bx;
    const double ey = by - ay;
    const double length = std::sqrt(ex * ex + ey * ey);
    return std::fabs(ey / length * px + ex / length * py - (ey * ax + ex * ay) / length);
}

double dPointToLineSegment(const HxPixelPoint& p, const HxPixelPoint& a, const HxPixelPoint& b)
{
    return dPointToLineSegment(p.x, p.y, a.x, a.y, b.x, b.y);
}

double dPointToLineSegment(double px, double py, double ax, double ay, double bx, double by)
{
    if (ax == bx && ay == by)
        return dPointToPoint(px, py, ax, ay);
    const double ux = ax - bx;
    const double uy = ay - by;
    const double up = ux * px + uy * py;
    const double ua = ux * ax + uy * ay;
    const double ub = ux * bx + uy * by;
    if ((ua - up) * (ub - up) <= 0.0)
        return dPointToLine(px, py, ax, ay, bx, by);
    return std::min(dPointToPoint(px, py, ax, ay), dPointToPoint(px, py, bx, by));
}

double DistanceToLink(const HxNetwork2::HxNetworkLink* link, double x, double y)
{
    const Node* node1 = link->GetNode1();
    const Node* node2 = link->GetNode2();
    if (node1 == nullptr || node2 == nullptr)
        return std::numeric_limits<double>::infinity();
    double distance = dPointToPoint(x, y, node1->GetX(), node1->GetY());
    double fromX = node1->GetX();
    double fromY = node1->GetY();
    for (const HxWorldPoint& point : link->GetWayPoints())
    {
        distance = std::min(distance, dPointToLineSegment(x, y, fromX, fromY, point.x, point.y));
        fromX = point.x;
        fromY = point.y;
    }
    return std::min(distance, dPointToLineSegment(x, y, fromX, fromY, node2->GetX(), node2->GetY()));
}

HxNetwork2::HxNetworkNode* FindClosestNode(const HxNetwork2& network, double x, double y)
{
    Node* closest = nullptr;
    double best = 0.0;
    for (Node* node : network.nodes)
    {
        const double distance = SquaredDistance(node, x, y);
        if (closest == nullptr || distance < best)
        {
            closest = node;
            best = distance;
        }
    }
    return closest;
}

Node* HxNetwork2::FindNode(double x, double y) const
{
    const auto found = std::find_if(m_Nodes.begin(), m_Nodes.end(), HxNodeHasCoordinates(x, y));
    return found == m_Nodes.end() ? nullptr : *found;
}

Node* HxNetwork2::FindNode(double x, double y, double tolerance) const
{
    return FindNodeWithin(m_Nodes, x, y, tolerance, nullptr);
}

Node* HxNetwork2::FindNodeExcept(double x, double y, double tolerance, const std::vector<long>& except) const
{
    const std::vector<long> skipped = Sorted(except);
    return FindNodeWithin(m_Nodes, x, y, tolerance, &skipped);
}

Link* HxNetwork2::FindLink(const HxNetworkNode* node1, const HxNetworkNode* node2) const
{
    if (node1 == nullptr || node2 == nullptr)
        return nullptr;
    if (node2->InLinks().size() < node1->OutLinks().size())
    {
        for (Link* link : node2->InLinks())
        {
            if (link->GetNode1() == node1)
                return link;
        }
        return nullptr;
    }
    for (Link* link : node1->OutLinks())
    {
        if (link->GetNode2() == node2)
            return link;
    }
    return nullptr;
}

Link* HxNetwork2::FindLink(double x1, double y1, double x2, double y2) const
{
    const Node* start = FindNode(x1, y1);
    if (start == nullptr)
        return nullptr;
    const HxNodeHasCoordinates atEnd(x2, y2);
    for (Link* link : start->OutLinks())
    {
        if (link->GetNode2() != nullptr && atEnd(link->GetNode2()))
            return link;
    }
    return nullptr;
}

Link* HxNetwork2::FindLink(double x1, double y1, double x2, double y2, double tolerance) const
{
    return FindLinkWithin(m_Nodes, x1, y1, x2, y2, tolerance, nullptr);
}

Link* HxNetwork2::FindLinkExcept(double x1, double y1, double x2, double y2, double tolerance,
                                 const std::vector<long>& except) const
{
    const std::vector<long> skipped = Sorted(except);
    return FindLinkWithin(m_Nodes, x1, y1, x2, y2, tolerance, &skipped);
}

void HxNetwork2::CopyCutout(const HxNetwork2& source, const HxWorldRect& rect)
{
    if (&source == this || source.m_NodeSchema.size() != m_NodeSchema.size() ||
        source.m_LinkSchema.size() != m_LinkSchema.size() || !source.m_ExtentValid ||
        source.m_Nodes.empty() || !Meets(rect, source.m_Extent))
        return;
    // Where the rectangle meets what this network already holds, elements found here are not copied
    // again.
    const bool checkDuplicates = m_ExtentValid && !m_Nodes.empty() && Meets(rect, m_Extent);

    const auto copyNode = [this](const Node* original)
    {
        auto* copy = new Node(original->GetX(), original->GetY());
        copy->m_Properties = original->GetProperties();
        AddNode(copy);
        return copy;
    };

    for (const Node* node : source.m_Nodes)
    {
        if (!Inside(rect, node->GetX(), node->GetY()))
            continue;
        if (checkDuplicates && FindNode(node->GetX(), node->GetY()) != nullptr)
            continue;
        copyNode(node);
    }

    for (const Link* link : source.m_Links)
    {
        const Node* end1 = link->GetNode1();
        const Node* end2 = link->GetNode2();
        if (end1 == nullptr || end2 == nullptr || !LinkMeets(rect, link))
            continue;
        Node* node1 = FindNode(end1->GetX(), end1->GetY());
        if (node1 == nullptr)
            node1 = copyNode(end1);
        Node* node2 = FindNode(end2->GetX(), end2->GetY());
        if (node2 == nullptr)
            node2 = copyNode(end2);
        if (checkDuplicates && FindLink(node1, node2) != nullptr)
            continue;
        auto* copy = new Link();
        copy->m_Properties = link->GetProperties();
        AddLink(copy);
        copy->ConnectNode1(node1);
        copy->ConnectNode2(node2);
    }
}

namespace
{
using AdjacencyEntry = HxNetwork2::OutAdjacency::Entry;
constexpr std::uint32_t NoEnd = HxNetwork2::OutAdjacency::NoEnd;

/// An empty heap over the nodes of the adjacency, borrowed from it for one search and given back,
/// emptied, at its end: the heap's table of positions has an entry per node, which a fresh heap
/// writes in full, page by page, in every search.
class ScratchHeap
{
public:
    ScratchHeap(const HxNetwork2::OutAdjacency& adjacency, std::size_t count) : m_Adjacency(adjacency)
    {
        {
            std::lock_guard<std::mutex> guard(adjacency.scratchMutex);
            if (!adjacency.heaps.empty())
            {
                m_Heap = std::move(adjacency.heaps.back());
                adjacency.heaps.pop_back();
            }
        }
        if (m_Heap == nullptr)
            m_Heap.reset(new HxIndexedMinHeap(count));
    }
    ScratchHeap(const ScratchHeap&) = delete;
    ScratchHeap& operator=(const ScratchHeap&) = delete;
    ~ScratchHeap()
    {
        try
        {
            m_Heap->Clear();
            std::lock_guard<std::mutex> guard(m_Adjacency.scratchMutex);
            m_Adjacency.heaps.push_back(std::move(m_Heap));
        }
        catch (...)
        {
            // Not kept for the next search: it is freed with m_Heap.
        }
    }
    HxIndexedMinHeap& Get() const { return *m_Heap; }

private:
    const HxNetwork2::OutAdjacency& m_Adjacency;
    std::unique_ptr<HxIndexedMinHeap> m_Heap;
};

/// Dijkstra's search as `GetShortestPath` describes it, over the network's out-link arrays, so that a
/// settled node's links are read without visiting the node and end node objects. `costs.Cost(e,
/// entry)` gives the cost of adjacency entry e; `costs.Settling(u)` comes before the costs of node u's
/// entries are asked for, `costs.Upcoming(w)` when w has become the next node to settle, and
/// `costs.Queued(from, to)` when a node whose entries are from .. to (not empty) was queued.
/// `byIndex`: links of other networks are not followed.
///
/// The search waits on memory rather than on arithmetic, since it settles the nodes in an order
/// scattered over the network: a queued node's entries are fetched as it is queued, and what the
/// costs of the next node to settle read is fetched one settling ahead.
template <bool byIndex, class Costs>
void Search(const HxNetwork2::OutAdjacency& adjacency, std::size_t count, unsigned long origin,
            int destinationCount, const std::vector<bool>& destinations, const bool* excluded,
            double* distances, long* predecessors, Costs& costs)
{
    std::fill(distances, distances + count, HxUnreachedDistance);
    distances[origin] = 0.0;
    predecessors[origin] = -1;

    const std::size_t* const first = adjacency.first.data();
    const AdjacencyEntry* const entries = adjacency.entries.data();
    const ScratchHeap scratchHeap(adjacency, count);
    HxIndexedMinHeap& heap = scratchHeap.Get();
    heap.Insert(static_cast<long>(origin), 0.0);
    int remaining = destinationCount;
    while (!heap.IsEmpty() && remaining > 0)
    {
        // The heap keeps each queued node's distance as its key.
        const double settledDistance = heap.GetMinKey();
        const long settled = heap.RemoveMin();
        const auto u = static_cast<std::size_t>(settled);
        if (u < destinations.size() && destinations[u])
            --remaining;
        if (!heap.IsEmpty())
            costs.Upcoming(static_cast<std::size_t>(heap.GetMin()));
        costs.Settling(u);
        for (std::size_t e = first[u], end = first[u + 1]; e < end; ++e)
        {
            const AdjacencyEntry& entry = entries[e];
            if (entry.end == NoEnd || (byIndex && entry.linkIndex == NoEnd))
                continue;
            const std::size_t v = entry.end;
            if (excluded != nullptr && excluded[v])
                continue;
            const double distance = settledDistance + costs.Cost(e, entry);
            if (!(distance < distances[v]))
                continue;
            distances[v] = distance;
            predecessors[v] = settled;
            // Keyed in place while queued; a node that left the heap is only reached again by a
            // negative cost, and is queued again rather than corrupting the heap.
            if (heap.Contains(static_cast<long>(v)))
                heap.DecreaseKey(static_cast<long>(v), distance);
            else
            {
                heap.Insert(static_cast<long>(v), distance);
                const std::size_t from = first[v];
                const std::size_t to = first[v + 1];
                if (from < to)
                {
                    __builtin_prefetch(entries + from);
                    __builtin_prefetch(entries + to - 1);
                    costs.Queued(from, to);
                }
            }
        }
    }
}

/// Costs given by link index.
class CostsByIndex
{
public:
    CostsByIndex(const HxNetwork2::OutAdjacency& adjacency, const double* linkCosts)
        : m_First(adjacency.first.data()), m_Entries(adjacency.entries.data()), m_LinkCosts(linkCosts)
    {
    }
    void Upcoming(std::size_t w) const
    {
        for (std::size_t e = m_First[w], end = m_First[w + 1]; e < end; ++e)
            if (m_Entries[e].linkIndex != NoEnd)
                __builtin_prefetch(m_LinkCosts + m_Entries[e].linkIndex);
    }
    void Queued(std::size_t, std::size_t) const {}
    void Settling(std::size_t) const {}
    double Cost(std::size_t, const AdjacencyEntry& entry) const { return m_LinkCosts[entry.linkIndex]; }

private:
    const std::size_t* m_First;
    const AdjacencyEntry* m_Entries;
    const double* m_LinkCosts;
};

/// An array of one double per adjacency entry, borrowed from the adjacency for one search and given
/// back at its end.
class ScratchCosts
{
public:
    explicit ScratchCosts(const HxNetwork2::OutAdjacency& adjacency) : m_Adjacency(adjacency)
    {
        {
            std::lock_guard<std::mutex> guard(adjacency.scratchMutex);
            if (!adjacency.scratch.empty())
            {
                m_Costs = std::move(adjacency.scratch.back());
                adjacency.scratch.pop_back();
            }
        }
        if (m_Costs == nullptr)
            m_Costs.reset(new double[std::max<std::size_t>(adjacency.entries.size(), 1)]);
    }
    ScratchCosts(const ScratchCosts&) = delete;
    ScratchCosts& operator=(const ScratchCosts&) = delete;
    ~ScratchCosts()
    {
        try
        {
            std::lock_guard<std::mutex> guard(m_Adjacency.scratchMutex);
            m_Adjacency.scratch.push_back(std::move(m_Costs));
        }
        catch (...)
        {
            // Not kept for the next search: it is freed with m_Costs.
        }
    }
    double* Get() const { return m_Costs.get(); }

private:
    const HxNetwork2::OutAdjacency& m_Adjacency;
    std::unique_ptr<double[]> m_Costs;
};

/// Costs from the caller's function, asked once per adjacency entry that the search may follow and
/// kept by entry. Asked node by node as they are settled, the function reads the link objects in the
/// scattered order of the search; asked for every entry in array order, it reads them about in the
/// order they were made, which takes about half the time. So a search that settles every node it
/// reaches asks for all at its start, and any other search switches to asking for all once it has
/// asked for an eighth of them node by node; a search that stops early asks only for the links of
/// the nodes it settled.
class CostsByFunction
{
public:
    CostsByFunction(const HxNetwork2::OutAdjacency& adjacency, const bool* excluded,
                    const std::function<double(const HxNetwork2::HxNetworkLink*)>& linkCost, bool everyNode)
        : m_First(adjacency.first.data()), m_Entries(adjacency.entries.data()), m_Excluded(excluded),
          m_LinkCost(linkCost), m_Scratch(adjacency), m_Costs(m_Scratch.Get()),
          m_NodeCount(adjacency.first.size() - 1), m_NodeByNodeLimit(adjacency.entries.size() / 8)
    {
        if (everyNode)
            AskAll();
        else
            m_Asked.assign(m_NodeCount, 0);
    }
    /// The entries from .. to (not empty) of a node that was queued.
    void Queued(std::size_t from, std::size_t to) const
    {
        if (m_AllAsked)
        {
            __builtin_prefetch(m_Costs + from);
            __builtin_prefetch(m_Costs + to - 1);
        }
    }
    void Upcoming(std::size_t w) const
    {
        if (!m_AllAsked)
            for (std::size_t e = m_First[w], end = m_First[w + 1]; e < end; ++e)
                FetchLink(m_Entries[e].link);
    }
    void Settling(std::size_t u)
    {
        if (m_AllAsked || m_Asked[u])
            return;
        m_Asked[u] = 1;
        Ask(m_First[u], m_First[u + 1]);
        m_AskedNodeByNode += m_First[u + 1] - m_First[u];
        if (m_AskedNodeByNode > m_NodeByNodeLimit)
            AskAll();
    }
    double Cost(std::size_t e, const AdjacencyEntry&) const { return m_Costs[e]; }

private:
    /// Starts loading the link object, every cache line it spans: links lie wherever the allocator
    /// put them, so one may span a line more than its size fills.
    static void FetchLink(const HxNetwork2::HxNetworkLink* link)
    {
        const char* const begin = reinterpret_cast<const char*>(link);
        for (std::size_t offset = 0; offset < sizeof(HxNetwork2::HxNetworkLink); offset += 64)
            __builtin_prefetch(begin + offset);
        __builtin_prefetch(begin + sizeof(HxNetwork2::HxNetworkLink) - 1);
    }
    void Ask(std::size_t from, std::size_t to)
    {
        for (std::size_t e = from; e < to; ++e)
        {
            const AdjacencyEntry& entry = m_Entries[e];
            if (entry.end != NoEnd && (m_Excluded == nullptr || !m_Excluded[entry.end]))
                m_Costs[e] = m_LinkCost(entry.link);
        }
    }
    void AskAll()
    {
        // The link objects are fetched a few entries ahead of the calls.
        constexpr std::size_t ahead = 16;
        const std::size_t total = m_First[m_NodeCount];
        for (std::size_t e = 0; e < std::min(ahead, total); ++e)
            FetchLink(m_Entries[e].link);
        for (std::size_t n = 0; n < m_NodeCount; ++n)
        {
            const std::size_t from = m_First[n];
            const std::size_t to = m_First[n + 1];
            for (std::size_t e = from; e < to; ++e)
                if (e + ahead < total)
                    FetchLink(m_Entries[e + ahead].link);
            if (m_Asked.empty() || !m_Asked[n])
                Ask(from, to);
        }
        m_AllAsked = true;
    }

    const std::size_t* m_First;
    const AdjacencyEntry* m_Entries;
    const bool* m_Excluded;
    const std::function<double(const HxNetwork2::HxNetworkLink*)>& m_LinkCost;
    ScratchCosts m_Scratch;
    double* m_Costs; // by adjacency entry; set for the entries asked for
    std::size_t m_NodeCount;
    std::vector<unsigned char> m_Asked; // per node, while not all are asked for
    bool m_AllAsked = false;
    std::size_t m_AskedNodeByNode = 0;
    std::size_t m_NodeByNodeLimit;
};
} // namespace

bool GetShortestPath(const HxNetwork2& network, unsigned long origin, int destinationCount,
                     const std::vector<bool>& destinations, const bool* excluded, double* distances,
                     long* predecessors,
                     const std::function<double(const HxNetwork2::HxNetworkLink*)>& linkCost)
{
    const std::size_t count = network.GetNodeCount();
    if (count == 0)
        return true;
    const std::shared_ptr<const HxNetwork2::OutAdjacency> adjacency = network.GetOutAdjacency();
    // Asking to settle at least as many destinations as there are nodes settles every node reached.
    const bool everyNode = destinationCount > 0 && static_cast<std::size_t>(destinationCount) >= count;
    CostsByFunction costs(*adjacency, excluded, linkCost, everyNode);
    Search<false>(*adjacency, count, origin, destinationCount, destinations, excluded, distances,
                  predecessors, costs);
    return true;
}

bool GetShortestPath(const HxNetwork2& network, unsigned long origin, int destinationCount,
                     const std::vector<bool>& destinations, const bool* excluded, double* distances,
                     long* predecessors, const std::vector<double>& linkCosts)
{
    const std::size_t count = network.GetNodeCount();
    if (count == 0)
        return true;
    if (linkCosts.size() < network.GetLinkCount())
        throw std::invalid_argument("GetShortestPath: fewer link costs than links");
    const std::shared_ptr<const HxNetwork2::OutAdjacency> adjacency = network.GetOutAdjacency();
    CostsByIndex costs(*adjacency, linkCosts.data());
    Search<true>(*adjacency, count, origin, destinationCount, destinations, excluded, distances, predecessors,
                 costs);
    return true;
}
