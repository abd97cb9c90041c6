#pragma once

#include <string>

#include <sys/types.h>

namespace LandweaveLib::port
{

/// Whether this process may write the existing file `path` (its effective permissions, read-only
/// file systems included). Nothing is opened.
bool IsWritableFile(const std::string& path);

/// Whether `path`, its links followed, names an existing regular file. Nothing is opened, so a
/// FIFO or a device cannot block the question.
bool IsRegularFile(const std::string& path);

/// Whether `path`, its links followed, names something that exists and is neither a regular file
/// nor a folder: a FIFO, a socket or a device, whose opening for reading may wait for ever or read
/// without end. Nothing is opened.
bool IsSpecialFile(const std::string& path);

/// What a file of the type bits `mode` (st_mode) is, for a refusal that names it: "a folder",
/// "a named pipe (FIFO)", "a character device", "a block device", "a socket", "a regular file",
/// "a symbolic link" or "a special file".
std::string KindOfFile(mode_t mode);

/// What `path`, its links followed, names when that exists and is no regular file, in the words of
/// `KindOfFile`; empty for a regular file and for a name that does not exist. Nothing is opened, so
/// a FIFO or a device cannot block the question.
std::string NonRegularKindAt(const std::string& path);

/// Whether any file that the shape library opens for the layer or table `name` (its extension
/// replaced by .shp, .shx, .dbf or .cpg, in either letter case) is a special file in the sense of
/// `IsSpecialFile`: the library opens them itself, so the question has to be asked before.
bool IsShapeSetSpecial(const std::string& name);

} // namespace LandweaveLib::port
