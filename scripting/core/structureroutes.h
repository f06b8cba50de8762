#pragma once
// What the bound methods of a structure definition's classes do where the raw core call would not
// be enough. The generated wrappers call these (declarations tagged `//@route`) inside the edit
// gate's span, with the call's state and object first.
//
// On the open document's structure (the program's current document, its element types, attribute
// types and lists) a change runs the structure editor's operation, so that nodes, styles, output
// orders and special fields follow: the operation checks the entries it rewrites out before it
// takes the document's write lock (the gate's lock for the call is given up first). A raw change
// that no operation carries and that would leave nodes out of step is refused with "<name>: use
// the structure functions on an open document". On a structure the script made every method acts
// directly, as the core does.
//
// Everywhere: an object handed to an owner (AddElement, AddAttribute, InsertAttribute,
// AddAttrList, AddLabelSet, AddCrossRefType) must be one the script may give away: a value Lua
// owns (new_local), one an owner already holds, and an element or attribute type made for another
// structure or element are refused; once taken, `delete` refuses it. Indexes are checked against
// their counts, and an ID or a name already in use is refused where the core would drop the
// object or mix two types' values.
//
// On the open document the counters and IDs are checked: SetNextTypeID and SetNextListID must lie
// above every ID in use, and SetID may not give an element type, attribute type or list an ID
// another one has.
//
// A refusal is thrown as std::runtime_error(text); the wrapper raises "<name>: <text>". GUI
// thread, under the Lua state's lock and inside a script run's gate record.
#include <string>
#include <vector>

#include "Shared/editing/fields.h"
#include "editor/structure/childrelations.h"
#include "editor/structure/dtdattributes.h"
#include "editor/structure/dtdelements.h"
#include "editor/structure/lists.h"
#include "editor/structure/reftypes.h"
#include "quendle/model/dtd.h"

struct lua_State;
class zcDocument;

/// The structure editor's operations the routes run on the open document. The program installs
/// them at start-up (the editor's or the reader's build of the structure editor); without them a
/// change that needs one is refused "not available in this version".
struct zsStructureEditorOps
{
    zsElementRemoval (*removeElement)(zcDocument*, zcElement*, void*) = nullptr;
    bool (*renameElement)(zcDocument*, zcElement*, const std::wstring&, void*) = nullptr;
    bool (*setElementID)(zcDocument*, zcElement*, moID) = nullptr;
    bool (*deleteAttribute)(zcDocument*, zcElement*, zcAttribute*) = nullptr;
    bool (*renameAttribute)(zcDocument*, zcElement*, zcAttribute*, const std::wstring&) = nullptr;
    int (*moveAttribute)(zcDocument*, zcElement*, int, bool) = nullptr;
    bool (*changeAttributeType)(zcDocument*, zcElement*, zcAttribute*, int, moID) = nullptr;
    bool (*setDefaultType)(zcDocument*, zcElement*, zcAttribute*, int) = nullptr;
    bool (*setAttributeDefault)(zcDocument*, zcElement*, zcAttribute*, const std::wstring&) = nullptr;
    bool (*attachList)(zcDocument*, zcElement*, zcAttribute*, moID) = nullptr;
    bool (*detachList)(zcDocument*, zcElement*, zcAttribute*) = nullptr;
    bool (*setAttributeID)(zcDocument*, zcElement*, zcAttribute*, moID) = nullptr;
    zsListChange (*removeList)(zcDocument*, zcAttrList*) = nullptr;
    zsListChange (*removeListItem)(zcDocument*, zcAttrList*, int) = nullptr;
    zsListChange (*reorderListItems)(zcDocument*, zcAttrList*, const std::vector<unsigned>&, void*) = nullptr;
    bool (*removeLabelSet)(zcDocument*, zcAttrList*, int) = nullptr;
    int (*addChildRelation)(zcDocument*, zcElement*, zcElement*, void*) = nullptr;
    bool (*removeChildRelation)(zcDocument*, zcElement*, int, void*) = nullptr;
    zsChildMove (*moveChildRelation)(zcDocument*, zcElement*, int, bool, bool, void*) = nullptr;
    bool (*setChildConstraint)(zcDocument*, zcElement*, int, zeChildRelationConstraint, bool&) = nullptr;
    bool (*setElementAllowsText)(zcDocument*, zcElement*, bool, void*) = nullptr;
    bool (*removeEntity)(zcDocument*, int) = nullptr;
    zsRefTypeDeletion (*deleteRefType)(zcDocument*, int, void*) = nullptr;
    bool (*swapRefTypes)(zcDocument*, int, int, void*) = nullptr;
    bool (*removeRefLabelSet)(zcDocument*, int, void*) = nullptr;
    zcAttrList* (*addList)(zcDocument*, const std::wstring&) = nullptr;
    int (*addRefType)(zcDocument*, const std::wstring&, void*) = nullptr;
};
/// Installs the operations (null: none); structureeditorops.h has the program's table.
void zSetStructureEditorOps(const zsStructureEditorOps* ops);

