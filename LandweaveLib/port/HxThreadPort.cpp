#include "port/HxThreadPort.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

namespace LandweaveLib::Thread::Port
{

long CurrentThreadId()
{
    return static_cast<long>(gettid());
}

namespace
{
/// The nice value the process was started with, read once as the library is loaded: the
/// priorities of its threads are steps from it, whatever one thread's priority is later.
int ReadProcessNice()
{
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
    return errno == 0 ? nice : 0;
}

const int g_ProcessNice = ReadProcessNice();
} // namespace

int ProcessNice()
{
    return g_ProcessNice;
}

int NiceForPriority(int priority)
{
    return std::clamp(g_ProcessNice - 5 * priority, -20, 19);
}

bool SetThreadPriority(long tid, int priority)
{
    if (tid <= 0)
        return false;
    return setpriority(PRIO_PROCESS, static_cast<id_t>(tid), NiceForPriority(priority)) == 0;
}

bool GetRunningThreadTimes(long tid, boost::posix_time::time_duration& kernel,
                           boost::posix_time::time_duration& user)
{
    // Fields 14 and 15 of the task's stat line are user and system time in clock ticks. The second
    // field is the command name in parentheses and may itself hold spaces: count from the last ')'.
    std::ifstream file("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    if (!std::getline(file, line))
        return false;
    const std::string::size_type close = line.rfind(')');
    if (close == std::string::npos)
        return false;
    std::istringstream fields(line.substr(close + 1));
    std::string field;
    unsigned long long userTicks = 0;
    unsigned long long systemTicks = 0;
    // After the name come the state (field 3) and fields 4 to 13; 14 and 15 follow.
    for (int index = 3; index <= 13; ++index)
        fields >> field;
    fields >> userTicks >> systemTicks;
    if (!fields)
        return false;
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    if (ticksPerSecond <= 0)
        return false;
    const auto toDuration = [ticksPerSecond](unsigned long long ticks) {
        return boost::posix_time::microseconds(static_cast<long long>(ticks * 1000000ULL / ticksPerSecond));
    };
    user = toDuration(userTicks);
    kernel = toDuration(systemTicks);
    return true;
}

bool GetCurrentThreadTimes(boost::posix_time::time_duration& kernel, boost::posix_time::time_duration& user)
{
    rusage usage{};
    if (getrusage(RUSAGE_THREAD, &usage) != 0)
        return false;
    const auto toDuration = [](const timeval& value) {
        return boost::posix_time::seconds(value.tv_sec) + boost::posix_time::microseconds(value.tv_usec);
    };
    user = toDuration(usage.ru_utime);
    kernel = toDuration(usage.ru_stime);
    return true;
}

} // namespace LandweaveLib::Thread::Port
