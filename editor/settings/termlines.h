#pragma once
// Term lines of a termbase: one node per term, of the element type named by the term's language
// code, whose "Term" attribute holds the term (the shape the TBX driver reads termbases into).
#include <string>

class zcDocument;
class zcElement;
class zcNode;
struct zsMatchInfo;

/// The term-line type of a language in the termbase: an element type the document lists among
/// its terms whose name or fixed "xml:lang" is the code (case-insensitive). Null when there is none.
zcElement* zFindTermLanguage(zcDocument* doc, const std::wstring& code);

/// The term-line type of the language, made when the termbase lacks it and the user may edit the
/// structure (privilege 100): an element type named by the code with a "Term" attribute (right to
/// left for such languages) and a fixed "xml:lang", listed among the document's terms and allowed
/// under entries. Null when it is missing and may not be made, or the code is not a name.
zcElement* zEnsureTermLanguage(zcDocument* doc, const std::wstring& code);

/// Adds one term line per line of the match to the entry, in order: the line's text as the term,
/// in the language of the line's code ("" codes use the termbase's first term language). A line
/// whose language the termbase lacks and may not gain is left out. Returns the lines added.
int zAddAllLines_zdTerm(zcDocument* doc, zcNode* entry, const zsMatchInfo& match);
