#pragma once
// Weighted, named actions for the testers that modal dialogs push while stress tests run: a
// dialog's tester registers what it may do to its controls, and each tick picks one by weight.
// The random source is the standard rand, which the stress-test driver seeds with the run's seed,
// so a run replays. GUI thread only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Shared/stresstest/stresstest.h"

/// `minLength` to `maxLength` characters drawn from `characters` with rand, so a seeded run
/// replays (the core's zGenRandomJumble has its own generator); "" without characters.
std::wstring zStressRandomJumble(const std::wstring& characters, int minLength, int maxLength);

/// One thing a tester can do; Do returns the tick's result (0 normally).
class zcAction
{
public:
    virtual ~zcAction() = default;
    virtual int Do() = 0;
};

/// An action that calls a function without arguments; its result is the tick's.
class zcActionFuncC0 : public zcAction
{
public:
    explicit zcActionFuncC0(std::function<int()> fn) : m_fnDo(std::move(fn)) {}
    int Do() override { return m_fnDo ? m_fnDo() : 0; }

private:
    std::function<int()> m_fnDo;
};

/// Actions with their ID, weight (0 or less: never picked), name and class name. Owns them.
class zcActionList
{
public:
    /// Takes ownership of `action`; a null action is ignored.
    void AddAction(int id, int weight, const std::wstring& name, const std::wstring& className, zcAction* action);
    unsigned GetNumActions() const { return static_cast<unsigned>(m_aRows.size()); }
    int TotalWeight() const;
    /// The row that `r` (0 .. TotalWeight()-1) falls into, walking the rows in order; -1 when no
    /// row has a weight or r is out of range.
    int RowForDraw(int r) const;
    zcAction* GetAction(unsigned row) const { return row < m_aRows.size() ? m_aRows[row].pAction.get() : nullptr; }
    int GetID(unsigned row) const { return row < m_aRows.size() ? m_aRows[row].nID : -1; }
    std::wstring GetName(unsigned row) const { return row < m_aRows.size() ? m_aRows[row].sName : std::wstring(); }
    std::wstring GetClassName(unsigned row) const
    {
        return row < m_aRows.size() ? m_aRows[row].sClassName : std::wstring();
    }

private:
    struct Row
    {
        int nID = 0;
        int nWeight = 0;
        std::wstring sName;
        std::wstring sClassName;
        std::unique_ptr<zcAction> pAction;
    };
    std::vector<Row> m_aRows;
};

/// A tester made of an action list: DoRandomAction runs one action chosen by weight.
class zcStressTestGenericActionList : public zcStressTest
{
public:
    /// Runs one action picked by weight with rand; its result, or 0 when there is none to pick.
    int DoRandomAction();
    zcActionList& Actions() { return m_Actions; }
    /// The ID of the action the last DoRandomAction ran, -1 before any.
    int GetLastActionID() const { return m_nLastID; }

protected:
    zcActionList m_Actions;
    int m_nLastID = -1;
};
