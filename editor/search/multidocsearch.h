#pragma once
// One search over the open document and every side document, the timing table it writes, and
// the results page with its links.
//
// Search: the open document's sections first (termbases by their terms, dictionaries by lemma
// signs and equivalents) under the document's read lock, then the side documents in list order,
// each by the search of its type and under its own read lock. Each document's time goes into
// the timing table ("MDM_MainDoc_Search[<section>]<text>", "MDM_Doc[<index>]_Search:<text>"),
// which keeps the latest 1,000 keys.
//
// Page: a header (search text, document count, result count and the two counts, the tag, untag
// and quick-filter links when the caller gives them), at most 200 result boxes (heading with
// "Result i/n", the text-command link of the match text, the document's path, the entry rendered
// when the hit is an entry, the lines part with its links), the partial-matches line when
// options are given, and the timing table. Every text is escaped; the page is UTF-8.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "quendle/export/exportformatted.h"
#include "quendle/filter/multisearch.h"

class CMultiDocumentManager;
class zcDocument;
class zcEntry;
class zcNode;

/// The process's timing table of multi-document searches (key order; the oldest key goes when a
/// 1,001st arrives).
class zcSearchTimings
{
public:
    void Set(const std::wstring& key, int ms);
    std::map<std::wstring, int> Get() const { return m_Map; }
    size_t GetCount() const { return m_Map.size(); }
    static constexpr size_t kMaxKeys = 1000;

private:
    std::map<std::wstring, int> m_Map;
    std::vector<std::wstring> m_aOrder;  // keys in the order they were first written
};
extern zcSearchTimings g_SearchTimings;

/// The side documents' part of a search (each under its read lock, timed).
void DoSearchHelperMDMTest(CMultiDocumentManager& manager, const std::wstring& text, zsResultsTest& results,
                           const CSearchOptions& options);

/// For searching many texts that all hold one word: the hits of the word, found by containment,
/// in the side documents whose fields match as a whole under `options` (TMX, XLIFF and termbases
/// without partial matches), each under its read lock. Elsewhere a text's hits are among the
/// word's own hits; here a text's hits are among these candidates (zMatchCandidates).
void zFindWholeMatchCandidates(CMultiDocumentManager& manager, const std::wstring& word, const CSearchOptions& options,
                               std::vector<zsMatchInfo>& candidates);
/// Appends the candidates with a line that is `text` as a whole (as the searches compare), with
/// the matching lines marked and the first of them as the hit's text, in candidate order.
void zMatchCandidates(const std::vector<zsMatchInfo>& candidates, const std::wstring& text,
                      std::vector<zsMatchInfo>& hits);
/// A whole search: `mainDoc` (may be null) and then the side documents. Empty text: nothing.
void zRunMultiDocSearch(zcDocument* mainDoc, CMultiDocumentManager& manager, const std::wstring& text,
                        zsResultsTest& results, const CSearchOptions& options);
/// Every unit of the side TMX and XLIFF documents (others add nothing), replacing the matches.
void zShowAllSideDocuments(CMultiDocumentManager& manager, zsResultsTest& results);

/// What the page needs from its window: the hrefs of the three command links (none are written
/// when `tagAll` is empty) and the entry renderer (nothing rendered when empty).
struct zsResultsPageParts
{
    std::string sTagAllHref;
    std::string sUntagAllHref;
    std::string sQuickFilterHref;
    std::function<void(std::string& page, zcEntry* entry)> fnRenderEntry;
};

/// The formatted walk of the entries on the results page: each shown text value of an element's
/// own attributes (media and hyperlink values excepted) gets an arrow after its opening that pops
/// up the text-command menu of the value. The link comes from the page (`arrowHref`, given the
/// node and the value as shown); an empty link writes no arrow.
class zcCustomTest : public zcExportFormatted
{
public:
    explicit zcCustomTest(std::function<std::string(zcNode* node, const std::wstring& value)> arrowHref)
        : m_fnArrowHref(std::move(arrowHref))
    {
    }
    ~zcCustomTest() override;
    void BeginAttribute(zcNode* node, zcElement* elem, const zcAttribute* attr, const zcStyle* style,
                        const std::wstring& value) override;

private:
    std::function<std::string(zcNode* node, const std::wstring& value)> m_fnArrowHref;
};

/// Results boxes written at most.
constexpr int kMultiDocMaxShownResults = 200;

/// Appends the body of the results page. `documents`: the number of documents searched.
void zGenerateResultsHTMLHelper(std::string& page, const zsResultsTest& results, const std::wstring& text,
                                const CSearchOptions* options, int documents, const zsResultsPageParts* parts,
                                const CMultiDocumentManager& manager);
