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

void CQuitWatch::Notify()
{
    if (!zQuitSignalReceived())
        return;
    // Timers also fire inside yields (a web view being created runs one, also while the program
    // is still starting), where closing would destroy windows that are still being built: wait
    // for the main loop.
    const wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    if (!wxTheApp || !wxTheApp->IsMainLoopRunning() || (loop && loop->IsYielding()))
        return;
    Stop();
    if (wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr)
        top->Close(true);
    else if (wxTheApp)
        wxTheApp->ExitMainLoop();
}
