/*
 * Hands out node IDs from a block held in memory and goes to the database counter only when the
 * block is used up. A failed reservation returns 0 and leaves the block fields as they were, so
 * the next call tries again.
 */
#include "editor/database/idassigner.h"

#include "Shared/database/dbtable.h"
#include "Shared/stresstest/stresstests.h"
#include "quendle/base/log.h"
#include "quendle/base/stopwatch.h"

zcODBCwassigner::zcODBCwassigner(zcDbTable** nextIDTable) : m_ppNextIDTable(nextIDTable) {}

moID zcODBCwassigner::AssignID()
{
    // kNoBlock is the largest 32-bit value, so without the first test every ID would seem to lie
    // inside a block before one was reserved.
    if (m_nBlockEnd != kNoBlock && m_nNextID <= m_nBlockEnd)
        return m_nNextID++;
    moLog("<%s>", "ASSIGNID");
    zcDbTable* table = m_ppNextIDTable ? *m_ppNextIDTable : nullptr;
    const int n = zStressTestsRunning() ? 20 : 200;
    // The result is taken as the block's first ID. With n = 200 and a result of 1000, the block is
    // 1000 to 1200: 1000 is returned below and 1001 comes next.
    const int32_t first = table ? table->Increment(L"nextnodeid", {}, n + 1) : 0;
    if (first <= 0) {
        moLogVisibleWarning("Error! Invalid node Id assigned - please stop all work and contact an administrator "
                            "immediately to prevent loss of work.");
        return 0;
    }
    // Added in 64 bits, since a counter near the ceiling plus n would not fit an int32_t.
    const uint64_t last = static_cast<uint64_t>(first) + static_cast<uint64_t>(n);
    if (last > kIDCeiling) {
        moLogVisibleWarning("Error! The database has no node IDs left - please stop all work and contact an "
                            "administrator immediately to prevent loss of work.");
        return 0;
    }
    // The check above keeps this unsigned difference from wrapping. The warning starts once `last`
    // exceeds 2147383647, and the block is still handed out.
    if (kIDCeiling - last < kIDWarningMargin)
        moLogVisibleWarning("Warning! The database ids are about to overflow, please stop all work immediately and "
                            "request assistance from an administrator.");
    m_nBlockEnd = static_cast<moID>(last);
    m_nNextID = static_cast<moID>(first) + 1;
    moLog("<~%s>", "ASSIGNID");
    return static_cast<moID>(first);
}

moID zcODBCwassigner::RetrieveNextID()
{
    zcDbTable* table = m_ppNextIDTable ? *m_ppNextIDTable : nullptr;
    if (!table)
        return m_nNextID;
    moLog("RetrieveNextID");
    if (!table->StartRead())
        return m_nNextID;
    // A missing row, a null or a negative value keeps the old next ID; a counter of 1200 gives
    // 1201. EndRead follows in either case, as the read was started.
    if (table->SelectNext() && !table->IsNull(0) && table->GetInt(0) >= 0)
        m_nNextID = static_cast<moID>(table->GetInt(0)) + 1;
    table->EndRead();
    return m_nNextID;
}
