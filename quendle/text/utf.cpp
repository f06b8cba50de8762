// UTF-8 / UTF-16 / wide conversions.
#include "quendle/text/utf.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The code point that wide text holds at i, combining a stored surrogate pair; advances i.
// Lone surrogates and values above U+10FFFF come back as U+FFFD.
inline char32_t NextWide(std::wstring_view text, size_t& i) {
  uint32_t c = static_cast<uint32_t>(text[i++]);
  if (zIsSurrogateHi(c)) {
    if (i < text.size() && zIsSurrogateLo(static_cast<uint32_t>(text[i]))) {
      return zSurrogatePairToChar(c, static_cast<uint32_t>(text[i++]));
    }
    return kReplacement;
  }
  if (zIsSurrogateLo(c) || c > 0x10FFFF) return kReplacement;
  return c;
}

// Copies units from src[i] to out[w] four at a time while no unit of the four has a bit of `mask`
// set (each 16-bit lane of the mask the same), advancing i and w; stops before n.
template <class Unit>
inline void CopyFourAtATime(const char16_t* src, size_t& i, size_t n, Unit* out, size_t& w, uint64_t mask) {
  while (i + 4 <= n) {
    uint64_t four;
    std::memcpy(&four, src + i, sizeof four);
    if (four & mask) return;
    out[w] = static_cast<Unit>(src[i]);
    out[w + 1] = static_cast<Unit>(src[i + 1]);
    out[w + 2] = static_cast<Unit>(src[i + 2]);
    out[w + 3] = static_cast<Unit>(src[i + 3]);
    w += 4;
    i += 4;
  }
}

