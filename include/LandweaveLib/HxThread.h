#pragma once

#include "LandweaveLib/HxDebugOutput.h"

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace LandweaveLib::Thread
{

// Thread priorities keep the numbers of the Windows scale, so that callers and stored settings
// mean what they always meant. On Linux each step is five nice steps of the thread (see
// `HxThreadObject::SetPriority`).
constexpr int THREAD_PRIORITY_IDLE = -15;
constexpr int THREAD_PRIORITY_LOWEST = -2;
constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
constexpr int THREAD_PRIORITY_HIGHEST = 2;
constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;
/// What `CThreadT::GetPriority` answers without a thread.
constexpr int THREAD_PRIORITY_ERROR_RETURN = 0x7FFFFFFF;

/// A wait without time limit.
constexpr unsigned long INFINITE = 0xFFFFFFFFUL;
/// The exit code reported for a thread that has not ended.
constexpr std::uint32_t STILL_ACTIVE = 259;

/// The function a thread runs; its result becomes the thread's exit code.
using HxThreadProcedure = unsigned int (*)(void* param);

/// Gives the calling thread `priority` (a value of the Windows scale). Best effort: lowering
/// always works, raising needs a privilege; answers whether the system took it.
bool SetCurrentThreadPriority(int priority);

/// One thread started by `Create`, the thing a thread handle names. The handle holders and the
/// thread itself share it, so it lives until the last of them lets go; letting go of every handle
/// does not end the thread. Every member may be called from any thread.
class HxThreadObject
{
public:
    /// Starts `procedure(param)` on a new thread and stores it in `handle`; `priority` is set and
    /// `handle` written before the procedure runs, so the procedure may use its owner's handle.
    /// Answers false, leaving `handle` null, when no thread could be made.
    [[nodiscard]] static bool Create(HxThreadProcedure procedure, void* param, int priority,
                       std::shared_ptr<HxThreadObject>& handle);

    HxThreadObject(const HxThreadObject&) = delete;
    HxThreadObject& operator=(const HxThreadObject&) = delete;
    ~HxThreadObject();

    bool IsRunning() const;
    /// Waits up to `milliseconds` (or without limit for `INFINITE`) for the thread to end; answers
    /// whether it has ended.
    bool Wait(unsigned long milliseconds) const;
    /// The procedure's result, or `STILL_ACTIVE` while it runs.
    std::uint32_t GetExitCode() const;
    /// The priority last given successfully (normal at first).
    int GetPriority() const;
    /// Best effort as `SetCurrentThreadPriority`; false also when the thread has ended.
    bool SetPriority(int priority);
    /// When the thread started and ended (UTC; not-a-date-time while it runs) and the processor
    /// time it used in kernel and user mode.
    bool GetTimes(boost::posix_time::ptime& creation, boost::posix_time::ptime& exit,
                  boost::posix_time::time_duration& kernel, boost::posix_time::time_duration& user) const;
    /// Whether the caller is this thread.
    bool IsCurrentThread() const;

private:
    HxThreadObject() = default;
    static void Main(std::shared_ptr<HxThreadObject> self, HxThreadProcedure procedure, void* param,
                     int priority);

    mutable std::mutex m_Mutex;
    mutable std::condition_variable m_Changed;
    std::thread m_Thread;
    std::thread::id m_Id;
    bool m_Started = false;
    bool m_Released = false;
    bool m_Running = true;
    long m_Tid = 0;
    int m_Priority = THREAD_PRIORITY_NORMAL;
    std::uint32_t m_ExitCode = STILL_ACTIVE;
    boost::posix_time::ptime m_CreationTime;
    boost::posix_time::ptime m_ExitTime;
    boost::posix_time::time_duration m_KernelTime;
    boost::posix_time::time_duration m_UserTime;
};

/// What a thread handle is here: a shared reference to the thread; null when it names none.
using HxThreadHandle = std::shared_ptr<HxThreadObject>;

} // namespace LandweaveLib::Thread

/// Holds one thread handle. With `t_bManaged` 1 the handle is closed when the object goes; closing
/// a handle never ends the thread. Results of type int are 1 for success and 0 for failure.
///
/// Suspending, resuming and terminating another thread have no safe counterpart on Linux (a thread
/// stopped from outside may hold any lock): `Suspend`, `Resume` and `Terminate` do nothing and
/// answer 0. Objects are not copied: a copy would share the thread without anybody owning it.
template <int t_bManaged>
class CThreadT
{
public:
    explicit CThreadT(LandweaveLib::Thread::HxThreadHandle hThread = nullptr)
        : m_hThread(std::move(hThread)), m_bSuspended(false)
    {
    }
    CThreadT(const CThreadT&) = delete;
    CThreadT& operator=(const CThreadT&) = delete;
    virtual ~CThreadT()
    {
        if (t_bManaged)
            Release();
    }

    /// Starts `proc(param)` on a new thread, giving it `priority` before it runs. 0 when no thread
    /// could be made.
    [[nodiscard]] int Create(LandweaveLib::Thread::HxThreadProcedure proc, void* param,
               int priority = LandweaveLib::Thread::THREAD_PRIORITY_NORMAL)
    {
        m_bSuspended = false;
        return LandweaveLib::Thread::HxThreadObject::Create(proc, param, priority, m_hThread) ? 1 : 0;
    }

