#include "quendle/base/objectlife.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/tracking.h"

#include <algorithm>
#include <climits>
#include <cwchar>
#include <cwctype>
#include <numeric>
#include <unordered_set>

#include "quendle/base/globals.h"
#include "quendle/sort/sortplugin.h"
#include "quendle/model/document.h"
#include "quendle/model/nodeutil.h"
#include "quendle/model/references.h"
#include "quendle/model/user.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/sort/sortkeys.h"
#include "quendle/sort/sortmethod.h"
#include "quendle/text/strings.h"

// ---------------------------------------------------------------- zcEntry

const wchar_t* zcEntry::GetLemmaSign() const {
  int i = GetAttributeIndexByID(ATTRID_ENTRY_LEMMASIGN);
  return i < 0 ? nullptr : GetAttributeSByIndex((unsigned)i);
}

std::wstring zcEntry::GetLemmaSignL() const {
  const wchar_t* s = GetLemmaSign();
  return s ? s : L"";
}

void zcEntry::SetLemmaSign(const wchar_t* text) { SetAttributeSByID(ATTRID_ENTRY_LEMMASIGN, text); }

void zcEntry::SetAttributeS(const zcAttribute* attr, const wchar_t* text) {
  zcElementNode::SetAttributeS(attr, text);
  if (attr && attr->GetID() == ATTRID_ENTRY_LEMMASIGN)
    if (zcLanguage* section = dynamic_cast<zcLanguage*>(GetParent())) section->LemmaSignWritten(this);
}

void zcEntry::SetFrequency(int n) {
  zcLanguage* l = GetLanguage();
  if (!l || !l->m_FreqDesc.elemID) return;
  if (l->m_FreqDesc.elemID == GetElementTypeID()) {
    SetAttributeIByID(l->m_FreqDesc.attrID, n);
    return;
  }
  if (zcNode* f = GetNthDescendantOfElementType(l->m_FreqDesc.elemID, 0)) f->SetAttributeIByID(l->m_FreqDesc.attrID, n);
}

void zcEntry::Flagged() {
  if (zcDocument* d = zGetNodeDoc(this)) d->EntryFlagged(this);
}

void zcEntry::Stamp() { zdmodel::StampChanged(this, zGetNodeDoc(this), true, true); }

void zdmodel::StampChanged(zcNode* entry, zcDocument* doc, bool bDate, bool bUser) {
  zcElement* elem = entry ? entry->GetElement() : nullptr;
  if (!elem || g_bAdminNoUpdateTimestamps || (!bDate && !bUser)) return;
  zcUser* user = nullptr;
  if (bUser && doc && doc->GetUserManager()) user = doc->GetUserManager()->GetActingUser();
  std::wstring now;
  for (unsigned i = 0; i < elem->GetNumAttributes(); ++i) {
    zcAttribute* a = elem->GetAttribute(i);
    if (bDate && a->GetDefaultType() == ATTRDEF_DATECHANGED) {
      if (now.empty()) now = zdmodel::NowStampText();
      entry->SetAttributeS(a, now.c_str());
    } else if (user && a->GetDefaultType() == ATTRDEF_USERCHANGED) {
      entry->SetAttributeI(a, (int)user->GetID());
    }
  }
}

zcDateTime zGetChangedTimestamp(const zcNode* entry) {
  const zcElement* elem = entry ? entry->GetElement() : nullptr;
  for (unsigned i = 0; elem && i < elem->GetNumAttributes(); ++i) {
    const zcAttribute* a = elem->GetAttribute(i);
    if (a->GetDefaultType() != ATTRDEF_DATECHANGED) continue;
    const wchar_t* text = entry->GetAttributeS(a);
    return text ? zStrToDateTime(text) : zcDateTime();
  }
  return zcDateTime();
}

void zcEntry::SetChanged(bool changed, bool bStamp) {
  SetEditFlags(changed ? GetEditFlags() | ENTRYFLAG_CHANGED : GetEditFlags() & ~ENTRYFLAG_CHANGED);
  if (changed && bStamp) Stamp();
  // A nested entry is stored with its top-level entry: the mark goes up to that one.
  if (changed && GetParent())
    if (zcEntry* top = zGetNodeEntry(this, true); top && top != this && !top->HasChanged()) top->SetChanged(true, false);
}

void zcEntry::SetNew(bool isNew, bool bStamp) {
  SetEditFlags(isNew ? GetEditFlags() | ENTRYFLAG_NEW : GetEditFlags() & ~ENTRYFLAG_NEW);
  if (isNew && bStamp) Stamp();
}

zcLanguage* zcEntry::GetLanguage() const { return zGetNodeSection(const_cast<zcEntry*>(this)); }

// ---------------------------------------------------------------- zcLanguage

