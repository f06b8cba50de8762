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

/// True when the font that the font configuration matches for this family name (its substitute
/// when no font of that name is installed, as the desktop draws with) has the character. Each
/// name's character set is read once for the process; true when no font matches at all (nothing
/// to judge by).
bool moFamilyCoversChar(const std::wstring& family, char32_t ch);
/// The file of the font matched for the family name; "" when none matches.
std::string moFamilyMatchFile(const std::wstring& family);
