/*
 * Answers questions about a path from its metadata, through stat and access, without opening the
 * file. An empty path or a failed call gives false or an empty string, so those answers do not
 * prove that nothing is there.
 */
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

std::string KindOfFile(mode_t mode)
{
    if (S_ISREG(mode))
        return "a regular file";
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a named pipe (FIFO)";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISSOCK(mode))
        return "a socket";
    // Only a mode taken without following links gets here; stat, as used in this code, reports the
    // link's target.
    if (S_ISLNK(mode))
        return "a symbolic link";
    return "a special file";
}

std::string NonRegularKindAt(const std::string& path)
{
    struct stat status;
    // A dangling link fails stat too and so gives the same empty answer as a regular file.
    if (path.empty() || ::stat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode))
        return std::string();
    return KindOfFile(status.st_mode);
}

bool IsShapeSetSpecial(const std::string& name)
{
    // The library takes everything up to the last dot after the last separator as the layer.
    std::string base = name;
    const auto dot = base.find_last_of('.');
    const auto separator = base.find_last_of("/\\");
    // A dot inside a folder name must not cut the path: "a.b/roads" stays whole (dot at 1,
    // separator at 3), while "a/roads.v2.shp" becomes "a/roads.v2".
    if (dot != std::string::npos && (separator == std::string::npos || dot > separator))
        base.erase(dot);
    for (const char* extension : {".shp", ".SHP", ".shx", ".SHX", ".dbf", ".DBF", ".cpg", ".CPG"})
        if (IsSpecialFile(base + extension))
            return true;
    return false;
}

} // namespace LandweaveLib::port
