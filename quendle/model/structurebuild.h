// Building a structure definition in code: new element types and attribute types with their
// place in the document's style sets. Used by File/New, templates, importers and scripts.
//
// Contract:
// - Names must be XML names (zIsXMLName) so that every type can be written and read back;
//   IDs must be non-zero and unused (element IDs in the definition, attribute IDs and names
//   within their element). A refused call returns null and changes nothing.
// - The definition's next type ID is raised past every ID added.
// - The definition's own events fire (Evt_ElementAdded); the caller announces the change with
//   zDTDStructureHasChanged. Existing nodes are not touched: after adding an attribute type the
//   caller tells the nodes of the element type (zcNode::AttributeAdded).
// - Callers hold the document's write lock.
#pragma once

#include <string>

#include "quendle/model/modeldefs.h"

class zcDocument;
class zcDTD;
class zcElement;
class zcAttribute;

// Adds an element type with the node class (NODE_NODE .. NODE_GASASE, never a text, CDATA or
// error class), ID and flag word (ELEMENTFLAG_*) to dtd, or to the document's definition when
// dtd is null. With bStyles every style set of the document gets a default element style (where
// it has none) and an entry for the element in its output order.
zcElement* AddElement(zcDocument* doc, const wchar_t* name, int nodeClass, int id, int flags,
                      bool bStyles = false, zcDTD* dtd = nullptr);

// Adds an attribute type to an element type of the document's definition: data type, default
// type, default text (null for none), ID and flag word (ATTRFLAG_*). With bOrder every style
// set's output order gets an item for the attribute, shown when bVisible. Styles are left to
// the caller (zAddStyleAttribute), who usually has settings of its own for them.
zcAttribute* AddElementAttribute(zcDocument* doc, zcElement* elem, const wchar_t* name, zeType type,
                                 zeDefaultType defType, const wchar_t* defValue, int id, int flags,
                                 bool bOrder = true, bool bVisible = true);

// Makes `child` a permitted child of `parent` with the constraint (CHILD_*) and the relation's
// flag word. Both types must be of the document's definition; false, changing nothing, for a
// constraint out of range, a flag word below 0 or a child already permitted (its relation keeps
// its constraint). Existing nodes are not touched.
bool AddElementChild(zcDocument* doc, zcElement* parent, zcElement* child, zeChildRelationConstraint c, int flags);

// AddElementAttribute for a list attribute: the data type must be a list type (ATTR_LIST,
// ATTR_LISTN, ATTR_LISTNS) and its values come from the definition's list named `listName`. Null,
// changing nothing, for an unknown list or a data type that is no list type, and where
// AddElementAttribute refuses.
zcAttribute* AddElementListAttribute(zcDocument* doc, zcElement* elem, const wchar_t* name, const wchar_t* listName,
                                     zeType type, zeDefaultType defType, const wchar_t* defValue, int id, int flags,
                                     bool bOrder = true, bool bVisible = true);

// ---- helpers of the importers (structure grown from a file as it is read)

// The element type named `name`, made when missing. The first type of an empty definition
// becomes the dictionary type (ID ELEMID_DICTIONARY, class NODE_DICTIONARY); another new type
// takes `id` when that is non-zero and free, else the next free ID, and class `nodeClass`. A new
// type gets a default style in every style set with `between` as its "between" text. Null when
// the name is not an XML name. `created` (when given) tells whether the type is new.
zcElement* zFindOrAddElement(zcDocument* doc, const std::wstring& name, const std::wstring& between, moID id = 0,
                             int nodeClass = NODE_NODE, bool* created = nullptr);

// The attribute type `name` of the element type, made when missing (data type, default type,
// default value, no flags, the next free ID; nodes of that element type already in the document
// get a value slot holding the default, as a new node would). An existing attribute of that name
// is returned unchanged. Null for an empty name or one with control characters; names need not
// be XML names (the native writer aliases them).
zcAttribute* zCreateAttribute(zcDocument* doc, zcElement* elem, const std::wstring& name, zeDefaultType defType,
                              zeType type, const std::wstring& defaultValue = std::wstring());

// Lets the element type hold text: sets ELEMENTFLAG_PCDATA and gives every style set's output
// order a text item for it. Nothing when it already allows text.
void zEnsureElementAllowsPCDATA(zcDocument* doc, zcElement* elem);
