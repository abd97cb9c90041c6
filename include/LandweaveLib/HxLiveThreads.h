#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <utility>

namespace LandweaveLib::Thread
{

/// Starts the threads of one kind of pool and counts those that are alive: a thread counts from the
/// moment it is started until its function has returned or thrown. A pool that has joined every
/// thread it started through here has left the count as it found it. Tests read the count to see a
/// pool start and join its threads, where the process's own list of threads also holds those that
/// libraries and sanitizers start. Header only, so that the allocation program uses it without the
/// core library. Every member may be called from any thread.
class HxLiveThreads
{
public:
    HxLiveThreads() = default;
    HxLiveThreads(const HxLiveThreads&) = delete;
    HxLiveThreads& operator=(const HxLiveThreads&) = delete;

    /// Runs `function` on a new thread; throws as `std::thread` does, and then counts nothing.
    template <class Function> std::thread Start(Function function)
    {
        ++m_Live;
        try
        {
            return std::thread(
                [this, function = std::move(function)]() mutable
                {
                    const Leaving leaving{*this};
                    function();
                });
        }
        catch (...)
        {
            --m_Live;
            throw;
        }
    }

    /// The threads started here whose function has not yet ended.
    std::size_t Count() const { return m_Live.load(); }

    /// For tests: from now on a thread that ends waits `linger` before it leaves the count, so that
    /// a pool that goes without waiting for its threads leaves them counted however quickly they
    /// end; a pool that joins them takes that much longer to go. Zero, the default, ends it.
    void SetLinger(std::chrono::milliseconds linger) { m_LingerMs = linger.count(); }

private:
    /// Takes its thread out of the count as the thread's last act, also when its function throws.
    struct Leaving
    {
        HxLiveThreads& threads;
        ~Leaving()
        {
            if (const std::int64_t linger = threads.m_LingerMs.load(); linger > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(linger));
            --threads.m_Live;
        }
    };

    std::atomic<std::size_t> m_Live{0};
    std::atomic<std::int64_t> m_LingerMs{0};
};

} // namespace LandweaveLib::Thread
