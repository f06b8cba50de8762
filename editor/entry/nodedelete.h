#pragma once
// Deleting nodes on the user's request, without windows: the node with its subtree (the one delete
// every place that removes a node for the user calls: the tree, the keys, the preview's element
// menu), the node alone with its children taking its place, and a node's only text or CDATA child.
// Each asks the user's right, the structure rules, the remembered question and the check-outs
// before it takes the document's write lock for the change alone. GUI thread.
#include "editor/entry/nodeedit.h"
#include "quendle/model/nodechecks.h"  // zMayNotDelete

class zcNode;

/// Deletes `node` with its subtree: the reusable delete of every place that removes a node on the
/// user's request. Refuses entries, nodes zMayNotDelete names, a user without the edit right and
/// a refused check-out. References into the subtree's senses are shown in a question and removed
/// (their entries checked out and marked changed; a references node left without any goes with its
/// last one) when the user agrees; otherwise a node that is
/// not empty is deleted only after the remembered question ("/UserInterface/TreeView"
/// "DontShowNodeDeleteWarning") is answered Yes. The clipboard forgets the node; the parent's
/// automatic numbering is recomputed; the parent is re-read when an error node stood beside the
/// node. Selects the parent.
zsNodeEditOutcome zNodeDelete(zcNode* node, zcNodeEditViews* views = nullptr);
/// Deletes the node alone, its children taking its place, after the same question (unattended it
/// does nothing: the question is never skipped). References to the node when it is a sense are
/// shown in that question and removed as zNodeDelete removes them.
zsNodeEditOutcome zNodeDeleteThisOnly(zcNode* node, zcNodeEditViews* views = nullptr);
/// Deletes the node's first child when it is text (cdata false) or CDATA (cdata true).
zsNodeEditOutcome zNodeDeleteTextChild(zcNode* node, bool cdata, zcNodeEditViews* views = nullptr);
