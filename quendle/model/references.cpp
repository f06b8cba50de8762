/*
 * Maintains an ordered list of referred entries, each with a type and the IDs of referred senses,
 * and supports editing, cloning and comparing it. Targets are stored as IDs and looked up in the
 * document on demand, so a lookup may give null. Edits that alter the listed IDs end in Changed,
 * which informs the document and flags the section's cache for rebuilding. Between documents a
 * target is identified by its place instead: section, lemma sign, homonym number and child path.
 * The free functions at the end find referrers, let references follow moved nodes and delete
 * emptied reference nodes.
 */
#include "quendle/model/references.h"

#include <algorithm>
#include <string>
#include <vector>

#include "quendle/model/announce.h"
#include "quendle/model/clone.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"

int zcReferences::FindItem(moID entryID) const {
  for (size_t i = 0; i < m_aItems.size(); ++i)
    if (m_aItems[i].entryID == entryID) return (int)i;
  return -1;
}

void zcReferences::Changed() {
  // Both lookups can fail for a node that is not in a document or section, and that part is then
  // skipped.
  if (zcDocument* d = FindDocument()) d->ReferencesChanged(this, true);
  if (zcLanguage* l = zGetNodeSection(this)) l->m_bRebuildRefCache = true;
}

void zcReferences::AddRefEntry(moID entryID, moID type) {
  if (!entryID) return;
  int i = FindItem(entryID);
  // An entry already listed keeps its place and its senses; only the type is replaced.
  if (i >= 0) m_aItems[i].type = type;
  else m_aItems.push_back({entryID, type, {}});
  Changed();
}

void zcReferences::AddRefEntry(zcEntry* entry, moID type) {
  if (entry) AddRefEntry(entry->GetID(), type);
}

void zcReferences::AddRefSense(moID entryID, moID senseID, moID type) {
  if (!entryID || !senseID) return;
  int i = FindItem(entryID);
  if (i < 0) {
    // The type goes to a newly made entry item as well as to the sense. An item that was already
    // there keeps its own type.
    m_aItems.push_back({entryID, type, {}});
    i = (int)m_aItems.size() - 1;
  }
  // Taken only after the push_back above, which may reallocate the items and would leave an
  // earlier reference dangling.
  auto& s = m_aItems[i].senses;
  auto it = std::find_if(s.begin(), s.end(), [senseID](const Sense& x) { return x.id == senseID; });
  if (it == s.end()) s.push_back({senseID, type});
  else it->type = type;
  Changed();
}

void zcReferences::RemoveRefEntry(moID entryID) {
  int i = FindItem(entryID);
  if (i >= 0) RemoveRefEntryByIndex((unsigned)i);
}

void zcReferences::RemoveRefEntryByIndex(unsigned index) {
  if (index >= m_aItems.size()) return;
  m_aItems.erase(m_aItems.begin() + index);  // its senses go with it
  Changed();
}

void zcReferences::RemoveRefSense(moID senseID) {
  // The sense is removed wherever it is listed. An item whose last sense goes stays as a plain
  // reference to the entry.
  for (Item& it : m_aItems) {
    auto& s = it.senses;
    auto e = std::remove_if(s.begin(), s.end(), [senseID](const Sense& x) { return x.id == senseID; });
    if (e != s.end()) {
      s.erase(e, s.end());
      Changed();
    }
  }
}

// Relists a sense under another entry, keeping the sense's type. False means nothing changed: an
// ID was 0, the sense is not listed, or it is already under that entry.
bool zcReferences::MoveRefSense(moID senseID, moID toEntryID) {
  if (!senseID || !toEntryID) return false;
  int from = -1;
  Sense moved{senseID, 0};
  for (size_t i = 0; i < m_aItems.size() && from < 0; ++i)
    for (const Sense& x : m_aItems[i].senses)
      if (x.id == senseID) {
        from = (int)i;
        moved = x;
        break;
      }
  if (from < 0 || m_aItems[from].entryID == toEntryID) return false;
  auto& senses = m_aItems[from].senses;
  senses.erase(std::remove_if(senses.begin(), senses.end(), [senseID](const Sense& x) { return x.id == senseID; }),
               senses.end());
  const int to = FindItem(toEntryID);
  if (to >= 0) {
    // The push has to come before the erase, which shifts the later indexes: with `from` 0 and
    // `to` 1, erasing first would make `to` point past the intended item.
    m_aItems[to].senses.push_back(moved);
    if (m_aItems[from].senses.empty()) m_aItems.erase(m_aItems.begin() + from);
  } else if (m_aItems[from].senses.empty()) {
    // The sense was the only one, so the item itself is pointed at the new entry and keeps its
    // place and type.
    m_aItems[from].entryID = toEntryID;
    m_aItems[from].senses.push_back(moved);
  } else {
    // Other senses remain, so the new entry gets its own item right behind, with the same type:
    // E1{s1, s2} with s2 moved to E2 becomes E1{s1}, E2{s2}.
    m_aItems.insert(m_aItems.begin() + from + 1, Item{toEntryID, m_aItems[from].type, {moved}});
  }
  Changed();
  return true;
}

