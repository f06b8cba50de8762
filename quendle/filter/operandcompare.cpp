/*
 * Decides whether a configured comparison holds in one entry. FindMatches gathers first and second
 * values from attributes, texts and query paths and tries the pairs with zCompareValues until one
 * holds; the two empty tests look at the first values only. CompileConfig must have succeeded
 * before, and has to be called again after a change to the public fields, because the compiled
 * flag does not follow them.
 */
#include "quendle/filter/operandcompare.h"

#include <cmath>
#include <cwchar>
#include <cwctype>

#include "quendle/model/dtd.h"
#include "quendle/model/node.h"
#include "quendle/model/nodechecks.h"
#include "quendle/model/query.h"

// The size comes from the enum, so an operator added there without a text here would leave a null
// pointer at the end of the array.
const wchar_t* const zCompareOperatorNames[zCOMPARE_COUNT] = {
    L"= (equals)",
    L"!= (not equal to)",
    L"< (less than)",
    L"<= (less than or equal to)",
    L"> (greater than)",
    L">= (greater than or equal to)",
    L"contains",
    L"not-contains",
    L"is-contained-in",
    L"is-not-contained-in",
    L"is-empty",
    L"is-not-empty",
};

namespace {

// A control character separates list items, so that a comma inside an item does not split it.
const wchar_t kItemSep[] = L"\x1f";

bool AsNumber(const std::wstring& text, double& value) {
  size_t begin = 0, end = text.size();
  while (begin < end && std::iswspace(text[begin])) ++begin;
  while (end > begin && std::iswspace(text[end - 1])) --end;
  // A blank text is no number, so it is not taken for 0.
  if (begin == end) return false;
  const std::wstring trimmed = text.substr(begin, end - begin);
  wchar_t* stop = nullptr;
  value = std::wcstod(trimmed.c_str(), &stop);
  // The whole trimmed text must have been read: " 12 " is a number, "12a" is not. NaN has to be
  // refused, because it is neither less nor greater and would come out as equal.
  return stop && *stop == 0 && std::isfinite(value);
}

// Asks whether the node's element owns the attribute, not whether a value is set; that is how the
// empty test gets to see nodes without a value.
bool Carries(const zcNode* node, const zcAttribute* attr) {
  return node && attr && node->GetElement() && node->GetElement() == attr->GetOwnerElement();
}

// The attribute's value on the node as items (a list value gives each item).
std::vector<std::wstring> Items(const zcNode* node, const zcAttribute* attr) {
  std::vector<std::wstring> items;
  const std::wstring all = node->GetAttributeDisplayAsString(attr, kItemSep);
  if (!attr->IsListType()) {
    items.push_back(all);
    return items;
  }
  // Empty items are kept, and a text without a separator gives one item, so the list has at least
  // one element even for an empty value.
  size_t from = 0;
  for (;;) {
    const size_t at = all.find(kItemSep[0], from);
    items.push_back(all.substr(from, at == std::wstring::npos ? std::wstring::npos : at - from));
    if (at == std::wstring::npos) break;
    from = at + 1;
  }
  return items;
}

void CollectNodes(zcNode* node, const zcAttribute* attr, std::vector<zcNode*>& out) {
  if (Carries(node, attr)) out.push_back(node);
  for (zcNode* child : node->GetChildren()) CollectNodes(child, attr, out);
}

bool AnyNonEmpty(const std::vector<std::wstring>& values) {
  for (const std::wstring& v : values)
    if (!v.empty()) return true;
  return false;
}

}  // namespace

bool zcOperandCompare::CompileConfig() {
  m_bCompiled = (pAttr1 || !sQuery1.empty()) && nOperator >= 0 && nOperator < zCOMPARE_COUNT;
  return m_bCompiled;
}

