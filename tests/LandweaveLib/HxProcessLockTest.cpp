// The lock that one process at a time holds on a lock file: shared within a process, refused to
// another process with the holder's name, and gone with a holder that was killed.

#include "LandweaveLib/HxProcessLock.h"
#include "LandweaveFileSystemFixtures.h"
#include "LandweaveLib/HxException.h"
#include "LandweaveLib/HxFolderWriterLock.h"
#include "LandweaveLib/HxRedirect.h"
#include "LandweaveTestSupport.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace HxProcessLockTests
{

using LandweaveLib::HxRedirect;
using LandweaveLib::IO::HxLockHolder;
using LandweaveLib::IO::HxProcessLock;
using LandweaveTest::TempDir;
namespace fs = boost::filesystem;

namespace
{
const std::string Child = LANDWEAVE_PROCESS_LOCK_CHILD;

std::string HostName()
{
    char name[256] = {};
    return ::gethostname(name, sizeof(name) - 1) == 0 ? name : "";
}

std::string OwnLine()
{
    return std::to_string(::getpid()) + " " + HostName() + "\n";
}

/// Waits until the child has written its first line; answers it without the line break.
std::string FirstLine(const HxRedirect& child)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;)
    {
        const std::string out = child.GetStdOutOutput();
        const std::string::size_type end = out.find('\n');
        if (end != std::string::npos)
            return out.substr(0, end);
        if (std::chrono::steady_clock::now() > until || !child.IsChildRunning())
            return out;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool Ended(const HxRedirect& child)
{
    return child.WaitForChildEnd(std::chrono::seconds(20)) != 0;
}

struct stat Status(const std::string& file)
{
    struct stat status = {};
    EXPECT_EQ(0, ::lstat(file.c_str(), &status)) << file;
    return status;
}

/// Sets the process's umask while it lives.
class UmaskGuard
{
public:
    explicit UmaskGuard(mode_t mask) : m_Before(::umask(mask)) {}
    ~UmaskGuard() { ::umask(m_Before); }
    UmaskGuard(const UmaskGuard&) = delete;
    UmaskGuard& operator=(const UmaskGuard&) = delete;

private:
    mode_t m_Before;
};
} // namespace

TEST(HxProcessLock, IsSharedWithinTheProcessAndTheLastHolderRemovesTheFile)
{
    TempDir dir;
    const std::string file = dir.File(".lock");
    HxLockHolder holder;
    HxProcessLock first;
    ASSERT_EQ(HxProcessLock::Locked, first.TryLock(file, holder));
    EXPECT_TRUE(first.IsLocked());
    EXPECT_EQ(file, first.GetFile());
    EXPECT_EQ(OwnLine(), LandweaveTest::ReadTextFile(file));

    HxProcessLock second;
    EXPECT_EQ(HxProcessLock::Locked, second.TryLock(file, holder));
    EXPECT_EQ(HxProcessLock::Locked, first.TryLock(file, holder)) << "a second try of the holder";
    first.Unlock();
    EXPECT_FALSE(first.IsLocked());
    EXPECT_TRUE(fs::exists(file)) << "still held by the second";

    // A moved lock is held by its new owner alone.
    HxProcessLock moved(std::move(second));
    EXPECT_FALSE(second.IsLocked());
    second.Unlock();
    EXPECT_TRUE(fs::exists(file));
    moved = HxProcessLock();
    EXPECT_FALSE(fs::exists(file)) << "the last holder let go";

    // Locking another file lets go of the first.
    {
        HxProcessLock lock;
        ASSERT_EQ(HxProcessLock::Locked, lock.TryLock(file, holder));
        ASSERT_EQ(HxProcessLock::Locked, lock.TryLock(dir.File(".other"), holder));
        EXPECT_FALSE(fs::exists(file));
        EXPECT_TRUE(fs::exists(dir.File(".other")));
    }
    EXPECT_FALSE(fs::exists(dir.File(".other")));
}

TEST(HxProcessLock, AnotherProcessIsRefusedAndToldWhoHoldsIt)
{
    TempDir dir;
    const std::string ours = dir.File(".ours");
    HxLockHolder holder;
    HxProcessLock lock;
    ASSERT_EQ(HxProcessLock::Locked, lock.TryLock(ours, holder));
    {
        HxRedirect child(true);
        ASSERT_NE(0, child.StartChildProcess(Child, {ours}));
        EXPECT_EQ("held process " + std::to_string(::getpid()), FirstLine(child));
        ASSERT_TRUE(Ended(child));
        EXPECT_EQ(0u, child.GetExitCode());
    }
    EXPECT_EQ(OwnLine(), LandweaveTest::ReadTextFile(ours)) << "the refused process changed nothing";

    // The other way round: the child holds, this process is refused until the child lets go.
    const std::string theirs = dir.File(".theirs");
    HxRedirect child(true);
    ASSERT_NE(0, child.StartChildProcess(Child, {theirs}));
    ASSERT_EQ("locked", FirstLine(child));
    HxProcessLock refused;
    EXPECT_EQ(HxProcessLock::HeldElsewhere, refused.TryLock(theirs, holder));
    EXPECT_FALSE(refused.IsLocked());
    EXPECT_EQ(static_cast<long>(child.GetGroupNr()), holder.pid);
    EXPECT_EQ("process " + std::to_string(child.GetGroupNr()), holder.Describe());
    EXPECT_TRUE(fs::exists(theirs)) << "a refused process removes nothing";

    child.CloseChildPipe();
    ASSERT_TRUE(Ended(child));
    EXPECT_FALSE(fs::exists(theirs));
    EXPECT_EQ(HxProcessLock::Locked, refused.TryLock(theirs, holder));
}

TEST(HxProcessLock, AKilledHolderLeavesItsFileButNoLock)
{
    TempDir dir;
    const std::string file = dir.File(".lock");
    HxRedirect child(true);
    ASSERT_NE(0, child.StartChildProcess(Child, {file}));
    ASSERT_EQ("locked", FirstLine(child));
    const unsigned long killed = child.GetGroupNr();
    child.TerminateChildProcess(); // SIGKILL
    ASSERT_FALSE(child.IsChildRunning());
    ASSERT_EQ(std::to_string(killed) + " " + HostName() + "\n", LandweaveTest::ReadTextFile(file));

    HxLockHolder holder;
    HxProcessLock lock;
    EXPECT_EQ(HxProcessLock::Locked, lock.TryLock(file, holder));
    EXPECT_EQ(OwnLine(), LandweaveTest::ReadTextFile(file));
    lock.Unlock();

    // Whatever a lock file holds, it locks nothing by itself.
    for (const char* content : {"", "garbage", "1 elsewhere\n", "99999999999999999999999 x\n"})
    {
        LandweaveTest::WriteTextFile(file, content);
        EXPECT_EQ(HxProcessLock::Locked, lock.TryLock(file, holder)) << content;
        EXPECT_EQ(OwnLine(), LandweaveTest::ReadTextFile(file));
        lock.Unlock();
    }
}

TEST(HxProcessLock, HolderOnAnotherMachineIsNamedWithIt)
{
    HxLockHolder holder;
    EXPECT_EQ("", holder.Describe());
    holder.pid = 42;
    EXPECT_EQ("process 42", holder.Describe());
    holder.host = HostName();
    EXPECT_EQ("process 42", holder.Describe());
    holder.host = "node-17";
    EXPECT_EQ("process 42 on node-17", holder.Describe());
    holder.host = HostName();
    holder.ended = true;
    EXPECT_EQ("process 42, which has ended while a program it started still runs", holder.Describe());
}

TEST(HxProcessLock, ANewLockFileHasTheFoldersUsualPermissions)
{
    TempDir dir;
    for (const mode_t mask : {mode_t(022), mode_t(002), mode_t(077)})
    {
        const UmaskGuard guard(mask);
        HxLockHolder holder;
        HxProcessLock lock;
        ASSERT_EQ(HxProcessLock::Locked, lock.TryLock(dir.File(".lock"), holder));
        EXPECT_EQ(0666 & ~mask, Status(dir.File(".lock")).st_mode & 07777) << std::oct << mask;
    }
}

TEST(HxProcessLock, AHardLinkAtItsNameIsReplacedAndTheLinkedFileStaysAsItWas)
{
    TempDir dir;
    const std::string file = dir.File(".lock");
    const std::string map = dir.File("region.asc");
    LandweaveTest::WriteTextFile(map, "ncols 4\nnrows 3\n");
    fs::create_hard_link(map, file);
    HxLockHolder holder;
    HxProcessLock lock;
    ASSERT_EQ(HxProcessLock::Locked, lock.TryLock(file, holder));
    EXPECT_EQ("ncols 4\nnrows 3\n", LandweaveTest::ReadTextFile(map));
    EXPECT_EQ(1u, fs::hard_link_count(map)) << "the lock file is a file of its own";
    EXPECT_EQ(OwnLine(), LandweaveTest::ReadTextFile(file));
    lock.Unlock();
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ("ncols 4\nnrows 3\n", LandweaveTest::ReadTextFile(map));
}

// Root in a shared folder, and a child process of another user's: each is refused while the other
// holds the lock, naming it, and takes the lock file that the other left behind, unless the folder
// lets only the owner remove it.
TEST(HxProcessLock, AnotherUserInASharedFolderIsRefusedAndTakesOverWhatIsLeft)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can start a process as another user";
    const std::string other = "65534";
    TempDir dir;
    const fs::path shared = dir.Path() / "shared";
    fs::create_directories(shared);
    fs::permissions(dir.Path(), fs::perms(0755));
    fs::permissions(shared, fs::perms(0777));
    const std::string file = (shared / ".lock").string();
    // Files that the group and others may read, not write: the other user's run can only read this
    // run's lock file.
    const UmaskGuard guard(022);

    HxLockHolder holder;
    {
        HxProcessLock lock;
        ASSERT_EQ(HxProcessLock::Locked, lock.TryLock(file, holder));
        HxRedirect child(true);
        ASSERT_NE(0, child.StartChildProcess(Child, {file, other}));
        EXPECT_EQ("held process " + std::to_string(::getpid()), FirstLine(child));
        ASSERT_TRUE(Ended(child));
        EXPECT_EQ(OwnLine(), LandweaveTest::ReadTextFile(file));
    }

    HxRedirect child(true);
    ASSERT_NE(0, child.StartChildProcess(Child, {file, other}));
    ASSERT_EQ("locked", FirstLine(child));
    EXPECT_EQ(65534u, Status(file).st_uid);
    HxProcessLock lock;
    EXPECT_EQ(HxProcessLock::HeldElsewhere, lock.TryLock(file, holder));
    EXPECT_EQ("process " + std::to_string(child.GetGroupNr()), holder.Describe());

    // Killed, the other user's run leaves its file, which this process replaces by one of its own.
    child.TerminateChildProcess();
    ASSERT_TRUE(fs::exists(file));
    ASSERT_EQ(HxProcessLock::Locked, lock.TryLock(file, holder));
    EXPECT_EQ(0u, Status(file).st_uid);
    EXPECT_EQ(OwnLine(), LandweaveTest::ReadTextFile(file));
    lock.Unlock();

    // The other way round: a file this process left, which the other user may only read, is replaced.
    LandweaveTest::WriteTextFile(file, "1 elsewhere\n");
    HxRedirect taking(true);
    ASSERT_NE(0, taking.StartChildProcess(Child, {file, other}));
    EXPECT_EQ("locked", FirstLine(taking));
    EXPECT_EQ(65534u, Status(file).st_uid);
    taking.CloseChildPipe();
    ASSERT_TRUE(Ended(taking));
    EXPECT_FALSE(fs::exists(file));

    // Where only a file's owner may remove it, the other user is refused the file left behind, and
    // told why; so is a user that may not even read it.
    fs::permissions(shared, fs::perms(01777));
    for (const mode_t mode : {mode_t(0644), mode_t(0600)})
    {
        LandweaveTest::WriteTextFile(file, "1 elsewhere\n");
        ASSERT_EQ(0, ::chmod(file.c_str(), mode));
        HxRedirect refused(true);
        ASSERT_NE(0, refused.StartChildProcess(Child, {file, other}));
        EXPECT_EQ(mode == 0644 ? "error Cannot lock file '" + file +
                                     "': it belongs to another user (user id 0), and it cannot be replaced "
                                     "by a new one: Operation not permitted."
                               : "error Cannot lock file '" + file + "': Permission denied.",
                  FirstLine(refused));
        ASSERT_TRUE(Ended(refused));
        EXPECT_EQ("1 elsewhere\n", LandweaveTest::ReadTextFile(file));
    }
}

