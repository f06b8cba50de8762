/*
 * Exercises the regular expression wrapper: searching, submatches, replacing, escaping literal
 * text and reporting errors. Failures are expected as return values and error strings, not
 * exceptions, and the tests keep three outcomes apart: a match, no match with an empty error, and
 * a failure with a reason. Output strings are filled with marker text beforehand to show whether a
 * call wrote to them. Positions count wide characters from the start of the whole text, even when
 * the search begins further on.
 */
#include <gtest/gtest.h>

#include <memory>

#include "quendle/text/regex.h"
#include "quendle/text/utf.h"

namespace {

TEST(Regex, SearchReturnsEveryMatchWithGroupsInCharacterIndexes) {
  std::vector<zcMatch> all = zRegSearch(L"\U0001F600 ab12 cd345", L"([a-z]+)(\\d+)");
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].GetPos(), 2u) << "one index per character, also outside the BMP";
  EXPECT_EQ(all[0].GetText(1), L"ab");
  EXPECT_EQ(all[1].GetText(2), L"345");
  // Counting the emoji as one character, "cd" starts at index 7 and "345" at index 9.
  EXPECT_EQ(all[1].aGroups[2].nPos, 9u);
  EXPECT_EQ(all[1].aGroups[2].nLength, 3u);
  zcMatch m;
  ASSERT_TRUE(zRegSearch(L"x = 42", L"\\d+", m));
  EXPECT_EQ(m.GetText(), L"42");
  EXPECT_FALSE(zRegSearch(L"none", L"\\d", m));
}

TEST(Regex, GroupsReadAsSubmatchesFromIndexOne) {
  zcMatch none;
  EXPECT_FALSE(none.Matched());
  EXPECT_EQ(none.GetNumSubmatches(), 0u);
  zcMatch m;
  // The match "abc" starts at index 5, so group 1, the "b", is at 6. Group 2 takes no part yet
  // still counts as a submatch.
  ASSERT_TRUE(zRegSearch(L"see: abc", L"a(b)(x)?c", m));
  EXPECT_TRUE(m.Matched());
  EXPECT_EQ(m.GetLen(), 3);
  EXPECT_EQ(m.GetStr(), L"abc");
  EXPECT_EQ(m.GetNumSubmatches(), 3u);  // the whole match and both groups
  const zcMatch first = m.GetSubmatch(1);
  EXPECT_TRUE(first.Matched());
  EXPECT_EQ(first.GetPos(), 6u);
  EXPECT_EQ(first.GetStrW(), L"b");
  // An unused group and an index past the last group both come back as an unmatched value, so
  // callers need no range check first.
  EXPECT_FALSE(m.GetSubmatch(2).Matched()) << "an optional group that took no part";
  EXPECT_FALSE(m.GetSubmatch(7).Matched());
}

TEST(Regex, SyntaxFeatures) {
  struct Case {
    const wchar_t *text, *pattern;
    bool cs, contains;
  } cases[] = {
      {L"a\tb", L"a\\hb", true, true},
      {L"ABC", L"(?:a)bc", false, true},
      {L"ABC", L"abc", true, false},
      {L"\u00C9T\u00C9", L"\u00E9t\u00E9", false, true},
      {L"x1", L"[[:alpha:]][[:digit:]]", true, true},
      {L"foo", L"^o", true, false},
  };
  for (const Case& c : cases) EXPECT_EQ(zRegContains(c.text, c.pattern, c.cs), c.contains) << c.pattern;
  EXPECT_TRUE(zRegMatch(L"abc", L"a.c"));
  EXPECT_FALSE(zRegMatch(L"abcd", L"a.c")) << "the whole text must match";
}

TEST(Regex, ReplaceWithReferences) {
  EXPECT_EQ(zRegReplace(L"John Smith", L"(\\w+) (\\w+)", L"\\2, \\1"), L"Smith, John");
  EXPECT_EQ(zRegReplace(L"John Smith", L"(\\w+) (\\w+)", L"$2 ${1}!$&"), L"Smith John!John Smith");
  // In the replacement, $$ stands for one dollar sign and a doubled backslash for one backslash.
  EXPECT_EQ(zRegReplace(L"a.b", L"\\.", L"$$\\\\"), L"a$\\b");
  std::wstring t = L"one two three";
  EXPECT_EQ(zRegReplaceW(t, L"o", L"0"), 2u);
  EXPECT_EQ(t, L"0ne tw0 three");
  // The first match takes all three letters; the second is the empty one at the end of the text,
  // which makes two dashes.
  EXPECT_EQ(zRegReplace(L"aaa", L"a*", L"-"), L"--") << "empty matches handled like Perl";
}

