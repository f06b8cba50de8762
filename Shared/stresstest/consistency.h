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
// - Changed flags: an entry that is not marked changed or new holds what was last saved (else a
//   save would not write it): its content is what the snapshot saw while it was unmarked. An
//   entry that was marked and is no longer (a save, or a restore from the file) starts again
//   from its content then; a new entry is marked new.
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

/// What every entry looked like when the tester last looked (its node stream) and whether it was
/// marked then, to tell unmarked changes from saved content. Entries that left the document are
/// remembered, so that one restored from the file is recognised.
class zcEntrySnapshot
{
public:
    /// Records every entry as it is now (the document as opened).
    void Take(zcDocument* doc);
    /// Reports unmarked entries whose content is not what was saved, and unmarked entries never
    /// seen before; then records every entry as it is now.
    void CheckAndUpdate(zcDocument* doc, zsConsistencyReport& report);
    void Clear() { m_mapEntries.clear(); }
    size_t Size() const { return m_mapEntries.size(); }

private:
    struct Seen
    {
        std::string sBytes;
        bool bMarked = false;
    };
    std::unordered_map<uint32_t, Seen> m_mapEntries;
};

/// Every check above, in the order listed; `snapshot` may be null (no changed-flag check).
void zCheckDocumentConsistency(zcDocument* doc, zcEntrySnapshot* snapshot, zsConsistencyReport& report);
