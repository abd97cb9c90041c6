// The map log for the map-comparison program: the map files below the log file's folder, the log
// file's lines, the legends' copies, the moments and turning off after the last one.

#include "HxXvcLogMapVisitor.h"
#include "AnimationTestSupport.h"

#include "LandweaveTestSupport.h"

#include "LandweaveLib/HxMapLegend.h"
#include "LandweaveLib/HxRegionMap.h"
#include "LandweaveLib/HxSupportedDrivers.h"
#include "LandweaveLib/HxXmlFile.h"
#include "LandweaveSDK/HxModelController.h"
#include "LandweaveSDK/HxOutputPort.h"

#include <boost/date_time/gregorian/gregorian.hpp>
#include <boost/filesystem/operations.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <system_error>

namespace HxXvcLogMapVisitorTests
{

namespace fs = boost::filesystem;
using AnimationTest::HxExtentInfo;
using AnimationTest::HxRasterMap;
using AnimationTest::MapBlock;
using boost::posix_time::ptime;
using LandweaveTest::ReadTextFile;
using MapID = HxMapElement::MapID;

class XvcLogMapVisitorTest : public ::testing::Test
{
protected:
    XvcLogMapVisitorTest()
    {
        LandweaveLib::MapData::HxSupportedDrivers::Init();
        EXPECT_TRUE(LandweaveLib::IO::HxXmlFile::Initialize());
        fs::create_directories(dir.File("project/Legends"));
        HxMapLegend legend;
        legend.CreateLegend({"grass", "forest", "water"}, AnimationTest::kColours);
        EXPECT_TRUE(legend.Write(dir.File("project/Legends/landuse.txt").c_str()));
        block = new MapBlock(dir.File("project/Legends/landuse.txt"), "Land_use_model");
        controller.AddModelBlock(*block);
        settings.maps["Land_use_model"] = {MapID("LandUse")};
        settings.logFile = dir.File("log/maps.log");
        settings.simulationName = "run1";
        settings.moments = {Year(2010), Year(2012)};
        settings.turnOffAfterLastMoment = true;
        visitor.SetLegendsFolder(dir.File("project/Legends"));
    }
    ~XvcLogMapVisitorTest() override
    {
        LandweaveLib::IO::HxXmlFile::Shutdown();
        LandweaveLib::MapData::HxSupportedDrivers::Destroy();
    }

    static ptime Year(int year)
    {
        return ptime(boost::gregorian::date(static_cast<unsigned short>(year), 1, 1));
    }
    void Step(ptime time) { controller.m_StepDone.emit(time, HxModelController::EStep); }
    std::string Log() const { return ReadTextFile(dir.File("log/maps.log")); }

