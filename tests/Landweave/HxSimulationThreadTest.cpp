// The simulation's cross-thread paths of the desktop: progress from another thread batched into one
// pending message per kind, program lines in order with the passes, and the pause watcher stopping
// runs of the real simulation worker.

#include "SimulationTestSupport.h"

#include "HxPauseWatcher.h"
#include "HxProgressLines.h"
#include "ProgressLinesTestSupport.h"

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

/// `all` as the progress details keep it: the first and the last `DefaultHeadLines` and
/// `DefaultTailLines`, and the line that says how many were left out between them.
std::vector<std::string> Kept(const std::vector<std::string>& all)
{
    const std::size_t head = HxProgressLineQueue::DefaultHeadLines;
    const std::size_t tail = HxProgressLineQueue::DefaultTailLines;
    if (all.size() <= head + tail)
        return all;
    std::vector<std::string> kept(all.begin(), all.begin() + head);
    kept.push_back("[" + std::to_string(all.size() - head - tail) + " lines left out]");
    kept.insert(kept.end(), all.end() - tail, all.end());
    return kept;
}

/// A progress channel from a worker to a call queue that stands for the window thread: the window
/// takes the lines, the value and the program lines for the status bar as the desktop's window does
/// when their messages come; the messages of each kind in flight are counted.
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

    /// What the details window does with the lines it takes.
    void TakeLines() { ProgressLinesTest::Apply(channel.Lines().Take(), lines, headEnd); }

    LandweaveLib::HxWindowCallQueue window;
    InFlight lineMessages;
    InFlight valueMessages;
    std::string lines;
    std::size_t headEnd = 0;
    std::pair<std::int32_t, std::int32_t> value{0, 0};
    std::vector<HxProgramLine> programLines;
    HxProgressChannel channel{[this]
                              {
                                  lineMessages.Posted();
                                  window.Add(
                                      [this]
                                      {
                                          --lineMessages.now;
                                          TakeLines();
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
                              [this]
                              {
                                  window.Add(
                                      [this]
                                      {
                                          if (const auto line = channel.ProgramLines().Take())
                                              programLines.push_back(*line);
                                      });
                              }};
};

TEST_F(ProgressThreads, TenThousandReportsLeaveOneMessagePendingPerKindAndTheDetailsKeepTheirBound)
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
    // However the window thread's takes fell among the reports, the details hold the first and the
    // last lines in order, and how many were left out between them.
    std::vector<std::string> all;
    for (int i = 1; i <= Reports; ++i)
        all.push_back("Task (" + std::to_string(i) + " / 10000): " + std::to_string(i));
    EXPECT_EQ(Kept(all), ProgressLinesTest::Unstamped(lines));
}

TEST_F(ProgressThreads, ProgramLinesOfTheWorkerArriveInOrderAmongTheProgressLinesAndEveryWarningIsCounted)
{
    // A pass per year, each with a progress line and three of the program's lines, the last the
    // year's result, every third year's a warning, followed by the message of the pass's end that
    // the host posts. The status bar is to see the year's last line before the pass's end.
    constexpr int Years = 3000;
    std::vector<int> passes;
    std::vector<std::string> all;
    RunWorker(
        [&]
        {
            for (int year = 1; year <= Years; ++year)
            {
                channel.Report("Computing variables", year, Years, "");
                const std::string of =
                    " (" + std::to_string(year) + " of " + std::to_string(Years) + "): ";
                const std::string result = year % 3 == 0 ? "warning: demand not met" : "demand met";
                for (const std::string& line :
                     {"Year " + std::to_string(2000 + year) + of + "iteration 1",
                      "Year " + std::to_string(2000 + year) + of + "iteration 2",
                      "Year " + std::to_string(2000 + year) + of + result})
                    channel.ReportMessage("Parcelia", line);
                channel.SealProgramLine();
                window.Add(
                    [&, year]
                    {
                        const bool shown = !programLines.empty() &&
                                           programLines.back().progress == std::make_pair(year, Years) &&
                                           programLines.back().text.find("demand") != std::string::npos;
                        passes.push_back(shown ? 0 : year);
                    });
            }
        });
    for (int year = 1; year <= Years; ++year)
    {
        const std::string of = " (" + std::to_string(year) + " of " + std::to_string(Years) + "): ";
        all.push_back("Computing variables (" + std::to_string(year) + " / 3000)");
        all.push_back("Parcelia: Year " + std::to_string(2000 + year) + of + "iteration 1");
        all.push_back("Parcelia: Year " + std::to_string(2000 + year) + of + "iteration 2");
        all.push_back("Parcelia: Year " + std::to_string(2000 + year) + of +
                      (year % 3 == 0 ? "warning: demand not met" : "demand met"));
    }

    EXPECT_EQ(lineMessages.most.load(), 1);
    EXPECT_EQ(Years / 3, channel.Warnings().Get());
    // The status bar never goes back, and each pass's end finds the year's result shown.
    EXPECT_EQ(std::vector<int>(Years, 0), passes);
    for (std::size_t i = 1; i < programLines.size(); ++i)
        ASSERT_LE(programLines[i - 1].progress, programLines[i].progress) << programLines[i].text;
    EXPECT_EQ(0u, channel.ProgramLines().GetPendingCount());
    EXPECT_EQ(Kept(all), ProgressLinesTest::Unstamped(lines));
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
