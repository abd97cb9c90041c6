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
// maps of both are compared, so that the two did the same work. Then the project is run again as it
// is, its record left in place, so that every step keeps the maps of the run before and no program
// runs: that run over the program's is what a run of an unchanged project costs. Last, a copy of the
// sample whose elevation layer is a GeoTIFF (made by gdal_translate) is run once, and then both
// projects again unchanged in turns: a new process that finds the layer as the last run converted
// it converts nothing, so the GeoTIFF project's unchanged run costs what the ASCII project's does.
//
//   bench_runner [--processors N] [rows] [cols] [years] [repeats]      defaults 100 100 10 5
//
// --processors N pins the bench and everything it starts to the first N processors of its mask.

#include "bench_process.h"
#include "bench_timing.h"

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

#include <sched.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace
{

using Run = ProcessRun;

/// Runs `arguments` (the program first) in `folder`, its standard output and error going to the
/// files named (relative to `folder`), and waits for it.
Run Spawn(const std::vector<std::string>& arguments, const fs::path& folder, const char* out, const char* err)
{
    return SpawnAndWait(arguments, folder, out, err, environ);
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

/// The program `name` in a folder of the PATH; empty when there is none.
fs::path FindProgram(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');)
    {
        const fs::path candidate = fs::path(folder.empty() ? "." : folder) / name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return fs::path();
}

double Median(const std::vector<double>& values)
{
    return SpreadOf(values).median;
}

} // namespace

// Restricts this process (and so everything it starts) to the first `count` processors of its
// mask; answers how many it has afterwards.
int KeepProcessors(int count)
{
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (sched_getaffinity(0, sizeof mask, &mask) != 0)
        return 0;
    if (count > 0)
    {
        cpu_set_t kept;
        CPU_ZERO(&kept);
        int taken = 0;
        for (int cpu = 0; cpu < CPU_SETSIZE && taken < count; ++cpu)
            if (CPU_ISSET(cpu, &mask))
            {
                CPU_SET(cpu, &kept);
                ++taken;
            }
        if (sched_setaffinity(0, sizeof kept, &kept) != 0)
            return 0;
        mask = kept;
    }
    return CPU_COUNT(&mask);
}

int main(int argc, char** argv)
{
    int rows = 100, cols = 100, years = 10, repeats = 5, processors = 0;
    std::vector<std::string> numbers;
    bool usage = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if (argument == "--processors" && i + 1 < argc)
            processors = std::atoi(argv[++i]);
        else
            numbers.push_back(argument);
    }
    if (numbers.size() > 0)
        rows = std::atoi(numbers[0].c_str());
    if (numbers.size() > 1)
        cols = std::atoi(numbers[1].c_str());
    if (numbers.size() > 2)
        years = std::atoi(numbers[2].c_str());
    if (numbers.size() > 3)
        repeats = std::atoi(numbers[3].c_str());
    usage = numbers.size() > 4 || rows < 1 || cols < 1 || years < 1 || repeats < 1 || processors < 0;
    if (usage)
    {
        std::fprintf(stderr, "usage: bench_runner [--processors N] [rows] [cols] [years] [repeats]\n");
        return 2;
    }
    processors = KeepProcessors(processors);
    const fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
    const fs::path folder = MakeWorkFolder(fs::temp_directory_path(), "landweave-runner-bench-");
    if (folder.empty())
        return 1;
    const fs::path sample = folder / "sample";
    const fs::path project = sample / "land-systems.weaveproj";
    const fs::path work = sample / "work";
    const fs::path peer = folder / "peer";
    int status = 1;

    std::printf("landweave-run on the land-system sample: %d x %d cells, %d years; best of %d runs each, "
                "%d processor%s\n",
                rows, cols, years, repeats, processors, processors == 1 ? "" : "s");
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
    // The same project run again as it is: the record of the run before stays, every step keeps its
    // maps.
    std::vector<double> keptSeconds, keptCpu;
    std::vector<int> keptCalls;
    for (int i = 0; i < repeats && !failed; ++i)
    {
        const Run run = Spawn(runner, folder, "kept.out", "kept.err");
        failed = run.exitCode != 0;
        keptSeconds.push_back(run.seconds);
        keptCpu.push_back(run.cpuSeconds);
        keptCalls.push_back(ProgramCalls(ReadFile(folder / "kept.err")));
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
    // The goals are for maps of 300 x 300 cells and more, where the program's own work dominates; on
    // small maps the runner's fixed costs do, and the cost around the program is the figure to watch.
    // On one processor the runner's own work takes turns with the program's; on two it could run
    // beside it but for the steps' order.
    const bool goals = static_cast<double>(rows) * cols >= 9e4 && (processors == 1 || processors == 2);
    const double goal = processors == 1 ? 1.15 : 1.3;
    const double keptGoal = 0.5;
    auto verdict = [&](double value, double limit)
    {
        if (goals)
            std::printf("  (goal <= %.2f on %d processor%s: %s)\n", limit, processors,
                        processors == 1 ? "" : "s", value <= limit ? "met" : "MISSED");
        else
            std::printf("  (goals for 300 x 300 cells or more on one or two processors)\n");
    };
    std::printf("  ratio runner / program: %.2f (medians %.2f, CPU %.2f)", ratio,
                Median(runnerSeconds) / Median(peerSeconds), Median(runnerCpu) / Median(peerCpu));
    verdict(ratio, goal);
    const double keptBest = *std::min_element(keptSeconds.begin(), keptSeconds.end());
    const double keptWorst = *std::max_element(keptSeconds.begin(), keptSeconds.end());
    const int keptMostCalls = *std::max_element(keptCalls.begin(), keptCalls.end());
    std::printf("  run again unchanged:        %8.1f ms (median %8.1f ms, max %8.1f ms), CPU %8.1f ms, "
                "program runs %d\n",
                keptBest * 1e3, Median(keptSeconds) * 1e3, keptWorst * 1e3, Median(keptCpu) * 1e3,
                keptMostCalls);
    const double keptRatio = keptBest / peerBest;
    std::printf("  ratio unchanged run / program: %.2f (medians %.2f, CPU %.2f)", keptRatio,
                Median(keptSeconds) / Median(peerSeconds), Median(keptCpu) / Median(peerCpu));
    if (processors == 1 && goals)
        verdict(keptRatio, keptGoal);
    else
        std::printf("\n");
    std::printf("  final maps %s\n", same ? "identical" : "DIFFER");
    status = same && keptMostCalls == 0 ? 0 : 1;

    // The same project with its elevation layer as a GeoTIFF: converted by its first run, then run
    // unchanged in turns with the ASCII project.
    const fs::path translate = FindProgram("gdal_translate");
    const fs::path tiffSample = folder / "tiff";
    const fs::path tiffProject = tiffSample / "land-systems.weaveproj";
    bool tiffReady = !translate.empty();
    if (tiffReady)
    {
        fs::copy(sample, tiffSample, fs::copy_options::recursive, ec);
        fs::remove_all(tiffSample / "work", ec);
        std::string text = ReadFile(tiffProject);
        const std::string from = "maps/elevation.asc";
        const std::size_t at = text.find(from);
        tiffReady = at != std::string::npos &&
                    Spawn({translate.string(), "-q", "-of", "GTiff", (sample / from).string(),
                           (tiffSample / "maps" / "elevation.tif").string()},
                          folder, "translate.out", "translate.err")
                            .exitCode == 0;
        if (tiffReady)
        {
            text.replace(at, from.size(), "maps/elevation.tif");
            fs::remove(tiffSample / from, ec);
            std::ofstream(tiffProject, std::ios::binary | std::ios::trunc) << text;
        }
    }
    const std::vector<std::string> tiffRunner{(bin / "landweave-run").string(), tiffProject.string(),
                                              "--reset"};
    if (!tiffReady)
        std::printf("  GeoTIFF layer: gdal_translate (gdal-bin) is missing or failed; see %s\n",
                    folder.c_str());
    else if (Spawn(tiffRunner, folder, "tiff.out", "tiff.err").exitCode != 0)
    {
        std::printf("  the project with a GeoTIFF layer could not be run; see %s\n", folder.c_str());
        return 1;
    }
    else
    {
        std::vector<double> asciiSeconds, tiffSeconds;
        std::vector<int> tiffCalls;
        for (int i = 0; i < repeats && !failed; ++i)
        {
            const Run ascii = Spawn(runner, folder, "kept.out", "kept.err");
            const Run tiff = Spawn(tiffRunner, folder, "tiff.out", "tiff.err");
            failed = ascii.exitCode != 0 || tiff.exitCode != 0;
            asciiSeconds.push_back(ascii.seconds);
            tiffSeconds.push_back(tiff.seconds);
            tiffCalls.push_back(ProgramCalls(ReadFile(folder / "tiff.err")));
        }
        if (failed)
        {
            std::printf("  an unchanged run with the GeoTIFF layer failed; see %s\n", folder.c_str());
            return 1;
        }
        const double tiffBest = *std::min_element(tiffSeconds.begin(), tiffSeconds.end());
        const double asciiBest = *std::min_element(asciiSeconds.begin(), asciiSeconds.end());
        const int tiffMostCalls = *std::max_element(tiffCalls.begin(), tiffCalls.end());
        std::printf(
            "  unchanged, GeoTIFF layer:   %8.1f ms (median %8.1f ms, max %8.1f ms), program runs %d\n",
            tiffBest * 1e3, Median(tiffSeconds) * 1e3,
            *std::max_element(tiffSeconds.begin(), tiffSeconds.end()) * 1e3, tiffMostCalls);
        std::printf("  unchanged, ASCII layer:     %8.1f ms (median %8.1f ms, max %8.1f ms)\n",
                    asciiBest * 1e3, Median(asciiSeconds) * 1e3,
                    *std::max_element(asciiSeconds.begin(), asciiSeconds.end()) * 1e3);
        const double tiffRatio = tiffBest / asciiBest;
        const double tiffGoal = 1.5;
        std::printf("  ratio unchanged run GeoTIFF / ASCII layer: %.2f (medians %.2f) (goal <= %.2f: %s)\n",
                    tiffRatio, Median(tiffSeconds) / Median(asciiSeconds), tiffGoal,
                    tiffRatio <= tiffGoal ? "met" : "MISSED");
        if (tiffMostCalls != 0)
            status = 1;
    }
    fs::remove_all(folder, ec);
    return status;
}
