/*
 * Shows a section's nodes as a wxTreeCtrl and turns keys, menus, double clicks and drags into
 * edits of the document. An item's data names its node, and the way back from node to item is a
 * search through the items, so no separate map has to be kept in step. After an edit the tree is
 * rebuilt from m_pRoot, while a node-modified event repairs one item. Building and relabelling
 * freeze the window and restart a short timer; selections and scrolls asked for meanwhile are
 * parked until ThawNow. Selection changes made by the tree itself are hidden from the host by the
 * counter m_nSuppressSel.
 */
#include "editor/entry/lemmatree_ui.h"

#include <wx/app.h>
#include <wx/menu.h>

#include <algorithm>
#include <set>

#include "Shared/editing/editgate.h"
#include "Shared/fonts/fontcheck.h"
#include "Shared/fonts/fontevents.h"
#include "Shared/fonts/uiconfig.h"
#include "Shared/localisation/translate.h"
#include "Shared/menus/commandnode.h"
#include "Shared/menus/menus_ui.h"
#include "Shared/messages/dontshowagain.h"
#include "Shared/messages/messagebox.h"
#include "Shared/options/appoptions.h"
#include "Shared/options/options.h"
#include "editor/entry/edit_ui.h"
#include "editor/entry/treedrop.h"
#include "quendle/base/assert.h"
#include "quendle/base/debug.h"
#include "quendle/base/globals.h"
#include "quendle/base/lock.h"
#include "quendle/base/log.h"
#include "quendle/base/thread.h"
#include "quendle/filter/nodeset.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/mask.h"
#include "quendle/model/node.h"
#include "quendle/model/style.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/text/strings.h"

const wchar_t* const kDragDropDisabledMessage =
    L"You dragged a node onto another node in the Tree View, but the drag-and-drop edit action was not "
    L"performed as Tree View drag-and-drop is currently turned off. If you want to be able to move nodes in "
    L"the Tree View by dragging them with the mouse, please turn this option on via the menu option "
    L"'View/Enable Tree View drag-and-drop'. It is off by default to prevent accidental drag movements.";

namespace
{
constexpr int kThawTimerId = 30500;
// Quiet time in milliseconds before the tree draws again; every further RestartThaw starts it
// afresh, so a burst of changes is drawn once.
constexpr int kThawMs = 30;

bool IsTextLike(const zcNode* n)
{
    return n && (n->IsClass(NODE_TEXTNODE) || n->IsClass(NODE_CDATA));
}

// A node of this kind gets no child item, since its own label shows the text. AddNodeItem,
// RebuildItemChildren and ShownChildrenDiffer must agree on this test, or a correct item would
// look changed.
bool HasSingleTextChild(const zcNode* n)
{
    return n->GetNumChildren() == 1 && IsTextLike(n->GetChild(0));
}

wxColour ToColour(const std::string& hex)
{
    const zcRGB rgb = HexToColour(hex);
    return wxColour(rgb.r, rgb.g, rgb.b);
}
}  // namespace

// Menu IDs 10000 to 10808 reach OnTreeMenu, which uses the ID itself as the command number. A
// numbered command outside this range would not arrive there.
wxBEGIN_EVENT_TABLE(CLemmaTree, wxTreeCtrl)
    EVT_CHAR(CLemmaTree::TreeCh)
    EVT_TREE_ITEM_MENU(CLemmaTree::kWindowId, CLemmaTree::TreeCMenu)
    EVT_MOTION(CLemmaTree::TreeMouseMove)
    EVT_LEFT_DOWN(CLemmaTree::TreeLC)
    EVT_LEFT_DCLICK(CLemmaTree::trDC)
    EVT_TREE_ITEM_ACTIVATED(CLemmaTree::kWindowId, CLemmaTree::trAct)
    EVT_TREE_BEGIN_DRAG(CLemmaTree::kWindowId, CLemmaTree::TreeBeginDrag)
    EVT_TREE_END_DRAG(CLemmaTree::kWindowId, CLemmaTree::TreeEndDrag)
    EVT_MENU_RANGE(10000, 10808, CLemmaTree::OnTreeMenu)
    EVT_TREE_SEL_CHANGED(CLemmaTree::kWindowId, CLemmaTree::trOnSel)
    EVT_TIMER(kThawTimerId, CLemmaTree::OnThaw)
wxEND_EVENT_TABLE()

CLemmaTree::CLemmaTree(wxWindow* parent, zcLemmaTreeHost* host, zcNode* section)
    : wxTreeCtrl(parent, kWindowId, wxDefaultPosition, wxDefaultSize, wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT),
      m_pHost(host), m_pSection(section), m_pDoc(zGetNodeDoc(section)), m_ThawTimer(this, kThawTimerId)
{
    // The second motion handler (drag auto-scroll) sees every motion after the first.
    Bind(wxEVT_MOTION, &CLemmaTree::trMM, this);
    // The scissors and label signs only where a font draws them; else their bracketed forms.
    static const bool glyphs = moFontCoversChar(U'\u2702') && moFontCoversChar(U'\U0001F3F7');
    m_bGlyphMarkers = glyphs;
    ApplyFont();
    ReinitTreeView();
    // Added last, when font and configuration are ready for an event. The owner given here comes
    // back as `owner` in the static handlers.
    Evt_OptionsFontsChanged.AddHandler(this, &CLemmaTree::OnFontsEvent);
    Evt_NodeModified.AddHandler(this, &CLemmaTree::OnNodeModifiedEvent);
}

CLemmaTree::~CLemmaTree()
{
    m_pDragSource.reset();
    // Handlers are removed by owner; an event raised after this would otherwise call into a
    // destroyed tree.
    Evt_OptionsFontsChanged.RemoveHandler(this);
    Evt_NodeModified.RemoveHandler(this);
    m_Tags.Clear();
    m_Config.ClearConfig();
    m_ThawTimer.Stop();
}

