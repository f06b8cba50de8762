/*
 * Tests operations that prepare or tidy nodes and structure: replacing a node by one of another
 * element, creating the default database structure, adding the user tracking attributes, expanding
 * numeric character references and pruning empty branches. The replacement tests add their own
 * elements to the default structure, set values on a node, swap it and then read the new node. The
 * tracking tests use the fixture's check-out gate to refuse an entry and then let it through. Most
 * checks look at the resulting tree, so they also cover node identity and position, not just
 * return values.
 */
#include "Shared/editing/nodesetup.h"

#include "editing_fixture.h"
#include "quendle/model/references.h"
#include "quendle/runtime/coreevents.h"

namespace {

using NodeSetupTest = EditingTest;

TEST_F(NodeSetupTest, ReplaceCopiesByNameThenByPositionAndKeepsChildren) {
  // Name stands first in From but second in To, so a copy by position alone would put "nm" into
  // Comment. Matching names go first; Note has no namesake and then takes the attribute still
  // free.
  zcElement* from = NewElem(L"From");
  zcAttribute* fName = NewAttr(from, L"Name");
  zcAttribute* fNote = NewAttr(from, L"Note");
  zcElement* to = NewElem(L"To");
  NewAttr(to, L"Comment");
  zcAttribute* tName = NewAttr(to, L"Name");
  zcElement* sense = Elem(L"Sense");
  // Sense must allow both elements, so that the node fits the structure before and after the swap.
  sense->AddChildElement(from, CHILD_ZEROORMORE, 0);
  sense->AddChildElement(to, CHILD_ZEROORMORE, 0);
  zcEntry* e = Entry(en, L"a");
  zcNode* s = Child(e, ELEMID_SENSE);
  zcNode* n = Child(s, from->GetID());
  n->SetAttributeDisplayByString(fName, L"nm");
  n->SetAttributeDisplayByString(fNote, L"nt");
  zcNode* kid = Text(n, L"k");
  zcNode* m = zDoReplaceNode(doc.get(), n, to);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->GetParent(), s);
  // One child means the new node took the old one's place instead of being added beside it.
  EXPECT_EQ(s->GetNumChildren(), 1);
  EXPECT_EQ(m->GetAttributeDisplayAsString(tName), L"nm");
  EXPECT_EQ(m->GetAttributeDisplayAsString(to->FindAttributeByName(L"Comment")), L"nt");
  // The child is moved, not copied: the same pointer now has the new node as its parent.
  EXPECT_EQ(kid->GetParent(), m);
  EXPECT_EQ(zDoReplaceNode(doc.get(), nullptr, to), nullptr);
}

// Windows that select the replaced node let go of it on the removal event, before it is freed.
TEST_F(NodeSetupTest, ReplaceAnnouncesTheRemovalOfTheOldNode) {
  zcEntry* e = Entry(en, L"a");
  zcNode* s = Child(e, ELEMID_SENSE);
  zcNode* def = Child(s, ELEMID_DEFINITION);
  std::vector<std::pair<void*, void*>> removed;
  // Only its address matters: it identifies the handler when it is removed again.
  int token = 0;
  Evt_NodeRemoved.AddHandler(&token, [&](zcEvent*, void* a, void* b) { removed.emplace_back(a, b); });
  ASSERT_TRUE(zDoReplaceNode(doc.get(), def, Elem(L"Example")));
  // The handler refers to a local vector, so it must be gone from the shared event before the test
  // returns.
  Evt_NodeRemoved.RemoveHandler(&token);
  ASSERT_EQ(removed.size(), 1u);
  EXPECT_EQ(removed[0].first, s);
  // The old node is freed by now, so its pointer may be compared but not followed.
  EXPECT_EQ(removed[0].second, def);
}

