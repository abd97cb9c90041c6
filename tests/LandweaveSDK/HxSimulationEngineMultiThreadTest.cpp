#include "LandweaveSDK/HxSimulationEngineMultiThread.h"
#include "LandweaveSDK/HxLandweaveSDKException.h"
#include "LandweaveSDK/HxModelConnection.h"
#include "LandweaveSDK/HxModelController.h"
#include "LandweaveSDK/HxSimulationProgress.h"
#include "LandweaveLib/HxLiveThreads.h"
#include "LandweaveTestSupport.h"
#include "SdkTestTypes.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace HxSimulationEngineMultiThreadTests
{

using boost::posix_time::ptime;
using boost::posix_time::time_from_string;

namespace
{

/// When each phase of each block started and ended, on one clock of ticks shared by all workers.
struct Log
{
    std::atomic<int> clock{0};
    std::mutex mutex;
    std::map<std::string, std::pair<int, int>> spans;
    /// The thread each phase started on.
    std::map<std::string, std::thread::id> threads;
    std::vector<std::string> started;

    int Begin(const std::string& node)
    {
        std::lock_guard<std::mutex> lock(mutex);
        started.push_back(node);
        threads[node] = std::this_thread::get_id();
        return clock++;
    }
    void End(const std::string& node, int begin)
    {
        std::lock_guard<std::mutex> lock(mutex);
        spans[node] = {begin, clock++};
    }
};

/// A block whose transitory value is p plus the t of every block feeding its inputs; each phase may
/// sleep and the transitory one may fail.
class MtBlock : public SdkTest::Block
{
public:
    MtBlock(const std::string& id, Log& log, int inputs)
        : Block(id, Yearly), p("p", Parameter, 1), acc("acc", Accumulating), t("t", Transitory), m_Log(log)
    {
        Declare(p, true, true);
        Declare(acc, false, true);
        Declare(t, false, true);
        for (int i = 0; i < inputs; ++i)
        {
            ins.emplace_back(new SdkTest::InputPort(*this, "in" + std::to_string(i)));
            RegisterInputPort(*ins.back());
            AddTransitoryDependency(*ins.back(), false);
        }
    }

    void UpdateTimeLines(ptime) override { Phase("p", 0); }
    void ComputeAccumulatingVariables(ptime) override
    {
        Phase("a", 1, [this] { ++acc.value; });
    }
    void DoReset(ptime) override
    {
        Phase("a", 1, [this] { acc.value = 0; });
    }
    void ComputeTransitoryVariables(ptime) override
    {
        Phase("t", 2,
              [this]
              {
                  int sum = p.value;
                  for (const auto& in : ins)
                  {
                      const HxOutputPortBase* output = in->OutputPort();
                      if (output != nullptr)
                          sum += static_cast<const MtBlock&>(output->GetModelBlock()).t.value;
                  }
                  t.value = sum;
                  if (fail)
                      throw HxLandweaveSDKException("Grid.cpp", 3, 7, "Map is missing.");
              });
    }

    SdkTest::IntVar p, acc, t;
    std::vector<std::unique_ptr<SdkTest::InputPort>> ins;
    /// Milliseconds each phase (time lines, accumulating, transitory) sleeps.
    int sleep[3] = {0, 0, 0};
    bool fail = false;
    std::atomic<bool> finished{false};

private:
    template <typename Work = void (*)()>
    void Phase(
        const char* kind, int index, Work work = [] {})
    {
        const std::string node = GetXmlID() + "." + kind;
        const int begin = m_Log.Begin(node);
        finished = false;
        if (sleep[index] > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(sleep[index]));
        work();
        m_Log.End(node, begin);
        finished = true;
    }

    Log& m_Log;
};

std::vector<std::string> g_Progress;

void RecordProgress(const std::string& title, std::int32_t step, std::int32_t count,
                    const std::string& detail)
{
    g_Progress.push_back(title + "|" + std::to_string(step) + "|" + std::to_string(count) + "|" + detail);
}

/// A model of blocks on an engine with a given number of workers.
class MtModel
{
public:
    explicit MtModel(int workers, std::unique_ptr<HxSimulationEngineMultiThread> given = nullptr)
        : engine(given ? std::move(given) : std::make_unique<HxSimulationEngineMultiThread>(workers))
    {
        g_Progress.clear();
        controller.m_Progress.SetCallback(&RecordProgress);
        controller.m_ModelConnected.connect(sigc::mem_fun(*engine, &HxSimulationEngine::OnModelConnected));
        controller.m_ModelBlockNeedsUpdate.connect(
            sigc::mem_fun(*engine, &HxSimulationEngine::OnModelBlockNeedsUpdate));
        engine->SetSimulationStartTime(time_from_string("2010-01-01 00:00:00"));
        engine->SetSimulationEndTime(time_from_string("2020-01-01 00:00:00"));
    }

    MtBlock& Add(int inputs = 0)
    {
        blocks.push_back(new MtBlock("B" + std::to_string(blocks.size()), log, inputs));
        controller.AddModelBlock(*blocks.back());
        return *blocks.back();
    }
    /// consumer.in<input> <-- producer.t
    void Feed(MtBlock& consumer, int input, MtBlock& producer)
    {
        controller.AddModelConnection(
            HxModelConnection(consumer.ins[input].get(), producer.GetOutputPort("t")));
    }
    void Couple()
    {
        controller.ConnectModel();
        log.started.clear();
        log.spans.clear();
        g_Progress.clear();
    }

    Log log;
    HxModelController controller;
    std::unique_ptr<HxSimulationEngineMultiThread> engine;
    std::vector<MtBlock*> blocks;
};

/// Computing times that make the nodes named by their texts in `slow` long (one second) and every
/// other node short (zero), whatever they really took.
HxSimulationEngineMultiThread::Measurement SlowNodes(std::set<std::string> slow)
{
    return [slow](const HxModelBlockScheduler::Node& node, std::chrono::nanoseconds)
    {
        return slow.count(node.GetText()) != 0 ? std::chrono::nanoseconds(std::chrono::seconds(1))
                                               : std::chrono::nanoseconds(0);
    };
}

TEST(HxSimulationEngineMultiThread, APassTakesOneResultPerNodeWithOneAndWithFourWorkers)
{
    for (int workers : {1, 4})
    {
        SCOPED_TRACE(workers);
        MtModel model(workers);
        EXPECT_EQ(workers, model.engine->GetWorkerCount());
        // Two chains and some independent blocks: B0 <- B1 <- B2, B3 <- B4, B5 .. B7.
        for (int i = 0; i < 8; ++i)
            model.Add(i == 1 || i == 2 || i == 4 ? 1 : 0);
        model.Feed(*model.blocks[1], 0, *model.blocks[0]);
        model.Feed(*model.blocks[2], 0, *model.blocks[1]);
        model.Feed(*model.blocks[4], 0, *model.blocks[3]);
        model.Couple();

        model.engine->Reset(model.controller);
        model.log.started.clear();
        g_Progress.clear();
        model.engine->Step(model.controller);
        EXPECT_EQ(24u, model.log.spans.size());
        EXPECT_EQ(24u, model.log.started.size());
        EXPECT_EQ(3, model.blocks[2]->t.value);
        EXPECT_EQ(2, model.blocks[4]->t.value);
        EXPECT_EQ(1, model.blocks[0]->acc.value);
        EXPECT_EQ(time_from_string("2011-01-01 00:00:00"), model.engine->GetSimulationTime());
        // Progress as the single-threaded engine reports it: the count, one step per node, completed.
        ASSERT_EQ(26u, g_Progress.size());
        EXPECT_EQ("Computing variables|0|24|for 2011-Jan-01 00:00:00", g_Progress.front());
        EXPECT_EQ("Computing variables|0|0|", g_Progress.back());
    }
}

/// An engine whose scheduler can be given costs as if earlier passes had measured them.
class TrainedEngine : public HxSimulationEngineMultiThread
{
public:
    TrainedEngine() : HxSimulationEngineMultiThread(1) {}

    /// One pass in which the time lines of block i report `costs[i]` and every other node 0.
    void Train(const std::vector<int>& costs)
    {
        HxModelBlockScheduler& scheduler = GetScheduler();
        scheduler.PrepareAll();
        while (!scheduler.IsPassDone())
        {
            for (HxModelBlockScheduler::Node node : scheduler.TakeReadyNodes())
            {
                const int block = scheduler.GetModelBlockIndex(node.m_ModelBlock);
                node.m_Cost = node.m_Kind == Parameter ? costs[block] : 0;
                scheduler.NodeDone(node);
            }
        }
    }
    std::int32_t CostOfTimeLines(int block) const { return GetScheduler().GetCost(block); }
};

TEST(HxSimulationEngineMultiThread, OneWorkerTakesTheReadyNodesInOrderOfCost)
{
    auto owned = std::make_unique<TrainedEngine>();
    TrainedEngine& engine = *owned;
    MtModel model(0, std::move(owned));
    for (int i = 0; i < 4; ++i)
        model.Add();
    model.Couple();

    engine.Train({10, 40, 0, 25});
    model.engine->Reset(model.controller);
    std::vector<std::string> timeLines;
    for (const std::string& node : model.log.started)
    {
        if (node.back() == 'p')
            timeLines.push_back(node);
    }
    EXPECT_EQ((std::vector<std::string>{"B1.p", "B3.p", "B0.p", "B2.p"}), timeLines);
    // One node at a time.
    for (const auto& span : model.log.spans)
        EXPECT_EQ(span.second.first + 1, span.second.second) << span.first;

    // Costs are measured in milliseconds around the phase, and the phases after a node add theirs
    // to it: the time lines of a block whose transitory phase takes 30 ms cost at least that next.
    model.blocks[2]->sleep[2] = 30;
    model.engine->Reset(model.controller);
    EXPECT_GE(engine.CostOfTimeLines(2), 30);
    EXPECT_LT(engine.CostOfTimeLines(0), engine.CostOfTimeLines(2));
}

TEST(HxSimulationEngineMultiThread, RandomModelsKeepEveryOrderingUnderLoad)
{
    for (unsigned seed = 1; seed <= 6; ++seed)
    {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        MtModel model(4);
        const int count = 16;
        std::vector<std::vector<int>> feeds(count);
        for (int i = 0; i < count; ++i)
        {
            const int inputs = i == 0 ? 0 : static_cast<int>(random() % 3);
            MtBlock& block = model.Add(inputs);
            for (int& sleep : block.sleep)
                sleep = static_cast<int>(random() % 3);
            for (int k = 0; k < inputs; ++k)
            {
                const int producer = static_cast<int>(random() % i);
                feeds[i].push_back(producer);
                model.Feed(block, k, *model.blocks[producer]);
            }
        }
        model.Couple();
        for (int pass = 0; pass < 3; ++pass)
        {
            model.log.spans.clear();
            if (pass == 0)
                model.engine->Reset(model.controller);
            else
                model.engine->Step(model.controller);
            ASSERT_EQ(3u * count, model.log.spans.size());
            const auto before = [&](const std::string& a, const std::string& b)
            {
                EXPECT_LT(model.log.spans[a].second, model.log.spans[b].first) << a << " before " << b;
            };
            int expected[count];
            for (int i = 0; i < count; ++i)
            {
                const std::string id = "B" + std::to_string(i);
                before(id + ".p", id + ".a");
                before(id + ".a", id + ".t");
                expected[i] = 1;
                for (int producer : feeds[i])
                {
                    before("B" + std::to_string(producer) + ".t", id + ".t");
                    expected[i] += expected[producer];
                }
                EXPECT_EQ(expected[i], model.blocks[i]->t.value) << id;
            }
        }
    }
}

TEST(HxSimulationEngineMultiThread, AFailingBlockEndsThePassWithTheWorkersTextAndLeavesNothingBehind)
{
    MtModel model(4);
    MtBlock& failing = model.Add();
    MtBlock& slow = model.Add();
    MtBlock& after = model.Add(1);
    model.Feed(after, 0, failing);
    model.Couple();
    failing.fail = true;
    slow.sleep[2] = 60;

    try
    {
        model.engine->Reset(model.controller);
        FAIL() << "the pass went through";
    }
    catch (const HxLandweaveSDKException& error)
    {
        EXPECT_EQ(1000, error.m_Code);
        EXPECT_EQ("Error while computing model block 'B0 (transitory)'.\nMap is missing.",
                  std::string(error.what()));
        // The task still being computed was waited for before the exception left.
        EXPECT_TRUE(slow.finished);
    }
    EXPECT_EQ(0u, model.log.spans.count("B2.t"));
    EXPECT_FALSE(model.engine->CanUpdate());
    EXPECT_EQ("Computing variables|0|0|", g_Progress.back());

    // The next pass sees only its own results.
    failing.fail = false;
    slow.sleep[2] = 0;
    model.log.spans.clear();
    g_Progress.clear();
    model.engine->Reset(model.controller);
    EXPECT_EQ(9u, model.log.spans.size());
    EXPECT_EQ(11u, g_Progress.size());
    EXPECT_EQ(2, after.t.value);
    EXPECT_TRUE(model.engine->CanUpdate());
}

TEST(HxSimulationEngineMultiThread, AnExceptionFromTheOutputPortSignalsFailsThePass)
{
    MtModel model(2);
    MtBlock& block = model.Add();
    model.Add();
    model.Couple();
    block.GetOutputPort("acc")->m_ValueChanged.connect([](const HxOutputPortBase&)
                                                       { throw std::runtime_error("viewer gone"); });
    try
    {
        model.engine->Step(model.controller);
        FAIL() << "the pass went through";
    }
    catch (const HxLandweaveSDKException& error)
    {
        EXPECT_EQ(1000, error.m_Code);
        EXPECT_EQ("Error while computing model block 'B0 (accumulating)'.\nviewer gone",
                  std::string(error.what()));
    }
    EXPECT_FALSE(model.engine->CanUpdate());
    EXPECT_EQ(time_from_string("2010-01-01 00:00:00"), model.engine->GetSimulationTime());
}

TEST(HxSimulationEngineMultiThread, AFailingNodeOfAChainFailsThePassWhereverItRuns)
{
    // In a chain the transitory nodes become ready one at a time, each alone with nothing in flight
    // (the calling thread computes those); the accumulating ones are ready together and go to the
    // workers. Either way the failure ends the pass with the node's text and the next pass is whole.
    struct Case
    {
        int workers;
        int failingBlock;
        bool inTransitory;
    };
    for (const Case& c :
         {Case{1, 0, true}, Case{4, 3, true}, Case{4, 5, true}, Case{1, 2, false}, Case{4, 4, false}})
    {
        SCOPED_TRACE(std::to_string(c.workers) + " workers, block " + std::to_string(c.failingBlock) +
                     (c.inTransitory ? " transitory" : " accumulating"));
        MtModel model(c.workers);
        for (int i = 0; i < 6; ++i)
            model.Add(i == 0 ? 0 : 1);
        for (int i = 1; i < 6; ++i)
            model.Feed(*model.blocks[i], 0, *model.blocks[i - 1]);
        model.Couple();
        MtBlock& failing = *model.blocks[c.failingBlock];
        if (c.inTransitory)
            failing.fail = true;
        else
            failing.GetOutputPort("acc")->m_ValueChanged.connect(
                [](const HxOutputPortBase&) { throw std::runtime_error("viewer gone"); });
        try
        {
            model.engine->Reset(model.controller);
            FAIL() << "the pass went through";
        }
        catch (const HxLandweaveSDKException& error)
        {
            EXPECT_EQ(1000, error.m_Code);
            const std::string node = "B" + std::to_string(c.failingBlock);
            EXPECT_EQ(c.inTransitory
                          ? "Error while computing model block '" + node + " (transitory)'.\nMap is missing."
                          : "Error while computing model block '" + node + " (accumulating)'.\nviewer gone",
                      std::string(error.what()));
        }
        EXPECT_FALSE(model.engine->CanUpdate());
        EXPECT_EQ("Computing variables|0|0|", g_Progress.back());
        for (int i = c.failingBlock + 1; i < 6; ++i)
            EXPECT_EQ(0u, model.log.spans.count("B" + std::to_string(i) + ".t")) << i;
        if (!c.inTransitory)
            continue;

        failing.fail = false;
        model.log.spans.clear();
        g_Progress.clear();
        model.engine->Reset(model.controller);
        EXPECT_EQ(18u, model.log.spans.size());
        EXPECT_EQ(20u, g_Progress.size());
        EXPECT_EQ(6, model.blocks[5]->t.value);
        EXPECT_TRUE(model.engine->CanUpdate());
    }
}

TEST(HxSimulationEngineMultiThread, WorkersThatFellAsleepBetweenPassesAreWokenForShortNodes)
{
    // Idle workers spin for a moment and then sleep; passes that start after pauses shorter and
    // longer than that moment must each be handed to a worker, whether a spinning one or a woken
    // one, and none may be lost.
    for (int workers : {1, 2, 4})
    {
        SCOPED_TRACE(workers);
        MtModel model(workers);
        // Every node that is not alone goes to a worker, however short it was.
        model.engine->SetInlineLimit(std::chrono::nanoseconds(0));
        // A chain of four and five independent blocks: one ready node at a time and batches.
        for (int i = 0; i < 9; ++i)
            model.Add(i >= 1 && i <= 3 ? 1 : 0);
        for (int i = 1; i <= 3; ++i)
            model.Feed(*model.blocks[i], 0, *model.blocks[i - 1]);
        model.Couple();
        model.engine->Reset(model.controller);
        std::mt19937 random(static_cast<unsigned>(workers));
        for (int pass = 1; pass <= 40; ++pass)
        {
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 400));
            model.log.spans.clear();
            model.engine->Step(model.controller);
            ASSERT_EQ(27u, model.log.spans.size()) << pass;
            EXPECT_EQ(pass, model.blocks[8]->acc.value);
            EXPECT_EQ(4, model.blocks[3]->t.value);
        }
    }
}

