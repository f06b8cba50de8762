// Library filters on patterns among children, siblings and attributes (the structure statistics
// link to them), and on repeated content.
#pragma once

#include <set>
#include <utility>

#include "quendle/filter/nodefilter.h"
#include "quendle/filter/nodetype.h"

class zcElement;
class zcAttribute;

// Nodes of the parent element whose children, in order, are exactly the list (a null entry
// stands for a child that is not an element: text, CDATA).
class zcFilterChildPatternMulti : public zcFilterNode {
public:
  zcFilterChildPatternMulti(zcElement* parent, std::vector<zcElement*> children)
      : m_pParent(parent), m_apChildren(std::move(children)) {}
  const zGUID& GetGUID() const override;
  bool NodeMatch(zcNode* node) override;
  std::wstring GetFilterString() override;
  zcElement* m_pParent;
  std::vector<zcElement*> m_apChildren;
};

// Nodes of the parent element whose child element types are exactly the set, or with sub set,
// include every element of the set.
class zcFilterChildPattern : public zcFilterNode {
public:
  zcFilterChildPattern(zcElement* parent, std::set<zcElement*> children, bool sub = false)
      : m_pParent(parent), m_Children(std::move(children)), m_bSub(sub) {}
  const zGUID& GetGUID() const override;
  bool NodeMatch(zcNode* node) override;
  std::wstring GetFilterString() override;
  zcElement* m_pParent;
  std::set<zcElement*> m_Children;
  bool m_bSub;
};

// Nodes of the element whose attributes with a value are exactly the set.
class zcFilterAttrPattern : public zcFilterNode {
public:
  zcFilterAttrPattern(zcElement* elem, std::set<zcAttribute*> attrs) : m_pElement(elem), m_Attributes(std::move(attrs)) {}
  const zGUID& GetGUID() const override;
  bool NodeMatch(zcNode* node) override;
  std::wstring GetFilterString() override;
  zcElement* m_pElement;
  std::set<zcAttribute*> m_Attributes;
};

// Nodes whose children's element types are exactly the set (the siblings seen together).
class zcFilterSiblingPattern : public zcFilterNode {
public:
  zcFilterSiblingPattern() = default;
  explicit zcFilterSiblingPattern(std::set<zcElement*> siblings) : m_SiblingElements(std::move(siblings)) {}
  const zGUID& GetGUID() const override;
  bool NodeMatch(zcNode* node) override;
  std::wstring GetFilterString() override;
  std::set<zcElement*> m_SiblingElements;
};

// Nodes of the first kind immediately followed by a sibling of the second kind.
class zcFilterSiblingPatternAdjacent : public zcFilterNode {
public:
  zcFilterSiblingPatternAdjacent() = default;
  zcFilterSiblingPatternAdjacent(const zcNodeTypeDescriptor& first, const zcNodeTypeDescriptor& second)
      : m_AdjacentPattern(first, second) {}
  const zGUID& GetGUID() const override;
  bool NodeMatch(zcNode* node) override;
  std::wstring GetFilterString() override;
  std::pair<zcNodeTypeDescriptor, zcNodeTypeDescriptor> m_AdjacentPattern;
};

// Nodes that have an earlier sibling with the same content (same element or class, attributes
// and subtree; node IDs do not count).
class zcFilterDoubles : public zcFilterNode {
public:
  const zGUID& GetGUID() const override;
  bool NodeMatch(zcNode* node) override;
  std::wstring GetFilterString() override { return L"Repeated content"; }
};
