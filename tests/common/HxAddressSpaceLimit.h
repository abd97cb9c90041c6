#pragma once

// The sanitizers reserve address space far beyond any limit a test could set, and end the process
// on an allocation they cannot serve: tests that limit the address space run only without them.
#if !defined(__SANITIZE_ADDRESS__) && !defined(LANDWEAVE_SANITIZE) && !defined(LANDWEAVE_SANITIZE_THREAD)
#define LANDWEAVE_ADDRESS_SPACE_LIMITS 1

#include <cstdint>
#include <fstream>

#include <sys/resource.h>
#include <unistd.h>

namespace LandweaveTest
{

/// Limits the address space of the process to what it maps now and `headroom` more while it lives,
/// so that an allocation of a known size fails for real.
class AddressSpaceLimit
{
public:
    explicit AddressSpaceLimit(uint64_t headroom)
    {
        getrlimit(RLIMIT_AS, &m_Saved);
        std::ifstream statm("/proc/self/statm");
        uint64_t pages = 0;
        statm >> pages;
        rlimit limit = m_Saved;
        limit.rlim_cur = pages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE)) + headroom;
        m_Active = setrlimit(RLIMIT_AS, &limit) == 0;
    }
    ~AddressSpaceLimit() { setrlimit(RLIMIT_AS, &m_Saved); }
    AddressSpaceLimit(const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;
    bool Active() const { return m_Active; }

private:
    rlimit m_Saved{};
    bool m_Active = false;
};

} // namespace LandweaveTest
#endif
