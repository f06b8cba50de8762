/*
 * Pins down which nodes may go under which parent, how required children are filled in, and how
 * new elements and attributes spread to the DTD, the style set, the output order and nodes that
 * already exist. Most cases run on the fixture's document, with nodes built through Entry, Child
 * and Text and DTD elements fetched with Elem or made with NewElem. The superuser switch is static
 * state, so a result depends on the value it has when the call is made. The last test leaves the
 * fixture and takes a copied sample file through load, change, save and a second load.
 */
#include "Shared/editing/structure.h"

#include <filesystem>

#include "Shared/editing/editgate.h"
#include "Shared/editing/nodesetup.h"
#include "editing_fixture.h"
#include "quendle/model/user.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/storage/zedrafile.h"
#include "tests/editor/shell/docfixture.h"

namespace {

using StructureTest = EditingTest;

TEST_F(StructureTest, WhichChildrenMayBeAddedWhere) {
  zcEntry* e = Entry(en, L"a");
  zcNode* sense = Child(e, ELEMID_SENSE);
  zcNode* te = Child(sense, ELEMID_TE);
  zcNode* text = Text(te, L"x");
  // The two loose nodes never join the tree, and zMayAddChildNode only answers a question without
  // taking them over, so the test frees them itself at the end.
  zcNode* looseText = doc->AllocateTextNodeWithValue(L"y");
  zcNode* looseSense = doc->AllocateElementByID(ELEMID_SENSE);
  struct Case { zcNode* parent; zcNode* child; bool off; bool on; const char* what; };
  // Only the last case differs between the two modes: the entry lists no TE, so it is refused with
  // the switch off and accepted with it on. The rules for text nodes hold in both modes.
  const Case cases[] = {
      {e, looseSense, true, true, "ZEROORMORE child"},
      {sense, looseText, false, false, "text under an element without text"},
      {te, looseText, true, true, "text under an element with text"},
      {text, looseSense, false, false, "anything under a text node"},
      {e, te, false, true, "element the parent does not list"},
  };
  for (const Case& c : cases) {
    // The switch is set for both halves of each case, so no case depends on the value the previous
    // one left behind.
    zsSuperuserSettings::bAllowAddChildWithNoChildRelation = false;
    EXPECT_EQ(zMayAddChildNode(c.parent, c.child), c.off) << c.what;
    zsSuperuserSettings::bAllowAddChildWithNoChildRelation = true;
    EXPECT_EQ(zMayAddChildNode(c.parent, c.child), c.on) << c.what << " (superuser)";
  }
  zDeleteTree(looseText);
  zDeleteTree(looseSense);
}

TEST_F(StructureTest, CountLimitOfOneRelations) {
  zcEntry* e = Entry(en, L"a");
  zcElement* refs = Elem(L"References");  // ZEROORONE under the entry
  EXPECT_TRUE(zMayAddChildElement(e, refs));
  Child(e, ELEMID_REFERENCES);
  // The References child just added uses up the ZEROORONE relation, so the same question now gets
  // the opposite answer.
  EXPECT_FALSE(zMayAddChildElement(e, refs));
  // The switch lifts the count limit as well, not just the need for a relation; a null element is
  // still refused.
  zsSuperuserSettings::bAllowAddChildWithNoChildRelation = true;
  EXPECT_TRUE(zMayAddChildElement(e, refs));
  EXPECT_FALSE(zMayAddChildElement(e, nullptr));
}

TEST_F(StructureTest, NoEditRightMeansNoChild) {
  zcUserManager* um = doc->GetUserManager();
  um->SetHashIterations(1000);
  zcUser* u = um->AddUser(L"bo", L"pw", L"", L"");
  // Without 301, and with user management enabled, an entry refuses the same Sense child that it
  // accepts in the first test.
  u->RemovePrivilege(301);
  um->SetEnabled(true);
  um->ForceLogon(u);
  zcEntry* e = Entry(en, L"a");
  EXPECT_FALSE(zMayAddChildElement(e, Elem(L"Sense")));
}

TEST_F(StructureTest, RequiredChildrenAreAddedOnceAndRecursionStops) {
  zcElement* a = NewElem(L"A");
  zcElement* b = NewElem(L"B");
  zcElement* c = NewElem(L"C");
  zcElement* d = NewElem(L"D");
  zcElement* opt = NewElem(L"Opt");
  // The order of these relations shapes the result. B is filled with its own required children
  // before C gets its turn, so D is already used up when C asks for it.
  a->AddChildElement(b, CHILD_ONE, 0);
  a->AddChildElement(c, CHILD_ONEORMORE, 0);
  a->AddChildElement(opt, CHILD_ZEROORONE, 0);
  b->AddChildElement(a, CHILD_ONE, 0);  // A requires B requires A
  b->AddChildElement(d, CHILD_ONE, 0);
  c->AddChildElement(d, CHILD_ONE, 0);  // D is required by both B and C
  zcNode* node = AllocateElementHelper(a, doc.get());
  ASSERT_TRUE(node);
  // B and C are the required children. Opt is ZEROORONE, which allows a child but does not create
  // one.
  ASSERT_EQ(node->GetNumChildren(), 2);
  zcNode* bn = node->GetChild(0);
  zcNode* cn = node->GetChild(1);
  EXPECT_EQ(bn->GetElement(), b);
  EXPECT_EQ(cn->GetElement(), c);
  // B got D but no A below it; C got no second D in the same run.
  ASSERT_EQ(bn->GetNumChildren(), 1);
  EXPECT_EQ(bn->GetChild(0)->GetElement(), d);
  EXPECT_EQ(cn->GetNumChildren(), 0);
  // Children that are added automatically must carry a real ID too, not just the node that was
  // asked for.
  EXPECT_NE(bn->GetID(), 0u);
  zDeleteTree(node);
}

TEST_F(StructureTest, MarkChangedMarksTheEntry) {
  zcElement* sense = Elem(L"Sense");
  zcElement* lemma = Elem(L"Lemma");
  // Sense is made a required child of the entry element here; without this the call below would
  // have no reason to add one.
  lemma->SetChildRelationship(lemma->GetChildIndexByID(ELEMID_SENSE), CHILD_ONE);
  zcEntry* e = Entry(en, L"a");
  // Clearing the flags first means that the HasChanged seen below can only come from
  // AutoAddRequiredChild.
  e->ClearEditedFlags();
  AutoAddRequiredChild(e, sense, true);
  EXPECT_EQ(e->GetNumChildrenOfElementType(ELEMID_SENSE), 1);
  EXPECT_TRUE(e->HasChanged());
  AutoAddRequiredChild(e, sense, true);  // already there
  EXPECT_EQ(e->GetNumChildrenOfElementType(ELEMID_SENSE), 1);
}

TEST_F(StructureTest, AddElementReturnsExistingWithoutUsingAnID) {
  // The next free ID is read before the call, so that looking up an existing name can be shown to
  // leave the counter alone. A new element then takes exactly this ID and moves the counter on by
  // one.
  moID next = doc->GetDTD()->GetNextTypeID();
  EXPECT_EQ(zAddElement(doc.get(), L"Sense", true), Elem(L"Sense"));
  EXPECT_EQ(doc->GetDTD()->GetNextTypeID(), next);
  zcElement* fresh = zAddElement(doc.get(), L"Note", true);
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->GetID(), next);
  EXPECT_EQ(doc->GetDTD()->GetNextTypeID(), next + 1);
  // A new element must get its style in the same call, with the comma as the text between items.
  zcStyleElement* style = doc->GetStyleSet(0)->FindElementStyle(fresh);
  ASSERT_TRUE(style);
  EXPECT_EQ(style->sBetween, L",");
  EXPECT_EQ(zAddElement(nullptr, L"X", true), nullptr);
}

