#include "LandweaveSDK/HxLogMapVisitor.h"
#include "LandweaveLib/HxRasterMap.h"
#include "LandweaveLib/HxSupportedDrivers.h"
#include "LandweaveSDK/HxModelController.h"
#include "LandweaveSDK/HxNetworkMapElement.h"
#include "LandweaveSDK/HxRasterMapElement.h"

#include "LandweaveTestSupport.h"
#include "SdkTestTypes.h"

#include <gtest/gtest.h>

#include <boost/date_time/gregorian/gregorian_types.hpp>
#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace HxLogMapVisitorTests
{

namespace fs = boost::filesystem;
using boost::posix_time::ptime;
using LandweaveLib::File::HxFileName;
using LandweaveLib::MapData::EInMemory;
using LandweaveLib::MapData::HxExtentInfo;
using LandweaveLib::MapData::HxRasterMap;
using LandweaveTest::TempDir;
using MapID = HxMapElement::MapID;

namespace
{

ptime Year(int year)
{
    return ptime(boost::gregorian::date(static_cast<unsigned short>(year), 1, 1));
}

struct ProgressCall
{
    std::string title;
    std::int32_t step;
    std::int32_t count;
    bool operator==(const ProgressCall& other) const
    {
        return title == other.title && step == other.step && count == other.count;
    }
};
std::vector<ProgressCall> g_Progress;
void RecordProgress(const std::string& title, std::int32_t step, std::int32_t count, const std::string&)
{
    g_Progress.push_back({title, step, count});
}

/// The files below `folder`, relative to it, sorted; the ".rdc" header beside each Idrisi map is left
/// out.
std::vector<std::string> FilesBelow(const fs::path& folder)
{
    std::vector<std::string> files;
    if (!fs::exists(folder))
        return files;
    for (fs::recursive_directory_iterator it(folder), end; it != end; ++it)
    {
        if (fs::is_regular_file(it->status()) && it->path().extension() != ".rdc")
            files.push_back(it->path().lexically_relative(folder).string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

/// A controller whose blocks B and C publish raster maps (and B a network element over a raster
/// map), and a map log connected to it writing below a temporary folder.
class LogMapVisitorTest : public ::testing::Test
{
protected:
    LogMapVisitorTest()
    {
        LandweaveLib::MapData::HxSupportedDrivers::Init();
        b->SetMaps({new HxRasterMapElement(map, MapID("M"), "M", "", true, false, ""),
                    new HxRasterMapElement(map, MapID("Colon"), "Land use: final/2", "", true, false, ""),
                    new HxRasterMapElement(empty, MapID("Empty"), "Empty", "", true, false, ""),
                    new HxNetworkMapElement(map, MapID("Net"), "Net", {}, {}, true, false, true, true, "")});
        c->SetMaps({new HxRasterMapElement(map, MapID("M"), "M", "", true, false, "")});
        controller.AddModelBlock(*b);
        controller.AddModelBlock(*c);
        controller.m_Progress.SetCallback(&RecordProgress);
        g_Progress.clear();
        map.SetFileName(HxFileName(dir.File("own.rst")));
        settings.m_OutputFolder = (dir.Path() / "out").string();
        settings.m_TimeFormat = 0;
        settings.m_LogMoments = {Year(2010), Year(2015)};
        settings.m_MapsToLog["B"] = {MapID("M")};
    }
    ~LogMapVisitorTest() override { LandweaveLib::MapData::HxSupportedDrivers::Destroy(); }

    void Step(ptime t, HxModelController::ComputationPhase phase = HxModelController::EStep)
    {
        controller.m_StepDone.emit(t, phase);
    }
    std::vector<std::string> Written() { return FilesBelow(dir.Path() / "out"); }

    TempDir dir;
    HxRasterMap<float> map{2, 3, HxExtentInfo(0.0, 0.0, 2u, 3u, 1.0), 1.5f, EInMemory};
    HxRasterMap<float> empty{EInMemory}; // no cells: cannot be stored
    HxModelController controller;
    SdkTest::Block* b = new SdkTest::Block("B");
    SdkTest::Block* c = new SdkTest::Block("C");
    HxLogMapVisitor::Settings settings;
};

} // namespace

TEST_F(LogMapVisitorTest, WritesTheSelectedMapsAtTheLogMoments)
{
    HxLogMapVisitor log;
    log.SetSettings(settings);
    ASSERT_TRUE(log.Connect(controller));
    EXPECT_TRUE(log.IsConnected());
    for (int year = 2009; year <= 2016; ++year)
        Step(Year(year));
    EXPECT_EQ((std::vector<std::string>{"B/M_2010.rst", "B/M_2015.rst"}), Written());
    // The map keeps its own name.
    EXPECT_EQ(HxFileName(dir.File("own.rst")), map.GetFileName());
    EXPECT_FALSE(fs::exists(dir.File("own.rst")));
    HxRasterMap<float> logged(HxFileName(dir.File("out/B/M_2015.rst")), true, EInMemory);
    EXPECT_EQ(1.5f, logged(1, 2));

    // Progress "Logging maps" on the log's own copy of the reporter, one step per selected map.
    EXPECT_EQ((std::vector<ProgressCall>{{"Logging maps", 0, 1},
                                         {"Logging maps", 1, 1},
                                         {"Logging maps", 0, 0},
                                         {"Logging maps", 0, 1},
                                         {"Logging maps", 1, 1},
                                         {"Logging maps", 0, 0}}),
              g_Progress);
    EXPECT_EQ("", controller.m_Progress.GetTitle());

    log.Disconnect();
    EXPECT_FALSE(log.IsConnected());
    fs::remove_all(dir.Path() / "out");
    Step(Year(2010));
    EXPECT_TRUE(Written().empty());
}

TEST_F(LogMapVisitorTest, FileNamesFollowTheTimeFormatAndLoseInvalidCharacters)
{
    settings.m_MapsToLog["B"] = {MapID("M"), MapID("Colon"), MapID("Net")};
    settings.m_NetworkExtension = ".tif"; // any map can stand behind a network element here
    const struct
    {
        int format;
        std::vector<std::string> files;
    } cases[] = {
        {0, {"B/Land use_ final_2_2010.rst", "B/M_2010.rst", "B/Net_2010.tif"}},
        {1, {"B/Land use_ final_2_2010-Jan-01.rst", "B/M_2010-Jan-01.rst", "B/Net_2010-Jan-01.tif"}},
        {2,
         {"B/Land use_ final_2_2010-Jan-01 00_00_00.rst", "B/M_2010-Jan-01 00_00_00.rst",
          "B/Net_2010-Jan-01 00_00_00.tif"}},
        {7,
         {"B/Land use_ final_2_2010-Jan-01 00_00_00.rst", "B/M_2010-Jan-01 00_00_00.rst",
          "B/Net_2010-Jan-01 00_00_00.tif"}},
    };
    HxLogMapVisitor log;
    ASSERT_TRUE(log.Connect(controller));
    for (const auto& c : cases)
    {
        settings.m_TimeFormat = c.format;
        log.SetSettings(settings);
        fs::remove_all(dir.Path() / "out");
        Step(Year(2010), HxModelController::EUpdate); // the phase is not consulted
        EXPECT_EQ(c.files, Written()) << c.format;
    }
}

TEST_F(LogMapVisitorTest, OnlyMapsSelectedUnderTheirOwnBlockAreWrittenAndFailuresAreToldOnceAConnection)
{
    // B's map "M" selected under C's id only; a map C does not have; a map that cannot be stored.
    settings.m_MapsToLog.clear();
    settings.m_MapsToLog["C"] = {MapID("M"), MapID("Missing")};
    settings.m_MapsToLog["B"] = {MapID("Empty"), MapID("M", 0)};
    HxLogMapVisitor log;
    log.SetSettings(settings);
    ASSERT_TRUE(log.Connect(controller));
    LandweaveTest::ScriptedMessageBoxes boxes;
    Step(Year(2010));
    EXPECT_EQ((std::vector<std::string>{"C/M_2010.rst"}), Written());
    // The count holds every selected map; maps not found are never reached.
    EXPECT_EQ(
        (std::vector<ProgressCall>{
            {"Logging maps", 0, 4}, {"Logging maps", 1, 4}, {"Logging maps", 2, 4}, {"Logging maps", 0, 0}}),
        g_Progress);
    // The map that cannot be stored is told with its file and a reason, after the cycle.
    ASSERT_EQ(1u, boxes.boxes.size());
    const std::string told = boxes.boxes[0].text;
    EXPECT_EQ(0u, told.find("These maps could not be logged:\n'")) << told;
    EXPECT_NE(std::string::npos, told.find("Empty_2010.rst': ")) << told;
    EXPECT_NE(std::string::npos, told.find("\nThe run goes on without them.")) << told;

    // The same moment again (a step back and forth) is not told twice in one connection; a new
    // moment names a new file and is told; a new connection tells its failures anew.
    Step(Year(2010));
    EXPECT_EQ(1u, boxes.boxes.size());
    Step(Year(2015));
    ASSERT_EQ(2u, boxes.boxes.size());
    EXPECT_NE(std::string::npos, boxes.boxes[1].text.find("Empty_2015.rst': ")) << boxes.boxes[1].text;
    ASSERT_TRUE(log.Connect(controller));
    Step(Year(2010));
    EXPECT_EQ(3u, boxes.boxes.size());
    EXPECT_EQ((std::vector<std::string>{"C/M_2010.rst", "C/M_2015.rst"}), Written());

    log.Clear();
    EXPECT_FALSE(log.IsConnected());
    const HxLogMapVisitor::Settings cleared = log.GetSettings();
    EXPECT_TRUE(cleared.m_MapsToLog.empty());
    EXPECT_TRUE(cleared.m_OutputFolder.empty());
    EXPECT_TRUE(cleared.m_LogMoments.empty());
    EXPECT_EQ(0, cleared.m_TimeFormat);
    EXPECT_EQ(".rst", cleared.m_RasterExtension);
}

TEST_F(LogMapVisitorTest, BlockIdsUsedAsFoldersCannotLeaveTheOutputFolder)
{
    SdkTest::Block* up = new SdkTest::Block("..");
    SdkTest::Block* nested = new SdkTest::Block("../x/y");
    up->SetMaps({new HxRasterMapElement(map, MapID("M"), "M", "", true, false, "")});
    nested->SetMaps({new HxRasterMapElement(map, MapID("M"), "../M", "", true, false, "")});
    controller.AddModelBlock(*up);
    controller.AddModelBlock(*nested);
    settings.m_MapsToLog.clear();
    settings.m_MapsToLog[".."] = {MapID("M")};
    settings.m_MapsToLog["../x/y"] = {MapID("M")};
    HxLogMapVisitor log;
    log.SetSettings(settings);
    ASSERT_TRUE(log.Connect(controller));
    Step(Year(2010));
    EXPECT_EQ((std::vector<std::string>{".._x_y/.._M_2010.rst"}), Written());
    // Nothing beside or above the output folder.
    EXPECT_EQ((std::vector<std::string>{"out/.._x_y/.._M_2010.rst"}), FilesBelow(dir.Path()));
}

TEST(HxLogMapVisitorSettings, DefaultsAndDestructionEndTheConnection)
{
    const HxLogMapVisitor::Settings defaults;
    EXPECT_EQ(1, defaults.m_TimeFormat);
    EXPECT_EQ(".rst", defaults.m_RasterExtension);
    EXPECT_EQ(".shp", defaults.m_NetworkExtension);

    HxModelController controller;
    {
        HxLogMapVisitor log;
        HxLogMapVisitor::Settings settings;
        settings.m_LogMoments = {Year(2010)};
        log.SetSettings(settings);
        ASSERT_TRUE(log.Connect(controller));
        ASSERT_TRUE(log.Connect(controller)); // connecting again replaces the connection
        EXPECT_EQ(1u, controller.m_StepDone.size());
    }
    EXPECT_EQ(0u, controller.m_StepDone.size());
    controller.m_StepDone.emit(Year(2010), HxModelController::EStep);
}

} // namespace HxLogMapVisitorTests
