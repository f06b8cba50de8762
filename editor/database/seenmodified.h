#pragma once
// The modified times of entry rows the driver has read or written inside the takeover's overlap
// window.
#include <cstdint>
#include <utility>
#include <vector>

#include "quendle/base/datetime.h"

/// Modified times by entry node ID: a row read again with its remembered time is not taken over
/// again. One array sorted by ID: an open of a dictionary written in one go remembers every row
/// (a million of them), which a tree of nodes would allocate one by one.
class zcSeenModified
{
public:
    /// The time remembered for `id`, or null. Valid until the next change.
    const zcDateTime* Find(uint32_t id) const;
    /// Remembers `modified` for `id`, replacing a time remembered before.
    void Set(uint32_t id, const zcDateTime& modified);
    /// Set for each row, `rows` sorted by ID; rows above every ID held are appended at once, and
    /// when nothing is held yet (an open) the array itself is kept.
    void SetSorted(std::vector<std::pair<uint32_t, zcDateTime>> rows);
    /// Forgets the times before `since` (rows older than the window are not read again).
    void EraseBefore(const zcDateTime& since);
    void Clear() { m_aRows.clear(); }
    size_t Size() const { return m_aRows.size(); }

private:
    std::vector<std::pair<uint32_t, zcDateTime>> m_aRows;
};
