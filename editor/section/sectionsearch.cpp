/*
 * Searches entries for a text or regular expression and turns the matches into a paged HTML
 * results page. zRunSectionSearch fills a result structure by way of zForEachSearchMatch, which
 * validates the expression, prepares one search context and hands each matching entry to a
 * callback. The result keeps entry IDs and match places, and zBuildSearchResultsPage later looks
 * the IDs up again and renders just the requested slice. Its links carry page offsets or IDs back
 * to the program as zedra addresses. Apart from one constant empty result, no state is kept
 * between calls.
 */
#include "editor/section/sectionsearch.h"

#include <algorithm>
#include <unordered_set>

#include "Shared/htmlview/entryhtml.h"
#include "Shared/htmlview/pagehead.h"
#include "Shared/htmlview/pagehelpers.h"
#include "Shared/localisation/translate.h"
#include "quendle/export/entrylinks.h"
#include "quendle/base/log.h"
#include "quendle/filter/search.h"
#include "quendle/filter/searchshortcut.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/dtd.h"
#include "quendle/model/highlight.h"
#include "quendle/model/node.h"
#include "quendle/text/escape.h"
#include "quendle/text/format.h"
#include "quendle/text/path.h"
#include "quendle/text/utf.h"

namespace
{
// Escapes first and converts to UTF-8 afterwards, because the escaping works on wide text. Names,
// search text and image addresses go through here before they enter the markup.
std::string Esc(const std::wstring& text)
{
    return zToUTF8(zEscapeHTMLChars(text));
}

// Shared by the expression check and the real search, so that both prepare the text under the same
// options.
void FillContext(zsSearchContext& ctx, const zsSectionSearchOptions& options, const zsSearchFields& fields,
                 bool allMatches)
{
    ctx.bAllMatches = allMatches;
    ctx.bCaseSensitive = options.bCaseSensitive;
    ctx.bWholeWord = options.bWholeWord;
    ctx.bSearchLists = options.bSearchLists;
    ctx.bRegEx = options.bRegEx;
    ctx.excludedAttributes = fields.excludedAttributes;
    ctx.bTextNodes = fields.bTextNodes;
    ctx.textElements = fields.textElements;
}

// The extra attributes are glued straight onto src, so a non-empty value must end with a space:
// "align=middle " gives "<img align=middle src=".
std::string ImageTag(const std::wstring& dataFolder, const wchar_t* image, const char* extra)
{
    return std::string("<img ") + extra + "src=\"" +
           Esc(zPathToFileURL(zPathCombineW(dataFolder, std::wstring(L"Images/Menu/") + image))) +
           "\" border=0 width=16 height=16>";
}
} // namespace

// Ticked element texts are listed only if at least one is unticked, so an empty textElements with
// bTextNodes on means no limit by element. With A ticked and B unticked the set is {A}; with both
// ticked it is empty; with both unticked it is empty too, and bTextNodes is switched off after the
// loop, whatever the general text row said.
zsSearchFields zFieldsFromFieldRows(const std::vector<zsFieldListItem>& rows)
{
    zsSearchFields fields;
    bool someElementTextUnticked = false;
    // Needs a pass of its own: an unticked row can come after ticked ones, which the second pass
    // must already know how to treat.
    for (const zsFieldListItem& row : rows)
        if (row.m_nType == zsFieldListItem::TEXT && row.m_pElement && !row.m_bChecked)
            someElementTextUnticked = true;
    // Attributes are recorded by exclusion and element texts by inclusion. A text row without an
    // element is the general switch for text nodes.
    for (const zsFieldListItem& row : rows) {
        if (row.m_nType == zsFieldListItem::ATTRIBUTE && !row.m_bChecked && row.m_pAttribute)
            fields.excludedAttributes.insert(row.m_pAttribute);
        else if (row.m_nType == zsFieldListItem::TEXT && !row.m_pElement)
            fields.bTextNodes = row.m_bChecked;
        else if (row.m_nType == zsFieldListItem::TEXT && row.m_bChecked && someElementTextUnticked)
            fields.textElements.insert(row.m_pElement);
    }
    // Every element text unticked: no text of any element is searched.
    if (someElementTextUnticked && fields.textElements.empty())
        fields.bTextNodes = false;
    return fields;
}

