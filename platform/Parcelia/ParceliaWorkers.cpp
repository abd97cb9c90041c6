/*
 * Keeps a pool of waiting threads and lets the thread that calls Run work alongside them. Run
 * publishes the work under m_Mutex, raises m_Generation to wake the pool, joins in through
 * TakeParts and waits until m_PartsLeft is zero. The lock is released while a task runs.
 */
#include "ParceliaWorkers.h"

#include "LandweaveLib/HxLiveThreads.h"
#include "LandweaveLib/HxProcessors.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace ParceliaProgram
{

namespace
{
LandweaveLib::Thread::HxLiveThreads g_Threads;
} // namespace

Workers::Workers(unsigned threads)
{
    // The lower bound of 1 keeps `threads - 1` from wrapping around.
    if (threads == 0)
        threads = std::clamp(LandweaveLib::UsableProcessors(), 1u, MostThreads);
    // Room first, so that no thread is started that the list could not take.
    m_Threads.reserve(threads - 1);
    // A thread that cannot be started leaves its parts to the others.
    for (unsigned t = 1; t < threads; ++t)
    {
        try
        {
            m_Threads.push_back(g_Threads.Start([this] { Serve(); }));
        }
        catch (const std::system_error&)
        {
            break;
        }
    }
}

Workers::~Workers()
{
    {
        // Setting the flag under the mutex keeps a thread that is about to wait from missing the
        // wake-up.
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Stop = true;
    }
    m_Start.notify_all();
    for (std::thread& thread : m_Threads)
        thread.join();
}

LandweaveLib::Thread::HxLiveThreads& Workers::LiveThreads()
{
    return g_Threads;
}

void Workers::Run(std::size_t parts, const std::function<void(std::size_t)>& task)
{
    if (parts == 0)
        return;
    if (m_Threads.empty() || parts == 1)
    {
        for (std::size_t part = 0; part < parts; ++part)
            task(part);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Task = &task;
        m_Parts = parts;
        m_NextPart = 0;
        m_PartsLeft = parts;
        m_Failure = nullptr;
        ++m_Generation;
    }
    m_Start.notify_all();
    TakeParts();
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Done.wait(lock, [this] { return m_PartsLeft == 0; });
    // A thread that wakes late finds no task and goes back to waiting, instead of using a pointer
    // to a function that may be gone.
    m_Task = nullptr;
    if (m_Failure)
        std::rethrow_exception(std::exchange(m_Failure, nullptr));
}

void Workers::TakeParts()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    while (m_Task != nullptr && m_NextPart < m_Parts)
    {
        const std::size_t part = m_NextPart++;
        const std::function<void(std::size_t)>& task = *m_Task;
        lock.unlock();
        std::exception_ptr failure;
        try
        {
            task(part);
        }
        catch (...)
        {
            // An exception that left a pool thread would end the process, so it is kept for Run to
            // rethrow.
            failure = std::current_exception();
        }
        lock.lock();
        if (failure && !m_Failure)
            m_Failure = failure;
        if (--m_PartsLeft == 0)
            m_Done.notify_all();
    }
}

void Workers::Serve()
{
    std::size_t seen = 0;
    while (true)
    {
        {
            std::unique_lock<std::mutex> lock(m_Mutex);
            // Comparing generations also catches work published before this thread began to wait.
            m_Start.wait(lock, [&] { return m_Stop || m_Generation != seen; });
            if (m_Stop)
                return;
            seen = m_Generation;
        }
        TakeParts();
    }
}

Parts::Parts(std::size_t count, std::size_t multiple, const Workers& workers, std::size_t least)
    : m_Items(count)
{
    // One thread takes the whole pass at once, as a program without threads would.
    const std::size_t wanted = workers.Threads() == 1 ? 1 : std::size_t{4} * workers.Threads();
    const std::size_t runs = (count + multiple - 1) / multiple;
    const std::size_t leastRuns = (least + multiple - 1) / multiple;
    // With 100000 items in runs of 100, four threads and a least of 4096, there are 1000 runs and
    // 16 parts wanted: max(1, 41, 63) gives 63 runs, so parts of 6300 items, 16 in all. `multiple`
    // must not be zero.
    const std::size_t runsPerPart = std::max<std::size_t>({1, leastRuns, (runs + wanted - 1) / wanted});
    m_Size = runsPerPart * multiple;
    m_Count = count == 0 ? 0 : (count + m_Size - 1) / m_Size;
}

} // namespace ParceliaProgram
