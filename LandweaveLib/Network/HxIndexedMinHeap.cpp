#include "LandweaveLib/HxIndexedMinHeap.h"

#include <stdexcept>

namespace
{
std::size_t CheckedCount(std::size_t itemCount)
{
    if (itemCount >= UINT32_MAX)
        throw std::length_error("HxIndexedMinHeap: too many items");
    return itemCount;
}
} // namespace

// An item is in the heap at most once, so the heap never holds more entries than items, and the end
// mark after them.
HxIndexedMinHeap::HxIndexedMinHeap(std::size_t itemCount)
    : m_Entries(CheckedCount(itemCount) + 1), m_Positions(itemCount, NotQueued)
{
    m_Entries[0] = EndMark();
}

double HxIndexedMinHeap::GetKey(long item) const
{
    return m_Entries[m_Positions[static_cast<std::size_t>(item)]].key;
}

void HxIndexedMinHeap::Clear()
{
    for (std::size_t position = 0; position < m_Size; ++position)
        m_Positions[m_Entries[position].item] = NotQueued;
    m_Size = 0;
    m_Entries[0] = EndMark();
}

void HxIndexedMinHeap::ThrowEmpty()
{
    throw std::logic_error("HxIndexedMinHeap::RemoveMin on an empty heap");
}