bool zCompareValues(int op, const std::wstring& a, const std::wstring& b,
                    const std::function<int(const std::wstring&, const std::wstring&)>& collate) {
  // Containment is decided on the texts as they are, without the collation. An empty b is found at
  // position 0 and so counts as contained in a.
  switch (op) {
  case zCOMPARE_CONTAINS: return a.find(b) != std::wstring::npos;
  case zCOMPARE_NOT_CONTAINS: return a.find(b) == std::wstring::npos;
  case zCOMPARE_CONTAINED_IN: return b.find(a) != std::wstring::npos;
  case zCOMPARE_NOT_CONTAINED_IN: return b.find(a) == std::wstring::npos;
  default: break;
  }
  int order = 0;
  double x = 0, y = 0;
  // Numbers are tried first: "10" against "9" gives 1, where code-point order would give -1. If
  // one side is no number, both are compared as texts.
  if (AsNumber(a, x) && AsNumber(b, y))
    order = x < y ? -1 : (x > y ? 1 : 0);
  else if (collate)
    order = collate(a, b);
  else
    order = a.compare(b);
  switch (op) {
  case zCOMPARE_EQUAL: return order == 0;
  case zCOMPARE_NOT_EQUAL: return order != 0;
  case zCOMPARE_LESS: return order < 0;
  case zCOMPARE_LESS_EQUAL: return order <= 0;
  case zCOMPARE_GREATER: return order > 0;
  case zCOMPARE_GREATER_EQUAL: return order >= 0;
  default: return false;
  }
}

bool zcOperandCompareQuery::FindMatches(zcNode* entry, std::vector<zsSearchResult>& results) const {
  const zcOperandCompare& c = m_Config;
  if (!entry || !c.IsCompiled()) return false;
  const int op = c.nOperator;
  const bool emptyTest = op == zCOMPARE_EMPTY || op == zCOMPARE_NOT_EMPTY;
  // The second values that do not depend on the node: the given text and the query's results.
  std::vector<std::wstring> fixed;
  if (!emptyTest) {
    if (!c.sQuery2.empty())
      for (const std::wstring& v : zQueryAll(entry, c.sQuery2)) fixed.push_back(v);
    // An empty given text is dropped when an attribute or a query supplies second values. With
    // neither, the empty text is itself the value to compare with.
    if (!c.sText2.empty() || (!c.pAttr2 && c.sQuery2.empty())) fixed.push_back(c.sText2);
  }
  std::vector<zcNode*> seconds;
  if (c.pAttr2 && !emptyTest) CollectNodes(entry, c.pAttr2, seconds);
  auto holds = [&](const std::vector<std::wstring>& firsts, zcNode* node) {
    std::vector<std::wstring> others = fixed;
    if (c.pAttr2 && !emptyTest) {
      if (Carries(node, c.pAttr2)) {
        for (const std::wstring& v : Items(node, c.pAttr2)) others.push_back(v);
      } else {
        for (zcNode* n : seconds)
          for (const std::wstring& v : Items(n, c.pAttr2)) others.push_back(v);
      }
    }
    // One pair is enough for the negative operators too: the items x and y against x hold "not
    // equal" because of y.
    for (const std::wstring& a : firsts)
      for (const std::wstring& b : others)
        if (zCompareValues(op, a, b, c.collate)) return true;
    return false;
  };
  // The list may already contain results from earlier calls, so success is measured by its growth.
  const size_t before = results.size();
  if (c.pAttr1) {
    std::vector<zcNode*> nodes;
    CollectNodes(entry, c.pAttr1, nodes);
    for (zcNode* node : nodes) {
      bool ok;
      if (emptyTest)
        ok = zAttributeHasValue(node, c.pAttr1, false) == (op == zCOMPARE_NOT_EMPTY);
      else
        ok = holds(Items(node, c.pAttr1), node);
      if (!ok) continue;
      zsSearchResult r;
      r.node = node;
      r.attr = c.pAttr1;
      r.pos = 0;
      r.len = static_cast<int>(node->GetAttributeDisplayAsString(c.pAttr1).size());
      results.push_back(r);
    }
  } else {
    const std::vector<std::wstring> firsts = zQueryAll(entry, c.sQuery1);
    bool ok;
    if (emptyTest)
      ok = AnyNonEmpty(firsts) == (op == zCOMPARE_NOT_EMPTY);
    else
      ok = holds(firsts, nullptr);
    if (ok) results.push_back(zsSearchResult());
  }
  return results.size() > before;
}
