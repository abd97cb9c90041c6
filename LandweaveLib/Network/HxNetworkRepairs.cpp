/*
 * Repairs a node-link network in place: it merges loose ends and close nodes, turns pass-through
 * nodes into waypoints, and deletes parts that are cut off or lead nowhere. Each public function
 * wraps the caller's optional protection flags in a Protection object and sends its deletions
 * through it, so the flags stay lined up with the node and link indices. The main loops run from
 * the last index down, because a deletion shifts only the entries above it. Protected nodes are
 * neither deleted nor moved, and the result is the number of nodes removed.
 */
#include "LandweaveLib/HxNetworkRepairs.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <deque>
#include <string>

using Node = HxNetwork2::HxNetworkNode;
using Link = HxNetwork2::HxNetworkLink;

namespace
{

/// The caller's protection vectors for the duration of one call, kept aligned with the network.
class Protection
{
public:
    Protection(const HxNetwork2& network, std::vector<bool>* nodes, std::vector<bool>* links)
        : m_Nodes(nodes != nullptr ? nodes : &m_OwnNodes), m_Links(links)
    {
        // A vector of the wrong length is fitted to the network: missing entries become
        // unprotected and surplus ones are cut off. This changes the caller's own vector.
        if (m_Nodes->size() != network.GetNodeCount())
            m_Nodes->resize(network.GetNodeCount(), false);
        if (m_Links == nullptr)
            return;
        if (m_Links->size() != network.GetLinkCount())
            m_Links->resize(network.GetLinkCount(), false);
        // Protecting a link protects both its end nodes as well. The loops can therefore test the
        // node alone: a node that is still unprotected has no protected link attached.
        for (const Link* link : network.links)
        {
            if (!(*m_Links)[static_cast<std::size_t>(link->GetIndex())])
                continue;
            if (link->GetNode1() != nullptr)
                (*m_Nodes)[static_cast<std::size_t>(link->GetNode1()->GetIndex())] = true;
            if (link->GetNode2() != nullptr)
                (*m_Nodes)[static_cast<std::size_t>(link->GetNode2()->GetIndex())] = true;
        }
    }

    bool IsNodeProtected(long index) const { return (*m_Nodes)[static_cast<std::size_t>(index)]; }
    bool IsLinkProtected(long index) const
    {
        // Without a link vector no link counts as protected.
        return m_Links != nullptr && (*m_Links)[static_cast<std::size_t>(index)];
    }
    const std::vector<bool>& Nodes() const { return *m_Nodes; }

    void DeleteNode(HxNetwork2& network, Node* node)
    {
        // The flag goes first, because the index has to be read while the node still belongs to
        // the network.
        m_Nodes->erase(m_Nodes->begin() + node->GetIndex());
        network.DeleteNode(node);
    }
    void DeleteLink(HxNetwork2& network, Link* link)
    {
        if (m_Links != nullptr)
            m_Links->erase(m_Links->begin() + link->GetIndex());
        network.DeleteLink(link);
    }
    // Must follow each link appended to the network. The new flag goes at the back, where the new
    // link is, and starts out unprotected.
    void LinkAdded()
    {
        if (m_Links != nullptr)
            m_Links->push_back(false);
    }

