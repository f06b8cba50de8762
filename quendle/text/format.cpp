// printf-style formatting with the same string conventions on every platform.
#include "quendle/text/format.h"

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <locale.h>

#include "quendle/text/utf.h"

namespace {

// Runs snprintf in the "C" locale so numbers never pick up a locale's decimal separator.
class CLocaleScope {
public:
  CLocaleScope() {
    // Created on first use and shared by all later scopes; it is not freed.
    static locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
    // uselocale changes the calling thread alone, so other threads keep their locale. It returns
    // the previous one, which the destructor puts back.
    m_old = c ? uselocale(c) : nullptr;
  }
  ~CLocaleScope() {
    if (m_old) uselocale(m_old);
  }

private:
  // Null when the "C" locale could not be created; nothing was switched then, so nothing is
  // restored.
  locale_t m_old;
};

// Width counts wchar_t units, and a text longer than it is not cut. The -1 that Format uses for
// "no width" gives no padding.
void AppendPadded(std::wstring& out, std::wstring_view text, int width, bool left) {
  size_t pad = width > 0 && size_t(width) > text.size() ? size_t(width) - text.size() : 0;
  if (!left) out.append(pad, L' ');
  out.append(text);
  if (left) out.append(pad, L' ');
}

template <typename... T>
void AppendNumber(std::wstring& out, const std::string& spec, T... value) {
  char small[128];
  // n is the full length without the terminator, even when the buffer was too small. Up to 127
  // characters fit; for 200 a second pass prints into 201 bytes. spec must match the type of
  // value, since snprintf cannot check it.
  int n = std::snprintf(small, sizeof small, spec.c_str(), value...);
  if (n < 0) return;
  if (size_t(n) < sizeof small) {
    for (int i = 0; i < n; ++i) out.push_back(static_cast<unsigned char>(small[i]));
    return;
  }
  std::string big(size_t(n) + 1, '\0');
  std::snprintf(big.data(), big.size(), spec.c_str(), value...);
  for (int i = 0; i < n; ++i) out.push_back(static_cast<unsigned char>(big[i]));
}

// The formatting engine. narrowArgs: "%s" means UTF-8 (zStrFormat8) instead of wide text.
void Format(std::wstring& out, const wchar_t* fmt, va_list apIn, bool narrowArgs) {
  if (!fmt) return;
  va_list ap;
  // Arguments are read from a copy, so the caller's list is not moved on by this function.
  va_copy(ap, apIn);
  CLocaleScope cLocale;
  const wchar_t* p = fmt;
  while (*p) {
    if (*p != L'%') {
      const wchar_t* q = p;
      while (*q && *q != L'%') ++q;
      out.append(p, q);
      p = q;
      continue;
    }
    // Remembers the percent sign so that an unfinished or unknown conversion can be copied as
    // written.
    const wchar_t* start = p++;
    if (*p == L'%') {
      out.push_back(L'%');
      ++p;
      continue;
    }
    // The loop tests *p first because wcschr also finds the terminating zero, which would carry
    // the scan past the end of the format.
    std::string flags;
    while (*p && std::wcschr(L"-+ #0'", *p)) flags.push_back(static_cast<char>(*p++));
    // -1 means not given. For precision this differs from 0: "%.f" asks for no decimals, "%f" for
    // the default six.
    int width = -1, precision = -1;
    if (*p == L'*') {
      width = va_arg(ap, int);
      if (width < 0) {
        flags.push_back('-');
        width = -width;
      }
      ++p;
    } else {
      while (*p >= L'0' && *p <= L'9') width = (width < 0 ? 0 : width) * 10 + (*p++ - L'0');
    }
    if (*p == L'.') {
      ++p;
      precision = 0;
      if (*p == L'*') {
        precision = va_arg(ap, int);
        if (precision < 0) precision = -1;
        ++p;
      } else {
        while (*p >= L'0' && *p <= L'9') precision = precision * 10 + (*p++ - L'0');
      }
    }
    // Length modifier.
    enum { kNone, kHH, kH, kL, kLL, kJ, kZ, kT, kBigL } len = kNone;
    if (*p == L'h') {
      len = kH;
      if (*++p == L'h') { len = kHH; ++p; }
    } else if (*p == L'l') {
      len = kL;
      if (*++p == L'l') { len = kLL; ++p; }
    } else if (*p == L'j') { len = kJ; ++p; }
    else if (*p == L'z') { len = kZ; ++p; }
    else if (*p == L't') { len = kT; ++p; }
    else if (*p == L'L') { len = kBigL; ++p; }
    else if (*p == L'q') { len = kLL; ++p; }
    else if (p[0] == L'I' && p[1] == L'6' && p[2] == L'4') { len = kLL; p += 3; }
    else if (p[0] == L'I' && p[1] == L'3' && p[2] == L'2') { len = kNone; p += 3; }
    else if (*p == L'I') { len = kZ; ++p; }
    wchar_t conv = *p;
    // The format ended inside a specification, so the piece from its percent sign on is output as
    // text.
    if (!conv) {
      out.append(start);
      break;
    }
    ++p;
    bool left = flags.find('-') != std::string::npos;
    // The specification is rebuilt in narrow form with star values filled in and the length
    // modifier left off: "%-*d" with width 6 becomes "%-6", and the case below adds "lld".
    std::string spec = "%" + flags;
    if (width >= 0) spec += std::to_string(width);
    if (precision >= 0) spec += "." + std::to_string(precision);
    switch (conv) {
      case L'd': case L'i': {
        long long v;
        // The argument must be read with the type the caller passed, and small types arrive as
        // int. The cast then cuts it down: 300 under %hhd prints 44.
        switch (len) {
          case kHH: v = static_cast<signed char>(va_arg(ap, int)); break;
          case kH: v = static_cast<short>(va_arg(ap, int)); break;
          case kL: v = va_arg(ap, long); break;
          case kLL: v = va_arg(ap, long long); break;
          case kJ: v = va_arg(ap, intmax_t); break;
          case kZ: case kT: v = va_arg(ap, ptrdiff_t); break;
          default: v = va_arg(ap, int); break;
        }
        AppendNumber(out, spec + "lld", v);
        break;
      }
      case L'u': case L'x': case L'X': case L'o': {
        unsigned long long v;
        // The unsigned casts work likewise: -1 under %hhu prints 255.
        switch (len) {
          case kHH: v = static_cast<unsigned char>(va_arg(ap, unsigned)); break;
          case kH: v = static_cast<unsigned short>(va_arg(ap, unsigned)); break;
          case kL: v = va_arg(ap, unsigned long); break;
          case kLL: v = va_arg(ap, unsigned long long); break;
          case kJ: v = va_arg(ap, uintmax_t); break;
          case kZ: case kT: v = va_arg(ap, size_t); break;
          default: v = va_arg(ap, unsigned); break;
        }
        AppendNumber(out, spec + "ll" + static_cast<char>(conv), v);
        break;
      }
      case L'f': case L'F': case L'e': case L'E': case L'g': case L'G': case L'a': case L'A': {
        if (len == kBigL) {
          long double v = va_arg(ap, long double);
          AppendNumber(out, spec + "L" + static_cast<char>(conv), v);
        } else {
          double v = va_arg(ap, double);
          AppendNumber(out, spec + static_cast<char>(conv), v);
        }
        break;
      }
      case L'p': {
        void* v = va_arg(ap, void*);
        AppendNumber(out, spec + "p", v);
        break;
      }
      case L'c': case L'C': {
        char32_t c;
        // Wide calls take %c as wide and %hc as narrow; narrow calls take %c as narrow and %lc as
        // wide. %C means the opposite of the plain %c. A narrow character is one byte used
        // directly as the code point, not decoded as UTF-8.
        bool narrowChar = conv == L'C' ? !narrowArgs : (narrowArgs ? len != kL : len == kH);
        if (narrowChar) c = static_cast<unsigned char>(va_arg(ap, int));
        else c = static_cast<char32_t>(va_arg(ap, wint_t));
        std::wstring one(1, static_cast<wchar_t>(c));
        AppendPadded(out, one, width, left);
        break;
      }
      case L's': case L'S': {
        // Chooses the pointer type by the same table as %c. A wrong choice would read the string
        // with the wrong element size.
        bool narrowStr = conv == L'S' ? !narrowArgs : (narrowArgs ? len != kL : len == kH);
        std::wstring text;
        if (narrowStr) {
          const char* s = va_arg(ap, const char*);
          if (!s) text = L"(null)";
          else if (precision >= 0) {
            // Decode only what is needed; never read past the precision's bytes worth.
            size_t n = strnlen(s, size_t(precision) * 4 + 4);
            // For "%.3s" at most 16 bytes are read. Three characters need at most 12, so one split
            // at the end lies beyond them and is cut off by the resize below.
            text = zFromUTF8(std::string_view(s, n));
          } else text = zFromUTF8(s);
        } else {
          const wchar_t* s = va_arg(ap, const wchar_t*);
          if (!s) text = L"(null)";
          else if (precision >= 0) text.assign(s, wcsnlen(s, size_t(precision)));
          else text = s;
        }
        // Precision counts wide characters after decoding and also applies to the null text:
        // "%.3s" gives "(nu".
        if (precision >= 0 && text.size() > size_t(precision)) text.resize(size_t(precision));
        AppendPadded(out, text, width, left);
        break;
      }
      // The argument is still taken, so the conversions after it read their own.
      case L'n': {
        (void)va_arg(ap, void*);  // never written: a format must not be able to write memory
        break;
      }
      // No argument is taken here, because its type is not known.
      default:
        out.append(start, p);  // unknown conversion: kept as written
        break;
    }
  }
  va_end(ap);
}

}  // namespace

