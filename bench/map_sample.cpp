// The map sampler on a 2000 x 2000 land-use map of eight classes and seven float layers (distance 0,
// fraction 0.3, balanced), with its maps in memory and tiled, next to a plain loop that draws the same
// cells from std::vector copies of the maps (the tables must be equal), and next to R's terra drawing
// a stratified sample of the same size per class from the same eight layers held in memory (timed
// inside R, reading excluded) when terra is installed.

#include "HxGridsift.h"

#include "LandweaveLib/HxRasterMap.h"

#include "bench_timing.h"

#include <boost/filesystem.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

using LandweaveLib::MapData::HxExtentInfo;
using LandweaveLib::MapData::HxRasterMap;
using LandweaveLib::MapData::HxRasterMapType;
using Tables = std::vector<Parcelia::HxGridsift::SampleTable>;

namespace
{

// Builds eight synthetic layers, the class map first, and stores them twice as raster maps, in
// memory and tiled. PlainSample and SamplerSample then draw one table per class from the same
// cells, and main compares the tables cell for cell before it prints time ratios. Both draws must
// walk the cells in the same random order, so a change to the order of classes, shuffles or layers
// on one side breaks the comparison. TerraSeconds stands apart: it hands the layers to R through
// files and gets back one number.
constexpr uint32_t Size = 2000;
// Counts the float layers without the class map, so the cells hold Layers + 1 = 8 vectors, and the
// R script reads layers 0 to 7.
constexpr int Layers = 7;
constexpr double Fraction = 0.3;
constexpr int Repeats = 3;

std::vector<std::vector<double>> MakeCells()
{
    // The fixed seed makes the input repeat from run to run. Each cell takes one draw for its
    // class and then one per float layer, so adding a draw shifts the values that follow.
    std::mt19937 random(11);
    std::uniform_real_distribution<double> uniform;
    std::vector<std::vector<double>> cells(Layers + 1, std::vector<double>(std::size_t(Size) * Size));
    for (uint32_t r = 0; r < Size; ++r)
        for (uint32_t c = 0; c < Size; ++c)
        {
            const std::size_t i = std::size_t(r) * Size + c;
            // Classes form blocks of 40 rows by 55 columns, and about one cell in ten is moved on
            // by three classes. Row 300, column 120 gives 7 + 2 = 9, so class 1, or 12 and class 4
            // when moved.
            cells[0][i] = double((r / 40 + c / 55 + (uniform(random) < 0.1 ? 3 : 0)) % 8);
            // Values are rounded to float and then kept as double, so the layers carry float
            // precision in every representation.
            for (int k = 1; k <= Layers; ++k)
                cells[k][i] =
                    static_cast<float>(std::sin(r * 0.01 * k) * std::cos(c * 0.013) + uniform(random));
        }
    return cells;
}

std::vector<std::unique_ptr<HxRasterMap<double>>> MakeMaps(const std::vector<std::vector<double>>& cells,
                                                           HxRasterMapType type)
{
    std::vector<std::unique_ptr<HxRasterMap<double>>> maps;
    for (const auto& layer : cells)
    {
        auto map = std::make_unique<HxRasterMap<double>>(Size, Size, HxExtentInfo(0.0, 0.0, Size, Size, 1.0),
                                                         0.0, type);
        // One NextRow follows every Size steps of the iterator, which keeps it in line with the
        // row-major index into the layer.
        auto it = map->begin();
        for (uint32_t r = 0; r < Size; ++r)
        {
            for (uint32_t c = 0; c < Size; ++c, ++it)
                *it = layer[std::size_t(r) * Size + c];
            it.NextRow();
        }
        maps.push_back(std::move(map));
    }
    return maps;
}

// The same draw written directly over vectors: classes, lattice, shuffle and balanced walks.
Tables PlainSample(const std::vector<std::vector<double>>& cells)
{
    const std::vector<double>& landUse = cells[0];
    // The set finds the distinct classes in no fixed order. Sorting them makes table k belong to
    // the k-th smallest class and fixes which shuffle each class gets.
    std::unordered_set<double> values(landUse.begin(), landUse.end());
    std::vector<double> classes(values.begin(), values.end());
    std::sort(classes.begin(), classes.end());
    std::vector<uint32_t> lattice(landUse.size());
    for (uint32_t i = 0; i < lattice.size(); ++i)
        lattice[i] = i;
    // 4,000,000 cells x 0.3 gives 1,200,000 per table, at most 600,000 of the class and 600,000 of
    // the others.
    const uint64_t target = static_cast<uint64_t>(double(landUse.size()) * Fraction);
    // One generator serves all classes, so the shuffle for a class continues the sequence where
    // the class before left it.
    Parcelia::HxSampleRandom random;
    Tables tables(classes.size());
    std::vector<uint32_t> order;
    for (std::size_t k = 0; k < classes.size(); ++k)
    {
        // Each class shuffles the ordered cell numbers afresh, not the permutation left by the
        // class before.
        order = lattice;
        Parcelia::ShuffleSample(order, random);
        std::vector<uint32_t> taken;
        uint64_t present = 0, other = 0;
        for (uint32_t cell : order)
        {
            // A class with fewer than 600,000 cells never fills its half. The other half is not
            // enlarged to make up for it, and the walk runs to the end of the order.
            if (present + other >= target)
                break;
            // A counter advances only when its half still has room, and the cell is then taken;
            // cells of a full half are passed over.
            if (landUse[cell] == classes[k] ? present < target / 2 && ++present
                                            : other < target / 2 && ++other)
                taken.push_back(cell);
        }
        // Column m holds layer m in the order of the draw, so the comparison covers the order of
        // the rows too.
        Parcelia::HxSampleTable::Columns columns(cells.size());
        for (std::size_t m = 0; m < cells.size(); ++m)
        {
            columns[m].reserve(taken.size());
            for (uint32_t cell : taken)
                columns[m].push_back(cells[m][cell]);
        }
        tables[k] = std::move(columns);
    }
    return tables;
}

// The sampler borrows the maps through plain pointers, class map first, and they must outlive the
// call. The tables are copied out of the member within the timed work.
Tables SamplerSample(const std::vector<std::unique_ptr<HxRasterMap<double>>>& maps)
{
    Parcelia::HxGridsift sampler;
    sampler.m_Fraction = Fraction;
    std::vector<const HxRasterMap<double>*> views;
    for (const auto& map : maps)
        views.push_back(map.get());
    sampler.SampleMaps(views);
    return sampler.m_Samples;
}

// terra's stratified sample of the same size per class over the eight layers in memory; the median
// seconds of its runs, or a negative value when R or terra is missing.
double TerraSeconds(const std::vector<std::vector<double>>& cells, std::size_t perClass)
{
    const boost::filesystem::path folder =
        boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("bench-sample-%%%%-%%%%");
    boost::filesystem::create_directories(folder);
    for (std::size_t k = 0; k < cells.size(); ++k)
    {
        // The stream closes at the end of each pass, so the raw doubles are on disk before R reads
        // them.
        std::ofstream file((folder / ("layer" + std::to_string(k) + ".bin")).string(), std::ios::binary);
        file.write(reinterpret_cast<const char*>(cells[k].data()),
                   std::streamsize(cells[k].size() * sizeof(double)));
    }
    const std::string script = (folder / "sample.R").string();
    // The temporary stream closes at the end of this statement, before Rscript starts.
    std::ofstream(script) << "suppressMessages(library(terra))\n"
                          << "n <- " << Size << "\n"
                          << "layers <- lapply(0:" << Layers << ", function(k) {\n"
                          << "  v <- readBin(file.path('" << folder.string()
                          << "', paste0('layer', k, '.bin')), 'double', n * n)\n"
                          << "  r <- rast(nrows = n, ncols = n, xmin = 0, xmax = n, ymin = 0, ymax = n)\n"
                          << "  values(r) <- v; r })\n"
                          << "s <- rast(layers); s <- s * 1\n"
                          << "t <- numeric(0)\n"
                          << "for (i in 1:" << Repeats << ") t <- c(t, system.time(spatSample(s, " << perClass
                          << ", method = 'stratified', values = TRUE))[['elapsed']])\n"
                          << "cat(median(t), '\\n')\n";
    const std::string output = (folder / "out.txt").string();
    const int status = std::system(("Rscript '" + script + "' > '" + output + "' 2>/dev/null").c_str());
    // Stays negative when the command fails, which main reports as terra not being available.
    double seconds = -1;
    if (status == 0)
    {
        std::ifstream in(output);
        in >> seconds;
    }
    boost::filesystem::remove_all(folder);
    return seconds;
}

} // namespace

