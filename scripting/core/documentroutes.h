#pragma once
// Document and dictionary methods scripts know by name whose work lies outside the model: the
// media folder (the driver knows the file), the templates block (this program has none).
#include <string>

struct lua_State;
class zcDictionary;
class zcDocument;

/// Raises "not available in this version": the program's documents keep no entry templates, so
/// there is no templates block to rewrite.
[[noreturn]] void zScriptUpdateTemplatesBlock(lua_State* L, zcDocument* self);

/// The dictionary's media folder as the preview reads it (zDocumentSoundPath).
std::wstring zScriptDictionaryDocumentSoundPath(lua_State* L, const zcDictionary* self);

