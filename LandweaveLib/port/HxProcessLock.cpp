#include "LandweaveLib/HxProcessLock.h"
#include "LandweaveLib/HxControlCharacters.h"

#include "LandweaveLib/HxException.h"
#include "port/HxFileAccess.h"
#include "port/HxHeldLocks.h"
#include "port/HxSystemError.h"

#include <cerrno>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <signal.h>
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

[[noreturn]] void FailWith(int line, const std::string& file, const std::string& message)
{
    HxLandweaveLibException exception(ProcessLockSource, line, 3, file);
    exception.m_Message = message;
    throw exception;
}

[[noreturn]] void FailLock(int line, const std::string& what, const std::string& file, int error)
{
    std::string reason = LandweaveLib::Port::SystemErrorText(error);
    if (reason.empty())
        reason = "error " + std::to_string(error);
    FailWith(line, file, "Cannot " + what + " '" + EscapeControlCharacters(file) + "': " + reason + ".");
}

/// Whether what is at a lock file's name is a named pipe, a device or a socket: a folder and a link
/// are refused by the open itself.
bool IsSpecialFile(mode_t mode)
{
    return S_ISFIFO(mode) || S_ISCHR(mode) || S_ISBLK(mode) || S_ISSOCK(mode);
}

[[noreturn]] void FailSpecial(int line, const std::string& file, mode_t mode)
{
    FailWith(line, file,
             "Cannot lock file '" + EscapeControlCharacters(file) + "': it is " + port::KindOfFile(mode) +
                 ", not a regular file.");
}

/// A lock file that is not this user's own with one name, and that its folder does not let be replaced.
[[noreturn]] void FailForeign(int line, const std::string& file, const struct stat& status, bool writable,
                              int error)
{
    std::string what;
    if (status.st_uid != ::geteuid())
        what = "belongs to another user (user id " + std::to_string(status.st_uid) + ")";
    else if (status.st_nlink != 1)
        what = "is one of " + std::to_string(status.st_nlink) + " hard links to one file";
    else if (!writable)
        what = "may not be written";
    std::string reason = LandweaveLib::Port::SystemErrorText(error);
    if (reason.empty())
        reason = "error " + std::to_string(error);
    FailWith(line, file,
             "Cannot lock file '" + EscapeControlCharacters(file) + "': it " + what +
                 ", and it cannot be replaced by a new one: " + reason + ".");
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
        text += " on " + EscapeControlCharacters(host);
    else if (ended)
        text += ", which has ended while a program it started still runs";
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
        // Not opened at all: opening a named pipe may block, opening a device may act on it.
        struct stat named;
        if (::lstat(file.c_str(), &named) == 0 && IsSpecialFile(named.st_mode))
            FailSpecial(__LINE__, file, named.st_mode);
        // Without following a link and without emptying it: what is at the name is looked at first.
        bool writable = true;
        int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
        if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS))
        {
            // A file that may not be written may still be another user's lock: it is tested for a
            // holder through a lock for reading.
            writable = false;
            fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
            if (fd < 0 && errno == ENOENT)
                return NotWritable;
            if (fd < 0)
                FailLock(__LINE__, "lock file", file, errno);
        }
        else if (fd < 0)
        {
            FailLock(__LINE__, "create file", file, errno);
        }
        struct stat status;
        if (::fstat(fd, &status) != 0)
        {
            const int error = errno;
            ::close(fd);
            FailLock(__LINE__, "create file", file, error);
        }
        if (!S_ISREG(status.st_mode))
        {
            ::close(fd);
            FailSpecial(__LINE__, file, status.st_mode);
        }
        struct flock whole = {};
        whole.l_type = writable ? F_WRLCK : F_RDLCK;
        whole.l_whence = SEEK_SET;
        if (::fcntl(fd, F_OFD_SETLK, &whole) != 0)
        {
            const int error = errno;
            if (error != EAGAIN && error != EACCES)
            {
                ::close(fd);
                FailLock(__LINE__, "lock file", file, error);
            }
            // A file that has lost its name is one that a holder removed as it let go.
            if (!StillNamed(fd, file))
            {
                ::close(fd);
                continue;
            }
            // Reading the holder may wait for its line: the other threads' locks need not wait too.
            guard.unlock();
            holder = ReadHolder(fd);
            ::close(fd);
            if (holder.pid > 0 && (holder.host.empty() || holder.host == LockHostName()) &&
                ::kill(static_cast<pid_t>(holder.pid), 0) != 0 && errno == ESRCH)
                holder.ended = true;
            return HeldElsewhere;
        }
        // Looked at again under the lock: links made meanwhile count.
        if (!StillNamed(fd, file) || ::fstat(fd, &status) != 0)
        {
            ::close(fd);
            continue;
        }
        if (!writable || status.st_nlink != 1 || status.st_uid != ::geteuid())
        {
            // Not this user's own file with one name: writing it would change another user's file or,
            // through a hard link, a file elsewhere. It is removed while locked, as a holder that lets
            // go removes it, so that no process takes the lock on it meanwhile, and made anew.
            if (::unlink(file.c_str()) == 0 || errno == ENOENT)
            {
                ::close(fd);
                continue;
            }
            const int error = errno;
            ::close(fd);
            if (!writable && (error == EROFS || error == EACCES))
                return NotWritable;
            FailForeign(__LINE__, file, status, writable, error);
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

namespace detail
{
std::vector<int> DuplicateHeldLockDescriptors()
{
    std::lock_guard<std::mutex> guard(LockRegistryMutex());
    const std::map<std::string, HeldLockFile>& registry = LockRegistry();
    // Above the numbers they are to take in the child, so that putting one in place there never
    // overwrites another before it is put in place.
    const int lowest = 3 + static_cast<int>(registry.size());
    std::vector<int> copies;
    for (const auto& held : registry)
    {
        const int copy = ::fcntl(held.second.fd, F_DUPFD_CLOEXEC, lowest);
        if (copy >= 0)
            copies.push_back(copy);
    }
    return copies;
}
} // namespace detail

} // namespace LandweaveLib::IO
