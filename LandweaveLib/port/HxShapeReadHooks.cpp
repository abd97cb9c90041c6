#include "port/HxShapeReadHooks.h"

#include "port/HxShapeFileCalls.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace LandweaveLib::port
{

namespace
{
// Large enough that a sequential walk over records makes few reads, small enough per open file.
constexpr std::size_t kBlockSize = 256 * 1024;

struct BufferedFile
{
    int descriptor = -1;
    // The position the next read starts at, as the library's seek and tell see it.
    SAOffset position = 0;
    // The bytes of the file from `blockStart` on, `block.size()` of them.
    SAOffset blockStart = 0;
    std::vector<char> block;
};

BufferedFile* FileOf(SAFile file)
{
    return reinterpret_cast<BufferedFile*>(file);
}

// A read error ends a read short; the library sees the shorter count.
std::size_t ReadAt(int descriptor, char* target, std::size_t size, SAOffset offset)
{
    int ignored = 0;
    return ShapeFileCalls::ReadAt(descriptor, target, size, offset, ignored);
}

SAFile Open(const char* filename, const char* access)
{
    if (filename == nullptr || !IsShapeReadAccess(access))
        return nullptr;
    const int descriptor = ShapeFileCalls::Open(filename, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return nullptr;
    auto file = std::make_unique<BufferedFile>();
    file->descriptor = descriptor;
    return reinterpret_cast<SAFile>(file.release());
}

SAOffset Read(void* target, SAOffset size, SAOffset count, SAFile handle)
{
    BufferedFile* file = FileOf(handle);
    std::size_t wanted = 0;
    if (!ShapeFileCalls::RequestBytes(size, count, wanted))
        return 0;
    char* out = static_cast<char*>(target);
    std::size_t done = 0;
    while (done < wanted)
    {
        const SAOffset at = file->position + done;
        if (at >= file->blockStart && at < file->blockStart + file->block.size())
        {
            const std::size_t offset = static_cast<std::size_t>(at - file->blockStart);
            const std::size_t take = std::min(wanted - done, file->block.size() - offset);
            std::memcpy(out + done, file->block.data() + offset, take);
            done += take;
            continue;
        }
        // A piece larger than a block goes straight to the caller, past the buffer.
        if (wanted - done >= kBlockSize)
        {
            const std::size_t got = ReadAt(file->descriptor, out + done, wanted - done, at);
            done += got;
            break;
        }
        file->block.resize(kBlockSize);
        const std::size_t got = ReadAt(file->descriptor, file->block.data(), kBlockSize, at);
        file->block.resize(got);
        file->blockStart = at;
        if (got == 0)
            break;
    }
    file->position += done;
    return done / size;
}

SAOffset Write(void*, SAOffset, SAOffset, SAFile)
{
    return 0;
}

SAOffset Seek(SAFile handle, SAOffset offset, int whence)
{
    BufferedFile* file = FileOf(handle);
    switch (whence)
    {
    case SEEK_SET:
        file->position = offset;
        return 0;
    case SEEK_CUR:
        file->position += offset;
        return 0;
    case SEEK_END:
    {
        struct stat status;
        if (::fstat(file->descriptor, &status) != 0)
            return static_cast<SAOffset>(-1);
        file->position = static_cast<SAOffset>(status.st_size) + offset;
        return 0;
    }
    default:
        return static_cast<SAOffset>(-1);
    }
}

SAOffset Tell(SAFile handle)
{
    return FileOf(handle)->position;
}

int Flush(SAFile)
{
    return 0;
}

int Close(SAFile handle)
{
    std::unique_ptr<BufferedFile> file(FileOf(handle));
    return ::close(file->descriptor);
}

SAHooks MakeHooks()
{
    SAHooks hooks;
    SASetupDefaultHooks(&hooks);
    hooks.FOpen = Open;
    hooks.FRead = Read;
    hooks.FWrite = Write;
    hooks.FSeek = Seek;
    hooks.FTell = Tell;
    hooks.FFlush = Flush;
    hooks.FClose = Close;
    return hooks;
}
} // namespace

bool IsShapeReadAccess(const char* access)
{
    return access != nullptr && (std::strcmp(access, "r") == 0 || std::strcmp(access, "rb") == 0);
}

SAHooks* ShapeReadHooks()
{
    // The library copies the hooks into each handle; this table is only read.
    static SAHooks hooks = MakeHooks();
    return &hooks;
}

} // namespace LandweaveLib::port
