/*
 * Checks how edit commands travel to and from XML. One half writes small command documents to a
 * temporary folder and loads them through the history as a group, which has to arrive complete and
 * not yet run, or be refused with a message while the history and the grid stay as they were. The
 * other half takes single commands through OnWrite and OnRead on a DOM element, for grid pen
 * strokes, link properties, node moves and group names. Network commands are tested only in that
 * second way, because the file loader refuses them.
 */
#include "../HxRasterTestMaps.h"
#include "HxTestGrid.h"

#include "LandweaveMFCUISDK/LayerViewer/HxCommandHistory.h"
#include "LandweaveMFCUISDK/LayerViewer/HxGridLayer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxGridLayerCommands.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayerCollection.h"
#include "LandweaveMFCUISDK/LayerViewer/HxNetwork2Commands.h"
#include "LandweaveMFCUISDK/LayerViewer/HxRasterMapLayer.h"

#include "LandweaveTestSupport.h"

#include "LandweaveLib/HxException.h"
#include "LandweaveLib/HxXmlFile.h"

#include <boost/intrusive_ptr.hpp>
#include <gtest/gtest.h>
#include <xercesc/dom/DOMElement.hpp>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace HxCommandFileTests
{
using namespace LandweaveMFCUISDK::LayerViewer;
using GridTest::TestGrid;
using GridTest::TestGridSource;

namespace
{

// A grid layer of 2 rows and 3 columns holding 9 everywhere, with the legend zero … three
// (values 0 to 3), in a window's layer collection with its history.
struct CommandFileFixture
{
    // The cells start at 9, a value outside the legend's 0 to 3, so a painted cell cannot be
    // mistaken for an untouched one. Passing false keeps the intrusive pointer from adding a
    // reference, so it takes over the one the new layer starts with.
    CommandFileFixture() : grid(2, 3, 9.0), layer(new HxGridLayer, false)
    {
        RasterTest::LoadLanguageResources();
        LandweaveTest::EnsureXmlPlatform();
        // The source holds the grid's address. The grid is declared before the layer and is
        // therefore destroyed after it.
        layer->SetGridDataSource(std::make_unique<TestGridSource>(&grid));
        layer->GetLegend().CreateLegend({"zero", "one", "two", "three"},
                                        {0x0000FFu, 0x00FF00u, 0xFF0000u, 0xFFFF00u});
        layer->SetSetting("editable", "true");
        // EXPECT instead of ASSERT, because ASSERT returns from the function with an expression
        // that a constructor does not allow.
        EXPECT_TRUE(layer->ApplySettings());
        layer->SetLayerCollection(&collection);
    }
    // The collection is declared after the layer and so dies first; detaching here keeps the layer
    // from holding a pointer to a destroyed collection.
    ~CommandFileFixture() { layer->SetLayerCollection(nullptr); }

    HxCommandHistory& History() { return collection.GetCommandHistory(); }
    // Flattens the grid row by row, so with 3 columns the cell (row, col) lands at index row * 3 +
    // col; (1,2) is index 5.
    std::vector<double> Cells() const
    {
        std::vector<double> cells;
        for (int row = 0; row < grid.NRows(); ++row)
            for (int col = 0; col < grid.NCols(); ++col)
                cells.push_back(grid.GetValue(row, col));
        return cells;
    }
    // The file name is the same on each call, so a document has to be loaded before the next one
    // is written.
    std::string Write(const std::string& content)
    {
        const std::string path = folder.File("commands.xml");
        LandweaveTest::WriteTextFile(path, content);
        return path;
    }

    LandweaveTest::TempDir folder;
    TestGrid grid;
    boost::intrusive_ptr<HxGridLayer> layer;
    HxLayerCollection collection;
};

// Takes text instead of numbers so that the tests can also pass values that must be refused, such
// as "1.5x" or "2147483648". Nothing is escaped.
std::string PenElement(const std::string& row, const std::string& col, const std::string& oldValue,
                       const std::string& category)
{
    return "<command class=\"gridcommand\" type=\"pentool\"><rowCol row=\"" + row + "\" col=\"" + col +
           "\"/><oldValue value=\"" + oldValue + "\"/><newCategory value=\"" + category + "\"/></command>";
}

std::string Document(const std::string& body)
{
    return "<?xml version=\"1.0\"?>\n<commands>" + body + "</commands>\n";
}

// Splits the probe's name at its last blank and adds one to the number behind it: "Group 7" gives
// "Group 8". The answer holds only until another group is constructed, so call it directly before
// the load. A name that does not end in a number makes stoi throw.
std::string NextGroupName()
{
    // Every group takes the next number: the one after this probe is the next loaded group's.
    const std::string probe = HxCommandGroup().GetName();
    const std::size_t blank = probe.rfind(' ');
    return probe.substr(0, blank + 1) + std::to_string(std::stoi(probe.substr(blank + 1)) + 1);
}

// Both a bad index and a command of another class end in an exception, which fails the test
// instead of dereferencing null.
const HxGridLayerPenToolCommand& Pen(const HxCommandGroup& group, std::size_t index)
{
    const auto* pen = dynamic_cast<const HxGridLayerPenToolCommand*>(group.GetCommands().at(index).get());
    if (pen == nullptr)
        throw std::logic_error("not a pen-tool command");
    return *pen;
}

// Compares doubles by representation, since == calls -0.0 and 0.0 equal. The copy through memcpy
// avoids the aliasing rules a pointer cast would break.
std::uint64_t Bits(double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

} // namespace

TEST(HxCommandFile, ADocumentWithoutCommandsStoresAnEmptyGroupNamedFromTheCounter)
{
    CommandFileFixture f;
    const std::string expected = NextGroupName();
    // The element is called note and merely has an attribute called command, so it must not count
    // as a command.
    EXPECT_TRUE(f.History().LoadCommandGroup(f.layer.get(), f.Write(Document("<note command=\"x\"/>"))));
    ASSERT_EQ(1u, f.History().GetCommandGroups().size());
    EXPECT_EQ(expected, f.History().GetCommandGroups().front().GetName());
    EXPECT_TRUE(f.History().GetCommandGroups().front().GetCommands().empty());
}

TEST(HxCommandFile, CommandsAtAnyDepthLoadInDocumentOrderWithoutRunning)
{
    CommandFileFixture f;
    // One command sits directly under the root, one two levels down and one a single level down.
    // Document order is therefore (1,2), (0,0), (1,0), whatever the depth.
    const std::string body = PenElement("1", "2", "5", "1") + "<a><b>" + PenElement("0", "0", "-0.5", "2") +
                             "</b>" + PenElement("1", "0", "7", "3") + "</a>";
    ASSERT_TRUE(f.History().LoadCommandGroup(f.layer.get(), f.Write(Document(body))));
    ASSERT_EQ(1u, f.History().GetCommandGroups().size());
    const HxCommandGroup& group = f.History().GetCommandGroups().front();
    ASSERT_EQ(3u, group.GetCommands().size());
    const int expected[3][3] = {{1, 2, 1}, {0, 0, 2}, {1, 0, 3}};
    const double oldValues[3] = {5, -0.5, 7};
    for (std::size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i][0], Pen(group, i).GetCell().row);
        EXPECT_EQ(expected[i][1], Pen(group, i).GetCell().col);
        EXPECT_EQ(expected[i][2], Pen(group, i).GetNewCategory());
        EXPECT_EQ(oldValues[i], Pen(group, i).GetOldValue());
    }
    // The unchanged cells and the empty undo list together show that loading neither runs the
    // commands nor makes them undoable.
    EXPECT_EQ(std::vector<double>(6, 9.0), f.Cells());
    EXPECT_TRUE(f.History().GetCommands().empty());

    // Applying the loaded group paints the cells with the classes' values; undo takes them back
    // to the old values the file gives.
    HxCommandGroup applied = group;
    applied.Do();
    // Class 2 goes to (0,0) at index 0, class 3 to (1,0) at index 3 and class 1 to (1,2) at index
    // 5.
    EXPECT_EQ(std::vector<double>({2, 9, 9, 3, 9, 1}), f.Cells());
    applied.Undo();
    // The grid held 9 in these cells before the group ran, yet undo writes -0.5, 7 and 5: it
    // relies on the stored old values, not on what Do replaced.
    EXPECT_EQ(std::vector<double>({-0.5, 9, 9, 7, 9, 5}), f.Cells());
}

