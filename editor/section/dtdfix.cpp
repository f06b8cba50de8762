#include "editor/section/dtdfix.h"

#include "quendle/model/document.h"
#include "quendle/model/dtd.h"

bool zDTDFixAddChildRelation(zcDocument* doc, zcElement* parent, zcElement* child)
{
    if (!parent || !child || parent->FindChildByID(child->GetID()))
        return false;
    zcDocumentWriteLock lock(doc);
    parent->AddChildElement(child, CHILD_ZEROORMORE, 0);
    return true;
}

bool zDTDFixMoveChildRelation(zcDocument* doc, zcElement* parent, int current, int other)
{
    if (!parent || current < 0 || current >= other || other >= static_cast<int>(parent->GetNumChildren()))
        return false;
    zcDocumentWriteLock lock(doc);
    for (int i = current; i < other; ++i)
        parent->SwopChildElements(i, i + 1);
    return true;
}