    LandweaveTest::TempDir dir;
    HxModelController controller;
    MapBlock* block = nullptr;
    HxXvcLogMapVisitor::Settings settings;
    HxXvcLogMapVisitor visitor;
};

TEST_F(XvcLogMapVisitorTest, TheTimeFormatNamesTheMapFileAndItsLogLine)
{
    struct Case
    {
        int format;
        const char* file;
    };
    for (const Case& c : {Case{0, "Land use_2010.rst"}, Case{1, "Land use_2010-Jan-01.rst"},
                          Case{2, "Land use_2010-Jan-01 00_00_00.rst"}})
    {
        fs::remove_all(dir.File("log"));
        fs::create_directories(dir.File("log"));
        settings.timeFormat = c.format;
        visitor.SetSettings(settings);
        ASSERT_TRUE(visitor.Connect(controller));
        Step(Year(2010));
        EXPECT_TRUE(fs::is_regular_file(dir.File("log/Land_use_model/run1/" + std::string(c.file))))
            << c.file;
        EXPECT_EQ(Log(), "LegendsDir=Legends\nlanduse=Land_use_model\\run1\\" + std::string(c.file) + "\n");
        EXPECT_EQ(ReadTextFile(dir.File("log/Legends/landuse.txt")),
                  ReadTextFile(dir.File("project/Legends/landuse.txt")));
        EXPECT_TRUE(visitor.IsConnected()); // 2012 is still to come
    }
}

TEST_F(XvcLogMapVisitorTest, LogsOnlyAtItsMomentsMergesAndTurnsOffAfterTheLast)
{
    settings.timeFormat = 0;
    visitor.SetSettings(settings);
    fs::create_directories(dir.File("log/Legends"));
    std::ofstream(dir.File("log/Legends/landuse.txt")) << "kept";
    std::ofstream(dir.File("log/maps.log"))
        << "PalettesDir=Palettes\nlanduse=Land_use_model\\run0\\Land use_2010.rst\n";
    ASSERT_TRUE(visitor.Connect(controller));

    Step(Year(2011)); // not a moment
    EXPECT_FALSE(fs::exists(dir.File("log/Land_use_model")));
    Step(Year(2010));
    Step(Year(2010)); // the same moment again: one line
    // Settings saved while connected take effect at the next pass.
    settings.simulationName = "run2";
    visitor.SetSettings(settings);
    Step(Year(2012));
    EXPECT_FALSE(visitor.IsConnected());
    Step(Year(2010)); // turned off
    EXPECT_FALSE(fs::exists(dir.File("log/Land_use_model/run2/Land use_2010.rst")));

    EXPECT_EQ(Log(), "LegendsDir=Legends\n"
                     "landuse=Land_use_model\\run0\\Land use_2010.rst\n"
                     "landuse=Land_use_model\\run1\\Land use_2010.rst\n"
                     "landuse=Land_use_model\\run2\\Land use_2012.rst\n");
    // A legend already in the log's folder is left as it is.
    EXPECT_EQ(ReadTextFile(dir.File("log/Legends/landuse.txt")), "kept");
}

TEST_F(XvcLogMapVisitorTest, AMapThatIsNotWrittenGetsNoLineIsToldOnceARunAndNothingLeavesTheLogFolder)
{
    LandweaveTest::ScriptedMessageBoxes boxes;
    settings.timeFormat = 0;
    settings.turnOffAfterLastMoment = false;
    // The block's folder cannot be made: a file stands in its place.
    fs::create_directories(dir.File("log"));
    std::ofstream(dir.File("log/Land_use_model")) << "in the way";
    visitor.SetSettings(settings);
    ASSERT_TRUE(visitor.Connect(controller));
    Step(Year(2010));
    EXPECT_FALSE(fs::exists(dir.File("log/maps.log")));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    const std::string& text = boxes.boxes[0].text;
    EXPECT_EQ(text.rfind("These maps could not be logged:\nLand_use_model - Land use: '" +
                             dir.File("log/Land_use_model/run1") + "': ",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("\nThe run goes on;"), std::string::npos) << text;
    EXPECT_EQ(boxes.boxes[0].style, LandweaveLib::UI::MB_OK | LandweaveLib::UI::MB_ICONEXCLAMATION);
    // Once a run: the next pass says nothing more, a reset or logging switched on again tells again.
    Step(Year(2012));
    EXPECT_EQ(boxes.boxes.size(), 1u);
    controller.m_StepDone.emit(Year(2010), HxModelController::EReset);
    EXPECT_EQ(boxes.boxes.size(), 2u);
    ASSERT_TRUE(visitor.Connect(controller));
    Step(Year(2010));
    EXPECT_EQ(boxes.boxes.size(), 3u);

    // A simulation name that would leave the block's folder logs nothing.
    fs::remove(dir.File("log/Land_use_model"));
    for (const char* name : {"..", "../x", "a\\b", ""})
    {
        settings.simulationName = name;
        visitor.SetSettings(settings);
        Step(Year(2010));
        EXPECT_FALSE(fs::exists(dir.File("log/maps.log"))) << name;
        EXPECT_FALSE(fs::exists(dir.File("log/Land use_2010.rst"))) << name;
        EXPECT_FALSE(fs::exists(dir.File("x"))) << name;
    }

    EXPECT_EQ(boxes.boxes.size(), 3u);

    // Clear disconnects and forgets the choice, keeping the time format.
    visitor.Clear();
    EXPECT_FALSE(visitor.IsConnected());
    EXPECT_TRUE(visitor.GetSettings().maps.empty());
    EXPECT_TRUE(visitor.GetSettings().logFile.empty());
    EXPECT_EQ(visitor.GetSettings().timeFormat, 0);
}

TEST_F(XvcLogMapVisitorTest, WhatCannotBeWrittenIsNamedWithItsReasonAndWhatWasLoggedStays)
{
    LandweaveTest::ScriptedMessageBoxes boxes;
    settings.timeFormat = 0;
    settings.moments = {Year(2010), Year(2011), Year(2012)};
    visitor.SetSettings(settings);
    ASSERT_TRUE(visitor.Connect(controller));
    Step(Year(2010));
    const std::string logged = Log();
    ASSERT_NE(logged.find("Land use_2010.rst"), std::string::npos);

    // The map's file cannot be written: a folder in its place. It gets no line; the run goes on.
    fs::create_directories(dir.File("log/Land_use_model/run1/Land use_2011.rst"));
    Step(Year(2011));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_NE(boxes.boxes[0].text.find("Land_use_model - Land use: '" +
                                       dir.File("log/Land_use_model/run1/Land use_2011.rst") + "': " +
                                       std::system_category().message(EISDIR)),
              std::string::npos)
        << boxes.boxes[0].text;
    EXPECT_EQ(Log(), logged);

    // The log file cannot be written: its map is stored, the log keeps its lines.
    const std::string log = dir.File("log/maps.log");
    fs::rename(log, dir.File("log/kept.log"));
    fs::create_directories(log);
    Step(Year(2012));
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_NE(boxes.boxes[1].text.find("The log file '" + log + "': " + std::system_category().message(EISDIR)),
              std::string::npos)
        << boxes.boxes[1].text;
    EXPECT_TRUE(fs::exists(dir.File("log/Land_use_model/run1/Land use_2012.rst")));
    EXPECT_EQ(ReadTextFile(dir.File("log/kept.log")), logged);
}

TEST_F(XvcLogMapVisitorTest, AMapNotInMemoryIsReadFromItsFileForTheLogAndStaysUnloaded)
{
    settings.timeFormat = 0;
    settings.turnOffAfterLastMoment = false;
    // An input map that nothing has read yet: a file and no cells.
    block->Fill(1);
    block->map.SetFileName(LandweaveLib::File::HxFileName(dir.File("project/landuse.rst")));
    ASSERT_TRUE(block->map.Store());
    block->map.Unload();
    visitor.SetSettings(settings);
    ASSERT_TRUE(visitor.Connect(controller));

    Step(Year(2010));
    EXPECT_FALSE(block->map.IsLoaded()) << "the model's map is left as it was";
    EXPECT_EQ(block->map.GetFileName().GetPath(), fs::path(dir.File("project/landuse.rst")));
    EXPECT_EQ(Log(), "LegendsDir=Legends\nlanduse=Land_use_model\\run1\\Land use_2010.rst\n");
    const HxRasterMap<int> written(
        LandweaveLib::File::HxFileName(dir.File("log/Land_use_model/run1/Land use_2010.rst")), true,
        LandweaveLib::MapData::EInMemory);
    ASSERT_EQ(written.NRows(), 10u);
    ASSERT_EQ(written.NCols(), 20u);
    for (uint32_t r = 0; r < 10; ++r)
        for (uint32_t c = 0; c < 20; ++c)
            EXPECT_EQ(written(r, c), static_cast<int>((c / 7 + 1) % 3)) << r << "," << c;

    // Without its file the map cannot be written: no file and no line.
    fs::remove(dir.File("project/landuse.rst"));
    Step(Year(2012));
    EXPECT_FALSE(fs::exists(dir.File("log/Land_use_model/run1/Land use_2012.rst")));
    EXPECT_EQ(Log(), "LegendsDir=Legends\nlanduse=Land_use_model\\run1\\Land use_2010.rst\n");
    EXPECT_FALSE(block->map.IsLoaded());
}

namespace
{
/// A region block as the Region plug-in publishes it: the type name "RegionBlock" and the output
/// port "RegionMap".
class LogRegionBlock : public HxElementaryModelBlock
{
public:
    LogRegionBlock(const std::string& id, const fs::path& file) : HxElementaryModelBlock(id, Yearly)
    {
        RegisterOutputPort(
            new HxOutputPort<LandweaveLib::HxRegionMap>(*this, "RegionMap", Transitory, &regions));
        regions.Load(file);
    }
    int GetVersion() const override { return 1; }
    const char* GetTypeName() const override { return "RegionBlock"; }
    const char* GetLibraryName() const override { return "RegionTest.so"; }

    LandweaveLib::HxRegionMap regions;
};
} // namespace

TEST_F(XvcLogMapVisitorTest, TheMaskCollectionFileListsEveryRegionOfEachRegionBlock)
{
    settings.timeFormat = 0;
    visitor.SetSettings(settings);

    // Without region blocks there is no mask collection file, and the log has no mask line.
    ASSERT_TRUE(visitor.Connect(controller));
    Step(Year(2010));
    EXPECT_FALSE(fs::exists(dir.File("log/regions.msk")));
    EXPECT_EQ(Log().rfind("LegendsDir=Legends\n", 0), 0u);

    // Regions 1 to 3 in a map of 2 × 3 cells.
    const fs::path zones = dir.File("project/zones.rst");
    HxRasterMap<short> map(2, 3, HxExtentInfo(0.0, 0.0, 2u, 3u, 50.0), 1, LandweaveLib::MapData::EInMemory);
    *map.beginRow(1) = 3;
    *++map.beginRow(0) = 2;
    ASSERT_TRUE(map.Export(LandweaveLib::File::HxFileName(zones)));
    auto* regionBlock = new LogRegionBlock("Region_map", zones);
    ASSERT_EQ(regionBlock->regions.NRegions(), 3);
    controller.AddModelBlock(*regionBlock);

    // The log file is the same and the file is still missing: the next pass writes it.
    ASSERT_TRUE(visitor.Connect(controller));
    EXPECT_FALSE(fs::exists(dir.File("log/regions.msk"))); // not before a pass reads the model
    Step(Year(2010));
    EXPECT_TRUE(fs::is_regular_file(dir.File("log/zones.rst")));
    EXPECT_EQ(ReadTextFile(dir.File("log/regions.msk")),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\n"
              "<maskcollection version=\"0\">\n"
              "  <mask basemappath=\"zones.rst\" displayname=\"Region map\" mergeregions=\"0\">\n"
              "    <selectedregions>\n"
              "      <value value=\"0\"/>\n"
              "      <value value=\"1\"/>\n"
              "      <value value=\"2\"/>\n"
              "      <value value=\"3\"/>\n"
              "    </selectedregions>\n"
              "  </mask>\n"
              "</maskcollection>\n");
    EXPECT_EQ(Log(), "MaskCollectionFile=regions.msk\nLegendsDir=Legends\n"
                     "landuse=Land_use_model\\run1\\Land use_2010.rst\n");

    // A new log folder gets its own file; a file that stands is not written again.
    fs::remove(dir.File("log/zones.rst"));
    ASSERT_TRUE(visitor.Connect(controller));
    Step(Year(2011));
    EXPECT_FALSE(fs::exists(dir.File("log/zones.rst")));
    settings.logFile = dir.File("other/sub/maps.log");
    visitor.SetSettings(settings);
    ASSERT_TRUE(visitor.Connect(controller));
    Step(Year(2011)); // not a moment: the mask is written all the same
    EXPECT_TRUE(fs::is_regular_file(dir.File("other/sub/regions.msk")));
    EXPECT_TRUE(fs::is_regular_file(dir.File("other/sub/zones.rst")));
}

TEST_F(XvcLogMapVisitorTest, ARegionMapOrMaskFileThatCannotBeWrittenIsNamedOnceWithItsReason)
{
    LandweaveTest::ScriptedMessageBoxes boxes;
    settings.timeFormat = 0;
    visitor.SetSettings(settings);
    const fs::path zones = dir.File("project/zones.rst");
    HxRasterMap<short> map(2, 3, HxExtentInfo(0.0, 0.0, 2u, 3u, 50.0), 1, LandweaveLib::MapData::EInMemory);
    ASSERT_TRUE(map.Export(LandweaveLib::File::HxFileName(zones)));
    controller.AddModelBlock(*new LogRegionBlock("Region_map", zones));

    // Folders with content stand where the region map's copy and the mask file go.
    fs::create_directories(dir.File("log/zones.rst/kept"));
    fs::create_directories(dir.File("log/regions.msk/kept"));
    ASSERT_TRUE(visitor.Connect(controller));
    Step(Year(2010));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    const std::string& text = boxes.boxes[0].text;
    EXPECT_NE(text.find("The region map of 'Region_map': '" + dir.File("log/zones.rst") + "'"), std::string::npos)
        << text;
    // No region map was stored, so no mask file is due; the map of the model is logged all the same.
    EXPECT_EQ(text.find("regions.msk"), std::string::npos) << text;
    EXPECT_TRUE(fs::is_directory(dir.File("log/regions.msk/kept")));
    EXPECT_NE(Log().find("Land use_2010.rst"), std::string::npos);

    // With the region map's place free, the mask file that cannot replace its folder is named.
    fs::remove_all(dir.File("log/zones.rst"));
    settings.logFile = dir.File("log/maps.log");
    visitor.SetSettings(settings);
    ASSERT_TRUE(visitor.Connect(controller));
    Step(Year(2011));
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_NE(boxes.boxes[1].text.find("The mask file '" + dir.File("log/regions.msk") + "': "), std::string::npos)
        << boxes.boxes[1].text;
    EXPECT_TRUE(fs::is_directory(dir.File("log/regions.msk/kept")));
}

} // namespace HxXvcLogMapVisitorTests
