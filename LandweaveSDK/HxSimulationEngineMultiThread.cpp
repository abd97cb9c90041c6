#include "LandweaveSDK/HxSimulationEngineMultiThread.h"
#include "LandweaveLib/HxControlCharacters.h"
#include "LandweaveLib/HxFileUtil.h"
#include "LandweaveSDK/HxElementaryModelBlock.h"
#include "LandweaveSDK/HxLandweaveSDKException.h"
#include "LandweaveSDK/HxSimulationProgress.h"

#include "LandweaveLib/HxLiveThreads.h"
#include "LandweaveLib/HxThread.h"

#include <boost/date_time/posix_time/posix_time_io.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iterator>
#include <limits>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

using boost::posix_time::ptime;

namespace
{
const char* const SourceName = "SimulationEngineMultiThread";

bool LessCostly(const HxSimulationEngineMultiThread::Task& a, const HxSimulationEngineMultiThread::Task& b)
{
    return a.node.m_Cost < b.node.m_Cost;
}

/// Tells the core that the caller is spinning, which frees the core's shared resources for the
/// thread being waited for and saves power.
inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
    __asm__ __volatile__("yield");
#endif
}

/// Waits a little while for `ready` before the caller blocks, and answers whether it became true:
/// handing a node to a worker and its result back is then a matter of a cache line moving between
/// cores instead of two thread wake-ups, which matters for models of many short nodes in a row. The
/// core is not given up (no `yield`): on a busy machine that hands it to another program for a
/// whole time slice.
template <typename Ready>
bool SpinBriefly(Ready ready, std::chrono::microseconds limit = std::chrono::microseconds(50))
{
    if (ready())
        return true;
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;)
    {
        for (int i = 0; i < 64; ++i)
        {
            CpuRelax();
            if (ready())
                return true;
        }
        if (std::chrono::steady_clock::now() >= until)
            return ready();
    }
}

/// Locks `mutex`, trying for a short while before blocking: the queues' locks are held for a few
/// instructions only, and a thread that blocks on one costs two system calls (its own and the
/// unlocking thread's wake-up), each dearer than a whole hand-off.
std::unique_lock<std::mutex> LockSoon(std::mutex& mutex)
{
    // Each failed try takes the lock's cache line from its holder, so tries are spaced out.
    for (int i = 0; i < 100; ++i)
    {
        if (mutex.try_lock())
            return std::unique_lock<std::mutex>(mutex, std::adopt_lock);
        for (int k = 0; k < 4; ++k)
            CpuRelax();
    }
    return std::unique_lock<std::mutex>(mutex);
}

/// "Error while computing model block '<node text>'." and, when the exception being handled carries
/// one, its message on the next line. Call only inside a handler.
std::string FailureText(const HxModelBlockScheduler::Node& node)
{
    try
    {
        throw;
    }
    catch (const std::exception& e)
    {
        return "Error while computing model block '" + LandweaveLib::EscapeControlCharacters(node.GetText()) +
               "'.\n" + LandweaveLib::IO::ShownErrorText(e);
    }
    catch (...)
    {
        return "Error while computing model block '" + LandweaveLib::EscapeControlCharacters(node.GetText()) +
               "'.";
    }
}

/// Runs the node's phase and then its output-port signals, setting `done` once the phase returned.
/// An exception leaves `error` set to its `FailureText` and answers false.
bool RunNode(const HxModelBlockScheduler::Node& node, ptime time, bool reset, bool& done, std::string& error)
{
    try
    {
        node.Compute(time, reset);
        done = true;
        node.m_ModelBlock->FireOutputPortSignals(static_cast<HxVarType>(node.m_Kind));
        return true;
    }
    catch (...)
    {
        error = FailureText(node);
    }
    return false;
}

/// The detail of a step reported to no receiver.
const std::string NoText;

/// One step of the pass's progress, with the node's text only for a receiver.
inline void ReportStep(LandweaveSDK::HxSimulationProgress& progress, const HxModelBlockScheduler::Node& node)
{
    if (progress.GetCallback() != nullptr)
        progress.Next(node.GetText());
    else
        progress.Next(NoText);
}

