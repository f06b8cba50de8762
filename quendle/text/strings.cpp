// Wide-string helpers.
#include "quendle/text/strings.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <limits>
#include <random>

#include "quendle/text/utf.h"

namespace {

inline UChar32 CP(wchar_t c) { return static_cast<UChar32>(static_cast<uint32_t>(c)); }

bool IsMark(UChar32 c) {
  int8_t t = u_charType(c);
  return t == U_NON_SPACING_MARK || t == U_COMBINING_SPACING_MARK || t == U_ENCLOSING_MARK;
}

// The ASCII answers of IsWordChar, read once from the same character properties: word scans
// (zNextWord) meet mostly ASCII.
struct zsAsciiWordChars {
  bool word[128];
  zsAsciiWordChars() {
    for (int c = 0; c < 128; ++c) word[c] = !zIsWhitespace(wchar_t(c)) && !zIsPunctuation(wchar_t(c));
  }
};

// A word character is whatever is neither whitespace nor punctuation, so digits and symbols such
// as "+" count as well as letters.
bool IsWordChar(wchar_t c) {
  static const zsAsciiWordChars ascii;
  // The unsigned cast keeps a negative wchar_t from indexing before the table.
  if (static_cast<uint32_t>(c) < 128) return ascii.word[c];
  return !zIsWhitespace(c) && !zIsPunctuation(c);
}

// Characters that may stand inside a word. They are punctuation to IsWordChar, so zNextWord and
// zLastWordBoundary have to ask for them separately.
bool IsInnerJoiner(wchar_t c) { return c == L'\'' || c == L'\u2019' || c == L'-' || c == L'\u2010'; }

std::mt19937_64& Rng() {
  // One generator per thread, seeded at the thread's first use, so callers need no lock.
  thread_local std::mt19937_64 rng{std::random_device{}()};
  return rng;
}

// Splits text with a separator matcher; quote != 0 gives CSV-like fields.
template <typename SepLen>
size_t Split(std::wstring_view text, std::vector<std::wstring>& out, wchar_t quote, SepLen sepLen) {
  // sepLen(i) gives the length of the separator at i, or 0 if there is none. The two modes treat
  // empty fields differently: "a,,b" split at commas gives a and b without a quote character, but
  // a, an empty field and b with one.
  out.clear();
  if (text.empty()) return 0;
  std::wstring field;
  size_t i = 0;
  if (!quote) {
    while (i < text.size()) {
      size_t n = sepLen(i);
      if (n) {
        if (!field.empty()) out.push_back(std::move(field));
        // A moved-from string has an unspecified value, so it is cleared before the next field is
        // collected.
        field.clear();
        i += n;
      } else {
        field.push_back(text[i++]);
      }
    }
    if (!field.empty()) out.push_back(std::move(field));
    return out.size();
  }
  bool atFieldStart = true;
  while (i < text.size()) {
    // A quote opens a quoted part only at the start of a field; later in the field it is an
    // ordinary character. With commas as separators, "a,""b""",c gives the fields a,"b" and c.
    if (atFieldStart && text[i] == quote) {
      ++i;
      while (i < text.size()) {
        if (text[i] == quote) {
          // A doubled quote stands for one literal quote; a single one ends the quoted part. If
          // the closing quote is missing, the field runs to the end of the text.
          if (i + 1 < text.size() && text[i + 1] == quote) {
            field.push_back(quote);
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field.push_back(text[i++]);
      }
      // What follows the closing quote up to the next separator is added to the same field: "ab"c
      // gives abc.
      atFieldStart = false;
      continue;
    }
    size_t n = sepLen(i);
    if (n) {
      out.push_back(std::move(field));
      field.clear();
      i += n;
      atFieldStart = true;
    } else {
      field.push_back(text[i++]);
      atFieldStart = false;
    }
  }
  out.push_back(std::move(field));  // the last field, empty after a trailing separator
  return out.size();
}

// Reads optional blanks, a sign and digits, and stops at the first other character: " 12ab" gives
// 12, and a text without digits gives 0. Values out of range are held at the type's minimum or
// maximum.
template <typename Int>
Int LeadingInteger(std::wstring_view text) {
  size_t i = 0;
  while (i < text.size() && zIsWhitespace(text[i])) ++i;
  bool neg = false;
  if (i < text.size() && (text[i] == L'-' || text[i] == L'+')) neg = text[i++] == L'-';
  // Accumulate as a negative number so the minimum value fits.
  Int v = 0;
  bool saturated = false;
  for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
    int d = text[i] - L'0';
    if (saturated) continue;
    // Tests for overflow before it can happen. For a 32-bit int at -214748364, a next digit of 8
    // has the limit -214748364 and still fits, giving the minimum; a 9 has the limit -214748363
    // and saturates.
    if (v < (std::numeric_limits<Int>::min() + d) / 10) {
      saturated = true;
      v = std::numeric_limits<Int>::min();
      continue;
    }
    v = v * 10 - d;
  }
  if (neg) return v;
  // The minimum has no positive counterpart, so negating it would overflow; "2147483648" read as a
  // 32-bit int gives 2147483647.
  if (v == std::numeric_limits<Int>::min()) return std::numeric_limits<Int>::max();
  return -v;
}

// The leading decimal number as ASCII, for from_chars: [sign] digits [. digits] [e [sign] digits],
// or inf / nan.
std::string LeadingNumberText(std::wstring_view text, size_t& consumed) {
  size_t i = 0;
  while (i < text.size() && zIsWhitespace(text[i])) ++i;
  std::string s;
  // from_chars accepts a leading minus but no plus, so a plus is skipped and not copied.
  if (i < text.size() && (text[i] == L'-' || text[i] == L'+')) {
    if (text[i] == L'-') s.push_back('-');
    ++i;
  }
  // Tests for w at position i without regard to case; w itself has to be in lower case. i never
  // passes the end, so the subtraction cannot wrap.
  auto word = [&](const wchar_t* w) {
    size_t n = std::wcslen(w);
    if (text.size() - i < n) return false;
    for (size_t k = 0; k < n; ++k)
      if (static_cast<wchar_t>(std::towlower(static_cast<wint_t>(text[i + k]))) != w[k]) return false;
    return true;
  };
  if (word(L"inf") || word(L"nan")) {
    s += word(L"inf") ? "inf" : "nan";
    i += 3;
    // The last letter tells inf from nan. "infinity" consumes 8 characters but still yields "inf".
    if (s.back() == 'f' && word(L"inity")) i += 5;
    consumed = i;
    return s;
  }
  size_t digits = 0;
  while (i < text.size() && text[i] >= L'0' && text[i] <= L'9') { s.push_back(char(text[i++])); ++digits; }
  if (i < text.size() && text[i] == L'.') {
    s.push_back('.');
    ++i;
    while (i < text.size() && text[i] >= L'0' && text[i] <= L'9') { s.push_back(char(text[i++])); ++digits; }
  }
  // A lone sign or point is no number. An empty result with consumed at 0 tells ParseFloat so.
  if (!digits) {
    consumed = 0;
    return std::string();
  }
  // The exponent is collected aside and kept only if it has a digit: "2em" yields "2" with one
  // character consumed, while "2e3m" yields "2e3".
  if (i < text.size() && (text[i] == L'e' || text[i] == L'E')) {
    size_t j = i + 1;
    std::string e = "e";
    if (j < text.size() && (text[j] == L'-' || text[j] == L'+')) e.push_back(char(text[j++]));
    size_t expDigits = 0;
    while (j < text.size() && text[j] >= L'0' && text[j] <= L'9') { e.push_back(char(text[j++])); ++expDigits; }
    if (expDigits) {
      s += e;
      i = j;
    }
  }
  consumed = i;
  return s;
}

template <typename F>
F ParseFloat(std::wstring_view text, bool* whole = nullptr) {
  size_t consumed = 0;
  std::string s = LeadingNumberText(text, consumed);
  F v = 0;
  // No number at the start: the value is 0, and whole is false even for an empty text.
  if (s.empty()) {
    if (whole) *whole = false;
    return 0;
  }
  const char* b = s.data();
  if (*b == '-' && s.size() > 1 && (s[1] == 'i' || s[1] == 'n')) {
    std::from_chars(b + 1, b + s.size(), v);
    v = -v;
  } else {
    auto r = std::from_chars(b, b + s.size(), v);
    if (r.ec == std::errc::result_out_of_range) {
      // Saturate: huge magnitudes become infinity, tiny ones zero.
      bool neg = *b == '-';
      size_t ePos = s.find('e');
      bool tiny = ePos != std::string::npos && s[ePos + 1] == '-';
      v = tiny ? F(0) : std::numeric_limits<F>::infinity();
      if (neg) v = -v;
    }
  }
  // whole allows blanks after the number but nothing else: "12 " is whole, "12px" is not, though
  // both give 12.
  if (whole) {
    size_t i = consumed;
    while (i < text.size() && zIsWhitespace(text[i])) ++i;
    *whole = i == text.size();
  }
  return v;
}

// Without a precision, to_chars writes the shortest text that reads back as the same value of type
// F. The type matters: 0.1f gives "0.1", while the same value widened to double would need many
// more digits.
template <typename F>
std::wstring ShortestFloat(F v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::wstring(buf, r.ptr);
}

std::string Commafy(uint64_t v) {
  std::string digits = std::to_string(v), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before a digit when the number of digits left is a multiple of three: in
    // 1234567 that happens with 6 and with 3 left, giving 1,234,567.
    if (i && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}

// Looks at one character without its context, so the point in "3.14" counts as a break too.
bool IsSentenceBreak(wchar_t c) {
  switch (static_cast<uint32_t>(c)) {
    case L'.': case L'!': case L'?':
    case 0x3002: case 0xFF01: case 0xFF1F: case 0xFF61:  // ideographic and full-width
    case 0x061F: case 0x06D4:                            // Arabic question mark, full stop
    case 0x0964: case 0x0965:                            // Devanagari danda
    case 0x1362:                                         // Ethiopic full stop
    case 0x2026: case 0x203C: case 0x2047: case 0x2048: case 0x2049:
      return true;
    default:
      return false;
  }
}

// ICU owns the instance, so it is never freed here. If it cannot be loaded the pointer is null,
// and Normalize returns its input.
const UNormalizer2* NFD() {
  UErrorCode e = U_ZERO_ERROR;
  static const UNormalizer2* n = unorm2_getNFDInstance(&e);
  return n;
}
const UNormalizer2* NFC() {
  UErrorCode e = U_ZERO_ERROR;
  static const UNormalizer2* n = unorm2_getNFCInstance(&e);
  return n;
}

// Letters whose diacritic is part of the letter and has no canonical decomposition.
wchar_t StripExtra(wchar_t c) {
  switch (c) {
    case L'\u00F8': return L'o';
    case L'\u00D8': return L'O';
    case L'\u0142': return L'l';
    case L'\u0141': return L'L';
    case L'\u0111': return L'd';
    case L'\u0110': return L'D';
    case L'\u0127': return L'h';
    case L'\u0126': return L'H';
    default: return c;
  }
}

std::u16string Normalize(const UNormalizer2* norm, const std::u16string& in) {
  if (!norm || in.empty()) return in;
  UErrorCode e = U_ZERO_ERROR;
  // The first call has no buffer and only measures, so U_BUFFER_OVERFLOW_ERROR is the expected
  // outcome and not a failure. The status must be reset before the second call, because ICU
  // functions do nothing when entered with an error set.
  int32_t need = unorm2_normalize(norm, reinterpret_cast<const UChar*>(in.data()), int32_t(in.size()), nullptr, 0, &e);
  if (e != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(e)) return in;
  std::u16string out(size_t(need), u'\0');
  e = U_ZERO_ERROR;
  unorm2_normalize(norm, reinterpret_cast<const UChar*>(in.data()), int32_t(in.size()),
                   reinterpret_cast<UChar*>(out.data()), need, &e);
  // The buffer has no room for a terminator; ICU reports that as a warning, which U_FAILURE does
  // not count.
  return U_FAILURE(e) ? in : out;
}

}  // namespace

// ---- Trimming and case ------------------------------------------------------------------------

std::wstring& zStrTrimL(std::wstring& s) {
  size_t i = 0;
  while (i < s.size() && zIsWhitespace(s[i])) ++i;
  s.erase(0, i);
  return s;
}

std::wstring& zStrTrimR(std::wstring& s) {
  size_t n = s.size();
  while (n > 0 && zIsWhitespace(s[n - 1])) --n;
  s.resize(n);
  return s;
}

// Trimming the right end first leaves fewer characters for the erase at the left to move.
std::wstring& zStrTrim(std::wstring& s) { return zStrTrimL(zStrTrimR(s)); }
std::wstring zStrTrimmed(std::wstring_view s) {
  size_t a = 0, b = s.size();
  while (a < b && zIsWhitespace(s[a])) ++a;
  while (b > a && zIsWhitespace(s[b - 1])) --b;
  return std::wstring(s.substr(a, b - a));
}

std::string& zStrTrim8(std::string& s) {
  // Only ASCII blanks are removed. Bytes of multi-byte UTF-8 characters are never among them, so
  // no character is cut in half, but a no-break space stays.
  size_t b = s.find_first_not_of(" \t\r\n\f\v");
  if (b == std::string::npos) {
    s.clear();
    return s;
  }
  size_t e = s.find_last_not_of(" \t\r\n\f\v");
  s = s.substr(b, e - b + 1);
  return s;
}

// chars is a set, not a suffix: trimming "ab" from "xabba" leaves "x".
std::wstring& zStrTrimCharsR(std::wstring& s, std::wstring_view chars) {
  size_t n = s.size();
  while (n > 0 && chars.find(s[n - 1]) != std::wstring_view::npos) --n;
  s.resize(n);
  return s;
}

// Maps one character to one character, so converting a text never changes its length; moStrIStrU
// depends on this. Values above 0x10FFFF are not code points and come back unchanged.
wchar_t zToLower(wchar_t c) {
  if (static_cast<uint32_t>(c) < 0x80) return (c >= L'A' && c <= L'Z') ? wchar_t(c + 32) : c;
  if (static_cast<uint32_t>(c) > 0x10FFFF) return c;
  return static_cast<wchar_t>(u_tolower(CP(c)));
}

// Letters whose upper case needs two characters, such as the German sharp s, stay as they are.
wchar_t zToUpper(wchar_t c) {
  if (static_cast<uint32_t>(c) < 0x80) return (c >= L'a' && c <= L'z') ? wchar_t(c - 32) : c;
  if (static_cast<uint32_t>(c) > 0x10FFFF) return c;
  return static_cast<wchar_t>(u_toupper(CP(c)));
}

void zMakeLower(std::wstring& s) {
  for (wchar_t& c : s) {
    // ASCII is handled in place to spare the call for the commonest characters.
    if (static_cast<uint32_t>(c) < 0x80) {
      if (c >= L'A' && c <= L'Z') c = wchar_t(c + 32);
    } else {
      c = zToLower(c);
    }
  }
}
void zMakeUpper(std::wstring& s) {
  for (wchar_t& c : s) c = zToUpper(c);
}
namespace {
char32_t LowerOf(char32_t c) { return static_cast<char32_t>(zToLower(static_cast<wchar_t>(c))); }
char32_t UpperOf(char32_t c) { return static_cast<char32_t>(zToUpper(static_cast<wchar_t>(c))); }
// Built at the first call from the wide mappings themselves, so both forms agree by construction.
const zsUTF8Map& LowerMap() {
  static const zsUTF8Map map(LowerOf);
  return map;
}
const zsUTF8Map& UpperMap() {
  static const zsUTF8Map map(UpperOf);
  return map;
}
}  // namespace

bool zLowerUTF8(std::string_view s, std::string& out) { return zMapUTF8(s, out, LowerMap()); }
bool zUpperUTF8(std::string_view s, std::string& out) { return zMapUTF8(s, out, UpperMap()); }
size_t zLowerUTF8(std::string_view s, char* out, bool& wellFormed) { return zMapUTF8(s, out, LowerMap(), wellFormed); }
size_t zUpperUTF8(std::string_view s, char* out, bool& wellFormed) { return zMapUTF8(s, out, UpperMap(), wellFormed); }

std::wstring zStrToLower(std::wstring_view s) {
  std::wstring r(s);
  zMakeLower(r);
  return r;
}
std::wstring zStrToUpper(std::wstring_view s) {
  std::wstring r(s);
  zMakeUpper(r);
  return r;
}

// ---- Search and replace -----------------------------------------------------------------------

std::wstring zStrReplace(std::wstring_view s, std::wstring_view find, std::wstring_view repl) {
  std::wstring r(s);
  zStrReplaceW(r, find, repl, true);
  return r;
}

std::string zStrSpacesToNbsp(std::string_view s) { return zStrReplace8(s, " ", "&nbsp;"); }

std::wstring zStripMenuLabel(const std::wstring& text) {
  std::wstring out;
  // Cuts at the first tab, where the shortcut text begins: "&Open\tCtrl+O" gives "Open". Without a
  // tab, find returns npos and the whole label is kept.
  for (wchar_t c : text.substr(0, text.find(L'\t')))
    if (c != L'&') out += c;
  return out;
}

std::string zStrReplace8(std::string_view s, std::string_view find, std::string_view repl) {
  // An empty search text would match at every position without advancing, so it is treated as
  // nothing to replace.
  if (find.empty()) return std::string(s);
  std::string out;
  size_t pos = 0;
  // The search goes on behind the match in the source, so inserted text is not searched again and
  // matches do not overlap: replacing "aa" by "b" in "aaa" gives "ba".
  for (size_t hit; (hit = s.find(find, pos)) != std::string_view::npos; pos = hit + find.size()) {
    out.append(s.substr(pos, hit - pos));
    out.append(repl);
  }
  out.append(s.substr(pos));
  return out;
}

void zStrReplaceAllA(std::string& s, std::string_view find, std::string_view repl) {
  // Looking first avoids building a new string when there is nothing to replace.
  if (!find.empty() && s.find(find) != std::string::npos) s = zStrReplace8(s, find, repl);
}

size_t zStrReplaceW(std::wstring& s, std::wstring_view find, std::wstring_view repl, bool bAll) {
  if (find.empty()) return 0;
  std::wstring out;
  size_t pos = 0, count = 0;
  for (size_t hit; (hit = s.find(find, pos)) != std::wstring::npos; pos = hit + find.size()) {
    out.append(s, pos, hit - pos);
    out.append(repl);
    ++count;
    if (!bAll) {
      // break skips the loop's own step, so pos has to be moved past the match here; otherwise the
      // tail would include the replaced text again.
      pos = hit + find.size();
      break;
    }
  }
  // Without a match s is left untouched, and its pointers and iterators stay valid.
  if (!count) return 0;
  out.append(s, pos, std::wstring::npos);
  s.swap(out);
  return count;
}

bool zStrContainsW(std::wstring_view text, std::wstring_view part) { return text.find(part) != std::wstring_view::npos; }
bool zStrStartsWithW(std::wstring_view text, std::wstring_view prefix) { return text.substr(0, prefix.size()) == prefix; }
bool zStrStartsWithC(std::string_view text, std::string_view prefix) {
  // An empty prefix matches only an empty text here, whereas zStrStartsWithW accepts an empty
  // prefix for any text.
  if (prefix.empty()) return text.empty();
  return text.substr(0, prefix.size()) == prefix;
}
bool zStrStartsWithC(const char* text, const char* prefix) {
  return text && prefix && zStrStartsWithC(std::string_view(text), std::string_view(prefix));
}
bool zStrEndsWith(std::wstring_view text, std::wstring_view suffix) {
  // The size test must come first, or the unsigned subtraction would wrap.
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}
bool zStrEndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Null compares equal to an empty text. The result is reduced to -1, 0 or 1.
int zeStrcmp(const wchar_t* a, const wchar_t* b) {
  std::wstring_view x = a ? a : L"", y = b ? b : L"";
  int c = x.compare(y);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

const wchar_t* zeStrstr(const wchar_t* text, const wchar_t* part) {
  if (!text) return nullptr;
  return std::wcsstr(text, part ? part : L"");
}

const wchar_t* moStrIStrU(const wchar_t* text, const wchar_t* part) {
  if (!text) return nullptr;
  if (!part || !*part) return text;
  // Lower-casing keeps the length, so a position found in the copy is also the position in text.
  // The pointer returned points into the caller's text, not into the copy.
  std::wstring h = zStrToLower(text), n = zStrToLower(part);
  size_t pos = h.find(n);
  return pos == std::wstring::npos ? nullptr : text + pos;
}

size_t zeStrlen(const wchar_t* s) { return s ? std::wcslen(s) : 0; }
size_t zStrlen(const char* s) { return s ? std::strlen(s) : 0; }

bool zeStrcpy(wchar_t* dst, size_t cap, const wchar_t* src) {
  // Without room for a terminator nothing is written, and the answer is true only if there was
  // nothing to copy.
  if (!dst || cap == 0) return !src || !*src;
  size_t n = zeStrlen(src);
  // cap includes the terminator: "abcd" into cap 4 stores "abc" and returns false. The destination
  // is terminated even when the text is cut.
  size_t copy = std::min(n, cap - 1);
  if (copy) std::wmemcpy(dst, src, copy);
  dst[copy] = L'\0';
  return copy == n;
}

wchar_t* moStrDupU(const wchar_t* s) {
  if (!s) return nullptr;
  size_t n = std::wcslen(s);
  // The caller owns the copy and frees it with delete[].
  auto* r = new wchar_t[n + 1];
  std::wmemcpy(r, s, n + 1);
  return r;
}

std::wstring zStrLeft(std::wstring_view s, size_t count) { return std::wstring(s.substr(0, count)); }

std::wstring zSubstr(std::wstring_view s, size_t start, size_t length) {
  // substr throws when the start lies beyond the end, so that case is answered with an empty text.
  // A length that is too large is simply clipped.
  if (start >= s.size()) return std::wstring();
  return std::wstring(s.substr(start, length));
}

// With "=" as separator, "a=b=c" gives "a" here and "b=c" from zStrAfterFirst. Without a separator
// this returns the whole text and the other an empty one.
std::wstring zStrBeforeFirst(std::wstring_view s, std::wstring_view sep) {
  size_t p = s.find(sep);
  return std::wstring(p == std::wstring_view::npos ? s : s.substr(0, p));
}

std::wstring zStrAfterFirst(std::wstring_view s, std::wstring_view sep) {
  size_t p = s.find(sep);
  return p == std::wstring_view::npos ? std::wstring() : std::wstring(s.substr(p + sep.size()));
}

// ---- Splitting ------------------------------------------------------------------------------------

std::vector<std::wstring> zStrSplit(std::wstring_view text, std::wstring_view sep) {
  std::vector<std::wstring> out;
  if (text.empty()) return out;
  if (sep.empty()) {
    out.emplace_back(text);
    return out;
  }
  size_t start = 0;
  for (;;) {
    size_t p = text.find(sep, start);
    out.emplace_back(text.substr(start, p == std::wstring_view::npos ? std::wstring_view::npos : p - start));
    if (p == std::wstring_view::npos) break;
    start = p + sep.size();
  }
  return out;
}

// Any one character of delims separates, whereas zStrTokW takes its separator as a whole string.
// Whether empty fields survive depends on quoteChar, as in Split.
size_t zStrTok(std::wstring_view text, std::vector<std::wstring>& out, std::wstring_view delims, wchar_t quoteChar) {
  return Split(text, out, quoteChar,
               [&](size_t i) -> size_t { return delims.find(text[i]) != std::wstring_view::npos ? 1 : 0; });
}

size_t zStrTokW(std::wstring_view text, std::vector<std::wstring>& out, std::wstring_view sep, wchar_t quoteChar) {
  if (sep == L"%n") {
    return Split(text, out, quoteChar, [&](size_t i) -> size_t {
      // A carriage return followed by a line feed is one separator of length 2, so in quote mode
      // it does not produce an empty line between them.
      if (text[i] == L'\r') return (i + 1 < text.size() && text[i + 1] == L'\n') ? 2 : 1;
      return text[i] == L'\n' ? 1 : 0;
    });
  }
  return Split(text, out, quoteChar, [&](size_t i) -> size_t {
    // An empty separator would match with length 0 everywhere; it is reported as no match, and the
    // text stays one field.
    return !sep.empty() && text.substr(i, sep.size()) == sep ? sep.size() : 0;
  });
}

std::vector<std::wstring> zcStrTok::StrTokFast(std::wstring_view text, std::wstring_view seps) {
  std::vector<std::wstring> out;
  size_t start = 0;
  // i runs one step past the last character so that the final piece is closed by the same code. An
  // empty text therefore gives one empty piece, unlike zStrSplit.
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || seps.find(text[i]) != std::wstring_view::npos) {
      out.emplace_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return out;
}

std::vector<std::wstring> zcStrTok::StrTokFastWX(std::wstring_view text, std::wstring_view seps) {
  std::vector<std::wstring> out = StrTokFast(text, seps);
  out.erase(std::remove_if(out.begin(), out.end(), [](const std::wstring& s) { return s.empty(); }), out.end());
  return out;
}

// Splits only outside tags and tagged parts: "a,<b>c,d</b>,e" at commas gives "a", "<b>c,d</b>"
// and "e". An opening tag that is never closed keeps the depth above 0, so the rest stays in one
// piece.
std::vector<std::wstring> zSmartSplit(std::wstring_view text, std::wstring_view sep, int flags) {
  std::vector<std::wstring> out;
  std::wstring piece;
  int depth = 0;
  // Trims before testing for emptiness, so with both flags a piece of blanks only is dropped.
  auto flush = [&]() {
    if (flags & zSMARTSPLIT_TRIM) zStrTrim(piece);
    if (!(flags & zSMARTSPLIT_SKIPEMPTY) || !piece.empty()) out.push_back(piece);
    piece.clear();
  };
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == L'<') {
      size_t close = text.find(L'>', i);
      // A "<" with no ">" after it is ordinary text and falls through to the separator test.
      if (close != std::wstring_view::npos) {
        std::wstring_view tag = text.substr(i, close - i + 1);
        // A closing tag without an opening one leaves the depth at 0 instead of making it
        // negative, which would stop the splitting. Self-closing tags and those starting with "<!"
        // or "<?" do not change the depth.
        if (tag.size() > 2 && tag[1] == L'/') depth = std::max(0, depth - 1);
        else if (tag.size() > 2 && tag[tag.size() - 2] != L'/' && tag[1] != L'!' && tag[1] != L'?') ++depth;
        piece.append(tag);
        i = close + 1;
        continue;
      }
    }
    if (depth == 0 && !sep.empty() && text.substr(i, sep.size()) == sep) {
      flush();
      i += sep.size();
      continue;
    }
    piece.push_back(text[i++]);
  }
  flush();
  if (text.empty() && (flags & zSMARTSPLIT_SKIPEMPTY)) out.clear();
  return out;
}

// ---- Numbers --------------------------------------------------------------------------------------

bool zStrIsTrueHelper(std::wstring_view text) {
  std::wstring t(text);
  zStrTrim(t);
  zMakeLower(t);
  // Anything not listed is false, including other numbers such as "2", which zParseSwitchText
  // takes as true.
  return t == L"t" || t == L"true" || t == L"1" || t == L"on" || t == L"y" || t == L"yes";
}

bool zStrIsTrueHelper(std::string_view text) { return zStrIsTrueHelper(zFromUTF8(text)); }

// Unlike zStrIsTrueHelper this reports whether the text is a switch value at all. For an unknown
// word it returns false and leaves value as it was, so the caller's default survives.
bool zParseSwitchText(std::wstring_view text, bool& value) {
  std::wstring t(text);
  zStrTrim(t);
  zMakeLower(t);
  if (t == L"true" || t == L"t" || t == L"yes" || t == L"on") {
    value = true;
    return true;
  }
  if (t == L"false" || t == L"f" || t == L"no" || t == L"off") {
    value = false;
    return true;
  }
  int64_t n = 0;
  if (!zParseInt64(t, n)) return false;
  value = n != 0;
  return true;
}

long zStringToLong(std::wstring_view text) { return LeadingInteger<long>(text); }
int zStringToInt(std::wstring_view text) { return LeadingInteger<int>(text); }
int64_t zStringToInt64(std::wstring_view text) { return LeadingInteger<int64_t>(text); }
double zStringToDouble(std::wstring_view text) { return ParseFloat<double>(text); }
float zStringToFloat(std::wstring_view text) { return ParseFloat<float>(text); }

// Takes digits only, so "-5" gives 0, as does a text without a number. Too large a number also
// gives 0 and is not held at the maximum as in LeadingInteger.
uint32_t zStringToID(std::wstring_view text) {
  uint64_t v = 0;
  size_t i = 0;
  while (i < text.size() && zIsWhitespace(text[i])) ++i;
  for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
    v = v * 10 + uint64_t(text[i] - L'0');
    // Tested after each digit, so v is at most UINT32_MAX before the next multiplication and the
    // 64-bit value cannot overflow.
    if (v > UINT32_MAX) return 0;
  }
  return static_cast<uint32_t>(v);
}

