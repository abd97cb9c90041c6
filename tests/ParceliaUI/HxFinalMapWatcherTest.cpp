/*
 * Plays the host's part towards the watcher: the tests emit the controller's pass and run-end
 * signals and then read which message boxes came up. Each project pairs a model block, whose
 * finalMap value names a file, with a watcher bound to the same controller. The run-end signal is
 * what brings a message, and whether the named file exists at that moment picks the complete or
 * the failed text. An end-time source and a warning-count source, where a test sets them, narrow
 * when a message appears and extend what it says.
 */
#include "HxFinalMapWatcher.h"

#include "LandweaveTestSupport.h"
#include "ParceliaUITestBlock.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace HxFinalMapWatcherTests
{

using LandweaveLib::File::HxFileName;
using Parcelia::HxFinalMapWatcher;
using ParceliaUITest::PortBlock;

namespace
{

// Stands for a time that does not matter: the tests using it set no end-time source, and a run
// reported as reached then gets its message whatever the time.
const boost::posix_time::ptime AnyTime = boost::posix_time::time_from_string("2010-01-01 00:00:00");

/// A project with the land-system test block, a watcher bound to it and scripted message boxes.
struct Watched
{
    // The block joins the controller before the watcher binds, an order the tests keep wherever a
    // port is to be found.
    Watched() : block(new PortBlock)
    {
        controller.AddModelBlock(*block);
        watcher.Bind(&controller);
    }

    /// A run as the host reports it: each pass, then its end.
    void Run(bool reached = true, int passes = 1)
    {
        // The passes share one time and phase; only the single run-end signal after them carries
        // whether the end was reached.
        for (int i = 0; i < passes; ++i)
            controller.m_UIStepDone.emit(AnyTime, HxModelController::EStep);
        controller.m_UIRunDone.emit(AnyTime, reached);
    }

    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const auto& box : boxes.boxes)
            texts.push_back(box.text);
        return texts;
    }

    // Members are destroyed in reverse order, so the watcher goes before the controller it is
    // bound to, and the folder with the map file goes last.
    LandweaveTest::TempDir folder;
    LandweaveTest::ScriptedMessageBoxes boxes;
    HxModelController controller;
    // Not deleted by the fixture. Once controller.Clear() has run, the pointer must not be used
    // again.
    PortBlock* block;
    HxFinalMapWatcher watcher;
};

} // namespace

TEST(HxFinalMapWatcher, TheFileDecidesWhichMessageARunShows)
{
    Watched project;
    const std::string map = (project.folder.Path() / "cov_all.10.asc").string();

    project.Run(); // the no-file value: nothing
    EXPECT_TRUE(project.boxes.boxes.empty());

    project.block->finalMap.GetValue() = HxFileName(map);
    project.Run(); // named but not written
    // The temporary stream closes at the end of this statement, so the file is complete on disk
    // before the next run looks for it.
    std::ofstream(map) << "ncols 1\n";
    project.Run(); // written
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
        // Lends only its scripted message boxes here; the signal comes from the separate
        // controller below.
        Watched missing;
        // A block without the port: its pointer stays null.
        HxModelController controller;
        controller.AddModelBlock(*new SdkTest::Block("Parcelia"));
        HxFinalMapWatcher watcher;
        watcher.Bind(&controller);
        EXPECT_FALSE(watcher.GetPort());
        controller.m_UIRunDone.emit(AnyTime, true);
        EXPECT_TRUE(missing.boxes.boxes.empty());
    }
    {
        Watched destroyed;
        destroyed.block->finalMap.GetValue() = HxFileName((destroyed.folder.Path() / "missing.asc").string());
        // The port names a file that does not exist, so a watcher still following it would show
        // the failed message on the next run.
        destroyed.controller.Clear();
        EXPECT_FALSE(destroyed.watcher.GetPort());
        destroyed.Run();
        EXPECT_TRUE(destroyed.boxes.boxes.empty());
    }
}

TEST(HxFinalMapWatcher, ARunShowsOneMessageHoweverManyPassesItTookAndNoneWhenItWasStopped)
{
    Watched project;
    const std::string map = (project.folder.Path() / "cov_all.10.asc").string();
    std::ofstream(map) << "ncols 1\n";
    project.block->finalMap.GetValue() = HxFileName(map);

    project.Run(true, 10);
    EXPECT_EQ(std::vector<std::string>{HxFinalMapWatcher::CompleteMessage}, project.Texts());
    // The map exists, so only the false run end can be what keeps the box count at one.
    project.Run(false, 10); // stopped by the user, or failed
    project.Run(false, 1);
    EXPECT_EQ(1u, project.boxes.boxes.size());
    // Passes alone, as an update after opening gives, show nothing.
    project.controller.m_UIStepDone.emit(AnyTime, HxModelController::EUpdate);
    EXPECT_EQ(1u, project.boxes.boxes.size());
}

TEST(HxFinalMapWatcher, BindingAgainFollowsTheNewControllerWithOneMessagePerRun)
{
    Watched first;
    first.block->finalMap.GetValue() = HxFileName((first.folder.Path() / "missing.asc").string());
    // If the second binding added a connection instead of replacing the first, the single run
    // below would show two boxes.
    first.watcher.Bind(&first.controller); // the same project bound twice
    first.Run();
    EXPECT_EQ(1u, first.boxes.boxes.size());

    // Declared after the first project and so destroyed before it: at the end of the test the
    // watcher outlives the controller it is bound to.
    HxModelController second;
    auto* block = new PortBlock;
    second.AddModelBlock(*block);
    first.watcher.Bind(&second);
    // The first block still names a missing file, so a connection left behind would raise the
    // count to 2.
    first.Run(); // the old controller no longer reaches the watcher
    EXPECT_EQ(1u, first.boxes.boxes.size());
    block->finalMap.GetValue() = HxFileName((first.folder.Path() / "other.asc").string());
    second.m_UIRunDone.emit(AnyTime, true);
    EXPECT_EQ(2u, first.boxes.boxes.size());

    // Without a controller the watcher keeps what it had.
    first.watcher.Bind(nullptr);
    // The third box shows that binding to null neither disconnects the second controller nor drops
    // its port.
    second.m_UIRunDone.emit(AnyTime, true);
    EXPECT_EQ(3u, first.boxes.boxes.size());
}

