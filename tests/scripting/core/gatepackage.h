#pragma once
// A few node and document operations bound the way the generated package binds them, each
// tagged with what it changes, so that the gate can be driven by real scripts: entries reached by
// index through the sections, attribute values by ID, taking children in and out, the change flags, the two steps of
// deleting a subtree, a script's own check-out, and an event suppression a script may leave on.
struct lua_State;

/// Registers the package in a state whose run time is open.
void zOpenGatePackage(lua_State* L);
