/*
 * Drives HxRedirect against a real helper program, whose first argument selects what it does: exit
 * with a code, flood both streams, copy its input, sleep, and so on. A typical test starts the
 * child, polls until IsChildRunning gives 0, and then reads the exit code and the collected texts,
 * which count as final from that moment. Recorder and the later StopFromHook derive from
 * HxRedirect to observe or disturb its hooks, which can run on threads other than the test's. Data
 * shared with those threads is therefore locked, or read once the child has been seen to end.
 */
#include "LandweaveLib/HxRedirect.h"
#include "LandweaveTestSupport.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace HxRedirectTests
{

using LandweaveLib::HxRedirect;
using LandweaveTest::TempDir;

namespace
{
// Path of the helper program, fixed at build time. The tests pass its mode as first argument and
// the mode's own values after it, such as "exit", "3", "to out", "to err".
const std::string Child = LANDWEAVE_REDIRECT_TEST_CHILD;

// Polls as the land-system block does; false when the child has not ended in time.
bool WaitUntilEnded(const HxRedirect& redirect, std::chrono::seconds timeout = std::chrono::seconds(20))
{
    // A steady clock keeps the limit right when the system time is changed during the wait.
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (redirect.IsChildRunning())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Rebuilds what the child's "flood" mode should print on one stream: FloodText("out", 2) gives
// "out 000000\nout 000001\n". The running number makes a lost, doubled or swapped line show up in
// a plain comparison.
std::string FloodText(const char* stream, int lines)
{
    std::string text;
    char buffer[64];
    for (int i = 0; i < lines; ++i)
    {
        std::snprintf(buffer, sizeof(buffer), "%s %06d\n", stream, i);
        text += buffer;
    }
    return text;
}

// Whether the process is gone (or only a zombie waiting for a parent that does not reap it).
bool ProcessGone(int processId)
{
    // Signal 0 delivers nothing and merely asks whether the process can be signalled. A zombie
    // still answers it, hence the look at its state below.
    if (::kill(processId, 0) != 0)
        return true;
    // If the process vanishes between kill and this read, the line stays empty and the result is
    // false; a caller that polls gets true on the next round.
    std::ifstream stat("/proc/" + std::to_string(processId) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The command name stands in parentheses and may hold blanks or a ')' itself, so the last ')'
    // is the one that counts. In "123 (child) Z 1" it is at index 10 and the state letter at 12.
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

// Gives the process up to 500 pauses of 10 ms, about five seconds. The closing call looks once
// more, so an end during the last pause still counts.
bool WaitUntilGone(int processId)
{
    for (int i = 0; i < 500 && !ProcessGone(processId); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return ProcessGone(processId);
}

// Records the hooks, and still collects through the default ones.
class Recorder : public HxRedirect
{
public:
    explicit Recorder(bool collect) : HxRedirect(collect) {}
    // Ends the child while the Recorder part still exists. Left to the base destructor, a reader
    // or watcher thread could reach hooks and members that are already destroyed.
    ~Recorder() override { TerminateChildProcess(); }

    std::vector<std::string> started;
    // Size of each read on standard output, in order; readBytes holds the same reads joined
    // together, NUL bytes included.
    std::vector<size_t> chunkSizes;
    std::string readBytes;
    std::string texts;
    // Written without the mutex, like terminateThread. The tests read both after the child has
    // been seen to end, or when none was started.
    int terminated = 0;
    std::thread::id terminateThread;

protected:
    void OnChildStarted(const char* commandText) override { started.push_back(commandText); }
    void OnChildStdOutRead(const char* text, std::size_t size) override
    {
        {
            // The lock covers just this block. Should the base hook call OnChildStdOutWrite on the
            // same thread, that would lock the same non-recursive mutex, which must be free by
            // then.
            std::lock_guard<std::mutex> lock(m_Mutex);
            chunkSizes.push_back(size);
            readBytes.append(text, size);
        }
        HxRedirect::OnChildStdOutRead(text, size);
    }
    void OnChildStdOutWrite(const char* text) override
    {
        // The text is not passed on to the base class, and the tests still expect the collected
        // output to be complete, so collecting may not depend on this override.
        std::lock_guard<std::mutex> lock(m_Mutex);
        texts += text;
    }
    void OnChildTerminate() override
    {
        ++terminated;
        terminateThread = std::this_thread::get_id();
    }

private:
    std::mutex m_Mutex;
};
} // namespace

// A failed start gives 0, puts its message into the collected standard output, and runs neither
// the start hook nor the end hook.
TEST(HxRedirect, ProgramThatCannotStartGivesZeroAndTheMessage)
{
    TempDir dir;
    LandweaveTest::WriteTextFile(dir.File("not-executable"), "#!/bin/sh\n");
    // Five ways to fail: a missing file, a file without execute permission, a bare name that PATH
    // does not know, a good program with a missing working folder, and an empty name. The message
    // names program and arguments even where the folder is the cause. Arguments are joined by
    // blanks without quotes, so {"a", "b c"} reads "a b c".
    const struct
    {
        std::string program;
        std::vector<std::string> arguments;
        std::string folder;
        std::string message;
    } cases[] = {
        {dir.File("missing program"), {"a", "b c"}, "", "Unable to start " + dir.File("missing program") + " a b c\n"},
        {dir.File("not-executable"), {}, "", "Unable to start " + dir.File("not-executable") + "\n"},
        {"landweave-no-such-program-on-path", {"x"}, "", "Unable to start landweave-no-such-program-on-path x\n"},
        {Child, {"pwd"}, dir.File("no such folder"), "Unable to start " + Child + " pwd\n"},
        {"", {}, "", "Unable to start \n"},
    };
    for (const auto& c : cases)
    {
        Recorder redirect(true);
        EXPECT_EQ(0, redirect.StartChildProcess(c.program, c.arguments, c.folder)) << c.message;
        EXPECT_EQ(c.message, redirect.GetStdOutOutput());
        EXPECT_EQ("", redirect.GetStdErrOutput());
        EXPECT_TRUE(redirect.started.empty());
        EXPECT_EQ(0, redirect.IsChildRunning());
        EXPECT_EQ(0, redirect.terminated);
    }
    // Without collection the failure message is dropped too, which leaves the return value as the
    // only sign.
    HxRedirect silent(false);
    EXPECT_EQ(0, silent.StartChildProcess(dir.File("missing"), {}));
    EXPECT_EQ("", silent.GetStdOutOutput());
}

TEST(HxRedirect, ExitCodeAndTextsAreFinalOnceTheChildHasEnded)
{
    Recorder redirect(true);
    ASSERT_EQ(1, redirect.StartChildProcess(Child, {"exit", "3", "to out", "to err"}));
    // The start hook gets one line joined by blanks. It no longer shows where "to out" ends and
    // "to err" begins, so it serves for display and not for running the command again.
    ASSERT_EQ(std::vector<std::string>{Child + " exit 3 to out to err"}, redirect.started);
    ASSERT_TRUE(WaitUntilEnded(redirect));
    // Nothing waits between the end of the polling and these reads. IsChildRunning may therefore
    // give 0 only after both pipes are drained and the exit code is stored.
    EXPECT_EQ(3u, redirect.GetExitCode());
    EXPECT_EQ("to out", redirect.GetStdOutOutput());
    EXPECT_EQ("to err", redirect.GetStdErrOutput());
    EXPECT_EQ(1, redirect.terminated);
    // When a child ends by itself, the end hook runs on a thread of the redirect and not on the
    // caller's.
    EXPECT_NE(std::this_thread::get_id(), redirect.terminateThread);
    EXPECT_GT(redirect.GetGroupNr(), 0u);
}

TEST(HxRedirect, LargeOutputOnBothStreamsArrivesCompleteWithoutDeadlock)
{
    // About 1.2 MB on each stream, written by turns: a parent that drained only one pipe would stall.
    const int lines = 100000;
    HxRedirect redirect(true);
    // The values after "flood" are the number of lines for each stream and the exit code.
    ASSERT_EQ(1, redirect.StartChildProcess(Child, {"flood", std::to_string(lines), "0"}));
    ASSERT_TRUE(WaitUntilEnded(redirect, std::chrono::seconds(60)));
    EXPECT_EQ(0u, redirect.GetExitCode());
    // Compared inside EXPECT_TRUE so that a failure does not print megabytes of text.
    EXPECT_TRUE(redirect.GetStdOutOutput() == FloodText("out", lines));
    EXPECT_TRUE(redirect.GetStdErrOutput() == FloodText("err", lines));
}

// Each read reaches the sized hook whole, NUL bytes included, and the collected text; the text
// hook, which takes NUL-terminated text, sees a read up to its first NUL.
TEST(HxRedirect, ReadsAreAtMost2048BytesAndKeepTheirNulBytes)
{
    {
        Recorder redirect(true);
        ASSERT_EQ(1, redirect.StartChildProcess(Child, {"block", "10000"}));
        ASSERT_TRUE(WaitUntilEnded(redirect));
        EXPECT_EQ(std::string(10000, 'x'), redirect.GetStdOutOutput());
        EXPECT_EQ(std::string(10000, 'x'), redirect.readBytes);
        EXPECT_EQ(std::string(10000, 'x'), redirect.texts);
        // 10000 bytes in reads of at most 2048 need at least five, since four carry 8192. There is
        // no upper bound, because a pipe may hand over less than was asked for.
        EXPECT_GE(redirect.chunkSizes.size(), 5u);
        for (size_t size : redirect.chunkSizes)
            EXPECT_LE(size, 2048u);
    }
    Recorder redirect(true);
    ASSERT_EQ(1, redirect.StartChildProcess(Child, {"nul"}));
    ASSERT_TRUE(WaitUntilEnded(redirect));
    // The explicit length 5 is needed: a std::string made from the bare literal would end at the
    // NUL and hold just "ab".
    EXPECT_EQ(std::string("ab\0cd", 5), redirect.GetStdOutOutput());
    EXPECT_EQ(std::string("ab\0cd", 5), redirect.readBytes);
    // Holds when the five bytes arrive in one read. The part after the NUL reaches the sized hook
    // and the collected text, but not this one.
    EXPECT_EQ("ab", redirect.texts);
}

TEST(HxRedirect, WithoutCollectionTheOutputIsReadAndDropped)
{
    HxRedirect redirect(false);
    // 20000 lines of 11 bytes are 220000 bytes on each stream, well above the 64 KB that a Linux
    // pipe holds by default.
    ASSERT_EQ(1, redirect.StartChildProcess(Child, {"flood", "20000", "4"}));
    // The child can only end when its output is taken from the pipes.
    ASSERT_TRUE(WaitUntilEnded(redirect));
    EXPECT_EQ(4u, redirect.GetExitCode());
    EXPECT_EQ("", redirect.GetStdOutOutput());
    EXPECT_EQ("", redirect.GetStdErrOutput());
}

TEST(HxRedirect, ArgumentsReachTheProgramUnchangedWithoutAShell)
{
    TempDir dir;
    // Blanks in both the folder and the file name: a command line split at blanks would look for a
    // program called "folder".
    const std::string program = dir.File("folder with blanks/child program");
    boost::filesystem::create_directories(dir.File("folder with blanks"));
    LandweaveTest::CopyFile(Child, program);
    boost::filesystem::permissions(program, boost::filesystem::owner_all);

    HxRedirect redirect(true);
    // A shell would expand $HOME and *, run id, and cut the line at ; and |. The child prints its
    // arguments with '|' between them, so the empty one shows as "||", while the '|' in "x;y|z" is
    // part of the argument.
    ASSERT_EQ(1, redirect.StartChildProcess(program, {"echo", "a b", "\"q\"", "$HOME", "*", "", "x;y|z", "`id`"}));
    ASSERT_TRUE(WaitUntilEnded(redirect));
    EXPECT_EQ("a b|\"q\"|$HOME|*||x;y|z|`id`\n", redirect.GetStdOutOutput());
}

TEST(HxRedirect, ChildRunsInItsWorkingFolderAndTheCallersFolderStays)
{
    TempDir dir;
    const boost::filesystem::path callerFolder = boost::filesystem::current_path();
    const boost::filesystem::path relativeChild = boost::filesystem::relative(Child, callerFolder);
    // Makes sure that the second round really uses a relative path; an absolute one would only
    // repeat the first.
    ASSERT_NE('/', relativeChild.string()[0]);
    // A relative program path counts from the caller's folder. Looked up after the change to the
    // child's working folder, it would point somewhere else.
    for (const std::string& program : {Child, relativeChild.string()})
    {
        HxRedirect redirect(true);
        ASSERT_EQ(1, redirect.StartChildProcess(program, {"pwd"}, dir.Path())) << program;
        // Checked right after the start: the folder may change in the child alone, since the
        // current folder belongs to the whole process and its other threads would notice.
        EXPECT_EQ(callerFolder, boost::filesystem::current_path());
        ASSERT_TRUE(WaitUntilEnded(redirect));
        // Links are resolved on the expected side, as a temporary folder reached through a
        // symbolic link would otherwise differ from what the child prints.
        EXPECT_EQ(boost::filesystem::canonical(dir.Path()).string(), redirect.GetStdOutOutput());
    }
    HxRedirect inCallersFolder(true);
    ASSERT_EQ(1, inCallersFolder.StartChildProcess(Child, {"pwd"}));
    ASSERT_TRUE(WaitUntilEnded(inCallersFolder));
    EXPECT_EQ(boost::filesystem::canonical(callerFolder).string(), inCallersFolder.GetStdOutOutput());
}

TEST(HxRedirect, BareProgramNameIsLookedUpInPath)
{
    const boost::filesystem::path child(Child);
    const char* previous = std::getenv("PATH");
    // Copied before PATH is changed, because setenv may invalidate the pointer that getenv
    // returned.
    const std::string previousPath = previous ? previous : "";
    ::setenv("PATH", (child.parent_path().string() + ":" + previousPath).c_str(), 1);
    HxRedirect redirect(true);
    // The result is kept and PATH put back before anything is asserted. A failing ASSERT returns
    // at once and would leave the changed PATH to the tests that follow.
    const int started = redirect.StartChildProcess(child.filename().string(), {"echo", "found"});
    ::setenv("PATH", previousPath.c_str(), 1);
    ASSERT_EQ(1, started);
    ASSERT_TRUE(WaitUntilEnded(redirect));
    EXPECT_EQ("found\n", redirect.GetStdOutOutput());
}

TEST(HxRedirect, InputWrittenAndClosedLetsTheChildFinish)
{
    HxRedirect redirect(true);
    ASSERT_EQ(1, redirect.StartChildProcess(Child, {"cat"}));
    redirect.WriteChildStdIn("hello ");
    // Neither an empty text nor a null pointer writes anything, and neither ends the input: the
    // large text below still arrives.
    redirect.WriteChildStdIn("");
    redirect.WriteChildStdIn(nullptr);
    const std::string large(300000, 'z'); // more than a pipe holds: the child reads while we write
    redirect.WriteChildStdIn(large.c_str());
    // The child copies until its input ends, so without this call it would never finish. Later
    // writes and a second close are ignored, which is why "after close" is missing from the
    // expected output.
    redirect.CloseChildPipe();
    redirect.WriteChildStdIn("after close");
    redirect.CloseChildPipe();
    ASSERT_TRUE(WaitUntilEnded(redirect));
    EXPECT_EQ(0u, redirect.GetExitCode());
    EXPECT_TRUE(redirect.GetStdOutOutput() == "hello " + large);
}

TEST(HxRedirect, WaitingForTheEndReturnsWhenTheChildEndsNotWhenTheTimeRunsOut)
{
    using std::chrono::milliseconds;
    Recorder redirect(true);
    EXPECT_EQ(1, redirect.WaitForChildEnd(milliseconds(60000))) << "no child: nothing to wait for";

    ASSERT_EQ(1, redirect.StartChildProcess(Child, {"cat"}));
    // A wait that runs out gives 0 and leaves the child as it is, so the same child can be written
    // to and waited for again.
    EXPECT_EQ(0, redirect.WaitForChildEnd(milliseconds(50))) << "the child reads until its input ends";
    EXPECT_EQ(1, redirect.IsChildRunning());
    redirect.WriteChildStdIn("last words");
    redirect.CloseChildPipe();
    // Far longer than the child needs: a wait that ran to its end would fail the bound below.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(1, redirect.WaitForChildEnd(milliseconds(60000)));
    // Half of the allowed 60 seconds: room for a slow machine, yet clearly less than a wait that
    // ran its full time.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_EQ(0, redirect.IsChildRunning());
    EXPECT_EQ(0u, redirect.GetExitCode());
    EXPECT_EQ("last words", redirect.GetStdOutOutput());
    EXPECT_EQ(1, redirect.terminated) << "the end hook has run by then";

    ASSERT_EQ(1, redirect.StartChildProcess(Child, {"sleep"}));
    redirect.TerminateChildProcess();
    EXPECT_EQ(1, redirect.WaitForChildEnd(milliseconds(60000))) << "a child ended here has ended too";
    // Ending a child through TerminateChildProcess stores exit code 1, also when it is read after
    // a further wait.
    EXPECT_EQ(1u, redirect.GetExitCode());
}

// Writing to a pipe without a reader raises SIGPIPE, whose default action ends the process. The
// write must fail quietly instead.
TEST(HxRedirect, WritingToAChildThatHasEndedDoesNotRaiseSigpipe)
{
    HxRedirect redirect(true);
    ASSERT_EQ(1, redirect.StartChildProcess(Child, {"exit", "0", "", ""}));
    ASSERT_TRUE(WaitUntilEnded(redirect));
    const std::string large(200000, 'z');
    redirect.WriteChildStdIn(large.c_str()); // the test program would die here of SIGPIPE
    redirect.WriteChildStdIn("again");
    // A writer that blocks SIGPIPE around its write could leave the signal pending, and it would
    // strike on unblocking. The check demands that none is left behind.
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    EXPECT_EQ(0, sigismember(&pending, SIGPIPE));
    EXPECT_EQ(0u, redirect.GetExitCode());
}

TEST(HxRedirect, TerminationKillsAChildThatNeverEndsAndItsGroup)
{
    TempDir dir;
    const std::string pidFile = dir.File("second.pid");
    // The ids and the duration are declared outside the block because they are examined after the
    // redirect has been destroyed.
    int childId = 0;
    int secondId = 0;
    std::chrono::steady_clock::duration destruction{};
    {
        auto redirect = std::make_unique<Recorder>(true);
        ASSERT_EQ(1, redirect->StartChildProcess(Child, {"family", pidFile}));
        // Waits up to ten seconds for the child's report. It also shows that collected text can be
        // read while the child runs.
        for (int i = 0; i < 1000 && redirect->GetStdOutOutput() != "ready\n"; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ("ready\n", redirect->GetStdOutOutput());
        // Read after "ready", when the child has stored the id of its second process. A missing or
        // unreadable file gives no positive number and stops at the next line.
        std::ifstream(pidFile) >> secondId;
        ASSERT_GT(secondId, 0);
        childId = static_cast<int>(redirect->GetGroupNr());
        // The child leads a process group of its own, with its process id as the group number, and
        // the second process belongs to it. One signal to the group thus reaches both and spares
        // the test program.
        EXPECT_EQ(childId, ::getpgid(childId));
        EXPECT_EQ(childId, ::getpgid(secondId));
        EXPECT_EQ(1, redirect->IsChildRunning());
        EXPECT_EQ(HxRedirect::StillActive, redirect->GetExitCode());

        const auto start = std::chrono::steady_clock::now();
        // Destroying the redirect is all that ends the child here; the time is taken because the
        // destructor must not wait for a child that never ends.
        redirect.reset();
        destruction = std::chrono::steady_clock::now() - start;
    }
    EXPECT_LT(destruction, std::chrono::seconds(5));
    EXPECT_TRUE(WaitUntilGone(childId));
    // The second process is no direct child of the test program and would survive if just the
    // first were signalled.
    EXPECT_TRUE(WaitUntilGone(secondId));
}

TEST(HxRedirect, ExplicitTerminationStoresExitCodeOneAndAllowsANewStart)
{
    Recorder redirect(true);
    ASSERT_EQ(1, redirect.StartChildProcess(Child, {"sleep"}));
    redirect.TerminateChildProcess();
    EXPECT_EQ(0, redirect.IsChildRunning());
    EXPECT_EQ(1u, redirect.GetExitCode());
    EXPECT_EQ(1, redirect.terminated);
    redirect.TerminateChildProcess(); // a second time does nothing

    // A start on a running instance ends the earlier child first; the texts start afresh.
    ASSERT_EQ(1, redirect.StartChildProcess(Child, {"sleep"}));
    // Read before the next start, which replaces the number with that of the new child.
    const int first = static_cast<int>(redirect.GetGroupNr());
    ASSERT_EQ(1, redirect.StartChildProcess(Child, {"exit", "5", "second", ""}));
    EXPECT_TRUE(WaitUntilGone(first));
    ASSERT_TRUE(WaitUntilEnded(redirect));
    EXPECT_EQ(5u, redirect.GetExitCode());
    // The sleeping child prints "ready\n"; none of the earlier output may show up here.
    EXPECT_EQ("second", redirect.GetStdOutOutput());
    // One end for the explicit termination, one for the child that the new start replaced, and one
    // for the child that exited with 5. The repeated TerminateChildProcess added none.
    EXPECT_EQ(3, redirect.terminated);
}

TEST(HxRedirect, TwoInstancesAtOnceDoNotDisturbEachOther)
{
    // This child is started before the others and used after they are destroyed, so ending or
    // cleaning up another instance must leave its pipes and its process alone.
    HxRedirect cat(true);
    ASSERT_EQ(1, cat.StartChildProcess(Child, {"cat"}));
    {
        HxRedirect first(true);
        HxRedirect second(true);
        // Different line counts and exit codes let a mix-up between the two instances show in the
        // results.
        ASSERT_EQ(1, first.StartChildProcess(Child, {"flood", "30000", "6"}));
        ASSERT_EQ(1, second.StartChildProcess(Child, {"flood", "20000", "7"}));
        HxRedirect sleeper(false);
        ASSERT_EQ(1, sleeper.StartChildProcess(Child, {"sleep"}));
        sleeper.TerminateChildProcess(); // ends only its own child
        ASSERT_TRUE(WaitUntilEnded(first));
        ASSERT_TRUE(WaitUntilEnded(second));
        EXPECT_EQ(6u, first.GetExitCode());
        EXPECT_EQ(7u, second.GetExitCode());
        EXPECT_TRUE(first.GetStdErrOutput() == FloodText("err", 30000));
        EXPECT_TRUE(second.GetStdOutOutput() == FloodText("out", 20000));
    }
    EXPECT_EQ(1, cat.IsChildRunning());
    cat.WriteChildStdIn("still served");
    cat.CloseChildPipe();
    ASSERT_TRUE(WaitUntilEnded(cat));
    EXPECT_EQ("still served", cat.GetStdOutOutput());
}

TEST(HxRedirect, ASignalThatEndsTheChildGivesItsNumberAbove128)
{
    HxRedirect redirect(true);
    ASSERT_EQ(1, redirect.StartChildProcess(Child, {"sleep"}));
    // A positive id addresses the child alone and not its group. The signal goes past the
    // redirect, which has to learn of the end by itself.
    ASSERT_EQ(0, ::kill(static_cast<pid_t>(redirect.GetGroupNr()), SIGTERM));
    ASSERT_TRUE(WaitUntilEnded(redirect));
    // SIGTERM is 15 on Linux, so the code is 143, following the shell convention.
    EXPECT_EQ(128u + SIGTERM, redirect.GetExitCode());
}

TEST(HxRedirect, AHookMayTerminateTheChild)
{
    // Ends the child from the thread a hook runs on: a reader of either stream as soon as the program
    // reports readiness, or the watcher once the child has ended by itself.
    enum class Hook
    {
        StdOut,
        StdErr,
        Terminate
    };
    class StopFromHook : public HxRedirect
    {
    public:
        explicit StopFromHook(Hook hook) : HxRedirect(true), m_Hook(hook) {}
        // The child must be ended while the overrides of this class and m_Hook still exist, as in
        // Recorder.
        ~StopFromHook() override { TerminateChildProcess(); }

    protected:
        void OnChildStdOutWrite(const char* text) override
        {
            HxRedirect::OnChildStdOutWrite(text);
            // Runs on the thread that reads the stream. A thread cannot join itself, so
            // TerminateChildProcess has to return without waiting for this one.
            if (m_Hook == Hook::StdOut)
                TerminateChildProcess();
        }
        void OnChildStdErrWrite(const char* text) override
        {
            HxRedirect::OnChildStdErrWrite(text);
            if (m_Hook == Hook::StdErr)
                TerminateChildProcess();
        }
        void OnChildTerminate() override
        {
            // The child has already ended here. The call must not run this hook again, which would
            // recurse, nor replace the child's own exit code with 1.
            if (m_Hook == Hook::Terminate)
                TerminateChildProcess();
        }

    private:
        const Hook m_Hook;
    };
    // "sleep" reports on standard output, or on standard error when "err" follows. The first two
    // cases are ended by force and give 1; the last keeps its own code 4 and both texts.
    const struct
    {
        Hook hook;
        std::vector<std::string> arguments;
        unsigned long exitCode;
        std::string out;
        std::string err;
    } cases[] = {
        {Hook::StdOut, {"sleep"}, 1u, "ready\n", ""},
        {Hook::StdErr, {"sleep", "err"}, 1u, "", "ready\n"},
        {Hook::Terminate, {"exit", "4", "out", "err"}, 4u, "out", "err"},
    };
    for (const auto& c : cases)
    {
        // One instance serves all three rounds of a case, so that leftover threads or texts of one
        // round would disturb the next.
        StopFromHook redirect(c.hook);
        // Every start after the first joins the threads that the hook left to end by themselves.
        for (int round = 0; round < 3; ++round)
        {
            SCOPED_TRACE(c.arguments[0] + " " + std::to_string(round));
            ASSERT_EQ(1, redirect.StartChildProcess(Child, c.arguments));
            ASSERT_TRUE(WaitUntilEnded(redirect));
            EXPECT_EQ(c.exitCode, redirect.GetExitCode());
            EXPECT_EQ(c.out, redirect.GetStdOutOutput());
            EXPECT_EQ(c.err, redirect.GetStdErrOutput());
            // The group number can still be read after the end, and by then the process must be
            // gone or a zombie.
            EXPECT_TRUE(WaitUntilGone(static_cast<int>(redirect.GetGroupNr())));
        }
    }
}

} // namespace HxRedirectTests
