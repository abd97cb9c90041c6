// Times the allocation program Parcelia on a map of 1000 x 1000 cells with 5 land systems, 3 services
// and 10 years by default, run as the land-system block runs it (a child process in the folder of its input
// files). Its peer is a plain pass over the same grids in one thread: reading every map the program reads
// and writing the result maps, one a year, without any allocation.
//
// Each row is measured twice: with every processor of the bench's affinity mask, and pinned to one of them
// (the bench sets its own mask; the program inherits it). A repeat times the peer, then the program without
// and with neighbourhood functions, so that the three take turns under the same load; every figure is the
// minimum / median / maximum of the repeats, the ratio one of each repeat's program time over its peer
// time, and its goal is judged on the median. Beside the wall times come the processor times (user and
// system) of both sides and their ratio, which on a machine that others share say what the work cost. The
// program's threads are the most that it ran at once, from its /proc status sampled every few milliseconds.
//
//   bench_allocation [--program FILE] [rows] [cols] [years] [repeats]   defaults 1000 1000 10 5
//   bench_allocation --compare FILE
//   bench_allocation --compare-plain
//
// --program times another build of the program (say, of an earlier version) against the same peer.
// --compare runs the program beside this one's on a table of input sets that reach every path of the
// allocation and says, set by set, whether both wrote the same maps and lines byte for byte.
// --compare-plain does the same with this build's program on the widest vector kernels the processor
// runs against itself on the plain ones (LANDWEAVE_PLAIN_VECTORS=1), which processors without AVX2 run.
#include "ParceliaGrid.h"
#include "ParceliaInputSet.h"
#include "LandweaveAffinity.h"
#include "LandweaveVectorSwitch.h"
#include "bench_timing.h"

#include <algorithm>
#include <exception>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;
using namespace ParceliaProgram;
using Testing::InputSet;

namespace
{

constexpr int LandSystems = 5;
constexpr int Services = 3;
constexpr int Factors = 3;

/// How often the program's thread count is sampled while it runs.
constexpr std::chrono::milliseconds ThreadSampling(5);

struct Size
{
    int rows = 1000;
    int cols = 1000;
    int years = 10;
    int repeats = 5;
};

struct ChildRun
{
    bool started = false;
    int exitCode = -1;
    double seconds = 0;
    double processorSeconds = 0; ///< user and system time of all its threads
    long peakKilobytes = 0;
    int threads = 0; ///< the most threads seen at once
};

/// The "Threads:" line of /proc/<pid>/status, or 0 when it cannot be read.
int ThreadsOf(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Threads:", 0) == 0)
            return std::atoi(line.c_str() + 8);
    return 0;
}

/// Samples the threads of a child until stopped, keeping the most seen at once.
class ThreadWatch
{
public:
    explicit ThreadWatch(pid_t pid)
        : m_Thread(
              [this, pid]
              {
                  std::unique_lock<std::mutex> lock(m_Mutex);
                  do
                  {
                      m_Most = std::max(m_Most, ThreadsOf(pid));
                  } while (!m_Stop.wait_for(lock, ThreadSampling, [this] { return m_Stopped; }));
              })
    {
    }
    /// Stops sampling (call while the child is still a zombie, before it is reaped) and gives the most.
    int Stop()
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Stopped = true;
        }
        m_Stop.notify_all();
        m_Thread.join();
        return m_Most;
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Stop;
    bool m_Stopped = false;
    int m_Most = 0;
    std::thread m_Thread;
};

double ProcessorSeconds(const struct rusage& usage)
{
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

/// Runs `program` with the block's arguments in `folder`, its output going to "stdout.txt" there; in
/// `environment` ("NAME=value" each) where given, otherwise in this process's.
ChildRun RunProgram(const fs::path& program, const fs::path& folder, std::vector<std::string>* environment = nullptr)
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
    if (posix_spawn(&pid, path.c_str(), &actions, nullptr, argv,
                    environment != nullptr ? LandweaveTest::NullEnded(*environment).data() : environ) != 0)
    {
        posix_spawn_file_actions_destroy(&actions);
        return run;
    }
    posix_spawn_file_actions_destroy(&actions);
    run.started = true;
    ThreadWatch watch(pid);
    // Waits for the end without reaping, so that the last samples still find the child.
    siginfo_t info{};
    waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.threads = watch.Stop();
    int status = 0;
    struct rusage usage
    {
    };
    wait4(pid, &status, 0, &usage);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.peakKilobytes = usage.ru_maxrss;
    run.processorSeconds = ProcessorSeconds(usage);
    return run;
}

