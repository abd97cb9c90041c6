#include "ParceliaRun.h"

#include "ParceliaAllocation.h"
#include "ParceliaBuffer.h"
#include "ParceliaError.h"
#include "ParceliaFile.h"
#include "ParceliaGrid.h"
#include "ParceliaInput.h"
#include "ParceliaText.h"
#include "ParceliaWorkers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <future>
#include <locale>
#include <new>
#include <ostream>
#include <sstream>

namespace ParceliaProgram
{

namespace fs = std::filesystem;

namespace
{

const char* const InitialMap = "cov_all.0.asc";

std::string Cell(const GridHeader& header, std::size_t index)
{
    return "row " + std::to_string(index / static_cast<std::size_t>(header.cols) + 1) + ", column " +
           std::to_string(index % static_cast<std::size_t>(header.cols) + 1);
}

void CheckSize(const Grid& grid, const std::string& name, const MainSettings& main)
{
    if (grid.header.rows != main.rows || grid.header.cols != main.cols)
        throw ParceliaError(BadInput, name + " has " + std::to_string(grid.header.rows) + " rows and " +
                                          std::to_string(grid.header.cols) +
                                          " columns, but main.1 gives N_ROWS " + std::to_string(main.rows) +
                                          " and N_COLS " + std::to_string(main.cols) + ".");
}

void CheckGeoreference(const GridHeader& header, const std::string& name, const MainSettings& main)
{
    if (std::fabs(header.cellsize - main.cellsize) > 1e-6 * main.cellsize)
        throw ParceliaError(BadInput, name + " has cell size " + header.cellsizeText +
                                          ", but main.1 gives CELLSIZE " + FormatNumber(main.cellsize) + ".");
    // The corner may have been written with fewer digits, or as a cell centre.
    const double tolerance = 1e-3 * main.cellsize;
    if (std::fabs(header.XMin() - main.xll) > tolerance || std::fabs(header.YMin() - main.yll) > tolerance)
        throw ParceliaError(BadInput, name + " has its lower-left corner at (" + FormatNumber(header.XMin()) +
                                          ", " + FormatNumber(header.YMin()) +
                                          "), but main.1 gives XLL_COORDINATE " + FormatNumber(main.xll) +
                                          " and YLL_COORDINATE " + FormatNumber(main.yll) + ".");
}

/// Runs `visit(c)` for every cell from 0 to `cells` - 1, in parts that `workers` share: the first
/// cell, in the order of the cells, for which it returns false, or `cells` when it returns true for
/// every one. A part stops at its first such cell.
template <class Visit> std::size_t FirstRefused(Workers& workers, std::size_t cells, const Visit& visit)
{
    // Whole cache lines of bytes per part.
    const Parts parts(cells, 64, workers, Workers::LeastCells);
    std::vector<std::size_t> refused(parts.Count(), cells);
    workers.Run(parts.Count(),
                [&](std::size_t part)
                {
                    for (std::size_t c = parts.Begin(part), partEnd = parts.Begin(part + 1); c < partEnd; ++c)
                        if (!visit(c))
                        {
                            refused[part] = c;
                            return;
                        }
                });
    return refused.empty() ? cells : *std::min_element(refused.begin(), refused.end());
}

/// Runs `visit(c)` for every cell from 0 to `cells` - 1, in parts that `workers` share.
template <class Visit> void ForEveryCell(Workers& workers, std::size_t cells, const Visit& visit)
{
    FirstRefused(workers, cells,
                 [&](std::size_t c)
                 {
                     visit(c);
                     return true;
                 });
}

fs::path InFolder(const fs::path& folder, const std::string& name)
{
    const fs::path path(name);
    return path.is_absolute() ? path : folder / path;
}

std::string Figure(double value)
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text.precision(3);
    text << value;
    return text.str();
}

} // namespace

