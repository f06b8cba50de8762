/*
 * Turns the text search into a filter. ApplySearchSettings copies the public fields into a fresh
 * context and prepares it, and Pass then runs zSearch on one entry and turns the places found into
 * highlights. Changed switches take effect only after another ApplySearchSettings, whereas
 * m_bInverted is read anew in each Pass.
 */
#include "quendle/filter/searchfilter.h"

#include "quendle/model/highlight.h"
#include "quendle/filter/nodefilter.h"

zcFilterSearchSection::zcFilterSearchSection() : m_pContext(std::make_unique<zsSearchContext>()) {}
zcFilterSearchSection::~zcFilterSearchSection() = default;

const zGUID& zcFilterSearchSection::GetGUID() const {
  static const zGUID g = zStringToGUID(L"{7B3D2F10-9A4E-4B6C-8E1F-2A3B4C5D6E71}");
  return g;
}

bool zcFilterSearchSection::ApplySearchSettings() {
  // A new context drops the old expression and error text, so a reference got earlier from
  // GetContext is no longer valid.
  m_pContext = std::make_unique<zsSearchContext>();
  zsSearchContext& c = *m_pContext;
  c.bAllMatches = true;
  c.bCaseSensitive = m_bCaseSensitive;
  c.bWholeWord = m_bWholeWord;
  c.bSearchLists = m_bSearchLists;
  c.bRegEx = m_bRegEx;
  c.bIgnoreDiacritics = m_bIgnoreDiacritics;
  c.excludedAttributes = m_ExcludedAttributes;
  c.bTextNodes = m_bTextNodes;
  c.textElements = m_TextElements;
  m_bReady = zPrepareSearch(m_sText, c);
  return m_bReady;
}

bool zcFilterSearchSection::Pass(zcNode* entry, std::vector<zsHighlight>* highlights) {
  if (!m_bReady || !entry) return false;
  // Without highlights to fill, or when inverted, one hit settles the answer, so the search may
  // stop there.
  m_pContext->bAllMatches = highlights != nullptr && !m_bInverted;
  std::vector<zsSearchResult> found;
  bool hit = zSearch(m_sText, entry, found, *m_pContext);
  if (m_bInverted) return !hit;
  if (hit && highlights)
    for (const zsSearchResult& r : found) highlights->emplace_back(r.node, r.attr, r.pos, r.len);
  return hit;
}

std::wstring zcFilterSearchSection::GetFilterString() {
  return (m_bInverted ? L"Not found: \"" : L"Found: \"") + m_sText + L"\"";
}

void zcFilterSearchSection::GenerateHTMLTree(std::wstring& html, int depth, int& counter) {
  zAddFilterHTMLTreeLine(html, depth, counter, GetFilterString());
}
