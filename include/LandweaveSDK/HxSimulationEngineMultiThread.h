#pragma once

#include "LandweaveSDK/HxModelBlockScheduler.h"
#include "LandweaveSDK/HxSimulationEngine.h"

#include <boost/date_time/posix_time/ptime.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace LandweaveLib::Thread
{
class HxLiveThreads;
} // namespace LandweaveLib::Thread

/// A simulation engine that computes the nodes of a pass on a pool of worker threads. Update, step,
/// run, reset and resize behave as in `HxSimulationEngine`; only the pass itself differs: ready nodes
/// are handed to the workers as soon as their predecessors are done, the most expensive first, where
/// a node's cost is learned from its measured computing time in earlier passes (milliseconds, see
/// `Task::Execute`). Only nodes that the block order leaves unordered run at the same time.
///
/// Threads: the thread that calls the engine queues tasks, takes results, reports progress, tells the
/// scheduler and emits the signals; the workers only compute nodes, below normal priority. The
/// calling thread computes a ready node itself when handing it over would cost more than it saves:
/// when it is the only ready one while nothing is in flight (the thread would only wait for it), and
/// when one of its last two computations took less than the inline limit (handing it to a worker
/// and taking its result back would cost the thread more than computing it). The scheduler is used
/// by the calling thread alone.
///
/// Measuring: a node is timed around its phase, on whichever thread computes it, except for nodes
/// whose last two computations each took less than a quarter of the inline limit: while no progress
/// receiver is set, the calling thread computes such nodes in runs timed as a whole (reading the
/// clock twice costs more than a trivial phase). A run ends before anything else is computed, handed
/// over or waited for, and once it holds `MaxRun` nodes or their earlier times add up to half the
/// inline limit. A run that took less than the inline limit keeps its time shared out evenly among
/// its nodes; a longer one keeps its whole time for every node of it, as much as any of them may have
/// taken, so that each is timed on its own again next, and adds it to their cost estimates.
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
        /// How long the phase and its output-port signals took; zero when they failed.
        std::chrono::nanoseconds elapsed{0};
        /// Only in the tasks that end the workers.
        bool stop = false;
    };

    /// What the engine and its workers share: the tasks waiting for a worker, the most expensive on
    /// top, and the finished tasks, first in, first out.
    ///
    /// Handing a short node to a worker and back must cost far less than two thread wake-ups, and
    /// every taking of a lock moves its cache line between cores. So the takers spin for a short
    /// while before they sleep (one worker at a time; the others sleep at once), sleeping workers
    /// are woken only when no worker is awake or when tasks have waited longer than a wake-up
    /// costs, and both lists share one lock, which a worker takes once to return its results and
    /// take its next tasks.
    class WorkerPool
    {
    public:
        /// A pool for `workerCount` workers (at least one).
        explicit WorkerPool(int workerCount);

        /// Adds `tasks` and wakes every sleeping worker with `wakeAll`; otherwise one when every
        /// worker sleeps.
        void AddTasks(const std::vector<Task>& tasks, bool wakeAll = false);
        /// Wakes as many sleeping workers as there are waiting tasks beyond the spinning workers.
        void WakeIdle();
        /// Drops every waiting task; answers how many there were.
        std::size_t ClearTasks();
        /// For a worker: appends the tasks of `batch`, computed, to the results and replaces them
        /// with the next tasks to compute, waiting while there is none: the top task and, when it
        /// was measured below a millisecond, a few more such ones (never more than leave each
        /// worker its share). A stop task comes alone.
        void FinishAndTake(std::vector<Task>& batch);

        /// Whether a result is there, without waiting.
        bool HasResult() const { return m_ResultCount.load(std::memory_order_acquire) != 0; }
        /// Spins for at most `limit` until a result is there; answers whether one is.
        bool AwaitResult(std::chrono::microseconds limit);
        /// Takes the oldest result, waiting while there is none.
        Task TakeResult();
        /// Replaces the contents of `results` with every result not yet taken, oldest first,
        /// waiting while there is none.
        void TakeResults(std::vector<Task>& results);
        void ClearResults();

        /// How many workers at most spin for a task at the same time.
        static constexpr int MaxSpinners = 1;
        /// How many short tasks a worker takes at once at most.
        static constexpr std::size_t MaxBatch = 8;

    private:
        /// Waits for `m_Results` to hold a result not yet taken, under `lock`.
        void WaitForResult(std::unique_lock<std::mutex>& lock);

        const std::size_t m_WorkerCount;
        std::mutex m_Mutex;
        std::condition_variable m_TaskWake;
        std::condition_variable m_ResultWake;
        std::vector<Task> m_Heap;
        // Taken from `m_Head` on; emptied whenever the last one is taken, so that a pass whose
        // results are taken as they come never allocates.
        std::vector<Task> m_Results;
        std::size_t m_Head = 0;
        /// Workers spinning for a task and workers asleep (both guarded by the lock).
        int m_Spinners = 0;
        int m_Sleepers = 0;
        // Whether the result taker sleeps (guarded by the lock): only then does a result wake it.
        bool m_TakerSleeping = false;
        // The numbers of waiting tasks and of results not yet taken, written under the lock and read
        // without it while a taker spins; each on a cache line of its own, so that the spinning does
        // not take the lock's line from the thread that holds it.
        alignas(64) std::atomic<std::size_t> m_TaskCount{0};
        alignas(64) std::atomic<std::size_t> m_ResultCount{0};
    };

    /// Starts `workerCount` workers (at least one).
    explicit HxSimulationEngineMultiThread(int workerCount = 1);
    /// Sends every worker a stop task and joins them all before the pool goes.
    ~HxSimulationEngineMultiThread() override;

    int GetWorkerCount() const { return static_cast<int>(m_Workers.size()); }
    /// The workers that the engines of this process have started and that have not yet ended; every
    /// engine that went has joined its own.
    static LandweaveLib::Thread::HxLiveThreads& LiveWorkers();

    /// Nodes of which one of the last two computations took less than `limit` are computed by the
    /// calling thread; zero hands every node to the workers but a lone one with nothing in flight.
    /// Set between passes. Two computations, so that one disturbed by an interrupt or by another program does
    /// not send a short node to a worker, which may first have to be woken.
    void SetInlineLimit(std::chrono::nanoseconds limit) { m_InlineLimit = limit; }
    std::chrono::nanoseconds GetInlineLimit() const { return m_InlineLimit; }
    /// The default inline limit: about what handing a node to a spinning worker and taking its
    /// result back costs the calling thread.
    static constexpr std::chrono::nanoseconds DefaultInlineLimit{2000};
    /// The most nodes the calling thread times as one run.
    static constexpr std::size_t MaxRun = 16;

    /// The computing time kept for a node, from the node and the time measured around its phase (or
    /// its share of a run's time, see the class).
    using Measurement =
        std::function<std::chrono::nanoseconds(const HxModelBlockScheduler::Node&, std::chrono::nanoseconds)>;
    /// Replaces the measured computing times, as the inline limit compares them, by what
    /// `measurement` answers; an empty one restores the measured times. It is called on the calling
    /// thread only. Which thread computes a node then follows from the model alone, whatever the
    /// load of the machine. Set between passes.
    void SetMeasurement(Measurement measurement) { m_Measurement = std::move(measurement); }

    /// What each worker runs: computes tasks and returns them as results until it takes a stop task.
    static void WorkerMain(WorkerPool& pool);