std::string TimeText(ptime time)
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << time;
    return text.str();
}
} // namespace

// Task

void HxSimulationEngineMultiThread::Task::Execute()
{
    elapsed = std::chrono::nanoseconds(0);
    const auto start = std::chrono::steady_clock::now();
    if (!RunNode(node, time, phase == HxModelController::EReset, done, error))
        return;
    elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
    const std::int64_t milliseconds = elapsed.count() / 1000000;
    node.m_Cost = static_cast<std::int32_t>(
        std::min<std::int64_t>(milliseconds, std::numeric_limits<std::int32_t>::max()));
}

// Worker pool

void HxSimulationEngineMultiThread::WorkerPool::AddTasks(const std::vector<Task>& tasks, bool wakeAll)
{
    if (tasks.empty())
        return;
    bool wake = false;
    {
        std::unique_lock<std::mutex> lock = LockSoon(m_Mutex);
        for (const Task& task : tasks)
        {
            m_Heap.push_back(task);
            std::push_heap(m_Heap.begin(), m_Heap.end(), LessCostly);
        }
        m_TaskCount.store(m_Heap.size(), std::memory_order_release);
        // A worker that is awake takes the tasks when it is done (a spinning one looks at the heap
        // under this lock before it sleeps), so a worker is woken only when all sleep; further ones
        // are woken by `WakeIdle` once the tasks have waited longer than a wake-up costs. Waking
        // workers for nodes that the awake ones finish in a moment would cost a model of short
        // nodes more than the work.
        wake = static_cast<std::size_t>(m_Sleepers) == m_WorkerCount;
    }
    if (wakeAll)
        m_TaskWake.notify_all();
    else if (wake)
        m_TaskWake.notify_one();
}

void HxSimulationEngineMultiThread::WorkerPool::WakeIdle()
{
    std::size_t wake = 0;
    {
        std::unique_lock<std::mutex> lock = LockSoon(m_Mutex);
        const std::size_t spinners = static_cast<std::size_t>(m_Spinners);
        if (m_Heap.size() > spinners)
            wake = std::min(m_Heap.size() - spinners, static_cast<std::size_t>(m_Sleepers));
    }
    for (; wake > 0; --wake)
        m_TaskWake.notify_one();
}

std::size_t HxSimulationEngineMultiThread::WorkerPool::ClearTasks()
{
    std::unique_lock<std::mutex> lock = LockSoon(m_Mutex);
    const std::size_t dropped = m_Heap.size();
    m_Heap.clear();
    m_TaskCount.store(0, std::memory_order_release);
    return dropped;
}

HxSimulationEngineMultiThread::WorkerPool::WorkerPool(int workerCount)
    : m_WorkerCount(static_cast<std::size_t>(std::max(workerCount, 1)))
{
}

void HxSimulationEngineMultiThread::WorkerPool::FinishAndTake(std::vector<Task>& batch)
{
    std::unique_lock<std::mutex> lock = LockSoon(m_Mutex);
    if (!batch.empty())
    {
        std::move(batch.begin(), batch.end(), std::back_inserter(m_Results));
        batch.clear();
        m_ResultCount.store(m_Results.size() - m_Head, std::memory_order_release);
        if (m_TakerSleeping)
        {
            lock.unlock();
            m_ResultWake.notify_one();
            lock = LockSoon(m_Mutex);
        }
    }
    for (;;)
    {
        if (!m_Heap.empty())
        {
            // Nodes measured below a millisecond go a few at a time, as many as leave the other
            // workers their share: one taking of the lock then hands over several of them. A
            // stop task always goes alone, so that every worker takes one.
            const bool shortNodes = !m_Heap.front().stop && m_Heap.front().node.m_Cost == 0;
            const std::size_t most =
                shortNodes ? std::min(MaxBatch, (m_Heap.size() + m_WorkerCount - 1) / m_WorkerCount) : 1;
            do
            {
                std::pop_heap(m_Heap.begin(), m_Heap.end(), LessCostly);
                batch.push_back(std::move(m_Heap.back()));
                m_Heap.pop_back();
            } while (batch.size() < most && !m_Heap.empty() && !m_Heap.front().stop &&
                     m_Heap.front().node.m_Cost == 0);
            m_TaskCount.store(m_Heap.size(), std::memory_order_release);
            return;
        }
        // One spinner is enough for a chain of short nodes, which has one task at a time; more would
        // only take cores from the rest of the machine.
        if (m_Spinners < MaxSpinners)
        {
            ++m_Spinners;
            lock.unlock();
            const bool seen = SpinBriefly([this] { return m_TaskCount.load(std::memory_order_acquire) != 0; },
                                          std::chrono::microseconds(250));
            lock = LockSoon(m_Mutex);
            --m_Spinners;
            // Another worker took what this one saw: spin again for the next task.
            if (seen || !m_Heap.empty())
                continue;
        }
        ++m_Sleepers;
        m_TaskWake.wait(lock);
        --m_Sleepers;
    }
}

