/*
 * Carries out the structure changes that scripts ask for, in one of two ways. If the structure is
 * the open document's, the change goes through the structure editor's table or a shared editing
 * function where there is one, so that entries, styles and nodes follow; a structure of the
 * script's own is changed directly through its classes. Refusals are exceptions, and one thrown
 * before any change also tells the gate that nothing was changed. On the open document the usual
 * order is checks, Ops(), release of the call's lock, change, and the checks must stay ahead of
 * the first change for their texts to be true. The routes share one pointer to the table, set by
 * the program.
 */
#include "scripting/core/structureroutes.h"

#include <algorithm>
#include <initializer_list>
#include <numeric>
#include <stdexcept>

#include "quendle/model/announce.h"
#include "quendle/model/attrtypechange.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/node.h"
#include "quendle/model/structurebuild.h"
#include "quendle/model/styles.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/text/utf.h"
#include "scripting/core/scriptgate.h"
#include "scripting/runtime/binding.h"
#include "Shared/editing/nodesetup.h"
#include "Shared/editing/restructure.h"
#include "Shared/editing/structure.h"
#include "quendle/filter/nodeaction.h"
#include "quendle/model/nodechecks.h"

namespace {

// Null until zSetStructureEditorOps is called. Only the address is kept, so the table has to
// outlive the last route that runs.
const zsStructureEditorOps* g_pOps = nullptr;

const char* const kUseStructureFunctions = "use the structure functions on an open document";

/// A refusal before anything changed: the gate records no change for the call.
[[noreturn]] void Refuse(const std::string& text)
{
    zScriptGateCallChangedNothing();
    throw std::runtime_error(text);
}

/// A refusal after part of the change was made.
[[noreturn]] void RefuseMidway(const std::string& text)
{
    // The gate's record is left as it is, so the part already made still counts as a change of
    // this call.
    throw std::runtime_error(text);
}

// Null gives an empty string, so refusal texts can be built from names a script left out.
std::string Utf8(const wchar_t* text)
{
    return text ? zToUTF8(std::wstring(text)) : std::string();
}

// Doubles as a guard. Some routes call it and ignore the result, just to be refused here, before
// the lock is released or anything is changed, when the program has set no table.
const zsStructureEditorOps& Ops()
{
    if (!g_pOps)
        Refuse("not available in this version");
    return *g_pOps;
}

zcDocument* CurrentDoc()
{
    return zApp() ? zApp()->GetCurrentDoc() : nullptr;
}

/// The open document whose structure is `dtd`, else null.
zcDocument* OpenDocOf(const zcDTD* dtd)
{
    // Compared by address: a structure the script built for itself gives null and takes the direct
    // way, even if its content is the same.
    zcDocument* doc = CurrentDoc();
    return doc && dtd && doc->GetDTD() == dtd ? doc : nullptr;
}

// Searches the structure's own elements by address. Asking the element for its structure would not
// do, because a type made by a script names its structure before it has been added to it.
bool Holds(const zcDTD* dtd, const zcElement* elem)
{
    if (!dtd || !elem)
        return false;
    for (unsigned i = 0; i < dtd->GetNumElements(); ++i)
        if (const_cast<zcDTD*>(dtd)->GetElement(i) == elem)
            return true;
    return false;
}

/// The open document when it holds the element type.
zcDocument* OpenDocOfElement(const zcElement* elem)
{
    return elem && Holds(elem->GetDTD(), elem) ? OpenDocOf(elem->GetDTD()) : nullptr;
}

// Both links are needed: the element type must hold the attribute type, and the open structure
// must hold the element type. An attribute type the script is still setting up therefore gives
// null, and its setters act on it directly.
zcDocument* OpenDocOfAttribute(const zcAttribute* attr)
{
    return attr && zElementHoldsAttribute(attr) ? OpenDocOfElement(attr->GetOwnerElement()) : nullptr;
}

zcDocument* OpenDocOfList(const zcAttrList* list)
{
    zcDocument* doc = CurrentDoc();
    return doc && doc->GetDTD() && list && doc->GetDTD()->GetListIndex(list) >= 0 ? doc : nullptr;
}

// Goes through the label sets of all lists of the open structure and compares addresses. `owner`
// is written only when the set is found.
zcDocument* OpenDocOfLabelSet(const zcLabelSet* set, zcAttrList** owner = nullptr)
{
    zcDocument* doc = CurrentDoc();
    zcDTD* dtd = doc ? doc->GetDTD() : nullptr;
    for (unsigned i = 0; dtd && i < dtd->GetNumLists(); ++i)
        if (zcAttrList* list = dtd->GetAttrList(i))
            for (unsigned k = 0; k < list->GetNumLabelSets(); ++k)
                if (list->GetLabelSet(k) == set) {
                    if (owner)
                        *owner = list;
                    return doc;
                }
    return nullptr;
}

// The parameters are long long so that int and unsigned indexes can both be passed without
// changing their value. With 3 items, 0 to 2 pass; with none, any index is refused.
void CheckIndex(long long index, long long count)
{
    if (index < 0 || index >= count)
        Refuse("index " + std::to_string(index) + " out of range 0.." + std::to_string(count - 1));
}

/// An insertion position: 0 to count.
void CheckPosition(long long index, long long count)
{
    // With 3 items, 3 passes as well and means behind the last one.
    if (index < 0 || index > count)
        Refuse("position " + std::to_string(index) + " out of range 0.." + std::to_string(count));
}

/// What an object handed to an owner must be: given, not Lua's own, not held already.
void CheckGiven(lua_State* L, int idx, const void* object, const char* what)
{
    if (!object)
        Refuse(std::string("no ") + what + " given");
    // An object made with new_local belongs to Lua, which would free it while its new owner still
    // points to it.
    if (zLuaIsOwnedValue(L, idx))
        Refuse(std::string("the ") + what + " was made with new_local and is the script's own; make it with new");
    // A second owner would hold an object that the first one may free.
    if (zLuaIsTakenOver(L, idx))
        Refuse(std::string("the ") + what + " already belongs to an owner");
}

std::string Headword(zcEntry* entry)
{
    return entry ? zToUTF8(entry->GetLemmaSignL()) : std::string();
}

[[noreturn]] void RefuseCheckOut(const std::vector<zcEntry*>& refused)
{
    // Names the first refused entry. An empty list gives an empty headword, as front() may not be
    // called on it.
    Refuse("the entry \"" + Headword(refused.empty() ? nullptr : refused.front()) +
           "\" could not be checked out; nothing was changed");
}

// Element types and attribute types draw on one counter, so the maximum runs over both: element
// IDs 3 and 7 with an attribute ID 12 give 12. An empty structure gives 0.
moID HighestTypeID(const zcDTD* dtd)
{
    moID top = 0;
    for (unsigned i = 0; i < dtd->GetNumElements(); ++i)
        if (zcElement* e = const_cast<zcDTD*>(dtd)->GetElement(i)) {
            top = std::max(top, e->GetID());
            for (unsigned a = 0; a < e->GetNumAttributes(); ++a)
                top = std::max(top, e->GetAttribute(a)->GetID());
        }
    return top;
}

// Lists and their items share one counter, so both are looked at: a list with ID 4 holding items 9
// and 10 gives 10.
moID HighestListID(const zcDTD* dtd)
{
    moID top = 0;
    for (unsigned i = 0; i < dtd->GetNumLists(); ++i)
        if (zcAttrList* list = const_cast<zcDTD*>(dtd)->GetAttrList(i)) {
            top = std::max(top, list->GetID());
            // Item IDs are signed; a negative one counts as 0, so that the cast cannot distort the
            // maximum.
            for (unsigned k = 0; k < list->GetNumItems(); ++k)
                top = std::max(top, static_cast<moID>(std::max(0, list->GetItemID(k))));
        }
    return top;
}

void CheckCounter(const zcDTD* dtd, moID id, moID highest)
{
    (void)dtd;
    // The counter names the next ID to be given out, so it has to lie above all in use: with 12 as
    // the highest, 12 is refused and 13 accepted.
    if (id <= highest)
        Refuse(std::to_string(id) + " is not above the IDs in use (the highest is " + std::to_string(highest) +
               "); nothing was changed");
}

/// The first entry holding a value of the attribute that the new type cannot hold.
zcEntry* EntryLosingValue(zcDocument* doc, zcElement* elem, zcAttribute* attr, zeType type, const zcAttrList* list)
{
    // Stops at the first occurrence that could not keep its value, which is enough to name an
    // entry in the refusal; null means that no value stands in the way.
    for (zcNode* node : zElementOccurrences(doc, elem->GetID()))
        if (!node->CanHoldAttributeValueAs(attr->GetAttributeIndex(), type, list))
            return zGetNodeEntry(node, true);
    return nullptr;
}

/// Gives the styles and output-order items a newly added element type and its attribute types
/// need in every style set of the document.
void AddStylesOf(zcDocument* doc, zcElement* elem)
{
    zAddStyleElement(doc, elem, L"", -1, -1, -1, -1, -1, -1, L"", L"", L"", L"", L"", L"", L"", L"", L",");
    for (unsigned a = 0; a < elem->GetNumAttributes(); ++a) {
        zcAttribute* attr = elem->GetAttribute(a);
        zAddStyleAttribute(doc, elem, attr, L"", -1, -1, -1, -1, -1, -1, L"", L"", L" ", L"", L"", L"", L"", L"",
                           L", ");
        // Each style set can have an output order of its own, so the attribute type is entered in
        // all of them; a set without an order is passed over.
        for (unsigned i = 0; i < doc->GetNumStyleSets(); ++i)
            if (zcOrder* order = doc->GetStyleSet(i)->GetOrder())
                order->AddElementOrderAttribute(elem, attr, true);
    }
}

/// Moves the child relation at `from` to `to` on the open document, one neighbour at a time.
void MoveChildRelation(zcDocument* doc, zcElement* elem, int from, int to)
{
    // The editor reports the row where the relation ended up, and the next step starts from there:
    // from 1 to 3 takes two calls, 1 to 2 and 2 to 3. Equal positions make no call.
    while (from != to) {
        const bool up = to < from;
        const zsChildMove moved = Ops().moveChildRelation(doc, elem, from, up, false, nullptr);
        // Earlier steps may already have moved the relation, so this refusal must not tell the
        // gate that nothing was changed.
        if (moved.nRow < 0)
            RefuseMidway("the child relation could not be moved; nothing more was changed");
        from = moved.nRow;
    }
}

// Steps like MoveChildRelation, with the new row as the plain return value. A row below 0 means
// that the editor refused the step; the attribute type then stays where the steps before it have
// brought it.
void MoveAttribute(zcDocument* doc, zcElement* elem, int from, int to)
{
    while (from != to) {
        const int row = Ops().moveAttribute(doc, elem, from, to < from);
        if (row < 0)
            RefuseMidway("the attribute type could not be moved (its element or the attribute is locked)");
        from = row;
    }
}

// `self` is the type being named, so that setting its present name again passes. For a type still
// to be made it is null, and any holder of the name leads to a refusal.
void CheckElementName(const zcDTD* dtd, const zcElement* self, const wchar_t* name)
{
    // A null name is checked as empty text, so the lookups below never receive null.
    const std::wstring text = name ? name : L"";
    if (!zIsXMLName(text))
        Refuse("\"" + Utf8(text.c_str()) + "\" is not an XML name; nothing was changed");
    if (const zcElement* other = dtd ? dtd->FindElementByName(text.c_str()) : nullptr; other && other != self)
        Refuse("the name \"" + Utf8(text.c_str()) + "\" is in use; nothing was changed");
}

// Names are compared within one element type, so two element types may each have an attribute type
// of the same name.
void CheckAttributeName(const zcElement* elem, const zcAttribute* self, const wchar_t* name)
{
    const std::wstring text = name ? name : L"";
    if (!zIsXMLName(text))
        Refuse("\"" + Utf8(text.c_str()) + "\" is not an XML name; nothing was changed");
    if (const zcAttribute* other = elem ? elem->FindAttributeByName(text.c_str()) : nullptr; other && other != self)
        Refuse("the name \"" + Utf8(text.c_str()) + "\" is in use; nothing was changed");
}

}  // namespace

void zSetStructureEditorOps(const zsStructureEditorOps* ops)
{
    g_pOps = ops;
}

bool zDTDHoldsElement(const zcElement* elem)
{
    return elem && Holds(elem->GetDTD(), elem);
}

