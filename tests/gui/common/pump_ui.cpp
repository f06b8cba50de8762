#include "tests/gui/common/pump_ui.h"

#include <wx/app.h>
#include <wx/utils.h>

namespace zdgui
{
namespace
{
bool g_bRunQueuedCalls = false;

/// One step of a round: the pending events, then a pause of `ms`.
void Step(int ms)
{
    // Only if needed: a wait reached from inside a yield (a timer, a page's answer) must not
    // yield again.
    wxTheApp->Yield(true);
    if (g_bRunQueuedCalls)
        wxTheApp->ProcessPendingEvents();
    wxMilliSleep(ms);  // sound sleep: the pause of one round of a bounded wait
}
}

void SetSettleRunsQueuedCalls(bool on)
{
    g_bRunQueuedCalls = on;
}

void Settle(int rounds)
{
    for (int i = 0; i < rounds; ++i)
        Step(10);
}

bool SettleUntil(const std::function<bool()>& done, int rounds)
{
    // A round is five steps of 2 ms with a look at the condition after each: the wait ends soon
    // after the condition holds, and its bound is never shorter than rounds of one 10 ms step.
    constexpr int kStepsPerRound = 5;
    bool ok = done();
    for (int i = 0; i < rounds && !ok; ++i)
        for (int k = 0; k < kStepsPerRound && !ok; ++k) {
            Step(2);
            ok = done();
        }
    return ok;
}

bool WaitFor(const std::function<bool()>& done, int rounds)
{
    return SettleUntil(done, rounds);
}
} // namespace zdgui
