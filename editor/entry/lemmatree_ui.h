#pragma once
// The entry tree: the selected entry of a section window as a tree control, one item per node,
// labelled and coloured after the tree's display settings, rebuilt without losing the selected
// node or the scroll position, updated in bursts that are drawn once (a 30 ms thaw timer), and
// the place where a user expands, collapses, tags, moves and drags nodes. Every command that
// changes the entry asks for the user's rights and the entry's check-out itself. GUI thread only.
#include <wx/stopwatch.h>
#include <wx/timer.h>
#include <wx/treectrl.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/entry/nodeedit.h"
#include "editor/entry/tagset.h"
#include "editor/entry/treeconfig.h"
#include "editor/entry/treelabels.h"
#include "quendle/model/checkout.h"
#include "quendle/runtime/interface.h"

class wxMenu;
class zcDocument;
class zcEntry;
class zcEntryMarks;
class zcEvent;
class zcMenuHelper;
class zcNode;
class zcNodeSet;
class zcParseMatchTable;
struct zsCommandNode;

/// What the tree needs from the window that hosts it.
class zcLemmaTreeHost
{
public:
    virtual ~zcLemmaTreeHost() = default;
    /// The entry the host shows; null when none.
    virtual zcEntry* TreeHostSelectedEntry() const = 0;
    /// The user selected a node in the tree (null: nothing).
    virtual void TreeHostSetSelectedNode(zcNode* node) = 0;
    /// The tree found itself stale: the host selects its entry again and refreshes all its views.
    virtual void TreeHostReselectEntry() = 0;
    /// The tree changed the selected entry: the host marks it changed and refreshes its views.
    virtual void TreeHostSelectedEntryHasChanged() = 0;
    /// The entry could not be checked out: the host shows it as the data source now has it.
    virtual void TreeHostEntryRefused(zeChangedStatus status) = 0;
    /// The cross-reference node's editor was asked for; `before`: the entry's marks from before
    /// the node was added for this editor (null for a node the entry held).
    virtual void TreeHostEditReferences(zcNode* refs, const zcEntryMarks* before = nullptr) { (void)refs, (void)before; }
    /// The shown entry changed places with a homonym: the host's entry list follows.
    virtual void TreeHostEntriesSwapped(zcEntry* moved, zcEntry* other) { (void)moved, (void)other; }
    /// An entry other than the shown one was changed from the tree: the host marks it changed
    /// and refreshes its rows and the preview.
    virtual void TreeHostEntryChanged(zcEntry* entry) { (void)entry; }
    /// The parser analysis of the shown entry (null: none).
    virtual const zcParseMatchTable* TreeHostParseMatches() const { return nullptr; }
};

/// The item data of a tree item: the node it shows (the edit objects of edit_ui.h derive from it).
class CLemmaTreeItemData : public wxTreeItemData
{
public:
    explicit CLemmaTreeItemData(zcNode* node) : m_pNode(node) {}
    zcNode* GetNode() const { return m_pNode; }

private:
    zcNode* m_pNode;
};

class CLemmaTree : public wxTreeCtrl, public zcInterface
{
public:
    /// Window id of every entry tree.
    static constexpr int kWindowId = 7003;

    /// A tree for the section node `section` of the host window (which owns it).
    CLemmaTree(wxWindow* parent, zcLemmaTreeHost* host, zcNode* section);
    ~CLemmaTree() override;

    // ---- settings
    /// Re-reads the display settings and rules (the caller rebuilds).
    void ReinitTreeView();
    const zcTreeViewConfig& GetConfig() const { return m_Config; }
    zcDocument* GetDocument() const { return m_pDoc; }

    // ---- building
    /// Shows `root` (null: empty) from scratch.
    void trBT(zcNode* root);
    /// Rebuilds for `entry` keeping the selected node and the vertical scroll position.
    void trRT(zcNode* entry);
    wxTreeItemId AddNodeItem(const wxTreeItemId& parent, int pos, zcNode* node, bool expandParent);
    void RebuildItemChildren(zcNode* node, const wxTreeItemId& item);
    /// Follows a change of a shown node made elsewhere (the XML editor, a script): its label, and
    /// its items when its children are no longer those shown; the selection is kept.
    void FollowNodeChange(zcNode* node);
    /// Deletes the node's item (and its subtree) when it has one.
    void trDN(zcNode* node);
    void UpdateItemLabel(zcNode* node, const wxTreeItemId& item);
    void RefreshNodeLabel(zcNode* node);
    void RefreshAutoValueLabels(zcNode* node);
    /// Every shown item's label again from its node (homonym numbers and reference targets
    /// shown in labels may change without a change of the node itself).
    void RefreshAllLabels();

