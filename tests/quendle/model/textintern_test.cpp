/*
 * Checks that equal short texts share one reference-counted copy, first through InternText,
 * HoldText and ReleaseText directly, then through attribute values, entries and the creation
 * stamps of new nodes. Each call that hands out a copy adds a hold that needs its own ReleaseText,
 * and the copy leaves the table with its last hold. The table outlives a single test, so the tests
 * compare its count with one taken earlier and not with zero.
 */
#include "quendle/model/textintern.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "model_fixture.h"
#include "quendle/model/node.h"
#include "quendle/model/structurebuild.h"
#include "quendle/base/datetime.h"

namespace {

using zdmodel::InternText;
using zdmodel::InternedTextCount;
using zdmodel::ReleaseText;

TEST(TextIntern, SameTextSharedUntilTheLastHolderGoes) {
  const size_t before = InternedTextCount();
  const wchar_t* a = InternText(L"Web corpus", 10);
  // The length decides what is interned, not the terminator: the exclamation mark is the eleventh
  // character and is left out.
  const wchar_t* b = InternText(L"Web corpus!", 10);  // the same ten characters
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_EQ(std::wstring(a), L"Web corpus");
  EXPECT_EQ(InternedTextCount(), before + 1);
  ReleaseText(a);
  EXPECT_EQ(std::wstring(b), L"Web corpus");  // still held once
  ReleaseText(b);
  EXPECT_EQ(InternedTextCount(), before);
  // Not shared: empty, too long, with a NUL inside.
  std::wstring longText(zdmodel::kMaxInternedLength + 1, L'x');
  EXPECT_EQ(InternText(L"", 0), nullptr);
  EXPECT_EQ(InternText(longText.c_str(), longText.size()), nullptr);
  EXPECT_EQ(InternText(L"a\0b", 3), nullptr);
  EXPECT_EQ(InternedTextCount(), before);
}

TEST(TextIntern, ReleasingInAnyOrderKeepsTheOthersFindable) {
  // Many texts in one table, released in random order: every text still held must be found
  // again as the same copy (removal shifts colliding entries back).
  const size_t before = InternedTextCount();
  std::vector<std::wstring> texts;
  std::vector<const wchar_t*> copies;
  for (int i = 0; i < 5000; ++i) {
    // The factor spreads the numbers while keeping the texts distinct, for example t0, t7919 and
    // t15838. The largest, 4999 * 7919, still fits in an int.
    texts.push_back(L"t" + std::to_wstring(i * 7919));
    copies.push_back(InternText(texts.back().c_str(), texts.back().size()));
  }
  std::vector<size_t> order(texts.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // The fixed seed makes a failing release order repeatable.
  std::shuffle(order.begin(), order.end(), std::mt19937(3));
  std::vector<bool> held(texts.size(), true);
  for (size_t k = 0; k < order.size(); ++k) {
    size_t i = order[k];
    ReleaseText(copies[i]);
    held[i] = false;
    // Looking up all held texts after each release would be slow, so it happens at every 500th
    // step, ten times in all.
    if (k % 500 == 0)
      for (size_t j = 0; j < texts.size(); ++j)
        if (held[j]) {
          const wchar_t* again = InternText(texts[j].c_str(), texts[j].size());
          ASSERT_EQ(again, copies[j]) << j;
          // The lookup added a hold of its own. Without this release the copy would outlive its
          // turn in the shuffled order and the final count would be too high.
          ReleaseText(again);
        }
  }
  EXPECT_EQ(InternedTextCount(), before);
}

TEST(TextIntern, ThreadsInterningAndReleasingTogetherBalanceOut) {
  const size_t before = InternedTextCount();
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t)
    threads.emplace_back([t] {
      std::mt19937 rng((unsigned)t);
      std::vector<const wchar_t*> held;
      for (int i = 0; i < 20000; ++i) {
        // Only 50 different texts are used by six threads, so the threads constantly share copies
        // and some drop to their last hold while others ask for them.
        std::wstring s = L"v" + std::to_wstring(rng() % 50);
        const wchar_t* p = InternText(s.c_str(), s.size());
        if (!p || s != p) std::abort();
        held.push_back(p);
        // Each thread keeps its newest 100 holds and lets the oldest go. The rest are released
        // after the loop, which the balance at the end requires.
        if (held.size() > 100) {
          ReleaseText(held.front());
          held.erase(held.begin());
        }
      }
      for (const wchar_t* p : held) ReleaseText(p);
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(InternedTextCount(), before);
}

TEST(TextIntern, AttributeValuesShareShortTextsAndStayValidWhenOthersChange) {
  zcAttrValue a, b, c;
  a.SetText(L"From Latin", 10);
  b.SetText(L"From Latin", 10);
  EXPECT_EQ(a.WideText(), b.WideText());
  c.CopyFrom(a);
  EXPECT_EQ(c.WideText(), a.WideText());
  // This pointer is borrowed from b. It must stay readable after a changes and c is cleared,
  // because b still holds the copy.
  const wchar_t* kept = b.WideText();
  a.SetText(L"From Greek", 10);
  c.Clear();
  EXPECT_EQ(std::wstring(kept), L"From Latin");
  std::u16string units = u"From Latin";
  zcAttrValue d;
  d.SetTextUTF16(units);
  EXPECT_EQ(d.WideText(), kept);
  // A long text is held by each value on its own.
  std::wstring sentence = L"A sentence much longer than any label or source name would be.";
  zcAttrValue e, f;
  e.SetText(sentence.c_str(), sentence.size());
  f.SetText(sentence.c_str(), sentence.size());
  EXPECT_NE(e.WideText(), f.WideText());
  EXPECT_EQ(std::wstring(e.WideText()), sentence);
}

TEST(TextIntern, LemmaSignsKeepTheirOwnCopiesOtherShortTextsAreShared) {
  zsBilingual b;
  zcEntry* one = b.Add(b.en, L"bank");
  zcEntry* two = b.Add(b.en, L"bank");
  EXPECT_NE(one->GetAttributeSByID(ATTRID_ENTRY_LEMMASIGN), two->GetAttributeSByID(ATTRID_ENTRY_LEMMASIGN));
  one->SetAttributeSByID(ATTRID_ENTRY_ETYMOLOGY, L"From Old Norse");
  two->SetAttributeSByID(ATTRID_ENTRY_ETYMOLOGY, L"From Old Norse");
  EXPECT_EQ(one->GetAttributeSByID(ATTRID_ENTRY_ETYMOLOGY), two->GetAttributeSByID(ATTRID_ENTRY_ETYMOLOGY));
  zcElement* entry = b.doc->GetDTD()->GetElementByID(ELEMID_ENTRY);
  EXPECT_FALSE(zdmodel::ShareTextsOf(entry->FindAttributeByID(ATTRID_ENTRY_LEMMASIGN)));
  EXPECT_TRUE(zdmodel::ShareTextsOf(entry->FindAttributeByID(ATTRID_ENTRY_ETYMOLOGY)));
}

TEST(TextIntern, AnotherHolderOfACopyKeepsItUntilBothLetGo) {
  const size_t before = InternedTextCount();
  const wchar_t* a = InternText(L"2026-12-21 06:14:05", 19);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(zdmodel::HoldText(a), a);
  EXPECT_EQ(zdmodel::HoldText(nullptr), nullptr);
  ReleaseText(a);
  EXPECT_EQ(InternedTextCount(), before + 1);
  EXPECT_EQ(InternText(L"2026-12-21 06:14:05", 19), a);  // still the one copy
  // Two holds are left here, one from HoldText and one from the second InternText, so two releases
  // are needed.
  ReleaseText(a);
  ReleaseText(a);
  EXPECT_EQ(InternedTextCount(), before);
}

TEST(TextIntern, CreationStampsOfNewNodesAreTheSharedCopyOfTheirText) {
  zsBilingual b;
  zcElement* sense = b.doc->GetDTD()->GetElementByID(ELEMID_SENSE);
  zcAttribute* created = AddElementAttribute(b.doc.get(), sense, L"Created", ATTR_CDATA, ATTRDEF_DATECREATED, nullptr,
                                             (int)b.doc->GetDTD()->GetNextTypeID(), 0);
  ASSERT_NE(created, nullptr);
  const unsigned at = (unsigned)created->GetAttributeIndex();
  for (int round = 0; round < 3; ++round) {
    zcNode* n = b.doc->AllocateElement(sense, true, false);
    const zcAttrValue* v = n->GetValueSlot(at);
    ASSERT_TRUE(v && v->IsSharedText());
    const std::wstring text = v->WideText();
    EXPECT_TRUE(zStrToDateTime(text).IsValid()) << text;
    // The very copy SetText of the same text gives, counted for the node.
    const wchar_t* same = InternText(text.c_str(), text.size());
    EXPECT_EQ(same, v->WideText());
    ReleaseText(same);
    // The count is taken while the node lives and must be the same after its deletion, so the
    // node's hold can't have been the last one.
    const size_t held = InternedTextCount();
    zDeleteTree(n);
    EXPECT_EQ(InternedTextCount(), held) << "the copy of this second is still held for the next node";
  }
}

}  // namespace
