#pragma once
// Rules and operations on a document's structure definition shared by the tree view, the section
// window, the structure editor, importers, the server and scripts: may a child be added, required
// children of new nodes, adding attribute and element types to a live document, parent look-up.
#include <string>
#include <vector>

#include "quendle/model/modeldefs.h"

class zcDocument;
class zcEntry;
class zcNode;
class zcElement;
class zcAttribute;

/// Localised name of a child relation kind (0..3) or attribute default type (0..12); "?" otherwise.
std::wstring zGetDTDChildRelationName(int kind);
std::wstring zGetAttrDefaultTypeString(int defaultType);

/// May this existing node be placed under the parent (paste, drag and drop)? Text and CDATA nodes
/// need a parent element that allows text; everything needs the edit-entries privilege; the
/// relation's count limit applies unless the superuser switch is on.
bool zMayAddChildNode(zcNode* parent, zcNode* child);
/// May a new node of this element be added under the parent?
bool zMayAddChildElement(zcNode* parent, zcElement* elem);

/// Allocates a node of the element (with an ID) and adds its required children; null on failure.
zcNode* AllocateElementHelper(zcElement* elem, zcDocument* doc);
zcNode* AllocateElementByIDHelper(moID elemID, zcDocument* doc);

/// Adds the missing required children (ONE and ONEORMORE relations), recursively; each element
/// at most once per run, which also ends recursive definitions. With markChanged the entry is
/// marked changed and Evt_EntryChanged triggered. `doc` defaults to the node's document, else
/// the current document.
void AutoAddRequiredChildren(zcNode* node, bool markChanged, zcDocument* doc = nullptr);
void AutoAddRequiredChild(zcNode* node, zcElement* elem, bool markChanged, zcDocument* doc = nullptr);

/// The nodes of the element type in the document, the document root among them when it is one,
/// in document order (none without a document).
std::vector<zcNode*> zElementOccurrences(zcDocument* doc, moID elemID);
/// The distinct entries holding the nodes, in order.
std::vector<zcEntry*> zEntriesOfNodes(const std::vector<zcNode*>& nodes);
/// Checks every entry out for a change; the ones refused.
std::vector<zcEntry*> zCheckOutEntries(const std::vector<zcEntry*>& entries);

/// Adds an attribute type to the element with a style and a visible order item in every style set
/// and gives every node of the element its value slot. Every entry holding such a node is checked
/// out first; when one is refused nothing changes and null is returned. The nodes are looked up
/// after the check-outs (a driver may bring an entry back in new nodes). Null without document
/// or element.
zcAttribute* zAddAttribute(zcDocument* doc, zcElement* elem, const wchar_t* name, zeType dataType,
                           zeDefaultType defType, const wchar_t* defValue);
/// The same for an attribute type made by the caller for the element (its owner): taken over at
/// `index` (past the end or -1: last), with the next free type ID when `assignID`. False, nothing
/// changed and the attribute still the caller's, when a check-out is refused.
bool zAddAttributeType(zcDocument* doc, zcElement* elem, zcAttribute* attr, int index, bool assignID);
/// The element of that name, created (with default styles) when missing; null without document.
zcElement* zAddElement(zcDocument* doc, const wchar_t* name, bool notify);

/// ID of the first element of the current document's structure, in order, that lists the element
/// as a child; -1 for element 2, an unknown ID or an element nobody lists.
int GetParentID(moID elemID);
/// The same on an explicit structure definition's document.
int GetParentID(zcDocument* doc, moID elemID);
