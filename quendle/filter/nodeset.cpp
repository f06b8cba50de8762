/*
 * Keeps a list of nodes clear of deleted ones by handling two deletion events for as long as the
 * set lives. Both handlers pass the root of the deleted tree to OnDeleted, which drops the members
 * in it.
 */
#include "quendle/filter/nodeset.h"

#include <algorithm>

#include "quendle/model/node.h"
#include "quendle/runtime/coreevents.h"

zcNodeSet::zcNodeSet() {
  // Told by both ways a node goes: deleted from its document, or a detached subtree freed.
  for (zcEvent* evt : {&Evt_NodeDeleteFromDoc, &Evt_NodeDeleteFromMem})
    evt->AddHandler(this, [this](zcEvent*, void*, void* b) { OnDeleted(static_cast<zcNode*>(b)); });
}

zcNodeSet::~zcNodeSet() {
  // The handlers capture this, so they must be gone before the object is.
  Evt_NodeDeleteFromDoc.RemoveHandler(this);
  Evt_NodeDeleteFromMem.RemoveHandler(this);
}

bool zcNodeSet::AddNode(zcNode* node) {
  if (!node || NodeInSet(node)) return false;
  m_apNodes.push_back(node);
  return true;
}

bool zcNodeSet::RemoveNode(zcNode* node) {
  auto it = std::find(m_apNodes.begin(), m_apNodes.end(), node);
  if (it == m_apNodes.end()) return false;
  m_apNodes.erase(it);
  return true;
}

bool zcNodeSet::NodeInSet(const zcNode* node) const {
  return node && std::find(m_apNodes.begin(), m_apNodes.end(), node) != m_apNodes.end();
}

void zcNodeSet::OnDeleted(zcNode* root) {
  if (!root) return;
  size_t before = m_apNodes.size();
  // Members are dereferenced here, so the event has to arrive before their memory is freed.
  m_apNodes.erase(std::remove_if(m_apNodes.begin(), m_apNodes.end(),
                                 [root](zcNode* n) { return n == root || n->IsDescendantOf(root); }),
                  m_apNodes.end());
  if (m_apNodes.size() != before) m_bDeleted = true;
}
