#include "LandweaveSDK/HxSimulationEngineMultiThread.h"
#include "LandweaveSDK/HxElementaryModelBlock.h"
#include "LandweaveSDK/HxLandweaveSDKException.h"
#include "LandweaveSDK/HxSimulationProgress.h"

#include "LandweaveLib/HxThread.h"

#include <boost/date_time/posix_time/posix_time_io.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <thread>

using boost::posix_time::ptime;

namespace
{
const char* const SourceName = "SimulationEngineMultiThread";

bool LessCostly(const HxSimulationEngineMultiThread::Task& a, const HxSimulationEngineMultiThread::Task& b)
{
    return a.node.m_Cost < b.node.m_Cost;
}

/// Waits a little while for `ready` before the caller blocks: handing a node to a worker and its
/// result back is then a matter of microseconds instead of two thread wake-ups, which matters for
/// models of many short nodes in a row.
template <typename Ready> void SpinBriefly(Ready ready)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(50);
    while (!ready() && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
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
    const auto start = std::chrono::steady_clock::now();
    try
    {
        node.Compute(time, phase == HxModelController::EReset);
        done = true;
        node.m_ModelBlock->FireOutputPortSignals(static_cast<HxVarType>(node.m_Kind));
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
        const std::int64_t milliseconds = elapsed.count() / 1000;
        node.m_Cost = static_cast<std::int32_t>(
            std::min<std::int64_t>(milliseconds, std::numeric_limits<std::int32_t>::max()));
    }
    catch (const std::exception& e)
    {
        error = "Error while computing model block '" + node.GetText() + "'.\n" + e.what();
    }
    catch (...)
    {
        error = "Error while computing model block '" + node.GetText() + "'.";
    }
}

// Queues

void HxSimulationEngineMultiThread::TaskQueue::Add(const std::vector<Task>& tasks)
{
    std::size_t queued = 0;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        for (const Task& task : tasks)
        {
            m_Heap.push_back(task);
            std::push_heap(m_Heap.begin(), m_Heap.end(), LessCostly);
        }
        queued = m_Heap.size();
        m_Count = queued;
    }
    // One task wakes one worker, and none while enough workers spin to take every queued task: a
    // spinner finds its task itself (once its spin ends it checks the heap under the lock before it
    // sleeps). Waking workers that then find nothing would cost a chain of short nodes more than
    // the work itself.
    if (tasks.size() > 1)
        m_Wake.notify_all();
    else if (static_cast<std::size_t>(m_Spinning.load()) < queued)
        m_Wake.notify_one();
}

HxSimulationEngineMultiThread::Task HxSimulationEngineMultiThread::TaskQueue::Take()
{
    ++m_Spinning;
    SpinBriefly([this] { return m_Count.load() != 0; });
    --m_Spinning;
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Wake.wait(lock, [this] { return !m_Heap.empty(); });
    std::pop_heap(m_Heap.begin(), m_Heap.end(), LessCostly);
    Task task = std::move(m_Heap.back());
    m_Heap.pop_back();
    m_Count = m_Heap.size();
    return task;
}

std::size_t HxSimulationEngineMultiThread::TaskQueue::Clear()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    const std::size_t dropped = m_Heap.size();
    m_Heap.clear();
    m_Count = 0;
    return dropped;
}

void HxSimulationEngineMultiThread::ResultQueue::Add(Task task)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Results.push_back(std::move(task));
        m_Count = m_Results.size();
    }
    m_Wake.notify_one();
}

HxSimulationEngineMultiThread::Task HxSimulationEngineMultiThread::ResultQueue::Take()
{
    SpinBriefly([this] { return m_Count.load() != 0; });
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Wake.wait(lock, [this] { return !m_Results.empty(); });
    Task task = std::move(m_Results.front());
    m_Results.pop_front();
    m_Count = m_Results.size();
    return task;
}

void HxSimulationEngineMultiThread::ResultQueue::Clear()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Results.clear();
    m_Count = 0;
}

// Engine

HxSimulationEngineMultiThread::HxSimulationEngineMultiThread(int workerCount) : m_Pool(new WorkerPool)
{
    const int count = std::max(workerCount, 1);
    m_Workers.reserve(static_cast<std::size_t>(count));
    try
    {
        for (int i = 0; i < count; ++i)
            m_Workers.emplace_back(&HxSimulationEngineMultiThread::WorkerMain, std::ref(*m_Pool));
    }
    catch (...)
    {
        // The workers already started must end before the pool goes.
        Task stop;
        stop.stop = true;
        m_Pool->tasks.Add(std::vector<Task>(m_Workers.size(), stop));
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
    m_Pool->tasks.Add(std::vector<Task>(m_Workers.size(), stop));
    for (std::thread& worker : m_Workers)
        worker.join();
}

void HxSimulationEngineMultiThread::WorkerMain(WorkerPool& pool)
{
    // Best effort: the user interface stays responsive when it works, and nothing else changes when
    // it does not.
    LandweaveLib::Thread::SetCurrentThreadPriority(LandweaveLib::Thread::THREAD_PRIORITY_BELOW_NORMAL);
    for (Task task = pool.tasks.Take(); !task.stop; task = pool.tasks.Take())
    {
        task.Execute();
        pool.results.Add(std::move(task));
    }
}

void HxSimulationEngineMultiThread::Compute(HxModelController& controller, ComputationPhase phase, ptime time)
{
    HxModelBlockScheduler& scheduler = GetScheduler();
    LandweaveSDK::HxSimulationProgress& progress = controller.m_Progress;
    // Left over only when a worker outlived an earlier pass, which the failure path prevents; kept
    // as a guard all the same.
    m_Pool->results.Clear();
    progress.Reset("Computing variables", scheduler.GetPassNodeCount(), "for " + TimeText(time));

    std::size_t inFlight = 0;
    // Nothing of this pass may reach the next one: drop what no worker took yet and wait for what
    // the workers are computing.
    const auto drain = [this, &inFlight]
    {
        inFlight -= std::min(inFlight, m_Pool->tasks.Clear());
        for (; inFlight > 0; --inFlight)
            m_Pool->results.Take();
    };
    try
    {
        while (!scheduler.IsPassDone() || inFlight > 0)
        {
            std::vector<Task> tasks;
            bool skipped = false;
            for (const HxModelBlockScheduler::Node& node : scheduler.TakeReadyNodes())
            {
                // Nodes of blocks outside the block list take part in the order but are not computed.
                if (!IsInModelBlocks(node.m_ModelBlock))
                {
                    scheduler.NodeDone(node);
                    skipped = true;
                    continue;
                }
                Task task;
                task.node = node;
                task.time = time;
                task.phase = phase;
                tasks.push_back(task);
            }
            if (!tasks.empty())
            {
                inFlight += tasks.size();
                m_Pool->tasks.Add(tasks);
            }
            if (inFlight == 0)
            {
                if (scheduler.IsPassDone() || skipped)
                    continue;
                // The scheduler rejects every circle of orderings, so a pass always has a ready node.
                progress.Completed();
                SetComputationError();
                throw std::logic_error("No node of the pass is ready.");
            }

            Task result = m_Pool->results.Take();
            --inFlight;
            if (!result.done || !result.error.empty())
            {
                drain();
                progress.Completed();
                SetComputationError();
                throw HxLandweaveSDKException(SourceName, __LINE__, 1000, result.error);
            }
            progress.Next(result.node.GetText());
            scheduler.NodeDone(result.node);
        }
    }
    catch (...)
    {
        // Also when the progress receiver or a signal of this thread throws.
        drain();
        throw;
    }
    FinishPass(controller, phase, time);
}
