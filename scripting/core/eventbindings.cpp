/*
 * Binds an event's methods for scripts and decides which global names may serve as handlers. Each
 * method checks its arguments, fetches the event from the first one, then calls it; problems are
 * recorded in the failure object passed along. Handlers are registered by an owner object and a
 * function name, and are removed by owner alone.
 */
#include "scripting/core/eventbindings.h"

#include <lua.hpp>

#include "quendle/runtime/event.h"
#include "quendle/text/utf.h"
#include "scripting/runtime/binding.h"

namespace {

// Standard Lua functions that load code; as handlers they would be called with event data.
const char* const kLoaders[] = {"require", "dofile", "load", "loadfile", "loadstring"};

/// The argument at `idx` as any bound object (nil refused); null with the argument error.
void* AnyObject(lua_State* L, int idx, zsLuaFailure& f)
{
    void* object = lua_isuserdata(L, idx) || lua_istable(L, idx) ? zLuaToObject(L, idx) : nullptr;
    if (!object)
        zLuaCheckObject(L, idx, "object", f, zLUA_NIL_REFUSED);  // records the mismatch
    return object;
}

/// Side `idx` of a trigger against the event's payload type for it: nil or an object of that type;
/// a side without a type takes nil only.
bool CheckPayload(lua_State* L, int idx, const char* type, zsLuaFailure& f)
{
    // With a type "zcEntry", nil or such an object passes; with no type, even a valid object is
    // refused.
    if (type)
        return zLuaCheckObject(L, idx, type, f, zLUA_OPTIONAL);
    if (lua_isnoneornil(L, idx))
        return true;
    zLuaCheckObject(L, idx, "nil", f, zLUA_NIL_REFUSED);  // records the mismatch
    return false;
}

// The type check alone is not enough: the value may yield no object, in which case the failure is
// recorded and callers return at once.
zcEvent* Self(lua_State* L, zsLuaFailure& f, const char* name)
{
    auto* evt = static_cast<zcEvent*>(zLuaToObject(L, 1));
    if (!evt)
        zLuaFailSelf(L, f, name);
    return evt;
}

int AddLuaHandler(lua_State* L, zsLuaFailure& f)
{
    if (!zLuaCheckObject(L, 1, "zcEvent", f, zLUA_SELF))
        return zLuaFailArgument(f, "AddLuaHandler");
    void* owner = AnyObject(L, 2, f);
    // The string check can let nil through, so nil is tested separately. In that case no failure
    // is recorded yet, and the object check below is used to record one.
    if (!owner || !zLuaCheckString(L, 3, f) || lua_isnil(L, 3) || !zLuaCheckNoMore(L, 4, f)) {
        if (!f.Failed())
            zLuaCheckObject(L, 3, "string", f, zLUA_NIL_REFUSED);
        return zLuaFailArgument(f, "AddLuaHandler");
    }
    zcEvent* evt = Self(L, f, "AddLuaHandler");
    if (!evt)
        return 0;
    const std::string name = zLuaToNarrow(L, 3);
    // The name is tested before the event is touched, so a refusal leaves its handlers unchanged.
    std::string reason;
    if (!zIsScriptHandlerName(L, name, reason))
        return zLuaFailText(f, "AddLuaHandler: " + reason + "; no handler was added");
    zLuaPushWide(L, evt->AddLuaHandler(owner, zFromUTF8(name)));
    return 1;
}

int RemoveLuaHandler(lua_State* L, zsLuaFailure& f)
{
    if (!zLuaCheckObject(L, 1, "zcEvent", f, zLUA_SELF))
        return zLuaFailArgument(f, "RemoveLuaHandler");
    void* owner = AnyObject(L, 2, f);
    if (!owner || !zLuaCheckNoMore(L, 3, f))
        return zLuaFailArgument(f, "RemoveLuaHandler");
    zcEvent* evt = Self(L, f, "RemoveLuaHandler");
    if (!evt)
        return 0;
    evt->RemoveLuaHandler(owner);
    return 0;
}

int Trigger(lua_State* L, zsLuaFailure& f)
{
    if (!zLuaCheckObject(L, 1, "zcEvent", f, zLUA_SELF))
        return zLuaFailArgument(f, "Trigger");
    // The event is fetched before the other arguments are checked, because it names the payload
    // types they must match.
    zcEvent* evt = Self(L, f, "Trigger");
    if (!evt)
        return 0;
    if (!CheckPayload(L, 2, evt->GetPayloadTypeA(), f) || !CheckPayload(L, 3, evt->GetPayloadTypeB(), f) ||
        !zLuaCheckNoMore(L, 4, f))
        return zLuaFailArgument(f, "Trigger");
    // Nil or a missing argument becomes a null payload, so a trigger without data is valid.
    void* a = lua_isnoneornil(L, 2) ? nullptr : zLuaToObject(L, 2);
    void* b = lua_isnoneornil(L, 3) ? nullptr : zLuaToObject(L, 3);
    evt->Trigger(a, b);
    return 0;
}

/// The data of the last delivered trigger, as an address only.
int GetData(lua_State* L, zsLuaFailure& f)
{
    // Asks for a const event, as reading changes nothing; the other methods ask for a non-const
    // one.
    if (!zLuaCheckObject(L, 1, "const zcEvent", f, zLUA_SELF) || !zLuaCheckNoMore(L, 2, f))
        return zLuaFailArgument(f, "GetData");
    const zcEvent* evt = Self(L, f, "GetData");
    if (!evt)
        return 0;
    zLuaPushAddress(L, evt->GetData());
    return 1;
}

}  // namespace

bool zIsScriptHandlerName(lua_State* L, const std::string& name, std::string& reason)
{
    // Compared by name before any lookup, so a script's own global called "load" is refused too.
    for (const char* loader : kLoaders) {
        if (name == loader) {
            reason = "\"" + name + "\" loads code and cannot handle events";
            return false;
        }
    }
    const int top = lua_gettop(L);
    // The lookup happens at registration time and sees only globals: "a.b" is taken as one key,
    // not as a path into a table.
    lua_pushglobaltable(L);
    lua_getfield(L, -1, name.c_str());
    const bool function = lua_isfunction(L, -1);
    const bool native = lua_iscfunction(L, -1);
    // Restores the stack whatever was found, so the caller's argument positions stay valid.
    lua_settop(L, top);
    if (!function) {
        reason = "\"" + name + "\" names no function a script defined";
        return false;
    }
    // A C function also counts as a function above, so this second test is what keeps names such
    // as "print" out.
    if (native) {
        reason = "\"" + name + "\" is a function of the program or of a library, not one a script defined";
        return false;
    }
    return true;
}

int zLuaEventAddLuaHandler(lua_State* L, zsLuaFailure& f)
{
    return AddLuaHandler(L, f);
}

int zLuaEventTrigger(lua_State* L, zsLuaFailure& f)
{
    return Trigger(L, f);
}

void zLuaOpenEventMethods(lua_State* L)
{
    // Only adding a handler carries the flag that bars scripts stored in documents; the other
    // three methods are registered without it.
    zLuaAddFunction(L, "zcEvent", "AddLuaHandler", zLuaEntry<AddLuaHandler>, zLUA_NOT_IN_DOCUMENT_SCRIPTS);
    zLuaAddFunction(L, "zcEvent", "RemoveLuaHandler", zLuaEntry<RemoveLuaHandler>);
    zLuaAddFunction(L, "zcEvent", "Trigger", zLuaEntry<Trigger>);
    zLuaAddFunction(L, "zcEvent", "GetData", zLuaEntry<GetData>);
}