TEST_F(StructureTest, AddAttributeReachesStylesOrderAndNodes) {
  zcElement* ex = Elem(L"Example");
  zcEntry* e = Entry(en, L"a");
  // This node exists before the attribute does, so it can hold a Register value only if
  // zAddAttribute also extends existing nodes.
  zcNode* exNode = Child(Child(e, ELEMID_SENSE), ELEMID_EXAMPLE);
  zcAttribute* attr = zAddAttribute(doc.get(), ex, L"Register", ATTR_CDATA, ATTRDEF_IMPLIED, L"");
  ASSERT_TRUE(attr);
  EXPECT_EQ(ex->FindAttributeByName(L"Register"), attr);
  zcStyleAttribute* style = doc->GetStyleSet(0)->FindAttributeStyle(ex, attr);
  ASSERT_TRUE(style);
  EXPECT_EQ(style->sBeforeO, L" ");
  EXPECT_EQ(style->sBetween, L", ");
  zcElementOrderItems* items = doc->GetStyleSet(0)->GetOrder()->GetOrderElement(ex);
  ASSERT_TRUE(items);
  // An index of zero or more means the attribute has its own item in the output order of Example.
  EXPECT_GE(items->FindIndexAttributePtr(attr), 0);
  // Writing and reading back a value proves the slot on the older node, which the DTD and style
  // checks above cannot show.
  EXPECT_TRUE(exNode->SetAttributeDisplayByString(attr, L"formal"));
  EXPECT_EQ(exNode->GetAttributeDisplayAsString(attr), L"formal");
  EXPECT_EQ(zAddAttribute(doc.get(), nullptr, L"X", ATTR_CDATA, ATTRDEF_IMPLIED, L""), nullptr);
}

