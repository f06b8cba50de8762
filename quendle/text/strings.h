#pragma once
// String helpers on wide text (a few narrow UTF-8 forms end in 8 or C). All are pure functions of
// their arguments (the random generators excepted), thread-safe and never throw. Positions are
// wchar_t indexes; npos-like "not found" results are documented per function.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// ---- Trimming and case ------------------------------------------------------------------------
// White space is Unicode white space (zIsWhitespace). The in-place forms return their argument.
std::wstring& zStrTrim(std::wstring& s);
std::wstring& zStrTrimL(std::wstring& s);
std::wstring& zStrTrimR(std::wstring& s);
std::string& zStrTrim8(std::string& s);  // ASCII white space only
// A trimmed copy (Unicode white space, as zStrTrim).
std::wstring zStrTrimmed(std::wstring_view s);
// Removes trailing characters that occur in chars.
std::wstring& zStrTrimCharsR(std::wstring& s, std::wstring_view chars);
// Simple (one-to-one) Unicode case mapping of every code point.
std::wstring zStrToLower(std::wstring_view s);
std::wstring zStrToUpper(std::wstring_view s);
void zMakeLower(std::wstring& s);
void zMakeUpper(std::wstring& s);
wchar_t zToLower(wchar_t c);
wchar_t zToUpper(wchar_t c);
// The same mappings from UTF-8 to UTF-8 in one pass: out holds zToUTF8(zStrToLower(zFromUTF8(s)))
// (or the upper-case form), malformed sequences each one U+FFFD as zFromUTF8 makes them. True when
// s was well-formed UTF-8.
bool zLowerUTF8(std::string_view s, std::string& out);
bool zUpperUTF8(std::string_view s, std::string& out);
// The same into out, which has room for 4 * s.size() bytes; returns the bytes written.
size_t zLowerUTF8(std::string_view s, char* out, bool& wellFormed);
size_t zUpperUTF8(std::string_view s, char* out, bool& wellFormed);

// ---- Search and replace -----------------------------------------------------------------------
// A copy of s with every occurrence of find replaced (an empty find changes nothing).
std::wstring zStrReplace(std::wstring_view s, std::wstring_view find, std::wstring_view repl);
std::string zStrReplace8(std::string_view s, std::string_view find, std::string_view repl);
// Replaces in place, every occurrence or only the first; returns the number of replacements.
size_t zStrReplaceW(std::wstring& s, std::wstring_view find, std::wstring_view repl, bool bAll = true);
// In place, every occurrence of find in the narrow text, each search going on after the last
// replacement (so a replacement that holds find is not replaced again); an empty find changes nothing.
void zStrReplaceAllA(std::string& s, std::string_view find, std::string_view repl);
// A copy of the UTF-8 (HTML) text with every space written "&nbsp;", so that a label never wraps.
std::string zStrSpacesToNbsp(std::string_view s);
// The text up to its first tab, with every "&" removed (a menu label made a plain label).
std::wstring zStripMenuLabel(const std::wstring& text);
bool zStrContainsW(std::wstring_view text, std::wstring_view part);
bool zStrStartsWithW(std::wstring_view text, std::wstring_view prefix);
// True when text begins with prefix; the empty prefix begins only the empty text. The C-string
// form is false when either pointer is null.
bool zStrStartsWithC(std::string_view text, std::string_view prefix);
bool zStrStartsWithC(const char* text, const char* prefix);
bool zStrEndsWith(std::wstring_view text, std::wstring_view suffix);
bool zStrEndsWith(std::string_view text, std::string_view suffix);
// C-string forms; a null pointer counts as "".
int zeStrcmp(const wchar_t* a, const wchar_t* b);
const wchar_t* zeStrstr(const wchar_t* text, const wchar_t* part);   // null when absent
const wchar_t* moStrIStrU(const wchar_t* text, const wchar_t* part); // case-insensitive; null when absent
size_t zeStrlen(const wchar_t* s);
size_t zStrlen(const char* s);
// Copies src into dst of capacity cap (in wchar_t, terminator included), always terminating when
// cap > 0; returns false when src had to be cut.
bool zeStrcpy(wchar_t* dst, size_t cap, const wchar_t* src);
// A copy on the heap; release it with delete[]. Null gives null.
wchar_t* moStrDupU(const wchar_t* s);
// Substrings, clamped to the text (never out of range).
std::wstring zStrLeft(std::wstring_view s, size_t count);
std::wstring zSubstr(std::wstring_view s, size_t start, size_t length = std::wstring_view::npos);
// The text before the first sep (the whole text when sep is absent) and after it ("" when absent).
std::wstring zStrBeforeFirst(std::wstring_view s, std::wstring_view sep);
std::wstring zStrAfterFirst(std::wstring_view s, std::wstring_view sep);

