/*
 * Slips a new node between a node and its children. All refusals come before the first move:
 * arguments and rights, then the allowed relation, then the entry's check-out, then the
 * allocation. A node outside any entry skips the check-out and the entry's change mark.
 */
#include "Shared/editing/ruginsert.h"

#include "Shared/editing/editgate.h"
#include "quendle/base/debug.h"
#include "quendle/base/globals.h"
#include "quendle/model/announce.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/numbering.h"
#include "quendle/runtime/coreevents.h"

zcNode* zNodeAddChildRugInsert(zcNode* node, zcDocument* doc, zcElement* elem)
{
    zcDebugInfo scope("zNodeAddChildRugInsert");
    if (!node || !doc || !elem || !node->GetElement() || !zUserCanEditEntries(doc))
        return nullptr;
    if (node->GetElement()->GetChildIndexByID(elem->GetID()) < 0 &&
        !zsSuperuserSettings::bAllowAddChildWithNoChildRelation)
        return nullptr;
    zcEntry* entry = zGetNodeEntry(node);
    zeChangedStatus status = CHANGEDSTATUS_NONE;
    if (entry && !zRequestModify(entry, status, false))
        return nullptr;
    zcNode* made = nullptr;
    {
        zcDocumentWriteLock lock(doc);
        made = doc->AllocateElement(elem, true, false);
        if (!made)
            return nullptr;
        // Taking child 0 each time keeps the order: a, b, c are appended below the new node as a,
        // b, c.
        while (node->GetNumChildren() > 0) {
            zcNode* child = node->GetChild(0);
            node->RemoveChild(child);
            made->AddChildLast(child);
        }
        node->AddChildLast(made);
        CalculateAutoNumbering(made);
        zNodeModified(doc, made, true, true);
        if (entry)
            entry->SetChanged(true, true);
        doc->SetDirty();
    }
    // Triggered after the block has released this function's write lock.
    if (entry)
        Evt_EntryChanged.Trigger(nullptr, entry);
    return made;
}
