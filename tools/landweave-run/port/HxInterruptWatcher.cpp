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
    m_Thread.join();
}

void HxInterruptWatcher::Watch()
{
    const sigset_t signals = WatchedSignals();
    // Wakes up now and then to see whether it should end, so that stopping needs no signal of its own.
    const timespec interval{0, 100 * 1000 * 1000};
    bool interrupted = false;
    while (!m_Stop)
    {
        const int signal = sigtimedwait(&signals, nullptr, &interval);
        if (signal < 0)
            continue;
        if (interrupted)
            _exit(130);
        interrupted = true;
        if (m_OnInterrupt)
            m_OnInterrupt();
    }
}

} // namespace LandweaveRun
