/*
 * Keeps entry IDs with their last known modified times in one vector, strictly ascending by ID.
 * Find and Set rely on that order for their binary searches, so each change here preserves it and
 * leaves one row per ID.
 */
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

void zcSeenModified::SetSorted(std::vector<std::pair<uint32_t, zcDateTime>> rows)
{
    if (m_aRows.empty()) {
        // Taken over whole (an open); a repeated ID keeps its last time, as Set would.
        m_aRows = std::move(rows);
        size_t kept = 0;
        // IDs 3, 3, 5 compact in place: the second 3 overwrites the first one's time, 5 moves to
        // index 1, and kept ends at 2.
        for (size_t i = 0; i < m_aRows.size(); ++i) {
            if (kept > 0 && m_aRows[kept - 1].first == m_aRows[i].first)
                m_aRows[kept - 1].second = m_aRows[i].second;
            else if (kept++ != i)
                m_aRows[kept - 1] = m_aRows[i];
        }
        m_aRows.resize(kept);
        return;
    }
    // IDs up to the last one held may match or fall between existing rows, so they go through Set.
    // The last ID stays the same meanwhile, which keeps this bound steady.
    auto from = rows.begin();
    for (; from != rows.end() && from->first <= m_aRows.back().first; ++from)
        Set(from->first, from->second);
    m_aRows.reserve(m_aRows.size() + static_cast<size_t>(rows.end() - from));
    for (; from != rows.end(); ++from)
        if (m_aRows.back().first == from->first)
            m_aRows.back().second = from->second;
        else
            m_aRows.push_back(*from);
}

void zcSeenModified::EraseBefore(const zcDateTime& since)
{
    // A time equal to `since` stays.
    std::erase_if(m_aRows, [&](const auto& row) { return row.second < since; });
}
