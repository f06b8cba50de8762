/*
 * Replaces a changed entry by its stored state and repairs the references that other entries hold
 * to it. The order matters: ask the user, check out the entry and its referrers, record the
 * incoming references, clear the selection, fetch the stored entry, swap it in if it is a new
 * object, then replay the records. Node sets tell along the way whether the entry and the recorded
 * containers still exist, because these steps can destroy them.
 */
#include "editor/section/entryrestore.h"

#include <wx/defs.h>

#include <map>

#include "Shared/editing/editgate.h"
#include "Shared/localisation/translate.h"
#include "Shared/messages/messagebox.h"
#include "editor/section/entrydeletion.h"
#include "editor/section/sectionentries.h"
#include "quendle/base/log.h"
#include "quendle/filter/nodeset.h"
#include "quendle/io/io.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/references.h"
#include "quendle/runtime/appcontext.h"

namespace
{
const wchar_t* const kRestoredGone =
    L"It seems that the entry you attempted to restore has been deleted.(Usually this means another user has "
    L"remotely deleted the entry. Also, this usually only happens if the entry was somehow modified locally without "
    L"being checked out.)";
const wchar_t* const kOldGone = L"Entry restore: Old entry seems to have been deleted (possibly remote delete by another user?)";
const wchar_t* const kNotRestored = L"The entry could not be restored from the data source; it is left as it was.";
const wchar_t* const kNotReplaced = L"The entry could not be replaced by its stored state; it is left as it was.";
const wchar_t* const kReferrersRefused =
    L"Sorry, could not check out or modify all entries that refer to this entry. Please try again once those "
    L"entries have been checked in.";

// Without a user the confirmation counts as given and the message boxes are left out; the return
// value still tells of a refusal.
bool Unattended()
{
    return zApp()->GetNoUserInteraction();
}

/// Removes the references of `entry` to entries or senses that no longer resolve; true when one
/// went.
bool DropDanglingRefs(zcEntry* entry, zcLanguage* language)
{
    bool dropped = false;
    std::vector<zcNode*> containers;
    entry->FindDescendantsOfClassType(NODE_REFERENCES, containers);
    for (zcNode* node : containers) {
        auto* refs = static_cast<zcReferences*>(node);
        // Runs backwards because a removal shifts the later indexes down; the loop over the senses
        // does the same.
        for (int i = refs->GetNumRefEntries(); i-- > 0;) {
            if (!refs->GetRefEntry(i)) {
                refs->RemoveRefEntryByIndex(static_cast<unsigned>(i));
                dropped = true;
                continue;
            }
            const moID target = refs->GetRefEntryID(i);
            for (int j = refs->GetNumRefSenses(target); j-- > 0;)
                if (!refs->GetRefSense(target, j)) {
                    refs->RemoveRefSenseByIndex(target, static_cast<unsigned>(j));
                    dropped = true;
                }
        }
        // A node left without a reference goes with its last one.
        zDropEmptiedReferences(refs);
    }
    if (!containers.empty() && language)
        language->RebuildRefCache(true);
    return dropped;
}
/// The references node the old entry's deletion took with its last reference, made again where it
/// stood (once for each node it was); null when its place is gone or lies in the restored entry,
/// which brings its own.
zcReferences* MadeAgain(zcDocument* doc, const zsIncomingRef& r, zcEntry* restored,
                        std::map<const zcReferences*, zcReferences*>& made)
{
    // Several records may name one lost container: the first makes the new node and the rest share
    // it. The old pointer serves only as a key and is not followed, since its node is gone.
    if (auto it = made.find(r.pContainer); it != made.end())
        return it->second;
    zcNode* parent = r.nContainerParent ? doc->FindNodeByID(r.nContainerParent) : nullptr;
    if (!parent || parent == restored || parent->IsDescendantOf(restored) || !zGetNodeEntry(parent))
        return nullptr;
    zcNode* node = doc->AllocateElementByID(r.nContainerElement);
    if (!node || !node->IsKindOfClass(NODE_REFERENCES)) {
        // The node is not in the tree yet, so nothing else would free it.
        if (node)
            doc->DeleteTreeFromMem(node);
        return nullptr;
    }
    parent->AddChildOrdered(node);
    return made[r.pContainer] = static_cast<zcReferences*>(node);
}
} // namespace

