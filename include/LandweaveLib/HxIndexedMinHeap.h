#pragma once

#include <cstddef>
#include <vector>

/// A binary min-heap of items 0 .. n-1 (node indexes) keyed by doubles, which knows the heap position
/// of every item, so that an item's key can be changed in place. Shortest-path searches use it.
///
/// Ties are settled by position: an entry moves up only past a parent with a strictly greater key;
/// moving down, the right child is taken when its key is not greater than the left one's, and entries
/// swap only while the parent's key is strictly greater than the child's.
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
    void Place(std::size_t position, long item, double key);
    void MoveUp(std::size_t position);
    void MoveDown(std::size_t position);

    std::vector<long> m_Items;     // in heap order
    std::vector<double> m_Keys;    // the key of the item at the same heap position
    std::vector<long> m_Positions; // per item: its heap position, -1 when not in the heap
};