// The whole text must be one number apart from blanks around it. value changes only on success.
bool zParseInt64(std::wstring_view text, int64_t& value) {
  size_t a = 0, b = text.size();
  while (a < b && zIsWhitespace(text[a])) ++a;
  while (b > a && zIsWhitespace(text[b - 1])) --b;
  // from_chars takes no plus, so it is skipped here. The flag then forbids a minus after it, which
  // rejects "+-5".
  bool plus = a < b && text[a] == L'+';
  if (plus) ++a;
  if (a == b) return false;
  // Node IDs are parsed by the million when a file is read: short texts use a buffer on the stack.
  char small[32];
  std::string large;
  char* digits = small;
  // Only a text of more than 32 characters, for instance one with many leading zeros, needs the
  // heap.
  if (b - a > sizeof small) {
    large.resize(b - a);
    digits = large.data();
  }
  for (size_t i = a; i < b; ++i) {
    wchar_t c = text[i];
    // The check comes before narrowing to char, since a wide character cut to its low byte could
    // look like a digit.
    if (!((c >= L'0' && c <= L'9') || (c == L'-' && i == a && !plus))) return false;
    digits[i - a] = static_cast<char>(c);
  }
  int64_t v = 0;
  auto r = std::from_chars(digits, digits + (b - a), v);
  // Catches what the loop lets through: a lone minus has no digits, and too many digits overflow.
  if (r.ec != std::errc() || r.ptr != digits + (b - a)) return false;
  value = v;
  return true;
}

