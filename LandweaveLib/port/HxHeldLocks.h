#pragma once

#include <vector>

namespace LandweaveLib::IO::detail
{

/// Copies of the descriptors of the lock files the process holds (`HxProcessLock`), each at or above
/// 3 plus their number and closed on exec, for a child process that is to inherit them at 3, 4, …;
/// the caller closes them. Empty when the process holds none or no copy can be made.
std::vector<int> DuplicateHeldLockDescriptors();

} // namespace LandweaveLib::IO::detail