std::vector<zsIncomingRef> zRecordIncomingRefs(zcEntry* entry)
{
    std::vector<zsIncomingRef> out;
    if (!entry)
        return out;
    std::vector<zcReferences*> containers;
    LemmaFindReferrers(entry, containers);
    const moID id = entry->GetID();
    for (zcReferences* refs : containers) {
        if (!refs->HasRefEntry(id))
            continue;
        // Kept as plain IDs, because the container may be destroyed before the records are
        // replayed and could not be asked then.
        const uint32_t parent = refs->GetParent() ? static_cast<uint32_t>(refs->GetParent()->GetID()) : 0;
        const uint32_t element = static_cast<uint32_t>(refs->GetElementTypeID());
        out.push_back({refs, id, refs->GetRefTypeByEntry(id), false, parent, element});
        // The entry's own record comes before those of its senses, so the replay deals with the
        // entry reference first. A container that refers to the entry and two of its senses gives
        // three records.
        for (int j = 0; j < refs->GetNumRefSenses(id); ++j) {
            const moID sense = refs->GetRefSenseID(id, j);
            out.push_back({refs, sense, refs->GetRefTypeBySense(sense), true, parent, element});
        }
    }
    return out;
}

bool zCanRestoreEntry(zcEntry* entry, zcIO* io)
{
    return entry && io && io->CanRestore() && entry->HasChanged() && !entry->IsNew();
}

