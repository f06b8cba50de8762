/*
 * Keeps the tagged nodes and the tagged entry IDs, picks the siblings a tag command covers, and
 * moves tagged nodes to a new place. The node set works on two members together: m_apOrder gives
 * the tag order and m_pSet decides membership, so the order may hold pointers that have left the
 * set until Compact rewrites it. Both move functions start from Compact: zTaggedMoveEntries names
 * the entries involved, while zMoveTaggedNodes asks and moves node by node. The entry ID set
 * relies on m_anIDs staying sorted and without duplicates.
 */
#include "editor/entry/tagset.h"

#include <algorithm>
#include <iterator>
#include <set>

#include "Shared/editing/editgate.h"
#include "Shared/editing/structure.h"
#include "quendle/filter/nodeset.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/node.h"
#include "quendle/model/references.h"

// Defined here, where zcNodeSet is a complete type: the header only declares it, and destroying
// the unique_ptr needs the full class.
zcTagSet::zcTagSet() = default;
zcTagSet::~zcTagSet() = default;

bool zcTagSet::Tag(zcNode* node)
{
    if (!node)
        return false;
    if (!m_pSet)
        m_pSet = std::make_unique<zcNodeSet>();
    m_pSet->AddNode(node);
    // A node tagged again keeps its first place, and the result is still true.
    if (std::find(m_apOrder.begin(), m_apOrder.end(), node) == m_apOrder.end())
        m_apOrder.push_back(node);
    return true;
}

bool zcTagSet::Untag(zcNode* node)
{
    // A node that has dropped out of m_pSet gives false here, and its old pointer stays in
    // m_apOrder until Compact or Clear.
    if (!node || !m_pSet || !m_pSet->NodeInSet(node))
        return false;
    m_pSet->RemoveNode(node);
    const auto it = std::find(m_apOrder.begin(), m_apOrder.end(), node);
    if (it != m_apOrder.end())
        m_apOrder.erase(it);
    return true;
}

bool zcTagSet::IsTagged(const zcNode* node) const
{
    return node && m_pSet && m_pSet->NodeInSet(node);
}

const std::vector<zcNode*>& zcTagSet::Compact()
{
    // Pointers in m_apOrder may belong to deleted nodes, so membership is asked before a caller
    // can follow one. The returned reference is to m_apOrder itself: a later Tag, Untag, Compact
    // or Clear changes what it shows.
    std::vector<zcNode*> kept;
    std::set<zcNode*> seen;
    if (m_pSet)
        for (zcNode* n : m_apOrder)
            if (m_pSet->NodeInSet(n) && seen.insert(n).second)
                kept.push_back(n);
    m_apOrder = std::move(kept);
    return m_apOrder;
}

std::vector<zcNode*> zcTagSet::Clear()
{
    std::vector<zcNode*> was;
    for (zcNode* n : m_apOrder)
        if (m_pSet && m_pSet->NodeInSet(n))
        {
            // Removing the node at once makes a second occurrence of its pointer fail the
            // NodeInSet test, so each node is returned once.
            m_pSet->RemoveNode(n);
            was.push_back(n);
        }
    m_apOrder.clear();
    m_pSet.reset();
    return was;
}

std::vector<zcNode*> zSiblingsToTag(zcNode* node, const zcNode* root, zeSiblingTag how)
{
    std::vector<zcNode*> out;
    zcNode* parent = node ? node->GetParent() : nullptr;
    if (!node || node == root || !parent) {
        if (node && how != zeSiblingTag::ToHere)
            out.push_back(node);
        return out;
    }
    bool reached = false;
    for (zcNode* child : parent->GetChildren()) {
        reached = reached || child == node;
        // For siblings A B C D and node C, reached turns true at C. ToEndOfRow takes the reached
        // ones (C D); ToHere takes those not yet reached (A B) and gets C through the last test.
        if (how == zeSiblingTag::All || (how == zeSiblingTag::ToHere) != reached || child == node)
            out.push_back(child);
        if (how == zeSiblingTag::ToHere && child == node)
            break;
    }
    return out;
}

std::vector<zcEntry*> zTaggedMoveEntries(zcTagSet& tags, zcNode* context)
{
    std::vector<zcEntry*> entries;
    auto add = [&](zcEntry* e) {
        if (e && std::find(entries.begin(), entries.end(), e) == entries.end())
            entries.push_back(e);
    };
    add(zGetNodeEntry(context));
    // The nodes are not tested against the structure rules here, so the list can include entries
    // the move then leaves alone.
    for (zcNode* node : tags.Compact())
        add(zGetNodeEntry(node));
    // The entries whose references to a moved node follow it.
    for (zcNode* node : tags.Compact()) {
        std::vector<zcReferences*> referrers;
        SubtreeFindReferrers(node, referrers);
        for (zcReferences* refs : referrers)
            add(zGetNodeEntry(refs));
    }
    return entries;
}