/// Whether the definition holds the element type (its owned-elsewhere test).
bool zDTDHoldsElement(const zcElement* elem);
/// Whether the owner element holds the attribute type.
bool zElementHoldsAttribute(const zcAttribute* attr);

// ---- zcDTD
void zScriptDTDDestroy(lua_State* L, zcDTD* self);
void zScriptDTDSetNextTypeID(lua_State* L, zcDTD* self, moID id);
void zScriptDTDSetNextListID(lua_State* L, zcDTD* self, moID id);
void zScriptDTDDeleteElement(lua_State* L, zcDTD* self, zcElement* elem);
void zScriptDTDAddElement(lua_State* L, zcDTD* self, zcElement* elem);
void zScriptDTDAddElementLoad(lua_State* L, zcDTD* self, zcElement* elem);
void zScriptDTDSwopElements(lua_State* L, zcDTD* self, int a, int b);
void zScriptDTDAddAttrList(lua_State* L, zcDTD* self, zcAttrList* list);
void zScriptDTDAddAttrListLoad(lua_State* L, zcDTD* self, zcAttrList* list);
void zScriptDTDDeleteList(lua_State* L, zcDTD* self, zcAttrList* list);
void zScriptDTDSwopLists(lua_State* L, zcDTD* self, int a, int b);
void zScriptDTDDeleteEntity(lua_State* L, zcDTD* self, unsigned index);
void zScriptDTDAddCrossRefType(lua_State* L, zcDTD* self, zcRefType* type);
void zScriptDTDDeleteCrossRefType(lua_State* L, zcDTD* self, unsigned id);
void zScriptDTDSwopCrossRefTypes(lua_State* L, zcDTD* self, int a, int b);
void zScriptDTDAddRefLabelSet(lua_State* L, zcDTD* self, zcRefLabelSet* set);
void zScriptDTDDeleteRefLabelSet(lua_State* L, zcDTD* self, int index);

// ---- zcElement
void zScriptElementSetName(lua_State* L, zcElement* self, const wchar_t* name);
void zScriptElementSetID(lua_State* L, zcElement* self, moID id);
void zScriptElementSetClass(lua_State* L, zcElement* self, int kind);
void zScriptElementSetAllowPCDATA(lua_State* L, zcElement* self, bool allow);
void zScriptElementAddChildElement(lua_State* L, zcElement* self, zcElement* child, zeChildRelationConstraint c,
                                   int flags);
void zScriptElementAddChildElementAt(lua_State* L, zcElement* self, int index, zcElement* child,
                                     zeChildRelationConstraint c, int flags);
void zScriptElementAddChildRelationAt(lua_State* L, zcElement* self, int index, const zcChildRelation& rel);
bool zScriptElementMoveElement(lua_State* L, zcElement* self, int from, int to);
void zScriptElementSetChildRelationship(lua_State* L, zcElement* self, unsigned index, zeChildRelationConstraint c);
void zScriptElementRemoveChildElement(lua_State* L, zcElement* self, unsigned index);
void zScriptElementRemoveChildElementByID(lua_State* L, zcElement* self, moID id);
void zScriptElementSwopChildElements(lua_State* L, zcElement* self, int a, int b);
void zScriptElementAddAttribute(lua_State* L, zcElement* self, zcAttribute* attr);
void zScriptElementInsertAttribute(lua_State* L, zcElement* self, int index, zcAttribute* attr);
void zScriptElementDeleteAttribute(lua_State* L, zcElement* self, zcAttribute* attr);
void zScriptElementSwopAttributes(lua_State* L, zcElement* self, int a, int b);