bool zParseInt32(std::wstring_view text, int32_t& value) {
  int64_t v = 0;
  // Goes through 64 bits so that a value outside the 32-bit range is refused, not cut.
  if (!zParseInt64(text, v) || v < INT32_MIN || v > INT32_MAX) return false;
  value = static_cast<int32_t>(v);
  return true;
}

bool zToNumber(std::wstring_view text, double& value) {
  bool whole = false;
  double v = ParseFloat<double>(text, &whole);
  // Stricter than zStringToDouble: "12px" is refused here, with value unchanged, while that
  // function gives 12.
  if (!whole) return false;
  value = v;
  return true;
}

std::wstring zIntToString(int64_t value) {
  std::string s = std::to_string(value);
  return std::wstring(s.begin(), s.end());
}

std::string& zUIntToStringA(std::string& s, uint32_t value) {
  s = std::to_string(value);
  return s;
}

std::wstring zFloatToString(float value) { return ShortestFloat(value); }
std::wstring zDoubleToString(double value) { return ShortestFloat(value); }

std::wstring zCommafyInt(uint64_t value) {
  std::string s = Commafy(value);
  return std::wstring(s.begin(), s.end());
}
std::string zCommafyIntC(uint64_t value) { return Commafy(value); }

void zCondenseNumberList(const std::vector<uint32_t>& numbers, std::vector<std::vector<uint32_t>>& runs) {
  runs.clear();
  // Works on a sorted copy without duplicates, so the caller's list keeps its order: 5, 3, 4, 9, 3
  // becomes the runs 3, 4, 5 and 9.
  std::vector<uint32_t> sorted(numbers);
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  for (uint32_t n : sorted) {
    if (runs.empty() || runs.back().back() == UINT32_MAX || runs.back().back() + 1 != n) runs.emplace_back();
    runs.back().push_back(n);
  }
}

