#include "quendle/model/childarray.h"

#include <cstring>
#include <limits>
#include <new>

#include "quendle/model/nodepool.h"

size_t zcChildArray::BlockBytes(size_t capacity) { return offsetof(Block, apItems) + capacity * sizeof(zcNode*); }

zcChildArray::~zcChildArray() { clear(); }

void zcChildArray::clear() {
  if (IsBlock()) zdmodel::PoolFree(Blk(), BlockBytes(Blk()->nCapacity));
  m_pOne = nullptr;
}

void zcChildArray::Reallocate(size_t newCapacity) {
  if (newCapacity > std::numeric_limits<uint32_t>::max()) throw std::bad_alloc();
  Block* b;
  if (IsBlock()) {
    // The items move with their block: a long list (a section's entries) is not copied at each
    // growth.
    b = static_cast<Block*>(zdmodel::PoolRealloc(Blk(), BlockBytes(Blk()->nCapacity), BlockBytes(newCapacity)));
  } else {
    b = static_cast<Block*>(zdmodel::PoolAlloc(BlockBytes(newCapacity)));
    b->nSize = (uint32_t)size();
    if (b->nSize) std::memcpy(b->apItems, data(), b->nSize * sizeof(zcNode*));
  }
  b->nCapacity = (uint32_t)newCapacity;
  SetBlock(b);
}

void zcChildArray::reserve(size_t n) {
  if (n > capacity() && n > 1) Reallocate(n);
}

zcChildArray::iterator zcChildArray::insert(const_iterator pos, zcNode* child) {
  size_t n = size();
  size_t at = n ? (size_t)(pos - data()) : 0;
  if (n == 0 && !IsBlock()) {
    // The first child is held in the handle itself.
    m_pOne = child;
    return &m_pOne;
  }
  if (n == capacity()) Reallocate(n < 4 ? n + 1 : n + n / 2);  // most nodes have a few children
  zcNode** items = Blk()->apItems;
  if (at < n) std::memmove(items + at + 1, items + at, (n - at) * sizeof(zcNode*));
  items[at] = child;
  ++Blk()->nSize;
  return items + at;
}

zcChildArray::iterator zcChildArray::erase(const_iterator pos) {
  if (!IsBlock()) {
    m_pOne = nullptr;
    return nullptr;  // the end of the now empty list
  }
  zcNode** items = Blk()->apItems;
  size_t at = (size_t)(pos - items);
  size_t n = Blk()->nSize;
  if (at + 1 < n) std::memmove(items + at, items + at + 1, (n - at - 1) * sizeof(zcNode*));
  --Blk()->nSize;
  return items + at;
}