// Sections are found as the dictionary's children (no walk of their entries): each gets the
// attribute's slot and keeps its own value.
TEST_F(StructureTest, AddAttributeOnTheSectionElementReachesEverySection) {
  // The entry gives one section a child, so the exact list below also shows that nothing but the
  // sections is returned, in dictionary order.
  Entry(en, L"a");
  zcElement* section = doc->GetDTD()->GetElementByID(ELEMID_SECTION);
  ASSERT_TRUE(section);
  const std::vector<zcNode*> found = zElementOccurrences(doc.get(), ELEMID_SECTION);
  EXPECT_EQ(found, (std::vector<zcNode*>{en, af}));
  zcAttribute* attr = zAddAttribute(doc.get(), section, L"Code", ATTR_CDATA, ATTRDEF_IMPLIED, L"");
  ASSERT_TRUE(attr);
  // The two sections get different values, so a slot shared between them would show up when both
  // are read back.
  EXPECT_TRUE(en->SetAttributeDisplayByString(attr, L"en"));
  EXPECT_TRUE(af->SetAttributeDisplayByString(attr, L"af"));
  EXPECT_EQ(en->GetAttributeDisplayAsString(attr), L"en");
  EXPECT_EQ(af->GetAttributeDisplayAsString(attr), L"af");
}

TEST_F(StructureTest, AddAttributeStopsWhenACheckoutIsRefused) {
  zcElement* ex = Elem(L"Example");
  zcEntry* e = Entry(en, L"a");
  Child(Child(e, ELEMID_SENSE), ELEMID_EXAMPLE);
  UseDriver(true);
  // The refused entry holds an Example node that would need the new slot, and this one refusal is
  // enough to stop the whole addition.
  gate.refused.insert(e);
  unsigned before = ex->GetNumAttributes();
  EXPECT_EQ(zAddAttribute(doc.get(), ex, L"Register", ATTR_CDATA, ATTRDEF_IMPLIED, L""), nullptr);
  // A refusal must leave no trace: the element keeps its attribute count and the style set has no
  // style for Register. Otherwise the DTD would list an attribute for which the nodes have no
  // slot.
  EXPECT_EQ(ex->GetNumAttributes(), before);
  EXPECT_EQ(doc->GetStyleSet(0)->FindAttributeStyleByName(L"Example", L"Register"), nullptr);
}

TEST_F(StructureTest, ParentIDs) {
  zcElement* lonely = NewElem(L"Lonely");
  // The answer is -1 in three different situations: the section element, an element that no other
  // one lists as a child, and an ID that no element has.
  const struct { moID id; int parent; } cases[] = {
      {ELEMID_SENSE, ELEMID_ENTRY}, {ELEMID_TE, ELEMID_SENSE}, {ELEMID_ENTRY, ELEMID_SECTION},
      {ELEMID_SECTION, -1}, {lonely->GetID(), -1}, {9999, -1}};
  for (const auto& c : cases) EXPECT_EQ(GetParentID(c.id), c.parent) << c.id;
}

TEST_F(StructureTest, LocalisedNamesAndUnknownValues) {
  EXPECT_EQ(zGetAttrDefaultTypeString(13), L"?");
  EXPECT_EQ(zGetAttrDefaultTypeString(-1), L"?");
  EXPECT_EQ(zGetDTDChildRelationName(4), L"?");
  // Since "?" is the answer for unknown values, getting it for a known constant would mean that
  // its name is missing.
  EXPECT_NE(zGetDTDChildRelationName(CHILD_ONEORMORE), L"?");
  EXPECT_NE(zGetAttrDefaultTypeString(ATTRDEF_HYPERLINK), L"?");
}

