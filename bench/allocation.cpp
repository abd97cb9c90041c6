// Times the allocation program Parcelia on a map of 1000 x 1000 cells with 5 land systems, 3 services
// and 10 years by default, run as the land-system block runs it (a child process in the folder of its input
// files). Its peer is a plain pass over the same grids: reading every map the program reads and writing the
// result maps, one a year, without any allocation. Each figure is the best of `repeats` runs.
//
//   bench_allocation [rows] [cols] [years] [repeats]      defaults 1000 1000 10 3
#include "ParceliaGrid.h"
#include "ParceliaInputSet.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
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
using namespace ParceliaProgram;

namespace
{

constexpr int LandSystems = 5;
constexpr int Services = 3;
constexpr int Factors = 3;

struct Size
{
    int rows = 1000;
    int cols = 1000;
    int years = 10;
    int repeats = 3;
};

struct ChildRun
{
    int exitCode = -1;
    double seconds = 0;
    long peakKilobytes = 0;
};

/// Runs `program` with the block's arguments in `folder`, its output going to "stdout.txt" there.
ChildRun RunProgram(const fs::path& program, const fs::path& folder)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "stdout.txt", O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    std::string path = program.string();
    char demand[] = "demand.in1";
    char region[] = "region.asc";
    char* argv[] = {path.data(), demand, region, nullptr};
    ChildRun run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ) != 0)
    {
        posix_spawn_file_actions_destroy(&actions);
        return run;
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    struct rusage usage
    {
    };
    wait4(pid, &status, 0, &usage);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.peakKilobytes = usage.ru_maxrss;
    return run;
}

/// The fastest of `repeats` runs, or the first that failed.
ChildRun BestRun(const fs::path& program, const fs::path& folder, int repeats)
{
    ChildRun best;
    for (int i = 0; i < repeats; ++i)
    {
        const ChildRun run = RunProgram(program, folder);
        if (run.exitCode != 0)
            return run;
        if (i == 0 || run.seconds < best.seconds)
            best = run;
    }
    return best;
}

/// Reads every grid the program reads and writes as many maps as it writes.
double PlainPass(const fs::path& folder, int years)
{
    const auto start = std::chrono::steady_clock::now();
    Grid initial = ReadGrid(folder / "cov_all.0.asc", "cov_all.0.asc");
    Grid region = ReadGrid(folder / "region.asc", "region.asc");
    for (int j = 0; j < Factors; ++j)
    {
        const std::string name = "sc1gr" + std::to_string(j) + ".fil.asc";
        Grid factor = ReadGrid(folder / name, name);
    }
    std::vector<std::int32_t> codes(initial.values.size());
    for (std::size_t c = 0; c < codes.size(); ++c)
        codes[c] =
            Grid::IsNoData(initial.values[c]) ? NoDataCode : static_cast<std::int32_t>(initial.values[c]);
    for (int year = 1; year <= years; ++year)
        WriteCodeGrid(folder / ("peer." + std::to_string(year) + ".asc"), initial.header, codes);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string LastLines(const fs::path& file, int count)
{
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::string text;
    for (std::size_t i = lines.size() > static_cast<std::size_t>(count) ? lines.size() - count : 0;
         i < lines.size(); ++i)
        text += "    " + lines[i] + "\n";
    return text;
}

void Report(const char* title, const ChildRun& run, double peer, double goal, const fs::path& folder,
            const Size& size)
{
    const double cellYears = static_cast<double>(size.rows) * size.cols * size.years;
    std::printf("%s\n", title);
    if (run.exitCode != 0)
    {
        std::printf("  Parcelia failed with exit code %d\n", run.exitCode);
        return;
    }
    std::printf("  Parcelia:  %.3f s, %.3g cells*years/s, peak memory %.1f MB\n", run.seconds,
                cellYears / run.seconds, run.peakKilobytes / 1024.0);
    std::printf("  peer (read the input grids, write %d maps): %.3f s\n", size.years, peer);
    const double ratio = run.seconds / peer;
    std::printf("  ratio Parcelia / peer: %.2f  (goal <= %.1f: %s)\n", ratio, goal,
                ratio <= goal ? "met" : "MISSED");
    std::printf("  last progress lines:\n%s", LastLines(folder / "stdout.txt", 3).c_str());
}

} // namespace

int main(int argc, char** argv)
{
    Size size;
    if (argc > 1)
        size.rows = std::atoi(argv[1]);
    if (argc > 2)
        size.cols = std::atoi(argv[2]);
    if (argc > 3)
        size.years = std::atoi(argv[3]);
    if (argc > 4)
        size.repeats = std::atoi(argv[4]);
    if (argc > 5 || size.rows < 1 || size.cols < 1 || size.years < 1 || size.repeats < 1)
    {
        std::fprintf(stderr, "usage: bench_allocation [rows] [cols] [years] [repeats]\n");
        return 2;
    }
    const fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
    const fs::path program = bin / "Parcelia";
    const fs::path templates = bin / "templates";
    std::string pattern = (fs::temp_directory_path() / "parcelia-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
    {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path folder(pattern);

    std::printf(
        "Parcelia allocation: %d x %d cells, %d land systems, %d services, %d driving factors, %d years\n",
        size.rows, size.cols, LandSystems, Services, Factors, size.years);
    Testing::InputSet inputs =
        Testing::InputSet::Example(size.rows, size.cols, LandSystems, Services, Factors, size.years);
    inputs.Write(templates, folder);

    double peer = 1e300;
    for (int i = 0; i < size.repeats; ++i)
        peer = std::min(peer, PlainPass(folder, size.years));
    const ChildRun plain = BestRun(program, folder, size.repeats);
    Report("without neighbourhood functions:", plain, peer, 1.3, folder, size);

    inputs.neighbourhoodFunctionsEnabled = 1;
    inputs.Write(templates, folder);
    const ChildRun neighbourhoods = BestRun(program, folder, size.repeats);
    Report("with neighbourhood functions (radius 1):", neighbourhoods, peer, 2.5, folder, size);

    std::error_code ec;
    fs::remove_all(folder, ec);
    return plain.exitCode == 0 && neighbourhoods.exitCode == 0 ? 0 : 1;
}