TEST(Regex, BadPatternsReportErrorsAndNeverThrow) {
  for (const wchar_t* bad : {L"(", L"[a-", L"a{2,1}", L"*x", L"(?<n", L"a\\", L"[^1\\", L"[a\\", L"x\\\\\\",
                              L"[a-z", L"[\u00a2->", L"x[0-9"}) {
    zcRegEx re(bad);
    EXPECT_FALSE(re.IsValid()) << bad;
    EXPECT_FALSE(re.GetError().empty()) << bad;
    EXPECT_FALSE(zRegContains(L"text", bad)) << bad;
    EXPECT_TRUE(zRegSearch(L"text", bad).empty()) << bad;
    // With a pattern that does not compile, replacing hands back the text unchanged.
    EXPECT_EQ(zRegReplace(L"text", bad, L"x"), L"text") << bad;
    std::wstring t = L"text";
    EXPECT_EQ(zRegReplaceW(t, bad, L"x"), 0u);
    EXPECT_FALSE(zGetRegExError(bad).empty());
  }
  EXPECT_TRUE(zGetRegExError(L"fine").empty());
  EXPECT_TRUE(zRegContains(L"a\\b", L"a\\\\")) << "an escaped backslash may end a pattern";
  // Allocation gives an object even for a bad pattern, so the caller has to ask IsValid as well as
  // test for null. The caller owns the object.
  std::unique_ptr<zcRegEx> owned(zAllocRegEx(L"(", true));
  ASSERT_NE(owned, nullptr);
  EXPECT_FALSE(owned->IsValid());
}

TEST(Regex, CatastrophicBacktrackingEndsWithoutAMatch) {
  // The nested repeats can split forty letters in 2^39 ways, and without a "c" in the text a plain
  // backtracking search would try them all.
  std::wstring text(40, L'a');
  text += L'b';
  zcRegEx re(L"(a+)+c");
  ASSERT_TRUE(re.IsValid());
  EXPECT_FALSE(re.Contains(text));
  EXPECT_FALSE(re.GetLastRunError().empty()) << "the engine's complexity limit is reported";
}

TEST(Regex, SearchFromAPosition) {
  zcRegEx re(L"\\bab");
  zcMatch m;
  // From index 1, the "ab" at 4 follows an "x" and is no word start, so the match is at 7.
  ASSERT_TRUE(re.Search(L"ab xab ab", m, 1));
  EXPECT_EQ(m.GetPos(), 7u) << "word boundary sees the text before the start";
  // A start beyond the end of the text counts as no match.
  EXPECT_FALSE(re.Search(L"ab", m, 5));
  // The old text shows that a search without a match clears the error rather than leaving it
  // alone.
  std::wstring error = L"stale";
  EXPECT_FALSE(re.Search(L"xy", m, 0, error));
  EXPECT_TRUE(error.empty()) << "no match is not a failure";
  std::wstring text(40, L'a');
  text += L'b';
  EXPECT_FALSE(zcRegEx(L"(a+)+c").Search(text, m, 0, error));
  EXPECT_FALSE(error.empty()) << "the engine giving up is a failure with its reason";
}

TEST(Regex, SearchAsStartSeesNothingBeforeTheStart) {
  zcRegEx re(L"^\\w+");
  zcMatch m;
  std::wstring error;
  // "^" matches at the start even in the middle of a line; the plain search does not.
  ASSERT_TRUE(re.SearchAsStart(L"ab cd", m, 3, error));
  EXPECT_EQ(m.GetPos(), 3u);
  EXPECT_EQ(m.GetText(), L"cd");
  EXPECT_TRUE(error.empty());
  EXPECT_FALSE(re.Search(L"ab cd", m, 3) && m.GetPos() == 3u);
  // Starting at the very end is allowed, but \w+ finds no character there.
  EXPECT_FALSE(re.SearchAsStart(L"ab", m, 2, error));
  EXPECT_TRUE(error.empty()) << "no match is not a failure";
  zcRegEx hard(L"(a+)+c");
  std::wstring text(40, L'a');
  text += L'b';
  EXPECT_FALSE(hard.SearchAsStart(text, m, 0, error));
  EXPECT_FALSE(error.empty()) << "the engine's complexity limit is a failure with its reason";
}

