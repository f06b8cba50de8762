/*
 * Orders rows by display text and then homonym number, and puts each new row in place by binary
 * search. The free function and the owning list share InsertSorted, so both treat ties alike, and
 * both need the rows to be sorted already by the same comparator.
 */
#include "quendle/filter/entrylist.h"

#include <algorithm>


int zcLemmaCmp::Compare(zcSortedEntry* a, zcSortedEntry* b) const {
  std::wstring va, vb;
  a->GetVal(va);
  b->GetVal(vb);
  int c = m_pLang ? m_pLang->CmpLemmaSignsSS(va.c_str(), vb.c_str()) : va.compare(vb);
  if (c != 0 || !m_bHomonyms) return c < 0 ? -1 : (c > 0 ? 1 : 0);
  // A row without an entry counts as 0 and so ties with unnumbered entries, ahead of homonym 1.
  int ha = a->GetEntry() ? a->GetEntry()->GetHomNum() : 0;
  int hb = b->GetEntry() ? b->GetEntry()->GetHomNum() : 0;
  return ha < hb ? -1 : (ha > hb ? 1 : 0);
}

namespace {
int InsertSorted(std::vector<zcSortedEntry*>& rows, zcSortedEntry* row, const zcLemmaCmp& cmp) {
  // upper_bound stops at the first row greater than the new one, so equal rows keep their order of
  // arrival.
  auto it = std::upper_bound(rows.begin(), rows.end(), row,
                             [&](zcSortedEntry* x, zcSortedEntry* y) { return cmp.Compare(x, y) < 0; });
  auto index = it - rows.begin();
  rows.insert(it, row);
  return (int)index;
}
}  // namespace

int FindEntryInsertPosition(zcLanguage* lang, std::vector<zcSortedEntry*>& rows, zcSortedEntry* row,
                            zcAttribute* sortBy) {
  if (!row) return -1;
  return InsertSorted(rows, row, zcLemmaCmp(lang, sortBy == nullptr));
}

zcSortedEntryList::~zcSortedEntryList() { Clear(); }

void zcSortedEntryList::Clear() {
  for (zcSortedEntry* r : m_apRows) delete r;
  m_apRows.clear();
}

int zcSortedEntryList::AddEntrySorted(zcSortedEntry* row) { return AddEntrySorted(row, m_Cmp); }

int zcSortedEntryList::AddEntrySorted(zcSortedEntry* row, const zcLemmaCmp& cmp) {
  if (!row) return -1;
  return InsertSorted(m_apRows, row, cmp);
}
