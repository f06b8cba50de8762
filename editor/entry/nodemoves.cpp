/*
 * Works out where a node or entry may go, then carries out the move. The target functions only
 * read the tree and answer -1 for a refusal; the moving functions test first, so a refused move
 * returns before any check-out. A permitted move keeps one order: check out, take the document's
 * write lock, shift, mark with Touch, leave the lock's scope, set the selection and Announce.
 */
#include "editor/entry/nodemoves.h"

#include <vector>

#include "editor/entry/nodeeditsteps.h"
#include "quendle/base/assert.h"
#include "quendle/base/log.h"
#include "quendle/filter/dtdvalidate.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"

using namespace zdnodeedit;

namespace
{
/// True when the element sequence fits the parent element's permitted children in order.
bool SequenceFits(zcElement* parent, const std::vector<zcElement*>& seq)
{
    // A greedy walk: rel only moves forward and used counts the hits on the current relation, so a
    // once-only child is left after one hit. Missing children go unnoticed; only order and
    // repetition count. With A once, B repeated, A once permitted, B B A fits, while B A B fails
    // on its last B.
    unsigned rel = 0;
    int used = 0;
    for (zcElement* e : seq) {
        if (!e)
            continue;
        bool placed = false;
        while (rel < parent->GetNumChildren()) {
            const zcChildRelation r = parent->GetChild(rel);
            const bool many = r.eConstraint == CHILD_ZEROORMORE || r.eConstraint == CHILD_ONEORMORE;
            if (r.pElement == e && (many || used == 0)) {
                ++used;
                placed = true;
                break;
            }
            ++rel;
            used = 0;
        }
        if (!placed)
            return false;
    }
    return true;
}

int MoveTarget(zcNode* node, bool up)
{
    if (!node || !MayEdit(node) || zIsEntryNode(node) || !node->GetParent())
        return -1;
    zcNode* parent = node->GetParent();
    const int index = parent->FindIndex(node);
    const int count = parent->GetNumChildren();
    zcNode* neighbour = parent->GetChild(up ? index - 1 : index + 1);
    if (!neighbour)
        return -1;
    const bool overError = IsError(neighbour);
    if (overError && !parent->GetChild(up ? index - 2 : index + 2))
        return -1;
    zcElement* pe = parent->GetElement();
    const bool free = !pe || pe->AllowsPCDATA() || pe->FindAttributePCData() ||
                      parent->FindChildElementInChildNodes((int)pe->GetNumChildren()) != count;
    // Moving down yields an insertion index, counted with the node still in its old place: from
    // index 3 it is 5, or 6 past an error node. Moving up gives 2 or 1.
    const int adjacent = up ? index - (overError ? 2 : 1) : index + (overError ? 3 : 2);
    if (free || (!overError && neighbour->GetElement() == node->GetElement()))
        return adjacent;
    std::vector<zcElement*> seq;
    for (zcNode* c : parent->GetChildren())
        seq.push_back(c->GetElement());
    // Carries the node's element one place further per round until the order fits. With A once, B
    // repeated, A once permitted, moving the first A of A B B down tries B A B, then B B A, and
    // returns 3.
    for (int p = index; up ? p > 0 : p + 1 < count;) {
        const int q = up ? p - 1 : p + 1;
        std::swap(seq[p], seq[q]);
        p = q;
        if (SequenceFits(pe, seq))
            return up ? p : p + 1;
    }
    return -1;
}

} // namespace

int zGetMoveUpTarget(zcNode* node)
{
    return MoveTarget(node, true);
}

int zGetMoveDownTarget(zcNode* node)
{
    return MoveTarget(node, false);
}

// Sections always keep their entries sorted: an entry moves only past its neighbouring homonym.
bool zMayMoveEntryUp(zcEntry* entry)
{
    zcLanguage* section = entry ? entry->GetLanguage() : nullptr;
    return section && MayEdit(entry) && entry->GetHomNum() > 1;
}

