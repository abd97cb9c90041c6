#include "port/HxFileAccess.h"

#include <unistd.h>

namespace LandweaveLib::port
{

bool IsWritableFile(const std::string& path)
{
    return !path.empty() && ::access(path.c_str(), W_OK) == 0;
}

} // namespace LandweaveLib::port
