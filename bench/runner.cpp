// Times a run of the land-system sample by the headless runner against one run of the allocation
// program: the sample (make-land-systems-sample, 100 x 100 cells and 10 years by default) is run by
// `landweave-run PROJECT --reset`, whose land-system block writes the program's input files at every
// yearly step and runs `Parcelia` at the first, while the steps after it keep the maps of that run;
// its peer runs the same program with the same arguments once, in a copy of the work folder that the
// runner left. Before each timed run the record of the last run is removed from the work folder, as
// an edited parameter would make it stale, so that the runner's first step runs the program again.
// Both count the program's runs beside their times. The runner's wall time over the peer's is the
// cost of one run of the project beyond its allocation: the runner's start-up, reading the project,
// the input files of every step and the checks of the kept maps. Both are timed in turns; the final
// maps of both are compared, so that the two did the same work.
//
//   bench_runner [rows] [cols] [years] [repeats]      defaults 100 100 10 5

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace
{

struct Run
{
    int exitCode = -1;
    double seconds = 0;    ///< wall time
    double cpuSeconds = 0; ///< user and system time of the process and the children it waited for
};

/// Runs `arguments` (the program first) in `folder`, its standard output and error going to the
/// files named (relative to `folder`), and waits for it.
Run Spawn(const std::vector<std::string>& arguments, const fs::path& folder, const char* out, const char* err)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> copies = arguments;
    std::vector<char*> argv;
    for (std::string& argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    Run run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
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

std::string ReadFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The record of the last run of the program that the land-system block keeps in its work folder.
const char* const RunRecordName = ".parcelia-run.txt";

/// How many times the runner started the program: the lines the program writes for its first year,
/// which the runner passes on after the program's name.
int ProgramCalls(const std::string& log)
{
    int calls = 0;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        if (line.find("Parcelia: ") != std::string::npos &&
            (line.find(" (1 of ") != std::string::npos ||
             line.find("Nothing to allocate") != std::string::npos))
            ++calls;
    return calls;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    int rows = 100, cols = 100, years = 10, repeats = 5;
    if (argc > 1)
        rows = std::atoi(argv[1]);
    if (argc > 2)
        cols = std::atoi(argv[2]);
    if (argc > 3)
        years = std::atoi(argv[3]);
    if (argc > 4)
        repeats = std::atoi(argv[4]);
    if (argc > 5 || rows < 1 || cols < 1 || years < 1 || repeats < 1)
    {
        std::fprintf(stderr, "usage: bench_runner [rows] [cols] [years] [repeats]\n");
        return 2;
    }
    const fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
    std::string pattern = (fs::temp_directory_path() / "landweave-runner-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
    {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path folder(pattern);
    const fs::path sample = folder / "sample";
    const fs::path project = sample / "land-systems.weaveproj";
    const fs::path work = sample / "work";
    const fs::path peer = folder / "peer";
    int status = 1;

    std::printf("landweave-run on the land-system sample: %d x %d cells, %d years; best of %d runs each\n",
                rows, cols, years, repeats);
    const Run made =
        Spawn({(bin / "make-land-systems-sample").string(), "--rows", std::to_string(rows), "--cols",
               std::to_string(cols), "--years", std::to_string(years), sample.string()},
              folder, "make.out", "make.err");
    const std::vector<std::string> runner{(bin / "landweave-run").string(), project.string(), "--reset"};
    // An untimed first run: it makes the work folder the peer copies and warms the file cache for both.
    const Run first = made.exitCode == 0 ? Spawn(runner, folder, "runner.out", "runner.err") : Run();
    const int calls = ProgramCalls(ReadFile(folder / "runner.err"));
    const std::string finalMap = "cov_all." + std::to_string(years) + ".asc";
    std::error_code ec;
    if (made.exitCode != 0 || first.exitCode != 0 || calls < 1)
    {
        std::printf("  the sample could not be made or run (exit codes %d and %d, %d program runs); see %s\n",
                    made.exitCode, first.exitCode, calls, folder.c_str());
        return 1;
    }
    fs::copy(work, peer, fs::copy_options::recursive, ec);
    const std::vector<std::string> program{(bin / "Parcelia").string(), "demand.in1", "region.asc"};

    std::vector<double> runnerSeconds, runnerCpu, peerSeconds, peerCpu;
    std::vector<int> runnerCalls;
    bool failed = false;
    for (int i = 0; i < repeats && !failed; ++i)
    {
        fs::remove(work / RunRecordName, ec);
        const Run run = Spawn(runner, folder, "runner.out", "runner.err");
        failed = run.exitCode != 0;
        runnerSeconds.push_back(run.seconds);
        runnerCpu.push_back(run.cpuSeconds);
        runnerCalls.push_back(ProgramCalls(ReadFile(folder / "runner.err")));
        const Run programRun = Spawn(program, peer, "stdout.txt", "stderr.txt");
        failed = failed || programRun.exitCode != 0;
        peerSeconds.push_back(programRun.seconds);
        peerCpu.push_back(programRun.cpuSeconds);
    }
    if (failed)
    {
        std::printf("  a run failed; see %s\n", folder.c_str());
        return 1;
    }
    const bool same =
        ReadFile(work / finalMap) == ReadFile(peer / finalMap) && !ReadFile(work / finalMap).empty();
    const double best = *std::min_element(runnerSeconds.begin(), runnerSeconds.end());
    const double peerBest = *std::min_element(peerSeconds.begin(), peerSeconds.end());
    const double ratio = best / peerBest;
    const double worst = *std::max_element(runnerSeconds.begin(), runnerSeconds.end());
    const double peerWorst = *std::max_element(peerSeconds.begin(), peerSeconds.end());
    const int leastCalls = *std::min_element(runnerCalls.begin(), runnerCalls.end());
    const int mostCalls = *std::max_element(runnerCalls.begin(), runnerCalls.end());
    std::printf("  landweave-run:              %8.1f ms (median %8.1f ms, max %8.1f ms), CPU %8.1f ms\n",
                best * 1e3, Median(runnerSeconds) * 1e3, worst * 1e3, Median(runnerCpu) * 1e3);
    std::printf("  Parcelia alone:             %8.1f ms (median %8.1f ms, max %8.1f ms), CPU %8.1f ms\n",
                peerBest * 1e3, Median(peerSeconds) * 1e3, peerWorst * 1e3, Median(peerCpu) * 1e3);
    if (leastCalls == mostCalls)
        std::printf("  program runs per timed run: landweave-run %d, Parcelia alone 1 (untimed first run: %d)\n",
                    leastCalls, calls);
    else
        std::printf("  program runs per timed run: landweave-run %d to %d, Parcelia alone 1 (untimed first "
                    "run: %d)\n",
                    leastCalls, mostCalls, calls);
    std::printf("  around the program:         %8.1f ms in all, %.1f ms a step\n", (best - peerBest) * 1e3,
                (best - peerBest) * 1e3 / years);
    // The goal is for maps of a million cells, where the program's own work dominates; on small maps
    // the runner's fixed costs do, and the cost around the program is the figure to watch.
    const bool large = static_cast<double>(rows) * cols >= 1e6;
    const double goal = 1.3;
    std::printf("  ratio runner / program: %.2f (medians %.2f, CPU %.2f)", ratio,
                Median(runnerSeconds) / Median(peerSeconds), Median(runnerCpu) / Median(peerCpu));
    if (large)
        std::printf("  (goal <= %.2f: %s)\n", goal, ratio <= goal ? "met" : "MISSED");
    else
        std::printf("  (no goal below 1000 x 1000 cells)\n");
    std::printf("  final maps %s\n", same ? "identical" : "DIFFER");
    status = same ? 0 : 1;
    fs::remove_all(folder, ec);
    return status;
}
