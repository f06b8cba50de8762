/*
 * Builds and edits the structure definition of a document in memory: a zcDTD holds element types,
 * which hold attribute types that may point at one of its lists. Order matters to users, so the
 * collections are vectors searched linearly; only element types also have a map by ID, which must
 * change together with their vector. List items and their labels are tied by item ID, so edits to
 * a list are passed on to its label sets. The Load forms skip the event that the plain Add forms
 * trigger afterwards. Where a deletion event carries a pointer to the object, it fires before the
 * object is freed, so listeners can still read it.
 */
#include "quendle/model/dtd.h"

#include <algorithm>
#include <cwctype>
#include <cstdint>
#include <unordered_map>

#include "quendle/base/objectlife.h"
#include "quendle/runtime/coreevents.h"

namespace {
// Swaps two entries, and does nothing when either index is out of range. Callers rely on that: a
// failed lookup may pass its -1 straight in.
template <class T>
void SwapAt(std::vector<T>& v, int a, int b) {
  if (a < 0 || b < 0 || a >= (int)v.size() || b >= (int)v.size() || a == b) return;
  std::swap(v[a], v[b]);
}
}  // namespace

bool zHasDesc(const std::vector<zcAttributeDesc>& list, moID e, moID a) {
  return std::find(list.begin(), list.end(), zcAttributeDesc(e, a)) != list.end();
}

bool zRemoveDesc(std::vector<zcAttributeDesc>& list, const zcAttributeDesc& desc) {
  // std::remove only shifts the kept entries forward, so the result must be compared with end()
  // before the erase, which makes the two equal.
  auto it = std::remove(list.begin(), list.end(), desc);
  bool found = it != list.end();
  list.erase(it, list.end());
  return found;
}

bool zIsSpecialElement(moID elemID) { return elemID == ELEMID_DICTIONARY || elemID == ELEMID_SECTION; }

bool zIsXMLName(const std::wstring& name) {
  if (name.empty()) return false;
  wchar_t c0 = name[0];
  // These characters may appear later in a name but not first, so "a-1" passes while "-a" and "1a"
  // fail.
  if (std::iswdigit(c0) || c0 == L'-' || c0 == L'.') return false;
  for (wchar_t c : name) {
    // Any character above 0x7F is let through here, whatever the locale says of it, so the
    // iswspace test below is what turns away the wide spaces the locale knows.
    bool ok = std::iswalnum(c) || c == L'_' || c == L'-' || c == L'.' || c == L':' || c > 0x7F;
    if (!ok || std::iswspace(c)) return false;
  }
  return true;
}

// ---------------------------------------------------------------- zcAttribute

zcAttribute::zcAttribute(zcElement* owner) : m_pOwner(owner) {}

zcAttribute::~zcAttribute() { zNotifyObjectDestroyed(this); }

zcLabelSet::~zcLabelSet() { zNotifyObjectDestroyed(this); }

zcRefType::~zcRefType() { zNotifyObjectDestroyed(this); }

zcEntity::~zcEntity() { zNotifyObjectDestroyed(this); }

// Null is stored as an empty string, because building a std::wstring from a null pointer is
// undefined. The other text setters do the same.
void zcAttribute::SetName(const wchar_t* name) { m_sName = name ? name : L""; }

// The event goes out after the change, so a listener reading the name sees the new one; the old
// one is no longer available.
void zcAttribute::RenameAttribute(const wchar_t* name) {
  SetName(name);
  Evt_ElementAttributeRenamed.Trigger(m_pOwner, this);
}

void zcAttribute::SetDefault(const wchar_t* text) { m_sDefault = text ? text : L""; }

// If both flags are set, right to left wins, because it is tested first.
int zcAttribute::GetDirection() const {
  if (m_nFlags & ATTRFLAG_RTL) return -1;
  if (m_nFlags & ATTRFLAG_LTR) return 1;
  return 0;
}

// An attribute without an owner gives an empty element part, for example ".Name".
std::wstring zcAttribute::GetDescriptorName() const {
  std::wstring s = m_pOwner ? m_pOwner->GetName() : L"";
  return s + L"." + m_sName;
}

// ---------------------------------------------------------------- zcElement

zcElement::zcElement(zcDTD* dtd) : m_pDTD(dtd) {}

// Child relations are not freed here: they point at element types that the definition owns. The
// attribute types belong to this element and go with it, each one reporting its own end.
zcElement::~zcElement() {
  zdmodel::ReleaseTag(m_nNodeTag);
  for (zcAttribute* a : m_apAttributes) delete a;
  zNotifyObjectDestroyed(this);
}

// The new ID is stored before the definition is told, because ElementIDChanged reads it from the
// element and gets only the old one as an argument. Setting the same ID again does nothing
// further.
void zcElement::SetID(moID id) {
  moID old = m_nID;
  m_nID = id;
  if (m_pDTD && old != id) m_pDTD->ElementIDChanged(this, old);
}

