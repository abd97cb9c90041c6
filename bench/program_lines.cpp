// Times what the lines a model's program writes cost the headless runner: the land-system sample
// (make-land-systems-sample, 10 x 10 cells, 1 year) is run by `landweave-run PROJECT --reset` with a
// stand-in in the allocation program's place that writes N short lines to its standard output and
// then becomes the real program; its peer is the same run with a stand-in that writes none. The
// runner passes every line on to its standard error (a file here), so the difference of the two
// runs over N is what a line costs a run (goal: at most 1 us a line). Beside them the stand-in is
// timed alone, writing the same lines to a file: what the program itself takes to write them.
// Every run of the runner is checked to have told every line, in order.
//
//   bench_program_lines [lines] [repeats]      defaults 10000000 3
//
// The runner and the program are started from a folder of their own beside the build's programs
// (links to them, a copy of the runner, so that it finds the stand-in as the program beside it);
// the bench itself is the stand-in when started under the allocation program's name.

#include "bench_process.h"
#include "bench_timing.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace
{

const char* const ProgramName = "Parcelia";
// What the stand-in reads from its environment: how many lines to write, and the real program.
const char* const LinesVariable = "LANDWEAVE_BENCH_PROGRAM_LINES";
const char* const ProgramVariable = "LANDWEAVE_BENCH_REAL_PROGRAM";
// The record of the last run that the land-system block keeps in its work folder: without it the
// runner's step runs the program again.
const char* const RunRecordName = ".parcelia-run.txt";

/// The stand-in: writes "Year line <k>" for k = 1 … N, then runs the real program in its place with
/// the same arguments.
int StandIn(char** argv)
{
    const char* lines = std::getenv(LinesVariable);
    const char* program = std::getenv(ProgramVariable);
    if (program == nullptr)
        return 120;
    const long count = lines != nullptr ? std::atol(lines) : 0;
    std::vector<char> buffer(1 << 16);
    std::setvbuf(stdout, buffer.data(), _IOFBF, buffer.size());
    for (long k = 1; k <= count; ++k)
        std::printf("Year line %ld\n", k);
    std::fflush(stdout);
    argv[0] = const_cast<char*>(program);
    ::execv(program, argv);
    std::perror(program);
    return 121;
}

/// Runs `arguments` (the program first) in `folder` with `lines` in the stand-in's variable, its
/// standard output and error going to the files named, and waits for it.
ProcessRun Spawn(const std::vector<std::string>& arguments, const fs::path& folder, long lines,
                 const fs::path& out, const fs::path& err)
{
    std::vector<std::string> environment;
    for (char** variable = environ; *variable != nullptr; ++variable)
        if (std::strncmp(*variable, LinesVariable, std::strlen(LinesVariable)) != 0)
            environment.emplace_back(*variable);
    environment.push_back(std::string(LinesVariable) + "=" + std::to_string(lines));
    std::vector<char*> envp;
    for (std::string& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    return SpawnAndWait(arguments, folder, out.string(), err.string(), envp.data());
}

/// Whether the runner's log `file` tells the lines "Year line 1" to "Year line <count>", each once
/// and in order, under the program's name.
bool ToldEveryLine(const fs::path& file, long count)
{
    std::ifstream in(file, std::ios::binary);
    const std::string mark = std::string("\t") + ProgramName + ": Year line ";
    long next = 1;
    for (std::string line; std::getline(in, line);)
    {
        const std::size_t at = line.find(mark);
        if (at == std::string::npos)
            continue;
        if (std::atol(line.c_str() + at + mark.size()) != next)
            return false;
        ++next;
    }
    return next == count + 1;
}

double Best(const std::vector<double>& values)
{
    return SpreadOf(values).least;
}

double Median(const std::vector<double>& values)
{
    return SpreadOf(values).median;
}

/// Links to every program and file of `bin` in `folder`, the runner copied (it takes the folder it
/// is started from for its own) and the bench in the allocation program's place.
bool MakeProgramFolder(const fs::path& bin, const fs::path& folder, const fs::path& self)
{
    std::error_code ec;
    fs::create_directories(folder, ec);
    for (const fs::directory_entry& entry : fs::directory_iterator(bin, ec))
    {
        const std::string name = entry.path().filename().string();
        if (name == ProgramName)
            continue;
        if (name == "landweave-run")
            fs::copy_file(entry.path(), folder / name, ec);
        else
            fs::create_symlink(entry.path(), folder / name, ec);
        if (ec)
            return false;
    }
    fs::create_symlink(self, folder / ProgramName, ec);
    return !ec;
}

} // namespace

int main(int argc, char** argv)
{
    if (fs::path(argv[0]).filename() == ProgramName)
        return StandIn(argv);

    const long lines = argc > 1 ? std::atol(argv[1]) : 10000000;
    const int repeats = argc > 2 ? std::atoi(argv[2]) : 3;
    if (argc > 3 || lines < 1 || repeats < 1)
    {
        std::fprintf(stderr, "usage: bench_program_lines [lines] [repeats]\n");
        return 2;
    }
    const fs::path self = fs::read_symlink("/proc/self/exe");
    const fs::path bin = self.parent_path();
    // Beside the build's programs, so that the links and the copy stay on one file system with them.
    const fs::path folder = MakeWorkFolder(bin.parent_path(), "bench-program-lines-");
    if (folder.empty())
        return 1;
    const fs::path programs = folder / "bin";
    const fs::path sample = folder / "sample";
    const fs::path work = sample / "work";
    if (!MakeProgramFolder(bin, programs, self))
    {
        std::printf("  the folder of programs could not be made; see %s\n", folder.c_str());
        return 1;
    }
    ::setenv(ProgramVariable, (bin / ProgramName).c_str(), 1);

    std::printf("landweave-run passing on a program's lines: %ld lines \"Year line <k>\", best of %d runs "
                "each\n",
                lines, repeats);
    const ProcessRun made = Spawn({(bin / "make-land-systems-sample").string(), "--rows", "10", "--cols",
                                   "10", "--years", "1", sample.string()},
                                  folder, 0, folder / "make.out", folder / "make.err");
    const std::vector<std::string> runner{(programs / "landweave-run").string(),
                                          (sample / "land-systems.weaveproj").string(), "--reset"};
    const fs::path log = folder / "runner.err";
    // An untimed first run makes the work folder and warms the file cache.
    const ProcessRun first =
        made.exitCode == 0 ? Spawn(runner, folder, 0, folder / "runner.out", log) : ProcessRun();
    if (made.exitCode != 0 || first.exitCode != 0)
    {
        std::printf("  the sample could not be made or run (exit codes %d and %d); see %s\n", made.exitCode,
                    first.exitCode, folder.c_str());
        return 1;
    }

    std::vector<double> with, withCpu, without, withoutCpu, alone, aloneNone;
    bool failed = false;
    bool allTold = true;
    std::error_code ec;
    for (int i = 0; i < repeats && !failed; ++i)
    {
        fs::remove(work / RunRecordName, ec);
        const ProcessRun peer = Spawn(runner, folder, 0, folder / "runner.out", log);
        fs::remove(work / RunRecordName, ec);
        const ProcessRun run = Spawn(runner, folder, lines, folder / "runner.out", log);
        allTold = allTold && ToldEveryLine(log, lines);
        failed = peer.exitCode != 0 || run.exitCode != 0;
        without.push_back(peer.seconds);
        withoutCpu.push_back(peer.cpuSeconds);
        with.push_back(run.seconds);
        withCpu.push_back(run.cpuSeconds);
        // The stand-in alone, in a copy of the work folder, writing to a file as the runner does.
        const ProcessRun program = Spawn({(programs / ProgramName).string(), "demand.in1", "region.asc"},
                                         work, lines, folder / "program.out", folder / "program.err");
        const ProcessRun programNone = Spawn({(programs / ProgramName).string(), "demand.in1", "region.asc"},
                                             work, 0, folder / "program.out", folder / "program.err");
        failed = failed || program.exitCode != 0 || programNone.exitCode != 0;
        alone.push_back(program.seconds);
        aloneNone.push_back(programNone.seconds);
    }
    if (failed)
    {
        std::printf("  a run failed; see %s\n", folder.c_str());
        return 1;
    }
    const double perLine = (Best(with) - Best(without)) / static_cast<double>(lines);
    const double cpuPerLine = (Median(withCpu) - Median(withoutCpu)) / static_cast<double>(lines);
    const double programPerLine = (Best(alone) - Best(aloneNone)) / static_cast<double>(lines);
    std::printf("  landweave-run with the lines:    %9.1f ms (median %9.1f ms), CPU %9.1f ms\n",
                Best(with) * 1e3, Median(with) * 1e3, Median(withCpu) * 1e3);
    std::printf("  landweave-run without them:      %9.1f ms (median %9.1f ms), CPU %9.1f ms\n",
                Best(without) * 1e3, Median(without) * 1e3, Median(withoutCpu) * 1e3);
    std::printf("  the program alone, with / without the lines: %9.1f ms / %9.1f ms\n", Best(alone) * 1e3,
                Best(aloneNone) * 1e3);
    std::printf("  ratio with / without the lines: %.2f (medians %.2f)\n", Best(with) / Best(without),
                Median(with) / Median(without));
    std::printf("  a line costs the run %.3f us (CPU %.3f us; the program's own writing %.3f us) "
                "(goal <= 1.000 us: %s)\n",
                perLine * 1e6, cpuPerLine * 1e6, programPerLine * 1e6, perLine <= 1e-6 ? "met" : "MISSED");
    std::printf("  every line told in order: %s\n", allTold ? "yes" : "NO");
    fs::remove_all(folder, ec);
    return allTold ? 0 : 1;
}
