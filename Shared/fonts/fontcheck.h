#pragma once
// The installed fonts, asked of the system's font configuration.
#include <string>
#include <vector>

/// The installed font family names, sorted without regard to case and without duplicates; filled
/// by moFontInit, emptied by moFontDone.
extern std::vector<std::wstring> g_FontFaces;

/// Loads the font configuration and fills g_FontFaces. True when the configuration loaded.
bool moFontInit();
/// Empties g_FontFaces and releases the font configuration (moFontExists loads it again when
/// asked afterwards).
void moFontDone();

/// True when a font of this family name is installed (names compare as the font system does,
/// without regard to case). False for an empty name.
bool moFontExists(const std::wstring& face);

/// True when an installed font draws the character (asked of the font configuration each time).
bool moFontCoversChar(char32_t ch);