// Plain searches and empty text pass without a trial, as only a regular expression can be
// malformed. The trial context uses default fields and is thrown away.
bool zCheckSearchExpression(const std::wstring& text, const zsSectionSearchOptions& options, std::wstring& error)
{
    error.clear();
    if (!options.bRegEx || text.empty())
        return true;
    zsSearchContext ctx;
    FillContext(ctx, options, zsSearchFields(), false);
    if (zPrepareSearch(text, ctx))
        return true;
    // Guarantees a non-empty message whenever false is returned.
    error = ctx.sError.empty() ? L"invalid expression" : ctx.sError;
    return false;
}

// Reports how the run ended, not whether anything matched: a full pass without a match still
// returns SECTIONSEARCH_DONE. SECTIONSEARCH_NOTHING means that no entry was looked at, for example
// because the text is empty.
zeSectionSearchOutcome zForEachSearchMatch(const std::wstring& text, const zsSectionSearchOptions& options,
                                           const zsSearchFields& fields, bool allMatches, const zsSearchSource& source,
                                           const std::function<void(zcEntry*, std::vector<zsSearchResult>&)>& onMatch,
                                           std::wstring& error)
{
    error.clear();
    if (text.empty())
        return SECTIONSEARCH_NOTHING;
    if (!zCheckSearchExpression(text, options, error))
        return SECTIONSEARCH_BAD_EXPRESSION;
    zsSearchContext ctx;
    FillContext(ctx, options, fields, allMatches);
    // A plain text that cannot be prepared counts as nothing to search for, while a regular
    // expression is reported as bad.
    if (!zPrepareSearch(text, ctx)) {
        error = ctx.sError;
        return options.bRegEx ? SECTIONSEARCH_BAD_EXPRESSION : SECTIONSEARCH_NOTHING;
    }
    // The source may offer an entry more than once. For A, B, A the third position is skipped, so
    // A is searched and counted once.
    std::unordered_set<zcEntry*> visited;
    std::vector<zsSearchResult> places;
    for (size_t i = 0; i < source.nCount; ++i) {
        // Asked before each position, repeated or empty ones included. On false the run stops, but
        // matches already handed to the callback stay with the caller.
        if (source.progress && !source.progress(i, source.nCount))
            return SECTIONSEARCH_CANCELLED;
        zcEntry* entry = source.entryAt ? source.entryAt(i) : nullptr;
        if (!entry || !visited.insert(entry).second)
            continue;
        // The vector is reused for the next entry, so a callback must copy the places it wants to
        // keep.
        places.clear();
        if (zSearch(text, entry, places, ctx))
            onMatch(entry, places);
    }
    return SECTIONSEARCH_DONE;
}

// Wraps zForEachSearchMatch with a callback that counts and stores. The output is cleared first,
// and on cancellation it holds what was found up to then.
zeSectionSearchOutcome zRunSectionSearch(const std::wstring& text, const zsSectionSearchOptions& options,
                                         const zsSearchFields& fields, bool breakdown, zcDTD* dtd,
                                         const zsSearchSource& source, zsSectionSearchResults& out, std::wstring& error)
{
    out.Clear();
    out.sSearchText = text;
    // Attributes start at 0, so the map also names those without a match. Elements with ID 1 or 2
    // are not preset, yet a match in one of their attributes is still counted, because the
    // increment adds the missing key.
    if (breakdown && dtd) {
        for (unsigned e = 0; e < dtd->GetNumElements(); ++e) {
            zcElement* element = dtd->GetElement(e);
            if (!element || element->GetID() == 1 || element->GetID() == 2)
                continue;
            for (unsigned a = 0; a < element->GetNumAttributes(); ++a)
                if (zcAttribute* attribute = element->GetAttribute(a))
                    out.mapAttributeCounts[attribute] = 0;
        }
    }
    // Passes true to get all matches within an entry, since the totals and the marks are built
    // from the individual places.
    return zForEachSearchMatch(
        text, options, fields, true, source,
        [&](zcEntry* entry, std::vector<zsSearchResult>& places) {
            if (breakdown) {
                for (const zsSearchResult& place : places) {
                    if (place.attr) {
                        ++out.mapAttributeCounts[place.attr];
                        continue;
                    }
                    // Counts each match outside attributes. The count per element needs a text
                    // node whose parent has an element, so those counts can add up to less than
                    // this total.
                    ++out.nTextMatches;
                    if (place.node && place.node->IsKindOfClass(NODE_TEXTNODE) && place.node->GetParent() &&
                        place.node->GetParent()->GetElement())
                        ++out.mapElementTextCounts[place.node->GetParent()->GetElement()];
                }
            }
            ++out.nMatchedEntries;
            out.nMatches += static_cast<int>(places.size());
            // The totals keep growing beyond both limits; only storage stops. The first
            // zSEARCH_MAX_WITH_RANGES entries keep their match places, later ones up to
            // zSEARCH_MAX_LISTED are stored with an empty list and appear without marks.
            if (out.nMatchedEntries <= zSEARCH_MAX_LISTED) {
                std::vector<zsSearchPlace> ranges;
                if (out.nMatchedEntries <= zSEARCH_MAX_WITH_RANGES)
                    for (const zsSearchResult& place : places)
                        ranges.push_back({place.node, place.attr, place.pos, place.len});
                // The ID is stored instead of the pointer, so an entry deleted before the page is
                // built is simply not found.
                out.aItems.emplace_back(static_cast<unsigned>(entry->GetID()), std::move(ranges));
            }
        },
        error);
}