    /// Deletes the node's in-links, then its out-links (each from the last to the first), then the node.
    void DeleteNodeWithLinks(HxNetwork2& network, Node* node)
    {
        // Each pass relies on the deletion taking the link out of the node's list. The list is
        // read afresh every time, so no iterator outlives a change.
        while (!node->InLinks().empty())
            DeleteLink(network, node->InLinks().back());
        while (!node->OutLinks().empty())
            DeleteLink(network, node->OutLinks().back());
        DeleteNode(network, node);
    }

private:
    // Stands in when the caller passes no node vector. m_Nodes then points into this object, so a
    // copy of it would still refer to the original's flags.
    std::vector<bool> m_OwnNodes;
    std::vector<bool>* m_Nodes;
    std::vector<bool>* m_Links;
};

std::size_t Degree(const Node* node)
{
    return node->InLinks().size() + node->OutLinks().size();
}

// Stays squared to save the root, so callers compare it with squared limits.
double SquaredDistance(const Node* a, const Node* b)
{
    const double dx = a->GetX() - b->GetX();
    const double dy = a->GetY() - b->GetY();
    return dx * dx + dy * dy;
}

/// The "AccType" value truncated toward zero; kept as a double so that no value is out of range.
double AccType(const Link* link, unsigned field)
{
    // For example 2.9 becomes 2 and -1.7 becomes -1.
    return std::trunc(link->GetProperty(field).GetDoubleValue());
}

/// One in-link and one out-link forming a road out to the node and back.
bool IsRoadOutAndBack(const Node* node)
{
    return node->InLinks().size() == 1 && node->OutLinks().size() == 1 &&
           node->InLinks()[0]->GetNode1() == node->OutLinks()[0]->GetNode2();
}

// Tests type a against the two types of a dongle, h and w. With tolerance a difference of 1 still
// passes: a = 5 fits h = 4, but not h = w = 3.
bool AcceptsAccType(double a, double h, double w, bool tolerance)
{
    if (tolerance)
        return std::fabs(a - h) <= 1.0 || std::fabs(a - w) <= 1.0;
    return a == h || a == w;
}

// One fitting link in either direction is enough. A node without links never matches.
bool HasMatchingAccType(const Node* node, unsigned field, double h, double w, bool tolerance)
{
    for (auto it = node->InLinks().rbegin(); it != node->InLinks().rend(); ++it)
    {
        if (AcceptsAccType(AccType(*it, field), h, w, tolerance))
            return true;
    }
    for (auto it = node->OutLinks().rbegin(); it != node->OutLinks().rend(); ++it)
    {
        if (AcceptsAccType(AccType(*it, field), h, w, tolerance))
            return true;
    }
    return false;
}

// Turns the link round without changing its course: the ends are swapped and the waypoints put in
// reverse order. Both ends are read first, since the first reconnect overwrites one of them.
void Reverse(Link* link)
{
    Node* node1 = link->GetNode1();
    Node* node2 = link->GetNode2();
    link->ConnectNode1(node2);
    link->ConnectNode2(node1);
    std::vector<HxWorldPoint> wayPoints(link->GetWayPoints().rbegin(), link->GetWayPoints().rend());
    link->SetWayPoints(wayPoints);
}

bool EqualValues(const HxProperty& a, const HxProperty& b)
{
    if (a.IsNumeric() && b.IsNumeric())
        return a.GetDoubleValue() == b.GetDoubleValue();
    if (!a.IsNumeric() && !b.IsNumeric())
        return a.GetStringValue() == b.GetStringValue();
    // A number never equals a text, so 5 and the text "5" count as different.
    return false;
}

// An empty field list always agrees, which is how a missing list imposes no condition.
bool FieldsAgree(const Link* a, const Link* b, const std::vector<unsigned>& fields)
{
    for (unsigned field : fields)
    {
        if (!EqualValues(a->GetProperty(field), b->GetProperty(field)))
            return false;
    }
    return true;
}

/// Joins A (X to N) and B (N to Y) into a new link from X to Y appended to the network, then deletes
/// A and B.
void JoinPair(HxNetwork2& network, Protection& protection, const Node* node, Link* a, Link* b,
              const std::vector<unsigned>& mustAgree, const std::vector<unsigned>& combine)
{
    Link* joined = new Link(a->GetNode1(), b->GetNode2(), network);
    // Has to come before the deletions below, which erase flags by link index.
    protection.LinkAdded();

    std::vector<HxWorldPoint> wayPoints(a->GetWayPoints());
    // The node's position becomes a waypoint between those of A and B, so the joined link keeps
    // the bend at N.
    wayPoints.emplace_back(node->GetX(), node->GetY());
    wayPoints.insert(wayPoints.end(), b->GetWayPoints().begin(), b->GetWayPoints().end());
    joined->SetWayPoints(wayPoints);

    // The caller has already checked that A and B agree in these fields, so A's value serves for
    // both.
    for (unsigned field : mustAgree)
        joined->SetProperty(field, a->GetProperty(field));
    for (unsigned field : combine)
    {
        const HxProperty& valueA = a->GetProperty(field);
        const HxProperty& valueB = b->GetProperty(field);
        // One numeric value is enough to add the two, for example 120 and 80 give 200. Only two
        // texts are joined as text.
        if (valueA.IsNumeric() || valueB.IsNumeric())
        {
            joined->SetProperty(field, HxProperty(valueA.GetDoubleValue() + valueB.GetDoubleValue()));
            continue;
        }
        const std::string textA = valueA.GetStringValue();
        const std::string textB = valueB.GetStringValue();
        std::string text = textA;
        // Equal texts are kept once, "Main" and "Side" give "Main; Side", and an empty text adds
        // no separator.
        if (textA != textB)
        {
            if (!textA.empty() && !textB.empty())
                text += "; ";
            text += textB;
        }
        // A text that reads as a number becomes one while parse-text-as-number is on.
        joined->SetProperty(field, HxProperty());
        joined->SetPropertyValue(field, text);
    }

    // A and B go last, because their ends, waypoints and properties are read up to this point.
    protection.DeleteLink(network, a);
    protection.DeleteLink(network, b);
}

} // namespace

