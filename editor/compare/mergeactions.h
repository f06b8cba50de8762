#pragma once
// The merge actions of the compare window without its window: entries of the other document
// taken over into the current one row by row (Add, Replace, Merge) or for many rows at once (the
// batch merge), with the rows and their counters following.
//
// - Every change asks first: the add or edit right of the current document, then the entry's
//   check-out (zRequestModify); a refusal changes nothing. The write lock is held only for the
//   change; the section's post-edit sequence (through zcMergeHost) follows after it.
// - Replace is whole: the other entry is copied into a detached entry first, then swapped in. The
//   homonym number stays. Sense references other entries hold into the replaced content are
//   attached again to the sense at the same sense path (positions among the sense children);
//   those whose path leads to no sense any more are reported, never dropped silently (the
//   reference to the entry itself stays).
// - Merge stops at a node that cannot be made; what was merged is still marked changed, refreshed
//   and reported.
// - The batch (and Add of several rows) stops before the next row when the progress reports a
//   cancel; each row's action is whole, so the rows done stay done and are counted.
// GUI thread only.
#include <functional>
#include <string>
#include <vector>

#include "editor/compare/compareengine.h"
#include "quendle/model/clone.h"

class zcEntry;
class zcReferences;

/// What the actions need of the section window of the compared section.
class zcMergeHost
{
public:
    virtual ~zcMergeHost() = default;
    /// `entry` was just inserted into the section: the section takes it up (homonyms renumbered,
    /// its rows listed) and, with `select`, selects and shows it. A batch passes false and names
    /// its last inserted entry to BatchEnded.
    virtual void EntryInserted(zcEntry* entry, bool select) = 0;
    /// A batch has ended: `lastInserted` (null when it inserted none) is selected and the views
    /// follow once.
    virtual void BatchEnded(zcEntry* lastInserted) = 0;
    /// The content of `entry` was rewritten: the section's post-edit sequence (changed mark and
    /// stamp, dirty document, its rows, the announcement).
    virtual void EntryContentChanged(zcEntry* entry) = 0;
    /// A message for the user (an error box when `error`).
    virtual void ShowMessage(const std::wstring& text, bool error) = 0;
};

/// A merge restriction: a list attribute of the other document and an item ID of its list.
struct zsMergeRestriction
{
    zcAttribute* pAttr = nullptr;
    int nItemID = 0;
    bool operator==(const zsMergeRestriction& o) const { return pAttr == o.pAttr && nItemID == o.nItemID; }
};

/// The options of Merge (the settings and the restrictions page).
struct zsMergeOptions
{
    /// "/Compare" SameID: sub-elements matched by element type and node ID.
    bool bSameID = false;
    /// "/CompareMerge" SkipDuplicateSubtreesDuringMerge.
    bool bSkipDuplicates = true;
    /// The duplicate test's switches (element type IDs are never compared).
    zsCompareTreeOptions tree;
    /// The unticked fields of the field list, of the current document (null attribute: the element).
    std::vector<zcCloneContext::zcField> aIgnoreFields;
    /// With SameID only: a sub-element passes when one of them holds on it.
    std::vector<zsMergeRestriction> aRestrictions;
};

/// A sense reference that could not be attached again: the referring entry and the sense path.
struct zsLostSenseRef
{
    std::wstring sReferrer;
    std::wstring sPath;  ///< "1.2": the positions from the outermost sense down
    /// Set instead: a reference of the other dictionary's entry `sReferrer` that was not taken
    /// over, as this dictionary lacks what it leads to ("lemma [n], node 1.2" there).
    std::wstring sTarget;
};

enum class zeMergeOutcome
{
    Done,
    Nothing,  ///< the row has not what the action needs
    Refused,  ///< no right or no check-out: nothing changed
    Stopped,  ///< Merge stopped at a node that could not be made (what was merged stays)
};

/// The batch page's options. Replace always, replace if newer and merge all exclude each other.
struct zsBatchOptions
{
    bool bSelection = false;
    bool bAddAll = true;
    bool bReplaceAlways = false;
    bool bReplaceIfNewer = false;
    bool bMergeAll = false;
};

/// The batch boxes: 0 selection, 1 add all, 2 replace always, 3 replace if newer, 4 merge all.
/// Setting one of 2-4 to `on` clears the other two.
void zSetBatchOption(zsBatchOptions& options, int box, bool on);

struct zsBatchSummary
{
    int nAdded = 0;
    int nReplaced = 0;
    int nMerged = 0;
    int nRefused = 0;
    bool bCancelled = false;
};

/// The summary's text: the title line, then added, replaced and merged with their counts, and the
/// refused check-outs when there were any. `texts`: the summary, added, replaced, merged and
/// refused labels.
std::wstring zBatchSummaryText(const zsBatchSummary& summary, const std::vector<std::wstring>& texts);

