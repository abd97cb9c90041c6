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

void HxIndexedMinHeap::Insert(long item, double key)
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

long HxIndexedMinHeap::RemoveMin()
{
    if (m_Items.empty())
        throw std::logic_error("HxIndexedMinHeap::RemoveMin on an empty heap");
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

void HxIndexedMinHeap::ChangeKey(long item, double key)
{
    const auto position = static_cast<std::size_t>(m_Positions[static_cast<std::size_t>(item)]);
    const double old = m_Keys[position];
    m_Keys[position] = key;
    if (key < old)
        MoveUp(position);
    else if (key > old)
        MoveDown(position);
}

void HxIndexedMinHeap::Clear()
{
    for (long item : m_Items)
        m_Positions[static_cast<std::size_t>(item)] = -1;
    m_Items.clear();
    m_Keys.clear();
}

void HxIndexedMinHeap::Place(std::size_t position, long item, double key)
{
    m_Items[position] = item;
    m_Keys[position] = key;
    m_Positions[static_cast<std::size_t>(item)] = static_cast<long>(position);
}

void HxIndexedMinHeap::MoveUp(std::size_t position)
{
    const long item = m_Items[position];
    const double key = m_Keys[position];
    while (position > 0)
    {
        const std::size_t parent = (position - 1) / 2;
        if (!(m_Keys[parent] > key))
            break;
        Place(position, m_Items[parent], m_Keys[parent]);
        position = parent;
    }
    Place(position, item, key);
}

void HxIndexedMinHeap::MoveDown(std::size_t position)
{
    const long item = m_Items[position];
    const double key = m_Keys[position];
    const std::size_t count = m_Items.size();
    for (;;)
    {
        const std::size_t left = 2 * position + 1;
        if (left >= count)
            break;
        std::size_t child = left;
        const std::size_t right = left + 1;
        if (right < count && !(m_Keys[right] > m_Keys[left]))
            child = right;
        if (!(key > m_Keys[child]))
            break;
        Place(position, m_Items[child], m_Keys[child]);
        position = child;
    }
    Place(position, item, key);
}
