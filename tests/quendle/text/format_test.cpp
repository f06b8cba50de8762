/*
 * Pins the exact output of the printf-style formatters for wide and narrow strings, including
 * string conversions that cross between the two. Most checks compare a formatted result with a
 * literal, so a changed conversion shows up as a changed string. Results are counted in characters
 * rather than bytes, and numbers must come out the same under a German locale. The in-place
 * variants are tested on a target that already holds text.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>

#include "quendle/text/format.h"

namespace {

TEST(Format, WideFormatsTakeWideStringsAndNumbers) {
  // The %hhd and %hd row expects the argument to be cut to the named width: 300 - 256 = 44 and
  // 70000 - 65536 = 4464. An unfinished or unknown conversion is expected back as literal text.
  struct Case {
    std::wstring got, expected;
  } cases[] = {
      {zStrFormat(L"InitTime[%s]:%dms", L"LoadUnicodeDB", 42), L"InitTime[LoadUnicodeDB]:42ms"},
      {zStrFormat(L"%ls|%hs", L"\u00E9\U0001F600", "\xC3\xA9"), L"\u00E9\U0001F600|\u00E9"},
      {zStrFormat(L"[%5s][%-5s][%.2s]", L"ab", L"ab", L"\U0001F600xyz"), L"[   ab][ab   ][\U0001F600x]"},
      {zStrFormat(L"%c%c", L'\u05D0', L'\U00020000'), L"\u05D0\U00020000"},
      {zStrFormat(L"%05d|%x|%X|%o|%+d", -42, 255u, 255u, 8u, 7), L"-0042|ff|FF|10|+7"},
      {zStrFormat(L"%lld|%llu|%I64d|%zu", INT64_MIN, UINT64_MAX, int64_t(1) << 40, size_t(7)),
       L"-9223372036854775808|18446744073709551615|1099511627776|7"},
      {zStrFormat(L"%.3f|%g|%e", 3.14159, 0.5, 1e10), L"3.142|0.5|1.000000e+10"},
      {zStrFormat(L"%*d|%-*d|", 4, 1, 3, 2), L"   1|2  |"},
      {zStrFormat(L"100%% %s", static_cast<const wchar_t*>(nullptr)), L"100% (null)"},
      {zStrFormat(L"%hhd %hd", 300, 70000), L"44 4464"},
      {zStrFormat(L"trailing %"), L"trailing %"},
      {zStrFormat(L"%y stays"), L"%y stays"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(Format, NarrowFormatsTakeUtf8AndWideStrings) {
  EXPECT_EQ(zStrFormat8("%s=%ls (%d)", "caf\xC3\xA9", L"\U0001F600", 3), "caf\xC3\xA9=\xF0\x9F\x98\x80 (3)");
  // \xC3\xA9 is one character in two bytes, so %-4s adds three spaces, not two, and %.1s must keep
  // both bytes.
  EXPECT_EQ(zStrFormat8("%-4s|%.1s|", "\xC3\xA9", "\xC3\xA9\xC3\xA9"), "\xC3\xA9   |\xC3\xA9|")
      << "width and precision count characters";
}

TEST(Format, NumbersIgnoreTheLocale) {
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  // The name is copied because a later setlocale call may overwrite the string the pointer refers
  // to.
  std::string saved = old ? old : "C";
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no German locale installed";
  EXPECT_EQ(zStrFormat(L"%.1f", 1.5), L"1.5");
  // The locale belongs to the whole process, so it is put back for the tests that run afterwards.
  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(Format, PrintfReplacesAndAppendAppends) {
  std::wstring s = L"old";
  zStrPrintf(s, L"%d", 1);
  EXPECT_EQ(s, L"1");
  zStrAppend(s, L"<td%s>", L" a");
  EXPECT_EQ(s, L"1<td a>");
  // The doubled text comes out only if the argument is read before the target is changed or its
  // buffer moves.
  zStrAppend(s, L"%s", s.c_str());  // an argument pointing into the target
  EXPECT_EQ(s, L"1<td a>1<td a>");
  std::wstring w = L"a";
  zStrAppendW(w, L"(%d)%s", 3, L"r");
  EXPECT_EQ(w, L"a(3)r");
  std::string n = "x";
  zStrAppend(n, "%d%s", 2, "y");
  EXPECT_EQ(n, "x2y");
}

TEST(Format, LongOutputIsNotCut) {
  std::wstring big(100000, L'q');
  EXPECT_EQ(zStrFormat(L"<%s>", big.c_str()).size(), big.size() + 2);
  EXPECT_EQ(zStrFormat(L"%0200d", 1).size(), 200u);
}

}  // namespace