long MapDonglesOnNearbyNodes(HxNetwork2& network, bool twoWayDongles, double searchDistance,
                             bool accTypeTolerance, double freeDistance, bool deleteIsolatedNodes,
                             std::vector<bool>* protectedNodes, std::vector<bool>* protectedLinks)
{
    // Written as a negation so that a NaN search distance is turned away too.
    if (!(searchDistance > 0.0) || freeDistance < 0.0)
        return 0;
    const int accField = network.GetLinkPropertyFieldIndex("AccType");
    if (accField < 0)
        return 0;
    const unsigned acc = static_cast<unsigned>(accField);
    Protection protection(network, protectedNodes, protectedLinks);
    const double freeSquared = freeDistance * freeDistance;

    long count = 0;
    for (long n = static_cast<long>(network.GetNodeCount()) - 1; n >= 0; --n)
    {
        if (protection.IsNodeProtected(n))
            continue;
        Node* node = network.GetNode(n);
        const std::size_t degree = Degree(node);
        // With twoWayDongles on, a node whose single in-link and single out-link share their other
        // end counts as a loose end, although its degree is 2.
        const bool twoWay = twoWayDongles && IsRoadOutAndBack(node);
        if (degree == 1 || twoWay)
        {
            // In the two-way case this is the in-link and the partner is the out-link. The
            // reconnecting below depends on that.
            Link* dongle = node->InLinks().size() == 1 ? node->InLinks()[0] : node->OutLinks()[0];
            Link* partner = twoWay ? node->OutLinks()[0] : nullptr;
            const double h = AccType(dongle, acc);
            // A one-way dongle has a single type, so both comparison values are the same.
            const double w = partner != nullptr ? AccType(partner, acc) : h;
            const Node* far = dongle->GetNode2() == node ? dongle->GetNode1() : dongle->GetNode2();

            Node* best = nullptr;
            double bestSquared = searchDistance * searchDistance;
            for (long m = static_cast<long>(network.GetNodeCount()) - 1; m >= 0; --m)
            {
                Node* candidate = network.GetNode(m);
                // The far end is left out because attaching the dongle there would turn it into a
                // self-loop. Nodes without links offer nothing to connect to.
                if (candidate == node || candidate == far || Degree(candidate) == 0)
                    continue;
                const double t = SquaredDistance(candidate, node);
                // Picks the nearest acceptable node. Below freeDistance the type does not matter.
                // With freeDistance 5 and searchDistance 20, a node at distance 4 passes at once
                // (16 < 25), while one at 12 (144 < 400) also needs a matching type. The
                // comparison is strict, so a node exactly at searchDistance is refused and the
                // higher index wins a tie.
                if (t < bestSquared &&
                    (t < freeSquared || HasMatchingAccType(candidate, acc, h, w, accTypeTolerance)))
                {
                    best = candidate;
                    bestSquared = t;
                }
            }
            if (best == nullptr)
                continue;

            // Decides whether the target is a loose end itself. For a two-way end both directions
            // must also carry the same type.
            bool bestIsDongle = Degree(best) == 1;
            if (!bestIsDongle && twoWayDongles && IsRoadOutAndBack(best))
                bestIsDongle = best->InLinks()[0]->GetProperty(acc).GetDoubleValue() ==
                               best->OutLinks()[0]->GetProperty(acc).GetDoubleValue();
            // Two loose ends meet half-way; a protected node is not moved.
            if (bestIsDongle && !protection.IsNodeProtected(best->GetIndex()))
                network.SetCoords(best, (best->GetX() + node->GetX()) / 2.0,
                                  (best->GetY() + node->GetY()) / 2.0);
            // Re-attaches whichever end touched the node; the far end stays as it was.
            if (dongle->GetNode2() == node)
                dongle->ConnectNode2(best);
            else
                dongle->ConnectNode1(best);
            if (partner != nullptr)
                partner->ConnectNode1(best);
            // By now the node's links hang on the target, so only the bare node is removed.
            protection.DeleteNode(network, node);
            ++count;
        }
        else if (degree == 0 && deleteIsolatedNodes)
        {
            protection.DeleteNode(network, node);
            ++count;
        }
    }
    return count;
}

