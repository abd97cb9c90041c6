#include "LandweaveLib/HxBigFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace LandweaveLib::IO
{
namespace
{
struct FreeDeleter
{
    void operator()(void* p) const { std::free(p); }
};
using AlignedBuffer = std::unique_ptr<unsigned char, FreeDeleter>;

/// A zeroed buffer of `length` bytes (a multiple of `alignment`) aligned to `alignment`; null when
/// there is no memory.
AlignedBuffer AllocateAligned(std::int64_t length, std::uint32_t alignment)
{
    const std::size_t size = length > 0 ? static_cast<std::size_t>(length) : alignment;
    AlignedBuffer buffer(static_cast<unsigned char*>(std::aligned_alloc(alignment, size)));
    if (buffer)
        std::memset(buffer.get(), 0, size);
    return buffer;
}

std::int64_t Down(std::int64_t x, std::int64_t s)
{
    return x - x % s;
}

std::int64_t Up(std::int64_t x, std::int64_t s)
{
    const std::int64_t rest = x % s;
    return rest <= 0 ? x : x + s - rest;
}

/// Whether a request of `length` bytes at `position` is one whose sector range can be computed.
bool ValidRange(std::int64_t position, int length, std::uint32_t sectorSize)
{
    return position >= 0 && length >= 0 &&
           position <=
               std::numeric_limits<std::int64_t>::max() - length - static_cast<std::int64_t>(sectorSize);
}
} // namespace

HxBigFile::~HxBigFile()
{
    Close();
}

bool HxBigFile::Create(const std::string& fileName, bool read, bool write, bool temporary)
{
    return OpenFile(fileName, read, write, true, temporary);
}

bool HxBigFile::Open(const std::string& fileName, bool read, bool write)
{
    return OpenFile(fileName, read, write, false, false);
}

bool HxBigFile::OpenFile(const std::string& fileName, bool read, bool write, bool create, bool temporary)
{
    Close();
    if (!GetSectorSize(fileName))
        return false;

    int flags = O_CLOEXEC;
    if (read && write)
        flags |= O_RDWR;
    else if (write)
        flags |= O_WRONLY;
    else
        flags |= O_RDONLY;
    if (create)
        flags |= O_CREAT | O_EXCL;

    const int fd = ::open(fileName.c_str(), flags, 0666);
    if (fd < 0)
    {
        m_LastError = static_cast<std::uint32_t>(errno);
        m_SectorSize = 0;
        return false;
    }
    // The file is shared with no other opener of this kind.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
    {
        m_LastError = static_cast<std::uint32_t>(errno);
        if (create)
            ::unlink(fileName.c_str());
        ::close(fd);
        m_SectorSize = 0;
        return false;
    }
    if (temporary && ::unlink(fileName.c_str()) != 0)
    {
        m_LastError = static_cast<std::uint32_t>(errno);
        ::close(fd);
        m_SectorSize = 0;
        return false;
    }

    // Unbuffered transfers where the file system takes them; it refuses the flag with EINVAL.
    m_Unbuffered = false;
    if (m_UnbufferedAllowed)
    {
        const int current = ::fcntl(fd, F_GETFL);
        if (current != -1 && ::fcntl(fd, F_SETFL, current | O_DIRECT) == 0)
            m_Unbuffered = true;
    }
    m_File = fd;
    m_LastError = 0;
    return true;
}

void HxBigFile::Close()
{
    if (m_File >= 0 && ::close(m_File) != 0)
        m_LastError = static_cast<std::uint32_t>(errno);
    m_File = -1;
    m_SectorSize = 0;
    m_Unbuffered = false;
}

std::int64_t HxBigFile::GetFileSize() const
{
    if (m_File < 0)
        return 0;
    struct stat status;
    if (::fstat(m_File, &status) != 0)
    {
        m_LastError = static_cast<std::uint32_t>(errno);
        return 0;
    }
    return static_cast<std::int64_t>(status.st_size);
}

bool HxBigFile::ResizeFile(std::int64_t size)
{
    if (m_File < 0)
        return false;
    if (size < 0 || size > std::numeric_limits<std::int64_t>::max() - m_SectorSize)
    {
        m_LastError = EINVAL;
        return false;
    }
    if (::ftruncate(m_File, static_cast<off_t>(Up(size, m_SectorSize))) != 0)
    {
        m_LastError = static_cast<std::uint32_t>(errno);
        return false;
    }
    return true;
}

bool HxBigFile::ReadData(void* destination, std::int64_t position, int length) const
{
    if (m_File < 0)
        return false;
    if (!ValidRange(position, length, m_SectorSize) || (destination == nullptr && length > 0))
    {
        m_LastError = EINVAL;
        return false;
    }
    const std::int64_t s = m_SectorSize;
    const std::int64_t start = Down(position, s);
    const std::int64_t end = Up(position + length, s);
    const std::int64_t head = position - start;
    AlignedBuffer buffer = AllocateAligned(end - start, m_SectorSize);
    if (!buffer)
    {
        m_LastError = ENOMEM;
        return false;
    }
    const std::int64_t got = ReadSectors(buffer.get(), start, end - start);
    if (got < 0)
        return false;
    if (got < head + length)
    {
        // The file ends before the last byte asked for.
        m_LastError = EIO;
        return false;
    }
    if (length > 0)
        std::memcpy(destination, buffer.get() + head, static_cast<std::size_t>(length));
    return true;
}

bool HxBigFile::WriteData(const void* source, std::int64_t position, int length)
{
    if (m_File < 0)
        return false;
    if (!ValidRange(position, length, m_SectorSize) || (source == nullptr && length > 0))
    {
        m_LastError = EINVAL;
        return false;
    }
    const std::int64_t s = m_SectorSize;
    const std::int64_t start = Down(position, s);
    const std::int64_t head = position - start;
    const std::int64_t end = Up(position + length, s);
    AlignedBuffer buffer = AllocateAligned(end - start, m_SectorSize);
    if (!buffer)
    {
        m_LastError = ENOMEM;
        return false;
    }
    // Sectors only partly covered are read back first; what lies beyond the end of the file stays
    // zero in the buffer.
    if ((position + length) % s != 0 && ReadSectors(buffer.get() + (end - start - s), end - s, s) < 0)
        return false;
    if (head != 0 && ReadSectors(buffer.get(), start, s) < 0)
        return false;
    if (length > 0)
        std::memcpy(buffer.get() + head, source, static_cast<std::size_t>(length));
    return WriteSectors(buffer.get(), start, end - start);
}

bool HxBigFile::GetSectorSize(const std::string& /*fileName*/)
{
    // Unbuffered transfers on Linux need the alignment of the largest logical block size in use,
    // which 4096 bytes covers; it is the same for every file system, so nothing is asked of it.
    m_SectorSize = kSectorSize;
    m_LastError = 0;
    return true;
}

std::int64_t HxBigFile::ReadSectors(void* buffer, std::int64_t position, std::int64_t length) const
{
    if (m_Observer)
        m_Observer(HxTransfer{false, position, length});
    std::int64_t done = 0;
    while (done < length)
    {
        const ssize_t n =
            ::pread(m_File, static_cast<unsigned char*>(buffer) + done,
                    static_cast<std::size_t>(length - done), static_cast<off_t>(position + done));
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            m_LastError = static_cast<std::uint32_t>(errno);
            return -1;
        }
        done += n;
        // A short read of a regular file ends at its end; an unbuffered read may not continue at
        // the unaligned position after it.
        if (n == 0 || done < length)
            break;
    }
    return done;
}

bool HxBigFile::WriteSectors(const void* buffer, std::int64_t position, std::int64_t length)
{
    if (m_Observer)
        m_Observer(HxTransfer{true, position, length});
    std::int64_t done = 0;
    while (done < length)
    {
        const ssize_t n =
            ::pwrite(m_File, static_cast<const unsigned char*>(buffer) + done,
                     static_cast<std::size_t>(length - done), static_cast<off_t>(position + done));
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            m_LastError = static_cast<std::uint32_t>(errno);
            return false;
        }
        if (n == 0)
        {
            m_LastError = EIO;
            return false;
        }
        done += n;
    }
    return true;
}

} // namespace LandweaveLib::IO
