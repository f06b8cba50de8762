#pragma once
// The start-up of a scenario program: the editor (or the reader) started for real, with the
// program's script package registered and the document or options from the command line, and a
// scenario run on the GUI thread once the event loop runs.
#include <wx/app.h>

#include "editor/shell/zedraapp_ui.h"

class CFrameWindow;

namespace zdgui
{
/// The editor's application with a scenario after its start-up. RunScenario runs once, after
/// the start-up, from the event loop (so dialogs, timers and the web engine work); the main
/// window is closed when it returns unless the scenario closed it with CloseFrame. The exit
/// status is 0 when no check failed, and the number of failures is printed as "<n> failure(s)".
class CScenarioApp : public ZedraApp
{
public:
    bool OnInit() override;
    int OnRun() override;

protected:
    /// The scenario; `frame` is the main window, null when the start-up made none.
    virtual void RunScenario(CFrameWindow* frame) = 0;
    /// Closes the main window (once), for a scenario that answers what the close asks.
    void CloseFrame();

private:
    bool m_bClosed = false;
};
} // namespace zdgui

/// Makes `AppClass` (a zdgui::CScenarioApp) the program's application and gives the program its
/// main function. Used once, at file scope, in the scenario's source file.
#define ZD_SCENARIO_PROGRAM(AppClass)                                                              \
    static wxAppConsole* zCreateScenarioApp() { return new AppClass; }                            \
    static wxAppInitializer g_ScenarioInitializer(zCreateScenarioApp);                             \
    wxIMPLEMENT_WXWIN_MAIN
