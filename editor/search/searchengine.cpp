/*
 * Finds the next match in a list of dictionary entries and replaces that one match in place. A
 * search walks the entries from a position, passes each through the filter or mask check, and
 * hands those that pass to one matcher that branches on the search mode. The position found is
 * both the result and the starting point of the next call, and the search context carries the
 * start point and the switches down to the text search. A replacement needs the position of an
 * earlier find: it matches the text there again, computes the new text, and only then checks the
 * entry out and writes under the document's write lock.
 */
#include "editor/search/searchengine.h"

#include <algorithm>

#include "Shared/editing/editgate.h"
#include "Shared/editing/entryanalysis.h"
#include "quendle/base/log.h"
#include "quendle/io/io.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/filter/operandcompare.h"
#include "quendle/model/filter.h"
#include "quendle/model/highlight.h"
#include "quendle/model/mask.h"
#include "quendle/model/announce.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/node.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/sort/sortplugin.h"
#include "quendle/text/regex.h"
#include "quendle/text/strings.h"

namespace
{
// A null node clears the start point: the position becomes -1 whatever was passed, which
// DropUpToStart reads as "search the whole entry".
void SetStart(zsSearchContext& ctx, zcNode* node, zcAttribute* attr, int pos)
{
    ctx.pStartNode = node;
    ctx.pStartAttr = attr;
    ctx.nStartPos = node ? pos : -1;
}

// Gathers the node and its visible descendants by recursion. A visible child under a hidden parent
// is left out, because the walk stops at the parent.
void CollectVisible(zcNode* node, const zcStyles* styles, std::set<zcNode*>& out)
{
    if (!zIsVisible(node, styles))
        return;  // nothing below a hidden or masked node shows either
    out.insert(node);
    for (zcNode* child : node->GetChildren())
        CollectVisible(child, styles, out);
}

/// Drops the results at or before the context's start point (they come in document order).
void DropUpToStart(std::vector<zsSearchResult>& results, const zsSearchContext& ctx)
{
    if (!ctx.pStartNode || ctx.nStartPos < 0)
        return;
    // Compares node and attribute, not the character position. With results A, B, C and the start
    // at B, i is 1 and two results go, leaving C; when the start is not among the results, all of
    // them stay.
    for (size_t i = 0; i < results.size(); ++i)
        if (results[i].node == ctx.pStartNode && results[i].attr == ctx.pStartAttr) {
            results.erase(results.begin(), results.begin() + static_cast<std::ptrdiff_t>(i + 1));
            return;
        }
}
} // namespace

// Takes only direct children that are entries, section by section, so the list follows section
// order. Find positions hold an index into such a list.
std::vector<zcEntry*> zSearchedEntries(zcDocument* doc, zcNode* noSections)
{
    std::vector<zcEntry*> entries;
    auto take = [&entries](zcNode* parent) {
        for (zcNode* child : parent->GetChildren())
            if (auto* entry = dynamic_cast<zcEntry*>(child))
                entries.push_back(entry);
    };
    const int sections = doc ? doc->GetNumSections() : 0;
    for (int i = 0; i < sections; ++i)
        if (zcLanguage* section = doc->GetSection(static_cast<unsigned>(i)))
            take(section);
    // The fallback parent counts only when the document has no sections at all, or is null;
    // sections that are merely empty do not bring it in.
    if (sections == 0 && noSections)
        take(noSections);
    return entries;
}

// Returns 1 without loading when there is no document, no current data source, or the source
// belongs to another document. Otherwise the result of the load request is passed on.
int zLoadEntriesForSearch(zcDocument* doc)
{
    zcIO* io = zApp() ? zApp()->GetCurrentIO() : nullptr;
    if (!doc || !io || io->GetDoc() != doc)
        return 1;
    return zRequestLoadAll(nullptr, true, nullptr, nullptr);
}

// An empty function means the section has no sort of its own, so test it before calling. The one
// returned holds the bare comparer pointer and must not be used after that comparer is gone.
std::function<int(const std::wstring&, const std::wstring&)> zSectionCollation(const zcLanguage* section)
{
    zcStrCmp* cmp = section ? section->GetSectionSort() : nullptr;
    if (!cmp)
        return {};
    return [cmp](const std::wstring& a, const std::wstring& b) { return cmp->Cmp(a.c_str(), b.c_str()); };
}

