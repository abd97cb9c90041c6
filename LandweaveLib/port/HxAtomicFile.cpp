#include "LandweaveLib/HxAtomicFile.h"

#include "LandweaveLib/HxControlCharacters.h"
#include "LandweaveLib/port/HxTemporaryName.h"
#include "port/HxSystemError.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace LandweaveLib::IO
{
namespace
{
// Whether the writes of this thread replace a link at the name they write (`HxReplaceLinksScope`).
thread_local int t_ReplaceLinks = 0;

/// Opens a new file beside `path` with the permissions `mode`, less the process's umask. Only a
/// name that holds nothing is taken: whatever lies at a drawn name, also a link (dangling or not),
/// makes the next name be drawn, so that the bytes never go where a link planted there points.
int CreateSibling(const std::string& path, std::string& temp, mode_t mode = 0666)
{
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        temp = TemporarySiblingName(path);
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// The permission bits of the file that `target` names itself, when it is one that a replacement
// keeps them of: a link at the name (which only a replacement that replaces links meets) has none of
// its own to keep.
std::optional<mode_t> ExistingMode(const std::string& target)
{
    struct stat status;
    if (::lstat(target.c_str(), &status) != 0 || S_ISLNK(status.st_mode))
        return std::nullopt;
    return status.st_mode & 07777;
}

/// Records in `failure`, when given, that `action` on `file` failed for the reason in errno;
/// answers false for the caller to pass on.
bool Failed(HxFileFailure* failure, const char* action, const std::string& file)
{
    const int error = errno;
    if (failure != nullptr)
        *failure = HxFileFailure{action, file, error};
    errno = error;
    return false;
}

/// Writes `size` bytes at `data` to `fd`; false with errno set when they cannot all be written.
bool WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0)
    {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        // A write that takes nothing and reports nothing would repeat for ever.
        if (n == 0)
        {
            errno = EIO;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

enum class CopyStep
{
    Done,
    ReadFailed,
    WriteFailed
};

/// Copies what is left of `from` to `to` from their current offsets. The kernel copies within one
/// file system (sharing blocks where the file system can); between two, and wherever the kernel
/// declines, the bytes go through a buffer. A failed call of the kernel's copy has copied nothing,
/// so the buffer goes on from where it stopped and tells whether reading or writing failed.
CopyStep CopyContents(int from, int to)
{
    for (;;)
    {
        const ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, std::size_t(1) << 30, 0);
        if (n > 0)
            continue;
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    // The kernel's copy ends early at a file that reports no size (of a pseudo file system); the
    // buffer takes what is left in any case.
    constexpr std::size_t kBufferSize = 1 << 20;
    const std::unique_ptr<char[]> buffer(new char[kBufferSize]);
    for (;;)
    {
        const ssize_t n = ::read(from, buffer.get(), kBufferSize);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return CopyStep::ReadFailed;
        if (n == 0)
            return CopyStep::Done;
        if (!WriteAll(to, buffer.get(), static_cast<std::size_t>(n)))
            return CopyStep::WriteFailed;
    }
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

// Ends the writing of `temp`, open as `fd`: syncs it when asked, closes it and renames it over
// `target` when everything so far went well (`ok`; else `failure` already says why); removes it
// otherwise. Keeps the first failure's errno.
bool Finish(int fd, const std::string& temp, const std::string& target, bool ok, Durability durability,
            HxFileFailure* failure)
{
    if (ok && durability == Durability::Synced && ::fsync(fd) != 0)
        ok = Failed(failure, "create file", temp);
    // A file system may report a failed write only when the file is closed.
    if (::close(fd) != 0 && ok)
        ok = Failed(failure, "create file", temp);
    if (ok && std::rename(temp.c_str(), target.c_str()) != 0)
        ok = Failed(failure, "replace file", target);
    if (!ok)
    {
        const int error = errno;
        std::remove(temp.c_str());
        errno = error;
    }
    return ok;
}
} // namespace

std::optional<std::string> ReplacementTarget(const std::string& path)
{
    if (path.empty())
    {
        errno = ENOENT;
        return std::nullopt;
    }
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
        // Under `HxReplaceLinksScope` a link at the name is replaced as any file would be.
        if (S_ISLNK(status.st_mode) && t_ReplaceLinks > 0)
            return current;
        if (S_ISLNK(status.st_mode))
        {
            const std::optional<std::string> text = ReadLink(current);
            if (!text || text->empty())
            {
                if (text)
                    errno = ENOENT;
                return std::nullopt;
            }
            // A relative link is relative to the folder that holds it; the name is not normalised,
            // so ".." goes where the kernel takes it.
            current = (*text)[0] == '/' ? *text : FolderOf(current) + *text;
            continue;
        }
        if (S_ISDIR(status.st_mode))
        {
            errno = EISDIR;
            return std::nullopt;
        }
        if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        {
            errno = EACCES;
            return std::nullopt;
        }
        if (::access(current.c_str(), W_OK) != 0)
            return std::nullopt;
        return current;
    }
    errno = ELOOP;
    return std::nullopt;
}

HxReplaceLinksScope::HxReplaceLinksScope()
{
    ++t_ReplaceLinks;
}

HxReplaceLinksScope::~HxReplaceLinksScope()
{
    --t_ReplaceLinks;
}

bool KeepPermissions(const std::string& temporary, const std::string& target)
{
    struct stat existing;
    if ((t_ReplaceLinks > 0 ? ::lstat(target.c_str(), &existing) : ::stat(target.c_str(), &existing)) != 0)
        return errno == ENOENT;
    // A link that the replacement takes the place of has no permissions of its own to hand on.
    if (S_ISLNK(existing.st_mode))
        return true;
    return ::chmod(temporary.c_str(), existing.st_mode & 07777) == 0;
}

std::string TemporarySiblingName(const std::string& path)
{
    const std::string folder = FolderOf(path);
    return folder + TemporaryName(std::string_view(path).substr(folder.size()));
}

namespace
{
// Removes those of `files` that are regular files (never a link or a folder); answers how many.
std::size_t RemoveRegularFiles(const std::vector<std::string>& files)
{
    std::size_t removed = 0;
    for (const std::string& file : files)
    {
        struct stat status;
        if (::lstat(file.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::unlink(file.c_str()) == 0)
            ++removed;
    }
    return removed;
}

// What lies in the folder of `path` under a name that `TemporarySiblingName` gives for it, of any
// kind.
std::vector<std::string> TemporariesBeside(const std::string& path)
{
    const std::string folder = FolderOf(path);
    const std::string name = path.substr(folder.size());
    std::vector<std::string> found;
    if (name.empty())
        return found;
    DIR* listing = ::opendir(folder.empty() ? "." : folder.c_str());
    if (listing == nullptr)
        return found;
    while (const dirent* entry = ::readdir(listing))
    {
        if (IsTemporaryName(entry->d_name, name))
            found.push_back(folder + entry->d_name);
    }
    ::closedir(listing);
    return found;
}
} // namespace

std::size_t RemoveStaleTemporaries(const std::string& path)
{
    return RemoveRegularFiles(TemporariesBeside(ReplacementTarget(path).value_or(path)));
}

std::size_t RemoveStaleTemporaryFolders(const std::string& path)
{
    std::size_t removed = 0;
    for (const std::string& folder : TemporariesBeside(path))
    {
        // The removal takes a link inside the folder away without following it; a link of the
        // folder's name is never taken for the folder.
        struct stat status;
        std::error_code error;
        if (::lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
            std::filesystem::remove_all(folder, error) > 0 && !error)
            ++removed;
    }
    return removed;
}

std::size_t RemoveStaleTemporaries(const std::string& folder, const std::vector<std::string>& names)
{
    const std::string shown = folder.empty() ? "." : folder;
    DIR* listing = ::opendir(shown.c_str());
    if (listing == nullptr || names.empty())
    {
        if (listing != nullptr)
            ::closedir(listing);
        return 0;
    }
    const std::string_view ending = TemporaryEnding;
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(listing))
    {
        // ".<name>.<suffix>.tmp": the name lies between the first character and the suffix.
        const std::string_view found = entry->d_name;
        const std::size_t around = 2 + TemporarySuffixLength + ending.size();
        if (found.size() <= around || found[0] != '.')
            continue;
        const std::string_view name = found.substr(1, found.size() - around);
        if (std::find(names.begin(), names.end(), name) != names.end() && IsTemporaryName(found, name))
            stale.push_back(shown + "/" + std::string(found));
    }
    ::closedir(listing);
    return RemoveRegularFiles(stale);
}

std::string HxFileFailure::Reason() const
{
    const std::string text = LandweaveLib::Port::SystemErrorText(error);
    return text.empty() ? "error " + std::to_string(error) : text;
}

std::string HxFileFailure::Describe() const
{
    return "cannot " + action + " '" + EscapeControlCharacters(file) + "': " + Reason();
}

bool WriteFileAtomically(const std::string& path, const void* data, std::size_t size, HxFileFailure* failure,
                         Durability durability)
{
    const std::optional<std::string> target = ReplacementTarget(path);
    if (!target)
        return Failed(failure, "replace file", path);
    std::string temp;
    const int fd = CreateSibling(*target, temp);
    if (fd < 0)
        return Failed(failure, "create file", temp);
    bool ok = WriteAll(fd, static_cast<const char*>(data), size);
    if (ok)
    {
        if (const std::optional<mode_t> mode = ExistingMode(*target))
            ok = ::fchmod(fd, *mode) == 0;
    }
    if (!ok)
        Failed(failure, "create file", temp);
    return Finish(fd, temp, *target, ok, durability, failure);
}

bool CopyFileAtomically(const std::string& source, const std::string& target, HxFileFailure* failure,
                        Durability durability, CopyTimes times)
{
    // Opened without waiting, so that a FIFO or a device is refused below instead of blocking here.
    const int from = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (from < 0)
        return Failed(failure, "read file", source);
    struct stat status;
    const bool stated = ::fstat(from, &status) == 0;
    if (!stated || !S_ISREG(status.st_mode))
    {
        if (stated)
            errno = EINVAL;
        Failed(failure, "read file", source);
        ::close(from);
        return false;
    }
    const std::optional<std::string> replaced = ReplacementTarget(target);
    if (!replaced)
    {
        Failed(failure, "replace file", target);
        ::close(from);
        return false;
    }
    // A copy onto itself (also through a link that is followed) has nothing to do; copying would
    // empty the file. A link that is replaced is never the source itself.
    struct stat existing;
    const bool exists = ::lstat(replaced->c_str(), &existing) == 0 && !S_ISLNK(existing.st_mode);
    if (exists && existing.st_dev == status.st_dev && existing.st_ino == status.st_ino)
    {
        ::close(from);
        return true;
    }
    std::string temp;
    const int to = CreateSibling(*replaced, temp, status.st_mode & 0777);
    if (to < 0)
    {
        Failed(failure, "create file", temp);
        ::close(from);
        return false;
    }
    const CopyStep step = CopyContents(from, to);
    bool ok = step == CopyStep::Done;
    if (step == CopyStep::ReadFailed)
        Failed(failure, "read file", source);
    else if (step == CopyStep::WriteFailed)
        Failed(failure, "create file", temp);
    const int error = errno;
    ::close(from);
    errno = error;
    // A new target keeps the source's permissions (less the umask, as created), an existing one its own.
    if (ok && exists && ::fchmod(to, existing.st_mode & 07777) != 0)
        ok = Failed(failure, "create file", temp);
    // The source's times as they were before it was read; set on the new file before it takes the
    // name, so that no one sees the copy with other times.
    if (ok && times == CopyTimes::OfSource)
    {
        const struct timespec sourceTimes[2] = {status.st_atim, status.st_mtim};
        if (::futimens(to, sourceTimes) != 0)
            ok = Failed(failure, "create file", temp);
    }
    return Finish(to, temp, *replaced, ok, durability, failure);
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
