// Node-level tests: conditions on a single node, sets of them, and the filter base that passes an
// entry when any node inside it matches.
#pragma once

#include <string>
#include <vector>

#include "quendle/model/filter.h"

class zcNode;

// A named test on one node.
class zcNodeCondition {
public:
  virtual ~zcNodeCondition() = default;
  virtual std::wstring name() const = 0;
  virtual bool match(zcNode* node) = 0;
};

// Conditions that must all hold for one node; owns them. An empty set matches every node.
class zcNodeConditionSet {
public:
  zcNodeConditionSet() = default;
  ~zcNodeConditionSet();
  zcNodeConditionSet(const zcNodeConditionSet&) = delete;
  zcNodeConditionSet& operator=(const zcNodeConditionSet&) = delete;
  void AddCondition(zcNodeCondition* cond);  // takes ownership
  size_t GetNumConditions() const { return m_apConditions.size(); }
  zcNodeCondition* GetCondition(size_t i) const { return i < m_apConditions.size() ? m_apConditions[i] : nullptr; }
  bool ConditionMatch(zcNode* node);

private:
  std::vector<zcNodeCondition*> m_apConditions;
};

// A text node whose next sibling is a text node too (they should have been one node).
class zcConditionAdjacentTextNodes : public zcNodeCondition {
public:
  std::wstring name() const override { return L"Adjacent text nodes"; }
  bool match(zcNode* node) override;
};

// Something that tests single nodes and has a name for lists of conditions.
class zcNodeConditionTest {
public:
  virtual ~zcNodeConditionTest() = default;
  virtual bool NodeMatches(zcNode* node) = 0;
  virtual std::wstring GetCondName() = 0;
};

// A filter that looks at every node of the entry (the entry included, document order): the entry
// passes when at least one node matches, and each matching node is highlighted as a whole.
class zcFilterNode : public zcFilter, public zcNodeConditionTest {
public:
  virtual bool NodeMatch(zcNode* node) = 0;
  bool Pass(zcNode* entry, std::vector<zsHighlight>* highlights = nullptr) override;
  bool NodeMatches(zcNode* node) override { return NodeMatch(node); }
  std::wstring GetCondName() override { return GetFilterString(); }
  // Drawing statement for this filter alone (combining filters add their operands).
  void GenerateHTMLTree(std::wstring& html, int depth, int& counter) override;
};

// A node filter over one owned condition.
class zcFilterNodeGeneric : public zcFilterNode {
public:
  explicit zcFilterNodeGeneric(zcNodeCondition* cond) : m_pCondition(cond) {}
  ~zcFilterNodeGeneric() override;
  const zGUID& GetGUID() const override;
  bool NodeMatch(zcNode* node) override { return m_pCondition && m_pCondition->match(node); }
  std::wstring GetFilterString() override { return m_pCondition ? m_pCondition->name() : std::wstring(); }
  zcNodeCondition* GetCondition() const { return m_pCondition; }

private:
  zcNodeCondition* m_pCondition;
};

// Appends one drawing statement "t.add(id, parent, "text");" (`depth` is the parent box's
// number) with the text escaped for a JavaScript string; returns the new box's number, which a
// combination passes on to its operands as their parent.
int zAddFilterHTMLTreeLine(std::wstring& html, int depth, int& counter, const std::wstring& text);