namespace {
const wchar_t* LemmaOf(const zcNode* n) {
  if (!n || !n->IsKindOfClass(NODE_ENTRY)) return L"";
  const wchar_t* s = static_cast<const zcEntry*>(n)->GetLemmaSign();
  return s ? s : L"";
}
int HomOf(const zcNode* n) { return n && n->IsKindOfClass(NODE_ENTRY) ? static_cast<const zcEntry*>(n)->GetHomNum() : 0; }
// The homonym number as the section orders by it: an entry without a number after its numbered
// homonyms (it is the one that joined last).
int SortHom(const zcNode* n) {
  const int h = HomOf(n);
  return h ? h : INT_MAX;
}
// Entries of the same headword and number (a pair left at 0 while another user holds the group,
// say) stand in node ID order: the order a reopened file gives them.
bool SameKey(const zcNode* a, const zcNode* b) {
  return wcscmp(LemmaOf(a), LemmaOf(b)) == 0 && SortHom(a) == SortHom(b);
}
// `at` is the place after every entry that sorts equal to `entry`: moved back over the entries
// of the same key with a higher ID.
int PlaceByID(const zcChildArray& children, int at, const zcNode* entry) {
  while (at > 0 && children[at - 1]->GetID() > entry->GetID() && SameKey(children[at - 1], entry)) --at;
  return at;
}
}  // namespace

zcSort* zcLanguage::GetSectionSort() const { return m_pSortMethod ? m_pSortMethod->GetSort() : nullptr; }

zcStrCmp* zcLanguage::Comparator() const { return GetSectionSort(); }

int zcLanguage::CmpLemmaSigns(const zcEntry* a, const zcEntry* b) { return CmpLemmaSignsSS(LemmaOf(a), LemmaOf(b)); }

int zcLanguage::CmpLemmaSignsAndHomNum(const zcEntry* a, const zcEntry* b) {
  return zCmpLemma(Comparator(), LemmaOf(a), SortHom(a), LemmaOf(b), SortHom(b));
}

int zcLanguage::CmpLemmaSignsAndHomNumInsert(const zcEntry* a, const zcEntry* b) {
  const int c = CmpLemmaSignsAndHomNum(a, b);
  if (c != 0 || !a || !b || !SameKey(a, b)) return c;
  return a->GetID() < b->GetID() ? -1 : a->GetID() > b->GetID() ? 1 : 0;
}

int zcLanguage::CmpLemmaSignsSS(const wchar_t* a, const wchar_t* b) {
  zcStrCmp* c = Comparator();
  return c ? c->Cmp(a ? a : L"", b ? b : L"") : zCodePointCmp(a, b);
}

zcEntry* zcLanguage::GetEntry(int index) const {
  zcNode* n = GetChild(index);
  return n && n->IsKindOfClass(NODE_ENTRY) ? static_cast<zcEntry*>(n) : nullptr;
}

int zcLanguage::InsertEntry(zcEntry* entry) {
  if (!CanAttach(entry)) return -1;
  if (!m_bSorted) ResortEntries(false, false, false);
  // After every entry that does not sort after the new one. An entry that sorts at the end (new
  // entries made in order, as an import or a segmentation makes them) is placed by the last entry
  // alone, without reading entries across the section.
  int lo = 0, hi = GetNumChildren();
  if (hi > 0 && CmpLemmaSignsAndHomNum(static_cast<zcEntry*>(m_apChildren[hi - 1]), entry) <= 0) lo = hi;
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    zcNode* m = m_apChildren[mid];
    if (CmpLemmaSignsAndHomNum(static_cast<zcEntry*>(m), entry) <= 0) lo = mid + 1;
    else hi = mid;
  }
  lo = PlaceByID(m_apChildren, lo, entry);
  OnAttached(entry, LinkChild(lo, entry));
  return lo;
}

void zcLanguage::ChildAdded(zcNode* child, int i) {
  if (!m_bSorted) return;
  if (!child->IsKindOfClass(NODE_ENTRY)) {
    m_bSorted = false;
    return;
  }
  zcEntry* e = static_cast<zcEntry*>(child);
  const auto check = [&](zcEntry* a, zcEntry* b) {
    const int c = CmpLemmaSignsAndHomNum(a, b);
    if (c > 0) m_bSorted = false;
    else if (c == 0 && a->GetID() > b->GetID() && SameKey(a, b)) m_bEqualKeysByID = false;
  };
  if (i > 0) check(GetEntry(i - 1), e);
  if (i + 1 < GetNumChildren()) check(e, GetEntry(i + 1));
}

void zcLanguage::ChildrenReordered() { m_bSorted = false; }

void zcLanguage::LemmaSignWritten(zcEntry* entry) {
  if (!m_bSorted || !entry) return;
  const int i = FindIndex(entry);
  if (i < 0) return;
  // Out of place also among equal keys, which stand in node ID order.
  const auto before = [&](zcEntry* a, zcEntry* b) {
    const int c = CmpLemmaSignsAndHomNum(a, b);
    return c < 0 || (c == 0 && (!SameKey(a, b) || a->GetID() < b->GetID()));
  };
  if ((i > 0 && !before(GetEntry(i - 1), entry)) || (i + 1 < GetNumChildren() && !before(entry, GetEntry(i + 1))))
    m_bSorted = false;
}