// ---- zcAttribute
void zScriptAttributeSetID(lua_State* L, zcAttribute* self, moID id);
void zScriptAttributeSetName(lua_State* L, zcAttribute* self, const wchar_t* name);
void zScriptAttributeRenameAttribute(lua_State* L, zcAttribute* self, const wchar_t* name);
void zScriptAttributeSetType(lua_State* L, zcAttribute* self, zeType type);
void zScriptAttributeSetDefaultType(lua_State* L, zcAttribute* self, zeDefaultType type);
void zScriptAttributeSetDefault(lua_State* L, zcAttribute* self, const wchar_t* text);
void zScriptAttributeSetList(lua_State* L, zcAttribute* self, zcAttrList* list);
void zScriptAttributeSetAttributeIndex(lua_State* L, zcAttribute* self, int index);

// ---- zcAttrList
void zScriptListDestroy(lua_State* L, zcAttrList* self);
void zScriptListSetID(lua_State* L, zcAttrList* self, moID id);
void zScriptListAddListItem(lua_State* L, zcAttrList* self, int id, const wchar_t* text, bool load);
void zScriptListInsertListItem(lua_State* L, zcAttrList* self, unsigned index, int id, const wchar_t* text);
const wchar_t* zScriptListGetTextFromID(lua_State* L, const zcAttrList* self, int id);
void zScriptListRemoveListItem(lua_State* L, zcAttrList* self, unsigned index);
void zScriptListSwopListItems(lua_State* L, zcAttrList* self, int a, int b, bool quiet);
void zScriptListAddLabelSet(lua_State* L, zcAttrList* self, zcLabelSet* set);
void zScriptListAddLabelSetLoad(lua_State* L, zcAttrList* self, zcLabelSet* set);
void zScriptListDeleteLabelSet(lua_State* L, zcAttrList* self, int index);

// ---- zcLabelSet
void zScriptLabelSetDestroy(lua_State* L, zcLabelSet* self);
void zScriptLabelSetInsertLabel(lua_State* L, zcLabelSet* self, unsigned index, unsigned id, const wchar_t* text);
void zScriptLabelSetSwopLabels(lua_State* L, zcLabelSet* self, int a, int b);

// ---- global structure functions by name (the open document through the gate, like the methods)

/// The element type of that name, added (default style, next free ID) when missing; null for no
/// document. `notify`: whether the structure change is announced at once.
zcElement* zScriptAddElement(zcDocument* doc, const wchar_t* name, bool notify);
/// zAddAttribute of Shared/editing/structure.h. Refused for no document and for an element type
/// of another structure; null for no element or a refused check-out.
zcAttribute* zScriptAddAttribute(zcDocument* doc, zcElement* elem, const wchar_t* name, int dataType, int defType,
                                 const wchar_t* defValue);
/// Changes the data type with every value converted (quendle/model/attrtypechange.h): false,
/// changing nothing, when a value would be dropped, the attribute is read-only or not the
/// element's, the list name is unknown, or an entry could not be checked out.
bool zScriptChangeAttributeType(zcDocument* doc, zcElement* elem, zcAttribute* attr, int dataType);
bool zScriptChangeAttributeTypeToList(zcDocument* doc, zcElement* elem, zcAttribute* attr, int dataType,
                                      const wchar_t* listName);
/// Deletes the attribute type `attr` of the element type `elem` (names) as the structure editor
/// does; unknown names change nothing. A fixed or read-only attribute is refused. The names stay
/// as given (the script gets them back).
void zScriptDeleteAttribute(zcDocument* doc, std::wstring& elem, std::wstring& attr);
/// Renames the element type `from` to `to`: 1 when renamed, 0 when `to` is its name already,
/// -1 (nothing changed) for an unknown element type, a name that is not an XML name or one in use.
int zScriptRenameElementType(zcDocument* doc, const wchar_t* from, const wchar_t* to);
/// Removes every permitted-child relation of `parent` to `child` (names) as the structure editor
/// does: the number removed, -1 for an unknown name. A read-only relation is refused.
int zScriptRemoveChildRelation(zcDocument* doc, const wchar_t* parent, const wchar_t* child);
/// zInsertParentBetweenEach (Shared/editing/restructure.h) on a document: the entries it changes
/// are checked out first ("the entry "<headword>" could not be checked out; nothing was
/// changed"), then the element type `wrap` is made when missing and the relations parent to
/// wrap and wrap to child are added where missing, then the nodes are restructured. The nodes
/// changed; -1 for an unknown parent or child (nothing changed).
int zScriptInsertParentBetweenEach(zcDocument* doc, const wchar_t* parent, const wchar_t* wrap, const wchar_t* child);
/// zMoveAllToGrandparent the same way: each grandparent type gets a relation to `child` where it
/// lacks one.
int zScriptMoveAllToGrandparent(zcDocument* doc, const wchar_t* elem, const wchar_t* child);
/// zInsertParentBetweenAll the same way, with one child type or several.
int zScriptInsertParentBetweenAll(zcDocument* doc, const wchar_t* parent, const wchar_t* wrap, const wchar_t* child);
int zScriptInsertParentBetweenAllOf(zcDocument* doc, const wchar_t* parent, const wchar_t* wrap,
                                    const std::vector<std::wstring>& children);