// Compares the slot at the attribute type's own index with its address. One that names its owner
// but was not added yet fails, either by an index below 0 or because another attribute type is in
// that slot.
bool zElementHoldsAttribute(const zcAttribute* attr)
{
    const zcElement* owner = attr ? attr->GetOwnerElement() : nullptr;
    return owner && attr->GetAttributeIndex() >= 0 &&
           owner->GetAttribute(static_cast<unsigned>(attr->GetAttributeIndex())) == attr;
}

// ---- zcDTD ------------------------------------------------------------------------------------

void zScriptDTDDestroy(lua_State*, zcDTD* self)
{
    // The open document's nodes and styles refer to the types in its structure, which emptying it
    // would take away from under them.
    if (OpenDocOf(self))
        Refuse(kUseStructureFunctions);
    self->Destroy();
}

void zScriptDTDSetNextTypeID(lua_State*, zcDTD* self, moID id)
{
    // Only the open document's counter is checked; a structure of the script's own takes any
    // value.
    if (OpenDocOf(self))
        CheckCounter(self, id, HighestTypeID(self));
    self->SetNextTypeID(id);
}

void zScriptDTDSetNextListID(lua_State*, zcDTD* self, moID id)
{
    // The limit here covers list items as well as lists: with list 4 and an item 10, the counter
    // can be set to 11 or above.
    if (OpenDocOf(self))
        CheckCounter(self, id, HighestListID(self));
    self->SetNextListID(id);
}

void zScriptDTDDeleteElement(lua_State*, zcDTD* self, zcElement* elem)
{
    // Tested for both ways, because neither the editor nor the direct deletion should be given a
    // type of another structure.
    if (!Holds(self, elem))
        Refuse("the element type is not in this structure");
    if (zcDocument* doc = OpenDocOf(self)) {
        // Fetched before the lock is released, so a program without the editor refuses here while
        // nothing has been touched.
        const zsStructureEditorOps& ops = Ops();
        zScriptGateReleaseCallLock();
        const zsElementRemoval removal = ops.removeElement(doc, elem, nullptr);
        // Tested before bRemoved, so that the script is told which entry stood in the way and not
        // just that the deletion failed.
        if (!removal.aRefused.empty())
            RefuseCheckOut(removal.aRefused);
        if (!removal.bRemoved)
            Refuse("the element type may not be deleted; nothing was changed");
        return;
    }
    self->DeleteElement(elem);
}

namespace {

// Shared by both routes that add an element type; the object is at stack index 2 in both, which is
// why the index is fixed here. CheckGiven has to come first, since it refuses null and the lines
// after it use `elem`.
void CheckNewElement(lua_State* L, zcDTD* self, zcElement* elem)
{
    CheckGiven(L, 2, elem, "element type");
    if (elem->GetDTD() != self)
        Refuse("the element type was made for another structure");
    if (Holds(self, elem))
        Refuse("the element type is already in the structure");
    // Nodes and relations find their element type by its ID, so a second type with the same one
    // could not be told apart from the first.
    if (const zcElement* other = self->GetElementByID(elem->GetID()))
        Refuse("the ID " + std::to_string(elem->GetID()) + " is in use by the element type \"" + Utf8(other->GetName()) +
               "\"; nothing was changed");
}

}  // namespace

void zScriptDTDAddElement(lua_State* L, zcDTD* self, zcElement* elem)
{
    CheckNewElement(L, self, elem);
    if (zcDocument* doc = OpenDocOf(self)) {
        CheckElementName(self, elem, elem->GetName());
        zScriptGateReleaseCallLock();
        // Taken anew after the call's lock was released, and held over both the addition and the
        // styles, so that no reader meets the new type without its styles.
        zcDocumentWriteLock lock(doc);
        if (!self->AddElement(elem))
            Refuse("the element type could not be added");
        AddStylesOf(doc, elem);
    } else if (!self->AddElement(elem)) {
        Refuse("the element type could not be added");
    }
    // Done only once the structure has accepted the type. A refused one stays the script's,
    // whereas marking it earlier would leave it without an owner.
    zLuaTakenOver(L, 2);
}

void zScriptDTDAddElementLoad(lua_State* L, zcDTD* self, zcElement* elem)
{
    // The load form does not go through AddStylesOf, so it is kept for structures that are not in
    // an open document.
    if (OpenDocOf(self))
        Refuse(kUseStructureFunctions);
    CheckNewElement(L, self, elem);
    if (!self->AddElementLoad(elem))
        Refuse("the element type could not be added");
    zLuaTakenOver(L, 2);
}

void zScriptDTDSwopElements(lua_State*, zcDTD* self, int a, int b)
{
    CheckIndex(a, self->GetNumElements());
    CheckIndex(b, self->GetNumElements());
    // The table has no operation for the order of element types, so the open document's structure
    // is changed directly as well.
    self->SwopElements(a, b);
}

namespace {

// Whether the list is held already is decided by address, whether its ID is free by a lookup. The
// address test comes first, as a list already in the structure would otherwise be reported as
// clashing with itself.
void CheckNewList(lua_State* L, zcDTD* self, zcAttrList* list)
{
    CheckGiven(L, 2, list, "list");
    if (self->GetListIndex(list) >= 0)
        Refuse("the list is already in the structure");
    if (const zcAttrList* other = self->FindListByID(list->GetID()))
        Refuse("the list ID " + std::to_string(list->GetID()) + " is in use by the list \"" + Utf8(other->GetName()) +
               "\"; nothing was changed");
}

}  // namespace

void zScriptDTDAddAttrList(lua_State* L, zcDTD* self, zcAttrList* list)
{
    CheckNewList(L, self, list);
    self->AddAttrList(list);
    // The list may bring an ID at or above the counter. With the counter at 20 and a list 25, the
    // count would reach 25 later and give it out a second time, so it is worked out again.
    if (OpenDocOf(self) && list->GetID() >= self->GetNextListID())
        self->CalculateNextListID();
    zLuaTakenOver(L, 2);
}

void zScriptDTDAddAttrListLoad(lua_State* L, zcDTD* self, zcAttrList* list)
{
    if (OpenDocOf(self))
        Refuse(kUseStructureFunctions);
    CheckNewList(L, self, list);
    self->AddAttrListLoad(list);
    zLuaTakenOver(L, 2);
}

void zScriptDTDDeleteList(lua_State*, zcDTD* self, zcAttrList* list)
{
    if (!list || self->GetListIndex(list) < 0)
        Refuse("the list is not in this structure");
    // On the open document the editor's removal deals with the attribute types and entries that
    // use the list, and may be refused because of an entry; elsewhere the list is simply deleted.
    if (zcDocument* doc = OpenDocOf(self)) {
        const zsStructureEditorOps& ops = Ops();
        zScriptGateReleaseCallLock();
        const zsListChange change = ops.removeList(doc, list);
        if (!change.aRefused.empty())
            RefuseCheckOut(change.aRefused);
        if (!change.Done())
            Refuse("the list could not be removed; nothing was changed");
        return;
    }
    self->DeleteList(list);
}

void zScriptDTDSwopLists(lua_State*, zcDTD* self, int a, int b)
{
    CheckIndex(a, self->GetNumLists());
    CheckIndex(b, self->GetNumLists());
    self->SwopLists(a, b);
}

void zScriptDTDDeleteEntity(lua_State*, zcDTD* self, unsigned index)
{
    // Also bounds the value for the cast to int that the editor's operation needs.
    CheckIndex(index, self->GetNumEntities());
    if (zcDocument* doc = OpenDocOf(self)) {
        const zsStructureEditorOps& ops = Ops();
        zScriptGateReleaseCallLock();
        if (!ops.removeEntity(doc, static_cast<int>(index)))
            Refuse("the entity could not be removed");
        return;
    }
    self->DeleteEntity(index);
}

void zScriptDTDAddCrossRefType(lua_State* L, zcDTD* self, zcRefType* type)
{
    CheckGiven(L, 2, type, "reference type");
    // Looks for the same object first; the ID test after it would find that object too, but report
    // it as a clash with another type.
    for (int i = 0; i < self->GetNumCrossRefTypes(); ++i)
        if (self->GetCrossRefTypeByIndex(static_cast<unsigned>(i)) == type)
            Refuse("the reference type is already in the structure");
    if (const zcRefType* other = self->GetCrossRefTypeByID(static_cast<unsigned>(type->GetID())))
        Refuse("the reference type ID " + std::to_string(type->GetID()) + " is in use by \"" + Utf8(other->GetName()) +
               "\"; nothing was changed");
    self->AddCrossRefType(type);
    if (OpenDocOf(self))
        // Every label set names the new type, as the reference types dialog gives it.
        for (int i = 0; i < self->GetNumRefLabelSets(); ++i)
            if (zcRefLabelSet* set = self->GetRefLabelSet(i))
                set->AddLabel(type->GetID(), type->GetName(), type->GetName());
    zLuaTakenOver(L, 2);
}

void zScriptDTDDeleteCrossRefType(lua_State*, zcDTD* self, unsigned id)
{
    int index = -1;
    // Scripts name the type by its ID while the editor's operation takes its index, so the index
    // is looked up here. The direct deletion further down uses the ID again.
    for (int i = 0; i < self->GetNumCrossRefTypes(); ++i)
        if (zcRefType* t = self->GetCrossRefTypeByIndex(static_cast<unsigned>(i)); t && static_cast<unsigned>(t->GetID()) == id)
            index = i;
    if (index < 0)
        Refuse("no reference type has the ID " + std::to_string(id));
    if (zcDocument* doc = OpenDocOf(self)) {
        const zsStructureEditorOps& ops = Ops();
        zScriptGateReleaseCallLock();
        const zsRefTypeDeletion deletion = ops.deleteRefType(doc, index, nullptr);
        if (!deletion.aRefused.empty())
            RefuseCheckOut(deletion.aRefused);
        if (!deletion.bDeleted)
            Refuse("the reference type could not be deleted; nothing was changed");
        return;
    }
    self->DeleteCrossRefType(id);
}

void zScriptDTDSwopCrossRefTypes(lua_State*, zcDTD* self, int a, int b)
{
    CheckIndex(a, self->GetNumCrossRefTypes());
    CheckIndex(b, self->GetNumCrossRefTypes());
    // An exchange with itself needs neither the editor's table nor the release of the lock.
    if (a == b)
        return;
    if (zcDocument* doc = OpenDocOf(self)) {
        const zsStructureEditorOps& ops = Ops();
        zScriptGateReleaseCallLock();
        ops.swapRefTypes(doc, a, b, nullptr);
        return;
    }
    self->SwopCrossRefTypes(a, b);
}

void zScriptDTDAddRefLabelSet(lua_State*, zcDTD* self, zcRefLabelSet* set)
{
    if (!set)
        Refuse("no label set given");
    // Decides only which text is given; all ways through this function end in a refusal.
    for (int i = 0; i < self->GetNumRefLabelSets(); ++i)
        if (self->GetRefLabelSet(i) == set)
            Refuse("the label set is already in the structure");
    // Scripts reach label sets only through GetRefLabelSet: every one belongs to a structure.
    Refuse("the label set belongs to another structure");
}

void zScriptDTDDeleteRefLabelSet(lua_State*, zcDTD* self, int index)
{
    CheckIndex(index, self->GetNumRefLabelSets());
    if (zcDocument* doc = OpenDocOf(self)) {
        const zsStructureEditorOps& ops = Ops();
        zScriptGateReleaseCallLock();
        ops.removeRefLabelSet(doc, index, nullptr);
        return;
    }
    self->DeleteRefLabelSet(index);
}

// ---- zcElement --------------------------------------------------------------------------------

void zScriptElementSetName(lua_State*, zcElement* self, const wchar_t* name)
{
    // A type the script has not added yet, or one of another structure, gives null here and is
    // renamed directly, without the name check.
    if (zcDocument* doc = OpenDocOfElement(self)) {
        CheckElementName(self->GetDTD(), self, name);
        const zsStructureEditorOps& ops = Ops();
        zScriptGateReleaseCallLock();
        if (!ops.renameElement(doc, self, name, nullptr))
            Refuse("the element type could not be renamed");
        return;
    }
    self->SetName(name);
}

