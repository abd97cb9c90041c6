// The headless runner: its command line and progress lines, and the real program on a small project.

#include "HxRunnerSupport.h"
#include "LandweaveLib/HxAtomicFile.h"
#include "LandweaveLib/HxFileName.h"
#include "LandweaveLib/HxFolderWriterLock.h"
#include "LandweaveLib/HxRasterMapType.h"
#include "LandweaveSDK/HxLandweaveProject.h"
#include "LandweaveSDK/HxSimulationEngine.h"
#include "LandweaveSDK/HxUserInterface.h"
#include "LandweaveTestSupport.h"

#include <boost/date_time/posix_time/time_parsers.hpp>
#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Tests the headless runner in two ways: by calling its parsing and formatting helpers directly,
// and by starting the real landweave-run on project copies in temporary folders. The second kind
// goes through RunProgram, which spawns the child, hands its process id to an optional callback
// while it runs, waits for it and returns its status and captured texts. Tests then compare those
// texts, the output files and the project file with what the run should have left. Tests that
// interrupt a run or compete with it use a project with a far end time, wait in the callback for a
// file or lock that shows how far the run has come, and only then act.
extern char** environ;

namespace LandweaveRunTests
{

namespace fs = boost::filesystem;
using boost::posix_time::ptime;
using boost::posix_time::time_from_string;

namespace
{
struct RunResult
{
    // Stays -1 when the program could not be started. Otherwise it is the exit code, or 1000 plus
    // the signal number for a child ended by a signal, so the two kinds cannot be confused.
    int status = -1;
    std::string out;
    std::string err;
};

/// Runs landweave-run with `args`, its output captured; `whileRunning` gets the child's id.
RunResult RunProgram(const LandweaveTest::TempDir& dir, const std::vector<std::string>& args,
                     const std::function<void(pid_t, const std::string& errFile)>& whileRunning = {},
                     const std::vector<std::string>& extraEnvironment = {})
{
    // The output files have fixed names in `dir`, so a run started while another is still going
    // needs a folder of its own. A later run in the same folder overwrites the texts of the
    // earlier one, which by then are held in its RunResult.
    const std::string outFile = dir.File("run.out");
    const std::string errFile = dir.File("run.err");
    std::vector<std::string> arguments{LANDWEAVE_RUN_PROGRAM};
    arguments.insert(arguments.end(), args.begin(), args.end());
    // The pointers lead into the strings of `arguments`, so that vector must not change once this
    // loop has begun.
    std::vector<char*> argv;
    for (std::string& a : arguments)
        argv.push_back(a.data());
    // posix_spawn finds the end of the argument list by this null pointer, and the end of the
    // environment in the same way.
    argv.push_back(nullptr);
    std::vector<std::string> environment(extraEnvironment);
    // The child inherits the tester's environment except LANDWEAVE_DEBUG, so debug output depends
    // only on what a test passes in `extraEnvironment` and not on the shell the tests were started
    // from.
    for (char** e = environ; *e != nullptr; ++e)
        if (std::string(*e).rfind("LANDWEAVE_DEBUG=", 0) != 0)
            environment.push_back(*e);
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These opens happen in the child only; the test's own output stays where it was. Files are
    // used rather than pipes, so a child that prints a lot cannot block while the callback or the
    // wait below is not reading.
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    RunResult result;
    // posix_spawn takes a path and does not search PATH. It returns an error number instead of
    // setting errno, and on failure there is no child to wait for.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
    {
        ADD_FAILURE() << "cannot start " << argv[0];
        return result;
    }
    // The callback runs before the first wait. Even a child that has already ended is therefore
    // not yet reaped, and its id cannot pass to another process that the callback would then
    // signal by mistake.
    if (whileRunning)
        whileRunning(pid, errFile);
    int status = 0;
    // The 120 seconds start after the callback has returned, so time spent in it does not count.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // With WNOHANG, waitpid returns 0 while the child runs. Its id, once it has ended, or -1 on an
    // error leaves the loop.
    while (waitpid(pid, &status, WNOHANG) == 0)
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            kill(pid, SIGKILL);
            // A blocking wait is enough here, as SIGKILL cannot be caught. It also fills `status`,
            // so the result shows the kill.
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "landweave-run did not end";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A child that exits with 2 gives 2; one ended by SIGKILL, signal 9, gives 1009.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    // The texts are read only after the child has been reaped, so everything it wrote itself is in
    // them.
    result.out = LandweaveTest::ReadTextFile(outFile);
    result.err = LandweaveTest::ReadTextFile(errFile);
    return result;
}

/// "hh:mm:ss".
bool IsTimeStamp(const std::string& text)
{
    // The length is checked first, so the indexes used here and below exist. Only the shape
    // counts: "99:99:99" passes too.
    if (text.size() != 8 || text[2] != ':' || text[5] != ':')
        return false;
    for (std::size_t i : {0, 1, 3, 4, 6, 7})
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return false;
    return true;
}

/// A time stamp, a tab and a task text without further tabs.
bool IsProgressLine(const std::string& line)
{
    // More than 9 characters means at least one after the tab at index 8: "10:11:12\tx" passes and
    // a stamp with a bare tab does not. The search from index 9 refuses a second tab.
    return line.size() > 9 && IsTimeStamp(line.substr(0, 8)) && line[8] == '\t' &&
           line.find('\t', 9) == std::string::npos;
}

std::vector<std::string> Lines(const std::string& text)
{
    // A newline at the end adds no empty line: "a\nb\n" gives two lines, and an empty text gives
    // none.
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

/// A copy of the project `name` of the test data (by default the two-block project) in `dir`, with
/// `from` replaced by `to` when given.
std::string CopyProject(const LandweaveTest::TempDir& dir, const std::string& from = "",
                        const std::string& to = "", const std::string& name = "two-blocks")
{
    const fs::path source = fs::path(LANDWEAVE_TEST_DATA_DIR) / "projects" / name;
    // The project names Legends as its legends directory, and a run whose legends directory is
    // missing is refused, so the folder has to be there even when it is empty.
    fs::create_directories(dir.Path() / "Legends");
    std::string text = LandweaveTest::ReadTextFile((source / (name + ".weaveproj")).string());
    if (!from.empty())
    {
        // Only the first occurrence is replaced. A `from` that is not in the project fails the
        // test here, because otherwise the unchanged project would run and the test would no
        // longer check what it claims to.
        const auto at = text.find(from);
        EXPECT_NE(std::string::npos, at) << from;
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
    }
    const std::string file = dir.File(name + ".weaveproj");
    LandweaveTest::WriteTextFile(file, text);
    return file;
}

/// A copy of the two-block project as `CopyProject` makes it, whose run takes a tenth of a second a
/// step to a far end time: only a kill ends it in time.
std::string LongRunProject(const LandweaveTest::TempDir& dir)
{
    const std::string file = CopyProject(dir, "<DelayMs>0</DelayMs>", "<DelayMs>100</DelayMs>");
    std::string text = LandweaveTest::ReadTextFile(file);
    // 33 is the length of the replaced element: 6 for the opening tag, 20 for the time and 7 for
    // the closing tag. The 2013 pause is the one that sets the end time, so moving it moves the
    // end of the run. If the text were missing, replace would throw instead of leaving a short
    // run.
    text.replace(text.find("<elem>2013-Jan-01 00:00:00</elem>"), 33, "<elem>2900-Jan-01 00:00:00</elem>");
    LandweaveTest::WriteTextFile(file, text);
    return file;
}

/// Waits until the run `pid` has claimed `folder`: its lock file there names it.
bool WaitForClaim(const fs::path& folder, pid_t pid)
{
    // Signal 0 sends nothing; kill then only reports whether the process id exists.
    return LandweaveTest::WaitForLockHolder((folder / ".landweave.lock").string(), pid,
                                            [pid] { return kill(pid, 0) == 0; });
}

std::string OutputLines(const LandweaveTest::TempDir& dir, int year)
{
    // These are the lines the program prints at the end of a run, with block, port and file
    // separated by tabs. The copier's file is the writer's name with ".copy" added, so one year
    // fixes both lines.
    const std::string file = dir.File("output/land_" + std::to_string(year) + ".txt");
    return "writer\tResultFile\t" + file + "\ncopier\tCopy\t" + file + ".copy\n";
}
} // namespace

// Each text goes through ParseRunTime and is compared with a time that Boost reads from a numeric
// form. A missing time of day means midnight, and a bare year means its first of January.
TEST(LandweaveRunSupport, RunTimesInTheProjectFilesFormADateOrAYear)
{
    const struct
    {
        const char* text;
        const char* expected; // empty: refused
    } cases[] = {
        {"2015-Jan-01 00:00:00", "2015-01-01 00:00:00"},
        {"2012-Mar-05 10:20:30", "2012-03-05 10:20:30"},
        {"2015-Jun-30", "2015-06-30 00:00:00"},
        {"2015", "2015-01-01 00:00:00"},
        {"", ""},
        {"soon", ""},
        {"2015-13-01", ""},
        {"-5", ""},
        // The time texts' special values: a run goes to a real time only.
        {"+infinity", ""},
        {"-infinity", ""},
        {"not-a-date-time", ""},
    };
    for (const auto& c : cases)
    {
        ptime time;
        const bool read = LandweaveRun::ParseRunTime(c.text, time);
        EXPECT_EQ(*c.expected != '\0', read) << c.text;
        // The times are compared only when the text was rightly accepted. A wrong answer is
        // already reported above, and time_from_string is not given an empty text.
        if (read && *c.expected != '\0')
        {
            EXPECT_EQ(time_from_string(c.expected), time) << c.text;
        }
    }
}

// The arguments after the task are the step, the number of steps and a detail text, and their
// values choose the form of the line.
TEST(LandweaveRunSupport, ProgressLinesHaveStampTabTaskAndStepsOrCompleted)
{
    using LandweaveRun::FormatProgressLine;
    EXPECT_EQ("10:11:12\tReading data (3 / 10): x\n",
              FormatProgressLine("10:11:12", "Reading data", 3, 10, "x"));
    EXPECT_EQ("10:11:12\tReading data (3 / 10)\n", FormatProgressLine("10:11:12", "Reading data", 3, 10, ""));
    // A step count of 0 means the task is done: the line says "completed." and the detail "x" is
    // dropped.
    EXPECT_EQ("10:11:12\tReading data completed.\n",
              FormatProgressLine("10:11:12", "Reading data", 0, 0, "x"));
    // Step 0 of a known count prints no counter. A detail then follows after a space, whereas
    // after a counter it follows a colon.
    EXPECT_EQ("10:11:12\tReading data\n", FormatProgressLine("10:11:12", "Reading data", 0, 10, ""));
    EXPECT_EQ("10:11:12\tReading data block\n",
              FormatProgressLine("10:11:12", "Reading data", 0, 10, "block"));
    EXPECT_TRUE(IsTimeStamp(LandweaveRun::ProgressTimeStamp())) << LandweaveRun::ProgressTimeStamp();
}

// A program's lines are gathered and written together: not before they are flushed or the held
// bytes are full, then each as stamp, tab, source, ": " and the line, in the order added.
TEST(LandweaveRunSupport, ProgramLinesAreWrittenTogetherWhenFlushedOrFull)
{
    // The stream is declared outside the block so that it outlives `lines`, which still writes to
    // it when it is destroyed.
    std::ostringstream stream;
    {
        LandweaveRun::HxMessageLines lines(stream);
        lines.Add("Parcelia", "Year 2011: warning: demand not met");
        lines.Add("Parcelia (last run)", "Year 2012");
        EXPECT_EQ("", stream.str());
        lines.Flush();
        const std::string written = stream.str();
        // This has to be an assertion, as cutting the text into two lines below relies on both
        // newlines being there.
        ASSERT_EQ(2, std::count(written.begin(), written.end(), '\n')) << written;
        const std::string first = written.substr(0, written.find('\n'));
        // The second line starts after the first and its newline. The 2 taken off the length
        // stands for that newline and the one at the end.
        const std::string second = written.substr(first.size() + 1, written.size() - first.size() - 2);
        EXPECT_TRUE(IsTimeStamp(first.substr(0, first.find('\t')))) << first;
        EXPECT_EQ("\tParcelia: Year 2011: warning: demand not met", first.substr(first.find('\t'))) << first;
        EXPECT_EQ("\tParcelia (last run): Year 2012", second.substr(second.find('\t'))) << second;

        stream.str("");
        const std::string line(1000, 'x');
        std::size_t added = 0;
        // Lines are added until the first write reaches the stream. The second condition ends the
        // loop if no write ever comes: the texts alone, at 1000 characters each, would by then
        // exceed HeldBytes, even without their stamps and sources.
        while (stream.str().empty() && added * line.size() <= LandweaveRun::HxMessageLines::HeldBytes)
        {
            lines.Add("p", line);
            ++added;
        }
        const std::string full = stream.str();
        EXPECT_GE(full.size(), LandweaveRun::HxMessageLines::HeldBytes);
        // The write must hold every line added so far, including the one that filled the buffer,
        // with none kept back or cut off.
        EXPECT_EQ(added, static_cast<std::size_t>(std::count(full.begin(), full.end(), '\n')));
        stream.str("");
        lines.Add("p", "held until the end");
        EXPECT_EQ("", stream.str());
    }
    // What is held when the lines end is written.
    EXPECT_NE(std::string::npos, stream.str().find("\tp: held until the end\n")) << stream.str();
}

// Runs the parser over accepted and refused command lines. The project may stand before or after
// the options, and the time may follow --until as its own argument or after an equals sign.
TEST(LandweaveRunSupport, CommandLine)
{
    const struct
    {
        std::vector<const char*> args;
        bool ok;
        std::string project;
        std::string until;
        bool save;
    } cases[] = {
        {{"p.weaveproj"}, true, "p.weaveproj", "", false},
        {{"--save", "p.weaveproj", "--until", "2015"}, true, "p.weaveproj", "2015-01-01 00:00:00", true},
        {{"p.weaveproj", "--until=2012-Feb-01 00:00:00"}, true, "p.weaveproj", "2012-02-01 00:00:00", false},
        {{}, false, "", "", false},
        {{"p.weaveproj", "--until"}, false, "", "", false},
        {{"p.weaveproj", "--until", "later"}, false, "", "", false},
        {{"p.weaveproj", "--until", "+infinity"}, false, "", "", false},
        {{"p.weaveproj", "q.weaveproj"}, false, "", "", false},
        {{"p.weaveproj", "--fast"}, false, "", "", false},
        {{"p.weaveproj", "--reset=1"}, false, "", "", false},
    };
    for (const auto& c : cases)
    {
        // The first entry is the program's name, as in a real argv, so the case with no arguments
        // still passes one entry.
        std::vector<const char*> argv{"landweave-run"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        LandweaveRun::HxRunOptions options;
        std::string error;
        const bool ok =
            LandweaveRun::ParseArguments(static_cast<int>(argv.size()), argv.data(), options, error);
        EXPECT_EQ(c.ok, ok) << error;
        // The error text has to be empty exactly when parsing succeeds, so a refusal always comes
        // with a message.
        EXPECT_EQ(ok, error.empty()) << error;
        if (!ok)
            continue;
        EXPECT_EQ(c.project, options.project);
        // Without --until the option keeps a default ptime, which Boost sets to not-a-date-time.
        // That is how "no time given" differs from any real time.
        EXPECT_EQ(c.until.empty() ? ptime() : time_from_string(c.until), options.until);
        EXPECT_EQ(c.save, options.save);
        EXPECT_FALSE(options.reset);
    }
    {
        LandweaveRun::HxRunOptions options;
        std::string error;
        const char* reset[] = {"landweave-run", "--reset", "p.weaveproj", "--save"};
        EXPECT_TRUE(LandweaveRun::ParseArguments(4, reset, options, error)) << error;
        EXPECT_TRUE(options.reset);
        EXPECT_TRUE(options.save);
        EXPECT_EQ("p.weaveproj", options.project);
    }
    LandweaveRun::HxRunOptions options;
    std::string error;
    const char* help[] = {"landweave-run", "--help"};
    // --help is accepted without a project, although a command line with no arguments at all is
    // refused.
    EXPECT_TRUE(LandweaveRun::ParseArguments(2, help, options, error));
    EXPECT_TRUE(options.help);
}

TEST(LandweaveRun, RunsTheProjectToItsEndTimeAndPrintsTheFilesItsPortsPublish)
{
    LandweaveTest::TempDir dir;
    const std::string file = CopyProject(dir);
    const std::string stored = LandweaveTest::ReadTextFile(file);
    // The debug variable is what the last check of this test needs: with it the program also
    // prints the preprocessor definitions its library was compiled with.
    const RunResult run = RunProgram(dir, {file}, {}, {"LANDWEAVE_DEBUG=1"});
    ASSERT_EQ(0, run.status) << run.err;
    // The end time is the last pause listed (2013), not the latest (2014).
    EXPECT_EQ(OutputLines(dir, 2013), run.out);
    // Standard output names only the files of the last step, so the file of an earlier year is
    // looked for on disk to show that the steps before it ran too.
    EXPECT_TRUE(fs::exists(dir.Path() / "output" / "land_2011.txt"));
    EXPECT_FALSE(fs::exists(dir.Path() / "output" / "land_2014.txt"));
    EXPECT_EQ(stored, LandweaveTest::ReadTextFile(file)) << "not saved without --save";

    int progressLines = 0;
    bool readingCompleted = false;
    for (const std::string& line : Lines(run.err))
    {
        // Progress lines are told from the other messages by their first character, a digit of the
        // stamp. Lines such as "Simulation time:" start with a letter and are passed over.
        if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0])))
        {
            EXPECT_TRUE(IsProgressLine(line)) << line;
            ++progressLines;
            // Comparing from the tab on leaves out the clock time, which differs from run to run.
            readingCompleted = readingCompleted || line.substr(8) == "\tReading data completed.";
        }
    }
    EXPECT_GT(progressLines, 0);
    EXPECT_TRUE(readingCompleted) << run.err;
    EXPECT_NE(std::string::npos, run.err.find("Simulation time: 2013-Jan-01 00:00:00\n")) << run.err;
    EXPECT_NE(std::string::npos,
              run.err.find("libLandweaveSDK.so was compiled with the preprocessor definitions"))
        << run.err;
}

