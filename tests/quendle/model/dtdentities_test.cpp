// Entity expansion, the one-step reordering of a list's items, and the masks announcement.
#include <gtest/gtest.h>

#include "model_fixture.h"
#include "quendle/model/announce.h"
#include "quendle/model/dtd.h"
#include "quendle/model/styles.h"
#include "quendle/runtime/coreevents.h"

// Checks three separate pieces of the model, each on data built inside its own test: replacing
// entity references in a string from the DTD's table, permuting a list's items together with their
// label sets, and announcing a change of masks. The entity tests fill the table through AddEntity,
// and the expansion reads it back. Only Evt_MasksChanged outlives a test, so its handler has to be
// removed before the local vector it writes to goes away.
TEST(ModelEntities, ExpandReplacesKnownReferencesOnceFromLeftToRight) {
  zsBilingual b;
  zcDTD* dtd = b.doc->GetDTD();
  ASSERT_TRUE(dtd->AddEntity(L"co", L"Company &amp; Co"));
  ASSERT_TRUE(dtd->AddEntity(L"pct", L"50%"));
  struct Case {
    const wchar_t* in;
    const wchar_t* out;
  } cases[] = {
      {L"", L""},
      {L"no references", L"no references"},
      {L"&co; and &pct;", L"Company &amp; Co and 50%"},  // a value is not expanded again
      {L"&unknown; stays", L"&unknown; stays"},
      {L"& alone; &co", L"& alone; &co"},
      {L"&&co;", L"&Company &amp; Co"},
      {L"&#x25; is no entity", L"&#x25; is no entity"},
  };
  for (const Case& c : cases) EXPECT_EQ(zExpandEntities(dtd, c.in), c.out) << c.in;
  EXPECT_EQ(zExpandEntities(nullptr, L"&co;"), L"&co;");
  // A 70-letter name that matches no entity must come back whole, not cut short.
  const std::wstring longName = L"&" + std::wstring(70, L'a') + L";";
  EXPECT_EQ(zExpandEntities(dtd, longName), longName);
}

// Names are not held to XML's rules, so "-" passes. A refused repeat leaves the first value in
// place.
TEST(ModelEntities, AnyNonEmptyNewNameIsKeptButNotARepeatedOne) {
  zsBilingual b;
  zcDTD* dtd = b.doc->GetDTD();
  EXPECT_TRUE(dtd->AddEntity(L"-", L""));
  EXPECT_TRUE(dtd->AddEntity(L"-2", L"x"));
  EXPECT_FALSE(dtd->AddEntity(L"-", L"again"));
  EXPECT_FALSE(dtd->AddEntity(L"", L"empty"));
  EXPECT_FALSE(dtd->AddEntity(nullptr, L"null"));
  EXPECT_STREQ(dtd->GetEntityByName(L"-")->GetValue(), L"");
}

TEST(ModelLists, ReorderItemsMovesLabelsAlongAndRefusesANonPermutation) {
  zcAttrList list(L"l");
  for (int id : {10, 11, 12}) list.AddListItem(id, std::to_wstring(id).c_str(), true);
  auto* set = new zcLabelSet;
  list.AddLabelSet(set);
  set->RenameLabel(10, L"ten");
  // Three kinds of bad order for three items: too short, an index given twice, and an index out of
  // range.
  EXPECT_FALSE(list.ReorderItems({0, 1}));
  EXPECT_FALSE(list.ReorderItems({0, 0, 1}));
  EXPECT_FALSE(list.ReorderItems({0, 1, 3}));
  // Each number is the old index of the item that moves to that place, so 10, 11, 12 becomes 12,
  // 10, 11.
  ASSERT_TRUE(list.ReorderItems({2, 0, 1}));
  EXPECT_EQ(list.GetItemID(0), 12);
  EXPECT_EQ(list.GetItemID(1), 10);
  EXPECT_EQ(set->GetLabelIDFromIndex(0), 12);
  EXPECT_STREQ(set->GetLabelByIndex(1), L"ten");
}

TEST(ModelAnnounce, MasksChangedMarksDirtyAndTriggersWithTheStyleSet) {
  zsBilingual b;
  b.doc->AddStyleSet(new zcStyles(L"One"));
  b.doc->ClearDirty();
  // Cleared together with the dirty mark, so that what is seen below comes from zMasksChanged
  // alone.
  b.doc->m_bStylesChanged = false;
  std::vector<void*> seen;
  Evt_MasksChanged.AddHandler(&seen, [&seen](zcEvent*, void*, void* styles) { seen.push_back(styles); });
  zcStyles* styles = b.doc->GetStyleSet(0);
  zMasksChanged(b.doc.get(), styles, false);
  EXPECT_TRUE(b.doc->IsDirty());
  EXPECT_TRUE(b.doc->m_bStylesChanged);
  EXPECT_TRUE(seen.empty());
  zMasksChanged(b.doc.get(), styles, true);
  // Without a document nothing is triggered, so the count below stays at 1.
  zMasksChanged(nullptr, styles, true);
  Evt_MasksChanged.RemoveHandler(&seen);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], styles);
}
