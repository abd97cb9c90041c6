#include "port/HxDesktopViewer.h"

#include "LandweaveLib/HxStartProgram.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace LandweaveLib
{

bool StartProgramDetached(const std::string& program, const std::vector<std::string>& arguments,
                          std::string* reason)
{
    const auto fail = [reason](int error)
    {
        if (reason != nullptr)
            *reason = std::strerror(error);
        return false;
    };
    // Everything the children use is prepared before the fork: between fork and exec only
    // async-signal-safe calls are made.
    std::vector<std::vector<char>> texts;
    texts.emplace_back(program.begin(), program.end());
    for (const std::string& argument : arguments)
        texts.emplace_back(argument.begin(), argument.end());
    std::vector<char*> argv;
    for (std::vector<char>& text : texts)
    {
        text.push_back('\0');
        argv.push_back(text.data());
    }
    argv.push_back(nullptr);

    // A failure of the second fork or of the exec comes back as its errno through a pipe that
    // closes on a successful exec.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return fail(errno);
    // Two forks: the middle child ends at once and is reaped here, the program is left to init.
    const pid_t child = ::fork();
    if (child < 0)
    {
        const int error = errno;
        ::close(report[0]);
        ::close(report[1]);
        return fail(error);
    }
    if (child == 0)
    {
        ::close(report[0]);
        const pid_t started = ::fork();
        if (started == 0)
        {
            ::setsid();
            ::execv(argv[0], argv.data());
            const int failed = errno;
            [[maybe_unused]] const ssize_t written = ::write(report[1], &failed, sizeof failed);
            ::_exit(127);
        }
        if (started < 0)
        {
            const int failed = errno;
            [[maybe_unused]] const ssize_t written = ::write(report[1], &failed, sizeof failed);
        }
        ::_exit(started < 0 ? 1 : 0);
    }
    ::close(report[1]);
    int status = 0;
    int waitError = 0;
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
        {
            waitError = errno;
            break;
        }
    int failed = 0;
    ssize_t got = 0;
    do
        got = ::read(report[0], &failed, sizeof failed);
    while (got < 0 && errno == EINTR);
    ::close(report[0]);
    if (got == static_cast<ssize_t>(sizeof failed))
        return fail(failed);
    if (got != 0)
        return fail(EIO);
    if (waitError != 0)
        return fail(waitError);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return fail(ECHILD);
    return true;
}

} // namespace LandweaveLib

namespace LandweaveLib::Port
{

namespace
{
/// The first executable `name` in the folders of PATH; empty when there is none.
std::string FindOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    if (path == nullptr)
        return std::string();
    const std::string folders(path);
    std::size_t start = 0;
    while (start <= folders.size())
    {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        const std::string folder = folders.substr(start, end - start);
        if (!folder.empty())
        {
            const std::string candidate = folder + "/" + name;
            if (::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        start = end + 1;
    }
    return std::string();
}
} // namespace

bool OpenInDesktopViewer(const std::string& file)
{
    const std::string program = FindOnPath("xdg-open");
    return !program.empty() && StartProgramDetached(program, {file});
}

} // namespace LandweaveLib::Port
