// The host's two output writers against plain programs doing the same work, in one run:
//
// - Map log: one pass of the map log storing 10 float maps of 2000 × 2000 as .rst (with its log
//   file and legend copy) next to GDAL's CreateCopy of the same maps, held in memory datasets, with
//   its IDRISI driver. Goal: at most 1.2 times the peer.
// - Workbook: 100 write moments of 20 blocks with 1,000 values each (one header column, 1,000
//   header rows), from the start of writing to the workbook saved as .xlsx, next to a plain
//   libxlsxwriter program writing the same cells (texts as texts, values as numbers) and closing
//   its workbook, the two run alternately. Goal: at most 1.2 times the peer at the median.
//
// Each figure is the minimum, median and maximum of 7 runs; the ratio compares the medians.
//
//   bench_output_writers [folder [maplog|workbook]]   default: a new folder under /tmp, both parts

#include "HxLinkToExcel.h"
#include "HxXvcLogMapVisitor.h"

#include "LandweaveLib/HxExtentInfo.h"
#include "LandweaveLib/HxMapLegend.h"
#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveLib/HxRasterMap.h"
#include "LandweaveLib/HxSupportedDrivers.h"
#include "LandweaveLib/HxXmlFile.h"
#include "LandweaveSDK/HxElementaryModelBlock.h"
#include "LandweaveSDK/HxLandweaveProject.h"
#include "LandweaveSDK/HxOutputPort.h"
#include "LandweaveSDK/HxRasterMapElement.h"

#include "bench_main.h"

#include <boost/date_time/gregorian/gregorian.hpp>
#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/filesystem.hpp>

#include <gdal_priv.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace fs = boost::filesystem;
using boost::posix_time::ptime;
using LandweaveLib::MapData::HxExtentInfo;
using LandweaveLib::MapData::HxRasterMap;

