#pragma once
// Tool handles: the per-process unique numbers of the corpus program's tool panels, and finding
// a panel's place by its handle.
#include <cstdint>
#include <vector>

/// Hands out handles 1, 2, 3 ... (a 32-bit count that skips 0 when it wraps).
class zcToolHandleCounter
{
public:
    explicit zcToolHandleCounter(uint32_t first = 1) : m_nNext(first == 0 ? 1 : first) {}
    int32_t Next();

private:
    uint32_t m_nNext;
};

/// The process's counter (GUI thread only).
zcToolHandleCounter& zToolHandles();

/// The index of the first of `handles` equal to `handle`; -1 for 0 (a panel that was never
/// initialised has 0) and for a handle not among them.
int zFindToolIndex(const std::vector<int32_t>& handles, int32_t handle);
