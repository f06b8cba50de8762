#pragma once
// The tester base: anything the stress tester drives tick by tick. The editor's own tester and
// the testers that dialogs push while they are open derive from it; a dialog's tester runs
// instead of the random actions until its Tick returns -1 or the dialog pops it. GUI thread only.
#include <deque>
#include <memory>

class zcStressTest
{
public:
    virtual ~zcStressTest() = default;
    /// One step; -1 when the tester has finished and may be removed.
    virtual int Tick() = 0;
};

/// The stack of sub-testers pushed by modal dialogs (at most one is expected at a time).
class zcStressTestStack
{
public:
    void Push(std::unique_ptr<zcStressTest> tester) { m_aStack.push_back(std::move(tester)); }
    /// Removes (and deletes) the tester wherever it stands; nothing when it is not held.
    void Pop(zcStressTest* tester);
    zcStressTest* Top() const { return m_aStack.empty() ? nullptr : m_aStack.back().get(); }
    /// Ticks the top tester and removes it when it has finished; false when the stack is empty.
    bool TickTop();
    void Clear() { m_aStack.clear(); }
    size_t Size() const { return m_aStack.size(); }

private:
    std::deque<std::unique_ptr<zcStressTest>> m_aStack;
};
