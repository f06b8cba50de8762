/*
 * Rewrites the node tree of a document in bulk, picking nodes by the names of their element types.
 * Each public operation resolves its names through Find, collects the nodes it would touch, checks
 * out their entries, collects the nodes a second time, and edits them in one write-lock scope. The
 * first five operations gather through CheckedOutNodesWhere, the last two through
 * zRestructuredNodes and CheckOutOf. While editing, MarkChanged builds a list of the entries
 * touched, and Announce fires the events from that list once the lock scope has closed.
 */
#include "Shared/editing/restructure.h"

#include <algorithm>
#include <string>

#include "Shared/editing/structure.h"
#include "quendle/model/announce.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/filter/nodeaction.h"
#include "quendle/model/dtd.h"
#include "quendle/model/node.h"
#include "Shared/editing/nodesetup.h"
#include "quendle/runtime/coreevents.h"

namespace {

// A null document, a document without a structure and a null name all give null, so callers need
// one test to cover them and report nChanged = -1.
zcElement* Find(zcDocument* doc, const wchar_t* name)
{
    return doc && doc->GetDTD() && name ? doc->GetDTD()->FindElementByName(name) : nullptr;
}

// Looks at direct children only and compares element pointers, so a deeper descendant of the type
// does not count.
bool HasChildOfType(const zcNode* node, const zcElement* type)
{
    for (int i = 0; i < node->GetNumChildren(); ++i)
        if (node->GetChild(i)->GetElement() == type)
            return true;
    return false;
}

/// The nodes of `of` that `wanted` picks, after their entries are checked out; empty with the
/// refused entries in `result` when one is refused.
template <class Pick>
std::vector<zcNode*> CheckedOutNodesWhere(zcDocument* doc, const zcElement* of, Pick wanted, zsRestructure& result)
{
    // Runs once before the check-out and once after it, so `wanted` is called repeatedly and must
    // give its answer from the node's current state. Nodes outside any entry are dropped, since
    // there would be nothing to check out for them.
    auto holders = [&] {
        std::vector<zcNode*> nodes = zElementOccurrences(doc, of->GetID());
        nodes.erase(std::remove_if(nodes.begin(), nodes.end(),
                                   [&](zcNode* n) { return !wanted(n) || !zGetNodeEntry(n, true); }),
                    nodes.end());
        return nodes;
    };
    // The first pass serves only to find the entries. Its node pointers are thrown away, because
    // they may be stale once the check-out has run.
    const std::vector<zcEntry*> entries = zEntriesOfNodes(holders());
    result.aRefused = zCheckOutEntries(entries);
    if (!result.aRefused.empty())
        return {};
    // A check-out may bring an entry back in new nodes.
    return entries.empty() ? std::vector<zcNode*>{} : holders();
}

std::vector<zcNode*> CheckedOutNodes(zcDocument* doc, const zcElement* of, const zcElement* child, zsRestructure& result)
{
    return CheckedOutNodesWhere(doc, of, [child](zcNode* n) { return HasChildOfType(n, child); }, result);
}

// Call this after the write-lock scope has ended, so that handlers do not run inside it. Each
// entry gets one event, because MarkChanged keeps duplicates out of the list.
void Announce(zcDocument* doc, const std::vector<zcEntry*>& changed)
{
    for (zcEntry* entry : changed)
        Evt_EntryChanged.Trigger(nullptr, entry);
    (void)doc;
}

// Several changed nodes of one entry lead to a single mark and stamp, since an entry already in
// `changed` is skipped. The entry is found from the node, so call this while the node is still in
// the tree; operations that take the node out call it first.
void MarkChanged(zcDocument* doc, zcNode* node, std::vector<zcEntry*>& changed)
{
    zcEntry* entry = zGetNodeEntry(node, true);
    if (!entry || std::find(changed.begin(), changed.end(), entry) != changed.end())
        return;
    entry->SetChanged(true, true);
    zNodeModified(doc, entry, true, true);
    changed.push_back(entry);
}

}  // namespace