namespace
{
// Times two host writers, the map log and the workbook output, against GDAL and libxlsxwriter
// writing the same data. MapLog and Workbook build model blocks with fixed contents, attach the
// host's writer to a model controller and drive it by emitting the controller's step signal,
// without running a simulation. The peers take their values from those same blocks, so the blocks
// must stay alive until the peer has finished. Measure times one side in a row, MeasurePaired both
// sides in turn, and Print compares the medians. Benchmark has to start the raster drivers and the
// XML platform before either part runs. A missed goal is printed but does not change the exit
// code.
constexpr int kRuns = 7;
constexpr std::uint32_t kMapSize = 2000;
constexpr int kMaps = 10;
constexpr int kMoments = 100;
constexpr int kBlocks = 20;
constexpr int kValues = 1000;

// Holds seconds, which Print turns into milliseconds, or plain quotients when used for the ratios
// of PairedFigures.
struct Figures
{
    double min, median, max;
};

// Runs the preparation before every pass but outside the clock, so that deleting the files of the
// pass before is not charged to the writer.
Figures Measure(const std::function<void()>& prepare, const std::function<void()>& work)
{
    std::vector<double> seconds;
    for (int i = 0; i < kRuns; ++i)
    {
        prepare();
        const auto start = std::chrono::steady_clock::now();
        work();
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(seconds.begin(), seconds.end());
    // With seven runs the index is 7 / 2 = 3, the fourth of the sorted values and so the true
    // median. An even number of runs would give the upper of the two middle values.
    return {seconds.front(), seconds[seconds.size() / 2], seconds.back()};
}

/// Ours and the peer alternately, run by run, so that a change in the machine's load meets both
/// alike; also the minimum, median and maximum of the runs' own ratios.
struct PairedFigures
{
    // The median of the ratios can differ from the ratio of the medians. Runs of 2, 3, 4 against
    // 1, 3, 2 have ratios 2, 1, 2 with median 2, while the medians 3 and 2 give 1.5.
    Figures ours, peer, ratio;
};

// Each side has its own preparation, run just before its pass and left out of its time.
PairedFigures MeasurePaired(const std::function<void()>& prepareOurs, const std::function<void()>& ours,
                            const std::function<void()>& preparePeer, const std::function<void()>& peer)
{
    std::vector<double> ourSeconds, peerSeconds, ratios;
    auto time = [](const std::function<void()>& prepare, const std::function<void()>& work)
    {
        prepare();
        const auto start = std::chrono::steady_clock::now();
        work();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    for (int i = 0; i < kRuns; ++i)
    {
        ourSeconds.push_back(time(prepareOurs, ours));
        peerSeconds.push_back(time(preparePeer, peer));
        // The quotient is taken while both times still belong to the same round; after sorting,
        // equal positions no longer mean equal rounds.
        ratios.push_back(ourSeconds.back() / peerSeconds.back());
    }
    // Takes the vector by value, so sorting leaves the caller's list in the order of the runs.
    auto figures = [](std::vector<double> values) -> Figures
    {
        std::sort(values.begin(), values.end());
        return {values.front(), values[values.size() / 2], values.back()};
    };
    return {figures(ourSeconds), figures(peerSeconds), figures(ratios)};
}

// The verdict uses the unrounded ratio: 1.204 against a goal of 1.2 prints as 1.20 and still
// counts as missed.
void Print(const char* name, const Figures& ours, const Figures& peer, double goal)
{
    const double ratio = ours.median / peer.median;
    std::printf(
        "%s\n  ours  min %8.1f  median %8.1f  max %8.1f ms\n  peer  min %8.1f  median %8.1f  max %8.1f ms\n"
        "  ratio of medians %.2f (goal <= %.1f: %s)\n",
        name, ours.min * 1e3, ours.median * 1e3, ours.max * 1e3, peer.min * 1e3, peer.median * 1e3,
        peer.max * 1e3, ratio, goal, ratio <= goal ? "met" : "MISSED");
}

ptime Year(int year)
{
    return ptime(boost::gregorian::date(static_cast<unsigned short>(year), 1, 1));
}

/// A block with `kMaps` float output maps of `kMapSize` squared, smooth fields with noise.
class FloatMapsBlock : public HxElementaryModelBlock
{
public:
    // The legend file is passed on to every map element, so MapLog writes it before it creates the
    // block.
    explicit FloatMapsBlock(const std::string& legendFile) : HxElementaryModelBlock("Land_use_model", Yearly)
    {
        std::mt19937 random(11);
        std::normal_distribution<float> noise(0.0f, 0.05f);
        std::vector<HxMapElement*> elements;
        for (int m = 0; m < kMaps; ++m)
        {
            // Each map has its own allocation, so the addresses given to the port and the map
            // element below stay valid when the vector grows.
            maps.push_back(std::make_unique<HxRasterMap<float>>(
                kMapSize, kMapSize, HxExtentInfo(0.0, 0.0, kMapSize, kMapSize, 100.0), 0.0f,
                LandweaveLib::MapData::EInMemory));
            HxRasterMap<float>& map = *maps.back();
            // The wave down the rows runs m + 1 times as fast in map m, and the noise sequence
            // continues from map to map, so the ten maps differ but repeat from run to run.
            for (std::uint32_t r = 0; r < kMapSize; ++r)
            {
                auto it = map.beginRow(r);
                for (std::uint32_t c = 0; c < kMapSize; ++c, ++it)
                    *it = std::sin(0.003f * static_cast<float>(r * (m + 1))) *
                              std::cos(0.002f * static_cast<float>(c)) +
                          noise(random);
            }
            // The port and the map element share this id, and MapLog selects the maps by the same
            // text. The name with "Suitability" is separate and turns up in the names of the
            // written files.
            const std::string id = "Map" + std::to_string(m);
            RegisterOutputPort(new HxOutputPort<HxRasterMap<float>>(*this, id, Transitory, &map));
            elements.push_back(new HxRasterMapElement(map, HxMapElement::MapID(id),
                                                      "Suitability " + std::to_string(m), legendFile, true,
                                                      false, ""));
        }
        // Called once, after the loop, with the elements of all ten maps.
        SetMaps(elements);
    }
    int GetVersion() const override { return 1; }
    const char* GetTypeName() const override { return "BenchMapsBlock"; }
    const char* GetLibraryName() const override { return "Bench.so"; }

    // Public because MapLog reads the cells again to fill GDAL's datasets.
    std::vector<std::unique_ptr<HxRasterMap<float>>> maps;
};

/// A block with text output: one header column of `kValues` rows and as many values.
class TextBlock : public HxElementaryModelBlock
{
public:
    // Adds one header row per value, so the two lists stay equally long. Seed 2 and row 3 give
    // "cell 3" and 2001 + 0.75 = 2001.75. The values do not change between write moments.
    explicit TextBlock(const std::string& id, int seed) : HxElementaryModelBlock(id, Yearly)
    {
        for (int i = 0; i < kValues; ++i)
        {
            headers.push_back({"cell " + std::to_string(i)});
            values.push_back(seed * 1000.5 + i * 0.25);
        }
    }
    int GetVersion() const override { return 1; }
    const char* GetTypeName() const override { return "BenchTextBlock"; }
    const char* GetLibraryName() const override { return "Bench.so"; }
    bool HasTextOutput() const override { return true; }
    std::vector<std::string> GetTextOutputHeaderNames() const override { return {"Cell"}; }
    std::vector<std::vector<std::string>> GetTextOutputHeaders() const override { return headers; }
    std::vector<double> GetTextOutputData() const override { return values; }

    std::vector<std::vector<std::string>> headers;
    std::vector<double> values;
};

/// Answers the workbook's file prompt with one name and every box with OK.
class SavePrompt : public LandweaveLib::UI::HxMessageBoxHandler
{
public:
    // No box is expected, so its text goes to stderr, and the answer OK lets the run carry on.
    int ShowMessageBox(const std::string& text, const std::string&, unsigned) override
    {
        std::fprintf(stderr, "unexpected box: %s\n", text.c_str());
        return LandweaveLib::UI::IDOK;
    }
    bool BrowseForFolder(const std::string&, std::string&) override { return false; }
    bool PromptForFile(const LandweaveLib::UI::HxFilePrompt&, std::string& fileName, int&) override
    {
        fileName = file;
        return true;
    }
    bool PromptForColour(std::uint32_t&) override { return false; }
    bool IsInteractive() const override { return true; }

    // Empty until Workbook fills it, which must happen before the first run starts writing.
    std::string file;
};

// Measures the host first and GDAL second, both from the maps of one block. When the legend, the
// connection or a driver fails, it prints a message and returns without figures.
void MapLog(const fs::path& folder)
{
    const fs::path legends = folder / "Legends";
    fs::create_directories(legends);
    HxMapLegend legend;
    legend.CreateLegend({"low", "middle", "high"}, {0x000000C8u, 0x0000A000u, 0x00F00000u});
    // The file has to exist before the block is built, since its map elements refer to it by path.
    if (!legend.Write((legends / "suitability.txt").string().c_str()))
    {
        std::printf("cannot write the legend into %s: no map log measured\n", legends.string().c_str());
        return;
    }
    // The controller stays in scope to the end of the function, because the block's maps are read
    // again after the visitor has disconnected.
    HxModelController controller;
    auto* block = new FloatMapsBlock((legends / "suitability.txt").string());
    controller.AddModelBlock(*block);

    HxXvcLogMapVisitor visitor;
    // The key must equal the id that FloatMapsBlock passes to its base class, and the map ids must
    // equal those it registers. The single moment must equal the one emitted below.
    HxXvcLogMapVisitor::Settings settings;
    for (int m = 0; m < kMaps; ++m)
        settings.maps["Land_use_model"].insert(HxMapElement::MapID("Map" + std::to_string(m)));
    settings.logFile = (folder / "log" / "maps.log").string();
    settings.simulationName = "run1";
    settings.timeFormat = 0;
    settings.moments = {Year(2010)};
    // The only moment is also the last one and is emitted once per run, so the log has to stay on
    // after the first run for the other six to write anything.
    settings.turnOffAfterLastMoment = false;
    // Folder and settings are in place before the visitor connects to the controller.
    visitor.SetLegendsFolder(legends.string());
    visitor.SetSettings(settings);
    if (!visitor.Connect(controller))
    {
        std::printf("the map log does not connect\n");
        return;
    }
    // The emitted step is the whole timed work. Only the folder with the maps is removed before
    // each run; the log file beside it stays from run to run.
    const Figures ours = Measure([&] { fs::remove_all(folder / "log" / "Land_use_model"); },
                                 [&] { controller.m_StepDone.emit(Year(2010), HxModelController::EStep); });
    visitor.Disconnect();
    // The path is made of the block id, the simulation name, and the map name with the year of the
    // moment. The files of the last run are still there because the clearing comes before a run,
    // not after it. Without this check a pass that wrote nothing would look like a fast one.
    const fs::path written = folder / "log" / "Land_use_model" / "run1" / "Suitability 0_2010.rst";
    if (!fs::exists(written))
        std::printf("the map log wrote no map\n");

    GDALAllRegister();
    GDALDriver* mem = GetGDALDriverManager()->GetDriverByName("MEM");
    GDALDriver* idrisi = GetGDALDriverManager()->GetDriverByName("RST");
    if (mem == nullptr || idrisi == nullptr)
    {
        std::printf("GDAL has no memory or IDRISI driver\n");
        return;
    }
    std::vector<GDALDataset*> sources;
    for (int m = 0; m < kMaps; ++m)
    {
        GDALDataset* source = mem->Create("", kMapSize, kMapSize, 1, GDT_Float32, nullptr);
        // The origin is the top left corner at y = 2000 x 100 = 200,000, and the negative row step
        // brings the lower edge of the last row to 0.
        double transform[6] = {0.0, 100.0, 0.0, kMapSize * 100.0, 0.0, -100.0};
        source->SetGeoTransform(transform);
        std::vector<float> row(kMapSize);
        for (std::uint32_t r = 0; r < kMapSize; ++r)
        {
            // The cells are copied row by row through the map's iterator into a plain buffer that
            // RasterIO can take. This happens before the clock starts, so the peer also begins
            // with its maps in memory.
            auto it = block->maps[static_cast<std::size_t>(m)]->beginRow(r);
            for (std::uint32_t c = 0; c < kMapSize; ++c, ++it)
                row[c] = *it;
            if (source->GetRasterBand(1)->RasterIO(GF_Write, 0, static_cast<int>(r), kMapSize, 1, row.data(),
                                                   kMapSize, 1, GDT_Float32, 0, 0) != CE_None)
                std::printf("cannot fill a memory dataset\n");
        }
        sources.push_back(source);
    }
    const fs::path peerFolder = folder / "gdal";
    // Starts every run from an empty folder, so GDAL creates its files anew each time.
    const Figures peer = Measure(
        [&]
        {
            fs::remove_all(peerFolder);
            fs::create_directories(peerFolder);
        },
        [&]
        {
            for (int m = 0; m < kMaps; ++m)
            {
                const std::string file =
                    (peerFolder / ("Suitability " + std::to_string(m) + "_2010.rst")).string();
                GDALDataset* copy = idrisi->CreateCopy(file.c_str(), sources[static_cast<std::size_t>(m)],
                                                       FALSE, nullptr, nullptr, nullptr);
                if (copy == nullptr)
                    std::printf("GDAL cannot write %s\n", file.c_str());
                // Closing belongs to the timed work, because GDAL may hold back data until the
                // dataset is closed.
                GDALClose(copy);
            }
        });
    // The source datasets serve all seven runs and are closed only after the last.
    for (GDALDataset* source : sources)
        GDALClose(source);
    // The sizes of the first map on each side show whether the two wrote comparable files.
    std::printf("map file sizes: ours %llu bytes, GDAL %llu bytes\n",
                static_cast<unsigned long long>(fs::file_size(written)),
                static_cast<unsigned long long>(fs::file_size(peerFolder / "Suitability 0_2010.rst")));
    Print("map log pass, 10 float maps of 2000 x 2000 as .rst", ours, peer, 1.2);
}

void Workbook(const fs::path& folder)
{
    HxLandweaveProject project;
    // The peer reads header texts and values through these pointers, so the project must outlive
    // the measurement.
    std::vector<TextBlock*> blocks;
    HxLogTextOutputBase::HxSettings settings;
    for (int b = 0; b < kBlocks; ++b)
    {
        const std::string id = "Block_" + std::to_string(b);
        blocks.push_back(new TextBlock(id, b));
        project.GetModelController().AddModelBlock(*blocks.back());
        // Pairs the block id with its sheet name; the peer takes the second part so that both
        // workbooks name their sheets alike.
        settings.m_ModelBlocks.emplace_back(id, "Sheet " + std::to_string(b));
    }
    // The moments are 100 successive days, from 1 January to 9 April 2000. The blocks are yearly,
    // but the steps are emitted by hand.
    for (int m = 0; m < kMoments; ++m)
        settings.m_LogMoments.push_back(Year(2000) + boost::gregorian::days(m));

    SavePrompt prompt;
    // The earlier handler is kept because the prompt is a local object and must not stay installed
    // after this function.
    LandweaveLib::UI::HxMessageBoxHandler* previous = LandweaveLib::UI::SetMessageBoxHandler(&prompt);
    prompt.file = (folder / "ours.xlsx").string();
    HxLinkToExcel writer(project);
    writer.SetSettings(settings);
    HxModelController& controller = project.GetModelController();
    // One run is a full cycle of start, 100 steps and stop, with the same writer and settings
    // every time.
    auto ours = [&]
    {
        if (!writer.StartWriting(controller, controller.m_StepDone))
            std::printf("the workbook output does not start\n");
        for (const ptime& moment : settings.m_LogMoments)
            controller.m_StepDone.emit(moment, HxModelController::EStep);
        // Stopping stays inside the clock, as closing the workbook does for the peer.
        writer.StopWriting(true);
    };

    const std::string peerFile = (folder / "peer.xlsx").string();
    auto peer = [&]
    {
        lxw_workbook* book = workbook_new(peerFile.c_str());
        lxw_worksheet* info = workbook_add_worksheet(book, "Information");
        // One time text serves both the started and the stopped line.
        const std::string now =
            boost::posix_time::to_simple_string(boost::posix_time::second_clock::local_time());
        worksheet_write_string(info, 0, 0, "Landweave 'write to Excel' output file", nullptr);
        worksheet_write_string(info, 1, 0, "Simulation file name", nullptr);
        worksheet_write_string(info, 1, 1, "-", nullptr);
        worksheet_write_string(info, 2, 0, "Excel writing started on", nullptr);
        worksheet_write_string(info, 2, 1, now.c_str(), nullptr);
        worksheet_write_string(info, 3, 0, "Excel writing stopped on", nullptr);
        worksheet_write_string(info, 3, 1, now.c_str(), nullptr);
        std::vector<lxw_worksheet*> sheets;
        for (int b = 0; b < kBlocks; ++b)
        {
            lxw_worksheet* sheet = workbook_add_worksheet(
                book, settings.m_ModelBlocks[static_cast<std::size_t>(b)].second.c_str());
            // Row 0 holds the titles and column 0 the row headers, so value i goes to row i + 1
            // and moment m to column m + 1. Block 3, moment 5, value 10 lands on row 11, column 6
            // of the fourth block sheet with the number 3001.5 + 2.5 = 3004.
            worksheet_write_string(sheet, 0, 0, "Cell", nullptr);
            for (int i = 0; i < kValues; ++i)
                worksheet_write_string(
                    sheet, static_cast<lxw_row_t>(i + 1), 0,
                    blocks[static_cast<std::size_t>(b)]->headers[static_cast<std::size_t>(i)][0].c_str(),
                    nullptr);
            sheets.push_back(sheet);
        }
        for (int m = 0; m < kMoments; ++m)
        {
            const std::string text =
                boost::posix_time::to_simple_string(settings.m_LogMoments[static_cast<std::size_t>(m)]);
            for (int b = 0; b < kBlocks; ++b)
            {
                // Fetched again for every moment, although the values stay the same, so that the
                // peer also pays for the copy of the vector. In total it writes 100 x 20 x 1,000 =
                // 2,000,000 numbers.
                const std::vector<double> values =
                    blocks[static_cast<std::size_t>(b)]->GetTextOutputData();
                const lxw_col_t column = static_cast<lxw_col_t>(m + 1);
                worksheet_write_string(sheets[static_cast<std::size_t>(b)], 0, column, text.c_str(),
                                       nullptr);
                for (int i = 0; i < kValues; ++i)
                    worksheet_write_number(sheets[static_cast<std::size_t>(b)],
                                           static_cast<lxw_row_t>(i + 1), column,
                                           values[static_cast<std::size_t>(i)], nullptr);
            }
        }
        // libxlsxwriter assembles the file and frees the workbook here, so much of its work falls
        // in this call and the sheet pointers are invalid afterwards.
        if (workbook_close(book) != LXW_NO_ERROR)
            std::printf("libxlsxwriter cannot save\n");
    };
    // Each side's old file is removed before its run, outside the clock. The files of the last run
    // remain for the sizes printed below.
    const PairedFigures figures = MeasurePaired([&] { fs::remove(prompt.file); }, ours,
                                                [&] { fs::remove(peerFile); }, peer);
    // Put back as soon as the last run is over, before the prompt goes out of scope.
    LandweaveLib::UI::SetMessageBoxHandler(previous);
    std::printf("workbook sizes: ours %llu bytes, libxlsxwriter %llu bytes\n",
                static_cast<unsigned long long>(fs::file_size(prompt.file)),
                static_cast<unsigned long long>(fs::file_size(peerFile)));
    Print("workbook, 100 moments x 20 blocks x 1,000 values, saved", figures.ours, figures.peer, 1.2);
    std::printf("  ratio of each run, ours then the peer: min %.2f  median %.2f  max %.2f\n", figures.ratio.min,
                figures.ratio.median, figures.ratio.max);
}
} // namespace

// Starts the services both parts depend on and stops them in reverse order. Without a second
// argument both parts run; a name other than the two known ones runs neither and still returns 0.
static int Benchmark(int argc, char** argv)
{
    const fs::path folder =
        argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / fs::unique_path("output-writers-%%%%%%%%");
    fs::create_directories(folder);
    LandweaveLib::MapData::HxSupportedDrivers::Init();
    if (!LandweaveLib::IO::HxXmlFile::Initialize())
    {
        std::fputs("cannot start the XML platform\n", stderr);
        return 1;
    }
    const std::string part = argc > 2 ? argv[2] : std::string();
    if (part.empty() || part == "maplog")
        MapLog(folder);
    if (part.empty() || part == "workbook")
        Workbook(folder);
    LandweaveLib::IO::HxXmlFile::Shutdown();
    LandweaveLib::MapData::HxSupportedDrivers::Destroy();
    // Only the folder made here under the temporary directory is deleted; a folder named on the
    // command line keeps its files for inspection.
    if (argc <= 1)
        fs::remove_all(folder);
    return 0;
}

int main(int argc, char** argv)
{
    return RunBenchmark("bench_output_writers", [&] { return Benchmark(argc, argv); });
}
