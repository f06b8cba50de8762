#pragma once
// The character helper's work without a window: code points typed as text, characters found by
// name, and the HTML page that explains every character of a text.
#include <functional>
#include <string>

class zcUnicodeDatabase;

/// The characters of code points separated by spaces: "x41" or "X41" is hexadecimal, anything
/// else decimal. A piece that does not convert whole, or gives 0 or a value beyond Unicode, is
/// skipped. "x41 66 0x43" gives "AB" (the last piece is not decimal).
std::wstring zCharacterCodesToText(const std::wstring& codes);

/// The characters whose names contain the words of `text` (upper-cased here), in the database's
/// order, at most `max` of them.
std::wstring zCharacterNameSearchText(const zcUnicodeDatabase& db, const std::wstring& text, size_t max = 1000);

/// The helper's page as UTF-8 (the programs' page head, the program's name as title): for a null
/// text only the page head and an empty paragraph; else the
/// text and its length in UTF-16 units, a table with one row per character (surrogate pairs as one
/// character, a lone surrogate as its own) giving the character, its code point in hexadecimal
/// and decimal, its UTF-8 bytes, its block and Unihan data, its name, an "info" link that opens a
/// public page on the character in the browser and a "copy" link; and, for a non-empty text, the
/// text as a C/C++ string literal of "\u" escapes of its UTF-16 units.
std::string zCharacterHelperPage(const zcUnicodeDatabase& db, const std::wstring* text, bool arialUnicodeInstalled);

/// Handles a link clicked on the page; true when the view must not follow it. `appLink` is offered
/// the link first (it opens browser links); a "zedra://zCopyUTF32CharToClipboard(<code>)" link
/// hands that character to `copy`; every other "zedra://" link is swallowed; other links give false.
bool zCharacterHelperLink(const std::wstring& link, const std::function<bool(const std::wstring&)>& appLink,
                          const std::function<void(const std::wstring&)>& copy);
