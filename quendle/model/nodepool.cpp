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
// A thread keeps at most this many freed items per size class before it hands half back.
constexpr size_t kLocalMax = 512;
// Items a thread takes from the shared free list at once.
constexpr size_t kRefill = 64;

struct FreeItem {
  FreeItem* next;
};

// Memory shared by all threads: freed items handed back, and the count of block bytes. The list
// changes under the mutex only; its head is atomic so that a thread can see it empty without
// taking the lock.
struct SharedClass {
  std::mutex mutex;
  std::atomic<FreeItem*> free{nullptr};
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

// What one thread holds without locking: its own free items and the unused rest of its block per
// size class. Nodes built on one thread and freed on another simply move between the lists.
struct LocalClass {
  FreeItem* free = nullptr;
  size_t count = 0;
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
        it->next = lc.free;
        lc.free = it;
        lc.cursor += size;
      }
      if (!lc.free) continue;
      FreeItem* last = lc.free;
      while (last->next) last = last->next;
      std::lock_guard<std::mutex> g(pool.classes[c].mutex);
      last->next = pool.classes[c].free.load(std::memory_order_relaxed);
      pool.classes[c].free.store(lc.free, std::memory_order_relaxed);
      lc.free = nullptr;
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
    if (FreeItem* it = sc.free.load(std::memory_order_relaxed)) {
      sc.free.store(it->next, std::memory_order_relaxed);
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
  it->next = sc.free.load(std::memory_order_relaxed);
  sc.free.store(it, std::memory_order_relaxed);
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
  // Take a handful of items others handed back before carving new memory; while a tree is built
  // there are none, and the list is seen empty without the lock.
  if (SharedClass& sc = ThePool().classes[c]; !lc.free && sc.free.load(std::memory_order_relaxed)) {
    std::lock_guard<std::mutex> g(sc.mutex);
    FreeItem* head = sc.free.load(std::memory_order_relaxed);
    for (size_t i = 0; i < kRefill && head; ++i) {
      FreeItem* it = head;
      head = it->next;
      it->next = lc.free;
      lc.free = it;
      ++lc.count;
    }
    sc.free.store(head, std::memory_order_relaxed);
  }
  if (lc.free) {
    FreeItem* it = lc.free;
    lc.free = it->next;
    --lc.count;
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
    // The rest of the old block is kept as free items.
    while (lc.cursor && lc.cursor + rounded <= lc.end) {
      auto* it = reinterpret_cast<FreeItem*>(lc.cursor);
      it->next = lc.free;
      lc.free = it;
      ++lc.count;
      lc.cursor += rounded;
    }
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
  it->next = lc.free;
  lc.free = it;
  if (++lc.count <= kLocalMax) return;
  // Too many held here: hand half back for other threads.
  FreeItem* first = lc.free;
  FreeItem* last = first;
  for (size_t i = 1; i < kLocalMax / 2; ++i) last = last->next;
  lc.free = last->next;
  lc.count -= kLocalMax / 2;
  SharedClass& sc = ThePool().classes[c];
  std::lock_guard<std::mutex> g(sc.mutex);
  last->next = sc.free.load(std::memory_order_relaxed);
  sc.free.store(first, std::memory_order_relaxed);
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
