#pragma once
// The rules of the options dialog's Shortcuts page, apart from its window: how a shortcut is named
// in the list, the blank shortcut Add makes, removing one and the row selected afterwards, and the
// question asked before a file's scripts are imported.
#include "Shared/options/appoptions.h"

#include <string>
#include <vector>

/// "Ctrl+", "Alt+" and "Shift+" as held, in that order, then the key's name (zShortcutKeyName),
/// "-" for no key: "Ctrl+Shift+L", "Alt+F4", "NUMPAD5", "<97>", "-".
std::wstring zShortcutDisplayName(const SKeyboardShortcut& shortcut);

/// Add: a shortcut without key, modifiers or text (COptions::AddShortcut, so a second Add only
/// clears the text of the unassigned one). The index of that shortcut.
size_t zAddBlankShortcut(COptions& options);

/// Removes the shortcut at `index` (later ones move up); false for an index outside the list.
bool zRemoveShortcut(COptions& options, size_t index);
/// The row selected after removing row `removed` from a list that now has `rowsLeft` rows: the
/// same place, or the new last row, or -1 when the list is empty.
long zRowAfterRemoval(size_t removed, size_t rowsLeft);

/// The other shortcut that holds the combination of shortcut `index` (same key and modifiers), or
/// -1: a key given to one shortcut must not stay hidden behind an earlier one.
long zShortcutHoldingSameKey(const COptions& options, size_t index);

/// The question before a shortcut file's scripts are imported, listing them one per line.
std::wstring zScriptShortcutQuestion(const std::vector<std::wstring>& scripts);
