/*
 * Tests an entry node by node, so that it passes when one node in its tree matches. Pass hands the
 * tree to WalkMatches, which calls the virtual NodeMatch; the generic filter forwards that call to
 * the condition it owns.
 */
#include "quendle/filter/nodefilter.h"

#include "quendle/model/highlight.h"
#include "quendle/model/node.h"
#include "quendle/text/escape.h"
#include "quendle/text/strings.h"

zcNodeConditionSet::~zcNodeConditionSet() {
  for (zcNodeCondition* c : m_apConditions) delete c;
}

void zcNodeConditionSet::AddCondition(zcNodeCondition* cond) {
  if (cond) m_apConditions.push_back(cond);
}

bool zcNodeConditionSet::ConditionMatch(zcNode* node) {
  for (zcNodeCondition* c : m_apConditions)
    if (!c->match(node)) return false;
  return true;
}

bool zcConditionAdjacentTextNodes::match(zcNode* node) {
  // The last text of a run does not match, as no text follows it: of three in a row, the first two
  // do.
  if (!node || !node->IsClass(NODE_TEXTNODE)) return false;
  zcNode* next = node->GetNext();
  return next && next->IsClass(NODE_TEXTNODE);
}

namespace {
// Depth-first over node and its descendants; stops early when no highlights are wanted.
bool WalkMatches(zcFilterNode& f, zcNode* node, std::vector<zsHighlight>* highlights) {
  bool any = false;
  if (f.NodeMatch(node)) {
    // Without a highlight list the first hit settles the answer. With one the walk goes on, also
    // below a matching node, so nested matches are recorded too.
    if (!highlights) return true;
    highlights->emplace_back(node, nullptr);
    any = true;
  }
  for (zcNode* c : node->GetChildren()) {
    if (WalkMatches(f, c, highlights)) {
      any = true;
      if (!highlights) return true;
    }
  }
  return any;
}
}  // namespace

bool zcFilterNode::Pass(zcNode* entry, std::vector<zsHighlight>* highlights) {
  return entry && WalkMatches(*this, entry, highlights);
}

void zcFilterNode::GenerateHTMLTree(std::wstring& html, int depth, int& counter) {
  zAddFilterHTMLTreeLine(html, depth, counter, GetFilterString());
}

zcFilterNodeGeneric::~zcFilterNodeGeneric() { delete m_pCondition; }

const zGUID& zcFilterNodeGeneric::GetGUID() const {
  static const zGUID g = zStringToGUID(L"{4C0B3A51-6E2D-4F0A-9B7E-1D2C3A4B5C61}");
  return g;
}

int zAddFilterHTMLTreeLine(std::wstring& html, int depth, int& counter, const std::wstring& text) {
  // The counter is raised before use: from 0, the first box gets number 1.
  int id = ++counter;
  html += L"t.add(" + zIntToString(id) + L", " + zIntToString(depth) + L", \"" + zEscapeJSString(text) + L"\");\n";
  return id;
}
