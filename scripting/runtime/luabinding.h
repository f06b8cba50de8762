#pragma once
// The binding run time: the names a program gives scripts in the core's Lua state, global
// functions and the methods of the frame object that the global `zGetFrame()` returns.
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
    int nFunctions = 0;     ///< global functions, `zGetFrame` not counted
    int nFrameMethods = 0;  ///< methods of the frame object
};

/// Installs the global `zGetFrame` and every name added so far into `L` (a state the core's
/// zLuaInit created). False, and nothing installed, for a null state.
bool zLuaBindingsOpen(lua_State* L, zsLuaBindingTotals* totals = nullptr);

/// A global function `name` calling `fn`. A null or empty name, or a null `fn`, is ignored.
void zAddLuaFunction(const char* name, lua_CFunction fn);

/// A method `name` of the frame object: scripts call `zGetFrame():name(...)`, and `fn` gets the
/// frame object as its first argument. While no frame exists a call raises the Lua error
/// "zGetFrame: there is no main window". A null or empty name, or a null `fn`, is ignored.
void zAddLuaFrameMethod(const char* name, lua_CFunction fn);

/// Where the bindings find the main frame: `provider` returns it, or null while there is none.
/// Without a provider there is never a frame. `zGetFrame()` returns nil while there is none.
void zSetLuaFrameProvider(void* (*provider)());

/// The main frame as the provider gives it, or null.
void* zGetLuaFrame();
