// Rows of non-dictionary documents: unit node, value node and the text shown.
#include <gtest/gtest.h>

#include "quendle/filter/entryrows.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/node.h"
#include "quendle/model/structurebuild.h"

namespace {

// Builds small trees with elements named as in TMX and XLIFF. The trees are not attached to the
// document, so the fixture frees them itself.
class Rows : public ::testing::Test {
public:
  // One DTD serves both formats. The attribute IDs 300 to 302 are fixed here because the tests set
  // values by ID.
  void SetUp() override {
    doc.CreateDoc(L"TMX");
    int id = 200;
    for (const wchar_t* name : {L"tu", L"tuv", L"seg", L"file", L"body", L"trans-unit", L"source"})
      elems[name] = AddElement(&doc, name, NODE_NODE, id++, ELEMENTFLAG_PCDATA);
    AddElementAttribute(&doc, elems[L"tuv"], L"xml:lang", ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, 300, 0);
    AddElementAttribute(&doc, elems[L"tuv"], L"lang", ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, 301, 0);
    AddElementAttribute(&doc, elems[L"file"], L"original", ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, 302, 0);
  }
  // Without a parent the node becomes a root and is remembered for TearDown; with one, it is freed
  // along with that parent.
  zcNode* Node(const wchar_t* elem, zcNode* parent, const wchar_t* text = nullptr) {
    zcNode* n = doc.AllocateElement(elems[elem]);
    if (text) n->AddChildLast(doc.AllocateTextNodeWithValue(text));
    if (parent) parent->AddChildLast(n);
    if (!parent) roots.push_back(n);
    return n;
  }
  // Runs before the member doc is destroyed, so the nodes go while their document still exists.
  void TearDown() override {
    for (zcNode* n : roots) delete n;
  }
  zcDocument doc;
  std::map<std::wstring, zcElement*> elems;
  std::vector<zcNode*> roots;  // freed with their subtrees
};

TEST_F(Rows, TMXRowShowsTheSegmentOfItsLanguage) {
  zcNode* tu = Node(L"tu", nullptr);
  zcNode* en = Node(L"tuv", tu);
  en->SetAttributeSByID(300, L"EN-GB");
  Node(L"seg", en, L"bank");
  zcNode* de = Node(L"tuv", tu);
  // This unit uses lang and the other one xml:lang; the row has to find its language through
  // either, ignoring case.
  de->SetAttributeSByID(301, L"de");
  zcNode* deSeg = Node(L"seg", de, L"Ufer");

  zcExperimentalTMX row(&doc);
  ASSERT_TRUE(row.Init(tu, L"DE"));
  EXPECT_EQ(row.GetUnitNode(), tu);
  EXPECT_EQ(row.pValNode, deSeg);
  EXPECT_EQ(row.GetEntry(), nullptr);
  std::wstring v;
  ASSERT_TRUE(row.GetVal(v));
  EXPECT_EQ(v, L"Ufer");
  ASSERT_TRUE(row.Init(tu, L"en-gb"));
  row.GetVal(v);
  EXPECT_EQ(v, L"bank");
  ASSERT_TRUE(row.Init(tu, L"fr"));  // no such language: a unit without a value
  EXPECT_FALSE(row.GetVal(v));
  // A tuv is not a unit, so Init fails and also drops the unit left from the call before.
  EXPECT_FALSE(row.Init(en, L"en-gb"));
  EXPECT_EQ(row.GetUnitNode(), nullptr);
}

TEST_F(Rows, XLIFFAndXMLRows) {
  zcNode* file = Node(L"file", nullptr);
  file->SetAttributeSByID(302, L"manual.txt");
  // The inner Node call hangs body under file first, then the unit goes under body.
  zcNode* unit = Node(L"trans-unit", Node(L"body", file));
  zcNode* source = Node(L"source", unit, L"Hello");
  std::wstring v;
  zcExperimentalXLIFFFile f(file);
  EXPECT_EQ(f.GetUnitNode(), file);
  ASSERT_TRUE(f.GetVal(v));
  EXPECT_EQ(v, L"manual.txt");
  // The row is made from the source node, and its unit is the trans-unit above it.
  zcExperimentalXLIFF s(source);
  EXPECT_EQ(s.GetUnitNode(), unit);
  ASSERT_TRUE(s.GetVal(v));
  EXPECT_EQ(v, L"Hello");
  zcExperimentalXML x(unit);
  ASSERT_TRUE(x.GetVal(v));
  // The text "Hello" belongs to the child, so the row falls back to the element name.
  EXPECT_EQ(v, L"trans-unit");  // no text of its own
  zcExperimentalXML y(source);
  y.GetVal(v);
  EXPECT_EQ(v, L"Hello");
}

}  // namespace
