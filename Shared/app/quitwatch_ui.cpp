#include "Shared/app/quitwatch_ui.h"

#include "Shared/app/quitsignal.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/window.h>

CQuitWatch::CQuitWatch()
{
    zInstallQuitSignalHandlers();
    Start(100);
}

namespace {
// Timers and queued calls also run inside yields (a web view being created runs one, also while
// the program is still starting), where closing would destroy windows that are still being
// built: the close waits for the main loop.
bool MainLoopIsFree()
{
    const wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    return wxTheApp && wxTheApp->IsMainLoopRunning() && !(loop && loop->IsYielding());
}
} // namespace

void CQuitWatch::Notify()
{
    if (!zQuitSignalReceived() || !MainLoopIsFree())
        return;
    Stop();
    // The close is queued behind what the display has already sent: a window moved and resized
    // just before the signal takes its new size only in the layout that follows, and the close
    // saves the placement.
    CallAfter(&CQuitWatch::CloseTopWindow);
}

void CQuitWatch::CloseTopWindow()
{
    if (!MainLoopIsFree()) {
        Start(100);
        return;
    }
    if (wxWindow* top = wxTheApp->GetTopWindow())
        top->Close(true);
    else
        wxTheApp->ExitMainLoop();
}
