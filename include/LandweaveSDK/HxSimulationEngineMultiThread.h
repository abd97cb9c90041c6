#pragma once

#include "LandweaveSDK/HxModelBlockScheduler.h"
#include "LandweaveSDK/HxSimulationEngine.h"

#include <boost/date_time/posix_time/ptime.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

/// A simulation engine that computes the nodes of a pass on a pool of worker threads. Update, step,
/// run, reset and resize behave as in `HxSimulationEngine`; only the pass itself differs: ready nodes
/// are handed to the workers as soon as their predecessors are done, the most expensive first, where
/// a node's cost is learned from its measured computing time in earlier passes (milliseconds, see
/// `Task::Execute`). Only nodes that the block order leaves unordered run at the same time.
///
/// Threads: the thread that calls the engine queues tasks, takes results, reports progress, tells the
/// scheduler and emits the signals; the workers only compute nodes, below normal priority. A node
/// that is the only ready one while nothing is in flight is computed by the calling thread itself,
/// which would otherwise only wait for it. The scheduler is used by the calling thread alone.
class HxSimulationEngineMultiThread : public HxSimulationEngine
{
public:
    /// The record that travels to a worker and back.
    struct Task
    {
        /// Runs the node's phase and its output-port signals, measuring the time they take as the
        /// node's cost in milliseconds (clamped to 32 bits); an exception leaves `error` set to
        /// "Error while computing model block '<node text>'." and, when it carries one, its message on
        /// the next line, and the cost as queued. Never throws.
        void Execute();

        /// Set when the node's phase returned.
        bool done = false;
        HxModelBlockScheduler::Node node;
        boost::posix_time::ptime time;
        ComputationPhase phase = HxModelController::EUpdate;
        /// Empty, or the text of a failure of the phase or of the output-port signals after it.
        std::string error;
        /// Only in the tasks that end the workers.
        bool stop = false;
    };

    /// Tasks waiting for a worker, the most expensive on top.
    ///
    /// Handing a short node to a worker must cost far less than a thread wake-up, so one worker at a
    /// time waits for tasks by spinning for a short while before it sleeps; the others sleep at once.
    class TaskQueue
    {
    public:
        /// Adds `tasks` under one lock and wakes every sleeping worker with `wakeAll`; otherwise
        /// one, unless a spinning worker will take them.
        void Add(const std::vector<Task>& tasks, bool wakeAll = false);
        /// Wakes as many sleeping workers as there are waiting tasks beyond the spinning workers.
        void WakeIdle();
        /// Takes the top task, waiting while there is none.
        Task Take();
        /// Drops every waiting task; answers how many there were.
        std::size_t Clear();

        /// How many workers at most spin for a task at the same time.
        static constexpr int MaxSpinners = 1;

    private:
        Task PopTop();

        std::mutex m_Mutex;
        std::condition_variable m_Wake;
        std::vector<Task> m_Heap;
        /// Workers spinning in `Take` and workers asleep there (both guarded by the lock): a new
        /// task needs no wake-up while a spinner looks.
        int m_Spinners = 0;
        int m_Sleepers = 0;
        // The heap's size, written under the lock and read without it while a taker spins; on a
        // cache line of its own, so that the spinning does not take the lock's line from the
        // thread that holds it.
        alignas(64) std::atomic<std::size_t> m_Count{0};
    };

    /// Finished tasks, first in, first out.
    class ResultQueue
    {
    public:
        /// Appends `task` and wakes one waiter.
        void Add(Task task);
        /// Takes the oldest result, waiting while there is none.
        Task Take();
        /// Spins for at most `limit` until a result is there; answers whether one is.
        bool AwaitBriefly(std::chrono::microseconds limit);
        /// Replaces the contents of `results` with every result not yet taken, oldest first,
        /// waiting while there is none.
        void TakeAll(std::vector<Task>& results);
        void Clear();

    private:
        std::mutex m_Mutex;
        std::condition_variable m_Wake;
        // Taken from `m_Head` on; emptied whenever the last one is taken, so that a pass whose
        // results are taken as they come never allocates.
        std::vector<Task> m_Results;
        std::size_t m_Head = 0;
        // Whether the taker sleeps on `m_Wake` (guarded by the lock): only then does a result wake it.
        bool m_Sleeping = false;
        // The number of results not yet taken, written under the lock and read without it while a
        // taker spins; on a cache line of its own as in `TaskQueue`.
        alignas(64) std::atomic<std::size_t> m_Count{0};
    };

    /// What the engine and its workers share.
    struct WorkerPool
    {
        TaskQueue tasks;
        alignas(64) ResultQueue results;
    };

    /// Starts `workerCount` workers (at least one).
    explicit HxSimulationEngineMultiThread(int workerCount = 1);
    /// Sends every worker a stop task and joins them all before the pool goes.
    ~HxSimulationEngineMultiThread() override;

    int GetWorkerCount() const { return static_cast<int>(m_Workers.size()); }

    /// What each worker runs: computes tasks and returns them as results until it takes a stop task.
    static void WorkerMain(WorkerPool& pool);

protected:
    /// Runs the prepared pass on the workers. The first failed node ends the pass: tasks not yet
    /// taken are dropped, those being computed are waited for and discarded, the engine is left not
    /// updatable and `HxLandweaveSDKException` code 1000 carries the worker's text. A pass whose
    /// waiting nodes can never become ready raises `std::logic_error`.
    void Compute(HxModelController& controller, ComputationPhase phase,
                 boost::posix_time::ptime time) override;

private:
    std::unique_ptr<WorkerPool> m_Pool;
    std::vector<std::thread> m_Workers;
};