void zcElement::SetName(const wchar_t* name) { m_sName = name ? name : L""; }

int zcElement::GetDirection() const {
  if (m_nFlags & ELEMENTFLAG_DIRECTION_RTL) return -1;
  if (m_nFlags & ELEMENTFLAG_DIRECTION_LTR) return 1;
  return 0;
}

// Past the end, the result has a null pElement and CHILD_MAXIMUM as its constraint, so test the
// pointer before using it.
zcChildRelation zcElement::GetChild(unsigned i) const {
  return i < m_aChildren.size() ? m_aChildren[i] : zcChildRelation{CHILD_MAXIMUM, nullptr, 0};
}

zcElement* zcElement::GetChildElement(unsigned i) const {
  return i < m_aChildren.size() ? m_aChildren[i].pElement : nullptr;
}

// Leaves out untouched when it returns false.
bool zcElement::GetChildByID(moID id, zcChildRelation& out) const {
  int i = GetChildIndexByID(id);
  if (i < 0) return false;
  out = m_aChildren[i];
  return true;
}

zcElement* zcElement::FindChildByID(moID id) {
  int i = GetChildIndexByID(id);
  return i < 0 ? nullptr : m_aChildren[i].pElement;
}

// Gives the first match only; the same element type may be listed more than once, since adding a
// child does not check for duplicates.
int zcElement::GetChildIndexByID(moID id) const {
  for (size_t i = 0; i < m_aChildren.size(); ++i)
    if (m_aChildren[i].pElement && m_aChildren[i].pElement->GetID() == id) return (int)i;
  return -1;
}

int zcElement::GetChildIndexByName(const wchar_t* name) const {
  if (!name) return -1;
  for (size_t i = 0; i < m_aChildren.size(); ++i)
    if (m_aChildren[i].pElement && m_aChildren[i].pElement->m_sName == name) return (int)i;
  return -1;
}

int zcElement::GetChildFlags(unsigned i) const { return i < m_aChildren.size() ? m_aChildren[i].nFlags : 0; }

void zcElement::SetChildFlags(unsigned i, int flags) {
  if (i < m_aChildren.size()) m_aChildren[i].nFlags = flags;
}

void zcElement::AddChildElement(zcElement* child, zeChildRelationConstraint c, int flags) {
  if (!child) return;
  m_aChildren.push_back({c, child, flags});
}

void zcElement::AddChildElementAt(int index, zcElement* child, zeChildRelationConstraint c, int flags) {
  AddChildElementAt(index, zcChildRelation{c, child, flags});
}

// An index outside 0 to the current count means append: with three children, both -1 and 9 insert
// at position 3. A relation without an element is dropped.
void zcElement::AddChildElementAt(int index, const zcChildRelation& rel) {
  if (!rel.pElement) return;
  if (index < 0 || index > (int)m_aChildren.size()) index = (int)m_aChildren.size();
  m_aChildren.insert(m_aChildren.begin() + index, rel);
}

// The target is the final position, counted after the entry has been taken out. Moving 0 to 2 in A
// B C D first leaves B C D, then inserts at 2 to give B C A D. Returns true without a change when
// both indexes are equal.
bool zcElement::MoveElement(int from, int to) {
  int n = (int)m_aChildren.size();
  if (from < 0 || to < 0 || from >= n || to >= n) return false;
  if (from == to) return true;
  // Copied out first, because the erase destroys the entry and shifts those behind it.
  zcChildRelation r = m_aChildren[from];
  m_aChildren.erase(m_aChildren.begin() + from);
  m_aChildren.insert(m_aChildren.begin() + to, r);
  return true;
}

void zcElement::SetChildRelationship(unsigned i, zeChildRelationConstraint c) {
  if (i < m_aChildren.size()) m_aChildren[i].eConstraint = c;
}

void zcElement::RemoveChildElement(unsigned i) {
  if (i < m_aChildren.size()) m_aChildren.erase(m_aChildren.begin() + i);
}

// Removes every relation to that ID, not just the first. It reads the ID through the child
// pointers, so the children must still be alive when this is called.
void zcElement::RemoveChildElementByID(moID id) {
  m_aChildren.erase(std::remove_if(m_aChildren.begin(), m_aChildren.end(),
                                   [id](const zcChildRelation& r) { return r.pElement && r.pElement->GetID() == id; }),
                    m_aChildren.end());
}

void zcElement::SwopChildElements(int a, int b) { SwapAt(m_aChildren, a, b); }

// Writes each attribute type's position back into it, so that GetAttributeIndex needs no search.
// It has to run after every insertion, removal or swap in the vector.
void zcElement::Reindex() {
  for (size_t i = 0; i < m_apAttributes.size(); ++i) m_apAttributes[i]->SetAttributeIndex((int)i);
}