void zcLanguage::RemoveLemma(zcEntry* entry) { RemoveChild(entry); }

int zcLanguage::FindLemmaIndex(const zcEntry* entry) const { return FindIndex(entry); }

int zcLanguage::GuessChildIndex(const zcNode* child) const {
  // Few children are read faster one by one than through the comparator.
  constexpr int kLinearBelow = 32;
  const int n = GetNumChildren();
  if (n < kLinearBelow) return -1;
  if (!m_bSorted || !child->IsKindOfClass(NODE_ENTRY)) {
    // At the place found last or next to it, else anywhere.
    const int last = m_nLastPlace.load(std::memory_order_relaxed);
    int at = -1;
    for (int i : {last, last - 1, last + 1})
      if (i >= 0 && i < n && m_apChildren[i] == child) at = i;
    if (at < 0) {
      auto it = std::find(m_apChildren.begin(), m_apChildren.end(), child);
      if (it == m_apChildren.end()) return -1;
      at = (int)(it - m_apChildren.begin());
    }
    m_nLastPlace.store(at, std::memory_order_relaxed);
    return at;
  }
  const wchar_t* lemma = LemmaOf(child);
  zcStrCmp* c = Comparator();
  // By headword and number, and equal keys by node ID (many entries without a headword yet, say).
  // Texts the sort method equates but that differ stand in no known order: then the run is read.
  {
    int lo = 0, hi = GetNumChildren();
    const int hom = SortHom(child);
    while (lo < hi) {
      const int mid = (lo + hi) / 2;
      const zcNode* m = m_apChildren[mid];
      if (m == child) return mid;
      int r = zCmpLemma(c, LemmaOf(m), SortHom(m), lemma, hom);
      if (r == 0) {
        if (!SameKey(m, child)) break;
        r = m->GetID() < child->GetID() ? -1 : 1;
      }
      if (r < 0) lo = mid + 1;
      else hi = mid;
    }
  }
  // Homonyms and texts the sort method equates form one run; the entry is somewhere in it.
  for (int i = LowerBound(lemma); i < GetNumChildren(); ++i) {
    if (m_apChildren[i] == child) return i;
    const wchar_t* l = LemmaOf(m_apChildren[i]);
    if ((c ? c->Cmp(l, lemma) : zCodePointCmp(l, lemma)) != 0) break;
  }
  return -1;
}