bool HxSimulationEngineMultiThread::WorkerPool::AwaitResult(std::chrono::microseconds limit)
{
    return SpinBriefly([this] { return m_ResultCount.load(std::memory_order_acquire) != 0; }, limit);
}

void HxSimulationEngineMultiThread::WorkerPool::WaitForResult(std::unique_lock<std::mutex>& lock)
{
    while (m_Head == m_Results.size())
    {
        m_TakerSleeping = true;
        m_ResultWake.wait(lock);
        m_TakerSleeping = false;
    }
}

HxSimulationEngineMultiThread::Task HxSimulationEngineMultiThread::WorkerPool::TakeResult()
{
    AwaitResult(std::chrono::microseconds(50));
    std::unique_lock<std::mutex> lock = LockSoon(m_Mutex);
    WaitForResult(lock);
    Task task = std::move(m_Results[m_Head]);
    if (++m_Head == m_Results.size())
    {
        m_Results.clear();
        m_Head = 0;
    }
    m_ResultCount.store(m_Results.size() - m_Head, std::memory_order_release);
    return task;
}

void HxSimulationEngineMultiThread::WorkerPool::TakeResults(std::vector<Task>& results)
{
    results.clear();
    AwaitResult(std::chrono::microseconds(50));
    std::unique_lock<std::mutex> lock = LockSoon(m_Mutex);
    WaitForResult(lock);
    if (m_Head == 0)
    {
        // The emptied list keeps its storage for the next results.
        results.swap(m_Results);
    }
    else
    {
        std::move(m_Results.begin() + static_cast<std::ptrdiff_t>(m_Head), m_Results.end(),
                  std::back_inserter(results));
        m_Results.clear();
    }
    m_Head = 0;
    m_ResultCount.store(0, std::memory_order_release);
}

void HxSimulationEngineMultiThread::WorkerPool::ClearResults()
{
    std::unique_lock<std::mutex> lock = LockSoon(m_Mutex);
    m_Results.clear();
    m_Head = 0;
    m_ResultCount.store(0, std::memory_order_release);
}

// Engine

namespace
{
LandweaveLib::Thread::HxLiveThreads g_Workers;
} // namespace

HxSimulationEngineMultiThread::HxSimulationEngineMultiThread(int workerCount)
    : m_Pool(new WorkerPool(workerCount))
{
    const int count = std::max(workerCount, 1);
    m_Workers.reserve(static_cast<std::size_t>(count));
    try
    {
        for (int i = 0; i < count; ++i)
            m_Workers.push_back(g_Workers.Start([pool = m_Pool.get()] { WorkerMain(*pool); }));
    }
    catch (...)
    {
        // The workers already started must end before the pool goes.
        Task stop;
        stop.stop = true;
        m_Pool->AddTasks(std::vector<Task>(m_Workers.size(), stop), true);
        for (std::thread& worker : m_Workers)
            worker.join();
        throw;
    }
}

