#pragma once
// Secrets of property sets kept from scripts stored in documents: the values whose metatype is
// zMETATYPE_PASSWORD read as "" there (GetPropertyValue, GetProperty's copy, GetString,
// GetStringS and GetValue of "zcProperties"); user scripts read them as they are.
//
// Under the Lua state's lock, on the thread running the script.
struct lua_State;

/// Wraps the generated readers of "zcProperties" (after the generated package was opened; once).
void zLuaOpenPropertySecrets(lua_State* L);
