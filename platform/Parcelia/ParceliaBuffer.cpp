#include "ParceliaBuffer.h"

#include <cstdint>
#include <limits>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace ParceliaProgram
{

namespace
{

constexpr std::size_t HugePage = std::size_t(2) << 20;

/// Blocks from this size on take whole huge pages: rounding one up to them costs less than the page
/// faults of its small pages. The sanitizers' builds take every block from the heap.
[[maybe_unused]] constexpr std::size_t HugePageBlock = HugePage / 4;

/// The most memory that freed blocks keep for later ones.
constexpr std::size_t MostKept = std::size_t(1) << 30;

/// `bytes` rounded up to whole huge pages; less than `bytes` where that overflows.
std::size_t WholeHugePages(std::size_t bytes)
{
    return (bytes + HugePage - 1) / HugePage * HugePage;
}

/// Blocks of whole huge pages that were given back while a `KeepFreedBuffers` lives, kept mapped for
/// later blocks: their pages are filled already, where fresh memory takes a page fault and the
/// clearing of every page.
class KeptBlocks
{
public:
    /// Memory for `whole` bytes from the smallest kept block that holds them (what it holds besides
    /// is kept), or nullptr.
    void* Take(std::size_t whole)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        auto best = m_Blocks.end();
        for (auto block = m_Blocks.begin(); block != m_Blocks.end(); ++block)
            if (block->second >= whole && (best == m_Blocks.end() || block->second < best->second))
                best = block;
        if (best == m_Blocks.end())
            return nullptr;
        char* memory = best->first;
        if (best->second > whole)
            *best = {memory + whole, best->second - whole};
        else
            m_Blocks.erase(best);
        m_Bytes -= whole;
        return memory;
    }
    /// Keeps the block while a `KeepFreedBuffers` lives, unless that would keep more than `MostKept`;
    /// false when it is not kept.
    bool Keep(void* memory, std::size_t whole) noexcept
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Scopes == 0 || m_Bytes + whole > MostKept)
            return false;
        try
        {
            m_Blocks.emplace_back(static_cast<char*>(memory), whole);
        }
        catch (const std::bad_alloc&)
        {
            return false;
        }
        m_Bytes += whole;
        return true;
    }

    void Open()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        ++m_Scopes;
    }
    /// Ends a `KeepFreedBuffers`; the last one gives the kept blocks back to the system.
    void Close() noexcept
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (--m_Scopes > 0)
            return;
        for (const auto& block : m_Blocks)
            munmap(block.first, block.second);
        m_Blocks.clear();
        m_Bytes = 0;
    }

private:
    std::mutex m_Mutex;
    std::vector<std::pair<char*, std::size_t>> m_Blocks;
    std::size_t m_Bytes = 0;
    int m_Scopes = 0;
};

/// Never destroyed, so that buffers freed while the program ends still find it.
KeptBlocks& Kept()
{
    static KeptBlocks* const kept = new KeptBlocks;
    return *kept;
}

} // namespace

void AdviseHugePages(const void* memory, std::size_t bytes)
{
    if (bytes < 2 * HugePage)
        return;
    const auto pageSize = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto first = reinterpret_cast<std::uintptr_t>(memory);
    const std::uintptr_t begin = (first + pageSize - 1) / pageSize * pageSize;
    const std::uintptr_t end = (first + bytes) / pageSize * pageSize;
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

KeepFreedBuffers::KeepFreedBuffers()
{
    Kept().Open();
}

KeepFreedBuffers::~KeepFreedBuffers()
{
    Kept().Close();
}

namespace
{

/// Whether blocks of `bytes` come from the heap. Under the sanitizers every block does, so that they
/// watch its bounds and its life.
bool FromTheHeap(std::size_t bytes)
{
#if defined(LANDWEAVE_SANITIZE) || defined(LANDWEAVE_SANITIZE_THREAD)
    (void)bytes;
    return true;
#else
    return bytes < HugePageBlock;
#endif
}

} // namespace

void* AllocateBuffer(std::size_t bytes)
{
    if (FromTheHeap(bytes))
        return ::operator new(bytes);
    const std::size_t whole = WholeHugePages(bytes);
    if (whole < bytes || whole > std::numeric_limits<std::size_t>::max() - HugePage)
        throw std::bad_array_new_length();
    if (void* kept = Kept().Take(whole))
        return kept;
    // A huge page more than the block, of which what lies before the first huge-page boundary and
    // after the block is given back. Mapped apart from the heap, the block shares no huge page with
    // other memory, which would fill the whole page on its first touch.
    void* mapped = mmap(nullptr, whole + HugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    const auto first = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t begin = (first + HugePage - 1) / HugePage * HugePage;
    const std::uintptr_t end = begin + whole;
    if (begin > first)
        munmap(mapped, begin - first);
    munmap(reinterpret_cast<void*>(end), first + HugePage - begin);
    madvise(reinterpret_cast<void*>(begin), whole, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(begin);
}

void FreeBuffer(void* memory, std::size_t bytes) noexcept
{
    if (FromTheHeap(bytes))
        ::operator delete(memory);
    else if (const std::size_t whole = WholeHugePages(bytes); !Kept().Keep(memory, whole))
        munmap(memory, whole);
}

} // namespace ParceliaProgram
