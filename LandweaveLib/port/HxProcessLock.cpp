#include "LandweaveLib/HxProcessLock.h"

#include "LandweaveLib/HxException.h"
#include "port/HxSystemError.h"

#include <cerrno>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace LandweaveLib::IO
{
namespace
{
const char* const ProcessLockSource = "ProcessLock";

/// How long a refused process waits for the holder to write its name into the lock file.
constexpr std::chrono::milliseconds kHolderWait(200);
constexpr std::chrono::milliseconds kHolderPoll(10);
/// Attempts to lock a file that holders keep removing as they let go.
constexpr int kLockAttempts = 20;

/// The lock files this process holds: the open file that carries the lock and the objects sharing it.
struct HeldLockFile
{
    int fd = -1;
    int users = 0;
};

std::mutex& LockRegistryMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::map<std::string, HeldLockFile>& LockRegistry()
{
    static std::map<std::string, HeldLockFile> registry;
    return registry;
}

std::string LockHostName()
{
    char name[256] = {};
    if (::gethostname(name, sizeof(name) - 1) != 0)
        return std::string();
    return name;
}

[[noreturn]] void FailLock(int line, const std::string& what, const std::string& file, int error)
{
    std::string reason = LandweaveLib::Port::SystemErrorText(error);
    if (reason.empty())
        reason = "error " + std::to_string(error);
    HxLandweaveLibException exception(ProcessLockSource, line, 3, file);
    exception.m_Message = "Cannot " + what + " '" + file + "': " + reason + ".";
    throw exception;
}

/// The holder's line "<pid> <host>", once it is complete (ends with a line break).
bool ParseHolder(const std::string& text, HxLockHolder& holder)
{
    const std::string::size_type end = text.find('\n');
    if (end == std::string::npos)
        return false;
    const std::string line = text.substr(0, end);
    const std::string::size_type blank = line.find(' ');
    const std::string number = line.substr(0, blank);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos || number.size() > 18)
        return false;
    holder.pid = std::stol(number);
    holder.host = blank == std::string::npos ? std::string() : line.substr(blank + 1);
    return holder.pid > 0;
}

/// What the holder of the lock on `fd` wrote, waiting a moment for a holder that has just taken it.
HxLockHolder ReadHolder(int fd)
{
    HxLockHolder holder;
    const auto until = std::chrono::steady_clock::now() + kHolderWait;
    for (;;)
    {
        char buffer[512];
        const ssize_t n = ::pread(fd, buffer, sizeof(buffer), 0);
        if (n > 0 && ParseHolder(std::string(buffer, static_cast<std::size_t>(n)), holder))
            return holder;
        if (std::chrono::steady_clock::now() >= until)
            return HxLockHolder();
        std::this_thread::sleep_for(kHolderPoll);
    }
}

/// Writes this process's line into the lock file it has just locked; the lock does not depend on it.
void WriteHolder(int fd)
{
    const std::string line = std::to_string(static_cast<long>(::getpid())) + " " + LockHostName() + "\n";
    if (::ftruncate(fd, 0) == 0)
    {
        const ssize_t written = ::pwrite(fd, line.data(), line.size(), 0);
        static_cast<void>(written);
    }
}

/// Whether the open file `fd` is still the one named `file`: a holder that let go removed the name,
/// and a lock on the removed file locks nothing that others find.
bool StillNamed(int fd, const std::string& file)
{
    struct stat opened;
    struct stat named;
    return ::fstat(fd, &opened) == 0 && ::lstat(file.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}
} // namespace

std::string HxLockHolder::Describe() const
{
    if (pid <= 0)
        return std::string();
    std::string text = "process " + std::to_string(pid);
    if (!host.empty() && host != LockHostName())
        text += " on " + host;
    return text;
}

HxProcessLock::HxProcessLock(HxProcessLock&& other) noexcept : m_File(std::move(other.m_File))
{
    other.m_File.clear();
}

HxProcessLock& HxProcessLock::operator=(HxProcessLock&& other) noexcept
{
    if (this != &other)
    {
        Unlock();
        m_File = std::move(other.m_File);
        other.m_File.clear();
    }
    return *this;
}

HxProcessLock::~HxProcessLock()
{
    Unlock();
}

HxProcessLock::Outcome HxProcessLock::TryLock(const std::string& file, HxLockHolder& holder)
{
    if (m_File == file && !file.empty())
        return Locked;
    Unlock();
    std::unique_lock<std::mutex> guard(LockRegistryMutex());
    std::map<std::string, HeldLockFile>& registry = LockRegistry();
    if (const auto held = registry.find(file); held != registry.end())
    {
        ++held->second.users;
        m_File = file;
        return Locked;
    }
    for (int attempt = 0; attempt < kLockAttempts; ++attempt)
    {
        // Without following a link: the file is written to, and a link planted in a shared folder must
        // not make this process empty a file elsewhere.
        const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
        if (fd < 0)
        {
            if (errno == EACCES || errno == EPERM || errno == EROFS)
                return NotWritable;
            FailLock(__LINE__, "create file", file, errno);
        }
        struct stat status;
        const int error = ::fstat(fd, &status) != 0 ? errno : S_ISREG(status.st_mode) ? 0 : EINVAL;
        if (error != 0)
        {
            ::close(fd);
            FailLock(__LINE__, "create file", file, error);
        }
        struct flock whole = {};
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        if (::fcntl(fd, F_OFD_SETLK, &whole) != 0)
        {
            const int error = errno;
            if (error == EAGAIN || error == EACCES)
            {
                // Reading the holder may wait for its line: the other threads' locks need not wait too.
                guard.unlock();
                holder = ReadHolder(fd);
                ::close(fd);
                return HeldElsewhere;
            }
            ::close(fd);
            FailLock(__LINE__, "lock file", file, error);
        }
        if (!StillNamed(fd, file))
        {
            ::close(fd);
            continue;
        }
        WriteHolder(fd);
        registry[file] = HeldLockFile{fd, 1};
        m_File = file;
        return Locked;
    }
    FailLock(__LINE__, "lock file", file, EAGAIN);
}

void HxProcessLock::Unlock() noexcept
{
    if (m_File.empty())
        return;
    std::lock_guard<std::mutex> guard(LockRegistryMutex());
    std::map<std::string, HeldLockFile>& registry = LockRegistry();
    const auto held = registry.find(m_File);
    if (held != registry.end() && --held->second.users == 0)
    {
        // Removed while still locked, so that no process takes the lock on a file about to go; a file
        // that has taken its name meanwhile is another's.
        if (StillNamed(held->second.fd, m_File))
            ::unlink(m_File.c_str());
        ::close(held->second.fd);
        registry.erase(held);
    }
    m_File.clear();
}

} // namespace LandweaveLib::IO
