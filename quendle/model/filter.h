// The base of entry filters as the data model sees them: a test on an entry (or node) that may
// mark the ranges it matched, a text that describes it, and its operands when it combines others.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "quendle/text/guid.h"

class zcNode;
struct zsHighlight;

class zcFilter {
public:
  zcFilter() = default;
  // Frees the operands in m_apFilters (a combining filter owns them); scripts' values of the
  // filter die.
  virtual ~zcFilter();
  zcFilter(const zcFilter&) = delete;
  zcFilter& operator=(const zcFilter&) = delete;

  // The kind of filter.
  virtual const zGUID& GetGUID() const = 0;
  // True when the node passes; may append the ranges that matched to `highlights`.
  virtual bool Pass(zcNode* node, std::vector<zsHighlight>* highlights = nullptr) = 0;
  virtual std::wstring GetFilterString() = 0;
  // True when the filter needs the entries' trees in memory.
  virtual bool RequiresLoadedEntries() { return true; }
  virtual void Optimise() {}
  // Adds the indexes of m_anEntries that pass (filters over entry lists).
  virtual void CalcAllPasses(std::set<int>& passes) {}
  // Appends this filter's tree as drawing statements to `html`; counter numbers the boxes.
  virtual void GenerateHTMLTree(std::wstring& html, int depth, int& counter) {}

  std::vector<zcFilter*> m_apFilters;
  std::vector<int> m_anEntries;
};
