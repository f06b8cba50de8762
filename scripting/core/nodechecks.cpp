/*
 * Decides whether a script's call on a node or a reference type may run, by reading its arguments
 * from the Lua stack and testing them against the model, which it leaves unchanged. For a node,
 * zNodeCallAllowed asks the tree rules first, then the attribute rules, then those of the open
 * document, and last those of a references node. The first failure fills the reason and ends the
 * test. Later rules rely on what earlier ones have ruled out, so the order matters. The call's own
 * arguments are read from stack index 2 on, and an operation no rule names passes.
 */
#include "scripting/core/nodechecks.h"

#include <lua.hpp>

#include <cstring>
#include <initializer_list>

#include "Shared/editing/editgate.h"
#include "quendle/model/clone.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/node.h"
#include "quendle/model/references.h"
#include "quendle/text/utf.h"
#include "scripting/core/namesets.h"
#include "scripting/runtime/binding.h"

namespace {

bool Is(const char* a, const char* b)
{
    // Every gated call is tried against many names: most differ in their first letter.
    return a && b && a[0] == b[0] && std::strcmp(a, b) == 0;
}

bool IsOneOf(const char* name, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (Is(name, n))
            return true;
    return false;
}

// An object whose type name is in this set is cast to zcNode, so a name added here must belong to
// a class derived from it.
const zcNameSet kNodeTypes{"zcNode",     "zcElementNode", "zcText",    "zcCDATA",      "zcErrorNode",
                           "zcReferences", "zcEntry",     "zcSubentry", "zcDictionary", "zcLanguage"};

bool IsNodeType(const char* type)
{
    return kNodeTypes.Has(type);
}

// Sets the reason and yields false, so a check can refuse in a single return statement.
bool Fail(std::string& reason, const std::string& text)
{
    reason = text;
    return false;
}

std::string Utf8(const wchar_t* text)
{
    return zToUTF8(std::wstring(text ? text : L""));
}

/// The argument at `idx` as an object (null for nil or a number).
void* ObjectAt(const zsLuaEffectCall& call, int idx)
{
    // A missing argument gives null just as nil does, so the callers need only one null test.
    if (!call.L || lua_gettop(call.L) < idx)
        return nullptr;
    const int t = lua_type(call.L, idx);
    return t == LUA_TUSERDATA || t == LUA_TTABLE ? zLuaToObject(call.L, idx) : nullptr;
}

long long NumberAt(const zsLuaEffectCall& call, int idx)
{
    // A missing argument reads as 0 and is not refused here.
    return call.L && lua_gettop(call.L) >= idx ? zLuaToInt64(call.L, idx) : 0;
}

unsigned IdAt(const zsLuaEffectCall& call, int idx)
{
    // The callers that look an ID up take 0 as "no ID", which is also what a missing argument
    // gives.
    return call.L && lua_gettop(call.L) >= idx ? zLuaToUnsigned(call.L, idx) : 0;
}

// Valid positions run from 0 to count - 1. With three children, index 3 fails with "position 3 out
// of range 0..2"; with none, the text says so instead of printing a range that ends at -1.
bool InRange(long long index, long long count, std::string& reason, const char* what = "position")
{
    if (index >= 0 && index < count)
        return true;
    return Fail(reason, std::string(what) + " " + std::to_string(index) +
                            (count > 0 ? " out of range 0.." + std::to_string(count - 1) : " out of range (there is none)"));
}

/// The structure definition an element node's values follow (null: a node without element type).
const zcDTD* DTDOf(const zcNode* node)
{
    return node && node->GetElement() ? node->GetElement()->GetDTD() : nullptr;
}

/// The first element type of `subtree` that belongs to another structure definition than `dtd`.
bool OtherStructureIn(const zcNode* subtree, const zcDTD* dtd)
{
    // Without a definition to compare with, nothing counts as foreign and the whole subtree
    // passes.
    if (!dtd || !subtree)
        return false;
    // A node without an element type has no definition of its own; it is passed over, but its
    // children are still searched.
    if (const zcDTD* own = DTDOf(subtree); own && own != dtd)
        return true;
    for (zcNode* child : subtree->GetChildren())
        if (OtherStructureIn(child, dtd))
            return true;
    return false;
}

/// A node `parent` may take in as a child.
bool MayAttach(zcNode* parent, zcNode* child, std::string& reason)
{
    // Null has to be ruled out first, since the tests below call methods on the child.
    if (!child)
        return Fail(reason, "no node given");
    if (child == parent)
        return Fail(reason, "a node cannot be its own child");
    if (child->IsDocumentRoot())
        return Fail(reason, "the node is the root of a document");
    // Only a detached node may be attached, which keeps one node from being listed under two
    // parents.
    if (child->GetParent())
        return Fail(reason, "the node already has a parent; take it out first (RemoveNode)");
    // Attaching an ancestor below its own descendant would close a loop in the tree.
    if (parent->IsDescendantOf(child))
        return Fail(reason, "the node is an ancestor of this node");
    const zcDTD* dtd = DTDOf(parent);
    // A parent without an element type is judged by its document's definition. If that is missing
    // too, dtd stays null and a child of any structure is accepted.
    if (!dtd)
        if (zcDocument* doc = zGetNodeDoc(parent))
            dtd = doc->GetDTD();
    if (OtherStructureIn(child, dtd))
        return Fail(reason, "the node belongs to another structure definition; copy it with CloneTree");
    return true;
}

std::string ElementName(const zcNode* node)
{
    return node && node->GetElement() ? Utf8(node->GetElement()->GetName()) : std::string();
}

/// The attribute must be one of the node's element type.
bool IsOwnAttribute(const zcNode* node, const zcAttribute* attr, std::string& reason)
{
    if (!attr)
        return Fail(reason, "no attribute given");
    if (!node->GetElement())
        return Fail(reason, "the node has no element type");
    // Three things must agree: the owner is the node's element type, the index lies within the
    // node's attributes, and the descriptor at that index is this very object. The bounds are
    // tested before the index is used for the lookup.
    const int i = attr->GetAttributeIndex();
    if (attr->GetOwnerElement() != node->GetElement() || i < 0 || static_cast<unsigned>(i) >= node->GetNumAttributes() ||
        node->GetAttributeDescriptor(i) != attr)
        return Fail(reason, "the attribute \"" + Utf8(attr->GetName()) + "\" is not one of the element type \"" +
                                ElementName(node) + "\"");
    return true;
}

bool IsOwnAttributeID(const zcNode* node, moID id, std::string& reason)
{
    if (!node->GetElement())
        return Fail(reason, "the node has no element type");
    // A negative index means that the element type has no attribute with this ID.
    if (node->GetAttributeIndexByID(id) < 0)
        return Fail(reason, "the element type \"" + ElementName(node) + "\" has no attribute with ID " +
                                std::to_string(id));
    return true;
}

/// The user's right on the field, as the attribute panels ask (attrID 0: the text content).
bool MayEdit(zcNode* node, moID attrID, const wchar_t* name, std::string& reason)
{
    // The panels' test (the editor's zMayEditNodeField, which this library cannot reach): the
    // user's right on the element's attribute, and no fixed value.
    const zcAttribute* attr = attrID ? node->GetAttributeDescriptor(node->GetAttributeIndexByID(attrID)) : nullptr;
    // Text needs only the general right to edit entries. An attribute also needs a descriptor on
    // this node, a default type other than fixed, and the user's privilege for this element type
    // and attribute.
    const bool may = zUserCanEditEntries(zGetNodeDoc(node)) &&
                     (!attrID || (attr && attr->GetDefaultType() != ATTRDEF_FIXED &&
                                  zUserHasAttrPrivileges(node->GetElementTypeID(), attrID, 1)));
    if (may)
        return true;
    if (!attrID)
        return Fail(reason, "you may not edit this text; nothing was changed");
    return Fail(reason, "you may not edit the attribute \"" + Utf8(name) + "\"; nothing was changed");
}

// Each operation has its own branch, which gives the final verdict. An operation without a branch
// falls through to true, so a new tree edit has to be added here to be checked.
bool TreeEditAllowed(const zsLuaEffectCall& call, zcNode* self, std::string& reason)
{
    const char* name = call.pName;
    const long long count = self->GetNumChildren();
    if (IsOneOf(name, {"AddChildLast", "AddChildOrdered"}))
        return MayAttach(self, static_cast<zcNode*>(ObjectAt(call, 2)), reason);
    // The position just past the last child is valid here because inserting there appends. With
    // three children, 0 to 3 pass, while SetChildAt accepts 0 to 2.
    if (Is(name, "InsertChild"))
        return (NumberAt(call, 2) == count || InRange(NumberAt(call, 2), count, reason)) &&
               MayAttach(self, static_cast<zcNode*>(ObjectAt(call, 3)), reason);
    if (Is(name, "SetChildAt")) {
        if (!InRange(NumberAt(call, 2), count, reason))
            return false;
        // The child already at that position gets a message of its own; MayAttach would tell the
        // script to take it out first because it has a parent.
        zcNode* child = static_cast<zcNode*>(ObjectAt(call, 3));
        return child == self->GetChild(static_cast<int>(NumberAt(call, 2))) ? Fail(reason, "the node is already there")
                                                                              : MayAttach(self, child, reason);
    }
    if (Is(name, "ReplaceChild")) {
        // The old node must be a child of this one, while the new one must be free to attach, so
        // the two arguments are tested by different rules.
        zcNode* old = static_cast<zcNode*>(ObjectAt(call, 2));
        if (!old || old->GetParent() != self)
            return Fail(reason, "the node to replace is not a child of this node");
        return MayAttach(self, static_cast<zcNode*>(ObjectAt(call, 3)), reason);
    }
    // Both positions must name existing children; unlike InsertChild, there is no extra place at
    // the end.
    if (IsOneOf(name, {"MoveChild", "SwopChildren"}))
        return InRange(NumberAt(call, 2), count, reason) && InRange(NumberAt(call, 3), count, reason);
    if (Is(name, "RemoveChild")) {
        auto* child = static_cast<zcNode*>(ObjectAt(call, 2));
        return child && child->GetParent() == self ? true : Fail(reason, "the node is not a child of this node");
    }
    // The index is read as unsigned and widened to long long, so a value above the int range is
    // compared with the count as it stands.
    if (Is(name, "RemoveChildByIndex"))
        return InRange(static_cast<long long>(IdAt(call, 2)), count, reason);
    if (Is(name, "RemoveNode")) {
        if (self->IsDocumentRoot())
            return Fail(reason, "the node is the root of a document");
        return self->GetParent() ? true : Fail(reason, "the node has no parent");
    }
    // MayAttach does not fit here, because it refuses a node that still has a parent and a move
    // starts from such a node. The root, loop and structure tests are therefore made again, with
    // this node as the one that moves and the argument as its new parent.
    if (Is(name, "MoveNode")) {
        auto* parent = static_cast<zcNode*>(ObjectAt(call, 2));
        if (!parent)
            return Fail(reason, "no node given");
        if (self->IsDocumentRoot())
            return Fail(reason, "the node is the root of a document");
        if (parent == self->GetParent())
            return Fail(reason, "the node is already a child of that node");
        // Moving a node into itself or into its own subtree would cut that subtree off from the
        // rest and close a loop.
        if (parent == self || parent->IsDescendantOf(self))
            return Fail(reason, "the node would become its own descendant");
        const zcDTD* dtd = DTDOf(parent);
        return OtherStructureIn(self, dtd)
                   ? Fail(reason, "the node belongs to another structure definition; copy it with CloneTree")
                   : true;
    }
    if (Is(name, "SetElement")) {
        auto* elem = static_cast<zcElement*>(ObjectAt(call, 2));
        if (!elem)
            return Fail(reason, "no element type given");
        // The definition to match is the document's or, for a node in no document, that of its
        // parent's element type. A detached node with neither may take any element type.
        const zcDTD* dtd = nullptr;
        if (zcDocument* doc = zGetNodeDoc(self))
            dtd = doc->GetDTD();
        else if (self->GetParent())
            dtd = DTDOf(self->GetParent());
        if (dtd && elem->GetDTD() != dtd)
            return Fail(reason, "the element type belongs to another structure definition; copy the node with CloneTree");
        return true;
    }
    // The source is argument 2 and this node receives the copy. Refusing a null source here also
    // serves DocumentNodeCallAllowed, which reads the source's document later without testing it
    // again.
    if (IsOneOf(name, {"Clone", "CloneTree"})) {
        auto* src = static_cast<zcNode*>(ObjectAt(call, 2));
        if (!src)
            return Fail(reason, "no node given");
        // A source that contains this node would be read and added to in the same copy.
        if (src == self || self->IsDescendantOf(src))
            return Fail(reason, "the source contains this node; copy it into a node outside it");
        return true;
    }
    return true;
}

// The attribute calls naming the attribute by its descriptor, by its ID, and the value
// maintenance calls of the structure editor.
const zcNameSet kByDescriptor{"SetAttributeS",           "SetAttributeI",         "SetAttributeP",
                              "SetAttributeListID",      "AddAttributeListID",    "RemoveAttributeListID",
                              "ToggleAttributeListID",   "ToggleAttributeListItem", "SetAttributeDisplayByString",
                              "SetAttributeRawByString", "SetAttributeDeprecatedByString"};
// In these calls argument 2 is an attribute ID, in those of kByDescriptor an attribute object.
// zAttributeWrittenBy uses the same two sets, so a name placed in the wrong one would have its
// argument misread in both places.
const zcNameSet kByID{"SetAttributeSByID", "SetAttributeIByID", "SetAttributePByID", "ReorderAttributeListItems"};
const zcNameSet kValueMaintenance{"AttributeAdded",      "AttributeInserted",      "AttributeDeleted", "AttributesSwopped",
                                  "ChangeAttributeType", "CreateDefaultAttrValue", "ResetAttributeValue"};

// Asks two separate questions: whether the attribute belongs to the node's element type, which
// matters for a detached node as well, and whether the user may edit it, which is asked only for a
// node of the open document.
bool AttributeCallAllowed(const zsLuaEffectCall& call, zcNode* self, zcDocument* openDoc, std::string& reason)
{
    const char* name = call.pName;
    if (kByDescriptor.Has(name)) {
        auto* attr = static_cast<zcAttribute*>(ObjectAt(call, 2));
        if (!IsOwnAttribute(self, attr, reason))
            return false;
        // The descriptor can be used here because IsOwnAttribute has already refused null.
        return !openDoc || MayEdit(self, attr->GetID(), attr->GetName(), reason);
    }
    if (kByID.Has(name)) {
        const moID id = IdAt(call, 2);
        if (!IsOwnAttributeID(self, id, reason))
            return false;
        // The descriptor only supplies the name for a refusal's text; MayEdit finds the attribute
        // again by its ID.
        const zcAttribute* attr = self->GetAttributeDescriptor(self->GetAttributeIndexByID(id));
        return !openDoc || MayEdit(self, id, attr ? attr->GetName() : L"", reason);
    }
    if (kValueMaintenance.Has(name)) {
        if (openDoc)
            return Fail(reason, "the values of a node in an open document follow its element type; change the "
                                "element type in the structure editor, which brings every node of it into step");
        return true;
    }
    if (Is(name, "AllocAttributeS")) {
        // The attribute is named by its index, so the descriptor comes from the node itself and no
        // ownership test is needed, only the user's right.
        const zcAttribute* attr = self->GetAttributeDescriptor(static_cast<int>(NumberAt(call, 2)));
        return !openDoc || !attr || MayEdit(self, attr->GetID(), attr->GetName(), reason);
    }
    // ID 0 selects the rule for the text content, whose refusal does not use the name, so null can
    // be passed for it.
    if (IsOneOf(name, {"SetText", "SetTextWithLen"}) && openDoc)
        return MayEdit(self, 0, nullptr, reason);
    return true;
}

// Needs a non-null openDoc, and must run after TreeEditAllowed has accepted the same call.
bool DocumentNodeCallAllowed(const zsLuaEffectCall& call, zcNode* self, zcDocument* openDoc, std::string& reason)
{
    const char* name = call.pName;
    if (Is(name, "SetID")) {
        const moID id = IdAt(call, 2);
        // ID 0 is not looked up, so it does not count as taken. Giving a node the ID it already
        // has passes too, because the search then finds the node itself.
        zcNode* other = id ? openDoc->FindNodeByID(id) : nullptr;
        if (other && other != self)
            return Fail(reason, "the ID " + std::to_string(id) + " is in use in the document; nothing was changed");
        return true;
    }
    if (Is(name, "ParseXML")) {
        auto* doc = static_cast<zcDocument*>(ObjectAt(call, 3));
        // The document argument may be left out; if one is given, it must be the open document.
        return !doc || doc == openDoc ? true : Fail(reason, "the node is in another document than the one given");
    }
    if (IsOneOf(name, {"Clone", "CloneTree"})) {
        auto* src = static_cast<zcNode*>(ObjectAt(call, 2));
        auto* ctx = static_cast<zcCloneContext*>(ObjectAt(call, 3));
        if (!ctx)
            return Fail(reason, "no clone context given");
        // The context is filled in apart from the nodes, so both of its documents are compared
        // with where the nodes really are. For a source in no document, pSourceDoc has to match
        // that as well.
        if (ctx->pTargetDoc != openDoc)
            return Fail(reason, "the context's pTargetDoc must be the document of the node copied into");
        if (ctx->pSourceDoc != zGetNodeDoc(src))
            return Fail(reason, "the context's pSourceDoc must be the document of the source node");
    }
    return true;
}

/// A references node may not point to nothing: entries and senses must be in its document.
bool ReferenceCallAllowed(const zsLuaEffectCall& call, zcReferences* refs, std::string& reason)
{
    const char* name = call.pName;
    zcDocument* doc = zGetNodeDoc(refs);
    // Gives the node only if the ID names an entry; the ID of some other kind of node counts as
    // unknown.
    auto entryFor = [&](moID id) -> zcNode* {
        zcNode* n = doc ? doc->FindNodeByID(id) : nullptr;
        return n && zIsEntryNode(n) ? n : nullptr;
    };
    auto senseOk = [&](moID entryID, moID senseID) {
        zcNode* entry = entryFor(entryID);
        zcNode* sense = doc && senseID ? doc->FindNodeByID(senseID) : nullptr;
        // The entry's own ID is not accepted as a sense. A node further down in the entry passes
        // whatever its class.
        if (!sense || sense == entry || !sense->IsDescendantOf(entry))
            return Fail(reason, "no node with ID " + std::to_string(senseID) + " in the entry with ID " +
                                    std::to_string(entryID));
        return true;
    };
    if (Is(name, "AddRefEntry")) {
        // The call takes either an entry object or an ID. Lua converts numeric strings to numbers,
        // so a string is treated as an ID and not as an object.
        if (call.L && lua_type(call.L, 2) != LUA_TNUMBER && lua_type(call.L, 2) != LUA_TSTRING) {
            auto* entry = static_cast<zcNode*>(ObjectAt(call, 2));
            if (!entry)
                return Fail(reason, "no entry given");
            if (doc && zGetNodeDoc(entry) != doc)
                return Fail(reason, "the entry is not in the document of this reference");
            return true;
        }
        const moID id = IdAt(call, 2);
        // A references node in no document has nowhere to look the ID up, so the ID is accepted as
        // given.
        return !doc || entryFor(id) ? true : Fail(reason, "no entry with ID " + std::to_string(id));
    }
    if (Is(name, "AddRefSense")) {
        const moID id = IdAt(call, 2);
        if (!doc)
            return true;
        if (!entryFor(id))
            return Fail(reason, "no entry with ID " + std::to_string(id));
        // The entry is checked first, so an unknown entry is reported as such and not as a missing
        // sense.
        return senseOk(id, IdAt(call, 3));
    }
    if (Is(name, "RemoveRefEntryByIndex"))
        return InRange(static_cast<long long>(IdAt(call, 2)), refs->GetNumRefEntries(), reason);
    if (Is(name, "SetRefTypeByIndex"))
        return InRange(NumberAt(call, 2), refs->GetNumRefEntries(), reason);
    // Argument 2 is the ID of the entry and argument 3 a position among that entry's senses, so
    // the valid range differs from entry to entry.
    if (Is(name, "RemoveRefSenseByIndex"))
        return InRange(static_cast<long long>(IdAt(call, 3)), refs->GetNumRefSenses(IdAt(call, 2)), reason);
    if (Is(name, "SetRefSenseID")) {
        // The position to overwrite must exist before the new sense is looked at. The sense in
        // argument 4 must lie in the same entry, so a reference cannot pair one entry with a sense
        // of another.
        if (!InRange(NumberAt(call, 3), refs->GetNumRefSenses(IdAt(call, 2)), reason))
            return false;
        return !doc || senseOk(IdAt(call, 2), IdAt(call, 4));
    }
    return true;
}

}  // namespace

