#include "editor/search/searchengine.h"

#include "Shared/editing/editgate.h"
#include "Shared/editing/entryanalysis.h"
#include "quendle/base/log.h"
#include "quendle/model/announce.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/node.h"
#include "quendle/text/regex.h"
#include "quendle/text/strings.h"

namespace
{
void SetStart(zsSearchContext& ctx, zcNode* node, zcAttribute* attr, int pos)
{
    ctx.pStartNode = node;
    ctx.pStartAttr = attr;
    ctx.nStartPos = node ? pos : -1;
}

/// Searches one entry (from the context's start point); Found, NotFound or Error.
zeFindResult SearchEntry(zcEntry* entry, const std::wstring& text, zsSearchContext& ctx, zsSearchResult& found,
                         std::wstring& error)
{
    std::vector<zsSearchResult> results;
    ctx.bAllMatches = false;
    const bool hit = entry && zSearch(text, entry, results, ctx);
    if (!ctx.sError.empty() || !ctx.sRunError.empty()) {
        error = !ctx.sError.empty() ? ctx.sError : ctx.sRunError;
        return zeFindResult::Error;
    }
    if (!hit || results.empty())
        return zeFindResult::NotFound;
    found = results.front();
    return zeFindResult::Found;
}
} // namespace

zsFindOutcome zFindNext(const std::vector<zcEntry*>& entries, const std::wstring& text, zsSearchContext& ctx,
                        zsFindPosition& pos)
{
    zsFindOutcome outcome;
    const int count = static_cast<int>(entries.size());
    if (text.empty()) {
        outcome.eResult = zeFindResult::Error;
        outcome.sError = L"Empty search text";
        pos.Reset();
        return outcome;
    }
    int first = pos.nEntry >= 0 && pos.nEntry < count ? pos.nEntry : 0;
    if (pos.HasMatch() && pos.nEntry < count)
        SetStart(ctx, pos.pNode, pos.pAttr, pos.nPos + (pos.nLen > 0 ? pos.nLen : 1));
    else
        SetStart(ctx, nullptr, nullptr, -1);
    // The entry it starts in from the position, the following ones, then from the first entry
    // round to the starting one (searched whole: its only match may lie before the position).
    for (int step = 0; step <= count && count > 0; ++step) {
        const int index = (first + step) % count;
        if (step > 0)
            SetStart(ctx, nullptr, nullptr, -1);
        zsSearchResult found;
        const zeFindResult r = SearchEntry(entries[index], text, ctx, found, outcome.sError);
        if (r == zeFindResult::Error) {
            SetStart(ctx, nullptr, nullptr, -1);
            pos.Reset();
            outcome.eResult = r;
            return outcome;
        }
        if (r == zeFindResult::Found) {
            SetStart(ctx, nullptr, nullptr, -1);
            pos.nEntry = index;
            pos.pNode = found.node;
            pos.pAttr = found.attr;
            pos.nPos = found.pos;
            pos.nLen = found.len;
            outcome.eResult = r;
            outcome.bWrapped = step > 0 && index <= first;
            return outcome;
        }
    }
    SetStart(ctx, nullptr, nullptr, -1);
    pos.Reset();
    return outcome;
}

std::wstring zGetPositionText(const zsFindPosition& pos)
{
    if (!pos.pNode)
        return std::wstring();
    if (pos.pAttr)
        return pos.pNode->GetAttributeDisplayAsString(pos.pAttr);
    if (pos.pNode->IsClass(NODE_TEXTNODE) || pos.pNode->IsClass(NODE_CDATA))
        return static_cast<zcText*>(pos.pNode)->GetText();
    return std::wstring();
}

bool ReplaceInText(const std::wstring& text, int pos, int len, const std::wstring& findText,
                   const std::wstring& replaceText, zsSearchContext& ctx, std::wstring& out, int& replLen,
                   std::wstring& error)
{
    error.clear();
    int at = 0, found = 0;
    if (pos < 0 || !zSearchInText(findText, text, pos, ctx, at, found) || at != pos || found != len) {
        if (!ctx.sError.empty())
            error = ctx.sError;
        else if (!ctx.sRunError.empty())
            error = ctx.sRunError;
        return false;
    }
    if (!ctx.bRegEx || !ctx.pRegEx) {
        out = text.substr(0, static_cast<size_t>(pos)) + replaceText + text.substr(static_cast<size_t>(pos + len));
        replLen = static_cast<int>(replaceText.size());
        return true;
    }
    // The expression matched the text as searched (without diacritics when they are ignored);
    // the replacement goes into the text as it is.
    const std::wstring hay = ctx.bIgnoreDiacritics ? zStripDiacritics(text) : text;
    std::wstring replaced;
    zcMatch match;
    size_t length = 0;
    if (hay.size() != text.size() ||
        !ctx.pRegEx->ReplaceFirst(hay, replaceText, static_cast<size_t>(pos), replaced, match, length, error) ||
        static_cast<int>(match.GetPos()) != pos) {
        return false;
    }
    out = text.substr(0, static_cast<size_t>(pos)) + replaced.substr(static_cast<size_t>(pos), length) +
          text.substr(static_cast<size_t>(pos) + match.GetLength());
    replLen = static_cast<int>(length);
    return true;
}

zeReplaceResult ReplaceOne(zcDocument* doc, const std::vector<zcEntry*>& entries, const std::wstring& findText,
                           const std::wstring& replaceText, zsSearchContext& ctx, zsFindPosition& pos,
                           std::wstring& error)
{
    error.clear();
    if (!pos.HasMatch() || pos.nEntry >= static_cast<int>(entries.size()))
        return zeReplaceResult::NoMatch;
    zcEntry* entry = entries[static_cast<size_t>(pos.nEntry)];
    std::wstring changed;
    int replLen = 0;
    if (!ReplaceInText(zGetPositionText(pos), pos.nPos, pos.nLen, findText, replaceText, ctx, changed, replLen,
                       error))
        return error.empty() ? zeReplaceResult::NoMatch : zeReplaceResult::Failed;
    if (!zRequestModify(entry, true)) {
        moLog("ReplaceOne: entry %u was not checked out", static_cast<unsigned>(entry->GetID()));
        pos.Reset();
        return zeReplaceResult::Refused;
    }
    bool lemmaSign = false;
    {
        zcDocumentWriteLock lock(doc);
        if (pos.pAttr) {
            lemmaSign = zIsHeadword(pos.pNode, pos.pAttr);
            // A headword is written through the entry, which tells its section that it may now
            // stand out of place (the section's searches rely on it until the re-sort).
            if (lemmaSign) {
                static_cast<zcEntry*>(pos.pNode)->SetLemmaSign(changed.c_str());
            } else if (!pos.pNode->SetAttributeDisplayByString(pos.pAttr, changed.c_str(), false)) {
                error = L"The value \"" + changed + L"\" is not one the field takes.";
                return zeReplaceResult::Failed;
            }
        } else {
            static_cast<zcText*>(pos.pNode)->SetText(changed);
        }
        entry->SetChanged(true, false);
        zNodeModified(doc, pos.pNode, true, true);
    }
    pos.nLen = replLen;
    if (lemmaSign)
        zLemmaSignHasChanged(entry, false);
    return zeReplaceResult::Replaced;
}