TEST(HxCommandFile, APenToolElementWrittenAndReadBackKeepsTheOldValueBitForBit)
{
    CommandFileFixture f;
    // Each value breaks a careless text conversion: 0.1 needs 17 significant digits, -0.0 its
    // sign, 1e300 and the smallest denormal the full exponent range, and the last three have no
    // digits at all.
    const double values[] = {0.1,
                             -0.0,
                             1e300,
                             std::numeric_limits<double>::denorm_min(),
                             -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN()};
    for (const double value : values)
    {
        SCOPED_TRACE(value);
        f.grid.SetRow(1, {0, 0, value});
        f.layer->GetLegend().SetSelectedIndex(2);
        // The command takes the cell's value and the selected class from the layer without being
        // run, so both must be set beforehand.
        HxGridLayerPenToolCommand written(f.layer.get(), HxRowCol(1, 2));
        LandweaveTest::XmlDocument document("command");
        written.OnWrite(document.Root());

        // The second command starts out with class 0, so the 2 checked below can only come from
        // the element.
        f.layer->GetLegend().SetSelectedIndex(0);
        HxGridLayerPenToolCommand read(f.layer.get(), HxRowCol(1, 2));
        // The cell changes before the reading, so an old value fetched from the grid at that
        // moment would show up as 4.
        f.grid.SetRow(1, {0, 0, 4});
        read.OnRead(document.Root());
        EXPECT_EQ(2, read.GetNewCategory());
        EXPECT_EQ(1, read.GetCell().row);
        EXPECT_EQ(2, read.GetCell().col);
        // NaN is not equal to itself and its payload bits need not survive as text, so only its
        // being NaN is checked.
        if (std::isnan(value))
            EXPECT_TRUE(std::isnan(read.GetOldValue()));
        else
            EXPECT_EQ(Bits(value), Bits(read.GetOldValue())) << document.Serialise();
    }
    f.layer->GetLegend().SetSelectedIndex(1);
    LandweaveTest::XmlDocument document("command");
    HxGridLayerPenToolCommand(f.layer.get(), HxRowCol(0, 1)).OnWrite(document.Root());
    // The serialised attributes come in alphabetical order, col before row, although PenElement
    // writes row first; the order has no meaning in XML. A whole number is written without a
    // decimal point.
    EXPECT_EQ("<command class=\"gridcommand\" type=\"pentool\"><rowCol col=\"1\" row=\"0\"/>"
              "<oldValue value=\"9\"/><newCategory value=\"1\"/></command>",
              document.Serialise());
}

