#include "LandweaveLib/HxAtomicFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace LandweaveLib::IO
{
namespace
{
std::string RandomSuffix()
{
    static std::atomic<unsigned> counter{0};
    static const unsigned seed = std::random_device{}();
    std::minstd_rand generator(seed ^ (static_cast<unsigned>(::getpid()) << 16) ^ counter.fetch_add(1));
    static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string suffix;
    for (int i = 0; i < 8; ++i)
        suffix += digits[generator() % 36];
    return suffix;
}

/// Opens a new file beside `path`; the process's umask applies to its permissions.
int CreateSibling(const std::string& path, std::string& temp)
{
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        temp = TemporarySiblingName(path);
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// The text of the symbolic link `path`; nothing when it cannot be read.
std::optional<std::string> ReadLink(const std::string& path)
{
    std::vector<char> buffer(256);
    for (;;)
    {
        const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (n < 0)
            return std::nullopt;
        if (static_cast<std::size_t>(n) < buffer.size())
            return std::string(buffer.data(), static_cast<std::size_t>(n));
        buffer.resize(buffer.size() * 2);
    }
}

// The folder part of `path` with its final slash; empty for a bare name.
std::string FolderOf(const std::string& path)
{
    const std::string::size_type slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The name without the extension that the shape library replaces: the last '.' after the last
// separator.
std::string WithoutExtension(const std::string& name)
{
    const std::string::size_type dot = name.find_last_of('.');
    const std::string::size_type slash = name.find_last_of("/\\");
    if (dot == std::string::npos || dot == 0 || (slash != std::string::npos && dot < slash))
        return name;
    return name.substr(0, dot);
}

// As many links as the kernel follows in one name before it reports a loop.
constexpr int kMaxLinks = 40;

// Copies everything from the current offset of `in` to `out`, in the kernel where the file systems
// allow it.
bool CopyContents(int in, int out)
{
    bool inKernel = true;
    for (;;)
    {
        if (inKernel)
        {
            const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, std::size_t{1} << 30, 0);
            if (n > 0)
                continue;
            if (n == 0)
                return true;
            if (errno == EINTR)
                continue;
            // Not offered between these files (another file system, an old kernel): copy through
            // memory. Nothing has been copied by the failed call.
            if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
                return false;
            inKernel = false;
        }
        char buffer[1 << 16];
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n == 0;
        for (ssize_t done = 0; done < n;)
        {
            const ssize_t w = ::write(out, buffer + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return false;
            done += w;
        }
    }
}

// Ends the writing of `temp`, open as `fd`: syncs it when asked, closes it and renames it over
// `target` when everything so far went well (`ok`); removes it otherwise. Keeps the first failure's
// errno.
bool Finish(int fd, const std::string& temp, const std::string& target, bool ok, Durability durability)
{
    int error = ok ? 0 : errno;
    if (ok && durability == Durability::Synced && ::fsync(fd) != 0)
    {
        ok = false;
        error = errno;
    }
    if (::close(fd) != 0 && ok)
    {
        ok = false;
        error = errno;
    }
    if (ok && std::rename(temp.c_str(), target.c_str()) != 0)
    {
        ok = false;
        error = errno;
    }
    if (!ok)
    {
        std::remove(temp.c_str());
        errno = error;
    }
    return ok;
}
} // namespace

std::optional<std::string> ReplacementTarget(const std::string& path)
{
    if (path.empty())
        return std::nullopt;
    std::string current = path;
    for (int links = 0; links <= kMaxLinks; ++links)
    {
        struct stat status;
        if (::lstat(current.c_str(), &status) != 0)
        {
            // A name that does not exist yet becomes a new file; any other failure (a file where a
            // folder should be, a folder that may not be searched) fails as writing would.
            if (errno == ENOENT)
                return current;
            return std::nullopt;
        }
        if (S_ISLNK(status.st_mode))
        {
            const std::optional<std::string> text = ReadLink(current);
            if (!text || text->empty())
                return std::nullopt;
            // A relative link is relative to the folder that holds it; the name is not normalised,
            // so ".." goes where the kernel takes it.
            current = (*text)[0] == '/' ? *text : FolderOf(current) + *text;
            continue;
        }
        if (S_ISDIR(status.st_mode))
            return std::nullopt;
        if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(current.c_str(), W_OK) != 0)
            return std::nullopt;
        return current;
    }
    return std::nullopt;
}

bool KeepPermissions(const std::string& temporary, const std::string& target)
{
    struct stat existing;
    if (::stat(target.c_str(), &existing) != 0)
        return errno == ENOENT;
    return ::chmod(temporary.c_str(), existing.st_mode & 07777) == 0;
}

std::string TemporarySiblingName(const std::string& path)
{
    const std::string folder = FolderOf(path);
    return folder + "." + path.substr(folder.size()) + "." + RandomSuffix() + ".tmp";
}

bool WriteFileAtomically(const std::string& path, const void* data, std::size_t size, Durability durability)
{
    const std::optional<std::string> target = ReplacementTarget(path);
    if (!target)
        return false;
    std::string temp;
    const int fd = CreateSibling(*target, temp);
    if (fd < 0)
        return false;
    bool ok = true;
    const char* bytes = static_cast<const char*>(data);
    std::size_t written = 0;
    while (ok && written < size)
    {
        const ssize_t n = ::write(fd, bytes + written, size - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            ok = false;
        else
            written += static_cast<std::size_t>(n);
    }
    struct stat existing;
    if (ok && ::stat(target->c_str(), &existing) == 0)
        ok = ::fchmod(fd, existing.st_mode & 07777) == 0;
    return Finish(fd, temp, *target, ok, durability);
}

bool CopyFileAtomically(const std::string& source, const std::string& path, Durability durability)
{
    // Opened without waiting, so that a FIFO or a device is refused below instead of blocking here.
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0)
        return false;
    struct stat sourceStatus;
    if (::fstat(in, &sourceStatus) != 0 || !S_ISREG(sourceStatus.st_mode))
    {
        ::close(in);
        errno = EINVAL;
        return false;
    }
    const std::optional<std::string> target = ReplacementTarget(path);
    if (!target)
    {
        ::close(in);
        errno = EACCES;
        return false;
    }
    struct stat targetStatus;
    const bool targetExists = ::stat(target->c_str(), &targetStatus) == 0;
    if (targetExists && targetStatus.st_dev == sourceStatus.st_dev &&
        targetStatus.st_ino == sourceStatus.st_ino)
    {
        ::close(in);
        return true;
    }
    std::string temp;
    const int fd = CreateSibling(*target, temp);
    if (fd < 0)
    {
        const int error = errno;
        ::close(in);
        errno = error;
        return false;
    }
    bool ok = CopyContents(in, fd);
    const int error = errno;
    ::close(in);
    errno = error;
    if (ok)
        ok = ::fchmod(fd, (targetExists ? targetStatus.st_mode : sourceStatus.st_mode) & 07777) == 0;
    return Finish(fd, temp, *target, ok, durability);
}

HxFileSetReplacement::HxFileSetReplacement(const std::string& target, std::vector<std::string> extensions)
    : m_Extensions(std::move(extensions))
{
    const std::string targetBase = WithoutExtension(target);
    for (const std::string& extension : m_Extensions)
    {
        std::optional<std::string> resolved = ReplacementTarget(targetBase + extension);
        if (!resolved)
            return;
        m_Targets.push_back(*resolved);
    }
    if (!m_Targets.empty())
        m_TempBase = WithoutExtension(TemporarySiblingName(m_Targets.front()));
}

HxFileSetReplacement::~HxFileSetReplacement()
{
    if (m_TempBase.empty())
        return;
    for (const std::string& extension : m_Extensions)
        std::remove((m_TempBase + extension).c_str());
}

bool HxFileSetReplacement::Commit()
{
    if (!Usable())
        return false;
    for (std::size_t i = 0; i < m_Targets.size(); ++i)
    {
        const std::string temp = m_TempBase + m_Extensions[i];
        if (!KeepPermissions(temp, m_Targets[i]) || std::rename(temp.c_str(), m_Targets[i].c_str()) != 0)
            return false;
    }
    return true;
}

} // namespace LandweaveLib::IO
