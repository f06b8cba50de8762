#pragma once
// Programmed (scripted) stress-test actions: actions queued to run at a given run time, kept
// sorted by due time; entries due at the same time keep the order in which they were added.
// GUI thread only.
#include <cstdint>
#include <string>
#include <vector>

struct zsProgrammedAction
{
    int nID = 0;
    uint32_t nDueMs = 0;  ///< run time (ms) from which the entry may run; 0: the next action tick
    std::wstring sArgument;
};

class zcProgrammedActions
{
public:
    void Add(uint32_t dueMs, int id, const std::wstring& argument);
    /// Removes and returns the first entry when it is due at `runMs`; false when none is.
    bool TakeDue(uint64_t runMs, zsProgrammedAction& out);
    bool Empty() const { return m_aList.empty(); }
    void Clear() { m_aList.clear(); }
    const std::vector<zsProgrammedAction>& List() const { return m_aList; }

private:
    std::vector<zsProgrammedAction> m_aList;
};

/// The scripted sequence (QUEUE_SCRIPTED): whatever was queued is dropped and eight actions
/// queued to run one per tick from the next on, before any random choice: new entry, delete
/// entry, new, delete, new, delete, delete, new.
void zQueueScriptedActions(zcProgrammedActions& list);
