#pragma once

#include <string>

namespace LandweaveLib::Port
{

/// The full path of the running program's executable; empty when the system does not tell.
std::string ExecutablePath();

/// The full path of the file that holds this library's code: the shared library, or the executable
/// when the library is linked into it; empty when the system does not tell.
std::string LibraryPath();

/// Whether `path` is a regular file owned by the current user or by root that nobody else may write
/// (neither its group nor others have write permission). Every error is "no".
bool IsPrivateRegularFile(const std::string& path);

/// Whether `path` is a regular file that the current user may run. Every error is "no".
bool IsExecutableFile(const std::string& path);

} // namespace LandweaveLib::Port
