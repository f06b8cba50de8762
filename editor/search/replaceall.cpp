/*
 * Finds the entries that match a search and rewrites the matches in them, either text by text or
 * on the entry's generated XML. zCollectMatchingEntries makes the list; zReplaceAll walks it,
 * hands each entry to the XML, bulk or plain routine, saves at intervals and fills the counts that
 * zDescribeReplaceAll words. Each routine works out the complete new content before it changes the
 * entry, and returns the number of matches, 0 for nothing to change, or -1 with a reason.
 * Searching alters the context passed in, so each bulk pair owns one.
 */
#include "editor/search/replaceall.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <map>
#include <memory>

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
#include "quendle/runtime/coreevents.h"
#include "quendle/runtime/progress.h"
#include "quendle/text/regex.h"
#include "quendle/text/strings.h"

namespace
{
/// Every match in the entry that may be replaced (texts, and attributes zIsReplaceableAttribute
/// lets through); false with `error` when the search failed.
bool FindAll(zcEntry* entry, const std::wstring& text, zsSearchContext& ctx, std::vector<zsSearchResult>& out,
             std::wstring& error)
{
    // A start point left in the shared context is cleared, so the entry is searched from its
    // beginning. The all-matches flag goes back to false right after the search, on the failing
    // path too, because the caller goes on using the same context.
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
    // Hits in attributes that may not be replaced are dropped here. An entry with no other hits
    // therefore counts as unmatched, both when collecting and when replacing.
    for (zsSearchResult& r : found)
        if (!r.attr || zIsReplaceableAttribute(r.attr))
            out.push_back(std::move(r));
    return true;
}

/// One text of the entry with its new value, and the old one to put back.
struct zsPlannedChange
{
    zcNode* pNode = nullptr;
    // Null when the change is to the text of pNode itself.
    zcAttribute* pAttr = nullptr;
    std::wstring sOld;
    std::wstring sNew;
};

// Match offsets are applied to the string returned here, so it has to be the same text the search
// ran over.
std::wstring SlotText(zcNode* node, zcAttribute* attr)
{
    zsFindPosition pos;
    pos.pNode = node;
    pos.pAttr = attr;
    return zGetPositionText(pos);
}

/// Every place of `findText` in one text under the context's switches, in order, not
/// overlapping; false with `error` when the search could not run.
bool AllInText(const std::wstring& findText, const std::wstring& text, zsSearchContext& ctx,
               std::vector<zsSearchResult>& out, std::wstring& error)
{
    out.clear();
    int from = 0, at = 0, len = 0;
    // The start may equal the text's length, which lets a pattern that matches nothing match at
    // the very end. An empty match moves the start on by one, or the loop would find it for ever:
    // in a text of two characters an empty match at 2 sets the start to 3 and the loop ends.
    while (from <= static_cast<int>(text.size()) && zSearchInText(findText, text, from, ctx, at, len)) {
        zsSearchResult r;
        r.pos = at;
        r.len = len;
        out.push_back(r);
        from = at + (len > 0 ? len : 1);
    }
    if (!ctx.sError.empty() || !ctx.sRunError.empty()) {
        error = !ctx.sError.empty() ? ctx.sError : ctx.sRunError;
        return false;
    }
    return true;
}

/// The pattern of an entry's XML the engine searches in XML mode (case from `ctx` only).
bool XMLEntryMatches(zcEntry* entry, const std::wstring& text, const zsSearchContext& ctx, bool& matched,
                     std::wstring& error)
{
    // A fresh context keeps whole-word, element and attribute switches out of the XML search. "Not
    // found" is a success with `matched` false; false is returned only when the engine reports an
    // error.
    zsFindScope scope;
    scope.eMode = SEARCHMODE_XML;
    zsSearchContext use;
    use.bCaseSensitive = ctx.bCaseSensitive;
    std::vector<zsSearchResult> none;
    const zeFindResult r = zMatchEntry(scope, entry, text, use, {}, none, error);
    matched = r == zeFindResult::Found;
    return r != zeFindResult::Error;
}
} // namespace

