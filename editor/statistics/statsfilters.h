#pragma once
// The sibling-pattern filters of the statistics pages: the statistics command interface builds a
// filter from the element details page's "FILTER_SIBLING_PATTERN" and "..._ADJACENT" links and
// hands it to a section window. The reader has these filters too.
//
// Contract:
// - "FilterSiblingPattern" (document, window, n, n element IDs): the element types of the IDs as
//   one set (an ID naming no type, 0 for a text sibling, is left out; duplicates collapse).
//   "FilterSiblingPatternAdjacent" (document, window, class, ID, class, ID): the left and the
//   right node type (an ID naming no type gives no element type in its pair). A left type of any
//   kind (class -1, ID 0) before an element type is the left-sibling row of a first child: the
//   filter is then that element type's first children.
// - Arguments come from links and are checked: a vector shorter than its method needs (n counted
//   against the IDs given), a missing document or window, builds nothing and answers true; any
//   other method name (letter case counts) answers false.
// - The window receives the filter once (zcSectionFilterTarget::AddTemporaryUserFilter adds it
//   as a user condition and applies it) and owns it from then on.
// - GUI thread.
#include <memory>
#include <string>
#include <vector>

#include "quendle/runtime/interface.h"

class zcDocument;
class zcSectionFilterTarget;

/// The type tag a section window is passed under (zcVariant pointer arguments).
extern const char* const kSectionFilterTargetTag;

class zcInterfaceStatsController : public zcInterface
{
public:
    zcVariant ICallMethodNew(const char* method, const std::vector<zcVariant>& args) override;
};

/// The program's one statistics command interface.
zcInterfaceStatsController& zStatsController();

/// The method's arguments for a link's text after ":" ("7,9" or "13,0,1,7"): the document, the
/// window and the numbers of the comma-separated tokens (the sibling form first gives their
/// count). Empty pieces are dropped; what the tokens mean is checked by the method.
std::vector<zcVariant> zSiblingPatternLinkArgs(zcDocument* doc, zcSectionFilterTarget* window,
                                               const std::wstring& linkArgs, bool adjacent);
