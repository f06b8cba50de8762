#include "editor/search/replaceall.h"

#include "editor/search/searchengine.h"
#include "Shared/editing/editgate.h"
#include "Shared/editing/entryanalysis.h"
#include "Shared/localisation/translate.h"
#include "quendle/base/log.h"
#include "quendle/io/io.h"
#include "quendle/model/announce.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/node.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/progress.h"
#include "quendle/text/regex.h"

namespace
{
/// Every match in the entry outside fixed attributes; false with `error` when the search failed.
bool FindAll(zcEntry* entry, const std::wstring& text, zsSearchContext& ctx, std::vector<zsSearchResult>& out,
             std::wstring& error)
{
    out.clear();
    ctx.bAllMatches = true;
    ctx.pStartNode = nullptr;
    ctx.pStartAttr = nullptr;
    ctx.nStartPos = -1;
    std::vector<zsSearchResult> found;
    zSearch(text, entry, found, ctx);
    ctx.bAllMatches = false;
    if (!ctx.sError.empty() || !ctx.sRunError.empty()) {
        error = !ctx.sError.empty() ? ctx.sError : ctx.sRunError;
        return false;
    }
    for (zsSearchResult& r : found)
        if (!zIsFixedOrAutoNumber(r.attr))
            out.push_back(std::move(r));
    return true;
}

/// One text of the entry with its new value, and the old one to put back.
struct zsPlannedChange
{
    zcNode* pNode = nullptr;
    zcAttribute* pAttr = nullptr;
    std::wstring sOld;
    std::wstring sNew;
};

std::wstring SlotText(zcNode* node, zcAttribute* attr)
{
    zsFindPosition pos;
    pos.pNode = node;
    pos.pAttr = attr;
    return zGetPositionText(pos);
}
} // namespace

bool zCollectMatchingEntries(const std::vector<zcEntry*>& entries, const std::wstring& text, zsSearchContext& ctx,
                             std::vector<zcEntry*>& out, std::vector<zcEntry*>& failed, zcProgress* progress,
                             std::wstring& error)
{
    out.clear();
    failed.clear();
    error.clear();
    if (!zPrepareSearch(text, ctx)) {
        error = ctx.sError.empty() ? std::wstring(L"Empty search text") : ctx.sError;
        return false;
    }
    const int count = static_cast<int>(entries.size());
    if (progress)
        progress->Init(L"", L"Searching...", count, zPROGRESS_CAN_ABORT | zPROGRESS_APP_MODAL);
    std::vector<zsSearchResult> found;
    for (int i = 0; i < count; ++i) {
        if (progress && progress->ShouldUpdate() && !progress->Update(i, L""))
            return false;
        zcEntry* entry = entries[static_cast<size_t>(i)];
        if (!entry || !zRequestLoadSafe(entry))
            continue;
        if (!FindAll(entry, text, ctx, found, error))
            failed.push_back(entry);
        else if (!found.empty())
            out.push_back(entry);
    }
    return true;
}

bool zReplaceMatchesInText(const std::wstring& text, const std::vector<zsSearchResult>& matches,
                           const std::wstring& findText, const std::wstring& replaceText, zsSearchContext& ctx,
                           std::wstring& out, std::wstring& error)
{
    out.clear();
    size_t copied = 0;
    for (const zsSearchResult& m : matches) {
        if (m.pos < static_cast<int>(copied)) {
            error = L"overlapping matches";
            return false;
        }
        std::wstring replaced;
        int replLen = 0;
        if (!ReplaceInText(text, m.pos, m.len, findText, replaceText, ctx, replaced, replLen, error)) {
            if (error.empty())
                error = L"the text no longer matches";
            return false;
        }
        out.append(text, copied, static_cast<size_t>(m.pos) - copied);
        out.append(replaced, static_cast<size_t>(m.pos), static_cast<size_t>(replLen));
        copied = static_cast<size_t>(m.pos + m.len);
    }
    out.append(text, copied, std::wstring::npos);
    return true;
}

namespace
{
/// Loads and checks out the entry a replacement will change; false with `reason` when it cannot.
bool ReadyToChange(zcEntry* entry, std::wstring& reason)
{
    reason.clear();
    if (!entry)
        reason = L"the entry is gone";
    else if (!zRequestLoadSafe(entry))
        reason = L"the entry could not be loaded";
    else if (!zRequestModify(entry, true))
        reason = L"the entry could not be checked out";
    return reason.empty();
}
} // namespace

