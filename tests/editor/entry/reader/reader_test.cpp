// The reader build of the attribute panels' writes and of the cross-reference editor's model:
// every change is refused and the document stays as read.
#include "editor/entry/attributeedits.h"
#include "editor/entry/xrefedit.h"

#include "../entry_fixture.h"
#include "quendle/model/references.h"

namespace {

// Adds no set-up of its own and, unlike a fixture that closes the edit gate, leaves the refusals
// to the code as built.
class ReaderEdits : public SampleDocTest {};

TEST_F(ReaderEdits, EveryWriteIsRefused)
{
  zcEntry* apple = Lemma(0, L"apple");
  zcEntry* always = Lemma(0, L"always");
  ASSERT_TRUE(apple && always);
  // Taken before the first attempt, so one comparison at the end covers all the writes below.
  const std::wstring before = apple->GenerateXML() + always->GenerateXML();
  zcNode* sense = always->GetChild(0);
  zcAttribute* usage = Attr(L"Sense", L"Usage");
  EXPECT_FALSE(zMayEditNodeField(always, ATTRID_ENTRY_LEMMASIGN));
  EXPECT_FALSE(zEditAttributeText(always, ATTRID_ENTRY_LEMMASIGN, L"never"));
  EXPECT_FALSE(zEditSingleListItem(sense, Attr(L"Sense", L"POS")->GetID(), 0));
  EXPECT_FALSE(zEditMultiListItem(sense, usage->GetID(), usage->GetList()->GetItemID(0), true));
  // The two creating functions report a refusal by returning null, where the edits above return
  // false.
  EXPECT_EQ(zCreateFromNewBox(sense, Elem(L"Definition")->GetID(), 0, L"x"), nullptr);
  EXPECT_EQ(zCreateListElemFromNewBox(always, Elem(L"Sense")->GetID(), Attr(L"Sense", L"POS")->GetID(), 0), nullptr);
  zcRefEditModel model(static_cast<zcReferences*>(apple->GetNthChildOfClassType(NODE_REFERENCES, 0)), Section(0));
  EXPECT_FALSE(model.AddEntry(always));
  EXPECT_FALSE(model.Remove(0));
  // The model's own state must stay untouched too: a refused AddEntry or Remove may not count as a
  // pending change.
  EXPECT_FALSE(model.ChangesMade());
  EXPECT_EQ(apple->GenerateXML() + always->GenerateXML(), before);
  EXPECT_FALSE(doc->IsDirty());
  EXPECT_EQ(gate.requests, 0) << "nothing is even asked";
}

} // namespace
