#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace LandweaveLib::IO
{

/// What the file system says of a file without reading it: which file it is (device and inode),
/// what kind, how large, and when its contents (modification time) and its inode (change time) last
/// changed, to the nanosecond where the file system keeps them. The change time moves on every
/// write, whoever writes and whatever modification time a writer sets afterwards, so a file whose
/// identity is unchanged was not written meanwhile unless the file system's clock is coarser than
/// the writes (see `TakenAfterLastChange`).
struct HxFileIdentity
{
    enum Kind
    {
        Regular,
        Folder,
        Link,
        Other
    };
    Kind kind = Other;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    std::int64_t changedSeconds = 0;
    std::int64_t changedNanoseconds = 0;

    /// The identity of `path` now; a symbolic link is followed when `followLinks`, else it is the
    /// link's own (kind `Link`). Nothing when the name does not exist or cannot be looked at.
    static std::optional<HxFileIdentity> Of(const std::string& path, bool followLinks);

    /// The same file: the same device and inode.
    bool SameFileAs(const HxFileIdentity& other) const;
    /// The same file, of the same kind and size, with the same modification and change times.
    bool operator==(const HxFileIdentity& other) const;
    bool operator!=(const HxFileIdentity& other) const { return !(*this == other); }

    /// Whether both times of the file lie before `seconds`.`nanoseconds` of the file system's clock
    /// (`ClockNow`): a file that was changed in the same tick of a coarse clock as a look at it may
    /// be changed again without its times moving, so only a look taken after that tick vouches for
    /// the contents it saw.
    bool ChangedBefore(std::int64_t seconds, std::int64_t nanoseconds) const;
};

/// The clock that the file system stamps files with (the real-time clock), as seconds and
/// nanoseconds.
void FileClockNow(std::int64_t& seconds, std::int64_t& nanoseconds);

} // namespace LandweaveLib::IO
