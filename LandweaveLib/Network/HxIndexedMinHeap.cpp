#include "LandweaveLib/HxIndexedMinHeap.h"

#include <stdexcept>

HxIndexedMinHeap::HxIndexedMinHeap(std::size_t itemCount) : m_Positions(itemCount, -1)
{
    m_Items.reserve(itemCount);
    m_Keys.reserve(itemCount);
}

double HxIndexedMinHeap::GetKey(long item) const
{
    return m_Keys[static_cast<std::size_t>(m_Positions[static_cast<std::size_t>(item)])];
}

void HxIndexedMinHeap::Clear()
{
    for (long item : m_Items)
        m_Positions[static_cast<std::size_t>(item)] = -1;
    m_Items.clear();
    m_Keys.clear();
}

void HxIndexedMinHeap::ThrowEmpty()
{
    throw std::logic_error("HxIndexedMinHeap::RemoveMin on an empty heap");
}