void CLemmaTree::OnFontsEvent(zcEvent*, void* owner, void*, void*)
{
    static_cast<CLemmaTree*>(owner)->ApplyFont();
}

void CLemmaTree::OnNodeModifiedEvent(zcEvent*, void* owner, void* sender, void*)
{
    // Windows change on the GUI thread only; a change elsewhere is shown by the next rebuild.
    if (zcThreads::IsMainThread())
        static_cast<CLemmaTree*>(owner)->FollowNodeChange(static_cast<zcNode*>(sender));
}

void CLemmaTree::ApplyFont()
{
    const SUIConfigItem item = g_Options.GetUIConfig(UI_ID_SECTIONWINDOW_TREE);
    // A configured size below 1 falls back to the point size of the normal GUI font. The cast
    // drops any fraction.
    const int points = item.fSize >= 1 ? static_cast<int>(item.fSize) : wxNORMAL_FONT->GetPointSize();
    SetFont(wxFont(points, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, item.sFont));
}

void CLemmaTree::ReinitTreeView()
{
    moLog("CLemmaTree::ReinitTreeView");
    zReinitTreeConfig(m_Config, m_pDoc);
}

// Asked before a drop and before tagged nodes are moved. Numbered commands do not pass through
// here; they go to the edit object by DoTreeCommand.
bool CLemmaTree::MayEdit() const
{
#ifdef ZD_READER
    return false;
#else
    return zUserCanEditEntries(m_pDoc);
#endif
}

// ---- freeze and thaw ---------------------------------------------------------------------------

void CLemmaTree::RestartThaw()
{
    // wxWidgets counts nested freezes, so each one needs its own Thaw and m_nFrozen remembers how
    // many are the tree's. Adding a node with two empty children comes here three times, and
    // ThawNow then thaws three times.
    Freeze();
    ++m_nFrozen;
    m_ThawTimer.StartOnce(kThawMs);
}

void CLemmaTree::OnThaw(wxTimerEvent&)
{
    ThawNow();
}

void CLemmaTree::ThawNow()
{
    m_ThawTimer.Stop();
    // Only the tree's own freezes end here; a caller's freeze stays until the caller ends it.
    for (; m_nFrozen > 0; --m_nFrozen)
        Thaw();
    const wxTreeItemId root = GetRootItem();
    if (root.IsOk())
    {
        // Parked requests run only now that the window is thawed, and only for items under the
        // present root. The selection goes first, so that when the two targets differ the view
        // ends at the one asked to be visible.
        if (m_PendingSelection.IsOk() && (m_PendingSelection == root || IsItemDescendantOf(root, m_PendingSelection)))
            SelectItem(m_PendingSelection);
        if (m_PendingVisible.IsOk() && (m_PendingVisible == root || IsItemDescendantOf(root, m_PendingVisible)))
            EnsureVisible(m_PendingVisible);
    }
    // Forgotten after one use; a later thaw would otherwise bring back an old selection over a
    // newer one.
    m_PendingSelection = wxTreeItemId();
    m_PendingVisible = wxTreeItemId();
}

// ---- building ----------------------------------------------------------------------------------

zsTreeLabelContext CLemmaTree::LabelContext() const
{
    // Made anew for each label, so that it carries the host's parse matches of that moment. It
    // points into this tree's configuration and tags and must not outlive them.
    zsTreeLabelContext ctx;
    ctx.pDoc = m_pDoc;
    ctx.pConfig = &m_Config;
    ctx.pTags = &m_Tags;
    ctx.bGlyphMarkers = m_bGlyphMarkers;
    ctx.pParseMatches = m_pHost ? m_pHost->TreeHostParseMatches() : nullptr;
    return ctx;
}

void CLemmaTree::trGS(zcNode* node, std::wstring& out) const
{
    zAppendTreeLabel(LabelContext(), node, out);
}

wxColour CLemmaTree::GetNodeColour(zcNode* node) const
{
    return ToColour(zGetTreeNodeColourHex(m_pDoc, node));
}

// Replaces all items with those for `root`; null leaves the tree empty. Selection events are not
// held back here, which is why trRT raises the counter around the call.
void CLemmaTree::trBT(zcNode* root)
{
    if (g_bShowDebugInfo)
        moLogVisibleWarning("Tree:BuildTree");
    // Remembered because later rebuilds, after commands, tagged moves and drops, start from this
    // node.
    m_pRoot = root;
    // Items are about to go: a pending selection or scroll target must not outlive them.
    m_PendingSelection = wxTreeItemId();
    m_PendingVisible = wxTreeItemId();
    m_ContextItem = wxTreeItemId();
    m_pContextNode = nullptr;
    DeleteAllItems();
    if (root)
        AddNodeItem(wxTreeItemId(), -1, root, true);
}

void CLemmaTree::trRT(zcNode* entry)
{
    if (g_bShowDebugInfo)
        moLogVisibleWarning("RebuildTree");
    // The selection is carried over as a node, because item IDs die with their items. The search
    // afterwards compares addresses only and does not read the node, which the edit may have
    // removed from the tree.
    zcNode* selected = GetItemNode(GetSelection());
    int scrollX = 0, scrollY = 0;
    GetViewStart(&scrollX, &scrollY);
    // Freezes before trBT, which deletes all items before AddNodeItem makes its first freeze of
    // its own.
    RestartThaw();
    ++m_nSuppressSel;
    trBT(entry);
    --m_nSuppressSel;
    if (selected)
        if (const wxTreeItemId item = FindItemForNode(selected); item.IsOk())
            SelectItemQuietly(item);
    // The scroll position is put back once the burst is drawn: the selected item's scrolling into
    // view must not move it.
    ThawNow();
    Scroll(-1, scrollY);
    Refresh();
}

