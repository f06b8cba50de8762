/*
 * Cuts, copies and pastes nodes of an entry by way of the clipboard the document keeps. Cut and
 * copy only remember the node there; zNodePaste has PasteParent find the new parent, then clones
 * through PasteCopy or moves the cut node itself. Check-outs come before the document's write
 * lock, so a refused one leaves the tree as it stood. Under the lock the changed nodes are noted
 * in the outcome with Touch, and Announce runs once the lock is released.
 */
#include "editor/entry/nodeclipboard.h"

#include <algorithm>
#include <string>
#include <vector>

#include "Shared/editing/editgate.h"
#include "Shared/editing/structure.h"
#include "Shared/messages/messagebox.h"
#include "editor/entry/nodeeditsteps.h"
#include "quendle/base/debug.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/model/clone.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/numbering.h"
#include "quendle/model/references.h"

using namespace zdnodeedit;

namespace
{
/// The paste's target parent; null when the place is refused.
zcNode* PasteParent(zcNode* node, zcNode* clip, bool after, bool cut)
{
    // A paste after a node goes under that node's parent, a plain paste under the node itself; a
    // node without a parent has no place after it.
    zcNode* parent = after ? node->GetParent() : node;
    if (!parent || !clip)
        return nullptr;
    // Never into the clipboard node's own subtree (the move would detach it from the document).
    if (parent == clip || parent->IsDescendantOf(clip))
        return nullptr;
    // A cut node is detached before its neighbour's position is read, so it cannot be its own
    // neighbour. A copied node can: pasting it after itself puts a second one beside it.
    if (after && node == clip && cut)
        return nullptr;
    if (!zsSuperuserSettings::bAllowAddChildWithNoChildRelation && !zMayAddChildNode(parent, clip))
        return nullptr;
    return parent;
}

// Text and nodes without an element have no type to number by, so the parent is renumbered as a
// whole; otherwise only the moved node's type is. The parent may be null, as the old parent in
// zNodePaste can be.
void Renumber(zcNode* parent, zcNode* moved)
{
    if (!parent)
        return;
    if (IsTextLike(moved) || !moved->GetElement())
        CalculateAutoNumbering(parent);
    else
        CalculateAutoNumberingForElement(parent, moved->GetElementTypeID());
}

// Expects a parent that PasteParent accepted and that is already checked out. The clipboard node
// stays where it is, also when it was cut.
zsNodeEditOutcome PasteCopy(zcNode* node, zcNode* clip, bool after, zcNode* parent)
{
    zsNodeEditOutcome out;
    zcDocument* doc = DocOf(node);
    zcDocument* source = DocOf(clip);
    std::vector<std::wstring> unresolved;
    {
        zcDocumentWriteLock lock(doc);
        zcNode* copy = nullptr;
        if (clip->IsClass(NODE_CDATA))
            copy = doc->AllocateCDataNode();
        else if (clip->IsClass(NODE_TEXTNODE))
            copy = doc->AllocateTextNode();
        else if (zcElement* element = clip->GetElement()) {
            // From another document: this document's element type of that name.
            if (source != doc)
                element = doc->GetDTD() ? doc->GetDTD()->FindElementByName(element->GetName()) : nullptr;
            if (element)
                copy = doc->AllocateElement(element, true, false);
        }
        // Reached with null when this document has no element type of the clipboard node's name.
        // Nothing has been inserted yet, so the outcome goes back unchanged.
        if (!copy)
            return out;
        if (after)
            parent->InsertChild(node->FindOurIndex() + 1, copy);
        else
            parent->AddChildOrdered(copy);
        zcCloneContext ctx;
        ctx.pTargetDoc = doc;
        ctx.pSourceDoc = source;
        // References from another document lead to what stands at the same place here.
        ctx.bMapReferences = true;
        copy->CloneTree(clip, ctx);
        unresolved = std::move(ctx.asUnresolvedRefs);
        if (copy->HasDescendantsOfClassKind(NODE_REFERENCES) || copy->IsKindOfClass(NODE_REFERENCES) ||
            parent->HasDescendantsOfClassKind(NODE_REFERENCES)) {
            if (zcLanguage* s = zGetNodeSection(parent))
                s->m_bRebuildRefCache = true;
            // The section the node was cloned from is marked too; it may differ from the parent's
            // section.
            if (zcLanguage* s = zGetNodeSection(clip))
                s->m_bRebuildRefCache = true;
            out.bRefCacheStale = true;
        }
        Renumber(parent, clip);
        Touch(IsTextLike(copy) ? parent : copy, out);
        JoinAdjacentText(parent, node);
        out.pSelect = parent;
    }
    Announce(out);
    // Shown only after the write lock is gone, so the document is not held while the user reads.
    // At most 30 references are listed: with 42, the first 30 appear, followed by "... (42 in
    // all)".
    if (!unresolved.empty()) {
        std::wstring text = L"These references of the pasted " + std::wstring(clip->GetElementName()) +
                            L" lead to entries or senses this dictionary does not have and were left out:";
        for (size_t i = 0; i < unresolved.size() && i < 30; ++i)
            text += L"\n" + unresolved[i];
        if (unresolved.size() > 30)
            text += L"\n... (" + std::to_wstring(unresolved.size()) + L" in all)";
        zMessageBox(text);
    }
    return out;
}
} // namespace

