/*
 * Edits an element type's child relations, text permission and direction, and keeps the output
 * orders and, on request, the document's nodes in step. The editing functions test the right to
 * edit first and change the structure under the write lock; where events are raised, they fire
 * after that lock is released. Functions that alter entry data collect the entries under a read
 * lock, check them out with no lock held, and only then take the write lock. Relations are
 * addressed by row, but a child type may occupy several rows, so removal translates the row into
 * an occurrence number that the output orders understand.
 */
#include "editor/structure/childrelations.h"

#include <set>

#include "Shared/editing/structure.h"
#include "editor/structure/dtdelements.h"
#include "quendle/base/log.h"
#include "quendle/model/announce.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/node.h"
#include "quendle/model/outputorder.h"
#include "quendle/runtime/coreevents.h"
#include "Shared/editing/editgate.h"

namespace {

// The row is tested while still signed: -1, as computed for the neighbour above the first row,
// would become a huge index once cast to unsigned.
bool ValidRow(const zcElement* elem, int row)
{
    return elem && row >= 0 && row < static_cast<int>(elem->GetNumChildren());
}

// Needs a valid row; callers put ValidRow earlier in the same condition, so short-circuiting
// guards this call.
bool ReadOnly(const zcElement* elem, int row)
{
    return (elem->GetChildFlags(static_cast<unsigned>(row)) & CHILDFLAG_READONLY) != 0;
}

}  // namespace

bool zMayAddChildRelation(const zcElement* elem, const zcElement* child)
{
    if (!elem || !child)
        return false;
    if ((elem->GetFlags() & ELEMENTFLAG_LOCKCHILDREN) || (child->GetFlags() & ELEMENTFLAG_NOCHILD))
        return false;
    // Without a text attribute the same child type may be added again, which is why rows can
    // repeat a type and occurrences have to be counted.
    if (const_cast<zcElement*>(elem)->FindAttributePCData() && elem->GetChildIndexByID(child->GetID()) >= 0)
        return false;
    return true;
}

int zAddChildRelation(zcDocument* doc, zcElement* elem, zcElement* child, void* sender)
{
    if (!zMayEditStructure(doc) || !zMayAddChildRelation(elem, child))
        return -1;
    int index;
    {
        zcDocumentWriteLock lock(doc);
        elem->AddChildElement(child, CHILD_ZEROORMORE, 0);
        // The relation was appended, so its index is the new count less one: with three relations
        // before, it is 3.
        index = static_cast<int>(elem->GetNumChildren()) - 1;
        for (unsigned i = 0; i < doc->GetNumOrders(); ++i)
            if (zcOrder* order = doc->GetOrderByIndex(i))
                order->AddElementOrderChild(elem, child, true);
        zDTDStructureHasChanged(doc, true, nullptr);
    }
    // The lock's scope has ended, so handlers run without this function holding the document.
    Evt_ElementChildRelationsChanged.Trigger(sender, elem);
    return index;
}

// Counts the row itself, so a valid row gives at least 1 and 0 means an invalid one. With children
// A, B, A, row 1 gives 1 and row 2 gives 2.
int zChildRelationOccurrence(const zcElement* elem, int row)
{
    if (!ValidRow(elem, row))
        return 0;
    const zcElement* type = elem->GetChildElement(static_cast<unsigned>(row));
    int k = 0;
    for (int i = 0; i <= row; ++i)
        if (elem->GetChildElement(static_cast<unsigned>(i)) == type)
            ++k;
    return k;
}

bool zRemoveChildRelation(zcDocument* doc, zcElement* elem, int row, void* sender)
{
    if (!zMayEditStructure(doc) || !ValidRow(elem, row) || ReadOnly(elem, row))
        return false;
    {
        zcDocumentWriteLock lock(doc);
        zcElement* child = elem->GetChildElement(static_cast<unsigned>(row));
        // Child and occurrence are taken before anything is removed, since afterwards the row
        // would denote the following relation. For A, B, A and row 2 the count is 2, so each order
        // is asked to drop its second item for A, not its first.
        const int k = zChildRelationOccurrence(elem, row);
        for (unsigned i = 0; i < doc->GetNumOrders(); ++i)
            if (zcOrder* order = doc->GetOrderByIndex(i); order && child)
                order->RemoveElementOrderChild(elem, child, k);
        elem->RemoveChildElement(static_cast<unsigned>(row));
        zDTDStructureHasChanged(doc, true, nullptr);
    }
    Evt_ElementChildRemoved.Trigger(sender, nullptr);
    Evt_ElementChildRelationsChanged.Trigger(sender, elem);
    return true;
}

