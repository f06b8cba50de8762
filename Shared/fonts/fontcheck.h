#pragma once
// Whether a font family is installed, asked of the system's font configuration.
#include <string>

/// True when a font of this family name is installed (names compare as the font system does,
/// without regard to case). False for an empty name.
bool moFontExists(const std::wstring& face);