int zcLanguage::LowerBound(const wchar_t* lemma, int end) const {
  int lo = 0, hi = end < 0 || end > GetNumChildren() ? GetNumChildren() : end;
  zcStrCmp* c = Comparator();
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    int r = c ? c->Cmp(LemmaOf(m_apChildren[mid]), lemma) : zCodePointCmp(LemmaOf(m_apChildren[mid]), lemma);
    if (r < 0) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

void zcLanguage::FindEntries(const wchar_t* lemma, std::vector<zcEntry*>& out) {
  if (!lemma) return;
  if (!m_bSorted) {
    for (int i = 0; i < GetNumChildren(); ++i)
      if (wcscmp(LemmaOf(m_apChildren[i]), lemma) == 0) out.push_back(GetEntry(i));
    return;
  }
  FindEntriesBefore(GetNumChildren(), lemma, out);
}

void zcLanguage::FindEntriesBefore(int first, const wchar_t* lemma, std::vector<zcEntry*>& out) {
  if (!lemma) return;
  const int end = std::clamp(first, 0, GetNumChildren());
  // Texts that compare equal form one run; the run may hold other spellings when the sort
  // method equates them, so each is checked exactly.
  zcStrCmp* c = Comparator();
  for (int i = LowerBound(lemma, end); i < end; ++i) {
    const wchar_t* l = LemmaOf(m_apChildren[i]);
    int r = c ? c->Cmp(l, lemma) : zCodePointCmp(l, lemma);
    if (r != 0) break;
    if (wcscmp(l, lemma) == 0) out.push_back(GetEntry(i));
  }
}

int zcLanguage::StartAppendingEntries() {
  if (!m_bSorted) ResortEntries(false, false, false);
  return GetNumChildren();
}

namespace {
// What the placing of appended entries orders an entry by, read once: its text, its number as the
// section orders by it, its node ID and, when known, the text's hash (which settles most "same
// key?" questions without reading the texts).
struct zsPlaceKey {
  zcNode* pNode = nullptr;
  const wchar_t* pText = L"";
  int nSortHom = INT_MAX;
  moID nID = 0;
  bool bHash = false;
  size_t nHash = 0;
};
zsPlaceKey PlaceKeyOf(zcNode* n) { return zsPlaceKey{n, LemmaOf(n), SortHom(n), n->GetID(), false, 0}; }
bool SameKey(const zsPlaceKey& a, const zsPlaceKey& b) {
  if (a.nSortHom != b.nSortHom || (a.bHash && b.bHash && a.nHash != b.nHash)) return false;
  return a.pText == b.pText || wcscmp(a.pText, b.pText) == 0;
}
}  // namespace

void zcLanguage::PlaceAppendedEntries(int first) { PlaceAppendedEntries(first, {}); }

void zcLanguage::PlaceAppendedEntries(int first, const std::vector<zsAppendedKey>& given) {
  const int n = GetNumChildren();
  first = std::max(first, 0);
  if (first >= n) return;
  // The appended entries in sorted order, equal ones in the order they came (each went after its
  // equals); merged after every entry that does not sort after them, then moved back over those
  // of the same key with a higher ID, as InsertEntry does. The new entries' keys are read once (or
  // taken as given) and the sort and the merge read the keys, not the entries.
  const size_t count = (size_t)(n - first);
  // Given keys are used only when each names its entry (a check of two lists of addresses that
  // reads no entry); otherwise every key is read from the entries.
  bool useGiven = given.size() == count;
  for (size_t k = 0; k < count && useGiven; ++k) useGiven = given[k].pEntry == m_apChildren[first + (int)k];
  // One pass over the new entries (or their given keys), which a large run no longer holds in
  // the cache, makes the keys and, without a sort method, the items the sort by code points takes.
  zcStrCmp* cmp = Comparator();
  // Filled as they are made, not cleared first: the arrays of a large run are not touched twice.
  std::vector<zsPlaceKey> added;
  added.reserve(count);
  std::vector<zsSortItem> items;
  if (!cmp) items.reserve(count);
  for (size_t k = 0; k < count; ++k) {
    zcNode* node = m_apChildren[first + (int)k];
    if (useGiven) {
      const zsAppendedKey& g = given[k];
      added.push_back(zsPlaceKey{node, g.pLemma ? g.pLemma : L"", g.nHomNum ? g.nHomNum : INT_MAX, g.nID, g.bHash, g.nHash});
    } else {
      added.push_back(PlaceKeyOf(node));
    }
    if (!cmp) items.push_back(zsSortItem{added.back().pText, added.back().nSortHom, (uint32_t)k});
  }
  const auto order = [cmp](const zsPlaceKey& x, const zsPlaceKey& y) {
    return zCmpLemma(cmp, x.pText, x.nSortHom, y.pText, y.nSortHom);
  };
  // Places in `added`, sorted. Without a sort method the sort by code points gives the same order
  // (code points, homonym number, place) reading each text about once instead of at every
  // comparison.
  std::vector<uint32_t> sorted;
  sorted.reserve(count);
  bool done = false;
  if (!cmp) {
    if ((done = zSortItems(nullptr, items)))
      for (const zsSortItem& item : items) sorted.push_back(item.nIndex);
    std::vector<zsSortItem>().swap(items);
  }
  if (!done) {
    sorted.resize(count);
    std::iota(sorted.begin(), sorted.end(), 0u);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](uint32_t x, uint32_t y) { return order(added[x], added[y]) < 0; });
  }
  // In order, unless the entries that were there had left it meanwhile (each is compared with the
  // one before it as the merge passes it): the new ones are sorted now, and the merge keeps the
  // order between them and the others. `placed` holds places among the children, the new entries
  // as `first` + their place in `added`.
  m_bSorted = true;
  std::vector<uint32_t> placed;
  placed.reserve((size_t)n);
  int i = 0;
  zsPlaceKey current, previous;  // the keys of the entries that were there at i and i - 1
  bool haveCurrent = false;
  const auto passOld = [&]() {
    if (!haveCurrent) current = PlaceKeyOf(m_apChildren[i]);
    if (i > 0 && m_bSorted && order(previous, current) > 0) m_bSorted = false;
    placed.push_back((uint32_t)i++);
    previous = current;
    haveCurrent = false;
  };
  for (uint32_t k : sorted) {
    const zsPlaceKey& a = added[k];
    while (i < first) {
      if (!haveCurrent) {
        current = PlaceKeyOf(m_apChildren[i]);
        haveCurrent = true;
      }
      if (order(current, a) > 0) break;
      passOld();
    }
    size_t at = placed.size();
    while (at > 0) {
      const uint32_t r = placed[at - 1];
      const zsPlaceKey other = r >= (uint32_t)first ? added[r - (uint32_t)first]
                               : (int)r == i - 1    ? previous
                                                    : PlaceKeyOf(m_apChildren[(int)r]);
      if (other.nID <= a.nID || !SameKey(other, a)) break;
      --at;
    }
    placed.insert(placed.begin() + (long)at, (uint32_t)first + k);
  }
  while (i < first) passOld();
  std::vector<zcNode*> nodes;
  nodes.reserve(placed.size());
  for (uint32_t r : placed) nodes.push_back(r >= (uint32_t)first ? added[r - (uint32_t)first].pNode : m_apChildren[(int)r]);
  std::copy(nodes.begin(), nodes.end(), m_apChildren.begin());
}