zsChildMove zMoveChildRelation(zcDocument* doc, zcElement* elem, int row, bool up, bool moveInDocument, void* sender)
{
    zsChildMove result;
    if (!zMayEditStructure(doc) || !ValidRow(elem, row))
        return result;
    const int to = up ? row - 1 : row + 1;
    // Moving the first row up gives -1 and moving the last one down gives the row count; both fail
    // here and leave nRow at -1.
    if (!ValidRow(elem, to))
        return result;
    std::vector<zcNode*> nodes;
    if (moveInDocument) {
        {
            zcDocumentReadLock lock(doc);
            nodes = zElementOccurrences(doc, elem->GetID());
            result.aChanged = zEntriesOfNodes(nodes);
        }
        // The read lock is already released and nothing has been altered, so a refusal leaves both
        // the structure and the data as they were.
        result.aRefused = zCheckOutEntries(result.aChanged);
        if (!result.aRefused.empty()) {
            // Emptied so that the result does not name entries that were never reordered.
            result.aChanged.clear();
            return result;
        }
    }
    {
        zcDocumentWriteLock lock(doc);
        elem->SwopChildElements(row, to);
        if (moveInDocument) {
            // The exchange comes first because the nodes are to follow the new order. They are
            // looked up again under the write lock, as no lock was held during the check-out.
            for (zcNode* node : zElementOccurrences(doc, elem->GetID()))
                node->ReorderChildren();
            for (zcEntry* entry : result.aChanged)
                entry->SetChanged(true, false);
        }
        zDTDStructureHasChanged(doc, true, nullptr);
    }
    result.nRow = to;
    Evt_ElementChildOrderChanged.Trigger(sender, elem);
    // Without `moveInDocument` the list is empty and no entry event is raised.
    for (zcEntry* entry : result.aChanged)
        Evt_EntryChanged.Trigger(sender, entry);
    return result;
}

bool zIsRequiredConstraint(int constraint)
{
    return constraint == CHILD_ONE || constraint == CHILD_ONEORMORE;
}

bool zSetChildConstraint(zcDocument* doc, zcElement* elem, int row, zeChildRelationConstraint constraint,
                         bool& changed)
{
    changed = false;
    // The range test relies on the constraint values running from CHILD_ONE up to CHILD_ZEROORONE.
    if (!zMayEditStructure(doc) || !ValidRow(elem, row) || ReadOnly(elem, row) || constraint < CHILD_ONE ||
        constraint > CHILD_ZEROORONE)
        return false;
    // Read before the change, because both results compare against it.
    const int old = elem->GetChild(static_cast<unsigned>(row)).eConstraint;
    {
        zcDocumentWriteLock lock(doc);
        elem->SetChildRelationship(static_cast<unsigned>(row), constraint);
        zDTDStructureHasChanged(doc, true, nullptr);
    }
    // Setting the same constraint again still announces a structure change but reports `changed`
    // as false. Zero or more to one gives `changed` and a true result; one to one or more gives
    // `changed` but returns false, as the child was required already.
    changed = old != constraint;
    return zIsRequiredConstraint(constraint) && !zIsRequiredConstraint(old);
}

zsAutoAdd zAutoAddRequiredChild(zcDocument* doc, zcElement* elem, zcElement* child)
{
    zsAutoAdd result;
    if (!zMayEditStructure(doc) || !elem || !child)
        return result;
    std::vector<zcNode*> lacking;
    {
        zcDocumentReadLock lock(doc);
        for (zcNode* node : zElementOccurrences(doc, elem->GetID()))
            if (!node->HaveChildrenOfElementType(child->GetID()))
                lacking.push_back(node);
    }
    result.aRefused = zCheckOutEntries(zEntriesOfNodes(lacking));
    // One refused entry stops the whole operation before any node is touched, leaving nAdded at 0.
    if (!result.aRefused.empty())
        return result;
    zcDocumentWriteLock lock(doc);
    for (zcNode* node : zElementOccurrences(doc, elem->GetID())) {
        // The count before and after shows whether this node gained the child, so nAdded counts
        // nodes, not the children added below them.
        const int before = node->GetNumChildrenOfElementType(child->GetID());
        AutoAddRequiredChild(node, child, true, doc);
        if (node->GetNumChildrenOfElementType(child->GetID()) > before)
            ++result.nAdded;
    }
    return result;
}

