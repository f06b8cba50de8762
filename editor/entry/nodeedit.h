#pragma once
// The numbered node commands of the entry tree's context menu, without windows: their ids and
// names, what a command reports to the views, the field list of the add items, adding elements
// and text, making a sub-element, new node IDs, making a translation equivalent a sense of its
// own, and the dispatcher of all of them. Deleting is in nodedelete.h, the clipboard in
// nodeclipboard.h, moves in nodemoves.h.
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
/// Shows the node's element where the current output order hides it and hides it where it is
/// shown (every item of the order that names the element), announcing the style change: the
/// previews are rebuilt and the document is dirty. Needs the right to edit the structure (never
/// in the reader); no entry changes. True when the order changed.
bool zNodeToggleVisibleInOutputOrder(zcNode* node);
/// Makes a translation equivalent under a sense a sense of its own in the nearest entry.
zsNodeEditOutcome zNodeMakeSeparateSense(zcNode* te);
/// The new sense holding `te`, added to `lemmaParent`; the old sense gets a fresh required
/// equivalent when it needs one. The caller has checked everything and holds the write lock.
zcNode* MakeNewSense(zcDocument* doc, zcNode* sense, zcNode* te, zcNode* lemmaParent);

/// Runs command `id` on the node: the dispatcher of the tree's numbered menu items and keys.
/// Ids that other work carries out (promote and demote, style and statistics signals, the
/// cross-reference editor) are not run here: `handled` is set false for them. The administration
/// commands (new ID, duplicate-ID repair) run only while the administration switches may be used
/// (zUserMayUseAdministrationSwitches), as their menu items are shown only then.
zsNodeEditOutcome zRunNodeCommand(zcNode* node, int id, zcNodeEditViews* views, bool& handled);
