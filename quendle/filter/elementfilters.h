// Library filters on the shape of entries: element types, attribute values, list items, position
// among siblings, child counts, depth and node identity. Node filters highlight each node that
// matches; the others (entry tests) highlight nothing.
#pragma once

#include <set>

#include "quendle/filter/nodefilter.h"
#include "quendle/model/modeldefs.h"

class zcElement;
class zcAttribute;
class zcAttrList;
class zcDocument;

// Text and CDATA nodes with some text.
class zcFilterText : public zcFilterNode {
public:
  zcFilterText() = default;
  const zGUID& GetGUID() const override;
  bool NodeMatch(zcNode* node) override;
  std::wstring GetFilterString() override { return L"Text"; }
};

// Nodes of one element type.
class zcFilterElement : public zcFilterNode {
public:
  explicit zcFilterElement(zcElement* elem) : m_pElement(elem) {}
  const zGUID& GetGUID() const override;
  bool NodeMatch(zcNode* node) override;
  std::wstring GetFilterString() override;
  zcElement* m_pElement;
};

// Entries with no node of the element type.
class zcFilterNotElement : public zcFilter {
public:
  explicit zcFilterNotElement(zcElement* elem) : m_pElement(elem) {}
  const zGUID& GetGUID() const override;
  bool Pass(zcNode* entry, std::vector<zsHighlight>* highlights = nullptr) override;
  std::wstring GetFilterString() override;
  void GenerateHTMLTree(std::wstring& html, int depth, int& counter) override;
  zcElement* m_pElement;
};

// Nodes of an element whose attribute has a value (number attributes: a value other than 0), or
// with the empty test set, nodes whose attribute is empty.
class zcFilterAttribute : public zcFilterNode {
public:
  zcFilterAttribute(zcElement* elem, zcAttribute* attr, bool emptyTest = false)
      : m_pElement(elem), m_pAttribute(attr), m_bEmptyTest(emptyTest) {}
  const zGUID& GetGUID() const override;
  bool NodeMatch(zcNode* node) override;
  std::wstring GetFilterString() override;
  zcElement* m_pElement;
  zcAttribute* m_pAttribute;
  bool m_bEmptyTest;
};

// Nodes whose parent is of the element type (combine with zcFilterElement in an intersection for
// "X inside Y").
class zcFilterHasParent : public zcFilterNode {
public:
  explicit zcFilterHasParent(zcElement* elem) : m_pElement(elem) {}
  const zGUID& GetGUID() const override;
  bool NodeMatch(zcNode* node) override;
  std::wstring GetFilterString() override;
  zcElement* m_pElement;
};

// Element nodes below the entry that are the first (last) child of their parent.
class zcFilterFirstChild : public zcFilterNode {
public:
  const zGUID& GetGUID() const override;
  bool NodeMatch(zcNode* node) override;
  std::wstring GetFilterString() override { return L"First child"; }
};
class zcFilterLastChild : public zcFilterNode {
public:
  const zGUID& GetGUID() const override;
  bool NodeMatch(zcNode* node) override;
  std::wstring GetFilterString() override { return L"Last child"; }
};

// Nodes of the parent element (null: of any element type but the dictionary and section types)
// whose number of children of the child element (or, with no child element, of the node class;
// zFILTER_ANY_CHILD: children of every kind) compares to count: comparison -2 less, -1 at most,
// 0 equal, 1 at least, 2 more. A count of -1 means "one or more" whatever the comparison.
constexpr int zFILTER_ANY_CHILD = -1;
class zcFilterElementChild : public zcFilterNode {
public:
  zcFilterElementChild(zcElement* parent, zcElement* child, int count = -1, int comparison = 0,
                       int nodeClass = 0)
      : m_pParent(parent), m_pChild(child), m_nCount(count), m_nComparison(comparison), m_nClass(nodeClass) {}
  const zGUID& GetGUID() const override;
  bool NodeMatch(zcNode* node) override;
  std::wstring GetFilterString() override;
  zcElement* m_pParent;
  zcElement* m_pChild;
  int m_nCount;
  int m_nComparison;
  int m_nClass;
};