int zReplaceAllInEntryXML(zcDocument* doc, zcEntry* entry, const std::wstring& findText,
                          const std::wstring& replaceText, bool caseSensitive, std::wstring& reason,
                          const zsReplaceStamps& stamps)
{
    if (!ReadyToChange(entry, reason))
        return -1;
    const zcRegEx expression(findText, caseSensitive);
    if (!expression.IsValid()) {
        reason = L"the expression is not valid: " + expression.GetError();
        return -1;
    }
    const std::wstring before = entry->GenerateXMLChildren(true, true);
    const int count = static_cast<int>(expression.SearchAll(before).size());
    std::wstring after;
    if (!expression.Replace(before, replaceText, after, reason))
        return -1;
    if (count == 0 || after == before)
        return 0;
    const std::wstring lemma = entry->GetLemmaSignL();
    {
        zcDocumentWriteLock lock(doc);
        if (!entry->ParseXML(after, doc, 0)) {
            reason = L"the replaced XML does not parse";
            return -1;
        }
        entry->SetChanged(true, false);
        zNodeModified(doc, entry, stamps.bTimestamps, stamps.bModifiedBy);
    }
    if (entry->GetLemmaSignL() != lemma)
        zLemmaSignHasChanged(entry, false);
    return count;
}

int zReplaceAllInEntry(zcDocument* doc, zcEntry* entry, const std::wstring& findText, const std::wstring& replaceText,
                       zsSearchContext& ctx, std::wstring& reason, const zsReplaceStamps& stamps)
{
    if (!ReadyToChange(entry, reason))
        return -1;
    std::vector<zsSearchResult> found;
    if (!FindAll(entry, findText, ctx, found, reason))
        return -1;
    if (found.empty())
        return 0;

    // Every new text first; nothing is touched until all of them are known.
    std::vector<zsPlannedChange> plan;
    for (size_t i = 0; i < found.size();) {
        size_t end = i;
        while (end < found.size() && found[end].node == found[i].node && found[end].attr == found[i].attr)
            ++end;
        zsPlannedChange change;
        change.pNode = found[i].node;
        change.pAttr = found[i].attr;
        change.sOld = SlotText(change.pNode, change.pAttr);
        const std::vector<zsSearchResult> matches(found.begin() + static_cast<std::ptrdiff_t>(i),
                                                  found.begin() + static_cast<std::ptrdiff_t>(end));
        if (!zReplaceMatchesInText(change.sOld, matches, findText, replaceText, ctx, change.sNew, reason))
            return -1;
        if (change.sNew != change.sOld)
            plan.push_back(std::move(change));
        i = end;
    }
    if (plan.empty())
        return 0;

    bool lemmaSign = false;
    {
        zcDocumentWriteLock lock(doc);
        // Values a field refuses put the ones set before back, so the entry stays as it was.
        for (size_t i = 0; i < plan.size(); ++i) {
            zsPlannedChange& c = plan[i];
            if (!c.pAttr)
                continue;
            if (!c.pNode->SetAttributeDisplayByString(c.pAttr, c.sNew.c_str(), false)) {
                for (size_t j = 0; j < i; ++j)
                    if (plan[j].pAttr)
                        plan[j].pNode->SetAttributeDisplayByString(plan[j].pAttr, plan[j].sOld.c_str(), false);
                reason = L"the value \"" + c.sNew + L"\" is not one the field takes";
                return -1;
            }
            lemmaSign = lemmaSign || zIsHeadword(c.pNode, c.pAttr);
        }
        std::vector<zcNode*> emptied;
        for (zsPlannedChange& c : plan) {
            if (c.pAttr)
                continue;
            if (c.sNew.empty())
                emptied.push_back(c.pNode);
            else
                static_cast<zcText*>(c.pNode)->SetText(c.sNew.c_str());
        }
        // Through the document, so that views and node sets holding the text let go of it.
        for (zcNode* text : emptied) {
            doc->DeleteTreeFromDoc(text);
            doc->DeleteTreeFromMem(text);
        }
        entry->SetChanged(true, false);
        for (zsPlannedChange& c : plan)
            if (c.pAttr)
                zNodeModified(doc, c.pNode, stamps.bTimestamps, stamps.bModifiedBy);
        zNodeModified(doc, entry, stamps.bTimestamps, stamps.bModifiedBy);
    }
    if (lemmaSign)
        zLemmaSignHasChanged(entry, false);
    return static_cast<int>(found.size());
}