// ---- Splitting ----------------------------------------------------------------------------------
// Splits text at any of the characters in delims into out (out is replaced); returns the count.
// Without a quote character empty pieces are dropped. With one the split is CSV-like: a field that
// begins with the quote runs to the closing quote, a doubled quote inside it is a literal quote,
// and every field counts, empty and trailing ones included ("a,,b," gives four fields).
size_t zStrTok(std::wstring_view text, std::vector<std::wstring>& out, std::wstring_view delims,
               wchar_t quoteChar = 0);
// As zStrTok, but sep is one separator string ("::" splits only at double colons); the separator
// "%n" matches any line break ("\r\n", "\n" or "\r").
size_t zStrTokW(std::wstring_view text, std::vector<std::wstring>& out, std::wstring_view sep,
                wchar_t quoteChar = 0);
// Splits text at every occurrence of the separator string sep, keeping every piece, empty ones
// included ("a,,b," gives "a", "", "b", ""). "" gives no pieces; an empty sep gives text whole.
std::vector<std::wstring> zStrSplit(std::wstring_view text, std::wstring_view sep);
// Quick splitters at any character of seps: StrTokFast keeps empty pieces ("a//b" gives "a", "",
// "b"; "" gives one empty piece), StrTokFastWX drops them.
class zcStrTok {
public:
  static std::vector<std::wstring> StrTokFast(std::wstring_view text, std::wstring_view seps);
  static std::vector<std::wstring> StrTokFastWX(std::wstring_view text, std::wstring_view seps);
};
// Splits at sep but never inside a run "<name ...>...</name>": the separator inside an element's
// content is kept. Flags: zSMARTSPLIT_TRIM trims the pieces, zSMARTSPLIT_SKIPEMPTY drops empty ones.
enum { zSMARTSPLIT_TRIM = 1, zSMARTSPLIT_SKIPEMPTY = 2 };
std::vector<std::wstring> zSmartSplit(std::wstring_view text, std::wstring_view sep, int flags = 0);

// ---- Numbers --------------------------------------------------------------------------------------
// True for "t", "true", "1", "on", "y", "yes" in any case, leading and trailing space ignored.
bool zStrIsTrueHelper(std::wstring_view text);
bool zStrIsTrueHelper(std::string_view text);
// Reads a switch as a person types it into a settings file, a property or a script: "true"/"false",
// "t"/"f", "yes"/"no", "on"/"off" in any case, or a whole decimal integer (any but 0 is on), white
// space around ignored. False, value unchanged, for any other text.
bool zParseSwitchText(std::wstring_view text, bool& value);
// The number at the start of text (after white space), 0 when there is none; out-of-range values
// saturate.
long zStringToLong(std::wstring_view text);
int zStringToInt(std::wstring_view text);
int64_t zStringToInt64(std::wstring_view text);
double zStringToDouble(std::wstring_view text);
float zStringToFloat(std::wstring_view text);
// The unsigned ID formed by the leading digits ("12-34" gives 12); 0 when there are none or the
// value does not fit 32 bits.
uint32_t zStringToID(std::wstring_view text);
// True when the whole text (white space around allowed) is one decimal integer with an optional
// sign that fits 64 bits; stores it. Value is unchanged on false.
bool zParseInt64(std::wstring_view text, int64_t& value);
// The same for a number that fits 32 bits (an integer attribute's value); false beyond them.
bool zParseInt32(std::wstring_view text, int32_t& value);
// True when the whole text (white space around allowed) is one decimal number; stores it.
bool zToNumber(std::wstring_view text, double& value);
std::wstring zIntToString(int64_t value);
// The decimal digits of value into s (replaced), returned: no sign, separators or leading zeros.
std::string& zUIntToStringA(std::string& s, uint32_t value);
// Shortest text that reads back to the same value ("0.1", "1e+20", "nan", "inf").
std::wstring zFloatToString(float value);
std::wstring zDoubleToString(double value);
// Thousands separated by "," ("1,234,567").
std::wstring zCommafyInt(uint64_t value);
std::string zCommafyIntC(uint64_t value);
// Groups ascending runs of consecutive numbers: {1,2,3,5,7,8} gives {{1,2,3},{5},{7,8}} (the input
// is sorted and de-duplicated first).
void zCondenseNumberList(const std::vector<uint32_t>& numbers, std::vector<std::vector<uint32_t>>& runs);