// ---- Words and sentences ----------------------------------------------------------------------

size_t zNextWord(std::wstring_view text, size_t from, size_t& length, bool joined) {
  // Call it again with from set to the returned position plus length to walk through the words, as
  // zCountWords does. At the end it returns npos with a length of 0.
  size_t i = from;
  while (i < text.size() && !IsWordChar(text[i])) ++i;
  if (i >= text.size()) {
    length = 0;
    return std::wstring_view::npos;
  }
  size_t end = i;
  while (end < text.size()) {
    // A joiner belongs to the word only if a word character follows, and then both are taken in
    // one step. With joined, "don't" is one word of length 5; without it, "don" and "t". The
    // hyphen at the end of "well-" is left out.
    if (IsWordChar(text[end]))
      ++end;
    else if (joined && IsInnerJoiner(text[end]) && end + 1 < text.size() && IsWordChar(text[end + 1]))
      end += 2;
    else
      break;
  }
  length = end - i;
  return i;
}

// Returns the position just behind the last character that separates words, or 0 if there is none.
// "one two-th" gives 4, because the hyphen counts as part of the word.
size_t zLastWordBoundary(std::wstring_view text) {
  for (size_t i = text.size(); i > 0; --i)
    if (!IsWordChar(text[i - 1]) && !IsInnerJoiner(text[i - 1])) return i;
  return 0;
}