// Merges each unprotected node that has links into the nearest other linked node within
// searchDistance, whatever its type or number of links. The node's neighbours are candidates too,
// so a link between the two merged nodes ends up as a self-loop.
long MapNearbyNodes(HxNetwork2& network, double searchDistance, bool deleteIsolatedNodes,
                    std::vector<bool>* protectedNodes, std::vector<bool>* protectedLinks)
{
    if (!(searchDistance > 0.0))
        return 0;
    Protection protection(network, protectedNodes, protectedLinks);

    long count = 0;
    for (long n = static_cast<long>(network.GetNodeCount()) - 1; n >= 0; --n)
    {
        if (protection.IsNodeProtected(n))
            continue;
        Node* node = network.GetNode(n);
        const std::size_t degree = Degree(node);
        if (degree > 0)
        {
            Node* best = nullptr;
            double bestSquared = searchDistance * searchDistance;
            for (long m = static_cast<long>(network.GetNodeCount()) - 1; m >= 0; --m)
            {
                Node* candidate = network.GetNode(m);
                if (candidate == node || Degree(candidate) == 0)
                    continue;
                const double t = SquaredDistance(candidate, node);
                // Strict, so of two equally distant nodes the one with the higher index is kept.
                if (t < bestSquared)
                {
                    best = candidate;
                    bestSquared = t;
                }
            }
            if (best == nullptr)
                continue;
            if (!protection.IsNodeProtected(best->GetIndex()))
            {
                // The merged position is an average weighted by link count, so a busy junction
                // moves less. A target at x = 0 with 3 links and a node at x = 4 with 1 link meet
                // at x = 1. The weights are taken before the links move, and both are above zero.
                const double d = static_cast<double>(degree);
                const double g = static_cast<double>(Degree(best));
                network.SetCoords(best, (best->GetX() * g + node->GetX() * d) / (g + d),
                                  (best->GetY() * g + node->GetY() * d) / (g + d));
            }
            // Copies: re-attaching a link takes it out of the node's lists.
            const std::vector<Link*> inLinks(node->InLinks());
            const std::vector<Link*> outLinks(node->OutLinks());
            for (Link* link : inLinks)
                link->ConnectNode2(best);
            for (Link* link : outLinks)
                link->ConnectNode1(best);
            protection.DeleteNode(network, node);
            ++count;
        }
        else if (deleteIsolatedNodes)
        {
            protection.DeleteNode(network, node);
            ++count;
        }
    }
    return count;
}

