// The child list of a tree node: a pointer-sized handle to one block that holds the count, the
// capacity and the child pointers, taken from the node pool. An empty list holds no block.
//
// Contract:
// - Offers what a read-only std::vector<zcNode*> offers to callers: size, empty, indexing, front,
//   back, data, forward and reverse iteration (iterators are plain pointers, invalidated by any
//   change of the list).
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

  size_t size() const { return m_pBlock ? m_pBlock->nSize : 0; }
  bool empty() const { return size() == 0; }
  size_t capacity() const { return m_pBlock ? m_pBlock->nCapacity : 0; }
  zcNode* const* data() const { return m_pBlock ? m_pBlock->apItems : nullptr; }
  zcNode** data() { return m_pBlock ? m_pBlock->apItems : nullptr; }
  zcNode* operator[](size_t i) const { return m_pBlock->apItems[i]; }
  zcNode*& operator[](size_t i) { return m_pBlock->apItems[i]; }
  zcNode* front() const { return m_pBlock->apItems[0]; }
  zcNode* back() const { return m_pBlock->apItems[m_pBlock->nSize - 1]; }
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

  Block* m_pBlock = nullptr;
};
