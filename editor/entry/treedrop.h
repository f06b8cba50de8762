#pragma once
// Where a node dragged in the entry tree lands and the move itself, as the structure definition
// allows: under the target when the target may hold it, else beside the target (just before it
// when both are text, both CDATA or both the same element; else at the end of the target's
// parent), never into the dragged node's own subtree, beside an entry or into another section.
// Window-free; the caller holds the document's write lock for MoveDraggedNode.
class zcNode;

/// A drop place: the new parent and the position among its children (-1: at the end).
struct zsDropPlace
{
    zcNode* pParent = nullptr;
    int nIndex = -1;
};

/// The place `source` would go when dropped on `target`; false when it may go nowhere.
bool zGetDropPlace(zcNode* source, zcNode* target, zsDropPlace& place);

/// The outcome of a move.
struct zsDropMove
{
    bool bMoved = false;
    zcNode* pOldParent = nullptr;
    zcNode* pNewParent = nullptr;
    bool bReferencesChanged = false;  ///< cross-references moved or moved into
};

/// Moves `source` to its drop place on `target` within one section: marks it modified, renumbers
/// the old and the new parent, re-reads the entries after a text move and sets the document's
/// references-changed flag when cross-references are involved. The rights are the caller's to ask.
zsDropMove zMoveDraggedNode(zcNode* source, zcNode* target);
