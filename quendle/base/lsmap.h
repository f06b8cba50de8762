#pragma once
// An integer-to-integer map used as a histogram: entries keep the order they were added in until
// SortKeys puts them in ascending key order. Lookups are fast for any size (small maps are
// searched in place, larger ones keep an index). Not thread-safe; copyable and movable.
#include <cstddef>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

class zcLSMap
{
public:
    zcLSMap() = default;
    zcLSMap(const zcLSMap& o) : m_Entries(o.m_Entries) { Reindex(); }
    zcLSMap& operator=(const zcLSMap& o);
    zcLSMap(zcLSMap&&) noexcept = default;
    zcLSMap& operator=(zcLSMap&&) noexcept = default;

    /// The value of the key, or -1 when the key is absent.
    int Get(int key) const;
    /// Sets the value of the key, adding the key at the end when absent.
    void Set(int key, int value);
    /// Adds 1 to the key's value (a new key starts at 1).
    void Increment(int key);
    /// Adds the key with the value 0 when it is absent; a present key keeps its value.
    void AddZero(int key);
    int GetNumMapEntries() const { return (int)m_Entries.size(); }
    /// The key and the value of entry i (0 for an index out of range).
    int GetListAt(int i) const { return InRange(i) ? m_Entries[(size_t)i].first : 0; }
    int GetValueAt(int i) const { return InRange(i) ? m_Entries[(size_t)i].second : 0; }
    /// Puts the entries in ascending key order.
    void SortKeys();
    void Clear();
    /// The entries in their current order.
    const std::vector<std::pair<int, int>>& Entries() const { return m_Entries; }

private:
    bool InRange(int i) const { return i >= 0 && (size_t)i < m_Entries.size(); }
    // Position of the key in m_Entries, or -1.
    long Find(int key) const;
    void Reindex();
    std::vector<std::pair<int, int>> m_Entries;
    // Key to position, kept only once the map outgrows a search in place.
    std::unique_ptr<std::unordered_map<int, size_t>> m_pIndex;
};
