// Validation of a tree against its structure definition: children the parent's element type does
// not permit or permits in another number, siblings out of the permitted order, required
// attributes without a value; and the filter that passes entries with such faults or parse errors.
//
// Contract: the zDTDValidate_* functions look at one node (its children, its next sibling or its
// own values), append what they find and always return true, so they serve as callbacks of
// zcNode::ForAllNodes with the list as context. They read only; callers hold the read lock.
// Nodes without element type, and the children of text, error and reference nodes, are never
// reported.
#pragma once

#include <functional>
#include <vector>

#include "quendle/filter/nodefilter.h"
#include "quendle/model/modeldefs.h"

class zcNode;
class zcElement;
class zcAttribute;

// Relation kind of a child that its parent's element type does not list at all.
constexpr int DTD_CHILD_NOTALLOWED = 4;

// A child relation broken at a node:
// - a child whose element type the parent's type does not list (node: the child, relation
//   DTD_CHILD_NOTALLOWED), or a non-blank text or CDATA child under a parent without text content
//   (node: the text, child element null, class its class, relation DTD_CHILD_NOTALLOWED);
// - a listed relation whose count does not hold ("one": not exactly one child of the type, "one or
//   more": none, "zero or one": two or more; node: the parent, relation the constraint 0..3).
struct SConstraintViolation {
  zcNode* pNode = nullptr;
  zcElement* pParentElement = nullptr;
  zcElement* pChildElement = nullptr;  // null for a text child
  int nChildClass = 0;                 // the child's node class (NODE_TEXTNODE for text)
  int nRelation = DTD_CHILD_NOTALLOWED;
};

// A node followed by a sibling (the next element sibling) whose element type the parent's
// permitted-child order places before the node's.
struct SOrderViolation {
  zcElement* pParentElement = nullptr;
  zcElement* pElement = nullptr;
  zcElement* pNextElement = nullptr;
  zcNode* pNode = nullptr;
};

// A required attribute (ATTRDEF_REQUIRED) without a value of its own on a node.
struct SRequiredAttribute {
  zcNode* pNode = nullptr;
  zcElement* pElement = nullptr;
  zcAttribute* pAttribute = nullptr;
};

// Checks the children of `node`; ctx is a std::vector<SConstraintViolation>*.
bool zDTDValidate_BrokenConstraint(zcNode* node, void* ctx);
// Checks `node` against its next element sibling; ctx is a std::vector<SOrderViolation>*.
bool zDTDValidate_BrokenOrder(zcNode* node, void* ctx);

// The place a parent's permitted-child order gives a child element type: the index of its child
// relation, -1 when the parent's element does not list it.
using zfnChildRank = std::function<int(const zcElement* parent, unsigned childType)>;
// The order check of zDTDValidate_BrokenOrder under the order `rank` gives (the structure's own
// when null): the next element sibling of `node` when that order places it before `node`, else
// null. What the structure would report under a changed order is counted with it, nothing changed.
zcNode* zDTDOrderBreakingSibling(zcNode* node, const zfnChildRank& rank = nullptr);
// Checks the required attributes of `node`; ctx is a std::vector<SRequiredAttribute>*.
bool zDTDValidate_MissingRequired(zcNode* node, void* ctx);

// What zcFilterDTDValidate checks (bits; 0 means all four).
enum : int {
  DTDVALIDATE_CHILDREN = 1,
  DTDVALIDATE_ORDER = 2,
  DTDVALIDATE_REQUIRED = 4,
  DTDVALIDATE_PARSEERRORS = 8,
};

// Entries with at least one fault of the checked kinds; parse errors are error nodes, of one
// parse-error type when nParseErrorType is not 0. Each offending node is highlighted.
class zcFilterDTDValidate : public zcFilter {
public:
  explicit zcFilterDTDValidate(int checks = 0, unsigned parseErrorType = 0);
  const zGUID& GetGUID() const override;
  bool Pass(zcNode* entry, std::vector<zsHighlight>* highlights = nullptr) override;
  std::wstring GetFilterString() override;
  void GenerateHTMLTree(std::wstring& html, int depth, int& counter) override;
  int m_nChecks;
  unsigned m_nParseErrorType;
};