TEST(HxCommandFile, RefusedFilesStoreNoGroupAndChangeNothing)
{
    struct Case
    {
        const char* what;
        std::string content;
        const char* reason;
    };
    const std::string pen = PenElement("0", "0", "1", "1");
    // The reasons number the commands from 1. Where a good pen element comes first, the bad one is
    // command 2, and the good one must be dropped with it. The upper bounds are exclusive: with 3
    // columns and 4 classes, column 3 and class 4 are the first ones refused. 2147483648 is one
    // more than the largest signed 32-bit integer.
    const Case cases[] = {
        {"network command",
         Document(pen +
                  "<command class=\"networkcommand\" type=\"addnode\"><newnode X=\"1\" Y=\"2\"/></command>"),
         "command 2: No command is made of class 'networkcommand' and type 'addnode'."},
        {"unknown class", Document("<command class=\"roadcommand\" type=\"pentool\"/>"),
         "command 1: No command is made of class 'roadcommand' and type 'pentool'."},
        {"unknown type", Document("<command class=\"gridcommand\" type=\"spray\"/>"),
         "command 1: No command is made of class 'gridcommand' and type 'spray'."},
        {"flood fill", Document(pen + "<command class=\"gridcommand\" type=\"floodfill\"/>"),
         "command 2: Implement me"},
        {"row -1", Document(PenElement("-1", "0", "1", "1")),
         "command 1: The cell (-1,0) lies outside the grid of 2 rows and 3 columns."},
        {"column past the grid", Document(PenElement("0", "3", "1", "1")),
         "command 1: The cell (0,3) lies outside the grid of 2 rows and 3 columns."},
        {"class past the legend", Document(PenElement("0", "0", "1", "4")),
         "command 1: The class 4 is not in the legend of 4 classes."},
        {"negative class", Document(PenElement("0", "0", "1", "-1")),
         "command 1: The class -1 is not in the legend of 4 classes."},
        {"real with a tail", Document(pen + PenElement("0", "1", "1.5x", "1")),
         "command 2: Attribute 'value' of 'oldValue': '1.5x' is not a number."},
        {"integer past 32 bits", Document(PenElement("2147483648", "0", "1", "1")),
         "command 1: Attribute 'row' of 'rowCol': '2147483648' is not a 32-bit integer."},
        {"missing child",
         Document("<command class=\"gridcommand\" type=\"pentool\"><rowCol row=\"0\" col=\"0\"/>"
                  "<newCategory value=\"1\"/></command>"),
         "command 1: The element 'oldValue' is missing."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new fixture for each case, so that a group or a painted cell left by one case cannot
        // disturb the next.
        CommandFileFixture f;
        const std::string path = f.Write(c.content);
        try
        {
            // The result is dropped on purpose: a refusal has to arrive as an exception, and
            // reaching the next line is the failure.
            static_cast<void>(f.History().LoadCommandGroup(f.layer.get(), path));
            ADD_FAILURE() << "loaded";
        }
        catch (const HxTextException& e)
        {
            EXPECT_EQ("Cannot load command file '" + path + "': " + c.reason, std::string(e.what()));
        }
        EXPECT_TRUE(f.History().GetCommandGroups().empty());
        EXPECT_EQ(std::vector<double>(6, 9.0), f.Cells());
    }
}

// A command as deep as a file may nest loads; a file nested deeper is refused as it is read, with a
// reason that names it, however deep it goes.
TEST(HxCommandFile, ACommandAtTheDeepestLevelLoadsAndDeeperFilesAreRefused)
{
    CommandFileFixture f;
    // Wraps the text in the given number of nested elements, each adding one level of depth.
    const auto nested = [](int levels, const std::string& inside) {
        std::string text;
        for (int i = 0; i < levels; ++i)
            text += "<a>";
        text += inside;
        for (int i = 0; i < levels; ++i)
            text += "</a>";
        return text;
    };
    // The root, the folders, the command and, deepest, its parts.
    const int limit = LandweaveLib::IO::kMaximumXmlDepth;
    // With limit - 3 wrappers the root is level 1, the wrappers are levels 2 to limit - 2, the
    // command is level limit - 1 and its children sit exactly at the limit.
    ASSERT_TRUE(f.History().LoadCommandGroup(
        f.layer.get(), f.Write(Document(nested(limit - 3, PenElement("1", "2", "5", "1"))))));
    ASSERT_EQ(1u, f.History().GetCommandGroups().size());
    ASSERT_EQ(1u, f.History().GetCommandGroups().front().GetCommands().size());
    EXPECT_EQ(2, Pen(f.History().GetCommandGroups().front(), 0).GetCell().col);

    // One more wrapper already pushes the command's children to limit + 1. The 50000 levels check
    // that the refusal still comes as an ordinary exception at an extreme depth.
    for (const int levels : {limit - 2, 50000})
    {
        SCOPED_TRACE(levels);
        const std::string path = f.Write(Document(nested(levels, PenElement("1", "2", "5", "1"))));
        try
        {
            static_cast<void>(f.History().LoadCommandGroup(f.layer.get(), path));
            ADD_FAILURE() << "loaded";
        }
        catch (const HxTextException& e)
        {
            // The path appears twice because the loader puts its own message in front of the XML
            // reader's, and both name the file.
            EXPECT_EQ("Cannot load command file '" + path + "': The XML file '" + path +
                          "' nests elements deeper than " + std::to_string(limit) + " levels.",
                      std::string(e.what()));
        }
        // The group loaded before is still there, and the refused file has added none.
        EXPECT_EQ(1u, f.History().GetCommandGroups().size());
    }
}

TEST(HxCommandFile, FilesThatDoNotParseOrReachOutsideAreRefusedWhole)
{
    CommandFileFixture f;
    // Lies beside the command file and holds a valid pen element, so an expanded entity would load
    // as a command instead of failing by accident.
    LandweaveTest::WriteTextFile(f.folder.File("secret.xml"), PenElement("0", "0", "1", "1"));
    const std::string whole = Document(PenElement("0", "0", "1", "1") + PenElement("1", "1", "2", "2"));
    struct Case
    {
        const char* what;
        std::string content;
        const char* reason;
    };
    const Case cases[] = {
        {"cut in the middle", whole.substr(0, whole.size() / 2), ""},
        {"external entity",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE commands [<!ENTITY secret SYSTEM \"secret.xml\">]>\n"
         "<commands>&secret;</commands>\n",
         "External entities are not allowed: 'secret'."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string path = f.Write(c.content);
        try
        {
            static_cast<void>(f.History().LoadCommandGroup(f.layer.get(), path));
            ADD_FAILURE() << "loaded";
        }
        catch (const HxTextException& e)
        {
            const std::string text = e.what();
            // Position 0 means that the message begins with the loader's prefix; the reason may
            // stand anywhere after it.
            EXPECT_EQ(0u, text.find("Cannot load command file '" + path + "': ")) << text;
            EXPECT_NE(std::string::npos, text.find(c.reason)) << text;
        }
        EXPECT_TRUE(f.History().GetCommandGroups().empty());
    }
}

TEST(HxCommandFile, APenToolNeedsAGridLayer)
{
    CommandFileFixture f;
    const auto map = RasterTest::MakeMap<int>(LandweaveLib::MapData::EInMemory, 2, 3, {0, 1, 2, 3, 4, 5});
    // The layer is given a bare pointer to the map, which is declared first and so outlives it.
    boost::intrusive_ptr<HxRasterMapLayer> raster(new HxRasterMapLayer(static_cast<const HxMap*>(map.get())),
                                                  false);
    const std::string path = f.Write(Document(PenElement("0", "0", "1", "1")));
    // Covers a layer of another kind and no layer at all. The casts give both entries the same
    // type, without which the braced list has no deducible element type.
    for (HxLayer* layer : {static_cast<HxLayer*>(raster.get()), static_cast<HxLayer*>(nullptr)})
    {
        EXPECT_THROW(static_cast<void>(f.History().LoadCommandGroup(layer, path)), HxTextException);
        EXPECT_TRUE(f.History().GetCommandGroups().empty());
    }
}

namespace
{
// Two nodes and a link between them with the link fields "name" and "lanes", and a node field.
struct NetworkFixture
{
    // The order matters: the nodes must exist before the link that joins them, and the link fields
    // before the link's values, which match the fields by position, "Main" for name and "2" for
    // lanes.
    NetworkFixture()
    {
        LandweaveTest::EnsureXmlPlatform();
        RasterTest::LoadLanguageResources();
        a = new HxNetwork2::HxNetworkNode(0, 0, network);
        b = new HxNetwork2::HxNetworkNode(10, 0.5, network);
        network.AddLinkProperty("name", true, HxPropertyInfo::EString, -1, -1);
        network.AddLinkProperty("lanes", true, HxPropertyInfo::EString, -1, -1);
        link = new HxNetwork2::HxNetworkLink(a, b, network, {HxProperty("Main"), HxProperty("2")});
    }

    HxNetwork2 network;
    HxNetwork2::HxNetworkNode* a;
    HxNetwork2::HxNetworkNode* b;
    HxNetwork2::HxNetworkLink* link;
};
} // namespace

TEST(HxCommandFile, AnEditPropertiesElementHoldsEveryFieldAndReadsOnlyOverAMatchingLink)
{
    NetworkFixture n;
    // The first list holds the old values and the second the new ones. Only lanes changes, from 2
    // to 3, but name is written as well, because the element lists each field by its name.
    HxNetwork2EditLinkPropertiesCommand written(&n.network, n.link, {HxProperty("Main"), HxProperty("2")},
                                                {HxProperty("Main"), HxProperty("3")});
    LandweaveTest::XmlDocument document("command");
    written.OnWrite(document.Root());
    EXPECT_EQ("<command class=\"networkcommand\" type=\"editlinkproperties\"><beginnode X=\"0\" Y=\"0\"/>"
              "<endnode X=\"10\" Y=\"0.5\"/><oldProperties>"
              "<property newvalue=\"Main\" oldvalue=\"Main\" property=\"name\"/>"
              "<property newvalue=\"3\" oldvalue=\"2\" property=\"lanes\"/></oldProperties></command>",
              document.Serialise());

    // Starts with empty lists, so the values checked below come from the element. The link is
    // found again through the coordinates of its two ends.
    HxNetwork2EditLinkPropertiesCommand read(&n.network, n.link, {}, {});
    read.OnRead(document.Root());
    EXPECT_EQ(n.link, read.GetElement());
    ASSERT_EQ(2u, read.GetNewProperties().size());
    EXPECT_EQ("3", read.GetNewProperties()[1].GetStringValue());
    EXPECT_EQ("2", read.GetOldProperties()[1].GetStringValue());

    // Over a network without a link at those ends, or with a name that is no link field, the
    // reading throws and the command keeps what it had.
    NetworkFixture other;
    // The element asks for an end at (10, 0.5); with the node at y 0.25 no link matches.
    other.b->SetCoords(10, 0.25);
    HxNetwork2EditLinkPropertiesCommand kept(&other.network, other.link, {HxProperty("x")},
                                             {HxProperty("y")});
    EXPECT_THROW(kept.OnRead(document.Root()), HxTextException);
    // The field is added to the first network only, so the element written next names a field that
    // the other network does not know.
    n.network.AddLinkProperty("width", true, HxPropertyInfo::EString, -1, -1);
    LandweaveTest::XmlDocument withWidth("command");
    HxNetwork2EditLinkPropertiesCommand(&n.network, n.link, {}, {}).OnWrite(withWidth.Root());
    HxNetwork2EditLinkPropertiesCommand noWidth(&other.network, other.link, {HxProperty("x")},
                                                {HxProperty("y")});
    // Puts the end node back where the element expects it, leaving the unknown field as the one
    // reason for the reading to throw.
    other.b->SetCoords(10, 0.5);
    EXPECT_THROW(noWidth.OnRead(withWidth.Root()), HxTextException);
    // The link and both lists must be untouched after either failure; a half-done read would leave
    // a command that undoes to the wrong values.
    for (const auto* command : {&kept, &noWidth})
    {
        EXPECT_EQ(other.link, command->GetElement());
        ASSERT_EQ(1u, command->GetOldProperties().size());
        EXPECT_EQ("x", command->GetOldProperties()[0].GetStringValue());
        EXPECT_EQ("y", command->GetNewProperties()[0].GetStringValue());
    }
}

TEST(HxCommandFile, MoveNodeAndTheGroupNameTravelThroughTheirElements)
{
    NetworkFixture n;
    // The new coordinates come before the old ones, as the expected element shows: 0.1 and 1e-300
    // are the target, 10 and 0.5 the origin.
    HxNetwork2MoveNodeCommand written(&n.network, n.b, 0.1, 1e-300, 10, 0.5);
    LandweaveTest::XmlDocument document("command");
    written.OnWrite(document.Root());
    // 0.1 is written with 17 significant digits, enough for a double to read back exactly.
    EXPECT_EQ("<command class=\"networkcommand\" type=\"movenode\"><oldNode X=\"10\" Y=\"0.5\"/>"
              "<newNode X=\"0.10000000000000001\" Y=\"1e-300\"/></command>",
              document.Serialise());
    // Built for the other node, so that moving the right one below proves the node was looked up
    // at the old coordinates. The written command was never run, so that node is still at (10,
    // 0.5).
    HxNetwork2MoveNodeCommand read(&n.network, n.a, 0, 0, 0, 0);
    read.OnRead(document.Root());
    read.Do();
    EXPECT_EQ(0.1, n.b->GetX());
    EXPECT_EQ(1e-300, n.b->GetY());
    read.Undo();
    EXPECT_EQ(10, n.b->GetX());
    // No node at the old coordinates any more: the command stays as it was.
    n.b->SetCoords(11, 0.5);
    // Running this command after the failed read still moves its own node to x 5, which shows that
    // neither its node nor its target was replaced.
    HxNetwork2MoveNodeCommand kept(&n.network, n.a, 5, 6, 0, 0);
    EXPECT_THROW(kept.OnRead(document.Root()), HxTextException);
    kept.Do();
    EXPECT_EQ(5, n.a->GetX());

    LandweaveTest::XmlDocument groupDocument("command");
    HxCommandGroup group;
    group.SetName("Pen strokes & <fills>");
    group.OnWrite(groupDocument.Root());
    // This group begins with a numbered name of its own, which the reading has to replace.
    HxCommandGroup readGroup;
    readGroup.OnRead(groupDocument.Root());
    EXPECT_EQ("Pen strokes & <fills>", readGroup.GetName());
}

} // namespace HxCommandFileTests
