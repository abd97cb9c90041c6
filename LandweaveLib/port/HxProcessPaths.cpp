#include "HxProcessPaths.h"

#include <boost/filesystem/operations.hpp>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace LandweaveLib::Port
{

std::string ExecutablePath()
{
    // The link's size is not known in advance: grow the buffer until the whole target fits.
    std::vector<char> buffer(256);
    for (;;)
    {
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return std::string();
        if (static_cast<std::size_t>(n) < buffer.size())
            return std::string(buffer.data(), static_cast<std::size_t>(n));
        buffer.resize(buffer.size() * 2);
    }
}

std::string LibraryPath()
{
    Dl_info info;
    if (::dladdr(reinterpret_cast<void*>(&LibraryPath), &info) == 0 || info.dli_fname == nullptr ||
        *info.dli_fname == '\0')
        return std::string();
    // The loader keeps the name it was given, which is relative only when it was so given.
    return boost::filesystem::absolute(info.dli_fname).string();
}

bool IsPrivateRegularFile(const std::string& path)
{
    struct stat info;
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    if (info.st_uid != ::geteuid() && info.st_uid != 0)
        return false;
    return (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool IsExecutableFile(const std::string& path)
{
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

} // namespace LandweaveLib::Port
