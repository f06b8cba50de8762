/*
 * Tests nodes by element type, attribute values, list items, position, depth, ID and markup in
 * text. Most classes answer for one node in NodeMatch; those that judge an entry as a whole, by an
 * absent element, membership in an ID set or homographs, do so in Pass. Elements, attributes and
 * lists are compared by pointer, so a filter works only with nodes that use the same definition
 * objects. The helpers below are shared, so a change to one reaches several filters.
 */
#include "quendle/filter/elementfilters.h"

#include "quendle/model/highlight.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/dtd.h"
#include "quendle/model/node.h"
#include "quendle/text/strings.h"

namespace {
zGUID G(const wchar_t* s) { return zStringToGUID(s); }

// The "?" lets a filter without an element still describe itself.
std::wstring ElemName(const zcElement* e) { return e ? e->GetName() : L"?"; }
std::wstring AttrName(const zcAttribute* a) { return a ? a->GetName() : L"?"; }

// A null elem matches nothing. Without that test it would equal the null element of nodes that
// have no element type.
bool OfElement(const zcNode* node, const zcElement* elem) {
  return node && elem && node->GetElement() == elem;
}

// The list item IDs an attribute value holds (a single list value gives at most one).
std::vector<int> ItemsOf(zcNode* node, zcAttribute* attr) {
  // A non-list attribute and one without a value both give an empty result, so callers can loop
  // over or count the items without checks of their own.
  if (!attr || !attr->IsListType() || !node->AttributeHasValue(attr)) return {};
  if (attr->IsMultiList()) return node->GetAttributeListN(attr);
  return {(int)node->GetAttributeListID(attr)};
}

// Codes -2, -1, 1 and 2 mean <, <=, >= and >; any other value, 0 included, means equal. Compare(3,
// 2, 1) is true because 3 >= 2. ComparisonText must keep the same mapping, or the shown text would
// differ from the test.
bool Compare(int have, int want, int comparison) {
  switch (comparison) {
    case -2: return have < want;
    case -1: return have <= want;
    case 1: return have >= want;
    case 2: return have > want;
    default: return have == want;
  }
}

const wchar_t* ComparisonText(int comparison) {
  switch (comparison) {
    case -2: return L"<";
    case -1: return L"<=";
    case 1: return L">=";
    case 2: return L">";
    default: return L"=";
  }
}

// The entry a node belongs to: the nearest ancestor (or itself) of entry class.
zcNode* EntryOf(zcNode* node) {
  // Returns null when the node does not lie within an entry.
  for (zcNode* n = node; n; n = n->GetParent())
    if (n->IsKindOfClass(NODE_ENTRY)) return n;
  return nullptr;
}
}  // namespace

const zGUID& zcFilterText::GetGUID() const {
  static const zGUID g = G(L"{5A7C1E20-3B44-4C55-8D66-7E8F90A1B201}");
  return g;
}
bool zcFilterText::NodeMatch(zcNode* node) {
  // The class tests come first because the cast to zcText depends on them.
  return (node->IsClass(NODE_TEXTNODE) || node->IsClass(NODE_CDATA)) && !static_cast<zcText*>(node)->IsEmptyText();
}

const zGUID& zcFilterElement::GetGUID() const {
  static const zGUID g = G(L"{6892120E-10E7-4B24-A5D6-DB5E8E0EE661}");
  return g;
}
bool zcFilterElement::NodeMatch(zcNode* node) { return OfElement(node, m_pElement); }
std::wstring zcFilterElement::GetFilterString() { return L"Element: " + ElemName(m_pElement); }

const zGUID& zcFilterNotElement::GetGUID() const {
  static const zGUID g = G(L"{5A7C1E20-3B44-4C55-8D66-7E8F90A1B202}");
  return g;
}
// Asks the positive filter about the entire entry and reverses the answer. A reversed node test
// would not do: it would match as soon as the entry held a node of another type. There is nothing
// to highlight, as the element is absent.
bool zcFilterNotElement::Pass(zcNode* entry, std::vector<zsHighlight>*) {
  // Without an element the filter passes nothing; reversing the answer of an element filter that
  // matches nothing would pass each entry.
  if (!entry || !m_pElement) return false;
  zcFilterElement has(m_pElement);
  return !has.Pass(entry, nullptr);
}
std::wstring zcFilterNotElement::GetFilterString() { return L"No element: " + ElemName(m_pElement); }
void zcFilterNotElement::GenerateHTMLTree(std::wstring& html, int depth, int& counter) {
  zAddFilterHTMLTreeLine(html, depth, counter, GetFilterString());
}

