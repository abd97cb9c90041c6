#include "HxFinalMapWatcher.h"

#include "LandweaveTestSupport.h"
#include "ParceliaUITestBlock.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <gtest/gtest.h>

#include <fstream>

using LandweaveLib::File::HxFileName;
using Parcelia::HxFinalMapWatcher;
using ParceliaUITest::PortBlock;

namespace
{

const boost::posix_time::ptime AnyTime = boost::posix_time::time_from_string("2010-01-01 00:00:00");

/// A project with the land-system test block, a watcher bound to it and scripted message boxes.
struct Watched
{
    Watched() : block(new PortBlock)
    {
        controller.AddModelBlock(*block);
        watcher.Bind(&controller);
    }

    void Pass(HxModelController::ComputationPhase phase = HxModelController::EStep)
    {
        controller.m_UIStepDone.emit(AnyTime, phase);
    }

    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const auto& box : boxes.boxes)
            texts.push_back(box.text);
        return texts;
    }

    LandweaveTest::TempDir folder;
    LandweaveTest::ScriptedMessageBoxes boxes;
    HxModelController controller;
    PortBlock* block;
    HxFinalMapWatcher watcher;
};

} // namespace

TEST(HxFinalMapWatcher, TheFileDecidesWhichMessageAPassShows)
{
    Watched project;
    const std::string map = (project.folder.Path() / "cov_all.10.asc").string();

    project.Pass(); // the no-file value: nothing
    EXPECT_TRUE(project.boxes.boxes.empty());

    project.block->finalMap.GetValue() = HxFileName(map);
    project.Pass(); // named but not written
    std::ofstream(map) << "ncols 1\n";
    project.Pass(HxModelController::EReset); // written
    EXPECT_EQ(
        (std::vector<std::string>{HxFinalMapWatcher::FailedMessage, HxFinalMapWatcher::CompleteMessage}),
        project.Texts());
    for (const auto& box : project.boxes.boxes)
    {
        EXPECT_EQ(LandweaveLib::UI::MB_OK, box.style);
        EXPECT_EQ("", box.caption);
    }
}

TEST(HxFinalMapWatcher, AnUnboundOrDestroyedPortShowsNothing)
{
    {
        Watched missing;
        // A block without the port: its pointer stays null.
        HxModelController controller;
        controller.AddModelBlock(*new SdkTest::Block("Parcelia"));
        HxFinalMapWatcher watcher;
        watcher.Bind(&controller);
        EXPECT_FALSE(watcher.GetPort());
        controller.m_UIStepDone.emit(AnyTime, HxModelController::EStep);
        EXPECT_TRUE(missing.boxes.boxes.empty());
    }
    {
        Watched destroyed;
        destroyed.block->finalMap.GetValue() = HxFileName((destroyed.folder.Path() / "missing.asc").string());
        destroyed.controller.Clear();
        EXPECT_FALSE(destroyed.watcher.GetPort());
        destroyed.Pass();
        EXPECT_TRUE(destroyed.boxes.boxes.empty());
    }
}

TEST(HxFinalMapWatcher, BindingAgainFollowsTheNewControllerWithOneMessagePerPass)
{
    Watched first;
    first.block->finalMap.GetValue() = HxFileName((first.folder.Path() / "missing.asc").string());
    first.watcher.Bind(&first.controller); // the same project bound twice
    first.Pass();
    EXPECT_EQ(1u, first.boxes.boxes.size());

    HxModelController second;
    auto* block = new PortBlock;
    second.AddModelBlock(*block);
    first.watcher.Bind(&second);
    first.Pass(); // the old controller no longer reaches the watcher
    EXPECT_EQ(1u, first.boxes.boxes.size());
    block->finalMap.GetValue() = HxFileName((first.folder.Path() / "other.asc").string());
    second.m_UIStepDone.emit(AnyTime, HxModelController::EUpdate);
    EXPECT_EQ(2u, first.boxes.boxes.size());

    // Without a controller the watcher keeps what it had.
    first.watcher.Bind(nullptr);
    second.m_UIStepDone.emit(AnyTime, HxModelController::EUpdate);
    EXPECT_EQ(3u, first.boxes.boxes.size());
}

TEST(HxFinalMapWatcher, AWatcherThatDiesFirstLeavesTheSignalAlone)
{
    HxModelController controller;
    controller.AddModelBlock(*new PortBlock);
    {
        HxFinalMapWatcher watcher;
        watcher.Bind(&controller);
    }
    controller.m_UIStepDone.emit(AnyTime, HxModelController::EStep);
    SUCCEED();
}
