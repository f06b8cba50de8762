// Search quick-sets: ready-made searches (regular expressions) for the search panels' menus.
#pragma once

#include <string>

enum : int {
  zSEARCH_SHORTCUT_TODAY = 0,
  zSEARCH_SHORTCUT_YESTERDAY,
  zSEARCH_SHORTCUT_LAST_2_DAYS,
  zSEARCH_SHORTCUT_LAST_3_DAYS,
  zSEARCH_SHORTCUT_LAST_7_DAYS,
  zSEARCH_SHORTCUT_LAST_10_DAYS,
  zSEARCH_SHORTCUT_LAST_14_DAYS,
  zSEARCH_SHORTCUT_LAST_30_DAYS,
  zSEARCH_SHORTCUT_THIS_MONTH_SO_FAR,
  zSEARCH_SHORTCUT_LAST_MONTHS_2,
  zSEARCH_SHORTCUT_LAST_MONTHS_3,
  zSEARCH_SHORTCUT_LAST_MONTH,
  zSEARCH_SHORTCUT_EMPTY_FIELD,
  zSEARCH_SHORTCUT_NON_EMPTY_FIELD,
  zSEARCH_SHORTCUT_WORDS_MULTI,
  zSEARCH_SHORTCUT_WORDS_1,
  zSEARCH_SHORTCUT_WORDS_2,
  zSEARCH_SHORTCUT_WORDS_3,
  zSEARCH_SHORTCUT_WORDS_4,
  zSEARCH_SHORTCUT_WORDS_5,
  zSEARCH_SHORTCUT_WORDS_2_OR_MORE,
  zSEARCH_SHORTCUT_WORDS_3_OR_MORE,
  zSEARCH_SHORTCUT_STARTS_A,
  zSEARCH_SHORTCUT_STARTS_UPPERCASE,
  zSEARCH_SHORTCUT_STARTS_LOWERCASE,
  zSEARCH_SHORTCUT_ENDS_FULLSTOP,
  zSEARCH_SHORTCUT_ENDS_NOT_FULLSTOP,
  zSEARCH_SHORTCUT_CLEAR_SETTINGS,
  zSEARCH_SHORTCUT_CLEAR_MAX  // the count of the values above
};

// The text callers preset to see whether a quick-set gave a text.
extern const wchar_t* const zSEARCH_SHORTCUT_LEAVE_UNCHANGED;

// Fills the quick-set's search text and its three switches (> 0 on, < 0 off, 0 no preference).
// The date quick-sets match the stamps of date-created and date-changed fields
// ("YYYY-MM-DD hh:mm:ss") relative to today. "Clear settings" turns the switches off and gives
// the leave-unchanged text. Values a quick-set does not set stay as passed; an index out of range
// changes nothing and returns false.
bool zGetSearchShortcut(int index, std::wstring& text, int& regex, int& wholeWord, int& caseSensitive);
// The same relative to the given day (for the date quick-sets).
bool zGetSearchShortcutForDate(int index, int year, int month, int day, std::wstring& text, int& regex,
                               int& wholeWord, int& caseSensitive);
