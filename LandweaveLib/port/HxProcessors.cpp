#include "LandweaveLib/HxProcessors.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <vector>

namespace LandweaveLib
{
namespace
{

/// The processors of the calling thread's affinity mask (threads inherit it from the thread that
/// started them, so this is the process's share); 0 when the system does not tell.
unsigned AffinityProcessors()
{
    // The mask's size is the kernel's, not glibc's 1024: grow the set until the call fits it.
    for (int cpus = CPU_SETSIZE; cpus <= (1 << 20); cpus *= 2)
    {
        cpu_set_t* set = CPU_ALLOC(cpus);
        if (set == nullptr)
            return 0;
        const std::size_t size = CPU_ALLOC_SIZE(cpus);
        CPU_ZERO_S(size, set);
        const int result = ::sched_getaffinity(0, size, set);
        const int count = result == 0 ? CPU_COUNT_S(size, set) : 0;
        const int error = errno;
        CPU_FREE(set);
        if (result == 0)
            return static_cast<unsigned>(count);
        if (error != EINVAL)
            return 0;
    }
    return 0;
}

std::string ReadFirstLine(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line))
        return std::string();
    return line;
}

/// Processors a quota of `quota` microseconds per `period` allows, rounded up; 0 for no quota.
unsigned QuotaProcessors(double quota, double period)
{
    if (!(quota > 0.0) || !(period > 0.0))
        return 0;
    const double processors = std::ceil(quota / period);
    if (processors >= static_cast<double>(std::numeric_limits<unsigned>::max()))
        return 0;
    return std::max(1u, static_cast<unsigned>(processors));
}

/// cpu.max of the unified hierarchy: "<quota> <period>" or "max <period>".
unsigned UnifiedQuota(const std::string& folder)
{
    std::istringstream line(ReadFirstLine(folder + "/cpu.max"));
    std::string quota;
    double period = 0.0;
    if (!(line >> quota >> period) || quota == "max")
        return 0;
    char* end = nullptr;
    const double value = std::strtod(quota.c_str(), &end);
    return *end == '\0' ? QuotaProcessors(value, period) : 0;
}

/// cpu.cfs_quota_us (-1: none) over cpu.cfs_period_us of the older cpu controller.
unsigned ControllerQuota(const std::string& folder)
{
    const std::string quota = ReadFirstLine(folder + "/cpu.cfs_quota_us");
    const std::string period = ReadFirstLine(folder + "/cpu.cfs_period_us");
    if (quota.empty() || period.empty())
        return 0;
    return QuotaProcessors(std::strtod(quota.c_str(), nullptr), std::strtod(period.c_str(), nullptr));
}

/// The tightest quota from `path` (under `mount`) up to `mount` itself. Inside a container the
/// process's cgroup is the mount's root, whatever path it names: folders that do not exist read as
/// no quota and the walk ends at the mount.
template <typename Reader>
unsigned TightestOnTheWayUp(const std::string& mount, std::string path, Reader read)
{
    unsigned tightest = 0;
    for (;;)
    {
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        const std::string folder = path == "/" || path.empty() ? mount : mount + path;
        const unsigned here = read(folder);
        if (here != 0 && (tightest == 0 || here < tightest))
            tightest = here;
        if (path == "/" || path.empty())
            return tightest;
        const std::size_t slash = path.rfind('/');
        path = slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
    }
}

bool NamesCpuController(const std::string& controllers)
{
    std::istringstream names(controllers);
    std::string name;
    while (std::getline(names, name, ','))
        if (name == "cpu")
            return true;
    return false;
}

} // namespace

unsigned CgroupQuotaProcessors(const std::string& root, const std::string& selfCgroup)
{
    unsigned tightest = 0;
    const auto take = [&tightest](unsigned quota) {
        if (quota != 0 && (tightest == 0 || quota < tightest))
            tightest = quota;
    };
    std::istringstream lines(selfCgroup);
    std::string line;
    while (std::getline(lines, line))
    {
        // "<id>:<controllers>:<path>"; the unified hierarchy has id 0 and no controllers.
        const std::size_t first = line.find(':');
        const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos)
            continue;
        const std::string id = line.substr(0, first);
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        if (id == "0" && controllers.empty())
        {
            // Mounted at the root on unified systems, at root/unified on hybrid ones.
            for (const std::string& mount : {root, root + "/unified"})
                take(TightestOnTheWayUp(mount, path, UnifiedQuota));
        }
        else if (NamesCpuController(controllers))
        {
            for (const std::string& mount : {root + "/" + controllers, root + "/cpu", root + "/cpu,cpuacct"})
                take(TightestOnTheWayUp(mount, path, ControllerQuota));
        }
    }
    return tightest;
}

unsigned UsableProcessors()
{
    unsigned processors = AffinityProcessors();
    if (processors == 0)
    {
        const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
        processors = online > 0 ? static_cast<unsigned>(online) : 1u;
    }
    std::ifstream in("/proc/self/cgroup");
    std::stringstream self;
    self << in.rdbuf();
    const unsigned quota = CgroupQuotaProcessors("/sys/fs/cgroup", self.str());
    if (quota != 0 && quota < processors)
        processors = quota;
    return std::max(1u, processors);
}

} // namespace LandweaveLib