// Adds an item for `node` and, through recursion, for its children, and returns the new item. An
// invalid `parent` makes it the root, a negative `pos` appends, and any other `pos` inserts at
// that index. With `expandParent` the parent is opened once the new item and its subtree are in.
wxTreeItemId CLemmaTree::AddNodeItem(const wxTreeItemId& parent, int pos, zcNode* node, bool expandParent)
{
    RestartThaw();
    std::wstring label;
    trGS(node, label);
    if (label.size() > kTreeLabelMax)
        label.resize(kTreeLabelMax);
    // The control owns this object once the item is made and deletes it with the item, so nothing
    // here may keep or free it.
    CLemmaTreeItemData* data = zCreateEditForNode(m_pDoc, node);
    // Nodes without an edit object (text that did not parse) are shown all the same.
    if (!data && node)
        data = new CLemmaTreeItemData(node);
    wxTreeItemId item;
    if (!parent.IsOk())
        item = AddRoot(label, -1, -1, data);
    else if (pos < 0)
        item = AppendItem(parent, label, -1, -1, data);
    else
        item = InsertItem(parent, static_cast<size_t>(pos), label, -1, -1, data);
    SetItemTextColour(item, GetNodeColour(node));
    if (m_Config.m_bShowMaskedBold)
        SetItemBold(item, m_pDoc && m_pDoc->GetCurrentStyles() && zIsMasked(node, m_pDoc->GetCurrentStyles()));
    // Children are left out in two cases: a lone text is already in this node's label, and the
    // configuration can hide the children of an element. Searches for such children find no item.
    if (node && !HasSingleTextChild(node) && !m_Config.m_HideChildrenSet.count(node->GetElement()))
    {
        int i = 0;
        for (zcNode* child : node->GetChildren())
            AddNodeItem(item, i++, child, expandParent);
    }
    if (expandParent && parent.IsOk())
    {
        // Whether the parent opens depends on the parent's element, not on this node's. An element
        // in the collapse set stays closed unless m_bNoIntelliCollapse is on, which opens all of
        // them.
        zcNode* parentNode = node ? node->GetParent() : nullptr;
        const bool collapsed = parentNode && parentNode->GetElement() &&
                               m_Config.m_CollapseSet.count(parentNode->GetElement()) && !m_Config.m_bNoIntelliCollapse;
        if (!collapsed)
            Expand(parent);
    }
    return item;
}

void CLemmaTree::RebuildItemChildren(zcNode* node, const wxTreeItemId& item)
{
    if (!node || !item.IsOk())
        return;
    // The item itself stays and only those below it are replaced, so its ID and those of its
    // ancestors remain valid. IDs of former children do not, and callers must look them up again.
    RestartThaw();
    UpdateItemLabel(node, item);
    DeleteChildren(item);
    if (HasSingleTextChild(node))
        return;
    int i = 0;
    for (zcNode* child : node->GetChildren())
        AddNodeItem(item, i++, child, true);
}

bool CLemmaTree::ShownChildrenDiffer(zcNode* node, const wxTreeItemId& item) const
{
    // The same conditions as in AddNodeItem, so that hidden children count as 0 expected items and
    // not as a difference.
    const bool childrenShown = !HasSingleTextChild(node) && !m_Config.m_HideChildrenSet.count(node->GetElement());
    const int expected = childrenShown ? node->GetNumChildren() : 0;
    if (static_cast<int>(GetChildrenCount(item, false)) != expected)
        return true;
    wxTreeItemIdValue cookie;
    int i = 0;
    // Equal counts are not enough: items for A, B against nodes B, A differ at index 0. Nodes are
    // compared by address and in order.
    for (wxTreeItemId child = GetFirstChild(item, cookie); child.IsOk(); child = GetNextChild(item, cookie), ++i)
        if (GetItemNode(child) != node->GetChild(i))
            return true;
    return false;
}

// Takes the cheapest way to follow a change: nothing for a node without an item, a new label when
// the children still match, and new child items otherwise.
void CLemmaTree::FollowNodeChange(zcNode* node)
{
    const wxTreeItemId item = node ? FindItemForNode(node) : wxTreeItemId();
    if (!item.IsOk())
        return;
    if (!ShownChildrenDiffer(node, item))
        return UpdateItemLabel(node, item);
    zcNode* selected = GetItemNode(GetSelection());
    // Deleting children can move the selection. The counter stays raised until the old node is
    // selected again, so the host hears nothing of the steps between.
    ++m_nSuppressSel;
    RebuildItemChildren(node, item);
    if (selected)
        if (const wxTreeItemId again = FindItemForNode(selected); again.IsOk())
            SelectItemQuietly(again);
    --m_nSuppressSel;
}

void CLemmaTree::trDN(zcNode* node)
{
    const wxTreeItemId item = FindItemForNode(node);
    if (!item.IsOk())
        return;
    RestartThaw();
    // Tested before Delete, while the parents of the context item can still be walked. Without
    // this a later menu call would act on an item that is gone.
    if (m_ContextItem.IsOk() && (m_ContextItem == item || IsItemDescendantOf(item, m_ContextItem)))
    {
        m_ContextItem = wxTreeItemId();
        m_pContextNode = nullptr;
    }
    Delete(item);
}

// Renews the text and the bold state. The colour is set by AddNodeItem alone, so a changed colour
// needs the item built again.
void CLemmaTree::UpdateItemLabel(zcNode* node, const wxTreeItemId& item)
{
    if (!item.IsOk())
        return;
    RestartThaw();
    std::wstring label;
    trGS(node, label);
    // The same limit as in AddNodeItem, so that a refresh does not show a longer text than the
    // first build did.
    if (label.size() > kTreeLabelMax)
        label.resize(kTreeLabelMax);
    SetItemText(item, label);
    if (m_Config.m_bShowMaskedBold)
        SetItemBold(item, m_pDoc && m_pDoc->GetCurrentStyles() && zIsMasked(node, m_pDoc->GetCurrentStyles()));
}