/// Wall time and processor time of one run.
struct Timing
{
    double seconds = 0;
    double processorSeconds = 0;
};

/// Reads every grid the program reads and writes as many maps as it writes.
Timing PlainPass(const fs::path& folder, int years)
{
    struct rusage before
    {
    };
    getrusage(RUSAGE_THREAD, &before);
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
    Timing timing;
    timing.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    struct rusage after
    {
    };
    getrusage(RUSAGE_THREAD, &after);
    timing.processorSeconds = ProcessorSeconds(after) - ProcessorSeconds(before);
    return timing;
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
        text += "      " + lines[i] + "\n";
    return text;
}

std::string SpreadText(const Spread& spread, const char* format)
{
    char text[160];
    std::snprintf(text, sizeof text, (std::string(format) + " / " + format + " / " + format).c_str(),
                  spread.least, spread.median, spread.largest);
    return text;
}

std::string ProcessorList(const std::vector<int>& processors)
{
    std::string text;
    for (std::size_t i = 0; i < processors.size();)
    {
        std::size_t last = i;
        while (last + 1 < processors.size() && processors[last + 1] == processors[last] + 1)
            ++last;
        text += (text.empty() ? "" : ",") + std::to_string(processors[i]);
        if (last > i)
            text += "-" + std::to_string(processors[last]);
        i = last + 1;
    }
    return text;
}

std::string LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

struct Case
{
    const char* title;
    fs::path folder;
    double goalAll;
    double goalOne;
    std::vector<ChildRun> runs;
};

/// One row: the peer and both cases `repeats` times in turn, under the bench's current mask.
bool MeasureRow(const char* title, const fs::path& program, const fs::path& peerFolder, std::vector<Case>& cases,
                const Size& size, bool oneProcessor)
{
    std::vector<Timing> peer;
    for (Case& c : cases)
        c.runs.clear();
    for (int i = 0; i < size.repeats; ++i)
    {
        peer.push_back(PlainPass(peerFolder, size.years));
        for (Case& c : cases)
        {
            c.runs.push_back(RunProgram(program, c.folder));
            if (!c.runs.back().started)
            {
                std::printf("%s\n  %s %s could not be started\n", title, c.title, program.c_str());
                return false;
            }
            if (c.runs.back().exitCode != 0)
            {
                std::printf("%s\n  %s Parcelia failed with exit code %d\n", title, c.title,
                            c.runs.back().exitCode);
                return false;
            }
        }
    }
    const double cellYears = static_cast<double>(size.rows) * size.cols * size.years;
    std::printf("%s\n", title);
    std::vector<double> peerSeconds, peerProcessor;
    for (const Timing& timing : peer)
    {
        peerSeconds.push_back(timing.seconds);
        peerProcessor.push_back(timing.processorSeconds);
    }
    std::printf("  peer (read the input grids, write %d maps; 1 thread): %s s, processor time %s s\n", size.years,
                SpreadText(SpreadOf(peerSeconds), "%.3f").c_str(), SpreadText(SpreadOf(peerProcessor), "%.3f").c_str());
    for (const Case& c : cases)
    {
        std::vector<double> seconds, ratios, processor, processorRatios;
        int most = 0, least = 1 << 30;
        long memory = 0;
        for (std::size_t i = 0; i < c.runs.size(); ++i)
        {
            seconds.push_back(c.runs[i].seconds);
            ratios.push_back(c.runs[i].seconds / peer[i].seconds);
            processor.push_back(c.runs[i].processorSeconds);
            processorRatios.push_back(c.runs[i].processorSeconds / peer[i].processorSeconds);
            most = std::max(most, c.runs[i].threads);
            least = std::min(least, c.runs[i].threads);
            memory = std::max(memory, c.runs[i].peakKilobytes);
        }
        const Spread time = SpreadOf(seconds), ratio = SpreadOf(ratios);
        const double goal = oneProcessor ? c.goalOne : c.goalAll;
        std::printf("  %s\n", c.title);
        const std::string threads =
            least == most ? std::to_string(most) : std::to_string(least) + " to " + std::to_string(most);
        std::printf("    Parcelia: %s s (%.3g cells*years/s at the median), threads at most at once: %s, "
                    "peak memory %.1f MB\n",
                    SpreadText(time, "%.3f").c_str(), cellYears / time.median, threads.c_str(), memory / 1024.0);
        std::printf("    ratio Parcelia / peer: %s  (goal <= %.1f at the median: %s)\n",
                    SpreadText(ratio, "%.2f").c_str(), goal, ratio.median <= goal ? "met" : "MISSED");
        // On a machine that others share, the processor times say what the work cost where the wall
        // times also hold the waiting for a processor.
        std::printf("    processor time: Parcelia %s s, ratio to the peer's %s\n",
                    SpreadText(SpreadOf(processor), "%.3f").c_str(),
                    SpreadText(SpreadOf(processorRatios), "%.2f").c_str());
        std::printf("    last progress lines:\n%s", LastLines(c.folder / "stdout.txt", 2).c_str());
    }
    return true;
}