    void Attach(LandweaveLib::Thread::HxThreadHandle hThread) { m_hThread = std::move(hThread); }
    LandweaveLib::Thread::HxThreadHandle Detach() { return std::move(m_hThread); }
    int Release()
    {
        m_hThread.reset();
        return 1;
    }

    int Suspend() { return 0; }
    int Resume() { return 0; }
    bool IsSuspended() const { return m_bSuspended; }

    /// 1 while the thread has not ended; 0 without a thread.
    int IsRunning() const { return m_hThread && m_hThread->IsRunning() ? 1 : 0; }
    /// 1 when the thread ended within `milliseconds`; 0 without a thread.
    int WaitForThread(unsigned long milliseconds = LandweaveLib::Thread::INFINITE) const
    {
        return m_hThread && m_hThread->Wait(milliseconds) ? 1 : 0;
    }
    int Terminate(std::uint32_t /*exitCode*/ = 0) const { return 0; }
    /// The exit code, `STILL_ACTIVE` while the thread runs.
    int GetExitCode(std::uint32_t* code) const
    {
        if (!m_hThread || code == nullptr)
            return 0;
        *code = m_hThread->GetExitCode();
        return 1;
    }
    int GetPriority() const
    {
        return m_hThread ? m_hThread->GetPriority() : LandweaveLib::Thread::THREAD_PRIORITY_ERROR_RETURN;
    }
    int SetPriority(int priority) const { return m_hThread && m_hThread->SetPriority(priority) ? 1 : 0; }
    int GetThreadTimes(boost::posix_time::ptime& creation, boost::posix_time::ptime& exit,
                       boost::posix_time::time_duration& kernel, boost::posix_time::time_duration& user) const
    {
        return m_hThread && m_hThread->GetTimes(creation, exit, kernel, user) ? 1 : 0;
    }

    /// The handle as an address, null without a thread.
    operator void*() const { return m_hThread.get(); }

protected:
    LandweaveLib::Thread::HxThreadHandle m_hThread;
    bool m_bSuspended;
};

/// A thread owner whose thread runs `T::Run()` on the object, with a cooperative stop request that
/// `Run` polls through `ShouldStop`. A worker class derives from `CThreadImpl<itself>` and hides
/// `Run` with its own.
///
/// The controlling thread calls `Start`, `Stop` and `SignalStop`; the worker reads `ShouldStop`.
/// A worker whose `Run` uses its own members must call `Stop` in its own destructor: by the time
/// this base's destructor stops the thread those members are gone.
template <class T>
class CThreadImpl : public CThreadT<1>
{
public:
    CThreadImpl() : m_bStop(false) {}
    ~CThreadImpl() override
    {
        if (m_hThread && m_hThread->IsCurrentThread())
        {
            // Destroyed by its own thread: waiting would be waiting for ourselves. The thread goes
            // on to the end of its `Run`.
            m_bStop = true;
            LandweaveLib::OutputDebugText("CThreadImpl: thread object destroyed by its own thread; not waited for");
            return;
        }
        StopAndWait();
    }

    /// Starts `ThreadProc(this)` on a new thread after clearing the stop request; 0 when no thread
    /// could be made and while the previous thread is still running.
    [[nodiscard]] virtual int Start()
    {
        if (IsRunning())
            return 0;
        m_bStop = false;
        return Create(&CThreadImpl::ThreadProc, this, LandweaveLib::Thread::THREAD_PRIORITY_NORMAL);
    }

    /// Requests a stop, waits without time limit for the thread to end and closes the handle.
    /// Refused with std::logic_error on the thread itself, which would wait for itself forever.
    virtual void Stop()
    {
        if (m_hThread && m_hThread->IsCurrentThread())
        {
            LandweaveLib::OutputDebugText("CThreadImpl::Stop refused: called by the thread it would wait for");
            throw std::logic_error("CThreadImpl::Stop: a thread cannot wait for its own end");
        }
        StopAndWait();
    }

    /// Requests a stop without waiting; 0 without a thread.
    int SignalStop()
    {
        if (!m_hThread)
            return 0;
        m_bStop = true;
        m_bSuspended = false;
        return 1;
    }

    bool ShouldStop() const { return m_bStop; }

    unsigned long Run() { return 0; }

    /// The thread procedure: `Run()` of the object as a `T`; its result is the exit code. An
    /// exception that leaves `Run` ends the thread with 0 and goes to the debugger output.
    static unsigned int ThreadProc(void* param)
    {
        T* self = static_cast<T*>(static_cast<CThreadImpl*>(param));
        try
        {
            return static_cast<unsigned int>(self->Run());
        }
        catch (const std::exception& e)
        {
            LandweaveLib::OutputDebugText(std::string("CThreadImpl: exception ended the thread: ") + e.what());
        }
        catch (...)
        {
            LandweaveLib::OutputDebugText("CThreadImpl: unknown exception ended the thread");
        }
        return 0;
    }

protected:
    std::atomic<bool> m_bStop;

private:
    void StopAndWait()
    {
        if (!m_hThread)
            return;
        m_bStop = true;
        m_bSuspended = false;
        WaitForThread(LandweaveLib::Thread::INFINITE);
        Release();
    }
};