// A value left over by name goes by position only into an attribute of its own kind: a sense's
// list index never becomes a sub-entry's headword, a change date never a note.
TEST_F(NodeSetupTest, ReplaceCopiesLeftOversOnlyIntoAttributesOfTheirKind) {
  auto* pos = new zcAttrList(L"POS");
  // The list item has index 8, and that index is what a node stores. Copied into a text attribute
  // it would show up as a meaningless "8".
  pos->AddListItem(8, L"verb", true);
  doc->GetDTD()->AddAttrListLoad(pos);
  zcElement* from = NewElem(L"From");
  zcAttribute* fPos = NewAttr(from, L"PartOfSpeech");
  fPos->SetType(ATTR_LIST);
  fPos->SetList(pos);
  zcAttribute* fWhen = NewAttr(from, L"When");
  fWhen->SetDefaultType(ATTRDEF_DATECHANGED);
  zcAttribute* fNote = NewAttr(from, L"Note");
  // No name in From occurs in To, so all three values depend on position and kind.
  zcElement* to = NewElem(L"To");
  zcAttribute* tHead = NewAttr(to, L"Headword");
  zcAttribute* tComment = NewAttr(to, L"Comment");
  zcAttribute* tClass = NewAttr(to, L"Class");
  tClass->SetType(ATTR_LIST);
  tClass->SetList(pos);
  zcElement* sense = Elem(L"Sense");
  sense->AddChildElement(from, CHILD_ZEROORMORE, 0);
  sense->AddChildElement(to, CHILD_ZEROORMORE, 0);
  zcNode* n = Child(Child(Entry(en, L"a"), ELEMID_SENSE), from->GetID());
  // Set raw, as the item's index, not as the display text "verb".
  n->SetAttributeRawByString(fPos, L"8", false, L",");
  n->SetAttributeDisplayByString(fWhen, L"2026-01-02");
  n->SetAttributeDisplayByString(fNote, L"nt");
  zcNode* m = zDoReplaceNode(doc.get(), n, to);
  ASSERT_TRUE(m);
  // Note is third in From but reaches Headword, the first plain attribute, because the two before
  // it are of other kinds. The list value passes over Headword and Comment to Class, and the
  // change date finds no place, which leaves Comment empty.
  EXPECT_EQ(m->GetAttributeDisplayAsString(tHead), L"nt");
  EXPECT_EQ(m->GetAttributeDisplayAsString(tComment), L"");
  EXPECT_EQ(m->GetAttributeRawAsString(tClass, L","), L"8");
}

TEST_F(NodeSetupTest, ReplaceInTextKeepsThePosition) {
  zcElement* te = Elem(L"TE");  // allows text
  zcElement* b = NewElem(L"B");
  zcElement* i = NewElem(L"I");
  te->AddChildElement(b, CHILD_ZEROORMORE, 0);
  te->AddChildElement(i, CHILD_ZEROORMORE, 0);
  zcEntry* e = Entry(en, L"a");
  zcNode* t = Child(Child(e, ELEMID_SENSE), ELEMID_TE);
  Text(t, L"x");
  // Stands between two texts, at index 1 of 3. A replacement appended at the end would land at
  // index 2 and change the reading order.
  zcNode* bn = Child(t, b->GetID());
  Text(t, L"y");
  zcNode* m = zDoReplaceNode(doc.get(), bn, i);
  EXPECT_EQ(t->FindIndex(m), 1);
  EXPECT_EQ(t->GetNumChildren(), 3);
}

TEST_F(NodeSetupTest, DefaultDatabaseStructure) {
  zcDocument db;
  db.CreateDoc(L"zdDatabase");
  zCreateDefaultDTDzdDatabase(&db);
  zcDTD* dtd = db.GetDTD();
  // The elements are fetched by fixed ID, so these numbers are part of what the default structure
  // promises.
  zcElement* database = dtd->GetElementByID(1);
  zcElement* section = dtd->GetElementByID(2);
  zcElement* entry = dtd->GetElementByID(4);
  // Stops here if one is missing, since the lines below use the pointers.
  ASSERT_TRUE(database && section && entry);
  EXPECT_STREQ(entry->GetName(), L"Entry");
  zcChildRelation rel;
  ASSERT_TRUE(database->GetChildByID(2, rel));
  // A database needs at least one section, while a section may be without entries.
  EXPECT_EQ(rel.eConstraint, CHILD_ONEORMORE);
  ASSERT_TRUE(section->GetChildByID(4, rel));
  EXPECT_EQ(rel.eConstraint, CHILD_ZEROORMORE);
  // Attribute IDs are checked as exact numbers, along with the default type, because stored data
  // that refers to attributes by ID depends on them staying the same.
  const struct { zcElement* e; const wchar_t* name; moID id; zeDefaultType def; } attrs[] = {
      {entry, L"Name", 1, ATTRDEF_IMPLIED},  {database, L"SoundPath", 8, ATTRDEF_IMPLIED},
      {section, L"Options", 2, ATTRDEF_IMPLIED}, {database, L"URL", 5, ATTRDEF_IMPLIED}};
  for (const auto& a : attrs) {
    zcAttribute* found = a.e->FindAttributeByName(a.name);
    ASSERT_TRUE(found) << a.name;
    EXPECT_EQ(found->GetID(), a.id) << a.name;
    EXPECT_EQ(found->GetDefaultType(), a.def) << a.name;
  }
  zcAttribute* modified = entry->FindAttributeByName(L"Modified");
  zcAttribute* created = entry->FindAttributeByName(L"Created");
  ASSERT_TRUE(modified && created);
  EXPECT_EQ(modified->GetDefaultType(), ATTRDEF_DATECHANGED);
  // The ID is checked relative to Modified: the two are numbered one after the other.
  EXPECT_EQ(created->GetID(), modified->GetID() + 1);
  ASSERT_EQ(db.GetNumStyleSets(), 1u);
  zcStyles* set = db.GetStyleSet(0);
  EXPECT_STREQ(set->GetName(), L"Default styles");
  zcStyleElement* es = set->FindElementStyle(entry);
  ASSERT_TRUE(es);
  EXPECT_EQ(es->sFont, L"Arial");
  EXPECT_EQ(es->sColourB, L"FFFFFF");
  EXPECT_TRUE(es->bParagraph);
  // Attribute styles are looked up by element and attribute together, so both have to be given.
  zcStyleAttribute* ms = set->FindAttributeStyle(entry, modified);
  ASSERT_TRUE(ms);
  EXPECT_EQ(ms->sColourF, L"808080");
  EXPECT_EQ(ms->sBeforeI, L" [");
  EXPECT_TRUE(set->FindAttributeStyle(database, database->FindAttributeByName(L"Name")));
}

