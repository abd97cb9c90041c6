#pragma once

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <optional>

namespace LandweaveLib::port
{

/// The most memory that one more allocation of this process can take, and what sets it.
struct HxMemoryRoom
{
    enum class Limit
    {
        /// The machine's physical memory.
        Machine,
        /// The process's limit on its address space (RLIMIT_AS), less what it maps already.
        AddressSpace,
        /// The process's limit on its data (RLIMIT_DATA), less what it holds already.
        Data
    };
    uint64_t m_Bytes;
    Limit m_Limit;
};

/// The machine's physical memory, or less where one of the process's limits leaves less room
/// beside what it holds already. Memory that other processes hold is not subtracted: the system
/// can page it out, and what is free changes from one moment to the next.
HxMemoryRoom MemoryRoom();

/// The bytes that this process may still write into the file system of `folder` (what is free to
/// unprivileged users); none when it cannot be told.
std::optional<uint64_t> FreeRoom(const boost::filesystem::path& folder);

} // namespace LandweaveLib::port
