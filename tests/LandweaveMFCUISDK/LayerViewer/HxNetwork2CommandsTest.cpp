/*
 * Checks undoable edits of a network and the table that edits property values. Most tests build a
 * network, hand commands to a HxCommandHistory, which carries each one out as it is added, and
 * then step with Undo and Redo. Networks are compared as text before and after, so a stray node or
 * a wrongly joined link shows up. A command keeps what it took out of the network, so the network
 * is declared first and outlives both history and command.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxNetwork2Commands.h"

#include "../HxRasterTestMaps.h"

#include "LandweaveMFCUISDK/LayerViewer/HxCommandHistory.h"
#include "LandweaveMFCUISDK/LayerViewer/HxPropertiesDlgBase.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace HxNetwork2CommandsTests
{
using namespace LandweaveMFCUISDK::LayerViewer;
using Node = HxNetwork2::HxNetworkNode;
using Link = HxNetwork2::HxNetworkLink;

namespace
{

/// A network's shape as text: nodes in index order, then links as "index of node 1 > index of node
/// 2", so that two networks compare by what they hold.
std::string Shape(const HxNetwork2& network)
{
    // Indexes stand in for pointers, so a link that comes back between the wrong nodes changes the
    // text. A link from the first node to the second ends the text with "| 0>1", and an end
    // without a node prints as -9.
    std::string text;
    for (const Node* node : network.nodes)
        text += node->string() + " ";
    text += "|";
    for (const Link* link : network.links)
    {
        text += " " + std::to_string(link->GetNode1() != nullptr ? link->GetNode1()->GetIndex() : -9) + ">" +
                std::to_string(link->GetNode2() != nullptr ? link->GetNode2()->GetIndex() : -9);
    }
    return text;
}

// std::make_shared cannot deduce a type from a bare braced list, so the lists passed to commands
// go through this function.
std::vector<HxProperty> Values(std::initializer_list<HxProperty> values)
{
    return std::vector<HxProperty>(values);
}

} // namespace

TEST(HxNetwork2CommandsTest, AddNodeUndoRedoLeavesExactlyOneNodeAndUndoTakesItOut)
{
    HxNetwork2 network;
    // The constructor enters the node into the network, so the added one gets index 1 and undo has
    // a node it must leave alone.
    new Node(0, 0, network);
    HxCommandHistory history;
    auto command = std::make_shared<HxNetwork2AddNodeCommand>(1.5, 2, &network);
    history.AddCommand(command);
    ASSERT_EQ(2u, network.GetNodeCount());
    EXPECT_EQ(command->GetNode(), network.GetNode(1));
    history.Undo();
    EXPECT_EQ(1u, network.GetNodeCount());
    // The undone node is out of the network but still alive, because the command holds it for the
    // next redo.
    EXPECT_EQ(nullptr, command->GetNode()->GetNetwork());
    history.Redo();
    ASSERT_EQ(2u, network.GetNodeCount());
    EXPECT_EQ(command->GetNode(), network.GetNode(1));
    // A redo with nothing left to redo must do nothing; carrying the command out again would give
    // three nodes.
    history.Redo();
    EXPECT_EQ(2u, network.GetNodeCount());
    // The command frees the node it holds out of the network (the address sanitizer sees a leak
    // or a double free otherwise).
    history.Undo();
    // Ends with the node undone, so it belongs to the command and not to the network when the last
    // reference to the command goes.
    history.RemoveCommands([](const HxCommand&) { return true; });
}

TEST(HxNetwork2CommandsTest, AddLinkStartsAtThePressPointWithTwoNewNodesAndUndoesToTheNetworkBefore)
{
    HxNetwork2 network;
    // A node that was there before the link; undo must bring back this network and not merely an
    // empty one.
    new Node(9, 9, network);
    const std::string before = Shape(network);
    HxCommandHistory history;
    // The press point is the first point; the current point comes first in the arguments.
    auto command = std::make_shared<HxNetwork2AddLinkCommand>(&network, 3, 4, 1.5, 2);
    history.AddCommand(command);
    ASSERT_EQ(1u, network.GetLinkCount());
    const Link* link = network.GetLink(0);
    EXPECT_EQ(1.5, link->GetNode1()->GetX());
    EXPECT_EQ(2, link->GetNode1()->GetY());
    EXPECT_EQ(3, link->GetNode2()->GetX());
    EXPECT_EQ(3u, network.GetNodeCount());
    EXPECT_EQ("add link from (1.5,2) to (3,4)", command->GetDescription());
    const std::string after = Shape(network);

    // The second round undoes what a redo built instead of what the first run built, so a redo
    // that leaves different state behind is caught.
    for (int round = 0; round < 2; ++round)
    {
        history.Undo();
        EXPECT_EQ(before, Shape(network));
        history.Redo();
        EXPECT_EQ(after, Shape(network));
    }
}

TEST(HxNetwork2CommandsTest, ALinkSnappedAtEitherEndUndoesAndRedoesToTheNetworksBeforeAndAfter)
{
    // The bits of `ends` choose the snapped ends: 1 the start, 2 the end, 3 both.
    for (int ends = 1; ends <= 3; ++ends)
    {
        HxNetwork2 network;
        Node* start = new Node(0, 0, network);
        Node* end = new Node(5, 5, network);
        // An earlier link between the same two nodes, which the undo of the new link must not
        // disturb.
        new Link(start, end, network);
        const std::string before = Shape(network);
        HxCommandHistory history;
        auto command = std::make_shared<HxNetwork2AddLinkCommand>(&network, 4.9, 5.1, 0.1, 0);
        if (ends & 1)
            command->StartAtNode(start);
        // The start is snapped before the command runs and the end after it, so EndAtNode has to
        // replace the end of a link that is already in the network.
        history.AddCommand(command);
        if (ends & 2)
            command->EndAtNode(end);
        const std::string after = Shape(network);
        // Each end that is not snapped adds a node: ends = 1 or 2 gives 3 nodes, ends = 3 leaves
        // the 2 there were.
        EXPECT_EQ(2u + (ends & 1 ? 0u : 1u) + (ends & 2 ? 0u : 1u), network.GetNodeCount()) << ends;
        history.Undo();
        EXPECT_EQ(before, Shape(network)) << ends;
        // The text of the network does not show a node's own link list, so this checks that undo
        // took the new link out of it as well.
        EXPECT_EQ(std::vector<Link*>{network.GetLink(0)}, start->OutLinks()) << ends;
        history.Redo();
        EXPECT_EQ(after, Shape(network)) << ends;
        history.Undo();
    }
}

TEST(HxNetwork2CommandsTest, EditPropertiesWritesTheOldAndTheNewListWholeAndDescribesItself)
{
    RasterTest::LoadLanguageResources();
    HxNetwork2 network;
    network.AddNodeProperty("NAME", true, HxPropertyInfo::EString, 10, 0);
    network.AddNodeProperty("POP", true, HxPropertyInfo::ENumeric, 8, 0);
    network.AddLinkProperty("SPEED", true, HxPropertyInfo::ENumeric, 8, 0);
    Node* node = new Node(0, 0, network, Values({HxProperty(std::string("a")), HxProperty(1.0)}));
    Link* link = new Link(node, new Node(1, 1, network), network, Values({HxProperty(50.0)}));
    HxCommandHistory history;
    // A copy, so the later changes to the node leave the old list as it was.
    const auto old = node->GetProperties();
    history.AddCommand(std::make_shared<HxNetwork2EditNodePropertiesCommand>(
        &network, node, old, Values({HxProperty(std::string("a")), HxProperty(2.0)})));
    EXPECT_EQ(2.0, node->GetProperty(1).GetDoubleValue());
    // Unchanged values are written too: a value changed since goes back to the list's.
    node->SetPropertyValue(0, std::string("changed"));
    history.Undo();
    EXPECT_EQ("a", node->GetProperty(0).GetStringValue());
    EXPECT_EQ(1.0, node->GetProperty(1).GetDoubleValue());
    // Changes the name once more so that redo, too, has to write a value that is the same in both
    // lists.
    node->SetPropertyValue(0, std::string("changed"));
    history.Redo();
    EXPECT_EQ("a", node->GetProperty(0).GetStringValue());
    EXPECT_EQ(2.0, node->GetProperty(1).GetDoubleValue());

    HxNetwork2EditLinkPropertiesCommand edit(&network, link, link->GetProperties(),
                                             Values({HxProperty(80.0)}));
    edit.Do();
    EXPECT_EQ(80.0, link->GetProperty(0).GetDoubleValue());
    EXPECT_EQ(" Edit link properties", edit.GetDescription());
    EXPECT_EQ(" Edit node properties",
              HxNetwork2EditNodePropertiesCommand(&network, node, old, old).GetDescription());
}

TEST(HxNetwork2CommandsTest, MoveNodeAndTheDescriptionsOfNodeCommands)
{
    RasterTest::LoadLanguageResources();
    HxNetwork2 network;
    Node* node = new Node(1, 2, network);
    // The new position comes first and the old one last: from (1,2) to (0.1,4).
    HxNetwork2MoveNodeCommand move(&network, node, 0.1, 4, 1, 2);
    move.Do();
    EXPECT_EQ(0.1, node->GetX());
    EXPECT_EQ(4, node->GetY());
    HxWorldRect extent;
    network.GetExtends(extent);
    // The only node now lies at y = 4, so the extent must have followed the move.
    EXPECT_EQ(4, extent.top);
    move.Undo();
    EXPECT_EQ(1, node->GetX());
    EXPECT_EQ(2, node->GetY());
    // Coordinates are written with 17 significant digits, enough to get the same double back,
    // which is why 0.1 appears as 0.10000000000000001.
    EXPECT_EQ("move node from (1,2) to (0.10000000000000001,4)", move.GetDescription());
    EXPECT_EQ("add node at (-3.5,1e+20)", HxNetwork2AddNodeCommand(-3.5, 1e20, &network).GetDescription());
}

TEST(HxNetwork2CommandsTest, RemovingANetworksCommandsKeepsThoseOfOtherNetworks)
{
    HxNetwork2 first;
    HxNetwork2 second;
    HxCommandHistory history;
    history.AddCommand(std::make_shared<HxNetwork2AddNodeCommand>(1, 1, &first));
    history.AddCommand(std::make_shared<HxNetwork2AddNodeCommand>(2, 2, &second));
    history.AddCommand(std::make_shared<HxNetwork2AddLinkCommand>(&first, 0, 0, 1, 1));
    RemoveNetworkCommands(history, &first);
    ASSERT_EQ(1u, history.GetCommands().size());
    EXPECT_EQ(&second, std::dynamic_pointer_cast<HxNetwork2Command>(history.GetCommands()[0])->GetNetwork());
    // Three commands shrink to one, and the position must come down with them to 0, the index of
    // the one left.
    EXPECT_EQ(0, history.GetCurrentPosition());
}

TEST(HxPropertiesTableTest, RowsInByteOrderAndEditsByTheValuesKind)
{
    HxPropertiesDlgBase::PropertyMap map{
        {"b", HxProperty(1.0)}, {"B", HxProperty(std::string("t"))}, {"a", HxProperty(2.0)}};
    const auto rows = HxPropertiesTable::BuildRows(map, true);
    ASSERT_EQ(3u, rows.size());
    // Capitals come before small letters in byte order: "B" is 0x42, "a" 0x61 and "b" 0x62.
    EXPECT_EQ("B", rows[0].name);
    EXPECT_EQ("a", rows[1].name);
    EXPECT_EQ("2", rows[1].value);
    EXPECT_FALSE(rows[1].readOnly);
    for (const auto& row : HxPropertiesTable::BuildRows(map, false))
        EXPECT_TRUE(row.readOnly) << row.name;

    // An edit stays a number only if the old value was one and the whole text reads as one.
    // "12.5x" and " 3" therefore turn a number into text, while "7" typed over the text in "B"
    // stays text.
    struct Case
    {
        std::string name;
        std::string text;
        bool numeric;
        double number;
        std::string shown;
    } cases[] = {
        {"a", "12.5", true, 12.5, "12.5"}, {"a", "ab", false, 0, "ab"}, {"b", "12.5x", false, 0, "12.5x"},
        {"b", " 3", false, 0, " 3"},       {"B", "7", false, 0, "7"},
    };
    for (const Case& c : cases)
    {
        // Each case edits a fresh copy, so a value that turned into text does not carry over to
        // the next case.
        HxPropertiesDlgBase::PropertyMap edited = map;
        HxPropertiesTable::CommitEdit(edited, true, c.name, c.text);
        EXPECT_EQ(c.numeric, edited[c.name].IsNumeric()) << c.text;
        if (c.numeric)
        {
            EXPECT_EQ(c.number, edited[c.name].GetDoubleValue()) << c.text;
        }
        EXPECT_EQ(c.shown, edited[c.name].GetStringValue()) << c.text;
    }
    // Neither an edit of a table that is not editable nor one of an unknown name may change the
    // map; the size shows that "missing" was not added.
    HxPropertiesDlgBase::PropertyMap unchanged = map;
    HxPropertiesTable::CommitEdit(unchanged, false, "a", "99");
    HxPropertiesTable::CommitEdit(unchanged, true, "missing", "99");
    EXPECT_EQ(2.0, unchanged["a"].GetDoubleValue());
    EXPECT_EQ(3u, unchanged.size());
}

} // namespace HxNetwork2CommandsTests
