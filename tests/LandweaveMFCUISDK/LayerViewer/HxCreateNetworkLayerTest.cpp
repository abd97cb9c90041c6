/*
 * Exercises the factories that build network, point and polygon layers from files, from output
 * ports and from interface ports. Port factories ask registered callbacks in name order for a
 * network or a file name, apply the layer at once and watch the port; file factories hand out
 * layers that have not read anything yet. For interface ports the way back is covered as well:
 * detecting an edit, asking for a file, writing it and storing its name in the port. The callback
 * registries are static, so the fixture empties them around each test. Shape files and legends
 * live in a temporary folder.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxCreateNetworkLayer.h"

#include "LandweaveMFCUISDK/LayerViewer/HxDataReader.h"
#include "LandweaveMFCUISDK/LayerViewer/HxNetworkLayer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxPolygonLayer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxPolygonShapeFile.h"

#include "LandweaveLib/HxNetworkIO.h"

#include "HxFactoryTestBlocks.h"
#include "LandweaveTestSupport.h"

#include <boost/date_time/posix_time/time_formatters.hpp>
#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>
#include <shapefil.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace HxCreateNetworkLayerTests
{
using namespace FactoryTest;
using boost::posix_time::ptime;
using LandweaveTest::ScriptedMessageBoxes;
using LandweaveTest::TempDir;

namespace
{

using NetNode = HxNetwork2::HxNetworkNode;
using NetLink = HxNetwork2::HxNetworkLink;

/// Two nodes joined by one link with an "AccType" of 1.
void FillRoad(HxNetwork2& network)
{
    // The field comes before the link because the link's value list must match the network's link
    // fields: one field, one value.
    network.AddLinkProperty("AccType", true, HxPropertyInfo::ENumeric, 8, 0);
    // The nodes and the link are handed to the network on construction and are not deleted here.
    // Later tests rely on the order and the place: node 0 at (0, 0), node 1 at (100, 50).
    auto* a = new NetNode(0.0, 0.0, network);
    auto* b = new NetNode(100.0, 50.0, network);
    new NetLink(a, b, network, {HxProperty(1.0)});
}

/// The shape type of a shape file, -1 when it does not open.
int ShapeType(const std::string& file)
{
    SHPHandle handle = SHPOpen(file.c_str(), "rb");
    if (handle == nullptr)
        return -1;
    int count = 0;
    int type = 0;
    // The shape type is all that is wanted; null skips the bounds.
    SHPGetInfo(handle, &count, &type, nullptr, nullptr);
    SHPClose(handle);
    return type;
}

// Reads in binary mode so that two versions of a file can be compared byte for byte. A file that
// does not open gives an empty string.
std::string Bytes(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Null for a null layer as well as for a layer of another kind, so a single check covers both.
HxNetworkLayer* Network(const boost::intrusive_ptr<HxLayer>& layer)
{
    return dynamic_cast<HxNetworkLayer*>(layer.get());
}

/// Each test starts and ends with empty registries; message boxes are scripted.
class HxCreateNetworkLayerTest : public ::testing::Test
{
protected:
    void SetUp() override { ClearRegistries(); }
    void TearDown() override { ClearRegistries(); }
    // The registered callbacks capture local variables of the test by reference. Clearing them
    // afterwards keeps a later test from calling into variables that no longer exist.
    static void ClearRegistries()
    {
        HxCreateNetworkLayerFromOutputPort::m_GetNetworkFromOutputPortCallbacks.clear();
        HxCreateNetworkLayerFromInterfacePort::m_GetFileNameFromInterfacePortCallbacks.clear();
        HxCreateNetworkLayerFromInterfacePort::m_SetFileNameInInterfacePortCallbacks.clear();
    }

    /// The road network written as an arc shape file with its table; answers the ".shp" name.
    std::string WriteRoads(const std::string& name = "roads.shp")
    {
        HxNetwork2 network;
        FillRoad(network);
        const std::string file = dir.File(name);
        // Throws instead of returning an empty name, so a test stops at the real cause and not at
        // a later check.
        if (!WriteLinksShapeFile(network, file.c_str()))
            throw std::runtime_error("cannot write test network " + file);
        return file;
    }

    /// Legend files in the test's folder (made by the layer when absent): a bare name would be
    /// looked for in the process-wide legends folder.
    std::string Legend(const std::string& name) const { return dir.File(name); }
    void UseTestLegends(HxCreateNetworkLayer& factory) const
    {
        // To be called before CreateLayer, which passes the names on to the layer.
        factory.SetLegends(Legend("lc.txt"), Legend("lw.txt"), Legend("nc.txt"), Legend("nw.txt"));
    }

    // Installed for the whole test, so questions and file prompts are answered from the script and
    // recorded rather than shown.
    ScriptedMessageBoxes boxes;
    TempDir dir;
    PortBlock block;
};

} // namespace

// The defaults hold what a layer gets when just a network and a name are given. Each case lists
// the settings in which it differs, and every other key must still have its default.
TEST_F(HxCreateNetworkLayerTest, FreeFunctionsSetTheLayersSettings)
{
    HxNetwork2 network;
    FillRoad(network);
    const std::map<std::string, std::string> defaults = {{"linkcolorlegendfilename", "LinkColour.txt"},
                                                         {"linkwidthlegendfilename", "LinkWidth.txt"},
                                                         {"nodeslegendfilename", "NodeColour.txt"},
                                                         {"nodeswidthlegendfilename", "NodeWidth.txt"},
                                                         {"colormasterfield", "AccType"},
                                                         {"widthmasterfield", "AccType"},
                                                         {"nodecolormasterfield", "AccType"},
                                                         {"noderadiusmasterfield", "AccType"},
                                                         {"shownodes", "true"},
                                                         {"showlinks", "true"},
                                                         {"editable", "false"},
                                                         {"mapname", "Roads"},
                                                         {"showtooltiptext", "false"},
                                                         {"addnodesallowed", ""},
                                                         {"addlinksallowed", ""}};
    struct Case
    {
        const char* what;
        boost::intrusive_ptr<HxNetworkLayer> layer;
        // Hiding one kind in an editable layer also forbids adding it: hidden links give
        // addlinksallowed false, hidden nodes addnodesallowed false. The read-only case hides its
        // nodes too, yet addnodesallowed stays empty.
        std::map<std::string, std::string> differences;
    } cases[] = {
        {"defaults", CreateNetworkLayer(network, "Roads"), {}},
        {"editable, links hidden",
         CreateNetworkLayerEditable(network, "Roads", "LinkColour.txt", "LinkWidth.txt", "NodeColour.txt",
                                    "NodeWidth.txt", "AccType", "AccType", "AccType", "AccType", true, false),
         {{"editable", "true"}, {"showlinks", "false"}, {"addlinksallowed", "false"}}},
        {"editable, links shown",
         CreateNetworkLayerEditable(network, "Roads", "LinkColour.txt", "LinkWidth.txt", "NodeColour.txt",
                                    "NodeWidth.txt", "AccType", "AccType", "AccType", "AccType", false, true),
         {{"editable", "true"}, {"shownodes", "false"}, {"addnodesallowed", "false"}}},
        {"read-only with own legends",
         CreateNetworkLayer(network, "Rail", Legend("a.txt"), Legend("b.txt"), Legend("c.txt"),
                            Legend("d.txt"), "F1", "F2", "F3", "F4", false, true),
         {{"linkcolorlegendfilename", Legend("a.txt")},
          {"linkwidthlegendfilename", Legend("b.txt")},
          {"nodeslegendfilename", Legend("c.txt")},
          {"nodeswidthlegendfilename", Legend("d.txt")},
          {"colormasterfield", "F1"},
          {"widthmasterfield", "F2"},
          {"nodecolormasterfield", "F3"},
          {"noderadiusmasterfield", "F4"},
          {"shownodes", "false"},
          {"mapname", "Rail"}}},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(c.layer) << c.what;
        for (const auto& [key, value] : defaults)
        {
            // Takes the case's own value if there is one, else the default. For "editable, links
            // hidden" the key showlinks expects false, while shownodes falls back to true.
            const auto changed = c.differences.find(key);
            EXPECT_EQ(changed != c.differences.end() ? changed->second : value, c.layer->GetSetting(key))
                << c.what << ": " << key;
        }
        EXPECT_NE(nullptr, dynamic_cast<HxDataReaderNetwork2PassThrough*>(c.layer->GetDataReader()))
            << c.what;
        EXPECT_NE(nullptr, dynamic_cast<HxNetworkDrawerNodesColoredCircles*>(c.layer->GetNodeDrawer()))
            << c.what;
        EXPECT_NE(nullptr, dynamic_cast<HxMapListItemDrawerWithOnOffButton*>(c.layer->GetMapListItemDrawer()))
            << c.what;
    }
    // Applied over the caller's network, not a copy (the legends of the last case can be read).
    EXPECT_EQ(&network, cases[3].layer->GetNetwork());
}

// An empty argument means "leave as it is", so a caller can change one of the four without knowing
// the others. The order is link colour, link width, node colour, node width.
TEST_F(HxCreateNetworkLayerTest, EmptyArgumentsKeepLegendsAndMasterFields)
{
    OutputPort<int> port(block, "Roads", 0);
    HxCreateNetworkLayerFromOutputPort factory("Roads", port.port.get(), -1);
    EXPECT_EQ("HxNetworkLayer", factory.GetLayerTypeName());
    // Changes the second legend and, on the next line, the third field; the tables below hold the
    // defaults everywhere else.
    factory.SetLegends("", "w", "", "");
    factory.SetMasterField("", "", "Kind", "");
    const std::string legends[4] = {"LinkColour.txt", "w", "NodeColour.txt", "NodeWidth.txt"};
    const std::string fields[4] = {"AccType", "AccType", "Kind", "AccType"};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(legends[i], factory.GetLegend(i)) << i;
        EXPECT_EQ(fields[i], factory.GetMasterField(i)) << i;
    }
    EXPECT_TRUE(factory.GetShowNodes());
    EXPECT_TRUE(factory.GetShowLinks());
}

// The layers come back with their readers set up but nothing read, so the caller decides when to
// apply them.
TEST_F(HxCreateNetworkLayerTest, FileFactoriesLeaveApplyingToTheirCreator)
{
    const std::string roads = WriteRoads();
    const std::string table = dir.File("roads.dbf");

    HxCreateNetworkLayerFromFile network;
    network.SetShpFile(roads);
    network.SetDbfFile(table);
    // The first field is the one for link colour, and shows up as colormasterfield.
    network.SetMasterField("Kind", "", "", "");
    // An empty callback is accepted here: there is no port whose change would have to be
    // signalled.
    auto layer = network.CreateLayer(nullptr);
    ASSERT_NE(nullptr, Network(layer));
    auto* reader = dynamic_cast<HxDataReaderNetwork2FromShpPolyline*>(Network(layer)->GetDataReader());
    ASSERT_NE(nullptr, reader);
    EXPECT_EQ(roads, reader->GetShapeFileName());
    EXPECT_EQ(table, reader->GetTableFileName());
    EXPECT_EQ("Kind", layer->GetSetting("colormasterfield"));
    // The files exist, so a null network shows that they were not read, not that reading failed.
    EXPECT_EQ(nullptr, Network(layer)->GetNetwork()) << "not applied";

    HxCreatePointLayerFromFile points;
    EXPECT_EQ("HxNetworkLayer", points.GetLayerTypeName());
    // These files are never written. Creating the layer must therefore succeed without opening
    // them; the polygon files below are absent as well.
    points.SetShpFile(dir.File("towns.shp"));
    points.SetDbfFile(dir.File("towns.dbf"));
    auto pointLayer = points.CreateLayer(nullptr);
    ASSERT_NE(nullptr, Network(pointLayer));
    EXPECT_NE(nullptr,
              dynamic_cast<HxDataReaderNetwork2FromShpPoints*>(Network(pointLayer)->GetDataReader()));
    EXPECT_NE(nullptr, dynamic_cast<HxNetworkDrawerNodesAttributes*>(Network(pointLayer)->GetNodeDrawer()));
    EXPECT_EQ(nullptr, Network(pointLayer)->GetNetwork()) << "not applied";

    HxCreatePolygonLayerFromFile polygons;
    EXPECT_EQ("HxPolygonLayer", polygons.GetLayerTypeName());
    polygons.SetShpFile(dir.File("zones.shp"));
    polygons.SetDbfFile(dir.File("zones.dbf"));
    polygons.m_Name = "Zones";
    polygons.m_FillLegendFileName = "zones.txt";
    // One field serves both the fill and the line setting, as the table below expects.
    polygons.m_MasterField = "ZONE";
    auto polygonLayer = polygons.CreateLayer(nullptr);
    auto* polygon = dynamic_cast<HxPolygonLayer*>(polygonLayer.get());
    ASSERT_NE(nullptr, polygon);
    EXPECT_NE(nullptr, dynamic_cast<HxDataReaderPolygonFromShape*>(polygon->GetDataReader()));
    EXPECT_EQ(nullptr, polygon->GetData()) << "not applied";

    // Holds plain pointers, which stay valid because the three layer pointers above live to the
    // end of the test.
    struct Case
    {
        const HxLayer* layer;
        const char* key;
        const char* value;
    } cases[] = {
        {layer.get(), "selectable", "false"},
        {layer.get(), "editable", "false"},
        {layer.get(), "shownodes", "false"},
        {pointLayer.get(), "selectable", "false"},
        {pointLayer.get(), "editable", "false"},
        {pointLayer.get(), "shownodes", "false"},
        {polygon, "mapname", "Zones"},
        {polygon, "selectable", "false"},
        {polygon, "editable", "false"},
        {polygon, "filllegendfilename", "zones.txt"},
        {polygon, "fillmasterfield", "ZONE"},
        {polygon, "linemasterfield", "ZONE"},
        {polygon, "visible", "true"},
        {polygon, "showtooltiptext", "false"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.value, c.layer->GetSetting(c.key)) << c.layer->GetTypeName() << ": " << c.key;
}

TEST_F(HxCreateNetworkLayerTest, OutputPortNetworksComeFromRegisteredTypesInNameOrder)
{
    HxNetwork2 first;
    FillRoad(first);
    HxNetwork2 second;
    FillRoad(second);
    OutputPort<int> port(block, "Roads", 0);
    std::vector<std::string> asked;
    // Builds a callback that logs its name and the index it was asked with, for example "a:3", and
    // gives its network for this test's port alone. The log shows who was asked, in which order,
    // and where the search stopped.
    auto answer = [&](const std::string& name, const HxNetwork2* network)
    {
        return [&asked, name, network, &port](HxOutputPortBase* p, int index) -> const HxNetwork2*
        {
            asked.push_back(name + ":" + std::to_string(index));
            return p == port.port.get() ? network : nullptr;
        };
    };
    HxCreateNetworkLayerFromOutputPort factory("Roads", port.port.get(), 3);
    UseTestLegends(factory);
    int calls = 0;
    EXPECT_FALSE(factory.CreateLayer([&] { ++calls; })) << "no type registered";

    // Registered out of order on purpose. The search goes a, b, c: a has no network, b has one, so
    // c is not asked. The second "b" is ignored and the null callback under "0" is skipped, so
    // neither appears in the log.
    HxCreateNetworkLayerFromOutputPort::AddCustomNetworkType("c", answer("c", &second));
    HxCreateNetworkLayerFromOutputPort::AddCustomNetworkType("b", answer("b", &first));
    HxCreateNetworkLayerFromOutputPort::AddCustomNetworkType("b", answer("b2", &second)); // kept: the first
    HxCreateNetworkLayerFromOutputPort::AddCustomNetworkType("a", answer("a", nullptr));
    HxCreateNetworkLayerFromOutputPort::AddCustomNetworkType("0", nullptr); // skipped
    auto layer = factory.CreateLayer([&] { ++calls; });
    ASSERT_NE(nullptr, Network(layer));
    EXPECT_EQ(&first, Network(layer)->GetNetwork());
    EXPECT_EQ((std::vector<std::string>{"a:3", "b:3"}), asked);
    EXPECT_EQ("false", layer->GetSetting("editable"));
    EXPECT_EQ("Roads", layer->GetSetting("mapname"));
    EXPECT_FALSE(factory.IsModified(layer));
    // A network from an output port cannot be saved; the empty prompt list shows that no file name
    // was even asked for.
    EXPECT_FALSE(factory.SaveChanges(layer));
    EXPECT_TRUE(boxes.filePrompts.empty());

    // With b removed the search moves on to c. The rejected second "b" does not take its place,
    // which shows that it was not kept in reserve.
    HxCreateNetworkLayerFromOutputPort::RemoveCustomNetworkType("b");
    asked.clear();
    layer = factory.CreateLayer([&] { ++calls; });
    EXPECT_EQ(&second, Network(layer)->GetNetwork());
    EXPECT_EQ((std::vector<std::string>{"a:3", "c:3"}), asked);

    EXPECT_EQ(0, calls);
    port.port.reset();
    // One call although two layers were created: the second create replaced the first connection
    // to the port instead of adding to it.
    EXPECT_EQ(1, calls) << "the port's destruction closes the window";
}

// No type is registered, so the create fails. The port's destruction must then not call back for a
// window that never came to be.
TEST_F(HxCreateNetworkLayerTest, AFailedCreateStoresNoCallback)
{
    OutputPort<int> port(block, "Roads", 0);
    HxCreateNetworkLayerFromOutputPort factory(port.port.get(), 0);
    int calls = 0;
    EXPECT_FALSE(factory.CreateLayer([&] { ++calls; }));
    port.port.reset();
    EXPECT_EQ(0, calls);
}

// The extension decides whether a name is tried at all, in either letter case. Other names and an
// empty one fail without a message, while a file that cannot be read is reported.
TEST_F(HxCreateNetworkLayerTest, InterfacePortsNameAShapeFileOfAnyLetterCase)
{
    WriteRoads("roads.shp");
    // The three parts belong together under one base name; just the extension of the shape file is
    // in capitals.
    LandweaveTest::CopyFile(dir.File("roads.shp"), dir.File("upper.SHP"));
    LandweaveTest::CopyFile(dir.File("roads.shx"), dir.File("upper.shx"));
    LandweaveTest::CopyFile(dir.File("roads.dbf"), dir.File("upper.dbf"));
    {
        std::ofstream broken(dir.File("broken.shp"));
        broken << "not a shape file";
    }
    // Measures how many messages the reader itself shows for the broken file. The factory must
    // show exactly that many, so it neither hides them nor adds its own.
    const std::size_t readerBoxes = [&]
    {
        ScriptedMessageBoxes own;
        HxNetwork2 network;
        EXPECT_FALSE(
            ReadShapeFile(network, dir.File("broken.shp").c_str(), dir.File("broken.dbf").c_str(), false));
        return own.boxes.size();
    }();
    ASSERT_GT(readerBoxes, 0u);

    struct Case
    {
        std::string file;
        bool layer;
        std::size_t messages;
    } cases[] = {{dir.File("upper.SHP"), true, 0},
                 {dir.File("roads.txt"), false, 0},
                 {"", false, 0},
                 {dir.File("broken.shp"), false, readerBoxes}};
    for (const Case& c : cases)
    {
        InterfacePort<HxFileName> port(block, "Roads", c.file.empty() ? HxFileName() : HxFileName(c.file));
        HxCreateNetworkLayerFromInterfacePort factory("Roads", port.port.get(), -1, ptime());
        UseTestLegends(factory);
        // The fixture's recorder is shared by the cases, so the count has to start at zero for
        // each.
        boxes.boxes.clear();
        auto layer = factory.CreateLayer([] {});
        EXPECT_EQ(c.layer, layer != nullptr) << c.file;
        EXPECT_EQ(c.messages, boxes.boxes.size())
            << c.file << (boxes.boxes.empty() ? "" : boxes.boxes[0].text);
        if (layer)
        {
            ASSERT_NE(nullptr, Network(layer)->GetNetwork());
            // The link of the road network has arrived, so unlike the file factories this one
            // applies its layer.
            EXPECT_EQ(1u, Network(layer)->GetNetwork()->GetLinkCount());
            EXPECT_EQ("false", layer->GetSetting("editable")) << "not editable until set";
            EXPECT_FALSE(factory.IsModified(layer));
        }
    }
}

TEST_F(HxCreateNetworkLayerTest, SavingWritesTheNetworkAndStoresItsNameInThePort)
{
    const std::string roads = WriteRoads();
    InterfacePort<HxFileName> port(block, "Roads", HxFileName(roads));
    HxCreateNetworkLayerFromInterfacePort factory("Roads", port.port.get(), -1, ptime());
    UseTestLegends(factory);
    // Set before the create, because the layer takes the setting over when it is built.
    factory.SetEditable(true);
    int calls = 0;
    auto layer = factory.CreateLayer([&] { ++calls; });
    ASSERT_NE(nullptr, Network(layer));
    EXPECT_EQ("true", layer->GetSetting("editable"));
    HxNetwork2& network = *Network(layer)->GetNetwork();
    EXPECT_FALSE(factory.IsModified(layer));
    // The node joins the network on construction, and that alone makes the layer count as
    // modified.
    new NetNode(50.0, 50.0, network);
    EXPECT_TRUE(factory.IsModified(layer));

    // Cancelled, and a name of another kind: nothing is written.
    boxes.CancelFile();
    EXPECT_FALSE(factory.SaveChanges(layer));
    // A name with another extension is refused after the prompt, and no file is left behind.
    boxes.ChooseFile(dir.File("edited.dbf"));
    EXPECT_FALSE(factory.SaveChanges(layer));
    EXPECT_FALSE(boost::filesystem::exists(dir.File("edited.dbf")));
    // A null layer is refused before any prompt, which is why two prompts are counted and not
    // three.
    EXPECT_FALSE(factory.SaveChanges(nullptr));
    ASSERT_EQ(2u, boxes.filePrompts.size());
    EXPECT_EQ("Save map 'Roads'", boxes.filePrompts[0].title);
    EXPECT_EQ(0, calls);

    boxes.ChooseFile(dir.File("edited.shp"));
    EXPECT_TRUE(factory.SaveChanges(layer));
    EXPECT_EQ(SHPT_ARC, ShapeType(dir.File("edited.shp")));
    EXPECT_EQ(HxFileName(dir.File("edited.shp")), port.port->GetValue());
    // The one call comes from storing the new name in the port. The refused attempts before it
    // left the count at zero.
    EXPECT_EQ(1, calls) << "the port's changed signal";
    // Saving changes the port's value, not the model's. The model's variable receives the name
    // when the simulation applies it, which this call stands for.
    EXPECT_TRUE(port.port->ApplyToModel()) << "the new name waits for the simulation";
    EXPECT_EQ(HxFileName(dir.File("edited.shp")), port.value);
    EXPECT_TRUE(factory.IsModified(layer)) << "a save does not renew the counter";
}

// Links are written as arcs and a network with nodes alone as points. With neither, the kind is
// still arc as long as link fields are defined.
TEST_F(HxCreateNetworkLayerTest, TheWrittenShapeKindFollowsTheNetwork)
{
    const std::string roads = WriteRoads();
    struct Case
    {
        const char* what;
        // Applied to the layer's network after the create, so each case starts from the same file.
        // The link is deleted before the nodes it joins, and node 1 before node 0, so that the
        // index of the remaining one stays valid.
        std::function<void(HxNetwork2&)> reshape;
        int type;
    } cases[] = {
        {"links", [](HxNetwork2&) {}, SHPT_ARC},
        {"no nodes, no links, link fields",
         [](HxNetwork2& n)
         { n.DeleteLink(n.GetLink(0)), n.DeleteNode(n.GetNode(1)), n.DeleteNode(n.GetNode(0)); },
         SHPT_ARC},
        {"nodes only", [](HxNetwork2& n) { n.DeleteLink(n.GetLink(0)); }, SHPT_POINT},
    };
    int i = 0;
    for (const Case& c : cases)
    {
        InterfacePort<HxFileName> port(block, "Roads", HxFileName(roads));
        HxCreateNetworkLayerFromInterfacePort factory("Roads", port.port.get(), -1, ptime());
        UseTestLegends(factory);
        auto layer = factory.CreateLayer([] {});
        ASSERT_NE(nullptr, Network(layer)) << c.what;
        c.reshape(*Network(layer)->GetNetwork());
        // A new name for each case, so that the type read back cannot come from an earlier one.
        const std::string target = dir.File("out" + std::to_string(i++) + ".shp");
        boxes.ChooseFile(target);
        EXPECT_TRUE(factory.SaveChanges(layer)) << c.what;
        EXPECT_EQ(c.type, ShapeType(target)) << c.what;
    }
}

TEST_F(HxCreateNetworkLayerTest, AFailedWriteKeepsTheOldFilesAndThePort)
{
    const std::string roads = WriteRoads();
    // A complete file already stands at the target, so the test can tell whether a failed write
    // damages what it was meant to replace.
    const std::string target = WriteRoads("target.shp");
    const std::string before = Bytes(target);
    InterfacePort<HxFileName> port(block, "Roads", HxFileName(roads));
    HxCreateNetworkLayerFromInterfacePort factory("Roads", port.port.get(), -1, ptime());
    UseTestLegends(factory);
    int calls = 0;
    auto layer = factory.CreateLayer([&] { ++calls; });
    ASSERT_NE(nullptr, Network(layer));
    // A text longer than a table column holds fails the write.
    HxNetwork2& network = *Network(layer)->GetNetwork();
    // Adding the field also extends the existing link, whose value is then set through the
    // returned index.
    const int field = network.AddLinkProperty("Name", true, HxPropertyInfo::EString, 10, 0);
    network.GetLink(0)->SetProperty(static_cast<unsigned>(field), HxProperty(std::string(300, 'x')));
    boxes.ChooseFile(target);
    EXPECT_FALSE(factory.SaveChanges(layer));
    EXPECT_EQ(before, Bytes(target));
    // The port still names the source file and no change was signalled, so a window would stay
    // open with its edits.
    EXPECT_EQ(HxFileName(roads), port.port->GetValue());
    EXPECT_EQ(0, calls);
}

// The port holds an int, so the factory cannot take a file name from it and depends on the
// registered callbacks for both reading and storing.
TEST_F(HxCreateNetworkLayerTest, CustomPortTypesAndEveryWriterInNameOrder)
{
    const std::string roads = WriteRoads();
    InterfacePort<int> port(block, "Roads", 7);
    std::vector<std::string> calls;
    // Logs the index and the time as well, to show that both reach the callback unchanged. An
    // empty file name means "not mine", and the search goes on.
    auto file = [&](const std::string& name, bool answers)
    {
        return [&calls, &port, name, answers, roads](HxInterfacePortBase* p, int index, ptime time)
        {
            calls.push_back("get " + name + " " + std::to_string(index) + " " +
                            boost::posix_time::to_simple_string(time));
            return answers && p == port.port.get() ? HxFileName(roads) : HxFileName();
        };
    };
    // The answer tells whether the name was stored. Logging the bare file name keeps the expected
    // text free of the temporary folder.
    auto write = [&](const std::string& name, bool answers)
    {
        return [&calls, name, answers](HxInterfacePortBase*, int, ptime, const HxFileName& target)
        {
            calls.push_back("set " + name + " " + target.GetPath().filename().string());
            return answers;
        };
    };
    HxCreateNetworkLayerFromInterfacePort::AddCustomNetworkType("c", file("c", true), write("c", true));
    HxCreateNetworkLayerFromInterfacePort::AddCustomNetworkType("b", file("b", true), write("b", true));
    HxCreateNetworkLayerFromInterfacePort::AddCustomNetworkType("a", file("a", false), write("a", false));
    // Ignored, since "a" is taken: neither its getter nor its setter turns up in the log.
    HxCreateNetworkLayerFromInterfacePort::AddCustomNetworkType("a", file("a2", true), write("a2", true));
    const ptime time(boost::gregorian::date(2010, 1, 1));
    HxCreateNetworkLayerFromInterfacePort factory("Roads", port.port.get(), 2, time);
    UseTestLegends(factory);
    auto layer = factory.CreateLayer([] {});
    ASSERT_NE(nullptr, Network(layer));
    EXPECT_EQ((std::vector<std::string>{"get a 2 2010-Jan-01 00:00:00", "get b 2 2010-Jan-01 00:00:00"}),
              calls);

    calls.clear();
    boxes.ChooseFile(dir.File("new.shp"));
    EXPECT_TRUE(factory.SaveChanges(layer));
    // Saving asks the getters again, up to the first one with a file name, and then offers the new
    // name to the setters: a declines, b accepts.
    EXPECT_EQ((std::vector<std::string>{"get a 2 2010-Jan-01 00:00:00", "get b 2 2010-Jan-01 00:00:00",
                                        "set a new.shp", "set b new.shp"}),
              calls);
    EXPECT_EQ(SHPT_ARC, ShapeType(dir.File("new.shp")));
    EXPECT_EQ(7, port.port->GetValue()) << "the port of another type is not set by the factory itself";

    HxCreateNetworkLayerFromInterfacePort::RemoveCustomNetworkType("b");
    HxCreateNetworkLayerFromInterfacePort::RemoveCustomNetworkType("c");
    // One removal takes the name out of both maps; "a" is left in each.
    EXPECT_EQ(1u, HxCreateNetworkLayerFromInterfacePort::m_GetFileNameFromInterfacePortCallbacks.size());
    EXPECT_EQ(1u, HxCreateNetworkLayerFromInterfacePort::m_SetFileNameInInterfacePortCallbacks.size());
}

// A window may go on drawing a layer after its factory has built the next one or is gone, so the
// network has to live as long as the layer.
TEST_F(HxCreateNetworkLayerTest, ALayerKeepsItsNetworkAfterTheNextCreateAndTheFactory)
{
    const std::string roads = WriteRoads();
    InterfacePort<HxFileName> port(block, "Roads", HxFileName(roads));
    auto factory =
        std::make_unique<HxCreateNetworkLayerFromInterfacePort>("Roads", port.port.get(), -1, ptime());
    UseTestLegends(*factory);
    auto old = factory->CreateLayer([] {});
    ASSERT_NE(nullptr, Network(old));
    const HxNetwork2* oldNetwork = Network(old)->GetNetwork();
    auto rebuilt = factory->CreateLayer([] {});
    ASSERT_NE(nullptr, Network(rebuilt));
    // Each create reads into a network of its own. Reusing the first one would change it under the
    // old layer.
    EXPECT_NE(oldNetwork, Network(rebuilt)->GetNetwork());
    factory.reset();
    // The old layer, still drawn by a task of its window, reads the network it was made over.
    for (const auto& layer : {old, rebuilt})
    {
        const HxWorldRect extent = layer->GetExtent();
        // The nodes lie at x = 0 and x = 100, so the extent is 100 wide.
        EXPECT_DOUBLE_EQ(100.0, extent.right - extent.left);
        // Held to the end of the loop body, so the node is read under the network's lock.
        HxNetwork2::Lock lock(*Network(layer)->GetNetwork());
        EXPECT_DOUBLE_EQ(100.0, Network(layer)->GetNetwork()->GetNode(1)->GetX());
    }
}

} // namespace HxCreateNetworkLayerTests
