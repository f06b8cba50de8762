#pragma once
// Conversions between wide text (std::wstring, one 32-bit wchar_t per code point), UTF-8 and
// UTF-16, and helpers for peers that count in UTF-16 units. All functions are thread-safe, never
// throw, and turn invalid input into U+FFFD.
//
// Wide text may hold surrogate code units (read from 16-bit sources). A high surrogate followed by
// a low one is treated as the pair it encodes; a lone surrogate, or a value above U+10FFFF, becomes
// U+FFFD when encoded as UTF-8 or UTF-16.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using zUTF32CHAR = char32_t;

// Wide text to UTF-8. The second form replaces out, the third appends to it.
std::string zToUTF8(std::wstring_view text);
void zToUTF8(std::wstring_view text, std::string& out);
void zAppendUTF8(std::string& out, std::wstring_view text);
// Wide text as UTF-8 into out, which has room for 4 * text.size() bytes, in one pass; returns the
// bytes written (those of zToUTF8). For buffers kept at their largest size from call to call.
size_t zWriteUTF8(std::wstring_view text, char* out);
// One code point appended as UTF-8 (U+FFFD for a surrogate or a value above U+10FFFF).
void zAppendUTF8Char(std::string& out, char32_t c);
// UTF-8 to wide text. Overlong forms, encoded surrogates, values above U+10FFFF, stray or missing
// continuation bytes each become one U+FFFD.
std::wstring zFromUTF8(std::string_view bytes);
void zFromUTF8Append(std::string_view bytes, std::wstring& out);
std::wstring moFromUTF8(const char* bytes);  // null gives ""
// For script bindings: the decoded text in a per-thread ring of 16 buffers, so at least ten results
// stay valid at once within one call. Null gives "".
const wchar_t* moFromUTF8LUA(const char* bytes);
// A character mapping for zMapUTF8, built once from a function on code points.
struct zsUTF8Map {
  // map: any code point (U+FFFD included) to the one it becomes; a plain byte stays plain.
  explicit zsUTF8Map(char32_t (*map)(char32_t));
  char32_t (*pMap)(char32_t);
  unsigned char aAscii[128];        // a plain byte's mapping (values below 0x80)
  uint32_t aTwoByte[0x800 - 0x80];  // U+0080..U+07FF: the mapping's UTF-8 bytes, first byte lowest, count in the top byte
};
// The UTF-8 of zFromUTF8(bytes) with every character mapped through `map`, in one pass, into
// out, which has room for 4 * bytes.size() bytes; returns the bytes written. A mapped value that
// is a surrogate or above U+10FFFF is written as U+FFFD. wellFormed: whether the bytes were
// well-formed UTF-8 (decoding them then gives back exactly what they hold).
size_t zMapUTF8(std::string_view bytes, char* out, const zsUTF8Map& map, bool& wellFormed);
// The same into out (replacing what it held, keeping its room); true when well-formed.
bool zMapUTF8(std::string_view bytes, std::string& out, const zsUTF8Map& map);
// True when bytes are exactly what zToUTF8(text) gives, found without encoding text.
bool zIsUTF8Of(std::string_view bytes, std::wstring_view text);
// Number of UTF-8 bytes zToUTF8 produces for text.
size_t zUTF8Length(std::wstring_view text);
// True when bytes are well-formed UTF-8.
bool zIsValidUTF8(std::string_view bytes);

// Wide text to UTF-16 code units and back.
std::u16string moWStringToUTF16(std::wstring_view text);
std::wstring moUTF16ToWString(std::u16string_view text);
// The same into out, which has room for text.size() characters; returns the characters written.
// Unpaired surrogates become U+FFFD.
size_t zUTF16ToWide(std::u16string_view text, wchar_t* out);
// The same into the string out, replacing what it held and keeping its room (for buffers reused
// from one piece of text to the next).
void zAssignUTF16(std::wstring& out, std::u16string_view text);
// UTF-16 code units straight to UTF-8, replacing what out held (its room is kept). Unpaired
// surrogates become U+FFFD, as through wide text.
void zUTF16ToUTF8(std::u16string_view text, std::string& out);
// Replaces unpaired surrogates by U+FFFD in place (the length stays).
void zRepairUTF16(char16_t* units, size_t n);

// Length of text in UTF-16 code units.
size_t zUTF16Length(std::wstring_view text);
// Compares two texts as their UTF-16 code units would compare (negative, 0, positive): a character
// above U+FFFF counts as its high surrogate, so it sorts before U+E000 to U+FFFF. Lists ordered by
// count break their ties with this.
int zCompareUTF16Order(std::wstring_view a, std::wstring_view b);
// A sort key of the first nine characters for zCompareUTF16Order: when the keys of two texts
// differ (key[0] first, then key[1], then key[2], as unsigned integers) the texts compare the same
// way; equal keys say nothing, and the texts are then compared whole. Sorting by key first spares
// most comparisons the trip to each text's characters.
constexpr size_t zUTF16_ORDER_KEY_WORDS = 3;
void zUTF16OrderKey(std::wstring_view text, uint64_t key[zUTF16_ORDER_KEY_WORDS]);
// The UTF-16 offset of the wide character at index (clamped to the text's length).
size_t zIndexToUTF16Offset(std::wstring_view text, size_t index);
// The wide-character index of a UTF-16 offset (clamped; an offset inside a pair gives the pair's
// character).
size_t zUTF16OffsetToIndex(std::wstring_view text, size_t offset);

// Code points.
constexpr bool zIsSurrogateHi(uint32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
constexpr bool zIsSurrogateLo(uint32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
constexpr bool zIsSurrogatePair(uint32_t hi, uint32_t lo) { return zIsSurrogateHi(hi) && zIsSurrogateLo(lo); }
constexpr char32_t zSurrogatePairToChar(uint32_t hi, uint32_t lo) {
  return static_cast<char32_t>(0x10000 + ((hi - 0xD800) << 10) + (lo - 0xDC00));
}
// The code point at UTF-16 offset i of the text as UTF-16 (a character outside the Basic
// Multilingual Plane takes two offsets): at its first offset the character, at its second the low
// surrogate; a surrogate pair stored in two wide characters is combined; 0 past the end.
char32_t zUTF16StringCharToUTF32(const std::wstring& s, size_t i);
// One code point as wide text ("" for 0; U+FFFD above U+10FFFF; a surrogate value is kept as is).
std::wstring zUTF32CharToString(char32_t cp);
// A zero-terminated UTF-32 string as wide text (null gives "").
std::wstring zUTF32ToStr(const char32_t* text);
