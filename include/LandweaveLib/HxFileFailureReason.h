#pragma once

#include <cstdint>
#include <string>

// Why a file could not be read, written or made, in words for the user: the system's text for the
// reason ("Permission denied"), found by asking the file system again after the fact or before a
// writer starts.

namespace LandweaveLib::IO
{

/// Why `path` could not be written, asked after a writer that keeps no reason (a raster driver, a
/// shape library) failed: what the file system answers for the file in the way or for a new file
/// beside it, else the raster library's last error, else a full device, else "the file could not be
/// written".
std::string WriteFailureReason(const std::string& path);

/// Why the file `path` cannot be opened for reading, in the system's words ("Permission denied");
/// empty when it can. Opened without waiting, so that a FIFO answers at once; nothing is read.
std::string ReadFailureReason(const std::string& path);

/// Why a writer that makes the missing folders of `path` and then writes `size` bytes there cannot
/// have made the file: the name is a folder, a part of the folder's path is no folder, the folder
/// cannot be made, nothing can be created in it, too little room there, or the folder is missing;
/// empty when none of these holds. It only looks: no folder is made and nothing is left behind. The
/// folders it names show their control characters escaped.
std::string NewFileFailureReason(const std::string& path, std::uintmax_t size);

} // namespace LandweaveLib::IO
