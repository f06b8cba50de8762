#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "quendle/text/utf.h"

namespace {

struct RoundTrip {
  const char* label;
  std::wstring text;
  std::string utf8;
  size_t utf16Units;
};

// Texts with ASCII, two-, three- and four-byte characters (outside the Basic Multilingual Plane).
const RoundTrip kRoundTrips[] = {
    {"empty", L"", "", 0},
    {"ascii", L"Lemma 1", "Lemma 1", 7},
    {"latin", L"caf\u00E9", "caf\xC3\xA9", 4},
    {"hebrew", L"\u05E9\u05DC\u05D5\u05DD", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", 4},
    {"cjk", L"\u6F22\u5B57", "\xE6\xBC\xA2\xE5\xAD\x97", 2},
    {"emoji", L"a\U0001F600b", "a\xF0\x9F\x98\x80" "b", 4},
    {"gothic and cjk ext b", L"\U00010348\U00020000", "\xF0\x90\x8D\x88\xF0\xA0\x80\x80", 4},
    {"last code point", L"\U0010FFFF", "\xF4\x8F\xBF\xBF", 2},
    {"nul inside", std::wstring(L"a\0b", 3), std::string("a\0b", 3), 3},
};

TEST(Utf, RoundTripsThroughUtf8AndUtf16) {
  for (const RoundTrip& c : kRoundTrips) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(zToUTF8(c.text), c.utf8);
    EXPECT_EQ(zFromUTF8(c.utf8), c.text);
    EXPECT_EQ(zUTF8Length(c.text), c.utf8.size());
    std::u16string units = moWStringToUTF16(c.text);
    EXPECT_EQ(units.size(), c.utf16Units);
    EXPECT_EQ(zUTF16Length(c.text), c.utf16Units);
    EXPECT_EQ(moUTF16ToWString(units), c.text);
  }
}

TEST(Utf, EncodingIntoAUsedBufferReplacesWhatItHeld) {
  // The buffer held longer text before; mixed runs of every width follow each other in one text.
  std::string out(300, 'x');
  std::wstring mixed;
  std::string expected;
  for (int i = 0; i < 50; ++i)
    for (const RoundTrip& c : kRoundTrips) {
      SCOPED_TRACE(c.label);
      zToUTF8(c.text, out);
      EXPECT_EQ(out, c.utf8);
      mixed += c.text;
      expected += c.utf8;
    }
  zToUTF8(mixed, out);
  EXPECT_EQ(out, expected);
  EXPECT_EQ(zToUTF8(mixed).size(), zUTF8Length(mixed));
}

TEST(Utf, OnePassEncodingIntoARoomyBufferGivesTheBytesOfAWholeConversion) {
  std::vector<std::wstring> texts;
  for (const RoundTrip& c : kRoundTrips) texts.push_back(c.text);
  texts.push_back({L'a', wchar_t(0xD83D), wchar_t(0xDE00), wchar_t(0xD800), L'b', wchar_t(0x110000)});
  for (const std::wstring& text : texts) {
    std::string room(4 * text.size() + 1, '#');
    const size_t n = zWriteUTF8(text, room.data());
    EXPECT_EQ(room.substr(0, n), zToUTF8(text));
    EXPECT_EQ(room[n], '#');  // nothing past the bytes it reported
  }
}

TEST(Utf, BytesAreTheUtf8OfATextOnlyWhenTheyAreWhatEncodingGives) {
  const struct {
    const char* label;
    std::string bytes;
    std::wstring text;
    bool expected;
  } cases[] = {
      {"both empty", "", L"", true},
      {"ascii", "Lemma 1", L"Lemma 1", true},
      {"every width", "caf\xC3\xA9 \xE6\xBC\xA2 \xF0\x9F\x98\x80", L"caf\u00E9 \u6F22 \U0001F600", true},
      {"nul inside", std::string("a\0b", 3), std::wstring(L"a\0b", 3), true},
      {"stored pair", "\xF0\x9F\x98\x80", {wchar_t(0xD83D), wchar_t(0xDE00)}, true},
      {"lone surrogate is encoded as U+FFFD", "a\xEF\xBF\xBD", {L'a', wchar_t(0xD800)}, true},
      {"one letter differs", "caf\xC3\xA8", L"caf\u00E9", false},
      {"text longer", "caf", L"caf\u00E9", false},
      {"bytes longer", "caf\xC3\xA9!", L"caf\u00E9", false},
      {"truncated sequence", "caf\xC3", L"caf\uFFFD", false},
      {"invalid byte decoding to the text", "a\x80", L"a\uFFFD", false},
      {"overlong form", "\xC0\xAF", L"\uFFFD\uFFFD", false},
      {"case differs", "Bank", L"bank", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(zIsUTF8Of(c.bytes, c.text), c.expected);
    EXPECT_EQ(zIsUTF8Of(c.bytes, c.text), zToUTF8(c.text) == c.bytes);
  }
}

TEST(Utf, NonBmpCharacterBecomesSurrogatePairInUtf16) {
  std::u16string units = moWStringToUTF16(L"\U0001F600");
  ASSERT_EQ(units.size(), 2u);
  EXPECT_EQ(units[0], 0xD83D);
  EXPECT_EQ(units[1], 0xDE00);
}

TEST(Utf, InvalidUtf8BecomesReplacementCharacters) {
  struct Case {
    const char* label;
    std::string bytes;
    std::wstring expected;
  } cases[] = {
      {"stray continuation", "a\x80" "b", L"a\uFFFDb"},
      {"overlong slash", "\xC0\xAF", L"\uFFFD\uFFFD"},
      {"overlong three-byte", "\xE0\x80\xAF", L"\uFFFD\uFFFD\uFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"truncated at end", "ab\xE6\xBC", L"ab\uFFFD"},
      {"truncated before ascii", "\xE6\xBC" "c", L"\uFFFDc"},
      {"invalid lead bytes", "\xFE\xFF", L"\uFFFD\uFFFD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(zFromUTF8(c.bytes), c.expected);
    EXPECT_FALSE(zIsValidUTF8(c.bytes));
    // after and before runs of plain bytes longer than eight
    EXPECT_EQ(zFromUTF8("0123456789" + c.bytes + "abcdefghij"), L"0123456789" + c.expected + L"abcdefghij");
  }
  EXPECT_TRUE(zIsValidUTF8("caf\xC3\xA9 \xF0\x9F\x98\x80"));
}

TEST(Utf, SurrogatesStoredInWideTextAreCombinedOrReplaced) {
  // A pair read from a 16-bit source stays one character when encoded.
  std::wstring pair = {wchar_t(0xD83D), wchar_t(0xDE00)};
  EXPECT_EQ(zToUTF8(pair), "\xF0\x9F\x98\x80");
  EXPECT_EQ(moWStringToUTF16(pair), u"\U0001F600");
  // Lone surrogates and out-of-range values become U+FFFD.
  std::wstring lone = {L'a', wchar_t(0xD800), L'b', wchar_t(0xDC00), wchar_t(0x110000)};
  EXPECT_EQ(zToUTF8(lone), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(zUTF8Length(lone), zToUTF8(lone).size());
  EXPECT_EQ(moUTF16ToWString(std::u16string{u'x', char16_t(0xDC00)}), L"x\uFFFD");
}

TEST(Utf, Utf16UnitsRepairedInPlaceAgreeWithTheWideDecoding) {
  // Pairs stay, lone or reversed surrogates (also at either end) become U+FFFD, in both forms.
  const std::u16string cases[] = {
      u"", u"plain", u"\U0001F600", {char16_t(0xD83D)}, {char16_t(0xDE00), u'a'},
      {u'a', char16_t(0xDE00), char16_t(0xD83D)}, {char16_t(0xD83D), char16_t(0xD83D), char16_t(0xDE00)},
      // Runs of units read four at a time, with pairs and lone surrogates across and after them.
      u"abc\U0001F600defg\u0442\u0435\u0440\u043C\u0438\u043D \u6F22\u5B57\u00E9",
      {u'a', u'b', u'c', u'd', u'e', u'f', u'g', char16_t(0xD83D)},
      {u'a', u'b', u'c', char16_t(0xDE00), u'e', u'f', u'g', u'h', u'i'},
  };
  for (const std::u16string& c : cases) {
    std::u16string repaired = c;
    zRepairUTF16(repaired.data(), repaired.size());
    std::wstring wide(c.size(), L'?');
    wide.resize(zUTF16ToWide(c, wide.data()));
    EXPECT_EQ(wide, moUTF16ToWString(c));
    EXPECT_EQ(moWStringToUTF16(wide), repaired);
  }
}

TEST(Utf, Utf16UnitsGoStraightToTheUtf8OfTheirWideDecoding) {
  const struct {
    const char* label;
    std::u16string units;
    std::string utf8;
  } cases[] = {
      {"empty", u"", ""},
      {"ascii", u"Lemma 1", "Lemma 1"},
      {"two, three bytes", u"caf\u00E9 \u6F22", "caf\xC3\xA9 \xE6\xBC\xA2"},
      {"last before surrogates, first after", u"\uD7FF\uE000\uFFFF", "\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF"},
      {"pair", u"a\U0001F600b", "a\xF0\x9F\x98\x80" "b"},
      {"first and last pair", u"\U00010000\U0010FFFF", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
      {"lone high at the end", {u'a', char16_t(0xD83D)}, "a\xEF\xBF\xBD"},
      {"lone low first", {char16_t(0xDE00), u'a'}, "\xEF\xBF\xBD" "a"},
      {"reversed pair", {char16_t(0xDE00), char16_t(0xD83D)}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"high before a pair", {char16_t(0xD83D), char16_t(0xD83D), char16_t(0xDE00)}, "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
      {"high before a letter", {char16_t(0xDBFF), u'x'}, "\xEF\xBF\xBDx"},
      {"nul inside", std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
      {"pair across a run of four", u"abc\U0001F600defgh", "abc\xF0\x9F\x98\x80" "defgh"},
      {"runs around two-byte letters", u"abcdefg\u00E9hijk\u00E9", "abcdefg\xC3\xA9hijk\xC3\xA9"},
      {"lone high after a run", {u'a', u'b', u'c', u'd', u'e', char16_t(0xD83D)}, "abcde\xEF\xBF\xBD"},
  };
  std::string out = "a longer text the result replaces";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    zUTF16ToUTF8(c.units, out);
    EXPECT_EQ(out, c.utf8);
    EXPECT_EQ(out, zToUTF8(moUTF16ToWString(c.units)));
  }
}

TEST(Utf, Utf16OffsetsAndIndexesConvertBothWays) {
  const std::wstring text = L"a\U0001F600b\U00020000c";
  // index:          0 1          2 3          4
  // UTF-16 offset:  0 1          3 4          6
  struct Case {
    size_t index, offset;
  } cases[] = {{0, 0}, {1, 1}, {2, 3}, {3, 4}, {4, 6}, {5, 7}};
  for (const Case& c : cases) {
    EXPECT_EQ(zIndexToUTF16Offset(text, c.index), c.offset) << c.index;
    EXPECT_EQ(zUTF16OffsetToIndex(text, c.offset), c.index) << c.offset;
  }
  EXPECT_EQ(zUTF16OffsetToIndex(text, 2), 1u) << "inside a pair: the pair's character";
  EXPECT_EQ(zUTF16OffsetToIndex(text, 99), text.size());
  EXPECT_EQ(zIndexToUTF16Offset(text, 99), 7u);
}

TEST(Utf, CodePointHelpers) {
  EXPECT_TRUE(zIsSurrogatePair(0xD83D, 0xDE00));
  EXPECT_FALSE(zIsSurrogatePair(0xDE00, 0xD83D));
  EXPECT_EQ(zSurrogatePairToChar(0xD83D, 0xDE00), U'\U0001F600');
  std::wstring stored = {L'x', wchar_t(0xD83D), wchar_t(0xDE00)};
  EXPECT_EQ(zUTF16StringCharToUTF32(stored, 1), U'\U0001F600');
  EXPECT_EQ(zUTF16StringCharToUTF32(stored, 0), U'x');
  EXPECT_EQ(zUTF16StringCharToUTF32(stored, 3), 0u);
  EXPECT_EQ(zUTF32CharToString(U'\U0001F600'), L"\U0001F600");
  EXPECT_EQ(zUTF32CharToString(0), L"");
  EXPECT_EQ(zUTF32CharToString(0x110000), L"\uFFFD");
  EXPECT_EQ(zUTF32ToStr(U"a\U00020000"), L"a\U00020000");
  EXPECT_EQ(zUTF32ToStr(nullptr), L"");
}

TEST(Utf, LuaConversionKeepsTenResultsAlive) {
  const wchar_t* results[10];
  std::string inputs[10];
  for (int i = 0; i < 10; ++i) {
    inputs[i] = "value \xC3\xA9" + std::to_string(i);
    results[i] = moFromUTF8LUA(inputs[i].c_str());
  }
  for (int i = 0; i < 10; ++i) EXPECT_EQ(std::wstring(results[i]), L"value \u00E9" + std::to_wstring(i));
  EXPECT_STREQ(moFromUTF8LUA(nullptr), L"");
  EXPECT_EQ(moFromUTF8(nullptr), L"");
}

}  // namespace

namespace {

// Appending gives the bytes of a whole conversion after what the string held, whatever the text
// (ASCII, other planes, lone surrogates, values past U+10FFFF), and wherever the first character
// that is not ASCII stands in a long text.
TEST(Utf, AppendUTF8GivesTheBytesOfAWholeConversion) {
  std::vector<std::wstring> texts = {L"", L"ascii only", L"\u00E9t\u00E9 \u4E2D\U0001F600 end",
                                     std::wstring{L'a', wchar_t(0xD83D), wchar_t(0xDE00), wchar_t(0xD800), L'b',
                                                  wchar_t(0xDC00), wchar_t(0x110000)},
                                     std::wstring(37, L'x')};
  for (size_t k = 0; k < 10; ++k)
    for (const wchar_t* other : {L"\u00E9", L"\u4E2D", L"\U0001F600", L"\x80"})
      texts.push_back(std::wstring(k, L'a') + other + std::wstring(k % 5, L'b'));
  for (const std::wstring& t : texts) {
    std::string out = "held ";
    zAppendUTF8(out, t);
    EXPECT_EQ(out, "held " + zToUTF8(t));
  }
  std::string one;
  for (char32_t c : {U'a', U'\u00E9', U'\u20AC', U'\U0001F600', char32_t(0xD800), char32_t(0x110000)})
    zAppendUTF8Char(one, c);
  EXPECT_EQ(one, "a\u00E9\u20AC\U0001F600\uFFFD\uFFFD");
}

// Runs of ASCII are narrowed several characters at once: a character that is not ASCII (in any
// bit above the seventh, the sign bit too) ends the run wherever it stands, in texts of every
// length around the width of a run.
TEST(Utf, AppendUTF8StopsTheAsciiRunAtAnyCharacterThatIsNot) {
  const wchar_t others[] = {wchar_t(0x80), wchar_t(0xFF), wchar_t(0x100), wchar_t(0x4E2D), wchar_t(0xD800),
                            wchar_t(0x1F600), wchar_t(0x110000), static_cast<wchar_t>(0x80000041u)};
  for (size_t length = 1; length <= 40; ++length)
    for (size_t at = 0; at < length; ++at)
      for (wchar_t other : others) {
        std::wstring t;
        for (size_t k = 0; k < length; ++k) t += wchar_t(L'!' + k % 90);
        t[at] = other;
        std::string out = "x";
        zAppendUTF8(out, t);
        ASSERT_EQ(out, "x" + zToUTF8(t)) << "length " << length << ", not ASCII at " << at;
      }
}

}  // namespace

namespace {

// Ties of count-ordered lists are broken in UTF-16 code-unit order: a character above U+FFFF is
// compared by its high surrogate (D800-DBFF), so it sorts before U+E000 to U+FFFF although its
// code point is larger.
TEST(Utf, CompareUTF16OrderComparesCodeUnitsNotCodePoints) {
  const struct {
    std::wstring a, b;
    int sign;
  } cases[] = {
      {L"\U00010000", L"\uFF21", -1},
      {L"\U00010000x", L"\uFF21a", -1},
      {L"\uD7FF", L"\U00010000", -1},
      {L"\U00010000", L"\U00010001", -1},
      {L"\U0001F600", L"\U00010400", 1},
      {L"A", L"a", -1},
      {L"ab", L"abc", -1},
      {L"", L"", 0},
      {L"\U00010330z", L"\U00010330z", 0},
  };
  for (const auto& c : cases) {
    const int r = zCompareUTF16Order(c.a, c.b);
    EXPECT_EQ((r > 0) - (r < 0), c.sign);
    const int back = zCompareUTF16Order(c.b, c.a);
    EXPECT_EQ((back > 0) - (back < 0), -c.sign);
    // The same order as the UTF-16 texts compared unit by unit.
    const std::u16string ua = moWStringToUTF16(c.a), ub = moWStringToUTF16(c.b);
    EXPECT_EQ((ua > ub) - (ua < ub), c.sign);
  }
}

}  // namespace

namespace {

bool KeyLess(const std::wstring& a, const std::wstring& b) {
  uint64_t ka[zUTF16_ORDER_KEY_WORDS], kb[zUTF16_ORDER_KEY_WORDS];
  zUTF16OrderKey(a, ka);
  zUTF16OrderKey(b, kb);
  return std::lexicographical_compare(ka, ka + zUTF16_ORDER_KEY_WORDS, kb, kb + zUTF16_ORDER_KEY_WORDS);
}

// A key that orders two texts orders them as zCompareUTF16Order does; texts that differ within
// their first nine characters by a valid character have different keys.
TEST(Utf, UTF16OrderKeysOrderAsTheTextsCompare) {
  // Characters where the order of code units and of code points part, and values beyond Unicode.
  const uint32_t chars[] = {0,       1,       'a',     'b',     0xD7FF,  0xD800,   0xD801,   0xDBFF,
                            0xDC00,  0xDFFF,  0xE000,  0xFF21,  0xFFFF,  0x10000,  0x10001,  0x103FF,
                            0x10400, 0x1F600, 0x10FFFF, 0x110000, 0x110001, 0xFFFFFFFF};
  // Single characters: the key's order is exactly the comparison's.
  for (uint32_t x : chars)
    for (uint32_t y : chars) {
      const std::wstring a(1, wchar_t(x)), b(1, wchar_t(y));
      const int r = zCompareUTF16Order(a, b);
      if (x <= 0x10FFFF && y <= 0x10FFFF)
        EXPECT_EQ(KeyLess(a, b), r < 0) << std::hex << x << " " << y;
      else if (KeyLess(a, b))
        EXPECT_LT(r, 0) << std::hex << x << " " << y;
    }
  // Texts of those characters, with long shared beginnings and different lengths.
  uint64_t seed = 88172645463325252ull;
  auto next = [&] {
    seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
    return seed;
  };
  std::vector<std::wstring> texts;
  for (int i = 0; i < 600; ++i) {
    std::wstring t = i % 3 == 0 ? L"internation" : L"";
    for (size_t n = next() % 12; n-- > 0;)
      t += wchar_t(chars[next() % (sizeof chars / sizeof chars[0])]);
    texts.push_back(t);
  }
  size_t decided = 0;
  for (const std::wstring& a : texts)
    for (const std::wstring& b : texts)
      if (KeyLess(a, b)) {
        ++decided;
        ASSERT_LT(zCompareUTF16Order(a, b), 0);
      }
  EXPECT_GT(decided, texts.size() * texts.size() / 4) << "the keys decide most pairs";
}

}  // namespace
