/*
 * Measures how much memory the process could still take and how much a folder's file system can
 * still hold, asking the system afresh at each call.
 */
#include "port/HxStorageRoom.h"

#include <fstream>
#include <limits>

#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace LandweaveLib::port
{

namespace
{
// What a limit leaves beside `used` bytes; the largest value when the limit is not set.
uint64_t LimitHeadroom(int resource, uint64_t used)
{
    rlimit limit{};
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return std::numeric_limits<uint64_t>::max();
    const uint64_t bound = static_cast<uint64_t>(limit.rlim_cur);
    // Use above the limit gives 0; the unsigned difference would wrap to a huge value.
    return bound > used ? bound - used : 0;
}
} // namespace

HxMemoryRoom MemoryRoom()
{
    const long pageSize = sysconf(_SC_PAGESIZE);
    const long pages = sysconf(_SC_PHYS_PAGES);
    const uint64_t page = pageSize > 0 ? static_cast<uint64_t>(pageSize) : 4096u;
    // With an unknown page count the machine sets no bound, and only the limits below can lower
    // the result.
    HxMemoryRoom room{pages > 0 ? static_cast<uint64_t>(pages) * page : std::numeric_limits<uint64_t>::max(),
                      HxMemoryRoom::Limit::Machine};
    // The mapped size and the data size in pages: the first and the sixth figure.
    uint64_t mapped = 0;
    uint64_t data = 0;
    {
        // If this cannot be read, both figures stay 0 and the whole limit counts as room.
        std::ifstream statm("/proc/self/statm");
        uint64_t skipped = 0;
        statm >> mapped >> skipped >> skipped >> skipped >> skipped >> data;
    }
    const uint64_t addressSpace = LimitHeadroom(RLIMIT_AS, mapped * page);
    // On a tie the cause found earlier stays.
    if (addressSpace < room.m_Bytes)
        room = {addressSpace, HxMemoryRoom::Limit::AddressSpace};
    const uint64_t dataRoom = LimitHeadroom(RLIMIT_DATA, data * page);
    if (dataRoom < room.m_Bytes)
        room = {dataRoom, HxMemoryRoom::Limit::Data};
    return room;
}

std::optional<uint64_t> FreeRoom(const boost::filesystem::path& folder)
{
    struct statvfs space
    {
    };
    if (::statvfs(folder.empty() ? "." : folder.c_str(), &space) != 0)
        return std::nullopt;
    // The free blocks are counted in units of f_frsize: 1000 of 4096 bytes are 4096000.
    return static_cast<uint64_t>(space.f_bavail) * static_cast<uint64_t>(space.f_frsize);
}

} // namespace LandweaveLib::port
