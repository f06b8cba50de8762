/*
 * Follows how a colour, a font or a visibility flag is found for an element or attribute. Colours
 * are looked for in the item's own style, then in its ancestors, then in the entry element's
 * style, and last comes a fixed default; fonts also fall back to the entry element and then to a
 * default. Visibility is kept in the order items, one for each pair of parent and child, and
 * changes to it are announced through Evt_OutputOrderChanged. The fixture blanks the foreground
 * colours and fonts first, so a test sets just the steps it needs.
 */
#include "Shared/editing/stylelookup.h"

#include "Shared/fonts/fontcheck.h"
#include "editing_fixture.h"
#include "quendle/runtime/coreevents.h"

namespace {

class StyleLookupTest : public EditingTest {
protected:
  zcStyles* set = nullptr;
  zcElement *lemma = nullptr, *sense = nullptr, *te = nullptr;
  void SetUp() override {
    EditingTest::SetUp();
    set = doc->GetStyleSet(0);
    lemma = Elem(L"Lemma");
    sense = Elem(L"Sense");
    te = Elem(L"TE");
    // Any colour or font left in the default styles would answer a lookup before the fallback
    // under test is reached.
    for (unsigned i = 0; i < set->GetNumStyles(); ++i) {
      set->GetStyle(i)->sColourF.clear();
      set->GetStyle(i)->sFont.clear();
    }
  }
  void Colour(zcElement* e, const wchar_t* c) { set->FindElementStyle(e)->sColourF = c; }
};

TEST_F(StyleLookupTest, ColourInheritance) {
  EXPECT_EQ(GetStyleColour(set, ELEMID_TE), "909090");  // nothing anywhere: the default
  Colour(lemma, L"111111");
  EXPECT_EQ(GetStyleColour(set, ELEMID_TE), "111111");  // the entry element's
  Colour(sense, L"222222");
  EXPECT_EQ(GetStyleColour(set, ELEMID_TE), "222222");  // the parent's
  Colour(te, L"ABC");                                   // three characters count as unset
  EXPECT_EQ(GetStyleColour(set, ELEMID_TE), "222222");
  Colour(te, L"333333");
  EXPECT_EQ(GetStyleColour(set, ELEMID_TE), "333333");
  // Without a style set the answer is an empty string, not the default colour; the helper gives
  // the same for an unknown element ID.
  EXPECT_EQ(GetStyleColour(nullptr, ELEMID_TE), "");
  EXPECT_EQ(GetStyleColourHelper(set, 9999, -1, true), "");
}

TEST_F(StyleLookupTest, AttributeFallsBackToItsElementNotTheParentsAttribute) {
  zcElement* ex = Elem(L"Example");
  zcAttribute* sentence = ex->FindAttributeByName(L"Sentence");
  // Ancestors are asked for the same attribute ID, which Sense does not have: its element colour
  // is not used, and the entry element's colour is the fallback.
  Colour(sense, L"222222");
  Colour(lemma, L"111111");
  EXPECT_EQ(GetStyleColour(set, ex->GetID(), sentence->GetID()), "111111");
  Colour(ex, L"444444");
  EXPECT_EQ(GetStyleColour(set, ex->GetID(), sentence->GetID()), "444444");
  set->FindAttributeStyle(ex, sentence)->sColourF = L"555555";
  EXPECT_EQ(GetStyleColour(set, ex->GetID(), sentence->GetID()), "555555");
  set->FindAttributeStyle(ex, sentence)->sColourB = L"666666";
  // The last argument picks the colour: false reads sColourB, while the calls above, which leave
  // it out, read sColourF.
  EXPECT_EQ(GetStyleColour(set, ex->GetID(), sentence->GetID(), "909090", false), "666666");
}

TEST_F(StyleLookupTest, ElevenLevelsWithoutColourFallToTheEntryElement) {
  Colour(lemma, L"111111");
  zcElement* parent = sense;
  zcElement* deepest = nullptr;
  // Builds the chain Sense, L0, L1 and so on down to L10. Every level gets a style of its own but
  // no colour, so the lookup has to climb past each of them.
  for (int i = 0; i < 11; ++i) {
    zcElement* e = NewElem((L"L" + std::to_wstring(i)).c_str());
    zAddStyleElement(doc.get(), e, L"", -1, -1, -1, -1, -1, -1, L"", L"", L"", L"", L"", L"", L"", L"", L"");
    parent->AddChildElement(e, CHILD_ZEROORMORE, 0);
    parent = deepest = e;
  }
  Colour(sense, L"222222");  // twelve steps up: out of reach
  EXPECT_EQ(GetStyleColour(set, deepest->GetID()), "111111");
}

TEST_F(StyleLookupTest, FontFallback) {
  EXPECT_EQ(GetStyleFont(set, ELEMID_TE, -1), "Arial");
  // A font that is not installed is passed over as if none were set, so the default comes back.
  set->FindElementStyle(lemma)->sFont = L"No Such Font Face 42";
  EXPECT_EQ(GetStyleFont(set, ELEMID_TE, -1), "Arial");
  if (!moFontExists(L"DejaVu Sans")) GTEST_SKIP() << "DejaVu Sans is not installed";
  set->FindElementStyle(lemma)->sFont = L"DejaVu Sans";
  EXPECT_EQ(GetStyleFont(set, ELEMID_TE, -1), "DejaVu Sans");
  zcElement* ex = Elem(L"Example");
  set->FindElementStyle(ex)->sFont = L"DejaVu Serif";
  EXPECT_EQ(GetStyleFont(set, ex->GetID(), ex->FindAttributeByName(L"Sentence")->GetID()), "DejaVu Serif");
}

TEST_F(StyleLookupTest, VisibilityOfOrderItems) {
  zcOrder* order = doc->GetCurrentOrder();
  ASSERT_TRUE(order);
  // Reads the flag of the child's item under one given parent; the same child has a separate item
  // under each parent that lists it. The child must be listed there, because the index is used
  // unchecked.
  auto visible = [&](zcElement* parent, zcElement* child) {
    zcElementOrderItems* items = order->GetOrderElement(parent);
    return items->GetOrderItem((unsigned)items->FindIndexElement(child->GetID()))->IsVisible();
  };
  int announced = 0;
  int token = 0;
  Evt_OutputOrderChanged.AddHandler(&token, [&](zcEvent*, void*, void*) { ++announced; });
  zcElement* refs = Elem(L"References");  // listed under both Lemma and Sense
  zSetElementStyleVisibility(sense, refs, doc.get(), false, &token);
  EXPECT_FALSE(visible(sense, refs));
  EXPECT_TRUE(visible(lemma, refs));
  // Without a parent, the toggle flips each item by itself instead of making them equal: the
  // hidden one under Sense appears and the visible one under Lemma disappears.
  zToggleElementStyleVisibility(refs, doc.get(), &token);
  EXPECT_TRUE(visible(sense, refs));
  EXPECT_FALSE(visible(lemma, refs));
  // Two toggles cancel out, so the state is the same as before.
  zToggleElementStyleVisibility(refs, doc.get());
  zToggleElementStyleVisibility(refs, doc.get());
  EXPECT_TRUE(visible(sense, refs));
  EXPECT_FALSE(visible(lemma, refs));
  // Setting without a parent reaches the items under both parents, whatever their state was.
  zSetElementStyleVisibility(refs, doc.get(), true);
  EXPECT_TRUE(visible(lemma, refs));
  zcElement* ex = Elem(L"Example");
  zcAttribute* src = ex->FindAttributeByName(L"Source");
  zSetAttributeStyleVisibility(ex, src, doc.get(), false, &token);
  zcElementOrderItems* items = order->GetOrderElement(ex);
  EXPECT_FALSE(items->GetOrderItem((unsigned)items->FindIndexAttributePtr(src))->IsVisible());
  // Just the three calls that pass the token are counted: hiding under Sense, the first toggle and
  // hiding the attribute. The other two toggles and the last set on References pass none and do
  // not reach this handler.
  EXPECT_EQ(announced, 3);
  // The handler refers to locals of this test, so it has to go before they do.
  Evt_OutputOrderChanged.RemoveHandler(&token);
}

TEST_F(StyleLookupTest, NoOrderChangesNothing) {
  zcDocument bare;
  bare.CreateDoc(L"Zedra");
  bare.CreateDefaultZedraDTD();
  int announced = 0;
  int token = 0;
  Evt_OutputOrderChanged.AddHandler(&token, [&](zcEvent*, void*, void*) { ++announced; });
  zToggleElementStyleVisibility(bare.GetDTD()->GetElementByID(ELEMID_SENSE), &bare, &token);
  // Null pointers must be tolerated here, with no announcement either.
  zSetElementStyleVisibility(nullptr, nullptr, false, &token);
  EXPECT_EQ(announced, 0);
  EXPECT_FALSE(bare.IsDirty());
  Evt_OutputOrderChanged.RemoveHandler(&token);
}

}  // namespace