// Pairs line i of one text with line i of the other. Both lists share the index, so an empty find
// line is dropped together with its replacement line and later pairs do not shift. A missing
// replacement line counts as empty: finding "a" and "b" with the single replacement "x" turns a
// into x and deletes b.
std::vector<zsBulkPair> zBulkPairs(const std::wstring& findText, const std::wstring& replaceText)
{
    auto lines = [](const std::wstring& text) {
        // A literal %n counts as a line break too. The two-character break is folded before the
        // lone carriage return; the other way round it would become two breaks and shift the
        // pairing.
        std::wstring flat = zStrReplace(text, L"%n", L"\n");
        flat = zStrReplace(flat, L"\r\n", L"\n");
        flat = zStrReplace(flat, L"\r", L"\n");
        return zStrSplit(flat, L"\n");
    };
    const std::vector<std::wstring> finds = lines(findText), replaces = lines(replaceText);
    std::vector<zsBulkPair> pairs;
    for (size_t i = 0; i < finds.size(); ++i)
        if (!finds[i].empty())
            pairs.push_back({finds[i], i < replaces.size() ? replaces[i] : std::wstring()});
    return pairs;
}

// Builds one prepared context per pair, at the same index as the pair, copying the switches of
// `like` but none of its search state. Must succeed before the object is used for collecting or
// replacing.
bool zcBulkReplace::Prepare(const std::wstring& findText, const std::wstring& replaceText,
                            const zsSearchContext& like, std::wstring& error)
{
    error.clear();
    m_aPairs = zBulkPairs(findText, replaceText);
    m_aContexts.clear();
    if (m_aPairs.empty()) {
        error = L"Bulk replace has no line to find.";
        return false;
    }
    for (size_t i = 0; i < m_aPairs.size(); ++i) {
        auto ctx = std::make_unique<zsSearchContext>();
        ctx->bCaseSensitive = like.bCaseSensitive;
        ctx->bWholeWord = like.bWholeWord;
        ctx->bSearchLists = like.bSearchLists;
        ctx->bRegEx = like.bRegEx;
        ctx->bIgnoreDiacritics = like.bIgnoreDiacritics;
        ctx->excludedAttributes = like.excludedAttributes;
        ctx->bAllElements = like.bAllElements;
        ctx->elements = like.elements;
        ctx->bTextNodes = like.bTextNodes;
        ctx->textElements = like.textElements;
        if (!zPrepareSearch(m_aPairs[i].sFind, *ctx)) {
            error = L"Line " + std::to_wstring(i + 1) + L" of the text to find: BAD REGULAR EXPRESSION: " +
                    ctx->sError;
            // One bad expression empties both lists, so a half-prepared set cannot run;
            // zCollectMatchingEntries refuses an object without pairs.
            m_aPairs.clear();
            m_aContexts.clear();
            return false;
        }
        m_aContexts.push_back(std::move(ctx));
    }
    return true;
}

// False means the run never started or was cancelled; after a cancel `out` holds just the matches
// found so far. An entry whose search fails goes into `failed` and the walk continues, so `error`
// may hold text although true is returned.
bool zCollectMatchingEntries(const std::vector<zcEntry*>& entries, const std::wstring& text, zsSearchContext& ctx,
                             std::vector<zcEntry*>& out, std::vector<zcEntry*>& failed, zcProgress* progress,
                             std::wstring& error, const zsReplaceAllWork& work)
{
    out.clear();
    failed.clear();
    error.clear();
    const bool xml = work.eMode == SEARCHMODE_XML;
    const zcBulkReplace* bulk = xml ? nullptr : work.pBulk;
    if (xml) {
        // Compiled here just to reject a bad expression once, before the walk, instead of failing
        // on every entry.
        const zcRegEx expression(text, ctx.bCaseSensitive);
        if (!expression.IsValid()) {
            error = expression.GetError();
            return false;
        }
    } else if (bulk && bulk->Pairs().empty()) {
        error = L"Bulk replace has no line to find.";
        return false;
    } else if (!bulk && !zPrepareSearch(text, ctx)) {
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
        // Null entries and entries that cannot be loaded are passed over without being listed in
        // `failed`.
        if (!entry || !zRequestLoadSafe(entry))
            continue;
        bool ok = true, matched = false;
        if (xml) {
            ok = XMLEntryMatches(entry, text, ctx, matched, error);
        } else if (bulk) {
            // The first pair that matches settles it, as only the entry is wanted here and not its
            // matches. A failing pair ends the loop as well and puts the entry into `failed`.
            for (size_t p = 0; ok && !matched && p < bulk->Pairs().size(); ++p) {
                ok = FindAll(entry, bulk->Pairs()[p].sFind, bulk->Context(p), found, error);
                matched = ok && !found.empty();
            }
        } else {
            ok = FindAll(entry, text, ctx, found, error);
            matched = ok && !found.empty();
        }
        if (!ok)
            failed.push_back(entry);
        else if (matched)
            out.push_back(entry);
    }
    return true;
}

