// The map log while a run logs on another thread: the window thread saves settings, disconnects and
// connects again; every pass works on the settings it copied at its start.

#include "AnimationTestSupport.h"
#include "HxXvcLogMapVisitor.h"

#include "LandweaveTestSupport.h"

#include "LandweaveLib/HxMapLegend.h"
#include "LandweaveLib/HxSupportedDrivers.h"
#include "LandweaveLib/HxXmlFile.h"
#include "LandweaveSDK/HxModelController.h"

#include <boost/date_time/gregorian/gregorian.hpp>
#include <boost/filesystem/operations.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <sstream>
#include <thread>

namespace HxXvcLogMapVisitorThreadTests
{

using boost::posix_time::ptime;

// A worker emits the moments while this thread keeps changing the simulation name and
// reconnecting. Which name a pass gets depends on timing, so the checks accept every name the loop
// can set and test that the log and the files on disk agree.
TEST(XvcLogMapVisitorThreads, SettingsSavedDuringARunTakeEffectAtTheNextPass)
{
    LandweaveLib::MapData::HxSupportedDrivers::Init();
    EXPECT_TRUE(LandweaveLib::IO::HxXmlFile::Initialize());
    {
        LandweaveTest::TempDir dir;
        HxMapLegend legend;
        legend.CreateLegend({"grass", "forest", "water"}, AnimationTest::kColours);
        EXPECT_TRUE(legend.Write(dir.File("landuse.txt").c_str()));
        HxModelController controller;
        controller.AddModelBlock(*new AnimationTest::MapBlock(dir.File("landuse.txt"), "Land_use_model"));
        HxXvcLogMapVisitor visitor;
        HxXvcLogMapVisitor::Settings settings;
        settings.maps["Land_use_model"] = {HxMapElement::MapID("LandUse")};
        settings.logFile = dir.File("log/maps.log");
        settings.simulationName = "run0";
        settings.timeFormat = 0;
        settings.turnOffAfterLastMoment = false;
        for (int year = 2000; year < 2040; ++year)
            settings.moments.push_back(
                ptime(boost::gregorian::date(static_cast<unsigned short>(year), 1, 1)));
        visitor.SetSettings(settings);
        visitor.SetLegendsFolder(dir.Path().string());
        ASSERT_TRUE(visitor.Connect(controller));

        // Atomic because the worker sets it while the loop below reads it without a lock.
        std::atomic<bool> done{false};
        std::thread worker(
            [&]
            {
                // The worker walks the local settings without a lock, so the loop below must not
                // touch them; it edits its own copy from GetSettings.
                for (const ptime& moment : settings.moments)
                    controller.m_StepDone.emit(moment, HxModelController::EStep);
                done = true;
            });
        int round = 0;
        while (!done)
        {
            HxXvcLogMapVisitor::Settings changed = visitor.GetSettings();
            // The counter goes up before the remainder is taken, so rounds 1, 2, 3 and 4 save
            // run1, run2, run0 and run1.
            changed.simulationName = "run" + std::to_string(++round % 3);
            visitor.SetSettings(changed);
            // In rounds 5, 10 and so on logging is off for a short while. A moment emitted in that
            // gap gets no line, so the number of lines is not fixed.
            if (round % 5 == 0)
            {
                visitor.Disconnect();
                visitor.Connect(controller);
            }
            std::this_thread::yield();
        }
        // The worker must have ended before the log is read and before the objects it holds by
        // reference are destroyed.
        worker.join();

        // Every line names a file that was written, under one of the names the settings held.
        std::istringstream lines(LandweaveTest::ReadTextFile(dir.File("log/maps.log")));
        std::string line;
        // The model has no region block, so no mask line comes before this one.
        std::getline(lines, line);
        EXPECT_EQ(line, "LegendsDir=Legends");
        int count = 0;
        while (std::getline(lines, line))
        {
            ++count;
            // Searching from position 0 and expecting 0 tests for a prefix. It stops before the
            // digit, as run0, run1 and run2 are all valid.
            ASSERT_EQ(line.rfind("landuse=Land_use_model\\run", 0), 0u) << line;
            std::string path = line.substr(line.find('=') + 1);
            // Log lines use backslashes: Land_use_model\run1\Land use_2010.rst becomes
            // Land_use_model/run1/Land use_2010.rst, looked up below the log folder.
            std::replace(path.begin(), path.end(), '\\', '/');
            EXPECT_TRUE(boost::filesystem::is_regular_file(dir.File("log/" + path))) << line;
        }
        EXPECT_GT(count, 0);
    }
    // The inner block has closed, so the visitor, controller and legend are gone before the
    // libraries are shut down.
    LandweaveLib::IO::HxXmlFile::Shutdown();
    LandweaveLib::MapData::HxSupportedDrivers::Destroy();
}

TEST(XvcLogMapVisitorThreads, LoggingTurnedOnDuringARunUsesTheConnectionMadeBeforeIt)
{
    LandweaveLib::MapData::HxSupportedDrivers::Init();
    EXPECT_TRUE(LandweaveLib::IO::HxXmlFile::Initialize());
    {
        LandweaveTest::TempDir dir;
        HxModelController controller;
        controller.AddModelBlock(*new AnimationTest::MapBlock(dir.File("landuse.txt"), "Land_use_model"));
        HxXvcLogMapVisitor visitor;
        HxXvcLogMapVisitor::Settings settings;
        settings.maps["Land_use_model"] = {HxMapElement::MapID("LandUse")};
        settings.logFile = dir.File("log/maps.log");
        settings.simulationName = "run1";
        settings.timeFormat = 0;
        settings.turnOffAfterLastMoment = false;
        for (int year = 2000; year < 2400; ++year)
            settings.moments.push_back(
                ptime(boost::gregorian::date(static_cast<unsigned short>(year), 1, 1)));
        visitor.SetSettings(settings);
        // As the host does when the model is ready: connected to the signal, logging nothing.
        visitor.Attach(controller);
        EXPECT_FALSE(visitor.IsConnected());
        // This is one of the moments, so it is the logging being off that keeps the log folder
        // from appearing.
        controller.m_StepDone.emit(settings.moments.front(), HxModelController::EStep);
        EXPECT_FALSE(boost::filesystem::exists(dir.File("log")));

        // Two flags order the threads: started holds Connect back until the worker has emitted
        // once, and turnedOn holds the last moment back until Connect has returned.
        std::atomic<bool> started{false};
        std::atomic<bool> turnedOn{false};
        std::thread worker(
            [&]
            {
                // Passes between the moments until logging is on, then one at a moment.
                const ptime between(boost::gregorian::date(1990, 1, 1));
                // turnedOn can become true only after started, so at least one pass is emitted
                // here. 1990 lies before the first moment, 2000, so these passes store no map even
                // once logging is on.
                while (!turnedOn)
                {
                    controller.m_StepDone.emit(between, HxModelController::EStep);
                    started = true;
                }
                controller.m_StepDone.emit(settings.moments.back(), HxModelController::EStep);
            });
        while (!started)
            std::this_thread::yield();
        // Turned on while the worker emits: the signal itself is left alone.
        EXPECT_TRUE(visitor.Connect(controller));
        // Set whether or not Connect succeeded, since the worker would otherwise loop forever and
        // the join would hang.
        turnedOn = true;
        worker.join();
        EXPECT_TRUE(
            boost::filesystem::is_regular_file(dir.File("log/Land_use_model/run1/Land use_2399.rst")));
        // The moment of 2000 was emitted only before logging was on, and turning it on does not
        // log it afterwards.
        EXPECT_FALSE(boost::filesystem::exists(dir.File("log/Land_use_model/run1/Land use_2000.rst")));
    }
    LandweaveLib::IO::HxXmlFile::Shutdown();
    LandweaveLib::MapData::HxSupportedDrivers::Destroy();
}

} // namespace HxXvcLogMapVisitorThreadTests
