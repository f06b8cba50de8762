// Search over whole documents of several kinds at once (a dictionary, a termbase, a translation
// memory, a localisation file), for the multi-document search: one record per hit, with the
// lines a new entry can be made from.
//
// Matching: the search text is found case- and diacritic-insensitively (the single-entry search's
// plain-text rules, zSearchInText) in lemma signs and translation equivalents (dictionaries), term
// fields (termbases: the attributes the document lists as its terms), "seg" texts (TMX) and
// "source"/"target" texts (XLIFF). With partial term matches a term, segment or unit text matches
// when it contains the text, without only when it is the text as a whole; dictionaries always
// match on containment. Hits are appended in document order. The caller holds each document's
// read lock (no lock is taken here).
#pragma once

#include <string>
#include <vector>

#include "quendle/filter/search.h"

class zcAttribute;
class zcDocument;
class zcFilter;
class zcLanguage;
class zcNode;
class zcSearchIndex;

/// The switches of a multi-document search.
struct CSearchOptions {
  bool bSubentrySearch = false;          // dictionaries: subentries' lemma signs too
  bool bUseFilters = false;              // DoSearchHelper: only entries passing the section's filter
  bool bIncludeIncomplete = false;       // entries marked incomplete are searched too
  bool bSearchAllTermLanguages = false;  // DoSearchHelper: every term field, not only index-by's
  bool bPartialTermMatches = false;      // terms, segments, units: containment instead of equality
  bool bWordOn = false;
  bool bExcelOn = false;
};

/// One line of a hit: a text with its language code ("" when unknown) and, on the lines that
/// matched, where the search text lies in it (wide characters; nPos -1 on other lines).
struct zsLineInfo {
  std::wstring sText;
  std::wstring sLanguage;
  int nPos = -1;
  int nLen = 0;
};

/// One hit: its document, its entry (null for a translation unit or segment, which is no entry),
/// the matching text and the lines of the hit (every term of the entry, every segment of the
/// unit, the lemma sign and equivalents of the dictionary entry).
struct zsMatchInfo {
  zcDocument* pDoc = nullptr;
  zcNode* pEntry = nullptr;
  std::wstring sText;
  std::vector<zsLineInfo> aLines;
};

/// Hits and the two counts: entries that matched and fields that matched.
struct zsResultsTest {
  std::vector<zsMatchInfo> aMatches;
  unsigned nEntries = 0;
  unsigned nFieldMatches = 0;
};

/// The search text prepared once for every document of one search.
class zcSearchContextTest {
public:
  explicit zcSearchContextTest(const std::wstring& text);
  const std::wstring& GetText() const { return m_sText; }
  /// Where the text lies in `field`; with `whole` only a match of the entire field counts.
  bool Find(const std::wstring& field, bool whole, int& pos, int& len);

private:
  std::wstring m_sText;
  zsSearchContext m_Ctx;
};

/// The text of a node's text and CDATA descendants, in document order.
std::wstring zNodeTextContent(const zcNode* node);

/// One section of the main document: a termbase section by its terms, a dictionary section by
/// its lemma signs and equivalents. `counter` counts the hits over the calls of one search.
/// With bUseFilters only entries that pass the section's current filter (none applied: all);
/// a termbase without bSearchAllTermLanguages only by `indexBy` when that is one of its term
/// fields (otherwise by all of them). `index` is accepted for callers that have one; none is used.
bool DoSearchHelper(zcDocument* doc, bool isTerm, zcAttribute* indexBy, zcLanguage* section, const std::wstring& text,
                    zsResultsTest& results, unsigned& counter, const CSearchOptions& options, zcSearchIndex* index);
/// Every translation unit of a TMX document with a segment that matches.
void DoSearchTMX(zcDocument* doc, const std::wstring& text, std::vector<zsMatchInfo>& matches,
                 zcSearchContextTest& ctx, bool partial = true);
/// Every entry of a termbase with a term that matches (all sections, or the one given by
/// `section` when not null through DoSearchHelper). `filter` is not read.
void DoSearchzdTerm(zcDocument* doc, zcAttribute* attr, const std::wstring& text, zsResultsTest& results,
                    zcFilter* filter, const CSearchOptions& options, zcSearchContextTest& ctx, zcSearchIndex* index);
/// Every translation unit of an XLIFF document whose source or target matches.
void DoSearchXLIFF(zcDocument* doc, const std::wstring& text, std::vector<zsMatchInfo>& matches,
                   const CSearchOptions& options);
/// Every entry of one dictionary section whose lemma sign (or subentry's, when asked) or an
/// equivalent contains the text and that passes `filter` (when not null).
void DoSearchZedra(zcDocument* doc, zcLanguage* section, const std::wstring& text, std::vector<zsMatchInfo>& matches,
                   zcFilter* filter, bool includeIncomplete, bool subentrySearch);
/// Every translation unit of a TMX or XLIFF document, as hits without a matching line.
void DoShowAllTMX(zcDocument* doc, std::vector<zsMatchInfo>& matches);
void DoShowAllXLIFF(zcDocument* doc, std::vector<zsMatchInfo>& matches);