TEST(HxProcessLock, FilesThatCannotBeLockedRaiseWithTheirNameAndReason)
{
    TempDir dir;
    fs::create_directories(dir.Path() / "folder");
    LandweaveTest::WriteTextFile(dir.File("target"), "keep");
    fs::create_symlink(dir.Path() / "target", dir.Path() / "link");
    const struct
    {
        std::string file;
        std::string reason;
    } cases[] = {
        {dir.File("missing/.lock"), "No such file or directory"},
        {dir.File("folder"), "Is a directory"},
        // A link is not followed: the file it names is not emptied.
        {dir.File("link"), "Too many levels of symbolic links"},
    };
    for (const auto& c : cases)
    {
        HxLockHolder holder;
        HxProcessLock lock;
        try
        {
            lock.TryLock(c.file, holder);
            ADD_FAILURE() << c.file << " was locked";
        }
        catch (const HxException& error)
        {
            EXPECT_EQ(3, error.m_Code);
            EXPECT_EQ("Cannot create file '" + c.file + "': " + c.reason + ".", std::string(error.what()));
        }
        EXPECT_FALSE(lock.IsLocked());
    }
    EXPECT_EQ("keep", LandweaveTest::ReadTextFile(dir.File("target")));

    // What is neither a file nor a folder is refused saying what it is, and never opened: a named
    // pipe would wait for a writer.
    std::vector<std::pair<std::string, std::string>> special;
    ASSERT_EQ(0, ::mkfifo(dir.File("fifo").c_str(), 0644));
    special.emplace_back(dir.File("fifo"), "a named pipe (FIFO)");
    if (::mknod(dir.File("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
        special.emplace_back(dir.File("null"), "a character device");
    for (const auto& [file, kind] : special)
    {
        HxLockHolder holder;
        HxProcessLock lock;
        try
        {
            lock.TryLock(file, holder);
            ADD_FAILURE() << file << " was locked";
        }
        catch (const HxException& error)
        {
            EXPECT_EQ(3, error.m_Code);
            EXPECT_EQ("Cannot lock file '" + file + "': it is " + kind + ", not a regular file.",
                      std::string(error.what()));
        }
        EXPECT_FALSE(lock.IsLocked());
    }
    EXPECT_TRUE(S_ISFIFO(Status(dir.File("fifo")).st_mode));

    // A folder that may not be written holds no lock of this process, and none of another of its
    // user; nor does a lock file left there, which can be read but not replaced.
    LandweaveTest::ReadOnlyFolder readOnly(dir.Path());
    LandweaveTest::WriteTextFile(readOnly.File(".left"), "1 elsewhere\n");
    if (readOnly.Seal() == 0)
        GTEST_SKIP() << "no read-only folder can be arranged: root without the right to mount";
    for (const char* name : {".lock", ".left"})
    {
        HxLockHolder holder;
        HxProcessLock lock;
        EXPECT_EQ(HxProcessLock::NotWritable, lock.TryLock(readOnly.File(name), holder)) << name;
        EXPECT_FALSE(lock.IsLocked());
    }
    EXPECT_EQ("1 elsewhere\n", LandweaveTest::ReadTextFile(readOnly.File(".left")));
}

} // namespace HxProcessLockTests

namespace HxProcessLockTests
{

using LandweaveLib::IO::HxFolderWriterLock;

// Writers share a folder; what killed writers left is removed only by a writer that has it alone, and
// a writer that comes meanwhile waits until it is shared again. Two holders of one process conflict
// as two processes do.
TEST(HxFolderWriterLock, OnlyAWriterAloneRemovesWhatOthersLeftAndTheOthersWaitForIt)
{
    TempDir dir;
    const std::string folder = dir.Path().string();
    std::atomic<int> alone{0};
    const auto count = [&alone]
    {
        ++alone;
    };
    {
        HxFolderWriterLock first(folder, count);
        EXPECT_TRUE(first.IsHeld());
        EXPECT_EQ(1, alone.load());
        HxFolderWriterLock second(folder, count);
        EXPECT_TRUE(second.IsHeld());
        EXPECT_EQ(1, alone.load()) << "shared with the first";
    }

    std::atomic<bool> removing{false};
    std::atomic<bool> sharedAfterRemoval{false};
    std::thread remover(
        [&]
        {
            HxFolderWriterLock writer(folder,
                                      [&]
                                      {
                                          ++alone;
                                          removing = true;
                                          std::this_thread::sleep_for(std::chrono::milliseconds(300));
                                          sharedAfterRemoval = true;
                                      });
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        });
    while (!removing)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    {
        HxFolderWriterLock waiting(folder, count);
        EXPECT_TRUE(waiting.IsHeld());
        EXPECT_TRUE(sharedAfterRemoval.load()) << "it waited for the removal";
    }
    remover.join();
    EXPECT_EQ(2, alone.load());

    HxFolderWriterLock missing(dir.File("missing"), count);
    EXPECT_FALSE(missing.IsHeld());
    EXPECT_EQ(2, alone.load());
}

} // namespace HxProcessLockTests
