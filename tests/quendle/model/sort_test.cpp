#include <gtest/gtest.h>

#include <random>

#include "model_fixture.h"
#include "quendle/sort/collator.h"
#include "quendle/sort/sortmethod.h"
#include "quendle/sort/sortwindows.h"

namespace {

// Gives the section a locale sort method owned by the document.
void UseLocale(zsBilingual& b, zcLanguage* l, const char* tag) {
  zcSortMethod* m = new zcSortMethod;
  m->SetName(L"locale");
  m->SetSort(new zcSortWindows(tag));
  b.doc->AddSortMethod(m);
  l->SetSortMethod(m);
}

struct LocaleCase {
  const char* tag;
  std::vector<std::wstring> inserted;
  std::vector<std::wstring> expected;
};

TEST(ModelSorting, SectionsSortWithTheirLocale) {
  const LocaleCase cases[] = {
      {"en", {L"zebra", L"Apple", L"apple", L"Éclair", L"eclair", L"banana"},
       {L"apple", L"Apple", L"banana", L"eclair", L"Éclair", L"zebra"}},
      {"de", {L"Zucker", L"Äpfel", L"Apfel", L"Bär", L"Baum"}, {L"Apfel", L"Äpfel", L"Bär", L"Baum", L"Zucker"}},
      {"af", {L"ys", L"êrens", L"eend", L"appel", L"bietjie"}, {L"appel", L"bietjie", L"eend", L"êrens", L"ys"}},
      {"zu", {L"umuntu", L"inja", L"abantu", L"ubaba"}, {L"abantu", L"inja", L"ubaba", L"umuntu"}},
      {"he", {L"שלום", L"אבא", L"בית", L"גמל"}, {L"אבא", L"בית", L"גמל", L"שלום"}},
  };
  for (const LocaleCase& c : cases) {
    zsBilingual b;
    UseLocale(b, b.en, c.tag);
    for (const std::wstring& w : c.inserted) b.Add(b.en, w.c_str());
    EXPECT_EQ(b.Lemmas(b.en), c.expected) << c.tag;
    // A full re-sort gives the same order, and so does a re-sort after scrambling.
    b.en->SwopChildren(0, b.en->GetNumChildren() - 1);
    b.en->ResortEntries(true, false, false);
    EXPECT_EQ(b.Lemmas(b.en), c.expected) << c.tag;
  }
}

TEST(ModelSorting, EqualKeysKeepTheirOrder) {
  zsBilingual b;
  // Entries without homonym numbers that compare equal stay in insertion order.
  std::vector<zcEntry*> same;
  for (int i = 0; i < 5; ++i) {
    zcEntry* e = b.NewEntry(L"same");
    b.en->AddChildLast(e);
    same.push_back(e);
  }
  b.en->AddChildLast(b.NewEntry(L"a"));
  b.en->ResortEntries(false, false, false);
  ASSERT_EQ(b.en->GetNumEntries(), 6);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(b.en->GetEntry(i + 1), same[i]);
  // InsertEntry puts an unnumbered newcomer after its equals.
  zcEntry* late = b.NewEntry(L"same");
  EXPECT_EQ(b.en->InsertEntry(late), 6);
}

TEST(ModelSorting, HundredThousandEntriesResortCorrectly) {
  zsBilingual b;
  UseLocale(b, b.en, "en");
  std::mt19937 rng(42);
  const wchar_t letters[] = L"abcdeéfghijklmnopqrstuvwxyzABCÄÖ";
  const int n = 100000;
  b.en->ReserveSpaceForChildren(n);
  for (int i = 0; i < n; ++i) {
    std::wstring w;
    int len = 1 + rng() % 8;
    for (int k = 0; k < len; ++k) w += letters[rng() % (sizeof(letters) / sizeof(wchar_t) - 1)];
    b.en->AddChildLast(b.NewEntry(w.c_str()));
  }
  b.en->ResortEntries(true, false, false);
  ASSERT_EQ(b.en->GetNumEntries(), n);
  zcCollator coll("en");
  for (int i = 1; i < n; ++i) {
    const zcEntry* a = b.en->GetEntry(i - 1);
    const zcEntry* c = b.en->GetEntry(i);
    int r = coll.Cmp(a->GetLemmaSign(), c->GetLemmaSign());
    ASSERT_LE(r, 0) << i;
    if (r == 0) {
      ASSERT_LT(a->GetHomNum(), c->GetHomNum()) << i;  // homonyms numbered in order
    }
  }
  // Binary-search lookups agree with a scan.
  for (int i = 0; i < n; i += 997) {
    zcEntry* e = b.en->GetEntry(i);
    std::vector<zcEntry*> found = b.en->FindEntries(e->GetLemmaSign());
    EXPECT_NE(std::find(found.begin(), found.end(), e), found.end());
    EXPECT_EQ(found.size(), (size_t)std::max(1, (int)b.en->GetNumExactHomonyms(e)));
  }
}

TEST(ModelSorting, DeletingASortMethodFallsBackToCodePoints) {
  zsBilingual b;
  UseLocale(b, b.en, "en");
  for (const wchar_t* w : {L"b", L"B", L"a"}) b.Add(b.en, w);
  EXPECT_EQ(b.Lemmas(b.en), (std::vector<std::wstring>{L"a", L"b", L"B"}));
  b.doc->DeleteSortMethod((unsigned)b.doc->GetSortMethodIndex(b.en->GetSectionSortMethod()));
  EXPECT_EQ(b.en->GetSectionSortMethod(), nullptr);
  EXPECT_EQ(b.Lemmas(b.en), (std::vector<std::wstring>{L"B", L"a", L"b"}));
}

}  // namespace
