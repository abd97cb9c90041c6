#pragma once

#include <string>

namespace LandweaveLib::port
{

/// Whether this process may write the existing file `path` (its effective permissions, read-only
/// file systems included). Nothing is opened.
bool IsWritableFile(const std::string& path);

} // namespace LandweaveLib::port
