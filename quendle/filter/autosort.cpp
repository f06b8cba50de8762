/*
 * Sorts the children of nodes by configurable comparers and keeps those configurations per
 * document. zAutoResortAll goes through the configured sections, Walk descends through each entry,
 * SortChildren handles one parent, and Sorted works out the order. The comparers offer their order
 * in two ways, by Compare or by precomputed texts, and both must agree. Configurations own their
 * comparers, managers own configurations, and a mutex guards the process-wide map of managers.
 */
#include "quendle/filter/autosort.h"

#include <algorithm>
#include <mutex>

#include "quendle/sort/sortplugin.h"
#include "quendle/model/announce.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/node.h"
#include "quendle/model/query.h"
#include "quendle/sort/sortkeys.h"

// Reduces the result to -1, 0 or 1, whatever magnitude the underlying comparison returns.
int zcNodeCmp::CompareTexts(const std::wstring& a, const std::wstring& b) const {
  int c = m_pSort ? m_pSort->Cmp(a.c_str(), b.c_str()) : zCodePointCmp(a.c_str(), b.c_str());
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

void zcNodeCmpAttr::Init(zcAttribute* attr, zcStrCmp* sort) {
  m_pAttr = attr;
  m_pSort = sort;
}

int zcNodeCmpAttr::Compare(zcNode* a, zcNode* b) {
  // Without an attribute all nodes count as equal, so a stable sort leaves them as they were.
  if (!m_pAttr) return 0;
  return CompareTexts(a->GetAttributeDisplayAsString(m_pAttr, L","), b->GetAttributeDisplayAsString(m_pAttr, L","));
}

void zcNodeCmpQuery::Init(const std::wstring& query, zcStrCmp* sort) {
  m_sQuery = query;
  m_pSort = sort;
}

bool zcNodeCmpAttr::KeyText(zcNode* node, std::wstring& text) {
  // Must build the same text as Compare, separator included, or the keyed sort and the direct one
  // would order nodes differently.
  text = m_pAttr ? node->GetAttributeDisplayAsString(m_pAttr, L",") : std::wstring();
  return true;
}

// Runs the query twice per comparison; KeyText lets Sorted run it once per node instead.
int zcNodeCmpQuery::Compare(zcNode* a, zcNode* b) { return CompareTexts(zQuery(a, m_sQuery), zQuery(b, m_sQuery)); }

bool zcNodeCmpQuery::KeyText(zcNode* node, std::wstring& text) {
  text = zQuery(node, m_sQuery);
  return true;
}

int zNodeCmpHelper(zcNode* a, zcNode* b, const std::vector<zcNodeCmp*>& cmps) {
  for (zcNodeCmp* c : cmps) {
    int r = c->Compare(a, b);
    if (r) return r;
  }
  return 0;
}

zcNodeAutoSortConfig::~zcNodeAutoSortConfig() {
  for (auto& kv : m_Cmps)
    for (zcNodeCmp* c : kv.second) delete c;
}

void zcNodeAutoSortConfig::AddElementCmp(zcElement* elem, zcNodeCmp* cmp) {
  if (!elem || !cmp) {
    // Ownership passes to this call even when it refuses the pair, so the comparer is deleted here
    // and the caller must not use it again.
    delete cmp;
    return;
  }
  m_Cmps[elem].push_back(cmp);
}

const std::vector<zcNodeCmp*>& zcNodeAutoSortConfig::GetElemNodeCmps(zcElement* elem) const {
  // Static, so the returned reference stays valid when the element has no comparers.
  static const std::vector<zcNodeCmp*> none;
  auto it = m_Cmps.find(elem);
  return it == m_Cmps.end() ? none : it->second;
}

zcNodeAutoSortConfig* zcAutoSortManager::GetAutoSortConfig(zcLanguage* section) {
  auto& slot = m_Configs[section];
  if (!slot) slot = std::make_unique<zcNodeAutoSortConfig>(section);
  return slot.get();
}

void zcAutoSortManager::SetAutoSortConfig(zcLanguage* section, zcNodeAutoSortConfig* config) {
  // Destroys the earlier configuration, so pointers to it from GetAutoSortConfig dangle. A null
  // config leaves an empty slot, which zAutoResortAll skips and GetAutoSortConfig fills again.
  m_Configs[section].reset(config);
}

namespace {
// `nodes` in the comparers' order (stable). When every comparer orders by a text, each node's
// texts are worked out once instead of at every comparison.
std::vector<zcNode*> Sorted(const std::vector<zcNode*>& nodes, const std::vector<zcNodeCmp*>& cmps) {
  std::vector<std::vector<std::wstring>> keys(nodes.size(), std::vector<std::wstring>(cmps.size()));
  bool byKeys = true;
  // One comparer without a text ends the collecting, and the whole sort then uses Compare.
  for (size_t n = 0; n < nodes.size() && byKeys; ++n)
    for (size_t c = 0; c < cmps.size() && byKeys; ++c) byKeys = cmps[c]->KeyText(nodes[n], keys[n][c]);
  std::vector<zcNode*> sorted = nodes;
  if (!byKeys) {
    std::stable_sort(sorted.begin(), sorted.end(), [&](zcNode* a, zcNode* b) { return zNodeCmpHelper(a, b, cmps) < 0; });
    return sorted;
  }
  // Sorts indices rather than nodes, so each index still finds its row in keys: texts "b", "a"
  // give the order 1, 0.
  std::vector<size_t> order(nodes.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    for (size_t c = 0; c < cmps.size(); ++c)
      if (int r = cmps[c]->CompareKeys(keys[a][c], keys[b][c])) return r < 0;
    return false;
  });
  for (size_t i = 0; i < order.size(); ++i) sorted[i] = nodes[order[i]];
  return sorted;
}

// Sorts the children of `parent` of each configured type within their own places; true when
// the order changed (in a dry run: would change).
bool SortChildren(zcNode* parent, const zcNodeAutoSortConfig& cfg, bool dryRun) {
  bool changed = false;
  for (const auto& entry : cfg.GetAll()) {
    const auto& elem = entry.first;
    const auto& cmps = entry.second;
    if (cmps.empty()) continue;
    std::vector<int> places;
    std::vector<zcNode*> nodes;
    for (int i = 0; i < parent->GetNumChildren(); ++i) {
      if (parent->GetChild(i)->GetElement() == elem) {
        places.push_back(i);
        nodes.push_back(parent->GetChild(i));
      }
    }
    if (nodes.size() < 2) continue;
    const std::vector<zcNode*> sorted = Sorted(nodes, cmps);
    // Compares pointers; as the sort is stable, nodes that merely tie never count as a change.
    if (sorted == nodes) continue;
    changed = true;
    if (dryRun) continue;
    // Swaps between the type's own places, so that other siblings never move.
    for (size_t k = 0; k < places.size(); ++k) {
      // Looked up afresh each time, since an earlier swap may have moved the node. With children C
      // X A B, where X is of another type, the places are 0, 2, 3: A swaps with C (A X C B), then
      // B with C (A X B C).
      int cur = parent->FindIndex(sorted[k]);
      if (cur != places[k]) parent->SwopChildren(cur, places[k]);
    }
  }
  return changed;
}

bool Walk(zcNode* node, const zcNodeAutoSortConfig& cfg, zcAutoSortContext& ctx, zcDocument* doc) {
  bool changed = false;
  if (SortChildren(node, cfg, ctx.m_bDryRun)) {
    changed = true;
    if (!ctx.m_bDryRun && ctx.m_bMarkModified) zNodeModified(doc, node, ctx.m_bUpdateTimestamps, ctx.m_bUpdateTimestamps);
  }
  // Visits every child even after a change is found, because the visit does the sorting.
  for (zcNode* c : node->GetChildren())
    if (Walk(c, cfg, ctx, doc)) changed = true;
  return changed;
}
}  // namespace

