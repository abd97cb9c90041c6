#pragma once

#include <chrono>
#include <string>

namespace LandweaveLib::IO::HdfReader
{

/// How the array classes read HDF5 files: through the program (landweave-hdf-read) found beside the
/// library's own file or else beside the running executable, which must write something within the
/// silence limit.
struct HxSettings
{
    /// Empty: the program beside the library's file, or else beside the running executable.
    std::string program;
    std::chrono::milliseconds silenceLimit{std::chrono::minutes(2)};
};

/// Puts `settings` in place for every later read and answers the former ones; tests put a stand-in
/// in place of the program or shorten the limit. Callable from any thread.
HxSettings Configure(const HxSettings& settings);

} // namespace LandweaveLib::IO::HdfReader
