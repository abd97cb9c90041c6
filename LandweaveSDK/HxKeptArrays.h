#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

/// The storage of large working arrays, kept per thread from one use to the next.
///
/// Coupling a model of many blocks fills arrays of megabytes. Memory that the process has to take
/// from the system anew costs a page fault per page, which on some machines is dearer than the
/// coupling's own work, and the allocator gives large arrays back to the system when they are
/// freed. An array that is no longer needed is therefore handed back here and lent to the next
/// array of its element type on the same thread. A thread keeps a few arrays of each type, the
/// largest handed back; they are freed when the thread ends.
template <class T> class HxKeptArrays
{
public:
    /// Gives `array`, which must have no storage, the largest kept storage of this thread when it
    /// is to hold `size` elements, enough to be worth keeping; the caller sizes it.
    static void Lend(std::vector<T>& array, std::size_t size)
    {
        if (size * sizeof(T) < MinBytes || array.capacity() != 0)
            return;
        std::vector<std::vector<T>>& kept = Kept();
        if (kept.empty())
            return;
        const auto largest = std::max_element(kept.begin(), kept.end(),
                                              [](const std::vector<T>& a, const std::vector<T>& b)
                                              { return a.capacity() < b.capacity(); });
        array.swap(*largest);
        kept.erase(largest);
    }

    /// Takes the storage of `array`, which is left empty, when it is large enough to be worth
    /// keeping and larger than the smallest kept one.
    static void Return(std::vector<T>& array) noexcept
    {
        if (array.capacity() * sizeof(T) < MinBytes)
            return;
        array.clear();
        try
        {
            std::vector<std::vector<T>>& kept = Kept();
            if (kept.size() < MaxKept)
            {
                // The list has room for all from the start, so that keeping never allocates.
                kept.emplace_back();
                kept.back().swap(array);
                return;
            }
            const auto smallest = std::min_element(kept.begin(), kept.end(),
                                                   [](const std::vector<T>& a, const std::vector<T>& b)
                                                   { return a.capacity() < b.capacity(); });
            if (smallest->capacity() < array.capacity())
                smallest->swap(array);
        }
        catch (...)
        {
            // Without a list for this thread the array goes back to the allocator.
        }
    }

    /// Arrays below a page are left to the allocator, which reuses small blocks well. Arrays of a
    /// few pages are kept too: freed at the end of the heap, the allocator gives them back to the
    /// system, and a coupling of a thousand blocks then paid more in page faults than in its work.
    static constexpr std::size_t MinBytes = 4096;
    /// The most arrays of one element type a thread keeps.
    static constexpr std::size_t MaxKept = 12;

private:
    static std::vector<std::vector<T>>& Kept()
    {
        thread_local std::vector<std::vector<T>> kept = []
        {
            std::vector<std::vector<T>> list;
            list.reserve(MaxKept);
            return list;
        }();
        return kept;
    }
};
