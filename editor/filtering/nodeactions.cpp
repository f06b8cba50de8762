/*
 * Collects the nodes a filter highlights in an entry and runs one chosen action on the collected
 * list. zCollectFilterMatches is called entry by entry and appends to the list in document order;
 * zRunFilterNodeAction then hands the list to the routine for the action. The routines that edit
 * the tree themselves follow one pattern: skip what does not apply, ask the host for permission to
 * modify the entry, change the tree under the write lock, mark the entry changed and tell the
 * host. The file and dialog Lua actions instead group the nodes by entry and go through the batch
 * driver, while the statistics actions only count, for the two page builders at the end.
 */
#include "editor/filtering/nodeactions.h"

#include <algorithm>
#include <set>

#include "editor/filtering/batchdriver.h"
#include "editor/filtering/filterconditions.h"
#include "quendle/base/log.h"
#include "quendle/filter/nodeaction.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/filter.h"
#include "quendle/model/highlight.h"
#include "quendle/model/node.h"
#include "quendle/model/numbering.h"
#include "quendle/model/references.h"
#include "quendle/text/escape.h"
#include "quendle/text/path.h"

namespace
{
// Dereferences without a null test, so callers check the node first.
bool IsEntryNode(const zcNode* node)
{
    return node->IsKindOfClass(NODE_ENTRY);
}

/// True when a sense that goes with the node (itself; with `subtree` also those inside it) is
/// named by a reference outside it: removing it would leave that reference dangling.
bool HoldsReferencedSense(zcNode* node, bool subtree)
{
    std::vector<zcNode*> senses;
    // The node itself is added here because the search below is for descendants only.
    if (node->GetElementTypeID() == ELEMID_SENSE)
        senses.push_back(node);
    if (subtree)
        node->FindDescendantsOfElementType(ELEMID_SENSE, senses);
    for (zcNode* sense : senses) {
        std::vector<zcReferences*> referrers;
        SenseFindReferrers(sense, referrers);
        // A reference inside the node does not count, as it belongs to the same subtree.
        for (zcReferences* r : referrers)
            if (!r->IsDescendantOf(node))
                return true;
    }
    return false;
}

/// Tells how many nodes were left because other places refer to their senses.
void TellKept(zcFilterNodeActionHost& host, int kept)
{
    if (kept > 0)
        host.Warn(std::to_wstring(kept) +
                  L" matching node(s) were left in place: cross-references elsewhere point to senses in them");
}

/// Marks the entry changed, and the top-level entry holding it (which is what is saved), and the
/// document dirty; the caller holds the write lock.
void MarkChanged(zcDocument* doc, zcEntry* entry)
{
    // A node outside any entry has none to mark; the document still becomes dirty.
    if (entry) {
        entry->SetChanged(true, false);
        // For an entry nested in another, both are marked. The comparison keeps a top-level entry
        // from being marked twice.
        if (zcEntry* top = zGetNodeEntry(entry, true); top && top != entry)
            top->SetChanged(true, false);
    }
    doc->SetDirty();
}

// Visits a parent before its children, so a matching ancestor precedes its matching descendants in
// `out`. DeleteList depends on this order when it looks only at later items for nodes inside the
// current one.
void PreOrder(zcNode* node, const std::set<zcNode*>& wanted, std::vector<zcNode*>& out)
{
    if (wanted.count(node))
        out.push_back(node);
    for (int i = 0; i < node->GetNumChildren(); ++i)
        PreOrder(node->GetChild(i), wanted, out);
}

// Works through the list from front to back, dropping entries' own nodes and those that hold
// senses referred to from outside. Only nodes really deleted are counted in the result; a refused
// modification is skipped without being counted as kept.
int DeleteList(zcDocument* doc, std::vector<zcNode*>& nodes, zcFilterNodeActionHost& host)
{
    int changed = 0, kept = 0;
    for (size_t p = 0; p < nodes.size(); ++p) {
        zcNode* node = nodes[p];
        if (!node || IsEntryNode(node))
            continue;
        // Looked up now, because the node no longer exists once the deletion is done.
        zcEntry* entry = zGetNodeEntry(node);
        // A node inside a subtree deleted here is not deleted twice.
        std::vector<zcNode*> below;
        // The descendants have to be gathered before the deletion: afterwards their pointers in
        // the list would point to freed memory. With a list of A, B inside A, and C, handling A
        // sets B to null and the loop goes on to C.
        node->GetAllDescendants(below);
        const std::set<zcNode*> inside(below.begin(), below.end());
        for (size_t q = p + 1; q < nodes.size(); ++q)
            if (inside.count(nodes[q]))
                nodes[q] = nullptr;
        if (HoldsReferencedSense(node, true)) {
            ++kept;
            continue;
        }
        // Asked before the write lock is taken, and only for a node that passed the tests above,
        // so no entry is requested in vain for a kept node.
        if (entry && !host.RequestModify(doc, entry))
            continue;
        {
            zcDocumentWriteLock lock(doc);
            // The parent and element type are read while the node still exists; renumbering its
            // remaining siblings needs both.
            zcNode* parent = node->GetParent();
            const unsigned elemID = node->GetElementTypeID();
            doc->DeleteTreeFromDoc(node);
            doc->DeleteTreeFromMem(node);
            if (parent && elemID != 0)
                CalculateAutoNumberingForElement(parent, elemID);
            MarkChanged(doc, entry);
        }
        ++changed;
        if (entry)
            host.EntryChanged(entry);
    }
    // The list would otherwise hand pointers to deleted nodes back to the caller.
    nodes.clear();
    TellKept(host, kept);
    return changed;
}

/// `unwraps`: the action takes the node itself out (its children stay).
int Generic(zcDocument* doc, std::vector<zcNode*>& nodes, zcNodeAction& action, zcFilterNodeActionHost& host,
            bool unwraps)
{
    int changed = 0, kept = 0;
    for (zcNode* node : nodes) {
        zcEntry* entry = node ? zGetNodeEntry(node) : nullptr;
        // Unlike DeleteList, this skips a node that has no entry. CanApply comes before
        // RequestModify, so an entry is not requested when the action has nothing to do.
        if (!entry || !action.CanApply(doc, entry, node))
            continue;
        // `subtree` is false because the children stay: only the node's own sense would disappear,
        // not the senses below it.
        if (unwraps && HoldsReferencedSense(node, false)) {
            ++kept;
            continue;
        }
        if (!host.RequestModify(doc, entry))
            continue;
        {
            zcDocumentWriteLock lock(doc);
            action.Apply(doc, node);
            MarkChanged(doc, entry);
        }
        ++changed;
        host.EntryChanged(entry);
    }
    // The action may have removed nodes from the tree, so the list is not left for further use.
    nodes.clear();
    TellKept(host, kept);
    return changed;
}

// Removes direct text children only; texts deeper down stay. The result counts the elements
// changed, not the texts: an element that loses three texts adds 1.
int DeleteTextChildren(zcDocument* doc, std::vector<zcNode*>& nodes, zcFilterNodeActionHost& host)
{
    int changed = 0;
    for (zcNode* node : nodes) {
        if (!node)
            continue;
        bool any = false;
        // A look ahead without the lock, so that no entry is requested or marked for an element
        // that has no text child.
        for (int i = 0; i < node->GetNumChildren() && !any; ++i)
            any = node->GetChild(i)->IsKindOfClass(NODE_TEXTNODE);
        zcEntry* entry = zGetNodeEntry(node);
        if (!any || (entry && !host.RequestModify(doc, entry)))
            continue;
        {
            zcDocumentWriteLock lock(doc);
            // Runs backwards because deleting a child shifts the indexes after it. With text,
            // element, text, the loop deletes 2, passes 1 and deletes 0; counting upwards could
            // step over a text that follows a deleted one.
            for (int i = node->GetNumChildren() - 1; i >= 0; --i) {
                zcNode* child = node->GetChild(i);
                if (child->IsKindOfClass(NODE_TEXTNODE)) {
                    doc->DeleteTreeFromDoc(child);
                    doc->DeleteTreeFromMem(child);
                }
            }
            MarkChanged(doc, entry);
        }
        ++changed;
        if (entry)
            host.EntryChanged(entry);
    }
    return changed;
}

// Moves each node behind its siblings in list order, so matches under one parent keep their
// relative order: with a, b, c and matches a and b, the steps give b, c, a and then c, a, b.
int MoveToEnd(zcDocument* doc, std::vector<zcNode*>& nodes, zcFilterNodeActionHost& host)
{
    int changed = 0;
    for (zcNode* node : nodes) {
        // A null node gives a null parent, so the test below covers both cases, as well as nodes
        // without a parent.
        zcNode* parent = node ? node->GetParent() : nullptr;
        if (!parent || IsEntryNode(node))
            continue;
        zcEntry* entry = zGetNodeEntry(node);
        if (entry && !host.RequestModify(doc, entry))
            continue;
        {
            zcDocumentWriteLock lock(doc);
            // The same node goes back in: its ID and the references to it stay.
            parent->RemoveChild(node);
            parent->AddChildLast(node);
            // The move changes positions among the siblings, so their automatic numbers are worked
            // out again. Type 0 is left out, as in DeleteList.
            if (node->GetElementTypeID() != 0)
                CalculateAutoNumberingForElement(parent, node->GetElementTypeID());
            MarkChanged(doc, entry);
        }
        ++changed;
        if (entry)
            host.EntryChanged(entry);
    }
    return changed;
}

// The script is chosen once for the whole list. Cancelling or naming a file that does not exist
// gives 0. The first failing node ends the run, and the nodes handled before it stay counted.
int RunLuaScript(std::vector<zcNode*>& nodes, zcFilterNodeActionHost& host)
{
    const std::wstring path = host.AskScriptFile();
    if (path.empty() || !zFileExists(path))
        return 0;
    int done = 0;
    for (zcNode* node : nodes) {
        if (!node)
            continue;
        std::wstring error;
        if (!host.RunScriptOnNode(path, node, zGetNodeEntry(node), error)) {
            host.Warn(L"Script error, stopping action on remaining nodes in list");
            break;
        }
        ++done;
    }
    return done;
}

// The key is escaped because it can be XML from GenerateXMLChildren, whose tags would otherwise
// become part of the page instead of being shown.
void Row(std::wstring& page, const std::wstring& key, int count)
{
    page += L"<tr><td>" + zEscapeHTMLChars(key) + L"</td><td>" + std::to_wstring(count) + L"</td></tr>";
}
} // namespace

