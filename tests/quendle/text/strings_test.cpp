/*
 * Pins the results of the text helpers: splitting, number parsing and formatting, trimming, case
 * mapping, replacing, word and sentence search, and character classes. Many tests run a table of
 * cases through one function and name the failing case in the message. Output variables often
 * start with a value that would be wrong as a result, to show whether the function writes them,
 * clears them or leaves them alone. The UTF-8 case mappings are checked against the wide ones, and
 * the last test calls some of the helpers from several threads at once.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

namespace {

using Pieces = std::vector<std::wstring>;

TEST(Strings, TokenisingWithAndWithoutQuotes) {
  struct Case {
    const char* label;
    std::wstring text, delims;
    // The quote also selects the mode. With 0, empty pieces are dropped. With a quote character
    // the text is read as CSV: empty fields count, even after a last separator, and separators and
    // line breaks inside quotes are plain text.
    wchar_t quote;
    Pieces expected;
  } cases[] = {
      {"empties dropped", L",a,,b,", L",", 0, {L"a", L"b"}},
      {"several delimiters", L"a b\tc", L" \t", 0, {L"a", L"b", L"c"}},
      {"csv keeps every field", L"a,,b,", L",", L'"', {L"a", L"", L"b", L""}},
      {"quoted separator", L"\"x,y\",z", L",", L'"', {L"x,y", L"z"}},
      {"doubled quote is literal", L"\"say \"\"hi\"\"\",2", L",", L'"', {L"say \"hi\"", L"2"}},
      {"quoted line break", L"\"a\nb\",c", L",", L'"', {L"a\nb", L"c"}},
      {"empty quoted field", L"\"\",x", L",", L'"', {L"", L"x"}},
      {"empty text", L"", L",", L'"', {}},
  };
  for (const Case& c : cases) {
    // The old entry must be gone afterwards, so zStrTok replaces the contents of the vector and
    // does not append.
    Pieces out = {L"stale"};
    size_t n = zStrTok(c.text, out, c.delims, c.quote);
    EXPECT_EQ(out, c.expected) << c.label;
    EXPECT_EQ(n, c.expected.size()) << c.label;
  }
}

TEST(Strings, TokenisingAtSeparatorStrings) {
  struct Case {
    // The separator is matched as a whole string, so the single colon in "b:c" does not split.
    // "%n" stands for a line break in any of the forms \r\n, \n and \r, with \r\n taken as one. An
    // empty separator splits nothing.
    std::wstring text, sep;
    wchar_t quote;
    Pieces expected;
  } cases[] = {
      {L"a::b:c::", L"::", 0, {L"a", L"b:c"}},
      {L"l1\r\nl2\nl3\rl4", L"%n", 0, {L"l1", L"l2", L"l3", L"l4"}},
      {L"l1\n\nl3", L"%n", L'"', {L"l1", L"", L"l3"}},
      {L"a;;b", L";;", L'"', {L"a", L"b"}},
      {L"whole", L"", 0, {L"whole"}},
  };
  for (const Case& c : cases) {
    Pieces out;
    zStrTokW(c.text, out, c.sep, c.quote);
    EXPECT_EQ(out, c.expected) << std::string(c.text.begin(), c.text.end());
  }
  EXPECT_EQ(zcStrTok::StrTokFast(L"a//b/", L"/"), (Pieces{L"a", L"", L"b", L""}));
  // Here an empty text gives one empty piece, whereas zStrTok with a quote gives none.
  EXPECT_EQ(zcStrTok::StrTokFast(L"", L"/"), (Pieces{L""}));
  // The WX form drops the empty pieces that StrTokFast keeps, at the start as well as in the
  // middle.
  EXPECT_EQ(zcStrTok::StrTokFastWX(L"/a//b/", L"/"), (Pieces{L"a", L"b"}));
}

TEST(Strings, SmartSplitKeepsElementContentTogether) {
  // The comma inside <n>...</n> does not split, because it lies within an open element. The blank
  // before the last comma falls to the trim flag.
  EXPECT_EQ(zSmartSplit(L"a, <n>b, c</n> ,d", L",", zSMARTSPLIT_TRIM), (Pieces{L"a", L"<n>b, c</n>", L"d"}));
  // <br/> closes itself. Were it taken as an opening tag, the comma after it would no longer
  // split.
  EXPECT_EQ(zSmartSplit(L"x,,<br/>,y", L",", zSMARTSPLIT_SKIPEMPTY), (Pieces{L"x", L"<br/>", L"y"}));
  // Elements nest: the comma in <b> lies two levels deep, and only the one after </i> is outside
  // all of them.
  EXPECT_EQ(zSmartSplit(L"<i>a,<b>b,</b>c</i>,z", L","), (Pieces{L"<i>a,<b>b,</b>c</i>", L"z"}));
}

TEST(Strings, NumbersFromText) {
  // Reads the leading digits and stops at the first other character. Text that does not start with
  // a digit gives 0, and so does a number too large for 32 bits, so 0 cannot be told from a
  // failure.
  EXPECT_EQ(zStringToID(L"12-34"), 12u);
  EXPECT_EQ(zStringToID(L"x12"), 0u);
  EXPECT_EQ(zStringToID(L"4294967295"), 4294967295u);
  EXPECT_EQ(zStringToID(L"4294967296"), 0u) << "does not fit 32 bits";
  EXPECT_EQ(zStringToInt(L"  -17abc"), -17);
  EXPECT_EQ(zStringToInt(L"abc"), 0);
  // Out of range, zStringToInt clamps to the nearest limit, unlike zStringToID, which gives 0.
  EXPECT_EQ(zStringToInt(L"99999999999"), INT32_MAX);
  EXPECT_EQ(zStringToInt(L"-99999999999"), INT32_MIN);
  EXPECT_EQ(zStringToInt64(L"-9223372036854775808"), INT64_MIN);
  EXPECT_DOUBLE_EQ(zStringToDouble(L" 2.5e3xyz"), 2500.0);
  EXPECT_DOUBLE_EQ(zStringToDouble(L"-.5"), -0.5);
  // An exponent without digits is not part of the number, so only the 1 is read.
  EXPECT_DOUBLE_EQ(zStringToDouble(L"1e"), 1.0);
  EXPECT_TRUE(std::isinf(zStringToDouble(L"1e999")));
  EXPECT_FLOAT_EQ(zStringToFloat(L"0.1"), 0.1f);
  double v = 0;
  EXPECT_TRUE(zToNumber(L" 42.5 ", v));
  EXPECT_DOUBLE_EQ(v, 42.5);
  // zToNumber accepts blanks around the number but no other text, where zStringToDouble would take
  // the 42 and ignore the rest.
  EXPECT_FALSE(zToNumber(L"42x", v));
  EXPECT_FALSE(zToNumber(L"", v));
}

TEST(Strings, SplitKeepsEveryPiece) {
  using V = std::vector<std::wstring>;
  struct Case {
    std::wstring text, sep;
    // A text with n separators gives n + 1 pieces, empty ones included: "a,,b," has three commas
    // and four pieces. The empty text is the exception and gives none.
    V pieces;
  } cases[] = {
      {L"a,b", L",", {L"a", L"b"}},
      {L"a,,b,", L",", {L"a", L"", L"b", L""}},
      {L",", L",", {L"", L""}},
      {L"", L",", {}},
      {L"a::b:c", L"::", {L"a", L"b:c"}},
      {L"a b", L"", {L"a b"}},
      {L"no separator", L";", {L"no separator"}},
      {L"x&sep;y", L"&sep;", {L"x", L"y"}},
  };
  for (const Case& c : cases) EXPECT_EQ(zStrSplit(c.text, c.sep), c.pieces) << c.text;
}

TEST(Strings, TrimmedCopy) {
  EXPECT_EQ(zStrTrimmed(L" \t a b \r\n"), L"a b");
  EXPECT_EQ(zStrTrimmed(L"\u00A0x\u3000"), L"x") << "Unicode white space, as zStrTrim";
  EXPECT_EQ(zStrTrimmed(L" \t "), L"");
  EXPECT_EQ(zStrTrimmed(L""), L"");
}

TEST(Strings, WholeIntegers) {
  struct Case {
    std::wstring text;
    bool ok;
    int64_t value;
  } cases[] = {
      {L"42", true, 42},         {L" -7 ", true, -7},     {L"+5", true, 5},
      {L"\t0\n", true, 0},       {L"9223372036854775807", true, INT64_MAX},
      {L"-9223372036854775808", true, INT64_MIN},
      {L"9223372036854775808", false, 0},                   // does not fit
      {L"", false, 0},           {L"  ", false, 0},       {L"-", false, 0},
      {L"+-5", false, 0},        {L"12a", false, 0},      {L"1 2", false, 0},
      {L"0x10", false, 0},       {L"1.5", false, 0},      {L"\uFF11", false, 0},  // full-width digit
  };
  for (const Case& c : cases) {
    // 99 is the value of no case, so finding it afterwards proves that a failed parse wrote
    // nothing.
    int64_t v = 99;
    EXPECT_EQ(zParseInt64(c.text, v), c.ok) << c.text;
    EXPECT_EQ(v, c.ok ? c.value : 99) << c.text << ": unchanged on failure";
  }
}

TEST(Strings, ShortestFloatTextReadsBackExactly) {
  for (double d : {0.1, 1.0 / 3.0, 1e20, -2.5e-300, 123456789.125}) {
    std::wstring t = zDoubleToString(d);
    // Compared for equality and not with a tolerance, since the text must lead back to the very
    // same double.
    EXPECT_EQ(zStringToDouble(t), d) << std::string(t.begin(), t.end());
  }
  EXPECT_EQ(zDoubleToString(0.1), L"0.1");
  // The float needs digits for its own precision only. Widened to double first, 0.1f would print
  // as about 0.10000000149.
  EXPECT_EQ(zFloatToString(0.1f), L"0.1");
  EXPECT_EQ(zIntToString(-5), L"-5");
}

TEST(Strings, SwitchTextReadsWordsAndWholeIntegers) {
  struct Case {
    const wchar_t* text;
    bool read, value;
  } cases[] = {
      {L"true", true, true},   {L" ON ", true, true}, {L"Yes", true, true},  {L"t", true, true},
      {L"2", true, true},      {L"-1", true, true},   {L"FALSE", true, false}, {L"off", true, false},
      {L"no", true, false},    {L"f", true, false},   {L" 0 ", true, false},   {L"", false, false},
      {L"maybe", false, false}, {L"o n", false, false}, {L"1x", false, false}, {L"0.5", false, false},
  };
  for (const Case& c : cases) {
    // Starts as the opposite of the case's value. A successful read must therefore write it, and a
    // failed one must leave it as it is.
    bool value = !c.value;
    EXPECT_EQ(zParseSwitchText(c.text, value), c.read) << c.text;
    EXPECT_EQ(value, c.read ? c.value : !c.value) << c.text;  // untouched when not read
  }
}

TEST(Strings, TruthAndCommas) {
  for (const wchar_t* t : {L"t", L"TRUE", L" 1 ", L"On", L"yes"}) EXPECT_TRUE(zStrIsTrueHelper(std::wstring_view(t))) << t;
  // Text that is no switch word, such as "tru", counts as false here, while zParseSwitchText
  // reports it as not read.
  for (const wchar_t* t : {L"", L"0", L"false", L"off", L"tru"}) EXPECT_FALSE(zStrIsTrueHelper(std::wstring_view(t))) << t;
  EXPECT_EQ(zCommafyInt(0), L"0");
  EXPECT_EQ(zCommafyInt(999), L"999");
  EXPECT_EQ(zCommafyInt(1234567), L"1,234,567");
  // The largest 64-bit unsigned value, which a signed conversion on the way would turn into -1.
  EXPECT_EQ(zCommafyIntC(18446744073709551615ull), "18,446,744,073,709,551,615");
  std::vector<std::vector<uint32_t>> runs;
  // The input is unsorted and has 3 twice. The result is sorted, without duplicates, and split
  // wherever a number is missing. 4294967295 is the largest uint32_t, where adding one to look for
  // a neighbour wraps round to 0.
  zCondenseNumberList({8, 1, 3, 2, 7, 5, 3, 4294967295u}, runs);
  EXPECT_EQ(runs, (std::vector<std::vector<uint32_t>>{{1, 2, 3}, {5}, {7, 8}, {4294967295u}}));
}

TEST(Strings, TrimCaseAndReplace) {
  std::wstring s = L"\u00A0 x y\t\u3000";
  EXPECT_EQ(zStrTrim(s), L"x y");
  std::wstring r = L"abc..;";
  EXPECT_EQ(zStrTrimCharsR(r, L".;"), L"abc");
  // The simple mapping turns one character into one character. The full mapping would make SS of
  // the sharp s and lengthen the text.
  EXPECT_EQ(zStrToUpper(L"stra\u00DFe \u00E9\u0101"), L"STRA\u00DFE \u00C9\u0100") << "simple mapping keeps sharp s";
  // U+0130 becomes a plain i, without the combining dot of the full mapping. U+10400 lies outside
  // the 16-bit range, where a mapping by UTF-16 units would miss it.
  EXPECT_EQ(zStrToLower(L"\u0130\u0391\U00010400"), L"i\u03B1\U00010428");
  std::wstring t = L"aXbXc";
  EXPECT_EQ(zStrReplaceW(t, L"X", L"--"), 2u);
  EXPECT_EQ(t, L"a--b--c");
  // With false as the last argument only the first match is replaced: "a--b--c" becomes "ab--c".
  EXPECT_EQ(zStrReplaceW(t, L"--", L"", false), 1u);
  EXPECT_EQ(t, L"ab--c");
  // An empty search text matches nothing. Taken literally it would match at every position.
  EXPECT_EQ(zStrReplaceW(t, L"", L"z"), 0u);
  EXPECT_EQ(zStrReplace(L"aaa", L"a", L"aa"), L"aaaaaa") << "replacement text is not searched again";
  EXPECT_EQ(zStrReplace8("a.b.c", ".", "::"), "a::b::c");
}

TEST(Strings, TheUTF8CaseMappingsAgreeWithTheWideOnesOnEveryCodePointAndTwoByteSequence) {
  // The UTF-8 forms take a character below U+0800 from a table and the rest from the wide
  // mapping: each must give what decoding, mapping the wide text and encoding again gives.
  struct Form {
    bool (*utf8)(std::string_view, std::string&);
    size_t (*room)(std::string_view, char*, bool&);
    std::wstring (*wide)(std::wstring_view);
    const char* name;
  };
  // Both UTF-8 forms share one name, and the type of the struct member picks the overload: the
  // first fills a string, the second writes into a buffer and returns the length.
  const Form forms[] = {{zLowerUTF8, zLowerUTF8, zStrToLower, "lower"}, {zUpperUTF8, zUpperUTF8, zStrToUpper, "upper"}};
  std::vector<std::string> texts;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    // Surrogates are not characters and have no valid UTF-8 form.
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    // Each character stands between ASCII letters of both cases, so a mapping that loses its place
    // after it also gets the neighbours wrong.
    std::string text = "aZ";
    zAppendUTF8Char(text, c);
    texts.push_back(text + "Q");
  }
  // Every lead byte of a two-byte form with every second byte, whole and cut at the end.
  for (int b0 = 0xC0; b0 <= 0xDF; ++b0)
    for (int b1 = 0; b1 <= 0xFF; ++b1) {
      const std::string pair{static_cast<char>(b0), static_cast<char>(b1)};
      // The lead bytes C0 and C1 and second bytes outside 80 to BF make the pair malformed. The
      // capital sigma after it, CE A3, must still be mapped, which shows that a bad pair does not
      // swallow the character that follows.
      texts.push_back("x" + pair + "\xce\xa3");
      texts.push_back("Y" + std::string(1, static_cast<char>(b0)));
    }
  std::string out;
  for (const Form& form : forms) {
    size_t mismatches = 0;
    for (const std::string& text : texts) {
      const std::wstring wide = zFromUTF8(text);
      const bool wellFormed = form.utf8(text, out);
      // The slow path gives the reference: decode, map the wide text, encode again. Malformed
      // input passes through the same decoder, so its replacement must agree too.
      const std::string expected = zToUTF8(form.wide(wide));
      if (out != expected || wellFormed != zIsValidUTF8(text)) {
        // Prints the first few differences only. All of them are counted, and the count decides
        // the test, so a broken table does not bury the log under a million lines.
        if (++mismatches <= 5) ADD_FAILURE() << form.name << " of " << ::testing::PrintToString(text);
      }
      // Four bytes of room for each byte of input, more than the three that U+FFFD takes in UTF-8.
      std::vector<char> room(4 * text.size() + 1);
      // Starts as the wrong answer, so the function has to set the flag for good and for bad input
      // alike.
      bool flag = !wellFormed;
      const size_t n = form.room(text, room.data(), flag);
      if (std::string(room.data(), n) != expected || flag != wellFormed) {
        if (++mismatches <= 5) ADD_FAILURE() << form.name << " into room, of " << ::testing::PrintToString(text);
      }
    }
    EXPECT_EQ(mismatches, 0u) << form.name;
  }
}

TEST(Strings, SpacesBecomeNonBreakingEntities) {
  struct Case { const char* text; const char* expected; };
  // The literal is split after \xA0 because the c that follows is a hex digit and would become
  // part of the escape.
  const Case cases[] = {
      {"Element statistics", "Element&nbsp;statistics"},
      {" Lua  Scripts ", "&nbsp;Lua&nbsp;&nbsp;Scripts&nbsp;"},  // every space, runs and ends too
      {"", ""},
      {"Child&lt;-Parent", "Child&lt;-Parent"},                    // entities are left alone
      {"\xC3\xA9t\xC3\xA9 x", "\xC3\xA9t\xC3\xA9&nbsp;x"},       // UTF-8 bytes untouched
      {"a\tb\xC2\xA0" "c", "a\tb\xC2\xA0" "c"},                       // only the plain space
  };
  for (const Case& c : cases) EXPECT_EQ(zStrSpacesToNbsp(c.text), c.expected) << c.text;
}

TEST(Strings, NarrowReplaceAllAndUnsignedDigits) {
  struct Case { const char* text; const char* find; const char* repl; const char* expected; };
  const Case cases[] = {
      {"a\nb\n", "\n", "<br>\n", "a<br>\nb<br>\n"},  // the replacement holds what it replaces
      {"xxx", "x", "xx", "xxxxxx"},
      {"abcabc", "bc", "", "aa"},
      {"abc", "", "z", "abc"},
      {"", "a", "b", ""},
  };
  for (const Case& c : cases) {
    std::string s = c.text;
    // Works in place, goes on after the inserted text and leaves the string alone when there is
    // nothing to find. Searching the inserted text again would never end for "\n" in "<br>\n".
    zStrReplaceAllA(s, c.find, c.repl);
    EXPECT_EQ(s, c.expected) << c.text << " / " << c.find;
  }
  std::string digits = "old";
  EXPECT_EQ(zUIntToStringA(digits, 0), "0");
  EXPECT_EQ(zUIntToStringA(digits, 4294967295u), "4294967295");
  EXPECT_EQ(digits, "4294967295");
  // Fewer digits than the number before, so anything left over from 4294967295 would show.
  EXPECT_EQ(zUIntToStringA(digits, 1000), "1000");
}

TEST(Strings, BoundedCStringHelpers) {
  wchar_t buf[4];
  // The size 4 includes the terminating zero, so "abc" just fits. Longer text is cut to three
  // characters, still terminated, and reported with false.
  EXPECT_TRUE(zeStrcpy(buf, 4, L"abc"));
  EXPECT_STREQ(buf, L"abc");
  EXPECT_FALSE(zeStrcpy(buf, 4, L"abcdef"));
  EXPECT_STREQ(buf, L"abc");
  // A null pointer counts as the empty string, in the length as in the comparison.
  EXPECT_EQ(zeStrlen(nullptr), 0u);
  EXPECT_EQ(zeStrcmp(nullptr, L""), 0);
  EXPECT_LT(zeStrcmp(L"a", L"b"), 0);
  const wchar_t* hay = L"Hello W\u00D6RLD";
  // The search ignores case beyond ASCII too, and the result points into the searched text, not to
  // a copy.
  EXPECT_EQ(moStrIStrU(hay, L"w\u00F6r"), hay + 6);
  EXPECT_EQ(moStrIStrU(hay, L"xyz"), nullptr);
  wchar_t* dup = moStrDupU(L"dup");
  EXPECT_STREQ(dup, L"dup");
  // The copy belongs to the caller and is released with delete[].
  delete[] dup;
  // A start beyond the end gives an empty text, where std::wstring::substr would throw.
  EXPECT_EQ(zSubstr(L"abc", 5, 2), L"");
  EXPECT_EQ(zSubstr(L"abc", 1), L"bc");
  EXPECT_EQ(zStrBeforeFirst(L"12\tsnap\tx", L"\t"), L"12");
  EXPECT_EQ(zStrAfterFirst(L"12\tsnap\tx", L"\t"), L"snap\tx");
  // Without the separator the whole text counts as before it and nothing as after it, so the two
  // results still make up the input.
  EXPECT_EQ(zStrBeforeFirst(L"none", L"\t"), L"none");
  EXPECT_EQ(zStrAfterFirst(L"none", L"\t"), L"");
}

// The n-th token from either end, for n past the last token too: blanks of every kind at the ends
// and between tokens, a text of blanks only, the empty text.
TEST(Strings, NthTokenFromEitherEnd) {
  struct Case {
    const wchar_t* text;
    size_t n;
    const wchar_t* fromStart;
    const wchar_t* fromEnd;
  };
  // Counting starts at 1 from either end, and 0 gives nothing. In "a bb c" the third from the end
  // is a. The no-break space and U+2003 separate like plain blanks, and punctuation stays with its
  // token.
  const Case cases[] = {
      {L"\t a\u00A0 bb  \u2003c\n", 1, L"a", L"c"},
      {L"\t a\u00A0 bb  \u2003c\n", 2, L"bb", L"bb"},
      {L"\t a\u00A0 bb  \u2003c\n", 3, L"c", L"a"},
      {L"\t a\u00A0 bb  \u2003c\n", 4, L"", L""},
      {L"\t a\u00A0 bb  \u2003c\n", 0, L"", L""},
      {L"one", 1, L"one", L"one"},
      {L"one", 2, L"", L""},
      {L"well-known, \U0001D11E!", 2, L"\U0001D11E!", L"well-known,"},
      {L" \t\u00A0 ", 1, L"", L""},
      {L"", 1, L"", L""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zGetNthWord(c.text, c.n), c.fromStart) << "n=" << c.n;
    EXPECT_EQ(zGetNthWordFromEnd(c.text, c.n), c.fromEnd) << "n=" << c.n;
  }
}

TEST(Strings, WordsSentencesAndMarkup) {
  // The six are The, well-known, dog's, bone, the Chinese word and 42. A hyphen or an apostrophe
  // inside a word does not split it, and the lone dashes are no word.
  EXPECT_EQ(zCountWords(L"The well-known dog's bone -- \u6F22\u5B57, 42!"), 6u);
  EXPECT_EQ(zCountWords(L"  ...  "), 0u);
  EXPECT_EQ(zGetNthWord(L"  one two, three ", 2), L"two,");
  EXPECT_EQ(zGetNthWordFromEnd(L"one two three", 1), L"three");
  EXPECT_EQ(zGetNthWord(L"one", 2), L"");
  EXPECT_EQ(zGetNthWord(L"one", 0), L"");
  // Tokens: blanks at the ends and runs of blanks separate nothing; punctuation is part of a token.
  EXPECT_EQ(zCountTokens(L"  big \t red\u00A0dog, "), 3u);
  EXPECT_EQ(zCountTokens(L" \t "), 0u);
  EXPECT_EQ(zCountTokens(L"well-known"), 1u);
  // The result is the index of the mark itself: 8 is the full stop after "there". From the end,
  // the question mark at 18 comes first.
  EXPECT_EQ(zFindSentenceBreakCharacter(L"Hi there. Next one? Yes", L"en"), 8);
  EXPECT_EQ(zFindSentenceBreakCharacterFromEnd(L"Hi there. Next one? Yes", L"en"), 18);
  // The search starts at index 2, so the full stop at 1 is passed over, and the result 4 still
  // counts from the start of the text.
  EXPECT_EQ(zFindSentenceBreakCharacterW(L"a. b. c", 2, L"en"), 4);
  // The ideographic full stop ends a sentence without a blank after it.
  EXPECT_EQ(zFindSentenceBreakCharacter(L"\u6F22\u3002", L"zh"), 1);
  EXPECT_EQ(zFindSentenceBreakCharacter(L"none", L"en"), -1);
  // %b and %i vanish, %% becomes one percent sign, and an unknown code such as %x stays as
  // written.
  EXPECT_EQ(zStripMarkup(L"%bbold%b and %iitalic%i 50%% %x"), L"bold and italic 50% %x");
}

TEST(Strings, CharacterClassesAndDiacritics) {
  EXPECT_TRUE(zIsWhitespace(L'\u3000'));
  EXPECT_FALSE(zIsWhitespace(L'x'));
  EXPECT_TRUE(zIsPunctuation(L'\u00BF'));
  EXPECT_TRUE(zIsBracket(L'\u300C'));
  EXPECT_TRUE(zIsBracket(L'<'));
  EXPECT_FALSE(zIsBracket(L'a'));
  EXPECT_TRUE(zIsNonLetter(L'5'));
  EXPECT_FALSE(zIsNonLetter(L'\u0301')) << "combining marks belong to letters";
  EXPECT_EQ(zStripDiacritic(L'\u00E9'), L'e');
  // Unicode gives no decomposition for the o with a stroke, nor for the Polish L below, so
  // splitting off combining marks alone would not reach these letters.
  EXPECT_EQ(zStripDiacritic(L'\u00F8'), L'o');
  EXPECT_EQ(zStripDiacritic(L'\u00E6'), L'\u00E6') << "a ligature is not a letter with a diacritic";
  // The last e is followed by a separate combining accent, which is dropped like the accent of a
  // composed letter.
  EXPECT_EQ(zStripDiacritics(L"\u00C5ngstr\u00F6m \u0141\u00F3d\u017A e\u0301"), L"Angstrom Lodz e");
  // The Hebrew points are combining marks and go; the letters stay.
  EXPECT_EQ(zStripDiacritics(L"\u05E9\u05C1\u05DC\u05D5\u05B9\u05DD"), L"\u05E9\u05DC\u05D5\u05DD");
}

TEST(Strings, RandomTextStaysInRangeAndAlphabet) {
  for (int i = 0; i < 50; ++i) {
    std::wstring s = zRandomUnicodeString(0, 20);
    EXPECT_LE(s.size(), 20u);
    for (wchar_t c : s) {
      // The content is random, so only the bounds can be checked: no control characters below the
      // space, nothing past the last code point and no surrogates.
      EXPECT_GE(static_cast<uint32_t>(c), 0x20u);
      EXPECT_LE(static_cast<uint32_t>(c), 0x10FFFFu);
      EXPECT_FALSE(c >= 0xD800 && c <= 0xDFFF);
    }
    std::wstring j = zGenRandomJumble(0, 3, L"ab");
    EXPECT_LE(j.size(), 3u);
    EXPECT_EQ(j.find_first_not_of(L"ab"), std::wstring::npos);
  }
  // With no characters to choose from the result is empty, even though the least length is 5.
  EXPECT_EQ(zGenRandomJumble(5, 5, L""), L"");
  // A fixed length and a one-letter alphabet leave a single possible result, so this one can be
  // compared exactly.
  EXPECT_EQ(zGenRandomJumble(5, 5, L"z"), L"zzzzz");
}

TEST(Strings, HelpersAreSafeFromSeveralThreads) {
  std::vector<std::thread> threads;
  // The threads only count failures, and the check is made once after the join. The counter is
  // atomic because all four may add to it.
  std::atomic<int> failures{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        Pieces out;
        zStrTok(L"a,\"b,c\",d", out, L",", L'"');
        if (out.size() != 3 || zStrToUpper(L"\u00E9") != L"\u00C9" || zStripDiacritics(L"\u00E9") != L"e") ++failures;
      }
    });
  }
  // The lambdas hold references to local variables, and destroying a std::thread that can still be
  // joined ends the program, so every thread is joined before the test returns.
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