int zClampResultsPerPage(int stored)
{
    // A stored 0 becomes 1 and 60000 becomes 50000, so the page size can be used as a divisor.
    return std::clamp(stored, 1, 50000);
}

// With 45 matching entries a start of 40 is kept, while 45 or -1 falls back to the first page. The
// start is not rounded to a page boundary.
int zResultsStartFromLink(int start, int matching)
{
    return start >= 0 && start < matching ? start : 0;
}

// Writes nothing if all entries fit on one page. With 45 entries, 20 per page and a start of 20 it
// writes "Showing 21 - 40" and three page numbers, where page 2 is plain text and the others link
// to offsets 0 and 40.
void zAppendResultsPageNav(std::string& out, int start, int perPage, int matching, const std::wstring& dataFolder)
{
    const int P = std::max(1, perPage);
    const int S = start;
    const int E = matching;
    if (E <= P)
        return;
    out += " <b>" + zStrFormat8("Showing %d - %d", S + 1, std::min(S + P, E)) + "</b>";
    out += "<table border=0 cellspacing=0 cellpadding=0><tr><td>[</td>";
    const std::string first = ImageTag(dataFolder, L"First.png", "align=middle ");
    const std::string previous = ImageTag(dataFolder, L"Previous.png", "align=middle ");
    const std::string next = ImageTag(dataFolder, L"Next.png", "align=middle ");
    const std::string last = ImageTag(dataFolder, L"Last.png", "align=middle ");
    // An unavailable arrow still gets its cell, filled with a space, so that the bar keeps its
    // layout from page to page.
    auto cell = [&out](const std::string& content) {
        out += "<td valign=center align=center style=\"width:18px\">" + (content.empty() ? "&nbsp;" : content) + "</td>";
    };
    auto link = [](int index, const std::string& content) {
        return zStrFormat8("<a href=\"zedra://SEARCH_RESULTS_PAGE:%d\">", index) + content + "</a>";
    };
    cell(S != 0 ? link(0, first) : "");
    // The start need not be a multiple of the page size: from 7 with 20 per page, the previous
    // page is 0 and not -13.
    cell(S != 0 ? link(std::max(S - P, 0), previous) : "");
    out += "<td valign=center align=center>";
    // Rounds up: 45 entries at 20 per page give 2 full pages and 1 partial one.
    const int N = E / P + (E % P ? 1 : 0);
    const char* Q = N < 10 ? "&nbsp;" : "";
    for (int i = 0; i < N; ++i) {
        // Tests a range because the start can lie inside a page: 25 with 20 per page belongs to
        // index 1, which covers 20 to 39.
        const bool current = S >= i * P && S <= i * P + P - 1;
        if (current) {
            out += zStrFormat8(" %s%d%s", Q, i + 1, Q);
            continue;
        }
        // Thins out long rows of page numbers. For 250 pages the links are 1 to 16, then 20, 30,
        // 40, 50 and 60, then 100 and 200, and finally 250. The current page was already written
        // above and needs no link.
        bool shown = i == N - 1;
        if (!shown) {
            if (i <= 15)
                shown = true;
            else if (i < 60)
                shown = (i + 1) % 10 == 0;
            else
                shown = (i + 1) % 100 == 0;
        }
        if (shown)
            out += zStrFormat8(" <a href=\"zedra://SEARCH_RESULTS_PAGE:%d\">%s%d%s</a>", i * P, Q, i + 1, Q);
    }
    out += "</td>";
    cell(std::min(S + P, E) < E ? link(S + P, next) : "");
    // The last page starts at P * (N - 1), which is 40 for 45 entries at 20 per page; from there
    // on the cell stays blank.
    cell(S < P * (N - 1) ? link(P * (N - 1), last) : "");
    out += "<td>]</td></tr></table>";
}

