#include "LandweaveLib/HxFileDigest.h"
#include "LandweaveLib/HxContentDigest.h"
#include "LandweaveLib/HxFileAsRead.h"
#include "LandweaveLib/HxFileIdentity.h"
#include "LandweaveTestSupport.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace HxFileDigestTests
{

namespace fs = boost::filesystem;
using LandweaveLib::IO::HxContentDigest;
using LandweaveLib::IO::HxFileAsRead;
using LandweaveLib::IO::HxFileClock;
using LandweaveLib::IO::HxFileDigest;
using LandweaveLib::IO::HxFileDigests;
using LandweaveLib::IO::HxFileIdentity;
using LandweaveLib::IO::HxFileMoment;
using LandweaveTest::TempDir;
using LandweaveTest::WriteTextFile;

namespace
{
// Bytes 0 … n - 1 of a fixed pattern.
std::string Pattern(std::size_t n)
{
    std::string bytes;
    for (std::size_t i = 0; i < n; ++i)
        bytes.push_back(static_cast<char>((i * 131 + 7) & 0xff));
    return bytes;
}

// A day from now: a reading that begins then trusts every file written in a test.
HxFileMoment ADayFromNow()
{
    const HxFileMoment now = HxFileMoment::Now();
    return HxFileMoment{now.seconds + 24 * 60 * 60, now.nanoseconds};
}

// Waits until the file system's clock has passed the times of the file `path` by their unit, so that
// whatever changes the file from then on moves its change time, however coarse its stamps.
void LetTheClockPass(const std::string& path)
{
    for (;;)
    {
        const std::optional<HxFileIdentity> file = HxFileIdentity::Of(path, false);
        if (!file || file->ChangedBefore(HxFileMoment::Now()))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Writes `bytes` over the file `path` in place (same inode), then gives it back the modification
// time it had, as a writer that hides its write would.
void RewriteInPlaceKeepingItsTime(const std::string& path, const std::string& bytes)
{
    struct stat before
    {
    };
    ASSERT_EQ(0, ::stat(path.c_str(), &before));
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(static_cast<ssize_t>(bytes.size()), ::pwrite(fd, bytes.data(), bytes.size(), 0));
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(0, ::futimens(fd, times));
    ::close(fd);
}

// Gives the file `path` the modification time `seconds` + `nanoseconds`; its change time becomes
// the present.
void SetModified(const std::string& path, std::int64_t seconds, std::int64_t nanoseconds)
{
    const struct timespec times[2] = {{0, UTIME_OMIT},
                                      {static_cast<time_t>(seconds), static_cast<long>(nanoseconds)}};
    ASSERT_EQ(0, ::utimensat(AT_FDCWD, path.c_str(), times, 0));
}

} // namespace

// The digest is XXH64 with seed 0 (values of the reference implementation), whatever the pieces it is
// fed in.
TEST(HxContentDigest, IsXxh64OfTheBytesFedInAnyPieces)
{
    const struct
    {
        std::size_t size;
        std::uint64_t digest;
    } cases[] = {{0, 0xef46db3751d8e999ULL},   {1, 0xa96c7f0ce858bbb7ULL},   {3, 0xbed43740ee6332bbULL},
                 {4, 0xfa212ae44b3bb23dULL},   {8, 0x994b676b71ce94ddULL},   {9, 0x572b84c18b983af8ULL},
                 {31, 0x6711d55e306b5d8fULL},  {32, 0x07f7b8e3bc5d6e25ULL},  {33, 0x09f85eeb4e1cbe9fULL},
                 {63, 0xb7c9968c066cb6a5ULL},  {64, 0x50d4159a0411632eULL},  {65, 0xd277176bff863efcULL},
                 {100, 0x9ddada11d3dc2d8fULL}, {1000, 0x0bf0bdbcc82eb373ULL}};
    for (const auto& c : cases)
    {
        const std::string bytes = Pattern(c.size);
        EXPECT_EQ(c.digest, HxContentDigest::Of(bytes.data(), bytes.size())) << c.size;
        for (std::size_t piece : {1u, 5u, 31u, 33u})
        {
            HxContentDigest digest;
            for (std::size_t at = 0; at < bytes.size(); at += piece)
                digest.Update(bytes.data() + at, std::min(piece, bytes.size() - at));
            EXPECT_EQ(c.digest, digest.Value()) << c.size << " in pieces of " << piece;
        }
    }
}

// A copy, made or assigned, goes on from where the original stood and apart from it.
TEST(HxContentDigest, ACopyGoesOnFromWhereTheOriginalStood)
{
    const std::string bytes = Pattern(100);
    const std::uint64_t whole = HxContentDigest::Of(bytes.data(), bytes.size());
    const std::uint64_t head = HxContentDigest::Of(bytes.data(), 40);

    HxContentDigest original;
    original.Update(bytes.data(), 40);
    HxContentDigest made(original);
    HxContentDigest assigned;
    assigned.Update("other bytes", 11);
    assigned = original;
    for (HxContentDigest* copy : {&made, &assigned})
    {
        copy->Update(bytes.data() + 40, bytes.size() - 40);
        EXPECT_EQ(whole, copy->Value());
    }
    EXPECT_EQ(head, original.Value());
    const HxContentDigest& same = assigned;
    assigned = same;
    EXPECT_EQ(whole, assigned.Value());
}

TEST(HxFileDigest, TellsMissingRegularAndOtherFilesApart)
{
    TempDir dir;
    const std::string bytes = Pattern(3 * 1024 * 1024 + 17);
    WriteTextFile(dir.File("map.asc"), bytes);
    fs::create_symlink(dir.Path() / "map.asc", dir.Path() / "link.asc");
    fs::create_directories(dir.Path() / "folder");
    ASSERT_EQ(0, ::mkfifo(dir.File("pipe").c_str(), 0600));

    const HxFileDigest map = HxFileDigest::Of(dir.File("map.asc"), false);
    EXPECT_EQ(HxFileDigest::Regular, map.state);
    EXPECT_EQ(bytes.size(), map.size);
    EXPECT_EQ(HxContentDigest::Of(bytes.data(), bytes.size()), map.digest);
    EXPECT_TRUE(HxFileDigest::Of(dir.File("link.asc"), true).SameAs(map));
    // A link is not the file it names where links are not followed; neither a folder nor a pipe is
    // read (the pipe without waiting for a writer).
    for (const char* name : {"folder", "pipe"})
        EXPECT_EQ(HxFileDigest::Unreadable, HxFileDigest::Of(dir.File(name), true).state) << name;
    EXPECT_EQ(HxFileDigest::Unreadable, HxFileDigest::Of(dir.File("link.asc"), false).state);
    EXPECT_EQ(HxFileDigest::Missing, HxFileDigest::Of(dir.File("none.asc"), true).state);
    EXPECT_TRUE(HxFileDigest::Of(dir.File("none.asc"), true).SameAs(HxFileDigest::Of(dir.File("x"), false)));
    EXPECT_FALSE(
        HxFileDigest::Of(dir.File("folder"), true).SameAs(HxFileDigest::Of(dir.File("folder"), true)));

    WriteTextFile(dir.File("map.asc"), bytes.substr(0, bytes.size() - 1) + "!");
    EXPECT_FALSE(HxFileDigest::Of(dir.File("map.asc"), false).SameAs(map));
}

// A file whose digest was taken is not read again while it stays as it was; whatever moves its
// identity or its times (a rewrite at the same size with its modification time put back, a link
// turned to another file, a file put in its place, a removal) makes it read again at the next look,
// and so does a file changed in the same tick of the clock as its reading began. The readings begin
// a day after the files' times, unless a case places them otherwise.
TEST(HxFileDigests, ReadsAFileAgainOnlyWhenItMayHaveChanged)
{
    TempDir dir;
    const std::string map = dir.File("map.asc");
    const std::string other = dir.File("other.asc");
    const std::string link = dir.File("link.asc");
    WriteTextFile(map, "year 1\n");
    WriteTextFile(other, "year 2\n");
    fs::create_symlink(map, link);

    const HxFileMoment later = ADayFromNow();
    HxFileMoment moment = later;
    HxFileDigests digests([&] { return moment; });
    const HxFileDigest first = digests.Of(map, false);
    EXPECT_EQ(HxFileDigest::OfBytes("year 1\n", 7).digest, first.digest);
    EXPECT_EQ(1u, digests.FilesRead());
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(digests.Of(map, false).SameAs(first));
    EXPECT_EQ(1u, digests.FilesRead());
    // Through a link, which is followed to its file, or not.
    EXPECT_TRUE(digests.Of(link, true).SameAs(first));
    EXPECT_EQ(HxFileDigest::Unreadable, digests.Of(link, false).state);
    EXPECT_TRUE(digests.Of(link, true).SameAs(first));
    EXPECT_EQ(2u, digests.FilesRead());
    // Nor at the next look, the file as it was.
    digests.NewLook();
    EXPECT_TRUE(digests.Of(map, false).SameAs(first));
    EXPECT_TRUE(digests.Of(link, true).SameAs(first));
    EXPECT_EQ(2u, digests.FilesRead());

    // Each change but the last moves the file's identity: its change time moves once the clock has
    // passed the file's times.
    const struct
    {
        const char* what;
        std::function<void()> change;
        std::string expected;
    } changes[] = {
        {"rewritten in place at the same size, its time put back",
         [&]
         {
             LetTheClockPass(map);
             RewriteInPlaceKeepingItsTime(map, "year 9\n");
         },
         "year 9\n"},
        {"replaced by another file", [&] { fs::rename(other, map); }, "year 2\n"},
        {"replaced at the same size in the tick its reading began",
         [&]
         {
             // Written, read and written again at once: within one tick of a coarse clock even
             // the change time stays, and only the time of the reading, in the tick of the
             // write, tells.
             LetTheClockPass(map);
             WriteTextFile(map, "year 3\n");
             const std::optional<HxFileIdentity> written = HxFileIdentity::Of(map, false);
             ASSERT_TRUE(written);
             moment = HxFileMoment{written->changedSeconds, written->changedNanoseconds};
             digests.NewLook();
             digests.Of(map, false);
             moment = later;
             RewriteInPlaceKeepingItsTime(map, "year 4\n");
         },
         "year 4\n"},
    };
    for (const auto& c : changes)
    {
        SCOPED_TRACE(c.what);
        c.change();
        digests.NewLook();
        const HxFileDigest now = digests.Of(map, false);
        EXPECT_TRUE(now.SameAs(HxFileDigest::OfBytes(c.expected.data(), c.expected.size())));
        EXPECT_TRUE(digests.Of(link, true).SameAs(now));
    }

    fs::remove(map);
    digests.NewLook();
    EXPECT_EQ(HxFileDigest::Missing, digests.Of(map, false).state);
    EXPECT_EQ(HxFileDigest::Missing, digests.Of(link, true).state);
    WriteTextFile(map, "back\n");
    digests.NewLook();
    EXPECT_TRUE(digests.Of(link, true).SameAs(HxFileDigest::OfBytes("back\n", 5)));

    // Within one look a file is looked at once, unless the caller says that it wrote it.
    digests.NewLook();
    const HxFileDigest back = digests.Of(map, false);
    WriteTextFile(map, "again\n");
    EXPECT_TRUE(digests.Of(map, false).SameAs(back));
    digests.Forget(map);
    EXPECT_TRUE(digests.Of(map, false).SameAs(HxFileDigest::OfBytes("again\n", 6)));

    // Whether a file may be replaced is asked again once its permissions changed.
    digests.NewLook();
    digests.Of(map, false);
    EXPECT_TRUE(digests.MayBeReplaced(map));
    LetTheClockPass(map);
    fs::permissions(map, fs::owner_read | fs::group_read);
    digests.NewLook();
    digests.Of(map, false);
    EXPECT_FALSE(digests.MayBeReplaced(map));
    fs::permissions(map, fs::owner_read | fs::owner_write);

    const std::uint64_t read = digests.FilesRead();
    digests.Clear();
    digests.Of(map, false);
    EXPECT_EQ(read + 1, digests.FilesRead());
}

// The digests take the moment each reading begins from their owner's clock, set here against the
// file's own times: a file whose times do not lie before that moment by the unit of their stamps
// is read again at the next look, though nothing moved; one whose times do is not. The stamps of
// 10 ms are those of exFAT (and of FAT's change time), the whole seconds those of FAT's two-second
// modification time: a write later in the unit that holds the moment leaves the same time.
TEST(HxFileDigests, TrustAFileUnreadOnlyWhenItsTimesLieBeforeTheMomentOfItsReadingByTheirUnit)
{
    TempDir dir;
    const std::string map = dir.File("map.asc");
    WriteTextFile(map, "year 1\n");
    const std::optional<HxFileIdentity> written = HxFileIdentity::Of(map, false);
    ASSERT_TRUE(written);
    // A day after the file's change, so that the change time that each row's new modification time
    // gives lies well before it, however long the rows take.
    const std::int64_t ahead = written->changedSeconds + 24 * 60 * 60;
    const struct
    {
        const char* what;
        // The modification time given to the file first; none keeps the written one.
        std::optional<HxFileMoment> modified;
        // The moment of the readings, after the modification time given, else the change time.
        std::int64_t secondsAfter, nanosecondsAfter;
        bool readAgain;
    } rows[] = {
        {"its reading begun a second before its change time", std::nullopt, -1, 0, true},
        {"its reading begun at its change time", std::nullopt, 0, 0, true},
        {"its reading begun two seconds after its times", std::nullopt, 2, 0, false},
        {"modified at the start of the unit of 10 ms that holds the moment", HxFileMoment{ahead, 10'000'000},
         0, 5'000'000, true},
        {"modified in the unit of 10 ms before the moment", HxFileMoment{ahead, 10'000'000}, 0, 10'000'000,
         false},
        {"modified on the second, a second and a half before the moment", HxFileMoment{ahead, 0}, 1,
         500'000'000, true},
        {"modified on the second, two seconds before the moment", HxFileMoment{ahead, 0}, 2, 0, false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        if (row.modified)
            SetModified(map, row.modified->seconds, row.modified->nanoseconds);
        const std::optional<HxFileIdentity> file = HxFileIdentity::Of(map, false);
        ASSERT_TRUE(file);
        // A file system whose stamps are coarser than the time given (whole seconds) cannot hold it.
        if (row.modified && (file->modifiedSeconds != row.modified->seconds ||
                             file->modifiedNanoseconds != row.modified->nanoseconds))
            continue;
        const HxFileMoment from =
            row.modified.value_or(HxFileMoment{file->changedSeconds, file->changedNanoseconds});
        const std::int64_t nanoseconds = from.nanoseconds + row.nanosecondsAfter;
        const HxFileMoment moment{from.seconds + row.secondsAfter + nanoseconds / 1'000'000'000,
                                  nanoseconds % 1'000'000'000};
        HxFileDigests digests([&] { return moment; });
        EXPECT_TRUE(digests.Of(map, false).SameAs(HxFileDigest::OfBytes("year 1\n", 7)));
        digests.NewLook();
        EXPECT_TRUE(digests.Of(map, false).SameAs(HxFileDigest::OfBytes("year 1\n", 7)));
        EXPECT_EQ(row.readAgain ? 2u : 1u, digests.FilesRead());
    }
}

// What was read vouches for a file only when the file stayed as it was from before its reading to
// its end, and only while it stays so, its times before the moment of the reading by their unit.
TEST(HxFileAsRead, VouchesOnlyForAFileThatStayedAsItWasWhenRead)
{
    HxFileIdentity stamped;
    stamped.kind = HxFileIdentity::Regular;
    stamped.device = 1;
    stamped.inode = 2;
    stamped.size = 7;
    stamped.modifiedSeconds = stamped.changedSeconds = 100;
    stamped.modifiedNanoseconds = stamped.changedNanoseconds = 10'000'000;
    HxFileIdentity rewritten = stamped;
    rewritten.changedNanoseconds = 20'000'000;
    HxFileMoment moment{100, 30'000'000};
    const HxFileClock clock = [&]
    {
        return moment;
    };

    EXPECT_FALSE(HxFileAsRead(clock).Shows(stamped));
    HxFileAsRead changed(clock);
    EXPECT_FALSE(changed.End(stamped, rewritten));
    EXPECT_FALSE(changed.Shows(stamped));
    EXPECT_FALSE(changed.Shows(rewritten));
    HxFileAsRead gone(clock);
    EXPECT_FALSE(gone.End(stamped, std::nullopt));
    EXPECT_FALSE(gone.Shows(stamped));

    HxFileAsRead kept(clock);
    EXPECT_TRUE(kept.End(stamped, stamped));
    EXPECT_TRUE(kept.Shows(stamped));
    EXPECT_FALSE(kept.Shows(rewritten));
    EXPECT_FALSE(kept.Shows(std::nullopt));

    // Read from a moment in the unit of the file's stamps that holds them.
    moment = HxFileMoment{100, 15'000'000};
    HxFileAsRead early(clock);
    EXPECT_TRUE(early.End(stamped, stamped));
    EXPECT_FALSE(early.Shows(stamped));
}

// The times of a file vouch for what was read of it from a moment on only when they lie before the
// moment by the unit of the file system's stamps, which each time's fraction of a second bounds: a
// write in the tick of the moment, or later in the unit of the stamps that holds it, may leave the
// same times. A time without a fraction may be one of two seconds.
TEST(HxFileIdentity, OnlyTimesBeforeTheMomentByTheirUnitVouchForWhatWasRead)
{
    const struct
    {
        const char* what;
        HxFileMoment modified, changed, moment;
        bool before;
    } rows[] = {
        {"nanoseconds, a nanosecond before", {100, 123456789}, {100, 123456789}, {100, 123456788}, false},
        {"nanoseconds, in the tick", {100, 123456789}, {100, 123456789}, {100, 123456789}, false},
        {"nanoseconds, a nanosecond after", {100, 123456789}, {100, 123456789}, {100, 123456790}, true},
        {"nanoseconds, the next second", {100, 123456789}, {100, 123456789}, {101, 0}, true},
        {"nanoseconds, the second before", {100, 123456789}, {100, 123456789}, {99, 999999999}, false},
        {"changed after the moment", {100, 123456789}, {100, 123456999}, {100, 123456900}, false},
        {"changed before, modified after", {100, 123456999}, {100, 123456789}, {100, 123456900}, false},
        {"100 ns, in the unit", {100, 500}, {100, 500}, {100, 501}, false},
        {"100 ns, the end of the unit", {100, 500}, {100, 500}, {100, 599}, false},
        {"100 ns, the next unit", {100, 500}, {100, 500}, {100, 600}, true},
        {"10 ms, in the unit", {100, 10'000'000}, {100, 10'000'000}, {100, 13'000'000}, false},
        {"10 ms, the end of the unit", {100, 10'000'000}, {100, 10'000'000}, {100, 19'999'999}, false},
        {"10 ms, the next unit", {100, 10'000'000}, {100, 10'000'000}, {100, 20'000'000}, true},
        {"100 ms, in the unit", {100, 100'000'000}, {100, 100'000'000}, {100, 150'000'000}, false},
        {"100 ms, the next unit", {100, 100'000'000}, {100, 100'000'000}, {100, 200'000'000}, true},
        {"FAT, in the change time's unit", {100, 0}, {101, 370'000'000}, {101, 390'000'000}, false},
        {"FAT, past both units", {100, 0}, {101, 370'000'000}, {102, 0}, true},
        {"whole seconds, in the second", {100, 0}, {100, 0}, {100, 999'999'999}, false},
        {"whole seconds, the second after", {100, 0}, {100, 0}, {101, 999'999'999}, false},
        {"whole seconds, two seconds after", {100, 0}, {100, 0}, {102, 0}, true},
        {"modified on a second long before", {90, 0}, {100, 123456789}, {100, 200'000'000}, true},
    };
    for (const auto& row : rows)
    {
        HxFileIdentity identity;
        identity.modifiedSeconds = row.modified.seconds;
        identity.modifiedNanoseconds = row.modified.nanoseconds;
        identity.changedSeconds = row.changed.seconds;
        identity.changedNanoseconds = row.changed.nanoseconds;
        EXPECT_EQ(row.before, identity.ChangedBefore(row.moment)) << row.what;
    }

    const HxFileMoment now = HxFileMoment::Now();
    TempDir dir;
    WriteTextFile(dir.File("new.txt"), "x");
    const std::optional<HxFileIdentity> written = HxFileIdentity::Of(dir.File("new.txt"), false);
    ASSERT_TRUE(written);
    EXPECT_FALSE(written->ChangedBefore(now));
}

TEST(HxFileDigest, SmallFilesAreReadWholeOrNotAtAll)
{
    TempDir dir;
    WriteTextFile(dir.File("record.txt"), "twelve bytes");
    fs::create_symlink(dir.Path() / "record.txt", dir.Path() / "link.txt");
    ASSERT_EQ(0, ::mkfifo(dir.File("pipe").c_str(), 0600));
    EXPECT_EQ("twelve bytes",
              LandweaveLib::IO::ReadSmallRegularFile(dir.File("record.txt"), 12).value_or("-"));
    EXPECT_FALSE(LandweaveLib::IO::ReadSmallRegularFile(dir.File("record.txt"), 11));
    EXPECT_FALSE(LandweaveLib::IO::ReadSmallRegularFile(dir.File("link.txt"), 100));
    EXPECT_FALSE(LandweaveLib::IO::ReadSmallRegularFile(dir.File("pipe"), 100));
    EXPECT_FALSE(LandweaveLib::IO::ReadSmallRegularFile(dir.File("none"), 100));
    EXPECT_EQ("twelve", LandweaveLib::IO::ReadRegularFileStart(dir.File("link.txt"), 6).value_or("-"));
    EXPECT_EQ("twelve bytes",
              LandweaveLib::IO::ReadRegularFileStart(dir.File("record.txt"), 64).value_or("-"));
    EXPECT_FALSE(LandweaveLib::IO::ReadRegularFileStart(dir.File("pipe"), 6));
}

} // namespace HxFileDigestTests