// Nodes with a list attribute over the list whose value holds the item (itemID < 0: any item).
class zcFilterList : public zcFilterNode {
public:
  explicit zcFilterList(zcAttrList* list, int itemID = -1) : m_pList(list), m_nItemID(itemID) {}
  const zGUID& GetGUID() const override;
  bool NodeMatch(zcNode* node) override;
  std::wstring GetFilterString() override;
  zcAttrList* m_pList;
  int m_nItemID;
};

// Nodes of the element whose list attribute holds the item.
class zcFilterAttrListItem : public zcFilterNode {
public:
  zcFilterAttrListItem(zcElement* elem, zcAttribute* attr, int itemID)
      : m_pElement(elem), m_pAttribute(attr), m_nItemID(itemID) {}
  const zGUID& GetGUID() const override;
  bool NodeMatch(zcNode* node) override;
  std::wstring GetFilterString() override;
  zcElement* m_pElement;
  zcAttribute* m_pAttribute;
  int m_nItemID;
};

// Nodes of the element whose list attribute (over the list) holds exactly n items.
class zcFilterNItemsCount : public zcFilterNode {
public:
  zcFilterNItemsCount(zcElement* elem, zcAttribute* attr, zcAttrList* list, int n)
      : m_pElement(elem), m_pAttribute(attr), m_pList(list), m_nCount(n) {}
  const zGUID& GetGUID() const override;
  bool NodeMatch(zcNode* node) override;
  std::wstring GetFilterString() override;
  zcElement* m_pElement;
  zcAttribute* m_pAttribute;
  zcAttrList* m_pList;
  int m_nCount;
};

// Nodes at least n levels below their entry (the entry's children are at depth 1).
class zcFilterNodeDepth : public zcFilterNode {
public:
  zcFilterNodeDepth(zcDocument* doc, int n) : m_pDoc(doc), m_nDepth(n) {}
  const zGUID& GetGUID() const override;
  bool NodeMatch(zcNode* node) override;
  std::wstring GetFilterString() override;
  zcDocument* m_pDoc;
  int m_nDepth;
};

// Element nodes nested in at least n ancestors of their own element type.
class zcFilterNodeNestedDepth : public zcFilterNode {
public:
  zcFilterNodeNestedDepth(zcDocument* doc, int n) : m_pDoc(doc), m_nDepth(n) {}
  const zGUID& GetGUID() const override;
  bool NodeMatch(zcNode* node) override;
  std::wstring GetFilterString() override;
  zcDocument* m_pDoc;
  int m_nDepth;
};

// The node with the ID.
class zcFilterNodeID : public zcFilterNode {
public:
  explicit zcFilterNodeID(moID id) : m_nID(id) {}
  const zGUID& GetGUID() const override;
  bool NodeMatch(zcNode* node) override;
  std::wstring GetFilterString() override;
  moID m_nID;
};

// Entries of a set, by node ID (the set stays valid when entries are reloaded or deleted).
class zcFilterEntrySetID : public zcFilter {
public:
  explicit zcFilterEntrySetID(std::set<moID> ids) : m_IDs(std::move(ids)) {}
  const zGUID& GetGUID() const override;
  bool Pass(zcNode* entry, std::vector<zsHighlight>* highlights = nullptr) override;
  std::wstring GetFilterString() override;
  bool RequiresLoadedEntries() override { return false; }
  void GenerateHTMLTree(std::wstring& html, int depth, int& counter) override;
  std::set<moID> m_IDs;
};

// Entries of a set given as entries; kept as their IDs, so the set never holds entry pointers.
class zcFilterEntrySet : public zcFilterEntrySetID {
public:
  explicit zcFilterEntrySet(const std::set<zcNode*>& entries);
  const zGUID& GetGUID() const override;
};

// Entries whose section holds another entry with the same lemma sign.
class zcFilterHomographs : public zcFilter {
public:
  const zGUID& GetGUID() const override;
  bool Pass(zcNode* entry, std::vector<zsHighlight>* highlights = nullptr) override;
  std::wstring GetFilterString() override { return L"Homographs"; }
  bool RequiresLoadedEntries() override { return false; }
  void GenerateHTMLTree(std::wstring& html, int depth, int& counter) override;
};

// Nodes whose text or a text attribute holds a formatting tag ("%" and a tag letter).
class zcFilterMarkup : public zcFilterNode {
public:
  const zGUID& GetGUID() const override;
  bool NodeMatch(zcNode* node) override;
  std::wstring GetFilterString() override { return L"Markup"; }
};
