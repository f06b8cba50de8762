/*
 * Deletes an entry in three stages: plan, check-out and change. The plan holds raw pointers to the
 * referring entries and to the homonyms that get a new number; the check-out requests each of them
 * and tests that they still exist; the last stage edits them and then takes the entry out. A plan
 * describes the document at the moment it was made, so it should be carried out right after a
 * Granted check-out. zDeleteEntryUnattended runs the whole sequence, starting with the check-out
 * of the entry itself and stopping at the first refusal.
 */
#include "editor/control/entrydelete.h"

#include <algorithm>

#include "Shared/editing/editgate.h"
#include "quendle/base/log.h"
#include "quendle/filter/nodeset.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/references.h"
#include "quendle/runtime/coreevents.h"

// The new numbers come from the position, not from the old values, so gaps close: {1, 2, 3}
// without index 1 gives {1, 2}, and {1, 3, 4} without index 0 gives {1, 2} too. From {1, 2} a
// single {0} remains.
std::vector<int> zHomonymNumbersAfterDelete(const std::vector<int>& numbers, size_t deleted)
{
    if (deleted >= numbers.size())
        return numbers;
    std::vector<int> out;
    int next = numbers.size() == 2 ? 0 : 1;
    for (size_t i = 0; i < numbers.size(); ++i) {
        if (i == deleted)
            continue;
        out.push_back(next++);
    }
    return out;
}

std::vector<zcEntry*> zEntryReferrers(zcEntry* entry)
{
    std::vector<zcEntry*> out;
    if (!entry)
        return out;
    std::vector<zcReferences*> containers;
    LemmaFindReferrers(entry, containers);
    for (zcReferences* refs : containers) {
        zcEntry* referrer = zGetNodeEntry(refs, true);
        // An entry may hold several references nodes that point here; the search in `out` keeps
        // its first occurrence, so it is planned and later edited once.
        if (referrer && referrer != entry && std::find(out.begin(), out.end(), referrer) == out.end())
            out.push_back(referrer);
    }
    return out;
}

zsEntryDeletion zPlanEntryDeletion(zcEntry* entry)
{
    zsEntryDeletion plan;
    plan.pEntry = entry;
    if (!entry)
        return plan;
    plan.aReferrers = zEntryReferrers(entry);
    zcLanguage* language = zGetNodeSection(entry);
    if (entry->GetHomNum() > 0 && language) {
        std::vector<zcEntry*> homonyms;
        language->FindAllExactHomonyms(entry, homonyms);
        // The entry's place in the homonym list decides which number falls away. If the list does
        // not contain it, no renumbering is planned.
        const auto at = std::find(homonyms.begin(), homonyms.end(), entry);
        if (at != homonyms.end()) {
            std::vector<int> numbers;
            for (zcEntry* h : homonyms)
                numbers.push_back(h->GetHomNum());
            const std::vector<int> after =
                zHomonymNumbersAfterDelete(numbers, static_cast<size_t>(at - homonyms.begin()));
            // `after` has one element fewer than `homonyms`, so k advances for survivors alone.
            // With A1, B2, C3 and B deleted, `after` is {1, 2}: A keeps 1 and stays out of the
            // plan, C is planned with 2.
            size_t k = 0;
            for (zcEntry* h : homonyms) {
                if (h == entry)
                    continue;
                if (h->GetHomNum() != after[k])
                    plan.aRenumber.emplace_back(h, after[k]);
                ++k;
            }
        }
    }
    return plan;
}

zeEntryDeletionCheckout zCheckOutForEntryDeletion(const zsEntryDeletion& plan)
{
    // Both sets are filled before the first request, because a request may delete entries and a
    // raw pointer from the plan cannot tell that.
    zcNodeSet watch;
    watch.AddNode(plan.pEntry);
    zcNodeSet touched;
    for (zcEntry* r : plan.aReferrers)
        touched.AddNode(r);
    for (const auto& [h, n] : plan.aRenumber)
        touched.AddNode(h);
    bool refusedReferrer = false;
    bool refusedHomonym = false;
    for (zcEntry* r : plan.aReferrers) {
        zeChangedStatus s = CHANGEDSTATUS_NONE;
        // Membership is tested first, so an entry that has gone is not passed to zRequestModify.
        if (touched.NodeNotInSet(r) || !zRequestModify(r, s, true, nullptr))
            refusedReferrer = true;
    }
    for (const auto& [h, n] : plan.aRenumber) {
        zeChangedStatus s = CHANGEDSTATUS_NONE;
        if (touched.NodeNotInSet(h) || !zRequestModify(h, s, true, nullptr))
            refusedHomonym = true;
    }
    // A second pass is needed because a later request can remove an entry that was granted
    // earlier, for instance a referrer lost while a homonym is requested.
    for (zcEntry* r : plan.aReferrers)
        refusedReferrer = refusedReferrer || touched.NodeNotInSet(r);
    for (const auto& [h, n] : plan.aRenumber)
        refusedHomonym = refusedHomonym || touched.NodeNotInSet(h);
    if (watch.NodeNotInSet(plan.pEntry))
        return zeEntryDeletionCheckout::EntryGone;
    if (refusedReferrer)
        return zeEntryDeletionCheckout::ReferrerRefused;
    if (refusedHomonym)
        return zeEntryDeletionCheckout::HomonymRefused;
    return zeEntryDeletionCheckout::Granted;
}