// Writes c as UTF-8 at dst; returns the number of bytes written.
inline size_t PutUTF8(char* dst, char32_t c) {
  if (c < 0x80) {
    dst[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    dst[0] = static_cast<char>(0xC0 | (c >> 6));
    dst[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    dst[0] = static_cast<char>(0xE0 | (c >> 12));
    dst[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    dst[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  dst[0] = static_cast<char>(0xF0 | (c >> 18));
  dst[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  dst[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  dst[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}

inline size_t UTF8Size(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

// Decodes one UTF-8 sequence at bytes[i]; advances i past it, or past the first byte only when the
// sequence is malformed (so every maximal bad subpart yields one U+FFFD). Returns false on error.
inline bool DecodeUTF8(std::string_view bytes, size_t& i, char32_t& out) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  unsigned char b0 = p[i];
  if (b0 < 0x80) {
    out = b0;
    ++i;
    return true;
  }
  size_t len;
  char32_t c;
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
    c = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    c = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;        // no overlong forms
    else if (b0 == 0xED) hi = 0x9F;   // no encoded surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    c = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    else if (b0 == 0xF4) hi = 0x8F;   // nothing above U+10FFFF
  } else {
    ++i;
    out = kReplacement;
    return false;
  }
  size_t k = 1;
  for (; k < len; ++k) {
    if (i + k >= n) break;
    unsigned char b = p[i + k];
    unsigned char l = (k == 1) ? lo : 0x80, h = (k == 1) ? hi : 0xBF;
    if (b < l || b > h) break;
    c = (c << 6) | (b & 0x3F);
  }
  if (k < len) {
    i += k;  // the valid prefix counts as one bad sequence
    out = kReplacement;
    return false;
  }
  i += len;
  out = c;
  return true;
}

}  // namespace

void zToUTF8(std::wstring_view text, std::string& out) {
  // Written in place into exactly the room it needs: a byte a character while the text is ASCII
  // (the common case), the rest measured at the first character that is not.
  const size_t n = text.size();
  out.clear();
  out.resize(n);
  size_t w = 0, i = 0;
  while (i < n && static_cast<uint32_t>(text[i]) < 0x80) out[w++] = static_cast<char>(text[i++]);
  if (i == n) return;
  out.resize(w + zUTF8Length(text.substr(i)));
  char* dst = out.data();
  while (i < n) {
    while (i < n && static_cast<uint32_t>(text[i]) < 0x80) dst[w++] = static_cast<char>(text[i++]);
    if (i < n) w += PutUTF8(dst + w, NextWide(text, i));
  }
}

void zAppendUTF8(std::string& out, std::wstring_view text) {
  // Written in place, a byte a character while the text is ASCII (eight characters tested and
  // narrowed at once where the processor has vectors, else four); the rest is measured once, at
  // its first character that is not.
  const size_t n = text.size();
  size_t w = out.size();
  out.resize(w + n);
  char* dst = out.data();
  const wchar_t* src = text.data();
  size_t i = 0;
#if defined(__SSE2__)
  static_assert(sizeof(wchar_t) == 4, "eight wide characters fill two vectors");
  const __m128i notASCII = _mm_set1_epi32(~0x7F), zero = _mm_setzero_si128();
  for (; i + 8 <= n; i += 8, w += 8) {
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 4));
    const __m128i high = _mm_and_si128(_mm_or_si128(lo, hi), notASCII);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(high, zero)) != 0xFFFF) break;
    // Every value is below 0x80: both packs keep it as it is.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + w), _mm_packus_epi16(_mm_packs_epi32(lo, hi), zero));
  }
#endif
  for (; i + 4 <= n; i += 4, w += 4) {
    const uint32_t a = static_cast<uint32_t>(src[i]), b = static_cast<uint32_t>(src[i + 1]),
                   c = static_cast<uint32_t>(src[i + 2]), d = static_cast<uint32_t>(src[i + 3]);
    if ((a | b | c | d) >= 0x80) break;
    dst[w] = static_cast<char>(a);
    dst[w + 1] = static_cast<char>(b);
    dst[w + 2] = static_cast<char>(c);
    dst[w + 3] = static_cast<char>(d);
  }
  while (i < n && static_cast<uint32_t>(src[i]) < 0x80) dst[w++] = static_cast<char>(src[i++]);
  if (i == n) return;
  out.resize(w + zUTF8Length(text.substr(i)));
  dst = out.data();
  while (i < n) {
    while (i < n && static_cast<uint32_t>(text[i]) < 0x80) dst[w++] = static_cast<char>(text[i++]);
    if (i < n) w += PutUTF8(dst + w, NextWide(text, i));
  }
}

size_t zWriteUTF8(std::wstring_view text, char* out) {
  size_t w = 0, i = 0;
  const size_t n = text.size();
  while (i < n) {
    const uint32_t c = static_cast<uint32_t>(text[i]);
    if (c < 0x80) {
      out[w++] = static_cast<char>(c);
      ++i;
    } else {
      w += PutUTF8(out + w, NextWide(text, i));
    }
  }
  return w;
}

void zAppendUTF8Char(std::string& out, char32_t c) {
  if (zIsSurrogateHi(c) || zIsSurrogateLo(c) || c > 0x10FFFF) c = kReplacement;
  char buf[4];
  out.append(buf, PutUTF8(buf, c));
}

std::string zToUTF8(std::wstring_view text) {
  std::string out;
  zToUTF8(text, out);
  return out;
}

void zFromUTF8Append(std::string_view bytes, std::wstring& out) {
  // Never more characters than bytes: size once, write in place, trim at the end.
  size_t w = out.size();
  out.resize(w + bytes.size());
  wchar_t* dst = out.data();
  size_t i = 0;
  while (i < bytes.size()) {
    // Runs of plain bytes go eight at a time.
    uint64_t eight;
    while (i + 8 <= bytes.size() && (std::memcpy(&eight, bytes.data() + i, 8), (eight & 0x8080808080808080ull) == 0)) {
      for (size_t k = 0; k < 8; ++k) dst[w + k] = static_cast<wchar_t>(static_cast<unsigned char>(bytes[i + k]));
      w += 8;
      i += 8;
    }
    // Then up to the next byte that is not plain (fewer than eight), a byte at a time.
    while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80)
      dst[w++] = static_cast<wchar_t>(static_cast<unsigned char>(bytes[i++]));
    if (i == bytes.size()) break;
    char32_t c;
    DecodeUTF8(bytes, i, c);
    dst[w++] = static_cast<wchar_t>(c);
  }
  out.resize(w);
}

std::wstring zFromUTF8(std::string_view bytes) {
  std::wstring out;
  zFromUTF8Append(bytes, out);
  return out;
}

std::wstring moFromUTF8(const char* bytes) { return bytes ? zFromUTF8(bytes) : std::wstring(); }

const wchar_t* moFromUTF8LUA(const char* bytes) {
  thread_local std::array<std::wstring, 16> ring;
  thread_local size_t next = 0;
  std::wstring& slot = ring[next];
  next = (next + 1) % ring.size();
  slot.clear();
  if (bytes) zFromUTF8Append(bytes, slot);
  return slot.c_str();
}

zsUTF8Map::zsUTF8Map(char32_t (*map)(char32_t)) : pMap(map) {
  for (char32_t c = 0; c < 0x80; ++c) {
    const char32_t m = map(c);
    aAscii[c] = static_cast<unsigned char>(m < 0x80 ? m : c);
  }
  for (char32_t c = 0x80; c < 0x800; ++c) {
    char32_t m = map(c);
    if (m > 0x10FFFF || (m >= 0xD800 && m <= 0xDFFF)) m = kReplacement;
    char bytes[4];
    const size_t n = PutUTF8(bytes, m);
    // Every character below U+0800 maps within the Basic Multilingual Plane (three bytes at most).
    uint32_t packed = static_cast<uint32_t>(n < 4 ? n : 0) << 24;
    for (size_t k = 0; k < n && k < 3; ++k) packed |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[k])) << (8 * k);
    aTwoByte[c - 0x80] = packed;
  }
}

