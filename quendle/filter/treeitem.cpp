/*
 * Builds and frees the tree through owning raw pointers, so a child must come from new and hang
 * under one parent only.
 */
#include "quendle/filter/treeitem.h"

zcTreeItem::~zcTreeItem() {
  for (zcTreeItem* child : m_apChildren) delete child;
}

void zcTreeItem::AddChild(zcTreeItem* child) {
  if (child) m_apChildren.push_back(child);
}

bool zcTreeItem::DeleteChild(zcTreeItem* child) {
  for (auto it = m_apChildren.begin(); it != m_apChildren.end(); ++it)
    if (*it == child) {
      // Erasing invalidates the iterator, hence the immediate return.
      m_apChildren.erase(it);
      delete child;
      return true;
    }
  return false;
}

zcTreeItem_Category::zcTreeItem_Category(zcTreeItem* parent, const std::wstring& name, unsigned flag)
    : m_sName(name), m_nFlag(flag) {
  if (parent) parent->AddChild(this);
}
