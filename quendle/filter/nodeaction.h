// Actions on one node of an entry, offered where they apply (editor menus, error fixes).
// Callers hold the document's write lock.
#pragma once

#include <functional>

#include "quendle/runtime/variant.h"

class zcDocument;
class zcNode;
class zcElement;

class zcNodeAction {
public:
  virtual ~zcNodeAction() = default;
  // True when the action can be applied to the node (of the entry).
  virtual bool CanApply(zcDocument* doc, zcNode* entry, zcNode* node) = 0;
  // Applies the action when CanApply allows it; true only when something changed. Only the
  // changed nodes are announced as modified.
  zcVariant Apply(zcDocument* doc, zcNode* node);

protected:
  virtual bool DoApply(zcDocument* doc, zcNode* node) = 0;
};

// Joins each run of adjacent text nodes among the parent's children into one node of the run:
// `keep` when the run holds it, else the run's first. The others leave the document through the
// announced delete path (zDeleteNodeAnnounced: forgotten by the ID index and the clipboard,
// Evt_NodeRemoved, freed); `leaving`, when given, hears of each (with the node that keeps its
// text) before. Returns how many were freed.
int zJoinAdjacentTextNodes(zcDocument* doc, zcNode* parent, zcNode* keep = nullptr,
                           const std::function<void(zcNode* gone, zcNode* survivor)>& leaving = {});

// Unwraps `node`: its children take its place among its parent's children (in order) and the
// node leaves the document (DeleteTreeFromDoc; the parent is announced as modified). Returns the
// detached node, which the caller frees with DeleteTreeFromMem; null (nothing changed) for a null
// node or one without a parent.
zcNode* zPullRug(zcDocument* doc, zcNode* node);

// Joins runs of adjacent text nodes among the node's children into their first node.
class zcNodeActionCombineAdjacentTextNodes : public zcNodeAction {
public:
  bool CanApply(zcDocument* doc, zcNode* entry, zcNode* node) override;

protected:
  bool DoApply(zcDocument* doc, zcNode* node) override;
};

// Wraps the node in a new node of the element, in the node's place, where the structure
// definition allows the element there and the node inside it.
class zcNodeActionInsertParent : public zcNodeAction {
public:
  explicit zcNodeActionInsertParent(zcElement* elem) : m_pElement(elem) {}
  bool CanApply(zcDocument* doc, zcNode* entry, zcNode* node) override;
  // The wrapper made by the last successful Apply.
  zcNode* GetNewParent() const { return m_pNewParent; }

protected:
  bool DoApply(zcDocument* doc, zcNode* node) override;

private:
  zcElement* m_pElement;
  zcNode* m_pNewParent = nullptr;
};