zsRestructure zInsertParentBetweenEach(zcDocument* doc, const wchar_t* parent, const wchar_t* wrap,
                                       const wchar_t* child)
{
    zsRestructure result;
    zcElement* p = Find(doc, parent);
    zcElement* w = Find(doc, wrap);
    zcElement* c = Find(doc, child);
    if (!p || !w || !c) {
        result.nChanged = -1;
        return result;
    }
    const std::vector<zcNode*> nodes = CheckedOutNodes(doc, p, c, result);
    if (!result.aRefused.empty() || nodes.empty())
        return result;
    std::vector<zcEntry*> changed;
    {
        zcDocumentWriteLock lock(doc);
        for (zcNode* node : nodes) {
            for (int i = 0; i < node->GetNumChildren(); ++i) {
                zcNode* kid = node->GetChild(i);
                if (kid->GetElement() != c)
                    continue;
                zcNode* between = doc->AllocateElement(w);
                // The wrapper takes the child's slot before the child is added to it, so the
                // number of children stays the same and the index steps past the wrapper. With
                // children c1, x, c2 the result is w(c1), x, w(c2) and nChanged is 2. A wrapper of
                // the same type as the child is not wrapped again, because the loop has passed it.
                node->ReplaceChild(kid, between);
                between->AddChildLast(kid);
                ++result.nChanged;
            }
            MarkChanged(doc, node, changed);
        }
        doc->SetDirty();
    }
    Announce(doc, changed);
    return result;
}

zsRestructure zMoveAllToGrandparent(zcDocument* doc, const wchar_t* elem, const wchar_t* child)
{
    zsRestructure result;
    zcElement* e = Find(doc, elem);
    zcElement* c = Find(doc, child);
    if (!e || !c) {
        result.nChanged = -1;
        return result;
    }
    // Not const, because nodes whose children have nowhere to go are filtered out below, after the
    // check-out.
    std::vector<zcNode*> nodes = CheckedOutNodes(doc, e, c, result);
    if (!result.aRefused.empty())
        return result;
    // A node that is its entry, or whose parent lies outside the entry, has no grandparent to take them.
    nodes.erase(std::remove_if(nodes.begin(), nodes.end(),
                               [](zcNode* n) { return zIsEntryNode(n) || !n->GetParent() || zIsEntryNode(n) ||
                                                      !zGetNodeEntry(n->GetParent(), true); }),
                nodes.end());
    if (nodes.empty())
        return result;
    std::vector<zcEntry*> changed;
    {
        zcDocumentWriteLock lock(doc);
        for (zcNode* node : nodes) {
            zcNode* up = node->GetParent();
            // Ends up as the index of `node` in its parent. Each insertion below increments it
            // first, so moved children land behind the node in their own order. With a, n, b in
            // the parent and c1, x, c2 in n, c1 goes to index 2 and c2 to index 3, giving a, n,
            // c1, c2, b, while x stays in n.
            int at = -1;
            for (int i = 0; i < up->GetNumChildren(); ++i)
                if (up->GetChild(i) == node)
                    at = i;
            // The index advances only past children that stay. After a removal the next child
            // slides into the same index and must still be looked at.
            for (int i = 0; i < node->GetNumChildren();) {
                zcNode* kid = node->GetChild(i);
                if (kid->GetElement() != c) {
                    ++i;
                    continue;
                }
                node->RemoveChild(kid);
                up->InsertChild(++at, kid);
                ++result.nChanged;
            }
            // The parent is marked, as it received the children; the filter above made sure that
            // it lies in an entry.
            MarkChanged(doc, up, changed);
        }
        doc->SetDirty();
    }
    Announce(doc, changed);
    return result;
}