void zcReferences::RemoveRefSenseByIndex(moID entryID, unsigned index) {
  int i = FindItem(entryID);
  if (i < 0 || index >= m_aItems[i].senses.size()) return;
  m_aItems[i].senses.erase(m_aItems[i].senses.begin() + index);
  Changed();
}

int zcReferences::MoveU(moID entryID) {
  int i = FindItem(entryID);
  // Covers both an entry that is not listed (-1) and one that is already first. On success the new
  // index is returned.
  if (i <= 0) return -1;
  std::swap(m_aItems[i], m_aItems[i - 1]);
  return i - 1;
}

int zcReferences::MoveD(moID entryID) {
  int i = FindItem(entryID);
  if (i < 0 || i + 1 >= (int)m_aItems.size()) return -1;
  std::swap(m_aItems[i], m_aItems[i + 1]);
  return i + 1;
}

bool zcReferences::HasRefSense(moID entryID, moID senseID) const {
  int i = FindItem(entryID);
  if (i < 0) return false;
  for (const Sense& s : m_aItems[i].senses)
    if (s.id == senseID) return true;
  return false;
}

zcEntry* zcReferences::GetRefEntry(int index) {
  if (index < 0 || index >= (int)m_aItems.size()) return nullptr;
  zcDocument* d = FindDocument();
  zcNode* n = d ? d->FindNodeByID(m_aItems[index].entryID) : nullptr;
  // The class is tested before the cast because the stored ID may belong to a node that is not an
  // entry.
  return n && n->IsKindOfClass(NODE_ENTRY) ? static_cast<zcEntry*>(n) : nullptr;
}

moID zcReferences::GetRefEntryID(int index) const {
  return index >= 0 && index < (int)m_aItems.size() ? m_aItems[index].entryID : 0;
}

int zcReferences::GetNumRefEntriesOfType(moID type) const {
  int n = 0;
  for (const Item& it : m_aItems)
    if (it.type == type) ++n;
  return n;
}

zcEntry* zcReferences::GetRefEntryOfType(moID type, int n) {
  // `n` counts down only on items of the right type, thanks to the short-circuit. For types A B A,
  // type A with n = 1 gives the item at index 2. The result is null when that item's entry cannot
  // be found.
  for (size_t i = 0; i < m_aItems.size(); ++i)
    if (m_aItems[i].type == type && n-- == 0) return GetRefEntry((int)i);
  return nullptr;
}

moID zcReferences::GetRefEntryIDFromSenseID(moID senseID) const {
  for (const Item& it : m_aItems)
    for (const Sense& s : it.senses)
      if (s.id == senseID) return it.entryID;
  return 0;
}

int zcReferences::GetNumRefSenses(moID entryID) const {
  int i = FindItem(entryID);
  return i < 0 ? 0 : (int)m_aItems[i].senses.size();
}

zcNode* zcReferences::GetRefSense(moID entryID, int index) {
  moID id = GetRefSenseID(entryID, index);
  zcDocument* d = FindDocument();
  return id && d ? d->FindNodeByID(id) : nullptr;
}

moID zcReferences::GetRefSenseID(moID entryID, int index) const {
  int i = FindItem(entryID);
  if (i < 0 || index < 0 || index >= (int)m_aItems[i].senses.size()) return 0;
  return m_aItems[i].senses[index].id;
}

void zcReferences::SetRefSenseID(moID entryID, int index, moID senseID) {
  int i = FindItem(entryID);
  if (i < 0 || index < 0 || index >= (int)m_aItems[i].senses.size()) return;
  m_aItems[i].senses[index].id = senseID;
  Changed();
}

moID zcReferences::GetRefType(int index) const {
  return index >= 0 && index < (int)m_aItems.size() ? m_aItems[index].type : 0;
}

