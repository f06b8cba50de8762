#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "model_fixture.h"
#include "quendle/text/utf.h"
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

// Many new entries renumbered at once (an import, a full reversal) end as each renumbered on its
// own would leave them: groups of one exact lemma sign numbered 1..n in their order, an entry
// alone under its exact lemma sign unnumbered, also where the sort method sets other spellings
// equal beside it.
TEST(ModelSorting, RenumberingManyEntriesAtOnceEndsAsOneByOne) {
  struct Entry {
    const wchar_t* lemma;
    int number;
  };
  const struct {
    const char* tag;  // nullptr: code point order
    std::vector<Entry> entries;
  } cases[] = {
      {nullptr, {{L"bank", 0}, {L"bank", 0}, {L"cloud", 0}, {L"door", 2}, {L"apple", 0}}},
      {"en", {{L"apple", 0}, {L"Apple", 0}, {L"APPLE", 3}, {L"apple", 0}, {L"eclair", 1}, {L"Éclair", 0}}},
      {"de", {{L"Apfel", 0}, {L"apfel", 2}, {L"Äpfel", 0}, {L"Baum", 0}, {L"baum", 0}, {L"Baum", 1}}},
  };
  for (const auto& c : cases) {
    std::vector<std::wstring> lemmas[2];
    std::vector<int> changedCount[2];
    for (int way = 0; way < 2; ++way) {
      zsBilingual b;
      if (c.tag) UseLocale(b, b.en, c.tag);
      std::vector<zcEntry*> made;
      for (const Entry& e : c.entries) {
        zcEntry* entry = b.NewEntry(e.lemma);
        entry->SetHomNum(e.number);
        b.en->AddChildLast(entry);
        made.push_back(entry);
      }
      b.en->ResortEntries(false, false, false);
      std::vector<zcEntry*> changed;
      if (way == 0) {
        b.en->FixHomonymNumbers(made, changed);
      } else {
        for (zcEntry* e : made) b.en->FixHomonymNumbers(e, changed);
      }
      lemmas[way] = b.Lemmas(b.en);
      std::sort(changed.begin(), changed.end());
      changedCount[way].push_back(static_cast<int>(std::unique(changed.begin(), changed.end()) - changed.begin()));
    }
    EXPECT_EQ(lemmas[0], lemmas[1]) << (c.tag ? c.tag : "code points");
    EXPECT_EQ(changedCount[0], changedCount[1]) << (c.tag ? c.tag : "code points");
  }
}

// Entries of the same headword and number (both unnumbered, say, while another user holds the
// group) stand in node ID order: a reopened file reads them in that order, so the section must
// not depend on the order they arrived in.
TEST(ModelSorting, EqualKeysStandInNodeIDOrder) {
  zsBilingual b;
  std::vector<zcEntry*> same;
  for (int i = 0; i < 5; ++i) same.push_back(b.NewEntry(L"same"));
  for (int i = 4; i >= 0; --i) b.en->AddChildLast(same[i]);  // arrived last to first
  b.en->AddChildLast(b.NewEntry(L"a"));
  b.en->ResortEntries(false, false, false);
  ASSERT_EQ(b.en->GetNumEntries(), 6);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(b.en->GetEntry(i + 1), same[i]);
  // InsertEntry: a newcomer with a higher ID after its equals, one with a lower ID among them.
  zcEntry* late = b.NewEntry(L"same");
  EXPECT_EQ(b.en->InsertEntry(late), 6);
  b.en->RemoveLemma(same[2]);
  EXPECT_EQ(b.en->InsertEntry(same[2]), 3);
  // A headword change that leaves the numbers alone puts the entry among its equals by ID; one
  // that numbers the group puts it last and numbers it so.
  zcEntry* other = b.en->GetEntry(0);  // "a", older than "late"
  std::vector<zcEntry*> affected;
  other->SetLemmaSign(L"same");
  b.en->OnLemmaSignChanged(other, affected, false, false);
  EXPECT_EQ(b.en->FindLemmaIndex(other), 5) << "between the five older equals and \"late\"";
  other->SetLemmaSign(L"a");
  b.en->OnLemmaSignChanged(other, affected, false, false);
  other->SetLemmaSign(L"same");
  b.en->OnLemmaSignChanged(other, affected, true, true);
  EXPECT_EQ(b.en->FindLemmaIndex(other), 6);
  EXPECT_EQ(other->GetHomNum(), 7);
}

