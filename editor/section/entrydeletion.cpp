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

std::wstring LemmaOf(const zcEntry* entry)
{
    const wchar_t* lemma = entry ? entry->GetLemmaSign() : nullptr;
    return lemma ? lemma : L"(null)";
}
} // namespace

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
        if (referrer && referrer != entry && std::find(out.begin(), out.end(), referrer) == out.end())
            out.push_back(referrer);
    }
    return out;
}

std::wstring zDeleteReferencedQuestion(const std::vector<zcEntry*>& referrers)
{
    std::wstring text = zTranslate("ENTRY_DELETE_IS_REFERENCED1") + L"\n\n";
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
    zcLanguage* language = entries.GetLanguage();
    zcDocument* doc = entry ? zGetNodeDoc(entry) : nullptr;
    moLog(L"CSection::EntryDelete(%d:%ls)", entry ? static_cast<int>(entry->GetID()) : -1, LemmaOf(entry).c_str());
    if (!doc || !zUserCanDeleteEntries(doc) || zIsTMXOrXLIFFOrXMLDocument(doc))
        return false;
    moLog(L"CSection:EntryDeleteInternal(%d:%ls)", static_cast<int>(entry->GetID()), LemmaOf(entry).c_str());
    zcLogIndentHelper indent;
    const bool quiet = Unattended() || noConfirmation;

    // 1. The entry itself.
    zcNodeSet watch;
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

    // 3. The homonyms whose numbers change.
    std::vector<std::pair<zcEntry*, int>> renumber;
    if (entry->GetHomNum() > 0 && language) {
        zcLog::LogStr("Homs;");
        std::vector<zcEntry*> homonyms;
        language->FindAllExactHomonyms(entry, homonyms);
        const auto at = std::find(homonyms.begin(), homonyms.end(), entry);
        if (at != homonyms.end()) {
            std::vector<int> numbers;
            for (zcEntry* h : homonyms)
                numbers.push_back(h->GetHomNum());
            const std::vector<int> after = zHomonymNumbersAfterDelete(numbers, static_cast<size_t>(at - homonyms.begin()));
            size_t k = 0;
            for (zcEntry* h : homonyms) {
                if (h == entry)
                    continue;
                if (h->GetHomNum() != after[k])
                    renumber.emplace_back(h, after[k]);
                ++k;
            }
        }
    }

    // 4. Check-out of everything that changes; the existence of all of them is tested after
    // the requests, which may reload or delete entries.
    zcNodeSet touched;
    for (zcEntry* r : referrers)
        touched.AddNode(r);
    for (auto& [h, n] : renumber)
        touched.AddNode(h);
    bool refusedReferrer = false;
    bool refusedHomonym = false;
    for (zcEntry* r : referrers) {
        zeChangedStatus s = CHANGEDSTATUS_NONE;
        if (touched.NodeNotInSet(r) || !zRequestModify(r, s, true, nullptr))
            refusedReferrer = true;
    }
    for (auto& [h, n] : renumber) {
        zeChangedStatus s = CHANGEDSTATUS_NONE;
        if (touched.NodeNotInSet(h) || !zRequestModify(h, s, true, nullptr))
            refusedHomonym = true;
    }
    for (zcEntry* r : referrers)
        refusedReferrer = refusedReferrer || touched.NodeNotInSet(r);
    for (auto& [h, n] : renumber)
        refusedHomonym = refusedHomonym || touched.NodeNotInSet(h);
    if (watch.NodeNotInSet(entry)) {
        moLogVisibleWarningStr(kRemotelyDeleted);
        return false;
    }
    if (refusedReferrer || refusedHomonym) {
        if (!Unattended())
            zMessageBox(refusedReferrer ? kCheckoutRefused : kHomonymsRefused, zTranslate("MESSAGETITLE_ERROR"),
                        wxOK | wxICON_ERROR);
        zcLog::LogStr("Delete: Error: Could not check out or modify all required entries");
        return false;
    }

    // 5. The changes, under the document's write lock.
    const bool wasSelected = entries.GetSelectedEntry() == entry;
    const long selectedRow = wasSelected ? entries.GetCurrentEntryListIndex() : -1;
    std::vector<int> removedRows;
    {
        zcDocumentWriteLock lock(doc);
        const moID id = entry->GetID();
        int k = 0;
        for (zcEntry* r : referrers) {
            moLog("DeleteEntry: Delete incoming reference [%d / %d]", ++k, static_cast<int>(referrers.size()));
            std::vector<zcNode*> containers;
            r->FindDescendantsOfClassType(NODE_REFERENCES, containers);
            if (r->IsKindOfClass(NODE_REFERENCES))
                containers.push_back(r);
            for (zcNode* node : containers) {
                auto* refs = static_cast<zcReferences*>(node);
                if (refs->HasRefEntry(id))
                    refs->RemoveRefEntry(id);
            }
            r->SetChanged(true, false);
            entries.UpdateLemmaListOnEntryChange(r);
        }
        for (auto& [h, n] : renumber) {
            h->SetHomNum(n);
            h->SetChanged(true, false);
            entries.UpdateLemmaListOnEntryChange(h);
        }
        doc->SetDirty();
        zcLog::LogStr("PreDel;");
        Evt_EntryPreDelete.Trigger(entries.GetOwner(), entry);
        entries.LC_EntryPreDelete(entry, removedRows);
        zcLog::LogStr("DelFromDoc;");
        doc->DeleteTreeFromDoc(entry);
        zcLog::LogStr("RebuildRefCache;");
        if (language) {
            language->m_bRebuildRefCache = true;
            language->RebuildRefCache(false);
        }
    }

    // 6. The new selection: the row that moved into the deleted one's place.
    if (wasSelected) {
        zcLog::LogStr("DelSelected;");
        const long count = static_cast<long>(entries.GetModel().GetCount());
        long row = selectedRow < 0 ? 0 : selectedRow;
        for (int removed : removedRows)
            if (selectedRow >= 0 && removed < selectedRow)
                --row;
        row = std::min(row, count - 1);
        zcEntry* next = row >= 0 ? entries.GetModel().GetEntry(row) : nullptr;
        entries.SetSelectedEntry(next ? static_cast<unsigned>(next->GetID()) : 0u, true);
    }
    zcLog::LogStr("DelDone");
    return true;
}