void zScriptElementSetID(lua_State*, zcElement* self, moID id)
{
    if (zcDocument* doc = OpenDocOfElement(self)) {
        // Has to come before the lookup, which would find the element type itself under its
        // present ID and refuse it.
        if (id == self->GetID())
            return;
        if (const zcElement* other = self->GetDTD()->GetElementByID(id))
            Refuse("the ID " + std::to_string(id) + " is in use by the element type \"" + Utf8(other->GetName()) +
                   "\"; nothing was changed");
        const zsStructureEditorOps& ops = Ops();
        zScriptGateReleaseCallLock();
        // Zero and built-in IDs are not tested here; the editor's operation turns them down before
        // changing anything.
        if (!ops.setElementID(doc, self, id))
            Refuse("the ID " + std::to_string(id) + " is refused (zero or a built-in ID); nothing was changed");
        return;
    }
    self->SetID(id);
}

void zScriptElementSetClass(lua_State*, zcElement* self, int kind)
{
    if (OpenDocOfElement(self))
        Refuse(kUseStructureFunctions);
    self->SetClass(kind);
}

void zScriptElementSetAllowPCDATA(lua_State*, zcElement* self, bool allow)
{
    // For the open document the editor decides whether the type may change between holding text
    // and not, so its answer is passed on as a refusal.
    if (zcDocument* doc = OpenDocOfElement(self)) {
        const zsStructureEditorOps& ops = Ops();
        zScriptGateReleaseCallLock();
        if (!ops.setElementAllowsText(doc, self, allow, nullptr))
            Refuse("the element type's text setting could not be changed");
        return;
    }
    self->SetAllowPCDATA(allow);
}

namespace {

void CheckChild(const zcElement* self, const zcElement* child)
{
    if (!child)
        Refuse("no child element type given");
    // Both must be made for the same structure. While `self` is still outside it, a child that was
    // not added yet will do; once `self` is in the structure, the child has to be in it too.
    if (child->GetDTD() != self->GetDTD() || (zDTDHoldsElement(self) && !zDTDHoldsElement(child)))
        Refuse("the child element type is not in the element type's structure");
}

// Builds the relation in steps: the editor adds it at a row of its choice, it is moved to `index`,
// then it gets its constraint and its flags. Refusals after the first step are midway ones,
// because the relation exists by then.
void AddChildOnOpenDocument(zcDocument* doc, zcElement* self, int index, zcElement* child,
                            zeChildRelationConstraint c, int flags)
{
    const zsStructureEditorOps& ops = Ops();
    zScriptGateReleaseCallLock();
    const int row = ops.addChildRelation(doc, self, child, nullptr);
    if (row < 0)
        Refuse("the element type may not hold that child (a lock, or a second relation of an element with text)");
    // From here on `index` is the relation's row, which the two steps below rely on. Added at row
    // 5 and wanted at 2, it is moved up three times.
    MoveChildRelation(doc, self, row, index);
    bool changed = false;
    // A new relation is taken to be CHILD_ZEROORMORE, so that constraint needs no call.
    if (c != CHILD_ZEROORMORE && !ops.setChildConstraint(doc, self, index, c, changed))
        RefuseMidway("the relation was added; its constraint could not be set");
    // Comes last, since the editor refuses to change the constraint of a relation already marked
    // read-only. The call's lock is gone by now, hence the write lock.
    if (flags != 0) {
        zcDocumentWriteLock lock(doc);
        self->SetChildFlags(static_cast<unsigned>(index), flags);
    }
}

}  // namespace

void zScriptElementAddChildElement(lua_State* L, zcElement* self, zcElement* child, zeChildRelationConstraint c,
                                   int flags)
{
    // The number of children is the position behind the last one, so the new relation is appended.
    zScriptElementAddChildElementAt(L, self, static_cast<int>(self->GetNumChildren()), child, c, flags);
}

void zScriptElementAddChildElementAt(lua_State*, zcElement* self, int index, zcElement* child,
                                     zeChildRelationConstraint c, int flags)
{
    CheckChild(self, child);
    CheckPosition(index, self->GetNumChildren());
    // The constraint comes from Lua as a number, so the enum can hold values that have no
    // constant.
    if (c < CHILD_ONE || c >= CHILD_MAXIMUM)
        Refuse("constraint " + std::to_string(static_cast<int>(c)) + " is none of the CHILD_ constants");
    if (zcDocument* doc = OpenDocOfElement(self)) {
        AddChildOnOpenDocument(doc, self, index, child, c, flags);
        return;
    }
    self->AddChildElementAt(index, child, c, flags);
}

void zScriptElementAddChildRelationAt(lua_State* L, zcElement* self, int index, const zcChildRelation& rel)
{
    // Takes the relation apart, so that it passes the same checks; a relation without an element
    // type is refused there as a missing child.
    zScriptElementAddChildElementAt(L, self, index, rel.pElement, rel.eConstraint, rel.nFlags);
}

bool zScriptElementMoveElement(lua_State*, zcElement* self, int from, int to)
{
    if (OpenDocOfElement(self))
        Refuse(kUseStructureFunctions);
    return self->MoveElement(from, to);
}

void zScriptElementSetChildRelationship(lua_State*, zcElement* self, unsigned index, zeChildRelationConstraint c)
{
    // Checked for both ways, and ahead of the cast to int used for the editor.
    CheckIndex(index, self->GetNumChildren());
    if (c < CHILD_ONE || c >= CHILD_MAXIMUM)
        Refuse("constraint " + std::to_string(static_cast<int>(c)) + " is none of the CHILD_ constants");
    if (zcDocument* doc = OpenDocOfElement(self)) {
        const zsStructureEditorOps& ops = Ops();
        zScriptGateReleaseCallLock();
        bool changed = false;
        if (!ops.setChildConstraint(doc, self, static_cast<int>(index), c, changed))
            Refuse("the relation is read-only; nothing was changed");
        return;
    }
    self->SetChildRelationship(index, c);
}

void zScriptElementRemoveChildElement(lua_State*, zcElement* self, unsigned index)
{
    CheckIndex(index, self->GetNumChildren());
    if (zcDocument* doc = OpenDocOfElement(self)) {
        const zsStructureEditorOps& ops = Ops();
        zScriptGateReleaseCallLock();
        if (!ops.removeChildRelation(doc, self, static_cast<int>(index), nullptr))
            Refuse("the relation is read-only; nothing was changed");
        return;
    }
    self->RemoveChildElement(index);
}

void zScriptElementRemoveChildElementByID(lua_State* L, zcElement* self, moID id)
{
    // The ID is turned into a row here and the removal by index does the rest, including the
    // choice between the editor and the direct way.
    const int index = self->GetChildIndexByID(id);
    if (index < 0)
        return;  // no such child: nothing to remove
    zScriptElementRemoveChildElement(L, self, static_cast<unsigned>(index));
}

void zScriptElementSwopChildElements(lua_State*, zcElement* self, int a, int b)
{
    CheckIndex(a, self->GetNumChildren());
    CheckIndex(b, self->GetNumChildren());
    if (a == b)
        return;
    if (zcDocument* doc = OpenDocOfElement(self)) {
        // Called for its refusal alone: MoveChildRelation fetches the table too, but only after
        // the lock has been released.
        Ops();
        zScriptGateReleaseCallLock();
        const int lo = std::min(a, b), hi = std::max(a, b);
        // Two moves make the exchange. With rows A B C D E and 1 and 4 given, moving 1 to 4 gives
        // A C D E B; E now stands at 3, which is hi - 1, and moving it to 1 gives A E C D B. For
        // neighbours the second move has no steps.
        MoveChildRelation(doc, self, lo, hi);
        MoveChildRelation(doc, self, hi - 1, lo);
        return;
    }
    self->SwopChildElements(a, b);
}

namespace {

// `idx` is the object's place on the Lua stack, which differs between the two callers because one
// takes a position before it.
void CheckNewAttribute(lua_State* L, int idx, zcElement* self, zcAttribute* attr)
{
    CheckGiven(L, idx, attr, "attribute type");
    // An attribute type is made for one element type and is accepted by that one alone.
    if (attr->GetOwnerElement() != self)
        Refuse("the attribute type was made for another element type");
    if (zElementHoldsAttribute(attr))
        Refuse("the attribute type is already held by its element type");
    if (const zcAttribute* other = self->FindAttributeByID(attr->GetID()))
        Refuse("the attribute ID " + std::to_string(attr->GetID()) + " is in use by \"" + Utf8(other->GetName()) +
               "\"; nothing was changed");
}

void InsertAttribute(lua_State* L, int idx, zcElement* self, int index, zcAttribute* attr)
{
    CheckNewAttribute(L, idx, self, attr);
    CheckPosition(index, self->GetNumAttributes());
    if (zcDocument* doc = OpenDocOfElement(self)) {
        CheckAttributeName(self, attr, attr->GetName());
        zScriptGateReleaseCallLock();
        // Collected before the change, for the refusal below: zAddAttributeType reports only that
        // it failed, so the check-out is tried again to learn which entry to name.
        const std::vector<zcEntry*> entries = zEntriesOfNodes(zElementOccurrences(doc, self->GetID()));
        if (!zAddAttributeType(doc, self, attr, index, false)) {
            const std::vector<zcEntry*> refused = zCheckOutEntries(entries);
            RefuseCheckOut(refused);
        }
    } else {
        self->InsertAttribute(index, attr);
    }
    // Reached only when the attribute type was added, as the refusals above throw; until then it
    // remains the script's.
    zLuaTakenOver(L, idx);
}

}  // namespace

void zScriptElementAddAttribute(lua_State* L, zcElement* self, zcAttribute* attr)
{
    // Appends by using the number of attribute types as the position. The object is the first
    // argument after self, so it is at stack index 2.
    InsertAttribute(L, 2, self, static_cast<int>(self->GetNumAttributes()), attr);
}

void zScriptElementInsertAttribute(lua_State* L, zcElement* self, int index, zcAttribute* attr)
{
    InsertAttribute(L, 3, self, index, attr);
}

void zScriptElementDeleteAttribute(lua_State*, zcElement* self, zcAttribute* attr)
{
    // Needed for both ways: the editor and the direct deletion are each given an attribute type
    // this element type really holds.
    if (!attr || attr->GetOwnerElement() != self || !zElementHoldsAttribute(attr))
        Refuse("the attribute type is not held by this element type");
    if (zcDocument* doc = OpenDocOfElement(self)) {
        // Tested here to give the script the reason, since the editor's operation answers with no
        // more than false.
        if (attr->TestFlag(ATTRFLAG_FIXED | ATTRFLAG_READONLY))
            Refuse("the attribute type \"" + Utf8(attr->GetName()) + "\" is fixed or read-only; nothing was changed");
        const zsStructureEditorOps& ops = Ops();
        const std::vector<zcEntry*> entries = zEntriesOfNodes(zElementOccurrences(doc, self->GetID()));
        zScriptGateReleaseCallLock();
        if (!ops.deleteAttribute(doc, self, attr)) {
            // Trying the check-out again tells the two causes apart: a refused entry is named, and
            // without one the general refusal follows.
            const std::vector<zcEntry*> refused = zCheckOutEntries(entries);
            if (!refused.empty())
                RefuseCheckOut(refused);
            Refuse("the attribute type could not be deleted; nothing was changed");
        }
        return;
    }
    self->DeleteAttribute(attr);
}

void zScriptElementSwopAttributes(lua_State*, zcElement* self, int a, int b)
{
    CheckIndex(a, self->GetNumAttributes());
    CheckIndex(b, self->GetNumAttributes());
    if (a == b)
        return;
    if (zcDocument* doc = OpenDocOfElement(self)) {
        Ops();
        zScriptGateReleaseCallLock();
        const int lo = std::min(a, b), hi = std::max(a, b);
        // The same exchange by two moves as for child relations. For 0 and 2 in A B C, the first
        // move gives B C A, and the second takes C from hi - 1 = 1 to 0, which gives C B A.
        MoveAttribute(doc, self, lo, hi);
        MoveAttribute(doc, self, hi - 1, lo);
        return;
    }
    self->SwopAttributes(a, b);
}

// ---- zcAttribute ------------------------------------------------------------------------------

void zScriptAttributeSetID(lua_State*, zcAttribute* self, moID id)
{
    if (zcDocument* doc = OpenDocOfAttribute(self)) {
        if (id == self->GetID())
            return;
        zcElement* elem = self->GetOwnerElement();
        // Looks only within the element type, so the same attribute ID under another element type
        // is not a clash here.
        if (const zcAttribute* other = elem->FindAttributeByID(id))
            Refuse("the attribute ID " + std::to_string(id) + " is in use by \"" + Utf8(other->GetName()) +
                   "\"; nothing was changed");
        const zsStructureEditorOps& ops = Ops();
        zScriptGateReleaseCallLock();
        if (!ops.setAttributeID(doc, elem, self, id))
            Refuse("the attribute type's ID could not be changed (it is read-only or locked)");
        return;
    }
    self->SetID(id);
}

