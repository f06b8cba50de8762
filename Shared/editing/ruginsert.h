#pragma once
// Rug insertion: a new node of an element put between a node and all of its children, which keep
// their order below the new node.
class zcDocument;
class zcNode;
class zcElement;

/// Inserts a new node of `elem` (with an ID) as the node's only child and moves the node's
/// children, in order, below it; recomputes the automatic numbering below the new node, marks the
/// entry changed and the document dirty and triggers Evt_EntryChanged. Refused (null, nothing
/// changes) without node, document or element, without the right to edit entries, for an element
/// the node's element does not list as a child (unless the superuser switch allows any child) and
/// when the entry's check-out is refused. The change is made under the document's write lock.
zcNode* zNodeAddChildRugInsert(zcNode* node, zcDocument* doc, zcElement* elem);
