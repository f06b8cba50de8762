#pragma once
// The typing aids of the program's text fields as text operations, without windows: markup
// around a selection, the texts of keyboard shortcuts ("$TAG$:" tags, "$LUA$:" scripts, plain
// text), stepping through a list of values, and which keys count as editing.
#include "Shared/fonts/uiconfig.h"

#include <string>
#include <vector>

/// A field's text with its selection; nSelFrom == nSelTo is a plain caret. Positions count
/// characters.
struct zsTextEdit
{
    std::wstring sText;
    long nSelFrom = 0;
    long nSelTo = 0;
};

/// Markup key pressed in a field:
/// - no selection: `start` is written at the caret (the caret goes after it); `end` only when
///   `endToo` is set and it differs from `start` (with equal texts a second press closes the span);
/// - a selection of at least len(start) + len(end) characters that begins with `start` and ends
///   with `end`: the markup is removed and the caret goes after the bare inner text;
/// - any other selection: it becomes start + selection + end, caret after `end`.
zsTextEdit zApplyMarkup(const zsTextEdit& field, const std::wstring& start, const std::wstring& end,
                        bool endToo = false);

/// The first shortcut in list order with that key code and exactly those modifier states; null
/// when none matches.
const SKeyboardShortcut* zFindKeyboardShortcut(const std::vector<SKeyboardShortcut>& shortcuts, int keyCode,
                                               bool ctrl, bool alt, bool shift);

/// True when the shortcut text runs a script ("$LUA$:"): fields write nothing for it.
bool zIsLuaShortcutText(const std::wstring& text);

/// What a "$TAG$:T" shortcut writes without a selection, from the text left of the caret: the
/// opening tag "<T>" when no "<T" occurs there; the closing tag "</T>" when the last "</T>" lies
/// before the last "<T" (or is absent); otherwise a new opening tag.
std::wstring zTagShortcutText(const std::wstring& textLeftOfCaret, const std::wstring& tag);

/// A keyboard shortcut's text applied to a field (not for "$LUA$:" texts, which change nothing):
/// "$TAG$:T" with a selection encloses it in "<T>" and "</T>"; without one it writes
/// zTagShortcutText. Any other text is written at the caret; a selection is replaced by it when
/// `replaceSelection` is set, else it stays and the text goes in at the caret (the selection's
/// end). The caret ends after what was written.
zsTextEdit zApplyShortcutText(const zsTextEdit& field, const std::wstring& shortcutText, bool replaceSelection);

/// The Down key in a field with a value list: the index of the value to write, which is the entry
/// after the first one equal (case-sensitive) to `current`, or the first entry when none is equal;
/// -1 when `current` is the last entry or the list is empty (nothing changes).
int zNextListValue(const std::vector<std::wstring>& values, const std::wstring& current);

/// Whether a typed character changes a text field's content, so that the owner's request-modify
/// callback is asked first: not for keys that never type (zIsNonTypingKey), Escape, nor Ctrl+C
/// and Ctrl+A (character codes 3 and 1 with Ctrl alone).
bool zIsEditingCharKey(int keyCode, bool ctrl, bool alt, bool shift);
