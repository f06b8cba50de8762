// Sorted entry lists: rows (zcSortedEntry) kept in the order of a section's collation, then the
// homonym number.
#pragma once

#include <memory>
#include <vector>

#include "quendle/model/dictionary.h"

class zcAttribute;

// Orders rows by their display text under the section's collation, then by homonym number
// (unnumbered first). Without a section, code-point order.
class zcLemmaCmp {
public:
  explicit zcLemmaCmp(zcLanguage* lang, bool useHomonyms = true) : m_pLang(lang), m_bHomonyms(useHomonyms) {}
  // < 0, 0, > 0.
  int Compare(zcSortedEntry* a, zcSortedEntry* b) const;
  bool operator()(zcSortedEntry* a, zcSortedEntry* b) const { return Compare(a, b) < 0; }

private:
  zcLanguage* m_pLang;
  bool m_bHomonyms;
};

// Inserts the row after every row that sorts before or with it and returns its index. With
// sortBy set the rows are ordered by their values alone (the homonym number does not count).
int FindEntryInsertPosition(zcLanguage* lang, std::vector<zcSortedEntry*>& rows, zcSortedEntry* row,
                            zcAttribute* sortBy);

// An owning list of rows kept sorted as rows are added.
class zcSortedEntryList {
public:
  explicit zcSortedEntryList(zcLanguage* lang = nullptr) : m_Cmp(lang) {}
  ~zcSortedEntryList();
  zcSortedEntryList(const zcSortedEntryList&) = delete;
  zcSortedEntryList& operator=(const zcSortedEntryList&) = delete;
  void Reserve(size_t n) { m_apRows.reserve(n); }
  // Takes ownership; returns the row's index. The comparator defaults to the list's section order.
  int AddEntrySorted(zcSortedEntry* row);
  int AddEntrySorted(zcSortedEntry* row, const zcLemmaCmp& cmp);
  size_t GetCount() const { return m_apRows.size(); }
  zcSortedEntry* GetAt(size_t i) const { return i < m_apRows.size() ? m_apRows[i] : nullptr; }
  const std::vector<zcSortedEntry*>& GetRows() const { return m_apRows; }
  void Clear();

private:
  zcLemmaCmp m_Cmp;
  std::vector<zcSortedEntry*> m_apRows;
};
