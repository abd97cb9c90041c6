#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

struct XXH64_state_s;

namespace LandweaveLib::IO
{

/// The 64-bit XXH64 digest (seed 0) of a sequence of bytes fed in pieces of any size: it tells a
/// file that changed from one that did not, fast enough to be taken of every map of a run. It is no
/// protection against someone who makes two different files collide on purpose; whoever may write
/// the files compared can change them anyway. Computed by the xxHash library; each object owns its
/// own state, and a copy goes on from where the original stood. (`HxMD5` gives the digests that
/// leave the process.)
class HxContentDigest
{
public:
    HxContentDigest();
    HxContentDigest(const HxContentDigest& other);
    HxContentDigest& operator=(const HxContentDigest& other);
    ~HxContentDigest();

    void Update(const void* data, std::size_t size);
    /// The digest of everything fed so far; more may be fed afterwards.
    std::uint64_t Value() const;

    /// The digest of `size` bytes at `data`.
    static std::uint64_t Of(const void* data, std::size_t size);

private:
    struct StateDeleter
    {
        void operator()(XXH64_state_s* state) const;
    };
    // Never null: a copy or an assignment copies the state, it does not move it.
    std::unique_ptr<XXH64_state_s, StateDeleter> m_State;
};

} // namespace LandweaveLib::IO
