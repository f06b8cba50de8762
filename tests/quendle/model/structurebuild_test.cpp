/*
 * Exercises the functions that extend a document's structure: adding an element type, an
 * attribute, a list attribute and a child relation. The refusal tables spoil one argument at a
 * time in an otherwise acceptable call, then check that the call fails and the owner's count has
 * not moved. The accepting tests follow the new type into the definition, the ID counter and the
 * styles and output order of each style set. Every test builds its own styled document, so an ID
 * such as 900 can be used again in the next one.
 */
#include <gtest/gtest.h>

#include <string>

#include "model_fixture.h"
#include "quendle/model/outputorder.h"
#include "quendle/model/structurebuild.h"
#include "quendle/model/styles.h"
#include "quendle/runtime/coreevents.h"

namespace {

// The bilingual dictionary with two style sets.
struct zsStyled : zsBilingual {
  // Having at least two sets lets the loops over the style sets catch an update that reaches just
  // one of them. The defaults cover the types present now, so whatever a set gains later comes
  // from the call under test.
  zsStyled() {
    for (const wchar_t* name : {L"Print", L"Screen"}) {
      auto* set = new zcStyles(name);
      doc->AddStyleSet(set);
      zCreateDefaultStyles(doc.get(), set);
    }
  }
};

TEST(ModelStructureBuild, AddElementRefusesWhatCouldNotBeStoredOrFound) {
  zsStyled s;
  zcDTD* dtd = s.doc->GetDTD();
  // Ten past the next ID, so the ID gives no ground for refusal in the rows that test something
  // else. It is an int because the table also has to carry 0 and -3.
  const int free = (int)dtd->GetNextTypeID() + 10;
  struct Case {
    const char* what;
    zcDocument* doc;
    const wchar_t* name;
    int cls, id;
  };
  const Case refused[] = {
      {"no document", nullptr, L"Gloss", NODE_NODE, free},
      {"no name", s.doc.get(), nullptr, NODE_NODE, free},
      {"name taken", s.doc.get(), L"Sense", NODE_NODE, free},
      {"ID taken", s.doc.get(), L"Gloss", NODE_NODE, ELEMID_SENSE},
      {"ID zero", s.doc.get(), L"Gloss", NODE_NODE, 0},
      {"negative ID", s.doc.get(), L"Gloss", NODE_NODE, -3},
      {"not an XML name", s.doc.get(), L"My gloss", NODE_NODE, free},
      {"starts with a digit", s.doc.get(), L"1Gloss", NODE_NODE, free},
      {"text class", s.doc.get(), L"Gloss", NODE_TEXTNODE, free},
      {"error class", s.doc.get(), L"Gloss", NODE_ERROR, free},
      {"negative class", s.doc.get(), L"Gloss", -1, free},
  };
  const unsigned before = dtd->GetNumElements();
  for (const Case& k : refused) {
    // The last argument asks for styles too, so the refusal is checked on the call that would
    // change the most.
    EXPECT_EQ(AddElement(k.doc, k.name, k.cls, k.id, 0, true), nullptr) << k.what;
    EXPECT_EQ(dtd->GetNumElements(), before) << k.what;
  }
  EXPECT_EQ(dtd->GetElementByID((moID)free), nullptr);
}

TEST(ModelStructureBuild, AddElementRaisesTheCounterAndOptionallyStylesIt) {
  zsStyled s;
  zcDTD* dtd = s.doc->GetDTD();
  int added = 0;
  // The address of the counter is the key under which the handler is removed at the end. The
  // lambda refers to a local variable, so it must not stay registered once the test has returned.
  Evt_ElementAdded.AddHandler(&added, [&added](zcEvent*, void*, void*) { ++added; });
  // Far enough ahead that adding one to the counter would not do. If the next ID were 400, this
  // type would get 450 and the counter would have to end at 451 or more, or a later type could be
  // given an ID already in use.
  const moID far = dtd->GetNextTypeID() + 50;
  zcElement* plain = AddElement(s.doc.get(), L"Gloss", NODE_NODE, (int)far, ELEMENTFLAG_PCDATA);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(dtd->GetElementByID(far), plain);
  EXPECT_EQ(plain->GetClass(), NODE_NODE);
  EXPECT_TRUE(plain->AllowsPCDATA());
  EXPECT_GT(dtd->GetNextTypeID(), far);
  // The style argument was left out, and the default leaves the style sets and their orders
  // without an entry for the new type.
  for (unsigned i = 0; i < s.doc->GetNumStyleSets(); ++i) {
    EXPECT_EQ(s.doc->GetStyleSet(i)->FindElementStyle(plain), nullptr);
    EXPECT_EQ(s.doc->GetOrderByIndex(i)->GetOrderElement(plain), nullptr);
  }
  zcElement* styled = AddElement(s.doc.get(), L"Note", NODE_NODE, (int)dtd->GetNextTypeID(), 0, true);
  ASSERT_NE(styled, nullptr);
  for (unsigned i = 0; i < s.doc->GetNumStyleSets(); ++i) {
    EXPECT_NE(s.doc->GetStyleSet(i)->FindElementStyle(styled), nullptr);
    EXPECT_NE(s.doc->GetOrderByIndex(i)->GetOrderElement(styled), nullptr);
  }
  // Into another definition than the document's.
  zcDTD other;
  // Gloss already exists in the document's own definition, yet the call succeeds: the name is
  // checked against the definition passed in, which is empty.
  zcElement* elsewhere = AddElement(s.doc.get(), L"Gloss", NODE_NODE, 500, 0, false, &other);
  ASSERT_NE(elsewhere, nullptr);
  EXPECT_EQ(other.GetElementByID(500), elsewhere);
  EXPECT_EQ(dtd->GetElementByID(500), nullptr);
  // Gloss, Note and the Gloss of the other definition: the event is also raised for a type that
  // does not go into the document's definition.
  EXPECT_EQ(added, 3);
  Evt_ElementAdded.RemoveHandler(&added);
}

TEST(ModelStructureBuild, AddElementAttributeRefusalsLeaveTheElementAsItWas) {
  zsStyled s;
  zcDTD* dtd = s.doc->GetDTD();
  zcElement* sense = dtd->GetElementByID(ELEMID_SENSE);
  zcElement* te = dtd->GetElementByID(ELEMID_TE);
  // Occupies the name Gram and the ID 900, which gives two of the rows below something to collide
  // with. It has to come before the attribute count is taken.
  zcAttribute* taken = AddElementAttribute(s.doc.get(), sense, L"Gram", ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, 900, 0);
  ASSERT_NE(taken, nullptr);
  zcElement foreign(nullptr);
  struct Case {
    const char* what;
    zcDocument* doc;
    zcElement* elem;
    const wchar_t* name;
    int type, defType, id;
  };
  const Case refused[] = {
      {"no document", nullptr, sense, L"Tone", ATTR_CDATA, ATTRDEF_IMPLIED, 901},
      {"no element", s.doc.get(), nullptr, L"Tone", ATTR_CDATA, ATTRDEF_IMPLIED, 901},
      {"element of no definition", s.doc.get(), &foreign, L"Tone", ATTR_CDATA, ATTRDEF_IMPLIED, 901},
      {"name taken", s.doc.get(), sense, L"Gram", ATTR_CDATA, ATTRDEF_IMPLIED, 901},
      {"ID taken in the element", s.doc.get(), sense, L"Tone", ATTR_CDATA, ATTRDEF_IMPLIED, 900},
      {"ID zero", s.doc.get(), sense, L"Tone", ATTR_CDATA, ATTRDEF_IMPLIED, 0},
      {"not an XML name", s.doc.get(), sense, L"tone <b>", ATTR_CDATA, ATTRDEF_IMPLIED, 901},
      {"unknown data type", s.doc.get(), sense, L"Tone", ATTR_MAX, ATTRDEF_IMPLIED, 901},
      {"unknown default type", s.doc.get(), sense, L"Tone", ATTR_CDATA, ATTRDEF_MAX, 901},
  };
  const unsigned before = sense->GetNumAttributes();
  for (const Case& k : refused) {
    // The table holds plain ints so that it can carry ATTR_MAX and ATTRDEF_MAX, and the casts pass
    // them on as they are.
    EXPECT_EQ(AddElementAttribute(k.doc, k.elem, k.name, (zeType)k.type, (zeDefaultType)k.defType, nullptr, k.id, 0),
              nullptr)
        << k.what;
    EXPECT_EQ(sense->GetNumAttributes(), before) << k.what;
  }
  // The same name and ID are free on another element.
  EXPECT_NE(AddElementAttribute(s.doc.get(), te, L"Gram", ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, 900, 0), nullptr);
}

TEST(ModelStructureBuild, AddElementAttributeSetsTheTypeAndItsOrderItems) {
  zsStyled s;
  zcDTD* dtd = s.doc->GetDTD();
  zcElement* sense = dtd->GetElementByID(ELEMID_SENSE);
  // Allocated before the attributes are added, because a node made afterwards could not show
  // whether existing nodes are left alone.
  zcNode* existing = s.doc->AllocateElement(sense, true, false);
  const unsigned values = existing->GetNumAttributes();
  struct Case {
    const wchar_t* name;
    bool order, visible;
  };
  for (const Case& k : {Case{L"Shown", true, true}, Case{L"Hidden", true, false}, Case{L"Unordered", false, true}}) {
    // Read again in each round: the previous add has raised the counter past its own ID, so the
    // three IDs cannot clash.
    const moID id = dtd->GetNextTypeID() + 5;
    zcAttribute* a = AddElementAttribute(s.doc.get(), sense, k.name, ATTR_NDATA, ATTRDEF_VALUE, L"2", (int)id,
                                         ATTRFLAG_NOTREE, k.order, k.visible);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(sense->FindAttributeByID(id), a);
    EXPECT_EQ(a->GetType(), ATTR_NDATA);
    EXPECT_EQ(a->GetDefaultType(), ATTRDEF_VALUE);
    EXPECT_STREQ(a->GetDefault(), L"2");
    EXPECT_EQ(a->GetFlags(), (unsigned)ATTRFLAG_NOTREE);
    EXPECT_GT(dtd->GetNextTypeID(), id);
    for (unsigned i = 0; i < s.doc->GetNumStyleSets(); ++i) {
      zcElementOrderItems* items = s.doc->GetOrderByIndex(i)->GetOrderElement(sense);
      ASSERT_NE(items, nullptr);
      // A negative index means that there is no order item, so its sign is compared with the
      // requested order flag. Visibility can be read only when an item exists, which is why the
      // visible flag of Unordered has no effect to check.
      int at = items->FindIndexAttributePtr(a);
      EXPECT_EQ(at >= 0, k.order) << i;
      if (at >= 0) {
        EXPECT_EQ(items->GetOrderItem((unsigned)at)->IsVisible(), k.visible);
      }
      // Styles are the caller's.
      EXPECT_EQ(s.doc->GetStyleSet(i)->FindAttributeStyle(sense, a), nullptr);
    }
  }
  // Nodes are told by the caller: their values stay as they were.
  EXPECT_EQ(existing->GetNumAttributes(), values);
  zDeleteTree(existing);
}

TEST(ModelStructureBuild, AddElementChildAddsARelationOnlyBetweenTypesOfTheDefinition) {
  zsStyled s;
  zcDTD* dtd = s.doc->GetDTD();
  zcElement* sense = dtd->GetElementByID(ELEMID_SENSE);
  zcElement* gloss = AddElement(s.doc.get(), L"Gloss", NODE_NODE, (int)dtd->GetNextTypeID() + 5, 0);
  ASSERT_NE(gloss, nullptr);
  zcElement foreign(nullptr);
  // With the same ID as Gloss, this element would pass a check that compared IDs alone. The
  // refusal has to rest on the element itself belonging to the definition.
  foreign.SetID(gloss->GetID());
  struct Case {
    const char* what;
    zcDocument* doc;
    zcElement* parent;
    zcElement* child;
    int constraint, flags;
  };
  const Case refused[] = {
      {"no document", nullptr, sense, gloss, CHILD_ONE, 0},
      {"no parent", s.doc.get(), nullptr, gloss, CHILD_ONE, 0},
      {"a child of no definition with a type's ID", s.doc.get(), sense, &foreign, CHILD_ONE, 0},
      {"a constraint out of range", s.doc.get(), sense, gloss, CHILD_MAXIMUM, 0},
      {"a flag word below 0", s.doc.get(), sense, gloss, CHILD_ONE, -1},
  };
  const unsigned before = sense->GetNumChildren();
  for (const Case& k : refused)
    EXPECT_FALSE(AddElementChild(k.doc, k.parent, k.child, (zeChildRelationConstraint)k.constraint, k.flags)) << k.what;
  EXPECT_EQ(sense->GetNumChildren(), before);
  ASSERT_TRUE(AddElementChild(s.doc.get(), sense, gloss, CHILD_ONEORMORE, CHILDFLAG_READONLY));
  zcChildRelation rel;
  ASSERT_TRUE(sense->GetChildByID(gloss->GetID(), rel));
  EXPECT_EQ(rel.eConstraint, CHILD_ONEORMORE);
  EXPECT_EQ(rel.nFlags, CHILDFLAG_READONLY);
  // A second relation for the same pair is refused and not merged, so the constraint read back is
  // still the first one, not CHILD_ONE.
  EXPECT_FALSE(AddElementChild(s.doc.get(), sense, gloss, CHILD_ONE, 0)) << "already permitted";
  ASSERT_TRUE(sense->GetChildByID(gloss->GetID(), rel));
  EXPECT_EQ(rel.eConstraint, CHILD_ONEORMORE) << "the relation keeps its constraint";
}

TEST(ModelStructureBuild, AddElementListAttributeTakesItsListByName) {
  zsStyled s;
  zcDTD* dtd = s.doc->GetDTD();
  zcElement* sense = dtd->GetElementByID(ELEMID_SENSE);
  dtd->AddAttrList(new zcAttrList(L"Registers"));
  const unsigned before = sense->GetNumAttributes();
  EXPECT_EQ(AddElementListAttribute(s.doc.get(), sense, L"Register", L"Styles", ATTR_LIST, ATTRDEF_IMPLIED, nullptr,
                                    900, 0),
            nullptr)
      << "unknown list";
  EXPECT_EQ(AddElementListAttribute(s.doc.get(), sense, L"Register", L"Registers", ATTR_CDATA, ATTRDEF_IMPLIED,
                                    nullptr, 900, 0),
            nullptr)
      << "no list type";
  EXPECT_EQ(AddElementListAttribute(s.doc.get(), sense, L"Register", nullptr, ATTR_LIST, ATTRDEF_IMPLIED, nullptr,
                                    900, 0),
            nullptr)
      << "no list name";
  EXPECT_EQ(sense->GetNumAttributes(), before);
  // The name and the ID 900 are still free because the three refused calls stored nothing. The
  // attribute refers to the definition's own list object, found by name, so the list must be added
  // to the definition first.
  zcAttribute* attr = AddElementListAttribute(s.doc.get(), sense, L"Register", L"Registers", ATTR_LISTN,
                                              ATTRDEF_IMPLIED, nullptr, 900, 0);
  ASSERT_NE(attr, nullptr);
  EXPECT_EQ(attr->GetList(), dtd->FindListByName(L"Registers"));
  EXPECT_TRUE(attr->IsMultiList());
  EXPECT_EQ(sense->FindAttributeByName(L"Register"), attr);
}

}  // namespace
