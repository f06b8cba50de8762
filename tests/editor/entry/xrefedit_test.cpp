// The cross-reference editor's model on the sample dictionary: its rows, the changes and their
// marks, references to deleted entries, the type rules and the type-to-find search.
#include "editor/entry/xrefedit.h"

#include "entry_fixture.h"
#include "Shared/editing/fields.h"
#include "Shared/editing/structure.h"
#include "Shared/localisation/translate.h"
#include "editor/entry/entrymarks.h"
#include "editor/entry/nodeedit.h"
#include "quendle/model/references.h"

namespace {

// Gives the tests the references node of the sample entry "apple" and a lookup of entries by ID.
// The tests rely on its contents: one reference to entry 13, narrowed to sense 14, with the type
// "compare".
class RefEdit : public SampleDocTest {
protected:
  zcReferences* AppleRefs()
  {
    // Only direct children of the entry are searched, and the result is null when the entry or its
    // references node does not exist, so tests that depend on it should assert it first.
    zcEntry* apple = Lemma(0, L"apple");
    return apple ? static_cast<zcReferences*>(apple->GetNthChildOfClassType(NODE_REFERENCES, 0)) : nullptr;
  }
  // Searches the first two sections in turn and returns the first entry with this ID, or null when
  // neither has it.
  zcEntry* ByID(moID id)
  {
    for (int s = 0; s < 2; ++s)
      if (zcEntry* e = Section(s)->FindEntryByID(id)) return e;
    return nullptr;
  }
};

TEST_F(RefEdit, RowsOfTheSampleReferences)
{
  zcReferences* refs = AppleRefs();
  ASSERT_TRUE(refs);
  zcRefEditModel model(refs, Section(0));
  EXPECT_EQ(model.GetTypeNames(), (std::vector<std::wstring>{L"-", L"see", L"compare"}));
  // The default is an index into the type names above, so 1 stands for "see" and 0 for no type.
  EXPECT_EQ(model.DefaultType(), 1u);
  // One stored reference gives two rows here: the entry's row, followed by a row for the sense it
  // is narrowed to.
  ASSERT_EQ(model.GetRows().size(), 2u);
  zcEntry* target = ByID(13);
  ASSERT_TRUE(target);
  EXPECT_EQ(model.GetRows()[0].m_sText, zcRefEditModel::FormatLBString(target) + L" (compare)");
  EXPECT_EQ(model.GetRows()[0].m_pNode, target);
  EXPECT_TRUE(model.GetRows()[1].m_bSenseRow);
  EXPECT_EQ(model.GetRows()[1].m_pNode->GetID(), 14u);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. The
  // narrowed copy of the text serves the failure message alone.
  EXPECT_EQ(model.GetRows()[1].m_sText.rfind(L"  1 : ", 0), 0u) << std::string(model.GetRows()[1].m_sText.begin(), model.GetRows()[1].m_sText.end());
  // A sense row reports the type of the entry it belongs to, here 2 for "compare", as shown on row
  // 0.
  EXPECT_EQ(model.RowType(1), 2u);
  // There is a single referenced entry, so it has nothing to change places with in either
  // direction, even though a sense row follows it.
  EXPECT_FALSE(model.CanMoveUp(0));
  EXPECT_FALSE(model.CanMoveDown(0));
  EXPECT_FALSE(model.CanMoveUp(1)) << "sense rows never move";
  // Reading the references into rows must not count as a change, or opening the editor would
  // already dirty the document.
  EXPECT_FALSE(model.ChangesMade());
  EXPECT_FALSE(doc->IsDirty());
}

TEST_F(RefEdit, AddingTwiceGivesOneRowAndOnlyChangesMark)
{
  zcReferences* refs = AppleRefs();
  zcRefEditModel model(refs, Section(0));
  zcEntry* always = Lemma(0, L"always");
  ASSERT_TRUE(model.AddEntry(always));
  EXPECT_FALSE(model.AddEntry(always));
  ASSERT_EQ(model.GetRows().size(), 3u);
  // The "all senses" note stands as long as no sense of this entry is referenced, and the type is
  // the default one. The note is fetched through the translation, so the test holds in other
  // interface languages.
  EXPECT_EQ(model.GetRows()[2].m_sText, L"always [" + zTranslate("EDITREFERENCE_ALL_SENSES") + L"] (see)");
  EXPECT_TRUE(model.ChangesMade());
  EXPECT_TRUE(Lemma(0, L"apple")->HasChanged());
  EXPECT_TRUE(doc->IsDirty());
  // With a second referenced entry, row 0 and row 2 can change places. The row between them is a
  // sense row that travels with its entry.
  EXPECT_TRUE(model.CanMoveUp(2));
  EXPECT_TRUE(model.CanMoveDown(0));
  // A sense of an already referenced entry takes that entry's type and loses its note.
  ASSERT_TRUE(model.SetRowType(2, 2));
  zcNode* sense = always->GetChild(1);
  ASSERT_TRUE(model.AddSense(sense));
  EXPECT_FALSE(model.AddSense(sense));
  // The entry was set to type 2 just before, so its sense must come back with 2 and not with the
  // default type 1.
  EXPECT_EQ(refs->GetRefTypeBySense(sense->GetID()), 2u);
  EXPECT_EQ(model.GetRows()[2].m_sText, L"always (compare)");
  // Sense rows stand directly below their entry's row: the entry is row 2, so the sense becomes
  // row 3.
  EXPECT_EQ(model.FindRow(sense), 3);
  // Moving the new entry up puts it and its sense first.
  ASSERT_TRUE(model.MoveUp(2));
  // Moving up skips the whole group above it, not a single row: rows 2 and 3 become 0 and 1, and
  // the old rows 0 and 1 follow.
  EXPECT_EQ(model.GetRows()[0].m_pNode, always);
  EXPECT_EQ(model.GetRows()[1].m_pNode, sense);
}

TEST_F(RefEdit, DeletedTargetIsShownAndRemovedByItsStoredID)
{
  zcReferences* refs = AppleRefs();
  {
    // The reference is added behind the model's back, so the test takes the document's write lock
    // itself. The inner scope releases it before the model is used.
    zcDocumentWriteLock lock(doc.get());
    refs->AddRefEntry(999999, 0);
  }
  zcRefEditModel model(refs, Section(0));
  ASSERT_EQ(model.GetRows().size(), 3u);
  EXPECT_EQ(model.GetRows()[2].m_sText, L"[INVALID CROSS-REFERENCE]");
  // With no entry behind the ID, the row still has to report a type, and 0 shows as "-".
  EXPECT_EQ(model.RowType(2), 0u);
  // This row has no entry to take an ID from, so the removal has to work from the ID stored in the
  // reference.
  ASSERT_TRUE(model.Remove(2));
  EXPECT_FALSE(refs->HasRefEntry(999999));
  // Removing the entry's row also takes the sense row below it, which is why a single call empties
  // the list.
  ASSERT_TRUE(model.Remove(0));
  EXPECT_TRUE(model.GetRows().empty());
  EXPECT_EQ(refs->GetNumRefEntries(), 0);
}

TEST_F(RefEdit, MarksTheReferencesOwnDocumentNotTheCurrentOne)
{
  zcReferences* refs = AppleRefs();
  zcRefEditModel model(refs, Section(0));
  zcDocument other;
  other.CreateDoc(L"Zedra");
  zApp()->AppSetDoc(&other);
  ASSERT_TRUE(model.AddEntry(Lemma(0, L"always")));
  EXPECT_TRUE(doc->IsDirty());
  EXPECT_FALSE(other.IsDirty());
  // The other document is a local variable, so the application has to point back at the fixture's
  // document before it is destroyed.
  zApp()->AppSetDoc(doc.get());
}

// A sub-entry is saved with its entry: a reference added inside one marks the top-level entry,
// which the save writes (marking only the sub-entry lost the reference on Save).
TEST_F(RefEdit, AReferenceAddedInsideASubentryMarksTheTopLevelEntry)
{
  zcEntry* apple = Lemma(0, L"apple");
  zcNode* sub = doc->AllocateElement(Elem(L"Subentry"), true, false);
  zcNode* sense = doc->AllocateElement(Elem(L"Sense"), true, false);
  auto* refs = static_cast<zcReferences*>(doc->AllocateElement(Elem(L"References"), true, false));
  // The class check matters because the sub-entry is cast to an entry below to read its change
  // mark.
  ASSERT_TRUE(sub && sense && refs && sub->IsKindOfClass(NODE_SUBENTRY));
  sense->AddChildLast(refs);
  sub->AddChildLast(sense);
  // The references node now lies three levels below the top-level entry (sub-entry, sense,
  // references), so the mark has to climb past the nearest entry to reach it.
  apple->AddChildLast(sub);
  zcRefEditModel model(refs, Section(0));
  ASSERT_TRUE(model.AddEntry(Lemma(0, L"always")));
  EXPECT_TRUE(static_cast<zcEntry*>(sub)->HasChanged());
  EXPECT_TRUE(apple->HasChanged());
}

// Closing the editor: a references node added for it and left unused goes again and the entry is
// as it was (not marked changed, its change date as before, the document clean); one the editor
// emptied goes, the entry changed; an empty node the entry held already and the editor left alone
// stays, and so does one that holds a reference.
TEST_F(RefEdit, ClosingTheEditorTakesAwayAReferencesNodeLeftWithoutAReference)
{
  // Gives the lemma element a date-of-change attribute, so each case can tell whether the entry's
  // date was touched.
  zcAttribute* changedOn = zAddAttribute(doc.get(), Elem(L"Lemma"), L"ChangedOn", ATTR_CDATA, ATTRDEF_DATECHANGED, L"");
  ASSERT_TRUE(changedOn);
  enum Start { Added, AddedWithASense, Held, HeldEmpty };
  enum Edit { None, AddAndRemove, AddOne, RemoveAll };
  // "stays" tells whether a references node is left after closing, and "changed" whether the entry
  // and the document end up marked. The two are independent: a node can go while the mark stays.
  const struct {
    const char* what;
    const wchar_t* lemma;
    Start start;
    Edit edit;
    bool stays;
    bool changed;
  } cases[] = {
      {"added, closed unused (Escape)", L"always", Added, None, false, false},
      // The add made a sense to hold the node: the sense stays, and so does the entry's mark.
      {"added with a new sense, closed unused", L"bread", AddedWithASense, None, false, true},
      {"added, a reference added and removed again", L"alone", Added, AddAndRemove, false, true},
      {"added, a reference added", L"and", Added, AddOne, true, true},
      {"held, its references removed in the editor", L"apple", Held, RemoveAll, false, true},
      {"held empty, looked at only", L"book", HeldEmpty, None, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    zcEntry* entry = Lemma(0, c.lemma);
    ASSERT_TRUE(entry) << zToUTF8(c.lemma);
    zcEntry* target = Lemma(0, L"bird");
    if (c.start == HeldEmpty) {
      zcDocumentWriteLock lock(doc.get());
      entry->AddChildOrdered(doc->AllocateElementByID(ELEMID_REFERENCES));
    }
    {
      zcDocumentWriteLock lock(doc.get());
      // Each case starts from a known date, an unmarked entry and a clean document, whatever the
      // setup above did to them.
      entry->SetAttributeS(changedOn, L"2020-01-02 03:04:05");
      entry->SetChanged(false, false);
    }
    doc->ClearDirty();
    // The marks have to be recorded before the node is added, since the add itself marks the entry
    // and the document.
    zcEntryMarks before(entry);
    zcReferences* refs = nullptr;
    const int senses = entry->GetNumChildrenOfElementType(ELEMID_SENSE);
    if (c.start == Added || c.start == AddedWithASense) {
      int index = -1;
      const auto fields = zNodeAddFieldsList(doc.get(), entry);
      // An add path of two steps leads straight to the references element, while three steps go
      // through a new sense at position 1. The length alone would not do, so the last and the
      // second step are checked as well.
      const size_t steps = c.start == Added ? 2 : 3;
      for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].aFields.size() == steps && fields[i].aFields.back().pElement->GetID() == ELEMID_REFERENCES &&
            fields[i].aFields[1].pElement->GetID() == (steps == 2 ? ELEMID_REFERENCES : ELEMID_SENSE))
          index = (int)i;
      ASSERT_GE(index, 0);
      const zsNodeEditOutcome added = zNodeAddElement(entry, index);
      ASSERT_TRUE(added.bChanged && added.pSelect && added.pSelect->IsKindOfClass(NODE_REFERENCES));
      refs = static_cast<zcReferences*>(added.pSelect);
      ASSERT_TRUE(entry->HasChanged() && doc->IsDirty()) << "the add itself is a change";
    } else {
      refs = static_cast<zcReferences*>(entry->GetNthChildOfClassType(NODE_REFERENCES, 0));
      ASSERT_TRUE(refs);
    }
    zcRefEditModel model(refs, Section(0));
    if (c.edit == AddAndRemove || c.edit == AddOne) ASSERT_TRUE(model.AddEntry(target));
    // Rows are removed from the top until none are left instead of being counted beforehand,
    // because removing an entry's row takes its sense rows along.
    if (c.edit == AddAndRemove || c.edit == RemoveAll)
      while (!model.GetRows().empty()) ASSERT_TRUE(model.Remove(0));
    const bool added = c.start == Added || c.start == AddedWithASense;
    // The recorded marks are handed over only for a node added for this editor. For a node the
    // entry held already there is no earlier state to return to, so null is passed.
    const zsNodeEditOutcome closed = zRefEditorClosed(refs, model.ChangesMade(), added ? &before : nullptr, nullptr);
    EXPECT_EQ(closed.bChanged, !c.stays);
    // Closing may have deleted the references node, so the entry is searched afresh and the old
    // pointer is not used again.
    std::vector<zcNode*> left;
    entry->FindDescendantsOfClassType(NODE_REFERENCES, left);
    EXPECT_EQ(!left.empty(), c.stays);
    // Only the references node is taken back. A sense that the add created to hold it remains,
    // which explains the one extra sense.
    EXPECT_EQ(entry->GetNumChildrenOfElementType(ELEMID_SENSE), senses + (c.start == AddedWithASense ? 1 : 0));
    EXPECT_EQ(entry->HasChanged(), c.changed);
    EXPECT_EQ(doc->IsDirty(), c.changed);
    if (!c.changed) EXPECT_EQ(std::wstring(entry->GetAttributeS(changedOn)), L"2020-01-02 03:04:05");
  }
}

