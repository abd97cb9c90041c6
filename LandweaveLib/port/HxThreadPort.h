#pragma once

#include <boost/date_time/posix_time/posix_time_types.hpp>

// What the thread classes need of the operating system: thread ids, per-thread priorities and
// processor times. Linux gives every thread its own nice value and its own id (the "tid"), so a
// priority is a nice value set on that id.
namespace LandweaveLib::Thread::Port
{

/// The calling thread's kernel id.
long CurrentThreadId();

/// The nice value of the process: that of its first thread when the library was loaded.
int ProcessNice();

/// The nice value that stands for a thread priority of the Windows scale (-15 idle … 15 time
/// critical; 0 normal): five nice steps per priority step from the process's own nice value
/// (`ProcessNice`), so that "normal" is the process's value under `nice` too, clamped to the nice
/// range.
int NiceForPriority(int priority);

/// Sets the nice value for `priority` on the thread `tid`; false when the system refuses (raising
/// a priority needs a privilege that ordinary users lack).
bool SetThreadPriority(long tid, int priority);

/// The processor times the running thread `tid` of this process has used so far, in kernel and
/// in user mode; false when they cannot be read.
bool GetRunningThreadTimes(long tid, boost::posix_time::time_duration& kernel,
                           boost::posix_time::time_duration& user);

/// The same for the calling thread; used when a thread ends, after which its times are gone.
bool GetCurrentThreadTimes(boost::posix_time::time_duration& kernel, boost::posix_time::time_duration& user);

} // namespace LandweaveLib::Thread::Port
