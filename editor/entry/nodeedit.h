#pragma once
// The numbered node commands of the entry tree's context menu, without windows: deleting a node
// (with its subtree, alone, or its only text child), adding elements and text, making a
// sub-element, new node IDs, the document clipboard (cut, copy, paste as child or after), moving
// a node among its siblings, moving entries among their homonyms, and making a translation
// equivalent a sense of its own.
//
// Every command that changes the document asks, in this order: the user's right to edit entries
// (closed in the reader, so the reader changes nothing), the structure rules, its question (the
// remembered-question box), the check-out of every entry it changes; only then does it take the
// document's write lock, for the change alone. A changed entry is stamped and marked changed, the
// document dirty, and Evt_EntryChanged is triggered for it. GUI thread.
#include <string>
#include <vector>

#include "quendle/model/checkout.h"

class zcDocument;
class zcElement;
class zcEntry;
class zcNode;
struct zcFieldsList;

/// The command ids of the node menu.
enum zeNodeCommand : int
{
    Node_EditCommandFirst = 10000,
    Node_DeleteThisOnly = 10001,
    Node_Delete = 10002,
    Node_Cut = 10003,
    Node_Copy = 10004,
    Node_Paste = 10005,
    Node_PasteAfter = 10006,
    Node_PasteAll = 10007,
    Node_DemoteToSubentry = 10008,
    Node_DemoteTaggedToSubentries = 10009,
    Node_PasteEntriesAsSubentriesCut = 10010,
    Node_PasteEntriesAsSubentriesCopy = 10011,
    Node_PromoteCopy = 10012,
    Node_PromoteMove = 10013,
    Node_DeleteTextChild = 10014,
    Node_DeleteCDATAChild = 10015,
    Node_AddElement = 10016,  ///< up to 10271: the index in the field list is id - 10016
    Node_AddElementLast = 10271,
    Node_AddText = 10273,
    Node_AddOrEditTextDlg = 10274,
    Node_MakeSubElement = 10275,
    Node_AssignNewID = 10276,
    Node_FixDuplicateIDsWithinEntry = 10277,
    Node_InsertAfter = 10278,
    Node_InsertTextAfter = 10279,
    Node_MoveUp = 10280,
    Node_MoveDn = 10281,
    Node_ElementCommandsSubmenu = 10282,
    Node_Element_Styles_EditStyle = 10283,
    Node_Element_Styles_ToggleVisible = 10284,
    Node_Element_Stats_Details = 10285,
    Node_Element_Filter = 10291,
    Node_zQuery = 10292,
    Ref_Edit = 10806,
    TE_MakeSense = 10807,
    Node_EditCommandLast = 10808,
};

/// The name of a command id for logs and traces; "?" for ids without one.
const char* zGetEditCommandName(int id);

/// What a command did, for the views that show the document.
struct zsNodeEditOutcome
{
    bool bChanged = false;         ///< the document changed
    zcNode* pSelect = nullptr;     ///< the node the views select afterwards (null: leave it)
    zcEntry* pRefused = nullptr;   ///< an entry whose check-out was refused
    zeChangedStatus eRefusedStatus = CHANGEDSTATUS_NONE;
    std::vector<zcEntry*> aChanged;  ///< entries marked changed (the node's own first)
    bool bRefCacheStale = false;   ///< cross-references moved: the sections rebuild their caches
    zcEntry* pSwappedWith = nullptr;  ///< an entry move: the homonym that changed places with it
};

/// What the views do while a command runs: let go of a subtree before it leaves the document.
class zcNodeEditViews
{
public:
    virtual ~zcNodeEditViews() = default;
    /// `node` and its subtree are about to leave the document; `next` is shown instead.
    virtual void NodeLeaving(zcNode* node, zcNode* next) {}
};

// ---- rules

/// Nodes that no command deletes: none, the document root, the dictionary, sections, nodes
/// without parent.
bool zMayNotDelete(const zcNode* node);
/// The clipboard tests of the menu items and keys: cut needs the edit right and no entry; copy no
/// entry; paste the edit right, an element target, a clipboard node the structure lets go under
/// the target, and a target outside the clipboard node's own subtree.
bool zMayCut(const zcNode* node);
bool zMayCopy(const zcNode* node);
bool zMayPaste(zcNode* node);
/// The index the node moves to among its siblings (an insertion index moving down), or -1 when
/// it may not move: needs the edit right and a node that is not an entry; steps over error
/// nodes; keeps element-only children valid under the parent's content model.
int zGetMoveUpTarget(zcNode* node);
int zGetMoveDownTarget(zcNode* node);
inline bool zMayMoveUp(zcNode* node) { return zGetMoveUpTarget(node) >= 0; }
inline bool zMayMoveDown(zcNode* node) { return zGetMoveDownTarget(node) >= 0; }
/// Whether the entry's homonym moves are possible (sorted section, the right to edit).
bool zMayMoveEntryUp(zcEntry* entry);
bool zMayMoveEntryDown(zcEntry* entry);

