#include "quendle/model/childarray.h"

#include <cstring>
#include <limits>
#include <new>

#include "quendle/model/nodepool.h"

size_t zcChildArray::BlockBytes(size_t capacity) { return offsetof(Block, apItems) + capacity * sizeof(zcNode*); }

zcChildArray::~zcChildArray() { clear(); }

void zcChildArray::clear() {
  if (!m_pBlock) return;
  zdmodel::PoolFree(m_pBlock, BlockBytes(m_pBlock->nCapacity));
  m_pBlock = nullptr;
}

void zcChildArray::Reallocate(size_t newCapacity) {
  if (newCapacity > std::numeric_limits<uint32_t>::max()) throw std::bad_alloc();
  auto* b = static_cast<Block*>(zdmodel::PoolAlloc(BlockBytes(newCapacity)));
  b->nCapacity = (uint32_t)newCapacity;
  b->nSize = (uint32_t)size();
  if (m_pBlock) {
    if (b->nSize) std::memcpy(b->apItems, m_pBlock->apItems, b->nSize * sizeof(zcNode*));
    zdmodel::PoolFree(m_pBlock, BlockBytes(m_pBlock->nCapacity));
  }
  m_pBlock = b;
}

void zcChildArray::reserve(size_t n) {
  if (n > capacity()) Reallocate(n);
}

zcChildArray::iterator zcChildArray::insert(const_iterator pos, zcNode* child) {
  size_t at = m_pBlock ? (size_t)(pos - m_pBlock->apItems) : 0;
  size_t n = size();
  if (n == capacity()) Reallocate(n < 4 ? n + 1 : n + n / 2);  // most nodes have a few children
  zcNode** items = m_pBlock->apItems;
  if (at < n) std::memmove(items + at + 1, items + at, (n - at) * sizeof(zcNode*));
  items[at] = child;
  ++m_pBlock->nSize;
  return items + at;
}

zcChildArray::iterator zcChildArray::erase(const_iterator pos) {
  zcNode** items = m_pBlock->apItems;
  size_t at = (size_t)(pos - items);
  size_t n = m_pBlock->nSize;
  if (at + 1 < n) std::memmove(items + at, items + at + 1, (n - at - 1) * sizeof(zcNode*));
  --m_pBlock->nSize;
  return items + at;
}