// A value out of range falls back to 0, not to the nearest valid mode.
int zClampSearchMode(long stored)
{
    return stored >= SEARCHMODE_FIELDS && stored <= SEARCHMODE_COMPARE ? static_cast<int>(stored) : 0;
}

// As with the search mode, a stored 7 becomes 0, not 3.
int zClampFilterMode(long stored)
{
    return stored >= 0 && stored <= 3 ? static_cast<int>(stored) : 0;
}

// True when single nodes, not just whole entries, decide what may match: field mode with filter
// mode 2 or with masks. The other search modes use the filter on the entry as a whole.
bool zIsNodeRestricted(const zsFindScope& scope)
{
    return scope.eMode == SEARCHMODE_FIELDS && ((scope.bUseFilters && scope.nFilterMode == 2) || scope.bUseMasks);
}

// Says whether the entry is to be searched at all. `allowed` is filled only under a node
// restriction; without one it stays empty even when the result is true, so ask zIsNodeRestricted
// before reading it.
bool zDoFilterOrMaskCheck(const zsFindScope& scope, zcEntry* entry, std::set<zcNode*>& allowed)
{
    allowed.clear();
    if (!entry)
        return false;
    // When set, the per-section lookup replaces the common filter, even if it returns null for
    // this entry.
    zcFilter* filter = scope.sectionFilter ? scope.sectionFilter(entry) : scope.pFilter;
    if (!zIsNodeRestricted(scope))
        return !scope.bUseFilters || !filter || filter->Pass(entry, nullptr);
    std::set<zcNode*> masked, filtered;
    if (scope.bUseMasks)
        CollectVisible(entry, scope.pStyles, masked);
    const bool byFilter = scope.bUseFilters && scope.nFilterMode == 2;
    if (byFilter && filter) {
        std::vector<zsHighlight> marks;
        // The nodes the filter marks become the searchable ones. An entry that fails the filter
        // adds none.
        if (filter->Pass(entry, &marks))
            for (const zsHighlight& h : marks)
                if (h.node)
                    filtered.insert(h.node);
    }
    // With both restrictions a node must be in both sets: visible {a, b, c} and filtered {b, d}
    // leave {b}. With only one, its set is taken as it is.
    if (scope.bUseMasks && byFilter) {
        for (zcNode* n : masked)
            if (filtered.count(n))
                allowed.insert(n);
    } else {
        allowed = scope.bUseMasks ? masked : filtered;
    }
    return !allowed.empty();
}

// Removes the results outside the allowed nodes, keeping the order of the rest. Results without a
// node are kept.
void zKeepResultsInNodeSet(std::vector<zsSearchResult>& results, const std::set<zcNode*>& allowed)
{
    auto outside = [&](const zsSearchResult& r) {
        if (!r.node || allowed.count(r.node))
            return false;
        // A text node also counts as allowed when its direct parent is, since the set may name the
        // element and not the text inside it.
        const bool text = r.node->IsClass(NODE_TEXTNODE) || r.node->IsClass(NODE_CDATA);
        return !(text && r.node->GetParent() && allowed.count(r.node->GetParent()));
    };
    results.erase(std::remove_if(results.begin(), results.end(), outside), results.end());
}

