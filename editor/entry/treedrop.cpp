#include "editor/entry/treedrop.h"

#include "Shared/editing/structure.h"
#include "quendle/base/log.h"
#include "quendle/model/announce.h"
#include "quendle/model/document.h"
#include "quendle/model/node.h"
#include "quendle/model/numbering.h"

namespace
{
bool IsText(const zcNode* n) { return n->IsClass(NODE_TEXTNODE); }
bool IsCData(const zcNode* n) { return n->IsClass(NODE_CDATA); }
}  // namespace

bool zGetDropPlace(zcNode* source, zcNode* target, zsDropPlace& place)
{
    place = {};
    if (!source || !target || target == source || target->IsDescendantOf(source))
        return false;
    if (zMayAddChildNode(target, source))
    {
        place.pParent = target;
        return true;
    }
    if (zIsEntryNode(target))
        return false;
    zcNode* parent = target->GetParent();
    if (!parent)
        return false;
    bool before = false;
    if (IsText(source) || IsText(target))
        before = IsText(source);
    else if (IsCData(source) || IsCData(target))
        before = IsCData(source);
    else
        before = source->GetElementTypeID() == target->GetElementTypeID();
    const bool sameParent = source->GetParent() == parent;
    // A node that already lives under the parent is not a new child for the count limits.
    if ((!sameParent && !zMayAddChildNode(parent, source)) || parent == source || parent->IsDescendantOf(source))
        return false;
    place.pParent = parent;
    place.nIndex = before ? target->FindOurIndex() : -1;
    return true;
}

zsDropMove zMoveDraggedNode(zcNode* source, zcNode* target)
{
    zsDropMove move;
    zsDropPlace place;
    if (!zGetDropPlace(source, target, place))
        return move;
    zcNode* parent = place.pParent;
    zcDocument* doc = zGetNodeDoc(parent);
    zcLanguage* toSection = zGetNodeSection(parent);
    if (!doc || !zGetNodeEntry(parent) || !zGetNodeEntry(source) || !toSection || toSection != zGetNodeSection(source))
        return move;
    moLogN("6[%d]", place.nIndex);
    zNodeModified(doc, source, true, true);
    zcNode* oldParent = source->GetParent();
    int index = place.nIndex;
    if (index >= 0 && oldParent == parent && parent->FindIndex(source) < index)
        --index;  // taking it out shifts the place before the target
    source->RemoveNode();
    if (index < 0)
        parent->AddChildLast(source);
    else
        parent->InsertChild(index, source);
    if (source->GetNumDescendantsOfClassKind(NODE_REFERENCES) > 0 || source->IsKindOfClass(NODE_REFERENCES) ||
        parent->GetNumDescendantsOfClassKind(NODE_REFERENCES) > 0)
    {
        doc->m_bReferencesChanged = true;
        move.bReferencesChanged = true;
    }
    zNodeModified(doc, source, true, true);
    if (IsText(source) || IsCData(source))
    {
        CalculateAutoNumbering(parent);
        if (oldParent)
            CalculateAutoNumbering(oldParent);
    }
    else if (source->GetElement())
    {
        CalculateAutoNumberingForElement(parent, source->GetElementTypeID());
        if (oldParent)
            CalculateAutoNumberingForElement(oldParent, source->GetElementTypeID());
    }
    move.bMoved = true;
    move.pOldParent = oldParent;
    move.pNewParent = parent;
    return move;
}