void RunAllocation(const fs::path& folder, const std::string& demandFile, const std::string& regionFile,
                   std::ostream& progress)
{
    // The demand and region files are named on the command line: their names are shown escaped, as
    // the texts of the files are.
    const std::string demandName = Shown(demandFile);
    const std::string regionName = Shown(regionFile);
    auto read = [&](const std::string& name)
    {
        return ReadInputFile(InFolder(folder, name), Shown(name));
    };
    // The run's large buffers take over the memory of those it no longer needs.
    const KeepFreedBuffers keepFreed;

    const MainSettings main = ReadMainSettings(read("main.1"), "main.1");
    const std::vector<std::vector<double>> demandRows = ReadDemand(read(demandFile), demandName, main);
    const auto conversions = ReadConversionMatrix(read("allow.txt"), "allow.txt", main);
    const auto services = ReadServiceMatrix(read("lusmatrix.txt"), "lusmatrix.txt", main);
    ReadServiceConversion(read("lusconv.txt"), "lusconv.txt", main);
    const auto regressions = ReadSuitabilityRegressions(read("alloc1.reg"), "alloc1.reg", main);
    NeighbourhoodModel neighbourhoods;
    const bool useNeighbourhoods = main.neighbourhoodFunctionsEnabled != 0;
    if (useNeighbourhoods)
    {
        neighbourhoods.settings = ReadNeighbourhoods(read("neighmat.txt"), "neighmat.txt", main);
        neighbourhoods.regressions =
            ReadNeighbourhoodRegressions(read("alloc2.reg"), "alloc2.reg", main,
                                         static_cast<int>(neighbourhoods.settings.neighbourhoods.size()));
    }

    const std::size_t n = static_cast<std::size_t>(main.landSystems);
    const std::size_t s = static_cast<std::size_t>(main.services);
    AllocationModel model;
    model.landSystems = main.landSystems;
    model.services = main.services;
    model.allowed.resize(n * n);
    model.supply.resize(n * s);
    for (std::size_t from = 0; from < n; ++from)
    {
        for (std::size_t to = 0; to < n; ++to)
            model.allowed[from * n + to] = conversions[from][to] != 0;
        for (std::size_t j = 0; j < s; ++j)
            model.supply[from * s + j] = services[from][j];
    }
    model.elasticities = main.elasticities;
    model.iterationMode = main.iterationMode;
    model.maxAverageDeviation = main.maxAverageDeviation;
    model.maxIndividualDeviation = main.maxIndividualDeviation;
    model.seed = static_cast<std::uint64_t>(static_cast<std::int64_t>(main.seed));

    // The maps are read one after the other into one grid through one reader, so that their memory
    // is asked for once.
    InputFileReader reader;
    Grid grid;
    // The threads that read the maps go on to work out the suitabilities and allocate: `shared` stays
    // valid while the builder and then the allocation hold them, to the end of the run.
    auto workers = std::make_unique<Workers>();
    Workers& shared = *workers;

    // The initial map, as codes.
    ReadGrid(reader, InFolder(folder, InitialMap), InitialMap, grid, *workers);
    CheckSize(grid, InitialMap, main);
    CheckGeoreference(grid.header, InitialMap, main);
    const GridHeader header = grid.header;
    const std::size_t cells = grid.values.size();
    Buffer<std::int32_t> map(cells);
    std::vector<std::uint8_t> movable(cells);
    const std::size_t notACode = FirstRefused(shared, cells,
                                              [&](std::size_t c)
                                              {
                                                  const double value = grid.values[c];
                                                  if (Grid::IsNoData(value))
                                                  {
                                                      map[c] = NoDataCode;
                                                      return true;
                                                  }
                                                  if (value != std::floor(value) || value <= NoDataCode ||
                                                      value > INT32_MAX)
                                                      return false;
                                                  map[c] = static_cast<std::int32_t>(value);
                                                  movable[c] = 1;
                                                  return true;
                                              });
    if (notACode < cells)
        throw ParceliaError(BadInput, std::string(InitialMap) + ": " + Cell(header, notACode) + " holds " +
                                          FormatNumber(grid.values[notACode]) + ", which is not a land-system code.");

    ReadGrid(reader, InFolder(folder, regionFile), regionName, grid, shared);
    CheckSize(grid, regionName, main);
    ForEveryCell(shared, cells,
                 [&](std::size_t c)
                 {
                     if (Grid::IsNoData(grid.values[c]) || grid.values[c] < 0)
                         movable[c] = 0;
                 });
    // Area-restriction maps are numbered from 0; the first number without a file ends the list.
    for (int j = 0;; ++j)
    {
        const std::string name = "arearestr" + std::to_string(j) + ".fil.asc";
        std::error_code ec;
        if (!fs::exists(InFolder(folder, name), ec))
            break;
        ReadGrid(reader, InFolder(folder, name), name, grid, shared);
        CheckSize(grid, name, main);
        ForEveryCell(shared, cells,
                     [&](std::size_t c)
                     {
                         if (!Grid::IsNoData(grid.values[c]) && grid.values[c] != 0)
                             movable[c] = 0;
                     });
    }
    SuitabilityBuilder suitability(cells, main.landSystems, regressions, std::move(workers));
    for (int j = 0; j < main.drivingFactors; ++j)
    {
        const std::string name = "sc1gr" + std::to_string(j) + ".fil.asc";
        ReadGrid(reader, InFolder(folder, name), name, grid, shared);
        CheckSize(grid, name, main);
        suitability.AddFactor(j, grid.values, movable);
    }
    // The text and values of the maps are not needed any more: their memory serves what follows.
    Grid().values.swap(grid.values);
    reader = InputFileReader();
    const std::size_t outOfRange =
        FirstRefused(shared, cells,
                     [&](std::size_t c) { return !movable[c] || (map[c] >= 0 && static_cast<std::size_t>(map[c]) < n); });
    if (outOfRange < cells)
        throw ParceliaError(BadInput, std::string(InitialMap) + ": " + Cell(header, outOfRange) + " holds " +
                                          std::to_string(map[outOfRange]) + ", but N_LAND_USE_TYPES " +
                                          std::to_string(n) + " allows the codes 0 to " + std::to_string(n - 1) +
                                          ".");

    LandSystemAllocation allocation(std::move(model), main.rows, main.cols, std::move(movable), suitability);
    if (useNeighbourhoods)
        allocation.SetNeighbourhoods(std::move(neighbourhoods));

    // At most MaxYearSpan: the reading of main.1 refuses more.
    const int years = static_cast<int>(main.Years());
    if (years == 0)
    {
        progress << "Nothing to allocate: START_YEAR and END_YEAR are both " << main.startYear << "."
                 << std::endl;
        return;
    }
    // An empty demand row keeps the demand of the year before; before the first row that gives one,
    // the demand is what the initial map supplies.
    std::vector<double> demand = allocation.Supply(map);
    if (!demandRows[0].empty())
        demand = demandRows[0];
    const char* unit = main.iterationMode == 0 ? " %" : "";
    auto report = [&](int year, const YearResult& result)
    {
        progress << "Year " << main.startYear + year << " (" << year << " of " << years << "): ";
        const char* iterations = result.iterations == 1 ? " iteration" : " iterations";
        if (result.converged)
            progress << "demand met after " << result.iterations << iterations;
        else
            progress << "warning: demand not met after " << result.iterations << iterations
                     << ", the closest allocation is kept";
        progress << "; deviation average " << Figure(result.averageDeviation) << unit << ", largest "
                 << Figure(result.largestDeviation) << unit << "." << std::endl;
    };
    // A year's map is written from a copy while the next year is allocated; its line follows once it is
    // written. A failed write ends the run as soon as it is known, before any later year's map is
    // written or line printed, so the run leaves the same maps and lines as writing each map in turn.
    // With one processor each map is written from the map itself as soon as its year is allocated: a
    // thread of its own would only take turns with the allocation.
    // The temporary files of a run that was ended while it wrote a map are no one's any more.
    RemoveLeftoverMapTemporaries(folder);
    const bool writeAlongside = shared.Threads() > 1;
    Buffer<std::int32_t> written;
    if (writeAlongside)
        written.reserve(cells);
    std::future<void> writing;
    YearResult writingResult;
    int writingYear = 0;
    auto finishWriting = [&]
    {
        if (!writing.valid())
            return;
        writing.get();
        report(writingYear, writingResult);
    };
    for (int year = 1; year <= years; ++year)
    {
        if (!demandRows[static_cast<std::size_t>(year)].empty())
            demand = demandRows[static_cast<std::size_t>(year)];
        YearResult result;
        try
        {
            result = allocation.AllocateYear(map, demand);
        }
        catch (...)
        {
            // The year before is written and reported first, as it was before this year began.
            finishWriting();
            throw;
        }
        finishWriting();
        const fs::path path = InFolder(folder, "cov_all." + std::to_string(year) + ".asc");
        if (!writeAlongside)
        {
            WriteCodeGrid(path, header, map);
            report(year, result);
            continue;
        }
        written.assign(map.begin(), map.end());
        writingYear = year;
        writingResult = std::move(result);
        writing = std::async(std::launch::async, [&header, &written, path] { WriteCodeGrid(path, header, written); });
    }
    finishWriting();
}

int RunProgram(int argc, const char* const argv[], std::ostream& progress, std::ostream& errors)
{
    if (argc != 3 || argv[1][0] == '\0' || argv[2][0] == '\0')
    {
        errors << "Usage: Parcelia <demand file> <region file> (run in the folder that holds the input files)"
               << std::endl;
        return UsageError;
    }
    try
    {
        RunAllocation(fs::current_path(), argv[1], argv[2], progress);
        return Success;
    }
    catch (const ParceliaError& error)
    {
        errors << error.what() << std::endl;
        return error.Code();
    }
    catch (const std::bad_alloc&)
    {
        errors << "Out of memory." << std::endl;
        return InternalError;
    }
    catch (const std::exception& error)
    {
        errors << error.what() << std::endl;
        return InternalError;
    }
}

} // namespace ParceliaProgram
