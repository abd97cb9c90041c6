#pragma once

#include <cstddef>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace ParceliaProgram
{

/// Asks the system to back the whole pages within `bytes` from `memory` with huge pages, for memory
/// of a few megabytes or more that nothing has touched yet: filling it otherwise takes one page
/// fault per small page. Only changes how the memory is mapped; does nothing for smaller blocks or
/// where the system has no such advice.
void AdviseHugePages(const void* memory, std::size_t bytes);

/// Memory for `bytes` bytes, without a value. A block of half a megabyte or more begins on a huge-page
/// boundary and spans whole huge pages, which are asked for: filling it takes one page fault per huge
/// page, where memory that begins or ends within a huge page takes one per small page there. Such
/// blocks are taken first from kept memory (`KeepFreedBuffers`), whose pages are filled already.
/// Throws `std::bad_alloc` when there is not enough memory.
void* AllocateBuffer(std::size_t bytes);
/// Gives back memory from `AllocateBuffer(bytes)`.
void FreeBuffer(void* memory, std::size_t bytes) noexcept;

/// While one lives, the memory of large blocks given back is kept, up to a gigabyte, for the large
/// blocks asked for after them, so that the buffers of one step of a run take over the filled pages
/// of the step before; when the last one ends, the kept memory goes back to the system.
class KeepFreedBuffers
{
public:
    KeepFreedBuffers();
    ~KeepFreedBuffers();
    KeepFreedBuffers(const KeepFreedBuffers&) = delete;
    KeepFreedBuffers& operator=(const KeepFreedBuffers&) = delete;
};

/// An allocator that leaves new elements of trivial types without a value, for buffers whose every
/// element is written before it is read: sizing such a buffer costs no pass over its memory. Large
/// blocks take whole huge pages (`AllocateBuffer`). Elements constructed from a value get that value,
/// as with `std::allocator`.
template <class T> class UninitialisedAllocator : public std::allocator<T>
{
public:
    template <class U> struct rebind
    {
        using other = UninitialisedAllocator<U>;
    };

    UninitialisedAllocator() noexcept = default;
    template <class U> UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}

    T* allocate(std::size_t count)
    {
        if (count > std::numeric_limits<std::size_t>::max() / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(AllocateBuffer(count * sizeof(T)));
    }
    void deallocate(T* memory, std::size_t count) noexcept { FreeBuffer(memory, count * sizeof(T)); }

    template <class U> void construct(U* place) noexcept(std::is_nothrow_default_constructible<U>::value)
    {
        ::new (static_cast<void*>(place)) U;
    }
    template <class U, class... Arguments> void construct(U* place, Arguments&&... arguments)
    {
        std::allocator_traits<std::allocator<T>>::construct(static_cast<std::allocator<T>&>(*this), place,
                                                            std::forward<Arguments>(arguments)...);
    }
};

/// A vector whose `resize` leaves the new elements to be written by the caller.
template <class T> using Buffer = std::vector<T, UninitialisedAllocator<T>>;

} // namespace ParceliaProgram
