#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>

namespace ParceliaProgram
{

/// Runs the whole allocation in `folder`: reads the input files, allocates every year from
/// START_YEAR + 1 to END_YEAR and writes "cov_all.<k>.asc" for each. `demandFile` and `regionFile`
/// are the program's two arguments, relative to `folder` unless absolute. One line per year goes to
/// `progress`. Failures throw `ParceliaError` with the exit code and the message.
void RunAllocation(const std::filesystem::path& folder, const std::string& demandFile,
                   const std::string& regionFile, std::ostream& progress);

/// The program: checks the arguments, runs the allocation in the current folder and turns every
/// failure into its exit code and one line on `errors`.
int RunProgram(int argc, const char* const argv[], std::ostream& progress, std::ostream& errors);

} // namespace ParceliaProgram