void zScriptAttributeSetName(lua_State*, zcAttribute* self, const wchar_t* name)
{
    if (zcDocument* doc = OpenDocOfAttribute(self)) {
        // `self` is passed as the permitted holder, so giving the attribute type its present name
        // again is not refused.
        CheckAttributeName(self->GetOwnerElement(), self, name);
        const zsStructureEditorOps& ops = Ops();
        zScriptGateReleaseCallLock();
        if (!ops.renameAttribute(doc, self->GetOwnerElement(), self, name))
            Refuse("the attribute type could not be renamed (its element is locked)");
        return;
    }
    self->SetName(name);
}

void zScriptAttributeRenameAttribute(lua_State* L, zcAttribute* self, const wchar_t* name)
{
    if (OpenDocOfAttribute(self)) {
        zScriptAttributeSetName(L, self, name);  // the editor's rename triggers the rename event
        return;
    }
    self->RenameAttribute(name);
}

void zScriptAttributeSetType(lua_State*, zcAttribute* self, zeType type)
{
    // ATTR_MAX is one past the last type. The test is needed because a script can pass any number.
    if (type < ATTR_CDATA || type >= ATTR_MAX)
        Refuse("type " + std::to_string(static_cast<int>(type)) + " is none of the ATTR_ constants");
    if (zcDocument* doc = OpenDocOfAttribute(self)) {
        if (type == self->GetType())
            return;
        zcElement* elem = self->GetOwnerElement();
        const zcAttrList* list = self->GetList();
        // Looks through all occurrences while nothing has been changed. The present list goes
        // along, because under a list type it decides which values can be held.
        if (zcEntry* entry = EntryLosingValue(doc, elem, self, type, list))
            Refuse("the entry \"" + Headword(entry) + "\" holds a value the new type cannot hold; nothing was changed");
        const zsStructureEditorOps& ops = Ops();
        zScriptGateReleaseCallLock();
        // The attribute type keeps its list; 0 stands for having none.
        if (!ops.changeAttributeType(doc, elem, self, type, list ? list->GetID() : 0))
            Refuse("the attribute type's data type could not be changed (read-only, a generated default type, or an "
                   "entry could not be checked out); nothing was changed");
        return;
    }
    self->SetType(type);
}

void zScriptAttributeSetDefaultType(lua_State*, zcAttribute* self, zeDefaultType type)
{
    if (type < ATTRDEF_VALUE || type >= ATTRDEF_MAX)
        Refuse("default type " + std::to_string(static_cast<int>(type)) + " is none of the ATTRDEF_ constants");
    if (zcDocument* doc = OpenDocOfAttribute(self)) {
        // Returns before the editor's table is asked for, so setting the present default type
        // again works in every program.
        if (type == self->GetDefaultType())
            return;
        const zsStructureEditorOps& ops = Ops();
        zScriptGateReleaseCallLock();
        if (!ops.setDefaultType(doc, self->GetOwnerElement(), self, type))
            Refuse("the default type could not be changed (read-only, a list type, or an entry could not be checked "
                   "out); nothing was changed");
        return;
    }
    self->SetDefaultType(type);
}

void zScriptAttributeSetDefault(lua_State*, zcAttribute* self, const wchar_t* text)
{
    if (zcDocument* doc = OpenDocOfAttribute(self)) {
        const zsStructureEditorOps& ops = Ops();
        zScriptGateReleaseCallLock();
        // The editor's operation gets empty text in place of null; the direct way below passes
        // null on as it is.
        if (!ops.setAttributeDefault(doc, self->GetOwnerElement(), self, text ? text : L""))
            Refuse("the default value could not be changed (the attribute type is locked)");
        return;
    }
    self->SetDefault(text);
}

void zScriptAttributeSetList(lua_State*, zcAttribute* self, zcAttrList* list)
{
    if (zcDocument* doc = OpenDocOfAttribute(self)) {
        // Comes before the test for list types, so a list-typed attribute may be given the list it
        // has already.
        if (list == self->GetList())
            return;
        zcElement* elem = self->GetOwnerElement();
        // A list can be attached only if the open document's structure holds it, as it is handed
        // to the editor by its ID.
        if (list && doc->GetDTD()->GetListIndex(list) < 0)
            Refuse("the list is not in the document's structure");
        if (self->IsListType())
            Refuse("the values of a list-typed attribute come from its list: change the type to text first");
        const zsStructureEditorOps& ops = Ops();
        zScriptGateReleaseCallLock();
        // An old list is detached first, and the new one is attached only if that worked. Null as
        // the new list means detaching alone.
        const bool done = list ? ((!self->GetList() || ops.detachList(doc, elem, self)) &&
                                  ops.attachList(doc, elem, self, list->GetID()))
                               : ops.detachList(doc, elem, self);
        if (!done)
            Refuse("the list could not be changed (the attribute type is read-only)");
        return;
    }
    self->SetList(list);
}

void zScriptAttributeSetAttributeIndex(lua_State*, zcAttribute* self, int index)
{
    // zElementHoldsAttribute finds an attribute type by this index, so a changed one would make it
    // look as if its element type no longer held it.
    if (OpenDocOfAttribute(self))
        Refuse(kUseStructureFunctions);
    self->SetAttributeIndex(index);
}

// ---- zcAttrList -------------------------------------------------------------------------------

void zScriptListDestroy(lua_State*, zcAttrList* self)
{
    if (OpenDocOfList(self))
        Refuse(kUseStructureFunctions);
    self->Destroy();
}

void zScriptListSetID(lua_State*, zcAttrList* self, moID id)
{
    if (zcDocument* doc = OpenDocOfList(self)) {
        // The lookup below would otherwise find the list itself and refuse the ID it already has.
        if (id == self->GetID())
            return;
        if (const zcAttrList* other = doc->GetDTD()->FindListByID(id))
            Refuse("the list ID " + std::to_string(id) + " is in use by the list \"" + Utf8(other->GetName()) +
                   "\"; nothing was changed");
    }
    self->SetID(id);
}

namespace {

// The check applies to the open document's lists alone; a list of the script's own may take the ID
// as it comes.
void CheckNewItem(const zcAttrList* self, int id)
{
    if (OpenDocOfList(self) && self->GetIndexFromID(id) >= 0)
        Refuse("the item ID " + std::to_string(id) + " is in use by \"" + Utf8(self->GetTextFromID(id)) +
               "\"; nothing was changed");
}

// Items and lists share one counter, so an item ID at or above it calls for a new count: item 40
// with the counter at 31, for example. The test for values below 0 stands before the cast, so a
// negative ID leaves the counter alone.
void RaiseListCounter(zcAttrList* self, int id)
{
    if (zcDocument* doc = OpenDocOfList(self); doc && id >= 0 && static_cast<moID>(id) >= doc->GetDTD()->GetNextListID())
        doc->GetDTD()->CalculateNextListID();
}

}  // namespace

void zScriptListAddListItem(lua_State*, zcAttrList* self, int id, const wchar_t* text, bool load)
{
    CheckNewItem(self, id);
    self->AddListItem(id, text, load);
    RaiseListCounter(self, id);
}

void zScriptListInsertListItem(lua_State*, zcAttrList* self, unsigned index, int id, const wchar_t* text)
{
    CheckPosition(index, self->GetNumItems());
    CheckNewItem(self, id);
    self->InsertListItem(index, id, text);
    // Follows the insertion, because the count has to include the new item.
    RaiseListCounter(self, id);
}

const wchar_t* zScriptListGetTextFromID(lua_State*, const zcAttrList* self, int id)
{
    const wchar_t* text = self->GetTextFromID(id);
    // An ID without an item reaches the script as an empty string and not as nil.
    return text ? text : L"";
}

void zScriptListRemoveListItem(lua_State*, zcAttrList* self, unsigned index)
{
    CheckIndex(index, self->GetNumItems());
    if (zcDocument* doc = OpenDocOfList(self)) {
        const zsStructureEditorOps& ops = Ops();
        zScriptGateReleaseCallLock();
        const zsListChange change = ops.removeListItem(doc, self, static_cast<int>(index));
        if (!change.aRefused.empty())
            RefuseCheckOut(change.aRefused);
        if (!change.Done())
            Refuse("the item could not be removed; nothing was changed");
        return;
    }
    self->RemoveListItem(index);
}

void zScriptListSwopListItems(lua_State*, zcAttrList* self, int a, int b, bool quiet)
{
    CheckIndex(a, self->GetNumItems());
    CheckIndex(b, self->GetNumItems());
    if (zcDocument* doc = OpenDocOfList(self)) {
        if (a == b)
            return;
        // The editor takes a complete order of the rows, so it starts from 0, 1, 2 and so on and
        // has two places exchanged: 4 items with 1 and 3 give 0, 3, 2, 1. An exchange is its own
        // inverse, so it reads the same as old or as new positions. `quiet` concerns the direct
        // way only.
        std::vector<unsigned> order(self->GetNumItems());
        std::iota(order.begin(), order.end(), 0u);
        std::swap(order[static_cast<size_t>(a)], order[static_cast<size_t>(b)]);
        const zsStructureEditorOps& ops = Ops();
        zScriptGateReleaseCallLock();
        const zsListChange change = ops.reorderListItems(doc, self, order, nullptr);
        if (!change.aRefused.empty())
            RefuseCheckOut(change.aRefused);
        if (!change.Done())
            Refuse("the items could not be exchanged; nothing was changed");
        return;
    }
    self->SwopListItems(a, b, quiet);
}

namespace {

void CheckNewLabelSet(lua_State* L, zcAttrList* self, zcLabelSet* set)
{
    CheckGiven(L, 2, set, "label set");
    // Looks only through this list; a set that another list has taken over from the script was
    // refused by CheckGiven before.
    for (unsigned i = 0; i < self->GetNumLabelSets(); ++i)
        if (self->GetLabelSet(i) == set)
            Refuse("the label set is already in the list");
}

}  // namespace

void zScriptListAddLabelSet(lua_State* L, zcAttrList* self, zcLabelSet* set)
{
    CheckNewLabelSet(L, self, set);
    self->AddLabelSet(set);
    zLuaTakenOver(L, 2);
}

void zScriptListAddLabelSetLoad(lua_State* L, zcAttrList* self, zcLabelSet* set)
{
    // On the open document a label set is to be added with zScriptListAddLabelSet; the load form
    // serves lists outside it.
    if (OpenDocOfList(self))
        Refuse(kUseStructureFunctions);
    CheckNewLabelSet(L, self, set);
    self->AddLabelSetLoad(set);
    zLuaTakenOver(L, 2);
}

void zScriptListDeleteLabelSet(lua_State*, zcAttrList* self, int index)
{
    CheckIndex(index, self->GetNumLabelSets());
    if (zcDocument* doc = OpenDocOfList(self)) {
        const zsStructureEditorOps& ops = Ops();
        zScriptGateReleaseCallLock();
        if (!ops.removeLabelSet(doc, self, index))
            Refuse("the label set could not be removed");
        return;
    }
    self->DeleteLabelSet(index);
}

// ---- zcLabelSet -------------------------------------------------------------------------------

void zScriptLabelSetDestroy(lua_State*, zcLabelSet* self)
{
    // Also refuses a set whose list belongs to the open structure, while a set the script made and
    // has not added can be emptied.
    if (OpenDocOfLabelSet(self))
        Refuse(kUseStructureFunctions);
    self->Destroy();
}

void zScriptLabelSetInsertLabel(lua_State*, zcLabelSet* self, unsigned index, unsigned id, const wchar_t* text)
{
    CheckPosition(index, self->GetNumLabels());
    self->InsertLabel(index, id, text);
}

void zScriptLabelSetSwopLabels(lua_State*, zcLabelSet* self, int a, int b)
{
    CheckIndex(a, self->GetNumLabels());
    CheckIndex(b, self->GetNumLabels());
    self->SwopLabels(a, b);
}

// ---- global structure functions ---------------------------------------------------------------

zcElement* zScriptAddElement(zcDocument* doc, const wchar_t* name, bool notify)
{
    if (!doc || !doc->GetDTD())
        return nullptr;
    // A type that has the name already is the result, whatever `notify` says, so a script may call
    // this repeatedly and still gets one type.
    if (zcElement* existing = doc->GetDTD()->FindElementByName(name ? name : L"")) {
        zScriptGateCallChangedNothing();
        return existing;
    }
    // The name is known to be free at this point, so what is left for this check to refuse is a
    // name that is not an XML name.
    CheckElementName(doc->GetDTD(), nullptr, name);
    return zAddElement(doc, name, notify);
}