// Expects matches in ascending order, with offsets into `text`. Each replacement is computed
// against the unchanged text, so earlier ones do not shift later offsets. Replacing both matches
// (0,3) and (4,3) in "cat cat" by "dog!" appends "dog!", then the space from offset 3, then "dog!"
// again, giving "dog! dog!". On failure `out` may hold a partial result.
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
            // ReplaceInText can fail without giving a reason; callers show the reason to the user,
            // so one is filled in.
            if (error.empty())
                error = L"the text no longer matches";
            return false;
        }
        out.append(text, copied, static_cast<size_t>(m.pos) - copied);
        // `replaced` is the whole text with this one match exchanged. The new part starts at the
        // old offset and is replLen long, and only that piece is taken.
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
    // The steps run in this order and stop at the first that fails: an entry is loaded before it
    // is checked out. An empty reason at the end is what signals success.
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

namespace
{
/// A node ID the XML without IDs leaves out: where it stands in the XML with them, and the
/// element whose start tag carries it.
struct zsIDSpan
{
    size_t nStart = 0;
    size_t nEnd = 0;
    std::wstring sElement;
};

bool IsNameEnd(wchar_t c)
{
    return c == L' ' || c == L'>' || c == L'/' || c == L'\t' || c == L'\n' || c == L'\r';
}

// Copies the XML without its numeric IDs and records for each kept character where it stood. `<a
// id="7">x</a>` becomes `<a>x</a>` with offsets 0, 1, 9, 10, 11, 12, 13, 14, 15 and one span from
// 2 to 9 for element a. False when a comment or CDATA section is not closed.
bool StripIDs(const std::wstring& withIDs, std::wstring& without, std::vector<size_t>& offsets,
              std::vector<zsIDSpan>& spans)
{
    without.clear();
    offsets.clear();
    spans.clear();
    auto copy = [&](size_t from, size_t to) {
        for (size_t k = from; k < to; ++k) {
            without += withIDs[k];
            offsets.push_back(k);
        }
    };
    const size_t n = withIDs.size();
    size_t i = 0;
    while (i < n) {
        // Character data and comments are copied whole: what looks like a tag there is text.
        bool skipped = false;
        for (const auto& [open, close] : {std::pair<const wchar_t*, const wchar_t*>{L"<![CDATA[", L"]]>"},
                                          std::pair<const wchar_t*, const wchar_t*>{L"<!--", L"-->"}}) {
            if (withIDs.compare(i, std::wcslen(open), open) == 0) {
                const size_t end = withIDs.find(close, i + std::wcslen(open));
                if (end == std::wstring::npos)
                    return false;
                copy(i, end + std::wcslen(close));
                i = end + std::wcslen(close);
                skipped = true;
                break;
            }
        }
        if (skipped)
            continue;
        // Anything but a start tag is copied one character at a time. Names beginning with an
        // underscore are treated the same way, so an ID in such a tag stays in the text.
        if (withIDs[i] != L'<' || i + 1 >= n || withIDs[i + 1] == L'/' || withIDs[i + 1] == L'!' ||
            withIDs[i + 1] == L'_') {
            copy(i, i + 1);
            ++i;
            continue;
        }
        const size_t tag = i;
        size_t name = i + 1;
        while (name < n && !IsNameEnd(withIDs[name]))
            ++name;
        copy(i, name);
        i = name;
        static const std::wstring kID = L" id=\"";
        // The ID is recognised only directly after the element name, in exactly this spelling. In
        // any other place it is copied like other markup.
        if (withIDs.compare(i, kID.size(), kID) != 0)
            continue;
        size_t end = i + kID.size();
        while (end < n && std::iswdigit(withIDs[end]))
            ++end;
        // Without at least one digit and a closing quote this is no node ID. The scan goes on from
        // the end of the name, so the attribute is copied unchanged.
        if (end >= n || withIDs[end] != L'"' || end == i + kID.size())
            continue;
        spans.push_back({i, end + 1, withIDs.substr(tag + 1, name - tag - 1)});
        i = end + 1;
    }
    // One extra offset for the end of the text, so that an empty match behind the last character
    // can be mapped as well.
    offsets.push_back(n);
    return true;
}

/// The replacement of one match with the node IDs of the start tags inside it put back: each
/// ID goes to the first start tag of its element the replacement writes and no earlier ID took.
std::wstring WithIDsPutBack(const std::wstring& replacement, const std::wstring& withIDs,
                            const std::vector<const zsIDSpan*>& inside)
{
    // Kept per element name, so that the second ID of an element goes to a later tag than the
    // first. With one ID 7 for b, `<b><b>` becomes `<b id="7"><b>`. An ID that finds no tag is
    // left out.
    std::map<std::wstring, size_t> searchFrom;
    std::vector<std::pair<size_t, std::wstring>> inserts;
    for (const zsIDSpan* span : inside) {
        const std::wstring tag = L"<" + span->sElement;
        size_t& from = searchFrom[span->sElement];
        for (size_t at = replacement.find(tag, from); at != std::wstring::npos;
             at = replacement.find(tag, at + 1)) {
            const size_t after = at + tag.size();
            // The character after the name must end it, or `<b` would also match the start of a
            // longer name such as `<body`. A name followed directly by a slash, or standing at the
            // very end of the replacement, gets no ID.
            if (after < replacement.size() && IsNameEnd(replacement[after]) && replacement[after] != L'/') {
                inserts.emplace_back(after, withIDs.substr(span->nStart, span->nEnd - span->nStart));
                from = after;
                break;
            }
        }
    }
    // Inserted from the back, so that the offsets still to be used stay valid.
    std::sort(inserts.begin(), inserts.end());
    std::wstring out = replacement;
    for (auto it = inserts.rbegin(); it != inserts.rend(); ++it)
        out.insert(it->first, it->second);
    return out;
}
// A text node under an element whose type takes no text: the document would hold what its own
// structure forbids, and the saved file would read back with that type changed to take text.
bool HoldsTextWhereNoneIsTaken(const zcNode* node)
{
    for (int i = 0; i < node->GetNumChildren(); ++i) {
        const zcNode* child = node->GetChild(i);
        // Text is judged by its direct parent's type; other children are searched in depth. A
        // parent without a type is not objected to.
        if (child->IsClass(NODE_TEXTNODE) ? node->GetElement() && !node->GetElement()->AllowsPCDATA()
                                          : HoldsTextWhereNoneIsTaken(child))
            return true;
    }
    return false;
}

} // namespace