void zcElement::AddAttribute(zcAttribute* attr) { InsertAttribute((int)m_apAttributes.size(), attr); }

// Makes this element the owner, then renumbers everything, since the attributes behind the new one
// have moved. An index out of range appends.
void zcElement::InsertAttribute(int index, zcAttribute* attr) {
  if (!attr) return;
  if (index < 0 || index > (int)m_apAttributes.size()) index = (int)m_apAttributes.size();
  attr->SetOwnerElement(this);
  m_apAttributes.insert(m_apAttributes.begin() + index, attr);
  Reindex();
}

// A pointer that this element does not hold is ignored and not freed.
void zcElement::DeleteAttribute(zcAttribute* attr) {
  auto it = std::find(m_apAttributes.begin(), m_apAttributes.end(), attr);
  if (it != m_apAttributes.end()) DeleteAttribute((int)(it - m_apAttributes.begin()));
}

void zcElement::DeleteAttribute(int index) {
  if (index < 0 || index >= (int)m_apAttributes.size()) return;
  zcAttribute* a = m_apAttributes[index];
  m_apAttributes.erase(m_apAttributes.begin() + index);
  // Renumbered before the event, so listeners find the remaining attributes with correct indexes.
  // The index they receive is the one the deleted attribute had.
  Reindex();
  Evt_ElementAttributeDeleted.Trigger(this, (void*)(intptr_t)index);
  delete a;
}

zcAttribute* zcElement::FindAttributeByName(const wchar_t* name) const {
  if (!name) return nullptr;
  for (zcAttribute* a : m_apAttributes)
    if (wcscmp(a->GetName(), name) == 0) return a;
  return nullptr;
}

zcAttribute* zcElement::FindAttributeByID(moID id) const {
  for (zcAttribute* a : m_apAttributes)
    if (a->GetID() == id) return a;
  return nullptr;
}

int zcElement::FindAttributeIndexByID(moID id) const {
  for (size_t i = 0; i < m_apAttributes.size(); ++i)
    if (m_apAttributes[i]->GetID() == id) return (int)i;
  return -1;
}

// ID 0 stands for the element's own text, so this finds the attribute type that describes that
// text, if one was added.
zcAttribute* zcElement::FindAttributePCData() {
  for (zcAttribute* a : m_apAttributes)
    if (a->GetID() == 0) return a;
  return nullptr;
}

void zcElement::SwopAttributes(int a, int b) {
  SwapAt(m_apAttributes, a, b);
  Reindex();
}

// ---------------------------------------------------------------- zcLabelSet

void zcLabelSet::Destroy() {
  m_aLabels.clear();
  m_sName.clear();
}

void zcLabelSet::RenameLabelSet(const wchar_t* name) {
  SetName(name);
  Evt_LabelSetChanged.Trigger(this, nullptr);
}

// Returns -1 for a bad index, and IDs are otherwise cast to int.
int zcLabelSet::GetLabelIDFromIndex(int i) const {
  return i >= 0 && i < (int)m_aLabels.size() ? (int)m_aLabels[i].id : -1;
}

int zcLabelSet::GetIndexFromID(unsigned id) const {
  for (size_t i = 0; i < m_aLabels.size(); ++i)
    if (m_aLabels[i].id == id) return (int)i;
  return -1;
}

const wchar_t* zcLabelSet::GetLabelByID(unsigned id) const {
  int i = GetIndexFromID(id);
  return i < 0 ? L"" : m_aLabels[i].text.c_str();
}

const wchar_t* zcLabelSet::GetLabelByIndex(int i) const {
  return i >= 0 && i < (int)m_aLabels.size() ? m_aLabels[i].text.c_str() : L"";
}

// Does not check whether the ID already has a label. The list code tests GetIndexFromID first, and
// lookups by ID find only the first of two.
void zcLabelSet::AddLabel(unsigned id, const wchar_t* text) { m_aLabels.push_back({id, text ? text : L""}); }

void zcLabelSet::InsertLabel(unsigned index, unsigned id, const wchar_t* text) {
  if (index > m_aLabels.size()) index = (unsigned)m_aLabels.size();
  m_aLabels.insert(m_aLabels.begin() + index, Label{id, text ? text : L""});
}

// An unknown ID changes nothing and triggers nothing. The event carries the item ID itself in its
// data pointer, not an address.
void zcLabelSet::RenameLabel(unsigned id, const wchar_t* text) {
  int i = GetIndexFromID(id);
  if (i < 0) return;
  m_aLabels[i].text = text ? text : L"";
  Evt_LabelRenamed.Trigger(this, (void*)(uintptr_t)id);
}

void zcLabelSet::RemoveLabel(unsigned id) {
  int i = GetIndexFromID(id);
  if (i >= 0) m_aLabels.erase(m_aLabels.begin() + i);
}