std::vector<zcEntry*> zcLanguage::FindEntries(const wchar_t* lemma) {
  std::vector<zcEntry*> v;
  FindEntries(lemma, v);
  return v;
}

bool zcLanguage::EntryExists(const wchar_t* lemma) { return !FindEntries(lemma).empty(); }

void zcLanguage::FindEntriesInexact(const wchar_t* text, std::vector<zcEntry*>& out) {
  if (!text) return;
  auto fold = [](std::wstring s) {
    s = zStrTrimmed(s);
    for (wchar_t& c : s) c = (wchar_t)std::towlower(c);
    return s;
  };
  std::wstring t = fold(text);
  for (int i = 0; i < GetNumChildren(); ++i) {
    std::wstring l = fold(LemmaOf(m_apChildren[i]));
    if (l.compare(0, t.size(), t) == 0)
      if (zcEntry* e = GetEntry(i)) out.push_back(e);
  }
}

void zcLanguage::FindAllExactHomonyms(zcEntry* entry, std::vector<zcEntry*>& out) {
  if (entry) FindEntries(LemmaOf(entry), out);
}

void zcLanguage::FindHomonymGroupByPlace(zcEntry* entry, std::vector<zcEntry*>& out) {
  const int index = entry ? FindIndex(entry) : -1;
  if (index < 0) return;
  const int number = entry->GetHomNum();
  zcEntry* before = GetEntry(index - 1);
  zcEntry* after = GetEntry(index + 1);
  zcEntry* member = before && number > 1 && before->GetHomNum() == number - 1 ? before
                    : after && number > 0 && after->GetHomNum() == number + 1 ? after
                                                                              : nullptr;
  std::vector<zcEntry*> group;
  // The group around a member is read from the list itself: the entry, its text already another,
  // may stand inside the run and would mislead a binary search for it.
  zcStrCmp* cmp = Comparator();
  const auto othersOf = [&](zcEntry* m) {
    group.clear();
    const wchar_t* lemma = LemmaOf(m);
    const auto inRun = [&](int i) {
      const wchar_t* l = LemmaOf(m_apChildren[i]);
      return m_apChildren[i] == entry || (cmp ? cmp->Cmp(l, lemma) : zCodePointCmp(l, lemma)) == 0;
    };
    int first = FindIndex(m);
    while (first > 0 && inRun(first - 1)) --first;
    for (int i = first; i < GetNumChildren() && inRun(i); ++i)
      if (m_apChildren[i] != entry && wcscmp(LemmaOf(m_apChildren[i]), lemma) == 0) group.push_back(GetEntry(i));
  };
  const auto needsNumbers = [&]() {
    for (size_t k = 0; k < group.size(); ++k)
      if (group[k]->GetHomNum() != (group.size() == 1 ? 0 : (int)k + 1)) return true;
    return false;
  };
  if (member) {
    othersOf(member);
  } else {
    for (zcEntry* nb : {before, after}) {
      if (!nb || nb->GetHomNum() == 0 || wcscmp(LemmaOf(nb), LemmaOf(entry)) == 0) continue;
      othersOf(nb);
      if (needsNumbers()) break;
      group.clear();
    }
  }
  out.insert(out.end(), group.begin(), group.end());
}

unsigned zcLanguage::GetNumExactHomonyms(zcEntry* entry) {
  std::vector<zcEntry*> v;
  FindAllExactHomonyms(entry, v);
  return (unsigned)v.size();
}

zcEntry* zcLanguage::FindEntryByID(moID id) {
  zcDocument* d = FindDocument();
  zcNode* n = d ? d->FindNodeByID(id) : nullptr;
  if (!d) {
    for (zcNode* c : m_apChildren)
      if (c->GetID() == id) n = c;
  }
  return n && n->GetParent() == this && n->IsKindOfClass(NODE_ENTRY) ? static_cast<zcEntry*>(n) : nullptr;
}

