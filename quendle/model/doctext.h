#pragma once
// Text as a document writes and reads it: the escaping of its output with the document's own
// entities, and the "~" that stands for an entry's lemma sign.
//
// Contract: the escaping forms escape exactly as quendle/text/escape.h does (the document is not
// needed to escape); the unescaping forms also resolve "&name;" references to the entities of the
// document's structure definition, so text written with the document's entities reads back. A
// null document unescapes the predefined and numeric references only. Read only; callers hold
// the document's read lock.
#include <string>
#include <string_view>

class zcDocument;
class zcNode;

std::wstring zEscapeHTMLCharacters(const zcDocument* doc, std::wstring_view text);
std::wstring zUnescapeHTMLCharacters(const zcDocument* doc, std::wstring_view text);
std::wstring zEscapeXMLCharacters(const zcDocument* doc, std::wstring_view text);
std::wstring zEscapeXMLCharacters_PCDATA(const zcDocument* doc, std::wstring_view text);
std::wstring zUnescapeXMLCharacters(const zcDocument* doc, std::wstring_view text);

// Replaces every "~" of `text` (a copy: the caller's text is untouched) by the lemma sign of the
// node's entry (the nearest entry at or above it); with bEscapeXML the lemma sign is inserted
// XML-escaped (for text that goes into markup). The text unchanged when the node lies in no entry.
std::wstring zExpandTilde(const zcDocument* doc, std::wstring text, zcNode* node, bool bEscapeXML);
