#include "port/HxFileAccess.h"

#include <sys/stat.h>
#include <unistd.h>

namespace LandweaveLib::port
{

bool IsWritableFile(const std::string& path)
{
    return !path.empty() && ::access(path.c_str(), W_OK) == 0;
}

bool IsRegularFile(const std::string& path)
{
    struct stat status;
    return !path.empty() && ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool IsSpecialFile(const std::string& path)
{
    struct stat status;
    return !path.empty() && ::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode) &&
           !S_ISDIR(status.st_mode);
}

} // namespace LandweaveLib::port