void zcLanguage::FixHomonymNumbers(zcEntry* entry, std::vector<zcEntry*>& changed) {
  if (!entry || !entry->HasHomNumAttribute()) return;
  // An entry without a headword yet belongs to no homonym group.
  if (!*LemmaOf(entry)) {
    if (entry->GetHomNum() != 0) {
      entry->SetHomNum(0);
      changed.push_back(entry);
    }
    return;
  }
  std::vector<zcEntry*> group;
  FindAllExactHomonyms(entry, group);
  if (group.empty()) group.push_back(entry);  // not (yet) in the section
  // Keep the present numbering order: by homonym number, unnumbered last, then section order.
  std::stable_sort(group.begin(), group.end(), [](zcEntry* a, zcEntry* b) {
    int ha = a->GetHomNum(), hb = b->GetHomNum();
    return (ha ? ha : INT_MAX) < (hb ? hb : INT_MAX);
  });
  int n = 1;
  for (zcEntry* e : group) {
    int want = group.size() == 1 ? 0 : n++;
    if (e->GetHomNum() != want) {
      e->SetHomNum(want);
      changed.push_back(e);
    }
  }
  // Numbers changed the order inside the group: put the group in number order. In a sorted
  // section equal lemma signs are neighbours, starting at the lower bound.
  if (m_bSorted && group.size() > 1) {
    int first = LowerBound(LemmaOf(entry));
    while (first < GetNumChildren() && wcscmp(LemmaOf(m_apChildren[first]), LemmaOf(entry)) != 0) ++first;
    bool contiguous = first + (int)group.size() <= GetNumChildren();
    for (size_t k = 0; contiguous && k < group.size(); ++k)
      if (!m_apChildren[first + k]->IsKindOfClass(NODE_ENTRY) || wcscmp(LemmaOf(m_apChildren[first + k]), LemmaOf(entry)) != 0)
        contiguous = false;
    if (contiguous)
      for (size_t k = 0; k < group.size(); ++k) m_apChildren[first + k] = group[k];
  }
}

void zcLanguage::FixHomonymNumbers(const std::vector<zcEntry*>& entries, std::vector<zcEntry*>& changed) {
  if (!m_bSorted) ResortEntries(false, false, true);
  // Each entry's group is found by a search of the section; many entries at once (an import) are
  // matched to their groups in one walk instead: entries whose lemma signs sort equal stand
  // together, each identical lemma sign among them is a group, numbered once. An unnumbered
  // entry alone under its lemma sign needs nothing.
  if (entries.size() * 16 < (size_t)GetNumEntries()) {
    for (zcEntry* e : entries)
      if (e && e->GetParent() == this) FixHomonymNumbers(e, changed);
    return;
  }
  // The given entries as a sorted array: looked up rarely (numbered entries and runs of equal
  // lemma signs), so made in one sort rather than a node per entry.
  std::vector<const zcEntry*> sortedGiven(entries.begin(), entries.end());
  std::sort(sortedGiven.begin(), sortedGiven.end(), std::less<const zcEntry*>());
  const auto isGiven = [&sortedGiven](const zcEntry* e) {
    return std::binary_search(sortedGiven.begin(), sortedGiven.end(), e, std::less<const zcEntry*>());
  };
  std::vector<zcEntry*> groups;
  const int n = GetNumEntries();
  for (int i = 0; i < n;) {
    zcEntry* first = GetEntry(i);
    int end = i + 1;
    while (first && end < n && GetEntry(end) && CmpLemmaSigns(first, GetEntry(end)) == 0) ++end;
    if (end - i == 1) {
      if (first && first->GetHomNum() != 0 && isGiven(first)) groups.push_back(first);
    } else {
      const size_t runStart = groups.size();
      for (int k = i; k < end; ++k) {
        zcEntry* e = GetEntry(k);
        if (!isGiven(e)) continue;
        // An entry without a lemma sign is in no group: each is numbered 0 on its own.
        if (!*LemmaOf(e) || std::none_of(groups.begin() + (std::ptrdiff_t)runStart, groups.end(),
                                         [&](zcEntry* o) { return wcscmp(LemmaOf(o), LemmaOf(e)) == 0; }))
          groups.push_back(e);
      }
    }
    i = end;
  }
  for (zcEntry* e : groups) FixHomonymNumbers(e, changed);
}

void zcLanguage::OnLemmaSignChanged(zcEntry* entry, std::vector<zcEntry*>& affected, bool bFixNew, bool bFixOld) {
  if (!entry || entry->GetParent() != this) return;
  affected.push_back(entry);
  // The group the entry leaves: found by its place, before it moves.
  std::vector<zcEntry*> oldGroup;
  FindHomonymGroupByPlace(entry, oldGroup);
  // Its headword unchanged (a restore, a write of the same text), it stays in its group with its
  // number: renumbering it as a newcomer would swap the numbers of its homonyms.
  const bool stays = !oldGroup.empty() && wcscmp(LemmaOf(oldGroup[0]), LemmaOf(entry)) == 0;
  if (stays) oldGroup.clear();
  m_apChildren.erase(m_apChildren.begin() + FindIndex(entry));
  // A lemma sign written directly may have left another entry out of place: the others are put
  // in order before the entry's place is searched.
  if (!m_bSorted) ResortEntries(false, false, false);
  int lo = 0, hi = GetNumChildren();
  if (bFixNew && !stays && entry->HasHomNumAttribute()) entry->SetHomNum(0);  // joins its new group at the end
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    if (CmpLemmaSignsAndHomNum(static_cast<zcEntry*>(m_apChildren[mid]), entry) <= 0) lo = mid + 1;
    else hi = mid;
  }
  // Renumbered, the entry is the group's last; kept unnumbered, it stands among its equals by ID.
  if (!bFixNew || stays) lo = PlaceByID(m_apChildren, lo, entry);
  m_apChildren.insert(m_apChildren.begin() + lo, entry);
  std::vector<zcEntry*> changed;
  if (bFixNew) {
    FixHomonymNumbers(entry, changed);
    // Left without a number of its own (no headword, say), it stands among its equals by ID.
    const int at = FindIndex(entry);
    const int byID = PlaceByID(m_apChildren, at, entry);
    if (byID != at) {
      m_apChildren.erase(m_apChildren.begin() + at);
      m_apChildren.insert(m_apChildren.begin() + byID, entry);
    }
  }
  if (bFixOld && !oldGroup.empty()) FixHomonymNumbers(oldGroup[0], changed);
  for (zcEntry* c : changed)
    if (std::find(affected.begin(), affected.end(), c) == affected.end()) affected.push_back(c);
}

