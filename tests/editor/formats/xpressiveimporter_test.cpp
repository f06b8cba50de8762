// The rule-based importer's texts in the document and the placement of its windows.
#include <gtest/gtest.h>

#include <string>

#include "Shared/editing/importhelpers.h"
#include "editor/formats/xpressiveimporter.h"
#include "tests/editor/formats/importerfixture.h"

namespace {

// One row: the fitted size of the importer dialog, the work area of the screen, and the four
// rectangles expected, each as x, y, width, height.
struct LayoutCase {
  const char* name;
  int fittedW, fittedH, workW, workH;
  zsScreenRect importer, mainFrame, belowImporter, belowMainFrame;
};

TEST(XpressiveLayout, PlacesTheWindowsAroundTheMainFrame) {
  // For full HD the main frame starts at x = 310, right of the dialog, is 1920 - 310 = 1610 wide
  // and leaves 400 below it: 1080 - 400 = 680 high. The window below the dialog gets 1080 - 420 =
  // 660. At 800 x 600 the same sums run on 1024 x 780, which gives 714, 380 and 360.
  const LayoutCase cases[] = {
      {"full HD", 310, 420, 1920, 1080, {0, 0, 310, 420}, {310, 0, 1610, 680}, {0, 420, 310, 660},
       {310, 680, 1610, 400}},
      {"a small screen counts as 1024 x 780", 310, 420, 800, 600, {0, 0, 310, 420}, {310, 0, 714, 380},
       {0, 420, 310, 360}, {310, 380, 714, 400}},
      {"a dialog fitted below 300 x 240 counts as that", 120, 90, 1280, 1024, {0, 0, 300, 240}, {300, 0, 980, 624},
       {0, 240, 300, 784}, {300, 624, 980, 400}},
      {"only the narrow side is raised", 310, 420, 900, 1200, {0, 0, 310, 420}, {310, 0, 714, 800},
       {0, 420, 310, 780}, {310, 800, 714, 400}},
  };
  for (const LayoutCase& c : cases) {
    // Adds the row's name to each failure message below, which would otherwise not tell which
    // layout was meant.
    SCOPED_TRACE(c.name);
    const zsXpressiveLayout l = zXpressiveLayout(c.fittedW, c.fittedH, c.workW, c.workH);
    EXPECT_EQ(l.importer, c.importer);
    EXPECT_EQ(l.mainFrame, c.mainFrame);
    EXPECT_EQ(l.belowImporter, c.belowImporter);
    EXPECT_EQ(l.belowMainFrame, c.belowMainFrame);
  }
}

// The texts hold what storage could damage: real line breaks in the pre-process rules, a backslash
// followed by n as two characters in the segment rules, and arrows, commas and quotes.
zsXpressiveTexts Sample() {
  zsXpressiveTexts t;
  t.sPreProcessRules = L"# tidy\n\\s+$->\nx->y, z";
  t.sPostProcessRules = L"a->b";
  t.sPostProcessLua = L"print('lua')";
  t.sSegmentRules = L"^[^\\n]*\\n";
  t.sParseRules = L"rule:entry=.*";
  t.sInputFiles = L"/data/dict/*.*";
  return t;
}

// Compares field by field, so a text added to the structure has to be added here too, or the
// round-trip test will not notice its loss.
bool Same(const zsXpressiveTexts& a, const zsXpressiveTexts& b) {
  return a.sPreProcessRules == b.sPreProcessRules && a.sPostProcessRules == b.sPostProcessRules &&
         a.sPostProcessLua == b.sPostProcessLua && a.sSegmentRules == b.sSegmentRules &&
         a.sParseRules == b.sParseRules && a.sInputFiles == b.sInputFiles;
}

TEST(XpressiveTexts, SaveThenLoadGivesTheSixTextsBackAndMarksTheDocumentChanged) {
  ImporterTestDoc t;
  std::wstring message;
  ASSERT_TRUE(zSaveXpressiveTexts(&t.doc, Sample(), message)) << message;
  EXPECT_TRUE(t.doc.IsDirty());
  // The texts are kept as attributes of the dictionary's element, under these six keys; that is
  // how they travel with the document.
  zcElement* dict = t.doc.GetDictionary()->GetElement();
  for (const wchar_t* key :
       {L"PreProcessRules", L"PostProcessRules", L"PostProcessLua", L"ParseRules", L"SegmentRules", L"InputFiles"})
    EXPECT_TRUE(dict->FindAttributeByName(key)) << std::wstring(key).size();
  zsXpressiveTexts back;
  EXPECT_TRUE(zLoadXpressiveTexts(&t.doc, back, message));
  EXPECT_EQ(message, L"");
  EXPECT_TRUE(Same(back, Sample()));
}

TEST(XpressiveTexts, LoadWithoutRulesSaysSoAndChangesNothing) {
  ImporterTestDoc t;
  // Starts filled, so a load that cleared or half-filled the texts before failing would be seen by
  // the comparison.
  zsXpressiveTexts texts = Sample();
  std::wstring message;
  EXPECT_FALSE(zLoadXpressiveTexts(&t.doc, texts, message));
  EXPECT_EQ(message, L"Document does not contain any pre-process rules");
  EXPECT_TRUE(Same(texts, Sample()));
  EXPECT_FALSE(zLoadXpressiveTexts(nullptr, texts, message));
  EXPECT_EQ(message, L"No active document");
  EXPECT_FALSE(zSaveXpressiveTexts(nullptr, texts, message));
  EXPECT_EQ(message, L"No active document");
}

TEST(XpressiveTexts, AMissingLuaTextIsToldAndTheRestLoads) {
  ImporterTestDoc t;
  zcDictionary* dict = t.doc.GetDictionary();
  // Writes five of the six keys by hand, leaving out PostProcessLua; saving through
  // zSaveXpressiveTexts would have created that one as well.
  for (auto [key, value] : {std::pair{L"PreProcessRules", L"p"}, {L"PostProcessRules", L"q"}, {L"ParseRules", L"r"},
                            {L"SegmentRules", L"^[^\\n]*\\n"}, {L"InputFiles", L"/data/dict/*.*"}})
    dict->SetAttributeDisplayByString(zEnsureAttributeExists(&t.doc, dict->GetElement(), key), value);
  std::wstring message;
  zsXpressiveTexts texts;
  texts.sPostProcessLua = L"kept";
  // True together with a message means a partial load: the missing text keeps what the caller had
  // in it and the others are filled, so the return value alone does not say that everything was
  // found.
  EXPECT_TRUE(zLoadXpressiveTexts(&t.doc, texts, message));
  EXPECT_EQ(message, L"Document does not contain any post-process rules");
  EXPECT_EQ(texts.sPostProcessLua, L"kept");
  EXPECT_EQ(texts.sSegmentRules, Sample().sSegmentRules);
  EXPECT_EQ(texts.sInputFiles, Sample().sInputFiles);
}

TEST(XpressiveTexts, InputPatternOfAFolder) {
  EXPECT_EQ(zXpressiveInputPattern(L"/home/me/dict"), L"/home/me/dict/*.*");
  // The separator added is a forward slash even when the folder is written with backslashes.
  EXPECT_EQ(zXpressiveInputPattern(L"C:\\dict"), L"C:\\dict/*.*");
}

}  // namespace
