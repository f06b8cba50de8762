#include "quendle/base/lsmap.h"

#include <algorithm>

namespace
{
// Up to this many entries a search in place beats a hash lookup.
constexpr size_t kIndexFrom = 16;
}  // namespace

zcLSMap& zcLSMap::operator=(const zcLSMap& o)
{
    if (this != &o) {
        m_Entries = o.m_Entries;
        Reindex();
    }
    return *this;
}

long zcLSMap::Find(int key) const
{
    if (m_pIndex) {
        auto it = m_pIndex->find(key);
        return it == m_pIndex->end() ? -1 : (long)it->second;
    }
    for (size_t i = 0; i < m_Entries.size(); ++i)
        if (m_Entries[i].first == key)
            return (long)i;
    return -1;
}

int zcLSMap::Get(int key) const
{
    const long i = Find(key);
    return i < 0 ? -1 : m_Entries[(size_t)i].second;
}

void zcLSMap::Set(int key, int value)
{
    const long i = Find(key);
    if (i >= 0) {
        m_Entries[(size_t)i].second = value;
        return;
    }
    m_Entries.emplace_back(key, value);
    if (m_pIndex)
        m_pIndex->emplace(key, m_Entries.size() - 1);
    else if (m_Entries.size() > kIndexFrom)
        Reindex();
}

void zcLSMap::Increment(int key)
{
    const long i = Find(key);
    if (i >= 0)
        ++m_Entries[(size_t)i].second;
    else
        Set(key, 1);
}

void zcLSMap::AddZero(int key)
{
    if (Find(key) < 0)
        Set(key, 0);
}

void zcLSMap::SortKeys()
{
    std::sort(m_Entries.begin(), m_Entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    if (m_pIndex)
        Reindex();
}

void zcLSMap::Clear()
{
    m_Entries.clear();
    m_pIndex.reset();
}

void zcLSMap::Reindex()
{
    if (m_Entries.size() <= kIndexFrom) {
        m_pIndex.reset();
        return;
    }
    if (!m_pIndex)
        m_pIndex = std::make_unique<std::unordered_map<int, size_t>>();
    m_pIndex->clear();
    for (size_t i = 0; i < m_Entries.size(); ++i)
        m_pIndex->emplace(m_Entries[i].first, i);
}
