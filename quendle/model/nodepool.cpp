#include "quendle/model/nodepool.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>
#include <vector>

namespace zdmodel {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Under the sanitizers every node is its own allocation, so use after free is still caught.
void* PoolAlloc(size_t size) { return ::operator new(size); }
void PoolFree(void* p, size_t) { ::operator delete(p); }
void* PoolRealloc(void* p, size_t oldSize, size_t newSize) {
  void* q = ::operator new(newSize);
  std::memcpy(q, p, std::min(oldSize, newSize));
  ::operator delete(p);
  return q;
}
size_t PoolBytesReserved() { return 0; }
size_t PoolReleaseUnused() { return 0; }
#else
namespace {
constexpr size_t kGrain = 8;
constexpr size_t kMaxPooled = 256;
constexpr size_t kClasses = kMaxPooled / kGrain + 1;
constexpr size_t kBlock = 16 * 1024;
// Freed items travel between a thread and the shared lists in bunches of this many: a thread
// holds at most two bunches' worth per size class before it hands one back.
constexpr size_t kBunch = 128;

struct FreeItem {
  FreeItem* next;
};

// A chain of `count` free items from `head`, the last one's `next` null.
struct Bunch {
  FreeItem* head = nullptr;
  size_t count = 0;
};

// Memory shared by all threads: freed items handed back, and the count of block bytes. Items come
// and go as whole bunches, so that handing them over reads none of them: memory freed long ago on
// another thread is cold, and walking it item by item under the lock cost a cache miss each. The
// lists change under the mutex only; the number of items is atomic so that a thread can see them
// empty without taking the lock.
struct SharedClass {
  std::mutex mutex;
  std::vector<Bunch> bunches;
  // Items handed back one at a time (by threads whose own lists are gone) or when the list of
  // bunches could not grow.
  Bunch loose;
  std::atomic<size_t> items{0};

  // mutex held. Never throws: a chain the list of bunches has no room for joins the loose one.
  void Put(Bunch b) {
    if (!b.head) return;
    items.store(items.load(std::memory_order_relaxed) + b.count, std::memory_order_relaxed);
    try {
      bunches.push_back(b);
      return;
    } catch (const std::bad_alloc&) {
    }
    FreeItem* last = b.head;
    while (last->next) last = last->next;
    last->next = loose.head;
    loose.head = b.head;
    loose.count += b.count;
  }

  // mutex held. A whole bunch, or an empty one when there is none.
  Bunch Take() {
    Bunch b;
    if (!bunches.empty()) {
      b = bunches.back();
      bunches.pop_back();
    } else {
      b = loose;
      loose = Bunch();
    }
    items.store(items.load(std::memory_order_relaxed) - b.count, std::memory_order_relaxed);
    return b;
  }
};

// Blocks are carved from chunks of this size, aligned to it and marked for huge pages where the
// system offers them: building a large tree then takes a page fault per chunk, not per page.
constexpr size_t kChunk = 2 * 1024 * 1024;
static_assert(kChunk % kBlock == 0, "a chunk holds whole blocks");

struct Pool {
  SharedClass classes[kClasses];
  std::mutex blocksMutex;
  size_t reserved = 0;
  char* chunkCursor = nullptr;
  char* chunkEnd = nullptr;

