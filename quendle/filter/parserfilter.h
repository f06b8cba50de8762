// Parser rules as entry filters: an entry passes when the rule "root" matches the children of one
// of its nodes (any node; or only nodes of one element type, optionally reporting those that fail).
#pragma once

#include "quendle/filter/nodefilter.h"
#include "quendle/filter/parser.h"

class zcFilterParser : public zcFilterNode, public zcParser {
public:
  zcFilterParser() = default;
  const zGUID& GetGUID() const override;
  // Highlights each node whose children the rules matched.
  bool NodeMatch(zcNode* node) override;
  std::wstring GetFilterString() override { return L"Parser rules"; }
  // Call after the rules were cleared or reloaded: forgets the last error.
  void IMPORTANTOnRulesLoaded() { m_sLastError.clear(); }
  // The error of the parse that gave up ("" when none). Once a parse gave up the filter passes
  // nothing more until the rules are loaded again, so one runaway rules text costs one limit.
  const std::wstring& GetLastError() const { return m_sLastError; }
  // The matches of the last node that matched.
  const zsParseMatchInfo& GetLastMatch() const { return m_LastMatch; }

protected:
  // Matches "root" for one node: from its first child only (anchored) or from any child.
  bool Match(zcNode* node, bool anchored);
  std::wstring m_sLastError;
  zsParseMatchInfo m_LastMatch;
};

// Parser rules tried on the nodes of one element type only, from their first child: the entry
// passes when such a node matches (or, in report-failing mode, when one does not).
class zcFilterParserNode : public zcFilterParser {
public:
  explicit zcFilterParserNode(zcElement* elem, bool reportFailing = false) : m_pElement(elem), m_bReportFailing(reportFailing) {}
  const zGUID& GetGUID() const override;
  bool NodeMatch(zcNode* node) override;
  std::wstring GetFilterString() override;
  zcElement* GetElementLimit() const { return m_pElement; }
  bool ReportsFailing() const { return m_bReportFailing; }

private:
  zcElement* m_pElement;
  bool m_bReportFailing;
};
