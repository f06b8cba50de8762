// Encoding ids, names, byte-order marks, detection and conversions.
#include "quendle/text/encoding.h"

#include <unicode/ucnv.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>

#include "quendle/text/encoding_internal.h"
#include "quendle/text/utf.h"

int g_nEncoding = zENCODING_UTF8;

void zSetupDefaultEncoding() { g_nEncoding = zENCODING_UTF8; }

namespace {

// One lookup row. The name must be lower case, because zGetEncodingByName folds its input before
// an exact compare; that is why "unicodefffe" stands here in lower case while zGetEncodingName
// returns it in mixed case.
struct NameEntry {
  const char* name;
  int encoding;
};
// The first name of each id is its canonical name.
constexpr NameEntry kNames[] = {
    {"us-ascii", zENCODING_USASCII},       {"ascii", zENCODING_USASCII},
    {"iso-8859-1", zENCODING_ISO8859_1},   {"iso8859-1", zENCODING_ISO8859_1},
    {"latin1", zENCODING_ISO8859_1},       {"latin-1", zENCODING_ISO8859_1},
    {"windows-1252", zENCODING_WINDOWS1252}, {"cp1252", zENCODING_WINDOWS1252},
    {"windows-1255", zENCODING_WINDOWS1255}, {"cp1255", zENCODING_WINDOWS1255},
    {"unicode", zENCODING_UTF16LE},        {"utf-16le", zENCODING_UTF16LE},
    {"utf16le", zENCODING_UTF16LE},        {"utf-16", zENCODING_UTF16LE},
    {"unicodefffe", zENCODING_UTF16BE},    {"utf-16be", zENCODING_UTF16BE},
    {"utf16be", zENCODING_UTF16BE},        {"utf-8", zENCODING_UTF8},
    {"utf8", zENCODING_UTF8},
};

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string Trimmed(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n"), e = s.find_last_not_of(" \t\r\n");
  // Blank input leaves b at npos, where substr would throw, so it is answered with an empty string
  // first.
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// Decoding and encoding tables of a single-byte encoding.
struct SingleByteTable {
  std::array<char32_t, 256> toUnicode{};
  std::unordered_map<char32_t, uint8_t> fromUnicode;
};

// Starts from the identity map, which is already complete for ISO-8859-1, and then replaces the
// upper half, 0x80 to 0xFF, for the other encodings.
SingleByteTable BuildTable(int encoding) {
  SingleByteTable t;
  for (int b = 0; b < 256; ++b) t.toUnicode[b] = static_cast<char32_t>(b);
  if (encoding == zENCODING_USASCII) {
    for (int b = 0x80; b < 256; ++b) t.toUnicode[b] = 0xFFFD;
  } else if (encoding == zENCODING_WINDOWS1252 || encoding == zENCODING_WINDOWS1255) {
    UErrorCode err = U_ZERO_ERROR;
    UConverter* cnv = ucnv_open(encoding == zENCODING_WINDOWS1252 ? "windows-1252" : "windows-1255", &err);
    if (U_SUCCESS(err) && cnv) {
      // With the STOP callback an unmapped byte ends in an error, which the loop turns into
      // U+FFFD, rather than in a substitution made by ICU.
      ucnv_setToUCallBack(cnv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
      for (int b = 0x80; b < 256; ++b) {
        char in = static_cast<char>(b);
        UChar out[4];
        // ICU calls do nothing when err already holds a failure, so a byte that failed must not
        // leave its code for the next one.
        err = U_ZERO_ERROR;
        ucnv_reset(cnv);
        int32_t n = ucnv_toUChars(cnv, out, 4, &in, 1, &err);
        t.toUnicode[b] = (U_SUCCESS(err) && n == 1) ? static_cast<char32_t>(out[0]) : 0xFFFD;
      }
      ucnv_close(cnv);
    } else {
      // Without an ICU converter the table still works for ASCII; the upper half decodes to U+FFFD
      // and nothing encodes into it.
      for (int b = 0x80; b < 256; ++b) t.toUnicode[b] = 0xFFFD;
    }
  }
  // Runs downwards so that, if two bytes share a code point, the lowest byte is written last and
  // wins. U+FFFD gets no entry, so encoding never produces an unmapped byte.
  for (int b = 255; b >= 0; --b)
    if (t.toUnicode[b] != 0xFFFD) t.fromUnicode[t.toUnicode[b]] = static_cast<uint8_t>(b);
  return t;
}

// Builds all four tables on the first call; C++ makes the initialisation of local statics
// thread-safe, and the reference stays valid until the program ends. An id without a case of its
// own gets windows-1252, so moMBToWC and moWCToMB resolve the id and handle the Unicode encodings
// before they come here.
const SingleByteTable& TableFor(int encoding) {
  static const SingleByteTable ascii = BuildTable(zENCODING_USASCII);
  static const SingleByteTable latin1 = BuildTable(zENCODING_ISO8859_1);
  static const SingleByteTable w1252 = BuildTable(zENCODING_WINDOWS1252);
  static const SingleByteTable w1255 = BuildTable(zENCODING_WINDOWS1255);
  switch (encoding) {
    case zENCODING_USASCII: return ascii;
    case zENCODING_ISO8859_1: return latin1;
    case zENCODING_WINDOWS1255: return w1255;
    default: return w1252;
  }
}

// Resolves an id in three steps: itself, then g_nEncoding, then UTF-8. The result is a known id,
// so switches on it need no case for zENCODING_NONE.
int Effective(int encoding) {
  if (zIsKnownEncoding(encoding)) return encoding;
  return zIsKnownEncoding(g_nEncoding) ? g_nEncoding : zENCODING_UTF8;
}

}  // namespace

const char32_t* zd_text_detail::SingleByteTable(int encoding) { return TableFor(encoding).toUnicode.data(); }
int zd_text_detail::EffectiveEncoding(int encoding) { return Effective(encoding); }

int zGetEncodingByName(const std::string& name, int defaultEncoding) {
  std::string key = Lower(Trimmed(name));
  for (const NameEntry& e : kNames)
    if (key == e.name) return e.encoding;
  return defaultEncoding;
}

int zGetEncodingByNameW(const std::wstring& name, int defaultEncoding) {
  return zGetEncodingByName(zToUTF8(name), defaultEncoding);
}

std::string zGetEncodingName(int encoding) {
  if (encoding == zENCODING_UTF16BE) return "unicodeFFFE";
  // The first match wins, so the row order in kNames decides: zENCODING_UTF16LE gives "unicode",
  // not "utf-16le".
  for (const NameEntry& e : kNames)
    if (e.encoding == encoding) return e.name;
  return std::string();
}

bool zIsKnownEncoding(int encoding) {
  switch (encoding) {
    case zENCODING_USASCII: case zENCODING_ISO8859_1: case zENCODING_WINDOWS1252:
    case zENCODING_WINDOWS1255: case zENCODING_UTF16LE: case zENCODING_UTF16BE: case zENCODING_UTF8:
      return true;
    default:
      return false;
  }
}

int zDetectBOM(const void* data, size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  if (size >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) return zBOM_UTF8;
  if (size >= 2 && p[0] == 0xFF && p[1] == 0xFE) return zBOM_UTF16LE;
  if (size >= 2 && p[0] == 0xFE && p[1] == 0xFF) return zBOM_UTF16BE;
  return zBOM_NONE;
}

size_t zBOMSize(int bomKind) {
  switch (bomKind) {
    case zBOM_UTF8: return 3;
    case zBOM_UTF16LE: case zBOM_UTF16BE: return 2;
    default: return 0;
  }
}

std::string zGetBOM(int bomKind) {
  switch (bomKind) {
    case zBOM_UTF8: return "\xEF\xBB\xBF";
    case zBOM_UTF16LE: return "\xFF\xFE";
    case zBOM_UTF16BE: return "\xFE\xFF";
    default: return std::string();
  }
}

int zBOMKindToEncoding(int bomKind) {
  switch (bomKind) {
    case zBOM_UTF8: return zENCODING_UTF8;
    case zBOM_UTF16LE: return zENCODING_UTF16LE;
    case zBOM_UTF16BE: return zENCODING_UTF16BE;
    default: return zENCODING_NONE;
  }
}

int zEncodingToBOMKind(int encoding) {
  switch (encoding) {
    case zENCODING_UTF8: return zBOM_UTF8;
    case zENCODING_UTF16LE: return zBOM_UTF16LE;
    case zENCODING_UTF16BE: return zBOM_UTF16BE;
    default: return zBOM_NONE;
  }
}

// The order of the tests matters: UTF-16 text in ASCII characters consists of bytes below 0x80, so
// the ASCII test further down would return fallback for it if the zero bytes were not counted
// first.
int zDetectEncoding(const void* data, size_t size, int fallback) {
  const auto* p = static_cast<const unsigned char*>(data);
  int bom = zDetectBOM(data, size);
  if (bom != zBOM_NONE) return zBOMKindToEncoding(bom);
  if (size == 0) return fallback;
  // UTF-16 without a mark: text in Latin scripts has a zero in one half of (nearly) every unit and
  // none in the other.
  if (size >= 4) {
    size_t units = size / 2, zeroEven = 0, zeroOdd = 0, i = 0;
    // Eight bytes without a zero among them count nothing: skipped a word at a time.
    for (; i + 8 <= size; i += 8) {
      uint64_t w;
      std::memcpy(&w, p + i, 8);
      // The expression is nonzero exactly when some byte of w is zero, whatever the byte order of
      // the machine. i stays a multiple of 8, so k is an even offset and k + 1 an odd one.
      if (((w - 0x0101010101010101ull) & ~w & 0x8080808080808080ull) == 0) continue;
      for (size_t k = i; k < i + 8; k += 2) {
        zeroEven += p[k] == 0;
        zeroOdd += p[k + 1] == 0;
      }
    }
    for (; i + 1 < size; i += 2) {
      zeroEven += p[i] == 0;
      zeroOdd += p[i + 1] == 0;
    }
    // At least 40 percent of the units must have a zero in one half, and the other half must have
    // none. "Hello" in UTF-16LE gives units 5, zeroOdd 5 and zeroEven 0; 50 >= 20, so the answer
    // is UTF-16LE.
    if (zeroEven == 0 && zeroOdd * 10 >= units * 4) return zENCODING_UTF16LE;
    if (zeroOdd == 0 && zeroEven * 10 >= units * 4) return zENCODING_UTF16BE;
  }
  bool nonAscii = false;
  size_t at = 0;
  for (uint64_t w; at + 8 <= size && !nonAscii; at += 8) {
    std::memcpy(&w, p + at, 8);
    nonAscii = (w & 0x8080808080808080ull) != 0;
  }
  for (; at < size && !nonAscii; ++at) nonAscii = p[at] >= 0x80;
  if (!nonAscii) return fallback;
  // Valid UTF-8, allowing the head to end inside a sequence.
  std::string_view bytes(reinterpret_cast<const char*>(p), size);
  // Walks back over at most three continuation bytes to the lead byte of the last sequence. For a
  // head ending in E2 82, back is 1 and need is 3; 2 < 3, so both bytes are dropped before the
  // check and the cut does not count as invalid.
  size_t end = size, back = 0;
  while (back < 3 && end > 0 && (p[end - 1] & 0xC0) == 0x80) {
    --end;
    ++back;
  }
  if (end > 0 && p[end - 1] >= 0xC0) {
    unsigned char lead = p[end - 1];
    size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (back + 1 < need) bytes = bytes.substr(0, end - 1);  // cut sequence at the end of the head
  }
  return zIsValidUTF8(bytes) ? zENCODING_UTF8 : fallback;
}

std::wstring moMBToWC(const std::string& bytes, int encoding) {
  encoding = Effective(encoding);
  std::wstring out;
  switch (encoding) {
    case zENCODING_UTF8:
      return zFromUTF8(bytes);
    case zENCODING_UTF16LE:
    case zENCODING_UTF16BE: {
      std::u16string units;
      units.reserve(bytes.size() / 2);
      bool le = encoding == zENCODING_UTF16LE;
      // Stops before an odd last byte, which becomes U+FFFD below: the bytes 41 00 42 in UTF-16LE
      // give "A" and U+FFFD.
      for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        units.push_back(static_cast<char16_t>(le ? (a | (b << 8)) : ((a << 8) | b)));
      }
      out = moUTF16ToWString(units);
      if (bytes.size() % 2) out.push_back(static_cast<wchar_t>(0xFFFD));
      return out;
    }
    default: {
      const SingleByteTable& t = TableFor(encoding);
      out.resize(bytes.size());
      for (size_t i = 0; i < bytes.size(); ++i)
        out[i] = static_cast<wchar_t>(t.toUnicode[static_cast<unsigned char>(bytes[i])]);
      return out;
    }
  }
}

std::string moWCToMB(const std::wstring& text, int encoding) {
  encoding = Effective(encoding);
  switch (encoding) {
    case zENCODING_UTF8:
      return zToUTF8(text);
    case zENCODING_UTF16LE:
    case zENCODING_UTF16BE: {
      std::u16string units = moWStringToUTF16(text);
      std::string out(units.size() * 2, '\0');
      bool le = encoding == zENCODING_UTF16LE;
      for (size_t i = 0; i < units.size(); ++i) {
        out[2 * i + (le ? 0 : 1)] = static_cast<char>(units[i] & 0xFF);
        out[2 * i + (le ? 1 : 0)] = static_cast<char>(units[i] >> 8);
      }
      return out;
    }
    default: {
      const SingleByteTable& t = TableFor(encoding);
      std::string out;
      out.reserve(text.size());
      for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = zUTF16StringCharToUTF32(text, i);
        // Where wchar_t has 16 bits, a character beyond U+FFFF takes two elements; skipping the
        // second gives one "?" for the pair, not two. Where it has 32 bits, the surrogate test
        // fails and i moves by one.
        if (c >= 0x10000 && zIsSurrogateHi(static_cast<uint32_t>(text[i]))) ++i;
        auto it = t.fromUnicode.find(c);
        out.push_back(it == t.fromUnicode.end() ? '?' : static_cast<char>(it->second));
      }
      return out;
    }
  }
}
