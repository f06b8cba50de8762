// Questions about one node that editors, checks and pruning ask: does an attribute hold a value
// of its own, is the node empty, may one more child of an element type go under it.
//
// Contract: every function reads only; a null node or attribute gives false. Callers hold the
// document's read lock.
#pragma once

#include "quendle/model/modeldefs.h"

class zcNode;
class zcAttribute;
class zcAttrList;

// True when the node holds a value of its own for the attribute: a non-empty text, a non-zero
// number or at least one list item. With bIgnoreDefault a value equal to the definition's
// default (numbers compared as numbers, other values by their list-item text rendering) counts
// as no value. An attribute of another element type gives false.
bool zAttributeHasValue(const zcNode* node, const zcAttribute* attr, bool bIgnoreDefault);

// True when the node carries no content, so removing it loses nothing:
// - a text or CDATA node: its text is blank (white space only);
// - an error node: its unparsed text is blank;
// - a cross-reference node: it names no entry, and its children are empty;
// - an element node: no element child, only blank text children, and no attribute with a value
//   of its own (zAttributeHasValue with bIgnoreDefault). Values that are bookkeeping rather
//   than content do not count: fixed, automatic-number, user-created/-changed and
//   date-created/-changed attributes.
bool NodeIsEmpty(const zcNode* node);

// True for an element node without any child (written as an empty tag); attribute values do not
// count. False for a text, CDATA or error node and for null.
bool zElementIsEmpty(const zcNode* node);

// Nodes that no command deletes or unwraps: none, the document root, the dictionary, sections,
// nodes without parent.
bool zMayNotDelete(const zcNode* node);

// The definition text of a definition node: the value of its element's attribute 1, or null when
// the node has no element type or its element has no attribute 1.
const wchar_t* GetDefDefinition(const zcNode* node);

// True when the node's element type permits a child of the element type and its count limit
// leaves room for one more: "one" and "zero or one" relations only while the node has no child
// of that type. No such relation, or a node without element type: false.
bool zMayAddMoreChildren(const zcNode* node, moID childElemID);

// True for the attribute kinds whose values the program keeps by itself rather than the user's
// content: fixed values, automatic numbers, user- and date-created/-changed stamps.
bool zIsBookkeepingDefault(zeDefaultType t);

// True for a node that lies within the running text of its parent: a text or CDATA node, or an
// element node whose parent also holds a text or CDATA child (inline markup in mixed content).
// Entries, sections and the dictionary are never inline.
bool zIsInlineNode(const zcNode* node);

// True when an attribute of the node that takes its values from `list` holds the item `itemID`
// (single-choice lists by their value, multiple-choice lists by any of their items). With
// bByText an item counts when its text equals the text of the list's item `itemID` (lists
// holding one text under several IDs); false then when the list has no item `itemID`.
bool zHasListItem(const zcNode* node, const zcAttrList* list, unsigned itemID, bool bByText);