zsHighlight zMakeSearchMatchHighlight(const zsSearchPlace& place)
{
    zsHighlight mark(place.pNode, place.pAttribute, place.nPos, place.nLength);
    mark.style.SetColourF(L"3C331C");
    mark.style.SetColourB(L"73D69B");
    mark.kind = 2;
    mark.sMarkerColour = L"FFFF00";
    mark.style.BorderB.width = 1.0f;
    mark.style.BorderB.style = BORDER_DOTTED;
    // Reads the marker colour, which therefore has to be set before this line.
    mark.style.BorderB.colour = mark.sMarkerColour;
    return mark;
}

// Builds the page top to bottom: summary, action links, optional counts per field, then one slice
// of the entries between two identical navigation bars.
std::string zBuildSearchResultsPage(const zsResultsPageInput& input)
{
    static const zsSectionSearchResults kNone;
    // Missing hits are treated as an empty result. The fallback is static, so the reference stays
    // valid for the whole call.
    const zsSectionSearchResults& hits = input.pHits ? *input.pHits : kNone;
    const int P = zClampResultsPerPage(input.nPerPage);
    std::string out;
    // Only a size estimate. The cap keeps a page size of 50000 from reserving about 6.4 MB up
    // front; at most 2008 * 128 = 257024 bytes are requested.
    out.reserve(static_cast<size_t>(std::min(P, 2000) + 8) * 128);
    zGenerateHTMLHeader(out, "-", false, "style=\"font-size:1em;\"", nullptr, nullptr,
                        "td.tagged{border-right:2px solid red}", nullptr);
    out += input.bArialUnicode
               ? "<span style=\"font-family:Arial Unicode MS,Arial,Times New Roman;font-size:1.2em;\">"
               : "<span style=\"font-family:Arial,Times New Roman;font-size:1.2em;\">";
    const int M = hits.nMatches;
    const int E = hits.nMatchedEntries;
    if (!hits.sSearchText.empty()) {
        out += "<b>";
        out += Esc(zTranslate("SEARCH_SEARCHED_FOR")) + ": " + Esc(hits.sSearchText) + "<br>";
        if (input.bFilterOn)
            out += "<i>(Filter on)</i><br>";
        const std::string found = Esc(zTranslate("SEARCH_RESULTS_FOUND"));
        // Without a match the count is plain text, as there are no fields to break down.
        if (M < 1)
            out += zStrFormat8("%s: %d [%d].", found.c_str(), M, E);
        else
            out += zStrFormat8("%s: <a href=\"zedra://SEARCH_SHOW_FIELDS/\">%d [in %d entry/ies]</a>.", found.c_str(), M, E);
        out += "</b>";
    }
    const std::string F = Esc(zTranslate("STATISTICS_FILTER"));
    out += "&nbsp;&nbsp;[ ";
    out += "<a href=\"zedra://SEARCH_TAG_ALL/\" title=\"Tag all matching entries\">Tag all</a> | ";
    out += "<a href=\"zedra://SEARCH_UNTAG_ALL/\" title=\"Untag all matching entries\">Untag all</a> | ";
    out += "<a href=\"zedra://SEARCH_AS_FILTER/\" title=\"Create a search filter of the search results that shows "
           "matching entries\">" + F + " +</a> | ";
    out += "<a href=\"zedra://SEARCH_AS_FILTER_HIDE/\" title=\"Create a search filter of the search results that "
           "hides matching entries\">" + F + " -</a> | ";
    out += "<a href=\"zedra://SEARCH_SHOW_FIELDS/\" title=\"Show a breakdown of occurence counts per field\">Show "
           "fields breakdown</a>";
    out += " ]</span>";

    if (M >= 1 && (!hits.mapAttributeCounts.empty() || !hits.mapElementTextCounts.empty())) {
        out += "<br><br><table border=0 cellpadding=1 cellspacing=0 style=\"font-size:1em;border:1px solid #777777\">";
        for (const auto& [attribute, count] : hits.mapAttributeCounts) {
            // Drops the attributes that zRunSectionSearch preset to 0 and that had no match.
            if (count <= 0 || !attribute)
                continue;
            const zcElement* element = attribute->GetOwnerElement();
            const std::wstring elementName = element ? element->GetName() : std::wstring();
            out += "<tr><td>" + Esc(elementName) + "::" + Esc(attribute->GetName()) + "</td><td align=\"right\">" +
                   std::to_string(count) + "</td><td>" +
                   zStrFormat8("(<a href=\"zedra://SEARCH_AS_FILTER:%d,%d/\">%s</a>)",
                               element ? static_cast<int>(element->GetID()) : 0, static_cast<int>(attribute->GetID()),
                               F.c_str()) +
                   "</td></tr>";
        }
        // This row links with 0,0, the element rows below with the element ID and 0, and the
        // attribute rows above with both IDs.
        if (hits.nTextMatches > 0)
            out += "<tr><td>[text]</td><td align=\"right\">" + std::to_string(hits.nTextMatches) + "</td><td>" +
                   zStrFormat8("(<a href=\"zedra://SEARCH_AS_FILTER:%d,%d/\">%s</a>)", 0, 0, F.c_str()) + "</td></tr>";
        for (const auto& [element, count] : hits.mapElementTextCounts) {
            if (!element)
                continue;
            out += "<tr><td>" + Esc(element->GetName()) + "->[text]</td><td align=\"right\">" + std::to_string(count) +
                   "</td><td>" +
                   zStrFormat8("<a href=\"zedra://SEARCH_AS_FILTER:%d,0/\">%s</a>", static_cast<int>(element->GetID()),
                               F.c_str()) +
                   "</td></tr>";
        }
        out += "</table>";
    }

    out += "<br>";
    // Paging runs over all matched entries, not just the stored ones.
    zAppendResultsPageNav(out, input.nStart, P, E, input.sDataFolder);
    out += "<br>";
    out += "<table border=1 cellpadding=2 cellspacing=0>\r\n";
    const std::string tagImage = ImageTag(input.sDataFolder, L"Tag.png", "");
    const size_t first = static_cast<size_t>(std::max(0, input.nStart));
    // Limited by the stored items. A start beyond them makes end smaller than first, and the loop
    // then writes no rows.
    const size_t end = std::min(first + static_cast<size_t>(P), hits.aItems.size());
    // Works on a copy, so the switches set for this page do not reach the caller's settings.
    zsFormatSettings format = input.pFormat ? *input.pFormat : zsFormatSettings();
    format.bHyperlink = true;
    format.bNoTransforms = true;
    format.mapLabelSets.clear();
    for (size_t i = first; i < end; ++i) {
        const unsigned id = hits.aItems[i].first;
        zcEntry* entry = input.pLanguage ? input.pLanguage->FindEntryByID(id) : nullptr;
        // An entry that can no longer be found keeps a thin blank row, so the page still has one
        // row for each stored item.
        if (!entry) {
            out += "<tr><td style=\"font-size:3pt\">&nbsp;</td><td style=\"font-size:3pt\">&nbsp;</td></tr>";
            continue;
        }
        const bool tagged = input.isTagged && input.isTagged(entry);
        out += zStrFormat8("<tr><td%s valign=center id=\"srs%u\">", tagged ? " class=\"tagged\"" : "", id);
        out += zStrFormat8("<a href=\"zedra://SEARCH_TAG_ENTRY:%u/\">", id) + tagImage + "</a>";
        // The rendered entry carries no selection links of its own: this one selects it.
        out += "<br><a href=\"" + zEntryLinkURL(id) + "\" title=\"Select entry\">&#x2192;</a>";
        out += "</td><td>";
        std::vector<zsHighlight> marks;
        for (const zsSearchPlace& place : hits.aItems[i].second)
            marks.push_back(zMakeSearchMatchHighlight(place));
        // Null is passed instead of an empty vector when there is nothing to mark, as for entries
        // stored without match places.
        Entry2HTML(out, entry, format, marks.empty() ? nullptr : &marks, input.bClickToSelect, input.bShowAll, true,
                   nullptr);
        out += "</td></tr>\r\n";
    }
    out += "</table>\r\n<br>";
    zAppendResultsPageNav(out, input.nStart, P, E, input.sDataFolder);
    out += "</body></html>";
    return out;
}

// Applies a stored shortcut. On false neither text nor options has been touched, because
// everything is read into locals first.
bool zSearchQuicksetFilterSettings(int index, std::wstring& text, zsSectionSearchOptions& options)
{
    std::wstring found;
    int regex = 0, wholeWord = 0, caseSensitive = 0;
    // An unreadable shortcut, an empty text and the leave-unchanged value all keep the current
    // search as it is.
    if (!zGetSearchShortcut(index, found, regex, wholeWord, caseSensitive) || found.empty() ||
        found == zSEARCH_SHORTCUT_LEAVE_UNCHANGED)
        return false;
    text = found;
    // The stored numbers count as on only above zero. Searching in lists has no stored flag and is
    // switched on each time.
    options.bRegEx = regex > 0;
    options.bWholeWord = wholeWord > 0;
    options.bCaseSensitive = caseSensitive > 0;
    options.bSearchLists = true;
    return true;
}
