#pragma once
// Values found by an object's address, for tables that hold one entry per object of a large
// document and are searched on every call a script makes.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

/// Entries of an address and a value: open addressing with linear probing over a power of two
/// of slots, at most half of them used, so a search reads the slot array alone and adding or
/// removing allocates nothing but an occasional resize. `Value()` marks an empty slot: a value
/// stored must differ from it (a non-null pointer, a non-zero number); any address, null
/// included, may be a key. An address may have several entries (Add) or one (Set). Removal
/// moves the entries behind the hole back, so no search ever runs through removed entries.
/// Count() may be read on another thread while one thread changes the map, as a hint only;
/// everything else wants one thread at a time.
template <class Value>
class zcAddressMap
{
public:
    /// The first value under `key`; Value() when it has none.
    Value Find(const void* key) const
    {
        if (m_Slots.empty())
            return Value();
        for (size_t i = Home(key); !(m_Slots[i].value == Value()); i = Next(i))
            if (m_Slots[i].pKey == key)
                return m_Slots[i].value;
        return Value();
    }
    /// Calls f(value) for the values under `key` until it returns true; true when one did.
    template <class F> bool FindOf(const void* key, F f) const
    {
        if (m_Slots.empty())
            return false;
        for (size_t i = Home(key); !(m_Slots[i].value == Value()); i = Next(i))
            if (m_Slots[i].pKey == key && f(m_Slots[i].value))
                return true;
        return false;
    }
    /// Another entry under `key`, beside those it has.
    void Add(const void* key, Value value)
    {
        if ((Count() + 1) * 2 > m_Slots.size())
            Resize(m_Slots.empty() ? 64 : m_Slots.size() * 2);
        size_t i = Home(key);
        while (!(m_Slots[i].value == Value()))
            i = Next(i);
        m_Slots[i] = {key, value};
        SetCount(Count() + 1);
    }
    /// The first entry under `key` takes `value`; an entry is added when the key has none.
    void Set(const void* key, Value value)
    {
        if (!m_Slots.empty())
            for (size_t i = Home(key); !(m_Slots[i].value == Value()); i = Next(i))
                if (m_Slots[i].pKey == key) {
                    m_Slots[i].value = value;
                    return;
                }
        Add(key, value);
    }
    /// Removes the first entry under `key`; false when it has none.
    bool Remove(const void* key)
    {
        return RemoveIf(key, [](const Value&) { return true; });
    }
    /// Removes the entry of `key` and `value`; false when there is none.
    bool Remove(const void* key, const Value& value)
    {
        return RemoveIf(key, [&](const Value& v) { return v == value; });
    }
    /// Calls f(value) for each entry.
    template <class F> void ForEach(F f) const
    {
        for (const zsSlot& slot : m_Slots)
            if (!(slot.value == Value()))
                f(slot.value);
    }
    size_t Count() const { return m_nCount.load(std::memory_order_relaxed); }
    /// Removes every entry; the room stays.
    void Clear()
    {
        std::fill(m_Slots.begin(), m_Slots.end(), zsSlot());
        SetCount(0);
    }
    /// Gives back three quarters of the slots when there are more than `minSlots` and fewer than
    /// one in `sparseness` would be used by the entries there are, or by `expected` entries (a
    /// caller's number of them at their busiest lately: the room stays for them to come back).
    void Shrink(size_t minSlots, size_t sparseness, size_t expected = 0)
    {
        if (m_Slots.size() > minSlots && std::max(Count(), expected) * sparseness < m_Slots.size())
            Resize(m_Slots.size() / 4);
    }

private:
    struct zsSlot
    {
        const void* pKey = nullptr;
        Value value = Value();
    };
    size_t Next(size_t i) const { return (i + 1) & (m_Slots.size() - 1); }
    size_t Home(const void* key) const
    {
        // Objects are aligned: the low bits carry nothing; a multiplicative hash spreads the rest.
        const auto v = reinterpret_cast<uintptr_t>(key) >> 3;
        return static_cast<size_t>((v * 0x9E3779B97F4A7C15ull) >> m_nShift);
    }
    void SetCount(size_t count) { m_nCount.store(count, std::memory_order_relaxed); }
    template <class P> bool RemoveIf(const void* key, P matches)
    {
        if (m_Slots.empty())
            return false;
        size_t i = Home(key);
        for (; !(m_Slots[i].value == Value()); i = Next(i))
            if (m_Slots[i].pKey == key && matches(m_Slots[i].value))
                break;
        if (m_Slots[i].value == Value())
            return false;
        // The entries after the hole whose home is not between it and them move into it.
        for (size_t j = Next(i); !(m_Slots[j].value == Value()); j = Next(j)) {
            const size_t home = Home(m_Slots[j].pKey);
            const bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
            if (!stays) {
                m_Slots[i] = m_Slots[j];
                i = j;
            }
        }
        m_Slots[i] = zsSlot();
        SetCount(Count() - 1);
        return true;
    }
    void Resize(size_t size)
    {
        std::vector<zsSlot> old(size);
        old.swap(m_Slots);
        m_nShift = 64;
        for (size_t n = size; n > 1; n >>= 1)
            --m_nShift;
        SetCount(0);
        for (const zsSlot& slot : old)
            if (!(slot.value == Value()))
                Add(slot.pKey, slot.value);
    }

    std::vector<zsSlot> m_Slots;  // a power of two of them, at most half used
    unsigned m_nShift = 64;
    std::atomic<size_t> m_nCount{0};
};