TEST_F(RefEdit, RefusedCheckoutChangesNothing)
{
  zcReferences* refs = AppleRefs();
  zcRefEditModel model(refs, Section(0));
  // The refusal is set after the model was built: reading needs no permission, only the changes
  // ask for it.
  gate.refused.insert(Lemma(0, L"apple"));
  EXPECT_FALSE(model.AddEntry(Lemma(0, L"always")));
  EXPECT_FALSE(model.Remove(0));
  // This counts stored references, not rows: one reference, although the model shows two rows for
  // it.
  EXPECT_EQ(refs->GetNumRefEntries(), 1);
  EXPECT_FALSE(model.ChangesMade());
  EXPECT_FALSE(doc->IsDirty());
}

TEST_F(RefEdit, TypeToFind)
{
  zcRefEditModel model(AppleRefs(), Section(0));
  const int n = model.GetNumListedEntries();
  ASSERT_GT(n, 3);
  // A text that sorts behind all lemmas selects the last row, so a search always ends on an
  // existing row. An empty text selects the first.
  EXPECT_EQ(model.FindLemma(L"zzzzzz"), n - 1);
  EXPECT_EQ(model.FindLemma(L""), 0);
  const int always = model.FindLemma(L"always");
  EXPECT_EQ(model.EntryRowText(always), L"always");
  // The index n is one past the last row and gives an empty text.
  EXPECT_EQ(model.EntryRowText(n), L"");
  const int al = model.FindLemma(L"alw");
  // Typing the beginning of a lemma is enough: "alw" lands on the same row as the full word.
  EXPECT_EQ(al, always);
  ASSERT_GE(model.FirstReferencedListed(), 0);
  EXPECT_EQ(model.GetListedEntry(model.FirstReferencedListed())->GetID(), 13u);
}

