// A stand-in for an external model program, started by the tests of the command-line model wrapper
// block and of the land-system model block.
//
// It appends one run to "fake_runs.txt" in its working folder: a line "run", its working folder, then
// each argument on a line of its own. Arguments of the forms below steer it; all others are only
// recorded:
//   --stdout=TEXT      writes TEXT to standard output
//   --stderr=TEXT      writes TEXT to standard error
//   --sleep-ms=N       waits N milliseconds before ending
//   --exit=N           ends with exit code N (0 otherwise)
//   --pid-file=NAME    writes its process id to the file NAME, once it has recorded its run
// A file "fake_exit.txt" in the working folder holding a number N makes it write "failing as asked" to
// standard error and end with N, whatever the arguments say.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include <limits.h>
#include <unistd.h>

namespace
{
bool TakeValue(const std::string& argument, const std::string& key, std::string& value)
{
    if (argument.compare(0, key.size(), key) != 0)
        return false;
    value = argument.substr(key.size());
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    char folder[PATH_MAX] = {0};
    if (::getcwd(folder, sizeof(folder)) == nullptr)
        return 101;
    {
        std::ofstream record("fake_runs.txt", std::ios::app);
        record << "run\n" << folder << "\n";
        for (int i = 1; i < argc; ++i)
            record << argv[i] << "\n";
        if (!record)
            return 102;
    }

    int exitCode = 0;
    long sleepMs = 0;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        std::string value;
        if (TakeValue(argument, "--stdout=", value))
            std::fputs(value.c_str(), stdout);
        else if (TakeValue(argument, "--stderr=", value))
            std::fputs(value.c_str(), stderr);
        else if (TakeValue(argument, "--sleep-ms=", value))
            sleepMs = std::atol(value.c_str());
        else if (TakeValue(argument, "--exit=", value))
            exitCode = std::atoi(value.c_str());
        else if (TakeValue(argument, "--pid-file=", value))
            std::ofstream(value) << ::getpid() << "\n";
    }
    std::ifstream exitFile("fake_exit.txt");
    int askedCode = 0;
    if (exitFile >> askedCode)
    {
        std::fputs("failing as asked", stderr);
        exitCode = askedCode;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    if (sleepMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(sleepMs));
    return exitCode;
}
