#pragma once

#include <boost/function.hpp>
#include <boost/thread/mutex.hpp>
#include <boost/thread/thread.hpp>

#include <memory>

namespace LandweaveLib::Thread
{

/// A first-in-first-out queue of tasks that one worker thread runs one after another. Every task
/// carries an owner pointer (may be null) so that an owner that goes away can remove its waiting
/// tasks with `Clear`.
///
/// Every member may be called from any thread, tasks included, except `Start`, `Stop` and the
/// destructor: called from a task of this queue, `Start` and `Stop` are refused with
/// std::logic_error, and the destructor does not wait for the worker (which then ends after that
/// task). The queue's lock is never held while a task, `init` or `exit` runs.
class HxSingleProcessorQueue
{
public:
    enum ThreadPriority
    {
        EBelowNormal = 0,
        ENormal = 1,
        EAboveNormal = 2
    };

    /// Picks the constructor that starts the worker at once.
    enum StartThreadType
    {
        EStartThread = 0
    };

    /// An empty queue without worker; tasks added now wait for `Start`.
    HxSingleProcessorQueue();
    /// An empty queue whose worker is started at once, as `Start(init, exit)` does.
    HxSingleProcessorQueue(StartThreadType type, boost::function<void()> init = {},
                           boost::function<void()> exit = {});
    HxSingleProcessorQueue(const HxSingleProcessorQueue&) = delete;
    HxSingleProcessorQueue& operator=(const HxSingleProcessorQueue&) = delete;
    /// `Stop(true)`: waiting tasks are dropped, the running one finishes.
    ~HxSingleProcessorQueue();

    /// Starts the worker, which runs `init`, then the tasks, and `exit` when it is stopped (either
    /// may be empty). When `init` throws, the worker ends at once: no task and no `exit` run.
    /// Anything a task or `exit` throws is dropped. Refused with std::logic_error while a worker
    /// exists.
    void Start(boost::function<void()> init = {}, boost::function<void()> exit = {});

    /// Lets the running task finish, stops the worker (which then runs `exit`) and waits for it.
    /// With `clearTasks` the waiting tasks are dropped; otherwise they stay for the next `Start`.
    /// Without a worker it returns at once and drops nothing.
    void Stop(bool clearTasks);

    /// Whether a worker exists (started and not yet stopped).
    bool IsRunning() const;

    /// Gives the worker below-normal, normal or above-normal priority; any other value means normal.
    /// Best effort: raising a priority needs a privilege ordinary users lack. Without a worker
    /// nothing happens; a new worker starts at normal priority.
    void SetPriority(ThreadPriority priority);
    void SetPriority(int priority);

    /// Appends `task` with its owner and wakes the worker.
    void AddTask(boost::function<void()> task, void* owner = nullptr);

    /// Removes the waiting tasks of `owner`, or every waiting task when `owner` is null, and answers
    /// how many. The task that the worker has already taken is neither removed nor waited for.
    unsigned int Clear(void* owner);

private:
    struct Shared;

    bool IsWorkerThread() const;
    static void WorkerLoop(std::shared_ptr<Shared> shared, boost::function<void()> init,
                           boost::function<void()> exit);

    // Serialises Start, Stop and destruction, so that one worker is joined before the next begins.
    boost::mutex m_ControlMutex;
    boost::thread m_Thread;
    // What the worker uses; the worker holds it too, so it outlives a queue destroyed by a task.
    std::shared_ptr<Shared> m_Shared;
};

} // namespace LandweaveLib::Thread
