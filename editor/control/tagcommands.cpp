/*
 * Runs the tag commands on section windows and deletes tagged rows in one batch.
 * zDeleteTaggedEntries keeps the targets that show the given document, counts their tagged rows,
 * asks once, and then works through one target at a time. Entries go to the target's
 * DeleteEntryInBatch and other nodes to DeleteSubNode. zDeleteEntryInBatch holds the entry
 * deletion itself: permission, edit gate, plan, checkout and only then the change. Other users'
 * changes can remove nodes meanwhile, so node sets are used to notice pointers that have gone
 * stale.
 */
#include "editor/control/tagcommands.h"

#include <wx/defs.h>

#include <set>
#include <string>

#include "Shared/editing/editgate.h"
#include "Shared/localisation/translate.h"
#include "Shared/messages/messagebox.h"
#include "editor/control/entrydelete.h"
#include "editor/control/settingsdialogs.h"
#include "quendle/base/debug.h"
#include "quendle/base/log.h"
#include "quendle/filter/nodeset.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/node.h"
#include "quendle/model/references.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/runtime/progress.h"

std::vector<zcTagCommandTarget*> zGetTagCommandTargets(zcSectionWindowSource* frame)
{
    std::vector<zcTagCommandTarget*> targets;
    if (!frame)
        return targets;
    // The cast goes sideways from one interface to another, so a window that does not implement
    // zcTagCommandTarget gives null and is left out.
    for (zcSectionSettingsTarget* window : frame->GetSectionSettingsTargets())
        if (auto* target = dynamic_cast<zcTagCommandTarget*>(window))
            targets.push_back(target);
    return targets;
}

void zDoSectionCommand(zcTagCommandTarget* target, int kind)
{
    zcDebugInfo scope("CController::DoSectionCommand");
    if (!target)
        return;
    switch (kind) {
    case 0:
        target->TagAllRows();
        target->RequestTagRefresh(true);
        break;
    case 1:
        if (!target->HasSelectedEntryForTags())
            return;
        target->TagRangeToSelectedEntry();
        target->RequestTagRefresh(true);
        break;
    case 2:
        target->ClearAllTags();
        target->RequestTagRefresh(true);
        break;
    case 3:
        target->InvertTagged();
        target->RequestTagRefresh(false);
        break;
    case 4:
        target->FilterTagged();
        break;
    default:
        break;
    }
}

const char* zTagCommandUsageRecord(int kind)
{
    // The order carries meaning: the first five records follow the kinds of zDoSectionCommand, and
    // the next five repeat them for the current section. Record 7, for example, is 5 + 2, clear
    // all tags. A new record also needs the bound of 10 below changed.
    static const char* const kRecords[] = {
        "cmd,TAG_ALLSECTIONS_TAGALL",         "cmd,TAG_ALLSECTIONS_TAGRANGE",
        "cmd,TAG_ALLSECTIONS_CLEARALLTAGS",   "cmd,TAG_ALLSECTIONS_INVERTTAGS",
        "cmd,TAG_ALLSECTIONS_FILTERTAGGED",   "cmd,TAG_CURRENTSECTION_TAGALL",
        "cmd,TAG_CURRENTSECTION_TAGRANGE",    "cmd,TAG_CURRENTSECTION_CLEARALLTAGS",
        "cmd,TAG_CURRENTSECTION_INVERTTAGS",  "cmd,TAG_CURRENTSECTION_FILTERTAGGED"};
    return kind >= 0 && kind < 10 ? kRecords[kind] : nullptr;
}

bool zDeleteEntryInBatch(zcDocument* doc, zcEntry* entry, void* sender)
{
    // Besides the missing right to delete, TMX, XLIFF and XML documents are refused here, before
    // the edit gate is asked for anything.
    if (!doc || !entry || !zUserCanDeleteEntries(doc) || zIsTMXOrXLIFFOrXMLDocument(doc))
        return false;
    zcNodeSet watch;
    watch.AddNode(entry);
    zeChangedStatus status = CHANGEDSTATUS_NONE;
    if (!zRequestModify(entry, status, true, nullptr))
        return false;
    const zsEntryDeletion plan = zPlanEntryDeletion(entry);
    switch (watch.NodeNotInSet(entry) ? zeEntryDeletionCheckout::EntryGone : zCheckOutForEntryDeletion(plan)) {
    case zeEntryDeletionCheckout::Granted:
        break;
    case zeEntryDeletionCheckout::EntryGone:
        moLogVisibleWarning("Sorry, entry may have remotely deleted");
        return false;
    case zeEntryDeletionCheckout::ReferrerRefused:
    case zeEntryDeletionCheckout::HomonymRefused:
        moLogVisibleWarning("Delete: Error: Could not check out or modify all required entries");
        return false;
    }
    // Reached only with Granted, since the other outcomes have returned false above.
    zApplyEntryDeletion(doc, plan, sender);
    return true;
}

