#pragma once
// A small package bound through the run time the way generated wrappers bind the real classes:
// a base and a derived class (virtual collector, the derived one castable), a const method, a
// three-variant overload, in-out strings, a member and a global variable, an indexed list, a
// class whose objects may belong to a parent (and then must not be deleted by scripts), and a
// function that throws.
#include "tests/scripting/runtime/toyclasses.h"

struct lua_State;

/// Registers the toy package in a state whose run time is open.
void zOpenToyPackage(lua_State* L);
