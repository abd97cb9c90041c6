/*
 * Exercises the thread wrapper CThreadT and the worker base CThreadImpl with real threads. Plain
 * threads run WaitAtGate, whose promises hold them at a known point, so a test can look at a
 * thread before, during and after its work without guessing at timing. The worker classes instead
 * poll ShouldStop in their Run; a test starts one, waits until Run has begun, and then stops it or
 * lets the destructor do so. Results come back through exit codes, atomics and captured debug
 * lines.
 */
#include "LandweaveLib/HxThread.h"
#include "LandweaveTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <type_traits>

#include <sys/resource.h>
#include <unistd.h>

namespace HxThreadTests
{

using namespace LandweaveLib::Thread;

namespace
{

int OwnNiceValue()
{
    // On Linux the nice value belongs to the single thread, and getpriority accepts a thread id
    // here, so each caller reads its own value and not that of the main thread.
    return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
}

// What a plain thread procedure works on: it reports its nice value and waits for a release.
struct Gate
{
    std::promise<int> started;
    std::promise<void> release;
    // Has to be declared after `release`: members are initialised in declaration order, and this
    // one takes its future from that promise.
    std::shared_future<void> released{release.get_future().share()};
    std::promise<void> finished;
    unsigned int result = 42;
};

unsigned int WaitAtGate(void* param)
{
    Gate& gate = *static_cast<Gate*>(param);
    gate.started.set_value(OwnNiceValue());
    gate.released.wait();
    // Copied to a local because the return comes after `finished` is set, when the gate may no
    // longer be read.
    const unsigned int result = gate.result;
    // The last use of the gate: its owner may be gone once this is set.
    gate.finished.set_value();
    return result;
}

// A worker as the system's workers are written: `Run` polls the stop request.
class PollingWorker : public CThreadImpl<PollingWorker>
{
public:
    // The stop belongs in this destructor, while m_Runs and m_Started still exist. Run uses both,
    // and a base destructor runs only after they are destroyed.
    ~PollingWorker() override { Stop(); }

    unsigned long Run()
    {
        ++m_Runs;
        m_Started.store(true);
        while (!ShouldStop())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // SignalStopDoesNotWait reads this 7 back as the exit code, which shows that Run ended by
        // its own return.
        return 7;
    }

