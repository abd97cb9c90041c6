/*
 * Collects what the shape library writes to a file in one contiguous run of memory. The run goes
 * to disk when it reaches its limit, when a write lands apart from it, when a read needs bytes
 * outside it, and at a flush or close. Opening ties a file to the session current on the thread,
 * and the session keeps the first error code its files report. A session must outlive its files,
 * and nested sessions must end in reverse order, because both links are plain pointers.
 */
#include "port/HxShapeWriteHooks.h"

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
// The run of bytes a file keeps before it writes them out: a few large writes per file, and little
// memory per open file.
constexpr std::size_t kRunLimit = 1024 * 1024;

thread_local ShapeWriteSession* t_Current = nullptr;

struct WrittenFile
{
    int descriptor = -1;
    ShapeWriteSession* session = nullptr;
    // The position of the next read or write, as the library's seek and tell see it.
    SAOffset position = 0;
    // The bytes written from `runStart` on that are not in the file yet.
    SAOffset runStart = 0;
    std::vector<char> run;
    // Stays set once a step has failed: later reads and writes then return 0, and flush and close
    // return EOF, so a file with lost bytes is not taken for complete.
    bool failed = false;
};

WrittenFile* WrittenFileOf(SAFile file)
{
    return reinterpret_cast<WrittenFile*>(file);
}

void Fail(WrittenFile& file, int code)
{
    file.failed = true;
    // A code of 0 becomes EIO, because an error of 0 in the session means that nothing failed.
    if (file.session != nullptr)
        file.session->Fail(code != 0 ? code : EIO);
}

