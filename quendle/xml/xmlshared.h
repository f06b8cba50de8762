// Text helpers shared by the native XML writer and reader (internal to quendle_xml).
#pragma once

#include <string>

namespace zdxml {

// Default-type words of the ATTDATA comment, by zeDefaultType.
extern const wchar_t* const kDefaultTypeWords[13];

// Escapes text for element content (& < >) or an attribute value (also " and line breaks and
// tabs as character references). Characters XML 1.0 cannot carry are dropped.
std::wstring Esc(const std::wstring& text, bool attribute);
// An entity value: & " % < as character references.
std::wstring EscEntityValue(const std::wstring& text);
// Makes text safe inside a comment ("--" broken up).
void MakeCommentSafe(std::wstring& text);
// Style and script texts travel on one line: line break as \n, tab as \t.
std::wstring EscapeStyleText(const std::wstring& text);
std::wstring UnescapeStyleText(const std::wstring& text);

}  // namespace zdxml
