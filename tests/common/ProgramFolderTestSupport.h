#pragma once

// A folder that stands in for the build's program folder with the raster file layer missing or
// damaged, and a program started from it as a process of its own, for the tests of how the programs
// end when the layer is refused.

#include "LandweaveTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace LandweaveTest
{

/// What stands at a library's name.
enum class Layer
{
    /// The built library, linked.
    Whole,
    Missing,
    /// A copy of full length whose bytes after the first 64 KB are zeros: a copy interrupted after its
    /// length was set.
    ZeroTail,
    NamedPipe,
};

/// A program folder like the build's: every file of it linked, the programs copied (the loader and
/// the program find their folder through the program's real path) and the raster file layer, which
/// the core library takes from its own folder, as `layer` says.
class ProgramFolder
{
public:
    static constexpr const char* kLayer = "libLandweaveGdal.so";

    explicit ProgramFolder(Layer layer)
    {
        for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(Built()))
            std::filesystem::create_symlink(entry.path(), Path() / entry.path().filename());
        Replace(kLayer, layer);
    }

    /// Puts what `layer` says at the name of the built library `name`.
    void Replace(const std::string& name, Layer layer) const
    {
        const std::filesystem::path at = Path() / name;
        std::filesystem::remove(at);
        if (layer == Layer::Whole)
        {
            std::filesystem::create_symlink(Built() / name, at);
        }
        else if (layer == Layer::ZeroTail)
        {
            std::string bytes = ReadTextFile((Built() / name).string());
            std::fill(bytes.begin() + std::min<std::size_t>(bytes.size(), 64 * 1024), bytes.end(), '\0');
            WriteTextFile(at.string(), bytes);
        }
        else if (layer == Layer::NamedPipe)
        {
            EXPECT_EQ(0, ::mkfifo(at.c_str(), 0600));
        }
    }

    std::filesystem::path Path() const { return std::filesystem::path(m_Dir.Path().string()); }
    std::filesystem::path LayerPath() const { return Path() / kLayer; }

    /// The built program `name` as a copy of its own in the folder.
    std::filesystem::path Program(const std::string& name) const
    {
        const std::filesystem::path copy = Path() / name;
        std::filesystem::remove(copy);
        std::filesystem::copy_file(Built() / name, copy);
        return copy;
    }

private:
    static std::filesystem::path Built() { return LANDWEAVE_BIN_DIR; }

    TempDir m_Dir;
};

/// A program running as a process of its own in `folder`, its standard input empty and its output
/// kept in files there; killed when the object goes while it still runs.
class ChildProgram
{
public:
    ChildProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                 const std::filesystem::path& folder)
        : m_Out((folder / "program.out").string()), m_Err((folder / "program.err").string())
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, m_Out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, m_Err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        std::vector<std::string> words{program.string()};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        const int started = ::posix_spawn(&m_Pid, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (started != 0)
        {
            m_Pid = -1;
            m_Why = "cannot start " + program.string() + ": " + std::strerror(started);
        }
    }
    ~ChildProgram()
    {
        if (m_Pid > 0 && !Ended(std::chrono::seconds(0)))
        {
            ::kill(m_Pid, SIGKILL);
            ::waitpid(m_Pid, nullptr, 0);
        }
    }
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    bool Started() const { return m_Pid > 0; }

    /// Whether the process ended within `limit`.
    bool Ended(std::chrono::milliseconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (m_Pid > 0 && !m_Ended)
        {
            m_Ended = ::wait4(m_Pid, &m_Status, WNOHANG, &m_Usage) == m_Pid;
            if (m_Ended || std::chrono::steady_clock::now() >= end)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return m_Ended;
    }

    bool Exited() const { return m_Ended && WIFEXITED(m_Status); }
    /// The exit code; -1 while it runs or when a signal ended it.
    int Code() const { return Exited() ? WEXITSTATUS(m_Status) : -1; }
    /// Once it has ended, the peak of its resident memory in kilobytes: its own or that of a
    /// descendant it waited for, whichever is larger.
    long PeakKilobytes() const { return m_Ended ? m_Usage.ru_maxrss : 0; }
    /// The file that holds its error output, for output too large to read at once.
    std::string ErrPath() const { return m_Err; }
    std::string Out() const { return ReadTextFile(m_Out); }
    std::string Err() const { return m_Why + ReadTextFile(m_Err); }

    /// How it ended and what it wrote, for a test's message.
    std::string Describe() const
    {
        const std::string how = !m_Ended ? "still running"
                                : WIFSIGNALED(m_Status)
                                    ? "killed by signal " + std::to_string(WTERMSIG(m_Status))
                                    : "exit " + std::to_string(WEXITSTATUS(m_Status));
        return how + "\nstdout: " + Out() + "\nstderr: " + Err();
    }

private:
    std::string m_Out;
    std::string m_Err;
    std::string m_Why;
    pid_t m_Pid = -1;
    int m_Status = 0;
    struct rusage m_Usage
    {
    };
    bool m_Ended = false;
};

} // namespace LandweaveTest