// The name on the command line is this machine's, the bytes it is: a folder whose name holds a '\'
// (which a name stored in a project file reads as a separator), a Latin-1 byte or UTF-8 beyond
// Latin-1 opens, runs and saves where it is, its project's own names resolved inside it.
TEST(LandweaveRun, AProjectInAFolderNamedBeyondAsciiOrWithABackslashRunsAndSavesWhereItIs)
{
    const fs::path source =
        fs::path(LANDWEAVE_TEST_DATA_DIR) / "projects" / "two-blocks" / "two-blocks.weaveproj";
    // The first name holds a real backslash followed by the characters x, e and 9, because the
    // backslash is escaped. The second ends in the single byte 0xE9, which is not valid UTF-8 on
    // its own.
    for (const std::string folderName : {"lit\\xe9", "caf\xe9", "\xe5\x9c\xb0\xe5\x9b\xb3"})
    {
        SCOPED_TRACE(folderName);
        LandweaveTest::TempDir dir;
        const fs::path folder = dir.Path() / folderName;
        // CopyProject would place the project directly in `dir`, so the test sets up the legends
        // folder and the project file itself.
        fs::create_directories(folder / "Legends");
        const std::string file = (folder / "two-blocks.weaveproj").string();
        LandweaveTest::WriteTextFile(file, LandweaveTest::ReadTextFile(source.string()));
        const RunResult run = RunProgram(dir, {"--save", file, "--until", "2012"});
        ASSERT_EQ(0, run.status) << run.err;
        // The output path in the project is relative, so this file shows that it was resolved
        // inside the oddly named folder, and the check below shows that the save went there too.
        EXPECT_TRUE(fs::exists(folder / "output" / "land_2011.txt"));
        EXPECT_NE(std::string::npos,
                  LandweaveTest::ReadTextFile(file).find("<currentTime>2012-Jan-01 00:00:00</currentTime>"));
    }
}