int zReplaceAllSaveInterval(zcIO* io)
{
    return io ? io->GetMaximumEntriesAllowedInMemory() : -1;
}

bool zReplaceAllSavesPartWay(int matched, int interval)
{
    return interval > 0 && matched > interval;
}

std::wstring zReplaceAllQuestion(int matched, int interval)
{
    const std::wstring question = matched == 1 ? zTranslate("SEARCHANDREPLACE_CONFIRM1")
                                               : zTranslateWith("SEARCHANDREPLACE_CONFIRM", std::to_wstring(matched));
    return question + L"\r\nIO auto-save-internal at each N modified entries: " + std::to_wstring(interval);
}

zsReplaceAllCounts zReplaceAll(zcDocument* doc, const std::vector<zcEntry*>& entries, const std::wstring& findText,
                               const std::wstring& replaceText, zsSearchContext& ctx, zcProgress* progress,
                               const zsReplaceStamps& stamps, zcIO* io)
{
    zsReplaceAllCounts counts;
    const int count = static_cast<int>(entries.size());
    const int interval = io ? zReplaceAllSaveInterval(io) : 0;
    if (progress)
        progress->Init(L"", L"Replacing...", count, zPROGRESS_CAN_ABORT | zPROGRESS_APP_MODAL);
    for (int i = 0; i < count; ++i) {
        if (progress && progress->ShouldUpdate() && !progress->Update(i, L"")) {
            counts.bCancelled = true;
            counts.nNotReached = count - i;
            break;
        }
        zcEntry* entry = entries[static_cast<size_t>(i)];
        std::wstring reason;
        const int replaced = zReplaceAllInEntry(doc, entry, findText, replaceText, ctx, reason, stamps);
        if (replaced < 0) {
            ++counts.nSkipped;
            counts.aSkipped.push_back((entry ? entry->GetLemmaSignL() : std::wstring()) + L": " + reason);
            moLog(L"Replace all: entry skipped, %ls", counts.aSkipped.back().c_str());
        } else if (replaced > 0) {
            ++counts.nChanged;
            counts.nReplacements += replaced;
        }
        if (interval > 0 && i % interval == 0) {
            const int errorsBefore = io->GetNumSaveErrors();
            std::vector<zcEntry*> none;
            if (io->Save(none) < 0) {
                counts.bSaveFailed = true;
                counts.nNotReached = count - i - 1;
                counts.sSaveError = io->GetNumSaveErrors() > errorsBefore
                                        ? io->GetSaveError(io->GetNumSaveErrors() - 1).first
                                        : std::wstring(L"the data source gave no reason");
                moLog(L"Replace all: the save after entry %d failed, %ls", i, counts.sSaveError.c_str());
                break;
            }
            ++counts.nSaves;
            counts.nChangedAndSaved = counts.nChanged;
        }
    }
    return counts;
}

std::wstring zDescribeReplaceAll(const zsReplaceAllCounts& counts)
{
    auto n = [](int number, const wchar_t* one, const wchar_t* many) {
        return std::to_wstring(number) + L" " + (number == 1 ? one : many);
    };
    std::wstring text;
    if (counts.bSaveFailed)
        text = L"Saving failed, so the run stopped: " + counts.sSaveError + L"\n" +
               n(counts.nChangedAndSaved, L"entry was", L"entries were") + L" changed and saved; " +
               n(counts.nChanged - counts.nChangedAndSaved, L"more is", L"more are") +
               L" changed but not saved.\n";
    text += n(counts.nChanged, L"entry changed", L"entries changed") + L" (" +
            n(counts.nReplacements, L"replacement", L"replacements") + L"), " + std::to_wstring(counts.nSkipped) +
            L" skipped";
    if (counts.bCancelled || counts.bSaveFailed)
        text += L", " + std::to_wstring(counts.nNotReached) + L" not reached";
    text += L".";
    const size_t shown = std::min<size_t>(counts.aSkipped.size(), 10);
    for (size_t i = 0; i < shown; ++i)
        text += L"\n" + counts.aSkipped[i];
    if (counts.aSkipped.size() > shown)
        text += L"\n...";
    return text;
}
