/*
 * Checks by how much an operation raises a network's modification counter. One table pairs
 * operations with the rise expected from them, and each entry runs on a newly built fixture, so
 * entries cannot influence one another. The counter is read after the fixture is built and again
 * after the operation, and only the difference is compared. A second test builds a small network
 * from nothing and checks the absolute count instead.
 */
#include "LandweaveLib/HxNetwork2.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace HxNetworkCounterTests
{

using Node = HxNetwork2::HxNetworkNode;
using Link = HxNetwork2::HxNetworkLink;
using Group = HxNetwork2::HxNetworkGroup;

namespace
{
/// A small network to change: nodes a, b, c and d, links a→b (with a way point) and b→c, an unconnected
/// link u, a group, one field per kind, and a detached node and link.
struct Fixture
{
    Fixture()
    {
        // The lower-case names matter: the table later adds "N", "L" and "G" and expects a rise of
        // 0, so a name that differs only in case must be taken as the known field. Being the only
        // field of its kind, each has index 0, which the property cases use.
        network.AddNodeProperty("n", true, HxPropertyInfo::ENumeric, 0, 0);
        network.AddLinkProperty("l", true, HxPropertyInfo::EString, 0, 0);
        network.AddGroupProperty("g");
        a = new Node(0, 0, network);
        b = new Node(10, 0, network);
        c = new Node(10, 10, network);
        // Lies strictly inside the rectangle spanned by a, b and c, so moving it to (50, 50) can
        // only grow the extent. Moving b, which sits on a corner, is the case where the extent may
        // have to shrink.
        d = new Node(5, 5, network);
        ab = new Link(a, b, network);
        // Only this link gets a way point, so that ClearWayPoints can be tried with something to
        // remove (ab, rise 1) and with nothing to remove (bc, rise 0).
        ab->SetWayPoints({{5, -1}});
        bc = new Link(b, c, network);
        // Belongs to the network although both ends are null. Connecting it counts 1, whereas
        // moving an end of ab to another node counts 2: leaving the old node and entering the new
        // one.
        u = new Link(nullptr, nullptr, network);
        group = new Group(network);
        // Built without a network, so this node and the link below stay the fixture's own until a
        // case passes them to Release.
        detachedNode = new Node(1, 1);
        detachedLink = new Link();
    }
    ~Fixture()
    {
        // Runs before the network member is destroyed. An element handed over by Release is no
        // longer reachable here, because its member was set to null.
        HxNetwork2::DeleteUncontainedNode(detachedNode);
        HxNetwork2::DeleteUncontainedLink(detachedLink);
    }
    /// Hands a detached element over to the network, which then owns it.
    template <class Element> Element* Release(Element*& element)
    {
        Element* released = element;
        // Without this reset the destructor would free an element that the network already owns.
        element = nullptr;
        return released;
    }

    // Owns the elements that the pointers a to group refer to. A case may delete some of them, so
    // those pointers must not be used after the case has run.
    HxNetwork2 network;
    Node* a;
    Node* b;
    Node* c;
    Node* d;
    Link* ab;
    Link* bc;
    Link* u;
    Group* group;
    Node* detachedNode;
    Link* detachedLink;
};
} // namespace

TEST(HxNetwork2ModificationCounter, CountsEveryChangeOnceAndNothingElse)
{
    const struct
    {
        const char* operation;
        std::function<void(Fixture&)> run;
        // Expected rise of the counter. Sums such as 1 + 2 keep apart the steps that make up the
        // total.
        unsigned delta;
    } cases[] = {
        {"Clear", [](Fixture& f) { f.network.Clear(); }, 1},
        {"AddNode", [](Fixture& f) { f.network.AddNode(f.Release(f.detachedNode)); }, 1},
        {"AddLink", [](Fixture& f) { f.network.AddLink(f.Release(f.detachedLink)); }, 1},
        {"AddGroup", [](Fixture& f) { f.network.AddGroup(new Group()); }, 1},
        {"node constructor with network", [](Fixture& f) { new Node(2, 2, f.network); }, 1},
        {"link constructor with network (enter, two connects)",
         [](Fixture& f) { new Link(f.a, f.c, f.network); }, 3},
        {"AddNodeRecursive (node, two links, two nodes)",
         [](Fixture& f)
         {
             // The three nodes and two links are joined while still detached, which counts
             // nothing. The rise of 5 comes from their entering the network.
             auto* x = new Node(20, 20);
             new Link(new Node(21, 21), x);
             new Link(x, new Node(22, 22));
             f.network.AddNodeRecursive(x);
         },
         5},
        {"AddNodeRecursive (a link to a contained node)",
         [](Fixture& f)
         {
             // Node x and its link enter with AddNodeRecursive and give the 2. Node a is already
             // contained and is not counted again.
             auto* x = new Node(20, 20);
             new Link(x, f.a); // connecting to a contained node counts once
             f.network.AddNodeRecursive(x);
         },
         1 + 2},
        {"AddLinkRecursive (link and both ends)",
         [](Fixture& f)
         {
             // Both ends are connected before the link enters, so the connections add nothing and
             // the rise is one link plus two nodes.
             Link* link = f.Release(f.detachedLink);
             link->ConnectNode1(new Node(30, 30));
             link->ConnectNode2(new Node(31, 31));
             f.network.AddLinkRecursive(link);
         },
         3},
        {"DeleteNode with links", [](Fixture& f) { f.network.DeleteNode(f.b); }, 1},
        {"DeleteLink with both ends", [](Fixture& f) { f.network.DeleteLink(f.ab); }, 3},
        {"DeleteLink with one end",
         [](Fixture& f)
         {
             // Counts 1 and leaves ab without its first node. Deleting ab then counts 2, for
             // leaving b and for the removal itself, against 3 when both ends are set.
             f.network.DeleteNode(f.a);
             f.network.DeleteLink(f.ab);
         },
         1 + 2},
        {"DeleteLink unconnected", [](Fixture& f) { f.network.DeleteLink(f.u); }, 1},
        {"DeleteGroup", [](Fixture& f) { f.network.DeleteGroup(f.group); }, 1},
        {"AddNodeProperty new",
         [](Fixture& f) { f.network.AddNodeProperty("x", 1, HxPropertyInfo::EAuto, 0, 0); }, 1},
        {"AddNodeProperty known",
         [](Fixture& f) { f.network.AddNodeProperty("N", 1, HxPropertyInfo::EAuto, 0, 0); }, 0},
        {"AddLinkProperty new",
         [](Fixture& f) { f.network.AddLinkProperty("x", 1, HxPropertyInfo::EAuto, 0, 0); }, 1},
        {"AddLinkProperty known",
         [](Fixture& f) { f.network.AddLinkProperty("L", 1, HxPropertyInfo::EAuto, 0, 0); }, 0},
        {"AddGroupProperty new", [](Fixture& f) { f.network.AddGroupProperty("x"); }, 1},
        {"AddGroupProperty known", [](Fixture& f) { f.network.AddGroupProperty("G"); }, 0},
        {"AddNodeProperties new",
         [](Fixture& f) {
             // The list form counts once per call, not per name: two new names give 1. The next
             // case also gives 1 for a known name, where AddNodeProperty gives 0.
             f.network.AddNodeProperties(std::vector<std::string>{"x", "y"});
         },
         1},
        {"AddNodeProperties known",
         [](Fixture& f) { f.network.AddNodeProperties(std::vector<std::string>{"n"}); }, 1},
        {"AddLinkProperties info",
         [](Fixture& f) {
             // Names the existing field "l" but with a numeric kind instead of text, and still
             // counts as one change.
             f.network.AddLinkProperties(
                 std::vector<HxPropertyInfo>{{"l", HxPropertyInfo::ENumeric, true, 0, 0}});
         },
         1},
        {"AddGroupProperties known", [](Fixture& f) { f.network.AddGroupProperties({"g"}); }, 1},
        {"ConvertNodePropertyNumeric", [](Fixture& f) { f.network.ConvertNodePropertyNumeric(0, true); }, 1},
        {"ConvertLinkPropertyNumeric", [](Fixture& f) { f.network.ConvertLinkPropertyNumeric(0, true); }, 1},
        {"ConvertGroupPropertyNumeric", [](Fixture& f) { f.network.ConvertGroupPropertyNumeric(0, false); },
         1},
        {"HxNetwork2::SetCoords growing", [](Fixture& f) { f.network.SetCoords(f.d, 50, 50); }, 1},
        {"HxNetwork2::SetCoords recomputing", [](Fixture& f) { f.network.SetCoords(f.b, 1, 1); }, 1},
        {"SetProperties", [](Fixture& f) { f.a->SetProperties({HxProperty(1.0)}); }, 1},
        {"SetProperty", [](Fixture& f) { f.ab->SetProperty(0, HxProperty(std::string("x"))); }, 1},
        {"SetPropertyValue text", [](Fixture& f) { f.group->SetPropertyValue(0, std::string("x")); }, 1},
        {"SetPropertyValue number", [](Fixture& f) { f.a->SetPropertyValue(0, 2.0); }, 1},
        {"HxNetworkNode::SetCoords", [](Fixture& f) { f.a->SetCoords(3, 3); }, 1},
        {"AddOutLink", [](Fixture& f) { f.d->AddOutLink(f.u); }, 1},
        {"AddOutLink moving the link", [](Fixture& f) { f.d->AddOutLink(f.ab); }, 2},
        {"AddOutLink already there", [](Fixture& f) { f.a->AddOutLink(f.ab); }, 0},
        {"AddInLink", [](Fixture& f) { f.d->AddInLink(f.u); }, 1},
        {"RemoveOutLink", [](Fixture& f) { f.a->RemoveOutLink(f.ab); }, 1},
        {"RemoveInLink", [](Fixture& f) { f.b->RemoveInLink(f.ab); }, 1},
        {"ConnectNode1 unconnected", [](Fixture& f) { f.u->ConnectNode1(f.c); }, 1},
        {"ConnectNode1 reconnecting", [](Fixture& f) { f.ab->ConnectNode1(f.d); }, 2},
        {"ConnectNode2 to null", [](Fixture& f) { f.ab->ConnectNode2(nullptr); }, 1},
        {"ConnectNode2 same node", [](Fixture& f) { f.ab->ConnectNode2(f.b); }, 0},
        {"SetWayPoints",
         [](Fixture& f) {
             f.bc->SetWayPoints({{11, 5}});
         },
         1},
        {"ClearWayPoints with points", [](Fixture& f) { f.ab->ClearWayPoints(); }, 1},
        {"ClearWayPoints without points", [](Fixture& f) { f.bc->ClearWayPoints(); }, 0},
        {"node assignment", [](Fixture& f) { *f.a = *f.d; }, 1},
        {"link assignment", [](Fixture& f) { *f.bc = *f.ab; }, 1},
        {"group assignment",
         [](Fixture& f)
         {
             // In no network, so it has to be freed by hand below. Adding a to it is mere
             // membership and counts nothing, which leaves the assignment as the single change.
             auto* other = new Group();
             other->AddElement(f.a);
             *f.group = *other;
             HxNetwork2::DeleteUncontainedGroup(other);
         },
         1},
        {"self-assignment", [](Fixture& f) { *f.a = *f.a; }, 0},
        {"CopyCutout counts its additions (2 nodes, 1 link entered and connected)",
         [](Fixture& f)
         {
             HxNetwork2 other;
             // CopyCutout copies nothing when the numbers of node or link fields differ, so the
             // source needs one of each like the fixture. Building the source moves only its own
             // counter.
             other.AddNodeProperty("n", true, HxPropertyInfo::ENumeric, 0, 0);
             other.AddLinkProperty("l", true, HxPropertyInfo::EString, 0, 0);
             new Link(new Node(100, 100, other), new Node(101, 101, other), other);
             // The rectangle encloses both source nodes and lies well away from the fixture's
             // nodes. The rise is 2 for the nodes and 3 for the link, which enters and is
             // connected twice.
             f.network.CopyCutout(other, HxWorldRect(99, 102, 102, 99));
         },
         2 + 3},
        // Changes of detached elements are no changes of any network.
        {"detached SetProperties", [](Fixture& f) { f.detachedNode->SetProperties({HxProperty(1.0)}); }, 0},
        {"detached SetCoords", [](Fixture& f) { f.detachedNode->SetCoords(9, 9); }, 0},
        {"detached node takes a link", [](Fixture& f) { f.detachedNode->AddOutLink(f.detachedLink); }, 0},
        {"detached SetWayPoints",
         [](Fixture& f) {
             f.detachedLink->SetWayPoints({{9, 9}});
         },
         0},
        // Membership, searches and getters.
        {"group membership", [](Fixture& f) { f.group->AddElement(f.a); }, 0},
        {"searches",
         [](Fixture& f)
         {
             f.network.FindNode(0, 0);
             f.network.FindNode(0, 0, 1);
             f.network.FindNodeExcept(0, 0, 1, {0});
             f.network.FindLink(f.a, f.b);
             f.network.FindLink(0, 0, 10, 0);
             f.network.FindLink(0, 0, 10, 0, 1);
             f.network.FindLinkExcept(0, 0, 10, 0, 1, {0});
             FindClosestNode(f.network, 1, 1);
             DistanceToLink(f.ab, 1, 1);
             // The search writes through raw pointers, so both arrays need an entry for each of
             // the network's four nodes, a to d. The detached node needs none.
             std::vector<double> distances(4);
             std::vector<long> predecessors(4);
             GetShortestPath(f.network, 0, 4, std::vector<bool>(4, true), nullptr, distances.data(),
                             predecessors.data(), [](const Link*) { return 1.0; });
         },
         0},
        {"getters and CalculateExtends",
         [](Fixture& f)
         {
             HxWorldRect extent;
             f.network.GetExtends(extent);
             f.network.CalculateExtends();
             f.network.GetFirstNumericLinkPropertyName();
             f.network.GetNodePropertyFieldIndex("n");
             (void)f.a->GetProperties();
             (void)f.a->string();
         },
         0},
    };
    for (const auto& c : cases)
    {
        // Built anew for each case, since many cases delete or reconnect elements that others rely
        // on.
        Fixture fixture;
        // Must be read after the fixture is built, because adding its fields and elements has
        // already raised the counter.
        const std::uint64_t before = fixture.network.GetModificationCounter();
        c.run(fixture);
        // A failed expectation does not end the loop, so one run reports every wrong entry by its
        // operation name.
        EXPECT_EQ(before + c.delta, fixture.network.GetModificationCounter()) << c.operation;
    }
}

TEST(HxNetwork2ModificationCounter, StartsAtZeroAndCountsTheBuildingOfANetwork)
{
    HxNetwork2 network;
    EXPECT_EQ(0u, network.GetModificationCounter());
    // The numbers at the line ends are running totals. The field and the two nodes add 1 each, and
    // the link adds 3 for entering and connecting both ends: 3 + 3 = 6.
    network.AddNodeProperty("n", true, HxPropertyInfo::ENumeric, 0, 0); // 1
    auto* a = new Node(0, 0, network);                                  // 2
    auto* b = new Node(1, 0, network);                                  // 3
    new Link(a, b, network);                                            // 6
    EXPECT_EQ(6u, network.GetModificationCounter());
}

} // namespace HxNetworkCounterTests
