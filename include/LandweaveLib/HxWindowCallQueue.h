#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace LandweaveLib
{

/// Calls queued by any thread for one thread to run, in the order queued: the event queue of a host
/// window without a toolkit (tests, headless hosts). The owning thread runs them with `RunPending`
/// or `WaitAndRun`; calls still queued when the queue is destroyed are destroyed unrun.
class HxWindowCallQueue
{
public:
    HxWindowCallQueue() = default;
    HxWindowCallQueue(const HxWindowCallQueue&) = delete;
    HxWindowCallQueue& operator=(const HxWindowCallQueue&) = delete;
    ~HxWindowCallQueue();

    /// Queues `call`; callable from any thread.
    void Add(std::function<void()> call);

    /// Runs the calls queued so far (not those they queue themselves) and answers how many ran.
    std::size_t RunPending();

    /// Waits up to `timeout` for a call to be queued, then runs what is queued; answers how many ran.
    std::size_t WaitAndRun(std::chrono::milliseconds timeout);

    /// Destroys the queued calls unrun and answers how many there were.
    std::size_t DropPending();

    std::size_t PendingCount() const;

private:
    mutable std::mutex m_Mutex;
    std::condition_variable m_Added;
    std::deque<std::function<void()>> m_Calls;
};

} // namespace LandweaveLib
