#include "editor/database/seenmodified.h"

#include <algorithm>

namespace {
bool IdBelow(const std::pair<uint32_t, zcDateTime>& row, uint32_t id)
{
    return row.first < id;
}
}  // namespace

const zcDateTime* zcSeenModified::Find(uint32_t id) const
{
    const auto it = std::lower_bound(m_aRows.begin(), m_aRows.end(), id, IdBelow);
    return it != m_aRows.end() && it->first == id ? &it->second : nullptr;
}

void zcSeenModified::Set(uint32_t id, const zcDateTime& modified)
{
    const auto it = std::lower_bound(m_aRows.begin(), m_aRows.end(), id, IdBelow);
    if (it != m_aRows.end() && it->first == id)
        it->second = modified;
    else
        m_aRows.insert(it, {id, modified});
}

void zcSeenModified::SetSorted(const std::vector<std::pair<uint32_t, zcDateTime>>& rows)
{
    auto from = rows.begin();
    if (!m_aRows.empty())
        for (; from != rows.end() && from->first <= m_aRows.back().first; ++from)
            Set(from->first, from->second);
    m_aRows.reserve(m_aRows.size() + static_cast<size_t>(rows.end() - from));
    for (; from != rows.end(); ++from)
        if (!m_aRows.empty() && m_aRows.back().first == from->first)
            m_aRows.back().second = from->second;
        else
            m_aRows.push_back(*from);
}

void zcSeenModified::SetSorted(std::vector<std::pair<uint32_t, zcDateTime>>&& rows)
{
    if (!m_aRows.empty()) {
        SetSorted(rows);
        return;
    }
    // A repeated ID keeps its last time, as Set would.
    size_t kept = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (kept > 0 && rows[kept - 1].first == rows[i].first)
            rows[kept - 1].second = rows[i].second;
        else if (kept++ != i)
            rows[kept - 1] = rows[i];
    }
    rows.resize(kept);
    m_aRows = std::move(rows);
}

void zcSeenModified::EraseBefore(const zcDateTime& since)
{
    std::erase_if(m_aRows, [&](const auto& row) { return row.second < since; });
}
