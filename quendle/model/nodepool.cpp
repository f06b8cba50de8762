#include "quendle/model/nodepool.h"

#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

namespace zdmodel {
namespace {
constexpr size_t kGrain = 8;
constexpr size_t kMaxPooled = 256;
constexpr size_t kBlock = 64 * 1024;

struct FreeItem {
  FreeItem* next;
};

struct SizeClass {
  std::mutex mutex;
  FreeItem* free = nullptr;
  char* cursor = nullptr;
  char* end = nullptr;
};

struct Pool {
  SizeClass classes[kMaxPooled / kGrain + 1];
  std::mutex blocksMutex;
  size_t reserved = 0;
};

Pool& ThePool() {
  static Pool* pool = new Pool;  // lives until process exit: nodes may be freed by static destructors
  return *pool;
}
}  // namespace

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Under the sanitizers every node is its own allocation, so use after free is still caught.
void* PoolAlloc(size_t size) { return ::operator new(size); }
void PoolFree(void* p, size_t) { ::operator delete(p); }
size_t PoolBytesReserved() { return 0; }
#else
void* PoolAlloc(size_t size) {
  size_t rounded = (size + kGrain - 1) / kGrain * kGrain;
  if (rounded > kMaxPooled || rounded == 0) return ::operator new(size);
  Pool& pool = ThePool();
  SizeClass& sc = pool.classes[rounded / kGrain];
  std::lock_guard<std::mutex> g(sc.mutex);
  if (sc.free) {
    FreeItem* it = sc.free;
    sc.free = it->next;
    return it;
  }
  if (sc.cursor == nullptr || sc.cursor + rounded > sc.end) {
    char* block = static_cast<char*>(std::malloc(kBlock));
    if (!block) throw std::bad_alloc();
    sc.cursor = block;
    sc.end = block + kBlock;
    std::lock_guard<std::mutex> b(pool.blocksMutex);
    pool.reserved += kBlock;
  }
  void* p = sc.cursor;
  sc.cursor += rounded;
  return p;
}

void PoolFree(void* p, size_t size) {
  if (!p) return;
  size_t rounded = (size + kGrain - 1) / kGrain * kGrain;
  if (rounded > kMaxPooled || rounded == 0) {
    ::operator delete(p);
    return;
  }
  SizeClass& sc = ThePool().classes[rounded / kGrain];
  std::lock_guard<std::mutex> g(sc.mutex);
  FreeItem* it = static_cast<FreeItem*>(p);
  it->next = sc.free;
  sc.free = it;
}

size_t PoolBytesReserved() {
  Pool& pool = ThePool();
  std::lock_guard<std::mutex> b(pool.blocksMutex);
  return pool.reserved;
}
#endif
}  // namespace zdmodel