zcAttribute* zScriptAddAttribute(zcDocument* doc, zcElement* elem, const wchar_t* name, int dataType, int defType,
                                 const wchar_t* defValue)
{
    if (!doc)
        Refuse("no document given");
    if (!elem)
        return nullptr;
    // Looks the element type up in the document that was passed, which need not be the open one.
    if (!Holds(doc->GetDTD(), elem))
        Refuse("the element type is not in the document's structure");
    if (dataType < ATTR_CDATA || dataType >= ATTR_MAX || defType < ATTRDEF_VALUE || defType >= ATTRDEF_MAX)
        Refuse("a data type or default type that is none of the ATTR_ and ATTRDEF_ constants");
    CheckAttributeName(elem, nullptr, name);
    zScriptGateReleaseCallLock();
    return zAddAttribute(doc, elem, name, static_cast<zeType>(dataType), static_cast<zeDefaultType>(defType), defValue);
}

bool zScriptChangeAttributeTypeToList(zcDocument* doc, zcElement* elem, zcAttribute* attr, int dataType,
                                      const wchar_t* listName)
{
    // Unlike the methods of the attribute type, this function answers with false instead of an
    // exception. Each such way out tells the gate that nothing was changed, because no refusal
    // does it here.
    if (!doc || !doc->GetDTD() || !elem || !attr || attr->GetOwnerElement() != elem || !zElementHoldsAttribute(attr) ||
        !Holds(doc->GetDTD(), elem) || dataType < ATTR_CDATA || dataType >= ATTR_MAX ||
        attr->TestFlag(ATTRFLAG_READONLY)) {
        zScriptGateCallChangedNothing();
        return false;
    }
    const zeType type = static_cast<zeType>(dataType);
    // The wanted type is already there, so the answer is true; the list name is not looked at in
    // that case.
    if (type == attr->GetType()) {
        zScriptGateCallChangedNothing();
        return true;
    }
    const bool toList = type == ATTR_LIST || type == ATTR_LISTN || type == ATTR_LISTNS;
    const zcAttrList* list = attr->GetList();
    // The named list counts when a type without a list becomes a list type. An attribute type that
    // is already one of the three list types keeps its list when it changes to another of them.
    if (toList && !attr->IsListType() && listName && *listName)
        list = doc->GetDTD()->FindListByName(listName);
    // A list type without a list to draw on, or a single value that would be lost, ends the call
    // before an entry is checked out.
    if ((toList && !list) || zCountValuesLostByTypeChange(doc, elem, attr, type, list) > 0) {
        zScriptGateCallChangedNothing();
        return false;
    }
    zScriptGateReleaseCallLock();
    // Asks for all entries in which the element type occurs, not just those whose values will
    // change. An empty result means that none was refused.
    if (!zCheckOutEntries(zEntriesOfNodes(zElementOccurrences(doc, elem->GetID()))).empty()) {
        zScriptGateCallChangedNothing();
        return false;
    }
    std::vector<zcEntry*> changed;
    {
        zcDocumentWriteLock lock(doc);
        if (!zChangeAttributeType(doc, elem, attr, type, listName, &changed)) {
            zScriptGateCallChangedNothing();
            return false;
        }
    }
    // The write lock ended with the block above, so handlers of these events do not run under it.
    // One event announces the element type, then one follows for each entry whose values the
    // change altered.
    Evt_ElementAttributesChanged.Trigger(nullptr, elem);
    for (zcEntry* entry : changed)
        Evt_EntryChanged.Trigger(nullptr, entry);
    return true;
}

bool zScriptChangeAttributeType(zcDocument* doc, zcElement* elem, zcAttribute* attr, int dataType)
{
    return zScriptChangeAttributeTypeToList(doc, elem, attr, dataType, L"");
}

void zScriptDeleteAttribute(zcDocument* doc, std::wstring& elem, std::wstring& attr)
{
    zcElement* e = doc && doc->GetDTD() ? doc->GetDTD()->FindElementByName(elem.c_str()) : nullptr;
    zcAttribute* a = e ? e->FindAttributeByName(attr.c_str()) : nullptr;
    // A document, element type or attribute type that cannot be found leaves nothing to delete, so
    // the call ends quietly.
    if (!a) {
        zScriptGateCallChangedNothing();
        return;
    }
    if (a->TestFlag(ATTRFLAG_FIXED | ATTRFLAG_READONLY))
        Refuse("the attribute type \"" + Utf8(attr.c_str()) + "\" is fixed or read-only; nothing was changed");
    const zsStructureEditorOps& ops = Ops();
    const std::vector<zcEntry*> entries = zEntriesOfNodes(zElementOccurrences(doc, e->GetID()));
    zScriptGateReleaseCallLock();
    // On failure the check-out is repeated with the entries collected above, as in
    // zScriptElementDeleteAttribute, to find the entry that was refused.
    if (!ops.deleteAttribute(doc, e, a)) {
        const std::vector<zcEntry*> refused = zCheckOutEntries(entries);
        if (!refused.empty())
            RefuseCheckOut(refused);
        Refuse("the attribute type could not be deleted; nothing was changed");
    }
}

int zScriptRenameElementType(zcDocument* doc, const wchar_t* from, const wchar_t* to)
{
    zcDTD* dtd = doc ? doc->GetDTD() : nullptr;
    zcElement* elem = dtd ? dtd->FindElementByName(from ? from : L"") : nullptr;
    const std::wstring name = to ? to : L"";
    // Must precede the test for a name in use, which would find the type itself and turn this 0
    // into -1.
    if (elem && name == elem->GetName()) {
        zScriptGateCallChangedNothing();
        return 0;
    }
    // An unknown type, a name that is not an XML name and a name already taken all give -1; the
    // script gets no exception from these.
    if (!elem || !zIsXMLName(name) || dtd->FindElementByName(name.c_str())) {
        zScriptGateCallChangedNothing();
        return -1;
    }
    const zsStructureEditorOps& ops = Ops();
    zScriptGateReleaseCallLock();
    return ops.renameElement(doc, elem, name, nullptr) ? 1 : -1;
}

int zScriptRemoveChildRelation(zcDocument* doc, const wchar_t* parent, const wchar_t* child)
{
    zcDTD* dtd = doc ? doc->GetDTD() : nullptr;
    zcElement* p = dtd ? dtd->FindElementByName(parent ? parent : L"") : nullptr;
    zcElement* c = dtd ? dtd->FindElementByName(child ? child : L"") : nullptr;
    if (!p || !c) {
        zScriptGateCallChangedNothing();
        return -1;
    }
    // All rows are looked at before the first is removed, so a read-only relation stops the call
    // while every relation is still in place. The child may stand in more than one row.
    for (unsigned i = 0; i < p->GetNumChildren(); ++i)
        if (p->GetChildElement(i) == c && (p->GetChildFlags(i) & CHILDFLAG_READONLY))
            Refuse("the relation of \"" + Utf8(parent) + "\" to \"" + Utf8(child) + "\" is read-only; nothing was changed");
    const zsStructureEditorOps& ops = Ops();
    zScriptGateReleaseCallLock();
    int removed = 0;
    // Goes from the last row to the first, because a removal shifts the rows behind it: matches at
    // 1 and 3 are removed as 3 and then 1, and neither is missed.
    for (int i = static_cast<int>(p->GetNumChildren()) - 1; i >= 0; --i)
        if (p->GetChildElement(static_cast<unsigned>(i)) == c && ops.removeChildRelation(doc, p, i, nullptr))
            ++removed;
    if (removed == 0)
        zScriptGateCallChangedNothing();
    return removed;
}

namespace {

/// Checks out every entry holding a node of `of` with a child of type `child`; refuses naming the
/// first entry refused.
void CheckOutHolders(zcDocument* doc, const zcElement* of, const zcElement* child)
{
    std::vector<zcNode*> nodes;
    for (zcNode* n : zElementOccurrences(doc, of->GetID()))
        for (int i = 0; i < n->GetNumChildren(); ++i)
            if (n->GetChild(i)->GetElement() == child) {
                nodes.push_back(n);
                // One matching child is enough; without the break the node would be listed once
                // per such child.
                break;
            }
    const std::vector<zcEntry*> refused = zCheckOutEntries(zEntriesOfNodes(nodes));
    if (!refused.empty())
        RefuseCheckOut(refused);
}

// Leaves an existing relation with the constraint it has. A refusal here is a midway one, because
// the callers may have added a type or other relations before.
void EnsureRelation(zcDocument* doc, zcElement* parent, zcElement* child)
{
    if (parent->GetChildIndexByID(child->GetID()) >= 0)
        return;
    if (Ops().addChildRelation(doc, parent, child, nullptr) < 0)
        RefuseMidway("\"" + Utf8(parent->GetName()) + "\" may not hold \"" + Utf8(child->GetName()) + "\"");
}

// Turns the outcome of a restructuring into the count for the script. By the time it runs the
// callers have changed the structure, so refused entries are reported as a midway refusal.
int Finish(const zsRestructure& done)
{
    if (!done.aRefused.empty())
        RefuseMidway("the entry \"" + Headword(done.aRefused.front()) +
                     "\" could not be checked out; the structure was changed, no entry was");
    return done.nChanged;
}

}  // namespace

int zScriptInsertParentBetweenEach(zcDocument* doc, const wchar_t* parent, const wchar_t* wrap, const wchar_t* child)
{
    zcDTD* dtd = doc ? doc->GetDTD() : nullptr;
    zcElement* p = dtd ? dtd->FindElementByName(parent ? parent : L"") : nullptr;
    zcElement* c = dtd ? dtd->FindElementByName(child ? child : L"") : nullptr;
    if (!p || !c) {
        zScriptGateCallChangedNothing();
        return -1;
    }
    const zsStructureEditorOps& ops = Ops();
    (void)ops;
    zcElement* w = dtd->FindElementByName(wrap ? wrap : L"");
    // Checked before the entries are checked out and before anything is made; an existing wrapper
    // type needs no check.
    if (!w)
        CheckElementName(dtd, nullptr, wrap);
    zScriptGateReleaseCallLock();
    // Stands ahead of the new type and the relations, so that an entry that cannot be checked out
    // leaves the structure as it was.
    CheckOutHolders(doc, p, c);
    // Assigns `w` within the condition, so after this line it is set whether the type was found or
    // made.
    if (!w && !(w = zAddElement(doc, wrap, true)))
        Refuse("the element type could not be added");
    // Both links, parent to wrapper and wrapper to child, have to exist before the nodes are
    // rebuilt, or the entries would hold nodes their structure does not permit.
    EnsureRelation(doc, p, w);
    EnsureRelation(doc, w, c);
    return Finish(zInsertParentBetweenEach(doc, parent, w->GetName(), child));
}

int zScriptMoveAllToGrandparent(zcDocument* doc, const wchar_t* elem, const wchar_t* child)
{
    zcDTD* dtd = doc ? doc->GetDTD() : nullptr;
    zcElement* e = dtd ? dtd->FindElementByName(elem ? elem : L"") : nullptr;
    zcElement* c = dtd ? dtd->FindElementByName(child ? child : L"") : nullptr;
    if (!e || !c) {
        zScriptGateCallChangedNothing();
        return -1;
    }
    Ops();
    zScriptGateReleaseCallLock();
    CheckOutHolders(doc, e, c);
    // Collects the types that will receive the children, each one once: nodes of the type under A
    // in ten places and under B in two give A and B. The entry's own node is left out, since its
    // parent lies outside the entry.
    std::vector<zcElement*> grandparents;
    for (zcNode* n : zElementOccurrences(doc, e->GetID()))
        if (zcNode* up = n->GetParent(); up && !zIsEntryNode(n) && zGetNodeEntry(up, true) && up->GetElement() &&
                                         std::find(grandparents.begin(), grandparents.end(), up->GetElement()) ==
                                             grandparents.end())
            grandparents.push_back(up->GetElement());
    // Every receiving type has to permit the child before the nodes move up to it.
    for (zcElement* g : grandparents)
        EnsureRelation(doc, g, c);
    return Finish(zMoveAllToGrandparent(doc, elem, child));
}

