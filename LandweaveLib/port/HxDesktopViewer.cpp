#include "port/HxDesktopViewer.h"

#include "LandweaveLib/HxStartProgram.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace LandweaveLib
{

bool StartProgramDetached(const std::string& program, const std::vector<std::string>& arguments)
{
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

    // The exec's failure comes back through a pipe that closes on a successful exec.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return false;
    // Two forks: the middle child ends at once and is reaped here, the program is left to init.
    const pid_t child = ::fork();
    if (child < 0)
    {
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (child == 0)
    {
        ::close(report[0]);
        const pid_t started = ::fork();
        if (started == 0)
        {
            ::setsid();
            ::execv(argv[0], argv.data());
            const char failed = 1;
            [[maybe_unused]] const ssize_t written = ::write(report[1], &failed, 1);
            ::_exit(127);
        }
        ::_exit(started < 0 ? 1 : 0);
    }
    ::close(report[1]);
    int status = 0;
    bool reaped = true;
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
        {
            reaped = false;
            break;
        }
    char failed = 0;
    ssize_t got = 0;
    do
        got = ::read(report[0], &failed, 1);
    while (got < 0 && errno == EINTR);
    ::close(report[0]);
    return reaped && WIFEXITED(status) && WEXITSTATUS(status) == 0 && got == 0;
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
