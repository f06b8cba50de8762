/*
 * Gives Lua scripts a small set of functions and methods on the open document, by which the effect
 * gate can be exercised. A method that changes the model checks its arguments on the Lua stack,
 * fetches its object, describes the change with Call and opens a zcLuaEffectScope; the change is
 * made only if the scope allows it. Plain reads open no scope. Failures travel back through the
 * zsLuaFailure each function is handed. zOpenGatePackage registers the classes first, then the
 * functions on them.
 */
#include "tests/scripting/core/gatepackage.h"

#include <lua.hpp>

#include "quendle/lua/luaglobals.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/coreevents.h"
#include "scripting/core/scriptgate.h"
#include "scripting/runtime/binding.h"

namespace {

// The names returned here must be among those zOpenGatePackage registers, since they decide which
// methods a script finds on the object. Any node that is neither an entry nor a section goes out
// as plain zcNode.
const char* TypeOf(zcNode* node)
{
    if (node->IsClass(NODE_ENTRY))
        return "zcEntry";
    if (node->IsClass(NODE_SECTION))
        return "zcLanguage";
    return "zcNode";
}

// A null node becomes nil, which also keeps TypeOf from being called on null.
void PushNode(lua_State* L, zcNode* node)
{
    if (node)
        zLuaPushObject(L, node, TypeOf(node));
    else
        lua_pushnil(L);
}

// `object` is what the change is made on and `target` the other node involved, such as a child
// being moved or freed. `valueIndex` is the Lua stack position of the new value; stack positions
// count from 1, so 0 means that none is given.
zsLuaEffectCall Call(lua_State* L, zeLuaEffect effect, const char* name, void* object, const char* type,
                     void* target = nullptr, int valueIndex = 0)
{
    zsLuaEffectCall call;
    call.eEffect = effect;
    call.pName = name;
    call.pObject = object;
    call.pType = type;
    call.pTarget = target;
    call.L = L;
    call.nValueIndex = valueIndex;
    return call;
}

// Without a document the loop never starts and the total is 0, so EntryCount can be called with
// nothing open.
int EntryTotal(zcDocument* doc)
{
    int total = 0;
    for (int s = 0; doc && s < doc->GetNumSections(); ++s)
        total += doc->GetSection(static_cast<unsigned>(s))->GetNumEntries();
    return total;
}

// Entry(i): entry i of the open document, counting through its sections in order.
int Entry(lua_State* L, zsLuaFailure& f)
{
    if (!zLuaCheckNumber(L, 1, f) || !zLuaCheckNoMore(L, 2, f))
        return zLuaFailArgument(f, "Entry");
    zcDocument* doc = zApp()->GetCurrentDoc();
    int i = zLuaToInt(L, 1);
    // With no document the total is 0 and no index fits, so the loop below relies on this check
    // for a document that is not null.
    if (!zLuaCheckIndex(f, i, EntryTotal(doc), "Entry"))
        return 0;
    // Needs no end condition, because the index was held to the total over all sections. With
    // sections of 5 and 4 entries, i = 6 is not below 5, becomes 1, and picks entry 1 of the
    // second section.
    for (int s = 0;; ++s) {
        zcLanguage* section = doc->GetSection(static_cast<unsigned>(s));
        if (i < section->GetNumEntries()) {
            PushNode(L, section->GetEntry(i));
            return 1;
        }
        i -= section->GetNumEntries();
    }
}

int EntryCount(lua_State* L, zsLuaFailure&)
{
    zLuaPushInteger(L, EntryTotal(zApp()->GetCurrentDoc()));
    return 1;
}

int CurrentNode(lua_State* L, zsLuaFailure&)
{
    PushNode(L, gCurrentNode);
    return 1;
}

int Document(lua_State* L, zsLuaFailure&)
{
    zLuaPushObject(L, zApp()->GetCurrentDoc(), "zcDocument");
    return 1;
}

// Scratch(): a node of the open document's structure that is in no tree.
int Scratch(lua_State* L, zsLuaFailure&)
{
    // The new node is given no parent here and no scope is opened for it. A script can hang it
    // into a tree with AddChildLast or pass it to DeleteTreeFromMem. Without a document the result
    // is nil.
    zcDocument* doc = zApp()->GetCurrentDoc();
    PushNode(L, doc ? doc->AllocateElementByID(ELEMID_ENTRY) : nullptr);
    return 1;
}

int SetAttr(lua_State* L, zsLuaFailure& f)
{
    // The object a method is called on is argument 1, so the attribute's id is at 2 and its value
    // at 3. The argument count is checked as well, before the object is fetched.
    if (!zLuaCheckObject(L, 1, "zcNode", f, zLUA_SELF) || !zLuaCheckNumber(L, 2, f) || !zLuaCheckString(L, 3, f) ||
        !zLuaCheckNoMore(L, 4, f))
        return zLuaFailArgument(f, "SetAttr");
    auto* self = static_cast<zcNode*>(zLuaToObject(L, 1));
    if (!self)
        return zLuaFailSelf(L, f, "SetAttr");
    // The scope lives until the function returns, so the change is made while it is open. TypeOf
    // tells the gate when the node is an entry or a section, although the method is registered for
    // zcNode.
    zcLuaEffectScope gate(f, Call(L, zLUA_EFFECT_ENTRY, "SetAttr", self, TypeOf(self)));
    if (gate.Allowed())
        self->SetAttributeSByID(static_cast<moID>(zLuaToInt(L, 2)), zLuaToWide(L, 3));
    return 0;
}

int GetAttr(lua_State* L, zsLuaFailure& f)
{
    if (!zLuaCheckObject(L, 1, "zcNode", f, zLUA_SELF) || !zLuaCheckNumber(L, 2, f) || !zLuaCheckNoMore(L, 3, f))
        return zLuaFailArgument(f, "GetAttr");
    auto* self = static_cast<zcNode*>(zLuaToObject(L, 1));
    if (!self)
        return zLuaFailSelf(L, f, "GetAttr");
    // Reading an attribute changes nothing, so the gate is not asked.
    zLuaPushWide(L, self->GetAttributeSByID(static_cast<moID>(zLuaToInt(L, 2))));
    return 1;
}

int GetParent(lua_State* L, zsLuaFailure& f)
{
    if (!zLuaCheckObject(L, 1, "zcNode", f, zLUA_SELF) || !zLuaCheckNoMore(L, 2, f))
        return zLuaFailArgument(f, "GetParent");
    auto* self = static_cast<zcNode*>(zLuaToObject(L, 1));
    if (!self)
        return zLuaFailSelf(L, f, "GetParent");
    // A node that has no parent gives nil, by way of PushNode.
    PushNode(L, self->GetParent());
    return 1;
}

// node:RemoveChild(child) and node:AddChildLast(child): which entries a section holds, or the
// content of the entry the node is in.
int MoveChild(lua_State* L, zsLuaFailure& f, const char* name, bool add)
{
    if (!zLuaCheckObject(L, 1, "zcNode", f, zLUA_SELF) || !zLuaCheckObject(L, 2, "zcNode", f, zLUA_NIL_REFUSED) ||
        !zLuaCheckNoMore(L, 3, f))
        return zLuaFailArgument(f, name);
    auto* self = static_cast<zcNode*>(zLuaToObject(L, 1));
    auto* child = static_cast<zcNode*>(zLuaToObject(L, 2));
    if (!self)
        return zLuaFailSelf(L, f, name);
    // Settled before the scope opens, so a mistaken child fails with its own message and the gate
    // is never asked about it. Adding has no such condition.
    if (!add && child->GetParent() != self)
        return zLuaFailText(f, std::string(name) + ": not a child of the node");
    // The gate is told of both nodes: `self`, whose children change, and `child`, which moves. The
    // effect is the same for adding and removing; only the name tells them apart.
    zcLuaEffectScope gate(f, Call(L, zLUA_EFFECT_SECTION_ENTRIES, name, self, TypeOf(self), child));
    if (!gate.Allowed())
        return 0;
    if (add)
        self->AddChildLast(child);
    else
        self->RemoveChild(child);
    return 0;
}

int RemoveChild(lua_State* L, zsLuaFailure& f)
{
    return MoveChild(L, f, "RemoveChild", false);
}

int AddChildLast(lua_State* L, zsLuaFailure& f)
{
    return MoveChild(L, f, "AddChildLast", true);
}

int SetChanged(lua_State* L, zsLuaFailure& f)
{
    if (!zLuaCheckObject(L, 1, "zcEntry", f, zLUA_SELF) || !zLuaCheckBoolean(L, 2, f) ||
        !zLuaCheckBoolean(L, 3, f) || !zLuaCheckNoMore(L, 4, f))
        return zLuaFailArgument(f, "SetChanged");
    auto* self = static_cast<zcEntry*>(zLuaToObject(L, 1));
    if (!self)
        return zLuaFailSelf(L, f, "SetChanged");
    // The 2 points the gate at the first boolean on the Lua stack, so it can see the value about
    // to be set and not just that there is a change.
    zcLuaEffectScope gate(f, Call(L, zLUA_EFFECT_ENTRY, "SetChanged", self, "zcEntry", nullptr, 2));
    if (gate.Allowed())
        self->SetChanged(zLuaToBoolean(L, 2), zLuaToBoolean(L, 3));
    return 0;
}

int ClearEditedFlags(lua_State* L, zsLuaFailure& f)
{
    if (!zLuaCheckObject(L, 1, "zcEntry", f, zLUA_SELF) || !zLuaCheckNoMore(L, 2, f))
        return zLuaFailArgument(f, "ClearEditedFlags");
    auto* self = static_cast<zcEntry*>(zLuaToObject(L, 1));
    if (!self)
        return zLuaFailSelf(L, f, "ClearEditedFlags");
    // The same kind of effect as SetChanged, but there is no value to show, so the value index
    // stays 0.
    zcLuaEffectScope gate(f, Call(L, zLUA_EFFECT_ENTRY, "ClearEditedFlags", self, "zcEntry"));
    if (gate.Allowed())
        self->ClearEditedFlags();
    return 0;
}

int ClearDirty(lua_State* L, zsLuaFailure& f)
{
    if (!zLuaCheckObject(L, 1, "zcDocument", f, zLUA_SELF) || !zLuaCheckNoMore(L, 2, f))
        return zLuaFailArgument(f, "ClearDirty");
    auto* self = static_cast<zcDocument*>(zLuaToObject(L, 1));
    if (!self)
        return zLuaFailSelf(L, f, "ClearDirty");
    // Acts on the document as a whole, so it is announced as a settings change and names no target
    // node.
    zcLuaEffectScope gate(f, Call(L, zLUA_EFFECT_SETTINGS, "ClearDirty", self, "zcDocument"));
    if (gate.Allowed())
        self->ClearDirty();
    return 0;
}

int DeleteTreeFromDoc(lua_State* L, zsLuaFailure& f)
{
    if (!zLuaCheckObject(L, 1, "zcDocument", f, zLUA_SELF) || !zLuaCheckObject(L, 2, "zcNode", f, zLUA_NIL_REFUSED) ||
        !zLuaCheckNoMore(L, 3, f))
        return zLuaFailArgument(f, "DeleteTreeFromDoc");
    auto* self = static_cast<zcDocument*>(zLuaToObject(L, 1));
    auto* node = static_cast<zcNode*>(zLuaToObject(L, 2));
    if (!self)
        return zLuaFailSelf(L, f, "DeleteTreeFromDoc");
    // The document is the object and the node the target, the reverse of what a script might
    // expect from the node being the thing that goes.
    zcLuaEffectScope gate(f, Call(L, zLUA_EFFECT_SECTION_ENTRIES, "DeleteTreeFromDoc", self, "zcDocument", node));
    if (gate.Allowed())
        self->DeleteTreeFromDoc(node);
    return 0;
}

int DeleteTreeFromMem(lua_State* L, zsLuaFailure& f)
{
    if (!zLuaCheckObject(L, 1, "zcDocument", f, zLUA_SELF) || !zLuaCheckObject(L, 2, "zcNode", f, zLUA_NIL_REFUSED) ||
        !zLuaCheckNoMore(L, 3, f))
        return zLuaFailArgument(f, "DeleteTreeFromMem");
    auto* self = static_cast<zcDocument*>(zLuaToObject(L, 1));
    auto* node = static_cast<zcNode*>(zLuaToObject(L, 2));
    if (!self)
        return zLuaFailSelf(L, f, "DeleteTreeFromMem");
    // Built like DeleteTreeFromDoc but announced as a freeing, which lets the gate judge the two
    // calls differently.
    zcLuaEffectScope gate(f, Call(L, zLUA_EFFECT_FREE, "DeleteTreeFromMem", self, "zcDocument", node));
    if (gate.Allowed())
        self->DeleteTreeFromMem(node);
    return 0;
}

int RequestModify(lua_State* L, zsLuaFailure& f)
{
    // The node is an ordinary argument here, not the object of a method call, so nil is refused as
    // an argument. The text names zRequestModify, the name scripts call it by.
    if (!zLuaCheckObject(L, 1, "zcNode", f, zLUA_NIL_REFUSED) || !zLuaCheckNoMore(L, 2, f))
        return zLuaFailArgument(f, "zRequestModify");
    // No scope is opened: the question goes straight to the gate's own function, and its answer is
    // handed to the script as a boolean.
    zLuaPushBoolean(L, zScriptGateRequestModify(static_cast<zcNode*>(zLuaToObject(L, 1)), true));
    return 1;
}

// Tagged(name, onApp): a call named `name` that changes the application's context (onApp) or
// nothing of a document, for the gate's rules by name; true when it was let run.
int Tagged(lua_State* L, zsLuaFailure& f)
{
    if (!zLuaCheckString(L, 1, f) || !zLuaCheckBoolean(L, 2, f) || !zLuaCheckNoMore(L, 3, f))
        return zLuaFailArgument(f, "Tagged");
    const std::string name = zLuaToNarrow(L, 1);
    bool allowed = false;
    {
        // The inner block closes the scope before anything is pushed for the script, so the
        // verdict is copied out first. `name` is declared outside the block because the call
        // description uses its characters while the scope is open.
        zcLuaEffectScope gate(f, Call(L, zLUA_EFFECT_DOCUMENT_LIFE, name.c_str(),
                                      zLuaToBoolean(L, 2) ? static_cast<void*>(zApp()) : nullptr, "zcAppContext"));
        allowed = gate.Allowed();
    }
    // A refused call returns no value rather than false, so a script sees either true or the
    // failure.
    if (!allowed)
        return 0;
    zLuaPushBoolean(L, true);
    return 1;
}

// RenameElement(id, name): a structure change of the open document's element type `id`.
int RenameElement(lua_State* L, zsLuaFailure& f)
{
    if (!zLuaCheckNumber(L, 1, f) || !zLuaCheckString(L, 2, f) || !zLuaCheckNoMore(L, 3, f))
        return zLuaFailArgument(f, "RenameElement");
    // A missing document, a document without a DTD and an unknown id all end in the same failure,
    // before the gate is asked. A negative id turns into a very large unsigned one: -1 becomes
    // 4294967295 with a 32-bit unsigned.
    zcDocument* doc = zApp()->GetCurrentDoc();
    zcElement* elem = doc && doc->GetDTD() ? doc->GetDTD()->GetElementByID(static_cast<unsigned>(zLuaToInt(L, 1)))
                                           : nullptr;
    if (!elem)
        return zLuaFailText(f, "RenameElement: no such element");
    zcLuaEffectScope gate(f, Call(L, zLUA_EFFECT_STRUCTURE, "RenameElement", elem, "zcElement"));
    if (gate.Allowed())
        elem->SetName(zLuaToWide(L, 2));
    return 0;
}

int SuppressNodeModified(lua_State*, zsLuaFailure&)
{
    // No function of this package undoes this, so a caller that needs the event back has to see to
    // it itself.
    Evt_NodeModified.Suppress();
    return 0;
}

// One string serves as both the Lua name and the type name, so the names used in TypeOf and in the
// argument checks are also the class names in Lua. A null base makes a root class.
void Class(lua_State* L, const char* type, const char* base)
{
    zsLuaClass c;
    c.pLuaName = type;
    c.pType = type;
    c.pBase = base;
    zLuaRegisterClass(L, c);
}

}  // namespace

