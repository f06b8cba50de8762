/*
 * Runs edits on single nodes: joining neighbouring texts, wrapping a node in a new parent and
 * unwrapping one. Apply looks up the node's entry, asks the subclass's CanApply and calls DoApply
 * only after a yes, so a DoApply may rely on what its CanApply has tested. The edits work on the
 * child lists themselves and then report the changed node or parent through zNodeModified.
 */
#include "quendle/filter/nodeaction.h"

#include <string>
#include <vector>

#include "quendle/model/announce.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/node.h"

zcVariant zcNodeAction::Apply(zcDocument* doc, zcNode* node) {
  if (!node) return zcVariant(false);
  zcNode* entry = zGetNodeEntry(node);
  if (!CanApply(doc, entry, node)) return zcVariant(false);
  return zcVariant(DoApply(doc, node));
}

namespace {
bool IsPlainText(const zcNode* n) { return n && n->IsClass(NODE_TEXTNODE); }
}  // namespace

bool zcNodeActionCombineAdjacentTextNodes::CanApply(zcDocument*, zcNode*, zcNode* node) {
  if (!node) return false;
  const auto& kids = node->GetChildren();
  for (size_t i = 1; i < kids.size(); ++i)
    if (IsPlainText(kids[i - 1]) && IsPlainText(kids[i])) return true;
  return false;
}

bool zcNodeActionCombineAdjacentTextNodes::DoApply(zcDocument* doc, zcNode* node) {
  return zJoinAdjacentTextNodes(doc, node) > 0;
}

int zJoinAdjacentTextNodes(zcDocument* doc, zcNode* parent, zcNode* keep,
                           const std::function<void(zcNode* gone, zcNode* survivor)>& leaving) {
  if (!parent) return 0;
  int joined = 0;
  // The child count is read afresh on each pass because joining shortens the list. After a join
  // the survivor stands at index i and no text follows it, so stepping to i + 1 misses no run.
  for (int i = 0; i + 1 < parent->GetNumChildren(); ++i) {
    if (!IsPlainText(parent->GetChild(i)) || !IsPlainText(parent->GetChild(i + 1))) continue;
    int end = i;
    while (IsPlainText(parent->GetChild(end + 1))) ++end;
    zcNode* survivor = parent->GetChild(i);
    for (int k = i; k <= end; ++k)
      if (parent->GetChild(k) == keep) survivor = keep;
    // The text is gathered in child order before a node goes, wherever the survivor stands: for
    // "a", "b", "c" with keep on "b", that node ends up with "abc".
    std::wstring text;
    std::vector<zcNode*> gone;
    for (int k = i; k <= end; ++k) {
      zcNode* n = parent->GetChild(k);
      text += static_cast<zcText*>(n)->GetText();
      if (n != survivor) gone.push_back(n);
    }
    for (zcNode* n : gone) {
      // The callback runs while the leaving node is still in place and the survivor still has its
      // old text.
      if (leaving) leaving(n, survivor);
      if (doc) {
        zDeleteNodeAnnounced(doc, n);
      } else {
        parent->RemoveChild(n);
        delete n;
      }
      ++joined;
    }
    static_cast<zcText*>(survivor)->SetText(text);
    zNodeModified(doc, survivor, true, true);
  }
  return joined;
}

bool zcNodeActionInsertParent::CanApply(zcDocument* doc, zcNode*, zcNode* node) {
  if (!doc || !node || !m_pElement) return false;
  zcNode* parent = node->GetParent();
  if (!parent || !parent->GetElement() || node->IsKindOfClass(NODE_ENTRY) || node->IsClass(NODE_SECTION))
    return false;
  if (parent->GetElement()->GetChildIndexByID(m_pElement->GetID()) < 0) return false;
  if (node->GetElement()) return m_pElement->GetChildIndexByID(node->GetElement()->GetID()) >= 0;
  return (node->IsClass(NODE_TEXTNODE) || node->IsClass(NODE_CDATA)) && m_pElement->AllowsPCDATA();
}

bool zcNodeActionInsertParent::DoApply(zcDocument* doc, zcNode* node) {
  zcNode* wrapper = doc->AllocateElement(m_pElement);
  if (!wrapper) return false;
  zcNode* parent = node->GetParent();
  // The index must be read before the node is detached; the wrapper then takes exactly that place
  // among the siblings.
  int index = node->FindOurIndex();
  parent->RemoveChild(node);
  wrapper->AddChildLast(node);
  parent->InsertChild(index, wrapper);
  m_pNewParent = wrapper;
  zNodeModified(doc, parent, true, true);
  return true;
}

zcNode* zPullRug(zcDocument* doc, zcNode* node) {
  zcNode* parent = node ? node->GetParent() : nullptr;
  if (!doc || !parent) return nullptr;
  const int at = node->FindOurIndex();
  // Children are taken from the last to the first and each goes directly behind the node, which
  // keeps their order: of a, b, c, first c is inserted, then b before c, then a before b.
  while (node->GetNumChildren()) {
    zcNode* c = node->GetChild(node->GetNumChildren() - 1);
    node->RemoveChild(c);
    parent->InsertChild(at + 1, c);
  }
  doc->DeleteTreeFromDoc(node);
  zNodeModified(doc, parent, true, true);
  return node;
}
