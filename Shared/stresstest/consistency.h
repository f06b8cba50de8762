#pragma once
// The checks the stress tester runs on the document after every action. Each check reads the
// document (the caller holds its read lock or is the only writer), appends one line per damage
// found to the report, and changes nothing except where stated.
//
// - Reference cache: each section's cache of references nodes must list exactly the references
//   nodes of its tree; referenced entries must be entries of the document and referenced senses
//   must lie inside the referenced entry. A failing section's cache is rebuilt afterwards, so
//   that one fault is reported once.
// - Node registry: every element node of an entry has an ID; every node with an ID that the tree
//   holds is the node the ID index gives for that ID, and the index holds no other node (a freed
//   or detached node left in it).
// - References resolve: every entry ID a references node names is an entry of the document.
// - Sorted sections: a sorted section's entries stand in the order of its sort method and
//   homonym numbers.
// - Homonym numbers: alone, an entry has number 0; a group of n exact homonyms has 1..n.
// - Changed flags: an entry that is not marked changed or new holds what was last saved (else a
//   save would not write it): its content is what the snapshot saw while it was unmarked. An
//   entry that was marked and is no longer (a save, or a restore from the file) starts again
//   from its content then, and so does one its data source had not read yet (a database reads
//   entries when they are first needed); a new entry is marked new.
//
// On a large dictionary the whole document is checked every so many actions only (zcStressChecker);
// after the other actions only the entries the action could have changed are: those it touched,
// announced or marked, those that joined or left a section, and the entries whose references name
// any of them.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "quendle/model/entryobserver.h"

class zcDocument;
class zcEntry;
class zcEvent;
class zcNode;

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

/// What every entry looked like when the tester last looked (a digest of its node stream), whether
/// it was marked then, its lemma sign and section, and the entries its references name, to tell
/// unmarked changes from saved content and to find an entry's referrers. Entries that left the
/// document are remembered, so that one restored from the file is recognised.
class zcEntrySnapshot
{
public:
    /// Records every entry as it is now (the document as opened).
    void Take(zcDocument* doc);
    /// Reports unmarked entries whose content is not what was saved, and unmarked entries never
    /// seen before; then records every entry as it is now.
    void CheckAndUpdate(zcDocument* doc, zsConsistencyReport& report);
    /// The same and the other checks, for the entries with these IDs alone (an ID that is no
    /// longer a section's entry: the homonym group it left). `flagged`: IDs whose changed or new
    /// flag was turned on since the last look (a save since then may have cleared it again).
    void CheckAndUpdateSome(zcDocument* doc, const std::unordered_set<uint32_t>& ids,
                            const std::unordered_set<uint32_t>& flagged, zsConsistencyReport& report);
    /// The entries whose references named the entry when they were last looked at.
    void AddReferrers(uint32_t target, std::unordered_set<uint32_t>& out) const;
    /// Counts the entries as marked when last looked at (their flag was turned on since).
    void NoteMarked(const std::unordered_set<uint32_t>& ids);
    /// The entries that were marked when last looked at and are no longer (saved or restored
    /// since, or gone).
    void AddUnmarked(zcDocument* doc, std::unordered_set<uint32_t>& out) const;
    void Clear();
    size_t Size() const { return m_mapEntries.size(); }

private:
    struct Seen
    {
        uint64_t nDigest = 0;
        bool bMarked = false;
        bool bRead = true;  ///< the data source had read it (else its content was still to come)
        bool bAttached = false;
        int nSection = -1;
        std::wstring sLemma;
        std::vector<uint32_t> aTargets;
    };
    void Record(uint32_t id, Seen seen);
    void Forget(uint32_t id);
    std::unordered_map<uint32_t, Seen> m_mapEntries;
    std::unordered_map<uint32_t, std::unordered_set<uint32_t>> m_mapReferrers;
    std::unordered_set<uint32_t> m_setMarked;
};

/// The checks of a stress run on its document: the whole document at the start, every
/// `fullEvery` actions and when asked; after the other actions only what the action could have
/// changed. It learns that from the document (entries attached, detached, marked), from the
/// announcements of changes (node and entry events) and from the tester itself (Touch). GUI
/// thread only; one checker per document at a time.
class zcStressChecker : private zcEntryObserver
{
public:
    zcStressChecker();
    ~zcStressChecker() override;
    zcStressChecker(const zcStressChecker&) = delete;
    zcStressChecker& operator=(const zcStressChecker&) = delete;

    /// Starts on the document as it is now (nothing for null); ends any earlier start.
    void Begin(zcDocument* doc, int fullEvery);
    void End();
    zcDocument* Document() const { return m_pDoc; }
    /// An entry (or a node inside one) the action works on.
    void Touch(zcNode* node);
    /// The checks after one action: the whole document when `full` or when the count of actions
    /// reaches the interval, otherwise what the action could have changed.
    void Check(bool full, zsConsistencyReport& report);
    /// Entries the last check looked at (every entry of the document for a whole check).
    size_t LastChecked() const { return m_nLastChecked; }
    bool LastWasFull() const { return m_bLastFull; }

private:
    void EntryTouched(zcDocument* doc, zcEntry* entry, moID id, bool flagged) override;
    static void OnEvent(zcEvent* evt, void* owner, void* a, void* b);
    void NoteNode(zcNode* node);

    zcDocument* m_pDoc = nullptr;
    int m_nFullEvery = 1;
    int m_nSinceFull = 0;
    size_t m_nLastChecked = 0;
    bool m_bLastFull = false;
    bool m_bSaved = false;
    zcEntrySnapshot m_Snapshot;
    std::unordered_set<uint32_t> m_setTouched;
    std::unordered_set<uint32_t> m_setFlagged;
    std::vector<std::string> m_aPending;  ///< found while noting touched nodes, reported by Check
};

/// Every check above, in the order listed; `snapshot` may be null (no changed-flag check).
void zCheckDocumentConsistency(zcDocument* doc, zcEntrySnapshot* snapshot, zsConsistencyReport& report);