namespace
{
/// Removes a sub-node shown as a list row: through the edit gate, then under the write lock.
bool DeleteSubNode(zcDocument* doc, zcNode* node)
{
    // A node without a parent is refused before the edit gate is asked.
    if (!node->GetParent())
        return false;
    zeChangedStatus status = CHANGEDSTATUS_NONE;
    if (!zRequestModify(node, status, true))
        return false;
    zcDocumentWriteLock lock(doc);
    // The entry is looked up while the node still exists. After the two deletions below, `node`
    // serves only as an address to compare, never to read from.
    zcEntry* entry = zGetNodeEntry(node);
    doc->DeleteTreeFromDoc(node);
    doc->DeleteTreeFromMem(node);
    if (entry && entry != node)
        entry->SetChanged(true, true);
    doc->SetDirty();
    return true;
}
} // namespace

zsTaggedDeletion zDeleteTaggedEntries(zcDocument* doc, const std::vector<zcTagCommandTarget*>& targets,
                                      zcProgress* progress)
{
    zcDebugInfo scope("CController::DeleteTaggedEntries");
    zsTaggedDeletion result;
    if (!doc || !zUserCanDeleteEntries(doc))
        return result;
    // Nodes must be deleted through windows of their own document, so null targets and those
    // showing another document are dropped first.
    std::vector<zcTagCommandTarget*> ours;
    for (zcTagCommandTarget* target : targets)
        if (target && target->GetTagDocument() == doc)
            ours.push_back(target);
    // This counts rows, while the deletion below counts distinct nodes. With three tagged rows of
    // which two show the same node, nTagged is 3 and nDeleted can reach 2.
    for (zcTagCommandTarget* target : ours)
        for (zcNode* node : target->GetTagRowNodes())
            if (target->IsTagged(node))
                ++result.nTagged;
    const bool unattended = zApp()->GetNoUserInteraction();
    if (result.nTagged == 0) {
        if (!unattended) {
            const std::wstring text = zTranslate("MESSAGE_NOTHING_TO_DO");
            zMessageBox(text, text, wxOK | wxICON_INFORMATION);
        }
        return result;
    }
    if (!unattended) {
        if (zMessageBox(zTranslate("GENERIC_CONFIRM_DANGEROUS"), zTranslate("MESSAGETITLE_WARNING"),
                        wxYES_NO | wxNO_DEFAULT | wxICON_WARNING) != wxYES)
            return result;
        result.bAsked = true;
    }
    // The rows are fetched again for each target instead of being kept from the count, because the
    // question and the earlier targets' deletions may have changed them.
    for (zcTagCommandTarget* target : ours) {
        // Ordered by address so that a node shown in several rows is deleted once; the watch list
        // drops nodes deleted while the batch runs (another user's change from a server).
        std::set<zcNode*> nodes;
        zcNodeSet watch;
        for (zcNode* node : target->GetTagRowNodes())
            if (target->IsTagged(node) && nodes.insert(node).second)
                watch.AddNode(node);
        if (nodes.empty())
            continue;
        const int count = static_cast<int>(nodes.size());
        if (progress)
            progress->Init(zTranslate("GENERIC_PLEASEWAIT"), zProgressCountText(0, count), count,
                           zPROGRESS_CAN_ABORT | zPROGRESS_APP_MODAL | zPROGRESS_AUTO_HIDE | zPROGRESS_ELAPSED_TIME |
                               zPROGRESS_SMOOTH | zPROGRESS_REMAINING_TIME);
        int position = 0;
        target->BeginDeletionRun();
        for (zcNode* node : nodes) {
            // A cancel is noticed only when ShouldUpdate lets the call through. Leaving by break,
            // not return, still reaches EndDeletionRun, which must follow every begin.
            if (progress && progress->ShouldUpdate() && !progress->Update(position, zProgressCountText(position, count))) {
                result.bCancelled = true;
                break;
            }
            ++position;
            // This test must come before the IsClass call below: the pointer of a deleted node may
            // be compared but not followed.
            if (!watch.NodeInSet(node)) {
                moLogVisibleWarning("Skipping entry that appears to have been remotely deleted (the most likely reason "
                                    "for this is if another user deleted the entry)");
                ++result.nSkipped;
                continue;
            }
            const bool deleted = node->IsClass(NODE_ENTRY) ? target->DeleteEntryInBatch(static_cast<zcEntry*>(node))
                                                           : DeleteSubNode(doc, node);
            if (deleted)
                ++result.nDeleted;
            else
                ++result.nSkipped;
        }
        target->EndDeletionRun();
        target->RequestTagRefresh(true);
        if (result.bCancelled)
            break;
    }
    moLog("DeleteTaggedEntries: %d of %d tagged rows deleted%s", result.nDeleted, result.nTagged,
          result.bCancelled ? " (cancelled)" : "");
    // An unattended run leaves the cancellation to the log line above, since nobody could close
    // the box.
    if (result.bCancelled && !unattended)
        zMessageBox(L"Deletion cancelled: " + std::to_wstring(result.nDeleted) + L" of " +
                        std::to_wstring(result.nTagged) + L" tagged entries were deleted; the others are unchanged.",
                    zTranslate("MESSAGETITLE_WARNING"), wxOK | wxICON_INFORMATION);
    return result;
}
