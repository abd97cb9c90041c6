#include "LandweaveLib/HxMemoryMappedTemporaryFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace LandweaveLib::MapData
{
boost::filesystem::path g_RasterMapCacheDirectory;
}

namespace LandweaveLib::IO
{

namespace
{
uint32_t SystemPageSize()
{
    const long size = sysconf(_SC_PAGESIZE);
    return size > 0 ? static_cast<uint32_t>(size) : 4096u;
}

std::atomic<uint32_t> g_PageSize{SystemPageSize()};
std::atomic<int> g_ViewFailures{0};
std::atomic<uint64_t> g_MappedViews{0};
// Temporary files alive, so that the page size is never changed under one.
std::atomic<int> g_LiveFiles{0};

// The name counter and the creation of a file under its name, one thread at a time, so that two
// threads never try the same name.
std::mutex& NameMutex()
{
    static std::mutex mutex;
    return mutex;
}
uint16_t g_NameCounter = 0;

// The registry of memory users, with the number of calls that `FreeMemory` is making to each user
// at the moment, so that `Deregister` can wait for them.
struct Registry
{
    std::mutex mutex;
    std::condition_variable idle;
    std::deque<const HxMemoryMappedFileUser*> users;
    std::vector<const HxMemoryMappedFileUser*> calling;
};
Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

// Writes all `bytes` at `offset`, resuming after short writes and interruptions.
bool WriteAll(int file, const char* data, std::size_t bytes, int64_t offset)
{
    while (bytes > 0)
    {
        const ssize_t written = pwrite(file, data, bytes, static_cast<off_t>(offset));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        bytes -= static_cast<std::size_t>(written);
        offset += written;
    }
    return true;
}

// Reads exactly `bytes` at `offset`; false on an error or an early end of the file.
bool ReadAll(int file, char* data, std::size_t bytes, int64_t offset)
{
    while (bytes > 0)
    {
        const ssize_t read = pread(file, data, bytes, static_cast<off_t>(offset));
        if (read < 0 && errno == EINTR)
            continue;
        if (read <= 0)
            return false;
        data += read;
        bytes -= static_cast<std::size_t>(read);
        offset += read;
    }
    return true;
}

// Copies and fills move this many pages per system call; each page is handled alike.
constexpr uint32_t kPagesPerTransfer = 16;
} // namespace

HxMemoryMappedFileUser::~HxMemoryMappedFileUser() = default;

HxMemoryMappedTemporaryFile::HxMemoryMappedTemporaryFile(int64_t size, Blocks blocks)
{
    const int64_t page = GetPageSize();
    Init(size <= 0 ? 0 : (size + page - 1) / page * page, blocks);
}

HxMemoryMappedTemporaryFile::HxMemoryMappedTemporaryFile(const HxMemoryMappedTemporaryFile& other)
{
    Init(other.m_Size, Blocks::WrittenFirst);
    try
    {
        const std::size_t chunk = static_cast<std::size_t>(GetPageSize()) * kPagesPerTransfer;
        std::vector<char> buffer(chunk);
        for (int64_t done = 0; done < m_Size;)
        {
            const std::size_t bytes = static_cast<std::size_t>(std::min<int64_t>(chunk, m_Size - done));
            if (!ReadAll(other.m_File, buffer.data(), bytes, done))
                throw std::runtime_error("Cannot read from temporary file.");
            if (!WriteAll(m_File, buffer.data(), bytes, done))
                throw std::runtime_error("Cannot write to temporary file.");
            done += static_cast<int64_t>(bytes);
        }
    }
    catch (...)
    {
        Close();
        throw;
    }
}

HxMemoryMappedTemporaryFile& HxMemoryMappedTemporaryFile::operator=(const HxMemoryMappedTemporaryFile& other)
{
    if (this != &other)
    {
        HxMemoryMappedTemporaryFile copy(other);
        swap(copy);
    }
    return *this;
}

HxMemoryMappedTemporaryFile::~HxMemoryMappedTemporaryFile()
{
    Close();
}

void HxMemoryMappedTemporaryFile::Close() noexcept
{
    if (m_File < 0)
        return;
    for (const auto& view : m_Views)
        munmap(view.first, view.second);
    m_Views.clear();
    close(m_File);
    m_File = -1;
    --g_LiveFiles;
}

void HxMemoryMappedTemporaryFile::swap(HxMemoryMappedTemporaryFile& other) noexcept
{
    std::swap(m_File, other.m_File);
    std::swap(m_Size, other.m_Size);
    m_Views.swap(other.m_Views);
}

void HxMemoryMappedTemporaryFile::Init(int64_t size, Blocks blocks)
{
    {
        std::lock_guard<std::mutex> lock(NameMutex());
        for (int attempt = 0; attempt < 1000 && m_File < 0; ++attempt)
        {
            char name[16];
            std::snprintf(name, sizeof name, "Hx%04x.tmp", static_cast<unsigned>(g_NameCounter++));
            const boost::filesystem::path path = MapData::g_RasterMapCacheDirectory / name;
            const int file = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (file < 0)
                continue;
            // Known only through its handle from now on; the system deletes it when the handle is
            // closed and the last view unmapped, also when the process ends without cleaning up.
            if (unlink(path.c_str()) != 0)
            {
                close(file);
                continue;
            }
            m_File = file;
        }
    }
    if (m_File < 0)
        throw std::runtime_error("Cannot create temporary file.");
    ++g_LiveFiles;

    // Reserving the blocks now makes a full disk an error here; a sparse file would fault (SIGBUS)
    // at a later write through a view instead. A file whose every page is written before any view
    // needs no reservation: the writes claim the room and fail on a full disk. Blocks reserved at
    // creation are given to the file on the disk at once, and releasing them makes closing a file
    // of a few megabytes cost milliseconds; written pages that never reach the disk cost nothing.
    if (size > 0 &&
        (ftruncate(m_File, static_cast<off_t>(size)) != 0 ||
         (blocks == Blocks::Reserved && posix_fallocate(m_File, 0, static_cast<off_t>(size)) != 0)))
    {
        Close();
        throw std::runtime_error("Cannot resize temporary file.");
    }
    // An empty file cannot be mapped.
    if (size <= 0)
    {
        Close();
        throw std::runtime_error("Cannot create memory mapped file mapping.");
    }
    m_Size = size;
}

void HxMemoryMappedTemporaryFile::Fill(const void* pattern, uint32_t length)
{
    const uint32_t page = GetPageSize();
    const auto* bytes = static_cast<const unsigned char*>(pattern);
    std::vector<char> buffer(static_cast<std::size_t>(page) * kPagesPerTransfer);
    for (std::size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = static_cast<char>(bytes[(i % page) % length]);
    for (int64_t done = 0; done < m_Size;)
    {
        const std::size_t chunk = static_cast<std::size_t>(std::min<int64_t>(buffer.size(), m_Size - done));
        if (!WriteAll(m_File, buffer.data(), chunk, done))
            throw std::runtime_error("Cannot write to temporary file.");
        done += static_cast<int64_t>(chunk);
    }
}

void HxMemoryMappedTemporaryFile::Write(int64_t offset, const void* data, std::size_t bytes)
{
    if (offset < 0 || offset > m_Size || static_cast<uint64_t>(m_Size - offset) < bytes ||
        !WriteAll(m_File, static_cast<const char*>(data), bytes, offset))
        throw std::runtime_error("Cannot write to temporary file.");
}

void* HxMemoryMappedTemporaryFile::GetView(int64_t offset, std::size_t bytes, void*& base)
{
    base = nullptr;
    // A view beyond the end of the file would fault when touched.
    if (m_File < 0 || offset < 0 || offset > m_Size || static_cast<uint64_t>(m_Size - offset) < bytes)
        return nullptr;
    int failures = g_ViewFailures.load();
    while (failures != 0)
    {
        if (failures < 0)
            return nullptr;
        if (g_ViewFailures.compare_exchange_weak(failures, failures - 1))
            return nullptr;
    }
    const int64_t page = GetPageSize();
    const int64_t aligned = offset / page * page;
    const std::size_t delta = static_cast<std::size_t>(offset - aligned);
    const std::size_t length = std::max<std::size_t>(delta + bytes, 1);
    // The view is mapped to be used: its pages are entered at once instead of one fault at a time.
    void* view = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, m_File,
                      static_cast<off_t>(aligned));
    if (view == MAP_FAILED)
        return nullptr;
    try
    {
        m_Views.emplace(view, length);
    }
    catch (...)
    {
        munmap(view, length);
        return nullptr;
    }
    g_MappedViews.fetch_add(1, std::memory_order_relaxed);
    base = view;
    return static_cast<char*>(view) + delta;
}

void HxMemoryMappedTemporaryFile::ReleaseView(void* base)
{
    const auto view = m_Views.find(base);
    if (view == m_Views.end())
        return;
    munmap(view->first, view->second);
    m_Views.erase(view);
}

void HxMemoryMappedTemporaryFile::Register(const HxMemoryMappedFileUser& user)
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.users.push_back(&user);
}

