/*
 * Tests the factory that turns a port of a block, or a raster map of the caller, into a raster map
 * layer and saves an edited map back through its port. The tests put a port over a value, give the
 * factory the raw port pointer with an index and a moment, call CreateLayer with a change
 * callback, and inspect the layer, the port and the files on disk. Scripted message boxes stand in
 * for the user and must exist before the call that would open a dialog. The custom type
 * registries, the main window and the raster file filters are shared between tests, so they are
 * cleared or set again afterwards.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxCreateGridLayer.h"

#include "LandweaveMFCUISDK/HxBrowsePresenter.h"
#include "LandweaveMFCUISDK/LayerViewer/HxRasterMapLayer.h"

#include "LandweaveSDK/HxTimeLineInterfacePort.h"

#include "HxFactoryTestBlocks.h"
#include "LandweaveTestSupport.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

namespace HxCreateGridLayerTests
{
using namespace FactoryTest;
using LandweaveTest::ScriptedMessageBoxes;
using LandweaveTest::TempDir;
using boost::posix_time::ptime;

namespace
{

using FloatMap = HxRasterMap<float>;
using FileList = std::vector<HxFileName>;

// Gives null both for a missing layer and for a layer of another kind, so one ASSERT_NE covers
// both. The pointer does not own the layer; the intrusive_ptr must stay alive while it is used.
HxRasterMapLayer* Raster(const boost::intrusive_ptr<HxLayer>& layer)
{
    return dynamic_cast<HxRasterMapLayer*>(layer.get());
}

/// Each test starts and ends with empty custom registries and no main window.
class HxCreateGridLayerTest : public ::testing::Test
{
protected:
    // Clearing before the test as well as after it also removes types that other code in the same
    // process has registered.
    void SetUp() override { ClearRegistries(); }
    void TearDown() override
    {
        ClearRegistries();
        HxPostLandweaveMessage::ResetMainWindow();
    }
    // Output ports have one registry. Interface ports have two, one to read a file name and one to
    // write it, and all three must be emptied to forget a custom type.
    static void ClearRegistries()
    {
        HxCreateGridLayer::m_GetMapFromOutputPortCallbacks.clear();
        HxCreateGridLayer::m_GetFileNameFromInterfacePortCallbacks.clear();
        HxCreateGridLayer::m_SetFileNameInInterfacePortCallbacks.clear();
    }

    // Members are destroyed in reverse order: the block goes first, then the folder, and the
    // drivers last. Ports and factories local to a test are gone before any of them.
    RasterDrivers drivers;
    TempDir dir;
    PortBlock block;
};

/// A map that is no raster map.
class OtherMap : public HxMap
{
public:
    bool Load(bool) override { return false; }
    bool Store() const override { return false; }
    bool IsLoaded() const override { return false; }
    bool IsReadOnly() const override { return true; }
    void Unload() override {}
};

} // namespace

TEST_F(HxCreateGridLayerTest, OutputPortsShowTheBlocksOwnMapsAndCustomTypesByName)
{
    // A single map: the layer draws the block's variable itself, not a copy.
    OutputPort<FloatMap> single(block, "LandUseMap", SmallMap<float>());
    HxCreateGridLayer fromSingle(single.port.get(), 0);
    auto layer = fromSingle.CreateLayer([] {});
    ASSERT_NE(nullptr, Raster(layer));
    EXPECT_EQ(&single.value, Raster(layer)->GetMap());
    EXPECT_EQ("HxGridLayer", fromSingle.GetLayerTypeName());

    // A list: element `index`; an index outside the list gives no layer.
    OutputPort<std::vector<HxRasterMap<int>>> list(block, "Maps", {SmallMap<int>(1), SmallMap<int>(10)});
    HxCreateGridLayer second(list.port.get(), 1);
    layer = second.CreateLayer([] {});
    ASSERT_NE(nullptr, Raster(layer));
    EXPECT_EQ(&list.value[1], Raster(layer)->GetMap());
    // The list has two elements, so 0 and 1 are valid; -1 and 2 are the nearest values outside on
    // either side.
    for (int outside : {-1, 2})
        EXPECT_EQ(nullptr, HxCreateGridLayer(list.port.get(), outside).CreateLayer([] {})) << outside;

    // Another type: no layer until a custom type answers; the first name in order supplies the map,
    // and every CreateLayer asks again.
    OutputPort<double> scalar(block, "Scalar", 1.0);
    HxCreateGridLayer custom(scalar.port.get(), 3);
    EXPECT_EQ(nullptr, custom.CreateLayer([] {}));
    // The callbacks return the addresses of these maps and the layers draw them directly, so both
    // must outlive every layer made below.
    const FloatMap first = SmallMap<float>(1), later = SmallMap<float>(5);
    std::vector<int> indexes;
    // "B" is registered before "A" on purpose: that "A" supplies the map below shows that the
    // order of the names counts, not the order of registration.
    HxCreateGridLayer::AddCustomOutputPortType("B", [&](HxOutputPortBase*, int) { return &later; });
    HxCreateGridLayer::AddCustomOutputPortType("Empty", nullptr);
    HxCreateGridLayer::AddCustomOutputPortType("A",
                                               [&](HxOutputPortBase* port, int index) -> const HxMap*
                                               {
                                                   indexes.push_back(index);
                                                   return port == scalar.port.get() ? &first : nullptr;
                                               });
    layer = custom.CreateLayer([] {});
    ASSERT_NE(nullptr, Raster(layer));
    EXPECT_EQ(&first, Raster(layer)->GetMap());
    // The same factory must now fall through to "B", which shows that it does not hold on to the
    // type that answered before.
    HxCreateGridLayer::RemoveCustomType("A");
    layer = custom.CreateLayer([] {});
    ASSERT_NE(nullptr, Raster(layer));
    EXPECT_EQ(&later, Raster(layer)->GetMap());
    // One entry means that "A" was asked once by the first CreateLayer and no more after its
    // removal. Its value 3 is the index given to the factory, passed on unchanged.
    EXPECT_EQ(std::vector<int>{3}, indexes);
}

TEST_F(HxCreateGridLayerTest, AMapOfTheCallerIsShownAndAnyOtherMapRefused)
{
    const HxRasterMap<unsigned short> map = SmallMap<unsigned short>();
    HxCreateGridLayer factory(map);
    auto layer = factory.CreateLayer([] {});
    ASSERT_NE(nullptr, Raster(layer));
    EXPECT_EQ(&map, Raster(layer)->GetMap());
    // This map came from the caller and not from a port, so there is no place to write a file name
    // back to and saving reports false.
    EXPECT_FALSE(factory.SaveChanges(layer));

    OtherMap other;
    // A try block instead of EXPECT_THROW, because the message is checked too. An exception of
    // another type passes the handler and gtest reports it as a failure.
    try
    {
        HxCreateGridLayer refused(other);
        ADD_FAILURE() << "no exception";
    }
    catch (const std::invalid_argument& e)
    {
        EXPECT_STREQ("Map is not a valid raster map.", e.what());
    }
}

TEST_F(HxCreateGridLayerTest, LegendFileNamesComeFromTheLegendsFolder)
{
    const FloatMap map = SmallMap<float>();
    struct Case
    {
        const char* folder; // null: no main window
        const char* legendBefore;
        const char* expected;
    };
    // With a folder, the name is joined to it by exactly one slash, whether or not the folder
    // already ends in one. A name set before is kept; otherwise the display name plus ".txt" is
    // used. Without a window, or with an empty folder, the bare name remains.
    const Case cases[] = {
        {"/data/Legends", nullptr, "/data/Legends/Land use.txt"},
        {"/data/Legends/", nullptr, "/data/Legends/Land use.txt"},
        {"/data/Legends", "own.txt", "/data/Legends/own.txt"},
        {nullptr, "landuse.txt", "landuse.txt"},
        {nullptr, nullptr, "Land use.txt"},
        {"", nullptr, "Land use.txt"},
    };
    for (const Case& c : cases)
    {
        // The host lives for one turn of the loop only, so a row with a null folder really runs
        // without the main window of the row before it.
        std::unique_ptr<LegendsHost> host;
        if (c.folder != nullptr)
            host = std::make_unique<LegendsHost>(c.folder);
        HxCreateGridLayer factory(map);
        if (c.legendBefore != nullptr)
            factory.SetLegendFileName(c.legendBefore);
        // The display name is set after the legend name, since it may only fill in a missing
        // legend name: "own.txt" must survive "Land use".
        factory.SetDisplayName("Land use");
        EXPECT_EQ(c.expected, factory.GetLegendFileName()) << (c.folder ? c.folder : "no window");
        EXPECT_EQ("Land use", factory.GetDisplayName());
    }
}

TEST_F(HxCreateGridLayerTest, CreateLayerSetsTheLayersSettingsAndStoresTheCallbackOnlyForALayer)
{
    FloatMap map = SmallMap<float>();
    // Both turns share one map, so the order matters. The read-only turn runs first and still
    // finds 1.0 in the first cell; after the editable turn has written 42.0 that check would fail.
    for (bool editable : {false, true})
    {
        HxCreateGridLayer factory(map);
        factory.SetEditable(editable);
        factory.SetLegendFileName(dir.File("landuse.txt"));
        factory.SetDisplayName("Land use");
        auto layer = factory.CreateLayer([] {});
        ASSERT_NE(nullptr, Raster(layer));
        EXPECT_EQ(editable ? "true" : "false", layer->GetSetting("editable"));
        EXPECT_EQ(dir.File("landuse.txt"), layer->GetSetting("legendfilename"));
        EXPECT_EQ("Land use", layer->GetSetting("mapname"));
        EXPECT_EQ("true", layer->GetSetting("visible"));
        EXPECT_NE(nullptr, dynamic_cast<HxMapListItemDrawerWithOnOffButton*>(layer->GetMapListItemDrawer()));
        EXPECT_FALSE(factory.IsModified(layer));
        EXPECT_FALSE(factory.IsModified(nullptr));
        // Only the editable layer writes into the caller's map.
        EXPECT_EQ(editable, const_cast<HxRasterMapLayer::Impl&>(Raster(layer)->GetImpl()).SetValue(0, 0, 42.0));
        EXPECT_EQ(editable ? 42.0f : 1.0f, *map.beginRow(0));
    }

    // A port whose map cannot be made: no layer, and its changes call nobody.
    OutputPort<double> scalar(block, "Scalar", 1.0);
    int calls = 0;
    {
        HxCreateGridLayer factory(scalar.port.get(), 0);
        EXPECT_EQ(nullptr, factory.CreateLayer([&calls] { ++calls; }));
        // The port goes while the factory is still alive. A stored callback would be called at
        // this moment, as the port signal test below shows, so a count of 0 proves that none was
        // kept.
        scalar.port.reset();
    }
    EXPECT_EQ(0, calls);
}

TEST_F(HxCreateGridLayerTest, InterfacePortsLoadTheirFileByCellType)
{
    const HxFileName shortFile = WriteMap<short>(dir.File("short.tif"));
    const HxFileName files[] = {WriteMap<float>(dir.File("a.tif"), 1), WriteMap<float>(dir.File("b.tif"), 2),
                                WriteMap<float>(dir.File("c.tif"), 30)};

    // A map parameter: the map is loaded in its own cell type, read-only unless editable.
    HxRasterMap<short> named(LandweaveLib::MapData::EInMemory);
    named.SetFileName(shortFile);
    InterfacePort<HxRasterMap<short>> single(block, "Region", named);
    for (bool editable : {false, true})
    {
        // A default ptime is "not a date time", which stands for no moment; these ports do not
        // depend on time.
        HxCreateGridLayer factory(single.port.get(), 0, ptime());
        factory.SetEditable(editable);
        auto layer = factory.CreateLayer([] {});
        ASSERT_NE(nullptr, Raster(layer));
        // The cast to a map of short succeeds only if the cell type of the port was kept and the
        // file was not loaded as float.
        const auto* loaded = dynamic_cast<const HxRasterMap<short>*>(Raster(layer)->GetMap());
        ASSERT_NE(nullptr, loaded);
        EXPECT_EQ(shortFile, loaded->GetFileName());
        EXPECT_EQ(!editable, loaded->IsReadOnly());
    }

    // A list of file names is shown as float maps; index 2 is the third file.
    InterfacePort<FileList> list(block, "Files", FileList(std::begin(files), std::end(files)));
    HxCreateGridLayer third(list.port.get(), 2, ptime());
    auto layer = third.CreateLayer([] {});
    ASSERT_NE(nullptr, Raster(layer));
    const auto* loaded = dynamic_cast<const FloatMap*>(Raster(layer)->GetMap());
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(files[2], loaded->GetFileName());
    // The three files start at 1, 2 and 30, so reading 30 in the first cell shows that the cells
    // came from the third file and not just its name.
    double value = 0;
    ASSERT_TRUE(Raster(layer)->GetImpl().GetValue(value, 0, 0));
    EXPECT_EQ(30.0, value);

    // An index outside the list finds no file: no layer, no message, and nothing to save.
    ScriptedMessageBoxes boxes;
    for (int outside : {-1, 3})
    {
        HxCreateGridLayer factory(list.port.get(), outside, ptime());
        EXPECT_EQ(nullptr, factory.CreateLayer([] {})) << outside;
        EXPECT_FALSE(factory.SaveChanges(nullptr));
    }
    // A port without a file name neither.
    InterfacePort<HxRasterMap<short>> unnamed(block, "Unnamed", HxRasterMap<short>(LandweaveLib::MapData::EInMemory));
    EXPECT_EQ(nullptr, HxCreateGridLayer(unnamed.port.get(), 0, ptime()).CreateLayer([] {}));
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_TRUE(boxes.filePrompts.empty());
}

TEST_F(HxCreateGridLayerTest, AFileThatCannotBeLoadedIsToldOnceAndTheFactoryStaysUsable)
{
    HxRasterMap<int> missing(LandweaveLib::MapData::EInMemory);
    missing.SetFileName(HxFileName(dir.File("missing.tif")));
    InterfacePort<HxRasterMap<int>> port(block, "Missing", missing);
    HxCreateGridLayer factory(port.port.get(), 0, ptime());
    ScriptedMessageBoxes boxes;
    int calls = 0;
    EXPECT_EQ(nullptr, factory.CreateLayer([&calls] { ++calls; }));
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_EQ("Cannot load raster map '" + HxFileName(dir.File("missing.tif")).GetDisplayName() + "'.\n" +
                  dir.File("missing.tif") + ": No such file or directory",
              boxes.boxes[0].text);
    // The style can hold other flags, such as an icon, next to the buttons; the mask leaves only
    // the button type to compare.
    EXPECT_EQ(LandweaveLib::UI::MB_OK, boxes.boxes[0].style & LandweaveLib::UI::MB_TYPEMASK);
    EXPECT_FALSE(factory.SaveChanges(nullptr));
    EXPECT_TRUE(boxes.filePrompts.empty());

    // Writing the file at the same path is enough for the same factory to succeed. The box count
    // stays at 1, so the second attempt added no message.
    WriteMap<int>(dir.File("missing.tif"));
    EXPECT_NE(nullptr, factory.CreateLayer([] {}));
    EXPECT_EQ(1u, boxes.boxes.size());
    // Neither a failed nor a successful CreateLayer counts as a change of the port, so the
    // callback is not called.
    EXPECT_EQ(0, calls);
}

TEST_F(HxCreateGridLayerTest, CustomInterfacePortTypes)
{
    const HxFileName shown = WriteMap<double>(dir.File("custom.tif"));
    InterfacePort<std::string> port(block, "Custom", "custom");
    ScriptedMessageBoxes boxes;

    // A type whose file has a cell type without raster maps: no map and no message.
    HxCreateGridLayer::AddCustomInterfacePortType("A-complex",
                                                  [&](HxInterfacePortBase*, int, ptime, GDALDataType& type)
                                                  {
                                                      // The file itself holds doubles and could be shown.
                                                      // That no layer comes shows that the type reported
                                                      // by the callback decides.
                                                      type = GDT_CInt16;
                                                      return shown;
                                                  });
    HxCreateGridLayer factory(port.port.get(), 0, ptime());
    EXPECT_EQ(nullptr, factory.CreateLayer([] {}));
    EXPECT_TRUE(boxes.boxes.empty());
    // This type answers for every port, so it has to go before the next one is tried on the same
    // port.
    HxCreateGridLayer::RemoveCustomType("A-complex");

    // Registered with a file-name function only: shown, not saved, no dialog.
    ptime askedTime;
    auto fileOf = [&](HxInterfacePortBase* asked, int index, ptime time, GDALDataType& type)
    {
        askedTime = time;
        // An empty file name means that this type does not answer for the port. Index 4 lets the
        // callback check that the factory passes its own index on.
        if (asked != port.port.get() || index != 4)
            return HxFileName();
        type = GDT_Float64;
        return shown;
    };
    HxCreateGridLayer::AddCustomInterfacePortType("Shown", fileOf);
    const ptime year2005(boost::gregorian::date(2005, 1, 1));
    HxCreateGridLayer custom(port.port.get(), 4, year2005);
    auto layer = custom.CreateLayer([] {});
    ASSERT_NE(nullptr, Raster(layer));
    EXPECT_EQ(year2005, askedTime);
    EXPECT_NE(nullptr, dynamic_cast<const HxRasterMap<double>*>(Raster(layer)->GetMap()));
    // Without a write function there is nowhere to store a new name, so saving returns false
    // before it asks the user for a file.
    EXPECT_FALSE(custom.SaveChanges(layer));
    EXPECT_TRUE(boxes.filePrompts.empty());

    // The first registration of a name wins until the name is removed; the write function of a
    // name looked up without one stays empty until then as well.
    int writes = 0;
    auto write = [&](HxInterfacePortBase*, int, ptime, const HxFileName&)
    {
        ++writes;
        return true;
    };
    // Had this second registration taken over, its empty file name would give no layer and its
    // write function would lead to a file prompt. The checks below rule out both.
    HxCreateGridLayer::AddCustomInterfacePortType("Shown", [](HxInterfacePortBase*, int, ptime, GDALDataType&)
                                                  { return HxFileName(); },
                                                  write);
    layer = custom.CreateLayer([] {});
    ASSERT_NE(nullptr, Raster(layer));
    EXPECT_FALSE(custom.SaveChanges(layer));
    EXPECT_TRUE(boxes.filePrompts.empty());
    HxCreateGridLayer::RemoveCustomType("Shown");
    // Removing the name drops its file-name function too, so nothing answers for the port until it
    // is registered again.
    EXPECT_EQ(nullptr, custom.CreateLayer([] {}));
    HxCreateGridLayer::AddCustomInterfacePortType("Shown", fileOf, write);
    layer = custom.CreateLayer([] {});
    boxes.ChooseFile(dir.File("saved.tif"));
    EXPECT_TRUE(custom.SaveChanges(layer));
    EXPECT_EQ(1, writes);
    // The write callback only counts its calls, so the file on disk was written by the save itself
    // and not by the custom type.
    EXPECT_TRUE(boost::filesystem::exists(dir.File("saved.tif")));
}

TEST_F(HxCreateGridLayerTest, SavingStoresTheMapAndWritesItsNameBackThroughThePort)
{
    using LandweaveMFCUISDK::Controls::HxFileBrowsePresenter;
    // The read and write filters differ so that the prompt checked below can show which of them is
    // used. They are shared state and are set again at the end of the test.
    HxFileBrowsePresenter::SetRasterMapFileFilters("Read (*.tif)|*.tif|", "GeoTIFF (*.tif)|*.tif|");
    const HxFileName original = WriteMap<float>(dir.File("landuse.tif"));
    FloatMap named(LandweaveLib::MapData::EInMemory);
    named.SetFileName(original);
    boost::filesystem::create_directory(dir.File("caf\xe9"));

    struct Case
    {
        const char* name;
        bool list;
        bool cancel;
        // The last row splits its literal after \xe9 because the "d" that follows is a hex digit
        // and would otherwise be read as part of the escape.
        const char* file;
    };
    // A name that is not UTF-8 (a Latin-1 folder from an old archive) is saved to as the bytes it is.
    for (const Case c : {Case{"map, cancelled", false, true, "edited.tif"},
                         Case{"map", false, false, "edited.tif"}, Case{"list", true, false, "edited.tif"},
                         Case{"map in a Latin-1 folder", false, false,
                              "caf\xe9/\xe9"
                              "dit\xe9.tif"}})
    {
        SCOPED_TRACE(c.name);
        const HxFileName saved(dir.File(c.file));
        // Several rows save to the same name. Removing the file first keeps one row's result from
        // passing for that of the next, and lets the cancelled row check that no file appears.
        boost::filesystem::remove(saved.GetPath());
        InterfacePort<FloatMap> mapPort(block, "LandUse", named);
        // The first element has no file name, so the list case works only if index 1 is used both
        // for loading and for writing the name back.
        InterfacePort<std::vector<FloatMap>> listPort(block, "LandUses", {FloatMap(), named});
        HxInterfacePortBase* port = c.list ? static_cast<HxInterfacePortBase*>(listPort.port.get())
                                           : static_cast<HxInterfacePortBase*>(mapPort.port.get());
        HxCreateGridLayer factory(port, c.list ? 1 : 0, ptime());
        factory.SetEditable(true);
        factory.SetLegendFileName(dir.File("landuse.txt"));
        factory.SetDisplayName("Land use");
        int calls = 0;
        auto layer = factory.CreateLayer([&calls] { ++calls; });
        ASSERT_NE(nullptr, Raster(layer));
        HxRasterMapLayer::Impl& cells = const_cast<HxRasterMapLayer::Impl&>(Raster(layer)->GetImpl());
        ASSERT_TRUE(cells.SetValue(0, 0, 99.0));

        ScriptedMessageBoxes boxes;
        if (c.cancel)
            boxes.CancelFile();
        else
            boxes.ChooseFile(saved.GetString());
        const bool result = factory.SaveChanges(layer);
        ASSERT_EQ(1u, boxes.filePrompts.size());
        EXPECT_FALSE(boxes.filePrompts[0].open);
        EXPECT_EQ("Save map 'Land use'", boxes.filePrompts[0].title);
        // The filter set above ends in one bar, and the dialog gets a second one, which closes an
        // MFC filter string.
        EXPECT_EQ("GeoTIFF (*.tif)|*.tif||", boxes.filePrompts[0].filter);
        const HxFileName portName = c.list ? listPort.port->GetValue()[1].GetFileName()
                                           : mapPort.port->GetValue().GetFileName();
        if (c.cancel)
        {
            EXPECT_FALSE(result);
            EXPECT_EQ(0, calls);
            EXPECT_EQ(original, portName);
            EXPECT_FALSE(boost::filesystem::exists(saved.GetPath()));
            continue;
        }
        EXPECT_TRUE(result);
        EXPECT_EQ(1, calls); // through the port's changed signal
        EXPECT_EQ(saved, portName);
        // Reads the saved file into a new map, so the 99.0 must come from disk and not from the
        // cells the layer still holds.
        FloatMap reread(saved, true, LandweaveLib::MapData::EInMemory);
        EXPECT_EQ(99.0f, *reread.beginRow(0));
    }
    HxFileBrowsePresenter::SetRasterMapFileFilters("Supported raster map files (*.*)|*.*|",
                                                   "Supported raster map files (*.*)|*.*|");
}

TEST_F(HxCreateGridLayerTest, PortSignalsCallTheLastCallbackUntilTheFactoryIsGone)
{
    const HxFileName file = WriteMap<unsigned char>(dir.File("small.tif"));
    HxRasterMap<unsigned char> named(LandweaveLib::MapData::EInMemory);
    named.SetFileName(file);
    InterfacePort<HxRasterMap<unsigned char>> input(block, "Input", named);
    OutputPort<HxRasterMap<unsigned char>> output(block, "Output", SmallMap<unsigned char>());
    int first = 0, last = 0;

    auto factory = std::make_unique<HxCreateGridLayer>(input.port.get(), 0, ptime());
    ASSERT_NE(nullptr, factory->CreateLayer([&first] { ++first; }));
    // The second CreateLayer replaces the callback of the first, so one change of the port adds 1
    // to last and nothing to first.
    ASSERT_NE(nullptr, factory->CreateLayer([&last] { ++last; }));
    input.port->SetValue(named); // a change, also to the same value
    EXPECT_EQ(0, first);
    EXPECT_EQ(1, last);
    // Destroying the factory must cut its connection to the port; the next SetValue leaves last at
    // 1.
    factory.reset();
    input.port->SetValue(named);
    EXPECT_EQ(1, last);

    auto outFactory = std::make_unique<HxCreateGridLayer>(output.port.get(), 0);
    ASSERT_NE(nullptr, outFactory->CreateLayer([&last] { ++last; }));
    // The end of a port counts as a change as well: last goes from 1 to 2 here, and to 3 with the
    // input port below. Both factories outlive their ports, so they must cope with a port that is
    // gone.
    output.port.reset();
    EXPECT_EQ(2, last);

    factory = std::make_unique<HxCreateGridLayer>(input.port.get(), 0, ptime());
    ASSERT_NE(nullptr, factory->CreateLayer([&last] { ++last; }));
    input.port.reset();
    EXPECT_EQ(3, last);
}

namespace
{

/// A port of type `Port` over a value of its own, outside the block's lists.
template <class Port, class V> struct PortOver
{
    PortOver(const PortBlock& block, const std::string& name, V initial)
        : value(std::move(initial)), port(std::make_unique<Port>(block, name, new NoMementos, &value))
    {
    }
    // Declared before the port, which holds its address: the value is built first and destroyed
    // last. An instance must stay where it was made, since moving it would leave the port pointing
    // at the old value.
    V value;
    std::unique_ptr<Port> port;
};

// Makes a map that knows its file but has not loaded it, which is how the ports below refer to
// their maps.
template <class T> HxRasterMap<T> NamedMap(const HxFileName& file)
{
    HxRasterMap<T> map(LandweaveLib::MapData::EInMemory);
    map.SetFileName(file);
    return map;
}

ptime Year(int year)
{
    return ptime(boost::gregorian::date(static_cast<unsigned short>(year), 1, 1));
}

// Carries a type as a plain value, so that a generic lambda can be called once for each cell type
// and read the type back with decltype.
template <class T> struct Tag
{
    using type = T;
};

} // namespace

TEST_F(HxCreateGridLayerTest, AccumulatingAndTimeLinePortsGiveTheMapOfTheirKind)
{
    ScriptedMessageBoxes boxes;
    const auto forCellType = [&](auto tag)
    {
        using T = typename decltype(tag)::type;
        using M = HxRasterMap<T>;
        using L = std::vector<M>;
        // The type name in the file names keeps the files of the three cell types apart in the one
        // shared folder.
        const std::string type = typeid(T).name();
        SCOPED_TRACE(type);
        const HxFileName first = WriteMap<T>(dir.File(type + "-2000.tif"), 1);
        const HxFileName second = WriteMap<T>(dir.File(type + "-2010.tif"), 20);
        const std::map<ptime, M> maps{{Year(2000), NamedMap<T>(first)}, {Year(2010), NamedMap<T>(second)}};
        // The lists differ in length on purpose: index 1 exists in 2010 but not in 2000, so the
        // same index gives a layer at one moment and none at the other.
        const std::map<ptime, L> lists{{Year(2000), {NamedMap<T>(first)}},
                                       {Year(2010), {NamedMap<T>(first), NamedMap<T>(second)}}};

        PortOver<HxAccumulatingVarInterfacePort<M>, M> accumulatingMap(block, "Stock", NamedMap<T>(second));
        PortOver<HxAccumulatingVarInterfacePort<L>, L> accumulatingList(block, "Stocks",
                                                                         {NamedMap<T>(first), NamedMap<T>(second)});
        PortOver<HxTimeLineInterfacePort<M, HxLastValueInterpolation<M>>, std::map<ptime, M>> last(block, "Last", maps);
        PortOver<HxTimeLineInterfacePort<M, HxRasterMapLinearExtrapolation<T>>, std::map<ptime, M>> linear(
            block, "Linear", maps);
        PortOver<HxTimeLineInterfacePort<M, HxRasterMapUnloadedInterpolation<T>>, std::map<ptime, M>> unloaded(
            block, "Unloaded", maps);
        PortOver<HxTimeLineInterfacePort<L, HxVectorInterpolation<M>>, std::map<ptime, L>> vectors(block, "Lists",
                                                                                                   lists);
        struct Case
        {
            const char* what;
            HxInterfacePortBase* port;
            // Ports with a single map, or one map per moment, ignore the index; -1 would give no
            // layer if it were used.
            int index;
            // Has to be exactly a moment of the time line. 2005 lies between 2000 and 2010 and
            // gives no layer, although the port has an interpolation; nor does a time line without
            // a time.
            ptime time;
            const HxFileName* file; // null: no layer
        } cases[] = {
            {"accumulating map", accumulatingMap.port.get(), -1, ptime(), &second},
            {"accumulating list", accumulatingList.port.get(), 1, ptime(), &second},
            {"accumulating list, index outside", accumulatingList.port.get(), 2, ptime(), nullptr},
            {"time line at 2010", last.port.get(), -1, Year(2010), &second},
            {"time line at 2005", last.port.get(), -1, Year(2005), nullptr},
            {"time line without time", last.port.get(), -1, ptime(), nullptr},
            {"extrapolated time line at 2000", linear.port.get(), -1, Year(2000), &first},
            {"unloaded time line at 2010", unloaded.port.get(), -1, Year(2010), &second},
            {"time line of lists at 2010", vectors.port.get(), 1, Year(2010), &second},
            {"time line of lists, index outside", vectors.port.get(), 1, Year(2000), nullptr},
        };
        for (const Case& c : cases)
        {
            HxCreateGridLayer factory(c.port, c.index, c.time);
            auto layer = factory.CreateLayer([] {});
            if (c.file == nullptr)
            {
                EXPECT_EQ(nullptr, layer) << c.what;
                continue;
            }
            ASSERT_NE(nullptr, Raster(layer)) << c.what;
            const auto* loaded = dynamic_cast<const M*>(Raster(layer)->GetMap());
            ASSERT_NE(nullptr, loaded) << c.what;
            EXPECT_EQ(*c.file, loaded->GetFileName()) << c.what;
        }
    };
    forCellType(Tag<unsigned char>{});
    forCellType(Tag<int>{});
    forCellType(Tag<double>{});
    // The cases without a layer are no errors to the user: none of them may show a message.
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(HxCreateGridLayerTest, SavingATimeLineMapStoresTheNameAtItsMomentOnly)
{
    using LandweaveMFCUISDK::Controls::HxFileBrowsePresenter;
    HxFileBrowsePresenter::SetRasterMapFileFilters("Read (*.tif)|*.tif|", "GeoTIFF (*.tif)|*.tif|");
    using TimeLine = std::map<ptime, FloatMap>;
    using Port = HxTimeLineInterfacePort<FloatMap, HxLastValueInterpolation<FloatMap>>;
    const HxFileName first = WriteMap<float>(dir.File("2000.tif"), 1);
    const HxFileName second = WriteMap<float>(dir.File("2010.tif"), 20);
    const TimeLine maps{{Year(2000), NamedMap<float>(first)}, {Year(2010), NamedMap<float>(second)}};
    const HxFileName saved(dir.File("edited.tif"));

    {
        PortOver<Port, TimeLine> port(block, "Land use", maps);
        HxCreateGridLayer factory(port.port.get(), -1, Year(2010));
        factory.SetEditable(true);
        int calls = 0;
        auto layer = factory.CreateLayer([&calls] { ++calls; });
        ASSERT_NE(nullptr, Raster(layer));
        ScriptedMessageBoxes boxes;
        boxes.ChooseFile(saved.GetString());
        EXPECT_TRUE(factory.SaveChanges(layer));
        EXPECT_EQ(1, calls);
        // Only the entry of 2010 gets the new name. The checks after it make sure that 2000 keeps
        // its file and that no third moment was added.
        EXPECT_EQ(saved, port.port->Find(Year(2010))->GetFileName());
        EXPECT_EQ(first, port.port->Find(Year(2000))->GetFileName());
        EXPECT_EQ(2u, port.port->GetValue().size());
        // Saving changes the value the port holds, not yet the block's variable. This call passes
        // it on, so port.value can be checked only afterwards.
        EXPECT_TRUE(port.port->ApplyCachedValue()) << "the new name waits for the simulation";
        EXPECT_EQ(saved, port.value.at(Year(2010)).GetFileName());
    }
    {
        // The moment went away while the window was open: the writer refuses and the port keeps its
        // time line.
        PortOver<Port, TimeLine> port(block, "Land use", maps);
        HxCreateGridLayer factory(port.port.get(), -1, Year(2010));
        auto layer = factory.CreateLayer([] {});
        ASSERT_NE(nullptr, Raster(layer));
        // The layer has to be made first, while 2010 still exists; the change then leaves the
        // factory with a moment the port no longer knows.
        port.port->SetValue(TimeLine{{Year(2000), NamedMap<float>(first)}});
        ScriptedMessageBoxes boxes;
        boxes.ChooseFile(dir.File("other.tif"));
        EXPECT_FALSE(factory.SaveChanges(layer));
        EXPECT_EQ(1u, port.port->GetValue().size());
        // The refused save must not put the moment back, as a plain assignment by key into the map
        // would do.
        EXPECT_EQ(nullptr, port.port->Find(Year(2010)));
    }
    {
        // An accumulating list that lost the element: no map is renamed.
        using List = std::vector<FloatMap>;
        PortOver<HxAccumulatingVarInterfacePort<List>, List> port(block, "Stocks",
                                                                  {NamedMap<float>(first), NamedMap<float>(second)});
        HxCreateGridLayer factory(port.port.get(), 1, ptime());
        auto layer = factory.CreateLayer([] {});
        ASSERT_NE(nullptr, Raster(layer));
        // One element is left, so the factory's index 1 now lies outside the list. The remaining
        // map must keep its own name instead of taking the chosen one.
        port.port->SetValue(List{NamedMap<float>(first)});
        ScriptedMessageBoxes boxes;
        boxes.ChooseFile(dir.File("other.tif"));
        EXPECT_FALSE(factory.SaveChanges(layer));
        ASSERT_EQ(1u, port.port->GetValue().size());
        EXPECT_EQ(first, port.port->GetValue()[0].GetFileName());
    }
    HxFileBrowsePresenter::SetRasterMapFileFilters("Supported raster map files (*.*)|*.*|",
                                                   "Supported raster map files (*.*)|*.*|");
}

} // namespace HxCreateGridLayerTests
