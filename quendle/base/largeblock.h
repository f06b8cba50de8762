#pragma once
// Memory for a large table read at scattered places (a hash table of many thousands of slots).

#include <cstddef>

/// A zero-filled block of memory owned by the object. From 1 MiB on it is mapped on its own,
/// aligned to 2 MiB and marked for huge pages where the system offers them, so that reading it at
/// random costs few page-table walks; smaller blocks come from the heap. Throws std::bad_alloc
/// when no memory is to be had. Movable, not copyable.
class zcLargeBlock
{
public:
    zcLargeBlock() = default;
    explicit zcLargeBlock(size_t bytes);
    ~zcLargeBlock();
    zcLargeBlock(zcLargeBlock&& other) noexcept;
    zcLargeBlock& operator=(zcLargeBlock&& other) noexcept;
    zcLargeBlock(const zcLargeBlock&) = delete;
    zcLargeBlock& operator=(const zcLargeBlock&) = delete;

    void* Data() const { return m_pData; }
    /// The bytes asked for (the block may be larger).
    size_t Bytes() const { return m_nBytes; }

private:
    void Free();

    void* m_pData = nullptr;
    size_t m_nBytes = 0;
    size_t m_nMapped = 0;  // the mapping's length; 0: from the heap
};
