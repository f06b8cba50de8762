// The search as a filter: entries where the text is found (or, inverted, where it is not), with
// each place found highlighted.
#pragma once

#include <memory>

#include "quendle/filter/search.h"
#include "quendle/model/filter.h"

class zcFilterSearchSection : public zcFilter {
public:
  zcFilterSearchSection();
  ~zcFilterSearchSection() override;
  const zGUID& GetGUID() const override;
  // Before ApplySearchSettings, or when it failed, no entry passes.
  bool Pass(zcNode* entry, std::vector<zsHighlight>* highlights = nullptr) override;
  std::wstring GetFilterString() override;
  void GenerateHTMLTree(std::wstring& html, int depth, int& counter) override;

  // Prepares the search from the fields below; false with GetError() when the text is empty or
  // the regular expression does not compile.
  bool ApplySearchSettings();
  const std::wstring& GetError() const { return m_pContext->sError; }
  zsSearchContext& GetContext() { return *m_pContext; }

  std::wstring m_sText;
  bool m_bCaseSensitive = false;
  bool m_bWholeWord = false;
  bool m_bSearchLists = false;
  bool m_bRegEx = false;
  bool m_bIgnoreDiacritics = false;
  std::set<zcAttribute*> m_ExcludedAttributes;
  bool m_bTextNodes = true;
  std::set<zcElement*> m_TextElements;
  bool m_bInverted = false;  // pass the entries where the text is not found

private:
  std::unique_ptr<zsSearchContext> m_pContext;
  bool m_bReady = false;
};