// Matches one entry in the mode of the scope. Found with empty `results` means the entry matched
// as a whole, as in XML and formatted mode, and zFindNext depends on that. `allowed` must come
// from zDoFilterOrMaskCheck for this same entry.
zeFindResult zMatchEntry(const zsFindScope& scope, zcEntry* entry, const std::wstring& text, zsSearchContext& ctx,
                         const std::set<zcNode*>& allowed, std::vector<zsSearchResult>& results, std::wstring& error)
{
    results.clear();
    if (!entry)
        return zeFindResult::NotFound;
    // Checked after a search so that a failed expression is reported as an error and not taken for
    // "no match".
    auto failed = [&](const zsSearchContext& c) {
        if (c.sError.empty() && c.sRunError.empty())
            return false;
        error = !c.sError.empty() ? c.sError : c.sRunError;
        return true;
    };
    switch (scope.eMode) {
    case SEARCHMODE_XML:
    case SEARCHMODE_FORMATTED: {
        std::wstring hay;
        if (scope.eMode == SEARCHMODE_XML) {
            hay = entry->GenerateXMLChildren(false, true);
        } else {
            if (!scope.formattedText) {
                error = L"The formatted text of entries is not available here.";
                return zeFindResult::Error;
            }
            hay = scope.formattedText(entry);
        }
        // XML is always searched as a regular expression, with the case switch only.
        if (!scope.pXmlContext)
            scope.pXmlContext = std::make_unique<zsSearchContext>();
        // XML mode has its own context, kept in the scope from entry to entry, so the switches
        // forced below do not alter the caller's. Its errors land there too, which is why `use` is
        // checked and not `ctx`.
        zsSearchContext& use = scope.eMode == SEARCHMODE_XML ? *scope.pXmlContext : ctx;
        if (scope.eMode == SEARCHMODE_XML) {
            use.bRegEx = true;
            use.bCaseSensitive = ctx.bCaseSensitive;
            use.bIgnoreDiacritics = false;
            use.bWholeWord = false;
        }
        int at = 0, len = 0;
        // Only the hit counts here; place and length refer to generated text, not to a node, and
        // are dropped.
        const bool hit = zSearchInText(text, hay, 0, use, at, len);
        if (failed(use))
            return zeFindResult::Error;
        return hit ? zeFindResult::Found : zeFindResult::NotFound;
    }
    case SEARCHMODE_COMPARE: {
        if (!scope.pCompare || !scope.pCompare->IsCompiled()) {
            error = L"Choose the first value to compare on the Compare page.";
            return zeFindResult::Error;
        }
        zcOperandCompareQuery query(*scope.pCompare);
        query.FindMatches(entry, results);
        // The compare query is not given the context, so results up to the start point are removed
        // afterwards; otherwise Find next would stop at the same place again.
        DropUpToStart(results, ctx);
        return results.empty() ? zeFindResult::NotFound : zeFindResult::Found;
    }
    case SEARCHMODE_FIELDS:
    default: {
        // Switched on for this call only and then set to false, not back to its earlier value.
        ctx.bAllMatches = true;  // the further matches are marked too
        const bool hit = zSearch(text, entry, results, ctx);
        ctx.bAllMatches = false;
        if (failed(ctx))
            return zeFindResult::Error;
        if (!hit)
            results.clear();
        // The restriction applies after the search, so a hit can still end as NotFound when all
        // its results lie outside the allowed nodes.
        if (zIsNodeRestricted(scope))
            zKeepResultsInNodeSet(results, allowed);
        return results.empty() ? zeFindResult::NotFound : zeFindResult::Found;
    }
    }
}

zsFindOutcome zFindNext(const std::vector<zcEntry*>& entries, const std::wstring& text, zsSearchContext& ctx,
                        zsFindPosition& pos)
{
    zsFindScope fields;
    return zFindNext(entries, text, ctx, fields, pos);
}

