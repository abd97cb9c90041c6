// The programs that read raster maps, started from a folder where the raster file layer is missing,
// damaged or no file at all: each ends with its message and a non-zero exit, never with a signal, and
// the programs that read no raster map run as before. And the land-system summary refuses a year's
// map of another size than the project's.

#include "LandSystemsSample.h"

#include "LandweaveTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace ProgramRefusalTests
{

namespace fs = std::filesystem;

using LandweaveTest::ReadTextFile;
using LandweaveTest::TempDir;
using LandweaveTest::WriteTextFile;

namespace
{

const fs::path BinDir = LANDWEAVE_BIN_DIR;
constexpr const char* kLayer = "libLandweaveGdal.so";

struct Outcome
{
    bool ended = false;
    int status = 0;
    std::string out;
    std::string err;

    bool Exited() const { return ended && WIFEXITED(status); }
    int Code() const { return Exited() ? WEXITSTATUS(status) : -1; }
    std::string Describe() const
    {
        std::string how = !ended              ? "still running"
                          : WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status))
                                                : "exit " + std::to_string(WEXITSTATUS(status));
        return how + "\nstdout: " + out + "\nstderr: " + err;
    }
};

/// Runs `program` with `arguments` in `folder`, its output in files there, for at most `limit`.
Outcome RunProgram(const fs::path& program, const std::vector<std::string>& arguments, const fs::path& folder,
            std::chrono::seconds limit = std::chrono::seconds(120))
{
    const std::string out = (folder / "program.out").string(), err = (folder / "program.err").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    std::vector<std::string> words{program.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int started = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    Outcome outcome;
    if (started != 0)
    {
        outcome.err = "cannot start " + program.string() + ": " + std::strerror(started);
        return outcome;
    }
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!(outcome.ended = ::waitpid(pid, &outcome.status, WNOHANG) == pid) &&
           std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!outcome.ended)
    {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    outcome.out = ReadTextFile(out);
    outcome.err = ReadTextFile(err);
    return outcome;
}

/// What stands at the raster file layer's name.
enum class Layer
{
    Missing,
    /// A copy of full length whose bytes after the first 64 KB are zeros: a copy interrupted after its
    /// length was set.
    ZeroTail,
    NamedPipe,
};

/// A program folder like the build's: every file of it linked, the program itself copied (the
/// loader and the program find their folder through the program's real path) and the raster file
/// layer, which the core library takes from its own folder, as `layer` says.
class ProgramFolder
{
public:
    explicit ProgramFolder(Layer layer)
    {
        for (const fs::directory_entry& entry : fs::directory_iterator(BinDir))
        {
            if (entry.path().filename() != kLayer)
                fs::create_symlink(entry.path(), Path() / entry.path().filename());
        }
        const fs::path at = Path() / kLayer;
        if (layer == Layer::ZeroTail)
        {
            std::string bytes = ReadTextFile((BinDir / kLayer).string());
            std::fill(bytes.begin() + std::min<std::size_t>(bytes.size(), 64 * 1024), bytes.end(), '\0');
            WriteTextFile(at.string(), bytes);
        }
        else if (layer == Layer::NamedPipe)
        {
            EXPECT_EQ(0, ::mkfifo(at.c_str(), 0600));
        }
    }

    fs::path Path() const { return fs::path(m_Dir.Path().string()); }
    fs::path LayerPath() const { return Path() / kLayer; }

    /// The program `name` as a copy of its own in the folder.
    fs::path Program(const std::string& name) const
    {
        const fs::path copy = Path() / name;
        fs::remove(copy);
        fs::copy_file(BinDir / name, copy);
        return copy;
    }

private:
    TempDir m_Dir;
};

LandSystemsSample::Options Small()
{
    LandSystemsSample::Options options;
    options.rows = 36;
    options.cols = 40;
    options.years = 2;
    return options;
}

/// A small sample project in `folder`, with a region block when `withRegions`; answers its file.
fs::path MakeProject(const fs::path& folder, bool withRegions)
{
    LandSystemsSample::Write(Small(), folder);
    const fs::path project = folder / LandSystemsSample::ProjectFileName;
    if (withRegions)
    {
        std::string text = ReadTextFile(project.string());
        const std::string before = "<modelBlock name=\"MB_Parcelia\"";
        const std::size_t at = text.find(before);
        EXPECT_NE(std::string::npos, at);
        if (at != std::string::npos)
            text.insert(at, "<modelBlock name=\"MB_Regions\" library=\"Region.dll\">\n"
                            "        <RegionBlock>\n"
                            "          <RegionMap>maps/region.asc</RegionMap>\n"
                            "        </RegionBlock>\n"
                            "      </modelBlock>\n      ");
        WriteTextFile(project.string(), text);
    }
    return project;
}

/// The maps a run leaves for its start year (the initial map), in `folder`.
void WriteStartYearMap(const fs::path& projectFolder, const fs::path& folder)
{
    fs::create_directories(folder);
    fs::copy_file(projectFolder / "maps" / "landsystems.asc", folder / "cov_all.0.asc",
                  fs::copy_options::overwrite_existing);
}

/// A little-endian TIFF of `bytes` bytes whose header claims `columns` × `rows` cells of one byte in
/// one strip that holds none of them.
std::string EmptyStripTiff(uint32_t columns, uint32_t rows, std::size_t bytes)
{
    std::string file = std::string("II*\0", 4);
    const auto put = [&file](uint64_t value, int size)
    {
        for (int i = 0; i < size; ++i)
            file.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
    };
    put(8, 4);
    const struct
    {
        uint16_t tag, type;
        uint32_t value;
    } entries[] = {{256, 4, columns}, {257, 4, rows}, {258, 3, 8},    {259, 3, 1},    {262, 3, 1},
                   {273, 4, 8},       {277, 3, 1},    {278, 4, rows}, {279, 4, 0}};
    put(std::size(entries), 2);
    for (const auto& entry : entries)
    {
        put(entry.tag, 2);
        put(entry.type, 2);
        put(1, 4);
        put(entry.value, 4);
    }
    put(0, 4);
    file.resize(std::max(bytes, file.size()), '\0');
    return file;
}

} // namespace