int main()
{
    const auto cells = MakeCells();
    const auto inMemory = MakeMaps(cells, LandweaveLib::MapData::EInMemory);
    const auto tiled = MakeMaps(cells, LandweaveLib::MapData::ETiled);

    Tables plain, memory, tiles;
    const double plainSeconds = BestSeconds(Repeats, [&] { plain = PlainSample(cells); });
    const double memorySeconds = BestSeconds(Repeats, [&] { memory = SamplerSample(inMemory); });
    const double tiledSeconds = BestSeconds(Repeats, [&] { tiles = SamplerSample(tiled); });
    const bool equal = memory == plain && tiles == plain;
    std::printf("2000 x 2000, 8 classes, 7 layers, distance 0, fraction 0.3, balanced; tables equal: %s\n",
                equal ? "yes" : "NO");
    std::printf("plain loop over vectors %.3f s\n", plainSeconds);
    std::printf("in memory %.3f s: ratio to the plain loop %.2f (goal <= 1.3)\n", memorySeconds,
                memorySeconds / plainSeconds);
    std::printf("tiled     %.3f s: ratio to the plain loop %.2f (goal <= 3)\n", tiledSeconds,
                tiledSeconds / plainSeconds);
    // The cells of class 0 in its own balanced table: the size of one stratum.
    const std::size_t perClass =
        memory.empty() ? 0 : std::count(memory[0][0].begin(), memory[0][0].end(), 0.0);
    const double terra = TerraSeconds(cells, perClass);
    if (terra < 0)
        std::printf("terra: not available (Rscript with terra missing)\n");
    else
        std::printf("terra spatSample stratified, %zu per class: %.3f s; in memory ratio to terra %.2f (goal "
                    "<= 1.5)\n",
                    perClass, terra, memorySeconds / terra);
    // Only unequal tables fail the run; a missed time goal or an absent terra does not.
    return equal ? 0 : 1;
}