int Time(const fs::path& program, const fs::path& templates, const fs::path& folder, const Size& size)
{
    std::printf("Parcelia allocation: %d x %d cells, %d land systems, %d services, %d driving factors, %d years; "
                "%d runs of each, figures min / median / max\n",
                size.rows, size.cols, LandSystems, Services, Factors, size.years, size.repeats);
    std::printf("program: %s\n", program.c_str());
    std::printf("load average before: %s\n", LoadAverage().c_str());
    InputSet inputs =
        InputSet::Example(size.rows, size.cols, LandSystems, Services, Factors, size.years);
    std::vector<Case> cases = {{"without neighbourhood functions:", folder / "plain", 1.3, 2.0, {}},
                               {"with neighbourhood functions (radius 1):", folder / "neighbourhoods", 2.5, 2.8, {}}};
    for (Case& c : cases)
    {
        inputs.neighbourhoodFunctionsEnabled = &c == &cases[1] ? 1 : 0;
        fs::create_directories(c.folder);
        inputs.Write(templates, c.folder);
    }

    const std::vector<int> all = LandweaveTest::AllowedProcessors();
    if (all.empty())
    {
        std::fprintf(stderr, "The bench's affinity mask cannot be read.\n");
        return 1;
    }
    bool ok = true;
    const std::string allTitle = all.size() == 1
                                     ? "one processor (the bench's mask: processor " + ProcessorList(all) + "):"
                                     : "all " + std::to_string(all.size()) + " processors of the bench's mask (" +
                                           ProcessorList(all) + "):";
    ok = MeasureRow(allTitle.c_str(), program, cases[0].folder, cases, size, all.size() == 1) && ok;
    if (all.size() > 1)
    {
        const std::vector<int> one{all.back()};
        const LandweaveTest::AffinityScope pinned(one);
        if (!pinned.Set())
        {
            std::fprintf(stderr, "The bench cannot pin itself to processor %d.\n", one[0]);
            return 1;
        }
        const std::string oneTitle = "one processor (pinned to processor " + std::to_string(one[0]) + "):";
        ok = MeasureRow(oneTitle.c_str(), program, cases[0].folder, cases, size, true) && ok;
    }
    std::printf("load average after: %s\n", LoadAverage().c_str());
    return ok ? 0 : 1;
}