void zcLanguage::ResortEntries(bool bFixHomonyms, bool bNotify, bool bRebuildRefCache) {
  size_t n = m_apChildren.size();
  std::vector<zsSortItem> items(n);
  for (size_t i = 0; i < n; ++i) {
    items[i].pText = LemmaOf(m_apChildren[i]);
    items[i].nHomonym = SortHom(m_apChildren[i]);
    items[i].nIndex = (uint32_t)i;
  }
  if (zSortItems(Comparator(), items)) {
    // Entries already in order (a section read from a file) stay where they are.
    size_t moved = 0;
    while (moved < n && items[moved].nIndex == moved) ++moved;
    if (moved < n) {
      std::vector<zcNode*> sorted(n);
      for (size_t i = 0; i < n; ++i) sorted[i] = m_apChildren[items[i].nIndex];
      std::copy(sorted.begin(), sorted.end(), m_apChildren.begin());
    }
    // Runs of the same key, read from the sorted items (each stands for the child at its place):
    // their cached texts spare OrderEqualKeysByID's look-up of each lemma sign, which costs a
    // re-sort of a million shuffled entries about a third more time.
    for (size_t i = 0; i < n;) {
      size_t end = i + 1;
      while (end < n && items[end].nHomonym == items[i].nHomonym && wcscmp(items[end].pText, items[i].pText) == 0) ++end;
      if (end - i > 1)
        std::sort(m_apChildren.begin() + (long)i, m_apChildren.begin() + (long)end,
                  [](const zcNode* a, const zcNode* b) { return a->GetID() < b->GetID(); });
      i = end;
    }
    m_bSorted = true;
    m_bEqualKeysByID = true;
  }
  if (bFixHomonyms) {
    std::vector<zcEntry*> changed;
    for (size_t i = 0; i < m_apChildren.size(); ++i) {
      // Fix each group once: at its first member.
      if (i > 0 && wcscmp(LemmaOf(m_apChildren[i]), LemmaOf(m_apChildren[i - 1])) == 0) continue;
      if (zcEntry* e = GetEntry((int)i)) FixHomonymNumbers(e, changed);
    }
  }
  if (bRebuildRefCache) RebuildRefCache(true);
  if (bNotify) Evt_LemmasResorted.Trigger(this, nullptr);
}

void zcLanguage::OrderEqualKeysByID() {
  if (m_bEqualKeysByID) return;
  const size_t n = m_apChildren.size();
  for (size_t i = 0; i < n;) {
    size_t end = i + 1;
    while (end < n && SameKey(m_apChildren[end], m_apChildren[i])) ++end;
    if (end - i > 1)
      std::sort(m_apChildren.begin() + (long)i, m_apChildren.begin() + (long)end,
                [](const zcNode* a, const zcNode* b) { return a->GetID() < b->GetID(); });
    i = end;
  }
  m_bEqualKeysByID = true;
}

void zcLanguage::RebuildRefCache(bool bFull) {
  if (!m_bRebuildRefCache && !bFull) return;
  m_apRefCache.clear();
  std::vector<zcNode*> refs;
  FindDescendantsOfClassKind(NODE_REFERENCES, refs);
  for (zcNode* r : refs) m_apRefCache.push_back(static_cast<zcReferences*>(r));
  m_bRebuildRefCache = false;
}

const wchar_t* zcLanguage::GetName() const {
  return GetAttributeIndexByID(ATTRID_SECTION_NAME) < 0 ? nullptr : GetAttributeSByID(ATTRID_SECTION_NAME);
}

const wchar_t* zcLanguage::GetAlphabetQuicklinks() const {
  return GetAttributeIndexByID(ATTRID_SECTION_QUICKLINKS) < 0 ? nullptr : GetAttributeSByID(ATTRID_SECTION_QUICKLINKS);
}

moID zcLanguage::ScriptAttributeID(const wchar_t* name, moID fixedID) const {
  const zcElement* elem = GetElement();
  if (!elem) return fixedID;
  const zcAttribute* fixed = elem->FindAttributeByID(fixedID);
  if (fixed && fixed->GetName() && std::wcscmp(fixed->GetName(), name) == 0) return fixedID;
  const zcAttribute* named = elem->FindAttributeByName(name);
  return named ? named->GetID() : fixedID;
}

