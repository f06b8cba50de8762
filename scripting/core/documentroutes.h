#pragma once
// Document methods scripts know by name that this program's documents have nothing for.
struct lua_State;
class zcDocument;

/// Raises "not available in this version": the program's documents keep no entry templates, so
/// there is no templates block to rewrite.
[[noreturn]] void zScriptUpdateTemplatesBlock(lua_State* L, zcDocument* self);
