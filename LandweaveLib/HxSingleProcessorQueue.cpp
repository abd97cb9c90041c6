/*
 * Runs queued tasks one after another on a single worker thread. AddTask puts a task at the back
 * of a list, and WorkerLoop takes tasks from the front and runs them with the mutex free. The
 * queue and its worker share one Shared object, so the worker can outlive the queue. Start and
 * Stop exclude each other through m_ControlMutex, and a task of the queue may call neither on it.
 * Exceptions from tasks are written to the debug output and the worker goes on.
 */
#include "LandweaveLib/HxSingleProcessorQueue.h"

#include "LandweaveLib/HxDebugOutput.h"
#include "LandweaveLib/HxThread.h"
#include "port/HxThreadPort.h"

#include <boost/thread/condition_variable.hpp>
#include <boost/thread/locks.hpp>

#include <deque>
#include <exception>
#include <stdexcept>
#include <string>

namespace LandweaveLib::Thread
{

namespace
{

// The owner is a mere tag: Clear compares it, and nothing here dereferences it.
struct Entry
{
    boost::function<void()> task;
    void* owner;
};

// The queue whose worker the calling thread is, if any.
thread_local const void* t_WorkerOf = nullptr;

void ReportException(const char* what, const char* stage)
{
    OutputDebugText(std::string("HxSingleProcessorQueue: exception in ") + stage + " dropped: " + what);
}

// Keeps exceptions inside the worker, since one that left the thread function would end the
// program. A thread interruption is not a std::exception and ends up in the second handler. The
// result matters only for init.
template <class Function>
bool RunCatching(const Function& function, const char* stage)
{
    try
    {
        function();
        return true;
    }
    catch (const std::exception& e)
    {
        ReportException(e.what(), stage);
    }
    catch (...)
    {
        ReportException("unknown exception", stage);
    }
    return false;
}

int PriorityOf(int priority)
{
    switch (priority)
    {
    case HxSingleProcessorQueue::EBelowNormal: return THREAD_PRIORITY_BELOW_NORMAL;
    case HxSingleProcessorQueue::EAboveNormal: return THREAD_PRIORITY_ABOVE_NORMAL;
    default: return THREAD_PRIORITY_NORMAL;
    }
}

} // namespace

// m_Mutex guards the other members. Both the queue and the worker hold the object through a
// shared_ptr.
struct HxSingleProcessorQueue::Shared
{
    boost::mutex m_Mutex;
    boost::condition_variable m_Condition;
    // Makes the worker leave its loop before it takes another task, even if some are waiting.
    bool m_Stop = false;
    std::deque<Entry> m_Tasks;
    // Tells that Start was called without a Stop since. It stays true if the worker ended early
    // because init failed, so Stop is needed before the next Start.
    bool m_HasWorker = false;
    // The worker's kernel id while its loop runs, 0 before and after.
    long m_WorkerTid = 0;
    // A priority asked for before the worker knew its id.
    bool m_PriorityPending = false;
    int m_PendingPriority = THREAD_PRIORITY_NORMAL;
};

HxSingleProcessorQueue::HxSingleProcessorQueue() : m_Shared(std::make_shared<Shared>()) {}

HxSingleProcessorQueue::HxSingleProcessorQueue(StartThreadType /*type*/, boost::function<void()> init,
                                               boost::function<void()> exit)
    : HxSingleProcessorQueue()
{
    Start(std::move(init), std::move(exit));
}

HxSingleProcessorQueue::~HxSingleProcessorQueue()
{
    if (IsWorkerThread())
    {
        // Destroyed by one of its own tasks: joining would wait for that very task. The worker
        // keeps the shared part alive, drops what waits and ends after the task.
        std::deque<Entry> dropped;
        {
            boost::lock_guard<boost::mutex> lock(m_Shared->m_Mutex);
            // The list is declared outside this block, so the tasks are destroyed after the mutex
            // is released.
            dropped.swap(m_Shared->m_Tasks);
            m_Shared->m_Stop = true;
        }
        m_Shared->m_Condition.notify_one();
        m_Thread.detach();
        OutputDebugText("HxSingleProcessorQueue destroyed by one of its own tasks: "
                        "the worker is not waited for and ends after that task");
        return;
    }
    try
    {
        Stop(true);
    }
    catch (const std::exception& e)
    {
        OutputDebugText(std::string("HxSingleProcessorQueue: stopping the worker failed: ") + e.what());
    }
}

bool HxSingleProcessorQueue::IsWorkerThread() const
{
    // Shared objects of different queues have different addresses, and the worker's own reference
    // keeps this one from being reused while it runs.
    return t_WorkerOf == m_Shared.get();
}

void HxSingleProcessorQueue::Start(boost::function<void()> init, boost::function<void()> exit)
{
    if (IsWorkerThread())
        throw std::logic_error("HxSingleProcessorQueue::Start: called by its own worker");
    boost::lock_guard<boost::mutex> control(m_ControlMutex);
    {
        boost::lock_guard<boost::mutex> lock(m_Shared->m_Mutex);
        if (m_Shared->m_HasWorker)
            throw std::logic_error("HxSingleProcessorQueue::Start: the worker is already running");
        m_Shared->m_HasWorker = true;
        // These two are reset before the thread exists; later, the reset could wipe out what the
        // new worker has stored.
        m_Shared->m_WorkerTid = 0;
        m_Shared->m_PriorityPending = false;
    }
    try
    {
        m_Thread = boost::thread(&HxSingleProcessorQueue::WorkerLoop, m_Shared, std::move(init), std::move(exit));
    }
    catch (...)
    {
        boost::lock_guard<boost::mutex> lock(m_Shared->m_Mutex);
        // Without this, a failed thread creation would make every later Start report a running
        // worker.
        m_Shared->m_HasWorker = false;
        throw;
    }
}

// Waits for the running task to end. With clearTasks false the waiting tasks are neither run nor
// lost: if three are waiting, the worker of the next Start runs these three. Without a worker the
// list is left alone whatever clearTasks says.
void HxSingleProcessorQueue::Stop(bool clearTasks)
{
    if (IsWorkerThread())
    {
        OutputDebugText("HxSingleProcessorQueue::Stop refused: called by a task of the queue it would wait for");
        throw std::logic_error("HxSingleProcessorQueue::Stop: a task cannot stop its own queue");
    }
    boost::lock_guard<boost::mutex> control(m_ControlMutex);
    std::deque<Entry> dropped;
    {
        boost::lock_guard<boost::mutex> lock(m_Shared->m_Mutex);
        if (m_Shared->m_HasWorker)
        {
            if (clearTasks)
                dropped.swap(m_Shared->m_Tasks);
            m_Shared->m_Stop = true;
        }
    }
    // Dropped tasks are destroyed outside the lock: their destructors may use the queue.
    dropped.clear();
    m_Shared->m_Condition.notify_one();
    if (m_Thread.joinable())
    {
        // Joining is an interruption point. An interruption here would throw and leave m_Stop set
        // with the worker not waited for.
        boost::this_thread::disable_interruption keepWaiting;
        m_Thread.join();
    }
    boost::lock_guard<boost::mutex> lock(m_Shared->m_Mutex);
    // Only after the join: a worker that had not yet seen the flag would otherwise go on waiting
    // for tasks and the join would not end.
    m_Shared->m_Stop = false;
    m_Shared->m_HasWorker = false;
}

bool HxSingleProcessorQueue::IsRunning() const
{
    boost::lock_guard<boost::mutex> lock(m_Shared->m_Mutex);
    return m_Shared->m_HasWorker;
}

void HxSingleProcessorQueue::SetPriority(ThreadPriority priority)
{
    SetPriority(static_cast<int>(priority));
}

void HxSingleProcessorQueue::SetPriority(int priority)
{
    boost::lock_guard<boost::mutex> lock(m_Shared->m_Mutex);
    // Without a worker the request is dropped and not kept for the next Start.
    if (!m_Shared->m_HasWorker)
        return;
    if (m_Shared->m_WorkerTid != 0)
    {
        Port::SetThreadPriority(m_Shared->m_WorkerTid, PriorityOf(priority));
        return;
    }
    // The worker has not started its loop yet (or has already left it); it applies this on entry.
    m_Shared->m_PriorityPending = true;
    m_Shared->m_PendingPriority = PriorityOf(priority);
}

void HxSingleProcessorQueue::AddTask(boost::function<void()> task, void* owner)
{
    {
        boost::lock_guard<boost::mutex> lock(m_Shared->m_Mutex);
        m_Shared->m_Tasks.push_back(Entry{std::move(task), owner});
    }
    // Signalled after the mutex is free, so the woken worker need not wait for it. Without a
    // worker the task stays in the list until Start.
    m_Shared->m_Condition.notify_one();
}

// A null owner removes all tasks, whoever owns them. With tasks of owners A, B and A, clearing A
// answers 2 and leaves B's. The running task has already left the list and is not affected. The
// removed tasks are destroyed after the mutex is released.
unsigned int HxSingleProcessorQueue::Clear(void* owner)
{
    std::deque<Entry> removed;
    {
        boost::lock_guard<boost::mutex> lock(m_Shared->m_Mutex);
        std::deque<Entry>& tasks = m_Shared->m_Tasks;
        if (owner == nullptr)
            removed.swap(tasks);
        else
        {
            std::deque<Entry> kept;
            for (Entry& entry : tasks)
                (entry.owner == owner ? removed : kept).push_back(std::move(entry));
            tasks.swap(kept);
        }
    }
    return static_cast<unsigned int>(removed.size());
}

// Works only on its own reference to the shared part and never on the queue object, which one of
// the tasks may destroy.
void HxSingleProcessorQueue::WorkerLoop(std::shared_ptr<Shared> shared, boost::function<void()> init,
                                        boost::function<void()> exit)
{
    t_WorkerOf = shared.get();
    {
        boost::lock_guard<boost::mutex> lock(shared->m_Mutex);
        // The id is published and a pending priority applied under one lock. SetPriority thus
        // either finds the id or leaves a request that is seen here.
        shared->m_WorkerTid = Port::CurrentThreadId();
        if (shared->m_PriorityPending)
            Port::SetThreadPriority(shared->m_WorkerTid, shared->m_PendingPriority);
        shared->m_PriorityPending = false;
    }
    const auto leave = [&shared] {
        boost::lock_guard<boost::mutex> lock(shared->m_Mutex);
        // From here on SetPriority no longer addresses this thread, whose kernel id the system may
        // give to another one.
        shared->m_WorkerTid = 0;
    };

    // After a failed init no task is run and exit is not called.
    if (init && !RunCatching(init, "init"))
    {
        leave();
        return;
    }
    for (;;)
    {
        // Declared outside the locked block, so the task is run and destroyed with the mutex free
        // and may itself call AddTask.
        boost::function<void()> task;
        bool stop = false;
        {
            boost::unique_lock<boost::mutex> lock(shared->m_Mutex);
            // The condition is tested before each wait. Tasks queued before the worker came are
            // not missed, and a wake-up without cause just waits again.
            while (!shared->m_Stop && shared->m_Tasks.empty())
                shared->m_Condition.wait(lock);
            stop = shared->m_Stop;
            if (!stop && !shared->m_Tasks.empty())
            {
                task = std::move(shared->m_Tasks.front().task);
                shared->m_Tasks.pop_front();
            }
        }
        if (stop)
            break;
        if (task)
            RunCatching(task, "task");
    }
    // Runs on the worker thread as well, after the last task and before Stop returns from its
    // join.
    if (exit)
        RunCatching(exit, "exit");
    leave();
}

} // namespace LandweaveLib::Thread