bool zMayMoveEntryDown(zcEntry* entry)
{
    zcLanguage* section = entry ? entry->GetLanguage() : nullptr;
    if (!section || !MayEdit(entry))
        return false;
    // A number of 0 would also be below the homonym count, hence the lower bound. Of three
    // homonyms, 1 and 2 may move down, 3 may not.
    const int hom = entry->GetHomNum();
    return hom >= 1 && hom < (int)section->GetNumExactHomonyms(entry);
}

// ---- moves -------------------------------------------------------------------------------------

zsNodeEditOutcome zNodeMove(zcNode* node, bool up)
{
    zsNodeEditOutcome out;
    const int target = up ? zGetMoveUpTarget(node) : zGetMoveDownTarget(node);
    if (target < 0 || !CheckOut(node, out))
        return out;
    zcNode* parent = node->GetParent();
    {
        zcDocumentWriteLock lock(DocOf(node));
        int i = parent->FindIndex(node);
        if (up) {
            for (; target < i; --i)
                node->MoveNodeUp();
        } else {
            // The target is an insertion index here, so the node stops one short of it: from 3
            // with target 5 it takes one step, to 4.
            for (; i < target - 1; ++i)
                node->MoveNodeDown();
        }
        Touch(parent, out);
        // Past an error node a text node may land beside text: joined into the moved node.
        JoinAdjacentText(parent, node);
    }
    out.pSelect = node;
    Announce(out);
    return out;
}

zsNodeEditOutcome zNodeMoveIntoOrder(zcNode* node)
{
    zsNodeEditOutcome out;
    if (!node || !MayEdit(node) || zIsEntryNode(node) || !zDTDOrderBreakingSibling(node) || !CheckOut(node, out))
        return out;
    zcNode* parent = node->GetParent();
    {
        zcDocumentWriteLock lock(DocOf(node));
        // Asked again after each move, since the indices have shifted and another sibling may
        // still have to be passed.
        while (zcNode* next = zDTDOrderBreakingSibling(node)) {
            const int to = parent->FindIndex(next);
            parent->MoveChild(parent->FindIndex(node), to);
        }
        Touch(parent, out);
        JoinAdjacentText(parent, node);
    }
    out.pSelect = node;
    Announce(out);
    return out;
}

zsNodeEditOutcome zEntryMove(zcEntry* entry, bool up)
{
    zsNodeEditOutcome out;
    if (!entry || !(up ? zMayMoveEntryUp(entry) : zMayMoveEntryDown(entry)))
        return out;
    zcNode* other = up ? entry->GetPrevious() : entry->GetNext();
    if (ZSOFTASSERT(other && other->IsKindOfClass(NODE_ENTRY),
                    up ? "pPrev!=NULL && pPrev->IsKindOfClass(NODE_ENTRY)"
                       : "pNext!=NULL && pNext->IsKindOfClass(NODE_ENTRY)"))
        return out;
    auto* neighbour = static_cast<zcEntry*>(other);
    if (neighbour->GetHomNum() != entry->GetHomNum() + (up ? -1 : 1))
        return out;
    // Both entries are checked out before either changes, so a failure on the second leaves
    // numbers and order untouched.
    if (!CheckOut(neighbour, out) || !CheckOut(entry, out))
        return out;
    moLog(up ? "MoveUp" : "MoveDn");
    {
        zcDocumentWriteLock lock(DocOf(entry));
        // The numbers are exchanged before the sort, which would otherwise put the entry back by
        // its old number.
        const int mine = entry->GetHomNum();
        entry->SetHomNum(neighbour->GetHomNum());
        neighbour->SetHomNum(mine);
        up ? entry->MoveNodeUp() : entry->MoveNodeDown();
        // The order is sorted again (lemma, then number); the section re-checks it, moving nothing.
        if (zcLanguage* section = entry->GetLanguage())
            section->ResortEntries(false, false, false);
        Touch(entry, out);
        Touch(neighbour, out);
    }
    out.pSelect = entry;
    out.pSwappedWith = neighbour;
    Announce(out);
    return out;
}

