#pragma once
// Fonts for particular attributes of particular languages, read from the optional "Fonts.txt" of
// the program folder: one line per rule, three comma-separated fields (quotes group a field)
//   language,element|attribute,font face
#include <string>
#include <vector>

/// One rule of "Fonts.txt".
struct SUseFont
{
    std::wstring sLanguage;
    std::wstring sElementAttribute;  ///< element name, "|", attribute name
    std::wstring sFont;
};

/// The rules, in file order.
extern std::vector<SUseFont> g_aUseFonts;

/// Reads "Fonts.txt" of the program folder into g_aUseFonts (replacing it). Lines that do not
/// give exactly three fields are skipped. A missing or unreadable file leaves the rules as they
/// were.
void LoadUseFonts();

/// The font for an attribute's edit control: the last rule whose language equals the section's
/// language name and whose second field names the element and attribute; "" when none.
std::wstring zFindUseFont(const std::wstring& language, const std::wstring& element, const std::wstring& attribute);