// The sample opened through its driver, which stays the program's current one (as in the editor):
// attributes added to the entry element of the live document, the user-tracking pair (as switching
// user management on does) and then one more, give every entry a value slot each; values set then
// are saved and read back.
TEST(AddAttributeOnAnOpenFile, EveryEntryGetsASlotAndTheValuesAreSaved) {
  const std::filesystem::path path = docstest::CopySample("zd_addattribute_open");
  zcDocument doc;
  doc.CreateDoc(L"");
  zcZedraFile file;
  file.AttachDoc(&doc);
  ASSERT_GT(file.OpenDatasource(path.wstring()), 0);
  int progress = 0;
  std::wstring status;
  // Loading goes in steps, and a result above zero means that there is more to read.
  while (file.LoadDictionary(progress, status) > 0) {
  }
  zApp()->AppSetDoc(&doc);
  zApp()->AppSetIO(&file);
  zcElement* lemma = doc.GetDTD()->GetElementByID(ELEMID_ENTRY);
  ASSERT_TRUE(zCreateUserTrackingAttributesIfNotExist(&doc));
  zcAttribute* stamp = zAddAttribute(&doc, lemma, L"Stamp", ATTR_CDATA, ATTRDEF_IMPLIED, nullptr);
  ASSERT_NE(stamp, nullptr);
  const zcAttribute* by = lemma->FindAttributeByName(L"ModifiedBy");
  ASSERT_NE(by, nullptr);
  std::vector<zcEntry*> none;
  // Counts entries across all sections, so every entry gets values of its own: the third one
  // overall gets "v2" and 102. The check after reloading counts in the same order.
  int entries = 0;
  for (int s = 0; s < doc.GetNumSections(); ++s) {
    zcLanguage* section = doc.GetSection(unsigned(s));
    for (int i = 0; i < section->GetNumEntries(); ++i, ++entries) {
      zcEntry* e = section->GetEntry(i);
      // A missing slot would mean that the attributes were added to the element without reaching
      // this entry.
      EXPECT_EQ(e->GetNumAttributes(), lemma->GetNumAttributes()) << "entry " << entries << " has a slot per attribute";
      e->SetAttributeS(stamp, (L"v" + std::to_wstring(entries)).c_str());
      e->SetAttributeI(by, 100 + entries);
      // Save writes the entries that are marked changed, so without this mark the new values might
      // not reach the file.
      e->SetChanged(true, false);
    }
  }
  ASSERT_GT(entries, 1);
  EXPECT_EQ(file.Save(none), 0);
  // The program's current document and driver are locals of this test, so the global pointers are
  // cleared before the file is detached and closed.
  zApp()->AppSetIO(nullptr);
  zApp()->AppSetDoc(nullptr);
  file.DetachDoc();
  file.Close();

  // A second document is read from disk, so the values below can only come from the saved file and
  // not from memory.
  auto reread = docstest::LoadNative(path);
  ASSERT_TRUE(reread);
  const zcElement* element = reread->GetDTD()->GetElementByID(ELEMID_ENTRY);
  // The attributes are looked up again by name, because the pointers used above belong to the
  // first document.
  const zcAttribute* savedStamp = element->FindAttributeByName(L"Stamp");
  const zcAttribute* savedBy = element->FindAttributeByName(L"ModifiedBy");
  ASSERT_TRUE(savedStamp && savedBy);
  int n = 0;
  for (int s = 0; s < reread->GetNumSections(); ++s) {
    zcLanguage* section = reread->GetSection(unsigned(s));
    for (int i = 0; i < section->GetNumEntries(); ++i, ++n) {
      zcEntry* e = section->GetEntry(i);
      const wchar_t* value = e->GetAttributeS(savedStamp);
      // An entry without a value may return null, which must not be turned into a wstring; the
      // "(none)" text also makes such a failure readable.
      EXPECT_EQ(std::wstring(value ? value : L"(none)"), L"v" + std::to_wstring(n)) << "entry " << n;
      EXPECT_EQ(e->GetAttributeI(savedBy), 100 + n) << "entry " << n;
    }
  }
  EXPECT_EQ(n, entries);
  std::filesystem::remove_all(path.parent_path());
}

}  // namespace
