// Search quick-sets: each gives an expression that compiles and matches what its caption says;
// the date sets follow today's date over month and year ends.
#include <gtest/gtest.h>

#include "quendle/base/datetime.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/filter/searchindex.h"
#include "quendle/filter/searchshortcut.h"
#include "quendle/text/regex.h"
#include "quendle/text/utf.h"

namespace {

// One quick-set with strings its expression must find and strings it must not. The strings are
// tried with Contains, which accepts a hit anywhere, so a miss such as "x2027-01-02" also shows
// that the expression is tied to the start of the text.
struct Row {
  int index;
  std::vector<std::wstring> match, miss;
  int caseSensitive;  // expected switch value
};

// Runs each row through the same steps: build the expression for the fixed date, check the
// switches, compile it, then try the strings. Day counts include today: the last 7 days run from 2
// January back to 27 December, so 2026-12-27 matches and 2026-12-26 does not. The current month is
// taken whole, so 2027-01-31 matches although it lies after today.
TEST(SearchShortcut, EachQuickSetMatchesItsCaption) {
  // Today is 2027-01-02 for the date sets: the month before is December of the year before.
  const std::vector<Row> rows = {
      {zSEARCH_SHORTCUT_TODAY, {L"2027-01-02 10:00:00"}, {L"2027-01-01 23:59:59", L"x2027-01-02"}, 0},
      {zSEARCH_SHORTCUT_YESTERDAY, {L"2027-01-01 00:00:00"}, {L"2027-01-02 00:00:00"}, 0},
      {zSEARCH_SHORTCUT_LAST_2_DAYS, {L"2027-01-02 1", L"2027-01-01 1"}, {L"2026-12-31 1"}, 0},
      {zSEARCH_SHORTCUT_LAST_3_DAYS, {L"2026-12-31 1"}, {L"2026-12-30 1"}, 0},
      {zSEARCH_SHORTCUT_LAST_7_DAYS, {L"2026-12-27 1"}, {L"2026-12-26 1"}, 0},
      {zSEARCH_SHORTCUT_LAST_10_DAYS, {L"2026-12-24 1"}, {L"2026-12-23 1"}, 0},
      {zSEARCH_SHORTCUT_LAST_14_DAYS, {L"2026-12-20 1"}, {L"2026-12-19 1"}, 0},
      {zSEARCH_SHORTCUT_LAST_30_DAYS, {L"2026-12-04 1"}, {L"2026-12-03 1", L"2027-01-03 1"}, 0},
      {zSEARCH_SHORTCUT_THIS_MONTH_SO_FAR, {L"2027-01-31 1"}, {L"2026-01-02 1", L"2026-12-31 1"}, 0},
      {zSEARCH_SHORTCUT_LAST_MONTHS_2, {L"2027-01-01 1", L"2026-12-01 1"}, {L"2026-11-30 1"}, 0},
      {zSEARCH_SHORTCUT_LAST_MONTHS_3, {L"2026-11-01 1"}, {L"2026-10-31 1"}, 0},
      {zSEARCH_SHORTCUT_LAST_MONTH, {L"2026-12-15 1"}, {L"2027-01-01 1", L"2026-11-30 1"}, 0},
      {zSEARCH_SHORTCUT_EMPTY_FIELD, {L""}, {L" ", L"a"}, 0},
      {zSEARCH_SHORTCUT_NON_EMPTY_FIELD, {L"a", L" "}, {L""}, 0},
      {zSEARCH_SHORTCUT_WORDS_MULTI, {L"red apple", L"a b c"}, {L"apple", L" apple "}, 0},
      {zSEARCH_SHORTCUT_WORDS_1, {L"apple", L"(apple)", L"café"}, {L"red apple", L""}, 0},
      {zSEARCH_SHORTCUT_WORDS_2, {L"red apple", L"red-apple."}, {L"apple", L"a red apple"}, 0},
      {zSEARCH_SHORTCUT_WORDS_3, {L"a red apple"}, {L"red apple", L"a b c d"}, 0},
      {zSEARCH_SHORTCUT_WORDS_4, {L"a b c d"}, {L"a b c", L"a b c d e"}, 0},
      {zSEARCH_SHORTCUT_WORDS_5, {L"a b c d e."}, {L"a b c d", L"a b c d e f"}, 0},
      {zSEARCH_SHORTCUT_WORDS_2_OR_MORE, {L"a b", L"a b c d e f"}, {L"a"}, 0},
      {zSEARCH_SHORTCUT_WORDS_3_OR_MORE, {L"a b c", L"a b c d"}, {L"a b"}, 0},
      {zSEARCH_SHORTCUT_STARTS_A, {L"Apple"}, {L"apple", L"bA"}, 1},
      {zSEARCH_SHORTCUT_STARTS_UPPERCASE, {L"Apple", L"Éclair"}, {L"apple", L"éclair", L"1A"}, 1},
      {zSEARCH_SHORTCUT_STARTS_LOWERCASE, {L"apple", L"éclair"}, {L"Apple", L"Éclair"}, 1},
      {zSEARCH_SHORTCUT_ENDS_FULLSTOP, {L"An apple."}, {L"An apple", L"An apple.!"}, 0},
      {zSEARCH_SHORTCUT_ENDS_NOT_FULLSTOP, {L"An apple", L"x!"}, {L"An apple.", L""}, 0},
  };
  // Ties the table to its expected length, so a row that is dropped by accident fails here.
  ASSERT_EQ(rows.size(), 27u);
  for (const Row& r : rows) {
    // Starts from the marker for "no change", so the check below proves that the call wrote an
    // expression of its own.
    std::wstring text = zSEARCH_SHORTCUT_LEAVE_UNCHANGED;
    int re = 0, whole = 0, cased = 0;
    // The date is passed in, so the result does not depend on the clock. The switches start at 0
    // in each row and carry nothing over.
    ASSERT_TRUE(zGetSearchShortcutForDate(r.index, 2027, 1, 2, text, re, whole, cased)) << r.index;
    EXPECT_NE(text, zSEARCH_SHORTCUT_LEAVE_UNCHANGED) << r.index;
    EXPECT_EQ(re, 1) << r.index;
    EXPECT_EQ(whole, -1) << r.index;
    // An expected 0 may simply be the starting value, because a set without a case preference does
    // not touch this switch.
    EXPECT_EQ(cased, r.caseSensitive) << r.index;
    // The returned switch decides how the expression is compiled. Without it "apple" would match
    // the set for a leading capital A.
    zcRegEx rx(text, cased > 0);
    ASSERT_TRUE(rx.IsValid()) << r.index << ": " << zToUTF8(rx.GetError());
    for (const auto& s : r.match) EXPECT_TRUE(rx.Contains(s)) << r.index << " should match \"" << zToUTF8(s) << "\"";
    for (const auto& s : r.miss) EXPECT_FALSE(rx.Contains(s)) << r.index << " should miss \"" << zToUTF8(s) << "\"";
  }
}

// The day before 1 March is 29 February in 2028, a leap year, and 28 February in 2027.
TEST(SearchShortcut, LeapDaysAndYearEnds) {
  std::wstring text;
  int re = 0, whole = 0, cased = 0;
  ASSERT_TRUE(zGetSearchShortcutForDate(zSEARCH_SHORTCUT_YESTERDAY, 2028, 3, 1, text, re, whole, cased));
  EXPECT_TRUE(zRegContains(L"2028-02-29 12:00:00", text));
  ASSERT_TRUE(zGetSearchShortcutForDate(zSEARCH_SHORTCUT_YESTERDAY, 2027, 3, 1, text, re, whole, cased));
  EXPECT_TRUE(zRegContains(L"2027-02-28 12:00:00", text));
  // Three months counted from February 2027 are February, January and December 2026, so November
  // is already outside.
  ASSERT_TRUE(zGetSearchShortcutForDate(zSEARCH_SHORTCUT_LAST_MONTHS_3, 2027, 2, 10, text, re, whole, cased));
  EXPECT_TRUE(zRegContains(L"2026-12-10 1", text));
  EXPECT_FALSE(zRegContains(L"2026-11-10 1", text));
}

TEST(SearchShortcut, ClearSettingsAndOutOfRange) {
  std::wstring text = L"kept";
  int re = 5, whole = 5, cased = 5;
  // Clearing counts as success: the text becomes the "no change" marker and all three switches
  // become -1.
  ASSERT_TRUE(zGetSearchShortcut(zSEARCH_SHORTCUT_CLEAR_SETTINGS, text, re, whole, cased));
  EXPECT_EQ(text, zSEARCH_SHORTCUT_LEAVE_UNCHANGED);
  EXPECT_EQ(re, -1);
  EXPECT_EQ(whole, -1);
  EXPECT_EQ(cased, -1);

  // CLEAR_MAX is itself refused, so it is an exclusive upper bound.
  for (int bad : {-1, (int)zSEARCH_SHORTCUT_CLEAR_MAX, 1000}) {
    text = L"kept";
    re = whole = cased = 7;
    EXPECT_FALSE(zGetSearchShortcut(bad, text, re, whole, cased));
    EXPECT_EQ(text, L"kept");
    // Three switches at 7 add up to 21, so a change to one of them shows in the sum.
    EXPECT_EQ(re + whole + cased, 21);
  }
  // Sets that do not prefer a case leave the caller's value.
  cased = 9;
  ASSERT_TRUE(zGetSearchShortcut(zSEARCH_SHORTCUT_EMPTY_FIELD, text, re, whole, cased));
  EXPECT_EQ(cased, 9);
  // Today's set matches a stamp made now.
  ASSERT_TRUE(zGetSearchShortcut(zSEARCH_SHORTCUT_TODAY, text, re, whole, cased));
  EXPECT_TRUE(zRegContains(zcDateTime::Now().FormatISOCombined(L' '), text));
}

TEST(SearchIndexSwitch, RequestIsLoggedAndChangesNothing) {
  EXPECT_FALSE(zApplySearchIndexSetting(true));
  EXPECT_FALSE(g_bUseSearchIndex);
  // Looks only at the last 20 log lines, so the check has to follow the request closely.
  EXPECT_NE(zcLog::GetRecentLines(20).find("search indexes are not available"), std::string::npos);
  EXPECT_FALSE(zApplySearchIndexSetting(false));
}

}  // namespace