TEST(LandweaveRun, RunsUntilAGivenTime)
{
    const struct
    {
        std::string until;
        int year;
    } cases[] = {{"2011", 2011}, {"2012-Jan-01 00:00:00", 2012}};
    for (const auto& c : cases)
    {
        LandweaveTest::TempDir dir;
        const RunResult run = RunProgram(dir, {CopyProject(dir), "--until", c.until});
        ASSERT_EQ(0, run.status) << run.err;
        EXPECT_EQ(OutputLines(dir, c.year), run.out);
        // The project itself would run on to 2013, so a missing file for the following year shows
        // that --until stopped the run and not the project's own end time.
        EXPECT_FALSE(fs::exists(dir.Path() / "output" / ("land_" + std::to_string(c.year + 1) + ".txt")));
    }
}

// Saves after a run to 2012 and then starts the saved file again, which shows both that the new
// time was stored and that the rest of the project is still complete enough to run.
TEST(LandweaveRun, SaveWritesTheProjectWithItsNewTimeBackToItsFile)
{
    LandweaveTest::TempDir dir;
    const std::string file = CopyProject(dir);
    const RunResult run = RunProgram(dir, {"--save", file, "--until", "2012"});
    ASSERT_EQ(0, run.status) << run.err;
    const std::string saved = LandweaveTest::ReadTextFile(file);
    EXPECT_NE(std::string::npos, saved.find("<currentTime>2012-Jan-01 00:00:00</currentTime>")) << saved;
    EXPECT_NE(std::string::npos, saved.find("<ModelType>static</ModelType>")) << "GuiSettings kept";
    EXPECT_NE(std::string::npos, saved.find("<Prefix>land_</Prefix>"));

    // The saved project runs on from where it stopped.
    const RunResult again = RunProgram(dir, {file});
    ASSERT_EQ(0, again.status) << again.err;
    EXPECT_EQ(OutputLines(dir, 2013), again.out);
}

