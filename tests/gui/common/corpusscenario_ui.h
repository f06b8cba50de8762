#pragma once
// The start-up of a corpus program's scenario: the corpus program started for real (its own
// application object and start-up, from the command line), with a scenario run on the GUI thread.
#include <wx/app.h>

#include "corpus/shell/corpusapp_ui.h"

class CCorpus;
class CCorpusFrame;

namespace zdgui
{
/// The corpus program's application with a scenario after its start-up: Run runs once, from the
/// event loop, when the start-up succeeded; the exit status is 0 when no check failed, and the
/// number of failures is printed as "<n> failure(s)". For a menu watch from the start to the end,
/// use CWithMenuWatch<CCorpusScenarioApp>.
class CCorpusScenarioApp : public CCorpusApp
{
public:
    bool OnInit() override;
    int OnRun() override;

protected:
    /// Called once the start-up succeeded, still inside OnInit, before Run is queued: for what
    /// the scenario needs in place before the event loop runs.
    virtual void Started() {}
    /// The scenario; the program ends when the scenario closes the main window.
    virtual void Run() = 0;
    /// The main window, null before the start-up made it and after it is gone.
    CCorpusFrame* Frame();
    /// The open corpus document's corpus.
    CCorpus* Corpus();
};
}  // namespace zdgui

/// Makes `AppClass` (a zdgui::CCorpusScenarioApp) the program's application and gives the
/// program its main function. Used once, at file scope, in the scenario's source file.
#define ZD_CORPUS_SCENARIO_PROGRAM(AppClass)                                                       \
    static wxAppConsole* zCreateCorpusScenarioApp() { return new AppClass; }                      \
    static wxAppInitializer g_CorpusScenarioInitializer(zCreateCorpusScenarioApp);                 \
    wxIMPLEMENT_WXWIN_MAIN
