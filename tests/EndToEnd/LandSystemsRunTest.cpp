// A land-system project run from end to end without a desktop: the headless runner opens a small
// variant of the sample project, the land-system block writes the allocation program's input files
// at every step and runs the program, and the yearly maps it leaves are checked.

#include "LandSystemsSample.h"
#include "LandSystemsSummary.h"

#include "LandweaveLib/HxControlCharacters.h"
#include "LandweaveLib/HxFileName.h"
#include "LandweaveLib/HxRasterMapIO.h"
#include "LandweaveLib/HxRedirect.h"
#include "LandweaveLib/HxSupportedDrivers.h"
#include "LandweaveLib/HxXmlFile.h"
#include "LandweaveTestSupport.h"
#include "ProgramFolderTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/types.h>

namespace LandSystemsRunTests
{

namespace fs = std::filesystem;

using LandweaveTest::ReadTextFile;
using LandweaveTest::TempDir;
using LandweaveTest::WriteTextFile;

namespace
{

const fs::path Runner = fs::path(LANDWEAVE_BIN_DIR) / "landweave-run";

struct RunResult
{
    unsigned long exitCode = 0;
    std::string out;
    std::string err;
};

RunResult RunProject(const fs::path& project, const std::vector<std::string>& options = {})
{
    std::vector<std::string> arguments{project.string()};
    arguments.insert(arguments.end(), options.begin(), options.end());
    LandweaveLib::HxRedirect child(true);
    RunResult result;
    if (child.StartChildProcess(Runner.string(), arguments, project.parent_path().string()) == 0)
    {
        result.exitCode = 255;
        result.err = "cannot start " + Runner.string();
        return result;
    }
    while (child.IsChildRunning())
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    result.exitCode = child.GetExitCode();
    result.out = child.GetStdOutOutput();
    result.err = child.GetStdErrOutput();
    return result;
}

// An Arc/Info ASCII grid as the sample and the allocation program write it: six header lines, then
// one line of numbers per row.
struct AsciiGrid
{
    std::string header;
    int rows = 0;
    int cols = 0;
    std::vector<std::string> cells;

    static AsciiGrid Read(const fs::path& file)
    {
        AsciiGrid grid;
        std::istringstream in(ReadTextFile(file.string()));
        std::string line;
        for (int i = 0; i < 6 && std::getline(in, line); ++i)
        {
            grid.header += line + "\n";
            std::istringstream fields(line);
            std::string key;
            fields >> key;
            if (key == "ncols")
                fields >> grid.cols;
            else if (key == "nrows")
                fields >> grid.rows;
        }
        for (std::string cell; in >> cell;)
            grid.cells.push_back(cell);
        return grid;
    }
};

class LandSystemsRunTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(LandweaveLib::IO::HxXmlFile::Initialize());
        LandweaveLib::MapData::HxSupportedDrivers::Init();
    }
    static void TearDownTestSuite()
    {
        LandweaveLib::MapData::HxSupportedDrivers::Destroy();
        LandweaveLib::IO::HxXmlFile::Shutdown();
    }

    static LandSystemsSample::Options Small()
    {
        LandSystemsSample::Options options;
        options.rows = 36;
        options.cols = 40;
        options.years = 4;
        return options;
    }

    /// A fresh copy of the small sample in `folder`; answers its project file.
    static fs::path MakeProject(const fs::path& folder)
    {
        LandSystemsSample::Write(Small(), folder);
        return folder / LandSystemsSample::ProjectFileName;
    }

    /// Replaces `from` by `to` in the project file.
    static void Edit(const fs::path& project, const std::string& from, const std::string& to)
    {
        std::string text = ReadTextFile(project.string());
        const std::size_t at = text.find(from);
        ASSERT_NE(std::string::npos, at) << from;
        text.replace(at, from.size(), to);
        WriteTextFile(project.string(), text);
    }

    /// Raises every demand of the last year in the project file by a tenth.
    static void RaiseLastDemand(const fs::path& project)
    {
        std::string text = ReadTextFile(project.string());
        const std::size_t end = text.find("</Demand>");
        ASSERT_NE(std::string::npos, end);
        const std::size_t row = text.rfind("<vector>", end);
        ASSERT_NE(std::string::npos, row);
        for (std::size_t at = text.find("<elem>", row); at < end; at = text.find("<elem>", at + 1))
        {
            const std::size_t value = at + 6;
            const std::size_t close = text.find("</elem>", value);
            const double demand = std::stod(text.substr(value, close - value));
            text.replace(value, close - value, std::to_string(static_cast<long>(demand * 1.1)));
        }
        WriteTextFile(project.string(), text);
    }

    /// How many lines of `log` hold `text`.
    static int Lines(const std::string& log, const std::string& text)
    {
        int count = 0;
        std::istringstream lines(log);
        for (std::string line; std::getline(lines, line);)
            count += line.find(text) != std::string::npos;
        return count;
    }

    /// The program's runs that a log of landweave-run shows: the lines of their first year.
    static int ProgramRuns(const std::string& log) { return Lines(log, "\tParcelia: Year 2011 (1 of "); }
    /// The steps that a log of landweave-run shows keeping the maps of the last run.
    static int KeptSteps(const std::string& log)
    {
        return Lines(log, "\tParcelia: the inputs are those of the last run: its maps are kept");
    }

    static std::string Map(const fs::path& work, int year)
    {
        return ReadTextFile((work / ("cov_all." + std::to_string(year) + ".asc")).string());
    }
};

