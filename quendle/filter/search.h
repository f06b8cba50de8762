// Text search inside one entry: text nodes, CDATA and attribute values in document order, as
// plain text or a regular expression, with whole-word, case and diacritic options.
//
// Prepare the context with zPrepareSearch (or let zSearch do it): a regular expression that does
// not compile leaves the context's error text set and every search returns false with no result.
#pragma once

#include <set>
#include <string>
#include <vector>

class zcNode;
class zcAttribute;
class zcElement;
class zcRegEx;
class zcNodeCondition;

// One place found.
struct zsSearchResult {
  zcNode* node = nullptr;
  zcAttribute* attr = nullptr;  // null for text and CDATA nodes
  int pos = 0;                  // wide-character offset in the node's text or the value
  int len = 0;
  std::wstring matched;  // filled when the context collects matched texts
};

// What and where to search; owns its compiled expression and its node conditions.
struct zsSearchContext {
  zsSearchContext() = default;
  ~zsSearchContext();
  zsSearchContext(const zsSearchContext&) = delete;
  zsSearchContext& operator=(const zsSearchContext&) = delete;

  bool bAllMatches = false;  // false: stop at the first place found
  bool bCaseSensitive = false;
  bool bWholeWord = false;
  bool bSearchLists = false;  // also the texts of list attribute values
  bool bRegEx = false;
  bool bIgnoreDiacritics = false;  // "é" finds "e" and back
  std::set<zcAttribute*> excludedAttributes;
  bool bAllElements = true;           // false: only nodes of the elements below
  std::set<zcElement*> elements;
  bool bTextNodes = true;             // search text and CDATA nodes
  std::set<zcElement*> textElements;  // non-empty: only text nodes whose parent is one of these
  zcNode* pStartNode = nullptr;       // with nStartPos >= 0: begin here (its text or pStartAttr)
  zcAttribute* pStartAttr = nullptr;
  int nStartPos = -1;                 // -1: from the start of the entry
  bool bCollectMatchedTexts = false;
  std::vector<zcNodeCondition*> conditions;  // every one must hold for a node to be searched

  // Set by preparation: the text it was prepared for, the switches it was prepared with (regular
  // expression, case, whole word, diacritics), the expression, the error ("" when none).
  std::wstring sPreparedFor;
  bool bPrepared = false;
  unsigned nPreparedSwitches = 0;
  zcRegEx* pRegEx = nullptr;
  std::wstring sError;
  // Set by a search the expression engine gave up on (too complex): the search stopped there
  // and returned what it had; "" otherwise. Emptied at the start of every search.
  std::wstring sRunError;
};

// Compiles the expression (regular expressions; whole word wraps it in "\b(?:...)\b") or the
// folded plain text. False with ctx.sError set when the pattern is invalid or the text is empty.
bool zPrepareSearch(const std::wstring& text, zsSearchContext& ctx);
// Appends the places in one entry where text occurs; true when at least one was found. Prepares
// the context again when it was prepared for another text or with other switches.
bool zSearch(const std::wstring& text, zcNode* entry, std::vector<zsSearchResult>& results, zsSearchContext& ctx);
// The first place in one text (a node's text or an attribute value) at or after `from`, under the
// context's switches (its element and attribute restrictions do not apply); false when none, with
// ctx.sError or ctx.sRunError set when the search could not run.
bool zSearchInText(const std::wstring& findText, const std::wstring& text, int from, zsSearchContext& ctx, int& pos,
                   int& len);
// True when the occurrence of findText at `occurrence` (a pointer into scanStart) has no letter,
// digit or underscore right before or after it.
bool CheckWholeWordOnlyU(const wchar_t* scanStart, const wchar_t* findText, const wchar_t* occurrence);
