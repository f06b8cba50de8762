/*
 * Tables of cases check the encoding names, byte order marks, converters and detection. Texts the
 * encoding can hold are converted both ways; others show what stands in for a lost character, a
 * question mark in bytes or U+FFFD in wide text. iconv serves as the independent reference for the
 * single-byte encodings. The last test changes the global default encoding and puts the old value
 * back at its end.
 */
#include <gtest/gtest.h>
#include <iconv.h>

#include "quendle/text/encoding.h"

namespace {

TEST(Encoding, NamesMapToIdsAndBack) {
  struct Case {
    const char* name;
    int id;
  } cases[] = {
      {"unicode", zENCODING_UTF16LE},       {"unicodeFFFE", zENCODING_UTF16BE},
      {"UNICODEfffe", zENCODING_UTF16BE},   {"utf-8", zENCODING_UTF8},
      {" UTF8 ", zENCODING_UTF8},           {"us-ascii", zENCODING_USASCII},
      {"windows-1252", zENCODING_WINDOWS1252}, {"Windows-1255", zENCODING_WINDOWS1255},
      {"iso-8859-1", zENCODING_ISO8859_1},  {"utf-16be", zENCODING_UTF16BE},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zGetEncodingByName(c.name, -1), c.id) << c.name;
    // Several names lead to one id, so the name that comes back may differ from the one in the
    // row; it only has to lead to the same id again.
    EXPECT_EQ(zGetEncodingByName(zGetEncodingName(c.id), -1), c.id) << c.name;
  }
  // The second argument is the result for a name that is empty or unknown, so 22 and 29 just have
  // to come back unchanged.
  EXPECT_EQ(zGetEncodingByName("", 22), 22);
  EXPECT_EQ(zGetEncodingByNameW(L"klingon", 29), 29);
  EXPECT_EQ(zGetEncodingName(zENCODING_UTF16LE), "unicode");
  EXPECT_EQ(zGetEncodingName(zENCODING_UTF16BE), "unicodeFFFE");
  EXPECT_EQ(zGetEncodingName(12345), "");
}

TEST(Encoding, ByteOrderMarksMatchTheirKinds) {
  struct Case {
    int kind, encoding;
    const char* bytes;
  } cases[] = {{zBOM_UTF16LE, zENCODING_UTF16LE, "\xFF\xFE"},
               {zBOM_UTF16BE, zENCODING_UTF16BE, "\xFE\xFF"},
               {zBOM_UTF8, zENCODING_UTF8, "\xEF\xBB\xBF"}};
  for (const Case& c : cases) {
    std::string bom = zGetBOM(c.kind);
    EXPECT_EQ(bom, c.bytes);
    EXPECT_EQ(zDetectBOM(bom.data(), bom.size()), c.kind);
    EXPECT_EQ(zBOMSize(c.kind), bom.size());
    EXPECT_EQ(zBOMKindToEncoding(c.kind), c.encoding);
    EXPECT_EQ(zEncodingToBOMKind(c.encoding), c.kind);
  }
  EXPECT_EQ(zDetectBOM("\xEF\xBB", 2), zBOM_NONE) << "a cut mark is no mark";
  EXPECT_EQ(zEncodingToBOMKind(zENCODING_WINDOWS1252), zBOM_NONE);
}

TEST(Encoding, UnicodeEncodingsRoundTripIncludingNonBmp) {
  const std::wstring text = L"Lemma \u00E9\u05E9\u6F22 \U0001F600\U00020000 end";
  for (int enc : {zENCODING_UTF8, zENCODING_UTF16LE, zENCODING_UTF16BE}) {
    std::string bytes = moWCToMB(text, enc);
    EXPECT_EQ(moMBToWC(bytes, enc), text) << enc;
  }
  // 0x1F600 less 0x10000 is 0xF600; its upper ten bits give D83D and its lower ten DE00, stored
  // here low byte first and in the next check high byte first.
  EXPECT_EQ(moWCToMB(L"\U0001F600", zENCODING_UTF16LE), std::string("\x3D\xD8\x00\xDE", 4));
  EXPECT_EQ(moWCToMB(L"\U0001F600", zENCODING_UTF16BE), std::string("\xD8\x3D\xDE\x00", 4));
  EXPECT_EQ(moMBToWC(std::string("a\0b", 3), zENCODING_UTF16LE), L"a\uFFFD") << "odd trailing byte";
}

