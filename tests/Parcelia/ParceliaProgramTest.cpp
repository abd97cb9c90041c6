// Runs the built program as the land-system block runs it: a child process in the folder of its
// input files, with the arguments "demand.in1" and the region file.
#include "ParceliaTestSupport.h"

#include "LandweaveTestSupport.h"
#include "LandweaveVectorSwitch.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>

namespace fs = std::filesystem;
using ParceliaProgram::Testing::InputSet;

namespace
{

// What one run left behind. `exitCode` stays -1 when the program could not be started or was ended
// by a signal, so it equals none of the codes 0 to 4 that the tests expect.
struct ProgramRun
{
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Each test works in `Work()`, a subfolder of the temporary folder. The captured output goes
// beside it, not in it, so a listing of `Work()` shows none of the fixture's own files.
class ParceliaProgramRun : public testing::Test
{
protected:
    fs::path Work() const { return fs::path(m_Dir.Path().string()) / "work"; }

    void Write(const InputSet& inputs)
    {
        fs::create_directories(Work());
        inputs.Write(ParceliaTest::TemplateFolder(), Work());
    }

    /// Runs the program on the inputs in `Work()`; with `plainVectors`, on its plain vector kernels,
    /// otherwise on the widest the processor runs.
    ProgramRun Run(std::vector<std::string> arguments = {"demand.in1", "region.asc"}, bool plainVectors = false)
    {
        // Files rather than pipes take the two streams: the child cannot block on a full pipe, and
        // nothing has to be read while it runs.
        const fs::path out = fs::path(m_Dir.Path().string()) / "stdout.txt";
        const fs::path err = fs::path(m_Dir.Path().string()) / "stderr.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The actions run in the child, in the order added. Only the child changes folder, and the
        // relative names in its arguments are looked up in `Work()`.
        posix_spawn_file_actions_addchdir_np(&actions, Work().c_str());
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        const std::string program = ParceliaTest::ProgramPath().string();
        arguments.insert(arguments.begin(), program);
        std::vector<std::string> environment = LandweaveTest::VectorEnvironment(plainVectors);
        ProgramRun run;
        pid_t pid = 0;
        // The arrays made by `NullEnded` are temporaries that last until the end of this
        // statement, when `posix_spawn` has returned. An error comes back as the return value, not
        // in errno.
        const int started = posix_spawn(&pid, program.c_str(), &actions, nullptr,
                                        LandweaveTest::NullEnded(arguments).data(),
                                        LandweaveTest::NullEnded(environment).data());
        posix_spawn_file_actions_destroy(&actions);
        // ASSERT_EQ returns without a value and would not compile here, so a non-fatal check is
        // followed by a return; `run` then still has its -1.
        EXPECT_EQ(started, 0);
        if (started != 0)
            return run;
        int status = 0;
        // The wait comes before the files are read: only when the child has ended is its output
        // complete.
        waitpid(pid, &status, 0);
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.out = ParceliaTest::ReadFile(out);
        run.err = ParceliaTest::ReadFile(err);
        return run;
    }

    LandweaveTest::TempDir m_Dir;
};

/// The names in `folder` that end in ".tmp".
std::vector<std::string> Temporaries(const fs::path& folder)
{
    std::vector<std::string> names = ParceliaTest::FolderNames(folder);
    // The length test comes first: for a name such as "a.b", size() - 4 would wrap to a huge
    // position and compare would throw. "cov_all.1.asc.tmp" stays in the list, "cov_all.1.asc" is
    // removed from it.
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const std::string& name)
                               { return name.size() < 4 || name.compare(name.size() - 4, 4, ".tmp") != 0; }),
                names.end());
    return names;
}

// The first six lines of an ASCII grid, line ends included, without the cell values. A missing map
// is read as an empty text: find gives npos, end + 1 wraps to 0 and each step adds an empty piece,
// so the result is empty and differs from a real header.
std::string Header(const std::string& map)
{
    std::string header;
    std::size_t pos = 0;
    for (int line = 0; line < 6; ++line)
    {
        const std::size_t end = map.find('\n', pos);
        header += map.substr(pos, end + 1 - pos);
        pos = end + 1;
    }
    return header;
}

} // namespace

TEST_F(ParceliaProgramRun, AllocatesEveryYearAndReportsOneLinePerYear)
{
    InputSet inputs = ParceliaTest::SmallInputs();
    Write(inputs);
    const ProgramRun run = Run();
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // The inputs run from 2010 to 2014: the map of 2010 is the input, and the four years after it
    // are allocated.
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 4) << run.out;
    EXPECT_NE(run.out.find("Year 2014 (4 of 4): "), std::string::npos) << run.out;
    const std::string initial = ParceliaTest::ReadFile(Work() / "cov_all.0.asc");
    for (int year = 1; year <= 4; ++year)
    {
        const std::string map = ParceliaTest::ReadFile(Work() / ("cov_all." + std::to_string(year) + ".asc"));
        EXPECT_EQ(Header(map), Header(initial)) << "year " << year;
    }
    EXPECT_FALSE(fs::exists(Work() / "cov_all.5.asc"));
}

