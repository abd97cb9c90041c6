#pragma once

// System calls the shape library's file hooks share: opening, positioned reads and the size of a
// request, with interrupted calls repeated.

#include <shapefil.h>

#include <cerrno>
#include <cstddef>

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

namespace LandweaveLib::port::ShapeFileCalls
{

/// The descriptor of `filename` opened with `flags` (new files with `mode` before the umask), or -1
/// with errno set.
inline int Open(const char* filename, int flags, mode_t mode = 0666)
{
    int descriptor = -1;
    do
        descriptor = ::open(filename, flags, mode);
    while (descriptor < 0 && errno == EINTR);
    return descriptor;
}

/// Reads up to `size` bytes at `offset`, fewer only at the end of the file or after an error, whose
/// errno then goes to `code`.
inline std::size_t ReadAt(int descriptor, char* target, std::size_t size, SAOffset offset, int& code)
{
    std::size_t done = 0;
    while (done < size)
    {
        const ssize_t got = ::pread(descriptor, target + done, size - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            code = errno;
        if (got <= 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

/// The bytes of a request of `count` items of `size` bytes into `bytes`; false for an empty request
/// or one whose size does not fit the offset type.
inline bool RequestBytes(SAOffset size, SAOffset count, std::size_t& bytes)
{
    if (size == 0 || count == 0 || count > static_cast<SAOffset>(-1) / size)
        return false;
    bytes = static_cast<std::size_t>(size * count);
    return true;
}

} // namespace LandweaveLib::port::ShapeFileCalls
