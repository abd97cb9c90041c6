// Command files and the file explorer's listing, each next to a peer measured in the same run:
// - a command file of 200,000 pen-tool commands over a 2000 × 2000 grid loaded into a stored group,
//   next to a bare parse of the same file with the XML file class and a walk over its elements
//   that reads and converts the same attributes (goal <= 1.5);
// - the file explorer listing "asc" and "rst" files in a tree of 100,000 files, next to
//   `find <folder> -iname '*.asc' -o -iname '*.rst'` (goal <= 1.5).
//
//   bench_command_file [commands] [files]      defaults 200000 and 100000

#include "LandweaveMFCUISDK/LayerViewer/HxCommandHistory.h"
#include "LandweaveMFCUISDK/LayerViewer/HxGridLayer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxToolsPanelModels.h"

#include "LandweaveLib/HxFormatString.h"
#include "LandweaveLib/HxLocalString.h"
#include "LandweaveLib/HxMapLegend.h"
#include "LandweaveLib/HxXMLString.h"
#include "LandweaveLib/HxXmlFile.h"

#include "bench_timing.h"

#include <boost/intrusive_ptr.hpp>
#include <boost/lexical_cast.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/util/XMLString.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

using LandweaveMFCUISDK::LayerViewer::HxCommandHistory;
using LandweaveMFCUISDK::LayerViewer::HxToolsFileExplorerModel;

