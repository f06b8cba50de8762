// Filters built from other filters. Each owns its operands (zcFilter::m_apFilters).
#pragma once

#include "quendle/filter/nodefilter.h"

// Passes when any operand passes; no operand: nothing passes.
class zcFilterOr : public zcFilter {
public:
  zcFilterOr() = default;
  void AddFilter(zcFilter* f) { if (f) m_apFilters.push_back(f); }
  const zGUID& GetGUID() const override;
  bool Pass(zcNode* node, std::vector<zsHighlight>* highlights = nullptr) override;
  std::wstring GetFilterString() override;
  bool RequiresLoadedEntries() override;
  // Folds nested filters of the same kind into this one, operands first.
  void Optimise() override;
  void GenerateHTMLTree(std::wstring& html, int depth, int& counter) override;
};

// Passes when every operand passes; no operand: everything passes. Highlights are added only
// when the entry passes.
class zcFilterAnd : public zcFilter {
public:
  zcFilterAnd() = default;
  void AddFilter(zcFilter* f) { if (f) m_apFilters.push_back(f); }
  const zGUID& GetGUID() const override;
  bool Pass(zcNode* node, std::vector<zsHighlight>* highlights = nullptr) override;
  std::wstring GetFilterString() override;
  bool RequiresLoadedEntries() override;
  void Optimise() override;
  void GenerateHTMLTree(std::wstring& html, int depth, int& counter) override;
};

// Passes what its operand does not; without an operand every entry passes. Adds no highlights.
class zcFilterNot : public zcFilter {
public:
  explicit zcFilterNot(zcFilter* operand);
  const zGUID& GetGUID() const override;
  bool Pass(zcNode* node, std::vector<zsHighlight>* highlights = nullptr) override;
  std::wstring GetFilterString() override;
  bool RequiresLoadedEntries() override;
  void Optimise() override;
  void GenerateHTMLTree(std::wstring& html, int depth, int& counter) override;
};

// Passes when one node of the entry meets every operand's node test; each such node is
// highlighted. No operand: nothing passes.
class zcFilterNodeIntersection : public zcFilterNode {
public:
  zcFilterNodeIntersection() = default;
  void AddFilter(zcFilterNode* f) { if (f) m_apFilters.push_back(f); }
  const zGUID& GetGUID() const override;
  bool NodeMatch(zcNode* node) override;
  std::wstring GetFilterString() override;
  bool RequiresLoadedEntries() override { return true; }
  void GenerateHTMLTree(std::wstring& html, int depth, int& counter) override;
};