// Each program that reads raster maps, with the layer missing, cut off by zeros or a named pipe:
// the program says that the raster file support cannot be loaded, naming the layer's file and the
// reason, and ends with its failure code. A program that reads no raster map runs as before.
TEST(ProgramRefusal, ProgramsEndWithTheirMessageWhenTheRasterFileLayerIsRefused)
{
    const struct
    {
        Layer layer;
        const char* what;
        /// What the message says after the layer's file; empty: anything.
        const char* reason;
    } layers[] = {
        {Layer::Missing, "missing", ""},
        {Layer::ZeroTail, "zeros after its first 64 KB", "its dynamic section is damaged."},
        {Layer::NamedPipe, "a named pipe", "it is not a regular file but a named pipe."},
    };
    enum Project
    {
        kNone,
        kPlain,
        kRegions
    };
    const struct
    {
        const char* program;
        Project project;
        /// The arguments after the project file (or the folder, without one).
        std::vector<std::string> arguments;
        /// The exit code; 0 for a program that reads no raster map.
        int code;
        /// What the message says, the project's folder in place of '*'; empty: the layer's refusal.
        std::string message;
    } programs[] = {
        {"land-systems-summary", kPlain, {}, 2, ""},
        // The region block names the map it cannot open.
        {"landweave-run", kRegions, {}, 1, "Cannot open file '*/maps/region.asc'."},
        // The land-system block's program reads its maps itself.
        {"landweave-run", kPlain, {}, 0, ""},
        {"make-land-systems-sample", kNone, {"--rows", "8", "--cols", "9", "--years", "1", "sample"}, 0, ""},
    };
    for (const auto& layer : layers)
    {
        SCOPED_TRACE(std::string("the layer ") + layer.what);
        const ProgramFolder bin(layer.layer);
        for (const auto& p : programs)
        {
            SCOPED_TRACE(p.program);
            TempDir work;
            const fs::path folder = work.Path().string();
            std::vector<std::string> arguments;
            if (p.project != kNone)
                arguments.push_back(MakeProject(folder, p.project == kRegions).string());
            if (p.project == kPlain)
                WriteStartYearMap(folder, folder / "work");
            arguments.insert(arguments.end(), p.arguments.begin(), p.arguments.end());
            const auto start = std::chrono::steady_clock::now();
            const Outcome outcome = RunProgram(bin.Program(p.program), arguments, folder);
            EXPECT_TRUE(outcome.Exited()) << outcome.Describe();
            EXPECT_EQ(p.code, outcome.Code()) << outcome.Describe();
            EXPECT_EQ(std::string::npos, outcome.err.find("terminate called")) << outcome.Describe();
            if (p.code != 0)
            {
                std::string message =
                    "Cannot load the raster file support '" + bin.LayerPath().string() + "': " + layer.reason;
                if (!p.message.empty())
                    message = p.message.substr(0, p.message.find('*')) + folder.string() +
                              p.message.substr(p.message.find('*') + 1);
                EXPECT_NE(std::string::npos, outcome.err.find(message)) << message << "\n" << outcome.Describe();
            }
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
        }
    }
}

// A year's map of another size than the project's is no map of this run: the summary refuses it,
// naming the file and both sizes, before reading its cells, also when its header claims hundreds of
// millions of cells that the file does not hold. The maps of the project's size are summed up.
TEST(ProgramRefusal, TheSummaryRefusesAYearsMapOfAnotherSize)
{
    TempDir work;
    const fs::path folder = work.Path().string();
    const fs::path project = MakeProject(folder, false);
    const fs::path maps = folder / "work";
    WriteStartYearMap(folder, maps);
    const fs::path summary = BinDir / "land-systems-summary";

    const Outcome whole = RunProgram(summary, {project.string()}, folder);
    ASSERT_EQ(0, whole.Code()) << whole.Describe();
    EXPECT_NE(std::string::npos, whole.out.find("(no map)")) << whole.out;

    const fs::path second = maps / "cov_all.1.asc";
    const struct
    {
        const char* what;
        std::string content;
        std::string message;
    } cases[] = {
        {"a grid of 2 by 3 cells",
         "ncols 3\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 1\nNODATA_value -9999\n0 1 2\n3 0 1\n",
         "The land-system map '" + second.string() +
             "' has 2 rows and 3 columns; the project's maps have 36 rows and 40 columns."},
        {"a 260-byte TIFF claiming 28,927 by 16,131 cells", EmptyStripTiff(16131, 28927, 260), ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        WriteTextFile(second.string(), c.content);
        const auto start = std::chrono::steady_clock::now();
        const Outcome outcome = RunProgram(summary, {project.string()}, folder);
        EXPECT_EQ(2, outcome.Code()) << outcome.Describe();
        EXPECT_TRUE(outcome.out.empty()) << outcome.out;
        EXPECT_NE(std::string::npos, outcome.err.find("land-systems-summary: ")) << outcome.err;
        EXPECT_NE(std::string::npos, outcome.err.find(c.message.empty() ? second.string() : c.message))
            << outcome.err;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    }
}

} // namespace ProgramRefusalTests
