#pragma once

#include <cstddef>

namespace LandweaveLib::IO
{
/// Asks the system to back the whole pages within `bytes` from `memory` with huge pages, for
/// memory of a few megabytes or more that nothing has touched yet: filling it otherwise takes one
/// page fault per small page. Only changes how the memory is mapped; does nothing for smaller
/// blocks or where the system has no such advice.
void AdviseHugePages(const void* memory, std::size_t bytes);
} // namespace LandweaveLib::IO
