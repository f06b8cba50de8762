#include "editor/section/dtdfix.h"

#include "Shared/editing/editgate.h"
#include "editor/shell/dictionarymenu.h"
#include "quendle/io/io.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/runtime/appcontext.h"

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

bool zMayFixStructureFromLinks(zcDocument* doc)
{
#ifdef ZD_READER
    (void)doc;
    return false;
#else
    if (!doc || zIsEditGateClosed() || !zUserHasPrivilege(100, doc))
        return false;
    zcIO* io = zApp() ? zApp()->GetCurrentIO() : nullptr;
    if (zIsNetworkIO(io))
        return false;
    zsStructureEditState state;
    state.nUnsavedDeletions = doc->GetNumDeleted();
    state.bHasDriver = io != nullptr;
    state.bDriverHoldsLock = io ? io->CheckDocLock() : true;
    return zStructureEditRefusal(state) == zeStructureEditRefusal::None;
#endif
}
