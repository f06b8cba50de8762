// Escaping and unescaping for HTML, XML, CSV, URLs and script strings; XML names.
#include "quendle/text/escape.h"

#include <array>
#include <cstdint>

#include "quendle/base/log.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

namespace {

// Converts text to and from the escaped forms used in HTML, XML, CSV, URLs, scripts and style
// sheets, and checks XML names and link targets. References are decoded by Unescape, which scans
// the text and hands an ampersand to DecodeReference; flags choose between HTML, XML and
// hexadecimal-only decoding. XML escaping goes through the EscapeXML template, steered by an
// XMLEscapeRules value and writing wide text or UTF-8; EscapeXML8 copies valid UTF-8 in runs and
// passes special bytes to that same template. Apart from constant tables, the state kept between
// calls is a per-thread decode buffer.
bool IsNameStart(uint32_t c) {
  return c == ':' || (c >= 'A' && c <= 'Z') || c == '_' || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0xD6) ||
         (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
         (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
         (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
         (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

// Widens IsNameStart by the characters that may follow a first one but not be it, such as digits,
// '-' and '.'. So '7' passes here and fails there, and zMakeValidXMLName relies on that difference
// to decide when a prefix is needed.
bool IsNameChar(uint32_t c) {
  return IsNameStart(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
         (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// Decodes one reference at text[i] == '&'. Returns the characters consumed (0 when it is not a
// reference this decoder handles) and the decoded text.
size_t DecodeReference(std::wstring_view text, size_t i, bool hexOnly, bool html, std::wstring& out,
                       bool keepInvalid = false) {
  // Offsets count from the ampersand. For "&#x41;" semi - i is 5, the body is "#x41" and 6
  // characters are consumed. With no semicolon, or one more than 32 positions on, the ampersand is
  // ordinary text.
  size_t semi = text.find(L';', i);
  if (semi == std::wstring_view::npos || semi - i > 32) return 0;
  std::wstring_view body = text.substr(i + 1, semi - i - 1);
  if (body.size() >= 2 && body[0] == L'#') {
    bool hex = body[1] == L'x' || body[1] == L'X';
    if (hexOnly && !hex) return 0;
    std::wstring_view digits = body.substr(hex ? 2 : 1);
    // "&#x;" ends here: without a digit there is no value, so it stays as written.
    if (digits.empty()) return 0;
    uint32_t v = 0;
    for (wchar_t c : digits) {
      uint32_t d;
      if (c >= L'0' && c <= L'9') d = uint32_t(c - L'0');
      else if (hex && c >= L'a' && c <= L'f') d = uint32_t(c - L'a' + 10);
      else if (hex && c >= L'A' && c <= L'F') d = uint32_t(c - L'A' + 10);
      else return 0;
      // Hexadecimal "41" gives 4, then 4 * 16 + 1 = 65, the letter A. Once v has been set to
      // 0x110000, one more step gives at most 0x110000F, which still fits 32 bits and is set back
      // again.
      v = v * (hex ? 16 : 10) + d;
      if (v > 0x10FFFF) v = 0x110000;  // stays out of range without overflowing
    }
    if (v == 0 || v > 0x10FFFF || zIsSurrogateHi(v) || zIsSurrogateLo(v)) {
      // Returning before the push_back leaves out untouched, so the caller can copy the reference
      // through unchanged.
      if (keepInvalid) return 0;
      v = 0xFFFD;
    }
    out.push_back(static_cast<wchar_t>(v));
    return semi - i + 1;
  }
  if (hexOnly) return 0;
  struct Named {
    const wchar_t* name;
    wchar_t c;
  };
  static const Named kNamed[] = {{L"amp", L'&'}, {L"lt", L'<'}, {L"gt", L'>'}, {L"quot", L'"'}, {L"apos", L'\''}, {L"nbsp", L'\u00A0'}};
  for (const Named& n : kNamed) {
    // The entry is recognised by its character, not its name. XML predefines the other five names
    // but not this one.
    if (!html && n.c == L'\u00A0') continue;
    if (body == n.name) {
      out.push_back(n.c);
      return semi - i + 1;
    }
  }
  return 0;
}

std::wstring Unescape(std::wstring_view text, bool hexOnly, bool html, bool keepInvalid = false) {
  std::wstring out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (text[i] == L'&') {
      size_t n = DecodeReference(text, i, hexOnly, html, out, keepInvalid);
      // A count of 0 means nothing was appended, so the ampersand is copied as itself and the scan
      // goes on just after it. Decoded characters are not scanned again: "&amp;lt;" becomes
      // "&lt;", not "<".
      if (n) {
        i += n;
        continue;
      }
    }
    out.push_back(text[i++]);
  }
  return out;
}

struct XMLEscapeRules {
  bool quot = false;      // " as &quot;
  bool apos = false;      // ' as &apos;
  bool spaceRefs = false; // tab, LF, CR as references (attribute values)
  bool crRef = false;     // CR as a reference
  // Controls below U+0020 that XML forbids become decimal references; when false they are dropped.
  bool controlRefs = false;
};

// Output of the escaper: wide text, or UTF-8 encoded as it goes.
inline void PutChar(std::wstring& out, char32_t c) { out.push_back(static_cast<wchar_t>(c)); }
inline void PutChar(std::string& out, char32_t c) {
  if (c < 0x80) out.push_back(static_cast<char>(c));
  else zAppendUTF8Char(out, c);
}
inline void PutASCII(std::wstring& out, const char* s) {
  while (*s) out.push_back(static_cast<wchar_t>(*s++));
}
inline void PutASCII(std::string& out, const char* s) { out += s; }

// Appends to out without an exact reserve, which on every call would defeat geometric growth.
template <class Out>
void EscapeXML(Out& out, std::wstring_view text, const XMLEscapeRules& r) {
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = static_cast<uint32_t>(text[i]);
    // The pair has to be joined before the zIsXMLChar test, which refuses either half alone. The
    // joined value needs no test of its own: pairs start at U+10000, where XML allows the
    // characters and none needs escaping.
    if (zIsSurrogateHi(c) && i + 1 < text.size() && zIsSurrogateLo(static_cast<uint32_t>(text[i + 1]))) {
      PutChar(out, zSurrogatePairToChar(c, static_cast<uint32_t>(text[++i])));
      continue;
    }
    if (!zIsXMLChar(c)) {
      // U+0001 becomes "&#1;" with controlRefs set and vanishes otherwise. Lone surrogates, U+FFFE
      // and U+FFFF lie above this range, so they vanish under either setting.
      if (r.controlRefs && c < 0x20) {
        PutASCII(out, "&#");
        PutASCII(out, std::to_string(c).c_str());
        PutASCII(out, ";");
      }
      continue;
    }
    switch (c) {
      case '&': PutASCII(out, "&amp;"); break;
      case '<': PutASCII(out, "&lt;"); break;
      case '>': PutASCII(out, "&gt;"); break;
      case '"': if (r.quot) PutASCII(out, "&quot;"); else PutChar(out, c); break;
      case '\'': if (r.apos) PutASCII(out, "&apos;"); else PutChar(out, c); break;
      case '\t': if (r.spaceRefs) PutASCII(out, "&#9;"); else PutChar(out, c); break;
      case '\n': if (r.spaceRefs) PutASCII(out, "&#10;"); else PutChar(out, c); break;
      case '\r': if (r.spaceRefs || r.crRef) PutASCII(out, "&#13;"); else PutChar(out, c); break;
      default: PutChar(out, c);
    }
  }
}

// The same over valid UTF-8: bytes of characters that need nothing are copied in runs.
void EscapeXML8(std::string& out, std::string_view utf8, const XMLEscapeRules& r) {
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const size_t n = utf8.size();
  // Start of the bytes not yet copied. flush(i) appends those from run up to i and moves run to i.
  // A character that is dropped or replaced must be preceded by a flush and then have run set past
  // it, or its raw bytes would be copied as well.
  size_t run = 0;
  auto flush = [&](size_t i) {
    out.append(utf8.data() + run, i - run);
    run = i;
  };
  for (size_t i = 0; i < n;) {
    const unsigned char b = p[i];
    if (b >= 0x80) {
      // U+FFFE and U+FFFF (EF BF BE, EF BF BF) are the only characters of valid UTF-8 that XML
      // cannot carry.
      if (b == 0xEF && i + 2 < n && p[i + 1] == 0xBF && p[i + 2] >= 0xBE) {
        flush(i);
        i += 3;
        run = i;
        continue;
      }
      ++i;
      continue;
    }
    // Quotes leave the run whatever the rules say; the template then decides, and with quot off it
    // writes the same quote back. Tab, line feed and carriage return take that route too, because
    // they are below 0x20.
    const bool plain = b >= 0x20 && b != '&' && b != '<' && b != '>' && b != '"' && b != '\'';
    if (plain) {
      ++i;
      continue;
    }
    flush(i);
    // A byte below 0x80 is a whole character in UTF-8, so it can be widened alone. Going through
    // the template keeps the replacements in one place for both kinds of input.
    const wchar_t one = static_cast<wchar_t>(b);
    EscapeXML(out, std::wstring_view(&one, 1), r);
    ++i;
    run = i;
  }
  flush(n);
}

std::wstring EscapeXML(std::wstring_view text, const XMLEscapeRules& r) {
  std::wstring out;
  out.reserve(text.size() + text.size() / 8);
  EscapeXML(out, text, r);
  return out;
}

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

}  // namespace

bool zIsXMLChar(uint32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

bool zIsHTMLChar(uint32_t c) {
  if (c < 0x20) return c == 0x9 || c == 0xA || c == 0xC || c == 0xD;
  if (c >= 0x7F && c <= 0x9F) return false;
  if (c >= 0xD800 && c <= 0xDFFF) return false;
  if (c >= 0xFDD0 && c <= 0xFDEF) return false;
  // The mask ignores the lowest bit and the plane number, so the last two code points of each
  // plane match: 0x1FFFF & 0xFFFE is 0xFFFE.
  if ((c & 0xFFFE) == 0xFFFE) return false;
  return c <= 0x10FFFF;
}

// Works on single code units with no character test, so controls and surrogates pass through. Each
// space becomes its own entity, which keeps the width of a run that HTML would otherwise collapse
// to one blank.
std::wstring zTextToHTMLKeepLayout(std::wstring_view text) {
  std::wstring out;
  out.reserve(text.size() + text.size() / 4);
  for (wchar_t c : text) {
    switch (c) {
      case L'\t': out += L"&nbsp;&nbsp;&nbsp;&nbsp;"; break;
      case L'\n': out += L"<br>"; break;
      case L' ': out += L"&nbsp;"; break;
      case L'&': out += L"&amp;"; break;
      case L'<': out += L"&lt;"; break;
      case L'>': out += L"&gt;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

std::wstring zEscapeHTMLChars(std::wstring_view text) {
  std::wstring out;
  out.reserve(text.size() + text.size() / 8);
  for (size_t i = 0; i < text.size(); ++i) {
    wchar_t c = text[i];
    const uint32_t u = static_cast<uint32_t>(c);
    if (zIsSurrogateHi(u) && i + 1 < text.size() && zIsSurrogateLo(static_cast<uint32_t>(text[i + 1]))) {
      const uint32_t full = zSurrogatePairToChar(u, static_cast<uint32_t>(text[i + 1]));
      // The pair is judged as one character, so both units are kept or both are dropped: U+1FFFE
      // disappears whole. The ++i below and the loop's own step together move past the two units.
      if (zIsHTMLChar(full)) {
        out.push_back(c);
        out.push_back(text[i + 1]);
      }
      ++i;
      continue;
    }
    if (!zIsHTMLChar(u)) {
      // A vertical tab is the line break of word processors: keep the words apart.
      if (c == L'\v') out.push_back(L' ');
      continue;
    }
    switch (c) {
      case L'&': out += L"&amp;"; break;
      case L'<': out += L"&lt;"; break;
      case L'>': out += L"&gt;"; break;
      case L'"': out += L"&quot;"; break;
      case L'\'': out += L"&#39;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

namespace {
// Printable ASCII that HTML takes as it is.
inline bool PlainHTMLChar(uint32_t u) {
  return u >= 0x20 && u < 0x7F && u != '&' && u != '<' && u != '>' && u != '"' && u != '\'';
}
}  // namespace

// Follows the rules of zEscapeHTMLChars but holds its own copy of them, so a change to the
// replacements or the dropped characters has to be made in both. zAppendEscapedHTMLUTF8 takes its
// results from here and needs no change.
void zAppendEscapedHTML(std::string& out, std::wstring_view text) {
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    // Plain printable ASCII goes in as a run.
    size_t run = i;
    while (run < n && PlainHTMLChar(static_cast<uint32_t>(text[run]))) ++run;
    if (run > i) {
      const size_t w = out.size();
      // The string grows once for the whole run and is then filled by index. The narrowing cast
      // loses nothing, because PlainHTMLChar admits just 0x20 to 0x7E.
      out.resize(w + (run - i));
      for (size_t k = i; k < run; ++k) out[w + (k - i)] = static_cast<char>(text[k]);
      i = run;
      if (i == n) break;
    }
    uint32_t c = static_cast<uint32_t>(text[i++]);
    // i has already moved past c, so text[i] is the candidate for the low half, and taking it
    // moves i on once more.
    if (zIsSurrogateHi(c) && i < n && zIsSurrogateLo(static_cast<uint32_t>(text[i])))
      c = zSurrogatePairToChar(c, static_cast<uint32_t>(text[i++]));
    else if (!zIsHTMLChar(c)) {
      if (c == L'\v') out += ' ';
      continue;
    }
    // This test is for joined pairs, since single units were tested above: a pair that encodes
    // U+1FFFF is dropped here.
    if (!zIsHTMLChar(c)) continue;
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: zAppendUTF8Char(out, c);
    }
  }
}

namespace {
// The buffer of a decoded run, kept per thread (reached only for text outside ASCII).
[[gnu::noinline]] std::wstring& DecodedRun() {
  // Reused so that its capacity outlives a call. The caller gets a reference to shared contents
  // and must finish with them before the same thread asks for the buffer again.
  thread_local std::wstring wide;
  return wide;
}
}  // namespace

void zAppendEscapedHTMLUTF8(std::string& out, std::string_view bytes) {
  // What each ASCII byte becomes, made by the wide escaper itself; a byte that stays as it is is
  // copied with its neighbours in one run.
  struct Ascii {
    std::array<std::string, 128> text;
    // Indexed by a full byte. The entries from 128 up stay false, so a non-ASCII byte ends a run
    // without a test of its own.
    std::array<bool, 256> same{};
  };
  // Built on the first call; C++ runs the initialiser once even when several threads arrive
  // together.
  static const Ascii ascii = [] {
    Ascii a;
    for (unsigned c = 0; c < 128; ++c) {
      const wchar_t w = static_cast<wchar_t>(c);
      zAppendEscapedHTML(a.text[c], std::wstring_view(&w, 1));
      // The length alone would not do: a vertical tab also yields one character, but a space, and
      // must not be copied raw. A dropped control has an empty text and so is not the same either.
      a.same[c] = a.text[c].size() == 1 && static_cast<unsigned char>(a.text[c][0]) == c;
    }
    return a;
  }();
  const size_t n = bytes.size();
  for (size_t i = 0; i < n;) {
    size_t run = i;
    while (run < n && ascii.same[static_cast<unsigned char>(bytes[run])]) ++run;
    out.append(bytes.data() + i, run - i);
    i = run;
    if (i == n) break;
    const unsigned char b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      out += ascii.text[b];
      ++i;
      continue;
    }
    // Each run of non-ASCII bytes is decoded on its own, which reads it as in the whole text (a
    // sequence never takes in an ASCII byte).
    while (run < n && static_cast<unsigned char>(bytes[run]) >= 0x80) ++run;
    std::wstring& wide = DecodedRun();
    // The decoder appends, so the previous run has to be cleared first or it would be written out
    // again.
    wide.clear();
    zFromUTF8Append(bytes.substr(i, run - i), wide);
    zAppendEscapedHTML(out, wide);
    i = run;
  }
}

// Replaces five ASCII characters and copies the other bytes, controls included. Working byte by
// byte cannot split a character, because the bytes of a multi-byte UTF-8 sequence are all 0x80 or
// above.
std::string zEscapeHTMLChars8(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

std::wstring zUnescapeHTMLCharacters(std::wstring_view text) { return Unescape(text, false, true); }
bool zDecodeHexHTMLEntities(std::wstring& text, bool keepInvalid) {
  // Without "&#" there can be no numeric reference, so the text is left alone and no copy is
  // built.
  if (text.find(L"&#") == std::wstring::npos) return false;
  std::wstring decoded = Unescape(text, true, true, keepInvalid);
  if (decoded == text) return false;  // a replacement always shortens the text
  text.swap(decoded);
  return true;
}
// Unlike zEscapeXML, this escapes the apostrophe and lets a carriage return through raw, since
// crRef stays false.
std::wstring zEscapeXMLCharacters(std::wstring_view text) {
  XMLEscapeRules r;
  r.quot = r.apos = true;
  return EscapeXML(text, r);
}
std::wstring zEscapeXMLCharacters_PCDATA(std::wstring_view text) { return EscapeXML(text, XMLEscapeRules()); }

namespace {
// apos stays false, so apostrophes pass in both places. A tab becomes "&#9;" in an attribute value
// and stays a tab in content, while a carriage return becomes "&#13;" in both.
XMLEscapeRules EscaperRules(zeXMLPlace place, zeXMLControls controls) {
  XMLEscapeRules r;
  r.quot = r.spaceRefs = place == zXML_ATTRIBUTE;
  r.crRef = true;
  r.controlRefs = controls == zXML_CONTROLS_CHARREF;
  return r;
}
}  // namespace

void zAppendEscapedXML(std::wstring& out, std::wstring_view text, zeXMLPlace place, zeXMLControls controls) {
  EscapeXML(out, text, EscaperRules(place, controls));
}
void zAppendEscapedXML8(std::string& out, std::wstring_view text, zeXMLPlace place, zeXMLControls controls) {
  EscapeXML(out, text, EscaperRules(place, controls));
}
void zAppendEscapedXML8(std::string& out, std::string_view utf8, zeXMLPlace place, zeXMLControls controls) {
  // EscapeXML8 copies bytes above 0x7F without checking them, so it needs valid input. Other input
  // is decoded to wide text first and encoded again by the template.
  if (!zIsValidUTF8(utf8)) {
    EscapeXML(out, zFromUTF8(utf8), EscaperRules(place, controls));
    return;
  }
  EscapeXML8(out, utf8, EscaperRules(place, controls));
}
std::wstring zEscapeXML(std::wstring_view text, zeXMLPlace place, zeXMLControls controls) {
  std::wstring out;
  out.reserve(text.size() + text.size() / 8);
  zAppendEscapedXML(out, text, place, controls);
  return out;
}
std::wstring zUnescapeXMLCharacters(std::wstring_view text) { return Unescape(text, false, false); }

std::wstring zEscapeCSVString(std::wstring_view text, wchar_t separator) {
  // front() and back() require a non-empty text. An empty field is returned without quotes unless
  // the caller adds them.
  bool quote = !text.empty() && (zIsWhitespace(text.front()) || zIsWhitespace(text.back()));
  for (wchar_t c : text)
    if (c == separator || c == L'"' || c == L'\n' || c == L'\r') quote = true;
  if (!quote) return std::wstring(text);
  // The field a"b becomes "a""b": one quote opens, the inner one is doubled, one closes.
  std::wstring out = L"\"";
  for (wchar_t c : text) {
    if (c == L'"') out.push_back(L'"');
    out.push_back(c);
  }
  out.push_back(L'"');
  return out;
}

std::wstring zUnEscapeCSVString(std::wstring_view field) {
  // The size test keeps a field made of one quote from matching as both its opening and its
  // closing quote, where size() - 2 would wrap around.
  if (field.size() < 2 || field.front() != L'"' || field.back() != L'"') return std::wstring(field);
  std::wstring out;
  std::wstring_view body = field.substr(1, field.size() - 2);
  for (size_t i = 0; i < body.size(); ++i) {
    out.push_back(body[i]);
    // Skips the second quote of a doubled pair, so "" gives one quote. A single quote inside the
    // body is kept as it stands.
    if (body[i] == L'"' && i + 1 < body.size() && body[i + 1] == L'"') ++i;
  }
  return out;
}

std::string zURLEscape8(std::string_view utf8) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Three output characters per byte is the worst case, so the string does not grow again.
  out.reserve(utf8.size() * 3);
  for (char ch : utf8) {
    auto c = static_cast<unsigned char>(ch);
    if (IsUnreserved(c)) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      // The high four bits come first: 0xE9 gives kHex[14] and kHex[9], written as %E9.
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

std::string zURLEscape(std::wstring_view text) { return zURLEscape8(zToUTF8(text)); }

std::wstring zURLUnescape(std::string_view text, bool plusIsSpace) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string bytes;
  bytes.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text. "%41" gives 4 * 16 + 1 = 65, the letter A; in "%4" the
    // percent sign is copied and the 4 follows as an ordinary character.
    if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      bytes.push_back(static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2])));
      i += 2;
    } else if (plusIsSpace && text[i] == '+') {
      bytes.push_back(' ');
    } else {
      bytes.push_back(text[i]);
    }
  }
  // Decoding waits until the bytes are complete, because one character can span several escapes:
  // %C3%A9 holds the two bytes of U+00E9.
  return zFromUTF8(bytes);
}

bool zURLUnescapeStrict(std::string_view text, std::string& out, bool plusIsSpace) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  // Emptied before text is read, so text must not be a view into out.
  out.clear();
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%') {
      // For "ab%4" i is 2 and i + 2 equals the size of 4, so the text is refused. What was decoded
      // before the bad escape is discarded too.
      if (i + 2 >= text.size() || hex(text[i + 1]) < 0 || hex(text[i + 2]) < 0) {
        out.clear();
        return false;
      }
      out.push_back(static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2])));
      i += 2;
    } else if (plusIsSpace && text[i] == '+') {
      out.push_back(' ');
    } else {
      out.push_back(text[i]);
    }
  }
  return true;
}