TEST_F(LandSystemsRunTest, SampleRunsToALandSystemMapForEveryYear)
{
    TempDir folder;
    const fs::path project = MakeProject(folder.Path().string());
    const RunResult run = RunProject(project);
    ASSERT_EQ(0u, run.exitCode) << run.out << run.err;

    const fs::path work = folder.Path().string() + "/work";
    const fs::path last = work / ("cov_all." + std::to_string(Small().years) + ".asc");
    EXPECT_NE(std::string::npos, run.out.find("Parcelia\tFinalLandUseMapFilename\t" + last.string() + "\n"))
        << run.out;

    const AsciiGrid initial = AsciiGrid::Read(folder.Path().string() + "/maps/landsystems.asc");
    const AsciiGrid reserve = AsciiGrid::Read(folder.Path().string() + "/maps/reserve.asc");
    ASSERT_EQ(36, initial.rows);
    ASSERT_EQ(40, initial.cols);
    ASSERT_EQ(initial.cells.size(), reserve.cells.size());
    const int landSystems = static_cast<int>(LandSystemsSample::LandSystemNames().size());

    std::size_t changed = 0, restricted = 0;
    for (int k = 0; k <= Small().years; ++k)
    {
        SCOPED_TRACE("year " + std::to_string(k));
        const AsciiGrid map = AsciiGrid::Read(work / ("cov_all." + std::to_string(k) + ".asc"));
        // The header of the initial map, the size of the project.
        EXPECT_EQ(initial.header, map.header);
        ASSERT_EQ(initial.cells.size(), map.cells.size());
        for (std::size_t i = 0; i < map.cells.size(); ++i)
        {
            const std::string& cell = map.cells[i];
            if (initial.cells[i] == "-9999")
            {
                EXPECT_EQ("-9999", cell) << "cell " << i;
                continue;
            }
            char* end = nullptr;
            const long code = std::strtol(cell.c_str(), &end, 10);
            EXPECT_TRUE(*end == '\0' && code >= 0 && code < landSystems) << "cell " << i << ": " << cell;
            if (reserve.cells[i] == "1")
            {
                ++restricted;
                EXPECT_EQ(initial.cells[i], cell) << "reserve cell " << i;
            }
            changed += cell != initial.cells[i];
        }
    }
    EXPECT_GT(restricted, 0u);
    EXPECT_GT(changed, 0u);

    // Supply follows the demand: every year each service is supplied within the program's
    // tolerance (with some slack for a year whose demand is not quite met) or at least as closely as
    // the initial map would supply it, and in the last year the maps supply all services together
    // more closely than the initial map.
    const LandSystemsSummary::Project summaryProject = LandSystemsSummary::ReadProject(project);
    const std::vector<LandSystemsSummary::Year> years = LandSystemsSummary::Summarise(summaryProject, work);
    ASSERT_EQ(static_cast<std::size_t>(Small().years + 1), years.size());
    double lastDeviation = 0, unchangedDeviation = 0;
    for (std::size_t k = 1; k < years.size(); ++k)
    {
        for (std::size_t s = 0; s < summaryProject.services.size(); ++s)
        {
            const double demand = years[k].demand[s];
            const double deviation = std::fabs(years[k].supply[s] - demand) / demand;
            const double unchanged = std::fabs(years[0].supply[s] - demand) / demand;
            EXPECT_LE(deviation, std::max(unchanged, 0.015))
                << years[k].year << " " << summaryProject.services[s];
            if (k + 1 == years.size())
            {
                lastDeviation += deviation;
                unchangedDeviation += unchanged;
            }
        }
    }
    EXPECT_LT(lastDeviation, unchangedDeviation);
}

// A project lies in a folder of any name the file system holds: a Latin-1 one from an old archive
// ("caf\xe9", no UTF-8) or one in other scripts; the runner opens, runs and saves it in the
// environment's locale and in the C locale of services and ssh sessions.
TEST_F(LandSystemsRunTest, AProjectInAFolderOfAnyNameRunsAndSavesInAnyLocale)
{
    const std::string names[] = {"caf\xe9",
                                 "\xce\x95\xce\xbb\xce\xbb\xce\xac\xce\xb4\xce\xb1 "
                                 "\xe5\x9c\xb0\xe5\x9b\xbe \xd8\xae\xd8\xb1\xd9\x8a\xd8\xb7\xd8\xa9"};
    const char* const environment = std::getenv("LC_ALL");
    const std::string kept = environment != nullptr ? environment : "";
    for (const char* locale : {"", "C"})
    {
        if (*locale != '\0')
            setenv("LC_ALL", locale, 1);
        for (const std::string& name : names)
        {
            SCOPED_TRACE(LandweaveLib::EscapeControlCharacters(name) + " in the locale '" + locale + "'");
            TempDir folder;
            const fs::path project = MakeProject(fs::path(folder.Path().string()) / name);
            const std::string before = ReadTextFile(project.string());
            const RunResult run = RunProject(project, {"--save"});
            EXPECT_EQ(0u, run.exitCode) << run.out << run.err;
            const fs::path last =
                project.parent_path() / "work" / ("cov_all." + std::to_string(Small().years) + ".asc");
            EXPECT_NE(std::string::npos,
                      run.out.find("Parcelia\tFinalLandUseMapFilename\t" +
                                   LandweaveLib::EscapeControlCharacters(last.string()) + "\n"))
                << run.out << run.err;
            EXPECT_EQ(AsciiGrid::Read(project.parent_path() / "maps/landsystems.asc").header,
                      AsciiGrid::Read(last).header);
            // Saved over the file it was opened from, at the time the run ended.
            EXPECT_NE(before, ReadTextFile(project.string()));
            EXPECT_EQ(1u, static_cast<std::size_t>(
                              std::count_if(fs::directory_iterator(project.parent_path()), {},
                                            [](const fs::directory_entry& entry)
                                            { return entry.path().extension() == ".weaveproj"; })));
        }
        if (environment != nullptr)
            setenv("LC_ALL", kept.c_str(), 1);
        else
            unsetenv("LC_ALL");
    }
}