void zcLabelSet::SwopLabels(int a, int b) { SwapAt(m_aLabels, a, b); }

void zcLabelSet::ReorderLabels(const std::vector<unsigned>& ids) {
  // Maps each ID to its wanted position; emplace keeps the first position when an ID occurs twice.
  std::unordered_map<unsigned, size_t> rank;
  for (size_t k = 0; k < ids.size(); ++k) rank.emplace(ids[k], k);
  // Labels whose ID is not in ids rank as SIZE_MAX and so go last, and the stable sort keeps their
  // mutual order. Labels 5, 7, 9, 3 with ids 9, 5 become 9, 5, 7, 3.
  std::stable_sort(m_aLabels.begin(), m_aLabels.end(), [&rank](const Label& a, const Label& b) {
    auto ra = rank.find(a.id), rb = rank.find(b.id);
    size_t ka = ra == rank.end() ? SIZE_MAX : ra->second, kb = rb == rank.end() ? SIZE_MAX : rb->second;
    return ka < kb;
  });
}

// ---------------------------------------------------------------- zcAttrList

zcAttrList::zcAttrList(const wchar_t* name) : m_sName(name ? name : L"") {}

// The label sets are freed while the list is still whole, and only then is the list's own end
// reported.
zcAttrList::~zcAttrList() {
  Destroy();
  zNotifyObjectDestroyed(this);
}

// Frees the label sets and drops the items, but keeps the list's name and ID.
void zcAttrList::Destroy() {
  for (zcLabelSet* s : m_apLabelSets) delete s;
  m_apLabelSets.clear();
  m_aItems.clear();
}

void zcAttrList::RenameList(const wchar_t* name) {
  m_sName = name ? name : L"";
  Evt_ListChanged.Trigger(this, nullptr);
}

void zcAttrList::AddListItem(int id, const wchar_t* text, bool bLoad) {
  m_aItems.push_back({id, text ? text : L""});
  // A set that already has a label for this ID keeps it; otherwise the item text serves as the
  // starting label.
  for (zcLabelSet* s : m_apLabelSets)
    if (s->GetIndexFromID((unsigned)id) < 0) s->AddLabel((unsigned)id, text);
  if (!bLoad) Evt_ListChanged.Trigger(this, nullptr);
}

void zcAttrList::InsertListItem(unsigned index, int id, const wchar_t* text) {
  if (index > m_aItems.size()) index = (unsigned)m_aItems.size();
  m_aItems.insert(m_aItems.begin() + index, Item{id, text ? text : L""});
  for (zcLabelSet* s : m_apLabelSets)
    if (s->GetIndexFromID((unsigned)id) < 0) s->InsertLabel(index, (unsigned)id, text);
  Evt_ListChanged.Trigger(this, nullptr);
}

const wchar_t* zcAttrList::GetItemText(unsigned i) const {
  return i < m_aItems.size() ? m_aItems[i].text.c_str() : nullptr;
}

// Returns 0 for a bad index, which cannot be told apart from an item whose ID is 0; check against
// GetNumItems where that matters.
int zcAttrList::GetItemID(unsigned i) const { return i < m_aItems.size() ? m_aItems[i].id : 0; }

const wchar_t* zcAttrList::GetTextFromID(int id) const {
  int i = GetIndexFromID(id);
  return i < 0 ? nullptr : m_aItems[i].text.c_str();
}

int zcAttrList::GetIndexFromID(int id) const {
  for (size_t i = 0; i < m_aItems.size(); ++i)
    if (m_aItems[i].id == id) return (int)i;
  return -1;
}

// The comparison is exact and case-sensitive.
unsigned zcAttrList::FindByText(const wchar_t* text) const {
  if (!text) return 0;
  for (const Item& it : m_aItems)
    if (it.text == text) return (unsigned)it.id;
  return 0;
}

// Only the item's text changes; labels in the label sets keep their wording, even those that were
// first copied from it.
void zcAttrList::RenameListItem(unsigned i, const wchar_t* text) {
  if (i >= m_aItems.size()) return;
  m_aItems[i].text = text ? text : L"";
  Evt_ListItemRenamed.Trigger(this, (void*)(intptr_t)m_aItems[i].id);
}

void zcAttrList::RemoveListItem(unsigned i) {
  if (i >= m_aItems.size()) return;
  // The ID is saved before the erase because the events and the label sets need it afterwards.
  int id = m_aItems[i].id;
  m_aItems.erase(m_aItems.begin() + i);
  // At this point the item is gone but its labels still exist; each set then loses its label and
  // reports that separately.
  Evt_ListItemRemoved.Trigger(this, (void*)(intptr_t)id);
  for (zcLabelSet* s : m_apLabelSets) {
    s->RemoveLabel((unsigned)id);
    Evt_LabelRemoved.Trigger(s, (void*)(intptr_t)id);
  }
}

