/*
 * Runs a procedure on a std::thread and keeps its state, exit code, priority and times in a shared
 * object that outlives the run. Create and Main meet in a two-step handshake: Main reports
 * m_Started, then waits for m_Released before it calls the procedure. m_Mutex guards the changing
 * state, and m_Changed announces the start, the release and the end. Exit code and final times are
 * stored together with the end of m_Running.
 */
#include "LandweaveLib/HxThread.h"

#include "port/HxThreadPort.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <chrono>
#include <system_error>

namespace LandweaveLib::Thread
{

bool SetCurrentThreadPriority(int priority)
{
    return Port::SetThreadPriority(Port::CurrentThreadId(), priority);
}

// The handle is reset first, so it is empty after any failure and never keeps an earlier thread.
bool HxThreadObject::Create(HxThreadProcedure procedure, void* param, int priority,
                            std::shared_ptr<HxThreadObject>& handle)
{
    handle.reset();
    if (procedure == nullptr)
        return false;
    std::shared_ptr<HxThreadObject> thread(new HxThreadObject);
    // Taken before the thread starts, so Main blocks at its first lock until the wait below gives
    // up the mutex, and m_Id is set by then. Declared after the pointer, the lock is also released
    // before the object can be destroyed on the failure path.
    std::unique_lock<std::mutex> lock(thread->m_Mutex);
    try
    {
        // The thread gets its own shared_ptr, so the object survives even if the owner drops the
        // handle while the procedure runs.
        thread->m_Thread = std::thread(&HxThreadObject::Main, thread, procedure, param, priority);
    }
    catch (const std::system_error& e)
    {
        OutputDebugText(std::string("Cannot create a thread: ") + e.what());
        return false;
    }
    thread->m_Id = thread->m_Thread.get_id();
    // The thread waits, as one created suspended, until its id and priority are in place and the
    // owner holds the handle.
    thread->m_Changed.wait(lock, [&thread] { return thread->m_Started; });
    // Set before the release, so the procedure can already find the handle in place.
    handle = thread;
    thread->m_Released = true;
    lock.unlock();
    thread->m_Changed.notify_all();
    return true;
}

void HxThreadObject::Main(std::shared_ptr<HxThreadObject> self, HxThreadProcedure procedure, void* param,
                          int priority)
{
    {
        std::lock_guard<std::mutex> lock(self->m_Mutex);
        self->m_Tid = Port::CurrentThreadId();
        self->m_CreationTime = boost::posix_time::microsec_clock::universal_time();
        // m_Priority changes only if the system accepts the priority; a refusal does not stop the
        // thread from running.
        if (priority != THREAD_PRIORITY_NORMAL && Port::SetThreadPriority(self->m_Tid, priority))
            self->m_Priority = priority;
        self->m_Started = true;
    }
    self->m_Changed.notify_all();
    {
        std::unique_lock<std::mutex> lock(self->m_Mutex);
        self->m_Changed.wait(lock, [&self] { return self->m_Released; });
    }

    // Stays 0 if the procedure throws. Both handlers are needed because an exception leaving a
    // thread's function would terminate the program.
    std::uint32_t exitCode = 0;
    try
    {
        exitCode = procedure(param);
    }
    catch (const std::exception& e)
    {
        OutputDebugText(std::string("Exception ended a thread: ") + e.what());
    }
    catch (...)
    {
        OutputDebugText("Unknown exception ended a thread");
    }

    boost::posix_time::time_duration kernel;
    boost::posix_time::time_duration user;
    // The thread must read its own times while it still exists; GetTimes serves these stored
    // values afterwards.
    Port::GetCurrentThreadTimes(kernel, user);
    {
        // One lock covers all results and m_Running, so whoever sees the thread as ended also sees
        // its final exit code and times.
        std::lock_guard<std::mutex> lock(self->m_Mutex);
        self->m_ExitCode = exitCode;
        self->m_ExitTime = boost::posix_time::microsec_clock::universal_time();
        self->m_KernelTime = kernel;
        self->m_UserTime = user;
        self->m_Running = false;
        self->m_Tid = 0;
    }
    self->m_Changed.notify_all();
}

HxThreadObject::~HxThreadObject()
{
    // The thread holds the object until its last statement, so from any other thread the join
    // returns at once; the thread itself may drop the last reference and cannot join itself.
    if (m_Thread.joinable())
    {
        if (m_Thread.get_id() == std::this_thread::get_id())
            m_Thread.detach();
        else
            m_Thread.join();
    }
}

bool HxThreadObject::IsRunning() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Running;
}

// Returns false only on a timeout. The predicate is needed because m_Changed also signals the
// start and the release. The thread must not wait for itself with INFINITE, since m_Running is
// cleared only after its procedure returns.
bool HxThreadObject::Wait(unsigned long milliseconds) const
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    const auto ended = [this] { return !m_Running; };
    if (milliseconds == INFINITE)
    {
        m_Changed.wait(lock, ended);
        return true;
    }
    return m_Changed.wait_for(lock, std::chrono::milliseconds(milliseconds), ended);
}

// Meaningful once Wait has returned true, because the procedure's result is stored only at the
// end.
std::uint32_t HxThreadObject::GetExitCode() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_ExitCode;
}

int HxThreadObject::GetPriority() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Priority;
}

bool HxThreadObject::SetPriority(int priority)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // The kernel id is cleared when the thread ends, so a recycled id is never touched.
    if (!m_Running || !Port::SetThreadPriority(m_Tid, priority))
        return false;
    m_Priority = priority;
    return true;
}

// While the thread runs, kernel and user times come from the system, and a failed query leaves
// creation and exit untouched. The exit time is recorded only when the thread ends, so check
// IsRunning before using it.
bool HxThreadObject::GetTimes(boost::posix_time::ptime& creation, boost::posix_time::ptime& exit,
                              boost::posix_time::time_duration& kernel,
                              boost::posix_time::time_duration& user) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Running && !Port::GetRunningThreadTimes(m_Tid, kernel, user))
        return false;
    if (!m_Running)
    {
        kernel = m_KernelTime;
        user = m_UserTime;
    }
    creation = m_CreationTime;
    exit = m_ExitTime;
    return true;
}

// Takes no lock because m_Id is set in Create before the handle is given out and does not change
// afterwards.
bool HxThreadObject::IsCurrentThread() const
{
    return m_Id == std::this_thread::get_id();
}

} // namespace LandweaveLib::Thread