bool WriteAt(int descriptor, const char* bytes, std::size_t size, SAOffset offset, int& code)
{
    std::size_t done = 0;
    while (done < size)
    {
        const ssize_t put =
            ::pwrite(descriptor, bytes + done, size - done, static_cast<off_t>(offset + done));
        if (put < 0 && errno == EINTR)
            continue;
        // A result of 0 makes no progress and sets no errno; it counts as a full disk, so that the
        // loop ends.
        if (put <= 0)
        {
            code = put < 0 ? errno : ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(put);
    }
    return true;
}

/// Writes the run out; false (the failure recorded) when that fails.
bool WriteRun(WrittenFile& file)
{
    if (file.run.empty())
        return !file.failed;
    int code = 0;
    const bool written = WriteAt(file.descriptor, file.run.data(), file.run.size(), file.runStart, code);
    // The run is dropped after a failure too, and the failed flag then stops later writes.
    // Clearing keeps the capacity, so the next run reuses the memory.
    file.run.clear();
    if (!written)
        Fail(file, code);
    return written && !file.failed;
}

SAFile OpenFile(const char* filename, const char* access)
{
    if (filename == nullptr || access == nullptr)
        return nullptr;
    // Only the first letter and a '+' matter: "rb+" opens for both directions, "wb" creates or
    // empties the file, and "a" is refused.
    const bool update = std::strchr(access, '+') != nullptr;
    int flags = O_CLOEXEC;
    switch (access[0])
    {
    case 'r':
        flags |= update ? O_RDWR : O_RDONLY;
        break;
    case 'w':
        flags |= (update ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
        break;
    default:
        return nullptr;
    }
    const int descriptor = ShapeFileCalls::Open(filename, flags);
    if (descriptor < 0)
        return nullptr;
    auto file = std::make_unique<WrittenFile>();
    file->descriptor = descriptor;
    file->session = t_Current;
    return reinterpret_cast<SAFile>(file.release());
}

SAOffset WriteFile(void* source, SAOffset size, SAOffset count, SAFile handle)
{
    WrittenFile& file = *WrittenFileOf(handle);
    std::size_t bytes = 0;
    if (file.failed || !ShapeFileCalls::RequestBytes(size, count, bytes))
        return 0;
    // A write that neither continues nor overlaps the run starts a run of its own.
    const SAOffset runEnd = file.runStart + file.run.size();
    // With a run of 50 bytes at 100, a write at 120 changes it in place, one at 150 extends it,
    // and one at 99 or 151 sends it to disk first.
    if (!file.run.empty() && (file.position < file.runStart || file.position > runEnd))
        if (!WriteRun(file))
            return 0;
    if (file.run.empty())
        file.runStart = file.position;
    const std::size_t offset = static_cast<std::size_t>(file.position - file.runStart);
    if (offset + bytes > file.run.size())
        file.run.resize(offset + bytes);
    std::memcpy(file.run.data() + offset, source, bytes);
    file.position += bytes;
    // The limit is checked after the copy, so one large write can take the run beyond it.
    if (file.run.size() >= kRunLimit && !WriteRun(file))
        return 0;
    return count;
}

SAOffset ReadFile(void* target, SAOffset size, SAOffset count, SAFile handle)
{
    WrittenFile& file = *WrittenFileOf(handle);
    std::size_t bytes = 0;
    if (file.failed || !ShapeFileCalls::RequestBytes(size, count, bytes))
        return 0;
    std::size_t done = 0;
    // Only a request wholly inside the run is served from memory. For others the run goes to disk
    // first, so that the file holds the newest bytes when it is read.
    if (file.position >= file.runStart && file.position + bytes <= file.runStart + file.run.size())
    {
        std::memcpy(target, file.run.data() + (file.position - file.runStart), bytes);
        done = bytes;
    }
    else
    {
        if (!WriteRun(file))
            return 0;
        int code = 0;
        done = ShapeFileCalls::ReadAt(file.descriptor, static_cast<char*>(target), bytes, file.position, code);
        if (code != 0)
            Fail(file, code);
    }
    // A short read moves on by bytes but reports whole items: 10 bytes of 4-byte items give 2.
    file.position += done;
    return done / size;
}

SAOffset SeekFile(SAFile handle, SAOffset offset, int whence)
{
    WrittenFile& file = *WrittenFileOf(handle);
    switch (whence)
    {
    case SEEK_SET:
        file.position = offset;
        return 0;
    case SEEK_CUR:
        // The offset type is unsigned, so a step back arrives wrapped and the sum wraps back: 100
        // plus a wrapped -8 is 92.
        file.position += offset;
        return 0;
    case SEEK_END:
    {
        struct stat status;
        if (::fstat(file.descriptor, &status) != 0)
        {
            Fail(file, errno);
            return static_cast<SAOffset>(-1);
        }
        // The run may reach past the end on disk: with 4096 bytes there and a run of 100 at 4096,
        // the end is 4196.
        const SAOffset end = std::max(static_cast<SAOffset>(status.st_size), file.runStart + file.run.size());
        file.position = end + offset;
        return 0;
    }
    default:
        return static_cast<SAOffset>(-1);
    }
}

SAOffset TellFile(SAFile handle)
{
    return WrittenFileOf(handle)->position;
}

int FlushFile(SAFile handle)
{
    return WriteRun(*WrittenFileOf(handle)) ? 0 : EOF;
}

int CloseFile(SAFile handle)
{
    std::unique_ptr<WrittenFile> file(WrittenFileOf(handle));
    const bool written = WriteRun(*file);
    // Linux releases the descriptor even when the close is interrupted, so EINTR counts as closed;
    // closing again could hit a descriptor opened since by another thread.
    if (::close(file->descriptor) != 0 && errno != EINTR)
    {
        Fail(*file, errno);
        return EOF;
    }
    return written ? 0 : EOF;
}

int RemoveFile(const char* filename)
{
    return ::unlink(filename);
}

SAHooks MakeWriteHooks()
{
    SAHooks hooks;
    // The defaults fill the entries not set below, so this call has to come first.
    SASetupDefaultHooks(&hooks);
    hooks.FOpen = OpenFile;
    hooks.FRead = ReadFile;
    hooks.FWrite = WriteFile;
    hooks.FSeek = SeekFile;
    hooks.FTell = TellFile;
    hooks.FFlush = FlushFile;
    hooks.FClose = CloseFile;
    hooks.Remove = RemoveFile;
    return hooks;
}
} // namespace

ShapeWriteSession::ShapeWriteSession() : m_Previous(t_Current)
{
    t_Current = this;
}

ShapeWriteSession::~ShapeWriteSession()
{
    t_Current = m_Previous;
}

SAHooks* ShapeWriteSession::Hooks()
{
    // The library copies the hooks into each handle; this table is only read.
    static SAHooks hooks = MakeWriteHooks();
    return &hooks;
}

void ShapeWriteSession::Fail(int code)
{
    if (m_Error == 0)
        m_Error = code;
}

} // namespace LandweaveLib::port