void zcAttrList::SwopListItems(int a, int b, bool quiet) {
  if (a < 0 || b < 0 || a >= (int)m_aItems.size() || b >= (int)m_aItems.size() || a == b) return;
  // Both IDs are taken before the swap. Labels are then swapped by ID rather than by index, as a
  // set may be ordered differently; a missing label yields -1, which leaves that set as it is.
  unsigned ida = (unsigned)m_aItems[a].id, idb = (unsigned)m_aItems[b].id;
  std::swap(m_aItems[a], m_aItems[b]);
  for (zcLabelSet* s : m_apLabelSets) s->SwopLabels(s->GetIndexFromID(ida), s->GetIndexFromID(idb));
  if (!quiet) Evt_ListChanged.Trigger(this, nullptr);
}

bool zcAttrList::ReorderItems(const std::vector<unsigned>& order) {
  if (order.size() != m_aItems.size()) return false;
  // The whole order is checked before anything moves, so a refusal changes nothing. With the size
  // equal, every index in range and none repeated, each item must occur exactly once.
  std::vector<bool> seen(order.size(), false);
  for (unsigned k : order) {
    if (k >= order.size() || seen[k]) return false;
    seen[k] = true;
  }
  std::vector<Item> items;
  items.reserve(order.size());
  std::vector<unsigned> ids;
  ids.reserve(order.size());
  // Each entry names the old place of the item that comes next: items A, B, C with order 2, 0, 1
  // become C, A, B. The IDs are collected in the new order for the label sets.
  for (unsigned k : order) {
    items.push_back(std::move(m_aItems[k]));
    ids.push_back((unsigned)items.back().id);
  }
  m_aItems.swap(items);
  for (zcLabelSet* s : m_apLabelSets) s->ReorderLabels(ids);
  return true;
}

void zcAttrList::AddLabelSet(zcLabelSet* set) {
  AddLabelSetLoad(set);
  if (set) Evt_LabelSetAdded.Trigger(this, set);
}

// A label missing from the set is inserted at its item's index with the item text. For items 1, 2,
// 3 and a set labelling 1 and 3, label 2 goes in at index 1. The list frees every pointer it
// stores, so a set must be added only once.
void zcAttrList::AddLabelSetLoad(zcLabelSet* set) {
  if (!set) return;
  // Keep one label per item, in item order.
  for (size_t i = 0; i < m_aItems.size(); ++i)
    if (set->GetIndexFromID((unsigned)m_aItems[i].id) < 0)
      set->InsertLabel((unsigned)i, (unsigned)m_aItems[i].id, m_aItems[i].text.c_str());
  m_apLabelSets.push_back(set);
}

void zcAttrList::DeleteLabelSet(int i) {
  if (i < 0 || i >= (int)m_apLabelSets.size()) return;
  zcLabelSet* s = m_apLabelSets[i];
  // Taken out of the list before the event, so a listener walking the label sets no longer meets
  // it, though the pointer it receives is still valid.
  m_apLabelSets.erase(m_apLabelSets.begin() + i);
  Evt_LabelSetRemoved.Trigger(this, s);
  delete s;
}

// ---------------------------------------------------------------- zcRefLabelSet

int zcRefLabelSet::GetID(int index) const {
  return index >= 0 && index < (int)m_aLabels.size() ? m_aLabels[index].typeID : -1;
}
const wchar_t* zcRefLabelSet::GetLabelByIndexS(int i) const {
  return i >= 0 && i < (int)m_aLabels.size() ? m_aLabels[i].singular.c_str() : L"";
}
const wchar_t* zcRefLabelSet::GetLabelByIndexP(int i) const {
  return i >= 0 && i < (int)m_aLabels.size() ? m_aLabels[i].plural.c_str() : L"";
}
void zcRefLabelSet::SetLabelByIndexS(int i, const wchar_t* t) {
  if (i >= 0 && i < (int)m_aLabels.size()) m_aLabels[i].singular = t ? t : L"";
}
void zcRefLabelSet::SetLabelByIndexP(int i, const wchar_t* t) {
  if (i >= 0 && i < (int)m_aLabels.size()) m_aLabels[i].plural = t ? t : L"";
}
void zcRefLabelSet::AddLabel(int typeID, const wchar_t* s, const wchar_t* p) {
  m_aLabels.push_back({typeID, s ? s : L"", p ? p : L""});
}
// Looks up by reference type ID, unlike GetLabelByIndexS, which takes a position. An unknown type
// gives an empty string.
const wchar_t* zcRefLabelSet::GetLabelS(int typeID) const {
  for (const Label& l : m_aLabels)
    if (l.typeID == typeID) return l.singular.c_str();
  return L"";
}
const wchar_t* zcRefLabelSet::GetLabelP(int typeID) const {
  for (const Label& l : m_aLabels)
    if (l.typeID == typeID) return l.plural.c_str();
  return L"";
}
void zcRefLabelSet::RemoveType(int typeID) {
  m_aLabels.erase(std::remove_if(m_aLabels.begin(), m_aLabels.end(), [typeID](const Label& l) { return l.typeID == typeID; }),
                  m_aLabels.end());
}
void zcRefLabelSet::SwopIndexes(int a, int b) { SwapAt(m_aLabels, a, b); }

