#pragma once
// The sort methods' configuration block as a Lua string: InitUsingCfgData(data, size) and
// SetCfgData(data, size) of "zcSortMethod", InitializeSort(data, size) of "zcSort" take a string
// (or nil with size 0) and a size not above its length; GetCfgData() returns the stored bytes as
// a string ("" when there are none). SaveCfgBlock() of "zcSort" returns the configuration the
// object writes as a string, ReadCfgBlock(text) reads one back; ReadCfgBlock and
// ConfigureSortMethod() (the plug-in's dialog) accepted on a method of the open document sort its
// sections again and store the configuration in the method, as the sort-method editor does. These
// three are not available to scripts stored in documents. The changes go through the edit gate as
// settings changes of the method's document. The declarations (decl/sorting.pkg, `//@wrapper`)
// register these wrappers with the rest of the classes.
//
// Under the Lua state's lock, on the thread running the script.
struct lua_State;
struct zsLuaFailure;

int zLuaSortMethodInitUsingCfgData(lua_State* L, zsLuaFailure& f);
int zLuaSortMethodSetCfgData(lua_State* L, zsLuaFailure& f);
int zLuaSortMethodGetCfgData(lua_State* L, zsLuaFailure& f);
int zLuaSortInitializeSort(lua_State* L, zsLuaFailure& f);
int zLuaSortConfigureSortMethod(lua_State* L, zsLuaFailure& f);
int zLuaSortSaveCfgBlock(lua_State* L, zsLuaFailure& f);
int zLuaSortReadCfgBlock(lua_State* L, zsLuaFailure& f);
