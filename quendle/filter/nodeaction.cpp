#include "quendle/filter/nodeaction.h"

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
  bool changed = false;
  for (int i = 0; i + 1 < node->GetNumChildren(); ++i) {
    zcNode* first = node->GetChild(i);
    if (!IsPlainText(first) || !IsPlainText(node->GetChild(i + 1))) continue;
    auto* text = static_cast<zcText*>(first);
    std::wstring joined = text->GetText();
    while (IsPlainText(node->GetChild(i + 1))) {
      zcNode* next = node->GetChild(i + 1);
      joined += static_cast<zcText*>(next)->GetText();
      if (doc) {
        doc->DeleteTreeFromDoc(next);
        doc->DeleteTreeFromMem(next);
      } else {
        node->RemoveChild(next);
        delete next;
      }
    }
    text->SetText(joined);
    zNodeModified(doc, text, true, true);
    changed = true;
  }
  return changed;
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
  int index = node->FindOurIndex();
  parent->RemoveChild(node);
  wrapper->AddChildLast(node);
  parent->InsertChild(index, wrapper);
  m_pNewParent = wrapper;
  zNodeModified(doc, parent, true, true);
  return true;
}
