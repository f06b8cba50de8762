/*
 * A search fills one match list, first from the open document and then from the side documents,
 * and the page writer turns that list into HTML. Matches are addressed by their position in the
 * list, so the links on a page fit only the results it was written from. Documents are locked one
 * at a time while they are read, and the times measured go into a global table that the page
 * prints at its end. A second route collects candidates for one word and then tests many texts
 * against them without reading the documents again.
 */
#include "editor/search/multidocsearch.h"

#include <algorithm>

#include "editor/search/multidocmanager.h"
#include "quendle/base/assert.h"
#include "quendle/base/log.h"
#include "quendle/base/stopwatch.h"
#include "quendle/export/outputgenerator.h"
#include "quendle/filter/resultslines.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/text/escape.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

zcSearchTimings g_SearchTimings;

namespace
{
std::string Esc(const std::wstring& text)
{
    return zToUTF8(zEscapeHTMLChars(text));
}

int Elapsed(const zcStopWatch& watch)
{
    return static_cast<int>(watch.GetTime());
}

} // namespace

void zcSearchTimings::Set(const std::wstring& key, int ms)
{
    // A key that exists gets its new time but keeps its place in m_aOrder, so repeating a search
    // does not make its key younger. Only a new key is appended, which keeps the map and the order
    // list at the same set of keys.
    auto [it, added] = m_Map.insert_or_assign(key, ms);
    (void)it;
    if (!added)
        return;
    m_aOrder.push_back(key);
    while (m_aOrder.size() > kMaxKeys) {
        m_Map.erase(m_aOrder.front());
        m_aOrder.erase(m_aOrder.begin());
    }
}

zcCustomTest::~zcCustomTest() = default;

void zcCustomTest::BeginAttribute(zcNode* node, zcElement* elem, const zcAttribute* attr, const zcStyle* style,
                                  const std::wstring& value)
{
    // The base class writes the attribute's opening first; the arrow written below therefore lands
    // between that opening and the value.
    zcExportFormatted::BeginAttribute(node, elem, attr, style, value);
    // Attributes owned by another element are passed over, as is everything when no link maker or
    // output generator is set. The base output has been written by then in any case.
    if (!node || !elem || !attr || attr->GetOwnerElement() != elem || !m_fnArrowHref || !GetOutputGenerator())
        return;
    switch (attr->GetDefaultType()) {
    case ATTRDEF_SOUNDFILE:
    case ATTRDEF_IMAGEFILE:
    case ATTRDEF_VIDEOFILE:
    case ATTRDEF_HYPERLINK:
        return;
    default:
        break;
    }
    const std::wstring shown = node->GetAttributeDisplayAsString(attr, nullptr);
    if (shown.empty())
        return;
    const std::string href = m_fnArrowHref(node, shown);
    if (href.empty())
        return;
    // U+25B6, a right-pointing triangle.
    GetOutputGenerator()->OutStrA("<a href=\"" + href + "\" title=\"Show text commands menu\">\xE2\x96\xB6</a> ");
}

namespace
{
bool MatchesWhole(zcDocument* doc, const CSearchOptions& options)
{
    // With partial matches on, no document qualifies. Native dictionaries never do, whatever the
    // switch says.
    return !options.bPartialTermMatches &&
           (doc->DocumentTypeIs(L"TMX") || doc->DocumentTypeIs(L"Terminology") || doc->DocumentTypeIs(L"XLIFF"));
}

/// One side document by the search of its type; the caller holds its read lock.
void SearchSideDocument(zcDocument* doc, const std::wstring& text, zsResultsTest& results,
                        const CSearchOptions& options, zcSearchContextTest& ctx)
{
    // The branches exclude each other, so a document is searched once at most. A native dictionary
    // is searched section by section and needs its dictionary object; a type that fits no branch
    // adds nothing.
    if (doc->DocumentTypeIs(L"TMX")) {
        DoSearchTMX(doc, text, results.aMatches, ctx, options.bPartialTermMatches);
    } else if (doc->DocumentTypeIs(L"Terminology")) {
        DoSearchzdTerm(doc, nullptr, text, results, nullptr, options, ctx, nullptr);
    } else if (doc->DocumentTypeIs(L"XLIFF")) {
        DoSearchXLIFF(doc, text, results.aMatches, options);
    } else if (doc->GetDocumentType() == L"Zedra" && doc->GetDictionary()) {
        for (int s = 0; s < doc->GetNumSections(); ++s)
            DoSearchZedra(doc, doc->GetSection(static_cast<unsigned>(s)), text, results.aMatches, nullptr,
                          options.bIncludeIncomplete, options.bSubentrySearch);
    }
}
} // namespace