size_t zCountWords(std::wstring_view text) {
  size_t count = 0, length = 0;
  for (size_t pos = zNextWord(text, 0, length, true); pos != std::wstring_view::npos;
       pos = zNextWord(text, pos + length, length, true))
    ++count;
  return count;
}

namespace {
// The start of the next run of non-blanks at or after i, with i moved past it; i itself (and i
// left at the end) when none is left.
size_t NextToken(std::wstring_view text, size_t& i) {
  while (i < text.size() && zIsWhitespace(text[i])) ++i;
  // Trailing blanks leave s equal to i at the end of the text, so callers test i > s before
  // counting a token.
  const size_t s = i;
  while (i < text.size() && !zIsWhitespace(text[i])) ++i;
  return s;
}
}  // namespace

// Both read only as far as the token asked for: a results list asks for the first few words of
// every line's context, each of them many times (collocates, sort keys).
std::wstring zGetNthWord(std::wstring_view text, size_t n) {
  // n counts from 1, and 0 gives an empty text. Words here are runs of non-blanks, so punctuation
  // stays attached: the first word of "Yes, sir" is "Yes,", unlike with zNextWord.
  size_t i = 0;
  for (size_t seen = 0; n >= 1 && i < text.size();) {
    const size_t s = NextToken(text, i);
    if (i > s && ++seen == n) return std::wstring(text.substr(s, i - s));
  }
  return std::wstring();
}

