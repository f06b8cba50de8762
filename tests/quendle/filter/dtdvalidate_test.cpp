/*
 * Checks the DTD validation callbacks, and the filter that reports the same faults, on small trees
 * that break the document structure in known ways. A test builds a zsRelationsDoc, which sets up a
 * DTD and one entry in a dictionary, then hangs nodes under that entry. The callbacks go to
 * ForAllNodes together with a vector, to which they append a record per violation, and the tests
 * compare the nodes, elements and kinds recorded. The last test asks zcFilterDTDValidate instead,
 * where a true Pass means that something wrong was found.
 */
#include "quendle/filter/dtdvalidate.h"

#include <gtest/gtest.h>

#include <memory>

#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/highlight.h"
#include "quendle/model/node.h"

namespace {

// Head (no text) permits Part once, Opt at most once, Many one or more, in that order; Part is text.
struct zsRelationsDoc {
  std::unique_ptr<zcDocument> doc{new zcDocument};
  zcElement *head, *part, *opt, *many;
  zcAttribute* req;
  zcEntry* entry;
  // The DTD has to exist before the first Elem call, because Elem takes its type IDs from it and
  // registers the new element there.
  zsRelationsDoc() {
    doc->CreateDoc(L"Zedra");
    doc->CreateEmptyZedraDTD();
    zcDTD* dtd = doc->GetDTD();
    head = Elem(L"Head", false);
    part = Elem(L"Part", true);
    opt = Elem(L"Opt", false);
    many = Elem(L"Many", false);
    // The order of these three calls is the child order that the order check compares with, so
    // swapping them changes what counts as a violation.
    head->AddChildElement(part, CHILD_ONE, 0);
    head->AddChildElement(opt, CHILD_ZEROORONE, 0);
    head->AddChildElement(many, CHILD_ONEORMORE, 0);
    // Makes Head itself legal under an entry, so a walk that starts at the entry reports just the
    // faults a test planted.
    dtd->GetElementByID(ELEMID_ENTRY)->AddChildElement(head, CHILD_ZEROORMORE, 0);
    req = new zcAttribute(opt);
    req->SetID(dtd->AssignTypeID());
    req->SetName(L"Req");
    req->SetDefaultType(ATTRDEF_REQUIRED);
    opt->AddAttribute(req);
    auto* dict = static_cast<zcDictionary*>(doc->AllocateElementByID(ELEMID_DICTIONARY));
    doc->SetDictionary(dict);
    dict->Create(L"R", L"English", 0, L"French", 0, L"", L"tests");
    entry = static_cast<zcEntry*>(doc->AllocateElementByID(ELEMID_ENTRY));
    entry->SetLemmaSign(L"e");
    dict->GetLanguage(0)->InsertEntry(entry);
  }
  zcElement* Elem(const wchar_t* name, bool pcdata) {
    auto* e = new zcElement(doc->GetDTD());
    e->SetID(doc->GetDTD()->AssignTypeID());
    e->SetName(name);
    e->SetAllowPCDATA(pcdata);
    doc->GetDTD()->AddElement(e);
    return e;
  }
  // Appends without asking the DTD whether parent may hold e, which is what lets the tests build
  // invalid trees.
  zcNode* Add(zcNode* parent, zcElement* e) {
    zcNode* n = doc->AllocateElementByID(e->GetID());
    parent->AddChildLast(n);
    return n;
  }
  // A Head with children named by letters: p Part, o Opt, m Many, t text "x", b blank text.
  zcNode* Head(const char* children) {
    zcNode* h = Add(entry, head);
    for (const char* c = children; *c; ++c) {
      if (*c == 't' || *c == 'b') {
        h->AddChildLast(zNewTextNode(*c == 't' ? L"x" : L"  "));
        continue;
      }
      // A letter other than p, o, t or b becomes Many.
      zcNode* n = Add(h, *c == 'p' ? part : *c == 'o' ? opt : many);
      // Filled in so that an Opt made here does not count as missing its required value; tests
      // that want the fault add Opt through Add.
      if (*c == 'o') n->SetAttributeS(req, L"set");
    }
    return h;
  }
};

}  // namespace

