#pragma once

#include <cstddef>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace LandSystemsSummary
{

/// What a summary of a land-system run needs from the project: the parameters of its land-system
/// block, as the project file holds them.
struct Project
{
    std::vector<std::string> landSystems;
    std::vector<std::string> services;
    /// LUSOrder: what one cell of each land system supplies of each service.
    std::vector<std::vector<double>> supply;
    /// One row per year from the start year, one value per service.
    std::vector<std::vector<double>> demand;
    int startYear = 0;
    int endYear = 0;
    /// NRows and NCols: the size of every map of a run.
    int rows = 0;
    int columns = 0;
    /// WorkingDirectory, made absolute against the project's folder.
    std::filesystem::path workingDirectory;
};

/// Reads the land-system block `blockId` of the project file; the XML platform must be started.
/// Throws `std::runtime_error` naming the file and the element when something is missing.
Project ReadProject(const std::filesystem::path& projectFile, const std::string& blockId = "Parcelia");

/// One year of a run: the land-system map "cov_all.<k>.asc" of the year start year + k.
struct Year
{
    int year = 0;
    std::filesystem::path map;
    bool present = false;
    /// Cells per land system, in code order.
    std::vector<std::size_t> cells;
    /// Cells without data, and cells whose value is no land-system code.
    std::size_t noData = 0;
    std::size_t unknown = 0;
    /// Supply and demand per service.
    std::vector<double> supply;
    std::vector<double> demand;
};

/// Reads the maps of every year from the start to the end year in `mapFolder` (year 0 is the
/// initial map as the run copied it) and sums them up. A year whose map is missing is marked as not
/// present. Throws `std::runtime_error` when a map exists but cannot be read or is not of the
/// project's size (checked before its cells are read), or when the end year is before the start year
/// or more than 1000 years after it.
std::vector<Year> Summarise(const Project& project, const std::filesystem::path& mapFolder);

/// Prints two tables: the cells per land system, and the supply against the demand per service.
void Print(std::ostream& out, const Project& project, const std::vector<Year>& years);

} // namespace LandSystemsSummary