std::wstring zGetNthWordFromEnd(std::wstring_view text, size_t n) {
  // Walks backwards and n counts from the end, so 1 is the last word. Blanks at the end of the
  // text are skipped first.
  size_t i = text.size(), seen = 0;
  while (n >= 1 && i > 0) {
    while (i > 0 && zIsWhitespace(text[i - 1])) --i;
    const size_t e = i;
    while (i > 0 && !zIsWhitespace(text[i - 1])) --i;
    if (e > i && ++seen == n) return std::wstring(text.substr(i, e - i));
  }
  return std::wstring();
}

size_t zCountTokens(std::wstring_view text) {
  size_t count = 0;
  for (size_t i = 0; i < text.size();) {
    const size_t s = NextToken(text, i);
    count += i > s ? 1 : 0;
  }
  return count;
}

int zFindSentenceBreakCharacterW(std::wstring_view text, size_t start, std::wstring_view) {
  // A start beyond the end finds nothing and gives -1. A position too large for int is held at
  // INT_MAX.
  for (size_t i = start; i < text.size(); ++i)
    if (IsSentenceBreak(text[i])) return int(std::min<size_t>(i, INT_MAX));
  return -1;
}

int zFindSentenceBreakCharacter(std::wstring_view text, std::wstring_view lang) {
  return zFindSentenceBreakCharacterW(text, 0, lang);
}