    // ---- lookup and selection
    wxTreeItemId FindItemForNode(const zcNode* node) const;
    wxTreeItemId FindItemRecursive(const wxTreeItemId& item, const zcNode* node) const;
    zcNode* GetItemNode(const wxTreeItemId& item) const;
    bool SelectNodeItem(zcNode* node);
    bool SelectAndShowItem(const wxTreeItemId& item);
    bool EnsureItemVisible(const wxTreeItemId& item);
    bool EnsureNodeVisible(zcNode* node);
    bool IsItemDescendantOf(const wxTreeItemId& root, const wxTreeItemId& item) const;
    /// Selects the item with the tree's own selection reports held back.
    void SelectItemQuietly(const wxTreeItemId& item);

    // ---- labels and colours
    void trGS(zcNode* node, std::wstring& out) const;
    virtual wxColour GetNodeColour(zcNode* node) const;

    // ---- commands
    /// Runs node command `id` on the node through its item's edit object.
    void DoTreeCommand(zcNode* node, int id);
    /// After a node command: refused check-outs, clipboard marks, the rebuilt items, the selection
    /// and the host's entry follow. `oldClip` is the clipboard node before the command.
    void ApplyEditOutcome(const zsNodeEditOutcome& out, zcNode* oldClip);
    /// `node` is about to leave the document: when the tree shows it, `next` becomes the selected
    /// node (of the tree and the host) and the node's items go.
    void LetGoOfNode(zcNode* node, zcNode* next);
    /// Opens the cross-reference editor of the node through the host (`before` as the host's).
    void EditReferences(zcNode* refs, const zcEntryMarks* before = nullptr);
    /// The two menu entries of the tree itself: collapse and expand all children.
    void GenerateTreeMenuItems(std::vector<zsCommandNode>& nodes);
    /// The named commands (expand, collapse, tag, move tagged); true for every name.
    bool ICallMethod(const char* method, const std::vector<std::wstring>& args) override;
    void TagNode(zcNode* node);
    void CompactTagList() { m_Tags.Compact(); }
    const zcTagSet& GetTags() const { return m_Tags; }
    /// Makes `item` the context item, as a right-click on it does (also for scripts and checks).
    void SetContextItem(const wxTreeItemId& item);

    // ---- drag and drop
    /// Moves `source` where a drop on `target` puts it, after the rights and the check-out.
    void DoDragDropHelper(zcNode* source, zcNode* target);
    /// Forgets the drag under way, so that its drop does nothing.
    void CancelDrag();
    bool IsDragging() const { return m_pDragSource != nullptr; }

    /// True while frozen by an update burst.
    bool IsBurstPending() const { return m_ThawTimer.IsRunning(); }
    /// Ends an update burst now (as the thaw timer does).
    void ThawNow();

private:
    void ApplyFont();
    void RestartThaw();
    bool IsStale(zcNode* node) const;
    void RepairStale(const char* scope, const char* assertion);
    zsTreeLabelContext LabelContext() const;
    void ExpandChildren(const wxTreeItemId& item, bool expand);
    /// May the tree change the document at all (rights of the user, never in the reader).
    bool MayEdit() const;

    void TreeCh(wxKeyEvent& event);
    void TreeCMenu(wxTreeEvent& event);
    void TreeMouseMove(wxMouseEvent& event);
    void TreeLC(wxMouseEvent& event);
    void trDC(wxMouseEvent& event);
    void trAct(wxTreeEvent& event);
    void trMM(wxMouseEvent& event);
    void TreeBeginDrag(wxTreeEvent& event);
    void TreeEndDrag(wxTreeEvent& event);
    void OnTreeMenu(wxCommandEvent& event);
    void trOnSel(wxTreeEvent& event);
    void OnThaw(wxTimerEvent& event);
    static void OnFontsEvent(zcEvent* evt, void* owner, void* sender, void* data);
    static void OnNodeModifiedEvent(zcEvent* evt, void* owner, void* sender, void* data);
    bool ShownChildrenDiffer(zcNode* node, const wxTreeItemId& item) const;

    int m_nSuppressSel = 0;
    wxTreeItemId m_PendingSelection;
    wxTreeItemId m_PendingVisible;
    zcTagSet m_Tags;
    wxTreeItemId m_ContextItem;
    zcNode* m_pContextNode = nullptr;
    zcNode* m_pRoot = nullptr;
    zcLemmaTreeHost* m_pHost;
    zcNode* m_pSection;
    zcDocument* m_pDoc;
    std::unique_ptr<zcNodeSet> m_pDragSource;
    wxStopWatch m_ScrollWatch;
    wxTimer m_ThawTimer;
    zcTreeViewConfig m_Config;
    int m_nFrozen = 0;
    bool m_bGlyphMarkers = true;

    wxDECLARE_EVENT_TABLE();
};

/// The information box of a drop while tree drag and drop is off.
extern const wchar_t* const kDragDropDisabledMessage;

/// The tree's part of a node command: it lets go of the items of nodes that leave the document.
class CLemmaTreeViews : public zcNodeEditViews
{
public:
    explicit CLemmaTreeViews(CLemmaTree* tree) : m_pTree(tree) {}
    void NodeLeaving(zcNode* node, zcNode* next) override
    {
        if (m_pTree)
            m_pTree->LetGoOfNode(node, next);
    }

private:
    CLemmaTree* m_pTree;
};