bool zNodeCallAllowed(const zsLuaEffectCall& call, zcDocument* openDoc, std::string& reason)
{
    // Reference types are not nodes, so they are settled here, before the cast to zcNode further
    // down.
    if (Is(call.pType, "zcRefType")) {
        if (!openDoc || !Is(call.pName, "SetID") || !call.pObject)
            return true;
        zcDTD* dtd = openDoc->GetDTD();
        const int id = static_cast<int>(NumberAt(call, 2));
        // Without a structure definition the loop does not run and the ID is accepted.
        for (int i = 0; dtd && i < dtd->GetNumCrossRefTypes(); ++i) {
            const zcRefType* other = dtd->GetCrossRefTypeByIndex(static_cast<unsigned>(i));
            // The object itself is left out of the comparison, so setting the ID it already has is
            // no conflict.
            if (other && other != call.pObject && other->GetID() == id)
                return Fail(reason, "the reference type ID " + std::to_string(id) + " is in use; nothing was changed");
        }
        return true;
    }
    // Other types are not judged here and pass. The cast below needs both the type test and the
    // null test.
    if (!IsNodeType(call.pType) || !call.pObject || !call.L)
        return true;
    auto* self = static_cast<zcNode*>(call.pObject);
    // These rules hold for detached nodes as well, so openDoc may be null in both calls; it only
    // switches on the tests of the user's rights and of value maintenance.
    if (!TreeEditAllowed(call, self, reason) || !AttributeCallAllowed(call, self, openDoc, reason))
        return false;
    if (openDoc && !DocumentNodeCallAllowed(call, self, openDoc, reason))
        return false;
    // The node's own class decides, not the type name of the call, so a references node reached
    // through a more general type is checked too.
    if (self->IsClass(NODE_REFERENCES))
        return ReferenceCallAllowed(call, static_cast<zcReferences*>(self), reason);
    return true;
}

moID zAttributeWrittenBy(const zsLuaEffectCall& call)
{
    if (!IsNodeType(call.pType) || !call.pObject)
        return 0;
    // This only reports what the call names and does not test whether the attribute belongs to the
    // node; zNodeCallAllowed does that.
    if (kByDescriptor.Has(call.pName)) {
        const auto* attr = static_cast<const zcAttribute*>(ObjectAt(call, 2));
        return attr ? attr->GetID() : 0;
    }
    return kByID.Has(call.pName) ? IdAt(call, 2) : 0;
}
