#pragma once
// The document clipboard of the entry tree, without windows: the tests that enable cut, copy and
// paste, and the commands. A cut node moves at paste time (into another section it is copied and
// stays); a copied node is cloned. Never into the clipboard node's own subtree. GUI thread.
#include "editor/entry/nodeedit.h"

class zcNode;

/// The clipboard tests of the menu items and keys: cut needs the edit right and no entry; copy no
/// entry; paste the edit right, an element target, a clipboard node the structure lets go under
/// the target, and a target outside the clipboard node's own subtree.
bool zMayCut(const zcNode* node);
bool zMayCopy(const zcNode* node);
bool zMayPaste(zcNode* node);
/// Remembers the node as cut or copied in its document's clipboard.
zsNodeEditOutcome zNodeCut(zcNode* node);
zsNodeEditOutcome zNodeCopy(zcNode* node);
/// Pastes the document's clipboard node as the node's child (after false) or next sibling. A cut
/// node moves (into another section: it is copied and stays); a copied one is cloned. Refused
/// where the structure forbids it and where the place lies inside the clipboard node's subtree.
/// A node of another document is copied with this document's element types, its references
/// leading to what stands at the same place here; those leading to what this document lacks are
/// left out and listed to the user in one message.
zsNodeEditOutcome zNodePaste(zcNode* node, bool after, zcNodeEditViews* views = nullptr);
