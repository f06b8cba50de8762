/*
 * Compares nodes with the element definitions they refer to and lists the differences. Each check
 * sees one node per call, and zcFilterDTDValidate::Pass runs the chosen ones over the entry with
 * ForAllNodes, giving each a list of its own and turning the results into highlights. Parse errors
 * need no comparison, as they are already error nodes in the tree. The results hold plain pointers
 * to nodes and definitions, so they are of use only while those exist.
 */
#include "quendle/filter/dtdvalidate.h"

#include <string>

#include "quendle/model/dtd.h"
#include "quendle/model/highlight.h"
#include "quendle/model/node.h"
#include "quendle/model/nodechecks.h"
#include "quendle/text/guid.h"
#include "quendle/text/strings.h"

namespace {

bool IsTextClass(int cls) { return cls == NODE_TEXTNODE || cls == NODE_CDATA; }

// Callers must have checked IsTextClass first, because the cast is not verified. Empty text counts
// as blank.
bool IsBlankText(zcNode* node) {
  std::wstring text = static_cast<zcText*>(node)->GetText();
  for (wchar_t c : text)
    if (!zIsWhitespace(c)) return false;
  return true;
}

// Nodes whose children the definition does not describe.
bool ChildrenUnchecked(zcNode* node) {
  return !node->GetElement() || node->IsKindOfClass(NODE_REFERENCES);
}

}  // namespace

// Works in two passes. The first goes through the children and finds those not permitted; the
// second goes through the permitted relations and checks their counts, which is the only way to
// notice a child that is absent.
bool zDTDValidate_BrokenConstraint(zcNode* node, void* ctx) {
  auto* out = static_cast<std::vector<SConstraintViolation>*>(ctx);
  if (!node || !out || ChildrenUnchecked(node)) return true;
  zcElement* parent = node->GetElement();
  for (zcNode* child : node->GetChildren()) {
    int cls = child->GetClassType();
    if (IsTextClass(cls)) {
      // Blank text is accepted under any parent, so spacing between child elements is not
      // reported.
      if (!parent->AllowsPCDATA() && !IsBlankText(child))
        out->push_back({child, parent, nullptr, cls, DTD_CHILD_NOTALLOWED});
      continue;
    }
    zcElement* elem = child->GetElement();
    if (!elem) continue;
    if (parent->GetChildIndexByID(elem->GetID()) < 0)
      out->push_back({child, parent, elem, cls, DTD_CHILD_NOTALLOWED});
  }
  for (unsigned i = 0; i < parent->GetNumChildren(); ++i) {
    zcChildRelation rel = parent->GetChild(i);
    if (!rel.pElement || rel.eConstraint == CHILD_ZEROORMORE) continue;
    int n = node->GetNumChildrenOfElementType(rel.pElement->GetID());
    // With two children of a type, "one" and "zero or one" are broken and "one or more" holds;
    // with none, "one" and "one or more" are broken. Each broken relation is reported once at the
    // parent, however many children are surplus.
    bool broken = (rel.eConstraint == CHILD_ONE && n != 1) || (rel.eConstraint == CHILD_ONEORMORE && n == 0) ||
                  (rel.eConstraint == CHILD_ZEROORONE && n > 1);
    if (broken) out->push_back({node, parent, rel.pElement, rel.pElement->GetClass(), (int)rel.eConstraint});
  }
  return true;
}

// Compares neighbours only, so a fault is reported where the order drops. With the permitted order
// a, b, c and the children c, a, b, only c is reported: a follows it but belongs earlier, while a
// before b is fine.
zcNode* zDTDOrderBreakingSibling(zcNode* node, const zfnChildRank& rank) {
  if (!node || !node->GetElement()) return nullptr;
  zcNode* parent = node->GetParent();
  if (!parent || ChildrenUnchecked(parent)) return nullptr;
  // Text and other siblings without an element type are stepped over, so they do not hide a wrong
  // order.
  zcNode* next = node->GetNext();
  while (next && !next->GetElement()) next = next->GetNext();
  if (!next) return nullptr;
  const zcElement* parentElem = parent->GetElement();
  const auto place = [&](unsigned type) {
    return rank ? rank(parentElem, type) : parentElem->GetChildIndexByID(type);
  };
  const int mine = place(node->GetElementTypeID());
  const int theirs = place(next->GetElementTypeID());
  // Equal places are allowed, since a type may repeat. An unlisted type has place -1 and is not
  // compared; zDTDValidate_BrokenConstraint reports it instead.
  return mine >= 0 && theirs >= 0 && theirs < mine ? next : nullptr;
}

