#include "editor/control/nodeactions.h"

#include "Shared/editing/nodesetup.h"
#include "editor/control/entrydelete.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/announce.h"
#include "quendle/model/document.h"
#include "quendle/model/node.h"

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

void DeleteNode(zcDocument* doc, zcNode* node)
{
    if (doc && node->IsKindOfClass(NODE_ENTRY) && !node->IsKindOfClass(NODE_SUBENTRY)) {
        zApplyEntryDeletion(doc, zPlanEntryDeletion(static_cast<zcEntry*>(node)), nullptr);
    } else if (doc) {
        doc->DeleteTreeFromDoc(node);
        doc->DeleteTreeFromMem(node);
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
    } else if (dynamic_cast<zcNodeActionMergePrev*>(&action)) {
        reach.pKept = node->GetPrevious();
        reach.pDeleted = node;
    } else if (dynamic_cast<zcNodeActionReplaceWith*>(&action)) {
        reach.pKept = node->GetParent();
        reach.pDeleted = node;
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
    m_pNewNode = zDoReplaceNode(doc, node, m_pTarget);
    if (!m_pNewNode)
        return false;
    doc->SetDirty();
    return true;
}