// A layer given as a GeoTIFF (which the layer viewer and the regression analysis read) reaches the
// program as the ASCII grid it reads: the run gives the maps of the same layer as an ASCII grid, and
// runs again without converting anything anew.
TEST_F(LandSystemsRunTest, ALayerThatIsNoAsciiGridReachesTheProgramAsOne)
{
    TempDir asGrid, asTiff;
    const fs::path gridProject = MakeProject(asGrid.Path().string());
    const fs::path tiffProject = MakeProject(asTiff.Path().string());
    const fs::path tiff = asTiff.Path().string() + "/maps/reserve.tif";
    ASSERT_TRUE(LandweaveLib::MapData::CopyRasterMap(
        LandweaveLib::File::HxFileName(asTiff.Path().string() + "/maps/reserve.asc"),
        LandweaveLib::File::HxFileName(tiff.string())));
    ASSERT_EQ("II*", ReadTextFile(tiff.string()).substr(0, 3));
    fs::remove(asTiff.Path().string() + "/maps/reserve.asc");
    Edit(tiffProject, "<Filename>maps/reserve.asc</Filename>", "<Filename>maps/reserve.tif</Filename>");

    const RunResult grid = RunProject(gridProject);
    ASSERT_EQ(0u, grid.exitCode) << grid.err;
    const RunResult run = RunProject(tiffProject);
    ASSERT_EQ(0u, run.exitCode) << run.err;
    const fs::path work = asTiff.Path().string() + "/work";
    EXPECT_EQ("ncols", ReadTextFile((work / "arearestr0.fil.asc").string()).substr(0, 5));
    for (int k = 1; k <= Small().years; ++k)
        EXPECT_EQ(Map(asGrid.Path().string() + "/work", k), Map(work, k)) << "year " << k;

    const auto copyTime = fs::last_write_time(work / "arearestr0.fil.asc");
    // Without the raster library's GeoTIFF driver a conversion would fail and the program would get
    // the map's own bytes: the run again needs none, trusting the grid its record names.
    setenv("GDAL_SKIP", "GTiff", 1);
    const RunResult again = RunProject(tiffProject, {"--reset"});
    unsetenv("GDAL_SKIP");
    ASSERT_EQ(0u, again.exitCode) << again.err;
    EXPECT_EQ(0, ProgramRuns(again.err)) << again.err;
    EXPECT_EQ(copyTime, fs::last_write_time(work / "arearestr0.fil.asc"));
    // Another map at the layer's name is converted again.
    const std::string converted = ReadTextFile((work / "arearestr0.fil.asc").string());
    WriteTextFile(asTiff.Path().string() + "/maps/reserve.asc",
                  ReadTextFile(asGrid.Path().string() + "/maps/region.asc"));
    fs::remove(tiff);
    ASSERT_TRUE(LandweaveLib::MapData::CopyRasterMap(
        LandweaveLib::File::HxFileName(asTiff.Path().string() + "/maps/reserve.asc"),
        LandweaveLib::File::HxFileName(tiff.string())));
    const RunResult changed = RunProject(tiffProject, {"--reset"});
    ASSERT_EQ(0u, changed.exitCode) << changed.err;
    EXPECT_EQ(1, ProgramRuns(changed.err)) << changed.err;
    EXPECT_NE(converted, ReadTextFile((work / "arearestr0.fil.asc").string()));
}

// A record of the last run that cannot be read is told in one line, and the program runs again;
// the run after it keeps the maps.
TEST_F(LandSystemsRunTest, ARecordThatCannotBeReadIsToldInOneLine)
{
    TempDir folder;
    const fs::path project = MakeProject(folder.Path().string());
    const fs::path record = fs::path(folder.Path().string()) / "work" / ".parcelia-run.txt";
    ASSERT_EQ(0u, RunProject(project).exitCode);
    const std::string text = ReadTextFile(record.string());
    WriteTextFile(record.string(), text.substr(0, text.size() - 1));
    const RunResult run = RunProject(project, {"--reset"});
    ASSERT_EQ(0u, run.exitCode) << run.err;
    EXPECT_EQ(1, Lines(run.err, "\tParcelia: the record of the last run '" + record.string() +
                                    "' cannot be read: its last line has no line end; its maps are not kept"))
        << run.err;
    EXPECT_EQ(1, ProgramRuns(run.err)) << run.err;
    const RunResult again = RunProject(project, {"--reset"});
    ASSERT_EQ(0u, again.exitCode) << again.err;
    EXPECT_EQ(0, Lines(again.err, "cannot be read")) << again.err;
    EXPECT_EQ(0, ProgramRuns(again.err)) << again.err;
}

// A layer whose content the program refuses is named as a missing one is: the program's line names
// its copy, the next line the file the user gave, its layer and the layer's page.
TEST_F(LandSystemsRunTest, AMapWhoseContentTheProgramRefusesIsNamedByItsLayerAndPage)
{
    TempDir folder;
    const std::string p = folder.Path().string();
    const fs::path project = MakeProject(p);
    const std::string map = p + "/maps/elevation.asc";
    const std::string text = ReadTextFile(map);
    // The header's first two lines, the first ending in a Latin-1 byte.
    const std::size_t rows = text.find('\n', text.find('\n') + 1) + 1;
    WriteTextFile(map, "ncols 100\xe9\nnrows 100\n" + text.substr(rows));
    const RunResult run = RunProject(project);
    EXPECT_EQ(1u, run.exitCode) << run.err;
    EXPECT_EQ(
        1, Lines(run.err, "sc1gr0.fil.asc: the header line 'ncols 100\\xe9' needs a whole number above 0."))
        << run.err;
    EXPECT_EQ(1, Lines(run.err,
                       "sc1gr0.fil.asc is the copy of " + map +
                           ", the map of the suitability layer \"Elevation\" (page \"Suitability layers\")."))
        << run.err;
    EXPECT_EQ(std::string::npos, run.err.find('\xe9')) << run.err;
}

