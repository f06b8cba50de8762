#pragma once
// The sort methods' configuration block as a Lua string: InitUsingCfgData(data, size) and
// SetCfgData(data, size) of "zcSortMethod", InitializeSort(data, size) of "zcSort" take a string
// (or nil with size 0) and a size not above its length; GetCfgData() returns the stored bytes as
// a string ("" when there are none). The changes go through the edit gate as settings changes of
// the method's document (the generated package binds the rest of the classes).
//
// Under the Lua state's lock, on the thread running the script.
struct lua_State;

/// Adds the methods to "zcSortMethod" and "zcSort" (after the generated package was opened).
void zLuaOpenSortMethods(lua_State* L);