/// zMergeAttributes with the entries checked out first; -1 changes nothing.
int zScriptMergeAttributes(zcDocument* doc, const wchar_t* elem, const wchar_t* from, const wchar_t* to);
/// zSortElementsByAttribute with the entries checked out first; -1 changes nothing.
int zScriptSortElementsByAttribute(zcDocument* doc, const wchar_t* parent, const wchar_t* child, const wchar_t* attr);
/// zBuildTreeFromFieldList of Shared/editing/fields.h with the count checked against the path: a
/// count below 0 or beyond the path is refused.
zcNode* zScriptBuildTreeFromFieldList(zcNode* node, const std::vector<zcField>& path, int count, bool announce,
                                      bool markModified, bool addLast, int position);

// ---- element and attribute types made when missing, child relations by names

/// The ID of the element type of that name, made when missing (default style, next free ID;
/// `notify`: the structure change is announced at once, else at the end of the run). -1 (nothing
/// changed) without a document or for a name that is not an XML name.
int zScriptCreateElementType(zcDocument* doc, const wchar_t* name, bool notify);
/// The attribute type `name` of `elem`, made when missing with the default type and data type, read
/// only for users when `readOnly` (ATTRFLAG_READONLY), with the ID `id` (0: the next free ID), a style
/// and an order item in every style set and a value slot in every node. An existing attribute of
/// that name comes back unchanged. Refused without a document or element, for an element type of
/// another structure, a name that is not an XML name, an ID the element's attributes use, or a
/// refused check-out.
zcAttribute* zScriptCreateAttribute(zcDocument* doc, zcElement* elem, const wchar_t* name, int defType, int dataType,
                                    bool readOnly, unsigned id);
/// Inserts a new attribute type into `elem` at `index` (among its attribute types; -1 or past the
/// end: last) with the data type, default type and default text, the ID `id` (0: the next free ID)
/// and the flag word `flags` (ATTRFLAG_*), with a style and an order item in every style set and a
/// value slot in every node. Null, changing nothing, for a name the element uses; refused as
/// zScriptCreateAttribute is, and for an ID or flag word below 0.
zcAttribute* zScriptInsertElementAttribute(zcDocument* doc, int index, zcElement* elem, const wchar_t* name,
                                           int dataType, int defType, const wchar_t* defValue, int id, int flags);
/// The ID of the attribute type `attr` of the element type `elem` (names), made as an implied text
/// attribute when missing; -1 (nothing changed) for an unknown element type or a name that is not
/// an XML name.
int zScriptCreateAttribute2(zcDocument* doc, const wchar_t* elem, const wchar_t* attr);
/// The cross-reference type of that name, added (as the cross-reference types dialog adds one)
/// when missing; null without a document or for an empty name. The name stays as given.
zcRefType* zScriptCreateCrossRefType(zcDocument* doc, std::wstring& name);
/// The element type of that name, made when missing, and a permitted child of `parent` (when
/// given) with the constraint `constraint` when it is not one yet (an existing relation keeps its
/// constraint). Null without a document; refused for a name that is not an XML name or a parent
/// of another structure.
zcElement* zScriptEnsureElementExists(zcDocument* doc, const wchar_t* name, zcElement* parent, bool notify,
                                      int constraint);