std::wstring zEscapeJSString(std::wstring_view text) {
  std::wstring out;
  out.reserve(text.size() + 8);
  for (size_t i = 0; i < text.size(); ++i) {
    wchar_t c = text[i];
    switch (c) {
      case L'\\': out += L"\\\\"; break;
      case L'"': out += L"\\\""; break;
      case L'\'': out += L"\\'"; break;
      case L'\n': out += L"\\n"; break;
      case L'\r': out += L"\\r"; break;
      case L'\t': out += L"\\t"; break;
      // JavaScript counts this character and the next as line terminators, so they are written as
      // escapes like the line feed.
      case L'\u2028': out += L"\\u2028"; break;
      case L'\u2029': out += L"\\u2029"; break;
      case L'<': out += L"\\u003c"; break;
      default:
        if (static_cast<uint32_t>(c) < 0x20) {
          static const wchar_t kHex[] = L"0123456789abcdef";
          out += L"\\u00";
          out.push_back(kHex[(c >> 4) & 15]);
          out.push_back(kHex[c & 15]);
        } else {
          out.push_back(c);
        }
    }
  }
  return out;
}

size_t zIsValidXMLName(std::wstring_view text) {
  if (text.empty()) return 1;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = static_cast<uint32_t>(text[i]);
    // Counting from 1 leaves 0 free to mean a valid name: "a b" returns 2, the place of the space.
    if (i == 0 ? !IsNameStart(c) : !IsNameChar(c)) return i + 1;
  }
  return 0;
}