// Reads `pos` as the place to continue from and overwrites it with the match found. On an error or
// when nothing is found it is reset, and the start point in `ctx` is cleared on each way out of
// the walk.
zsFindOutcome zFindNext(const std::vector<zcEntry*>& entries, const std::wstring& text, zsSearchContext& ctx,
                        const zsFindScope& scope, zsFindPosition& pos)
{
    zsFindOutcome outcome;
    const int count = static_cast<int>(entries.size());
    // Compare mode takes its values from the scope and needs no search text.
    if (text.empty() && scope.eMode != SEARCHMODE_COMPARE) {
        outcome.eResult = zeFindResult::Error;
        outcome.sError = L"Empty search text";
        pos.Reset();
        return outcome;
    }
    // After a whole-entry match the walk starts at the next entry.
    const bool afterEntry = pos.bWholeEntry && pos.nEntry >= 0 && pos.nEntry < count;
    int first = pos.nEntry >= 0 && pos.nEntry < count ? pos.nEntry : 0;
    // Kept without the modulo to detect wrapping: with 5 entries and the last match in entry 4 it
    // is 5, so the walk starts at 0 and already counts as wrapped at step 0.
    const int afterIndex = pos.nEntry + 1;  // with afterEntry: where the walk starts, unwrapped
    if (afterEntry)
        first = afterIndex % count;
    // Continues behind the match: position 4 with length 3 gives 7. An empty match still moves on
    // by one, or it would be found again and again.
    if (!afterEntry && pos.HasMatch() && pos.nEntry < count)
        SetStart(ctx, pos.pNode, pos.pAttr, pos.nPos + (pos.nLen > 0 ? pos.nLen : 1));
    else
        SetStart(ctx, nullptr, nullptr, -1);
    // The entry it starts in from the position, the following ones, then from the first entry
    // round to the starting one (searched whole: its only match may lie before the position).
    const int steps = afterEntry ? count - 1 : count;
    std::set<zcNode*> allowed;
    // The bound is inclusive. With 3 entries and a start inside entry 1 the order is 1, 2, 0, 1,
    // the last visit covering the part before the start; after a whole-entry match in entry 1 it
    // is 2, 0, 1.
    for (int step = 0; step <= steps && count > 0; ++step) {
        const int index = (first + step) % count;
        // The start point belongs to the first entry visited; the later ones are searched from
        // their beginning.
        if (step > 0)
            SetStart(ctx, nullptr, nullptr, -1);
        if (!zDoFilterOrMaskCheck(scope, entries[static_cast<size_t>(index)], allowed))
            continue;
        std::vector<zsSearchResult> results;
        const zeFindResult r =
            zMatchEntry(scope, entries[static_cast<size_t>(index)], text, ctx, allowed, results, outcome.sError);
        // One failing entry ends the whole walk, and the message is already in the outcome.
        if (r == zeFindResult::Error) {
            SetStart(ctx, nullptr, nullptr, -1);
            pos.Reset();
            outcome.eResult = r;
            return outcome;
        }
        if (r == zeFindResult::Found) {
            SetStart(ctx, nullptr, nullptr, -1);
            pos.Reset();
            pos.nEntry = index;
            pos.pEntry = entries[static_cast<size_t>(index)];
            // The first result becomes the position; without a node the entry counts as a
            // whole-entry match, and the next call goes on with the entry after it.
            if (!results.empty() && results.front().node) {
                pos.pNode = results.front().node;
                pos.pAttr = results.front().attr;
                pos.nPos = results.front().pos;
                pos.nLen = results.front().len;
            } else {
                pos.bWholeEntry = true;
            }
            if (pos.pNode)
                outcome.aMatches = std::move(results);
            outcome.eResult = r;
            // Past the last entry: round to the first.
            outcome.bWrapped = afterEntry ? afterIndex + step >= count : (step > 0 && index <= first);
            return outcome;
        }
    }
    SetStart(ctx, nullptr, nullptr, -1);
    pos.Reset();
    return outcome;
}

// The text that a position's offset and length count in: the display form of an attribute, or the
// content of a text or CDATA node. ReplaceOne cuts and joins this same string.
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

// Replaces one match in a string without touching the document. False with an empty `error` means
// the match no longer stands there; false with a text means the expression failed.
bool ReplaceInText(const std::wstring& text, int pos, int len, const std::wstring& findText,
                   const std::wstring& replaceText, zsSearchContext& ctx, std::wstring& out, int& replLen,
                   std::wstring& error)
{
    error.clear();
    int at = 0, found = 0;
    // Searches again from `pos` and insists on the same place and length, so a text changed since
    // the find is not cut at old offsets.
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
    // Offsets found in `hay` are used on `text`, so both must have the same length; if stripping
    // changed it, nothing is replaced.
    if (hay.size() != text.size() ||
        !ctx.pRegEx->ReplaceFirst(hay, replaceText, static_cast<size_t>(pos), replaced, match, length, error) ||
        static_cast<int>(match.GetPos()) != pos) {
        return false;
    }
    // Only the replacement is taken from `replaced`, which was built from the stripped text; the
    // rest keeps its diacritics. With position 2, match length 3 and replacement length 4:
    // characters 0 to 1 of `text`, 2 to 5 of `replaced`, then `text` from 5 on.
    out = text.substr(0, static_cast<size_t>(pos)) + replaced.substr(static_cast<size_t>(pos), length) +
          text.substr(static_cast<size_t>(pos) + match.GetLength());
    replLen = static_cast<int>(length);
    return true;
}

