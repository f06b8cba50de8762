// Integer fields typed and shown in a numbering style: letters both ways at the edges of one and
// two letters, what is refused, and where letters stop.
#include <gtest/gtest.h>

#include <string>

#include "quendle/model/numbering.h"

namespace {

// Holds zNumberToEditText and zEditTextToNumber against each other: the first turns a number into
// text for a style, the second parses text into an int passed by reference and returns whether it
// accepted it. Letters count in base 26 without a zero digit, so "ba" is 2 * 26 + 1 = 53 and "zz"
// is 26 * 26 + 26 = 702.
TEST(EditNumbering, LettersBothWays) {
  struct Case {
    int number;
    const wchar_t* text;
  };
  const Case cases[] = {{1, L"a"}, {3, L"c"}, {26, L"z"}, {27, L"aa"}, {52, L"az"}, {53, L"ba"}, {702, L"zz"}};
  for (const Case& c : cases) {
    EXPECT_EQ(zNumberToEditText(c.number, AUTONUMBER_ALPHABETL), c.text) << c.number;
    int n = -1;
    ASSERT_TRUE(zEditTextToNumber(c.text, AUTONUMBER_ALPHABETL, n)) << c.number;
    EXPECT_EQ(n, c.number);
  }
}

TEST(EditNumbering, AboveTwoLettersAndZeroShowAsNumbers) {
  EXPECT_EQ(zNumberToEditText(703, AUTONUMBER_ALPHABETL), L"703");
  // Zero shows as an empty field, and blank text reads back as 0 below, so the two agree.
  EXPECT_EQ(zNumberToEditText(0, AUTONUMBER_ALPHABETL), L"");
  int n = -1;
  EXPECT_FALSE(zEditTextToNumber(L"aaa", AUTONUMBER_ALPHABETL, n)) << "703 is not offered as letters";
  ASSERT_TRUE(zEditTextToNumber(L"703", AUTONUMBER_ALPHABETL, n));
  EXPECT_EQ(n, 703);
  ASSERT_TRUE(zEditTextToNumber(L"  ", AUTONUMBER_ALPHABETL, n));
  EXPECT_EQ(n, 0);
}

TEST(EditNumbering, WhatIsNoLetterSequenceIsRefusedAndLeavesTheNumber) {
  for (const wchar_t* text : {L"a1", L"1a", L"a b", L"-", L"\u00E9"}) {
    // Starts at a value that none of the texts could stand for, so an overwrite would show.
    int n = 5;
    EXPECT_FALSE(zEditTextToNumber(text, AUTONUMBER_ALPHABETL, n)) << std::wstring(text).size();
    EXPECT_EQ(n, 5);
  }
}

TEST(EditNumbering, CaseIsForgivenAndOtherStylesWorkTheSameWay) {
  int n = 0;
  ASSERT_TRUE(zEditTextToNumber(L"C", AUTONUMBER_ALPHABETL, n));
  EXPECT_EQ(n, 3);
  ASSERT_TRUE(zEditTextToNumber(L"xiv", AUTONUMBER_ROMANU, n));
  EXPECT_EQ(n, 14);
  EXPECT_EQ(zNumberToEditText(14, AUTONUMBER_ROMANU), L"XIV");
}

}  // namespace