zsRestructure zInsertParentBetweenAll(zcDocument* doc, const wchar_t* parent, const wchar_t* wrap,
                                      const std::vector<std::wstring>& children)
{
    zsRestructure result;
    zcElement* p = Find(doc, parent);
    zcElement* w = Find(doc, wrap);
    std::vector<const zcElement*> types;
    for (const std::wstring& name : children) {
        const zcElement* c = Find(doc, name.c_str());
        // One unknown name rejects the whole call before anything is checked out, even if the
        // other names are valid.
        if (!c) {
            result.nChanged = -1;
            return result;
        }
        types.push_back(c);
    }
    if (!p || !w || types.empty()) {
        result.nChanged = -1;
        return result;
    }
    auto isChild = [&](const zcNode* n) { return std::find(types.begin(), types.end(), n->GetElement()) != types.end(); };
    const std::vector<zcNode*> nodes = CheckedOutNodesWhere(
        doc, p,
        [&](zcNode* n) {
            for (int i = 0; i < n->GetNumChildren(); ++i)
                if (isChild(n->GetChild(i)))
                    return true;
            return false;
        },
        result);
    if (!result.aRefused.empty() || nodes.empty())
        return result;
    std::vector<zcEntry*> changed;
    {
        zcDocumentWriteLock lock(doc);
        for (zcNode* node : nodes) {
            zcNode* between = nullptr;
            // The first matching child is swapped for the wrapper and the index steps past it.
            // Later matches are removed, so the index stays put for them. With a, x, b and the
            // types of a and b, the result is w(a, b), x and nChanged is 2. A node gets one
            // wrapper however many children match.
            for (int i = 0; i < node->GetNumChildren();) {
                zcNode* kid = node->GetChild(i);
                if (!isChild(kid) || kid == between) {
                    ++i;
                    continue;
                }
                if (!between) {
                    between = doc->AllocateElement(w);
                    node->ReplaceChild(kid, between);
                    ++i;
                } else {
                    node->RemoveChild(kid);
                }
                between->AddChildLast(kid);
                ++result.nChanged;
            }
            MarkChanged(doc, node, changed);
        }
        doc->SetDirty();
    }
    Announce(doc, changed);
    return result;
}

zsRestructure zInsertParentBetweenAll(zcDocument* doc, const wchar_t* parent, const wchar_t* wrap, const wchar_t* child)
{
    // Constructing a std::wstring from a null pointer is undefined, so a null name is replaced
    // before it reaches the list version.
    return zInsertParentBetweenAll(doc, parent, wrap, std::vector<std::wstring>{child ? child : L""});
}

zsRestructure zMergeAttributes(zcDocument* doc, const wchar_t* elem, const wchar_t* from, const wchar_t* to)
{
    zsRestructure result;
    zcElement* e = Find(doc, elem);
    const zcAttribute* a = e && from ? e->FindAttributeByName(from) : nullptr;
    const zcAttribute* b = e && to ? e->FindAttributeByName(to) : nullptr;
    // Only the target must be a text attribute. The source may be of another type, because its
    // display text is what gets moved.
    if (!a || !b || a == b || b->GetType() != ATTR_CDATA) {
        result.nChanged = -1;
        return result;
    }
    const std::vector<zcNode*> nodes =
        CheckedOutNodesWhere(doc, e, [a](zcNode* n) { return n->AttributeHasValue(a); }, result);
    if (!result.aRefused.empty() || nodes.empty())
        return result;
    std::vector<zcEntry*> changed;
    {
        zcDocumentWriteLock lock(doc);
        for (zcNode* node : nodes) {
            const std::wstring moved = node->GetAttributeDisplayAsString(a);
            // Both texts are read before either attribute is written. A target whose display text
            // is empty is treated like one without a value, so no separator is put in front.
            // Source "x" and target "y" give "y; x"; with an empty target the result is "x".
            const std::wstring kept = node->AttributeHasValue(b) ? node->GetAttributeDisplayAsString(b) : std::wstring();
            node->SetAttributeS(b, (kept.empty() ? moved : kept + L"; " + moved).c_str());
            node->ResetAttributeValue(a->GetAttributeIndex());
            ++result.nChanged;
            MarkChanged(doc, node, changed);
        }
        doc->SetDirty();
    }
    Announce(doc, changed);
    return result;
}