  // A new block; blocksMutex held.
  char* NewBlock() {
    if (chunkCursor == chunkEnd) {
      void* p = mmap(nullptr, 2 * kChunk, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (p == MAP_FAILED) return static_cast<char*>(std::malloc(kBlock));
      const auto start = reinterpret_cast<uintptr_t>(p);
      const uintptr_t aligned = (start + kChunk - 1) & ~(uintptr_t)(kChunk - 1);
      if (aligned > start) munmap(p, aligned - start);
      if (start + 2 * kChunk > aligned + kChunk)
        munmap(reinterpret_cast<void*>(aligned + kChunk), start + 2 * kChunk - (aligned + kChunk));
      madvise(reinterpret_cast<void*>(aligned), kChunk, MADV_HUGEPAGE);
      chunkCursor = reinterpret_cast<char*>(aligned);
      chunkEnd = chunkCursor + kChunk;
    }
    char* block = chunkCursor;
    chunkCursor += kBlock;
    reserved += kBlock;
    return block;
  }

  // blocksMutex held.
  size_t ReleaseUnused() {
    if (chunkCursor == chunkEnd) return 0;
    const size_t bytes = (size_t)(chunkEnd - chunkCursor);  // whole blocks: whole pages
    // The chunk stays on small pages from now on, or the kernel could gather it into a huge page
    // again and make the released pages resident with it.
    madvise(chunkEnd - kChunk, kChunk, MADV_NOHUGEPAGE);
    return madvise(chunkCursor, bytes, MADV_DONTNEED) == 0 ? bytes : 0;
  }
};

Pool& ThePool() {
  static Pool* pool = new Pool;  // lives until process exit: nodes may be freed by static destructors
  return *pool;
}

// What one thread holds without locking, per size class: the bunch it takes items from and frees
// them to, one full bunch kept aside, and the unused rest of its block. Nodes built on one thread
// and freed on another simply move between the lists.
struct LocalClass {
  Bunch free;
  Bunch spare;
  char* cursor = nullptr;
  char* end = nullptr;
};

struct LocalCache {
  LocalClass classes[kClasses];
  // Hands everything the thread holds back to the shared lists.
  void Flush() {
    Pool& pool = ThePool();
    for (size_t c = 1; c < kClasses; ++c) {
      LocalClass& lc = classes[c];
      size_t size = c * kGrain;
      while (lc.cursor && lc.cursor + size <= lc.end) {
        auto* it = reinterpret_cast<FreeItem*>(lc.cursor);
        it->next = lc.free.head;
        lc.free.head = it;
        ++lc.free.count;
        lc.cursor += size;
      }
      lc.cursor = lc.end = nullptr;
      std::lock_guard<std::mutex> g(pool.classes[c].mutex);
      pool.classes[c].Put(lc.free);
      pool.classes[c].Put(lc.spare);
      lc.free = lc.spare = Bunch();
    }
  }
};

// The calling thread's cache; null once the thread's objects are being destroyed (then, as for
// nodes freed by static destructors at exit, the shared lists are used under their lock).
thread_local LocalCache* t_pCache = nullptr;
thread_local bool t_bEnded = false;

struct CacheOwner {
  ~CacheOwner() {
    if (t_pCache) {
      t_pCache->Flush();
      delete t_pCache;
      t_pCache = nullptr;
    }
    t_bEnded = true;
  }
};

LocalCache* Local() {
  if (t_pCache || t_bEnded) return t_pCache;
  thread_local CacheOwner owner;
  (void)owner;
  t_pCache = new LocalCache;
  return t_pCache;
}

void* SharedAlloc(size_t c) {
  SharedClass& sc = ThePool().classes[c];
  {
    std::lock_guard<std::mutex> g(sc.mutex);
    // The vector holds no empty bunch.
    Bunch* from = sc.loose.head || sc.bunches.empty() ? &sc.loose : &sc.bunches.back();
    if (FreeItem* it = from->head) {
      from->head = it->next;
      --from->count;
      if (!from->head && from != &sc.loose) sc.bunches.pop_back();
      sc.items.store(sc.items.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
      return it;
    }
  }
  void* p = std::malloc(c * kGrain);
  if (!p) throw std::bad_alloc();
  return p;
}

void SharedFree(void* p, size_t c) {
  SharedClass& sc = ThePool().classes[c];
  std::lock_guard<std::mutex> g(sc.mutex);
  auto* it = static_cast<FreeItem*>(p);
  it->next = sc.loose.head;
  sc.loose.head = it;
  ++sc.loose.count;
  sc.items.store(sc.items.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

// Blocks above the pooled sizes come from the general allocator's malloc, so that they can be
// resized by realloc (a large block moves by remapping, without a copy).
void* LargeAlloc(size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  return p;
}

bool IsLarge(size_t size) {
  size_t rounded = (size + kGrain - 1) / kGrain * kGrain;
  return rounded > kMaxPooled || rounded == 0;
}

}  // namespace

void* PoolAlloc(size_t size) {
  size_t rounded = (size + kGrain - 1) / kGrain * kGrain;
  if (rounded > kMaxPooled || rounded == 0) return LargeAlloc(size);
  size_t c = rounded / kGrain;
  LocalCache* cache = Local();
  if (!cache) return SharedAlloc(c);
  LocalClass& lc = cache->classes[c];
  if (!lc.free.head) {
    if (lc.spare.head) {
      lc.free = lc.spare;
      lc.spare = Bunch();
    } else if (SharedClass& sc = ThePool().classes[c]; sc.items.load(std::memory_order_relaxed)) {
      // Take a bunch others handed back before carving new memory; while a tree is built there
      // are none, and the list is seen empty without the lock.
      std::lock_guard<std::mutex> g(sc.mutex);
      lc.free = sc.Take();
    }
  }
  if (FreeItem* it = lc.free.head) {
    // Freed items lie wherever their nodes were: the next one's memory is asked for now, while
    // the caller fills this one, rather than missed when it is taken.
    lc.free.head = it->next;
    --lc.free.count;
    if (lc.free.head) __builtin_prefetch(lc.free.head, 1);
    return it;
  }
  if (lc.cursor == nullptr || lc.cursor + rounded > lc.end) {
    char* block = nullptr;
    {
      Pool& pool = ThePool();
      std::lock_guard<std::mutex> b(pool.blocksMutex);
      block = pool.NewBlock();
    }
    if (!block) throw std::bad_alloc();
    lc.cursor = block;
    lc.end = block + kBlock;
  }
  void* p = lc.cursor;
  lc.cursor += rounded;
  return p;
}

void PoolFree(void* p, size_t size) {
  if (!p) return;
  size_t rounded = (size + kGrain - 1) / kGrain * kGrain;
  if (rounded > kMaxPooled || rounded == 0) {
    std::free(p);
    return;
  }
  size_t c = rounded / kGrain;
  LocalCache* cache = Local();
  if (!cache) return SharedFree(p, c);
  LocalClass& lc = cache->classes[c];
  FreeItem* it = static_cast<FreeItem*>(p);
  it->next = lc.free.head;
  lc.free.head = it;
  if (++lc.free.count < kBunch) return;
  // A full bunch: it is kept aside, and the one kept aside before goes to other threads, whole.
  if (lc.spare.head) {
    SharedClass& sc = ThePool().classes[c];
    std::lock_guard<std::mutex> g(sc.mutex);
    sc.Put(lc.spare);
  }
  lc.spare = lc.free;
  lc.free = Bunch();
}

void* PoolRealloc(void* p, size_t oldSize, size_t newSize) {
  if (!p) return PoolAlloc(newSize);
  if (IsLarge(oldSize) && IsLarge(newSize)) {
    void* q = std::realloc(p, newSize ? newSize : 1);
    if (!q) throw std::bad_alloc();
    return q;
  }
  void* q = PoolAlloc(newSize);
  std::memcpy(q, p, std::min(oldSize, newSize));
  PoolFree(p, oldSize);
  return q;
}

size_t PoolBytesReserved() {
  Pool& pool = ThePool();
  std::lock_guard<std::mutex> b(pool.blocksMutex);
  return pool.reserved;
}

size_t PoolReleaseUnused() {
  Pool& pool = ThePool();
  std::lock_guard<std::mutex> b(pool.blocksMutex);
  return pool.ReleaseUnused();
}
#endif
}  // namespace zdmodel