// `offsets` ends up one longer than `without`: the last item is the length of the XML with IDs.
bool zXMLWithoutIDs(const std::wstring& withIDs, std::wstring& without, std::vector<size_t>& offsets)
{
    std::vector<zsIDSpan> spans;
    return StripIDs(withIDs, without, offsets, spans);
}

// Matches are found in the XML without IDs, mapped back through the offsets and spliced into the
// XML with IDs, so that untouched nodes keep theirs. The entry's children are then replaced as a
// whole, which frees every old child node; pointers to them must not be kept across this call.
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
    // Found and replaced in the text Find searched; written back with the node IDs.
    const std::wstring before = entry->GenerateXMLChildren(true, true);
    std::wstring plain;
    std::vector<size_t> offsets;
    std::vector<zsIDSpan> spans;
    // The stripped text must equal what the entry generates without IDs. If they differ, the
    // offsets cannot be relied on and the entry is left alone.
    if (!StripIDs(before, plain, offsets, spans) || plain != entry->GenerateXMLChildren(false, true)) {
        reason = L"the entry's XML could not be read without its node IDs";
        return -1;
    }
    const std::vector<zcMatch> matches = expression.SearchAll(plain);
    if (matches.empty())
        return 0;
    std::wstring after;
    size_t copied = 0;
    for (const zcMatch& m : matches) {
        const size_t at = m.GetPos(), len = m.GetLength();
        std::wstring replaced;
        zcMatch first;
        size_t length = 0;
        // Searches again from the match's start and must hit the same place and length. Otherwise
        // the piece cut out at `at` would not be this match's replacement, and the entry is given
        // up.
        if (!expression.ReplaceFirst(plain, replaceText, at, replaced, first, length, reason) ||
            first.GetPos() != at || first.GetLength() != len) {
            if (reason.empty())
                reason = L"the expression failed on the entry's XML";
            return -1;
        }
        const size_t from = offsets[at];
        // The end is one past the last matched character, not the offset of the next one, so an ID
        // directly behind the match is kept. In `<a id="7">x</a>` a match of `<a` covers 0 to 2
        // and leaves the ID alone; a match of `<a>` covers 0 to 10 and swallows it, so it has to
        // be put back.
        const size_t to = len > 0 ? offsets[at + len - 1] + 1 : from;
        if (from < copied) {
            reason = L"overlapping matches";
            return -1;
        }
        std::vector<const zsIDSpan*> inside;
        for (const zsIDSpan& span : spans)
            if (span.nStart >= from && span.nEnd <= to)
                inside.push_back(&span);
        after.append(before, copied, from - copied);
        after += WithIDsPutBack(replaced.substr(at, length), before, inside);
        copied = to;
    }
    after.append(before, copied, std::wstring::npos);
    // Matches whose replacement equals the old text end here, before the entry is rebuilt or
    // marked as changed.
    if (after == before)
        return 0;
    // Tried aside first (outside the document, so no node ID is taken from it): markup that no
    // longer parses leaves the entry exactly as it was.
    {
        std::unique_ptr<zcNode> trial(zNewElementNode(entry->GetElement()));
        if (!trial || !trial->ParseXML(after, nullptr, 0)) {
            reason = L"the replaced XML does not parse";
            return -1;
        }
        if (HoldsTextWhereNoneIsTaken(trial.get())) {
            reason = L"the replaced XML puts text into an element that takes none";
            return -1;
        }
    }
    // Read before the children go, as the headword is compared again once the new content is in
    // place.
    const std::wstring lemma = entry->GetLemmaSignL();
    bool refused = false;
    {
        zcDocumentWriteLock lock(doc);
        // The old children leave through the document, announced, so that views and node sets
        // holding them let go before they are freed; then the new ones come (their IDs free again).
        while (entry->GetNumChildren() > 0) {
            zcNode* child = entry->GetChild(0);
            doc->DeleteTreeFromDoc(child);
            doc->DeleteTreeFromMem(child);
        }
        if (!entry->ParseXML(after, doc, 0)) {
            // The document refused what the trial took: the old content comes back.
            const bool restored = entry->ParseXML(before, doc, 0);
            moLog(L"Replace all: the replaced XML of \"%ls\" was refused, old content %ls", lemma.c_str(),
                  restored ? L"restored" : L"NOT restored");
            reason = L"the replaced XML does not parse";
            // No early return here: the old children have been freed in this case too, so the
            // event below must still be sent.
            refused = true;
        } else {
            entry->SetChanged(true, false);
            zNodeModified(doc, entry, stamps.bTimestamps, stamps.bModifiedBy);
        }
    }
    if (!refused && entry->GetLemmaSignL() != lemma)
        zLemmaSignHasChanged(entry, false);
    // The windows rebuild from the new children (or the old content put back).
    Evt_EntryChanged.Trigger(stamps.pSender, entry);
    // Counts all matches, including those whose replacement was the same as the old text.
    return refused ? -1 : static_cast<int>(matches.size());
}

