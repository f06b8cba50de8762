#pragma once
// The one lookup of interface texts by catalogue key for windows, menus and messages.
#include <string>

/// The text of `key` in the loaded catalogues (g_LocEngine): its translation, else the English
/// text, else the key itself. May be called from any thread.
std::wstring zTranslate(const char* key);
std::wstring zTranslate(const std::string& key);
/// The text of `key` with its first "%s" replaced by `argument`. A catalogue text is never used
/// as a format: a translation cannot hand a formatter conversions it has no arguments for.
std::wstring zTranslateWith(const char* key, const std::wstring& argument);