void zMakeValidXMLName(std::wstring& text) {
  if (text.empty()) {
    text = L"_";
    return;
  }
  // Replacement has to come before the prefix test. " a" becomes "_a" and needs no prefix, while
  // "1a" has nothing to replace and becomes "_1a".
  for (wchar_t& c : text)
    if (!IsNameChar(static_cast<uint32_t>(c))) c = L'_';
  if (!IsNameStart(static_cast<uint32_t>(text[0]))) text.insert(text.begin(), L'_');
}

bool zCheckReservedXMLName(std::wstring_view text) {
  // Setting bit 0x20 turns 'X' (0x58) into 'x' (0x78), so mixed case matches. Three characters
  // decide, so "xmlns" counts as reserved too.
  bool reserved = text.size() >= 3 && (text[0] | 0x20) == L'x' && (text[1] | 0x20) == L'm' && (text[2] | 0x20) == L'l';
  if (reserved)
    moLogVisibleWarningStr(L"The name \"" + std::wstring(text) + L"\" is reserved: XML names must not begin with \"xml\".");
  return reserved;
}

std::wstring zEscapeCSSString(std::wstring_view text) {
  std::wstring out;
  out.reserve(text.size() + 8);
  for (wchar_t c : text) {
    const uint32_t u = static_cast<uint32_t>(c);
    if (u < 0x20 || u == 0x7F) continue;
    const bool plain = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') ||
                       c == L' ' || c == L'-' || c == L'_' || c == L'.' || c == L',' || u > 0x7F;
    if (plain) {
      out.push_back(c);
      continue;
    }
    static const wchar_t kHex[] = L"0123456789abcdef";
    out.push_back(L'\\');
    if (u >= 16) out.push_back(kHex[(u >> 4) & 15]);
    out.push_back(kHex[u & 15]);
    // The space ends the escape and is swallowed by the CSS parser. Without it, a quote followed
    // by "ab" would give "\22ab", which reads as one longer hexadecimal number.
    out.push_back(L' ');
  }
  return out;
}

