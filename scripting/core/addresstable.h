#pragma once
// A table of records kept per object, found by the object's address (the edit gate's record of
// the entries a run changed).
#include <cstddef>
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

/// Records found by an object's address: open addressing over a power of two. For a record per
/// object of a large document (a script may change every entry of a dictionary, and a node-based
/// map costs it a division and a cache miss or two per entry). Records stay where they were made.
template <class Record>
class zcAddressTable
{
public:
    Record* Find(const void* object) const
    {
        if (m_aSlots.empty())
            return nullptr;
        for (size_t i = Slot(object);; i = (i + 1) & (m_aSlots.size() - 1)) {
            if (m_aSlots[i].first == object)
                return m_aSlots[i].second;
            if (!m_aSlots[i].first)
                return nullptr;
        }
    }
    /// The object's record, made empty when it had none (`added`).
    Record& Get(const void* object, bool& added)
    {
        added = false;
        if (Record* found = Find(object))
            return *found;
        if (2 * (m_nUsed + 1) > m_aSlots.size())
            Grow();
        size_t i = Slot(object);
        while (m_aSlots[i].first)
            i = (i + 1) & (m_aSlots.size() - 1);
        m_aRecords.emplace_back();
        m_aSlots[i] = {object, &m_aRecords.back()};
        ++m_nUsed;
        added = true;
        return m_aRecords.back();
    }
    /// Forgets the object (its record stays in place, unreached).
    void Erase(const void* object)
    {
        for (size_t i = m_aSlots.empty() ? 0 : Slot(object); !m_aSlots.empty() && m_aSlots[i].first;
             i = (i + 1) & (m_aSlots.size() - 1))
            if (m_aSlots[i].first == object) {
                m_aSlots[i] = {Tombstone(), nullptr};
                return;
            }
    }

private:
    static const void* Tombstone() { return reinterpret_cast<const void*>(alignof(std::max_align_t)); }
    size_t Slot(const void* object) const
    {
        return static_cast<size_t>((reinterpret_cast<uintptr_t>(object) * 0x9E3779B97F4A7C15ull) >> m_nShift);
    }
    void Grow()
    {
        std::vector<std::pair<const void*, Record*>> old;
        old.swap(m_aSlots);
        const size_t size = old.empty() ? 64 : 2 * old.size();
        m_aSlots.assign(size, {nullptr, nullptr});
        m_nShift = 64;
        for (size_t n = size; n > 1; n /= 2)
            --m_nShift;
        m_nUsed = 0;
        for (const auto& slot : old)
            if (slot.first && slot.first != Tombstone()) {
                size_t i = Slot(slot.first);
                while (m_aSlots[i].first)
                    i = (i + 1) & (m_aSlots.size() - 1);
                m_aSlots[i] = slot;
                ++m_nUsed;
            }
    }

    std::vector<std::pair<const void*, Record*>> m_aSlots;  // object (or a tombstone) and its record
    std::deque<Record> m_aRecords;
    size_t m_nUsed = 0;  // slots holding an object or a tombstone
    unsigned m_nShift = 64;
};