TEST_F(NodeSetupTest, UserTrackingAttributesGiveEveryEntryItsSlotsOrNothingWhenRefused) {
  // Two entries in different language sections, to show that the whole document is covered and not
  // one section.
  zcEntry* a = Entry(en, L"a");
  zcEntry* b = Entry(af, L"b");
  zcElement* entry = Elem(L"Lemma");
  UseDriver(true);
  // Refuses one entry of the two; the other could be checked out.
  gate.refused.insert(b);
  const unsigned before = entry->GetNumAttributes();
  EXPECT_FALSE(zCreateUserTrackingAttributesIfNotExist(doc.get()));
  EXPECT_EQ(entry->GetNumAttributes(), before) << "a refused entry: nothing added";
  // The entry that was not refused is unchanged too: the attributes are added for the whole
  // document or not at all.
  EXPECT_EQ(a->GetNumAttributes(), before);
  gate.refused.clear();
  ASSERT_TRUE(zCreateUserTrackingAttributesIfNotExist(doc.get()));
  EXPECT_TRUE(gate.asked.count(a) && gate.asked.count(b)) << "every entry is checked out";
  const zcAttribute* by = entry->FindAttributeByName(L"ModifiedBy");
  const zcAttribute* creator = entry->FindAttributeByName(L"CreatedBy");
  // Both entries existed before the attributes did, so they must have been given room for the new
  // values. Different numbers, 7 and 9, would reveal two attributes sharing one slot.
  for (zcEntry* e : {a, b}) {
    EXPECT_EQ(e->GetNumAttributes(), entry->GetNumAttributes());
    e->SetAttributeI(by, 7);
    e->SetAttributeI(creator, 9);
    EXPECT_EQ(e->GetAttributeI(by), 7);
    EXPECT_EQ(e->GetAttributeI(creator), 9);
  }
}

TEST_F(NodeSetupTest, UserTrackingAttributesAddedOnlyWhenMissing) {
  zcElement* entry = Elem(L"Lemma");
  unsigned before = entry->GetNumAttributes();
  EXPECT_TRUE(zCreateUserTrackingAttributesIfNotExist(doc.get()));
  // Two attributes: one for the user who changed the entry last and one for the user who created
  // it.
  EXPECT_EQ(entry->GetNumAttributes(), before + 2);
  EXPECT_EQ(entry->FindAttributeByName(L"ModifiedBy")->GetDefaultType(), ATTRDEF_USERCHANGED);
  EXPECT_EQ(entry->FindAttributeByName(L"CreatedBy")->GetDefaultType(), ATTRDEF_USERCREATED);
  EXPECT_TRUE(doc->GetStyleSet(0)->FindAttributeStyle(entry, entry->FindAttributeByName(L"CreatedBy")));
  // False here means there was nothing to add. A refused check-out also returns false, so the
  // result alone does not tell the two apart.
  EXPECT_FALSE(zCreateUserTrackingAttributesIfNotExist(doc.get()));
  EXPECT_EQ(entry->GetNumAttributes(), before + 2);
  // With only the user-changed kind present, "CreatedBy" alone is added.
  entry->DeleteAttribute(entry->FindAttributeByName(L"CreatedBy"));
  EXPECT_TRUE(zCreateUserTrackingAttributesIfNotExist(doc.get()));
  EXPECT_EQ(entry->GetNumAttributes(), before + 2);
  EXPECT_FALSE(zCreateUserTrackingAttributesIfNotExist(nullptr));
}