int zScriptInsertParentBetweenAllOf(zcDocument* doc, const wchar_t* parent, const wchar_t* wrap,
                                    const std::vector<std::wstring>& children)
{
    zcDTD* dtd = doc ? doc->GetDTD() : nullptr;
    zcElement* p = dtd ? dtd->FindElementByName(parent ? parent : L"") : nullptr;
    std::vector<zcElement*> types;
    for (const std::wstring& name : children)
        if (zcElement* c = dtd ? dtd->FindElementByName(name.c_str()) : nullptr)
            types.push_back(c);
    // Equal sizes mean that all names were found. With three names of which two exist, the call
    // gives -1 instead of wrapping just those two.
    if (!p || types.empty() || types.size() != children.size()) {
        zScriptGateCallChangedNothing();
        return -1;
    }
    Ops();
    zcElement* w = dtd->FindElementByName(wrap ? wrap : L"");
    if (!w)
        CheckElementName(dtd, nullptr, wrap);
    zScriptGateReleaseCallLock();
    // Runs over all child types before the wrapper is made, so a refusal at the third type still
    // finds the structure untouched.
    for (zcElement* c : types)
        CheckOutHolders(doc, p, c);
    if (!w && !(w = zAddElement(doc, wrap, true)))
        Refuse("the element type could not be added");
    EnsureRelation(doc, p, w);
    for (zcElement* c : types)
        EnsureRelation(doc, w, c);
    return Finish(zInsertParentBetweenAll(doc, parent, w->GetName(), children));
}

int zScriptInsertParentBetweenAll(zcDocument* doc, const wchar_t* parent, const wchar_t* wrap, const wchar_t* child)
{
    // One child type is the list form with a single name; a null name becomes empty text, because
    // a std::wstring cannot be built from null.
    return zScriptInsertParentBetweenAllOf(doc, parent, wrap, std::vector<std::wstring>{child ? child : L""});
}

int zScriptMergeAttributes(zcDocument* doc, const wchar_t* elem, const wchar_t* from, const wchar_t* to)
{
    zcElement* e = doc && doc->GetDTD() ? doc->GetDTD()->FindElementByName(elem ? elem : L"") : nullptr;
    const zcAttribute* a = e && from ? e->FindAttributeByName(from) : nullptr;
    const zcAttribute* b = e && to ? e->FindAttributeByName(to) : nullptr;
    // The target has to be a text attribute different from the source. Anything else gives -1
    // before the lock is released.
    if (!a || !b || a == b || b->GetType() != ATTR_CDATA) {
        zScriptGateCallChangedNothing();
        return -1;
    }
    zScriptGateReleaseCallLock();
    const zsRestructure done = zMergeAttributes(doc, elem, from, to);
    // The refusal says that nothing was changed, so it relies on zMergeAttributes reporting
    // refused entries before it alters any.
    if (!done.aRefused.empty())
        RefuseCheckOut(done.aRefused);
    if (done.nChanged == 0)
        zScriptGateCallChangedNothing();
    return done.nChanged;
}

int zScriptSortElementsByAttribute(zcDocument* doc, const wchar_t* parent, const wchar_t* child, const wchar_t* attr)
{
    zScriptGateReleaseCallLock();
    const zsRestructure done = zSortElementsByAttribute(doc, parent, child, attr);
    // The names are not checked here; zSortElementsByAttribute receives them as the script gave
    // them.
    if (!done.aRefused.empty())
        RefuseCheckOut(done.aRefused);
    // Zero and values below it both leave the entries as they were; a negative result still goes
    // back to the script unchanged.
    if (done.nChanged <= 0)
        zScriptGateCallChangedNothing();
    return done.nChanged;
}

zcNode* zScriptBuildTreeFromFieldList(zcNode* node, const std::vector<zcField>& path, int count, bool announce,
                                      bool markModified, bool addLast, int position)
{
    // The count may be smaller than the path but not larger: with 3 fields, 0 to 3 pass and 4
    // would reach beyond the vector.
    if (count < 0 || static_cast<size_t>(count) > path.size())
        Refuse("count " + std::to_string(count) + " lies outside the path of " + std::to_string(path.size()) +
               " field(s)");
    if (!node)
        Refuse("no node given");
    return zBuildTreeFromFieldList(node, path, count, announce, markModified, addLast, position);
}

// ---- element and attribute types made when missing, child relations by names -------------------

int zScriptCreateElementType(zcDocument* doc, const wchar_t* name, bool notify)
{
    zcDTD* dtd = doc ? doc->GetDTD() : nullptr;
    const std::wstring text = name ? name : L"";
    // Returns the ID of an existing type, so the script gets a usable ID whether the type was
    // there or is made now.
    if (zcElement* existing = dtd ? dtd->FindElementByName(text.c_str()) : nullptr) {
        zScriptGateCallChangedNothing();
        return static_cast<int>(existing->GetID());
    }
    // A name that is not an XML name gives -1 here, where zScriptAddElement refuses it with an
    // exception.
    if (!dtd || !zIsXMLName(text)) {
        zScriptGateCallChangedNothing();
        return -1;
    }
    zcElement* elem = zAddElement(doc, text.c_str(), notify);
    return elem ? static_cast<int>(elem->GetID()) : -1;
}

namespace {

/// An attribute type made for `elem` of the document and added at `index` (-1 or past the end:
/// last) as the structure editor adds one; checks and refusals as zScriptCreateAttribute says.
zcAttribute* NewAttribute(zcDocument* doc, zcElement* elem, const wchar_t* name, int dataType, int defType,
                          const wchar_t* defValue, unsigned flags, unsigned id, int index)
{
    if (dataType < ATTR_CDATA || dataType >= ATTR_MAX || defType < ATTRDEF_VALUE || defType >= ATTRDEF_MAX)
        Refuse("a data type or default type that is none of the ATTR_ and ATTRDEF_ constants");
    if (dataType == ATTR_LIST || dataType == ATTR_LISTN || dataType == ATTR_LISTNS)
        Refuse("a list attribute needs its list: make it with zAddAttribute and zChangeAttributeType");
    CheckAttributeName(elem, nullptr, name);
    // 0 means that the script gave no ID; only a given one can clash.
    if (id != 0 && elem->FindAttributeByID(id))
        Refuse("the attribute ID " + std::to_string(id) + " is in use; nothing was changed");
    // Belongs to this function until zAddAttributeType accepts it. All refusals that need no
    // object stand before this line, so they have nothing to free.
    auto* attr = new zcAttribute(elem);
    attr->SetName(name);
    attr->SetType(static_cast<zeType>(dataType));
    attr->SetDefaultType(static_cast<zeDefaultType>(defType));
    if (defValue && *defValue)
        attr->SetDefault(defValue);
    attr->SetFlags(flags);
    if (id != 0)
        attr->SetID(id);
    zScriptGateReleaseCallLock();
    const std::vector<zcEntry*> entries = zEntriesOfNodes(zElementOccurrences(doc, elem->GetID()));
    // The last argument is true when the script gave no ID of its own.
    if (!zAddAttributeType(doc, elem, attr, index, id == 0)) {
        // The refusal on the next line throws, so the attribute type has to be freed before it.
        delete attr;
        RefuseCheckOut(zCheckOutEntries(entries));
    }
    // Moves the counter past a given ID, so that it is not given out again: 50 with the counter at
    // 42 makes it 51, while 30 leaves it at 42.
    if (id >= doc->GetDTD()->GetNextTypeID())
        doc->GetDTD()->SetNextTypeID(id + 1);
    return attr;
}

void CheckDocAndElement(zcDocument* doc, const zcElement* elem)
{
    if (!doc || !doc->GetDTD())
        Refuse("no document given");
    if (!elem)
        Refuse("no element type given");
    if (!Holds(doc->GetDTD(), elem))
        Refuse("the element type is not in the document's structure");
}

}  // namespace

zcAttribute* zScriptCreateAttribute(zcDocument* doc, zcElement* elem, const wchar_t* name, int defType, int dataType,
                                    bool readOnly, unsigned id)
{
    CheckDocAndElement(doc, elem);
    // An attribute type of that name is returned as it is; the requested types, flag and ID are
    // not compared with it.
    if (zcAttribute* existing = elem->FindAttributeByName(name ? name : L"")) {
        zScriptGateCallChangedNothing();
        return existing;
    }
    return NewAttribute(doc, elem, name, dataType, defType, L"", readOnly ? ATTRFLAG_READONLY : 0u, id, -1);
}

zcAttribute* zScriptInsertElementAttribute(zcDocument* doc, int index, zcElement* elem, const wchar_t* name,
                                           int dataType, int defType, const wchar_t* defValue, int id, int flags)
{
    CheckDocAndElement(doc, elem);
    // A name in use gives null here, where zScriptCreateAttribute returns the existing attribute
    // type.
    if (elem->FindAttributeByName(name ? name : L"")) {
        zScriptGateCallChangedNothing();
        return nullptr;
    }
    // Both are cast to unsigned below, where -1 would turn into the largest value and pass as an
    // ID or as a full set of flags.
    if (id < 0 || flags < 0)
        Refuse("an ID or flag word below 0");
    return NewAttribute(doc, elem, name, dataType, defType, defValue, static_cast<unsigned>(flags),
                        static_cast<unsigned>(id), index);
}

int zScriptCreateAttribute2(zcDocument* doc, const wchar_t* elem, const wchar_t* attr)
{
    zcElement* e = doc && doc->GetDTD() ? doc->GetDTD()->FindElementByName(elem ? elem : L"") : nullptr;
    const std::wstring name = attr ? attr : L"";
    // Looked up before the name is checked, so an existing attribute type is found first and its
    // ID returned.
    if (zcAttribute* existing = e ? e->FindAttributeByName(name.c_str()) : nullptr) {
        zScriptGateCallChangedNothing();
        return static_cast<int>(existing->GetID());
    }
    if (!e || !zIsXMLName(name)) {
        zScriptGateCallChangedNothing();
        return -1;
    }
    zScriptGateReleaseCallLock();
    const zcAttribute* made = zAddAttribute(doc, e, name.c_str(), ATTR_CDATA, ATTRDEF_IMPLIED, L"");
    // No attribute type came back, so the check-out is tried once more to name the entry that
    // stood in the way.
    if (!made)
        RefuseCheckOut(zCheckOutEntries(zEntriesOfNodes(zElementOccurrences(doc, e->GetID()))));
    return static_cast<int>(made->GetID());
}

zcRefType* zScriptCreateCrossRefType(zcDocument* doc, std::wstring& name)
{
    zcDTD* dtd = doc ? doc->GetDTD() : nullptr;
    if (zcRefType* existing = dtd ? dtd->GetCrossRefTypeByName(name.c_str()) : nullptr) {
        zScriptGateCallChangedNothing();
        return existing;
    }
    if (!dtd || name.empty()) {
        zScriptGateCallChangedNothing();
        return nullptr;
    }
    const int id = Ops().addRefType(doc, name, nullptr);
    // The operation answers with the new type's ID, below 0 on failure, so the object is fetched
    // by that ID.
    return id < 0 ? nullptr : dtd->GetCrossRefTypeByID(static_cast<unsigned>(id));
}

namespace {

// Adds without looking for an existing relation, so the callers test for one first. The row it
// returns is where SetConstraint finds the new relation.
int AddRelation(zcDocument* doc, zcElement* parent, zcElement* child)
{
    const int row = Ops().addChildRelation(doc, parent, child, nullptr);
    if (row < 0)
        RefuseMidway("\"" + Utf8(parent->GetName()) + "\" may not hold \"" + Utf8(child->GetName()) + "\"");
    return row;
}

void SetConstraint(zcDocument* doc, zcElement* parent, int row, zeChildRelationConstraint c)
{
    // A relation that has the constraint already is not touched, so no operation runs for it.
    if (parent->GetChild(static_cast<unsigned>(row)).eConstraint == c)
        return;
    bool nowRequired = false;
    Ops().setChildConstraint(doc, parent, row, c, nowRequired);
    // Success is judged by reading the relation again and not by what the operation returned.
    if (parent->GetChild(static_cast<unsigned>(row)).eConstraint != c)
        RefuseMidway("the constraint of \"" + Utf8(parent->GetName()) + "\" on \"" +
                     Utf8(parent->GetChildElement(static_cast<unsigned>(row))->GetName()) + "\" could not be set");
}

// The marks are those of a DTD content model, with "1" or nothing for exactly one. An unknown mark
// such as "++" gives false and leaves `c` as it was.
bool ConstraintOf(const wchar_t* mark, zeChildRelationConstraint& c)
{
    const std::wstring m = mark ? mark : L"";
    if (m.empty() || m == L"1")
        c = CHILD_ONE;
    else if (m == L"?")
        c = CHILD_ZEROORONE;
    else if (m == L"*")
        c = CHILD_ZEROORMORE;
    else if (m == L"+")
        c = CHILD_ONEORMORE;
    else
        return false;
    return true;
}

}  // namespace

