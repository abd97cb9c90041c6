// Starting a program of the build from a benchmark and timing it, as the benches that time whole
// programs do.
#pragma once

#include <cerrno>
#include <cstdio>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

struct ProcessRun
{
    int exitCode = -1;     ///< -1 when it could not be started or a signal ended it
    double seconds = 0;    ///< wall time
    double cpuSeconds = 0; ///< user and system time of the process and the children it waited for
};

/// Runs `arguments` (the program first, by its path) in `folder` with the environment `environment`,
/// its standard output and error going to the files `out` and `err` (relative names within
/// `folder`), and waits for it.
inline ProcessRun SpawnAndWait(const std::vector<std::string>& arguments, const std::filesystem::path& folder,
                               const std::string& out, const std::string& err, char* const* environment)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    std::vector<std::string> copies = arguments;
    std::vector<char*> argv;
    for (std::string& argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    ProcessRun run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environment);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return run;
    int status = 0;
    struct rusage usage
    {
    };
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR)
    {
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

/// Makes a new folder named `stem` followed by six random characters in `parent`; says why on
/// standard error and gives an empty path when it cannot.
inline std::filesystem::path MakeWorkFolder(const std::filesystem::path& parent, const std::string& stem)
{
    std::string pattern = (parent / (stem + "XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
    {
        std::perror("mkdtemp");
        return {};
    }
    return pattern;
}
