/*
 * Drives HxNetworkLayer with the calls a map window would make (presses, moves, releases, keys,
 * menu commands) and checks the network, the selection, the signals and the command history
 * afterwards. In most tests a HxNetwork2 is filled first, then wrapped in a LayerFixture, which
 * borrows it; the network is declared before the fixture and so outlives the layer. Nodes and
 * links are identified by their index in the network, which follows the order of construction, so
 * reordering the set-up lines changes the expected numbers. Edit mode 0 selects and drags, 1 adds
 * nodes and 2 adds links.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxNetworkLayer.h"

#include "../HxRasterTestMaps.h"
#include "HxNetworkLayerTestSupport.h"
#include "LandweaveLocaleGuard.h"
#include "LandweaveShapeFixtures.h"
#include "LandweaveTestSupport.h"

#include "LandweaveLib/HxException.h"
#include "LandweaveMFCUISDK/LayerViewer/HxCommandHistory.h"
#include "LandweaveMFCUISDK/LayerViewer/HxNetwork2Commands.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace HxNetworkLayerTests
{
using namespace NetworkTest;
using LandweaveMFCUISDK::LayerViewer::HxCommandHistory;
using LandweaveMFCUISDK::LayerViewer::HxNetwork2Command;

namespace
{
// The MK_CONTROL bit of the Windows mouse messages, passed as the flags argument of the handlers.
constexpr unsigned Control = 8;

// The points come in the order of network.nodes, so a comparison with an expected list checks
// which nodes are left and also that their order is unchanged.
std::vector<HxWorldPoint> Coordinates(const HxNetwork2& network)
{
    std::vector<HxWorldPoint> points;
    for (const Node* node : network.nodes)
        points.emplace_back(node->GetX(), node->GetY());
    return points;
}

// Whether any command in the history works on `network`.
bool HistoryNames(const HxCommandHistory& history, const HxNetwork2* network)
{
    for (const auto& command : history.GetCommands())
    {
        // The history can hold commands of other types; the cast gives null for them and they are
        // skipped. Networks are compared by address, not by content.
        const auto* networkCommand = dynamic_cast<const HxNetwork2Command*>(command.get());
        if (networkCommand != nullptr && networkCommand->GetNetwork() == network)
            return true;
    }
    return false;
}
} // namespace

TEST(HxNetworkLayerTest, AClickTakesANodeWithinFivePixelsBeforeANearerLinkElseTheNearestLink)
{
    HxNetwork2 network;
    // Constructing a node or link with a network enters it there, so the pointer needs no further
    // call and is not deleted by the test.
    Node* a = new Node(10, 50, network);
    Node* b = new Node(90, 50, network);
    new Link(a, b, network);                                                 // link 0 along y = 50
    new Link(new Node(10, 60, network), new Node(90, 60, network), network); // link 1 along y = 60
    LayerFixture f(network);
    struct Case
    {
        double x, y;
        std::vector<int> nodes;
        std::vector<int> links;
    } cases[] = {
        {13, 51, {0}, {}}, // node 0 at 3.2 pixels, link 0 at 1
        {14, 50, {}, {0}}, // node 0 at 4 pixels: ⌊4 + 0.5⌋ = 4 < 5, but…
        {50, 53, {}, {0}}, // no node near: link 0 at 3 pixels
        {50, 56, {}, {1}}, // link 1 at 4 pixels is nearer than link 0 at 6
        {50, 80, {}, {}},  // nothing within 5 pixels
    };
    // Replaces the expectation in the second row: node 0 is 4 pixels away, and 4 < 5 is a hit, so
    // the node wins although link 0 runs right through the clicked point. Row 1 shows the same
    // preference with the link at 1 pixel and the node at 3.2.
    cases[1].nodes = {0};
    cases[1].links = {};
    for (const Case& c : cases)
    {
        f.Click(c.x, c.y);
        EXPECT_EQ(c.nodes, f.layer->GetSelectedNodes()) << c.x << "," << c.y;
        EXPECT_EQ(c.links, f.layer->GetSelectedLinks()) << c.x << "," << c.y;
    }
    // Exactly 5 pixels away is a miss: the tolerance must be greater than the rounded distance.
    f.Click(50, 45);
    // The click at y = 45 is 5 pixels below link 0, and 5 < 5 is false. The nodes at x = 10 and x
    // = 90 are 40 pixels off, so they cannot hide a wrong hit.
    EXPECT_TRUE(f.layer->GetSelectedLinks().empty());
}

TEST(HxNetworkLayerTest, ControlClickAddsToTheSelectionAndAPlainClickClearsItFirst)
{
    HxNetwork2 network;
    new Node(10, 10, network);
    new Node(50, 50, network);
    LayerFixture f(network);
    std::vector<HxWorldRect> areas;
    std::vector<bool> more;
    // The second argument tells the receiver that further areas follow, so a view can put off its
    // redraw until a call arrives with false.
    f.layer->SignalAreaChanged().connect(
        [&](const HxWorldRect& area, const bool& follows)
        {
            areas.push_back(area);
            more.push_back(follows);
        });
    f.Click(10, 10);
    f.Click(50, 50, Control);
    EXPECT_EQ((std::vector<int>{0, 1}), f.layer->GetSelectedNodes());
    // Drops the areas sent by the first two clicks, so that the count below covers the plain click
    // alone.
    areas.clear();
    more.clear();
    // Node 1 is already selected, yet it is cleared along with node 0 and then selected again.
    // That makes three areas, two for clearing and one for selecting, rather than just one for
    // node 0.
    f.Click(50, 50);
    EXPECT_EQ(std::vector<int>{1}, f.layer->GetSelectedNodes());
    // The two cleared nodes and the selected one are redrawn, the last without "more to come".
    ASSERT_EQ(3u, areas.size());
    EXPECT_EQ((std::vector<bool>{true, true, false}), more);
    // The first area must span x = 10, which shows that node 0 is cleared before node 1.
    EXPECT_LE(areas[0].left, 10);
    EXPECT_GE(areas[0].right, 10);
}

TEST(HxNetworkLayerTest, ADragNearAnotherNodeShowsItThereAndTheReleaseMergesThem)
{
    HxNetwork2 network;
    Node* target = new Node(20, 20, network);
    Node* dragged = new Node(60, 60, network);
    Node* other = new Node(90, 90, network);
    Node* far = new Node(60, 10, network);
    Link* in1 = new Link(other, dragged, network);
    Link* in2 = new Link(far, dragged, network);
    Link* out = new Link(dragged, far, network);
    LayerFixture f(network);
    std::vector<std::string> status;
    f.layer->SignalStatusText().connect([&](std::string text) { status.push_back(text); });

    // The press selects node 1, the one to be dragged; the move then looks for another node near
    // the pointer.
    f.layer->OnLButtonDown(0, Pixel(60, 60));
    f.layer->OnMouseMove(0, Pixel(26, 22)); // 6.3 pixels from the target, within the default 10
    EXPECT_EQ(0, f.layer->GetSnapTarget());
    // While a target is held, the dragged node takes the exact position of the target, not that of
    // the pointer at (26, 22), and the status text shows the same snapped point.
    EXPECT_EQ(20, dragged->GetX());
    EXPECT_EQ(20, dragged->GetY());
    EXPECT_EQ("20,20", status.back());
    f.layer->OnLButtonUp(0, Pixel(26, 22));

    // The dragged node has left the network, so its pointer must not be used from here on. Its
    // links live on: both incoming ones now end at the target and the outgoing one starts there.
    // The selection moves from index 1 to the surviving index 0.
    ASSERT_EQ(3u, network.GetNodeCount());
    EXPECT_EQ(target, in1->GetNode2());
    EXPECT_EQ(target, in2->GetNode2());
    EXPECT_EQ(target, out->GetNode1());
    EXPECT_EQ((std::vector<Link*>{in2, in1}), target->InLinks()); // re-attached last to first
    EXPECT_EQ(std::vector<int>{0}, f.layer->GetSelectedNodes());
    EXPECT_EQ(-1, f.layer->GetSnapTarget());
}

// The pointer stops 6.3 pixels from node 0, so 10 and +10 snap while 3 is too small. Text that is
// not a number from start to end, is empty or exceeds the range of an int turns snapping off, and
// it must do so without an exception leaving the mouse handler.
TEST(HxNetworkLayerTest, SnappingNeedsAWholeNumberAndTheControlKeyHoldsTheTarget)
{
    struct Case
    {
        std::string distance;
        bool snaps;
    } cases[] = {{"10", true}, {"+10", true},          {"abc", false}, {"10px", false},
                 {"", false},  {"99999999999", false}, {"3", false}};
    for (const Case& c : cases)
    {
        HxNetwork2 network;
        new Node(20, 20, network);
        Node* dragged = new Node(60, 60, network);
        LayerFixture f(network);
        f.layer->SetSetting("snapdistance", c.distance);
        f.layer->OnLButtonDown(0, Pixel(60, 60));
        EXPECT_NO_THROW(f.layer->OnMouseMove(0, Pixel(26, 22))) << c.distance;
        EXPECT_EQ(c.snaps ? 0 : -1, f.layer->GetSnapTarget()) << c.distance;
        EXPECT_EQ(c.snaps ? 20 : 26, dragged->GetX()) << c.distance;
        // With the control key the point is not snapped and the target stays.
        f.layer->OnMouseMove(Control, Pixel(30, 30));
        EXPECT_EQ(30, dragged->GetX()) << c.distance;
        EXPECT_EQ(c.snaps ? 0 : -1, f.layer->GetSnapTarget()) << c.distance;
        // (30, 30) is 14.1 pixels from node 0, beyond the distance of 10, so a merge here can come
        // only from the target kept since the previous move. Without a target both nodes remain.
        f.layer->OnLButtonUp(Control, Pixel(30, 30));
        EXPECT_EQ(c.snaps ? 1u : 2u, network.GetNodeCount()) << c.distance;
    }
}

TEST(HxNetworkLayerTest, AnAddedLinkPressedNearANodeStartsThereAndEndsAtTheNodeItIsReleasedOn)
{
    HxNetwork2 network;
    Node* start = new Node(20, 20, network);
    Node* end = new Node(80, 80, network);
    LayerFixture f(network);
    std::vector<std::string> status;
    f.layer->SignalStatusText().connect([&](std::string text) { status.push_back(text); });
    f.layer->SetEditMode(2);
    // The press is 3.2 pixels from the first node, so the link starts at that node instead of at a
    // new one. The third node counted below is the loose end that follows the pointer until the
    // release.
    f.layer->OnLButtonDown(0, Pixel(23, 21));
    ASSERT_EQ(1u, network.GetLinkCount());
    EXPECT_EQ(start, network.GetLink(0)->GetNode1());
    EXPECT_EQ(3u, network.GetNodeCount());
    // Pixel cuts 50.5 down to the whole pixel 50, hence the 50 in the text. The line is reported
    // from the node at (20, 20), not from the pressed point (23, 21).
    f.layer->OnMouseMove(0, Pixel(50.5, 40));
    EXPECT_EQ("Line from (20,20) to (50,40)", status.back());
    f.layer->OnMouseMove(0, Pixel(78, 79));
    f.layer->OnLButtonUp(0, Pixel(78, 79));
    // The release is 2.2 pixels from the second node, so the loose end merges into it and the
    // count falls back from 3 to 2.
    EXPECT_EQ(2u, network.GetNodeCount());
    EXPECT_EQ(end, network.GetLink(0)->GetNode2());
    EXPECT_EQ(std::vector<int>{1}, f.layer->GetSelectedNodes());

    // Undo and redo give the networks before and after, with no extra node.
    HxCommandHistory& history = f.layer->GetCommandHistory();
    history.Undo();
    EXPECT_EQ(0u, network.GetLinkCount());
    EXPECT_EQ(2u, network.GetNodeCount());
    history.Redo();
    ASSERT_EQ(1u, network.GetLinkCount());
    // Redo must bring back a link between the same two node objects; the comparison is by address,
    // so equal coordinates would not be enough.
    EXPECT_EQ(start, network.GetLink(0)->GetNode1());
    EXPECT_EQ(end, network.GetLink(0)->GetNode2());
    EXPECT_EQ(2u, network.GetNodeCount());
}

TEST(HxNetworkLayerTest, StatusTextsUseTheCFormWhateverTheLocale)
{
    LandweaveTest::LocaleGuard comma;
    HxNetwork2 network;
    new Node(10, 10, network);
    LayerFixture f(network);
    // The layer was given the address of this member, so assigning to it changes the scale the
    // layer works with.
    f.conversion = Conversion(100, 100, 4.0);
    std::vector<std::string> status;
    f.layer->SignalStatusText().connect([&](std::string text) { status.push_back(text); });
    f.layer->OnLButtonDown(0, Pixel(10, 10, 4.0));
    // At 4 pixels a world unit, pixel (10, 90) is x = 10 / 4 = 2.5 and y = (100 - 90) / 4 = 2.5. A
    // decimal comma would turn the text into 2,5,2,5, where the separator can no longer be told
    // from the decimals.
    f.layer->OnMouseMove(0, HxPixelPoint{10, 90});
    EXPECT_EQ("2.5,2.5", status.back());
    f.layer->OnLButtonUp(0, HxPixelPoint{10, 90});
}

// The text for a line being drawn needs the start node of the link that comes into the moved node.
// This node has no such link, so the move must end without touching the in-link list and without
// sending a text.
TEST(HxNetworkLayerTest, DraggingANodeWithoutInLinkInLinkModeReadsNothing)
{
    HxNetwork2 network;
    new Node(10, 10, network);
    LayerFixture f(network);
    f.Click(10, 10);
    f.layer->SetEditMode(2);
    std::vector<std::string> status;
    // Connected after the click, so a text can come only from the move.
    f.layer->SignalStatusText().connect([&](std::string text) { status.push_back(text); });
    // In link mode a press makes a link; move the selected free node directly instead.
    f.layer->OnMouseMove(0, Pixel(40, 40));
    EXPECT_TRUE(status.empty());
}

// Nodes 3 and 7 and link 1 are selected. Going from the highest index down keeps the remaining
// ones valid: with node 3 removed first, x = 70 would move to index 6 and index 7 would hit x =
// 80, which has to stay.
TEST(HxNetworkLayerTest, DeletionTakesLinksOfDeletedNodesAndNodesLeftWithoutLinksInFallingOrder)
{
    HxNetwork2 network;
    std::vector<Node*> nodes;
    for (int i = 0; i < 10; ++i)
        nodes.push_back(new Node(i * 10, 5, network));
    new Link(nodes[0], nodes[1], network); // 0: node 1 keeps link 1
    new Link(nodes[1], nodes[2], network); // 1: selected; node 2 has no other link
    new Link(nodes[3], nodes[4], network); // 2: goes with node 3
    new Link(nodes[5], nodes[7], network); // 3: goes with node 7
    LayerFixture f(network);
    // x = 15 is 5 pixels from nodes 1 and 2, just too far for either, so the click takes link 1
    // between them.
    f.Click(15, 5);
    f.Click(30, 5, Control);
    f.Click(70, 5, Control);
    EXPECT_EQ(std::vector<int>{1}, f.layer->GetSelectedLinks());
    EXPECT_EQ((std::vector<int>{3, 7}), f.layer->GetSelectedNodes());
    // 46 is the virtual key code of the Delete key.
    f.layer->OnKeyDown(46, 1, 0);
    // x = 20 goes because the selected link was its last one. x = 40 and x = 50 stay, although
    // they lose their links together with nodes 3 and 7, and so do the nodes that had no link to
    // begin with.
    const std::vector<double> left = {0, 10, 40, 50, 60, 80, 90};
    std::vector<double> xs;
    for (const HxWorldPoint& p : Coordinates(network))
        xs.push_back(p.x);
    EXPECT_EQ(left, xs);
    ASSERT_EQ(1u, network.GetLinkCount());
    EXPECT_EQ(nodes[0], network.GetLink(0)->GetNode1());
    EXPECT_TRUE(f.layer->GetSelectedNodes().empty());
    EXPECT_TRUE(f.layer->GetSelectedLinks().empty());
}

TEST(HxNetworkLayerTest, OnlyALayerWhoseEditableIsTrueDeletesAndOffersDeletion)
{
    RasterTest::LoadLanguageResources();
    // For the empty string the fixture does not set the value at all, so that round checks the
    // default, which does not permit deletion.
    for (const std::string editable : {"true", "false", "", "yes"})
    {
        HxNetwork2 network;
        new Node(10, 10, network);
        LayerFixture f(network, editable);
        std::vector<HxContextMenuItem> items;
        f.layer->OnContextMenu(Pixel(10, 10), items);
        std::vector<unsigned> ids;
        for (const HxContextMenuItem& item : items)
            ids.push_back(item.id);
        EXPECT_EQ(
            editable == "true" ? (std::vector<unsigned>{58023, 0, 58024}) : std::vector<unsigned>{58024}, ids)
            << editable;
        EXPECT_EQ("Properties...", items.back().text);
        EXPECT_EQ(std::vector<int>{0}, f.layer->GetSelectedNodes()) << "the menu selects what lies there";
        // The command is sent even where the menu did not offer it: the layer has to check the
        // setting again when it carries out the command.
        f.layer->OnContextMenuCommand(58023);
        EXPECT_EQ(editable == "true" ? 0u : 1u, network.GetNodeCount()) << editable;
    }
}

TEST(HxNetworkLayerTest, TheContextMenuKeepsTheSelectionOnlyWithinFivePixelsOfIt)
{
    HxNetwork2 network;
    new Node(5, 5, network);
    new Node(6, 5, network);
    LayerFixture f(network);
    // Ten pixels a world unit: five world units would be fifty pixels.
    f.conversion = Conversion(100, 100, 10.0);
    // Click converts with one pixel a unit and would miss here, so the handlers are called with
    // the scale of 10.
    f.layer->OnLButtonDown(0, Pixel(5, 5, 10));
    f.layer->OnLButtonUp(0, Pixel(5, 5, 10));
    ASSERT_EQ(std::vector<int>{0}, f.layer->GetSelectedNodes());
    std::vector<HxContextMenuItem> items;
    // Pixel 53 is 3 from node 0 at pixel 50, so the selection is kept. The next call at pixel 59
    // is 9 from node 0 and 1 from node 1, so the selection changes. Measured in world units, both
    // would lie within 5 of node 0.
    f.layer->OnContextMenu(Pixel(5.3, 5, 10), items);
    EXPECT_EQ(std::vector<int>{0}, f.layer->GetSelectedNodes());
    f.layer->OnContextMenu(Pixel(5.9, 5, 10), items);
    EXPECT_EQ(std::vector<int>{1}, f.layer->GetSelectedNodes());
}

// A class index of -2 means that the test selects none, and the layer then uses class 0. Index 99
// lies outside the two classes and gives no value. A layer that is not editable still adds the
// element, but leaves its property at 0.
TEST(HxNetworkLayerTest, NewElementsTakeTheSelectedClassValueOnlyInsideTheLegend)
{
    struct Case
    {
        std::string editable;
        int selectedClass;
        bool takesValue;
    } cases[] = {{"true", -2, true}, {"true", 1, true}, {"", -2, false}, {"true", 99, false}};
    for (const Case& c : cases)
    {
        HxNetwork2 network;
        network.AddNodeProperty("KIND", true, HxPropertyInfo::ENumeric, 8, 0);
        network.AddLinkProperty("ROAD", true, HxPropertyInfo::ENumeric, 8, 0);
        LayerFixture f(network, c.editable);
        // The field is named KIND; the setting finds it regardless of case.
        f.layer->SetSetting("nodecolormasterfield", "kind");
        f.layer->SetSetting("colormasterfield", "ROAD");
        for (int type : {0, 2})
        {
            f.layer->GetLegend(type).CreateLegend({"a", "b"}, {0x0000FFu, 0x00FF00u});
            f.layer->GetLegend(type).SetInterval(0, 10, 20);
            f.layer->GetLegend(type).SetInterval(1, 20, 30);
            if (c.selectedClass != -2)
                f.layer->GetLegend(type).SetSelectedIndex(c.selectedClass);
        }
        // Both legends get the same intervals, so the value read from the node legend also serves
        // for the link below.
        const double expected = f.layer->GetLegend(2).GetValue(c.selectedClass == 1 ? 1 : 0);
        f.layer->SetEditMode(1);
        f.Click(50, 50);
        ASSERT_EQ(1u, network.GetNodeCount()) << c.editable << c.selectedClass;
        // With a class value of 0, a value taken and a value left out would look the same.
        ASSERT_NE(0.0, expected);
        EXPECT_EQ(c.takesValue ? expected : 0.0, network.GetNode(0)->GetProperty(0).GetDoubleValue())
            << c.editable << c.selectedClass;
        f.layer->SetEditMode(2);
        // Both ends are more than 10 pixels from the node at (50, 50), so nothing snaps and the
        // link gets two new nodes.
        f.Drag(10, 10, 30, 30);
        ASSERT_EQ(1u, network.GetLinkCount());
        EXPECT_EQ(c.takesValue ? expected : 0.0, network.GetLink(0)->GetProperty(0).GetDoubleValue())
            << c.editable << c.selectedClass;
    }
}

TEST(HxNetworkLayerTest, AddNodeUndoRedoAndDirectChangesDropTheNetworksCommands)
{
    HxNetwork2 network;
    LayerFixture f(network);
    HxCommandHistory& history = f.layer->GetCommandHistory();
    f.layer->SetEditMode(1);
    f.Click(50, 50);
    ASSERT_EQ(1u, network.GetNodeCount());
    history.Undo();
    EXPECT_EQ(0u, network.GetNodeCount());
    history.Redo();
    // The second redo has nothing left to redo and must not add the node twice.
    history.Redo();
    EXPECT_EQ(1u, network.GetNodeCount());
    f.Click(20, 20);
    EXPECT_EQ(2u, network.GetNodeCount());
    EXPECT_TRUE(HistoryNames(history, &network));

    // A direct deletion leaves no command that could reach the deleted node.
    f.layer->SetEditMode(0);
    f.Click(20, 20);
    // The deletion itself cannot be undone. Commands kept from before would refer to a node that
    // no longer exists, so all those of this network are dropped and the two undos below change
    // nothing.
    f.layer->OnContextMenuCommand(58023);
    EXPECT_FALSE(HistoryNames(history, &network));
    history.Undo();
    history.Undo();
    EXPECT_EQ(1u, network.GetNodeCount());

    // So does a merge: the added node that is dragged onto another one is gone.
    f.layer->SetEditMode(1);
    f.Click(80, 80);
    EXPECT_TRUE(HistoryNames(history, &network));
    f.layer->SetEditMode(0);
    // (52, 52) is 2.8 pixels from the node at (50, 50), within the default snap distance, so the
    // release merges the two.
    f.Drag(80, 80, 52, 52);
    EXPECT_EQ(1u, network.GetNodeCount());
    EXPECT_FALSE(HistoryNames(history, &network));
    history.Undo();
    EXPECT_EQ(1u, network.GetNodeCount());
}

// Both rounds share one network, so the last undo of the first round has to restore 5.0 for the
// second. In the round that is not editable the dialog still opens, but the edit has no effect and
// undo and redo leave 5.0.
TEST(HxNetworkLayerTest, PropertiesGoThroughTheDialogAndAnUndoableCommand)
{
    HxNetwork2 network;
    network.AddNodeProperty("NAME", true, HxPropertyInfo::EString, 10, 0);
    network.AddNodeProperty("POP", true, HxPropertyInfo::ENumeric, 8, 0);
    new Node(10, 10, network, {HxProperty(std::string("x")), HxProperty(5.0)});
    for (const std::string editable : {"true", "false"})
    {
        LayerFixture f(network, editable);
        auto* dialog = new ScriptedDialog();
        dialog->edit = [](HxPropertiesDlgBase::PropertyMap& map, bool editable)
        {
            // Stands for the user typing into the POP row; the flag passed on is the one the layer
            // gave the dialog.
            HxPropertiesTable::CommitEdit(map, editable, "POP", "12.5");
        };
        f.layer->SetNodePropertiesDialog(dialog);
        f.layer->OnLButtonDblClk(0, Pixel(10, 10));
        EXPECT_EQ(0, dialog->shown) << "nothing selected";
        f.Click(10, 10);
        f.layer->OnLButtonDblClk(0, Pixel(10, 10));
        ASSERT_EQ(1, dialog->shown);
        EXPECT_EQ(editable == "true", dialog->shownEditable);
        EXPECT_EQ("x", dialog->shownProperties["NAME"].GetStringValue());
        const double expected = editable == "true" ? 12.5 : 5.0;
        EXPECT_EQ(expected, network.GetNode(0)->GetProperty(1).GetDoubleValue()) << editable;
        f.layer->GetCommandHistory().Undo();
        EXPECT_EQ(5.0, network.GetNode(0)->GetProperty(1).GetDoubleValue());
        f.layer->GetCommandHistory().Redo();
        EXPECT_EQ(expected, network.GetNode(0)->GetProperty(1).GetDoubleValue());
        f.layer->GetCommandHistory().Undo();
    }
}

TEST(HxNetworkLayerTest, LegendDataProvidersByTypeFieldAndSettings)
{
    HxNetwork2 network;
    network.AddNodeProperty("SIZE", true, HxPropertyInfo::ENumeric, 8, 0);
    network.AddLinkProperty("SPEED", true, HxPropertyInfo::ENumeric, 8, 0);
    network.AddLinkProperty("NAME", true, HxPropertyInfo::EString, 8, 0);
    const double sizes[] = {4, 1, 9, 7};
    std::vector<Node*> nodes;
    for (double size : sizes)
        nodes.push_back(new Node(size, size, network, {HxProperty(size)}));
    new Link(nodes[0], nodes[1], network, {HxProperty(30.0), HxProperty(std::string("a"))});
    LayerFixture f(network);
    f.layer->SetSetting("colormasterfield", "speed");
    f.layer->SetSetting("widthmasterfield", "NAME");
    f.layer->SetSetting("nodecolormasterfield", "SIZE");
    f.layer->SetSetting("noderadiusmasterfield", "none");

    // The caller owns the returned provider, hence the unique_ptr; a null pointer means there is
    // none for this type.
    std::unique_ptr<HxLegendDataProvider> colours(f.layer->GetLegendDataProvider(0));
    ASSERT_TRUE(colours);
    std::vector<double> values;
    EXPECT_TRUE(colours->GetValues(values));
    EXPECT_EQ(std::vector<double>{30}, values);
    std::unique_ptr<HxLegendDataProvider> widths(f.layer->GetLegendDataProvider(1));
    ASSERT_TRUE(widths);
    values.clear();
    // NAME holds text: a provider exists for the field, but it cannot deliver numbers. For type 3
    // the field is none, so there is no provider at all.
    EXPECT_FALSE(widths->GetValues(values));
    EXPECT_FALSE(f.layer->GetLegendDataProvider(3));
    EXPECT_FALSE(f.layer->GetLegendDataProvider(4));

    f.layer->SetSampleSeed(7u);
    std::unique_ptr<HxLegendDataProvider> nodeValues(f.layer->GetLegendDataProvider(2));
    ASSERT_TRUE(nodeValues);
    EXPECT_EQ(4u, nodeValues->GetNumberOfValues());
    values.clear();
    EXPECT_TRUE(nodeValues->GetValues(values));
    EXPECT_EQ((std::vector<double>{4, 1, 9, 7}), values);
    std::vector<double> sample;
    // Of the 6 values the last two are the smallest and the largest of the data, 1 and 9, so a
    // legend built from a sample still covers the whole range.
    EXPECT_TRUE(nodeValues->GetRandomSample(sample, 6, 4));
    ASSERT_EQ(6u, sample.size());
    EXPECT_EQ(1, sample[4]);
    EXPECT_EQ(9, sample[5]);
    std::vector<double> again;
    // A fresh provider starts again from the seed held by the layer, whereas the first one has
    // already drawn.
    EXPECT_TRUE(std::unique_ptr<HxLegendDataProvider>(f.layer->GetLegendDataProvider(2))
                    ->GetRandomSample(again, 6, 4));
    EXPECT_EQ(sample, again) << "the same seed draws the same sample";
    // A total beyond the elements draws no index past them.
    std::vector<double> wide;
    EXPECT_TRUE(nodeValues->GetRandomSample(wide, 50, 1000));
    EXPECT_EQ(50u, wide.size());

    // Hidden links take both link providers away, including the colour provider that worked above.
    f.layer->SetSetting("showlinks", "false");
    EXPECT_FALSE(f.layer->GetLegendDataProvider(1));
    EXPECT_FALSE(f.layer->GetLegendDataProvider(0));
}

TEST(HxNetworkLayerTest, LayerDescriptionLegendsAndFieldSets)
{
    RasterTest::LoadLanguageResources();
    HxNetworkLayer::HxNetworkLayerInfo info;
    EXPECT_TRUE(info.CanOpenFile("/data/roads.shp"));
    EXPECT_FALSE(info.CanOpenFile("/data/roads.SHP"));
    EXPECT_FALSE(info.CanOpenFile("/data/roads.dbf"));
    EXPECT_EQ(HxLayerClassIdFromText("{49A0E9C1-1ECA-40B2-84C7-64E30ABEF247}"), info.GetClassId());
    ASSERT_EQ(23u, info.GetEntries().size());
    EXPECT_EQ("mapdatafilename", info.GetEntries().front().key);
    EXPECT_EQ(1, info.GetApplyFunction("shownodes"));
    EXPECT_EQ(0, info.GetApplyFunction("snapdistance"));

    // Passing false takes over the reference the new layer already has; adding another would keep
    // it alive for ever.
    boost::intrusive_ptr<HxLayer> created(info.CreateLayer(), false);
    auto& layer = dynamic_cast<HxNetworkLayer&>(*created);
    EXPECT_EQ("HxNetworkLayer", layer.GetTypeName());
    EXPECT_EQ("10", layer.GetSetting("snapdistance"));
    EXPECT_EQ("true", layer.GetSetting("shownodes"));
    const std::vector<HxMapLegend*> legends = layer.GetLegends();
    ASSERT_EQ(4u, legends.size());
    EXPECT_EQ("Link colour", legends[0]->GetName());
    EXPECT_EQ(1, legends[1]->GetLegendValueType());
    EXPECT_EQ(0, legends[2]->GetLegendValueType());
    EXPECT_EQ("Node radius", legends[3]->GetName());
    EXPECT_TRUE(layer.GetLegendFields(3).empty());
    try
    {
        // The legend types are 0 to 3, so 4 is the first one outside. The exception is caught by
        // hand because its text is checked too.
        layer.GetLegendFields(4);
        FAIL() << "no throw";
    }
    catch (const HxTextException& error)
    {
        EXPECT_STREQ("Unknown legend type", error.what());
    }
    // Without a network nothing answers but the empty extent.
    EXPECT_EQ(HxWorldRect(), layer.GetExtent());
    EXPECT_FALSE(layer.GetLegendDataProvider(0));
    int changed = 0;
    layer.SignalLayerChanged().connect([&](HxLayer*) { ++changed; });
    // A change in one legend must reach listeners of the layer, exactly once.
    legends[2]->HasChanged();
    EXPECT_EQ(1, changed);
}

TEST(HxNetworkLayerTest, ASecondApplySettingsReadsANewNetworkAndForgetsTheOldOnesCommands)
{
    LandweaveTest::TempDir dir;
    LandweaveTest::WriteShapes(dir.File("p.shp"), SHPT_POINT, {{LandweaveTest::Part{{10, 10}}}});
    boost::intrusive_ptr<HxNetworkLayer> layer(new HxNetworkLayer(), false);
    HxPixel2WorldCoorConv conversion = Conversion();
    layer->SetPixel2WorldCoorConv(&conversion);
    // Uses a reader on a file instead of the fixture's pass-through, so that each ApplySettings
    // can build a network of its own.
    layer->SetDataReader(new HxDataReaderNetwork2FromShpPoints(dir.File("p.shp"), ""));
    layer->SetSetting("editable", "true");
    layer->ApplySettings();
    HxNetwork2* first = layer->GetNetwork();
    ASSERT_NE(nullptr, first);
    layer->SetEditMode(1);
    layer->OnLButtonDown(0, Pixel(50, 50));
    layer->OnLButtonUp(0, Pixel(50, 50));
    // The undo leaves the added node waiting in the redo part of the history. If that command
    // survived the second ApplySettings, the redo at the end would act on the network that was
    // replaced.
    layer->GetCommandHistory().Undo();
    layer->ApplySettings();
    EXPECT_NE(nullptr, layer->GetNetwork());
    EXPECT_EQ(1u, layer->GetNetwork()->GetNodeCount());
    EXPECT_TRUE(layer->GetCommandHistory().GetCommands().empty());
    EXPECT_TRUE(layer->GetSelectedNodes().empty());
    layer->GetCommandHistory().Redo();
    EXPECT_EQ(1u, layer->GetNetwork()->GetNodeCount());
}

} // namespace HxNetworkLayerTests