// Entries inserted one at a time, in any order of arrival, stand where a full re-sort of the same
// entries puts them: in order (as an import makes them, where the last entry alone places each),
// backwards, shuffled, with repeated headwords, homonym numbers, empty headwords and a locale.
TEST(ModelSorting, InsertedOneAtATimeEntriesStandAsAFullResortPutsThem) {
  struct Arrival {
    const char* name;
    bool bLocale;
    void (*order)(std::vector<int>&);
  };
  const Arrival arrivals[] = {
      {"in order", false, [](std::vector<int>&) {}},
      {"backwards", false, [](std::vector<int>& v) { std::reverse(v.begin(), v.end()); }},
      {"shuffled", false, [](std::vector<int>& v) { std::shuffle(v.begin(), v.end(), std::mt19937(7)); }},
      {"in order, locale", true, [](std::vector<int>&) {}},
      {"shuffled, locale", true, [](std::vector<int>& v) { std::shuffle(v.begin(), v.end(), std::mt19937(11)); }},
  };
  for (const Arrival& a : arrivals) {
    SCOPED_TRACE(a.name);
    // Headwords in code-point order, with repeats, empty ones and numbered homonyms among them.
    std::vector<std::pair<std::wstring, int>> keys;
    for (int i = 0; i < 300; ++i) {
      std::wstring w = i % 37 == 0 ? L"" : L"w" + std::to_wstring(1000 + i / 3);
      keys.emplace_back(w, i % 5 == 0 ? (i % 3) + 1 : 0);
    }
    std::sort(keys.begin(), keys.end());
    std::vector<int> order(keys.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = (int)i;
    a.order(order);

    zsBilingual inserted, resorted;
    if (a.bLocale) {
      UseLocale(inserted, inserted.en, "en");
      UseLocale(resorted, resorted.en, "en");
    }
    moID firstID[2] = {0, 0};
    for (int i : order) {
      zcEntry* e = inserted.NewEntry(keys[i].first.c_str());
      zcEntry* f = resorted.NewEntry(keys[i].first.c_str());
      if (!firstID[0]) {
        firstID[0] = e->GetID();
        firstID[1] = f->GetID();
      }
      if (keys[i].second) {
        e->SetHomNum(keys[i].second);
        f->SetHomNum(keys[i].second);
      }
      ASSERT_GE(inserted.en->InsertEntry(e), 0);
      resorted.en->AddChildLast(f);
    }
    resorted.en->ResortEntries(false, false, false);
    ASSERT_EQ(inserted.en->GetNumEntries(), resorted.en->GetNumEntries());
    for (int i = 0; i < inserted.en->GetNumEntries(); ++i) {
      const zcEntry* e = inserted.en->GetEntry(i);
      const zcEntry* f = resorted.en->GetEntry(i);
      ASSERT_EQ(std::wstring(e->GetLemmaSign() ? e->GetLemmaSign() : L""), f->GetLemmaSign() ? f->GetLemmaSign() : L"")
          << "at " << i;
      ASSERT_EQ(e->GetHomNum(), f->GetHomNum()) << "at " << i;
      // The same entry of the arrival: equal keys stand by the order they were made in.
      ASSERT_EQ(e->GetID() - firstID[0], f->GetID() - firstID[1]) << "at " << i;
    }
  }
}

// A section read in order (a database's rows) is not compared through again: ordering its runs of
// equal keys by node ID gives what a full re-sort gives, also beside the locale's neighbouring
// spellings.
TEST(ModelSorting, OrderingEqualKeysOfASortedSectionMatchesAFullResort) {
  const std::vector<std::vector<std::wstring>> arrivals = {
      {L"apple", L"same", L"same", L"same", L"zebra"},
      {L"apple", L"apple", L"Apple", L"Apple", L"Apple", L"banana"},
      {L"same", L"same"},
      {L"one"},
      {},
  };
  for (const std::vector<std::wstring>& arrived : arrivals) {
    std::vector<std::wstring> orders[2];
    for (int full = 0; full < 2; ++full) {
      zsBilingual b;
      UseLocale(b, b.en, "en");
      // Made first to last, attached last to first: equal keys arrive by falling ID.
      std::vector<zcEntry*> made;
      for (const std::wstring& w : arrived) made.push_back(b.NewEntry(w.c_str()));
      std::vector<zcEntry*> attach;
      for (size_t i = 0; i < made.size();) {
        size_t end = i + 1;
        while (end < made.size() && arrived[end] == arrived[i]) ++end;
        for (size_t k = end; k > i; --k) attach.push_back(made[k - 1]);
        i = end;
      }
      for (zcEntry* e : attach) b.en->AddChildLast(e);
      ASSERT_TRUE(b.en->IsSorted());
      if (full)
        b.en->ResortEntries(false, false, false);
      else
        b.en->OrderEqualKeysByID();
      for (int i = 0; i < b.en->GetNumEntries(); ++i)
        orders[full].push_back(std::to_wstring(b.en->GetEntry(i)->GetID()));
    }
    EXPECT_EQ(orders[0], orders[1]) << (arrived.empty() ? std::string("empty") : zToUTF8(arrived[0]));
  }
}

// One order for inserting, checking and re-sorting: an unnumbered homonym after the numbered
// ones. A lemma sign written directly that puts its entry out of place leaves the section
// unsorted, so that look-ups by lemma sign still find every entry; the re-sort of that entry
// puts the section in order again.
TEST(ModelSorting, HomonymsAndDirectWritesKeepOneSectionOrder) {
  zsBilingual b;
  for (const wchar_t* w : {L"apple", L"bank", L"bank", L"cloud", L"door"}) b.Add(b.en, w);
  ASSERT_EQ(b.Lemmas(b.en), (std::vector<std::wstring>{L"apple", L"bank#1", L"bank#2", L"cloud", L"door"}));
  ASSERT_TRUE(b.en->IsSorted());

  // A third bank joins unnumbered at the end of its group: the section stays sorted.
  zcEntry* third = b.NewEntry(L"bank");
  EXPECT_EQ(b.en->InsertEntry(third), 3);
  EXPECT_TRUE(b.en->IsSorted()) << "inserting and the sorted-order check agree";
  std::vector<zcEntry*> changed;
  b.en->FixHomonymNumbers(third, changed);
  EXPECT_EQ(b.Lemmas(b.en)[3], L"bank#3");
  b.en->ResortEntries(false, false, false);
  EXPECT_EQ(b.Lemmas(b.en), (std::vector<std::wstring>{L"apple", L"bank#1", L"bank#2", L"bank#3", L"cloud", L"door"}));

  struct Case {
    const wchar_t* from;
    const wchar_t* to;
    bool staysSorted;
  };
  const Case cases[] = {
      {L"cloud", L"clown", true},     // still between its neighbours
      {L"apple", L"zebra", false},    // far out of place
      {L"door", L"aardvark", false},  // before everything
  };
  for (const Case& c : cases) {
    zsBilingual t;
    for (const wchar_t* w : {L"apple", L"bank", L"cloud", L"door"}) t.Add(t.en, w);
    zcEntry* e = t.en->FindEntries(c.from).at(0);
    // The panels write the attribute itself, not through SetLemmaSign.
    e->SetAttributeS(e->GetElement()->FindAttributeByID(ATTRID_ENTRY_LEMMASIGN), c.to);
    EXPECT_EQ(t.en->IsSorted(), c.staysSorted) << zToUTF8(c.to);
    EXPECT_EQ(t.en->FindEntries(c.to), std::vector<zcEntry*>{e}) << zToUTF8(c.to) << " is found by its new text";
    std::vector<zcEntry*> affected;
    t.en->OnLemmaSignChanged(e, affected);
    EXPECT_TRUE(t.en->IsSorted()) << zToUTF8(c.to);
    std::vector<std::wstring> sorted = t.Lemmas(t.en);
    EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end())) << zToUTF8(c.to);
  }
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