size_t zMapUTF8(std::string_view bytes, char* dst, const zsUTF8Map& map, bool& wellFormed) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  size_t i = 0, w = 0;
  bool good = true;
  while (i < n) {
    const unsigned char b = p[i];
    if (b < 0x80) {
      dst[w++] = static_cast<char>(map.aAscii[b]);
      ++i;
      continue;
    }
    // A two-byte sequence (Latin, Greek, Cyrillic, Hebrew, Arabic ...): its mapping from the table.
    if (b >= 0xC2 && b <= 0xDF && i + 1 < n && (p[i + 1] & 0xC0) == 0x80) {
      const uint32_t packed = map.aTwoByte[(((b & 0x1Fu) << 6) | (p[i + 1] & 0x3Fu)) - 0x80];
      if (packed >> 24) {
        dst[w] = static_cast<char>(packed & 0xFF);
        dst[w + 1] = static_cast<char>((packed >> 8) & 0xFF);
        dst[w + 2] = static_cast<char>((packed >> 16) & 0xFF);
        w += packed >> 24;
        i += 2;
        continue;
      }
    }
    char32_t c;
    good = DecodeUTF8(bytes, i, c) && good;
    c = map.pMap(c);
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacement;
    w += PutUTF8(dst + w, c);
  }
  wellFormed = good;
  return w;
}

bool zMapUTF8(std::string_view bytes, std::string& out, const zsUTF8Map& map) {
  // Every byte in starts at most one character out, of at most four bytes.
  if (out.size() < 4 * bytes.size()) out.resize(4 * bytes.size());
  bool wellFormed = true;
  out.resize(zMapUTF8(bytes, out.data(), map, wellFormed));
  return wellFormed;
}

bool zIsUTF8Of(std::string_view bytes, std::wstring_view text) {
  // zToUTF8 writes only well-formed UTF-8, whose decoding is one to one: the bytes match when
  // they decode without error to the code points zToUTF8 reads from text.
  size_t i = 0, k = 0;
  const size_t n = bytes.size(), m = text.size();
  while (i < n && k < m) {
    const unsigned char b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      if (static_cast<uint32_t>(text[k]) != b) return false;
      ++i;
      ++k;
      continue;
    }
    char32_t c;
    if (!DecodeUTF8(bytes, i, c) || NextWide(text, k) != c) return false;
  }
  return i == n && k == m;
}