void HxMemoryMappedTemporaryFile::Deregister(const HxMemoryMappedFileUser& user)
{
    Registry& registry = TheRegistry();
    std::unique_lock<std::mutex> lock(registry.mutex);
    const auto found = std::find(registry.users.begin(), registry.users.end(), &user);
    if (found != registry.users.end())
        registry.users.erase(found);
    // A user being asked on another thread is waited for; one being asked on this thread (a user
    // that destroys itself from inside its own release) cannot be, and is not called again anyway.
    registry.idle.wait(lock,
                       [&] {
                           return std::find(registry.calling.begin(), registry.calling.end(), &user) ==
                                  registry.calling.end();
                       });
}

bool HxMemoryMappedTemporaryFile::FreeMemory()
{
    Registry& registry = TheRegistry();
    std::unique_lock<std::mutex> lock(registry.mutex);
    for (std::size_t calls = 0; calls < 2 * registry.users.size(); ++calls)
    {
        const HxMemoryMappedFileUser* user = registry.users.front();
        registry.users.pop_front();
        registry.users.push_back(user);
        registry.calling.push_back(user);
        lock.unlock();
        bool released = false;
        try
        {
            released = user->ReleaseUnusedData();
        }
        catch (...)
        {
            released = false;
        }
        lock.lock();
        registry.calling.erase(std::find(registry.calling.begin(), registry.calling.end(), user));
        registry.idle.notify_all();
        if (released)
            return true;
    }
    return false;
}

uint32_t HxMemoryMappedTemporaryFile::GetPageSize()
{
    return g_PageSize.load(std::memory_order_relaxed);
}

void HxMemoryMappedTemporaryFile::SetPageSizeForTesting(uint32_t pageSize)
{
    const uint32_t system = SystemPageSize();
    if (pageSize == 0)
        pageSize = system;
    if (pageSize % system != 0)
        throw std::logic_error("The page size must be a multiple of the system's page size.");
    if (g_LiveFiles.load() != 0)
        throw std::logic_error("The page size cannot change while temporary files exist.");
    g_PageSize = pageSize;
}

void HxMemoryMappedTemporaryFile::SetViewFailuresForTesting(int count)
{
    g_ViewFailures = count;
}

uint64_t HxMemoryMappedTemporaryFile::GetMappedViewCountForTesting()
{
    return g_MappedViews.load();
}

} // namespace LandweaveLib::IO