TEST_F(NodeSetupTest, DecimalReferences) {
  // The number is decimal and stands directly between "&" and ";", as in "&65;" for A. What does
  // not name a character is left as it was: zero, surrogates (55296 is 0xD800), numbers above
  // 1114111, and a reference without its semicolon. The twenty-digit number does not fit into 64
  // bits and must not wrap round to a valid character.
  const struct { const wchar_t* in; const wchar_t* out; bool changed; } cases[] = {
      {L"&65;", L"A", true},
      {L"&#65;", L"&#65;", false},  // the number-sign form is not decimal-step syntax
      {L"x&66;y&67;", L"xByC", true},
      {L"&128512;", L"\U0001F600", true},
      {L"&55296;", L"&55296;", false},      // a surrogate
      {L"&1114112;", L"&1114112;", false},  // above U+10FFFF
      {L"&0;", L"&0;", false},
      {L"&99999999999999999999;", L"&99999999999999999999;", false},
      {L"&65", L"&65", false},
      {L"", L"", false},
  };
  for (const auto& c : cases) {
    std::wstring t = c.in;
    // The string is changed in place, and the result says whether anything was replaced.
    EXPECT_EQ(zStrExpandNumericEntities(t), c.changed) << c.in;
    EXPECT_EQ(t, c.out) << c.in;
  }
}

TEST_F(NodeSetupTest, ExpandInTextNodeAndAttribute) {
  zcEntry* e = Entry(en, L"a");
  zcNode* te = Child(Child(e, ELEMID_SENSE), ELEMID_TE);
  // Mixes the plain decimal form with the hexadecimal one: 65 is A, 0x42 is B, and 0x1F600 lies
  // beyond the 16-bit range.
  auto* text = static_cast<zcText*>(Text(te, L"&65;&#x42;&#x1F600;"));
  EXPECT_TRUE(zExpandNumericEntities(text, nullptr));
  EXPECT_EQ(text->GetText(), L"AB\U0001F600");
  // Nothing is left to expand, so a second run reports no change.
  EXPECT_FALSE(zExpandNumericEntities(text, nullptr));
  zcAttribute* lemma = Elem(L"Lemma")->FindAttributeByID(ATTRID_ENTRY_LEMMASIGN);
  e->SetAttributeDisplayByString(lemma, L"caf&233;");
  EXPECT_TRUE(zExpandNumericEntities(e, lemma));
  EXPECT_EQ(e->GetAttributeDisplayAsString(lemma), L"caf\u00e9");
  // Without an attribute the node itself has to be a text; an entry is not, so nothing is done.
  EXPECT_FALSE(zExpandNumericEntities(e, nullptr));
  EXPECT_FALSE(zExpandNumericEntities(nullptr, nullptr));
}

TEST_F(NodeSetupTest, PruningRemovesEmptyBranchesOnly) {
  zcEntry* e = Entry(en, L"a");
  zcNode* keep = Child(e, ELEMID_SENSE);
  Text(Child(keep, ELEMID_TE), L"word");
  zcNode* emptySense = Child(e, ELEMID_SENSE);
  Child(emptySense, ELEMID_TE);
  // Text made of blanks counts as empty. Both TE nodes therefore go, and the sense that held them
  // goes with them.
  Text(Child(emptySense, ELEMID_TE), L"  ");
  zPruneEmptyNodeBranches(doc.get(), e);
  ASSERT_EQ(e->GetNumChildren(), 1);
  EXPECT_EQ(e->GetChild(0), keep);
  // A branch whose only descendants are empty goes, including the node itself.
  zcNode* branch = Child(e, ELEMID_SENSE);
  Child(branch, ELEMID_TE);
  // The starting node is itself removed when nothing in it remains, so the pointer must not be
  // used after this call.
  zPruneEmptyNodeBranches(doc.get(), branch);
  EXPECT_EQ(e->GetNumChildren(), 1);
}

TEST_F(NodeSetupTest, PruningKeepsUnparsedTextAndCrossReferences) {
  zcEntry* target = Entry(en, L"target");
  zcEntry* e = Entry(en, L"a");
  zcNode* withError = Child(e, ELEMID_SENSE);
  zcErrorNode* broken = doc->AllocateErrorNode();
  // Text that could not be parsed is still the user's content, so it keeps its sense from being
  // pruned although there is no ordinary text node.
  broken->SetErrorText(L"<i>unclosed");
  withError->AddChildLast(broken);
  auto* refs = static_cast<zcReferences*>(Child(e, ELEMID_REFERENCES));
  // The reference is what makes this node count as filled, since no text is put under it.
  refs->AddRefEntry(target, 1);
  zPruneEmptyNodeBranches(doc.get(), e);
  // Checked with ASSERT because the lines below fetch the children by index.
  ASSERT_EQ(e->GetNumChildren(), 2);
  EXPECT_EQ(e->GetChild(0), withError);
  EXPECT_EQ(withError->GetChild(0), broken);
  EXPECT_EQ(e->GetChild(1), refs);
}

}  // namespace
