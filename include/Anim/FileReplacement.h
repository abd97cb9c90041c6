#pragma once

#include <cstdio>
#include <functional>
#include <string>

/// Writing a file through a temporary file beside it, renamed over it once complete, so that a
/// failed write leaves the old file or none. The codec library links nothing of the system, so it
/// keeps the system's rule for such writers itself: a symbolic link is followed to the file it
/// names (also a dangling one) and stays; a folder, a link loop and an existing target without
/// write permission are refused; the target's mode is kept.
namespace AnimGif
{
/// Writes `path` through `write`, which gets the temporary file open for writing bytes and answers
/// whether it wrote everything. True when the file was replaced; false with the target unchanged.
[[nodiscard]] bool ReplaceFile(const std::string& path, const std::function<bool(std::FILE*)>& write);
} // namespace AnimGif
