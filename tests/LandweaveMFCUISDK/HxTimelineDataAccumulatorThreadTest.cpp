#include "LandweaveMFCUISDK/HxTimelineDataAccumulator.h"

#include "HxTimelineTestHost.h"
#include "LayerViewer/HxFactoryTestBlocks.h"

#include "LandweaveSDK/HxModelController.h"
#include "LandweaveSDK/HxSimulationRunState.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace HxTimelineDataAccumulatorThreadTests
{
using FactoryTest::OutputPort;
using FactoryTest::PortBlock;
using TimelineTest::TimelineHost;
using TimelineTest::Year;

// The worker computes passes as the engine does: it claims the run state, writes the outputs and
// emits the worker-thread step signal, then gives the state back. Meanwhile the window thread adds
// lines and copies them for drawing and the clipboard.
TEST(HxTimelineDataAccumulatorThreads, PassesWriteLinesWhileTheWindowThreadAddsAndCopiesThem)
{
    constexpr int Passes = 300;
    PortBlock block;
    OutputPort<double> real(block, "real", 0.0);
    OutputPort<std::vector<int>> ints(block, "ints", {0, 0, 0});
    TimelineHost host(Year(2000), Year(2000), Year(2000 + Passes));
    HxModelController controller;
    HxTimelineDataAccumulator accumulator;
    accumulator.SetModelController(&controller);
    std::vector<HxTimelineDataAccumulator::Line> lines{accumulator.AddSampledPort(real.port.get(), 0)};

    constexpr int Lines = 20;
    std::atomic<bool> done{false};
    std::atomic<int> added{0};
    std::thread worker(
        [&]
        {
            HxSimulationRunState& state = host.engine.m_RunState;
            for (int pass = 1; pass <= Passes; ++pass)
            {
                // Every line is there before the last pass, so that each ends at the run's last
                // year however the two threads are scheduled.
                if (pass == Passes)
                    while (added < Lines)
                        std::this_thread::yield();
                while (!state.SetFromTo(HxSimulationRunState::EIdle, HxSimulationRunState::EBusy, true))
                    std::this_thread::yield();
                real.value = pass;
                ints.value.assign(3, pass);
                controller.m_StepDone(Year(2000 + pass), HxModelController::EStep);
                state.SetFromTo(HxSimulationRunState::EBusy, HxSimulationRunState::EIdle, true);
            }
            done = true;
        });

    int wrong = 0;
    while (!done)
    {
        if (added < Lines)
        {
            lines.push_back(accumulator.AddSampledPort(ints.port.get(), added % 3));
            ++added;
        }
        for (const auto& line : lines)
        {
            const auto points = line->GetPoints();
            // Every point holds the value of its own pass: nothing torn, nothing mixed up.
            for (const auto& point : points)
                if (point.first != Year(2000) && point.first.date().year() - 2000 != point.second)
                    ++wrong;
        }
    }
    worker.join();
    EXPECT_EQ(0, wrong);
    EXPECT_EQ(static_cast<std::size_t>(Passes + 1), lines.front()->GetSize());
    for (const auto& line : lines)
        EXPECT_EQ(Year(2000 + Passes), line->GetPoints().back().first);
}

} // namespace HxTimelineDataAccumulatorThreadTests
