#include "port/HxDesktopViewer.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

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
    if (program.empty())
        return false;
    // Everything the children use is prepared before the fork: between fork and exec only
    // async-signal-safe calls are made.
    std::vector<char> programText(program.begin(), program.end());
    programText.push_back('\0');
    std::vector<char> fileText(file.begin(), file.end());
    fileText.push_back('\0');
    char* const argv[] = {programText.data(), fileText.data(), nullptr};

    // Two forks: the middle child ends at once and is reaped here, the viewer is left to init.
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0)
    {
        const pid_t viewer = ::fork();
        if (viewer == 0)
        {
            ::setsid();
            ::execv(argv[0], argv);
            ::_exit(127);
        }
        ::_exit(viewer < 0 ? 1 : 0);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
    {
        if (errno != EINTR)
            return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace LandweaveLib::Port