bool zIsSafeLinkURL(std::wstring_view url) {
  // Used for the decision alone; the caller's url keeps its blanks and controls.
  std::wstring clean;
  for (wchar_t c : url)
    if (static_cast<uint32_t>(c) > 0x20 && c != 0x7F) clean.push_back(c);
  if (clean.empty()) return false;
  // A colon marks a scheme only if it comes before any slash, question mark or hash, so "a/b:c"
  // counts as relative.
  size_t end = clean.find_first_of(L":/?#");
  if (end == std::wstring::npos || clean[end] != L':') return true;  // no scheme: relative
  std::wstring scheme;
  for (size_t i = 0; i < end; ++i) {
    wchar_t c = clean[i];
    if (c >= L'A' && c <= L'Z') c = wchar_t(c - L'A' + L'a');
    scheme.push_back(c);
  }
  // A list of what is allowed, compared after lowering ASCII letters, so "HTTPS:" passes. Text
  // that starts with a colon has an empty scheme and is refused.
  return scheme == L"http" || scheme == L"https" || scheme == L"mailto";
}

bool zIsWebAddress(std::wstring_view url)
{
    size_t host = 0;
    if (url.size() > 7 && zStrToLower(url.substr(0, 7)) == L"http://")
        host = 7;
    else if (url.size() > 8 && zStrToLower(url.substr(0, 8)) == L"https://")
        host = 8;
    if (host == 0 || host >= url.size() || url[host] == L'/' || url[host] == L'?' || url[host] == L'#')
        return false;
    for (wchar_t c : url)
        if (c <= L' ' || c == 0x7F)
            return false;
    return true;
}

// "R&D" becomes "R&&D". Ampersands already doubled are doubled again, so apply it once per label.
std::wstring zEscapeMenuAmpersands(const std::wstring& text) {
  std::wstring out;
  out.reserve(text.size());
  for (wchar_t c : text) {
    out += c;
    if (c == L'&') out += L'&';
  }
  return out;
}