// ---- Words and sentences ----------------------------------------------------------------------
// A word is a maximal run of characters that are neither white space nor punctuation; an apostrophe
// or hyphen between two word characters belongs to the word ("don't", "well-known").
size_t zCountWords(std::wstring_view text);
// The next such word at or after `from`: its start, with its length in `length`; npos (length 0)
// when there is none. Without `joined` an apostrophe or hyphen ends the word.
size_t zNextWord(std::wstring_view text, size_t from, size_t& length, bool joined = true);
// Where text, a piece of a longer text, may be cut without cutting a word of zNextWord: the length
// of its longest prefix that ends in a character which is neither a word character nor an
// apostrophe or hyphen (0 when there is none). Words of the prefix are those of the whole text.
size_t zLastWordBoundary(std::wstring_view text);
// The n-th white-space-separated token (punctuation stays attached), counted from 1 from the start
// or from the end; "" when there are fewer.
std::wstring zGetNthWord(std::wstring_view text, size_t n);
std::wstring zGetNthWordFromEnd(std::wstring_view text, size_t n);
// The number of those tokens: maximal runs of characters that are not white space.
size_t zCountTokens(std::wstring_view text);
// Position of the first (or last) sentence-break character (". ! ?" and their full-width, Arabic,
// Devanagari and Ethiopic forms, and "…"), −1 when none. lang is a language tag; the set of break
// characters does not depend on it yet. The W form starts searching at start.
int zFindSentenceBreakCharacter(std::wstring_view text, std::wstring_view lang);
int zFindSentenceBreakCharacterFromEnd(std::wstring_view text, std::wstring_view lang);
int zFindSentenceBreakCharacterW(std::wstring_view text, size_t start, std::wstring_view lang);

// ---- Characters -----------------------------------------------------------------------------------
bool zIsWhitespace(wchar_t c);
bool zIsPunctuation(wchar_t c);
bool zIsBracket(wchar_t c);     // ( ) [ ] { } < > and the Unicode open/close punctuation
bool zIsNonLetter(wchar_t c);   // not a letter and not a combining mark
// The base letter of a precomposed character ("é" gives "e"); other characters unchanged.
wchar_t zStripDiacritic(wchar_t c);
// Removes diacritics: decomposes and drops combining marks ("Ångström" gives "Angstrom").
std::wstring zStripDiacritics(std::wstring_view text);
void zStripDiacriticsInPlace(std::wstring& text);
// Removes the inline style switches of field values ("%b" bold, "%i" italic, "%u" underline, "%k"
// strike-through, "%r" superscript, "%l" subscript); "%%" becomes "%"; other text is kept.
std::wstring zStripMarkup(std::wstring_view text);
// Random text of minLen to maxLen characters drawn from assigned, printable code points of the
// whole Unicode range (no surrogates, no controls).
std::wstring zRandomUnicodeString(size_t minLen, size_t maxLen);
// Random text of minLen to maxLen characters drawn from chars ("" when chars is empty).
std::wstring zGenRandomJumble(size_t minLen, size_t maxLen, std::wstring_view chars);

// ---- Pointers in logs -------------------------------------------------------------------------
// Text of an address for log lines only; nothing turns such text back into an address.
std::wstring zPointerToStringDec(const void* p);
std::wstring zPointerToStringHex(const void* p);
