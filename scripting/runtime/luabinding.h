#pragma once
// The binding run time: the hand-written global functions a program gives scripts in the core's
// Lua state (the generated package registers everything else; the main frame is its class
// CFrameWindow, reached with zFrameWindow()).
//
// A package (see scripting/README.md) adds its names and then opens the bindings in a state.
// Names may be added before or after the opening: before, they are kept and installed when it
// runs; after, they go at once into the core's state (g_pLua) when the bindings are open there.
// Adding a name twice replaces its function. All calls take the state's lock; none throws.
struct lua_State;
typedef int (*lua_CFunction)(lua_State* L);

/// What an opening installed.
struct zsLuaBindingTotals
{
    int nFunctions = 0;  ///< global functions
};

/// Installs every name added so far into `L` (a state the core's zLuaInit created). False, and
/// nothing installed, for a null state.
bool zLuaBindingsOpen(lua_State* L, zsLuaBindingTotals* totals = nullptr);

/// A global function `name` calling `fn`. A null or empty name, or a null `fn`, is ignored.
void zAddLuaFunction(const char* name, lua_CFunction fn);
