// The grid layer over a 4000 × 4000 grid of 10 classes, next to its peers in the same run:
// - drawn into 1600 × 1200 pixels, next to the raster-map layer over the same values (goal <= 1.5);
// - drawn at one cell a pixel into 4000 × 4000 pixels, next to GDAL's colour relief of the same grid
//   with the same 10 colours as exact entries into a MEM dataset (goal <= 1.5);
// - flood-filled from its centre, next to a plain iterative fill of a std::vector<double> with the
//   same neighbour order (goal <= 3) and next to ImageMagick filling the same image from its centre
//   ("convert" with -draw "color x,y floodfill" on raw grey input, less the same command without
//   the fill; goal <= 1). ImageMagick is a bench package (scripts/bench-peers); without it that
//   figure is left out.
//
//   bench_grid_layer [side]      default 4000

#include "LandweaveMFCUISDK/LayerViewer/HxDrawingSurface.h"
#include "LandweaveMFCUISDK/LayerViewer/HxGridLayer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxGridLayerCommands.h"
#include "LandweaveMFCUISDK/LayerViewer/HxRasterMapLayer.h"

#include "LandweaveLib/HxCoordConv.h"
#include "LandweaveLib/HxMapLegend.h"
#include "LandweaveLib/HxRasterMap.h"

#include "bench_timing.h"

#include <boost/intrusive_ptr.hpp>
#include <gdal_priv.h>
#include <gdal_utils.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using LandweaveLib::MapData::EInMemory;
using LandweaveLib::MapData::HxExtentInfo;
using LandweaveLib::MapData::HxRasterMap;
using LandweaveMFCUISDK::LayerViewer::HxGridLayerFloodFillCommand;

