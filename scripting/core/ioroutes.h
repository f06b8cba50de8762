#pragma once
// What the bound methods of a storage driver ("zcIO") do where the raw core call would not be
// enough. The generated wrappers call these (declarations tagged `//@route`) inside the edit gate's
// span, with the call's state and the driver first; a refusal is thrown as std::runtime_error(text)
// and raised as "<name>: <text>". Not available to scripts stored in documents (the declarations
// say so).
//
// GUI thread, under the Lua state's lock.
#include "quendle/model/checkout.h"

struct lua_State;
class zcDictionary;
class zcIO;
class zcNode;

/// The dictionary of the document the driver serves; refused for a driver that serves none.
zcDictionary* zScriptIOGetDictionary(lua_State* L, const zcIO* self);
/// Installs `dict` as the dictionary of the document the driver serves (the document takes it
/// over). Refused for a driver that serves no document, for the program's open document (its
/// dictionary is on screen; giving it its own dictionary again changes nothing), for nil and a
/// dictionary of another document (the gate refuses a value Lua owns, made with new_local).
void zScriptIOSetDictionary(lua_State* L, zcIO* self, zcDictionary* dict);
/// Loads the entry's content through the driver: the result and whether the node was replaced.
/// On the program's open document the load runs as zRequestLoad does (refused in runs that may only
/// read, re-entry refused). Refused for nil and for a node of another document.
bool zScriptIOLoadEntry(lua_State* L, zcIO* self, zcNode* node, bool& invalidated, bool allowReplace);
/// The check-out calls take a record and a status no binding makes: refused for nil (and for a
/// node of another document than the driver's).
void zScriptIOGetCheckoutStatus(lua_State* L, zcIO* self, zcNode* node, zcCheckout* checkout);
bool zScriptIORequestCheckout(lua_State* L, zcIO* self, zcNode* node, zcCheckout* checkout, zeChangedStatus* status);
