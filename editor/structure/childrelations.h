#pragma once
// The permitted children of an element type as the Structure tab edits them: adding, removing and
// moving child relations (the output orders and, when asked, the document's data following),
// changing a constraint with the offer to add a newly required child everywhere, removing
// duplicate relations, and the element's text and direction settings.
//
// The same rules as dtdelements.h: nothing changes without the structure right and an open edit
// gate; the write lock is held for the change alone; entries whose data changes are checked out
// first, and when one is refused nothing changes; each change is announced with
// zDTDStructureHasChanged and, where named, an element event with `sender`.
#include <vector>

#include "quendle/model/modeldefs.h"

class zcDocument;
class zcElement;
class zcEntry;

/// Whether `child` may be added as a permitted child of `elem`: neither locks (the parent's
/// lock-children flag, the child's no-child flag) applies, and an element with a text attribute
/// permits each child type once.
bool zMayAddChildRelation(const zcElement* elem, const zcElement* child);
/// Appends `child` as "zero or more" and a visible child item for it to the element's items in
/// every output order; Evt_ElementChildRelationsChanged. The new relation's index, or -1.
int zAddChildRelation(zcDocument* doc, zcElement* elem, zcElement* child, void* sender);

/// Which occurrence (1 = first) of its child type the relation at `row` is among rows 0..row.
int zChildRelationOccurrence(const zcElement* elem, int row);
/// Removes the relation at `row` (refused when read-only) and the output orders' child item of the
/// same occurrence; existing nodes stay. Evt_ElementChildRemoved, then
/// Evt_ElementChildRelationsChanged. False when refused.
bool zRemoveChildRelation(zcDocument* doc, zcElement* elem, int row, void* sender);

struct zsChildMove
{
    int nRow = -1;                   ///< the moved relation's new row; -1 when refused
    std::vector<zcEntry*> aRefused;  ///< entries whose check-out was refused (nothing moved)
    std::vector<zcEntry*> aChanged;  ///< entries whose nodes were reordered
};
/// Exchanges the relation at `row` with its neighbour above (`up`) or below. With
/// `moveInDocument` the children of every node of the element follow the new order
/// (zcNode::ReorderChildren) and their entries are marked changed. The output orders stay.
/// Evt_ElementChildOrderChanged.
zsChildMove zMoveChildRelation(zcDocument* doc, zcElement* elem, int row, bool up, bool moveInDocument, void* sender);

/// True for the constraints that require the child (one, one or more).
bool zIsRequiredConstraint(int constraint);
/// Sets the constraint of the relation at `row` (refused when read-only or out of range). True
/// when it changed from optional to required: the caller then offers zAutoAddRequiredChild.
bool zSetChildConstraint(zcDocument* doc, zcElement* elem, int row, zeChildRelationConstraint constraint,
                         bool& changed);

struct zsAutoAdd
{
    int nAdded = 0;                  ///< nodes that got the child
    std::vector<zcEntry*> aRefused;  ///< entries whose check-out was refused (nothing added)
};
/// Adds `child` (with its own required children) to every node of `elem` that lacks it, marking
/// the entries changed.
zsAutoAdd zAutoAddRequiredChild(zcDocument* doc, zcElement* elem, zcElement* child);

/// Removes repeated relations (the first of each child type stays) and, in every output order,
/// repeated child items of the element (the last of each child type stays; attribute and text
/// items are left alone). True when anything was removed. Announces nothing: the caller does.
bool zRemoveDuplicateChildElements(zcDocument* doc, zcElement* elem);

/// Sets or clears the element's text-allowed flag and adds or removes its text item in every
/// output order; Evt_ElementChildRelationsChanged. False when refused.
bool zSetElementAllowsText(zcDocument* doc, zcElement* elem, bool allow, void* sender);

/// The element direction choice: 0 inherit, 1 left to right, 2 right to left.
unsigned zDirectionFlags(unsigned flags, int choice);
/// The choice that shows the element's direction (0 inherit, 1 left to right, 2 right to left).
int zDirectionChoice(const zcElement* elem);
/// Stores the direction; true when the flags changed.
bool zSetElementDirection(zcDocument* doc, zcElement* elem, int choice);