TEST(DTDValidate, ChildRelationsTable) {
  struct Case {
    const char* children;
    std::vector<int> relations;  // the kinds found, in order
  } cases[] = {
      {"pm", {}},
      {"pom", {}},
      {"pmmm", {}},
      {"pbm", {}},                       // blank text between elements is no text content
      {"m", {CHILD_ONE}},                // Part missing
      {"ppm", {CHILD_ONE}},              // Part twice
      {"poom", {CHILD_ZEROORONE}},       // Opt twice
      {"p", {CHILD_ONEORMORE}},          // no Many
      {"ptm", {DTD_CHILD_NOTALLOWED}},   // text under Head
      {"", {CHILD_ONE, CHILD_ONEORMORE}},
  };
  for (const Case& c : cases) {
    // A new document for each case, since Head appends to the entry and earlier cases would
    // otherwise pile up there.
    zsRelationsDoc d;
    zcNode* h = d.Head(c.children);
    std::vector<SConstraintViolation> found;
    h->ForAllNodes(zDTDValidate_BrokenConstraint, &found);
    std::vector<int> kinds;
    for (auto& v : found) kinds.push_back(v.nRelation);
    // The order counts too: for the empty Head, the missing Part comes before the missing Many, as
    // in the DTD.
    EXPECT_EQ(kinds, c.relations) << c.children;
    for (auto& v : found) {
      EXPECT_EQ(v.pParentElement, d.head);
      if (v.nRelation == DTD_CHILD_NOTALLOWED) {
        // Text has no element, so the record names it by its class alone.
        EXPECT_EQ(v.pChildElement, nullptr);
        EXPECT_EQ(v.nChildClass, NODE_TEXTNODE);
      } else {
        // A missing or surplus child is recorded at the parent, because a missing one has no node
        // to point to.
        EXPECT_EQ(v.pNode, h);
      }
    }
  }
}

TEST(DTDValidate, ChildOfAnUnlistedTypeIsReportedAtTheChild) {
  zsRelationsDoc d;
  zcNode* h = d.Head("pm");
  zcNode* stray = d.Add(h->GetChild(0), d.many);  // Many under Part
  std::vector<SConstraintViolation> found;
  d.entry->ForAllNodes(zDTDValidate_BrokenConstraint, &found);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].pNode, stray);
  EXPECT_EQ(found[0].pParentElement, d.part);
  EXPECT_EQ(found[0].pChildElement, d.many);
  EXPECT_EQ(found[0].nRelation, DTD_CHILD_NOTALLOWED);
}

TEST(DTDValidate, OrderLooksAtTheNextElementSibling) {
  zsRelationsDoc d;
  // The children are Many 0, text 1, Part 2 and Opt 3. The pair Many, Part is out of order, and
  // the record points at its first node, child 0.
  zcNode* h = d.Head("mtpo");
  std::vector<SOrderViolation> found;
  h->ForAllNodes(zDTDValidate_BrokenOrder, &found);
  ASSERT_EQ(found.size(), 1u);  // Many before Part (the text between does not count); Part, Opt fine
  EXPECT_EQ(found[0].pNode, h->GetChild(0));
  EXPECT_EQ(found[0].pElement, d.many);
  EXPECT_EQ(found[0].pNextElement, d.part);
  EXPECT_EQ(found[0].pParentElement, d.head);
}

TEST(DTDValidate, RequiredAttributesWithoutValue) {
  zsRelationsDoc d;
  zcNode* h = d.Head("pm");
  // o1 stays without Req and o2 gets a value, so exactly one of the two may be reported.
  zcNode* o1 = d.Add(h, d.opt);
  zcNode* o2 = d.Add(h, d.opt);
  o2->SetAttributeS(d.req, L"v");
  std::vector<SRequiredAttribute> found;
  h->ForAllNodes(zDTDValidate_MissingRequired, &found);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].pNode, o1);
  EXPECT_EQ(found[0].pAttribute, d.req);
}

TEST(DTDValidate, FilterChecksWhatItsMaskNames) {
  zsRelationsDoc d;
  zcNode* h = d.Head("pm");
  // The tree is valid at this point, so the default filter has nothing to find.
  EXPECT_FALSE(zcFilterDTDValidate().Pass(d.entry));
  h->AddChildLast(new zcErrorNode(PARSEERROR_UNMATCHEDTAG, L"<x", L""));
  EXPECT_TRUE(zcFilterDTDValidate().Pass(d.entry));
  // The second argument narrows the parse errors to one code: the code of the added node passes,
  // another one does not.
  EXPECT_TRUE(zcFilterDTDValidate(DTDVALIDATE_PARSEERRORS, PARSEERROR_UNMATCHEDTAG).Pass(d.entry));
  EXPECT_FALSE(zcFilterDTDValidate(DTDVALIDATE_PARSEERRORS, PARSEERROR_INVALIDTAGNAME).Pass(d.entry));
  // The error node under Head is neither a forbidden child nor an order fault for the structural
  // checks.
  EXPECT_FALSE(zcFilterDTDValidate(DTDVALIDATE_CHILDREN | DTDVALIDATE_ORDER | DTDVALIDATE_REQUIRED).Pass(d.entry));
  d.Add(h, d.opt);  // Opt without its required value, and after Many
  std::vector<zsHighlight> marks;
  EXPECT_TRUE(zcFilterDTDValidate(DTDVALIDATE_REQUIRED).Pass(d.entry, &marks));
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(marks[0].attr, d.req);
  EXPECT_TRUE(zcFilterDTDValidate(DTDVALIDATE_ORDER).Pass(d.entry));
  // One Opt is within its limit wherever it stands, so its position and its missing value do not
  // concern the child counts.
  EXPECT_FALSE(zcFilterDTDValidate(DTDVALIDATE_CHILDREN).Pass(d.entry));
}
