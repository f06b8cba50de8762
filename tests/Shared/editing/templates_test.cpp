// The shipped structure templates: what may be added where and which children come by themselves.
#include <string>

#include "Shared/editing/structure.h"
#include "editing_fixture.h"
#include "quendle/xml/nativexml.h"

namespace {

// Cuts each wide character down to a char, which is enough for the failure messages it is used in.
std::string zdTestNarrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

// ZD_SOURCE_DIR has to be defined by the build as a string literal, since the templates are read
// from the source tree.
std::wstring TemplatePath(const char* name) {
  std::string path = std::string(ZD_SOURCE_DIR) + "/data/Templates/" + name;
  return std::wstring(path.begin(), path.end());
}

// The parameter is the file name of a template, which is loaded into a fresh document for each
// run. The document is also made the program's current one, and TearDown clears that pointer
// before the member is destroyed.
class TemplateTest : public ::testing::TestWithParam<const char*> {
protected:
  zcDocument doc;
  void SetUp() override {
    doc.CreateDoc(L"Zedra");
    std::vector<std::wstring> errors;
    ASSERT_TRUE(zReadStructureFile(&doc, TemplatePath(GetParam()), &errors))
        << GetParam() << ": " << (errors.empty() ? "" : zdTestNarrow(errors.front()));
    zApp()->AppSetDoc(&doc);
    // With the switch on, full relations would accept further children and the checks below would
    // fail.
    zsSuperuserSettings::bAllowAddChildWithNoChildRelation = false;
  }
  void TearDown() override { zApp()->AppSetDoc(nullptr); }
};

TEST_P(TemplateTest, RelationsDecideWhatMayBeAddedAndWhatComesByItself) {
  zcDTD* dtd = doc.GetDTD();
  ASSERT_GT(dtd->GetNumElements(), 3u);
  int checked = 0;
  for (unsigned i = 0; i < dtd->GetNumElements(); ++i) {
    zcElement* parent = dtd->GetElement(i);
    if (parent->GetClass() == NODE_DICTIONARY || parent->GetClass() == NODE_SECTION) continue;
    zcNode* node = AllocateElementHelper(parent, &doc);
    ASSERT_TRUE(node) << parent->GetName();
    for (unsigned k = 0; k < parent->GetNumChildren(); ++k) {
      zcChildRelation rel = parent->GetChild(k);
      int have = node->GetNumChildrenOfElementType(rel.pElement->GetID());
      bool required = rel.eConstraint == CHILD_ONE || rel.eConstraint == CHILD_ONEORMORE;
      // An element that requires itself is left out, because automatic adding stops at such
      // recursion.
      if (required && rel.pElement != parent) {
        EXPECT_EQ(have, 1) << parent->GetName() << ">" << rel.pElement->GetName();
      }
      if (!required) {
        EXPECT_EQ(have, 0) << parent->GetName() << ">" << rel.pElement->GetName();
      }
      bool many = rel.eConstraint == CHILD_ZEROORMORE || rel.eConstraint == CHILD_ONEORMORE;
      // Relations that allow many accept another child at any time, the others only while there is
      // none. A CHILD_ONE child was already added, so it is refused; a ZEROORONE child is still
      // accepted.
      EXPECT_EQ(zMayAddChildElement(node, rel.pElement), many || have == 0)
          << parent->GetName() << ">" << rel.pElement->GetName();
      EXPECT_GE(GetParentID(rel.pElement->GetID()), 0) << rel.pElement->GetName();
      ++checked;
    }
    zDeleteTree(node);
  }
  // Keeps the test from passing without having checked a single relation.
  EXPECT_GT(checked, 0);
  EXPECT_EQ(GetParentID(ELEMID_SECTION), -1);
}

INSTANTIATE_TEST_SUITE_P(Shipped, TemplateTest, ::testing::Values("Bilingual.zddtd", "Monolingual.zddtd"));

}  // namespace