// ---- field lists

/// The editor's list of fields that can be added below `elem`: elements only, down to "/TreeView"
/// "MaxDepth" (1..100, default 3); warns when building took more than 500 ms.
void zBuildFieldsList_TempWrapper(zcDocument* doc, std::vector<zcFieldsList>& list, zcElement* elem);
/// Drops the start element's own path and puts one-step paths before the deeper ones, each group
/// in its order.
void zTrimAndReorderFieldsList(std::vector<zcFieldsList>& list);
/// The trimmed list the add items show and the add command uses.
std::vector<zcFieldsList> zNodeAddFieldsList(zcDocument* doc, zcNode* node);

// ---- commands

/// Deletes `node` with its subtree: the reusable delete of every place that removes a node on the
/// user's request. Refuses entries, nodes zMayNotDelete names, a user without the edit right and
/// a refused check-out. References into the subtree's senses are shown in a question and removed
/// (their entries checked out and marked changed) when the user agrees; otherwise a node that is
/// not empty is deleted only after the remembered question ("/UserInterface/TreeView"
/// "DontShowNodeDeleteWarning") is answered Yes. The clipboard forgets the node; the parent's
/// automatic numbering is recomputed; the parent is re-read when an error node stood beside the
/// node. Selects the parent.
zsNodeEditOutcome zNodeDelete(zcNode* node, zcNodeEditViews* views = nullptr);
/// Deletes the node alone, its children taking its place, after the same question (unattended it
/// does nothing: the question is never skipped).
zsNodeEditOutcome zNodeDeleteThisOnly(zcNode* node, zcNodeEditViews* views = nullptr);
/// Deletes the node's first child when it is text (cdata false) or CDATA (cdata true).
zsNodeEditOutcome zNodeDeleteTextChild(zcNode* node, bool cdata, zcNodeEditViews* views = nullptr);
/// Adds the field of index `index` of zNodeAddFieldsList below the node.
zsNodeEditOutcome zNodeAddElement(zcNode* node, int index);
/// Appends an empty text child; with `dialog`, asks for its text first (editing the only text
/// child instead when there is one).
zsNodeEditOutcome zNodeAddText(zcNode* node, bool dialog);
/// Inserts an empty text node after the node (its parent must allow text).
zsNodeEditOutcome zNodeInsertTextAfter(zcNode* node);
/// Puts a new node of the node's own element in its place and the node under it.
zsNodeEditOutcome zNodeMakeSubElement(zcNode* node);
/// Gives the node a fresh ID after the warning question.
zsNodeEditOutcome zNodeAssignNewID(zcNode* node);
/// Remembers the node as cut or copied in its document's clipboard.
zsNodeEditOutcome zNodeCut(zcNode* node);
zsNodeEditOutcome zNodeCopy(zcNode* node);
/// Pastes the document's clipboard node as the node's child (after false) or next sibling. A cut
/// node moves (into another section: it is copied and stays); a copied one is cloned. Refused
/// where the structure forbids it and where the place lies inside the clipboard node's subtree.
zsNodeEditOutcome zNodePaste(zcNode* node, bool after, zcNodeEditViews* views = nullptr);
/// Moves a node that is not an entry one step among its siblings (zGetMoveUpTarget).
zsNodeEditOutcome zNodeMove(zcNode* node, bool up);
/// Moves an entry of a sorted section past its neighbouring homonym, exchanging their numbers;
/// both entries are checked out and marked changed.
zsNodeEditOutcome zEntryMove(zcEntry* entry, bool up);
/// Makes a translation equivalent under a sense a sense of its own in the nearest entry.
zsNodeEditOutcome zNodeMakeSeparateSense(zcNode* te);
/// The new sense holding `te`, added to `lemmaParent`; the old sense gets a fresh required
/// equivalent when it needs one. The caller has checked everything and holds the write lock.
zcNode* MakeNewSense(zcDocument* doc, zcNode* sense, zcNode* te, zcNode* lemmaParent);

/// Runs command `id` on the node: the dispatcher of the tree's numbered menu items and keys.
/// Ids that other work carries out (promote and demote, style and statistics signals, the
/// cross-reference editor) are not run here: `handled` is set false for them.
zsNodeEditOutcome zRunNodeCommand(zcNode* node, int id, zcNodeEditViews* views, bool& handled);