/// Input sets that reach every path of the allocation: two to twelve land systems (the counts that the
/// passes unroll and those they do not), partial blocks of cells, ties, conversion rules, restrictions
/// and exclusions, neighbourhoods of several radii, both iteration modes, demands that are met at once,
/// after many iterations, or never, and terms that move far.
std::vector<std::pair<std::string, InputSet>> ComparedSets()
{
    std::vector<std::pair<std::string, InputSet>> sets;
    auto add = [&](const std::string& name, InputSet set) { sets.emplace_back(name, std::move(set)); };
    auto grow = [](InputSet& set, std::size_t service, double yearly)
    {
        for (std::size_t t = 1; t < set.demand.size(); ++t)
            set.demand[t][service] = std::round(set.demand[0][service] * (1.0 + yearly * static_cast<double>(t)));
    };

    add("bench map, 5 land systems", InputSet::Example(1000, 1000, LandSystems, Services, Factors, 10));
    {
        InputSet set = InputSet::Example(1000, 1000, LandSystems, Services, Factors, 10);
        set.neighbourhoodFunctionsEnabled = 1;
        add("bench map with neighbourhoods", std::move(set));
    }
    add("2 land systems, 1 service, partial block", InputSet::Example(201, 157, 2, 1, 1, 6, 3));
    {
        InputSet set = InputSet::Example(250, 311, 3, 2, 2, 8, 4);
        set.iterationMode = 1;
        set.maxAverageDeviation = 40;
        set.maxIndividualDeviation = 90;
        add("3 land systems, deviations in units", std::move(set));
    }
    {
        InputSet set = InputSet::Example(300, 300, 4, 2, 2, 5, 5);
        set.neighbourhoodFunctionsEnabled = 1;
        for (auto& rings : set.neighborhoods)
            rings = {0.5, 0.25};
        set.contributingLUs[0] = {0, 1};
        add("4 land systems, neighbourhoods of radius 2", std::move(set));
    }
    {
        InputSet set = InputSet::Example(280, 333, 6, 4, 3, 6, 6);
        for (std::size_t k = 0; k < set.conversionMatrix.size(); ++k)
            for (std::size_t to = 0; to < set.conversionMatrix.size(); ++to)
                if ((k + 2 * to) % 5 == 1)
                    set.conversionMatrix[k][to] = 0;
        std::vector<double> restriction(set.initialMap.size(), 0.0);
        for (std::size_t c = 0; c < restriction.size(); c += 13)
            restriction[c] = 1.0;
        set.areaRestrictions.push_back(restriction);
        for (std::size_t c = 5; c < set.regionMap.size(); c += 17)
            set.regionMap[c] = -1.0;
        add("6 land systems, rules, restrictions, exclusions", std::move(set));
    }
    {
        InputSet set = InputSet::Example(320, 290, 8, 3, 2, 7, 7);
        set.neighbourhoodFunctionsEnabled = 1;
        grow(set, 0, 0.04);
        add("8 land systems, neighbourhoods, a growing service", std::move(set));
    }
    add("9 land systems", InputSet::Example(310, 270, 9, 3, 3, 6, 8));
    {
        InputSet set = InputSet::Example(260, 240, 12, 5, 4, 5, 9);
        set.neighbourhoodFunctionsEnabled = 1;
        add("12 land systems, neighbourhoods", std::move(set));
    }
    {
        InputSet set = InputSet::Example(400, 350, 5, 3, 3, 6, 10);
        set.maxAverageDeviation = 0.0005;
        set.maxIndividualDeviation = 0.001;
        add("tolerances too tight to meet", std::move(set));
    }
    {
        InputSet set = InputSet::Example(300, 380, 5, 3, 2, 6, 11);
        grow(set, 0, 0.25);
        grow(set, 1, -0.12);
        add("demands that move far every year", std::move(set));
    }
    {
        InputSet set = InputSet::Example(333, 301, 4, 2, 3, 6, 12);
        for (auto& factor : set.factors)
            for (double& value : factor)
                value = std::floor(value * 2.0);
        add("factors of few levels: many ties", std::move(set));
    }
    {
        InputSet set = InputSet::Example(250, 250, 5, 3, 0, 5, 13);
        set.neighbourhoodFunctionsEnabled = 1;
        add("no driving factors, neighbourhoods", std::move(set));
    }
    {
        InputSet set = InputSet::Example(400, 400, 5, 3, 3, 1, 14);
        for (double& service : set.demand[1])
            service = std::round(service * 1.1);
        add("one year, a demand 10 % above the start", std::move(set));
    }
    {
        InputSet set = InputSet::Example(350, 320, 7, 2, 3, 20, 15);
        set.seed = 123456;
        for (std::size_t k = 0; k < set.elasticities.size(); ++k)
            set.elasticities[k] = k % 2 == 0 ? 0.0 : 0.9;
        add("7 land systems, 20 years, other seed and elasticities", std::move(set));
    }
    return sets;
}

bool SameFile(const fs::path& a, const fs::path& b)
{
    std::ifstream first(a, std::ios::binary), second(b, std::ios::binary);
    if (!first || !second)
        return false;
    std::ostringstream one, two;
    one << first.rdbuf();
    two << second.rdbuf();
    return one.str() == two.str();
}