protected:
    /// Runs the prepared pass on the workers (the nodes not worth handing over on the calling
    /// thread, see above). The first failed node ends the pass: tasks not yet
    /// taken are dropped, those being computed are waited for and discarded, the engine is left not
    /// updatable and `HxLandweaveSDKException` code 1000 carries the worker's text. A pass whose
    /// waiting nodes can never become ready raises `std::logic_error`.
    void Compute(HxModelController& controller, ComputationPhase phase,
                 boost::posix_time::ptime time) override;

private:
    /// The last two computing times of a node; negative while not measured.
    struct Elapsed
    {
        std::chrono::nanoseconds last{-1};
        std::chrono::nanoseconds before{-1};
    };

    /// Where the computing times of a node of the scheduler's block `block` are kept in
    /// `m_Elapsed`; -1 for a node outside the scheduler's blocks.
    static std::ptrdiff_t ElapsedIndex(int block, std::int32_t kind);
    std::ptrdiff_t ElapsedIndex(const HxModelBlockScheduler::Node& node) const;
    /// Who computes the node kept at `index`, from its last two computations: a worker, unless one
    /// of them took less than the inline limit; timed in a run when each took less than a quarter
    /// of it.
    enum class Placement
    {
        Worker,
        Here,
        Run
    };
    Placement Place(std::ptrdiff_t index) const;
    /// Keeps `elapsed` as the latest computing time of `node` at `index`, for the next passes.
    void RecordElapsed(const HxModelBlockScheduler::Node& node, std::chrono::nanoseconds elapsed,
                       std::ptrdiff_t index);
    /// Computes `task` on this thread, raising the pass's failure for a failed node; then keeps its
    /// computing time at `index` and reports it to the progress and to the scheduler.
    void ComputeHere(Task& task, std::ptrdiff_t index, LandweaveSDK::HxSimulationProgress& progress);
    /// As `ComputeHere`, for a brief node timed in the current run (started when there is none);
    /// ends the run when it is full.
    void ComputeInRun(const HxModelBlockScheduler::Node& node, std::ptrdiff_t index, boost::posix_time::ptime time,
                      bool reset, LandweaveSDK::HxSimulationProgress& progress);
    /// Reads the clock for the current run, if there is one, and keeps its time for its nodes.
    void EndRun();
    /// Ends the pass for `node` failing in the current exception's handler: the run's nodes keep
    /// their earlier times, and the failure is raised as `ComputeHere` raises it.
    [[noreturn]] void FailInRun(const HxModelBlockScheduler::Node& node,
                                LandweaveSDK::HxSimulationProgress& progress);

    std::unique_ptr<WorkerPool> m_Pool;
    std::vector<std::thread> m_Workers;
    std::chrono::nanoseconds m_InlineLimit = DefaultInlineLimit;
    Measurement m_Measurement;
    // The computing times of each node of the scheduler that they were measured for, three per
    // block in the scheduler's block order (transitory, accumulating, time lines). Used by the
    // calling thread alone.
    std::vector<Elapsed> m_Elapsed;
    const HxModelBlockScheduler* m_ElapsedScheduler = nullptr;
    // The nodes of the current run with where their times are kept, when it started, the sum of
    // their last computing times and the sum at which it ends (half the inline limit).
    struct Run
    {
        std::pair<HxModelBlockScheduler::Node, std::ptrdiff_t> nodes[MaxRun];
        std::size_t count = 0;
        std::chrono::steady_clock::time_point start;
        std::chrono::nanoseconds expected{0};
        std::chrono::nanoseconds budget{0};
    };
    Run m_Run;
    // The lists of a pass, kept from pass to pass so that a pass allocates nothing once they have
    // grown: the tasks for the workers, their results, and the nodes this thread computes itself,
    // each with where its computing time is kept.
    std::vector<Task> m_Tasks;
    std::vector<Task> m_Results;
    struct HereNode
    {
        HxModelBlockScheduler::Node node;
        std::ptrdiff_t index;
        bool inRun;
    };
    std::vector<HereNode> m_Here;
};
