#include "LandweaveLib/HxFileDigest.h"
#include "LandweaveLib/HxContentDigest.h"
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

// Past the tick of the file system's clock in which the files so far were written.
void LetTheClockTick()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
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
// and so does a file changed in the same tick of the clock as its reading began.
TEST(HxFileDigests, ReadsAFileAgainOnlyWhenItMayHaveChanged)
{
    TempDir dir;
    const std::string map = dir.File("map.asc");
    const std::string other = dir.File("other.asc");
    const std::string link = dir.File("link.asc");
    WriteTextFile(map, "year 1\n");
    WriteTextFile(other, "year 2\n");
    fs::create_symlink(map, link);
    LetTheClockTick();

    HxFileDigests digests;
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

    const struct
    {
        const char* what;
        std::function<void()> change;
        std::string expected;
    } changes[] = {
        {"rewritten in place at the same size, its time put back",
         [&] { RewriteInPlaceKeepingItsTime(map, "year 9\n"); }, "year 9\n"},
        {"replaced by another file", [&] { fs::rename(other, map); }, "year 2\n"},
        {"replaced at the same size in the tick its reading began",
         [&]
         {
             // Written, read and written again at once: within one tick of a coarse clock even
             // the change time stays, and only the time of the reading tells.
             WriteTextFile(map, "year 3\n");
             digests.NewLook();
             digests.Of(map, false);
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
    LetTheClockTick();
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

// The times of a file taken in the tick of a moment, or on a file system that keeps whole seconds
// only, do not vouch for what was read from that moment on.
TEST(HxFileIdentity, OnlyTimesBeforeTheMomentVouchForWhatWasRead)
{
    HxFileIdentity identity;
    identity.modifiedSeconds = identity.changedSeconds = 100;
    identity.modifiedNanoseconds = identity.changedNanoseconds = 500;
    const struct
    {
        std::int64_t seconds, nanoseconds;
        bool before;
    } moments[] = {{100, 499, false}, {100, 500, false}, {100, 501, true}, {101, 0, true}, {99, 999, false}};
    for (const auto& m : moments)
        EXPECT_EQ(m.before, identity.ChangedBefore(HxFileMoment{m.seconds, m.nanoseconds}))
            << m.seconds << "." << m.nanoseconds;
    identity.changedNanoseconds = 900;
    EXPECT_FALSE(identity.ChangedBefore(HxFileMoment{100, 600}));

    // Whole seconds: a write two seconds later may carry the same time on a two-second clock.
    identity.modifiedNanoseconds = identity.changedNanoseconds = 0;
    EXPECT_FALSE(identity.ChangedBefore(HxFileMoment{100, 999999999}));
    EXPECT_FALSE(identity.ChangedBefore(HxFileMoment{101, 999999999}));
    EXPECT_TRUE(identity.ChangedBefore(HxFileMoment{102, 0}));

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
