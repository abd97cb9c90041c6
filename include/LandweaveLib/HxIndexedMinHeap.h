#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

/// A binary min-heap of items 0 .. n-1 (node indexes) keyed by doubles, which knows the heap position
/// of every item, so that an item's key can be changed in place. Shortest-path searches use it.
///
/// Ties are settled by position: an entry moves up only past a parent with a strictly greater key;
/// moving down, the right child is taken when its key is not greater than the left one's, and entries
/// swap only while the parent's key is strictly greater than the child's.
///
/// The operations a search repeats per link are defined here, so that they inline into the search.
/// Each heap entry keeps its key beside its item, so that a step up or down reads one place; the
/// positions are 32-bit. At most 2^32 - 1 items (std::length_error beyond).
class HxIndexedMinHeap
{
public:
    /// An empty heap for the items 0 .. itemCount-1.
    explicit HxIndexedMinHeap(std::size_t itemCount);

    bool IsEmpty() const { return m_Size == 0; }
    std::size_t GetSize() const { return m_Size; }
    /// Whether the item is in the heap.
    bool Contains(long item) const { return m_Positions[static_cast<std::size_t>(item)] != NotQueued; }
    /// The key of an item in the heap.
    double GetKey(long item) const;

    /// Appends the item and moves it up; an item already in the heap gets the key as by `ChangeKey`.
    void Insert(long item, double key);
    /// The item with the smallest key (the root); the heap must not be empty.
    long GetMin() const { return static_cast<long>(m_Entries[0].item); }
    double GetMinKey() const { return m_Entries[0].key; }
    /// Takes the root out, moves the last entry to the root and down; returns the root's item.
    /// std::logic_error on an empty heap.
    long RemoveMin();
    /// A lower key moves the entry up, a higher one down. The item must be in the heap.
    void ChangeKey(long item, double key);
    /// `ChangeKey` to a key below the item's: what a search does when it finds a shorter way to a
    /// queued node, kept small enough to inline into the search's loop.
    void DecreaseKey(long item, double key);
    /// Empties the heap.
    void Clear();

private:
    static constexpr std::uint32_t NotQueued = UINT32_MAX;
    struct Entry
    {
        Entry() {} // left uninitialised: a search touches only as many entries as it queues at once
        Entry(double k, std::uint32_t i) : key(k), item(i) {}
        double key;
        std::uint32_t item;
    };

    /// Kept just after the last entry, so that moving down never tests whether a right child exists.
    static Entry EndMark() { return Entry(std::numeric_limits<double>::infinity(), NotQueued); }
    [[noreturn]] static void ThrowEmpty();
    void MoveUp(std::size_t position, Entry entry);
    void MoveDown(std::size_t position, Entry entry);

    std::vector<Entry> m_Entries;           // in heap order, the first m_Size, then the end mark
    std::vector<std::uint32_t> m_Positions; // per item: its heap position, NotQueued when not queued
    std::size_t m_Size = 0;
};

inline void HxIndexedMinHeap::Insert(long item, double key)
{
    if (Contains(item))
    {
        ChangeKey(item, key);
        return;
    }
    MoveUp(m_Size++, Entry{key, static_cast<std::uint32_t>(item)});
    m_Entries[m_Size] = EndMark();
}

inline long HxIndexedMinHeap::RemoveMin()
{
    if (m_Size == 0)
        ThrowEmpty();
    const std::uint32_t root = m_Entries[0].item;
    m_Positions[root] = NotQueued;
    const Entry last = m_Entries[--m_Size];
    m_Entries[m_Size] = EndMark();
    if (m_Size > 0)
        MoveDown(0, last);
    return static_cast<long>(root);
}

inline void HxIndexedMinHeap::ChangeKey(long item, double key)
{
    const std::size_t position = m_Positions[static_cast<std::size_t>(item)];
    const double old = m_Entries[position].key;
    if (key < old)
        MoveUp(position, Entry{key, static_cast<std::uint32_t>(item)});
    else if (key > old)
        MoveDown(position, Entry{key, static_cast<std::uint32_t>(item)});
    else
        m_Entries[position].key = key; // equal keys: +0 and -0 stay as given
}

inline void HxIndexedMinHeap::DecreaseKey(long item, double key)
{
    MoveUp(m_Positions[static_cast<std::size_t>(item)], Entry{key, static_cast<std::uint32_t>(item)});
}

inline void HxIndexedMinHeap::MoveUp(std::size_t position, Entry entry)
{
    Entry* const entries = m_Entries.data();
    std::uint32_t* const positions = m_Positions.data();
    while (position > 0)
    {
        const std::size_t parent = (position - 1) / 2;
        if (!(entries[parent].key > entry.key))
            break;
        entries[position] = entries[parent];
        positions[entries[position].item] = static_cast<std::uint32_t>(position);
        position = parent;
    }
    entries[position] = entry;
    positions[entry.item] = static_cast<std::uint32_t>(position);
}

inline void HxIndexedMinHeap::MoveDown(std::size_t position, Entry entry)
{
    Entry* const entries = m_Entries.data();
    std::uint32_t* const positions = m_Positions.data();
    const std::size_t count = m_Size;
    for (;;)
    {
        const std::size_t left = 2 * position + 1;
        if (left >= count)
            break;
        // A right child at `count` is the end mark, whose key no key is greater than: the left one is
        // taken then. The choice is arithmetic rather than a jump, which a search would mispredict
        // about every other time.
        const auto rightFirst = static_cast<std::size_t>(!(entries[left + 1].key > entries[left].key));
        const std::size_t child = left + rightFirst;
        if (!(entry.key > entries[child].key))
            break;
        entries[position] = entries[child];
        positions[entries[position].item] = static_cast<std::uint32_t>(position);
        position = child;
    }
    entries[position] = entry;
    positions[entry.item] = static_cast<std::uint32_t>(position);
}
