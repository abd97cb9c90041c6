// The map animation while a run animates on another thread: the window thread changes the settings,
// disconnects and connects again; every pass works on the settings it copied at its start.

#include "AnimationTestSupport.h"
#include "HxAnimateMapVisitor.h"

#include "LandweaveTestSupport.h"

#include "LandweaveLib/HxMapLegend.h"
#include "LandweaveLib/HxSupportedDrivers.h"
#include "LandweaveSDK/HxModelController.h"

#include <boost/date_time/gregorian/gregorian.hpp>
#include <boost/filesystem/operations.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace HxAnimateMapVisitorThreadTests
{

using boost::posix_time::ptime;

// One thread emits forty yearly steps while this one keeps replacing the settings and the
// connection. Which pass sees which settings is left to chance, so the test checks what must hold
// for any order: no crash, and files that are whole.
TEST(AnimateMapVisitorThreads, SettingsAndConnectionsChangeWhileARunAnimates)
{
    // The inner block makes the visitor and controller go away before the drivers are destroyed at
    // the end.
    LandweaveLib::MapData::HxSupportedDrivers::Init();
    {
        LandweaveTest::TempDir dir;
        HxMapLegend legend;
        legend.CreateLegend({"grass", "forest", "water"}, AnimationTest::kColours);
        EXPECT_TRUE(legend.Write(dir.File("landuse.txt").c_str()));
        HxModelController controller;
        auto* block = new AnimationTest::MapBlock(dir.File("landuse.txt"));
        controller.AddModelBlock(*block);
        HxAnimateMapVisitor visitor;
        HxAnimateMapVisitor::Settings settings;
        settings.maps["Land_use"] = {HxMapElement::MapID("LandUse")};
        settings.folder = dir.File("a");
        settings.width = 200;
        settings.height = 150;
        visitor.SetSettings(settings);
        ASSERT_TRUE(visitor.Connect(controller));

        // Atomic, as it is written on one thread and polled on the other.
        std::atomic<bool> done{false};
        std::thread run(
            [&]
            {
                for (int year = 2000; year < 2040; ++year)
                    controller.m_StepDone.emit(ptime(boost::gregorian::date(year, 1, 1)),
                                               HxModelController::EStep);
                done = true;
            });
        // The number of rounds depends on timing, and may even be zero if the run finishes first.
        for (int i = 0; !done; ++i)
        {
            HxAnimateMapVisitor::Settings changed = visitor.GetSettings();
            // Folder and width change at different rhythms, so they combine in several ways: round
            // 0 has "b" with 100, round 1 "a" with 200 and round 3 "a" with 100.
            changed.folder = dir.File(i % 2 ? "a" : "b");
            changed.width = i % 3 ? 200 : 100;
            visitor.SetSettings(changed);
            if (i % 5 == 0)
            {
                // A step that falls between these two calls draws nothing, which is another reason
                // why no frame count is expected.
                visitor.Disconnect();
                EXPECT_TRUE(visitor.Connect(controller));
            }
            std::this_thread::yield();
        }
        // Joined before the files are read, so no pass can still be writing.
        run.join();
        // Every file the passes wrote is a whole animation of one frame size.
        for (const char* folder : {"a", "b"})
        {
            const std::string file = dir.File(std::string(folder) + "/Land_use/Land use.gif");
            AnimGif::GifAnimation animation;
            // Chance may leave a folder without any pass, so a missing file is no failure.
            if (!boost::filesystem::exists(file))
                continue;
            ASSERT_TRUE(AnimGif::ReadGifFile(file, animation)) << file;
            for (const auto& frame : animation.frames)
                EXPECT_EQ(frame.width, animation.width);
        }
        visitor.Clear();
    }
    LandweaveLib::MapData::HxSupportedDrivers::Destroy();
}

// Separates being attached to the signal from drawing. Attach adds the slot beforehand, and
// Connect during the run then just turns the drawing on, so the slot list does not change while
// the worker emits.
TEST(AnimateMapVisitorThreads, AnimationTurnedOnDuringARunUsesTheConnectionMadeBeforeIt)
{
    LandweaveLib::MapData::HxSupportedDrivers::Init();
    {
        LandweaveTest::TempDir dir;
        HxMapLegend legend;
        legend.CreateLegend({"grass", "forest", "water"}, AnimationTest::kColours);
        EXPECT_TRUE(legend.Write(dir.File("landuse.txt").c_str()));
        HxModelController controller;
        controller.AddModelBlock(*new AnimationTest::MapBlock(dir.File("landuse.txt")));
        HxAnimateMapVisitor visitor;
        HxAnimateMapVisitor::Settings settings;
        settings.maps["Land_use"] = {HxMapElement::MapID("LandUse")};
        settings.folder = dir.File("a");
        settings.width = 200;
        settings.height = 150;
        visitor.SetSettings(settings);
        // As the host does when the model is ready: connected to the signal, drawing nothing.
        visitor.Attach(controller);
        // Remembered to show at the end that Connect added no second slot.
        const std::size_t slots = controller.m_StepDone.size();
        EXPECT_FALSE(visitor.IsConnected());
        controller.m_StepDone.emit(ptime(boost::gregorian::date(2000, 1, 1)), HxModelController::EStep);
        const std::string file = dir.File("a/Land_use/Land use.gif");
        EXPECT_FALSE(boost::filesystem::exists(file));

        std::atomic<bool> started{false};
        std::atomic<bool> turnedOn{false};
        std::thread worker(
            [&]
            {
                // Steps go on until the animation is on, then one more draws a frame.
                while (!turnedOn)
                {
                    controller.m_StepDone.emit(ptime(boost::gregorian::date(2001, 1, 1)),
                                               HxModelController::EStep);
                    // Set after the first emit, so the main thread turns the animation on when the
                    // worker is known to be running.
                    started = true;
                }
                controller.m_StepDone.emit(ptime(boost::gregorian::date(2002, 1, 1)),
                                           HxModelController::EStep);
            });
        while (!started)
            std::this_thread::yield();
        // Turned on while the worker emits: the signal itself is left alone.
        EXPECT_TRUE(visitor.Connect(controller));
        // Set after Connect has returned, so the worker's last step, that of 2002, is sure to find
        // the animation on.
        turnedOn = true;
        worker.join();
        EXPECT_EQ(controller.m_StepDone.size(), slots);
        AnimGif::GifAnimation animation;
        ASSERT_TRUE(AnimGif::ReadGifFile(file, animation));
        // At least one, not an exact number: steps of 2001 that came between Connect and the flag
        // may have drawn as well.
        EXPECT_GE(animation.frames.size(), 1u);
        visitor.Clear();
    }
    LandweaveLib::MapData::HxSupportedDrivers::Destroy();
}

} // namespace HxAnimateMapVisitorThreadTests