bool zMayCut(const zcNode* node)
{
    zcDebugInfo scope("MayCut");
    return node && MayEdit(node) && !zIsEntryNode(node) && node->GetParent();
}

bool zMayCopy(const zcNode* node)
{
    zcDebugInfo scope("MayCopy");
    return node && !zIsEntryNode(node);
}

bool zMayPaste(zcNode* node)
{
    zcDebugInfo scope("MayPaste");
    if (!node || !MayEdit(node) || IsTextLike(node) || IsError(node))
        return false;
    zcDocument* doc = DocOf(node);
    zcNode* clip = doc ? doc->GetClipboard() : nullptr;
    return PasteParent(node, clip, false, doc->GetClipType() == CLIP_CUT) != nullptr;
}

// ---- clipboard ---------------------------------------------------------------------------------

zsNodeEditOutcome zNodeCut(zcNode* node)
{
    zsNodeEditOutcome out;
    // The check-out is already asked for at the cut, although the node keeps its place until it is
    // pasted.
    if (!zMayCut(node) || !CheckOut(node, out))
        return out;
    DocOf(node)->Cut(node);
    out.pSelect = node;
    return out;
}

zsNodeEditOutcome zNodeCopy(zcNode* node)
{
    zsNodeEditOutcome out;
    if (!zMayCopy(node))
        return out;
    DocOf(node)->CopyNode(node);
    out.pSelect = node;
    return out;
}

zsNodeEditOutcome zNodePaste(zcNode* node, bool after, zcNodeEditViews* views)
{
    zcDebugInfo scope("OnPaste");
    zsNodeEditOutcome out;
    zcDocument* doc = DocOf(node);
    zcNode* clip = doc ? doc->GetClipboard() : nullptr;
    if (!node || !clip || !MayEdit(node) || IsTextLike(after ? node->GetParent() : node))
        return out;
    zcNode* parent = PasteParent(node, clip, after, doc->GetClipType() == CLIP_CUT);
    // Unlike the silent return above, a place PasteParent refuses is logged and explained to the
    // user.
    if (!parent) {
        moLog(after ? "CEdit: OnPasteAfter: Unhandled pasteafter (nID=%d)" : "CEdit: OnPaste: Unhandled paste (nID=%d)",
              after ? (int)Node_PasteAfter : (int)Node_Paste);
        zMessageBox(std::wstring(L"The clipboard's ") + clip->GetElementName() + L" cannot be pasted " +
                    (after ? L"after" : L"into") + L" this " + node->GetElementName() + L".");
        return out;
    }
    if (!CheckOut(parent, out))
        return out;
    zcEntry* target = zGetNodeEntry(parent);
    zcEntry* source = zGetNodeEntry(clip);
    // Only a cut within one section of one document is a real move; the other cases end in a
    // clone.
    if (doc->GetClipType() == CLIP_COPY || zGetNodeSection(clip) != zGetNodeSection(parent) ||
        DocOf(clip) != doc)
        return PasteCopy(node, clip, after, parent);
    if (source != target && !CheckOut(clip, out))
        return out;
    // References to the moved senses follow them into the target entry: their holders are checked
    // out first.
    std::vector<zcReferences*> referrers;
    // A move within one entry leaves this list empty, so no further entries are checked out below.
    if (source != target)
        SubtreeFindReferrers(clip, referrers);
    for (zcReferences* refs : referrers)
        if (!CheckOut(refs, out))
            return out;
    // Kept before the move, since afterwards the node only knows its new parent; the old one still
    // has to be renumbered and marked changed.
    zcNode* from = clip->GetParent();
    if (views)
        views->NodeLeaving(clip, from);
    {
        zcDocumentWriteLock lock(doc);
        if (after) {
            // Detach first, then read the position. With the children [clip, node], node drops
            // from index 1 to 0 and clip goes in at 1, giving [node, clip]; read before the
            // removal, the place would have been 2 in a list of one.
            clip->RemoveNode();
            parent->InsertChild(std::clamp(node->FindOurIndex() + 1, 0, parent->GetNumChildren()), clip);
        } else {
            clip->MoveNode(parent);
        }
        if (clip->IsKindOfClass(NODE_REFERENCES) || clip->HasDescendantsOfClassKind(NODE_REFERENCES) ||
            parent->HasDescendantsOfClassKind(NODE_REFERENCES)) {
            if (zcLanguage* s = zGetNodeSection(parent))
                s->m_bRebuildRefCache = true;
            out.bRefCacheStale = true;
        }
        for (zcReferences* refs : zReferencesFollowMovedNode(clip)) {
            Touch(refs, out);
            out.bRefCacheStale = true;
        }
        // Detaching made the document forget its clipboard; the moved node stays the cut node.
        doc->Cut(clip);
        Renumber(parent, clip);
        Renumber(from, clip);
        Touch(parent, out);
        if (from)
            Touch(from, out);
        // Text that now stands beside text is joined in place; the nodes the views show stay.
        JoinAdjacentText(parent, node);
        if (from)
            JoinAdjacentText(from, node);
        out.pSelect = parent;
    }
    Announce(out);
    return out;
}

