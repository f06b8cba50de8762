// Two documents compared node by node: equal documents give nothing; each kind of difference is
// named by its place and both values, also where the trees differ in shape.
#include "quendle/model/doccompare.h"

#include <gtest/gtest.h>

#include <functional>

#include "model_fixture.h"
#include "quendle/text/utf.h"

namespace {

// The same small dictionary twice, built the same way (same node IDs): bank (two senses), bank's
// homonym and river, with a reference from river to the second bank's first sense.
struct Pair {
  zsBilingual left, right;
  Pair() {
    for (zsBilingual* b : {&left, &right}) {
      zcEntry* bank = b->Add(b->en, L"bank", L"oewer");
      zcNode* sense = b->doc->AllocateElementByID(ELEMID_SENSE);
      zcNode* te = b->doc->AllocateElementByID(ELEMID_TE);
      te->AddChildLast(b->doc->AllocateTextNodeWithValue(L"bank"));
      sense->AddChildLast(te);
      bank->AddChildLast(sense);
      zcEntry* other = b->Add(b->en, L"bank", L"bank");
      b->Refer(b->Add(b->en, L"river", L"rivier"), other, 1, true);
    }
  }
  zcEntry* Right(int i) { return right.en->GetEntry(i); }
};

struct Case {
  const char* what;
  std::function<void(Pair&)> change;
  zsDocumentCompareOptions options;
  // The first difference: its place and both values as shown.
  const char* path;
  const char* left;
  const char* right;
};

zsDocumentCompareOptions WithoutNodeIDs() {
  zsDocumentCompareOptions o;
  o.bNodeIDs = false;
  return o;
}

const Case kCases[] = {
    {"a text with a line break",
     [](Pair& p) { static_cast<zcText*>(p.Right(0)->GetChild(1)->GetChild(0)->GetChild(0))->SetText(L"ban\nk"); },
     {}, "Database/Section[0]/Lemma[0] \"bank\" #1/Sense[1]/TE[0]/#text[0]", "\"bank\"", "\"ban\\nk\""},
    {"an attribute value", [](Pair& p) { p.Right(2)->SetAttributeSByID(ATTRID_ENTRY_PRONUNCIATION, L"\t/r/"); }, {},
     "Database/Section[0]/Lemma[2] \"river\"/@Pronunciation", "\"\"", "\"\\t/r/\""},
    {"a child less", [](Pair& p) { p.right.doc->DeleteTreeFromDoc(p.Right(0)->GetChild(1)); }, {},
     "Database/Section[0]/Lemma[0] \"bank\" #1/children", "2, first extra Sense[1] \"<Sense><TE>bank</TE></Sense>\"", "1"},
    {"a reference to another entry",
     [](Pair& p) {
       auto* refs = static_cast<zcReferences*>(p.Right(2)->GetNthChildOfElementType(ELEMID_REFERENCES, 0));
       refs->RemoveRefEntry(p.Right(1)->GetID());
       refs->AddRefEntry(p.Right(0), 1);
     },
     WithoutNodeIDs(), "Database/Section[0]/Lemma[2] \"river\"/References[1]/reference 0",
     "type 1 -> Database/Section[0]/Lemma[1] \"bank\" #2 sense Database/Section[0]/Lemma[1] \"bank\" #2/Sense[0]",
     "type 1 -> Database/Section[0]/Lemma[0] \"bank\" #1"},
    {"a node ID", [](Pair& p) { p.Right(2)->SetID(9999); }, {}, "Database/Section[0]/Lemma[2] \"river\"/id", "", "9999"},
    {"a renamed attribute type",
     [](Pair& p) {
       p.right.doc->GetDTD()->GetElementByID(ELEMID_ENTRY)->FindAttributeByID(ATTRID_ENTRY_LEMMASIGN)->SetName(L"Simplified");
     },
     {}, "structure/Lemma/@LemmaSign/name", "\"LemmaSign\"", "\"Simplified\""},
};

class DocumentCompare : public testing::TestWithParam<Case> {};

TEST_P(DocumentCompare, NamesTheFirstDifferenceByPlaceAndBothValues) {
  const Case& c = GetParam();
  Pair p;
  ASSERT_TRUE(zCompareDocuments(p.left.doc.get(), p.right.doc.get(), c.options).empty());
  c.change(p);
  const std::vector<zsDocumentDifference> d = zCompareDocuments(p.left.doc.get(), p.right.doc.get(), c.options);
  ASSERT_FALSE(d.empty());
  EXPECT_EQ(d[0].sPath, c.path) << zFormatDocumentDifferences(d, "left", "right");
  // A node ID is shown as a number; the case names the right side's only.
  if (*c.left) EXPECT_EQ(d[0].sLeft, c.left);
  EXPECT_EQ(d[0].sRight, c.right);
}

INSTANTIATE_TEST_SUITE_P(Differences, DocumentCompare, testing::ValuesIn(kCases), [](const auto& info) {
  std::string n;
  for (const char* p = info.param.what; *p; ++p) n += isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return n;
});

// A reader that grows the structure from the nodes it reads permits what the tree already holds:
// such a child type is no difference; one the tree does not use is.
TEST(DocumentCompareStructure, AChildTypeGrownForWhatTheTreeHoldsIsNoDifference) {
  for (bool nested : {true, false}) {
    SCOPED_TRACE(nested ? "a subentry holds a subentry" : "no nested subentry");
    Pair p;
    for (zsBilingual* b : {&p.left, &p.right}) {
      zcNode* outer = b->doc->AllocateElementByID(ELEMID_SUBENTRY);
      b->en->GetEntry(2)->AddChildLast(outer);
      if (nested) outer->AddChildLast(b->doc->AllocateElementByID(ELEMID_SUBENTRY));
    }
    zcElement* sub = p.right.doc->GetDTD()->GetElementByID(ELEMID_SUBENTRY);
    sub->AddChildElement(sub, CHILD_ZEROORMORE, 0);
    const std::vector<zsDocumentDifference> d = zCompareDocuments(p.left.doc.get(), p.right.doc.get());
    if (nested) {
      EXPECT_TRUE(d.empty()) << zFormatDocumentDifferences(d, "left", "right");
    } else {
      ASSERT_EQ(d.size(), 1u);
      EXPECT_EQ(d[0].sPath, "structure/Subentry/children");
      EXPECT_EQ(d[0].sRight, "\"Sense:1,Subentry:1\"");
    }
  }
}

// A number without a value is 0 (every file stores it so); another number is a difference.
TEST(DocumentCompareValues, AnUnsetNumberIsZero) {
  Pair p;
  p.Right(0)->SetAttributeIByID(ATTRID_ENTRY_INCOMPLETE, 0);
  EXPECT_TRUE(zCompareDocuments(p.left.doc.get(), p.right.doc.get()).empty());
  p.Right(0)->SetAttributeIByID(ATTRID_ENTRY_INCOMPLETE, 1);
  const std::vector<zsDocumentDifference> d = zCompareDocuments(p.left.doc.get(), p.right.doc.get());
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].sPath, "Database/Section[0]/Lemma[0] \"bank\" #1/@Incomplete");
  EXPECT_EQ(d[0].sRight, "\"1\"");
}