// Groups the nodes by entry and returns each entry once, in order of first appearance. For nodes
// a1, b1, a2 of entries A and B it returns A, B and stores a1, a2 under A. The driver is given
// this list, and DoStuffToEntry looks the nodes up again, so this call must come before the run.
std::vector<zcEntry*> zcActionEntriesLuaNode::SetNodes(const std::vector<zcNode*>& nodes)
{
    std::vector<zcEntry*> entries;
    m_mapNodes.clear();
    for (zcNode* node : nodes) {
        zcEntry* entry = node ? zGetNodeEntry(node) : nullptr;
        if (!entry)
            continue;
        auto [it, fresh] = m_mapNodes.try_emplace(entry);
        if (fresh)
            entries.push_back(entry);
        it->second.push_back(node);
    }
    return entries;
}

// m_sScript holds the script itself or a path, depending on m_bText, so the file test applies only
// to the path. False means that the run must not start.
bool zcActionEntriesLuaNode::InitialConfigure(zcDocument*, zcProperties*)
{
    m_sScript = m_bText ? m_Host.AskScriptText() : m_Host.AskScriptFile();
    if (m_sScript.empty() || (!m_bText && !zFileExists(m_sScript)))
        return false;
    moLogN("FILTER:");
    moLog(L"RunLuaScript:%ls{", m_bText ? L"(text)" : m_sScript.c_str());
    return true;
}

