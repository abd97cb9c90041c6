/*
 * Replaces a file's content as a whole, so that a failed write leaves the old file in place.
 * `ReplaceFile` resolves the path through symbolic links, lets the caller's function fill a
 * temporary file in the target's folder, and renames that over the target. The temporary file is
 * removed on failure, including when the caller's function throws.
 */
#include "Anim/FileReplacement.h"

#include <atomic>
#include <cerrno>
#include <optional>
#include <random>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace AnimGif
{
namespace
{
// As many links as the kernel follows in one name before it reports a loop.
constexpr int kMaxLinks = 40;

std::string RandomSuffix()
{
    static std::atomic<unsigned> counter{0};
    static const unsigned seed = std::random_device{}();
    // The counter varies the seed from call to call, and the process id tells apart forked
    // processes that inherited the same `seed`. Uniqueness itself rests on O_EXCL in
    // `ReplaceFile`.
    std::minstd_rand generator(seed ^ (static_cast<unsigned>(::getpid()) << 16) ^ counter.fetch_add(1));
    static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string suffix;
    for (int i = 0; i < 8; ++i)
        suffix += digits[generator() % 36];
    return suffix;
}

// Keeps the slash, so a file name can be appended directly: "a/b" gives "a/", and "b" gives an
// empty string.
std::string FolderOf(const std::string& path)
{
    const std::string::size_type slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::optional<std::string> ReadLink(const std::string& path)
{
    std::vector<char> buffer(256);
    for (;;)
    {
        const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (n < 0)
            return std::nullopt;
        // `readlink` cuts long text without reporting it, so a completely filled buffer may be
        // incomplete and is doubled for another try.
        if (static_cast<size_t>(n) < buffer.size())
            return std::string(buffer.data(), static_cast<size_t>(n));
        buffer.resize(buffer.size() * 2);
    }
}

/// The file that writing `path` replaces: links followed; nothing for a folder, a link loop, a
/// target that may not be written or a path that cannot be looked at.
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
            // A missing file is a valid target. After a dangling link this is the name it points
            // to, so the file is created there.
            if (errno == ENOENT)
                return current;
            return std::nullopt;
        }
        if (S_ISLNK(status.st_mode))
        {
            const std::optional<std::string> text = ReadLink(current);
            if (!text || text->empty())
                return std::nullopt;
            // A relative link counts from its own folder: "/a/link" with the text "b/f" leads to
            // "/a/b/f".
            current = (*text)[0] == '/' ? *text : FolderOf(current) + *text;
            continue;
        }
        if (S_ISDIR(status.st_mode))
            return std::nullopt;
        // Root may write anything; a file nobody may write is still not ours to replace.
        if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(current.c_str(), W_OK) != 0)
            return std::nullopt;
        return current;
    }
    return std::nullopt;
}
} // namespace

bool ReplaceFile(const std::string& path, const std::function<bool(std::FILE*)>& write)
{
    const std::optional<std::string> target = ReplacementTarget(path);
    if (!target)
        return false;
    const std::string folder = FolderOf(*target);
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt)
    {
        // Staying in the target's folder keeps the final rename within one directory. "/out/a.gif"
        // gives "/out/.a.gif.", eight random characters and ".tmp".
        temp = folder + "." + target->substr(folder.size()) + "." + RandomSuffix() + ".tmp";
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // A name already taken is worth another suffix; other errors would just repeat.
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file)
    {
        ::close(fd);
        std::remove(temp.c_str());
        return false;
    }
    bool ok = false;
    try
    {
        ok = write(file);
    }
    catch (...)
    {
        std::fclose(file);
        std::remove(temp.c_str());
        throw;
    }
    struct stat existing;
    // An existing file passes its permission bits on to its replacement; a new file keeps those
    // from `open`.
    if (ok && ::stat(target->c_str(), &existing) == 0)
        ok = ::fchmod(fd, existing.st_mode & 07777) == 0;
    // Buffered bytes must reach the kernel before `fsync` can push them to disk, and both must
    // happen before the rename makes the file visible.
    ok = ok && std::fflush(file) == 0 && ::fsync(fd) == 0;
    // `fclose` stands first so that it runs even when `ok` is already false.
    ok = std::fclose(file) == 0 && ok;
    ok = ok && std::rename(temp.c_str(), target->c_str()) == 0;
    if (!ok)
        std::remove(temp.c_str());
    return ok;
}
} // namespace AnimGif
