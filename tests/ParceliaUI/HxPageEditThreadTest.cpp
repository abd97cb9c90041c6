// The pages' edits against a simulation worker: handed to the model at once while the engine is
// idle, left pending during a run and taken by the run's next pass, never processed beside a pass.

#include "HxCalculateRegressionParameters.h"
#include "HxParameterSelection.h"
#include "HxPushUIChanges.h"
#include "ParceliaUITestBlock.h"

#include "LandweaveSDK/HxSimulationRunState.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace HxPageEditThreadTests
{

using Parcelia::HxMapSample;
using Parcelia::HxParameterSelection;
using Parcelia::HxSuitabilityLayer;
using Matrix = std::vector<std::vector<double>>;

namespace
{

class NoMessages : public LandweaveLib::HxHostWindow
{
public:
    std::intptr_t Send(LandweaveLib::HxWindowMessage&) override { return 0; }
    void Post(LandweaveLib::HxWindowMessage) override {}
};

/// The regression ports' block, which notes every hand-over of edits made on a thread other than
/// the simulation worker while one of the worker's passes runs.
class WatchedBlock : public ParceliaUITest::SamplingBlock
{
public:
    bool ProcessUIChanges(HxInterfacePortMediator& mediator) override
    {
        if (inPass.load() && std::this_thread::get_id() != workerThread.load())
            ++besidePass;
        return ParceliaUITest::SamplingBlock::ProcessUIChanges(mediator);
    }
    Matrix ModelParameters() const { return regression.GetValue(); }

    std::atomic<bool> inPass{false};
    std::atomic<std::thread::id> workerThread{};
    std::atomic<int> besidePass{0};
};

/// One step of a hand-shake between the test and its worker.
class Gate
{
public:
    void Open()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Open = true;
        m_Changed.notify_all();
    }
    void Wait()
    {
        std::unique_lock<std::mutex> lock(m_Lock);
        m_Changed.wait(lock, [this] { return m_Open; });
    }

private:
    std::mutex m_Lock;
    std::condition_variable m_Changed;
    bool m_Open = false;
};

/// The Parameter-selection page over two sampled layers of which the second is checked, with a
/// scripted fit whose coefficients are `fitted` + the column, pushing its edits through the engine's
/// run state.
struct Page
{
    Page()
    {
        block = new WatchedBlock();
        controller.AddModelBlock(*block);
        Interface<std::vector<HxSuitabilityLayer>>("SuitabilityLayers")
            .SetValue(std::vector<HxSuitabilityLayer>(2));
        auto settings = ParceliaUITest::SamplingBlock::DefaultSettings();
        settings.SuitabilityMaps = {true, true};
        Interface<Parcelia::HxSampleSettings>("SampleSettings").SetValue(settings);
        Interface<Matrix>("SuitabilityRegressionParameters").SetValue({{9, 9, 9}, {8, 8, 8}});
        controller.ProcessUIChanges();
        sample.assign(2, Matrix{{0, 1}, {0.5, 0.25}, {0.75, 0.5}});
        selection.Bind(&controller);
        selection.OnShowPage();
        selection.SetLayerChecked(1, true);
        selection.SetLandUseIndex(1);
        selection.m_ProcessUIChanges = [this]
        {
            pushed = Parcelia::PushUIChangesWhileIdle(state, controller);
        };
        state.m_StateChanged.connect([this] { ++stateSignals; });
    }

    template <class T> HxParamInterfacePort<T>& Interface(const std::string& name)
    {
        return *dynamic_cast<HxParamInterfacePort<T>*>(controller.FindInterfacePort(name, "Parcelia"));
    }

    /// Fits and writes the result into land use 1's row of the parameters.
    bool Edit(double value)
    {
        fitted = value;
        pushed = false;
        return selection.CalculateCoefficients() && selection.UseTheseParameters();
    }

    HxModelController controller;
    WatchedBlock* block = nullptr;
    HxSimulationRunState state;
    NoMessages window;
    HxMapSample sample;
    double fitted = 0;
    bool pushed = false;
    int stateSignals = 0;
    HxParameterSelection selection{window, sample,
                                   [this](CThreadT<1>& worker, const std::string&)
                                   {
                                       auto& fit =
                                           dynamic_cast<Parcelia::HxCalculateRegressionParameters&>(worker);
                                       for (std::size_t j = 0; j < fit.m_SampleTable.size(); ++j)
                                       {
                                           fit.m_Coefficients.push_back(fitted + j);
                                           fit.m_PValues.push_back(0.01);
                                       }
                                       return true;
                                   }};
};

} // namespace

TEST(HxPageEditThreads, AnEditDuringARunStaysPendingUntilTheRunsNextPass)
{
    Page page;
    // Idle: the edit reaches the model at once, and the engine is idle again without a word.
    ASSERT_TRUE(page.Edit(1.0));
    EXPECT_TRUE(page.pushed);
    EXPECT_EQ(page.block->ModelParameters(), (Matrix{{9, 9, 9}, {1, 0, 2}}));
    EXPECT_TRUE(page.state.Equals(HxSimulationRunState::EIdle));
    EXPECT_EQ(page.stateSignals, 0);

    // A run claims the engine as the simulation worker does and takes pending edits at each pass.
    Gate running, edited, passed;
    Matrix seenByPass;
    std::thread worker(
        [&]
        {
            page.block->workerThread = std::this_thread::get_id();
            EXPECT_TRUE(
                page.state.SetFromTo(HxSimulationRunState::EIdle, HxSimulationRunState::ERunning, true));
            page.block->inPass = true;
            running.Open();
            edited.Wait();
            page.controller.ProcessUIChanges();
            seenByPass = page.block->ModelParameters();
            page.block->inPass = false;
            page.state.SetFromTo(HxSimulationRunState::ERunning, HxSimulationRunState::EIdle, true);
            passed.Open();
        });
    running.Wait();
    ASSERT_TRUE(page.Edit(5.0));
    EXPECT_FALSE(page.pushed);
    EXPECT_TRUE(page.state.Equals(HxSimulationRunState::ERunning));
    EXPECT_EQ(page.block->ModelParameters(), (Matrix{{9, 9, 9}, {1, 0, 2}}));
    edited.Open();
    passed.Wait();
    worker.join();
    EXPECT_EQ(seenByPass, (Matrix{{9, 9, 9}, {5, 0, 6}}));
    EXPECT_EQ(page.block->besidePass.load(), 0);

    // After the run the page pushes at once again.
    ASSERT_TRUE(page.Edit(7.0));
    EXPECT_TRUE(page.pushed);
    EXPECT_EQ(page.block->ModelParameters(), (Matrix{{9, 9, 9}, {7, 0, 8}}));
    EXPECT_TRUE(page.state.Equals(HxSimulationRunState::EIdle));
}

} // namespace HxPageEditThreadTests