std::wstring zStrFormatV(const wchar_t* fmt, va_list args) {
  std::wstring out;
  Format(out, fmt, args, false);
  return out;
}

std::wstring zStrFormat(const wchar_t* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::wstring out = zStrFormatV(fmt, ap);
  va_end(ap);
  return out;
}

// The format becomes wide for the shared engine, while plain %s arguments stay UTF-8; the result
// is encoded back. A null format gives an empty string.
std::string zStrFormat8V(const char* fmt, va_list args) {
  if (!fmt) return std::string();
  std::wstring wfmt = zFromUTF8(fmt);
  std::wstring out;
  Format(out, wfmt.c_str(), args, true);
  return zToUTF8(out);
}

std::string zStrFormat8(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string out = zStrFormat8V(fmt, ap);
  va_end(ap);
  return out;
}

void zStrPrintf(std::wstring& out, const wchar_t* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  // The text is complete before out changes, so an argument may point into out.
  std::wstring text = zStrFormatV(fmt, ap);
  va_end(ap);
  out.swap(text);
}

void zStrAppend(std::wstring& out, const wchar_t* fmt, ...) {
  // Formatted aside first: an argument may point into out itself.
  va_list ap;
  va_start(ap, fmt);
  std::wstring text = zStrFormatV(fmt, ap);
  va_end(ap);
  out += text;
}

void zStrAppendW(std::wstring& out, const wchar_t* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::wstring text = zStrFormatV(fmt, ap);
  va_end(ap);
  out += text;
}

void zStrAppend(std::string& out, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  // The right side is formatted in full before the append, so arguments may point into out here
  // too.
  out += zStrFormat8V(fmt, ap);
  va_end(ap);
}
