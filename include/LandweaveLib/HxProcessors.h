#pragma once

#include <string>

namespace LandweaveLib
{

/// How many threads this process may keep busy at once: the processors of its affinity mask (what
/// `taskset` or a batch scheduler's binding gives it), bounded by its cgroup's CPU quota where one is
/// set (a container's limit, a SLURM job's `--cpus-per-task` under a quota), rounded up; never less
/// than one. Every thread pool that sizes itself asks this, not `std::thread::hardware_concurrency()`,
/// which counts the machine's processors whatever share the process was given. Any thread may call it;
/// it reads the system afresh on every call.
unsigned UsableProcessors();

/// The processors that the CPU quota of a cgroup allows, rounded up, or 0 when no quota is set or none
/// can be read. `selfCgroup` is the text of /proc/self/cgroup, `root` the folder under which the cgroup
/// file systems are mounted (/sys/fs/cgroup). Both the unified hierarchy (cpu.max) and the older cpu
/// controller (cpu.cfs_quota_us, cpu.cfs_period_us) are read; the tightest quota on the way from the
/// process's cgroup up to the root holds.
unsigned CgroupQuotaProcessors(const std::string& root, const std::string& selfCgroup);

} // namespace LandweaveLib
