#pragma once
// The program's own names in the library's Lua state: global functions, and the methods of the
// frame object that the global `zGetFrame()` gives scripts.
//
// Names may be added before or after zRegisterLuaBindings: before, they are kept and installed
// when it runs; after, they are installed at once. Adding a name twice replaces its function.
// All calls take the state's lock; none throws.
struct lua_State;
typedef int (*lua_CFunction)(lua_State* L);

/// Installs every name added so far, and the global `zGetFrame`, into the Lua state (which
/// zLuaInit must have created). False when there is no state.
bool zRegisterLuaBindings();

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