moID zcReferences::GetRefTypeByEntry(moID entryID) const {
  int i = FindItem(entryID);
  return i < 0 ? 0 : m_aItems[i].type;
}

moID zcReferences::GetRefTypeBySense(moID senseID) const {
  for (const Item& it : m_aItems)
    for (const Sense& s : it.senses)
      if (s.id == senseID) return s.type;
  return 0;
}

void zcReferences::SetRefType(moID entryID, moID type) {
  int i = FindItem(entryID);
  if (i >= 0) m_aItems[i].type = type;
}

void zcReferences::SetRefTypeByIndex(int index, moID type) {
  if (index >= 0 && index < (int)m_aItems.size()) m_aItems[index].type = type;
}

bool zcReferences::GetRef(int index, zcRef& out) {
  if (index < 0 || index >= (int)m_aItems.size()) return false;
  const Item& it = m_aItems[index];
  // Clears what a reused `out` still holds, since the sense vectors are only appended to below.
  out = zcRef{};
  out.idRefType = it.type;
  out.idEntry = it.entryID;
  out.pEntryRef = GetRefEntry(index);
  for (const Sense& s : it.senses) {
    out.aidSenses.push_back(s.id);
    // The ID was pushed just before, so size - 1 is the index of the current sense. The two
    // vectors stay parallel, with null for a sense that is not found.
    out.apSenses.push_back(GetRefSense(it.entryID, (int)out.aidSenses.size() - 1));
  }
  return true;
}

void zcReferences::RemoveAll() {
  if (m_aItems.empty()) return;
  m_aItems.clear();
  Changed();
}

namespace {

// Where a node stands, told without node IDs: the index of its section, the lemma sign and
// homonym number of its top entry, then its child positions down from that entry.
struct zsWhereabouts {
  bool bFound = false;
  int nSection = -1;
  std::wstring sLemma;
  int nHomNum = 0;
  std::vector<int> aPath;
  bool operator==(const zsWhereabouts& o) const {
    return bFound == o.bFound && nSection == o.nSection && sLemma == o.sLemma && nHomNum == o.nHomNum &&
           aPath == o.aPath;
  }
};

zsWhereabouts Whereabouts(zcDocument* doc, moID id) {
  zsWhereabouts w;
  zcNode* node = doc && id ? doc->FindNodeByID(id) : nullptr;
  zcEntry* entry = node ? zGetNodeEntry(node, true) : nullptr;
  zcDictionary* dict = doc ? doc->GetDictionary() : nullptr;
  if (!entry || !dict) return w;
  // The section stays -1 when the entry's parent is not one of the dictionary's sections, and
  // NodeAt then finds nothing.
  for (int i = 0; i < dict->GetNumLanguages(); ++i)
    if (dict->GetLanguage(i) == entry->GetParent()) w.nSection = i;
  // Climbing collects the positions from the bottom up, hence the reversal. The third child of the
  // entry's second child gives 2, 1 and then 1, 2; the entry itself has an empty path.
  for (zcNode* n = node; n && n != entry; n = n->GetParent()) w.aPath.push_back(n->FindOurIndex());
  std::reverse(w.aPath.begin(), w.aPath.end());
  w.sLemma = entry->GetLemmaSign() ? entry->GetLemmaSign() : L"";
  w.nHomNum = entry->GetHomNum();
  w.bFound = true;
  return w;
}

// The node of `doc` standing where `w` says; null when there is none.
zcNode* NodeAt(zcDocument* doc, const zsWhereabouts& w) {
  zcDictionary* dict = doc ? doc->GetDictionary() : nullptr;
  if (!w.bFound || !dict || w.nSection < 0 || w.nSection >= dict->GetNumLanguages()) return nullptr;
  zcLanguage* section = dict->GetLanguage(w.nSection);
  zcNode* node = nullptr;
  // Candidates are checked again for the exact lemma sign and homonym number. If several entries
  // match, the last one is used.
  for (zcEntry* e : section->FindEntries(w.sLemma.c_str()))
    if (e->GetHomNum() == w.nHomNum && e->GetLemmaSign() && w.sLemma == e->GetLemmaSign()) node = e;
  // A position outside the child range turns `node` null, which ends the loop and reports no
  // counterpart.
  for (size_t k = 0; node && k < w.aPath.size(); ++k)
    node = w.aPath[k] >= 0 && w.aPath[k] < node->GetNumChildren() ? node->GetChild(w.aPath[k]) : nullptr;
  return node;
}

// How a report names a referred node: "lemma [n]", then ", sense 1.2" for a node inside it.
std::wstring Describe(const zsWhereabouts& w) {
  // Positions are shown 1-based: lemma "bank", homonym number 2 and path 0, 1 give "bank [2], node
  // 1.2". A homonym number of 0 is left out.
  std::wstring out = w.sLemma;
  if (w.nHomNum) out += L" [" + std::to_wstring(w.nHomNum) + L"]";
  for (size_t k = 0; k < w.aPath.size(); ++k)
    out += (k ? L"." : L", node ") + std::to_wstring(w.aPath[k] + 1);
  return out;
}

// Whether two referred nodes are the same one: by ID when IDs are compared; otherwise by where
// they stand (two nodes neither side can find are compared by ID; one found against one missing
// differ).
bool SameTarget(zcDocument* docA, moID a, zcDocument* docB, moID b, const zsCompareContext& ctx) {
  if (a == b && docA == docB) return true;
  if (ctx.bCompareNodeIDs) return a == b;
  const zsWhereabouts wa = Whereabouts(docA, a), wb = Whereabouts(docB, b);
  if (!wa.bFound && !wb.bFound) return a == b;
  return wa == wb;
}

}  // namespace

