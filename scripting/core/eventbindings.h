#pragma once
// The event methods whose owner and payload are objects of any bound type: AddLuaHandler,
// RemoveLuaHandler, Trigger and GetData on "zcEvent" (the generated package binds the rest).
//
// - AddLuaHandler(owner, name): `owner` is any bound object (nil refused); `name` names a global
//   Lua function a script defined. A C function, a name that is not a function, and the loading
//   functions (require, dofile, load, loadfile, loadstring) are refused, so a trigger can neither
//   load a file nor run a program. Not available to scripts stored in documents (their code must
//   not run after their script ended). Returns the name.
// - RemoveLuaHandler(owner): removes that owner's Lua handlers.
// - Trigger(a, b): each side must be nil or an object of the event's payload type for that side;
//   a side without a payload type takes nil only.
// - GetData(): the data (b) of the last delivered trigger as a light userdata, an address a script
//   can only hand on; nil before any.
//
// Under the Lua state's lock, on the thread running the script.
#include <string>

struct lua_State;
struct zsLuaFailure;

/// AddLuaHandler and Trigger as above, declared again on "zcEventReemit" (decl/events.pkg).
int zLuaEventAddLuaHandler(lua_State* L, zsLuaFailure& f);
int zLuaEventTrigger(lua_State* L, zsLuaFailure& f);

/// Adds the methods to the class table of "zcEvent" (after the generated package was opened).
void zLuaOpenEventMethods(lua_State* L);

/// True when `name` may be called as an event's Lua handler now: a global Lua function defined by
/// a script, not a C function nor a loading function. Otherwise false with the reason.
bool zIsScriptHandlerName(lua_State* L, const std::string& name, std::string& reason);
