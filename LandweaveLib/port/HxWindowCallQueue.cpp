#include "LandweaveLib/HxWindowCallQueue.h"

#include <iterator>

namespace LandweaveLib
{

HxWindowCallQueue::~HxWindowCallQueue()
{
    DropPending();
}

void HxWindowCallQueue::Add(std::function<void()> call)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Calls.push_back(std::move(call));
    }
    m_Added.notify_all();
}

std::size_t HxWindowCallQueue::RunPending()
{
    std::deque<std::function<void()>> calls;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        calls.swap(m_Calls);
    }
    // Run without the lock: a call may queue further calls.
    std::size_t count = 0;
    while (!calls.empty())
    {
        std::function<void()> call = std::move(calls.front());
        calls.pop_front();
        try
        {
            call();
        }
        catch (...)
        {
            // The calls behind the failed one keep their place for the next run.
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Calls.insert(m_Calls.begin(), std::make_move_iterator(calls.begin()),
                           std::make_move_iterator(calls.end()));
            throw;
        }
        ++count;
    }
    return count;
}

std::size_t HxWindowCallQueue::WaitAndRun(std::chrono::milliseconds timeout)
{
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Added.wait_for(lock, timeout, [this] { return !m_Calls.empty(); });
    }
    return RunPending();
}

std::size_t HxWindowCallQueue::DropPending()
{
    std::deque<std::function<void()>> calls;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        calls.swap(m_Calls);
    }
    // Destroyed outside the lock: destroying a call may release a waiting sender.
    return calls.size();
}

std::size_t HxWindowCallQueue::PendingCount() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Calls.size();
}

} // namespace LandweaveLib
