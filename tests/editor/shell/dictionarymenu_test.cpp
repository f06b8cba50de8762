// Dialog sizes that follow the frame, the structure-editing gate and the alphabet ruler data.
#include <gtest/gtest.h>

#include "editor/shell/dictionarymenu.h"
#include "quendle/model/filter.h"
#include "tests/editor/shell/sampledoc_fixture.h"

namespace {

TEST(DialogSize, FollowsTheFrameWithFloors) {
  struct Case {
    int w, h, num, den, minW, expectedW, expectedH;
  } cases[] = {
      {900, 600, 5, 6, 620, 750, 500}, {900, 600, 8, 9, 620, 800, 533}, {900, 600, 3, 4, 580, 675, 450},
      {600, 400, 5, 6, 620, 620, 440}, {600, 400, 3, 4, 580, 580, 440},
  };
  for (const auto& c : cases) {
    zsDialogSize s = zDialogSizeFromFrame(c.w, c.h, c.num, c.den, c.minW, 440);
    EXPECT_EQ(s.nWidth, c.expectedW);
    EXPECT_EQ(s.nHeight, c.expectedH);
  }
}

TEST(StructureEditGate, RefusesInOrderAndAfterAnIncompleteLoad) {
  struct Case {
    zsStructureEditState state;
    zeStructureEditRefusal expected;
  } cases[] = {
      {{0, false, false, 1}, zeStructureEditRefusal::None},
      {{0, true, true, 1}, zeStructureEditRefusal::None},
      {{2, true, false, 0}, zeStructureEditRefusal::UnsavedDeletions},
      {{0, true, false, 0}, zeStructureEditRefusal::NotLocked},
      {{0, true, true, 0}, zeStructureEditRefusal::IncompleteLoad},
      {{0, false, true, -1}, zeStructureEditRefusal::IncompleteLoad},
  };
  for (const auto& c : cases) EXPECT_EQ(zStructureEditRefusal(c.state), c.expected);
  EXPECT_EQ(zStructureEditRefusalText(zeStructureEditRefusal::NotLocked),
            L"You must first lock the database before you can edit the DTD.");
  EXPECT_TRUE(zStructureEditRefusalText(zeStructureEditRefusal::None).empty());
}

TEST(RulerData, KeyLetters) {
  struct Case {
    std::wstring lemma;
    wchar_t key;
  } cases[] = {
      {L"\u1E70ala", L'T'}, {L"\u1E71ala", L'T'}, {L"-bi", L'B'}, {L"123", L'-'}, {L"", L'-'},
      {L"\u00E9t\u00E9", L'E'}, {L"\u00D6l", L'O'}, {L"\u0161ka", L'S'}, {L"\u00F1\u00FAn", L'U'},
      {L"zebra", L'Z'}, {L"\u1E4Bwa", L'N'},
  };
  for (const auto& c : cases) EXPECT_EQ(zRulerKeyLetter(c.lemma), c.key) << zToUTF8(c.lemma);
}

// Passes entries whose lemma sign is longer than one character.
struct zsLongLemmas : zcFilter {
  const zGUID& GetGUID() const override { return m_guid; }
  std::wstring GetFilterString() override { return L"long"; }
  zGUID m_guid{};
  bool Pass(zcNode* node, std::vector<zsHighlight>*) override {
    const wchar_t* l = static_cast<zcEntry*>(node)->GetLemmaSign();
    return l && wcslen(l) > 1;
  }
};

TEST(RulerData, CountsSharesAndFilter) {
  zsSampleDoc s(0);
  for (const wchar_t* l : {L"\u1E70a", L"\u1E71", L"-b", L"42", L""}) s.AddEntry(0, l);
  int counted = 0;
  auto counts = zRulerCounts(s.dict->GetLanguage(0), nullptr, counted);
  EXPECT_EQ(counted, 5);
  EXPECT_EQ(counts, (std::map<wchar_t, int>{{L'-', 2}, {L'B', 1}, {L'T', 2}}));
  EXPECT_EQ(zRulerCSV(counts, counted), "-,40.000000,2\nB,20.000000,1\nT,40.000000,2\n");

  zsLongLemmas filter;
  counts = zRulerCounts(s.dict->GetLanguage(0), &filter, counted);
  EXPECT_EQ(counted, 3);
  EXPECT_EQ(counts, (std::map<wchar_t, int>{{L'-', 1}, {L'B', 1}, {L'T', 1}}));
  EXPECT_EQ(zRulerCSV({}, 0), "");
  EXPECT_EQ(zRulerCSV({{L'A', 0}}, 0), "A,0.000000,0\n");
}

TEST(RulerData, DefaultFileNames) {
  EXPECT_EQ(zRulerDefaultFileName(L"Ruler data", L"English", 1, 1, false), L"Ruler data (English).csv");
  EXPECT_EQ(zRulerDefaultFileName(L"Ruler data", L"French", 2, 2, true), L"Ruler data 2 (French) (Filter applied).csv");
  EXPECT_EQ(zRulerDefaultFileName(L"Ruler data", L"a/b", 1, 2, false), L"Ruler data 1 (a_b).csv");
}

}  // namespace