bool zRemoveDuplicateChildElements(zcDocument* doc, zcElement* elem)
{
    if (!doc || !elem || !zMayEditStructure(doc))
        return false;
    zcLog::LogStr("zRemoveDuplicateChildElements:Remove duplicate allowed child elements, if any");
    bool removed = false;
    zcDocumentWriteLock lock(doc);
    std::set<const zcElement*> seen;
    for (unsigned i = 0; i < elem->GetNumChildren();) {
        const zcElement* child = elem->GetChildElement(i);
        // insert reports false for a type met before, so the first relation of each type stays;
        // null children are passed over.
        if (child && !seen.insert(child).second) {
            moLog("zRemoveDuplicateChildElements:Removing duplicate allowed child %d", static_cast<int>(i));
            elem->RemoveChildElement(i);
            removed = true;
            // The index stays put because the next relation has moved into this place. In A, B, A,
            // C the second A goes at index 2, and C is then examined at index 2.
            continue;
        }
        ++i;
    }
    zcLog::LogStr("zRemoveDuplicateChildElements:Remove duplicates from output orders, if any");
    for (unsigned s = 0; s < doc->GetNumOrders(); ++s) {
        zcOrder* order = doc->GetOrderByIndex(s);
        zcElementOrderItems* items = order ? order->GetOrderElement(elem) : nullptr;
        if (!items)
            continue;
        // Each order is judged on its own; types remembered from the relations or from another
        // order would make its only item look repeated.
        seen.clear();
        // Walking from the end keeps the last item of each type, and a removal does not shift the
        // positions still to visit. Items A, B, A become B, A.
        for (int pos = static_cast<int>(items->GetNumOrderItems()) - 1; pos >= 0; --pos) {
            auto* item = dynamic_cast<zcOrderElement*>(items->GetOrderItem(static_cast<unsigned>(pos)));
            if (!item || item->GetType() != ORDER_ELEMENT)
                continue;
            if (!seen.insert(item->GetElement()).second) {
                moLog("zRemoveDuplicateChildElements:Removing duplicate allowed child %d from output order items", pos);
                items->RemoveOrderItem(static_cast<unsigned>(pos));
                removed = true;
            }
        }
    }
    zcLog::LogStr("zRemoveDuplicateChildElements:Done");
    return removed;
}

bool zSetElementAllowsText(zcDocument* doc, zcElement* elem, bool allow, void* sender)
{
    if (!zMayEditStructure(doc) || !elem)
        return false;
    {
        zcDocumentWriteLock lock(doc);
        elem->SetAllowPCDATA(allow);
        for (unsigned i = 0; i < doc->GetNumOrders(); ++i) {
            zcOrder* order = doc->GetOrderByIndex(i);
            if (!order)
                continue;
            if (allow) {
                zcElementOrderItems* items = order->GetOrderElement(elem);
                // The text item is added only where none is found, so allowing text twice does not
                // put a second one in an order.
                if (!items || items->FindIndexPCDATA() < 0)
                    order->AddElementOrderPCDATA(elem, true);
            } else {
                order->RemoveElementOrderPCDATA(elem);
            }
        }
        zDTDStructureHasChanged(doc, true, nullptr);
    }
    Evt_ElementChildRelationsChanged.Trigger(sender, elem);
    return true;
}

unsigned zDirectionFlags(unsigned flags, int choice)
{
    // Both directions are cleared first, so switching from right to left to left to right cannot
    // leave the two set together. Any choice other than 1 or 2 leaves them cleared, which means
    // inherit.
    flags &= ~static_cast<unsigned>(ELEMENTFLAG_DIRECTION_BITS);
    if (choice == 1)
        flags |= ELEMENTFLAG_DIRECTION_LTR;
    else if (choice == 2)
        flags |= ELEMENTFLAG_DIRECTION_RTL;
    return flags;
}

int zDirectionChoice(const zcElement* elem)
{
    if (!elem)
        return 0;
    const int direction = elem->GetDirection();
    // The inverse of zDirectionFlags for display: 1 stays 1, -1 becomes 2, and any other direction
    // shows as inherit.
    return direction == 1 ? 1 : direction == -1 ? 2 : 0;
}

bool zSetElementDirection(zcDocument* doc, zcElement* elem, int choice)
{
    if (!zMayEditStructure(doc) || !elem || choice < 0 || choice > 2)
        return false;
    const unsigned flags = zDirectionFlags(elem->GetFlags(), choice);
    // An unchanged choice returns before the lock is taken and announces nothing; the caller gets
    // the same false as for a refusal.
    if (flags == elem->GetFlags())
        return false;
    zcDocumentWriteLock lock(doc);
    elem->SetFlags(flags);
    zDTDStructureHasChanged(doc, true, nullptr);
    return true;
}