namespace
{
// Writes a pen-tool command file and a tree of empty files into a temporary folder, then times the
// library against a peer on each. main builds one in-memory grid layer with ten legend classes,
// loads the file into a fresh history for each run, and compares that with a plain XML walk. The
// listing part times ListFiles against a find command started through the shell. The XML platform
// must be started before either parse, and the folder with all its content is removed at the end.
constexpr int kRepeats = 3;
constexpr int kSide = 2000;

class BenchGrid : public HxGridData
{
public:
    // The side is widened to size_t before the multiplication. Cells lie row by row, so row 3,
    // column 5 is at 3 * 2000 + 5 = 6005.
    BenchGrid() : m_Cells(static_cast<std::size_t>(kSide) * kSide, 0.0)
    {
        converter.SetXllYllCellSizeNRows(0.0, 0.0, 1.0, kSide);
    }
    double GetValue(int row, int col) const override
    {
        return m_Cells[static_cast<std::size_t>(row) * kSide + col];
    }
    double GetValue(const HxRowCol& cell) const override { return GetValue(cell.row, cell.col); }
    void SetValue(const HxRowCol& cell, double value) override
    {
        m_Cells[static_cast<std::size_t>(cell.row) * kSide + cell.col] = value;
    }
    int NRows() const override { return kSide; }
    int NCols() const override { return kSide; }
    bool HasNoDataValue() const override { return false; }
    double GetNoDataValue() const override { return 0.0; }
    void SetUpdateFlag(bool) override {}
    void Update() override {}

private:
    std::vector<double> m_Cells;
};

// Hands out a grid it does not own: ReleaseData does nothing and Read passes on the stored
// pointer, so the grid must outlive the source. In main the grid is declared before the layer and
// is therefore destroyed after it.
class BenchSource : public HxGridDataSource
{
public:
    explicit BenchSource(HxGridData* grid) : m_Grid(grid) {}
    void ReleaseData() override {}
    bool Read(HxGridData*& data, int) override
    {
        data = m_Grid;
        return true;
    }

private:
    HxGridData* m_Grid;
};

void WriteCommandFile(const std::string& path, int commands)
{
    // The fixed seed repeats the same commands from run to run. Rows and columns stay within 0 to
    // 1999 and categories within 0 to 9, the ten legend classes main creates.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> cell(0, kSide - 1);
    std::uniform_int_distribution<int> category(0, 9);
    std::uniform_real_distribution<double> value(-1e6, 1e6);
    std::ofstream out(path, std::ios::binary);
    out << "<?xml version=\"1.0\"?>\n<commands>\n";
    for (int i = 0; i < commands; ++i)
        out << "<command class=\"gridcommand\" type=\"pentool\"><rowCol row=\"" << cell(random) << "\" col=\""
            << cell(random) << "\"/><oldValue value=\"" << FormatStringC("%.17g", value(random))
            << "\"/><newCategory value=\"" << category(random) << "\"/></command>\n";
    out << "</commands>\n";
}

std::string Attribute(const xercesc::DOMElement* element, const XMLCh* name)
{
    return HxLocalString(element->getAttribute(name)).GetLocalFormAsStlString();
}

// The same file parsed, its command elements walked and their attributes converted.
double BareParse(const std::string& path)
{
    LandweaveLib::IO::HxXmlFile file;
    std::string error;
    if (!file.OpenFile(LandweaveLib::File::HxFileName(path), &error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(1);
    }
    const LandweaveLib::XML::HxXMLString row("row"), col("col"), value("value");
    // The sum is returned so that the converted values have a use and the conversions stay part of
    // the measured work.
    double sum = 0.0;
    for (const xercesc::DOMElement* command = file.GetRoot()->getFirstElementChild(); command != nullptr;
         command = command->getNextElementSibling())
    {
        // The walk relies on the child order that WriteCommandFile writes: rowCol, oldValue,
        // newCategory. The siblings are not tested for null.
        const xercesc::DOMElement* rowCol = command->getFirstElementChild();
        const xercesc::DOMElement* oldValue = rowCol->getNextElementSibling();
        const xercesc::DOMElement* category = oldValue->getNextElementSibling();
        sum += boost::lexical_cast<std::int32_t>(Attribute(rowCol, row.GetUnicodeForm())) +
               boost::lexical_cast<std::int32_t>(Attribute(rowCol, col.GetUnicodeForm())) +
               boost::lexical_cast<double>(Attribute(oldValue, value.GetUnicodeForm())) +
               boost::lexical_cast<std::int32_t>(Attribute(category, value.GetUnicodeForm()));
    }
    return sum;
}

void MakeTree(const std::filesystem::path& root, int files)
{
    // Three of the five extensions match the find peer, which ignores case, so 100000 files give
    // it 60000 hits.
    const char* extensions[] = {".asc", ".rst", ".txt", ".ASC", ".dbf"};
    const int perFolder = 1000;
    for (int i = 0; i < files; ++i)
    {
        const std::filesystem::path folder =
            root / ("d" + std::to_string(i / perFolder)) / ("s" + std::to_string(i % 7));
        // The first seven indexes of a thousand have seven different remainders by 7, so every
        // subfolder exists before a later file needs it: 1000 makes d1/s6, 1001 makes d1/s0, and
        // so on to 1006 with d1/s5.
        if (i % perFolder < 7)
            std::filesystem::create_directories(folder);
        std::ofstream(folder / ("f" + std::to_string(i) + extensions[i % 5]));
    }
}
} // namespace

int main(int argc, char** argv)
{
    const int commands = argc > 1 ? std::atoi(argv[1]) : 200000;
    const int files = argc > 2 ? std::atoi(argv[2]) : 100000;
    if (!LandweaveLib::IO::HxXmlFile::Initialize())
    {
        std::fputs("cannot start the XML platform\n", stderr);
        return 1;
    }
    // The process id keeps the folders of two benchmarks running at once apart.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("bench_command_file_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "commands.xml").string();
    WriteCommandFile(path, commands);

    BenchGrid grid;
    // The false takes over the reference the new object starts with instead of adding another.
    boost::intrusive_ptr<HxGridLayer> layer(new HxGridLayer, false);
    layer->SetGridDataSource(std::make_unique<BenchSource>(&grid));
    std::vector<std::string> names;
    std::vector<uint32_t> colours;
    for (int i = 0; i < 10; ++i)
    {
        names.push_back(std::to_string(i));
        colours.push_back(static_cast<uint32_t>(i * 20));
    }
    layer->GetLegend().CreateLegend(names, colours);
    layer->ApplySettings();

    std::unique_ptr<HxCommandHistory> history;
    // Assigning the new history also destroys the previous run's commands, which keeps that cost
    // in the untimed prepare step.
    const double load = BestSeconds(
        kRepeats, [&] { history = std::make_unique<HxCommandHistory>(); },
        [&]
        {
            // A failed load ends the test before front() is reached. A wrong command count also
            // stops the program, so no time is printed for a partial load.
            if (!history->LoadCommandGroup(layer.get(), path) ||
                history->GetCommandGroups().front().GetCommands().size() != static_cast<std::size_t>(commands))
                std::exit(1);
        });
    history.reset();
    // Writing through a volatile keeps the parsed sum observable, so the compiler cannot drop it.
    volatile double sink = 0.0;
    const double bare = BestSeconds(kRepeats, [&] { sink = sink + BareParse(path); });
    PrintRatio("command file of pen-tool commands loaded", load, bare, 1.5);

    const std::filesystem::path tree = folder / "tree";
    MakeTree(tree, files);
    std::size_t listed = 0;
    const double list =
        BestSeconds(kRepeats,
                    [&] {
                        listed = HxToolsFileExplorerModel::ListFiles(tree.string(), {"asc", "rst"}).size();
                    });
    // The peer's time includes starting a shell and find; its listing goes to /dev/null so that no
    // terminal output is timed.
    const std::string find = "find '" + tree.string() + "' -iname '*.asc' -o -iname '*.rst' > /dev/null";
    const double found = BestSeconds(kRepeats, [&] { (void)std::system(find.c_str()); });
    std::printf("(%zu files listed of %d)\n", listed, files);
    PrintRatio("file explorer listing asc and rst", list, found, 1.5);
    std::filesystem::remove_all(folder);
    return 0;
}