namespace
{
/// Applies the planned texts of one entry in one step under the document's write lock; a value
/// a field refuses puts the ones set before back, so the entry stays as it was (false).
bool ApplyPlan(zcDocument* doc, zcEntry* entry, std::vector<zsPlannedChange>& plan, const zsReplaceStamps& stamps,
               std::wstring& reason)
{
    bool lemmaSign = false;
    {
        zcDocumentWriteLock lock(doc);
        // Attributes go first because they are the changes that can be refused. At a refusal no
        // text node has been touched and the entry is not yet marked as changed, so resetting the
        // attributes before index i undoes everything.
        for (size_t i = 0; i < plan.size(); ++i) {
            zsPlannedChange& c = plan[i];
            if (!c.pAttr)
                continue;
            if (!c.pNode->SetAttributeDisplayByString(c.pAttr, c.sNew.c_str(), false)) {
                for (size_t j = 0; j < i; ++j)
                    if (plan[j].pAttr)
                        plan[j].pNode->SetAttributeDisplayByString(plan[j].pAttr, plan[j].sOld.c_str(), false);
                reason = zRefusedValueReason(c.pAttr, c.sNew);
                return false;
            }
            lemmaSign = lemmaSign || zIsHeadword(c.pNode, c.pAttr);
        }
        std::vector<zcNode*> emptied;
        // A change without an attribute is taken to belong to a text node; the cast relies on it.
        // Nodes left without text are removed after the loop instead of being kept empty.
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
        // Only nodes of attribute changes are stamped one by one. A text node of the plan may have
        // been freed just above, so its pNode must not be used any more.
        for (zsPlannedChange& c : plan)
            if (c.pAttr)
                zNodeModified(doc, c.pNode, stamps.bTimestamps, stamps.bModifiedBy);
        zNodeModified(doc, entry, stamps.bTimestamps, stamps.bModifiedBy);
    }
    // Done once per entry, after the lock is released, however many headword attributes changed.
    if (lemmaSign)
        zLemmaSignHasChanged(entry, false);
    Evt_EntryChanged.Trigger(stamps.pSender, entry);
    return true;
}
} // namespace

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
    // Takes a run of neighbouring results with the same node and attribute as one text. This
    // relies on the search returning the matches of one text next to each other.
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
        // A text that comes out the same is not planned, but its matches still count in the result
        // if another text of the entry changes.
        if (change.sNew != change.sOld)
            plan.push_back(std::move(change));
        i = end;
    }
    if (plan.empty())
        return 0;
    if (!ApplyPlan(doc, entry, plan, stamps, reason))
        return -1;
    return static_cast<int>(found.size());
}