zcElement* zScriptEnsureElementExists(zcDocument* doc, const wchar_t* name, zcElement* parent, bool notify,
                                      int constraint)
{
    zcDTD* dtd = doc ? doc->GetDTD() : nullptr;
    if (!dtd) {
        zScriptGateCallChangedNothing();
        return nullptr;
    }
    if (parent && !Holds(dtd, parent))
        Refuse("the parent element type is not in the document's structure");
    if (constraint < CHILD_ONE || constraint > CHILD_ZEROORONE)
        Refuse("a constraint that is none of the CHILD_ constants");
    zcElement* elem = dtd->FindElementByName(name ? name : L"");
    // Nothing is left to do if the type exists and no parent was given or the parent holds it
    // already. The constraint of such a relation is not compared with the one asked for.
    if (elem && (!parent || parent->GetChildIndexByID(elem->GetID()) >= 0)) {
        zScriptGateCallChangedNothing();
        return elem;
    }
    if (!elem)
        CheckElementName(dtd, nullptr, name);
    // The table is needed for the relation only, so without a parent a type can be made in a
    // program that has no structure editor.
    if (parent)
        Ops();
    zScriptGateReleaseCallLock();
    if (!elem && !(elem = zAddElement(doc, name, notify)))
        Refuse("the element type could not be added");
    // The relation is added first, as its row is an argument of the outer call; the constraint is
    // then set on that row.
    if (parent)
        SetConstraint(doc, parent, AddRelation(doc, parent, elem), static_cast<zeChildRelationConstraint>(constraint));
    return elem;
}

void zScriptEnsureElementAllowsPCDATA(zcDocument* doc, zcElement* elem)
{
    // A type that allows text already counts as done, so the call can be repeated without being
    // recorded as a change.
    if (!doc || !doc->GetDTD() || !elem || elem->AllowsPCDATA()) {
        zScriptGateCallChangedNothing();
        return;
    }
    if (!Holds(doc->GetDTD(), elem))
        Refuse("the element type is not in the document's structure");
    const zsStructureEditorOps& ops = Ops();
    zScriptGateReleaseCallLock();
    if (!ops.setElementAllowsText(doc, elem, true, nullptr))
        Refuse("the element type may not hold text; nothing was changed");
}

zcAttrList* zScriptEnsureListExists(zcDTD* dtd, const wchar_t* name)
{
    const std::wstring text = name ? name : L"";
    // Empty text is not looked up, so it cannot match a list without a name.
    if (zcAttrList* existing = dtd && !text.empty() ? dtd->FindListByName(text.c_str()) : nullptr) {
        zScriptGateCallChangedNothing();
        return existing;
    }
    if (!dtd || text.empty()) {
        zScriptGateCallChangedNothing();
        return nullptr;
    }
    if (zcDocument* doc = OpenDocOf(dtd)) {
        const zsStructureEditorOps& ops = Ops();
        zScriptGateReleaseCallLock();
        if (zcAttrList* list = ops.addList(doc, text))
            return list;
        Refuse("the list could not be added");
    }
    // Outside the open document the list is made here. It takes its ID from the structure's own
    // counter before it is added, and belongs to the structure afterwards.
    auto* list = new zcAttrList(text.c_str());
    list->SetID(dtd->AssignListID());
    dtd->AddAttrList(list);
    return list;
}

int zScriptSetChildRelation(zcDocument* doc, const wchar_t* parent, const wchar_t* child, const wchar_t* constraint)
{
    zcDTD* dtd = doc ? doc->GetDTD() : nullptr;
    zcElement* p = dtd ? dtd->FindElementByName(parent ? parent : L"") : nullptr;
    zcElement* c = dtd ? dtd->FindElementByName(child ? child : L"") : nullptr;
    zeChildRelationConstraint wanted = CHILD_ONE;
    // Returns -1 for an unknown type or mark; further down, 0 means that the relation was as
    // wanted and 1 that it was added or changed.
    if (!p || !c || !ConstraintOf(constraint, wanted)) {
        zScriptGateCallChangedNothing();
        return -1;
    }
    int row = p->GetChildIndexByID(c->GetID());
    if (row >= 0 && p->GetChild(static_cast<unsigned>(row)).eConstraint == wanted) {
        zScriptGateCallChangedNothing();
        return 0;
    }
    // A read-only relation that already has the wanted constraint has returned 0 above, so only a
    // real change is refused.
    if (row >= 0 && (p->GetChildFlags(static_cast<unsigned>(row)) & CHILDFLAG_READONLY))
        Refuse("the relation of \"" + Utf8(parent) + "\" to \"" + Utf8(child) + "\" is read-only; nothing was changed");
    Ops();
    zScriptGateReleaseCallLock();
    if (row < 0)
        row = AddRelation(doc, p, c);
    // Runs for an added relation as well, because the editor gives it a constraint that may differ
    // from the wanted one.
    SetConstraint(doc, p, row, wanted);
    return 1;
}

// ---- restructuring nodes -----------------------------------------------------------------------

namespace {

bool IsText(const zcNode* n)
{
    return n->IsClass(NODE_TEXTNODE) || n->IsClass(NODE_CDATA);
}

/// Whether the element type permits the node's children (their types, and text).
std::string MayHoldChildrenOf(const zcElement* type, const zcNode* node)
{
    // Returns the reason for the first child not permitted, or an empty string if all are. The
    // text has no ending, as the callers add that nothing was changed. A child that has no element
    // type and is not text is passed over.
    for (const zcNode* kid : node->GetChildren()) {
        if (kid->GetElement() && type->GetChildIndexByID(kid->GetElement()->GetID()) < 0)
            return "\"" + Utf8(type->GetName()) + "\" may not hold \"" + Utf8(kid->GetElement()->GetName()) + "\"";
        if (IsText(kid) && !type->AllowsPCDATA())
            return "\"" + Utf8(type->GetName()) + "\" may not hold text";
    }
    return std::string();
}

/// Lets `type` hold the children of `node` (their types, and text), through the structure editor.
void LetHoldChildrenOf(zcDocument* doc, zcElement* type, const zcNode* node)
{
    // The counterpart of MayHoldChildrenOf for routes that may change the structure: what is
    // missing there as a relation or as permission for text is added here. A refusal can follow
    // earlier additions, so it is a midway one.
    for (const zcNode* kid : node->GetChildren()) {
        if (kid->GetElement())
            EnsureRelation(doc, type, kid->GetElement());
        else if (IsText(kid) && !type->AllowsPCDATA() && !Ops().setElementAllowsText(doc, type, true, nullptr))
            RefuseMidway("\"" + Utf8(type->GetName()) + "\" may not hold text");
    }
}

/// Refuses a node whose own values an unwrap would drop.
void CheckNoValues(const zcNode* node)
{
    const zcElement* type = node->GetElement();
    for (unsigned i = 0; type && i < type->GetNumAttributes(); ++i) {
        const zcAttribute* a = type->GetAttribute(i);
        // Attribute types whose default type zIsBookkeepingDefault picks out do not count, so a
        // node holding nothing but those can be unwrapped.
        if (!zIsBookkeepingDefault(a->GetDefaultType()) && zAttributeHasValue(node, a, true))
            Refuse("the entry \"" + Headword(zGetNodeEntry(const_cast<zcNode*>(node), true)) + "\" holds a value of \"" +
                   Utf8(a->GetName()) + "\" that unwrapping its node would drop; nothing was changed");
    }
}

void CheckNodeOf(zcDocument* doc, const zcNode* node)
{
    if (zGetNodeDoc(node) != doc)
        Refuse("the node is not in this document");
}

void CheckOutAll(const std::vector<zcNode*>& nodes)
{
    // Check-out goes by entry, so the nodes are first turned into the entries that hold them.
    const std::vector<zcEntry*> refused = zCheckOutEntries(zEntriesOfNodes(nodes));
    if (!refused.empty())
        RefuseCheckOut(refused);
}

}  // namespace

int zScriptReplaceElementInPlace(zcDocument* doc, const wchar_t* from, const wchar_t* to, zcNode* within)
{
    zcDTD* dtd = doc ? doc->GetDTD() : nullptr;
    zcElement* f = dtd ? dtd->FindElementByName(from ? from : L"") : nullptr;
    zcElement* t = dtd ? dtd->FindElementByName(to ? to : L"") : nullptr;
    // Replacing a type by itself gives 0, an unknown type -1. The target may still be null after
    // this and is then made further down.
    if (!f || f == t) {
        zScriptGateCallChangedNothing();
        return f ? 0 : -1;
    }
    if (!t)
        CheckElementName(dtd, nullptr, to);
    if (within)
        CheckNodeOf(doc, within);
    const std::vector<zcNode*> nodes = zRestructuredNodes(doc, from, within, true);
    // A new type has no attributes: a node holding a value could not be replaced by one.
    for (zcNode* n : nodes)
        if (const zcAttribute* lost = zReplaceNodeLoses(n, t))
            Refuse("the entry \"" + Headword(zGetNodeEntry(n, true)) + "\" holds a value of \"" + Utf8(lost->GetName()) +
                   "\" that \"" + Utf8(to) + "\" has no attribute for; nothing was changed");
    // Tested before the new type is made, so a call that finds no nodes adds no type to the
    // structure.
    if (nodes.empty()) {
        zScriptGateCallChangedNothing();
        return 0;
    }
    Ops();
    zScriptGateReleaseCallLock();
    // Precedes the new type and the relations, so a refused entry leaves both the structure and
    // the entries as they were.
    CheckOutAll(nodes);
    if (!t && !(t = zAddElement(doc, to, true)))
        RefuseMidway("the element type could not be added");
    for (zcNode* n : nodes) {
        // The parent's type has to permit the new type, and the new type has to permit what the
        // node holds. This is done node by node, since occurrences can have different parents and
        // children.
        EnsureRelation(doc, n->GetParent()->GetElement(), t);
        LetHoldChildrenOf(doc, t, n);
    }
    const zsRestructure done = zReplaceElementInPlace(doc, from, to, within);
    // The replacement looks for lost values again. By now the type and the relations have been
    // made, hence the midway refusal.
    if (done.pLoses)
        RefuseMidway("the entry \"" + Headword(done.pLoses) + "\" holds a value \"" + Utf8(to) +
                     "\" has no attribute for; the structure was changed, no entry was");
    return Finish(done);
}

void zScriptPullRugAllOfElementType(zcDocument* doc, zcNode* within, zcElement* elem)
{
    if (!doc || !doc->GetDTD() || !elem) {
        zScriptGateCallChangedNothing();
        return;
    }
    if (!Holds(doc->GetDTD(), elem))
        Refuse("the element type is not in the document's structure");
    if (within)
        CheckNodeOf(doc, within);
    const std::wstring name = elem->GetName();
    const std::vector<zcNode*> nodes = zRestructuredNodes(doc, name.c_str(), within, false);
    // All nodes are tested before the first is touched, so one value that would be dropped stops
    // the whole call.
    for (const zcNode* n : nodes)
        CheckNoValues(n);
    if (nodes.empty()) {
        zScriptGateCallChangedNothing();
        return;
    }
    Ops();
    zScriptGateReleaseCallLock();
    CheckOutAll(nodes);
    for (zcNode* n : nodes) {
        // A parent of the same type is unwrapped too: its own parent takes the children then.
        zcNode* up = n->GetParent();
        // The climb ends at an entry node or at `within`, even if that has the type too. For p
        // holding x holding x holding t, it is p that must permit t.
        while (up && up->GetElement() == elem && !zIsEntryNode(up) && up != within)
            up = up->GetParent();
        if (up && up->GetElement())
            LetHoldChildrenOf(doc, up->GetElement(), n);
    }
    Finish(zPullRugAllOfElementType(doc, within, name.c_str()));
}