/// The list attributes a merge may be restricted by: of each element type the entry element of
/// `other` allows as a child, each attribute that has a list, in structure order.
std::vector<zcAttribute*> zMergeRestrictionAttributes(zcDocument* other);
/// Ticks (adds, once) or unticks (removes) the restriction to item `itemID` of `attr`.
void zSetMergeRestriction(std::vector<zsMergeRestriction>& restrictions, zcAttribute* attr, int itemID, bool on);

/// The entries of the listed rows that have a current entry, in list order (what Tag tags).
std::vector<zcEntry*> zCompareTagTargets(const std::vector<zsCompareItem*>& listedRows);

class zcMergeActions
{
public:
    zcMergeActions(zcCompareEngine& engine, zcMergeHost& host) : m_Engine(engine), m_Host(host) {}

    zsMergeOptions& Options() { return m_Options; }

    /// Copies the row's other entry into the current section as a new entry (marked changed and
    /// new). An other-only row becomes a pair; a row that had a current entry keeps it and a new
    /// current-only row follows it (returned in `newRow` when given).
    zeMergeOutcome Add(zsCompareItem* row, zsCompareItem** newRow = nullptr);
    /// Overwrites the row's current entry with its other entry (see above).
    zeMergeOutcome Replace(zsCompareItem* row);
    /// Copies the other entry's sub-elements into the current entry.
    zeMergeOutcome Merge(zsCompareItem* row);

    /// Runs the batch over `rows` (the caller's copy) in order. `progress` (percent done) is asked
    /// before each row; false stops there.
    zsBatchSummary Batch(const zsBatchOptions& options, const std::vector<zsCompareItem*>& rows,
                         const std::function<bool(int percent)>& progress);

    /// Add of several rows at once: each row's other entry added as Add does (rows without one
    /// are passed over), as one batch: the section lists each entry without selecting it and
    /// selects the last one added once at the end, and a reference to an entry added later in the
    /// same call is taken over when it ends. Nothing is told to the user (see ReportAddedRows).
    /// Without the add right nothing changes (nRefused 1). `progress` as in Batch. The current-only
    /// rows made for rows that had a current entry are appended to `newRows` when given.
    zsBatchSummary AddRows(const std::vector<zsCompareItem*>& rows, const std::function<bool(int percent)>& progress,
                           std::vector<zsCompareItem*>* newRows = nullptr);
    /// Tells the user, once each, what AddRows ended with: the refusal and the references it
    /// could not take over (a caller with a progress shown closes it first).
    void ReportAddedRows(const zsBatchSummary& summary);

    /// The sense references the last action (or batch) could not attach again.
    const std::vector<zsLostSenseRef>& LostRefs() const { return m_aLost; }
    /// The message listing them; empty when there are none.
    std::wstring LostRefsMessage() const;

private:
    struct zsSavedSenseRef
    {
        zcReferences* pRefs = nullptr;
        moID nRefType = 0;
        std::vector<int> aPath;
    };
    bool MayEdit(zcEntry* entry);
    void SaveSenseRefs(zcEntry* entry, zcNode* node, std::vector<zsSavedSenseRef>& saved);
    void RecreateSenseRefs(zcEntry* entry, const std::vector<zsSavedSenseRef>& saved);
    zeMergeOutcome DoAdd(zsCompareItem* row, zsCompareItem** newRow);
    zeMergeOutcome DoReplace(zsCompareItem* row);
    zeMergeOutcome DoMerge(zsCompareItem* row);
    /// A references node taken over in a batch that left out what this dictionary lacked then;
    /// mapped again when the batch ends, as the batch may have added it meanwhile.
    struct zsDeferredRefs
    {
        zcNode* pCopy = nullptr;
        zcNode* pSource = nullptr;
        zcEntry* pEntry = nullptr;
        zcEntry* pOther = nullptr;
        zsCompareItem* pRow = nullptr;  ///< compared again afterwards; null for a current-only row
    };
    void ReportLost(size_t from);
    void BeginBatch();
    /// The deferred references resolved, then the section's views follow once.
    void EndBatch();
    /// Fills the references nodes a clone with bRefsAtEnd listed, each leading to what stands at
    /// the same place here; in a batch one that left something out is kept for the batch's end.
    void MapTakenOverRefs(zcCloneContext& ctx, zcEntry* entry, zcEntry* other, zsCompareItem* row);
    /// At a batch's end: the kept references nodes mapped again, their entries refreshed and
    /// their rows compared again; what is still missing is reported.
    void ResolveDeferredRefs();
    /// The references of `other` (the entry taken over) a copy left out, into the report.
    void NoteUnresolved(zcEntry* other, zcCloneContext& ctx);

    zcCompareEngine& m_Engine;
    zcMergeHost& m_Host;
    zsMergeOptions m_Options;
    std::vector<zsLostSenseRef> m_aLost;
    bool m_bInBatch = false;
    zcEntry* m_pLastInserted = nullptr;  ///< by the running batch
    std::vector<zsDeferredRefs> m_aDeferred;
};