std::wstring zcLanguage::GetSearchScript() const {
  return GetAttributeSByID(ScriptAttributeID(L"SearchScript", ATTRID_SECTION_SEARCHSCRIPT));
}

std::wstring zcLanguage::GetClickScript() const {
  return GetAttributeSByID(ScriptAttributeID(L"ClickScript", ATTRID_SECTION_CLICKSCRIPT));
}

const std::wstring& zcLanguage::SetSearchScript(const std::wstring& s) {
  SetAttributeSByID(ScriptAttributeID(L"SearchScript", ATTRID_SECTION_SEARCHSCRIPT), s.c_str());
  return s;
}

const std::wstring& zcLanguage::SetClickScript(const std::wstring& s) {
  SetAttributeSByID(ScriptAttributeID(L"ClickScript", ATTRID_SECTION_CLICKSCRIPT), s.c_str());
  return s;
}

zcDictionary* zcLanguage::GetDictionary() const {
  zcNode* p = GetParent();
  return p && p->GetClassType() == NODE_DICTIONARY ? static_cast<zcDictionary*>(p) : nullptr;
}

// ---------------------------------------------------------------- zcDictionary

const wchar_t* zcDictionary::OptText(moID id) const {
  return GetAttributeIndexByID(id) < 0 ? nullptr : GetAttributeSByID(id);
}

int zcDictionary::GetNumChildrenOfKind() const {
  int n = 0;
  for (zcNode* c : m_apChildren)
    if (c->GetClassType() == NODE_SECTION) ++n;
  return n;
}

zcLanguage* zcDictionary::GetLanguage(int i) const {
  if (i < 0) return nullptr;
  for (zcNode* c : m_apChildren)
    if (c->GetClassType() == NODE_SECTION && i-- == 0) return static_cast<zcLanguage*>(c);
  return nullptr;
}

zcLanguage* zcDictionary::InsertLanguage(const std::wstring& name, int position, int options) {
  if (!m_pDoc) return nullptr;
  zcNode* n = m_pDoc->AllocateElementByID(ELEMID_SECTION, true, false);
  if (!n || n->GetClassType() != NODE_SECTION) {
    delete n;
    return nullptr;
  }
  zcLanguage* l = static_cast<zcLanguage*>(n);
  l->SetName(name.c_str());
  l->SetOptions(options);
  if (m_pDoc->GetNumSortMethods() > 0) l->SetSortMethod(m_pDoc->GetSortMethod(0));
  InsertChild(position < 0 ? GetNumChildren() : position, l);
  return l;
}

zcLanguage* zcDictionary::AddLanguage(const std::wstring& name, int options) {
  return InsertLanguage(name, GetNumChildren(), options);
}

void zcDictionary::Create(const std::wstring& name, const std::wstring& lang1, int opts1, const std::wstring& lang2, int opts2,
                          const std::wstring& description, const std::wstring& createdBy) {
  CreateMonolingual(name, lang1, opts1, description, createdBy);
  AddLanguage(lang2, opts2);
}

void zcDictionary::CreateMonolingual(const std::wstring& name, const std::wstring& lang, int opts,
                                     const std::wstring& description, const std::wstring& createdBy) {
  SetDatabaseName(name.c_str());
  SetDescription(description.c_str());
  SetCreatedBy(createdBy.c_str());
  AddLanguage(lang, opts);
}

// ---------------------------------------------------------------- zcSortedEntry

zcSortedEntry::zcSortedEntry(zcEntry* entry, const wchar_t* value) : szCachedVal(value ? value : L""), m_pEntry(entry) {}

zcSortedEntry::~zcSortedEntry() { zNotifyObjectDestroyed(this); }

bool zcSortedEntry::GetVal(std::wstring& out) {
  if (!m_pEntry) {
    out.clear();
    return false;
  }
  if (pValNode && pValAttr) out = pValNode->GetAttributeDisplayAsString(pValAttr, L",");
  else if (!szCachedVal.empty()) out = szCachedVal;
  else out = m_pEntry->GetLemmaSignL();
  return true;
}

void zcSortedEntry::SetValAttr(zcNode* node, zcAttribute* attr) {
  pValNode = node;
  pValAttr = attr;
  idValNode = node ? node->GetID() : 0;
  idValAttr = attr ? attr->GetID() : 0;
  std::wstring v;
  if (node && attr) szCachedVal = node->GetAttributeDisplayAsString(attr, L",");
}

bool zIsFreqDesc(const zcLanguage* section, moID e, moID a) {
  return section && e != 0 && section->m_FreqDesc.elemID == e && section->m_FreqDesc.attrID == a;
}

std::wstring zGetEntryFriendlyString(const zcEntry* entry) {
  if (!entry) return L"";
  std::wstring text = entry->GetLemmaSignL();
  if (const int hom = entry->GetHomNum()) text += L" [" + std::to_wstring(hom) + L"]";
  return text;
}

