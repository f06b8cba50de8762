#include "tests/gui/common/pump_ui.h"

#include <wx/app.h>
#include <wx/utils.h>

namespace zdgui
{
namespace
{
bool g_bRunQueuedCalls = false;
}

void SetSettleRunsQueuedCalls(bool on)
{
    g_bRunQueuedCalls = on;
}

void Settle(int rounds)
{
    for (int i = 0; i < rounds; ++i) {
        // Only if needed: a wait reached from inside a yield (a timer, a page's answer) must not
        // yield again.
        wxTheApp->Yield(true);
        if (g_bRunQueuedCalls)
            wxTheApp->ProcessPendingEvents();
        wxMilliSleep(10);
    }
}

bool SettleUntil(const std::function<bool()>& done, int rounds)
{
    for (int i = 0; i < rounds && !done(); ++i)
        Settle(1);
    return done();
}

bool WaitFor(const std::function<bool()>& done, int rounds)
{
    return SettleUntil(done, rounds);
}
} // namespace zdgui
