/*
 * Checks the list of standard layers a project keeps: its XML form, the layers made from shape
 * files, their registration in the layer window's groups, and the files written when names change.
 * Add or OnRead fills the entries, Init makes a layer for each entry it can and puts it into the
 * entry's groups, and Cleanup takes the layers out again. SetExternalFileNames writes data under
 * new names and then stores them. The groups live in a static map of HxCreateLayerWindow, which
 * the managers share, so the fixture empties it around each case.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxStandardLayerManager.h"

#include "../HxRasterTestMaps.h"

#include "LandweaveMFCUISDK/HxLandweaveUISDKException.h"
#include "LandweaveMFCUISDK/LayerViewer/HxCreateLayerWindow.h"
#include "LandweaveMFCUISDK/LayerViewer/HxNetworkLayer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxPolygonLayer.h"

#include "LandweaveTestSupport.h"

#include "LandweaveLib/HxMapLegend.h"
#include "LandweaveLib/HxNetwork2.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>
#include <shapefil.h>
#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/util/XMLString.hpp>

#include <string>
#include <vector>

namespace HxStandardLayerManagerTests
{
using LandweaveLib::File::HxFileName;
using LandweaveLib::File::HxFileNameCollection;

namespace
{

// Writes a shape file of `type` with one object per list of points, and a table with one text
// column "NAME" holding "n0", "n1", …
void WriteStandardShapes(const std::string& base, int type, const std::vector<std::vector<double>>& objects)
{
    // SHPCreate makes the .shx index beside the .shp, so together with the table an object set
    // consists of three files.
    SHPHandle shp = SHPCreate((base + ".shp").c_str(), type);
    DBFHandle dbf = DBFCreate((base + ".dbf").c_str());
    DBFAddField(dbf, "NAME", FTString, 16, 0);
    for (std::size_t i = 0; i < objects.size(); ++i)
    {
        std::vector<double> x;
        std::vector<double> y;
        // The numbers are x and y in turn: 0, 0, 1, 0, 2, 1 becomes x 0, 1, 2 and y 0, 0, 1. A
        // last number without a partner is skipped.
        for (std::size_t k = 0; k + 1 < objects[i].size(); k += 2)
        {
            x.push_back(objects[i][k]);
            y.push_back(objects[i][k + 1]);
        }
        SHPObject* object =
            SHPCreateSimpleObject(type, static_cast<int>(x.size()), x.data(), y.data(), nullptr);
        // Index -1 appends the shape, so shape i and table row i belong together.
        SHPWriteObject(shp, -1, object);
        SHPDestroyObject(object);
        DBFWriteStringAttribute(dbf, static_cast<int>(i), 0, ("n" + std::to_string(i)).c_str());
    }
    // Closing brings the headers and the index up to date, so the files can be read only after
    // both are closed.
    DBFClose(dbf);
    SHPClose(shp);
}

// Returns -1 for a file that cannot be opened, which is no shape type, so one comparison also
// shows that a file is absent.
int FileShapeType(const std::string& path)
{
    SHPHandle handle = SHPOpen(path.c_str(), "rb");
    if (handle == nullptr)
        return -1;
    int count = 0;
    int type = -1;
    SHPGetInfo(handle, &count, &type, nullptr, nullptr);
    SHPClose(handle);
    return type;
}

// Sets just the name, file and groups; the legend, field and flags keep their defaults, which some
// cases rely on.
HxStandardLayer Standard(const std::string& name, const std::string& file, std::vector<std::string> groups)
{
    HxStandardLayer layer;
    layer.m_Name = name;
    layer.m_File = HxFileName(file);
    layer.m_GroupNames = std::move(groups);
    return layer;
}

// Empties the layer-window factory's groups before and after each case.
class HxStandardLayerManagerTest : public ::testing::Test
{
protected:
    HxStandardLayerManagerTest()
    {
        RasterTest::LoadLanguageResources();
        // Xerces has to be initialised before a case creates a DOM document.
        LandweaveTest::EnsureXmlPlatform();
        HxCreateLayerWindow::m_sStandardLayers.clear();
        WriteStandardShapes(Base("points"), SHPT_POINT, {{1, 1}, {2, 2}});
        // Two lines, one with three points and one with two, that meet at 2,1. They become the two
        // links counted after Init.
        WriteStandardShapes(Base("roads"), SHPT_ARC, {{0, 0, 1, 0, 2, 1}, {2, 1, 3, 3}});
        // The ring ends on its first point and runs clockwise, as a shape file expects of an outer
        // ring.
        WriteStandardShapes(Base("parcels"), SHPT_POLYGON, {{0, 0, 0, 2, 2, 2, 2, 0, 0, 0}});
        // A single record with two points, a shape type for which no layer is made.
        WriteStandardShapes(Base("many"), SHPT_MULTIPOINT, {{1, 1, 2, 2}});
        LandweaveTest::WriteTextFile(Base("broken") + ".shp", "not a shape file");
    }
    // Emptied here as well, so that layers made by a case do not reach tests that run later in the
    // same process.
    ~HxStandardLayerManagerTest() override { HxCreateLayerWindow::m_sStandardLayers.clear(); }

    std::string Base(const std::string& name) const { return folder.File(name); }
    // Gives plain pointers so that layers are compared by identity. Indexing the map creates an
    // unknown group as an empty one, so the result is then simply empty.
    static std::vector<const HxLayer*> Group(const std::string& group)
    {
        std::vector<const HxLayer*> layers;
        for (const auto& layer : HxCreateLayerWindow::m_sStandardLayers[group])
            layers.push_back(layer.get());
        return layers;
    }

    // Members are constructed before the constructor body runs, so Base() can already be used
    // there.
    LandweaveTest::TempDir folder;
};

// Makes CreateLayer callable, so a layer can be made and examined without registering it in a
// group.
class Manager : public HxStandardLayerManager
{
public:
    using HxStandardLayerManager::CreateLayer;
};

} // namespace

TEST_F(HxStandardLayerManagerTest, EveryFieldTravelsThroughTheXmlForm)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> groups;
        const char* legend;
        bool fill;
        bool visible;
        bool tip;
    };
    // The three flags are each switched on alone once, so two flags swapped in the XML would show.
    // The "&" in a group name has to survive escaping.
    const Case cases[] = {
        {"empty legend, no group", {}, "", false, false, false},
        {"two groups", {"Base", "Roads & rails"}, "legends/fill.txt", true, true, false},
        {"fill only", {"Base"}, "x", true, false, false},
        {"visible only", {"Base"}, "x", false, true, false},
        {"tool tip only", {"Base"}, "x", false, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        HxStandardLayer layer = Standard("Parcels", Base("data/parcels.shp"), c.groups);
        layer.m_Legend = c.legend;
        layer.m_Field = "LANDUSE";
        layer.m_FillPolygons = c.fill;
        layer.m_InitiallyVisible = c.visible;
        layer.m_IncludeInToolTip = c.tip;
        HxStandardLayerManager written;
        written.Add(layer);
        // The document is given a path in the test folder. The layer's file is written relative to
        // it, as "data/parcels.shp", and reading with the same document restores the full name.
        LandweaveTest::XmlDocument document("GuiSettings", Base("project.xml"));
        ASSERT_TRUE(written.OnWrite(document.Root()));
        const std::string text = document.Serialise();
        EXPECT_NE(std::string::npos, text.find("<File>data/parcels.shp</File>")) << text;
        if (std::string(c.legend).empty())
        {
            // An empty legend is still written as an element. Left out, it would stop the reading
            // of the entry at that point.
            EXPECT_NE(std::string::npos, text.find("<Legend/>")) << text;
        }

        HxStandardLayerManager read;
        ASSERT_TRUE(read.OnRead(document.Root()));
        ASSERT_EQ(1u, read.GetEntries().size());
        const HxStandardLayer& back = read.GetEntries()[0].layer;
        EXPECT_EQ(c.groups, back.m_GroupNames);
        EXPECT_EQ("Parcels", back.m_Name);
        EXPECT_EQ(layer.m_File, back.m_File);
        EXPECT_EQ(c.legend, back.m_Legend);
        EXPECT_EQ("LANDUSE", back.m_Field);
        EXPECT_EQ(c.fill, back.m_FillPolygons);
        EXPECT_EQ(c.visible, back.m_InitiallyVisible);
        EXPECT_EQ(c.tip, back.m_IncludeInToolTip);
        // The made layer and its position are not part of the XML; they stay null and -1 until
        // Init runs.
        EXPECT_EQ(nullptr, read.GetEntries()[0].created);
        EXPECT_EQ(-1, read.GetEntries()[0].position);
    }
}

TEST_F(HxStandardLayerManagerTest, ReadingKeepsEntriesAndStopsAnEntryAtItsFirstMissingChild)
{
    LandweaveTest::XmlDocument document("GuiSettings", Base("project.xml"));
    HxStandardLayerManager source;
    source.Add(Standard("Roads", Base("roads.shp"), {"Base"}));
    source.Add(Standard("Points", Base("points.shp"), {"Base"}));
    source.OnWrite(document.Root());
    // The second entry loses its "Legend": what came before it is read, the flags keep their
    // defaults.
    xercesc::DOMElement* list = document.Root()->getFirstElementChild();
    // Entries are written in the order they were added, so the last child is the "Points" entry.
    xercesc::DOMElement* second = list->getLastElementChild();
    // The legend is the fourth child element of an entry with one group.
    xercesc::DOMElement* legend = second->getFirstElementChild()
                                      ->getNextElementSibling()
                                      ->getNextElementSibling()
                                      ->getNextElementSibling();
    // removeChild hands the detached node back, and release frees it.
    second->removeChild(legend)->release();
    for (xercesc::DOMElement* flag = second->getLastElementChild(); flag != nullptr;
         flag = flag->getPreviousElementSibling())
        if (xercesc::XMLString::equals(flag->getTagName(), u"InitiallyVisible"))
            flag->getFirstChild()->setNodeValue(u"0");

    HxStandardLayerManager read;
    // Present before the read, so OnRead must append: one kept entry and two read ones make three.
    read.Add(Standard("Kept", Base("kept.shp"), {}));
    ASSERT_TRUE(read.OnRead(document.Root()));
    ASSERT_EQ(3u, read.GetEntries().size());
    EXPECT_EQ("Kept", read.GetEntries()[0].layer.m_Name);
    EXPECT_EQ("Roads", read.GetEntries()[1].layer.m_Name);
    const HxStandardLayer& partial = read.GetEntries()[2].layer;
    EXPECT_EQ("Points", partial.m_Name);
    EXPECT_EQ(HxFileName(Base("points.shp")), partial.m_File);
    EXPECT_TRUE(partial.m_InitiallyVisible);
    HxStandardLayer alone;
    alone.m_Legend = "before";
    // The layer itself reports the missing child with false, and its legend keeps the value it
    // had. The manager above returned true all the same and kept the partial entry.
    EXPECT_FALSE(alone.OnRead(second));
    EXPECT_EQ("before", alone.m_Legend);

    // Settings without standard layers add nothing.
    LandweaveTest::XmlDocument empty("GuiSettings");
    ASSERT_TRUE(read.OnRead(empty.Root()));
    EXPECT_EQ(3u, read.GetEntries().size());
}

TEST_F(HxStandardLayerManagerTest, InitMakesALayerByShapeTypeAndRegistersItInEachGroupOnce)
{
    HxStandardLayerManager manager;
    HxStandardLayer parcels = Standard("Parcels", Base("parcels.shp"), {"Base"});
    parcels.m_FillPolygons = true;
    parcels.m_InitiallyVisible = false;
    manager.Add(Standard("Points", Base("points.shp"), {"Base", "Towns"}));
    manager.Add(Standard("Roads", Base("roads.shp"), {"Base"}));
    manager.Add(parcels);
    manager.Add(Standard("Many", Base("many.shp"), {"Base"}));
    manager.Add(Standard("Broken", Base("broken.shp"), {"Base"}));
    // Differs from an existing file only in the case of its extension, and no layer comes of it.
    manager.Add(Standard("Capitals", Base("points.SHP"), {"Base"}));
    manager.Add(Standard("Missing", Base("none.shp"), {"Base"}));
    // Four of the seven entries yield no layer, which makes the result false. The three good ones
    // are still made and registered, so false does not mean that nothing was done.
    EXPECT_FALSE(manager.Init());

    const auto& entries = manager.GetEntries();
    // Points and lines both become network layers, points as nodes and lines as links; only
    // polygons have a layer type of their own.
    const char* types[] = {"HxNetworkLayer", "HxNetworkLayer", "HxPolygonLayer"};
    for (std::size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        ASSERT_NE(nullptr, entries[i].created);
        EXPECT_EQ(types[i], entries[i].created->GetTypeName());
        EXPECT_EQ(entries[i].layer.m_Name, entries[i].created->GetSetting("mapname"));
        EXPECT_EQ("false", entries[i].created->GetSetting("editable"));
        EXPECT_EQ("false", entries[i].created->GetSetting("selectable"));
        EXPECT_EQ(i == 2 ? "false" : "true", entries[i].created->GetSetting("visible"));
        // The first legend is one class of colour 0 with an empty name.
        const HxMapLegend* legend = entries[i].created->GetLegends().front();
        ASSERT_EQ(1, legend->GetNClasses());
        EXPECT_EQ(0u, legend->GetColor(0));
    }
    EXPECT_EQ("true", entries[0].created->GetSetting("shownodes"));
    EXPECT_EQ("false", entries[0].created->GetSetting("showlinks"));
    EXPECT_EQ("true", entries[2].created->GetSetting("fillpolygons"));
    // The cast is unchecked and relies on the type names compared above.
    EXPECT_EQ(2u, static_cast<HxNetworkLayer*>(entries[0].created.get())->GetNetwork()->GetNodeCount());
    EXPECT_EQ(2u, static_cast<HxNetworkLayer*>(entries[1].created.get())->GetNetwork()->GetLinkCount());
    for (std::size_t i = 3; i < entries.size(); ++i)
        EXPECT_EQ(nullptr, entries[i].created) << entries[i].layer.m_Name;

    // The group holds the very objects the entries hold, in entry order.
    const std::vector<const HxLayer*> base = {entries[0].created.get(), entries[1].created.get(),
                                              entries[2].created.get()};
    EXPECT_EQ(base, Group("Base"));
    EXPECT_EQ(std::vector<const HxLayer*>{entries[0].created.get()}, Group("Towns"));
    EXPECT_EQ(0, entries[0].position); // the count of its last group, "Towns", before it joined
    // Points and Roads had joined "Base" before it, so the count was 2.
    EXPECT_EQ(2, entries[2].position);

    // A second call (the land-system plug-in's start-up makes one) adds nothing.
    EXPECT_FALSE(manager.Init());
    EXPECT_EQ(base, Group("Base"));
    EXPECT_EQ(1u, Group("Towns").size());

    // With no entries nothing can fail, so the result is true.
    HxStandardLayerManager empty;
    EXPECT_TRUE(empty.Init());
}

TEST_F(HxStandardLayerManagerTest, APointLayerTakesItsLabelsFromTheStylesTableBesideIt)
{
    // The table is found by its name: the shape file's base name with "_styles" added, in the same
    // folder.
    DBFHandle styles = DBFCreate(folder.File("points_styles.dbf").c_str());
    DBFAddField(styles, "LABELTEXT", FTString, 16, 0);
    // Row 0 belongs to the first point and row 1 to the second, so node 1 must carry "Station".
    DBFWriteStringAttribute(styles, 0, 0, "Town hall");
    DBFWriteStringAttribute(styles, 1, 0, "Station");
    DBFClose(styles);
    Manager manager;
    const boost::intrusive_ptr<HxLayer> layer =
        manager.CreateLayer(Standard("Points", Base("points.shp"), {}));
    ASSERT_NE(nullptr, layer);
    const HxNetwork2* network = static_cast<HxNetworkLayer*>(layer.get())->GetNetwork();
    int text = -1;
    // The label text arrives as the node property "TEXT". The index is looked up by name, so the
    // test does not depend on the order of the fields.
    ASSERT_TRUE(network->GetNodePropertyFieldIndex("TEXT", text));
    EXPECT_EQ("Station", network->GetNode(1)->GetProperty(static_cast<unsigned>(text)).GetStringValue());
    EXPECT_EQ(2u, network->GetGroupCount());
}

TEST_F(HxStandardLayerManagerTest, CleanupRemovesByIdentityOrEverything)
{
    // The second argument keeps intrusive_ptr from adding a reference, so it takes over the one
    // the new object starts with. Adding another would keep the layer alive for good.
    boost::intrusive_ptr<HxLayer> before(new HxNetworkLayer(), false);
    boost::intrusive_ptr<HxLayer> after(new HxNetworkLayer(), false);
    // Takes place 0 in "Base", so the manager's three layers get 1, 2 and 3, and the one added
    // later gets 4.
    HxCreateLayerWindow::AddStandardLayer(before, "Base");
    HxStandardLayerManager manager;
    manager.Add(Standard("Points", Base("points.shp"), {"Base"}));
    manager.Add(Standard("Roads", Base("roads.shp"), {"Base", "Roads"}));
    manager.Add(Standard("Parcels", Base("parcels.shp"), {"Base"}));
    ASSERT_TRUE(manager.Init());
    HxCreateLayerWindow::AddStandardLayer(after, "Base");
    HxCreateLayerWindow::AddStandardLayer(after, "Roads");
    // Another layer of the group goes first: the recorded positions no longer hold.
    HxCreateLayerWindow::RemoveStandardLayer(0, "Base");
    manager.Cleanup(false);
    EXPECT_EQ(std::vector<const HxLayer*>{after.get()}, Group("Base"));
    EXPECT_EQ(std::vector<const HxLayer*>{after.get()}, Group("Roads"));
    // The entries are dropped together with the layers, so a following Init has nothing to work
    // on.
    EXPECT_TRUE(manager.GetEntries().empty());
    EXPECT_TRUE(manager.Init()); // nothing left to make

    HxStandardLayerManager other;
    other.Add(Standard("Points", Base("points.shp"), {"Towns"}));
    ASSERT_TRUE(other.Init());
    // With true, the groups are emptied whoever filled them, even though this manager has no
    // entries left. The other manager loses its registrations but keeps its own entry.
    manager.Cleanup(true);
    for (const std::string& group : HxCreateLayerWindow::GetStandardLayerGroupNames())
        EXPECT_EQ(0, HxCreateLayerWindow::GetStandardLayerCount(group)) << group;
    EXPECT_EQ(1u, other.GetEntries().size());
}

TEST_F(HxStandardLayerManagerTest, NewFileNamesRewriteTheLayersData)
{
    HxStandardLayerManager manager;
    manager.Add(Standard("Roads", Base("roads.shp"), {"Base"}));
    manager.Add(Standard("Points", Base("points.shp"), {"Base"}));
    manager.Add(Standard("Parcels", Base("parcels.shp"), {"Base"}));
    // The file does not exist, so this entry has a name but no layer to write.
    manager.Add(Standard("Unmade", Base("none.shp"), {"Base"}));
    EXPECT_FALSE(manager.Init());

    // One name per entry, in entry order, with the layer's name as its description. The same index
    // is used when the names are handed back.
    HxFileNameCollection names = manager.GetExternalFileNames();
    ASSERT_EQ(4, names.GetCount());
    EXPECT_EQ("Parcels", names.GetDescription(2));
    EXPECT_EQ(HxFileName(Base("parcels.shp")), names.GetFileName(2));
    const char* targets[] = {"out/roads2.shp", "out/points2.shp", "out/parcels2.shp", "out/unmade.shp"};
    // The folder must exist first; writing into a missing one is the failure provoked further
    // down.
    boost::filesystem::create_directories(folder.Path() / "out");
    for (int i = 0; i < 4; ++i)
        names.SetFileName(i, HxFileName(Base(targets[i])));
    manager.SetExternalFileNames(names);
    EXPECT_EQ(SHPT_ARC, FileShapeType(Base(targets[0])));
    EXPECT_EQ(SHPT_POINT, FileShapeType(Base(targets[1])));
    EXPECT_EQ(SHPT_POLYGON, FileShapeType(Base(targets[2])));
    // There was no source to write or copy, so no file appears, yet the entry takes its new name
    // below.
    EXPECT_EQ(-1, FileShapeType(Base(targets[3])));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(HxFileName(Base(targets[i])),
                  manager.GetEntries()[static_cast<std::size_t>(i)].layer.m_File);

    // A write that fails raises the error; the entries before it have their new names.
    struct Case
    {
        // Entry 0 is a network and entry 2 holds polygons, so both kinds of writing fail once,
        // each with its own code and message.
        int failing;
        int code;
        const char* text;
    };
    const Case cases[] = {{0, 1000, "Cannot write network for standard layer 'Roads' to file '"},
                          {2, 1001, "Cannot write polygons for standard layer 'Parcels' to file '"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        HxFileNameCollection next = manager.GetExternalFileNames();
        // The code in the name, as in "again/1000_1.shp", keeps the files of the two runs apart.
        for (int i = 0; i < 4; ++i)
            next.SetFileName(i, HxFileName(Base(std::string("again/") + std::to_string(c.code) + "_" +
                                                std::to_string(i) + ".shp")));
        const HxFileName unwritable(Base("missing/folder/x.shp"));
        next.SetFileName(c.failing, unwritable);
        boost::filesystem::create_directories(folder.Path() / "again");
        // A copy, because the call changes the entries before it throws and the old names are
        // needed afterwards.
        const std::vector<HxStandardLayerManager::Entry> old = manager.GetEntries();
        try
        {
            manager.SetExternalFileNames(next);
            // Reached only if the call returns without throwing, which would leave the catch block
            // and its checks unused.
            ADD_FAILURE() << "no error";
        }
        catch (const HxLandweaveUISDKException& e)
        {
            EXPECT_EQ(c.code, e.m_Code);
            EXPECT_EQ("StandardLayer", e.m_SourceFile);
            EXPECT_EQ("LandweaveUISDK", e.m_SourceLibrary);
            EXPECT_EQ(std::string(c.text) + unwritable.GetDisplayName() + "'.", e.what());
        }
        // Entries are handled in order and not rolled back. If entry 2 fails, 0 and 1 have their
        // new names while 2 and 3 keep the old ones.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(i < c.failing ? next.GetFileName(i) : old[static_cast<std::size_t>(i)].layer.m_File,
                      manager.GetEntries()[static_cast<std::size_t>(i)].layer.m_File)
                << i;
    }
}

TEST_F(HxStandardLayerManagerTest, NewFileNamesCarryEveryFileTheLayersRead)
{
    // The labels are in a separate table that the shape file does not mention, so it has to be
    // carried along when the layer's file gets a new name.
    DBFHandle styles = DBFCreate(folder.File("points_styles.dbf").c_str());
    DBFAddField(styles, "LABELTEXT", FTString, 16, 0);
    DBFWriteStringAttribute(styles, 0, 0, "Town hall");
    DBFWriteStringAttribute(styles, 1, 0, "Station");
    DBFClose(styles);
    // The labels a point layer shows: its groups and each node's text.
    const auto labels = [](const HxStandardLayerManager& manager)
    {
        std::vector<std::string> texts;
        // The layer is optional and the property may be absent; both give an empty list, which
        // differs from the expected one and so fails the comparison.
        const HxLayer* layer = manager.GetEntries().front().created.get();
        if (layer == nullptr)
            return texts;
        const HxNetwork2* network = static_cast<const HxNetworkLayer*>(layer)->GetNetwork();
        int text = -1;
        if (network == nullptr || !network->GetNodePropertyFieldIndex("TEXT", text))
            return texts;
        texts.push_back(std::to_string(network->GetGroupCount()) + " groups");
        for (unsigned i = 0; i < 2; ++i)
            texts.push_back(network->GetNode(i)->GetProperty(static_cast<unsigned>(text)).GetStringValue());
        return texts;
    };
    const std::vector<std::string> shown{"2 groups", "Town hall", "Station"};

    HxStandardLayerManager manager;
    manager.Add(Standard("Points", Base("points.shp"), {"Base"}));
    // Several points in one record: no layer is made of it.
    manager.Add(Standard("Many", Base("many.shp"), {"Base"}));
    // False because of the second entry; the point layer is made all the same, as its labels show.
    EXPECT_FALSE(manager.Init());
    ASSERT_EQ(shown, labels(manager));

    HxFileNameCollection names = manager.GetExternalFileNames();
    names.SetFileName(0, HxFileName(Base("out/towns.shp")));
    names.SetFileName(1, HxFileName(Base("out/many2.shp")));
    boost::filesystem::create_directories(folder.Path() / "out");
    manager.SetExternalFileNames(names);
    // The styles table takes the new base name, "towns", because that is where a layer made from
    // towns.shp will look for it.
    EXPECT_TRUE(boost::filesystem::exists(Base("out/towns_styles.dbf")));
    // The file of an entry without a layer goes as it is, with the table beside it.
    for (const char* extension : {".shp", ".shx", ".dbf"})
        EXPECT_EQ(LandweaveTest::ReadTextFile(Base("many") + extension),
                  LandweaveTest::ReadTextFile(Base("out/many2") + extension))
            << extension;

    // The project that takes the new names shows the same labels.
    HxCreateLayerWindow::m_sStandardLayers.clear();
    HxStandardLayerManager reopened;
    // Only the description is passed on, with the new file name in it. The layer has to be made
    // afresh from the written files, so matching labels prove that the files are complete.
    reopened.Add(manager.GetEntries().front().layer);
    ASSERT_TRUE(reopened.Init());
    EXPECT_EQ(shown, labels(reopened));

    // Names in place are taken without a write.
    HxFileNameCollection back = manager.GetExternalFileNames();
    back.SetFileName(0, HxFileName(Base("points.shp")));
    back.SetFileName(1, HxFileName(Base("elsewhere/many.shp")));
    // In this mode the names are stored and nothing is written, so the caller answers for the
    // files being there. The second name points into a folder that does not exist, and it is
    // accepted and not created.
    back.SetInPlace(true);
    manager.SetExternalFileNames(back);
    EXPECT_EQ(HxFileName(Base("points.shp")), manager.GetEntries()[0].layer.m_File);
    EXPECT_EQ(HxFileName(Base("elsewhere/many.shp")), manager.GetEntries()[1].layer.m_File);
    EXPECT_FALSE(boost::filesystem::exists(folder.Path() / "elsewhere"));
}

// Codes 0 and 6 lie just outside the range and give the passed text itself. From 1 to 5 the
// message differs from that text and matches what HxException builds for the same code.
TEST(HxLandweaveUISDKException, CodesOneToFiveGiveTheStandardFileMessages)
{
    for (int code = 0; code <= 6; ++code)
    {
        const HxLandweaveUISDKException e("StandardLayer", 7, code, "roads.shp");
        EXPECT_EQ(HxException::BuildMessage(code, "roads.shp"), e.what()) << code;
        // Compares two truth values, so one line checks both directions: a different message
        // inside the range and the bare text outside it.
        EXPECT_EQ(code >= 1 && code <= 5, std::string(e.what()) != "roads.shp") << code;
    }
}

} // namespace HxStandardLayerManagerTests