int zFindSentenceBreakCharacterFromEnd(std::wstring_view text, std::wstring_view) {
  // The test comes before the decrement, so the unsigned index stops after 0 instead of wrapping.
  for (size_t i = text.size(); i-- > 0;)
    if (IsSentenceBreak(text[i])) return int(std::min<size_t>(i, INT_MAX));
  return -1;
}

// ---- Characters -----------------------------------------------------------------------------------

bool zIsWhitespace(wchar_t c) {
  uint32_t u = static_cast<uint32_t>(c);
  // ASCII is answered without ICU: the space and the range from tab to carriage return. Beyond it
  // the Unicode property decides, so a no-break space is whitespace too.
  if (u < 0x80) return c == L' ' || (c >= L'\t' && c <= L'\r');
  return u <= 0x10FFFF && u_isUWhiteSpace(CP(c));
}

bool zIsPunctuation(wchar_t c) {
  uint32_t u = static_cast<uint32_t>(c);
  return u <= 0x10FFFF && u_ispunct(CP(c));
}

bool zIsBracket(wchar_t c) {
  // Unicode classes these two as mathematical symbols, so the category test below would miss them.
  if (c == L'<' || c == L'>') return true;
  uint32_t u = static_cast<uint32_t>(c);
  if (u > 0x10FFFF) return false;
  int8_t t = u_charType(CP(c));
  return t == U_START_PUNCTUATION || t == U_END_PUNCTUATION;
}

