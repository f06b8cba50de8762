/*
 * Ticks the newest sub-tester and removes finished ones by address.
 */
#include "Shared/stresstest/stresstest.h"

#include <algorithm>

#include "quendle/base/assert.h"

void zcStressTestStack::Pop(zcStressTest* tester)
{
    auto it = std::find_if(m_aStack.begin(), m_aStack.end(),
                           [tester](const std::unique_ptr<zcStressTest>& p) { return p.get() == tester; });
    if (it != m_aStack.end())
        m_aStack.erase(it);
}

bool zcStressTestStack::TickTop()
{
    zcStressTest* top = Top();
    if (!top)
        return false;
    // The tester may already have been popped during its own Tick; Pop only compares the pointer,
    // so it then finds nothing to remove.
    if (top->Tick() == -1) {
        ZSOFTASSERT(m_aStack.size() <= 1, "g_StackModalSubStressTests.size()<=1");
        Pop(top);
    }
    return true;
}
