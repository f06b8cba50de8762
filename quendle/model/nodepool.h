// A small-object pool for tree nodes: per-size free lists carved from 16 KiB blocks (taken from
// 2 MiB chunks that may be backed by huge pages), so that a node costs its own size without the
// general allocator's per-block overhead. Memory freed by
// nodes is kept for later nodes of the same size class. Thread-safe: each thread allocates from
// and frees to lists of its own without a lock and trades with shared lists in bunches, so that
// threads decoding entries side by side do not wait for each other.
#pragma once

#include <cstddef>

namespace zdmodel {
void* PoolAlloc(size_t size);
void PoolFree(void* p, size_t size);
// A block of `oldSize` bytes moved to one of `newSize`, its bytes kept up to the smaller size (the
// old block is gone). A large block grows in place or by remapping where the system can, without
// a copy. Throws std::bad_alloc and keeps the old block when there is no room.
void* PoolRealloc(void* p, size_t oldSize, size_t newSize);
// Bytes held in pool blocks (for statistics).
size_t PoolBytesReserved();
// Gives back to the system the pages of the newest chunk that no block was taken from yet (a
// chunk on a huge page is resident as a whole, used or not); blocks taken from them later take
// their pages again. For the end of a load. Returns the bytes given back.
size_t PoolReleaseUnused();
}  // namespace zdmodel