// Our single-byte tables agree with the C library's converter on every byte it defines.
TEST(Encoding, SingleByteEncodingsAgreeWithIconv) {
  struct Case {
    int id;
    const char* iconvName;
  } cases[] = {{zENCODING_WINDOWS1252, "CP1252"}, {zENCODING_WINDOWS1255, "CP1255"}, {zENCODING_ISO8859_1, "ISO-8859-1"}};
  for (const Case& c : cases) {
    iconv_t cd = iconv_open("WCHAR_T", c.iconvName);
    ASSERT_NE(cd, (iconv_t)-1) << c.iconvName;
    int compared = 0;
    for (int b = 0x20; b < 256; ++b) {
      char in = static_cast<char>(b);
      wchar_t out[4];
      char* inp = &in;
      size_t inLeft = 1, outLeft = sizeof out;
      char* outp = reinterpret_cast<char*>(out);
      // Resets the conversion state, so that a letter held back from the previous byte cannot leak
      // into this one's result.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == (size_t)-1) continue;  // undefined byte
      // For CP1255 iconv may hold back a letter that a following point could combine with, and
      // then nothing has been written; only bytes that gave exactly one wide character are
      // compared.
      if (outLeft != sizeof out - sizeof(wchar_t)) continue;                  // combining sequences
      std::wstring ours = moMBToWC(std::string(1, in), c.id);
      ASSERT_EQ(ours.size(), 1u);
      EXPECT_EQ(static_cast<uint32_t>(ours[0]), static_cast<uint32_t>(out[0])) << c.iconvName << " byte " << b;
      EXPECT_EQ(moWCToMB(ours, c.id), std::string(1, in)) << c.iconvName << " byte " << b;
      ++compared;
    }
    iconv_close(cd);
    // Without this floor the two skips above could let the test pass with hardly a byte compared.
    EXPECT_GT(compared, 150) << c.iconvName;
  }
}

TEST(Encoding, UnmappableCharactersBecomeQuestionMarks) {
  EXPECT_EQ(moWCToMB(L"\u20AC \u6F22", zENCODING_WINDOWS1252), "\x80 ?");
  EXPECT_EQ(moWCToMB(L"\u05D0\u00E9", zENCODING_WINDOWS1255), "\xE0?");
  EXPECT_EQ(moWCToMB(L"caf\u00E9", zENCODING_USASCII), "caf?");
  EXPECT_EQ(moMBToWC("a\xE9", zENCODING_USASCII), L"a\uFFFD");
}

TEST(Encoding, DetectionNeedsEvidence) {
  struct Case {
    const char* label;
    // The marked UTF-16LE head is a plain literal and ends at its zero, leaving FF FE and x; the
    // mark alone decides.
    std::string head;
    int expected;
  } cases[] = {
      {"utf-8 mark", "\xEF\xBB\xBFx", zENCODING_UTF8},
      {"utf-16le mark", "\xFF\xFEx\0", zENCODING_UTF16LE},
      {"valid utf-8 without mark", "caf\xC3\xA9", zENCODING_UTF8},
      {"utf-8 cut at end of head", "caf\xC3\xA9 \xE6\xBC", zENCODING_UTF8},
      {"ascii only is not enough", "plain ascii", zENCODING_WINDOWS1252},
      {"latin-1 bytes", "caf\xE9 cr\xE8me", zENCODING_WINDOWS1252},
      {"utf-16le without mark", std::string("L\0e\0m\0m\0a\0", 10), zENCODING_UTF16LE},
      {"utf-16be without mark", std::string("\0L\0e\0m\0m\0a", 10), zENCODING_UTF16BE},
      {"empty", "", zENCODING_WINDOWS1252},
  };
  // Windows-1252 is the fallback here, so getting it means that nothing spoke for another
  // encoding. E6 BC at the end of the head may continue beyond it and does not count against
  // UTF-8, whereas E9 before a space does.
  for (const Case& c : cases)
    EXPECT_EQ(zDetectEncoding(c.head.data(), c.head.size(), zENCODING_WINDOWS1252), c.expected) << c.label;
}

TEST(Encoding, UnknownIdDecodesWithTheDefaultEncoding) {
  int saved = g_nEncoding;
  g_nEncoding = zENCODING_WINDOWS1252;
  EXPECT_EQ(moMBToWC("\x80", zENCODING_NONE), L"\u20AC");
  zSetupDefaultEncoding();
  EXPECT_EQ(g_nEncoding, zENCODING_UTF8);
  // 999 is no known id either, but the default is UTF-8 by now, so three bytes make one euro sign
  // where 80 alone did before.
  EXPECT_EQ(moMBToWC("\xE2\x82\xAC", 999), L"\u20AC");
  g_nEncoding = saved;
}

}  // namespace