void zcReferences::Clone(zcNode* src, zcCloneContext& ctx) {
  zcNode::Clone(src, ctx);
  zcReferences* r = dynamic_cast<zcReferences*>(src);
  // Cloning from itself must stop here, because the mapping below clears m_aItems before it reads
  // the source's items.
  if (!r || r == this) return;
  zcDocument* from = ctx.pSourceDoc ? ctx.pSourceDoc : r->FindDocument();
  zcDocument* to = ctx.pTargetDoc ? ctx.pTargetDoc : FindDocument();
  // Within one document, or when mapping is not wanted, the IDs are copied as they are.
  if (!ctx.bMapReferences || !from || !to || from == to) {
    m_aItems = r->m_aItems;
    Changed();
    return;
  }
  // From another document: each target is the node of this document standing where the source's
  // target stands; one this document lacks is left out and listed.
  m_aItems.clear();
  const auto map = [&](moID id) -> moID {
    // The place is read in the source document and looked up in the target. A target that even the
    // source cannot find is listed by its number, as in "#57".
    const zsWhereabouts w = Whereabouts(from, id);
    zcNode* here = NodeAt(to, w);
    if (!here) ctx.asUnresolvedRefs.push_back(w.bFound ? Describe(w) : L"#" + std::to_wstring(id));
    return here ? here->GetID() : 0;
  };
  for (const Item& item : r->m_aItems) {
    const moID entry = map(item.entryID);
    // Dropping an entry drops its senses too, and these are not listed separately.
    if (!entry) continue;
    Item copy{entry, item.type, {}};
    // A sense without a counterpart is left out on its own; the reference to its entry stays.
    for (const Sense& sense : item.senses)
      if (const moID id = map(sense.id)) copy.senses.push_back({id, sense.type});
    m_aItems.push_back(std::move(copy));
  }
  Changed();
}


bool zcReferences::CompareNode(zcNode* other, zsCompareContext& ctx) {
  if (!zcNode::CompareNode(other, ctx)) return false;
  zcReferences* r = dynamic_cast<zcReferences*>(other);
  if (!r || r->m_aItems.size() != m_aItems.size()) return false;
  zcDocument* mine = FindDocument();
  zcDocument* theirs = r->FindDocument();
  // Items and senses are compared pairwise by position, so the same references in another order
  // count as different.
  for (size_t i = 0; i < m_aItems.size(); ++i) {
    const Item &a = m_aItems[i], &b = r->m_aItems[i];
    if (a.type != b.type || a.senses.size() != b.senses.size() ||
        !SameTarget(mine, a.entryID, theirs, b.entryID, ctx))
      return false;
    for (size_t k = 0; k < a.senses.size(); ++k)
      if (a.senses[k].type != b.senses[k].type || !SameTarget(mine, a.senses[k].id, theirs, b.senses[k].id, ctx))
        return false;
  }
  return true;
}

void LemmaFindReferrers(zcEntry* entry, std::vector<zcReferences*>& out) {
  zcDocument* d = entry ? entry->FindDocument() : nullptr;
  if (d && entry->GetID()) d->GetReferrers(entry->GetID(), out);
}

