/*
 * Keeps the queue sorted while inserting, so taking an action only looks at the front entry, and
 * each call hands out at most one.
 */
#include "Shared/stresstest/programmed.h"

#include <algorithm>

#include "Shared/stresstest/actions.h"

void zcProgrammedActions::Add(uint32_t dueMs, int id, const std::wstring& argument)
{
    // After every entry due at the same time or earlier: equal times keep their order.
    auto at = std::upper_bound(m_aList.begin(), m_aList.end(), dueMs,
                               [](uint32_t due, const zsProgrammedAction& a) { return due < a.nDueMs; });
    m_aList.insert(at, {id, dueMs, argument});
}

bool zcProgrammedActions::TakeDue(uint64_t runMs, zsProgrammedAction& out)
{
    // The front entry has the earliest due time: if it must wait, so must the rest. Due at 500, it
    // stays at 499 and leaves at 500.
    if (m_aList.empty() || m_aList.front().nDueMs > runMs)
        return false;
    out = m_aList.front();
    m_aList.erase(m_aList.begin());
    return true;
}

void zQueueScriptedActions(zcProgrammedActions& list)
{
    list.Clear();
    for (int id : {SA_NEWENTRY, SA_DELETEENTRY, SA_NEWENTRY, SA_DELETEENTRY, SA_NEWENTRY, SA_DELETEENTRY,
                   SA_DELETEENTRY, SA_NEWENTRY})
        list.Add(0, id, L"");
}
