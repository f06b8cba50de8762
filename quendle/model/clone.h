// Records for copying node trees (within or between documents) and for comparing them.
#pragma once

#include <string>
#include <vector>

#include "quendle/model/modeldefs.h"

class zcDocument;
class zcNode;
class zcElement;
class zcAttribute;
struct zsCompareContext;

// How a clone copies. Between documents element types, attribute types and list items are
// matched by name; with bMergeDTDs missing ones are created, otherwise their values are dropped.
class zcCloneContext {
public:
  struct zcField {
    zcElement* pElem = nullptr;
    zcAttribute* pAttr = nullptr;
  };
  zcDocument* pTargetDoc = nullptr;
  zcDocument* pSourceDoc = nullptr;
  // Copy attribute values over existing ones (otherwise only empty values are filled).
  bool bOverwriteAttributes = true;
  bool bMergeDTDs = false;
  // Skip source children equal (CompareTree) to a child the target already has, compared with
  // pDuplicateCompare's options when set (its results are not touched), otherwise the defaults.
  bool bSkipDuplicates = false;
  const zsCompareContext* pDuplicateCompare = nullptr;
  // Attribute values not copied.
  std::vector<zcField> aIgnoreFields;
  // List cross-reference nodes in apRefL (copies) and apRefR (sources) for the caller.
  bool bRefsAtEnd = false;
  std::vector<zcNode*> apRefL;
  std::vector<zcNode*> apRefR;
  // References copied from another document (pSourceDoc) lead to the nodes of pTargetDoc that
  // stand where their targets stand there (same section, lemma sign, homonym number and child
  // positions), not to the IDs, which name other nodes here. Off: the IDs are copied as they are.
  bool bMapReferences = false;
  // Result with bMapReferences: the targets pTargetDoc lacks (those references are left out of
  // the copy), named "lemma [n], node 1.2" as they stand in the source.
  std::vector<std::wstring> asUnresolvedRefs;
};

// A node of one side with its counterpart on the other.
struct zcCompareHighlight {
  zcNode* pNode = nullptr;
  zcAttribute* pAttr = nullptr;
  zcNode* pNodeOther = nullptr;
  zcAttribute* pAttrOther = nullptr;
};

// Options and results of a tree comparison.
struct zsCompareContext {
  // Options.
  bool bStrictAttributeTypes = false;  // data types must match too
  // Two nodes of different element types (other documents) are of the same type when each of
  // the switches that is on holds: equal element IDs, equal element names. Both off: any type.
  bool bCompareElementIDs = false;
  bool bCompareElementTypesByName = true;
  // Attribute values of different element types are paired by attribute name; off, by their
  // place in the element (an attribute at the same place with another name pairs with nothing).
  bool bCompareAttributesByName = true;
  bool bCompareNodeIDs = false;
  bool bCountDifferences = false;      // keep going after the first difference
  bool bCollectHighlights = false;     // a differing text node is recorded without attributes
  // Results.
  int nChanged = 0;
  int nOnlyHere = 0;
  int nOnlyThere = 0;
  std::vector<zcCompareHighlight> aHighlightsL;
  std::vector<zcCompareHighlight> aHighlightsR;
};

// One difference between two trees.
struct zcDiff {
  int nType = DIFF_UNDEFINED;
  zcNode* pNodeL = nullptr;
  zcNode* pNodeR = nullptr;
  zcAttribute* pAttrL = nullptr;
  zcAttribute* pAttrR = nullptr;
};
