#include "LandweaveLib/HxFileFailureReason.h"

#include "LandweaveLib/HxAtomicFile.h"
#include "LandweaveLib/HxControlCharacters.h"
#include "MapData/HxGdalModule.h"
#include "port/HxStorageRoom.h"

#include <boost/filesystem/operations.hpp>

#include <cerrno>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace LandweaveLib::IO
{
namespace
{
// The system's text for the errno value `error`, "error N" for a value it has no text for.
std::string SystemReason(int error)
{
    return HxFileFailure{std::string(), std::string(), error}.Reason();
}
} // namespace

std::string ReadFailureReason(const std::string& path)
{
    const int readable = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (readable < 0)
        return SystemReason(errno);
    ::close(readable);
    return std::string();
}

std::string NewFileFailureReason(const std::string& path, std::uintmax_t size)
{
    namespace fs = boost::filesystem;
    const fs::path to(path);
    boost::system::error_code error;
    if (fs::is_directory(to, error))
        return "it is a folder";
    const fs::path folder = to.has_parent_path() ? to.parent_path() : fs::path(".");
    // The folder that a missing one would be made in: the nearest part of its path that exists.
    fs::path existing = folder;
    if (!fs::is_directory(folder, error))
    {
        if (fs::exists(folder, error))
            return "'" + EscapeControlCharacters(folder.string()) + "' is not a folder";
        for (existing = folder.parent_path(); !existing.empty() && !fs::exists(existing, error);
             existing = existing.parent_path())
        {
        }
        if (existing.empty())
            existing = ".";
        if (!fs::is_directory(existing, error))
            return "'" + EscapeControlCharacters(existing.string()) + "' is not a folder";
        if (::access(existing.string().c_str(), W_OK | X_OK) != 0)
            return "the folder '" + EscapeControlCharacters(folder.string()) + "' cannot be made: " + SystemReason(errno);
    }
    // A file of a name no one else uses, made new and removed again, as a writer's temporary is.
    const std::string probe = TemporarySiblingName((existing / to.filename()).string());
    const int written = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (written < 0)
        return "nothing can be written in '" + EscapeControlCharacters(existing.string()) + "': " + SystemReason(errno);
    ::close(written);
    ::unlink(probe.c_str());

    const std::optional<uint64_t> room = port::FreeRoom(existing);
    if (room && *room < size)
        return "'" + EscapeControlCharacters(existing.string()) + "': " + SystemReason(ENOSPC);
    if (existing != folder)
        return "the folder '" + EscapeControlCharacters(folder.string()) + "' is missing";
    return std::string();
}

std::string WriteFailureReason(const std::string& path)
{
    struct stat status;
    if (::stat(path.c_str(), &status) == 0)
    {
        if (S_ISDIR(status.st_mode))
            return SystemReason(EISDIR);
        if (::access(path.c_str(), W_OK) != 0)
            return SystemReason(errno);
    }
    const std::string probe = TemporarySiblingName(path);
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return SystemReason(errno);
    ::close(fd);
    ::unlink(probe.c_str());
    // A file that GDAL wrote may have failed for a reason that GDAL alone knows.
    if (MapData::detail::HxGdalModule* gdal = MapData::detail::GdalIfLoaded())
    {
        if (std::string message = gdal->LastErrorMessage(); !message.empty())
            return message;
    }
    const std::string::size_type slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    struct statvfs space;
    if (::statvfs(folder.c_str(), &space) == 0 && space.f_bavail == 0)
        return SystemReason(ENOSPC);
    return "the file could not be written";
}

} // namespace LandweaveLib::IO
