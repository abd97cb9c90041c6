// The region plug-in's blocks as a program that links Region.so uses them: loading and saving the
// region map, the registered maps, the value types' behaviour through parameters, mementos and
// interface ports, the entry points, and the library loaded once more through the framework.

#include "region/HxRegion.h"
#include "region/HxRegionException.h"
#include "region/RasterMapBlock.h"
#include "region/RegionBlock.h"

#include "LandweaveLib/HxDynamicLibrary.h"
#include "LandweaveSDK/HxLibraryManager.h"
#include "LandweaveSDK/HxModelBlockLibrary.h"
#include "LandweaveSDK/HxParamMemento.h"

#include "LandweaveTestSupport.h"
#include "RegionTestSupport.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Declared by hand, so the signatures must be kept equal to the library's own. C linkage leaves
// the parameter types out of the symbol, and the linker would not notice a difference.
extern "C" HxModelBlock* CreateMbb(const char* typeName, const char* xmlId);
extern "C" void GetMbbTypeNames(std::vector<std::string>* typeNames);

namespace RegionBlocksTests
{

namespace fs = boost::filesystem;
using HxRegion::HxRasterMapBlock;
using HxRegion::HxRegionBlock;
using HxRegion::HxRegionException;
using HxRegion::HxRegionNamesBlock;
using LandweaveLib::File::HxFileName;
using LandweaveLib::MapData::HxRasterMap;
using RegionTest::OnlyElement;
using RegionTest::WriteMap;

namespace
{
// Each test gets a new fixture and with it a new folder, so the tests can reuse names such as
// "regions.tif".
class RegionBlocks : public ::testing::Test
{
protected:
    RegionTest::RasterDrivers drivers;
    LandweaveTest::TempDir dir;
};

/// Runs `action`, which must raise `HxRegionException`; answers it (code 0 when none was raised).
template <class Action> HxRegionException Raised(Action action)
{
    // Only HxRegionException is caught; another exception leaves the helper and makes the test
    // fail with its own message.
    try
    {
        action();
    }
    catch (const HxRegionException& e)
    {
        return e;
    }
    // ADD_FAILURE records the failure and goes on, which is needed here because the ASSERT macros
    // cannot be used in a function that returns a value.
    ADD_FAILURE() << "no HxRegionException";
    return HxRegionException("", 0, 0, "");
}

/// A region block whose map has been read from `file` (as the project reading leaves it).
std::unique_ptr<HxRegionBlock> LoadedRegionBlock(const HxFileName& file, const std::string& name = "Regions")
{
    // Setting the file name reads nothing; PostOnRead does the loading. If it raises, the
    // unique_ptr still frees the block.
    auto block = std::make_unique<HxRegionBlock>(name);
    block->RegionMap.GetValue().GetMap().SetFileName(file);
    block->PostOnRead(boost::posix_time::ptime());
    return block;
}
} // namespace

// A map that cannot be loaded is named in the file sentence, with the reason the raster library or
// the map's reading gives on the next line.
TEST_F(RegionBlocks, RegionBlockLoadsItsMapOrNamesTheFileItCannotUse)
{
    // A folder with a raster's extension: the path exists but is not a file, and the block must
    // report it like a missing one.
    fs::create_directories(dir.File("folder.tif"));
    LandweaveTest::WriteTextFile(dir.File("text.tif"), "not a raster\n");
    // The header promises 3 x 4 = 12 cells, but only two rows of three follow, which makes 6.
    LandweaveTest::WriteTextFile(dir.File("rows.asc"),
                                 "ncols 3\nnrows 4\nxllcorner 0\nyllcorner 0\ncellsize 1\n1 2 3\n4 5 6\n");
    // Code 1 stands for a path that holds no file, code 2 for a file that exists but cannot be
    // read as a map. The line is the number the exception carries in m_Line, and it goes with the
    // code: 33 with 1, 44 with 2.
    const struct
    {
        const char* name;
        HxFileName file;
        int code;
        std::string message;
        int line;
    } cases[] = {
        {"no file", HxFileName(), 1, "Cannot find file '-'.", 33},
        {"a missing file", HxFileName(dir.File("missing.tif")), 1,
         "Cannot find file '" + HxFileName(dir.File("missing.tif")).GetDisplayName() + "'.", 33},
        {"a folder", HxFileName(dir.File("folder.tif")), 1,
         "Cannot find file '" + HxFileName(dir.File("folder.tif")).GetDisplayName() + "'.", 33},
        {"a file that is no raster", HxFileName(dir.File("text.tif")), 2,
         "Cannot open file '" + HxFileName(dir.File("text.tif")).GetDisplayName() + "'.\n`" +
             HxFileName(dir.File("text.tif")).GetNative() + "' not recognized as a supported file format.",
         44},
        {"an ASCII grid with rows missing", HxFileName(dir.File("rows.asc")), 2,
         "Cannot open file '" + HxFileName(dir.File("rows.asc")).GetDisplayName() +
             "'.\nIts data holds fewer cells than its header claims, or values that are no numbers.",
         44},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        HxRegionBlock block("Regions");
        block.RegionMap.GetValue().GetMap().SetFileName(c.file);
        const HxRegionException e = Raised([&] { block.PostOnRead(boost::posix_time::ptime()); });
        EXPECT_EQ(c.code, e.m_Code);
        EXPECT_EQ(c.message, std::string(e.what()));
        EXPECT_EQ("Region", e.m_SourceLibrary);
        EXPECT_EQ("RegionBlock", e.m_SourceFile);
        EXPECT_EQ(c.line, e.m_Line);
        // A failed load must leave nothing half done: no loaded map and no regions.
        EXPECT_FALSE(block.RegionMap.GetValue().GetMap().IsLoaded());
        EXPECT_EQ(0, block.RegionMap.GetValue().NRegions());
    }

    auto block = LoadedRegionBlock(WriteMap<short>(dir.File("regions.tif"), 1));
    const LandweaveLib::HxRegionMap& regions = block->RegionMap.GetValue();
    EXPECT_TRUE(regions.GetMap().IsLoaded());
    EXPECT_TRUE(regions.GetMap().IsReadOnly());
    ASSERT_EQ(2, regions.NRegions());
    // Regions are indexed from 0; the first holds 10 cells and the second 2.
    EXPECT_EQ(10u, regions.GetNCellsInRegion(0));
    EXPECT_EQ(2u, regions.GetNCellsInRegion(1));
}

TEST_F(RegionBlocks, SavingCopiesTheMapOnlyWhenItsFolderChanged)
{
    const HxFileName original = WriteMap<short>(dir.File("regions.tif"), 1);
    auto block = LoadedRegionBlock(original);
    // A reference to the block's own map. SetFileName on it changes the name only and moves no
    // file, which is how the test plays a save into another place.
    HxRasterMap<short>& map = block->RegionMap.GetValue().GetMap();

    // Unchanged: nothing is copied.
    block->PreOnWrite();
    // The test passes these two saves by their not raising: folder and leaf are still those the
    // map was loaded from.
    block->PreOnWrite();

    // Another folder, the same leaf: copied once, and the new name recorded.
    fs::create_directories(dir.File("moved"));
    const HxFileName moved(dir.File("moved/regions.tif"));
    map.SetFileName(moved);
    block->PreOnWrite();
    ASSERT_TRUE(fs::exists(moved.GetPath()));
    // Deleting the copy makes the next save tell whether the new name was recorded. If it was not,
    // the save would see a changed folder again and the file would reappear.
    fs::remove(moved.GetPath());
    block->PreOnWrite(); // recorded: not copied again
    EXPECT_FALSE(fs::exists(moved.GetPath()));

    // A changed leaf, letter case alone included, fails with the recorded name and records nothing.
    for (const char* leaf : {"zones.tif", "REGIONS.TIF"})
    {
        SCOPED_TRACE(leaf);
        // The folder is the recorded one, so only the leaf differs. "REGIONS.TIF" shows that the
        // comparison minds letter case.
        const HxFileName renamed(dir.File(std::string("moved/") + leaf));
        map.SetFileName(renamed);
        const HxRegionException e = Raised([&] { block->PreOnWrite(); });
        EXPECT_EQ(1001, e.m_Code);
        EXPECT_EQ(74, e.m_Line);
        // The message names the recorded file, not the name that was asked for.
        EXPECT_EQ("Cannot change file name of region map '" + moved.GetDisplayName() +
                      "'.\nOnly the folder can be changed, not the file name.",
                  std::string(e.what()));
        EXPECT_FALSE(fs::exists(renamed.GetPath()));
    }
    // Put back: the recorded name is still the moved one, so nothing is copied.
    map.SetFileName(moved);
    // Had a refused name been recorded, the leaf would now count as changed and this save would
    // raise 1001.
    block->PreOnWrite();
    EXPECT_FALSE(fs::exists(moved.GetPath()));

    // A copy that fails (the recorded file is gone) raises 1002 and records nothing.
    fs::create_directories(dir.File("third"));
    // The leaf is unchanged, so the save gets as far as copying. Its source is the recorded
    // "moved/regions.tif", which was deleted above.
    const HxFileName third(dir.File("third/regions.tif"));
    map.SetFileName(third);
    const HxRegionException e = Raised([&] { block->PreOnWrite(); });
    EXPECT_EQ(1002, e.m_Code);
    EXPECT_EQ(79, e.m_Line);
    // Unlike the message of code 1001, this one names the target of the copy.
    EXPECT_EQ("Cannot copy region map '" + third.GetDisplayName() + "'.", std::string(e.what()));
    // The recorded name stays the moved one: back there, the save succeeds without a copy.
    map.SetFileName(moved);
    // If the failed target had been recorded, this save would try to copy from "third", where no
    // file exists, and raise 1002 again.
    block->PreOnWrite();
}

TEST_F(RegionBlocks, RegionBlockRegistersItsModelSideMapUnderItsLabel)
{
    // The label is the block's id with the underscore shown as a space, so "North_East" gives
    // "North East map" and the legend file "North East.txt".
    auto block = LoadedRegionBlock(WriteMap<short>(dir.File("regions.tif"), 1), "North_East");
    block->RegisterMaps();
    const HxRasterMapElement* element = OnlyElement(*block);
    ASSERT_NE(nullptr, element);
    EXPECT_EQ("North East map", element->GetDisplayName());
    EXPECT_EQ("North East.txt", element->GetLegendFile());
    EXPECT_EQ(HxMapElement::MapID("RegionMap"), element->GetID());
    EXPECT_FALSE(element->IsCalculated());
    EXPECT_FALSE(element->IsEditable());
    EXPECT_EQ("", element->GetStandardLayersGroup());
    // The element refers to the block's own map and not to a copy, so it must not be used after
    // the block is gone.
    EXPECT_EQ(&block->RegionMap.GetValue().GetMap(), &element->GetMap());
    EXPECT_EQ(block.get(), element->GetModelBlock());
    // Registering again replaces the element instead of adding a second one.
    block->RegisterMaps();
    EXPECT_EQ(1u, block->GetMaps().size());
}

namespace
{
/// A float raster-map block that counts how often it tells the root that its maps changed.
class CountingRasterMapBlock : public HxRasterMapBlock<float>
{
public:
    using HxRasterMapBlock<float>::HxRasterMapBlock;
    // The base version is not called, so the count is all that happens when the maps change.
    void UpdateMaps() override { ++updates; }
    int updates = 0;
};
} // namespace

TEST_F(RegionBlocks, RasterMapBlockRegistrationFollowsItsInterfacePorts)
{
    CountingRasterMapBlock block("Land_Use");
    block.RasterMap.GetValue().SetFileName(WriteMap<float>(dir.File("land.tif"), 1.5f));
    block.PostOnRead(boost::posix_time::ptime());
    // Takes the loaded map over into the ports' own copies. It has to follow PostOnRead and come
    // before RegisterMaps, because the registered element shows the port's copy.
    for (HxInterfacePortBase* port : block.GetInterfacePorts())
        port->RefreshCachedValue();
    // Repeated on purpose: if each call connected to the ports again, one port change below would
    // register several times.
    block.RegisterMaps();
    block.RegisterMaps();
    block.RegisterMaps();
    ASSERT_EQ(3, block.updates);

    const HxRasterMapElement* element = OnlyElement(block);
    ASSERT_NE(nullptr, element);
    EXPECT_EQ("Land Use map", element->GetDisplayName());
    // The legend file is the legend text with ".txt" added, so an empty legend leaves the
    // extension alone.
    EXPECT_EQ(".txt", element->GetLegendFile()); // an empty legend
    EXPECT_EQ(HxMapElement::MapID("RasterMap"), element->GetID());
    EXPECT_FALSE(element->IsCalculated());
    EXPECT_TRUE(element->IsEditable());

    auto& legendPort = dynamic_cast<HxParamInterfacePort<std::string>&>(*block.GetInterfacePort("Legend"));
    auto& mapPort = dynamic_cast<HxParamInterfacePort<HxRasterMap<float>>&>(*block.GetInterfacePort("RasterMap"));
    EXPECT_EQ(&mapPort.GetValue(), &element->GetMap()); // the user-interface copy

    // One change of a port, one registration, however often RegisterMaps ran before.
    legendPort.SetValue("Land");
    // Three registrations so far plus one for the changed legend make 4; a slot per earlier
    // RegisterMaps call would have given 6.
    EXPECT_EQ(4, block.updates);
    // Fetched anew after each change, because a registration may have replaced the element that
    // the old pointer refers to.
    element = OnlyElement(block);
    ASSERT_NE(nullptr, element);
    EXPECT_EQ("Land.txt", element->GetLegendFile());
    EXPECT_EQ("", block.Legend.GetValue()); // the model takes it at the next exchange

    const HxFileName other = WriteMap<float>(dir.File("other.tif"), 2.5f);
    // The new map is loaded before it is handed over, since setting the port's value does not run
    // the block's PostOnRead.
    HxRasterMap<float> newMap(LandweaveLib::MapData::EInMemory);
    newMap.SetFileName(other);
    ASSERT_TRUE(newMap.Load(true));
    mapPort.SetValue(newMap);
    EXPECT_EQ(5, block.updates);
    element = OnlyElement(block);
    ASSERT_NE(nullptr, element);
    EXPECT_EQ(other, element->GetMap().GetFileName());
    // The element still refers to the port's copy, not to newMap, although it now shows the other
    // file.
    EXPECT_EQ(&mapPort.GetValue(), &element->GetMap());
}

// As the region block: the file sentence, then the reason the raster library or the map's reading
// gives on the next line.
TEST_F(RegionBlocks, RasterMapBlockFailsToLoadWithCode2)
{
    LandweaveTest::WriteTextFile(dir.File("text.tif"), "not a raster\n");
    LandweaveTest::WriteTextFile(dir.File("rows.asc"),
                                 "ncols 3\nnrows 4\nxllcorner 0\nyllcorner 0\ncellsize 1\n1 2 3\n4 5 6\n");
    // This block does not check for the file first as the region block does: a missing file also
    // gives code 2, with the system's text as the reason, and every case carries the same line,
    // 63.
    const struct
    {
        HxFileName file;
        std::string reason;
    } cases[] = {
        {HxFileName(dir.File("text.tif")),
         "`" + HxFileName(dir.File("text.tif")).GetNative() + "' not recognized as a supported file format."},
        {HxFileName(dir.File("missing.tif")),
         HxFileName(dir.File("missing.tif")).GetNative() + ": No such file or directory"},
        {HxFileName(dir.File("rows.asc")),
         "Its data holds fewer cells than its header claims, or values that are no numbers."},
    };
    for (const auto& c : cases)
    {
        HxRasterMapBlock<short> block("Map");
        block.RasterMap.GetValue().SetFileName(c.file);
        const HxRegionException e = Raised([&] { block.PostOnRead(boost::posix_time::ptime()); });
        EXPECT_EQ(2, e.m_Code) << c.file.GetDisplayName();
        EXPECT_EQ(63, e.m_Line);
        EXPECT_EQ("RasterMapBlock", e.m_SourceFile);
        EXPECT_EQ("Cannot open file '" + c.file.GetDisplayName() + "'.\n" + c.reason, std::string(e.what()));
    }
}

TEST_F(RegionBlocks, RegionMapValuesAreTheirRasterMapsWithTheTablesCopiedAlong)
{
    const HxFileName file = WriteMap<short>(dir.File("regions.tif"), 1);
    auto loaded = LoadedRegionBlock(file);
    // The same file, no cells and no tables: equal, since the tables are not compared.
    HxRegionBlock unloaded("Other");
    // PostOnRead is never called for this block, so it holds the file name alone.
    unloaded.RegionMap.GetValue().GetMap().SetFileName(file);
    EXPECT_TRUE(loaded->RegionMap.IsEqual(unloaded.RegionMap));
    // The result has one entry per parameter, true where the values are equal; the blocks'
    // different ids play no part in it.
    EXPECT_EQ((std::map<std::string, bool>{{"RegionMap", true}}), loaded->CompareParameterValues(unloaded));
    // Another file with other cells: different.
    HxRegionBlock otherCells("Other");
    otherCells.RegionMap.GetValue().GetMap().SetFileName(WriteMap<short>(dir.File("ones.tif"), 3));
    EXPECT_FALSE(loaded->RegionMap.IsEqual(otherCells.RegionMap));

    // A copy takes the raster map and both tables.
    HxRegionBlock target("Target");
    ASSERT_TRUE(target.CopyParameterValue(*loaded, "RegionMap"));
    EXPECT_EQ(file, target.RegionMap.GetValue().GetMap().GetFileName());
    // The target never ran PostOnRead, so its region count and cell counts can only have come with
    // the copy.
    ASSERT_EQ(2, target.RegionMap.GetValue().NRegions());
    EXPECT_EQ(2u, target.RegionMap.GetValue().GetNCellsInRegion(1));

    // External files: one entry "RegionMap_map", through the block and through a memento.
    const auto files = loaded->GetExternalFileNames();
    ASSERT_EQ(1, files.GetCount());
    // The block puts the parameter's name and an underscore before the value's own description
    // "map"; the memento below, which knows no parameter, gives "map" alone.
    EXPECT_EQ("RegionMap_map", files.GetDescription(0));
    EXPECT_EQ(file, files.GetFileName(0));
    std::unique_ptr<HxVarMemento> memento(loaded->GetInterfacePort("RegionMap")->CreateMemento());
    ASSERT_NE(nullptr, memento);
    const auto mementoFiles = memento->GetExternalFileNames();
    ASSERT_EQ(1, mementoFiles.GetCount());
    EXPECT_EQ("map", mementoFiles.GetDescription(0));
    // The region map's ports offer no map elements.
    for (HxInterfacePortBase* port : loaded->GetInterfacePorts())
        EXPECT_TRUE(port->CreateMapElements().empty());
    for (HxOutputPortBase* port : loaded->GetOutputPorts())
        EXPECT_TRUE(port->CreateMapElements().empty());

    // The XML form is the file name only, read back without loading.
    LandweaveTest::EnsureXmlPlatform();
    LandweaveTest::XmlDocument doc("RegionBlock");
    loaded->OnWrite(doc.Root());
    HxRegionBlock reread("Regions");
    // OnRead restores the name only. Loading is left to PostOnRead, which is not called here, so
    // the map must stay unloaded.
    reread.OnRead(doc.Root());
    EXPECT_EQ(file, reread.RegionMap.GetValue().GetMap().GetFileName());
    EXPECT_FALSE(reread.RegionMap.GetValue().GetMap().IsLoaded());
}

TEST_F(RegionBlocks, TextsAndListsOfTextsHaveInterfacePortsAndMementos)
{
    HxRasterMapBlock<float> raster("Map");
    const auto rasterFiles = raster.GetExternalFileNames();
    // The block lists its map's entry even though no file name has been set yet.
    ASSERT_EQ(1, rasterFiles.GetCount());
    EXPECT_EQ("RasterMap_map", rasterFiles.GetDescription(0));

    auto& legendPort = dynamic_cast<HxParamInterfacePort<std::string>&>(*raster.GetInterfacePort("Legend"));
    legendPort.SetValue("Soils");
    // The memento is the caller's to delete and keeps the value the port had when it was made, so
    // the later "Other" does not reach it and SetMemento can bring "Soils" back.
    std::unique_ptr<HxVarMemento> legendMemento(legendPort.CreateMemento());
    auto& typedLegend = dynamic_cast<HxParamMemento<std::string>&>(*legendMemento);
    EXPECT_EQ("Soils", typedLegend.GetValue());
    EXPECT_EQ(0, typedLegend.GetExternalFileNames().GetCount());
    legendPort.SetValue("Other");
    legendPort.SetMemento(*legendMemento);
    EXPECT_EQ("Soils", legendPort.GetValue());

    std::unique_ptr<HxModelBlock> names(HxRegion::CreateRegionNamesBlock("Names", {"North", "South"}));
    auto& namesBlock = dynamic_cast<HxRegionNamesBlock&>(*names);
    EXPECT_EQ((std::vector<std::string>{"North", "South"}), namesBlock.RegionNames.GetValue());
    EXPECT_EQ(0, namesBlock.GetExternalFileNames().GetCount());
    auto* namesPort =
        dynamic_cast<HxParamInterfacePort<std::vector<std::string>>*>(namesBlock.GetInterfacePort("RegionNames"));
    ASSERT_NE(nullptr, namesPort);
    // A memento is taken from the port's cached value, which has to be filled from the parameter
    // first. The legend port above needed no refresh because SetValue filled it.
    namesPort->RefreshCachedValue();
    std::unique_ptr<HxVarMemento> namesMemento(namesPort->CreateMemento());
    EXPECT_EQ((std::vector<std::string>{"North", "South"}),
              dynamic_cast<HxParamMemento<std::vector<std::string>>&>(*namesMemento).GetValue());
    EXPECT_TRUE(namesPort->CreateMapElements().empty());

    // An empty list is written as an empty "vector" and read back empty.
    LandweaveTest::EnsureXmlPlatform();
    HxRegionNamesBlock empty("Names");
    LandweaveTest::XmlDocument doc("RegionNamesBlock");
    empty.OnWrite(doc.Root());
    const std::string xml = doc.Serialise();
    EXPECT_NE(std::string::npos, xml.find("<RegionNames><vector/></RegionNames>")) << xml;
    // The block still holds "North" and "South" here, so an empty result shows that reading
    // replaces the list and does not add to it.
    namesBlock.OnRead(doc.Root());
    EXPECT_TRUE(namesBlock.RegionNames.GetValue().empty());
}

TEST_F(RegionBlocks, EntryPointsAndCreationFunctions)
{
    // The entry is there to show that GetMbbTypeNames clears the list it is given before filling
    // it.
    std::vector<std::string> names{"left over"};
    GetMbbTypeNames(&names);
    const std::vector<std::string> expected{"ByteRasterMapBlock", "FloatRasterMapBlock", "RegionBlock",
                                            "RegionNamesBlock", "ShortRasterMapBlock"};
    // Compares the order as well as the names, so the library must list its types alphabetically.
    EXPECT_EQ(expected, names);
    for (const std::string& name : expected)
    {
        std::unique_ptr<HxModelBlock> block(CreateMbb(name.c_str(), "Regions"));
        ASSERT_NE(nullptr, block) << name;
        EXPECT_EQ(name, block->GetTypeName());
        EXPECT_EQ("Regions", block->GetXmlID());
        // The library name ends in ".dll" although the file is Region.so; it is the name under
        // which the framework is asked for the library in the last test.
        EXPECT_STREQ("Region.dll", block->GetLibraryName());
        EXPECT_EQ(1, block->GetVersion());
        EXPECT_EQ(Yearly, dynamic_cast<HxElementaryModelBlock&>(*block).GetCalculationInterval());
    }
    // An unknown type name answers null and does not raise; the next line shows that letter case
    // counts.
    EXPECT_EQ(nullptr, CreateMbb("IntRasterMapBlock", "Map"));
    EXPECT_EQ(nullptr, CreateMbb("regionblock", "Map"));

    // An empty file name gives no block at all, while a name whose file is missing gives one that
    // fails with code 1 only when PostOnRead tries to load it.
    EXPECT_EQ(nullptr, HxRegion::CreateRegionBlock("Regions", HxFileName()));
    const HxFileName missing(dir.File("missing.tif"));
    std::unique_ptr<HxModelBlock> region(HxRegion::CreateRegionBlock("Regions", missing));
    ASSERT_NE(nullptr, region);
    auto& regionBlock = dynamic_cast<HxRegionBlock&>(*region);
    EXPECT_EQ(missing, regionBlock.RegionMap.GetValue().GetMap().GetFileName());
    EXPECT_EQ(1, Raised([&] { regionBlock.PostOnRead(boost::posix_time::ptime()); }).m_Code);

    std::unique_ptr<HxModelBlock> raster(
        HxRegion::CreateFloatRasterMapBlock("Land", WriteMap<float>(dir.File("land.tif"), 1.0f), "Land"));
    auto& rasterBlock = dynamic_cast<HxRasterMapBlock<float>&>(*raster);
    EXPECT_FALSE(rasterBlock.RasterMap.GetValue().IsLoaded());
    rasterBlock.PostOnRead(boost::posix_time::ptime());
    EXPECT_TRUE(rasterBlock.RasterMap.GetValue().IsLoaded());
    // As with a block read from a project, the ports must take over the loaded map before it is
    // registered.
    for (HxInterfacePortBase* port : rasterBlock.GetInterfacePorts())
        port->RefreshCachedValue();
    rasterBlock.RegisterMaps();
    const HxRasterMapElement* element = OnlyElement(rasterBlock);
    ASSERT_NE(nullptr, element);
    EXPECT_EQ("Land.txt", element->GetLegendFile());
}

TEST(RegionLibrary, LoadedThroughTheFrameworkItIsTheLinkedLibrary)
{
    // The base path is shared by the whole program, so it is put back at the end for the tests
    // that follow.
    const fs::path saved = HxDynamicLibrary::m_BasePath;
    HxDynamicLibrary::m_BasePath = fs::path(LANDWEAVE_REGION_LIBRARY).parent_path();
    LandweaveTest::DebugOutputCapture capture; // the load line was written when the program started
    std::string error;
    HxModelBlockLibrary* library = HxLibraryManager::Instance().GetLibrary("Region.dll", error);
    ASSERT_NE(nullptr, library) << error;
    // Asking again must give the same library object and not load a second one.
    EXPECT_EQ(library, HxLibraryManager::Instance().GetLibrary("Region.dll", error));
    // One factory: a block made through the framework is of the linked library's classes.
    std::unique_ptr<HxModelBlock> block(library->CreateMbb("RegionBlock", "Regions"));
    EXPECT_NE(nullptr, dynamic_cast<HxRegionBlock*>(block.get()));
    std::vector<std::string> names;
    library->GetMbbTypeNames(&names);
    EXPECT_EQ(5u, names.size());
    // The block's code lives in the library, so the block has to be destroyed before the library
    // is released.
    block.reset();
    HxLibraryManager::Instance().ReleaseLibrary("Region.dll");
    HxDynamicLibrary::m_BasePath = saved;
    // The library writes this line when it is loaded. Its absence from the captured output shows
    // that the framework got the copy already in the program.
    for (const std::string& line : capture.Lines())
        EXPECT_EQ(std::string::npos, line.find("Region.so was compiled")) << line;
}

} // namespace RegionBlocksTests