TEST_F(RefEdit, SensesOfAnEntry)
{
  zcRefEditModel model(AppleRefs(), Section(0));
  zcEntry* always = Lemma(0, L"always");
  const auto rows = model.SensesOf(always);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].m_pNode, always->GetChild(0));
  EXPECT_NE(rows[0].m_sText.find(L"torqua"), std::wstring::npos);
  // Senses are numbered from 1, so the second row starts with "2 : ". Unlike the sense rows of the
  // reference list, these are not indented.
  EXPECT_EQ(rows[1].m_sText.rfind(L"2 : ", 0), 0u);
}

} // namespace

namespace {
TEST_F(RefEdit, ThePreviewFramesEachExistingReferencedSenseGreen)
{
  zcReferences* refs = AppleRefs();
  zcEntry* target = ByID(13);
  ASSERT_TRUE(refs && target);
  std::vector<zsHighlight> frames = zRefEditorSenseFrames(refs, target);
  // One frame is expected because the references narrow entry 13 to sense 14 alone.
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].node->GetID(), 14u);
  EXPECT_TRUE(frames[0].bFrameNode);
  for (const zcBorder* side : {&frames[0].style.BorderT, &frames[0].style.BorderR, &frames[0].style.BorderB,
                               &frames[0].style.BorderL}) {
    EXPECT_EQ(side->style, BORDER_DOTTED);
    EXPECT_EQ(side->width, 1.0f);
    EXPECT_EQ(side->GetColour(), L"00A000");
  }
  // A reference to the whole entry gives no frame; a sense that no longer exists neither.
  EXPECT_TRUE(zRefEditorSenseFrames(refs, Lemma(0, L"always")).empty());
  zcNode* sense = target->FindDescendantByID(14);
  ASSERT_TRUE(sense);
  // The sense is only unlinked here, while the references still hold its ID. The lookup by that ID
  // must come up empty instead of framing a node that has left the entry.
  sense->GetParent()->RemoveChild(sense);
  EXPECT_TRUE(zRefEditorSenseFrames(refs, target).empty());
  // A removed node no longer belongs to the tree, so the test has to free it.
  delete sense;
}
}  // namespace
