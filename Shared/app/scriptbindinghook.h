#pragma once
// The moment start-up hands the core's new Lua state to the program's script bindings. The
// bindings live in a layer above the editor, so the program's main sets the registrar here
// before the application starts; start-up only runs it.

using zScriptBindingRegistrar = void (*)();

/// Sets (or, with null, clears) the registrar.
void zSetScriptBindingRegistrar(zScriptBindingRegistrar registrar);

/// Runs the registrar, if one is set, right after start-up has created the core's Lua state and
/// before anything can run a script. Without one, scripts see only the core's globals.
void zRunScriptBindingRegistrar();
