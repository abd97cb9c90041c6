#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace LandweaveRun
{

/// Turns Ctrl-C (SIGINT) and SIGTERM into a call of a plain function on a thread of its own, so
/// that the function may take locks, which a signal handler may not.
///
/// The first signal calls `onInterrupt`; a second one ends the process at once with status 130.
/// Construct it on the main thread before any other thread starts: the signals are blocked there
/// and in every thread started later, and only the watcher receives them. The destructor stops the
/// watcher; the signals stay blocked.
class HxInterruptWatcher
{
public:
    explicit HxInterruptWatcher(std::function<void()> onInterrupt);
    ~HxInterruptWatcher();
    HxInterruptWatcher(const HxInterruptWatcher&) = delete;
    HxInterruptWatcher& operator=(const HxInterruptWatcher&) = delete;

private:
    void Watch();

    std::function<void()> m_OnInterrupt;
    std::atomic<bool> m_Stop;
    std::thread m_Thread;
};

} // namespace LandweaveRun
