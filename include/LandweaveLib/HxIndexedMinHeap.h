#pragma once

#include <cstddef>
#include <vector>

/// A binary min-heap of items 0 .. n-1 (node indexes) keyed by doubles, which knows the heap position
/// of every item, so that an item's key can be changed in place. Shortest-path searches use it.
///
/// Ties are settled by position: an entry moves up only past a parent with a strictly greater key;
/// moving down, the right child is taken when its key is not greater than the left one's, and entries
/// swap only while the parent's key is strictly greater than the child's.
///
/// The operations a search repeats per link are defined here, so that they inline into the search.
class HxIndexedMinHeap
{
public:
    /// An empty heap for the items 0 .. itemCount-1.
    explicit HxIndexedMinHeap(std::size_t itemCount);

    bool IsEmpty() const { return m_Items.empty(); }
    std::size_t GetSize() const { return m_Items.size(); }
    /// Whether the item is in the heap.
    bool Contains(long item) const { return m_Positions[static_cast<std::size_t>(item)] >= 0; }
    /// The key of an item in the heap.
    double GetKey(long item) const;

    /// Appends the item and moves it up; an item already in the heap gets the key as by `ChangeKey`.
    void Insert(long item, double key);
    /// The item with the smallest key (the root); the heap must not be empty.
    long GetMin() const { return m_Items.front(); }
    double GetMinKey() const { return m_Keys.front(); }
    /// Takes the root out, moves the last entry to the root and down; returns the root's item.
    /// std::logic_error on an empty heap.
    long RemoveMin();
    /// A lower key moves the entry up, a higher one down. The item must be in the heap.
    void ChangeKey(long item, double key);
    /// Empties the heap.
    void Clear();

private:
    [[noreturn]] static void ThrowEmpty();
    void Place(std::size_t position, long item, double key);
    void MoveUp(std::size_t position);
    void MoveDown(std::size_t position);

    std::vector<long> m_Items;     // in heap order
    std::vector<double> m_Keys;    // the key of the item at the same heap position
    std::vector<long> m_Positions; // per item: its heap position, -1 when not in the heap
};

inline void HxIndexedMinHeap::Insert(long item, double key)
{
    if (Contains(item))
    {
        ChangeKey(item, key);
        return;
    }
    m_Items.push_back(item);
    m_Keys.push_back(key);
    m_Positions[static_cast<std::size_t>(item)] = static_cast<long>(m_Items.size() - 1);
    MoveUp(m_Items.size() - 1);
}

inline long HxIndexedMinHeap::RemoveMin()
{
    if (m_Items.empty())
        ThrowEmpty();
    const long root = m_Items.front();
    m_Positions[static_cast<std::size_t>(root)] = -1;
    const long lastItem = m_Items.back();
    const double lastKey = m_Keys.back();
    m_Items.pop_back();
    m_Keys.pop_back();
    if (!m_Items.empty())
    {
        Place(0, lastItem, lastKey);
        MoveDown(0);
    }
    return root;
}

inline void HxIndexedMinHeap::ChangeKey(long item, double key)
{
    const auto position = static_cast<std::size_t>(m_Positions[static_cast<std::size_t>(item)]);
    const double old = m_Keys[position];
    m_Keys[position] = key;
    if (key < old)
        MoveUp(position);
    else if (key > old)
        MoveDown(position);
}

inline void HxIndexedMinHeap::Place(std::size_t position, long item, double key)
{
    m_Items[position] = item;
    m_Keys[position] = key;
    m_Positions[static_cast<std::size_t>(item)] = static_cast<long>(position);
}

inline void HxIndexedMinHeap::MoveUp(std::size_t position)
{
    long* const items = m_Items.data();
    double* const keys = m_Keys.data();
    const long item = items[position];
    const double key = keys[position];
    while (position > 0)
    {
        const std::size_t parent = (position - 1) / 2;
        if (!(keys[parent] > key))
            break;
        Place(position, items[parent], keys[parent]);
        position = parent;
    }
    Place(position, item, key);
}

inline void HxIndexedMinHeap::MoveDown(std::size_t position)
{
    long* const items = m_Items.data();
    double* const keys = m_Keys.data();
    const long item = items[position];
    const double key = keys[position];
    const std::size_t count = m_Items.size();
    for (;;)
    {
        const std::size_t left = 2 * position + 1;
        if (left >= count)
            break;
        std::size_t child = left;
        const std::size_t right = left + 1;
        if (right < count && !(keys[right] > keys[left]))
            child = right;
        if (!(key > keys[child]))
            break;
        Place(position, items[child], keys[child]);
        position = child;
    }
    Place(position, item, key);
}
