// The map log for the map-comparison program: the map files below the log file's folder, the log
// file's lines, the legends' copies, the moments and turning off after the last one.

#include "HxXvcLogMapVisitor.h"
#include "AnimationTestSupport.h"

#include "LandweaveTestSupport.h"

#include "LandweaveLib/HxMapLegend.h"
#include "LandweaveLib/HxSupportedDrivers.h"
#include "LandweaveSDK/HxModelController.h"

#include <boost/date_time/gregorian/gregorian.hpp>
#include <boost/filesystem/operations.hpp>

#include <gtest/gtest.h>

#include <fstream>

namespace fs = boost::filesystem;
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
        fs::create_directories(dir.File("project/Legends"));
        HxMapLegend legend;
        legend.CreateLegend({"grass", "forest", "water"}, AnimationTest::kColours);
        legend.Write(dir.File("project/Legends/landuse.txt").c_str());
        block = new MapBlock(dir.File("project/Legends/landuse.txt"), "Land_use_model");
        controller.AddModelBlock(*block);
        settings.maps["Land_use_model"] = {MapID("LandUse")};
        settings.logFile = dir.File("log/maps.log");
        settings.simulationName = "run1";
        settings.moments = {Year(2010), Year(2012)};
        settings.turnOffAfterLastMoment = true;
        visitor.SetLegendsFolder(dir.File("project/Legends"));
    }
    ~XvcLogMapVisitorTest() override { LandweaveLib::MapData::HxSupportedDrivers::Destroy(); }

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

TEST_F(XvcLogMapVisitorTest, AMapThatIsNotWrittenGetsNoLineAndNothingLeavesTheLogFolder)
{
    settings.timeFormat = 0;
    // The block's folder cannot be made: a file stands in its place.
    fs::create_directories(dir.File("log"));
    std::ofstream(dir.File("log/Land_use_model")) << "in the way";
    visitor.SetSettings(settings);
    ASSERT_TRUE(visitor.Connect(controller));
    Step(Year(2010));
    EXPECT_FALSE(fs::exists(dir.File("log/maps.log")));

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

    // Clear disconnects and forgets the choice, keeping the time format.
    visitor.Clear();
    EXPECT_FALSE(visitor.IsConnected());
    EXPECT_TRUE(visitor.GetSettings().maps.empty());
    EXPECT_TRUE(visitor.GetSettings().logFile.empty());
    EXPECT_EQ(visitor.GetSettings().timeFormat, 0);
}