const zGUID& zcFilterAttribute::GetGUID() const {
  static const zGUID g = G(L"{12146484-FE89-4000-A46B-7DBC5F9DE69A}");
  return g;
}
bool zcFilterAttribute::NodeMatch(zcNode* node) {
  // Applies to the empty test too: "is empty" finds nodes of this element whose attribute is
  // empty, not nodes of other elements.
  if (!OfElement(node, m_pElement) || !m_pAttribute) return false;
  bool has = node->AttributeHasValue(m_pAttribute);
  // A stored number 0 counts as no value, so such a node matches the empty test.
  if (has && m_pAttribute->GetType() == ATTR_NDATA) has = node->GetAttributeI(m_pAttribute) != 0;
  return m_bEmptyTest ? !has : has;
}
std::wstring zcFilterAttribute::GetFilterString() {
  return ElemName(m_pElement) + L"/@" + AttrName(m_pAttribute) + (m_bEmptyTest ? L" is empty" : L" has a value");
}

const zGUID& zcFilterHasParent::GetGUID() const {
  static const zGUID g = G(L"{5A7C1E20-3B44-4C55-8D66-7E8F90A1B203}");
  return g;
}
// A node without a parent is handled by OfElement, which accepts null.
bool zcFilterHasParent::NodeMatch(zcNode* node) { return OfElement(node->GetParent(), m_pElement); }
std::wstring zcFilterHasParent::GetFilterString() { return L"Parent: " + ElemName(m_pElement); }

const zGUID& zcFilterFirstChild::GetGUID() const {
  static const zGUID g = G(L"{5A7C1E20-3B44-4C55-8D66-7E8F90A1B204}");
  return g;
}
bool zcFilterFirstChild::NodeMatch(zcNode* node) {
  zcNode* p = node->GetParent();
  // Position counts all child nodes, text included: an element that follows leading text is not a
  // first child. Entries are left out even when they have a parent.
  return node->IsElementNode() && p && !node->IsKindOfClass(NODE_ENTRY) && p->GetChild(0) == node;
}

const zGUID& zcFilterLastChild::GetGUID() const {
  static const zGUID g = G(L"{5A7C1E20-3B44-4C55-8D66-7E8F90A1B205}");
  return g;
}
bool zcFilterLastChild::NodeMatch(zcNode* node) {
  zcNode* p = node->GetParent();
  // The index is at least 0 here, because p has this node as a child.
  return node->IsElementNode() && p && !node->IsKindOfClass(NODE_ENTRY) &&
         p->GetChild(p->GetNumChildren() - 1) == node;
}

const zGUID& zcFilterElementChild::GetGUID() const {
  static const zGUID g = G(L"{5A7C1E20-3B44-4C55-8D66-7E8F90A1B206}");
  return g;
}
// Without m_pParent, any node with an element type is considered except those zIsSpecialElement
// rejects.
bool zcFilterElementChild::NodeMatch(zcNode* node) {
  if (m_pParent ? !OfElement(node, m_pParent)
                : !node || !node->GetElement() || zIsSpecialElement(node->GetElement()->GetID()))
    return false;
  int n = 0;
  if (!m_pChild && m_nClass == zFILTER_ANY_CHILD)
    n = (int)node->GetNumChildren();
  else
    for (zcNode* c : node->GetChildren()) {
      // A given child element takes precedence over m_nClass, which is used only when m_pChild is
      // null.
      if (m_pChild ? c->GetElement() == m_pChild : c->GetClassType() == m_nClass) ++n;
    }
  // A negative m_nCount asks only for at least one such child and ignores the comparison.
  // Otherwise, with m_nCount 2 and comparison 1, three children match as 3 >= 2; m_nCount 0 with
  // comparison 0 finds nodes that have no such child.
  return m_nCount < 0 ? n > 0 : Compare(n, m_nCount, m_nComparison);
}
std::wstring zcFilterElementChild::GetFilterString() {
  std::wstring child = m_pChild ? ElemName(m_pChild)
                       : m_nClass == zFILTER_ANY_CHILD ? L"(any)"
                       : (m_nClass == NODE_TEXTNODE ? L"#text" : L"class " + zIntToString(m_nClass));
  std::wstring s = (m_pParent ? ElemName(m_pParent) : std::wstring(L"Any element")) + L" has child " + child;
  // The count is shown only when NodeMatch uses it, for example "Any element has child #text > 1".
  if (m_nCount >= 0) s += std::wstring(L" ") + ComparisonText(m_nComparison) + L" " + zIntToString(m_nCount);
  return s;
}