TEST(HxFinalMapWatcher, AWatcherThatDiesFirstLeavesTheSignalAlone)
{
    HxModelController controller;
    controller.AddModelBlock(*new PortBlock);
    {
        // The inner scope destroys the watcher while the controller lives on. A connection left
        // behind would call into a dead object at the emit below; getting past it is the whole
        // check.
        HxFinalMapWatcher watcher;
        watcher.Bind(&controller);
    }
    controller.m_UIRunDone.emit(AnyTime, true);
    SUCCEED();
}

TEST(HxFinalMapWatcher, OnlyARunThatReachesTheEndTimeTellsTheUser)
{
    using boost::posix_time::ptime;
    using Phase = HxModelController::ComputationPhase;
    const auto year = [](int y)
    {
        return ptime(boost::gregorian::date(y, 1, 1));
    };
    struct Case
    {
        const char* what;
        std::vector<std::pair<int, Phase>> passes;
        bool reached;
        bool told;
    };
    // With the end time at 2020, a message needs a stepping pass that gets there and a run end
    // reported as reached. Steps to 2012 are a pause and stay silent; an update at 2020 is silent
    // too, as it is no step. A reset as the first pass of a longer run does not silence it. The
    // cases share one watcher, so "reset after the run" also checks that the told run before it
    // leaves nothing over.
    const Case cases[] = {
        {"reset at the start", {{2010, HxModelController::EReset}}, true, false},
        {"run to a pause", {{2011, HxModelController::EStep}, {2012, HxModelController::EStep}}, true, false},
        {"run stopped by the user", {{2011, HxModelController::EStep}}, false, false},
        {"run that failed at its last pass",
         {{2019, HxModelController::EStep}, {2020, HxModelController::EStep}},
         false,
         false},
        {"run on to the end",
         {{2013, HxModelController::EStep}, {2020, HxModelController::EStep}},
         true,
         true},
        {"reset after the run", {{2010, HxModelController::EReset}}, true, false},
        {"run from the start to the end",
         {{2010, HxModelController::EReset},
          {2011, HxModelController::EStep},
          {2020, HxModelController::EStep}},
         true,
         true},
        {"update at the end", {{2020, HxModelController::EUpdate}}, true, false},
        {"step onto the end", {{2020, HxModelController::EStep}}, true, true},
    };
    Watched project;
    const std::string map = (project.folder.Path() / "cov_all.10.asc").string();
    std::ofstream(map) << "ncols 1\n";
    project.block->finalMap.GetValue() = HxFileName(map);
    project.watcher.SetEndTimeSource([&year] { return year(2020); });
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        project.boxes.boxes.clear();
        // The action as the host reports it: each pass, then its end at the time of its last pass.
        for (const auto& [y, phase] : c.passes)
            project.controller.m_UIStepDone.emit(year(y), phase);
        // The end carries the year of the last pass, so each case needs at least one pass.
        project.controller.m_UIRunDone.emit(year(c.passes.back().first), c.reached);
        EXPECT_EQ(c.told ? std::vector<std::string>{HxFinalMapWatcher::CompleteMessage}
                         : std::vector<std::string>{},
                  project.Texts());
    }
}

TEST(HxFinalMapWatcher, TheMessageOfARunWhoseProgramWarnedSaysHowOftenAndWhereToReadTheWarnings)
{
    Watched project;
    const std::string map = (project.folder.Path() / "cov_all.10.asc").string();
    project.block->finalMap.GetValue() = HxFileName(map);
    int warnings = 0;
    // The count is captured by reference, so each case changes what the watcher reads without
    // setting the source again.
    project.watcher.SetWarningCountSource([&] { return warnings; });
    const std::string where = " (demand not met); see Simulation > Progress details.";
    struct Case
    {
        bool written;
        int warnings;
        std::string text;
    };
    // No warnings leave the plain message, 1 reads "once" and 18 reads "18 times". The case with
    // 18 spells out its text in full, so it also pins the wording of CompleteMessage, which the
    // others take from the constant.
    const Case cases[] = {
        {true, 0, HxFinalMapWatcher::CompleteMessage},
        {true, 18,
         "Model run complete; model results are stored in the project's working directory. The allocation "
         "program warned 18 times (demand not met); see Simulation > Progress details."},
        {true, 1,
         std::string(HxFinalMapWatcher::CompleteMessage) + " The allocation program warned once" + where},
        {false, 2,
         std::string(HxFinalMapWatcher::FailedMessage) + " The allocation program warned 2 times" + where},
        {false, 0, HxFinalMapWatcher::FailedMessage},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        project.boxes.boxes.clear();
        // The map file outlasts a case, so a case without one has to remove what an earlier case
        // wrote.
        if (c.written)
            std::ofstream(map) << "ncols 1\n";
        else
            std::remove(map.c_str());
        warnings = c.warnings;
        project.Run();
        EXPECT_EQ(std::vector<std::string>{c.text}, project.Texts());
    }
}

} // namespace HxFinalMapWatcherTests
