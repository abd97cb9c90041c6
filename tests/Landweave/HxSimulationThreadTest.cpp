// The simulation's cross-thread paths of the desktop: progress from another thread batched into one
// pending message per kind, program lines in order with the passes, and the pause watcher stopping
// runs of the real simulation worker.

#include "SimulationTestSupport.h"

#include "HxPauseWatcher.h"
#include "HxProgressLines.h"

#include "LandweaveLib/HxHostWindow.h"
#include "LandweaveLib/HxWindowCallQueue.h"
#include "LandweaveMFCUISDK/HxSimulationThread.h"
#include "LandweaveSDK/HxModelController.h"
#include "LandweaveSDK/HxSimulationEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace HxSimulationThreadTests
{

using namespace SimulationTest;
using boost::posix_time::ptime;

namespace
{
/// Counts the messages of one kind that were posted and not yet handled, and the most at once.
struct InFlight
{
    std::atomic<int> now{0};
    std::atomic<int> most{0};

    void Posted()
    {
        const int count = ++now;
        int seen = most.load();
        while (count > seen && !most.compare_exchange_weak(seen, count))
        {
        }
    }
};

/// A progress channel from a worker to a call queue that stands for the window thread: the window
/// takes the lines and the value as the desktop's window does when their messages come, and keeps
/// the program lines posted for the status bar; the messages of each kind in flight are counted.
class ProgressThreads : public ::testing::Test
{
protected:
    /// Runs `work` on a thread of its own while this thread handles the window's calls, until the
    /// work has ended and every call it queued was handled.
    void RunWorker(const std::function<void()>& work)
    {
        std::atomic<bool> done{false};
        std::thread worker(
            [&]
            {
                work();
                done = true;
            });
        while (!done || window.PendingCount() != 0)
            window.WaitAndRun(std::chrono::milliseconds(5));
        worker.join();
        window.RunPending();
    }

    LandweaveLib::HxWindowCallQueue window;
    InFlight lineMessages;
    InFlight valueMessages;
    std::string lines;
    std::pair<std::int32_t, std::int32_t> value{0, 0};
    std::vector<HxProgramLine> programLines;
    HxProgressChannel channel{
        [this]
        {
            lineMessages.Posted();
            window.Add(
                [this]
                {
                    --lineMessages.now;
                    lines += channel.Lines().TakeAll();
                });
        },
        [this]
        {
            valueMessages.Posted();
            window.Add(
                [this]
                {
                    --valueMessages.now;
                    value = channel.Value().Take();
                });
        },
        [this](HxProgramLine line) { window.Add([this, line] { programLines.push_back(line); }); }};
};

TEST_F(ProgressThreads, TenThousandReportsLeaveOneMessagePendingPerKindAndArriveInOrder)
{
    constexpr int Reports = 10000;
    RunWorker(
        [&]
        {
            for (int i = 1; i <= Reports; ++i)
                channel.Report("Task", i, Reports, std::to_string(i));
        });

    EXPECT_EQ(lineMessages.most.load(), 1);
    EXPECT_EQ(valueMessages.most.load(), 1);
    EXPECT_EQ(value, std::make_pair(Reports, Reports));
    std::istringstream in(lines);
    std::string line;
    int expected = 1;
    while (std::getline(in, line))
    {
        const std::string tail =
            " (" + std::to_string(expected) + " / 10000): " + std::to_string(expected) + "\r";
        ASSERT_GE(line.size(), tail.size());
        ASSERT_EQ(line.substr(line.size() - tail.size()), tail) << line;
        ++expected;
    }
    EXPECT_EQ(expected, Reports + 1);
}

TEST_F(ProgressThreads, ProgramLinesOfTheWorkerArriveInOrderAmongTheProgressLinesAndEveryWarningIsCounted)
{
    // A pass per year, each with the program's line of the year, every third a warning, followed by
    // the message of the pass's end that the host posts.
    constexpr int Years = 3000;
    std::vector<int> passes;
    RunWorker(
        [&]
        {
            for (int year = 1; year <= Years; ++year)
            {
                channel.Report("Computing variables", year, Years, "");
                const std::string warning = year % 3 == 0 ? "warning: demand not met" : "demand met";
                channel.ReportMessage("Parcelia", "Year " + std::to_string(2000 + year) + " (" +
                                                      std::to_string(year) + " of " + std::to_string(Years) +
                                                      "): " + warning);
                window.Add([&, year] { passes.push_back(static_cast<int>(programLines.size()) - year); });
            }
        });

    EXPECT_EQ(lineMessages.most.load(), 1);
    EXPECT_EQ(Years / 3, channel.Warnings().Get());
    // Every program line reaches the window thread in its place: after the pass ends before it and
    // before the pass it belongs to ends.
    ASSERT_EQ(static_cast<std::size_t>(Years), programLines.size());
    for (int year = 1; year <= Years; ++year)
        ASSERT_EQ(std::make_pair(year, Years), programLines[static_cast<std::size_t>(year - 1)].progress);
    EXPECT_EQ(std::vector<int>(Years, 0), passes);
    std::istringstream in(lines);
    std::string line;
    int year = 1;
    bool progress = true;
    while (std::getline(in, line))
    {
        const std::string tail = progress ? " (" + std::to_string(year) + " / 3000)\r"
                                          : "\tParcelia: Year " + std::to_string(2000 + year) + " (" +
                                                std::to_string(year) + " of 3000): ";
        if (progress)
            ASSERT_EQ(line.substr(line.size() - std::min(line.size(), tail.size())), tail) << line;
        else
            ASSERT_NE(line.find(tail), std::string::npos) << line;
        year += progress ? 0 : 1;
        progress = !progress;
    }
    EXPECT_EQ(year, Years + 1);
}

/// A host window whose messages the test's thread handles from a call queue.
class QueueWindow : public LandweaveLib::HxWindowThreadHostWindow
{
public:
    std::intptr_t HandleMessage(LandweaveLib::HxWindowMessage& message) override
    {
        if (message.m_Id == WM_SIMULATION_ERROR)
            ++errors;
        return 0;
    }
    void QueueOnWindowThread(std::function<void()> call) override { calls.Add(std::move(call)); }

    LandweaveLib::HxWindowCallQueue calls;
    int errors = 0;
};

class PauseWatcherThreadTest : public ::testing::Test
{
protected:
    PauseWatcherThreadTest()
    {
        controller.m_ModelConnected.connect(sigc::mem_fun(engine, &HxSimulationEngine::OnModelConnected));
        block = new YearlyBlock("B");
        controller.AddModelBlock(*block);
        controller.ConnectModel();
        engine.SetSimulationStartTime(Year(2000));
        engine.SetSimulationEndTime(Year(2020));
        thread = std::make_unique<HxSimulationThread>(window, [this] { window.calls.RunPending(); });
    }

    ~PauseWatcherThreadTest() override { thread.reset(); }

    /// Arms the watcher and runs to the end on the worker; waits until the engine is idle again.
    void Run()
    {
        watcher.Arm(controller, engine);
        thread->Simulate(controller, engine, HxSimulationThread::RunToEnd);
        WaitForIdle();
    }

    void WaitForIdle()
    {
        for (int i = 0; i < 1000 && !engine.m_RunState.Equals(HxSimulationRunState::EIdle); ++i)
            window.calls.WaitAndRun(std::chrono::milliseconds(5));
        ASSERT_TRUE(engine.m_RunState.Equals(HxSimulationRunState::EIdle));
    }

    QueueWindow window;
    HxModelController controller;
    HxSimulationEngine engine;
    YearlyBlock* block = nullptr;
    HxPauseWatcher watcher;
    std::unique_ptr<HxSimulationThread> thread;
};

TEST_F(PauseWatcherThreadTest, RunsOfTheWorkerStopAfterThePausesPass)
{
    watcher.SetPauseTimes({Year(2005), Year(2010)});
    Run();
    EXPECT_EQ(engine.GetSimulationTime(), Year(2005));
    EXPECT_FALSE(watcher.IsArmed());
    Run();
    EXPECT_EQ(engine.GetSimulationTime(), Year(2010));
    Run();
    EXPECT_EQ(engine.GetSimulationTime(), Year(2020));
    EXPECT_EQ(window.errors, 0);
}

TEST_F(PauseWatcherThreadTest, AStopFromTheWindowThreadEndsTheRunAfterItsPass)
{
    watcher.SetPauseTimes({Year(2015)});
    block->sleepMilliseconds = 20;
    watcher.Arm(controller, engine);
    thread->Simulate(controller, engine, HxSimulationThread::RunToEnd);
    while (block->passes < 2)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(
        engine.m_RunState.SetFromTo(HxSimulationRunState::ERunning, HxSimulationRunState::EBusy, true));
    WaitForIdle();
    EXPECT_LT(engine.GetSimulationTime(), Year(2015));
    EXPECT_FALSE(watcher.IsArmed());
    // Stopping after the end changes nothing.
    EXPECT_FALSE(
        engine.m_RunState.SetFromTo(HxSimulationRunState::ERunning, HxSimulationRunState::EBusy, true));
}
} // namespace

} // namespace HxSimulationThreadTests
