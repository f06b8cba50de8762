/*
 * Tests three questions asked of a node: whether an attribute holds a value, whether the node as a
 * whole is empty, and whether one more child of a given type may be added. Most tests run a table
 * of cases over nodes that stand outside the document's tree, and delete those nodes themselves.
 * The fixture extends the example element with attributes of different kinds and defaults, because
 * the answers depend on both.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "model_fixture.h"
#include "quendle/model/nodechecks.h"
#include "quendle/model/structurebuild.h"

namespace {

// The bilingual dictionary with part-of-speech and usage lists on senses, and an example
// element with a numeric attribute whose default is 3 and a list attribute defaulting to "formal".
struct zsChecks : zsBilingual {
  zcElement* sense = nullptr;
  zcElement* example = nullptr;
  zcAttribute* pos = nullptr;    // single list
  zcAttribute* usage = nullptr;  // multi-value list
  zcAttribute* sentence = nullptr;
  zcAttribute* level = nullptr;  // number, default 3
  zcAttribute* register_ = nullptr;  // list, default "formal"
  zcAttribute* stamp = nullptr;  // date changed
  zcAttribute* counter = nullptr;  // automatic number

  // The part-of-speech and usage lists have to be created first, since the attributes looked up
  // below and the list given to Register come from them.
  zsChecks() {
    doc->CreatePOSAndLabelLists();
    zcDTD* dtd = doc->GetDTD();
    sense = dtd->GetElementByID(ELEMID_SENSE);
    example = dtd->GetElementByID(ELEMID_EXAMPLE);
    pos = sense->FindAttributeByName(L"POS");
    usage = sense->FindAttributeByName(L"Usage");
    sentence = example->FindAttributeByName(L"Sentence");
    // Draws a new type ID from the DTD for each attribute added.
    auto next = [dtd] { return (int)dtd->GetNextTypeID(); };
    level = AddElementAttribute(doc.get(), example, L"Level", ATTR_NDATA, ATTRDEF_VALUE, L"3", next(), 0);
    register_ = AddElementAttribute(doc.get(), example, L"Register", ATTR_LIST, ATTRDEF_VALUE, L"formal", next(), 0);
    // Register uses the same list as Usage, so an item ID found through one is valid for the
    // other.
    register_->SetList(usage->GetList());
    // This attribute and the next are of kinds that count as bookkeeping: NodeIsEmpty must not
    // take their values for content.
    stamp = AddElementAttribute(doc.get(), example, L"Changed", ATTR_CDATA, ATTRDEF_DATECHANGED, nullptr, next(), 0);
    counter = AddElementAttribute(doc.get(), example, L"Number", ATTR_NDATA, ATTRDEF_AUTONUMBER, nullptr, next(), 0);
  }
  // An example node with no values at all (defaults not applied).
  zcNode* BareExample() {
    zcNode* n = doc->AllocateElement(example, true, true);
    // Resets each slot whatever the allocation put there, so that a case starts from unset values.
    for (unsigned i = 0; i < n->GetNumAttributes(); ++i) n->ResetAttributeValue((int)i);
    return n;
  }
};

// Each case is asked twice: whether there is a value, and whether there is one other than the
// attribute's default. A level of 3 gives true and then false, because 3 is the default; 4 gives
// true both times. A level of 0 counts as no value at all, although it differs from the default.
TEST(ModelValues, AttributeHasValueByKindAndDefault) {
  zsChecks c;
  zcNode* n = c.BareExample();
  zcNode* s = c.doc->AllocateElement(c.sense, true, true);
  unsigned formal = c.usage->GetList()->FindByText(L"formal");
  unsigned slang = c.usage->GetList()->FindByText(L"slang");
  struct Case {
    const char* what;
    // Runs just before the two checks. The nodes are shared by the cases and keep what earlier
    // ones set, so "unset text" has to come before the cases that write the sentence.
    std::function<void()> set;
    zcNode* node;
    const zcAttribute* attr;
    bool has, hasIgnoringDefault;
  };
  const Case cases[] = {
      {"unset text", [&] {}, n, c.sentence, false, false},
      {"empty text", [&] { n->SetAttributeS(c.sentence, L""); }, n, c.sentence, false, false},
      {"blank text is a value", [&] { n->SetAttributeS(c.sentence, L" "); }, n, c.sentence, true, true},
      {"number zero", [&] { n->SetAttributeI(c.level, 0); }, n, c.level, false, false},
      {"number equal to default", [&] { n->SetAttributeI(c.level, 3); }, n, c.level, true, false},
      {"other number", [&] { n->SetAttributeI(c.level, 4); }, n, c.level, true, true},
      {"list item equal to default", [&] { n->SetAttributeListID(c.register_, formal); }, n, c.register_, true, false},
      {"other list item", [&] { n->SetAttributeListID(c.register_, slang); }, n, c.register_, true, true},
      {"no list items", [&] { s->SetAttributeDisplayByString(c.usage, L"", false); }, s, c.usage, false, false},
      {"two list items", [&] { s->SetAttributeDisplayByString(c.usage, L"formal,slang", false); }, s, c.usage, true, true},
      {"attribute of another element", [&] {}, n, c.usage, false, false},
      {"null attribute", [&] {}, n, nullptr, false, false},
  };
  for (const Case& k : cases) {
    k.set();
    EXPECT_EQ(zAttributeHasValue(k.node, k.attr, false), k.has) << k.what;
    EXPECT_EQ(zAttributeHasValue(k.node, k.attr, true), k.hasIgnoringDefault) << k.what;
  }
  EXPECT_FALSE(zAttributeHasValue(nullptr, c.sentence, false));
  zDeleteTree(n);
  zDeleteTree(s);
}

// Values equal to a default, date stamps and automatic numbers leave a node empty, and so do blank
// text children. An element child makes its parent count as filled even when that child is itself
// empty.
TEST(ModelValues, NodeIsEmptyCountsContentNotBookkeeping) {
  zsChecks c;
  struct Case {
    const char* what;
    // Builds a new node for each case; the loop below owns it and deletes it.
    std::function<zcNode*()> make;
    bool empty;
  };
  const Case cases[] = {
      {"blank text", [&] { return c.doc->AllocateTextNodeWithValue(L" \t\n\u00A0"); }, true},
      {"text", [&] { return c.doc->AllocateTextNodeWithValue(L" a "); }, false},
      {"error node with unparsed text",
       [&] {
         zcErrorNode* e = c.doc->AllocateErrorNode();
         // Text that could not be parsed is still the user's content, so such a node must not pass
         // for empty.
         e->SetErrorText(L"<b>broken");
         return e;
       },
       false},
      {"element without values", [&] { return c.BareExample(); }, true},
      {"element whose values equal the defaults",
       [&] {
         zcNode* n = c.BareExample();
         n->SetAttributeI(c.level, 3);
         return n;
       },
       true},
      {"element with a value",
       [&] {
         zcNode* n = c.BareExample();
         n->SetAttributeS(c.sentence, L"It rains.");
         return n;
       },
       false},
      {"element with only stamps and an automatic number",
       [&] {
         zcNode* n = c.BareExample();
         n->SetAttributeS(c.stamp, L"2024-01-01 10:00:00");
         n->SetAttributeI(c.counter, 7);
         return n;
       },
       true},
      {"element with blank text children",
       [&] {
         zcNode* n = c.BareExample();
         n->AddChildLast(c.doc->AllocateTextNodeWithValue(L"  "));
         n->AddChildLast(c.doc->AllocateTextNodeWithValue(L"\n"));
         return n;
       },
       true},
      {"element with an empty element child",
       [&] {
         zcNode* n = c.doc->AllocateElement(c.sense, true, false);
         // With the sense's own values gone, only the child can decide the answer.
         for (unsigned i = 0; i < n->GetNumAttributes(); ++i) n->ResetAttributeValue((int)i);
         n->AddChildLast(c.BareExample());
         return n;
       },
       false},
  };
  for (const Case& k : cases) {
    zcNode* n = k.make();
    EXPECT_EQ(NodeIsEmpty(n), k.empty) << k.what;
    zDeleteTree(n);
  }
  // Null is not reported as empty, so a result of false does not prove that there is a node.
  EXPECT_FALSE(NodeIsEmpty(nullptr));
}

TEST(ModelValues, CrossReferenceNodeNamingAnEntryIsNotEmpty) {
  zsChecks c;
  zcEntry* from = c.Add(c.en, L"big", L"groot");
  zcEntry* to = c.Add(c.en, L"large", L"groot");
  zcReferences* r = c.Refer(from, to);
  // Clears the attribute values so that only the reference itself can make the node count as
  // filled. The target survives this, and the node turns empty once RemoveRefEntry takes it out.
  for (unsigned i = 0; i < r->GetNumAttributes(); ++i) r->ResetAttributeValue((int)i);
  EXPECT_FALSE(NodeIsEmpty(r));
  r->RemoveRefEntry(to->GetID());
  EXPECT_TRUE(NodeIsEmpty(r));
}

// Only the upper limit matters: "one" and "zero or one" accept a first child and refuse a second,
// while the other two kinds accept both. Whether a child is required plays no part.
TEST(ModelValues, MayAddMoreChildrenFollowsTheCountLimit) {
  zsChecks c;
  zcDTD* dtd = c.doc->GetDTD();
  zcElement* parent = AddElement(c.doc.get(), L"Group", NODE_NODE, (int)dtd->GetNextTypeID(), 0);
  ASSERT_NE(parent, nullptr);
  struct Case {
    zeChildRelationConstraint kind;
    bool withNone, withOne;
  };
  const Case cases[] = {
      {CHILD_ONE, true, false},
      {CHILD_ZEROORONE, true, false},
      {CHILD_ZEROORMORE, true, true},
      {CHILD_ONEORMORE, true, true},
  };
  for (const Case& k : cases) {
    // Each kind gets a child type of its own, with the kind's number in the name to keep the names
    // apart, so the relations added to the shared parent in earlier rounds do not interfere.
    zcElement* child = AddElement(c.doc.get(), (L"Child" + std::to_wstring((int)k.kind)).c_str(), NODE_NODE,
                                  (int)dtd->GetNextTypeID(), 0);
    ASSERT_NE(child, nullptr);
    parent->AddChildElement(child, k.kind, 0);
    zcNode* n = c.doc->AllocateElement(parent, true, false);
    // Asked while the node has no child of this type, and again below when it has one.
    EXPECT_EQ(zMayAddMoreChildren(n, child->GetID()), k.withNone) << k.kind;
    n->AddChildLast(c.doc->AllocateElement(child, true, false));
    EXPECT_EQ(zMayAddMoreChildren(n, child->GetID()), k.withOne) << k.kind;
    zDeleteTree(n);
  }
  zcNode* n = c.doc->AllocateElement(parent, true, false);
  // A sense was not added as a child of Group, and without a relation the answer is no, however
  // few children there are.
  EXPECT_FALSE(zMayAddMoreChildren(n, ELEMID_SENSE)) << "no relation";
  EXPECT_FALSE(zMayAddMoreChildren(nullptr, ELEMID_SENSE));
  zcText* t = c.doc->AllocateTextNode();
  EXPECT_FALSE(zMayAddMoreChildren(t, ELEMID_SENSE)) << "no element type";
  zDeleteTree(n);
  zDeleteTree(t);
}

}  // namespace
