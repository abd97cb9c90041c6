#pragma once

#include <string>

namespace LandweaveLib::Port
{

/// The full path of the running program's executable; empty when the system does not tell.
std::string ExecutablePath();

/// Whether `path` is a regular file owned by the current user or by root that nobody else may write
/// (neither its group nor others have write permission). Every error is "no".
bool IsPrivateRegularFile(const std::string& path);

} // namespace LandweaveLib::Port
