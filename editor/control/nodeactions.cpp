#include "editor/control/nodeactions.h"

#include "Shared/editing/nodesetup.h"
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
    if (doc) {
        doc->DeleteTreeFromDoc(node);
        doc->DeleteTreeFromMem(node);
    } else {
        node->RemoveNode();
        delete node;
    }
}
} // namespace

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
    return previous && node->GetElement() && previous->GetElement();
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
    return doc && node && node->GetParent() && m_pTarget;
}

bool zcNodeActionReplaceWith::DoApply(zcDocument* doc, zcNode* node)
{
    m_pNewNode = zDoReplaceNode(doc, node, m_pTarget);
    if (!m_pNewNode)
        return false;
    doc->SetDirty();
    return true;
}