TEST(LandweaveRun, FailuresPrintTheMessageWithItsCodeAndExitWithOne)
{
    // Each case breaks the two-block project by one replacement. The expected text only has to
    // occur somewhere in the error output, so most cases leave out the start of the message and
    // begin at its code.
    const struct
    {
        std::string from;
        std::string to;
        std::string expected;
    } cases[] = {
        {"<LogFile>logs/run.log</LogFile>", "",
         " (code 1004):\nMissing XML element 'applicationSettings/LogFile'.\n"},
        {"<LegendsDirectory>Legends<", "<LegendsDirectory>NoLegends<", " (code 5):\nCannot find directory '"},
        {"<Prefix>land_</Prefix>", "<Prefix>fail-on-step</Prefix>",
         "Error while running the simulation (code 1000):\n"},
        {"<Prefix>land_</Prefix>", "<Prefix>fail-on-read</Prefix>",
         "Error while initialising the model (code 1000):\n"},
        {"library=\"ProjectTestBlocks.dll\" name=\"MB_writer\"", "library=\"Missing.dll\" name=\"MB_writer\"",
         " (code 1001):\n"},
        {"<elem>2013-Jan-01 00:00:00</elem>", "<elem>+infinity</elem>",
         " (code 1004):\nMissing XML element 'applicationSettings/SimulationPauses'.\n"},
        {"<startTime>2010-Jan-01 00:00:00</startTime>", "<startTime>not-a-date-time</startTime>",
         " (code 1004):\nError in XML element 'model/modelSettings'. The element "
         "'model/modelSettings/startTime' "
         "holds 'not-a-date-time', which is no time a simulation can be at.\n"},
    };
    for (const auto& c : cases)
    {
        LandweaveTest::TempDir dir;
        const std::string file = CopyProject(dir, c.from, c.to);
        // --save is given as well, so these failures are also tried with a save asked for.
        const RunResult run = RunProgram(dir, {file, "--save"});
        EXPECT_EQ(1, run.status) << run.err;
        EXPECT_NE(std::string::npos, run.err.find(c.expected)) << run.err;
        // The closing "Simulation time:" line belongs to runs that came to an end, so a failed run
        // must not print it, even one that failed during a step.
        EXPECT_EQ(std::string::npos, run.err.find("Simulation time:")) << run.err;
    }

    LandweaveTest::TempDir dir;
    const RunResult missing = RunProgram(dir, {dir.File("missing.weaveproj")});
    EXPECT_EQ(1, missing.status);
    EXPECT_NE(std::string::npos,
              missing.err.find("Error while opening project file '" + dir.File("missing.weaveproj") +
                               "' (code 1003):\nThe file '" + dir.File("missing.weaveproj") +
                               "' does not exist.\n"))
        << missing.err;

    // A folder or a FIFO at the project's name says what it is, without waiting on the FIFO.
    const std::string folder = dir.File("folder.weaveproj");
    ASSERT_EQ(0, ::mkdir(folder.c_str(), 0700));
    const std::string fifo = dir.File("fifo.weaveproj");
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    // The pair type is written out because a braced list of bare braces would give the loop no
    // type to deduce.
    for (const auto& [file, what] : {std::pair<std::string, std::string>(folder, "a folder, not a file"),
                                     std::pair<std::string, std::string>(fifo, "a named pipe (FIFO), not a regular file")})
    {
        // Opening a FIFO for reading normally blocks until someone opens it for writing, and
        // nobody does so here. A runner that simply opened it would hang until RunProgram kills
        // it.
        const RunResult run = RunProgram(dir, {file});
        EXPECT_EQ(1, run.status);
        EXPECT_NE(std::string::npos,
                  run.err.find("Error while opening project file '" + file +
                               "' (code 1003):\nCannot read XML file '" + file + "': it is " + what + ".\n"))
            << run.err;
    }
}