/// What the lines of a run say: the years whose demand was met and the iterations of all years.
std::string Iterations(const fs::path& lines)
{
    std::ifstream in(lines);
    int met = 0, years = 0, iterations = 0;
    for (std::string line; std::getline(in, line);)
    {
        const std::size_t after = line.find(" after ");
        if (after == std::string::npos)
            continue;
        ++years;
        met += line.find("warning:") == std::string::npos ? 1 : 0;
        iterations += std::atoi(line.c_str() + after + 7);
    }
    return "met " + std::to_string(met) + " of " + std::to_string(years) + " after " + std::to_string(iterations) +
           " iterations";
}

/// Compares `program` with `other`; with `plainOther`, both in this process's environment but for the
/// vector switch: `program` on the widest kernels the processor runs, `other` on the plain ones.
int Compare(const fs::path& program, const fs::path& other, bool plainOther, const fs::path& templates,
            const fs::path& folder)
{
    std::printf("Maps and lines of %s against %s%s:\n", program.c_str(), other.c_str(),
                plainOther ? " on its plain vector kernels" : "");
    std::vector<std::string> wide = LandweaveTest::VectorEnvironment(false);
    std::vector<std::string> plain = LandweaveTest::VectorEnvironment(true);
    int differing = 0;
    int index = 0;
    for (const auto& [name, set] : ComparedSets())
    {
        ++index;
        const fs::path mine = folder / ("set" + std::to_string(index)) / "this";
        const fs::path theirs = folder / ("set" + std::to_string(index)) / "other";
        for (const fs::path& place : {mine, theirs})
        {
            fs::create_directories(place);
            set.Write(templates, place);
        }
        const ChildRun first = RunProgram(program, mine, plainOther ? &wide : nullptr);
        const ChildRun second = RunProgram(other, theirs, plainOther ? &plain : nullptr);
        std::vector<std::string> different;
        if (first.exitCode != second.exitCode)
            different.push_back("exit codes " + std::to_string(first.exitCode) + " and " +
                                std::to_string(second.exitCode));
        if (!SameFile(mine / "stdout.txt", theirs / "stdout.txt"))
            different.push_back("stdout.txt");
        const int years = set.endYear - set.startYear;
        for (int year = 1; year <= years; ++year)
        {
            const std::string map = "cov_all." + std::to_string(year) + ".asc";
            if (!SameFile(mine / map, theirs / map))
                different.push_back(map);
        }
        std::printf("  %2d %-55s %d x %d, %d years, %s: %s\n", index, name.c_str(), set.rows, set.cols, years,
                    Iterations(mine / "stdout.txt").c_str(), different.empty() ? "the same" : "DIFFERENT");
        for (const std::string& what : different)
            std::printf("       differs: %s\n", what.c_str());
        differing += different.empty() ? 0 : 1;
        std::error_code ec;
        fs::remove_all(folder / ("set" + std::to_string(index)), ec);
    }
    std::printf("%d of %d input sets differ\n", differing, index);
    return differing == 0 ? 0 : 1;
}

int Usage()
{
    std::fprintf(stderr, "usage: bench_allocation [--program FILE] [rows] [cols] [years] [repeats]\n"
                         "       bench_allocation --compare FILE\n"
                         "       bench_allocation --compare-plain\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    const fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
    fs::path program = bin / "Parcelia";
    const fs::path templates = bin / "templates";
    fs::path compared;
    bool plainOther = false;
    std::vector<std::string> numbers;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if ((argument == "--program" || argument == "--compare") && i + 1 < argc)
            (argument == "--program" ? program : compared) = fs::absolute(argv[++i]);
        else if (argument == "--compare-plain")
            plainOther = true;
        else if (!argument.empty() && argument[0] != '-')
            numbers.push_back(argument);
        else
            return Usage();
    }
    if (plainOther)
    {
        if (!compared.empty())
            return Usage();
        compared = program;
    }
    Size size;
    int* fields[] = {&size.rows, &size.cols, &size.years, &size.repeats};
    if (numbers.size() > 4 || (!compared.empty() && !numbers.empty()))
        return Usage();
    for (std::size_t i = 0; i < numbers.size(); ++i)
        *fields[i] = std::atoi(numbers[i].c_str());
    if (size.rows < 1 || size.cols < 1 || size.years < 1 || size.repeats < 1)
        return Usage();

    std::string pattern = (fs::temp_directory_path() / "parcelia-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
    {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path folder(pattern);
    int result = 1;
    try
    {
        result = compared.empty() ? Time(program, templates, folder, size)
                                  : Compare(program, compared, plainOther, templates, folder);
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "bench_allocation: %s\n", error.what());
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
    return result;
}