void zScriptPullRug(zcDocument* doc, zcNode* node)
{
    if (!doc || !node) {
        zScriptGateCallChangedNothing();
        return;
    }
    CheckNodeOf(doc, node);
    // Also makes sure of a parent: the entry's own node and nodes outside an entry stop here,
    // before GetParent() is used below.
    if (zIsEntryNode(node) || zMayNotDelete(node) || !zGetNodeEntry(node, true))
        Refuse("only a node inside an entry can be unwrapped; nothing was changed");
    CheckNoValues(node);
    const zcElement* up = node->GetParent()->GetElement();
    // Unwrapping a single node does not extend the structure: a parent type that may not hold the
    // children leads to a refusal, where zScriptPullRugAllOfElementType would add the relations.
    if (const std::string why = up ? MayHoldChildrenOf(up, node) : std::string(); !why.empty())
        Refuse(why + "; nothing was changed");
    // The node that was taken out comes back without its children and has no owner any more, so it
    // is freed here.
    if (zcNode* gone = zPullRug(doc, node))
        doc->DeleteTreeFromMem(gone);
}

void zScriptPruneEmptyNodeBranches(zcDocument* doc, zcNode* node)
{
    if (!doc || !node) {
        zScriptGateCallChangedNothing();
        return;
    }
    CheckNodeOf(doc, node);
    if (!zGetNodeEntry(node, true))
        Refuse("only the branches of an entry are pruned; nothing was changed");
    // A node below the entry's own is pruned together with its branch. The entry's own node stays,
    // and the loop further down prunes its children one by one.
    if (!zIsEntryNode(node)) {
        zPruneEmptyNodeBranches(doc, node);
        return;
    }
    // Backwards, because pruning can remove child i and would shift the children behind it.
    for (int i = node->GetNumChildren() - 1; i >= 0; --i)
        zPruneEmptyNodeBranches(doc, node->GetChild(i));
}

zcNode* zScriptDoReplaceNode(zcDocument* doc, zcNode* node, zcElement* elem)
{
    if (!doc || !node || !elem) {
        zScriptGateCallChangedNothing();
        return nullptr;
    }
    CheckNodeOf(doc, node);
    if (!Holds(doc->GetDTD(), elem))
        Refuse("the element type is not in the document's structure");
    if (zIsEntryNode(node) || zMayNotDelete(node) || !zGetNodeEntry(node, true) || !node->GetElement())
        Refuse("only an element node inside an entry can be replaced; nothing was changed");
    // The structure is not changed for a single node, so three things must fit beforehand: the
    // parent's type permits the new type, the new type permits the node's children, and it has an
    // attribute for each value the node holds.
    const zcElement* up = node->GetParent()->GetElement();
    if (!up || up->GetChildIndexByID(elem->GetID()) < 0)
        Refuse("\"" + Utf8(up ? up->GetName() : L"") + "\" may not hold \"" + Utf8(elem->GetName()) +
               "\"; nothing was changed");
    if (const std::string why = MayHoldChildrenOf(elem, node); !why.empty())
        Refuse(why + "; nothing was changed");
    if (const zcAttribute* lost = zReplaceNodeLoses(node, elem))
        Refuse("\"" + Utf8(elem->GetName()) + "\" has no attribute for the value of \"" + Utf8(lost->GetName()) +
               "\"; nothing was changed");
    return zDoReplaceNode(doc, node, elem);
}

void zScriptCloneAttribute(zcNode* src, zcAttribute* srcAttr, zcNode* dst, zcAttribute* dstAttr, bool overwrite)
{
    if (!src || !srcAttr || !dst || !dstAttr)
        Refuse("no node or attribute given; nothing was changed");
    // 0 means that the target was left as it was, -1 that the copy is impossible; any other result
    // is a copy that was made.
    switch (zCloneAttribute(src, srcAttr, dst, dstAttr, overwrite)) {
    case 0:
        zScriptGateCallChangedNothing();
        return;
    case -1:
        Refuse("an attribute is not its node's, or \"" + Utf8(dstAttr->GetName()) + "\" cannot hold the value of \"" +
               Utf8(srcAttr->GetName()) + "\"; nothing was changed");
    default:
        return;
    }
}

// ---- the core's structure-building functions ----------------------------------------------------

namespace {

/// The open document when `doc` is it; refuses the open document's structure reached otherwise.
zcDocument* OpenDocGiven(zcDocument* doc, const zcDTD* dtd)
{
    // The open document itself is returned for the editor's way. A script that passes another
    // document or none together with the open structure is refused, because the direct way would
    // then change that structure behind the document's back.
    zcDocument* open = CurrentDoc();
    if (open && doc == open)
        return open;
    if (OpenDocOf(dtd))
        Refuse("the structure is the open document's: pass that document");
    return nullptr;
}

/// Element types of the document's structure (the open one's or a script's own).
void CheckElementsOf(zcDocument* doc, std::initializer_list<const zcElement*> elems)
{
    zcDTD* dtd = doc ? doc->GetDTD() : nullptr;
    for (const zcElement* e : elems) {
        if (!e)
            Refuse("no element type given");
        // Without a structure only the null test applies.
        if (dtd && !Holds(dtd, e))
            Refuse("the element type is not in the document's structure");
    }
}

bool IsListTypeValue(int dataType)
{
    return dataType == ATTR_LIST || dataType == ATTR_LISTN || dataType == ATTR_LISTNS;
}

/// What AddElementAttribute would refuse with null, tested before anything is made.
bool CoreRefusesAttribute(const zcDocument* doc, const zcElement* elem, const wchar_t* name, int dataType,
                          int defType, int id)
{
    // An ID has to be given here: 0 is refused, whereas zScriptInsertElementAttribute takes it to
    // mean that none was given.
    return !doc->GetDTD() || !name || !zIsXMLName(name) || id <= 0 || dataType < ATTR_CDATA || dataType >= ATTR_MAX ||
           defType < ATTRDEF_VALUE || defType >= ATTRDEF_MAX || elem->FindAttributeByName(name) ||
           elem->FindAttributeByID(static_cast<moID>(id));
}

/// An attribute type added to an element type of the open document as the structure editor adds
/// one (check-outs, styles, order items, node values); null where the core function would give null.
zcAttribute* AddToOpenDocument(zcDocument* doc, zcElement* elem, const wchar_t* name, int dataType, int defType,
                               const wchar_t* defValue, int id, int flags, zcAttrList* list)
{
    // Gives null without an exception, so the open document answers a script like any other
    // document does.
    if (CoreRefusesAttribute(doc, elem, name, dataType, defType, id)) {
        zScriptGateCallChangedNothing();
        return nullptr;
    }
    auto* attr = new zcAttribute(elem);
    attr->SetName(name);
    attr->SetType(static_cast<zeType>(dataType));
    attr->SetDefaultType(static_cast<zeDefaultType>(defType));
    attr->SetDefault(defValue ? defValue : L"");
    attr->SetID(static_cast<moID>(id));
    attr->SetFlags(static_cast<unsigned>(flags));
    // Set while the attribute type is still outside the element type, so that it is complete when
    // zAddAttributeType puts it in; null for types without a list.
    attr->SetList(list);
    zScriptGateReleaseCallLock();
    const std::vector<zcEntry*> entries = zEntriesOfNodes(zElementOccurrences(doc, elem->GetID()));
    if (!zAddAttributeType(doc, elem, attr, -1, false)) {
        delete attr;
        RefuseCheckOut(zCheckOutEntries(entries));
    }
    // Keeps later assigned IDs clear of the given one: ID 60 with the counter at 60 makes it 61.
    if (static_cast<moID>(id) >= doc->GetDTD()->GetNextTypeID())
        doc->GetDTD()->SetNextTypeID(static_cast<moID>(id) + 1);
    return attr;
}

}  // namespace

zcElement* zScriptBuildAddElement(zcDocument* doc, const wchar_t* name, int nodeClass, int id, int flags, bool bStyles,
                                  zcDTD* dtd)
{
    // A structure passed by the script goes before the document's own; without either it stays
    // null.
    zcDTD* target = dtd ? dtd : doc ? doc->GetDTD() : nullptr;
    zcDocument* open = OpenDocGiven(doc, target);
    if (open && target != open->GetDTD())
        Refuse("the structure is not the document's");
    // On the open document styles are made even if the script did not ask for them, since its
    // style sets have to cover each of its types.
    zcElement* elem = AddElement(doc, name, nodeClass, id, flags, bStyles || open, target);
    // Null means that no type was made. A type made in the open document's structure has the
    // change of structure announced here, because AddElement is not one of the editor's
    // operations.
    if (!elem)
        zScriptGateCallChangedNothing();
    else if (open)
        zDTDStructureHasChanged(open, false);
    return elem;
}

void zScriptBuildAddElementChild(zcDocument* doc, zcElement* parent, zcElement* child, int constraint, int flags)
{
    if (!doc || !doc->GetDTD())
        Refuse("no document given");
    zcDocument* open = OpenDocGiven(doc, doc->GetDTD());
    // Catches types of the open structure passed along with another document. Null types get
    // through here and are refused by the next check.
    if (!open && (OpenDocOfElement(parent) || OpenDocOfElement(child)))
        Refuse("the element type is not in the document's structure");
    CheckElementsOf(doc, {parent, child});
    if (constraint < CHILD_ONE || constraint > CHILD_ZEROORONE)
        Refuse("a constraint that is none of the CHILD_ constants");
    if (flags < 0)
        Refuse("a flag word below 0");
    // An existing relation is left as it is; its constraint and flags are not compared with the
    // ones given.
    if (parent->GetChildIndexByID(child->GetID()) >= 0) {
        zScriptGateCallChangedNothing();
        return;
    }
    if (!open) {
        AddElementChild(doc, parent, child, static_cast<zeChildRelationConstraint>(constraint), flags);
        return;
    }
    Ops();
    zScriptGateReleaseCallLock();
    const int row = AddRelation(open, parent, child);
    SetConstraint(open, parent, row, static_cast<zeChildRelationConstraint>(constraint));
    // Written only if they differ from what the editor gave the new relation. The call's lock was
    // released above, so the change takes a write lock, and it comes after the constraint because
    // a read-only flag would block that.
    if (flags != parent->GetChildFlags(static_cast<unsigned>(row))) {
        zcDocumentWriteLock lock(open);
        parent->SetChildFlags(static_cast<unsigned>(row), flags);
    }
}

zcAttribute* zScriptBuildAddElementAttribute(zcDocument* doc, zcElement* elem, const wchar_t* name, int dataType,
                                             int defType, const wchar_t* defValue, int id, int flags, bool bOrder,
                                             bool bVisible)
{
    if (!doc || !doc->GetDTD())
        Refuse("no document given");
    zcDocument* open = OpenDocGiven(doc, doc->GetDTD());
    if (!open && OpenDocOfElement(elem))
        Refuse("the element type is not in the document's structure");
    CheckElementsOf(doc, {elem});
    // The editor's way enters the attribute type in the output order itself, so bOrder and
    // bVisible have an effect only outside the open document.
    if (open)
        return AddToOpenDocument(open, elem, name, dataType, defType, defValue, id, flags, nullptr);
    zcAttribute* attr = AddElementAttribute(doc, elem, name, static_cast<zeType>(dataType),
                                            static_cast<zeDefaultType>(defType), defValue, id, flags, bOrder, bVisible);
    if (!attr)
        zScriptGateCallChangedNothing();
    return attr;
}

zcAttribute* zScriptBuildAddElementListAttribute(zcDocument* doc, zcElement* elem, const wchar_t* name,
                                                 const wchar_t* listName, int dataType, int defType,
                                                 const wchar_t* defValue, int id, int flags)
{
    if (!doc || !doc->GetDTD())
        Refuse("no document given");
    zcDocument* open = OpenDocGiven(doc, doc->GetDTD());
    if (!open && OpenDocOfElement(elem))
        Refuse("the element type is not in the document's structure");
    CheckElementsOf(doc, {elem});
    if (!IsListTypeValue(dataType))
        Refuse("a data type that is no list type (ATTR_LIST, ATTR_LISTN, ATTR_LISTNS)");
    // Looked up before anything is made, for both ways. The open document's way receives the list
    // itself, the core function below its name.
    zcAttrList* list = listName && *listName ? doc->GetDTD()->FindListByName(listName) : nullptr;
    if (!list)
        Refuse("the structure has no list named \"" + Utf8(listName) + "\"; nothing was changed");
    if (open)
        return AddToOpenDocument(open, elem, name, dataType, defType, defValue, id, flags, list);
    zcAttribute* attr = AddElementListAttribute(doc, elem, name, listName, static_cast<zeType>(dataType),
                                                static_cast<zeDefaultType>(defType), defValue, id, flags);
    if (!attr)
        zScriptGateCallChangedNothing();
    return attr;
}