namespace {

/// The children of type `child` in order, and whether sorting them by `attr` in the section's
/// order changes that order; `sorted` receives the sorted order.
bool SortChanges(zcNode* node, const zcElement* child, const zcAttribute* attr, std::vector<int>& positions,
                 std::vector<zcNode*>& sorted)
{
    // Callers reuse the same two vectors for many nodes, so what the previous node left must go
    // first.
    positions.clear();
    sorted.clear();
    for (int i = 0; i < node->GetNumChildren(); ++i)
        if (node->GetChild(i)->GetElement() == child) {
            // Both vectors are filled in step: positions[k] is the child index that sorted[k]
            // holds now, in ascending order.
            positions.push_back(i);
            sorted.push_back(node->GetChild(i));
        }
    if (sorted.size() < 2)
        return false;
    zcLanguage* section = zGetNodeSection(node);
    std::vector<std::wstring> texts;
    for (zcNode* n : sorted)
        texts.push_back(n->GetAttributeDisplayAsString(attr));
    // Indices are sorted instead of the nodes, so the texts are fetched once per node and a move
    // shows up as order[i] != i. Texts "b", "a" give the order 1, 0, which counts as moved.
    // Because the sort is stable, equal texts keep their order and do not count as a change.
    std::vector<size_t> order(sorted.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        // Without a section the texts are compared by plain character values.
        return section ? section->CmpLemmaSignsSS(texts[a].c_str(), texts[b].c_str()) < 0 : texts[a] < texts[b];
    });
    bool moved = false;
    std::vector<zcNode*> out;
    for (size_t i = 0; i < order.size(); ++i) {
        out.push_back(sorted[order[i]]);
        moved = moved || order[i] != i;
    }
    sorted = out;
    return moved;
}

}  // namespace

zsRestructure zSortElementsByAttribute(zcDocument* doc, const wchar_t* parent, const wchar_t* child,
                                       const wchar_t* attr)
{
    zsRestructure result;
    zcElement* p = Find(doc, parent);
    zcElement* c = Find(doc, child);
    const zcAttribute* a = c && attr ? c->FindAttributeByName(attr) : nullptr;
    if (!p || !c || !a) {
        result.nChanged = -1;
        return result;
    }
    std::vector<int> positions;
    std::vector<zcNode*> sorted;
    // Used as the filter, SortChanges keeps nodes already in order out of the list, so their
    // entries are not checked out on their account.
    const std::vector<zcNode*> nodes = CheckedOutNodesWhere(
        doc, p, [&](zcNode* n) { return SortChanges(n, c, a, positions, sorted); }, result);
    if (!result.aRefused.empty() || nodes.empty())
        return result;
    std::vector<zcEntry*> changed;
    {
        zcDocumentWriteLock lock(doc);
        for (zcNode* node : nodes) {
            // Must run again for each node: the filter pass left the vectors holding the last node
            // it examined.
            if (!SortChanges(node, c, a, positions, sorted))
                continue;
            // Counted before the tree is touched, while the recorded positions still describe the
            // current children.
            for (int k = 0; k < static_cast<int>(sorted.size()); ++k)
                if (node->GetChild(positions[static_cast<size_t>(k)]) != sorted[static_cast<size_t>(k)])
                    ++result.nChanged;
            // All sorted children are taken out before any goes back. Inserting at ascending
            // positions then restores the slots, since everything in front of a slot is already in
            // place. For b, x, a the positions are 0 and 2: removal leaves x, inserting a at 0
            // gives a, x, and inserting b at 2 gives a, x, b.
            for (zcNode* n : sorted)
                node->RemoveChild(n);
            for (size_t k = 0; k < sorted.size(); ++k)
                node->InsertChild(positions[k], sorted[k]);
            MarkChanged(doc, node, changed);
        }
        doc->SetDirty();
    }
    Announce(doc, changed);
    return result;
}

namespace {

// The walk starts at the node itself, so a node counts as inside itself. zRestructuredNodes relies
// on this and excludes `within` separately when `withinToo` is false.
bool IsInside(const zcNode* node, const zcNode* within)
{
    for (const zcNode* n = node; n; n = n->GetParent())
        if (n == within)
            return true;
    return false;
}

/// Checks out the entries of `nodes`; the refused ones go into `result`.
bool CheckOutOf(const std::vector<zcNode*>& nodes, zsRestructure& result)
{
    result.aRefused = zCheckOutEntries(zEntriesOfNodes(nodes));
    return result.aRefused.empty();
}

}  // namespace

