#pragma once
// How a program opens its script package: the program's generated package first, then the
// hand-written functions every program gives its scripts (events, property secrets, sorting,
// the registry) and the run time's global functions. The programs differ only in the generated
// package, which they pass as its open function. Window-free.
struct lua_State;
struct zsLuaBindingTotals;
struct zsLuaPackageCounts;

/// The open function of a generated package (tools/bindgen).
using zLuaPackageOpener = int (*)(lua_State* L);

/// Opens `openPackage`'s package and the shared functions in `L`. False, and nothing opened, for
/// a null state or a null opener.
bool zOpenProgramPackage(lua_State* L, zLuaPackageOpener openPackage, zsLuaBindingTotals* totals = nullptr);

/// Opens the package in the core's Lua state (g_pLua) under its lock and logs
/// "zRegisterLuaBindings: " with the package's `counts` and the number of program functions;
/// without a state it logs an error and opens nothing.
void zRegisterProgramPackage(zLuaPackageOpener openPackage, const zsLuaPackageCounts& counts);
