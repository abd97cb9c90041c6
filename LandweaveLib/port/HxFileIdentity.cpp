/*
 * Takes snapshots of what the system records about a file and tells whether two of them show the
 * same, unchanged file. A path and an open descriptor go through one conversion from `stat`.
 * ChangedBefore weighs a snapshot against a HxFileMoment, allowing for how coarsely file times are
 * stamped.
 */
#include "LandweaveLib/HxFileIdentity.h"

#include <ctime>

#include <sys/stat.h>

namespace LandweaveLib::IO
{

// Read from the coarse clock, which advances by kernel ticks, as Linux file times commonly do; a
// precise clock could already be ahead of the stamp of a later write.
HxFileMoment HxFileMoment::Now()
{
    struct timespec now
    {
    };
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return HxFileMoment{static_cast<std::int64_t>(now.tv_sec), static_cast<std::int64_t>(now.tv_nsec)};
}

namespace
{
HxFileIdentity IdentityOf(const struct stat& status)
{
    HxFileIdentity identity;
    identity.kind = S_ISREG(status.st_mode)   ? HxFileIdentity::Regular
                    : S_ISDIR(status.st_mode) ? HxFileIdentity::Folder
                    : S_ISLNK(status.st_mode) ? HxFileIdentity::Link
                                              : HxFileIdentity::Other;
    identity.device = static_cast<std::uint64_t>(status.st_dev);
    identity.inode = static_cast<std::uint64_t>(status.st_ino);
    identity.size = static_cast<std::uint64_t>(status.st_size);
    identity.modifiedSeconds = static_cast<std::int64_t>(status.st_mtim.tv_sec);
    identity.modifiedNanoseconds = static_cast<std::int64_t>(status.st_mtim.tv_nsec);
    identity.changedSeconds = static_cast<std::int64_t>(status.st_ctim.tv_sec);
    identity.changedNanoseconds = static_cast<std::int64_t>(status.st_ctim.tv_nsec);
    return identity;
}
} // namespace

// Without `followLinks` a symbolic link is itself described, so only then can this give Link.
// Every failure gives nullopt, not just a missing file.
std::optional<HxFileIdentity> HxFileIdentity::Of(const std::string& path, bool followLinks)
{
    struct stat status
    {
    };
    if (path.empty() || (followLinks ? ::stat(path.c_str(), &status) : ::lstat(path.c_str(), &status)) != 0)
        return std::nullopt;
    return IdentityOf(status);
}

std::optional<HxFileIdentity> HxFileIdentity::OfOpenFile(int fd)
{
    struct stat status
    {
    };
    if (::fstat(fd, &status) != 0)
        return std::nullopt;
    return IdentityOf(status);
}

bool HxFileIdentity::SameFileAs(const HxFileIdentity& other) const
{
    return device == other.device && inode == other.inode;
}

// An inode number can be reused after a deletion, so the rest is compared too.
bool HxFileIdentity::operator==(const HxFileIdentity& other) const
{
    return SameFileAs(other) && kind == other.kind && size == other.size &&
           modifiedSeconds == other.modifiedSeconds && modifiedNanoseconds == other.modifiedNanoseconds &&
           changedSeconds == other.changedSeconds && changedNanoseconds == other.changedNanoseconds;
}

namespace
{
const std::int64_t NanosecondsPerSecond = 1000000000;

// The unit in which a time of `nanoseconds` past its second was stamped, at most.
std::int64_t UnitOfStamp(std::int64_t nanoseconds)
{
    // Zero is divisible by every unit and would keep the loop going, so the coarsest stamp, two
    // seconds, is assumed.
    if (nanoseconds == 0)
        return 2 * NanosecondsPerSecond;
    std::int64_t unit = 1;
    // Ends at the last trailing zero: 120000000 gives 10000000, a stamp of 10 ms.
    while (nanoseconds % (unit * 10) == 0)
        unit *= 10;
    return unit;
}

// Whether the time `seconds` + `nanoseconds` lies before `moment` by its unit at least.
bool StampedBefore(std::int64_t seconds, std::int64_t nanoseconds, const HxFileMoment& moment)
{
    const std::int64_t unit = UnitOfStamp(nanoseconds);
    std::int64_t lastSeconds = moment.seconds - unit / NanosecondsPerSecond;
    std::int64_t lastNanoseconds = moment.nanoseconds - unit % NanosecondsPerSecond;
    // One borrow is enough, as less than a second was subtracted here: 10 s + 3000000 ns less
    // 10000000 ns is 9 s + 993000000 ns.
    if (lastNanoseconds < 0)
    {
        lastNanoseconds += NanosecondsPerSecond;
        --lastSeconds;
    }
    return seconds < lastSeconds || (seconds == lastSeconds && nanoseconds <= lastNanoseconds);
}
} // namespace

// Both times must pass: a program can set the modification time back, but doing so moves the
// change time on.
bool HxFileIdentity::ChangedBefore(const HxFileMoment& moment) const
{
    return StampedBefore(modifiedSeconds, modifiedNanoseconds, moment) &&
           StampedBefore(changedSeconds, changedNanoseconds, moment);
}

} // namespace LandweaveLib::IO