void CLemmaTree::RefreshNodeLabel(zcNode* node)
{
    if (!node)
        return;
    zcNode* target = node;
    if (IsTextLike(node))
    {
        // ZSOFTASSERT is true when its condition fails, so a text without a parent ends here and
        // the lines below may use the parent.
        if (ZSOFTASSERT(node->GetParent() != NULL, "pNode->GetParent()!=NULL"))
            return;
        // An only text has no item and is shown by its parent; a text with siblings has an item of
        // its own and is refreshed directly.
        if (node->GetParent()->GetNumChildren() == 1)
            target = node->GetParent();
    }
    if (const wxTreeItemId item = FindItemForNode(target); item.IsOk())
        UpdateItemLabel(target, item);
}

// Walks the whole subtree and relabels the nodes whose element has an automatic number, as one
// move can change numbers elsewhere. One such attribute is enough, since a refresh renews the full
// label. Each refresh searches the tree from its root, so large subtrees cost more than their size
// suggests.
void CLemmaTree::RefreshAutoValueLabels(zcNode* node)
{
    if (!node)
        return;
    if (zcElement* elem = node->GetElement())
        for (unsigned i = 0; i < elem->GetNumAttributes(); ++i)
            if (elem->GetAttribute(i)->GetDefaultType() == ATTRDEF_AUTONUMBER)
            {
                RefreshNodeLabel(node);
                break;
            }
    for (zcNode* child : node->GetChildren())
        RefreshAutoValueLabels(child);
}

// Goes through the items and not the nodes, which saves a search for each label. The stack visits
// items in no particular order, which does not matter as labels are set independently.
void CLemmaTree::RefreshAllLabels()
{
    std::vector<wxTreeItemId> pending;
    if (const wxTreeItemId root = GetRootItem(); root.IsOk())
        pending.push_back(root);
    while (!pending.empty())
    {
        const wxTreeItemId item = pending.back();
        pending.pop_back();
        if (zcNode* node = GetItemNode(item))
            UpdateItemLabel(node, item);
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = GetFirstChild(item, cookie); child.IsOk(); child = GetNextChild(item, cookie))
            pending.push_back(child);
    }
}

// ---- lookup and selection ----------------------------------------------------------------------

zcNode* CLemmaTree::GetItemNode(const wxTreeItemId& item) const
{
    if (!item.IsOk())
        return nullptr;
    auto* data = static_cast<CLemmaTreeItemData*>(GetItemData(item));
    return data ? data->GetNode() : nullptr;
}

// Gives an invalid ID for null, for an empty tree and for a node without an item, such as a lone
// text shown by its parent. The search is depth first and also looks into collapsed items, so its
// time grows with the size of the tree.
wxTreeItemId CLemmaTree::FindItemForNode(const zcNode* node) const
{
    const wxTreeItemId root = GetRootItem();
    if (!node || !root.IsOk())
        return wxTreeItemId();
    return FindItemRecursive(root, node);
}

wxTreeItemId CLemmaTree::FindItemRecursive(const wxTreeItemId& item, const zcNode* node) const
{
    if (!item.IsOk())
        return wxTreeItemId();
    if (GetItemNode(item) == node)
        return item;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = GetFirstChild(item, cookie); child.IsOk(); child = GetNextChild(item, cookie))
        if (const wxTreeItemId found = FindItemRecursive(child, node); found.IsOk())
            return found;
    return wxTreeItemId();
}

// True means that the item exists, not that it is selected already: while the tree is frozen the
// request waits for ThawNow, and a later request replaces it. Code that needs the selection at
// once must call ThawNow itself.
bool CLemmaTree::SelectAndShowItem(const wxTreeItemId& item)
{
    if (!item.IsOk())
        return false;
    if (m_nFrozen > 0)
    {
        m_PendingSelection = item;
        m_PendingVisible = item;
    }
    else
    {
        SelectItem(item);
        EnsureVisible(item);
    }
    return true;
}

bool CLemmaTree::SelectNodeItem(zcNode* node)
{
    return node && SelectAndShowItem(FindItemForNode(node));
}

bool CLemmaTree::EnsureItemVisible(const wxTreeItemId& item)
{
    if (!item.IsOk())
        return false;
    if (m_nFrozen > 0)
        m_PendingVisible = item;
    else
        EnsureVisible(item);
    return true;
}

bool CLemmaTree::EnsureNodeVisible(zcNode* node)
{
    return node && EnsureItemVisible(FindItemForNode(node));
}

// Climbs from `item` to the top. An item is not its own descendant, so callers that mean "this
// item or below" test equality as well.
bool CLemmaTree::IsItemDescendantOf(const wxTreeItemId& root, const wxTreeItemId& item) const
{
    if (!root.IsOk() || !item.IsOk())
        return false;
    for (wxTreeItemId p = GetItemParent(item); p.IsOk(); p = GetItemParent(p))
        if (p == root)
            return true;
    return false;
}

void CLemmaTree::SelectItemQuietly(const wxTreeItemId& item)
{
    // A counter and not a flag, so that calls can nest: FollowNodeChange raises it to 1, this
    // raises it to 2 and returns it to 1, and events stay held back for the caller.
    ++m_nSuppressSel;
    SelectItem(item);
    --m_nSuppressSel;
}

// ---- commands ----------------------------------------------------------------------------------

