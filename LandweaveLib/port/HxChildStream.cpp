/*
 * Runs a child program, hands its standard output to the caller as raw bytes, and turns the way it
 * ended into a short text. A run goes from Start through Read and AtEnd to Finish, which closes
 * the pipe, reaps the child and judges its status. Both reading calls wait under the silence
 * limit, and a child that exceeds it is killed at once but reaped only later, by Finish or the
 * destructor. After Finish the same object can start another run.
 */
#include "HxChildStream.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace LandweaveLib::Port
{

namespace
{
// Resetting the descriptor to -1 makes a repeated call harmless, so a number the system has since
// reused is not closed by mistake.
void CloseDescriptor(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}
} // namespace

HxChildStream::HxChildStream(std::chrono::milliseconds silenceLimit) : m_SilenceLimit(silenceLimit) {}

HxChildStream::~HxChildStream()
{
    if (!m_Reaped)
    {
        // The kill must come first, since the blocking reap would otherwise last as long as the
        // child chooses to run.
        Kill();
        Reap(true);
    }
    CloseDescriptor(m_Output);
}

bool HxChildStream::Start(const std::string& program, const std::vector<std::string>& arguments)
{
    // Refuses a second run until the last child is reaped and its pipe closed, so neither can be
    // lost by overwriting the members.
    if (!m_Reaped || m_Output >= 0)
    {
        errno = EBUSY;
        return false;
    }
    int output[2] = {-1, -1};
    if (::pipe2(output, O_CLOEXEC) != 0)
        return false;
    int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    int processId = -1;
    if (input >= 0)
        processId = PrepAndLaunchRedirectedChild(program, arguments, boost::filesystem::path(), output[1],
                                                 input, STDERR_FILENO);
    // Saved here because the closes below may change errno, which the caller reads for the reason.
    const int error = errno;
    CloseDescriptor(input);
    // With the child's copy the only write end left, the output ends when the child has gone.
    CloseDescriptor(output[1]);
    if (processId <= 0)
    {
        CloseDescriptor(output[0]);
        errno = error;
        return false;
    }
    m_Output = output[0];
    m_ProcessId = processId;
    m_Reaped = false;
    m_Silent = false;
    m_Status = 0;
    return true;
}

bool HxChildStream::WaitReadable()
{
    const auto deadline = std::chrono::steady_clock::now() + m_SilenceLimit;
    for (;;)
    {
        // Rounds down to whole milliseconds, so a remainder under 1 ms already counts as expired.
        // Recomputing it each turn keeps interrupted polls from extending the limit.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd watched = {m_Output, POLLIN, 0};
        const int ready = ::poll(&watched, 1, static_cast<int>(left.count()));
        // A closed write end also counts as ready; the read that follows then returns 0.
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
    }
    m_Silent = true;
    Kill();
    return false;
}

bool HxChildStream::Read(void* buffer, std::size_t size)
{
    char* next = static_cast<char*>(buffer);
    while (size > 0)
    {
        // Each chunk gets a fresh limit, so a slow child that keeps writing may take far longer in
        // total.
        if (m_Output < 0 || !WaitReadable())
            return false;
        const ssize_t count = ::read(m_Output, next, size);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        next += count;
        size -= static_cast<std::size_t>(count);
    }
    return true;
}

// Tests for the end by reading one byte. A byte that does arrive is consumed, so after false the
// stream can't be continued without a gap.
bool HxChildStream::AtEnd()
{
    char byte = 0;
    for (;;)
    {
        if (m_Output < 0 || !WaitReadable())
            return false;
        const ssize_t count = ::read(m_Output, &byte, 1);
        if (count < 0 && errno == EINTR)
            continue;
        return count == 0;
    }
}

std::string HxChildStream::Finish()
{
    if (m_ProcessId <= 0)
        return "was not started";
    // A child still writing now meets a broken pipe and ends.
    CloseDescriptor(m_Output);
    if (!m_Reaped)
    {
        // The child has closed its output or meets the broken pipe: its end is near, but a child
        // hanging on in its exit still meets the limit.
        const auto deadline = std::chrono::steady_clock::now() + m_SilenceLimit;
        auto pause = std::chrono::milliseconds(1);
        for (;;)
        {
            Reap(false);
            if (m_Reaped)
                break;
            if (std::chrono::steady_clock::now() >= deadline)
            {
                m_Silent = true;
                Kill();
                Reap(true);
                break;
            }
            std::this_thread::sleep_for(pause);
            // The pauses run 1, 2, 4, 8, 16, 32 and then 50 ms, so a quick exit is noticed early
            // and a slow one costs few wakeups.
            pause = std::min(pause * 2, std::chrono::milliseconds(50));
        }
    }
    // Tested before the status, which would otherwise report our own SIGKILL as the cause. A limit
    // of 30000 reads "30 s", 1500 reads "1500 ms".
    if (m_Silent)
    {
        const long long limit = m_SilenceLimit.count();
        return "gave no answer for " +
               (limit % 1000 == 0 ? std::to_string(limit / 1000) + " s" : std::to_string(limit) + " ms") +
               " and was stopped";
    }
    if (m_Status < 0)
        return "ended without an exit status";
    if (WIFSIGNALED(m_Status))
    {
        const int signal = WTERMSIG(m_Status);
        const char* description = ::sigdescr_np(signal);
        return "ended with signal " + std::to_string(signal) +
               (description != nullptr ? " (" + std::string(description) + ")" : std::string());
    }
    if (WIFEXITED(m_Status) && WEXITSTATUS(m_Status) != 0)
        return "ended with exit code " + std::to_string(WEXITSTATUS(m_Status));
    return std::string();
}

bool HxChildStream::EndedByBrokenPipe() const
{
    return m_Reaped && !m_Silent && m_Status >= 0 && WIFSIGNALED(m_Status) && WTERMSIG(m_Status) == SIGPIPE;
}

void HxChildStream::Kill()
{
    // Only an unreaped child: its id cannot have been given to another process yet.
    if (m_Reaped || m_ProcessId <= 0)
        return;
    // The negative id addresses the child's whole process group; if that fails, the child alone is
    // signalled.
    if (::kill(-m_ProcessId, SIGKILL) != 0)
        ::kill(m_ProcessId, SIGKILL);
}

void HxChildStream::Reap(bool wait)
{
    if (m_Reaped)
        return;
    int status = 0;
    pid_t reaped;
    while ((reaped = ::waitpid(m_ProcessId, &status, wait ? 0 : WNOHANG)) < 0 && errno == EINTR)
    {
    }
    // Zero comes only from the non-waiting call and means the child still runs, so it stays
    // unreaped.
    if (reaped == 0)
        return;
    // Without a status (the program has made the system reap its children itself) the run counts as
    // failed.
    m_Status = reaped == m_ProcessId ? status : -1;
    m_Reaped = true;
}

} // namespace LandweaveLib::Port