// A field whose text was cleared keeps an empty text node in memory; the same field read back
// from a file has none. That is no difference; a text that still holds something is.
TEST(DocumentCompareValues, AnEmptyTextNodeIsNoNode) {
  Pair p;
  zcNode* te = p.Right(0)->GetChild(1)->GetChild(0);
  te->AddChildLast(p.right.doc->AllocateTextNodeWithValue(L""));
  EXPECT_TRUE(zCompareDocuments(p.left.doc.get(), p.right.doc.get()).empty());
  static_cast<zcText*>(te->GetChild(0))->SetText(L"");
  static_cast<zcText*>(te->GetChild(1))->SetText(L"x");
  const std::vector<zsDocumentDifference> d = zCompareDocuments(p.left.doc.get(), p.right.doc.get());
  ASSERT_FALSE(d.empty());
  EXPECT_EQ(d[0].sPath, "Database/Section[0]/Lemma[0] \"bank\" #1/Sense[1]/TE[0]/#text[0]")
      << zFormatDocumentDifferences(d, "left", "right");
  EXPECT_EQ(d[0].sRight, "\"x\"");
}

// Two texts side by side in memory (text typed into a field's box after the text it held) are
// one text in any file: compared joined, so "a" + "b" is "ab"; a run that joins to another text
// is a difference at the run's first text, and an element between texts keeps them apart.
TEST(DocumentCompareValues, AdjacentTextsCompareAsOneText) {
  struct Case {
    std::vector<std::wstring> left, right;
    bool same;
  };
  const Case cases[] = {
      {{L"ab"}, {L"a", L"b"}, true},
      {{L"a", L"b", L"c"}, {L"abc"}, true},
      {{L"a", L"", L"b"}, {L"ab"}, true},
      {{L"ab"}, {L"a", L"c"}, false},
      {{L"ab"}, {L"a"}, false},
  };
  for (const Case& c : cases) {
    Pair p;
    for (auto [doc, texts] : {std::pair{&p.left, &c.left}, std::pair{&p.right, &c.right}}) {
      zcNode* te = doc->en->GetEntry(0)->GetChild(1)->GetChild(0);
      for (const std::wstring& t : *texts) te->AddChildLast(doc->doc->AllocateTextNodeWithValue(t.c_str()));
    }
    const std::vector<zsDocumentDifference> d = zCompareDocuments(p.left.doc.get(), p.right.doc.get());
    if (c.same) {
      EXPECT_TRUE(d.empty()) << zFormatDocumentDifferences(d, "left", "right");
      continue;
    }
    ASSERT_FALSE(d.empty());
    EXPECT_EQ(d[0].sPath, "Database/Section[0]/Lemma[0] \"bank\" #1/Sense[1]/TE[0]/#text[0]")
        << zFormatDocumentDifferences(d, "left", "right");
  }
  // An element between two texts keeps them apart: "a", <Sense/>, "b" is not "a", "b", <Sense/>.
  Pair p;
  zcNode* l = p.left.en->GetEntry(0)->GetChild(1)->GetChild(0);
  zcNode* r = p.right.en->GetEntry(0)->GetChild(1)->GetChild(0);
  l->AddChildLast(p.left.doc->AllocateTextNodeWithValue(L"a"));
  l->AddChildLast(p.left.doc->AllocateElementByID(ELEMID_SENSE));
  l->AddChildLast(p.left.doc->AllocateTextNodeWithValue(L"b"));
  r->AddChildLast(p.right.doc->AllocateTextNodeWithValue(L"a"));
  r->AddChildLast(p.right.doc->AllocateTextNodeWithValue(L"b"));
  r->AddChildLast(p.right.doc->AllocateElementByID(ELEMID_SENSE));
  EXPECT_FALSE(zCompareDocuments(p.left.doc.get(), p.right.doc.get()).empty());
}

