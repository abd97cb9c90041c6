#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace LandweaveLib::Thread
{
class HxLiveThreads;
} // namespace LandweaveLib::Thread

namespace ParceliaProgram
{

/// Threads that share the parts of one piece of work with the thread that hands it out. The parts
/// are taken in any order and by any thread: a task gives the same result whichever thread runs which
/// part, as long as each part writes only its own results. One thread hands out work at a time.
class Workers
{
public:
    /// `threads` counts the calling thread; 0 takes as many as the processors the process may use
    /// (its affinity mask, bounded by its cgroup's CPU quota), at most `MostThreads`: on one processor
    /// no thread is started and the calling thread runs every part.
    explicit Workers(unsigned threads = 0);
    ~Workers();
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    /// The passes over the cells are bound by the memory more than by the processor: more threads
    /// than this gain nothing on a machine that others share.
    static constexpr unsigned MostThreads = 4;
    /// The least cells that a part of a pass over the cells is worth.
    static constexpr std::size_t LeastCells = 4096;

    /// The threads that run parts, the calling one included.
    unsigned Threads() const { return static_cast<unsigned>(m_Threads.size()) + 1; }
    /// The threads that the pools of this process have started and that have not yet ended; every
    /// pool that went has joined its own.
    static LandweaveLib::Thread::HxLiveThreads& LiveThreads();

    /// Runs `task(part)` for every part from 0 to `parts` - 1 and returns once all have run. An
    /// exception that a part throws is thrown here after every part has ended (the first one when
    /// several do).
    void Run(std::size_t parts, const std::function<void(std::size_t)>& task);

private:
    void Serve();
    /// Takes parts of the current work until none is left.
    void TakeParts();

    std::vector<std::thread> m_Threads;
    std::mutex m_Mutex;
    std::condition_variable m_Start;
    std::condition_variable m_Done;
    const std::function<void(std::size_t)>* m_Task = nullptr;
    std::size_t m_Parts = 0;
    std::size_t m_NextPart = 0;
    std::size_t m_PartsLeft = 0;
    std::size_t m_Generation = 0;
    bool m_Stop = false;
    std::exception_ptr m_Failure;
};

/// Splits `count` items into parts of whole runs of `multiple` items for `workers`, about four parts a
/// thread so that a slow thread holds up little, but none smaller than `least` items (rounded up to
/// whole runs): handing out a part costs waking a thread. One thread gets one part. Part p covers
/// [Begin(p), Begin(p + 1)).
class Parts
{
public:
    Parts(std::size_t count, std::size_t multiple, const Workers& workers, std::size_t least = 0);
    std::size_t Count() const { return m_Count; }
    std::size_t Begin(std::size_t part) const
    {
        return part >= m_Count ? m_Items : std::min(m_Items, part * m_Size);
    }

private:
    std::size_t m_Items;
    std::size_t m_Size;
    std::size_t m_Count;
};

} // namespace ParceliaProgram
