#include "editor/entry/tagset.h"

#include <algorithm>
#include <set>

#include "Shared/editing/editgate.h"
#include "Shared/editing/structure.h"
#include "quendle/filter/nodeset.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/node.h"

zcTagSet::zcTagSet() = default;
zcTagSet::~zcTagSet() = default;

bool zcTagSet::Tag(zcNode* node)
{
    if (!node)
        return false;
    if (!m_pSet)
        m_pSet = std::make_unique<zcNodeSet>();
    m_pSet->AddNode(node);
    if (std::find(m_apOrder.begin(), m_apOrder.end(), node) == m_apOrder.end())
        m_apOrder.push_back(node);
    return true;
}

bool zcTagSet::Untag(zcNode* node)
{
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
            m_pSet->RemoveNode(n);
            was.push_back(n);
        }
    m_apOrder.clear();
    m_pSet.reset();
    return was;
}

std::vector<zcEntry*> zTaggedMoveEntries(zcTagSet& tags, zcNode* context)
{
    std::vector<zcEntry*> entries;
    auto add = [&](zcEntry* e) {
        if (e && std::find(entries.begin(), entries.end(), e) == entries.end())
            entries.push_back(e);
    };
    add(zGetNodeEntry(context));
    for (zcNode* node : tags.Compact())
        add(zGetNodeEntry(node));
    return entries;
}

int zMoveTaggedNodes(zcTagSet& tags, zcNode* context, bool asChildren, const std::function<bool(zcEntry*)>& mayModify)
{
    const std::vector<zcNode*> tagged = tags.Compact();
    if (!context)
        return 0;
    zcNode* parent = asChildren ? context : context->GetParent();
    // Nothing goes beside the entry itself or a node without parent.
    if (!parent || (!asChildren && zIsEntryNode(context)))
        return 0;
    zcDocument* doc = zGetNodeDoc(context);
    zcEntry* target = zGetNodeEntry(context);
    if (!doc || !target || !zUserCanEditEntries(doc) || !mayModify(target))
        return 0;
    int pos = asChildren ? context->GetNumChildren() : context->FindOurIndex() + 1;
    std::set<zcEntry*> touched{target};
    int moved = 0;
    for (zcNode* node : tagged)
    {
        if (!tags.IsTagged(node))
            continue;  // deleted meanwhile
        // A node may not go under or beside itself or one of its own descendants.
        if (node == context || context->IsDescendantOf(node) || parent == node || parent->IsDescendantOf(node))
            continue;
        zcEntry* from = zGetNodeEntry(node);
        if (!from || (from != target && !mayModify(from)))
            continue;
        if (!zMayAddChildNode(parent, node) && node->GetParent() != parent)
            continue;
        zcNode* oldParent = node->GetParent();
        if (oldParent == parent && oldParent->FindIndex(node) < pos)
            --pos;  // removing it shifts the place it goes to
        node->RemoveNode();
        parent->InsertChild(pos++, node);
        touched.insert(from);
        ++moved;
    }
    if (moved > 0)
        for (zcEntry* e : touched)
            e->SetChanged(true, true);
    return moved;
}
