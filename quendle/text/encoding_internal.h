#pragma once
// Internal to quendle_text: the decoding table of a single-byte encoding and a byte-source decoder
// shared by the file and stream readers.
#include <cstdint>

#include "quendle/text/encoding.h"

namespace zd_text_detail {

// 256 code points (U+FFFD for unmapped bytes) of a single-byte encoding id.
const char32_t* SingleByteTable(int encoding);
// The encoding readers use for encoding: itself when known, else g_nEncoding, else UTF-8.
int EffectiveEncoding(int encoding);

// Decodes one character from src in encoding (UTF-8, UTF-16LE/BE or single-byte). Src provides
// int Get() (a byte, or -1 at the end) and void Unget(int byte) (pushes one byte back; called at
// most twice in a row). Returns -1 at the end; malformed input yields U+FFFD.
template <typename Src>
int32_t DecodeNext(Src& src, int encoding) {
  int b0 = src.Get();
  if (b0 < 0) return -1;
  switch (encoding) {
    case zENCODING_UTF8: {
      if (b0 < 0x80) return b0;
      int len;
      int32_t c;
      int lo = 0x80, hi = 0xBF;
      if (b0 >= 0xC2 && b0 <= 0xDF) { len = 2; c = b0 & 0x1F; }
      else if (b0 >= 0xE0 && b0 <= 0xEF) { len = 3; c = b0 & 0x0F; if (b0 == 0xE0) lo = 0xA0; else if (b0 == 0xED) hi = 0x9F; }
      else if (b0 >= 0xF0 && b0 <= 0xF4) { len = 4; c = b0 & 0x07; if (b0 == 0xF0) lo = 0x90; else if (b0 == 0xF4) hi = 0x8F; }
      else return 0xFFFD;
      for (int k = 1; k < len; ++k) {
        int b = src.Get();
        int l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
        if (b < l || b > h) {
          if (b >= 0) src.Unget(b);
          return 0xFFFD;
        }
        c = (c << 6) | (b & 0x3F);
      }
      return c;
    }
    case zENCODING_UTF16LE:
    case zENCODING_UTF16BE: {
      bool le = encoding == zENCODING_UTF16LE;
      int b1 = src.Get();
      if (b1 < 0) return 0xFFFD;  // odd trailing byte
      uint32_t u = le ? uint32_t(b0 | (b1 << 8)) : uint32_t((b0 << 8) | b1);
      if (u >= 0xDC00 && u <= 0xDFFF) return 0xFFFD;
      if (u < 0xD800 || u > 0xDBFF) return int32_t(u);
      int c0 = src.Get();
      if (c0 < 0) return 0xFFFD;
      int c1 = src.Get();
      if (c1 < 0) {
        src.Unget(c0);
        return 0xFFFD;
      }
      uint32_t v = le ? uint32_t(c0 | (c1 << 8)) : uint32_t((c0 << 8) | c1);
      if (v < 0xDC00 || v > 0xDFFF) {
        src.Unget(c1);
        src.Unget(c0);
        return 0xFFFD;
      }
      return int32_t(0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
    }
    default:
      return int32_t(SingleByteTable(encoding)[b0]);
  }
}

}  // namespace zd_text_detail
