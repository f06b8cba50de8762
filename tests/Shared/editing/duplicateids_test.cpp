/*
 * Finds the nodes of one entry that share an ID and gives them new ones. Build plants two groups
 * of duplicates, and the tests then run the finder or the repair and look at the IDs, the entry's
 * changed flag and the messages the fixture's box recorded. A repair asks first, changes the IDs
 * under the document's write lock and then reports old and new IDs; without user interaction it
 * does so silently. A declined question, a refused check-out, a failed load or an entry without a
 * document makes it return 0.
 */
#include "Shared/editing/duplicateids.h"

#include <algorithm>
#include <set>

#include "editing_fixture.h"
#include "lockprobe.h"

namespace {

class DuplicateIDTest : public EditingTest {
protected:
  zcEntry* entry = nullptr;
  std::vector<zcNode*> sevens, nines;

  // An entry with three nodes sharing ID 7, two sharing ID 9, and text nodes (ID 0).
  void Build() {
    entry = Entry(en, L"dup");
    for (int i = 0; i < 3; ++i) {
      zcNode* sense = Child(entry, ELEMID_SENSE);
      zcNode* te = Child(sense, ELEMID_TE);
      Text(te, L"t");
      sevens.push_back(sense);
      // The third TE stays out of the group and keeps the ID it has, so the duplicates are three
      // senses and two TEs: the 5 the tests expect.
      if (i < 2) nines.push_back(te);
    }
    for (zcNode* n : sevens) n->SetID(7);
    for (zcNode* n : nines) n->SetID(9);
  }
};

TEST_F(DuplicateIDTest, FinderListsEveryMemberOfEachGroupAndNeverIDZero) {
  Build();
  std::vector<zcNode*> found{entry};  // cleared first
  zFindDuplicateIDsWithinEntry(entry, found);
  std::set<zcNode*> expected(sevens.begin(), sevens.end());
  expected.insert(nines.begin(), nines.end());
  EXPECT_EQ(std::set<zcNode*>(found.begin(), found.end()), expected);
  // The set comparison above would hide a node listed twice; the size shows it.
  EXPECT_EQ(found.size(), 5u);
  // The nodes are pointers, so this order is by address and not by position in the entry.
  EXPECT_TRUE(std::is_sorted(found.begin(), found.end()));
  // The vector still holds five nodes here, so an empty one proves that a null entry clears it
  // too.
  zFindDuplicateIDsWithinEntry(nullptr, found);
  EXPECT_TRUE(found.empty());
}

TEST_F(DuplicateIDTest, RepairGivesDistinctNewIDsAndReports) {
  Build();
  box.answer = wxYES;
  EXPECT_EQ(zFixDuplicateIDsWithinEntry(entry), 5);
  std::vector<zcNode*> found;
  zFindDuplicateIDsWithinEntry(entry, found);
  EXPECT_TRUE(found.empty());
  std::set<moID> ids;
  for (zcNode* n : sevens) ids.insert(n->GetID());
  for (zcNode* n : nines) ids.insert(n->GetID());
  // All five nodes get a new ID, the first of each group included, so neither 7 nor 9 survives as
  // a member's old number.
  EXPECT_EQ(ids.size(), 5u);
  EXPECT_TRUE(entry->HasChanged());
  ASSERT_EQ(box.messages.size(), 2u);
  EXPECT_NE(box.messages[0].find(L"Number of nodes with duplicate IDs: 5"), std::wstring::npos);
  EXPECT_NE(box.messages[0].find(L"(ID:7) (Parent node: Lemma"), std::wstring::npos);
  // The No button is the default, so confirming by reflex does not start the repair.
  EXPECT_TRUE(box.styles[0] & wxNO_DEFAULT);
  const std::wstring& report = box.messages[1];
  EXPECT_EQ(report.rfind(L"New IDs generated:", 0), 0u);
  // Each repaired node is written as old=>new, so counting the ">" signs counts the repairs.
  EXPECT_EQ(std::count(report.begin(), report.end(), L'>'), 5);
  EXPECT_NE(report.find(L" 7=>"), std::wstring::npos);
  EXPECT_NE(report.find(L" 9=>"), std::wstring::npos);
}

// The new IDs are given under the document's write lock: a background reader holding the read
// lock sees the entry as it was until the repair is whole.
TEST_F(DuplicateIDTest, RepairWaitsForAReader) {
  Build();
  zApp()->SetNoUserInteraction(true);
  // Joins the five IDs in a fixed order, "7 7 7 9 9 " before the repair. A reader that saw even
  // one new ID would get a different string.
  auto ids = [&] {
    std::string out;
    for (zcNode* n : sevens) out += std::to_string(n->GetID()) + " ";
    for (zcNode* n : nines) out += std::to_string(n->GetID()) + " ";
    return out;
  };
  const std::string before = ids();
  const zsLockProbe probe = zProbeWriteLock(doc.get(), [&] { EXPECT_EQ(zFixDuplicateIDsWithinEntry(entry), 5); }, ids);
  EXPECT_TRUE(probe.waitedForReader);
  EXPECT_EQ(probe.seenByReader, before);
  EXPECT_NE(probe.after, before);
}

TEST_F(DuplicateIDTest, AnswerNoChangesNothing) {
  Build();
  // Clears the marks left by building, so that HasChanged can speak for the repair alone.
  entry->ClearEditedFlags();
  box.answer = wxNO;
  EXPECT_EQ(zFixDuplicateIDsWithinEntry(entry), 0);
  for (zcNode* n : sevens) EXPECT_EQ(n->GetID(), 7u);
  EXPECT_FALSE(entry->HasChanged());
  EXPECT_EQ(box.messages.size(), 1u);
}

TEST_F(DuplicateIDTest, WithoutUserInteractionRepairsWithoutAsking) {
  Build();
  zApp()->SetNoUserInteraction(true);
  EXPECT_EQ(zFixDuplicateIDsWithinEntry(entry), 5);
  EXPECT_TRUE(box.messages.empty());
}

TEST_F(DuplicateIDTest, EntryWithoutDuplicatesIsReportedAndNotMarkedChanged) {
  entry = Entry(en, L"clean");
  Child(entry, ELEMID_SENSE);
  entry->ClearEditedFlags();
  EXPECT_EQ(zFixDuplicateIDsWithinEntry(entry), 0);
  EXPECT_FALSE(entry->HasChanged());
  ASSERT_EQ(box.messages.size(), 1u);
  EXPECT_EQ(box.messages[0], L"Number of nodes with duplicate IDs: 0");
}

TEST_F(DuplicateIDTest, RefusalsChangeNothing) {
  Build();
  UseDriver(true);
  gate.refused.insert(entry);
  EXPECT_EQ(zFixDuplicateIDsWithinEntry(entry), 0);
  EXPECT_EQ(box.messages.back(), L"Entry could not be checked out, so no changes have been made");
  // The entry has to pass the check-out now, or the load failure set up next would not be reached.
  gate.refused.clear();
  io.failLoad = true;
  EXPECT_EQ(zFixDuplicateIDsWithinEntry(entry), 0);
  EXPECT_EQ(box.messages.back(), L"Unable to load entry, so no changes have been made");
  for (zcNode* n : sevens) EXPECT_EQ(n->GetID(), 7u);
  // Allocated but never inserted in a language, so no tree owns it and the test deletes it itself.
  zcEntry* loose = static_cast<zcEntry*>(doc->AllocateElementByID(ELEMID_ENTRY));
  EXPECT_EQ(zFixDuplicateIDsWithinEntry(loose), 0);
  EXPECT_EQ(box.messages.back(), L"No document");
  zDeleteTree(loose);
}

}  // namespace
