#pragma once
// The corpus program's script package: every name zdCorpus binds into the core's Lua state
// (the editor's package without the editor's own windows and commands, and the corpus program's
// frame, corpus document and controller), and the one call that registers them.
struct lua_State;

/// Registers the package into the core's Lua state (g_pLua), once, when start-up has created the
/// state after the options; installs the run sequence of the program's script runners (a failed
/// interactive run is shown in a message box with its line). Logs "zRegisterLuaBindings: " with
/// the package's counts; without a state it logs an error and registers nothing.
void zRegisterCorpusLuaBindings();

/// Registers the package into `L`. Returns 1.
int tolua_zdCorpus_open(lua_State* L);