const zGUID& zcFilterList::GetGUID() const {
  static const zGUID g = G(L"{E1D5D5F6-B3AC-428E-BCB2-46263C2C0650}");
  return g;
}
// Searches by list, so any attribute of the node that draws on m_pList can match, whatever the
// element. A negative m_nItemID accepts any item, but the attribute must hold at least one.
bool zcFilterList::NodeMatch(zcNode* node) {
  if (!m_pList) return false;
  for (unsigned i = 0; i < node->GetNumAttributes(); ++i) {
    zcAttribute* a = node->GetAttributeDescriptor((int)i);
    if (!a || a->GetList() != m_pList) continue;
    for (int id : ItemsOf(node, a))
      if (m_nItemID < 0 || id == m_nItemID) return true;
  }
  return false;
}
std::wstring zcFilterList::GetFilterString() {
  std::wstring s = L"List: " + std::wstring(m_pList ? m_pList->GetName() : L"?");
  if (m_nItemID >= 0 && m_pList) {
    const wchar_t* t = m_pList->GetTextFromID(m_nItemID);
    s += L" = " + std::wstring(t ? t : L"?");
  }
  return s;
}

const zGUID& zcFilterAttrListItem::GetGUID() const {
  static const zGUID g = G(L"{5A7C1E20-3B44-4C55-8D66-7E8F90A1B207}");
  return g;
}
// Narrower than zcFilterList: only the one attribute on the one element is read.
bool zcFilterAttrListItem::NodeMatch(zcNode* node) {
  if (!OfElement(node, m_pElement)) return false;
  for (int id : ItemsOf(node, m_pAttribute))
    if (id == m_nItemID) return true;
  return false;
}
std::wstring zcFilterAttrListItem::GetFilterString() {
  zcAttrList* l = m_pAttribute ? m_pAttribute->GetList() : nullptr;
  const wchar_t* t = l ? l->GetTextFromID(m_nItemID) : nullptr;
  return ElemName(m_pElement) + L"/@" + AttrName(m_pAttribute) + L" = " + (t ? t : L"?");
}

const zGUID& zcFilterNItemsCount::GetGUID() const {
  static const zGUID g = G(L"{5A7C1E20-3B44-4C55-8D66-7E8F90A1B208}");
  return g;
}
bool zcFilterNItemsCount::NodeMatch(zcNode* node) {
  if (!OfElement(node, m_pElement) || !m_pAttribute) return false;
  // With a list given, an attribute that uses another list or none never matches, not even for a
  // count of 0.
  if (m_pList && m_pAttribute->GetList() != m_pList) return false;
  // A count of 0 finds nodes where ItemsOf gives nothing, such as those without a value. A
  // single-list attribute holds at most one item, so counts above 1 need a multi-list.
  return (int)ItemsOf(node, m_pAttribute).size() == m_nCount;
}
std::wstring zcFilterNItemsCount::GetFilterString() {
  return ElemName(m_pElement) + L"/@" + AttrName(m_pAttribute) + L": " + zIntToString(m_nCount) + L" items";
}

const zGUID& zcFilterNodeDepth::GetGUID() const {
  static const zGUID g = G(L"{5A7C1E20-3B44-4C55-8D66-7E8F90A1B209}");
  return g;
}
bool zcFilterNodeDepth::NodeMatch(zcNode* node) {
  zcNode* entry = EntryOf(node);
  if (!entry) return false;
  int d = 0;
  // The entry itself has depth 0, its children 1 and their children 2. The filter accepts the
  // given depth and all deeper levels.
  for (zcNode* n = node; n && n != entry; n = n->GetParent()) ++d;
  return d >= m_nDepth;
}
std::wstring zcFilterNodeDepth::GetFilterString() { return L"Depth >= " + zIntToString(m_nDepth); }

const zGUID& zcFilterNodeNestedDepth::GetGUID() const {
  static const zGUID g = G(L"{5A7C1E20-3B44-4C55-8D66-7E8F90A1B20A}");
  return g;
}
bool zcFilterNodeNestedDepth::NodeMatch(zcNode* node) {
  zcElement* e = node->GetElement();
  if (!e) return false;
  int d = 0;
  // Counts ancestors of the same element at any distance, up to the root. In s > x > s > s the
  // innermost s has nested depth 2, with x in between doing no harm. A depth of 0 matches any node
  // that has an element type.
  for (zcNode* n = node->GetParent(); n; n = n->GetParent())
    if (n->GetElement() == e) ++d;
  return d >= m_nDepth;
}
std::wstring zcFilterNodeNestedDepth::GetFilterString() { return L"Nested depth >= " + zIntToString(m_nDepth); }

