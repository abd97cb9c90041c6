/*
 * Runs a map log against a model controller whose step signal is emitted on a worker thread while
 * a second thread touches shared state. The fixture builds one block with one in-memory map and
 * settings for three yearly moments; `RunOnWorker` plays the simulation and the checks look at
 * which files appear. One test swaps the settings in the middle of a cycle through the progress
 * callback, the other polls the map's file name during the run. The callback is a free function,
 * so it gets its log and replacement settings through globals that must be filled before the run.
 */
#include "LandweaveLib/HxRasterMap.h"
#include "LandweaveLib/HxSupportedDrivers.h"
#include "LandweaveSDK/HxLogMapVisitor.h"
#include "LandweaveSDK/HxModelController.h"
#include "LandweaveSDK/HxRasterMapElement.h"

#include "LandweaveTestSupport.h"
#include "SdkTestTypes.h"

#include <gtest/gtest.h>

#include <boost/date_time/gregorian/gregorian_types.hpp>
#include <boost/filesystem/operations.hpp>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace HxLogMapVisitorThreadTests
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

// While a cycle starts (its progress sequence begins), another thread replaces the log's settings.
HxLogMapVisitor* g_Log = nullptr;
HxLogMapVisitor::Settings g_Replacement;
std::atomic<bool> g_ReplaceOnce{false};
void ReplaceSettingsFromAnotherThread(const std::string& title, std::int32_t step, std::int32_t count,
                                      const std::string&)
{
    // The exchange stands last, so a progress call that does not match leaves the flag set for the
    // one that does.
    if (title == "Logging maps" && step == 0 && count > 0 && g_ReplaceOnce.exchange(false))
    {
        std::thread window([] { g_Log->SetSettings(g_Replacement); });
        // Joining here holds the cycle until the new settings are in. If `SetSettings` waited for
        // the cycle to end, the test would hang.
        window.join();
    }
}

class LogMapVisitorThreadTest : public ::testing::Test
{
protected:
    LogMapVisitorThreadTest()
    {
        LandweaveLib::MapData::HxSupportedDrivers::Init();
        b->SetMaps({new HxRasterMapElement(map, MapID("M"), "M", "", true, false, "")});
        controller.AddModelBlock(*b);
        map.SetFileName(HxFileName(dir.File("own.tif")));
        settings.m_OutputFolder = (dir.Path() / "first").string();
        // With format 0 the checks below expect the year alone in the name: map M of block B at
        // 2010 becomes B/M_2010.tif.
        settings.m_TimeFormat = 0;
        settings.m_RasterExtension = ".tif";
        settings.m_LogMoments = {Year(2010), Year(2011), Year(2012)};
        settings.m_MapsToLog["B"] = {MapID("M")};
    }
    ~LogMapVisitorThreadTest() override { LandweaveLib::MapData::HxSupportedDrivers::Destroy(); }

    /// Emits the step signal for the years on a simulation worker of its own.
    void RunOnWorker(int from, int to)
    {
        std::thread worker(
            [this, from, to]
            {
                for (int year = from; year <= to; ++year)
                    controller.m_StepDone.emit(Year(year), HxModelController::EStep);
            });
        // The join lets the caller check files right after the return, with no emission still
        // running.
        worker.join();
    }

    TempDir dir;
    HxRasterMap<float> map{300, 400, HxExtentInfo(0.0, 0.0, 300u, 400u, 1.0), 2.5f, EInMemory};
    HxModelController controller;
    SdkTest::Block* b = new SdkTest::Block("B");
    HxLogMapVisitor::Settings settings;
};

} // namespace

TEST_F(LogMapVisitorThreadTest, SettingsReplacedDuringACycleTakeEffectAtTheNextMoment)
{
    HxLogMapVisitor log;
    log.SetSettings(settings);
    g_Log = &log;
    g_Replacement = settings;
    g_Replacement.m_OutputFolder = (dir.Path() / "second").string();
    g_ReplaceOnce = true;
    controller.m_Progress.SetCallback(&ReplaceSettingsFromAnotherThread);
    ASSERT_TRUE(log.Connect(controller));

    RunOnWorker(2010, 2011);
    // The cycle of 2010 kept the settings it started with; 2011 used the replacement.
    EXPECT_TRUE(fs::exists(dir.Path() / "first" / "B" / "M_2010.tif"));
    EXPECT_FALSE(fs::exists(dir.Path() / "second" / "B" / "M_2010.tif"));
    EXPECT_TRUE(fs::exists(dir.Path() / "second" / "B" / "M_2011.tif"));
    EXPECT_FALSE(fs::exists(dir.Path() / "first" / "B" / "M_2011.tif"));
    EXPECT_EQ(g_Replacement.m_OutputFolder, log.GetSettings().m_OutputFolder);
    // `log` ends with this scope, so the global must not keep its address.
    g_Log = nullptr;
}

TEST_F(LogMapVisitorThreadTest, AWindowReadingTheMapMeanwhileSeesItsOwnName)
{
    HxLogMapVisitor log;
    log.SetSettings(settings);
    ASSERT_TRUE(log.Connect(controller));
    const HxFileName own = map.GetFileName();

    std::atomic<bool> done{false};
    std::atomic<int> foreign{0};
    std::thread window(
        [&]
        {
            while (!done)
            {
                // Counts mismatches instead of expecting here, so the result is judged once, after
                // both threads have ended.
                if (map.GetFileName() != own)
                    ++foreign;
            }
        });
    RunOnWorker(2010, 2012);
    // Must come before the join, since the polling loop ends only on this flag.
    done = true;
    window.join();
    EXPECT_EQ(0, foreign.load());
    EXPECT_TRUE(fs::exists(dir.Path() / "first" / "B" / "M_2012.tif"));
    // The map's own path never received a file; the output went to the log folder.
    EXPECT_FALSE(fs::exists(own.GetPath()));
}

} // namespace HxLogMapVisitorThreadTests