// Counts entries, not moves: an entry with three reordered parents adds one. The context's set is
// optional and is not cleared first.
int zAutoResortAll(zcDocument* doc, zcAutoSortManager& manager, zcAutoSortContext& ctx) {
  int count = 0;
  for (const auto& [section, cfg] : manager.GetAll()) {
    if (!section || !cfg || cfg->GetAll().empty()) continue;
    for (int i = 0; i < section->GetNumEntries(); ++i) {
      zcEntry* e = section->GetEntry(i);
      if (!e || !Walk(e, *cfg, ctx, doc)) continue;
      ++count;
      if (ctx.m_pEntries) ctx.m_pEntries->insert(e);
    }
  }
  return count;
}

namespace {
std::mutex& DocumentManagersMutex() {
  static std::mutex m;
  return m;
}
std::map<const zcDocument*, std::unique_ptr<zcAutoSortManager>>& DocumentManagers() {
  static std::map<const zcDocument*, std::unique_ptr<zcAutoSortManager>> managers;
  return managers;
}
}  // namespace

zcAutoSortManager* zDocumentAutoSortManager(const zcDocument* doc, bool create) {
  if (!doc) return nullptr;
  // Held across lookup and creation, so two threads cannot both make a manager for one document.
  // It does not cover later use of the returned pointer.
  std::lock_guard<std::mutex> lock(DocumentManagersMutex());
  auto& managers = DocumentManagers();
  auto it = managers.find(doc);
  if (it != managers.end()) return it->second.get();
  if (!create) return nullptr;
  return (managers[doc] = std::make_unique<zcAutoSortManager>()).get();
}

// Destroys the manager with its configurations and comparers, so pointers to them become invalid.
// The map is keyed by address: a leftover manager would be found by a later document placed at the
// same address.
void zForgetDocumentAutoSort(const zcDocument* doc) {
  std::lock_guard<std::mutex> lock(DocumentManagersMutex());
  DocumentManagers().erase(doc);
}