HxSimulationEngineMultiThread::~HxSimulationEngineMultiThread()
{
    // Every worker is joined, however long its last node takes: the pool it uses must not go first.
    Task stop;
    stop.stop = true;
    m_Pool->AddTasks(std::vector<Task>(m_Workers.size(), stop), true);
    for (std::thread& worker : m_Workers)
        worker.join();
}

LandweaveLib::Thread::HxLiveThreads& HxSimulationEngineMultiThread::LiveWorkers()
{
    return g_Workers;
}

void HxSimulationEngineMultiThread::WorkerMain(WorkerPool& pool)
{
    // Best effort: the user interface stays responsive when it works, and nothing else changes when
    // it does not.
    LandweaveLib::Thread::SetCurrentThreadPriority(LandweaveLib::Thread::THREAD_PRIORITY_BELOW_NORMAL);
    std::vector<Task> batch;
    for (;;)
    {
        pool.FinishAndTake(batch);
        for (Task& task : batch)
        {
            if (task.stop)
                return;
            task.Execute();
        }
    }
}

inline std::ptrdiff_t HxSimulationEngineMultiThread::ElapsedIndex(int block, std::int32_t kind)
{
    if (block < 0 || kind < 0 || kind > 2)
        return -1;
    return static_cast<std::ptrdiff_t>(block) * 3 + kind;
}

std::ptrdiff_t HxSimulationEngineMultiThread::ElapsedIndex(const HxModelBlockScheduler::Node& node) const
{
    return ElapsedIndex(GetScheduler().GetModelBlockIndex(node), node.m_Kind);
}

inline HxSimulationEngineMultiThread::Placement HxSimulationEngineMultiThread::Place(std::ptrdiff_t index) const
{
    if (index < 0)
        return Placement::Worker;
    const Elapsed& elapsed = m_Elapsed[static_cast<std::size_t>(index)];
    const auto below = [](std::chrono::nanoseconds time, std::chrono::nanoseconds limit)
    {
        return time.count() >= 0 && time < limit;
    };
    const std::chrono::nanoseconds brief = m_InlineLimit / 4;
    if (below(elapsed.last, brief) && below(elapsed.before, brief))
        return Placement::Run;
    if (below(elapsed.last, m_InlineLimit) || below(elapsed.before, m_InlineLimit))
        return Placement::Here;
    return Placement::Worker;
}

void HxSimulationEngineMultiThread::RecordElapsed(const HxModelBlockScheduler::Node& node,
                                                  std::chrono::nanoseconds elapsed, std::ptrdiff_t index)
{
    if (index < 0)
        return;
    Elapsed& kept = m_Elapsed[static_cast<std::size_t>(index)];
    kept.before = kept.last;
    kept.last = m_Measurement ? m_Measurement(node, elapsed) : elapsed;
}

void HxSimulationEngineMultiThread::ComputeHere(Task& task, std::ptrdiff_t index,
                                                LandweaveSDK::HxSimulationProgress& progress)
{
    task.Execute();
    if (!task.done || !task.error.empty())
    {
        progress.Completed();
        SetComputationError();
        throw HxLandweaveSDKException(SourceName, __LINE__, 1000, task.error);
    }
    RecordElapsed(task.node, task.elapsed, index);
    ReportStep(progress, task.node);
    GetScheduler().NodeDone(task.node);
}

void HxSimulationEngineMultiThread::ComputeInRun(const HxModelBlockScheduler::Node& node, std::ptrdiff_t index,
                                                 ptime time, bool reset,
                                                 LandweaveSDK::HxSimulationProgress& progress)
{
    if (m_Run.count == 0)
    {
        m_Run.start = std::chrono::steady_clock::now();
        m_Run.expected = std::chrono::nanoseconds(0);
    }
    try
    {
        node.Compute(time, reset);
        node.m_ModelBlock->FireOutputPortSignals(static_cast<HxVarType>(node.m_Kind));
    }
    catch (...)
    {
        FailInRun(node, progress);
    }
    std::pair<HxModelBlockScheduler::Node, std::ptrdiff_t>& computed = m_Run.nodes[m_Run.count++];
    computed.first = node;
    computed.second = index;
    // Below a millisecond, as its earlier times say; `EndRun` adds more when the run took longer.
    computed.first.m_Cost = 0;
    m_Run.expected += m_Elapsed[static_cast<std::size_t>(index)].last;
    ReportStep(progress, computed.first);
    GetScheduler().NodeDone(computed.first);
    if (m_Run.count == MaxRun || m_Run.expected >= m_Run.budget)
        EndRun();
}