void DoSearchHelperMDMTest(CMultiDocumentManager& manager, const std::wstring& text, zsResultsTest& results,
                           const CSearchOptions& options)
{
    moLog("DoSearchHelperMDMTest");
    zcSearchContextTest ctx(text);
    for (size_t i = 0; i < manager.GetCount(); ++i) {
        zcDocument* doc = manager.GetDocument(i);
        // Started before the lock is taken, so the time recorded includes any wait for the lock.
        zcStopWatch watch;
        {
            zcDocumentReadLock lock(doc);
            SearchSideDocument(doc, text, results, options, ctx);
        }
        g_SearchTimings.Set(L"MDM_Doc[" + std::to_wstring(i) + L"]_Search:" + text, Elapsed(watch));
    }
}

void zFindWholeMatchCandidates(CMultiDocumentManager& manager, const std::wstring& word, const CSearchOptions& options,
                               std::vector<zsMatchInfo>& candidates)
{
    // Two sets of options are at work: the caller's own decide which documents qualify, and this
    // copy with partial matches on does the searching. Using the caller's options for both would
    // find only fields equal to the word and lose longer texts that contain it.
    CSearchOptions containing = options;
    containing.bPartialTermMatches = true;
    zcSearchContextTest ctx(word);
    zsResultsTest found;
    for (size_t i = 0; i < manager.GetCount(); ++i) {
        zcDocument* doc = manager.GetDocument(i);
        if (!MatchesWhole(doc, options))
            continue;
        zcDocumentReadLock lock(doc);
        SearchSideDocument(doc, word, found, containing, ctx);
    }
    // Only the matches are handed over, appended to what the caller already has; the counts in the
    // local results are dropped.
    for (zsMatchInfo& m : found.aMatches)
        candidates.push_back(std::move(m));
}

void zMatchCandidates(const std::vector<zsMatchInfo>& candidates, const std::wstring& text,
                      std::vector<zsMatchInfo>& hits)
{
    zcSearchContextTest ctx(text);
    for (const zsMatchInfo& candidate : candidates) {
        // Works on a copy, since the same candidates are tested against further texts.
        zsMatchInfo hit = candidate;
        hit.sText.clear();
        bool any = false;
        for (zsLineInfo& line : hit.aLines) {
            int pos = 0, len = 0;
            // The marks carried over belong to the search for the single word, so they are reset
            // on every line, including those that do not match now. For the text "house" and the
            // lines "red house" and "house", the first ends with -1 and 0, the second is marked
            // and becomes the hit's text.
            line.nPos = -1;
            line.nLen = 0;
            if (!ctx.Find(line.sText, true, pos, len))
                continue;
            line.nPos = pos;
            line.nLen = len;
            if (!any)
                hit.sText = line.sText;
            any = true;
        }
        if (any)
            hits.push_back(std::move(hit));
    }
}

void zRunMultiDocSearch(zcDocument* mainDoc, CMultiDocumentManager& manager, const std::wstring& text,
                        zsResultsTest& results, const CSearchOptions& options)
{
    // Cleared before the test for empty text, so an empty search leaves no matches of an earlier
    // one.
    results.aMatches.clear();
    if (text.empty())
        return;
    if (mainDoc) {
        // Held for all sections so that the document cannot change between them, and released at
        // the end of this block, before the side documents are locked. The section times below
        // therefore leave out the wait for this lock.
        zcDocumentReadLock lock(mainDoc);
        // Declared outside the loop: one counter runs on through all sections.
        unsigned counter = 0;
        const bool term = zIsTermDocument(mainDoc);
        for (int s = 0; s < mainDoc->GetNumSections(); ++s) {
            zcStopWatch watch;
            DoSearchHelper(mainDoc, term, nullptr, mainDoc->GetSection(static_cast<unsigned>(s)), text, results,
                           counter, options, nullptr);
            g_SearchTimings.Set(L"MDM_MainDoc_Search[" + std::to_wstring(s) + L"]" + text, Elapsed(watch));
        }
    }
    DoSearchHelperMDMTest(manager, text, results, options);
}

void zShowAllSideDocuments(CMultiDocumentManager& manager, zsResultsTest& results)
{
    results.aMatches.clear();
    for (size_t i = 0; i < manager.GetCount(); ++i) {
        zcDocument* doc = manager.GetDocument(i);
        zcDocumentReadLock lock(doc);
        if (doc->DocumentTypeIs(L"TMX"))
            DoShowAllTMX(doc, results.aMatches);
        else if (doc->DocumentTypeIs(L"XLIFF"))
            DoShowAllXLIFF(doc, results.aMatches);
    }
}

