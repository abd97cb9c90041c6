#pragma once

#include <sched.h>

#include <vector>

namespace LandweaveTest
{

/// The processors the calling thread may run on (its affinity mask), lowest first; empty when the
/// system does not tell.
inline std::vector<int> AllowedProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> processors;
    if (::sched_getaffinity(0, sizeof set, &set) == 0)
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &set))
                processors.push_back(cpu);
    return processors;
}

/// Binds the calling thread, and the threads and processes it starts from then on, to `processors`
/// for as long as it lives, then gives the old mask back.
class AffinityScope
{
public:
    explicit AffinityScope(const std::vector<int>& processors)
    {
        m_Saved = ::sched_getaffinity(0, sizeof m_Old, &m_Old) == 0;
        cpu_set_t set;
        CPU_ZERO(&set);
        for (int cpu : processors)
            CPU_SET(cpu, &set);
        m_Set = ::sched_setaffinity(0, sizeof set, &set) == 0;
    }
    ~AffinityScope()
    {
        if (m_Saved)
            ::sched_setaffinity(0, sizeof m_Old, &m_Old);
    }
    AffinityScope(const AffinityScope&) = delete;
    AffinityScope& operator=(const AffinityScope&) = delete;

    /// The binding took effect.
    bool Set() const { return m_Set; }

private:
    cpu_set_t m_Old;
    bool m_Saved = false;
    bool m_Set = false;
};

} // namespace LandweaveTest
