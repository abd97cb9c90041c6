#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace LandSystemsSample
{

/// What the sample land-system project is made from. The defaults give the committed sample in
/// samples/land-systems; tests make smaller variants of the same landscape.
struct Options
{
    int rows = 100;
    int cols = 100;
    int startYear = 2010;
    /// Years allocated after the start year; the demand has one more row, for the start year.
    int years = 10;
    /// Seeds the landscape, the initial map and the allocation program's tie breaking.
    std::uint64_t seed = 20100101;
    /// Multiplies the demand of every year after the start year; 1 keeps the trends. A factor of 3
    /// or more asks for more of every service than the valley can supply, so the allocation program
    /// warns that the demand is not met (and still writes its closest maps).
    int demandScale = 1;
};

/// The names of the sample's land systems (in code order) and of its services.
const std::vector<std::string>& LandSystemNames();
const std::vector<std::string>& ServiceNames();

/// The file of the project inside the sample folder.
const char* const ProjectFileName = "land-systems.weaveproj";

/// Writes the sample project into `folder` (created when missing): the project file, the maps
/// (folder "maps", Arc/Info ASCII grids) and the legends (folder "Legends"). Everything follows from
/// `options`: the same options give the same files, byte for byte. Answers the paths written,
/// relative to `folder`, in the order written. Throws `std::runtime_error` when a file cannot be
/// written.
std::vector<std::filesystem::path> Write(const Options& options, const std::filesystem::path& folder);

} // namespace LandSystemsSample
