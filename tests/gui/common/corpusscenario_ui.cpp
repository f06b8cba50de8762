/*
 * Runs a scenario inside the real corpus program: OnInit does the normal start-up and then queues
 * Run, and OnRun puts the checks' result in place of the event loop's exit status.
 */
#include "tests/gui/common/corpusscenario_ui.h"

#include "Shared/app/scriptbindinghook.h"
#include "corpus/base/corpusdocument.h"
#include "corpus/scripting/corpuspackage_ui.h"
#include "corpus/shell/corpusframe_ui.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/chooserstate_ui.h"

namespace zdgui
{
bool CCorpusScenarioApp::OnInit()
{
    // As the program's main does: start-up opens the corpus program's script package.
    zSetScriptBindingRegistrar(&zRegisterCorpusLuaBindings);
    if (!CCorpusApp::OnInit())
        return false;
    StartChooserStateReport();
    Started();
    // Queued and not called directly: the event loop that Run relies on starts after OnInit has
    // returned.
    CallAfter([this] { Run(); });
    return true;
}

int CCorpusScenarioApp::OnRun()
{
    CCorpusApp::OnRun();
    return ReportFailures();
}

CCorpusFrame* CCorpusScenarioApp::Frame()
{
    return zGetFrame();
}

CCorpus* CCorpusScenarioApp::Corpus()
{
    return zGetCorpusDocument()->GetCorpus();
}
}  // namespace zdgui

CCorpusApp& wxGetApp()
{
    return *static_cast<CCorpusApp*>(wxApp::GetInstance());
}