// Many new entries appended and placed in one pass end where InsertEntry one at a time would have
// put them, whatever the sort method, homonym numbers, equal keys and the order of their IDs; the
// lookups meanwhile see the entries that were there. The same when the caller gives the new
// entries' keys (texts of its own, numbers, IDs, hashes), and when the keys it gives do not name
// the appended entries in their order (they are not used then).
TEST(ModelSorting, AppendedEntriesArePlacedAsInsertsOneByOneWouldPlaceThem) {
  struct Case {
    const char* what;
    const char* locale;  // null: code-point order
    bool unsortedBefore;
  };
  const Case cases[] = {{"code points", nullptr, false},
                        {"a locale that equates nothing but orders case and accents", "en", false},
                        {"a section left unsorted by a loader", nullptr, true}};
  enum class Keys { Read, Given, GivenOutOfOrder };
  const wchar_t* kOld[] = {L"bank", L"bank", L"Bank", L"cloud", L"apple", L"", L"door", L"bank"};
  const wchar_t* kNew[] = {L"bank", L"zebra", L"", L"Bank", L"cloud", L"bánk", L"bank", L"aardvark", L"cloud", L"BANK", L"cloud"};
  // Numbers some new entries come with: two "cloud" numbered against their arrival order.
  const int kNewNumber[] = {0, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0};
  for (const Case& c : cases) {
    for (const Keys keys : {Keys::Read, Keys::Given, Keys::GivenOutOfOrder}) {
      SCOPED_TRACE(keys == Keys::Read ? "keys read" : keys == Keys::Given ? "keys given" : "keys given out of order");
      // Two equal sections: one takes InsertEntry per entry, the other the appended run.
      zsBilingual one, run;
      std::vector<zcEntry*> newOne, newRun;
      for (zsBilingual* b : {&one, &run}) {
        if (c.locale) UseLocale(*b, b->en, c.locale);
        for (const wchar_t* w : kOld) b->Add(b->en, w);
        if (c.unsortedBefore) b->en->SwopChildren(0, b->en->GetNumChildren() - 1);
        // New entries made first, in file order, and added in another: IDs out of arrival order.
        std::vector<zcEntry*>& made = b == &one ? newOne : newRun;
        for (size_t k = 0; k < std::size(kNew); ++k) {
          made.push_back(b->NewEntry(kNew[k]));
          if (kNewNumber[k]) made.back()->SetHomNum(kNewNumber[k]);
        }
        std::reverse(made.begin() + 3, made.end());
      }
      for (zcEntry* e : newOne) one.en->InsertEntry(e);
      const int first = run.en->StartAppendingEntries();
      EXPECT_TRUE(run.en->IsSorted()) << c.what;
      std::vector<std::vector<zcEntry*>> before;
      for (const wchar_t* w : kNew) before.push_back(run.en->FindEntries(w));
      for (zcEntry* e : newRun) {
        run.en->AddChildLast(e);
        for (size_t k = 0; k < std::size(kNew); ++k) {
          std::vector<zcEntry*> found;
          run.en->FindEntriesBefore(first, kNew[k], found);
          ASSERT_EQ(found, before[k]) << c.what << ": " << zToUTF8(kNew[k]);
        }
      }
      if (keys == Keys::Read) {
        run.en->PlaceAppendedEntries(first);
      } else {
        std::vector<std::wstring> texts;
        for (zcEntry* e : newRun) texts.push_back(e->GetLemmaSignL());
        std::vector<zcLanguage::zsAppendedKey> given;
        for (size_t k = 0; k < newRun.size(); ++k)
          given.push_back({newRun[k], texts[k].c_str(), newRun[k]->GetHomNum(), newRun[k]->GetID(), k % 2 == 0,
                           std::hash<std::wstring>{}(texts[k])});
        if (keys == Keys::GivenOutOfOrder) std::swap(given[1], given[4]);
        run.en->PlaceAppendedEntries(first, given);
      }
      EXPECT_TRUE(run.en->IsSorted()) << c.what;
      ASSERT_EQ(one.en->GetNumEntries(), run.en->GetNumEntries());
      for (int i = 0; i < one.en->GetNumEntries(); ++i)
        EXPECT_EQ(one.en->GetEntry(i)->GetID(), run.en->GetEntry(i)->GetID())
            << c.what << " at " << i << ": " << zToUTF8(one.en->GetEntry(i)->GetLemmaSign()) << " / "
            << zToUTF8(run.en->GetEntry(i)->GetLemmaSign());
      for (const wchar_t* w : kNew) EXPECT_EQ(one.en->FindEntries(w).size(), run.en->FindEntries(w).size()) << zToUTF8(w);
    }
  }
}

