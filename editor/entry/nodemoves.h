#pragma once
// Moving nodes among their siblings and entries past their homonyms, without windows. A node steps
// one place where the order is free (its parent takes text, or its children do not follow the
// structure anyway), else to the nearest place where the children stay valid; error nodes are
// stepped over and the parent re-read. Sections always keep their entries sorted, so an entry
// moves only past its neighbouring homonym, exchanging numbers. GUI thread.
#include "editor/entry/nodeedit.h"

class zcEntry;
class zcNode;

/// The index the node moves to among its siblings (an insertion index moving down), or -1 when
/// it may not move: needs the edit right and a node that is not an entry; steps over error
/// nodes; keeps element-only children valid under the parent's content model.
int zGetMoveUpTarget(zcNode* node);
int zGetMoveDownTarget(zcNode* node);
inline bool zMayMoveUp(zcNode* node) { return zGetMoveUpTarget(node) >= 0; }
inline bool zMayMoveDown(zcNode* node) { return zGetMoveDownTarget(node) >= 0; }
/// Whether the entry may move past its neighbouring homonym (a homonym number on the right side,
/// the right to edit).
bool zMayMoveEntryUp(zcEntry* entry);
bool zMayMoveEntryDown(zcEntry* entry);

/// Moves a node that is not an entry one step among its siblings (zGetMoveUpTarget).
zsNodeEditOutcome zNodeMove(zcNode* node, bool up);
/// The data side of an order error: moves a node that is not an entry down past the following
/// element siblings its parent's permitted-child order places before it (text between them stays
/// where it is). Nothing changes when none does or the node may not be edited.
zsNodeEditOutcome zNodeMoveIntoOrder(zcNode* node);
/// Moves an entry past its neighbouring homonym, exchanging their numbers;
/// both entries are checked out and marked changed.
zsNodeEditOutcome zEntryMove(zcEntry* entry, bool up);