const zGUID& zcFilterNodeID::GetGUID() const {
  static const zGUID g = G(L"{5A7C1E20-3B44-4C55-8D66-7E8F90A1B20B}");
  return g;
}
// An m_nID of idNULL matches nothing; otherwise it would find nodes whose own ID is idNULL.
bool zcFilterNodeID::NodeMatch(zcNode* node) { return m_nID != idNULL && node->GetID() == m_nID; }
std::wstring zcFilterNodeID::GetFilterString() { return L"Node ID " + zIntToString(m_nID); }

const zGUID& zcFilterEntrySetID::GetGUID() const {
  static const zGUID g = G(L"{5A7C1E20-3B44-4C55-8D66-7E8F90A1B20C}");
  return g;
}
bool zcFilterEntrySetID::Pass(zcNode* entry, std::vector<zsHighlight>*) {
  return entry && entry->GetID() != idNULL && m_IDs.count(entry->GetID()) != 0;
}
std::wstring zcFilterEntrySetID::GetFilterString() { return zIntToString((int64_t)m_IDs.size()) + L" entries"; }
void zcFilterEntrySetID::GenerateHTMLTree(std::wstring& html, int depth, int& counter) {
  zAddFilterHTMLTreeLine(html, depth, counter, GetFilterString());
}

namespace {
// Null entries and those with idNULL are dropped, so the number shown by GetFilterString can be
// smaller than the set passed in.
std::set<moID> IDsOf(const std::set<zcNode*>& entries) {
  std::set<moID> ids;
  for (zcNode* e : entries)
    if (e && e->GetID() != idNULL) ids.insert(e->GetID());
  return ids;
}
}  // namespace

// The entries are turned into IDs at construction; later tests compare IDs and do not use the
// pointers again.
zcFilterEntrySet::zcFilterEntrySet(const std::set<zcNode*>& entries) : zcFilterEntrySetID(IDsOf(entries)) {}
const zGUID& zcFilterEntrySet::GetGUID() const {
  static const zGUID g = G(L"{5A7C1E20-3B44-4C55-8D66-7E8F90A1B20D}");
  return g;
}

const zGUID& zcFilterHomographs::GetGUID() const {
  static const zGUID g = G(L"{5A7C1E20-3B44-4C55-8D66-7E8F90A1B20E}");
  return g;
}
bool zcFilterHomographs::Pass(zcNode* entry, std::vector<zsHighlight>*) {
  // Requires the exact entry class because of the cast to zcEntry below.
  if (!entry || !entry->IsClass(NODE_ENTRY)) return false;
  auto* e = static_cast<zcEntry*>(entry);
  zcLanguage* lang = e->GetLanguage();
  // A count of 1 does not pass, so at least two exact homonyms must be reported for the entry.
  return lang && lang->GetNumExactHomonyms(e) > 1;
}
void zcFilterHomographs::GenerateHTMLTree(std::wstring& html, int depth, int& counter) {
  zAddFilterHTMLTreeLine(html, depth, counter, GetFilterString());
}

namespace {
// Looks for "%" followed by one of the listed letters: "a%bc" has a tag. In "50%%b" the pair "%%"
// is consumed whole, so its second sign cannot join the b to form one. A "%" at the very end is
// ignored.
bool HasTag(const wchar_t* s) {
  if (!s) return false;
  for (; *s; ++s) {
    if (*s != L'%' || !s[1]) continue;
    if (zeStrstr(L"BIbiklrsu", std::wstring(1, s[1]).c_str())) return true;
    ++s;  // "%%", "%n" and unknown letters are passed over
  }
  return false;
}
}  // namespace

const zGUID& zcFilterMarkup::GetGUID() const {
  static const zGUID g = G(L"{5A7C1E20-3B44-4C55-8D66-7E8F90A1B20F}");
  return g;
}
bool zcFilterMarkup::NodeMatch(zcNode* node) {
  // A text node is judged by its text alone; for other nodes only the attributes of type
  // ATTR_CDATA are read. The pointer from c_str() goes no further than the HasTag call, so a
  // temporary string lives long enough.
  if (node->IsClass(NODE_TEXTNODE)) return HasTag(static_cast<zcText*>(node)->GetText().c_str());
  for (unsigned i = 0; i < node->GetNumAttributes(); ++i) {
    zcAttribute* a = node->GetAttributeDescriptor((int)i);
    if (a && a->GetType() == ATTR_CDATA && HasTag(node->GetAttributeDeprecatedAsString(a).c_str())) return true;
  }
  return false;
}