namespace
{
// Used by the `BestSeconds` calls and by the ImageMagick loop alike, so both sides of a ratio get
// the same number of tries.
constexpr int kRepeats = 3;

// Side neighbours never share a class: a step of one in `r` or `c` flips the lowest bit of `r ^
// c`, and the remainder by 10 keeps odd and even apart. Cell (5, 3) gives 5 ^ 3 = 6 and cell (5,
// 4) gives 1. The drawing tests therefore meet no runs of equal cells along a row.
double CellValue(int r, int c)
{
    return static_cast<double>((r ^ c) % 10);
}

// Packs red in the lowest byte, then green, then a fixed blue of 0x40. Class 3 gives red 75 and
// green 180, so 0x40B44B. The classes 0 to 9 keep both products within a byte (9 gives 225 and
// 30); an index above 10 would spill into the next byte.
uint32_t ClassColour(int i)
{
    return static_cast<uint32_t>(i * 25) | (static_cast<uint32_t>(255 - i * 25) << 8) | 0x400000u;
}

// A grid whose cells are read and written atomically, as the drawing worker and the window thread
// share them; cell signals are held back while the update flag is off, and `Update` says that much
// changed.
class BenchGrid : public HxGridData
{
public:
    // The cells get their final number here, because a vector of atomics can't grow: its elements
    // can be neither copied nor moved.
    explicit BenchGrid(int side) : m_Side(side), m_Cells(static_cast<std::size_t>(side) * side)
    {
        // Puts the lower left corner at (0, 0) with cells of size 1, so the grid covers 0 to
        // `side` both ways. The views and the raster map's extent in `main` use the same square.
        converter.SetXllYllCellSizeNRows(0.0, 0.0, 1.0, side);
    }
    double GetValue(int row, int col) const override
    {
        // Cells lie row by row: with a side of 4000, cell (2, 5) is element 8005. Relaxed order is
        // enough because a reader needs only a whole value of this one cell, not an order between
        // cells. The index isn't checked, so the caller must stay inside the grid.
        return m_Cells[static_cast<std::size_t>(row) * m_Side + col].load(std::memory_order_relaxed);
    }
    double GetValue(const HxRowCol& cell) const override { return GetValue(cell.row, cell.col); }
    void SetValue(const HxRowCol& cell, double value) override
    {
        // The value is stored before the signal goes out, so a listener that reads the cell back
        // gets the new one.
        m_Cells[static_cast<std::size_t>(cell.row) * m_Side + cell.col].store(value,
                                                                              std::memory_order_relaxed);
        if (m_Update)
            cellChanged.emit(this, cell);
    }
    int NRows() const override { return m_Side; }
    int NCols() const override { return m_Side; }
    // Without a no-data value the 0.0 below marks nothing, and class 0 is drawn and filled as an
    // ordinary class.
    bool HasNoDataValue() const override { return false; }
    double GetNoDataValue() const override { return 0.0; }
    // Switching the flag back on emits nothing for the writes made meanwhile; whoever held the
    // signals back calls `Update` if listeners must know.
    void SetUpdateFlag(bool update) override { m_Update = update; }
    void Update() override { dataChanged.emit(); }

private:
    int m_Side;
    std::vector<std::atomic<double>> m_Cells;
    bool m_Update = true;
};

// Lends the layer a grid it doesn't own. The layer owns this source, but the grid belongs to
// `main`, which is why `ReleaseData` has nothing to free and why the grid must outlive the layer.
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

// Entry i stands for class value i, matching the range of `CellValue`. Both layers get their
// legend from here, so they draw the same classes in the same colours.
void MakeLegend(HxMapLegend& legend)
{
    std::vector<std::string> names;
    std::vector<uint32_t> colours;
    for (int i = 0; i < 10; ++i)
    {
        names.push_back(std::to_string(i));
        colours.push_back(ClassColour(i));
    }
    legend.CreateLegend(names, colours);
}

// The same fill without the layer: a stack of cells over a plain vector, neighbours left, right,
// up, down, each cell written as it is pushed.
void PlainFill(std::vector<double>& cells, int side, int seedRow, int seedCol, double value)
{
    // `value` must differ from `old`: a written cell is told from an unvisited one only by no
    // longer being equal to `old`. With equal values, cells would be pushed again without end. The
    // caller fills 0.0 with 1.0.
    const double old = cells[static_cast<std::size_t>(seedRow) * side + seedCol];
    std::vector<std::pair<int, int>> stack;
    stack.reserve(cells.size() / 10);
    cells[static_cast<std::size_t>(seedRow) * side + seedCol] = value;
    stack.emplace_back(seedRow, seedCol);
    const auto visit = [&](int r, int c)
    {
        double& cell = cells[static_cast<std::size_t>(r) * side + c];
        // Exact comparison is right here, as the cells hold copies of the same constants. Writing
        // before pushing means a cell enters the stack at most once, even when several neighbours
        // reach it.
        if (cell == old)
        {
            cell = value;
            stack.emplace_back(r, c);
        }
    };
    while (!stack.empty())
    {
        // A copy, not a reference: the element is gone after `pop_back`, and `visit` may push over
        // it.
        const auto [r, c] = stack.back();
        stack.pop_back();
        // The border tests come before the index is formed. Column -1 of row 5 would otherwise be
        // the last cell of row 4, and the fill would leak round the edge.
        if (c - 1 >= 0)
            visit(r, c - 1);
        if (c + 1 < side)
            visit(r, c + 1);
        if (r - 1 >= 0)
            visit(r - 1, c);
        if (r + 1 < side)
            visit(r + 1, c);
    }
}

// Wall time of the whole command, with the start of the shell and the program in it. A failure
// gives -1.0, which is below any real time and so survives the `std::min` in the caller.
double SecondsOf(const std::string& command)
{
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return status == 0 ? elapsed.count() : -1.0;
}

} // namespace