void zGenerateResultsHTMLHelper(std::string& page, const zsResultsTest& results, const std::wstring& text,
                                const CSearchOptions* options, int documents, const zsResultsPageParts* parts,
                                const CMultiDocumentManager& manager)
{
    page.reserve(page.size() + 2048);
    // An empty text, as when all units are shown, is written without a link because there would be
    // nothing for the menu to work on.
    page += "Searched for: <strong>";
    if (!text.empty())
        page += "<a href=\"zedra://TEXT_COMMAND_MENU_SEARCHSTRING/\">";
    page += Esc(text);
    if (!text.empty())
        page += "</a>";
    page += "</strong> Documents: " + std::to_string(documents);
    const size_t total = results.aMatches.size();
    page += "<br><b>Results: " + zCommafyIntC(total);
    if (results.nEntries || results.nFieldMatches) {
        page += " (";
        if (results.nEntries)
            page += "Entries: " + zCommafyIntC(results.nEntries);
        if (results.nEntries && results.nFieldMatches)
            page += " ";
        if (results.nFieldMatches)
            page += "Field matches: " + zCommafyIntC(results.nFieldMatches);
        page += ")";
    }
    page += "</b>";
    if (parts && !parts->sTagAllHref.empty()) {
        page += " <a href=\"" + parts->sTagAllHref + "\" title=\"Tag all matching entries\">Tag all</a>";
        page += " <a href=\"" + parts->sUntagAllHref + "\" title=\"Untag all matching entries\">Untag all</a>";
        page += " <a href=\"" + parts->sQuickFilterHref +
                "\" title=\"Create a quick-filter to show only the matching entries as an F5 'user filter'\">"
                "Entry-set quick-filter</a>";
    }
    // The limit applies to the boxes only; the counts and the "/n" in each heading use the full
    // total. With 350 matches, 200 boxes are written, the last headed "Result 200/350".
    const size_t shown = std::min<size_t>(total, kMultiDocMaxShownResults);
    for (size_t i = 0; i < shown; ++i) {
        const zsMatchInfo& m = results.aMatches[i];
        // A match that is passed over still uses up its index, so the boxes after it keep links to
        // their own matches. Headings count from 1 and links from 0: "Result 3" links to
        // "TEXT_COMMAND_MENU/2".
        if (ZSOFTASSERT(m.pDoc != nullptr, "pMatchingDoc!=NULL"))
            continue;
        page += "<div style=\"padding:0.2em; border:1px dotted grey;box-shadow:0.1em 0.1em 0.3em "
                "#808080;margin:0.5em 0.3em 0.5em 0.3em;\"><strong>";
        page += Esc(L"Result " + std::to_wstring(i + 1) + L"/" + std::to_wstring(total)) + ": ";
        if (!m.sText.empty())
            page += "<a href=\"zedra://TEXT_COMMAND_MENU/" + std::to_string(i) + "\">";
        else
            page += "&middot;";
        page += Esc(m.sText);
        if (!m.sText.empty())
            page += "</a>";
        // The manager knows no path for the open document, so its hits show an empty line here.
        page += "</strong><br><span style=\"font-size:0.8em\">" + Esc(manager.GetDocumentPath(m.pDoc)) + "</span><br>";
        // The class test is what makes the cast to zcEntry valid; other nodes show just their
        // lines.
        if (m.pEntry && parts && parts->fnRenderEntry && m.pEntry->IsKindOfClass(NODE_ENTRY))
            parts->fnRenderEntry(page, static_cast<zcEntry*>(m.pEntry));
        zcResultsHTMLGenerator::GenerateLines(page, static_cast<int>(i), m.aLines);
        page += "</div>";
    }
    if (options)
        page += "<div>" + Esc(std::wstring(L"Partial matches: ") + (options->bPartialTermMatches ? L"ON" : L"OFF")) +
                "</div>";
    page += "<div style=\"font-size:0.9em;border-bottom:1px solid blue;padding-top:6px;padding-bottom:2px;"
            "color:#808080\">";
    // The whole table is printed, with times of earlier searches too. Keys are in string order, so
    // "MDM_Doc[10]" comes before "MDM_Doc[2]".
    for (const auto& [key, ms] : g_SearchTimings.Get())
        page += Esc(key) + " " + std::to_string(ms) + "ms<br>";
    page += "<i>(Timing stats)</i></div>";
}