bool zRestoreEntry(zcSectionEntries& entries, zcEntry* entry, zcIO* io)
{
    zcLog::LogStr("Lang: LemmaRestore");
    if (!io)
        io = zApp()->GetCurrentIO();
    if (!zCanRestoreEntry(entry, io))
        return false;
    zcDocument* doc = zGetNodeDoc(entry);
    zcLanguage* language = entries.GetLanguage();
    if (!doc || !zUserCanEditEntries(doc))
        return false;
    // Asked before any check-out, so a No leaves the entry and its referrers as they were.
    if (!Unattended() &&
        zMessageBox(zTranslate("ENTRY_RESTORE_ARE_YOU_SURE"), zTranslate("MESSAGETITLE_CONFIRM"),
                    wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION) != wxYES)
        return false;

    // The entry and every entry whose references may change are checked out first.
    zcNodeSet watch;
    // Lets the code ask whether the entry still exists after steps that may remove it, when the
    // bare pointer could no longer be followed.
    watch.AddNode(entry);
    zeChangedStatus status = CHANGEDSTATUS_NONE;
    if (!zRequestModify(entry, status, false, nullptr)) {
        entries.UpdateSectionUIIfEntryChanged(entry, status);
        return false;
    }
    const std::vector<zcEntry*> referrers = zEntryReferrers(entry);
    zcNodeSet referring;
    bool refused = false;
    // A refusal does not end the loop: the remaining referrers are still asked, and one refusal is
    // enough to give up before the entry is restored.
    for (zcEntry* r : referrers) {
        referring.AddNode(r);
        zeChangedStatus s = CHANGEDSTATUS_NONE;
        if (!zRequestModify(r, s, true, nullptr))
            refused = true;
    }
    if (watch.NodeNotInSet(entry)) {
        moLogVisibleWarningStr(kRestoredGone);
        return false;
    }
    if (refused) {
        if (!Unattended())
            zMessageBox(kReferrersRefused, zTranslate("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR);
        return false;
    }

    // Has to come before Restore, which may remove the references or the nodes that hold them.
    const std::vector<zsIncomingRef> records = zRecordIncomingRefs(entry);
    zcNodeSet containers;  // a container inside the entry goes when the entry is restored
    for (const zsIncomingRef& r : records)
        containers.AddNode(r.pContainer);
    moLog("CSection::SetSelectedEntry(%d)", 0);
    // The selection must not stay on an entry that may be replaced. It is set again on success, or
    // when the data source gives nothing and the entry is still there.
    entries.SetSelectedEntry(0u, false);

    // There are three outcomes: null when nothing was restored, the same object when it was
    // restored in place, or a new object that is not in the language yet and must be freed here if
    // it cannot be inserted.
    zcEntry* restored = io->Restore(entry);
    if (!restored) {
        if (watch.NodeInSet(entry))
            entries.SetSelectedEntry(static_cast<unsigned>(entry->GetID()), true);
        if (!Unattended())
            zMessageBox(kNotRestored, zTranslate("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR);
        moLog("Restore: the data source gave nothing for entry %u", entry->GetID());
        return false;
    }
    if (restored == entry) {
        moLog(L"RESTORE(id=%d %ls)", static_cast<int>(entry->GetID()), entry->GetLemmaSignL().c_str());
        entries.LemmaSignHasChanged(entry);
        if (watch.NodeNotInSet(entry)) {
            moLogVisibleWarningStr(kRestoredGone);
            return false;
        }
    } else {
        zcLog::LogStr("RESTORE:InsertEntry");
        // The old entry goes first (the restored one carries its node IDs); when it cannot go,
        // the restore is abandoned rather than leaving two copies.
        if (watch.NodeNotInSet(entry)) {
            moLogVisibleWarningStr(kOldGone);
        } else if (!zDeleteEntry(entries, entry, true)) {
            doc->DeleteTreeFromMem(restored);
            if (!Unattended())
                zMessageBox(kNotReplaced, zTranslate("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR);
            return false;
        }
        int at = -1;
        {
            zcDocumentWriteLock lock(doc);
            // A missing language counts as a failed insertion. The lock covers the insertion only
            // and is released before the list is told.
            at = language ? language->InsertEntry(restored) : -1;
        }
        if (at < 0) {
            doc->DeleteTreeFromMem(restored);
            moLogVisibleWarningStr(kRestoredGone);
            return false;
        }
        entries.OnInsertNewLemma(restored);
    }

    zcLog::LogStr("RESTORE:FindRefs");
    {
        zcDocumentWriteLock lock(doc);
        // The stored state referred to entries or senses that are gone meanwhile (deleted and not
        // saved yet): the entry differs from its stored row, so the next save writes it.
        if (DropDanglingRefs(restored, language)) {
            restored->SetChanged(true, false);
            doc->SetDirty();
        }
        const moID id = restored->GetID();
        std::vector<zcEntry*> touched;
        std::map<const zcReferences*, zcReferences*> made;
        for (const zsIncomingRef& r : records) {
            zcReferences* refs = containers.NodeInSet(r.pContainer) ? r.pContainer : nullptr;
            // A lost container is made again only if the restored entry has the target: the entry
            // ID must match, or the sense must exist in it.
            const bool brings = r.bSense ? restored->FindDescendantByID(r.nID) != nullptr : r.nID == id;
            if (!refs && brings)
                refs = MadeAgain(doc, r, restored, made);
            if (!refs)
                continue;
            bool changed = false;
            // With recorded senses 9 and 12 and only 9 in the restored entry, 9 is added again if
            // missing and 12 is removed if still referred to. The tests before each step keep a
            // reference that survived from being added twice.
            if (!r.bSense) {
                if (r.nID == id && !refs->HasRefEntry(id)) {
                    refs->AddRefEntry(id, r.nType);
                    changed = true;
                }
            } else if (restored->FindDescendantByID(r.nID)) {
                if (!refs->HasRefSense(id, r.nID)) {
                    refs->AddRefSense(id, r.nID, r.nType);
                    changed = true;
                }
            } else if (refs->GetRefEntryIDFromSenseID(r.nID) != 0) {
                // The sense is not in the stored entry: the reference to it would point nowhere.
                refs->RemoveRefSense(r.nID);
                changed = true;
            }
            zcEntry* owner = zGetNodeEntry(refs, true);
            // Only a real change marks the owner as changed; the restored entry is left out, so
            // replaying references inside it does not mark it.
            if (changed && owner && owner != restored) {
                owner->SetChanged(true, false);
                touched.push_back(owner);
            }
        }
        // Set once after all records are replayed, so the cache is not rebuilt for each of them.
        if (language)
            language->m_bRebuildRefCache = true;
        for (zcEntry* e : touched)
            entries.UpdateLemmaListOnEntryChange(e);
    }
    entries.UpdateLemmaListOnEntryChange(restored);
    // Selected by the ID of the restored entry, which may be another object than the one passed
    // in.
    entries.SetSelectedEntry(static_cast<unsigned>(restored->GetID()), true);
    return true;
}
