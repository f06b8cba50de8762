#pragma once
// Decoding of the five predefined XML entity references in text that comes from outside an XML
// parser (the corpus program's example sentences).
#include <string>

/// The text with "&lt;", "&gt;", "&apos;", "&quot;" and "&amp;" replaced by their characters in
/// one pass, so that an escaped reference ("&amp;lt;") decodes to the reference as text ("&lt;").
/// Other references (numeric ones included) stay as written.
std::wstring zUnescapeXMLEntities(const std::wstring& text);
