// The tree comparison's switches between two documents whose structures differ.
#include <gtest/gtest.h>

#include <functional>

#include "model_fixture.h"
#include "quendle/model/clone.h"
#include "quendle/model/dtd.h"

namespace {

// Checks which differences of structure or text make CompareTree call two entries unequal. Each of
// the two documents gets one entry for the same lemma, and the callback alters the right structure
// only, so an unequal result comes from that change or from the right entry's own translation. The
// tests set switches in a zsCompareContext, compare the entries and, where asked for, read the
// count and highlights back from that same context.
struct zsTwoDocs {
  zsBilingual left, right;
  zcEntry* a = nullptr;
  zcEntry* b = nullptr;
  // Changes the right document's structure before its entry is made, or after.
  explicit zsTwoDocs(const std::function<void(zcDocument&)>& changeRight = {}, const wchar_t* rightTE = L"bank",
                     bool changeAfter = false) {
    if (changeRight && !changeAfter) changeRight(*right.doc);
    a = left.Add(left.en, L"bank", L"bank");
    b = right.Add(right.en, L"bank", rightTE);
    if (changeRight && changeAfter) changeRight(*right.doc);
  }
};

zcElement* ElementOf(zcDocument& doc, moID id) { return doc.GetDTD()->GetElementByID(id); }

}  // namespace

TEST(CompareTree, ElementTypesByIDAndByNameAreTwoSwitches) {
  struct Case {
    const char* what;
    std::function<void(zcDocument&)> change;
    bool byID, byName, equal;
  };
  // Sense renamed keeps its ID, so it passes by ID and fails once names are compared too. TE
  // renumbered to 4711 keeps its name, so there the two switches give the opposite results.
  const auto renameSense = [](zcDocument& d) { ElementOf(d, ELEMID_SENSE)->SetName(L"Meaning"); };
  const auto renumberTE = [](zcDocument& d) { ElementOf(d, ELEMID_TE)->SetID(4711); };
  const Case cases[] = {
      {"same structure", nullptr, true, true, true},
      {"renamed, by ID only", renameSense, true, false, true},
      {"renamed, by name", renameSense, true, true, false},
      {"renamed, by name only", renameSense, false, true, false},
      {"new ID, by ID", renumberTE, true, false, false},
      {"new ID, by name only", renumberTE, false, true, true},
      {"renamed, neither switch", renameSense, false, false, true},
  };
  for (const Case& c : cases) {
    // The change comes after both entries are made, so Add works on the unaltered structure in
    // every case.
    zsTwoDocs docs(c.change, L"bank", true);
    zsCompareContext ctx;
    ctx.bCompareElementIDs = c.byID;
    ctx.bCompareElementTypesByName = c.byName;
    EXPECT_EQ(docs.a->CompareTree(docs.b, ctx), c.equal) << c.what;
  }
}

TEST(CompareTree, AttributesByNameIgnoreTheirOrderByPlaceDoNot) {
  zsTwoDocs docs([](zcDocument& d) { ElementOf(d, ELEMID_ENTRY)->SwopAttributes(0, 1); });
  // The wstring makes this a comparison of text, not of pointers. It proves that the swap took
  // effect; without it the by-place results below would show nothing.
  ASSERT_NE(docs.a->GetElement()->GetAttribute(0)->GetName(), std::wstring(docs.b->GetElement()->GetAttribute(0)->GetName()));
  zsCompareContext byName;
  byName.bCompareAttributesByName = true;
  EXPECT_TRUE(docs.a->CompareTree(docs.b, byName));
  zsCompareContext byPlace;
  byPlace.bCompareAttributesByName = false;
  EXPECT_FALSE(docs.a->CompareTree(docs.b, byPlace));
  EXPECT_FALSE(docs.b->CompareTree(docs.a, byPlace));
  // The same structure in both: the order does not matter.
  zsTwoDocs same;
  EXPECT_TRUE(same.a->CompareTree(same.b, byPlace));
}

TEST(CompareTree, ADifferingTextIsCountedAndHighlighted) {
  zsTwoDocs docs(nullptr, L"shore");
  zsCompareContext ctx;
  ctx.bCountDifferences = ctx.bCollectHighlights = true;
  EXPECT_FALSE(docs.a->CompareTree(docs.b, ctx));
  EXPECT_EQ(ctx.nChanged, 1);
  ASSERT_EQ(ctx.aHighlightsL.size(), 1u);
  ASSERT_EQ(ctx.aHighlightsR.size(), 1u);
  EXPECT_EQ(ctx.aHighlightsL[0].pNode->GetClassType(), NODE_TEXTNODE);
  // Highlights are paired across the lists: the left one names the right one's node as its
  // counterpart.
  EXPECT_EQ(ctx.aHighlightsL[0].pNodeOther, ctx.aHighlightsR[0].pNode);
  EXPECT_EQ(ctx.aHighlightsL[0].pNode->GetParent()->GetElement()->GetID(), (moID)ELEMID_TE);
}
