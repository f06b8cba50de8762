// Node actions change the tree only where they apply, say whether they changed anything and
// announce only the nodes they changed.
#include "sample_fixture.h"
#include "quendle/filter/elementfilters.h"
#include "quendle/filter/nodeaction.h"
#include "quendle/filter/nodefilter.h"
#include "quendle/runtime/coreevents.h"

namespace {

// Records the nodes announced as modified, so the tests can tell a real change from a refused one.
class NodeActions : public SampleDictionary {
protected:
  void SetUp() override {
    SampleDictionary::SetUp();
    // The changed node arrives as the last handler argument. Events from the base SetUp come
    // before this point and are not recorded.
    Evt_NodeModified.AddHandler(this, [this](zcEvent*, void*, void* b) { modified.push_back(static_cast<zcNode*>(b)); });
  }
  // The handler captures this, so it has to go before the fixture is destroyed.
  void TearDown() override { Evt_NodeModified.RemoveHandler(this); }
  // Null when the entry has no TE.
  zcNode* FirstTE(zcEntry* e) {
    std::vector<zcNode*> v;
    e->FindDescendantsOfElementType(Elem(L"TE")->GetID(), v);
    return v.empty() ? nullptr : v[0];
  }
  std::vector<zcNode*> modified;
};

TEST_F(NodeActions, CombineAdjacentTextNodesJoinsRunsAndReportsChange) {
  zcEntry* e = entries[0];
  zcNode* te = FirstTE(e);
  ASSERT_TRUE(te);
  ASSERT_EQ(te->GetNumChildren(), 1);
  std::wstring original = static_cast<zcText*>(te->GetChild(0))->GetText();
  te->AddChildLast(doc.AllocateTextNodeWithValue(L" one"));
  te->AddChildLast(doc.AllocateTextNodeWithValue(L" two"));

  // The finder and the action must agree: the finder passes the entry before the join and no
  // longer afterwards.
  zcFilterNodeGeneric finder(new zcConditionAdjacentTextNodes);
  EXPECT_TRUE(finder.Pass(e));

  zcNodeActionCombineAdjacentTextNodes act;
  EXPECT_TRUE(act.CanApply(&doc, e, te));
  EXPECT_TRUE(act.Apply(&doc, te).GetBool());
  ASSERT_EQ(te->GetNumChildren(), 1);
  EXPECT_EQ(static_cast<zcText*>(te->GetChild(0))->GetText(), original + L" one two");
  // The node announced is the joined text, not the TE that holds it.
  EXPECT_EQ(modified, std::vector<zcNode*>{te->GetChild(0)});
  EXPECT_FALSE(finder.Pass(e));

  // Nothing left to join: refused, nothing announced.
  modified.clear();
  EXPECT_FALSE(act.CanApply(&doc, e, te));
  EXPECT_FALSE(act.Apply(&doc, te).GetBool());
  EXPECT_TRUE(modified.empty());
}

TEST_F(NodeActions, CombineLeavesCDATAAndElementsBetweenTexts) {
  zcNode* te = FirstTE(entries[1]);
  // The children are now text, CDATA and text. No two texts are neighbours, so there is nothing to
  // join.
  te->AddChildLast(doc.AllocateCDataNode());
  te->AddChildLast(doc.AllocateTextNodeWithValue(L"x"));
  zcNodeActionCombineAdjacentTextNodes act;
  EXPECT_FALSE(act.Apply(&doc, te).GetBool());
  EXPECT_EQ(te->GetNumChildren(), 3);
}

TEST_F(NodeActions, InsertParentOnlyWhereTheStructureAllowsIt) {
  // A grouping element allowed in an entry, holding senses.
  auto* group = new zcElement(doc.GetDTD());
  group->SetName(L"SenseGroup");
  group->SetID(900);
  ASSERT_TRUE(doc.GetDTD()->AddElement(group));
  // Both relations are needed: the group must accept a sense, and the entry's element must accept
  // the group.
  group->AddChildElement(Elem(L"Sense"), CHILD_ZEROORMORE, 0);
  Elem(L"Lemma")->AddChildElement(group, CHILD_ZEROORMORE, 0);

  zcEntry* e = entries[1];
  zcNode* sense = e->GetChild(0);
  ASSERT_EQ(sense->GetElement(), Elem(L"Sense"));
  int senses = e->GetNumChildren();

  zcNodeActionInsertParent wrap(group);
  EXPECT_FALSE(wrap.CanApply(&doc, e, FirstTE(e)));  // a TE may not go into a group
  EXPECT_FALSE(wrap.Apply(&doc, FirstTE(e)).GetBool());
  EXPECT_FALSE(wrap.CanApply(&doc, e, e));           // never the entry itself
  // None of the refused calls above may announce a change.
  EXPECT_TRUE(modified.empty());

  ASSERT_TRUE(wrap.CanApply(&doc, e, sense));
  EXPECT_TRUE(wrap.Apply(&doc, sense).GetBool());
  zcNode* made = wrap.GetNewParent();
  ASSERT_TRUE(made);
  EXPECT_EQ(e->GetChild(0), made);
  EXPECT_EQ(sense->GetParent(), made);
  // The group takes the place of the sense, so the number of children in the entry stays the same.
  EXPECT_EQ(e->GetNumChildren(), senses);
  EXPECT_NE(made->GetID(), idNULL);
  // The entry is announced, as its list of children is the one that changed.
  EXPECT_EQ(modified, std::vector<zcNode*>{e});

  // Without an element to create, the action refuses and leaves the sense where it is.
  zcNodeActionInsertParent none(nullptr);
  EXPECT_FALSE(none.Apply(&doc, sense).GetBool());
}

}  // namespace