TEST_F(ParceliaProgramRun, FailuresExitWithTheirCodeAndOneLineOnStderr)
{
    using namespace std::string_literals;
    // Makes a change for a case: the returned function swaps one line of main.1. It holds copies
    // of `key` and `line`, because the parameters are gone by the time the loop calls it.
    const auto editMain = [](const std::string& key, const std::string& line)
    {
        return [key, line](const fs::path& work)
        {
            const std::string text = ParceliaTest::ReadFile(work / "main.1");
            ParceliaTest::WriteFile(work / "main.1", ParceliaTest::ReplaceLine(text, key, line));
        };
    };
    // One way to fail: the arguments, an optional change to fresh inputs, and the expected end.
    // Code 1 stands for wrong usage, 2 for a missing input, 3 for input that cannot be used, 4 for
    // a result that cannot be written.
    struct Case
    {
        std::vector<std::string> arguments;
        std::function<void(const fs::path&)> change;
        int code;
        // Compared as the start of stderr. Where it ends in a line end it fixes the whole output,
        // because the loop also allows only one line end; otherwise the rest is open, such as the
        // reason after "Cannot write".
        std::string message;
    } cases[] = {
        {{}, {}, 1, "Usage: Parcelia <demand file> <region file>"},
        {{"demand.in1", ""}, {}, 1, "Usage: Parcelia <demand file> <region file>"},
        {{"demand.in1", "region.asc", "extra"}, {}, 1, "Usage: Parcelia <demand file> <region file>"},
        {{"demand.in1", "exclusion.asc"}, {}, 2, "Input file 'exclusion.asc' is missing."},
        {{"demand.in2", "region.asc"}, {}, 2, "Input file 'demand.in2' is missing."},
        {{"demand.in1", "region.asc"},
         [](const fs::path& work) { fs::remove(work / "main.1"); },
         2,
         "Input file 'main.1' is missing."},
        {{"demand.in1", "region.asc"},
         editMain("N_COLS", "N_COLS 9"),
         3,
         "cov_all.0.asc has 12 rows and 10 columns, but main.1 gives N_ROWS 12 and N_COLS 9."},
        {{"demand.in1", "region.asc"},
         editMain("N_LAND_USE_TYPES", "N_LAND_USE_TYPES 3 4"),
         3,
         "main.1 line 2: N_LAND_USE_TYPES needs one whole number, found '3 4'."},
        // Years whose span does not fit an int once ended the program without a word.
        {{"demand.in1", "region.asc"},
         [&](const fs::path& work)
         {
             // Both edits go to the same file, one after the other. The span is 2147483647 +
             // 2147483648 = 4294967295, about twice what an int holds.
             editMain("START_YEAR", "START_YEAR -2147483648")(work);
             editMain("END_YEAR", "END_YEAR 2147483647")(work);
         },
         3,
         "main.1 line 19: START_YEAR -2147483648 and END_YEAR 2147483647 are 4294967295 years apart; at "
         "most 1000 years can be allocated."},
        {{"demand.in1", "region.asc"},
         [](const fs::path& work)
         {
             ParceliaTest::WriteFile(work / "demand.in1", "N_YEARS 5\nDEMAND 10 20\nDEMAND 11 -1\nDEMAND\n"
                                                          "DEMAND\nDEMAND\n");
         },
         3,
         "demand.in1 line 3: DEMAND row 2 (year 2011) gives service 2 the demand '-1', but a demand must "
         "be a finite number of 0 or more."},
        {{"demand.in1", "region.asc"},
         [](const fs::path& work) { ParceliaTest::WriteFile(work / "sc1gr0.fil.asc", "\x89PNG\r\n"); },
         3,
         "sc1gr0.fil.asc: '\\x89PNG' is not a header line of an Arc/Info ASCII grid."},
        // A GeoTIFF given as a grid, and a header with an escape sequence and a NUL: the line names
        // the file, quotes the text whole with its control characters escaped, and gives the reason.
        {{"demand.in1", "region.asc"},
         [](const fs::path& work)
         {
             // The s suffix keeps the text whole: a plain literal would end at its first NUL,
             // after "II*". The expected message quotes the bytes up to the blank before "binary".
             ParceliaTest::WriteFile(work / "arearestr0.fil.asc",
                                     "II*\0\x08\0\0\0\x0e\0\0\x01\x03\0\x01\0 binary\n"s);
         },
         3,
         R"(arearestr0.fil.asc: 'II*\x00\x08\x00\x00\x00\x0e\x00\x00\x01\x03\x00\x01\x00' is not a header )"
         "line of an Arc/Info ASCII grid.\n"},
        {{"demand.in1", "region.asc"},
         [](const fs::path& work)
         { ParceliaTest::WriteFile(work / "sc1gr0.fil.asc", "ncols 1\x1b[2J\0x\nnrows 12\n"s); },
         3,
         R"(sc1gr0.fil.asc: the header line 'ncols 1\x1b[2J\x00x' needs a whole number above 0.)"
         "\n"},
        {{"demand.in1", "re\x1b[2Jgion.asc"},
         {},
         2,
         R"(Input file 're\x1b[2Jgion.asc' is missing.)"
         "\n"},
        {{"demand.in1", "region.asc"},
         [](const fs::path& work) { fs::create_directories(work / "cov_all.2.asc" / "x"); },
         4,
         "Cannot write 'cov_all.2.asc': "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        // Each case starts from a new folder, so a change made for the case before, such as a
        // folder at a map's name, cannot affect it.
        fs::remove_all(Work());
        Write(ParceliaTest::SmallInputs());
        if (c.change)
            c.change(Work());
        const ProgramRun run = Run(c.arguments);
        EXPECT_EQ(run.exitCode, c.code) << run.err;
        EXPECT_EQ(run.err.substr(0, c.message.size()), c.message);
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(run.err.back(), '\n');
    }
}

TEST_F(ParceliaProgramRun, AFailedWriteEndsTheRunBeforeAnyLaterYear)
{
    // A year's map is written while the next year is allocated: when it cannot be written, the run
    // ends with the lines and maps of the years before it only.
    Write(ParceliaTest::SmallInputs());
    // A folder that is not empty stands at the name of the second map: a file cannot be renamed
    // over it, and a plain remove cannot clear it.
    fs::create_directories(Work() / "cov_all.2.asc" / "x");
    const ProgramRun run = Run();
    EXPECT_EQ(run.exitCode, 4) << run.err;
    EXPECT_EQ(run.err.rfind("Cannot write 'cov_all.2.asc': ", 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << run.out;
    EXPECT_EQ(run.out.rfind("Year 2011 (1 of 4): ", 0), 0u) << run.out;
    EXPECT_TRUE(fs::exists(Work() / "cov_all.1.asc"));
    EXPECT_FALSE(fs::exists(Work() / "cov_all.3.asc"));
    EXPECT_EQ(Temporaries(Work()), std::vector<std::string>());
}

TEST_F(ParceliaProgramRun, LinksPlantedAtTheMapsNamesAreReplacedNeverWrittenThrough)
{
    Write(ParceliaTest::SmallInputs());
    ASSERT_EQ(Run().exitCode, 0);
    const std::vector<std::string> names = ParceliaTest::FolderNames(Work());
    std::vector<std::string> maps;
    for (int year = 1; year <= 4; ++year)
        maps.push_back(ParceliaTest::ReadFile(Work() / ("cov_all." + std::to_string(year) + ".asc")));

    fs::remove_all(Work());
    Write(ParceliaTest::SmallInputs());
    // Outside `Work()`, so it does not show in the folder listing. A relative link target is
    // resolved from the link's own folder, so "../maps" leads here.
    const fs::path project = Work().parent_path() / "maps";
    fs::create_directories(project);
    ParceliaTest::WriteFile(project / "region.asc", "the project's region map\n");
    ParceliaTest::WriteFile(project / "land.asc", "the project's land-system map\n");
    // At the name a map's temporary file had in every run, at a map's own name (to a file and to
    // none), and at a name of a leftover temporary file.
    fs::create_symlink("../maps/region.asc", Work() / "cov_all.1.asc.tmp");
    fs::create_symlink("../maps/region.asc", Work() / "cov_all.2.asc.tmp");
    fs::create_symlink("../maps/land.asc", Work() / "cov_all.3.asc");
    fs::create_symlink("../maps/absent.asc", Work() / "cov_all.4.asc");
    fs::create_symlink("../maps/region.asc", Work() / ".cov_all.1.asc.linklink.tmp");
    // Left by a run that was ended while it wrote a map.
    ParceliaTest::WriteFile(Work() / ".cov_all.2.asc.0a1b2c3d.tmp", "half a map");

    const ProgramRun run = Run();
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ParceliaTest::ReadFile(project / "region.asc"), "the project's region map\n");
    EXPECT_EQ(ParceliaTest::ReadFile(project / "land.asc"), "the project's land-system map\n");
    EXPECT_FALSE(fs::exists(fs::symlink_status(project / "absent.asc")));
    for (int year = 1; year <= 4; ++year)
    {
        const fs::path map = Work() / ("cov_all." + std::to_string(year) + ".asc");
        // symlink_status does not follow links, so a link still standing here would not count as a
        // regular file, even if the map behind it were right.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(map))) << map;
        EXPECT_EQ(ParceliaTest::ReadFile(map), maps[static_cast<std::size_t>(year - 1)]) << map;
    }
    // The planted links at other names stay as they are; the leftover is gone.
    std::vector<std::string> expected = names;
    expected.insert(expected.end(),
                    {".cov_all.1.asc.linklink.tmp", "cov_all.1.asc.tmp", "cov_all.2.asc.tmp"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ParceliaTest::FolderNames(Work()), expected);
}

TEST_F(ParceliaProgramRun, PlainVectorKernelsWriteTheSameMapsAsTheWideOnes)
{
    // What a processor without AVX2 writes, on this one: every year's map and the lines, byte for byte,
    // on input sets that reach every pass of the allocation (land-system counts that the passes unroll
    // and one they do not, a partial last block, ties, rules, restrictions, neighbourhoods, demands met
    // at once or after many iterations).
    struct Case
    {
        const char* name;
        InputSet inputs;
    };
    std::vector<Case> cases;
    // 61 x 37 gives 2257 cells, an odd number, so they cannot be split into equal groups of 2, 4
    // or 8 and some are left over.
    cases.push_back({"2 land systems, partial block", InputSet::Example(61, 37, 2, 1, 1, 4, 3)});
    {
        InputSet inputs = InputSet::Example(60, 50, 4, 2, 2, 4, 5);
        inputs.neighbourhoodFunctionsEnabled = 1;
        for (auto& rings : inputs.neighborhoods)
            rings = {0.5, 0.25};
        cases.push_back({"4 land systems, neighbourhoods", std::move(inputs)});
    }
    {
        InputSet inputs = InputSet::Example(70, 53, 6, 4, 3, 4, 6);
        // With 6 land systems this sets one entry to 0 in each row and two in row 1: row 0 loses
        // entry 3 (0 + 2 * 3 = 6, and 6 % 5 = 1), row 1 loses entries 0 and 5, and row 2 loses its
        // own entry 2.
        for (std::size_t k = 0; k < inputs.conversionMatrix.size(); ++k)
            for (std::size_t to = 0; to < inputs.conversionMatrix.size(); ++to)
                if ((k + 2 * to) % 5 == 1)
                    inputs.conversionMatrix[k][to] = 0;
        inputs.areaRestrictions.emplace_back(inputs.initialMap.size(), 0.0);
        for (std::size_t c = 0; c < inputs.initialMap.size(); c += 13)
            inputs.areaRestrictions.back()[c] = 1.0;
        inputs.maxAverageDeviation = 0.0005;
        inputs.maxIndividualDeviation = 0.001;
        cases.push_back({"6 land systems, rules, restrictions, tight tolerances", std::move(inputs)});
    }
    {
        InputSet inputs = InputSet::Example(45, 40, 12, 5, 4, 3, 9);
        inputs.neighbourhoodFunctionsEnabled = 1;
        // Leaves whole numbers only: 0.74 and 0.99 are doubled to 1.48 and 1.98, and both become
        // 1. Many cells then share a factor value, and both kernels must settle such ties alike.
        for (auto& factor : inputs.factors)
            for (double& value : factor)
                value = std::floor(value * 2.0);
        cases.push_back({"12 land systems, neighbourhoods, ties", std::move(inputs)});
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Indexed by `plain`: 0 is the wide run, 1 the plain one. Entry 0 of each list is the
        // program's output, so entry k is the map of year k.
        std::vector<std::string> written[2];
        for (const bool plain : {false, true})
        {
            // Without this, a map left by the wide run could be read as one the plain run wrote,
            // and the comparison would prove nothing.
            fs::remove_all(Work());
            Write(c.inputs);
            const ProgramRun run = Run({"demand.in1", "region.asc"}, plain);
            ASSERT_EQ(run.exitCode, 0) << run.err;
            written[plain].push_back(run.out);
            for (int year = 1; year <= c.inputs.endYear - c.inputs.startYear; ++year)
                written[plain].push_back(ParceliaTest::ReadFile(Work() / ("cov_all." + std::to_string(year) + ".asc")));
        }
        ASSERT_EQ(written[0].size(), written[1].size());
        // EXPECT_TRUE on == keeps a failure short, where EXPECT_EQ would print the maps
        // themselves.
        for (std::size_t k = 0; k < written[0].size(); ++k)
            EXPECT_TRUE(written[0][k] == written[1][k]) << (k == 0 ? "the lines" : "year " + std::to_string(k));
    }
}