void zOpenGatePackage(lua_State* L)
{
    // Each base is registered before the classes that name it. Entries and sections reach the
    // zcNode methods through zcElementNode, so SetAttr or RemoveChild need registering only once.
    Class(L, "zcNode", nullptr);
    Class(L, "zcElementNode", "zcNode");
    Class(L, "zcEntry", "zcElementNode");
    Class(L, "zcLanguage", "zcElementNode");
    Class(L, "zcDocument", nullptr);
    zLuaAddFunction(L, "zcNode", "SetAttr", zLuaEntry<SetAttr>);
    zLuaAddFunction(L, "zcNode", "GetAttr", zLuaEntry<GetAttr>);
    zLuaAddFunction(L, "zcNode", "GetParent", zLuaEntry<GetParent>);
    zLuaAddFunction(L, "zcNode", "RemoveChild", zLuaEntry<RemoveChild>);
    zLuaAddFunction(L, "zcNode", "AddChildLast", zLuaEntry<AddChildLast>);
    zLuaAddFunction(L, "zcEntry", "SetChanged", zLuaEntry<SetChanged>);
    zLuaAddFunction(L, "zcEntry", "ClearEditedFlags", zLuaEntry<ClearEditedFlags>);
    zLuaAddFunction(L, "zcDocument", "ClearDirty", zLuaEntry<ClearDirty>);
    zLuaAddFunction(L, "zcDocument", "DeleteTreeFromDoc", zLuaEntry<DeleteTreeFromDoc>);
    zLuaAddFunction(L, "zcDocument", "DeleteTreeFromMem", zLuaEntry<DeleteTreeFromMem>);
    // A null class name registers a free function, called without an object, so its own arguments
    // start at stack position 1.
    zLuaAddFunction(L, nullptr, "Entry", zLuaEntry<Entry>);
    zLuaAddFunction(L, nullptr, "EntryCount", zLuaEntry<EntryCount>);
    zLuaAddFunction(L, nullptr, "CurrentNode", zLuaEntry<CurrentNode>);
    zLuaAddFunction(L, nullptr, "Document", zLuaEntry<Document>);
    zLuaAddFunction(L, nullptr, "Scratch", zLuaEntry<Scratch>);
    zLuaAddFunction(L, nullptr, "zRequestModify", zLuaEntry<RequestModify>);
    zLuaAddFunction(L, nullptr, "SuppressNodeModified", zLuaEntry<SuppressNodeModified>);
    zLuaAddFunction(L, nullptr, "Tagged", zLuaEntry<Tagged>);
    zLuaAddFunction(L, nullptr, "RenameElement", zLuaEntry<RenameElement>);
}
