// Library filters on cross-references.
#pragma once

#include "quendle/filter/nodefilter.h"
#include "quendle/model/modeldefs.h"

// References nodes that hold a reference of the type (0: references without a type). The text is
// the type's label for the filter's description ("x->y : -" for type 0).
class zcFilterRefType : public zcFilterNode {
public:
  zcFilterRefType(moID typeID, const std::wstring& text) : m_nType(typeID), m_sText(text) {}
  const zGUID& GetGUID() const override;
  bool NodeMatch(zcNode* node) override;
  std::wstring GetFilterString() override { return L"Reference type: " + m_sText; }
  moID m_nType;
  std::wstring m_sText;
};

// Entries whose number of cross-references compares to count: mode -2 less, -1 at most,
// 0 equal, 1 at least, 2 more.
class zcFilterNumRefsCount : public zcFilter {
public:
  zcFilterNumRefsCount(int mode, int count) : m_nMode(mode), m_nCount(count) {}
  const zGUID& GetGUID() const override;
  bool Pass(zcNode* entry, std::vector<zsHighlight>* highlights = nullptr) override;
  std::wstring GetFilterString() override;
  void GenerateHTMLTree(std::wstring& html, int depth, int& counter) override;
  int m_nMode;
  int m_nCount;
};

// Entries that refer to an entry which does not refer back; the references nodes are highlighted.
class zcFilterNonBidirectionalReferences : public zcFilter {
public:
  const zGUID& GetGUID() const override;
  bool Pass(zcNode* entry, std::vector<zsHighlight>* highlights = nullptr) override;
  std::wstring GetFilterString() override { return L"One-way cross-references"; }
  void GenerateHTMLTree(std::wstring& html, int depth, int& counter) override;
};

// The number of cross-references of an entry (its own references nodes, not its subentries').
int zCountEntryReferences(zcNode* entry);
