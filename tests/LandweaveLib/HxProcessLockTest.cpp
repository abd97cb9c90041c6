// The lock that one process at a time holds on a lock file: shared within a process, refused to
// another process with the holder's name, and gone with a holder that was killed.

#include "LandweaveLib/HxProcessLock.h"
#include "LandweaveFileSystemFixtures.h"
#include "LandweaveLib/HxException.h"
#include "LandweaveLib/HxRedirect.h"
#include "LandweaveTestSupport.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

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

    // A folder that may not be written holds no lock of this process, and none of another of its user.
    LandweaveTest::ReadOnlyFolder readOnly(dir.Path());
    if (readOnly.Seal() == 0)
        GTEST_SKIP() << "no read-only folder can be arranged: root without the right to mount";
    HxLockHolder holder;
    HxProcessLock lock;
    EXPECT_EQ(HxProcessLock::NotWritable, lock.TryLock(readOnly.File(".lock"), holder));
    EXPECT_FALSE(lock.IsLocked());
}

} // namespace HxProcessLockTests