// A format that writes text that did not parse as text (native XML) reads it back as text: with
// bErrorNodesAsText an error node compares as the text it holds, joined with the texts beside it;
// without it, it stays an error node unlike any text.
TEST(DocumentCompareValues, ErrorNodesCompareAsTheirTextWhenTheFormatWritesThemAsText) {
  Pair p;
  zcNode* l = p.left.en->GetEntry(0)->GetChild(1)->GetChild(0);
  zcNode* r = p.right.en->GetEntry(0)->GetChild(1)->GetChild(0);
  zcErrorNode* broken = p.left.doc->AllocateErrorNode();
  broken->SetErrorText(L"<b");
  l->AddChildLast(broken);
  l->AddChildLast(p.left.doc->AllocateTextNodeWithValue(L"c"));
  r->AddChildLast(p.right.doc->AllocateTextNodeWithValue(L"<bc"));
  EXPECT_FALSE(zCompareDocuments(p.left.doc.get(), p.right.doc.get()).empty());
  zsDocumentCompareOptions asText;
  asText.bErrorNodesAsText = true;
  std::vector<zsDocumentDifference> d = zCompareDocuments(p.left.doc.get(), p.right.doc.get(), asText);
  EXPECT_TRUE(d.empty()) << zFormatDocumentDifferences(d, "left", "right");
  broken->SetErrorText(L"<x");
  d = zCompareDocuments(p.left.doc.get(), p.right.doc.get(), asText);
  ASSERT_FALSE(d.empty());
  EXPECT_EQ(d[0].sPath, "Database/Section[0]/Lemma[0] \"bank\" #1/Sense[1]/TE[0]/#text[0]")
      << zFormatDocumentDifferences(d, "left", "right");
}

TEST(DocumentCompareLimits, StopsAfterTheLimitAndFormatsOneLineEach) {
  Pair p;
  for (int i = 0; i < 3; ++i) p.Right(i)->SetAttributeSByID(ATTRID_ENTRY_ETYMOLOGY, L"x");
  zsDocumentCompareOptions o;
  o.nMaxDifferences = 2;
  const std::vector<zsDocumentDifference> d = zCompareDocuments(p.left.doc.get(), p.right.doc.get(), o);
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(zFormatDocumentDifferences(d, "memory", "file"),
            "Database/Section[0]/Lemma[0] \"bank\" #1/@Etymology: memory \"\" / file \"x\"\n"
            "Database/Section[0]/Lemma[1] \"bank\" #2/@Etymology: memory \"\" / file \"x\"\n");
}

}  // namespace