// Removes nodes that a road merely passes through and joins the links on either side. With
// twoWayPairs directions are respected and a node needs one in-link and one out-link, or two of
// each. Otherwise two links in any direction are enough, and links may be turned round to fit.
long ConvertUnneededNodesToWaypoints(HxNetwork2& network, bool twoWayPairs,
                                     const std::vector<unsigned>* mustAgree,
                                     const std::vector<unsigned>* combine, std::vector<bool>* protectedNodes,
                                     std::vector<bool>* protectedLinks)
{
    static const std::vector<unsigned> none;
    const std::vector<unsigned>& agreeFields = mustAgree != nullptr ? *mustAgree : none;
    const std::vector<unsigned>& combineFields = combine != nullptr ? *combine : none;
    Protection protection(network, protectedNodes, protectedLinks);

    long count = 0;
    for (long n = static_cast<long>(network.GetNodeCount()) - 1; n >= 0; --n)
    {
        if (protection.IsNodeProtected(n))
            continue;
        Node* node = network.GetNode(n);
        const std::vector<Link*> in(node->InLinks());
        const std::vector<Link*> out(node->OutLinks());
        Link* a1 = nullptr;
        Link* b1 = nullptr;
        Link* a2 = nullptr;
        Link* b2 = nullptr;

        if (twoWayPairs)
        {
            if (in.size() != out.size())
                continue;
            if (in.size() == 1)
            {
                a1 = in[0];
                b1 = out[0];
                // A self-loop at the node has no other end to join to.
                if (a1->GetNode1() == node || b1->GetNode2() == node)
                    continue;
            }
            else if (in.size() == 2)
            {
                const Node* p = in[0]->GetNode1();
                const Node* q = in[1]->GetNode1();
                const Node* r = out[0]->GetNode2();
                const Node* s = out[1]->GetNode2();
                if (p == node || q == node || r == node || s == node)
                    continue;
                // The two sources and the two targets must be the same nodes, so that the links
                // form one road with both directions.
                if ((p != r && p != s) || (q != r && q != s) || (r != p && r != q) || (s != p && s != q))
                    continue;
                a1 = in[0];
                // Each in-link is paired with the out-link that does not lead back to its source.
                // With in-links from 7 and 9 and out-links to 9 and 7, the first pair runs 7 to 9
                // and the second 9 to 7.
                b1 = r == p ? out[1] : out[0];
                a2 = in[1];
                b2 = b1 == out[0] ? out[1] : out[0];
            }
            else
            {
                continue;
            }
        }
        else
        {
            if (in.size() + out.size() != 2)
                continue;
            // Covers one in-link and one out-link, two in-links, or two out-links. The turns below
            // then make a1 end at the node and b1 start there.
            a1 = !in.empty() ? in[0] : out[0];
            b1 = in.size() == 2 ? in[1] : out.back();
            if (a1->GetNode1() == node && a1->GetNode2() != node)
                Reverse(a1);
            if (b1->GetNode2() == node && b1->GetNode1() != node)
                Reverse(b1);
            // After the turns only a self-loop can still fail this test.
            if (a1->GetNode1() == node || b1->GetNode2() == node)
                continue;
        }

        // Both pairs are checked before either is joined, so a node is never left with one
        // direction converted.
        if (!FieldsAgree(a1, b1, agreeFields) || (a2 != nullptr && !FieldsAgree(a2, b2, agreeFields)))
            continue;

        JoinPair(network, protection, node, a1, b1, agreeFields, combineFields);
        if (a2 != nullptr)
            JoinPair(network, protection, node, a2, b2, agreeFields, combineFields);
        protection.DeleteNode(network, node);
        ++count;
    }
    return count;
}

