// Direction marks around the texts of right-to-left fields: what is stripped is exactly what was
// added, and a text that carries other marks (or none) is left as it is.
#include <gtest/gtest.h>

#include <string>

#include "quendle/text/bidi.h"

namespace {

TEST(DirectionMarks, WrappedTextsComeBackAsTheyWere) {
  for (const std::wstring text : {L"\u0642\u0644\u0645", L"", L"[x]", L"\u202E"})
    for (const std::wstring lead : {L"", L"["}) {
      const std::wstring shown = zRTLOverride(text, lead);
      EXPECT_EQ(shown, L"\u202E" + lead + text + L"\u202C");
      EXPECT_EQ(zStripRTLOverride(shown, lead), text);
    }
}

TEST(DirectionMarks, TextsWithoutTheSameMarksAreLeftAlone) {
  struct Case {
    std::wstring text, lead;
  };
  const Case cases[] = {
      {L"\u0642\u0644\u0645", L"["},     // typed, no marks
      {L"\u202E\u0642\u202C", L"["},     // marks without the lead
      {L"\u202E[\u0642", L"["},          // no closing mark
      {L"[\u0642\u202C", L""},           // no opening mark
      {L"\u202E", L""},                  // too short to be wrapped
  };
  for (const Case& c : cases) EXPECT_EQ(zStripRTLOverride(c.text, c.lead), c.text);
}

TEST(TermScrubbers, BidiControlsGoAndEverythingElseStays) {
  const std::wstring controls = L"\u2066\u2067\u2068\u202A\u202B\u202D\u202E\u202C\u2069";
  struct Case {
    std::wstring text, bidi, hebrew;
  };
  const Case cases[] = {
      {L"", L"", L""},
      {L"plain", L"plain", L"plain"},
      {L"a" + controls + L"b" + controls, L"ab", L"ab"},
      // shalom with its points: the letters stay, the points go only with the Hebrew scrubber
      {L"\u05E9\u05C1\u05B8\u05DC\u05D5\u05B9\u05DD", L"\u05E9\u05C1\u05B8\u05DC\u05D5\u05B9\u05DD",
       L"\u05E9\u05DC\u05D5\u05DD"},
      // the ligature point U+FB1E and a point behind an override
      {L"\u202E\u05D9\uFB1E\u05B0\u202C", L"\u05D9\uFB1E\u05B0", L"\u05D9"},
      // the neighbours of the ranges are no points: maqaf U+05BE, sof pasuq U+05C3, U+05C0, U+05C6
      // and the marks U+200E/U+200F
      {L"\u05BE\u05C0\u05C3\u05C6\u200E\u200F", L"\u05BE\u05C0\u05C3\u05C6\u200E\u200F",
       L"\u05BE\u05C0\u05C3\u05C6\u200E\u200F"},
  };
  for (const Case& c : cases) {
    std::wstring bidi = c.text, hebrew = c.text;
    zStripBidiControls(bidi);
    zStripHebrewPoints(hebrew);
    EXPECT_EQ(bidi, c.bidi) << testing::PrintToString(c.text);
    EXPECT_EQ(hebrew, c.hebrew) << testing::PrintToString(c.text);
  }
  std::wstring every;
  for (wchar_t c = 0x05B0; c <= 0x05C7; ++c) every += c;
  zStripHebrewPoints(every);
  EXPECT_EQ(every, L"\u05BE\u05C0\u05C3\u05C4\u05C5\u05C6");
}

}  // namespace
