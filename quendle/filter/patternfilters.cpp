/*
 * Tests one node at a time for a pattern among its children, attributes or siblings. The set-based
 * filters reduce what the node holds to a set of pointers and compare that, so order and
 * repetition do not count, while the list filter compares position by position. The adjacent and
 * repeated-content filters look sideways at the node's siblings instead. Elements and attributes
 * are compared by pointer, not by name.
 */
#include "quendle/filter/patternfilters.h"

#include "quendle/model/dtd.h"
#include "quendle/model/node.h"

namespace {
zGUID G(const wchar_t* s) { return zStringToGUID(s); }
std::wstring ElemName(const zcElement* e) { return e ? e->GetName() : L"#text"; }

// The set is ordered by pointer, so the names come out in no meaningful order.
std::wstring Names(const std::set<zcElement*>& set) {
  std::wstring s;
  for (zcElement* e : set) s += (s.empty() ? L"" : L", ") + ElemName(e);
  return s;
}

// Children without an element are dropped and repeats collapse: a, text, b, a gives {a, b}.
std::set<zcElement*> ChildTypes(const zcNode* node) {
  std::set<zcElement*> out;
  for (zcNode* c : node->GetChildren())
    if (c->GetElement()) out.insert(c->GetElement());
  return out;
}
}  // namespace

const zGUID& zcFilterChildPatternMulti::GetGUID() const {
  static const zGUID g = G(L"{5A7C1E20-3B44-4C55-8D66-7E8F90A1B212}");
  return g;
}
bool zcFilterChildPatternMulti::NodeMatch(zcNode* node) {
  // The count is compared before the loop, which keeps GetChild in range and rejects a node with
  // surplus children.
  if (!m_pParent || node->GetElement() != m_pParent || node->GetNumChildren() != (int)m_apChildren.size()) return false;
  for (size_t i = 0; i < m_apChildren.size(); ++i)
    if (node->GetChild((int)i)->GetElement() != m_apChildren[i]) return false;
  return true;
}
std::wstring zcFilterChildPatternMulti::GetFilterString() {
  std::wstring s = ElemName(m_pParent) + L": ";
  for (size_t i = 0; i < m_apChildren.size(); ++i) s += (i ? L", " : L"") + ElemName(m_apChildren[i]);
  return s;
}

const zGUID& zcFilterChildPattern::GetGUID() const {
  static const zGUID g = G(L"{5A7C1E20-3B44-4C55-8D66-7E8F90A1B213}");
  return g;
}
bool zcFilterChildPattern::NodeMatch(zcNode* node) {
  if (!m_pParent || node->GetElement() != m_pParent) return false;
  // With m_Children {a, b}, a node holding a, b and c passes only when m_bSub is set. An empty set
  // passes every node of the parent element in sub mode, otherwise only those without element
  // children.
  std::set<zcElement*> have = ChildTypes(node);
  if (!m_bSub) return have == m_Children;
  for (zcElement* e : m_Children)
    if (!have.count(e)) return false;
  return true;
}
std::wstring zcFilterChildPattern::GetFilterString() {
  return ElemName(m_pParent) + (m_bSub ? L" has children " : L" has only children ") + Names(m_Children);
}

const zGUID& zcFilterAttrPattern::GetGUID() const {
  static const zGUID g = G(L"{5A7C1E20-3B44-4C55-8D66-7E8F90A1B214}");
  return g;
}
bool zcFilterAttrPattern::NodeMatch(zcNode* node) {
  if (!m_pElement || node->GetElement() != m_pElement) return false;
  std::set<zcAttribute*> have;
  for (unsigned i = 0; i < node->GetNumAttributes(); ++i) {
    zcAttribute* a = node->GetAttributeDescriptor((int)i);
    // An attribute without a value is left out, so an empty m_Attributes finds nodes on which no
    // attribute has a value.
    if (a && node->AttributeHasValue(a)) have.insert(a);
  }
  return have == m_Attributes;
}
std::wstring zcFilterAttrPattern::GetFilterString() {
  std::wstring s = ElemName(m_pElement) + L" with attributes ";
  bool first = true;
  for (zcAttribute* a : m_Attributes) {
    s += (first ? L"" : L", ") + std::wstring(a ? a->GetName() : L"?");
    first = false;
  }
  return s;
}

const zGUID& zcFilterSiblingPattern::GetGUID() const {
  static const zGUID g = G(L"{5A7C1E20-3B44-4C55-8D66-7E8F90A1B215}");
  return g;
}
bool zcFilterSiblingPattern::NodeMatch(zcNode* node) {
  // An empty set is refused because it would equal the child types of every node without element
  // children, text nodes included.
  return !m_SiblingElements.empty() && ChildTypes(node) == m_SiblingElements;
}
std::wstring zcFilterSiblingPattern::GetFilterString() { return L"Siblings: " + Names(m_SiblingElements); }

const zGUID& zcFilterSiblingPatternAdjacent::GetGUID() const {
  static const zGUID g = G(L"{5A7C1E20-3B44-4C55-8D66-7E8F90A1B216}");
  return g;
}
bool zcFilterSiblingPatternAdjacent::NodeMatch(zcNode* node) {
  if (!node->GetParent() || !m_AdjacentPattern.first.Matches(node)) return false;
  zcNode* next = node->GetNext();
  // The last sibling has no next node and therefore does not match.
  return next && m_AdjacentPattern.second.Matches(next);
}
std::wstring zcFilterSiblingPatternAdjacent::GetFilterString() {
  const auto& a = m_AdjacentPattern.first;
  const auto& b = m_AdjacentPattern.second;
  return zNodeTypeDescriptorAsString(a.GetClass(), a.GetElement()) + L" then " +
         zNodeTypeDescriptorAsString(b.GetClass(), b.GetElement());
}

const zGUID& zcFilterDoubles::GetGUID() const {
  static const zGUID g = G(L"{5A7C1E20-3B44-4C55-8D66-7E8F90A1B217}");
  return g;
}
bool zcFilterDoubles::NodeMatch(zcNode* node) {
  zcNode* parent = node->GetParent();
  if (!parent || node->IsKindOfClass(NODE_ENTRY)) return false;
  std::wstring mine;
  for (zcNode* s : parent->GetChildren()) {
    // Reaching the node itself ends the scan, so only earlier siblings count: of three equal
    // siblings the second and third match, the first does not.
    if (s == node) return false;
    if (s->GetClassType() != node->GetClassType() || s->GetElement() != node->GetElement()) continue;
    // Serialising a subtree is costly, so the node's own XML is made only once a sibling of the
    // same class and element turns up, then kept for the later comparisons.
    if (mine.empty()) mine = node->GenerateXML(true, false, true);
    if (s->GenerateXML(true, false, true) == mine) return true;
  }
  return false;
}
