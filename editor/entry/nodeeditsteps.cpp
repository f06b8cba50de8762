/*
 * Supplies the steps a node command is assembled from: test the right, check out the entry, change
 * the tree, call Touch, and finally Announce. One outcome object links them. CheckOut writes a
 * refusal into it, Touch collects the changed entries in it, and Announce reads that list, so a
 * command that never reached Touch or NoteChanged announces nothing.
 */
#include "editor/entry/nodeeditsteps.h"

#include <algorithm>

#include "Shared/editing/editgate.h"
#include "Shared/options/appoptions.h"
#include "quendle/base/log.h"
#include "quendle/filter/nodeaction.h"
#include "quendle/model/announce.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/coreevents.h"

namespace zdnodeedit
{
bool IsTextLike(const zcNode* n)
{
    return n && (n->IsClass(NODE_TEXTNODE) || n->IsClass(NODE_CDATA));
}

bool IsError(const zcNode* n)
{
    return n && n->IsClass(NODE_ERROR);
}

bool IsSense(const zcNode* n)
{
    return n && n->GetElement() && n->GetElement()->GetClass() == NODE_SENSE;
}

zcDocument* DocOf(const zcNode* node)
{
    zcDocument* doc = zGetNodeDoc(node);
    return doc ? doc : zApp()->GetDoc();
}

bool MayEdit(const zcNode* node)
{
    return zUserCanEditEntries(DocOf(node));
}

bool CheckOut(zcNode* node, zsNodeEditOutcome& out)
{
    // A node outside any entry also yields false, but without a recorded refusal: pRefused stays
    // as it was, and eRefusedStatus too.
    zcEntry* entry = zGetNodeEntry(node);
    if (!entry)
        return false;
    zeChangedStatus status = CHANGEDSTATUS_NONE;
    if (zRequestModify(entry, status, g_Options.m_bAutoCheckout))
        return true;
    out.pRefused = entry;
    out.eRefusedStatus = status;
    return false;
}

void NoteChanged(zsNodeEditOutcome& out, zcEntry* entry)
{
    // Touch offers the same entry twice when the node lies directly in a top-level entry. The
    // search keeps one copy, so Announce triggers once for it, and the order of first insertion is
    // kept.
    if (entry && std::find(out.aChanged.begin(), out.aChanged.end(), entry) == out.aChanged.end())
        out.aChanged.push_back(entry);
}

void Touch(zcNode* node, zsNodeEditOutcome& out)
{
    zcDocument* doc = DocOf(node);
    zNodeModified(doc, node, true, true);
    // Save writes top-level entries: a change inside a sub-entry marks its entry too.
    for (zcEntry* entry : {zGetNodeEntry(node), zGetNodeEntry(node, true)})
        if (entry) {
            entry->SetChanged(true, true);
            NoteChanged(out, entry);
        }
    if (doc)
        doc->SetDirty();
    out.bChanged = true;
}

void Announce(const zsNodeEditOutcome& out)
{
    for (zcEntry* entry : out.aChanged)
        Evt_EntryChanged.Trigger(nullptr, entry);
}

void JoinAdjacentText(zcNode* parent, zcNode* keep)
{
    zJoinAdjacentTextNodes(DocOf(parent), parent, keep);
}

} // namespace zdnodeedit