std::vector<zcNode*> zRestructuredNodes(zcDocument* doc, const wchar_t* elem, const zcNode* within, bool withinToo)
{
    const zcElement* e = Find(doc, elem);
    if (!e)
        return {};
    // Collects from the current tree on each call and changes nothing, so it can be called again
    // after a check-out.
    std::vector<zcNode*> nodes = zElementOccurrences(doc, e->GetID());
    nodes.erase(std::remove_if(nodes.begin(), nodes.end(),
                               [&](zcNode* n) {
                                   return zIsEntryNode(n) || !zGetNodeEntry(n, true) ||
                                          (within && (!IsInside(n, within) || (n == within && !withinToo)));
                               }),
                nodes.end());
    return nodes;
}

zsRestructure zReplaceElementInPlace(zcDocument* doc, const wchar_t* from, const wchar_t* to, const zcNode* within)
{
    zsRestructure result;
    zcElement* f = Find(doc, from);
    zcElement* t = Find(doc, to);
    if (!f || !t) {
        result.nChanged = -1;
        return result;
    }
    // Replacing a type by itself ends here, before any entry is checked out.
    if (f == t)
        return result;
    std::vector<zcNode*> nodes = zRestructuredNodes(doc, from, within, true);
    // Looks for values that would be lost before the check-out, so such a refusal leaves no entry
    // checked out by this call. The search stops at the first node found, so pLoses names one
    // entry even if several are affected.
    for (zcNode* n : nodes)
        if (zReplaceNodeLoses(n, t)) {
            result.pLoses = zGetNodeEntry(n, true);
            return result;
        }
    // CheckOutOf also stores the refused entries in `result`, so returning it here is how the
    // caller learns of them.
    if (nodes.empty() || !CheckOutOf(nodes, result))
        return result;
    // A check-out may bring an entry back in new nodes.
    nodes = zRestructuredNodes(doc, from, within, true);
    std::vector<zcEntry*> changed;
    {
        zcDocumentWriteLock lock(doc);
        for (zcNode* node : nodes) {
            // Marked first, because the node is replaced below and its entry is looked up through
            // it.
            MarkChanged(doc, node, changed);
            // Read at the node's own turn, not in advance: when nodes of type `from` are nested,
            // the outer one may have been replaced already, and the inner one then hangs under the
            // new node.
            zcNode* parent = node->GetParent();
            const int at = node->FindOurIndex();
            zcNode* fresh = zDoReplaceNode(doc, node, t);
            if (!fresh)
                continue;
            // In place: where the node was, whatever the structure's order of children says.
            if (fresh->FindOurIndex() != at) {
                // Taking the new node out first leaves only the siblings, so `at` is again the
                // index the old node had. If x, f, y became x, y, t, then removing t and inserting
                // it at 1 gives x, t, y.
                parent->RemoveChild(fresh);
                parent->InsertChild(at, fresh);
            }
            ++result.nChanged;
        }
        doc->SetDirty();
    }
    Announce(doc, changed);
    return result;
}

zsRestructure zPullRugAllOfElementType(zcDocument* doc, const zcNode* within, const wchar_t* elem)
{
    zsRestructure result;
    if (!Find(doc, elem)) {
        result.nChanged = -1;
        return result;
    }
    std::vector<zcNode*> nodes = zRestructuredNodes(doc, elem, within, false);
    if (nodes.empty() || !CheckOutOf(nodes, result))
        return result;
    // The list from before the check-out may hold outdated pointers, so it is collected again.
    nodes = zRestructuredNodes(doc, elem, within, false);
    std::vector<zcEntry*> changed;
    {
        zcDocumentWriteLock lock(doc);
        for (zcNode* node : nodes) {
            // Has to come before the unwrapping, as the node is out of its entry and freed
            // afterwards.
            MarkChanged(doc, node, changed);
            // zPullRug hands back the unwrapped node, which is then freed here. Its children have
            // moved up by then, so nested nodes of the same type later in the list survive the
            // deletion. A null result means nothing is freed or counted.
            if (zcNode* gone = zPullRug(doc, node)) {
                doc->DeleteTreeFromMem(gone);
                ++result.nChanged;
            }
        }
        doc->SetDirty();
    }
    Announce(doc, changed);
    return result;
}
