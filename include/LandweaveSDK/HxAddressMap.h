#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

/// A map from object addresses to small values, for the look-ups that coupling a model makes once
/// per block, connection or relation. Open addressing with linear probing in one array of at least
/// twice as many slots as entries: filling it allocates once when the number of entries is known
/// beforehand, and a look-up mostly reads a single slot, where a node-based map reads a node per
/// entry scattered over the heap. Entries are never removed. Not synchronised.
template <class Value> class HxAddressMap
{
public:
    /// Room for `expected` entries before the slots grow.
    explicit HxAddressMap(std::size_t expected = 0) { Allocate(expected); }

    /// Enters `value` for `key` unless the map has one already; answers the value kept for `key`,
    /// valid until the next insertion.
    const Value& Insert(const void* key, const Value& value)
    {
        if (key == nullptr)
        {
            if (!m_HasNull)
            {
                m_HasNull = true;
                m_NullValue = value;
                ++m_Count;
            }
            return m_NullValue;
        }
        std::size_t slot = SlotOf(key);
        for (; m_Slots[slot].key != nullptr; slot = (slot + 1) & m_Mask)
        {
            if (m_Slots[slot].key == key)
                return m_Slots[slot].value;
        }
        if (2 * (m_Count + 1) > m_Slots.size())
        {
            Grow();
            return Insert(key, value);
        }
        m_Slots[slot] = Slot{key, value};
        ++m_Count;
        return m_Slots[slot].value;
    }

    /// The value for `key`; null when it has none.
    const Value* Find(const void* key) const
    {
        if (key == nullptr)
            return m_HasNull ? &m_NullValue : nullptr;
        for (std::size_t slot = SlotOf(key); m_Slots[slot].key != nullptr; slot = (slot + 1) & m_Mask)
        {
            if (m_Slots[slot].key == key)
                return &m_Slots[slot].value;
        }
        return nullptr;
    }

    std::size_t Size() const { return m_Count; }

private:
    struct Slot
    {
        const void* key;
        Value value;
    };

    void Allocate(std::size_t expected)
    {
        std::size_t bits = 1;
        while ((std::size_t(1) << bits) < 2 * expected)
            ++bits;
        m_Shift = 64 - static_cast<int>(bits);
        m_Slots.assign(std::size_t(1) << bits, Slot{nullptr, Value()});
        m_Mask = m_Slots.size() - 1;
    }

    void Grow()
    {
        std::vector<Slot> old;
        old.swap(m_Slots);
        Allocate(old.size());
        for (const Slot& entry : old)
        {
            if (entry.key == nullptr)
                continue;
            std::size_t slot = SlotOf(entry.key);
            while (m_Slots[slot].key != nullptr)
                slot = (slot + 1) & m_Mask;
            m_Slots[slot] = entry;
        }
    }

    std::size_t SlotOf(const void* key) const
    {
        // Objects lie a multiple of their alignment apart: the top bits of a multiplicative hash
        // spread them over the slots.
        return static_cast<std::size_t>(
            (static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key)) * 0x9E3779B97F4A7C15ull) >>
            m_Shift);
    }

    std::vector<Slot> m_Slots;
    std::size_t m_Mask = 0;
    int m_Shift = 63;
    std::size_t m_Count = 0;
    bool m_HasNull = false;
    Value m_NullValue = Value();
};