size_t zUTF8Length(std::wstring_view text) {
  size_t n = 0, i = 0;
  while (i < text.size()) n += UTF8Size(NextWide(text, i));
  return n;
}

bool zIsValidUTF8(std::string_view bytes) {
  size_t i = 0;
  char32_t c;
  while (i < bytes.size()) {
    // Runs of plain bytes go eight at a time.
    uint64_t w;
    while (i + 8 <= bytes.size() && (std::memcpy(&w, bytes.data() + i, 8), (w & 0x8080808080808080ull) == 0)) i += 8;
    if (i < bytes.size() && !DecodeUTF8(bytes, i, c)) return false;
  }
  return true;
}

std::u16string moWStringToUTF16(std::wstring_view text) {
  std::u16string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    char32_t c = NextWide(text, i);
    if (c < 0x10000) {
      out.push_back(static_cast<char16_t>(c));
    } else {
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    }
  }
  return out;
}

size_t zUTF16ToWide(std::u16string_view text, wchar_t* out) {
  size_t n = 0;
  const char16_t* src = text.data();
  for (size_t i = 0; i < text.size(); ++i) {
    // Units below U+8000 (no surrogates among them) go four at a time.
    CopyFourAtATime(src, i, text.size(), out, n, 0x8000800080008000ull);
    if (i == text.size()) break;
    uint32_t c = text[i];
    if (c < 0xD800 || c > 0xDFFF) {
      out[n++] = static_cast<wchar_t>(c);
    } else if (zIsSurrogateHi(c) && i + 1 < text.size() && zIsSurrogateLo(text[i + 1])) {
      out[n++] = static_cast<wchar_t>(zSurrogatePairToChar(c, text[i + 1]));
      ++i;
    } else {
      out[n++] = static_cast<wchar_t>(kReplacement);
    }
  }
  return n;
}

void zUTF16ToUTF8(std::u16string_view text, std::string& out) {
  // At most three bytes a unit (a pair's four bytes come from two units): sized once, written in
  // place, trimmed at the end. ASCII goes four units at a time.
  const size_t n = text.size();
  out.resize(n * 3);
  char* dst = out.data();
  const char16_t* src = text.data();
  size_t w = 0;
  for (size_t i = 0; i < n; ++i) {
    CopyFourAtATime(src, i, n, dst, w, 0xFF80FF80FF80FF80ull);
    if (i == n) break;
    uint32_t c = src[i];
    if (c < 0x80) {
      dst[w++] = static_cast<char>(c);
    } else if (c < 0xD800 || c > 0xDFFF) {
      w += PutUTF8(dst + w, c);
    } else if (zIsSurrogateHi(c) && i + 1 < n && zIsSurrogateLo(text[i + 1])) {
      w += PutUTF8(dst + w, zSurrogatePairToChar(c, text[i + 1]));
      ++i;
    } else {
      w += PutUTF8(dst + w, kReplacement);
    }
  }
  out.resize(w);
}

void zAssignUTF16(std::wstring& out, std::u16string_view text) {
  out.resize(text.size());
  out.resize(zUTF16ToWide(text, out.data()));
}

std::wstring moUTF16ToWString(std::u16string_view text) {
  std::wstring out(text.size(), L'\0');
  out.resize(zUTF16ToWide(text, out.data()));
  return out;
}

void zRepairUTF16(char16_t* units, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    uint32_t c = units[i];
    if (c < 0xD800 || c > 0xDFFF) continue;
    if (zIsSurrogateHi(c) && i + 1 < n && zIsSurrogateLo(units[i + 1])) ++i;
    else units[i] = static_cast<char16_t>(kReplacement);
  }
}

size_t zUTF16Length(std::wstring_view text) {
  size_t n = 0;
  for (wchar_t w : text) n += (static_cast<uint32_t>(w) >= 0x10000 && static_cast<uint32_t>(w) <= 0x10FFFF) ? 2 : 1;
  return n;
}

