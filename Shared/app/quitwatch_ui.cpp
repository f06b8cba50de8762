#include "Shared/app/quitwatch_ui.h"

#include "Shared/app/quitsignal.h"

#include <wx/app.h>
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
    Stop();
    if (wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr)
        top->Close(true);
    else if (wxTheApp)
        wxTheApp->ExitMainLoop();
}