void zRemoveReferencesTo(zcEntry* referrer, moID entryID)
{
    if (!referrer)
        return;
    std::vector<zcNode*> containers;
    // The nodes are collected before any is changed, so dropping an emptied one does not disturb
    // the search.
    referrer->FindDescendantsOfClassType(NODE_REFERENCES, containers);
    if (referrer->IsKindOfClass(NODE_REFERENCES))
        containers.push_back(referrer);
    for (zcNode* node : containers) {
        auto* refs = static_cast<zcReferences*>(node);
        if (!refs->HasRefEntry(entryID))
            continue;
        refs->RemoveRefEntry(entryID);
        // A references node goes with its last reference.
        zDropEmptiedReferences(refs);
    }
    referrer->SetChanged(true, false);
}

void zApplyEntryDeletion(zcDocument* doc, const zsEntryDeletion& plan, void* sender,
                         const std::function<void(zcEntry*)>& changed, const std::function<void(zcEntry*)>& preDelete)
{
    zcEntry* entry = plan.pEntry;
    if (!doc || !entry)
        return;
    zcLanguage* language = zGetNodeSection(entry);
    // Held until the function returns, so `changed`, the listeners of Evt_EntryPreDelete and
    // `preDelete` run under the lock.
    zcDocumentWriteLock lock(doc);
    const moID id = entry->GetID();
    int k = 0;
    for (zcEntry* r : plan.aReferrers) {
        moLog("DeleteEntry: Delete incoming reference [%d / %d]", ++k, static_cast<int>(plan.aReferrers.size()));
        zRemoveReferencesTo(r, id);
        if (changed)
            changed(r);
    }
    for (const auto& [h, n] : plan.aRenumber) {
        h->SetHomNum(n);
        h->SetChanged(true, false);
        if (changed)
            changed(h);
    }
    doc->SetDirty();
    zcLog::LogStr("PreDel;");
    // Announced while the entry is still in the document, but after the references to it are gone
    // and its homonyms renumbered.
    Evt_EntryPreDelete.Trigger(sender, entry);
    if (preDelete)
        preDelete(entry);
    zcLog::LogStr("DelFromDoc;");
    // The reference caches change only when the entry held references or was referred to (the
    // referrers' edits mark them already); rebuilding them for every entry made a run of
    // deletions cost the whole section each time.
    std::vector<zcNode*> ownReferences;
    entry->FindDescendantsOfClassKind(NODE_REFERENCES, ownReferences);
    const bool referencesChanged = !ownReferences.empty() || !plan.aReferrers.empty();
    doc->DeleteTreeFromDoc(entry);
    zcLog::LogStr("RebuildRefCache;");
    // The section's flag has to be set before RebuildRefCache below. Without a section the
    // document's references are still marked stale.
    if (referencesChanged) {
        if (language)
            language->m_bRebuildRefCache = true;
        doc->MarkReferencesStale();
    }
    if (language)
        language->RebuildRefCache(false);
}

namespace {

// `why` continues the sentence after the entry's name. The constant false lets callers refuse and
// return in one statement.
bool RefuseDeletion(zcEntry* entry, const wchar_t* why)
{
    moLogVisibleWarningStr(L"zDeleteEntry: the entry \"" + entry->GetLemmaSignL() + L"\" " + why +
                           L"; nothing was deleted.");
    return false;
}

}  // namespace

bool zDeleteEntryUnattended(zcLanguage* section, zcEntry* entry, bool evenIfReferred)
{
    zcDocument* doc = entry ? zGetNodeDoc(entry) : nullptr;
    if (!doc || !section || entry->GetParent() != section)
        return false;
    if (!zUserCanDeleteEntries(doc))
        return RefuseDeletion(entry, L"may not be deleted by you");
    zeChangedStatus status = CHANGEDSTATUS_NONE;
    if (!zRequestModify(entry, status, true, nullptr) || !doc->RequestModify3(entry, true, nullptr))
        return RefuseDeletion(entry, L"could not be checked out");
    // Planned after the entry's own check-out, since that request may reload entries and outdate
    // pointers collected earlier. The referrer question comes next, so a refusal there leaves the
    // other entries unrequested.
    const zsEntryDeletion plan = zPlanEntryDeletion(entry);
    if (!plan.aReferrers.empty() && !evenIfReferred)
        return RefuseDeletion(entry, L"is referred to by other entries");
    if (zCheckOutForEntryDeletion(plan) != zeEntryDeletionCheckout::Granted)
        return RefuseDeletion(entry, L"or an entry its deletion changes could not be checked out");
    zApplyEntryDeletion(doc, plan, nullptr);
    return true;
}
