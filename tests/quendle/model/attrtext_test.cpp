// Long attribute texts held as UTF-8: the getters' contract (same text, pointer valid until the
// value changes, shared safely by reading threads) and the texts UTF-8 cannot carry unchanged.
#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <thread>
#include <vector>

#include "model_fixture.h"
#include "quendle/model/dtd.h"
#include "quendle/model/node.h"
#include "quendle/text/utf.h"

namespace {

struct AttrText : ::testing::Test {
  zsBilingual b;
  zcEntry* entry = b.Add(b.en, L"bank");
  const zcAttribute* etym = entry->GetElement()->FindAttributeByID(ATTRID_ENTRY_ETYMOLOGY);
  const zcAttrValue* Slot() const { return entry->GetValueSlot((unsigned)entry->GetAttributeIndexByID(ATTRID_ENTRY_ETYMOLOGY)); }
};

const std::wstring kLong = L"From Middle English banke, from Old Norse bakki, a ridge or bank of earth";

TEST_F(AttrText, LongTextsOfEveryScriptReadBackUnchanged) {
  const std::vector<std::wstring> texts = {
      kLong,
      L"Από το αρχαίο ελληνικό ρήμα που σημαίνει στέκομαι ή μένω σταθερός",
      L"מן השורש העברי הקדום שפירושו לעמוד או להישאר במקום אחד",
      L"源自古汉语，意为站立或停留在一个地方，后来引申为河岸和堤坝的意思，也指银行和存放钱财的机构",
      L"Emoji and rare planes \U0001F600 \U0001F4D6 \U00020000 stay whole in this longer text",
  };
  for (const std::wstring& t : texts) {
    entry->SetAttributeS(etym, t.c_str());
    EXPECT_EQ(Slot()->Kind(), zcAttrValue::UTF8) << zToUTF8(t);
    EXPECT_EQ(std::wstring(entry->GetAttributeS(etym)), t);
    EXPECT_EQ(entry->GetAttributeDeprecatedAsString(etym), t);
    EXPECT_EQ(entry->GetAttributeDisplayAsString(etym), t);
  }
}

TEST_F(AttrText, DecodedTextStaysAtOnePlaceUntilTheValueChanges) {
  entry->SetAttributeS(etym, kLong.c_str());
  const size_t stored = Slot()->OwnTextBytes();
  // A copy keeps no decoded form.
  EXPECT_EQ(entry->GetAttributeDeprecatedAsString(etym), kLong);
  EXPECT_EQ(Slot()->OwnTextBytes(), stored);
  const wchar_t* first = entry->GetAttributeS(etym);
  EXPECT_GT(Slot()->OwnTextBytes(), stored);
  // Other values read and changed meanwhile, even many of them, leave it in place.
  zcEntry* other = b.Add(b.en, L"river");
  for (int i = 0; i < 50; ++i) {
    other->SetAttributeS(etym, (kLong + std::to_wstring(i)).c_str());
    EXPECT_NE(other->GetAttributeS(etym), first);
  }
  EXPECT_EQ(entry->GetAttributeS(etym), first);
  EXPECT_EQ(std::wstring(first), kLong);
  entry->SetAttributeS(etym, (kLong + L" (changed)").c_str());
  EXPECT_EQ(std::wstring(entry->GetAttributeS(etym)), kLong + L" (changed)");
  // A value set from its own decoded text keeps it (the old form goes only after the new is made).
  entry->SetAttributeS(etym, entry->GetAttributeS(etym));
  EXPECT_EQ(std::wstring(entry->GetAttributeS(etym)), kLong + L" (changed)");
}

TEST_F(AttrText, TextsUTF8CannotCarryKeepTheirCharacters) {
  // A lone surrogate (read from a 16-bit source) and a value above Unicode's range.
  std::wstring lone = kLong + L" \xD800 end";
  std::wstring beyond = kLong + L" " + wchar_t(0x110000) + L" end";
  for (const std::wstring& t : {lone, beyond}) {
    entry->SetAttributeS(etym, t.c_str());
    EXPECT_EQ(Slot()->Kind(), zcAttrValue::TEXT);
    EXPECT_EQ(std::wstring(entry->GetAttributeS(etym)), t);
  }
}

TEST_F(AttrText, CopiesClonesAndNumbersReadTheStoredText) {
  entry->SetAttributeS(etym, kLong.c_str());
  zcAttrValue copy;
  copy.CopyFrom(*Slot());
  EXPECT_EQ(copy.Kind(), zcAttrValue::UTF8);
  EXPECT_EQ(std::wstring(copy.WideText()), kLong);
  EXPECT_NE(copy.WideText(), entry->GetAttributeS(etym));
  // A long digit string in a text attribute still reads as its number.
  entry->SetAttributeS(etym, L"000000000000000000000000000000000000042");
  EXPECT_EQ(entry->GetAttributeI(etym), 42);
  // From UTF-16 units as the native file holds them; an unpaired surrogate becomes U+FFFD.
  zcAttrValue v;
  std::u16string units = u"A sentence from the native file, long enough for UTF-8 \xD800.";
  v.SetTextUTF16(units);
  EXPECT_EQ(v.Kind(), zcAttrValue::UTF8);
  EXPECT_EQ(std::wstring(v.WideText()), L"A sentence from the native file, long enough for UTF-8 \xFFFD.");
}

TEST_F(AttrText, ReadingThreadsShareOneDecodedText) {
  entry->SetAttributeS(etym, kLong.c_str());
  constexpr int kThreads = 6;
  std::vector<const wchar_t*> seen(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] { seen[t] = entry->GetAttributeS(etym); });
  for (std::thread& t : threads) t.join();
  for (const wchar_t* p : seen) {
    EXPECT_EQ(p, seen[0]);
    EXPECT_EQ(std::wstring(p), kLong);
  }
}