void CLemmaTree::DoTreeCommand(zcNode* node, int id)
{
    // A named string declared before the scope object, so its characters stay valid for as long as
    // that object lives; a temporary would end with the declaration.
    const std::string scopeName = "TreeCmd(" + std::to_string(id) + "_" + zGetEditCommandName(id) + ")";
    zcDebugInfo scope(scopeName.c_str());
    moLog("TreeCmd:%d_%s)", id, zGetEditCommandName(id));
    if (!node)
        return;
    const wxTreeItemId item = FindItemForNode(node);
    // Items with plain data, such as text that did not parse, give null here, and the command does
    // nothing.
    auto* edit = item.IsOk() ? dynamic_cast<CEdit*>(GetItemData(item)) : nullptr;
    if (!edit)
        return;
    // Set before the command runs, so that the edit object knows which tree it is working for.
    edit->m_pTree = this;
    edit->HandleCmd(this, id, m_pDoc);
}

void CLemmaTree::ApplyEditOutcome(const zsNodeEditOutcome& out, zcNode* oldClip)
{
    if (out.pRefused && m_pHost)
        m_pHost->TreeHostEntryRefused(out.eRefusedStatus);
    zcNode* clip = m_pDoc ? m_pDoc->GetClipboard() : nullptr;
    // Both the former and the present clipboard node get new labels. This stands before the
    // bChanged test, so it also happens when the document itself did not change.
    if (oldClip && oldClip != clip)
        if (const wxTreeItemId item = FindItemForNode(oldClip); item.IsOk())
            UpdateItemLabel(oldClip, item);
    if (clip)
        RefreshNodeLabel(clip);
    if (!out.bChanged)
        return;
    trRT(m_pRoot);
    if (out.pSelect && SelectNodeItem(out.pSelect))
        ThawNow();
    // The tree is up to date by now and the rest only informs the host: a swap first, then the
    // changed entry, then the node to select.
    if (!m_pHost)
        return;
    if (out.pSwappedWith)
        m_pHost->TreeHostEntriesSwapped(zGetNodeEntry(out.pSelect), out.pSwappedWith);
    m_pHost->TreeHostSelectedEntryHasChanged();
    if (out.pSelect)
        m_pHost->TreeHostSetSelectedNode(out.pSelect);
}

// Moves the selection to `next` before the item of `node` goes. A node without an item needs
// neither step.
void CLemmaTree::LetGoOfNode(zcNode* node, zcNode* next)
{
    if (!FindItemForNode(node).IsOk())
        return;
    if (next)
    {
        SelectNodeItem(next);
        // Told directly, because in a frozen tree the selection is only parked and its event comes
        // later; until then the host would still hold the node that is about to go.
        if (m_pHost)
            m_pHost->TreeHostSetSelectedNode(next);
    }
    trDN(node);
}

void CLemmaTree::EditReferences(zcNode* refs, const zcEntryMarks* before)
{
    if (m_pHost && refs)
        m_pHost->TreeHostEditReferences(refs, before);
}

void CLemmaTree::OnTreeMenu(wxCommandEvent& event)
{
    const std::string scopeName = "TreeMenu(" + std::to_string(event.GetId()) + "_" + zGetEditCommandName(event.GetId()) + ")";
    zcDebugInfo scope(scopeName.c_str());
    // The command acts on the node the menu was opened for, which need not be the selected one.
    // Without such a node it ends here.
    if (ZSOFTASSERT(m_pContextNode, "m_pEdit"))
        return;
    DoTreeCommand(m_pContextNode, event.GetId());
}

void CLemmaTree::GenerateTreeMenuItems(std::vector<zsCommandNode>& nodes)
{
    // The names must match those that ICallMethod compares; a name it does not know does nothing
    // and raises no error.
    nodes.emplace_back(this, "CollapseAllChildren", L"C&ollapse all children");
    nodes.emplace_back(this, "ExpandAllChildren", L"&Expand all children");
}

void CLemmaTree::SetContextItem(const wxTreeItemId& item)
{
    // Item and node are set as a pair: numbered commands use the node, and named calls start from
    // the item.
    m_ContextItem = item;
    m_pContextNode = GetItemNode(item);
}

void CLemmaTree::ExpandChildren(const wxTreeItemId& item, bool expand)
{
    if (!item.IsOk())
        return;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = GetFirstChild(item, cookie); child.IsOk(); child = GetNextChild(item, cookie))
        expand ? Expand(child) : Collapse(child);
}

void CLemmaTree::TagNode(zcNode* node)
{
    if (m_Tags.Tag(node))
        RefreshNodeLabel(node);
}

