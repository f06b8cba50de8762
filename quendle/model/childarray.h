// The child list of a tree node: one pointer-sized word that is either the only child itself or a
// handle to a block holding the count, the capacity and the child pointers, taken from the node
// pool. An empty list and a list of one child hold no block.
//
// Contract:
// - Offers what a read-only std::vector<zcNode*> offers to callers: size, empty, indexing, front,
//   back, data, forward and reverse iteration (iterators are plain pointers, invalidated by any
//   change of the list). A list without a block reports capacity 0 when empty and 1 with its one
//   child; reserve(1) needs no block.
// - The owning node changes the list (insert, erase, push_back, reserve, clear); nothing here
//   attaches, detaches or frees the children themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

class zcNode;

class zcChildArray {
public:
  using value_type = zcNode*;
  using iterator = zcNode**;
  using const_iterator = zcNode* const*;
  using reverse_iterator = std::reverse_iterator<iterator>;
  using const_reverse_iterator = std::reverse_iterator<const_iterator>;
  using size_type = size_t;

  zcChildArray() = default;
  ~zcChildArray();
  zcChildArray(const zcChildArray&) = delete;
  zcChildArray& operator=(const zcChildArray&) = delete;

  size_t size() const { return IsBlock() ? Blk()->nSize : m_pOne ? 1 : 0; }
  bool empty() const { return size() == 0; }
  size_t capacity() const { return IsBlock() ? Blk()->nCapacity : m_pOne ? 1 : 0; }
  zcNode* const* data() const { return IsBlock() ? Blk()->apItems : m_pOne ? &m_pOne : nullptr; }
  zcNode** data() { return IsBlock() ? Blk()->apItems : m_pOne ? &m_pOne : nullptr; }
  zcNode* operator[](size_t i) const { return data()[i]; }
  zcNode*& operator[](size_t i) { return data()[i]; }
  zcNode* front() const { return data()[0]; }
  zcNode* back() const { return data()[size() - 1]; }
  // Bytes held outside the handle (the block, when there is one); for statistics.
  size_t HeapBytes() const { return IsBlock() ? BlockBytes(Blk()->nCapacity) : 0; }
  const_iterator begin() const { return data(); }
  const_iterator end() const { return data() + size(); }
  iterator begin() { return data(); }
  iterator end() { return data() + size(); }
  const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
  const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }
  reverse_iterator rbegin() { return reverse_iterator(end()); }
  reverse_iterator rend() { return reverse_iterator(begin()); }

  // ---- changes (the owning node's business)
  // Room for n children without a new block; never shrinks.
  void reserve(size_t n);
  void push_back(zcNode* child) { insert(end(), child); }
  // Inserts before pos; returns the iterator to the new child.
  iterator insert(const_iterator pos, zcNode* child);
  // Removes the child at pos; returns the iterator to the one that followed it.
  iterator erase(const_iterator pos);
  // Empties the list and frees its block.
  void clear();

private:
  struct Block {
    uint32_t nSize;
    uint32_t nCapacity;
    zcNode* apItems[1];
  };
  static size_t BlockBytes(size_t capacity);
  void Reallocate(size_t newCapacity);
  // A block handle has its lowest bit set; a child pointer never has (nodes are word-aligned).
  bool IsBlock() const { return (reinterpret_cast<uintptr_t>(m_pOne) & 1) != 0; }
  Block* Blk() const { return reinterpret_cast<Block*>(reinterpret_cast<uintptr_t>(m_pOne) & ~uintptr_t(1)); }
  void SetBlock(Block* b) { m_pOne = reinterpret_cast<zcNode*>(reinterpret_cast<uintptr_t>(b) | 1); }

  // The only child, or a tagged block handle (IsBlock), or null.
  zcNode* m_pOne = nullptr;
};
