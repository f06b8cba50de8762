#pragma once
// The start-up of a scenario program: the editor (or the reader) started for real, with the
// program's script package registered and the document or options from the command line, and a
// scenario run on the GUI thread.
#include <wx/app.h>

#include "editor/shell/zedraapp_ui.h"

class CFrameWindow;

namespace zdgui
{
/// The editor's application with a scenario after its start-up. By default RunSteps runs once,
/// after the start-up, from the event loop (so dialogs, timers and the web engine work), and the
/// main window is closed when it returns unless the scenario closed it with CloseFrame; the exit
/// status is 0 when no check failed, and the number of failures is printed as "<n> failure(s)".
class CScenarioApp : public ZedraApp
{
public:
    bool OnInit() override;
    int OnRun() override;

protected:
    /// Called once the editor's start-up succeeded, still inside OnInit. By default it queues
    /// RunSteps and the close of the main window for the event loop; a scenario that must run
    /// before the loop (or not at all) does its own.
    virtual void Started();
    /// The scenario; `frame` is the main window, null when the start-up made none.
    virtual void RunSteps(CFrameWindow* frame) {}
    /// The program's exit status once the event loop ended with `loopStatus`; by default the
    /// report of the checks (see ReportFailures).
    virtual int ExitStatus(int loopStatus);
    /// Closes the main window (once), for a scenario that answers what the close asks.
    void CloseFrame();
    /// What start-up registers in the new Lua state: the program's package by default; a scenario
    /// that binds more for its scripts registers the package and its own names.
    virtual void (*BindingRegistrar() const)();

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