// ---------------------------------------------------------------- zcSpecialType

bool zcSpecialType::IsSelected(const zcAttribute* attr) const {
  return attr && attr->GetOwnerElement() && IsSelected(attr->GetOwnerElement()->GetID(), attr->GetID());
}
bool zcSpecialType::IsSelected(moID e, moID a) const { return zHasDesc(aDesc, e, a); }
// Stores the IDs rather than the pointer, so the entry does not dangle when the attribute type is
// freed. Selecting something already selected returns early and leaves bInMemoryOnly as it was;
// only a real change clears it.
void zcSpecialType::Select(const zcAttribute* attr) {
  if (!attr || !attr->GetOwnerElement() || IsSelected(attr)) return;
  aDesc.emplace_back(attr->GetOwnerElement()->GetID(), attr->GetID());
  bInMemoryOnly = false;
}
void zcSpecialType::Unselect(const zcAttribute* attr) {
  if (attr && attr->GetOwnerElement()) Unselect(attr->GetOwnerElement()->GetID(), attr->GetID());
}
// The in-memory mark is cleared only if a descriptor was really removed.
void zcSpecialType::Unselect(moID e, moID a) {
  if (zRemoveDesc(aDesc, zcAttributeDesc(e, a))) bInMemoryOnly = false;
}
// Gives the first descriptor for the element type; out keeps its old value when there is none.
bool zcSpecialType::FindElement(const zcElement* elem, zcAttributeDesc& out) const {
  if (!elem) return false;
  for (const zcAttributeDesc& d : aDesc)
    if (d.elemID == elem->GetID()) {
      out = d;
      return true;
    }
  return false;
}

// ---------------------------------------------------------------- zcDTD

zcDTD::zcDTD() = default;

zcDTD::~zcDTD() {
  Destroy();
  zNotifyObjectDestroyed(this);
}

// The pointers are cleared after the objects are freed, so a second call, such as the
// destructor's, finds nothing to free. The ID counters are not reset.
void zcDTD::Destroy() {
  for (zcElement* e : m_apElements) delete e;
  for (zcAttrList* l : m_apLists) delete l;
  for (zcEntity* e : m_apEntities) delete e;
  for (zcRefType* r : m_apRefTypes) delete r;
  for (zcRefLabelSet* s : m_apRefLabelSets) delete s;
  m_apElements.clear();
  m_ElementByID.clear();
  m_apLists.clear();
  m_apEntities.clear();
  m_apRefTypes.clear();
  m_apRefLabelSets.clear();
}

void zcDTD::CalculateNextListID() {
  moID next = 1;
  for (zcAttrList* l : m_apLists) {
    next = std::max(next, l->GetID() + 1);
    for (unsigned i = 0; i < l->GetNumItems(); ++i) next = std::max(next, (moID)l->GetItemID(i) + 1);
  }
  // The counter is only ever raised, so IDs handed out earlier are not reused. With list 4 holding
  // items 5 and 9, a counter of 3 becomes 10, while one of 12 stays.
  m_nNextListID = std::max(m_nNextListID, next);
}

void zcDTD::CalculateNextTypeID() {
  // Starts at FIRST_USER_TYPE_ID, so a definition without element types still yields at least that
  // number.
  moID next = FIRST_USER_TYPE_ID;
  for (zcElement* e : m_apElements) {
    next = std::max(next, e->GetID() + 1);
    for (unsigned i = 0; i < e->GetNumAttributes(); ++i) next = std::max(next, e->GetAttribute(i)->GetID() + 1);
  }
  m_nNextTypeID = std::max(m_nNextTypeID, next);
}

zcElement* zcDTD::GetElementByID(moID id) const {
  auto it = m_ElementByID.find(id);
  return it == m_ElementByID.end() ? nullptr : it->second;
}

zcElement* zcDTD::FindElementByName(const wchar_t* name) const {
  if (!name) return nullptr;
  // The first characters are compared inline: most names differ there.
  for (zcElement* e : m_apElements) {
    const wchar_t* n = e->GetName();
    // The test for 0 matters when both names are empty: comparing from the second character on
    // would then read past the terminators.
    if (n[0] == name[0] && (n[0] == 0 || wcscmp(n + 1, name + 1) == 0)) return e;
  }
  return nullptr;
}