// An entry that was there and changed its headword or number while new ones were being appended
// leaves the section out of order: the placing says so, and the next insert sorts it again.
TEST(ModelSorting, AnEntryThatLeftItsPlaceWhileAppendingLeavesTheSectionUnsorted) {
  for (const bool number : {false, true}) {
    zsBilingual b;
    for (const wchar_t* w : {L"apple", L"bank", L"bank", L"cloud"}) b.Add(b.en, w);
    ASSERT_EQ(b.en->GetEntry(1)->GetHomNum(), 1);
    const int first = b.en->StartAppendingEntries();
    b.en->AddChildLast(b.NewEntry(L"bread"));
    b.en->AddChildLast(b.NewEntry(L"anchor"));
    // "bank" 1 after "bank" 2, or "apple" after "bank".
    if (number)
      b.en->GetEntry(1)->SetHomNum(3);
    else
      b.en->GetEntry(0)->SetLemmaSign(L"blossom");
    b.en->PlaceAppendedEntries(first);
    EXPECT_FALSE(b.en->IsSorted()) << (number ? "number" : "headword");
    b.en->InsertEntry(b.NewEntry(L"fig"));
    EXPECT_TRUE(b.en->IsSorted());
    for (int i = 1; i < b.en->GetNumEntries(); ++i)
      EXPECT_LE(b.en->CmpLemmaSignsAndHomNum(b.en->GetEntry(i - 1), b.en->GetEntry(i)), 0) << i;
  }
}

