#pragma once
// The tag commands of the Tag menu, run on one section window or on all of them, and the deletion
// of a document's tagged entries in one batch. A section window is reached through
// zcTagCommandTarget, which it implements; the controller finds the targets among the frame's
// section windows. Window-free; GUI thread.
#include <vector>

class zcDocument;
class zcEntry;
class zcNode;
class zcProgress;
class zcSectionWindowSource;

/// What the tag commands use of a section window.
class zcTagCommandTarget
{
public:
    virtual ~zcTagCommandTarget() = default;
    virtual zcDocument* GetTagDocument() const = 0;
    /// The nodes the entry list shows, in display order (entries, or sub-nodes shown as rows).
    virtual std::vector<zcNode*> GetTagRowNodes() const = 0;
    virtual bool HasSelectedEntryForTags() const = 0;
    virtual bool IsTagged(const zcNode* node) const = 0;
    /// Tags the node of every entry-list row.
    virtual void TagAllRows() = 0;
    virtual bool TagRangeToSelectedEntry() = 0;
    virtual void ClearAllTags() = 0;
    virtual void InvertTagged() = 0;
    /// Makes the window's tagged-entries filter its current filter.
    virtual void FilterTagged() = 0;
    /// Asks the next idle pass to repaint the entry-list rows, and to rebuild the preview when
    /// `preview`.
    virtual void RequestTagRefresh(bool preview) = 0;
    /// Deletes an entry the list shows without asking (one of a batch); true when it was deleted.
    virtual bool DeleteEntryInBatch(zcEntry* entry) = 0;
    /// Around a batch's deletions: the list may let the rows of the deleted entries go together
    /// at the end. Every begin is followed by an end, also when the batch is cancelled.
    virtual void BeginDeletionRun() {}
    virtual void EndDeletionRun() {}
};

/// The section windows the frame names that are tag-command targets, in order.
std::vector<zcTagCommandTarget*> zGetTagCommandTargets(zcSectionWindowSource* frame);

/// One section command on a target (null: nothing): 0 tag all, 1 tag range (only with a selected
/// entry), 2 clear all tags, 3 invert, 4 filter tagged; other kinds do nothing. Each change asks
/// for the row repaint; tag all, tag range and clear also for the preview.
void zDoSectionCommand(zcTagCommandTarget* target, int kind);

/// The usage-log record of tag command 0..9 ("cmd," + "TAG_ALLSECTIONS_TAGALL" ...); null for
/// other kinds.
const char* zTagCommandUsageRecord(int kind);

/// The outcome of a tagged deletion.
struct zsTaggedDeletion
{
    int nTagged = 0;     ///< tagged rows the lists showed
    int nDeleted = 0;    ///< entries and sub-nodes deleted
    int nSkipped = 0;    ///< refused, or deleted elsewhere meanwhile
    bool bAsked = false; ///< the confirmation was asked (and answered Yes)
    bool bCancelled = false;
};

/// Deletes the tagged rows the targets of `doc` show (tagged entries hidden by a filter stay).
/// Nothing without a document or without the right to delete entries. With no tagged row the
/// "nothing to do" notice is shown; otherwise the dangerous-operation question is asked once
/// (both skipped without user interaction, where the deletion runs unasked). `progress` (may be
/// null) is initialised per section with "[p/n]"; a cancel ends the whole batch, and the entries
/// deleted so far are reported. Entries go through the target's batch deletion; sub-nodes shown
/// as rows through the edit gate (zRequestModify), each under the document's write lock for the
/// deletion itself. Nodes deleted elsewhere meanwhile are skipped with a visible warning.
zsTaggedDeletion zDeleteTaggedEntries(zcDocument* doc, const std::vector<zcTagCommandTarget*>& targets,
                                      zcProgress* progress);

/// Deletes an entry as one of a batch, without questions, through the deletion core the section
/// window uses (entrydelete.h): needs the right to delete entries and the edit gate's consent
/// (zRequestModify, asked quietly) for the entry, for every entry that refers to it and for the
/// homonyms whose numbers change; nothing changes unless all were granted (a refusal is reported
/// as a visible warning). Under the write lock the references to it are removed (their entries
/// marked changed), its homonyms are numbered again, the entry's rows go (Evt_EntryPreDelete from
/// `sender`), the entry leaves the document and the document becomes dirty. True when it was
/// deleted.
bool zDeleteEntryInBatch(zcDocument* doc, zcEntry* entry, void* sender);
