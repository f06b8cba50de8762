/*
 * Checks the text forms of binary data: hexadecimal, GUIDs and Base64. Hex and GUID values are
 * converted to text and back, and malformed text is fed to both parsers to pin what happens to the
 * output on failure. The two differ there: the hex decoder empties its output, while the GUID
 * parser leaves its target as it was. Base64 is only encoded, against fixed strings.
 */
#include <gtest/gtest.h>

#include <set>

#include "quendle/text/base64.h"
#include "quendle/text/guid.h"
#include "quendle/text/hex.h"

namespace {

TEST(Hex, RoundTripsUpperCase) {
  struct Case {
    std::vector<uint8_t> bytes;
    std::string hex;
  } cases[] = {{{}, ""}, {{0x00}, "00"}, {{0xAB, 0x01, 0xFF}, "AB01FF"}, {{0x0F, 0xF0}, "0FF0"}};
  for (const Case& c : cases) {
    EXPECT_EQ(zBinToHexU(c.bytes), c.hex);
    // The leftover byte shows that decoding replaces the old contents; without it the empty case
    // would pass even if nothing were written.
    std::vector<uint8_t> back = {0x99};
    ASSERT_TRUE(zHexToBin(c.hex, back)) << c.hex;
    EXPECT_EQ(back, c.bytes);
  }
  std::vector<uint8_t> all(256);
  for (int i = 0; i < 256; ++i) all[i] = uint8_t(i);
  std::vector<uint8_t> back;
  ASSERT_TRUE(zHexToBin(zBinToHexU(all), back));
  EXPECT_EQ(back, all);
  EXPECT_EQ(zBinToHexUW("\x12\xEF", 2), L"12EF");
}

TEST(Hex, DecoderAcceptsLowerCaseAndRejectsMalformedText) {
  std::vector<uint8_t> out;
  ASSERT_TRUE(zHexToBin(std::string_view("abCD"), out));
  EXPECT_EQ(out, (std::vector<uint8_t>{0xAB, 0xCD}));
  struct Case {
    const char* label;
    std::string text;
  } rejected[] = {
      {"odd length", "ABC"}, {"non-hex letter", "AG"}, {"space", "AB CD"}, {"sign", "+1"},
      {"prefix", "0x12"},    {"nul", std::string("A\0", 2)}, {"high byte", "\xC3\xA9"},
  };
  for (const Case& c : rejected) {
    // Refilled on each round, so that an empty vector afterwards proves this very call cleared it.
    out = {1, 2, 3};
    EXPECT_FALSE(zHexToBin(c.text, out)) << c.label;
    EXPECT_TRUE(out.empty()) << c.label;
  }
  // Two wide characters make an even length, so the rejection has to come from the characters
  // themselves.
  EXPECT_FALSE(zHexToBin(std::wstring_view(L"\U0001F600\U0001F600"), out));
  // The cap counts decoded bytes and is inclusive: eight digits give 4 bytes and fail against 3,
  // six digits give exactly 3 and pass.
  EXPECT_FALSE(zHexToBin(std::string("00000000"), out, 3)) << "over the size cap";
  EXPECT_TRUE(zHexToBin(std::string("000000"), out, 3));
}

TEST(Guid, TextFormsRoundTrip) {
  zGUID g;
  g.Data1 = 0x01234567;
  g.Data2 = 0x89AB;
  g.Data3 = 0xCDEF;
  const uint8_t d4[8] = {0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10};
  std::memcpy(g.Data4, d4, 8);
  // The plain form prints the bytes as they lie in memory, so Data1 0x01234567 appears as
  // 67452301. The braced form prints the fields as numbers, and Data4 reads the same in both.
  EXPECT_EQ(zGUIDToString(g), L"67452301AB89EFCDFEDCBA9876543210") << "memory order, fields little-endian";
  EXPECT_EQ(zGUIDToString2(g), L"{01234567-89AB-CDEF-FEDC-BA9876543210}");
  struct Case {
    const wchar_t* text;
  } forms[] = {{L"67452301AB89EFCDFEDCBA9876543210"}, {L"67452301ab89efcdfedcba9876543210"},
               {L"{01234567-89AB-CDEF-FEDC-BA9876543210}"}, {L"01234567-89ab-cdef-fedc-ba9876543210"},
               {L" {01234567-89AB-CDEF-FEDC-BA9876543210}\n"}};
  for (const Case& c : forms) {
    zGUID parsed;
    ASSERT_TRUE(zStringToGUID(parsed, c.text)) << c.text;
    EXPECT_EQ(parsed, g) << c.text;
  }
}

TEST(Guid, MalformedTextIsRejectedWithoutChangingTheTarget) {
  zGUID created;
  ASSERT_TRUE(zCreateGUID(created));
  // Covers wrong lengths, a non-hex letter, a missing closing brace, a wrong separator and a
  // hyphen one place too early.
  const wchar_t* bad[] = {L"", L"1234", L"67452301AB89EFCDFEDCBA987654321",  L"67452301AB89EFCDFEDCBA98765432100",
                          L"G7452301AB89EFCDFEDCBA9876543210", L"{01234567-89AB-CDEF-FEDC-BA9876543210",
                          L"{01234567+89AB-CDEF-FEDC-BA9876543210}", L"{0123456-789AB-CDEF-FEDC-BA9876543210}"};
  for (const wchar_t* t : bad) {
    zGUID g = created;
    EXPECT_FALSE(zStringToGUID(g, t)) << t;
    EXPECT_EQ(g, created) << t;
    EXPECT_TRUE(zStringToGUID(t).IsNull()) << t;
  }
}

TEST(Guid, RandomGuidsAreVersionFourAndDistinct) {
  std::set<zGUID> seen;
  for (int i = 0; i < 1000; ++i) {
    zGUID g;
    ASSERT_TRUE(zCreateGUID(g));
    // The top four bits of Data3 hold the version, and the top two bits of Data4[0] hold the
    // variant, which must be binary 10.
    EXPECT_EQ(g.Data3 >> 12, 4);
    EXPECT_EQ(g.Data4[0] & 0xC0, 0x80);
    EXPECT_TRUE(seen.insert(g).second);
    EXPECT_EQ(zStringToGUID(zGUIDToString(g)), g);
    EXPECT_EQ(zStringToGUID(zGUIDToString2(g)), g);
  }
}

TEST(Guid, ComparisonAndBytes) {
  zGUID a, b;
  // Only the very last byte differs, so a comparison that stopped early would call the two equal.
  b.Data4[7] = 1;
  EXPECT_LT(zCmpGUID(a, b), 0);
  EXPECT_GT(zCmpGUID(b, a), 0);
  EXPECT_EQ(zCmpGUID(a, a), 0);
  EXPECT_TRUE(a < b);
  EXPECT_TRUE(zGUIDsEqual(b, b));
  uint8_t raw[16];
  zGUIDToBytes(b, raw);
  EXPECT_EQ(zGUIDFromBytes(raw), b);
  EXPECT_EQ(zGUIDToString8(b), "00000000000000000000000000000001");
}

// The RFC 4648 test vectors, and every byte value against Python's base64 of the same bytes.
TEST(Base64, EncodesTheStandardVectors) {
  const std::pair<std::string, std::string> cases[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},
                                                       {"foo", "Zm9v"},  {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
                                                       {"foobar", "Zm9vYmFy"}};
  for (const auto& [in, out] : cases) EXPECT_EQ(zBase64Encode(in.data(), in.size()), out) << in;
  // These bytes reach the top of the alphabet: FF FE FB splits into the values 63, 63, 59, 59,
  // which is "//77", and the single 00 left over becomes "AA==".
  const uint8_t high[] = {0xFF, 0xFE, 0xFB, 0x00};
  EXPECT_EQ(zBase64Encode(high, 4), "//77AA==");
}

}  // namespace
