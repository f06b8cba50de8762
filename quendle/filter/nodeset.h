// A watch list of nodes. A node deleted from its document anywhere (editor, script, driver,
// server) leaves every live set at once, with its whole subtree; the set never hands out a
// pointer to a deleted node. Use under the document's lock, like the nodes themselves.
#pragma once

#include <cstddef>
#include <vector>

#include "quendle/model/modeldefs.h"

class zcNode;

class zcNodeSet {
public:
  zcNodeSet();
  ~zcNodeSet();
  zcNodeSet(const zcNodeSet&) = delete;
  zcNodeSet& operator=(const zcNodeSet&) = delete;

  // Adds the node once; false when it was there already or is null.
  bool AddNode(zcNode* node);
  bool RemoveNode(zcNode* node);
  bool NodeInSet(const zcNode* node) const;
  bool NodeNotInSet(const zcNode* node) const { return !NodeInSet(node); }
  // True once a node of the set has been deleted from its document (cleared by ResetDeleted).
  bool NodeDeleted() const { return m_bDeleted; }
  void ResetDeleted() { m_bDeleted = false; }
  size_t GetCount() const { return m_apNodes.size(); }
  // A copy of the members in the order they were added, safe to iterate while the set changes.
  std::vector<zcNode*> Snapshot() const { return m_apNodes; }
  void Clear() { m_apNodes.clear(); }

private:
  void OnDeleted(zcNode* root);
  std::vector<zcNode*> m_apNodes;
  bool m_bDeleted = false;
};
