// A stand-in for an external model program, started by the tests of the command-line model wrapper
// block and of the land-system model block.
//
// It appends one run to "fake_runs.txt" in its working folder: a line "run", its working folder, then
// each argument on a line of its own. Arguments of the forms below steer it; all others are only
// recorded:
//   --stdout=TEXT      writes TEXT to standard output
//   --stdout-line=TEXT writes TEXT and a line feed to standard output
//   --stderr=TEXT      writes TEXT to standard error
//   --stdout-nul       writes a NUL byte to standard output
//   --stdout-repeat=N,TEXT  writes TEXT N times to standard output
//   --stdout-lines=N,TEXT   writes the lines "TEXT 1" to "TEXT N" to standard output
//   --sleep-ms=N       waits N milliseconds before ending
//   --exit=N           ends with exit code N (0 otherwise)
//   --pid-file=NAME    writes its process id to the file NAME, once it has recorded its run
//   --wait-for=NAME    hands on what it wrote to standard output so far, then waits until the file
//                      NAME exists; after 10 seconds it gives up, writes "no NAME" to standard error
//                      and ends with 9
// A file "fake_exit.txt" in the working folder holding a number N makes it write "failing as asked" to
// standard error and end with N, whatever the arguments say.
// When it ends with 0 and the working folder holds a "main.1" with the lines "START_YEAR s" and
// "END_YEAR e", it leaves the maps "cov_all.<k>.asc" for k = 1 … e - s as the allocation program
// does, each through a temporary file renamed over its name and holding "year <k>" and the text of
// "demand.in1", so that they follow the inputs.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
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

void WriteYearMaps()
{
    std::ifstream main("main.1");
    long start = 0, end = 0;
    bool hasStart = false, hasEnd = false;
    for (std::string key; main >> key;)
    {
        if (key == "START_YEAR")
            hasStart = static_cast<bool>(main >> start);
        else if (key == "END_YEAR")
            hasEnd = static_cast<bool>(main >> end);
    }
    if (!hasStart || !hasEnd)
        return;
    std::ifstream demandFile("demand.in1");
    const std::string demand((std::istreambuf_iterator<char>(demandFile)), std::istreambuf_iterator<char>());
    // Through a temporary file renamed over the name, as the program replaces its maps.
    for (long k = 1; k <= end - start; ++k)
    {
        const std::string name = "cov_all." + std::to_string(k) + ".asc";
        std::ofstream(name + ".tmp") << "year " << k << "\n" << demand;
        std::rename((name + ".tmp").c_str(), name.c_str());
    }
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
        else if (TakeValue(argument, "--stdout-line=", value))
            std::printf("%s\n", value.c_str());
        else if (TakeValue(argument, "--stderr=", value))
            std::fputs(value.c_str(), stderr);
        else if (argument == "--stdout-nul")
            std::fputc('\0', stdout);
        else if (TakeValue(argument, "--stdout-repeat=", value))
        {
            const std::string text = value.substr(value.find(',') + 1);
            for (long k = std::atol(value.c_str()); k > 0; --k)
                std::fputs(text.c_str(), stdout);
        }
        else if (TakeValue(argument, "--stdout-lines=", value))
        {
            const std::string text = value.substr(value.find(',') + 1);
            const long count = std::atol(value.c_str());
            for (long k = 1; k <= count; ++k)
                std::printf("%s %ld\n", text.c_str(), k);
        }
        else if (TakeValue(argument, "--sleep-ms=", value))
            sleepMs = std::atol(value.c_str());
        else if (TakeValue(argument, "--exit=", value))
            exitCode = std::atoi(value.c_str());
        else if (TakeValue(argument, "--pid-file=", value))
            std::ofstream(value) << ::getpid() << "\n";
        else if (TakeValue(argument, "--wait-for=", value))
        {
            std::fflush(stdout);
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (::access(value.c_str(), F_OK) != 0)
            {
                if (std::chrono::steady_clock::now() > until)
                {
                    std::fprintf(stderr, "no %s", value.c_str());
                    return 9;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
    }
    std::ifstream exitFile("fake_exit.txt");
    int askedCode = 0;
    if (exitFile >> askedCode)
    {
        std::fputs("failing as asked", stderr);
        exitCode = askedCode;
    }
    if (exitCode == 0)
        WriteYearMaps();
    std::fflush(stdout);
    std::fflush(stderr);
    if (sleepMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(sleepMs));
    return exitCode;
}