bool CLemmaTree::ICallMethod(const char* method, const std::vector<std::wstring>& args)
{
    const std::string name = method ? method : "";
    // Read once at the start, because a rebuild clears m_ContextItem while `node` is still needed
    // after it. The result is true for unknown names too.
    const wxTreeItemId item = m_ContextItem;
    zcNode* node = item.IsOk() ? GetItemNode(item) : nullptr;
    if (name == "ExpandAll")
    {
        if (GetRootItem().IsOk())
            ExpandAll();
    }
    else if (name == "CollapseAll")
    {
        if (GetRootItem().IsOk())
            CollapseAllChildren(GetRootItem()), Collapse(GetRootItem());
    }
    else if (name == "ExpandAllChildren")
    {
        if (item.IsOk())
        {
            ExpandAllChildren(item);
            EnsureItemVisible(item);
        }
    }
    else if (name == "CollapseAllChildren")
    {
        if (item.IsOk())
            CollapseAllChildren(item);
    }
    else if (name == "TagNode")
        TagNode(node);
    else if (name == "UntagNode")
    {
        m_Tags.Untag(node);
        RefreshNodeLabel(node);
    }
    else if (name == "TagToEndOfRow" || name == "TagToHere" || name == "TagAllSiblings")
    {
        // Siblings as the tree shows them: an entry at the root has none here.
        const zcNode* root = GetRootItem().IsOk() ? GetItemNode(GetRootItem()) : nullptr;
        const zeSiblingTag how = name == "TagToEndOfRow" ? zeSiblingTag::ToEndOfRow
                                 : name == "TagToHere"   ? zeSiblingTag::ToHere
                                                         : zeSiblingTag::All;
        const std::vector<zcNode*> nodes = zSiblingsToTag(node, root, how);
        if (node && nodes.empty())
            zMessageBox(L"This node is the top of the tree: it has no siblings here to tag.");
        for (zcNode* n : nodes)
            TagNode(n);
    }
    else if (name == "TagAllChildren")
    {
        if (node && node->GetNumChildren() == 0)
            zMessageBox(L"This node has no child nodes to tag.");
        else if (node)
            for (zcNode* child : std::vector<zcNode*>(node->GetChildren().begin(), node->GetChildren().end()))
                TagNode(child);
    }
    else if (name == "ClearNodeTags")
    {
        // Clear empties the set and hands back the nodes that were in it, so the labels are made
        // after the tags are gone and no longer show the sign.
        for (zcNode* n : m_Tags.Clear())
            RefreshNodeLabel(n);
    }
    else if (name == "MoveTaggedAsChildren" || name == "MoveTaggedAfter")
    {
        // The first argument, when true, drops the tags after the move; without arguments they
        // stay.
        const bool clear = !args.empty() && zStrIsTrueHelper(std::wstring_view(args[0]));
        if (m_Tags.Compact().empty())
        {
            zMessageBox(L"No nodes are tagged: tag the nodes to move first (\"Tag node ...\").");
            return true;
        }
        if (node && MayEdit())
        {
            // Check-outs are asked before the document is locked: a question never waits under it.
            std::set<zcEntry*> granted;
            // Asks once for each entry the move would touch. Entries that refuse are simply not in
            // `granted`, and the move goes on with the others.
            for (zcEntry* entry : zTaggedMoveEntries(m_Tags, node))
                if (m_pDoc && m_pDoc->RequestModify3(entry, g_Options.m_bAutoCheckout, nullptr))
                    granted.insert(entry);
            zsTaggedMove move;
            {
                // Held for the move alone and released before the rebuild and the host calls. The
                // callback only looks up answers collected above, so it cannot start a question
                // under the lock.
                zcReadersWriterWriteLock lock(m_pDoc->GetLock());
                move = zMoveTaggedNodes(m_Tags, node, name == "MoveTaggedAsChildren",
                                        [&](zcEntry* e) { return granted.count(e) > 0; });
            }
            if (move.nMoved > 0)
            {
                trRT(m_pRoot);
                if (m_pHost)
                {
                    m_pHost->TreeHostSelectedEntryHasChanged();
                    // The entries that lost nodes show their new state too.
                    for (zcEntry* e : move.aChanged)
                        if (e != m_pHost->TreeHostSelectedEntry())
                            m_pHost->TreeHostEntryChanged(e);
                }
            }
            if (move.nRefused > 0)
                moLogVisibleWarning("Move tagged nodes: %d %s skipped because %s could not be checked out.",
                                    move.nRefused, move.nRefused == 1 ? "entry was" : "entries were",
                                    move.nRefused == 1 ? "it" : "they");
            // Uses the saved node, as the rebuild has replaced the items. It is also selected when
            // nothing was moved.
            SelectNodeItem(node);
            if (clear)
                ICallMethod("ClearNodeTags", {});
        }
        m_Tags.Compact();
    }
    return true;
}

// ---- events ------------------------------------------------------------------------------------

void CLemmaTree::TreeCh(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    const bool ctrl = event.ControlDown(), shift = event.ShiftDown(), alt = event.AltDown();
    // Escape belongs to a running drag first; without one it falls through to the control like
    // other unused keys.
    if (key == WXK_ESCAPE && m_pDragSource)
        return CancelDrag();
    zcNode* selected = GetItemNode(GetSelection());
#ifdef ZD_READER
    // The reader changes no document: its tree has no editing keys.
    if (key == WXK_DELETE || ((key == WXK_UP || key == WXK_DOWN) && ctrl) ||
        (ctrl && !shift && (key == 24 || key == 22)))
        return event.Skip();
#endif
    if (key == WXK_DELETE && !ctrl && !shift)
        return DoTreeCommand(selected, 10002);
    if (key == WXK_UP && ctrl && !shift)
        return DoTreeCommand(selected, 10280);
    if (key == WXK_DOWN && ctrl && !shift)
        return DoTreeCommand(selected, 10281);
    if ((key == WXK_LEFT || key == WXK_RIGHT) && ctrl && shift && !alt)
    {
        const wxTreeItemId item = GetSelection();
        if (item.IsOk())
        {
            // Ctrl+Shift+Right opens the item and its direct children. Ctrl+Shift+Left closes only
            // the children, so the item itself stays open.
            if (key == WXK_RIGHT)
                Expand(item);
            ExpandChildren(item, key == WXK_RIGHT);
        }
        return;
    }
    // With Ctrl held a letter arrives as its place in the alphabet: X is 24, C is 3 and V is 22,
    // which become commands 10003, 10004 and 10005.
    if (ctrl && !shift && (key == 24 || key == 3 || key == 22))
    {
        // Cut, copy and paste go to the node's edit commands, which decide whether they may.
        return DoTreeCommand(selected, key == 24 ? 10003 : key == 3 ? 10004 : 10005);
    }
    event.Skip();
}

// Tells whether the host's selected entry no longer contains the node. The entry is tested
// separately because it is not among its own descendants. Only the node's address is used. Without
// a host or a selected entry nothing counts as stale.
bool CLemmaTree::IsStale(zcNode* node) const
{
    zcEntry* entry = m_pHost ? m_pHost->TreeHostSelectedEntry() : nullptr;
    return node && entry && node != entry &&
           !entry->FindDescendantByMemoryAddress(reinterpret_cast<intptr_t>(node));
}