/// Lets the element type hold text, as the structure editor's text check box does.
void zScriptEnsureElementAllowsPCDATA(zcDocument* doc, zcElement* elem);
/// The list of that name, made (empty, the next list ID) when missing; null for no structure or
/// an empty name.
zcAttrList* zScriptEnsureListExists(zcDTD* dtd, const wchar_t* name);
/// Makes `child` a permitted child of `parent` (names) with the constraint written as in a
/// document type declaration: "" or "1" exactly one, "?" zero or one, "*" zero or more, "+" one or
/// more. A missing relation is added (as the structure editor adds one), an existing one gets the
/// constraint. 1 when anything changed, 0 when the relation was so already, -1 (nothing changed)
/// for an unknown name or constraint. A read-only relation is refused.
int zScriptSetChildRelation(zcDocument* doc, const wchar_t* parent, const wchar_t* child, const wchar_t* constraint);

// ---- the core's structure-building functions (quendle/model/structurebuild.h)
//
// On the open document's structure they run as the structure editor's additions do: a new element
// type gets its default style and output-order entry in every style set (whatever `bStyles`
// says), a new attribute type its style, order item and a value slot in every node of its element
// type (the entries holding such nodes are checked out first), a child relation goes through the
// structure editor's operation. The structure must be reached through its document: the open
// document's definition with another document (or none) is refused. On a structure the script
// made they call the core function as it is. Null (nothing changed) where the core function
// returns null; element types of another structure, a constraint out of range, a list attribute's
// unknown list or a data type that is no list type are refused.

zcElement* zScriptBuildAddElement(zcDocument* doc, const wchar_t* name, int nodeClass, int id, int flags, bool bStyles,
                                  zcDTD* dtd);
/// A child already permitted keeps its relation (nothing changed).
void zScriptBuildAddElementChild(zcDocument* doc, zcElement* parent, zcElement* child, int constraint, int flags);
zcAttribute* zScriptBuildAddElementAttribute(zcDocument* doc, zcElement* elem, const wchar_t* name, int dataType,
                                             int defType, const wchar_t* defValue, int id, int flags, bool bOrder,
                                             bool bVisible);
zcAttribute* zScriptBuildAddElementListAttribute(zcDocument* doc, zcElement* elem, const wchar_t* name,
                                                 const wchar_t* listName, int dataType, int defType,
                                                 const wchar_t* defValue, int id, int flags);

// ---- restructuring nodes

/// zReplaceElementInPlace (Shared/editing/restructure.h) on a document: refused, naming the entry,
/// when a value would find no place in the new type; the entries are checked out first; then the
/// new type is made when missing (as zAddElement makes one) and made a permitted child of every parent type of the nodes replaced and is let hold
/// their children's types (and text). The nodes replaced; 0 when both names are one type; -1 for
/// an unknown `from` (nothing changed). `within`: only its subtree (itself included).
int zScriptReplaceElementInPlace(zcDocument* doc, const wchar_t* from, const wchar_t* to, zcNode* within);
/// zPullRugAllOfElementType the same way: refused, naming the entry, when a node to unwrap holds a
/// value of its own (it would be lost); each parent type is let hold the children's types (and
/// text) of the nodes unwrapped. Null `within`: the whole document.
void zScriptPullRugAllOfElementType(zcDocument* doc, zcNode* within, zcElement* elem);
/// Unwraps one node of the document (its children take its place) and frees it. Refused for an
/// entry, a node no command deletes, a node holding a value of its own (it would be lost), and
/// where the parent's type may not hold a child's type (or text). Nothing for a nil argument.
void zScriptPullRug(zcDocument* doc, zcNode* node);
/// Deletes every empty node (NodeIsEmpty) of the branch, deepest first, through the document's
/// delete path: the node itself included, except an entry (its branches only). Refused for a node
/// outside the document's entries.
void zScriptPruneEmptyNodeBranches(zcDocument* doc, zcNode* node);
/// zDoReplaceNode (Shared/editing/nodesetup.h) on a node of the document: refused, changing
/// nothing, for an entry, a type of another structure, a parent type that may not hold `elem`, an
/// `elem` that may not hold a child's type (or text), or a value the new node has no attribute for.
/// Null when an argument is nil.
zcNode* zScriptDoReplaceNode(zcDocument* doc, zcNode* node, zcElement* elem);
/// zCloneAttribute (Shared/editing/nodesetup.h): `overwrite` replaces a value the target holds.
/// Refused for a nil argument, an attribute of another node's type, or a target that cannot hold
/// the value.
void zScriptCloneAttribute(zcNode* src, zcAttribute* srcAttr, zcNode* dst, zcAttribute* dstAttr, bool overwrite);