TEST(HxSimulationEngineMultiThread, SleepingWorkersJoinInWhenTasksWait)
{
    // Workers that sleep are woken only when tasks wait, but then they must be: independent slow
    // nodes run side by side, in the first pass (nothing measured yet) and once their costs are
    // known, also after a pause in which every worker fell asleep.
    MtModel model(4);
    for (int i = 0; i < 8; ++i)
        model.Add().sleep[2] = 20;
    model.Couple();
    for (int pass = 0; pass < 3; ++pass)
    {
        SCOPED_TRACE(pass);
        if (pass == 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        model.log.spans.clear();
        if (pass == 0)
            model.engine->Reset(model.controller);
        else
            model.engine->Step(model.controller);
        std::vector<std::pair<int, int>> transitory;
        for (const auto& span : model.log.spans)
        {
            if (span.first.back() == 't')
                transitory.push_back(span.second);
        }
        ASSERT_EQ(8u, transitory.size());
        // The most transitory phases running at one tick of the shared clock.
        int most = 0;
        for (const auto& at : transitory)
        {
            const int running =
                static_cast<int>(std::count_if(transitory.begin(), transitory.end(),
                                               [&](const std::pair<int, int>& other) {
                                                   return other.first <= at.first && at.first < other.second;
                                               }));
            most = std::max(most, running);
        }
        EXPECT_GE(most, 2);
    }
}

TEST(HxSimulationEngineMultiThread, NodesMeasuredBelowTheInlineLimitAreComputedByTheCallingThread)
{
    // Three independent blocks, one of them slow in its transitory phase. The first pass measures
    // every node on the workers; from the second on the calling thread computes the short ones
    // while a worker computes the slow one, unless the limit is zero. The computing times are
    // injected: the limit lies below any real computing time, so only the injected times make a
    // node short, and a node delayed on a busy machine cannot cross the limit.
    //
    // Without a short measurement, the calling thread computes only a node that is ready alone
    // while no worker computes one, which depends on when the workers finish: such a node must
    // overlap no other. The three nodes ready together at the start of a pass always go to the
    // workers.
    const std::chrono::nanoseconds limit(1);
    for (const bool inlined : {true, false})
    {
        SCOPED_TRACE(inlined ? "inlined" : "limit zero");
        MtModel model(2);
        model.engine->SetInlineLimit(inlined ? limit : std::chrono::nanoseconds(0));
        model.engine->SetMeasurement(SlowNodes({"B1 (transitory)"}));
        for (int i = 0; i < 3; ++i)
            model.Add();
        model.blocks[1]->sleep[2] = 20;
        model.Couple();
        const std::thread::id caller = std::this_thread::get_id();
        const auto expectOnWorkersUnlessAlone = [&]
        {
            for (const auto& node : model.log.threads)
            {
                if (node.first.back() == 'p')
                {
                    EXPECT_NE(caller, node.second) << node.first;
                    continue;
                }
                if (node.second != caller)
                    continue;
                const std::pair<int, int> span = model.log.spans[node.first];
                for (const auto& other : model.log.spans)
                {
                    if (other.first != node.first)
                    {
                        EXPECT_TRUE(other.second.second < span.first || other.second.first > span.second)
                            << node.first << " computed by the calling thread beside " << other.first;
                    }
                }
            }
        };

        model.engine->Reset(model.controller);
        ASSERT_EQ(9u, model.log.threads.size());
        expectOnWorkersUnlessAlone();

        for (int pass = 1; pass <= 2; ++pass)
        {
            model.log.threads.clear();
            model.log.spans.clear();
            model.engine->Step(model.controller);
            ASSERT_EQ(9u, model.log.threads.size());
            EXPECT_EQ(1, model.blocks[2]->t.value);
            EXPECT_EQ(pass, model.blocks[0]->acc.value);
            if (!inlined)
            {
                expectOnWorkersUnlessAlone();
                continue;
            }
            for (const auto& node : model.log.threads)
            {
                if (node.first == "B1.t")
                    EXPECT_NE(caller, node.second) << node.first;
                else
                    EXPECT_EQ(caller, node.second) << node.first;
            }
        }
    }
}

TEST(HxSimulationEngineMultiThread, ANodeGoesToTheWorkersOnlyAfterTwoLongComputationsInARow)
{
    // One long computation may be a disturbance; two in a row send the node to a worker, and one
    // short one brings it back. Passes: whether B1's transitory phase counts as long (its injected
    // computing time), and whether the calling thread computes it.
    const std::chrono::microseconds limit(20);
    MtModel model(1);
    model.engine->SetInlineLimit(limit);
    bool b1IsLong = false;
    model.engine->SetMeasurement(
        [&b1IsLong, limit](const HxModelBlockScheduler::Node& node, std::chrono::nanoseconds)
        { return b1IsLong && node.GetText() == "B1 (transitory)" ? 2 * limit : limit / 2; });
    for (int i = 0; i < 3; ++i)
        model.Add();
    model.Couple();
    model.engine->Reset(model.controller);
    const std::thread::id caller = std::this_thread::get_id();
    struct Pass
    {
        bool isLong;
        bool here;
    };
    int number = 0;
    for (const Pass& pass :
         {Pass{true, true}, Pass{true, true}, Pass{false, false}, Pass{true, true}, Pass{false, true}})
    {
        SCOPED_TRACE(++number);
        b1IsLong = pass.isLong;
        model.log.threads.clear();
        model.engine->Step(model.controller);
        ASSERT_EQ(1u, model.log.threads.count("B1.t"));
        EXPECT_EQ(pass.here, model.log.threads["B1.t"] == caller);
        // The other blocks' nodes stay on the calling thread throughout.
        EXPECT_EQ(caller, model.log.threads["B0.t"]);
        EXPECT_EQ(caller, model.log.threads["B2.p"]);
    }
}

/// An engine of one worker whose cost estimates can be read.
class CostedEngine : public HxSimulationEngineMultiThread
{
public:
    CostedEngine() : HxSimulationEngineMultiThread(1) {}
    std::int32_t CostOfTimeLines(int block) const { return GetScheduler().GetCost(block); }
};

TEST(HxSimulationEngineMultiThread, BriefNodesTimedTogetherStillShowWhichOneTurnedLong)
{
    // Without a progress receiver the calling thread times nodes far below the inline limit in runs
    // of several nodes. A node of such a run that turns long must still raise its block's cost
    // estimate at once and go to a worker after two long computations, as it does when it is timed
    // alone; an even share of the run's time would hide it among the others.
    auto owned = std::make_unique<CostedEngine>();
    CostedEngine& engine = *owned;
    MtModel model(0, std::move(owned));
    model.controller.m_Progress.SetCallback(nullptr);
    engine.SetInlineLimit(std::chrono::milliseconds(1));
    for (int i = 0; i < 3; ++i)
        model.Add();
    model.Couple();
    model.engine->Reset(model.controller);
    // The first passes time every node alone: on the workers, then on the calling thread.
    for (int pass = 1; pass <= 3; ++pass)
        model.engine->Step(model.controller);
    EXPECT_LT(engine.CostOfTimeLines(1), 5);

    const std::thread::id caller = std::this_thread::get_id();
    model.blocks[1]->sleep[2] = 5;
    for (int pass = 4; pass <= 6; ++pass)
    {
        SCOPED_TRACE(pass);
        model.log.threads.clear();
        model.engine->Step(model.controller);
        EXPECT_EQ(pass, model.blocks[2]->acc.value);
        for (const MtBlock* block : model.blocks)
            EXPECT_EQ(1, block->t.value);
        if (pass == 4)
        {
            EXPECT_GE(engine.CostOfTimeLines(1), 5);
        }
        if (pass == 6)
        {
            EXPECT_NE(caller, model.log.threads["B1.t"]);
        }
    }
}

TEST(HxSimulationEngineMultiThread, AFailureInsideARunOfBriefNodesFailsThePassWithTheNodesText)
{
    for (const bool inTransitory : {true, false})
    {
        SCOPED_TRACE(inTransitory ? "transitory" : "accumulating signal");
        MtModel model(1);
        model.controller.m_Progress.SetCallback(nullptr);
        model.engine->SetInlineLimit(std::chrono::milliseconds(1));
        for (int i = 0; i < 4; ++i)
            model.Add(i == 0 ? 0 : 1);
        for (int i = 1; i < 4; ++i)
            model.Feed(*model.blocks[i], 0, *model.blocks[i - 1]);
        model.Couple();
        model.engine->Reset(model.controller);
        for (int pass = 1; pass <= 3; ++pass)
            model.engine->Step(model.controller);

        MtBlock& failing = *model.blocks[2];
        sigc::connection signal;
        if (inTransitory)
            failing.fail = true;
        else
            signal = failing.GetOutputPort("acc")->m_ValueChanged.connect(
                [](const HxOutputPortBase&) { throw std::runtime_error("viewer gone"); });
        model.log.spans.clear();
        try
        {
            model.engine->Step(model.controller);
            FAIL() << "the pass went through";
        }
        catch (const HxLandweaveSDKException& error)
        {
            EXPECT_EQ(1000, error.m_Code);
            EXPECT_EQ(inTransitory ? "Error while computing model block 'B2 (transitory)'.\nMap is missing."
                                   : "Error while computing model block 'B2 (accumulating)'.\nviewer gone",
                      std::string(error.what()));
        }
        EXPECT_EQ(0u, model.log.spans.count("B3.t"));
        EXPECT_FALSE(model.engine->CanUpdate());
        EXPECT_EQ(0, model.controller.m_Progress.GetCount());
        EXPECT_EQ(time_from_string("2013-01-01 00:00:00"), model.engine->GetSimulationTime());

        failing.fail = false;
        signal.disconnect();
        model.log.spans.clear();
        model.engine->Step(model.controller);
        EXPECT_EQ(12u, model.log.spans.size());
        EXPECT_EQ(4, model.blocks[3]->t.value);
        EXPECT_EQ(time_from_string("2014-01-01 00:00:00"), model.engine->GetSimulationTime());
        EXPECT_TRUE(model.engine->CanUpdate());
    }
}

TEST(HxSimulationEngineMultiThread, AFailureOfTheCallingThreadsOwnNodeWaitsForTheWorkers)
{
    // Once measured, the short transitory phase of B0 runs on the calling thread while a worker
    // computes the slow one of B1; its failure ends the pass only after the worker finished, with
    // the node's text, and leaves nothing to the next pass.
    MtModel model(2);
    model.engine->SetInlineLimit(std::chrono::nanoseconds(1));
    model.engine->SetMeasurement(SlowNodes({"B1 (transitory)"}));
    MtBlock& failing = model.Add();
    MtBlock& slow = model.Add();
    MtBlock& after = model.Add(1);
    model.Feed(after, 0, failing);
    model.Couple();
    slow.sleep[2] = 40;
    model.engine->Reset(model.controller);

    failing.fail = true;
    try
    {
        model.engine->Step(model.controller);
        FAIL() << "the pass went through";
    }
    catch (const HxLandweaveSDKException& error)
    {
        EXPECT_EQ(1000, error.m_Code);
        EXPECT_EQ("Error while computing model block 'B0 (transitory)'.\nMap is missing.",
                  std::string(error.what()));
        EXPECT_TRUE(slow.finished);
    }
    EXPECT_EQ(std::this_thread::get_id(), model.log.threads["B0.t"]);
    EXPECT_FALSE(model.engine->CanUpdate());
    EXPECT_EQ("Computing variables|0|0|", g_Progress.back());

    failing.fail = false;
    model.log.spans.clear();
    g_Progress.clear();
    model.engine->Step(model.controller);
    EXPECT_EQ(9u, model.log.spans.size());
    EXPECT_EQ(11u, g_Progress.size());
    EXPECT_EQ(2, after.t.value);
    EXPECT_TRUE(model.engine->CanUpdate());
}

/// Loses the first ready node of every pass, so that what waits for it never becomes ready.
class LosingEngine : public HxSimulationEngineMultiThread
{
public:
    LosingEngine() : HxSimulationEngineMultiThread(2) {}

protected:
    void Compute(HxModelController& controller, ComputationPhase phase, ptime time) override
    {
        GetScheduler().GetNextReadyNode();
        HxSimulationEngineMultiThread::Compute(controller, phase, time);
    }
};

TEST(HxSimulationEngineMultiThread, APassWithoutReadyNodeAndNothingInFlightIsALogicError)
{
    MtModel model(0, std::make_unique<LosingEngine>());
    model.Add();
    model.Add();
    model.Couple();
    EXPECT_THROW(model.engine->Reset(model.controller), std::logic_error);
    EXPECT_FALSE(model.engine->CanUpdate());
    EXPECT_EQ("Computing variables|0|0|", g_Progress.back());
}

TEST(HxSimulationEngineMultiThread, DestructionJoinsEveryWorker)
{
    // The engines' own count of their workers, which no thread that a library or a sanitizer starts
    // enters: four while the engine lives, none once it went.
    LandweaveLib::Thread::HxLiveThreads& live = HxSimulationEngineMultiThread::LiveWorkers();
    EXPECT_EQ(0u, live.Count());
    {
        LandweaveTest::LingeringThreads lingering(live);
        MtModel model(4);
        model.Add();
        model.Couple();
        model.engine->Reset(model.controller);
        EXPECT_EQ(4u, live.Count());
        model.engine.reset();
        EXPECT_EQ(0u, live.Count());
    }
    // A smallest pool: at least one worker.
    HxSimulationEngineMultiThread none(0);
    EXPECT_EQ(1, none.GetWorkerCount());
}

} // namespace

} // namespace HxSimulationEngineMultiThreadTests
