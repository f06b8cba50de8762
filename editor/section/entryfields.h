#pragma once
// Adding a field (a definition, a translation equivalent) to an entry where it fits the entry's
// present structure best: of the places the structure definition offers for the field, the one
// whose elements the entry already has at the same depths wins.
#include <string>
#include <vector>

#include "Shared/editing/fields.h"
#include "quendle/model/dtd.h"

class zcEntry;
class zcNode;

/// The score of a field path for `scoring` (the entry, or a node of it): 1.0 plus, for each
/// element step j (from 1) at depth m = j below the entry that `scoring` has a descendant of at
/// that depth, 100 / j / m; divided by the number of steps. Paths of fewer than two element steps
/// below the entry score 1 / steps.
double zNewFieldScore(zcNode* scoring, const zcFieldsList& path);

/// What zAddNewField made: the new node (null when nothing was made) and the attribute the
/// field names (null for an element field); `bTextStored` tells whether the given text went in.
struct zsNewField
{
    zcNode* pNode = nullptr;
    zcAttribute* pAttribute = nullptr;
    bool bTextStored = false;
};

/// For each choice (element ID, attribute ID; 0 for an element field) in order until a field is
/// made: the candidate paths below the entry element (zBuildFieldsList to the tree view's depth)
/// are scored for `target` (the entry when null); the best (the first of equal ones) is built
/// into the entry and its leaf node returned. A non-empty `text` goes into the field's attribute
/// by its display form (a list attribute takes only items it has). Nothing changes when no choice
/// has a path. The caller checks the entry out first.
zsNewField zAddNewField(zcEntry* entry, const std::vector<zcAttributeDesc>& choices, const std::wstring& text,
                        zcNode* target);