void HxSimulationEngineMultiThread::FailInRun(const HxModelBlockScheduler::Node& node,
                                              LandweaveSDK::HxSimulationProgress& progress)
{
    const std::string error = FailureText(node);
    m_Run.count = 0;
    progress.Completed();
    SetComputationError();
    throw HxLandweaveSDKException(SourceName, __LINE__, 1000, error);
}

void HxSimulationEngineMultiThread::EndRun()
{
    if (m_Run.count == 0)
        return;
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - m_Run.start);
    // A run below the inline limit shows each of its nodes short, and an even share of its time is
    // what the next runs expect of each; of a longer run it is not known which node took the time.
    const std::chrono::nanoseconds each =
        elapsed < m_InlineLimit ? elapsed / static_cast<std::int64_t>(m_Run.count) : elapsed;
    const std::int32_t cost = static_cast<std::int32_t>(
        std::min<std::int64_t>(elapsed.count() / 1000000, std::numeric_limits<std::int32_t>::max()));
    HxModelBlockScheduler& scheduler = GetScheduler();
    const bool injected = static_cast<bool>(m_Measurement);
    const std::size_t count = m_Run.count;
    m_Run.count = 0;
    for (std::size_t i = 0; i < count; ++i)
    {
        const std::pair<HxModelBlockScheduler::Node, std::ptrdiff_t>& node = m_Run.nodes[i];
        Elapsed& kept = m_Elapsed[static_cast<std::size_t>(node.second)];
        kept.before = kept.last;
        kept.last = injected ? m_Measurement(node.first, each) : each;
        if (cost > 0)
            scheduler.AddCost(node.first, cost);
    }
}