// Keeps what is connected to a protected node and deletes the rest. If no node is protected, every
// node is deleted. Links removed here are not part of the result.
long RemoveUnconnectedElements(HxNetwork2& network, bool removeSelfLoops, std::vector<bool>* protectedNodes,
                               std::vector<bool>* protectedLinks)
{
    const long before = static_cast<long>(network.GetNodeCount());
    Protection protection(network, protectedNodes, protectedLinks);

    for (long l = static_cast<long>(network.GetLinkCount()) - 1; l >= 0; --l)
    {
        if (protection.IsLinkProtected(l))
            continue;
        Link* link = network.GetLink(l);
        // A link with a missing end cannot connect anything. Such links go first, so the search
        // below meets only protected ones.
        if (link->GetNode1() == nullptr || link->GetNode2() == nullptr ||
            (removeSelfLoops && link->GetNode1() == link->GetNode2()))
            protection.DeleteLink(network, link);
    }

    // Starts as a copy of the node flags, so the protected nodes are the seeds of a breadth-first
    // search.
    std::vector<bool> reached(protection.Nodes());
    std::deque<const Node*> queue;
    for (long n = 0; n < static_cast<long>(network.GetNodeCount()); ++n)
    {
        if (reached[static_cast<std::size_t>(n)])
            queue.push_back(network.GetNode(n));
    }
    auto reach = [&](const Node* node)
    {
        // Marking a node when it is queued keeps it from being queued twice, which also ends the
        // search on rings.
        if (node == nullptr || reached[static_cast<std::size_t>(node->GetIndex())])
            return;
        reached[static_cast<std::size_t>(node->GetIndex())] = true;
        queue.push_back(node);
    };
    while (!queue.empty())
    {
        const Node* node = queue.front();
        queue.pop_front();
        // Links are followed against their direction as well, so one-way links connect both ways.
        for (const Link* link : node->InLinks())
            reach(link->GetNode1());
        for (const Link* link : node->OutLinks())
            reach(link->GetNode2());
    }

    for (long n = static_cast<long>(network.GetNodeCount()) - 1; n >= 0; --n)
    {
        // reached is not shortened along with the network. Going downwards keeps it valid, because
        // the nodes still to be tested have not changed index. An unreached node has no link to a
        // reached one, so what is kept loses no links.
        if (!reached[static_cast<std::size_t>(n)])
            protection.DeleteNodeWithLinks(network, network.GetNode(n));
    }
    return before - static_cast<long>(network.GetNodeCount());
}

// Eats dead ends away node by node until a branching or protected node stops it. Isolated nodes go
// too, and a tree without protected nodes vanishes completely, while a ring of three or more nodes
// stays.
long RemoveDongles(HxNetwork2& network, std::vector<bool>* protectedNodes, std::vector<bool>* protectedLinks)
{
    const long before = static_cast<long>(network.GetNodeCount());
    Protection protection(network, protectedNodes, protectedLinks);

    for (long position = static_cast<long>(network.GetNodeCount()) - 1; position >= 0; --position)
    {
        if (protection.IsNodeProtected(position))
            continue;
        Node* node = network.GetNode(position);
        while (node != nullptr)
        {
            Node* neighbour = nullptr;
            bool branches = false;
            // Looks for a second distinct neighbour. Self-loops and further links to the same
            // neighbour do not count, so a road out and back is still a dead end.
            auto see = [&](Node* other)
            {
                if (other == nullptr || other == node || other == neighbour)
                    return;
                if (neighbour != nullptr)
                    branches = true;
                else
                    neighbour = other;
            };
            for (const Link* link : node->InLinks())
                see(link->GetNode1());
            for (const Link* link : node->OutLinks())
                see(link->GetNode2());
            if (branches)
                break;

            // Read beforehand, because the node cannot be asked once it is deleted.
            const long index = node->GetIndex();
            protection.DeleteNodeWithLinks(network, node);
            // Deleting a node below the position moves the nodes still to be visited down by one.
            if (index < position)
                --position;
            // Losing its link to the deleted node may have made the neighbour a dead end, so it is
            // examined next, even if the outer loop has already passed it.
            node = neighbour != nullptr && !protection.IsNodeProtected(neighbour->GetIndex()) ? neighbour
                                                                                              : nullptr;
        }
    }
    return before - static_cast<long>(network.GetNodeCount());
}