// Runs the pairs one after another over each text, so a later pair sees what an earlier one wrote.
// With a to b and b to c, "ab" becomes "bb" and then "cc", counted as 3 replacements. Nothing is
// written until all pairs have run on all texts.
int zReplaceAllInEntryBulk(zcDocument* doc, zcEntry* entry, const zcBulkReplace& bulk, std::wstring& reason,
                           const zsReplaceStamps& stamps)
{
    if (!ReadyToChange(entry, reason))
        return -1;
    // The texts holding a match of some pair: no other text can change, whatever the order.
    std::vector<std::pair<zcNode*, zcAttribute*>> slots;
    std::vector<zsSearchResult> found;
    for (size_t p = 0; p < bulk.Pairs().size(); ++p) {
        if (!FindAll(entry, bulk.Pairs()[p].sFind, bulk.Context(p), found, reason))
            return -1;
        // A text hit several times, or by several pairs, is listed once; listing it twice would
        // plan two changes from the same old value.
        for (const zsSearchResult& r : found)
            if (std::find(slots.begin(), slots.end(), std::make_pair(r.node, r.attr)) == slots.end())
                slots.emplace_back(r.node, r.attr);
    }
    int count = 0;
    std::vector<zsPlannedChange> plan;
    for (const auto& [node, attr] : slots) {
        zsPlannedChange change;
        change.pNode = node;
        change.pAttr = attr;
        change.sOld = SlotText(node, attr);
        std::wstring text = change.sOld;
        for (size_t p = 0; p < bulk.Pairs().size(); ++p) {
            const zsBulkPair& pair = bulk.Pairs()[p];
            std::vector<zsSearchResult> matches;
            if (!AllInText(pair.sFind, text, bulk.Context(p), matches, reason))
                return -1;
            if (matches.empty())
                continue;
            std::wstring next;
            if (!zReplaceMatchesInText(text, matches, pair.sFind, pair.sReplace, bulk.Context(p), next, reason))
                return -1;
            count += static_cast<int>(matches.size());
            text = std::move(next);
        }
        change.sNew = std::move(text);
        if (change.sNew != change.sOld)
            plan.push_back(std::move(change));
    }
    if (plan.empty())
        return 0;
    if (!ApplyPlan(doc, entry, plan, stamps, reason))
        return -1;
    return count;
}

