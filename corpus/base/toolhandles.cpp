/*
 * Counts out panel handles and searches for them, with 0 kept to mean "no handle".
 */
#include "corpus/base/toolhandles.h"

#include <cstddef>

int32_t zcToolHandleCounter::Next()
{
    const uint32_t handle = m_nNext++;
    // After 4294967295 the unsigned count wraps to 0 and goes on at 1.
    if (m_nNext == 0)
        m_nNext = 1;
    return static_cast<int32_t>(handle);
}

zcToolHandleCounter& zToolHandles()
{
    static zcToolHandleCounter s_Counter;
    return s_Counter;
}

int zFindToolIndex(const std::vector<int32_t>& handles, int32_t handle)
{
    if (handle == 0)
        return -1;
    for (size_t i = 0; i < handles.size(); ++i)
        if (handles[i] == handle)
            return static_cast<int>(i);
    return -1;
}
