#include "ParceliaBuffer.h"

#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

namespace ParceliaProgram
{

void AdviseHugePages(const void* memory, std::size_t bytes)
{
    constexpr std::size_t HugePage = std::size_t(2) << 20;
    if (bytes < 2 * HugePage)
        return;
    const auto pageSize = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto first = reinterpret_cast<std::uintptr_t>(memory);
    const std::uintptr_t begin = (first + pageSize - 1) / pageSize * pageSize;
    const std::uintptr_t end = (first + bytes) / pageSize * pageSize;
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

} // namespace ParceliaProgram
