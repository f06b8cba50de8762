/*
 * Keeps the ticked include and exclude conditions as two lists of borrowed filter pointers, each
 * with a mode, and turns them into one filter. BuildFilterTree joins each side by its mode,
 * negates the exclude side and ands the two. What it allocates goes into the caller's list, which
 * zDeleteBuiltFilters frees once the tree is out of use.
 */
#include "editor/filtering/filtertool.h"

#include <algorithm>

#include "quendle/base/assert.h"
#include "quendle/filter/combine.h"

namespace
{
// Selecting twice or unselecting an absent filter changes nothing, so repeated calls leave a
// filter in the set at most once.
void Select(std::vector<zcFilter*>& set, zcFilter* filter, bool select)
{
    if (ZSOFTASSERT(filter != nullptr, "pFilter!=NULL"))
        return;
    const auto it = std::find(set.begin(), set.end(), filter);
    if (select && it == set.end())
        set.push_back(filter);
    else if (!select && it != set.end())
        set.erase(it);
}

/// A new combination of the conditions by mode (1 or, 2 and, 3 same node); null for other modes.
zcFilter* Combine(int mode, const std::vector<zcFilter*>& conditions, std::vector<zcFilter*>& created)
{
    zcFilter* combined = nullptr;
    switch (mode) {
    case 1: combined = new zcFilterOr; break;
    case 2: combined = new zcFilterAnd; break;
    case 3: combined = new zcFilterNodeIntersection; break;
    default: return nullptr;
    }
    combined->m_apFilters = conditions;
    created.push_back(combined);
    return combined;
}
} // namespace

void zcFilterTool::SelectFilterConditionI(zcFilter* filter, bool select)
{
    Select(m_apFilterConditionsI, filter, select);
}

void zcFilterTool::SelectFilterConditionE(zcFilter* filter, bool select)
{
    Select(m_apFilterConditionsE, filter, select);
}

bool zcFilterTool::IsSelectedI(const zcFilter* filter) const
{
    return std::find(m_apFilterConditionsI.begin(), m_apFilterConditionsI.end(), filter) != m_apFilterConditionsI.end();
}

bool zcFilterTool::IsSelectedE(const zcFilter* filter) const
{
    return std::find(m_apFilterConditionsE.begin(), m_apFilterConditionsE.end(), filter) != m_apFilterConditionsE.end();
}

void zcFilterTool::Clear()
{
    m_apFilterConditionsI.clear();
    m_apFilterConditionsE.clear();
    m_nModeI = 0;
    m_nModeE = 0;
}

// With a and b included in mode 2 and c excluded, `created` receives Not(c), And(a, b) and the And
// of both, which is returned. A lone include condition without excludes is returned itself and is
// not in `created`, so free the list, not the result.
zcFilter* BuildFilterTree(const zcFilterTool& tool, std::vector<zcFilter*>& created)
{
    zcFilter* exclude = nullptr;
    const auto& e = tool.m_apFilterConditionsE;
    if (e.size() == 1) {
        exclude = new zcFilterNot(e[0]);
        created.push_back(exclude);
    } else if (e.size() > 1) {
        // In mode 0 Combine gives null and two or more exclude conditions have no effect; a single
        // one is negated whatever the mode.
        if (zcFilter* combined = Combine(tool.m_nModeE, e, created)) {
            exclude = new zcFilterNot(combined);
            created.push_back(exclude);
        }
    }
    const auto& i = tool.m_apFilterConditionsI;
    zcFilter* include = i.size() == 1 ? i[0] : Combine(tool.m_nModeI, i, created);

    if (include && exclude) {
        auto* both = new zcFilterAnd;
        both->m_apFilters = {include, exclude};
        created.push_back(both);
        return both;
    }
    if (include)
        return include;
    if (exclude)
        return exclude;
    // Neither side gave a filter; the result is still not null.
    zcFilter* all = new zcFilterNot(nullptr);
    created.push_back(all);
    return all;
}

void zDeleteBuiltFilters(std::vector<zcFilter*>& created)
{
    // The combinations do not own their operands here: the leaves are the catalogue's, and the
    // inner combinations are in the list themselves.
    for (zcFilter* f : created)
        f->m_apFilters.clear();
    for (zcFilter* f : created)
        delete f;
    created.clear();
}
