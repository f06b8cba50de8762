#include "quendle/model/nodeidindex.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace {

// Fake node addresses: the index never reads through them.
zcNode* At(uintptr_t address) { return reinterpret_cast<zcNode*>(address); }

constexpr uintptr_t kHeap = 0x55d0'0000'0000;  // where a program's first allocations lie
constexpr uintptr_t kMaps = 0x7f30'0000'0000;  // mapped memory, terabytes away

void ExpectSame(const zcNodeIDIndex& index, const std::unordered_map<moID, zcNode*>& model, moID upTo) {
  for (moID id = 1; id <= upTo; ++id) {
    auto it = model.find(id);
    ASSERT_EQ(index.Find(id), it == model.end() ? nullptr : it->second) << "ID " << id;
  }
}

TEST(NodeIDIndex, EveryAddressComesBackWhereverTheNodesLie) {
  // Each case puts one group's nodes where the word distances cannot hold them all: the group
  // must keep every node it held before and after the one that did not fit.
  struct Case {
    const char* what;
    std::vector<uintptr_t> addresses;  // given to IDs 300, 301, ... (one group)
  } cases[] = {
      {"neighbours", {kMaps, kMaps + 40, kMaps + 80, kMaps - 4096}},
      {"one far below", {kMaps, kMaps + 48, kHeap, kMaps + 96}},
      {"one far above", {kHeap, kHeap + 56, kMaps, kHeap + 8}},
      {"just past 16 GiB", {kMaps, kMaps + (uintptr_t(1) << 34) + 8, kMaps + 8}},
      {"just inside 16 GiB", {kMaps, kMaps + (uintptr_t(1) << 34) - 16, kMaps + 8}},
      {"on the base word itself", {kMaps, kMaps - 8, kMaps + 8}},
      {"not on a word", {kMaps, kMaps + 12, kMaps + 16}},
      // The first node lies a word above the base: 16-bit distances reach from 32,767 words
      // below the base to 32,767 above.
      {"just inside 16-bit distances", {kMaps, kMaps + 32766 * 8, kMaps - 32768 * 8, kMaps + 8}},
      {"just past 16-bit distances above", {kMaps, kMaps + 8, kMaps + 32767 * 8, kMaps + 16}},
      {"just past 16-bit distances below", {kMaps, kMaps + 8, kMaps - 32769 * 8, kMaps + 16}},
      {"past 16 bits, then past 32", {kMaps, kMaps + 40000 * 8, kHeap, kMaps + 16}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    zcNodeIDIndex index;
    std::unordered_map<moID, zcNode*> model;
    moID id = 300;
    for (uintptr_t a : c.addresses) {
      index.Set(id, At(a), model.size());
      model[id++] = At(a);
      ExpectSame(index, model, 600);
    }
    // Forgetting one keeps the others.
    index.Set(301, nullptr, model.size());
    model.erase(301);
    ExpectSame(index, model, 600);
  }
}

TEST(NodeIDIndex, AgreesWithAMapThroughGrowthRemovalAndFarIDs) {
  // IDs in order, across group borders, with some far out (kept aside) until the dense range
  // grows past them; nodes from two regions; removals and replacements along the way.
  zcNodeIDIndex index;
  std::unordered_map<moID, zcNode*> model;
  const moID farIDs[] = {1'200'000, 1'100'000, 9'000'000};
  for (moID id : farIDs) {
    index.Set(id, At(kMaps + id * 8), model.size());
    model[id] = At(kMaps + id * 8);
    EXPECT_FALSE(index.IsDense(id));
  }
  unsigned seed = 11;
  for (moID id = 1; id <= 1'250'000; ++id) {
    if (id == farIDs[0] || id == farIDs[1]) continue;
    seed = seed * 1103515245u + 12345u;
    const uintptr_t a = (seed >> 16) % 97 == 0 ? kHeap + id * 16 : kMaps + id * 48;
    index.Set(id, At(a), model.size());
    model[id] = At(a);
    if ((seed >> 12) % 13 == 0) {
      const moID gone = 1 + (seed >> 4) % id;
      if (gone == farIDs[0] || gone == farIDs[1]) continue;
      index.Set(gone, nullptr, model.size());
      model.erase(gone);
    }
  }
  // The dense range grew past the first two far IDs (they moved into it), not the third.
  EXPECT_TRUE(index.IsDense(1'200'000));
  EXPECT_TRUE(index.IsDense(1'100'000));
  EXPECT_FALSE(index.IsDense(9'000'000));
  ExpectSame(index, model, 1'250'256);
  for (moID id : farIDs) EXPECT_EQ(index.Find(id), model[id]);
  EXPECT_EQ(index.Find(8'999'999), nullptr);

  index.Clear();
  for (moID id : {1u, 255u, 256u, 3'000'000u}) EXPECT_EQ(index.Find(id), nullptr);
}

TEST(NodeIDIndex, ReservingChangesNoAnswer) {
  zcNodeIDIndex index;
  index.Set(7, At(kMaps), 0);
  index.Reserve(5'000'000);
  index.Reserve(3);
  EXPECT_EQ(index.Find(7), At(kMaps));
  EXPECT_EQ(index.Find(8), nullptr);
  EXPECT_EQ(index.Find(4'999'999), nullptr);
}

}  // namespace