void SenseFindReferrers(zcNode* sense, std::vector<zcReferences*>& out) {
  zcDocument* d = sense ? sense->FindDocument() : nullptr;
  if (!d || !sense->GetID()) return;
  std::vector<zcReferences*> all;
  d->GetReferrers(sense->GetID(), all);
  // Keeps only the nodes that list the ID as a sense; one that lists it merely as an entry is
  // passed over.
  for (zcReferences* r : all)
    if (r->GetRefEntryIDFromSenseID(sense->GetID())) out.push_back(r);
}

void SubtreeFindReferrers(zcNode* node, std::vector<zcReferences*>& out) {
  if (!node) return;
  std::vector<zcNode*> nodes;
  node->GetAllDescendants(nodes);
  for (zcNode* n : nodes) {
    if (!n->GetElement() || !n->GetID()) continue;
    std::vector<zcReferences*> found;
    SenseFindReferrers(n, found);
    // Several nodes of the subtree may share a referrer, so it is added once, also when `out`
    // already held it.
    for (zcReferences* r : found)
      if (std::find(out.begin(), out.end(), r) == out.end()) out.push_back(r);
  }
}

// Relists senses in and below a moved node under the entry that now contains them, and returns
// each altered reference node once. Call it after the move, because the containing entry is read
// from the node's current position.
std::vector<zcReferences*> zReferencesFollowMovedNode(zcNode* node) {
  std::vector<zcReferences*> changed;
  if (!node) return changed;
  std::vector<zcNode*> nodes;
  node->GetAllDescendants(nodes);
  for (zcNode* n : nodes) {
    if (!n->GetElement() || !n->GetID()) continue;
    zcEntry* entry = zGetNodeEntry(n, true);
    // An entry that is its own containing entry is no sense to relist, and a node outside any
    // entry has nothing to be listed under.
    if (!entry || entry == n) continue;
    // Referrers are collected before any is altered, so MoveRefSense does not disturb the search.
    std::vector<zcReferences*> found;
    SenseFindReferrers(n, found);
    for (zcReferences* r : found) {
      // A sense still inside the entry its reference names (a sub-entry's sense named by its
      // main entry, or the other way round) stays as it is.
      zcNode* named = zGetNodeDoc(n) ? zGetNodeDoc(n)->FindNodeByID(r->GetRefEntryIDFromSenseID(n->GetID())) : nullptr;
      if (named && named->IsKindOfClass(NODE_ENTRY) && n->IsDescendantOf(named)) continue;
      // The move stands first in the condition so that it also happens for a reference node
      // already in `changed`.
      if (r->MoveRefSense(n->GetID(), entry->GetID()) && std::find(changed.begin(), changed.end(), r) == changed.end())
        changed.push_back(r);
    }
  }
  return changed;
}

void zEntryFindReferred(zcEntry* entry, std::vector<zcEntry*>& out) {
  if (!entry) return;
  std::vector<zcNode*> refs;
  entry->FindDescendantsOfClassKind(NODE_REFERENCES, refs);
  zReferredEntries(refs, out);
}

void zReferredEntries(const std::vector<zcNode*>& references, std::vector<zcEntry*>& out) {
  for (zcNode* n : references) {
    // The cast relies on the caller passing only reference nodes, as zEntryFindReferred does by
    // searching for that class.
    zcReferences* r = static_cast<zcReferences*>(n);
    // References whose entry is not found are skipped, and the rest are listed once in order of
    // first appearance.
    for (int i = 0; i < r->GetNumRefEntries(); ++i)
      if (zcEntry* e = r->GetRefEntry(i))
        if (std::find(out.begin(), out.end(), e) == out.end()) out.push_back(e);
  }
}

// Returns the former parent when the node was deleted, and null when it still lists entries or is
// not attached to a parent and document.
zcNode* zDropEmptiedReferences(zcReferences* refs) {
  zcNode* parent = refs ? refs->GetParent() : nullptr;
  zcDocument* doc = refs ? refs->FindDocument() : nullptr;
  if (!parent || !doc || refs->GetNumRefEntries() > 0) return nullptr;
  // Section and parent are fetched while `refs` is still in the tree; after the deletion they
  // could no longer be reached through it.
  if (zcLanguage* section = zGetNodeSection(refs)) section->m_bRebuildRefCache = true;
  doc->MarkReferencesStale();
  zDeleteNodeAnnounced(doc, refs);
  return parent;
}
