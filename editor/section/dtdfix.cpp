/*
 * Edits which children an element may have and in what order, and counts in advance how many nodes
 * break the order before and after such a move. The count changes nothing: it ranks children as if
 * the move were done, so its arithmetic must agree with the swaps in zDTDFixMoveChildRelation. The
 * editing functions do not consult zMayFixStructureFromLinks themselves.
 */
#include "editor/section/dtdfix.h"

#include "Shared/editing/editgate.h"
#include "editor/shell/dictionarymenu.h"
#include "quendle/filter/dtdvalidate.h"
#include "quendle/io/io.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/dictionary.h"
#include "quendle/runtime/appcontext.h"

namespace
{
struct zsOrderCount
{
    zfnChildRank fnRank;
    zsDTDOrderFixCount* pCount;
};

bool CountOrderErrors(zcNode* node, void* ctx)
{
    auto* c = static_cast<zsOrderCount*>(ctx);
    // Each node is tested twice, under the present order and under the supplied ranking, so one
    // walk yields both totals.
    if (zDTDOrderBreakingSibling(node))
        ++c->pCount->nNow;
    if (zDTDOrderBreakingSibling(node, c->fnRank))
        ++c->pCount->nAfter;
    return true;
}
} // namespace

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
    // Neighbour swaps carry the relation down while the others keep their relative order: A B C D
    // with current 0 and other 2 becomes B A C D, then B C A D.
    for (int i = current; i < other; ++i)
        parent->SwopChildElements(i, i + 1);
    return true;
}

zsDTDOrderFixCount zCountDTDOrderFix(zcDocument* doc, const zcElement* parent, int current, int other)
{
    zsDTDOrderFixCount count;
    zcDictionary* dict = doc ? doc->GetDictionary() : nullptr;
    if (!dict || !parent || current < 0 || current >= other || other >= static_cast<int>(parent->GetNumChildren()))
        return count;
    // The moved relation takes the place of `other`; those between move up one place.
    const zfnChildRank rank = [&](const zcElement* p, unsigned type) {
        // For A B C D with current 0 and other 2 the ranks are A 2, B 0, C 1, D 3. Other parents,
        // and indexes outside the moved range, keep their present rank.
        const int i = p->GetChildIndexByID(type);
        if (p != parent || i < current || i > other)
            return i;
        return i == current ? other : i - 1;
    };
    zsOrderCount ctx{rank, &count};
    dict->ForAllNodes(CountOrderErrors, &ctx);
    return count;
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
    // Without a driver the lock counts as held, so bHasDriver alone tells of the missing driver.
    state.bDriverHoldsLock = io ? io->CheckDocLock() : true;
    return zStructureEditRefusal(state) == zeStructureEditRefusal::None;
#endif
}
