/*
 * Deletes one entry as a row of gates followed by the change: check out the entry, put the
 * questions, plan and check out the other affected entries, apply, then choose a new selection. A
 * gate that fails returns false before the apply step is reached, so that step must stay behind
 * the last of them. The referrers gathered early serve the question alone; what is changed comes
 * from the plan made after the answers. Callbacks passed to the apply step update the entry list
 * and collect the removed row numbers from which the new selection is worked out.
 */
#include "editor/section/entrydeletion.h"

#include <algorithm>

#include <wx/defs.h>

#include "Shared/editing/editgate.h"
#include "Shared/localisation/translate.h"
#include "Shared/messages/messagebox.h"
#include "editor/section/sectionentries.h"
#include "quendle/base/log.h"
#include "quendle/filter/nodeset.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/references.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/text/format.h"
#include "quendle/text/strings.h"

namespace
{
const wchar_t* const kRemotelyDeleted = L"Sorry, entry may have remotely deleted";
const wchar_t* const kCheckoutRefused =
    L"Sorry, could not check out or modify all required entries (due to incoming cross-references). Please try "
    L"again once those entries have been checked in.";
const wchar_t* const kHomonymsRefused =
    L"Sorry, could not check out or modify all homonyms of the entry, whose numbers would change. Please try again "
    L"once those entries have been checked in.";

bool Unattended()
{
    return zApp()->GetNoUserInteraction();
}

bool AskYes(const std::wstring& question)
{
    return zMessageBox(question, zTranslate("MESSAGETITLE_CONFIRM"), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION) == wxYES;
}

// Accepts null because zDeleteEntry logs its argument before testing it.
std::wstring LemmaOf(const zcEntry* entry)
{
    const wchar_t* lemma = entry ? entry->GetLemmaSign() : nullptr;
    return lemma ? lemma : L"(null)";
}
} // namespace

std::wstring zDeleteReferencedQuestion(const std::vector<zcEntry*>& referrers)
{
    std::wstring text = zTranslate("ENTRY_DELETE_IS_REFERENCED1") + L"\n\n";
    // With 25 referrers the text names 20 and then shows "... [25]", which is the total and not
    // the five left over. With exactly 20 that line is absent.
    const size_t shown = std::min<size_t>(referrers.size(), 20);
    for (size_t i = 0; i < shown; ++i)
        text += LemmaOf(referrers[i]) + L"\n";
    if (referrers.size() > 20)
        text += zStrFormat(L"... [%d]\n", static_cast<int>(referrers.size()));
    text += L"\n" + zTranslate("ENTRY_DELETE_IS_REFERENCED2");
    return text;
}

bool zDeleteEntry(zcSectionEntries& entries, zcEntry* entry, bool noConfirmation)
{
    zcDocument* doc = entry ? zGetNodeDoc(entry) : nullptr;
    moLog(L"CSection::EntryDelete(%d:%ls)", entry ? static_cast<int>(entry->GetID()) : -1, LemmaOf(entry).c_str());
    if (!doc || !zUserCanDeleteEntries(doc) || zIsTMXOrXLIFFOrXMLDocument(doc))
        return false;
    moLog(L"CSection:EntryDeleteInternal(%d:%ls)", static_cast<int>(entry->GetID()), LemmaOf(entry).c_str());
    zcLogIndentHelper indent;
    // Either condition silences the questions, but the refusal box in step 3 is held back only in
    // an unattended run. A caller that passes noConfirmation can therefore still see that box.
    const bool quiet = Unattended() || noConfirmation;

    // 1. The entry itself.
    zcNodeSet watch;
    // The entry is registered before the check-out so that the set can tell afterwards whether it
    // is still there. That test goes by the pointer and has to come before the entry is used
    // again.
    watch.AddNode(entry);
    zeChangedStatus status = CHANGEDSTATUS_NONE;
    if (!zRequestModify(entry, status, quiet, nullptr)) {
        moLog("Changed(%d)", static_cast<int>(status));
        entries.UpdateSectionUIIfEntryChanged(entry, status);
        return false;
    }
    if (watch.NodeNotInSet(entry)) {
        moLogVisibleWarningStr(kRemotelyDeleted);
        return false;
    }

    // 2. Every question, before anything changes.
    zcLog::LogStr("zGetRelatedReferences:");
    const std::vector<zcEntry*> referrers = zEntryReferrers(entry);
    moLog("[NumIn=%d]", static_cast<int>(referrers.size()));
    if (!referrers.empty() && !quiet && !AskYes(zDeleteReferencedQuestion(referrers)))
        return false;
    if (!quiet) {
        // The catalogue's text takes the label in place of its "%s"; it is not used as a format,
        // so a translation cannot hand the formatter conversions it has no arguments for.
        std::wstring question = zTranslate("ENTRY_DELETE_ARE_YOU_SURE");
        zStrReplaceW(question, L"%s", entries.GetEntryListLabel(entry, false), false);
        if (!AskYes(question))
            return false;
    }

    // 3. Check-out of everything else that changes, as it stands once the questions are answered.
    const zsEntryDeletion plan = zPlanEntryDeletion(entry);
    // The plan checked out here must be the same one that is applied in step 4. A plan made afresh
    // in between could name entries that were not checked out.
    const zeEntryDeletionCheckout checkout = zCheckOutForEntryDeletion(plan);
    switch (checkout) {
    case zeEntryDeletionCheckout::Granted:
        break;
    case zeEntryDeletionCheckout::EntryGone:
        moLogVisibleWarningStr(kRemotelyDeleted);
        return false;
    case zeEntryDeletionCheckout::ReferrerRefused:
    case zeEntryDeletionCheckout::HomonymRefused:
        if (!Unattended())
            zMessageBox(checkout == zeEntryDeletionCheckout::ReferrerRefused ? kCheckoutRefused : kHomonymsRefused,
                        zTranslate("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR);
        zcLog::LogStr("Delete: Error: Could not check out or modify all required entries");
        return false;
    }

    // 4. The changes; the list rows follow.
    const bool wasSelected = entries.GetSelectedEntry() == entry;
    const long selectedRow = wasSelected ? entries.GetCurrentEntryListIndex() : -1;
    std::vector<int> removedRows;
    zApplyEntryDeletion(
        doc, plan, entries.GetOwner(), [&entries](zcEntry* changed) { entries.UpdateLemmaListOnEntryChange(changed); },
        [&entries, &removedRows](zcEntry* deleted) { entries.LC_EntryPreDelete(deleted, removedRows); });

    // 5. The new selection: the row that moved into the deleted one's place (at the end of a
    //    removal run, when the rows leave the list).
    if (wasSelected && !entries.InRemovalRun()) {
        zcLog::LogStr("DelSelected;");
        const long count = static_cast<long>(entries.GetModel().GetCount());
        long row = selectedRow < 0 ? 0 : selectedRow;
        // Each removed row above the selected one moves the target up by one. If row 10 was
        // selected and rows 3 and 10 are removed, the target is 9, where the former row 11 now
        // stands. The selected row itself does not count, hence the strict comparison.
        for (int removed : removedRows)
            if (selectedRow >= 0 && removed < selectedRow)
                --row;
        // When the last row was deleted, the target equals the count and is pulled back to the new
        // last row. In an emptied list it becomes -1, no entry is fetched and the selection is set
        // to 0.
        row = std::min(row, count - 1);
        zcEntry* next = row >= 0 ? entries.GetModel().GetEntry(row) : nullptr;
        entries.SetSelectedEntry(next ? static_cast<unsigned>(next->GetID()) : 0u, true);
    }
    zcLog::LogStr("DelDone");
    return true;
}