int zReplaceAllSaveInterval(zcIO* io)
{
    return io ? io->GetMaximumEntriesAllowedInMemory() : -1;
}

// An interval of 0, or the -1 given for a missing io, means no saving on the way.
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

// A failing entry is counted and logged and the run goes on; a cancel or a failed save ends it.
// Entries changed before that stay changed, so the counts are what tells the caller how far it
// got.
zsReplaceAllCounts zReplaceAll(zcDocument* doc, const std::vector<zcEntry*>& entries, const std::wstring& findText,
                               const std::wstring& replaceText, zsSearchContext& ctx, zcProgress* progress,
                               const zsReplaceStamps& stamps, zcIO* io, const zsReplaceAllWork& work)
{
    zsReplaceAllCounts counts;
    const int count = static_cast<int>(entries.size());
    const int interval = io ? zReplaceAllSaveInterval(io) : 0;
    if (progress)
        progress->Init(L"", L"Replacing...", count, zPROGRESS_CAN_ABORT | zPROGRESS_APP_MODAL);
    for (int i = 0; i < count; ++i) {
        if (progress && progress->ShouldUpdate() && !progress->Update(i, L"")) {
            counts.bCancelled = true;
            // Entry i has not been started, so it counts as not reached: a cancel at index 4 of 10
            // leaves 6. After a failed save entry i is done, and the same index leaves 5.
            counts.nNotReached = count - i;
            break;
        }
        zcEntry* entry = entries[static_cast<size_t>(i)];
        std::wstring reason;
        const int replaced =
            work.eMode == SEARCHMODE_XML
                ? zReplaceAllInEntryXML(doc, entry, findText, replaceText, ctx.bCaseSensitive, reason, stamps)
            : work.pBulk ? zReplaceAllInEntryBulk(doc, entry, *work.pBulk, reason, stamps)
                         : zReplaceAllInEntry(doc, entry, findText, replaceText, ctx, reason, stamps);
        // A result of 0 falls through both branches: the entry is neither changed nor skipped.
        if (replaced < 0) {
            ++counts.nSkipped;
            counts.aSkipped.push_back((entry ? entry->GetLemmaSignL() : std::wstring()) + L": " + reason);
            moLog(L"Replace all: entry skipped, %ls", counts.aSkipped.back().c_str());
        } else if (replaced > 0) {
            ++counts.nChanged;
            counts.nReplacements += replaced;
        }
        // Goes by position in the list, not by the number of changed entries: with an interval of
        // 100 the saves follow indexes 0, 100 and 200.
        if (interval > 0 && i % interval == 0) {
            // The error count is taken before the save, so that an error left by an earlier save
            // is not reported as the reason for this one.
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
            // Everything changed so far is covered by this save; the difference from nChanged is
            // what a later failed save reports as unsaved.
            counts.nChangedAndSaved = counts.nChanged;
        }
    }
    return counts;
}

// Adds the entries the search failed on to the skipped ones. They go in front because
// zDescribeReplaceAll lists only the first ten.
void zCountGivenUp(zsReplaceAllCounts& counts, const std::vector<zcEntry*>& failed, const std::wstring& reason)
{
    std::vector<std::wstring> named;
    for (zcEntry* entry : failed)
        named.push_back((entry ? entry->GetLemmaSignL() : std::wstring()) + L": " +
                        (reason.empty() ? std::wstring(L"the search gave up") : L"the search gave up, " + reason));
    counts.nSkipped += static_cast<int>(failed.size());
    counts.aSkipped.insert(counts.aSkipped.begin(), named.begin(), named.end());
}

// Three changed entries with 5 replacements and 1 skipped read "3 entries changed (5
// replacements), 1 skipped." and the skipped entry follows on its own line. The number not reached
// is added only when the run stopped early.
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
    // Keeps the message short: of 12 skipped entries ten are listed, followed by a line of dots.
    const size_t shown = std::min<size_t>(counts.aSkipped.size(), 10);
    for (size_t i = 0; i < shown; ++i)
        text += L"\n" + counts.aSkipped[i];
    if (counts.aSkipped.size() > shown)
        text += L"\n...";
    return text;
}