    bool WaitUntilStarted()
    {
        // Gives up after 5000 sleeps of at least 1 ms, so a thread that never starts fails the
        // test after some seconds and does not hang it.
        for (int i = 0; i < 5000 && !m_Started.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return m_Started.load();
    }

    std::atomic<int> m_Runs{0};
    std::atomic<bool> m_Started{false};
};

// Tells the world when its `Run` has returned.
class ReportingWorker : public CThreadImpl<ReportingWorker>
{
public:
    explicit ReportingWorker(std::atomic<bool>& returned) : m_Returned(returned) {}
    ~ReportingWorker() override { Stop(); }
    unsigned long Run()
    {
        m_Started = true;
        while (!ShouldStop())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Widens the gap between seeing the stop request and reporting the return. A destructor
        // that only signalled and did not wait would then leave the flag still false when
        // DestructorStopsAndWaits reads it.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        m_Returned = true;
        return 0;
    }
    bool WaitUntilStarted()
    {
        for (int i = 0; i < 5000 && !m_Started.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return m_Started.load();
    }

private:
    std::atomic<bool>& m_Returned;
    std::atomic<bool> m_Started{false};
};

// A worker whose `Run` is the base's.
class IdleWorker : public CThreadImpl<IdleWorker>
{
};

class ThrowingWorker : public CThreadImpl<ThrowingWorker>
{
public:
    ~ThrowingWorker() override { Stop(); }
    unsigned long Run() { throw std::runtime_error("map not found"); }
};

// Calls its own `Stop` from its thread: refused instead of waiting for itself forever.
class SelfStoppingWorker : public CThreadImpl<SelfStoppingWorker>
{
public:
    ~SelfStoppingWorker() override { Stop(); }
    unsigned long Run()
    {
        // The refusal arrives as a std::logic_error inside Run. Catching it lets the thread go on
        // to return 3, so the test can tell a refused stop from a thread that was ended by it.
        try
        {
            Stop();
        }
        catch (const std::logic_error&)
        {
            m_Refused = true;
        }
        return 3;
    }
    std::atomic<bool> m_Refused{false};
};

} // namespace

// Checked while compiling, so a wrapper or worker that becomes copyable breaks the build before
// any test runs.
static_assert(!std::is_copy_constructible_v<CThreadT<1>> && !std::is_copy_assignable_v<CThreadT<1>>);
static_assert(!std::is_copy_constructible_v<PollingWorker> && !std::is_copy_assignable_v<PollingWorker>);

TEST(CThreadT, WithoutThreadEveryQueryFails)
{
    CThreadT<1> thread;
    // The 5 is a marker: a failed GetExitCode must leave the caller's variable as it was.
    std::uint32_t code = 5;
    boost::posix_time::ptime creation, exit;
    boost::posix_time::time_duration kernel, user;
    EXPECT_EQ(nullptr, static_cast<void*>(thread));
    EXPECT_EQ(0, thread.IsRunning());
    EXPECT_EQ(0, thread.WaitForThread(0));
    EXPECT_EQ(0, thread.GetExitCode(&code));
    EXPECT_EQ(5u, code);
    EXPECT_EQ(THREAD_PRIORITY_ERROR_RETURN, thread.GetPriority());
    EXPECT_EQ(0, thread.SetPriority(THREAD_PRIORITY_BELOW_NORMAL));
    EXPECT_EQ(0, thread.GetThreadTimes(creation, exit, kernel, user));
    EXPECT_FALSE(thread.IsSuspended());
    EXPECT_EQ(1, thread.Release());
}

TEST(CThreadT, CreatedThreadRunsEndsAndKeepsItsExitCode)
{
    Gate gate;
    CThreadT<1> thread;
    ASSERT_EQ(1, thread.Create(&WaitAtGate, &gate));
    EXPECT_NE(nullptr, static_cast<void*>(thread));
    // Waiting for `started` guarantees that the thread is inside its procedure before the running
    // checks below. Created without a priority, it has the nice value of its creator.
    EXPECT_EQ(OwnNiceValue(), gate.started.get_future().get());

    std::uint32_t code = 0;
    EXPECT_EQ(1, thread.IsRunning());
    EXPECT_EQ(1, thread.GetExitCode(&code));
    EXPECT_EQ(STILL_ACTIVE, code);
    // The gate is still shut, so this wait can only run out of time, which is answered with 0.
    EXPECT_EQ(0, thread.WaitForThread(20));
    boost::posix_time::ptime creation, exit;
    boost::posix_time::time_duration kernel, user;
    ASSERT_EQ(1, thread.GetThreadTimes(creation, exit, kernel, user));
    EXPECT_FALSE(creation.is_special());
    // While the thread runs there is no exit time yet; the creation time is already known.
    EXPECT_TRUE(exit.is_not_a_date_time());

    gate.release.set_value();
    EXPECT_EQ(1, thread.WaitForThread());
    EXPECT_EQ(0, thread.IsRunning());
    EXPECT_EQ(1, thread.GetExitCode(&code));
    EXPECT_EQ(42u, code);
    ASSERT_EQ(1, thread.GetThreadTimes(creation, exit, kernel, user));
    // Equal times are allowed, since a short thread may begin and end within one step of the
    // clock.
    EXPECT_LE(creation, exit);
    EXPECT_FALSE(kernel.is_negative());
    EXPECT_FALSE(user.is_negative());
    // An ended thread takes no priority.
    EXPECT_EQ(0, thread.SetPriority(THREAD_PRIORITY_BELOW_NORMAL));
}

TEST(CThreadT, SuspendResumeAndTerminateAreNotOfferedAndLeaveTheThreadAlone)
{
    Gate gate;
    CThreadT<1> thread;
    ASSERT_EQ(1, thread.Create(&WaitAtGate, &gate));
    gate.started.get_future().wait();
    EXPECT_EQ(0, thread.Suspend());
    EXPECT_FALSE(thread.IsSuspended());
    EXPECT_EQ(0, thread.Resume());
    EXPECT_EQ(0, thread.Terminate(9));
    EXPECT_EQ(1, thread.IsRunning());
    gate.release.set_value();
    EXPECT_EQ(1, thread.WaitForThread());
    std::uint32_t code = 0;
    thread.GetExitCode(&code);
    EXPECT_EQ(42u, code);
}

TEST(CThreadT, PriorityIsSetBeforeTheThreadRunsAndIsBestEffortAfterwards)
{
    Gate gate;
    CThreadT<1> thread;
    // The thread reports its nice value as its first act, so the priority must be in force before
    // the procedure begins. Below normal adds 5 and the sum is capped at 19, the highest nice
    // value: 0 gives 5, while 17 gives 19 and not 22.
    ASSERT_EQ(1, thread.Create(&WaitAtGate, &gate, THREAD_PRIORITY_BELOW_NORMAL));
    // Lowering a priority never needs a privilege.
    EXPECT_EQ(OwnNiceValue() + 5 > 19 ? 19 : OwnNiceValue() + 5, gate.started.get_future().get());
    EXPECT_EQ(THREAD_PRIORITY_BELOW_NORMAL, thread.GetPriority());
    EXPECT_EQ(1, thread.SetPriority(THREAD_PRIORITY_LOWEST));
    EXPECT_EQ(THREAD_PRIORITY_LOWEST, thread.GetPriority());

    // Raising one may be refused; then the recorded priority stays as it was.
    const int raised = thread.SetPriority(THREAD_PRIORITY_NORMAL);
    // Whether raising succeeds depends on the rights of the test process, so both outcomes are
    // accepted as long as the recorded priority agrees with the answer.
    EXPECT_EQ(raised ? THREAD_PRIORITY_NORMAL : THREAD_PRIORITY_LOWEST, thread.GetPriority());
    gate.release.set_value();
    thread.WaitForThread();
}

TEST(CThreadT, ClosingOrHandingOnTheHandleDoesNotEndTheThread)
{
    Gate gate;
    HxThreadHandle handle;
    {
        CThreadT<1> first;
        ASSERT_EQ(1, first.Create(&WaitAtGate, &gate));
        // Detach leaves `first` empty, so its destruction at the end of the block has no thread to
        // close.
        handle = first.Detach();
        EXPECT_EQ(nullptr, static_cast<void*>(first));
    }
    CThreadT<1> second;
    second.Attach(handle);
    EXPECT_EQ(1, second.IsRunning());
    EXPECT_EQ(1, second.Release());
    EXPECT_EQ(0, second.IsRunning());
    // Release gave up only the hold of `second`; the handle kept here still reaches the running
    // thread.
    EXPECT_TRUE(handle->IsRunning());
    handle.reset();

    // Nobody holds the thread now; it still runs to its end.
    gate.release.set_value();
    // Also keeps the gate alive long enough: it lives on this stack, and with no handle left,
    // `finished` is the one sign that the thread has done with it.
    EXPECT_EQ(std::future_status::ready, gate.finished.get_future().wait_for(std::chrono::seconds(30)));
}

TEST(CThreadImpl, StartStopAndStartAgain)
{
    PollingWorker worker;
    EXPECT_FALSE(worker.ShouldStop());
    ASSERT_EQ(1, worker.Start());
    ASSERT_TRUE(worker.WaitUntilStarted());
    EXPECT_EQ(1, worker.IsRunning());
    // A second thread on the same object is refused while the first runs.
    EXPECT_EQ(0, worker.Start());

    worker.Stop();
    EXPECT_TRUE(worker.ShouldStop());
    EXPECT_EQ(0, worker.IsRunning());
    EXPECT_EQ(nullptr, static_cast<void*>(worker));
    // A second stop finds no thread and must simply return.
    worker.Stop();

    // The flag is still true from the first run. Without the reset, WaitUntilStarted would return
    // at once and say nothing about the second thread.
    worker.m_Started = false;
    ASSERT_EQ(1, worker.Start());
    EXPECT_FALSE(worker.ShouldStop());
    ASSERT_TRUE(worker.WaitUntilStarted());
    worker.Stop();
    EXPECT_EQ(2, worker.m_Runs.load());
}

TEST(CThreadImpl, SignalStopDoesNotWait)
{
    PollingWorker worker;
    EXPECT_EQ(0, worker.SignalStop());
    ASSERT_EQ(1, worker.Start());
    ASSERT_TRUE(worker.WaitUntilStarted());
    EXPECT_EQ(1, worker.SignalStop());
    EXPECT_TRUE(worker.ShouldStop());
    EXPECT_EQ(1, worker.WaitForThread(10000));
    std::uint32_t code = 0;
    worker.GetExitCode(&code);
    EXPECT_EQ(7u, code);
    // The handle stays until a stop closes it.
    EXPECT_NE(nullptr, static_cast<void*>(worker));
}

TEST(CThreadImpl, TheBaseRunAnswersZero)
{
    IdleWorker worker;
    ASSERT_EQ(1, worker.Start());
    EXPECT_EQ(1, worker.WaitForThread());
    // Starts at 1 so that the expected 0 must have been written by GetExitCode.
    std::uint32_t code = 1;
    worker.GetExitCode(&code);
    EXPECT_EQ(0u, code);
}

TEST(CThreadImpl, ExceptionLeavingRunEndsTheThreadWithZero)
{
    // Set up before the worker starts, so that the line reporting the exception, which comes from
    // another thread, is captured.
    LandweaveTest::DebugOutputCapture debug;
    ThrowingWorker worker;
    ASSERT_EQ(1, worker.Start());
    EXPECT_EQ(1, worker.WaitForThread());
    std::uint32_t code = 1;
    worker.GetExitCode(&code);
    EXPECT_EQ(0u, code);
    const auto lines = debug.Lines();
    ASSERT_EQ(1u, lines.size());
    EXPECT_NE(std::string::npos, lines[0].find("map not found"));
}

TEST(CThreadImpl, StopFromItsOwnThreadIsRefused)
{
    LandweaveTest::DebugOutputCapture debug;
    SelfStoppingWorker worker;
    ASSERT_EQ(1, worker.Start());
    // Bounded, because a Stop that waited for its own thread would never let Run return.
    EXPECT_EQ(1, worker.WaitForThread(10000));
    EXPECT_TRUE(worker.m_Refused.load());
    std::uint32_t code = 0;
    worker.GetExitCode(&code);
    EXPECT_EQ(3u, code);
    EXPECT_EQ(1u, debug.Lines().size());
}

TEST(CThreadImpl, DestructorStopsAndWaits)
{
    std::atomic<bool> returned{false};
    {
        ReportingWorker worker(returned);
        ASSERT_EQ(1, worker.Start());
        ASSERT_TRUE(worker.WaitUntilStarted());
        // Still false because Run cannot return before a stop is requested; the destructor at the
        // end of this block is the first to ask.
        EXPECT_FALSE(returned.load());
    }
    EXPECT_TRUE(returned.load());
}

} // namespace HxThreadTests
