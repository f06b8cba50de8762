// Entry-list rows in section order, snapshots, node sets that lose deleted nodes, node kinds.
#include "sample_fixture.h"
#include "quendle/filter/entrylist.h"
#include "quendle/filter/nodeset.h"
#include "quendle/filter/nodetype.h"
#include "quendle/filter/snapshots.h"

namespace {

class EntryList : public SampleDictionary {};

TEST_F(EntryList, RowsGoToTheirSortedPlaceInSectionOrder) {
  zcLanguage* en = dict->GetLanguage(0);
  // Add the section's entries in reverse: the list must come out in the section's own order.
  zcSortedEntryList list(en);
  list.Reserve(en->GetNumEntries());
  for (int i = en->GetNumEntries() - 1; i >= 0; --i) list.AddEntrySorted(new zcSortedEntry(en->GetEntry(i)));
  ASSERT_EQ((int)list.GetCount(), en->GetNumEntries());
  for (int i = 0; i < en->GetNumEntries(); ++i) EXPECT_EQ(list.GetAt(i)->GetEntry(), en->GetEntry(i)) << i;
}

TEST_F(EntryList, HomonymsOrderByNumberUnlessSortedByValue) {
  zcLanguage* en = dict->GetLanguage(0);
  std::vector<zcEntry*> banks = en->FindEntries(L"bank");
  ASSERT_EQ(banks.size(), 2u);
  zcEntry* b1 = banks[0]->GetHomNum() == 1 ? banks[0] : banks[1];
  zcEntry* b2 = b1 == banks[0] ? banks[1] : banks[0];
  std::vector<zcSortedEntry*> rows;
  zcSortedEntry r2(b2), r1(b1), dash(b1, L"-");
  EXPECT_EQ(FindEntryInsertPosition(en, rows, &r2, nullptr), 0);
  EXPECT_EQ(FindEntryInsertPosition(en, rows, &r1, nullptr), 0);  // homonym 1 before 2
  EXPECT_EQ(FindEntryInsertPosition(en, rows, &dash, nullptr), 0);  // "-" before letters
  EXPECT_EQ(rows, (std::vector<zcSortedEntry*>{&dash, &r1, &r2}));

  // By value only: equal values keep the order they came in.
  std::vector<zcSortedEntry*> byValue;
  zcAttribute* sign = Attr(L"Lemma", L"LemmaSign");
  FindEntryInsertPosition(en, byValue, &r2, sign);
  EXPECT_EQ(FindEntryInsertPosition(en, byValue, &r1, sign), 1);
  EXPECT_EQ(FindEntryInsertPosition(en, byValue, nullptr, sign), -1);
}

TEST_F(EntryList, RowValueFollowsTheAttributeItWasSetTo) {
  zcEntry* e = entries[0];
  zcSortedEntry row(e);
  std::wstring v;
  ASSERT_TRUE(row.GetVal(v));
  EXPECT_EQ(v, e->GetLemmaSignL());
  row.SetValAttr(e, Attr(L"Lemma", L"LemmaSign"));
  EXPECT_EQ(row.idValNode, e->GetID());
  zcSortedEntry none;
  EXPECT_FALSE(none.GetVal(v));
}

TEST(Snapshots, KeptByIDUntilClearedAndRefusedWhilePaused) {
  zcSnapshots s;
  EXPECT_FALSE(s.HaveSnapshot(5));
  EXPECT_EQ(s.GetSnapshot(5), "");
  EXPECT_TRUE(s.CreateSnapshot(5, "<p>caf\xC3\xA9</p>"));
  EXPECT_EQ(s.GetSnapshotType(5), "html");
  EXPECT_EQ(s.GetSnapshotName(5), "Original");
  EXPECT_TRUE(s.CreateSnapshot(3, "<p>x</p>", "html", "Before merge"));
  EXPECT_EQ(s.GetSnapshotIDs(), (std::vector<moID>{3, 5}));
  s.Pause();
  s.Pause();
  s.Unpause();
  EXPECT_TRUE(s.Paused());
  EXPECT_FALSE(s.CreateSnapshot(7, "<p/>"));
  s.Unpause();
  EXPECT_FALSE(s.Paused());
  s.Unpause();  // more unpauses than pauses do not go below zero
  s.Pause();
  EXPECT_TRUE(s.Paused());
  s.Unpause();
  EXPECT_TRUE(s.CreateSnapshot(5, "<p>new</p>"));
  EXPECT_EQ(s.GetSnapshot(5), "<p>new</p>");
  EXPECT_TRUE(s.ClearSnapshot(5));
  EXPECT_FALSE(s.ClearSnapshot(5));
  EXPECT_FALSE(s.CreateSnapshot(0, "x"));
}

TEST_F(EntryList, NodeSetsLoseDeletedNodesAndTheirSubtrees) {
  zcNodeSet a, b;
  zcEntry* e = entries[10];
  zcNode* sense = e->GetChild(0);
  zcNode* te = sense->GetChild(0);
  EXPECT_TRUE(a.AddNode(e));
  EXPECT_FALSE(a.AddNode(e));
  a.AddNode(te);
  a.AddNode(entries[11]);
  b.AddNode(te);
  EXPECT_TRUE(a.NodeInSet(te));

  doc.DeleteTreeFromDoc(sense);  // the TE goes with its sense, from both sets
  EXPECT_TRUE(a.NodeNotInSet(te));
  EXPECT_TRUE(b.NodeNotInSet(te));
  EXPECT_TRUE(a.NodeDeleted());
  EXPECT_TRUE(a.NodeInSet(e));
  doc.DeleteTreeFromMem(sense);

  doc.DeleteTreeFromDoc(e);
  EXPECT_EQ(a.Snapshot(), std::vector<zcNode*>{entries[11]});
  {
    zcNodeSet gone;
    gone.AddNode(entries[12]);
  }
  doc.DeleteTreeFromDoc(entries[12]);  // a destroyed set no longer listens

  // A subtree taken out without deleting it from the document and then freed leaves too.
  zcNode* loose = entries[13]->GetChild(0);
  zcNode* inner = loose->GetChild(0);
  loose->RemoveNode();
  a.AddNode(inner);
  doc.DeleteTreeFromMem(loose);
  EXPECT_TRUE(a.NodeNotInSet(inner));
  EXPECT_EQ(a.Snapshot(), std::vector<zcNode*>{entries[11]});
}

TEST_F(EntryList, NodeKindsMatchByClassAndElement) {
  zcEntry* e = entries[0];
  zcNode* te = e->GetChild(0)->GetChild(0);
  zcNode* text = te->GetChild(0);
  zcNodeTypeDescriptor any, teKind(te), textKind(text), byElem(NODE_NODE, Elem(L"TE"));
  EXPECT_TRUE(any.Matches(e));
  EXPECT_TRUE(teKind.Matches(te));
  EXPECT_FALSE(teKind.Matches(text));
  EXPECT_TRUE(textKind.Matches(text));
  EXPECT_EQ(teKind, byElem);  // the class comes from the element
  EXPECT_TRUE(any < teKind || teKind < any);
  EXPECT_FALSE(teKind < byElem || byElem < teKind);
  EXPECT_EQ(zNodeTypeDescriptorAsString(NODE_TEXTNODE, nullptr), L"#text");
  EXPECT_EQ(zNodeTypeDescriptorAsString(0, Elem(L"TE")), L"TE");
  EXPECT_EQ(zNodeTypeDescriptorAsString(-1, nullptr), L"*");
}

}  // namespace