bool zIsNonLetter(wchar_t c) {
  uint32_t u = static_cast<uint32_t>(c);
  if (u > 0x10FFFF) return true;
  // Combining marks are not counted as non-letters, so an accent written as a separate character
  // does not break up a word. Digits are non-letters.
  return !u_isalpha(CP(c)) && !IsMark(CP(c));
}

wchar_t zStripDiacritic(wchar_t c) {
  uint32_t u = static_cast<uint32_t>(c);
  if (u < 0xC0 || u > 0x10FFFF || zIsSurrogateHi(u) || zIsSurrogateLo(u)) return c;
  // These letters come first because NFD would leave them whole.
  wchar_t extra = StripExtra(c);
  if (extra != c) return extra;
  std::u16string d = Normalize(NFD(), moWStringToUTF16(std::wstring_view(&c, 1)));
  std::wstring w = moUTF16ToWString(d);
  // One character after decomposition means there was no diacritic to remove.
  if (w.size() < 2) return c;
  for (size_t i = 1; i < w.size(); ++i)
    if (!IsMark(CP(w[i]))) return c;
  return w[0];
}

std::wstring zStripDiacritics(std::wstring_view text) {
  bool ascii = true;
  for (wchar_t c : text) ascii = ascii && static_cast<uint32_t>(c) < 0x80;
  // Pure ASCII has no diacritics, so both normalisations are skipped.
  if (ascii) return std::wstring(text);
  std::wstring decomposed = moUTF16ToWString(Normalize(NFD(), moWStringToUTF16(text)));
  std::wstring kept;
  kept.reserve(decomposed.size());
  for (wchar_t c : decomposed)
    if (u_charType(CP(c)) != U_NON_SPACING_MARK) kept.push_back(StripExtra(c));
  // NFD also split characters that lost nothing, such as Hangul syllables; NFC puts them together
  // again.
  return moUTF16ToWString(Normalize(NFC(), moWStringToUTF16(kept)));
}

void zStripDiacriticsInPlace(std::wstring& text) { text = zStripDiacritics(text); }

// Removes the two-character codes and turns "%%" into "%": "%bword%b 100%%" gives "word 100%". An
// unknown code such as "%x" and a "%" at the end stay as they are.
std::wstring zStripMarkup(std::wstring_view text) {
  std::wstring out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'%' && i + 1 < text.size()) {
      wchar_t n = text[i + 1];
      if (n == L'%') {
        out.push_back(L'%');
        // Skips the second "%" so that it cannot start a code of its own: "%%b" gives "%b".
        ++i;
        continue;
      }
      if (n == L'b' || n == L'i' || n == L'u' || n == L'k' || n == L'r' || n == L'l') {
        ++i;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

std::wstring zRandomUnicodeString(size_t minLen, size_t maxLen) {
  // uniform_int_distribution requires its lower bound not to exceed the upper one. Both bounds can
  // be drawn.
  if (maxLen < minLen) std::swap(minLen, maxLen);
  auto& rng = Rng();
  size_t len = std::uniform_int_distribution<size_t>(minLen, maxLen)(rng);
  std::uniform_int_distribution<uint32_t> any(0x20, 0x10FFFF), bmp(0x20, 0xFFFF);
  std::wstring out;
  while (out.size() < len) {
    // Mostly the Basic Multilingual Plane, where most assigned characters are.
    uint32_t c = (rng() % 4) ? bmp(rng) : any(rng);
    int8_t t = u_charType(UChar32(c));
    // A rejected draw adds nothing and the loop draws again, so the result still reaches the
    // chosen length.
    if (t == U_UNASSIGNED || t == U_CONTROL_CHAR || t == U_SURROGATE || t == U_PRIVATE_USE_CHAR) continue;
    out.push_back(static_cast<wchar_t>(c));
  }
  return out;
}

std::wstring zGenRandomJumble(size_t minLen, size_t maxLen, std::wstring_view chars) {
  // Without characters there is nothing to pick, and size() - 1 below would wrap. A character
  // listed twice in chars is picked twice as often.
  if (chars.empty()) return std::wstring();
  if (maxLen < minLen) std::swap(minLen, maxLen);
  auto& rng = Rng();
  size_t len = std::uniform_int_distribution<size_t>(minLen, maxLen)(rng);
  std::uniform_int_distribution<size_t> pick(0, chars.size() - 1);
  std::wstring out;
  out.reserve(len);
  for (size_t i = 0; i < len; ++i) out.push_back(chars[pick(rng)]);
  return out;
}

std::wstring zPointerToStringDec(const void* p) {
  std::string s = std::to_string(static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)));
  return std::wstring(s.begin(), s.end());
}

std::wstring zPointerToStringHex(const void* p) {
  char buf[32];
  // Going through uintptr_t and a fixed format gives the same form on any platform, with "0x0" for
  // null, where "%p" is implementation-defined.
  std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)));
  return std::wstring(buf, buf + std::strlen(buf));
}
