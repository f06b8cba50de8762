/*
 * Gets zeroed memory from calloc for small sizes and from an aligned anonymous mapping for large
 * ones. m_nMapped records which of the two was used, and Free relies on it to pick munmap or free.
 */
#include "quendle/base/largeblock.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

namespace {
constexpr size_t kHugePage = size_t(2) << 20;
constexpr size_t kMapFrom = size_t(1) << 20;
} // namespace

zcLargeBlock::zcLargeBlock(size_t bytes) : m_nBytes(bytes)
{
    if (bytes < kMapFrom) {
        // Asking for at least one byte means that a null result can only be a failure.
        m_pData = std::calloc(bytes ? bytes : 1, 1);
        if (!m_pData)
            throw std::bad_alloc();
        return;
    }
    // Rounds up to whole 2 MiB units: 3 MiB becomes 4 MiB.
    const size_t length = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    // Mapped with a huge page to spare, then trimmed to an aligned start.
    void* p = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<uintptr_t>(p);
    // If the mapping starts at 5 MiB, aligned is 6 MiB: 1 MiB is cut off in front and the
    // remaining 1 MiB of the spare behind.
    const uintptr_t aligned = (start + kHugePage - 1) & ~(uintptr_t)(kHugePage - 1);
    if (aligned > start)
        munmap(p, aligned - start);
    if (start + kHugePage > aligned)
        munmap(reinterpret_cast<void*>(aligned + length), start + kHugePage - aligned);
    // Only a hint, so its result is ignored; the block works with ordinary pages too.
    madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
    m_pData = reinterpret_cast<void*>(aligned);
    m_nMapped = length;
}

zcLargeBlock::~zcLargeBlock() { Free(); }

// The source is left empty, so its destructor releases nothing.
zcLargeBlock::zcLargeBlock(zcLargeBlock&& other) noexcept
    : m_pData(std::exchange(other.m_pData, nullptr)), m_nBytes(std::exchange(other.m_nBytes, 0)),
      m_nMapped(std::exchange(other.m_nMapped, 0))
{
}

zcLargeBlock& zcLargeBlock::operator=(zcLargeBlock&& other) noexcept
{
    if (this != &other) {
        Free();
        m_pData = std::exchange(other.m_pData, nullptr);
        m_nBytes = std::exchange(other.m_nBytes, 0);
        m_nMapped = std::exchange(other.m_nMapped, 0);
    }
    return *this;
}

void zcLargeBlock::Free()
{
    if (m_nMapped)
        munmap(m_pData, m_nMapped);
    else
        std::free(m_pData);
    m_pData = nullptr;
    m_nBytes = m_nMapped = 0;
}
