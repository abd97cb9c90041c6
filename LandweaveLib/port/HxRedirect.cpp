#include "LandweaveLib/HxRedirect.h"

#include "port/HxHeldLocks.h"

#include <boost/filesystem/operations.hpp>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace LandweaveLib
{

namespace
{
const size_t ChunkSize = 2048;

void CloseDescriptor(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

void Signal(int eventFd)
{
    if (eventFd < 0)
        return;
    const uint64_t one = 1;
    while (::write(eventFd, &one, sizeof(one)) < 0 && errno == EINTR)
    {
    }
}

// The instance whose child a thread serves, set by each reader and watcher thread itself before it
// can run a hook; null on every other thread. `Stop` learns from it whether it runs on one of the
// instance's own threads without reading the thread objects, which the starting thread assigns only
// once the threads are already running.
thread_local const HxRedirect* t_ServedInstance = nullptr;

unsigned long ExitCodeOf(int status, bool killedHere)
{
    if (WIFEXITED(status))
        return static_cast<unsigned long>(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return killedHere ? 1ul : 128ul + static_cast<unsigned long>(WTERMSIG(status));
    return 1;
}
} // namespace

HxRedirect::HxRedirect(bool collectOutput) : m_CollectOutput(collectOutput) {}

HxRedirect::~HxRedirect()
{
    Stop();
}

void HxRedirect::TerminateChildProcess()
{
    Stop();
}

void HxRedirect::Stop()
{
    if (!m_HasChild)
        return;
    {
        std::lock_guard<std::mutex> lock(m_ReapMutex);
        if (!m_Reaped)
        {
            // The child leads its own group: this also ends what it has started itself.
            if (::kill(-m_ProcessId, SIGKILL) != 0)
                ::kill(m_ProcessId, SIGKILL);
            m_KilledHere = true;
        }
    }
    // Called from a hook, the threads cannot be waited for here: they end by themselves now, and the
    // next call from outside them finishes the work.
    if (t_ServedInstance == this)
        return;
    // Readers take what is already in the pipes and stop, even when a descendant outside the group
    // still holds the write ends.
    Signal(m_StopEvent);
    if (m_Watcher.joinable())
        m_Watcher.join();
    CloseDescriptors();
    m_HasChild = false;
}

void HxRedirect::CloseDescriptors()
{
    {
        std::lock_guard<std::mutex> lock(m_StdInMutex);
        CloseDescriptor(m_StdIn);
    }
    CloseDescriptor(m_StdOut);
    CloseDescriptor(m_StdErr);
    CloseDescriptor(m_StopEvent);
}

int HxRedirect::StartChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                                  const boost::filesystem::path& workingFolder)
{
    Stop();
    {
        std::lock_guard<std::mutex> lock(m_TextMutex);
        m_StdOutText.clear();
        m_StdErrText.clear();
    }
    std::string commandText = program;
    for (const std::string& argument : arguments)
        commandText += " " + argument;

    int input[2] = {-1, -1};
    int output[2] = {-1, -1};
    int error[2] = {-1, -1};
    int processId = -1;
    if (::pipe2(input, O_CLOEXEC) == 0 && ::pipe2(output, O_CLOEXEC) == 0 && ::pipe2(error, O_CLOEXEC) == 0 &&
        (m_StopEvent = ::eventfd(0, EFD_CLOEXEC)) >= 0)
        processId = PrepAndLaunchRedirectedChild(program, arguments, workingFolder, output[1], input[0], error[1]);
    // The child has its own copies: with these closed, the readers see the end of the output as soon
    // as the child and its descendants are gone, and writing to a child that has ended fails.
    CloseDescriptor(input[0]);
    CloseDescriptor(output[1]);
    CloseDescriptor(error[1]);
    {
        std::lock_guard<std::mutex> lock(m_StdInMutex);
        m_StdIn = input[1];
    }
    m_StdOut = output[0];
    m_StdErr = error[0];
    if (processId <= 0)
    {
        CloseDescriptors();
        ReportUnableToStart(commandText);
        return 0;
    }
    ::fcntl(m_StdOut, F_SETFL, ::fcntl(m_StdOut, F_GETFL) | O_NONBLOCK);
    ::fcntl(m_StdErr, F_SETFL, ::fcntl(m_StdErr, F_GETFL) | O_NONBLOCK);

    m_ProcessId = processId;
    m_ExitCode = StillActive;
    m_Reaped = false;
    m_KilledHere = false;
    m_Ended = false;
    m_HasChild = true;
    try
    {
        // Only the watcher, started after both readers have been assigned, and this thread touch the
        // thread objects.
        m_StdOutReader = std::thread([this, fd = m_StdOut] {
            t_ServedInstance = this;
            StdOutThread(fd);
        });
        m_StdErrReader = std::thread([this, fd = m_StdErr] {
            t_ServedInstance = this;
            StdErrThread(fd);
        });
        m_Watcher = std::thread([this] {
            t_ServedInstance = this;
            ProcessThread();
        });
    }
    catch (const std::system_error&)
    {
        // Without its threads the child cannot be served: end it and report the start as failed.
        {
            std::lock_guard<std::mutex> lock(m_ReapMutex);
            ::kill(-m_ProcessId, SIGKILL);
            int status = 0;
            while (::waitpid(m_ProcessId, &status, 0) < 0 && errno == EINTR)
            {
            }
            m_Reaped = true;
        }
        Signal(m_StopEvent);
        if (m_StdOutReader.joinable())
            m_StdOutReader.join();
        if (m_StdErrReader.joinable())
            m_StdErrReader.join();
        CloseDescriptors();
        m_ExitCode = 1;
        m_HasChild = false;
        ReportUnableToStart(commandText);
        return 0;
    }
    OnChildStarted(commandText.c_str());
    return 1;
}

int HxRedirect::PrepAndLaunchRedirectedChild(const std::string& program, const std::vector<std::string>& arguments,
                                             const boost::filesystem::path& workingFolder, int stdOut, int stdIn,
                                             int stdErr)
{
    if (stdOut < 0 || stdIn < 0 || stdErr < 0)
    {
        errno = EBADF;
        return -1;
    }
    // A relative path names a program from the caller's point of view, not from the child's folder.
    const bool searchPath = program.find('/') == std::string::npos;
    std::string path = program;
    if (!searchPath && program.front() != '/')
    {
        boost::system::error_code ignored;
        path = (boost::filesystem::current_path(ignored) / program).string();
    }

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return -1;
    if (posix_spawnattr_init(&attributes) != 0)
    {
        posix_spawn_file_actions_destroy(&actions);
        return -1;
    }
    int result = posix_spawn_file_actions_adddup2(&actions, stdIn, STDIN_FILENO);
    if (result == 0)
        result = posix_spawn_file_actions_adddup2(&actions, stdOut, STDOUT_FILENO);
    if (result == 0)
        result = posix_spawn_file_actions_adddup2(&actions, stdErr, STDERR_FILENO);
    // The lock files the process holds stay open in the child, from descriptor 3 on: a folder that a
    // run has locked stays locked while a program of the run lives, also when the process that
    // started it has been killed. Every other descriptor is closed.
    const std::vector<int> heldLocks = IO::detail::DuplicateHeldLockDescriptors();
    const int firstClosed = STDERR_FILENO + 1 + static_cast<int>(heldLocks.size());
    for (std::size_t i = 0; i < heldLocks.size() && result == 0; ++i)
        result =
            posix_spawn_file_actions_adddup2(&actions, heldLocks[i], STDERR_FILENO + 1 + static_cast<int>(i));
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    if (result == 0)
        result = posix_spawn_file_actions_addclosefrom_np(&actions, firstClosed);
#else
    static_cast<void>(firstClosed);
#endif
    if (result == 0 && !workingFolder.empty())
        result = posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());

    // Its own process group, so that termination reaches what it starts; no signal blocked or ignored
    // because the caller's thread happens to block or ignore it.
    sigset_t noSignals;
    sigset_t defaultSignals;
    sigemptyset(&noSignals);
    sigemptyset(&defaultSignals);
    sigaddset(&defaultSignals, SIGPIPE);
    sigaddset(&defaultSignals, SIGCHLD);
    if (result == 0)
        result = posix_spawnattr_setflags(&attributes,
                                          POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    if (result == 0)
        result = posix_spawnattr_setpgroup(&attributes, 0);
    if (result == 0)
        result = posix_spawnattr_setsigmask(&attributes, &noSignals);
    if (result == 0)
        result = posix_spawnattr_setsigdefault(&attributes, &defaultSignals);

    pid_t processId = -1;
    if (result == 0)
        result = searchPath ? posix_spawnp(&processId, path.c_str(), &actions, &attributes, argv.data(), environ)
                            : posix_spawn(&processId, path.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    for (const int held : heldLocks)
        ::close(held);
    if (result != 0)
    {
        errno = result;
        return -1;
    }
    return processId;
}

int HxRedirect::IsChildRunning() const
{
    return m_HasChild && !m_Ended ? 1 : 0;
}

int HxRedirect::WaitForChildEnd(std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(m_EndMutex);
    return m_EndCondition.wait_for(lock, timeout, [this] { return IsChildRunning() == 0; }) ? 1 : 0;
}

unsigned long HxRedirect::GetExitCode() const
{
    return m_ExitCode;
}

unsigned long HxRedirect::GetGroupNr() const
{
    return static_cast<unsigned long>(m_ProcessId);
}

std::string HxRedirect::GetStdOutOutput() const
{
    std::lock_guard<std::mutex> lock(m_TextMutex);
    return m_StdOutText;
}

std::string HxRedirect::GetStdErrOutput() const
{
    std::lock_guard<std::mutex> lock(m_TextMutex);
    return m_StdErrText;
}

void HxRedirect::WriteChildStdIn(const char* text)
{
    if (text == nullptr || *text == '\0')
        return;
    std::lock_guard<std::mutex> lock(m_StdInMutex);
    if (m_StdIn < 0)
        return;

    // A write to a pipe whose reader has gone raises SIGPIPE, which would end the whole program. It is
    // blocked on this thread for the write; one raised here is taken back before unblocking, unless
    // one was already pending before.
    sigset_t pipeSignal;
    sigset_t previousMask;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previousMask);
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    const bool pendingBefore = sigismember(&pending, SIGPIPE) == 1;

    bool brokenPipe = false;
    size_t left = std::strlen(text);
    while (left > 0)
    {
        const ssize_t written = ::write(m_StdIn, text, left);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            brokenPipe = errno == EPIPE;
            break;
        }
        text += written;
        left -= static_cast<size_t>(written);
    }

    if (brokenPipe && !pendingBefore)
    {
        const timespec noWait = {0, 0};
        while (sigtimedwait(&pipeSignal, nullptr, &noWait) < 0 && errno == EINTR)
        {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
}

void HxRedirect::CloseChildPipe()
{
    std::lock_guard<std::mutex> lock(m_StdInMutex);
    CloseDescriptor(m_StdIn);
}

void HxRedirect::OnChildStarted(const char*) {}

void HxRedirect::ReportUnableToStart(const std::string& commandText)
{
    const std::string message = "Unable to start " + commandText + "\n";
    OnChildStdOutRead(message.c_str(), message.size());
}

void HxRedirect::OnChildStdOutRead(const char* text, std::size_t size)
{
    AppendText(m_StdOutText, text, size);
    OnChildStdOutWrite(text);
}

void HxRedirect::OnChildStdErrRead(const char* text, std::size_t size)
{
    AppendText(m_StdErrText, text, size);
    OnChildStdErrWrite(text);
}

void HxRedirect::OnChildStdOutWrite(const char*) {}

void HxRedirect::OnChildStdErrWrite(const char*) {}

void HxRedirect::OnChildTerminate() {}

void HxRedirect::AppendText(std::string& target, const char* text, std::size_t size)
{
    if (!m_CollectOutput || text == nullptr)
        return;
    std::lock_guard<std::mutex> lock(m_TextMutex);
    target.append(text, size);
}

int HxRedirect::StdOutThread(int readEnd)
{
    ReadPipe(readEnd, &HxRedirect::OnChildStdOutRead);
    return 0;
}

int HxRedirect::StdErrThread(int readEnd)
{
    ReadPipe(readEnd, &HxRedirect::OnChildStdErrRead);
    return 0;
}

void HxRedirect::ReadPipe(int readEnd, void (HxRedirect::*hook)(const char*, std::size_t))
{
    char chunk[ChunkSize + 1];
    enum class Read
    {
        Chunk,
        Nothing, // nothing waiting in the pipe just now
        End      // every writer has closed its end, or the pipe failed
    };
    auto readChunk = [&]() {
        for (;;)
        {
            const ssize_t count = ::read(readEnd, chunk, ChunkSize);
            if (count > 0)
            {
                chunk[count] = '\0';
                (this->*hook)(chunk, static_cast<std::size_t>(count));
                return Read::Chunk;
            }
            if (count < 0 && errno == EINTR)
                continue;
            return count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) ? Read::Nothing : Read::End;
        }
    };
    for (;;)
    {
        pollfd watched[2] = {{readEnd, POLLIN, 0}, {m_StopEvent, POLLIN, 0}};
        if (::poll(watched, 2, -1) < 0)
        {
            if (errno == EINTR)
                continue;
            return;
        }
        if (watched[0].revents != 0)
        {
            const Read read = readChunk();
            if (read == Read::Chunk)
                continue;
            if (read == Read::End)
                return;
        }
        if (watched[1].revents != 0)
        {
            // The child has ended: everything it wrote is in the pipe by now.
            while (readChunk() == Read::Chunk)
            {
            }
            return;
        }
    }
}

int HxRedirect::ProcessThread()
{
    // Wait without reaping, so that the id stays the child's while `Stop` may still kill its group.
    siginfo_t info;
    while (::waitid(P_PID, static_cast<id_t>(m_ProcessId), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR)
    {
    }
    int status = 0;
    bool haveStatus = false;
    bool killedHere = false;
    {
        std::lock_guard<std::mutex> lock(m_ReapMutex);
        pid_t reaped;
        while ((reaped = ::waitpid(m_ProcessId, &status, 0)) < 0 && errno == EINTR)
        {
        }
        haveStatus = reaped == m_ProcessId;
        m_Reaped = true;
        killedHere = m_KilledHere;
    }
    Signal(m_StopEvent);
    m_StdOutReader.join();
    m_StdErrReader.join();
    // Without a status (the program has made the system reap its children itself) the run counts as failed.
    m_ExitCode = haveStatus ? ExitCodeOf(status, killedHere) : 1ul;
    OnChildTerminate();
    {
        std::lock_guard<std::mutex> lock(m_EndMutex);
        m_Ended = true;
    }
    m_EndCondition.notify_all();
    return 0;
}

} // namespace LandweaveLib
