// Finding and removing a child of a section: sorted and unsorted sections, homonyms (equal lemma
// signs), small and large sections, the first, the last and the only child, and a section whose
// order went stale without it knowing.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "model_fixture.h"

namespace {

// Every child is found at its own position, and its neighbours agree.
void ExpectIndexesConsistent(zcLanguage* l, const std::vector<zcEntry*>& expected) {
  ASSERT_EQ(l->GetNumChildren(), (int)expected.size());
  for (int i = 0; i < (int)expected.size(); ++i) {
    ASSERT_EQ(l->GetChild(i), expected[i]) << i;
    EXPECT_EQ(l->FindIndex(expected[i]), i) << i;
    EXPECT_EQ(l->FindLemmaIndex(expected[i]), i) << i;
    EXPECT_EQ(expected[i]->FindOurIndex(), i) << i;
    EXPECT_EQ(expected[i]->GetPrevious(), i > 0 ? expected[i - 1] : nullptr) << i;
    EXPECT_EQ(expected[i]->GetNext(), i + 1 < (int)expected.size() ? expected[i + 1] : nullptr) << i;
  }
}

// Removes the entries in the given order, checking the section after each removal.
void RemoveInOrder(zcLanguage* l, std::vector<zcEntry*> present, const std::vector<zcEntry*>& victims) {
  for (zcEntry* v : victims) {
    l->RemoveLemma(v);
    EXPECT_EQ(v->GetParent(), nullptr);
    EXPECT_EQ(l->FindIndex(v), -1);
    present.erase(std::find(present.begin(), present.end(), v));
    ExpectIndexesConsistent(l, present);
    if (::testing::Test::HasFailure()) return;
    delete v;
  }
}

// `count` entries with made-up lemma signs; every seventh lemma sign is shared by three entries.
std::vector<zcEntry*> AddEntries(zsBilingual& b, zcLanguage* l, int count, bool sorted) {
  std::vector<zcEntry*> added;
  for (int i = 0; i < count; ++i) {
    std::wstring lemma = i % 7 == 0 ? L"hom" + std::to_wstring(i / 21) : L"w" + std::to_wstring(i * 7919 % 1000);
    zcEntry* e = b.NewEntry(lemma.c_str());
    if (sorted) {
      l->InsertEntry(e);
    } else {
      l->AddChildLast(e);
    }
    added.push_back(e);
  }
  if (sorted) {
    std::vector<zcEntry*> changed;
    for (zcEntry* e : added) l->FixHomonymNumbers(e, changed);
  }
  return added;
}

std::vector<zcEntry*> Children(zcLanguage* l) {
  std::vector<zcEntry*> v;
  for (int i = 0; i < l->GetNumEntries(); ++i) v.push_back(l->GetEntry(i));
  return v;
}

struct RemovalCase {
  const char* name;
  int count;
  bool sorted;
};

TEST(ModelChildIndex, RemovalKeepsEveryOtherChildInPlace) {
  const RemovalCase cases[] = {
      {"small sorted", 20, true},
      {"large sorted", 400, true},
      {"small unsorted", 20, false},
      {"large unsorted", 400, false},
  };
  for (const RemovalCase& c : cases) {
    SCOPED_TRACE(c.name);
    zsBilingual b;
    AddEntries(b, b.en, c.count, c.sorted);
    ASSERT_EQ(b.en->IsSorted(), c.sorted);
    std::vector<zcEntry*> present = Children(b.en);
    ExpectIndexesConsistent(b.en, present);

    // The first, the last, a homonym in the middle of its group, then the rest in random order
    // down to the only child and an empty section.
    std::vector<zcEntry*> victims = {present.front(), present.back()};
    std::vector<zcEntry*> group = b.en->FindEntries(L"hom0");
    ASSERT_EQ(group.size(), 3u);
    victims.push_back(group[1]);
    std::vector<zcEntry*> rest;
    for (zcEntry* e : present)
      if (std::find(victims.begin(), victims.end(), e) == victims.end()) rest.push_back(e);
    std::shuffle(rest.begin(), rest.end(), std::mt19937(7));
    victims.insert(victims.end(), rest.begin(), rest.end());
    RemoveInOrder(b.en, present, victims);
    EXPECT_EQ(b.en->GetNumChildren(), 0);
  }
}

TEST(ModelChildIndex, EachHomonymIsFoundItself) {
  zsBilingual b;
  AddEntries(b, b.en, 100, true);
  // Ten more entries with one and the same lemma sign, unnumbered, among the others.
  std::vector<zcEntry*> same;
  for (int i = 0; i < 10; ++i) {
    zcEntry* e = b.NewEntry(L"w500");
    b.en->InsertEntry(e);
    same.push_back(e);
  }
  ASSERT_TRUE(b.en->IsSorted());
  std::vector<zcEntry*> present = Children(b.en);
  ExpectIndexesConsistent(b.en, present);
  // Last of the group, first of the group, one from the middle, then the others shuffled.
  std::vector<zcEntry*> group = b.en->FindEntries(L"w500");
  ASSERT_GE(group.size(), 10u);
  std::vector<zcEntry*> middle(group.begin() + 1, group.end() - 1);
  std::swap(middle.front(), middle[middle.size() / 2]);
  std::shuffle(middle.begin() + 1, middle.end(), std::mt19937(3));
  std::vector<zcEntry*> victims = {group.back(), group.front()};
  victims.insert(victims.end(), middle.begin(), middle.end());
  ASSERT_EQ(victims.size(), group.size());
  RemoveInOrder(b.en, present, victims);
  EXPECT_TRUE(b.en->FindEntries(L"w500").empty());
}

TEST(ModelChildIndex, OnlyChildIsRemoved) {
  for (bool sorted : {true, false}) {
    zsBilingual b;
    std::vector<zcEntry*> one = AddEntries(b, b.en, 1, sorted);
    RemoveInOrder(b.en, one, one);
    EXPECT_EQ(b.en->GetNumChildren(), 0);
  }
}

TEST(ModelChildIndex, StaleOrderIsStillSearchedCorrectly) {
  // Lemma signs written directly move no entry; one that leaves its entry out of place makes the
  // section count as unsorted. Finding and removing must still hit the very entry asked for.
  zsBilingual b;
  AddEntries(b, b.en, 200, true);
  std::vector<zcEntry*> present = Children(b.en);
  present[10]->SetLemmaSign(L"zzzz");
  present[150]->SetLemmaSign(L"aaaa");
  present[151]->SetLemmaSign(present[3]->GetLemmaSign());
  ASSERT_FALSE(b.en->IsSorted());
  ExpectIndexesConsistent(b.en, present);
  RemoveInOrder(b.en, present, {present[150], present[10], present[151], present[3]});
}

TEST(ModelChildIndex, ForeignNodesAreNotFound) {
  zsBilingual b;
  AddEntries(b, b.en, 100, true);
  std::vector<zcEntry*> afEntries = AddEntries(b, b.af, 100, true);
  std::vector<zcEntry*> present = Children(b.en);
  zcEntry* detached = b.NewEntry(present[40]->GetLemmaSign());
  // Same lemma signs, other section or none: not a child of this one.
  EXPECT_EQ(b.en->FindIndex(detached), -1);
  EXPECT_EQ(b.en->FindIndex(afEntries[40]), -1);
  EXPECT_EQ(b.en->FindIndex(nullptr), -1);
  b.en->RemoveChild(detached);
  b.en->RemoveChild(afEntries[40]);
  EXPECT_EQ(afEntries[40]->GetParent(), b.af);
  ExpectIndexesConsistent(b.en, present);
  delete detached;
}

}  // namespace
