#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace LandweaveLib::IO
{

/// A moment of the clock that the file system stamps files with.
struct HxFileMoment
{
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;

    /// Now, by the clock the kernel stamps files with (the coarse real-time clock): a file written
    /// after this moment never carries an earlier time, but for what its file system cuts off to
    /// the unit of its stamps. A network file system stamps files by the server's clock, which
    /// this moment places only as far as the two clocks agree.
    static HxFileMoment Now();
};

/// Gives the moment a reading of a file begins: `HxFileMoment::Now`, unless the owner of what is
/// read gives another (a test that places the moment against a file's times).
using HxFileClock = std::function<HxFileMoment()>;

/// What the file system says of a file without reading it: which file it is (device and inode),
/// what kind, how large, and when its contents (modification time) and its inode (change time) last
/// changed, to the nanosecond where the file system keeps them. The change time moves on every
/// write, whoever writes and whatever modification time a writer sets afterwards, so a file whose
/// identity is unchanged was not written meanwhile, unless it was written within the same tick of
/// the file system's clock, or the same unit of its stamps, as the moment the identity was taken
/// (`ChangedBefore`).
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
    /// The identity of the file open as the descriptor `fd`; nothing when it cannot be looked at.
    static std::optional<HxFileIdentity> OfOpenFile(int fd);

    /// The same file: the same device and inode.
    bool SameFileAs(const HxFileIdentity& other) const;
    /// The same file, of the same kind and size, with the same modification and change times.
    bool operator==(const HxFileIdentity& other) const;
    bool operator!=(const HxFileIdentity& other) const { return !(*this == other); }

    /// Whether both times of the file lie before `moment` by the unit of its stamps at least, so
    /// that what was read of the file from that moment on shows what it holds for as long as its
    /// identity stays the same. A write from the moment on leaves a time later than the moment less
    /// that unit: the file system stamps the time of its clock's tick, cut down to its unit (a
    /// nanosecond; 10 ms for exFAT's times and FAT's change time; a second; two for FAT's
    /// modification time), so that a file changed in the tick or the unit that holds the moment may
    /// be changed again without its times moving. The unit of each time is taken as the largest
    /// power of ten that divides its fraction of a second, of a time without one as two seconds:
    /// never finer than the file system's unit, whatever the file system.
    bool ChangedBefore(const HxFileMoment& moment) const;
};

} // namespace LandweaveLib::IO
