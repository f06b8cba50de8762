#include "editor/tools/xrefvalueindex.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "quendle/text/utf.h"

namespace {

// A value as stored: its text, its group and the ID it is stored with.
struct Stored {
  std::wstring value;
  uint32_t group;
  moID id;
};

using HashFn = std::function<uint32_t(const std::wstring&)>;

// Stores `values` in order, builds over `groups` groups, and checks every stored value and every
// probe against a plain map filled the same way: groups in order, the first of equal values wins.
void ExpectLikeAMap(const std::vector<Stored>& values, uint32_t groups, const std::vector<std::wstring>& probes,
                    const HashFn& hash) {
  zcXrefValueIndex index;
  int marker = 0;
  zcEntry* entry = reinterpret_cast<zcEntry*>(&marker);  // kept and given back, never read
  for (const Stored& s : values) index.Store(s.value, hash(s.value), {s.id % 2 ? entry : nullptr, s.id}, s.group);
  index.Build(groups);
  std::map<std::wstring, moID> first;
  for (uint32_t g = 0; g < groups; ++g)
    for (const Stored& s : values)
      if (s.group == g) first.emplace(s.value, s.id);
  std::vector<std::wstring> asked = probes;
  for (const Stored& s : values) asked.push_back(s.value);
  for (const std::wstring& v : asked) {
    SCOPED_TRACE("value '" + zToUTF8(v) + "'");
    zsXrefTarget got{nullptr, 0};
    const auto it = first.find(v);
    ASSERT_EQ(index.Find(v, hash(v), got), it != first.end());
    if (it == first.end()) continue;
    EXPECT_EQ(got.nID, it->second);
    EXPECT_EQ(got.pEntry, it->second % 2 ? entry : nullptr);
  }
}

// Values that share a long beginning and differ in their last character, or in their length only,
// and the empty value.
std::vector<Stored> LateDifferences(int count) {
  const std::wstring stem(300, L'\u6f22');
  std::vector<Stored> out;
  for (int i = 0; i < count; ++i) {
    out.push_back({stem + std::to_wstring(i), 0, static_cast<moID>(10 + 2 * i)});
    out.push_back({stem.substr(0, i % 17), 0, static_cast<moID>(11 + 2 * i)});  // "" among them
  }
  return out;
}

TEST(XrefValueIndexTest, FindsWhatAMapFindsWhateverTheHashes) {
  const std::vector<std::wstring> probes = {L"", L"x", std::wstring(300, L'\u6f22'), std::wstring(299, L'\u6f22') + L"1",
                                            std::wstring(300, L'\u6f22') + L"1x", std::wstring(18, L'\u6f22')};
  struct Case {
    const char* name;
    HashFn hash;
  };
  const Case cases[] = {
      {"the resolver's hash", [](const std::wstring& v) { return zcXrefValueIndex::Hash(v); }},
      // Every value wants the same slot and has the same hash: only the values tell them apart.
      {"one hash for all", [](const std::wstring&) { return 0x5a5a0007u; }},
      // The same slot for all, told apart by the high bits of the hash, which few values share.
      {"equal low bits", [](const std::wstring& v) { return static_cast<uint32_t>(v.size() % 5) << 28 | 0x3u; }},
      // Hashes of the last character only: neighbouring slots taken by long runs of others.
      {"last character", [](const std::wstring& v) { return v.empty() ? 0u : static_cast<uint32_t>(v.back()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectLikeAMap(LateDifferences(400), 1, probes, c.hash);
  }
}

TEST(XrefValueIndexTest, EarlierGroupsWinAndOthersAreNotFound) {
  // Stored interleaved as a walk of the document meets them: the value of group 0 wins over the
  // one of group 1 stored before it, and group 2 is not asked for.
  std::vector<Stored> values = {{L"A1", 1, 1}, {L"A1", 0, 2}, {L"B2", 1, 3}, {L"", 1, 4},
                                {L"B2", 1, 5}, {L"C3", 2, 6}, {L"", 0, 7},  {L"A1", 0, 8}};
  for (int i = 0; i < 3000; ++i)
    values.push_back({L"ID" + std::to_wstring(i % 1000), static_cast<uint32_t>(i % 3), static_cast<moID>(100 + i)});
  for (const HashFn& hash : {HashFn([](const std::wstring& v) { return zcXrefValueIndex::Hash(v); }),
                             HashFn([](const std::wstring& v) { return static_cast<uint32_t>(v.size()); })})
    ExpectLikeAMap(values, 2, {L"C3", L"ID", L"ID1000"}, hash);
}

TEST(XrefValueIndexTest, NothingIsFoundBeforeTheBuildOrInAnEmptyIndex) {
  zcXrefValueIndex index;
  zsXrefTarget got{nullptr, 0};
  EXPECT_FALSE(index.Find(L"", zcXrefValueIndex::Hash(L""), got));
  index.Store(L"A", zcXrefValueIndex::Hash(L"A"), {nullptr, 1}, 0);
  EXPECT_FALSE(index.Find(L"A", zcXrefValueIndex::Hash(L"A"), got));
  index.Build(1);
  EXPECT_TRUE(index.Find(L"A", zcXrefValueIndex::Hash(L"A"), got));
  EXPECT_EQ(got.nID, 1u);
  zcXrefValueIndex empty;
  empty.Build(1);
  EXPECT_FALSE(empty.Find(L"A", zcXrefValueIndex::Hash(L"A"), got));
}

}  // namespace
