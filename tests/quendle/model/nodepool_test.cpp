// The node pool gives back the pages no block was taken from yet without touching a byte of what
// is in use, and serves blocks from those pages afterwards.
#include "quendle/model/nodepool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

struct Item {
  unsigned char* p;
  size_t size;
};

unsigned char Pattern(const Item& it, size_t i) { return (unsigned char)((reinterpret_cast<uintptr_t>(it.p) >> 3) + i * 7 + 1); }

void Fill(const Item& it) {
  for (size_t i = 0; i < it.size; ++i) it.p[i] = Pattern(it, i);
}

// The number of items whose bytes are not what was written.
size_t Spoilt(const std::vector<Item>& items) {
  size_t bad = 0;
  for (const Item& it : items)
    for (size_t i = 0; i < it.size; ++i)
      if (it.p[i] != Pattern(it, i)) {
        ++bad;
        break;
      }
  return bad;
}

TEST(NodePool, PagesGivenBackLeaveWhatIsInUseAndServeAgain) {
  // Sizes of node blocks, value rooms and texts; enough of them to take blocks from a new chunk
  // and leave one part-used.
  const size_t sizes[] = {8, 24, 32, 40, 72, 136, 256};
  std::vector<Item> items;
  auto allocate = [&](size_t rounds) {
    for (size_t r = 0; r < rounds; ++r)
      for (size_t s : sizes) {
        Item it{static_cast<unsigned char*>(zdmodel::PoolAlloc(s)), s};
        Fill(it);
        items.push_back(it);
      }
  };
  allocate(3000);
  zdmodel::PoolReleaseUnused();
  EXPECT_EQ(Spoilt(items), 0u);
  // Blocks taken from the pages given back hold what is written into them, and the rest stays.
  allocate(3000);
  EXPECT_EQ(Spoilt(items), 0u);
  zdmodel::PoolReleaseUnused();
  zdmodel::PoolReleaseUnused();  // nothing new taken between: gives back nothing more
  EXPECT_EQ(Spoilt(items), 0u);
  allocate(100);
  EXPECT_EQ(Spoilt(items), 0u);
  for (const Item& it : items) zdmodel::PoolFree(it.p, it.size);
}

}  // namespace
