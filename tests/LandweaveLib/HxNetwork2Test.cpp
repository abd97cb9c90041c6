/*
 * Exercises HxNetwork2, a container of nodes, links and groups that keeps indexes, a field schema
 * per element kind, a bounding extent and a modification counter. The tests build small networks
 * with elements that enter by being constructed with the network, change them, and then compare
 * indexes, link lists, extent and counter with values worked out by hand. Contained elements
 * belong to their network, so raw pointers kept by a test must not be followed after a delete or
 * Clear. Elements built without a network stand alone until they are added, or freed through the
 * static DeleteUncontained functions. Two scope guards change process-wide settings and put them
 * back for the tests that follow.
 */
#include "LandweaveLib/HxNetwork2.h"
#include "LandweaveLib/HxException.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <locale>
#include <stdexcept>
#include <thread>

namespace HxNetwork2Tests
{

using Node = HxNetwork2::HxNetworkNode;
using Link = HxNetwork2::HxNetworkLink;
using Group = HxNetwork2::HxNetworkGroup;

namespace
{
HxWorldRect Extent(const HxNetwork2& network, bool* valid = nullptr)
{
    // The odd start values make it visible when GetExtends returns without writing: the invalid
    // case must give zeros, not -99.
    HxWorldRect extent(-99, -99, -99, -99);
    const bool isValid = network.GetExtends(extent);
    if (valid != nullptr)
        *valid = isValid;
    return extent;
}

// The order is left, top, right, bottom with y growing upwards, so top is the largest y and bottom
// the smallest. Nodes at (0,0) and (3,6) give 0, 6, 3, 0.
void ExpectExtent(const HxNetwork2& network, double left, double top, double right, double bottom)
{
    bool valid = false;
    const HxWorldRect extent = Extent(network, &valid);
    EXPECT_TRUE(valid);
    EXPECT_EQ(left, extent.left);
    EXPECT_EQ(top, extent.top);
    EXPECT_EQ(right, extent.right);
    EXPECT_EQ(bottom, extent.bottom);
}

void ExpectInvalidZeroExtent(const HxNetwork2& network)
{
    // Starts as true so that only an actual false from GetExtends passes.
    bool valid = true;
    const HxWorldRect extent = Extent(network, &valid);
    EXPECT_FALSE(valid);
    EXPECT_EQ(HxWorldRect(0, 0, 0, 0), extent);
}

/// A decimal comma for every stream that does not ask for the C locale.
struct DecimalComma : std::numpunct<char>
{
    char do_decimal_point() const override { return ','; }
};

// Installs the decimal comma as the global locale for one scope. Streams constructed in that scope
// take it over unless they are given a locale of their own.
class GlobalDecimalComma
{
public:
    // The new locale owns the facet and deletes it with its last copy, so there is no delete here.
    // std::locale::global returns the locale it replaces, which is what the destructor puts back.
    GlobalDecimalComma()
        : m_Previous(std::locale::global(std::locale(std::locale::classic(), new DecimalComma)))
    {
    }
    ~GlobalDecimalComma() { std::locale::global(m_Previous); }

private:
    std::locale m_Previous;
};

/// Switches parse-text-as-number for one scope.
class ParseTextAsNumber
{
public:
    // The switch is static and shared by every HxProperty user in the process, so the old value is
    // read before it is changed. Without the restore, later tests would see texts turn into
    // numbers.
    explicit ParseTextAsNumber(bool on) : m_Previous(HxProperty::GetParseStringAsDouble())
    {
        HxProperty::SetParseStringAsDouble(on);
    }
    ~ParseTextAsNumber() { HxProperty::SetParseStringAsDouble(m_Previous); }

private:
    bool m_Previous;
};
} // namespace

TEST(HxNetwork2, NewNetworkIsEmptyWithInvalidExtent)
{
    const HxNetwork2 network;
    EXPECT_EQ(0u, network.GetNodeCount());
    EXPECT_EQ(0u, network.GetLinkCount());
    EXPECT_EQ(0u, network.GetGroupCount());
    EXPECT_EQ(0u, network.GetNodePropertyCount());
    EXPECT_EQ(0u, network.GetModificationCounter());
    EXPECT_EQ(0u, network.nodes.size());
    // The views must be iterable on an empty network too, with begin equal to end.
    EXPECT_TRUE(network.nodes.begin() == network.nodes.end());
    EXPECT_TRUE(network.links.begin() == network.links.end());
    ExpectInvalidZeroExtent(network);
}

TEST(HxNetwork2, ExtentFollowsTheFirstNodeAndItsDeletion)
{
    HxNetwork2 network;
    // Constructing an element with a network enters it there; no separate AddNode call is needed.
    // A single node gives an extent of zero width and height that is nevertheless valid.
    auto* node = new Node(5, 7, network);
    ExpectExtent(network, 5, 7, 5, 7);
    network.DeleteNode(node);
    ExpectInvalidZeroExtent(network);
}

TEST(HxNetwork2, DeletingAnInsideNodeKeepsTheExtentAndABorderNodeShrinksIt)
{
    HxNetwork2 network;
    auto* west = new Node(0, 0, network);
    auto* middle = new Node(4, 2, network);
    auto* east = new Node(10, 1, network);
    auto* north = new Node(3, 6, network);
    auto* link = new Link(west, north, network);
    // Each edge now has a different source: left -2 from the second way point, top 6 from north,
    // right 10 from east and bottom 0 from west. Later steps remove these sources one at a time.
    link->SetWayPoints({{7, 5}, {-2, 3}});
    ExpectExtent(network, -2, 6, 10, 0);

    // The node at (4,2) touches no edge, so the extent must come out the same.
    network.DeleteNode(middle);
    ExpectExtent(network, -2, 6, 10, 0);

    network.DeleteNode(east); // on the right edge: the remaining nodes and way points decide
    ExpectExtent(network, -2, 6, 7, 0);

    // Without the way points only west (0,0) and north (3,6) are left, which gives 0, 6, 3, 0.
    link->ClearWayPoints();
    ExpectExtent(network, 0, 6, 3, 0);
}

// Deleting a node does not delete its links. They stay in the network with the end that pointed at
// the node set to null, so code that walks links has to expect null ends.
TEST(HxNetwork2, DeletingNodeTwoOfFiveRenumbersAndLeavesItsLinksWithThatEndUnset)
{
    HxNetwork2 network;
    std::vector<Node*> n;
    for (int i = 0; i < 5; ++i)
        n.push_back(new Node(i, 0, network));
    auto* into = new Link(n[1], n[2], network);
    auto* outOf = new Link(n[2], n[3], network);
    auto* other = new Link(n[3], n[4], network);

    network.DeleteNode(n[2]);

    ASSERT_EQ(4u, network.GetNodeCount());
    // The nodes after the gap move down by one: old index 3 becomes 2 and old 4 becomes 3, while 1
    // is unaffected. An index is therefore not a lasting handle to an element.
    EXPECT_EQ(n[3], network.GetNode(2));
    EXPECT_EQ(2, n[3]->GetIndex());
    EXPECT_EQ(3, n[4]->GetIndex());
    EXPECT_EQ(1, n[1]->GetIndex());
    ASSERT_EQ(3u, network.GetLinkCount());
    EXPECT_EQ(n[1], into->GetNode1());
    EXPECT_EQ(nullptr, into->GetNode2());
    EXPECT_EQ(nullptr, outOf->GetNode1());
    EXPECT_EQ(n[3], outOf->GetNode2());
    EXPECT_EQ(n[3], other->GetNode1());
    // The surviving nodes keep the half-connected links in their own lists; only the deleted end
    // is let go.
    EXPECT_EQ(std::vector<Link*>{into}, n[1]->OutLinks());
    EXPECT_EQ(std::vector<Link*>{outOf}, n[3]->InLinks());
}

TEST(HxNetwork2, DetachedElementsLeaveRenumberedNetworksAndComeBackLast)
{
    HxNetwork2 network;
    std::vector<Node*> n;
    for (int i = 0; i < 3; ++i)
        n.push_back(new Node(i, i, network));
    auto* first = new Link(n[0], n[1], network);
    auto* second = new Link(n[1], n[2], network);
    auto* group = new Group(network);
    // The group holds both elements that are detached below, so the empty group checked later
    // shows that detaching also removes group membership.
    group->AddElement(first);
    group->AddElement(n[0]);
    const std::uint64_t counter = network.GetModificationCounter();

    // Detaching clears both ends as well as the network pointer and index. The nodes drop the link
    // from their lists, and the link after it moves up to index 0.
    network.DetachLink(first);
    EXPECT_GT(network.GetModificationCounter(), counter);
    EXPECT_EQ(nullptr, first->GetNetwork());
    EXPECT_EQ(-1, first->GetIndex());
    EXPECT_EQ(nullptr, first->GetNode1());
    EXPECT_EQ(nullptr, first->GetNode2());
    EXPECT_TRUE(n[0]->OutLinks().empty());
    EXPECT_EQ(std::vector<Link*>{second}, n[1]->OutLinks());
    EXPECT_EQ(0, second->GetIndex());

    network.DetachNode(n[0]);
    EXPECT_EQ(nullptr, n[0]->GetNetwork());
    EXPECT_EQ(0, n[1]->GetIndex());
    EXPECT_TRUE(group->GetElements().empty());
    // Only the nodes at (1,1) and (2,2) are left to form the extent.
    ExpectExtent(network, 1, 2, 2, 1);

    // Put back, they take the next index; detached, they can be freed from outside.
    EXPECT_EQ(2, network.AddNode(n[0]));
    EXPECT_EQ(1, network.AddLink(first));
    // The ends were cleared by the detach and adding the link does not bring them back, so they
    // have to be connected again by hand.
    first->ConnectNode1(n[0]);
    first->ConnectNode2(n[1]);
    EXPECT_EQ(std::vector<Link*>{first}, n[0]->OutLinks());
    ExpectExtent(network, 0, 2, 2, 0);
    network.DetachLink(first);
    HxNetwork2::DeleteUncontainedLink(first);
    HxNetwork2 other;
    // Detaching through a network that does not hold the element is refused, and the check on
    // second below shows that its connection survives the refusal.
    EXPECT_THROW(other.DetachNode(n[1]), std::logic_error);
    EXPECT_THROW(other.DetachLink(second), std::logic_error);
    EXPECT_EQ(n[1], second->GetNode1());
}

TEST(HxNetwork2, FieldDefaultsAndCaseInsensitiveMerge)
{
    // A width of 0 or less and negative decimals ask for the default, which depends on the type: 6
    // and 2 for numeric and automatic fields, 32 and 0 for text. Decimals of 0 are a real value,
    // so numeric with 12 and 0 stays 12 and 0.
    const struct
    {
        HxPropertyInfo::PropType type;
        int width, decimals;
        int expectedWidth, expectedDecimals;
    } cases[] = {
        {HxPropertyInfo::ENumeric, 0, -1, 6, 2}, {HxPropertyInfo::EString, 0, -1, 32, 0},
        {HxPropertyInfo::EAuto, -5, -3, 6, 2},   {HxPropertyInfo::ENumeric, 12, 0, 12, 0},
        {HxPropertyInfo::EString, 8, 3, 8, 3},
    };
    for (const auto& c : cases)
    {
        // HxPropertyInfo on its own and the network's add functions must apply the same defaults,
        // so each case goes through both.
        const HxPropertyInfo info("f", c.type, true, c.width, c.decimals);
        EXPECT_EQ(c.expectedWidth, info.width) << c.type;
        EXPECT_EQ(c.expectedDecimals, info.decimals) << c.type;

        HxNetwork2 network;
        EXPECT_EQ(0, network.AddNodeProperty("Speed", false, c.type, c.width, c.decimals));
        EXPECT_EQ(c.expectedWidth, network.GetNodePropertyWidth(0));
        EXPECT_EQ(c.expectedDecimals, network.GetNodePropertyDecimals(0));
        EXPECT_EQ(0, network.AddLinkProperty("Speed", false, c.type, c.width, c.decimals));
        EXPECT_EQ(c.expectedWidth, network.GetLinkPropertyWidth(0));
        EXPECT_EQ(c.expectedDecimals, network.GetLinkPropertyDecimals(0));
    }

    HxNetwork2 network;
    new Node(0, 0, network);
    network.AddNodeProperty("Name", true, HxPropertyInfo::EString, 0, 0);
    EXPECT_EQ(1, network.AddNodeProperty("Speed", false, HxPropertyInfo::ENumeric, 0, -1));
    const auto counter = network.GetModificationCounter();
    // The name matches the existing field when case is ignored, so index 1 is reused and its whole
    // description is replaced, including the spelling of the name. The node keeps two values and
    // gains no third.
    EXPECT_EQ(1, network.AddNodeProperty("speed", true, HxPropertyInfo::EString, 10, 1));
    EXPECT_EQ(2u, network.GetNodePropertyCount());
    EXPECT_EQ("speed", network.GetNodePropertyFieldName(1));
    EXPECT_EQ(HxPropertyInfo::EString, network.GetNodePropertyType(1));
    EXPECT_TRUE(network.IsNodePropertyStored(1));
    EXPECT_EQ(10, network.GetNodePropertyWidth(1));
    EXPECT_EQ(1, network.GetNodePropertyDecimals(1));
    EXPECT_EQ(counter, network.GetModificationCounter()) << "overwriting a description is no change";
    EXPECT_EQ(2u, network.GetNode(0)->GetProperties().size());
}

TEST(HxNetwork2, FieldIndexLookups)
{
    HxNetwork2 network;
    // The vector type is spelled out to pick the overload that takes names, because nodes also
    // accept a list of HxPropertyInfo.
    network.AddNodeProperties(std::vector<std::string>{"Id", "Speed"});
    network.AddLinkProperties(std::vector<std::string>{"Lanes"});
    network.AddGroupProperties({"Label"});
    EXPECT_EQ(1, network.GetNodePropertyFieldIndex("SPEED"));
    EXPECT_EQ(-1, network.GetNodePropertyFieldIndex("Lanes"));
    EXPECT_EQ(0, network.GetLinkPropertyFieldIndex("lanes"));
    EXPECT_EQ(0, network.GetGroupPropertyFieldIndex("LABEL"));
    EXPECT_EQ(-1, network.GetGroupPropertyFieldIndex("Speed"));

    // The two-argument lookup reports success by its return value and writes the index only on a
    // hit, unlike the one-argument form, which returns -1 on a miss.
    int index = 42;
    EXPECT_FALSE(network.GetNodePropertyFieldIndex("missing", index));
    EXPECT_EQ(42, index) << "untouched when not found";
    EXPECT_TRUE(network.GetNodePropertyFieldIndex("id", index));
    EXPECT_EQ(0, index);

    // Name-list fields are stored text fields of width 32.
    EXPECT_EQ(HxPropertyInfo::EString, network.GetNodePropertyType(1));
    EXPECT_TRUE(network.IsNodePropertyStored(1));
    EXPECT_EQ(32, network.GetNodePropertyWidth(1));
    EXPECT_EQ(0, network.GetNodePropertyDecimals(1));

    // The list forms give the index of each entry; known names keep their place.
    const std::vector<int> indexes = network.AddNodeProperties(std::vector<HxPropertyInfo>{
        {"speed", HxPropertyInfo::ENumeric, false, 0, -1}, {"Lanes", HxPropertyInfo::ENumeric, true, 4, 0}});
    EXPECT_EQ((std::vector<int>{1, 2}), indexes);
    EXPECT_EQ(HxPropertyInfo::ENumeric, network.GetNodePropertyType(1));
    EXPECT_EQ(6, network.GetNodePropertyWidth(1)) << "defaults apply to the list forms";
    // Kind is new and gets 1, while label matches the existing Label at 0. Unlike a node field,
    // the group field keeps its first spelling.
    EXPECT_EQ((std::vector<int>{1, 0}), network.AddGroupProperties({"Kind", "label"}));
    EXPECT_EQ("Label", network.GetGroupPropertyFieldName(0)) << "groups keep their names";
}

TEST(HxNetwork2, ValuesAreFittedToTheSchemaWhenAdded)
{
    HxNetwork2 network;
    network.AddNodeProperty("a", true, HxPropertyInfo::ENumeric, 0, -1);
    network.AddNodeProperty("b", true, HxPropertyInfo::ENumeric, 0, -1);
    network.AddNodeProperty("c", true, HxPropertyInfo::EString, 0, -1);
    // Two values meet three fields. The text 12.5 becomes a number, abc cannot be read and becomes
    // 0.0, and the missing third is filled with an empty text. This fitting to a numeric field
    // happens without turning on the parse switch here.
    auto* node = new Node(0, 0, network, {HxProperty(std::string("12.5")), HxProperty(std::string("abc"))});
    const auto& values = node->GetProperties();
    ASSERT_EQ(3u, values.size());
    EXPECT_TRUE(values[0].IsNumeric());
    EXPECT_EQ(12.5, values[0].GetDoubleValue());
    EXPECT_TRUE(values[1].IsNumeric());
    EXPECT_EQ(0.0, values[1].GetDoubleValue());
    EXPECT_TRUE(values[2].IsEmpty());

    // Extra values are dropped, numbers in text fields become their text.
    auto* more = new Node(1, 1, network,
                          {HxProperty(1.0), HxProperty(2.0), HxProperty(3.0), HxProperty(std::string("x"))});
    ASSERT_EQ(3u, more->GetProperties().size());
    EXPECT_FALSE(more->GetProperty(2).IsNumeric());
    EXPECT_EQ("3", more->GetProperty(2).GetStringValue());

    // An automatic field keeps what it is given.
    network.AddLinkProperty("auto", true, HxPropertyInfo::EAuto, 0, -1);
    network.AddLinkProperty("number", true, HxPropertyInfo::ENumeric, 0, -1);
    // A link created without values is filled by field type: an empty text for the automatic
    // field, but the number 0 for the numeric one.
    auto* bare = new Link(node, more, network);
    ASSERT_EQ(2u, bare->GetProperties().size());
    EXPECT_TRUE(bare->GetProperty(0).IsEmpty())
        << "an automatic field of a link without values is an empty text";
    EXPECT_TRUE(bare->GetProperty(1).IsNumeric());
    EXPECT_EQ(0.0, bare->GetProperty(1).GetDoubleValue());
    // The automatic field keeps the number 7 as given, while the text 8 is converted because its
    // field is numeric.
    auto* given = new Link(node, more, network, {HxProperty(7.0), HxProperty(std::string("8"))});
    EXPECT_TRUE(given->GetProperty(0).IsNumeric());
    EXPECT_EQ(7.0, given->GetProperty(0).GetDoubleValue());
    EXPECT_EQ(8.0, given->GetProperty(1).GetDoubleValue());

    // Groups get one empty text per group property name.
    network.AddGroupProperties({"g1", "g2"});
    // Group fields have no type to convert to, so the number 5 stays a number and only the missing
    // second value is added as an empty text.
    auto* group = new Group(network, {HxProperty(5.0)});
    ASSERT_EQ(2u, group->GetProperties().size());
    EXPECT_TRUE(group->GetProperty(0).IsNumeric());
    EXPECT_TRUE(group->GetProperty(1).IsEmpty());
}

// Here the elements exist before the fields. Each new field must append one value to every element
// of its kind, so that field indexes remain valid value indexes.
TEST(HxNetwork2, NewFieldsLengthenEveryElementsValues)
{
    HxNetwork2 network;
    auto* a = new Node(0, 0, network);
    auto* b = new Node(1, 0, network);
    auto* link = new Link(a, b, network);
    auto* group = new Group(network);
    network.AddNodeProperty("n", true, HxPropertyInfo::ENumeric, 0, 0);
    network.AddLinkProperties(std::vector<std::string>{"l1", "l2"});
    network.AddGroupProperty("g");
    EXPECT_EQ(1u, a->GetProperties().size());
    EXPECT_TRUE(a->GetProperty(0).IsEmpty()) << "appended as an empty text, not converted";
    EXPECT_EQ(1u, b->GetProperties().size());
    EXPECT_EQ(2u, link->GetProperties().size());
    EXPECT_EQ(1u, group->GetProperties().size());
}

TEST(HxNetwork2, FirstNumericLinkProperty)
{
    HxNetwork2 network;
    // With neither links nor fields the answer is an empty name, not an error.
    EXPECT_EQ("", network.GetFirstNumericLinkPropertyName());
    network.AddLinkProperties(std::vector<std::string>{"Name", "Speed", "Lanes"});
    auto* a = new Node(0, 0, network);
    auto* b = new Node(1, 0, network);
    auto* first = new Link(a, b, network);
    new Link(b, a, network, {HxProperty(1.0)});
    EXPECT_EQ("", network.GetFirstNumericLinkPropertyName()) << "only the first link's values count";
    // Lanes is set before Speed, yet Speed is expected, because the search goes by field order.
    // Both fields were declared as text through the name list, so it is the kind of the stored
    // value that counts, not the schema.
    first->SetPropertyValue(2, 4.0);
    first->SetPropertyValue(1, 80.0);
    EXPECT_EQ("Speed", network.GetFirstNumericLinkPropertyName());
}

TEST(HxNetwork2, ConvertingAFieldConvertsEveryElement)
{
    HxNetwork2 network;
    network.AddNodeProperty("v", true, HxPropertyInfo::EString, 0, 0);
    auto* a = new Node(0, 0, network, {HxProperty(std::string("1.5"))});
    auto* b = new Node(1, 0, network, {HxProperty(std::string("x"))});
    auto* c = new Node(2, 0, network, {HxProperty(std::string("7"))});
    // The result is false as soon as one element fails, here the x in b, but the other elements
    // are still converted. A false result therefore leaves a mixture of numbers and texts.
    EXPECT_FALSE(network.ConvertNodePropertyNumeric(0, true));
    EXPECT_TRUE(a->GetProperty(0).IsNumeric());
    EXPECT_FALSE(b->GetProperty(0).IsNumeric());
    EXPECT_TRUE(c->GetProperty(0).IsNumeric()) << "elements after a failure are converted too";
    EXPECT_EQ(HxPropertyInfo::EString, network.GetNodePropertyType(0)) << "the schema's type stays";
    // Converting back to text succeeds for every element, including b, which already holds text,
    // and 1.5 returns as the same text.
    EXPECT_TRUE(network.ConvertNodePropertyNumeric(0, false));
    EXPECT_EQ("1.5", a->GetProperty(0).GetStringValue());
    EXPECT_FALSE(a->GetProperty(0).IsNumeric());

    // An element whose values were cut by SetProperties counts as failed and is not touched.
    c->SetProperties({});
    EXPECT_FALSE(network.ConvertNodePropertyNumeric(0, false));
    EXPECT_TRUE(c->GetProperties().empty());
}

TEST(HxNetwork2, TextValuesBecomeNumbersOnlyWhileTheParseSwitchIsOn)
{
    // The steps below depend on the switch being off, so the test stops here if something has left
    // it on.
    ASSERT_FALSE(HxProperty::GetParseStringAsDouble()) << "the switch is off at start";
    HxNetwork2 network;
    network.AddNodeProperty("v", true, HxPropertyInfo::EAuto, 0, 0);
    auto* node = new Node(0, 0, network);
    node->SetPropertyValue(0, std::string("12"));
    EXPECT_FALSE(node->GetProperty(0).IsNumeric());
    EXPECT_EQ("12", node->GetProperty(0).GetStringValue());
    {
        // The switch acts when a text is set, not when it is read, which is why 12 is set again. A
        // text that is no number, such as abc, stays text even now.
        const ParseTextAsNumber on(true);
        node->SetPropertyValue(0, std::string("12"));
        EXPECT_TRUE(node->GetProperty(0).IsNumeric());
        EXPECT_EQ(12.0, node->GetProperty(0).GetDoubleValue());
        node->SetPropertyValue(0, std::string("abc"));
        EXPECT_FALSE(node->GetProperty(0).IsNumeric());
    }
    // The overload for doubles stores a number whatever the switch says; the switch is off again
    // at this point.
    node->SetPropertyValue(0, 2.5);
    EXPECT_TRUE(node->GetProperty(0).IsNumeric());
    node->SetProperty(0, HxProperty(std::string("t")));
    EXPECT_EQ("t", node->GetProperty(0).GetStringValue());
}

TEST(HxNetwork2, NodeTextUsesTheCLocale)
{
    // Must be in place before string() is called. If the text followed the global locale, 1.5
    // would come out as 1,5 and could not be told apart from the comma between x and y.
    const GlobalDecimalComma comma;
    const struct
    {
        // The expected texts have the default stream precision of six significant digits, so
        // 1234567 is shortened to 1.23457e+06.
        double x, y;
        const char* text;
    } cases[] = {{1.5, 2, "[1.5,2]"}, {-0.25, 1234567.0, "[-0.25,1.23457e+06]"}, {0, 1e-7, "[0,1e-07]"}};
    for (const auto& c : cases)
    {
        auto* node = new Node(c.x, c.y);
        EXPECT_EQ(c.text, node->string());
        // These nodes were never in a network, so nothing else would free them.
        HxNetwork2::DeleteUncontainedNode(node);
    }
}

TEST(HxNetwork2, MovingNodesAndTheExtent)
{
    HxNetwork2 network;
    auto* a = new Node(0, 0, network);
    auto* b = new Node(10, 10, network);
    // Moving through the element bypasses the extent upkeep, so the node can lie outside the
    // extent until something updates it. SetCoords of the network is the form that keeps both in
    // step.
    b->SetCoords(20, 20);
    ExpectExtent(network, 0, 10, 10, 0); // the element form leaves the extent as it was
    // Right grows to 30, but top remains 10 although no node lies there any more: the old place
    // (20,20) was on no edge of the extent, so nothing was worked out afresh.
    network.SetCoords(b, 30, 5);
    ExpectExtent(network, 0, 10, 30, 0);
    // The old x of 30 is the right edge, so the extent is rebuilt from (0,0) and (5,5). This also
    // corrects the outdated top of 10 to 5.
    network.SetCoords(b, 5, 5); // leaves the right edge inwards
    ExpectExtent(network, 0, 5, 5, 0);
    network.SetCoords(a, 2, 3); // leaves the left and bottom edges
    ExpectExtent(network, 2, 5, 5, 3);
    EXPECT_EQ(2.0, a->GetX());
    EXPECT_EQ(3.0, a->GetY());
}

TEST(HxNetwork2, WayPointsAndTheExtent)
{
    HxNetwork2 network;
    auto* a = new Node(0, 0, network);
    auto* b = new Node(1, 1, network);
    auto* link = new Link(a, b, network);
    // Way points count like nodes: left -3 and top 2 come from the second, right 5 and bottom -5
    // from the first. Replacing them must also take back what the old ones had added.
    link->SetWayPoints({{5, -5}, {-3, 2}});
    ExpectExtent(network, -3, 2, 5, -5);
    link->SetWayPoints({{0.5, 0.5}});
    ExpectExtent(network, 0, 1, 1, 0);
    // Way points set while the link is detached reach the extent only through AddLink, and
    // DeleteLink takes them out again.
    auto* detached = new Link();
    detached->SetWayPoints({{100, 100}});
    network.AddLink(detached);
    ExpectExtent(network, 0, 100, 100, 0);
    network.DeleteLink(detached);
    ExpectExtent(network, 0, 1, 1, 0);

    // Without nodes the way points still make up the extent.
    network.DeleteNode(a);
    network.DeleteNode(b);
    ExpectExtent(network, 0.5, 0.5, 0.5, 0.5);
}

TEST(HxNetwork2, ConnectingMovesALinkBetweenNodeLists)
{
    HxNetwork2 network;
    auto* a = new Node(0, 0, network);
    auto* b = new Node(1, 0, network);
    auto* c = new Node(2, 0, network);
    auto* link = new Link(a, b, network);
    EXPECT_EQ(std::vector<Link*>{link}, a->OutLinks());
    EXPECT_EQ(std::vector<Link*>{link}, b->InLinks());

    // A link may be in the out list of only its current first node, so connecting it to c also
    // removes it from a.
    link->ConnectNode1(c);
    EXPECT_TRUE(a->OutLinks().empty());
    EXPECT_EQ(std::vector<Link*>{link}, c->OutLinks());
    b->AddOutLink(link); // the out-link form takes the link from its old first node
    EXPECT_TRUE(c->OutLinks().empty());
    EXPECT_EQ(b, link->GetNode1());
    // Connecting to null is the way to release an end, and the old node loses the link from its in
    // list.
    link->ConnectNode2(nullptr);
    EXPECT_TRUE(b->InLinks().empty());
    EXPECT_EQ(nullptr, link->GetNode2());
    b->RemoveOutLink(link);
    EXPECT_EQ(nullptr, link->GetNode1());

    // A link that is not among a node's links is left alone.
    link->ConnectNode1(a);
    // The link starts at a, not at c. Clearing its first node without checking would leave a with
    // a link that no longer points back to it.
    c->RemoveOutLink(link);
    EXPECT_EQ(a, link->GetNode1());
    EXPECT_EQ(std::vector<Link*>{link}, a->OutLinks());

    // Predicates for standard searches.
    link->ConnectNode2(c);
    // The arguments are x and y of node 1, then x and y of node 2. The comparison is exact: a y of
    // 1e-300 does not match 0, so no tolerance may be assumed.
    EXPECT_TRUE(HxNetwork2::HxLinkHasCoordinates(0, 0, 2, 0)(link));
    EXPECT_FALSE(HxNetwork2::HxLinkHasCoordinates(0, 0, 1, 0)(link));
    EXPECT_TRUE(HxNetwork2::HxNodeHasCoordinates(2, 0)(c));
    EXPECT_FALSE(HxNetwork2::HxNodeHasCoordinates(2, 1e-300)(c));
}

TEST(HxNetwork2, RecursiveAddsEnterEveryDetachedElementInOrder)
{
    HxNetwork2 network;
    network.AddNodeProperty("v", true, HxPropertyInfo::ENumeric, 0, 0);
    // The elements are connected to each other before any of them is in a network; these
    // connections are what the recursive add follows.
    auto* a = new Node(0, 0);
    auto* b = new Node(1, 0);
    auto* c = new Node(2, 0);
    auto* d = new Node(3, 3);
    auto* ba = new Link(b, a); // an in-link of a
    auto* ac = new Link(a, c); // an out-link of a
    auto* cd = new Link(c, d);
    cd->SetWayPoints({{-4, 1}});
    a->SetProperties({HxProperty(std::string("text"))});

    const auto before = network.GetModificationCounter();
    // Four nodes and three links can be reached from a, which makes the seven changes expected
    // below. The walk follows links in both directions, otherwise b would be missed.
    network.AddNodeRecursive(a);
    EXPECT_EQ(before + 7, network.GetModificationCounter()) << "one change per element entered";
    // Depth first: a, its in-link ba with b, then its out-link ac with c, cd and d.
    EXPECT_EQ(0, a->GetIndex());
    EXPECT_EQ(0, ba->GetIndex());
    EXPECT_EQ(1, b->GetIndex());
    EXPECT_EQ(1, ac->GetIndex());
    EXPECT_EQ(2, c->GetIndex());
    EXPECT_EQ(2, cd->GetIndex());
    EXPECT_EQ(3, d->GetIndex());
    EXPECT_FALSE(a->GetProperty(0).IsNumeric()) << "values are lengthened, not converted";
    EXPECT_EQ(1u, b->GetProperties().size());
    // Left -4 comes from the way point of cd, top and right 3 from d.
    ExpectExtent(network, -4, 3, 3, 0);

    // A link entered from a link: the link, then node 1 and what hangs on it, then node 2.
    auto* e = new Node(5, 5);
    auto* f = new Node(6, 6);
    auto* ef = new Link(e, f);
    auto* fd = new Link(f, d); // d is already in the network
    // The new link fd leads to d, which is already contained. The walk must stop there instead of
    // trying to add it again, which AddNode would refuse.
    network.AddLinkRecursive(ef);
    EXPECT_EQ(3, ef->GetIndex());
    EXPECT_EQ(4, e->GetIndex());
    EXPECT_EQ(5, f->GetIndex());
    EXPECT_EQ(4, fd->GetIndex());
    EXPECT_EQ(6u, network.GetNodeCount());
    EXPECT_EQ(5u, network.GetLinkCount());
}

TEST(HxNetwork2, ARecursiveAddOfALongChainDoesNotExhaustTheStack)
{
    HxNetwork2 network;
    // Large enough that one nested call per element would be likely to run out of stack. The walk
    // therefore has to keep its pending elements elsewhere while still giving the depth-first
    // order.
    const int count = 200000;
    auto* first = new Node(0, 0);
    Node* previous = first;
    for (int i = 1; i < count; ++i)
    {
        auto* next = new Node(i, 0);
        // The pointer need not be kept, since both nodes list the link and the recursive add finds
        // it through them.
        new Link(previous, next);
        previous = next;
    }
    network.AddNodeRecursive(first);
    EXPECT_EQ(static_cast<unsigned>(count), network.GetNodeCount());
    EXPECT_EQ(static_cast<unsigned>(count - 1), network.GetLinkCount());
    // The last node having the last index shows that the order along the chain is kept.
    EXPECT_EQ(count - 1, previous->GetIndex());
}

TEST(HxNetwork2, ContainedElementsCannotBeDeletedFromOutside)
{
    HxNetwork2 network;
    auto* a = new Node(0, 0, network);
    auto* b = new Node(1, 1, network);
    auto* link = new Link(a, b, network);
    auto* group = new Group(network);
    group->AddElement(a);
    const auto counter = network.GetModificationCounter();

    // Runs a call that has to throw HxTextException and compares the full message. A call that
    // returns normally is recorded as a failure, and the remaining cases still run.
    const auto expectRefused = [](const std::function<void()>& call, const std::string& text)
    {
        try
        {
            call();
            ADD_FAILURE() << "not refused: " << text;
        }
        catch (const HxTextException& e)
        {
            EXPECT_EQ(text, e.what());
        }
    };
    expectRefused([&] { HxNetwork2::DeleteUncontainedNode(a); },
                  "Detach the node from the network before deleting the node.");
    expectRefused([&] { HxNetwork2::DeleteUncontainedLink(link); },
                  "Detach the link from the network before deleting the link.");
    expectRefused([&] { HxNetwork2::DeleteUncontainedGroup(group); },
                  "Detach the group from the network before deleting the group.");

    // A refusal must come before anything is changed: counter, counts, connections and group
    // membership are all as they were.
    EXPECT_EQ(counter, network.GetModificationCounter());
    EXPECT_EQ(2u, network.GetNodeCount());
    EXPECT_EQ(1u, network.GetLinkCount());
    EXPECT_EQ(1u, network.GetGroupCount());
    EXPECT_EQ(a, link->GetNode1());
    EXPECT_EQ(&network, a->GetNetwork());
    EXPECT_EQ(1u, group->GetElements().size());

    // Null and detached elements.
    HxNetwork2::DeleteUncontainedNode(nullptr);
    HxNetwork2::DeleteUncontainedLink(nullptr);
    HxNetwork2::DeleteUncontainedGroup(nullptr);
    // The deleting members accept null as well, so callers need no check of their own.
    network.DeleteNode(nullptr);
    network.DeleteLink(nullptr);
    network.DeleteGroup(nullptr);
    HxNetwork2::DeleteUncontainedGroup(new Group());
}

TEST(HxNetwork2, EnteringAContainedElementOrDeletingAForeignOneIsRefused)
{
    HxNetwork2 network;
    HxNetwork2 other;
    auto* node = new Node(0, 0, network);
    // A link may be in a network with both ends null, so a contained link cannot be assumed to
    // have nodes.
    auto* link = new Link(nullptr, nullptr, network);
    auto* group = new Group(network);
    const auto counter = network.GetModificationCounter();
    // Adding twice is refused even by the network that already holds the node; a second entry
    // would give one element two indexes.
    EXPECT_THROW(network.AddNode(node), std::logic_error);
    EXPECT_THROW(other.AddNode(node), std::logic_error);
    EXPECT_THROW(other.AddNodeRecursive(node), std::logic_error);
    EXPECT_THROW(other.AddLink(link), std::logic_error);
    EXPECT_THROW(other.AddLinkRecursive(link), std::logic_error);
    EXPECT_THROW(other.AddGroup(group), std::logic_error);
    EXPECT_THROW(other.DeleteNode(node), std::logic_error);
    EXPECT_THROW(other.DeleteLink(link), std::logic_error);
    EXPECT_THROW(other.DeleteGroup(group), std::logic_error);
    EXPECT_EQ(counter, network.GetModificationCounter());
    // The other network's counter is still 0, so the refused calls did not enter or count anything
    // there.
    EXPECT_EQ(0u, other.GetModificationCounter());
    EXPECT_EQ(1u, network.GetNodeCount());
    EXPECT_EQ(0, node->GetIndex());
}

TEST(HxNetwork2, DetachedElementsLeaveTheLinksTheyWereConnectedTo)
{
    HxNetwork2 network;
    auto* a = new Node(0, 0, network);
    auto* loose = new Node(1, 1);
    // A contained link may end at a node that is in no network. Deleting that node must still
    // clear the link's end, or the link would keep a dangling pointer.
    auto* link = new Link(a, loose, network);
    auto* looseLink = new Link(a, nullptr);
    HxNetwork2::DeleteUncontainedNode(loose);
    EXPECT_EQ(nullptr, link->GetNode2());
    // The reverse case: a free link starting at a contained node has to leave that node's out list
    // when it is deleted.
    HxNetwork2::DeleteUncontainedLink(looseLink);
    EXPECT_EQ(std::vector<Link*>{link}, a->OutLinks());
}

TEST(HxNetwork2, DeletedElementsLeaveEveryGroup)
{
    HxNetwork2 network;
    auto* a = new Node(0, 0, network);
    auto* b = new Node(1, 1, network);
    auto* link = new Link(a, b, network);
    auto* inner = new Group(network);
    auto* outer = new Group(network);
    EXPECT_EQ(0, inner->AddElement(a));
    EXPECT_EQ(1, inner->AddElement(link));
    // A group accepts the same element twice, and AddElement returns the position of each entry,
    // here 0 and 2. Deleting the node must remove both entries, not just the first.
    EXPECT_EQ(2, inner->AddElement(a));
    outer->AddElement(inner);
    outer->AddElement(b);

    network.DeleteNode(a);
    EXPECT_EQ(std::vector<HxNetwork2::HxNetworkElement*>{link}, inner->GetElements());
    network.DeleteLink(link);
    EXPECT_TRUE(inner->GetElements().empty());
    // Groups can hold groups, so deleting inner also takes it out of outer. The group inner is
    // deleted itself, while its former members are unaffected by that.
    network.DeleteGroup(inner);
    EXPECT_EQ(std::vector<HxNetwork2::HxNetworkElement*>{b}, outer->GetElements());
    EXPECT_EQ(0, outer->GetIndex()) << "groups are renumbered";
}

TEST(HxNetwork2, MovingANetworkTransfersItsElements)
{
    HxNetwork2 source;
    source.AddNodeProperty("n", true, HxPropertyInfo::ENumeric, 0, 0);
    source.AddLinkProperty("l", true, HxPropertyInfo::EString, 0, 0);
    source.AddGroupProperty("g");
    auto* a = new Node(0, 0, source);
    auto* b = new Node(4, 2, source);
    auto* link = new Link(a, b, source);
    auto* group = new Group(source);
    const auto counter = source.GetModificationCounter();

    // The elements keep their addresses, so a, b, link and group remain usable, but each one has
    // to be pointed at the new network.
    HxNetwork2 moved(std::move(source));
    EXPECT_EQ(counter, moved.GetModificationCounter());
    EXPECT_EQ(2u, moved.GetNodeCount());
    EXPECT_EQ(&moved, a->GetNetwork());
    EXPECT_EQ(&moved, link->GetNetwork());
    EXPECT_EQ(&moved, group->GetNetwork());
    EXPECT_EQ(1u, moved.GetGroupPropertyCount());
    ExpectExtent(moved, 0, 2, 4, 0);
    EXPECT_EQ(a, moved.nodes[0]) << "the views look at the new network";

    // The source is read after the move on purpose: it promises to be an empty network, without
    // fields, and not merely in some valid state.
    EXPECT_EQ(0u, source.GetNodeCount());
    EXPECT_EQ(0u, source.GetLinkCount());
    EXPECT_EQ(0u, source.GetGroupCount());
    EXPECT_EQ(0u, source.GetNodePropertyCount());
    EXPECT_EQ(0u, source.nodes.size());
    EXPECT_GT(source.GetModificationCounter(), counter) << "the source was changed";
    ExpectInvalidZeroExtent(source);

    // Changes to a moved element count in its new network only.
    const auto sourceCounter = source.GetModificationCounter();
    a->SetPropertyValue(0, 1.0);
    EXPECT_EQ(counter + 1, moved.GetModificationCounter());
    EXPECT_EQ(sourceCounter, source.GetModificationCounter());

    HxNetwork2 target;
    new Node(9, 9, target);
    // The target's own node at (9,9) must go: the extent afterwards is 0, 2, 4, 0 and b has index
    // 1, as it had in the source.
    target = std::move(moved);
    EXPECT_EQ(2u, target.GetNodeCount());
    EXPECT_EQ(&target, b->GetNetwork());
    EXPECT_EQ(1, b->GetIndex());
    ExpectExtent(target, 0, 2, 4, 0);
    EXPECT_EQ(0u, moved.GetNodeCount());
    target.DeleteNode(a);
    EXPECT_EQ(nullptr, link->GetNode1());

    // The source is usable afterwards.
    new Node(1, 1, source);
    EXPECT_EQ(1u, source.GetNodeCount());
}

TEST(HxNetwork2, ElementCopiesAreDetached)
{
    HxNetwork2 network;
    network.AddNodeProperty("v", true, HxPropertyInfo::ENumeric, 0, 0);
    auto* a = new Node(1, 2, network, {HxProperty(3.0)});
    auto* b = new Node(5, 6, network);
    auto* link = new Link(a, b, network);
    link->SetWayPoints({{3, 3}});

    // A copy takes coordinates and values but no network, index or links. If it took the links, a
    // link would be listed by a node it does not start at.
    auto* nodeCopy = new Node(*a);
    EXPECT_EQ(nullptr, nodeCopy->GetNetwork());
    EXPECT_EQ(-1, nodeCopy->GetIndex());
    EXPECT_EQ(1.0, nodeCopy->GetX());
    EXPECT_EQ(3.0, nodeCopy->GetProperty(0).GetDoubleValue());
    EXPECT_TRUE(nodeCopy->OutLinks().empty());
    // The way points are copied and the ends are not, so the lists of a and b gain no second link.
    auto* linkCopy = new Link(*link);
    EXPECT_EQ(nullptr, linkCopy->GetNode1());
    EXPECT_EQ(link->GetWayPoints().size(), linkCopy->GetWayPoints().size());
    EXPECT_EQ(std::vector<Link*>{link}, a->OutLinks());

    const auto counter = network.GetModificationCounter();
    nodeCopy->SetPropertyValue(0, 9.0);
    EXPECT_EQ(counter, network.GetModificationCounter()) << "a copy is not part of the network";

    // Assigning to a contained element takes values and geometry, keeps its place and the extent.
    nodeCopy->SetCoords(-10, 20);
    *a = *nodeCopy;
    EXPECT_EQ(counter + 1, network.GetModificationCounter());
    EXPECT_EQ(0, a->GetIndex());
    EXPECT_EQ(-10.0, a->GetX());
    EXPECT_EQ(9.0, a->GetProperty(0).GetDoubleValue());
    EXPECT_EQ(std::vector<Link*>{link}, a->OutLinks());
    ExpectExtent(network, -10, 20, 5, 3);

    HxNetwork2::DeleteUncontainedNode(nodeCopy);
    HxNetwork2::DeleteUncontainedLink(linkCopy);
    // The copy is gone, the original is untouched.
    EXPECT_EQ(a, link->GetNode1());
    EXPECT_EQ(std::vector<Link*>{link}, b->InLinks());
}

TEST(HxNetwork2, TheLockIsRecursiveAndExcludesOtherThreads)
{
    HxNetwork2 network;
    const HxNetwork2::Lock outer(network);
    {
        const HxNetwork2::Lock inner(&network); // users that already hold it lock again
        // Starts as true so that the test fails if the thread never stores its result.
        std::atomic<bool> acquired{true};
        // The attempt has to come from a second thread, because the mutex is recursive and this
        // thread would get it again.
        std::thread other(
            [&]
            {
                acquired = network.GetMutex().try_lock();
                if (acquired)
                    network.GetMutex().unlock();
            });
        // The join comes before the check, so the stored result is final when it is read.
        other.join();
        EXPECT_FALSE(acquired);
    }
}

TEST(HxNetwork2, ListViewsAndClear)
{
    HxNetwork2 network;
    network.AddNodeProperty("n", true, HxPropertyInfo::ENumeric, 0, 0);
    network.AddGroupProperty("g");
    auto* a = new Node(0, 0, network);
    auto* b = new Node(1, 0, network);
    auto* link = new Link(a, b, network);
    auto* group = new Group(network);
    // The views must also work through a constant network, and they still hand out pointers to
    // elements that are not constant.
    const HxNetwork2& constant = network;
    std::vector<Node*> seen(constant.nodes.begin(), constant.nodes.end());
    EXPECT_EQ((std::vector<Node*>{a, b}), seen);
    EXPECT_EQ(b, constant.nodes[1]);
    EXPECT_EQ(link, *constant.links.begin());
    EXPECT_EQ(1u, constant.groups.size());
    EXPECT_EQ(group, constant.groups[0]);

    const auto counter = network.GetModificationCounter();
    network.Clear();
    // Clear counts as a single change, however many elements it removes, here two nodes, a link
    // and a group. It drops the field descriptions too, not only the elements.
    EXPECT_EQ(counter + 1, network.GetModificationCounter());
    EXPECT_EQ(0u, network.GetNodeCount());
    EXPECT_EQ(0u, network.GetLinkCount());
    EXPECT_EQ(0u, network.GetGroupCount());
    EXPECT_EQ(0u, network.GetNodePropertyCount());
    EXPECT_EQ(0u, network.GetGroupPropertyCount());
    ExpectInvalidZeroExtent(network);
}

TEST(HxNetwork2, ClearingOneNetworkLeavesNoDanglingLinksInAnother)
{
    HxNetwork2 first;
    HxNetwork2 second;
    auto* here = new Node(0, 0, first);
    auto* there = new Node(1, 1, second);
    // A link belongs to the network it is constructed with, while its ends may lie in another one.
    auto* across = new Link(here, there, second); // a link of the second network starting in the first
    auto* back = new Link(there, here, first);
    // This deletes here and back, so neither pointer may be followed afterwards. Clearing has to
    // reach into the second network in both directions: across loses its first node, and there
    // loses back from its out list.
    first.Clear();
    EXPECT_EQ(nullptr, across->GetNode1());
    EXPECT_EQ(std::vector<Link*>{across}, there->InLinks());
    EXPECT_TRUE(there->OutLinks().empty()) << "the deleted link left its first node";
    (void)back;
}

} // namespace HxNetwork2Tests