// In the time-stamped mode a run killed while the program writes a map leaves the map's temporary
// file in the folder of its step, which no later step works in: the next run removes it.
TEST_F(LandSystemsRunTest, WhatAKilledProgramLeftInTheFolderOfItsStepIsGoneAfterTheNextRun)
{
    TempDir folder;
    const fs::path p = folder.Path().string();
    LandSystemsSample::Options options = Small();
    options.rows = 1000;
    options.cols = 1000;
    options.years = 3;
    LandSystemsSample::Write(options, p);
    const fs::path project = p / LandSystemsSample::ProjectFileName;
    Edit(project, "<WorkingDataMode>0</WorkingDataMode>", "<WorkingDataMode>1</WorkingDataMode>");
    const fs::path work = p / "work";
    // The temporary files of the program's maps in the steps' folders.
    const auto temporaries = [&]
    {
        std::vector<fs::path> found;
        std::error_code error;
        for (const fs::directory_entry& step : fs::directory_iterator(work, error))
            for (const fs::directory_entry& entry : fs::directory_iterator(step.path(), error))
            {
                const std::string name = entry.path().filename().string();
                if (name.rfind(".cov_all.", 0) == 0 && name.size() > 4 &&
                    name.substr(name.size() - 4) == ".tmp")
                    found.push_back(entry.path());
            }
        return found;
    };

    // Killed once the program writes a map and again until a kill leaves the file behind. The program
    // outlives the kill of its runner until it next writes a line, to a pipe that nobody reads: it
    // holds the work folder's lock until then, and may yet finish its map.
    const std::string lock = (work / ".landweave.lock").string();
    std::vector<fs::path> left;
    for (int attempt = 0; attempt < 5 && left.empty(); ++attempt)
    {
        LandweaveLib::HxRedirect running(true);
        ASSERT_NE(0, running.StartChildProcess(Runner.string(), {project.string()}, p.string()));
        while (running.IsChildRunning() && temporaries().empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        running.TerminateChildProcess();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (LandweaveTest::IsLocked(lock) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_FALSE(LandweaveTest::IsLocked(lock)) << "the killed run's program still runs";
        left = temporaries();
    }
    ASSERT_FALSE(left.empty()) << "no run was killed while the program wrote a map";

    const RunResult next = RunProject(project);
    ASSERT_EQ(0u, next.exitCode) << next.err;
    EXPECT_EQ(1, ProgramRuns(next.err)) << next.err;
    for (const fs::path& file : left)
        EXPECT_FALSE(fs::exists(fs::symlink_status(file))) << file;
    EXPECT_TRUE(temporaries().empty());
}

// Two projects that share one work folder: the run of the second is refused while the first runs
// (here held stopped, so that it cannot end first), naming the first run's process; once that run is
// killed, the lock it left behind holds nothing and the second runs to its end.
TEST_F(LandSystemsRunTest, ARunIsRefusedTheWorkFolderOfAnotherRunAndRunsOnceThatRunIsKilled)
{
    TempDir one;
    TempDir two;
    const fs::path first = MakeProject(one.Path().string());
    const fs::path second = MakeProject(two.Path().string());
    const fs::path work = fs::path(one.Path().string()) / "work";
    Edit(second, "<WorkingDirectory>work</WorkingDirectory>",
         "<WorkingDirectory>" + work.string() + "</WorkingDirectory>");

    LandweaveLib::HxRedirect running(true);
    ASSERT_NE(0, running.StartChildProcess(Runner.string(), {first.string()}, one.Path().string()));
    const auto pid = static_cast<pid_t>(running.GetGroupNr());
    const bool claimed = LandweaveTest::WaitForLockHolder((work / ".landweave.lock").string(), pid,
                                                          [&] { return running.IsChildRunning() != 0; });
    ASSERT_EQ(0, ::kill(pid, SIGSTOP));
    ASSERT_TRUE(claimed) << "the first run has not claimed its work folder: " << running.GetStdErrOutput();

    const RunResult refused = RunProject(second);
    EXPECT_EQ(1u, refused.exitCode) << refused.err;
    EXPECT_NE(std::string::npos,
              refused.err.find("Cannot run project '" + second.string() + "': another run (process " +
                               std::to_string(pid) + ") uses its work folder '" +
                               fs::canonical(work).string() + "'.\n"))
        << refused.err;
    EXPECT_EQ("", refused.out);
    EXPECT_FALSE(fs::exists(fs::path(two.Path().string()) / "work"));

    running.TerminateChildProcess(); // SIGKILL, which ends a stopped process too
    ASSERT_FALSE(running.IsChildRunning());
    ASSERT_TRUE(fs::exists(work / ".landweave.lock"));
    const RunResult after = RunProject(second);
    ASSERT_EQ(0u, after.exitCode) << after.err;
    EXPECT_TRUE(fs::exists(work / ("cov_all." + std::to_string(Small().years) + ".asc")));
    EXPECT_FALSE(fs::exists(work / ".landweave.lock"));
}

// The allocation program's lines reach landweave-run's stderr under the program's name; a demand the
// valley cannot meet is a warning there, and the run still succeeds with the closest maps.
TEST_F(LandSystemsRunTest, UnmetDemandIsWarnedAboutAndTheRunSucceeds)
{
    TempDir folder;
    const fs::path sample = folder.Path().string();
    LandSystemsSample::Options options = Small();
    options.demandScale = 3;
    LandSystemsSample::Write(options, sample);
    const RunResult run = RunProject(sample / LandSystemsSample::ProjectFileName);
    ASSERT_EQ(0u, run.exitCode) << run.out << run.err;
    for (int year = 1; year <= options.years; ++year)
    {
        const std::string line = "\tParcelia: Year " + std::to_string(2010 + year) + " (" +
                                 std::to_string(year) + " of " + std::to_string(options.years) +
                                 "): warning: demand not met after ";
        EXPECT_NE(std::string::npos, run.err.find(line)) << line << "\n" << run.err;
    }
    EXPECT_TRUE(fs::exists(sample / ("work/cov_all." + std::to_string(options.years) + ".asc")));
    EXPECT_EQ(0, KeptSteps(run.err)) << run.err;

    // Run again from the start, nothing changed: the maps are kept, and so are the warnings that
    // belong to them. The user reads them again, marked as the last run's, and the kept maps are
    // said once, not once a year.
    const RunResult again = RunProject(sample / LandSystemsSample::ProjectFileName, {"--reset"});
    ASSERT_EQ(0u, again.exitCode) << again.out << again.err;
    EXPECT_EQ(0, ProgramRuns(again.err)) << again.err;
    EXPECT_EQ(1, KeptSteps(again.err)) << again.err;
    for (int year = 1; year <= options.years; ++year)
    {
        const std::string line = "\tParcelia (last run): Year " + std::to_string(2010 + year) + " (" +
                                 std::to_string(year) + " of " + std::to_string(options.years) +
                                 "): warning: demand not met after ";
        EXPECT_EQ(1, Lines(again.err, line)) << line << "\n" << again.err;
        const std::size_t firstRun = run.err.find(line.substr(std::string("\tParcelia (last run)").size()));
        ASSERT_NE(std::string::npos, firstRun);
        // The same line as the run that made the maps wrote.
        const std::string said = run.err.substr(firstRun, run.err.find('\n', firstRun) - firstRun);
        EXPECT_NE(std::string::npos, again.err.find("\tParcelia (last run)" + said)) << said;
    }
    EXPECT_LT(again.err.find("its maps are kept"), again.err.find("\tParcelia (last run): Year 2011"));

    // With the sample's own demand the program's lines come through as well.
    TempDir met;
    const RunResult metRun = RunProject(MakeProject(met.Path().string()));
    ASSERT_EQ(0u, metRun.exitCode) << metRun.err;
    EXPECT_NE(std::string::npos, metRun.err.find("\tParcelia: Year 2014 (4 of 4): ")) << metRun.err;
}

TEST_F(LandSystemsRunTest, SameProjectGivesTheSameMapsAndSavedProjectKeepsItsParameters)
{
    TempDir first, second;
    const fs::path a = MakeProject(first.Path().string());
    const fs::path b = MakeProject(second.Path().string());
    const RunResult runA = RunProject(a, {"--save"});
    ASSERT_EQ(0u, runA.exitCode) << runA.err;
    const RunResult runB = RunProject(b);
    ASSERT_EQ(0u, runB.exitCode) << runB.err;
    for (int k = 1; k <= Small().years; ++k)
    {
        const std::string name = "work/cov_all." + std::to_string(k) + ".asc";
        EXPECT_EQ(ReadTextFile(first.File(name)), ReadTextFile(second.File(name))) << name;
    }

    // The saved project keeps the block's parameters and opens again; it stands at the end time.
    const LandSystemsSummary::Project saved = LandSystemsSummary::ReadProject(a);
    const LandSystemsSummary::Project original = LandSystemsSummary::ReadProject(b);
    EXPECT_EQ(original.landSystems, saved.landSystems);
    EXPECT_EQ(original.services, saved.services);
    EXPECT_EQ(original.supply, saved.supply);
    EXPECT_EQ(original.demand, saved.demand);
    EXPECT_EQ(original.endYear, saved.endYear);
    EXPECT_NE(std::string::npos,
              ReadTextFile(a.string()).find("<currentTime>2014-Jan-01 00:00:00</currentTime>"));
    const RunResult again = RunProject(a);
    EXPECT_EQ(0u, again.exitCode) << again.err;
}

// A run of the project starts the program once: the steps after the first have its inputs and keep
// its maps, which are those of the program run by itself over the same inputs. A second run of the
// unchanged project starts no program at all and leaves every map as it was.
TEST_F(LandSystemsRunTest, ARunStartsTheProgramOnceAndLeavesTheMapsOfThatRun)
{
    TempDir folder;
    const fs::path project = MakeProject(folder.Path().string());
    const RunResult run = RunProject(project);
    ASSERT_EQ(0u, run.exitCode) << run.out << run.err;
    EXPECT_EQ(1, ProgramRuns(run.err)) << run.err;
    // The steps after the first keep the maps that the user saw made in this run: nothing to say.
    EXPECT_EQ(0, KeptSteps(run.err)) << run.err;

    const fs::path work = folder.Path().string() + "/work";
    const fs::path peer = folder.Path().string() + "/peer";
    fs::create_directories(peer);
    for (const fs::directory_entry& entry : fs::directory_iterator(work))
    {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && name.compare(0, 8, "cov_all.") != 0)
            fs::copy_file(entry.path(), peer / name);
    }
    fs::copy_file(work / "cov_all.0.asc", peer / "cov_all.0.asc");
    LandweaveLib::HxRedirect program(true);
    ASSERT_NE(0, program.StartChildProcess((fs::path(LANDWEAVE_BIN_DIR) / "Parcelia").string(),
                                           {"demand.in1", "region.asc"}, peer.string()));
    while (program.IsChildRunning())
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(0u, program.GetExitCode()) << program.GetStdErrOutput();
    std::vector<std::string> maps;
    for (int k = 0; k <= Small().years; ++k)
    {
        maps.push_back(Map(work, k));
        EXPECT_EQ(Map(peer, k), maps.back()) << "year " << k;
        EXPECT_NE("", maps.back());
    }

    const RunResult again = RunProject(project);
    ASSERT_EQ(0u, again.exitCode) << again.err;
    EXPECT_EQ(0, ProgramRuns(again.err)) << again.err;
    EXPECT_EQ(1, KeptSteps(again.err)) << again.err;
    EXPECT_EQ(Small().years, Lines(again.err, "\tParcelia (last run): Year ")) << again.err;
    for (int k = 0; k <= Small().years; ++k)
        EXPECT_EQ(maps[static_cast<std::size_t>(k)], Map(work, k)) << "year " << k;
}

// A run paused half-way and saved, its demand edited, then continued: the step after the edit runs
// the program again over every year, and the maps are those of a whole run of the edited project.
TEST_F(LandSystemsRunTest, ARunContinuedAfterAnEditedDemandLeavesTheMapsOfTheEditedProject)
{
    TempDir paused, whole;
    const fs::path project = MakeProject(paused.Path().string());
    const RunResult first = RunProject(project, {"--until", "2012", "--save"});
    ASSERT_EQ(0u, first.exitCode) << first.err;
    EXPECT_EQ(1, ProgramRuns(first.err)) << first.err;
    const fs::path work = paused.Path().string() + "/work";
    const std::string before = Map(work, Small().years);

    RaiseLastDemand(project);
    const RunResult continued = RunProject(project);
    ASSERT_EQ(0u, continued.exitCode) << continued.err;
    EXPECT_NE(std::string::npos, continued.err.find("Simulation time: 2014-Jan-01 00:00:00\n")) << continued.err;
    EXPECT_EQ(1, ProgramRuns(continued.err)) << continued.err;
    EXPECT_EQ(0, KeptSteps(continued.err)) << continued.err;

    const fs::path edited = MakeProject(whole.Path().string());
    RaiseLastDemand(edited);
    const RunResult full = RunProject(edited);
    ASSERT_EQ(0u, full.exitCode) << full.err;
    const fs::path wholeWork = whole.Path().string() + "/work";
    for (int k = 0; k <= Small().years; ++k)
        EXPECT_EQ(Map(wholeWork, k), Map(work, k)) << "year " << k;
    EXPECT_NE(before, Map(work, Small().years));
}

TEST_F(LandSystemsRunTest, FailuresOfTheStepAreReportedWithTheirCause)
{
    struct Case
    {
        const char* what;
        std::string from, to;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        // The allocation program refuses an initial map of another size; its message is passed on.
        {"program error",
         "<NRows>36</NRows>",
         "<NRows>35</NRows>",
         {"(code 1000)", "Error while executing model with command '", "Output to stderr:\n",
          "cov_all.0.asc"}},
        // Parameter sets the program cannot be given are refused before it runs.
        {"end year before start year",
         "<EndYear>2014</EndYear>",
         "<EndYear>2009</EndYear>",
         {"(code 1013)",
          "MainSettings has the end year 2009, but should have an end year from its start year 2010 on."}},
        {"end year at the end of the int range",
         "<EndYear>2014</EndYear>",
         "<EndYear>2147483647</EndYear>",
         {"(code 1013)", "MainSettings has the start year 2010 and the end year 2147483647, 2147481637 years "
                         "apart, but should have at most 1000 years from start to end."}},
        // A working-data mode without a folder is refused before the run starts.
        {"working-data mode 2",
         "<WorkingDataMode>0</WorkingDataMode>",
         "<WorkingDataMode>2</WorkingDataMode>",
         {"Error while initialising the model (code 1013)",
          "WorkingDataMode has the value 2, but should be 0"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TempDir folder;
        const fs::path project = MakeProject(folder.Path().string());
        Edit(project, c.from, c.to);
        const RunResult run = RunProject(project);
        EXPECT_EQ(1u, run.exitCode) << run.out << run.err;
        for (const std::string& message : c.messages)
            EXPECT_NE(std::string::npos, run.err.find(message)) << message << "\n" << run.err;
    }
}

// A name taken from the project may hold control characters, which an XML 1.1 project file gives as
// character references: the runner's messages show them escaped, never as they are, so that an escape
// sequence in the name of a map or a folder cannot clear the terminal that shows the run or set its
// title, and a line break cannot break a message. The names themselves are used as they are.
TEST_F(LandSystemsRunTest, NamesWithControlCharactersShowEscapedInTheRunnersMessages)
{
    const struct
    {
        std::string reference; // in the project file
        std::string name;
        std::string shown;
    } names[] = {
        {"&#x1B;[2J&#x1B;]0;pwned&#x7;", "\x1b[2J\x1b]0;pwned\x07", R"(\x1b[2J\x1b]0;pwned\x07)"},
        {"line&#xA;feed&#xD;return", "line\nfeed\rreturn", R"(line\nfeed\rreturn)"},
        {"tab&#x9;here", "tab\there", R"(tab\there)"},
        {"c1&#x9B;[2J", "c1\xc2\x9b[2J", R"(c1\u009b[2J)"},
        {"del&#x7F;", "del\x7f", R"(del\x7f)"},
    };
    for (const auto& n : names)
    {
        SCOPED_TRACE(n.shown);
        TempDir folder;
        const std::string p = folder.Path().string();
        const std::string map = p + "/maps/" + n.shown + ".asc";
        const struct
        {
            const char* what;
            std::string from, to;
            std::string message;
        } cases[] = {
            // The work folder cannot be made: a file lies where a folder should be.
            {"work folder below a file", "<WorkingDirectory>work</WorkingDirectory>",
             "<WorkingDirectory>plain/" + n.reference + "</WorkingDirectory>",
             "Cannot create directory '" + p + "/plain/" + n.shown + "': Not a directory."},
            {"missing initial map", "<InitialLandSystemMap>maps/landsystems.asc</InitialLandSystemMap>",
             "<InitialLandSystemMap>maps/" + n.reference + ".asc</InitialLandSystemMap>",
             "Failed copying " + map + ", the initial land use map (page \"Land use maps\"), to " + p +
                 "/work/cov_all.0.asc: cannot read file '" + map + "': No such file or directory."},
            {"missing suitability map", "<Filename>maps/elevation.asc</Filename>",
             "<Filename>maps/" + n.reference + ".asc</Filename>",
             "Failed copying " + map +
                 ", the map of the suitability layer \"Elevation\" (page \"Suitability layers\"), to " + p +
                 "/work/sc1gr0.fil.asc: cannot read file '" + map + "': No such file or directory."},
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.what);
            fs::remove_all(p);
            fs::create_directories(p);
            const fs::path project = MakeProject(folder.Path().string());
            Edit(project, "<?xml version=\"1.0\"", "<?xml version=\"1.1\"");
            Edit(project, c.from, c.to);
            WriteTextFile(p + "/plain", "a file where a folder should be");
            const RunResult run = RunProject(project);
            EXPECT_EQ(1u, run.exitCode) << run.err;
            EXPECT_NE(std::string::npos, run.err.find(c.message)) << run.err;
            EXPECT_EQ(std::string::npos, run.err.find(n.name)) << run.err;
            EXPECT_EQ(std::string::npos, run.err.find_first_of("\x1b\r\x07\x7f")) << run.err;
            EXPECT_EQ(std::string::npos, run.err.find("\xc2\x9b")) << run.err;
        }
    }
}

} // namespace

// A variant of the sample with a region block beside the land-system block: the runner loads the
// region plug-in by the block's library name, loads the region map, runs, and saves the block back
// as it was, the map file untouched.
TEST_F(LandSystemsRunTest, SampleWithARegionBlockRunsAndSavesTheBlockBackUnchanged)
{
    TempDir folder;
    const fs::path project = MakeProject(folder.Path().string());
    const std::string regionBlock = "<modelBlock name=\"MB_Regions\" library=\"Region.dll\">\n"
                                    "        <RegionBlock>\n"
                                    "          <RegionMap>maps/region.asc</RegionMap>\n"
                                    "        </RegionBlock>\n"
                                    "      </modelBlock>\n      ";
    Edit(project, "<modelBlock name=\"MB_Parcelia\"", regionBlock + "<modelBlock name=\"MB_Parcelia\"");
    const std::string regionMap = ReadTextFile(folder.File("maps/region.asc"));

    const RunResult run = RunProject(project, {"--save"});
    ASSERT_EQ(0u, run.exitCode) << run.err;
    const std::string saved = ReadTextFile(project.string());
    const std::size_t block = saved.find("name=\"MB_Regions\"");
    ASSERT_NE(std::string::npos, block) << saved;
    const std::size_t start = saved.rfind("<modelBlock ", block);
    const std::size_t end = saved.find("</modelBlock>", block);
    ASSERT_NE(std::string::npos, end);
    const std::string savedBlock = saved.substr(start, end - start);
    EXPECT_NE(std::string::npos, savedBlock.find("library=\"Region.dll\"")) << savedBlock;
    EXPECT_NE(std::string::npos, savedBlock.find("<RegionBlock>")) << savedBlock;
    EXPECT_NE(std::string::npos, savedBlock.find("<RegionMap>maps/region.asc</RegionMap>")) << savedBlock;
    EXPECT_EQ(regionMap, ReadTextFile(folder.File("maps/region.asc")));
    EXPECT_NE(std::string::npos, saved.find("<currentTime>2014-Jan-01 00:00:00</currentTime>"));

    const RunResult again = RunProject(project);
    EXPECT_EQ(0u, again.exitCode) << again.err;
}

// A layer's map that is missing fails the run with a message that names the file the user gave, the
// layer and its page, whatever kind of layer it is.
TEST_F(LandSystemsRunTest, AMissingMapIsNamedByItsLayerAndPage)
{
    const struct
    {
        const char* from;
        const char* to;
        std::string shown;
        const char* copy;
    } cases[] = {
        {"<Filename>maps/elevation.asc</Filename>", "<Filename>maps/missing.asc</Filename>",
         "the map of the suitability layer \"Elevation\" (page \"Suitability layers\")", "sc1gr0.fil.asc"},
        {"<Filename>maps/reserve.asc</Filename>", "<Filename>maps/missing.asc</Filename>",
         "the map of the area restriction layer \"Nature reserve\" (page \"Area restriction layers\")",
         "arearestr0.fil.asc"},
        {"<SelectedExclusionLayer>-1</SelectedExclusionLayer>",
         "<SelectedExclusionLayer>0</SelectedExclusionLayer>",
         "the map of the exclusion layer \"Wetlands\" (page \"Exclusion layers\")", "missing.asc"},
        {"<InitialLandSystemMap>maps/landsystems.asc</InitialLandSystemMap>",
         "<InitialLandSystemMap>maps/missing.asc</InitialLandSystemMap>",
         "the initial land use map (page \"Land use maps\")", "cov_all.0.asc"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.shown);
        TempDir folder;
        const std::string p = folder.Path().string();
        const fs::path project = MakeProject(p);
        std::string text = ReadTextFile(project.string());
        const std::size_t from = text.find("<ExclusionLayers>");
        const std::size_t to = text.find("</ExclusionLayers>");
        ASSERT_LT(from, to);
        text.replace(from, to - from,
                     "<ExclusionLayers><vector><elem><ExclusionLayer><Filename>maps/missing.asc</Filename>"
                     "<Name>Wetlands</Name><Legend></Legend></ExclusionLayer></elem></vector>");
        WriteTextFile(project.string(), text);
        Edit(project, c.from, c.to);
        const RunResult run = RunProject(project);
        EXPECT_EQ(1u, run.exitCode) << run.err;
        const std::string missing = p + "/maps/missing.asc";
        EXPECT_NE(std::string::npos,
                  run.err.find("Failed copying " + missing + ", " + c.shown + ", to " + p + "/work/" +
                               c.copy + ": cannot read file '" + missing + "': No such file or directory."))
            << run.err;
    }
}

// A run killed while it converts a map leaves the conversion's folder with its partial grid in the
// work folder; the next run removes it.
TEST_F(LandSystemsRunTest, WhatAKilledConversionLeftIsGoneAfterTheNextRun)
{
    TempDir folder;
    const std::string p = folder.Path().string();
    const fs::path project = MakeProject(p);
    const fs::path work = p + "/work";
    ASSERT_EQ(0, std::system(("gdal_create -q -of GTiff -ot Float32 -outsize 3000 3000 -burn 1.5 '" + p +
                              "/maps/large.tif'")
                                 .c_str()));
    Edit(project, "<Filename>maps/elevation.asc</Filename>", "<Filename>maps/large.tif</Filename>");
    const auto conversions = [&]
    {
        std::vector<fs::path> found;
        std::error_code error;
        for (const fs::directory_entry& entry : fs::directory_iterator(work, error))
            if (entry.path().filename().string().rfind(".map-conversion.", 0) == 0)
                found.push_back(entry.path());
        return found;
    };

    LandweaveLib::HxRedirect running(true);
    ASSERT_NE(0, running.StartChildProcess(Runner.string(), {project.string()}, p));
    // Killed once the conversion has begun to write.
    bool writing = false;
    while (!writing && running.IsChildRunning())
    {
        for (const fs::path& conversion : conversions())
        {
            std::error_code error;
            writing = writing || !fs::is_empty(conversion, error);
        }
        if (!writing)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    running.TerminateChildProcess();
    ASSERT_TRUE(writing) << "the run ended before its conversion was seen: " << running.GetStdErrOutput();
    ASSERT_EQ(1u, conversions().size());

    Edit(project, "<Filename>maps/large.tif</Filename>", "<Filename>maps/elevation.asc</Filename>");
    const RunResult next = RunProject(project);
    ASSERT_EQ(0u, next.exitCode) << next.err;
    EXPECT_TRUE(conversions().empty());
}

// The lines of the allocation program, as it writes them and as a run record in the work folder
// tells them again, and what they cost. The program is a stand-in in a program folder like the
// build's: a script that writes what a test asks and then runs the built program.
namespace
{
/// Puts at the allocation program's name in `programs` a script that runs `first` (shell words)
/// and then the built program with the block's arguments; answers the runner copied there.
fs::path WithStandInProgram(const LandweaveTest::ProgramFolder& programs, const std::string& first)
{
    const fs::path script = programs.Path() / "Parcelia";
    fs::remove(script);
    WriteTextFile(script.string(), "#!/bin/sh\n" + first + "\nexec '" +
                                       (fs::path(LANDWEAVE_BIN_DIR) / "Parcelia").string() + "' \"$@\"\n");
    fs::permissions(script, fs::perms::owner_all);
    return programs.Program("landweave-run");
}

/// Waits for `run` to end, within five minutes, and expects it to have succeeded.
void RunToItsEnd(LandweaveTest::ChildProgram& run)
{
    ASSERT_TRUE(run.Started()) << run.Describe();
    ASSERT_TRUE(run.Ended(std::chrono::minutes(5))) << "still running";
    ASSERT_EQ(0, run.Code()) << run.Describe().substr(0, 20000);
}
} // namespace

// A line of the program and a line that a record in the work folder tells again reach the terminal
// escaped: an escape sequence cannot retitle it, a carriage return cannot let a forged line overwrite
// the one before, and a NUL, a C1 control or a Latin-1 byte shows as its value.
TEST_F(LandSystemsRunTest, TheProgramsLinesAndThoseOfARunRecordAreToldEscaped)
{
    const LandweaveTest::ProgramFolder programs(LandweaveTest::Layer::Whole);
    const fs::path runner =
        WithStandInProgram(programs, R"(printf '\033]0;pwned\007title \033[2J\r\302\233[1m caf\351\n')");
    TempDir folder;
    const fs::path project = MakeProject(folder.Path().string());
    // Each line once, shown escaped, and no byte of them raw.
    const auto toldEscaped = [](const std::string& err, const std::vector<std::string>& lines)
    {
        for (const std::string& line : lines)
            EXPECT_EQ(1, Lines(err, line)) << line << "\n" << err;
        const std::string raw[] = {"\x1b", "\x07", "\r", std::string(1, '\0'), "\xc2\x9b", "\xe9"};
        for (const std::string& bytes : raw)
            EXPECT_EQ(std::string::npos, err.find(bytes)) << err;
    };
    {
        LandweaveTest::ChildProgram run(runner, {project.string()}, folder.Path().string());
        ASSERT_NO_FATAL_FAILURE(RunToItsEnd(run));
        toldEscaped(run.Err(), {"\tParcelia: "
                                R"(\x1b]0;pwned\x07title \x1b[2J)",
                                "\tParcelia: "
                                R"(\u009b[1m caf\xe9)"});
    }

    // A record whose lines were written by someone else: a kept run tells them escaped too.
    const fs::path record = fs::path(folder.Path().string()) / "work" / ".parcelia-run.txt";
    std::string text = ReadTextFile(record.string());
    ASSERT_NE(std::string::npos, text.find("\nmessage Year 2011 (1 of 4): ")) << text;
    text += "message \x1b]0;pwned\x07"
            "Year 2014 (4 of 4): demand NOT met\rYear 2014 (4 of 4): demand met\n"
            "message nul " +
            std::string(1, '\0') + " c1 \xc2\x9b[2J latin-1 caf\xe9\n";
    WriteTextFile(record.string(), text);
    LandweaveTest::ChildProgram again(runner, {project.string(), "--reset"}, folder.Path().string());
    ASSERT_NO_FATAL_FAILURE(RunToItsEnd(again));
    EXPECT_EQ(1, KeptSteps(again.Err())) << again.Err();
    toldEscaped(again.Err(),
                {"\tParcelia (last run): "
                 R"(\x1b]0;pwned\x07Year 2014 (4 of 4): demand NOT met\rYear 2014 (4 of 4): demand met)",
                 "\tParcelia (last run): "
                 R"(nul \x00 c1 \u009b[2J latin-1 caf\xe9)"});
}

// A program that writes 200 MB on one line costs the runner no more memory than tens of MB beyond a
// run of the program alone: the line reaches the user in pieces as it comes, and the maps are those
// of the program.
TEST_F(LandSystemsRunTest, AProgramThatWritesWithoutLineEndsCostsTheRunnerBoundedMemory)
{
    // The peak of a run is that of the runner or of the program it waited for, whichever is larger.
    const long margin = 32 * 1024; // kilobytes
    TempDir plainFolder, standInFolder;
    const fs::path plainProject = MakeProject(plainFolder.Path().string());
    LandweaveTest::ChildProgram plain(Runner, {plainProject.string()}, plainFolder.Path().string());
    ASSERT_NO_FATAL_FAILURE(RunToItsEnd(plain));

    const LandweaveTest::ProgramFolder programs(LandweaveTest::Layer::Whole);
    const fs::path runner = WithStandInProgram(programs, "head -c 209715200 /dev/zero | tr '\\000' x");
    const fs::path project = MakeProject(standInFolder.Path().string());
    LandweaveTest::ChildProgram run(runner, {project.string()}, standInFolder.Path().string());
    ASSERT_NO_FATAL_FAILURE(RunToItsEnd(run));
    // The sanitizers hold freed memory back and shadow every byte: there the peak says nothing of
    // what the runner keeps.
    if (!LandweaveTest::kUnderSanitizers)
    {
        EXPECT_LT(run.PeakKilobytes(), plain.PeakKilobytes() + margin)
            << "plain run " << plain.PeakKilobytes() << " kB";
    }

    std::ifstream err(run.ErrPath());
    std::size_t pieces = 0;
    std::size_t bytes = 0;
    const std::string told = "\tParcelia: x";
    for (std::string line; std::getline(err, line);)
    {
        const std::size_t at = line.find(told);
        if (at == std::string::npos)
            continue;
        ++pieces;
        const std::size_t piece = line.size() - at - told.size() + 1;
        EXPECT_LE(piece, 4096u);
        bytes += piece;
    }
    EXPECT_EQ(209715200u, bytes);
    EXPECT_EQ(51200u, pieces);
    for (int k = 1; k <= Small().years; ++k)
        EXPECT_EQ(Map(fs::path(plainFolder.Path().string()) / "work", k),
                  Map(fs::path(standInFolder.Path().string()) / "work", k))
            << "year " << k;
}

// A program that writes a million lines leaves a record that the next run reads back: it keeps the
// maps and tells the first and the last lines again, with the count of those left out between them.
TEST_F(LandSystemsRunTest, AfterAProgramThatWritesAMillionLinesTheNextRunKeepsTheMaps)
{
    const LandweaveTest::ProgramFolder programs(LandweaveTest::Layer::Whole);
    const fs::path runner = WithStandInProgram(programs, "seq -f 'line %.0f' 1 1000000");
    TempDir folder;
    const fs::path project = MakeProject(folder.Path().string());
    {
        LandweaveTest::ChildProgram run(runner, {project.string()}, folder.Path().string());
        ASSERT_NO_FATAL_FAILURE(RunToItsEnd(run));
    }
    const fs::path work = fs::path(folder.Path().string()) / "work";
    std::vector<std::string> maps;
    for (int k = 1; k <= Small().years; ++k)
        maps.push_back(Map(work, k));

    LandweaveTest::ChildProgram again(runner, {project.string(), "--reset"}, folder.Path().string());
    ASSERT_NO_FATAL_FAILURE(RunToItsEnd(again));
    const std::string err = again.Err();
    EXPECT_EQ(0, ProgramRuns(err)) << err;
    EXPECT_EQ(0, Lines(err, "\tParcelia: line ")) << err;
    EXPECT_EQ(1, KeptSteps(err)) << err;
    // The million lines and the program's four.
    EXPECT_EQ(996, Lines(err, "\tParcelia (last run): line ")) << err;
    EXPECT_NE(std::string::npos, err.find("\tParcelia (last run): line 1\n")) << err;
    EXPECT_EQ(1, Lines(err, "\tParcelia (last run): [999004 lines left out]")) << err;
    EXPECT_EQ(1, Lines(err, "\tParcelia (last run): line 1000000")) << err;
    EXPECT_EQ(Small().years, Lines(err, "\tParcelia (last run): Year ")) << err;
    for (int k = 1; k <= Small().years; ++k)
        EXPECT_EQ(maps[static_cast<std::size_t>(k - 1)], Map(work, k)) << "year " << k;
}

} // namespace LandSystemsRunTests