bool zcDTD::AddElementLoad(zcElement* elem) {
  if (!elem) return false;
  // This test has to come before the ID test. An element already held would find its own ID in the
  // map and be freed there while the vector still pointed at it.
  if (std::find(m_apElements.begin(), m_apElements.end(), elem) != m_apElements.end()) return false;
  auto held = m_ElementByID.find(elem->GetID());
  if (held != m_ElementByID.end()) {
    // The definition took ownership with the call, so the refused element is freed here; the
    // caller must not use its pointer after a false result.
    delete elem;
    return false;
  }
  elem->SetDTD(this);
  m_apElements.push_back(elem);
  m_ElementByID[elem->GetID()] = elem;
  if (elem->GetID() >= m_nNextTypeID) m_nNextTypeID = elem->GetID() + 1;
  return true;
}

bool zcDTD::AddElement(zcElement* elem) {
  if (!AddElementLoad(elem)) return false;
  Evt_ElementAdded.Trigger(this, elem);
  return true;
}

void zcDTD::DeleteElement(zcElement* elem) {
  auto it = std::find(m_apElements.begin(), m_apElements.end(), elem);
  if (it == m_apElements.end()) return;
  // Listeners run while the element is still in the definition and every relation to it is intact.
  Evt_ElementDeleted.Trigger(this, elem);
  // Other elements must drop their relations while this one is alive, because
  // RemoveChildElementByID reads its ID through them. Relations it has to itself go when it is
  // freed.
  for (zcElement* e : m_apElements)
    if (e != elem) e->RemoveChildElementByID(elem->GetID());
  m_apElements.erase(it);
  auto mi = m_ElementByID.find(elem->GetID());
  // The entry is erased only if it leads to this very element, so another element's entry under
  // the same ID survives.
  if (mi != m_ElementByID.end() && mi->second == elem) m_ElementByID.erase(mi);
  delete elem;
}

void zcDTD::SwopElements(int a, int b) { SwapAt(m_apElements, a, b); }

// An element gets its definition pointer at construction, so SetID can call this before it has
// been added; such an element is left out of the map until AddElementLoad enters it.
void zcDTD::ElementIDChanged(zcElement* elem, moID oldID) {
  if (std::find(m_apElements.begin(), m_apElements.end(), elem) == m_apElements.end()) return;
  auto mi = m_ElementByID.find(oldID);
  if (mi != m_ElementByID.end() && mi->second == elem) m_ElementByID.erase(mi);
  m_ElementByID[elem->GetID()] = elem;
}

void zcDTD::AddAttrList(zcAttrList* list) {
  if (!list) return;
  AddAttrListLoad(list);
  Evt_ListAdded.Trigger(this, list);
}

void zcDTD::AddAttrListLoad(zcAttrList* list) {
  // The counter is raised past the list's own ID but not past its item IDs; CalculateNextListID
  // covers both.
  if (!list) return;
  m_apLists.push_back(list);
  if (list->GetID() >= m_nNextListID) m_nNextListID = list->GetID() + 1;
}

int zcDTD::GetListIndex(const zcAttrList* list) const {
  auto it = std::find(m_apLists.begin(), m_apLists.end(), list);
  return it == m_apLists.end() ? -1 : (int)(it - m_apLists.begin());
}

void zcDTD::DeleteList(zcAttrList* list) {
  int i = GetListIndex(list);
  if (i < 0) return;
  // This first event fires while attribute types still refer to the list, so listeners can see who
  // uses it. Evt_ListRemoved follows when those references are null and the list has left the
  // vector, but before it is freed.
  Evt_ListToBeRemoved.Trigger(this, list);
  for (zcElement* e : m_apElements)
    for (unsigned k = 0; k < e->GetNumAttributes(); ++k)
      if (e->GetAttribute(k)->GetList() == list) e->GetAttribute(k)->SetList(nullptr);
  m_apLists.erase(m_apLists.begin() + i);
  Evt_ListRemoved.Trigger(this, list);
  delete list;
}

void zcDTD::SwopLists(int a, int b) { SwapAt(m_apLists, a, b); }

zcAttrList* zcDTD::FindListByName(const wchar_t* name) const {
  if (!name) return nullptr;
  for (zcAttrList* l : m_apLists)
    if (wcscmp(l->GetName(), name) == 0) return l;
  return nullptr;
}

zcAttrList* zcDTD::FindListByID(moID id) const {
  for (zcAttrList* l : m_apLists)
    if (l->GetID() == id) return l;
  return nullptr;
}

bool zcDTD::AddEntity(const wchar_t* name, const wchar_t* value) {
  // The name is tested before any object is created, so a refusal has nothing to undo. Names are
  // unique, compared with case.
  if (!name || !*name || GetEntityByName(name)) return false;
  zcEntity* e = new zcEntity(this);
  e->SetEntity(name);
  e->SetValue(value);
  m_apEntities.push_back(e);
  Evt_EntityChanged.Trigger(this, e);
  return true;
}