void HxSimulationEngineMultiThread::Compute(HxModelController& controller, ComputationPhase phase, ptime time)
{
    HxModelBlockScheduler& scheduler = GetScheduler();
    LandweaveSDK::HxSimulationProgress& progress = controller.m_Progress;
    // Left over only when a worker outlived an earlier pass, which the failure path prevents; kept
    // as a guard all the same.
    m_Pool->ClearResults();
    // Texts are formed only for a receiver of the progress or for an error; with a receiver, each
    // node's report costs more than timing it alone, so brief nodes are timed in runs only without.
    const bool reporting = progress.GetCallback() != nullptr;
    progress.Reset("Computing variables", scheduler.GetPassNodeCount(),
                   reporting ? "for " + TimeText(time) : std::string());
    // Measurements of an earlier block order say nothing about this one's nodes. (A new scheduler
    // at the address of the old one keeps the old measurements, which then only misjudge which
    // thread computes a node for a pass or two.)
    const std::size_t nodeCount = 3 * scheduler.GetModelBlocks().size();
    if (m_ElapsedScheduler != &scheduler || m_Elapsed.size() != nodeCount)
    {
        m_Elapsed.assign(nodeCount, Elapsed());
        m_ElapsedScheduler = &scheduler;
    }
    m_Run.count = 0;
    m_Run.budget = m_InlineLimit / 2;
    const bool reset = phase == HxModelController::EReset;

    std::size_t inFlight = 0;
    // Nothing of this pass may reach the next one: drop what no worker took yet and wait for what
    // the workers are computing.
    const auto drain = [this, &inFlight]
    {
        inFlight -= std::min(inFlight, m_Pool->ClearTasks());
        for (; inFlight > 0; --inFlight)
            m_Pool->TakeResult();
    };
    try
    {
        std::vector<Task>& tasks = m_Tasks;
        std::vector<Task>& results = m_Results;
        std::vector<HereNode>& here = m_Here;
        Task own;
        own.time = time;
        own.phase = phase;
        const auto computeHere = [&](const HxModelBlockScheduler::Node& node, std::ptrdiff_t index, bool inRun)
        {
            if (inRun)
            {
                ComputeInRun(node, index, time, reset, progress);
                return;
            }
            EndRun();
            own.node = node;
            own.done = false;
            own.error.clear();
            ComputeHere(own, index, progress);
        };
        const auto takeResults = [&]
        {
            EndRun();
            // Every result that has come in is taken at once, in the order the workers finished them.
            m_Pool->TakeResults(results);
            inFlight -= results.size();
            for (const Task& result : results)
            {
                if (!result.done || !result.error.empty())
                {
                    drain();
                    progress.Completed();
                    SetComputationError();
                    throw HxLandweaveSDKException(SourceName, __LINE__, 1000, result.error);
                }
                RecordElapsed(result.node, result.elapsed, ElapsedIndex(result.node));
                ReportStep(progress, result.node);
                scheduler.NodeDone(result.node);
            }
        };
        while (!scheduler.IsPassDone() || inFlight > 0)
        {
            tasks.clear();
            here.clear();
            bool skipped = false;
            std::ptrdiff_t lastIndex = -1;
            for (HxModelBlockScheduler::Node node = scheduler.GetNextReadyNode();
                 node.m_ModelBlock != nullptr; node = scheduler.GetNextReadyNode())
            {
                // Nodes of blocks outside the block list take part in the order but are not computed.
                const int block = ComputedBlockIndex(node);
                if (block < 0)
                {
                    scheduler.NodeDone(node);
                    skipped = true;
                    continue;
                }
                const std::ptrdiff_t index = ElapsedIndex(block, node.m_Kind);
                const Placement placement = Place(index);
                if (placement != Placement::Worker)
                {
                    const bool inRun = placement == Placement::Run && !reporting;
                    // While no worker has anything to do or to return, the node is computed at once,
                    // in the single-threaded engine's order; a worker's next task then waits for it
                    // less than the inline limit.
                    if (tasks.empty() && inFlight == 0)
                        computeHere(node, index, inRun);
                    else
                        here.push_back(HereNode{node, index, inRun});
                    continue;
                }
                tasks.emplace_back();
                Task& task = tasks.back();
                task.node = node;
                task.time = time;
                task.phase = phase;
                lastIndex = index;
            }
            if (here.empty() && tasks.size() == 1 && inFlight == 0)
            {
                // A lone ready node with nothing in flight leaves nothing to run beside it: this
                // thread would only wait for it.
                here.push_back(HereNode{tasks.front().node, lastIndex, false});
                tasks.clear();
            }
            // The workers get theirs first, so that they compute while this thread computes its own.
            if (!tasks.empty())
            {
                EndRun();
                inFlight += tasks.size();
                m_Pool->AddTasks(tasks);
            }
            if (!here.empty())
            {
                for (const HereNode& node : here)
                    computeHere(node.node, node.index, node.inRun);
                // What the workers finished meanwhile is taken without waiting, so that its
                // successors are queued in the next round instead of after a wait.
                if (inFlight > 0 && m_Pool->HasResult())
                    takeResults();
                continue;
            }
            if (inFlight == 0)
            {
                if (scheduler.IsPassDone() || skipped)
                    continue;
                // The scheduler rejects every circle of orderings, so a pass always has a ready node.
                EndRun();
                progress.Completed();
                SetComputationError();
                throw std::logic_error("No node of the pass is ready.");
            }

            // Tasks that the awake workers left waiting longer than a wake-up costs call the sleeping
            // workers.
            EndRun();
            if (!m_Pool->AwaitResult(std::chrono::microseconds(50)))
                m_Pool->WakeIdle();
            takeResults();
        }
        EndRun();
    }
    catch (...)
    {
        // Also when the progress receiver or a signal of this thread throws. The run's nodes keep
        // their earlier times.
        m_Run.count = 0;
        drain();
        throw;
    }
    FinishPass(controller, phase, time);
}
