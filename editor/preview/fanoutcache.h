#pragma once
// The fan-out entries of the entries a preview has shown, kept while their document is unchanged,
// so that rebuilding a page (another node selected, a scroll, a switch turned) does not search the
// whole section again.
//
// Contract:
// - Find answers what FindFanouts (Shared/editing/entryanalysis.h) answers now for the same
//   document, entry and data source: a kept list is handed out only while the document is the same
//   open document (its stamp) with the same change count (zcDocument::GetChangeCount) as when the
//   list was found; any change of the document, a load or another user's change taken into it
//   drops every kept list.
// - A search that changed the document while it ran (entries loaded through the data source) or
//   that failed is not kept.
// - At most kMaxKept entries are kept; then the lists start again.
// - The caller holds the document's read lock or is the thread that changes it, as for FindFanouts.
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

class zcDocument;
class zcEntry;
class zcIO;

class zcFanoutCache
{
public:
    static constexpr size_t kMaxKept = 256;

    /// The entries sharing a translation equivalent (or term field value) with `entry`, into
    /// `out` (appended, as FindFanouts does). False as FindFanouts is false.
    bool Find(zcDocument* doc, zcIO* io, zcEntry* entry, std::vector<zcEntry*>& out);
    /// Forgets every kept list.
    void Clear();
    /// How many entries' lists are kept now.
    size_t GetNumKept() const { return m_mapKept.size(); }

private:
    uint64_t m_nDocStamp = 0;
    uint64_t m_nChangeCount = 0;
    const zcIO* m_pIO = nullptr;
    std::unordered_map<const zcEntry*, std::vector<zcEntry*>> m_mapKept;
};