zsTaggedMove zMoveTaggedNodes(zcTagSet& tags, zcNode* context, bool asChildren,
                              const std::function<bool(zcEntry*)>& mayModify)
{
    zsTaggedMove result;
    // A copy, so that the loop does not walk the set's own list while mayModify and the moves run.
    const std::vector<zcNode*> tagged = tags.Compact();
    if (!context)
        return result;
    zcNode* parent = asChildren ? context : context->GetParent();
    // Nothing goes beside the entry itself or a node without parent.
    if (!parent || (!asChildren && zIsEntryNode(context)))
        return result;
    zcDocument* doc = zGetNodeDoc(context);
    zcEntry* target = zGetNodeEntry(context);
    if (!doc || !target || !zUserCanEditEntries(doc))
        return result;
    if (!mayModify(target)) {
        result.nRefused = 1;
        return result;
    }
    int pos = asChildren ? context->GetNumChildren() : context->FindOurIndex() + 1;
    std::vector<zcEntry*> touched{target};
    std::set<zcEntry*> refused;
    for (zcNode* node : tagged)
    {
        if (!tags.IsTagged(node))
            continue;  // deleted meanwhile
        // A node may not go under or beside itself or one of its own descendants.
        if (node == context || context->IsDescendantOf(node) || parent == node || parent->IsDescendantOf(node))
            continue;
        zcEntry* from = zGetNodeEntry(node);
        // An entry refused earlier, as a source or as a holder of references, is not asked again
        // for its other nodes.
        if (!from || refused.count(from))
            continue;
        if (from != target && !mayModify(from)) {
            refused.insert(from);
            continue;
        }
        std::vector<zcReferences*> referrers;
        if (from != target)
            SubtreeFindReferrers(node, referrers);
        bool granted = true;
        // The loop goes on after a refusal so that each refusing holder gets into the count.
        for (zcReferences* refs : referrers)
            if (zcEntry* holder = zGetNodeEntry(refs); holder && holder != target && holder != from && !mayModify(holder)) {
                refused.insert(holder);
                granted = false;
            }
        if (!granted)
            continue;
        // A node already under this parent is only reordered, so a structure rule against adding
        // another child does not stop it.
        if (!zMayAddChildNode(parent, node) && node->GetParent() != parent)
            continue;
        zcNode* oldParent = node->GetParent();
        // With children A B C D and context C, pos starts at 3. Moving A (index 0) lowers it to 2,
        // the removal leaves B C D, and the insert gives B C A D. pos is then 3 again, so the next
        // tagged node lands behind A.
        if (oldParent == parent && oldParent->FindIndex(node) < pos)
            --pos;  // removing it shifts the place it goes to
        node->RemoveNode();
        parent->InsertChild(pos++, node);
        auto touch = [&touched](zcEntry* e) {
            if (std::find(touched.begin(), touched.end(), e) == touched.end())
                touched.push_back(e);
        };
        touch(from);
        for (zcReferences* refs : zReferencesFollowMovedNode(node))
            if (zcEntry* holder = zGetNodeEntry(refs))
                touch(holder);
        ++result.nMoved;
    }
    result.nRefused = static_cast<int>(refused.size());
    if (result.nMoved > 0) {
        for (zcEntry* e : touched)
            e->SetChanged(true, true);
        result.aChanged = std::move(touched);
    }
    return result;
}

// ---- the section window's tagged entries ------------------------------------------------------------

bool zcEntryTagSet::Tag(uint32_t id)
{
    if (id == 0)
        return false;
    const auto it = std::lower_bound(m_anIDs.begin(), m_anIDs.end(), id);
    if (it != m_anIDs.end() && *it == id)
        return false;
    m_anIDs.insert(it, id);
    return true;
}

bool zcEntryTagSet::Untag(uint32_t id)
{
    const auto it = std::lower_bound(m_anIDs.begin(), m_anIDs.end(), id);
    if (it == m_anIDs.end() || *it != id)
        return false;
    m_anIDs.erase(it);
    return true;
}

bool zcEntryTagSet::IsTagged(uint32_t id) const
{
    return std::binary_search(m_anIDs.begin(), m_anIDs.end(), id);
}

namespace
{
// Brings IDs into the form the merges below need: zeros dropped, ascending, each once. For example
// 9, 5, 0, 5 becomes 5, 9.
std::vector<uint32_t> SortedDistinct(const std::vector<uint32_t>& ids)
{
    std::vector<uint32_t> sorted;
    sorted.reserve(ids.size());
    for (uint32_t id : ids)
        if (id != 0)
            sorted.push_back(id);
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    return sorted;
}
} // namespace

void zcEntryTagSet::TagAll(const std::vector<uint32_t>& ids)
{
    const std::vector<uint32_t> add = SortedDistinct(ids);
    std::vector<uint32_t> merged;
    merged.reserve(m_anIDs.size() + add.size());
    // Both inputs are sorted and distinct, so the union is too, and an ID found in both is written
    // once.
    std::set_union(m_anIDs.begin(), m_anIDs.end(), add.begin(), add.end(), std::back_inserter(merged));
    m_anIDs.swap(merged);
}

void zcEntryTagSet::Toggle(const std::vector<uint32_t>& ids)
{
    // Duplicates must go first: a repeated ID would count as two toggles. With 2, 5, 9 tagged,
    // toggling 5, 7, 7 gives 2, 7, 9.
    const std::vector<uint32_t> flip = SortedDistinct(ids);
    std::vector<uint32_t> result;
    result.reserve(m_anIDs.size() + flip.size());
    // The symmetric difference keeps what is in exactly one of the two: tagged and not toggled,
    // or toggled and not tagged.
    std::set_symmetric_difference(m_anIDs.begin(), m_anIDs.end(), flip.begin(), flip.end(), std::back_inserter(result));
    m_anIDs.swap(result);
}
