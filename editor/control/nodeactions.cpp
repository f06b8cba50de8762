#include "editor/control/nodeactions.h"

#include <algorithm>

#include "Shared/editing/nodesetup.h"
#include "editor/control/entrydelete.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/announce.h"
#include "quendle/model/document.h"
#include "quendle/model/node.h"
#include "quendle/model/references.h"

namespace
{
/// Moves every child of `from` to the end of `to`.
void MoveChildren(zcNode* from, zcNode* to)
{
    while (from->GetNumChildren() > 0) {
        zcNode* child = from->GetChild(0);
        from->RemoveChild(child);
        to->AddChildLast(child);
    }
}

/// The references to the node (by its ID, as a sense of an entry).
std::vector<zcReferences*> ReferencesTo(zcNode* node)
{
    std::vector<zcReferences*> refs;
    SenseFindReferrers(node, refs);
    return refs;
}

/// References that named `oldID` as a sense name `to` instead when it is a sense (not twice under
/// one entry), otherwise they go, and so does an entry item left without senses. The changed
/// references nodes are announced.
void RetargetSenseReferences(zcDocument* doc, moID oldID, const std::vector<zcReferences*>& referrers, zcNode* to)
{
    const bool sense = to && to->GetID() && to->GetElement() && to->GetElement()->GetClass() == NODE_SENSE;
    for (zcReferences* refs : referrers) {
        const moID entryID = refs->GetRefEntryIDFromSenseID(oldID);
        if (!entryID)
            continue;
        if (sense && !refs->HasRefSense(entryID, to->GetID())) {
            for (int i = 0; i < refs->GetNumRefSenses(entryID); ++i)
                if (refs->GetRefSenseID(entryID, i) == oldID)
                    refs->SetRefSenseID(entryID, i, to->GetID());
        } else {
            refs->RemoveRefSense(oldID);
            if (refs->GetNumRefSenses(entryID) == 0)
                refs->RemoveRefEntry(entryID);
        }
        // A holder left without any reference goes with its last one.
        zcNode* left = zDropEmptiedReferences(refs);
        zNodeModified(doc, left ? left : static_cast<zcNode*>(refs), true, true);
    }
    if (doc && !referrers.empty())
        doc->MarkReferencesStale();
}

/// The entries outside `node` holding references to it or into its subtree.
std::vector<zcEntry*> EntriesReferringInto(zcNode* node)
{
    std::vector<zcReferences*> refs;
    SubtreeFindReferrers(node, refs);
    std::vector<zcEntry*> entries;
    for (zcReferences* r : refs)
        if (zcEntry* entry = zGetNodeEntry(r); entry && entry != node && !entry->IsDescendantOf(node) &&
                                               std::find(entries.begin(), entries.end(), entry) == entries.end())
            entries.push_back(entry);
    return entries;
}

/// The merge's references: `gone` gave its children to `kept` and is about to be deleted. The
/// senses that moved are named by the entry they are in now; references to `gone` itself as a
/// sense follow to `kept`.
void KeepReferencesOfMerge(zcDocument* doc, zcNode* gone, zcNode* kept)
{
    if (!doc)
        return;
    if (!zReferencesFollowMovedNode(kept).empty())
        doc->MarkReferencesStale();
    RetargetSenseReferences(doc, gone->GetID(), ReferencesTo(gone), kept);
}

void DeleteNode(zcDocument* doc, zcNode* node)
{
    if (doc && node->IsKindOfClass(NODE_ENTRY) && !node->IsKindOfClass(NODE_SUBENTRY)) {
        zApplyEntryDeletion(doc, zPlanEntryDeletion(static_cast<zcEntry*>(node)), nullptr);
    } else if (doc) {
        zDeleteNodeAnnounced(doc, node);
    } else {
        node->RemoveNode();
        delete node;
    }
}
} // namespace

zsNodeActionReach zNodeActionReach(zcNodeAction& action, zcNode* node)
{
    zsNodeActionReach reach;
    reach.pKept = node;
    if (!node)
        return reach;
    if (dynamic_cast<zcNodeActionMergeNext*>(&action)) {
        reach.pDeleted = node->GetNext();
        if (reach.pDeleted)
            reach.aReferring = EntriesReferringInto(reach.pDeleted);
    } else if (dynamic_cast<zcNodeActionMergePrev*>(&action)) {
        reach.pKept = node->GetPrevious();
        reach.pDeleted = node;
        reach.aReferring = EntriesReferringInto(node);
    } else if (dynamic_cast<zcNodeActionReplaceWith*>(&action)) {
        reach.pKept = node->GetParent();
        reach.pDeleted = node;
        for (zcReferences* refs : ReferencesTo(node))
            if (zcEntry* entry = zGetNodeEntry(refs))
                reach.aReferring.push_back(entry);
    }
    return reach;
}

bool zcNodeActionMergeNext::CanApply(zcDocument*, zcNode*, zcNode* node)
{
    zcNode* next = node ? node->GetNext() : nullptr;
    return next && node->GetElement() && next->GetElement();
}

bool zcNodeActionMergeNext::DoApply(zcDocument* doc, zcNode* node)
{
    zcNode* next = node->GetNext();
    MoveChildren(next, node);
    KeepReferencesOfMerge(doc, next, node);
    DeleteNode(doc, next);
    zNodeModified(doc, node, true, true);
    if (doc)
        doc->SetDirty();
    return true;
}

bool zcNodeActionMergePrev::CanApply(zcDocument*, zcNode*, zcNode* node)
{
    zcNode* previous = node ? node->GetPrevious() : nullptr;
    return previous && node->GetElement() && previous->GetElement() && node->GetNumChildren() > 0;
}

bool zcNodeActionMergePrev::DoApply(zcDocument* doc, zcNode* node)
{
    if (node->GetNumChildren() == 0)
        return false;
    zcNode* previous = node->GetPrevious();
    MoveChildren(node, previous);
    KeepReferencesOfMerge(doc, node, previous);
    DeleteNode(doc, node);
    zNodeModified(doc, previous, true, true);
    if (doc)
        doc->SetDirty();
    return true;
}

bool zcNodeActionReplaceWith::CanApply(zcDocument* doc, zcNode*, zcNode* node)
{
    // An entry of a section is never replaced: the section holds entries only.
    const bool topEntry = node && node->IsKindOfClass(NODE_ENTRY) && !node->IsKindOfClass(NODE_SUBENTRY);
    return doc && node && node->GetParent() && m_pTarget && !topEntry;
}

bool zcNodeActionReplaceWith::DoApply(zcDocument* doc, zcNode* node)
{
    const moID oldID = node->GetID();
    const std::vector<zcReferences*> referrers = ReferencesTo(node);
    m_pNewNode = zDoReplaceNode(doc, node, m_pTarget);
    if (!m_pNewNode)
        return false;
    zNodeModified(doc, m_pNewNode, true, true);
    RetargetSenseReferences(doc, oldID, referrers, m_pNewNode);
    doc->SetDirty();
    return true;
}
