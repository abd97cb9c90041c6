/*
 * Computes 64-bit XXH64 digests, either piece by piece through `Update` and `Value` or in one call
 * through `Of`.
 */
#include "LandweaveLib/HxContentDigest.h"

#include <new>

#include <xxhash.h>

namespace LandweaveLib::IO
{

void HxContentDigest::StateDeleter::operator()(XXH64_state_s* state) const
{
    XXH64_freeState(state);
}

HxContentDigest::HxContentDigest() : m_State(XXH64_createState())
{
    if (!m_State)
        throw std::bad_alloc();
    // The seed must equal the one in `Of`, or the same bytes would give two different digests.
    XXH64_reset(m_State.get(), 0);
}

// The copy gets a state of its own, so both digests can go on separately from the same point.
HxContentDigest::HxContentDigest(const HxContentDigest& other) : m_State(XXH64_createState())
{
    if (!m_State)
        throw std::bad_alloc();
    XXH64_copyState(m_State.get(), other.m_State.get());
}

HxContentDigest& HxContentDigest::operator=(const HxContentDigest& other)
{
    if (this != &other)
        XXH64_copyState(m_State.get(), other.m_State.get());
    return *this;
}

HxContentDigest::~HxContentDigest() = default;

void HxContentDigest::Update(const void* data, std::size_t size)
{
    XXH64_update(m_State.get(), data, size);
}

std::uint64_t HxContentDigest::Value() const
{
    // Taking the digest leaves the state as it is, so further `Update` calls may follow.
    return XXH64_digest(m_State.get());
}

std::uint64_t HxContentDigest::Of(const void* data, std::size_t size)
{
    return XXH64(data, size, 0);
}

} // namespace LandweaveLib::IO