// Returns a clause without a full stop, because the caller continues the sentence.
std::wstring zRefusedValueReason(const zcAttribute* attr, const std::wstring& value)
{
    const std::wstring name = attr ? L"\"" + std::wstring(attr->GetName()) + L"\"" : L"the field";
    if (attr && attr->GetType() == ATTR_NDATA)
        return name + L" takes whole numbers, not \"" + value + L"\"";
    if (attr && attr->IsListType())
        return name + L" has no list item \"" + value + L"\"";
    return name + L" does not take \"" + value + L"\"";
}

// Replaces the match at `pos`. `entries` must be the list it was found in, as the entry is taken
// by index.
zeReplaceResult ReplaceOne(zcDocument* doc, const std::vector<zcEntry*>& entries, const std::wstring& findText,
                           const std::wstring& replaceText, zsSearchContext& ctx, zsFindPosition& pos,
                           std::wstring& error, const zsReplaceStamps& stamps)
{
    error.clear();
    if (!pos.HasMatch() || pos.nEntry >= static_cast<int>(entries.size()))
        return zeReplaceResult::NoMatch;
    zcEntry* entry = entries[static_cast<size_t>(pos.nEntry)];
    // The program writes fixed values and automatic numbers (a file keeps no fixed value, and
    // numbers senses afresh: one replaced would show in memory and come back from the file as it
    // was); a script is code, not dictionary text.
    if (pos.pAttr && !zIsReplaceableAttribute(pos.pAttr)) {
        const wchar_t* what = pos.pAttr->GetDefaultType() == ATTRDEF_FIXED        ? L"a fixed value"
                              : pos.pAttr->GetDefaultType() == ATTRDEF_AUTONUMBER ? L"an automatic number"
                                                                                  : L"a script";
        error = L"\"" + std::wstring(pos.pAttr->GetName()) + L"\" holds " + what + L", which is not replaced.";
        return zeReplaceResult::Failed;
    }
    std::wstring changed;
    int replLen = 0;
    // Computed before the check-out, so a stale match or a failing expression does not lead to
    // one.
    if (!ReplaceInText(zGetPositionText(pos), pos.nPos, pos.nLen, findText, replaceText, ctx, changed, replLen,
                       error))
        return error.empty() ? zeReplaceResult::NoMatch : zeReplaceResult::Failed;
    // After a refusal the position is cleared, and a new find is needed before the next
    // replacement.
    if (!zRequestModify(entry, true)) {
        moLog("ReplaceOne: entry %u was not checked out", static_cast<unsigned>(entry->GetID()));
        pos.Reset();
        return zeReplaceResult::Refused;
    }
    bool lemmaSign = false;
    {
        // Held for the write and the change marks only; the block's end releases it before the
        // re-sort and the event.
        zcDocumentWriteLock lock(doc);
        if (pos.pAttr) {
            lemmaSign = zIsHeadword(pos.pNode, pos.pAttr);
            // A headword is written through the entry, which tells its section that it may now
            // stand out of place (the section's searches rely on it until the re-sort).
            if (lemmaSign) {
                static_cast<zcEntry*>(pos.pNode)->SetLemmaSign(changed.c_str());
            } else if (!pos.pNode->SetAttributeDisplayByString(pos.pAttr, changed.c_str(), false)) {
                // A refused value returns before the entry is marked changed.
                error = zRefusedValueReason(pos.pAttr, changed) + L", so \"" + entry->GetLemmaSignL() +
                        L"\" was left as it was.";
                return zeReplaceResult::Failed;
            }
        } else {
            static_cast<zcText*>(pos.pNode)->SetText(changed);
        }
        entry->SetChanged(true, false);
        zNodeModified(doc, pos.pNode, stamps.bTimestamps, stamps.bModifiedBy);
    }
    // The length now covers the replacement, so the next find goes on behind it: a match at 4
    // replaced by 5 characters continues at 9.
    pos.nLen = replLen;
    // Comes before the event, so that its handlers run after the entry's new lemma sign has been
    // dealt with.
    if (lemmaSign)
        zLemmaSignHasChanged(entry, false);
    Evt_EntryChanged.Trigger(stamps.pSender, entry);
    return zeReplaceResult::Replaced;
}
