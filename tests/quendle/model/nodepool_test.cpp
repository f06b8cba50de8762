// The node pool gives back the pages no block was taken from yet without touching a byte of what
// is in use, and serves blocks from those pages afterwards; threads allocating and freeing side by
// side, and freeing each other's blocks, never get one block twice and lose none.
#include "quendle/model/nodepool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>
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

// A block handed out while another holder still has it gets its bytes overwritten: every holder
// writes its own stamp over the whole block and finds it whole when it lets the block go.
struct Stamped {
  uint64_t* p;
  size_t size;
  uint64_t stamp;
};

void Stamp(const Stamped& s) {
  for (size_t i = 0; i < s.size / 8; ++i) s.p[i] = s.stamp + i;
}

bool Whole(const Stamped& s) {
  for (size_t i = 0; i < s.size / 8; ++i)
    if (s.p[i] != s.stamp + i) return false;
  return true;
}

TEST(NodePool, ThreadsFreeingEachOthersBlocksGetEachOnceAndLoseNone) {
  // Pooled sizes of several classes; a block may move to another class on its way.
  const size_t sizes[] = {8, 16, 24, 48, 64, 136, 256};
  constexpr int kThreads = 8;
  constexpr int kRounds = 150;
  struct Mailbox {
    std::mutex mutex;
    std::vector<Stamped> items;
  };
  std::vector<Mailbox> boxes(kThreads);
  std::atomic<int> running{kThreads};
  std::atomic<size_t> spoilt{0};
  std::mutex seenMutex;
  // Every block handed out, by size: when all are freed, each lies in a free list once.
  std::map<size_t, std::set<uintptr_t>> seen;

  auto letGo = [&](const Stamped& s) {
    if (!Whole(s)) ++spoilt;
    zdmodel::PoolFree(s.p, s.size);
  };
  auto work = [&](int self) {
    std::mt19937 random(static_cast<unsigned>(self) * 7919u + 1u);
    std::map<size_t, std::set<uintptr_t>> mine;
    std::vector<Stamped> held;
    uint64_t serial = 0;
    auto take = [&](size_t size) {
      Stamped s{static_cast<uint64_t*>(zdmodel::PoolAlloc(size)), size,
                (uint64_t(self) << 48) | (++serial << 12)};
      Stamp(s);
      mine[size].insert(reinterpret_cast<uintptr_t>(s.p));
      return s;
    };
    auto drain = [&] {
      std::vector<Stamped> got;
      {
        std::lock_guard<std::mutex> g(boxes[self].mutex);
        got.swap(boxes[self].items);
      }
      for (const Stamped& s : got) letGo(s);
    };
    for (int round = 0; round < kRounds; ++round) {
      // Bursts of one size and of mixed sizes, so that whole bunches travel and part ones too.
      const size_t n = 50 + random() % 400;
      const bool oneSize = random() % 3 == 0;
      const size_t fixed = sizes[random() % std::size(sizes)];
      for (size_t i = 0; i < n; ++i) held.push_back(take(oneSize ? fixed : sizes[random() % std::size(sizes)]));
      std::shuffle(held.begin(), held.end(), random);
      // Some moved to another size, their bytes kept.
      for (size_t i = 0; i < held.size() / 16; ++i) {
        Stamped& s = held[i];
        const size_t to = sizes[random() % std::size(sizes)];
        if (!Whole(s)) ++spoilt;
        s.p = static_cast<uint64_t*>(zdmodel::PoolRealloc(s.p, s.size, to));
        for (size_t w = 0; w < std::min(s.size, to) / 8; ++w)
          if (s.p[w] != s.stamp + w) ++spoilt;
        s.size = to;
        Stamp(s);
        mine[to].insert(reinterpret_cast<uintptr_t>(s.p));
      }
      // A part freed here, a part handed to another thread to free, the rest kept a while.
      const size_t keep = held.size() / 4;
      while (held.size() > keep) {
        const Stamped s = held.back();
        held.pop_back();
        if (random() % 2) {
          letGo(s);
        } else {
          Mailbox& box = boxes[(self + 1 + random() % (kThreads - 1)) % kThreads];
          std::lock_guard<std::mutex> g(box.mutex);
          box.items.push_back(s);
        }
      }
      drain();
    }
    for (const Stamped& s : held) letGo(s);
    // Blocks may still come from the threads not done yet.
    --running;
    while (running.load() > 0) {
      drain();
      std::this_thread::yield();
    }
    drain();
    std::lock_guard<std::mutex> g(seenMutex);
    for (auto& [size, blocks] : mine) seen[size].insert(blocks.begin(), blocks.end());
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back(work, t);
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(spoilt.load(), 0u);
  if (zdmodel::PoolBytesReserved() == 0) GTEST_SKIP() << "this build gives every block its own allocation";

  // Every thread has ended, so all it held went back to the shared lists. A thread of its own
  // takes blocks of each size until the pool has to take a new block of memory: by then it has
  // had every block freed above, each once.
  std::thread([&] {
    for (size_t size : sizes) {
      std::vector<void*> taken;
      std::set<uintptr_t> distinct;
      // Beside the blocks freed above the lists hold the unused rest of each ended thread's
      // block, and what other tests left.
      const size_t bound = seen[size].size() + (kThreads + 2) * 16384 / size + 100000;
      for (;;) {
        const size_t before = zdmodel::PoolBytesReserved();
        void* p = zdmodel::PoolAlloc(size);
        taken.push_back(p);
        if (zdmodel::PoolBytesReserved() != before) break;
        if (!distinct.insert(reinterpret_cast<uintptr_t>(p)).second) {
          ADD_FAILURE() << size << " bytes: a block handed out twice";
          break;
        }
        if (taken.size() > bound) {
          ADD_FAILURE() << size << " bytes: more blocks handed out than were freed";
          break;
        }
      }
      size_t missing = 0;
      for (uintptr_t p : seen[size]) missing += distinct.count(p) == 0;
      EXPECT_EQ(missing, 0u) << size << " bytes: blocks freed that never came back, of " << seen[size].size();
      for (void* p : taken) zdmodel::PoolFree(p, size);
    }
  }).join();
}

}  // namespace