int main(int argc, char** argv)
{
    const int side = argc > 1 ? std::atoi(argv[1]) : 4000;
    std::printf("%d x %d grid of 10 classes, best of %d\n", side, side, kRepeats);

    // Declared before the layer, and so destroyed after it, since the layer reaches the grid
    // through a plain pointer.
    BenchGrid grid(side);
    // Filled before the layer is attached: the update flag is on, so each of these writes emits
    // `cellChanged`.
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c)
            grid.SetValue(HxRowCol(r, c), CellValue(r, c));
    // `false` takes the pointer over without adding a reference, so the new layer's own first
    // reference is the one released at the end.
    boost::intrusive_ptr<HxGridLayer> layer(new HxGridLayer, false);
    layer->SetGridDataSource(std::make_unique<BenchSource>(&grid));
    MakeLegend(layer->GetLegend());
    layer->SetSetting("editable", "true");
    layer->ApplySettings();

    // 1600 × 1200 next to the raster-map layer.
    {
        const HxExtentInfo extent(0.0, 0.0, static_cast<double>(side), static_cast<double>(side), 1.0);
        HxRasterMap<double> map(side, side, extent, 0.0, EInMemory);
        auto it = map.begin();
        for (int r = 0; r < side; ++r)
        {
            for (int c = 0; c < side; ++c, ++it)
                *it = CellValue(r, c);
            // The iterator is moved to the next row only while there is one; after the last row
            // it's left alone.
            if (r + 1 < side)
                it.NextRow();
        }
        HxRasterMapLayer raster(static_cast<const HxMap*>(&map));
        MakeLegend(raster.GetLegend());
        raster.GetLegend().HasChanged();
        HxPixel2WorldCoorConv view;
        // The whole grid goes into the window, so at the default side 16 million cells meet 1.92
        // million pixels and many cells share a pixel.
        view.SetPixel2WorldConv(HxPixelRect{0, 0, 1600, 1200}, HxWorldRect(0, side, side, 0));
        HxDrawingSurface ours(1600, 1200);
        HxDrawingSurface theirs(1600, 1200);
        const double gridSeconds = BestSeconds(kRepeats, [&] { layer->Draw(ours, view); });
        const double rasterSeconds = BestSeconds(kRepeats, [&] { raster.Draw(theirs, view); });
        PrintRatio("draw 1600 x 1200 / raster-map layer", gridSeconds, rasterSeconds, 1.5);
    }

    // One cell a pixel next to GDAL's colour relief.
    {
        GDALAllRegister();
        GDALDriver* mem = GetGDALDriverManager()->GetDriverByName("MEM");
        GDALDataset* source = mem->Create("", side, side, 1, GDT_Float64, nullptr);
        std::vector<double> row(static_cast<std::size_t>(side));
        // Written a row at a time through one buffer of `side` doubles, which avoids a second full
        // copy of the grid.
        for (int r = 0; r < side; ++r)
        {
            for (int c = 0; c < side; ++c)
                row[static_cast<std::size_t>(c)] = CellValue(r, c);
            if (source->GetRasterBand(1)->RasterIO(GF_Write, 0, r, side, 1, row.data(), side, 1, GDT_Float64,
                                                   0, 0) != CE_None)
                return 1;
        }
        const std::string colours =
            (std::filesystem::temp_directory_path() / "bench_grid_layer_colours.txt").string();
        {
            // The inner block closes the stream, so the colours are on disk before GDAL reads the
            // file by name.
            std::ofstream file(colours);
            for (int i = 0; i < 10; ++i)
            {
                const uint32_t colour = ClassColour(i);
                // One line per class with value, red, green and blue, unpacked from the lowest
                // byte up: class 3 becomes "3 75 180 64".
                file << i << " " << (colour & 0xFF) << " " << ((colour >> 8) & 0xFF) << " "
                     << ((colour >> 16) & 0xFF) << "\n";
            }
        }
        // GDAL expects a list ended by a null pointer and takes plain `char*`, hence the casts.
        // With exact entries a value gets only its own colour and nothing is interpolated between
        // classes.
        char* arguments[] = {const_cast<char*>("-of"), const_cast<char*>("MEM"),
                             const_cast<char*>("-exact_color_entry"), nullptr};
        GDALDEMProcessingOptions* options = GDALDEMProcessingOptionsNew(arguments, nullptr);
        const double gdalSeconds = BestSeconds(kRepeats,
                                               [&]
                                               {
                                                   GDALDatasetH relief =
                                                       GDALDEMProcessing("", source, "color-relief",
                                                                         colours.c_str(), options, nullptr);
                                                   // Each repeat makes a new MEM dataset, and closing
                                                   // it here keeps the results from piling up.
                                                   GDALClose(relief);
                                               });
        GDALDEMProcessingOptionsFree(options);
        GDALClose(source);
        std::filesystem::remove(colours);

        HxPixel2WorldCoorConv view;
        view.SetPixel2WorldConv(HxPixelRect{0, 0, side, side}, HxWorldRect(0, side, side, 0));
        HxDrawingSurface surface(side, side);
        const double gridSeconds = BestSeconds(kRepeats, [&] { layer->Draw(surface, view); });
        PrintRatio("draw one cell a pixel / GDAL colour relief", gridSeconds, gdalSeconds, 1.5);
    }

    // Flood fill of the whole grid from its centre.
    {
        const auto reset = [&]
        {
            // With the flag off, resetting 16 million cells doesn't send as many signals to the
            // layer.
            grid.SetUpdateFlag(false);
            for (int r = 0; r < side; ++r)
                for (int c = 0; c < side; ++c)
                    grid.SetValue(HxRowCol(r, c), 0.0);
            grid.SetUpdateFlag(true);
        };
        // Entry 1 is the class to paint, and the check after the timing expects 1.0 in the cells.
        layer->GetLegend().SetSelectedIndex(1);
        std::unique_ptr<HxGridLayerFloodFillCommand> fill;
        const double ourSeconds = BestSeconds(
            kRepeats,
            [&]
            {
                // A filled grid has no zeros left to fill, so each repeat needs a reset grid and a
                // new command. The old command goes first, before the cells it worked on are
                // overwritten.
                fill.reset();
                reset();
                fill =
                    std::make_unique<HxGridLayerFloodFillCommand>(layer.get(), HxRowCol(side / 2, side / 2));
            },
            [&] { fill->Do(); });
        // The seed is in the middle of a grid of one class, so a complete fill reaches both
        // opposite corners. A fill that stopped early would otherwise pass as a fast one.
        if (grid.GetValue(0, 0) != 1.0 || grid.GetValue(side - 1, side - 1) != 1.0)
        {
            std::printf("the fill missed cells\n");
            return 1;
        }
        fill.reset();
        std::vector<double> plain;
        const double plainSeconds = BestSeconds(
            kRepeats, [&] { plain.assign(static_cast<std::size_t>(side) * side, 0.0); },
            [&] { PlainFill(plain, side, side / 2, side / 2, 1.0); });
        PrintRatio("flood fill / plain vector fill", ourSeconds, plainSeconds, 3.0);

        const char* convert = "/usr/bin/convert";
        // A missing peer is no failure of the benchmark: the figure is skipped and the exit code
        // stays 0.
        if (!std::filesystem::exists(convert))
        {
            std::printf("%-44s ImageMagick not installed (scripts/bench-peers)\n",
                        "flood fill / ImageMagick");
            return 0;
        }
        const std::filesystem::path folder = std::filesystem::temp_directory_path();
        const std::string input = (folder / "bench_grid_layer_in.gray").string();
        const std::string output = (folder / "bench_grid_layer_out.gray").string();
        {
            // Raw grey has no header, just one byte a cell, which is why the command must state
            // size and depth. The block closes the file before ImageMagick opens it.
            std::ofstream file(input, std::ios::binary);
            const std::vector<char> zeros(static_cast<std::size_t>(side) * side, 0);
            file.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
        }
        const std::string size = std::to_string(side) + "x" + std::to_string(side);
        const std::string centre = std::to_string(side / 2) + "," + std::to_string(side / 2);
        const std::string base = std::string(convert) + " -size " + size + " -depth 8 gray:" + input;
        // The escaped quotes are for the shell, which has to pass the drawing instruction as one
        // argument.
        const std::string withFill =
            base + " -fill white -draw \"color " + centre + " floodfill\" gray:" + output;
        const std::string without = base + " gray:" + output;
        double bestWith = 1e300;
        double bestWithout = 1e300;
        for (int i = 0; i < kRepeats; ++i)
        {
            // The two commands take turns, so a change of load on the machine touches both. A
            // single -1.0 stays the minimum through later repeats.
            bestWith = std::min(bestWith, SecondsOf(withFill));
            bestWithout = std::min(bestWithout, SecondsOf(without));
        }
        std::filesystem::remove(input);
        std::filesystem::remove(output);
        if (bestWith < 0.0 || bestWithout < 0.0)
        {
            std::printf("%-44s ImageMagick failed\n", "flood fill / ImageMagick");
            return 0;
        }
        // Both commands start up, read and write alike, so the difference is the fill: 0.9 s with
        // it and 0.6 s without leave 0.3 s.
        PrintRatio("flood fill / ImageMagick fill alone", ourSeconds, bestWith - bestWithout, 1.0);
    }
    return 0;
}
