#pragma once
// A section window's filter selection (the include and exclude sets of ticked conditions, a
// mode per set, and how the panel shows the conditions) and the rule that combines the ticked
// conditions into one filter tree.
//
// Modes, for both sets: 0 none (include: every entry; exclude: nothing hidden), 1 any of the
// ticked conditions, 2 all of them, 3 all on the same node. The sets hold catalogue conditions,
// which they do not own. Window-free; GUI thread.
#include <vector>

class zcFilter;

class zcFilterTool
{
public:
    /// `treeSelection`: the conditions are shown as trees (the option "/Filter"
    /// "TreeSelectionList"), else as flat check lists.
    explicit zcFilterTool(bool treeSelection = true) : m_bUseFilterSelectTree(treeSelection) {}

    /// Ticks (appends once) or unticks a condition of the include set; null: a soft assertion.
    void SelectFilterConditionI(zcFilter* filter, bool select);
    /// The same for the exclude set.
    void SelectFilterConditionE(zcFilter* filter, bool select);
    bool IsSelectedI(const zcFilter* filter) const;
    bool IsSelectedE(const zcFilter* filter) const;
    /// Empties both sets and sets both modes to 0.
    void Clear();

    std::vector<zcFilter*> m_apFilterConditionsI;
    std::vector<zcFilter*> m_apFilterConditionsE;
    int m_nModeI = 0;
    int m_nModeE = 0;
    bool m_bUseFilterSelectTree;
};

/// Combines the selection into one filter, never null. Exclude part X: one condition negated
/// whatever the mode; several combined by mode 1 (or), 2 (and), 3 (same node) and negated, none
/// for mode 0. Include part R: one condition as it is whatever the mode; otherwise (none or
/// several) combined by the mode, none for mode 0. Result: R and X, R, X, or a negation without
/// operand (passes every entry). Every filter this allocates is appended to `created`; the
/// conditions themselves are never copied. Free the created filters with zDeleteBuiltFilters.
zcFilter* BuildFilterTree(const zcFilterTool& tool, std::vector<zcFilter*>& created);

/// Deletes the filters BuildFilterTree created (without their operands, which are the
/// catalogue's or in the list themselves) and empties the list.
void zDeleteBuiltFilters(std::vector<zcFilter*>& created);