namespace {
// The first UTF-16 code unit of a character; characters that share it compare by their code
// point, which orders their low surrogates the same way.
uint32_t FirstUTF16Unit(uint32_t c) {
  return (c >= 0x10000 && c <= 0x10FFFF) ? 0xD800 + ((c - 0x10000) >> 10) : c;
}
}  // namespace

int zCompareUTF16Order(std::wstring_view a, std::wstring_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const uint32_t x = static_cast<uint32_t>(a[i]), y = static_cast<uint32_t>(b[i]);
    if (x == y) continue;
    const uint32_t ux = FirstUTF16Unit(x), uy = FirstUTF16Unit(y);
    if (ux != uy) return ux < uy ? -1 : 1;
    return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

namespace {
// The character's place in zCompareUTF16Order's order of single characters (21 bits for
// characters up to U+10FFFF): the lone high surrogate h comes just before the characters whose
// UTF-16 form begins with h, and those in the order of their low surrogate.
uint64_t UTF16OrderRank(uint32_t c) {
  if (c < 0xD800) return c;
  if (c < 0xDC00) return 0xD800 + uint64_t(c - 0xD800) * 1025;
  if (c < 0x10000) return 0xD800 + 1024 * 1025 + uint64_t(c - 0xDC00);
  const uint32_t v = c - 0x10000;
  return 0xD800 + uint64_t(v >> 10) * 1025 + 1 + (v & 0x3FF);
}
}  // namespace

void zUTF16OrderKey(std::wstring_view text, uint64_t key[zUTF16_ORDER_KEY_WORDS]) {
  constexpr uint64_t kMax = (1u << 21) - 1;
  bool beyond = false;  // past a value above U+10FFFF every slot is the largest
  for (size_t k = 0; k < zUTF16_ORDER_KEY_WORDS; ++k) {
    key[k] = 0;
    for (size_t i = 3 * k; i < 3 * k + 3; ++i) {
      const uint32_t c = i < text.size() ? static_cast<uint32_t>(text[i]) : 0;
      beyond = beyond || c > 0x10FFFF;
      key[k] = (key[k] << 21) | (beyond ? kMax : (i < text.size() ? UTF16OrderRank(c) : 0));
    }
  }
}

size_t zIndexToUTF16Offset(std::wstring_view text, size_t index) {
  if (index > text.size()) index = text.size();
  return zUTF16Length(text.substr(0, index));
}

size_t zUTF16OffsetToIndex(std::wstring_view text, size_t offset) {
  size_t units = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t w = static_cast<uint32_t>(text[i]);
    size_t width = (w >= 0x10000 && w <= 0x10FFFF) ? 2 : 1;
    if (units + width > offset) return i;
    units += width;
  }
  return text.size();
}

char32_t zUTF16StringCharToUTF32(const std::wstring& s, size_t i) {
  size_t offset = 0;
  for (size_t k = 0; k < s.size(); ++k) {
    const uint32_t c = static_cast<uint32_t>(s[k]);
    const size_t units = c > 0xFFFF ? 2 : 1;
    if (i < offset + units) {
      if (i > offset) return static_cast<char32_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
      if (zIsSurrogateHi(c) && k + 1 < s.size() && zIsSurrogateLo(static_cast<uint32_t>(s[k + 1])))
        return zSurrogatePairToChar(c, static_cast<uint32_t>(s[k + 1]));
      return c;
    }
    offset += units;
  }
  return 0;
}

std::wstring zUTF32CharToString(char32_t cp) {
  if (cp == 0) return std::wstring();
  if (cp > 0x10FFFF) cp = kReplacement;
  return std::wstring(1, static_cast<wchar_t>(cp));
}

std::wstring zUTF32ToStr(const char32_t* text) {
  std::wstring out;
  if (!text) return out;
  for (; *text; ++text) out.push_back(static_cast<wchar_t>(*text > 0x10FFFF ? kReplacement : *text));
  return out;
}