void zcActionEntriesLuaNode::DoStuffToEntry(zcDocument* doc, zcEntry* entry, unsigned)
{
    const auto it = m_mapNodes.find(entry);
    // After a script error m_bFailed stays set, which turns any later call for the remaining
    // entries into a no-op.
    if (m_bFailed || it == m_mapNodes.end())
        return;
    for (zcNode* node : it->second) {
        std::wstring error;
        const bool ok = m_bText ? m_Host.RunScriptTextOnNode(m_sScript, node, entry, error)
                                : m_Host.RunScriptOnNode(m_sScript, node, entry, error);
        if (!ok) {
            // A failure on an entry held by someone else is no script error: the rest of this
            // entry's nodes are skipped, but the run goes on with the other entries.
            if (m_Host.HeldElsewhere(doc, entry)) {
                moLog(L"RunLuaScript: entry %u is held by another user; skipped", entry->GetID());
                return;
            }
            m_bFailed = true;
            m_Host.Warn(L"Script error, stopping action on remaining nodes in list");
            return;
        }
        // Counts nodes, not entries, and only those whose script succeeded.
        ++m_nDone;
    }
}

const std::vector<zsFilterNodeAction>& zGetFilterNodeActions()
{
    using A = zeFilterNodeAction;
    // Built on the first call and shared afterwards. The first flag is false only in the two
    // [Stats] rows; the second is true in exactly the rows labelled "not ODBC-ready". A new action
    // needs both a row here and a case in zRunFilterNodeAction.
    static const std::vector<zsFilterNodeAction> actions = {
        {L"[Caution!] Delete ALL matching nodes/elements [not ODBC-ready]", 301, true, true, A::Delete},
        {L"[Caution!] Delete ALL matching nodes/elements ('pull rug', i.e. keep children) [ODBC-ready but proceed with "
         L"caution]",
         301, true, false, A::DeleteKeepChildren},
        {L"[Caution!] Combine adjacent-text-nodes [ODBC-ready but proceed with caution]", 301, true, false,
         A::CombineAdjacentTexts},
        {L"[Caution!] Delete 'text' child nodes from ALL matching elements [not ODBC-ready]", 301, true, true,
         A::DeleteTextChildren},
        {L"[Caution!] Run a selected ('gCurrentNode') Lua script on all matching nodes [not ODBC-ready]", 301, true, true,
         A::RunLuaScript},
        {L"[Advanced] Run selected (gCurrentEntry and gCurrentNode) Lua script file(s) on all matching nodes "
         L"[ODBC-ready; script must RequestCheckout; auto-save on every ~200 entry changes]",
         301, true, false, A::RunLuaScriptFiles},
        {L"[Advanced] Run a selected (gCurrentEntry and gCurrentNode) Lua script (using dialog) on all matching nodes "
         L"[ODBC-ready; script must RequestCheckout; auto-save on every ~200 entry changes]",
         301, true, false, A::RunLuaScriptText},
        {L"[Caution!] Move matching nodes to end [not ODBC-ready]", 301, true, true, A::MoveToEnd},
        {L"[Stats] Generate a list of child XML values for all matching nodes", 0, false, false, A::ListChildValues},
        {L"[Stats] Generate a list of matching node types and their counts", 0, false, false, A::NodeTypeCounts},
    };
    return actions;
}