TEST_F(AttrText, AllocatedBufferTakesTheTextSoFarAndIsWritable) {
  entry->SetAttributeS(etym, kLong.c_str());
  const int index = entry->GetAttributeIndexByID(ATTRID_ENTRY_ETYMOLOGY);
  wchar_t* buf = entry->AllocAttributeS(index, 9);
  ASSERT_NE(buf, nullptr);
  EXPECT_EQ(std::wstring(buf), kLong.substr(0, 9));
  buf[0] = L'f';
  EXPECT_EQ(std::wstring(entry->GetAttributeS(etym)), L"f" + kLong.substr(1, 8));
  buf = entry->AllocAttributeS(index, 12);  // longer: padded with NULs
  EXPECT_EQ(std::wstring(buf), L"f" + kLong.substr(1, 8));
  wcscpy(buf + 9, L"abc");
  EXPECT_EQ(entry->GetAttributeDeprecatedAsString(etym), L"f" + kLong.substr(1, 8) + L"abc");
  EXPECT_EQ(entry->AllocAttributeS(99, 4), nullptr);
}

TEST(AttrValue, EveryKindFitsOneWordAndReadsBack) {
  const int numbers[] = {0, 1, -7, 2147483647, -2147483647 - 1};
  for (int n : numbers) {
    zcAttrValue v;
    v.SetInt(n);
    EXPECT_EQ(v.Kind(), zcAttrValue::INT);
    EXPECT_EQ(v.Int(), n);
    EXPECT_EQ(v.IsEmpty(), n == 0);
    v.SetItem(n);
    EXPECT_EQ(v.Kind(), zcAttrValue::ITEM);
    EXPECT_EQ(v.Int(), n);
    zcAttrValue copy;
    copy.CopyFrom(v);
    EXPECT_EQ(copy.Int(), n);
  }
  zcAttrValue list;
  list.SetItem(5);
  list.Items().push_back(9);  // an item becomes a list of one, then grows
  ASSERT_NE(list.ItemList(), nullptr);
  EXPECT_EQ(*list.ItemList(), (std::vector<int>{5, 9}));
  EXPECT_EQ(list.Int(), 0);
  zcAttrValue copy;
  copy.CopyFrom(list);
  EXPECT_NE(copy.ItemList(), list.ItemList());
  EXPECT_EQ(*copy.ItemList(), *list.ItemList());
  list.Clear();
  EXPECT_EQ(list.Kind(), zcAttrValue::EMPTY);
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(list.WideText(), nullptr);
}

}  // namespace