TEST(Regex, CheckedReplaceTellsAFailureFromNoMatch) {
  // A replace that finds nothing still succeeds and copies the text to the output; only a failure
  // leaves the output as it was.
  std::wstring out = L"untouched", error;
  EXPECT_TRUE(zcRegEx(L"x").Replace(L"abc", L"y", out, error));
  EXPECT_EQ(out, L"abc");
  EXPECT_TRUE(error.empty());
  EXPECT_TRUE(zcRegEx(L"(b)").Replace(L"abc", L"[$1]", out, error));
  EXPECT_EQ(out, L"a[b]c");
  out = L"untouched";
  std::wstring text(40, L'a');
  text += L'b';
  EXPECT_FALSE(zcRegEx(L"(a+)+c").Replace(text, L"x", out, error));
  EXPECT_EQ(out, L"untouched");
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(zcRegEx(L"(").Replace(L"abc", L"x", out, error));
  EXPECT_FALSE(error.empty());
}

TEST(Regex, ReplaceFirstChangesOneMatchFromAPosition) {
  struct Row {
    const wchar_t *pattern, *text, *repl;
    // The search begins at start, but pos is counted from the beginning of the text. For "ab cde"
    // from 2, the match is "cde" at 3, and $2$1 puts "de" before "c", giving "dec" with length 3.
    size_t start;
    bool found;
    const wchar_t* out;
    size_t pos, replLen;
  } rows[] = {
      {L"a", L"a a", L"bbb", 0, true, L"bbb a", 0, 3},
      {L"a", L"a a", L"bbb", 1, true, L"a bbb", 2, 3},
      {L"(\\w)(\\w+)", L"ab cde", L"$2$1", 2, true, L"ab dec", 3, 3},
      {L"\\bcd", L"abcd cd", L"X", 1, true, L"abcd X", 5, 1},  // the boundary sees the text before start
      {L"x*", L"ab", L"-", 1, true, L"a-b", 1, 1},             // an empty match
      {L"z", L"ab", L"-", 0, false, L"untouched", 0, 0},
      {L"a", L"ab", L"-", 3, false, L"untouched", 0, 0},
  };
  for (const Row& row : rows) {
    std::wstring out = L"untouched", error;
    zcMatch m;
    // A value that no row expects, so a length the call did not set would be noticed.
    size_t replLen = 99;
    EXPECT_EQ(zcRegEx(row.pattern).ReplaceFirst(row.text, row.repl, row.start, out, m, replLen, error), row.found)
        << zToUTF8(row.pattern);
    EXPECT_EQ(out, row.out) << zToUTF8(row.pattern);
    // Without a match, only the untouched output and the empty error are checked.
    if (row.found) {
      EXPECT_EQ(m.GetPos(), row.pos) << zToUTF8(row.pattern);
      EXPECT_EQ(replLen, row.replLen) << zToUTF8(row.pattern);
    }
    EXPECT_TRUE(error.empty());
  }
  std::wstring text(40, L'a'), out = L"untouched", error;
  text += L'b';
  zcMatch m;
  size_t replLen = 0;
  EXPECT_FALSE(zcRegEx(L"(a+)+c").ReplaceFirst(text, L"x", 0, out, m, replLen, error));
  EXPECT_FALSE(error.empty()) << "the engine giving up is told apart from no match";
  EXPECT_EQ(out, L"untouched");
  EXPECT_FALSE(zcRegEx(L"(").ReplaceFirst(L"abc", L"x", 0, out, m, replLen, error));
  EXPECT_FALSE(error.empty());
}

TEST(Regex, ALiteralPatternMatchesItsTextAndNothingElse) {
  // Covers the characters with special meaning in a pattern, plus the empty text, whose empty
  // pattern must still be valid and match it.
  for (const std::wstring text : {L"c++", L"a.b", L"(x)", L"[y]", L"z{2}", L"^$|?*\\", L"plain", L""}) {
    const std::wstring pattern = zRegexLiteral(text);
    EXPECT_TRUE(zcRegEx(pattern).IsValid()) << zToUTF8(pattern);
    EXPECT_TRUE(zRegMatch(text, pattern)) << zToUTF8(pattern);
  }
  EXPECT_FALSE(zRegMatch(L"cc", zRegexLiteral(L"c+")));
  EXPECT_FALSE(zRegMatch(L"axb", zRegexLiteral(L"a.b")));
  // Only special characters get a backslash; the space and the digits stay as they are.
  EXPECT_EQ(zRegexLiteral(L"c++ (1.5)"), L"c\\+\\+ \\(1\\.5\\)");
}

}  // namespace
