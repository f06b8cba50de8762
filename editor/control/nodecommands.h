#pragma once
// How the per-document controller runs a numbered node command of a tree item's edit object
// without reaching into windows: the edit object shows the controller its node, and the section
// windows register the runner that carries the command out in the window holding that node (its
// tree view following the change). A program without section windows registers none. GUI thread.
class CSectionWindow;
class zcDocument;
class zcNode;

/// A node's edit object as the controller sees it.
class zcNodeCommandItem
{
public:
    virtual ~zcNodeCommandItem() = default;
    /// The node the item shows; null when none.
    virtual zcNode* GetItemNode() const = 0;
};

/// Runs node commands in a section window.
class zcNodeCommandRunner
{
public:
    virtual ~zcNodeCommandRunner() = default;
    /// Runs `command` of `item` on its node in `window`, the section window that holds the node.
    virtual void RunNodeCommand(CSectionWindow* window, zcNodeCommandItem* item, int command, zcDocument* doc) = 0;
    /// A node action is about to free `node` and its subtree: `window` lets go of them (tree items,
    /// the selected node its fields show), showing `next`.
    virtual void NodeLeaving(CSectionWindow* window, zcNode* node, zcNode* next) {}
    /// A node action changed the document: `window` builds its tree again and selects `node`.
    virtual void ShowChangedNode(CSectionWindow* window, zcNode* node) {}
};

/// Registers the runner (null removes it); the caller keeps it alive while registered.
void zSetNodeCommandRunner(zcNodeCommandRunner* runner);
zcNodeCommandRunner* zGetNodeCommandRunner();
