#pragma once
// The script package of the editor and the reader: every name these programs bind into the
// core's Lua state, and the one call that registers them.
struct lua_State;

/// Registers the package into the core's Lua state (g_pLua), once, at the start-up step that
/// follows the creation of the state and comes before anything can run a script. Logs
/// "zRegisterLuaBindings: " with the package's counts of classes, function registrations,
/// variables and constants and the numbers of the program's functions and frame methods; without
/// a state it logs an error and registers nothing.
void zRegisterLuaBindings();

/// Registers the package into `L`: the generated package (classes, variables, constants,
/// containers, in the package order), then the program's global functions and the frame object's
/// methods. Returns 1.
int tolua_Zedra_open(lua_State* L);
