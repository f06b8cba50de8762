#pragma once
// The checks the stress tester runs on the document after every action. Each check reads the
// document (the caller holds its read lock or is the only writer), appends one line per damage
// found to the report, and changes nothing except where stated.
//
// - Reference cache: each section's cache of references nodes must list exactly the references
//   nodes of its tree; referenced entries must be entries of the document and referenced senses
//   must lie inside the referenced entry. A failing section's cache is rebuilt afterwards, so
//   that one fault is reported once.
// - Node registry: every node with an ID that the tree holds is the node the ID index gives for
//   that ID, and the index holds no other node (a freed or detached node left in it).
// - References resolve: every entry ID a references node names is an entry of the document.
// - Sorted sections: a sorted section's entries stand in the order of its sort method and
//   homonym numbers.
// - Homonym numbers: alone, an entry has number 0; a group of n exact homonyms has 1..n.
// - Changed flags: an entry whose content differs from what the snapshot last saw is marked
//   changed or new (else a save would not write it).
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class zcDocument;

struct zsConsistencyReport
{
    std::vector<std::string> aFailures;
    bool Ok() const { return aFailures.empty(); }
    void Fail(std::string line) { aFailures.push_back(std::move(line)); }
};

/// The reference-cache check; with `rebuildFirst` each section's cache is brought up to date
/// the way the editor does (only when it is marked stale) before it is compared.
void zCheckRefCacheConsistency(zcDocument* doc, bool rebuildFirst, zsConsistencyReport& report);
void zCheckNodeRegistry(zcDocument* doc, zsConsistencyReport& report);
void zCheckReferencesResolve(zcDocument* doc, zsConsistencyReport& report);
void zCheckSortedSections(zcDocument* doc, zsConsistencyReport& report);
void zCheckHomonymNumbers(zcDocument* doc, zsConsistencyReport& report);

/// What every entry looked like when the tester last looked (its node stream), to tell which
/// entries an action changed.
class zcEntrySnapshot
{
public:
    /// Records every entry as it is now.
    void Take(zcDocument* doc);
    /// Reports entries that changed since the last look without being marked changed or new,
    /// then records every entry as it is now.
    void CheckAndUpdate(zcDocument* doc, zsConsistencyReport& report);
    void Clear() { m_mapEntries.clear(); }
    size_t Size() const { return m_mapEntries.size(); }

private:
    std::unordered_map<uint32_t, std::string> m_mapEntries;
};

/// Every check above, in the order listed; `snapshot` may be null (no changed-flag check).
void zCheckDocumentConsistency(zcDocument* doc, zcEntrySnapshot* snapshot, zsConsistencyReport& report);
