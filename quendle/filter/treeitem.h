// The tree a section's filter conditions are arranged in: named categories holding conditions
// (and sub-conditions) in order. A tree owns its items; deleting an item deletes its subtree.
// The conditions' filters are not owned by the tree.
#pragma once

#include <string>
#include <vector>

class zcFilter;

class zcTreeItem {
public:
  zcTreeItem() = default;
  virtual ~zcTreeItem();
  zcTreeItem(const zcTreeItem&) = delete;
  zcTreeItem& operator=(const zcTreeItem&) = delete;

  // 0 for a category, 1 for a filter condition.
  virtual int GetNodeType() const = 0;
  // Takes ownership of `child` (null: nothing) and appends it.
  void AddChild(zcTreeItem* child);
  size_t GetNumChildren() const { return m_apChildren.size(); }
  zcTreeItem* GetChild(size_t i) const { return i < m_apChildren.size() ? m_apChildren[i] : nullptr; }
  // Deletes the child (and its subtree); false when it is not a child of this item.
  bool DeleteChild(zcTreeItem* child);

private:
  std::vector<zcTreeItem*> m_apChildren;
};

// A named category; attaches itself as the last child of `parent` (null: a root).
class zcTreeItem_Category : public zcTreeItem {
public:
  zcTreeItem_Category(zcTreeItem* parent, const std::wstring& name, unsigned flag);
  int GetNodeType() const override { return 0; }
  const std::wstring& GetName() const { return m_sName; }
  // 1: views leave the category collapsed.
  unsigned GetFlag() const { return m_nFlag; }

private:
  std::wstring m_sName;
  unsigned m_nFlag;
};

// A condition: its number in the section's condition list and its filter (not owned).
class zcTreeItem_FilterCondition : public zcTreeItem {
public:
  zcTreeItem_FilterCondition() = default;
  void Init(int number, zcFilter* filter) { m_nNumber = number, m_pFilter = filter; }
  int GetNodeType() const override { return 1; }
  int GetNumber() const { return m_nNumber; }
  zcFilter* GetFilter() const { return m_pFilter; }

private:
  int m_nNumber = -1;
  zcFilter* m_pFilter = nullptr;
};
