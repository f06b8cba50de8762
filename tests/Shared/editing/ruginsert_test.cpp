// Rug insertion: a new node between a node and its children, refused without the right, for an
// element the structure does not list below the node, and when the check-out is refused.
#include "Shared/editing/ruginsert.h"

#include "editing_fixture.h"
#include "quendle/model/privilege.h"
#include "quendle/model/user.h"

namespace {

using RugInsertTest = EditingTest;

TEST_F(RugInsertTest, NewNodeTakesOverTheChildrenInOrder)
{
  zcEntry* e = Entry(en, L"rug");
  zcNode* sense = Child(e, ELEMID_SENSE);
  Child(e, ELEMID_SENSE);
  const std::wstring before = e->GenerateXMLChildren(false);
  zcNode* sub = zNodeAddChildRugInsert(e, doc.get(), Elem(L"Subentry"));
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(e->GetNumChildren(), 1);
  EXPECT_EQ(e->GetChild(0), sub);
  EXPECT_EQ(sub->GetChild(0), sense);
  EXPECT_EQ(sub->GenerateXMLChildren(false), before) << "the children keep their order";
  EXPECT_TRUE(e->HasChanged() && doc->IsDirty());
  // A node without children gets one new, empty child.
  zcNode* te = Child(sense, ELEMID_TE);
  zcNode* ex = zNodeAddChildRugInsert(sense, doc.get(), Elem(L"Example"));
  ASSERT_NE(ex, nullptr);
  EXPECT_EQ(ex->GetChild(0), te);
  zcNode* lone = Child(sense, ELEMID_EXAMPLE);
  zcNode* def = zNodeAddChildRugInsert(lone, doc.get(), Elem(L"Definition"));
  EXPECT_EQ(def, nullptr) << "an example lists no definition below it";
}

TEST_F(RugInsertTest, RefusalsChangeNothing)
{
  zcEntry* e = Entry(en, L"locked");
  Child(e, ELEMID_SENSE);
  const std::wstring before = e->GenerateXML(true, false);
  UseDriver(true);
  gate.refused.insert(e);
  EXPECT_EQ(zNodeAddChildRugInsert(e, doc.get(), Elem(L"Subentry")), nullptr);
  gate.refused.clear();
  zcUserManager* um = doc->GetUserManager();
  um->SetHashIterations(1000);
  zcUser* u = um->AddUser(L"ann", L"pw", L"Ann", L"", nullptr);
  for (int p : {100, 200, 300, 301, 302, 400}) u->RemovePrivilege(p);
  um->SetEnabled(true);
  um->ForceLogon(u);
  EXPECT_EQ(zNodeAddChildRugInsert(e, doc.get(), Elem(L"Subentry")), nullptr);
  um->SetEnabled(false);
  EXPECT_EQ(e->GenerateXML(true, false), before);
  EXPECT_FALSE(e->HasChanged());
}

} // namespace