TEST(LandweaveRun, CouplingFaultsOfTheProjectFileFailTheRun)
{
    const struct
    {
        std::string project;
        std::string expected;
    } cases[] = {
        // Two connections into the copier's one input: it would copy one writer's file while the block
        // order follows the other.
        {"two-feeds", "Error while opening project file '<file>' (code 1002):\n"
                      "Error in model coupling, input port connected to more than one output port:\n"
                      "Input port name: Source\nInput port model block name: copier\n"
                      "First output port name: ResultFile\nFirst output port model block name: first\n"
                      "Second output port name: ResultFile\nSecond output port model block name: second\n"},
        // A second writer of the same id could never be connected or found.
        {"duplicate-id",
         "Error while opening project file '<file>' (code 1004):\nDuplicate model block id 'writer'.\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.project);
        LandweaveTest::TempDir dir;
        const std::string file = CopyProject(dir, "", "", c.project);
        const RunResult run = RunProgram(dir, {file});
        EXPECT_EQ(1, run.status) << run.err;
        std::string expected = c.expected;
        expected.replace(expected.find("<file>"), 6, file);
        EXPECT_NE(std::string::npos, run.err.find(expected)) << run.err;
        EXPECT_EQ("", run.out);
        // No output folder means the fault was found on opening the project, before the writer
        // block produced a file.
        EXPECT_FALSE(fs::exists(dir.Path() / "output"));
    }
}

TEST(LandweaveRun, AProjectAtItsEndTimeSaysSoAndResetRunsItFromTheStartAgain)
{
    LandweaveTest::TempDir dir;
    // The stored current time becomes 2013, the same as the end time, so there is no step left to
    // run.
    const std::string file = CopyProject(dir, "<currentTime>2010-Jan-01 00:00:00</currentTime>",
                                         "<currentTime>2013-Jan-01 00:00:00</currentTime>");
    const RunResult atEnd = RunProgram(dir, {file});
    // Having nothing to run is not a failure: the exit code is 0 and the closing time line is
    // still printed.
    EXPECT_EQ(0, atEnd.status) << atEnd.err;
    EXPECT_NE(
        std::string::npos,
        atEnd.err.find("\nNothing to run: the project is already at its end time (2013-Jan-01 00:00:00). "
                       "To run it again from its start time (2010-Jan-01 00:00:00), use --reset.\n"))
        << atEnd.err;
    EXPECT_NE(std::string::npos, atEnd.err.find("Simulation time: 2013-Jan-01 00:00:00\n")) << atEnd.err;
    EXPECT_FALSE(fs::exists(dir.Path() / "output"));

    // A time to run to that lies before the current time says so too.
    const RunResult before = RunProgram(dir, {file, "--until", "2012"});
    EXPECT_EQ(0, before.status) << before.err;
    EXPECT_NE(
        std::string::npos,
        before.err.find("Nothing to run: the project's current time (2013-Jan-01 00:00:00) is not before "
                        "2012-Jan-01 00:00:00. To run it again from its start time (2010-Jan-01 "
                        "00:00:00), use --reset.\n"))
        << before.err;

    // --reset goes back to the start time and runs the whole way; saved, the project is at its end.
    const RunResult again = RunProgram(dir, {file, "--reset", "--save"});
    ASSERT_EQ(0, again.status) << again.err;
    EXPECT_EQ(std::string::npos, again.err.find("Nothing to run")) << again.err;
    EXPECT_TRUE(fs::exists(dir.Path() / "output" / "land_2011.txt"));
    EXPECT_EQ(OutputLines(dir, 2013), again.out);
    EXPECT_NE(std::string::npos, again.err.find("Simulation time: 2013-Jan-01 00:00:00\n")) << again.err;
    EXPECT_NE(std::string::npos,
              LandweaveTest::ReadTextFile(file).find("<currentTime>2013-Jan-01 00:00:00</currentTime>"));
}

TEST(LandweaveRun, CommandLineErrorsShowTheUsage)
{
    LandweaveTest::TempDir dir;
    // --until without its value is a fault of the command line. It gives exit code 2, while a
    // project that fails gives 1.
    const RunResult bad = RunProgram(dir, {"--until"});
    EXPECT_EQ(2, bad.status);
    EXPECT_NE(std::string::npos,
              bad.err.find("Usage: landweave-run PROJECT [--until TIME] [--save] [--reset]"))
        << bad.err;
    const RunResult help = RunProgram(dir, {"--help"});
    EXPECT_EQ(0, help.status);
    // Help that was asked for goes to standard output and starts it; the usage shown after a
    // mistake goes to standard error.
    EXPECT_EQ(0u, help.out.find("Usage: landweave-run PROJECT [--until TIME] [--save] [--reset]"))
        << help.out;
}

TEST(LandweaveRun, CtrlCStopsTheRunAfterTheCurrentStep)
{
    LandweaveTest::TempDir dir;
    // The delay of 100 ms a step leaves time to send the signal while the run is still under way.
    std::string file = CopyProject(dir, "<DelayMs>0</DelayMs>", "<DelayMs>100</DelayMs>");
    // Far away, so that only the stop request can end the run in time.
    const std::string text = LandweaveTest::ReadTextFile(file);
    std::string later = text;
    later.replace(later.find("<elem>2013-Jan-01 00:00:00</elem>"), 33, "<elem>2900-Jan-01 00:00:00</elem>");
    LandweaveTest::WriteTextFile(file, later);

    const RunResult run =
        RunProgram(dir, {file},
                   [](pid_t pid, const std::string& errFile)
                   {
                       // Wait for the first computed step.
                       const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                       // The error file lies directly in the project's folder, so its parent path
                       // leads to the output folder. The 2011 file there shows that the run is
                       // past its start and computing.
                       while (std::chrono::steady_clock::now() < deadline &&
                              !boost::filesystem::exists(boost::filesystem::path(errFile).parent_path() /
                                                         "output" / "land_2011.txt"))
                           std::this_thread::sleep_for(std::chrono::milliseconds(10));
                       // Sent even if the wait above ran out, so the child is asked to stop in
                       // either case.
                       kill(pid, SIGINT);
                   });
    // 130 is 128 plus SIGINT's number 2, returned as an ordinary exit code. A child that the
    // signal itself had ended would show as 1002, so this also proves that the program handled the
    // signal and left by itself.
    EXPECT_EQ(130, run.status) << run.err;
    EXPECT_NE(std::string::npos, run.err.find("Stop requested")) << run.err;
    EXPECT_NE(std::string::npos, run.err.find(" (stopped)\n")) << run.err;
    // At a tenth of a second a step, 2100 is about nine seconds of computing away, so this file
    // would show that the run had gone on long after the request.
    EXPECT_FALSE(fs::exists(dir.Path() / "output" / "land_2100.txt"));
    const std::vector<std::string> out = Lines(run.out);
    // A stopped run still prints the files of its last step, one line for the writer and one for
    // the copier. The year depends on when the signal arrived, so only the start of the path is
    // compared.
    ASSERT_EQ(2u, out.size()) << run.out;
    EXPECT_EQ(0u, out[0].find("writer\tResultFile\t" + dir.File("output/land_")));
}

TEST(LandweaveRun, ASecondRunInTheWorkFolderOfARunIsRefusedAndARunAfterAKilledOneRuns)
{
    // The two-block model has no command-line block: it works in its project's folder, which a second
    // project file in that folder shares.
    LandweaveTest::TempDir dir;
    const std::string file = LongRunProject(dir);
    const std::string other = dir.File("other.weaveproj");
    LandweaveTest::WriteTextFile(other, LandweaveTest::ReadTextFile(file));
    const std::string stored = LandweaveTest::ReadTextFile(file);
    // The refusal names the resolved path, which can differ from the temporary folder's own path
    // if that leads through a symbolic link.
    const std::string folder = fs::canonical(dir.Path()).string();

    // The two inner runs start while the outer one still writes its run.out and run.err in `dir`,
    // so each gets a folder for its own output.
    LandweaveTest::TempDir second;
    LandweaveTest::TempDir third;
    RunResult same;
    RunResult sharing;
    pid_t first = 0;
    const RunResult killed = RunProgram(dir, {file},
                                        [&](pid_t pid, const std::string&)
                                        {
                                            first = pid;
                                            // The claim has to stand before the other runs start,
                                            // or one of them could take the folder first. A failed
                                            // assertion leaves only this lambda; the kill is then
                                            // skipped and RunProgram's own time limit ends the
                                            // child.
                                            ASSERT_TRUE(WaitForClaim(dir.Path(), pid));
                                            same = RunProgram(second, {file, "--save"});
                                            sharing = RunProgram(third, {other, "--save"});
                                            // The first run is killed only after both others have
                                            // ended, so it held the folder the whole time they
                                            // were trying.
                                            kill(pid, SIGKILL);
                                        });
    EXPECT_EQ(1000 + SIGKILL, killed.status) << killed.err;
    const std::string by =
        "': another run (process " + std::to_string(first) + ") uses its work folder '" + folder + "'.\n";
    // Both refusals name the same process and folder but each its own project file. The results
    // are passed by pointer, which avoids copying their texts.
    for (const auto& [run, project] : {std::make_pair(&same, file), std::make_pair(&sharing, other)})
    {
        EXPECT_EQ(1, run->status) << run->err;
        EXPECT_NE(std::string::npos, run->err.find("Cannot run project '" + project + by)) << run->err;
        EXPECT_EQ(std::string::npos, run->err.find("Simulation time:")) << run->err;
        EXPECT_EQ("", run->out);
    }
    // Both refused runs were given --save, so files equal to the stored text show that the refusal
    // came before any save.
    EXPECT_EQ(stored, LandweaveTest::ReadTextFile(file)) << "the refused run saved nothing";
    EXPECT_EQ(stored, LandweaveTest::ReadTextFile(other));

    // The killed run left its lock file behind, which locks nothing: the next run runs, and takes the
    // file away when it ends.
    ASSERT_TRUE(fs::exists(dir.Path() / ".landweave.lock"));
    // Only the captured texts go to `second`; the project and its output stay in `dir`, which is
    // why the expected lines name that folder.
    const RunResult after = RunProgram(second, {file, "--until", "2012"});
    EXPECT_EQ(0, after.status) << after.err;
    EXPECT_EQ(OutputLines(dir, 2012), after.out);
    EXPECT_FALSE(fs::exists(dir.Path() / ".landweave.lock"));
}

// A save removes what killed saves of its file left, also while another process runs the project (a
// run is no save, and its claim stays as it was), but not while another save may be writing beside
// it: a writer holding the folder, of this process or another, keeps its temporary file.
// What is at the lock file's name and cannot hold a lock is refused saying what it is, at once (a
// named pipe is not opened), and stays as it was; so is a hard link there, which is replaced, the
// file it names untouched.
TEST(LandweaveRun, WhatIsAtTheLockFilesNameIsRefusedSayingWhatItIsOrReplacedNeverWritten)
{
    LandweaveTest::TempDir dir;
    const std::string file = CopyProject(dir);
    const std::string lockFile = dir.File(".landweave.lock");
    ASSERT_EQ(0, ::mkfifo(lockFile.c_str(), 0644));
    const RunResult fifo = RunProgram(dir, {file, "--until", "2011"});
    EXPECT_EQ(1, fifo.status) << fifo.err;
    EXPECT_NE(std::string::npos,
              fifo.err.find("(code 3):\nCannot lock file '" + fs::canonical(dir.Path()).string() +
                            "/.landweave.lock': it is a named pipe (FIFO), not a regular file.\n"))
        << fifo.err;
    // symlink_status looks at the name itself without opening it, so this check cannot block on
    // the pipe either.
    EXPECT_EQ(fs::file_type::fifo_file, fs::symlink_status(lockFile).type());

    fs::remove(lockFile);
    const std::string map = dir.File("region.asc");
    LandweaveTest::WriteTextFile(map, "ncols 4\n");
    // Both names now lead to the same file, so writing a lock entry into it in place would
    // overwrite the map.
    fs::create_hard_link(map, lockFile);
    const RunResult linked = RunProgram(dir, {file, "--until", "2011"});
    EXPECT_EQ(0, linked.status) << linked.err;
    EXPECT_EQ("ncols 4\n", LandweaveTest::ReadTextFile(map));
    // A count of 1 shows that the link at the lock's name was taken away and a separate file used
    // for the lock.
    EXPECT_EQ(1u, fs::hard_link_count(map));
    EXPECT_FALSE(fs::exists(lockFile));
}

TEST(LandweaveRun, ASaveRemovesTheStaleTemporariesOfItsFileOnlyWhileNoOtherSaveWritesBesideIt)
{
    LandweaveTest::EnsureXmlPlatform();
    // This test opens the project in its own process, not only in a child, so the process-wide
    // default is remembered here and put back on the last line for the tests that follow.
    const LandweaveLib::MapData::HxRasterMapType defaultType = LandweaveLib::MapData::g_RasterMapDefaultType;
    LandweaveTest::TempDir dir;
    const std::string file = LongRunProject(dir);
    // An unfinished text under the name a save would use for its temporary file plays the part of
    // what a killed save leaves behind.
    const std::string stale = LandweaveLib::IO::TemporarySiblingName(file);
    LandweaveTest::WriteTextFile(stale, "<LandweaveSimulation>");
    HxLandweaveProject project(new HxSimulationEngine(), new HxUserInterface());
    project.OpenFile(LandweaveLib::File::HxFileName(file));

    RunProgram(dir, {file},
               [&](pid_t pid, const std::string&)
               {
                   // From here the child holds the folder for its run. The save below must then
                   // clear the stale file without touching the child's claim, whose text is
                   // compared before and after.
                   ASSERT_TRUE(WaitForClaim(dir.Path(), pid));
                   const std::string claim = LandweaveTest::ReadTextFile(dir.File(".landweave.lock"));
                   project.SaveFile(LandweaveLib::File::HxFileName(file));
                   EXPECT_FALSE(fs::exists(stale));
                   EXPECT_EQ(claim, LandweaveTest::ReadTextFile(dir.File(".landweave.lock")));
                   kill(pid, SIGKILL);
               });

    LandweaveTest::WriteTextFile(stale, "<LandweaveSimulation>");
    {
        // Holds the folder as a writer for the length of this block. The stale file could now
        // belong to a save in progress, so the save below has to leave it.
        const LandweaveLib::IO::HxFolderWriterLock writing(dir.Path().string(), [] {});
        ASSERT_TRUE(writing.IsHeld());
        project.SaveFile(LandweaveLib::File::HxFileName(file));
        EXPECT_TRUE(fs::exists(stale));
    }
    // The writer lock ended with the block above, so the same save now removes the file. The lock
    // alone made the difference.
    project.SaveFile(LandweaveLib::File::HxFileName(file));
    EXPECT_FALSE(fs::exists(stale));
    LandweaveLib::MapData::g_RasterMapDefaultType = defaultType;
}

// The program that a run has started keeps the run's work folder held after the run itself was
// killed: a second run is refused, naming the killed run, until the program is gone. The program is a
// stand-in that waits until a file appears in its folder.
TEST(LandweaveRun, AKilledRunsProgramKeepsTheWorkFolderHeldUntilItEnds)
{
    LandweaveTest::TempDir dir;
    // The launcher works in this folder and not in the project's, so this is where the lock file
    // and the program's own files are looked for.
    const fs::path work = dir.Path() / "work";
    const std::string program = dir.File("program.sh");
    // Only its first run waits: a run that should have been refused ends at once.
    LandweaveTest::WriteTextFile(
        program, "#!/bin/sh\n"
                 "[ -e program.pid ] && exit 0\n"
                 "echo $$ > program.pid.new && mv program.pid.new program.pid\n"
                 "i=0\n"
                 "while [ ! -e release ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i+1)); done\n");
    // A file written as text is not executable, and the launcher has to be able to start it.
    fs::permissions(program, fs::perms(0755));
    // Puts the launcher in front of the project's own blocks by replacing the opening tag with
    // itself plus the new block.
    const std::string file = CopyProject(
        dir, "<modelBlocks>",
        "<modelBlocks>\n      <modelBlock library=\"ProjectTestBlocks.dll\" name=\"MB_launcher\">\n"
        "        <Launcher>\n          <WorkingDirectory>" +
            work.string() +
            "</WorkingDirectory>\n"
            "          <ModelExecutablePath>" +
            program +
            "</ModelExecutablePath>\n"
            "          <KeepWorkingData>0</KeepWorkingData>\n"
            "          <WorkingDataMode>0</WorkingDataMode>\n        </Launcher>\n      </modelBlock>");
    const std::string lockFile = (work / ".landweave.lock").string();

    pid_t runner = 0;
    const RunResult killed = RunProgram(
        dir, {file},
        [&](pid_t pid, const std::string&)
        {
            runner = pid;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            // The kill must wait until the program has started. Killed earlier, the run would
            // leave nothing behind to hold the folder, and the refusal below would not be tested.
            while (!fs::exists(work / "program.pid") && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            kill(pid, SIGKILL);
        });
    EXPECT_EQ(1000 + SIGKILL, killed.status) << killed.err;
    // Without this file the program never started and the rest of the test would mean nothing, so
    // it stops here.
    ASSERT_TRUE(fs::exists(work / "program.pid")) << killed.err;

    LandweaveTest::TempDir second;
    const RunResult refused = RunProgram(second, {file});
    EXPECT_EQ(1, refused.status) << refused.err;
    // The process named is the killed runner, whose claim still stands in the folder, and not the
    // program that now keeps it held.
    EXPECT_NE(
        std::string::npos,
        refused.err.find("Cannot run project '" + file + "': another run (process " + std::to_string(runner) +
                         ", which has ended while a program it started still runs) uses its work folder '" +
                         fs::canonical(work).string() + "'.\n"))
        << refused.err;

    LandweaveTest::WriteTextFile((work / "release").string(), "");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The program was a child of the killed runner and not of this test, so waitpid cannot wait
    // for it. The lock coming free is the sign that it has ended.
    while (LandweaveTest::IsLocked(lockFile) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const RunResult after = RunProgram(second, {file, "--until", "2012"});
    EXPECT_EQ(0, after.status) << after.err;
    // The run that followed took over the lock file left by the killed one and removed it when it
    // ended.
    EXPECT_FALSE(fs::exists(lockFile));
}

} // namespace LandweaveRunTests
