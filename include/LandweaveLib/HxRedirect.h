#pragma once

#include <boost/filesystem/path.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace LandweaveLib
{

/// Runs one external program as a child process whose standard input, output and error are pipes to
/// this object.
///
/// The program is started directly from its path and argument vector, never through a shell, in its
/// own process group and in the working folder given (the caller's current folder never changes).
/// The child inherits no descriptor beyond its standard ones but the lock files the process holds
/// (`IO::HxProcessLock`), from descriptor 3 on, so that what a run has locked stays locked while
/// its programs live.
/// Two reader threads hand the child's output and error output to the virtual hooks in reads of at
/// most 2,048 bytes, each whole with its size, NUL bytes included, and by default collect them as
/// texts; a watcher thread notices the child's end.
/// Once `IsChildRunning` has answered 0 after a start, the exit code and both texts are final.
/// Each instance runs its own child independently of other instances.
///
/// The hooks run on the reader threads and the watcher thread, concurrently with the caller. A
/// subclass that overrides them calls `TerminateChildProcess` in its own destructor, so that no hook
/// runs on a half-destroyed object. Destruction kills a child that is still running, together with
/// its process group, and ends every thread. Not copyable.
class HxRedirect
{
public:
    /// The exit code while the child still runs.
    static constexpr unsigned long StillActive = 259;

    /// `collectOutput`: whether the default hooks keep the child's output as texts.
    explicit HxRedirect(bool collectOutput = false);
    virtual ~HxRedirect();
    HxRedirect(const HxRedirect&) = delete;
    HxRedirect& operator=(const HxRedirect&) = delete;

    /// Kills the child and its process group when it still runs, takes what it has written, ends the
    /// threads and closes the pipes. The exit code of a child killed here is 1. Called from a hook, on
    /// one of the instance's own threads, it only kills the child and returns: its threads then end
    /// by themselves, and the next call from another thread (at the latest the destructor) joins them.
    virtual void TerminateChildProcess();

    /// Starts `program` with `arguments` (argv[1], argv[2], …) in `workingFolder` (empty: the caller's
    /// current folder). A program name without '/' is looked up in PATH; a relative path is taken
    /// against the caller's current folder. A child of an earlier start is terminated first. Answers 1
    /// when the child runs; 0 when it could not be started, in which case "Unable to start " followed by
    /// the program and its arguments joined by blanks and a line feed goes to `OnChildStdOutRead`.
    [[nodiscard]] int StartChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                          const boost::filesystem::path& workingFolder = boost::filesystem::path());

    /// 1 from a successful start until the child has ended, its output and exit code are final and
    /// `OnChildTerminate` has returned; 0 otherwise.
    int IsChildRunning() const;
    /// Waits until `IsChildRunning` would answer 0, but no longer than `timeout`. Answers 1 as soon as
    /// the child has ended (at once when there is no child), 0 when the time ran out first. A caller
    /// that must also watch something else (a request to stop) waits in slices of the time it may
    /// take to notice that, without the child's end waiting for the slice to run out.
    [[nodiscard]] int WaitForChildEnd(std::chrono::milliseconds timeout) const;
    /// The child's exit status: `StillActive` while it runs; its exit code; 128 plus the signal number
    /// when a signal ended it; 1 when `TerminateChildProcess` killed it. 0 before the first start.
    unsigned long GetExitCode() const;
    /// The child's process id, which is also the id of its process group; 0 before the first start.
    unsigned long GetGroupNr() const;
    /// Copies of the collected texts, taken under a lock (the readers may still be appending).
    std::string GetStdOutOutput() const;
    std::string GetStdErrOutput() const;

    /// Writes the characters of `text` to the child's standard input, blocking while the pipe is full.
    /// Nothing happens for an empty text or after `CloseChildPipe`; a failed write, also to a child
    /// that has ended, is ignored and never raises SIGPIPE.
    void WriteChildStdIn(const char* text);
    /// Closes the child's standard input, so that it reads end of input.
    void CloseChildPipe();

protected:
    /// After a successful start, on the caller's thread, with the program and arguments joined by blanks.
    virtual void OnChildStarted(const char* commandText);
    /// One read of standard output: `size` bytes as the child wrote them, NUL bytes included, followed
    /// by a NUL (`text[size]`). By default, when collecting, appends all of them to the standard-output
    /// text, then hands the read to `OnChildStdOutWrite`. Only this hook sees every byte: the text
    /// hook's view of a read ends at its first NUL.
    virtual void OnChildStdOutRead(const char* text, std::size_t size);
    /// The same for standard error.
    virtual void OnChildStdErrRead(const char* text, std::size_t size);
    /// One read of standard output as a NUL-terminated text, for hooks that take text: it ends at the
    /// read's first NUL. Does nothing by default.
    virtual void OnChildStdOutWrite(const char* text);
    /// The same for standard error.
    virtual void OnChildStdErrWrite(const char* text);
    /// On the watcher thread once the child has ended and its output and exit code are final.
    virtual void OnChildTerminate();

    /// Starts the child with the given descriptors as its standard output, input and error. Answers
    /// the child's process id, or -1 with `errno` set.
    int PrepAndLaunchRedirectedChild(const std::string& program, const std::vector<std::string>& arguments,
                                     const boost::filesystem::path& workingFolder, int stdOut, int stdIn,
                                     int stdErr);

    /// The thread bodies: the readers of standard output and error, and the watcher of the child.
    int StdOutThread(int readEnd);
    int StdErrThread(int readEnd);
    int ProcessThread();

private:
    void ReadPipe(int readEnd, void (HxRedirect::*hook)(const char*, std::size_t));
    void ReportUnableToStart(const std::string& commandText);
    void Stop();
    void CloseDescriptors();
    void AppendText(std::string& target, const char* text, std::size_t size);

    int m_ProcessId = 0;
    std::atomic<unsigned long> m_ExitCode{0};
    mutable std::mutex m_TextMutex;
    std::string m_StdOutText;
    std::string m_StdErrText;
    const bool m_CollectOutput;

    std::mutex m_StdInMutex;
    int m_StdIn = -1;  // own write end of the child's standard input
    int m_StdOut = -1; // own read end of the child's standard output
    int m_StdErr = -1; // own read end of the child's standard error
    int m_StopEvent = -1;

    std::thread m_StdOutReader;
    std::thread m_StdErrReader;
    std::thread m_Watcher;

    std::atomic<bool> m_HasChild{false};
    std::atomic<bool> m_Ended{false};
    // The watcher announces the child's end under this lock, so that a waiter cannot miss it.
    mutable std::mutex m_EndMutex;
    mutable std::condition_variable m_EndCondition;
    // The child is reaped, and killed, only under this lock, so a kill can never reach a process that
    // reused the child's id.
    std::mutex m_ReapMutex;
    bool m_Reaped = false;
    bool m_KilledHere = false;
};

} // namespace LandweaveLib
