#pragma once

#include "LandweaveLib/HxFileAsRead.h"
#include "LandweaveLib/HxFileIdentity.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

namespace LandweaveLib::IO
{

/// What a file was when it was looked at: missing, a regular file of a size and digest
/// (`HxContentDigest` of its bytes), or anything else (a folder, a link where none may be followed,
/// a file that cannot be read), which is never taken for the same file twice.
struct HxFileDigest
{
    enum State
    {
        Missing,
        Regular,
        Unreadable
    };
    State state = Unreadable;
    std::uint64_t size = 0;
    std::uint64_t digest = 0;

    /// The file `path` now, read to its end. A symbolic link is followed when `followLinks`, else the
    /// file is unreadable; a name that does not exist is missing. Nothing that is no regular file is
    /// read, and a FIFO of that name is never waited for.
    static HxFileDigest Of(const std::string& path, bool followLinks);
    /// What a regular file holding exactly `size` bytes at `data` would be.
    static HxFileDigest OfBytes(const void* data, std::size_t size);

    /// Both regular with the same size and digest, or both missing.
    bool SameAs(const HxFileDigest& other) const;
};

/// The digests of files taken once and given again while the files stay as they were, so that a
/// check that is repeated (at every step of a run) costs a look at each file and reads only what
/// changed since. A file is read again when its identity (`HxFileIdentity`: device, inode, kind,
/// size, modification and change time) differs from the one it had when it was read, and when its
/// times do not lie before the moment its reading began (`HxFileAsRead`: a file written in the same
/// tick of the file system's clock, or the same unit of its stamps, may be written again without
/// its times moving). A digest whose file changed while it was read is not kept. Used by one thread
/// at a time.
class HxFileDigests
{
public:
    /// The moment a reading begins is taken by `clock`.
    explicit HxFileDigests(HxFileClock clock = HxFileMoment::Now) : m_Clock(std::move(clock)) {}
    /// The moment of each reading from now on is taken by `clock`; what was read before stays.
    void SetClock(HxFileClock clock) { m_Clock = std::move(clock); }

    /// `HxFileDigest::Of(path, followLinks)`, without reading the file when a digest taken of it
    /// still holds, and without looking at it again when it was looked at since `NewLook`.
    HxFileDigest Of(const std::string& path, bool followLinks);
    /// Whether the regular file `path`, just looked at through `Of`, may be replaced
    /// (`ReplacementTarget` names it), asked again only when its identity moved since it was last
    /// asked.
    bool MayBeReplaced(const std::string& path);
    /// Begins a new look at the files: each is looked at again, once. Between two calls a file is
    /// taken to stay as it was when it was first looked at, unless `Forget` says that it was written:
    /// the caller calls it where others may have changed files (the start of a step, the end of a
    /// program's run).
    void NewLook() { ++m_Look; }
    /// Forgets what is known of `path`, which the caller has just written or removed.
    void Forget(const std::string& path);
    /// Forgets every digest: the next look at each file reads it.
    void Clear();
    /// How many regular files have been read, for tests and benchmarks.
    std::uint64_t FilesRead() const { return m_FilesRead; }

private:
    struct Entry
    {
        HxFileAsRead asRead;
        HxFileDigest digest;
        /// The look in which the file was last seen as it was when it was read.
        std::uint64_t look = 0;
        /// What `MayBeReplaced` answered for this identity, when it was asked.
        std::optional<bool> replaceable;
    };
    // One table for the names of regular files and one for the names of links followed to one.
    std::unordered_map<std::string, Entry> m_Entries[2];
    std::uint64_t m_FilesRead = 0;
    std::uint64_t m_Look = 1;
    HxFileClock m_Clock;
};

/// The first `maxBytes` bytes (or fewer, when the file is shorter) of the regular file `path`, its
/// links followed; nothing for a name that is missing, no regular file or cannot be read. A FIFO of
/// that name is never waited for.
std::optional<std::string> ReadRegularFileStart(const std::string& path, std::size_t maxBytes);

/// The whole contents of the regular file `path`, when it holds at most `maxBytes`; nothing for a
/// name that is missing, no regular file, a link (never followed), a file that cannot be read or a
/// longer one. A FIFO of that name is never waited for.
std::optional<std::string> ReadSmallRegularFile(const std::string& path, std::size_t maxBytes);

} // namespace LandweaveLib::IO
