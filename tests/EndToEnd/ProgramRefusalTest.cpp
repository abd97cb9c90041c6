// The programs that read raster maps, started from a folder where the raster file layer is missing,
// damaged or no file at all: each ends with its message and a non-zero exit, never with a signal, and
// the programs that read no raster map run as before. And the land-system summary refuses a year's
// map of another size than the project's.

#include "LandSystemsSample.h"

#include "LandweaveTestSupport.h"
#include "ProgramFolderTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace ProgramRefusalTests
{

namespace fs = std::filesystem;

using LandweaveTest::ChildProgram;
using LandweaveTest::Layer;
using LandweaveTest::ProgramFolder;
using LandweaveTest::ReadTextFile;
using LandweaveTest::TempDir;
using LandweaveTest::WriteTextFile;

namespace
{

const fs::path BinDir = LANDWEAVE_BIN_DIR;
constexpr std::chrono::seconds kLimit(120);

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
    // Width, height, bits per sample, no compression, grey, the strip's offset, one sample per
    // cell, rows per strip and the strip's byte count: none.
    const struct
    {
        uint16_t tag, type;
        uint32_t value;
    } entries[] = {{256, 4, columns}, {257, 4, rows}, {258, 3, 8},    {259, 3, 1}, {262, 3, 1},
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
// reason, and ends with its failure code. A program that reads no raster map runs as before. The
// benchmarks that load the layer, where they are built, with the layer missing.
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
        {Layer::NamedPipe, "a named pipe", "it is not a regular file but a named pipe (FIFO)."},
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
        /// A benchmark: run with the layer missing only, and only where it is built.
        bool benchmark = false;
        /// The layer's refusal follows `message` on the next line.
        bool layerRefusalFollows = false;
    } programs[] = {
        {"land-systems-summary", kPlain, {}, 2, ""},
        // The region block names the map it cannot open, and why: the layer's refusal.
        {"landweave-run", kRegions, {}, 1, "Cannot open file '*/maps/region.asc'.", false, true},
        // The land-system block's program reads its maps itself.
        {"landweave-run", kPlain, {}, 0, ""},
        {"make-land-systems-sample", kNone, {"--rows", "8", "--cols", "9", "--years", "1", "sample"}, 0, ""},
        {"bench_contingency_table", kNone, {}, 1, "", true},
        {"bench_gridsift", kNone, {}, 1, "", true},
        {"bench_output_writers", kNone, {}, 1, "", true},
        {"bench_raster_io", kNone, {"10"}, 1, "", true},
        {"bench_raster_tiled", kNone, {}, 1, "", true},
    };
    for (const auto& layer : layers)
    {
        SCOPED_TRACE(std::string("the layer ") + layer.what);
        const ProgramFolder bin(layer.layer);
        for (const auto& p : programs)
        {
            if (p.benchmark && (layer.layer != Layer::Missing || !fs::exists(BinDir / p.program)))
                continue;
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
            ChildProgram run(bin.Program(p.program), arguments, folder);
            run.Ended(kLimit);
            EXPECT_TRUE(run.Exited()) << run.Describe();
            EXPECT_EQ(p.code, run.Code()) << run.Describe();
            EXPECT_EQ(std::string::npos, run.Err().find("terminate called")) << run.Describe();
            if (p.code != 0)
            {
                const std::string refusal =
                    "Cannot load the raster file support '" + bin.LayerPath().string() + "': " + layer.reason;
                std::string message = refusal;
                if (!p.message.empty())
                    message = p.message.substr(0, p.message.find('*')) + folder.string() +
                              p.message.substr(p.message.find('*') + 1) +
                              (p.layerRefusalFollows ? "\n" + refusal : "");
                EXPECT_NE(std::string::npos, run.Err().find(message)) << message << "\n" << run.Describe();
            }
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
        }
    }
}

// A model plug-in cut off by zeros (which ended the runner with SIGSEGV in the loader) or a named pipe
// at its name (which held it) is refused before it is loaded, in one sentence naming the file.
TEST(ProgramRefusal, TheRunnerRefusesADamagedPlugInInOneSentence)
{
    const struct
    {
        Layer plugIn;
        const char* reason;
    } cases[] = {
        {Layer::ZeroTail, "its dynamic section is damaged."},
        {Layer::NamedPipe, "it is not a regular file but a named pipe (FIFO)."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.reason);
        const ProgramFolder bin(Layer::Whole);
        bin.Replace("ParceliaModel.so", c.plugIn);
        TempDir work;
        const fs::path folder = work.Path().string();
        ChildProgram run(bin.Program("landweave-run"), {MakeProject(folder, false).string()}, folder);
        run.Ended(kLimit);
        EXPECT_EQ(1, run.Code()) << run.Describe();
        const std::string message =
            "Cannot load library file '" + (bin.Path() / "ParceliaModel.so").string() + "': " + c.reason + "\n";
        EXPECT_NE(std::string::npos, run.Err().find(message)) << message << run.Describe();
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

    ChildProgram whole(summary, {project.string()}, folder);
    whole.Ended(kLimit);
    ASSERT_EQ(0, whole.Code()) << whole.Describe();
    EXPECT_NE(std::string::npos, whole.Out().find("(no map)")) << whole.Out();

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
        ChildProgram run(summary, {project.string()}, folder);
        run.Ended(kLimit);
        EXPECT_EQ(2, run.Code()) << run.Describe();
        EXPECT_TRUE(run.Out().empty()) << run.Out();
        EXPECT_NE(std::string::npos, run.Err().find("land-systems-summary: ")) << run.Err();
        EXPECT_NE(std::string::npos, run.Err().find(c.message.empty() ? second.string() : c.message))
            << run.Err();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    }
}

} // namespace ProgramRefusalTests