bool zDTDValidate_BrokenOrder(zcNode* node, void* ctx) {
  auto* out = static_cast<std::vector<SOrderViolation>*>(ctx);
  if (!out) return true;
  // A non-null result implies that node, its parent and the elements of all three exist, so the
  // chained calls below need no checks.
  if (zcNode* next = zDTDOrderBreakingSibling(node))
    out->push_back({node->GetParent()->GetElement(), node->GetElement(), next->GetElement(), node});
  return true;
}

bool zDTDValidate_MissingRequired(zcNode* node, void* ctx) {
  auto* out = static_cast<std::vector<SRequiredAttribute>*>(ctx);
  if (!node || !out || !node->GetElement()) return true;
  for (unsigned i = 0; i < node->GetNumAttributes(); ++i) {
    zcAttribute* attr = node->GetAttributeDescriptor((int)i);
    if (attr && attr->GetDefaultType() == ATTRDEF_REQUIRED && !node->AttributeHasValue(attr))
      out->push_back({node, node->GetElement(), attr});
  }
  return true;
}

// A zero is replaced by all four bits, 1 + 2 + 4 + 8 = 15, so the other methods can test m_nChecks
// directly.
zcFilterDTDValidate::zcFilterDTDValidate(int checks, unsigned parseErrorType)
    : m_nChecks(checks ? checks : DTDVALIDATE_CHILDREN | DTDVALIDATE_ORDER | DTDVALIDATE_REQUIRED | DTDVALIDATE_PARSEERRORS),
      m_nParseErrorType(parseErrorType) {}

const zGUID& zcFilterDTDValidate::GetGUID() const {
  static const zGUID g = zStringToGUID(L"{5A7C1E20-3B44-4C55-8D66-7E8F90A1B21D}");
  return g;
}

bool zcFilterDTDValidate::Pass(zcNode* entry, std::vector<zsHighlight>* highlights) {
  if (!entry) return false;
  // Gathered locally because the result depends on it even when the caller wants no highlights.
  // Entries are grouped by check, not in document order, and a node with several faults appears
  // several times.
  std::vector<zsHighlight> found;
  if (m_nChecks & DTDVALIDATE_CHILDREN) {
    std::vector<SConstraintViolation> v;
    entry->ForAllNodes(zDTDValidate_BrokenConstraint, &v);
    for (auto& x : v) found.emplace_back(x.pNode, nullptr);
  }
  if (m_nChecks & DTDVALIDATE_ORDER) {
    std::vector<SOrderViolation> v;
    entry->ForAllNodes(zDTDValidate_BrokenOrder, &v);
    for (auto& x : v) found.emplace_back(x.pNode, nullptr);
  }
  if (m_nChecks & DTDVALIDATE_REQUIRED) {
    std::vector<SRequiredAttribute> v;
    entry->ForAllNodes(zDTDValidate_MissingRequired, &v);
    for (auto& x : v) found.emplace_back(x.pNode, x.pAttribute);
  }
  if (m_nChecks & DTDVALIDATE_PARSEERRORS) {
    std::vector<zcNode*> errors;
    entry->FindDescendantsOfClassType(NODE_ERROR, errors);
    for (zcNode* e : errors)
      if (!m_nParseErrorType || static_cast<zcErrorNode*>(e)->GetErrorType() == m_nParseErrorType)
        found.emplace_back(e, nullptr);
  }
  if (highlights) highlights->insert(highlights->end(), found.begin(), found.end());
  return !found.empty();
}

std::wstring zcFilterDTDValidate::GetFilterString() {
  std::wstring s = L"Structure errors";
  if (m_nChecks != (DTDVALIDATE_CHILDREN | DTDVALIDATE_ORDER | DTDVALIDATE_REQUIRED | DTDVALIDATE_PARSEERRORS)) {
    s += L" (";
    // Stays empty until the first part is written, so checks 2 + 4 give "Structure errors (order,
    // missing required attributes)".
    const wchar_t* sep = L"";
    if (m_nChecks & DTDVALIDATE_CHILDREN) { s += sep; s += L"child relations"; sep = L", "; }
    if (m_nChecks & DTDVALIDATE_ORDER) { s += sep; s += L"order"; sep = L", "; }
    if (m_nChecks & DTDVALIDATE_REQUIRED) { s += sep; s += L"missing required attributes"; sep = L", "; }
    if (m_nChecks & DTDVALIDATE_PARSEERRORS) {
      s += sep;
      s += m_nParseErrorType ? L"parse errors: " + zGetErrorText(m_nParseErrorType) : L"parse errors";
    }
    s += L")";
  }
  return s;
}

void zcFilterDTDValidate::GenerateHTMLTree(std::wstring& html, int depth, int& counter) {
  zAddFilterHTMLTreeLine(html, depth, counter, GetFilterString());
}
