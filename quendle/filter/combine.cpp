/*
 * Combines the answers of the operand filters in m_apFilters into one answer for an entry or a
 * node. The Or, And and Not filters work on whole entries through Pass, while
 * zcFilterNodeIntersection supplies only the node test NodeMatch. Text, tree output and the
 * loaded-entries question go through shared helpers that ask each operand in turn. Optimise
 * rewrites the operand tree in place, so pointers to nested filters may dangle afterwards.
 */
#include "quendle/filter/combine.h"

#include "quendle/model/highlight.h"
#include "quendle/model/node.h"

namespace {
// The outer brackets keep nesting readable: an OR of a and an AND of b and c gives "(a OR (b AND
// c))". An empty list gives "()".
std::wstring JoinOperands(const std::vector<zcFilter*>& ops, const wchar_t* sep) {
  std::wstring s = L"(";
  for (size_t i = 0; i < ops.size(); ++i) {
    if (i) s += sep;
    s += ops[i]->GetFilterString();
  }
  return s + L")";
}

bool AnyRequiresLoaded(const std::vector<zcFilter*>& ops) {
  for (zcFilter* f : ops)
    if (f->RequiresLoadedEntries()) return true;
  return false;
}

// Optimises every operand, then moves the operands of nested filters of the same kind up.
template <class T>
void Flatten(T& self) {
  std::vector<zcFilter*> flat;
  for (zcFilter* f : self.m_apFilters) {
    // Runs first so that a nested filter is already flat when its operands move up, which makes
    // lifting one level enough: a OR (b OR (c OR d)) ends as a, b, c, d in that order.
    f->Optimise();
    if (T* same = dynamic_cast<T*>(f)) {
      flat.insert(flat.end(), same->m_apFilters.begin(), same->m_apFilters.end());
      // A filter owns its operands, so the list is emptied before the delete; the operands now
      // belong to flat.
      same->m_apFilters.clear();
      delete same;
    } else {
      flat.push_back(f);
    }
  }
  self.m_apFilters.swap(flat);
}

// The value returned for this box is handed to the operands as their depth, and counter goes by
// reference so that the whole tree shares one count.
void TreeWithOperands(std::wstring& html, int depth, int& counter, const std::wstring& label,
                      const std::vector<zcFilter*>& ops) {
  // The operands' boxes hang below this one.
  const int id = zAddFilterHTMLTreeLine(html, depth, counter, label);
  for (zcFilter* f : ops) f->GenerateHTMLTree(html, id, counter);
}
}  // namespace

const zGUID& zcFilterOr::GetGUID() const {
  static const zGUID g = zStringToGUID(L"{2E8F5B61-0C4A-4D7E-8A3B-5F6E7D8C9A01}");
  return g;
}

// With highlights wanted, operands after the first match still run so that each can add its own;
// otherwise the first match settles it.
bool zcFilterOr::Pass(zcNode* node, std::vector<zsHighlight>* highlights) {
  bool any = false;
  for (zcFilter* f : m_apFilters) {
    if (f->Pass(node, highlights)) {
      any = true;
      if (!highlights) break;
    }
  }
  return any;
}

std::wstring zcFilterOr::GetFilterString() { return JoinOperands(m_apFilters, L" OR "); }
bool zcFilterOr::RequiresLoadedEntries() { return AnyRequiresLoaded(m_apFilters); }
void zcFilterOr::Optimise() { Flatten(*this); }
void zcFilterOr::GenerateHTMLTree(std::wstring& html, int depth, int& counter) {
  TreeWithOperands(html, depth, counter, L"OR", m_apFilters);
}

const zGUID& zcFilterAnd::GetGUID() const {
  static const zGUID g = zStringToGUID(L"{2E8F5B61-0C4A-4D7E-8A3B-5F6E7D8C9A02}");
  return g;
}

bool zcFilterAnd::Pass(zcNode* node, std::vector<zsHighlight>* highlights) {
  // Collected apart because a later operand may still fail, and the caller's list must then stay
  // as it was.
  std::vector<zsHighlight> found;
  for (zcFilter* f : m_apFilters)
    if (!f->Pass(node, highlights ? &found : nullptr)) return false;
  if (highlights) highlights->insert(highlights->end(), found.begin(), found.end());
  return true;
}

std::wstring zcFilterAnd::GetFilterString() { return JoinOperands(m_apFilters, L" AND "); }
bool zcFilterAnd::RequiresLoadedEntries() { return AnyRequiresLoaded(m_apFilters); }
void zcFilterAnd::Optimise() { Flatten(*this); }
void zcFilterAnd::GenerateHTMLTree(std::wstring& html, int depth, int& counter) {
  TreeWithOperands(html, depth, counter, L"AND", m_apFilters);
}

// A null operand leaves the list empty, which the other methods read as "no operand".
zcFilterNot::zcFilterNot(zcFilter* operand) {
  if (operand) m_apFilters.push_back(operand);
}

const zGUID& zcFilterNot::GetGUID() const {
  static const zGUID g = zStringToGUID(L"{2E8F5B61-0C4A-4D7E-8A3B-5F6E7D8C9A03}");
  return g;
}

bool zcFilterNot::Pass(zcNode* node, std::vector<zsHighlight>*) {
  return m_apFilters.empty() || !m_apFilters[0]->Pass(node, nullptr);
}

std::wstring zcFilterNot::GetFilterString() {
  return L"NOT " + (m_apFilters.empty() ? std::wstring(L"()") : m_apFilters[0]->GetFilterString());
}

bool zcFilterNot::RequiresLoadedEntries() { return AnyRequiresLoaded(m_apFilters); }

void zcFilterNot::Optimise() {
  for (zcFilter* f : m_apFilters) f->Optimise();
}

void zcFilterNot::GenerateHTMLTree(std::wstring& html, int depth, int& counter) {
  TreeWithOperands(html, depth, counter, L"NOT", m_apFilters);
}

const zGUID& zcFilterNodeIntersection::GetGUID() const {
  static const zGUID g = zStringToGUID(L"{2E8F5B61-0C4A-4D7E-8A3B-5F6E7D8C9A04}");
  return g;
}

bool zcFilterNodeIntersection::NodeMatch(zcNode* node) {
  // Needed because the loop below would accept each node if there were no operands.
  if (m_apFilters.empty()) return false;
  for (zcFilter* f : m_apFilters) {
    auto* nf = dynamic_cast<zcFilterNode*>(f);
    if (!nf || !nf->NodeMatch(node)) return false;
  }
  return true;
}

std::wstring zcFilterNodeIntersection::GetFilterString() { return JoinOperands(m_apFilters, L" & "); }

void zcFilterNodeIntersection::GenerateHTMLTree(std::wstring& html, int depth, int& counter) {
  TreeWithOperands(html, depth, counter, L"SAME NODE", m_apFilters);
}
