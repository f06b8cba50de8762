#pragma once
// The edit objects of the entry tree's items: each item carries one, which knows the node and
// document it shows, builds the node's context menu and runs its numbered commands (nodeedit.h)
// with the tree's views following. GUI thread.
#include "editor/control/nodecommands.h"
#include "editor/entry/lemmatree_ui.h"

class wxMenu;
class zcMenuHelper;
class zcDocument;
class zcNode;

/// The edit object of a tree item (owned by the tree with its item); the document controller
/// runs its commands through the section window that holds its node.
class CEdit : public CLemmaTreeItemData, public zcNodeCommandItem
{
public:
    CEdit(zcDocument* doc, zcNode* node, unsigned flags = 0, int defaultCmd = -1);

    zcNode* GetNode() const { return CLemmaTreeItemData::GetNode(); }
    zcNode* GetItemNode() const override { return GetNode(); }
    zcDocument* GetDocument() const { return m_pDoc; }
    /// Bit 0: the node is a translation equivalent of its section.
    unsigned GetFlags() const { return m_nFlags; }
    /// The double-click command; -1 for none.
    int GetDefaultCmd() const { return m_nDefaultCmd; }

    /// Runs command `id` on the node; `tree` (may be null) follows the change.
    virtual void HandleCmd(CLemmaTree* tree, int id, zcDocument* doc);

    CLemmaTree* m_pTree = nullptr;

protected:
    zcDocument* m_pDoc;
    unsigned m_nFlags;
    int m_nDefaultCmd;
};

class CEditElement : public CEdit
{
public:
    using CEdit::CEdit;
};
class CEditText : public CEdit
{
public:
    using CEdit::CEdit;
};
class CEditCDATA : public CEdit
{
public:
    using CEdit::CEdit;
};
class CEditEntry : public CEdit
{
public:
    using CEdit::CEdit;
};
class CEditRef : public CEdit
{
public:
    using CEdit::CEdit;
};
class CEditTE : public CEdit
{
public:
    using CEdit::CEdit;
};

/// The edit object for a node: text, CDATA, translation equivalent (flag bit 0), entry,
/// cross-reference (double-click edits it), any other element; null for no node and error nodes.
CEdit* zCreateEditForNode(zcDocument* doc, zcNode* node);

/// Fills `menu` with the node's context menu, numbered items going to the tree's menu handler and
/// named calls bound on `dispatcher`.
void PrepareContextMenu(CEdit* edit, wxMenu* menu, zcMenuHelper* dispatcher);

/// Runs the double-click command of the edit object through its document's controller
/// (CDocController::DoNodeCommand); false when it has none or the document has no controller.
bool DoDCCmd(CEdit* edit);

/// Runs a numbered command of an edit object through its document's controller, in the section
/// window that holds its node; false when the document has no controller.
bool zRunEditCommand(CEdit* edit, int id);