// True means that the filter passed the entry, even if no node was added, as when it set no
// highlights. On false the list is unchanged.
bool zCollectFilterMatches(zcFilter* filter, zcEntry* entry, std::vector<zcNode*>& nodes)
{
    std::vector<zsHighlight> highlights;
    if (!filter || !entry || !filter->Pass(entry, &highlights))
        return false;
    // A set, because one node can carry several highlights, for instance one for its text and one
    // for each of two attributes, and should be acted on once.
    std::set<zcNode*> wanted;
    for (const zsHighlight& h : highlights)
        if (h.node)
            wanted.insert(h.node);
    // Nodes already in the list are left out, so running several filters over the same entry adds
    // no duplicates.
    for (zcNode* n : nodes)
        wanted.erase(n);
    PreOrder(entry, wanted, nodes);
    return true;
}

// The result is the number of nodes changed or run through a script, but for the two statistics
// actions it is the length of the list. `stats` is added to and not reset here, so counts from
// several calls sum up.
int zRunFilterNodeAction(zeFilterNodeAction action, zcDocument* doc, std::vector<zcNode*>& nodes,
                         zcFilterNodeActionHost& host, zsFilterNodeStats& stats)
{
    if (!doc)
        return 0;
    switch (action) {
    case zeFilterNodeAction::Delete: return DeleteList(doc, nodes, host);
    case zeFilterNodeAction::DeleteKeepChildren: {
        zcNodeActionPullRug pull;
        return Generic(doc, nodes, pull, host, true);
    }
    case zeFilterNodeAction::CombineAdjacentTexts: {
        zcNodeActionCombineAdjacentTextNodes combine;
        return Generic(doc, nodes, combine, host, false);
    }
    case zeFilterNodeAction::DeleteTextChildren: return DeleteTextChildren(doc, nodes, host);
    case zeFilterNodeAction::RunLuaScript: return RunLuaScript(nodes, host);
    case zeFilterNodeAction::MoveToEnd: return MoveToEnd(doc, nodes, host);
    case zeFilterNodeAction::ListChildValues:
        // A text node is counted under its text, any other node under the XML of its children, so
        // nodes with equal content share a row.
        for (zcNode* node : nodes)
            if (node)
                ++stats.childValues[node->IsKindOfClass(NODE_TEXTNODE) ? static_cast<zcText*>(node)->GetTextStr()
                                                                        : node->GenerateXMLChildren(false, false)];
        return static_cast<int>(nodes.size());
    case zeFilterNodeAction::NodeTypeCounts:
        for (zcNode* node : nodes) {
            if (!node)
                continue;
            ++stats.classTypes[node->GetClassType()];
            ++stats.classNames[node->GetClassName()];
            // Nodes without an element are counted together under "-".
            ++stats.elements[node->GetElement() ? std::wstring(node->GetElement()->GetName()) : std::wstring(L"-")];
        }
        return static_cast<int>(nodes.size());
    case zeFilterNodeAction::RunLuaScriptFiles:
    case zeFilterNodeAction::RunLuaScriptText: {
        zcActionEntriesLuaNode lua(host, action == zeFilterNodeAction::RunLuaScriptText);
        const std::vector<zcEntry*> entries = lua.SetNodes(nodes);
        // The Lua object has its own copies of the pointers by now, so the list can be emptied
        // first; it is therefore empty even when the user cancels the script choice.
        nodes.clear();
        if (entries.empty() || !lua.InitialConfigure(doc, nullptr))
            return 0;
        zDoStuff_Generic(doc, entries, &lua, nullptr, nullptr);
        return lua.GetDone();
    }
    }
    return 0;
}

std::wstring zChildValuesPage(const zsFilterNodeStats& stats)
{
    std::wstring page = L"<html><body><p>Results:</p><table>";
    for (const auto& [value, count] : stats.childValues)
        Row(page, value, count);
    return page + L"</table></body></html>";
}

// Shows the same nodes counted in three ways, one group of rows after another in a single table.
// The counts in each group therefore add up to the same total.
std::wstring zNodeTypeCountsPage(const zsFilterNodeStats& stats)
{
    std::wstring page = L"<html><body><p><b>Results:</b></p><table>";
    page += L"<tr><td colspan=2><b>Node type counts (element):</b></td></tr>";
    for (const auto& [name, count] : stats.elements)
        Row(page, name, count);
    page += L"<tr><td colspan=2><b>Node type counts (node class name):</b></td></tr>";
    for (const auto& [name, count] : stats.classNames)
        Row(page, name, count);
    page += L"<tr><td colspan=2><b>Node type counts (class type ID):</b></td></tr>";
    for (const auto& [type, count] : stats.classTypes)
        Row(page, std::to_wstring(type), count);
    return page + L"</table></body></html>";
}
