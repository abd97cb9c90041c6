#pragma once

#include <cstddef>
#include <string>

namespace LandweaveLib::IO
{

/// Replaces the contents of the file `path` by `size` bytes at `data`, so that a failure loses
/// nothing: the bytes go to a new file in the same folder, which is renamed over `path` only when
/// everything was written. An existing file keeps its permissions; a new one gets the usual ones.
/// Answers false, with `path` untouched, when anything fails. Missing folders are not created.
bool WriteFileAtomically(const std::string& path, const void* data, std::size_t size);
inline bool WriteFileAtomically(const std::string& path, const std::string& contents)
{
    return WriteFileAtomically(path, contents.data(), contents.size());
}

/// A name for a temporary file in the folder of `path` that does not exist yet, for writers that
/// must create the file themselves (raster drivers) before it is renamed over `path`.
std::string TemporarySiblingName(const std::string& path);

} // namespace LandweaveLib::IO
