// Changing the data type of an attribute type with every stored value converted.
//
// Contract:
// - Values are converted through zcNode::ChangeAttributeType: a value the new type can hold is
//   kept (list items by their text, integers by their decimal text); a value it cannot hold (a
//   text that is not a whole number for an integer, a text matching no item of the list, more
//   than one item for a single-choice list) is dropped, never turned into new list items.
// - zCountValuesLostByTypeChange counts beforehand the nodes that would lose their value, so
//   that the caller can name the count before asking.
// - The caller holds the document's write lock around zChangeAttributeType and announces the
//   change (Evt_ElementAttributesChanged, zDTDStructureHasChanged). The entries that held a value
//   of the attribute are marked changed; they are also returned, for the caller's Evt_EntryChanged.
#pragma once

#include <vector>

#include "quendle/model/modeldefs.h"

class zcAttribute;
class zcAttrList;
class zcDocument;
class zcElement;
class zcEntry;

// Nodes of the element type in the document whose value of the attribute the new type (with
// `list` for a list type; null counts as an empty list) cannot hold.
int zCountValuesLostByTypeChange(zcDocument* doc, zcElement* elem, zcAttribute* attr, zeType newType,
                                 const zcAttrList* list);

// Changes the attribute's data type to `newType`. A change from a non-list type to a list type
// attaches the DTD's list named `listName` (an empty name keeps the attached list); a list-typed
// attribute keeps its list, also when it becomes a text or integer.
// False, changing nothing, without document, element or attribute, for an unknown type, or for a
// list type without a list. `changed` receives the entries whose stored value changed.
bool zChangeAttributeType(zcDocument* doc, zcElement* elem, zcAttribute* attr, zeType newType,
                          const wchar_t* listName, std::vector<zcEntry*>* changed = nullptr);
