/*
 * Counts and checks cross-references. The two entry filters and zCountEntryReferences gather the
 * references nodes through RefsOf, so they agree on which references belong to an entry. The type
 * filter needs no gathering, as it is asked about one node at a time.
 */
#include "quendle/filter/reffilters.h"

#include "quendle/model/highlight.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/references.h"
#include "quendle/text/strings.h"

namespace {
// The references nodes of the entry, not those inside its subentries.
void RefsOf(zcNode* node, zcNode* entry, std::vector<zcReferences*>& out) {
  // A references node is collected but not entered; other children are searched depth first, so
  // the result is in document order.
  for (zcNode* c : node->GetChildren()) {
    if (c->IsClass(NODE_REFERENCES)) out.push_back(static_cast<zcReferences*>(c));
    else if (!c->IsKindOfClass(NODE_ENTRY) || c == entry) RefsOf(c, entry, out);
  }
}

// A null entry gives an empty list, which makes its reference count 0.
std::vector<zcReferences*> RefsOf(zcNode* entry) {
  std::vector<zcReferences*> out;
  if (entry) RefsOf(entry, entry, out);
  return out;
}
}  // namespace

int zCountEntryReferences(zcNode* entry) {
  int n = 0;
  for (zcReferences* r : RefsOf(entry)) n += r->GetNumRefEntries();
  return n;
}

const zGUID& zcFilterRefType::GetGUID() const {
  static const zGUID g = zStringToGUID(L"{88E579CD-8AB7-43A3-B76D-A2E9C04BE154}");
  return g;
}

bool zcFilterRefType::NodeMatch(zcNode* node) {
  return node->IsClass(NODE_REFERENCES) && static_cast<zcReferences*>(node)->GetNumRefEntriesOfType(m_nType) > 0;
}

const zGUID& zcFilterNumRefsCount::GetGUID() const {
  static const zGUID g = zStringToGUID(L"{5A7C1E20-3B44-4C55-8D66-7E8F90A1B210}");
  return g;
}

bool zcFilterNumRefsCount::Pass(zcNode* entry, std::vector<zsHighlight>*) {
  // Without this test a null entry would count 0 references and pass a filter such as "< 3".
  if (!entry) return false;
  int n = zCountEntryReferences(entry);
  switch (m_nMode) {
    case -2: return n < m_nCount;
    case -1: return n <= m_nCount;
    case 1: return n >= m_nCount;
    case 2: return n > m_nCount;
    default: return n == m_nCount;
  }
}

std::wstring zcFilterNumRefsCount::GetFilterString() {
  static const wchar_t* const kOps[] = {L"<", L"<=", L"=", L">=", L">"};
  // Shifts the mode to an index: -2 becomes 0 (\"<\") and 2 becomes 4 (\">\"). A mode outside that
  // range shows \"=\", in step with the default case in Pass.
  int i = m_nMode < -2 || m_nMode > 2 ? 2 : m_nMode + 2;
  return std::wstring(L"Cross-references ") + kOps[i] + L" " + zIntToString(m_nCount);
}

void zcFilterNumRefsCount::GenerateHTMLTree(std::wstring& html, int depth, int& counter) {
  zAddFilterHTMLTreeLine(html, depth, counter, GetFilterString());
}

const zGUID& zcFilterNonBidirectionalReferences::GetGUID() const {
  static const zGUID g = zStringToGUID(L"{5A7C1E20-3B44-4C55-8D66-7E8F90A1B211}");
  return g;
}

bool zcFilterNonBidirectionalReferences::Pass(zcNode* entry, std::vector<zsHighlight>* highlights) {
  // The way back is looked up by this entry's ID, so an entry without one cannot be judged.
  if (!entry || entry->GetID() == idNULL) return false;
  bool any = false;
  for (zcReferences* r : RefsOf(entry)) {
    bool oneWay = false;
    // One target that does not refer back is enough to mark the references node, so the loop stops
    // there and the node is highlighted once at most.
    for (int i = 0; i < r->GetNumRefEntries() && !oneWay; ++i) {
      zcEntry* target = r->GetRefEntry(i);
      if (!target || target == entry) continue;  // unresolved targets are another check's business
      bool back = false;
      // Only the target's own references nodes are asked; a reference back from one of its
      // subentries does not count.
      for (zcReferences* tr : RefsOf(target))
        if (tr->HasRefEntry(entry->GetID())) back = true;
      oneWay = !back;
    }
    if (oneWay) {
      any = true;
      // Without a highlight list the first hit settles the answer; with one, the remaining nodes
      // must still be visited.
      if (!highlights) return true;
      highlights->emplace_back(r, nullptr);
    }
  }
  return any;
}

void zcFilterNonBidirectionalReferences::GenerateHTMLTree(std::wstring& html, int depth, int& counter) {
  zAddFilterHTMLTreeLine(html, depth, counter, GetFilterString());
}