// A re-sort after a change that left the headword as it was (a restore from the file, the same
// text written again) keeps the entry's number and place: numbered homonyms keep their numbers,
// and entries without a headword stay unnumbered in node ID order, as a reopened file reads them.
TEST(ModelSorting, AnUnchangedHeadwordKeepsItsNumberAndPlace) {
  zsBilingual b;
  for (const wchar_t* w : {L"apple", L"bank", L"bank", L"cloud"}) b.Add(b.en, w);
  zcEntry* first = b.en->GetEntry(1);
  zcEntry* second = b.en->GetEntry(2);
  ASSERT_EQ(first->GetHomNum(), 1);
  std::vector<zcEntry*> affected;
  b.en->OnLemmaSignChanged(first, affected, true, true);
  EXPECT_EQ(first->GetHomNum(), 1);
  EXPECT_EQ(second->GetHomNum(), 2);
  EXPECT_EQ(b.en->GetEntry(1), first);
  EXPECT_EQ(affected, std::vector<zcEntry*>{first}) << "no homonym renumbered";

  zsBilingual u;
  std::vector<zcEntry*> blank;
  for (int i = 0; i < 3; ++i) blank.push_back(u.NewEntry(L""));
  for (zcEntry* e : blank) u.en->InsertEntry(e);
  affected.clear();
  u.en->OnLemmaSignChanged(blank[0], affected, true, true);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(u.en->GetEntry(i), blank[i]) << i;
  for (zcEntry* e : blank) EXPECT_EQ(e->GetHomNum(), 0);
}

// Every entry is found at its place: among many entries without a headword (which stand in node
// ID order), among numbered homonyms, and among texts the sort method equates but that differ.
TEST(ModelSorting, EveryEntryIsFoundAtItsPlace) {
  zsBilingual b;
  UseLocale(b, b.en, "en");
  std::vector<zcEntry*> all;
  for (int i = 0; i < 300; ++i) all.push_back(b.NewEntry(L""));
  for (const wchar_t* w : {L"bank", L"bank", L"bank", L"apple", L"Apple", L"APPLE", L"cloud"}) all.push_back(b.Add(b.en, w));
  for (int i = 0; i < 300; ++i) b.en->InsertEntry(all[i]);
  ASSERT_TRUE(b.en->IsSorted());
  for (zcEntry* e : all) {
    const int at = b.en->FindLemmaIndex(e);
    ASSERT_GE(at, 0) << zToUTF8(e->GetLemmaSignL());
    EXPECT_EQ(b.en->GetEntry(at), e) << zToUTF8(e->GetLemmaSignL());
  }
}
