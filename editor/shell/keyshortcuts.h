#pragma once
// Keyboard shortcuts that the application's event filter runs: those whose text begins "$LUA$:"
// carry a Lua script. Ordinary text shortcuts are typed by the text controls themselves.
#include <optional>
#include <string>
#include <vector>

struct SKeyboardShortcut;

/// The script of the first shortcut in list order that matches the key and exactly the modifier
/// states and whose text begins "$LUA$:" (everything after the first ":", possibly empty); none
/// when no such shortcut matches.
std::optional<std::wstring> zFindLuaShortcut(const std::vector<SKeyboardShortcut>& shortcuts, int keyCode,
                                             bool ctrl, bool alt, bool shift);

/// Runs a Lua shortcut's script with "main" as the entry function, the given entry and node as
/// the scripts' current ones, and clears them again afterwards. An empty script runs nothing.
class zcEntry;
class zcNode;
void zRunLuaShortcut(const std::wstring& script, zcEntry* entry, zcNode* node);
