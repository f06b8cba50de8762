// A comparison of two values of an entry, as the Find dialog's Compare mode searches with it:
// the first value from an attribute (each node carrying it) or from the results of a query path,
// one of twelve operators, and the second value from an attribute, a given text or a query path.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "quendle/filter/search.h"

class zcAttribute;
class zcNode;

// The operators, in the order the Compare page lists them (the index is the stored value).
enum zeCompareOperator : int {
  zCOMPARE_EQUAL = 0,
  zCOMPARE_NOT_EQUAL,
  zCOMPARE_LESS,
  zCOMPARE_LESS_EQUAL,
  zCOMPARE_GREATER,
  zCOMPARE_GREATER_EQUAL,
  zCOMPARE_CONTAINS,
  zCOMPARE_NOT_CONTAINS,
  zCOMPARE_CONTAINED_IN,
  zCOMPARE_NOT_CONTAINED_IN,
  zCOMPARE_EMPTY,
  zCOMPARE_NOT_EMPTY,
  zCOMPARE_COUNT
};

// The texts of the operators, index for index.
extern const wchar_t* const zCompareOperatorNames[zCOMPARE_COUNT];

// What to compare. Texts compare with `collate` (code-point order when empty); two values that
// both read wholly as numbers compare as numbers.
class zcOperandCompare {
public:
  zcAttribute* pAttr1 = nullptr;  // first value: this attribute of every node carrying it
  std::wstring sQuery1;           // or, without an attribute, the results of this query path
  int nOperator = zCOMPARE_EQUAL;
  zcAttribute* pAttr2 = nullptr;  // second value: the attribute (on the same node when it
                                  // carries it, else on every node of the entry that does)
  std::wstring sText2;            // and/or this text
  std::wstring sQuery2;           // and/or the results of this query path
  std::function<int(const std::wstring&, const std::wstring&)> collate;

  // Takes in the changes made since the last compile; false when there is nothing to compare
  // (no first value, or an operator outside the list).
  bool CompileConfig();
  bool IsCompiled() const { return m_bCompiled; }

private:
  bool m_bCompiled = false;
};

// Whether `op` holds between one value and another (not for the two empty tests).
bool zCompareValues(int op, const std::wstring& a, const std::wstring& b,
                    const std::function<int(const std::wstring&, const std::wstring&)>& collate);

// Finds where a compiled comparison holds in an entry.
class zcOperandCompareQuery {
public:
  explicit zcOperandCompareQuery(const zcOperandCompare& config) : m_Config(config) {}
  // Appends, in document order, each node whose first-value attribute holds the comparison (the
  // attribute's whole value as the place), or one result without a node when the query-path
  // values hold it. A value with several items holds when one item does. True when any was found.
  bool FindMatches(zcNode* entry, std::vector<zsSearchResult>& results) const;

private:
  const zcOperandCompare& m_Config;
};
