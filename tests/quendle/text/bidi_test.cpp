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

}  // namespace
