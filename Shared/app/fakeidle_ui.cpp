/*
 * Keeps a window responsive during a wait by alternating pending events, short sleeps, yields and
 * idle events, and asks for the window afresh because the handlers may close it.
 */
#include "Shared/app/fakeidle_ui.h"

#include <wx/app.h>
#include <wx/utils.h>
#include <wx/window.h>

#include "Shared/app/fakeidle.h"

void zFakeIdleProcessMessageLoopFor(const std::function<wxWindow*()>& frame, unsigned milliseconds)
{
    const unsigned rounds = zFakeIdleRounds(milliseconds);
    for (unsigned i = 0; i < rounds && frame(); ++i) {
        if (wxTheApp)
            wxTheApp->ProcessPendingEvents();
        // Only the sleeps are counted, so time spent in handlers comes on top: 25 ms means 3
        // rounds and at least 30 ms.
        wxMilliSleep(10);
        if (wxWindow* w = frame())
            wxSafeYield(w, false);
        wxWindow* w = frame();
        if (!w)
            break;
        wxIdleEvent idle;
        w->SendIdleEvents(idle);
    }
}
