/*
 * Builds the regular expressions behind the quick-sets. Date quick-sets count back from a given
 * day by turning it into a day number, subtracting, and turning the results back into stamps
 * joined as alternatives. Month quick-sets step through year and month directly, and the others
 * are fixed patterns. zGetSearchShortcut only supplies the current day and leaves the rest to
 * zGetSearchShortcutForDate.
 */
#include "quendle/filter/searchshortcut.h"

#include <cstdio>

#include "quendle/base/datetime.h"
#include "quendle/text/strings.h"

const wchar_t* const zSEARCH_SHORTCUT_LEAVE_UNCHANGED = L"_leave_unchanged_magic_number_F3EBCE21_";

namespace {
// Days since 1970-01-01 of a civil date and back (proleptic Gregorian calendar).
long DaysFromCivil(int y, int m, int d) {
  // Counts years from March, so the leap day falls at the end and month lengths follow one
  // formula. 1970-01-01 becomes year 1969, era 4, year of era 369, day of year 306, day of era
  // 135080, and 4 * 146097 + 135080 - 719468 gives 0.
  y -= m <= 2;
  long era = (y >= 0 ? y : y - 399) / 400;
  long yoe = y - era * 400;
  long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(long z, int& y, int& m, int& d) {
  z += 719468;
  long era = (z >= 0 ? z : z - 146096) / 146097;
  long doe = z - era * 146097;
  // Takes out the leap days so far, so that dividing by 365 gives the year: day of era 135080
  // gives 134991 / 365 = 369.
  long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long mp = (5 * doy + 2) / 153;
  d = (int)(doy - (153 * mp + 2) / 5 + 1);
  m = (int)(mp < 10 ? mp + 3 : mp - 9);
  y = (int)(yoe + era * 400 + (m <= 2));
}

std::wstring Day(long days) {
  int y, m, d;
  CivilFromDays(days, y, m, d);
  wchar_t buf[16];
  // Zero padding matters, as the pattern is compared character by character with the stamps.
  std::swprintf(buf, 16, L"%04d-%02d-%02d", y, m, d);
  return buf;
}

std::wstring Month(int y, int m) {
  wchar_t buf[16];
  std::swprintf(buf, 16, L"%04d-%02d", y, m);
  return buf;
}

// The stamp of one of the days today-first .. today-last, at the start of the field.
std::wstring Days(long today, int first, int last) {
  std::wstring s = L"^(?:";
  // Offsets count backwards, so 0 to 1 on 2024-03-01 gives "^(?:2024-03-01|2024-02-29)". The end
  // stays open because a time follows the date in the field.
  for (int i = first; i <= last; ++i) {
    if (i > first) s += L"|";
    s += Day(today - i);
  }
  return s + L")";
}

// The stamp of today's month and the (count - 1) months before it, skipping `skip` months first.
std::wstring Months(int y, int m, int skip, int count) {
  std::wstring s = L"^(?:";
  // Skipped months still step the date back. In January 2024, skip 1 and count 1 give
  // "^(?:2023-12)-".
  for (int i = 0; i < skip + count; ++i) {
    if (i >= skip) s += (i > skip ? L"|" : L"") + Month(y, m);
    if (--m == 0) {
      m = 12;
      --y;
    }
  }
  return s + L")-";
}

// The first word stands outside the repeated group, so the repeat is one less than the word count:
// "{2}" matches exactly three words.
std::wstring Words(const wchar_t* repeat) {
  return std::wstring(L"^\\W*\\w+(?:\\W+\\w+)") + repeat + L"\\W*$";
}
}  // namespace

bool zGetSearchShortcutForDate(int index, int year, int month, int day, std::wstring& text, int& regex,
                               int& wholeWord, int& caseSensitive) {
  if (index < 0 || index >= zSEARCH_SHORTCUT_CLEAR_MAX) return false;
  long today = DaysFromCivil(year, month, day);
  // Whole word is switched off for every quick-set, since word boundaries around the pattern would
  // defeat some of them: "^$" on an empty field has no boundary to match.
  int re = 1, whole = -1, cased = 0;
  switch (index) {
    case zSEARCH_SHORTCUT_TODAY: text = Days(today, 0, 0); break;
    case zSEARCH_SHORTCUT_YESTERDAY: text = Days(today, 1, 1); break;
    case zSEARCH_SHORTCUT_LAST_2_DAYS: text = Days(today, 0, 1); break;
    case zSEARCH_SHORTCUT_LAST_3_DAYS: text = Days(today, 0, 2); break;
    case zSEARCH_SHORTCUT_LAST_7_DAYS: text = Days(today, 0, 6); break;
    case zSEARCH_SHORTCUT_LAST_10_DAYS: text = Days(today, 0, 9); break;
    case zSEARCH_SHORTCUT_LAST_14_DAYS: text = Days(today, 0, 13); break;
    case zSEARCH_SHORTCUT_LAST_30_DAYS: text = Days(today, 0, 29); break;
    case zSEARCH_SHORTCUT_THIS_MONTH_SO_FAR: text = Months(year, month, 0, 1); break;
    case zSEARCH_SHORTCUT_LAST_MONTHS_2: text = Months(year, month, 0, 2); break;
    case zSEARCH_SHORTCUT_LAST_MONTHS_3: text = Months(year, month, 0, 3); break;
    case zSEARCH_SHORTCUT_LAST_MONTH: text = Months(year, month, 1, 1); break;
    case zSEARCH_SHORTCUT_EMPTY_FIELD: text = L"^$"; break;
    case zSEARCH_SHORTCUT_NON_EMPTY_FIELD: text = L".+"; break;
    case zSEARCH_SHORTCUT_WORDS_MULTI: text = L"\\S\\s+\\S"; break;
    case zSEARCH_SHORTCUT_WORDS_1: text = L"^\\W*\\w+\\W*$"; break;
    case zSEARCH_SHORTCUT_WORDS_2: text = Words(L"{1}"); break;
    case zSEARCH_SHORTCUT_WORDS_3: text = Words(L"{2}"); break;
    case zSEARCH_SHORTCUT_WORDS_4: text = Words(L"{3}"); break;
    case zSEARCH_SHORTCUT_WORDS_5: text = Words(L"{4}"); break;
    case zSEARCH_SHORTCUT_WORDS_2_OR_MORE: text = Words(L"+"); break;
    case zSEARCH_SHORTCUT_WORDS_3_OR_MORE: text = Words(L"{2,}"); break;
    case zSEARCH_SHORTCUT_STARTS_A: text = L"^A"; cased = 1; break;
    case zSEARCH_SHORTCUT_STARTS_UPPERCASE: text = L"^[[:upper:]]"; cased = 1; break;
    case zSEARCH_SHORTCUT_STARTS_LOWERCASE: text = L"^[[:lower:]]"; cased = 1; break;
    case zSEARCH_SHORTCUT_ENDS_FULLSTOP: text = L"\\.$"; break;
    case zSEARCH_SHORTCUT_ENDS_NOT_FULLSTOP: text = L"[^.]$"; break;
    case zSEARCH_SHORTCUT_CLEAR_SETTINGS:
      text = zSEARCH_SHORTCUT_LEAVE_UNCHANGED;
      re = -1;
      cased = -1;
      break;
  }
  regex = re;
  wholeWord = whole;
  if (cased != 0) caseSensitive = cased;
  return true;
}

bool zGetSearchShortcut(int index, std::wstring& text, int& regex, int& wholeWord, int& caseSensitive) {
  // Year, month and day are cut from one reading of the clock, so they belong together even around
  // midnight.
  std::wstring today = zcDateTime::Now().Format("%Y-%m-%d");
  int y = zStringToInt(today.substr(0, 4)), m = zStringToInt(today.substr(5, 2)), d = zStringToInt(today.substr(8, 2));
  return zGetSearchShortcutForDate(index, y, m, d, text, regex, wholeWord, caseSensitive);
}