void CLemmaTree::RepairStale(const char* scope, const char* assertion)
{
    zcDebugInfo trace(scope);
    ZSOFTASSERT(false, assertion);
    const wxTreeItemId selected = GetSelection();
    // The root item is never deleted here, since the next step selects it.
    if (selected.IsOk() && selected != GetRootItem())
        Delete(selected);
    if (GetRootItem().IsOk())
        SelectItemQuietly(GetRootItem());
    // The selection above was made quietly, so this call is what brings the host back in step.
    if (m_pHost)
        m_pHost->TreeHostReselectEntry();
}

void CLemmaTree::TreeCMenu(wxTreeEvent& event)
{
    const wxTreeItemId item = event.GetItem();
    m_ContextItem = item;
    if (!item.IsOk())
    {
        zcLog::LogStr("OnContextMenu: Not OK");
        m_pContextNode = nullptr;
        return event.Skip();
    }
    m_pContextNode = GetItemNode(item);
    if (!m_pContextNode)
        return event.Skip();
    if (IsStale(m_pContextNode))
        return RepairStale("trFailInvalidSelectedNodeCheckMenu", "lFailInvalidSelectedNodeCheckMenu!=0");
    moLog("OnContextMenu:OnRC:%d", (int)m_pContextNode->GetID());
    zcDebugInfo scope("OnRC");
    if (m_pContextNode->IsClass(NODE_ERROR))
        return;
    wxMenu menu;
    // On the heap because PopEventHandler(true) deletes it. PopupMenu returns only when the menu
    // is closed, so the helper is in the handler chain for as long as its calls can come. Push and
    // pop must stay paired on every path between them.
    auto* helper = new zcMenuHelper;
    PushEventHandler(helper);
    if (auto* edit = dynamic_cast<CEdit*>(GetItemData(item)))
    {
        edit->m_pTree = this;
        PrepareContextMenu(edit, &menu, helper);
    }
    wxRect rect;
    // There is no rectangle for an item that is not on screen; the menu then opens near the top
    // left corner.
    if (GetBoundingRect(item, rect, false))
        PopupMenu(&menu, rect.GetLeft(), rect.GetBottom());
    else
        PopupMenu(&menu, 10, 10);
    PopEventHandler(true);
    moLog("OnContextMenu:OnRC:done");
    event.Skip();
}

void CLemmaTree::TreeMouseMove(wxMouseEvent& event)
{
    // Soft-highlighting the node in the preview is the preview's work; nothing to do here yet.
    event.Skip();
}

void CLemmaTree::TreeLC(wxMouseEvent& event)
{
    int flags = 0;
    const wxTreeItemId item = HitTest(event.GetPosition(), flags);
    // Selects on the press itself, and only on the label, so a click on the expand button does not
    // change the selection. Skip then leaves the event to the control.
    if (item.IsOk() && item != GetSelection() && (flags & wxTREE_HITTEST_ONITEMLABEL))
        SelectItem(item);
    event.Skip();
}

void CLemmaTree::trDC(wxMouseEvent& event)
{
    if (g_bShowDebugInfo)
        moLogVisibleWarning("doubleclick:setfocustoattributeswindow");
    // The node's double-click command runs once, from the activation that follows.
    event.Skip();
}

void CLemmaTree::trAct(wxTreeEvent& event)
{
    if (g_bShowDebugInfo)
        moLogVisibleWarning("activated!");
    // Items with plain data have no double-click command and are passed over.
    if (auto* edit = event.GetItem().IsOk() ? dynamic_cast<CEdit*>(GetItemData(event.GetItem())) : nullptr)
    {
        edit->m_pTree = this;
        DoDCCmd(edit);
    }
}

void CLemmaTree::trOnSel(wxTreeEvent& event)
{
    // Selections made by the tree itself end here; only those made while the counter is 0 reach
    // the host.
    if (m_nSuppressSel > 0)
        return;
    const wxTreeItemId item = GetSelection();
    zcNode* node = GetItemNode(item);
    if (!m_pHost)
        return;
    if (!node)
        return m_pHost->TreeHostSetSelectedNode(nullptr);
    // Text that did not parse is edited in its parent's XML.
    if (node->IsClass(NODE_ERROR))
        node = node->GetParent();
    // A node that did not parse and has no parent is null by now. It does not count as stale, and
    // the host is given null.
    if (IsStale(node))
        return RepairStale("trFailInvalidSelectedNodeCheck", "lFailInvalidSelectedNodeCheck!=0");
    m_pHost->TreeHostSetSelectedNode(node);
    event.Skip();
}

// ---- drag and drop -----------------------------------------------------------------------------

void CLemmaTree::TreeBeginDrag(wxTreeEvent& event)
{
    const wxTreeItemId item = event.GetItem();
    zcNode* node = GetItemNode(item);
    if (node && node->IsClass(NODE_ERROR))
        node = nullptr;
    // The drag starts whatever the option says: the drop checks it, so that a user who drags
    // with drag and drop off learns why nothing moved.
    if (item.IsOk() && item != GetRootItem())
    {
        // wxWidgets starts a drag only when the handler allows it, so the root item cannot be
        // dragged. A node that did not parse may be dragged but sets no source, and TreeEndDrag
        // then ignores the drop.
        event.Allow();
        m_pDragSource.reset();
        if (node)
        {
            m_pDragSource = std::make_unique<zcNodeSet>();
            m_pDragSource->AddNode(node);
        }
        m_ScrollWatch.Start(0);
    }
    moLog("Tree::BeginDrag (%d)", node ? (int)node->GetID() : 0);
}