void zcDTD::DeleteEntity(unsigned index) {
  if (index >= m_apEntities.size()) return;
  zcEntity* e = m_apEntities[index];
  m_apEntities.erase(m_apEntities.begin() + index);
  Evt_EntityRemoved.Trigger(this, e);
  delete e;
}

const zcEntity* zcDTD::GetEntityByName(const wchar_t* name) const {
  if (!name) return nullptr;
  for (zcEntity* e : m_apEntities)
    if (wcscmp(e->GetEntity(), name) == 0) return e;
  return nullptr;
}

zcRefType* zcDTD::GetCrossRefTypeByID(unsigned id) const {
  for (zcRefType* r : m_apRefTypes)
    if ((unsigned)r->GetID() == id) return r;
  return nullptr;
}

zcRefType* zcDTD::GetCrossRefTypeByName(const wchar_t* name) const {
  if (!name) return nullptr;
  for (zcRefType* r : m_apRefTypes)
    if (wcscmp(r->GetName(), name) == 0) return r;
  return nullptr;
}

void zcDTD::AddCrossRefType(zcRefType* type) {
  if (type) m_apRefTypes.push_back(type);
}

// Creates a type, with no labels for it in the reference label sets, and returns the ID it was
// given.
unsigned zcDTD::AddNewRefType(const wchar_t* name) {
  unsigned id = GetUnusedCrossRefTypeID();
  AddCrossRefType(new zcRefType((int)id, name));
  Evt_RefTypesChanged.Trigger(this, nullptr);
  return id;
}

void zcDTD::DeleteCrossRefType(unsigned id) {
  zcRefType* t = GetCrossRefTypeByID(id);
  if (!t) return;
  // The type and its labels are still there during this event; the second event comes when both
  // are gone and so carries no pointer.
  Evt_RefTypePreDelete.Trigger(this, (void*)(uintptr_t)id);
  m_apRefTypes.erase(std::find(m_apRefTypes.begin(), m_apRefTypes.end(), t));
  for (zcRefLabelSet* s : m_apRefLabelSets) s->RemoveType((int)id);
  delete t;
  Evt_RefTypesChanged.Trigger(this, nullptr);
}

// One more than the highest ID in use, and 1 when there are none. Gaps are not filled: with types
// 1 and 4 the result is 5.
unsigned zcDTD::GetUnusedCrossRefTypeID() const {
  unsigned id = 1;
  for (zcRefType* r : m_apRefTypes)
    if (r->GetID() >= (int)id) id = (unsigned)r->GetID() + 1;
  return id;
}

// The labels are swapped by position, not by type ID, so this relies on each set listing its
// labels in the order of the types. Bad or equal indexes return before any set is touched.
void zcDTD::SwopCrossRefTypes(int a, int b) {
  if (a < 0 || b < 0 || a >= (int)m_apRefTypes.size() || b >= (int)m_apRefTypes.size() || a == b) return;
  // Labels follow the reference-type order.
  for (zcRefLabelSet* s : m_apRefLabelSets) s->SwopIndexes(a, b);
  std::swap(m_apRefTypes[a], m_apRefTypes[b]);
}

void zcDTD::AddRefLabelSet(zcRefLabelSet* set) {
  if (set) m_apRefLabelSets.push_back(set);
}

// No event is triggered here, nor when a set is added.
void zcDTD::DeleteRefLabelSet(int i) {
  if (i < 0 || i >= (int)m_apRefLabelSets.size()) return;
  delete m_apRefLabelSets[i];
  m_apRefLabelSets.erase(m_apRefLabelSets.begin() + i);
}

std::wstring zExpandEntities(const zcDTD* dtd, std::wstring_view text) {
  // Without a definition or an ampersand there is nothing to replace, and the text is copied as it
  // is.
  if (!dtd || text.find(L'&') == std::wstring_view::npos) return std::wstring(text);
  std::wstring out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'&') {
      size_t semi = text.find(L';', i + 1);
      // The distance includes the ampersand, so 64 allows a name of 63 characters. The limit also
      // keeps a lone "&" from pairing with a semicolon far away.
      if (semi != std::wstring_view::npos && semi - i <= 64) {
        std::wstring name(text.substr(i + 1, semi - i - 1));
        if (const zcEntity* ent = dtd->GetEntityByName(name.c_str())) {
          out += ent->GetValue();
          // Moves to the semicolon, and the loop's increment then steps past it. For "&ab;" at the
          // start, semi is 3, the name is the two characters from 1, and reading resumes at 4.
          i = semi;
          continue;
        }
      }
    }
    // On a failed lookup only the ampersand is copied, not the whole stretch to the semicolon. In
    // "&a&b;" the name "a&b" is tried first; if it is unknown, "&a" is copied and "&b;" still gets
    // its own turn.
    out += text[i];
  }
  return out;
}
