#include "LandweaveLib/HxAtomicFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <random>
#include <string>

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
} // namespace

std::string TemporarySiblingName(const std::string& path)
{
    const std::string::size_type slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
    return folder + "." + leaf + "." + RandomSuffix() + ".tmp";
}

bool WriteFileAtomically(const std::string& path, const void* data, std::size_t size)
{
    std::string temp;
    const int fd = CreateSibling(path, temp);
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
    if (ok && ::stat(path.c_str(), &existing) == 0)
        ok = ::fchmod(fd, existing.st_mode & 07777) == 0;
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok)
        std::remove(temp.c_str());
    return ok;
}

} // namespace LandweaveLib::IO
