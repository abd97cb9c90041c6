#include "port/HxInterruptWatcher.h"

#include <cerrno>
#include <csignal>
#include <ctime>

#include <pthread.h>
#include <unistd.h>

namespace LandweaveRun
{
namespace
{
sigset_t WatchedSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    return signals;
}
} // namespace

HxInterruptWatcher::HxInterruptWatcher(std::function<void()> onInterrupt)
    : m_OnInterrupt(std::move(onInterrupt)), m_Stop(false)
{
    const sigset_t signals = WatchedSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    m_Thread = std::thread([this] { Watch(); });
}

HxInterruptWatcher::~HxInterruptWatcher()
{
    m_Stop = true;
    // A signal sent to the watcher's thread alone ends its wait at once; without it the run's end would
    // wait for the rest of the interval. Sent before the watcher waits, it stays pending for that thread.
    pthread_kill(m_Thread.native_handle(), SIGTERM);
    m_Thread.join();
}

void HxInterruptWatcher::Watch()
{
    const sigset_t signals = WatchedSignals();
    // The destructor wakes the watcher with a signal of its own; the interval only bounds a wait whose
    // wake-up was lost.
    const timespec interval{1, 0};
    bool interrupted = false;
    while (!m_Stop)
    {
        const int signal = sigtimedwait(&signals, nullptr, &interval);
        if (signal < 0 || m_Stop)
            continue;
        if (interrupted)
            _exit(130);
        interrupted = true;
        if (m_OnInterrupt)
            m_OnInterrupt();
    }
}

} // namespace LandweaveRun
