/*
 * Adds, deletes and edits the masks of a style set. Each entry point first checks its arguments
 * and edit permission, then changes the zcMasks object under the write lock and announces the
 * change; a call that changes nothing announces nothing.
 */
#include "editor/structure/masks.h"

#include "editor/structure/dtdelements.h"
#include "editor/structure/lists.h"
#include "quendle/model/announce.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/mask.h"
#include "quendle/model/styles.h"

namespace {

// Compares the pointer with the document's own sets before using it, so a set already gone from
// the document is refused without being read. Null arguments and a set without masks also give
// false.
bool OwnsSet(zcDocument* doc, const zcStyles* styles)
{
    for (unsigned i = 0; doc && styles && i < doc->GetNumStyleSets(); ++i)
        if (doc->GetStyleSet(i) == styles)
            return styles->GetMasks() != nullptr;
    return false;
}

}  // namespace

int zMaskAdd(zcDocument* doc, zcStyles* styles, zcAttrList* list)
{
    if (!OwnsSet(doc, styles) || !list || doc->GetDTD()->GetListIndex(list) < 0 || !zMayEditStructure(doc))
        return -1;
    zcDocumentWriteLock lock(doc);
    zcMasks* masks = styles->GetMasks();
    masks->AddMask(new zcMask(list));
    zMasksChanged(doc, styles, true);
    // The new mask is last: with two masks before, the result is 2.
    return static_cast<int>(masks->GetNumMasks()) - 1;
}

int zMaskAddForNewList(zcDocument* doc, zcStyles* styles, const std::wstring& name)
{
    // Checked before the list is made, so that a refused style set doesn't leave a new list
    // behind.
    if (!OwnsSet(doc, styles) || !zMayEditStructure(doc))
        return -1;
    zcAttrList* list = zDTDAddList(doc, name);
    return list ? zMaskAdd(doc, styles, list) : -1;
}

bool zMaskDelete(zcDocument* doc, zcStyles* styles, int index)
{
    if (!OwnsSet(doc, styles) || index < 0 || !zMayEditStructure(doc))
        return false;
    zcDocumentWriteLock lock(doc);
    if (!styles->GetMasks()->DeleteMask(static_cast<unsigned>(index)))
        return false;
    zMasksChanged(doc, styles, true);
    return true;
}

bool zMaskSetItem(zcDocument* doc, zcStyles* styles, int index, int item, bool masked)
{
    zcMask* mask = OwnsSet(doc, styles) && index >= 0 ? styles->GetMasks()->GetMask(static_cast<unsigned>(index)) : nullptr;
    if (!mask || !mask->pList || item < 0 || static_cast<unsigned>(item) >= mask->pList->GetNumItems() ||
        !zMayEditStructure(doc))
        return false;
    zcDocumentWriteLock lock(doc);
    // Masks hold item IDs, so the row number is translated first.
    const int id = mask->pList->GetItemID(static_cast<unsigned>(item));
    const bool changed = masked ? mask->AddMasked(id) : mask->RemoveMasked(id);
    if (changed)
        zMasksChanged(doc, styles, true);
    // False also when the item already was in the requested state.
    return changed;
}