void CLemmaTree::TreeEndDrag(wxTreeEvent& event)
{
    if (!m_pDragSource)
        return;
    // TreeBeginDrag put exactly one node in the set, so an empty set means that the node left it
    // during the drag.
    if (m_pDragSource->GetCount() == 0)
    {
        moLogVisibleWarning("EndDrag: Drag source node may have possibly been deleted (e.g. remotely by another "
                            "user); please re-select the entry and try again");
        m_pDragSource.reset();
        return;
    }
    zcNode* source = m_pDragSource->Snapshot().front();
    if (ZSOFTASSERT(source != NULL, "pDragSource!=NULL"))
        return;
    zcNode* target = GetItemNode(event.GetItem());
    // The order of the tests matters: a drop outside any item, on the source itself or below it
    // ends before the option is looked at, so the message about disabled dragging appears only for
    // a drop onto another part of the tree.
    if (!target)
        moLog("Tree:EndDrag:DragTarget(SourceID=%d->NULL)", (int)source->GetID());
    else if (target == source || target->IsDescendantOf(source))
        ;
    else if (!g_Options.m_bTreeViewDragAndDrop)
    {
        zGetOptions()->AddProperty(0, L"/Warnings/TreeView", L"DontShowDragDropDisabledMessage", L"OFF",
                                   L"Don't show message every time");
        zMessageBoxDontShowAgain(zGetOptions(), L"/Warnings/TreeView", L"DontShowDragDropDisabledMessage",
                                 kDragDropDisabledMessage, zTranslate("MESSAGETITLE_INFO"),
                                 wxOK | wxICON_INFORMATION, this);
    }
    else
    {
        moLog("Tree::OnTreeEndDrag: DragTarget (%d -> %d)", (int)source->GetID(), (int)target->GetID());
        DoDragDropHelper(source, target);
    }
    // Ends the drag whatever came of the drop; a source left set would keep auto-scrolling and
    // Escape in drag mode.
    m_pDragSource.reset();
    event.Skip();
}

void CLemmaTree::CancelDrag()
{
    m_pDragSource.reset();
}

void CLemmaTree::trMM(wxMouseEvent& event)
{
    event.Skip();
    if (!m_pDragSource || !event.Dragging())
        return;
    const wxPoint pos = event.GetPosition();
    const wxSize size = GetClientSize();
    m_ScrollWatch.Pause();
    // Scrolling needs the mouse above or below the window and within its width. Elsewhere the
    // watch runs on without being restarted.
    if (pos.x < 0 || pos.x > size.x || (pos.y >= 0 && pos.y <= size.y))
        return m_ScrollWatch.Resume();
    // The farther outside, the faster: the distance is held to 5..60 pixels and 1000 divided by it
    // is the wait in milliseconds. At 3 pixels it is 1000 / 5 = 200, at 20 it is 50, and from 60
    // on it is 16. The lower bound also rules out a division by zero.
    const int distance = std::min(std::max(pos.y < 0 ? -pos.y : pos.y - size.y, 5), 60);
    if (m_ScrollWatch.Time() > 1000 / distance)
    {
        const int before = GetScrollPos(wxVERTICAL);
        ScrollLines(pos.y < 0 ? -1 : 1);
        // At either end of the tree the position does not change, and there is nothing to draw
        // again.
        if (GetScrollPos(wxVERTICAL) != before)
            Refresh();
        m_ScrollWatch.Start(0);
    }
    else
        m_ScrollWatch.Resume();
}

void CLemmaTree::DoDragDropHelper(zcNode* source, zcNode* target)
{
    moLogN("1");
    // A node cannot go below itself, and a source outside an entry is not moved.
    if (!source || !target || target->IsDescendantOf(source) || !m_pDoc || !zGetNodeEntry(source))
        return;
    moLogN("2");
    if (!MayEdit())
    {
        zcLog::LogStr("Tree::OnTreeEndDrag: zRequestModify failed so aborting drag operation.");
        return;
    }
    // Rights, check-outs, the move, joined texts, numbering and references: one guarded edit.
    CLemmaTreeViews views(this);
    const zsDropOutcome drop = zDropDraggedNode(source, target, g_Options.m_bAutoCheckout, this, &views);
    // A refusal is reported to the host with its status; a drop that merely moved nothing ends
    // silently below.
    if (drop.bRefused)
    {
        zcLog::LogStr("Tree::OnTreeEndDrag: zRequestModify failed so aborting drag operation.");
        if (m_pHost)
            m_pHost->TreeHostEntryRefused(drop.eStatus);
        return;
    }
    if (!drop.bMoved)
        return;
    // Both parents' items are built again from the entry as it now is.
    trRT(m_pRoot);
    if (const wxTreeItemId parentItem = FindItemForNode(drop.pNewParent); parentItem.IsOk())
        EnsureItemVisible(parentItem);
    // Read before the host is told of the change. The shown entry is covered by
    // TreeHostSelectedEntryHasChanged, so the loop below leaves it out and it is not reported
    // twice.
    zcEntry* shown = m_pHost ? m_pHost->TreeHostSelectedEntry() : nullptr;
    // Refreshes the whole entry that received the node, since numbers away from the drop may have
    // shifted; outside an entry it starts from the new parent.
    RefreshAutoValueLabels(zGetNodeEntry(drop.pNewParent) ? static_cast<zcNode*>(zGetNodeEntry(drop.pNewParent))
                                                          : drop.pNewParent);
    if (m_pHost)
    {
        m_pHost->TreeHostSelectedEntryHasChanged();
        for (zcEntry* e : drop.aChanged)
            if (e != shown)
                m_pHost->TreeHostEntryChanged(e);
    }
    // A text that is now its parent's only child has no item of its own: its parent shows it.
    if (!SelectNodeItem(drop.pSelect) && drop.pSelect && drop.pSelect->GetParent())
        SelectNodeItem(drop.pSelect->GetParent());
}
